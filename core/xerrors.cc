/*
 * xerrors.cc --
 *
 *	X error handlers. Protocol errors arrive long after the request that
 *	caused them, so code brackets requests that may fail with a handler
 *	covering a range of request serials; one process-wide Xlib hook routes
 *	each error to the handlers whose range and codes match.
 */

#include "display_caches.h"
#include "errors.h"

#include "display.h"

#include <mutex>


namespace {

/*
 * Process-wide: the Xlib handler that was installed before the toolkit's,
 * saved once by the first handler creation of the process.
 */
XErrorHandler previousHandler = nullptr;
std::once_flag hookInstalled;

constexpr int kCleanupInterval = 10;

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
    }
    return previousHandler ? previousHandler(display, errEventPtr) : 0;
}

/*
 * Frees the closed handlers whose whole range the server has processed.
 * Makes the server catch up first when the newest closed one is ahead.
 */
void CleanUpHandlers(ZqDisplay *dispPtr, const ZqErrorHandlerRec *closed)
{
    unsigned long processed = LastKnownRequestProcessed(dispPtr->connection);
    if (closed->lastRequest > processed) {
	XSync(dispPtr->connection, False);
    }
    ZqErrorHandlerRec **link = &dispPtr->errorHandlers;
    while (ZqErrorHandlerRec *h = *link) {
	if (h->lastRequest != ~0UL && h->lastRequest <= processed) {
	    *link = h->next;
	    Tcl_Free(h);
	} else {
	    link = &h->next;
	}
    }
}

} // namespace

extern "C" {

Zq_ErrorHandler Zq_CreateErrorHandler(Display *display, int errNum, int request,
	int minorCode, Zq_ErrorProc *errorProc, void *clientData)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr) {
	Tcl_Panic("Unknown display passed to Zq_CreateErrorHandler");
    }
    std::call_once(hookInstalled, [] {
	previousHandler = XSetErrorHandler(ErrorHook);
    });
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
    if (++dispPtr->deletedHandlerCount >= kCleanupInterval) {
	dispPtr->deletedHandlerCount = 0;
	CleanUpHandlers(dispPtr, handler);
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
