/*
 * destroy.cc --
 *
 *	Window destruction in fixed stages (children first, the Destroy event
 *	while the window is still whole, then the X window and the records),
 *	and the tear-down of an application with its last window.
 */

#include "window.h"

#include "bind.h"
#include "commands.h"
#include "event.h"
#include "hooks.h"
#include "display.h"
#include "platform.h"

namespace {

/*
 * The record of this window's destruction: the head of the thread's list
 * when the thread-exit clean-up resumes it there, else a new one.
 */
ZqHalfdeadWindow *HalfdeadRecord(ZqWindowThreadData *tsd, Zq_Window *win)
{
    ZqHalfdeadWindow *hd = tsd->halfdeadWindowList;
    if (hd && (hd->flags & ZQ_HD_CLEANUP) && hd->winPtr == win) {
	return hd;
    }
    hd = static_cast<ZqHalfdeadWindow *>(Tcl_Alloc(sizeof(ZqHalfdeadWindow)));
    hd->flags = 0;
    hd->winPtr = win;
    hd->nextPtr = tsd->halfdeadWindowList;
    tsd->halfdeadWindowList = hd;
    return hd;
}

void FreeHalfdeadRecord(ZqWindowThreadData *tsd, Zq_Window *win)
{
    for (ZqHalfdeadWindow **link = &tsd->halfdeadWindowList; *link;
	    link = &(*link)->nextPtr) {
	if ((*link)->winPtr == win) {
	    ZqHalfdeadWindow *hd = *link;
	    *link = hd->nextPtr;
	    Tcl_Free(hd);
	    return;
	}
    }
    Tcl_Panic("window not found on half dead list");
}

void UnlinkApplication(ZqWindowThreadData *tsd, ZqMainInfo *mainPtr)
{
    for (ZqMainInfo **link = &tsd->mainWindowList; *link; link = &(*link)->nextPtr) {
	if (*link == mainPtr) {
	    *link = mainPtr->nextPtr;
	    return;
	}
    }
}

/* The main window goes: the application leaves the thread's list. */
void MainWindowBookkeeping(ZqWindowThreadData *tsd, Zq_Window *win)
{
    ZqMainInfo *mainPtr = win->mainPtr;
    if (mainPtr == nullptr || mainPtr->winPtr != win) {
	return;
    }
    win->dispPtr->applicationCount--;
    UnlinkApplication(tsd, mainPtr);
    tsd->numMainWindows--;
}

/* Destroys the children, first child first; their X windows go with ours. */
void DestroyChildren(Zq_Window *win)
{
    while (Zq_Window *child = win->childList) {
	child->flags |= ZQ_DONT_DESTROY_WINDOW;
	Zq_DestroyWindow(child);
	if (win->childList == child) {
	    /* Its destruction was already under way further up the stack. */
	    win->childList = child->nextPtr;
	    if (win->childList == nullptr) {
		win->lastChildPtr = nullptr;
	    } else {
		win->childList->prevPtr = nullptr;
	    }
	    child->parentPtr = nullptr;
	    child->nextPtr = child->prevPtr = nullptr;
	}
    }
}

/* Event handlers and Destroy bindings see the window still whole. */
void SendDestroyNotify(Zq_Window *win)
{
    Zq_MakeWindowExist(win);
    XEvent event{};
    event.xdestroywindow.type = DestroyNotify;
    event.xdestroywindow.serial = LastKnownRequestProcessed(win->display);
    event.xdestroywindow.send_event = False;
    event.xdestroywindow.display = win->display;
    event.xdestroywindow.event = win->window;
    event.xdestroywindow.window = win->window;
    Zq_HandleEvent(&event);
}

void DestroyXWindow(Zq_Window *win)
{
    if (win->window == None) {
	return;
    }
    if (!(win->flags & ZQ_DONT_DESTROY_WINDOW) || (win->flags & ZQ_TOP_HIERARCHY)) {
	XDestroyWindow(win->display, win->window);
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&win->dispPtr->windowTable,
	    reinterpret_cast<const char *>(win->window));
    if (entry) {
	Tcl_DeleteHashEntry(entry);
    }
    win->window = None;
}

void ForgetInputContext(Zq_Window *win)
{
    if (win->inputContext && win->ximGeneration == win->dispPtr->imGeneration) {
	ZqpDestroyInputContext(win);
    }
    win->inputContext = nullptr;
}

/* The last window of an application is gone: take the application down. */
void DeleteApplication(ZqMainInfo *mainPtr, Zq_Window *win)
{
    Tcl_Interp *interp = mainPtr->interp;
    ZqForgetCoreCommands(mainPtr);
    if (interp && !Tcl_InterpDeleted(interp)) {
	Tcl_UnlinkVar(interp, "zq_strictMotif");
	Tcl_UnlinkVar(interp, "::zq::AlwaysShowSelection");
	ZqUnwatchScalingVar(mainPtr);
	/* Last: the delete traces of the commands it replaces run scripts. */
	ZqDeleteCoreCommands(interp, mainPtr);
    }
    Tcl_DeleteHashTable(&mainPtr->busyTable);
    Tcl_DeleteHashTable(&mainPtr->nameTable);
    zqhook::ApplicationStateFree(mainPtr);
    ZqDeleteAllImages(mainPtr);
    if (win->flags & ZQ_EMBEDDED) {
	XSync(win->display, False);
    }
    Tcl_Free(mainPtr);
}

/* Takes the window out of its application: name, bindings, references. */
void ReleaseFromApplication(Zq_Window *win)
{
    ZqMainInfo *mainPtr = win->mainPtr;
    if (mainPtr == nullptr) {
	return;
    }
    if (win->pathName) {
	zqhook::DeleteAllBindings(mainPtr, win->pathName);
	Tcl_HashEntry *entry = Tcl_FindHashEntry(&mainPtr->nameTable, win->pathName);
	if (entry) {
	    Tcl_DeleteHashEntry(entry);
	}
	win->pathName = nullptr;
	mainPtr->deletionEpoch++;
    }
    if (--mainPtr->refCount == 0) {
	DeleteApplication(mainPtr, win);
    }
    win->mainPtr = nullptr;
}

} // namespace

