/*
 * winfo.cc --
 *
 *	The winfo command: questions about windows, screens, atoms and the
 *	display. Forty subcommands take one window; ten parse their own words.
 *
 *	Sections: window queries; queries with their own arguments; the
 *	command.
 */

#include "views.h"
#include "busy.h"

#include "errors.h"
#include "script_guard.h"
#include "display.h"
#include "platform.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

/* ---------------------------------------------------------------- */
/* Window queries                                                    */

struct VisualClassName {
    int visualClass;
    const char *name;
};
const VisualClassName visualClassNames[] = {
	{PseudoColor, "pseudocolor"},
	{GrayScale, "grayscale"},
	{DirectColor, "directcolor"},
	{TrueColor, "truecolor"},
	{StaticColor, "staticcolor"},
	{StaticGray, "staticgray"},
};

// Returns null for a class that is not in the table; the callers put "unknown" in its place. The
// field is called c_class because class is a keyword in C++.
const char *VisualClassOf(Visual *visual)
{
    for (const VisualClassName &entry : visualClassNames) {
	if (entry.visualClass == visual->c_class) {
	    return entry.name;
	}
    }
    return nullptr;
}

Tcl_Obj *VisualClassObj(Visual *visual)
{
    const char *name = VisualClassOf(visual);
    return Tcl_NewStringObj(name ? name : "unknown", -1);
}

// Null gives the empty string, which is how a window without a parent, or a point with no window
// under it, is answered.
Tcl_Obj *PathObj(Zq_Window *win)
{
    return Tcl_NewStringObj(win && win->pathName ? win->pathName : "", -1);
}

Tcl_Obj *IntObj(long value)
{
    return Tcl_NewWideIntObj(value);
}

/* The nearest window from win upwards that tops a window hierarchy. */
Zq_Window *HierarchyTop(Zq_Window *win)
{
    while (win != nullptr && !(win->flags & ZQ_TOP_HIERARCHY)) {
	win = win->parentPtr;
    }
    return win;
}

void PointerCoords(Zq_Window *win, int *xPtr, int *yPtr)
{
    *xPtr = *yPtr = -1;
    // Without a hierarchy top both coordinates stay at -1.
    if (Zq_Window *top = HierarchyTop(win)) {
	ZqGetPointerCoords(top, xPtr, yPtr);
    }
}

Tcl_Obj *ChildrenObj(Zq_Window *win)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // Follows the sibling links, so the answer lists children from the lowest to the highest in
    // stacking order. Anonymous windows are left out.
    for (Zq_Window *child = win->childList; child; child = child->nextPtr) {
	if (!(child->flags & ZQ_ANONYMOUS_WINDOW)) {
	    Tcl_ListObjAppendElement(nullptr, list, PathObj(child));
	}
    }
    return list;
}

bool Viewable(Zq_Window *win)
{
    // The window and its ancestors up to the nearest hierarchy top must be mapped. What lies above
    // that top does not count, so a child of a mapped top-level is viewable even when the main
    // window is not mapped.
    for (Zq_Window *w = win; w != nullptr; w = w->parentPtr) {
	if (!(w->flags & ZQ_MAPPED)) {
	    return false;
	}
	if (w->flags & ZQ_TOP_HIERARCHY) {
	    return true;
	}
    }
    return true;
}

/*
 * The geometry manager's name: a manager record begins with its name, the
 * one field this command reads.
 */
const char *ManagerName(Zq_Window *win)
{
    return win->geomMgrPtr ? win->geomMgrPtr->name : "";
}

int VRootPart(Zq_Window *win, int part)
{
    int values[4] = {0, 0, 0, 0};
    Zq_GetVRootGeometry(win, &values[0], &values[1], &values[2], &values[3]);
    return values[part];
}

// These values index the array in VRootPart, so their order must match the order in which
// Zq_GetVRootGeometry is given its outputs: x, y, width, height.
enum {
    VROOT_X,
    VROOT_Y,
    VROOT_WIDTH,
    VROOT_HEIGHT
};

