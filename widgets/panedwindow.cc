/*
 * panedwindow.cc --
 *
 *	The panedwindow's record half: option tables (with the "sticky"
 *	value type of panes), creation with its proxy window, the widget
 *	command, configuration with rollback, adding, moving and forgetting
 *	panes, the "panedwindow" geometry manager and the lifecycle. Layout,
 *	sashes, the proxy's placement and drawing live in
 *	panedwindow_layout.cc.
 *
 *	Sections: option tables; panes; adding panes; the widget command;
 *	configuration; events and lifecycle; creation.
 */

#include "panedwindow.h"

#include "../core/errors.h"
#include "../core/geometry.h"
#include "../core/option_table.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

/* ---- Option tables --------------------------------------------------------- */

constexpr int kOneByte = 0x40;	 /* a one-byte boolean slot */
constexpr int kGeometryMask = 1; /* a change needs new geometry */

#define PW_OFF(field) offsetof(ZqPanedWindow, field)
#define PANE_OFF(field) offsetof(ZqPane, field)

const char *const orientNames[] = {"horizontal", "vertical", nullptr};
const char *const stretchNames[] = {"always", "first", "last", "middle", "never", nullptr};

/*
 * The "sticky" value type: any mix of n, e, s and w (either case), with
 * spaces, tabs, newlines, returns and commas ignored.
 */
int StickySet(void *, Tcl_Interp *interp, Zq_Window *, Tcl_Obj **value, char *record,
	Tcl_Size internalOffset, char *saveInternalPtr, int flags)
{
    int sticky = 0;
    if ((flags & ZQ_OPTION_NULL_OK) && ZqObjIsEmpty(*value)) {
	*value = nullptr;
    } else {
	const char *text = Tcl_GetString(*value);
	for (const char *c = text; *c; c++) {
	    switch (*c) {
	    case 'n':
	    case 'N': sticky |= ZQ_STICK_NORTH; break;
	    case 'e':
	    case 'E': sticky |= ZQ_STICK_EAST; break;
	    case 's':
	    case 'S': sticky |= ZQ_STICK_SOUTH; break;
	    case 'w':
	    case 'W': sticky |= ZQ_STICK_WEST; break;
	    case ' ':
	    case ',':
	    case '\t':
	    case '\r':
	    case '\n': break;
	    default:
		ZqSetError(interp, {"ZQ", "VALUE", "STICKY"},
			"bad stickyness value \"%s\": must be a string containing zero "
			"or more of n, e, s, and w",
			text);
		return TCL_ERROR;
	    }
	}
    }
    int *internal = reinterpret_cast<int *>(record + internalOffset);
    std::memcpy(saveInternalPtr, internal, sizeof(int));
    *internal = sticky;
    return TCL_OK;
}

Tcl_Obj *StickyGet(void *, Zq_Window *, char *record, Tcl_Size internalOffset)
{
    int sticky = *reinterpret_cast<int *>(record + internalOffset);
    char letters[5];
    int n = 0;
    /* In the order users write them: "nsew", "ne", "sw", "ew". */
    const struct {
	int bit;
	char letter;
    } order[] = {
	    {ZQ_STICK_NORTH, 'n'},
	    {ZQ_STICK_SOUTH, 's'},
	    {ZQ_STICK_EAST, 'e'},
	    {ZQ_STICK_WEST, 'w'},
    };
    for (const auto &o : order) {
	if (sticky & o.bit) {
	    letters[n++] = o.letter;
	}
    }
    return Tcl_NewStringObj(letters, n);
}

void StickyRestore(void *, Zq_Window *, char *internalPtr, char *saveInternalPtr)
{
    std::memcpy(internalPtr, saveInternalPtr, sizeof(int));
}

const Zq_ObjCustomOption stickyOption = {
	"sticky",
	StickySet,
	StickyGet,
	StickyRestore,
	nullptr,
	nullptr,
};

