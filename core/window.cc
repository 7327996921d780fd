/*
 * window.cc --
 *
 *	Window and application records: allocation, the main window of an
 *	application, the real X window made on demand, lookups and the
 *	destruction that ends an application with its last window.
 */

#include "window.h"

#include "errors.h"
#include "commands.h"
#include "build_config.h"
#include "../x11/display.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Tcl_ThreadDataKey windowDataKey;

/* The event mask every new window selects. */
constexpr long kDefaultEventMask = 0xC1807F;
/* Changes and attributes still to be sent when the X window is made. */
constexpr unsigned int kInitialDirtyChanges = CWX | CWY | CWWidth | CWHeight | CWBorderWidth;
constexpr unsigned long kInitialDirtyAtts = CWBitGravity | CWEventMask | CWColormap;
/* Flags of every top-level: top-level, wrapper, managed, hierarchy top. */
constexpr unsigned int kToplevelFlags = ZQ_TOP_LEVEL | ZQ_HAS_WRAPPER
	| ZQ_WM_MANAGEABLE | ZQ_TOP_HIERARCHY;

/*
 * Splits "host:0.1" into the display name "host:0" and the screen 1. The
 * screen is the digits after the last "." when at least one digit follows.
 */
void SplitScreenName(const char *screenName, std::string &displayName,
	int &screenNum)
{
    size_t length = std::strlen(screenName);
    size_t p = length;
    while (p > 0 && screenName[p - 1] >= '0' && screenName[p - 1] <= '9') {
	p--;
    }
    if (p > 0 && p < length && screenName[p - 1] == '.') {
	screenNum = static_cast<int>(std::strtoul(screenName + p, nullptr, 10));
	displayName.assign(screenName, p - 1);
    } else {
	screenNum = 0;
	displayName.assign(screenName);
    }
}

ZqDisplay *FindOrOpenDisplay(Tcl_Interp *interp, const char *screenName,
	int &screenNum)
{
    std::string displayName;
    SplitScreenName(screenName, displayName, screenNum);

    ZqWindowThreadData *tsd = ZqGetWindowThreadData();
    for (ZqDisplay *d = tsd->displayList; d; d = d->next) {
	if (displayName == d->name) {
	    return d;
	}
    }
    ZqDisplay *dispPtr = ZqpOpenDisplay(screenName);
    if (dispPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "DISPLAY", "CONNECT"},
		"couldn't connect to display \"%s\"", screenName);
	return nullptr;
    }
    dispPtr->next = tsd->displayList;
    tsd->displayList = dispPtr;
    dispPtr->latestTimestamp = CurrentTime;
    dispPtr->keymapStale = 1;
    dispPtr->flags |= ZQ_DISPLAY_MOTION_COLLAPSE;
    Tcl_InitHashTable(&dispPtr->windowTable, TCL_ONE_WORD_KEYS);
    dispPtr->name = static_cast<char *>(Tcl_Alloc(displayName.size() + 1));
    std::memcpy(dispPtr->name, displayName.c_str(), displayName.size() + 1);
    return dispPtr;
}

/* Creates a top-level window record on the named screen (no parent). */
Zq_Window *CreateTopLevelWindow(Tcl_Interp *interp, const char *screenName)
{
    ZqWindowThreadData *tsd = ZqGetWindowThreadData();
    if (!tsd->initialized) {
	/* Image types and photo formats register here once they exist. */
	tsd->initialized = 1;
    }
    screenName = ZqGetDefaultScreenName(interp, screenName);
    if (screenName == nullptr) {
	ZqSetError(interp, {"ZQ", "NO_DISPLAY"},
		"no display name and no $DISPLAY environment variable");
	return nullptr;
    }
    int screenNum = 0;
    ZqDisplay *dispPtr = FindOrOpenDisplay(interp, screenName, screenNum);
    if (dispPtr == nullptr) {
	return nullptr;
    }
    if (screenNum >= ScreenCount(dispPtr->connection)) {
	ZqSetError(interp, {"ZQ", "DISPLAY", "SCREEN_NUMBER"},
		"bad screen number \"%d\"", screenNum);
	return nullptr;
    }
    Zq_Window *win = ZqAllocWindow(dispPtr, screenNum, nullptr);
    win->flags |= kToplevelFlags;
    win->dirtyAtts |= CWBorderPixel;
    win->ximGeneration = 0;
    return win;
}

