/*
 * xerrors.cc --
 *
 *	X error handlers. Protocol errors arrive long after the request that
 *	caused them, so code brackets requests that may fail with a handler
 *	covering a range of request serials; one process-wide Xlib hook routes
 *	each error to the handlers whose range and codes match, and turns one
 *	that none takes into a background error rather than Xlib's exit.
 */

#include "display_caches.h"
#include "errors.h"

#include "display.h"
#include "window.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

/*
 * Process-wide: the Xlib handler that was installed before the toolkit's,
 * saved once by the first handler creation of the process.
 */
XErrorHandler previousHandler = nullptr;
/* Xlib's own handler, which prints the error and ends the process. */
XErrorHandler xlibDefaultHandler = nullptr;
std::once_flag hookInstalled;

constexpr int kCleanupInterval = 10;
/* Closed handlers kept for requests the server has not processed yet, at most. */
constexpr int kMaxWaiting = 100;

bool Matches(const ZqErrorHandlerRec *h, const XErrorEvent *e)
{
    return h->firstRequest <= e->serial && e->serial <= h->lastRequest
	    && (h->error == -1 || h->error == e->error_code)
	    && (h->request == -1 || h->request == e->request_code)
	    && (h->minorCode == -1 || h->minorCode == e->minor_code);
}

/* A window the toolkit still knows on this display. */
bool IsKnownWindow(ZqDisplay *dispPtr, XID id)
{
    return Zq_IdToWindow(dispPtr->connection, id) != nullptr;
}

/* The interpreter of an application on the display, or null. */
Tcl_Interp *InterpOfDisplay(Display *display)
{
    for (ZqMainInfo *m = ZqGetWindowThreadData()->mainWindowList; m; m = m->nextPtr) {
	if (m->winPtr != nullptr && m->winPtr->display == display && m->interp != nullptr) {
	    return m->interp;
	}
    }
    return nullptr;
}

/*
 * An error of one of the toolkit's displays that no handler took: the
 * request it answers cannot be made safe beforehand (another client
 * destroyed a resource, the server ran out of memory). It becomes a
 * background error of an application on the display instead of ending
 * the process; the interpreter's own result is left as it was. Runs
 * inside Xlib's error callback, so it makes no X request.
 */
void ReportUntakenError(Display *display, const XErrorEvent *e)
{
    Tcl_Interp *interp = InterpOfDisplay(display);
    if (interp == nullptr) {
	return;
    }
    char text[160];
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::string error = std::to_string(e->error_code);
    std::string request = std::to_string(e->request_code);
    std::string minor = std::to_string(e->minor_code);
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    ZqSetError(interp, {"ZQ", "X", "ERROR", error.c_str(), request.c_str(), minor.c_str()},
	    "X error %s (request %d.%d, resource 0x%lx)", text, e->request_code,
	    e->minor_code, e->resourceid);
    ZqBackgroundError(interp, TCL_ERROR);
    Tcl_RestoreInterpState(interp, saved);
}

/* The hook Xlib calls for every protocol error of every display. */
int ErrorHook(Display *display, XErrorEvent *errEventPtr)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr != nullptr) {
	for (ZqErrorHandlerRec *h = dispPtr->errorHandlers; h; h = h->next) {
	    if (!Matches(h, errEventPtr)) {
		continue;
	    }
	    if (h->proc == nullptr || h->proc(h->clientData, errEventPtr) == 0) {
		return 0;
	    }
	}
	if (errEventPtr->error_code == BadWindow
		&& IsKnownWindow(dispPtr, errEventPtr->resourceid)) {
	    /* The server destroyed it before we heard: nothing to report. */
	    return 0;
	}
	if (previousHandler == nullptr || previousHandler == xlibDefaultHandler) {
	    ReportUntakenError(display, errEventPtr);
	    return 0;
	}
    }
    return previousHandler ? previousHandler(display, errEventPtr) : 0;
}

/* Frees the closed handlers whose whole range the server has processed; returns how many closed ones are left. */
int FreeProcessed(ZqDisplay *dispPtr)
{
    unsigned long processed = LastKnownRequestProcessed(dispPtr->connection);
    int waiting = 0;
    ZqErrorHandlerRec **link = &dispPtr->errorHandlers;
    while (ZqErrorHandlerRec *h = *link) {
	if (h->lastRequest != ~0UL && h->lastRequest <= processed) {
	    *link = h->next;
	    Tcl_Free(h);
	} else {
	    waiting += h->lastRequest != ~0UL ? 1 : 0;
	    link = &h->next;
	}
    }
    return waiting;
}