const Zq_OptionSpec optionSpecs[] = {
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#d9d9d9",
		-1, PW_OFF(background), 0, "#ffffff", 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		PW_OFF(borderWidthPtr), -1, 0, nullptr, kGeometryMask},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "",
		-1, PW_OFF(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-handlepad", "handlePad", "HandlePad", "8",
		PW_OFF(handlePadPtr), -1, 0, nullptr, kGeometryMask},
	{ZQ_OPTION_PIXELS, "-handlesize", "handleSize", "HandleSize", "8",
		PW_OFF(handleSizePtr), -1, 0, nullptr, kGeometryMask},
	{ZQ_OPTION_PIXELS, "-height", "height", "Height", "",
		PW_OFF(heightPtr), -1, ZQ_OPTION_NULL_OK, nullptr, kGeometryMask},
	{ZQ_OPTION_BOOLEAN, "-opaqueresize", "opaqueResize", "OpaqueResize", "1",
		-1, PW_OFF(opaqueResize), kOneByte, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-orient", "orient", "Orient", "horizontal",
		-1, PW_OFF(orient), 0, orientNames, kGeometryMask},
	{ZQ_OPTION_BORDER, "-proxybackground", "proxyBackground", "ProxyBackground", nullptr,
		-1, PW_OFF(proxyBackground), ZQ_OPTION_NULL_OK, "#ffffff", 0},
	{ZQ_OPTION_PIXELS, "-proxyborderwidth", "proxyBorderWidth", "ProxyBorderWidth", "2",
		PW_OFF(proxyBorderWidthPtr), -1, 0, nullptr, kGeometryMask},
	{ZQ_OPTION_RELIEF, "-proxyrelief", "proxyRelief", "Relief", nullptr,
		-1, PW_OFF(proxyRelief), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "flat",
		-1, PW_OFF(relief), 0, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-sashcursor", "sashCursor", "Cursor", "",
		-1, PW_OFF(sashCursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-sashpad", "sashPad", "SashPad", "0",
		PW_OFF(sashPadPtr), -1, 0, nullptr, kGeometryMask},
	{ZQ_OPTION_RELIEF, "-sashrelief", "sashRelief", "Relief", "flat",
		-1, PW_OFF(sashRelief), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-sashwidth", "sashWidth", "Width", "3",
		PW_OFF(sashWidthPtr), -1, 0, nullptr, kGeometryMask},
	{ZQ_OPTION_BOOLEAN, "-showhandle", "showHandle", "ShowHandle", "0",
		-1, PW_OFF(showHandle), kOneByte, nullptr, kGeometryMask},
	{ZQ_OPTION_PIXELS, "-width", "width", "Width", "",
		PW_OFF(widthPtr), -1, ZQ_OPTION_NULL_OK, nullptr, kGeometryMask},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

const Zq_OptionSpec paneOptionSpecs[] = {
	{ZQ_OPTION_WINDOW, "-after", nullptr, nullptr, "",
		-1, PANE_OFF(after), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_WINDOW, "-before", nullptr, nullptr, "",
		-1, PANE_OFF(before), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-height", nullptr, nullptr, "",
		PANE_OFF(heightPtr), PANE_OFF(height), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-hide", "hide", "Hide", "0",
		-1, PANE_OFF(hide), kOneByte, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-minsize", nullptr, nullptr, "0",
		PANE_OFF(minSizePtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-padx", nullptr, nullptr, "0",
		PANE_OFF(padXPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-pady", nullptr, nullptr, "0",
		PANE_OFF(padYPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_CUSTOM, "-sticky", nullptr, nullptr, "nsew",
		-1, PANE_OFF(sticky), 0, &stickyOption, 0},
	{ZQ_OPTION_STRING_TABLE, "-stretch", "stretch", "Stretch", "last",
		-1, PANE_OFF(stretch), 0, stretchNames, 0},
	{ZQ_OPTION_PIXELS, "-width", nullptr, nullptr, "",
		PANE_OFF(widthPtr), PANE_OFF(width), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

/* ---- Panes ----------------------------------------------------------------- */

void PaneStructureProc(void *clientData, XEvent *eventPtr);
void PanedWindowGeomRequest(void *clientData, Zq_Window *win);
void PanedWindowGeomLostContent(void *clientData, Zq_Window *win);

const Zq_GeomMgr panedWindowGeomType = {
	"panedwindow",
	PanedWindowGeomRequest,
	PanedWindowGeomLostContent,
};

/*
 * Bounds the pane's -width and -height as every widget distance is
 * bounded, so that the layout's sums of them fit an int.
 */
void BoundPaneSize(ZqPane *panePtr)
{
    panePtr->width = ZqBoundWidgetPixels(panePtr->width);
    panePtr->height = ZqBoundWidgetPixels(panePtr->height);
}

/* The index of the pane showing the window, or -1. */
Tcl_Size FindPaneIndex(const ZqPanedWindow *pwPtr, const Zq_Window *win)
{
    for (Tcl_Size i = 0; i < pwPtr->numPanes; i++) {
	if (pwPtr->panes[i] && pwPtr->panes[i]->win == win) {
	    return i;
	}
    }
    return -1;
}

ZqPane *FindPane(const ZqPanedWindow *pwPtr, const Zq_Window *win)
{
    Tcl_Size i = FindPaneIndex(pwPtr, win);
    return i < 0 ? nullptr : pwPtr->panes[i];
}

/* Releases a pane's option values and its record, once no caller holds it. */
void FreePane(ZqPanedWindow *pwPtr, ZqPane *panePtr)
{
    Zq_FreeConfigOptions(panePtr, pwPtr->paneOpts, panePtr->win);
    Tcl_EventuallyFree(panePtr, TCL_DYNAMIC);
}

/* Schedules the display even while unmapped (the display checks). */
void ScheduleDisplay(ZqPanedWindow *pwPtr)
{
    if (!(pwPtr->flags & (ZQ_PW_REDRAW_PENDING | ZQ_PW_WIDGET_DELETED))) {
	pwPtr->flags |= ZQ_PW_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqDisplayPanedWindow, pwPtr);
    }
}

/*
 * Takes the pane out of the array, closing the gap; other panes stop
 * naming its window in -after and -before; the panes are arranged anew.
 */
void PaneUnlink(ZqPanedWindow *pwPtr, ZqPane *panePtr)
{
    Tcl_Size i = FindPaneIndex(pwPtr, panePtr->win);
    if (i < 0) {
	return;
    }
    std::memmove(pwPtr->panes + i, pwPtr->panes + i + 1,
	    (pwPtr->numPanes - i - 1) * sizeof(ZqPane *));
    pwPtr->numPanes--;
    for (Tcl_Size j = 0; j < pwPtr->numPanes; j++) {
	ZqPane *other = pwPtr->panes[j];
	if (other->after == panePtr->win) {
	    other->after = nullptr;
	}
	if (other->before == panePtr->win) {
	    other->before = nullptr;
	}
    }
    pwPtr->flags |= ZQ_PW_REQUESTED_RELAYOUT;
    ScheduleDisplay(pwPtr);
    panePtr->containerPtr = nullptr;
}

/*
 * Lets go of a pane window that leaves this panedwindow for good. The pane
 * is gone before the window is unmapped, since that runs its bindings.
 */
void ReleasePaneWindow(ZqPanedWindow *pwPtr, ZqPane *panePtr)
{
    Zq_Window *win = panePtr->win;
    Zq_DeleteEventHandler(win, StructureNotifyMask, PaneStructureProc, panePtr);
    PaneUnlink(pwPtr, panePtr);
    FreePane(pwPtr, panePtr);
    ZqPreserved keep(win);
    if (pwPtr->win && Zq_Parent(win) != pwPtr->win && !ZqUnmaintainGeometry(win, pwPtr->win)) {
	return;
    }
    if (!(win->flags & ZQ_ALREADY_DEAD)) {
	Zq_UnmapWindow(win);
    }
}

void PaneStructureProc(void *clientData, XEvent *eventPtr)
{
    auto *panePtr = static_cast<ZqPane *>(clientData);
    ZqPanedWindow *pwPtr = panePtr->containerPtr;
    if (eventPtr->type != DestroyNotify || pwPtr == nullptr) {
	return;
    }
    ZqPreserved keep(pwPtr);
    PaneUnlink(pwPtr, panePtr);
    FreePane(pwPtr, panePtr);
    ZqComputePanedWindowGeometry(pwPtr);
}

/*
 * A pane asks for another size: before the panedwindow is mapped its
 * size follows the request; afterwards the panes keep their sizes and
 * are only arranged again.
 */
void PanedWindowGeomRequest(void *clientData, Zq_Window *win)
{
    auto *panePtr = static_cast<ZqPane *>(clientData);
    ZqPanedWindow *pwPtr = panePtr->containerPtr;
    if (pwPtr == nullptr || pwPtr->win == nullptr) {
	return;
    }
    if (Zq_IsMapped(pwPtr->win)) {
	if (!(pwPtr->flags & ZQ_PW_RESIZE_PENDING)) {
	    pwPtr->flags |= ZQ_PW_RESIZE_PENDING;
	    Tcl_DoWhenIdle(ZqArrangePanesWhenIdle, pwPtr);
	}
	return;
    }
    int doubleBw = 2 * Zq_Changes(win)->border_width;
    if (panePtr->width <= 0) {
	panePtr->paneWidth = Zq_ReqWidth(win) + doubleBw;
    }
    if (panePtr->height <= 0) {
	panePtr->paneHeight = Zq_ReqHeight(win) + doubleBw;
    }
    ZqComputePanedWindowGeometry(pwPtr);
}

void PanedWindowGeomLostContent(void *clientData, Zq_Window *)
{
    auto *panePtr = static_cast<ZqPane *>(clientData);
    ZqPanedWindow *pwPtr = panePtr->containerPtr;
    if (pwPtr == nullptr) {
	return;
    }
    ZqPreserved keep(pwPtr);
    ReleasePaneWindow(pwPtr, panePtr);
    ZqComputePanedWindowGeometry(pwPtr);
}

/* ---- Adding panes ------------------------------------------------------------ */

/*
 * Looks a name up and checks that the window may become a pane: not the
 * panedwindow, not a top-level, and its parent reached from the
 * panedwindow without passing a top-level. Null with the error otherwise.
 */
Zq_Window *PaneWindowFromObj(Tcl_Interp *interp, ZqPanedWindow *pwPtr, Tcl_Obj *nameObj)
{
    const char *name = Tcl_GetString(nameObj);
    Zq_Window *win = Zq_NameToWindow(interp, name, pwPtr->win);
    if (win == nullptr) {
	return nullptr;
    }
    if (win == pwPtr->win) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "SELF"}, "cannot add %s to itself", name);
	return nullptr;
    }
    if (Zq_IsTopLevel(win)) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "TOPLEVEL"}, "cannot add toplevel %s to %s",
		name, Zq_PathName(pwPtr->win));
	return nullptr;
    }
    for (Zq_Window *a = pwPtr->win; a != Zq_Parent(win); a = Zq_Parent(a)) {
	if (a == nullptr || Zq_IsTopLevel(a)) {
	    ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"}, "cannot add %s to %s", name,
		    Zq_PathName(pwPtr->win));
	    return nullptr;
	}
    }
    return win;
}

