/*
 * pack.cc --
 *
 *	The packer: the `pack` command and the geometry manager behind it.
 *	Each container keeps an ordered list of content windows; at idle time
 *	each takes a slice of the free space (the cavity) from its side.
 *
 *	Sections: records; unlinking; arrangement; structure events; the
 *	configure list; the command.
 */

#include "subcommand.h"
#include "geometry.h"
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
#include <string>
#include <vector>

namespace {

// The two fill bits must stay adjacent and in this order: InfoCmd shifts them down by one to index
// its table of fill names. kDontPropagate and kClaimHeld describe the window as a container, the
// fill and expand bits describe it as content.
enum PackFlags {
    kRequested = 0x1,
    kFillX = 0x2,
    kFillY = 0x4,
    kExpand = 0x8,
    kDontPropagate = 0x20,
    kClaimHeld = 0x40
};

enum Side {
    kBottom,
    kLeft,
    kRight,
    kTop
};
// In the order of enum Side, since the index found here is stored straight in Packer.side and
// InfoCmd reads the name back with it.
const char *const sideNames[] = {"bottom", "left", "right", "top", nullptr};

// One record serves a window in both roles. As a container it uses contentPtr and abortPtr; as
// content it uses containerPtr, nextPtr and the options. padX and padY are totals of both sides,
// with padLeft and padTop the share before the window. iPadX and iPadY are totals too, twice the
// value given.
struct Packer {
    Zq_Window *window;
    Packer *containerPtr;
    Packer *nextPtr;
    Packer *contentPtr;
    int side;
    Zq_Anchor anchor;
    int padX, padY, padLeft, padTop;
    int iPadX, iPadY;
    int doubleBw;
    int *abortPtr;
    int flags;
};

void PackRequestProc(void *clientData, Zq_Window *win);
void PackLostContentProc(void *clientData, Zq_Window *win);
void PackStructureProc(void *clientData, XEvent *eventPtr);
void ArrangePacking(void *clientData);

const Zq_GeomMgr packerType = {"pack", PackRequestProc, PackLostContentProc};

/* ---------------------------------------------------------------- */
/* Records                                                          */
/* ---------------------------------------------------------------- */

void ResetOptions(Packer *p)
{
    p->side = kTop;
    p->anchor = ZQ_ANCHOR_CENTER;
    p->padX = p->padY = p->padLeft = p->padTop = 0;
    p->iPadX = p->iPadY = 0;
    // Only the content bits are cleared. The others belong to the window's role as a container and
    // must survive when it is packed anew.
    p->flags &= ~(kFillX | kFillY | kExpand);
}

/* The window's record, made on first use; null for a dying window. */
Packer *GetPacker(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (win->flags & ZQ_ALREADY_DEAD) {
	return nullptr;
    }
    if (!dispPtr->packReady) {
	Tcl_InitHashTable(&dispPtr->packTable, TCL_ONE_WORD_KEYS);
	dispPtr->packReady = 1;
    }
    int isNew;
    // Records are found by window pointer, so a window has one record per display table whether it
    // is packed, holds content, or both.
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->packTable, win, &isNew);
    if (!isNew) {
	return static_cast<Packer *>(Tcl_GetHashValue(entry));
    }
    auto *p = static_cast<Packer *>(Tcl_Alloc(sizeof(Packer)));
    // Must come before ResetOptions, which masks flags and so reads them; the zeroes also give a
    // record with no container and no content.
    std::memset(p, 0, sizeof *p);
    p->window = win;
    ResetOptions(p);
    p->doubleBw = 2 * win->changes.border_width;
    Tcl_SetHashValue(entry, p);
    Zq_CreateEventHandler(win, StructureNotifyMask, PackStructureProc, p);
    return p;
}

void ScheduleArrange(Packer *container)
{
    ZqScheduleArrange(container, kRequested, ArrangePacking);
}

void AbortRunning(Packer *container)
{
    ZqAbortArrange(container);
}

/* ---------------------------------------------------------------- */
/* Unlinking                                                        */
/* ---------------------------------------------------------------- */

/*
 * Takes the window out of its container's list and forgets the relation;
 * releases the container's claim with its last content.
 */
void Unlink(Packer *p)
{
    // The callback stops a running pass as well as asking for a new one: a pass halfway through
    // the list would otherwise go on from a window that has left it.
    ZqUnlinkContent(p, kClaimHeld, "pack", [](Packer *container) {
	ScheduleArrange(container);
	AbortRunning(container);
    });
}

