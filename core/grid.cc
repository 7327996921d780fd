/*
 * grid.cc --
 *
 *	The grid manager: the `grid` command, its per-window records and
 *	per-container slot tables, the configure list with its relative
 *	placement words, and the arrangement that solves the columns and rows
 *	(grid_layout.cc) and places each window in its cell. The subcommands
 *	are in grid_commands.cc.
 *
 *	Sections: records and tables; unlinking; arrangement; structure
 *	events; the configure list.
 */

#include "geometry.h"
#include "grid_internal.h"
#include "geometry_content.h"
#include "x_limits.h"
#include "errors.h"
#include "preserve.h"
#include "value_objs.h"
#include "window.h"
#include "display.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace zqgrid {

constexpr int kInitialSlots = 25;

void GridRequestProc(void *clientData, Zq_Window *win);
void GridLostContentProc(void *clientData, Zq_Window *win);
void GridStructureProc(void *clientData, XEvent *eventPtr);
void ArrangeGrid(void *clientData);

// The manager's identity as well as its callbacks: claiming, linking and dropping content pass
// this address along.
const Zq_GeomMgr gridMgrType = {"grid", GridRequestProc, GridLostContentProc};

/* ---------------------------------------------------------------- */
/* Records and tables                                               */
/* ---------------------------------------------------------------- */

void ResetOptions(GridRecord *g)
{
    // -1 means that no cell has been given yet; AssignCell fills in defaults for such values. A
    // column of -1 with span 1 ends at 0, which CountEnd does not count.
    g->column = g->row = -1;
    g->columnSpan = g->rowSpan = 1;
    g->padX = g->padY = g->padLeft = g->padTop = 0;
    g->iPadX = g->iPadY = 0;
    g->sticky = 0;
    // The record owns a reference to savedIn, so the field must be null or valid on entry.
    if (g->savedIn) {
	Tcl_DecrRefCount(g->savedIn);
	g->savedIn = nullptr;
    }
}

GridRecord *GetGrid(Zq_Window *win)
{
    // A dying window gets no new record. Callers have to handle null, since a binding may have
    // started the destruction.
    if (win->flags & ZQ_ALREADY_DEAD) {
	return nullptr;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    if (!dispPtr->gridReady) {
	Tcl_InitHashTable(&dispPtr->gridTable, TCL_ONE_WORD_KEYS);
	dispPtr->gridReady = 1;
    }
    int isNew;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->gridTable, win, &isNew);
    if (!isNew) {
	return static_cast<GridRecord *>(Tcl_GetHashValue(entry));
    }
    auto *g = static_cast<GridRecord *>(Tcl_Alloc(sizeof(GridRecord)));
    // Must precede ResetOptions, which reads savedIn and would release a garbage pointer.
    std::memset(g, 0, sizeof *g);
    g->window = win;
    ResetOptions(g);
    g->doubleBw = 2 * win->changes.border_width;
    Tcl_SetHashValue(entry, g);
    // Ties the record's life to the window: structure events reach GridStructureProc with this
    // record as their data.
    Zq_CreateEventHandler(win, StructureNotifyMask, GridStructureProc, g);
    return g;
}

ZqGridSlot *NewSlots(int count)
{
    auto *slots = static_cast<ZqGridSlot *>(Tcl_Alloc(sizeof(ZqGridSlot) * count));
    std::memset(slots, 0, sizeof(ZqGridSlot) * count);
    return slots;
}

GridTable *EnsureTable(GridRecord *g)
{
    if (g->table == nullptr) {
	g->table = static_cast<GridTable *>(Tcl_Alloc(sizeof(GridTable)));
	for (GridAxis &a : g->table->axis) {
	    // Each axis starts with zeroed slots and no end counts; CountEnd allocates those when the
	    // first window is counted.
	    a = GridAxis{NewSlots(kInitialSlots), 0, 0, kInitialSlots, nullptr, 0};
	}
	g->table->startX = g->table->startY = 0;
	// Content smaller than its container sits in the top left corner until another anchor is set.
	g->table->anchor = ZQ_ANCHOR_NW;
    }
    return g->table;
}

/*
 * Makes sure the slot exists; in set mode it also counts as constrained.
 * Returns false for an index outside 0..9999.
 */
bool EnsureSlot(GridRecord *g, int index, int axisIndex, bool setMode)
{
    if (index < 0 || index > kMaxIndex) {
	return false;
    }
    GridAxis &a = EnsureTable(g)->axis[axisIndex];
    if (index >= a.space) {
	// Growing leaves ten slots of headroom: index 30 in a table of 25 gives 40 slots, the first 25
	// copied and the rest zero. The old array is freed, so a slot pointer obtained before this
	// call may be stale.
	int newSpace = index + 10;
	ZqGridSlot *slots = NewSlots(newSpace);
	std::memcpy(slots, a.slots, sizeof(ZqGridSlot) * a.space);
	Tcl_Free(a.slots);
	a.slots = slots;
	a.space = newSpace;
    }
    // max is a count, not an index: constraining column 3 makes it 4, so columns 0 to 3 take part
    // in the layout even when empty.
    if (setMode && a.max < index + 1) {
	a.max = index + 1;
    }
    return true;
}

/*
 * The extent of an axis is kept as a count of content windows per end
 * (column or row plus span), so adding or removing one window costs the
 * same however much content the container holds. Changes end by delta
 * (+1 or -1); ends of 0 or less occupy nothing and are not counted.
 */