/*
 * A new pane for the window with the option pairs applied, put last and
 * managed by this panedwindow. TCL_ERROR with the error when the options
 * fail. The old manager's bindings, which run while it lets go, may
 * destroy the window or the panedwindow or take the window: the pane is
 * then gone again and the add fails (the caller holds the panedwindow
 * and the window).
 */
int NewPane(Tcl_Interp *interp, ZqPanedWindow *pwPtr, Zq_Window *win, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *panePtr = static_cast<ZqPane *>(Tcl_Alloc(sizeof(ZqPane)));
    std::memset(panePtr, 0, sizeof(ZqPane));
    panePtr->win = win;
    if (Zq_InitOptions(interp, panePtr, pwPtr->paneOpts, win) != TCL_OK
	    || Zq_SetOptions(interp, panePtr, pwPtr->paneOpts, objc, objv, win, nullptr,
		       nullptr)
		    != TCL_OK) {
	FreePane(pwPtr, panePtr);
	return TCL_ERROR;
    }
    BoundPaneSize(panePtr);
    panePtr->containerPtr = pwPtr;
    int doubleBw = 2 * Zq_Changes(win)->border_width;
    panePtr->paneWidth = panePtr->width > 0 ? panePtr->width : Zq_ReqWidth(win) + doubleBw;
    panePtr->paneHeight = panePtr->height > 0 ? panePtr->height : Zq_ReqHeight(win) + doubleBw;
    pwPtr->panes = static_cast<ZqPane **>(
	    Tcl_Realloc(pwPtr->panes, (pwPtr->numPanes + 1) * sizeof(ZqPane *)));
    pwPtr->panes[pwPtr->numPanes++] = panePtr;
    Zq_CreateEventHandler(win, StructureNotifyMask, PaneStructureProc, panePtr);
    ZqPreserved keep(panePtr);
    std::string name = Zq_PathName(win);
    if (ZqManageGeometry(win, &panedWindowGeomType, panePtr) && pwPtr->win) {
	return TCL_OK;
    }
    ZqPane *now = pwPtr->win ? FindPane(pwPtr, win) : nullptr;
    if (now == panePtr) {
	Zq_DeleteEventHandler(win, StructureNotifyMask, PaneStructureProc, panePtr);
	PaneUnlink(pwPtr, panePtr);
	FreePane(pwPtr, panePtr);
    } else if (now && ZqGeomManagedBy(win, &panedWindowGeomType, now)) {
	/* The bindings added the window again themselves: it is a pane as asked. */
	return TCL_OK;
    }
    return ZqGeomLostError(interp, "add", name.c_str());
}

