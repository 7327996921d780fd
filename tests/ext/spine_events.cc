/*
 * spine_events.cc --
 *
 *	Test commands for event dispatch and the X event source: handlers
 *	that log what they see, generic handlers, queued and direct events,
 *	restrict procedures, motion collapsing, bounded waits and events
 *	sent through the server.
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "core/event.h"
#include "core/obj_ref.h"
#include "core/display.h"
#include "registry.h"

#include <X11/Xatom.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Indexed by event type number, so the order is fixed: "Expose" must sit at 12 and "ClientMessage"
// at 33 to match the X protocol, and the entries from "Virtual" on follow the toolkit's own types.
// DescribeEvent, GenericLogProc and TypeBits use ZqLastEvent as the bound, so a type added below
// that limit needs a name here in the same position.
const char *const kTypeNames[] = {
	"0",
	"1",
	"KeyPress",
	"KeyRelease",
	"ButtonPress",
	"ButtonRelease",
	"Motion",
	"Enter",
	"Leave",
	"FocusIn",
	"FocusOut",
	"Keymap",
	"Expose",
	"GraphicsExpose",
	"NoExpose",
	"Visibility",
	"Create",
	"Destroy",
	"Unmap",
	"Map",
	"MapRequest",
	"Reparent",
	"Configure",
	"ConfigureRequest",
	"Gravity",
	"ResizeRequest",
	"Circulate",
	"CirculateRequest",
	"Property",
	"SelectionClear",
	"SelectionRequest",
	"Selection",
	"Colormap",
	"ClientMessage",
	"Mapping",
	"Virtual",
	"Activate",
	"Deactivate",
	"Wheel",
	"TouchpadScroll",
};

// Resolves a path relative to the interpreter's main window. A null result covers both a missing
// main window and a path that names nothing, and the commands turn it into TCL_ERROR.
Zq_Window *FindWindow(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return nullptr;
    }
    return Zq_NameToWindow(interp, Tcl_GetString(pathObj), main);
}

/* The words that describe an event in the log. */
Tcl_Obj *DescribeEvent(Zq_Window *win, const XEvent *ev)
{
    // The list begins with the type name and the window path, then the fields picked for that
    // type. A ConfigureNotify for .f at 0,0 with size 100x50 and no border gives "Configure .f 0 0
    // 100 50 0"; a type without a case below gives just the first two words.
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    auto add = [list](Tcl_Obj *o) { Tcl_ListObjAppendElement(nullptr, list, o); };
    auto addInt = [&add](long v) { add(Tcl_NewWideIntObj(v)); };
    int type = ev->type;
    add(Tcl_NewStringObj(type >= 0 && type < ZqLastEvent ? kTypeNames[type] : "?", -1));
    // A window record can outlive its path name, so both the record and its pathName are tested;
    // an empty word keeps the positions of the later fields unchanged.
    add(Tcl_NewStringObj(win && win->pathName ? win->pathName : "", -1));
    switch (type) {
    case KeyPress:
    case KeyRelease: addInt(ev->xkey.keycode); break;
    case ButtonPress:
    case ButtonRelease:
	addInt(ev->xbutton.button);
	addInt(ev->xbutton.state);
	break;
    case MotionNotify:
	addInt(ev->xmotion.x);
	addInt(ev->xmotion.y);
	break;
    case ConfigureNotify:
	addInt(ev->xconfigure.x);
	addInt(ev->xconfigure.y);
	addInt(ev->xconfigure.width);
	addInt(ev->xconfigure.height);
	addInt(ev->xconfigure.border_width);
	break;
    case ZqMouseWheelEvent:
	// The keycode field is unsigned, so a negative amount stored in it has to go through int
	// first: 4294967176 is logged as -120. Without the cast the widening to long would keep the
	// large positive number.
	addInt(static_cast<int>(ev->xkey.keycode));
	addInt(ev->xkey.state);
	addInt(ev->xany.send_event);
	break;
    case ClientMessage: addInt(ev->xclient.data.l[0]); break;
    default: break;
    }
    return list;
}

