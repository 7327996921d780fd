/*
 * resources.cc --
 *
 *	Test commands for the graphics resources: C-level calls of colours,
 *	GCs, borders, bitmaps, cursors, the XBM reader, the image registry
 *	(with a small test image type) and the drawing helpers, plus pixel
 *	readback, extra windows on other screens and colormaps, and the
 *	benchmarks' timing loops.
 *
 *	Sections: handles and windows; pixels; colours; GCs; borders; bitmaps;
 *	cursors (and the XBM reader); a test image type; drawing helpers;
 *	benchmark loops.
 */

#include "zqIntDecls.h"
#include "core/display.h"
#include "core/window.h"
#include "resources/color.h"
#include "resources/draw.h"
#include "internal.h"
#include "registry.h"

#include <X11/Xproto.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

/* --- handles and windows --------------------------------------------------- */

Tcl_Obj *Handle(const void *p)
{
    // The text form of a pointer, which scripts keep and pass back; FromHandle turns it into a
    // pointer again.
    return Tcl_ObjPrintf("%p", p);
}

// Reads the pointer text made by Handle and refuses text that does not scan or that gives null.
// The target type comes from the caller's variable and is not checked against the object, so a
// script must pass a handle back to the same family of commands that issued it.
template <typename T>
bool FromHandle(Tcl_Interp *interp, Tcl_Obj *obj, T **out)
{
    void *p = nullptr;
    if (std::sscanf(Tcl_GetString(obj), "%p", &p) != 1 || p == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad handle \"%s\"", Tcl_GetString(obj)));
	return false;
    }
    *out = static_cast<T *>(p);
    return true;
}

// Reads X ids and pixel values, which are unsigned long in Xlib. The number is read as a signed
// wide integer and then cast, so -1 becomes a value with all bits set.
bool GetWide(Tcl_Interp *interp, Tcl_Obj *obj, unsigned long *out)
{
    Tcl_WideInt w;
    if (Tcl_GetWideIntFromObj(interp, obj, &w) != TCL_OK) {
	return false;
    }
    *out = static_cast<unsigned long>(w);
    return true;
}

// Reads count integers into out, which must have room for them. It stops at the first bad word,
// leaving the later elements unset, so callers must not use out after a false return. A count of
// zero or less reads nothing and succeeds.
bool GetInts(Tcl_Interp *interp, Tcl_Obj *const objv[], int count, int *out)
{
    for (int i = 0; i < count; i++) {
	if (Tcl_GetIntFromObj(interp, objv[i], &out[i]) != TCL_OK) {
	    return false;
	}
    }
    return true;
}

/* Windows that tests make on other screens, colormaps and displays. */
struct FakeWindow {
    Zq_Window *win;
    // None unless FakeWinCmd made a colormap for this window. It marks ownership: deleting the
    // window frees the colormap only when this is set.
    Colormap ownColormap;
};
// Keyed by the generated names such as "%1". Win looks here before it tries real window paths,
// which is how the other commands accept these windows too.
std::map<std::string, FakeWindow> fakeWindows;
// Only counts up, so the name of a deleted window is not given to a later one.
int fakeCounter = 0;

// Resolves a window argument for the commands below: first the made-up names, then a path relative
// to the main window. Returns null when the interpreter has no main window or the lookup fails,
// and the callers turn that into a Tcl error.
Zq_Window *Win(Tcl_Interp *interp, Tcl_Obj *obj)
{
    const char *name = Tcl_GetString(obj);
    auto it = fakeWindows.find(name);
    if (it != fakeWindows.end()) {
	return it->second.win;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    return main ? Zq_NameToWindow(interp, name, main) : nullptr;
}

/*
 * A new colormap of the window's visual in which the given colours are
 * shareable cells and every other cell is taken as a private cell.
 */
Colormap FullColormap(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *shared)
{
    Window root = RootWindow(win->display, win->screenNum);
    // AllocNone leaves the cells unallocated, so the two loops below decide which become shared
    // and which private.
    Colormap cmap = XCreateColormap(win->display, root, win->visual, AllocNone);
    Tcl_Size n = 0;
    Tcl_Obj **names = nullptr;
    if (shared != nullptr) {
	Tcl_ListObjGetElements(interp, shared, &n, &names);
    }
    // The shared colours must be allocated before the loop that takes what is left, since no cell
    // would remain for them afterwards. Names that do not parse are skipped, and a null list
    // leaves no shareable cells.
    for (Tcl_Size i = 0; i < n; i++) {
	XColor c;
	if (XParseColor(win->display, cmap, Tcl_GetString(names[i]), &c)) {
	    XAllocColor(win->display, cmap, &c);
	}
    }
    unsigned long pixel, planes;
    // Takes one private read/write cell at a time, with no planes, until Xlib reports failure. The
    // pixel values are not kept; the cells stay taken for as long as the colormap exists.
    while (XAllocColorCells(win->display, cmap, False, &planes, 0, &pixel, 1)) {
    }
    return cmap;
}

/* zqtest::fakewin create screen ?-fullcmap sharedColours? | delete name */
int FakeWinCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *main = Zq_MainWindow(interp);
    if (main == nullptr || objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "create screen ?-fullcmap shared? | delete name");
	return TCL_ERROR;
    }
    // Deleting an unknown name does nothing and still succeeds, so a test's cleanup can run twice.
    if (std::strcmp(Tcl_GetString(objv[1]), "delete") == 0) {
	auto it = fakeWindows.find(Tcl_GetString(objv[2]));
	if (it != fakeWindows.end()) {
	    // The order matters: the display is read from the window record, so the colormap goes
	    // first, then the record, and last the map entry that holds the pointer to it.
	    if (it->second.ownColormap != None) {
		XFreeColormap(it->second.win->display, it->second.ownColormap);
	    }
	    ZQ_INTERNAL(ZqFreeWindowRecord)
	    (it->second.win);
	    fakeWindows.erase(it);
	}
	return TCL_OK;
    }
    int screen;
    if (Tcl_GetIntFromObj(interp, objv[2], &screen) != TCL_OK) {
	return TCL_ERROR;
    }
    bool full = objc >= 4 && std::strcmp(Tcl_GetString(objv[3]), "-fullcmap") == 0;
    FakeWindow fake{ZqAllocWindow(main->dispPtr, screen, nullptr), None};
    if (full) {
	// The list of shared colours is optional: with exactly five words it is the last one,
	// otherwise null is passed.
	fake.ownColormap = FullColormap(interp, fake.win, objc == 5 ? objv[4] : nullptr);
	// The same id is kept in two places: in the record's attributes for use, and in ownColormap so
	// that delete can free it.
	fake.win->atts.colormap = fake.ownColormap;
    }
    std::string name = "%" + std::to_string(++fakeCounter);
    fakeWindows[name] = fake;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(name.c_str(), -1));
    return TCL_OK;
}

/* --- pixels ---------------------------------------------------------------- */

