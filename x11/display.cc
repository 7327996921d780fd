/*
 * display.cc --
 *
 *	Opening and closing the X display connections of a thread.
 */

#include "display.h"

#include <X11/XKBlib.h>
#include <cstring>

namespace {

/* A server that reports no physical size counts as 75 dots per inch. */
void FixScreenSize(Display *display)
{
    Screen *screen = DefaultScreenOfDisplay(display);
    if (screen->mwidth <= 0) {
	screen->mwidth = static_cast<int>(screen->width * 25.4 / 75.0);
    }
    if (screen->mheight <= 0) {
	screen->mheight = static_cast<int>(screen->height * 25.4 / 75.0);
    }
}

} // namespace

extern "C" {

ZqDisplay *ZqpOpenDisplay(const char *displayName)
{
    int major = 1, minor = 0, event = 0, error = 0, reason = 0;
    Display *display = XkbOpenDisplay(displayName, &event, &error,
	    &major, &minor, &reason);
    if (display == nullptr) {
	return nullptr;
    }
    auto *dispPtr = static_cast<ZqDisplay *>(Tcl_Alloc(sizeof(ZqDisplay)));
    std::memset(dispPtr, 0, sizeof(ZqDisplay));
    dispPtr->connection = display;
    XSetLocaleModifiers("");
    FixScreenSize(display);
    return dispPtr;
}

void ZqpCloseDisplay(ZqDisplay *dispPtr)
{
    if (dispPtr->preeditFontSet) {
	XFreeFontSet(dispPtr->connection, dispPtr->preeditFontSet);
    }
    if (dispPtr->inputMethod) {
	XCloseIM(dispPtr->inputMethod);
    }
    if (dispPtr->connection) {
	XSync(dispPtr->connection, False);
	XCloseDisplay(dispPtr->connection);
    }
}

} // extern "C"
