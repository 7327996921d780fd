/*
 * values.cc --
 *
 *	Test commands for screen distances, window values, the atom cache,
 *	X error handlers, visuals and colormaps: they call the C functions
 *	with the main window of an interpreter and show internal state.
 *
 *	Sections: target parsing; distances (distance, screenmm); window
 *	values and applications (windowvalue, newwindowobj, application,
 *	destroymain); atoms (atom, atomname, rawatom); error handlers
 *	(errhandler, xrequest); visuals and colormaps (visual, colormap);
 *	bare window records (fakewindow); object types (objtype).
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "core/display_caches.h"
#include "core/value_objs.h"
#include "core/display.h"
#include "internal.h"
#include "registry.h"

#include <X11/Xproto.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

/* Options before the arguments: "-interp path" and flags without value. */
struct Target {
    Tcl_Interp *interp = nullptr;
    Zq_Window *main = nullptr;
    bool noWindow = false;
};

bool ParseTarget(Tcl_Interp *interp, Tcl_Size &objc, Tcl_Obj *const *&objv,
	Target &t, bool needMain = true)
{
    t.interp = interp;
    while (objc >= 2) {
	const char *word = Tcl_GetString(objv[1]);
	if (std::strcmp(word, "-interp") == 0 && objc >= 3) {
	    t.interp = Tcl_GetChild(interp, Tcl_GetString(objv[2]));
	    if (t.interp == nullptr) {
		return false;
	    }
	    objc -= 2;
	    objv += 2;
	} else if (std::strcmp(word, "-nowindow") == 0) {
	    t.noWindow = true;
	    objc--;
	    objv++;
	} else {
	    break;
	}
    }
    t.main = Zq_MainWindow(t.interp);
    if (t.main == nullptr && needMain) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no main window", -1));
	return false;
    }
    return true;
}

Tcl_Obj *Hex(unsigned long value)
{
    return Tcl_ObjPrintf("0x%lx", value);
}

/*
 * zqtest::distance ?-interp p? ?-nowindow? op value: op is pixels or mm
 * (the string parsers), objpixels, objdpixels or objmm (the cached value
 * types, on the value given).
 */
int DistanceCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t)) {
	return TCL_ERROR;
    }
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-interp path? ?-nowindow? op value");
	return TCL_ERROR;
    }
    Zq_Window *win = t.noWindow ? nullptr : t.main;
    std::string op = Tcl_GetString(objv[1]);
    Tcl_Obj *value = objv[2];
    const char *text = Tcl_GetString(value);
    int i = 0;
    double d = 0.0;
    int code = TCL_ERROR;
    bool isInt = false;
    if (op == "pixels") {
	code = Zq_GetPixels(interp, win, text, &i);
	isInt = true;
    } else if (op == "objpixels") {
	code = Zq_GetPixelsFromObj(interp, win, value, &i);
	isInt = true;
    } else if (op == "objdpixels") {
	code = Zq_GetDoublePixelsFromObj(interp, win, value, &d);
    } else if (op == "mm") {
	code = Zq_GetScreenMM(interp, win, text, &d);
    } else if (op == "objmm") {
	code = Zq_GetMMFromObj(interp, win, value, &d);
    } else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown op \"%s\"", op.c_str()));
	return TCL_ERROR;
    }
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, isInt ? Tcl_NewIntObj(i) : Tcl_NewDoubleObj(d));
    }
    return code;
}

/* zqtest::screenmm ?-interp p? ?mm?: reads or sets the screen's width in mm. */
int ScreenMMCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t)) {
	return TCL_ERROR;
    }
    Screen *screen = Zq_Screen(t.main);
    if (objc == 2 && Tcl_GetIntFromObj(interp, objv[1], &screen->mwidth) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(screen->mwidth));
    return TCL_OK;
}

/*
 * zqtest::windowvalue ?-interp p? value: looks the value up as a window of
 * the interpreter's application; returns the path and whether it is the
 * current main window.
 */
int WindowValueCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc != 2) {
	return TCL_ERROR;
    }
    Zq_Window *found = nullptr;
    if (ZqGetWindowFromObj(interp, t.main, objv[1], &found) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(found->pathName, -1));
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewBooleanObj(found == t.main));
    Tcl_ListObjAppendElement(nullptr, result, Hex(reinterpret_cast<unsigned long>(found)));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* zqtest::newwindowobj ?-interp p?: a window value made for the main window. */
int NewWindowObjCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t)) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Zq_NewWindowObj(t.main));
    return TCL_OK;
}

/* zqtest::application ?-interp p?: the application's record address and serial. */
int ApplicationCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t)) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, result,
	    Hex(reinterpret_cast<unsigned long>(t.main->mainPtr)));
    Tcl_ListObjAppendElement(nullptr, result,
	    Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(t.main->mainPtr->applicationSerial)));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* zqtest::destroymain ?-interp p?: destroys the application's main window. */
int DestroyMainCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t)) {
	return TCL_ERROR;
    }
    Zq_DestroyWindow(t.main);
    return TCL_OK;
}

Tcl_Obj *WithRequests(Tcl_Obj *value, Display *display, unsigned long before)
{
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, result, value);
    Tcl_ListObjAppendElement(nullptr, result,
	    Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(NextRequest(display) - before)));
    return result;
}

/* zqtest::atom name: the atom and the number of requests sent for it. */
int AtomCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc != 2) {
	return TCL_ERROR;
    }
    unsigned long before = NextRequest(t.main->display);
    Atom atom = Zq_InternAtom(t.main, Tcl_GetString(objv[1]));
    Tcl_SetObjResult(interp, WithRequests(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(atom)), t.main->display, before));
    return TCL_OK;
}

/* zqtest::atomname id: the name and the number of requests sent for it. */
int AtomNameCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    Tcl_WideInt id = 0;
    if (!ParseTarget(interp, objc, objv, t) || objc != 2
	    || Tcl_GetWideIntFromObj(interp, objv[1], &id) != TCL_OK) {
	return TCL_ERROR;
    }
    unsigned long before = NextRequest(t.main->display);
    const char *name = Zq_GetAtomName(t.main, static_cast<Atom>(id));
    Tcl_SetObjResult(interp, WithRequests(Tcl_NewStringObj(name, -1), t.main->display, before));
    return TCL_OK;
}

/* zqtest::rawatom name: interns the name as another client of the display. */
int RawAtomCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc != 2) {
	return TCL_ERROR;
    }
    Display *other = XOpenDisplay(DisplayString(t.main->display));
    if (other == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot open a second connection", -1));
	return TCL_ERROR;
    }
    Atom atom = XInternAtom(other, Tcl_GetString(objv[1]), False);
    XCloseDisplay(other);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(atom)));
    return TCL_OK;
}

/* The error handlers made by the tests, with what their procedures saw. */
struct TestHandler {
    int id;
    bool pass; /* The procedure returns non-zero: go on. */
    Zq_ErrorHandler handler;
};

std::map<int, TestHandler *> testHandlers;
int lastHandlerId = 0;
Tcl_Obj *handlerLog = nullptr;

int RecordError(void *clientData, XErrorEvent *e)
{
    auto *h = static_cast<TestHandler *>(clientData);
    if (handlerLog == nullptr) {
	handlerLog = Tcl_NewListObj(0, nullptr);
	Tcl_IncrRefCount(handlerLog);
    }
    Tcl_ListObjAppendElement(nullptr, handlerLog, Tcl_ObjPrintf("h%d %d %d", h->id, static_cast<int>(e->error_code), static_cast<int>(e->request_code)));
    return h->pass ? 1 : 0;
}

