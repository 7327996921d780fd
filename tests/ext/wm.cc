/*
 * wm.cc --
 *
 *	Test commands for the window-manager layer and embedding: a view of a
 *	top-level's record and wrapper, the C-level services (geometry
 *	requests, menubars, coordinates, states, stacking, menu windows),
 *	the embedding calls and the small platform services.
 */

#include "zqIntDecls.h"
#include "core/focus.h"
#include "core/window.h"
#include "core/display.h"
#include "registry.h"

#include <X11/Xatom.h>

#include <string>
#include <vector>

namespace {

/* The layout of a geometry manager record (name, request, lost content). */
struct GeomMgrView {
    // The member order has to match the real manager record, because WindowSub reaches these
    // fields through a cast of win->geomMgrPtr.
    const char *name;
    // May be null, so the request operation tests it before calling.
    void (*requestProc)(void *, Zq_Window *);
    void (*lostProc)(void *, Zq_Window *);
};

// Gives null when the interpreter has no main window or the lookup fails. WmTestCmd turns that
// into an error, while menubar and restack also use null to mean that no window was named.
Zq_Window *Find(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *main = Zq_MainWindow(interp);
    return main ? Zq_NameToWindow(interp, Tcl_GetString(pathObj), main) : nullptr;
}

// A null window and a window without a path name both give the empty string, so a script cannot
// tell the two apart.
Tcl_Obj *PathObj(Zq_Window *win)
{
    return Tcl_NewStringObj(win && win->pathName ? win->pathName : "", -1);
}

// Reads count integers starting at objv[from] and ignores words after them. For "wm request .a 200
// 100", objc is 5 and from is 3, so out becomes {200, 100}. On an error, the integers before the
// bad word have already been stored.
int Ints(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], Tcl_Size from, int *out,
	int count)
{
    for (int i = 0; i < count; i++) {
	// The bound is tested first so that objv is not read past its end. A word that is no integer
	// gets its message from Tcl_GetIntFromObj, so only a missing word needs one here.
	if (from + i >= objc || Tcl_GetIntFromObj(interp, objv[from + i], &out[i]) != TCL_OK) {
	    if (from + i >= objc) {
		Tcl_SetObjResult(interp, Tcl_NewStringObj("missing integer", -1));
	    }
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

Tcl_Obj *IntList(std::initializer_list<long> values)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (long v : values) {
	// The null interpreter is fine here: the append can fail only on a value that is not a list,
	// and this one was just created as one.
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewWideIntObj(v));
    }
    return list;
}

/* Sends a WM_PROTOCOLS message through the server to the wrapper. */
void SendProtocol(Zq_Window *win, const char *protocol)
{
    Zq_Window *wrapper = ZqpGetWrapperWindow(win);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = wrapper->window;
    event.xclient.message_type = Zq_InternAtom(win, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(Zq_InternAtom(win, protocol));
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(wrapper->window);
    // With an event mask of 0, the X server delivers the event to the client that created the
    // wrapper. It therefore comes back through the normal event queue, after this command has
    // returned.
    XSendEvent(win->display, wrapper->window, False, 0, &event);
    XFlush(win->display);
}

/* A FocusIn log on one window: the interpreter and the window's X id. */
struct FocusLog {
    Tcl_Interp *interp;
    // Keeping the X id rather than the Zq_Window lets the handler compare events without touching
    // the window structure.
    Window window;
};

/*
 * Appends "mode detail send_event" of each FocusIn that reaches the window
 * from the server to ::zqtest::focus. A generic handler sees the events
 * before the focus code consumes them; the FocusIn events that the focus
 * code generates itself (they carry its mark) are left out. The log ends
 * when the window dies.
 */
int FocusLogProc(void *clientData, XEvent *eventPtr)
{
    auto *log = static_cast<FocusLog *>(clientData);
    if (eventPtr->xany.window != log->window) {
	return 0;
    }
    if (eventPtr->type == DestroyNotify) {
	// The handler is removed before its record is freed; otherwise a later event would reach it
	// with a dangling pointer.
	Zq_DeleteGenericHandler(FocusLogProc, log);
	delete log;
	return 0;
    }
    constexpr int kMark = ZQ_FOCUS_EVENT_MARK;
    // The whole mark is compared, so a send_event value that is merely nonzero, or shares some
    // bits with the mark, is still logged.
    if (eventPtr->type != FocusIn || (eventPtr->xfocus.send_event & kMark) == kMark) {
	return 0;
    }
    Tcl_Obj *entry = Tcl_ObjPrintf("%d %d %d", eventPtr->xfocus.mode, eventPtr->xfocus.detail,
	    eventPtr->xfocus.send_event);
    // Each entry becomes one list element: two events with mode 0, detail 3 and send_event 0 give
    // "{0 3 0} {0 3 0}". The global flag matters because events can arrive while a procedure is
    // running.
    Tcl_SetVar2Ex(log->interp, "::zqtest::focus", nullptr, entry,
	    TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
    return 0;
}

// Runs one operation on a window that WmTestCmd has already found, so win is not null. objv is the
// full command line: the operation is objv[1], the path objv[2], and operation arguments start at
// index 3.
int WindowSub(Tcl_Interp *interp, const std::string &op, Zq_Window *win, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // Four slots are enough for setgrid, which takes the most integers.
    int v[4] = {0, 0, 0, 0};
    if (op == "wrapper") {
	Zq_Window *wrapper = ZqpGetWrapperWindow(win);
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(wrapper ? static_cast<Tcl_WideInt>(wrapper->window) : 0));
    } else if (op == "xid") {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(win->window)));
    } else if (op == "manageable") {
	win->flags |= ZQ_WM_MANAGE_OK;
    } else if (op == "flags") {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("0x%x", win->flags));
    } else if (op == "container") {
	Zq_MakeContainer(win);
    } else if (op == "use") {
	if (objc < 4) return TCL_ERROR;
	return Zq_UseWindow(interp, win, Tcl_GetString(objv[3]));
    } else if (op == "other") {
	Tcl_SetObjResult(interp, PathObj(Zq_GetOtherWindow(win)));
    } else if (op == "request") {
	if (Ints(interp, objc, objv, 3, v, 2) != TCL_OK) return TCL_ERROR;
	/* What Zq_GeometryRequest does: store, then tell the manager. */
	if (v[0] != win->reqWidth || v[1] != win->reqHeight) {
	    // The size is stored before the call because requestProc receives only geomData and the
	    // window, and has to read the new size from there. Asking for 200x50 on a 100x50 window
	    // stores both values and calls the manager once; repeating the request does nothing.
	    win->reqWidth = v[0];
	    win->reqHeight = v[1];
	    auto *mgr = reinterpret_cast<const GeomMgrView *>(win->geomMgrPtr);
	    if (mgr && mgr->requestProc) mgr->requestProc(win->geomData, win);
	}
    } else if (op == "reqsize") {
	Tcl_SetObjResult(interp, IntList({win->reqWidth, win->reqHeight}));
    } else if (op == "manager") {
	auto *mgr = reinterpret_cast<const GeomMgrView *>(win->geomMgrPtr);
	Tcl_SetObjResult(interp, Tcl_NewStringObj(mgr ? mgr->name : "", -1));
    } else if (op == "menubar") {
	// The count is checked before objv[3] is read. A missing or empty word gives a null bar.
	Zq_Window *bar = objc > 3 && Tcl_GetString(objv[3])[0] ? Find(interp, objv[3]) : nullptr;
	ZqUnixSetMenubar(win, bar);
    } else if (op == "vroot") {
	int x, y, w, h;
	Zq_GetVRootGeometry(win, &x, &y, &w, &h);
	Tcl_SetObjResult(interp, IntList({x, y, w, h}));
    } else if (op == "rootcoords") {
	int x, y;
	Zq_GetRootCoords(win, &x, &y);
	Tcl_SetObjResult(interp, IntList({x, y}));
    } else if (op == "containing") {
	if (Ints(interp, objc, objv, 3, v, 2) != TCL_OK) return TCL_ERROR;
	Tcl_SetObjResult(interp, PathObj(Zq_CoordsToWindow(v[0], v[1], win)));
    } else if (op == "claimfocus") {
	if (Ints(interp, objc, objv, 3, v, 1) != TCL_OK) return TCL_ERROR;
	ZqpClaimFocus(win, v[0]);
	XFlush(win->display);
    } else if (op == "redirectkey") {
	XEvent event{};
	event.xkey.type = KeyPress;
	event.xkey.display = win->display;
	event.xkey.window = win->window;
	event.xkey.root = RootWindow(win->display, win->screenNum);
	event.xkey.keycode = 38;
	event.xkey.same_screen = True;
	ZqpRedirectKeyEvent(win, &event);
	XFlush(win->display);
	// The call gets the event by address and can change its window field. The result is 1 if the
	// event still names this window and 0 if it was redirected to another.
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(event.xkey.window == win->window));
    } else if (op == "netclose") {
	/* What a pager asks of the window manager: close this window. */
	XEvent event{};
	event.xclient.type = ClientMessage;
	// The message names the wrapper but is sent to the root window, with the substructure masks by
	// which a window manager receives such requests.
	event.xclient.window = ZqpGetWrapperWindow(win)->window;
	event.xclient.message_type = Zq_InternAtom(win, "_NET_CLOSE_WINDOW");
	event.xclient.format = 32;
	event.xclient.data.l[0] = CurrentTime;
	// In the EWMH message, a source value of 2 marks the sender as a pager.
	event.xclient.data.l[1] = 2;
	XSendEvent(win->display, RootWindow(win->display, win->screenNum), False,
		SubstructureNotifyMask | SubstructureRedirectMask, &event);
	XFlush(win->display);
    } else if (op == "xfocus") {
	Window focus = None;
	int revert = 0;
	// This asks the X server, so the answer can differ from what the toolkit believes. It may also
	// be the special values None (0) or PointerRoot (1).
	XGetInputFocus(win->display, &focus, &revert);
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(focus)));
    } else if (op == "focuslog") {
	// The X window must exist first, since its id is copied into the log and matched against
	// events. FocusLogProc owns the new record and frees it on DestroyNotify.
	Zq_MakeWindowExist(win);
	Zq_CreateGenericHandler(FocusLogProc, new FocusLog{interp, win->window});
    } else if (op == "sendprotocol") {
	if (objc < 4) return TCL_ERROR;
	SendProtocol(win, Tcl_GetString(objv[3]));
    } else if (op == "netstate") {
	/* What a window manager reports: _NET_WM_STATE on the wrapper. */
	std::vector<Atom> atoms;
	for (Tcl_Size i = 3; i < objc; i++) {
	    atoms.push_back(Zq_InternAtom(win, Tcl_GetString(objv[i])));
	}
	// Format 32 data is passed to Xlib as an array of longs, which is what Atom values are in
	// memory. With no state words, the replace leaves an empty property.
	XChangeProperty(win->display, ZqpGetWrapperWindow(win)->window,
		Zq_InternAtom(win, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
		reinterpret_cast<unsigned char *>(atoms.data()), static_cast<int>(atoms.size()));
	XFlush(win->display);
    } else if (op == "setstate") {
	if (Ints(interp, objc, objv, 3, v, 1) != TCL_OK) return TCL_ERROR;
	Tcl_SetObjResult(interp, Tcl_NewIntObj(ZqpWmSetState(win, v[0])));
    } else if (op == "move") {
	if (Ints(interp, objc, objv, 3, v, 2) != TCL_OK) return TCL_ERROR;
	Zq_MoveToplevelWindow(win, v[0], v[1]);
    } else if (op == "menuwindow") {
	if (Ints(interp, objc, objv, 3, v, 1) != TCL_OK) return TCL_ERROR;
	ZqpMakeMenuWindow(win, v[0]);
    } else if (op == "setgrid") {
	if (Ints(interp, objc, objv, 3, v, 4) != TCL_OK) return TCL_ERROR;
	Zq_SetGrid(win, v[0], v[1], v[2], v[3]);
    } else if (op == "unsetgrid") {
	Zq_UnsetGrid(win);
    } else if (op == "focustoplevel") {
	Tcl_SetObjResult(interp, PathObj(ZqWmFocusToplevel(ZqpGetWrapperWindow(win))));
    } else if (op == "restack") {
	Zq_Window *other = objc > 4 ? Find(interp, objv[4]) : nullptr;
	// Any word other than "above" means Below. Without a fifth word, other is null and no sibling
	// is given.
	ZqWmRestackToplevel(win, std::string(Tcl_GetString(objv[3])) == "above" ? Above : Below,
		other);
    } else if (op == "serverinfo") {
	ZqGetServerInfo(interp, win);
    } else if (op == "inactive") {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(Zq_GetUserInactiveTime(win->display)));
    } else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown operation \"%s\"", op.c_str()));
	return TCL_ERROR;
    }
    return TCL_OK;
}

// Operations that take no window path are handled first; the rest need objv[2] to name a window,
// so a bad path is reported before an unknown operation.
int WmTestCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "operation ?arg ...?");
	return TCL_ERROR;
    }
    std::string op = Tcl_GetString(objv[1]);
    if (op == "testembed") {
	// Dropping the first word makes "testembed" the command name that the callee sees as objv[0].
	return ZqpTestembedCmd(nullptr, interp, objc - 1, objv + 1);
    }
    if (op == "scanid" && objc == 3) {
	Window id = None;
	if (ZqpScanWindowId(interp, Tcl_GetString(objv[2]), &id) != TCL_OK) return TCL_ERROR;
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(id)));
	return TCL_OK;
    }
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "operation path ?arg ...?");
	return TCL_ERROR;
    }
    Zq_Window *win = Find(interp, objv[2]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    return WindowSub(interp, op, win, objc, objv);
}

ZqTestCommand wmCmd("::zqtest::wm", WmTestCmd);

} // namespace
