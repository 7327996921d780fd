/*
 * panedwindow_layout.cc --
 *
 *	The panedwindow's layout engine and drawing: the requested size from
 *	the panes, the arrangement of the panes in the actual size, sash and
 *	handle positions, moving a sash, the sash, identify and proxy
 *	subcommands, and the idle display of the panedwindow and its proxy.
 *
 *	Sections: sash metrics; geometry; arrangement; sash movement; the
 *	subcommands; display.
 */

#include "panedwindow.h"

#include "../core/geometry.h"

#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/subcommand.h"
#include "../core/draw_buffer.h"

#include <algorithm>
#include <cstdlib>

namespace {

/* ---- Sash metrics ------------------------------------------------------------ */

/*
 * Where a sash and its handle sit in the gap T wide that follows a pane:
 * with handles larger than the sash the handle sets the gap, else the
 * sash does; both are centred on each other.
 */
struct SashMetrics {
    int sashWidth, sashPad, handleSize, handlePad;
    int sashOffset, handleOffset, thickness;
    bool bigHandles; /* handles shown and larger than the sash */
};

SashMetrics Metrics(const ZqPanedWindow *pwPtr)
{
    SashMetrics m;
    m.sashWidth = ZqPanedWindowPixels(pwPtr, pwPtr->sashWidthPtr);
    m.sashPad = ZqPanedWindowPixels(pwPtr, pwPtr->sashPadPtr);
    m.handleSize = ZqPanedWindowPixels(pwPtr, pwPtr->handleSizePtr);
    m.handlePad = ZqPanedWindowPixels(pwPtr, pwPtr->handlePadPtr);
    m.bigHandles = pwPtr->showHandle && m.handleSize > m.sashWidth;
    if (m.bigHandles) {
	m.sashOffset = m.sashPad + (m.handleSize - m.sashWidth) / 2;
	m.handleOffset = m.sashPad;
	m.thickness = m.handleSize + 2 * m.sashPad;
    } else {
	m.sashOffset = m.sashPad;
	m.handleOffset = m.sashPad + (m.sashWidth - m.handleSize) / 2;
	m.thickness = m.sashWidth + 2 * m.sashPad;
    }
    return m;
}

bool Horizontal(const ZqPanedWindow *pwPtr)
{
    return pwPtr->orient == ZQ_PW_HORIZONTAL;
}

/* The pane's size along the axis: -width/-height when set, else its own size. */
int AxisSize(const ZqPane *panePtr, bool horizontal)
{
    if (horizontal) {
	return panePtr->width > 0 ? panePtr->width : panePtr->paneWidth;
    }
    return panePtr->height > 0 ? panePtr->height : panePtr->paneHeight;
}

int AxisPad(const ZqPane *panePtr, bool horizontal)
{
    return ZqPanePixels(panePtr, horizontal ? panePtr->padXPtr : panePtr->padYPtr);
}

int MinSize(const ZqPane *panePtr)
{
    return ZqPanePixels(panePtr, panePtr->minSizePtr);
}

/* The size a pane's window wants: its -width/-height, else its request plus border. */
void WantedSize(const ZqPane *panePtr, int *widthPtr, int *heightPtr)
{
    int doubleBw = 2 * Zq_Changes(panePtr->win)->border_width;
    *widthPtr = panePtr->width > 0 ? panePtr->width : Zq_ReqWidth(panePtr->win) + doubleBw;
    *heightPtr = panePtr->height > 0 ? panePtr->height
				     : Zq_ReqHeight(panePtr->win) + doubleBw;
}

/* The first and last panes not hidden; -1 for both when every pane is. */
void VisibleRange(const ZqPanedWindow *pwPtr, Tcl_Size *firstPtr, Tcl_Size *lastPtr)
{
    *firstPtr = *lastPtr = -1;
    for (Tcl_Size i = 0; i < pwPtr->numPanes; i++) {
	if (!pwPtr->panes[i]->hide) {
	    if (*firstPtr < 0) {
		*firstPtr = i;
	    }
	    *lastPtr = i;
	}
    }
}

/*
 * Places the sash and handle that follow a pane, the gap starting at pos
 * (which saturates at the int's end when the panes add up past it).
 */
void PlaceSash(ZqPane *panePtr, const SashMetrics &m, bool horizontal, int pos)
{
    if (horizontal) {
	panePtr->sashx = ZqSatAdd(pos, m.sashOffset);
	panePtr->sashy = panePtr->y;
	panePtr->handlex = ZqSatAdd(pos, m.handleOffset);
	panePtr->handley = ZqSatAdd(panePtr->y, m.handlePad);
    } else {
	panePtr->sashy = ZqSatAdd(pos, m.sashOffset);
	panePtr->sashx = panePtr->x;
	panePtr->handley = ZqSatAdd(pos, m.handleOffset);
	panePtr->handlex = ZqSatAdd(panePtr->x, m.handlePad);
    }
}

/* ---- Arrangement ------------------------------------------------------------ */

struct ArrangeState {
    bool horizontal;
    int border; /* B */
    int availWidth, availHeight;
    int reserve;	  /* R: space not yet handed out */
    int stretchTotal;	  /* ST: sizes of the stretchable panes still to come */
    int stretchMin;	  /* SM: their minimum sizes */
    Tcl_Size first, last; /* visible range */
    SashMetrics m;
};

bool Stretchable(const ZqPane *panePtr, Tcl_Size i, const ArrangeState &s)
{
    switch (panePtr->stretch) {
    case ZQ_STRETCH_ALWAYS: return true;
    case ZQ_STRETCH_FIRST: return i == s.first;
    case ZQ_STRETCH_LAST: return i == s.last;
    case ZQ_STRETCH_MIDDLE: return i != s.first && i != s.last;
    default: return false;
    }
}

/* The first pass: what remains once every visible pane and sash has its size. */
void MeasureReserve(ZqPanedWindow *pwPtr, ArrangeState &s)
{
    s.reserve = s.horizontal ? s.availWidth : s.availHeight;
    s.stretchTotal = s.stretchMin = 0;
    bool mapped = Zq_IsMapped(pwPtr->win);
    for (Tcl_Size i = 0; i < pwPtr->numPanes; i++) {
	ZqPane *panePtr = pwPtr->panes[i];
	if (panePtr->hide) {
	    continue;
	}
	int size = AxisSize(panePtr, s.horizontal);
	s.reserve = ZqSatSub(s.reserve, ZqSatAdd(size, 2 * AxisPad(panePtr, s.horizontal)));
	if (i != s.last) {
	    s.reserve = ZqSatSub(s.reserve, s.m.thickness);
	}
	if (Stretchable(panePtr, i, s) && mapped) {
	    s.stretchTotal = ZqSatAdd(s.stretchTotal, size);
	    s.stretchMin = ZqSatAdd(s.stretchMin, MinSize(panePtr));
	}
    }
}

/* The new size of a pane along the axis; updates the reserve and totals. */
int NewAxisSize(const ZqPane *panePtr, Tcl_Size i, ArrangeState &s)
{
    int size = AxisSize(panePtr, s.horizontal);
    int minSize = MinSize(panePtr);
    if (!Stretchable(panePtr, i, s)) {
	/* Wide: the totals and the reserve saturate when panes add up past the int. */
	long long shortfall = static_cast<long long>(s.stretchTotal) - s.stretchMin + s.reserve;
	if (shortfall >= 0) {
	    return size;
	}
	int give = static_cast<int>(std::min<long long>(-shortfall, std::max(0, size - minSize)));
	s.reserve = ZqSatAdd(s.reserve, give);
	return size - give;
    }
    int avail = s.horizontal ? s.availWidth : s.availHeight;
    double fraction = 0.0;
    if (s.stretchTotal > 0) {
	fraction = static_cast<double>(size) / s.stretchTotal;
    } else if (avail > 0) {
	fraction = static_cast<double>(size) / avail;
    }
    int delta = ZqClampDoubleToInt(s.reserve * fraction);
    int newSize = std::max(ZqSatAdd(size, delta), minSize);
    s.reserve = ZqClampToInt(static_cast<long long>(s.reserve) - newSize + size);
    if (i == s.last && s.reserve > 0) {
	newSize = ZqSatAdd(newSize, s.reserve);
	s.reserve = 0;
    }
    s.stretchTotal = ZqSatSub(s.stretchTotal, size);
    s.stretchMin = ZqSatSub(s.stretchMin, minSize);
    return newSize;
}

/* Cuts a slot dimension so that it ends at most at limit (offset from the border). */
int CutSlot(int start, int extent, int limit)
{
    long long end = static_cast<long long>(start) + extent;
    return end > limit ? ZqClampToInt(static_cast<long long>(limit) - start) : extent;
}

/* Spreads the spare room of a slot by two sticky sides (low: w or n, high: e or s). */
void Stick(int wanted, int slot, bool low, bool high, int *posPtr, int *sizePtr)
{
    *sizePtr = std::min(wanted, slot);
    if (wanted >= slot) {
	return;
    }
    int spare = slot - wanted;
    if (low && high) {
	*sizePtr += spare;
    } else if (high && !low) {
	*posPtr += spare;
    } else if (!low) {
	*posPtr += spare / 2;
    }
}

/* Stops showing a pane: no longer maintained, unmapped (running its bindings). */
void HidePane(ZqPanedWindow *pwPtr, ZqPane *panePtr)
{
    Zq_Window *win = panePtr->win;
    ZqPreserved keep(win);
    Zq_UnmaintainGeometry(win, pwPtr->win);
    if (!(win->flags & ZQ_ALREADY_DEAD)) {
	Zq_UnmapWindow(win);
    }
}

/*
 * Gives one visible pane its slot at (x, y), sets the sash after it and
 * places its window. Returns where the next slot starts along the axis.
 */
int ArrangeOnePane(ZqPanedWindow *pwPtr, ZqPane *panePtr, Tcl_Size i, int x, int y,
	Tcl_Size sashesAfter, ArrangeState &s)
{
    int padX = ZqPanePixels(panePtr, panePtr->padXPtr);
    int padY = ZqPanePixels(panePtr, panePtr->padYPtr);
    int size = NewAxisSize(panePtr, i, s);
    int B = s.border, T = s.m.thickness;
    /* Wide: many thick sashes after the pane reach past the int. */
    int sashRoom = ZqClampToInt(static_cast<long long>(sashesAfter) * T);
    int slotWidth, slotHeight;
    if (s.horizontal) {
	slotWidth = CutSlot(x - B, size, ZqSatSub(s.availWidth, sashRoom));
	slotHeight = CutSlot(y - B, s.availHeight - 2 * padY, s.availHeight);
    } else {
	slotHeight = CutSlot(y - B, size, ZqSatSub(s.availHeight, sashRoom));
	slotWidth = CutSlot(x - B, s.availWidth - 2 * padX, s.availWidth);
    }
    panePtr->x = x;
    panePtr->y = y;
    int next;
    if (s.horizontal) {
	int pos = std::max(B, ZqSatAdd(ZqSatAdd(x, slotWidth), 2 * padX));
	PlaceSash(panePtr, s.m, true, pos);
	next = ZqSatAdd(pos, T);
    } else {
	int pos = std::max(B, ZqSatAdd(ZqSatAdd(y, slotHeight), 2 * padY));
	PlaceSash(panePtr, s.m, false, pos);
	next = ZqSatAdd(pos, T);
    }

    int wantedWidth, wantedHeight;
    WantedSize(panePtr, &wantedWidth, &wantedHeight);
    int childX = x, childY = y, childWidth, childHeight;
    Stick(wantedWidth, slotWidth, panePtr->sticky & ZQ_STICK_WEST,
	    panePtr->sticky & ZQ_STICK_EAST, &childX, &childWidth);
    Stick(wantedHeight, slotHeight, panePtr->sticky & ZQ_STICK_NORTH,
	    panePtr->sticky & ZQ_STICK_SOUTH, &childY, &childHeight);
    childX = ZqSatAdd(childX, padX);
    childY = ZqSatAdd(childY, padY);
    bool beyond = s.horizontal ? childX - B > s.availWidth : childY - B > s.availHeight;
    if (childWidth <= 0 || childHeight <= 0 || beyond) {
	HidePane(pwPtr, panePtr);
    } else {
	Zq_MaintainGeometry(panePtr->win, pwPtr->win, childX, childY, childWidth, childHeight);
    }
    return next;
}

} // namespace

