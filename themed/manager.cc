/*
 * manager.cc --
 *
 *	The content manager of the themed containers: the list of content
 *	windows, the geometry-manager procedures the core calls, the idle
 *	recomputation of size and placement, and index and ancestry checks.
 *
 *	Mapping, unmapping, moving and resizing a window run its bindings at
 *	once, and so does changing a container's internal border; any of those
 *	scripts may destroy a content window, the container or the manager.
 *	So the manager is freed through Tcl_EventuallyFree and kept alive
 *	around such calls, content is found again by window afterwards, and
 *	nothing of a deleted manager is touched.
 */

#include "manager.h"
#include "errors.h"
#include "value_objs.h"
#include "../core/geometry.h"

#include <cstring>
#include <vector>

/* Bits of a manager's flags. */
enum : unsigned {
    kRecomputeScheduled = 0x1,
    kSizeRequired = 0x2,
    kPlaceRequired = 0x4,
    kDeleted = 0x8, /* Zqs_DeleteManager ran; the record awaits its release */
};

enum : unsigned {
    kContentMapped = 0x1
};

struct Zqs_Content {
    Zq_Window *window;
    Zqs_Manager *manager;
    void *clientData;
    unsigned flags;
};

struct Zqs_Manager {
    const Zqs_ManagerSpec *spec;
    void *managerData;
    Zq_Window *container;
    unsigned flags;
    Tcl_Size count;
    Zqs_Content **content;
};