/* Ends maintenance in a container that is not the parent, then unlinks. */
void Detach(Packer *p)
{
    ZqDetachContent(p, Unlink);
}

void PackRequestProc(void *clientData, Zq_Window *)
{
    auto *p = static_cast<Packer *>(clientData);
    // A window that has a record but isn't packed, such as a plain container, has nobody to
    // rearrange.
    if (p->containerPtr) {
	ScheduleArrange(p->containerPtr);
    }
}

void PackLostContentProc(void *clientData, Zq_Window *win)
{
    auto *p = static_cast<Packer *>(clientData);
    Detach(p);
    Zq_UnmapWindow(win);
}

/* ---------------------------------------------------------------- */
/* Arrangement                                                      */
/* ---------------------------------------------------------------- */

/* Sizes are summed wide and clamped, so huge pads or requests cannot overflow. */
int ClampInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

int NeededWidth(const Packer *p)
{
    // The leading 0LL makes the whole sum wide. A request of 100 with border 2, -padx 5 and -ipadx
    // 3 needs 100 + 4 + 10 + 6 = 120.
    return ClampInt(0LL + p->window->reqWidth + p->doubleBw + p->padX + p->iPadX);
}

int NeededHeight(const Packer *p)
{
    return ClampInt(0LL + p->window->reqHeight + p->doubleBw + p->padY + p->iPadY);
}

bool Vertical(const Packer *p)
{
    return p->side == kTop || p->side == kBottom;
}

/*
 * The extra space an expanding window gets along its axis: the expanding
 * windows of that axis share the room left, without starving a later
 * window of the other axis.
 */
int Expansion(Packer *p, long long room, bool vertical)
{
    // Walks from the window itself to the end of the list, as the earlier ones have already taken
    // their slices. With room 300, a left window needing 50 and one needing 70, both expanding,
    // leave 180, so the first gets 90 extra.
    long long minExpand = room;
    int count = 0;
    for (; p; p = p->nextPtr) {
	int need = vertical ? NeededHeight(p) : NeededWidth(p);
	if (Vertical(p) == vertical) {
	    room -= need;
	    if (p->flags & kExpand) {
		count++;
	    }
	} else if (count != 0) {
	    // A window of the other axis must still fit beside those counted so far. If a top window
	    // needing 200 stands between the two in the example above, the limit is (250 - 200) / 1 =
	    // 50, which wins over the 90.
	    minExpand = std::min(minExpand, (room - need) / count);
	}
    }
    if (count != 0) {
	minExpand = std::min(minExpand, room / count);
    }
    // Negative room means the content already overflows the cavity, so nothing is left to share
    // out.
    return minExpand < 0 ? 0 : ClampInt(minExpand);
}

/* Pass 1: the container size that holds all content. */
void NeededSize(Packer *container, int *widthPtr, int *heightPtr)
{
    // width and height add up what earlier windows have used along each axis, while the maxima
    // record the widest and tallest point reached. A left window of 100x50 followed by a top one
    // of 200x30 gives width 200 + 100 = 300 and height max(50, 30) = 50, leaving borders and
    // minimum sizes aside.
    Zq_Window *c = container->window;
    long long width = c->internalBorderLeft + c->internalBorderRight;
    long long height = c->internalBorderTop + c->internalBorderBottom;
    long long maxWidth = width, maxHeight = height;
    for (Packer *p = container->contentPtr; p; p = p->nextPtr) {
	if (Vertical(p)) {
	    maxWidth = std::max(maxWidth, NeededWidth(p) + width);
	    height += NeededHeight(p);
	} else {
	    maxHeight = std::max(maxHeight, NeededHeight(p) + height);
	    width += NeededWidth(p);
	}
    }
    *widthPtr = ClampInt(std::max({maxWidth, width, 0LL + c->minReqWidth}));
    *heightPtr = ClampInt(std::max({maxHeight, height, 0LL + c->minReqHeight}));
}

// The part of the container not yet handed out, in the container's coordinates. TakeFrame shrinks
// it with each window, so list order decides who gets space first.
struct Cavity {
    int x, y, width, height;
};

// The slice cut for one window, outer padding included; the window itself may be smaller.
struct Frame {
    int x, y, width, height;
};

