/*
 * platform_misc.cc --
 *
 *	Small X11 services of the generic layer: the bell, the screen saver,
 *	synchronous requests, the server's resource database, busy windows,
 *	pixmaps, window ids given as text, the server description, the user's
 *	idle time (through libXss, loaded when first asked) and the region of
 *	an image's opaque pixels.
 */

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/outside_text.h"
#include "../core/platform.h"
#include "../core/x_limits.h"

#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../resources/lazy_library.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xregion.h>
#include <X11/extensions/scrnsaver.h>

namespace {

/* RESOURCE_MANAGER is read up to this many 32-bit units (400,000 bytes). */
constexpr long kMaxResourceUnits = 100000;

/* The screen-saver extension's client calls: only the idle time needs them. */
struct ScreenSaverCalls {
    decltype(&XScreenSaverQueryExtension) queryExtension;
    decltype(&XScreenSaverQueryVersion) queryVersion;
    decltype(&XScreenSaverAllocInfo) allocInfo;
    decltype(&XScreenSaverQueryInfo) queryInfo;
};

bool ResolveScreenSaver(void *h, ScreenSaverCalls &t)
{
    return ZqResolveSymbol(h, "XScreenSaverQueryExtension", t.queryExtension)
	    && ZqResolveSymbol(h, "XScreenSaverQueryVersion", t.queryVersion)
	    && ZqResolveSymbol(h, "XScreenSaverAllocInfo", t.allocInfo)
	    && ZqResolveSymbol(h, "XScreenSaverQueryInfo", t.queryInfo);
}

/* Appends the runs of non-zero alpha of one row, as boxes one row high. */
void AppendRowRuns(std::vector<BOX> &boxes, const unsigned char *line, unsigned int x,
	unsigned int y, unsigned int width, unsigned int pixelStride)
{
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
	    boxes.push_back(BOX{static_cast<short>(x + start), static_cast<short>(x + col),
		    static_cast<short>(y), static_cast<short>(y + 1)});
	}
    }
}

/*
 * Whether the boxes from rowStart on (one row) have the same columns as
 * the band before them (from bandStart) and that band ends where they
 * begin: they then only make it a row taller.
 */
bool ExtendsBand(const std::vector<BOX> &boxes, size_t bandStart, size_t rowStart)
{
    size_t count = boxes.size() - rowStart;
    if (rowStart - bandStart != count || count == 0
	    || boxes[bandStart].y2 != boxes[rowStart].y1) {
	return false;
    }
    for (size_t i = 0; i < count; i++) {
	if (boxes[bandStart + i].x1 != boxes[rowStart + i].x1
		|| boxes[bandStart + i].x2 != boxes[rowStart + i].x2) {
	    return false;
	}
    }
    return true;
}

/* A region made of boxes already in banded order (rows top down, x sorted). */
Region BandedRegion(const std::vector<BOX> &boxes)
{
    Region made = XCreateRegion();
    auto *rects = static_cast<BOX *>(std::realloc(made->rects, boxes.size() * sizeof(BOX)));
    if (rects == nullptr) {
	return made;
    }
    std::memcpy(rects, boxes.data(), boxes.size() * sizeof(BOX));
    made->rects = rects;
    made->size = made->numRects = static_cast<long>(boxes.size());
    made->extents = BOX{boxes.front().x1, boxes.front().x2, boxes.front().y1, boxes.back().y2};
    for (const BOX &b : boxes) {
	made->extents.x1 = std::min(made->extents.x1, b.x1);
	made->extents.x2 = std::max(made->extents.x2, b.x2);
    }
    return made;
}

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

/*
 * The server's protocol, vendor and release. The vendor is the server's own
 * bytes: it is decoded into well-formed text.
 */
void ZqGetServerInfo(Tcl_Interp *interp, Zq_Window *win)
{
    Display *d = win->display;
    std::string vendor = ZqDecodeText("utf-8", ServerVendor(d));
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("X%dR%d %s %d", ProtocolVersion(d), ProtocolRevision(d), vendor.c_str(), VendorRelease(d)));
}

void Zq_UpdatePointer(Zq_Window *, int, int, int)
{
}

long Zq_GetUserInactiveTime(Display *dpy)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    static const char *const names[] = {"libXss.so.1"};
    const ScreenSaverCalls *ss = ZqLoadLibraryOnce<ScreenSaverCalls>(names, ResolveScreenSaver);
    if (ss == nullptr || !ss->queryExtension(dpy, &eventBase, &errorBase)
	    || !ss->queryVersion(dpy, &major, &minor)) {
	return -1;
    }
    XScreenSaverInfo *info = ss->allocInfo();
    if (info == nullptr) {
	Tcl_Panic("Out of memory: XScreenSaverAllocInfo failed in Zq_GetUserInactiveTime");
    }
    long result = -1;
    if (ss->queryInfo(dpy, DefaultRootWindow(dpy), info)) {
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

/* Mapping runs the busy window's bindings, which may destroy it. */
void ZqpShowBusyWindow(Zq_Window *busyWindow)
{
    if (busyWindow) {
	ZqPreserved keep(busyWindow);
	Zq_MapWindow(busyWindow);
	if (!(busyWindow->flags & ZQ_ALREADY_DEAD)) {
	    XRaiseWindow(busyWindow->display, busyWindow->window);
	}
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

/*
 * The rows' runs are laid out directly in the region's banded form, rows
 * with the same runs as the row above joining its band, and the result is
 * united with the region once: adding them one rectangle at a time would
 * copy the whole region for each run.
 */
void ZqpBuildRegionFromAlphaData(Region region, unsigned int x, unsigned int y,
	unsigned int width, unsigned int height, const unsigned char *data,
	unsigned int pixelStride, unsigned int lineStride)
{
    std::vector<BOX> boxes;
    size_t bandStart = 0;
    for (unsigned int row = 0; row < height; row++) {
	size_t rowStart = boxes.size();
	AppendRowRuns(boxes, data + static_cast<size_t>(row) * lineStride, x, y + row, width,
		pixelStride);
	if (ExtendsBand(boxes, bandStart, rowStart)) {
	    for (size_t i = bandStart; i < rowStart; i++) {
		boxes[i].y2++;
	    }
	    boxes.resize(rowStart);
	} else if (boxes.size() > rowStart) {
	    bandStart = rowStart;
	}
    }
    if (boxes.empty()) {
	return;
    }
    Region made = BandedRegion(boxes);
    XUnionRegion(made, region, region);
    XDestroyRegion(made);
}
