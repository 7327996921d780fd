/*
 * hooks.h --
 *
 *	Calls from the window, event and destruction code into modules that
 *	are not part of the library yet (focus, grabs,
 *	bindings, option database, selection, send, images, fonts, styles,
 *	keyboard). Each hook is the stand-in for one such call: it does
 *	nothing, or the least the windows need to work, and is replaced by
 *	the real call when its module lands.
 */

#ifndef ZQ_CORE_HOOKS_H
#define ZQ_CORE_HOOKS_H

#include "window.h"

namespace zqhook {

/* Option database: a window changed class or died. */
inline void OptionClassChanged(Zq_Window *) {}
inline void OptionDeadWindow(Zq_Window *) {}

/* Focus and grabs: filters that may redirect or swallow an event. */
inline bool FocusFilterEvent(Zq_Window *, XEvent *) { return true; }
inline Zq_Window *FocusKeyEvent(Zq_Window *win, XEvent *) { return win; }
inline bool PointerEvent(XEvent *, Zq_Window *) { return true; }
inline void FocusDeadWindow(Zq_Window *) {}
inline void GrabDeadWindow(Zq_Window *) {}

/* Bindings: script bindings of a window (none yet). */
inline void BindEventProc(Zq_Window *, XEvent *) {}
inline void FreeBindingTags(Zq_Window *) {}
inline void DeleteAllBindings(ZqMainInfo *, const char *) {}

/* Selection: selection events, INCR property events, dead windows. */
inline void SelEventProc(Zq_Window *, XEvent *) {}
inline void SelPropProc(XEvent *) {}
inline void SelDeadWindow(Zq_Window *) {}

/* Send: the name registered for the application (kept as given for now). */
inline const char *SetAppName(Zq_Window *, const char *name) { return name; }

/* Image types and photo formats registered on a thread's first top-level. */
inline void RegisterImageTypes() {}

/* Keyboard: eager lookup of input-method text for a key press (none yet). */
inline void LookupKeyText(Zq_Window *, XEvent *) {}

/* Per-application state of bindings, fonts, images, focus and styles. */
inline void ApplicationStateInit(ZqMainInfo *) {}
inline void ApplicationStateFree(ZqMainInfo *) {}

/* Display clean-up of send. */
inline void SendCleanup(ZqDisplay *) {}

} // namespace zqhook

#endif
