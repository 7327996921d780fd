/*
 * event.cc --
 *
 *	Event dispatch: window event handlers, generic and client-message
 *	handlers, Zq_HandleEvent, the queued form of window events with
 *	motion collapsing, restrict procedures and activate events.
 *
 *	Sections: thread data and masks; handler lists; Zq_HandleEvent and
 *	its steps; the event queue; small services.
 */

#include "event.h"

#include "window.h"
#include "errors.h"
#include "preserve.h"
#include "hooks.h"
#include "event_records.h"
#include "display.h"
#include "platform.h"

#include <cstddef>

namespace {

/* A generic or client-message handler; deleted ones are unlinked later. */
struct GenericHandler {
    Zq_GenericProc *proc;
    Zq_ClientMessageProc *cmProc;
    void *clientData;
    int deleted;
    GenericHandler *next;
};

struct HandlerList {
    GenericHandler *first;
    GenericHandler *last;
};

/* A dispatch in progress, on the stack of Zq_HandleEvent. */
struct InProgress {
    XEvent *eventPtr;
    Zq_Window *win; /* cleared when the window dies meanwhile */
    ZqEventHandler *nextHandler;
    InProgress *next;
};

struct EventThreadData {
    int handlersActive;
    InProgress *pending;
    HandlerList generic;
    HandlerList clientMessage;
    Zq_RestrictProc *restrictProc;
    void *restrictArg;
    bool listsFreedAtExit; /* the exit handler below is registered */
    bool queueFreedAtExit; /* FreeQueuedEvents is registered */
};

/* The queued form of a window event. */
struct ZqWindowEvent {
    Tcl_Event header;
    XEvent event;
};

Tcl_ThreadDataKey eventDataKey;

EventThreadData *GetEventData()
{
    return static_cast<EventThreadData *>(
	    Tcl_GetThreadData(&eventDataKey, sizeof(EventThreadData)));
}

/* Masks of the X core event types, indexed by type. */
const unsigned long kTypeMasks[] = {
	0,
	0,
	KeyPressMask,
	KeyReleaseMask,
	ButtonPressMask,
	ButtonReleaseMask,
	PointerMotionMask | PointerMotionHintMask | ButtonMotionMask
		| Button1MotionMask | Button2MotionMask | Button3MotionMask
		| Button4MotionMask | Button5MotionMask,
	EnterWindowMask,
	LeaveWindowMask,
	FocusChangeMask,
	FocusChangeMask,
	KeymapStateMask,
	ExposureMask,
	ExposureMask,
	ExposureMask,
	VisibilityChangeMask,
	SubstructureNotifyMask,
	StructureNotifyMask,
	StructureNotifyMask,
	StructureNotifyMask,
	SubstructureRedirectMask,
	StructureNotifyMask,
	StructureNotifyMask,
	SubstructureRedirectMask,
	StructureNotifyMask,
	ResizeRedirectMask,
	StructureNotifyMask,
	SubstructureRedirectMask,
	PropertyChangeMask,
	0,
	0,
	0,
	ColormapChangeMask,
	0,
	0,
	ZqVirtualEventMask,
	ZqActivateMask,
	ZqActivateMask,
	ZqMouseWheelMask,
	ZqTouchpadScrollMask,
};
static_assert(sizeof(kTypeMasks) / sizeof(kTypeMasks[0]) == ZqLastEvent,
	"one mask per event type");

bool IsExposure(int type)
{
    return type == Expose || type == GraphicsExpose || type == NoExpose;
}

/* ---------------------------------------------------------------- */
/* Handler lists                                                     */

void FreeList(HandlerList &list)
{
    while (GenericHandler *h = list.first) {
	list.first = h->next;
	Tcl_Free(h);
    }
    list.last = nullptr;
}

/* Thread exit: the generic and client-message handlers still listed go. */
void FreeHandlerLists(void *)
{
    EventThreadData *tsd = GetEventData();
    FreeList(tsd->generic);
    FreeList(tsd->clientMessage);
    tsd->listsFreedAtExit = false;
}

void Append(HandlerList &list, GenericHandler *h)
{
    EventThreadData *tsd = GetEventData();
    if (!tsd->listsFreedAtExit) {
	tsd->listsFreedAtExit = true;
	ZqCreateThreadExitHandler(FreeHandlerLists, nullptr);
    }
    h->next = nullptr;
    if (list.first == nullptr) {
	list.first = h;
    } else {
	list.last->next = h;
    }
    list.last = h;
}

/*
 * Walks a generic list, unlinking handlers marked deleted when no handler
 * call is in progress. Stops at the first handler whose call returns
 * non-zero and reports it.
 */
template <typename Call>
bool InvokeHandlers(EventThreadData *tsd, HandlerList &list, Call call)
{
    GenericHandler *prev = nullptr;
    for (GenericHandler *h = list.first; h != nullptr;) {
	if (h->deleted) {
	    if (tsd->handlersActive != 0) {
		prev = h;
		h = h->next;
		continue;
	    }
	    GenericHandler *next = h->next;
	    (prev ? prev->next : list.first) = next;
	    if (list.last == h) {
		list.last = prev;
	    }
	    Tcl_Free(h);
	    h = next;
	    continue;
	}
	tsd->handlersActive++;
	int done = call(h);
	tsd->handlersActive--;
	if (done) {
	    return true;
	}
	prev = h;
	h = h->next;
    }
    return false;
}

void MarkDeleted(HandlerList &list, Zq_GenericProc *proc,
	Zq_ClientMessageProc *cmProc, void *clientData)
{
    for (GenericHandler *h = list.first; h; h = h->next) {
	if (h->proc == proc && h->cmProc == cmProc && h->clientData == clientData) {
	    h->deleted = 1;
	}
    }
}

/* ---------------------------------------------------------------- */
/* Zq_HandleEvent and its steps                                      */

/*
 * Turns a press of buttons 4 to 7 into a wheel event in place. Returns
 * false for their releases, which reach nothing.
 */
bool TranslateWheel(XEvent *eventPtr)
{
    if (eventPtr->type != ButtonPress && eventPtr->type != ButtonRelease) {
	return true;
    }
    unsigned int button = eventPtr->xbutton.button;
    if (button < Button4 || button > 7) {
	return true;
    }
    if (eventPtr->type == ButtonRelease) {
	return false;
    }
    int delta = (button == Button4 || button == 6) ? 120 : -120;
    eventPtr->type = ZqMouseWheelEvent;
    eventPtr->xany.send_event = -1;
    eventPtr->xkey.keycode = static_cast<unsigned int>(delta);
    if (button >= 6) {
	eventPtr->xkey.state |= ShiftMask;
    }
    return true;
}

bool RefreshMapping(XEvent *eventPtr)
{
    if (eventPtr->type != MappingNotify) {
	return false;
    }
    if (ZqDisplay *dispPtr = ZqGetDisplay(eventPtr->xany.display)) {
	ZqpRefreshKeyboardMapping(dispPtr, eventPtr);
    }
    return true;
}

/*
 * A PropertyNotify of an X window unknown to the toolkit goes to its
 * parent when that parent asked for its children's property events. The
 * window may be gone already: the query's error is swallowed.
 */
Zq_Window *PropertyParent(XEvent *eventPtr)
{
    Display *display = eventPtr->xany.display;
    Window root = None, parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    Status ok;
    {
	ZqXErrorScope swallow(display);
	ok = XQueryTree(display, eventPtr->xany.window, &root, &parent, &children, &count);
    }
    if (children) {
	XFree(children);
    }
    if (!ok) {
	return nullptr;
    }
    Zq_Window *parentWin = Zq_IdToWindow(display, parent);
    return (parentWin && (parentWin->flags & ZQ_PROP_PROPCHANGE)) ? parentWin : nullptr;
}

Time EventTime(const XEvent *eventPtr)
{
    switch (eventPtr->type) {
    case KeyPress:
    case KeyRelease: return eventPtr->xkey.time;
    case ButtonPress:
    case ButtonRelease: return eventPtr->xbutton.time;
    case MotionNotify: return eventPtr->xmotion.time;
    case EnterNotify:
    case LeaveNotify: return eventPtr->xcrossing.time;
    case PropertyNotify: return eventPtr->xproperty.time;
    default: return CurrentTime;
    }
}

/*
 * The focus and pointer filters: may redirect a key event to the focus
 * window (through winPtr) or swallow the event (false).
 */
bool RunFilters(Zq_Window *&win, XEvent *eventPtr, unsigned long mask)
{
    if ((mask & (FocusChangeMask | EnterWindowMask | LeaveWindowMask))
	    && !ZqFocusFilterEvent(win, eventPtr)) {
	return false;
    }
    switch (eventPtr->type) {
    case KeyPress:
    case KeyRelease:
	win->dispPtr->latestTimestamp = eventPtr->xkey.time;
	win = ZqFocusKeyEvent(win, eventPtr);
	return win != nullptr;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
	win->dispPtr->latestTimestamp = EventTime(eventPtr);
	return ZqPointerEvent(eventPtr, win) != 0;
    default:
	return true;
    }
}

void LookAfterInputContext(Zq_Window *win, XEvent *eventPtr)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (win->ximGeneration != dispPtr->imGeneration) {
	win->flags &= ~ZQ_CHECKED_IC;
	win->inputContext = nullptr;
    }
    if (!(dispPtr->flags & ZQ_DISPLAY_INPUT_METHODS) || dispPtr->inputMethod == nullptr
	    || (win->flags & ZQ_ALREADY_DEAD) || win->window == None) {
	return;
    }
    bool wanted = (win->flags & ZQ_TOP_LEVEL) || eventPtr->type == FocusIn;
    if (wanted && win->inputContext == nullptr && !(win->flags & ZQ_CHECKED_IC)) {
	win->flags |= ZQ_CHECKED_IC;
	ZqpCreateInputContext(win);
    }
    if (eventPtr->type == FocusIn && win->inputContext) {
	ZqpFocusInputContext(win);
    }
}

