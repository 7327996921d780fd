/*
 * focus.cc --
 *
 *	Test commands for focus, grabs and the keyboard: an event log with
 *	crossing and focus details and key text, a view of the display's focus
 *	and grab fields, hand-made server focus events and focus requests of
 *	the embedding protocol, and direct calls of the keyboard functions.
 */

#include "zqIntDecls.h"
#include "core/focus.h"
#include "core/window.h"
#include "core/display.h"
#include "registry.h"

#include <X11/XKBlib.h>
#include <cstring>
#include <string>

namespace {

// Lets scripts watch and provoke focus, grab and key handling on the main window's display. flog
// attaches LogProc to windows; an event it receives goes through Describe and is appended as one
// list element to the global variable ::zqtest::flog. The other commands send or queue events that
// such a log can then show, call a keyboard or focus function and return its answer, or read and
// set fields of the display and window records. Paths become windows through Find. xchild,
// sendfocus and xfocusroot call XSync before returning, so the server has handled their requests
// when the script goes on.
const char *const kDetails[] = {
	"Ancestor",
	"Virtual",
	"Inferior",
	"Nonlinear",
	"NonlinearVirtual",
	"Pointer",
	"PointerRoot",
	"None",
};
// Both name tables are indexed by the numbers of X.h, so their order is fixed: NotifyNormal is 0
// and NotifyWhileGrabbed 3 here, NotifyAncestor is 0 and NotifyDetailNone 7 above.
const char *const kModes[] = {"Normal", "Grab", "Ungrab", "WhileGrabbed"};

// Null stands for a missing main window as well as for an unknown path. The callers answer both
// with TCL_ERROR and add no message of their own.
Zq_Window *Find(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *main = Zq_MainWindow(interp);
    return main ? Zq_NameToWindow(interp, Tcl_GetString(pathObj), main) : nullptr;
}

// The range check matters because sendfocus lets a script choose mode and detail: a detail of 12
// gives "?" and does not read past the table. count must match the size of the table passed.
const char *Name(int value, const char *const *names, int count)
{
    return value >= 0 && value < count ? names[value] : "?";
}

// Never returns null, so the answer can go straight into Tcl_NewStringObj or a %s. A window
// without a path name looks the same as no window.
const char *PathOf(Zq_Window *win)
{
    return win && win->pathName ? win->pathName : "";
}

/* The words of one logged event. */
Tcl_Obj *Describe(Zq_Window *win, XEvent *ev)
{
    Tcl_Obj *l = Tcl_NewListObj(0, nullptr);
    auto add = [l](const char *s) { Tcl_ListObjAppendElement(nullptr, l, Tcl_NewStringObj(s, -1)); };
    auto addInt = [l](long v) { Tcl_ListObjAppendElement(nullptr, l, Tcl_NewWideIntObj(v)); };
    switch (ev->type) {
    case FocusIn:
    case FocusOut:
	add(ev->type == FocusIn ? "FocusIn" : "FocusOut");
	add(PathOf(win));
	add(Name(ev->xfocus.detail, kDetails, 8));
	break;
    case EnterNotify:
    case LeaveNotify:
	add(ev->type == EnterNotify ? "Enter" : "Leave");
	add(PathOf(win));
	add(Name(ev->xcrossing.detail, kDetails, 8));
	add(Name(ev->xcrossing.mode, kModes, 4));
	break;
    case KeyPress:
    case KeyRelease: {
	add(ev->type == KeyPress ? "KeyPress" : "KeyRelease");
	add(PathOf(win));
	KeySym sym = ZqpGetKeySym(win->dispPtr, ev);
	const char *name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
	add(name ? name : "??");
	Tcl_DString ds;
	Tcl_DStringInit(&ds);
	// add copies the text, so the string buffer may be freed right after.
	add(ZqpGetString(win, ev, &ds));
	Tcl_DStringFree(&ds);
	break;
    }
    case ButtonPress:
    case ButtonRelease:
	add(ev->type == ButtonPress ? "ButtonPress" : "ButtonRelease");
	add(PathOf(win));
	addInt(ev->xbutton.button);
	break;
    case MotionNotify:
	add("Motion");
	add(PathOf(win));
	addInt(ev->xmotion.x);
	addInt(ev->xmotion.y);
	break;
    default:
	// The list has no reference yet, so this decrement frees it. The null answer tells LogProc to
	// log nothing, for example for the ConfigureNotify events that StructureNotifyMask lets
	// through.
	Tcl_DecrRefCount(l);
	return nullptr;
    }
    return l;
}

// One is made per path given to flog. It belongs to its event handler and is deleted by LogProc
// when the window is destroyed.
struct LogRecord {
    Tcl_Interp *interp;
    Zq_Window *win;
};

void LogProc(void *clientData, XEvent *ev)
{
    auto *rec = static_cast<LogRecord *>(clientData);
    // rec must not be touched after the delete, hence the return. This branch is the reason for
    // StructureNotifyMask in kLogMask: without it no DestroyNotify would arrive and the record
    // would never be released.
    if (ev->type == DestroyNotify && ev->xany.window == rec->win->window) {
	delete rec;
	return;
    }
    if (Tcl_Obj *entry = Describe(rec->win, ev)) {
	// The reference keeps entry alive during the append, whatever the variable does with it; the
	// decrement below then frees it if nobody else holds it.
	Tcl_IncrRefCount(entry);
	// TCL_LIST_ELEMENT adds the words as one element, such as {FocusIn .e Ancestor}, so the length
	// of the log is the number of events. TCL_GLOBAL_ONLY is needed because the handler can run
	// while some procedure waits in the event loop.
	Tcl_SetVar2Ex(rec->interp, "::zqtest::flog", nullptr, entry,
		TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
	Tcl_DecrRefCount(entry);
    }
}

constexpr unsigned long kLogMask = KeyPressMask | KeyReleaseMask | ButtonPressMask
	| ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask
	| FocusChangeMask | StructureNotifyMask;

/* flog path ... : logs focus, crossing, key, button and motion events into ::zqtest::flog */
int FlogCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Paths are handled one at a time: if the third is bad, the first two are already being
    // logged.
    for (Tcl_Size i = 1; i < objc; i++) {
	Zq_Window *win = Find(interp, objv[i]);
	if (win == nullptr) {
	    return TCL_ERROR;
	}
	Zq_CreateEventHandler(win, kLogMask, LogProc, new LogRecord{interp, win});
    }
    return TCL_OK;
}

/* fstate path : the focus and grab fields of the window's display and application */
int FstateCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // A wrong number of words skips the lookup and leaves through the same error return as an
    // unknown path.
    Zq_Window *win = objc == 2 ? Find(interp, objv[1]) : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqDisplay *d = win->dispPtr;
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [dict](const char *k, Tcl_Obj *v) {
	Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(k, -1), v);
    };
    auto path = [](Zq_Window *w) { return Tcl_NewStringObj(PathOf(w), -1); };
    // Asked through a function for this window; the entries that follow are plain fields of the
    // display, the same for every window on it.
    put("focus", path(ZqGetFocusWin(win)));
    put("focusWindow", path(d->focusWindow));
    put("implicit", path(d->implicitFocusWindow));
    put("grab", path(d->grabWindow));
    put("requested", path(d->requestedGrabWindow));
    put("button", path(d->buttonGrabWindow));
    put("pointer", path(d->pointerWindow));
    put("flags", Tcl_NewIntObj(d->grabFlags));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

