/*
 * wm_events.cc --
 *
 *	What the toolkit learns from the wrapper windows: structure events
 *	(real position, size, map state, reparenting by the window manager),
 *	_NET_WM_STATE changes, and WM_PROTOCOLS client messages.
 */

#include "wm.h"
#include "../core/x_limits.h"
#include "../core/script_guard.h"

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/preserve.h"
#include "../core/window.h"

#include <X11/Xatom.h>

#include <string>
#include <string_view>

namespace {

Window RootOrVRoot(ZqWmInfo *wmPtr)
{
    Zq_Window *win = wmPtr->winPtr;
    return wmPtr->vRoot != None ? wmPtr->vRoot : RootWindow(win->display, win->screenNum);
}

/*
 * Leaves the frame to be asked for, keeping the wrapper's position that x
 * and y agree with (the one before the first event left unread).
 */
void MarkFrameStale(ZqWmInfo *wmPtr)
{
    if (!(wmPtr->flags & WM_FRAME_STALE)) {
	wmPtr->placedX = wmPtr->wrapperPtr->changes.x;
	wmPtr->placedY = wmPtr->wrapperPtr->changes.y;
	wmPtr->flags |= WM_FRAME_STALE;
    }
}

/*
 * The frame's outer corner is at (x, y) of the (virtual) root, the wrapper
 * at the recorded offsets inside it. The position reported for the
 * top-level follows the frame when the wrapper left (prevX, prevY), unless
 * a move the program asked for is still on its way.
 */
void PlaceInFrame(ZqWmInfo *wmPtr, int x, int y, int prevX, int prevY)
{
    Zq_Window *win = wmPtr->winPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    int wrapperX = x + wmPtr->xInParent, wrapperY = y + wmPtr->yInParent;
    if (!(wmPtr->flags & WM_MOVE_PENDING) && (wrapperX != prevX || wrapperY != prevY)) {
	wmPtr->x = (wmPtr->flags & WM_NEGATIVE_X)
		? wmPtr->vRootWidth - wmPtr->parentWidth - x
		: x;
	wmPtr->y = (wmPtr->flags & WM_NEGATIVE_Y)
		? wmPtr->vRootHeight - wmPtr->parentHeight - y
		: y;
    }
    wrapper->changes.x = wrapperX;
    wrapper->changes.y = wrapperY;
    ZqWmTrace(win->dispPtr, "wrapperPtr %p coords %d,%d", static_cast<void *>(wrapper),
	    wrapper->changes.x, wrapper->changes.y);
    ZqWmTrace(win->dispPtr, "     wmPtr %p coords %d,%d, offsets %d %d",
	    static_cast<void *>(wmPtr), wmPtr->x, wmPtr->y, wmPtr->xInParent,
	    wmPtr->yInParent);
}

/*
 * Asks where the wrapper sits inside the reparent frame and where the frame
 * is and how large. Returns false (forgetting the frame) when it cannot.
 */
bool ComputeReparentGeometry(ZqWmInfo *wmPtr, int prevX, int prevY)
{
    Zq_Window *win = wmPtr->winPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    ZqXErrorScope guard(win->display);
    int xOffset = 0, yOffset = 0;
    Window child;
    Bool ok = XTranslateCoordinates(win->display, wrapper->window, wmPtr->reparent,
	    0, 0, &xOffset, &yOffset, &child);
    Window root;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, bd = 0, depth = 0;
    if (ok) {
	ok = XGetGeometry(win->display, wmPtr->reparent, &root, &x, &y, &width, &height,
		&bd, &depth);
    }
    if (!ok) {
	wmPtr->reparent = None;
	wmPtr->xInParent = wmPtr->yInParent = 0;
	return false;
    }
    int border = static_cast<int>(bd);
    wmPtr->xInParent = xOffset + border;
    wmPtr->yInParent = yOffset + border;
    wmPtr->parentWidth = static_cast<int>(width) + 2 * border;
    wmPtr->parentHeight = static_cast<int>(height) + 2 * border;
    PlaceInFrame(wmPtr, x, y, prevX, prevY);
    return true;
}

/* Step 1 of ConfigureEvent: a size change the user made. */
void NoteUserResize(ZqWmInfo *wmPtr, const XConfigureEvent &ev)
{
    Zq_Window *win = wmPtr->winPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    if ((wrapper->changes.width == ev.width && wrapper->changes.height == ev.height)
	    || (wmPtr->flags & WM_SYNC_PENDING)) {
	return;
    }
    ZqWmTrace(win->dispPtr, "TopLevelEventProc: user changed %s size to %dx%d",
	    win->pathName, ev.width, ev.height);
    bool embedded = win->flags & ZQ_EMBEDDED;
    if (!embedded && !(wmPtr->width == -1 && ev.width == win->reqWidth)) {
	if (wmPtr->gridWin) {
	    int w = wmPtr->reqGridWidth + (ev.width - win->reqWidth) / wmPtr->widthInc;
	    wmPtr->width = w < 0 ? 0 : w;
	} else {
	    wmPtr->width = ev.width;
	}
    }
    if (!embedded && !(wmPtr->height == -1 && ev.height == win->reqHeight + wmPtr->menuHeight)) {
	if (wmPtr->gridWin) {
	    int h = wmPtr->reqGridHeight
		    + (ev.height - wmPtr->menuHeight - win->reqHeight) / wmPtr->heightInc;
	    wmPtr->height = h < 0 ? 0 : h;
	} else {
	    wmPtr->height = ev.height - wmPtr->menuHeight;
	}
    }
    wmPtr->configWidth = ev.width;
    wmPtr->configHeight = ev.height;
}

/* Step 2 of ConfigureEvent: the wrapper sits in the root, where the event says. */
void UnframedConfigure(ZqWmInfo *wmPtr, const XConfigureEvent &ev)
{
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    wmPtr->parentWidth = ev.width + 2 * ev.border_width;
    wmPtr->parentHeight = ev.height + 2 * ev.border_width;
    wrapper->changes.x = wmPtr->x = ev.x;
    wrapper->changes.y = wmPtr->y = ev.y;
    if (wmPtr->flags & WM_NEGATIVE_X) {
	wmPtr->x = wmPtr->vRootWidth - (ev.x + wmPtr->parentWidth);
    }
    if (wmPtr->flags & WM_NEGATIVE_Y) {
	wmPtr->y = wmPtr->vRootHeight - (ev.y + wmPtr->parentHeight);
    }
}

/*
 * Step 2 of ConfigureEvent for a wrapper in a frame. A synthetic event
 * carries the wrapper's root position (ICCCM 4.1.5); when the wrapper kept
 * its size, the frame kept its own and the offsets, and so its place
 * follows. A real event is in the parent's coordinates: what it changed is
 * asked for when someone needs it (ZqWmUpdateFrame). The real root is not a
 * virtual one, whose offset moves: there every change is asked for.
 */
void FramedConfigure(ZqWmInfo *wmPtr, const XConfigureEvent &ev, bool sameSize)
{
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    bool rootPosition = ev.send_event && wmPtr->vRoot == None;
    int x = ev.x + ev.border_width, y = ev.y + ev.border_width;
    if (rootPosition && sameSize && !(wmPtr->flags & WM_FRAME_STALE)) {
	PlaceInFrame(wmPtr, x - wmPtr->xInParent, y - wmPtr->yInParent, wrapper->changes.x,
		wrapper->changes.y);
	return;
    }
    MarkFrameStale(wmPtr);
    if (rootPosition) {
	wrapper->changes.x = x;
	wrapper->changes.y = y;
	wmPtr->flags &= ~WM_ROOT_POSITION_STALE;
    } else {
	wmPtr->flags |= WM_ROOT_POSITION_STALE;
    }
}

void ConfigureEvent(ZqWmInfo *wmPtr, const XConfigureEvent &ev)
{
    Zq_Window *win = wmPtr->winPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    NoteUserResize(wmPtr, ev);
    ZqWmTrace(win->dispPtr, "ConfigureEvent: %s x = %d y = %d, width = %d, height = %d",
	    win->pathName, ev.x, ev.y, ev.width, ev.height);
    ZqWmTrace(win->dispPtr, "    send_event = %d, serial = %ld (win %p, wrapper %p)",
	    ev.send_event, static_cast<long>(ev.serial), static_cast<void *>(win),
	    static_cast<void *>(wrapper));
    bool sameSize = wrapper->changes.width == ev.width
	    && wrapper->changes.height == ev.height
	    && wrapper->changes.border_width == ev.border_width;
    wrapper->changes.width = ev.width;
    wrapper->changes.height = ev.height;
    wrapper->changes.border_width = ev.border_width;
    wrapper->changes.sibling = ev.above;
    wrapper->changes.stack_mode = Above;
    ZqWmTrace(win->dispPtr, "    %s parent == %p, above %p", win->pathName,
	    reinterpret_cast<void *>(wmPtr->reparent), reinterpret_cast<void *>(ev.above));
    if (wmPtr->reparent == None) {
	UnframedConfigure(wmPtr, ev);
    } else {
	FramedConfigure(wmPtr, ev, sameSize);
    }
    int innerHeight = wrapper->changes.height - wmPtr->menuHeight;
    {
	ZqXErrorScope guard(win->display);
	XMoveResizeWindow(win->display, win->window, 0, ZqXCoord(wmPtr->menuHeight),
		ZqXSize(wrapper->changes.width), ZqXSize(innerHeight));
    }
    if (Zq_Window *menubar = wmPtr->menubar; menubar
	    && (menubar->changes.width != wrapper->changes.width
		    || menubar->changes.height != wmPtr->menuHeight)) {
	/* The menubar's bindings run at once and may destroy the top-level. */
	ZqPreserved keep(win);
	Zq_MoveResizeWindow(menubar, 0, 0, wrapper->changes.width, wmPtr->menuHeight);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr
		|| wmPtr->wrapperPtr != wrapper) {
	    return;
	}
    }
    win->changes.x = wrapper->changes.x;
    win->changes.y = wrapper->changes.y + wmPtr->menuHeight;
    win->changes.width = wrapper->changes.width;
    win->changes.height = innerHeight;
    ZqDoConfigureNotify(win);
}