/*
 * Where -after or -before of the scratch record puts the named panes:
 * an index into the pane array, or -1 for the end. TCL_ERROR when the
 * window named is no pane of this panedwindow.
 */
int InsertionPoint(Tcl_Interp *interp, ZqPanedWindow *pwPtr, const ZqPane &scratch,
	Tcl_Size *indexPtr)
{
    *indexPtr = -1;
    Zq_Window *anchor = scratch.after ? scratch.after : scratch.before;
    if (anchor == nullptr) {
	return TCL_OK;
    }
    Tcl_Size i = FindPaneIndex(pwPtr, anchor);
    if (i < 0) {
	ZqSetError(interp, {"ZQ", "PANEDWINDOW", "UNMANAGED"},
		"window \"%s\" is not managed by %s", Zq_PathName(anchor),
		Zq_PathName(pwPtr->win));
	return TCL_ERROR;
    }
    *indexPtr = scratch.after ? i + 1 : i;
    return TCL_OK;
}

/* The old panes around the insertion point (emptied slots dropped) and the named ones. */
void InstallPaneOrder(ZqPanedWindow *pwPtr, const std::vector<ZqPane *> &old,
	const std::vector<ZqPane *> &named, Tcl_Size insertAt)
{
    if (insertAt < 0) {
	insertAt = static_cast<Tcl_Size>(old.size());
    }
    std::vector<ZqPane *> order;
    for (Tcl_Size i = 0; i < insertAt; i++) {
	if (old[i]) {
	    order.push_back(old[i]);
	}
    }
    order.insert(order.end(), named.begin(), named.end());
    for (Tcl_Size i = insertAt; i < static_cast<Tcl_Size>(old.size()); i++) {
	if (old[i]) {
	    order.push_back(old[i]);
	}
    }
    pwPtr->panes = static_cast<ZqPane **>(Tcl_Realloc(pwPtr->panes,
	    (order.size() + 1) * sizeof(ZqPane *)));
    std::memcpy(pwPtr->panes, order.data(), order.size() * sizeof(ZqPane *));
    pwPtr->numPanes = static_cast<Tcl_Size>(order.size());
}

/*
 * Moves the panes of the named windows, in the order named, before or
 * after the anchor window's pane (last when that is no pane any more).
 */
