/*
 * busy.cc --
 *
 *	Busy windows: `zq busy` lays a transparent input-only window over a
 *	window, so pointer input for it and its descendants is swallowed and
 *	the pointer shows a busy cursor, while the window keeps drawing.
 *
 *	Sections: stand-ins; records; events; holding; the subcommands.
 */

#include "busy.h"
#include "geometry.h"
#include "errors.h"
#include "window.h"
#include "../x11/display.h"

#include <X11/cursorfont.h>
#include <cstring>
#include <string>

namespace {

/* ---------------------------------------------------------------- */
/* Stand-ins                                                        */
/* ---------------------------------------------------------------- */

/*
 * The cursor module and the platform half of busy windows are not part
 * of the library yet. These stand-ins do the least busy windows need:
 * cursors from a few names of the X cursor font, and the input-only
 * window made, shown and hidden directly.
 */
struct NamedCursor {
    const char *name;
    unsigned shape;
};
const NamedCursor cursorNames[] = {
    {"X_cursor", XC_X_cursor}, {"arrow", XC_arrow}, {"circle", XC_circle},
    {"clock", XC_clock}, {"crosshair", XC_crosshair}, {"fleur", XC_fleur},
    {"hand2", XC_hand2}, {"left_ptr", XC_left_ptr}, {"watch", XC_watch},
    {"xterm", XC_xterm},
};

/* Parses a cursor value: None for the empty string. */
int GetCursor(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value, Cursor *out)
{
    const char *s = Tcl_GetString(value);
    if (s[0] == '\0') {
	*out = None;
	return TCL_OK;
    }
    for (const NamedCursor &c : cursorNames) {
	if (std::strcmp(c.name, s) == 0) {
	    *out = XCreateFontCursor(win->display, c.shape);
	    return TCL_OK;
	}
    }
    ZqSetError(interp, {"ZQ", "VALUE", "CURSOR"}, "bad cursor spec \"%s\"", s);
    return TCL_ERROR;
}

Window GetBusyParent(Zq_Window *parent)
{
    Zq_MakeWindowExist(parent);
    return parent->window;
}

void MakeTransparentWindowExist(Zq_Window *win, Window parent)
{
    XSetWindowAttributes atts;
    atts.event_mask = win->atts.event_mask;
    win->window = XCreateWindow(win->display, parent, win->changes.x, win->changes.y,
	    static_cast<unsigned>(win->changes.width), static_cast<unsigned>(win->changes.height),
	    0, 0, InputOnly, CopyFromParent, CWEventMask, &atts);
}

void ShowBusyWindow(Zq_Window *busyWin)
{
    Zq_MapWindow(busyWin);
    XRaiseWindow(busyWin->display, busyWin->window);
}

void HideBusyWindow(Zq_Window *busyWin)
{
    Zq_UnmapWindow(busyWin);
}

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
    Cursor cursor;
    Tcl_Obj *cursorObj;		/* the -cursor value; null until set */
    Tcl_HashEntry *hashEntry;
    Tcl_HashTable *table;
    bool released;
};

void HeldWindowProc(void *clientData, XEvent *eventPtr);
void BusyWindowProc(void *clientData, XEvent *eventPtr);
void BusyLostContentProc(void *clientData, Zq_Window *win);

const Zq_GeomMgr busyMgrType = {"busy", nullptr, BusyLostContentProc};

void SetCursorValue(Busy *b, Tcl_Obj *value, Cursor cursor)
{
    Tcl_IncrRefCount(value);
    if (b->cursorObj) {
	Tcl_DecrRefCount(b->cursorObj);
    }
    b->cursorObj = value;
    if (b->cursor != None) {
	XFreeCursor(b->display, b->cursor);
    }
    b->cursor = cursor;
}

void FreeBusy(void *memPtr)
{
    auto *b = static_cast<Busy *>(memPtr);
    if (b->hashEntry) {
	Tcl_DeleteHashEntry(b->hashEntry);
    }
    Zq_DeleteEventHandler(b->heldWindow, StructureNotifyMask, HeldWindowProc, b);
    if (Zq_Window *busyWin = b->busyWindow) {
	b->busyWindow = nullptr;
	Zq_DeleteEventHandler(busyWin, StructureNotifyMask, BusyWindowProc, b);
	Zq_ManageGeometry(busyWin, nullptr, nullptr);
	Zq_DestroyWindow(busyWin);
    }
    if (b->cursor != None) {
	XFreeCursor(b->display, b->cursor);
    }
    if (b->cursorObj) {
	Tcl_DecrRefCount(b->cursorObj);
    }
    delete b;
}