/* grabstate path ?tree? : ZqGrabState, or ZqPositionInTree against tree */
int GrabStateCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc >= 2 ? Find(interp, objv[1]) : nullptr;
    Zq_Window *tree = objc == 3 ? Find(interp, objv[2]) : nullptr;
    // A null tree is an error only when a third word was given; with two words it selects
    // ZqGrabState below.
    if (win == nullptr || (objc == 3 && tree == nullptr)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(tree ? ZqPositionInTree(win, tree) : ZqGrabState(win)));
    return TCL_OK;
}

/* inout source dest focus|crossing : queues the events of a move from source to dest ({} for none) */
int InOutCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
	return TCL_ERROR;
    }
    Zq_Window *ends[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; i++) {
	// An empty word leaves its end null, meaning no window on that side. The lookup runs only for
	// a word that is not empty, so null inside this test means the path was not found.
	if (Tcl_GetString(objv[1 + i])[0] != '\0' && (ends[i] = Find(interp, objv[1 + i])) == nullptr) {
	    return TCL_ERROR;
	}
    }
    // The template event needs a display and a root even when the move starts from no window; the
    // main window supplies them then.
    Zq_Window *ref = ends[0] ? ends[0] : Zq_MainWindow(interp);
    bool focus = std::strcmp(Tcl_GetString(objv[3]), "focus") == 0;
    XEvent ev{};
    ev.xany.display = ref->display;
    // send_event holds a mark here, a different one for focus and for crossing events, instead of
    // X's plain True or False.
    ev.xany.send_event = focus ? ZQ_FOCUS_EVENT_MARK : ZQ_GRAB_EVENT_MARK;
    ev.xcrossing.root = RootWindow(ref->display, ref->screenNum);
    if (focus) {
	// The events go to the tail of Tcl's queue, so a script has to run the event loop, for example
	// with update, before a log shows them.
	ZqInOutEvents(&ev, ends[0], ends[1], FocusOut, FocusIn, TCL_QUEUE_TAIL);
    } else {
	ZqInOutEvents(&ev, ends[0], ends[1], LeaveNotify, EnterNotify, TCL_QUEUE_TAIL);
    }
    return TCL_OK;
}

