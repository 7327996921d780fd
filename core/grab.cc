/*
 * grab.cc --
 *
 *	Grabs and crossing events: the grab command, local and global grabs,
 *	the implicit grab while a mouse button is held, the pointer filter of
 *	the event dispatcher, the Enter/Leave and FocusIn/FocusOut events
 *	made for changes of pointer or focus window, and the retargeting of
 *	pointer events to another window.
 *
 *	Sections: grab-change events and event eating; virtual pointer
 *	moves; grabbing and ungrabbing; classification and the pointer
 *	filter; synthesized crossing events; the grab command.
 */

#include "focus.h"
#include "bind.h"

#include "errors.h"
#include "event.h"
#include "int_limits.h"
#include "display.h"
#include "platform.h"
#include "script_guard.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Bits 8 to 12 are X's state masks for buttons 1 to 5; bits 21 to 24 are counted as buttons as
// well. Event state and queried pointer state are both tested against this set to tell whether a
// button is held.
constexpr unsigned int kAllButtons = 0x1E01F00;
constexpr unsigned int kGrabPointerEvents =
	ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
// Leaves out the plain pointer motion that kGrabPointerEvents asks for: this grab lasts while a
// button is held, so motion with a button down is enough.
constexpr unsigned int kButtonGrabEvents =
	ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;
constexpr int kGrabAttempts = 10;

/* ---------------------------------------------------------------- */
/* Grab-change events and the eating of grab events                  */

/* Moves grabWindow to the requested window once earlier events are done. */
struct GrabChangeEvent {
    Tcl_Event header;
    ZqDisplay *dispPtr;
    // An X id rather than a window pointer, because the window may be destroyed before the event
    // is served. None asks for the grab to be cleared.
    Window grabId;
};

// Compares addresses without dereferencing dispPtr, so it can be asked about a display that was
// closed and freed after the event was queued.
bool DisplayStillOpen(ZqDisplay *dispPtr)
{
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	if (d == dispPtr) {
	    return true;
	}
    }
    return false;
}

int GrabChangeProc(Tcl_Event *evPtr, int flags)
{
    // Returning 0 leaves the event in Tcl's queue. A pass that excludes window events must not
    // apply the change, or it would overtake the window events queued before it.
    if (!(flags & TCL_WINDOW_EVENTS)) {
	return 0;
    }
    auto *change = reinterpret_cast<GrabChangeEvent *>(evPtr);
    ZqDisplay *dispPtr = change->dispPtr;
    if (DisplayStillOpen(dispPtr)) {
	// The id is looked up now, not at queueing time, so the result reflects the windows that exist
	// when the change takes effect.
	dispPtr->grabWindow = change->grabId == None ? nullptr
						     : Zq_IdToWindow(dispPtr->connection, change->grabId);
    }
    return 1;
}

void QueueGrabChange(ZqDisplay *dispPtr, Window grabId)
{
    // Must come from Tcl_Alloc: Tcl frees the event itself once GrabChangeProc returns 1.
    auto *change = static_cast<GrabChangeEvent *>(Tcl_Alloc(sizeof(GrabChangeEvent)));
    change->header.proc = GrabChangeProc;
    change->header.nextPtr = nullptr;
    change->dispPtr = dispPtr;
    change->grabId = grabId;
    // MovePointer queues its crossing events at the same mark, so call order decides what they
    // meet. Zq_Grab queues the leave events first and they are filtered under the old grab;
    // Zq_Ungrab queues this change first, so its enter events find the grab gone.
    Tcl_QueueEvent(&change->header, TCL_QUEUE_MARK);
}

struct EatInfo {
    Display *display;
    // The first request whose side effects are to be discarded; the caller reads it with
    // NextRequest before issuing its grab or ungrab requests.
    unsigned long serial;
};

/* Discards the grab's own crossing and focus events, defers all others. */
Zq_RestrictAction EatGrabRestrict(void *clientData, XEvent *eventPtr)
{
    auto *info = static_cast<EatInfo *>(clientData);
    if (eventPtr->xany.display != info->display) {
	return ZQ_DEFER_EVENT;
    }
    int mode;
    switch (eventPtr->type) {
    case EnterNotify:
    case LeaveNotify: mode = eventPtr->xcrossing.mode; break;
    case FocusIn:
    case FocusOut: mode = eventPtr->xfocus.mode; break;
    default: return ZQ_DEFER_EVENT;
    }
    // Subtracting in 32 bits and reading the result as signed keeps the comparison right when
    // serials wrap. With info->serial 0xFFFFFFFE, an event with serial 3 gives 5 and is new
    // enough, while one with serial 0xFFFFFFFD gives -1 and is older.
    auto age = static_cast<int32_t>(static_cast<uint32_t>(eventPtr->xany.serial - info->serial));
    // A NotifyNormal event reports a real pointer or focus change, so it is deferred for ordinary
    // handling even when it is recent enough.
    return (mode != NotifyNormal && age >= 0) ? ZQ_DISCARD_EVENT : ZQ_DEFER_EVENT;
}