/* Calls the window's handlers whose mask matches, then the bindings. */
void CallWindowHandlers(EventThreadData *tsd, Zq_Window *win, XEvent *eventPtr,
	unsigned long mask)
{
    InProgress ip{eventPtr, win, nullptr, tsd->pending};
    tsd->pending = &ip;
    if (mask != 0) {
	for (ZqEventHandler *h = win->handlerList; h != nullptr;) {
	    if (h->mask & mask) {
		ip.nextHandler = h->nextPtr;
		h->proc(h->clientData, eventPtr);
		h = ip.nextHandler;
	    } else {
		h = h->nextPtr;
	    }
	}
	bool substructure = mask == SubstructureNotifyMask && eventPtr->type != CreateNotify;
	if (ip.win && !substructure) {
	    ZqBindEventProc(win, eventPtr);
	}
    } else if (eventPtr->type >= SelectionClear && eventPtr->type <= SelectionNotify) {
	ZqSelEventProc(win, eventPtr);
    } else if (eventPtr->type == ClientMessage) {
	Atom protocols = XInternAtom(win->display, "WM_PROTOCOLS", False);
	if (eventPtr->xclient.message_type == protocols) {
	    ZqWmProtocolEventProc(win, eventPtr);
	} else {
	    InvokeHandlers(tsd, tsd->clientMessage, [&](GenericHandler *h) {
		return h->cmProc(win, eventPtr);
	    });
	}
    }
    tsd->pending = ip.next;
}

