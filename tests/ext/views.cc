/*
 * views.cc --
 *
 *	Test commands for the console (its channels and interpreter, which
 *	only C code can set up), for winfo manager (a manager's claim) and for
 *	zq useinputmethods (whether the display has an input method).
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "core/views.h"
#include "core/display.h"
#include "core/platform.h"
#include "internal.h"
#include "registry.h"

#include <cstring>
#include <initializer_list>

namespace {

/*
 * zqtest::console init|create : Zq_InitConsoleChannels (and the channels
 * registered in this interpreter, as they would be in an interpreter
 * created after them) or Zq_CreateConsoleWindow.
 */
int ConsoleCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "init|create");
	return TCL_ERROR;
    }
    if (std::strcmp(Tcl_GetString(objv[1]), "create") == 0) {
	return Zq_CreateConsoleWindow(interp);
    }
    Zq_InitConsoleChannels(interp);
    for (int type : {TCL_STDIN, TCL_STDOUT, TCL_STDERR}) {
	Tcl_Channel channel = Tcl_GetStdChannel(type);
	if (channel && !Tcl_IsChannelRegistered(interp, channel)) {
	    Tcl_RegisterChannel(interp, channel);
	}
    }
    return TCL_OK;
}

/* A stand-in manager record: a manager record begins with its name. */
struct TestManager {
    const char *name;
    void *requestProc;
    void *lostContentProc;
};
const TestManager testManager = {"testmgr", nullptr, nullptr};

/* zqtest::claim path on|off : makes testmgr the window's manager, or none. */
int ClaimCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    Zq_Window *win = (objc == 3 && mainWin)
	    ? Zq_NameToWindow(interp, Tcl_GetString(objv[1]), mainWin)
	    : nullptr;
    if (win == nullptr) {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 1, objv, "path on|off");
	}
	return TCL_ERROR;
    }
    bool on = std::strcmp(Tcl_GetString(objv[2]), "on") == 0;
    win->geomMgrPtr = on ? reinterpret_cast<const Zq_GeomMgr *>(&testManager) : nullptr;
    return TCL_OK;
}

/* zqtest::hasInputMethod path : whether the window's display has an input method open */
int HasInputMethodCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    Zq_Window *win = (objc == 2 && mainWin)
	    ? Zq_NameToWindow(interp, Tcl_GetString(objv[1]), mainWin)
	    : nullptr;
    if (win == nullptr) {
	if (objc != 2) {
	    Tcl_WrongNumArgs(interp, 1, objv, "path");
	}
	return TCL_ERROR;
    }
    ZQ_INTERNAL(ZqpOpenInputMethod)
    (win->dispPtr);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(win->dispPtr->inputMethod != nullptr));
    return TCL_OK;
}

ZqTestCommand consoleCmd("::zqtest::console", ConsoleCmd);
ZqTestCommand claimCmd("::zqtest::claim", ClaimCmd);
ZqTestCommand hasInputMethodCmd("::zqtest::hasInputMethod", HasInputMethodCmd);

} // namespace