void MovePanes(ZqPanedWindow *pwPtr, const std::vector<Zq_Window *> &windows,
	Zq_Window *anchor, bool after)
{
    std::vector<ZqPane *> old(pwPtr->panes, pwPtr->panes + pwPtr->numPanes);
    std::vector<ZqPane *> named;
    for (Zq_Window *win : windows) {
	Tcl_Size i = FindPaneIndex(pwPtr, win);
	if (i >= 0 && old[i] != nullptr) {
	    named.push_back(old[i]);
	    old[i] = nullptr;
	}
    }
    Tcl_Size insertAt = FindPaneIndex(pwPtr, anchor);
    if (insertAt >= 0 && after) {
	insertAt++;
    }
    InstallPaneOrder(pwPtr, old, named, insertAt);
}

/*
 * Configures the panes of the windows (named by names) and makes new ones
 * (each put last). The old managers' bindings run meanwhile and may change
 * anything: the caller holds the windows and takes the order from the
 * panes as they are afterwards. Stops at the first error: a window those
 * bindings destroyed or took, or a panedwindow they destroyed, is one.
 */
int AddOrConfigurePanes(ZqPanedWindow *pwPtr, Tcl_Interp *interp,
	const std::vector<Zq_Window *> &windows, Tcl_Obj *const names[], Tcl_Size numOptions,
	Tcl_Obj *const options[])
{
    for (size_t i = 0; i < windows.size(); i++) {
	Zq_Window *win = windows[i];
	if (pwPtr->win == nullptr || (win->flags & ZQ_ALREADY_DEAD)) {
	    return ZqGeomLostError(interp, "add", Tcl_GetString(names[i]));
	}
	if (ZqPane *panePtr = FindPane(pwPtr, win)) {
	    Zq_SetOptions(interp, panePtr, pwPtr->paneOpts, numOptions, options, win, nullptr,
		    nullptr);
	    BoundPaneSize(panePtr);
	} else if (NewPane(interp, pwPtr, win, numOptions, options) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/*
 * Applies the option pairs to the named panes: existing panes are
 * reconfigured (and moved when -after or -before is given), other
 * windows become new panes. objv[2] is the first window name.
 */
int ConfigurePanes(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Tcl_Size firstOption = 2;
    while (firstOption < objc && Tcl_GetString(objv[firstOption])[0] != '-') {
	firstOption++;
    }
    std::vector<Zq_Window *> windows;
    for (Tcl_Size i = 2; i < firstOption; i++) {
	Zq_Window *win = PaneWindowFromObj(interp, pwPtr, objv[i]);
	if (win == nullptr) {
	    return TCL_ERROR;
	}
	windows.push_back(win);
    }
    Tcl_Size numOptions = objc - firstOption;
    Tcl_Obj *const *options = objv + firstOption;

    ZqPane scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    Tcl_Size insertAt = -1;
    int code = Zq_SetOptions(interp, &scratch, pwPtr->paneOpts, numOptions, options,
	    pwPtr->win, nullptr, nullptr);
    if (code == TCL_OK) {
	code = InsertionPoint(interp, pwPtr, scratch, &insertAt);
    }
    Zq_Window *anchor = scratch.after ? scratch.after : scratch.before;
    bool after = scratch.after != nullptr;
    Zq_FreeConfigOptions(&scratch, pwPtr->paneOpts, pwPtr->win);
    if (code != TCL_OK) {
	return TCL_ERROR;
    }

    ZqPreserved keepAnchor(anchor);
    std::vector<std::unique_ptr<ZqPreserved>> keepWindows;
    for (Zq_Window *win : windows) {
	keepWindows.push_back(std::make_unique<ZqPreserved>(win));
    }
    code = AddOrConfigurePanes(pwPtr, interp, windows, objv + 2, numOptions, options);
    if (pwPtr->win == nullptr) {
	return code;
    }
    if (insertAt >= 0) {
	MovePanes(pwPtr, windows, anchor, after);
    }
    ZqComputePanedWindowGeometry(pwPtr);
    if (code == TCL_OK) {
	Tcl_ResetResult(interp);
    }
    return code;
}

/* ---- The widget command ------------------------------------------------------ */

int ConfigurePanedWindow(Tcl_Interp *interp, ZqPanedWindow *pwPtr, Tcl_Size objc,
	Tcl_Obj *const objv[]);

int AddCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ConfigurePanes(pwPtr, interp, objc, objv);
}

/*
 * Forgets the named panes. Every name must be a window: a name that is none
 * fails the command before any pane is forgotten. A window that is no pane
 * is passed over.
 */
int ForgetCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    std::vector<Zq_Window *> windows;
    for (Tcl_Size i = 2; i < objc; i++) {
	Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[i]), pwPtr->win);
	if (win == nullptr) {
	    return TCL_ERROR;
	}
	windows.push_back(win);
    }
    /* Unmapping a forgotten window runs its bindings, which may destroy anything. */
    std::vector<std::unique_ptr<ZqPreserved>> keepWindows;
    for (Zq_Window *win : windows) {
	keepWindows.push_back(std::make_unique<ZqPreserved>(win));
    }
    int forgotten = 0;
    for (Zq_Window *win : windows) {
	ZqPane *panePtr = pwPtr->win ? FindPane(pwPtr, win) : nullptr;
	if (panePtr == nullptr) {
	    continue;
	}
	ZqGeomLetGo(win, &panedWindowGeomType, panePtr);
	ReleasePaneWindow(pwPtr, panePtr);
	forgotten++;
    }
    if (forgotten > 0) {
	ZqComputePanedWindowGeometry(pwPtr);
    }
    return TCL_OK;
}

int IdentifyCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    int x, y;
    if (objc != 4 || Tcl_GetIntFromObj(nullptr, objv[2], &x) != TCL_OK
	    || Tcl_GetIntFromObj(nullptr, objv[3], &y) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 2, objv, "x y");
	return TCL_ERROR;
    }
    return ZqPanedWindowIdentify(pwPtr, interp, x, y);
}

int PanecgetCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size,
	Tcl_Obj *const objv[])
{
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), pwPtr->win);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqPane *panePtr = FindPane(pwPtr, win);
    if (panePtr == nullptr) {
	ZqSetError(interp, {"ZQ", "PANEDWINDOW", "UNMANAGED"}, "not managed by this window");
	return TCL_ERROR;
    }
    Tcl_Obj *value = Zq_GetOptionValue(interp, panePtr, pwPtr->paneOpts, objv[3], win);
    if (value == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

int PaneconfigureCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc > 4) {
	return ConfigurePanes(pwPtr, interp, objc, objv);
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), pwPtr->win);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqPane *panePtr = FindPane(pwPtr, win);
    if (panePtr == nullptr) {
	Tcl_ResetResult(interp);
	return TCL_OK;
    }
    Tcl_Obj *info = Zq_GetOptionInfo(interp, panePtr, pwPtr->paneOpts,
	    objc == 4 ? objv[3] : nullptr, win);
    if (info == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, info);
    return TCL_OK;
}

int PanesCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (Tcl_Size i = 0; i < pwPtr->numPanes; i++) {
	Tcl_ListObjAppendElement(nullptr, list, Zq_NewWindowObj(pwPtr->panes[i]->win));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* The rows with word counts have them checked here; the others check their own. */
const ZqSubcommandRow<ZqPanedWindow> subcommands[] = {
	{"add", AddCmd, 3, -1, "widget ?widget ...?"},
	{"cget", ZqCgetRow<ZqPanedWindow>},
	{"configure", ZqConfigureRow<ZqPanedWindow, ConfigurePanedWindow>},
	{"forget", ForgetCmd, 3, -1, "widget ?widget ...?"},
	{"identify", IdentifyCmd},
	{"panecget", PanecgetCmd, 4, 4, "pane option"},
	{"paneconfigure", PaneconfigureCmd, 3, -1, "pane ?-option value ...?"},
	{"panes", PanesCmd},
	{"proxy", ZqPanedWindowProxyCmd},
	{"sash", ZqPanedWindowSashCmd},
	{nullptr, nullptr},
};

int PanedWindowWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(clientData);
    if (pwPtr->flags & ZQ_PW_WIDGET_DELETED) {
	/* Its command's delete traces run after its panes were let go. */
	ZqSetError(interp, {"ZQ", "WIDGET", "DESTROYED"}, "widget has been destroyed");
	return TCL_ERROR;
    }
    return ZqWidgetCommand(pwPtr, interp, objc, objv, subcommands, "command");
}

/* ---- Configuration ------------------------------------------------------------ */

/*
 * Applies option pairs with rollback, then the dependent state: the GC,
 * the window's background and internal border, an explicit size, and
 * new geometry when an option that shapes the layout changed.
 */
int ConfigurePanedWindow(Tcl_Interp *interp, ZqPanedWindow *pwPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_Window *win = pwPtr->win;
    Zq_SavedOptions saved;
    int mask = 0;
    int code = Zq_SetOptions(interp, pwPtr, pwPtr->optionTable, objc, objv, win, &saved,
	    &mask);
    /*
     * Every cursor option defines the window's cursor when set; only
     * -cursor may, -sashcursor is for the class bindings to show.
     */
    Zq_DefineCursor(win, pwPtr->cursor);
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_FreeSavedOptions(&saved);

    XGCValues values;
    values.background = reinterpret_cast<XColor *>(
	    Zq_3DBorderColor(pwPtr->background))
				->pixel;
    GC gc = Zq_GetGC(win, GCBackground, &values);
    if (pwPtr->gc) {
	Zq_FreeGC(pwPtr->display, pwPtr->gc);
    }
    pwPtr->gc = gc;
    Zq_SetWindowBackground(win, values.background);
    /* Its <Configure> runs bindings at once, which may destroy the widget (the command holds it). */
    Zq_SetInternalBorder(win, ZqPanedWindowPixels(pwPtr, pwPtr->borderWidthPtr));
    if (pwPtr->win == nullptr) {
	return TCL_OK;
    }

    int width = ZqPanedWindowPixels(pwPtr, pwPtr->widthPtr);
    int height = ZqPanedWindowPixels(pwPtr, pwPtr->heightPtr);
    if (width > 0 && height > 0 && !ZqRequestGeometry(win, width, height)) {
	return TCL_OK;
    }
    ZqPanedWindowEventuallyRedraw(pwPtr);
    if (mask & kGeometryMask) {
	ZqComputePanedWindowGeometry(pwPtr);
    }
    return TCL_OK;
}

