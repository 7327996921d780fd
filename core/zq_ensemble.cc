/*
 * zq_ensemble.cc --
 *
 *	The zq ensemble of application-wide commands: the application's
 *	name, the input-method caret, the user's idle time, the display
 *	scaling, input methods on or off and the windowing system's name
 *	(attribute tables live in attrib_table.cc, busy windows elsewhere).
 */

#include "views.h"
#include "script_guard.h"
#include "busy.h"

#include "errors.h"
#include "obj_ref.h"
#include "display.h"
#include "platform.h"
#include "commands.h"
#include "preserve.h"
#include "record_command.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

/*
 * The application's main window, found through the interpreter rather than
 * the client data, so that a subcommand called by its qualified name after
 * the application died never touches the freed record.
 */
Zq_Window *LiveMainWindow(Tcl_Interp *interp)
{
    return Zq_MainWindow(interp);
}

bool RefusedWhenSafe(Tcl_Interp *interp, const char *detail, const char *message)
{
    if (!Tcl_IsSafe(interp)) {
	return false;
    }
    ZqSetError(interp, {"ZQ", "SAFE", detail}, "%s", message);
    return true;
}

/*
 * Parses the optional "-displayof window" after the subcommand: returns
 * the index of the first word after it, or -1 with the message set.
 */
Tcl_Size SkipDisplayOf(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Zq_Window **winPtr)
{
    Tcl_Size used = ZqGetDisplayOf(interp, objc - 1, objv + 1, winPtr);
    return used < 0 ? -1 : used + 1;
}

/* zq appname ?newName? */
int ZqAppnameCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (RefusedWhenSafe(interp, "APPLICATION", "appname not accessible in a safe interpreter")) {
	return TCL_ERROR;
    }
    if (objc > 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "?newName?");
	return TCL_ERROR;
    }
    Zq_Window *mainWin = LiveMainWindow(interp);
    if (mainWin == nullptr) {
	return TCL_ERROR;
    }
    if (objc == 2) {
	/* Making `send` anew deletes a command of that name, whose traces
	 * may destroy the application. */
	ZqPreserved keep(mainWin);
	const char *obtained = Zq_SetAppName(mainWin, Tcl_GetString(objv[1]));
	if (mainWin->flags & ZQ_ALREADY_DEAD) {
	    return ZqApplicationGoneError(interp, objv[0]);
	}
	mainWin->nameUid = Zq_GetUid(obtained);
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(mainWin->nameUid, -1));
    return TCL_OK;
}

/* The caret options, in the order the query without an option lists them. */
struct CaretOption {
    const char *name;
};
const CaretOption caretOptions[] = {{"-x"}, {"-y"}, {"-height"}, {nullptr}};
enum {
    CARET_X,
    CARET_Y,
    CARET_HEIGHT
};

int CaretValue(const ZqDisplay *dispPtr, int which)
{
    switch (which) {
    case CARET_X: return dispPtr->caretX;
    case CARET_Y: return dispPtr->caretY;
    default: return dispPtr->caretHeight;
    }
}

/* zq caret window ?-x x? ?-y y? ?-height height? */
int ZqCaretCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2 || (objc > 3 && (objc % 2) == 1)) {
	Tcl_WrongNumArgs(interp, 1, objv, "window ?-x x? ?-y y? ?-height height?");
	return TCL_ERROR;
    }
    Zq_Window *mainWin = LiveMainWindow(interp);
    Zq_Window *win = mainWin ? Zq_NameToWindow(interp, Tcl_GetString(objv[1]), mainWin)
			     : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    if (objc == 2) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (int which : {CARET_HEIGHT, CARET_X, CARET_Y}) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(caretOptions[which].name, -1));
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(CaretValue(dispPtr, which)));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    int index = 0;
    if (objc == 3) {
	if (Tcl_GetIndexFromObjStruct(interp, objv[2], caretOptions, sizeof(CaretOption),
		    "caret option", 0, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewIntObj(CaretValue(dispPtr, index)));
	return TCL_OK;
    }
    int values[3] = {0, 0, -1};
    for (Tcl_Size i = 2; i < objc; i += 2) {
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], caretOptions, sizeof(CaretOption),
		    "caret option", 0, &index)
			!= TCL_OK
		|| Tcl_GetIntFromObj(interp, objv[i + 1], &values[index]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (values[CARET_HEIGHT] < 0) {
	values[CARET_HEIGHT] = Zq_Height(win);
    }
    Zq_SetCaretPos(win, values[CARET_X], values[CARET_Y], values[CARET_HEIGHT]);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* zq inactive ?-displayof window? ?reset? */
int ZqInactiveCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = LiveMainWindow(interp);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Size first = SkipDisplayOf(interp, objc, objv, &win);
    if (first < 0) {
	return TCL_ERROR;
    }
    if (objc - first > 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-displayof window? ?reset?");
	return TCL_ERROR;
    }
    if (objc - first == 1) {
	const char *word = Tcl_GetString(objv[first]);
	if (std::strcmp(word, "reset") != 0) {
	    ZqSetError(interp, {"TCL", "LOOKUP", "INDEX", "option", word},
		    "bad option \"%s\": must be reset", word);
	    return TCL_ERROR;
	}
	if (RefusedWhenSafe(interp, "INACTIVITY_TIMER",
		    "resetting the user inactivity timer is not allowed in a safe interpreter")) {
	    return TCL_ERROR;
	}
	Zq_ResetUserInactiveTime(win->display);
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    long idle = Tcl_IsSafe(interp) ? -1 : Zq_GetUserInactiveTime(win->display);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(idle < 0 ? -1 : idle));
    return TCL_OK;
}