void Log(Tcl_Interp *interp, Tcl_Obj *entry)
{
    // Appends the entry as one list element to a global variable, so the log is a list of lists
    // that a script can read, compare and reset. The flags make the name resolve globally,
    // whatever procedure is running when the event arrives.
    Tcl_SetVar2Ex(interp, "::zqtest::events", nullptr, entry,
	    TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
}

/* An event handler that logs, and optionally runs a script. */
struct LogHandler {
    Tcl_Interp *interp;
    Zq_Window *win;
    unsigned long mask;
    std::string name;
    ZqObjRef script;
};

/* Kept for the life of the process, so the records stay reachable. */
std::map<std::string, LogHandler *> &logHandlers = *new std::map<std::string, LogHandler *>;

// Drops the map entry and the record together, so that no name leads to freed memory. The erase
// comes first because the key is read from the record itself. It does not unregister anything with
// the toolkit: the caller does that beforehand, or the window is going away.
void FreeLogHandler(LogHandler *h)
{
    logHandlers.erase(h->name);
    delete h;
}

void LogHandlerProc(void *clientData, XEvent *ev)
{
    // Logs first and runs the script second, so entries made by events that the script triggers
    // come after this one. The entry is flat: the handler name followed by the words of
    // DescribeEvent, as in "h1 Motion .f 10 20".
    auto *h = static_cast<LogHandler *>(clientData);
    Tcl_Obj *entry = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, entry, Tcl_NewStringObj(h->name.c_str(), -1));
    ZqObjRef description(DescribeEvent(h->win, ev));
    Tcl_ListObjAppendList(nullptr, entry, description.get());
    Log(h->interp, entry);
    // Worked out before the script runs, because the script may delete this handler and with it
    // the record that h points to. The name is copied for the same reason; after the script, h is
    // not used again.
    bool destroyed = ev->type == DestroyNotify && ev->xany.window == h->win->window;
    std::string name = h->name;
    if (h->script) {
	Tcl_Interp *interp = h->interp;
	// A second reference to the script keeps it alive while it is evaluated, even if it calls
	// zqtest::unhandler on its own handler and so frees the record that held the first one.
	ZqObjRef script(h->script.get());
	if (Tcl_EvalObjEx(interp, script.get(), TCL_EVAL_GLOBAL) != TCL_OK) {
	    // An event handler has no caller to return a Tcl error to, so a failing script is reported
	    // through the background error mechanism.
	    Tcl_BackgroundException(interp, TCL_ERROR);
	}
    }
    /* The window goes after its Destroy event, and its handlers with it. */
    auto it = logHandlers.find(name);
    // The record is looked up again by name, since the script may have freed it already. In that
    // case the name is gone from the map and nothing is freed twice.
    if (destroyed && it != logHandlers.end()) {
	FreeLogHandler(it->second);
    }
}

// Incremented before use, so the names run h1, h2 and so on. It is not reset when handlers go,
// which keeps an old name from being given to a later handler.
int counter = 0;

/* zqtest::handler path mask ?script?  -> handler name */
int HandlerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt mask = 0;
    if (objc < 3 || objc > 4 || Tcl_GetWideIntFromObj(interp, objv[2], &mask) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "path mask ?script?");
	return TCL_ERROR;
    }
    Zq_Window *win = FindWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // The script reference is empty when no third argument was given, and LogHandlerProc tests for
    // that before it evaluates anything.
    auto *h = new LogHandler{interp, win, static_cast<unsigned long>(mask),
	    "h" + std::to_string(++counter), ZqObjRef(objc == 4 ? objv[3] : nullptr)};
    logHandlers[h->name] = h;
    Zq_CreateEventHandler(win, h->mask, LogHandlerProc, h);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(h->name.c_str(), -1));
    return TCL_OK;
}

