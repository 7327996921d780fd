/*
 * bind_seams.cc --
 *
 *	What the binding code needs of other subsystems, in one place: most
 *	forward to the real functions; root coordinates, window ids and the
 *	keyboard layer's keysyms, key text and key codes are small private
 *	stand-ins until their subsystems exist.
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


Zq_Window *ZqBindIdToWindow(Display *display, Window id)
{
    return Zq_IdToWindow(display, id);
}

void ZqBindRootCoords(Zq_Window *win, int *xPtr, int *yPtr)
{
    int x = 0, y = 0;
    for (Zq_Window *w = win; w != nullptr; w = w->parentPtr) {
	x += w->changes.x + w->changes.border_width;
	y += w->changes.y + w->changes.border_width;
	if (w->flags & ZQ_TOP_HIERARCHY) {
	    break;
	}
    }
    *xPtr = x;
    *yPtr = y;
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
    Tcl_Obj *obj = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(obj);
    Tcl_WideInt id = 0;
    int code = Tcl_GetWideIntFromObj(interp, obj, &id);
    Tcl_DecrRefCount(obj);
    *idPtr = static_cast<Window>(id);
    return code;
}

KeySym ZqBindGetKeySym(ZqDisplay *dispPtr, XEvent *eventPtr)
{
    auto *keyPtr = reinterpret_cast<ZqKeyEvent *>(eventPtr);
    if (eventPtr->xkey.keycode > 255) {
	return NoSymbol;
    }
    if (eventPtr->type == KeyPress && keyPtr->text != nullptr) {
	return keyPtr->keysym;
    }
    Display *display = dispPtr ? dispPtr->connection : eventPtr->xkey.display;
    auto keycode = static_cast<KeyCode>(eventPtr->xkey.keycode);
    bool shifted = eventPtr->xkey.state & ShiftMask;
    KeySym keysym = XkbKeycodeToKeysym(display, keycode, 0, shifted ? 1 : 0);
    if (keysym == NoSymbol && shifted) {
	keysym = XkbKeycodeToKeysym(display, keycode, 0, 0);
    }
    return keysym;
}

std::string ZqBindGetKeyText(Zq_Window *, XEvent *eventPtr)
{
    auto *keyPtr = reinterpret_cast<ZqKeyEvent *>(eventPtr);
    if (keyPtr->text != nullptr) {
	return std::string(keyPtr->text, static_cast<size_t>(keyPtr->textLength));
    }
    if (eventPtr->type != KeyPress) {
	return "";
    }
    char buffer[200];
    KeySym keysym = NoSymbol;
    int length = XLookupString(&eventPtr->xkey, buffer, sizeof buffer - 1, &keysym, nullptr);
    if (length == 1) {
	char utf[8];
	int n = Tcl_UniCharToUtf(static_cast<unsigned char>(buffer[0]), utf);
	return std::string(utf, static_cast<size_t>(n));
    }
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
}

void ZqBindSetKeycodeAndState(Zq_Window *win, KeySym keysym, XEvent *eventPtr)
{
    Display *display = win->display;
    unsigned keycode = 0;
    if (keysym != NoSymbol) {
	keycode = XKeysymToKeycode(display, keysym);
	if (keycode != 0) {
	    eventPtr->xkey.keycode = keycode;
	    for (int index = 0; index < 4; index++) {
		if (XLookupKeysym(&eventPtr->xkey, index) == keysym) {
		    if (index & 1) {
			eventPtr->xkey.state |= ShiftMask;
		    }
		    break;
		}
	    }
	}
    }
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    eventPtr->xkey.keycode = static_cast<unsigned>(
	    std::clamp(static_cast<int>(keycode), minKeycode, maxKeycode));
}

void ZqBindWarpPointer(ZqDisplay *dispPtr)
{
    ZqpWarpPointer(dispPtr);
}

void ZqBindDeliverEvent(XEvent *eventPtr, int position)
{
    if (position < 0) {
	Zq_HandleEvent(eventPtr);
	return;
    }
    Zq_QueueWindowEvent(eventPtr, static_cast<Tcl_QueuePosition>(position));
}
