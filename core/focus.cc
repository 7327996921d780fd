/*
 * focus.cc --
 *
 *	Keyboard focus: which window of an application has the focus on each
 *	display, which window each top-level gives it to, the focus command,
 *	the filter of real focus and crossing events, the redirection of key
 *	events, and the FocusIn/FocusOut events that bindings see.
 *
 *	The server's focus events arrive on the window manager's wrappers: the
 *	wrapper of a top-level is the X window that takes the X focus.
 *
 *	Sections: records; setting the focus; the event filter; clean-up; the
 *	focus command.
 */

#include "focus.h"

#include "errors.h"
#include "event.h"
#include "hooks.h"
#include "int_limits.h"
#include "display.h"
#include "platform.h"

#include <cstring>

namespace {

constexpr int kEmbedFocusMode = 20;

/* ---------------------------------------------------------------- */
/* Records                                                           */

ZqDisplayFocus *DisplayFocus(ZqMainInfo *mainPtr, ZqDisplay *dispPtr)
{
    for (ZqDisplayFocus *d = mainPtr->displayFocus; d; d = d->next) {
	if (d->dispPtr == dispPtr) {
	    return d;
	}
    }
    auto *d = static_cast<ZqDisplayFocus *>(Tcl_Alloc(sizeof(ZqDisplayFocus)));
    std::memset(d, 0, sizeof(ZqDisplayFocus));
    d->dispPtr = dispPtr;
    d->next = mainPtr->displayFocus;
    mainPtr->displayFocus = d;
    return d;
}

ZqDisplayFocus *DisplayFocus(Zq_Window *win)
{
    return DisplayFocus(win->mainPtr, win->dispPtr);
}

ZqFocusRecord *FindToplevelRecord(ZqMainInfo *mainPtr, Zq_Window *topLevel)
{
    for (ZqFocusRecord *r = mainPtr->toplevelFocus; r; r = r->next) {
	if (r->topLevelPtr == topLevel) {
	    return r;
	}
    }
    return nullptr;
}

/* The top-level's record, made with the top-level as its focus window. */
ZqFocusRecord *ToplevelRecord(Zq_Window *topLevel)
{
    ZqMainInfo *mainPtr = topLevel->mainPtr;
    if (ZqFocusRecord *r = FindToplevelRecord(mainPtr, topLevel)) {
	return r;
    }
    auto *r = static_cast<ZqFocusRecord *>(Tcl_Alloc(sizeof(ZqFocusRecord)));
    r->topLevelPtr = topLevel;
    r->focusWinPtr = topLevel;
    r->next = mainPtr->toplevelFocus;
    mainPtr->toplevelFocus = r;
    return r;
}

/* The nearest top of a hierarchy from the window upwards, or null. */
Zq_Window *HierarchyTop(Zq_Window *win)
{
    for (Zq_Window *w = win; w; w = w->parentPtr) {
	if (w->flags & ZQ_TOP_HIERARCHY) {
	    return w;
	}
    }
    return nullptr;
}

/* ---------------------------------------------------------------- */
/* Setting the focus                                                 */

/* Queues the FocusOut/FocusIn events of a focus move from a to b. */
void GenerateFocusEvents(Zq_Window *a, Zq_Window *b)
{
    if (a == nullptr && b == nullptr) {
	return;
    }
    Display *display = (a ? a : b)->display;
    XEvent event{};
    event.xfocus.serial = LastKnownRequestProcessed(display);
    event.xfocus.send_event = ZQ_FOCUS_EVENT_MARK;
    event.xfocus.display = display;
    event.xfocus.mode = NotifyNormal;
    ZqInOutEvents(&event, a, b, FocusOut, FocusIn, TCL_QUEUE_MARK);
}

/* A window waiting for the focus became visible: give it the focus now. */
void FocusMapProc(void *clientData, XEvent *eventPtr)
{
    auto *win = static_cast<Zq_Window *>(clientData);
    if (eventPtr->type != VisibilityNotify) {
	return;
    }
    ZqDisplayFocus *d = DisplayFocus(win);
    Zq_DeleteEventHandler(win, VisibilityChangeMask, FocusMapProc, win);
    if (d->focusOnMapPtr == win) {
	d->focusOnMapPtr = nullptr;
	ZqSetFocusWin(win, d->forceFocus);
    }
}

void CancelFocusOnMap(ZqDisplayFocus *d)
{
    if (d->focusOnMapPtr) {
	Zq_DeleteEventHandler(d->focusOnMapPtr, VisibilityChangeMask, FocusMapProc,
		d->focusOnMapPtr);
	d->focusOnMapPtr = nullptr;
    }
}

/* A forced focus takes the display from another application of the thread. */
void TakeFromOtherApplication(Zq_Window *win)
{
    Zq_Window *current = win->dispPtr->focusWindow;
    if (current && current->mainPtr && current->mainPtr != win->mainPtr) {
	DisplayFocus(current)->focusWinPtr = nullptr;
    }
}

/* Moves the application's focus on the display to win, with events. */
void MoveFocus(ZqDisplayFocus *d, Zq_Window *win)
{
    GenerateFocusEvents(d->focusWinPtr, win);
    d->focusWinPtr = win;
    win->dispPtr->focusWindow = win;
}

/* ---------------------------------------------------------------- */
/* The event filter                                                  */

/*
 * Whether the window has an embedded child: the other half in this
 * thread, or an X child window that is none of this display's windows.
 */
bool HasEmbeddedChild(Zq_Window *win)
{
    if (Zq_GetOtherWindow(win)) {
	return true;
    }
    if (win->window == None) {
	return false;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    Status ok;
    {
	ZqXErrorScope swallow(win->display);
	ok = XQueryTree(win->display, win->window, &root, &parent, &children, &count);
    }
    bool found = false;
    for (unsigned int i = 0; ok && i < count && !found; i++) {
	found = Zq_IdToWindow(win->display, children[i]) == nullptr;
    }
    if (children) {
	XFree(children);
    }
    return found;
}

/*
 * Whether a focus request of the embedding protocol may be honoured on
 * the window: only a container that holds an embedded application, or an
 * embedded top-level's own wrapper, asks for the focus that way. Anyone
 * can send such an event to any window, so from elsewhere it is ignored.
 */
bool EmbedFocusAllowed(Zq_Window *win)
{
    if ((win->flags & ZQ_CONTAINER) && HasEmbeddedChild(win)) {
	return true;
    }
    Zq_Window *topLevel = ZqWmFocusToplevel(win);
    return topLevel && (topLevel->flags & ZQ_EMBEDDED);
}

/* Real focus and crossing events of a top-level's wrapper: the focus follows them. */
void FollowServerFocus(ZqDisplayFocus *d, Zq_Window *topLevel, XEvent *eventPtr)
{
    ZqDisplay *dispPtr = d->dispPtr;
    Zq_Window *f = ToplevelRecord(topLevel)->focusWinPtr;
    if (f->flags & ZQ_ALREADY_DEAD) {
	return;
    }
    bool embedded = (topLevel->flags & ZQ_EMBEDDED) != 0;
    switch (eventPtr->type) {
    case FocusIn:
	MoveFocus(d, f);
	if (!embedded) {
	    dispPtr->implicitFocusWindow =
		    eventPtr->xfocus.detail == NotifyPointer ? topLevel : nullptr;
	}
	break;
    case FocusOut:
	GenerateFocusEvents(d->focusWinPtr, nullptr);
	if (dispPtr->focusWindow == d->focusWinPtr) {
	    dispPtr->focusWindow = nullptr;
	}
	d->focusWinPtr = nullptr;
	break;
    case EnterNotify:
	if (eventPtr->xcrossing.focus && d->focusWinPtr == nullptr && !embedded) {
	    MoveFocus(d, f);
	    dispPtr->implicitFocusWindow = topLevel;
	}
	break;
    case LeaveNotify:
	if (dispPtr->implicitFocusWindow && !embedded) {
	    GenerateFocusEvents(d->focusWinPtr, nullptr);
	    ZqpFocusPointerRoot(dispPtr);
	    d->focusWinPtr = nullptr;
	    dispPtr->implicitFocusWindow = nullptr;
	    dispPtr->focusWindow = nullptr;
	}
	break;
    }
}

/* What the filter answers by type and detail: -1 means "consume at once". */
int FilterVerdict(const XEvent *eventPtr)
{
    switch (eventPtr->type) {
    case FocusOut:
	switch (eventPtr->xfocus.detail) {
	case NotifyInferior:
	case NotifyPointer:
	case NotifyPointerRoot: return -1;
	}
	return 0;
    case FocusIn:
	switch (eventPtr->xfocus.detail) {
	case NotifyVirtual:
	case NotifyInferior:
	case NotifyNonlinearVirtual:
	case NotifyPointerRoot: return -1;
	}
	return 0;
    case EnterNotify:
    case LeaveNotify:
	return eventPtr->xcrossing.detail == NotifyInferior ? 2 : 1;
    default:
	return 2;
    }
}

} // namespace

/* ---------------------------------------------------------------- */
/* Exported functions                                                */

extern "C" {

Zq_Window *ZqGetFocusWin(Zq_Window *win)
{
    if (win == nullptr || win->mainPtr == nullptr) {
	return nullptr;
    }
    return DisplayFocus(win)->focusWinPtr;
}

/*
 * Gives the window the keyboard focus of its application on its display;
 * waits until the window is mapped, and only remembers the window for its
 * top-level while the application does not have the focus (unless forced).
 * A safe interpreter's application is never forced: it never takes the
 * keyboard from another application.
 */
void ZqSetFocusWin(Zq_Window *win, int force)
{
    if ((win->flags & ZQ_ALREADY_DEAD) || win->mainPtr == nullptr) {
	return;
    }
    /* A safe application moves only its own focus, as an unforced request does. */
    if (ZqFocusSafeApp(win)) {
	force = 0;
    }
    ZqDisplayFocus *d = DisplayFocus(win);
    if (win == d->focusWinPtr && !force) {
	return;
    }
    bool allMapped = true;
    Zq_Window *topLevel = nullptr;
    for (Zq_Window *w = win; w; w = w->parentPtr) {
	allMapped = allMapped && (w->flags & ZQ_MAPPED);
	if (w->flags & ZQ_TOP_HIERARCHY) {
	    topLevel = w;
	    break;
	}
    }
    if (topLevel == nullptr) {
	return;
    }
    CancelFocusOnMap(d);
    if (!allMapped) {
	Zq_CreateEventHandler(win, VisibilityChangeMask, FocusMapProc, win);
	d->focusOnMapPtr = win;
	d->forceFocus = force;
	return;
    }
    ToplevelRecord(topLevel)->focusWinPtr = win;
    bool embedded = (topLevel->flags & ZQ_EMBEDDED) != 0;
    if (d->focusWinPtr == nullptr && (embedded || !force)) {
	if (embedded) {
	    ZqpClaimFocus(topLevel, force);
	}
	return;
    }
    if (force) {
	TakeFromOtherApplication(win);
    }
    Tcl_WideUInt serial = ZqpChangeFocus(ZqpGetWrapperWindow(topLevel), force);
    if (serial != 0) {
	/* The X focus no longer follows the pointer, and the server's focus
	 * events of this change come before the serial: the implicit focus
	 * ends here, or the next Leave would give the X focus away. */
	d->focusSerial = serial;
	win->dispPtr->implicitFocusWindow = nullptr;
    }
    MoveFocus(d, win);
}

int ZqFocusFilterEvent(Zq_Window *win, XEvent *eventPtr)
{
    int &sendEvent = eventPtr->xany.send_event;
    if ((sendEvent & ZQ_FOCUS_EVENT_MARK) == ZQ_FOCUS_EVENT_MARK) {
	sendEvent &= ~ZQ_FOCUS_EVENT_MARK;
	return 1;
    }
    if (eventPtr->type == FocusIn && eventPtr->xfocus.mode == kEmbedFocusMode) {
	if (EmbedFocusAllowed(win)) {
	    ZqSetFocusWin(win, eventPtr->xfocus.detail != 0);
	}
	return 0;
    }
    ZqDisplayFocus *d = DisplayFocus(win);
    int verdict = FilterVerdict(eventPtr);
    if (verdict == -1 || verdict == 2) {
	return verdict == 2;
    }
    /* The display's focus is every application's: a safe interpreter's
     * generated crossing events must not move it (or give it away). */
    Zq_Window *topLevel = ZqWmFocusToplevel(win);
    if (topLevel && ZqGrabState(topLevel) != 3 && eventPtr->xany.serial >= d->focusSerial
	    && !ZqEventFromSafeInterp(eventPtr)) {
	FollowServerFocus(d, topLevel, eventPtr);
    }
    return verdict;
}

Zq_Window *ZqFocusKeyEvent(Zq_Window *win, XEvent *eventPtr)
{
    Zq_Window *focus = DisplayFocus(win)->focusWinPtr;
    if (focus == nullptr || focus->mainPtr != win->mainPtr) {
	ZqpRedirectKeyEvent(win, eventPtr);
	return nullptr;
    }
    XKeyEvent &key = eventPtr->xkey;
    key.window = focus->window;
    if (focus->display == win->display && focus->screenNum == win->screenNum) {
	int rootX = 0, rootY = 0;
	Zq_GetRootCoords(focus, &rootX, &rootY);
	/* A generated event's root position may be any int. */
	key.x = ZqSatSub(key.x_root, rootX);
	key.y = ZqSatSub(key.y_root, rootY);
    } else {
	key.x = key.y = -1;
    }
    return focus;
}

void ZqFocusDeadWindow(Zq_Window *win)
{
    if (win->mainPtr == nullptr) {
	return;
    }
    ZqMainInfo *mainPtr = win->mainPtr;
    ZqDisplay *dispPtr = win->dispPtr;
    ZqDisplayFocus *d = DisplayFocus(win);
    for (ZqFocusRecord **link = &mainPtr->toplevelFocus; *link; link = &(*link)->next) {
	ZqFocusRecord *r = *link;
	if (win == r->topLevelPtr) {
	    if (dispPtr->implicitFocusWindow == win) {
		dispPtr->implicitFocusWindow = nullptr;
		d->focusWinPtr = nullptr;
		dispPtr->focusWindow = nullptr;
	    }
	    if (d->focusWinPtr == r->focusWinPtr) {
		d->focusWinPtr = nullptr;
		dispPtr->focusWindow = nullptr;
	    }
	    *link = r->next;
	    Tcl_Free(r);
	    break;
	}
	if (win == r->focusWinPtr) {
	    r->focusWinPtr = r->topLevelPtr;
	    if (d->focusWinPtr == win && !(r->topLevelPtr->flags & ZQ_ALREADY_DEAD)) {
		MoveFocus(d, r->topLevelPtr);
	    }
	    break;
	}
    }
    if (d->focusWinPtr == win) {
	d->focusWinPtr = nullptr;
    }
    if (d->focusOnMapPtr == win) {
	d->focusOnMapPtr = nullptr;
    }
    /* Whatever the records said, a dying window never stays the display's focus. */
    if (dispPtr->focusWindow == win) {
	dispPtr->focusWindow = nullptr;
    }
}

} // extern "C"

bool ZqFocusSafeApp(Zq_Window *win)
{
    ZqMainInfo *mainPtr = win->mainPtr;
    return mainPtr && mainPtr->interp && Tcl_IsSafe(mainPtr->interp);
}

bool ZqFocusTakeUserClick(Zq_Window *win)
{
    const XEvent *press = win->mainPtr ? ZqUserPressInDispatch(win->mainPtr) : nullptr;
    if (press == nullptr) {
	return false;
    }
    ZqDisplayFocus *d = DisplayFocus(win);
    if (d->clickTime == press->xbutton.time && d->clickSerial == press->xbutton.serial) {
	return false;
    }
    d->clickTime = press->xbutton.time;
    d->clickSerial = press->xbutton.serial;
    return true;
}

extern "C" {

void ZqFocusFree(ZqMainInfo *mainPtr)
{
    while (ZqDisplayFocus *d = mainPtr->displayFocus) {
	mainPtr->displayFocus = d->next;
	Tcl_Free(d);
    }
    while (ZqFocusRecord *r = mainPtr->toplevelFocus) {
	mainPtr->toplevelFocus = r->next;
	Tcl_Free(r);
    }
}

} // extern "C"

/*
 * A window became a top-level: when its old top-level's focus window lies
 * inside it, that focus window now belongs to the new top-level.
 */
void ZqFocusAddToplevel(Zq_Window *win)
{
    if (win->mainPtr == nullptr) {
	return;
    }
    DisplayFocus(win);
    /* Searched from the parent: the window may carry the top-level mark already. */
    Zq_Window *topLevel = HierarchyTop(win->parentPtr);
    ZqFocusRecord *old = topLevel ? FindToplevelRecord(win->mainPtr, topLevel) : nullptr;
    if (old == nullptr) {
	return;
    }
    for (Zq_Window *w = old->focusWinPtr; w && w != topLevel; w = w->parentPtr) {
	if (w == win) {
	    auto *r = static_cast<ZqFocusRecord *>(Tcl_Alloc(sizeof(ZqFocusRecord)));
	    r->topLevelPtr = win;
	    r->focusWinPtr = old->focusWinPtr;
	    r->next = win->mainPtr->toplevelFocus;
	    win->mainPtr->toplevelFocus = r;
	    old->focusWinPtr = topLevel;
	    return;
	}
    }
}

void ZqFocusRemoveToplevel(Zq_Window *win)
{
    if (win->mainPtr == nullptr) {
	return;
    }
    for (ZqFocusRecord **link = &win->mainPtr->toplevelFocus; *link; link = &(*link)->next) {
	if ((*link)->topLevelPtr == win) {
	    ZqFocusRecord *r = *link;
	    *link = r->next;
	    Tcl_Free(r);
	    return;
	}
    }
}

/* ---------------------------------------------------------------- */
/* The focus command                                                 */

namespace {

enum FocusOption {
    kDisplayOf,
    kForce,
    kLastFor
};
struct FocusOptionRow {
    const char *name;
    FocusOption option;
};
const FocusOptionRow focusOptions[] = {
	{"-displayof", kDisplayOf}, {"-force", kForce}, {"-lastfor", kLastFor}, {nullptr, kForce}};

Tcl_Obj *PathObj(Zq_Window *win)
{
    return Tcl_NewStringObj(win && win->pathName ? win->pathName : "", -1);
}

/* The window remembered for the window's top-level (see focus -lastfor). */
Zq_Window *LastFocusFor(Zq_Window *win)
{
    Zq_Window *topLevel = HierarchyTop(win);
    if (topLevel == nullptr) {
	return nullptr;
    }
    ZqFocusRecord *r = FindToplevelRecord(win->mainPtr, topLevel);
    return r ? r->focusWinPtr : topLevel;
}

} // namespace

/*
 * focus ?-displayof|-force|-lastfor? ?window?: reports or sets the focus.
 * The client data is the main window.
 */
int ZqFocusObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc == 1) {
	Tcl_SetObjResult(interp, PathObj(ZqGetFocusWin(mainWin)));
	return TCL_OK;
    }
    const char *word = Tcl_GetString(objv[1]);
    if (objc == 2 && (word[0] == '\0' || word[0] == '.')) {
	if (word[0] == '.') {
	    Zq_Window *win = Zq_NameToWindow(interp, word, mainWin);
	    if (win == nullptr) {
		return TCL_ERROR;
	    }
	    ZqSetFocusWin(win, 0);
	}
	return TCL_OK;
    }
    int row = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], focusOptions, sizeof(FocusOptionRow),
		"option", 0, &row)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    FocusOption option = focusOptions[row].option;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "window");
	return TCL_ERROR;
    }
    const char *path = Tcl_GetString(objv[2]);
    if (option == kForce && path[0] == '\0') {
	return TCL_OK;
    }
    Zq_Window *win = Zq_NameToWindow(interp, path, mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    switch (option) {
    case kDisplayOf:
	Tcl_SetObjResult(interp, PathObj(ZqGetFocusWin(win)));
	break;
    case kForce:
	ZqSetFocusWin(win, 1);
	break;
    case kLastFor:
	Tcl_SetObjResult(interp, PathObj(LastFocusFor(win)));
	break;
    }
    return TCL_OK;
}
