/*
 * event.h --
 *
 *	Event dispatch inside the library: the handler record, the layout of
 *	virtual events and the clean-up of data that events own.
 */

#ifndef ZQ_CORE_EVENT_H
#define ZQ_CORE_EVENT_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One event handler of a window, in the window's list in creation order. */
struct ZqEventHandler {
    unsigned long mask;
    Zq_EventProc *proc;
    void *clientData;
    ZqEventHandler *nextPtr;
};

/*
 * A window record's block has room for one handler record after the
 * window (most windows have exactly one handler): the slot is free while
 * its proc is null. Only records from ZqAllocWindow have it.
 */
struct ZqWindowBlock {
    Zq_Window win;
    ZqEventHandler firstHandler;
};

inline ZqEventHandler *ZqHandlerSlot(Zq_Window *win)
{
    return &reinterpret_cast<ZqWindowBlock *>(win)->firstHandler;
}

/* The mask that selects which handlers see an event (0: none). */
unsigned long ZqEventMaskOf(const XEvent *eventPtr);

/*
 * Releases what an event owns: the looked-up text of a key event, the user
 * data of a virtual event. Safe to call twice.
 */
void ZqFreeEventData(XEvent *eventPtr);

/*
 * Zq_HandleEvent for an event its caller made for a live window (event
 * generate): when no generic handler runs first (one could destroy the
 * window), the window is taken as the event's while it owns the X window the
 * event names, which spares the lookup by id.
 */
void ZqHandleEventFor(XEvent *eventPtr, Zq_Window *target);

/* Drops a display's delayed motion event and its idle callback. */
void ZqDropDelayedMotion(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