/* zqtest::pixmap create win width height ?depth? | free win pixmap */
int PixmapCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The word count is tested before objv[2] is read, and too few words leave win null, so one
    // test covers both a short command and an unknown window. Several commands below use the same
    // pattern.
    Zq_Window *win = objc >= 4 ? Win(interp, objv[2]) : nullptr;
    if (win == nullptr) {
	Tcl_WrongNumArgs(interp, 1, objv, "create|free win ...");
	return TCL_ERROR;
    }
    unsigned long id;
    if (std::strcmp(Tcl_GetString(objv[1]), "free") == 0) {
	if (!GetWide(interp, objv[3], &id)) {
	    return TCL_ERROR;
	}
	XFreePixmap(win->display, id);
	return TCL_OK;
    }
    // The depth starts as the window's own and is replaced only when a third number is given:
    // "create . 10 20" reads two values and keeps it, while "create . 10 20 1" makes a pixmap of
    // depth 1.
    int size[3] = {0, 0, win->depth};
    if (!GetInts(interp, objv + 3, static_cast<int>(objc) - 3, size)) {
	return TCL_ERROR;
    }
    // X uses the drawable argument only to find the screen. The root window serves for that, also
    // for made-up windows, for which this code creates no X window.
    Pixmap p = XCreatePixmap(win->display, RootWindow(win->display, win->screenNum),
	    static_cast<unsigned>(size[0]), static_cast<unsigned>(size[1]),
	    static_cast<unsigned>(size[2]));
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(p)));
    return TCL_OK;
}

/* zqtest::fill win drawable pixel x y width height */
int FillCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 8 ? Win(interp, objv[1]) : nullptr;
    unsigned long drawable, pixel;
    int r[4];
    if (win == nullptr || !GetWide(interp, objv[2], &drawable) || !GetWide(interp, objv[3], &pixel)
	    || !GetInts(interp, objv + 4, 4, r)) {
	Tcl_WrongNumArgs(interp, 1, objv, "win drawable pixel x y width height");
	return TCL_ERROR;
    }
    XGCValues values;
    values.foreground = pixel;
    // The GC is created on the target drawable itself, since X requires a GC to match the depth
    // and root of what it draws on. It is private to this call, so the shared GCs are not
    // involved.
    GC gc = XCreateGC(win->display, drawable, GCForeground, &values);
    XFillRectangle(win->display, drawable, gc, r[0], r[1], static_cast<unsigned>(r[2]),
	    static_cast<unsigned>(r[3]));
    XFreeGC(win->display, gc);
    return TCL_OK;
}

/* Keeps the code of the X error that a readback caused. */
int NoteReadbackError(void *clientData, XErrorEvent *errorPtr)
{
    *static_cast<int *>(clientData) = errorPtr->error_code;
    return 0;
}

/* Whether the drawable is a window that is not viewable (a pixmap is not). */
bool IsUnviewableWindow(Display *display, Drawable drawable)
{
    XWindowAttributes attributes;
    int error = Success;
    // The handler writes through the address of this local variable, so it has to be deleted
    // before the function returns. The three -1 arguments put no limit on the kind of error it
    // catches.
    Zq_ErrorHandler handler = Zq_CreateErrorHandler(display, -1, -1, -1,
	    NoteReadbackError, &error);
    // This call waits for the server's reply, so an error it causes has arrived before the handler
    // is removed on the next line.
    Status found = XGetWindowAttributes(display, drawable, &attributes);
    Zq_DeleteErrorHandler(handler);
    // A pixmap or an unknown id makes the request fail and so gives false. A real window gives
    // true when it is unmapped, or mapped below an unmapped ancestor.
    return found && error == Success && attributes.map_state != IsViewable;
}

/*
 * Refuses a readback that the server rejected: a window that is not
 * viewable, a rectangle outside the drawable, or no such drawable.
 */
int RefuseReadback(Tcl_Interp *interp, Display *display, Drawable drawable, int error)
{
    // Tested first because the X error alone would not tell an unviewable window from a rectangle
    // outside the drawable. The error code's last word, UNVIEWABLE or XERROR, lets a script tell
    // the cases apart without parsing the message.
    if (IsUnviewableWindow(display, drawable)) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("can't read pixels of window 0x%lx: it is not viewable", drawable));
	Tcl_SetErrorCode(interp, "ZQTEST", "PIXELS", "UNVIEWABLE", nullptr);
	return TCL_ERROR;
    }
    // This text stays for the case where XGetImage returned no image but no X error was noted.
    char text[128] = "no image";
    if (error != Success) {
	XGetErrorText(display, error, text, sizeof text);
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("can't read pixels of drawable 0x%lx: %s", drawable, text));
    Tcl_SetErrorCode(interp, "ZQTEST", "PIXELS", "XERROR", nullptr);
    return TCL_ERROR;
}

/*
 * zqtest::pixels win drawable x y width height: rows of pixel values. The
 * read is made under an X error handler, so a drawable the server cannot
 * read back gives a Tcl error instead of ending the process.
 */
int PixelsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 7 ? Win(interp, objv[1]) : nullptr;
    unsigned long drawable;
    int r[4];
    if (win == nullptr || !GetWide(interp, objv[2], &drawable) || !GetInts(interp, objv + 3, 4, r)) {
	Tcl_WrongNumArgs(interp, 1, objv, "win drawable x y width height");
	return TCL_ERROR;
    }
    // Has the server finish the requests made so far, so the readback shows their drawing and
    // their errors arrive before the handler below is in place.
    XSync(win->display, False);
    int error = Success;
    // Limited to errors of the GetImage request; errors of other requests are not meant for this
    // handler.
    Zq_ErrorHandler handler = Zq_CreateErrorHandler(win->display, -1, X_GetImage, -1,
	    NoteReadbackError, &error);
    XImage *image = XGetImage(win->display, drawable, r[0], r[1], static_cast<unsigned>(r[2]),
	    static_cast<unsigned>(r[3]), AllPlanes, ZPixmap);
    Zq_DeleteErrorHandler(handler);
    // Either sign counts as failure. If an image came back along with an error it must still be
    // destroyed here, before the refusal is reported.
    if (image == nullptr || error != Success) {
	if (image) {
	    XDestroyImage(image);
	}
	return RefuseReadback(interp, win->display, drawable, error);
    }
    Tcl_Obj *rows = Tcl_NewObj();
    // Builds one list for each row, top to bottom: a read 3 wide and 2 high gives two lists of
    // three numbers. XGetPixel hides the image's byte order and bits per pixel, so the numbers
    // compare directly with allocated pixel values.
    for (int y = 0; y < r[3]; y++) {
	Tcl_Obj *row = Tcl_NewObj();
	for (int x = 0; x < r[2]; x++) {
	    Tcl_ListObjAppendElement(nullptr, row,
		    Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(XGetPixel(image, x, y))));
	}
	Tcl_ListObjAppendElement(nullptr, rows, row);
    }
    XDestroyImage(image);
    Tcl_SetObjResult(interp, rows);
    return TCL_OK;
}

/* --- colours --------------------------------------------------------------- */

Tcl_Obj *ColorInfo(const XColor &c)
{
    // Gives pixel, red, green and blue. The channels keep X's 16-bit scale, so full intensity is
    // 65535 and not 255.
    Tcl_Obj *v[4] = {Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(c.pixel)),
	    Tcl_NewIntObj(c.red), Tcl_NewIntObj(c.green), Tcl_NewIntObj(c.blue)};
    return Tcl_NewListObj(4, v);
}