/* zqtest::unhandler name ?mask? : deletes the handler (with that mask). */
int UnhandlerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2 || objc > 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "name ?mask?");
	return TCL_ERROR;
    }
    auto it = logHandlers.find(Tcl_GetString(objv[1]));
    // An unknown name is not an error. A handler whose window was destroyed has had its record
    // removed by LogHandlerProc, and a test may still clean it up by name.
    if (it == logHandlers.end()) {
	return TCL_OK;
    }
    LogHandler *h = it->second;
    Tcl_WideInt mask = static_cast<Tcl_WideInt>(h->mask);
    if (objc == 3 && Tcl_GetWideIntFromObj(interp, objv[2], &mask) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_DeleteEventHandler(h->win, static_cast<unsigned long>(mask), LogHandlerProc, h);
    // The record is freed just when the mask passed on equals the registered one. With a different
    // mask the toolkit may still hold the pointer as client data, so the record stays in the map
    // and can be deleted later with the right mask.
    if (static_cast<unsigned long>(mask) == h->mask) {
	FreeLogHandler(h);
    }
    return TCL_OK;
}

/* zqtest::rehandler name mask : creates the same handler again. */
int RehandlerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt mask = 0;
    if (objc != 3 || Tcl_GetWideIntFromObj(interp, objv[2], &mask) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "name mask");
	return TCL_ERROR;
    }
    auto it = logHandlers.find(Tcl_GetString(objv[1]));
    if (it == logHandlers.end()) {
	return TCL_OK;
    }
    // Storing the new mask keeps the record in step with the registration, so that a later
    // zqtest::unhandler without a mask argument passes the value in force now.
    it->second->mask = static_cast<unsigned long>(mask);
    Zq_CreateEventHandler(it->second->win, it->second->mask, LogHandlerProc, it->second);
    int count = 0;
    // Registers with the same procedure and client data as before, then counts the window's whole
    // handler list. The result shows a test whether the second registration added an entry or
    // reused the existing one. Handlers from other sources on the window are counted too.
    for (ZqEventHandler *e = it->second->win->handlerList; e; e = e->nextPtr) {
	count++;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
    return TCL_OK;
}

/* Generic handlers: log, optionally run a script, optionally consume. */
struct GenericLog {
    Tcl_Interp *interp;
    std::string name;
    ZqObjRef script;
    int consume;
};

std::map<std::string, GenericLog *> &genericLogs = *new std::map<std::string, GenericLog *>;

int GenericLogProc(void *clientData, XEvent *ev)
{
    auto *g = static_cast<GenericLog *>(clientData);
    Tcl_Obj *entry = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, entry, Tcl_NewStringObj(g->name.c_str(), -1));
    Tcl_ListObjAppendElement(nullptr, entry, Tcl_NewStringObj(ev->type < ZqLastEvent ? kTypeNames[ev->type] : "?", -1));
    Log(g->interp, entry);
    // Taken before the script runs, because a script that deletes its own generic handler sets the
    // field to 0. The event in progress still gets the answer that was configured when it arrived.
    int consume = g->consume;
    if (g->script) {
	// Keeps the script alive through its own evaluation: zqtest::generic delete resets the
	// reference in the record, and that can happen from inside this script.
	ZqObjRef script(g->script.get());
	if (Tcl_EvalObjEx(g->interp, script.get(), TCL_EVAL_GLOBAL) != TCL_OK) {
	    Tcl_BackgroundException(g->interp, TCL_ERROR);
	}
    }
    return consume;
}