/* ---- Geometry ------------------------------------------------------------------- */

/*
 * Lays the panes out at their own sizes from the top-left corner: slot,
 * sash and handle positions, then the size the panedwindow requests
 * (its -width and -height replace what they give). The arrangement in
 * the actual size follows before the next display.
 */
void ZqComputePanedWindowGeometry(ZqPanedWindow *pwPtr)
{
    Zq_Window *win = pwPtr->win;
    if (win == nullptr) {
	return;
    }
    pwPtr->flags |= ZQ_PW_REQUESTED_RELAYOUT;
    bool horizontal = Horizontal(pwPtr);
    SashMetrics m = Metrics(pwPtr);
    int B = win->internalBorderLeft;
    int x = B, y = B, widest = 0, tallest = 0;
    for (Tcl_Size i = 0; i < pwPtr->numPanes; i++) {
	ZqPane *panePtr = pwPtr->panes[i];
	if (panePtr->hide) {
	    continue;
	}
	panePtr->x = x;
	panePtr->y = y;
	int minSize = MinSize(panePtr);
	int padX = ZqPanePixels(panePtr, panePtr->padXPtr);
	int padY = ZqPanePixels(panePtr, panePtr->padYPtr);
	int wantedWidth, wantedHeight;
	WantedSize(panePtr, &wantedWidth, &wantedHeight);
	/* A -width or -height given to the pane is its size along the axis. */
	if (horizontal) {
	    if (panePtr->width > 0) {
		panePtr->paneWidth = panePtr->width;
	    }
	    panePtr->paneWidth = std::max(panePtr->paneWidth, minSize);
	    x = ZqSatAdd(x, ZqSatAdd(panePtr->paneWidth, 2 * padX));
	    PlaceSash(panePtr, m, true, x);
	    x = ZqSatAdd(x, m.thickness);
	    tallest = std::max(tallest, wantedHeight + 2 * padY);
	} else {
	    if (panePtr->height > 0) {
		panePtr->paneHeight = panePtr->height;
	    }
	    panePtr->paneHeight = std::max(panePtr->paneHeight, minSize);
	    y = ZqSatAdd(y, ZqSatAdd(panePtr->paneHeight, 2 * padY));
	    PlaceSash(panePtr, m, false, y);
	    y = ZqSatAdd(y, m.thickness);
	    widest = std::max(widest, wantedWidth + 2 * padX);
	}
    }
    int reqWidth, reqHeight;
    if (horizontal) {
	reqWidth = ZqSatSub(ZqSatAdd(x, B), m.thickness);
	reqHeight = tallest + 2 * B;
    } else {
	reqWidth = widest + 2 * B;
	reqHeight = ZqSatSub(ZqSatAdd(y, B), m.thickness);
    }
    int width = ZqPanedWindowPixels(pwPtr, pwPtr->widthPtr);
    int height = ZqPanedWindowPixels(pwPtr, pwPtr->heightPtr);
    if (width > 0) {
	reqWidth = width;
    }
    if (height > 0) {
	reqHeight = height;
    }
    /* The request may run the manager's scripts, which may destroy the panedwindow. */
    ZqPreserved keep(pwPtr);
    if (ZqRequestGeometry(win, reqWidth, reqHeight) && pwPtr->win) {
	ZqPanedWindowEventuallyRedraw(pwPtr);
    }
}