/*
 * The scaling percentage: the smallest multiple of 25, from 25 on, that
 * exceeds 75 × factor - 12.5.
 */
double ScalingPercentage(double factor)
{
    double steps = std::floor((75.0 * factor - 12.5) / 25.0) + 1.0;
    return 25.0 * (steps < 1.0 ? 1.0 : steps);
}

/*
 * The millimetre size that gives factor pixels per point: pixels × 25.4/72
 * ÷ factor, rounded half up and at least 1.
 */
double MillimetresFor(int pixels, double factor)
{
    double mm = std::floor(pixels * 25.4 / 72.0 / factor + 0.5);
    return mm < 1.0 ? 1.0 : mm;
}

/*
 * Checks a new scaling factor: a finite number greater than zero whose
 * millimetre sizes and percentage fit in an int. Sets the message when not.
 */
bool ScalingFactorUsable(Tcl_Interp *interp, Screen *screen, double factor,
	const char *text)
{
    if (!std::isfinite(factor) || factor <= 0.0) {
	ZqSetError(interp, {"ZQ", "VALUE", "SCALING"},
		"bad scaling factor \"%s\": must be a finite number greater than 0", text);
	return false;
    }
    if (MillimetresFor(WidthOfScreen(screen), factor) > INT_MAX
	    || MillimetresFor(HeightOfScreen(screen), factor) > INT_MAX
	    || ScalingPercentage(factor) > INT_MAX) {
	ZqSetError(interp, {"ZQ", "VALUE", "SCALING"},
		"scaling factor \"%s\" is out of range", text);
	return false;
    }
    return true;
}

/* Records the scaling in the screen's millimetre size and the two variables. */
int SetScaling(Tcl_Interp *interp, Screen *screen, double factor)
{
    screen->mwidth = static_cast<int>(MillimetresFor(WidthOfScreen(screen), factor));
    screen->mheight = static_cast<int>(MillimetresFor(HeightOfScreen(screen), factor));
    int percent = static_cast<int>(ScalingPercentage(factor));
    /* Held: when the first variable cannot be set, the list is never handed over. */
    ZqObjRef svgFmt(Tcl_NewListObj(0, nullptr));
    Tcl_ListObjAppendElement(nullptr, svgFmt.get(), Tcl_NewStringObj("svg", -1));
    Tcl_ListObjAppendElement(nullptr, svgFmt.get(), Tcl_NewStringObj("-scale", -1));
    Tcl_ListObjAppendElement(nullptr, svgFmt.get(), Tcl_NewDoubleObj(percent / 100.0));
    ZqScriptGuard guard(interp);
    if (guard.SetVar("::zq::scalingPct", nullptr, Tcl_NewIntObj(percent),
		TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)
		    == nullptr
	    || guard.SetVar("::zq::svgFmt", nullptr, svgFmt.get(),
		       TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)
		    == nullptr) {
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* zq scaling ?-displayof window? ?factor? */
int ZqScalingCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = LiveMainWindow(interp);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Size first = SkipDisplayOf(interp, objc, objv, &win);
    if (first < 0) {
	return TCL_ERROR;
    }
    Screen *screen = Zq_Screen(win);
    if (objc == first) {
	Tcl_SetObjResult(interp, Tcl_NewDoubleObj(WidthOfScreen(screen) * 25.4 / 72.0 / WidthMMOfScreen(screen)));
	return TCL_OK;
    }
    if (RefusedWhenSafe(interp, "SCALING",
		"setting the scaling not accessible in a safe interpreter")) {
	return TCL_ERROR;
    }
    if (objc - first != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-displayof window? ?factor?");
	return TCL_ERROR;
    }
    double factor = 0.0;
    if (Tcl_GetDoubleFromObj(interp, objv[first], &factor) != TCL_OK
	    || !ScalingFactorUsable(interp, screen, factor, Tcl_GetString(objv[first]))) {
	return TCL_ERROR;
    }
    return SetScaling(interp, screen, factor);
}

/* zq useinputmethods ?-displayof window? ?boolean? */
int ZqUseinputmethodsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (RefusedWhenSafe(interp, "INPUT_METHODS",
		"useinputmethods not accessible in a safe interpreter")) {
	return TCL_ERROR;
    }
    Zq_Window *win = LiveMainWindow(interp);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Size first = SkipDisplayOf(interp, objc, objv, &win);
    if (first < 0) {
	return TCL_ERROR;
    }
    if (objc - first > 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-displayof window? ?boolean?");
	return TCL_ERROR;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    if (objc - first == 1) {
	int on = 0;
	if (Tcl_GetBooleanFromObj(interp, objv[first], &on) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (!on) {
	    dispPtr->flags &= ~ZQ_DISPLAY_INPUT_METHODS;
	} else {
	    ZqpOpenInputMethod(dispPtr);
	    if (dispPtr->inputMethod != nullptr) {
		dispPtr->flags |= ZQ_DISPLAY_INPUT_METHODS;
	    }
	}
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(dispPtr->flags & ZQ_DISPLAY_INPUT_METHODS));
    return TCL_OK;
}

/* zq windowingsystem */
int ZqWindowingsystemCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj("x11", -1));
    return TCL_OK;
}