/* zqtest::color subcommand args: the colour functions. */
int ColorCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The table and the enum below must keep the same order, because the index found in the one is
    // used as a value of the other. A new subcommand has to be added at the same place in both.
    static const char *const subs[] = {"get", "byvalue", "free", "info", "name", "debug",
	    "parse", "stressed", "alloc", "fromobj", "freeobj", "gc", nullptr};
    enum {
	GET,
	BYVALUE,
	FREE,
	INFO,
	NAME,
	DEBUG,
	PARSE,
	STRESSED,
	ALLOC,
	FROMOBJ,
	FREEOBJ,
	GCFOR
    };
    int sub;
    // The word count is reported here by hand; for an unknown subcommand Tcl_GetIndexFromObj has
    // already left its own message.
    if (objc < 3 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	if (objc < 3) Tcl_WrongNumArgs(interp, 1, objv, "subcommand args");
	return TCL_ERROR;
    }
    ZqColor *c = nullptr;
    // These four take a colour handle as their second argument, and the rest take a window. They
    // must be dealt with before objv[2] is resolved as a window name.
    if (sub == FREE || sub == INFO || sub == NAME || sub == GCFOR) {
	if (!FromHandle(interp, objv[2], &c)) {
	    return TCL_ERROR;
	}
	switch (sub) {
	case FREE: Zq_FreeColor(c); return TCL_OK;
	case INFO: Tcl_SetObjResult(interp, ColorInfo(c->color)); return TCL_OK;
	case NAME: Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_NameOfColor(c), -1)); return TCL_OK;
	default: {
	    // No window is named for this subcommand, so the root of the colour's own screen serves as
	    // the drawable for the GC.
	    Window root = RootWindowOfScreen(c->screen);
	    // Returns the server's id of the GC as a number and not a handle, so the result can be
	    // compared but cannot be passed to zqtest::gc.
	    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(XGContextFromGC(Zq_GCForColor(c, root)))));
	    return TCL_OK;
	}
	}
    }
    Zq_Window *win = Win(interp, objv[2]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    // Needs no value after the window, so it comes before the test for a fourth word.
    if (sub == STRESSED) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(ZqpCmapStressed(win, Zq_Colormap(win))));
	return TCL_OK;
    }
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "win value");
	return TCL_ERROR;
    }
    switch (sub) {
    // GET hands over only the string, while ALLOC, FROMOBJ and FREEOBJ pass the Tcl object itself.
    // This lets tests drive the string calls and the object calls separately.
    case GET: c = Zq_GetColor(interp, win, Tcl_GetString(objv[3])); break;
    case ALLOC: c = Zq_AllocColorFromObj(interp, win, objv[3]); break;
    case FROMOBJ: c = Zq_GetColorFromObj(win, objv[3]); break;
    case FREEOBJ: Zq_FreeColorFromObj(win, objv[3]); return TCL_OK;
    case DEBUG: Tcl_SetObjResult(interp, ZqDebugColor(win, Tcl_GetString(objv[3]))); return TCL_OK;
    // A colour that does not parse is an ordinary result here, the word "bad", and not a Tcl
    // error. The answer has no pixel because nothing is allocated.
    case PARSE: {
	XColor xc;
	if (!ZqParseColor(win->display, Zq_Colormap(win), Tcl_GetString(objv[3]), &xc)) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj("bad", -1));
	    return TCL_OK;
	}
	Tcl_Obj *v[3] = {Tcl_NewIntObj(xc.red), Tcl_NewIntObj(xc.green), Tcl_NewIntObj(xc.blue)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(3, v));
	return TCL_OK;
    }
    case BYVALUE: {
	int rgb[3];
	if (objc != 6 || !GetInts(interp, objv + 3, 3, rgb)) {
	    Tcl_WrongNumArgs(interp, 2, objv, "win red green blue");
	    return TCL_ERROR;
	}
	// The channels are on the 16-bit scale and are narrowed by the casts, so 65535 is full
	// intensity and 65536 would wrap to 0.
	XColor xc{};
	xc.red = static_cast<unsigned short>(rgb[0]);
	xc.green = static_cast<unsigned short>(rgb[1]);
	xc.blue = static_cast<unsigned short>(rgb[2]);
	c = Zq_GetColorByValue(win, &xc);
	break;
    }
    default: break;
    }
    // Reached by the subcommands that obtain a colour. Null becomes a Tcl error, and otherwise the
    // pointer goes out as a handle for free, info, name and gc.
    if (c == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Handle(c));
    return TCL_OK;
}

/* --- GCs ------------------------------------------------------------------- */

/* zqtest::gc fill win gc drawable x y width height: fills with a shared GC. */
int GCFill(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    GC gc;
    unsigned long drawable;
    int r[4];
    // Nine words: the command, fill, window, GC handle, drawable and four numbers. The GC is used
    // as it stands, so the fill shows whatever state the shared GC has at that moment.
    if (objc != 9 || !FromHandle(interp, objv[3], &gc) || !GetWide(interp, objv[4], &drawable)
	    || !GetInts(interp, objv + 5, 4, r)) {
	return TCL_ERROR;
    }
    XFillRectangle(win->display, drawable, gc, r[0], r[1], static_cast<unsigned>(r[2]),
	    static_cast<unsigned>(r[3]));
    return TCL_OK;
}

/* zqtest::gc change win gc foreground|function|noclip value: changes a
 * shared GC the way a careless user might (noclip: an empty clip list). */
int GCChange(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    GC gc;
    int v;
    // The value is parsed before the field is looked at, so noclip also needs an integer although
    // it does not use it.
    if (objc != 6 || !FromHandle(interp, objv[3], &gc)
	    || Tcl_GetIntFromObj(interp, objv[5], &v) != TCL_OK) {
	return TCL_ERROR;
    }
    std::string field = Tcl_GetString(objv[4]);
    if (field == "foreground") {
	XSetForeground(win->display, gc, static_cast<unsigned long>(v));
    } else if (field == "function") {
	XSetFunction(win->display, gc, v);
    } else if (field == "noclip") {
	// With zero rectangles the clip region is empty, which suppresses drawing through this GC.
	// That differs from having no clip mask, where nothing is clipped.
	XSetClipRectangles(win->display, gc, 0, 0, nullptr, 0, Unsorted);
    } else {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown field \"%s\"", field.c_str()));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* zqtest::gc get win ?field value ...? | free win gc | fill ... | change ... */
int GCCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc >= 3 ? Win(interp, objv[2]) : nullptr;
    if (win == nullptr) {
	Tcl_WrongNumArgs(interp, 1, objv, "get|free|fill|change win ...");
	return TCL_ERROR;
    }
    // The subcommands are compared one by one, and what matches none of them goes on to the lookup
    // at the end of the function.
    if (std::strcmp(Tcl_GetString(objv[1]), "fill") == 0) {
	return GCFill(interp, win, objc, objv);
    }
    if (std::strcmp(Tcl_GetString(objv[1]), "change") == 0) {
	return GCChange(interp, win, objc, objv);
    }
    if (std::strcmp(Tcl_GetString(objv[1]), "free") == 0) {
	GC gc;
	if (objc != 4 || !FromHandle(interp, objv[3], &gc)) {
	    return TCL_ERROR;
	}
	Zq_FreeGC(win->display, gc);
	return TCL_OK;
    }
    /* Fields outside the mask hold garbage on purpose. */
    static unsigned char garbage = 0x5a;
    XGCValues values;
    // Each call fills the structure with a different byte, 0x5a and then 0x5b, and so on. Two
    // requests with the same fields then differ in the unused ones, so a lookup that compared
    // those by mistake would fail to share the GC.
    std::memset(&values, garbage++, sizeof(values));
    unsigned long mask = 0;
    for (Tcl_Size i = 3; i + 1 < objc; i += 2) {
	const char *field = Tcl_GetString(objv[i]);
	int v;
	if (Tcl_GetIntFromObj(interp, objv[i + 1], &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (std::strcmp(field, "foreground") == 0) {
	    // The mask gains a bit only for a field that was given, together with its value; the bits
	    // are what tell Zq_GetGC which parts of the structure to read.
	    mask |= GCForeground;
	    values.foreground = static_cast<unsigned long>(v);
	} else if (std::strcmp(field, "background") == 0) {
	    mask |= GCBackground;
	    values.background = static_cast<unsigned long>(v);
	} else if (std::strcmp(field, "linewidth") == 0) {
	    mask |= GCLineWidth;
	    values.line_width = v;
	} else {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown field \"%s\"", field));
	    return TCL_ERROR;
	}
    }
    // The caller owes one "free" for each handle obtained here.
    Tcl_SetObjResult(interp, Handle(Zq_GetGC(win, mask, &values)));
    return TCL_OK;
}

