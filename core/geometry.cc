/*
 * geometry.cc --
 *
 *	The protocol every geometry manager shares: the manager of a window,
 *	requested sizes, internal borders and minimum sizes, container claims,
 *	the container rules, and maintained geometry (keeping a window in
 *	place inside a container that is not its parent).
 *
 *	Sections: manager and size requests; claims and container rules;
 *	maintained geometry; shared helpers.
 */

#include "geometry.h"
#include "widget_utils.h"
#include "errors.h"
#include "window.h"
#include "display.h"
#include "x_limits.h"
#include "preserve.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

struct MaintainedContainer;

/* One maintained content window of a container. */
struct MaintainedContent {
    Zq_Window *content;
    Zq_Window *container;
    int x, y, width, height;
    MaintainedContent *next;
};

/* Every maintained content of one container on one display. */
struct MaintainedContainer {
    Zq_Window *container;
    Zq_Window *watchTop; /* first window upward without our handler */
    int checkPending;
    MaintainedContent *contents;
};

void MaintainContainerProc(void *clientData, XEvent *eventPtr);
void MaintainContentProc(void *clientData, XEvent *eventPtr);
void MaintainCheckProc(void *clientData);

void EnsureTable(ZqDisplay *dispPtr)
{
    if (!dispPtr->maintainReady) {
	Tcl_InitHashTable(&dispPtr->maintainedWindows, TCL_ONE_WORD_KEYS);
	dispPtr->maintainReady = 1;
    }
}

MaintainedContainer *FindRecord(Zq_Window *container)
{
    ZqDisplay *dispPtr = container->dispPtr;
    EnsureTable(dispPtr);
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&dispPtr->maintainedWindows, container);
    return entry ? static_cast<MaintainedContainer *>(Tcl_GetHashValue(entry)) : nullptr;
}

/* The entry of a content in its container's record, or null. */
MaintainedContent *FindEntry(Zq_Window *container, Zq_Window *content)
{
    MaintainedContainer *rec = FindRecord(container);
    MaintainedContent *e = rec ? rec->contents : nullptr;
    while (e && e->content != content) {
	e = e->next;
    }
    return e;
}

/*
 * After a call that ran bindings: whether both windows live and the
 * content is still kept in place by this container.
 */
bool StillMaintained(Zq_Window *content, Zq_Window *container)
{
    return !(content->flags & ZQ_ALREADY_DEAD) && !(container->flags & ZQ_ALREADY_DEAD)
	    && content->maintainerPtr == container;
}

/*
 * Translates (x, y) from the container's inside into the content's parent
 * and says whether every window passed on the way is mapped.
 */
bool TranslateToParent(Zq_Window *content, Zq_Window *container, int *xPtr, int *yPtr)
{
    bool shown = true;
    for (Zq_Window *w = container; w && w != content->parentPtr; w = w->parentPtr) {
	*xPtr += w->changes.x + w->changes.border_width;
	*yPtr += w->changes.y + w->changes.border_width;
	if (!(w->flags & ZQ_MAPPED)) {
	    shown = false;
	}
    }
    return shown;
}

void ShowOrHide(Zq_Window *content, bool shown)
{
    if (shown) {
	Zq_MapWindow(content);
    } else {
	Zq_UnmapWindow(content);
    }
}

/* Installs the record's handler on the chain from watchTop to the parent. */
void WatchChain(MaintainedContainer *rec, Zq_Window *container, Zq_Window *parent)
{
    bool passed = false;
    for (Zq_Window *w = container; w && w != parent; w = w->parentPtr) {
	if (w == rec->watchTop) {
	    passed = true;
	}
	if (passed) {
	    Zq_CreateEventHandler(w, StructureNotifyMask, MaintainContainerProc, rec);
	    rec->watchTop = w->parentPtr;
	}
    }
}

