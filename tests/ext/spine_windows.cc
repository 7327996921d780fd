/*
 * spine_windows.cc --
 *
 *	Test commands for window records: creation by path, by name and
 *	anonymous, destruction, lookups, the operations of the window module
 *	and a view of a record's fields; plus the benchmarks of dispatch and
 *	window records.
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "core/event.h"
#include "core/display.h"
#include "registry.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

Zq_Window *MainOf(Tcl_Interp *interp)
{
    return Zq_MainWindow(interp);
}

// Without a main window the result is null before any lookup is tried. With one, the interpreter
// is passed on to the lookup, which is how Lookup gets its error text.
Zq_Window *Find(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *main = MainOf(interp);
    return main ? Zq_NameToWindow(interp, Tcl_GetString(pathObj), main) : nullptr;
}

// Turns an optional trailing argument into a pointer that is null when it was left out, so the
// subcommands can hand it straight to the create calls.
const char *ScreenArg(Tcl_Size objc, Tcl_Obj *const objv[], Tcl_Size index)
{
    return index < objc ? Tcl_GetString(objv[index]) : nullptr;
}

// The key and value objects pass to the dict, so callers can create the value in the call itself.
// The dict must not be shared, which holds here because it is still being built.
void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

// The subcommands receive the complete command line: objv[0] is the command, objv[1] the
// subcommand, and their own arguments start at objv[2].
typedef int(SubProc)(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

/* create path ?screen? */
int Create(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // objv[2] can be read without a check because WinCmd turns away calls with fewer than three
    // words for this subcommand.
    Zq_Window *win = Zq_CreateWindowFromPath(interp, MainOf(interp),
	    Tcl_GetString(objv[2]), ScreenArg(objc, objv, 3));
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(win->pathName, -1));
    return TCL_OK;
}

/* child parent name ?screen? */
int Child(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // WinCmd guarantees just one argument, so the second one, the child's name, is checked here
    // before objv[3] is read.
    Zq_Window *parent = objc > 3 ? Find(interp, objv[2]) : nullptr;
    if (parent == nullptr) {
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_CreateWindow(interp, parent, Tcl_GetString(objv[3]),
	    ScreenArg(objc, objv, 4));
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(win->pathName, -1));
    return TCL_OK;
}

/* anonymous parent : the parent's child count afterwards */
int Anonymous(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *parent = objc > 2 ? Find(interp, objv[2]) : nullptr;
    if (parent == nullptr || Zq_CreateAnonymousWindow(interp, parent, nullptr) == nullptr) {
	return TCL_ERROR;
    }
    int count = 0;
    // Counts by walking the sibling links, so the number includes named children and proves that
    // the new record without a path is linked into the parent's list.
    for (Zq_Window *c = parent->childList; c; c = c->nextPtr) {
	count++;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
    return TCL_OK;
}

/*
 * orphan screen : a top-level without parent on the screen; reports its
 * display and screen number and destroys it.
 */
int Orphan(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Screen is optional here, and WinCmd lets this subcommand through without arguments; the
    // screen is then null.
    Zq_Window *win = Zq_CreateWindow(interp, nullptr, "orphan", ScreenArg(objc, objv, 2));
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(Zq_DisplayName(win), -1));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(win->screenNum));
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(static_cast<int>(win->dispPtr == MainOf(interp)->dispPtr)));
    // The X window must be made before its id is read, as the two lookups below depend on a real
    // id.
    Zq_MakeWindowExist(win);
    Window xid = win->window;
    Zq_Window *found = Zq_IdToWindow(win->display, xid);
    Zq_Window *main = MainOf(interp);
    Zq_Window *foundOnMain = Zq_IdToWindow(main->display, xid);
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewBooleanObj(found == win));
    // Looks the same id up through the main window's display connection. Read with the earlier
    // flag for a shared display record, this shows whether ids are kept apart per display. The
    // result order is display name, screen number, same display, found, found on main.
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewBooleanObj(foundOnMain == win));
    Zq_DestroyWindow(win);
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int Destroy(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    for (Tcl_Size i = 2; i < objc; i++) {
	// Fetched anew for each path, because an earlier path in the list may have destroyed the main
	// window itself. The remaining names then have nothing to refer to, and the command ends with
	// an empty result and success.
	Zq_Window *main = MainOf(interp);
	if (main == nullptr) {
	    Tcl_ResetResult(interp);
	    return TCL_OK;
	}
	// A null interpreter keeps the lookup from leaving an error message, since a name that
	// resolves to nothing is just skipped here.
	Zq_Window *win = Zq_NameToWindow(nullptr, Tcl_GetString(objv[i]), main);
	if (win) {
	    Zq_DestroyWindow(win);
	}
    }
    return TCL_OK;
}

