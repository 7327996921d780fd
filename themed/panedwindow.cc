/*
 * panedwindow.cc --
 *
 *	The themed panedwindow: panes side by side or stacked, separated by
 *	sashes of the theme's thickness, sharing the window's length by their
 *	requested sizes and weights; `sashpos` moves a sash. Also the sash and
 *	grip elements of the default theme.
 *
 *	Sections: records and option templates; sash positions (the sharing
 *	rule and the pushing of sashes); content-manager procedures; panes;
 *	subcommands; class procedures; sash and grip elements; layouts and
 *	registration.
 */

#include "panedwindow.h"
#include "widget_core.h"
#include "manager.h"
#include "layout.h"
#include "package.h"
#include "errors.h"
#include "../core/x_limits.h"
#include "../core/record_command.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

/*
 * Sash positions stay within X's coordinate range and lengths (panes,
 * sashes, requests) within its sizes; sums of them are made in 64 bits.
 */

/* --- records and option templates ------------------------------------------------ */

struct Pane {
    int reqSize; /* requested length along the orientation */
    int sashPos; /* where this pane ends and the sash after it begins */
    int weight;
};

struct Paned {
    Zqs_WidgetCore core;
    Tcl_Obj *orientObj;
    int orient; /* ZQS_ORIENT_* */
    int width;
    int height;
    Zqs_Manager *mgr;
    Zq_OptionTable *paneTable;
    Zqs_Layout *sashLayout;
    int sashThickness;
};

const char *const orientNames[] = {"horizontal", "vertical", nullptr};

#define PANED_OFF(field) static_cast<Tcl_Size>(offsetof(Paned, field))

