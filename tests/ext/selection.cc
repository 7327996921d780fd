/*
 * selection.cc --
 *
 *	Test commands for selections, the clipboard and send: C-level
 *	selection handlers with a call log, C-level retrieval that shows the
 *	portions, synthetic SelectionClear events, the handler list of a
 *	window, the clipboard's state, the registered names and the send
 *	diagnostics.
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "x11/selection.h"
#include "registry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

/* The value a C-level test handler serves, and the calls it received. */
struct TestValue {
    std::string data;
    bool refuse = false;
};

std::map<std::string, std::unique_ptr<TestValue>> testValues;
std::vector<std::string> handlerLog;

Tcl_Size TestHandler(void *clientData, Tcl_Size offset, char *buffer, Tcl_Size maxBytes)
{
    auto *value = static_cast<TestValue *>(clientData);
    handlerLog.push_back(std::to_string(offset) + " " + std::to_string(maxBytes));
    if (value->refuse) {
	return -1;
    }
    Tcl_Size length = static_cast<Tcl_Size>(value->data.size());
    if (offset >= length) {
	return 0;
    }
    Tcl_Size n = length - offset < maxBytes ? length - offset : maxBytes;
    value->data.copy(buffer, n, offset);
    return n;
}

Zq_Window *Window(Tcl_Interp *interp, Tcl_Obj *path)
{
    Zq_Window *main = Zq_MainWindow(interp);
    return main ? Zq_NameToWindow(interp, Tcl_GetString(path), main) : nullptr;
}

Atom AtomOf(Zq_Window *win, Tcl_Obj *name)
{
    return Zq_InternAtom(win, Tcl_GetString(name));
}

/*
 * zqtest::selhandler path selection target format (-data text | -size n | -refuse)
 * Registers a C-level handler; -size serves n bytes of a repeating alphabet.
 */
int SelHandlerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 6 || objc > 7) {
	Tcl_WrongNumArgs(interp, 1, objv, "path selection target format -data text|-size n|-refuse");
	return TCL_ERROR;
    }
    Zq_Window *win = Window(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    auto value = std::make_unique<TestValue>();
    std::string mode = Tcl_GetString(objv[5]);
    if (mode == "-refuse") {
	value->refuse = true;
    } else if (mode == "-data" && objc == 7) {
	Tcl_Size length = 0;
	const char *text = Tcl_GetStringFromObj(objv[6], &length);
	value->data.assign(text, length);
    } else if (mode == "-size" && objc == 7) {
	Tcl_WideInt size = 0;
	if (Tcl_GetWideIntFromObj(interp, objv[6], &size) != TCL_OK) {
	    return TCL_ERROR;
	}
	value->data.resize(static_cast<size_t>(size));
	for (size_t i = 0; i < value->data.size(); i++) {
	    value->data[i] = static_cast<char>('a' + i % 26);
	}
    } else {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("bad mode", -1));
	return TCL_ERROR;
    }
    std::string key = std::string(win->pathName) + " " + Tcl_GetString(objv[2]) + " "
	    + Tcl_GetString(objv[3]);
    Zq_CreateSelHandler(win, AtomOf(win, objv[2]), AtomOf(win, objv[3]), TestHandler,
	    value.get(), AtomOf(win, objv[4]));
    testValues[key] = std::move(value);
    return TCL_OK;
}

/* zqtest::sellog: the handler calls since the last call, as "offset max". */
int SelLogCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (const std::string &entry : handlerLog) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(entry.c_str(), -1));
    }
    handlerLog.clear();
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int CollectPortion(void *clientData, Tcl_Interp *, const char *portion)
{
    Tcl_ListObjAppendElement(nullptr, static_cast<Tcl_Obj *>(clientData),
	    Tcl_NewStringObj(portion, -1));
    return TCL_OK;
}

/* zqtest::selportions path selection target: the portions, one element each. */
int SelPortionsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "path selection target");
	return TCL_ERROR;
    }
    Zq_Window *win = Window(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(list);
    int code = Zq_GetSelection(interp, win, AtomOf(win, objv[2]), AtomOf(win, objv[3]),
	    CollectPortion, list);
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, list);
    }
    Tcl_DecrRefCount(list);
    return code;
}

/* zqtest::selclear path selection ?stale?: a SelectionClear, old when stale. */
int SelClearCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "path selection ?stale?");
	return TCL_ERROR;
    }
    Zq_Window *win = Window(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    XEvent event{};
    event.xselectionclear.type = SelectionClear;
    event.xselectionclear.serial = objc == 4 ? 1 : NextRequest(win->display);
    event.xselectionclear.display = win->display;
    event.xselectionclear.window = win->window;
    event.xselectionclear.selection = AtomOf(win, objv[2]);
    event.xselectionclear.time = CurrentTime;
    Zq_HandleEvent(&event);
    return TCL_OK;
}