/* zqtest::generic add name consume ?script? | delete name */
int GenericCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc >= 4 && std::strcmp(Tcl_GetString(objv[1]), "add") == 0) {
	int consume = 0;
	if (objc > 5 || Tcl_GetBooleanFromObj(interp, objv[3], &consume) != TCL_OK) {
	    return TCL_ERROR;
	}
	auto *g = new GenericLog{interp, Tcl_GetString(objv[2]),
		ZqObjRef(objc == 5 ? objv[4] : nullptr), consume};
	genericLogs[g->name] = g;
	Zq_CreateGenericHandler(GenericLogProc, g);
	return TCL_OK;
    }
    if (objc == 3 && std::strcmp(Tcl_GetString(objv[1]), "delete") == 0) {
	auto it = genericLogs.find(Tcl_GetString(objv[2]));
	if (it != genericLogs.end()) {
	    Zq_DeleteGenericHandler(GenericLogProc, it->second);
	    /*
	     * The record stays allocated: the list unlinks the marked entry
	     * on a later dispatch. It is small and test-only.
	     */
	    it->second->script.reset();
	    // Together with the reset script, these values make the record inert: a call through it
	    // would consume nothing, run nothing and log under a name that starts with "deleted:".
	    it->second->consume = 0;
	    it->second->interp = interp;
	    it->second->name = "deleted:" + it->second->name;
	}
	return TCL_OK;
    }
    Tcl_WrongNumArgs(interp, 1, objv, "add name consume ?script? | delete name");
    return TCL_ERROR;
}

/*
 * Builds an event for the window from words: type ?fields?. Types:
 * Motion x y, Expose, KeyPress keycode, ButtonPress button,
 * ButtonRelease button, ClientMessage value.
 */
bool BuildEvent(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc,
	Tcl_Obj *const objv[], XEvent &ev)
{
    // Clears the whole union first, so that fields the words do not set, such as the serial
    // number, the state and the root coordinates, are zero and not left over from the caller's
    // stack.
    ev = XEvent{};
    const char *type = Tcl_GetString(objv[0]);
    int a = 0, b = 0;
    // The numbers are parsed before the type is looked at, and missing ones stay 0. "Motion 5"
    // therefore gives x 5 and y 0, while a word that is not an integer fails for every type, even
    // for Expose, which uses neither number.
    if (objc > 1 && Tcl_GetIntFromObj(interp, objv[1], &a) != TCL_OK) return false;
    if (objc > 2 && Tcl_GetIntFromObj(interp, objv[2], &b) != TCL_OK) return false;
    ev.xany.display = win->display;
    ev.xany.window = win->window;
    if (std::strcmp(type, "Motion") == 0) {
	ev.type = MotionNotify;
	ev.xmotion.x = a;
	ev.xmotion.y = b;
    } else if (std::strcmp(type, "Expose") == 0) {
	ev.type = Expose;
    } else if (std::strcmp(type, "KeyPress") == 0) {
	ev.type = KeyPress;
	ev.xkey.keycode = static_cast<unsigned>(a);
    } else if (std::strcmp(type, "ButtonPress") == 0 || std::strcmp(type, "ButtonRelease") == 0) {
	// Index 6 is the first letter after "Button": 'P' in "ButtonPress" and 'R' in "ButtonRelease".
	// The test relies on the enclosing condition having admitted just these two words.
	ev.type = type[6] == 'P' ? ButtonPress : ButtonRelease;
	ev.xbutton.button = static_cast<unsigned>(a);
    } else if (std::strcmp(type, "ClientMessage") == 0) {
	ev.type = ClientMessage;
	// Format 32 makes the data count as long items, which matches the use of data.l here and in
	// DescribeEvent.
	ev.xclient.format = 32;
	ev.xclient.data.l[0] = a;
	ev.xclient.message_type = XInternAtom(win->display, "ZQ_TEST", False);
    } else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown event type \"%s\"", type));
	return false;
    }
    return true;
}

/* zqtest::queue path ?-head? type ?fields? */
int QueueCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "path ?-head? type ?fields?");
	return TCL_ERROR;
    }
    Zq_Window *win = FindWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_QueuePosition pos = TCL_QUEUE_TAIL;
    Tcl_Size first = 2;
    // With -head the event goes in front of those already queued, and the event words start one
    // position later. The check on first further down catches a command that ends right after
    // -head, before BuildEvent reads objv[first].
    if (std::strcmp(Tcl_GetString(objv[2]), "-head") == 0) {
	pos = TCL_QUEUE_HEAD;
	first = 3;
    }
    // The X window has to exist before BuildEvent runs, since that copies the window id into the
    // event.
    Zq_MakeWindowExist(win);
    XEvent ev;
    if (first >= objc || !BuildEvent(interp, win, objc - first, objv + first, ev)) {
	return TCL_ERROR;
    }
    Zq_QueueWindowEvent(&ev, pos);
    return TCL_OK;
}