/* --- borders --------------------------------------------------------------- */

int ReliefOf(Tcl_Interp *interp, Tcl_Obj *obj, int *relief)
{
    // The index is passed on as the relief number, from 0 for flat to 5 for sunken. The extra name
    // gives 6, which lets tests hand the drawing calls a relief beyond the six real names.
    static const char *const names[] = {"flat", "groove", "raised", "ridge", "solid",
	    "sunken", "bogus", nullptr};
    return Tcl_GetIndexFromObj(interp, obj, names, "relief", 0, relief);
}

/* zqtest::border draw win drawable border kind args: the drawing calls. */
int BorderDraw(Tcl_Interp *interp, Zq_Window *win, Tcl_Size objc, Tcl_Obj *const objv[])
{
    unsigned long drawable;
    Zq_3DBorder border;
    if (objc < 7 || !GetWide(interp, objv[3], &drawable) || !FromHandle(interp, objv[4], &border)) {
	Tcl_WrongNumArgs(interp, 2, objv, "win drawable border kind args");
	return TCL_ERROR;
    }
    std::string kind = Tcl_GetString(objv[5]);
    int relief;
    // The relief is the last word for each kind of drawing, whatever number of arguments comes
    // before it, so it is read from the end.
    if (ReliefOf(interp, objv[objc - 1], &relief) != TCL_OK) {
	return TCL_ERROR;
    }
    if (kind == "polygon" || kind == "fillpolygon") {
	Tcl_Size n;
	Tcl_Obj **coords;
	int bw;
	// Polygons take exactly a coordinate list, a border width and the relief, which makes nine
	// words.
	if (Tcl_ListObjGetElements(interp, objv[6], &n, &coords) != TCL_OK || objc != 9
		|| Tcl_GetIntFromObj(interp, objv[7], &bw) != TCL_OK) {
	    return TCL_ERROR;
	}
	// Two coordinates make a point and an odd last one is dropped. For {0 0 10 0 10 10}, n is 6,
	// so there are three points, and i of 0, 2 and 4 fills places 0, 1 and 2.
	std::vector<XPoint> points(static_cast<size_t>(n / 2));
	for (Tcl_Size i = 0; i + 1 < n; i += 2) {
	    int xy[2];
	    if (!GetInts(interp, coords + i, 2, xy)) {
		return TCL_ERROR;
	    }
	    points[static_cast<size_t>(i / 2)] = {static_cast<short>(xy[0]), static_cast<short>(xy[1])};
	}
	// Both functions have the same signature, so the kind only picks which one is called.
	auto draw = kind == "polygon" ? Zq_Draw3DPolygon : Zq_Fill3DPolygon;
	draw(win, drawable, border, points.data(), static_cast<Tcl_Size>(points.size()), bw, relief);
	return TCL_OK;
    }
    int a[8];
    // Counts the numbers between the kind and the relief: six words come before them and one
    // after. A "rect" with its five numbers has 12 words, and 12 - 7 is 5. The limit of 8 keeps
    // GetInts within the array.
    int count = static_cast<int>(objc) - 7;
    if (count > 8 || !GetInts(interp, objv + 6, count, a)) {
	return TCL_ERROR;
    }
    // The kind and the number of arguments must both match, so a known kind with a wrong count
    // ends in the "bad draw call" error and not in a call with unset values.
    if (kind == "rect" && count == 5) {
	Zq_Draw3DRectangle(win, drawable, border, a[0], a[1], a[2], a[3], a[4], relief);
    } else if (kind == "fillrect" && count == 5) {
	Zq_Fill3DRectangle(win, drawable, border, a[0], a[1], a[2], a[3], a[4], relief);
    } else if (kind == "vbevel" && count == 5) {
	Zq_3DVerticalBevel(win, drawable, border, a[0], a[1], a[2], a[3], a[4], relief);
    } else if (kind == "hbevel" && count == 7) {
	Zq_3DHorizontalBevel(win, drawable, border, a[0], a[1], a[2], a[3], a[4], a[5], a[6], relief);
    } else if (kind == "frame" && count == 2) {
	ZQ_INTERNAL(ZqpDrawFrameBackground)
	(win, drawable, border, a[0], a[1], relief);
    } else {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("bad draw call", -1));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* zqtest::border subcommand args: the border functions. */
int BorderCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const subs[] = {"get", "free", "colors", "name", "gc", "debug",
	    "alloc", "fromobj", "freeobj", "draw", "setbg", nullptr};
    enum {
	GET,
	FREE,
	COLORS,
	NAME,
	GCOF,
	DEBUG,
	ALLOC,
	FROMOBJ,
	FREEOBJ,
	DRAW,
	SETBG
    };
    int sub;
    if (objc < 3 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	if (objc < 3) Tcl_WrongNumArgs(interp, 1, objv, "subcommand args");
	return TCL_ERROR;
    }
    Zq_3DBorder b = nullptr;
    // These three take a border handle in place of a window, so they are finished before objv[2]
    // is looked up as a window.
    if (sub == FREE || sub == COLORS || sub == NAME) {
	if (!FromHandle(interp, objv[2], &b)) {
	    return TCL_ERROR;
	}
	if (sub == FREE) {
	    Zq_Free3DBorder(b);
	} else if (sub == NAME) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_NameOf3DBorder(b), -1));
	} else {
	    XColor bg, dark, light;
	    Zq_Get3DBorderColors(b, &bg, &dark, &light);
	    // The result is three lists in the form ColorInfo gives, in the order background, dark,
	    // light.
	    Tcl_Obj *v[3] = {ColorInfo(bg), ColorInfo(dark), ColorInfo(light)};
	    Tcl_SetObjResult(interp, Tcl_NewListObj(3, v));
	}
	return TCL_OK;
    }
    Zq_Window *win = Win(interp, objv[2]);
    if (win == nullptr || objc < 4) {
	return TCL_ERROR;
    }
    switch (sub) {
    case GET: b = Zq_Get3DBorder(interp, win, Tcl_GetString(objv[3])); break;
    case ALLOC: b = Zq_Alloc3DBorderFromObj(interp, win, objv[3]); break;
    case FROMOBJ: b = Zq_Get3DBorderFromObj(win, objv[3]); break;
    case FREEOBJ: Zq_Free3DBorderFromObj(win, objv[3]); return TCL_OK;
    case DEBUG: Tcl_SetObjResult(interp, ZqDebugBorder(win, Tcl_GetString(objv[3]))); return TCL_OK;
    case DRAW: return BorderDraw(interp, win, objc, objv);
    case SETBG:
	if (!FromHandle(interp, objv[3], &b)) return TCL_ERROR;
	Zq_SetBackgroundFromBorder(win, b);
	// Reads the pixel back from the window record after the call, so a test can compare it with
	// the border's background colour.
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(win->atts.background_pixel)));
	return TCL_OK;
    case GCOF: {
	int which;
	if (objc != 5 || !FromHandle(interp, objv[3], &b)
		|| Tcl_GetIntFromObj(interp, objv[4], &which) != TCL_OK) {
	    return TCL_ERROR;
	}
	// The number goes to the library unchecked by this command, and the GC comes back as a handle
	// that zqtest::gc fill can draw with.
	Tcl_SetObjResult(interp, Handle(Zq_3DBorderGC(win, b, which)));
	return TCL_OK;
    }
    default: break;
    }
    if (b == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Handle(b));
    return TCL_OK;
}

