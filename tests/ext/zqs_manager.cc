/*
 * zqs_manager.cc --
 *
 *	zqtest::manager: puts the themed content manager on a plain window, so
 *	tests drive every operation and read a log of the calls it makes to its
 *	container. The test container stacks its content top to bottom.
 */

#include "zqIntDecls.h"
#include "zqs.h"
#include "themed/manager.h"
#include "internal.h"
#include "registry.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

/* A test container: its manager and what its procedures were asked. */
struct TestContainer {
    // Also the record's key in containers, so it must still be set when DeleteContainer erases the
    // entry.
    Zq_Window *win;
    Zqs_Manager *mgr;
    // Entries are separated by single spaces and collect until the log subcommand reads and clears
    // them.
    std::string log;
    int request;  /* what the size procedure answers */
    bool deleted; /* the container went; the record awaits release */
};

// Holds a container from Create until DeleteContainer. A record can outlive its entry while a
// command still preserves it.
std::map<Zq_Window *, TestContainer *> containers;

void Log(TestContainer *tc, const std::string &entry)
{
    if (!tc->log.empty()) {
	tc->log += ' ';
    }
    tc->log += entry;
}

// The width is that of the widest content and the height is the sum. Contents of 30x10 and 50x20
// give 50x30, and no content gives 0x0.
int Size(void *data, int *w, int *h)
{
    auto *tc = static_cast<TestContainer *>(data);
    int width = 0, height = 0;
    for (Tcl_Size i = 0; i < ZQ_INTERNAL(Zqs_NumberContent)(tc->mgr); i++) {
	Zq_Window *c = ZQ_INTERNAL(Zqs_ContentWindow)(tc->mgr, i);
	width = std::max(width, Zq_ReqWidth(c));
	height += Zq_ReqHeight(c);
    }
    *w = width;
    *h = height;
    Log(tc, "size");
    // Set by the request subcommand, so a test can choose what the manager is told after the size
    // is computed.
    return tc->request;
}

// Gives each content its requested size at x 0, directly below the one before. With heights 10 and
// 20 the tops are at 0 and 10.
void Place(void *data)
{
    auto *tc = static_cast<TestContainer *>(data);
    Log(tc, "place");
    int y = 0;
    for (Tcl_Size i = 0; i < ZQ_INTERNAL(Zqs_NumberContent)(tc->mgr); i++) {
	Zq_Window *c = ZQ_INTERNAL(Zqs_ContentWindow)(tc->mgr, i);
	ZQ_INTERNAL(Zqs_PlaceContent)
	(tc->mgr, i, 0, y, Zq_ReqWidth(c), Zq_ReqHeight(c));
	// The deleted flag is tested first, so the manager is not asked for its count once it has been
	// deleted. The count is read afresh because the placement may have shortened the list.
	if (tc->deleted || i >= ZQ_INTERNAL(Zqs_NumberContent)(tc->mgr)) {
	    return; /* a binding destroyed the container or content */
	}
	y += Zq_ReqHeight(c);
    }
}

// Records the index and the size asked for, as in "request 0 40x20", and always answers 1.
int Request(void *data, Tcl_Size index, int w, int h)
{
    Log(static_cast<TestContainer *>(data),
	    "request " + std::to_string(index) + " " + std::to_string(w) + "x" + std::to_string(h));
    return 1;
}

void Removed(void *data, Tcl_Size index)
{
    auto *tc = static_cast<TestContainer *>(data);
    // The path is found through the index, so this depends on the content still being in the
    // manager's list when the procedure is called.
    Log(tc, "removed " + std::to_string(index) + " " + Zq_PathName(ZQ_INTERNAL(Zqs_ContentWindow)(tc->mgr, index)));
}

/* The geometry-manager procedures are the library's own, filled in on first use. */
Zqs_ManagerSpec testSpec = {
	{"testmanager", nullptr, nullptr},
	Size,
	Place,
	Request,
	Removed,
	nullptr,
};

void FreeContainer(void *data)
{
    delete static_cast<TestContainer *>(data);
}

// Declared ahead because ContainerEvent calls it and it needs ContainerEvent in turn to remove the
// handler.
void DeleteContainer(TestContainer *tc);

void ContainerEvent(void *data, XEvent *eventPtr)
{
    // The mask also brings other structure events, which are ignored.
    if (eventPtr->type == DestroyNotify) {
	DeleteContainer(static_cast<TestContainer *>(data));
    }
}

