/*
 * busy.cc --
 *
 *	Test commands for busy windows: the cursor a window has defined.
 */

#include "zq.h"
#include "zqDecls.h"
#include "registry.h"

namespace {

/* zqtest::definedCursor path: the name of the window's cursor, {} for none. */
int DefinedCursorCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "path");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), Zq_MainWindow(interp));
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Cursor cursor = win->atts.cursor;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(cursor != None ? Zq_NameOfCursor(win->display, cursor) : "", -1));
    return TCL_OK;
}

} // namespace

ZqTestCommand definedCursorCmd("::zqtest::definedCursor", DefinedCursorCmd);