/* --- bitmaps --------------------------------------------------------------- */

/* Bit data that tests define; it must outlive its definitions. */
std::map<std::string, std::vector<unsigned char>> bitData;

/* zqtest::bitmap subcommand args: the bitmap functions. */
int BitmapCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const subs[] = {"data", "define", "get", "fromdata", "free", "name",
	    "size", "debug", "alloc", "fromobj", "freeobj", "readfile", "getquiet", nullptr};
    enum {
	DATA,
	DEFINE,
	GET,
	FROMDATA,
	FREE,
	NAME,
	SIZE,
	DEBUG,
	ALLOC,
	FROMOBJ,
	FREEOBJ,
	READFILE,
	GETQUIET
    };
    int sub;
    if (objc < 3 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	if (objc < 3) Tcl_WrongNumArgs(interp, 1, objv, "subcommand args");
	return TCL_ERROR;
    }
    // This and "define" come before the window lookup because their second argument is a key or a
    // bitmap name.
    if (sub == DATA) { /* data key bytes */
	Tcl_Size n;
	Tcl_Obj **bytes;
	if (objc != 4 || Tcl_ListObjGetElements(interp, objv[3], &n, &bytes) != TCL_OK) {
	    return TCL_ERROR;
	}
	// The lookup creates the entry on first use. Setting a key again replaces the contents and may
	// move the vector's storage, so pointers taken from it earlier must no longer be in use.
	std::vector<unsigned char> &v = bitData[Tcl_GetString(objv[2])];
	v.assign(static_cast<size_t>(n), 0);
	for (Tcl_Size i = 0; i < n; i++) {
	    int b;
	    if (Tcl_GetIntFromObj(interp, bytes[i], &b) != TCL_OK) return TCL_ERROR;
	    v[static_cast<size_t>(i)] = static_cast<unsigned char>(b);
	}
	return TCL_OK;
    }
    if (sub == DEFINE) { /* define name key width height */
	int wh[2];
	if (objc != 6 || !GetInts(interp, objv + 4, 2, wh)) return TCL_ERROR;
	// The bytes are passed as a pointer into bitData, so the key has to be filled with "data"
	// before it is used here.
	return Zq_DefineBitmap(interp, Tcl_GetString(objv[2]),
		bitData[Tcl_GetString(objv[3])].data(), wh[0], wh[1]);
    }
    Zq_Window *win = Win(interp, objv[2]);
    if (win == nullptr || objc < 4) {
	return TCL_ERROR;
    }
    // Declared unsigned long so that GetWide can fill it from the script's number; X ids have the
    // same type.
    unsigned long pixmap = None;
    switch (sub) {
    case GET: pixmap = Zq_GetBitmap(interp, win, Tcl_GetString(objv[3])); break;
    case GETQUIET: /* as widgets that draw ask: no interpreter, 0 for none */
	pixmap = Zq_GetBitmap(nullptr, win, Tcl_GetString(objv[3]));
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(pixmap)));
	return TCL_OK;
    case ALLOC: pixmap = Zq_AllocBitmapFromObj(interp, win, objv[3]); break;
    case FROMOBJ: pixmap = Zq_GetBitmapFromObj(win, objv[3]); break;
    case FREEOBJ: Zq_FreeBitmapFromObj(win, objv[3]); return TCL_OK;
    case DEBUG: Tcl_SetObjResult(interp, ZqDebugBitmap(win, Tcl_GetString(objv[3]))); return TCL_OK;
    case FROMDATA: {
	int wh[2];
	if (objc != 6 || !GetInts(interp, objv + 4, 2, wh)) return TCL_ERROR;
	pixmap = Zq_GetBitmapFromData(interp, win, bitData[Tcl_GetString(objv[3])].data(),
		wh[0], wh[1]);
	break;
    }
    case READFILE: {
	unsigned w, h;
	int hx, hy;
	Pixmap p;
	int code = ZqReadBitmapFile(win->display, RootWindow(win->display, win->screenNum),
		Tcl_GetString(objv[3]), &w, &h, &p, &hx, &hy);
	if (code != BitmapSuccess) {
	    Tcl_SetObjResult(interp, Tcl_NewIntObj(code));
	    return TCL_OK;
	}
	// Only the size and hot spot are reported, so the pixmap is released at once. Success gives
	// five numbers beginning with the code, while failure gives the code alone as a normal result.
	XFreePixmap(win->display, p);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %u %u %d %d", code, w, h, hx, hy));
	return TCL_OK;
    }
    // Free, name and size arrive here, with the pixmap id as the fourth word. They return from
    // this branch, so the None test below applies only to the subcommands that obtain a bitmap.
    default:
	if (!GetWide(interp, objv[3], &pixmap)) return TCL_ERROR;
	if (sub == FREE) {
	    Zq_FreeBitmap(win->display, pixmap);
	} else if (sub == NAME) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_NameOfBitmap(win->display, pixmap), -1));
	} else {
	    int w, h;
	    Zq_SizeOfBitmap(win->display, pixmap, &w, &h);
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d", w, h));
	}
	return TCL_OK;
    }
    if (pixmap == None) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(pixmap)));
    return TCL_OK;
}

/* --- cursors --------------------------------------------------------------- */

/* zqtest::cursor subcommand args: the cursor functions. */
int CursorCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // As in the other commands, the positions in this table must agree with the enum that follows.
    static const char *const subs[] = {"get", "fromdata", "free", "name", "debug", "alloc",
	    "fromobj", "freeobj", "getquiet", nullptr};
    enum {
	GET,
	FROMDATA,
	FREE,
	NAME,
	DEBUG,
	ALLOC,
	FROMOBJ,
	FREEOBJ,
	GETQUIET
    };
    int sub;
    Zq_Window *win = nullptr;
    // All the cursor subcommands name a window, so it is resolved in the same test. The order of
    // the conditions keeps objv[2] from being read when there are too few words.
    if (objc < 4 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK
	    || (win = Win(interp, objv[2])) == nullptr) {
	if (objc < 4) Tcl_WrongNumArgs(interp, 1, objv, "subcommand win args");
	return TCL_ERROR;
    }
    unsigned long cursor = None;
    switch (sub) {
    case GET: cursor = Zq_GetCursor(interp, win, Tcl_GetString(objv[3])); break;
    case GETQUIET: /* no interpreter, 0 for none */
	cursor = Zq_GetCursor(nullptr, win, Tcl_GetString(objv[3]));
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(cursor)));
	return TCL_OK;
    case ALLOC: cursor = Zq_AllocCursorFromObj(interp, win, objv[3]); break;
    case FROMOBJ: cursor = Zq_GetCursorFromObj(win, objv[3]); break;
    case FREEOBJ: Zq_FreeCursorFromObj(win, objv[3]); return TCL_OK;
    case DEBUG: Tcl_SetObjResult(interp, ZqDebugCursor(win, Tcl_GetString(objv[3]))); return TCL_OK;
    case FROMDATA: { /* fromdata win srckey maskkey w h xhot yhot fg bg */
	int a[4];
	if (objc != 11 || !GetInts(interp, objv + 5, 4, a)) return TCL_ERROR;
	// Both keys refer to bytes stored earlier by zqtest::bitmap data. The casts only change the
	// pointer type from unsigned char to the char that this call takes; the bits stay as they are.
	cursor = Zq_GetCursorFromData(interp, win,
		reinterpret_cast<const char *>(bitData[Tcl_GetString(objv[3])].data()),
		reinterpret_cast<const char *>(bitData[Tcl_GetString(objv[4])].data()),
		a[0], a[1], a[2], a[3], Tcl_GetString(objv[9]), Tcl_GetString(objv[10]));
	break;
    }
    default:
	if (!GetWide(interp, objv[3], &cursor)) return TCL_ERROR;
	if (sub == FREE) {
	    Zq_FreeCursor(win->display, cursor);
	} else {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_NameOfCursor(win->display, cursor), -1));
	}
	return TCL_OK;
    }
    if (cursor == None) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(cursor)));
    return TCL_OK;
}

