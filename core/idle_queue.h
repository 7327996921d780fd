/*
 * idle_queue.h --
 *
 *	Idle calls that cost the same to queue and to cancel however many are
 *	pending. Tcl's own idle list is searched from its head on every
 *	cancel, so widgets that each keep a redisplay pending (thousands of
 *	canvases or texts created before the first update) made destroying
 *	them quadratic. Calls queued here run in one of Tcl's idle passes, in
 *	the order they were queued; a call queued while the queue runs waits
 *	for the next pass, as with Tcl_DoWhenIdle.
 */

#ifndef ZQ_CORE_IDLE_QUEUE_H
#define ZQ_CORE_IDLE_QUEUE_H

#include <tcl.h>

/* Queues proc(clientData) unless that same call is already queued. */
void ZqQueueIdleCall(Tcl_IdleProc *proc, void *clientData);
/* Removes the queued call proc(clientData), if any. */
void ZqCancelIdleCall(Tcl_IdleProc *proc, void *clientData);

/*
 * Geometry work at idle time: arrangements of containers and updates of
 * top-level windows, queued with Tcl_DoWhenIdle as before but also noted,
 * so that a redisplay can wait until the sizes it draws for have settled.
 * A manager calls ZqGeometryWorkDone(proc, clientData) first thing when the
 * call runs; ZqCancelGeometryIdle cancels and forgets it.
 */
void ZqGeometryWhenIdle(Tcl_IdleProc *proc, void *clientData);
void ZqCancelGeometryIdle(Tcl_IdleProc *proc, void *clientData);
void ZqGeometryWorkDone(Tcl_IdleProc *proc, void *clientData);
/* Whether some noted geometry work is still queued. */
bool ZqGeometryWorkPending();

#endif
