/*
 * window_cmds.cc --
 *
 *	The core window commands: bell, destroy, lower, raise, zqwait and
 *	update. zqwait and update re-enter the event loop, so any script may
 *	run meanwhile, including one that destroys the windows involved.
 */

#include "window_cmds.h"

#include "errors.h"
#include "preserve.h"
#include "window.h"
#include "display.h"
#include "platform.h"

#include <X11/Xlib.h>

namespace {

// Rings, destroys, restacks, waits for and flushes windows on behalf of scripts, resolving path
// names against the main window handed in as client data. lower and raise share one helper that
// turns a refused restack into a message. The waits share one pattern: a flag on the waiting
// function's stack goes to a trace or event handler, WaitFor serves events until the flag is
// nonzero, and the handler must be gone before that function returns. Successful destroy, zqwait
// and update clear the interpreter's result, because scripts run meanwhile may have left something
// in it.
Zq_Window *Lookup(Tcl_Interp *interp, Tcl_Obj *pathObj, void *clientData)
{
    return Zq_NameToWindow(interp, Tcl_GetString(pathObj), static_cast<Zq_Window *>(clientData));
}

/* lower and raise share everything but their words. */
int Restack(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	int aboveBelow)
{
    bool raise = aboveBelow == Above;
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, raise ? "window ?aboveThis?" : "window ?belowThis?");
	return TCL_ERROR;
    }
    Zq_Window *win = Lookup(interp, objv[1], clientData);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_Window *other = nullptr;
    // The second lookup runs only when a third word was given; otherwise other stays null, which
    // Zq_RestackWindow takes to mean the very top or bottom.
    if (objc == 3 && (other = Lookup(interp, objv[2], clientData)) == nullptr) {
	return TCL_ERROR;
    }
    if (Zq_RestackWindow(win, aboveBelow, other) == TCL_OK) {
	return TCL_OK;
    }
    // Zq_RestackWindow fails without a message, so it is built here. Each format must have as many
    // %s as paths passed: one without other, two with it.
    const char *code = raise ? "RAISE" : "LOWER";
    const char *path = Tcl_GetString(objv[1]);
    if (other == nullptr) {
	ZqSetError(interp, {"ZQ", "RESTACK", code}, raise ? "can't raise \"%s\" to top" : "can't lower \"%s\" to bottom", path);
    } else {
	ZqSetError(interp, {"ZQ", "RESTACK", code}, raise ? "can't raise \"%s\" above \"%s\"" : "can't lower \"%s\" below \"%s\"", path, Tcl_GetString(objv[2]));
    }
    return TCL_ERROR;
}

/* Processes events until done is set; fails when the interpreter is cancelled. */
int WaitFor(Tcl_Interp *interp, const int &done)
{
    // done refers to the caller's local, which a handler sets through its client data while
    // Tcl_DoOneEvent runs. The flag is tested before cancellation, so a wait that has been
    // satisfied succeeds even if the same event also cancelled the interpreter.
    while (!done) {
	if (Tcl_Canceled(interp, TCL_LEAVE_ERR_MSG) == TCL_ERROR) {
	    return TCL_ERROR;
	}
	Tcl_DoOneEvent(0);
    }
    return TCL_OK;
}

// Setting and removing the trace must use the same flags, procedure and client data, or Tcl finds
// no match and leaves the trace in place.
constexpr int kVarTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

// Fires on a write or an unset, ends the wait and removes its own trace. A null return is
// required: Tcl treats a string returned from a write trace as an error and fails the write.
char *WaitVariableProc(void *clientData, Tcl_Interp *interp, const char *name1,
	const char *name2, int)
{
    *static_cast<int *>(clientData) = 1;
    Tcl_UntraceVar2(interp, name1, name2, kVarTraceFlags, WaitVariableProc, clientData);
    return nullptr;
}

void WaitVisibilityProc(void *clientData, XEvent *eventPtr)
{
    // 1 means the visibility changed, 2 that the window was destroyed first; WaitVisibility needs
    // the difference to know whether win may still be used.
    int *done = static_cast<int *>(clientData);
    if (eventPtr->type == VisibilityNotify) {
	*done = 1;
    } else if (eventPtr->type == DestroyNotify) {
	*done = 2;
    }
}

void WaitWindowProc(void *clientData, XEvent *eventPtr)
{
    if (eventPtr->type == DestroyNotify) {
	*static_cast<int *>(clientData) = 1;
    }
}

int WaitVariable(Tcl_Interp *interp, Tcl_Obj *nameObj)
{
    int done = 0;
    const char *name = Tcl_GetString(nameObj);
    if (Tcl_TraceVar2(interp, name, nullptr, kVarTraceFlags, WaitVariableProc, &done) != TCL_OK) {
	return TCL_ERROR;
    }
    int code = WaitFor(interp, done);
    // After a cancelled wait the trace is still set and points at done in this stack frame, so it
    // must go before returning. After a normal wait WaitVariableProc has already removed it and
    // this finds nothing.
    Tcl_UntraceVar2(interp, name, nullptr, kVarTraceFlags, WaitVariableProc, &done);
    return code;
}

int WaitVisibility(Tcl_Interp *interp, Tcl_Obj *pathObj, void *clientData)
{
    Zq_Window *win = Lookup(interp, pathObj, clientData);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    int done = 0;
    // StructureNotifyMask is there for DestroyNotify; without it, destroying the window would
    // leave the wait with nothing to end it.
    constexpr unsigned long mask = VisibilityChangeMask | StructureNotifyMask;
    Zq_CreateEventHandler(win, mask, WaitVisibilityProc, &done);
    int code = WaitFor(interp, done);
    if (done == 2) {
	/* The handler went with the window. */
	ZqSetError(interp, {"ZQ", "WAIT", "PREMATURE"},
		"window \"%s\" was deleted before its visibility changed",
		Tcl_GetString(pathObj));
	return TCL_ERROR;
    }
    Zq_DeleteEventHandler(win, mask, WaitVisibilityProc, &done);
    return code;
}