void LinkVariables(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    if (Tcl_LinkVar(interp, "zq_strictMotif",
	    &mainPtr->strictMotif, TCL_LINK_BOOLEAN) != TCL_OK) {
	Tcl_ResetResult(interp);
    }
    if (Tcl_EvalEx(interp, "namespace eval ::zq {}", -1, TCL_EVAL_GLOBAL) != TCL_OK
	    || Tcl_LinkVar(interp, "::zq::AlwaysShowSelection",
		&mainPtr->alwaysShowSelection, TCL_LINK_BOOLEAN) != TCL_OK) {
	Tcl_ResetResult(interp);
    }
}

/* "::zq::build-info" answers like the interpreter's own, with our string. */
void CreateBuildInfoCommand(Tcl_Interp *interp)
{
    static const char buildString[] = ZQ_BUILD_STRING;
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, "::tcl::build-info", &info)) {
	return;
    }
    void *clientData = const_cast<char *>(buildString);
    if (info.isNativeObjectProc == 2) {
	Tcl_CreateObjCommand2(interp, "::zq::build-info", info.objProc2,
		clientData, nullptr);
    } else if (info.isNativeObjectProc == 1) {
	Tcl_CreateObjCommand(interp, "::zq::build-info", info.objProc,
		clientData, nullptr);
    }
}

void UnlinkFromParent(Zq_Window *win)
{
    Zq_Window *parent = win->parentPtr;
    if (parent == nullptr) {
	return;
    }
    if (parent->childList == win) {
	parent->childList = win->nextPtr;
	if (parent->childList == nullptr) {
	    parent->lastChildPtr = nullptr;
	}
    } else {
	Zq_Window *prev = parent->childList;
	while (prev && prev->nextPtr != win) {
	    prev = prev->nextPtr;
	}
	if (prev) {
	    prev->nextPtr = win->nextPtr;
	    if (parent->lastChildPtr == win) {
		parent->lastChildPtr = prev;
	    }
	}
    }
    win->parentPtr = nullptr;
}

/* The last window of an application is gone: take the application down. */
void DeleteApplication(ZqMainInfo *mainPtr)
{
    ZqWindowThreadData *tsd = ZqGetWindowThreadData();
    ZqDeleteCoreCommands(mainPtr->interp, mainPtr);
    Tcl_UnlinkVar(mainPtr->interp, "zq_strictMotif");
    Tcl_UnlinkVar(mainPtr->interp, "::zq::AlwaysShowSelection");

    if (tsd->mainWindowList == mainPtr) {
	tsd->mainWindowList = mainPtr->nextPtr;
    } else {
	for (ZqMainInfo *prev = tsd->mainWindowList; prev; prev = prev->nextPtr) {
	    if (prev->nextPtr == mainPtr) {
		prev->nextPtr = mainPtr->nextPtr;
		break;
	    }
	}
    }
    Tcl_DeleteHashTable(&mainPtr->nameTable);
    Tcl_DeleteHashTable(&mainPtr->imageTable);
    Tcl_DeleteHashTable(&mainPtr->busyTable);
    ZqFontPkgFree(mainPtr);
    Tcl_Free(mainPtr);
}

} // namespace

extern "C" {

ZqWindowThreadData *ZqGetWindowThreadData(void)
{
    return static_cast<ZqWindowThreadData *>(
	    Tcl_GetThreadData(&windowDataKey, sizeof(ZqWindowThreadData)));
}

ZqDisplay *ZqGetDisplayList(void)
{
    return ZqGetWindowThreadData()->displayList;
}

ZqMainInfo *ZqGetMainInfoList(void)
{
    return ZqGetWindowThreadData()->mainWindowList;
}

ZqDisplay *ZqGetDisplay(Display *display)
{
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	if (d->connection == display) {
	    return d;
	}
    }
    return nullptr;
}

