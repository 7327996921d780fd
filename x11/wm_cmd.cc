/*
 * wm_cmd.cc --
 *
 *	The wm command: dispatch, and the subcommands that shape how the
 *	window manager decorates, sizes and places a top-level. The state,
 *	relation, icon and protocol subcommands are in wm_cmd_state.cc.
 *
 *	Sections: helpers; aspect to command; focusmodel to group; icons;
 *	sizes; positionfrom to title; dispatch.
 */

#include "wm.h"

#include "../core/display.h"
#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"
#include "../core/subcommand.h"
#include "../core/widget_utils.h"
#include "../core/window.h"
#include "../core/x_limits.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

/* ---------------------------------------------------------------- */
/* Helpers                                                           */

char *CopyString(Tcl_Obj *obj)
{
    // The byte length comes from Tcl, and the extra byte brings the terminating NUL along with the
    // text. The copy comes from Tcl_Alloc, so whoever replaces it must release it with Tcl_Free,
    // as the setters for client, group, iconname and title do.
    Tcl_Size length = 0;
    const char *s = Tcl_GetStringFromObj(obj, &length);
    char *copy = static_cast<char *>(Tcl_Alloc(static_cast<size_t>(length) + 1));
    std::memcpy(copy, s, static_cast<size_t>(length) + 1);
    return copy;
}

// Last step of the setters that change size, position or size hints. They validate first and store
// the new values in the record, so the update works from a complete set; a rejected command
// returns before getting here.
void ScheduleUpdate(ZqWmInfo *wmPtr)
{
    ZqWmScheduleUpdate(wmPtr, true);
}

// Yields None until a wrapper exists. Callers that hand the result to Xlib therefore check
// ZqWmMappedBefore or call ZqWmCreateWrapper first.
Window WrapperOf(ZqWmInfo *wmPtr)
{
    return wmPtr->wrapperPtr ? wmPtr->wrapperPtr->window : None;
}

/* ---------------------------------------------------------------- */
/* aspect, attributes, client, colormapwindows, command              */

int AspectCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	// The stored ratio counts only while PAspect is set. Without the flag the result stays empty,
	// whatever numbers are still in the record.
	if (wmPtr->sizeHintsFlags & PAspect) {
	    Tcl_SetObjResult(interp, ZqNewIntList({wmPtr->minAspect.x, wmPtr->minAspect.y, wmPtr->maxAspect.x, wmPtr->maxAspect.y}));
	}
	return TCL_OK;
    }
    if (objc != 7) {
	return ZqWmUsage(interp, objv, "window ?minNumer minDenom maxNumer maxDenom?");
    }
    // Only the first of the four words is tested for emptiness, yet all four must be present
    // because of the count check above. Clearing drops the flag and leaves the old numbers unused.
    if (ZqWmIsEmpty(objv[3])) {
	wmPtr->sizeHintsFlags &= ~PAspect;
    } else {
	int v[4];
	if (ZqGetInts(interp, objv + 3, 4, v) != TCL_OK) {
	    return TCL_ERROR;
	}
	// Each pair is a fraction, so a zero or negative term has no usable meaning. The test runs
	// before anything is stored, so a bad value leaves the previous limits in force.
	if (v[0] <= 0 || v[1] <= 0 || v[2] <= 0 || v[3] <= 0) {
	    ZqSetError(interp, {"ZQ", "VALUE", "ASPECT"}, "aspect number can't be <= 0");
	    return TCL_ERROR;
	}
	wmPtr->minAspect = {v[0], v[1]};
	wmPtr->maxAspect = {v[2], v[3]};
	wmPtr->sizeHintsFlags |= PAspect;
    }
    ScheduleUpdate(wmPtr);
    return TCL_OK;
}

// These values are indexes into attributeNames: Tcl_GetIndexFromObj returns a position in that
// array, and it is passed on as the attribute. Both lists must keep the same order.
enum Attribute {
    ATT_ALPHA,
    ATT_FULLSCREEN,
    ATT_TOPMOST,
    ATT_TYPE,
    ATT_ZOOMED
};
// The closing nullptr ends both the Tcl lookup and the loop in AttributesCmd that lists all
// attributes.
const char *const attributeNames[] = {"-alpha", "-fullscreen", "-topmost", "-type",
	"-zoomed", nullptr};

// Reads mostly from wmPtr->attributes, while SetAttribute writes to wmPtr->reqState. A value just
// requested therefore need not read back at once; pending opacity is the exception. ATT_ZOOMED is
// handled by the default case, so a new attribute needs its own case here.
Tcl_Obj *AttributeValue(Zq_Window *win, int which)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    switch (which) {
    case ATT_ALPHA:
	/* Opacity asked for before the first map reads back as asked. */
	return Tcl_NewDoubleObj(wmPtr->alphaPending ? wmPtr->reqState.alpha
						    : wmPtr->attributes.alpha);
    case ATT_FULLSCREEN: return Tcl_NewBooleanObj(wmPtr->attributes.fullscreen);
    case ATT_TOPMOST: return Tcl_NewBooleanObj(wmPtr->attributes.topmost);
    case ATT_TYPE: return ZqWmGetWindowTypes(win);
    default: return Tcl_NewBooleanObj(wmPtr->attributes.zoomed);
    }
}

