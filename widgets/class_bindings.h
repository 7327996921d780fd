/*
 * class_bindings.h --
 *
 *	Loads the script library's bindings of a widget class before the
 *	first widget of the class is made.
 */

#ifndef ZQ_WIDGETS_CLASS_BINDINGS_H
#define ZQ_WIDGETS_CLASS_BINDINGS_H

#include "../core/commands.h"
#include "../core/script_guard.h"

/*
 * Loading sources a file through "source", which a script may have
 * redefined: done before the window and the record exist, it can take
 * nothing from under them. Returns TCL_ERROR with a message when the
 * loading deleted the interpreter; a destroyed main window is found by the
 * creation that follows.
 */
inline int ZqLoadClassBindings(Tcl_Interp *interp, Tcl_Obj *pathObj, const char *className)
{
    ZqScriptGuard guard(interp);
    guard.LoadClass(Zq_GetUid(className));
    return guard.InterpAlive() ? TCL_OK : ZqWidgetGoneError(interp, Tcl_GetString(pathObj));
}

#endif
