/*
 * geometry_content.h --
 *
 *	What the packer and the grid share about a container's list of content
 *	records: scheduling one arrangement at idle time, stopping a running
 *	one, and taking a content window out of its container (which clears the
 *	maintaining container and releases the container's claim with its last
 *	content). A record has containerPtr, contentPtr, nextPtr, window, flags
 *	and abortPtr, and may have prevPtr (its list is then doubly linked);
 *	the flag bits are the manager's own.
 */

#ifndef ZQ_CORE_GEOMETRY_CONTENT_H
#define ZQ_CORE_GEOMETRY_CONTENT_H

#include "geometry.h"
#include "preserve.h"
#include "idle_queue.h"

#include <vector>

/* Schedules one arrangement of the container at idle time. */
template <typename Record>
void ZqScheduleArrange(Record *container, unsigned requestedFlag, Tcl_IdleProc *arrange)
{
    if (!(container->flags & requestedFlag)) {
	container->flags |= requestedFlag;
	ZqGeometryWhenIdle(arrange, container);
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
    if constexpr (requires { content->prevPtr; }) {
	/* A doubly linked list leaves in one step, however long it is. */
	if (content->prevPtr) {
	    link = &content->prevPtr->nextPtr;
	}
	if (content->nextPtr) {
	    content->nextPtr->prevPtr = content->prevPtr;
	}
	content->prevPtr = nullptr;
    } else {
	while (*link && *link != content) {
	    link = &(*link)->nextPtr;
	}
    }
    if (*link != content) {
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
	Zq_SendVirtualEvent(container->window, "NoManagedChild", nullptr);
    }
}

/*
 * Unlinks the content, then ends its maintenance in a container that is
 * not its parent. That unmaps it and runs its bindings, which may destroy
 * anything: the record has let go first, and the caller holds what it
 * reads after.
 */
template <typename Record, typename Unlink>
void ZqDetachContent(Record *content, Unlink unlink)
{
    Record *container = content->containerPtr;
    Zq_Window *win = content->window;
    Zq_Window *cwin = container ? container->window : nullptr;
    unlink(content);
    if (cwin != nullptr && cwin != win->parentPtr) {
	(void)ZqUnmaintainGeometry(win, cwin);
    }
}

/*
 * First step of moving the content into the container: claims the
 * container for the manager (when claim is set), then takes the content
 * out of its old container's list, whose window *oldCwin tells (nullptr
 * for none). The claim comes first: the old manager's bindings may lay
 * the container out, and another manager's content there would make the
 * two ask for its size in turn for ever. Runs no script; TCL_ERROR when
 * another manager holds the container.
 */
template <typename Record, typename Unlink>
int ZqClaimAndUnlink(Tcl_Interp *interp, Record *content, Record *container, bool claim,
	const Zq_GeomMgr *mgrPtr, Unlink unlink, Zq_Window **oldCwin)
{
    if (claim && ZqClaimGeometryContainer(interp, container->window, mgrPtr->name) != TCL_OK) {
	return TCL_ERROR;
    }
    *oldCwin = content->containerPtr ? content->containerPtr->window : nullptr;
    if (content->containerPtr) {
	unlink(content);
    }
    return TCL_OK;
}

/*
 * Second step: the window of the content record, which the caller has
 * just moved into the container's list (out of the container oldCwin of
 * the same manager, or of none), becomes the manager's. The claim is
 * renewed (leaving an emptied container released it) and the container
 * becomes the window's maintainer; then its old manager lets go of it, or
 * its maintenance in the old container ends. Either unmaps it and runs
 * bindings while the window is already in the list of the manager it
 * names (the caller holds the records). Says whether afterwards the window
 * is still this record's, in that container, and the container lives;
 * otherwise the record is in no container and does not manage the window.
 */
template <typename Record, typename Unlink>
bool ZqTakeLinkedContent(Record *content, Record *container, Zq_Window *oldCwin, bool claim,
	unsigned claimHeldFlag, const Zq_GeomMgr *mgrPtr, Unlink unlink)
{
    Zq_Window *win = content->window, *cwin = container->window;
    ZqPreserved keepWin(win);
    if (claim) {
	/* Nothing ran since the first step, so this cannot fail. */
	(void)ZqClaimGeometryContainer(nullptr, cwin, mgrPtr->name);
	container->flags |= claimHeldFlag;
    }
    win->maintainerPtr = cwin != win->parentPtr ? cwin : nullptr;
    bool ours = ZqTakeFromOldHolder(win, oldCwin, cwin, mgrPtr, content);
    if (ours && content->containerPtr == container && container->window != nullptr) {
	/* Letting go of the old manager or container cleared it. */
	win->maintainerPtr = cwin != win->parentPtr ? cwin : nullptr;
	return true;
    }
    if (content->containerPtr == container && container->window != nullptr) {
	unlink(content);
    }
    if (content->containerPtr == nullptr) {
	ZqGeomLetGo(win, mgrPtr, content);
    }
    return false;
}

/* The windows of the container's content, in list order. */
template <typename Record>
std::vector<Zq_Window *> ZqContentWindows(Record *container)
{
    std::vector<Zq_Window *> windows;
    for (Record *c = container->contentPtr; c; c = c->nextPtr) {
	windows.push_back(c->window);
    }
    return windows;
}

/*
 * Drops every content window of the container at once: each is unmapped,
 * no longer managed, and no longer names the container as maintaining it.
 * Every record lets go of its window before the first unmapping runs
 * bindings, so a window they hand to another holder keeps it.
 */
template <typename Record>
void ZqDropAllContent(Record *container, const Zq_GeomMgr *mgrPtr)
{
    std::vector<Zq_Window *> windows = ZqContentWindows(container);
    Record *next;
    for (Record *c = container->contentPtr; c; c = next) {
	next = c->nextPtr;
	ZqGeomLetGo(c->window, mgrPtr, c);
	c->containerPtr = nullptr;
	c->nextPtr = nullptr;
	if constexpr (requires { c->prevPtr; }) {
	    c->prevPtr = nullptr;
	}
    }
    container->contentPtr = nullptr;
    ZqGeomReleaseContent(windows, container->window, true);
}

/*
 * The record of a destroyed window leaves the display's table, its
 * scheduled and running arrangements end, and it is freed once no caller
 * holds it any more.
 */
template <typename Record>
void ZqRetireRecord(Record *r, Tcl_HashTable *table, unsigned requestedFlag,
	Tcl_IdleProc *arrange, Tcl_FreeProc *freeProc)
{
    if (Tcl_HashEntry *entry = Tcl_FindHashEntry(table, r->window)) {
	Tcl_DeleteHashEntry(entry);
    }
    if (r->flags & requestedFlag) {
	ZqCancelGeometryIdle(arrange, r);
	r->flags &= ~requestedFlag;
    }
    ZqAbortArrange(r);
    r->window = nullptr;
    Tcl_EventuallyFree(r, freeProc);
}

/*
 * Structure events of a window that is a container or content of the
 * manager: size, border and map changes schedule arrangements, an unmap
 * unmaps the content, a destroy goes to destroyed(record).
 */
template <typename Record>
void ZqContainerStructureEvent(Record *r, XEvent *eventPtr, unsigned requestedFlag,
	void (*schedule)(Record *), void (*destroyed)(Record *))
{
    switch (eventPtr->type) {
    case ConfigureNotify:
	if (r->contentPtr) {
	    schedule(r);
	}
	if (r->containerPtr && !(r->containerPtr->flags & requestedFlag)
		&& r->doubleBw != 2 * r->window->changes.border_width) {
	    r->doubleBw = 2 * r->window->changes.border_width;
	    schedule(r->containerPtr);
	}
	break;
    case DestroyNotify:
	destroyed(r);
	break;
    case MapNotify:
	if (r->contentPtr) {
	    schedule(r);
	}
	break;
    case UnmapNotify:
	ZqGeomUnmapAll(ZqContentWindows(r));
	break;
    default:
	break;
    }
}

#endif