/* zqtest::selhandlers path: {selection target format itemSize} newest first. */
int SelHandlersCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "path");
	return TCL_ERROR;
    }
    Zq_Window *win = Window(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (ZqSelHandler *h = win->selHandlerList; h; h = h->next) {
	Tcl_Obj *row[] = {
		Tcl_NewStringObj(Zq_GetAtomName(win, h->selection), -1),
		Tcl_NewStringObj(Zq_GetAtomName(win, h->target), -1),
		Tcl_NewStringObj(Zq_GetAtomName(win, h->format), -1),
		Tcl_NewIntObj(h->itemSize)};
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(4, row));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* zqtest::clipinfo: dict of owned, writer (application name) and window. */
int ClipInfoCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    /* The record is made on the first selection or clipboard use. */
    static const ZqSelDisplay unused{};
    const ZqSelDisplay *sel = main->dispPtr->selectionState
	    ? main->dispPtr->selectionState
	    : &unused;
    Tcl_Obj *dict = Tcl_NewDictObj();
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj("owned", -1),
	    Tcl_NewIntObj(sel->clipboardOwned));
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj("writer", -1), Tcl_NewStringObj(sel->clipboardWriter ? sel->clipboardWriter->winPtr->nameUid : "", -1));
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj("window", -1),
	    Tcl_NewIntObj(sel->clipboardWindow != nullptr));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

/* zqtest::interps: the live names registered on the display. */
int InterpsCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    return main ? ZqGetInterpNames(interp, main) : TCL_ERROR;
}

/* zqtest::setappname name: renames the application; returns the name got. */
int SetAppNameCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr || objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name");
	return TCL_ERROR;
    }
    const char *name = Zq_SetAppName(main, Tcl_GetString(objv[1]));
    main->nameUid = Zq_GetUid(name);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
    return TCL_OK;
}

/* zqtest::appname: the main window's name. */
int AppNameCmd(void *, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(main->nameUid, -1));
    return TCL_OK;
}

/*
 * zqtest::selowner selection: the X window that owns the selection (0 for
 * none) and whether it is a window of this application, as {id ours}.
 */
int SelOwnerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr || objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "selection");
	return TCL_ERROR;
    }
    ::Window owner = XGetSelectionOwner(main->display, Zq_InternAtom(main, Tcl_GetString(objv[1])));
    Tcl_Obj *pair[2] = {Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(owner)),
	    Tcl_NewBooleanObj(owner != None && Zq_IdToWindow(main->display, owner) != nullptr)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    return TCL_OK;
}

int IgnoreError(void *, XErrorEvent *)
{
    return 0;
}

/* zqtest::xwindowexists id: whether the X server still has the window. */
int XWindowExistsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    Tcl_WideInt id = 0;
    if (main == nullptr || objc != 2 || Tcl_GetWideIntFromObj(interp, objv[1], &id) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "id");
	return TCL_ERROR;
    }
    XWindowAttributes attributes;
    Zq_ErrorHandler handler = Zq_CreateErrorHandler(main->display, -1, -1, -1, IgnoreError, nullptr);
    Status found = XGetWindowAttributes(main->display, static_cast<::Window>(id), &attributes);
    Zq_DeleteErrorHandler(handler);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(found != 0));
    return TCL_OK;
}

ZqTestCommand selHandlerCmd("::zqtest::selhandler", SelHandlerCmd);
ZqTestCommand xWindowExistsCmd("::zqtest::xwindowexists", XWindowExistsCmd);
ZqTestCommand selOwnerCmd("::zqtest::selowner", SelOwnerCmd);
ZqTestCommand selLogCmd("::zqtest::sellog", SelLogCmd);
ZqTestCommand selPortionsCmd("::zqtest::selportions", SelPortionsCmd);
ZqTestCommand selClearCmd("::zqtest::selclear", SelClearCmd);
ZqTestCommand selHandlersCmd("::zqtest::selhandlers", SelHandlersCmd);
ZqTestCommand clipInfoCmd("::zqtest::clipinfo", ClipInfoCmd);
ZqTestCommand interpsCmd("::zqtest::interps", InterpsCmd);
ZqTestCommand setAppNameCmd("::zqtest::setappname", SetAppNameCmd);
ZqTestCommand appNameCmd("::zqtest::appname", AppNameCmd);
ZqTestCommand testsendCmd("::zqtest::testsend", ZqpTestsendCmd);

} // namespace