/* Pass 2: takes the window's frame from the cavity. */
Frame TakeFrame(Packer *p, Cavity &cav)
{
    Frame f{};
    if (Vertical(p)) {
	f.width = cav.width;
	long long height = NeededHeight(p);
	if (p->flags & kExpand) {
	    height += Expansion(p, cav.height, true);
	}
	// When the cavity runs short the window gets just what remains. Once it is used up the later
	// frames have no height, and PlaceInFrame hides their windows.
	f.height = ClampInt(std::min<long long>(height, cav.height));
	cav.height = std::max(cav.height - f.height, 0);
	f.x = cav.x;
	if (p->side == kTop) {
	    f.y = cav.y;
	    cav.y += f.height;
	} else {
	    // The cavity has already shrunk, so its new lower edge is the top of the slice: from y 0
	    // and height 200, a frame of 30 leaves 170 and starts at 170.
	    f.y = cav.y + cav.height;
	}
    } else {
	f.height = cav.height;
	long long width = NeededWidth(p);
	if (p->flags & kExpand) {
	    width += Expansion(p, cav.width, false);
	}
	f.width = ClampInt(std::min<long long>(width, cav.width));
	cav.width = std::max(cav.width - f.width, 0);
	f.y = cav.y;
	if (p->side == kLeft) {
	    f.x = cav.x;
	    cav.x += f.width;
	} else {
	    // As for the bottom side, this relies on cav.width having been reduced first.
	    f.x = cav.x + cav.width;
	}
    }
    return f;
}

/* Places the window inside its frame; returns false when the run aborted. */
bool PlaceInFrame(Packer *container, Packer *p, const Frame &f, const int &abort)
{
    int left = p->padLeft, right = p->padX - p->padLeft;
    int top = p->padTop, bottom = p->padY - p->padTop;
    // From here to the border subtraction below, width and height include border and internal
    // padding but not the outer padding.
    int width = NeededWidth(p) - p->padX;
    // The same assignment stretches a filling window and cuts down one too large for its frame.
    if ((p->flags & kFillX) || width > f.width - p->padX) {
	width = f.width - p->padX;
    }
    int height = NeededHeight(p) - p->padY;
    if ((p->flags & kFillY) || height > f.height - p->padY) {
	height = f.height - p->padY;
    }
    int x, y;
    switch (p->anchor) {
    case ZQ_ANCHOR_NW:
    case ZQ_ANCHOR_W:
    case ZQ_ANCHOR_SW:
	x = f.x + left;
	break;
    case ZQ_ANCHOR_NE:
    case ZQ_ANCHOR_E:
    case ZQ_ANCHOR_SE:
	x = f.x + f.width - right - width;
	break;
    default:
	// Centres the window between the pads, not in the whole frame. In a frame of 200 at x 0 with
	// pads 10 and 30, a window of 60 goes to (10 + 200 - 60 - 30) / 2 = 60, which leaves 50 free
	// on either side.
	x = f.x + (left + f.width - width - right) / 2;
	break;
    }
    switch (p->anchor) {
    case ZQ_ANCHOR_NW:
    case ZQ_ANCHOR_N:
    case ZQ_ANCHOR_NE:
	y = f.y + top;
	break;
    case ZQ_ANCHOR_SW:
    case ZQ_ANCHOR_S:
    case ZQ_ANCHOR_SE:
	y = f.y + f.height - bottom - height;
	break;
    default:
	y = f.y + (top + f.height - height - bottom) / 2;
	break;
    }
    // X keeps the border outside a window's width and height, so both borders come off before the
    // size is set.
    width -= p->doubleBw;
    height -= p->doubleBw;
    Zq_Window *win = p->window, *cwin = container->window;
    // X has no windows of zero or negative size, so one without room is hidden instead of resized.
    if (width <= 0 || height <= 0) {
	ZqGeomHideMaintained(win, cwin);
	return !abort;
    }
    // Frame coordinates are relative to the container, so they can be used directly only when it
    // is the window's parent. Otherwise Zq_MaintainGeometry takes them together with the
    // container.
    if (cwin == win->parentPtr) {
	if (x != win->changes.x || y != win->changes.y
		|| width != win->changes.width || height != win->changes.height) {
	    Zq_MoveResizeWindow(win, x, y, width, height);
	}
	// The move can end this pass, so the flag is read again before either window is touched
	// further.
	if (abort) {
	    return false;
	}
	if (cwin->flags & ZQ_MAPPED) {
	    Zq_MapWindow(win);
	}
    } else {
	Zq_MaintainGeometry(win, cwin, x, y, width, height);
    }
    return !abort;
}