int CreateHandler(Tcl_Interp *interp, Zq_Window *main, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int codes[3] = {-1, -1, -1};
    std::string mode = "absorb";
    static const char *const keys[] = {"-error", "-request", "-minor", "-mode", nullptr};
    for (Tcl_Size i = 2; i + 1 < objc; i += 2) {
	int key = 0;
	if (Tcl_GetIndexFromObj(interp, objv[i], keys, "option", 0, &key) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (key == 3) {
	    mode = Tcl_GetString(objv[i + 1]);
	} else if (Tcl_GetIntFromObj(interp, objv[i + 1], &codes[key]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    auto *h = new TestHandler{++lastHandlerId, mode == "pass", nullptr};
    h->handler = Zq_CreateErrorHandler(main->display, codes[0], codes[1], codes[2],
	    mode == "null" ? nullptr : RecordError, h);
    testHandlers[h->id] = h;
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("h%d", h->id));
    return TCL_OK;
}

/*
 * zqtest::errhandler create ?-error n? ?-request n? ?-minor n?
 *	?-mode absorb|pass|null?; delete hN; log (returns and clears what the
 *	procedures saw); count (records in the display's list, open ones among
 *	them, deletions since the last clean-up).
 */
int ErrHandlerCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc < 2) {
	return TCL_ERROR;
    }
    std::string sub = Tcl_GetString(objv[1]);
    if (sub == "create") {
	return CreateHandler(interp, t.main, objc, objv);
    }
    if (sub == "delete" && objc == 3) {
	int id = std::atoi(Tcl_GetString(objv[2]) + 1);
	auto it = testHandlers.find(id);
	if (it == testHandlers.end()) {
	    return TCL_ERROR;
	}
	Zq_DeleteErrorHandler(it->second->handler);
	delete it->second;
	testHandlers.erase(it);
	return TCL_OK;
    }
    if (sub == "log") {
	Tcl_SetObjResult(interp, handlerLog ? handlerLog : Tcl_NewObj());
	if (handlerLog) {
	    Tcl_DecrRefCount(handlerLog);
	    handlerLog = nullptr;
	}
	return TCL_OK;
    }
    if (sub == "count") {
	int total = 0, open = 0;
	for (ZqErrorHandlerRec *h = t.main->dispPtr->errorHandlers; h; h = h->next) {
	    total++;
	    open += h->lastRequest == ~0UL ? 1 : 0;
	}
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d %d", total, open, t.main->dispPtr->deletedHandlerCount));
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj("bad subcommand", -1));
    return TCL_ERROR;
}

/*
 * zqtest::xrequest ?-interp p? ?-nosync? kind ?window?: sends a request
 * that fails: badwindow (map a destroyed window), badatom (delete a
 * property named by a missing atom), badcolor (free a colormap twice),
 * mapwindow (map the X window of the named window); or none. Then waits
 * for the server unless -nosync.
 */
int XRequestCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc < 2) {
	return TCL_ERROR;
    }
    Display *display = t.main->display;
    bool sync = true;
    if (objc >= 3 && std::strcmp(Tcl_GetString(objv[1]), "-nosync") == 0) {
	sync = false;
	objc--;
	objv++;
    }
    std::string kind = Tcl_GetString(objv[1]);
    if (kind == "none") {
    } else if (kind == "badwindow") {
	Window gone = XCreateSimpleWindow(display, RootWindow(display, t.main->screenNum),
		0, 0, 1, 1, 0, 0, 0);
	XDestroyWindow(display, gone);
	XMapWindow(display, gone);
    } else if (kind == "badatom") {
	XDeleteProperty(display, RootWindow(display, t.main->screenNum), 0x1FFFFF00);
    } else if (kind == "badcolor") {
	Colormap gone = XCreateColormap(display, RootWindow(display, t.main->screenNum),
		DefaultVisual(display, t.main->screenNum), AllocNone);
	XFreeColormap(display, gone);
	XFreeColormap(display, gone);
    } else if (kind == "mapwindow" && objc == 3) {
	Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), t.main);
	if (win == nullptr) {
	    return TCL_ERROR;
	}
	XMapWindow(display, win->window);
    } else {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("bad request kind", -1));
	return TCL_ERROR;
    }
    if (sync) {
	XSync(display, False);
    }
    return TCL_OK;
}

