/*
 * window.cc --
 *
 *	Window and application records: allocation, top-level, child and
 *	anonymous windows, their path names, the main window of an
 *	application, the real X window made on demand and the lookups.
 */

#include "window.h"

#include "errors.h"
#include "class_library.h"
#include "script_guard.h"
#include "commands.h"
#include "value_objs.h"
#include "hooks.h"
#include "build_config.h"
#include "display.h"
#include "event.h"
#include "record_pool.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace {

Tcl_ThreadDataKey windowDataKey;

/* The event mask every new window selects. */
constexpr long kDefaultEventMask = 0xC1807F;
/* Changes and attributes still to be sent when the X window is made. */
constexpr unsigned int kInitialDirtyChanges = CWX | CWY | CWWidth | CWHeight | CWBorderWidth;
constexpr unsigned long kInitialDirtyAtts = CWBitGravity | CWEventMask | CWColormap;
/* Flags of every top-level: top-level, wrapper, managed, hierarchy top. */
constexpr unsigned int kToplevelFlags = ZQ_TOP_LEVEL | ZQ_HAS_WRAPPER
	| ZQ_WM_MANAGED | ZQ_TOP_HIERARCHY;

/*
 * The application's table of path names holds each name in its entry, as
 * Tcl's string keys do, but takes short entries from pools of their size
 * class (48 or 64 bytes) instead of Tcl's 64-byte blocks.
 */
constexpr size_t kPathEntryHead = offsetof(Tcl_HashEntry, key);
ZqRecordPool shortPathEntries(48);
ZqRecordPool mediumPathEntries(64);

ZqRecordPool *PathEntryPool(size_t pathLength)
{
    size_t size = kPathEntryHead + pathLength + 1;
    return size <= 48 ? &shortPathEntries : size <= 64 ? &mediumPathEntries
						       : nullptr;
}

size_t HashPath(Tcl_HashTable *, void *key)
{
    return std::hash<std::string_view>{}(static_cast<const char *>(key));
}

int SamePath(void *key, Tcl_HashEntry *entry)
{
    return std::strcmp(static_cast<const char *>(key), entry->key.string) == 0;
}

Tcl_HashEntry *AllocPathEntry(Tcl_HashTable *, void *key)
{
    size_t length = std::strlen(static_cast<const char *>(key));
    ZqRecordPool *pool = PathEntryPool(length);
    void *block = pool ? pool->Take() : Tcl_Alloc(kPathEntryHead + length + 1);
    auto *entry = static_cast<Tcl_HashEntry *>(block);
    std::memcpy(entry->key.string, key, length + 1);
    Tcl_SetHashValue(entry, nullptr);
    return entry;
}

void FreePathEntry(Tcl_HashEntry *entry)
{
    ZqRecordPool *pool = PathEntryPool(std::strlen(entry->key.string));
    if (pool) {
	pool->Give(entry);
    } else {
	Tcl_Free(entry);
    }
}

const Tcl_HashKeyType pathKeyType = {
	TCL_HASH_KEY_TYPE_VERSION, 0, HashPath, SamePath, AllocPathEntry, FreePathEntry};

/*
 * Splits "host:0.1" into the display name "host:0" and the screen 1. The
 * screen is the digits after the last "." when at least one digit follows.
 * The number is kept unsigned and wide: the caller checks it against the
 * display's screens before it becomes an index.
 */
void SplitScreenName(const char *screenName, std::string &displayName,
	unsigned long &screenNum)
{
    size_t length = std::strlen(screenName);
    size_t p = length;
    while (p > 0 && screenName[p - 1] >= '0' && screenName[p - 1] <= '9') {
	p--;
    }
    if (p > 0 && p < length && screenName[p - 1] == '.') {
	screenNum = std::strtoul(screenName + p, nullptr, 10);
	displayName.assign(screenName, p - 1);
    } else {
	screenNum = 0;
	displayName.assign(screenName);
    }
}

ZqDisplay *FindOrOpenDisplay(Tcl_Interp *interp, const char *screenName,
	unsigned long &screenNum)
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
    ZqInstallErrorHook();
    dispPtr->next = tsd->displayList;
    tsd->displayList = dispPtr;
    dispPtr->latestTimestamp = CurrentTime;
    dispPtr->keymapStale = 1;
    dispPtr->cursorFont = None;
    dispPtr->warpWindow = nullptr;
    dispPtr->flags |= ZQ_DISPLAY_MOTION_COLLAPSE;
    Tcl_InitHashTable(&dispPtr->windowTable, TCL_ONE_WORD_KEYS);
    dispPtr->name = static_cast<char *>(Tcl_Alloc(displayName.size() + 1));
    std::memcpy(dispPtr->name, displayName.c_str(), displayName.size() + 1);
    return dispPtr;
}