/* Step 3 of ReparentEvent: the wrapper sits directly in the (virtual) root. */
void NotReparented(ZqWmInfo *wmPtr, const XReparentEvent &ev)
{
    Zq_Window *win = wmPtr->winPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    wmPtr->reparent = None;
    wmPtr->flags &= ~(WM_FRAME_STALE | WM_FRAME_UNWALKED | WM_ROOT_POSITION_STALE);
    wmPtr->parentWidth = wrapper->changes.width;
    wmPtr->parentHeight = wrapper->changes.height;
    wmPtr->xInParent = wmPtr->yInParent = 0;
    wrapper->changes.x = ev.x;
    wrapper->changes.y = ev.y;
    win->changes.x = ev.x;
    win->changes.y = ev.y + wmPtr->menuHeight;
}

/* Reads the virtual root that the window manager names on the wrapper. */
void ReadVirtualRoot(ZqWmInfo *wmPtr)
{
    Zq_Window *win = wmPtr->winPtr;
    wmPtr->vRoot = None;
    ZqXErrorScope guard(win->display);
    for (const char *name : {"__WM_ROOT", "__SWM_ROOT"}) {
	Atom type = None;
	int format = 0;
	unsigned long count = 0, after = 0;
	unsigned char *data = nullptr;
	int status = XGetWindowProperty(win->display, wmPtr->wrapperPtr->window,
		Zq_InternAtom(win, name), 0, 1, False, XA_WINDOW, &type, &format,
		&count, &after, &data);
	if (status != Success || type == None) {
	    if (data) XFree(data);
	    continue;
	}
	if (type == XA_WINDOW && format == 32 && count == 1) {
	    wmPtr->vRoot = *reinterpret_cast<Window *>(data);
	} else if (ZqWmTracing(win->dispPtr)) {
	    ZqWmTrace(win->dispPtr, "VirtualRootEvent got bogus VROOT property:"
				    " format %d numItems %ld",
		    format, static_cast<long>(count));
	}
	XFree(data);
	return;
    }
}

