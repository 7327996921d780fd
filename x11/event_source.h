/*
 * event_source.h --
 *
 *	The X event source of a thread: what the display code registers on
 *	each connection.
 */

#ifndef ZQ_X11_EVENT_SOURCE_H
#define ZQ_X11_EVENT_SOURCE_H

#include "display.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The connection became readable: probe it, then move its events. */
void ZqpDisplayFileProc(void *clientData, int mask);

/* Moves every event in Xlib's queue of the connection to the interpreter's. */
void ZqpTransferXEvents(Display *display);

/* Points the pointer at the display's pending warp target. */
void ZqpWarpPointer(ZqDisplay *dispPtr);

#ifdef __cplusplus
}
#endif

#endif