/* zqtest::handle path type ?fields? : dispatches at once. */
int HandleCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "path type ?fields?");
	return TCL_ERROR;
    }
    Zq_Window *win = FindWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_MakeWindowExist(win);
    XEvent ev;
    if (!BuildEvent(interp, win, objc - 2, objv + 2, ev)) {
	return TCL_ERROR;
    }
    // Bypasses the Tcl queue, so the handlers have run by the time the command returns. This
    // differs from zqtest::queue, where the event waits until the event loop takes it.
    Zq_HandleEvent(&ev);
    return TCL_OK;
}

/* Restrict procedure: defers and discards events by type. */
struct RestrictRule {
    unsigned long deferTypes;
    unsigned long discardTypes;
};
// A single static instance, because its address is handed to the toolkit and used for as long as
// the restriction is installed. A new zqtest::restrict call overwrites the rule in place.
RestrictRule restrictRule;

Zq_RestrictAction RestrictProc(void *arg, XEvent *ev)
{
    auto *rule = static_cast<RestrictRule *>(arg);
    // Types from 64 up have no bit in the sets; they get 0 and so are processed. The limit also
    // keeps the shift within the width of a 64-bit unsigned long.
    unsigned long bit = ev->type < 64 ? 1UL << ev->type : 0;
    // Deferring is tested first, so a type named in both lists is deferred and not discarded.
    if (rule->deferTypes & bit) return ZQ_DEFER_EVENT;
    if (rule->discardTypes & bit) return ZQ_DISCARD_EVENT;
    return ZQ_PROCESS_EVENT;
}

unsigned long TypeBits(Tcl_Interp *interp, Tcl_Obj *list)
{
    Tcl_Size n = 0;
    Tcl_Obj **elems = nullptr;
    unsigned long bits = 0;
    Tcl_ListObjGetElements(interp, list, &n, &elems);
    for (Tcl_Size i = 0; i < n; i++) {
	// The names are those the log uses, so "Motion" selects MotionNotify and "Wheel" the toolkit's
	// wheel event. A word that matches no name adds no bit, and an empty list gives 0, which
	// restricts nothing.
	for (int t = 0; t < ZqLastEvent; t++) {
	    if (std::strcmp(Tcl_GetString(elems[i]), kTypeNames[t]) == 0) {
		bits |= 1UL << t;
	    }
	}
    }
    return bits;
}

/* zqtest::restrict deferTypes discardTypes | zqtest::restrict none */
int RestrictCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // One argument of any spelling removes the restriction; the word "none" itself is not
    // compared.
    if (objc == 2) {
	Zq_RestrictEvents(nullptr, nullptr, nullptr);
	return TCL_OK;
    }
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "deferTypes discardTypes | none");
	return TCL_ERROR;
    }
    restrictRule = {TypeBits(interp, objv[1]), TypeBits(interp, objv[2])};
    void *prevArg = nullptr;
    Zq_RestrictProc *prev = Zq_RestrictEvents(RestrictProc, &restrictRule, &prevArg);
    // Tells the script whether a restrict procedure was already installed before this call, so the
    // first call and a repeated one can be told apart.
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(prev != nullptr));
    return TCL_OK;
}

/* zqtest::collapse path boolean -> previous */
int CollapseCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int on = 0;
    if (objc != 3 || Tcl_GetBooleanFromObj(interp, objv[2], &on) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "path boolean");
	return TCL_ERROR;
    }
    Zq_Window *win = FindWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // The setting belongs to the display record, so it applies to all windows on that display; the
    // path just selects the display.
    Tcl_SetObjResult(interp, Tcl_NewIntObj(Zq_CollapseMotionEvents(win->dispPtr, on)));
    return TCL_OK;
}