Zq_Window *ZqAllocWindow(ZqDisplay *dispPtr, int screenNum, Zq_Window *parentPtr)
{
    auto *win = static_cast<Zq_Window *>(Tcl_Alloc(sizeof(Zq_Window)));
    std::memset(win, 0, sizeof(Zq_Window));
    win->display = dispPtr->connection;
    win->dispPtr = dispPtr;
    win->screenNum = screenNum;
    bool inherit = parentPtr && parentPtr->display == win->display
	    && parentPtr->screenNum == screenNum;
    Screen *screen = ScreenOfDisplay(win->display, screenNum);
    win->visual = inherit ? parentPtr->visual : DefaultVisualOfScreen(screen);
    win->depth = inherit ? parentPtr->depth : DefaultDepthOfScreen(screen);

    win->changes.width = 1;
    win->changes.height = 1;
    win->changes.sibling = None;
    win->changes.stack_mode = Above;
    win->dirtyChanges = kInitialDirtyChanges;

    win->atts.background_pixmap = None;
    win->atts.border_pixmap = None;
    win->atts.bit_gravity = NorthWestGravity;
    win->atts.win_gravity = NorthWestGravity;
    win->atts.backing_store = NotUseful;
    win->atts.backing_planes = 0xFFFFFFFFUL;
    win->atts.event_mask = kDefaultEventMask;
    win->atts.colormap = inherit ? parentPtr->atts.colormap
	    : DefaultColormapOfScreen(screen);
    win->atts.cursor = None;
    win->dirtyAtts = kInitialDirtyAtts;

    win->optionLevel = -1;
    win->reqWidth = 1;
    win->reqHeight = 1;
    return win;
}

const char *ZqGetDefaultScreenName(Tcl_Interp *interp, const char *screenName)
{
    if (screenName != nullptr && screenName[0] != '\0') {
	return screenName;
    }
    if (interp == nullptr) {
	return nullptr;
    }
    return Tcl_GetVar2(interp, "env", "DISPLAY", TCL_GLOBAL_ONLY);
}

Zq_Window *ZqCreateMainWindow(Tcl_Interp *interp, const char *screenName,
	const char *baseName)
{
    Zq_Window *win = CreateTopLevelWindow(interp, screenName);
    if (win == nullptr) {
	return nullptr;
    }
    auto *mainPtr = static_cast<ZqMainInfo *>(Tcl_Alloc(sizeof(ZqMainInfo)));
    std::memset(mainPtr, 0, sizeof(ZqMainInfo));
    mainPtr->refCount = 1;
    mainPtr->winPtr = win;
    mainPtr->interp = interp;
    Tcl_InitHashTable(&mainPtr->nameTable, TCL_STRING_KEYS);
    Tcl_InitHashTable(&mainPtr->imageTable, TCL_STRING_KEYS);
    ZqFontPkgInit(mainPtr);
    LinkVariables(interp, mainPtr);

    ZqWindowThreadData *tsd = ZqGetWindowThreadData();
    mainPtr->nextPtr = tsd->mainWindowList;
    tsd->mainWindowList = mainPtr;
    win->mainPtr = mainPtr;

    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&mainPtr->nameTable, ".", &isNew);
    Tcl_SetHashValue(entry, win);
    win->pathName = static_cast<char *>(Tcl_GetHashKey(&mainPtr->nameTable, entry));

    Tcl_InitHashTable(&mainPtr->busyTable, TCL_ONE_WORD_KEYS);
    win->dispPtr->applicationCount++;

    /* The name becomes unique on the display once send registers it. */
    win->nameUid = Zq_GetUid(baseName);

    ZqCreateCoreCommands(interp, mainPtr);
    CreateBuildInfoCommand(interp);
    Tcl_SetVar2(interp, "zq_patchLevel", nullptr, ZQ_PATCH_LEVEL, TCL_GLOBAL_ONLY);
    Tcl_SetVar2(interp, "zq_version", nullptr, ZQ_VERSION, TCL_GLOBAL_ONLY);
    tsd->numMainWindows++;
    return win;
}

