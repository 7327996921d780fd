/*
 * geometry_content.h --
 *
 *	What the packer and the grid share about a container's list of content
 *	records: scheduling one arrangement at idle time, stopping a running
 *	one, and taking a content window out of its container (which clears the
 *	maintaining container and releases the container's claim with its last
 *	content). A record has containerPtr, contentPtr, nextPtr, window, flags
 *	and abortPtr; the flag bits are the manager's own.
 */

#ifndef ZQ_CORE_GEOMETRY_CONTENT_H
#define ZQ_CORE_GEOMETRY_CONTENT_H

#include "geometry.h"

/* Schedules one arrangement of the container at idle time. */
template <typename Record>
void ZqScheduleArrange(Record *container, unsigned requestedFlag, Tcl_IdleProc *arrange)
{
    if (!(container->flags & requestedFlag)) {
	container->flags |= requestedFlag;
	Tcl_DoWhenIdle(arrange, container);
    }
}

/* Tells a running arrangement of the container to stop at once. */
template <typename Record>
void ZqAbortArrange(Record *container)
{
    if (container->abortPtr) {
	*container->abortPtr = 1;
    }
}

/*
 * Takes the content out of its container's list and forgets the relation.
 * changed(container) runs once the record is out of the list (it schedules
 * the new arrangement); the claim goes with the last content.
 */
template <typename Record, typename Changed>
void ZqUnlinkContent(Record *content, unsigned claimHeldFlag, const char *manager,
	Changed changed)
{
    Record *container = content->containerPtr;
    if (container == nullptr) {
	return;
    }
    Record **link = &container->contentPtr;
    while (*link && *link != content) {
	link = &(*link)->nextPtr;
    }
    if (*link == nullptr) {
	Tcl_Panic("Unlink couldn't find previous window");
    }
    *link = content->nextPtr;
    changed(container);
    if (content->window && content->window->maintainerPtr == container->window) {
	content->window->maintainerPtr = nullptr;
    }
    content->containerPtr = nullptr;
    content->nextPtr = nullptr;
    if (container->contentPtr == nullptr && (container->flags & claimHeldFlag)) {
	ZqReleaseGeometryContainer(container->window, manager);
	container->flags &= ~claimHeldFlag;
	ZqGeomSendNoManagedChild(container->window);
    }
}

/* Ends maintenance in a container that is not the parent, then unlinks. */
template <typename Record, typename Unlink>
void ZqDetachContent(Record *content, Unlink unlink)
{
    Record *container = content->containerPtr;
    if (container && container->window != content->window->parentPtr) {
	Zq_UnmaintainGeometry(content->window, container->window);
    }
    unlink(content);
}

#endif
