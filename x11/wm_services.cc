/*
 * wm_services.cc --
 *
 *	Window-manager services the rest of the library calls: the "wm" and
 *	"menubar" geometry managers, gridding, coordinates, moving, state
 *	changes, stacking, colormap windows, window types, menu windows and
 *	menubars.
 *
 *	Sections: geometry managers; gridding; coordinates; state and
 *	stacking; colormap windows; window types and net state; menus.
 */

#include "wm.h"

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/geometry.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/window.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

/* ---------------------------------------------------------------- */
/* Geometry managers                                                 */

/* A top-level's requested size changed: resize unless the size is explicit. */
void WmRequestProc(void *, Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    // A dimension of -1 means that no explicit size is set. The request is dropped only when both
    // are explicit: 200 by -1 still schedules an update.
    if (wmPtr == nullptr || (wmPtr->width >= 0 && wmPtr->height >= 0)) {
	return;
    }
    ZqWmScheduleUpdate(wmPtr, true);
    // A position counted from the right or bottom edge moves the outer corner when the size
    // changes. With a 1000-pixel root and x = 10, growing from 200 to 300 pixels moves the corner
    // from 790 to 690. The pending mark keeps PlaceInFrame from taking the frame's old place as a
    // new position meanwhile.
    if (wmPtr->flags & (WM_NEGATIVE_X | WM_NEGATIVE_Y)) {
	wmPtr->flags |= WM_MOVE_PENDING;
    }
}

void MenubarRequestProc(void *clientData, Zq_Window *menubar)
{
    auto *wmPtr = static_cast<ZqWmInfo *>(clientData);
    // At least one pixel, because X refuses a window of height 0.
    wmPtr->menuHeight = std::max(menubar->reqHeight, 1);
    ZqWmScheduleUpdate(wmPtr, true);
}

// A window's holder is known by the address of its manager together with the client data, so a
// menubar has to be released with the same &menubarMgr and record it was taken with.
const Zq_GeomMgr wmMgr = {"wm", WmRequestProc, nullptr};
const Zq_GeomMgr menubarMgr = {"menubar", MenubarRequestProc, nullptr};

// Null when the window has no top-level above it or that one has no record. topPtr, when given, is
// set even if the record is null.
ZqWmInfo *ToplevelRecord(Zq_Window *win, Zq_Window **topPtr = nullptr)
{
    Zq_Window *top = ZqWmTopOf(win);
    if (topPtr) *topPtr = top;
    return top ? top->wmInfoPtr : nullptr;
}

} // namespace

void ZqWmRegisterGeometry(Zq_Window *win)
{
    Zq_ManageGeometry(win, &wmMgr, nullptr);
}

/* ---------------------------------------------------------------- */
/* Gridding                                                          */

extern "C" void Zq_SetGrid(Zq_Window *win, int reqWidth, int reqHeight,
	int widthInc, int heightInc)
{
    ZqWmInfo *wmPtr = ToplevelRecord(win);
    // One window at a time holds the grid: a request from another is ignored until the holder
    // calls Zq_UnsetGrid.
    if (wmPtr == nullptr || (wmPtr->gridWin && wmPtr->gridWin != win)) {
	return;
    }
    // NoteUserResize divides by the increments, so they must not be 0.
    widthInc = std::max(widthInc, 1);
    heightInc = std::max(heightInc, 1);
    // PBaseSize also marks the grid as in force. Zq_UnsetGrid clears it, so setting the same
    // numbers again afterwards is not mistaken for a repeat.
    if (wmPtr->reqGridWidth == reqWidth && wmPtr->reqGridHeight == reqHeight
	    && wmPtr->widthInc == widthInc && wmPtr->heightInc == heightInc
	    && (wmPtr->sizeHintsFlags & PBaseSize)) {
	return;
    }
    // The size so far was in pixels and would be read as grid units from here on, so it is dropped
    // in favour of the requested one. A window not yet mapped keeps its size, which then counts in
    // grid units.
    if (wmPtr->gridWin == nullptr && !(wmPtr->flags & WM_NEVER_MAPPED)) {
	wmPtr->width = wmPtr->height = -1;
    }
    wmPtr->gridWin = win;
    wmPtr->reqGridWidth = reqWidth;
    wmPtr->reqGridHeight = reqHeight;
    wmPtr->widthInc = widthInc;
    wmPtr->heightInc = heightInc;
    wmPtr->sizeHintsFlags |= PBaseSize;
    ZqWmScheduleUpdate(wmPtr, true);
}

extern "C" void Zq_UnsetGrid(Zq_Window *win)
{
    Zq_Window *top = nullptr;
    ZqWmInfo *wmPtr = ToplevelRecord(win, &top);
    if (wmPtr == nullptr || wmPtr->gridWin != win) {
	return;
    }
    wmPtr->gridWin = nullptr;
    wmPtr->sizeHintsFlags &= ~PBaseSize;
    // The recorded size goes back from grid units to pixels. NoteUserResize counts the other way:
    // with reqWidth 400, reqGridWidth 80 and widthInc 5, a 450-pixel window is recorded as 90.
    // This must come before the increments are reset to 1 below.
    if (wmPtr->width != -1) {
	wmPtr->width = ZqWmGridToPixels(top->reqWidth, wmPtr->width, wmPtr->reqGridWidth,
		wmPtr->widthInc);
	wmPtr->height = ZqWmGridToPixels(top->reqHeight, wmPtr->height, wmPtr->reqGridHeight,
		wmPtr->heightInc);
    }
    wmPtr->widthInc = wmPtr->heightInc = 1;
    ZqWmScheduleUpdate(wmPtr, true);
}

