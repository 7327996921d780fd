/*
 * bind.h --
 *
 *	The script commands of the binding subsystem: bind, bindtags and event.
 *	Their client data is the application's main window.
 */

#ifndef ZQ_CORE_BIND_H
#define ZQ_CORE_BIND_H

#include "window.h"

int ZqBindCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqBindtagsCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqEventCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * Finds a window by path name (relative to the reference window) or by X
 * window id. Returns TCL_ERROR with the message set when there is none.
 */
int ZqNameOrIdToWindow(Tcl_Interp *interp, Zq_Window *reference, Tcl_Obj *text,
	Zq_Window **winPtrPtr);

/*
 * Handles the event that eventText names (one pattern, as "event generate"
 * takes it) for win at once, as "event generate win eventText" without
 * options does; win belongs to the application of mainWin. Returns
 * TCL_ERROR with the message set when the text is not one event.
 */
int ZqGenerateEvent(Tcl_Interp *interp, Zq_Window *mainWin, Zq_Window *win, Tcl_Obj *eventText);

/*
 * Moves the pointer to the target recorded by `event generate -warp` when
 * that window is mapped, and forgets the target in any case.
 */
void ZqWarpIfPending(ZqDisplay *dispPtr);

/*
 * Forgets a warp whose target is the dying window, letting go of the hold
 * on it: a motion event may never come to end the warp.
 */
void ZqWarpDeadWindow(Zq_Window *win);

#endif