/* True while the server still has the window: a DestroyNotify about a window
 * that is alive did not come from its destruction. Only asked for notices of
 * windows the toolkit did not destroy itself, which are rare. */
bool XWindowAlive(Zq_Window *win)
{
    if (win->window == None) {
	return false;
    }
    ZqXErrorScope swallow(win->display);
    XWindowAttributes attributes;
    return XGetWindowAttributes(win->display, win->window, &attributes) != 0;
}

/* Steps 5 to 13 of Zq_HandleEvent: from the window lookup on. */
void DispatchToWindow(EventThreadData *tsd, XEvent *eventPtr, unsigned long mask,
	Zq_Window *target)
{
    /* A window owns the X window of its id in the table until it loses it. */
    bool owner = target && target->window != None
	    && target->window == eventPtr->xany.window
	    && target->display == eventPtr->xany.display;
    Zq_Window *win = owner ? target
			   : Zq_IdToWindow(eventPtr->xany.display, eventPtr->xany.window);
    if (win == nullptr) {
	if (eventPtr->type != PropertyNotify) {
	    return;
	}
	ZqSelPropProc(eventPtr);
	win = PropertyParent(eventPtr);
	if (win == nullptr) {
	    return;
	}
    }
    if ((win->flags & ZQ_ALREADY_DEAD) && eventPtr->type != DestroyNotify) {
	return;
    }
    if (eventPtr->type == DestroyNotify && !(win->flags & ZQ_ALREADY_DEAD)
	    && (eventPtr->xany.send_event
		    || (eventPtr->xdestroywindow.window == eventPtr->xdestroywindow.event
			    && XWindowAlive(win)))) {
	/* Only the window's destruction may tell it so: a notice sent by another
	 * client or made by a script would tear the widget down under a live
	 * window. Another client destroying the window (or its wrapper) is real. */
	return;
    }
    /* Released on every way out, a swallowed event included. */
    /* Keeps the application's interpreter alive while its window is served. */
    ZqInterpHold guard(win->mainPtr ? win->mainPtr->interp : nullptr);
    if (win->mainPtr && !RunFilters(win, eventPtr, mask)) {
	return;
    }
    LookAfterInputContext(win, eventPtr);
    if (eventPtr->type == PropertyNotify) {
	win->dispPtr->latestTimestamp = eventPtr->xproperty.time;
    }
    CallWindowHandlers(tsd, win, eventPtr, mask);
}