void ArrangePacking(void *clientData)
{
    auto *container = static_cast<Packer *>(clientData);
    ZqGeometryWorkDone(ArrangePacking, container);
    // The idle call is spent, so the bit goes before any work: a request made during the pass can
    // then set it again, and FreePacker won't cancel a call that isn't pending.
    container->flags &= ~kRequested;
    if (container->contentPtr == nullptr || container->window == nullptr) {
	return;
    }
    // Stops an outer pass over the same container that led to this one. It has to happen before
    // abortPtr is redirected, while that still points at the outer pass's flag.
    AbortRunning(container);
    int abort = 0;
    container->abortPtr = &abort;
    // Requests and moves below may destroy the container; its record must stay readable until
    // abortPtr has been dealt with at the end.
    ZqPreserved keep(container);
    Zq_Window *c = container->window;

    int maxWidth, maxHeight;
    NeededSize(container, &maxWidth, &maxHeight);
    /* Compared as the request will store them, or a size past X's limit asks forever. */
    maxWidth = static_cast<int>(ZqXSize(maxWidth));
    maxHeight = static_cast<int>(ZqXSize(maxHeight));
    // With a new size to ask for, nothing is placed in this pass. The request may change the
    // container's real size, so layout waits for the next pass, which finds the sizes equal and
    // takes the other branch. Without propagation the layout uses whatever size the container has.
    if ((maxWidth != c->reqWidth || maxHeight != c->reqHeight)
	    && !(container->flags & kDontPropagate)) {
	Zq_GeometryRequest(c, maxWidth, maxHeight);
	// The request may have destroyed the container or started another pass, in which case this one
	// must not schedule more work.
	if (container->window && !abort) {
	    ScheduleArrange(container);
	}
    } else {
	Cavity cav{c->internalBorderLeft, c->internalBorderTop,
		c->changes.width - c->internalBorderLeft - c->internalBorderRight,
		c->changes.height - c->internalBorderTop - c->internalBorderBottom};
	for (Packer *p = container->contentPtr; p && !abort; p = p->nextPtr) {
	    Frame f = TakeFrame(p, cav);
	    // Leaves before the loop step reads p->nextPtr, because after an abort p may no longer be
	    // in the list.
	    if (!PlaceInFrame(container, p, f, abort)) {
		break;
	    }
	}
    }
    // A nested pass may have put its own flag here, so the pointer is cleared only if it is still
    // this pass's. It must not outlive the local variable it points to.
    if (container->abortPtr == &abort) {
	container->abortPtr = nullptr;
    }
}

/* ---------------------------------------------------------------- */
/* Structure events                                                 */
/* ---------------------------------------------------------------- */

void FreePacker(void *memPtr)
{
    auto *p = static_cast<Packer *>(memPtr);
    // A pending idle call would otherwise run with the freed record as its argument.
    if (p->flags & kRequested) {
	ZqCancelGeometryIdle(ArrangePacking, p);
    }
    Tcl_Free(p);
}

void PackDestroyed(Packer *p)
{
    // The window first leaves its own container, then lets its content go, and only then is the
    // record retired. p->window must still be set at that last step, as it leads to the display's
    // table.
    if (p->containerPtr) {
	Detach(p);
    }
    ZqDropAllContent(p, &packerType);
    ZqRetireRecord(p, &p->window->dispPtr->packTable, kRequested, ArrangePacking,
	    FreePacker);
}

void PackStructureProc(void *clientData, XEvent *eventPtr)
{
    ZqContainerStructureEvent(static_cast<Packer *>(clientData), eventPtr, kRequested,
	    ScheduleArrange, PackDestroyed);
}

/* ---------------------------------------------------------------- */
/* The configure list                                               */
/* ---------------------------------------------------------------- */

/* Where the next window of a configure list goes. */
struct Position {
    // Stays false until -after, -before or -in names a place, or until the first window has been
    // configured; from then on the position follows the window last handled.
    bool given = false;
    Packer *container = nullptr;
    Packer *after = nullptr; /* null: first, unless atEnd */
    bool atEnd = false;
};

Packer *PackedOther(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *nameObj, bool *skip)
{
    const char *name = Tcl_GetString(nameObj);
    Zq_Window *other = Zq_NameToWindow(interp, name, mainWin);
    if (other == nullptr) {
	return nullptr;
    }
    // A dying window is no error: skip tells ApplyOption to ignore the option, whereas a null
    // result without skip comes with a message in the interpreter.
    if (other->flags & ZQ_ALREADY_DEAD) {
	*skip = true;
	return nullptr;
    }
    Packer *o = GetPacker(other);
    if (o == nullptr || o->containerPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "PACK", "NOT_PACKED"}, "window \"%s\" isn't packed", name);
	return nullptr;
    }
    return o;
}