namespace {

void RecomputeLayout(void *clientData);
void ContentEventHandler(void *clientData, XEvent *eventPtr);

/*
 * Keeps the manager, its widget record and its container window alive
 * across calls that run scripts.
 */
class ManagerHold {
public:
    explicit ManagerHold(Zqs_Manager *mgr)
	: mgr_(mgr), data_(mgr->managerData), container_(mgr->container)
    {
	Tcl_Preserve(mgr_);
	Tcl_Preserve(data_);
	Tcl_Preserve(container_);
    }
    ~ManagerHold()
    {
	Tcl_Release(container_);
	Tcl_Release(data_);
	Tcl_Release(mgr_);
    }
    ManagerHold(const ManagerHold &) = delete;
    ManagerHold &operator=(const ManagerHold &) = delete;
    bool Deleted() const { return mgr_->flags & kDeleted; }

private:
    Zqs_Manager *mgr_;
    void *data_;
    Zq_Window *container_;
};

/* Keeps a window record alive while scripts may destroy the window. */
class WindowHold {
public:
    explicit WindowHold(Zq_Window *win)
	: win_(win) { Tcl_Preserve(win_); }
    ~WindowHold() { Tcl_Release(win_); }
    WindowHold(const WindowHold &) = delete;
    WindowHold &operator=(const WindowHold &) = delete;
    bool Dead() const { return win_->flags & ZQ_ALREADY_DEAD; }

private:
    Zq_Window *win_;
};

/* Registers the idle recomputation once and adds the bit to do there. */
void Schedule(Zqs_Manager *mgr, unsigned bit)
{
    if (mgr->flags & kDeleted) {
	return;
    }
    if (!(mgr->flags & kRecomputeScheduled)) {
	Tcl_DoWhenIdle(RecomputeLayout, mgr);
	mgr->flags |= kRecomputeScheduled;
    }
    mgr->flags |= bit;
}

/* Runs the placement procedure and clears the placement bit. */
void PlaceContent(Zqs_Manager *mgr)
{
    mgr->flags &= ~kPlaceRequired;
    mgr->spec->placeContentProc(mgr->managerData);
}

void RecomputeLayout(void *clientData)
{
    auto *mgr = static_cast<Zqs_Manager *>(clientData);
    ManagerHold hold(mgr);
    mgr->flags &= ~kRecomputeScheduled;
    if (mgr->flags & kSizeRequired) {
	int width = 1, height = 1;
	mgr->flags &= ~kSizeRequired;
	int request = mgr->spec->sizeProc(mgr->managerData, &width, &height);
	if (hold.Deleted()) {
	    return;
	}
	if (request) {
	    Zq_GeometryRequest(mgr->container, width, height);
	    Schedule(mgr, kPlaceRequired);
	}
    }
    if ((mgr->flags & kPlaceRequired) && !(mgr->flags & kRecomputeScheduled)) {
	PlaceContent(mgr);
    }
}

/* The window's content record in its manager's list, or null. */
Zqs_Content *FindContent(Zqs_Manager *mgr, Zq_Window *win)
{
    Tcl_Size index = Zqs_ContentIndex(mgr, win);
    return index < 0 ? nullptr : mgr->content[index];
}

/* The content windows whose mapped mark is set, in order. */
std::vector<Zq_Window *> MappedContent(Zqs_Manager *mgr)
{
    std::vector<Zq_Window *> windows;
    for (Tcl_Size i = 0; i < mgr->count; i++) {
	if (mgr->content[i]->flags & kContentMapped) {
	    windows.push_back(mgr->content[i]->window);
	}
    }
    return windows;
}

std::vector<Zq_Window *> AllContent(Zqs_Manager *mgr)
{
    std::vector<Zq_Window *> windows;
    for (Tcl_Size i = 0; i < mgr->count; i++) {
	windows.push_back(mgr->content[i]->window);
    }
    return windows;
}

/*
 * Maps (or unmaps) each window that is still content when its turn comes;
 * the bindings each call runs may change the list or delete the manager.
 */
void MapEach(Zqs_Manager *mgr, const std::vector<Zq_Window *> &windows, bool map)
{
    ManagerHold hold(mgr);
    for (Zq_Window *win : windows) {
	if (hold.Deleted()) {
	    return;
	}
	Zqs_Content *c = FindContent(mgr, win);
	if (c == nullptr || (map && !(c->flags & kContentMapped))) {
	    continue;
	}
	if (map) {
	    Zq_MapWindow(win);
	} else {
	    Zq_UnmapWindow(win);
	}
    }
}

void ManagerEventHandler(void *clientData, XEvent *eventPtr)
{
    auto *mgr = static_cast<Zqs_Manager *>(clientData);
    switch (eventPtr->type) {
    case ConfigureNotify: {
	ManagerHold hold(mgr);
	PlaceContent(mgr);
	break;
    }
    case MapNotify:
	MapEach(mgr, MappedContent(mgr), true);
	break;
    case UnmapNotify:
	MapEach(mgr, AllContent(mgr), false);
	break;
    default:
	break;
    }
}

void ContentEventHandler(void *clientData, XEvent *eventPtr)
{
    auto *content = static_cast<Zqs_Content *>(clientData);
    if (eventPtr->type == DestroyNotify) {
	Zqs_Manager *mgr = content->manager;
	mgr->spec->geomMgr.lostContentProc(mgr, content->window);
    }
}

/*
 * Takes the content at the index out of the list: the widget hears of it
 * first, then the window stops being maintained and is unmapped. The
 * widget's procedure may run bindings that move the content or remove it
 * themselves, so it is found again by its window afterwards. The window's
 * own manager field is left to the caller.
 */
void RemoveContent(Zqs_Manager *mgr, Tcl_Size index)
{
    ManagerHold hold(mgr);
    Zq_Window *leaving = mgr->content[index]->window;
    mgr->spec->contentRemovedProc(mgr->managerData, index);
    if (hold.Deleted()) {
	return; /* the procedure's bindings deleted the manager, which removed every content */
    }
    index = Zqs_ContentIndex(mgr, leaving);
    if (index < 0) {
	return;
    }
    Zqs_Content *c = mgr->content[index];
    std::memmove(mgr->content + index, mgr->content + index + 1,
	    sizeof(Zqs_Content *) * (mgr->count - index - 1));
    mgr->count--;
    Zq_Window *win = c->window;
    Zq_DeleteEventHandler(win, StructureNotifyMask, ContentEventHandler, c);
    Tcl_Free(c);
    Schedule(mgr, kSizeRequired);
    if (!(win->flags & ZQ_ALREADY_DEAD)) {
	WindowHold winHold(win);
	Zq_UnmaintainGeometry(win, mgr->container);
	Zq_UnmapWindow(win);
    }
}

void FreeManager(void *blockPtr)
{
    auto *mgr = static_cast<Zqs_Manager *>(blockPtr);
    Tcl_Free(mgr->content);
    Tcl_Free(mgr);
}

/*
 * Whether the window is the container or one of its ancestors: placing it
 * inside the container would move the container along with it, and the
 * two would chase each other for ever.
 */
bool IsAncestor(Zq_Window *win, Zq_Window *container)
{
    for (Zq_Window *w = container; w; w = Zq_Parent(w)) {
	if (w == win) {
	    return true;
	}
    }
    return false;
}

/* Whether the window is a top-level window (the start of a hierarchy). */
bool IsTop(Zq_Window *win)
{
    return Zq_IsTopLevel(win) || (win->flags & ZQ_TOP_HIERARCHY);
}

} // namespace