/* Deletes a container record whose list became empty. */
void DropRecord(Zq_Window *container, MaintainedContainer *rec)
{
    for (Zq_Window *w = container; w; w = w->parentPtr) {
	Zq_DeleteEventHandler(w, StructureNotifyMask, MaintainContainerProc, rec);
	if (w == rec->watchTop) {
	    break;
	}
    }
    if (rec->checkPending) {
	Tcl_CancelIdleCall(MaintainCheckProc, rec);
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&container->dispPtr->maintainedWindows, container);
    if (entry) {
	Tcl_DeleteHashEntry(entry);
    }
    Tcl_Free(rec);
}

void MaintainContentProc(void *clientData, XEvent *eventPtr)
{
    auto *entry = static_cast<MaintainedContent *>(clientData);
    if (eventPtr->type == DestroyNotify) {
	Zq_UnmaintainGeometry(entry->content, entry->container);
    }
}

void MaintainContainerProc(void *clientData, XEvent *eventPtr)
{
    auto *rec = static_cast<MaintainedContainer *>(clientData);
    switch (eventPtr->type) {
    case UnmapNotify:
    case MapNotify:
    case ConfigureNotify:
	if (!rec->checkPending) {
	    rec->checkPending = 1;
	    Tcl_DoWhenIdle(MaintainCheckProc, rec);
	}
	break;
    case DestroyNotify: {
	/*
	 * Each call may free the record with its last entry, and unmapping
	 * the content runs bindings that may change the list: the record is
	 * looked up again every time.
	 */
	Zq_Window *container = rec->container;
	while ((rec = FindRecord(container)) != nullptr) {
	    Zq_UnmaintainGeometry(rec->contents->content, container);
	}
	break;
    }
    default:
	break;
    }
}

/*
 * Moves, shows or hides every content after its container or an ancestor
 * changed. Each step runs bindings, which may end maintenance, destroy
 * windows or free the record: the contents are taken first (held), and
 * each is looked up again before its step.
 */
void MaintainCheckProc(void *clientData)
{
    auto *rec = static_cast<MaintainedContainer *>(clientData);
    rec->checkPending = 0;
    Zq_Window *container = rec->container;
    ZqPreserved keepContainer(container);
    std::vector<Zq_Window *> contents;
    for (MaintainedContent *e = rec->contents; e; e = e->next) {
	contents.push_back(e->content);
	Tcl_Preserve(e->content);
    }
    for (Zq_Window *content : contents) {
	MaintainedContent *e = (container->flags & ZQ_ALREADY_DEAD) ? nullptr
								    : FindEntry(container, content);
	if (e == nullptr || (content->flags & ZQ_ALREADY_DEAD)) {
	    continue;
	}
	int x = e->x, y = e->y;
	bool shown = TranslateToParent(content, container, &x, &y);
	if (x != content->changes.x || y != content->changes.y) {
	    Zq_MoveWindow(content, x, y);
	    if (FindEntry(container, content) == nullptr || (content->flags & ZQ_ALREADY_DEAD)
		    || (container->flags & ZQ_ALREADY_DEAD)) {
		continue;
	    }
	}
	ShowOrHide(content, shown);
    }
    for (Zq_Window *content : contents) {
	Tcl_Release(content);
    }
}

} // namespace

/* ---------------------------------------------------------------- */
/* Manager and size requests                                        */
/* ---------------------------------------------------------------- */

/*
 * The new manager is recorded before the old one's lost-content procedure
 * runs. That procedure unmaps the window, and the bindings this runs see
 * the window's true manager: the new manager letting go of its record
 * there (its cleanup clears the window's manager), or another manager
 * taking the window (the new one is then told in its turn), is what the
 * window keeps afterwards. The window and both records are held until the
 * hand-over ends; the answer says whether the window came out alive and
 * still managed by (mgrPtr, clientData). A dying window takes no new
 * manager and tells its old one nothing: the old manager learns of the
 * death from its own handlers.
 */