const Zq_OptionSpec panedSpecs[] = {
	{ZQ_OPTION_STRING_TABLE, "-orient", "orient", "Orient", "vertical", PANED_OFF(orientObj),
		PANED_OFF(orient), 0, orientNames, ZQS_READONLY_OPTION | ZQS_STYLE_CHANGED},
	{ZQ_OPTION_INT, "-width", "width", "Width", "0", -1, PANED_OFF(width), 0, nullptr,
		ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_INT, "-height", "height", "Height", "0", -1, PANED_OFF(height), 0, nullptr,
		ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "",
		PANED_OFF(core.takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, zqsCoreOptionSpecs, 0},
};

const Zq_OptionSpec paneSpecs[] = {
	{ZQ_OPTION_INT, "-weight", "weight", "Weight", "0", -1,
		static_cast<Tcl_Size>(offsetof(Pane, weight)), 0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

Pane *PaneAt(Paned *pw, Tcl_Size index)
{
    return static_cast<Pane *>(Zqs_ContentData(pw->mgr, index));
}

bool Vertical(Paned *pw)
{
    return pw->orient == ZQS_ORIENT_VERTICAL;
}

/* The window's request along the orientation. */
int RequestedLength(Paned *pw, Zq_Window *win)
{
    return Vertical(pw) ? Zq_ReqHeight(win) : Zq_ReqWidth(win);
}

/* --- sash positions ---------------------------------------------------------------- */

/*
 * Puts sash i at pos, pushing the sashes before it up where they would come
 * closer than one sash thickness; the first never goes below 0. Returns
 * where sash i went. A loop, not a recursion, so any number of panes is safe.
 */
int ShoveUp(Paned *pw, Tcl_Size i, int pos)
{
    long long t = pw->sashThickness, p = pos;
    Tcl_Size j = i;
    while (j > 0 && p < PaneAt(pw, j - 1)->sashPos + t) {
	p -= t;
	j--;
    }
    if (j == 0) {
	p = std::max<long long>(p, 0);
    }
    for (; j <= i; j++, p += t) {
	PaneAt(pw, j)->sashPos = ZqXCoord(p);
    }
    return PaneAt(pw, i)->sashPos;
}

/*
 * Puts sash i at pos, pushing the sashes after it down; the far end of the
 * last pane does not move, so the push stops there. Returns where sash i went.
 */
int ShoveDown(Paned *pw, Tcl_Size i, int pos)
{
    long long t = pw->sashThickness, p = pos;
    Tcl_Size last = Zqs_NumberContent(pw->mgr) - 1, j = i;
    while (j != last && PaneAt(pw, j + 1)->sashPos < p + t) {
	p += t;
	j++;
    }
    if (j == last) {
	p = PaneAt(pw, last)->sashPos;
    }
    for (; j >= i; j--, p -= t) {
	PaneAt(pw, j)->sashPos = ZqXCoord(p);
    }
    return PaneAt(pw, i)->sashPos;
}

/* Makes the panes' requested sizes what the sashes give them now. */
void AdjustPanes(Paned *pw)
{
    long long pos = 0;
    Tcl_Size count = Zqs_NumberContent(pw->mgr);
    for (Tcl_Size i = 0; i < count; i++) {
	Pane *pane = PaneAt(pw, i);
	pane->reqSize = ZqXLength(pane->sashPos - pos);
	pos = static_cast<long long>(pane->sashPos) + pw->sashThickness;
    }
}

/* Shares the available length by requested sizes and weights; the last pane ends at the far end. */
void PlaceSashes(Paned *pw, int width, int height)
{
    Tcl_Size count = Zqs_NumberContent(pw->mgr);
    if (count == 0) {
	return;
    }
    int available = Vertical(pw) ? height : width;
    long long requested = 0, weights = 0;
    for (Tcl_Size i = 0; i < count; i++) {
	Pane *pane = PaneAt(pw, i);
	requested += pane->reqSize;
	weights += pane->reqSize != 0 ? pane->weight : 0;
    }
    long long delta = 0, remainder = 0;
    if (weights != 0) {
	long long difference = available - requested - (count - 1) * pw->sashThickness;
	delta = difference / weights;
	if (delta * weights > difference) {
	    delta--; /* round toward minus infinity */
	}
	remainder = difference - delta * weights;
    }
    long long pos = 0;
    for (Tcl_Size i = 0; i < count; i++) {
	Pane *pane = PaneAt(pw, i);
	long long weight = pane->reqSize != 0 ? pane->weight : 0;
	long long extra = std::min(weight, remainder);
	remainder -= extra;
	long long size = std::max<long long>(pane->reqSize + delta * weight + extra, 0);
	pane->sashPos = ZqXCoord(pos + size);
	pos = static_cast<long long>(pane->sashPos) + pw->sashThickness;
    }
    ShoveUp(pw, count - 1, available);
}

/* --- content-manager procedures ---------------------------------------------------------- */

/* The request: the sum of the panes and sashes along the orientation, the largest across. */
int PanedSize(void *record, int *widthPtr, int *heightPtr)
{
    auto *pw = static_cast<Paned *>(record);
    Tcl_Size count = Zqs_NumberContent(pw->mgr);
    long long along = (static_cast<long long>(count) - 1) * pw->sashThickness, across = 0;
    for (Tcl_Size i = 0; i < count; i++) {
	Zq_Window *win = Zqs_ContentWindow(pw->mgr, i);
	along += PaneAt(pw, i)->reqSize;
	across = std::max<long long>(across, Vertical(pw) ? Zq_ReqWidth(win) : Zq_ReqHeight(win));
    }
    *widthPtr = ZqXLength(Vertical(pw) ? across : along);
    *heightPtr = ZqXLength(Vertical(pw) ? along : across);
    if (pw->width > 0) {
	*widthPtr = ZqXLength(pw->width);
    }
    if (pw->height > 0) {
	*heightPtr = ZqXLength(pw->height);
    }
    return 1;
}

/*
 * Whether placing pane i (of count, showing content) ran bindings that
 * destroyed the panedwindow or changed its panes. Such a change schedules
 * a new layout, so the placement in progress stops.
 */
bool PanesChanged(Paned *pw, Tcl_Size i, Tcl_Size count, Zq_Window *content)
{
    return (pw->core.flags & ZQS_WIDGET_DESTROYED) || Zqs_NumberContent(pw->mgr) != count
	    || Zqs_ContentWindow(pw->mgr, i) != content;
}

/*
 * Places every pane between its sashes; a pane left with no room is
 * unmapped. The manager's caller keeps the record alive.
 */
void PanedPlaceContent(void *record)
{
    auto *pw = static_cast<Paned *>(record);
    Zq_Window *win = pw->core.win;
    int width = Zq_Width(win), height = Zq_Height(win);
    PlaceSashes(pw, width, height);
    long long pos = 0;
    Tcl_Size count = Zqs_NumberContent(pw->mgr);
    for (Tcl_Size i = 0; i < count; i++) {
	const Pane *pane = PaneAt(pw, i);
	Zq_Window *content = Zqs_ContentWindow(pw->mgr, i);
	long long start = pos, end = pane->sashPos;
	pos = end + pw->sashThickness;
	/* Mapping, unmapping and resizing run the pane's bindings. */
	if (start >= end) {
	    Zqs_UnmapContent(pw->mgr, i);
	} else if (Vertical(pw)) {
	    Zqs_PlaceContent(pw->mgr, i, 0, static_cast<int>(start), width,
		    static_cast<int>(end - start));
	} else {
	    Zqs_PlaceContent(pw->mgr, i, static_cast<int>(start), 0,
		    static_cast<int>(end - start), height);
	}
	if (PanesChanged(pw, i, count, content)) {
	    return;
	}
    }
}

/* An unmapped pane takes its window's new request; a shown pane keeps its size. */
int PanedContentRequest(void *record, Tcl_Size index, int reqWidth, int reqHeight)
{
    auto *pw = static_cast<Paned *>(record);
    if (!Zqs_ContentMapped(pw->mgr, index)) {
	PaneAt(pw, index)->reqSize = Vertical(pw) ? reqHeight : reqWidth;
    }
    return 1;
}

void PanedContentRemoved(void *record, Tcl_Size index)
{
    auto *pw = static_cast<Paned *>(record);
    Pane *pane = PaneAt(pw, index);
    Zq_FreeConfigOptions(pane, pw->paneTable, pw->core.win);
    Tcl_Free(pane);
}

const Zqs_ManagerSpec panedManagerSpec = {
	{"panedwindow", ZqsManagerRequestProc, ZqsManagerLostContentProc},
	PanedSize,
	PanedPlaceContent,
	PanedContentRequest,
	PanedContentRemoved,
	nullptr,
};

/* --- panes ---------------------------------------------------------------------------- */

/* Applies -weight; a negative weight brings the old values back. */
int ConfigurePane(Tcl_Interp *interp, Paned *pw, Pane *pane, Zq_Window *win, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_SavedOptions saved;
    if (Zq_SetOptions(interp, pane, pw->paneTable, objc, objv, win, &saved, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (pane->weight < 0) {
	Zq_RestoreSavedOptions(&saved);
	ZqSetError(interp, {"ZQS", "PANE", "WEIGHT"}, "-weight must be non-negative");
	return TCL_ERROR;
    }
    Zq_FreeSavedOptions(&saved);
    Zqs_ManagerSizeChanged(pw->mgr);
    return TCL_OK;
}

int AddPane(Tcl_Interp *interp, Paned *pw, Tcl_Size index, Zq_Window *win, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (!Zqs_Maintainable(interp, win, pw->core.win)) {
	return TCL_ERROR;
    }
    if (Zqs_ContentIndex(pw->mgr, win) >= 0) {
	ZqSetError(interp, {"ZQS", "PANE", "PRESENT"}, "%s already added", Zq_PathName(win));
	return TCL_ERROR;
    }
    auto *pane = static_cast<Pane *>(Tcl_Alloc(sizeof(Pane)));
    std::memset(pane, 0, sizeof(Pane));
    if (Zq_InitOptions(interp, pane, pw->paneTable, win) != TCL_OK) {
	Tcl_Free(pane);
	return TCL_ERROR;
    }
    pane->reqSize = RequestedLength(pw, win);
    if (ConfigurePane(interp, pw, pane, win, objc, objv) != TCL_OK) {
	Zq_FreeConfigOptions(pane, pw->paneTable, win);
	Tcl_Free(pane);
	return TCL_ERROR;
    }
    /*
     * When the old manager's bindings destroyed or took the window, or
     * destroyed the panedwindow, the pane went with it and the add failed.
     */
    std::string name = Zq_PathName(win);
    if (!Zqs_InsertContent(pw->mgr, index, win, pane) || (pw->core.flags & ZQS_WIDGET_DESTROYED)) {
	return ZqsContentLostError(interp, name.c_str());
    }
    return TCL_OK;
}

/* --- subcommands --------------------------------------------------------------------------- */

/* add window ?-option value ...? */
int AddCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *pw = static_cast<Paned *>(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "window");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), pw->core.win);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    return AddPane(interp, pw, Zqs_NumberContent(pw->mgr), win, objc - 3, objv + 3);
}

/* insert pos window ?-option value ...?: adds a new pane there, or moves a pane there. */
int InsertCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *pw = static_cast<Paned *>(clientData);
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "index window ?-option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[3]), pw->core.win);
    Tcl_Size destination = 0;
    if (win == nullptr
	    || Zqs_GetContentIndexFromObj(interp, pw->mgr, objv[2], 1, &destination) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size source = Zqs_ContentIndex(pw->mgr, win);
    if (source < 0) {
	return AddPane(interp, pw, destination, win, objc - 4, objv + 4);
    }
    destination = std::min(destination, Zqs_NumberContent(pw->mgr) - 1);
    Zqs_ReorderContent(pw->mgr, source, destination);
    if (objc > 4) {
	return ConfigurePane(interp, pw, PaneAt(pw, destination), win, objc - 4, objv + 4);
    }
    return TCL_OK;
}

/* forget pane */
int ForgetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *pw = static_cast<Paned *>(clientData);
    Tcl_Size index = 0;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "pane");
	return TCL_ERROR;
    }
    if (Zqs_GetContentIndexFromObj(interp, pw->mgr, objv[2], 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    Zqs_ForgetContent(pw->mgr, index);
    return TCL_OK;
}

/* The box of sash i in the window. */
Zqs_Box SashBox(Paned *pw, Tcl_Size i)
{
    Zq_Window *win = pw->core.win;
    int pos = PaneAt(pw, i)->sashPos, t = pw->sashThickness;
    return Vertical(pw) ? Zqs_MakeBox(0, pos, Zq_Width(win), t)
			: Zqs_MakeBox(pos, 0, t, Zq_Height(win));
}

/* identify ?element|sash? x y */
int IdentifyCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const whatNames[] = {"element", "sash", nullptr};
    auto *pw = static_cast<Paned *>(clientData);
    int what = 1, x = 0, y = 0;
    if (ZqsIdentifyArguments(interp, objc, objv, whatNames, &what, &x, &y) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size count = Zqs_NumberContent(pw->mgr);
    long long pos = Vertical(pw) ? y : x;
    for (Tcl_Size i = 0; i + 1 < count; i++) {
	long long sash = PaneAt(pw, i)->sashPos;
	if (sash <= pos && pos <= sash + pw->sashThickness) {
	    if (what == 1) {
		Tcl_SetObjResult(interp, Tcl_NewWideIntObj(i));
	    } else if (pw->sashLayout) {
		Zqs_PlaceLayout(pw->sashLayout, pw->core.state, SashBox(pw, i));
		if (Zqs_LayoutNode *node = Zqs_IdentifyNode(pw->sashLayout, x, y)) {
		    Tcl_SetObjResult(interp, Tcl_NewStringObj(Zqs_LayoutNodeName(node), -1));
		}
	    }
	    break;
	}
    }
    return TCL_OK;
}

/* pane pane ?-option ?value? ...? */
int PaneCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *pw = static_cast<Paned *>(clientData);
    Tcl_Size index = 0;
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "pane ?-option value ...?");
	return TCL_ERROR;
    }
    if (Zqs_GetContentIndexFromObj(interp, pw->mgr, objv[2], 0, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    Pane *pane = PaneAt(pw, index);
    Zq_Window *win = Zqs_ContentWindow(pw->mgr, index);
    if (objc == 3) {
	return Zqs_EnumerateOptions(interp, pane, paneSpecs, pw->paneTable, win);
    }
    if (objc == 4) {
	return Zqs_GetOptionValue(interp, pane, objv[3], pw->paneTable, win);
    }
    return ConfigurePane(interp, pw, pane, win, objc - 3, objv + 3);
}

/* panes: the panes' windows in order. */
int PanesCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *pw = static_cast<Paned *>(clientData);
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, "");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, ZqsContentWindowList(pw->mgr));
    return TCL_OK;
}