/*
 * Arranges the panes in the window's actual size: stretchable panes
 * share what is left over (or give up what is missing, down to their
 * -minsize, before the others do); each window is then placed in its
 * slot by its -sticky sides. The panes' own sizes are not changed. An
 * arrangement still queued is done by this one: called from the redraw,
 * it takes the queued call away with its mark, or the destruction of the
 * panedwindow would not know to cancel it.
 */
void ZqArrangePanes(ZqPanedWindow *pwPtr)
{
    if (pwPtr->flags & ZQ_PW_RESIZE_PENDING) {
	Tcl_CancelIdleCall(ZqArrangePanesWhenIdle, pwPtr);
    }
    pwPtr->flags &= ~(ZQ_PW_REQUESTED_RELAYOUT | ZQ_PW_RESIZE_PENDING);
    if (pwPtr->numPanes == 0 || pwPtr->win == nullptr) {
	return;
    }
    ZqPreserved keep(pwPtr);
    ArrangeState s;
    s.horizontal = Horizontal(pwPtr);
    s.m = Metrics(pwPtr);
    s.border = pwPtr->win->internalBorderLeft;
    s.availWidth = Zq_Width(pwPtr->win) - 2 * s.border;
    s.availHeight = Zq_Height(pwPtr->win) - 2 * s.border;
    VisibleRange(pwPtr, &s.first, &s.last);
    MeasureReserve(pwPtr, s);

    Tcl_Size sashesAfter = 0;
    for (Tcl_Size i = s.first; i >= 0 && i < s.last; i++) {
	sashesAfter += pwPtr->panes[i]->hide ? 0 : 1;
    }
    int x = s.border, y = s.border;
    /* Placing a window may run handlers that change the panes: check each time. */
    for (Tcl_Size i = 0; i < pwPtr->numPanes && pwPtr->win; i++) {
	ZqPane *panePtr = pwPtr->panes[i];
	if (panePtr->hide) {
	    HidePane(pwPtr, panePtr);
	    continue;
	}
	int next = ArrangeOnePane(pwPtr, panePtr, i, x, y, sashesAfter, s);
	(s.horizontal ? x : y) = next;
	if (sashesAfter > 0) {
	    sashesAfter--;
	}
    }
}