/* ---------------------------------------------------------------- */
/* Coordinates                                                       */

extern "C" void ZqpUpdateToplevelPlace(Zq_Window *win)
{
    // A wrapper and a menubar share the top-level's record, so the winPtr test limits the refresh
    // to the top-level itself.
    if (ZqWmInfo *wmPtr = win->wmInfoPtr; wmPtr && wmPtr->winPtr == win) {
	ZqWmUpdateRootPosition(wmPtr);
    }
}

extern "C" void Zq_GetRootCoords(Zq_Window *win, int *xPtr, int *yPtr)
{
    // Walks towards the root, adding up each window's place and border. It ends at a top-level
    // that is not embedded, since the place recorded for that one is already relative to the
    // (virtual) root.
    int x = 0, y = 0;
    while (win) {
	// Must precede the reads of changes: after a real ConfigureNotify in a frame the root position
	// is merely marked stale, and it is fetched here.
	ZqpUpdateToplevelPlace(win);
	x += win->changes.x + win->changes.border_width;
	y += win->changes.y + win->changes.border_width;
	ZqWmInfo *wmPtr = win->wmInfoPtr;
	// The menubar sits at the top of the wrapper and the top-level menuHeight below it. With the
	// wrapper at y = 100 and a menu height of 20, the top-level is at 120, and the menubar comes
	// out at 0 - 20 + 120 = 100.
	if (wmPtr && wmPtr->menubar == win) {
	    /* A menubar: its parent's place is taken by its top-level. */
	    y -= wmPtr->menuHeight;
	    win = wmPtr->winPtr;
	    continue;
	}
	if (win->flags & ZQ_TOP_HIERARCHY) {
	    if (!(win->flags & ZQ_EMBEDDED)) {
		break;
	    }
	    // When the container is known to this process, the walk goes on through the container's
	    // own ancestors and needs no server request.
	    if (Zq_Window *container = Zq_GetOtherWindow(win)) {
		win = container;
		continue;
	    }
	    Window root = (wmPtr && wmPtr->vRoot != None) ? wmPtr->vRoot
							  : RootWindow(win->display, win->screenNum);
	    int rx = 0, ry = 0;
	    Window child;
	    XTranslateCoordinates(win->display, win->window, root, 0, 0, &rx, &ry, &child);
	    // The server's answer covers the window's whole place, so the offset and border added for
	    // it at the top of this round are taken out again.
	    x += rx - (win->changes.x + win->changes.border_width);
	    y += ry - (win->changes.y + win->changes.border_width);
	    break;
	}
	win = win->parentPtr;
    }
    *xPtr = x;
    *yPtr = y;
}