/*
 * A virtual-root property of the wrapper changed: the window manager sets
 * it before it reparents, so the property is read only when it is there.
 * A frame found before is looked for again under the new root.
 */
void VirtualRootEvent(ZqWmInfo *wmPtr)
{
    ReadVirtualRoot(wmPtr);
    ZqWmUpdateVRootGeometry(wmPtr);
    if (wmPtr->reparent != None) {
	MarkFrameStale(wmPtr);
	wmPtr->flags |= WM_FRAME_UNWALKED | WM_ROOT_POSITION_STALE;
    }
}

/*
 * The wrapper has a new parent. In the (virtual) root the event says where
 * it is; in a window manager's frame, the frame is looked for and measured
 * when someone needs it (ZqWmUpdateFrame): the events that follow usually
 * say all that is needed.
 */
void ReparentEvent(ZqWmInfo *wmPtr, const XReparentEvent &ev)
{
    Zq_Window *win = wmPtr->winPtr;
    ZqWmTrace(win->dispPtr, "ReparentEvent: %s (%p) reparented to 0x%x, vRoot = 0x%x",
	    win->pathName, static_cast<void *>(win), static_cast<unsigned>(ev.parent),
	    static_cast<unsigned>(wmPtr->vRoot));
    ZqWmUpdateVRootGeometry(wmPtr);
    if (ev.parent == RootOrVRoot(wmPtr)) {
	NotReparented(wmPtr, ev);
	return;
    }
    MarkFrameStale(wmPtr);
    wmPtr->reparent = ev.parent;
    wmPtr->flags |= WM_FRAME_UNWALKED | WM_ROOT_POSITION_STALE;
}

