/*
 * views_seams.h --
 *
 *	Functions of other subsystems that the zq ensemble, winfo and the
 *	console call: send's application registry, the window manager's
 *	coordinates and small platform services, the keyboard layer's caret
 *	and busy windows. Declared here by their exported names until their
 *	units and headers land; views_standins.cc holds the stand-ins.
 */

#ifndef ZQ_CORE_VIEWS_SEAMS_H
#define ZQ_CORE_VIEWS_SEAMS_H

#include "window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Send: registers the application's name; returns the name obtained. */
const char *Zq_SetAppName(Zq_Window *win, const char *name);
/* Send: result the list of the applications registered on the display. */
int ZqGetInterpNames(Tcl_Interp *interp, Zq_Window *win);

/* Keyboard: records the caret for input methods. */
void Zq_SetCaretPos(Zq_Window *win, int x, int y, int height);

/* Small platform services. */
long Zq_GetUserInactiveTime(Display *display);
void Zq_ResetUserInactiveTime(Display *display);
int ZqpScanWindowId(Tcl_Interp *interp, const char *text, Window *idPtr);
void ZqGetServerInfo(Tcl_Interp *interp, Zq_Window *win);

/* Window manager services. */
void Zq_GetRootCoords(Zq_Window *win, int *xPtr, int *yPtr);
Zq_Window *Zq_CoordsToWindow(int rootX, int rootY, Zq_Window *win);
void Zq_GetVRootGeometry(Zq_Window *win, int *xPtr, int *yPtr, int *widthPtr,
	int *heightPtr);
void ZqGetPointerCoords(Zq_Window *win, int *xPtr, int *yPtr);
int ZqpWindowIsDark(Zq_Window *win, int *isDarkPtr);

/* Busy windows: the busy subcommand of the zq ensemble. */
int ZqBusyCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

#endif