namespace {

/* Step 3 of Zq_CoordsToWindow: the top-level record a child of the walk holds. */
ZqWmInfo *RecordOfChild(ZqDisplay *dispPtr, Window child, int &x, int &y, bool &miss)
{
    // x and y arrive as the root point and are rewritten only for an embedded top-level. miss
    // tells a known frame hit outside its contents, where the search must stop, from a child that
    // matches no record, where the caller goes one level deeper.
    for (ZqWmInfo *wmPtr = dispPtr->wmRecords; wmPtr; wmPtr = wmPtr->nextPtr) {
	Zq_Window *top = wmPtr->winPtr;
	if (top->mainPtr == nullptr) {
	    continue;
	}
	if (child == wmPtr->reparent) {
	    // The menubar's strip above the top-level counts as inside. With changes.y = 120, a menu
	    // height of 20 and a height of 300, rows 100 to 419 are accepted, and the rest belongs to
	    // the frame's decoration.
	    if (x < top->changes.x || x >= top->changes.x + top->changes.width
		    || y < top->changes.y - wmPtr->menuHeight
		    || y >= top->changes.y + top->changes.height) {
		miss = true;
		return nullptr;
	    }
	    return wmPtr;
	}
	// Without a frame the child met is the wrapper, or the top-level's own window while it has no
	// wrapper.
	Window own = wmPtr->wrapperPtr ? wmPtr->wrapperPtr->window : top->window;
	if (child == own) {
	    return wmPtr;
	}
	if (wmPtr->wrapperPtr && (top->flags & ZQ_EMBEDDED)
		&& !(top->flags & ZQ_BOTH_HALVES)) {
	    int rx = 0, ry = 0;
	    Zq_GetRootCoords(top, &rx, &ry);
	    // EnterToplevel will subtract the top-level's recorded place, so it is added here in
	    // advance. For root x 500, a window at root x 480 and changes.x = 5, this gives 25, and
	    // EnterToplevel arrives at 20 inside the window.
	    x = ZqSatAdd(ZqSatSub(x, rx), top->changes.x);
	    y = ZqSatAdd(ZqSatSub(y, ry), top->changes.y);
	    return wmPtr;
	}
    }
    return nullptr;
}

/* Steps 5 and 6: the deepest mapped child under a point of the window. */
Zq_Window *DescendInto(Zq_Window *win, int x, int y, Zq_Window *ref);

/* Step 4: the point relative to a top-level's parent coordinates. */
Zq_Window *EnterToplevel(Zq_Window *top, int x, int y, Zq_Window *ref)
{
    ZqWmInfo *wmPtr = top->wmInfoPtr;
    /* The root point is any int a script gave. */
    x = ZqSatSub(x, top->changes.x);
    y = ZqSatSub(y, top->changes.y);
    // A negative y is let through here because it may still fall on the menubar, which lies above
    // the top-level's origin.
    if (x < 0 || x >= top->changes.width || y >= top->changes.height) {
	return nullptr;
    }
    if (y < 0) {
	if (wmPtr == nullptr || wmPtr->menubar == nullptr) {
	    return nullptr;
	}
	// Turns the row into the menubar's own coordinates. With a menu height of 20, y = -5 becomes
	// row 15, while y = -25 becomes -5 and is a miss.
	y += wmPtr->menuHeight;
	if (y < 0) {
	    return nullptr;
	}
	return DescendInto(wmPtr->menubar, x, y, ref);
    }
    return DescendInto(top, x, y, ref);
}

Zq_Window *DescendInto(Zq_Window *win, int x, int y, Zq_Window *ref)
{
    for (;;) {
	Zq_Window *next = nullptr;
	// There is no break on a hit: where siblings overlap, the last one in childList that contains
	// the point wins.
	for (Zq_Window *c = win->childList; c; c = c->nextPtr) {
	    // Top-levels and reparented windows are in childList, but their X windows have another
	    // parent, so their coordinates cannot be compared with this point. A menubar is reached
	    // through EnterToplevel instead.
	    if (!(c->flags & ZQ_MAPPED) || (c->flags & (ZQ_TOP_HIERARCHY | ZQ_REPARENTED))) {
		continue;
	    }
	    int bd = c->changes.border_width;
	    int cx = x - c->changes.x, cy = y - c->changes.y;
	    // The outer size includes both borders: a width of 50 with a border of 2 accepts cx from 0
	    // to 53.
	    if (cx >= 0 && cy >= 0 && cx < c->changes.width + 2 * bd
		    && cy < c->changes.height + 2 * bd) {
		next = c;
	    }
	}
	if (next == nullptr) {
	    // A window under another mainPtr than the reference window's is reported as no window.
	    return win->mainPtr == ref->mainPtr ? win : nullptr;
	}
	x -= next->changes.x;
	y -= next->changes.y;
	win = next;
	// Both halves of the embedding are in this process, so the search crosses from the container
	// into the embedded top-level. The place added below cancels the one that EnterToplevel
	// subtracts.
	if ((win->flags & (ZQ_CONTAINER | ZQ_BOTH_HALVES)) == (ZQ_CONTAINER | ZQ_BOTH_HALVES)) {
	    Zq_Window *embedded = Zq_GetOtherWindow(win);
	    if (embedded == nullptr) {
		return win;
	    }
	    return EnterToplevel(embedded, x + embedded->changes.x,
		    y + embedded->changes.y, ref);
	}
    }
}

} // namespace

// Goes down the server's window tree one child at a time until RecordOfChild knows the child, then
// continues in the toolkit's own tree through EnterToplevel. The result is null where the point
// meets no child, a frame's decoration, or a window of another application.
extern "C" Zq_Window *Zq_CoordsToWindow(int rootX, int rootY, Zq_Window *ref)
{
    ZqDisplay *dispPtr = ref->dispPtr;
    Window current = RootWindow(ref->display, ref->screenNum);
    /* The walk meets the frames and compares with the top-levels' places. */
    for (ZqWmInfo *wmPtr = dispPtr->wmRecords; wmPtr; wmPtr = wmPtr->nextPtr) {
	ZqWmUpdateFrame(wmPtr);
    }
    // The first record on this screen with a virtual root decides where the walk starts. Otherwise
    // it starts at the real root.
    for (ZqWmInfo *wmPtr = dispPtr->wmRecords; wmPtr; wmPtr = wmPtr->nextPtr) {
	if (wmPtr->winPtr->screenNum == ref->screenNum && wmPtr->vRoot != None) {
	    ZqWmUpdateVRootGeometry(wmPtr);
	    current = wmPtr->vRoot;
	    break;
	}
    }
    ZqXErrorScope guard(ref->display);
    int x = rootX, y = rootY;
    for (;;) {
	int nx = 0, ny = 0;
	Window child = None;
	// Translating from a window to itself leaves the point as it is: the call is made to learn
	// which child holds the point.
	if (!XTranslateCoordinates(ref->display, current, current, x, y, &nx, &ny, &child)
		|| child == None) {
	    return nullptr;
	}
	bool miss = false;
	// Taken afresh from the root point each round, because RecordOfChild compares with root places
	// and may rewrite its arguments.
	int px = rootX, py = rootY;
	if (ZqWmInfo *wmPtr = RecordOfChild(dispPtr, child, px, py, miss)) {
	    return EnterToplevel(wmPtr->winPtr, px, py, ref);
	}
	if (miss) {
	    return nullptr;
	}
	Window dummy = None;
	// Moves the point into the child's coordinates, which the next round needs as the child
	// becomes the current window.
	if (!XTranslateCoordinates(ref->display, current, child, x, y, &nx, &ny, &dummy)) {
	    return nullptr;
	}
	current = child;
	x = nx;
	y = ny;
    }
}