/* lookup path : the path of the window found, or the lookup's error */
int Lookup(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	return TCL_ERROR;
    }
    Zq_Window *win = Find(interp, objv[2]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(win->pathName, -1));
    return TCL_OK;
}

/* byid xid : the path of the window with that X id on the main display */
int ById(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt xid = 0;
    if (objc != 3 || Tcl_GetWideIntFromObj(interp, objv[2], &xid) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_IdToWindow(MainOf(interp)->display, static_cast<Window>(xid));
    // An id that belongs to no known window and a window without a path both give an empty string,
    // not an error.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(win && win->pathName ? win->pathName : "", -1));
    return TCL_OK;
}

int Children(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 3 ? Find(interp, objv[2]) : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Zq_Window *c = win->childList; c; c = c->nextPtr) {
	Tcl_ListObjAppendElement(nullptr, list,
		Tcl_NewStringObj(c->pathName ? c->pathName : "-", -1));
    }
    // The list's tail pointer is reported as an extra last element, so a test can compare it with
    // the end of the walk. Children .f.a and .f.b give ".f.a .f.b .f.b"; no children give one
    // empty element. A child without a path shows as "-" in the walk but as an empty string here.
    const char *last = win->lastChildPtr && win->lastChildPtr->pathName
	    ? win->lastChildPtr->pathName
	    : "";
    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(last, -1));
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* info path : a dict of the record's fields that the operations change */
int Info(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 3 ? Find(interp, objv[2]) : nullptr;
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // The values come from the toolkit's record and no request goes to the server, so they show
    // what the toolkit believes. The geometry string holds x, y, width, height and border width in
    // that order, and refCount is -1 when the window has no main window record.
    Tcl_Obj *d = Tcl_NewDictObj();
    Put(d, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(win->window)));
    Put(d, "flags", Tcl_ObjPrintf("0x%x", win->flags));
    Put(d, "dirtyChanges", Tcl_ObjPrintf("0x%x", win->dirtyChanges));
    Put(d, "dirtyAtts", Tcl_ObjPrintf("0x%lx", win->dirtyAtts));
    Put(d, "geometry", Tcl_ObjPrintf("%d %d %d %d %d", win->changes.x, win->changes.y, win->changes.width, win->changes.height, win->changes.border_width));
    Put(d, "name", Tcl_NewStringObj(win->nameUid ? win->nameUid : "", -1));
    Put(d, "screen", Tcl_NewIntObj(win->screenNum));
    Put(d, "display", Tcl_NewStringObj(Zq_DisplayName(win), -1));
    Put(d, "mainDisplay", Tcl_NewBooleanObj(win->dispPtr == MainOf(interp)->dispPtr));
    Put(d, "refCount", Tcl_NewWideIntObj(win->mainPtr ? win->mainPtr->refCount : -1));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/* op path name ?ints? : one of the window operations */