/* sashpos index ?newpos?: a sash's position, or moves it and returns where it went. */
int SashposCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *pw = static_cast<Paned *>(clientData);
    Tcl_WideInt index = 0, newPos = 0;
    if (objc < 3 || objc > 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "index ?newpos?");
	return TCL_ERROR;
    }
    if (Tcl_GetWideIntFromObj(interp, objv[2], &index) != TCL_OK
	    || (objc == 4 && Tcl_GetWideIntFromObj(interp, objv[3], &newPos) != TCL_OK)) {
	return TCL_ERROR;
    }
    Tcl_Size count = Zqs_NumberContent(pw->mgr);
    if (index < 0 || index >= count - 1) {
	ZqSetError(interp, {"ZQS", "PANE", "SASH_INDEX"}, "sash index %lld out of range",
		static_cast<long long>(index));
	return TCL_ERROR;
    }
    Pane *pane = PaneAt(pw, index);
    if (objc == 4) {
	int pos = ZqXCoord(newPos);
	if (pos < pane->sashPos) {
	    ShoveUp(pw, index, pos);
	} else {
	    ShoveDown(pw, index, pos);
	}
	AdjustPanes(pw);
	Zqs_ManagerLayoutChanged(pw->mgr);
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(pane->sashPos));
    return TCL_OK;
}

