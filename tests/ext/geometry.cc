/*
 * geometry.cc --
 *
 *	Test commands for the geometry managers: requesting sizes, borders and
 *	minimum sizes, reading a window's geometry (as recorded and as the X
 *	server has it), a recording test manager, maintained geometry
 *	called directly, the busy command until the zq ensemble
 *	exists, and the layout benchmarks.
 */

#include "zqIntDecls.h"
#include "core/busy.h"
#include "core/window.h"
#include "core/display.h"
#include "internal.h"
#include "registry.h"

#include <chrono>
#include <cstring>
#include <string>

namespace {

Zq_Window *Find(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *main = Zq_MainWindow(interp);
    return main ? Zq_NameToWindow(interp, Tcl_GetString(pathObj), main) : nullptr;
}

int Ints(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], Tcl_Size from, int *out,
	int count)
{
    if (objc != from + count) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected %d integers", count));
	return TCL_ERROR;
    }
    for (int i = 0; i < count; i++) {
	if (Tcl_GetIntFromObj(interp, objv[from + i], &out[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* Processes X events and idle callbacks until nothing is left to do. */
void Settle(Zq_Window *main)
{
    for (int round = 0; round < 3; round++) {
	XSync(main->display, False);
	while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
	}
    }
}

/* The recording test manager: counts the calls it receives. */
struct TestManagerLog {
    int requests = 0;
    int lost = 0;
    std::string lastLost;
};
TestManagerLog managerLog;

void TestRequestProc(void *, Zq_Window *)
{
    managerLog.requests++;
}

void TestLostProc(void *clientData, Zq_Window *win)
{
    managerLog.lost++;
    managerLog.lastLost = std::string(win->pathName) + " "
	    + std::to_string(reinterpret_cast<intptr_t>(clientData));
}

const Zq_GeomMgr testManager = {"test", TestRequestProc, TestLostProc};
const Zq_GeomMgr otherManager = {"other", nullptr, nullptr};

typedef int(SubProc)(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[]);

/* get path: x y width height mapped reqWidth reqHeight manager maintainer */
int Get(Tcl_Interp *interp, Zq_Window *win, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_Obj *d = Tcl_NewDictObj();
    auto put = [d](const char *key, Tcl_Obj *value) {
	Tcl_DictObjPut(nullptr, d, Tcl_NewStringObj(key, -1), value);
    };
    put("x", Tcl_NewIntObj(win->changes.x));
    put("y", Tcl_NewIntObj(win->changes.y));
    put("width", Tcl_NewIntObj(win->changes.width));
    put("height", Tcl_NewIntObj(win->changes.height));
    put("mapped", Tcl_NewBooleanObj(win->flags & ZQ_MAPPED));
    put("reqWidth", Tcl_NewIntObj(win->reqWidth));
    put("reqHeight", Tcl_NewIntObj(win->reqHeight));
    put("manager", Tcl_NewStringObj(win->geomMgrPtr ? win->geomMgrPtr->name : "", -1));
    put("maintainer", Tcl_NewStringObj(win->maintainerPtr && win->maintainerPtr->pathName ? win->maintainerPtr->pathName : "", -1));
    put("claim", Tcl_NewStringObj(win->geomMgrName ? win->geomMgrName : "", -1));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/* geo path: {x y width height} as recorded, the short form for tests */
int Geo(Tcl_Interp *interp, Zq_Window *win, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d %d %d", win->changes.x, win->changes.y, win->changes.width, win->changes.height));
    return TCL_OK;
}

/* xgeo path: {x y width height viewable} from the X server */
int XGeo(Tcl_Interp *interp, Zq_Window *win, Tcl_Size, Tcl_Obj *const[])
{
    XWindowAttributes a;
    if (win->window == None || !XGetWindowAttributes(win->display, win->window, &a)) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no X window", -1));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d %d %d %d", a.x, a.y, a.width, a.height, a.map_state != IsUnmapped));
    return TCL_OK;
}

int Request(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int v[2];
    if (Ints(interp, objc, objv, 3, v, 2) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_GeometryRequest(win, v[0], v[1]);
    return TCL_OK;
}

int Border(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int v[4];
    if (objc == 4) {
	if (Ints(interp, objc, objv, 3, v, 1) != TCL_OK) {
	    return TCL_ERROR;
	}
	Zq_SetInternalBorder(win, v[0]);
    } else {
	if (Ints(interp, objc, objv, 3, v, 4) != TCL_OK) {
	    return TCL_ERROR;
	}
	Zq_SetInternalBorderEx(win, v[0], v[1], v[2], v[3]);
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d %d %d", win->internalBorderLeft, win->internalBorderRight, win->internalBorderTop, win->internalBorderBottom));
    return TCL_OK;
}

int MinSize(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int v[2];
    if (Ints(interp, objc, objv, 3, v, 2) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_SetMinimumRequestSize(win, v[0], v[1]);
    return TCL_OK;
}

/* manage path test|other|none ?clientData? : declares a manager */
int Manage(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	return TCL_ERROR;
    }
    std::string which = Tcl_GetString(objv[3]);
    int data = 0;
    if (objc > 4 && Tcl_GetIntFromObj(interp, objv[4], &data) != TCL_OK) {
	return TCL_ERROR;
    }
    const Zq_GeomMgr *mgr = which == "test" ? &testManager
	    : which == "other"		    ? &otherManager
					    : nullptr;
    Zq_ManageGeometry(win, mgr, reinterpret_cast<void *>(static_cast<intptr_t>(data)));
    return TCL_OK;
}

/* log ?reset? : {requests lost lastLost} of the test manager */
int Log(Tcl_Interp *interp, Zq_Window *, Tcl_Size objc, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d {%s}", managerLog.requests, managerLog.lost, managerLog.lastLost.c_str()));
    if (objc > 3) {
	managerLog = TestManagerLog{};
    }
    return TCL_OK;
}

/* maintain content container x y w h */
int Maintain(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *container = objc > 3 ? Find(interp, objv[3]) : nullptr;
    int v[4];
    if (container == nullptr || Ints(interp, objc, objv, 4, v, 4) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_MaintainGeometry(win, container, v[0], v[1], v[2], v[3]);
    return TCL_OK;
}

int Unmaintain(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *container = objc == 4 ? Find(interp, objv[3]) : nullptr;
    if (container == nullptr) {
	return TCL_ERROR;
    }
    Zq_UnmaintainGeometry(win, container);
    return TCL_OK;
}

/* toplevel path: marks a window as the top of a hierarchy */
int MarkTop(Tcl_Interp *, Zq_Window *win, Tcl_Size, Tcl_Obj *const[])
{
    win->flags |= ZQ_TOP_HIERARCHY;
    return TCL_OK;
}

struct SubCommand {
    const char *name;
    SubProc *proc;
};

const SubCommand subCommands[] = {
	{"border", Border},
	{"geo", Geo},
	{"get", Get},
	{"log", Log},
	{"maintain", Maintain},
	{"manage", Manage},
	{"minsize", MinSize},
	{"request", Request},
	{"toplevel", MarkTop},
	{"unmaintain", Unmaintain},
	{"xgeo", XGeo},
	{nullptr, nullptr},
};

/* zqtest::geom subcommand path ?arg ...?  |  zqtest::geom update */
int GeomCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc == 2 && std::strcmp(Tcl_GetString(objv[1]), "update") == 0) {
	Zq_Window *main = Zq_MainWindow(interp);
	if (main) {
	    Settle(main);
	}
	return TCL_OK;
    }
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand path ?arg ...?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subCommands, sizeof(SubCommand),
		"subcommand", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *win = Find(interp, objv[2]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    return subCommands[index].proc(interp, win, objc, objv);
}

/* zqtest::busy ...: the busy subcommand of the zq ensemble, called directly */
int BusyCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ZQ_INTERNAL(ZqBusyCmd)(Zq_MainWindow(interp), interp, objc, objv);
}

/*
 * zqtest::benchLayout container count delta: the microseconds of the best
 * of count full layouts of the container's content, each forced by
 * changing the container's width by delta (alternately wider and back).
 * The idle arrangement is timed up to the X server having carried out
 * the requests it sent; the events that come back are handled untimed.
 */
int BenchLayoutCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int count, delta;
    Zq_Window *win = objc == 4 ? Find(interp, objv[1]) : nullptr;
    if (win == nullptr || Tcl_GetIntFromObj(interp, objv[2], &count) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[3], &delta) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "container count delta");
	return TCL_ERROR;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    Settle(main);
    double best = -1;
    for (int i = 0; i < count; i++) {
	Zq_ResizeWindow(win, win->changes.width + ((i % 2) ? -delta : delta), win->changes.height);
	auto t0 = std::chrono::steady_clock::now();
	while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
	}
	XSync(main->display, False);
	auto t1 = std::chrono::steady_clock::now();
	double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
	if (best < 0 || us < best) {
	    best = us;
	}
	Settle(main);
    }
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(best));
    return TCL_OK;
}

ZqTestCommand geomCmd("::zqtest::geom", GeomCmd);
ZqTestCommand busyCmd("::zqtest::busy", BusyCmd);
ZqTestCommand benchLayoutCmd("::zqtest::benchLayout", BenchLayoutCmd);

} // namespace