void SetNoDisplayError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "NO_DISPLAY"}, "no display name and no $DISPLAY environment variable");
}

/* Finds the display and screen of a screen name; null with a message. */
ZqDisplay *ScreenOfName(Tcl_Interp *interp, const char *screenName, int &screenNum)
{
    screenName = ZqGetDefaultScreenName(interp, screenName);
    if (screenName == nullptr) {
	SetNoDisplayError(interp);
	return nullptr;
    }
    unsigned long number = 0;
    ZqDisplay *dispPtr = FindOrOpenDisplay(interp, screenName, number);
    if (dispPtr == nullptr) {
	return nullptr;
    }
    /* Compared unsigned, so ":0.4294967295" cannot wrap to a negative index. */
    if (number >= static_cast<unsigned long>(ScreenCount(dispPtr->connection))) {
	ZqSetError(interp, {"ZQ", "DISPLAY", "SCREEN_NUMBER"},
		"bad screen number \"%lu\"", number);
	return nullptr;
    }
    screenNum = static_cast<int>(number);
    return dispPtr;
}

/*
 * Gives a window its name under its parent: links it at the end of the
 * parent's children, then (unless anonymous) checks the name and enters
 * the path name in the application's name table. On failure the window
 * stays linked; the caller destroys it.
 */
bool NameWindow(Tcl_Interp *interp, Zq_Window *win, Zq_Window *parent,
	const char *name)
{
    win->parentPtr = parent;
    win->nextPtr = nullptr;
    win->prevPtr = parent->lastChildPtr;
    if (parent->childList == nullptr) {
	parent->childList = win;
    } else {
	parent->lastChildPtr->nextPtr = win;
    }
    parent->lastChildPtr = win;
    win->mainPtr = parent->mainPtr;
    win->mainPtr->refCount++;

    if (win->flags & ZQ_ANONYMOUS_WINDOW) {
	return true;
    }
    if (name[0] >= 'A' && name[0] <= 'Z') {
	ZqSetError(interp, {"ZQ", "VALUE", "WINDOW", "NOTCLASS"},
		"window name starts with an upper-case letter: \"%s\"", name);
	return false;
    }
    win->nameUid = Zq_GetUid(name);
    std::string path(parent->pathName);
    if (path != ".") {
	path += '.';
    }
    path += name;
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&win->mainPtr->nameTable,
	    path.c_str(), &isNew);
    if (!isNew) {
	ZqSetError(interp, {"ZQ", "VALUE", "WINDOW", "EXISTS"},
		"window name \"%s\" already exists in parent", name);
	return false;
    }
    Tcl_SetHashValue(entry, win);
    win->pathName = static_cast<char *>(Tcl_GetHashKey(&win->mainPtr->nameTable, entry));
    return true;
}

/*
 * Creates a top-level window: with a parent and an empty screen name on the
 * parent's screen, otherwise on the named screen (opening the display when
 * the thread has not). With a parent the window is also named under it.
 */
Zq_Window *CreateTopLevelWindow(Tcl_Interp *interp, Zq_Window *parent,
	const char *name, const char *screenName, unsigned int flags)
{
    ZqWindowThreadData *tsd = ZqGetWindowThreadData();
    if (!tsd->initialized) {
	tsd->initialized = 1;
	zqhook::RegisterImageTypes();
    }
    ZqDisplay *dispPtr = nullptr;
    int screenNum = 0;
    if (parent && screenName && screenName[0] == '\0') {
	dispPtr = parent->dispPtr;
	screenNum = parent->screenNum;
    } else {
	dispPtr = ScreenOfName(interp, screenName, screenNum);
	if (dispPtr == nullptr) {
	    return nullptr;
	}
    }
    Zq_Window *win = ZqAllocWindow(dispPtr, screenNum, parent);
    win->flags |= flags | kToplevelFlags;
    win->dirtyAtts |= CWBorderPixel;
    win->ximGeneration = 0;
    if (parent && !NameWindow(interp, win, parent, name)) {
	Zq_DestroyWindow(win);
	return nullptr;
    }
    ZqWmNewWindow(win);
    return win;
}

