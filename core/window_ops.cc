/*
 * window_ops.cc --
 *
 *	Operations that change a window: map, unmap, geometry, border,
 *	attributes and stacking. The record changes first; an existing X
 *	window gets the change at once (with a synthetic notification for
 *	structure and geometry), a window not yet created only collects it
 *	in the dirty masks until Zq_MakeWindowExist sends everything.
 */

#include "x_limits.h"
#include "window.h"

#include "hooks.h"
#include "display.h"

namespace {

/* Header of a synthetic structure event about the window itself. */
void FillStructureEvent(Zq_Window *win, XEvent &event, int type)
{
    event = XEvent{};
    event.xany.type = type;
    // The serial of the last request the server is known to have processed makes the event look as
    // if it had just arrived.
    event.xany.serial = LastKnownRequestProcessed(win->display);
    event.xany.send_event = False;
    event.xany.display = win->display;
    /* event and window sit at the same place in all structure events. */
    event.xmap.event = win->window;
    event.xmap.window = win->window;
}

// Goes straight to the dispatcher, not through the X queue, so the handlers have run by the time
// this returns. They may destroy the window, which is why Zq_MapWindow does nothing after it.
void SendMapNotify(Zq_Window *win)
{
    XEvent event;
    FillStructureEvent(win, event, MapNotify);
    event.xmap.override_redirect = win->atts.override_redirect;
    Zq_HandleEvent(&event);
}

void SendUnmapNotify(Zq_Window *win)
{
    XEvent event;
    FillStructureEvent(win, event, UnmapNotify);
    // False says that the window was unmapped by request, not because its parent was resized.
    event.xunmap.from_configure = False;
    Zq_HandleEvent(&event);
}

/* After a geometry change: tell the handlers now, or owe it until creation. */
void GeometryChanged(Zq_Window *win, unsigned int dirtyBits)
{
    // The notification runs handlers that may destroy the window, so callers come here last, after
    // the record and the X request are done.
    if (win->window != None) {
	ZqDoConfigureNotify(win);
    } else {
	win->dirtyChanges |= dirtyBits;
	win->flags |= ZQ_NEED_CONFIG_NOTIFY;
    }
}

/* Puts the window right after (Above) or right before (Below) other. */
void RelinkBeside(Zq_Window *win, int aboveBelow, Zq_Window *other)
{
    // Children are linked from lowest to highest: childList is the bottom, lastChildPtr the top.
    // Unlinking comes first so that other's links no longer lead to win. With a, b, c, raising a
    // above b first leaves b, c, then gives b, a, c. other must not be win itself.
    Zq_Window *parent = win->parentPtr;
    ZqUnlinkWindow(win);
    if (aboveBelow == Above) {
	win->nextPtr = other->nextPtr;
	win->prevPtr = other;
	if (other->nextPtr) {
	    other->nextPtr->prevPtr = win;
	}
	other->nextPtr = win;
	// Only Above can make win the new top child. In the Below case other still follows win, so
	// lastChildPtr stays right.
	if (parent->lastChildPtr == other) {
	    parent->lastChildPtr = win;
	}
	return;
    }
    // A null prev means that other was the lowest child, so the parent's childList must now start
    // with win.
    Zq_Window *prev = other->prevPtr;
    win->nextPtr = other;
    win->prevPtr = prev;
    other->prevPtr = win;
    (prev ? prev->nextPtr : parent->childList) = win;
}

/* Restacks the X window below its first later sibling, or on top. */
void RestackXWindow(Zq_Window *win)
{
    XWindowChanges changes;
    unsigned int mask = CWStackMode;
    // Above without a sibling means the top of the stack; this stands when the loop finds no
    // usable sibling.
    changes.stack_mode = Above;
    // The list order is already right, so the X window belongs directly below the next sibling
    // that X can compare it with. Siblings without an X window are passed over: with win, b, c and
    // b not yet created, win goes below c. X answers BadMatch when the named window is not a true
    // sibling.
    for (Zq_Window *sib = win->nextPtr; sib; sib = sib->nextPtr) {
	if (sib->window != None
		&& !(sib->flags & (ZQ_REPARENTED | ZQ_TOP_HIERARCHY))) {
	    changes.sibling = sib->window;
	    changes.stack_mode = Below;
	    mask |= CWSibling;
	    break;
	}
    }
    XConfigureWindow(win->display, win->window, mask, &changes);
}

} // namespace