/* Releases the record once, through the deferred-free mechanism. */
void ReleaseBusy(Busy *b)
{
    if (!b->released) {
	b->released = true;
	Tcl_EventuallyFree(b, FreeBusy);
    }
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

void HeldWindowProc(void *clientData, XEvent *eventPtr)
{
    auto *b = static_cast<Busy *>(clientData);
    Zq_Window *held = b->heldWindow;
    bool topLevelCase = b->parent == held;
    switch (eventPtr->type) {
    case DestroyNotify:
    case ReparentNotify:
	ReleaseBusy(b);
	break;
    case UnmapNotify:
	if (b->busyWindow && !topLevelCase) {
	    HideBusyWindow(b->busyWindow);
	}
	break;
    case MapNotify:
	if (b->busyWindow && !topLevelCase) {
	    ShowBusyWindow(b->busyWindow);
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
	int x, y;
	BusyOffset(b, &x, &y);
	Zq_MoveResizeWindow(b->busyWindow, x, y, b->width, b->height);
	/* Only a held window that is shown has its busy window shown. */
	if (held->flags & ZQ_MAPPED) {
	    ShowBusyWindow(b->busyWindow);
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
	b->busyWindow = nullptr;
	ReleaseBusy(b);
    }
}

void BusyLostContentProc(void *clientData, Zq_Window *win)
{
    auto *b = static_cast<Busy *>(clientData);
    Zq_DeleteEventHandler(win, StructureNotifyMask, BusyWindowProc, b);
    HideBusyWindow(win);
    b->busyWindow = nullptr;
    ReleaseBusy(b);
}

/* ---------------------------------------------------------------- */
/* Holding                                                          */
/* ---------------------------------------------------------------- */

/* Creates the input-only X window and stacks it above the existing children. */
void MakeBusyXWindow(Zq_Window *busyWin, Zq_Window *parent)
{
    if (busyWin->window != None) {
	return;
    }
    MakeTransparentWindowExist(busyWin, GetBusyParent(parent));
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

/* Makes a new busy record for the window; null with an error. */
Busy *CreateBusy(Tcl_Interp *interp, Zq_Window *held)
{
    bool topLevel = held->flags & ZQ_TOP_HIERARCHY;
    Zq_Window *parent = topLevel ? held : held->parentPtr;
    std::string name = topLevel ? std::string("_Busy") : std::string(held->nameUid) + "_Busy";
    for (Zq_Window *child = parent->childList; child; child = child->nextPtr) {
	Zq_MakeWindowExist(child);
    }
    Zq_Window *busyWin = Zq_CreateWindow(interp, parent, name.c_str(), nullptr);
    if (busyWin == nullptr) {
	return nullptr;
    }
    Zq_MakeWindowExist(held);
    auto *b = new Busy{held->display, interp, busyWin, parent, held, held->changes.x,
	    held->changes.y, held->changes.width, held->changes.height, None, nullptr,
	    nullptr, &held->mainPtr->busyTable, false};
    Zq_SetClass(busyWin, "Busy");
    Cursor cursor = None;
    Tcl_Obj *def = Tcl_NewStringObj("watch", -1);
    GetCursor(nullptr, busyWin, def, &cursor);
    SetCursorValue(b, def, cursor);
    Zq_SetClassProcs(busyWin, nullptr, b);
    MakeBusyXWindow(busyWin, parent);
    int x, y;
    BusyOffset(b, &x, &y);
    Zq_MoveResizeWindow(busyWin, x, y, held->changes.width, held->changes.height);
    Zq_CreateEventHandler(busyWin, StructureNotifyMask, BusyWindowProc, b);
    Zq_ManageGeometry(busyWin, &busyMgrType, b);
    if (b->cursor != None) {
	Zq_DefineCursor(busyWin, b->cursor);
    }
    Zq_CreateEventHandler(held, StructureNotifyMask, HeldWindowProc, b);
    return b;
}

/* Applies -cursor option words; returns the code of the first error. */
int ConfigureBusy(Tcl_Interp *interp, Busy *b, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const names[] = {"-cursor", nullptr};
    for (Tcl_Size i = 0; i < objc; i += 2) {
	int index;
	const char *word = Tcl_GetString(objv[i]);
	if (Tcl_GetIndexFromObj(nullptr, objv[i], names, "option", 0, &index) != TCL_OK) {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "OPTION", word}, "unknown option \"%s\"", word);
	    return TCL_ERROR;
	}
	if (i + 1 >= objc) {
	    ZqSetError(interp, {"ZQ", "VALUE_MISSING"}, "value for \"%s\" missing", word);
	    return TCL_ERROR;
	}
	Cursor cursor;
	if (GetCursor(interp, b->busyWindow, objv[i + 1], &cursor) != TCL_OK) {
	    return TCL_ERROR;
	}
	SetCursorValue(b, objv[i + 1], cursor);
	if (cursor != None) {
	    Zq_DefineCursor(b->busyWindow, cursor);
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
    Tcl_HashTable *table = &held->mainPtr->busyTable;
    int isNew;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(table, held, &isNew);
    Busy *b;
    if (isNew) {
	b = CreateBusy(interp, held);
	if (b == nullptr) {
	    Tcl_DeleteHashEntry(entry);
	    return TCL_ERROR;
	}
	b->hashEntry = entry;
	Tcl_SetHashValue(entry, b);
    } else {
	b = static_cast<Busy *>(Tcl_GetHashValue(entry));
    }
    Tcl_Preserve(b);
    int code = ConfigureBusy(interp, b, objc, objv);
    if (b->busyWindow) {
	if (held->flags & ZQ_MAPPED) {
	    ShowBusyWindow(b->busyWindow);
	} else {
	    HideBusyWindow(b->busyWindow);
	}
	if (code == TCL_OK) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(b->busyWindow->pathName, -1));
	}
    }
    Tcl_Release(b);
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

Tcl_Obj *CursorInfo(Busy *b)
{
    Tcl_Obj *items[5] = {Tcl_NewStringObj("-cursor", -1), Tcl_NewStringObj("cursor", -1),
	    Tcl_NewStringObj("Cursor", -1), Tcl_NewStringObj("watch", -1),
	    b->cursorObj ? b->cursorObj : Tcl_NewObj()};
    return Tcl_NewListObj(5, items);
}

int CheckOption(Tcl_Interp *interp, Tcl_Obj *obj)
{
    static const char *const names[] = {"-cursor", nullptr};
    int index;
    if (Tcl_GetIndexFromObj(nullptr, obj, names, "option", 0, &index) != TCL_OK) {
	const char *word = Tcl_GetString(obj);
	ZqSetError(interp, {"ZQ", "LOOKUP", "OPTION", word}, "unknown option \"%s\"", word);
	return TCL_ERROR;
    }
    return TCL_OK;
}

int ConfigureCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?-option value ...?");
	return TCL_ERROR;
    }
    Busy *b = FindBusy(interp, mainWin, objv[2], false);
    if (b == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Preserve(b);
    int code = TCL_OK;
    if (objc == 3) {
	Tcl_Obj *info = CursorInfo(b);
	Tcl_SetObjResult(interp, Tcl_NewListObj(1, &info));
    } else if (objc == 4) {
	code = CheckOption(interp, objv[3]);
	if (code == TCL_OK) {
	    Tcl_SetObjResult(interp, CursorInfo(b));
	}
    } else if (b->busyWindow) {
	code = ConfigureBusy(interp, b, objc - 3, objv + 3);
    }
    Tcl_Release(b);
    return code;
}

enum BusySubcommand { kBusyWindow, kCget, kConfigure, kCurrent, kForget, kHold, kStatus };
const char *const subcommandNames[] = {"busywindow", "cget", "configure", "current",
	"forget", "hold", "status", nullptr};

int CurrentCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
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

int WindowOnly(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], const char *usage)
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    return TCL_OK;
}