const Zqs_Ensemble panedCommands[] = {
	{"add", AddCommand, nullptr},
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"forget", ForgetCommand, nullptr},
	{"identify", IdentifyCommand, nullptr},
	{"insert", InsertCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"pane", PaneCommand, nullptr},
	{"panes", PanesCommand, nullptr},
	{"sashpos", SashposCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

/* --- class procedures -------------------------------------------------------------------- */

/* Pointer leaving the panedwindow into one of its panes. */
void PanedEventProc(void *clientData, XEvent *eventPtr)
{
    auto *pw = static_cast<Paned *>(clientData);
    if (eventPtr->type == LeaveNotify && eventPtr->xcrossing.detail == NotifyInferior) {
	Zq_SendVirtualEvent(pw->core.win, "EnteredChild", nullptr);
    }
}

void PanedInitialize(Tcl_Interp *interp, void *record)
{
    auto *pw = static_cast<Paned *>(record);
    Zq_CreateEventHandler(pw->core.win, LeaveWindowMask, PanedEventProc, pw);
    pw->mgr = Zqs_CreateManager(&panedManagerSpec, pw, pw->core.win);
    pw->paneTable = Zq_CreateOptionTable(interp, paneSpecs);
    pw->sashLayout = nullptr;
    pw->sashThickness = 1;
}

void PanedCleanup(void *record)
{
    auto *pw = static_cast<Paned *>(record);
    if (pw->sashLayout) {
	Zqs_FreeLayout(pw->sashLayout);
	pw->sashLayout = nullptr;
    }
    Zq_DeleteEventHandler(pw->core.win, LeaveWindowMask, PanedEventProc, pw);
    Zqs_DeleteManager(pw->mgr);
    pw->mgr = nullptr;
    Zq_DeleteOptionTable(pw->paneTable); /* the panes that used it are gone */
    pw->paneTable = nullptr;
}

int PanedPostConfigure(Tcl_Interp *, void *record, int mask)
{
    auto *pw = static_cast<Paned *>(record);
    if (mask & ZQS_GEOMETRY_CHANGED) {
	PlaceSashes(pw, pw->width >= 1 ? pw->width : Zq_Width(pw->core.win),
		pw->height >= 1 ? pw->height : Zq_Height(pw->core.win));
    }
    return TCL_OK;
}

/* The widget's layout and the sash sublayout across the orientation, with its thickness. */
Zqs_Layout *PanedGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    auto *pw = static_cast<Paned *>(record);
    Zqs_Layout *layout = Zqs_WidgetGetLayout(interp, theme, record);
    if (layout == nullptr) {
	return nullptr;
    }
    Zqs_Layout *sashLayout = Zqs_CreateSublayout(interp, theme, layout,
	    Vertical(pw) ? ".Horizontal.Sash" : ".Vertical.Sash", pw->core.optionTable);
    if (sashLayout == nullptr) {
	Zqs_FreeLayout(layout);
	return nullptr;
    }
    int width = 0, height = 0;
    Zqs_RebindSublayout(sashLayout, pw);
    Zqs_LayoutSize(sashLayout, 0, &width, &height);
    pw->sashThickness = ZqXLength(Vertical(pw) ? height : width);
    if (pw->sashLayout) {
	Zqs_FreeLayout(pw->sashLayout);
    }
    pw->sashLayout = sashLayout;
    return layout;
}