bool ZqManageGeometry(Zq_Window *win, const Zq_GeomMgr *mgrPtr, void *clientData)
{
    if (win->flags & ZQ_ALREADY_DEAD) {
	if (mgrPtr == nullptr) {
	    win->geomMgrPtr = nullptr;
	    win->geomData = nullptr;
	}
	return false;
    }
    ZqPreserved keepWin(win), keepNew(clientData);
    const Zq_GeomMgr *old = win->geomMgrPtr;
    void *oldData = win->geomData;
    win->geomMgrPtr = mgrPtr;
    win->geomData = clientData;
    if (old && mgrPtr && (old != mgrPtr || oldData != clientData) && old->lostContentProc) {
	ZqPreserved keepOld(oldData);
	old->lostContentProc(oldData, win);
    }
    return mgrPtr == nullptr ? !(win->flags & ZQ_ALREADY_DEAD)
			     : ZqGeomManagedBy(win, mgrPtr, clientData);
}

void ZqGeomLetGo(Zq_Window *win, const Zq_GeomMgr *mgrPtr, const void *clientData)
{
    if (win->geomMgrPtr == mgrPtr && win->geomData == clientData) {
	win->geomMgrPtr = nullptr;
	win->geomData = nullptr;
    }
}

/*
 * The manager's request procedure may run scripts (a canvas re-places its
 * window at once): the window and the manager's record are held meanwhile.
 * A dying window's request reaches nobody.
 */
bool ZqRequestGeometry(Zq_Window *win, int reqWidth, int reqHeight)
{
    /* No X window is larger; managers then sum requests without overflow. */
    reqWidth = static_cast<int>(ZqXSize(reqWidth));
    reqHeight = static_cast<int>(ZqXSize(reqHeight));
    bool dead = win->flags & ZQ_ALREADY_DEAD;
    if (reqWidth == win->reqWidth && reqHeight == win->reqHeight) {
	return !dead;
    }
    win->reqWidth = reqWidth;
    win->reqHeight = reqHeight;
    const Zq_GeomMgr *mgrPtr = win->geomMgrPtr;
    if (dead || mgrPtr == nullptr || mgrPtr->requestProc == nullptr) {
	return !dead;
    }
    ZqPreserved keepWin(win), keepMgr(win->geomData);
    mgrPtr->requestProc(win->geomData, win);
    return !(win->flags & ZQ_ALREADY_DEAD);
}

bool ZqGeomManagedBy(const Zq_Window *win, const Zq_GeomMgr *mgrPtr, const void *clientData)
{
    return !(win->flags & ZQ_ALREADY_DEAD) && win->geomMgrPtr == mgrPtr
	    && win->geomData == clientData;
}

bool ZqTakeFromOldHolder(Zq_Window *win, Zq_Window *oldCwin, Zq_Window *cwin,
	const Zq_GeomMgr *mgrPtr, void *clientData)
{
    if (oldCwin == nullptr || oldCwin == win->parentPtr || oldCwin == cwin) {
	return ZqManageGeometry(win, mgrPtr, clientData);
    }
    return ZqUnmaintainGeometry(win, oldCwin) && ZqGeomManagedBy(win, mgrPtr, clientData);
}