/*
 * Throws away the Enter/Leave/FocusIn/FocusOut events that grab requests
 * from serial on caused, so that scripts never see them.
 */
void EatGrabEvents(ZqDisplay *dispPtr, unsigned long serial)
{
    EatInfo info{dispPtr->connection, serial};
    // The server has to have answered the grab requests before the queue is filtered; crossing
    // events arriving after the old filter is back would reach scripts.
    ZqpSync(dispPtr->connection);
    void *prevArg = nullptr;
    Zq_RestrictProc *prev = Zq_RestrictEvents(EatGrabRestrict, &info, &prevArg);
    // A discarded event counts as served, so the loop goes on until what remains is deferred and
    // Tcl_ServiceEvent returns 0. Queued grab changes do not consult the restrict procedure and
    // accept window-event passes, so this loop can apply them too.
    while (Tcl_ServiceEvent(TCL_WINDOW_EVENTS)) {
    }
    void *ignored = nullptr;
    // Puts back the caller's filter with its own argument. This also matters because info is on
    // this stack frame and must not stay registered.
    Zq_RestrictEvents(prev, prevArg, &ignored);
}

/* ---------------------------------------------------------------- */
/* Virtual pointer moves                                             */

/*
 * Queues the crossing events of a pointer that moves, as far as scripts
 * can tell, from a to b (either may be null).
 */
void MovePointer(Zq_Window *a, Zq_Window *b, int mode, bool leave, bool enter)
{
    // Either window can supply display, screen and pointer position, but it must exist in X. If
    // neither does, there is nowhere to send an event.
    Zq_Window *ref = (a && a->window != None) ? a : ((b && b->window != None) ? b : nullptr);
    if (ref == nullptr) {
	return;
    }
    Display *display = ref->display;
    XEvent event{};
    XCrossingEvent &c = event.xcrossing;
    c.serial = LastKnownRequestProcessed(display);
    // The mark lets CrossingUnderGrab tell these events from real ones, so that a pretended move
    // does not change pointerWindow.
    c.send_event = ZQ_GRAB_EVENT_MARK;
    c.display = display;
    c.root = RootWindow(display, ref->screenNum);
    c.time = ZqCurrentTime(ref->dispPtr);
    c.state = ZqpQueryPointer(ref, &c.x_root, &c.y_root);
    c.mode = mode;
    c.focus = False;
    // A type of 0 tells ZqInOutEvents to queue nothing for that half of the move, so a caller can
    // ask for leave events alone or enter events alone.
    ZqInOutEvents(&event, a, b, leave ? LeaveNotify : 0, enter ? EnterNotify : 0,
	    TCL_QUEUE_MARK);
}

/* ---------------------------------------------------------------- */
/* Grabbing and ungrabbing                                           */

/* Ends the implicit grab of a held button and any temporary server grab. */
void ReleaseButtonGrab(ZqDisplay *dispPtr)
{
    if (Zq_Window *held = dispPtr->buttonGrabWindow) {
	// While the button was held, crossings were delivered to the held window alone. If the pointer
	// has since moved elsewhere, scripts are now told of the move; if it is still there, nothing
	// has changed for them.
	if (held != dispPtr->pointerWindow) {
	    MovePointer(held, dispPtr->pointerWindow, NotifyUngrab, true, true);
	}
	dispPtr->buttonGrabWindow = nullptr;
    }
    if (dispPtr->grabFlags & ZQ_GRAB_TEMP_GLOBAL) {
	// The flag is dropped before the ungrab and before events are served, so a nested call does
	// not release the same server grab twice.
	dispPtr->grabFlags &= ~ZQ_GRAB_TEMP_GLOBAL;
	// Read before the two ungrab requests, so the crossing and focus events they cause carry this
	// serial or a later one and EatGrabEvents recognizes them.
	unsigned long serial = NextRequest(dispPtr->connection);
	ZqpUngrabPointer(dispPtr);
	ZqpUngrabKeyboard(dispPtr);
	EatGrabEvents(dispPtr, serial);
    }
}

bool ButtonsDown(Zq_Window *win)
{
    return (ZqpQueryPointer(win, nullptr, nullptr) & kAllButtons) != 0;
}