extern "C" {

void Zq_MapWindow(Zq_Window *win)
{
    if (win->flags & ZQ_MAPPED) {
	return;
    }
    if (win->flags & ZQ_ALREADY_DEAD) {
	return;
    }
    /* Making it exist runs <Configure> bindings, which may destroy it. */
    Tcl_Preserve(win);
    Zq_MakeWindowExist(win);
    // The flag must be read before Tcl_Release, which may free the record.
    bool died = win->flags & ZQ_ALREADY_DEAD;
    Tcl_Release(win);
    if (died) {
	return;
    }
    if (win->flags & ZQ_WM_MANAGED) {
	ZqWmMapWindow(win);
	return;
    }
    // Set before the notification, so handlers that ask already see the window as mapped. Managed
    // windows returned above; their mapping is left to ZqWmMapWindow.
    win->flags |= ZQ_MAPPED;
    XMapWindow(win->display, win->window);
    SendMapNotify(win);
}

void Zq_UnmapWindow(Zq_Window *win)
{
    if (!(win->flags & ZQ_MAPPED) || (win->flags & ZQ_ALREADY_DEAD)) {
	return;
    }
    if (win->flags & ZQ_WM_MANAGED) {
	ZqWmUnmapWindow(win);
	return;
    }
    // Cleared first for the same reason as in Zq_MapWindow: handlers of the notification must find
    // the new state.
    win->flags &= ~ZQ_MAPPED;
    XUnmapWindow(win->display, win->window);
    if (!(win->flags & ZQ_TOP_HIERARCHY)) {
	SendUnmapNotify(win);
    }
}

// Reports the record, not what was sent to X. A position outside X's range is bounded in the
// request, but handlers see the coordinates that were asked for.
void ZqDoConfigureNotify(Zq_Window *win)
{
    XEvent event;
    FillStructureEvent(win, event, ConfigureNotify);
    event.xconfigure.x = win->changes.x;
    event.xconfigure.y = win->changes.y;
    event.xconfigure.width = win->changes.width;
    event.xconfigure.height = win->changes.height;
    event.xconfigure.border_width = win->changes.border_width;
    event.xconfigure.above = win->changes.stack_mode == Above ? win->changes.sibling : None;
    event.xconfigure.override_redirect = win->atts.override_redirect;
    Zq_HandleEvent(&event);
}

void Zq_ConfigureWindow(Zq_Window *win, unsigned int valueMask, XWindowChanges *valuePtr)
{
    // Stacking also lives in the parent's child list, which this function does not touch, so such
    // a request aborts the process. Zq_RestackWindow changes both together.
    if (valueMask & (CWSibling | CWStackMode)) {
	Tcl_Panic("Can't set sibling or stack mode from Zq_ConfigureWindow");
    }
    if (valueMask & CWX) win->changes.x = valuePtr->x;
    if (valueMask & CWY) win->changes.y = valuePtr->y;
    if (valueMask & CWWidth) win->changes.width = ZqXStoredSize(valuePtr->width);
    if (valueMask & CWHeight) win->changes.height = ZqXStoredSize(valuePtr->height);
    if (valueMask & CWBorderWidth) win->changes.border_width = valuePtr->border_width;
    if (win->window != None) {
	// The limits are applied to a copy, so the caller's structure is left alone and the record
	// keeps the position and border width as given.
	XWindowChanges bounded = *valuePtr;
	bounded.x = ZqXCoord(valuePtr->x);
	bounded.y = ZqXCoord(valuePtr->y);
	bounded.width = static_cast<int>(ZqXSize(valuePtr->width));
	bounded.height = static_cast<int>(ZqXSize(valuePtr->height));
	bounded.border_width = static_cast<int>(ZqXBorderWidth(valuePtr->border_width));
	XConfigureWindow(win->display, win->window, valueMask, &bounded);
    }
    GeometryChanged(win, valueMask);
}

// Record, then X request, then notification: the order that the other geometry functions follow
// too. Handlers thus find the new position in the record, and nothing uses win after they have
// run.
void Zq_MoveWindow(Zq_Window *win, int x, int y)
{
    win->changes.x = x;
    win->changes.y = y;
    if (win->window != None) {
	XMoveWindow(win->display, win->window, ZqXCoord(x), ZqXCoord(y));
    }
    GeometryChanged(win, CWX | CWY);
}

void Zq_ResizeWindow(Zq_Window *win, int width, int height)
{
    // Sizes pass through two helpers: ZqXStoredSize for what the record keeps and ZqXSize for what
    // the X request carries.
    win->changes.width = ZqXStoredSize(width);
    win->changes.height = ZqXStoredSize(height);
    if (win->window != None) {
	XResizeWindow(win->display, win->window, ZqXSize(width), ZqXSize(height));
    }
    GeometryChanged(win, CWWidth | CWHeight);
}

// One request and one notification for all four values, so handlers never see the new position
// with the old size, as they would after a separate move and resize.
void Zq_MoveResizeWindow(Zq_Window *win, int x, int y, int width, int height)
{
    win->changes.x = x;
    win->changes.y = y;
    win->changes.width = ZqXStoredSize(width);
    win->changes.height = ZqXStoredSize(height);
    if (win->window != None) {
	XMoveResizeWindow(win->display, win->window, ZqXCoord(x), ZqXCoord(y),
		ZqXSize(width), ZqXSize(height));
    }
    GeometryChanged(win, CWX | CWY | CWWidth | CWHeight);
}

void Zq_SetWindowBorderWidth(Zq_Window *win, int width)
{
    win->changes.border_width = width;
    if (win->window != None) {
	XSetWindowBorderWidth(win->display, win->window, ZqXBorderWidth(width));
    }
    GeometryChanged(win, CWBorderWidth);
}

void Zq_ChangeWindowAttributes(Zq_Window *win, unsigned long valueMask,
	XSetWindowAttributes *attsPtr)
{
    XSetWindowAttributes &a = win->atts;
    if (valueMask & CWBackPixmap) a.background_pixmap = attsPtr->background_pixmap;
    if (valueMask & CWBackPixel) a.background_pixel = attsPtr->background_pixel;
    if (valueMask & CWBorderPixmap) a.border_pixmap = attsPtr->border_pixmap;
    if (valueMask & CWBorderPixel) a.border_pixel = attsPtr->border_pixel;
    if (valueMask & CWBitGravity) a.bit_gravity = attsPtr->bit_gravity;
    if (valueMask & CWWinGravity) a.win_gravity = attsPtr->win_gravity;
    if (valueMask & CWBackingStore) a.backing_store = attsPtr->backing_store;
    if (valueMask & CWBackingPlanes) a.backing_planes = attsPtr->backing_planes;
    if (valueMask & CWBackingPixel) a.backing_pixel = attsPtr->backing_pixel;
    if (valueMask & CWOverrideRedirect) a.override_redirect = attsPtr->override_redirect;
    if (valueMask & CWSaveUnder) a.save_under = attsPtr->save_under;
    if (valueMask & CWEventMask) a.event_mask = attsPtr->event_mask;
    if (valueMask & CWDontPropagate) a.do_not_propagate_mask = attsPtr->do_not_propagate_mask;
    if (valueMask & CWColormap) a.colormap = attsPtr->colormap;
    if (valueMask & CWCursor) a.cursor = attsPtr->cursor;
    // An existing window is sent the caller's values under the same mask. Otherwise the mask bits
    // mark which fields of atts are waiting to be sent.
    if (win->window != None) {
	XChangeWindowAttributes(win->display, win->window, valueMask, attsPtr);
    } else {
	win->dirtyAtts |= valueMask;
    }
}

void Zq_SetWindowBackground(Zq_Window *win, unsigned long pixel)
{
    win->atts.background_pixel = pixel;
    if (win->window != None) {
	XSetWindowBackground(win->display, win->window, pixel);
    } else {
	// Pixel and pixmap are alternatives, and the last one set must win. Setting a pixmap and then
	// a pixel leaves only CWBackPixel pending.
	win->dirtyAtts = (win->dirtyAtts & ~CWBackPixmap) | CWBackPixel;
    }
}

void Zq_SetWindowBackgroundPixmap(Zq_Window *win, Pixmap pixmap)
{
    win->atts.background_pixmap = pixmap;
    if (win->window != None) {
	XSetWindowBackgroundPixmap(win->display, win->window, pixmap);
    } else {
	// CWBackPixel has to be cleared, because X lets a background pixel override a pixmap when both
	// are given, and the newer pixmap would be lost.
	win->dirtyAtts = (win->dirtyAtts & ~CWBackPixel) | CWBackPixmap;
    }
}

void Zq_SetWindowBorder(Zq_Window *win, unsigned long pixel)
{
    win->atts.border_pixel = pixel;
    if (win->window != None) {
	XSetWindowBorder(win->display, win->window, pixel);
    } else {
	// The border follows the same rule as the background: at most the newer of pixel and pixmap
	// stays pending after this call.
	win->dirtyAtts = (win->dirtyAtts & ~CWBorderPixmap) | CWBorderPixel;
    }
}

void Zq_SetWindowBorderPixmap(Zq_Window *win, Pixmap pixmap)
{
    win->atts.border_pixmap = pixmap;
    if (win->window != None) {
	XSetWindowBorderPixmap(win->display, win->window, pixmap);
    } else {
	win->dirtyAtts = (win->dirtyAtts & ~CWBorderPixel) | CWBorderPixmap;
    }
}

void Zq_DefineCursor(Zq_Window *win, Cursor cursor)
{
    win->atts.cursor = cursor;
    if (win->window != None) {
	XDefineCursor(win->display, win->window, cursor);
    } else {
	win->dirtyAtts |= CWCursor;
    }
}

void Zq_UndefineCursor(Zq_Window *win)
{
    // In X a cursor of None makes the window show its parent's cursor.
    Zq_DefineCursor(win, None);
}

void Zq_SetWindowColormap(Zq_Window *win, Colormap colormap)
{
    win->atts.colormap = colormap;
    if (win->window == None) {
	win->dirtyAtts |= CWColormap;
	return;
    }
    XSetWindowColormap(win->display, win->window, colormap);
    // Other windows than managed top-levels are entered in the window manager's colormap list, and
    // the flag records that. This happens only here, once the X window exists; before that only
    // the dirty bit is set.
    if (!(win->flags & ZQ_WM_MANAGED)) {
	ZqWmAddToColormapWindows(win);
	win->flags |= ZQ_WM_COLORMAP_WINDOW;
    }
}

int Zq_SetWindowVisual(Zq_Window *win, Visual *visual, int depth, Colormap colormap)
{
    // X fixes visual and depth when a window is created, so afterwards the call changes nothing
    // and returns 0.
    if (win->window != None) {
	return 0;
    }
    win->visual = visual;
    win->depth = depth;
    win->atts.colormap = colormap;
    win->dirtyAtts |= CWColormap;
    /* A window of another visual needs an explicit border. */
    if (!(win->dirtyAtts & CWBorderPixmap)) {
	win->dirtyAtts |= CWBorderPixel;
    }
    return 1;
}

/*
 * Moves the window just above or below a sibling (or an ancestor of other
 * that is its sibling), or to the top or bottom without other. Managed
 * top-levels go to the window manager. TCL_ERROR (no message) when other
 * lies outside the window's hierarchy.
 */
int Zq_RestackWindow(Zq_Window *win, int aboveBelow, Zq_Window *other)
{
    if (win->flags & ZQ_WM_MANAGED) {
	// Only top-levels can be ordered against each other here, so other is replaced by the top of
	// its own hierarchy. If the climb runs out of parents, other becomes null and is passed on as
	// such.
	while (other && !(other->flags & ZQ_TOP_HIERARCHY)) {
	    other = other->parentPtr;
	}
	ZqWmRestackToplevel(win, aboveBelow, other);
	return TCL_OK;
    }
    Zq_Window *parent = win->parentPtr;
    if (parent == nullptr) {
	return TCL_OK;
    }
    if (other) {
	// Climbs until other is a sibling of win: for .a and .b.c.d it stops at .b. The parent is
	// compared first, so a hierarchy top that is itself a sibling is accepted, while climbing past
	// one is refused.
	while (other->parentPtr != parent) {
	    if ((other->flags & ZQ_TOP_HIERARCHY) || other->parentPtr == nullptr) {
		return TCL_ERROR;
	    }
	    other = other->parentPtr;
	}
    } else {
	// win is itself a child of parent, so neither end of the list is null.
	other = aboveBelow == Above ? parent->lastChildPtr : parent->childList;
    }
    // Already at that end, or other lay inside win (.a against .a.x climbs to .a). Relinking a
    // window beside itself would corrupt the list.
    if (other == win) {
	return TCL_OK;
    }
    RelinkBeside(win, aboveBelow, other);
    if (win->window != None) {
	RestackXWindow(win);
    }
    return TCL_OK;
}

} // extern "C"
