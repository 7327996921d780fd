/*
 * event_source.cc --
 *
 *	The thread's X event source: the notifier's setup and check
 *	procedures, the readable-connection handler, the transfer of X
 *	events into the interpreter's queue, and a bounded wait for events.
 */

#include "../core/display.h"
#include "../core/platform.h"

#include "../core/exit_handlers.h"
#include "../core/hooks.h"
#include "../core/x_limits.h"

#include <csignal>
#include <sys/select.h>
#include <sys/time.h>

namespace {

struct SourceThreadData {
    char registered;
};

Tcl_ThreadDataKey sourceDataKey;

SourceThreadData *GetSourceData()
{
    return static_cast<SourceThreadData *>(
	    Tcl_GetThreadData(&sourceDataKey, sizeof(SourceThreadData)));
}

/* Flushes every display; no blocking when Xlib already holds events. */
void XEventSetupProc(void *, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS)) {
	return;
    }
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	XFlush(d->connection);
	if (QLength(d->connection) > 0) {
	    Tcl_Time blockTime = {0, 0};
	    Tcl_SetMaxBlockTime(&blockTime);
	}
    }
}

void XEventCheckProc(void *, int flags)
{
    if (!(flags & TCL_WINDOW_EVENTS)) {
	return;
    }
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	XFlush(d->connection);
	ZqpTransferXEvents(d->connection);
    }
}

void DeleteXEventSource(void *)
{
    Tcl_DeleteEventSource(XEventSetupProc, XEventCheckProc, nullptr);
    GetSourceData()->registered = 0;
}

/* Types only the toolkit itself may make; other clients' copies are dropped. */
bool IsToolkitOnlyType(int type)
{
    return type == ZqVirtualEvent || type == ZqActivateNotify
	    || type == ZqDeactivateNotify || type == ZqMouseWheelEvent;
}

/* Moves one event: input-method filtering, key fields, then the queue. */
void TransferOne(XEvent *eventPtr)
{
    bool isKey = eventPtr->type == KeyPress || eventPtr->type == KeyRelease;
    ZqDisplay *dispPtr = isKey ? ZqGetDisplay(eventPtr->xany.display) : nullptr;
    Window filterWindow = None;
    if (dispPtr && dispPtr->focusWindow) {
	filterWindow = dispPtr->focusWindow->window;
    }
    if (XFilterEvent(eventPtr, filterWindow)) {
	return;
    }
    if (isKey) {
	auto *keyPtr = reinterpret_cast<ZqKeyEvent *>(eventPtr);
	keyPtr->text = nullptr;
	keyPtr->textLength = 0;
	keyPtr->keysym = NoSymbol;
	if (eventPtr->type == KeyPress && dispPtr
		&& (dispPtr->flags & ZQ_DISPLAY_INPUT_METHODS)
		&& dispPtr->focusWindow && dispPtr->focusWindow->inputContext) {
	    zqhook::LookupKeyText(dispPtr->focusWindow, eventPtr);
	}
    }
    Zq_QueueWindowEvent(eventPtr, TCL_QUEUE_TAIL);
}

/* Services one queued window event when there is one. */
bool ServiceWindowEvent()
{
    return Tcl_ServiceEvent(TCL_WINDOW_EVENTS) != 0;
}

/* The time left until the deadline, zero when it has passed. */
struct timeval TimeLeft(const Tcl_Time *deadline)
{
    Tcl_Time now;
    Tcl_GetTime(&now);
    struct timeval left;
    left.tv_sec = deadline->sec - now.sec;
    left.tv_usec = deadline->usec - now.usec;
    if (left.tv_usec < 0) {
	left.tv_usec += 1000000;
	left.tv_sec--;
    }
    if (left.tv_sec < 0) {
	left.tv_sec = 0;
	left.tv_usec = 0;
    }
    return left;
}

bool DeadlinePassed(const Tcl_Time *deadline)
{
    Tcl_Time now;
    Tcl_GetTime(&now);
    return now.sec > deadline->sec
	    || (now.sec == deadline->sec && now.usec > deadline->usec);
}

} // namespace

extern "C" {

void ZqCreateXEventSource(void)
{
    SourceThreadData *tsd = GetSourceData();
    if (tsd->registered) {
	return;
    }
    tsd->registered = 1;
    Tcl_CreateEventSource(XEventSetupProc, XEventCheckProc, nullptr);
    ZqCreateExitHandler(DeleteXEventSource, nullptr);
}

void ZqpTransferXEvents(Display *display)
{
    while (QLength(display) > 0) {
	XEvent event;
	XNextEvent(display, &event);
	if (IsToolkitOnlyType(event.type)) {
	    continue;
	}
	TransferOne(&event);
    }
}

/*
 * A readable connection without events may mean the server closed it:
 * a NoOperation request then surfaces the loss through Xlib's I/O error
 * handling, with SIGPIPE ignored for the probe only.
 */
void ZqpDisplayFileProc(void *clientData, int)
{
    auto *dispPtr = static_cast<ZqDisplay *>(clientData);
    Display *display = dispPtr->connection;
    XFlush(display);
    if (XEventsQueued(display, QueuedAfterReading) == 0) {
	void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
	XNoOp(display);
	XFlush(display);
	std::signal(SIGPIPE, previous);
    }
    ZqpTransferXEvents(display);
}

/*
 * Handles X events until one window event was serviced or the deadline
 * (absolute; null for none) has passed. Returns 0 only when the deadline
 * had passed on return.
 */
int ZqUnixDoOneXEvent(Tcl_Time *timePtr)
{
    if (ServiceWindowEvent()) {
	return 1;
    }
    fd_set readSet;
    FD_ZERO(&readSet);
    int maxFd = -1;
    bool queued = false;
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	int fd = ConnectionNumber(d->connection);
	FD_SET(fd, &readSet);
	maxFd = fd > maxFd ? fd : maxFd;
	XFlush(d->connection);
	queued = queued || QLength(d->connection) > 0;
    }
    if (maxFd < 0 && timePtr == nullptr) {
	return 1; /* nothing could ever wake the wait */
    }
    struct timeval wait = {0, 0};
    struct timeval *waitPtr = nullptr;
    if (queued) {
	waitPtr = &wait;
    } else if (timePtr) {
	wait = TimeLeft(timePtr);
	waitPtr = &wait;
    }
    if (select(maxFd + 1, &readSet, nullptr, nullptr, waitPtr) <= 0) {
	FD_ZERO(&readSet);
    }
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	if (FD_ISSET(ConnectionNumber(d->connection), &readSet)
		|| QLength(d->connection) > 0) {
	    ZqpDisplayFileProc(d, TCL_READABLE);
	}
    }
    if (ServiceWindowEvent() || timePtr == nullptr) {
	return 1;
    }
    return DeadlinePassed(timePtr) ? 0 : 1;
}

void ZqpSync(Display *display)
{
    XSync(display, False);
    ZqpTransferXEvents(display);
}

void ZqpWarpPointer(ZqDisplay *dispPtr)
{
    Window target;
    if (dispPtr->warpWindow) {
	target = dispPtr->warpWindow->window;
    } else {
	target = RootWindow(dispPtr->connection, dispPtr->warpMainWindow->screenNum);
    }
    /* The position is any int from a script; X keeps 16 bits of it. */
    XWarpPointer(dispPtr->connection, None, target, 0, 0, 0, 0, ZqXCoord(dispPtr->warpX),
	    ZqXCoord(dispPtr->warpY));
}

} // extern "C"