/* ---------------------------------------------------------------- */
/* The event queue                                                   */

ZqWindowEvent *OwnerOf(XEvent *eventPtr)
{
    return reinterpret_cast<ZqWindowEvent *>(
	    reinterpret_cast<char *>(eventPtr) - offsetof(ZqWindowEvent, event));
}

/* ZqHandleEventFor with the thread's event data at hand. */
void HandleEvent(EventThreadData *tsd, XEvent *eventPtr, Zq_Window *target)
{
    if (!TranslateWheel(eventPtr)) {
	return;
    }
    bool consumed = false;
    if (tsd->generic.first != nullptr) {
	/* A generic handler may destroy the target: find the window by id then. */
	target = nullptr;
	consumed = InvokeHandlers(tsd, tsd->generic, [&](GenericHandler *h) {
	    return h->proc(h->clientData, eventPtr);
	});
    }
    if (!consumed && !RefreshMapping(eventPtr)) {
	DispatchToWindow(tsd, eventPtr, ZqEventMaskOf(eventPtr), target);
    }
    ZqFreeEventData(eventPtr);
}

int WindowEventProc(Tcl_Event *evPtr, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS)) {
	return 0;
    }
    XEvent *eventPtr = &reinterpret_cast<ZqWindowEvent *>(evPtr)->event;
    EventThreadData *tsd = GetEventData();
    Zq_RestrictAction action = ZQ_PROCESS_EVENT;
    if (tsd->restrictProc) {
	action = tsd->restrictProc(tsd->restrictArg, eventPtr);
    }
    if (action == ZQ_DEFER_EVENT) {
	return 0;
    }
    if (action == ZQ_PROCESS_EVENT) {
	HandleEvent(tsd, eventPtr, nullptr);
    }
    ZqFreeEventData(eventPtr);
    return 1;
}