/* The layout, then each sash drawn from the sash sublayout. */
void PanedDisplay(void *record, Drawable d)
{
    auto *pw = static_cast<Paned *>(record);
    Zqs_WidgetDisplay(record, d);
    Tcl_Size count = Zqs_NumberContent(pw->mgr);
    for (Tcl_Size i = 0; pw->sashLayout && i + 1 < count; i++) {
	Zqs_PlaceLayout(pw->sashLayout, pw->core.state, SashBox(pw, i));
	Zqs_DrawLayout(pw->sashLayout, pw->core.state, d);
    }
}

const Zqs_WidgetSpec panedWidgetSpec = {
	"TPanedwindow",
	sizeof(Paned),
	panedSpecs,
	panedCommands,
	PanedInitialize,
	PanedCleanup,
	Zqs_CoreConfigure,
	PanedPostConfigure,
	PanedGetLayout,
	PanedSize,
	Zqs_WidgetDoLayout,
	PanedDisplay,
};

/* --- sash and grip elements ---------------------------------------------------------------- */

struct SashElement {
    Tcl_Obj *thicknessObj;
};

const Zqs_ElementOptionSpec sashOptions[] = {
	{"-sashthickness", ZQ_OPTION_PIXELS, offsetof(SashElement, thicknessObj), "3.75p"},
	{nullptr, ZQ_OPTION_STRING, 0, nullptr},
};