/* The checks and creation shared by named and anonymous children. */
Zq_Window *CreateChild(Tcl_Interp *interp, Zq_Window *parent, const char *name,
	const char *screenName, unsigned int flags)
{
    if (parent->flags & ZQ_ALREADY_DEAD) {
	ZqSetError(interp, {"ZQ", "CREATE", "DEAD_PARENT"},
		"can't create window: parent has been destroyed");
	return nullptr;
    }
    if (parent->flags & ZQ_CONTAINER) {
	ZqSetError(interp, {"ZQ", "CREATE", "CONTAINER"},
		"can't create window: its parent has -container = yes");
	return nullptr;
    }
    if (screenName) {
	return CreateTopLevelWindow(interp, parent, name, screenName, flags);
    }
    Zq_Window *win = ZqAllocWindow(parent->dispPtr, parent->screenNum, parent);
    win->flags |= flags;
    if (!NameWindow(interp, win, parent, name)) {
	Zq_DestroyWindow(win);
	return nullptr;
    }
    return win;
}

/* Their write traces may run scripts (see PrepareApplication). */
void LinkVariables(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    if (Tcl_LinkVar(interp, "zq_strictMotif",
		&mainPtr->strictMotif, TCL_LINK_BOOLEAN)
	    != TCL_OK) {
	Tcl_ResetResult(interp);
    }
    /* Made directly: nothing the interpreter may have redefined runs here. */
    if ((Tcl_FindNamespace(interp, "::zq", nullptr, TCL_GLOBAL_ONLY) == nullptr
		&& Tcl_CreateNamespace(interp, "::zq", nullptr, nullptr) == nullptr)
	    || Tcl_LinkVar(interp, "::zq::AlwaysShowSelection",
		       &mainPtr->alwaysShowSelection, TCL_LINK_BOOLEAN)
		    != TCL_OK) {
	Tcl_ResetResult(interp);
    }
}

void UnlinkVariables(Tcl_Interp *interp)
{
    Tcl_UnlinkVar(interp, "zq_strictMotif");
    Tcl_UnlinkVar(interp, "::zq::AlwaysShowSelection");
}

/*
 * A new application's record, known to nobody yet: no script can reach it
 * until it joins the thread's list.
 */
ZqMainInfo *NewMainInfo(Tcl_Interp *interp)
{
    auto *mainPtr = static_cast<ZqMainInfo *>(Tcl_Alloc(sizeof(ZqMainInfo)));
    std::memset(mainPtr, 0, sizeof(ZqMainInfo));
    mainPtr->refCount = 1;
    mainPtr->interp = interp;
    return mainPtr;
}

/*
 * Links the application's variables and clears the names of its commands.
 * The scripts that these run (the variables' write traces, the commands'
 * delete traces) all run here, before any window of the application
 * exists; after it, making the commands runs none. False, with the error
 * and the links undone, when the interpreter went, a name keeps coming
 * back or such a script made the interpreter an application meanwhile.
 */
bool PrepareApplication(Tcl_Interp *interp, ZqMainInfo *mainPtr)
{
    LinkVariables(interp, mainPtr);
    bool ready = !Tcl_InterpDeleted(interp) && ZqClearCoreCommandNames(interp, mainPtr);
    if (ready) {
	for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	    if (m->interp == interp) {
		ZqSetError(interp, {"ZQ", "APPLICATION_EXISTS"},
			"the interpreter became an application while it was made one");
		ready = false;
		break;
	    }
	}
    }
    if (!ready) {
	UnlinkVariables(interp);
    }
    return ready;
}