int RootPart(Zq_Window *win, bool wantY)
{
    int x = 0, y = 0;
    Zq_GetRootCoords(win, &x, &y);
    return wantY ? y : x;
}

/*
 * Answers the one-window subcommand number index about win: the result,
 * or null with the message set.
 */
Tcl_Obj *WindowQuery(Tcl_Interp *interp, int index, Zq_Window *win)
{
    Screen *screen = Zq_Screen(win);
    int x = 0, y = 0;
    // The case numbers are positions in winfoOptions, so inserting or moving a name there means
    // renumbering here. ZqWinfoObjCmd passes only 0 to 39.
    switch (index) {
    case 0: return IntObj(win->visual->map_entries);
    case 1: return ChildrenObj(win);
    case 2: return Tcl_NewStringObj(win->classUid ? win->classUid : "", -1);
    case 3: return Tcl_NewBooleanObj(ZqpCmapStressed(win, Zq_Colormap(win)));
    case 4: return IntObj(win->depth);
    case 5:
	// Brings the top-level's recorded place up to date before x and y are read; the x and y
	// subcommands do the same.
	ZqpUpdateToplevelPlace(win);
	return Tcl_ObjPrintf("%dx%d+%d+%d", Zq_Width(win), Zq_Height(win), Zq_X(win), Zq_Y(win));
    case 6: return IntObj(Zq_Height(win));
    case 7:
	/* Making it exist may send an owed <Configure>, whose bindings may destroy it. */
	if (!ZqMakeWindowExistFor(interp, win)) {
	    return nullptr;
	}
	return Tcl_ObjPrintf("0x%lx", static_cast<unsigned long>(win->window));
    case 8: return Tcl_NewBooleanObj(win->flags & ZQ_MAPPED);
    case 9: return Tcl_NewStringObj(ManagerName(win), -1);
    case 10: return Tcl_NewStringObj(win->nameUid ? win->nameUid : "", -1);
    case 11: return PathObj(win->parentPtr);
    case 12: PointerCoords(win, &x, &y); return IntObj(x);
    case 13: PointerCoords(win, &x, &y); return IntObj(y);
    case 14: {
	PointerCoords(win, &x, &y);
	Tcl_Obj *pair[2] = {IntObj(x), IntObj(y)};
	return Tcl_NewListObj(2, pair);
    }
    case 15: return IntObj(win->reqHeight);
    case 16: return IntObj(win->reqWidth);
    case 17: return IntObj(RootPart(win, false));
    case 18: return IntObj(RootPart(win, true));
    case 19: return Tcl_ObjPrintf("%s.%d", Zq_DisplayName(win), win->screenNum);
    case 20: return IntObj(DefaultVisualOfScreen(screen)->map_entries);
    case 21: return IntObj(DefaultDepthOfScreen(screen));
    case 22: return IntObj(HeightOfScreen(screen));
    case 23: return IntObj(WidthOfScreen(screen));
    case 24: return IntObj(HeightMMOfScreen(screen));
    case 25: return IntObj(WidthMMOfScreen(screen));
    case 26: return VisualClassObj(DefaultVisualOfScreen(screen));
    case 27:
	ZqGetServerInfo(interp, win);
	// ZqGetServerInfo leaves its answer in the interpreter. Returning that same object lets the
	// caller set it as the result like any other.
	return Tcl_GetObjResult(interp);
    case 28: return PathObj(HierarchyTop(win));
    case 29: return Tcl_NewBooleanObj(Viewable(win));
    case 30: return VisualClassObj(win->visual);
    case 31: return Tcl_ObjPrintf("0x%x",
	    static_cast<unsigned>(XVisualIDFromVisual(win->visual)));
    case 32: return IntObj(VRootPart(win, VROOT_HEIGHT));
    case 33: return IntObj(VRootPart(win, VROOT_WIDTH));
    case 34: return IntObj(VRootPart(win, VROOT_X));
    case 35: return IntObj(VRootPart(win, VROOT_Y));
    case 36: return IntObj(Zq_Width(win));
    case 37: ZqpUpdateToplevelPlace(win); return IntObj(Zq_X(win));
    case 38: ZqpUpdateToplevelPlace(win); return IntObj(Zq_Y(win));
    // Reached for index 39, isdark. A nonzero return means that the appearance could not be found
    // out, which is an error and not a "no".
    default: {
	int dark = 0;
	if (ZqpWindowIsDark(win, &dark) != 0) {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "ISDARK", win->pathName},
		    "could not determine appearance of %s", win->pathName);
	    return nullptr;
	}
	return Tcl_NewBooleanObj(dark);
    }
    }
}