// In the order of optionNames, because the index found there is what ApplyOption switches on.
enum PackOption {
    kOptAfter,
    kOptAnchor,
    kOptBefore,
    kOptExpand,
    kOptFill,
    kOptIn,
    kOptIpadx,
    kOptIpady,
    kOptPadx,
    kOptPady,
    kOptSide
};
const char *const optionNames[] = {"-after", "-anchor", "-before", "-expand", "-fill",
	"-in", "-ipadx", "-ipady", "-padx", "-pady", "-side", nullptr};

int ParseIPad(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value, const char *which, int *store)
{
    int d;
    // No interpreter is passed, so a malformed distance and a negative one give the same message.
    // Zero is accepted.
    if (Zq_GetPixelsFromObj(nullptr, win, value, &d) != TCL_OK || d < 0) {
	ZqSetError(interp, {"ZQ", "VALUE", "INT_PAD"},
		"bad %s value \"%s\": must be positive screen distance", which,
		Tcl_GetString(value));
	return TCL_ERROR;
    }
    *store = 2 * d;
    return TCL_OK;
}

int ParseFill(Tcl_Interp *interp, Packer *p, Tcl_Obj *value)
{
    const char *s = Tcl_GetString(value);
    int bits;
    if (std::strcmp(s, "none") == 0) bits = 0;
    else if (std::strcmp(s, "x") == 0) bits = kFillX;
    else if (std::strcmp(s, "y") == 0) bits = kFillY;
    else if (std::strcmp(s, "both") == 0) bits = kFillX | kFillY;
    else {
	ZqSetError(interp, {"ZQ", "VALUE", "FILL"},
		"bad fill style \"%s\": must be none, x, y, or both", s);
	return TCL_ERROR;
    }
    // Reached only with a valid style, so a bad one leaves the earlier fill in place.
    p->flags = (p->flags & ~(kFillX | kFillY)) | bits;
    return TCL_OK;
}

/* Applies one option to the record (and, for the first window, the position). */
int ApplyOption(Tcl_Interp *interp, Zq_Window *mainWin, Packer *p, int index,
	Tcl_Obj *value, bool first, Position &pos)
{
    // Values go straight into the record, so the options before a failing one remain set.
    Zq_Window *win = p->window;
    switch (index) {
    case kOptAfter:
    case kOptBefore: {
	// The same options are applied for each window of the list, but only the first one's position
	// counts; the others line up behind it.
	if (!first) {
	    return TCL_OK;
	}
	bool skip = false;
	Packer *o = PackedOther(interp, mainWin, value, &skip);
	if (o == nullptr) {
	    return skip ? TCL_OK : TCL_ERROR;
	}
	// Replaces any position set by an earlier option, so the last of -after, -before and -in
	// decides.
	pos = Position{true, o->containerPtr, o, false};
	// Turns "before o" into "after its predecessor", as LinkInto only inserts after. In a list a b
	// c, -before c gives b, while -before a gives null, which with atEnd false means first.
	if (index == kOptBefore) {
	    Packer *prev = nullptr;
	    for (Packer *q = o->containerPtr->contentPtr; q != o; q = q->nextPtr) {
		prev = q;
	    }
	    pos.after = prev;
	}
	return TCL_OK;
    }
    case kOptIn: {
	if (!first) {
	    return TCL_OK;
	}
	Zq_Window *c = Zq_NameToWindow(interp, Tcl_GetString(value), mainWin);
	if (c == nullptr) {
	    return TCL_ERROR;
	}
	// A dying container has no record, and the option is then ignored.
	if (Packer *cp = GetPacker(c)) {
	    pos = Position{true, cp, nullptr, true};
	}
	return TCL_OK;
    }
    case kOptAnchor:
	return Zq_GetAnchorFromObj(interp, value, &p->anchor);
    case kOptExpand: {
	int b;
	if (Tcl_GetBooleanFromObj(interp, value, &b) != TCL_OK) {
	    return TCL_ERROR;
	}
	p->flags = b ? (p->flags | kExpand) : (p->flags & ~kExpand);
	return TCL_OK;
    }
    case kOptFill:
	return ParseFill(interp, p, value);
    case kOptIpadx:
	return ParseIPad(interp, win, value, "ipadx", &p->iPadX);
    case kOptIpady:
	return ParseIPad(interp, win, value, "ipady", &p->iPadY);
    case kOptPadx:
	// The left share and the total are stored; PlaceInFrame gets the right pad by subtracting one
	// from the other.
	return ZqGetPadAmount(interp, win, value, &p->padLeft, &p->padX);
    case kOptPady:
	return ZqGetPadAmount(interp, win, value, &p->padTop, &p->padY);
    case kOptSide:
	return Tcl_GetIndexFromObj(interp, value, sideNames, "side", TCL_EXACT, &p->side);
    }
    return TCL_OK;
}