/*
 * The queued arrangement. Tcl took the call off its queue to run it, so
 * only the mark goes: looking for the call to cancel would walk the
 * whole idle queue for nothing.
 */
void ZqArrangePanesWhenIdle(void *clientData)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(clientData);
    pwPtr->flags &= ~ZQ_PW_RESIZE_PENDING;
    ZqArrangePanes(pwPtr);
}

/* ---- Sash movement ------------------------------------------------------------- */

namespace {

/* Sets a pane's size along the axis in both fields and in the -width/-height value. */
void SetAxisSize(ZqPane *panePtr, bool horizontal, int size)
{
    int &field = horizontal ? panePtr->width : panePtr->height;
    int &own = horizontal ? panePtr->paneWidth : panePtr->paneHeight;
    Tcl_Obj *&value = horizontal ? panePtr->widthPtr : panePtr->heightPtr;
    field = own = size;
    Tcl_Obj *newValue = Tcl_NewIntObj(size);
    Tcl_IncrRefCount(newValue);
    if (value) {
	Tcl_DecrRefCount(value);
    }
    value = newValue;
}

/* Every visible pane keeps the size it shows now. */
void FreezePanes(ZqPanedWindow *pwPtr, const SashMetrics &m, bool horizontal)
{
    for (Tcl_Size i = 0; i < pwPtr->numPanes; i++) {
	ZqPane *panePtr = pwPtr->panes[i];
	if (panePtr->hide) {
	    continue;
	}
	/* Wide: sashes past the int's end sit at it; their panes shrink to 0. */
	long long size = horizontal
		? static_cast<long long>(panePtr->sashx) - panePtr->x - m.sashOffset
			- 2LL * AxisPad(panePtr, true)
		: static_cast<long long>(panePtr->sashy) - panePtr->y - m.sashOffset
			- 2LL * AxisPad(panePtr, false);
	SetAxisSize(panePtr, horizontal, ZqBoundWidgetPixels(std::max(0, ZqClampToInt(size))));
    }
}

int FieldSize(const ZqPane *panePtr, bool horizontal)
{
    return horizontal ? panePtr->width : panePtr->height;
}

} // namespace