void CountEnd(GridAxis &a, int end, int delta)
{
    if (end <= 0) {
	return;
    }
    if (end >= a.countSpace) {
	int newSpace = end + 10;
	// The first call passes a null array, which acts as a plain allocation. The new tail is zeroed
	// because realloc leaves it undefined: with space 0 and end 12 the array grows to 22 counts.
	auto *counts = static_cast<int *>(Tcl_Realloc(a.endCounts, sizeof(int) * newSpace));
	std::fill(counts + a.countSpace, counts + newSpace, 0);
	a.endCounts = counts;
	a.countSpace = newSpace;
    }
    a.endCounts[end] += delta;
    if (delta > 0) {
	a.end = std::max(a.end, end);
    } else {
	// Walks down to the next end still in use. With windows ending at 3 and 5, removing the one at
	// 5 passes the empty 4 and stops at 3.
	while (a.end > 0 && a.endCounts[a.end] == 0) {
	    a.end--;
	}
    }
}

/* Moves the window's counted ends in its container to its current cells. */
void RecountContent(GridRecord *g)
{
    GridRecord *container = g->containerPtr;
    if (container == nullptr || container->table == nullptr) {
	return;
    }
    // Ends are exclusive: column 2 with span 3 gives 5. Call this after any change to a cell or
    // span of linked content, or the container's extent no longer matches.
    const int ends[2] = {g->column + g->columnSpan, g->row + g->rowSpan};
    for (int axis : {kColumns, kRows}) {
	if (ends[axis] != g->countedEnd[axis]) {
	    GridAxis &a = container->table->axis[axis];
	    CountEnd(a, g->countedEnd[axis], -1);
	    // Counts the new end before recording it in countedEnd, which must keep naming the end
	    // that is in the table so it can be taken out later.
	    CountEnd(a, ends[axis], 1);
	    g->countedEnd[axis] = ends[axis];
	}
    }
}

/* Takes the window's counted ends out of its container's extent. */
void UncountContent(GridRecord *g)
{
    GridRecord *container = g->containerPtr;
    if (container && container->table) {
	for (int axis : {kColumns, kRows}) {
	    // Uses the recorded end, not the current cell: options may have changed the cell since it
	    // was counted, and subtracting the wrong end would corrupt the counts.
	    CountEnd(container->table->axis[axis], g->countedEnd[axis], -1);
	}
    }
    // With zero recorded, a second call does nothing, and a later container starts from a clean
    // count.
    g->countedEnd[kColumns] = g->countedEnd[kRows] = 0;
}

/* Makes sure the slots up to the extent the content occupies exist. */
void SetExtent(GridRecord *container)
{
    if (container->table == nullptr) {
	return;
    }
    EnsureSlot(container, container->table->axis[kColumns].end, kColumns, false);
    EnsureSlot(container, container->table->axis[kRows].end, kRows, false);
}

void RequestArrange(GridRecord *container)
{
    // The layout runs later as an idle callback. kRequested stands for a pending run: ArrangeGrid
    // clears it on entry and FreeGrid cancels the callback if it is still set.
    ZqScheduleArrange(container, kRequested, ArrangeGrid);
}

void AbortRunning(GridRecord *container)
{
    ZqAbortArrange(container);
}

/* ---------------------------------------------------------------- */
/* Unlinking                                                        */
/* ---------------------------------------------------------------- */

void Unlink(GridRecord *g)
{
    // Needs containerPtr, so it must run while the window is still linked.
    UncountContent(g);
    ZqUnlinkContent(g, kClaimHeld, "grid", [](GridRecord *container) {
	// Runs for the container just left: its remaining windows need a new layout, and a pass
	// already walking its list must stop before it follows a stale link.
	RequestArrange(container);
	AbortRunning(container);
	SetExtent(container);
    });
}

void Detach(GridRecord *g)
{
    ZqDetachContent(g, Unlink);
}

void GridRequestProc(void *clientData, Zq_Window *)
{
    auto *g = static_cast<GridRecord *>(clientData);
    // A content window asked for another size, so the container's slots must be solved again. A
    // record outside any container has nothing to update.
    if (g->containerPtr) {
	RequestArrange(g->containerPtr);
    }
}

void GridLostContentProc(void *clientData, Zq_Window *win)
{
    // Called when another manager takes the window. Unlinking comes first, so a layout run during
    // the unmap no longer finds the window in the list.
    Detach(static_cast<GridRecord *>(clientData));
    Zq_UnmapWindow(win);
}

/* ---------------------------------------------------------------- */
/* Arrangement                                                      */
/* ---------------------------------------------------------------- */