/* The container checks; the name is the content as typed. */
int CheckContainer(Tcl_Interp *interp, const char *name, Zq_Window *win, Zq_Window *cwin)
{
    // All three checks run before LinkInto, so a refused container leaves the window in its old
    // list.
    if (!ZqGeomInsideParent(win, cwin)) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"}, "can't pack \"%s\" inside \"%s\"",
		name, cwin->pathName);
	return TCL_ERROR;
    }
    if (win == cwin) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "SELF"}, "can't pack \"%s\" inside itself", name);
	return TCL_ERROR;
    }
    if (ZqGeomWouldLoop(win, cwin)) {
	ZqGeomLoopError(interp, name, cwin);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/*
 * Claims the container and moves the window into it after the given one
 * (or first, or last). Leaving its old container and its old manager run bindings that
 * may destroy the window, the container or the window to follow, or take
 * the window: then TCL_ERROR. The window is in the container's list while
 * its old manager lets go of it.
 */
int LinkInto(Tcl_Interp *interp, Packer *p, const Position &pos)
{
    Packer *container = pos.container;
    Zq_Window *win = p->window;
    // Copied because the window may be gone by the time the error message needs its name.
    std::string name = Zq_PathName(win);
    ZqPreserved keepWin(win), keepP(p), keepContainer(container);
    // A container that doesn't propagate its size makes no request on behalf of its content, so it
    // needs no claim. PropagateCmd makes the claim when propagation is turned on later.
    bool claim = !(container->flags & kDontPropagate);
    Zq_Window *oldCwin;
    if (ZqClaimAndUnlink(interp, p, container, claim, &packerType, Unlink, &oldCwin) != TCL_OK) {
	return TCL_ERROR;
    }
    Packer *after = pos.after;
    // The tail is looked up only after the unlinking above: the window may have been the last one
    // in this same container and would otherwise be linked after itself.
    if (pos.atEnd) {
	for (Packer *q = container->contentPtr; q; q = q->nextPtr) {
	    after = q;
	}
    }
    // Pointing at the link to change lets one insertion serve both the head of the list and the
    // middle.
    Packer **link = after ? &after->nextPtr : &container->contentPtr;
    p->nextPtr = *link;
    *link = p;
    p->containerPtr = container;
    if (!ZqTakeLinkedContent(p, container, oldCwin, claim, kClaimHeld, &packerType, Unlink)) {
	return ZqGeomLostError(interp, "pack", name.c_str());
    }
    return TCL_OK;
}

/* Steps 1 to 7 of the configure list for one window. */
int ConfigureOne(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *nameObj,
	Tcl_Size objc, Tcl_Obj *const objv[], bool first, Position &pos)
{
    const char *name = Tcl_GetString(nameObj);
    Zq_Window *win = Zq_NameToWindow(interp, name, mainWin);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    if (win->flags & ZQ_TOP_HIERARCHY) {
	ZqSetError(interp, {"ZQ", "GEOMETRY", "TOPLEVEL"},
		"can't pack \"%s\": it's a top-level window", name);
	return TCL_ERROR;
    }
    Packer *p = GetPacker(win);
    // A dying window is passed over without an error, and pos stays as it was for the next one.
    if (p == nullptr) {
	return TCL_OK;
    }
    // Only a window that isn't packed starts from the defaults. One already packed keeps the
    // options that this call doesn't mention.
    if (p->containerPtr == nullptr) {
	ResetOptions(p);
    }
    for (Tcl_Size i = 0; i < objc; i += 2) {
	if (i + 1 >= objc) {
	    ZqSetError(interp, {"ZQ", "PACK", "BAD_PARAMETER"},
		    "extra option \"%s\" (option with no value?)", Tcl_GetString(objv[i]));
	    return TCL_ERROR;
	}
	int index;
	// Flags of 0 allow unique abbreviations: -s means -side, but -pad is ambiguous.
	if (Tcl_GetIndexFromObj(interp, objv[i], optionNames, "option", 0, &index) != TCL_OK
		|| ApplyOption(interp, mainWin, p, index, objv[i + 1], first, pos) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Packer *container;
    // The window would follow itself, so it is already in place and must not be relinked. This
    // happens for `pack .a .a`, and for -before when the window already stands right before the
    // named one.
    if (pos.given && !pos.atEnd && pos.after == p) {
	container = p->containerPtr;
    } else if (!pos.given && p->containerPtr) {
	container = p->containerPtr;
    } else {
	// Works on a copy, so that falling back to the end of the parent's list doesn't alter the
	// caller's position before linking has succeeded.
	Position target = pos;
	if (!target.given) {
	    if (win->parentPtr == nullptr || (target.container = GetPacker(win->parentPtr)) == nullptr) {
		return TCL_OK;
	    }
	    target.atEnd = true;
	}
	if (CheckContainer(interp, name, win, target.container->window) != TCL_OK
		|| LinkInto(interp, p, target) != TCL_OK) {
	    return TCL_ERROR;
	}
	container = target.container;
    }
    // A pass under way may have used the old options or order, so it is stopped before a new one
    // is requested.
    AbortRunning(container);
    ScheduleArrange(container);
    // The next window goes right after this one: with `pack .a .b`, .a goes to the end of its
    // parent's list and .b behind .a, in the same container.
    pos = Position{true, container, p, false};
    return TCL_OK;
}

int ConfigureList(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Size numWindows = 0;
    // Leading arguments that start with a dot are windows; the rest is the option list shared by
    // them all.
    while (numWindows < objc && Tcl_GetString(objv[numWindows])[0] == '.') {
	numWindows++;
    }
    Position pos;
    for (Tcl_Size i = 0; i < numWindows; i++) {
	if (ConfigureOne(interp, mainWin, objv[i], objc - numWindows, objv + numWindows,
		    i == 0, pos)
		!= TCL_OK) {
	    // Windows handled before the failure stay packed.
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* ---------------------------------------------------------------- */
/* The command                                                      */
/* ---------------------------------------------------------------- */

Packer *PackerOf(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Obj *nameObj, bool *ok)
{
    // ok is false only when the name isn't found, with the message already set. A null result with
    // ok true means a dying window, which the callers treat in their own ways.
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(nameObj), mainWin);
    *ok = win != nullptr;
    return win ? GetPacker(win) : nullptr;
}

int ForgetCmd(Tcl_Interp *, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    /* Unmapping runs bindings, which may destroy the application: names are looked up no more. */
    ZqPreserved keepMain(mainWin);
    for (Tcl_Size i = 2; i < objc && !(mainWin->flags & ZQ_ALREADY_DEAD); i++) {
	// Looked up without an interpreter, so unknown names are skipped without a message.
	Zq_Window *win = Zq_NameToWindow(nullptr, Tcl_GetString(objv[i]), mainWin);
	if (win == nullptr || (win->flags & ZQ_ALREADY_DEAD)) {
	    continue;
	}
	Packer *p = GetPacker(win);
	if (p == nullptr || p->containerPtr == nullptr) {
	    continue;
	}
	// Holds both records across the calls below, since the window's flags are read again after
	// Detach.
	ZqPreserved keepWin(win), keepP(p);
	ZqGeomLetGo(win, &packerType, p);
	Detach(p);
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
    bool ok;
    Packer *p = PackerOf(interp, mainWin, objv[2], &ok);
    if (!ok) {
	return TCL_ERROR;
    }
    if (p == nullptr || p->containerPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "PACK", "NOT_PACKED"}, "window \"%s\" isn't packed",
		Tcl_GetString(objv[2]));
	return TCL_ERROR;
    }
    static const char *const fills[] = {"none", "x", "y", "both"};
    Tcl_Obj *d = Tcl_NewListObj(0, nullptr);
    auto put = [d](const char *key, Tcl_Obj *value) {
	Tcl_ListObjAppendElement(nullptr, d, Tcl_NewStringObj(key, -1));
	Tcl_ListObjAppendElement(nullptr, d, value);
    };
    put("-in", Tcl_NewStringObj(p->containerPtr->window->pathName, -1));
    put("-anchor", Tcl_NewStringObj(Zq_NameOfAnchor(p->anchor), -1));
    put("-expand", Tcl_NewIntObj((p->flags & kExpand) ? 1 : 0));
    // The fill bits are 0x2 and 0x4, so the shift gives 0 to 3: y alone is 0x4 >> 1 = 2, both is
    // 0x6 >> 1 = 3.
    put("-fill", Tcl_NewStringObj(fills[(p->flags & (kFillX | kFillY)) >> 1], -1));
    // Undoes the doubling of ParseIPad: -ipadx 3 is stored as 6 and given here as a half of 3 and
    // a total of 6.
    put("-ipadx", ZqPadObj(p->iPadX / 2, p->iPadX));
    put("-ipady", ZqPadObj(p->iPadY / 2, p->iPadY));
    put("-padx", ZqPadObj(p->padLeft, p->padX));
    put("-pady", ZqPadObj(p->padTop, p->padY));
    put("-side", Tcl_NewStringObj(sideNames[p->side], -1));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

int PropagateCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?boolean?");
	return TCL_ERROR;
    }
    bool ok;
    Packer *p = PackerOf(interp, mainWin, objv[2], &ok);
    if (!ok) {
	return TCL_ERROR;
    }
    if (p == nullptr) {
	return TCL_OK;
    }
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!(p->flags & kDontPropagate)));
	return TCL_OK;
    }
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[3], &on) != TCL_OK) {
	return TCL_ERROR;
    }
    if (on) {
	// An empty container takes no claim yet; LinkInto makes it when content arrives. If the claim
	// fails, kDontPropagate is left as it was.
	if (p->contentPtr) {
	    if (ZqClaimGeometryContainer(interp, p->window, "pack") != TCL_OK) {
		return TCL_ERROR;
	    }
	    p->flags |= kClaimHeld;
	}
	p->flags &= ~kDontPropagate;
	// The container's requested size may now have to follow its content, which only a new pass can
	// work out.
	AbortRunning(p);
	ScheduleArrange(p);
    } else {
	// Nothing is scheduled when propagation is turned off: the container keeps the size it last
	// asked for, and its content stays where it is.
	if (p->flags & kClaimHeld) {
	    ZqReleaseGeometryContainer(p->window, "pack");
	    p->flags &= ~kClaimHeld;
	}
	p->flags |= kDontPropagate;
    }
    return TCL_OK;
}

int ContentCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "window");
	return TCL_ERROR;
    }
    bool ok;
    Packer *p = PackerOf(interp, mainWin, objv[2], &ok);
    if (!ok) {
	return TCL_ERROR;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // Listed in packing order; a dying container gives an empty list instead of an error.
    for (Packer *c = p ? p->contentPtr : nullptr; c; c = c->nextPtr) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(c->window->pathName, -1));
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

int ConfigureCmd(Tcl_Interp *interp, Zq_Window *mainWin, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3 || Tcl_GetString(objv[2])[0] != '.') {
	ZqSetError(interp, {"ZQ", "VALUE", "WINDOW_PATH"},
		"bad argument \"%s\": must be name of window",
		objc < 3 ? "" : Tcl_GetString(objv[2]));
	return TCL_ERROR;
    }
    return ConfigureList(interp, mainWin, objc - 2, objv + 2);
}

typedef int(SubcommandProc)(Tcl_Interp *, Zq_Window *, Tcl_Size, Tcl_Obj *const[]);

struct Subcommand {
    const char *name;
    SubcommandProc *proc;
};

// "slaves" runs the same procedure as "content" but is left out of the advertised names in
// ZqPackCmd. The index found by the lookup is used on this table, which the null row ends.
const Subcommand subcommands[] = {
	{"configure", ConfigureCmd},
	{"content", ContentCmd},
	{"forget", ForgetCmd},
	{"info", InfoCmd},
	{"propagate", PropagateCmd},
	{"slaves", ContentCmd},
	{nullptr, nullptr}};

} // namespace

int ZqPackCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    // The short form without "configure". It must be tested before the argument count, since `pack
    // .a` has only two words.
    if (objc >= 2 && Tcl_GetString(objv[1])[0] == '.') {
	return ConfigureList(interp, mainWin, objc - 1, objv + 1);
    }
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "option arg ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    static const char *const advertised[] = {"configure", "content", "forget", "info",
	    "propagate", nullptr};
    if (ZqLookupSubcommand(interp, objv[1], subcommands, advertised, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return subcommands[index].proc(interp, mainWin, objc, objv);
}
