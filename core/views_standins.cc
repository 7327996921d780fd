/*
 * views_standins.cc --
 *
 *	Stands in until the real units land (send's registry, the window
 *	manager's services, small platform services, the keyboard layer's
 *	caret, busy windows); the coordinator deletes it at merge. Each
 *	function does the least that the zq ensemble and winfo need.
 */

#include "views_seams.h"

#include "errors.h"
#include "../x11/display.h"

#include <X11/extensions/scrnsaver.h>

extern "C" {

/* Send: the name is taken as given (no registry yet). */
const char *Zq_SetAppName(Zq_Window *, const char *name)
{
    return name;
}

/* Send: only this application is known. */
int ZqGetInterpNames(Tcl_Interp *interp, Zq_Window *win)
{
    Zq_Window *mainWin = win->mainPtr->winPtr;
    Tcl_SetObjResult(interp, Tcl_NewListObj(1, nullptr));
    Tcl_ListObjAppendElement(nullptr, Tcl_GetObjResult(interp),
	    Tcl_NewStringObj(mainWin->nameUid, -1));
    return TCL_OK;
}

/* Keyboard: records the caret in the display (no input-method spot yet). */
void Zq_SetCaretPos(Zq_Window *win, int x, int y, int height)
{
    ZqDisplay *dispPtr = win->dispPtr;
    dispPtr->caretWindow = win;
    dispPtr->caretX = x;
    dispPtr->caretY = y;
    dispPtr->caretHeight = height;
}

/* Idle time from the screen-saver extension, -1 without it. */
long Zq_GetUserInactiveTime(Display *display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)
	    || !XScreenSaverQueryVersion(display, &major, &minor)) {
	return -1;
    }
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (info == nullptr) {
	Tcl_Panic("Out of memory: XScreenSaverAllocInfo failed in Zq_GetUserInactiveTime");
    }
    long idle = -1;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
	idle = static_cast<long>(info->idle);
    }
    XFree(info);
    return idle;
}

void Zq_ResetUserInactiveTime(Display *display)
{
    XResetScreenSaver(display);
}

/* A window id in the host's integer syntax. */
int ZqpScanWindowId(Tcl_Interp *interp, const char *text, Window *idPtr)
{
    Tcl_Obj *obj = Tcl_NewStringObj(text, -1);
    Tcl_IncrRefCount(obj);
    Tcl_WideInt id = 0;
    int code = Tcl_GetWideIntFromObj(interp, obj, &id);
    Tcl_DecrRefCount(obj);
    *idPtr = static_cast<Window>(id);
    return code;
}

void ZqGetServerInfo(Tcl_Interp *interp, Zq_Window *win)
{
    Display *display = win->display;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("X%dR%d %s %d", ProtocolVersion(display),
	    ProtocolRevision(display), ServerVendor(display), VendorRelease(display)));
}

/* Without wrappers a top-level's position is its root position. */
void Zq_GetRootCoords(Zq_Window *win, int *xPtr, int *yPtr)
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

namespace {

/* The deepest mapped descendant of win (at root position x0, y0) holding the point. */
Zq_Window *DeepestAt(Zq_Window *win, int x0, int y0, int x, int y)
{
    Zq_Window *found = nullptr;
    for (Zq_Window *child = win->childList; child; child = child->nextPtr) {
	if (!(child->flags & ZQ_MAPPED) || (child->flags & ZQ_TOP_HIERARCHY)) {
	    continue;
	}
	int cx = x0 + child->changes.x + child->changes.border_width;
	int cy = y0 + child->changes.y + child->changes.border_width;
	if (x >= cx && y >= cy && x < cx + child->changes.width
		&& y < cy + child->changes.height) {
	    found = child;
	}
    }
    if (found == nullptr) {
	return win;
    }
    int fx = x0 + found->changes.x + found->changes.border_width;
    int fy = y0 + found->changes.y + found->changes.border_width;
    return DeepestAt(found, fx, fy, x, y);
}

} // namespace

/*
 * The window of the application at a root point: the last mapped top-level
 * (in the thread's window table there is no stacking order without the
 * window manager; the latest created wins) and its deepest child there.
 */
Zq_Window *Zq_CoordsToWindow(int rootX, int rootY, Zq_Window *win)
{
    Zq_Window *hit = nullptr;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&win->mainPtr->nameTable, &search);
	    entry; entry = Tcl_NextHashEntry(&search)) {
	auto *top = static_cast<Zq_Window *>(Tcl_GetHashValue(entry));
	if (!(top->flags & ZQ_TOP_HIERARCHY) || !(top->flags & ZQ_MAPPED)
		|| top->display != win->display || top->screenNum != win->screenNum) {
	    continue;
	}
	int x = 0, y = 0;
	Zq_GetRootCoords(top, &x, &y);
	if (rootX >= x && rootY >= y && rootX < x + top->changes.width
		&& rootY < y + top->changes.height) {
	    hit = DeepestAt(top, x, y, rootX, rootY);
	}
    }
    return hit;
}

/* Without a window-manager record the virtual root is all zeros. */
void Zq_GetVRootGeometry(Zq_Window *, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
{
    *xPtr = *yPtr = *widthPtr = *heightPtr = 0;
}

void ZqGetPointerCoords(Zq_Window *win, int *xPtr, int *yPtr)
{
    Window root, child;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int state = 0;
    if (XQueryPointer(win->display, RootWindow(win->display, win->screenNum), &root,
	    &child, &rootX, &rootY, &winX, &winY, &state)) {
	*xPtr = rootX;
	*yPtr = rootY;
    } else {
	*xPtr = *yPtr = -1;
    }
}

int ZqpWindowIsDark(Zq_Window *, int *isDarkPtr)
{
    *isDarkPtr = 0;
    return 0;
}

/* Busy windows are not built yet. */
int ZqBusyCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    ZqSetError(interp, {"ZQ", "BUSY", "UNAVAILABLE"}, "busy windows are not available");
    return TCL_ERROR;
}

} // extern "C"
