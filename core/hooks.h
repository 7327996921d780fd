/*
 * hooks.h --
 *
 *	The calls of the window, event and destruction code into the modules
 *	around them (focus, grabs, bindings, option database, selection, send,
 *	fonts, styles, the themed set, keyboard), gathered in one place. Only
 *	the registration of the image types is still empty: it waits for the
 *	bitmap and photo image types.
 */

#ifndef ZQ_CORE_HOOKS_H
#define ZQ_CORE_HOOKS_H

#include "window.h"
#include "focus.h"

namespace zqhook {

/* Option database: a window changed class or died. */
inline void OptionClassChanged(Zq_Window *win) { ZqOptionClassChanged(win); }
inline void OptionDeadWindow(Zq_Window *win) { ZqOptionDeadWindow(win); }

/* Focus and grabs: filters that may redirect or swallow an event. */
inline bool FocusFilterEvent(Zq_Window *win, XEvent *eventPtr)
{
    return ZqFocusFilterEvent(win, eventPtr) != 0;
}
inline Zq_Window *FocusKeyEvent(Zq_Window *win, XEvent *eventPtr)
{
    return ZqFocusKeyEvent(win, eventPtr);
}
inline bool PointerEvent(XEvent *eventPtr, Zq_Window *win)
{
    return ZqPointerEvent(eventPtr, win) != 0;
}
inline void FocusDeadWindow(Zq_Window *win) { ZqFocusDeadWindow(win); }
inline void GrabDeadWindow(Zq_Window *win) { ZqGrabDeadWindow(win); }

/* Bindings: the script bindings of a window. */
inline void BindEventProc(Zq_Window *win, XEvent *eventPtr) { ZqBindEventProc(win, eventPtr); }
inline void FreeBindingTags(Zq_Window *win) { ZqFreeBindingTags(win); }
inline void DeleteAllBindings(ZqMainInfo *mainPtr, const char *pathName)
{
    if (mainPtr->bindingTable) {
	/* A window's bindings are keyed by its own path-name string. */
	Zq_DeleteAllBindings(mainPtr->bindingTable, const_cast<char *>(pathName));
    }
}

/* Selection: selection events, INCR property events, dead windows. */
inline void SelEventProc(Zq_Window *win, XEvent *eventPtr) { ZqSelEventProc(win, eventPtr); }
inline void SelPropProc(XEvent *eventPtr) { ZqSelPropProc(eventPtr); }
inline void SelDeadWindow(Zq_Window *win) { ZqSelDeadWindow(win); }

/* Send: the name registered for the application, made unique on the display. */
inline const char *SetAppName(Zq_Window *win, const char *name) { return Zq_SetAppName(win, name); }

/* Image types and photo formats registered on a thread's first top-level. */
inline void RegisterImageTypes() {}

/* Keyboard: eager lookup of input-method text for a key press. */
inline void LookupKeyText(Zq_Window *win, XEvent *eventPtr)
{
    Tcl_DString scratch;
    Tcl_DStringInit(&scratch);
    ZqpGetString(win, eventPtr, &scratch);
    Tcl_DStringFree(&scratch);
}

/* Per-application state of bindings, fonts, images, focus and styles. */
inline void ApplicationStateInit(ZqMainInfo *mainPtr)
{
    ZqBindInit(mainPtr);
    ZqFontPkgInit(mainPtr);
    ZqStylePkgInit(mainPtr);
}
inline void ApplicationStateFree(ZqMainInfo *mainPtr)
{
    if (mainPtr->interp) {
	ZqsCancelThemeChanged(mainPtr->interp);
    }
    ZqFocusFree(mainPtr);
    ZqStylePkgFree(mainPtr);
    ZqFontPkgFree(mainPtr);
    ZqBindFree(mainPtr);
}

/* Display clean-up of send. */
inline void SendCleanup(ZqDisplay *dispPtr) { ZqSendCleanup(dispPtr); }

} // namespace zqhook

#endif