/* ---- Events and lifecycle ------------------------------------------------------- */

void FreePanedWindow(void *memPtr)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(memPtr);
    if (pwPtr->gc) {
	Zq_FreeGC(pwPtr->display, pwPtr->gc);
    }
    Tcl_Free(pwPtr);
}

void ProxyEventProc(void *clientData, XEvent *eventPtr);

/* Lets go of every pane at once; the panedwindow is going away. */
void ReleaseAllPanes(ZqPanedWindow *pwPtr)
{
    for (Tcl_Size i = 0; i < pwPtr->numPanes; i++) {
	ZqPane *panePtr = pwPtr->panes[i];
	Zq_DeleteEventHandler(panePtr->win, StructureNotifyMask, PaneStructureProc, panePtr);
	ZqGeomLetGo(panePtr->win, &panedWindowGeomType, panePtr);
	FreePane(pwPtr, panePtr);
    }
    Tcl_Free(pwPtr->panes);
    pwPtr->panes = nullptr;
    pwPtr->numPanes = 0;
}

/*
 * The proxy is anonymous, so it gets no DestroyNotify: the panedwindow keeps
 * its record preserved, and lets go of it (ending the geometry maintenance
 * that holds it too) once it finds it dead, or after destroying it itself.
 */
void ForgetProxy(ZqPanedWindow *pwPtr)
{
    Zq_Window *proxy = pwPtr->proxywin;
    pwPtr->proxywin = nullptr;
    if (pwPtr->flags & ZQ_PW_PROXY_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqDisplayProxyWindow, pwPtr);
	pwPtr->flags &= ~ZQ_PW_PROXY_REDRAW_PENDING;
    }
    if (pwPtr->win) {
	Zq_UnmaintainGeometry(proxy, pwPtr->win);
    }
    Tcl_Release(proxy);
}

void DestroyProxy(ZqPanedWindow *pwPtr)
{
    if (Zq_Window *proxy = ZqPanedWindowProxy(pwPtr)) {
	Tcl_Preserve(proxy);
	Zq_DeleteEventHandler(proxy, ExposureMask | StructureNotifyMask, ProxyEventProc, pwPtr);
	ForgetProxy(pwPtr);
	Zq_DestroyWindow(proxy);
	Tcl_Release(proxy);
    }
}

void PanedWindowDestroyed(ZqPanedWindow *pwPtr)
{
    pwPtr->flags |= ZQ_PW_WIDGET_DELETED;
    if (pwPtr->flags & ZQ_PW_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqDisplayPanedWindow, pwPtr);
    }
    if (pwPtr->flags & ZQ_PW_RESIZE_PENDING) {
	Tcl_CancelIdleCall(ZqArrangePanesWhenIdle, pwPtr);
    }
    if (pwPtr->flags & ZQ_PW_PROXY_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqDisplayProxyWindow, pwPtr);
    }
    ReleaseAllPanes(pwPtr);
    if (Tcl_Command command = pwPtr->widgetCmd) {
	pwPtr->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(pwPtr->interp, command);
    }
    Zq_FreeConfigOptions(pwPtr, pwPtr->optionTable, pwPtr->win);
    /*
     * The proxy lives in the top-level window; destroying it here keeps
     * panedwindows made and destroyed in a long-lived top-level from
     * leaving their proxies behind.
     */
    DestroyProxy(pwPtr);
    Tcl_Release(pwPtr->win);
    pwPtr->win = nullptr;
    ZqEventuallyFreeRecord(pwPtr, FreePanedWindow);
}

/*
 * Maps or unmaps the panes that are not hidden. Each runs the pane's
 * bindings, which may destroy panes or the panedwindow: the list is read
 * afresh every time, and the walk ends with the panedwindow.
 */
void ShowPanes(ZqPanedWindow *pwPtr, bool show)
{
    ZqPreserved keep(pwPtr);
    for (Tcl_Size i = 0; i < pwPtr->numPanes && pwPtr->win; i++) {
	if (!pwPtr->panes[i]->hide) {
	    (show ? Zq_MapWindow : Zq_UnmapWindow)(pwPtr->panes[i]->win);
	}
    }
}

void PanedWindowEventProc(void *clientData, XEvent *eventPtr)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	ScheduleDisplay(pwPtr);
	break;
    case ConfigureNotify:
	pwPtr->flags |= ZQ_PW_REQUESTED_RELAYOUT;
	ScheduleDisplay(pwPtr);
	break;
    case MapNotify:
	ShowPanes(pwPtr, true);
	break;
    case UnmapNotify:
	ShowPanes(pwPtr, false);
	break;
    case DestroyNotify:
	PanedWindowDestroyed(pwPtr);
	break;
    default:
	break;
    }
}