extern "C" void Zq_GetVRootGeometry(Zq_Window *win, int *xPtr, int *yPtr,
	int *widthPtr, int *heightPtr)
{
    ZqWmInfo *wmPtr = ToplevelRecord(win);
    if (wmPtr == nullptr) {
	*xPtr = *yPtr = *widthPtr = *heightPtr = 0;
	return;
    }
    // ZqWmTopLevelEventProc sets this flag on each event it gets, so the virtual root is measured
    // when someone asks and not at every event.
    if (wmPtr->flags & WM_VROOT_OFFSET_STALE) {
	ZqWmUpdateVRootGeometry(wmPtr);
    }
    *xPtr = wmPtr->vRootX;
    *yPtr = wmPtr->vRootY;
    *widthPtr = wmPtr->vRootWidth;
    *heightPtr = wmPtr->vRootHeight;
}

extern "C" void ZqGetPointerCoords(Zq_Window *win, int *xPtr, int *yPtr)
{
    ZqWmInfo *wmPtr = ToplevelRecord(win);
    Window w = (wmPtr && wmPtr->vRoot != None) ? wmPtr->vRoot
					       : RootWindow(win->display, win->screenNum);
    Window root, child;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int state = 0;
    // The query fails when the pointer is on another screen than the window asked about, and -1,
    // -1 reports that.
    if (XQueryPointer(win->display, w, &root, &child, &rootX, &rootY, &winX, &winY,
		&state)
	    != True) {
	*xPtr = *yPtr = -1;
	return;
    }
    *xPtr = rootX;
    *yPtr = rootY;
}

/* ---------------------------------------------------------------- */
/* State and stacking                                                */

extern "C" void Zq_MoveToplevelWindow(Zq_Window *win, int x, int y)
{
    if (!(win->flags & ZQ_TOP_LEVEL) || win->wmInfoPtr == nullptr) {
	Tcl_Panic("Zq_MoveToplevelWindow called with non-toplevel window");
    }
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    wmPtr->x = x;
    wmPtr->y = y;
    // x and y now give the upper left corner, so the edge-relative flags must go. The pending mark
    // keeps events still under way from overwriting the requested position until ZqWmMoveSettled
    // clears it.
    wmPtr->flags = (wmPtr->flags & ~(WM_NEGATIVE_X | WM_NEGATIVE_Y)) | WM_MOVE_PENDING;
    // Without a position hint a window manager is free to choose the place itself. A hint already
    // set by either flag is kept.
    if (!(wmPtr->sizeHintsFlags & (USPosition | PPosition))) {
	wmPtr->sizeHintsFlags |= USPosition;
	wmPtr->flags |= WM_UPDATE_SIZE_HINTS;
    }
    // Before the first map it is enough to record the position.
    if (!(wmPtr->flags & WM_NEVER_MAPPED)) {
	ZqWmUpdateNow(win);
    }
}

