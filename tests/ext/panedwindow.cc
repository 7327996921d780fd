/*
 * panedwindow.cc --
 *
 *	Test commands for panedwindows: what scripts cannot reach, the
 *	anonymous proxy window (its existence, mapping, geometry and X
 *	window) and the X cursor a panedwindow's window shows.
 */

#include "zqIntDecls.h"
#include "widgets/panedwindow.h"
#include "internal.h"
#include "registry.h"

#include <cstring>

namespace {

// Returns null with a message in the interpreter when the path names no window or the window is no
// panedwindow.
ZqPanedWindow *FindPanedWindow(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    Zq_Window *win = mainWin ? Zq_NameToWindow(interp, Tcl_GetString(pathObj), mainWin)
			     : nullptr;
    if (win == nullptr) {
	return nullptr;
    }
    // The class is compared first, so the command's record is fetched only for a window of the
    // right class. The cast at the end relies on this, as the record comes back as an untyped
    // pointer.
    void *record = std::strcmp(Zq_Class(win), "Panedwindow") != 0
	    ? nullptr
	    : ZqTestCommandRecord(interp, Zq_PathName(win));
    if (record == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s is no panedwindow", Zq_PathName(win)));
	return nullptr;
    }
    return static_cast<ZqPanedWindow *>(record);
}

void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

/* proxy path: {exists mapped geometry {x y width height} xid} of the proxy bar. */
Tcl_Obj *ProxyInfo(ZqPanedWindow *pwPtr)
{
    Tcl_Obj *d = Tcl_NewDictObj();
    Zq_Window *proxy = pwPtr->proxywin;
    // Without a proxy window this is the only entry, so scripts should test it before reading the
    // others.
    Put(d, "exists", Tcl_NewBooleanObj(proxy != nullptr));
    if (proxy) {
	Put(d, "mapped", Tcl_NewBooleanObj(Zq_IsMapped(proxy)));
	Tcl_Obj *g[4] = {Tcl_NewIntObj(Zq_X(proxy)), Tcl_NewIntObj(Zq_Y(proxy)),
		Tcl_NewIntObj(Zq_Width(proxy)), Tcl_NewIntObj(Zq_Height(proxy))};
	Put(d, "geometry", Tcl_NewListObj(4, g));
	Put(d, "parent", Tcl_NewStringObj(Zq_PathName(Zq_Parent(proxy)), -1));
	// X ids are unsigned; the wide integer keeps one above 0x7fffffff from turning negative.
	Put(d, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(Zq_WindowId(proxy))));
    }
    return d;
}

int PanedCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The order matters: op becomes the index into this list, and the code below takes 0 as
    // "cursor" and anything else as "proxy". The null ends the list for Tcl_GetIndexFromObj, which
    // also accepts unique abbreviations.
    static const char *const ops[] = {"cursor", "proxy", nullptr};
    int op;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "cursor|proxy path");
	return TCL_ERROR;
    }
    if (Tcl_GetIndexFromObj(interp, objv[1], ops, "operation", 0, &op) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqPanedWindow *pwPtr = FindPanedWindow(interp, objv[2]);
    if (pwPtr == nullptr) {
	return TCL_ERROR;
    }
    if (op == 0) {
	// Read from the attributes the library keeps, because X has no request that returns the cursor
	// of a window.
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(Zq_Attributes(pwPtr->win)->cursor)));
    } else {
	Tcl_SetObjResult(interp, ProxyInfo(pwPtr));
    }
    return TCL_OK;
}

ZqTestCommand panedCmd("::zqtest::paned", PanedCmd);

} // namespace