/*
 * The frame: the ancestor of the window (the wrapper's parent) that sits in
 * the (virtual) root; None when the server no longer knows the window.
 */
Window FindFrame(ZqWmInfo *wmPtr, Window ancestor)
{
    Zq_Window *win = wmPtr->winPtr;
    Window vRoot = RootOrVRoot(wmPtr);
    ZqXErrorScope guard(win->display);
    for (;;) {
	Window root, parent;
	Window *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(win->display, ancestor, &root, &parent, &children, &count)) {
	    return None;
	}
	if (children) XFree(children);
	if (parent == vRoot || parent == root) {
	    return ancestor;
	}
	ancestor = parent;
    }
}

/* MapNotify and UnmapNotify: mirror the wrapper's state on the top-level. */
void MapEvent(ZqWmInfo *wmPtr, XEvent *eventPtr, bool mapped)
{
    Zq_Window *win = wmPtr->winPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    /* Another client may have destroyed the wrapper, and the top-level in it. */
    ZqXErrorScope guard(win->display);
    if (mapped) {
	wrapper->flags |= ZQ_MAPPED;
	win->flags |= ZQ_MAPPED;
	XMapWindow(win->display, win->window);
    } else {
	wrapper->flags &= ~ZQ_MAPPED;
	win->flags &= ~ZQ_MAPPED;
	XUnmapWindow(win->display, win->window);
    }
    XEvent copy = *eventPtr;
    copy.xmap.event = win->window;
    copy.xmap.window = win->window;
    Zq_HandleEvent(&copy);
}