/* ---------------------------------------------------------------- */
/* Queries with their own arguments                                  */

/* The words after the subcommand, with the display's window found. */
struct OwnArgs {
    Tcl_Interp *interp;
    Zq_Window *win; /* the main window, or the -displayof window */
    Tcl_Size objc;  /* words left after the subcommand (and -displayof) */
    // Starts at the first word after the subcommand and any -displayof pair; RunDisplayOfQuery has
    // checked the count, so the procedures index it without further tests.
    Tcl_Obj *const *objv;
};

int AtomQuery(OwnArgs &a)
{
    Atom atom = Zq_InternAtom(a.win, Tcl_GetString(a.objv[0]));
    Tcl_SetObjResult(a.interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(atom)));
    return TCL_OK;
}

int AtomnameQuery(OwnArgs &a)
{
    Tcl_WideInt id = 0;
    if (Tcl_GetWideIntFromObj(a.interp, a.objv[0], &id) != TCL_OK) {
	return TCL_ERROR;
    }
    const char *name = Zq_GetAtomName(a.win, static_cast<Atom>(id));
    // An unknown id is reported by this special name instead of null, so it has to be compared as
    // text.
    if (std::strcmp(name, "?bad atom?") == 0) {
	const char *text = Tcl_GetString(a.objv[0]);
	ZqSetError(a.interp, {"ZQ", "LOOKUP", "ATOM", text}, "no atom exists with id \"%s\"",
		text);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(a.interp, Tcl_NewStringObj(name, -1));
    return TCL_OK;
}

int ContainingQuery(OwnArgs &a)
{
    int x = 0, y = 0;
    // The coordinates are screen distances and not only plain integers; a.win supplies the screen
    // for converting units.
    if (Zq_GetPixels(a.interp, a.win, Tcl_GetString(a.objv[0]), &x) != TCL_OK
	    || Zq_GetPixels(a.interp, a.win, Tcl_GetString(a.objv[1]), &y) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(a.interp, PathObj(Zq_CoordsToWindow(x, y, a.win)));
    return TCL_OK;
}

int InterpsQuery(OwnArgs &a)
{
    return ZqGetInterpNames(a.interp, a.win);
}

int PathnameQuery(OwnArgs &a)
{
    const char *text = Tcl_GetString(a.objv[0]);
    Window id = None;
    if (ZqpScanWindowId(a.interp, text, &id) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *found = Zq_IdToWindow(a.win->display, id);
    // The id is looked up across the whole display connection, which several applications may
    // share. Comparing mainPtr keeps windows of the others from being reported.
    if (found == nullptr || found->mainPtr != a.win->mainPtr) {
	ZqSetError(a.interp, {"ZQ", "LOOKUP", "WINDOW", text},
		"window id \"%s\" does not exist in this application", text);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(a.interp, PathObj(found));
    return TCL_OK;
}

/* The displayof queries: their procedure and the words they need. */
struct DisplayOfQuery {
    int (*proc)(OwnArgs &);
    Tcl_Size words;
    const char *usage;
};
// Entry n answers subcommand 40 + n, so the order must follow atom, atomname, containing, interps,
// pathname in winfoOptions.
const DisplayOfQuery displayOfQueries[] = {
	{AtomQuery, 1, "?-displayof window? name"},
	{AtomnameQuery, 1, "?-displayof window? id"},
	{ContainingQuery, 2, "?-displayof window? rootX rootY"},
	{InterpsQuery, 0, "?-displayof window?"},
	{PathnameQuery, 1, "?-displayof window? id"},
};

int RunDisplayOfQuery(Tcl_Interp *interp, Zq_Window *mainWin, const DisplayOfQuery &query,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Skips "winfo" and the subcommand. For "winfo containing -displayof .a 10 20" objc is 6, so 4
    // words are left; -displayof uses 2, and the remaining 2 match what ContainingQuery needs.
    OwnArgs args{interp, mainWin, objc - 2, objv + 2};
    Tcl_Size used = ZqGetDisplayOf(interp, args.objc, args.objv, &args.win);
    if (used < 0) {
	return TCL_ERROR;
    }
    args.objc -= used;
    args.objv += used;
    if (args.objc != query.words) {
	Tcl_WrongNumArgs(interp, 2, objv, query.usage);
	return TCL_ERROR;
    }
    return query.proc(args);
}

int ExistsQuery(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *const objv[])
{
    // The null interpreter keeps a failed lookup from leaving a message, since a missing window is
    // a valid answer here. A window found while it is being destroyed counts as missing too.
    Zq_Window *win = Zq_NameToWindow(nullptr, Tcl_GetString(objv[2]), mainWin);
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(win && !(win->flags & ZQ_ALREADY_DEAD)));
    return TCL_OK;
}

int FpixelsQuery(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *number)
{
    double mm = 0.0;
    if (Zq_GetScreenMM(interp, win, Tcl_GetString(number), &mm) != TCL_OK) {
	return TCL_ERROR;
    }
    Screen *screen = Zq_Screen(win);
    // Converts millimetres with the screen's horizontal resolution and keeps the fraction. On a
    // screen 1920 pixels and 508 mm wide, 25.4 mm gives 25.4 * 1920 / 508 = 96.0.
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(mm * WidthOfScreen(screen) / WidthMMOfScreen(screen)));
    return TCL_OK;
}

int PixelsQuery(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *number)
{
    int pixels = 0;
    if (Zq_GetPixels(interp, win, Tcl_GetString(number), &pixels) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(pixels));
    return TCL_OK;
}

int RgbQuery(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *colorName)
{
    ZqColor *color = Zq_AllocColorFromObj(interp, win, colorName);
    if (color == nullptr) {
	return TCL_ERROR;
    }
    // The cast relies on ZqColor beginning with its XColor. The channels are 16-bit, 0 to 65535,
    // and are formatted before the colour is released.
    const XColor *xcolor = reinterpret_cast<const XColor *>(color);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%d %d %d", xcolor->red, xcolor->green, xcolor->blue));
    Zq_FreeColor(color);
    return TCL_OK;
}

int VisualsAvailableQuery(Tcl_Interp *interp, Zq_Window *win, bool includeIds)
{
    XVisualInfo pattern{};
    pattern.screen = win->screenNum;
    int count = 0;
    XVisualInfo *visuals = XGetVisualInfo(win->display, VisualScreenMask, &pattern, &count);
    if (visuals == nullptr || count == 0) {
	if (visuals) {
	    XFree(visuals);
	}
	ZqSetError(interp, {"ZQ", "VISUAL", "NONE"}, "can't find any visuals for screen");
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int i = 0; i < count; i++) {
	const char *name = VisualClassOf(visuals[i].visual);
	// An element reads like "truecolor 24", or "truecolor 24 0x21" with ids. A visual of unknown
	// class is listed without its depth.
	std::string text = name ? std::string(name) + " " + std::to_string(visuals[i].depth)
				: "unknown";
	if (includeIds) {
	    // Large enough for a 64-bit id: the space and 0x, 16 hex digits and the final null take 20
	    // bytes.
	    char id[32];
	    std::snprintf(id, sizeof id, " 0x%lx", static_cast<unsigned long>(visuals[i].visualid));
	    text += id;
	}
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(text.c_str(), -1));
    }
    XFree(visuals);
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/*
 * The subcommands from exists on, which take a window and a value: the
 * usage texts, for word counts other than 4 (exists: 3; visualsavailable:
 * 3 or 4).
 */
int WindowValueQuery(Tcl_Interp *interp, Zq_Window *mainWin, int index, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    static const char *const usages[] = {"window", "window number", "window number",
	    "window colorName", "window ?includeids?"};
    const char *usage = usages[index - 45];
    // visualsavailable accepts a fourth word only if it is exactly "includeids"; an abbreviation
    // gets the usage message.
    bool countOk = index == 45 ? objc == 3
	    : index == 49      ? (objc == 3 || (objc == 4 && std::strcmp(Tcl_GetString(objv[3]), "includeids") == 0))
			       : objc == 4;
    if (!countOk) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    // Must come before the lookup below, which would turn a missing window into an error instead
    // of the answer 0.
    if (index == 45) {
	return ExistsQuery(interp, mainWin, objv);
    }
    Zq_Window *win = nullptr;
    // Keeps the window found in the word itself, so a later query with the same value can skip the
    // search by name.
    if (ZqGetWindowFromObj(interp, mainWin, objv[2], &win) != TCL_OK) {
	return TCL_ERROR;
    }
    switch (index) {
    case 46: return FpixelsQuery(interp, win, objv[3]);
    case 47: return PixelsQuery(interp, win, objv[3]);
    case 48: return RgbQuery(interp, win, objv[3]);
    // Index 49. A count of 4 can only mean includeids, because the check above let no other fourth
    // word through.
    default: return VisualsAvailableQuery(interp, win, objc == 4);
    }
}

/* ---------------------------------------------------------------- */
/* The command                                                       */

struct WinfoOption {
    const char *name;
};
// Positions are the link to the code: 0 to 39 go to WindowQuery, 40 to 44 to displayOfQueries and
// 45 to 49 to WindowValueQuery. An exact name wins over longer ones, so "visual" works beside
// "visualid", while "vis" is ambiguous.
const WinfoOption winfoOptions[] = {
	{"cells"},
	{"children"},
	{"class"},
	{"colormapfull"},
	{"depth"},
	{"geometry"},
	{"height"},
	{"id"},
	{"ismapped"},
	{"manager"},
	{"name"},
	{"parent"},
	{"pointerx"},
	{"pointery"},
	{"pointerxy"},
	{"reqheight"},
	{"reqwidth"},
	{"rootx"},
	{"rooty"},
	{"screen"},
	{"screencells"},
	{"screendepth"},
	{"screenheight"},
	{"screenwidth"},
	{"screenmmheight"},
	{"screenmmwidth"},
	{"screenvisual"},
	{"server"},
	{"toplevel"},
	{"viewable"},
	{"visual"},
	{"visualid"},
	{"vrootheight"},
	{"vrootwidth"},
	{"vrootx"},
	{"vrooty"},
	{"width"},
	{"x"},
	{"y"},
	{"isdark"},
	{"atom"},
	{"atomname"},
	{"containing"},
	{"interps"},
	{"pathname"},
	{"exists"},
	{"fpixels"},
	{"pixels"},
	{"rgb"},
	{"visualsavailable"},
	{nullptr},
};
// Counts the null entry that ends the table as well. It catches an added or dropped name, but not
// two that changed places.
static_assert(std::size(winfoOptions) == 51, "winfo has 50 subcommands");

// Both bounds must move with the table. WindowValueQuery and its usage list also use 45 to 49 as
// plain numbers.
constexpr int kFirstDisplayOf = 40;
constexpr int kFirstWindowValue = 45;

} // namespace

int ZqWinfoObjCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], winfoOptions, sizeof(WinfoOption),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    /* Through the interpreter, so a stale client data is never followed. */
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return TCL_ERROR;
    }
    // The higher range is tested first, so the next test sees at most 44 and its table index stays
    // within 0 to 4. Both groups check their own word counts, which is why the test for exactly 3
    // words comes after them.
    if (index >= kFirstWindowValue) {
	return WindowValueQuery(interp, mainWin, index, objc, objv);
    }
    if (index >= kFirstDisplayOf) {
	return RunDisplayOfQuery(interp, mainWin, displayOfQueries[index - kFirstDisplayOf],
		objc, objv);
    }
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "window");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = WindowQuery(interp, index, win);
    // Null means that WindowQuery has already left its message, so the result must not be
    // replaced.
    if (result == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