/* "::zq::build-info" answers like the interpreter's own, with our string. */
void CreateBuildInfoCommand(Tcl_Interp *interp)
{
    static const char buildString[] = ZQ_BUILD_STRING;
    Tcl_CmdInfo info;
    if (Tcl_InterpDeleted(interp) || !Tcl_GetCommandInfo(interp, "::tcl::build-info", &info)) {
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

/*
 * The window and its first handler share one record of a pool (Tcl's
 * allocator would round the 480 bytes up to a 512-byte block).
 */
static ZqRecordPool windowPool(sizeof(ZqWindowBlock));

void ZqFreeWindowRecord(void *win)
{
    windowPool.Give(win);
}

Zq_Window *ZqAllocWindow(ZqDisplay *dispPtr, int screenNum, Zq_Window *parentPtr)
{
    auto *block = static_cast<ZqWindowBlock *>(windowPool.Take());
    Zq_Window *win = &block->win;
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
    /* Read while no window of the application exists for a trace to destroy. */
    double scaling = ZqReadScalingVar(interp);
    const char *display = ZqGetDefaultScreenName(interp, screenName);
    if (display == nullptr) {
	SetNoDisplayError(interp);
	return nullptr;
    }
    const std::string screen(display);
    ZqMainInfo *mainPtr = NewMainInfo(interp);
    if (!PrepareApplication(interp, mainPtr)) {
	Tcl_Free(mainPtr);
	return nullptr;
    }
    /* From here until the version variables are set no script runs. */
    Zq_Window *win = CreateTopLevelWindow(interp, nullptr, baseName, screen.c_str(), 0);
    if (win == nullptr) {
	UnlinkVariables(interp);
	Tcl_Free(mainPtr);
	return nullptr;
    }
    mainPtr->winPtr = win;
    mainPtr->applicationSerial = ZqNextApplicationSerial();
    Tcl_InitCustomHashTable(&mainPtr->nameTable, TCL_CUSTOM_TYPE_KEYS, &pathKeyType);
    zqhook::ApplicationStateInit(mainPtr);
    Tcl_InitHashTable(&mainPtr->imageTable, TCL_STRING_KEYS);
    ZqWatchScalingVar(mainPtr, scaling);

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

    win->nameUid = Zq_GetUid(Zq_SetAppName(win, baseName));

    ZqCreateCoreCommands(interp, mainPtr);
    CreateBuildInfoCommand(interp);
    tsd->numMainWindows++;
    /* The variables' traces are the application's first scripts: they may destroy it. */
    ZqScriptGuard guard(interp, win);
    guard.SetVar("zq_patchLevel", nullptr, Tcl_NewStringObj(ZQ_PATCH_LEVEL, -1));
    guard.SetVar("zq_version", nullptr, Tcl_NewStringObj(ZQ_VERSION, -1));
    if (!guard.Alive()) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("application destroyed while it was made", -1));
	Tcl_SetErrorCode(interp, "ZQ", "APPLICATION_GONE", nullptr);
	return nullptr;
    }
    return win;
}

Zq_Window *Zq_CreateWindow(Tcl_Interp *interp, Zq_Window *parent,
	const char *name, const char *screenName)
{
    if (parent == nullptr) {
	return CreateTopLevelWindow(interp, nullptr, name, screenName, 0);
    }
    return CreateChild(interp, parent, name, screenName, 0);
}

Zq_Window *Zq_CreateAnonymousWindow(Tcl_Interp *interp, Zq_Window *parent,
	const char *screenName)
{
    if (parent == nullptr) {
	return CreateTopLevelWindow(interp, nullptr, nullptr, screenName,
		ZQ_ANONYMOUS_WINDOW);
    }
    return CreateChild(interp, parent, nullptr, screenName, ZQ_ANONYMOUS_WINDOW);
}

Zq_Window *Zq_CreateWindowFromPath(Tcl_Interp *interp, Zq_Window *win,
	const char *pathName, const char *screenName)
{
    const char *lastDot = std::strrchr(pathName, '.');
    if (lastDot == nullptr) {
	ZqSetError(interp, {"ZQ", "VALUE", "WINDOW_PATH"},
		"bad window path name \"%s\"", pathName);
	return nullptr;
    }
    if (win == nullptr || win->mainPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "NO_MAIN_WINDOW"}, "NULL main window");
	return nullptr;
    }
    std::string parentPath(pathName, lastDot == pathName ? 1 : static_cast<size_t>(lastDot - pathName));
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&win->mainPtr->nameTable,
	    parentPath.c_str());
    if (entry == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "WINDOW", parentPath.c_str()},
		"bad window path name \"%s\"", parentPath.c_str());
	return nullptr;
    }
    auto *parent = static_cast<Zq_Window *>(Tcl_GetHashValue(entry));
    return CreateChild(interp, parent, lastDot + 1, screenName, 0);
}

/*
 * Stacks a new X window below its first later sibling that already has
 * one (and is neither reparented nor a hierarchy top), so the X stacking
 * order follows the order of the child list.
 */
