/*
 * grid_commands.cc --
 *
 *	The `grid` command: its dispatch and the subcommands that query and
 *	change the grid manager's records (anchor, bbox, row and column
 *	constraints, content, forget and remove, info, location, propagate,
 *	size). The configure list and the arrangement are in grid.cc.
 */

#include "subcommand.h"
#include "geometry.h"
#include "grid_internal.h"
#include "idle_queue.h"
#include "errors.h"
#include "preserve.h"
#include "window.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace zqgrid;

namespace {

/* ---------------------------------------------------------------- */
/* Subcommands                                                      */
/* ---------------------------------------------------------------- */

/* Looks the window up; *rec is null for a dying window. */
int LookUp(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *nameObj, GridRecord **rec)
{
    // On an unknown name *rec is left unset, so callers may read it only after TCL_OK. They must
    // still test it for null.
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(nameObj), mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    *rec = GetGrid(win);
    return TCL_OK;
}

// With three words this reports the anchor, with four it sets it. A null record ends the command
// with success and an empty result.
int AnchorCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?anchor?");
	return TCL_ERROR;
    }
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    if (g == nullptr) {
	return TCL_OK;
    }
    if (objc == 3) {
	// A record without a table reports nw, so a query has no need to create the table.
	Zq_Anchor a = g->table ? g->table->anchor : ZQ_ANCHOR_NW;
	Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_NameOfAnchor(a), -1));
	return TCL_OK;
    }
    Zq_Anchor a;
    // The anchor is parsed before EnsureTable, so a bad value leaves the record as it was.
    if (Zq_GetAnchorFromObj(interp, objv[3], &a) != TCL_OK) {
	return TCL_ERROR;
    }
    GridTable *t = EnsureTable(g);
    // Setting the anchor it already has neither aborts a running arrangement nor requests a new
    // one.
    if (t->anchor != a) {
	t->anchor = a;
	AbortRunning(g);
	RequestArrange(g);
    }
    return TCL_OK;
}

/* One axis of bbox: start and size of the slots first..second. */
void BboxAxis(const GridAxis &a, int first, int second, int *startPtr, int *sizePtr)
{
    // n must be at least 1, because slots[n - 1] is read for indices past the end. BboxCmd returns
    // early when either axis is empty.
    int n = std::max(a.end, a.max);
    if (first > second) {
	std::swap(first, second);
    }
    // A slot's offset is its far edge, so slot k starts at the offset of slot k - 1. With offsets
    // 10, 30, 60, slots 1..2 start at 10 and measure 60 - 10 = 50.
    int start = first < 1 ? 0 : first >= n ? a.slots[n - 1].offset
					   : a.slots[first - 1].offset;
    // Indices outside the grid are clamped, not refused. With the same offsets, 5..7 gives start
    // 60 and size 0, and a span wholly below 0 gives 0 and 0.
    int size = second < 0 ? 0 : (second >= n ? a.slots[n - 1].offset : a.slots[second].offset) - start;
    *startPtr = start;
    *sizePtr = size;
}

int BboxCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 5 && objc != 7) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?column row ?column row??");
	return TCL_ERROR;
    }
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    // The order is column, row, column, row, as on the command line. All the words are checked as
    // integers even if the window turns out to have no grid.
    int idx[4] = {0, 0, 0, 0};
    for (Tcl_Size i = 3; i < objc; i++) {
	if (Tcl_GetIntFromObj(interp, objv[i], &idx[i - 3]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // A single cell is a span whose two corners are the same.
    if (objc == 5) {
	idx[2] = idx[0];
	idx[3] = idx[1];
    }
    if (g == nullptr || g->table == nullptr) {
	Tcl_SetObjResult(interp, ZqNewIntList({0, 0, 0, 0}));
	return TCL_OK;
    }
    // SetExtent comes before end and max are read, as in the location and size queries. Unlike
    // LocationCmd, this does not run a pending arrangement first.
    SetExtent(g);
    GridTable *t = g->table;
    const GridAxis &cols = t->axis[kColumns], &rows = t->axis[kRows];
    if (std::max(cols.end, cols.max) == 0 || std::max(rows.end, rows.max) == 0) {
	Tcl_SetObjResult(interp, ZqNewIntList({0, 0, 0, 0}));
	return TCL_OK;
    }
    // Without indices the span is the whole grid: 3 columns and 2 rows give the corners 0,0 and
    // 2,1.
    if (objc == 3) {
	idx[0] = idx[1] = 0;
	idx[2] = std::max(cols.end, cols.max) - 1;
	idx[3] = std::max(rows.end, rows.max) - 1;
    }
    int x, y, w, h;
    BboxAxis(cols, idx[0], idx[2], &x, &w);
    BboxAxis(rows, idx[1], idx[3], &y, &h);
    // The axis results are relative to the layout, so startX and startY move them to window
    // coordinates. The sizes need no shift.
    Tcl_SetObjResult(interp, ZqNewIntList({x + t->startX, y + t->startY, w, h}));
    return TCL_OK;
}

// The order must match slotOptionNames, since the index found in that table is used directly as a
// SlotOption.
enum SlotOption {
    kSlotMinSize,
    kSlotPad,
    kSlotUniform,
    kSlotWeight
};
const char *const slotOptionNames[] = {"-minsize", "-pad", "-uniform", "-weight", nullptr};

// A null slot stands for one that was never configured and yields 0, or an empty string for
// -uniform.
Tcl_Obj *SlotOptionValue(const ZqGridSlot *slot, int option)
{
    switch (option) {
    case kSlotMinSize: return Tcl_NewIntObj(slot ? slot->minSize : 0);
    case kSlotPad: return Tcl_NewIntObj(slot ? slot->pad : 0);
    case kSlotUniform: return Tcl_NewStringObj(slot && slot->uniform ? slot->uniform : "", -1);
    default: return Tcl_NewIntObj(slot ? slot->weight : 0);
    }
}

// With four words this returns every option as a name and value list, with five only the value of
// the one named. g may be null.
int QuerySlot(Tcl_Interp *interp, GridRecord *g, int axisIndex, Tcl_Obj *indexObj,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    int index;
    if (Tcl_GetIntFromObj(interp, indexObj, &index) != TCL_OK) {
	// This is appended to the message the integer parse left in the interpreter, so the user sees
	// both parts.
	Tcl_AppendResult(interp, " (when retrieving options only integer indices are allowed)",
		nullptr);
	Tcl_SetErrorCode(interp, "ZQ", "GRID", "INDEX_FORMAT", nullptr);
	return TCL_ERROR;
    }
    const ZqGridSlot *slot = nullptr;
    // An index outside 0..max - 1, even a negative one, is no error on retrieval: slot stays null
    // and the defaults are reported. Nothing is allocated for it.
    if (g && g->table && index >= 0 && index <= kMaxIndex && index < g->table->axis[axisIndex].max) {
	slot = &g->table->axis[axisIndex].slots[index];
    }
    if (objc == 5) {
	int option;
	if (Tcl_GetIndexFromObj(interp, objv[4], slotOptionNames, "option", 0, &option) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, SlotOptionValue(slot, option));
	return TCL_OK;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int o = 0; slotOptionNames[o]; o++) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(slotOptionNames[o], -1));
	Tcl_ListObjAppendElement(nullptr, list, SlotOptionValue(slot, o));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* Applies the option pairs to one slot. */
int SetSlotOptions(Tcl_Interp *interp, Zq_Window *win, ZqGridSlot *slot, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // Pairs take effect one by one, and a failure does not undo earlier ones: "-weight 2 -pad -1"
    // leaves the weight at 2 and returns an error. The caller makes sure that the words come in
    // pairs.
    for (Tcl_Size i = 0; i + 1 < objc; i += 2) {
	int option, v;
	if (Tcl_GetIndexFromObj(interp, objv[i], slotOptionNames, "option", 0, &option) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (option == kSlotUniform) {
	    const char *s = Tcl_GetString(objv[i + 1]);
	    // An empty value takes the slot out of its uniform group. It must become null, because
	    // TrimConstrained tests for null to find slots without constraints.
	    slot->uniform = s[0] ? Zq_GetUid(s) : nullptr;
	    continue;
	}
	if (option == kSlotWeight) {
	    if (Tcl_GetIntFromObj(interp, objv[i + 1], &v) != TCL_OK) {
		return TCL_ERROR;
	    }
	} else if (Zq_GetPixelsFromObj(interp, win, objv[i + 1], &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	// -minsize may be negative; -weight and -pad may not. The message names the option, not the
	// value.
	if (v < 0 && option != kSlotMinSize) {
	    ZqSetError(interp, {"ZQ", "GRID", "NEG_INDEX"}, "invalid arg \"%s\": should be non-negative",
		    Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	(option == kSlotWeight ? slot->weight : option == kSlotPad ? slot->pad
								   : slot->minSize) = v;
    }
    return TCL_OK;
}

/* The slot indices named by one element of the index list. */
int ElementIndices(Tcl_Interp *interp, Zq_Window *mainWin, GridRecord *g, int axisIndex,
	Tcl_Obj *elem, Tcl_Obj *containerName, std::vector<int> &out)
{
    // An element is tried as an integer, then as "all", then as a window name. The indices are
    // appended to out without a range check, which is left to EnsureSlot in the caller.
    int index;
    // No interpreter is passed, because failing to be an integer is not yet an error here.
    if (Tcl_GetIntFromObj(nullptr, elem, &index) == TCL_OK) {
	out.push_back(index);
	return TCL_OK;
    }
    const char *s = Tcl_GetString(elem);
    // Adds each slot a window covers: column 2 with a span of 3 adds 2, 3 and 4. Under "all",
    // windows that share a slot add it more than once, and the same options are then simply
    // applied again.
    auto addSpan = [&out, axisIndex](GridRecord *c) {
	int first = axisIndex == kColumns ? c->column : c->row;
	int span = axisIndex == kColumns ? c->columnSpan : c->rowSpan;
	for (int k = 0; k < span; k++) {
	    out.push_back(first + k);
	}
    };
    if (std::strcmp(s, "all") == 0) {
	for (GridRecord *c = g->contentPtr; c; c = c->nextPtr) {
	    addSpan(c);
	}
	return TCL_OK;
    }
    Zq_Window *win = Zq_NameToWindow(nullptr, s, mainWin);
    if (win == nullptr) {
	ZqSetError(interp, {"ZQ", "VALUE", "GRID_INDEX"}, "illegal index \"%s\"", s);
	return TCL_ERROR;
    }
    GridRecord *c = GetGrid(win);
    // The window must be managed by this very container; being in some other grid is not enough.
    if (c == nullptr || c->containerPtr != g) {
	ZqSetError(interp, {"ZQ", "GRID", "NOT_MANAGED"}, "the window \"%s\" is not managed by \"%s\"",
		s, Tcl_GetString(containerName));
	return TCL_ERROR;
    }
    addSpan(c);
    return TCL_OK;
}

/* Drops trailing slots that no longer carry any constraint. */
void TrimConstrained(GridAxis &a)
{
    // Only the tail is cut, so an unconstrained slot before a constrained one stays. With weights
    // 0, 1, 0, 0 and nothing else set, max drops from 4 to 2.
    while (a.max > 0) {
	const ZqGridSlot &s = a.slots[a.max - 1];
	if (s.minSize != 0 || s.weight != 0 || s.pad != 0 || s.uniform != nullptr) {
	    break;
	}
	a.max--;
    }
}

int SlotConfigureCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Four words query a slot, five query one option, and from six on the words after the index
    // must form pairs.
    if (objc < 4 || (objc >= 7 && objc % 2 == 1)) {
	Tcl_WrongNumArgs(interp, 2, objv, "window index ?-option value ...?");
	return TCL_ERROR;
    }
    // columnconfigure and rowconfigure share this procedure and are told apart by their first
    // letter.
    int axisIndex = Tcl_GetString(objv[1])[0] == 'c' ? kColumns : kRows;
    const char *axisName = axisIndex == kColumns ? "column" : "row";
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size n;
    Tcl_Obj **elems;
    if (Tcl_ListObjGetElements(interp, objv[3], &n, &elems) != TCL_OK) {
	return TCL_ERROR;
    }
    if (n == 0) {
	ZqSetError(interp, {"ZQ", "GRID", "NO_INDEX"}, "no %s indices specified", axisName);
	return TCL_ERROR;
    }
    if (objc <= 5) {
	if (n != 1) {
	    ZqSetError(interp, {"ZQ", "GRID", "USAGE"}, "must specify a single element on retrieval");
	    return TCL_ERROR;
	}
	return QuerySlot(interp, g, axisIndex, elems[0], objc, objv);
    }
    // The test comes after retrieval, which can answer with defaults for a null record. Changing
    // options on one is silently ignored.
    if (g == nullptr) {
	return TCL_OK;
    }
    bool touched = false;
    int result = TCL_OK;
    // Elements are resolved and applied one at a time, so a bad element stops the loop but keeps
    // the changes made for those before it.
    for (Tcl_Size e = 0; e < n && result == TCL_OK; e++) {
	std::vector<int> indices;
	result = ElementIndices(interp, mainWin, g, axisIndex, elems[e], objv[2], indices);
	for (size_t k = 0; result == TCL_OK && k < indices.size(); k++) {
	    // g->table and the slot's address are used only after EnsureSlot has succeeded, and the
	    // address is taken anew for each index.
	    if (!EnsureSlot(g, indices[k], axisIndex, true)) {
		ZqSetError(interp, {"ZQ", "GRID", "INDEX_RANGE"}, "\"%s\" is out of range",
			Tcl_GetString(elems[e]));
		result = TCL_ERROR;
		break;
	    }
	    // Set before the options are applied, since SetSlotOptions can change the slot and then
	    // fail.
	    touched = true;
	    result = SetSlotOptions(interp, g->window,
		    &g->table->axis[axisIndex].slots[indices[k]], objc - 4, objv + 4);
	}
    }
    // This runs after an error too, so that changes already made are trimmed and laid out.
    if (touched) {
	TrimConstrained(g->table->axis[axisIndex]);
	AbortRunning(g);
	RequestArrange(g);
    }
    return result;
}

int ContentCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3 || objc % 2 == 0) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?-option value ...?");
	return TCL_ERROR;
    }
    static const char *const filterNames[] = {"-column", "-row", nullptr};
    // -1 means no filter. Negative values from the user are refused below, so they cannot be
    // mistaken for it.
    int filter[2] = {-1, -1};
    for (Tcl_Size i = 3; i < objc; i += 2) {
	int which, v;
	if (Tcl_GetIndexFromObj(interp, objv[i], filterNames, "option", 0, &which) != TCL_OK
		|| Tcl_GetIntFromObj(interp, objv[i + 1], &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (v < 0) {
	    ZqSetError(interp, {"ZQ", "GRID", "NEG_INDEX"}, "%d is an invalid value: should NOT be < 0", v);
	    return TCL_ERROR;
	}
	filter[which] = v;
    }
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (GridRecord *c = g ? g->contentPtr : nullptr; c; c = c->nextPtr) {
	// The span is half open: a window at column 1 with a span of 2 matches 1 and 2 but not 3. When
	// both filters are given, both must match.
	if (filter[0] >= 0 && (filter[0] < c->column || filter[0] >= c->column + c->columnSpan)) {
	    continue;
	}
	if (filter[1] >= 0 && (filter[1] < c->row || filter[1] >= c->row + c->rowSpan)) {
	    continue;
	}
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(c->window->pathName, -1));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int ForgetCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // forget discards the window's grid options, while remove keeps them and also notes the
    // container's name.
    bool forget = Tcl_GetString(objv[1])[0] == 'f';
    /* Unmapping runs bindings, which may destroy the application: names are looked up no more. */
    ZqPreserved keepMain(mainWin);
    for (Tcl_Size i = 2; i < objc && !(mainWin->flags & ZQ_ALREADY_DEAD); i++) {
	GridRecord *g;
	if (LookUp(interp, mainWin, objv[i], &g) != TCL_OK) {
	    return TCL_ERROR;
	}
	// A window that is not in a grid is skipped without an error.
	if (g == nullptr || g->containerPtr == nullptr) {
	    continue;
	}
	if (forget) {
	    // The flag stands for a queued idle call, so the two are dropped together.
	    if (g->flags & kRequested) {
		ZqCancelGeometryIdle(ArrangeGrid, g);
		g->flags &= ~kRequested;
	    }
	    ResetOptions(g);
	    g->doubleBw = 2 * g->window->changes.border_width;
	} else {
	    // The name is taken while containerPtr is still set, before Detach. The record holds its
	    // own reference to the string and gives up the one it held before.
	    Tcl_Obj *saved = Tcl_NewStringObj(g->containerPtr->window->pathName, -1);
	    Tcl_IncrRefCount(saved);
	    if (g->savedIn) {
		Tcl_DecrRefCount(g->savedIn);
	    }
	    g->savedIn = saved;
	}
	/* Leaving the container unmaps the window and runs its bindings. */
	Zq_Window *win = g->window;
	// After Detach only win is used, not g. Preserving it lets its flags be read even if the
	// window was destroyed meanwhile.
	ZqPreserved keepWin(win);
	ZqGeomLetGo(win, &gridMgrType, g);
	Detach(g);
	if (!(win->flags & ZQ_ALREADY_DEAD)) {
	    Zq_UnmapWindow(win);
	}
    }
    return TCL_OK;
}

int InfoCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "window");
	return TCL_ERROR;
    }
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    // A window that is not managed gives an empty result, not an error.
    if (g == nullptr || g->containerPtr == nullptr) {
	return TCL_OK;
    }
    Tcl_Obj *d = Tcl_NewListObj(0, nullptr);
    auto put = [d](const char *key, Tcl_Obj *value) {
	Tcl_ListObjAppendElement(nullptr, d, Tcl_NewStringObj(key, -1));
	Tcl_ListObjAppendElement(nullptr, d, value);
    };
    put("-in", Tcl_NewStringObj(g->containerPtr->window->pathName, -1));
    put("-column", Tcl_NewIntObj(g->column));
    put("-row", Tcl_NewIntObj(g->row));
    put("-columnspan", Tcl_NewIntObj(g->columnSpan));
    put("-rowspan", Tcl_NewIntObj(g->rowSpan));
    // iPadX and iPadY hold both sides together, so half is passed as the first side: 6 gives 3 and
    // 6. The outer padding keeps its first side in a field of its own.
    put("-ipadx", ZqPadObj(g->iPadX / 2, g->iPadX));
    put("-ipady", ZqPadObj(g->iPadY / 2, g->iPadY));
    put("-padx", ZqPadObj(g->padLeft, g->padX));
    put("-pady", ZqPadObj(g->padTop, g->padY));
    char sticky[5];
    int n = 0;
    // Letters come out in the fixed order n, e, s, w, whatever order the user gave. The length is
    // passed along, so the buffer needs no terminator.
    for (auto [bit, letter] : {std::pair{kStickN, 'n'}, {kStickE, 'e'}, {kStickS, 's'}, {kStickW, 'w'}}) {
	if (g->sticky & bit) {
	    sticky[n++] = letter;
	}
    }
    put("-sticky", Tcl_NewStringObj(sticky, n));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/* One axis of location: the slot index of a coordinate. */
int LocateAxis(const GridAxis &a, int start, int coord)
{
    // Coordinates before the layout give -1, and those beyond the last slot give n, one more than
    // the last index.
    if (coord < start) {
	return -1;
    }
    /* Wide: a layout anchored far to the left or top starts far below 0. */
    long long within = static_cast<long long>(coord) - start;
    int n = std::max(a.end, a.max), i = 0;
    // The comparison is strict, so a coordinate on a far edge belongs to the slot that ends there.
    // With start 5 and offsets 10, 30, 60, coordinate 15 gives slot 0 and 16 gives slot 1.
    while (i < n && a.slots[i].offset < within) {
	i++;
    }
    return i;
}

int LocationCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "window x y");
	return TCL_ERROR;
    }
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    int x, y;
    // The null test must come first, because converting the distances needs g->window.
    if (g == nullptr) {
	return TCL_OK;
    }
    if (Zq_GetPixelsFromObj(interp, g->window, objv[3], &x) != TCL_OK
	    || Zq_GetPixelsFromObj(interp, g->window, objv[4], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    if (g->table == nullptr) {
	Tcl_SetObjResult(interp, ZqNewIntList({-1, -1}));
	return TCL_OK;
    }
    // Arranging may lead to the window's destruction; the record is preserved so that its flags
    // and window can still be read afterwards.
    ZqPreserved keep(g);
    // The answer should reflect the requested layout, so a queued arrangement is run now and its
    // idle call cancelled. It repeats as long as arranging leaves another request behind, and
    // stops if the window goes away.
    while ((g->flags & kRequested) && g->window) {
	ZqCancelGeometryIdle(ArrangeGrid, g);
	ArrangeGrid(g);
    }
    if (g->window == nullptr) {
	return TCL_OK;
    }
    SetExtent(g);
    // The table is fetched only now, after any arranging is done.
    GridTable *t = g->table;
    Tcl_SetObjResult(interp, ZqNewIntList({LocateAxis(t->axis[kColumns], t->startX, x), LocateAxis(t->axis[kRows], t->startY, y)}));
    return TCL_OK;
}

int PropagateCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?boolean?");
	return TCL_ERROR;
    }
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    if (g == nullptr) {
	return TCL_OK;
    }
    if (objc == 3) {
	// The flag records the opposite of what the user sees, hence the negation.
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!(g->flags & kDontPropagate)));
	return TCL_OK;
    }
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) {
	return TCL_ERROR;
    }
    // Leaving early when nothing changes keeps the geometry claim from being taken twice.
    if (on == !(g->flags & kDontPropagate)) {
	return TCL_OK;
    }
    if (on) {
	if (g->contentPtr) {
	    // The claim must succeed before kDontPropagate is cleared, so a refusal leaves the record
	    // unchanged. A container without content takes no claim here.
	    if (ZqClaimGeometryContainer(interp, g->window, "grid") != TCL_OK) {
		return TCL_ERROR;
	    }
	    g->flags |= kClaimHeld;
	}
	g->flags &= ~kDontPropagate;
    } else {
	// kClaimHeld tells whether there is a claim to give back; it is cleared with the release so
	// that this happens once.
	if (g->flags & kClaimHeld) {
	    ZqReleaseGeometryContainer(g->window, "grid");
	    g->flags &= ~kClaimHeld;
	}
	g->flags |= kDontPropagate;
    }
    AbortRunning(g);
    RequestArrange(g);
    return TCL_OK;
}

int SizeCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "window");
	return TCL_ERROR;
    }
    GridRecord *g;
    if (LookUp(interp, mainWin, objv[2], &g) != TCL_OK) {
	return TCL_ERROR;
    }
    if (g == nullptr || g->table == nullptr) {
	Tcl_SetObjResult(interp, ZqNewIntList({0, 0}));
	return TCL_OK;
    }
    SetExtent(g);
    const GridTable *t = g->table;
    // Columns come first, then rows. Taking the larger of end and max counts constrained slots
    // even where no window reaches them.
    Tcl_SetObjResult(interp, ZqNewIntList({std::max(t->axis[kColumns].end, t->axis[kColumns].max), std::max(t->axis[kRows].end, t->axis[kRows].max)}));
    return TCL_OK;
}

int ConfigureCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Skips the command and subcommand words, so ConfigureList sees the same list as in the short
    // form handled by ZqGridCmd.
    return ConfigureList(interp, mainWin, objc - 2, objv + 2);
}

typedef int(SubcommandProc)(Tcl_Interp *, Zq_Window *, Tcl_Size, Tcl_Obj *const[]);

struct Subcommand {
    const char *name;
    SubcommandProc *proc;
};

// A row's position is the index ZqGridCmd calls through. Some rows share a procedure, and
// ForgetCmd and SlotConfigureCmd then look at the subcommand word to tell which was meant.
const Subcommand subcommands[] = {
	{"anchor", AnchorCmd},
	{"bbox", BboxCmd},
	{"columnconfigure", SlotConfigureCmd},
	{"configure", ConfigureCmd},
	{"content", ContentCmd},
	{"forget", ForgetCmd},
	{"info", InfoCmd},
	{"location", LocationCmd},
	{"propagate", PropagateCmd},
	{"remove", ForgetCmd},
	{"rowconfigure", SlotConfigureCmd},
	{"size", SizeCmd},
	{"slaves", ContentCmd},
	{nullptr, nullptr}};

} // namespace

int ZqGridCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    if (objc >= 2) {
	const char *w = Tcl_GetString(objv[1]);
	// Such a first word starts a configure list directly. This is tested before the word count, so
	// a lone window name is accepted, and a subcommand starting with x could never be reached.
	if (w[0] == '.' || w[0] == 'x' || w[0] == '^') {
	    return ConfigureList(interp, mainWin, objc - 1, objv + 1);
	}
    }
    // ForgetCmd and ConfigureCmd make no count check of their own and rely on this one for at
    // least one argument.
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "option arg ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    // The names passed separately from the table; "slaves" is in the table, with the same
    // procedure as "content", but not in this list.
    static const char *const advertised[] = {"anchor", "bbox", "columnconfigure", "configure",
	    "content", "forget", "info", "location", "propagate", "remove", "rowconfigure",
	    "size", nullptr};
    if (ZqLookupSubcommand(interp, objv[1], subcommands, advertised, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return subcommands[index].proc(interp, mainWin, objc, objv);
}