/* The X grab requests of a server grab; GrabSuccess or the failing status. */
int GrabServerInput(Zq_Window *win)
{
    Display *display = win->display;
    // Lets go of a pointer grab this client already has, including the automatic one X starts at a
    // button press, before asking for the new one.
    ZqpUngrabPointer(win->dispPtr);
    unsigned long serial = NextRequest(display);
    int status = AlreadyGrabbed;
    // AlreadyGrabbed may pass when another client lets go, so that status alone is retried; any
    // other answer ends the loop. Ten attempts have nine pauses of 100 ms between them, so a
    // refusal is reported after about 0.9 seconds of blocking.
    for (int attempt = 0; attempt < kGrabAttempts; attempt++) {
	if (attempt > 0) {
	    Tcl_Sleep(100);
	}
	status = ZqpGrabPointer(win, True, kGrabPointerEvents);
	if (status != AlreadyGrabbed) {
	    break;
	}
    }
    if (status != GrabSuccess) {
	return status;
    }
    status = ZqpGrabKeyboard(win);
    if (status != GrabSuccess) {
	// The server grab is all or nothing: if the keyboard is refused, the pointer is released as
	// well, so the caller has no half-made grab to undo.
	ZqpUngrabPointer(win->dispPtr);
	return status;
    }
    EatGrabEvents(win->dispPtr, serial);
    return GrabSuccess;
}

void GrabFailed(Tcl_Interp *interp, int status)
{
    switch (status) {
    case AlreadyGrabbed:
	ZqSetError(interp, {"ZQ", "GRAB", "GRABBED"},
		"grab failed: another application has grab");
	break;
    case GrabInvalidTime:
	ZqSetError(interp, {"ZQ", "GRAB", "BAD_TIME"}, "grab failed: invalid time");
	break;
    case GrabNotViewable:
	ZqSetError(interp, {"ZQ", "GRAB", "UNVIEWABLE"}, "grab failed: window not viewable");
	break;
    case GrabFrozen:
	ZqSetError(interp, {"ZQ", "GRAB", "FROZEN"},
		"grab failed: keyboard or pointer frozen");
	break;
    default:
	ZqSetError(interp, {"ZQ", "GRAB", "UNKNOWN"},
		"grab failed for unknown reason (code %d)", status);
	break;
    }
}

/* ---------------------------------------------------------------- */
/* Retargeting                                                       */

/* The last child (not a top-level) whose outer box holds the point. */
Window ChildAt(Zq_Window *win, int x, int y)
{
    Window found = None;
    // Later siblings overwrite earlier matches, so the last child in the list wins where boxes
    // overlap. The border widens the box on both sides: a child at x 10 with width 20 and border 2
    // matches x from 8 to 31.
    for (Zq_Window *c = win->childList; c; c = c->nextPtr) {
	if (c->flags & ZQ_TOP_HIERARCHY) {
	    continue;
	}
	int bw = c->changes.border_width;
	if (x >= c->changes.x - bw && x < c->changes.x + c->changes.width + bw
		&& y >= c->changes.y - bw && y < c->changes.y + c->changes.height + bw) {
	    found = c->window;
	}
    }
    return found;
}

/* Queues one synthesized crossing or focus event on a window. */
void QueueInOut(const XEvent *templ, Zq_Window *win, int type, int detail,
	bool focus, Tcl_QueuePosition position)
{
    // Callers pass null for a missing end of a move, and windows without an X window yet are
    // skipped, so the chain functions need no checks of their own.
    if (win == nullptr || win->window == None) {
	return;
    }
    XEvent event = *templ;
    // Set before ZqChangeEventWindow runs, which reads the type to decide where the same_screen
    // field lies.
    event.type = type;
    // Focus events carry no coordinates, so the window field is enough. Crossing events need
    // positions relative to the receiving window.
    if (focus) {
	event.xfocus.window = win->window;
	event.xfocus.detail = detail;
    } else {
	event.xcrossing.detail = detail;
	ZqChangeEventWindow(&event, win);
    }
    Zq_QueueWindowEvent(&event, position);
}

/* The ancestors of win, count of them, outermost first. */
std::vector<Zq_Window *> OuterAncestors(Zq_Window *win, int count)
{
    std::vector<Zq_Window *> chain;
    // The walk goes inside out and each step inserts at the front, which reverses it. For nested
    // windows A, B, C and win with count 2, the result is B, C. A null window or a count of 0
    // gives an empty chain.
    for (Zq_Window *w = win ? win->parentPtr : nullptr; w && count > 0; w = w->parentPtr, count--) {
	chain.insert(chain.begin(), w);
    }
    return chain;
}

/* Queues leave events on win and on its next count ancestors. */
void LeaveChain(const XEvent *templ, Zq_Window *win, int count, int type, int detail,
	int ancestorDetail, bool focus, Tcl_QueuePosition position)
{
    // Leaving runs from the inside out, the window before its ancestors, as X reports it. A count
    // of 0 sends the event to win alone.
    QueueInOut(templ, win, type, detail, focus, position);
    Zq_Window *w = win ? win->parentPtr : nullptr;
    for (int i = 0; i < count && w; i++, w = w->parentPtr) {
	QueueInOut(templ, w, type, ancestorDetail, focus, position);
    }
}