extern "C" {

void Zq_ManageGeometry(Zq_Window *win, const Zq_GeomMgr *mgrPtr, void *clientData)
{
    (void)ZqManageGeometry(win, mgrPtr, clientData);
}

void Zq_GeometryRequest(Zq_Window *win, int reqWidth, int reqHeight)
{
    (void)ZqRequestGeometry(win, reqWidth, reqHeight);
}

void Zq_SetInternalBorderEx(Zq_Window *win, int left, int right, int top, int bottom)
{
    int *fields[4] = {&win->internalBorderLeft, &win->internalBorderRight,
	    &win->internalBorderTop, &win->internalBorderBottom};
    int values[4] = {left, right, top, bottom};
    bool changed = false;
    for (int i = 0; i < 4; i++) {
	int v = values[i] < 0 ? 0 : values[i];
	if (*fields[i] != v) {
	    *fields[i] = v;
	    changed = true;
	}
    }
    if (changed) {
	ZqDoConfigureNotify(win);
    }
}

void Zq_SetInternalBorder(Zq_Window *win, int width)
{
    Zq_SetInternalBorderEx(win, width, width, width, width);
}

void Zq_SetMinimumRequestSize(Zq_Window *win, int minWidth, int minHeight)
{
    if (win->minReqWidth == minWidth && win->minReqHeight == minHeight) {
	return;
    }
    win->minReqWidth = minWidth;
    win->minReqHeight = minHeight;
    Zq_ResizeWindow(win, win->changes.width, win->changes.height);
}

} // extern "C"

/* ---------------------------------------------------------------- */
/* Claims and container rules                                       */
/* ---------------------------------------------------------------- */

int ZqClaimGeometryContainer(Tcl_Interp *interp, Zq_Window *container, const char *name)
{
    if (container->geomMgrName == nullptr) {
	size_t len = std::strlen(name) + 1;
	container->geomMgrName = static_cast<char *>(Tcl_Alloc(len));
	std::memcpy(container->geomMgrName, name, len);
	return TCL_OK;
    }
    if (std::strcmp(container->geomMgrName, name) == 0) {
	return TCL_OK;
    }
    ZqSetError(interp, {"ZQ", "GEOMETRY", "FIGHT"},
	    "cannot use geometry manager \"%s\" inside \"%s\": %s is already managing its content windows",
	    name, container->pathName, container->geomMgrName);
    return TCL_ERROR;
}

void ZqReleaseGeometryContainer(Zq_Window *container, const char *name)
{
    if (container->geomMgrName == nullptr) {
	return;
    }
    if (std::strcmp(container->geomMgrName, name) != 0) {
	Tcl_Panic("Trying to free %s from geometry manager %s", container->geomMgrName, name);
    }
    Tcl_Free(container->geomMgrName);
    container->geomMgrName = nullptr;
}

bool ZqGeomInsideParent(Zq_Window *content, Zq_Window *container)
{
    for (Zq_Window *w = container; w; w = w->parentPtr) {
	if (w == content->parentPtr) {
	    return true;
	}
	if (w->flags & ZQ_TOP_HIERARCHY) {
	    return false;
	}
    }
    return false;
}

bool ZqGeomWouldLoop(Zq_Window *content, Zq_Window *container)
{
    for (Zq_Window *w = container; w; w = w->maintainerPtr ? w->maintainerPtr : w->parentPtr) {
	if (w == content) {
	    return true;
	}
	if (w->flags & ZQ_TOP_HIERARCHY) {
	    return false;
	}
    }
    return false;
}

void ZqGeomLoopError(Tcl_Interp *interp, const char *contentName, Zq_Window *container)
{
    ZqSetError(interp, {"ZQ", "GEOMETRY", "LOOP"},
	    "can't put \"%s\" inside \"%s\": would cause management loop",
	    contentName, container->pathName);
}

int ZqGeomLostError(Tcl_Interp *interp, const char *verb, const char *contentName)
{
    ZqSetError(interp, {"ZQ", "GEOMETRY", "LOST"},
	    "can't %s \"%s\": its old manager's bindings destroyed or took it", verb, contentName);
    return TCL_ERROR;
}

/* ---------------------------------------------------------------- */
/* Maintained geometry                                              */
/* ---------------------------------------------------------------- */