/* zqtest::xbm ?-file? text-or-name: width height hotX hotY and the bytes */
int XbmCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    bool file = objc == 3 && std::strcmp(Tcl_GetString(objv[1]), "-file") == 0;
    if (objc != 2 && !file) {
	Tcl_WrongNumArgs(interp, 1, objv, "?-file? text");
	return TCL_ERROR;
    }
    const char *arg = Tcl_GetString(objv[objc - 1]);
    // The odd starting value shows whether the reader set each number: one that it leaves alone
    // appears as -9 in the result.
    int w = -9, h = -9, hx = -9, hy = -9;
    // The argument is passed either as text or as a file name, with null in the other place.
    char *bits = ZqGetBitmapData(interp, file ? nullptr : arg, file ? arg : nullptr,
	    &w, &h, &hx, &hy);
    if (bits == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *bytes = Tcl_NewObj();
    // Rows are padded to whole bytes. A bitmap 10 wide and 3 high has (10 + 7) / 8 = 2 bytes a
    // row, so 6 bytes are listed.
    for (int i = 0; i < (w + 7) / 8 * h; i++) {
	// Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
	// would print as a longer number.
	Tcl_ListObjAppendElement(nullptr, bytes, Tcl_ObjPrintf("0x%02x", static_cast<unsigned char>(bits[i])));
    }
    // The buffer belongs to the caller, and is released once its bytes are in the list.
    Tcl_Free(bits);
    Tcl_Obj *v[5] = {Tcl_NewIntObj(w), Tcl_NewIntObj(h), Tcl_NewIntObj(hx), Tcl_NewIntObj(hy), bytes};
    Tcl_SetObjResult(interp, Tcl_NewListObj(5, v));
    return TCL_OK;
}

/* --- a test image type ----------------------------------------------------- */

/*
 * Type "zqtest": options -width, -height, -pixel and -fail; it logs its
 * calls and the instances' change callbacks into ::zqtest::imagelog.
 */
struct TestModel {
    Tcl_Interp *interp;
    // The image code's token for this model, kept so that "changed" can report changes later
    // through Zq_ImageChanged.
    Zq_ImageModel model;
    // A copy of the name, so the log entries do not depend on the caller's string staying alive.
    std::string name;
    // The colour with which TestImageDisplay fills; it is the whole content of the image.
    unsigned long pixel;
};
// One use of the image, made by TestImageGet and deleted by TestImageFree. The model pointer is
// borrowed and is still read when the instance is freed, so instances have to go before their
// model does.
struct TestInstance {
    TestModel *model;
    Display *display;
};

// Appends the entry as one list element to a global variable, so an entry with spaces such as
// "create name" stays a single item. Tests can read the order of the calls from the list.
void Log(Tcl_Interp *interp, Tcl_Obj *entry)
{
    Tcl_SetVar2Ex(interp, "::zqtest::imagelog", nullptr, entry,
	    TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
}

int TestImageCreate(Tcl_Interp *interp, const char *name, Tcl_Size objc, Tcl_Obj *const objv[],
	const Zq_ImageType *, Zq_ImageModel model, void **modelDataPtr)
{
    int width = 1, height = 1;
    Tcl_WideInt pixel = 0;
    for (Tcl_Size i = 0; i + 1 < objc; i += 2) {
	std::string opt = Tcl_GetString(objv[i]);
	// The loop visits only complete pairs, so this option takes effect only with a word after it,
	// whose value is ignored. It fails before the model is allocated, so there is nothing to clean
	// up.
	if (opt == "-fail") {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj("creation failed on purpose", -1));
	    return TCL_ERROR;
	}
	int code = opt == "-width" ? Tcl_GetIntFromObj(interp, objv[i + 1], &width)
		: opt == "-height" ? Tcl_GetIntFromObj(interp, objv[i + 1], &height)
		: opt == "-pixel"  ? Tcl_GetWideIntFromObj(interp, objv[i + 1], &pixel)
				   : TCL_ERROR;
	if (code != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // Tested after the loop, so a failure among the complete pairs is reported in preference to
    // the odd count.
    if (objc % 2 != 0) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("odd options", -1));
	return TCL_ERROR;
    }
    *modelDataPtr = new TestModel{interp, model, name, static_cast<unsigned long>(pixel)};
    // Reports the whole area as changed and gives the image its size. The model data is already
    // stored through modelDataPtr at this point, and the "create" entry follows whatever this call
    // logs.
    Zq_ImageChanged(model, 0, 0, width, height, width, height);
    Log(interp, Tcl_ObjPrintf("create %s", name));
    return TCL_OK;
}

// Each call makes a new instance that points to the same model; TestImageFree is its counterpart.
void *TestImageGet(Zq_Window *win, void *modelData)
{
    auto *m = static_cast<TestModel *>(modelData);
    Log(m->interp, Tcl_ObjPrintf("get %s", m->name.c_str()));
    return new TestInstance{m, win->display};
}

void TestImageDisplay(void *instanceData, Display *display, Drawable drawable, int imageX,
	int imageY, int width, int height, int drawableX, int drawableY)
{
    auto *i = static_cast<TestInstance *>(instanceData);
    // Logs all six numbers before drawing. The offset within the image is used only here, because
    // with a single flat colour it makes no difference to the pixels.
    Log(i->model->interp, Tcl_ObjPrintf("display %d %d %d %d %d %d", imageX, imageY, width, height, drawableX, drawableY));
    XGCValues values;
    values.foreground = i->model->pixel;
    GC gc = XCreateGC(display, drawable, GCForeground, &values);
    XFillRectangle(display, drawable, gc, drawableX, drawableY, static_cast<unsigned>(width),
	    static_cast<unsigned>(height));
    XFreeGC(display, gc);
}

void TestImageFree(void *instanceData, Display *)
{
    auto *i = static_cast<TestInstance *>(instanceData);
    // The entry takes its name from the model, so it is written while both the instance and the
    // model still exist.
    Log(i->model->interp, Tcl_ObjPrintf("free %s", i->model->name.c_str()));
    delete i;
}

void TestImageDelete(void *modelData)
{
    auto *m = static_cast<TestModel *>(modelData);
    Log(m->interp, Tcl_ObjPrintf("delete %s", m->name.c_str()));
    delete m;
}

// Registration passes the address of this record, so it lives at namespace scope and not inside a
// function. The callbacks are found by position: create, get, display, free and delete.
const Zq_ImageType testImageType = {"zqtest", TestImageCreate, TestImageGet, TestImageDisplay,
	TestImageFree, TestImageDelete, nullptr, nullptr, nullptr};

// The client data is the interpreter that "get" passed along with this callback, so the change is
// logged there.
void TestImageChanged(void *clientData, int x, int y, int width, int height, int iw, int ih)
{
    auto *interp = static_cast<Tcl_Interp *>(clientData);
    Log(interp, Tcl_ObjPrintf("changed %d %d %d %d %d %d", x, y, width, height, iw, ih));
}