static void StackBelowLaterSibling(Zq_Window *win)
{
    for (Zq_Window *sib = win->nextPtr; sib; sib = sib->nextPtr) {
	if (sib->window != None
		&& !(sib->flags & (ZQ_REPARENTED | ZQ_TOP_HIERARCHY))) {
	    XWindowChanges changes;
	    changes.sibling = sib->window;
	    changes.stack_mode = Below;
	    XConfigureWindow(win->display, win->window, CWSibling | CWStackMode,
		    &changes);
	    return;
	}
    }
}

void Zq_MakeWindowExist(Zq_Window *win)
{
    if (win->window != None) {
	return;
    }
    if (win->parentPtr && !(win->flags & ZQ_TOP_HIERARCHY) && win->parentPtr->window == None) {
	/* The parent's owed <Configure> runs bindings, which may destroy this window. */
	bool dying = win->flags & ZQ_ALREADY_DEAD;
	ZqPreserved keep(win);
	Zq_MakeWindowExist(win->parentPtr);
	if (win->window != None || (!dying && (win->flags & ZQ_ALREADY_DEAD))) {
	    return;
	}
    }
    /*
     * A window with no parent any more is one being destroyed whose parent's
     * destruction unlinked it meanwhile: it still needs an X window to carry
     * its Destroy event, and no parent's X window takes that one along.
     */
    Window parent;
    if (win->parentPtr == nullptr || (win->flags & ZQ_TOP_HIERARCHY)) {
	parent = RootWindow(win->display, win->screenNum);
	if (win->parentPtr == nullptr) {
	    win->flags &= ~ZQ_DONT_DESTROY_WINDOW;
	}
    } else {
	parent = win->parentPtr->window;
    }
    const Zq_ClassProcs *procs = win->classProcsPtr;
    if (procs && procs->size > 16 && procs->createProc && parent != None) {
	win->window = procs->createProc(win, parent, win->instanceData);
    } else {
	win->window = Zq_MakeWindow(win, parent);
    }
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&win->dispPtr->windowTable,
	    reinterpret_cast<const char *>(win->window), &isNew);
    Tcl_SetHashValue(entry, win);
    win->dirtyChanges = 0;
    win->dirtyAtts = 0;

    if (!(win->flags & ZQ_TOP_HIERARCHY)) {
	/*
	 * A window made only to carry its Destroy event is gone a moment
	 * later: its place among the siblings does not matter, and the
	 * search would make destroying many X-less siblings quadratic.
	 */
	if (!(win->flags & ZQ_ALREADY_DEAD)) {
	    StackBelowLaterSibling(win);
	}
	if (win->parentPtr && win->atts.colormap != win->parentPtr->atts.colormap) {
	    ZqWmAddToColormapWindows(win);
	    win->flags |= ZQ_WM_COLORMAP_WINDOW;
	}
    }
    if ((win->flags & ZQ_NEED_CONFIG_NOTIFY) && !(win->flags & ZQ_ALREADY_DEAD)) {
	win->flags &= ~ZQ_NEED_CONFIG_NOTIFY;
	ZqDoConfigureNotify(win);
    }
}

/*
 * Sets the window's class. The first window of a class whose bindings the
 * library loads when first needed sources that file: scripts, which may
 * destroy the window, so a caller that goes on with it holds it and checks
 * ZQ_ALREADY_DEAD after.
 */
void Zq_SetClass(Zq_Window *win, const char *className)
{
    win->classUid = Zq_GetUid(className);
    if (win->flags & ZQ_WM_MANAGED) {
	ZqWmSetClass(win);
    }
    ZqOptionClassChanged(win);
    if (win->mainPtr) {
	ZqLoadClassLibrary(win->mainPtr->interp, win->classUid);
    }
}

void Zq_SetClassProcs(Zq_Window *win, const Zq_ClassProcs *procs, void *instanceData)
{
    win->classProcsPtr = procs;
    win->instanceData = instanceData;
}

Zq_Window *Zq_IdToWindow(Display *display, Window window)
{
    ZqDisplay *dispPtr = ZqGetDisplay(display);
    if (dispPtr == nullptr || window == None) {
	return nullptr;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&dispPtr->windowTable,
	    reinterpret_cast<const char *>(window));
    return entry ? static_cast<Zq_Window *>(Tcl_GetHashValue(entry)) : nullptr;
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