void DeleteContainer(TestContainer *tc)
{
    // The entry goes first, so FindContainer no longer returns this record. The flag is set before
    // the manager is deleted, so that a Place still in progress can see it. Removing the handler
    // keeps a later DestroyNotify from deleting the container twice.
    containers.erase(tc->win);
    tc->deleted = true;
    Zq_DeleteEventHandler(tc->win, StructureNotifyMask, ContainerEvent, tc);
    ZQ_INTERNAL(Zqs_DeleteManager)
    (tc->mgr);
    // Frees at once unless the record is preserved. ManagerCmd preserves it around Operate, so
    // there the memory lasts until its Tcl_Release.
    Tcl_EventuallyFree(tc, FreeContainer);
}

Zq_Window *Find(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    // Without a main window there is nothing to resolve the path against, and the result is null.
    Zq_Window *mainWin = Zq_MainWindow(interp);
    return mainWin ? Zq_NameToWindow(interp, Tcl_GetString(pathObj), mainWin) : nullptr;
}

TestContainer *FindContainer(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *win = Find(interp, pathObj);
    if (win == nullptr) {
	return nullptr;
    }
    auto it = containers.find(win);
    if (it == containers.end()) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s has no test manager", Zq_PathName(win)));
	return nullptr;
    }
    return it->second;
}

int Create(Tcl_Interp *interp, Zq_Window *win)
{
    // Creating a manager twice on one window succeeds and keeps the first one with its log and
    // content.
    if (containers.count(win)) {
	return TCL_OK;
    }
    // These two must be set before Zqs_CreateManager receives the spec. The spec is shared by all
    // containers, and setting them again stores the same procedures.
    testSpec.geomMgr.requestProc = ZQ_INTERNAL(ZqsManagerRequestProc);
    testSpec.geomMgr.lostContentProc = ZQ_INTERNAL(ZqsManagerLostContentProc);
    // The size procedure answers 1 until a script changes it. The manager pointer is filled in
    // next, because creating the manager needs this record as its data.
    auto *tc = new TestContainer{win, nullptr, {}, 1, false};
    tc->mgr = ZQ_INTERNAL(Zqs_CreateManager)(&testSpec, tc, win);
    Zq_CreateEventHandler(win, StructureNotifyMask, ContainerEvent, tc);
    containers[win] = tc;
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* The index word read as the manager reads it. */
int Index(Tcl_Interp *interp, TestContainer *tc, Tcl_Obj *value, int lastOK, Tcl_Size *index)
{
    // Insert passes 1 for lastOK, while forget, unmap and reorder pass 0; the index subcommand
    // lets the script choose.
    return ZQ_INTERNAL(Zqs_GetContentIndexFromObj)(interp, tc->mgr, value, lastOK, index);
}

Tcl_Obj *ContentList(TestContainer *tc, bool mappedFlags)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Tcl_Size i = 0; i < ZQ_INTERNAL(Zqs_NumberContent)(tc->mgr); i++) {
	// One walk serves two subcommands: mapped lists a flag per content and content lists the
	// paths, both in the manager's order, so the two lists match by position.
	Tcl_Obj *item = mappedFlags
		? Tcl_NewIntObj(ZQ_INTERNAL(Zqs_ContentMapped)(tc->mgr, i))
		: Tcl_NewStringObj(Zq_PathName(ZQ_INTERNAL(Zqs_ContentWindow)(tc->mgr, i)), -1);
	Tcl_ListObjAppendElement(nullptr, list, item);
    }
    return list;
}

int Insert(Tcl_Interp *interp, TestContainer *tc, Tcl_Obj *indexObj, Tcl_Obj *pathObj)
{
    Tcl_Size index;
    Zq_Window *content = Find(interp, pathObj);
    // The checks run from left to right and stop at the first failure, so nothing is inserted
    // unless the window, the index and the container relation are all accepted.
    if (content == nullptr || Index(interp, tc, indexObj, 1, &index) != TCL_OK
	    || !ZQ_INTERNAL(Zqs_Maintainable)(interp, content, tc->win)) {
	return TCL_ERROR;
    }
    ZQ_INTERNAL(Zqs_InsertContent)
    (tc->mgr, index, content, nullptr);
    return TCL_OK;
}