/* zqtest::image subcommand args: type registration and the widget calls. */
int ImageCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const subs[] = {"register", "get", "free", "redraw", "size", "changed",
	    "modeldata", "delete", "tsorigin", nullptr};
    enum {
	REGISTER,
	GET,
	FREE,
	REDRAW,
	SIZE,
	CHANGED,
	MODELDATA,
	DELETE,
	TSORIGIN
    };
    int sub;
    // Two words are enough here because "register" has no further arguments; the other subcommands
    // need more.
    if (objc < 2 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	if (objc < 2) Tcl_WrongNumArgs(interp, 1, objv, "subcommand args");
	return TCL_ERROR;
    }
    Zq_Image image = nullptr;
    switch (sub) {
    case REGISTER: {
	/*
	 * Per thread through Tcl, not thread_local: LeakSanitizer misreads the
	 * thread-local block of a loaded library when malloc places it 16
	 * bytes into a page, and stops with a crash of its own.
	 */
	static Tcl_ThreadDataKey registeredKey;
	// Tcl zeroes the block when a thread first asks for it, so the flag reads 0 until that thread
	// has registered the type. Repeated calls in one thread then register it just once.
	int *registered = static_cast<int *>(Tcl_GetThreadData(&registeredKey, sizeof(int)));
	if (!*registered) {
	    *registered = 1;
	    Zq_CreateImageType(&testImageType);
	}
	return TCL_OK;
    }
    case GET: {
	Zq_Window *win = objc == 4 ? Win(interp, objv[2]) : nullptr;
	// The instance reports its changes to TestImageChanged with this interpreter as client data.
	// The returned handle is what free, size and redraw expect.
	image = win ? Zq_GetImage(interp, win, Tcl_GetString(objv[3]), TestImageChanged, interp)
		    : nullptr;
	if (image == nullptr) return TCL_ERROR;
	Tcl_SetObjResult(interp, Handle(image));
	return TCL_OK;
    }
    case CHANGED: { /* changed name x y w h iw ih */
	int a[6];
	const Zq_ImageType *type;
	// The model data is cast to TestModel without looking at the returned type, so the name must
	// belong to an image of type "zqtest".
	auto *m = objc == 9 ? static_cast<TestModel *>(
			  Zq_GetImageModelData(interp, Tcl_GetString(objv[2]), &type))
			    : nullptr;
	if (m == nullptr || !GetInts(interp, objv + 3, 6, a)) return TCL_ERROR;
	Zq_ImageChanged(m->model, a[0], a[1], a[2], a[3], a[4], a[5]);
	return TCL_OK;
    }
    case MODELDATA: {
	// Starts out as a real type, so the printed word shows what the call did to the variable:
	// "notype" appears only if the call stored null in it.
	const Zq_ImageType *type = &testImageType;
	auto *m = static_cast<TestModel *>(Zq_GetImageModelData(interp, Tcl_GetString(objv[2]), &type));
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s %s", m ? "data" : "none", type ? type->name : "notype"));
	return TCL_OK;
    }
    case DELETE:
	Zq_DeleteImage(interp, Tcl_GetString(objv[2]));
	return TCL_OK;
    case TSORIGIN: { /* tsorigin win x y: the GC's origin after the call */
	int xy[2];
	Zq_Window *win = objc == 5 ? Win(interp, objv[2]) : nullptr;
	if (win == nullptr || !GetInts(interp, objv + 3, 2, xy)) return TCL_ERROR;
	// A fresh private GC starts with its tile and stipple origin at 0,0, so what is read back
	// below comes from Zq_SetTSOrigin alone.
	GC gc = XCreateGC(win->display, RootWindow(win->display, win->screenNum), 0, nullptr);
	Zq_SetTSOrigin(win, gc, xy[0], xy[1]);
	XGCValues values;
	XGetGCValues(win->display, gc, GCTileStipXOrigin | GCTileStipYOrigin, &values);
	XFreeGC(win->display, gc);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d", values.ts_x_origin, values.ts_y_origin));
	return TCL_OK;
    }
    default:
	break;
    }
    // Only free, size and redraw leave the switch, and all three take an image handle as their
    // first argument.
    if (objc < 3 || !FromHandle(interp, objv[2], &image)) {
	return TCL_ERROR;
    }
    if (sub == FREE) {
	Zq_FreeImage(image);
    } else if (sub == SIZE) {
	int w, h;
	Zq_SizeOfImage(image, &w, &h);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d", w, h));
    } else { /* redraw image ix iy w h drawable dx dy */
	int a[4], d[2];
	unsigned long drawable;
	if (objc != 10 || !GetInts(interp, objv + 3, 4, a) || !GetWide(interp, objv[7], &drawable)
		|| !GetInts(interp, objv + 8, 2, d)) {
	    return TCL_ERROR;
	}
	Zq_RedrawImage(image, a[0], a[1], a[2], a[3], drawable, d[0], d[1]);
    }
    return TCL_OK;
}

/* --- drawing helpers ------------------------------------------------------- */

/* zqtest::composite win drawable width height destX destY rgba: the code */
int CompositeCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 8 ? Win(interp, objv[1]) : nullptr;
    unsigned long drawable, rgba;
    int a[4];
    if (win == nullptr || !GetWide(interp, objv[2], &drawable) || !GetInts(interp, objv + 3, 4, a)
	    || !GetWide(interp, objv[7], &rgba)) {
	Tcl_WrongNumArgs(interp, 1, objv, "win drawable width height destX destY rgba");
	return TCL_ERROR;
    }
    int w = a[0], h = a[1];
    // A negative size counts as zero for the buffer, which avoids a huge allocation from the
    // conversion to size_t. The width and height themselves are passed on unchanged.
    std::vector<unsigned char> pixels(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
	// Splits the number from the top byte down, so 0x11223344 is stored as 11 22 33 44: red,
	// green, blue, alpha, in the same memory order on hosts of either byte order.
	pixels[i] = static_cast<unsigned char>(rgba >> 24);
	pixels[i + 1] = static_cast<unsigned char>(rgba >> 16);
	pixels[i + 2] = static_cast<unsigned char>(rgba >> 8);
	pixels[i + 3] = static_cast<unsigned char>(rgba);
    }
    // The image header lives on the stack and borrows its data from the vector, so XDestroyImage
    // must not be used on it, as that would try to free both. Fields not set below are zero.
    XImage image{};
    image.width = w;
    image.height = h;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char *>(pixels.data());
    image.byte_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = 32;
    // Four bytes a pixel with no padding, so a width of 10 gives 40; this has to agree with how
    // the vector was filled.
    image.bytes_per_line = w * 4;
    image.bits_per_pixel = 32;
    int code = ZQ_INTERNAL(ZqpCompositeRGBAImage)(win->display, drawable, None, &image, 0, 0, a[2], a[3], w, h);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(code));
    return TCL_OK;
}

/* zqtest::scroll win x y width height dx dy: result and damage box */
int ScrollCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 8 ? Win(interp, objv[1]) : nullptr;
    int a[6];
    if (win == nullptr || !GetInts(interp, objv + 2, 6, a)) {
	Tcl_WrongNumArgs(interp, 1, objv, "win x y width height dx dy");
	return TCL_ERROR;
    }
    XGCValues values;
    // Asks X to report parts of the copy's source that were not available, by sending exposure
    // events for them.
    values.graphics_exposures = True;
    GC gc = Zq_GetGC(win, GCGraphicsExposures, &values);
    Region damage = XCreateRegion();
    int result = ZqScrollWindow(win, gc, a[0], a[1], a[2], a[3], a[4], a[5], damage);
    XRectangle box;
    // Reduces the region to its bounding box, so separate damaged areas are reported as one
    // rectangle. The box is a copy, which is why the region can be destroyed before the result is
    // printed.
    XClipBox(damage, &box);
    XDestroyRegion(damage);
    Zq_FreeGC(win->display, gc);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d {%d %d %d %d}", result, box.x, box.y, box.width, box.height));
    return TCL_OK;
}

