/*
 * widget_command.cc --
 *
 *	The option-table results behind the shared cget and configure rows,
 *	and the end of widget creation.
 */

#include "widget_command.h"

#include "zqIntDecls.h"

namespace {

int SetResultFrom(Tcl_Interp *interp, Tcl_Obj *value)
{
    if (value == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

} // namespace

int ZqOptionValueResult(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Tcl_Obj *name, Zq_Window *win)
{
    return SetResultFrom(interp, Zq_GetOptionValue(interp, record, table, name, win));
}

int ZqOptionInfoResult(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Tcl_Obj *name, Zq_Window *win)
{
    return SetResultFrom(interp, Zq_GetOptionInfo(interp, record, table, name, win));
}

int ZqInitWidgetOptions(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Zq_Window *win)
{
    return Zq_InitOptions(interp, record, table, win);
}

/*
 * A failed creation destroys the window if it still lives (the error
 * survives the destruction's scripts); a successful one answers the path
 * name, also when a script destroyed the window meanwhile.
 */
int ZqNewWidgetResult(Tcl_Interp *interp, int code, Zq_Window *win, bool alive,
	Tcl_Obj *pathName)
{
    if (code != TCL_OK) {
	if (alive) {
	    Tcl_InterpState error = Tcl_SaveInterpState(interp, code);
	    Zq_DestroyWindow(win);
	    code = Tcl_RestoreInterpState(interp, error);
	}
	return code;
    }
    Tcl_SetObjResult(interp, alive ? Zq_NewWindowObj(win) : pathName);
    return TCL_OK;
}
