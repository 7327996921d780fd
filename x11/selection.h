/*
 * selection.h --
 *
 *	The records shared by the selection core, the X transfer of
 *	selections and the clipboard, and the functions they call in each
 *	other.
 */

#ifndef ZQ_X11_SELECTION_H
#define ZQ_X11_SELECTION_H

#include "../core/display.h"
#include "selection_state.h"
#include "../core/window.h"

#include <X11/Xatom.h>

/* The largest portion a handler is asked for at once. */
constexpr Tcl_Size ZQ_SEL_PORTION = 4000;

/* One handler of a window for a (selection, target) pair. */
struct ZqSelHandler {
    Atom selection;
    Atom target;
    Atom format;
    Zq_SelectionHandlerProc *proc;
    void *clientData;
    int itemSize; /* bits per item on the wire: 8 or 32 */
    ZqSelHandler *next;
};

/* One selection owned by a window of this process. */
struct ZqSelOwnership {
    Atom selection;
    Zq_Window *owner;
    unsigned long serial; /* request serial when ownership was taken */
    Time time;
    Zq_SelectionLostProc *lostProc;
    void *clientData;
    ZqSelOwnership *next;
};

/* One handler being called; the stack notices handlers deleted meanwhile. */
struct ZqSelInProgress {
    ZqSelHandler *handler;
    ZqSelInProgress *next;
};

ZqSelInProgress *ZqSelGetInProgress();
void ZqSelSetInProgress(ZqSelInProgress *head);

/* The display's ownership record of a selection, or null. */
ZqSelOwnership *ZqSelFindOwnership(ZqDisplay *dispPtr, Atom selection);
/* The window's handler for (selection, target), or null. */
ZqSelHandler *ZqSelFindHandler(Zq_Window *win, Atom selection, Atom target);

void ZqSelClearEvent(Zq_Window *win, XEvent *eventPtr);
Tcl_Size ZqSelDefaultSelection(ZqSelOwnership *ownership, Atom target,
	char *buffer, Tcl_Size maxBytes, Atom *typePtr);

/*
 * Calls a handler registered on the in-progress stack. Returns its count,
 * or -2 when the handler was deleted during its own call.
 */
Tcl_Size ZqSelCallHandler(ZqSelHandler *handler, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes);

/* Script handlers and lost-selection scripts of the selection command. */
void *ZqSelNewScriptHandler(Tcl_Interp *interp, const char *command, Tcl_Size length);
Zq_SelectionHandlerProc *ZqSelScriptHandlerProc();
void ZqSelOwnWithScript(Zq_Window *win, Atom selection, Tcl_Interp *interp,
	Tcl_Obj *command);

/* The clipboard forgets an application that is going away. */
void ZqClipForgetApplication(ZqMainInfo *mainPtr);

int ZqSelectionCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqClipboardCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#endif