/* A sum of pixel values, computed wide and clamped to the int range. */
int ClampSum(std::initializer_list<long long> values)
{
    // Sizes and paddings may each be near the int limit. Adding in 64 bits avoids overflow:
    // INT_MAX plus 10 comes out as INT_MAX instead of a negative number.
    long long sum = 0;
    for (long long v : values) {
	sum += v;
    }
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

/* Solves one axis; returns its natural size. */
int SolveAxis(GridRecord *container, int axisIndex)
{
    GridAxis &a = container->table->axis[axisIndex];
    // Takes the larger of the extent used by content and the extent given constraints, so a
    // configured but empty column still gets its space.
    int count = std::max(a.end, a.max);
    EnsureSlot(container, count, axisIndex, false);
    std::vector<ZqGridNeed> needs;
    for (GridRecord *c = container->contentPtr; c; c = c->nextPtr) {
	Zq_Window *w = c->window;
	if (axisIndex == kColumns) {
	    // What a window needs includes outer and inner padding and both borders: a requested width
	    // of 50 with padX 10, iPadX 4 and doubleBw 2 needs 66.
	    needs.push_back({c->column, c->columnSpan,
		    ClampSum({c->padX, w->reqWidth, c->iPadX, c->doubleBw})});
	} else {
	    needs.push_back({c->row, c->rowSpan,
		    ClampSum({c->padY, w->reqHeight, c->iPadY, c->doubleBw})});
	}
    }
    GridAxis &b = container->table->axis[axisIndex];
    return ZqGridSolveAxis(b.slots, count, b.max, needs.data(), needs.size());
}

/* The cell of a window after sticky placement: x, y, width, height. */
void CellGeometry(GridRecord *container, GridRecord *c, int g[4])
{
    GridTable *t = container->table;
    const ZqGridSlot *cols = t->axis[kColumns].slots, *rows = t->axis[kRows].slots;
    // A slot's offset is its far edge, so a cell starts at the offset of the slot before it, and
    // slot 0 starts at 0.
    int left = c->column > 0 ? cols[c->column - 1].offset : 0;
    int top = c->row > 0 ? rows[c->row - 1].offset : 0;
    int x = ClampSum({left, t->startX, c->padLeft});
    int y = ClampSum({top, t->startY, c->padTop});
    // Far edge of the last spanned slot minus the near edge, less the outer padding. With offsets
    // 40 and 100, column 1 with padX 10 has 50 pixels for the window.
    int width = ClampSum({cols[c->column + c->columnSpan - 1].offset, -1LL * left, -1LL * c->padX});
    int height = ClampSum({rows[c->row + c->rowSpan - 1].offset, -1LL * top, -1LL * c->padY});
    int diffx = 0, diffy = 0;
    int naturalW = ClampSum({c->window->reqWidth, c->iPadX});
    int naturalH = ClampSum({c->window->reqHeight, c->iPadY});
    // Spare room is set aside and the window cut to its natural size; the sticky sides then decide
    // where the room goes. In a cell smaller than that, the window keeps the cell's size and there
    // is no spare room.
    if (width > naturalW) {
	diffx = width - naturalW;
	width = naturalW;
    }
    if (height > naturalH) {
	diffy = height - naturalH;
	height = naturalH;
    }
    // Sticking to both opposite sides gives the spare room back to the window. In the example of
    // 50 pixels with a natural width of 30, it becomes 50 wide again.
    if ((c->sticky & kStickE) && (c->sticky & kStickW)) {
	width += diffx;
    }
    if ((c->sticky & kStickN) && (c->sticky & kStickS)) {
	height += diffy;
    }
    // Without the west side the window shifts: by the whole spare room if it sticks east, by half
    // if it is centered. With 20 spare pixels and x at 45, west stays at 45, centered goes to 55
    // and east to 65.
    if (!(c->sticky & kStickW)) {
	x = ClampSum({x, (c->sticky & kStickE) ? diffx : diffx / 2});
    }
    if (!(c->sticky & kStickN)) {
	y = ClampSum({y, (c->sticky & kStickS) ? diffy : diffy / 2});
    }
    g[0] = x;
    g[1] = y;
    g[2] = width;
    g[3] = height;
}

/* Places every content window; stops when the run is aborted. */
void PlaceContent(GridRecord *container, const int &abort)
{
    Zq_Window *cwin = container->window;
    /* A handler may unlink or free the current window: check before advancing. */
    for (GridRecord *c = container->contentPtr; c && !abort; c = abort ? nullptr : c->nextPtr) {
	Zq_Window *win = c->window;
	int g[4];
	CellGeometry(container, c, g);
	// A window with no room left in its cell is hidden, since X does not allow a zero or negative
	// size.
	if (g[2] <= 0 || g[3] <= 0) {
	    ZqGeomHideMaintained(win, cwin);
	} else if (cwin == win->parentPtr) {
	    // A direct child shares the container's coordinates and can be moved as is. The comparison
	    // avoids a needless request, and the events it would cause, when nothing changed.
	    if (g[0] != win->changes.x || g[1] != win->changes.y
		    || g[2] != win->changes.width || g[3] != win->changes.height) {
		Zq_MoveResizeWindow(win, g[0], g[1], g[2], g[3]);
	    }
	    // The resize may have run handlers that removed this window; mapping it then would show a
	    // window the grid no longer manages.
	    if (abort) {
		break;
	    }
	    // Content of an unmapped container is left unmapped here.
	    if (cwin->flags & ZQ_MAPPED) {
		Zq_MapWindow(win);
	    }
	} else {
	    // The window's parent is not the container, so its place must be kept up as the container
	    // or the windows between them move.
	    Zq_MaintainGeometry(win, cwin, g[0], g[1], g[2], g[3]);
	}
    }
}

void ArrangeGrid(void *clientData)
{
    auto *container = static_cast<GridRecord *>(clientData);
    ZqGeometryWorkDone(ArrangeGrid, container);
    // Cleared before the work, so a request made while the layout runs schedules another pass
    // instead of being taken for this one.
    container->flags &= ~kRequested;
    if (container->contentPtr == nullptr || container->table == nullptr
	    || container->window == nullptr) {
	return;
    }
    // A pass may be running further up the stack, with a handler having led here. It is told to
    // stop before its abort flag is replaced by this pass's own.
    AbortRunning(container);
    int abort = 0;
    // Publishes a flag on this stack frame, through which changes to the content list can stop
    // PlaceContent.
    container->abortPtr = &abort;
    // Requests and handlers below may destroy the container; this keeps the record's memory until
    // the function returns.
    ZqPreserved keep(container);
    Zq_Window *c = container->window;
    SetExtent(container);
    int width = ClampSum({SolveAxis(container, kColumns), c->internalBorderLeft,
	    c->internalBorderRight});
    int height = ClampSum({SolveAxis(container, kRows), c->internalBorderTop,
	    c->internalBorderBottom});
    /* Compared as the request will store them, or a size past X's limit asks forever. */
    width = static_cast<int>(ZqXSize(std::max(width, c->minReqWidth)));
    height = static_cast<int>(ZqXSize(std::max(height, c->minReqHeight)));
    // A natural size that differs from the requested one is first passed to the container's own
    // manager, and content is placed in a later pass once that has answered. With propagation off,
    // or the size already right, content is fitted into the actual size.
    if ((width != c->reqWidth || height != c->reqHeight)
	    && !(container->flags & kDontPropagate)) {
	Zq_GeometryRequest(c, width, height);
	// The request may have destroyed the window or started another layout, so both are checked
	// again before a new pass is scheduled.
	if (width > 1 && height > 1 && container->window && !abort) {
	    RequestArrange(container);
	}
    } else {
	GridTable *t = container->table;
	// Adapts the natural slot sizes to the room inside the borders. The sizes in use afterwards
	// tell ZqComputeAnchor where the grid starts when it does not fill the container.
	int usedW = ZqGridFitAxis(t->axis[kColumns].slots,
		std::max(t->axis[kColumns].end, t->axis[kColumns].max),
		c->changes.width - c->internalBorderLeft - c->internalBorderRight);
	int usedH = ZqGridFitAxis(t->axis[kRows].slots,
		std::max(t->axis[kRows].end, t->axis[kRows].max),
		c->changes.height - c->internalBorderTop - c->internalBorderBottom);
	ZqComputeAnchor(t->anchor, c, 0, 0, usedW, usedH, &t->startX, &t->startY);
	PlaceContent(container, abort);
    }
    // A nested pass may have put its own flag here. Ours must be taken out before it goes out of
    // scope, or a later abort would write to a dead stack address.
    if (container->abortPtr == &abort) {
	container->abortPtr = nullptr;
    }
}

/* ---------------------------------------------------------------- */
/* Structure events                                                 */
/* ---------------------------------------------------------------- */

void FreeGrid(void *memPtr)
{
    auto *g = static_cast<GridRecord *>(memPtr);
    // A pending idle callback would otherwise run on freed memory.
    if (g->flags & kRequested) {
	ZqCancelGeometryIdle(ArrangeGrid, g);
    }
    if (g->table) {
	for (GridAxis &a : g->table->axis) {
	    Tcl_Free(a.slots);
	    // The slots exist from the table's creation, but the counts stay null until a window has
	    // been counted.
	    if (a.endCounts) {
		Tcl_Free(a.endCounts);
	    }
	}
	Tcl_Free(g->table);
    }
    if (g->savedIn) {
	Tcl_DecrRefCount(g->savedIn);
    }
    Tcl_Free(g);
}

void GridDestroyed(GridRecord *g)
{
    if (g->containerPtr) {
	Detach(g);
    }
    // Must come before the content is dropped, since it reads containerPtr. It also zeroes the
    // recorded ends, so a window that joins another container later does not subtract an end never
    // added there.
    for (GridRecord *c = g->contentPtr; c; c = c->nextPtr) {
	UncountContent(c);
    }
    ZqDropAllContent(g, &gridMgrType);
    ZqRetireRecord(g, &g->window->dispPtr->gridTable, kRequested, ArrangeGrid, FreeGrid);
}

void GridStructureProc(void *clientData, XEvent *eventPtr)
{
    ZqContainerStructureEvent(static_cast<GridRecord *>(clientData), eventPtr, kRequested,
	    RequestArrange, GridDestroyed);
}

/* ---------------------------------------------------------------- */
/* The configure list                                               */
/* ---------------------------------------------------------------- */

enum GridOption {
    kOptColumn,
    kOptColumnSpan,
    kOptIn,
    kOptIpadx,
    kOptIpady,
    kOptPadx,
    kOptPady,
    kOptRow,
    kOptRowSpan,
    kOptSticky
};
// In the order of GridOption, because the index found here is used directly as the option's enum
// value.
const char *const optionNames[] = {"-column", "-columnspan", "-in", "-ipadx", "-ipady",
	"-padx", "-pady", "-row", "-rowspan", "-sticky", nullptr};

bool IsShortcut(const char *w)
{
    // Exactly one character: "-" is a shortcut, while "-row" is an option and "^^" is neither.
    return (w[0] == '-' || w[0] == 'x' || w[0] == '^') && w[1] == '\0';
}

int ParseSticky(Tcl_Interp *interp, Tcl_Obj *value, int *stickyPtr)
{
    int sticky = 0;
    // Letters may come in any order, repeated and separated by blanks or commas: "n, s" and "SN"
    // give the same result. An empty string gives 0, which centers the window. On a bad character
    // the caller's value is left as it was.
    for (const char *s = Tcl_GetString(value); *s; s++) {
	switch (*s) {
	case 'n':
	case 'N': sticky |= kStickN; break;
	case 'e':
	case 'E': sticky |= kStickE; break;
	case 's':
	case 'S': sticky |= kStickS; break;
	case 'w':
	case 'W': sticky |= kStickW; break;
	case ' ':
	case ',':
	case '\t':
	case '\r':
	case '\n': break;
	default:
	    ZqSetError(interp, {"ZQ", "VALUE", "STICKY"},
		    "bad stickyness value \"%s\": must be a string containing n, e, s, and/or w",
		    Tcl_GetString(value));
	    return TCL_ERROR;
	}
    }
    *stickyPtr = sticky;
    return TCL_OK;
}

int ParseNonNegative(Tcl_Interp *interp, Tcl_Obj *value, bool positive, const char *what,
	std::initializer_list<const char *> code, int *out)
{
    int v;
    // The null interpreter suppresses Tcl's own message, so that text, zero and negative numbers
    // get the same error naming the option. The output is written on success only.
    if (Tcl_GetIntFromObj(nullptr, value, &v) != TCL_OK || v < (positive ? 1 : 0)) {
	ZqSetError(interp, code, "bad %s value \"%s\": must be a %s integer", what,
		Tcl_GetString(value), positive ? "positive" : "non-negative");
	return TCL_ERROR;
    }
    *out = v;
    return TCL_OK;
}

int OutOfBounds(Tcl_Interp *interp, bool column)
{
    if (column) {
	ZqSetError(interp, {"ZQ", "GRID", "BAD_COLUMN"}, "column out of bounds");
    } else {
	ZqSetError(interp, {"ZQ", "GRID", "BAD_ROW"}, "row out of bounds");
    }
    return TCL_ERROR;
}

int ParseIPad(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value, const char *which, int *store)
{
    int d;
    if (Zq_GetPixelsFromObj(nullptr, win, value, &d) != TCL_OK || d < 0) {
	ZqSetError(interp, {"ZQ", "VALUE", "INT_PAD"},
		"bad %s value \"%s\": must be positive screen distance", which,
		Tcl_GetString(value));
	return TCL_ERROR;
    }
    *store = 2 * d;
    return TCL_OK;
}

/* Applies one option to the window's record; -in sets *inPtr. */
int ApplyOption(Tcl_Interp *interp, Zq_Window *mainWin, GridRecord *g, int index,
	Tcl_Obj *value, GridRecord **inPtr)
{
    Zq_Window *win = g->window;
    int v;
    switch (index) {
    case kOptColumn:
	if (ParseNonNegative(interp, value, false, "column", {"ZQ", "VALUE", "COLUMN"}, &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	// Added in 64 bits, because v can be as large as INT_MAX. The exclusive end must not pass
	// kMaxIndex: with span 1, column 9998 is accepted and 9999 is not.
	if (static_cast<long long>(v) + g->columnSpan > kMaxIndex) {
	    return OutOfBounds(interp, true);
	}
	g->column = v;
	return TCL_OK;
    case kOptColumnSpan:
	if (ParseNonNegative(interp, value, true, "columnspan", {"ZQ", "VALUE", "SPAN"}, &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	// A column not yet given is -1 and counts as 0 here. The real column is checked together with
	// the span when AssignCell fills it in.
	if (static_cast<long long>(std::max(g->column, 0)) + v > kMaxIndex) {
	    return OutOfBounds(interp, true);
	}
	g->columnSpan = v;
	return TCL_OK;
    case kOptRow:
	if (ParseNonNegative(interp, value, false, "row", {"ZQ", "VALUE", "POSITIVE_INT"}, &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (static_cast<long long>(v) + g->rowSpan > kMaxIndex) {
	    return OutOfBounds(interp, false);
	}
	g->row = v;
	return TCL_OK;
    case kOptRowSpan:
	if (ParseNonNegative(interp, value, true, "rowspan", {"ZQ", "VALUE", "SPAN"}, &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (static_cast<long long>(std::max(g->row, 0)) + v > kMaxIndex) {
	    return OutOfBounds(interp, false);
	}
	g->rowSpan = v;
	return TCL_OK;
    case kOptIn: {
	Zq_Window *c = Zq_NameToWindow(interp, Tcl_GetString(value), mainWin);
	if (c == nullptr) {
	    return TCL_ERROR;
	}
	if (c == win) {
	    ZqSetError(interp, {"ZQ", "GEOMETRY", "SELF"}, "window can't be managed in itself");
	    return TCL_ERROR;
	}
	*inPtr = GetGrid(c);
	// GetGrid gives null for a window being destroyed. The option then has no effect and the
	// default container is used.
	if (*inPtr) {
	    EnsureTable(*inPtr);
	}
	return TCL_OK;
    }
    case kOptIpadx:
	return ParseIPad(interp, win, value, "ipadx", &g->iPadX);
    case kOptIpady:
	return ParseIPad(interp, win, value, "ipady", &g->iPadY);
    case kOptPadx:
	return ZqGetPadAmount(interp, win, value, &g->padLeft, &g->padX);
    case kOptPady:
	return ZqGetPadAmount(interp, win, value, &g->padTop, &g->padY);
    case kOptSticky:
	return ParseSticky(interp, value, &g->sticky);
    }
    return TCL_OK;
}

/* The state of one configure list. */
struct ConfigureState {
    Tcl_Interp *interp;
    Zq_Window *mainWin;
    Tcl_Size numPlacement; /* leading placement words */
    Tcl_Obj *const *objv;
    Tcl_Size objc;
    // The container of the first placed window, unless an -in option names another. It supplies
    // the default row and is searched by the "^" words.
    GridRecord *defaultContainer = nullptr;
    // -1 means no -row option was seen; PreScanOptions then picks the first row below the existing
    // content.
    int defaultRow = -1;
};

/* Step 1: finds the placement words and the first window's container. */
int ScanPlacement(ConfigureState &st)
{
    Tcl_Interp *interp = st.interp;
    Tcl_Size i = 0;
    for (; i < st.objc; i++) {
	const char *w = Tcl_GetString(st.objv[i]);
	if (w[0] == '.') {
	    Zq_Window *win = Zq_NameToWindow(interp, w, st.mainWin);
	    if (win == nullptr) {
		return TCL_ERROR;
	    }
	    // The first window that yields a container decides. One that remembers its earlier
	    // container in savedIn goes back there if that window still exists; otherwise its parent
	    // is used.
	    if (st.defaultContainer == nullptr) {
		GridRecord *g = GetGrid(win);
		Zq_Window *c = nullptr;
		if (g && g->savedIn) {
		    c = Zq_NameToWindow(nullptr, Tcl_GetString(g->savedIn), st.mainWin);
		}
		if (c == nullptr) {
		    c = win->parentPtr;
		}
		if (c && (st.defaultContainer = GetGrid(c))) {
		    EnsureTable(st.defaultContainer);
		}
	    }
	    continue;
	}
	if (std::strlen(w) >= 2) {
	    // A longer word starting with "-" is the first option and ends the placement words. In
	    // first place it is an error, since there would be nothing to configure.
	    if (w[0] == '-' && i > 0) {
		break;
	    }
	    if (i == 0) {
		ZqSetError(interp, {"ZQ", "GRID", "BAD_PARAMETER"},
			"bad argument \"%s\": must be name of window", w);
	    } else {
		ZqSetError(interp, {"ZQ", "GRID", "BAD_PARAMETER"},
			"unexpected parameter \"%s\" in configure list: should be window name or option",
			w);
	    }
	    return TCL_ERROR;
	}
	if (!IsShortcut(w)) {
	    ZqSetError(interp, {"ZQ", "GRID", "SHORTCUT_USAGE"},
		    "invalid window shortcut, \"%s\" should be '-', 'x', or '^'", w);
	    return TCL_ERROR;
	}
	if (w[0] == '-') {
	    const char *prev = i > 0 ? Tcl_GetString(st.objv[i - 1]) : nullptr;
	    // "-" widens the window before it, so it may follow a window or another "-", but not "x"
	    // or "^", and it cannot come first.
	    if (prev == nullptr || std::strcmp(prev, "x") == 0 || std::strcmp(prev, "^") == 0) {
		ZqSetError(interp, {"ZQ", "GRID", "SHORTCUT_USAGE"},
			"must specify window before shortcut '-'");
		return TCL_ERROR;
	    }
	}
    }
    st.numPlacement = i;
    return TCL_OK;
}

/* Steps 2 and 3: checks the option words; finds the default row and -in. */
int PreScanOptions(ConfigureState &st)
{
    Tcl_Interp *interp = st.interp;
    if ((st.objc - st.numPlacement) % 2 != 0) {
	ZqSetError(interp, {"ZQ", "GRID", "BAD_PARAMETER"}, "extra option or option with no value");
	return TCL_ERROR;
    }
    // Runs before any window is changed, so an unknown option, a bad -row or a missing -in window
    // leaves the grid untouched. The other values are checked by ApplyOption as each window is
    // placed.
    for (Tcl_Size i = st.numPlacement; i < st.objc; i += 2) {
	int index;
	if (Tcl_GetIndexFromObj(interp, st.objv[i], optionNames, "option", 0, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (index == kOptRow) {
	    int row;
	    if (Tcl_GetIntFromObj(nullptr, st.objv[i + 1], &row) != TCL_OK || row < 0) {
		ZqSetError(interp, {"ZQ", "VALUE", "POSITIVE_INT"},
			"bad row value \"%s\": must be a non-negative integer",
			Tcl_GetString(st.objv[i + 1]));
		return TCL_ERROR;
	    }
	    // If -row is repeated, the last value stands; the same holds for -in.
	    st.defaultRow = row;
	} else if (index == kOptIn) {
	    Zq_Window *c = Zq_NameToWindow(interp, Tcl_GetString(st.objv[i + 1]), st.mainWin);
	    if (c == nullptr) {
		return TCL_ERROR;
	    }
	    if ((st.defaultContainer = GetGrid(c))) {
		EnsureTable(st.defaultContainer);
	    }
	}
    }
    if (st.defaultRow < 0) {
	st.defaultRow = 0;
	if (st.defaultContainer && st.defaultContainer->table) {
	    SetExtent(st.defaultContainer);
	    // New content goes below what is there: a window in row 0 with rowspan 2 ends at 2, so the
	    // default row is 2. An empty grid gives 0.
	    st.defaultRow = st.defaultContainer->table->axis[kRows].end;
	}
    }
    return TCL_OK;
}

/*
 * Step 4.5 and 4.6: checks the window and claims the container, then
 * moves the window into it. Leaving the old container and the old manager
 * run bindings, which may destroy the window or the container or take the
 * window: then TCL_ERROR.
 * The window is in the container's list, its cell counted in the
 * container's extent, while its old manager lets go.
 */
int LinkIntoContainer(Tcl_Interp *interp, const char *name, GridRecord *g, GridRecord *container)
{
    Zq_Window *win = g->window, *cwin = container->window;
    // Bindings run by the unlinking and the handover may destroy either window. The two records
    // and the two windows are read afterwards, so they are kept until this returns.
    ZqPreserved keepG(g), keepContainer(container), keepWin(win), keepCwin(cwin);
    if (!ZqGeomInsideParent(win, cwin)) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"}, "can't put \"%s\" inside \"%s\"",
		name, cwin->pathName);
	return TCL_ERROR;
    }
    if (ZqGeomWouldLoop(win, cwin)) {
	ZqGeomLoopError(interp, name, cwin);
	return TCL_ERROR;
    }
    // A container that does not propagate its size is not claimed, since its own requested size is
    // then not set by the grid.
    bool claim = !(container->flags & kDontPropagate);
    Zq_Window *oldCwin;
    if (ZqClaimAndUnlink(interp, g, container, claim, &gridMgrType, Unlink, &oldCwin) != TCL_OK) {
	return TCL_ERROR;
    }
    // New content goes to the head of the list; ResolveCarets and the layout therefore meet the
    // newest window first.
    g->nextPtr = container->contentPtr;
    if (g->nextPtr) {
	g->nextPtr->prevPtr = g;
    }
    container->contentPtr = g;
    g->containerPtr = container;
    RecountContent(g); /* the container's extent covers the window's cell */
    // Letting go of the old manager can run scripts. If they took the window away or destroyed it,
    // the link does not stand and the command reports the loss.
    if (!ZqTakeLinkedContent(g, container, oldCwin, claim, kClaimHeld, &gridMgrType, Unlink)) {
	return ZqGeomLostError(interp, "grid", name);
    }
    return TCL_OK;
}

/* Where a window sits in its container's slots. */
struct GridCell {
    int column, row, columnSpan;
    // Compares the three values AssignCell can change. PlaceWindow uses it to see whether a
    // binding has altered the cell meanwhile; rowSpan is left out because AssignCell does not
    // touch it.
    bool operator==(const GridCell &) const = default;
};

GridCell CellOf(const GridRecord *g)
{
    return {g->column, g->row, g->columnSpan};
}

void SetCell(GridRecord *g, const GridCell &cell)
{
    g->column = cell.column;
    g->row = cell.row;
    g->columnSpan = cell.columnSpan;
}

/*
 * Gives a window that joins a container its default column and row and
 * the width of its "-" words, before its old manager lets go: the bindings
 * that run then may lay the container out. TCL_ERROR for a cell past the
 * last slot, which would be laid out outside the slot table.
 */
int AssignCell(Tcl_Interp *interp, GridRecord *g, int width, int defaultColumn, int defaultRow)
{
    // A column given by option or kept from before wins over the default.
    if (g->column < 0) {
	g->column = defaultColumn;
    }
    // Each "-" after the window adds one column to its span: -columnspan 2 followed by two "-"
    // words has width 3 and gives 4.
    g->columnSpan += width - 1;
    if (g->row < 0) {
	g->row = defaultRow;
    }
    // Checked with defaults and "-" words included, which the checks in ApplyOption could not see.
    // The column is reported first if both are out.
    bool columnOut = g->column + g->columnSpan > kMaxIndex;
    if (columnOut || g->row + g->rowSpan > kMaxIndex) {
	return OutOfBounds(interp, columnOut);
    }
    return TCL_OK;
}

/*
 * Step 4 for a window record: applies the options and links the window
 * into its container, whose extent the caller then updates (also after
 * an error, which may leave some options applied).
 */
int PlaceWindow(ConfigureState &st, const char *name, GridRecord *g, int width,
	int *defaultColumn)
{
    Tcl_Interp *interp = st.interp;
    Zq_Window *win = g->window;
    GridRecord *in = nullptr;
    for (Tcl_Size k = st.numPlacement; k < st.objc; k += 2) {
	int index;
	// The result is not tested because PreScanOptions has already accepted each of these words.
	Tcl_GetIndexFromObj(nullptr, st.objv[k], optionNames, "option", 0, &index);
	if (ApplyOption(interp, st.mainWin, g, index, st.objv[k + 1], &in) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    GridRecord *container;
    // Already in the wanted container: the window keeps its cell apart from the options given, and
    // neither the default column nor the "-" words apply to it.
    if ((in && g->containerPtr == in) || (!in && g->containerPtr)) {
	container = g->containerPtr;
    } else {
	container = in ? in : st.defaultContainer;
	if (container == nullptr) {
	    // Without a parent, or with one that is being destroyed, there is nothing to grid into,
	    // and the window is skipped without an error.
	    if (win->parentPtr == nullptr || !(container = GetGrid(win->parentPtr))) {
		return TCL_OK;
	    }
	}
	EnsureTable(container);
	// Remembers the cell as the options left it, so a failed link does not leave the computed
	// defaults behind as if the script had asked for them.
	const GridCell asked = CellOf(g);
	if (AssignCell(interp, g, width, *defaultColumn, st.defaultRow) != TCL_OK) {
	    SetCell(g, asked);
	    return TCL_ERROR;
	}
	const GridCell assigned = CellOf(g);
	if (LinkIntoContainer(interp, name, g, container) != TCL_OK) {
	    /* Unless the bindings gridded or forgot the window themselves. */
	    if (g->containerPtr == nullptr && CellOf(g) == assigned) {
		SetCell(g, asked);
	    }
	    return TCL_ERROR;
	}
	*defaultColumn += g->columnSpan;
    }
    // Stops a pass that may be using the old cells, then asks for a new one.
    AbortRunning(container);
    RequestArrange(container);
    return TCL_OK;
}

/* Step 4 for one window word at index i; advances the default column. */
int ConfigureWindow(ConfigureState &st, Tcl_Size i, int *defaultColumn)
{
    Tcl_Interp *interp = st.interp;
    const char *name = Tcl_GetString(st.objv[i]);
    Zq_Window *win = Zq_NameToWindow(interp, name, st.mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    int width = 1;
    // Counts the "-" words directly after the window, which together with the window itself make
    // up its width in columns.
    for (Tcl_Size k = i + 1; k < st.numPlacement && std::strcmp(Tcl_GetString(st.objv[k]), "-") == 0; k++) {
	width++;
    }
    if (win->flags & ZQ_TOP_HIERARCHY) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "TOPLEVEL"},
		"can't manage \"%s\": it's a top-level window", name);
	return TCL_ERROR;
    }
    GridRecord *g = GetGrid(win);
    if (g == nullptr) {
	return TCL_OK;
    }
    ZqPreserved keepG(g);
    int result = PlaceWindow(st, name, g, width, defaultColumn);
    // Also needed after an error, because options applied before it may have moved the cell of a
    // window that is already linked. For a window in no container it does nothing.
    RecountContent(g);
    return result;
}

/* Step 5: the "^" words extend a window above down by one row. */
int ResolveCarets(ConfigureState &st)
{
    Tcl_Interp *interp = st.interp;
    // The item left of the current word. Together with the "x" words since then it gives the
    // column where a "^" stands.
    GridRecord *last = nullptr;
    int xCount = 0;
    for (Tcl_Size i = 0; i < st.numPlacement; i++) {
	const char *w = Tcl_GetString(st.objv[i]);
	if (w[0] == '.') {
	    Zq_Window *win = Zq_NameToWindow(nullptr, w, st.mainWin);
	    last = win ? GetGrid(win) : nullptr;
	    xCount = 0;
	    continue;
	}
	if (w[0] == 'x') {
	    xCount++;
	    continue;
	}
	if (w[0] != '^') {
	    continue;
	}
	if (st.defaultContainer == nullptr) {
	    ZqSetError(interp, {"ZQ", "GRID", "SHORTCUT_USAGE"},
		    "can't use '^', can't find container window");
	    return TCL_ERROR;
	}
	int runWidth = 0;
	// Counts the neighbouring "^" words, because a window several columns wide needs one for each
	// of its columns.
	for (Tcl_Size k = i; k < st.numPlacement && std::strcmp(Tcl_GetString(st.objv[k]), "^") == 0; k++) {
	    runWidth++;
	}
	int column, row;
	if (last) {
	    // The wanted window starts right of the last one and ends one row above its bottom row.
	    // For a last window in row 1 with rowspan 1 that row is 1 + 1 - 2 = 0.
	    column = last->column + last->columnSpan;
	    row = last->row + last->rowSpan - 2;
	} else {
	    column = 0;
	    // With no window to the left, the search is for one ending just above the row being
	    // filled, starting at the left edge.
	    row = st.defaultRow - 1;
	}
	column += xCount;
	GridRecord *found = nullptr;
	for (GridRecord *c = st.defaultContainer->contentPtr; c; c = c->nextPtr) {
	    // The window must start in this column, end in that row and be no wider than the run of
	    // "^" words; otherwise part of it would have no matching word.
	    if (c->column == column && c->row + c->rowSpan - 1 == row && c->columnSpan <= runWidth) {
		found = c;
		break;
	    }
	}
	if (found == nullptr) {
	    ZqSetError(interp, {"ZQ", "GRID", "SHORTCUT_USAGE"},
		    "can't find content to extend with \"^\"");
	    return TCL_ERROR;
	}
	if (found->row + found->rowSpan + 1 > kMaxIndex) {
	    return OutOfBounds(interp, false);
	}
	found->rowSpan++;
	// The longer span moves the window's row end, so the container's extent must be brought up to
	// date.
	RecountContent(found);
	// The extended window now serves as the left neighbour. Its larger rowspan keeps the
	// arithmetic right: row 0 with rowspan grown to 2 gives 0 + 2 - 2 = 0 for the next "^" as
	// well.
	last = found;
	xCount = 0;
	// Skips the other "^" words used up by a wide window; the loop's own step accounts for the
	// first one.
	i += found->columnSpan - 1;
    }
    return TCL_OK;
}

int ConfigureList(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ConfigureState st{interp, mainWin, 0, objv, objc};
    if (ScanPlacement(st) != TCL_OK || PreScanOptions(st) != TCL_OK) {
	return TCL_ERROR;
    }
    /* Bindings run while windows change manager may destroy the default container. */
    ZqPreserved keepDefault(st.defaultContainer);
    int defaultColumn = 0;
    for (Tcl_Size i = 0; i < st.numPlacement; i++) {
	const char *w = Tcl_GetString(objv[i]);
	if (w[0] == 'x' || w[0] == '^') {
	    // "x" and "^" each take up a column. A "-" adds nothing here because its window's span
	    // already includes it: for new windows in "grid .a - .b", .a gets columns 0 and 1, and .b
	    // column 2.
	    defaultColumn++;
	} else if (w[0] == '.' && ConfigureWindow(st, i, &defaultColumn) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // Needs the final cells of the windows in this list, so it runs after they have been placed.
    if (ResolveCarets(st) != TCL_OK) {
	return TCL_ERROR;
    }
    if (st.defaultContainer == nullptr) {
	ZqSetError(interp, {"ZQ", "GRID", "SHORTCUT_USAGE"}, "can't determine container window");
	return TCL_ERROR;
    }
    GridRecord *c = st.defaultContainer;
    // The default container was destroyed by a binding; its record is still kept, but there is
    // nothing left to update.
    if (c->window == nullptr) {
	return TCL_OK;
    }
    SetExtent(c);
    // The container may have been claimed and then lost its content again. An empty container must
    // give up the claim so another manager can use it, and scripts are told that nothing is
    // managed there.
    if (c->contentPtr == nullptr && (c->flags & kClaimHeld)) {
	ZqReleaseGeometryContainer(c->window, "grid");
	c->flags &= ~kClaimHeld;
	Zq_SendVirtualEvent(c->window, "NoManagedChild", nullptr);
    }
    return TCL_OK;
}

} // namespace zqgrid