/* Reads the states the window manager gives the wrapper in _NET_WM_STATE. */
void ReadNetState(ZqWmInfo *wmPtr)
{
    Zq_Window *win = wmPtr->winPtr;
    ZqXErrorScope guard(win->display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(win->display, wmPtr->wrapperPtr->window,
		Zq_InternAtom(win, "_NET_WM_STATE"), 0, 1024, False, XA_ATOM, &type, &format,
		&count, &after, &data)
	    != Success) {
	return;
    }
    wmPtr->attributes.topmost = false;
    wmPtr->attributes.fullscreen = false;
    wmPtr->flags &= ~WM_HIDDEN;
    bool vert = false, horz = false;
    auto *atoms = reinterpret_cast<Atom *>(data);
    for (unsigned long i = 0; data && format == 32 && i < count; i++) {
	const char *name = Zq_GetAtomName(win, atoms[i]);
	std::string_view n(name ? name : "");
	if (n == "_NET_WM_STATE_ABOVE") wmPtr->attributes.topmost = true;
	else if (n == "_NET_WM_STATE_FULLSCREEN") wmPtr->attributes.fullscreen = true;
	else if (n == "_NET_WM_STATE_HIDDEN") wmPtr->flags |= WM_HIDDEN;
	else if (n == "_NET_WM_STATE_MAXIMIZED_VERT") vert = true;
	else if (n == "_NET_WM_STATE_MAXIMIZED_HORZ") horz = true;
    }
    wmPtr->attributes.zoomed = vert && horz;
    if (data) XFree(data);
}

/*
 * A change of _NET_WM_STATE: a window manager's report, to be read when
 * asked for, unless it is the change Zq's own request at the map made (the
 * event bears that request's serial). The states asked for are no report:
 * with no window manager nothing grants them, and one that runs writes its
 * own answer after it.
 */
void NetStateEvent(ZqWmInfo *wmPtr, const XPropertyEvent &event)
{
    if (event.serial == wmPtr->ownNetStateSerial) {
	wmPtr->flags &= ~WM_NET_STATE_STALE;
    } else {
	wmPtr->flags |= WM_NET_STATE_STALE;
    }
}

} // namespace

void ZqWmTopLevelEventProc(void *clientData, XEvent *eventPtr)
{
    auto *wmPtr = static_cast<ZqWmInfo *>(clientData);
    Zq_Window *win = wmPtr->winPtr;
    wmPtr->flags |= WM_VROOT_OFFSET_STALE;
    switch (eventPtr->type) {
    case DestroyNotify:
	if (wmPtr->wrapperPtr && !(wmPtr->wrapperPtr->flags & ZQ_ALREADY_DEAD)) {
	    ZqXErrorScope guard(win->display);
	    ZqWmTrace(win->dispPtr, "TopLevelEventProc: %s deleted", win->pathName);
	    Zq_DestroyWindow(win);
	}
	break;
    case ConfigureNotify:
	if (!(wmPtr->flags & WM_NEVER_MAPPED)) {
	    ConfigureEvent(wmPtr, eventPtr->xconfigure);
	}
	break;
    case MapNotify:
	MapEvent(wmPtr, eventPtr, true);
	break;
    case UnmapNotify:
	MapEvent(wmPtr, eventPtr, false);
	break;
    case ReparentNotify:
	ReparentEvent(wmPtr, eventPtr->xreparent);
	break;
    case PropertyNotify:
	/* The state is read when asked for: the window manager changes it often. */
	if (eventPtr->xproperty.atom == Zq_InternAtom(win, "_NET_WM_STATE")) {
	    NetStateEvent(wmPtr, eventPtr->xproperty);
	} else if (ZqWmIsVirtualRootProperty(win, eventPtr->xproperty.atom)) {
	    VirtualRootEvent(wmPtr);
	}
	break;
    default:
	break;
    }
}