/*
 * Moves sash `sash` by diff pixels: the pane on the side it moves away
 * from grows, the visible panes on the other side shrink, nearest first,
 * none below its -minsize. With no room to shrink nothing changes.
 */
void ZqPanedWindowMoveSash(ZqPanedWindow *pwPtr, Tcl_Size sash, int diff)
{
    if (diff == 0) {
	return;
    }
    bool horizontal = Horizontal(pwPtr);
    FreezePanes(pwPtr, Metrics(pwPtr), horizontal);
    Tcl_Size count = pwPtr->numPanes;
    Tcl_Size neighbour = -1;
    for (Tcl_Size j = sash + 1; j <= count - 2; j++) {
	if (!pwPtr->panes[j]->hide) {
	    neighbour = j;
	    break;
	}
    }
    if (neighbour < 0) {
	neighbour = std::max(sash + 1, count - 1);
    }
    Tcl_Size grower = diff > 0 ? sash : neighbour;
    Tcl_Size from = diff > 0 ? neighbour : sash;
    Tcl_Size step = diff > 0 ? 1 : -1;
    auto inRange = [count](Tcl_Size j) { return j >= 0 && j < count; };

    int room = 0;
    for (Tcl_Size j = from; inRange(j); j += step) {
	ZqPane *p = pwPtr->panes[j];
	if (!p->hide) {
	    room = ZqSatAdd(room, FieldSize(p, horizontal) - MinSize(p));
	}
    }
    if (room <= 0) {
	return;
    }
    /* The growing pane stays within the bound of every pane size. */
    ZqPane *growing = pwPtr->panes[grower];
    long long wanted = std::abs(static_cast<long long>(diff));
    int amount = static_cast<int>(std::min<long long>({wanted, room,
	    std::max(0, kZqWidgetPixelBound - FieldSize(growing, horizontal))}));
    SetAxisSize(growing, horizontal, FieldSize(growing, horizontal) + amount);
    for (Tcl_Size j = from; inRange(j) && amount > 0; j += step) {
	ZqPane *p = pwPtr->panes[j];
	if (p->hide) {
	    continue;
	}
	int give = std::min(amount, FieldSize(p, horizontal) - MinSize(p));
	if (give > 0) {
	    SetAxisSize(p, horizontal, FieldSize(p, horizontal) - give);
	    amount -= give;
	}
    }
}