int Op(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "path operation ?value ...?");
	return TCL_ERROR;
    }
    Zq_Window *win = Find(interp, objv[2]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    std::string op = Tcl_GetString(objv[3]);
    // Handled before the loop below, because its argument is text and would fail the conversion to
    // a number.
    if (op == "class" && objc == 5) {
	Zq_SetClass(win, Tcl_GetString(objv[4]));
	return TCL_OK;
    }
    // Missing numbers count as 0 and those after the fourth are ignored. In "op .f move 10 20" the
    // values start at objv[4], so v becomes 10, 20, 0, 0.
    int v[4] = {0, 0, 0, 0};
    for (Tcl_Size i = 4; i < objc && i < 8; i++) {
	Tcl_WideInt w = 0;
	if (Tcl_GetWideIntFromObj(interp, objv[i], &w) != TCL_OK) {
	    return TCL_ERROR;
	}
	v[i - 4] = static_cast<int>(w);
    }
    if (op == "map") Zq_MapWindow(win);
    else if (op == "unmap") Zq_UnmapWindow(win);
    else if (op == "exist") Zq_MakeWindowExist(win);
    else if (op == "move") Zq_MoveWindow(win, v[0], v[1]);
    else if (op == "resize") Zq_ResizeWindow(win, v[0], v[1]);
    else if (op == "moveresize") Zq_MoveResizeWindow(win, v[0], v[1], v[2], v[3]);
    else if (op == "border") Zq_SetWindowBorderWidth(win, v[0]);
    else if (op == "configure") {
	XWindowChanges c{};
	c.x = v[0];
	c.y = v[1];
	c.width = v[2];
	c.height = v[3];
	// All four mask bits are set whatever the script supplied, so a value left out is applied as 0
	// and does not mean "unchanged".
	Zq_ConfigureWindow(win, CWX | CWY | CWWidth | CWHeight, &c);
    } else if (op == "bg") Zq_SetWindowBackground(win, static_cast<unsigned long>(v[0]));
    else if (op == "bgpixmap") Zq_SetWindowBackgroundPixmap(win, static_cast<Pixmap>(v[0]));
    else if (op == "borderpixel") Zq_SetWindowBorder(win, static_cast<unsigned long>(v[0]));
    else if (op == "borderpixmap") Zq_SetWindowBorderPixmap(win, static_cast<Pixmap>(v[0]));
    else if (op == "cursor") Zq_DefineCursor(win, static_cast<Cursor>(v[0]));
    else if (op == "visual") {
	// Passes the window's own visual, depth and colormap back in, so the call asks for no real
	// change, and the return code becomes the result.
	Tcl_SetObjResult(interp, Tcl_NewIntObj(Zq_SetWindowVisual(win, win->visual, win->depth, win->atts.colormap)));
    } else if (op == "propchange") win->flags |= ZQ_PROP_PROPCHANGE;
    else if (op == "activate") ZqGenerateActivateEvents(win, v[0]);
    else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown operation \"%s\"", op.c_str()));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* restack path above|below ?other? : the completion code */
int Restack(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4 || objc > 5) {
	return TCL_ERROR;
    }
    Zq_Window *win = Find(interp, objv[2]);
    Zq_Window *other = objc == 5 ? Find(interp, objv[4]) : nullptr;
    if (win == nullptr || (objc == 5 && other == nullptr)) {
	return TCL_ERROR;
    }
    // Any word other than "above" selects Below. The completion code is returned as a value while
    // the command itself succeeds, so a script can inspect a failed restack without catching an
    // error.
    int how = std::strcmp(Tcl_GetString(objv[3]), "above") == 0 ? Above : Below;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(Zq_RestackWindow(win, how, other)));
    return TCL_OK;
}