/* container path : marks the window as a container (no embedding record) */
int ContainerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 2 ? Find(interp, objv[1]) : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // No command here clears the flag again.
    win->flags |= ZQ_CONTAINER;
    return TCL_OK;
}

/* xchild path : creates a plain X window (no toolkit record) inside the window */
int XChildCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 2 ? Find(interp, objv[1]) : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // The X window must exist first, because win->window becomes the parent of the new one.
    Zq_MakeWindowExist(win);
    Window child = XCreateSimpleWindow(win->display, win->window, 0, 0, 10, 10, 0, 0, 0);
    // A bare XCreateSimpleWindow may still sit in Xlib's output buffer; after the sync the id is
    // valid on the server when the script gets it.
    XSync(win->display, False);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(child)));
    return TCL_OK;
}

/*
 * sendfocus ?-wrapper? path in|out mode detail : sends the window (or, with
 * -wrapper, the wrapper of the top-level path) a FocusIn or FocusOut
 */
int SendFocusCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    bool toWrapper = objc == 6 && std::strcmp(Tcl_GetString(objv[1]), "-wrapper") == 0;
    // Shifts the words so that args[1] is the path in both forms: "sendfocus .t in 0 3" uses objv
    // as it is, "sendfocus -wrapper .t in 0 3" starts one word later. Six words without -wrapper
    // match neither count, and win stays null.
    Tcl_Obj *const *args = objv + (toWrapper ? 1 : 0);
    Zq_Window *win = objc == (toWrapper ? 6 : 5) ? Find(interp, args[1]) : nullptr;
    if (win && toWrapper) {
	win = ZqpGetWrapperWindow(win);
    }
    int mode = 0, detail = 0;
    // win is tested first: with too few words it is null, and args[3] and args[4] are never read.
    // A missing wrapper ends here too.
    if (win == nullptr || Tcl_GetIntFromObj(interp, args[3], &mode) != TCL_OK
	    || Tcl_GetIntFromObj(interp, args[4], &detail) != TCL_OK) {
	return TCL_ERROR;
    }
    XEvent ev{};
    // Any word other than "in" means FocusOut.
    ev.xfocus.type = std::strcmp(Tcl_GetString(args[2]), "in") == 0 ? FocusIn : FocusOut;
    ev.xfocus.display = win->display;
    ev.xfocus.window = win->window;
    ev.xfocus.mode = mode;
    ev.xfocus.detail = detail;
    // With an event mask of 0 the server sends the event to the client that created the window,
    // whatever that client selected, so it comes back over the connection like a real one.
    XSendEvent(win->display, win->window, False, 0, &ev);
    XSync(win->display, False);
    return TCL_OK;
}

/* xfocusroot : gives the X focus to the pointer root */
int XFocusRootCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    // CurrentTime stands for the server's own time, so the request is not dropped as older than
    // the last focus change.
    XSetInputFocus(main->display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(main->display, False);
    return TCL_OK;
}

/* keysym keycode state ?lockRole? : ZqpGetKeySym's keysym name for a key press on "." */
int KeysymCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    // A role of -1 means none was given, and the display keeps its own.
    int keycode = 0, state = 0, role = -1;
    if (main == nullptr || objc < 3 || objc > 4
	    || Tcl_GetIntFromObj(interp, objv[1], &keycode) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[2], &state) != TCL_OK
	    || (objc == 4 && Tcl_GetIntFromObj(interp, objv[3], &role) != TCL_OK)) {
	return TCL_ERROR;
    }
    ZqDisplay *d = main->dispPtr;
    // The display record is shared, so lockRole and flags are changed for one call and put back
    // right after it. The error return above comes before any change, so it has nothing to
    // restore.
    int savedRole = d->lockRole, savedFlags = d->flags;
    if (role >= 0) {
	d->lockRole = role;
    }
    d->flags &= ~ZQ_DISPLAY_INPUT_METHODS;
    // ZqpGetKeySym takes an XEvent pointer, so the cast below needs keyEvent to be at the start of
    // ZqKeyEvent. Zeroing gives the members not set here a known value.
    ZqKeyEvent ke{};
    ke.keyEvent.type = KeyPress;
    ke.keyEvent.display = main->display;
    ke.keyEvent.window = main->window;
    ke.keyEvent.keycode = static_cast<unsigned int>(keycode);
    ke.keyEvent.state = static_cast<unsigned int>(state);
    KeySym sym = ZqpGetKeySym(d, reinterpret_cast<XEvent *>(&ke));
    d->lockRole = savedRole;
    d->flags = savedFlags;
    const char *name = sym == NoSymbol ? nullptr : XKeysymToString(sym);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name ? name : "NoSymbol", -1));
    return TCL_OK;
}

