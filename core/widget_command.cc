/*
 * widget_command.cc --
 *
 *	The option-table results behind the shared cget and configure rows.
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