Tcl_Obj *VisualDict(Zq_Window *win, Visual *visual, int depth)
{
    static const char *const classes[] = {"staticgray", "grayscale", "staticcolor",
	    "pseudocolor", "truecolor", "directcolor"};
    Screen *screen = Zq_Screen(win);
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [dict](const char *key, Tcl_Obj *value) {
	Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    put("class", Tcl_NewStringObj(classes[visual->c_class], -1));
    put("depth", Tcl_NewIntObj(depth));
    put("id", Hex(XVisualIDFromVisual(visual)));
    put("default", Tcl_NewBooleanObj(visual == DefaultVisualOfScreen(screen)));
    return dict;
}

/* The name a test uses for a colormap: "default" or its id. */
Tcl_Obj *ColormapWord(Zq_Window *win, Colormap colormap)
{
    if (colormap == DefaultColormapOfScreen(Zq_Screen(win))) {
	return Tcl_NewStringObj("default", -1);
    }
    return Hex(colormap);
}

/*
 * zqtest::visual ?-interp p? spec ?-colormap?: Zq_GetVisual on the main
 * window; a dict of class, depth, id, default and (when asked) colormap.
 */
int VisualCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc < 2) {
	return TCL_ERROR;
    }
    bool wantColormap = objc == 3;
    int depth = 0;
    Colormap colormap = None;
    Visual *visual = Zq_GetVisual(interp, t.main, Tcl_GetString(objv[1]), &depth,
	    wantColormap ? &colormap : nullptr);
    if (visual == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *dict = VisualDict(t.main, visual, depth);
    if (wantColormap) {
	Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj("colormap", -1),
		ColormapWord(t.main, colormap));
    }
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

/*
 * zqtest::colormap ?-interp p? get spec | free id | list: Zq_GetColormap,
 * Zq_FreeColormap, and the display's colormap records as {id refs shareable}.
 */
int ColormapCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc < 2) {
	return TCL_ERROR;
    }
    std::string sub = Tcl_GetString(objv[1]);
    if (sub == "get" && objc == 3) {
	Colormap colormap = Zq_GetColormap(interp, t.main, Tcl_GetString(objv[2]));
	if (colormap == None) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, ColormapWord(t.main, colormap));
	return TCL_OK;
    }
    if (sub == "free" && objc == 3) {
	Tcl_WideInt id = 0;
	if (Tcl_GetWideIntFromObj(interp, objv[2], &id) != TCL_OK) {
	    return TCL_ERROR;
	}
	Zq_FreeColormap(t.main->display, static_cast<Colormap>(id));
	return TCL_OK;
    }
    if (sub == "list") {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (ZqColormapRec *c = t.main->dispPtr->colormaps; c; c = c->next) {
	    Tcl_Obj *row = Tcl_NewListObj(0, nullptr);
	    Tcl_ListObjAppendElement(nullptr, row, Hex(c->colormap));
	    Tcl_ListObjAppendElement(nullptr, row, Tcl_NewWideIntObj(c->refCount));
	    Tcl_ListObjAppendElement(nullptr, row, Tcl_NewIntObj(c->shareable));
	    Tcl_ListObjAppendElement(nullptr, list, row);
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj("bad subcommand", -1));
    return TCL_ERROR;
}

/*
 * Bare window records that the tests make in an application: a record on
 * a chosen screen, optionally with a visual and a real X window, without
 * the parent, name and class that window creation gives.
 */
struct FakeWindow {
    Zq_Window *win;
    bool ownColormap;
    bool xGone;
};
std::map<std::string, FakeWindow> fakeWindows;

int CreateFake(Tcl_Interp *interp, Zq_Window *main, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int screen = 0;
    if (objc < 4 || Tcl_GetIntFromObj(interp, objv[3], &screen) != TCL_OK) {
	return TCL_ERROR;
    }
    std::string path = Tcl_GetString(objv[2]);
    Zq_Window *win = ZqAllocWindow(main->dispPtr, screen, nullptr);
    FakeWindow fake{win, false, false};
    for (Tcl_Size i = 4; i < objc; i++) {
	std::string opt = Tcl_GetString(objv[i]);
	if (opt == "-visual" && i + 1 < objc) {
	    Colormap colormap = None;
	    int depth = 0;
	    Visual *visual = Zq_GetVisual(interp, win, Tcl_GetString(objv[++i]), &depth, &colormap);
	    if (visual == nullptr) {
		ZQ_INTERNAL(ZqFreeWindowRecord)
		(win);
		return TCL_ERROR;
	    }
	    win->visual = visual;
	    win->depth = depth;
	    win->atts.colormap = colormap;
	    fake.ownColormap = true;
	}
    }
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&main->mainPtr->nameTable, path.c_str(), &isNew);
    Tcl_SetHashValue(entry, win);
    win->pathName = static_cast<char *>(Tcl_GetHashKey(&main->mainPtr->nameTable, entry));
    win->mainPtr = main->mainPtr;
    win->atts.border_pixel = 0;
    win->dirtyAtts |= CWBorderPixel;
    Zq_MakeWindowExist(win);
    fakeWindows[path] = fake;
    Tcl_SetObjResult(interp, Hex(reinterpret_cast<unsigned long>(win)));
    return TCL_OK;
}