/* Queues enter events on count ancestors of win, outermost first, then win. */
void EnterChain(const XEvent *templ, Zq_Window *win, int count, int type, int detail,
	int ancestorDetail, bool focus, Tcl_QueuePosition position)
{
    // Entering runs from the outside in, the reverse of LeaveChain, so an ancestor sees its enter
    // event before its descendant does.
    for (Zq_Window *w : OuterAncestors(win, count)) {
	QueueInOut(templ, w, type, ancestorDetail, focus, position);
    }
    QueueInOut(templ, win, type, detail, focus, position);
}

/* ---------------------------------------------------------------- */
/* The grab command                                                  */

Zq_Window *LookupWindow(Tcl_Interp *interp, Tcl_Obj *pathObj, void *clientData)
{
    return Zq_NameToWindow(interp, Tcl_GetString(pathObj), static_cast<Zq_Window *>(clientData));
}

/* A grab word of two or more bytes that begins "-global". */
bool IsGlobalWord(Tcl_Obj *obj)
{
    Tcl_Size length = 0;
    const char *word = Tcl_GetStringFromObj(obj, &length);
    // Comparing the word's own length accepts abbreviations: "-g" and "-glob" match, a lone "-" is
    // too short, and "-globalx" differs at its eighth character.
    return length >= 2 && std::strncmp(word, "-global", length) == 0;
}

int GrabSet(Tcl_Interp *interp, Tcl_Obj *pathObj, int global, void *clientData)
{
    Zq_Window *win = LookupWindow(interp, pathObj, clientData);
    return win ? Zq_Grab(interp, win, global) : TCL_ERROR;
}

int GrabCurrent(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], void *clientData)
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "current ?window?");
	return TCL_ERROR;
    }
    if (objc == 3) {
	Zq_Window *win = LookupWindow(interp, objv[2], clientData);
	if (win == nullptr) {
	    return TCL_ERROR;
	}
	// Reports the requested grab, not grabWindow, so a script sees its own grab at once even
	// though the queued change has not been applied.
	Zq_Window *grab = win->dispPtr->requestedGrabWindow;
	Tcl_SetObjResult(interp, Tcl_NewStringObj(grab ? grab->pathName : "", -1));
	return TCL_OK;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // Without a window argument the answer is a list with one path for each display that has a
    // grab, empty if there are none.
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	if (d->requestedGrabWindow) {
	    Tcl_ListObjAppendElement(nullptr, list,
		    Tcl_NewStringObj(d->requestedGrabWindow->pathName, -1));
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int GrabRelease(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], void *clientData)
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "release window");
	return TCL_ERROR;
    }
    Zq_Window *win = LookupWindow(interp, objv[2], clientData);
    // Releasing a window that cannot be found counts as success, so the lookup's error message is
    // cleared from the result.
    if (win == nullptr) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    Zq_Ungrab(win);
    return TCL_OK;
}

int GrabSetCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], void *clientData)
{
    // With three words the last is taken as a path without testing for the option, so "grab set
    // -global" looks up a window of that name.
    if (objc == 3) {
	return GrabSet(interp, objv[2], 0, clientData);
    }
    if (objc == 4 && IsGlobalWord(objv[2])) {
	return GrabSet(interp, objv[3], 1, clientData);
    }
    Tcl_WrongNumArgs(interp, 1, objv, "set ?-global? window");
    return TCL_ERROR;
}

int GrabStatus(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], void *clientData)
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "status window");
	return TCL_ERROR;
    }
    Zq_Window *win = LookupWindow(interp, objv[2], clientData);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    const char *status = "none";
    if (dispPtr->requestedGrabWindow == win) {
	// The temporary server grab of a held button has its own flag and is not consulted here, so a
	// local grab still reports "local" while a button is down.
	status = (dispPtr->grabFlags & ZQ_GRAB_GLOBAL) ? "global" : "local";
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(status, -1));
    return TCL_OK;
}

typedef int(GrabSubProc)(Tcl_Interp *, Tcl_Size, Tcl_Obj *const[], void *);

struct GrabSubcommand {
    // Must stay the first field: Tcl_GetIndexFromObjStruct finds each string at the start of an
    // entry, stepping by the struct's size.
    const char *name;
    GrabSubProc *proc;
};

// The null entry ends the lookup. Each procedure receives the full word list, so its own name is
// objv[1] and its arguments start at objv[2].
const GrabSubcommand grabSubcommands[] = {
	{"current", GrabCurrent},
	{"release", GrabRelease},
	{"set", GrabSetCmd},
	{"status", GrabStatus},
	{nullptr, nullptr},
};

} // namespace