/* zqtest::doOneXEvent ms|none -> {result elapsedMs} */
int DoOneXEventCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "ms|none");
	return TCL_ERROR;
    }
    Tcl_Time deadline;
    Tcl_Time *deadlinePtr = nullptr;
    if (std::strcmp(Tcl_GetString(objv[1]), "none") != 0) {
	int ms = 0;
	if (Tcl_GetIntFromObj(interp, objv[1], &ms) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_GetTime(&deadline);
	// The sum is made in microseconds and split again so that usec stays below one million. With
	// 10 s and 900000 us on the clock and a wait of 250 ms, the total is 11150000, which gives 11
	// s and 150000 us. The long long constants keep the product from overflowing a 32-bit long.
	long long usec = deadline.sec * 1000000LL + deadline.usec + ms * 1000LL;
	deadline.sec = usec / 1000000;
	deadline.usec = usec % 1000000;
	deadlinePtr = &deadline;
    }
    // The elapsed time comes from the steady clock, so a change of the system time during the wait
    // does not distort it. The deadline, in contrast, is an absolute time based on Tcl_GetTime.
    // With "none" the pointer stays null and no deadline is passed.
    auto start = std::chrono::steady_clock::now();
    int result = ZqUnixDoOneXEvent(deadlinePtr);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
	    std::chrono::steady_clock::now() - start)
		      .count();
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(result));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewWideIntObj(ms));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* zqtest::xsend path type ?value? : sends the event through the server. */
int XSendCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "path type ?fields?");
	return TCL_ERROR;
    }
    Zq_Window *win = FindWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_MakeWindowExist(win);
    XEvent ev;
    if (!BuildEvent(interp, win, objc - 2, objv + 2, ev)) {
	return TCL_ERROR;
    }
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events are selected on it. The event therefore comes back over the connection with
    // send_event set, and passes through the X event source as server traffic does.
    XSendEvent(win->display, win->window, False, 0, &ev);
    // Xlib buffers requests, so the flush is what gets the event on its way before the command
    // returns. It does not wait for the event to come back.
    XFlush(win->display);
    return TCL_OK;
}

/* zqtest::xsendtype path type : a bare event of any type number. */
int XSendTypeCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int type = 0;
    if (objc != 3 || Tcl_GetIntFromObj(interp, objv[2], &type) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "path type");
	return TCL_ERROR;
    }
    Zq_Window *win = FindWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_MakeWindowExist(win);
    XEvent ev{};
    // The type, display and window fields lie at the same place in the other XEvent members, so
    // the key view serves to fill them for whatever type is given. BuildEvent is not used, as it
    // accepts just the types it knows by name.
    ev.xkey.type = type;
    ev.xkey.display = win->display;
    ev.xkey.window = win->window;
    ev.xkey.keycode = 120;
    XSendEvent(win->display, win->window, False, 0, &ev);
    XFlush(win->display);
    return TCL_OK;
}

/*
 * zqtest::xchildprop path : makes an X child of the window that the
 * toolkit does not know, changes a property on it (a PropertyNotify for an
 * unknown window follows) and destroys it again after the round trip.
 */
int XChildPropCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "path");
	return TCL_ERROR;
    }
    Zq_Window *win = FindWindow(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_MakeWindowExist(win);
    Window child = XCreateSimpleWindow(win->display, win->window, 0, 0, 5, 5, 0, 0, 0);
    // The selection has to precede the property change, because the server reports a change just
    // to clients that have asked for it by then.
    XSelectInput(win->display, child, PropertyChangeMask);
    Atom atom = XInternAtom(win->display, "ZQ_TEST_PROP", False);
    unsigned char value = 1;
    XChangeProperty(win->display, child, atom, XA_INTEGER, 8, PropModeReplace, &value, 1);
    // Waits until the server has handled the requests, and False keeps the received events in
    // Xlib's queue for the event source. The child still exists at this point; its id is the
    // result, so that the script can pass it to zqtest::xdestroy.
    XSync(win->display, False);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(child)));
    return TCL_OK;
}