namespace {

/* Finds or makes the entry keeping the content in a container that is not its parent. */
MaintainedContent *MaintainEntry(Zq_Window *content, Zq_Window *container)
{
    ZqDisplay *dispPtr = container->dispPtr;
    EnsureTable(dispPtr);
    int isNew;
    Tcl_HashEntry *hent = Tcl_CreateHashEntry(&dispPtr->maintainedWindows, container, &isNew);
    MaintainedContainer *rec;
    if (isNew) {
	rec = static_cast<MaintainedContainer *>(Tcl_Alloc(sizeof(MaintainedContainer)));
	*rec = {container, container, 0, nullptr};
	Tcl_SetHashValue(hent, rec);
    } else {
	rec = static_cast<MaintainedContainer *>(Tcl_GetHashValue(hent));
    }
    MaintainedContent *entry = rec->contents;
    while (entry && entry->content != content) {
	entry = entry->next;
    }
    if (entry == nullptr) {
	entry = static_cast<MaintainedContent *>(Tcl_Alloc(sizeof(MaintainedContent)));
	*entry = {content, container, 0, 0, 0, 0, rec->contents};
	rec->contents = entry;
	Zq_CreateEventHandler(content, StructureNotifyMask, MaintainContentProc, entry);
	WatchChain(rec, container, content->parentPtr);
    }
    return entry;
}

/* What PlaceMaintained does with the mapping once the content is in place. */
enum class Showing {
    kMap,
    kUnmap,
    kMapOrLeave
};

/*
 * Moves and resizes the content (x, y in its parent) and then maps or
 * unmaps it; says whether it is still kept there by the same manager.
 */
bool PlaceMaintained(Zq_Window *content, Zq_Window *container, const int (&g)[4], Showing show)
{
    const Zq_GeomMgr *mgrPtr = content->geomMgrPtr;
    void *mgrData = content->geomData;
    auto stillHere = [&] {
	return StillMaintained(content, container) && content->geomMgrPtr == mgrPtr
		&& content->geomData == mgrData;
    };
    if (g[0] != content->changes.x || g[1] != content->changes.y
	    || g[2] != content->changes.width || g[3] != content->changes.height) {
	Zq_MoveResizeWindow(content, g[0], g[1], g[2], g[3]);
	if (!stillHere()) {
	    return false;
	}
    }
    if (show != Showing::kMapOrLeave || (container->flags & ZQ_MAPPED)) {
	ShowOrHide(content, show != Showing::kUnmap);
    }
    return stillHere();
}

} // namespace

/*
 * Moving, mapping and unmapping the content run its bindings at once,
 * which may destroy either window, end the maintenance or hand the
 * content to another manager: both windows and the manager's record are
 * held, and the answer says whether the content is still kept in the
 * container by the same manager. Dying windows are left alone, so no
 * record is made that their destruction would not clear.
 */
bool ZqMaintainGeometry(Zq_Window *content, Zq_Window *container, int x, int y, int width,
	int height)
{
    if ((content->flags & ZQ_ALREADY_DEAD) || (container->flags & ZQ_ALREADY_DEAD)) {
	return false;
    }
    content->maintainerPtr = container;
    ZqPreserved keepContent(content), keepContainer(container), keepMgr(content->geomData);
    if (container == content->parentPtr) {
	return PlaceMaintained(content, container, {x, y, width, height}, Showing::kMapOrLeave);
    }
    MaintainedContent *entry = MaintainEntry(content, container);
    entry->x = x;
    entry->y = y;
    entry->width = width;
    entry->height = height;
    bool shown = TranslateToParent(content, container, &x, &y);
    return PlaceMaintained(content, container, {x, y, width, height},
	    shown ? Showing::kMap : Showing::kUnmap);
}