int Operate(Tcl_Interp *interp, int sub, TestContainer *tc, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // These values are indexes into subs in ManagerCmd, from insert at 0 to delete at 11, so both
    // lists must change together.
    enum {
	INSERT,
	FORGET,
	REORDER,
	UNMAP,
	INDEX,
	CONTENT,
	MAPPED,
	LOG,
	SIZECHANGED,
	LAYOUTCHANGED,
	REQUEST,
	DELETE
    };
    Tcl_Size index, to;
    switch (sub) {
    case INSERT:
	return objc == 5 ? Insert(interp, tc, objv[3], objv[4]) : TCL_ERROR;
    case FORGET:
    case UNMAP:
	if (objc != 4 || Index(interp, tc, objv[3], 0, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	(sub == FORGET ? ZQ_INTERNAL(Zqs_ForgetContent) : ZQ_INTERNAL(Zqs_UnmapContent))(
		tc->mgr, index);
	return TCL_OK;
    case REORDER:
	// Both indexes are resolved before the move, so the target is read against the old order.
	if (objc != 5 || Index(interp, tc, objv[3], 0, &index) != TCL_OK
		|| Index(interp, tc, objv[4], 0, &to) != TCL_OK) {
	    return TCL_ERROR;
	}
	ZQ_INTERNAL(Zqs_ReorderContent)
	(tc->mgr, index, to);
	return TCL_OK;
    case INDEX: {
	int lastOK = 0;
	// The fifth word is optional; without it lastOK stays 0.
	if (objc < 4 || (objc == 5 && Tcl_GetBooleanFromObj(interp, objv[4], &lastOK) != TCL_OK)
		|| Index(interp, tc, objv[3], lastOK, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(index));
	return TCL_OK;
    }
    case CONTENT:
    case MAPPED:
	Tcl_SetObjResult(interp, ContentList(tc, sub == MAPPED));
	return TCL_OK;
    case LOG:
	Tcl_SetObjResult(interp, Tcl_NewStringObj(tc->log.c_str(), -1));
	tc->log.clear();
	return TCL_OK;
    case SIZECHANGED:
	ZQ_INTERNAL(Zqs_ManagerSizeChanged)
	(tc->mgr);
	return TCL_OK;
    case LAYOUTCHANGED:
	ZQ_INTERNAL(Zqs_ManagerLayoutChanged)
	(tc->mgr);
	return TCL_OK;
    case REQUEST:
	// The boolean is written straight into the record, and the next call to Size returns it.
	return objc == 4 ? Tcl_GetBooleanFromObj(interp, objv[3], &tc->request) : TCL_ERROR;
    case DELETE:
	// The record is still preserved by ManagerCmd, so its memory outlasts this call.
	DeleteContainer(tc);
	return TCL_OK;
    default:
	return TCL_ERROR;
    }
}

/* The window's internal border (left right top bottom) and minimum requested size. */
int Borders(Tcl_Interp *interp, Zq_Window *win)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int v : {win->internalBorderLeft, win->internalBorderRight, win->internalBorderTop,
		 win->internalBorderBottom, win->minReqWidth, win->minReqHeight}) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/*
 * zqtest::manager borders window: its internal border and minimum size.
 * zqtest::manager create|insert|forget|reorder|unmap|index|content|mapped|
 * log|sizechanged|layoutchanged|request|delete container ?arg ...?, and
 * zqtest::manager maintainable window container.
 */
int ManagerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const subs[] = {"insert", "forget", "reorder", "unmap", "index",
	    "content", "mapped", "log", "sizechanged", "layoutchanged", "request", "delete",
	    "create", "maintainable", "borders", nullptr};
    // Continues the numbering of the enum in Operate. These three are handled before FindContainer
    // because they do not need an existing test manager.
    enum {
	CREATE = 12,
	MAINTAINABLE = 13,
	BORDERS = 14
    };
    int sub;
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand container ?arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	return TCL_ERROR;
    }
    if (sub == MAINTAINABLE) {
	Zq_Window *win = Find(interp, objv[2]);
	Zq_Window *container = objc == 4 ? Find(interp, objv[3]) : nullptr;
	if (win == nullptr || container == nullptr) {
	    return TCL_ERROR;
	}
	if (!ZQ_INTERNAL(Zqs_Maintainable)(interp, win, container)) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewIntObj(1));
	return TCL_OK;
    }
    if (sub == BORDERS) {
	Zq_Window *win = Find(interp, objv[2]);
	return win ? Borders(interp, win) : TCL_ERROR;
    }
    if (sub == CREATE) {
	Zq_Window *win = Find(interp, objv[2]);
	return win ? Create(interp, win) : TCL_ERROR;
    }
    TestContainer *tc = FindContainer(interp, objv[2]);
    if (tc == nullptr) {
	return TCL_ERROR;
    }
    // An operation may delete the container, directly or through a binding. Preserving the record
    // keeps the pointer valid until Operate has returned.
    Tcl_Preserve(tc);
    int code = Operate(interp, sub, tc, objc, objv);
    Tcl_Release(tc);
    return code;
}

ZqTestCommand managerCmd("::zqtest::manager", ManagerCmd);

} // namespace