void SashSize(void *, void *record, Zq_Window *win, Zqs_State, int *widthPtr, int *heightPtr,
	Zqs_Padding *)
{
    auto *sash = static_cast<SashElement *>(record);
    int thickness = 5;
    if (sash->thicknessObj == nullptr
	    || Zq_GetPixelsFromObj(nullptr, win, sash->thicknessObj, &thickness) != TCL_OK) {
	thickness = 5;
    }
    *widthPtr = *heightPtr = ZqXLength(thickness);
}

void SashDraw(void *, void *, Zq_Window *, Drawable, Zqs_Box, Zqs_State)
{
}

const Zqs_ElementSpec sashElementSpec = {
	ZQS_ELEMENTSPEC_VERSION,
	sizeof(SashElement),
	sashOptions,
	SashSize,
	SashDraw,
};

struct GripElement {
    Tcl_Obj *backgroundObj;
    Tcl_Obj *gripSizeObj;
};

const Zqs_ElementOptionSpec gripOptions[] = {
	{"-background", ZQ_OPTION_BORDER, offsetof(GripElement, backgroundObj), "#d9d9d9"},
	{"-gripsize", ZQ_OPTION_PIXELS, offsetof(GripElement, gripSizeObj), "15p"},
	{nullptr, ZQ_OPTION_STRING, 0, nullptr},
};

