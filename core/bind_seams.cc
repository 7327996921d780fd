/*
 * bind_seams.cc --
 *
 *	What the binding code needs of other subsystems, in one place; each
 *	forwards to the function of the subsystem that owns it.
 */

#include "bind_seams.h"
#include "bind.h"
#include "bind_internal.h"

#include "errors.h"
#include "../x11/display.h"
#include "../x11/event_source.h"

#include <X11/XKBlib.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>


// Passes requests of the binding code to the window, display and keyboard functions, with the
// arguments unchanged and no state kept between calls. Most results come straight back; reading
// key text also manages a scratch buffer, and delivering an event chooses between handling and
// queuing.
Zq_Window *ZqBindIdToWindow(Display *display, Window id)
{
    return Zq_IdToWindow(display, id);
}

void ZqBindRootCoords(Zq_Window *win, int *xPtr, int *yPtr)
{
    Zq_GetRootCoords(win, xPtr, yPtr);
}

std::string ZqBindAtomName(Zq_Window *win, Atom atom)
{
    return Zq_GetAtomName(win, atom);
}

int ZqBindGetPixels(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *obj, int *intPtr)
{
    return Zq_GetPixelsFromObj(interp, win, obj, intPtr);
}

int ZqBindScanWindowId(Tcl_Interp *interp, const char *text, Window *idPtr)
{
    return ZqpScanWindowId(interp, text, idPtr);
}

KeySym ZqBindGetKeySym(ZqDisplay *dispPtr, XEvent *eventPtr)
{
    return ZqpGetKeySym(dispPtr, eventPtr);
}

std::string ZqBindGetKeyText(Zq_Window *win, XEvent *eventPtr)
{
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    // The std::string holds its own characters, so the scratch buffer can be freed before
    // returning.
    std::string text = ZqpGetString(win, eventPtr, &ds);
    Tcl_DStringFree(&ds);
    return text;
}

void ZqBindSetKeycodeAndState(Zq_Window *win, KeySym keysym, XEvent *eventPtr)
{
    ZqpSetKeycodeAndState(win, keysym, eventPtr);
}

void ZqBindWarpPointer(ZqDisplay *dispPtr)
{
    ZqpWarpPointer(dispPtr);
}

void ZqBindDeliverEvent(XEvent *eventPtr, int position)
{
    // A negative position handles the event before this call returns; other values are passed on
    // as a Tcl queue position.
    if (position < 0) {
	Zq_HandleEvent(eventPtr);
	return;
    }
    Zq_QueueWindowEvent(eventPtr, static_cast<Tcl_QueuePosition>(position));
}
