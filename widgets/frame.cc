/*
 * frame.cc --
 *
 *	Frames and top-level widgets. For now this makes the main window of
 *	an application: the class, the screen, embedding through -use, and a
 *	real X window that is mapped once the interpreter is idle.
 */

#include "../core/window.h"
#include "../core/errors.h"
#include "../x11/wm.h"

#include <cstring>
#include <string>

namespace {

/* The size of a top-level that has no geometry request of its own. */
constexpr int kDefaultToplevelSize = 200;

void MapWhenIdle(void *clientData)
{
    auto *interp = static_cast<Tcl_Interp *>(clientData);
    for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	if (m->interp == interp && m->winPtr) {
	    Zq_MapWindow(m->winPtr);
	    XFlush(m->winPtr->display);
	}
    }
    Tcl_Release(interp);
}

struct CreationOptions {
    std::string className;
    std::string screenName;
    std::string use;
};

bool ParseCreationOptions(Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], CreationOptions &options)
{
    for (Tcl_Size i = 2; i + 1 < objc; i += 2) {
	const char *option = Tcl_GetString(objv[i]);
	const char *value = Tcl_GetString(objv[i + 1]);
	if (std::strcmp(option, "-class") == 0) {
	    options.className = value;
	} else if (std::strcmp(option, "-screen") == 0) {
	    options.screenName = value;
	} else if (std::strcmp(option, "-use") == 0) {
	    options.use = value;
	}
    }
    if ((objc - 2) % 2 != 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("value for \"%s\" missing",
		Tcl_GetString(objv[objc - 1])));
	return false;
    }
    return true;
}

} // namespace

extern "C" int ZqCreateFrame(void *, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], int type, const char *appName)
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?-option value ...?");
	return TCL_ERROR;
    }
    const char *pathName = Tcl_GetString(objv[1]);
    if (type != ZQ_FRAME_KIND_TOPLEVEL || appName == nullptr
	    || std::strcmp(pathName, ".") != 0) {
	ZqSetError(interp, {"ZQ", "APPLICATION_GONE"},
		"unable to create widget \"%s\"", pathName);
	return TCL_ERROR;
    }
    CreationOptions options;
    if (!ParseCreationOptions(interp, objc, objv, options)) {
	return TCL_ERROR;
    }
    Zq_Window *win = ZqCreateMainWindow(interp, options.screenName.c_str(), appName);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetClass(win, options.className.empty() ? "Toplevel" : options.className.c_str());
    win->flags |= kWmManageableMark;
    if (!options.use.empty() && Zq_UseWindow(interp, win, options.use.c_str()) != TCL_OK) {
	Tcl_Obj *error = Tcl_GetObjResult(interp);
	Tcl_IncrRefCount(error);
	Tcl_Obj *code = Tcl_GetVar2Ex(interp, "errorCode", nullptr, TCL_GLOBAL_ONLY);
	if (code) Tcl_IncrRefCount(code);
	Zq_DestroyWindow(win);
	Tcl_SetObjResult(interp, error);
	if (code) {
	    Tcl_SetObjErrorCode(interp, code);
	    Tcl_DecrRefCount(code);
	}
	Tcl_DecrRefCount(error);
	return TCL_ERROR;
    }
    zqwmseam::GeometryRequest(win, kDefaultToplevelSize, kDefaultToplevelSize);
    win->atts.background_pixel = WhitePixel(win->display, win->screenNum);
    win->dirtyAtts |= CWBackPixel;
    Zq_MakeWindowExist(win);

    Tcl_Preserve(interp);
    Tcl_DoWhenIdle(MapWhenIdle, interp);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(win->pathName, -1));
    return TCL_OK;
}
