/*
 * bind_seams.h --
 *
 *	What the binding code needs of the window module, the event dispatcher,
 *	the keyboard layer and the value parsers. Each function here is a small
 *	private stand-in, to be pointed at the real function of its subsystem
 *	once that exists (the name of which each comment gives).
 */

#ifndef ZQ_CORE_BIND_SEAMS_H
#define ZQ_CORE_BIND_SEAMS_H

#include "window.h"

#include <string>

/* Zq_IdToWindow: the window of this thread with that X id on the display. */
Zq_Window *ZqBindIdToWindow(Display *display, Window id);

/* Zq_GetRootCoords: the window's position relative to the root window. */
void ZqBindRootCoords(Zq_Window *win, int *xPtr, int *yPtr);

/* Zq_GetAtomName: the name of an atom, "?bad atom?" for an unknown one. */
std::string ZqBindAtomName(Zq_Window *win, Atom atom);

/* Zq_GetPixelsFromObj: a screen distance in whole pixels. */
int ZqBindGetPixels(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *obj, int *intPtr);

/* ZqpScanWindowId: a window id written as an integer. */
int ZqBindScanWindowId(Tcl_Interp *interp, const char *text, Window *idPtr);

/* ZqpGetKeySym: the keysym of a key event, NoSymbol for none. */
KeySym ZqBindGetKeySym(ZqDisplay *dispPtr, XEvent *eventPtr);

/* ZqpGetString: the UTF-8 characters of a key event (empty for a release). */
std::string ZqBindGetKeyText(Zq_Window *win, XEvent *eventPtr);

/* ZqpSetKeycodeAndState: a key code (and state bits) producing the keysym. */
void ZqBindSetKeycodeAndState(Zq_Window *win, KeySym keysym, XEvent *eventPtr);

/* ZqpWarpPointer: moves the pointer to the display's recorded warp target. */
void ZqBindWarpPointer(ZqDisplay *dispPtr);

/*
 * Zq_HandleEvent (position -1) and Zq_QueueWindowEvent (the queue
 * positions): delivers an event that `event generate` built. Until the
 * event dispatcher exists, events reach the bindings of their window only.
 */
void ZqBindDeliverEvent(XEvent *eventPtr, int position);

#endif