/* Queued window events that never ran give back what they hold (key text, user data). */
int DropQueuedWindowEvent(Tcl_Event *evPtr, void *)
{
    if (evPtr->proc != WindowEventProc) {
	return 0;
    }
    ZqFreeEventData(&reinterpret_cast<ZqWindowEvent *>(evPtr)->event);
    return 1;
}

void FreeQueuedEvents(void *)
{
    Tcl_DeleteEvents(DropQueuedWindowEvent, nullptr);
    GetEventData()->queueFreedAtExit = false;
}

void DelayedMotionProc(void *clientData)
{
    auto *dispPtr = static_cast<ZqDisplay *>(clientData);
    if (dispPtr->delayedMotion == nullptr) {
	Tcl_Panic("DelayedMotionProc found no delayed mouse motion event");
    }
    Tcl_QueueEvent(&OwnerOf(dispPtr->delayedMotion)->header, TCL_QUEUE_TAIL);
    dispPtr->delayedMotion = nullptr;
}

ZqDisplay *ThreadDisplayOf(Display *display)
{
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	if (d->connection == display) {
	    return d;
	}
    }
    return nullptr;
}

void QueueChildren(Zq_Window *win, XEvent *eventPtr)
{
    if (!(win->flags & ZQ_MAPPED)) {
	return;
    }
    eventPtr->xany.window = win->window;
    Zq_QueueWindowEvent(eventPtr, TCL_QUEUE_TAIL);
    for (Zq_Window *child = win->childList; child; child = child->nextPtr) {
	if (!(child->flags & ZQ_TOP_HIERARCHY)) {
	    QueueChildren(child, eventPtr);
	}
    }
}

} // namespace

/* ---------------------------------------------------------------- */
/* Small services                                                    */

unsigned long ZqEventMaskOf(const XEvent *eventPtr)
{
    int type = eventPtr->type;
    if (type < 0 || type >= ZqLastEvent) {
	return 0;
    }
    unsigned long mask = kTypeMasks[type];
    if (mask == StructureNotifyMask
	    && eventPtr->xmap.event != eventPtr->xmap.window) {
	mask = SubstructureNotifyMask;
    }
    return mask;
}

void ZqFreeEventData(XEvent *eventPtr)
{
    if (eventPtr->type == KeyPress || eventPtr->type == KeyRelease) {
	auto *keyPtr = reinterpret_cast<ZqKeyEvent *>(eventPtr);
	if (keyPtr->text) {
	    Tcl_Free(keyPtr->text);
	}
	keyPtr->text = nullptr;
	keyPtr->textLength = 0;
    } else if (eventPtr->type == ZqVirtualEvent) {
	auto *vePtr = reinterpret_cast<ZqVirtualXEvent *>(eventPtr);
	if (vePtr->user_data) {
	    Tcl_DecrRefCount(vePtr->user_data);
	    vePtr->user_data = nullptr;
	}
    }
}

void ZqDropDelayedMotion(ZqDisplay *dispPtr)
{
    if (dispPtr->delayedMotion) {
	Tcl_CancelIdleCall(DelayedMotionProc, dispPtr);
	Tcl_Free(OwnerOf(dispPtr->delayedMotion));
	dispPtr->delayedMotion = nullptr;
    }
}

/* Frees a handler record, or marks the window block's slot free when it is that. */
static void FreeHandler(Zq_Window *win, ZqEventHandler *h)
{
    if (h == ZqHandlerSlot(win)) {
	*h = {0, nullptr, nullptr, nullptr};
    } else {
	Tcl_Free(h);
    }
}