/* ---- The subcommands ------------------------------------------------------------ */

namespace {

int SashIndex(Tcl_Interp *interp, ZqPanedWindow *pwPtr, Tcl_Obj *obj, Tcl_Size *indexPtr)
{
    Tcl_WideInt index;
    if (Tcl_GetWideIntFromObj(interp, obj, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index < 0 || index >= pwPtr->numPanes - 1) {
	ZqSetError(interp, {"ZQ", "VALUE", "SASH_INDEX"}, "invalid sash index");
	return TCL_ERROR;
    }
    *indexPtr = static_cast<Tcl_Size>(index);
    return TCL_OK;
}

enum SashOp {
    kSashCoord,
    kSashDragto,
    kSashMark,
    kSashPlace,
    kNumSashOps
};

/* The argument shape of each sash operation, for the wrong-arguments message. */
bool SashArgsFit(SashOp op, Tcl_Size objc)
{
    switch (op) {
    case kSashCoord: return objc == 4;
    case kSashMark: return objc == 4 || objc == 6;
    default: return objc == 6;
    }
}

const char *SashUsage(SashOp op)
{
    switch (op) {
    case kSashCoord: return "index";
    case kSashMark: return "index ?x y?";
    default: return "index x y";
    }
}

} // namespace

int ZqPanedWindowSashCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    struct Row {
	const char *name;
	SashOp op;
    };
    static const Row rows[] = {
	    {"coord", kSashCoord},
	    {"dragto", kSashDragto},
	    {"mark", kSashMark},
	    {"place", kSashPlace},
	    {nullptr, kSashCoord},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == kNumSashOps + 1);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int which;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], rows, sizeof(Row), "option", 0,
		&which)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    SashOp op = rows[which].op;
    if (!SashArgsFit(op, objc)) {
	Tcl_WrongNumArgs(interp, 3, objv, SashUsage(op));
	return TCL_ERROR;
    }
    Tcl_Size index;
    if (SashIndex(interp, pwPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqPane *panePtr = pwPtr->panes[index];
    if (op == kSashCoord) {
	Tcl_SetObjResult(interp, ZqNewIntList({panePtr->sashx, panePtr->sashy}));
	return TCL_OK;
    }
    if (op == kSashMark && objc == 4) {
	Tcl_SetObjResult(interp, ZqNewIntList({panePtr->markx, panePtr->marky}));
	return TCL_OK;
    }
    int xy[2];
    if (ZqGetInts(interp, objv + 4, 2, xy) != TCL_OK) {
	return TCL_ERROR;
    }
    int x = xy[0], y = xy[1];
    if (op == kSashMark) {
	panePtr->markx = x;
	panePtr->marky = y;
	return TCL_OK;
    }
    bool horizontal = Horizontal(pwPtr);
    int diff;
    if (op == kSashDragto) {
	diff = ZqSatSub(horizontal ? x : y, horizontal ? panePtr->markx : panePtr->marky);
    } else {
	diff = ZqSatSub(horizontal ? x : y, horizontal ? panePtr->sashx : panePtr->sashy);
    }
    ZqPanedWindowMoveSash(pwPtr, index, diff);
    ZqComputePanedWindowGeometry(pwPtr);
    return TCL_OK;
}

/*
 * The sash or handle under a point: each sash owns the whole gap that
 * follows its pane, across the panedwindow's inner size; a point over a
 * shown handle reports the handle.
 */
int ZqPanedWindowIdentify(ZqPanedWindow *pwPtr, Tcl_Interp *interp, int x, int y)
{
    bool horizontal = Horizontal(pwPtr);
    SashMetrics m = Metrics(pwPtr);
    Zq_Window *win = pwPtr->win;
    int B = win->internalBorderLeft;
    bool mapped = Zq_IsMapped(win);
    int inner = horizontal ? (mapped ? Zq_Height(win) : Zq_ReqHeight(win)) - 2 * B
			   : (mapped ? Zq_Width(win) : Zq_ReqWidth(win)) - 2 * B;
    int lead = m.bigHandles ? (m.handleSize - m.sashWidth) / 2 + m.sashPad : m.sashPad;
    int along = horizontal ? x : y, across = horizontal ? y : x;
    Tcl_Size first, last;
    VisibleRange(pwPtr, &first, &last);
    for (Tcl_Size i = 0; i < pwPtr->numPanes - 1; i++) {
	ZqPane *panePtr = pwPtr->panes[i];
	if (panePtr->hide || i == last) {
	    continue;
	}
	int sashAlong = horizontal ? panePtr->sashx : panePtr->sashy;
	int sashAcross = horizontal ? panePtr->sashy : panePtr->sashx;
	int start = sashAlong - lead;
	if (along < start || along > start + m.thickness || across < sashAcross
		|| across > sashAcross + inner) {
	    continue;
	}
	int handleAcross = horizontal ? panePtr->handley : panePtr->handlex;
	bool onHandle = pwPtr->showHandle && across >= handleAcross
		&& across <= handleAcross + m.handleSize;
	Tcl_Obj *result[2] = {Tcl_NewWideIntObj(i),
		Tcl_NewStringObj(onHandle ? "handle" : "sash", -1)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(2, result));
	return TCL_OK;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

namespace {

/* Shows the proxy bar at a point, clamped to the panedwindow's inside. */
void PlaceProxy(ZqPanedWindow *pwPtr, int x, int y)
{
    Zq_Window *win = pwPtr->win;
    Zq_Window *proxy = ZqPanedWindowProxy(pwPtr);
    if (proxy == nullptr) {
	return;
    }
    int B = win->internalBorderLeft;
    int innerWidth = Zq_Width(win) - 2 * B, innerHeight = Zq_Height(win) - 2 * B;
    int sashWidth = std::max(1, ZqPanedWindowPixels(pwPtr, pwPtr->sashWidthPtr));
    int width, height;
    if (Horizontal(pwPtr)) {
	x = std::clamp(x, 0, std::max(0, innerWidth));
	y = B;
	width = sashWidth;
	height = std::max(1, innerHeight);
    } else {
	y = std::clamp(y, 0, std::max(0, innerHeight));
	x = B;
	width = std::max(1, innerWidth);
	height = sashWidth;
    }
    pwPtr->proxyx = x;
    pwPtr->proxyy = y;
    Zq_RestackWindow(proxy, Above, nullptr);
    Zq_MaintainGeometry(proxy, win, x, y, width, height);
}

/* proxy coord: where the proxy bar is. */
int ProxyCoordCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_SetObjResult(interp, ZqNewIntList({pwPtr->proxyx, pwPtr->proxyy}));
    return TCL_OK;
}

/*
 * proxy forget: maintenance ends even while the proxy is unmapped (the
 * panedwindow itself unmapped), so that it does not come back with a
 * later map.
 */
int ProxyForgetCmd(ZqPanedWindow *pwPtr, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    /*
     * Maintenance ends even while the proxy is unmapped (the panedwindow
     * itself unmapped), so that it does not come back with a later map.
     */
    if (Zq_Window *proxy = ZqPanedWindowProxy(pwPtr)) {
	/* Ending the maintenance may run bindings that destroy the proxy. */
	ZqPreserved keep(proxy);
	Zq_UnmaintainGeometry(proxy, pwPtr->win);
	if (!(proxy->flags & ZQ_ALREADY_DEAD)) {
	    Zq_UnmapWindow(proxy);
	}
    }
    return TCL_OK;
}

/* proxy place x y */
int ProxyPlaceCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    int xy[2];
    if (ZqGetInts(interp, objv + 3, 2, xy) != TCL_OK) {
	return TCL_ERROR;
    }
    PlaceProxy(pwPtr, xy[0], xy[1]);
    return TCL_OK;
}

} // namespace

int ZqPanedWindowProxyCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    static const ZqSubcommandRow<ZqPanedWindow> rows[] = {
	    {"coord", ProxyCoordCmd, 3, 3, nullptr},
	    {"forget", ProxyForgetCmd, 3, 3, nullptr},
	    {"place", ProxyPlaceCmd, 5, 5, "x y"},
	    {nullptr, nullptr},
    };
    return ZqDispatchWord(pwPtr, interp, objc, objv, 2, rows);
}