namespace {

/*
 * Takes the content out of the container's record of maintained windows,
 * and drops the record with its last content. Runs no script.
 */
void DropMaintainEntry(Zq_Window *content, Zq_Window *container)
{
    MaintainedContainer *rec = FindRecord(container);
    if (rec == nullptr) {
	return;
    }
    MaintainedContent **link = &rec->contents;
    while (*link && (*link)->content != content) {
	link = &(*link)->next;
    }
    if (MaintainedContent *entry = *link) {
	*link = entry->next;
	Zq_DeleteEventHandler(content, StructureNotifyMask, MaintainContentProc, entry);
	Tcl_Free(entry);
	if (rec->contents == nullptr) {
	    DropRecord(container, rec);
	}
    }
}

/* Unmaps the content (held); says whether it lives after the bindings. */
bool UnmapHeld(Zq_Window *content, Zq_Window *container)
{
    if (content->flags & ZQ_ALREADY_DEAD) {
	return false;
    }
    ZqPreserved keepContent(content), keepContainer(container);
    Zq_UnmapWindow(content);
    return !(content->flags & ZQ_ALREADY_DEAD);
}

} // namespace

/*
 * Ends what ZqMaintainGeometry started. The content's maintaining
 * container is cleared only while it still names this container, so a
 * manager that already recorded a new container keeps it. The content is
 * unmapped last: its bindings run then, and may destroy either window
 * (both are held). Says whether the content still lives.
 */
bool ZqUnmaintainGeometry(Zq_Window *content, Zq_Window *container)
{
    if (content->maintainerPtr == container) {
	content->maintainerPtr = nullptr;
    }
    if (container == content->parentPtr) {
	return !(content->flags & ZQ_ALREADY_DEAD);
    }
    DropMaintainEntry(content, container);
    return UnmapHeld(content, container);
}

extern "C" {

void Zq_MaintainGeometry(Zq_Window *content, Zq_Window *container, int x, int y,
	int width, int height)
{
    (void)ZqMaintainGeometry(content, container, x, y, width, height);
}

void Zq_UnmaintainGeometry(Zq_Window *content, Zq_Window *container)
{
    (void)ZqUnmaintainGeometry(content, container);
}

} // extern "C"

bool ZqGeomHideMaintained(Zq_Window *content, Zq_Window *container)
{
    /*
     * The maintaining container stays as it is: the unmapping's bindings
     * may give the window to another container, whose manager then
     * records that one (or none) in its place.
     */
    if (container != content->parentPtr) {
	DropMaintainEntry(content, container);
    }
    return UnmapHeld(content, container);
}

/* ---------------------------------------------------------------- */
/* Shared helpers                                                   */
/* ---------------------------------------------------------------- */

void ZqGeomReleaseContent(const std::vector<Zq_Window *> &contents, Zq_Window *container,
	bool unmap)
{
    for (Zq_Window *win : contents) {
	Tcl_Preserve(win);
    }
    for (Zq_Window *win : contents) {
	if (win->flags & ZQ_ALREADY_DEAD) {
	    continue;
	}
	if (win->parentPtr != container) {
	    Zq_UnmaintainGeometry(win, container);
	}
	if (win->maintainerPtr == container) {
	    win->maintainerPtr = nullptr;
	}
	if (unmap && !(win->flags & ZQ_ALREADY_DEAD)) {
	    Zq_UnmapWindow(win);
	}
    }
    for (Zq_Window *win : contents) {
	Tcl_Release(win);
    }
}

void ZqGeomUnmapAll(const std::vector<Zq_Window *> &windows)
{
    for (Zq_Window *win : windows) {
	Tcl_Preserve(win);
    }
    for (Zq_Window *win : windows) {
	if (!(win->flags & ZQ_ALREADY_DEAD)) {
	    Zq_UnmapWindow(win);
	}
    }
    for (Zq_Window *win : windows) {
	Tcl_Release(win);
    }
}

Tcl_Obj *ZqPadObj(int first, int total)
{
    if (total == 2 * first) {
	return Tcl_NewIntObj(first);
    }
    Tcl_Obj *pair[2] = {Tcl_NewIntObj(first), Tcl_NewIntObj(total - first)};
    return Tcl_NewListObj(2, pair);
}

Tcl_Obj *ZqGeomFormatDouble(double value)
{
    char buf[64];
    ZqFormatDouble(buf, sizeof buf, "%.4g", value);
    return Tcl_NewStringObj(buf, -1);
}
