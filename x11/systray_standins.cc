/*
 * systray_standins.cc --
 *
 *	Stands in until the real units land (photo images, the window
 *	manager, geometry management, virtual events of the widget
 *	utilities); the coordinator deletes it at merge. Each function does
 *	the least the tray icon needs.
 */

#include "systray.h"
#include "../core/event_records.h"

extern "C" {

/* No photo image type exists yet, so no image is a photo. */
Zq_PhotoHandle Zq_FindPhoto(Tcl_Interp *, const char *)
{
    return nullptr;
}

int Zq_PhotoGetImage(Zq_PhotoHandle, Zq_PhotoImageBlock *blockPtr)
{
    *blockPtr = Zq_PhotoImageBlock{};
    return 1;
}

void Zq_PhotoGetSize(Zq_PhotoHandle, int *widthPtr, int *heightPtr)
{
    *widthPtr = 0;
    *heightPtr = 0;
}

/*
 * Without window-manager records a top-level is its own wrapper, and like
 * a wrapper it hears of its structure (reparenting, resizing) from the
 * server.
 */
Zq_Window *ZqpGetWrapperWindow(Zq_Window *win)
{
    if (win->window != None && !(win->atts.event_mask & StructureNotifyMask)) {
	win->atts.event_mask |= StructureNotifyMask;
	XSelectInput(win->display, win->window, win->atts.event_mask);
    }
    return win;
}

/* Withdrawing unmaps a mapped top-level; the other states change nothing. */
int ZqpWmSetState(Zq_Window *win, int state)
{
    if (state == WithdrawnState && (win->flags & ZQ_MAPPED)) {
	Zq_UnmapWindow(win);
    }
    return 1;
}

/* Gridding is the window manager's; without it nothing is gridded. */
void Zq_SetGrid(Zq_Window *, int, int, int, int)
{
}

/* The root position of the window's inner corner, asked of the server. */
void Zq_GetRootCoords(Zq_Window *win, int *xPtr, int *yPtr)
{
    Window child;
    *xPtr = *yPtr = 0;
    if (win->window != None) {
	XTranslateCoordinates(win->display, win->window,
		RootWindow(win->display, win->screenNum), 0, 0, xPtr, yPtr, &child);
    }
}

/* The request is stored; no geometry manager hears of it yet. */
void Zq_GeometryRequest(Zq_Window *win, int reqWidth, int reqHeight)
{
    win->reqWidth = reqWidth < 1 ? 1 : reqWidth;
    win->reqHeight = reqHeight < 1 ? 1 : reqHeight;
}

void Zq_SetMinimumRequestSize(Zq_Window *win, int minWidth, int minHeight)
{
    win->minReqWidth = minWidth;
    win->minReqHeight = minHeight;
}

/* Queues a virtual event for the window at the tail of the event queue. */
void Zq_SendVirtualEvent(Zq_Window *win, const char *eventName, Tcl_Obj *detail)
{
    XEvent event{};
    auto *ve = reinterpret_cast<ZqVirtualXEvent *>(&event);
    ve->type = ZqVirtualEvent;
    ve->serial = NextRequest(win->display);
    ve->send_event = False;
    ve->display = win->display;
    ve->event = win->window;
    ve->root = RootWindow(win->display, win->screenNum);
    ve->same_screen = True;
    ve->name = Zq_GetUid(eventName);
    if (detail) {
	Tcl_IncrRefCount(detail);
	ve->user_data = detail;
    }
    Zq_QueueWindowEvent(&event, TCL_QUEUE_TAIL);
}

} // extern "C"
