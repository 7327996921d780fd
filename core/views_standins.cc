/*
 * views_standins.cc --
 *
 *	Stands in for the busy windows until they land: `zq busy` fails.
 */

#include "views_seams.h"

#include "errors.h"

extern "C" {

/* Busy windows are not built yet. */
int ZqBusyCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    ZqSetError(interp, {"ZQ", "BUSY", "UNAVAILABLE"}, "busy windows are not available");
    return TCL_ERROR;
}

} // extern "C"