/* The zq table; a safe interpreter starts at row 1 (no fontchooser). */
const ZqEnsembleEntry zqCommands[] = {
	{"fontchooser", nullptr},
	{"appname", ZqAppnameCmd},
	{"attribtable", ZqAttribtableCmd},
	{"busy", ZqBusyCmd},
	{"caret", ZqCaretCmd},
	{"inactive", ZqInactiveCmd},
	{"scaling", ZqScalingCmd},
	{"useinputmethods", ZqUseinputmethodsCmd},
	{"windowingsystem", ZqWindowingsystemCmd},
	{nullptr, nullptr},
};

const ZqEnsembleEntry *TableFor(Tcl_Interp *interp)
{
    return Tcl_IsSafe(interp) ? zqCommands + 1 : zqCommands;
}

/* The command of the ensemble NAME in the namespace NSNAME (fully qualified). */
std::string EnsembleCommandName(const char *nsName, const char *name)
{
    std::string command(nsName);
    if (command != "::") {
	command += "::";
    }
    return command + name;
}

} // namespace

int ZqMakeEnsemble(Tcl_Interp *interp, const char *nsName, const char *name,
	void *clientData, const ZqEnsembleEntry *table)
{
    const std::string prefix = EnsembleCommandName(nsName, name);
    ZqObjRef mapping(Tcl_NewDictObj());
    /* The subcommands first: the delete traces of commands of their names
     * run while no ensemble of ours is there to delete. */
    for (const ZqEnsembleEntry *row = table; row->name != nullptr; row++) {
	const std::string target = prefix + "::" + row->name;
	Tcl_DictObjPut(nullptr, mapping.get(), Tcl_NewStringObj(row->name, -1),
		Tcl_NewStringObj(target.c_str(), -1));
	if (row->proc != nullptr
		&& ZqCreatePlainCommand(interp, target.c_str(), row->proc, clientData) == nullptr) {
	    return TCL_ERROR;
	}
    }
    ZqObjRef qualified(Tcl_NewStringObj(prefix.c_str(), -1));
    Tcl_Command ensemble = Tcl_FindEnsemble(interp, qualified.get(), 0);
    if (ensemble == nullptr) {
	if (!ZqClearCommandName(interp, prefix.c_str(), nullptr)) {
	    return TCL_ERROR;
	}
	/* From here on no script runs: the ensemble gets its map as made. */
	Tcl_Namespace *nsPtr = Tcl_FindNamespace(interp, nsName, nullptr, TCL_GLOBAL_ONLY);
	if (nsPtr == nullptr) {
	    nsPtr = Tcl_CreateNamespace(interp, nsName, nullptr, nullptr);
	}
	ensemble = nsPtr ? Tcl_CreateEnsemble(interp, name, nsPtr, TCL_ENSEMBLE_PREFIX) : nullptr;
	if (ensemble == nullptr) {
	    return TCL_ERROR;
	}
    }
    Tcl_ResetResult(interp);
    return Tcl_SetEnsembleMappingDict(interp, ensemble, mapping.get());
}

void ZqAddZqEnsembleNames(Tcl_Interp *interp, std::vector<std::string> &names)
{
    for (const ZqEnsembleEntry *row = TableFor(interp); row->name != nullptr; row++) {
	if (row->proc != nullptr) {
	    names.push_back(EnsembleCommandName("::", "zq") + "::" + row->name);
	}
    }
}

int ZqInitZqEnsemble(Tcl_Interp *interp, void *)
{
    /* No client data: the subcommands outlive the application, and find
     * its main window through the interpreter. */
    return ZqMakeEnsemble(interp, "::", "zq", nullptr, TableFor(interp));
}