// Records the request in reqState and then passes it on; wmPtr->attributes is not touched here.
// The value is converted before any field is written, so a malformed one changes nothing.
int SetAttribute(Zq_Window *win, Tcl_Interp *interp, int which, Tcl_Obj *value)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (which == ATT_ALPHA) {
	double alpha = 0;
	if (Tcl_GetDoubleFromObj(interp, value, &alpha) != TCL_OK) {
	    return TCL_ERROR;
	}
	// Out-of-range opacity is clamped, not refused: 1.7 is stored as 1.0 and -0.2 as 0.0.
	wmPtr->reqState.alpha = std::clamp(alpha, 0.0, 1.0);
	/* Kept for the first map when there is no wrapper to carry it yet. */
	wmPtr->alphaPending = true;
	ZqWmPublishOpacity(win);
	return TCL_OK;
    }
    if (which == ATT_TYPE) {
	return ZqWmSetWindowTypes(interp, win, value);
    }
    int flag = 0;
    if (Tcl_GetBooleanFromObj(interp, value, &flag) != TCL_OK) {
	return TCL_ERROR;
    }
    if (which == ATT_FULLSCREEN) {
	wmPtr->reqState.fullscreen = flag;
	ZqWmNetStateMessage(win, Zq_InternAtom(win, "_NET_WM_STATE_FULLSCREEN"), flag);
    } else if (which == ATT_TOPMOST) {
	wmPtr->reqState.topmost = flag;
	ZqWmNetStateMessage(win, Zq_InternAtom(win, "_NET_WM_STATE_ABOVE"), flag);
    } else {
	// The last branch stands for ATT_ZOOMED. The window manager protocol has a separate maximized
	// state for each axis, so a full zoom takes two messages carrying the same flag.
	wmPtr->reqState.zoomed = flag;
	ZqWmNetStateMessage(win, Zq_InternAtom(win, "_NET_WM_STATE_MAXIMIZED_VERT"), flag);
	ZqWmNetStateMessage(win, Zq_InternAtom(win, "_NET_WM_STATE_MAXIMIZED_HORZ"), flag);
    }
    return TCL_OK;
}

int AttributesCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Runs ahead of every form of the command, so the queries below read the attributes after this
    // refresh.
    ZqWmUpdateNetState(win->wmInfoPtr);
    if (objc == 3) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	// Builds one flat list in which each name is followed by its value, the same shape the setting
	// form accepts.
	for (int i = 0; attributeNames[i]; i++) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(attributeNames[i], -1));
	    Tcl_ListObjAppendElement(nullptr, list, AttributeValue(win, i));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    int which = 0;
    if (objc == 4) {
	if (Tcl_GetIndexFromObj(interp, objv[3], attributeNames, "attribute", 0,
		    &which)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, AttributeValue(win, which));
	return TCL_OK;
    }
    // Three words come before the options, so complete name and value pairs make objc odd. For
    // example, two pairs give 3 + 4 = 7, while a name missing its value gives an even count. The
    // single-name query with objc 4 has already returned.
    if (objc % 2 == 0) {
	return ZqWmUsage(interp, objv, "window ?-attribute ?value ...??");
    }
    // Pairs are applied from left to right as they are parsed. An error in a later pair stops the
    // loop but does not undo the earlier ones.
    for (Tcl_Size i = 3; i < objc; i += 2) {
	if (Tcl_GetIndexFromObj(interp, objv[i], attributeNames, "attribute", 0,
		    &which)
			!= TCL_OK
		|| SetAttribute(win, interp, which, objv[i + 1]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

int ClientCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if (wmPtr->clientMachine) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(wmPtr->clientMachine, -1));
	}
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?name?");
    }
    // The old name goes in both remaining cases, clearing and replacing. The pointer is reset
    // straight away so that the early return for an empty name leaves no stale pointer in the
    // record.
    Tcl_Free(wmPtr->clientMachine);
    wmPtr->clientMachine = nullptr;
    if (ZqWmIsEmpty(objv[3])) {
	// Before the first map the record alone holds the name; the property on the wrapper is only
	// touched once the window has been mapped.
	if (ZqWmMappedBefore(wmPtr)) {
	    XDeleteProperty(win->display, WrapperOf(wmPtr),
		    Zq_InternAtom(win, "WM_CLIENT_MACHINE"));
	}
	return TCL_OK;
    }
    wmPtr->clientMachine = CopyString(objv[3]);
    if (ZqWmMappedBefore(wmPtr)) {
	ZqWmPublishClientMachine(win);
    }
    return TCL_OK;
}

int ColormapwindowsCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc != 3 && objc != 4) {
	return ZqWmUsage(interp, objv, "window ?windowList?");
    }
    // The property lives on the wrapper and refers to real X window ids, so the window and then
    // its wrapper must exist before either the query or the setting form can go on.
    if (!ZqWmMakeExist(interp, win, win)) {
	return TCL_ERROR;
    }
    ZqWmCreateWrapper(win);
    if (objc == 3) {
	Window *windows = nullptr;
	int count = 0;
	// A failed read means there is no list to report, which gives an empty result and not an
	// error.
	if (!XGetWMColormapWindows(win->display, WrapperOf(wmPtr), &windows, &count)) {
	    return TCL_OK;
	}
	// The setting form appends the wrapper as the last id when the script left the top-level out.
	// Dropping the last entry hides that addition: setting two child windows stores three ids, and
	// the query reports two.
	if (wmPtr->flags & WM_ADDED_TOPLEVEL_COLORMAP) {
	    count--;
	}
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (int i = 0; i < count; i++) {
	    Zq_Window *w = Zq_IdToWindow(win->display, windows[i]);
	    // A window known to this application is reported by path name. Any other id is shown in
	    // hexadecimal so that the entry is not lost.
	    Tcl_ListObjAppendElement(nullptr, list, w && w->pathName ? Tcl_NewStringObj(w->pathName, -1) : Tcl_ObjPrintf("0x%lx", static_cast<unsigned long>(windows[i])));
	}
	XFree(windows);
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    Tcl_Size count = 0;
    Tcl_Obj **elems = nullptr;
    if (Tcl_ListObjGetElements(interp, objv[3], &count, &elems) != TCL_OK) {
	return TCL_ERROR;
    }
    // All names are resolved and all windows created before the flags or the property change, so
    // an unknown name partway through leaves the earlier list in place.
    std::vector<Window> ids;
    bool gotToplevel = false;
    for (Tcl_Size i = 0; i < count; i++) {
	Zq_Window *w = nullptr;
	if (ZqGetWindowFromObj(interp, win, elems[i], &w) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (!ZqWmMakeExist(interp, win, w)) {
	    return TCL_ERROR;
	}
	// Remembers whether the script placed the top-level itself. If it did, its position in the
	// list is kept and nothing is appended.
	gotToplevel = gotToplevel || w == win;
	ids.push_back(w->window);
    }
    if (!gotToplevel) {
	// Appending at the end matters, because the query removes this entry simply by shortening the
	// count. The flag must be set and cleared together with the list it describes.
	ids.push_back(WrapperOf(wmPtr));
	wmPtr->flags |= WM_ADDED_TOPLEVEL_COLORMAP;
    } else {
	wmPtr->flags &= ~WM_ADDED_TOPLEVEL_COLORMAP;
    }
    wmPtr->flags |= WM_COLORMAPS_EXPLICIT;
    XSetWMColormapWindows(win->display, WrapperOf(wmPtr), ids.data(),
	    static_cast<int>(ids.size()));
    return TCL_OK;
}

int CommandCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if (wmPtr->cmdArgv) {
	    // Tcl_Merge quotes the words so that the result splits back into the same list. It returns
	    // an allocated string, which is freed once the result object has its own copy.
	    char *merged = Tcl_Merge(wmPtr->cmdArgc, wmPtr->cmdArgv);
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(merged, -1));
	    Tcl_Free(merged);
	}
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?value?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	if (wmPtr->cmdArgv) {
	    // Tcl_SplitList puts the pointer array and the strings in one block, so a single Tcl_Free
	    // releases all of it.
	    Tcl_Free(wmPtr->cmdArgv);
	    wmPtr->cmdArgv = nullptr;
	    wmPtr->cmdArgc = 0;
	    if (ZqWmMappedBefore(wmPtr)) {
		XDeleteProperty(win->display, WrapperOf(wmPtr),
			Zq_InternAtom(win, "WM_COMMAND"));
	    }
	}
	return TCL_OK;
    }
    Tcl_Size argc = 0;
    const char **argv = nullptr;
    // The new value is split before the old one is freed. A malformed list therefore returns an
    // error with the previous command still intact.
    if (Tcl_SplitList(interp, Tcl_GetString(objv[3]), &argc, &argv) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Free(wmPtr->cmdArgv);
    // The record takes ownership of the array from Tcl_SplitList, so it is not freed here. The
    // count and the pointer must change together, since Tcl_Merge relies on both.
    wmPtr->cmdArgc = argc;
    wmPtr->cmdArgv = argv;
    if (ZqWmMappedBefore(wmPtr)) {
	ZqWmPublishCommand(win);
    }
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* focusmodel, frame, geometry, grid, group                          */

int FocusmodelCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    // Tcl_GetIndexFromObjStruct steps through the table by sizeof(Row) and reads a string pointer
    // at offset 0, so the name must stay the first member.
    struct Row {
	const char *name;
	bool passive;
    };
    static const Row models[] = {{"active", false}, {"passive", true}, {nullptr, false}};
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(wmPtr->hints.input ? "passive" : "active", -1));
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?active|passive?");
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[3], models, sizeof(Row), "argument", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // The model maps directly onto the input hint: passive sets it to true and active to false.
    // The query above applies the same mapping in reverse.
    wmPtr->hints.input = models[index].passive;
    ZqWmPublishHints(win);
    return TCL_OK;
}

int FrameCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	return ZqWmUsage(interp, objv, "window");
    }
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    ZqWmUpdateFrame(wmPtr);
    // Prefers the window that the top-level was reparented into. Without one it falls back to the
    // top-level's own id, which may not exist yet and is then created below.
    Window id = wmPtr->reparent != None ? wmPtr->reparent : win->window;
    if (id == None) {
	if (!ZqWmMakeExist(interp, win, win)) {
	    return TCL_ERROR;
	}
	id = win->window;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("0x%zx", static_cast<size_t>(id)));
    return TCL_OK;
}

/* Reads the decimal number at p and moves p past it; a huge one saturates. */
long long ReadGeometryNumber(const char *&p)
{
    char *end = nullptr;
    long long value = std::strtoll(p, &end, 10);
    p = end;
    return value;
}

/*
 * Parses [=][WxH][±X±Y]; false on any other text. A size is bounded as
 * other window distances are (the window gets what the limits allow and
 * reports that); a position must be one X can place, as it is reported
 * back as given.
 */
bool ParseGeometry(const char *text, ZqWmInfo *wmPtr, int &width, int &height, int &x,
	int &y, int &flags, bool &gotPosition)
{
    // Worked example: "200x100-10+-5" gives width 200 and height 100. The '-' sets WM_NEGATIVE_X
    // with x = 10; the '+' clears WM_NEGATIVE_Y and the number after it makes y = -5. The sign
    // character picks the screen edge, and the number itself may also be negative.
    const char *p = text;
    if (*p == '=') p++;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (digit(*p)) {
	// Narrowing happens in stages: the read saturates at the long long range, the clamp brings the
	// value into int, and the last step applies the widget limit. An enormous size is thus bounded
	// and not wrapped.
	width = ZqBoundWidgetPixels(ZqClampToInt(ReadGeometryNumber(p)));
	// A width must come with a height, so "200", "200x" and "200x-5" are all refused.
	if (*p != 'x' || !digit(p[1])) return false;
	p++;
	height = ZqBoundWidgetPixels(ZqClampToInt(ReadGeometryNumber(p)));
    }
    gotPosition = false;
    // Text that ends here carries no position. x, y and the sign flags keep the values the caller
    // passed in.
    if (*p == '\0') {
	return true;
    }
    // Both axes are required once a position begins: "+10" alone fails on the second pass, where
    // neither sign is found.
    for (int axis = 0; axis < 2; axis++) {
	int bit = axis == 0 ? WM_NEGATIVE_X : WM_NEGATIVE_Y;
	if (*p == '-') flags |= bit;
	else if (*p == '+') flags &= ~bit;
	else return false;
	p++;
	if (!digit(*p) && *p != '-') return false;
	long long value = ReadGeometryNumber(p);
	// The value is refused if fitting it to the X coordinate range would change it, unlike a size,
	// which is quietly bounded.
	if (ZqXCoord(value) != value) return false;
	(axis == 0 ? x : y) = static_cast<int>(value);
    }
    (void)wmPtr;
    gotPosition = true;
    return *p == '\0';
}

int GeometryCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    ZqWmUpdateFrame(wmPtr);
    if (objc == 3) {
	int width = win->changes.width, height = win->changes.height;
	// With a grid, the size is reported in grid units, counted from the requested size. For
	// example, a width of 180 with reqWidth 100, widthInc 8 and reqGridWidth 20 gives (180 - 100)
	// / 8 + 20 = 30.
	if (wmPtr->gridWin) {
	    width = (width - win->reqWidth) / wmPtr->widthInc + wmPtr->reqGridWidth;
	    height = (height - win->reqHeight) / wmPtr->heightInc + wmPtr->reqGridHeight;
	}
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%dx%d%c%d%c%d", width, height, (wmPtr->flags & WM_NEGATIVE_X) ? '-' : '+', wmPtr->x, (wmPtr->flags & WM_NEGATIVE_Y) ? '-' : '+', wmPtr->y));
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?newGeometry?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	// -1 marks the size as not set explicitly; GridCmd tests for the same value before it converts
	// units. The position is left alone.
	wmPtr->width = wmPtr->height = -1;
	ScheduleUpdate(wmPtr);
	return TCL_OK;
    }
    // Parsing works on local copies seeded from the record. Parts missing from the text keep their
    // current values, and a failure after some parts were read leaves the record unchanged.
    int width = wmPtr->width, height = wmPtr->height, x = wmPtr->x, y = wmPtr->y;
    int flags = wmPtr->flags;
    bool gotPosition = false;
    if (!ParseGeometry(Tcl_GetString(objv[3]), wmPtr, width, height, x, y, flags,
		gotPosition)) {
	ZqSetError(interp, {"ZQ", "VALUE", "GEOMETRY"}, "bad geometry specifier \"%s\"",
		Tcl_GetString(objv[3]));
	return TCL_ERROR;
    }
    // This assignment replaces the whole flag word, so it has to come before the lines below that
    // add bits to it.
    wmPtr->flags = flags;
    // A position given here counts as the user's unless a source is already recorded. An earlier
    // choice, such as "wm positionfrom program", is therefore kept.
    if (gotPosition && !(wmPtr->sizeHintsFlags & (USPosition | PPosition))) {
	wmPtr->sizeHintsFlags |= USPosition;
	wmPtr->flags |= WM_UPDATE_SIZE_HINTS;
    }
    wmPtr->width = width;
    wmPtr->height = height;
    wmPtr->x = x;
    wmPtr->y = y;
    wmPtr->flags |= WM_MOVE_PENDING;
    ScheduleUpdate(wmPtr);
    return TCL_OK;
}

int GridCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if (wmPtr->sizeHintsFlags & PBaseSize) {
	    Tcl_SetObjResult(interp, ZqNewIntList({wmPtr->reqGridWidth, wmPtr->reqGridHeight, wmPtr->widthInc, wmPtr->heightInc}));
	}
	return TCL_OK;
    }
    if (objc != 7) {
	return ZqWmUsage(interp, objv, "window ?baseWidth baseHeight widthInc heightInc?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	/* Gridding is off: nothing is measured in grid units any more. */
	wmPtr->gridWin = nullptr;
	wmPtr->sizeHintsFlags &= ~PBaseSize;
	// An explicit size was held in grid units and has to become pixels now. This must happen
	// before the increments are reset to 1 below, because the conversion uses the old ones. A size
	// of -1 is not a measurement and is skipped.
	if (wmPtr->width != -1) {
	    wmPtr->width = ZqWmGridToPixels(win->reqWidth, wmPtr->width, wmPtr->reqGridWidth,
		    wmPtr->widthInc);
	    wmPtr->height = ZqWmGridToPixels(win->reqHeight, wmPtr->height,
		    wmPtr->reqGridHeight, wmPtr->heightInc);
	}
	wmPtr->widthInc = wmPtr->heightInc = 1;
    } else {
	int v[4];
	if (ZqGetInts(interp, objv + 3, 4, v) != TCL_OK) {
	    return TCL_ERROR;
	}
	static const char *const messages[] = {"baseWidth can't be < 0",
		"baseHeight can't be < 0", "widthInc can't be <= 0", "heightInc can't be <= 0"};
	// The first two numbers are base sizes and may be zero. The last two are increments that
	// GeometryCmd divides by, so zero is refused. The index also selects the matching message.
	for (int i = 0; i < 4; i++) {
	    if (i < 2 ? v[i] < 0 : v[i] <= 0) {
		ZqSetError(interp, {"ZQ", "VALUE", "GRID"}, "%s", messages[i]);
		return TCL_ERROR;
	    }
	}
	Zq_SetGrid(win, v[0], v[1], v[2], v[3]);
    }
    ScheduleUpdate(wmPtr);
    return TCL_OK;
}

int GroupCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if ((wmPtr->hints.flags & WindowGroupHint) && wmPtr->leaderName) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(wmPtr->leaderName, -1));
	}
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?pathName?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	wmPtr->hints.flags &= ~WindowGroupHint;
	Tcl_Free(wmPtr->leaderName);
	wmPtr->leaderName = nullptr;
    } else {
	Zq_Window *leader = nullptr;
	if (ZqGetWindowFromObj(interp, win, objv[3], &leader) != TCL_OK) {
	    return TCL_ERROR;
	}
	// Any window may be named as leader, and the group uses its top-level. The name stored below
	// stays as the script wrote it, so that is what the query returns.
	leader = ZqWmTopOf(leader);
	if (!ZqWmMakeExist(interp, win, leader)) {
	    return TCL_ERROR;
	}
	ZqWmCreateWrapper(leader);
	// Group members must refer to the window that the window manager sees, which is the wrapper
	// for a top-level with a wm record. It was created just above so that the id is valid.
	wmPtr->hints.window_group = leader->wmInfoPtr
		? WrapperOf(leader->wmInfoPtr)
		: leader->window;
	wmPtr->hints.flags |= WindowGroupHint;
	Tcl_Free(wmPtr->leaderName);
	wmPtr->leaderName = CopyString(objv[3]);
    }
    ZqWmPublishHints(win);
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* iconbitmap, iconmask, iconname, iconposition                      */

int IconPixmapCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], long flag, Pixmap XWMHints::*member)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if (wmPtr->hints.flags & flag) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_NameOfBitmap(win->display, wmPtr->hints.*member), -1));
	}
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?bitmap?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	if (wmPtr->hints.flags & flag) {
	    Zq_FreeBitmap(win->display, wmPtr->hints.*member);
	}
	wmPtr->hints.*member = None;
	wmPtr->hints.flags &= ~flag;
    } else {
	// The new bitmap is obtained before the old one is released, so an unknown name returns an
	// error with the current icon still in place.
	Pixmap bitmap = Zq_GetBitmap(interp, win, Tcl_GetString(objv[3]));
	if (bitmap == None) {
	    return TCL_ERROR;
	}
	if (wmPtr->hints.flags & flag) {
	    Zq_FreeBitmap(win->display, wmPtr->hints.*member);
	}
	wmPtr->hints.*member = bitmap;
	wmPtr->hints.flags |= flag;
    }
    ZqWmPublishHints(win);
    return TCL_OK;
}

int IconbitmapCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return IconPixmapCmd(win, interp, objc, objv, IconPixmapHint, &XWMHints::icon_pixmap);
}

int IconmaskCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return IconPixmapCmd(win, interp, objc, objv, IconMaskHint, &XWMHints::icon_mask);
}

int IconnameCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    // The dispatcher guarantees at least three words, so after this check and the query below
    // exactly one new name remains.
    if (objc > 4) {
	return ZqWmUsage(interp, objv, "window ?newName?");
    }
    if (objc == 3) {
	if (wmPtr->iconName) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(wmPtr->iconName, -1));
	}
	return TCL_OK;
    }
    Tcl_Free(wmPtr->iconName);
    // An empty string is stored as an empty name; unlike client or group, it does not remove the
    // setting.
    wmPtr->iconName = CopyString(objv[3]);
    if (ZqWmMappedBefore(wmPtr)) {
	ZqWmPublishTitle(win);
    }
    return TCL_OK;
}

int IconpositionCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	if (wmPtr->hints.flags & IconPositionHint) {
	    Tcl_SetObjResult(interp, ZqNewIntList({wmPtr->hints.icon_x, wmPtr->hints.icon_y}));
	}
	return TCL_OK;
    }
    if (objc != 5) {
	return ZqWmUsage(interp, objv, "window ?x y?");
    }
    // Only the first word decides whether the hint is cleared, but the count check still requires
    // both.
    if (ZqWmIsEmpty(objv[3])) {
	wmPtr->hints.flags &= ~IconPositionHint;
    } else {
	int v[2];
	if (ZqGetInts(interp, objv + 3, 2, v) != TCL_OK) {
	    return TCL_ERROR;
	}
	wmPtr->hints.icon_x = v[0];
	wmPtr->hints.icon_y = v[1];
	wmPtr->hints.flags |= IconPositionHint;
    }
    ZqWmPublishHints(win);
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* maxsize, minsize, overrideredirect                                */

int GetTwoDistances(Zq_Window *win, Tcl_Interp *interp, Tcl_Obj *const objv[], int &a,
	int &b)
{
    // Distances may carry screen units, and win supplies the screen for converting them. The
    // outputs are only usable when both conversions succeed, so callers pass locals and store them
    // afterwards.
    if (Zq_GetPixelsFromObj(interp, win, objv[3], &a) != TCL_OK
	    || Zq_GetPixelsFromObj(interp, win, objv[4], &b) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int MaxsizeCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	int w = 0, h = 0;
	// The query goes through ZqWmGetMaxSize instead of returning the stored fields directly, which
	// matters because zero or negative limits can be stored below.
	ZqWmGetMaxSize(wmPtr, &w, &h);
	Tcl_SetObjResult(interp, ZqNewIntList({w, h}));
	return TCL_OK;
    }
    if (objc != 5) {
	return ZqWmUsage(interp, objv, "window ?width height?");
    }
    int w = 0, h = 0;
    if (GetTwoDistances(win, interp, objv, w, h) != TCL_OK) {
	return TCL_ERROR;
    }
    wmPtr->maxWidth = w;
    wmPtr->maxHeight = h;
    // One positive limit is enough to keep the hint. It is withdrawn only when neither dimension
    // is above zero, so "0 0" removes the maximum.
    if (w > 0 || h > 0) {
	wmPtr->sizeHintsFlags |= PMaxSize;
    } else {
	wmPtr->sizeHintsFlags &= ~PMaxSize;
    }
    ScheduleUpdate(wmPtr);
    return TCL_OK;
}

int MinsizeCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	Tcl_SetObjResult(interp, ZqNewIntList({wmPtr->minWidth, wmPtr->minHeight}));
	return TCL_OK;
    }
    if (objc != 5) {
	return ZqWmUsage(interp, objv, "window ?width height?");
    }
    int w = 0, h = 0;
    if (GetTwoDistances(win, interp, objv, w, h) != TCL_OK) {
	return TCL_ERROR;
    }
    wmPtr->minWidth = w;
    wmPtr->minHeight = h;
    ScheduleUpdate(wmPtr);
    return TCL_OK;
}

int OverrideredirectCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(win->atts.override_redirect));
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?boolean?");
    }
    int flag = 0;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &flag) != TCL_OK) {
	return TCL_ERROR;
    }
    // Both sides are reduced to true or false before comparing, so setting the current value again
    // causes no attribute change.
    if ((flag != 0) != (win->atts.override_redirect != 0)) {
	XSetWindowAttributes atts{};
	atts.override_redirect = flag;
	Zq_ChangeWindowAttributes(win, CWOverrideRedirect, &atts);
	// The wrapper is the outer window and must carry the same setting as the top-level inside it.
	// If there is no wrapper yet, only the inner window is changed.
	if (wmPtr->wrapperPtr) {
	    Zq_ChangeWindowAttributes(wmPtr->wrapperPtr, CWOverrideRedirect, &atts);
	}
    }
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* positionfrom, resizable, sizefrom, title                          */

int FromCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	int userBit, int programBit)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    struct Row {
	const char *name;
	bool user;
    };
    static const Row sources[] = {{"program", false}, {"user", true}, {nullptr, false}};
    if (objc == 3) {
	if (wmPtr->sizeHintsFlags & userBit) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj("user", -1));
	} else if (wmPtr->sizeHintsFlags & programBit) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj("program", -1));
	}
	return TCL_OK;
    }
    if (objc != 4) {
	return ZqWmUsage(interp, objv, "window ?user|program?");
    }
    if (ZqWmIsEmpty(objv[3])) {
	wmPtr->sizeHintsFlags &= ~(userBit | programBit);
    } else {
	int index = 0;
	if (Tcl_GetIndexFromObjStruct(interp, objv[3], sources, sizeof(Row), "argument", 0,
		    &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	// Both bits are cleared before one is set, so the sources never remain combined after this
	// command. This comes after the lookup, so an unknown word leaves the old source alone.
	wmPtr->sizeHintsFlags &= ~(userBit | programBit);
	wmPtr->sizeHintsFlags |= sources[index].user ? userBit : programBit;
    }
    ScheduleUpdate(wmPtr);
    return TCL_OK;
}

int PositionfromCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return FromCmd(win, interp, objc, objv, USPosition, PPosition);
}

int SizefromCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return FromCmd(win, interp, objc, objv, USSize, PSize);
}

int ResizableCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc == 3) {
	Tcl_SetObjResult(interp, ZqNewIntList({!(wmPtr->flags & WM_WIDTH_NOT_RESIZABLE), !(wmPtr->flags & WM_HEIGHT_NOT_RESIZABLE)}));
	return TCL_OK;
    }
    if (objc != 5) {
	return ZqWmUsage(interp, objv, "window ?width height?");
    }
    int w = 0, h = 0;
    // Both words are parsed before either flag changes, so a bad second value does not leave the
    // width half updated.
    if (Tcl_GetBooleanFromObj(interp, objv[3], &w) != TCL_OK
	    || Tcl_GetBooleanFromObj(interp, objv[4], &h) != TCL_OK) {
	return TCL_ERROR;
    }
    // The flags record the opposite of what the script says: a true value clears the NOT_RESIZABLE
    // bit. The query negates them again and so reports 1 for a resizable dimension.
    wmPtr->flags = w ? wmPtr->flags & ~WM_WIDTH_NOT_RESIZABLE
		     : wmPtr->flags | WM_WIDTH_NOT_RESIZABLE;
    wmPtr->flags = h ? wmPtr->flags & ~WM_HEIGHT_NOT_RESIZABLE
		     : wmPtr->flags | WM_HEIGHT_NOT_RESIZABLE;
    ScheduleUpdate(wmPtr);
    return TCL_OK;
}