int WaitWindow(Tcl_Interp *interp, Tcl_Obj *pathObj, void *clientData)
{
    Zq_Window *win = Lookup(interp, pathObj, clientData);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    int done = 0;
    Zq_CreateEventHandler(win, StructureNotifyMask, WaitWindowProc, &done);
    int code = WaitFor(interp, done);
    // A set flag means the window is gone and win must not be touched. Only a cancelled wait still
    // has a live handler, which would otherwise write to a dead stack variable.
    if (!done) {
	Zq_DeleteEventHandler(win, StructureNotifyMask, WaitWindowProc, &done);
    }
    return code;
}

/* Every display of the thread: XSync without discarding events. */
void SyncDisplays()
{
    for (ZqDisplay *d = ZqGetDisplayList(); d; d = d->next) {
	XSync(d->connection, False);
    }
}

} // namespace

/* bell ?-displayof window? ?-nice?: rings the display's bell. */
int ZqBellObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    struct Row {
	const char *name;
	bool nice;
    };
    // Static because Tcl may cache the table's address in the word it looked up. Tcl steps through
    // by sizeof(Row) and reads the name at the start of each row.
    static const Row options[] = {{"-displayof", false}, {"-nice", true}, {nullptr, false}};
    if (objc > 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-displayof window? ?-nice?");
	return TCL_ERROR;
    }
    auto *win = static_cast<Zq_Window *>(clientData);
    bool nice = false;
    for (Tcl_Size i = 1; i < objc; i++) {
	int index = 0;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], options, sizeof(Row), "option", 0, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (options[index].nice) {
	    nice = true;
	    continue;
	}
	// Steps onto the window path, so the loop does not read it as an option. "bell -displayof" has
	// objc 2: i becomes 2 and the usage error follows.
	if (++i >= objc) {
	    Tcl_WrongNumArgs(interp, 1, objv, "?-displayof window? ?-nice?");
	    return TCL_ERROR;
	}
	if ((win = Lookup(interp, objv[i], clientData)) == nullptr) {
	    return TCL_ERROR;
	}
    }
    ZqpBell(win, nice);
    return TCL_OK;
}

/* destroy ?window ...?: destroys the windows that exist; never fails. */
int ZqDestroyObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    // Holds the main window's record so that the loop may still read its flags after one of the
    // paths has destroyed it.
    ZqPreserved keep(mainWin);
    for (Tcl_Size i = 1; i < objc && !(mainWin->flags & ZQ_ALREADY_DEAD); i++) {
	Zq_Window *win = Lookup(interp, objv[i], clientData);
	if (win == nullptr) {
	    // A path that names no window is skipped, and the message its lookup left is dropped. A
	    // window destroyed along with an earlier argument ends up here too.
	    Tcl_ResetResult(interp);
	    continue;
	}
	Zq_DestroyWindow(win);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* lower window ?belowThis? */
int ZqLowerObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return Restack(clientData, interp, objc, objv, Below);
}

/* raise window ?aboveThis? */
int ZqRaiseObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return Restack(clientData, interp, objc, objv, Above);
}

/* zqwait variable|visibility|window name: processes events until it changes. */
int ZqWaitObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The name comes first, as Tcl's table lookup expects, and the procedure beside it gives all
    // three waits one signature; the lambda drops the client data that WaitVariable does not need.
    struct Row {
	const char *name;
	int (*wait)(Tcl_Interp *interp, Tcl_Obj *name, void *clientData);
    };
    static const Row options[] = {
	    {"variable", [](Tcl_Interp *interp, Tcl_Obj *name, void *) {
		 return WaitVariable(interp, name);
	     }},
	    {"visibility", WaitVisibility},
	    {"window", WaitWindow},
	    {nullptr, nullptr},
    };
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "variable|visibility|window name");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], options, sizeof(Row), "option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    int code = options[index].wait(interp, objv[2], clientData);
    if (code == TCL_OK) {
	Tcl_ResetResult(interp);
    }
    return code;
}

/* update ?idletasks?: processes the pending events (or only idle callbacks). */
int ZqUpdateObjCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const options[] = {"idletasks", nullptr};
    int flags = TCL_DONT_WAIT;
    if (objc == 2) {
	int index = 0;
	if (Tcl_GetIndexFromObj(interp, objv[1], options, "option", 0, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	// With idle events alone Tcl_DoOneEvent does not block, so TCL_DONT_WAIT is not needed here.
	flags = TCL_IDLE_EVENTS;
    } else if (objc != 1) {
	Tcl_WrongNumArgs(interp, 1, objv, "?idletasks?");
	return TCL_ERROR;
    }
    /* The events served for the interpreter's own windows need not hold it again. */
    ZqInterpHold running(interp, ZqCallerHolds{});
    for (;;) {
	while (Tcl_DoOneEvent(flags)) {
	    if (Tcl_Canceled(interp, TCL_LEAVE_ERR_MSG) == TCL_ERROR) {
		return TCL_ERROR;
	    }
	}
	// Requests sent by the handlers may make the server produce new events. The sync brings those
	// in, and update ends only when one more attempt finds nothing to do; otherwise the whole
	// round starts again.
	SyncDisplays();
	if (Tcl_Canceled(interp, TCL_LEAVE_ERR_MSG) == TCL_ERROR) {
	    return TCL_ERROR;
	}
	if (Tcl_DoOneEvent(flags) == 0) {
	    break;
	}
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}
