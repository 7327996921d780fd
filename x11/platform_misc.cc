/*
 * platform_misc.cc --
 *
 *	Small X11 services of the generic layer: the bell, the screen saver,
 *	synchronous requests, the server's resource database, busy windows,
 *	pixmaps, window ids given as text, the server description, the user's
 *	idle time and the region of an image's opaque pixels.
 */

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/platform.h"
#include "../core/x_limits.h"

#include "../core/obj_ref.h"

#include <X11/Xatom.h>
#include <X11/extensions/scrnsaver.h>

namespace {

/* RESOURCE_MANAGER is read up to this many 32-bit units (400,000 bytes). */
constexpr long kMaxResourceUnits = 100000;

} // namespace

extern "C" {

void ZqpBell(Zq_Window *win, int nice)
{
    Display *display = win->display;
    ZqXErrorScope swallow(display);
    XBell(display, 0);
    if (!nice) {
	XForceScreenSaver(display, ScreenSaverReset);
    }
    XFlush(display);
}

void ZqpResetScreenSaver(ZqDisplay *dispPtr)
{
    XForceScreenSaver(dispPtr->connection, ScreenSaverReset);
}

void ZqpSynchronize(Zq_Window *win)
{
    XSynchronize(win->display, True);
}

int ZqpGetResourceManager(Display *display, Tcl_DString *textPtr)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long numItems = 0, bytesAfter = 0;
    unsigned char *data = nullptr;
    int result = XGetWindowProperty(display, RootWindow(display, 0),
	    XA_RESOURCE_MANAGER, 0, kMaxResourceUnits, False, XA_STRING,
	    &actualType, &actualFormat, &numItems, &bytesAfter, &data);
    bool found = result == Success && actualType == XA_STRING
	    && actualFormat == 8 && data != nullptr;
    if (found) {
	Tcl_DStringAppend(textPtr, reinterpret_cast<char *>(data),
		static_cast<Tcl_Size>(numItems));
    }
    if (data != nullptr) {
	XFree(data);
    }
    return found ? 1 : 0;
}

Pixmap Zq_GetPixmap(Display *display, Drawable d, int width, int height, int depth)
{
    /* Sizes come from script values: keep them in the protocol's range. */
    return XCreatePixmap(display, d, ZqXSize(width), ZqXSize(height),
	    static_cast<unsigned>(depth));
}

void Zq_FreePixmap(Display *display, Pixmap pixmap)
{
    XFreePixmap(display, pixmap);
}

int ZqpScanWindowId(Tcl_Interp *interp, const char *string, Window *idPtr)
{
    ZqObjRef text(Tcl_NewStringObj(string, -1));
    long value = 0;
    if (Tcl_GetLongFromObj(interp, text.get(), &value) != TCL_OK) {
	return TCL_ERROR;
    }
    *idPtr = static_cast<Window>(value);
    return TCL_OK;
}

void ZqGetServerInfo(Tcl_Interp *interp, Zq_Window *win)
{
    Display *d = win->display;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("X%dR%d %s %d", ProtocolVersion(d),
	    ProtocolRevision(d), ServerVendor(d), VendorRelease(d)));
}

void Zq_UpdatePointer(Zq_Window *, int, int, int)
{
}

long Zq_GetUserInactiveTime(Display *dpy)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XScreenSaverQueryExtension(dpy, &eventBase, &errorBase)
	    || !XScreenSaverQueryVersion(dpy, &major, &minor)) {
	return -1;
    }
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (info == nullptr) {
	Tcl_Panic("Out of memory: XScreenSaverAllocInfo failed in Zq_GetUserInactiveTime");
    }
    long result = -1;
    if (XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info)) {
	result = static_cast<long>(info->idle);
    }
    XFree(info);
    return result;
}

void Zq_ResetUserInactiveTime(Display *dpy)
{
    XResetScreenSaver(dpy);
}

} // extern "C"

void ZqpShowBusyWindow(Zq_Window *busyWindow)
{
    if (busyWindow) {
	Zq_MapWindow(busyWindow);
	XRaiseWindow(busyWindow->display, busyWindow->window);
    }
}

void ZqpHideBusyWindow(Zq_Window *busyWindow)
{
    if (busyWindow) {
	Zq_UnmapWindow(busyWindow);
    }
}

/*
 * An input-only window that swallows keyboard, button and motion input
 * over the held area instead of passing it to the held window's ancestors.
 */
void ZqpMakeTransparentWindowExist(Zq_Window *win, Window parent)
{
    constexpr long kSwallowed = KeyPressMask | KeyReleaseMask | ButtonPressMask
	    | ButtonReleaseMask | PointerMotionMask;
    win->atts.do_not_propagate_mask = kSwallowed;
    win->atts.event_mask = kSwallowed | EnterWindowMask | LeaveWindowMask;
    win->changes.border_width = 0;
    win->depth = 0;
    win->window = XCreateWindow(win->display, parent, ZqXCoord(win->changes.x),
	    ZqXCoord(win->changes.y), ZqXSize(win->changes.width),
	    ZqXSize(win->changes.height), 0, 0, InputOnly, win->visual,
	    CWDontPropagate | CWEventMask, &win->atts);
}

void ZqpGetBusyParent(Zq_Window *held, Zq_Window *, Window *parentIdPtr, Zq_Window *parent)
{
    if (held->flags & ZQ_REPARENTED) {
	Window root, xparent;
	Window *children = nullptr;
	unsigned int count = 0;
	*parentIdPtr = None;
	if (XQueryTree(held->display, held->window, &root, &xparent, &children, &count)) {
	    *parentIdPtr = xparent;
	}
	if (children) XFree(children);
	return;
    }
    *parentIdPtr = parent->window;
}

void ZqpBuildRegionFromAlphaData(Region region, unsigned int x, unsigned int y,
	unsigned int width, unsigned int height, const unsigned char *data,
	unsigned int pixelStride, unsigned int lineStride)
{
    for (unsigned int row = 0; row < height; row++) {
	const unsigned char *line = data + static_cast<size_t>(row) * lineStride;
	unsigned int col = 0;
	while (col < width) {
	    while (col < width && line[static_cast<size_t>(col) * pixelStride] == 0) {
		col++;
	    }
	    unsigned int start = col;
	    while (col < width && line[static_cast<size_t>(col) * pixelStride] != 0) {
		col++;
	    }
	    if (col > start) {
		XRectangle rect;
		rect.x = static_cast<short>(x + start);
		rect.y = static_cast<short>(y + row);
		rect.width = static_cast<unsigned short>(col - start);
		rect.height = 1;
		XUnionRectWithRegion(&rect, region, region);
	    }
	}
    }
}