int GripSize(GripElement *grip, Zq_Window *win)
{
    int size = 20;
    if (grip->gripSizeObj == nullptr
	    || Zq_GetPixelsFromObj(nullptr, win, grip->gripSizeObj, &size) != TCL_OK) {
	size = 20;
    }
    return ZqXLength(size);
}

/* Client data 0: hgrip (a grip along x), 1: vgrip. */
void GripElementSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *widthPtr,
	int *heightPtr, Zqs_Padding *)
{
    int size = GripSize(static_cast<GripElement *>(record), win);
    bool vertical = reinterpret_cast<intptr_t>(clientData) != 0;
    *widthPtr = vertical ? 0 : size;
    *heightPtr = vertical ? size : 0;
}

void GripElementDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    auto *grip = static_cast<GripElement *>(record);
    Zq_3DBorder border = grip->backgroundObj ? Zq_Get3DBorderFromObj(win, grip->backgroundObj)
					     : nullptr;
    if (border == nullptr) {
	return;
    }
    int g = GripSize(grip, win);
    bool vertical = reinterpret_cast<intptr_t>(clientData) != 0;
    Zqs_Box r = vertical ? Zqs_MakeBox(b.x + 1, b.y + (b.height - g) / 2, b.width - 2, g)
			 : Zqs_MakeBox(b.x + (b.width - g) / 2, b.y + 1, g, b.height - 2);
    if (r.width <= 0 || r.height <= 0) {
	return;
    }
    XFillRectangle(Zq_Display(win), d, Zq_3DBorderGC(win, border, ZQ_3D_DARK_GC), r.x, r.y,
	    static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
}

const Zqs_ElementSpec gripElementSpec = {
	ZQS_ELEMENTSPEC_VERSION,
	sizeof(GripElement),
	gripOptions,
	GripElementSize,
	GripElementDraw,
};

/* --- layouts ------------------------------------------------------------------------------- */

constexpr unsigned int kFill = ZQS_STICKY_NESW;

const Zqs_LayoutTemplate panedLayoutRows[] = {
	{"Panedwindow.background", 0},
	{nullptr, ZQS_GROUP_END},
};

const Zqs_LayoutTemplate horizontalSashRows[] = {
	{"Sash.hsash", kFill | ZQS_NODE_CHILDREN},
	{"Sash.hgrip", kFill},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

const Zqs_LayoutTemplate verticalSashRows[] = {
	{"Sash.vsash", kFill | ZQS_NODE_CHILDREN},
	{"Sash.vgrip", kFill},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

} // namespace

void ZqsPanedInit(Tcl_Interp *interp)
{
    ZqCreatePlainCommand(interp, "zqs::panedwindow", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&panedWidgetSpec));
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterElement(interp, theme, "hsash", &sashElementSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "vsash", &sashElementSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "hgrip", &gripElementSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "vgrip", &gripElementSpec, reinterpret_cast<void *>(1));
    Zqs_RegisterLayout(theme, "TPanedwindow", panedLayoutRows);
    Zqs_RegisterLayout(theme, "Horizontal.Sash", horizontalSashRows);
    Zqs_RegisterLayout(theme, "Vertical.Sash", verticalSashRows);
}