extern "C" {

void ZqsManagerRequestProc(void *clientData, Zq_Window *win)
{
    auto *mgr = static_cast<Zqs_Manager *>(clientData);
    Tcl_Size index = Zqs_ContentIndex(mgr, win);
    if (index < 0) {
	return;
    }
    if (mgr->spec->contentRequestProc(mgr->managerData, index, Zq_ReqWidth(win),
		Zq_ReqHeight(win))) {
	Schedule(mgr, kSizeRequired);
    }
}

void ZqsManagerLostContentProc(void *clientData, Zq_Window *win)
{
    auto *mgr = static_cast<Zqs_Manager *>(clientData);
    Tcl_Size index = Zqs_ContentIndex(mgr, win);
    if (index >= 0) {
	RemoveContent(mgr, index);
    }
}

Zqs_Manager *Zqs_CreateManager(const Zqs_ManagerSpec *spec, void *managerData,
	Zq_Window *container)
{
    auto *mgr = static_cast<Zqs_Manager *>(Tcl_Alloc(sizeof(Zqs_Manager)));
    *mgr = {spec, managerData, container, 0, 0, nullptr};
    Zq_CreateEventHandler(container, StructureNotifyMask, ManagerEventHandler, mgr);
    return mgr;
}

void Zqs_DeleteManager(Zqs_Manager *mgr)
{
    Zq_DeleteEventHandler(mgr->container, StructureNotifyMask, ManagerEventHandler, mgr);
    {
	ManagerHold hold(mgr);
	while (mgr->count > 0) {
	    Zq_Window *win = mgr->content[mgr->count - 1]->window;
	    WindowHold winHold(win);
	    RemoveContent(mgr, mgr->count - 1);
	    ZqGeomLetGo(win, &mgr->spec->geomMgr, mgr);
	}
	if (mgr->flags & kRecomputeScheduled) {
	    Tcl_CancelIdleCall(RecomputeLayout, mgr);
	}
	mgr->flags = kDeleted;
    }
    Tcl_EventuallyFree(mgr, FreeManager);
}

int Zqs_InsertContent(Zqs_Manager *mgr, Tcl_Size index, Zq_Window *win, void *clientData)
{
    if (index < 0 || index > mgr->count) {
	index = mgr->count;
    }
    auto *c = static_cast<Zqs_Content *>(Tcl_Alloc(sizeof(Zqs_Content)));
    *c = {win, mgr, clientData, 0};
    mgr->content = static_cast<Zqs_Content **>(
	    Tcl_Realloc(mgr->content, sizeof(Zqs_Content *) * (mgr->count + 1)));
    std::memmove(mgr->content + index + 1, mgr->content + index,
	    sizeof(Zqs_Content *) * (mgr->count - index));
    mgr->content[index] = c;
    mgr->count++;
    if (mgr->spec->contentInsertedProc) {
	mgr->spec->contentInsertedProc(mgr->managerData, index);
    }
    /* Watched before the old manager lets go, which may destroy the window. */
    Zq_CreateEventHandler(win, StructureNotifyMask, ContentEventHandler, c);
    ManagerHold hold(mgr);
    WindowHold winHold(win);
    bool ours = ZqManageGeometry(win, &mgr->spec->geomMgr, mgr);
    if (hold.Deleted()) {
	ZqGeomLetGo(win, &mgr->spec->geomMgr, mgr);
	return 0;
    }
    /*
     * The bindings may have destroyed the window, removed it, or given it
     * to another holder (whose taking removed it here): the list and the
     * window's manager are made to agree.
     */
    Tcl_Size at = Zqs_ContentIndex(mgr, win);
    if (ours && at >= 0) {
	Schedule(mgr, kSizeRequired);
	return 1;
    }
    if (ours) {
	ZqGeomLetGo(win, &mgr->spec->geomMgr, mgr);
    } else if (at >= 0) {
	RemoveContent(mgr, at);
    }
    return 0;
}

void Zqs_ForgetContent(Zqs_Manager *mgr, Tcl_Size index)
{
    Zq_Window *win = mgr->content[index]->window;
    WindowHold winHold(win);
    const Zq_GeomMgr *ours = &mgr->spec->geomMgr;
    RemoveContent(mgr, index);
    /*
     * Bindings run meanwhile may have handed the window to another manager,
     * or deleted this one (then only its address is compared).
     */
    ZqGeomLetGo(win, ours, mgr);
}

void Zqs_ReorderContent(Zqs_Manager *mgr, Tcl_Size fromIndex, Tcl_Size toIndex)
{
    Zqs_Content *moved = mgr->content[fromIndex];
    if (fromIndex < toIndex) {
	std::memmove(mgr->content + fromIndex, mgr->content + fromIndex + 1,
		sizeof(Zqs_Content *) * (toIndex - fromIndex));
    } else if (fromIndex > toIndex) {
	std::memmove(mgr->content + toIndex + 1, mgr->content + toIndex,
		sizeof(Zqs_Content *) * (fromIndex - toIndex));
    }
    mgr->content[toIndex] = moved;
    Schedule(mgr, kSizeRequired);
}

void Zqs_PlaceContent(Zqs_Manager *mgr, Tcl_Size index, int x, int y, int width, int height)
{
    Zqs_Content *c = mgr->content[index];
    Zq_Window *win = c->window;
    c->flags |= kContentMapped;
    ManagerHold hold(mgr);
    WindowHold winHold(win);
    Zq_MaintainGeometry(win, mgr->container, x, y, width < 0 ? 0 : width,
	    height < 0 ? 0 : height);
    if (hold.Deleted() || winHold.Dead() || FindContent(mgr, win) == nullptr) {
	return;
    }
    if (Zq_IsMapped(mgr->container)) {
	Zq_MapWindow(win);
    }
}

void Zqs_UnmapContent(Zqs_Manager *mgr, Tcl_Size index)
{
    Zqs_Content *c = mgr->content[index];
    Zq_Window *win = c->window;
    c->flags &= ~kContentMapped;
    ManagerHold hold(mgr);
    WindowHold winHold(win);
    Zq_UnmaintainGeometry(win, mgr->container);
    if (!winHold.Dead()) {
	Zq_UnmapWindow(win);
    }
}

int Zqs_ContentMapped(Zqs_Manager *mgr, Tcl_Size index)
{
    return (mgr->content[index]->flags & kContentMapped) != 0;
}

void Zqs_ManagerLayoutChanged(Zqs_Manager *mgr)
{
    Schedule(mgr, kPlaceRequired);
}

void Zqs_ManagerSizeChanged(Zqs_Manager *mgr)
{
    Schedule(mgr, kSizeRequired);
}

Tcl_Size Zqs_NumberContent(Zqs_Manager *mgr)
{
    return mgr->count;
}

Tcl_Obj *ZqsContentWindowList(Zqs_Manager *mgr)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Tcl_Size i = 0; i < mgr->count; i++) {
	Tcl_ListObjAppendElement(nullptr, list, Zq_NewWindowObj(Zqs_ContentWindow(mgr, i)));
    }
    return list;
}