/* ---- Display ------------------------------------------------------------------- */

/*
 * The idle display: arranges the panes first when that is due, then
 * draws the background, border, sashes and handles through a pixmap.
 */
void ZqDisplayPanedWindow(void *clientData)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(clientData);
    pwPtr->flags &= ~ZQ_PW_REDRAW_PENDING;
    Zq_Window *win = pwPtr->win;
    if (win == nullptr || !Zq_IsMapped(win)) {
	return;
    }
    if (pwPtr->flags & ZQ_PW_REQUESTED_RELAYOUT) {
	ZqPreserved keep(pwPtr);
	ZqArrangePanes(pwPtr);
	if (pwPtr->win == nullptr || !Zq_IsMapped(win)) {
	    return;
	}
    }
    int width = std::max(1, Zq_Width(win)), height = std::max(1, Zq_Height(win));
    ZqDrawBuffer buffer(win, width, height);
    Drawable pixmap = buffer.drawable();
    Zq_Fill3DRectangle(win, pixmap, pwPtr->background, 0, 0, width, height,
	    ZqPanedWindowPixels(pwPtr, pwPtr->borderWidthPtr), pwPtr->relief);

    bool horizontal = Horizontal(pwPtr);
    SashMetrics m = Metrics(pwPtr);
    int B = win->internalBorderLeft;
    int sashWidth = horizontal ? m.sashWidth : Zq_Width(win) - 2 * B;
    int sashHeight = horizontal ? Zq_Height(win) - 2 * B : m.sashWidth;
    Tcl_Size first, last;
    VisibleRange(pwPtr, &first, &last);
    for (Tcl_Size i = 0; i < pwPtr->numPanes - 1; i++) {
	ZqPane *panePtr = pwPtr->panes[i];
	if (panePtr->hide || i == last || sashWidth <= 0 || sashHeight <= 0) {
	    continue;
	}
	Zq_Fill3DRectangle(win, pixmap, pwPtr->background, panePtr->sashx, panePtr->sashy,
		sashWidth, sashHeight, 1, pwPtr->sashRelief);
	if (pwPtr->showHandle) {
	    Zq_Fill3DRectangle(win, pixmap, pwPtr->background, panePtr->handlex,
		    panePtr->handley, m.handleSize, m.handleSize, 1, ZQ_RELIEF_RAISED);
	}
    }
    buffer.CopyToWindow(pwPtr->gc, 0, 0, width, height, 0, 0);
}

