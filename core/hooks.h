/*
 * hooks.h --
 *
 *	The few calls of the window, event and destruction code into the
 *	modules around them that do more than call one function: the
 *	per-application state, bindings of a destroyed window, eager key text.
 *	The modules' hooks for a thread's first top-level (image types and
 *	photo formats) and for an application's end.
 */

#ifndef ZQ_CORE_HOOKS_H
#define ZQ_CORE_HOOKS_H

#include "window.h"
#include "focus.h"
#include "modules.h"

namespace zqhook {

/* A window's bindings are keyed by its own path-name string. */
inline void DeleteAllBindings(ZqMainInfo *mainPtr, const char *pathName)
{
    if (mainPtr->bindingTable) {
	Zq_DeleteAllBindings(mainPtr->bindingTable, const_cast<char *>(pathName));
    }
}

/* Image types and photo formats registered on a thread's first top-level. */
inline void RegisterImageTypes()
{
    ZqModulesThreadInit();
}

/* Keyboard: eager lookup of input-method text for a key press. */
inline void LookupKeyText(Zq_Window *win, XEvent *eventPtr)
{
    Tcl_DString scratch;
    Tcl_DStringInit(&scratch);
    ZqpGetString(win, eventPtr, &scratch);
    Tcl_DStringFree(&scratch);
}

/* Per-application state of bindings, fonts, styles, focus and the themed set. */
inline void ApplicationStateInit(ZqMainInfo *mainPtr)
{
    ZqBindInit(mainPtr);
    ZqFontPkgInit(mainPtr);
    ZqStylePkgInit(mainPtr);
}

inline void ApplicationStateFree(ZqMainInfo *mainPtr)
{
    if (mainPtr->interp) {
	ZqModulesApplicationFree(mainPtr->interp);
    }
    ZqFocusFree(mainPtr);
    ZqStylePkgFree(mainPtr);
    ZqFontPkgFree(mainPtr);
    ZqBindFree(mainPtr);
}

} // namespace zqhook

#endif