namespace {

// The wrapper must exist, which the caller checks. The message goes to the root with the
// substructure masks, as EWMH asks, so that the window manager receives it.
void SendActiveWindow(Zq_Window *win)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    Window root = RootWindow(win->display, win->screenNum);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = wmPtr->wrapperPtr->window;
    event.xclient.message_type = Zq_InternAtom(win, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = static_cast<long>(ZqCurrentTime(win->dispPtr));
    XSendEvent(win->display, root, False,
	    SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

} // namespace

extern "C" int ZqpWmSetState(Zq_Window *win, int state)
{
    /* Mapping and the waits run bindings, which may destroy the window. */
    ZqPreserved keep(win);
    // Returns 0 only when the withdrawal or the iconify request fails. For a window not yet
    // mapped, the wanted state is just recorded and 1 is returned.
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    bool mappedBefore = !(wmPtr->flags & WM_NEVER_MAPPED);
    switch (state) {
    case WithdrawnState:
	wmPtr->hints.initial_state = WithdrawnState;
	wmPtr->withdrawn = true;
	if (mappedBefore) {
	    if (!ZqWmWithdraw(win)) {
		return 0;
	    }
	}
	return 1;
    case NormalState:
	wmPtr->hints.initial_state = NormalState;
	wmPtr->withdrawn = false;
	if (mappedBefore) {
	    /* Hidden as the window manager last said before this map. */
	    ZqWmUpdateNetState(wmPtr);
	    // Kept in a local before mapping, since events handled during the map can change the flag
	    // or free the record.
	    bool hidden = wmPtr->flags & WM_HIDDEN;
	    ZqWmPublishHints(win);
	    Zq_MapWindow(win);
	    // The record is fetched again because bindings may have destroyed the window during the
	    // map.
	    if (!(win->flags & ZQ_ALREADY_DEAD) && (wmPtr = win->wmInfoPtr) && hidden
		    && wmPtr->wrapperPtr) {
		SendActiveWindow(win);
	    }
	}
	return 1;
    case IconicState:
	wmPtr->hints.initial_state = IconicState;
	if (mappedBefore) {
	    // A withdrawn window has no icon to go to: it is mapped with an iconic initial state,
	    // which must be published first because the window manager reads it at the map. One that
	    // is not withdrawn is iconified by a request instead.
	    if (wmPtr->withdrawn) {
		ZqWmPublishHints(win);
		Zq_MapWindow(win);
		if (!(win->flags & ZQ_ALREADY_DEAD) && win->wmInfoPtr) {
		    win->wmInfoPtr->withdrawn = false;
		}
	    } else {
		if (!XIconifyWindow(win->display, wmPtr->wrapperPtr->window, win->screenNum)) {
		    return 0;
		}
		ZqWmWaitForMapNotify(win, false);
	    }
	}
	return 1;
    default:
	return 1;
    }
}

extern "C" void ZqWmRestackToplevel(Zq_Window *win, int aboveBelow, Zq_Window *other)
{
    if (win->wmInfoPtr == nullptr) {
	return;
    }
    /* Mapping waits for the window manager and runs bindings meanwhile. */
    ZqPreserved keep(win), keepOther(other);
    // Stacking acts on the wrapper, so both windows are mapped first if they have not been yet.
    if (win->wmInfoPtr->flags & WM_NEVER_MAPPED) {
	ZqWmMapWindow(win);
    }
    // If the sibling died during that mapping, the window is still restacked, but against the
    // whole stack. If it dies during its own mapping below, nothing is restacked.
    if (other && (other->flags & ZQ_ALREADY_DEAD)) {
	other = nullptr;
    }
    XWindowChanges changes{};
    changes.stack_mode = aboveBelow;
    unsigned int mask = CWStackMode;
    if (other && other->wmInfoPtr) {
	if (other->wmInfoPtr->flags & WM_NEVER_MAPPED) {
	    ZqWmMapWindow(other);
	}
	if ((other->flags & ZQ_ALREADY_DEAD) || other->wmInfoPtr == nullptr
		|| other->wmInfoPtr->wrapperPtr == nullptr) {
	    return;
	}
	changes.sibling = other->wmInfoPtr->wrapperPtr->window;
	mask |= CWSibling;
    }
    if (!(win->flags & ZQ_ALREADY_DEAD) && win->wmInfoPtr && win->wmInfoPtr->wrapperPtr) {
	// Under a window manager the two wrappers may sit in different frames and so not be X
	// siblings. This Xlib call then passes the request on to the window manager, where a plain
	// configure would just fail with BadMatch.
	XReconfigureWMWindow(win->display, win->wmInfoPtr->wrapperPtr->window,
		win->screenNum, mask, &changes);
    }
}

namespace {

void CollectToplevels(Zq_Window *win, Display *display,
	std::unordered_map<Window, Zq_Window *> &table)
{
    if ((win->flags & (ZQ_MAPPED | ZQ_TOP_LEVEL)) == (ZQ_MAPPED | ZQ_TOP_LEVEL)
	    && !(win->flags & ZQ_EMBEDDED) && win->display == display && win->wmInfoPtr) {
	ZqWmInfo *wmPtr = win->wmInfoPtr;
	ZqWmUpdateFrame(wmPtr);
	// The key has to be the X window that is a direct child of the root, since
	// ZqWmStackorderToplevel looks up the root's children in the table. The update before it
	// replaces a mere parent by the outermost frame.
	Window key = wmPtr->reparent != None ? wmPtr->reparent
					     : (wmPtr->wrapperPtr ? wmPtr->wrapperPtr->window : win->window);
	table[key] = win;
    }
    for (Zq_Window *c = win->childList; c; c = c->nextPtr) {
	CollectToplevels(c, display, table);
    }
}

} // namespace

extern "C" Zq_Window **ZqWmStackorderToplevel(Zq_Window *parentPtr)
{
    std::unordered_map<Window, Zq_Window *> table;
    CollectToplevels(parentPtr, parentPtr->display, table);
    // One slot more than the table for the closing null. The array is the caller's to release with
    // Tcl_Free.
    auto **result = static_cast<Zq_Window **>(
	    Tcl_Alloc((table.size() + 1) * sizeof(Zq_Window *)));
    size_t n = 0;
    // A single window needs no question to the server.
    if (table.size() == 1) {
	result[n++] = table.begin()->second;
    } else if (table.size() > 1) {
	ZqWmInfo *wmPtr = ToplevelRecord(parentPtr);
	Window vroot = (wmPtr && wmPtr->vRoot != None) ? wmPtr->vRoot
						       : RootWindow(parentPtr->display, parentPtr->screenNum);
	Window root, parent;
	Window *children = nullptr;
	unsigned int count = 0;
	if (!XQueryTree(parentPtr->display, vroot, &root, &parent, &children, &count)) {
	    // A null result means that the query failed. No mapped top-levels gives an array holding
	    // just the closing null.
	    Tcl_Free(result);
	    return nullptr;
	}
	// XQueryTree lists children from bottom to top, so the result starts with the lowest window. A
	// table entry that is not a child of this root is left out.
	for (unsigned int i = 0; i < count; i++) {
	    auto it = table.find(children[i]);
	    if (it != table.end()) {
		result[n++] = it->second;
	    }
	}
	if (children) XFree(children);
    }
    result[n] = nullptr;
    return result;
}

/* ---------------------------------------------------------------- */
/* Colormap windows                                                  */

namespace {

/* The top-level whose list holds the window: searched from its parent. */
Zq_Window *ColormapTop(Zq_Window *win)
{
    return win->parentPtr ? ZqWmTopOf(win->parentPtr) : nullptr;
}

std::vector<Window> ReadColormapWindows(Zq_Window *top)
{
    std::vector<Window> list;
    Window *windows = nullptr;
    int count = 0;
    // The call also fails when the property is not set, which gives an empty list here.
    if (XGetWMColormapWindows(top->display, top->wmInfoPtr->wrapperPtr->window,
		&windows, &count)) {
	list.assign(windows, windows + count);
	XFree(windows);
    }
    return list;
}

} // namespace

extern "C" void ZqWmAddToColormapWindows(Zq_Window *win)
{
    if (win->window == None) {
	return;
    }
    Zq_Window *top = ColormapTop(win);
    // A list marked explicit is left as it was given.
    if (top == nullptr || top->wmInfoPtr == nullptr
	    || (top->wmInfoPtr->flags & WM_COLORMAPS_EXPLICIT)) {
	return;
    }
    ZqWmCreateWrapper(top);
    std::vector<Window> list = ReadColormapWindows(top);
    if (std::find(list.begin(), list.end(), win->window) != list.end()) {
	return;
    }
    if (list.empty()) {
	list = {win->window, top->window};
    } else {
	// The list ends with the top-level itself, so the newcomer takes that last slot and the
	// top-level is appended again: {A, top} becomes {A, win, top}.
	list.back() = win->window;
	list.push_back(top->window);
    }
    XSetWMColormapWindows(top->display, top->wmInfoPtr->wrapperPtr->window, list.data(),
	    static_cast<int>(list.size()));
}

extern "C" void ZqWmRemoveFromColormapWindows(Zq_Window *win)
{
    if (win->window == None) {
	return;
    }
    Zq_Window *top = ColormapTop(win);
    // A top-level being destroyed is skipped, as creating a wrapper and writing its property would
    // be pointless. Unlike adding, removing applies to an explicit list too, so no dead window
    // stays in it.
    if (top == nullptr || (top->flags & ZQ_ALREADY_DEAD) || top->wmInfoPtr == nullptr) {
	return;
    }
    ZqWmCreateWrapper(top);
    std::vector<Window> list = ReadColormapWindows(top);
    auto it = std::find(list.begin(), list.end(), win->window);
    if (it == list.end()) {
	return;
    }
    list.erase(it);
    XSetWMColormapWindows(top->display, top->wmInfoPtr->wrapperPtr->window, list.data(),
	    static_cast<int>(list.size()));
}

/* ---------------------------------------------------------------- */
/* Small lookups                                                     */

extern "C" Zq_Window *ZqWmFocusToplevel(Zq_Window *win)
{
    /* A wrapper shares its top-level's record and is its record's wrapper. */
    if (win->wmInfoPtr == nullptr || win->wmInfoPtr->wrapperPtr != win) {
	return nullptr;
    }
    return win->wmInfoPtr->winPtr;
}

extern "C" Zq_Window *ZqpGetWrapperWindow(Zq_Window *win)
{
    return win->wmInfoPtr ? win->wmInfoPtr->wrapperPtr : nullptr;
}

extern "C" int ZqpWindowIsDark(Zq_Window *, int *darkPtr)
{
    *darkPtr = 0;
    return 0;
}

/* ---------------------------------------------------------------- */
/* Window types and net state                                        */

void ZqWmNetStateMessage(Zq_Window *win, Atom state, bool add)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    // Sends a request and changes nothing in the record. What the window manager grants comes back
    // as a _NET_WM_STATE change, which marks the state stale until ZqWmUpdateNetState reads it.
    if (wmPtr->wrapperPtr == nullptr) {
	return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = wmPtr->wrapperPtr->window;
    event.xclient.message_type = Zq_InternAtom(win, "_NET_WM_STATE");
    event.xclient.format = 32;
    // In EWMH, 1 adds the state and 0 removes it.
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(state);
    XSendEvent(win->display, RootWindow(win->display, win->screenNum), False,
	    SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

int ZqWmSetWindowTypes(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *types)
{
    Tcl_Size count = 0;
    Tcl_Obj **elems = nullptr;
    // The list is checked before the wrapper test, so a malformed one is an error for any window.
    // interp may be null, as ZqpMakeMenuWindow passes it.
    if (Tcl_ListObjGetElements(interp, types, &count, &elems) != TCL_OK) {
	return TCL_ERROR;
    }
    if (!(win->flags & ZQ_HAS_WRAPPER)) {
	return TCL_OK;
    }
    std::vector<Atom> atoms;
    for (Tcl_Size i = 0; i < count; i++) {
	std::string name = Tcl_GetString(elems[i]);
	Tcl_DString upper;
	Tcl_DStringInit(&upper);
	Tcl_DStringAppend(&upper, name.c_str(), -1);
	Tcl_UtfToUpper(Tcl_DStringValue(&upper));
	Tcl_DString ext;
	Tcl_UtfToExternalDString(nullptr, Tcl_DStringValue(&upper), -1, &ext);
	// "popup_menu" becomes _NET_WM_WINDOW_TYPE_POPUP_MENU. Names are not checked against the known
	// types: an unknown one is interned and set as well.
	std::string atomName = std::string("_NET_WM_WINDOW_TYPE_") + Tcl_DStringValue(&ext);
	Tcl_DStringFree(&ext);
	Tcl_DStringFree(&upper);
	atoms.push_back(Zq_InternAtom(win, atomName.c_str()));
    }
    ZqWmCreateWrapper(win);
    // Format 32 means an array of long in Xlib, whatever the size of long, and Atom has that size.
    // An empty list leaves the property set with no atoms.
    XChangeProperty(win->display, win->wmInfoPtr->wrapperPtr->window,
	    Zq_InternAtom(win, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
	    reinterpret_cast<unsigned char *>(atoms.data()), static_cast<int>(atoms.size()));
    return TCL_OK;
}

Tcl_Obj *ZqWmGetWindowTypes(Zq_Window *win)
{
    // Returned with no reference held, so the caller has to take one or pass the object on.
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    ZqWmCreateWrapper(win);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(win->display, win->wmInfoPtr->wrapperPtr->window,
		Zq_InternAtom(win, "_NET_WM_WINDOW_TYPE"), 0, 1024, False, XA_ATOM, &type,
		&format, &count, &after, &data)
		    != Success
	    || data == nullptr) {
	return result;
    }
    auto *atoms = reinterpret_cast<Atom *>(data);
    static const std::string prefix = "_NET_WM_WINDOW_TYPE_";
    for (unsigned long i = 0; format == 32 && i < count; i++) {
	const char *name = Zq_GetAtomName(win, atoms[i]);
	// Atoms without the standard prefix have no short name that ZqWmSetWindowTypes would accept
	// back, so they are left out.
	if (name == nullptr || std::string(name).rfind(prefix, 0) != 0) {
	    continue;
	}
	Tcl_DString ds;
	Tcl_ExternalToUtfDString(nullptr, name + prefix.size(), -1, &ds);
	Tcl_UtfToLower(Tcl_DStringValue(&ds));
	Tcl_ListObjAppendElement(nullptr, result,
		Tcl_NewStringObj(Tcl_DStringValue(&ds), -1));
	Tcl_DStringFree(&ds);
    }
    XFree(data);
    return result;
}

/* ---------------------------------------------------------------- */
/* Menus                                                             */

extern "C" void ZqpMakeMenuWindow(Zq_Window *win, int typeFlag)
{
    if (!(win->flags & ZQ_HAS_WRAPPER) || win->wmInfoPtr == nullptr) {
	return;
    }
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    ZqWmCreateWrapper(win);
    Zq_Window *wrapper = wmPtr->wrapperPtr;
    // Value 2 gives a dropdown, other nonzero values a popup, and 0 a menu that stays under the
    // window manager's control.
    bool popup = typeFlag != 0;
    const char *type = typeFlag == 2 ? "dropdown_menu" : popup ? "popup_menu"
							       : "menu";
    if (!popup) {
	Zq_Window *top = win->parentPtr ? ZqWmTopOf(win->parentPtr) : nullptr;
	if (top && top->wmInfoPtr) {
	    ZqWmCreateWrapper(top);
	    // A menu the window manager handles is tied to the enclosing top-level, so that it can be
	    // kept above it. Popups bypass the window manager and need no such hint.
	    XSetTransientForHint(win->display, wrapper->window,
		    top->wmInfoPtr->wrapperPtr->window);
	}
    }
    Tcl_Obj *types = Tcl_NewStringObj(type, -1);
    // The reference keeps the object alive while its list elements are read, and the release below
    // frees it.
    Tcl_IncrRefCount(types);
    ZqWmSetWindowTypes(nullptr, win, types);
    Tcl_DecrRefCount(types);
    // Attributes that already have the wanted values cause no request, so calling this again for
    // the same kind of menu is cheap.
    if (wrapper->atts.override_redirect != popup || wrapper->atts.save_under != popup) {
	XSetWindowAttributes atts{};
	atts.override_redirect = popup;
	atts.save_under = popup;
	Zq_ChangeWindowAttributes(wrapper, CWOverrideRedirect | CWSaveUnder, &atts);
    }
    if (win->atts.override_redirect != popup) {
	XSetWindowAttributes atts{};
	atts.override_redirect = popup;
	Zq_ChangeWindowAttributes(win, CWOverrideRedirect, &atts);
    }
}

namespace {

void MenubarDestroyProc(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type != DestroyNotify) {
	return;
    }
    auto *wmPtr = static_cast<ZqWmInfo *>(clientData);
    // The record must not keep a pointer to the destroyed menubar, and the scheduled update gives
    // its height back.
    wmPtr->menubar = nullptr;
    wmPtr->menuHeight = 0;
    ZqWmScheduleUpdate(wmPtr, true);
}

/*
 * Takes the menubar out of the wrapper and gives it back to its parent.
 * The record lets go of it first: unmapping it runs its bindings, which
 * may destroy it or the top-level window (the caller holds that one).
 */
void DetachMenubar(ZqWmInfo *wmPtr)
{
    Zq_Window *menubar = wmPtr->menubar;
    // Clearing this first matters at the end too: a non-null record there shows that a binding
    // made the window a menubar again. menuHeight is left to the caller.
    menubar->wmInfoPtr = nullptr;
    Zq_DeleteEventHandler(menubar, StructureNotifyMask, MenubarDestroyProc, wmPtr);
    ZqGeomLetGo(menubar, &menubarMgr, wmPtr);
    wmPtr->menubar = nullptr;
    /*
     * It stays marked reparented until its X window is back under its
     * parent's: a sibling that the bindings below make meanwhile must not
     * be stacked against a window in the wrapper.
     */
    ZqPreserved keep(menubar);
    Zq_UnmapWindow(menubar);
    Zq_Window *parent = menubar->parentPtr;
    if (parent == nullptr || (menubar->flags & ZQ_ALREADY_DEAD)) {
	return;
    }
    /* The <Configure> owed to the parent (or its own parents) runs bindings too. */
    ZqPreserved keepParent(parent);
    // XReparentWindow needs the parent's X window, which may not have been created yet.
    Zq_MakeWindowExist(parent);
    /* Bindings that made it a menubar again have put it in that wrapper. */
    if (!(menubar->flags & ZQ_ALREADY_DEAD) && !(parent->flags & ZQ_ALREADY_DEAD)
	    && menubar->parentPtr == parent && menubar->wmInfoPtr == nullptr) {
	XReparentWindow(menubar->display, menubar->window, parent->window, 0, 0);
	menubar->flags &= ~ZQ_REPARENTED;
    }
}

} // namespace

Zq_Window *ZqWmTakeMenubar(ZqWmInfo *wmPtr)
{
    Zq_Window *menubar = wmPtr->menubar;
    if (menubar == nullptr) {
	return nullptr;
    }
    // Unlike DetachMenubar, this runs no unmap and no reparenting: the X window stays in the
    // wrapper and stays marked reparented. The caller takes over both, and menuHeight keeps its
    // value.
    Zq_DeleteEventHandler(menubar, StructureNotifyMask, MenubarDestroyProc, wmPtr);
    ZqGeomLetGo(menubar, &menubarMgr, wmPtr);
    menubar->wmInfoPtr = nullptr;
    wmPtr->menubar = nullptr;
    return menubar;
}

/*
 * Swaps the top-level window's menubar. Unmapping the old one and placing
 * the new one run their bindings, which may destroy either menubar or the
 * top-level window: both windows are held, and the swap stops once the
 * top-level window or its record is gone.
 */
extern "C" void ZqUnixSetMenubar(Zq_Window *win, Zq_Window *menubar)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (wmPtr == nullptr) {
	return;
    }
    ZqPreserved keepWin(win), keepMenubar(menubar);
    if (wmPtr->menubar) {
	if (wmPtr->menubar == menubar) {
	    return;
	}
	DetachMenubar(wmPtr);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	    return;
	}
	// A new menubar destroyed while the old one was detached counts as none, so the window ends up
	// without a menubar.
	if (menubar != nullptr && (menubar->flags & ZQ_ALREADY_DEAD)) {
	    menubar = nullptr;
	}
    }
    if (menubar != nullptr) {
	// The menubar's X window is about to become a child of the wrapper, which X allows only on the
	// same display and screen.
	if ((menubar->flags & ZQ_TOP_LEVEL) || menubar->screenNum != win->screenNum
		|| menubar->display != win->display) {
	    Tcl_Panic("ZqUnixSetMenubar got bad menubar");
	}
	/* Each runs the <Configure> owed to it, as the unmapping runs bindings. */
	Zq_MakeWindowExist(win);
	Zq_MakeWindowExist(menubar);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	    return;
	}
	if (menubar->flags & ZQ_ALREADY_DEAD) {
	    menubar = nullptr;
	}
    }
    if (menubar == nullptr) {
	wmPtr->menuHeight = 0;
    } else {
	wmPtr->menuHeight = std::max(menubar->reqHeight, 1);
	ZqWmCreateWrapper(win);
	XReparentWindow(menubar->display, menubar->window, wmPtr->wrapperPtr->window, 0, 0);
	menubar->flags |= ZQ_REPARENTED; /* before any binding can make a sibling */
	menubar->wmInfoPtr = wmPtr;
	wmPtr->menubar = menubar;
	// Installed before the geometry manager is taken over, because that can run bindings that
	// destroy the menubar, and the record has to hear of it.
	Zq_CreateEventHandler(menubar, StructureNotifyMask, MenubarDestroyProc, wmPtr);
	bool ours = ZqManageGeometry(menubar, &menubarMgr, wmPtr);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr
		|| wmPtr->menubar != menubar) {
	    return;
	}
	if (!ours) {
	    /* Its old manager's bindings gave it to another holder: it goes back. */
	    wmPtr->menuHeight = 0;
	    // The height is already zeroed, since DetachMenubar leaves it alone and its bindings may
	    // destroy the record.
	    DetachMenubar(wmPtr);
	    if (!(win->flags & ZQ_ALREADY_DEAD) && win->wmInfoPtr == wmPtr) {
		ZqWmScheduleUpdate(wmPtr, true);
	    }
	    return;
	}
	// Placed at the wrapper's origin with the width known now. ConfigureEvent fits it again
	// whenever the wrapper's size changes.
	Zq_MoveResizeWindow(menubar, 0, 0, win->changes.width, wmPtr->menuHeight);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr
		|| wmPtr->menubar != menubar) {
	    return;
	}
	Zq_MapWindow(menubar);
	if ((win->flags & ZQ_ALREADY_DEAD) || win->wmInfoPtr != wmPtr) {
	    return;
	}
    }
    // The wrapper's height includes the menubar, so adding, swapping or removing one calls for a
    // new size.
    ZqWmScheduleUpdate(wmPtr, true);
}