void DestroyFake(const std::string &path)
{
    FakeWindow fake = fakeWindows[path];
    fakeWindows.erase(path);
    Zq_Window *win = fake.win;
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&win->mainPtr->nameTable, win->pathName);
    Tcl_DeleteHashEntry(entry);
    win->mainPtr->deletionEpoch++;
    entry = Tcl_FindHashEntry(&win->dispPtr->windowTable,
	    reinterpret_cast<const char *>(win->window));
    if (entry) {
	Tcl_DeleteHashEntry(entry);
    }
    if (!fake.xGone) {
	XDestroyWindow(win->display, win->window);
    }
    if (fake.ownColormap) {
	Zq_FreeColormap(win->display, win->atts.colormap);
    }
    XSync(win->display, False);
    ZQ_INTERNAL(ZqFreeWindowRecord)
    (win);
}

/*
 * zqtest::fakewindow ?-interp p? create path screen ?-visual spec? |
 * destroy path | xgone path (the X window is destroyed behind the
 * toolkit's back, the record stays).
 */
int FakeWindowCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Target t;
    if (!ParseTarget(interp, objc, objv, t) || objc < 3) {
	return TCL_ERROR;
    }
    std::string sub = Tcl_GetString(objv[1]);
    if (sub == "create") {
	return CreateFake(interp, t.main, objc, objv);
    }
    std::string path = Tcl_GetString(objv[2]);
    auto it = fakeWindows.find(path);
    if (it == fakeWindows.end()) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no such fake window", -1));
	return TCL_ERROR;
    }
    if (sub == "destroy") {
	DestroyFake(path);
    } else if (sub == "xgone") {
	XDestroyWindow(it->second.win->display, it->second.win->window);
	XSync(it->second.win->display, False);
	it->second.xGone = true;
    }
    return TCL_OK;
}

/* zqtest::objtype name: whether an object type of that name is registered. */
int ObjTypeCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "name");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(Tcl_GetObjType(Tcl_GetString(objv[1])) != nullptr));
    return TCL_OK;
}

ZqTestCommand objType("::zqtest::objtype", ObjTypeCmd);
ZqTestCommand distance("::zqtest::distance", DistanceCmd);
ZqTestCommand screenMM("::zqtest::screenmm", ScreenMMCmd);
ZqTestCommand windowValue("::zqtest::windowvalue", WindowValueCmd);
ZqTestCommand newWindowObj("::zqtest::newwindowobj", NewWindowObjCmd);
ZqTestCommand application("::zqtest::application", ApplicationCmd);
ZqTestCommand destroyMain("::zqtest::destroymain", DestroyMainCmd);
ZqTestCommand atom("::zqtest::atom", AtomCmd);
ZqTestCommand atomName("::zqtest::atomname", AtomNameCmd);
ZqTestCommand rawAtom("::zqtest::rawatom", RawAtomCmd);
ZqTestCommand errHandler("::zqtest::errhandler", ErrHandlerCmd);
ZqTestCommand xRequest("::zqtest::xrequest", XRequestCmd);
ZqTestCommand visual("::zqtest::visual", VisualCmd);
ZqTestCommand colormap("::zqtest::colormap", ColormapCmd);
ZqTestCommand fakeWindow("::zqtest::fakewindow", FakeWindowCmd);

} // namespace