/* ---------------------------------------------------------------- */
/* Exported functions                                                */

extern "C" {

// On success requestedGrabWindow names the window at once, while grabWindow, which the pointer
// filter uses, follows when the queued change is served. Events already in the queue are thus
// still judged by the old grab.
int Zq_Grab(Tcl_Interp *interp, Zq_Window *win, int grabGlobal)
{
    /* Made before any grab state is read: its bindings may grab, or destroy it. */
    if (!ZqMakeWindowExistFor(interp, win)) {
	return TCL_ERROR;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    // A held button's implicit grab and temporary server grab belong to the previous state, so
    // they end before the current grab is compared or replaced.
    ReleaseButtonGrab(dispPtr);
    if (Zq_Window *current = dispPtr->requestedGrabWindow) {
	bool currentGlobal = (dispPtr->grabFlags & ZQ_GRAB_GLOBAL) != 0;
	if (current == win && currentGlobal == (grabGlobal != 0)) {
	    return TCL_OK;
	}
	// Another application's grab is refused rather than taken over. A grab inside the same
	// application is released and replaced below.
	if (current->mainPtr != win->mainPtr) {
	    GrabFailed(interp, AlreadyGrabbed);
	    return TCL_ERROR;
	}
	Zq_Ungrab(current);
    }
    bool serverGrab = true;
    if (!grabGlobal) {
	dispPtr->grabFlags &= ~(ZQ_GRAB_GLOBAL | ZQ_GRAB_TEMP_GLOBAL);
	// A local grab is normally enforced by the filter alone. With a button already down, the
	// server's input is taken too, and the temporary flag lets ReleaseButtonGrab give it back when
	// the button goes up.
	serverGrab = ButtonsDown(win);
	if (serverGrab) {
	    dispPtr->grabFlags |= ZQ_GRAB_TEMP_GLOBAL;
	}
    } else {
	dispPtr->grabFlags |= ZQ_GRAB_GLOBAL;
    }
    if (serverGrab) {
	int status = GrabServerInput(win);
	if (status != GrabSuccess) {
	    GrabFailed(interp, status);
	    return TCL_ERROR;
	}
    }
    Zq_Window *pointer = dispPtr->pointerWindow;
    // If the pointer is outside the grabbed tree, its windows are told that it left. No enter
    // events follow, because the pointer is not really inside the grab window. Windows of another
    // application are left alone.
    if (pointer && pointer->mainPtr == win->mainPtr && ZqPositionInTree(pointer, win) != 1) {
	MovePointer(pointer, win, NotifyGrab, true, false);
    }
    // Queued after the leave events, so those pass the filter before the new grab would drop them
    // as outside.
    QueueGrabChange(dispPtr, win->window);
    dispPtr->requestedGrabWindow = win;
    return TCL_OK;
}

void Zq_Ungrab(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    // A window that does not hold the grab is ignored, so releasing twice or releasing the wrong
    // window changes nothing.
    if (win != dispPtr->requestedGrabWindow) {
	return;
    }
    ReleaseButtonGrab(dispPtr);
    // Goes in ahead of the enter events made below; otherwise they would still be filtered against
    // the grab that is ending.
    QueueGrabChange(dispPtr, None);
    dispPtr->requestedGrabWindow = nullptr;
    if (dispPtr->grabFlags & (ZQ_GRAB_GLOBAL | ZQ_GRAB_TEMP_GLOBAL)) {
	dispPtr->grabFlags &= ~(ZQ_GRAB_GLOBAL | ZQ_GRAB_TEMP_GLOBAL);
	unsigned long serial = NextRequest(dispPtr->connection);
	ZqpUngrabPointer(dispPtr);
	ZqpUngrabKeyboard(dispPtr);
	EatGrabEvents(dispPtr, serial);
    }
    Zq_Window *pointer = dispPtr->pointerWindow;
    bool pointerInside = pointer && ZqPositionInTree(pointer, win) == 1;
    // A pointer that was kept out of the tree now appears to enter the window it is over. With no
    // pointer window the call queues nothing, since the destination is null.
    if (!pointerInside && (pointer == nullptr || pointer->mainPtr == win->mainPtr)) {
	MovePointer(win, pointer, NotifyUngrab, false, true);
    }
}

// Returns 1 if win is treePtr or lies below it, 2 if win is above treePtr within the same
// top-level, 3 otherwise. For a tree at .a.b, .a.b.c gives 1, .a gives 2 and .x gives 3.
int ZqPositionInTree(Zq_Window *win, Zq_Window *treePtr)
{
    // This climb does not stop at top-levels, so a dialog whose parent chain leads into the tree
    // counts as inside it.
    for (Zq_Window *w = win; w; w = w->parentPtr) {
	if (w == treePtr) {
	    return 1;
	}
    }
    for (Zq_Window *w = treePtr; w; w = w->parentPtr) {
	if (w == win) {
	    return 2;
	}
	// Tested after the comparison, so the top-level that contains the tree still counts as an
	// ancestor and gives 2.
	if (w->flags & ZQ_TOP_HIERARCHY) {
	    break;
	}
    }
    return 3;
}

int ZqGrabState(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    Zq_Window *grab = dispPtr->grabWindow;
    if (grab == nullptr) {
	return 0;
    }
    // A local grab binds its own application only. Windows of others get 0, as if there were no
    // grab, unless the grab is global.
    if (grab->mainPtr != win->mainPtr && !(dispPtr->grabFlags & ZQ_GRAB_GLOBAL)) {
	return 0;
    }
    return ZqPositionInTree(win, grab);
}

void ZqChangeEventWindow(XEvent *eventPtr, Zq_Window *win)
{
    bool crossing = eventPtr->type == EnterNotify || eventPtr->type == LeaveNotify;
    // Button, key, motion and crossing events have the same layout up to the root coordinates.
    // same_screen comes later, at a different place in crossing events, which is why it is set
    // through two structures.
    XButtonEvent &b = eventPtr->xbutton; /* same head as key and motion events */
    b.window = win->window;
    // Root coordinates from another screen mean nothing relative to this window, so position and
    // child are zeroed and same_screen says so.
    if (b.root != RootWindow(win->display, win->screenNum)) {
	b.x = b.y = 0;
	b.subwindow = None;
	if (crossing) eventPtr->xcrossing.same_screen = False;
	else b.same_screen = False;
	return;
    }
    int rootX = 0, rootY = 0;
    Zq_GetRootCoords(win, &rootX, &rootY);
    /* A generated event's root position may be any int. */
    b.x = ZqSatSub(b.x_root, rootX);
    b.y = ZqSatSub(b.y_root, rootY);
    if (crossing) eventPtr->xcrossing.same_screen = True;
    else b.same_screen = True;
    // Uses the coordinates just translated, so it must come last.
    b.subwindow = ChildAt(win, b.x, b.y);
}

void ZqInOutEvents(XEvent *eventPtr, Zq_Window *sourcePtr, Zq_Window *destPtr,
	int leaveType, int enterType, Tcl_QueuePosition position)
{
    if (sourcePtr == destPtr) {
	return;
    }
    bool focus = leaveType == FocusOut || enterType == FocusIn;
    for (Zq_Window *w = sourcePtr; w; w = w->parentPtr) {
	// Marks the source's chain so the common ancestor is found in one climb from the destination.
	// The climb stops at the top-level, so windows in different top-levels have no common
	// ancestor.
	w->flags |= ZQ_GRAB_FLAG;
	if (w->flags & ZQ_TOP_HIERARCHY) break;
    }
    Zq_Window *common = nullptr;
    int down = 0;
    for (Zq_Window *w = destPtr; w; w = w->parentPtr) {
	if (w->flags & ZQ_GRAB_FLAG) {
	    common = w;
	    break;
	}
	down++;
	if (w->flags & ZQ_TOP_HIERARCHY) break;
    }
    int up = 0;
    bool counting = true;
    for (Zq_Window *w = sourcePtr; w; w = w->parentPtr) {
	if (w == common) counting = false;
	if (counting) up++;
	// The marks are removed over exactly the chain that was marked, before any event is queued. A
	// leftover mark would be taken for a common ancestor by the next call.
	w->flags &= ~ZQ_GRAB_FLAG;
	if (w->flags & ZQ_TOP_HIERARCHY) break;
    }
    if (destPtr == nullptr) down = 0;
    if (down == 0) {
	// The destination is an ancestor of the source, or null. up counts the source itself, so up -
	// 1 ancestors are left between the two.
	if (leaveType) {
	    LeaveChain(eventPtr, sourcePtr, up - 1, leaveType, NotifyAncestor,
		    NotifyVirtual, focus, position);
	}
	if (enterType) {
	    QueueInOut(eventPtr, destPtr, enterType, NotifyInferior, focus, position);
	}
    } else if (up == 0) {
	// The source is an ancestor of the destination, or null. The windows in between are entered
	// with the virtual detail.
	if (leaveType) {
	    QueueInOut(eventPtr, sourcePtr, leaveType, NotifyInferior, focus, position);
	}
	if (enterType) {
	    EnterChain(eventPtr, destPtr, down - 1, enterType, NotifyAncestor,
		    NotifyVirtual, focus, position);
	}
    } else {
	// Neither window contains the other. With a common ancestor, that ancestor gets no event;
	// without one, both chains run to their top-levels.
	if (leaveType) {
	    LeaveChain(eventPtr, sourcePtr, up - 1, leaveType, NotifyNonlinear,
		    NotifyNonlinearVirtual, focus, position);
	}
	if (enterType) {
	    EnterChain(eventPtr, destPtr, down - 1, enterType, NotifyNonlinear,
		    NotifyNonlinearVirtual, focus, position);
	}
    }
}

void ZqGrabDeadWindow(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (win == dispPtr->requestedGrabWindow) {
	// The normal release path runs while the window's fields are still usable, so server grabs and
	// queued events are dealt with as for a script's release.
	Zq_Ungrab(win);
    } else if (win == dispPtr->buttonGrabWindow) {
	ReleaseButtonGrab(dispPtr);
    }
    if (win == dispPtr->pointerWindow) {
	// The pointer is now over whatever contained the window. Nothing contains a top-level, so the
	// pointer is then in none of the windows.
	dispPtr->pointerWindow = (win->flags & ZQ_TOP_HIERARCHY) ? nullptr : win->parentPtr;
    }
    if (win == dispPtr->grabWindow) {
	// Cleared directly: Zq_Ungrab only queues the change, and the filter must not use the dead
	// window before that event is served.
	dispPtr->grabWindow = nullptr;
    }
}

} // extern "C"

/* ---------------------------------------------------------------- */
/* The pointer filter                                                */

namespace {

/* Sends a pointer event on to the window that holds it under the grab; always 0. */
int Requeue(XEvent *eventPtr, Zq_Window *target)
{
    ZqChangeEventWindow(eventPtr, target);
    // Put at the head so the redirected event keeps its place before later input. The 0 returned
    // tells the caller not to deliver it to the original window.
    ZqRequeueWindowEvent(eventPtr, TCL_QUEUE_HEAD);
    return 0;
}

/* Enter and Leave under a grab: track the pointer, drop what lies outside. */
int CrossingUnderGrab(XEvent *eventPtr, Zq_Window *win, int state)
{
    ZqDisplay *dispPtr = win->dispPtr;
    /* Where the pointer is matters to every application of the display:
     * neither the toolkit's own crossing events nor a safe interpreter's
     * generated ones say so. */
    if (eventPtr->xcrossing.send_event != ZQ_GRAB_EVENT_MARK
	    && !ZqEventFromSafeInterp(eventPtr)) {
	// Done before any of the returns below, because the pointer has to be tracked even when the
	// event itself is dropped.
	bool leavesToplevel = eventPtr->type == LeaveNotify && (win->flags & ZQ_TOP_HIERARCHY);
	dispPtr->pointerWindow = leavesToplevel ? nullptr : win;
    }
    if (dispPtr->grabWindow == nullptr) {
	return 1;
    }
    // Windows unrelated to the grab see no crossings at all.
    if (state == 3) {
	return 0;
    }
    if (state == 2) {
	// An ancestor of the grab window is shown the pointer as passing through it, not stopping in
	// it: the plain details become their virtual forms, and NotifyInferior, which would mean a
	// stop in the ancestor itself, is dropped.
	int &detail = eventPtr->xcrossing.detail;
	if (detail == NotifyInferior) {
	    return 0;
	}
	if (detail == NotifyAncestor) {
	    detail = NotifyVirtual;
	} else if (detail == NotifyNonlinear) {
	    detail = NotifyNonlinearVirtual;
	}
    }
    // While a button is held, the window that holds it is the one that gets crossings.
    // ReleaseButtonGrab makes up the missed ones later.
    Zq_Window *held = dispPtr->buttonGrabWindow;
    return (held && held != win) ? 0 : 1;
}

/* A first button goes down inside the grab: hold the pointer for it. */
void StartButtonGrab(ZqDisplay *dispPtr, Zq_Window *win)
{
    Zq_Window *grab = dispPtr->grabWindow;
    // A global grab already has the server's input. A local one borrows it while the button is
    // down, so dragging outside the application's windows is still reported.
    if (!(dispPtr->grabFlags & ZQ_GRAB_GLOBAL)) {
	Display *display = dispPtr->connection;
	unsigned long serial = NextRequest(display);
	if (ZqpGrabPointer(grab, True, kButtonGrabEvents) == GrabSuccess) {
	    EatGrabEvents(dispPtr, serial);
	    // The temporary flag is set only once both pointer and keyboard are held, because
	    // ReleaseButtonGrab releases both when it sees it.
	    if (ZqpGrabKeyboard(win) == GrabSuccess) {
		dispPtr->grabFlags |= ZQ_GRAB_TEMP_GLOBAL;
	    } else {
		ZqpUngrabPointer(dispPtr);
	    }
	}
    }
    // Set even if the server refused the grab: the filter still sends this application's button
    // and motion events to the window.
    dispPtr->buttonGrabWindow = win;
}

int ButtonUnderGrab(XEvent *eventPtr, Zq_Window *win, bool outside)
{
    ZqDisplay *dispPtr = win->dispPtr;
    // Chosen before the release below clears buttonGrabWindow, so the release that ends the button
    // grab still goes to the window that had it.
    Zq_Window *target = dispPtr->buttonGrabWindow ? dispPtr->buttonGrabWindow
						  : (outside ? dispPtr->grabWindow : win);
    XButtonEvent &b = eventPtr->xbutton;
    // X reports the state from before the event, so a press with no button bits is the first
    // button to go down.
    if (eventPtr->type == ButtonPress && !(b.state & kAllButtons)) {
	if (outside) {
	    return Requeue(eventPtr, dispPtr->grabWindow);
	}
	StartButtonGrab(dispPtr, win);
	return 1;
    }
    // For the same reason the state of a release includes its own button. State 0x100 with button
    // 1 is the last button up and ends the grab; 0x300 means button 2 is still down and the grab
    // stays.
    if (eventPtr->type == ButtonRelease && b.button != 0
	    && (b.state & kAllButtons) == Zq_GetButtonMask(b.button)) {
	ReleaseButtonGrab(dispPtr);
    }
    return target == win ? 1 : Requeue(eventPtr, target);
}

int MotionUnderGrab(XEvent *eventPtr, Zq_Window *win, bool inside)
{
    ZqDisplay *dispPtr = win->dispPtr;
    Zq_Window *target = dispPtr->buttonGrabWindow;
    // With no button held, motion stays with an inside window while the pointer is known to be
    // over one of the windows; otherwise the grab window gets it.
    if (target == nullptr) {
	target = (inside && dispPtr->pointerWindow) ? win : dispPtr->grabWindow;
    }
    if (target != win) {
	return Requeue(eventPtr, target);
    }
    // Reached only when the motion is delivered here, so a redirected event does not trigger a
    // pending warp on its way.
    ZqWarpIfPending(dispPtr);
    return 1;
}

} // namespace

extern "C" int ZqPointerEvent(XEvent *eventPtr, Zq_Window *win)
{
    int state = ZqGrabState(win);
    // Comes before the no-grab shortcut, because CrossingUnderGrab must record the pointer window
    // even when no grab is active.
    if (eventPtr->type == EnterNotify || eventPtr->type == LeaveNotify) {
	return CrossingUnderGrab(eventPtr, win, state);
    }
    if (state == 0) {
	if (eventPtr->type == MotionNotify) {
	    ZqWarpIfPending(win->dispPtr);
	}
	return 1;
    }
    if (win->dispPtr->grabWindow->mainPtr != win->mainPtr && ZqEventFromSafeInterp(eventPtr)) {
	/* Another application's grab: a safe interpreter's event neither
	 * reaches its windows nor starts or ends its button grab. */
	return 0;
    }
    switch (eventPtr->type) {
    case ButtonPress:
    case ButtonRelease:
	// States 2 and 3 both count as outside: for buttons and motion, an ancestor of the grab window
	// has no more rights than an unrelated window.
	return ButtonUnderGrab(eventPtr, win, state != 1);
    case MotionNotify:
	return MotionUnderGrab(eventPtr, win, state == 1);
    default:
	return 1;
    }
}

/*
 * grab ?-global? window | grab current|release|set|status ...: sets,
 * releases and reports grabs. The client data is the main window.
 */
int ZqGrabObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	// Tcl_WrongNumArgs puts its message between quotes, so the quotes inside this string close the
	// first form and open the second: should be "grab ?-global? window" or "grab option ?arg
	// ...?".
	std::string usage = "?-global? window\" or \"";
	usage += Tcl_GetString(objv[0]);
	usage += " option ?arg ...?";
	Tcl_WrongNumArgs(interp, 1, objv, usage.c_str());
	return TCL_ERROR;
    }
    Tcl_Size length = 0;
    const char *first = Tcl_GetStringFromObj(objv[1], &length);
    // Window paths begin with a dot and subcommands do not, so the first character settles which
    // form was used.
    if (first[0] == '.') {
	if (objc != 2) {
	    Tcl_WrongNumArgs(interp, 1, objv, "?-global? window");
	    return TCL_ERROR;
	}
	return GrabSet(interp, objv[1], 0, clientData);
    }
    if (IsGlobalWord(objv[1])) {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 1, objv, "?-global? window");
	    return TCL_ERROR;
	}
	return GrabSet(interp, objv[2], 1, clientData);
    }
    int index = 0;
    // With flags 0 a unique prefix is accepted: "cur" finds current, while "s" is ambiguous
    // between set and status and gives an error.
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], grabSubcommands, sizeof(GrabSubcommand),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return grabSubcommands[index].proc(interp, objc, objv, clientData);
}