void Zq_MakeWindowExist(Zq_Window *win)
{
    if (win->window != None) {
	return;
    }
    Window parent;
    if (win->parentPtr == nullptr || (win->flags & ZQ_TOP_HIERARCHY)) {
	parent = RootWindow(win->display, win->screenNum);
    } else {
	if (win->parentPtr->window == None) {
	    Zq_MakeWindowExist(win->parentPtr);
	}
	parent = win->parentPtr->window;
    }
    const Zq_ClassProcs *procs = win->classProcsPtr;
    if (procs && procs->size > 16 && procs->createProc) {
	win->window = procs->createProc(win, parent, win->instanceData);
    } else {
	win->window = XCreateWindow(win->display, parent,
		win->changes.x, win->changes.y,
		static_cast<unsigned>(win->changes.width),
		static_cast<unsigned>(win->changes.height),
		static_cast<unsigned>(win->changes.border_width), win->depth,
		InputOutput, win->visual, win->dirtyAtts, &win->atts);
    }
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&win->dispPtr->windowTable,
	    reinterpret_cast<const char *>(win->window), &isNew);
    Tcl_SetHashValue(entry, win);
    win->dirtyChanges = 0;
    win->dirtyAtts = 0;
}

void Zq_MapWindow(Zq_Window *win)
{
    if (win->flags & (ZQ_MAPPED | ZQ_ALREADY_DEAD)) {
	return;
    }
    Zq_MakeWindowExist(win);
    win->flags |= ZQ_MAPPED;
    XMapWindow(win->display, win->window);
}

void Zq_SetClass(Zq_Window *win, const char *className)
{
    win->classUid = Zq_GetUid(className);
}

void Zq_DestroyWindow(Zq_Window *win)
{
    if (win->flags & ZQ_ALREADY_DEAD) {
	return;
    }
    win->flags |= ZQ_ALREADY_DEAD;
    while (win->childList) {
	Zq_DestroyWindow(win->childList);
    }
    if (win->window != None) {
	Tcl_HashEntry *entry = Tcl_FindHashEntry(&win->dispPtr->windowTable,
		reinterpret_cast<const char *>(win->window));
	if (entry) {
	    Tcl_DeleteHashEntry(entry);
	}
	if (!(win->flags & ZQ_DONT_DESTROY_WINDOW)) {
	    XDestroyWindow(win->display, win->window);
	}
	win->window = None;
    }
    UnlinkFromParent(win);

    ZqMainInfo *mainPtr = win->mainPtr;
    if (mainPtr) {
	if (win->pathName) {
	    Tcl_HashEntry *entry = Tcl_FindHashEntry(&mainPtr->nameTable, win->pathName);
	    if (entry) {
		Tcl_DeleteHashEntry(entry);
	    }
	    win->pathName = nullptr;
	    mainPtr->deletionEpoch++;
	}
	if (mainPtr->winPtr == win) {
	    mainPtr->winPtr = nullptr;
	    win->dispPtr->applicationCount--;
	    ZqGetWindowThreadData()->numMainWindows--;
	}
	if (--mainPtr->refCount == 0) {
	    DeleteApplication(mainPtr);
	}
    }
    Tcl_EventuallyFree(win, TCL_DYNAMIC);
}

int Zq_GetNumMainWindows(void)
{
    if (tclStubsPtr == nullptr) {
	return 0;
    }
    return ZqGetWindowThreadData()->numMainWindows;
}

Zq_Window *Zq_MainWindow(Tcl_Interp *interp)
{
    if (interp == nullptr || tclStubsPtr == nullptr) {
	return nullptr;
    }
    for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	if (m->interp == interp) {
	    return m->winPtr;
	}
    }
    ZqSetError(interp, {"ZQ", "NO_MAIN_WINDOW"}, "this isn't a Zq application");
    return nullptr;
}

Zq_Window *Zq_NameToWindow(Tcl_Interp *interp, const char *pathName, Zq_Window *win)
{
    if (win == nullptr || win->mainPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "NO_MAIN_WINDOW"}, "NULL main window");
	return nullptr;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&win->mainPtr->nameTable, pathName);
    if (entry == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "WINDOW", pathName},
		"bad window path name \"%s\"", pathName);
	return nullptr;
    }
    return static_cast<Zq_Window *>(Tcl_GetHashValue(entry));
}

const char *Zq_DisplayName(Zq_Window *win)
{
    return win->dispPtr->name;
}

Tcl_Interp *Zq_Interp(Zq_Window *win)
{
    return (win && win->mainPtr) ? win->mainPtr->interp : nullptr;
}

int Zq_StrictMotif(Zq_Window *win)
{
    return win->mainPtr->strictMotif;
}

int Zq_AlwaysShowSelection(Zq_Window *win)
{
    return win->mainPtr->alwaysShowSelection;
}

} // extern "C"
