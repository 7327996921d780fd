/*
 * class_bindings.h --
 *
 *	Loads the script library's bindings of a widget class before the
 *	first widget of the class is made.
 */

#ifndef ZQ_WIDGETS_CLASS_BINDINGS_H
#define ZQ_WIDGETS_CLASS_BINDINGS_H

#include "../core/class_library.h"
#include "../core/errors.h"

/* The error of a widget creation whose window or interpreter went meanwhile. */
inline int ZqWidgetGoneError(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    ZqSetError(interp, {"ZQ", "APPLICATION_GONE"}, "unable to create widget \"%s\"",
	    Tcl_GetString(pathObj));
    return TCL_ERROR;
}

/*
 * Loading sources a file through "source", which a script may have
 * redefined: done before the window and the record exist, it can take
 * nothing from under them. Returns TCL_ERROR with a message when the
 * loading deleted the interpreter; a destroyed main window is found by the
 * creation that follows.
 */
inline int ZqLoadClassBindings(Tcl_Interp *interp, Tcl_Obj *pathObj, const char *className)
{
    ZqLoadClassLibrary(interp, Zq_GetUid(className));
    return Tcl_InterpDeleted(interp) ? ZqWidgetGoneError(interp, pathObj) : TCL_OK;
}

#endif