/* The idle display of the proxy bar: a filled bevel in the proxy's colours. */
void ZqDisplayProxyWindow(void *clientData)
{
    auto *pwPtr = static_cast<ZqPanedWindow *>(clientData);
    pwPtr->flags &= ~ZQ_PW_PROXY_REDRAW_PENDING;
    Zq_Window *proxy = ZqPanedWindowProxy(pwPtr);
    if (proxy == nullptr || pwPtr->win == nullptr || !Zq_IsMapped(proxy)) {
	return;
    }
    int width = std::max(1, Zq_Width(proxy)), height = std::max(1, Zq_Height(proxy));
    ZqDrawBuffer buffer(proxy, width, height);
    Drawable pixmap = buffer.drawable();
    Zq_3DBorder border = pwPtr->proxyBackground ? pwPtr->proxyBackground
						: pwPtr->background;
    int relief = pwPtr->proxyRelief != ZQ_RELIEF_NULL ? pwPtr->proxyRelief
						      : pwPtr->sashRelief;
    Zq_Fill3DRectangle(proxy, pixmap, border, 0, 0, width, height,
	    ZqPanedWindowPixels(pwPtr, pwPtr->proxyBorderWidthPtr), relief);
    buffer.CopyToWindow(pwPtr->gc, 0, 0, width, height, 0, 0);
}