/* keycode keysymName : {keycode state} from ZqpSetKeycodeAndState, and the keycode of the name */
int KeycodeCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr || objc != 2) {
	return TCL_ERROR;
    }
    KeySym sym = XStringToKeysym(Tcl_GetString(objv[1]));
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = main->display;
    // Writes its answer into ev. The event was zeroed, so a field it leaves alone is reported as
    // 0.
    ZqpSetKeycodeAndState(main, sym, &ev);
    Tcl_Obj *l = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, l, Tcl_NewIntObj(static_cast<int>(ev.xkey.keycode)));
    Tcl_ListObjAppendElement(nullptr, l, Tcl_NewIntObj(static_cast<int>(ev.xkey.state)));
    Tcl_SetObjResult(interp, l);
    return TCL_OK;
}

/* keymap : the modifier roles read from the server */
int KeymapCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    ZqDisplay *d = main->dispPtr;
    // Runs on each call, so it also refreshes the roles that the display record holds for other
    // code.
    ZqpInitKeymapInfo(d);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("lock %d modeswitch 0x%x meta 0x%x alt 0x%x keycodes %d", d->lockRole, d->modeSwitchMask, d->metaMask, d->altMask, static_cast<int>(d->modifierKeycodeCount)));
    return TCL_OK;
}

/* caret path x y height : Zq_SetCaretPos, then the recorded caret */
int CaretCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 5 ? Find(interp, objv[1]) : nullptr;
    int v[3];
    // The loop does not run without a window, so v stays unset until the null test below returns;
    // past that test all three numbers are set.
    for (int i = 0; win && i < 3; i++) {
	if (Tcl_GetIntFromObj(interp, objv[2 + i], &v[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetCaretPos(win, v[0], v[1], v[2]);
    ZqDisplay *d = win->dispPtr;
    // Reports the fields of the display, not the arguments, so the answer shows what
    // Zq_SetCaretPos really stored.
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s %d %d %d", PathOf(d->caretWindow), d->caretX, d->caretY, d->caretHeight));
    return TCL_OK;
}

/* changefocus path force : whether ZqpChangeFocus moved the X focus (serial not 0) */
int ChangeFocusCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 3 ? Find(interp, objv[1]) : nullptr;
    int force = 0;
    if (win == nullptr || Tcl_GetBooleanFromObj(interp, objv[2], &force) != TCL_OK) {
	return TCL_ERROR;
    }
    // X can give the focus only to a window that exists on the server.
    Zq_MakeWindowExist(win);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(ZqpChangeFocus(win, force) != 0));
    return TCL_OK;
}

/*
 * xfocus : the path of the window that has the X focus, "wrapper path" for
 * the wrapper of the top-level path, "" for others, none or pointerroot
 */
int XFocusCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(main->display, &focus, &revert);
    // Chosen before the lookup and used only when no toolkit window has the id. The empty string
    // is left for windows the toolkit has no record of, such as one made by xchild.
    const char *text = focus == None ? "none" : (focus == PointerRoot ? "pointerroot" : "");
    Zq_Window *win = Zq_IdToWindow(main->display, focus);
    // topLevel is null when there is no window or when it is not a wrapper; both cases go to the
    // else branch.
    if (Zq_Window *topLevel = win ? ZqWmFocusToplevel(win) : nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("wrapper %s", PathOf(topLevel)));
    } else {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(win ? PathOf(win) : text, -1));
    }
    return TCL_OK;
}

ZqTestCommand flogCmd("::zqtest::flog", FlogCmd);
ZqTestCommand fstateCmd("::zqtest::fstate", FstateCmd);
ZqTestCommand grabStateCmd("::zqtest::grabstate", GrabStateCmd);
ZqTestCommand inOutCmd("::zqtest::inout", InOutCmd);
ZqTestCommand containerCmd("::zqtest::container", ContainerCmd);
ZqTestCommand xChildCmd("::zqtest::xchild", XChildCmd);
ZqTestCommand sendFocusCmd("::zqtest::sendfocus", SendFocusCmd);
ZqTestCommand xFocusRootCmd("::zqtest::xfocusroot", XFocusRootCmd);
ZqTestCommand keysymCmd("::zqtest::keysym", KeysymCmd);
ZqTestCommand keycodeCmd("::zqtest::keycode", KeycodeCmd);
ZqTestCommand keymapCmd("::zqtest::keymap", KeymapCmd);
ZqTestCommand caretCmd("::zqtest::caret", CaretCmd);
ZqTestCommand changeFocusCmd("::zqtest::changefocus", ChangeFocusCmd);
ZqTestCommand xFocusCmd("::zqtest::xfocus", XFocusCmd);

} // namespace