void *Zqs_ContentData(Zqs_Manager *mgr, Tcl_Size index)
{
    return mgr->content[index]->clientData;
}

Zq_Window *Zqs_ContentWindow(Zqs_Manager *mgr, Tcl_Size index)
{
    return mgr->content[index]->window;
}

Tcl_Size Zqs_ContentIndex(Zqs_Manager *mgr, Zq_Window *win)
{
    for (Tcl_Size i = 0; i < mgr->count; i++) {
	if (mgr->content[i]->window == win) {
	    return i;
	}
    }
    return -1;
}

int Zqs_GetContentIndexFromObj(Tcl_Interp *interp, Zqs_Manager *mgr, Tcl_Obj *objPtr,
	int lastOK, Tcl_Size *indexPtr)
{
    const char *string = Tcl_GetString(objPtr);
    Tcl_WideInt index;
    if (ZqGetIntForIndex(objPtr, mgr->count - 1, lastOK != 0, &index) == TCL_OK) {
	if (index < 0 || index > mgr->count || (index == mgr->count && !lastOK)) {
	    ZqSetError(interp, {"ZQS", "MANAGED", "INDEX"},
		    "Managed window index \"%s\" out of bounds", string);
	    return TCL_ERROR;
	}
	*indexPtr = static_cast<Tcl_Size>(index);
	return TCL_OK;
    }
    if (string[0] == '.') {
	if (Zq_Window *win = Zq_NameToWindow(nullptr, string, mgr->container)) {
	    Tcl_Size found = Zqs_ContentIndex(mgr, win);
	    if (found >= 0) {
		*indexPtr = found;
		return TCL_OK;
	    }
	    ZqSetError(interp, {"ZQS", "MANAGED", "MANAGER"}, "%s is not managed by %s",
		    string, Zq_PathName(mgr->container));
	    return TCL_ERROR;
	}
    }
    ZqSetError(interp, {"ZQS", "MANAGED", "SPEC"}, "Invalid managed window specification %s",
	    string);
    return TCL_ERROR;
}

int Zqs_Maintainable(Tcl_Interp *interp, Zq_Window *win, Zq_Window *container)
{
    Zq_Window *parent = Zq_Parent(win);
    if (!IsTop(win) && !IsAncestor(win, container)) {
	if (parent == container) {
	    return 1;
	}
	for (Zq_Window *w = container; w && !IsTop(w); w = Zq_Parent(w)) {
	    if (Zq_Parent(w) == parent) {
		return 1;
	    }
	}
    }
    ZqSetError(interp, {"ZQS", "GEOMETRY", "MAINTAINABLE"},
	    "cannot add \"%s\" as content of \"%s\"", Zq_PathName(win), Zq_PathName(container));
    return 0;
}

} // extern "C"

int ZqsContentLostError(Tcl_Interp *interp, const char *pathName, const char *verb)
{
    ZqSetError(interp, {"ZQS", "GEOMETRY", "LOST"},
	    "can't %s \"%s\": its old manager's bindings destroyed or took it", verb, pathName);
    return TCL_ERROR;
}