extern "C" {

void Zq_CreateEventHandler(Zq_Window *win, unsigned long mask,
	Zq_EventProc *proc, void *clientData)
{
    bool found = false;
    ZqEventHandler *last = nullptr;
    for (ZqEventHandler *h = win->handlerList; h; h = h->nextPtr) {
	if (h->proc == proc && h->clientData == clientData) {
	    h->mask = mask;
	    found = true;
	}
	last = h;
    }
    if (found) {
	return;
    }
    ZqEventHandler *h = ZqHandlerSlot(win);
    if (h->proc != nullptr) {
	h = static_cast<ZqEventHandler *>(Tcl_Alloc(sizeof(ZqEventHandler)));
    }
    *h = {mask, proc, clientData, nullptr};
    (last ? last->nextPtr : win->handlerList) = h;
}

void Zq_DeleteEventHandler(Zq_Window *win, unsigned long mask,
	Zq_EventProc *proc, void *clientData)
{
    ZqEventHandler *prev = nullptr;
    for (ZqEventHandler *h = win->handlerList; h; prev = h, h = h->nextPtr) {
	if (h->mask != mask || h->proc != proc || h->clientData != clientData) {
	    continue;
	}
	for (InProgress *ip = GetEventData()->pending; ip; ip = ip->next) {
	    if (ip->nextHandler == h) {
		ip->nextHandler = h->nextPtr;
	    }
	}
	(prev ? prev->nextPtr : win->handlerList) = h->nextPtr;
	FreeHandler(win, h);
	return;
    }
}

void ZqEventDeadWindow(Zq_Window *win)
{
    EventThreadData *tsd = GetEventData();
    while (ZqEventHandler *h = win->handlerList) {
	win->handlerList = h->nextPtr;
	for (InProgress *ip = tsd->pending; ip; ip = ip->next) {
	    if (ip->nextHandler == h) {
		ip->nextHandler = nullptr;
	    }
	}
	FreeHandler(win, h);
    }
    for (InProgress *ip = tsd->pending; ip; ip = ip->next) {
	if (ip->win == win) {
	    ip->win = nullptr;
	    ip->nextHandler = nullptr;
	}
    }
}

void Zq_CreateGenericHandler(Zq_GenericProc *proc, void *clientData)
{
    auto *h = static_cast<GenericHandler *>(Tcl_Alloc(sizeof(GenericHandler)));
    *h = {proc, nullptr, clientData, 0, nullptr};
    Append(GetEventData()->generic, h);
}

void Zq_DeleteGenericHandler(Zq_GenericProc *proc, void *clientData)
{
    MarkDeleted(GetEventData()->generic, proc, nullptr, clientData);
}

void Zq_CreateClientMessageHandler(Zq_ClientMessageProc *proc)
{
    auto *h = static_cast<GenericHandler *>(Tcl_Alloc(sizeof(GenericHandler)));
    *h = {nullptr, proc, nullptr, 0, nullptr};
    Append(GetEventData()->clientMessage, h);
}

void Zq_DeleteClientMessageHandler(Zq_ClientMessageProc *proc)
{
    MarkDeleted(GetEventData()->clientMessage, nullptr, proc, nullptr);
}

/*
 * Dispatches one event now: wheel translation, generic handlers, keyboard
 * mapping, then the window's filters, handlers and bindings. The event's
 * owned data is released at the end.
 */
void Zq_HandleEvent(XEvent *eventPtr)
{
    ZqHandleEventFor(eventPtr, nullptr);
}

void ZqHandleEventFor(XEvent *eventPtr, Zq_Window *target)
{
    HandleEvent(GetEventData(), eventPtr, target);
}

/*
 * Queues a copy of the event. While the display collapses motion, a
 * motion event queued at the tail waits as the display's delayed motion
 * event until idle time or the next event that is not an exposure; a
 * later motion of the same window replaces it.
 */
void Zq_QueueWindowEvent(XEvent *eventPtr, Tcl_QueuePosition position)
{
    ZqDisplay *dispPtr = ThreadDisplayOf(eventPtr->xany.display);
    if (dispPtr == nullptr) {
	return;
    }
    EventThreadData *tsd = GetEventData();
    if (!tsd->queueFreedAtExit) {
	tsd->queueFreedAtExit = true;
	ZqCreateThreadExitHandler(FreeQueuedEvents, nullptr);
    }
    bool collapse = (dispPtr->flags & ZQ_DISPLAY_MOTION_COLLAPSE) != 0;
    if (collapse && position == TCL_QUEUE_TAIL && dispPtr->delayedMotion) {
	if (eventPtr->type == MotionNotify
		&& eventPtr->xany.window == dispPtr->delayedMotion->xany.window) {
	    *dispPtr->delayedMotion = *eventPtr;
	    return;
	}
	if (!IsExposure(eventPtr->type)) {
	    Tcl_QueueEvent(&OwnerOf(dispPtr->delayedMotion)->header, TCL_QUEUE_TAIL);
	    dispPtr->delayedMotion = nullptr;
	    Tcl_CancelIdleCall(DelayedMotionProc, dispPtr);
	}
    }
    auto *wevPtr = static_cast<ZqWindowEvent *>(Tcl_Alloc(sizeof(ZqWindowEvent)));
    wevPtr->header.proc = WindowEventProc;
    wevPtr->header.nextPtr = nullptr;
    wevPtr->event = *eventPtr;
    if (collapse && position == TCL_QUEUE_TAIL && eventPtr->type == MotionNotify) {
	if (dispPtr->delayedMotion) {
	    Tcl_Panic("Zq_QueueWindowEvent found unexpected delayed motion event");
	}
	dispPtr->delayedMotion = &wevPtr->event;
	Tcl_DoWhenIdle(DelayedMotionProc, dispPtr);
    } else {
	Tcl_QueueEvent(&wevPtr->header, position);
    }
}

Zq_RestrictProc *Zq_RestrictEvents(Zq_RestrictProc *proc, void *arg, void **prevArgPtr)
{
    EventThreadData *tsd = GetEventData();
    Zq_RestrictProc *previous = tsd->restrictProc;
    if (prevArgPtr) {
	*prevArgPtr = tsd->restrictArg;
    }
    tsd->restrictProc = proc;
    tsd->restrictArg = arg;
    return previous;
}

int Zq_CollapseMotionEvents(ZqDisplay *dispPtr, int enable)
{
    int previous = (dispPtr->flags & ZQ_DISPLAY_MOTION_COLLAPSE) != 0;
    if (enable) {
	dispPtr->flags |= ZQ_DISPLAY_MOTION_COLLAPSE;
    } else {
	dispPtr->flags &= ~ZQ_DISPLAY_MOTION_COLLAPSE;
    }
    return previous;
}

void ZqQueueEventForAllChildren(Zq_Window *win, XEvent *eventPtr)
{
    QueueChildren(win, eventPtr);
}

void ZqGenerateActivateEvents(Zq_Window *win, int active)
{
    XEvent event{};
    event.xany.type = active ? ZqActivateNotify : ZqDeactivateNotify;
    event.xany.serial = NextRequest(win->display);
    event.xany.send_event = False;
    event.xany.display = win->display;
    event.xany.window = win->window;
    ZqQueueEventForAllChildren(win, &event);
}

Time ZqCurrentTime(ZqDisplay *dispPtr)
{
    InProgress *ip = GetEventData()->pending;
    if (ip) {
	switch (ip->eventPtr->type) {
	case KeyPress:
	case KeyRelease:
	case ButtonPress:
	case ButtonRelease:
	case MotionNotify:
	case EnterNotify:
	case LeaveNotify:
	case PropertyNotify:
	    return EventTime(ip->eventPtr);
	}
    }
    return dispPtr->latestTimestamp;
}

unsigned int Zq_GetButtonMask(unsigned int button)
{
    switch (button) {
    case 1: return Button1Mask;
    case 2: return Button2Mask;
    case 3: return Button3Mask;
    case 8: return Button4Mask;
    case 9: return Button5Mask;
    default: return 0;
    }
}

} // extern "C"