/* zqtest::xdestroy xid */
int XDestroyCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt xid = 0;
    if (objc != 2 || Tcl_GetWideIntFromObj(interp, objv[1], &xid) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    XDestroyWindow(main->display, static_cast<Window>(xid));
    // The round trip makes a protocol error from the destroy request, for instance for an id that
    // no longer exists, arrive during this command and not at some later one.
    XSync(main->display, False);
    return TCL_OK;
}

/* zqtest::sync : waits for the server and queues what it sent. */
int SyncCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    // Has no window argument and works on the display of the main window, so events on a second
    // display are not covered.
    ZqpSync(main->display);
    return TCL_OK;
}

/*
 * The protocol errors the process receives, counted by an Xlib handler put
 * in front of the toolkit's, which still handles each as before.
 */
XErrorHandler toolkitErrorHandler = nullptr;
// Runs on for the life of the process. A test takes the count before and after the step it checks
// and compares the two.
unsigned long xErrorCount = 0;

int CountXError(Display *display, XErrorEvent *errorPtr)
{
    xErrorCount++;
    return toolkitErrorHandler ? toolkitErrorHandler(display, errorPtr) : 0;
}

/*
 * zqtest::xerrors : the X errors received since the first call, once the
 * server has answered every request sent so far.
 */
int XErrorsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (objc != 1 || main == nullptr) {
	return TCL_ERROR;
    }
    // The pointer doubles as the mark that the hook is in place. Installing it twice would make
    // CountXError its own predecessor, and the first error would then recurse without end.
    if (toolkitErrorHandler == nullptr) {
	/* Making a handler installs the toolkit's hook, which this one then wraps. */
	Zq_DeleteErrorHandler(Zq_CreateErrorHandler(main->display, -1, -1, -1, nullptr, nullptr));
	toolkitErrorHandler = XSetErrorHandler(CountXError);
    }
    // Errors arrive asynchronously, so the count is read after the sync; before it, an error from
    // a request just sent could still be missing.
    ZqpSync(main->display);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(xErrorCount)));
    return TCL_OK;
}

} // namespace

namespace {
// These objects sit at namespace scope, so their constructors run during static initialisation,
// and each ties a Tcl command name to its procedure. A new command needs a line here as well as
// its function.
ZqTestCommand syncCmd("::zqtest::sync", SyncCmd);
ZqTestCommand xchildPropCmd("::zqtest::xchildprop", XChildPropCmd);
ZqTestCommand xdestroyCmd("::zqtest::xdestroy", XDestroyCmd);
ZqTestCommand xerrorsCmd("::zqtest::xerrors", XErrorsCmd);
ZqTestCommand handlerCmd("::zqtest::handler", HandlerCmd);
ZqTestCommand unhandlerCmd("::zqtest::unhandler", UnhandlerCmd);
ZqTestCommand rehandlerCmd("::zqtest::rehandler", RehandlerCmd);
ZqTestCommand genericCmd("::zqtest::generic", GenericCmd);
ZqTestCommand queueCmd("::zqtest::queue", QueueCmd);
ZqTestCommand handleCmd("::zqtest::handle", HandleCmd);
ZqTestCommand restrictCmd("::zqtest::restrict", RestrictCmd);
ZqTestCommand collapseCmd("::zqtest::collapse", CollapseCmd);
ZqTestCommand doOneXEventCmd("::zqtest::doOneXEvent", DoOneXEventCmd);
ZqTestCommand xsendCmd("::zqtest::xsend", XSendCmd);
ZqTestCommand xsendTypeCmd("::zqtest::xsendtype", XSendTypeCmd);
} // namespace
