/*
 * bind_seams.cc --
 *
 *	Minimal private stand-ins for what the binding code needs of
 *	subsystems that are not built yet: window lookup by id, root
 *	coordinates, atom names, screen distances, window ids, the keyboard
 *	layer's keysyms, key text and key codes, pointer warping and event
 *	delivery. Each is to be replaced by a call of the real function.
 */

#include "bind_seams.h"
#include "bind.h"
#include "bind_internal.h"

#include "errors.h"
#include "../x11/display.h"

#include <X11/XKBlib.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

/* The queued form of a generated event. */
struct QueuedEvent {
    Tcl_Event header;
    XEvent event;
};

/* Releases what a delivered event owns: key text and virtual-event data. */
void ReleaseEventData(XEvent *eventPtr)
{
    if (eventPtr->type == KeyPress || eventPtr->type == KeyRelease) {
	auto *keyPtr = reinterpret_cast<ZqKeyEvent *>(eventPtr);
	if (keyPtr->text != nullptr) {
	    Tcl_Free(keyPtr->text);
	    keyPtr->text = nullptr;
	    keyPtr->textLength = 0;
	}
    } else if (eventPtr->type == ZqVirtualEvent) {
	auto *virtualPtr = reinterpret_cast<ZqVirtualXEvent *>(eventPtr);
	if (virtualPtr->user_data != nullptr) {
	    Tcl_DecrRefCount(virtualPtr->user_data);
	    virtualPtr->user_data = nullptr;
	}
    }
}

/*
 * Whether the event reaches bindings: it has an event mask, and structure
 * events only when they are about the window itself.
 */
bool ReachesBindings(const XEvent *eventPtr)
{
    int type = eventPtr->type;
    if (type < KeyPress || type >= ZqLastEvent || type == KeymapNotify
	    || (type >= SelectionClear && type <= SelectionNotify)
	    || type == ClientMessage || type == MappingNotify) {
	return false;
    }
    switch (type) {
    case DestroyNotify: case UnmapNotify: case MapNotify: case ReparentNotify:
    case ConfigureNotify: case GravityNotify: case CirculateNotify:
	return eventPtr->xany.window == eventPtr->xdestroywindow.window;
    default:
	return true;
    }
}

void DeliverNow(XEvent *eventPtr)
{
    Zq_Window *win = ZqBindIdToWindow(eventPtr->xany.display, eventPtr->xany.window);
    if (win != nullptr && !(win->flags & ZQ_ALREADY_DEAD) && ReachesBindings(eventPtr)) {
	Tcl_Preserve(win);
	ZqBindEventProc(win, eventPtr);
	Tcl_Release(win);
    }
    ReleaseEventData(eventPtr);
}

int ServiceQueuedEvent(Tcl_Event *evPtr, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS)) {
	return 0;
    }
    DeliverNow(&reinterpret_cast<QueuedEvent *>(evPtr)->event);
    return 1;
}

} // namespace

Zq_Window *ZqBindIdToWindow(Display *display, Window id)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr || id == None) {
	return nullptr;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&dispPtr->windowTable,
	    reinterpret_cast<const char *>(id));
    return entry ? static_cast<Zq_Window *>(Tcl_GetHashValue(entry)) : nullptr;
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
    char *name = XGetAtomName(win->display, atom);
    if (name == nullptr) {
	return "?bad atom?";
    }
    std::string result(name);
    XFree(name);
    return result;
}

int ZqBindGetPixels(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *obj, int *intPtr)
{
    std::string text = Tcl_GetString(obj);
    double scale = 1.0;
    Screen *screen = ScreenOfDisplay(win->display, win->screenNum);
    double pixelsPerMM = static_cast<double>(WidthOfScreen(screen)) / WidthMMOfScreen(screen);
    if (!text.empty()) {
	switch (text.back()) {
	case 'c': scale = 10 * pixelsPerMM; break;
	case 'i': scale = 25.4 * pixelsPerMM; break;
	case 'm': scale = pixelsPerMM; break;
	case 'p': scale = 25.4 / 72 * pixelsPerMM; break;
	default: break;
	}
	if (scale != 1.0) {
	    text.pop_back();
	}
    }
    char *end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str() || *end != '\0') {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance but got \"%.50s\"", Tcl_GetString(obj));
	return TCL_ERROR;
    }
    *intPtr = static_cast<int>(std::lround(value * scale));
    return TCL_OK;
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
    Window target;
    if (dispPtr->warpWindow != nullptr) {
	target = dispPtr->warpWindow->window;
    } else {
	Zq_Window *mainWin = dispPtr->warpMainWindow;
	target = RootWindow(dispPtr->connection, mainWin ? mainWin->screenNum : 0);
    }
    XWarpPointer(dispPtr->connection, None, target, 0, 0, 0, 0,
	    dispPtr->warpX, dispPtr->warpY);
}

void ZqBindDeliverEvent(XEvent *eventPtr, int position)
{
    if (position < 0) {
	DeliverNow(eventPtr);
	return;
    }
    auto *queued = static_cast<QueuedEvent *>(Tcl_Alloc(sizeof(QueuedEvent)));
    queued->header.proc = ServiceQueuedEvent;
    queued->header.nextPtr = nullptr;
    queued->event = *eventPtr;
    Tcl_QueueEvent(&queued->header, static_cast<Tcl_QueuePosition>(position));
}