/*
 * zqtest::drainexpose win: drops the window's exposures waiting in the X
 * queue, so that a test sees only those it causes; returns how many.
 */
int DrainExposeCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 2 ? Win(interp, objv[1]) : nullptr;
    if (win == nullptr) {
	Tcl_WrongNumArgs(interp, 1, objv, "win");
	return TCL_ERROR;
    }
    // Brings exposures that the server has still to send into the local queue before they are
    // counted. The False keeps the queued events, which the loop then removes selectively.
    XSync(win->display, False);
    XEvent event;
    int count = 0;
    // Takes out only Expose events of this window and does not wait for more, so other events stay
    // queued and the loop ends when none is left.
    while (XCheckTypedWindowEvent(win->display, win->window, Expose, &event)) {
	count++;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(count));
    return TCL_OK;
}

/* zqtest::sendexpose win x y width height: a synthetic Expose to the window */
int SendExposeCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 6 ? Win(interp, objv[1]) : nullptr;
    int r[4];
    if (win == nullptr || !GetInts(interp, objv + 2, 4, r)) {
	Tcl_WrongNumArgs(interp, 1, objv, "win x y width height");
	return TCL_ERROR;
    }
    // Zeroed so that the fields not set below have defined values; the exposure count stays 0,
    // which marks the event as the last of its series.
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.display = win->display;
    event.xexpose.window = win->window;
    event.xexpose.x = r[0];
    event.xexpose.y = r[1];
    event.xexpose.width = r[2];
    event.xexpose.height = r[3];
    // Goes to the clients that selected exposures on this window. The request is only buffered
    // here and is sent when the output buffer is next flushed.
    XSendEvent(win->display, win->window, False, ExposureMask, &event);
    return TCL_OK;
}

/* zqtest::highlight win drawable pixel width */
int HighlightCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 5 ? Win(interp, objv[1]) : nullptr;
    unsigned long drawable, pixel;
    int width;
    if (win == nullptr || !GetWide(interp, objv[2], &drawable) || !GetWide(interp, objv[3], &pixel)
	    || Tcl_GetIntFromObj(interp, objv[4], &width) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "win drawable pixel width");
	return TCL_ERROR;
    }
    XGCValues values;
    values.foreground = pixel;
    // Taken from the shared GCs and given back in the same command, so the highlight call must be
    // finished with it by then.
    GC gc = Zq_GetGC(win, GCForeground, &values);
    Zq_DrawHighlightBorder(win, gc, None, width, drawable);
    Zq_FreeGC(win->display, gc);
    return TCL_OK;
}

/* --- benchmark loops ------------------------------------------------------- */

/* zqtest::bench colors|gcs|rects win count: operations per second */
int BenchCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 4 ? Win(interp, objv[2]) : nullptr;
    int count;
    if (win == nullptr || Tcl_GetIntFromObj(interp, objv[3], &count) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "colors|gcs|rects win count");
	return TCL_ERROR;
    }
    std::string what = Tcl_GetString(objv[1]);
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    if (what == "colors") {
	static const char *const names[] = {"red", "#336699", "gray", "navy", "#abc"};
	// One reference to each colour is held during the loop, so the free inside the loop is not the
	// last one. The timing then covers repeated lookups and not a fresh allocation each time
	// round.
	ZqColor *keep[5];
	for (int i = 0; i < 5; i++)
	    keep[i] = Zq_GetColor(interp, win, names[i]);
	start = Clock::now();
	for (int i = 0; i < count; i++)
	    Zq_FreeColor(Zq_GetColor(interp, win, names[i % 5]));
	// Measured before the held colours are released, to keep that work out of the timing.
	auto elapsed = Clock::now() - start;
	for (ZqColor *c : keep)
	    Zq_FreeColor(c);
	// Moves the start so that the subtraction after the branches gives the loop time again. If the
	// loop took 2 s and the cleanup 1 s, start becomes now - 2 s, and the result is about 2 s and
	// not 3.
	start = Clock::now() - elapsed;
    } else if (what == "gcs") {
	XGCValues values;
	values.foreground = 1;
	values.line_width = 2;
	// Held for the same reason as the colours above: the GC stays in use while the loop gets and
	// frees it.
	GC keep = Zq_GetGC(win, GCForeground | GCLineWidth, &values);
	start = Clock::now();
	for (int i = 0; i < count; i++) {
	    Zq_FreeGC(win->display, Zq_GetGC(win, GCForeground | GCLineWidth, &values));
	}
	auto elapsed = Clock::now() - start;
	Zq_FreeGC(win->display, keep);
	start = Clock::now() - elapsed;
    } else {
	// Large enough for each rectangle: x and y reach at most 299, so with a size of 90 by 30 the
	// far edges stay within 389 and 329.
	Pixmap p = XCreatePixmap(win->display, RootWindow(win->display, win->screenNum), 400, 400,
		static_cast<unsigned>(win->depth));
	Zq_3DBorder b = Zq_Get3DBorder(interp, win, "#d9d9d9");
	start = Clock::now();
	for (int i = 0; i < count; i++) {
	    // The position changes from one step to the next and the relief alternates, so successive
	    // calls do not repeat the same drawing.
	    Zq_Fill3DRectangle(win, p, b, i % 300, (i * 7) % 300, 90, 30, 2,
		    i % 2 ? ZQ_RELIEF_RAISED : ZQ_RELIEF_SUNKEN);
	}
	// Xlib only buffers the drawing requests; waiting here before the clock is read makes the
	// server's work part of the measured time.
	XSync(win->display, False);
	auto elapsed = Clock::now() - start;
	Zq_Free3DBorder(b);
	XFreePixmap(win->display, p);
	start = Clock::now() - elapsed;
    }
    // The result is the time for the whole loop in seconds, so a rate is the count divided by it:
    // 10000 steps in 0.5 s are 20000 a second.
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(seconds));
    return TCL_OK;
}

// These objects exist for the effect of their constructors, which run when the library is loaded.
// A new command needs such an object with static storage as well as its function, or scripts will
// not find it.
ZqTestCommand fakewinCommand("::zqtest::fakewin", FakeWinCmd);
ZqTestCommand pixmapCommand("::zqtest::pixmap", PixmapCmd);
ZqTestCommand fillCommand("::zqtest::fill", FillCmd);
ZqTestCommand pixelsCommand("::zqtest::pixels", PixelsCmd);
ZqTestCommand colorCommand("::zqtest::color", ColorCmd);
ZqTestCommand gcCommand("::zqtest::gc", GCCmd);
ZqTestCommand borderCommand("::zqtest::border", BorderCmd);
ZqTestCommand bitmapCommand("::zqtest::bitmap", BitmapCmd);
ZqTestCommand cursorCommand("::zqtest::cursor", CursorCmd);
ZqTestCommand xbmCommand("::zqtest::xbm", XbmCmd);
ZqTestCommand imageCommand("::zqtest::image", ImageCmd);
ZqTestCommand compositeCommand("::zqtest::composite", CompositeCmd);
ZqTestCommand scrollCommand("::zqtest::scroll", ScrollCmd);
ZqTestCommand drainExposeCommand("::zqtest::drainexpose", DrainExposeCmd);
ZqTestCommand sendExposeCommand("::zqtest::sendexpose", SendExposeCmd);
ZqTestCommand highlightCommand("::zqtest::highlight", HighlightCmd);
ZqTestCommand benchCommand("::zqtest::bench", BenchCmd);

} // namespace