/* xstack path : the X stacking order of the window's X children, as paths */
int XStack(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 3 ? Find(interp, objv[2]) : nullptr;
    // The query needs a real X window, so a record whose window has not been made yet is refused
    // here.
    if (win == nullptr || win->window == None) {
	return TCL_ERROR;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    // Asks the server, whereas Children walks the toolkit's own list, so the two can be compared.
    // Xlib returns the children from bottom to top, and the paths keep that order.
    XQueryTree(win->display, win->window, &root, &parent, &children, &n);
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (unsigned int i = 0; i < n; i++) {
	Zq_Window *c = Zq_IdToWindow(win->display, children[i]);
	Tcl_ListObjAppendElement(nullptr, list,
		Tcl_NewStringObj(c && c->pathName ? c->pathName : "?", -1));
    }
    // The array belongs to Xlib's allocator and must be released with XFree; the pointer is null
    // when the window has no children.
    if (children) {
	XFree(children);
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* preserve path / release path / dead path: hold a record across a destroy */
Zq_Window *held = nullptr;

int Preserve(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    held = objc == 3 ? Find(interp, objv[2]) : nullptr;
    if (held == nullptr) {
	return TCL_ERROR;
    }
    // Tcl_Preserve delays a free requested through Tcl_EventuallyFree until the matching
    // Tcl_Release, so the record can still be read after its window is destroyed. There is one
    // slot, so each preserve is to be paired with a release before the next.
    Tcl_Preserve(held);
    return TCL_OK;
}

/* release : whether the held record is dead, then lets it go */
int Release(Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    if (held == nullptr) {
	return TCL_ERROR;
    }
    // Read before Tcl_Release, which may free the record at once. A record counts as dead when its
    // flag is set and its path name has been cleared; if the window was not destroyed in between,
    // the result is 0.
    bool dead = (held->flags & ZQ_ALREADY_DEAD) && held->pathName == nullptr;
    Tcl_Release(held);
    // Cleared so that a second release finds nothing held and returns an error, and does not
    // release the same pointer again.
    held = nullptr;
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(dead));
    return TCL_OK;
}

// The name has to stay the first field: Tcl_GetIndexFromObjStruct finds the strings by stepping
// through the table in strides of this struct's size.
struct SubCommand {
    const char *name;
    SubProc *proc;
};

// The null name at the end stops Tcl's search and must remain last. The order of the others
// matters just for the list of choices in the error message.
const SubCommand subCommands[] = {
	{"anonymous", Anonymous},
	{"byid", ById},
	{"child", Child},
	{"children", Children},
	{"create", Create},
	{"destroy", Destroy},
	{"info", Info},
	{"lookup", Lookup},
	{"op", Op},
	{"orphan", Orphan},
	{"preserve", Preserve},
	{"release", Release},
	{"restack", Restack},
	{"xstack", XStack},
	{nullptr, nullptr},
};

/* zqtest::win subcommand ?arg ...? */
int WinCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand ?arg ...?");
	return TCL_ERROR;
    }
    int index = 0;
    // Flags of 0 permit unique abbreviations: "pre" finds preserve, while "re" is ambiguous
    // between release and restack. An exact match wins, so "child" works although "children"
    // starts with it too.
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subCommands, sizeof(SubCommand),
		"subcommand", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Checks centrally that a first argument is present, on which several subcommands rely when
    // they read objv[2]. Release and Orphan are exempt because they can run without one; a new
    // subcommand of that kind has to be added to this condition.
    if (objc < 3 && subCommands[index].proc != Release && subCommands[index].proc != Orphan) {
	Tcl_WrongNumArgs(interp, 2, objv, "?arg ...?");
	return TCL_ERROR;
    }
    return subCommands[index].proc(interp, objc, objv);
}

/* ---------------------------------------------------------------- */
/* Benchmarks                                                        */

long counted = 0;

void CountProc(void *, XEvent *)
{
    counted++;
}

// Adds to the same counter as CountProc, so the wait loop in BenchDispatchCmd has one condition
// for both kinds of event.
int CountClientMessage(Zq_Window *, XEvent *)
{
    counted++;
    return 1;
}

/*
 * zqtest::benchDispatch path Expose|ClientMessage count : sends a burst of
 * events through the server to the window and returns the microseconds
 * from the first send until a C handler has seen them all.
 */
int BenchDispatchCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int count = 0;
    if (objc != 4 || Tcl_GetIntFromObj(interp, objv[3], &count) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "path Expose|ClientMessage count");
	return TCL_ERROR;
    }
    Zq_Window *win = Find(interp, objv[1]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Zq_MakeWindowExist(win);
    // Any word but "Expose" selects the ClientMessage run.
    bool expose = std::strcmp(Tcl_GetString(objv[2]), "Expose") == 0;
    XEvent ev{};
    ev.xany.display = win->display;
    ev.xany.window = win->window;
    if (expose) {
	ev.type = Expose;
	Zq_CreateEventHandler(win, ExposureMask, CountProc, nullptr);
    } else {
	ev.type = ClientMessage;
	ev.xclient.format = 32;
	ev.xclient.message_type = XInternAtom(win->display, "ZQ_BENCH", False);
	Zq_CreateClientMessageHandler(CountClientMessage);
    }
    // Reset after the handler is in place and before the clock starts, so neither earlier runs nor
    // the setup enter the measurement.
    counted = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++) {
	XSendEvent(win->display, win->window, False, 0, &ev);
    }
    XFlush(win->display);
    // Waits in the event loop with window events alone, so timers and idle callbacks do not run
    // inside the measured time. Each call blocks until there is something to do. A count of 0 or
    // less skips the loop.
    while (counted < count) {
	Tcl_DoOneEvent(TCL_WINDOW_EVENTS);
    }
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
	    std::chrono::steady_clock::now() - start)
		      .count();
    // The handler is removed in both branches, so it does not stay registered to count later
    // events or slow down their dispatch.
    if (expose) {
	Zq_DeleteEventHandler(win, ExposureMask, CountProc, nullptr);
    } else {
	Zq_DeleteClientMessageHandler(CountClientMessage);
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(us));
    return TCL_OK;
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
	if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
	    resident = 0;
	}
	std::fclose(f);
    }
    // The second number in statm is the resident size in pages, so 2500 pages of 4096 bytes give
    // 10240000. If the file cannot be opened or parsed, the function returns 0.
    return resident * sysconf(_SC_PAGESIZE);
}

/*
 * zqtest::benchWindows parent count : creates count children named
 * w0... under parent, then destroys them; returns a dict of the record
 * size, the resident memory per window and the times per window.
 */
int BenchWindowsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int count = 0;
    // Counts below 1 are refused because the results are divided by count at the end.
    if (objc != 3 || Tcl_GetIntFromObj(interp, objv[2], &count) != TCL_OK || count <= 0) {
	Tcl_WrongNumArgs(interp, 1, objv, "parent count");
	return TCL_ERROR;
    }
    Zq_Window *parent = Find(interp, objv[1]);
    if (parent == nullptr) {
	return TCL_ERROR;
    }
    long before = ResidentBytes();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; i++) {
	std::string name = "w" + std::to_string(i);
	if (Zq_CreateWindow(interp, parent, name.c_str(), nullptr) == nullptr) {
	    return TCL_ERROR;
	}
    }
    auto t1 = std::chrono::steady_clock::now();
    // Memory is measured while the new windows still exist, outside the span from t0 to t1, but
    // its cost falls into the span that ends at t2.
    long after = ResidentBytes();
    // Empties the parent completely, including children that were there before the run, so the
    // parent should be one without children of its own. The loop depends on each destroy taking
    // the first child off the list.
    while (parent->childList) {
	Zq_DestroyWindow(parent->childList);
    }
    auto t2 = std::chrono::steady_clock::now();
    auto ns = [](auto d) {
	return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    };
    Tcl_Obj *d = Tcl_NewDictObj();
    Put(d, "recordBytes", Tcl_NewWideIntObj(sizeof(Zq_Window)));
    // Resident memory grows in whole pages, so a small count gives a coarse figure. A growth of
    // 1048576 bytes over 1000 windows is reported as 1048, as the division drops the remainder.
    Put(d, "residentBytesPerWindow", Tcl_NewWideIntObj((after - before) / count));
    Put(d, "createNsPerWindow", Tcl_NewWideIntObj(ns(t1 - t0) / count));
    Put(d, "destroyNsPerWindow", Tcl_NewWideIntObj(ns(t2 - t1) / count));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

// The window subcommands share this one command and are found through subCommands, so a new one
// needs an entry in that table and no registration here.
ZqTestCommand winCmd("::zqtest::win", WinCmd);
ZqTestCommand benchDispatchCmd("::zqtest::benchDispatch", BenchDispatchCmd);
ZqTestCommand benchWindowsCmd("::zqtest::benchWindows", BenchWindowsCmd);

} // namespace
