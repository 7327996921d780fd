/*
 * input_x11.cc --
 *
 *	The X11 half of grabs, the pointer query, the input focus and the
 *	input contexts of a display's input method.
 */

#include "../core/display.h"
#include "../core/platform.h"

extern "C" {

// Returns the Xlib status as it comes, so GrabSuccess, which is 0, means the grab was obtained.
int ZqpGrabPointer(Zq_Window *win, int ownerEvents, unsigned long eventMask)
{
    // Asynchronous modes keep events flowing during the grab, so no XAllowEvents call is needed.
    return XGrabPointer(win->display, win->window, ownerEvents ? True : False,
	    static_cast<unsigned int>(eventMask), GrabModeAsync, GrabModeAsync,
	    None, None, CurrentTime);
}

int ZqpGrabKeyboard(Zq_Window *win)
{
    // With owner events False, key events are reported to this window even when another window of
    // the application has the focus.
    return XGrabKeyboard(win->display, win->window, False, GrabModeAsync,
	    GrabModeAsync, CurrentTime);
}

void ZqpUngrabPointer(ZqDisplay *dispPtr)
{
    XUngrabPointer(dispPtr->connection, CurrentTime);
}

void ZqpUngrabKeyboard(ZqDisplay *dispPtr)
{
    XUngrabKeyboard(dispPtr->connection, CurrentTime);
}

// Returns the button and modifier mask; either coordinate pointer may be null.
unsigned int ZqpQueryPointer(Zq_Window *win, int *rootXPtr, int *rootYPtr)
{
    Window root = None, child = None;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int state = 0;
    XQueryPointer(win->display, win->window, &root, &child, &rootX, &rootY,
	    &winX, &winY, &state);
    if (rootXPtr) {
	*rootXPtr = rootX;
    }
    if (rootYPtr) {
	*rootYPtr = rootY;
    }
    return state;
}

void ZqpFocusPointerRoot(ZqDisplay *dispPtr)
{
    XSetInputFocus(dispPtr->connection, PointerRoot, RevertToPointerRoot, CurrentTime);
}

void ZqpCreateInputContext(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    XVaNestedList preedit = nullptr;
    if (dispPtr->inputStyle & XIMPreeditPosition) {
	XPoint spot = {0, 0};
	preedit = XVaCreateNestedList(0, XNSpotLocation, &spot,
		XNFontSet, dispPtr->preeditFontSet, nullptr);
    }
    // A null attribute name ends the argument list, so without preedit attributes Xlib stops
    // before reading the last pair.
    win->inputContext = XCreateIC(dispPtr->inputMethod,
	    XNInputStyle, dispPtr->inputStyle,
	    XNClientWindow, win->window, XNFocusWindow, win->window,
	    preedit ? XNPreeditAttributes : nullptr, preedit, nullptr);
    if (preedit) {
	XFree(preedit);
    }
    // On failure the context stays null and ZqpGetString falls back to LookupPlain.
    if (win->inputContext == nullptr) {
	return;
    }
    win->ximGeneration = dispPtr->imGeneration;
    unsigned long filterMask = 0;
    XGetICValues(win->inputContext, XNFilterEvents, &filterMask, nullptr);
    // XSelectInput replaces the whole mask, so the method's events are merged in first. With
    // filterMask 3 and event_mask 1, bit 2 is missing and 3 is selected.
    if (filterMask & ~win->atts.event_mask) {
	win->atts.event_mask |= filterMask;
	XSelectInput(win->display, win->window, win->atts.event_mask);
    }
}

void ZqpFocusInputContext(Zq_Window *win)
{
    XSetICFocus(win->inputContext);
}

// Leaves inputContext unchanged, while ZqpGetString and Zq_SetCaretPos use it whenever it is
// non-null.
void ZqpDestroyInputContext(Zq_Window *win)
{
    XDestroyIC(win->inputContext);
}

} // extern "C"