/*
 * Frees the closed handlers the server is past. Those it may still answer
 * stay; only when more than kMaxWaiting do is the server made to catch up
 * (a round trip), so that a burst of short scopes, a redraw each, costs
 * no round trip of its own.
 */
void CleanUpHandlers(ZqDisplay *dispPtr)
{
    if (FreeProcessed(dispPtr) > kMaxWaiting) {
	XSync(dispPtr->connection, False);
	FreeProcessed(dispPtr);
    }
}

/*
 * Folds a handler just closed at the head of the list into the closed one
 * after it when both match the same codes and their ranges meet: the two
 * absorb exactly the errors the one does (the redraws of an idle pass, a
 * scope each, leave one record).
 */
void FoldIntoPrevious(ZqDisplay *dispPtr, ZqErrorHandlerRec *h)
{
    ZqErrorHandlerRec *prev = h->next;
    if (dispPtr->errorHandlers != h || prev == nullptr || prev->lastRequest == ~0UL
	    || prev->lastRequest + 1 != h->firstRequest || prev->error != h->error
	    || prev->request != h->request || prev->minorCode != h->minorCode) {
	return;
    }
    prev->lastRequest = h->lastRequest;
    dispPtr->errorHandlers = prev;
    Tcl_Free(h);
}

/*
 * The closed handler at the head of the list when a new handler without a
 * procedure would be folded into it at its close: it is opened again
 * instead, which absorbs the same errors and allocates nothing. Null when
 * there is none such.
 */
ZqErrorHandlerRec *Reopenable(ZqDisplay *dispPtr, int errNum, int request, int minorCode,
	Zq_ErrorProc *errorProc)
{
    ZqErrorHandlerRec *head = dispPtr->errorHandlers;
    if (errorProc != nullptr || head == nullptr || head->lastRequest == ~0UL
	    || head->lastRequest + 1 != NextRequest(dispPtr->connection) || head->error != errNum
	    || head->request != request || head->minorCode != minorCode) {
	return nullptr;
    }
    return head;
}

} // namespace

void ZqInstallErrorHook()
{
    std::call_once(hookInstalled, [] {
	previousHandler = XSetErrorHandler(ErrorHook);
	/* Installing none puts Xlib's own back; taking it over again names it. */
	XSetErrorHandler(nullptr);
	xlibDefaultHandler = XSetErrorHandler(ErrorHook);
    });
}

extern "C" {

Zq_ErrorHandler Zq_CreateErrorHandler(Display *display, int errNum, int request,
	int minorCode, Zq_ErrorProc *errorProc, void *clientData)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr) {
	Tcl_Panic("Unknown display passed to Zq_CreateErrorHandler");
    }
    ZqInstallErrorHook();
    if (ZqErrorHandlerRec *h = Reopenable(dispPtr, errNum, request, minorCode, errorProc)) {
	h->lastRequest = ~0UL;
	return h;
    }
    auto *h = static_cast<ZqErrorHandlerRec *>(Tcl_Alloc(sizeof(ZqErrorHandlerRec)));
    h->dispPtr = dispPtr;
    h->firstRequest = NextRequest(display);
    h->lastRequest = ~0UL;
    h->error = errNum;
    h->request = request;
    h->minorCode = minorCode;
    h->proc = errorProc;
    h->clientData = clientData;
    h->next = dispPtr->errorHandlers;
    dispPtr->errorHandlers = h;
    return h;
}

void Zq_DeleteErrorHandler(Zq_ErrorHandler handler)
{
    ZqDisplay *dispPtr = handler->dispPtr;
    handler->lastRequest = NextRequest(dispPtr->connection) - 1;
    handler->proc = nullptr;
    FoldIntoPrevious(dispPtr, handler);
    if (++dispPtr->deletedHandlerCount >= kCleanupInterval) {
	dispPtr->deletedHandlerCount = 0;
	CleanUpHandlers(dispPtr);
    }
}

void ZqFreeErrorHandlers(ZqDisplay *dispPtr)
{
    while (ZqErrorHandlerRec *h = dispPtr->errorHandlers) {
	dispPtr->errorHandlers = h->next;
	Tcl_Free(h);
    }
    dispPtr->deletedHandlerCount = 0;
}

} // extern "C"

ZqXErrorScope::ZqXErrorScope(Display *display)
    : handler_(Zq_CreateErrorHandler(display, -1, -1, -1, nullptr, nullptr))
{
}

ZqXErrorScope::~ZqXErrorScope()
{
    Zq_DeleteErrorHandler(handler_);
}