int TitleCmd(Zq_Window *win, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    if (objc > 4) {
	return ZqWmUsage(interp, objv, "window ?newTitle?");
    }
    if (objc == 3) {
	// Until a title has been set, the window's own name stands in for it. An explicitly empty
	// title is a non-null string and is reported as empty.
	const char *title = wmPtr->title ? wmPtr->title : win->nameUid;
	Tcl_SetObjResult(interp, Tcl_NewStringObj(title ? title : "", -1));
	return TCL_OK;
    }
    Tcl_Free(wmPtr->title);
    wmPtr->title = CopyString(objv[3]);
    if (ZqWmMappedBefore(wmPtr)) {
	ZqWmPublishTitle(win);
    }
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* Dispatch                                                          */

struct Subcommand {
    const char *name;
    ZqWmSubProc *proc;
};

// Names are matched by Tcl, which also accepts unique abbreviations, so adding a row can make a
// short form that used to work ambiguous. The null row ends the search and must stay last.
const Subcommand subcommands[] = {
	{"aspect", AspectCmd},
	{"attributes", AttributesCmd},
	{"client", ClientCmd},
	{"colormapwindows", ColormapwindowsCmd},
	{"command", CommandCmd},
	{"deiconify", ZqWmDeiconifyCmd},
	{"focusmodel", FocusmodelCmd},
	{"forget", ZqWmForgetCmd},
	{"frame", FrameCmd},
	{"geometry", GeometryCmd},
	{"grid", GridCmd},
	{"group", GroupCmd},
	{"iconbadge", ZqWmIconbadgeCmd},
	{"iconbitmap", IconbitmapCmd},
	{"iconify", ZqWmIconifyCmd},
	{"iconmask", IconmaskCmd},
	{"iconname", IconnameCmd},
	{"iconphoto", ZqWmIconphotoCmd},
	{"iconposition", IconpositionCmd},
	{"iconwindow", ZqWmIconwindowCmd},
	{"manage", ZqWmManageCmd},
	{"maxsize", MaxsizeCmd},
	{"minsize", MinsizeCmd},
	{"overrideredirect", OverrideredirectCmd},
	{"positionfrom", PositionfromCmd},
	{"protocol", ZqWmProtocolCmd},
	{"resizable", ResizableCmd},
	{"sizefrom", SizefromCmd},
	{"stackorder", ZqWmStackorderCmd},
	{"state", ZqWmStateCmd},
	{"title", TitleCmd},
	{"transient", ZqWmTransientCmd},
	{"withdraw", ZqWmWithdrawCmd},
	{nullptr, nullptr},
};
// The 34 rows are the 33 subcommands plus the terminator. Both numbers need changing when a row is
// added or removed.
static_assert(std::size(subcommands) == 34, "the wm command has 33 subcommands");

// Accepts "tracing" and its abbreviations from three letters up. "tra" would also fit "transient",
// but this test runs first and claims it; "tr" is too short and goes on to the table, where it
// means transient. A longer word such as "tracings" fails because the comparison covers its full
// length.
bool IsTracingWord(Tcl_Obj *word)
{
    Tcl_Size length = 0;
    const char *s = Tcl_GetStringFromObj(word, &length);
    return s[0] == 't' && length >= 3 && std::strncmp(s, "tracing", static_cast<size_t>(length)) == 0;
}

} // namespace

// Entry point for the command: it resolves the option, then the window, and hands over to the
// matching procedure. Because the checks here come first, each table procedure can count on objc
// being at least 3, and all but forget and manage also receive a top-level with a wm record.
int ZqWmCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option window ?arg ...?");
	return TCL_ERROR;
    }
    // Handled before the table lookup because tracing does not have to name a window, and the
    // checks below would demand one.
    if (IsTracingWord(objv[1])) {
	return ZqWmTracingCmd(mainWin, interp, objc, objv);
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subcommands, sizeof(Subcommand),
		"option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Checked after the option lookup, so a misspelled option is reported as such even when the
    // window is missing too.
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "option window ?arg ...?");
	return TCL_ERROR;
    }
    Zq_Window *win = nullptr;
    if (ZqGetWindowFromObj(interp, mainWin, objv[2], &win) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqWmSubProc *proc = subcommands[index].proc;
    // These two accept windows that are not currently top-levels, so they skip the test below and
    // receive whatever window was named.
    bool anyWindow = proc == ZqWmForgetCmd || proc == ZqWmManageCmd;
    if (!anyWindow && (!(win->flags & ZQ_TOP_LEVEL) || win->wmInfoPtr == nullptr)) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "TOPLEVEL", win->pathName},
		"window \"%s\" isn't a top-level window", win->pathName);
	return TCL_ERROR;
    }
    /* The record must outlive scripts the subcommand may run. */
    ZqPreserved keep(win);
    return proc(win, interp, objc, objv);
}

// Creates other and then confirms that win can still be used by the command in progress. Callers
// hold win's wm record across this call, so it must still be the same record and the window must
// not be dead. win itself has to stay readable throughout, which ZqWmCmd ensures by preserving it.
bool ZqWmMakeExist(Tcl_Interp *interp, Zq_Window *win, Zq_Window *other)
{
    ZqWmInfo *wmPtr = win->wmInfoPtr;
    // Copied beforehand because the path may no longer be available from win once the window has
    // been destroyed, and the error message still needs it.
    std::string path = win->pathName ? win->pathName : "";
    if (!ZqMakeWindowExistFor(interp, other)) {
	return false;
    }
    // Comparing the record pointer catches the case where win survives but its wm record was
    // removed or replaced meanwhile. The error then names win, even when other is a different
    // window.
    if (!(win->flags & ZQ_ALREADY_DEAD) && win->wmInfoPtr == wmPtr) {
	return true;
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", "WINDOW", path.c_str()}, "bad window path name \"%s\"",
	    path.c_str());
    return false;
}