int Subcommand(Tcl_Interp *interp, Zq_Window *mainWin, int index, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    switch (index) {
    case kBusyWindow: {
	if (WindowOnly(interp, objc, objv, "window") != TCL_OK) {
	    return TCL_ERROR;
	}
	Busy *b = FindBusy(interp, mainWin, objv[2], true);
	if (b && b->busyWindow) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(b->busyWindow->pathName, -1));
	}
	return TCL_OK;
    }
    case kCget: {
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 2, objv, "window option");
	    return TCL_ERROR;
	}
	Busy *b = FindBusy(interp, mainWin, objv[2], false);
	if (b == nullptr || CheckOption(interp, objv[3]) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, b->cursorObj ? b->cursorObj : Tcl_NewObj());
	return TCL_OK;
    }
    case kConfigure:
	return ConfigureCmd(interp, mainWin, objc, objv);
    case kCurrent:
	return CurrentCmd(interp, mainWin, objc, objv);
    case kForget: {
	if (WindowOnly(interp, objc, objv, "window") != TCL_OK) {
	    return TCL_ERROR;
	}
	Busy *b = FindBusy(interp, mainWin, objv[2], false);
	if (b == nullptr) {
	    return TCL_ERROR;
	}
	if (b->busyWindow) {
	    HideBusyWindow(b->busyWindow);
	}
	ReleaseBusy(b);
	return TCL_OK;
    }
    case kHold:
	if (objc < 3 || objc % 2 == 0) {
	    Tcl_WrongNumArgs(interp, 2, objv, "window ?-option value ...?");
	    return TCL_ERROR;
	}
	return HoldBusy(interp, mainWin, objv[2], objc - 3, objv + 3);
    default: {
	if (WindowOnly(interp, objc, objv, "window") != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(FindBusy(interp, mainWin, objv[2], true) != nullptr));
	return TCL_OK;
    }
    }
}

} // namespace

int ZqBusyCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "options ?arg ...?");
	return TCL_ERROR;
    }
    if (Tcl_GetString(objv[1])[0] == '.') {
	if (objc % 2 == 1) {
	    Tcl_WrongNumArgs(interp, 1, objv, "window ?-option value ...?");
	    return TCL_ERROR;
	}
	return HoldBusy(interp, mainWin, objv[1], objc - 2, objv + 2);
    }
    int index;
    if (Tcl_GetIndexFromObj(interp, objv[1], subcommandNames, "option", 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return Subcommand(interp, mainWin, index, objc, objv);
}