extern "C" {

void ZqUnlinkWindow(Zq_Window *win)
{
    Zq_Window *parent = win->parentPtr;
    if (parent == nullptr) {
	return;
    }
    Zq_Window *prev = win->prevPtr;
    if (prev ? prev->nextPtr != win : parent->childList != win) {
	Tcl_Panic("UnlinkWindow couldn't find child in parent");
    }
    if (prev) {
	prev->nextPtr = win->nextPtr;
    } else {
	parent->childList = win->nextPtr;
    }
    if (win->nextPtr) {
	win->nextPtr->prevPtr = prev;
    }
    if (parent->lastChildPtr == win) {
	parent->lastChildPtr = prev;
    }
    win->nextPtr = nullptr;
    win->prevPtr = nullptr;
}

/*
 * Destroys a window and its descendants, and with the last window of an
 * application the application. Each stage runs once even when Destroy
 * bindings destroy other windows (the parent too) meanwhile; the record is
 * freed only when no caller holds it preserved.
 */
void Zq_DestroyWindow(Zq_Window *win)
{
    ZqWindowThreadData *tsd = ZqGetWindowThreadData();
    ZqHalfdeadWindow *first = tsd->halfdeadWindowList;
    bool resuming = first && (first->flags & ZQ_HD_CLEANUP) && first->winPtr == win;
    if ((win->flags & ZQ_ALREADY_DEAD) && !resuming) {
	return;
    }
    win->flags |= ZQ_ALREADY_DEAD;

    ZqHalfdeadWindow *hd = HalfdeadRecord(tsd, win);
    if (!(hd->flags & ZQ_HD_FOCUS)) {
	hd->flags |= ZQ_HD_FOCUS;
	ZqFocusDeadWindow(win);
    }
    if (!(hd->flags & ZQ_HD_MAIN_WIN)) {
	hd->flags |= ZQ_HD_MAIN_WIN;
	MainWindowBookkeeping(tsd, win);
    }
    hd->flags |= ZQ_HD_DESTROY_COUNT;

    DestroyChildren(win);
    if ((win->flags & (ZQ_CONTAINER | ZQ_BOTH_HALVES)) == (ZQ_CONTAINER | ZQ_BOTH_HALVES)) {
	if (Zq_Window *other = Zq_GetOtherWindow(win)) {
	    other->flags |= ZQ_DONT_DESTROY_WINDOW;
	    Zq_DestroyWindow(other);
	}
    }
    if (!(hd->flags & ZQ_HD_DESTROY_EVENT) && win->pathName
	    && !(win->flags & ZQ_ANONYMOUS_WINDOW)) {
	hd->flags |= ZQ_HD_DESTROY_EVENT;
	SendDestroyNotify(win);
    }
    FreeHalfdeadRecord(tsd, win);

    if ((win->flags & ZQ_WM_MANAGED) && win->wmInfoPtr) {
	ZqWmDeadWindow(win);
    } else if (win->flags & ZQ_WM_COLORMAP_WINDOW) {
	ZqWmRemoveFromColormapWindows(win);
    }
    DestroyXWindow(win);
    ZqUnlinkWindow(win);
    win->parentPtr = nullptr;
    ZqEventDeadWindow(win);
    ForgetInputContext(win);

    ZqFreeBindingTags(win);
    ZqOptionDeadWindow(win);
    ZqSelDeadWindow(win);
    ZqGrabDeadWindow(win);
    ZqWarpDeadWindow(win);
    if (win->geomMgrName) {
	Tcl_Free(win->geomMgrName);
	win->geomMgrName = nullptr;
    }
    ReleaseFromApplication(win);
    Tcl_EventuallyFree(win, ZqFreeWindowRecord);
}

} // extern "C"