void ProxyEventProc(void *clientData, XEvent *eventPtr)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(clientData);
    if (eventPtr->type == Expose && pwPtr->proxywin
	    && !(pwPtr->flags & ZQ_PW_PROXY_REDRAW_PENDING)) {
	pwPtr->flags |= ZQ_PW_PROXY_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqDisplayProxyWindow, pwPtr);
    }
}

void PanedWindowCmdDeletedProc(void *clientData)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(clientData);
    ZqRecordCommandGone gone(pwPtr);
    pwPtr->widgetCmd = nullptr;
    if (pwPtr->flags & ZQ_PW_WIDGET_DELETED) {
	return;
    }
    DestroyProxy(pwPtr);
    if (pwPtr->win) {
	Zq_DestroyWindow(pwPtr->win);
    }
}

/* ---- Creation ------------------------------------------------------------------- */

constexpr long kPanedWindowEventMask = ExposureMask | StructureNotifyMask;

/* Null, with the error, when the window went while its command was made. */
ZqPanedWindow *NewPanedWindow(Tcl_Interp *interp, Zq_Window *win)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(Tcl_Alloc(sizeof(ZqPanedWindow)));
    std::memset(pwPtr, 0, sizeof(ZqPanedWindow));
    pwPtr->win = win;
    pwPtr->display = Zq_Display(win);
    pwPtr->interp = interp;
    pwPtr->optionTable = ZqThreadOptionTable<optionSpecs>(interp);
    pwPtr->paneOpts = ZqThreadOptionTable<paneOptionSpecs>(interp);
    pwPtr->proxyRelief = ZQ_RELIEF_NULL; /* its row has no default */
    pwPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win,
	    PanedWindowWidgetCmd, pwPtr, PanedWindowCmdDeletedProc);
    if (pwPtr->widgetCmd == nullptr) {
	Tcl_Free(pwPtr);
	return nullptr;
    }
    Tcl_Preserve(win);
    return pwPtr;
}

/*
 * The proxy: an anonymous window in the nearest top-level, like the
 * panedwindow in visual, depth and colormap, saving what it covers.
 */
Zq_Window *CreateProxyWindow(Tcl_Interp *interp, ZqPanedWindow *pwPtr)
{
    Zq_Window *win = pwPtr->win;
    Zq_Window *parent = Zq_Parent(win);
    while (parent && !Zq_IsTopLevel(parent)) {
	parent = Zq_Parent(parent);
    }
    if (parent == nullptr) {
	parent = win;
    }
    Zq_Window *proxy = Zq_CreateAnonymousWindow(interp, parent, nullptr);
    if (proxy == nullptr) {
	return nullptr;
    }
    Tcl_Preserve(proxy);
    Zq_SetWindowVisual(proxy, Zq_Visual(win), Zq_Depth(win), Zq_Colormap(win));
    Zq_CreateEventHandler(proxy, ExposureMask | StructureNotifyMask, ProxyEventProc, pwPtr);
    XSetWindowAttributes atts;
    atts.save_under = True;
    Zq_ChangeWindowAttributes(proxy, CWSaveUnder, &atts);
    return proxy;
}

} // namespace

/* ---- Entry points ---------------------------------------------------------------- */

int ZqPanedWindowPixels(const ZqPanedWindow *pwPtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || pwPtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, pwPtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

int ZqPanePixels(const ZqPane *panePtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr
	    || Zq_GetPixelsFromObj(nullptr, panePtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

Zq_Window *ZqPanedWindowProxy(ZqPanedWindow *pwPtr)
{
    if (pwPtr->proxywin && (pwPtr->proxywin->flags & ZQ_ALREADY_DEAD)) {
	ForgetProxy(pwPtr);
    }
    return pwPtr->proxywin;
}

void ZqPanedWindowEventuallyRedraw(ZqPanedWindow *pwPtr)
{
    if (pwPtr->win && Zq_IsMapped(pwPtr->win)) {
	ScheduleDisplay(pwPtr);
    }
}

extern "C" int ZqPanedWindowCmd(void *, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, "Panedwindow");
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqPanedWindow *pwPtr = NewPanedWindow(interp, win);
    if (pwPtr == nullptr) {
	return TCL_ERROR;
    }
    Zq_CreateEventHandler(win, kPanedWindowEventMask, PanedWindowEventProc, pwPtr);
    /* A <Configure> sent at once may run bindings, which may destroy the window. */
    ZqPreserved keepWin(win), keep(pwPtr);
    int code = Zq_InitOptions(interp, pwPtr, pwPtr->optionTable, win);
    if (code == TCL_OK) {
	pwPtr->proxywin = CreateProxyWindow(interp, pwPtr);
	code = pwPtr->proxywin ? ConfigurePanedWindow(interp, pwPtr, objc - 2, objv + 2)
			       : TCL_ERROR;
    }
    bool alive = !(pwPtr->flags & ZQ_PW_WIDGET_DELETED);
    if (code == TCL_OK && alive) {
	/* The request of an empty panedwindow, before any pane arrives. */
	ZqComputePanedWindowGeometry(pwPtr);
    }
    return ZqNewWidgetResult(interp, code, win, alive, objv[1]);
}
