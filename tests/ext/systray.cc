/*
 * systray.cc --
 *
 *	Test commands for tray icons: what the server knows of a window
 *	(depth, parent, map state) and pointer events sent to a window as
 *	another client would send them, and MANAGER announcements.
 */

#include "zqIntDecls.h"
#include "registry.h"

#include <X11/Xlib.h>

namespace {

bool GetWindowId(Tcl_Interp *interp, Tcl_Obj *obj, Window *idPtr)
{
    Tcl_WideInt id;
    if (Tcl_GetWideIntFromObj(interp, obj, &id) != TCL_OK) {
	return false;
    }
    *idPtr = static_cast<Window>(id);
    return true;
}

/* zqtest::xwininfo xid: depth, parent and map state of any X window */
int XWinInfoCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    Window id;
    if (objc != 2 || main == nullptr || !GetWindowId(interp, objv[1], &id)) {
	Tcl_WrongNumArgs(interp, 1, objv, "xid");
	return TCL_ERROR;
    }
    XWindowAttributes atts;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XGetWindowAttributes(main->display, id, &atts)
	    || !XQueryTree(main->display, id, &root, &parent, &children, &count)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no such window", -1));
	return TCL_ERROR;
    }
    if (children) {
	XFree(children);
    }
    Tcl_Obj *d = Tcl_NewDictObj();
    Tcl_DictObjPut(nullptr, d, Tcl_NewStringObj("depth", -1), Tcl_NewIntObj(atts.depth));
    Tcl_DictObjPut(nullptr, d, Tcl_NewStringObj("parent", -1),
	    Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(parent)));
    Tcl_DictObjPut(nullptr, d, Tcl_NewStringObj("isroot", -1), Tcl_NewBooleanObj(parent == root));
    Tcl_DictObjPut(nullptr, d, Tcl_NewStringObj("viewable", -1),
	    Tcl_NewBooleanObj(atts.map_state == IsViewable));
    Tcl_DictObjPut(nullptr, d, Tcl_NewStringObj("override", -1),
	    Tcl_NewBooleanObj(atts.override_redirect));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/* zqtest::xsendpointer xid type x y: a ButtonPress (button 1) or Enter sent with XSendEvent */
int XSendPointerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    Window id;
    int x, y;
    if (objc != 5 || main == nullptr || !GetWindowId(interp, objv[1], &id)
	    || Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &y) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "xid press|enter x y");
	return TCL_ERROR;
    }
    XEvent event{};
    bool press = Tcl_StringMatch(Tcl_GetString(objv[2]), "press");
    event.type = press ? ButtonPress : EnterNotify;
    event.xany.window = id;
    event.xbutton.root = RootWindow(main->display, main->screenNum);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    if (press) {
	event.xbutton.button = 1;
    } else {
	event.xcrossing.mode = NotifyNormal;
	event.xcrossing.detail = NotifyAncestor;
    }
    XSendEvent(main->display, id, False, press ? ButtonPressMask : EnterWindowMask, &event);
    XFlush(main->display);
    return TCL_OK;
}

/* zqtest::announce window: a MANAGER message for the tray selection of screen 0 */
int AnnounceCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    Window id;
    if (objc != 2 || main == nullptr || !GetWindowId(interp, objv[1], &id)) {
	Tcl_WrongNumArgs(interp, 1, objv, "window");
	return TCL_ERROR;
    }
    Window root = RootWindow(main->display, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(main->display, "MANAGER", False);
    event.xclient.format = 32;
    event.xclient.data.l[1] = static_cast<long>(
	    XInternAtom(main->display, "_NET_SYSTEM_TRAY_S0", False));
    event.xclient.data.l[2] = static_cast<long>(id);
    XSendEvent(main->display, root, False, StructureNotifyMask, &event);
    XFlush(main->display);
    return TCL_OK;
}

} // namespace

ZqTestCommand announceCommand("::zqtest::announce", AnnounceCmd);
ZqTestCommand xwininfoCommand("::zqtest::xwininfo", XWinInfoCmd);
ZqTestCommand xsendpointerCommand("::zqtest::xsendpointer", XSendPointerCmd);
