/*
 * busy.cc --
 *
 *	Busy windows: `zq busy` lays a transparent input-only window over a
 *	window, so pointer input for it and its descendants is swallowed and
 *	the pointer shows a busy cursor, while the window keeps drawing.
 *
 *	Sections: records; events; holding; the subcommands.
 */

#include "busy.h"
#include "commands.h"
#include "geometry.h"
#include "errors.h"
#include "widget_command.h"
#include "window.h"
#include "display.h"
#include "platform.h"
#include "script_guard.h"
#include "widget_utils.h"

#include <cstddef>
#include <string>

namespace {

/* ---------------------------------------------------------------- */
/* Records                                                          */
/* ---------------------------------------------------------------- */

struct Busy {
    Display *display;
    Tcl_Interp *interp;
    Zq_Window *busyWindow;
    Zq_Window *parent;
    Zq_Window *heldWindow;
    int x, y, width, height;
    Zq_Cursor cursor;	/* the -cursor value's cursor; None for none */
    Tcl_Obj *cursorObj; /* the -cursor value; null until set */
    Tcl_HashEntry *hashEntry;
    Tcl_HashTable *table;
    Zq_OptionTable *optionTable;
    bool released;
};

/* The busy options: one, the cursor shown over the held window. */
const Zq_OptionSpec busyOptionSpecs[] = {
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "watch",
		offsetof(Busy, cursorObj), offsetof(Busy, cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void HeldWindowProc(void *clientData, XEvent *eventPtr);
void BusyWindowProc(void *clientData, XEvent *eventPtr);
void BusyLostContentProc(void *clientData, Zq_Window *win);

const Zq_GeomMgr busyMgrType = {"busy", nullptr, BusyLostContentProc};

/* Frees the option values while the busy window still exists. */
void FreeBusyOptions(Busy *b)
{
    if (b->busyWindow) {
	Zq_FreeConfigOptions(b, b->optionTable, b->busyWindow);
    }
}

/*
 * Frees a released record (see ReleaseBusy: neither the table nor the held
 * window reaches it any more) and destroys its busy window last, when
 * nothing of the record is left for that window's <Destroy> bindings.
 */
void FreeBusy(void *memPtr)
{
    auto *b = static_cast<Busy *>(memPtr);
    Zq_Window *busyWin = b->busyWindow;
    if (busyWin) {
	FreeBusyOptions(b);
	b->busyWindow = nullptr;
	Zq_DeleteEventHandler(busyWin, StructureNotifyMask, BusyWindowProc, b);
	ZqGeomLetGo(busyWin, &busyMgrType, b);
    }
    Zq_DeleteOptionTable(b->optionTable);
    delete b;
    if (busyWin) {
	Zq_DestroyWindow(busyWin);
    }
}

/*
 * Releases the record once, through the deferred-free mechanism. It leaves
 * the table and the held window at once: the held window may be destroyed
 * and freed before the last hold of the record ends.
 */
void ReleaseBusy(Busy *b)
{
    if (b->released) {
	return;
    }
    b->released = true;
    if (b->hashEntry) {
	Tcl_DeleteHashEntry(b->hashEntry);
	b->hashEntry = nullptr;
    }
    Zq_DeleteEventHandler(b->heldWindow, StructureNotifyMask, HeldWindowProc, b);
    Tcl_EventuallyFree(b, FreeBusy);
}

/* ---------------------------------------------------------------- */
/* Events                                                           */
/* ---------------------------------------------------------------- */

/* Where the busy window lies in its parent: over the held window's inside. */
void BusyOffset(Busy *b, int *xPtr, int *yPtr)
{
    Zq_Window *held = b->heldWindow;
    if (b->parent == held) {
	*xPtr = *yPtr = 0;
    } else {
	*xPtr = held->changes.x + held->changes.border_width;
	*yPtr = held->changes.y + held->changes.border_width;
    }
}

/* Moves the busy window over the held window's inside; its bindings run. */
void PlaceBusyWindow(Busy *b)
{
    int x, y;
    BusyOffset(b, &x, &y);
    Zq_MoveResizeWindow(b->busyWindow, x, y, b->width, b->height);
}

/*
 * Showing, hiding and moving the busy window run its bindings, which may
 * destroy it (the record is released then) or the held window: both the
 * record and the held window are held here.
 */
void HeldWindowProc(void *clientData, XEvent *eventPtr)
{
    auto *b = static_cast<Busy *>(clientData);
    Zq_Window *held = b->heldWindow;
    ZqPreserved keep(b), keepHeld(held);
    bool topLevelCase = b->parent == held;
    switch (eventPtr->type) {
    case DestroyNotify:
    case ReparentNotify:
	ReleaseBusy(b);
	break;
    case UnmapNotify:
	if (b->busyWindow && !topLevelCase) {
	    ZqpHideBusyWindow(b->busyWindow);
	}
	break;
    case MapNotify:
	if (b->busyWindow && !topLevelCase) {
	    ZqpShowBusyWindow(b->busyWindow);
	}
	break;
    case ConfigureNotify: {
	if (held->changes.width == b->width && held->changes.height == b->height
		&& held->changes.x == b->x && held->changes.y == b->y) {
	    break;
	}
	b->x = held->changes.x;
	b->y = held->changes.y;
	b->width = held->changes.width;
	b->height = held->changes.height;
	if (b->busyWindow == nullptr) {
	    break;
	}
	PlaceBusyWindow(b);
	/* Only a held window that is shown has its busy window shown. */
	if (b->busyWindow && !(held->flags & ZQ_ALREADY_DEAD) && (held->flags & ZQ_MAPPED)) {
	    ZqpShowBusyWindow(b->busyWindow);
	}
	break;
    }
    default:
	break;
    }
}

void BusyWindowProc(void *clientData, XEvent *eventPtr)
{
    auto *b = static_cast<Busy *>(clientData);
    if (eventPtr->type == DestroyNotify) {
	/* The cursor goes with the window, freed while its display is known. */
	FreeBusyOptions(b);
	b->busyWindow = nullptr;
	ReleaseBusy(b);
    }
}

void BusyLostContentProc(void *clientData, Zq_Window *win)
{
    auto *b = static_cast<Busy *>(clientData);
    Zq_DeleteEventHandler(win, StructureNotifyMask, BusyWindowProc, b);
    /* The window lives on under its new manager, without the busy cursor. */
    Zq_UndefineCursor(win);
    FreeBusyOptions(b);
    b->busyWindow = nullptr;
    ReleaseBusy(b);
    /* Last: its bindings run (the hand-over holds the window). */
    ZqpHideBusyWindow(win);
}

/* ---------------------------------------------------------------- */
/* Holding                                                          */
/* ---------------------------------------------------------------- */

/* Creates the input-only X window and stacks it above the existing children. */
void MakeBusyXWindow(Zq_Window *busyWin, Zq_Window *held, Zq_Window *parent)
{
    if (busyWin->window != None) {
	return;
    }
    Window parentId = None;
    ZqpGetBusyParent(held, busyWin, &parentId, parent);
    ZqpMakeTransparentWindowExist(busyWin, parentId);
    if (busyWin->window == None) {
	return;
    }
    int isNew;
    Tcl_HashEntry *e = Tcl_CreateHashEntry(&busyWin->dispPtr->windowTable,
	    reinterpret_cast<const char *>(busyWin->window), &isNew);
    Tcl_SetHashValue(e, busyWin);
    busyWin->dirtyAtts = 0;
    busyWin->dirtyChanges = 0;
    if (!(busyWin->flags & ZQ_TOP_HIERARCHY)) {
	for (Zq_Window *sib = busyWin->nextPtr; sib; sib = sib->nextPtr) {
	    if (sib->window != None && !(sib->flags & (ZQ_TOP_HIERARCHY | ZQ_REPARENTED))) {
		XWindowChanges changes;
		changes.sibling = sib->window;
		changes.stack_mode = Below;
		XConfigureWindow(busyWin->display, busyWin->window, CWSibling | CWStackMode,
			&changes);
		break;
	    }
	}
    }
    if ((busyWin->flags & ZQ_NEED_CONFIG_NOTIFY) && !(busyWin->flags & ZQ_ALREADY_DEAD)) {
	busyWin->flags &= ~ZQ_NEED_CONFIG_NOTIFY;
	ZqDoConfigureNotify(busyWin);
    }
}

/*
 * Makes the X windows of the parent's children exist, then the held
 * window's, so that the busy window made after them stacks above them all.
 * The <Configure> owed to each (and to the parent) runs its bindings at
 * once, which may destroy any window: false, with the error naming the
 * busy window, when the held window, the parent or the interpreter went.
 */
bool MakeChildrenExist(Tcl_Interp *interp, Zq_Window *held, Zq_Window *parent,
	const std::string &busyPath)
{
    ZqScriptGuard keepHeld(interp, held, parent);
    Zq_Window *child = parent->childList;
    while (child && keepHeld.Alive() && !(parent->flags & ZQ_ALREADY_DEAD)) {
	if (child->window != None) {
	    child = child->nextPtr;
	    continue;
	}
	ZqScriptGuard keepChild(interp, child);
	keepChild.MakeWindowExist();
	/* A child destroyed meanwhile left the list: start again from its head. */
	child = child->parentPtr == parent ? child->nextPtr : parent->childList;
    }
    if (keepHeld.Alive() && !(parent->flags & ZQ_ALREADY_DEAD)) {
	keepHeld.MakeWindowExist();
    }
    if (!keepHeld.Alive() || (parent->flags & ZQ_ALREADY_DEAD)) {
	if (keepHeld.InterpAlive()) {
	    ZqWidgetGoneError(interp, busyPath.c_str());
	}
	return false;
    }
    return true;
}

/* Makes a new busy record for the window; null with an error. */
Busy *CreateBusy(Tcl_Interp *interp, Zq_Window *held)
{
    bool topLevel = held->flags & ZQ_TOP_HIERARCHY;
    Zq_Window *parent = topLevel ? held : held->parentPtr;
    std::string name = topLevel ? std::string("_Busy") : std::string(held->nameUid) + "_Busy";
    std::string parentPath = Zq_PathName(parent);
    if (!MakeChildrenExist(interp, held, parent,
		(parentPath == "." ? parentPath : parentPath + ".") + name)) {
	return nullptr;
    }
    Zq_Window *busyWin = Zq_CreateWindow(interp, parent, name.c_str(), nullptr);
    if (busyWin == nullptr) {
	return nullptr;
    }
    /* Setting the class may run a script, which may destroy the held window. */
    {
	ZqScriptGuard keepHeld(interp, held);
	std::string path = Zq_PathName(busyWin);
	if (ZqSetNewWindowClass(interp, busyWin, "Busy") != TCL_OK) {
	    return nullptr;
	}
	if (!keepHeld.WindowAlive()) {
	    Zq_DestroyWindow(busyWin);
	    ZqWidgetGoneError(interp, path.c_str());
	    return nullptr;
	}
    }
    auto *b = new Busy{held->display, interp, busyWin, parent, held, held->changes.x,
	    held->changes.y, held->changes.width, held->changes.height, None, nullptr,
	    nullptr, &held->mainPtr->busyTable, Zq_CreateOptionTable(interp, busyOptionSpecs),
	    false};
    if (Zq_InitOptions(interp, b, b->optionTable, busyWin) != TCL_OK) {
	Zq_FreeConfigOptions(b, b->optionTable, busyWin);
	Zq_DestroyWindow(busyWin);
	Zq_DeleteOptionTable(b->optionTable);
	delete b;
	return nullptr;
    }
    Zq_SetClassProcs(busyWin, nullptr, b);
    {
	/* A <Configure> owed since before the X window existed runs bindings. */
	std::string path = Zq_PathName(busyWin);
	ZqPreserved keepBusy(busyWin), keepHeld(held);
	MakeBusyXWindow(busyWin, held, parent);
	if ((busyWin->flags & ZQ_ALREADY_DEAD) || (held->flags & ZQ_ALREADY_DEAD)) {
	    Zq_FreeConfigOptions(b, b->optionTable, busyWin);
	    Zq_DestroyWindow(busyWin);
	    Zq_DeleteOptionTable(b->optionTable);
	    delete b;
	    ZqWidgetGoneError(interp, path.c_str());
	    return nullptr;
	}
    }
    Zq_CreateEventHandler(busyWin, StructureNotifyMask, BusyWindowProc, b);
    {
	/*
	 * A manager that those bindings gave the busy window lets go of it,
	 * running bindings again: when they destroy either window or give
	 * the busy window to another holder, the record goes, and with it
	 * the busy window.
	 */
	std::string path = Zq_PathName(busyWin);
	ZqPreserved keepRecord(b), keepHeld(held);
	if (!ZqManageGeometry(busyWin, &busyMgrType, b) || (held->flags & ZQ_ALREADY_DEAD)) {
	    ReleaseBusy(b);
	    ZqWidgetGoneError(interp, path.c_str());
	    return nullptr;
	}
    }
    if (b->cursor != None) {
	Zq_DefineCursor(busyWin, b->cursor);
    }
    Zq_CreateEventHandler(held, StructureNotifyMask, HeldWindowProc, b);
    return b;
}

/* Applies option words; defines the new cursor, or removes it when empty. */
int ConfigureBusy(Tcl_Interp *interp, Busy *b, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (b->busyWindow == nullptr || objc == 0) {
	return TCL_OK;
    }
    Zq_Cursor before = b->cursor;
    if (Zq_SetOptions(interp, b, b->optionTable, objc, objv, b->busyWindow, nullptr,
		nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (b->cursor != before) {
	if (b->cursor != None) {
	    Zq_DefineCursor(b->busyWindow, b->cursor);
	} else {
	    Zq_UndefineCursor(b->busyWindow);
	}
    }
    return TCL_OK;
}

int HoldBusy(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *nameObj, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_Window *held = Zq_NameToWindow(interp, Tcl_GetString(nameObj), mainWin);
    if (held == nullptr) {
	return TCL_ERROR;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&held->mainPtr->busyTable, held);
    Busy *b;
    if (entry == nullptr) {
	/* Made first: making it may run a script, which may end the application. */
	b = CreateBusy(interp, held);
	if (b == nullptr) {
	    return TCL_ERROR;
	}
	int isNew;
	b->hashEntry = Tcl_CreateHashEntry(b->table, held, &isNew);
	Tcl_SetHashValue(b->hashEntry, b);
    } else {
	b = static_cast<Busy *>(Tcl_GetHashValue(entry));
    }
    /* The busy window's bindings may destroy it or the held window (the record is released then). */
    ZqPreserved keep(b), keepHeld(held);
    if (entry == nullptr) {
	PlaceBusyWindow(b);
    }
    int code = ConfigureBusy(interp, b, objc, objv);
    if (b->busyWindow && !b->released) {
	if (held->flags & ZQ_MAPPED) {
	    ZqpShowBusyWindow(b->busyWindow);
	} else {
	    ZqpHideBusyWindow(b->busyWindow);
	}
	/* The busy window's bindings may have destroyed it. */
	if (code == TCL_OK && b->busyWindow) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(b->busyWindow->pathName, -1));
	}
    }
    return code;
}

/* ---------------------------------------------------------------- */
/* The subcommands                                                  */
/* ---------------------------------------------------------------- */

Busy *FindBusy(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *nameObj, bool quiet)
{
    const char *name = Tcl_GetString(nameObj);
    Zq_Window *win = Zq_NameToWindow(quiet ? nullptr : interp, name, mainWin);
    if (win == nullptr) {
	return nullptr;
    }
    Tcl_HashEntry *e = Tcl_FindHashEntry(&win->mainPtr->busyTable, win);
    if (e == nullptr) {
	if (!quiet) {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "BUSY", name}, "cannot find busy window \"%s\"",
		    name);
	}
	return nullptr;
    }
    return static_cast<Busy *>(Tcl_GetHashValue(e));
}

int ConfigureCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Busy *b = FindBusy(interp, mainWin, objv[2], false);
    if (b == nullptr) {
	return TCL_ERROR;
    }
    ZqPreserved keep(b);
    if (objc <= 4) {
	return ZqOptionInfoResult(interp, b, b->optionTable, objc == 4 ? objv[3] : nullptr,
		b->busyWindow);
    }
    return ConfigureBusy(interp, b, objc - 3, objv + 3);
}

int CurrentCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    const char *pattern = objc == 3 ? Tcl_GetString(objv[2]) : nullptr;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&mainWin->mainPtr->busyTable, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *b = static_cast<Busy *>(Tcl_GetHashValue(e));
	const char *path = b->heldWindow->pathName;
	if (pattern == nullptr || Tcl_StringMatch(path, pattern)) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(path, -1));
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int BusyWindowCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Busy *b = FindBusy(interp, mainWin, objv[2], true);
    if (b && b->busyWindow) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(b->busyWindow->pathName, -1));
    }
    return TCL_OK;
}

int CgetCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Busy *b = FindBusy(interp, mainWin, objv[2], false);
    if (b == nullptr) {
	return TCL_ERROR;
    }
    ZqPreserved keep(b);
    return ZqOptionValueResult(interp, b, b->optionTable, objv[3], b->busyWindow);
}

int ForgetCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Busy *b = FindBusy(interp, mainWin, objv[2], false);
    if (b == nullptr) {
	return TCL_ERROR;
    }
    /* Hiding runs the busy window's bindings, which may release the record too. */
    ZqPreserved keep(b);
    if (b->busyWindow) {
	ZqpHideBusyWindow(b->busyWindow);
    }
    ReleaseBusy(b);
    return TCL_OK;
}

int HoldCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc % 2 == 0) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?-option value ...?");
	return TCL_ERROR;
    }
    return HoldBusy(interp, mainWin, objv[2], objc - 3, objv + 3);
}

int StatusCmd(Zq_Window *mainWin, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(FindBusy(interp, mainWin, objv[2], true) != nullptr));
    return TCL_OK;
}

const ZqSubcommandRow<Zq_Window> subcommands[] = {
	{"busywindow", BusyWindowCmd, 3, 3, "window"},
	{"cget", CgetCmd, 4, 4, "window option"},
	{"configure", ConfigureCmd, 3, -1, "window ?-option value ...?"},
	{"current", CurrentCmd},
	{"forget", ForgetCmd, 3, 3, "window"},
	{"hold", HoldCmd, 3, -1, "window ?-option value ...?"},
	{"status", StatusCmd, 3, 3, "window"},
	{nullptr, nullptr},
};

} // namespace

int ZqBusyCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "options ?arg ...?");
	return TCL_ERROR;
    }
    /* Found through the interpreter: the command outlives its application. */
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return TCL_ERROR;
    }
    if (Tcl_GetString(objv[1])[0] == '.') {
	if (objc % 2 == 1) {
	    Tcl_WrongNumArgs(interp, 1, objv, "window ?-option value ...?");
	    return TCL_ERROR;
	}
	return HoldBusy(interp, mainWin, objv[1], objc - 2, objv + 2);
    }
    return ZqDispatchSubcommand(mainWin, interp, objc, objv, subcommands);
}