void ZqWmUpdateFrame(ZqWmInfo *wmPtr)
{
    Zq_Window *win = wmPtr->winPtr;
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    if (!(wmPtr->flags & WM_FRAME_STALE) || wrapper == nullptr) {
	return;
    }
    bool walk = wmPtr->flags & WM_FRAME_UNWALKED;
    wmPtr->flags &= ~(WM_FRAME_STALE | WM_FRAME_UNWALKED | WM_ROOT_POSITION_STALE);
    if (walk && wmPtr->reparent != None) {
	wmPtr->reparent = FindFrame(wmPtr, wmPtr->reparent);
    }
    if (wmPtr->reparent == None
	    || !ComputeReparentGeometry(wmPtr, wmPtr->placedX, wmPtr->placedY)) {
	/* The frame is gone: the wrapper keeps the place last known. */
	wmPtr->reparent = None;
	wmPtr->xInParent = wmPtr->yInParent = 0;
	wmPtr->parentWidth = wrapper->changes.width + 2 * wrapper->changes.border_width;
	wmPtr->parentHeight = wrapper->changes.height + 2 * wrapper->changes.border_width;
    }
    win->changes.x = wrapper->changes.x;
    win->changes.y = wrapper->changes.y + wmPtr->menuHeight;
}

void ZqWmUpdateNetState(ZqWmInfo *wmPtr)
{
    if ((wmPtr->flags & WM_NET_STATE_STALE) && wmPtr->wrapperPtr) {
	wmPtr->flags &= ~WM_NET_STATE_STALE;
	ReadNetState(wmPtr);
    }
}

void ZqWmMoveSettled(ZqWmInfo *wmPtr)
{
    if ((wmPtr->flags & WM_MOVE_PENDING) && wmPtr->wrapperPtr) {
	/* Where the move left the wrapper is no move away from the request. */
	if (wmPtr->flags & WM_ROOT_POSITION_STALE) {
	    ZqWmUpdateFrame(wmPtr);
	} else if (wmPtr->flags & WM_FRAME_STALE) {
	    wmPtr->placedX = wmPtr->wrapperPtr->changes.x;
	    wmPtr->placedY = wmPtr->wrapperPtr->changes.y;
	}
    }
    wmPtr->flags &= ~WM_MOVE_PENDING;
}

bool ZqWmIsVirtualRootProperty(Zq_Window *win, Atom property)
{
    return property == Zq_InternAtom(win, "__WM_ROOT")
	    || property == Zq_InternAtom(win, "__SWM_ROOT");
}

/* ---------------------------------------------------------------- */
/* Protocol messages                                                 */

extern "C" void ZqWmProtocolEventProc(Zq_Window *win, XEvent *eventPtr)
{
    Atom protocol = static_cast<Atom>(eventPtr->xclient.data.l[0]);
    if (protocol == Zq_InternAtom(win, "_NET_WM_PING")) {
	Window root = RootWindow(win->display, win->screenNum);
	XEvent reply = *eventPtr;
	reply.xclient.window = root;
	XSendEvent(win->display, root, False,
		SubstructureNotifyMask | SubstructureRedirectMask, &reply);
	return;
    }
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr) {
	return;
    }
    /* The message arrives on the wrapper; the handlers act on the top-level. */
    win = wmPtr->winPtr;
    for (ZqWmProtocolHandler *p = wmPtr->protPtr; p; p = p->nextPtr) {
	if (p->protocol != protocol) {
	    continue;
	}
	Tcl_Interp *interp = p->interp;
	ZqScriptGuard guard(interp, nullptr, p);
	std::string context = std::string("\n    (command for \"") + Zq_GetAtomName(win, protocol)
		+ "\" window manager protocol)";
	guard.ReportError(guard.Eval(p->command), context.c_str());
	return;
    }
    if (protocol == Zq_InternAtom(win, "WM_DELETE_WINDOW")) {
	Zq_DestroyWindow(win);
    }
}
