/*
 * box.cc --
 *
 *	Geometry arithmetic of the themed set: boxes, four-sided paddings and
 *	sticky bits, cutting parcels from a cavity and placing a requested size
 *	inside a parcel, and the parsers of padding, border and sticky values.
 *	Sums are computed wide and clamped, so no value overflows an int.
 */

#include "box.h"
#include "errors.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <cstdint>

namespace {

/* Half of a non-negative or negative difference, truncated toward zero. */
int Half(int64_t value)
{
    return ZqClampToInt(value / 2);
}

/* Splits the value as a list of at most four elements. */
int SplitFourSides(Tcl_Interp *interp, Tcl_Obj *objPtr, const char *detail,
	Tcl_Size *countPtr, Tcl_Obj ***elementsPtr)
{
    if (Tcl_ListObjGetElements(interp, objPtr, countPtr, elementsPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (*countPtr > 4) {
	ZqSetError(interp, {"ZQS", "VALUE", detail}, "Wrong #elements in padding spec");
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Fills the sides from one to four numbers as a padding value lists them. */
Zqs_Padding SidesFromList(const int *sides, Tcl_Size count)
{
    switch (count) {
    case 0:
	return Zqs_MakePadding(0, 0, 0, 0);
    case 1:
	return Zqs_MakePadding(sides[0], sides[0], sides[0], sides[0]);
    case 2:
	return Zqs_MakePadding(sides[0], sides[1], sides[0], sides[1]);
    case 3:
	return Zqs_MakePadding(sides[0], sides[1], sides[2], sides[1]);
    default:
	return Zqs_MakePadding(sides[0], sides[1], sides[2], sides[3]);
    }
}

} // namespace

int Zqs_BoxEqual(Zqs_Box a, Zqs_Box b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string ZqsStickyText(unsigned int sticky)
{
    std::string text;
    if (sticky & ZQS_STICKY_N) text += 'n';
    if (sticky & ZQS_STICKY_S) text += 's';
    if (sticky & ZQS_STICKY_W) text += 'w';
    if (sticky & ZQS_STICKY_E) text += 'e';
    return text;
}

bool ZqsBoxesOverlap(Zqs_Box a, Zqs_Box b)
{
    int64_t aRight = int64_t{a.x} + a.width, aBottom = int64_t{a.y} + a.height;
    int64_t bRight = int64_t{b.x} + b.width, bBottom = int64_t{b.y} + b.height;
    return a.x < bRight && b.x < aRight && a.y < bBottom && b.y < aBottom;
}

extern "C" {

Zqs_Box Zqs_MakeBox(int x, int y, int width, int height)
{
    return Zqs_Box{x, y, width, height};
}

int Zqs_BoxContains(Zqs_Box box, int x, int y)
{
    return box.x <= x && x < int64_t{box.x} + box.width
	    && box.y <= y && y < int64_t{box.y} + box.height;
}

Tcl_Obj *Zqs_NewBoxObj(Zqs_Box box)
{
    Tcl_Obj *fields[4] = {
	    Tcl_NewIntObj(box.x),
	    Tcl_NewIntObj(box.y),
	    Tcl_NewIntObj(box.width),
	    Tcl_NewIntObj(box.height),
    };
    return Tcl_NewListObj(4, fields);
}

/* Cuts a parcel from one side of the cavity and shrinks the cavity. */
Zqs_Box Zqs_PackBox(Zqs_Box *cavity, int width, int height, Zqs_Side side)
{
    int w = std::min(width, cavity->width);
    int h = std::min(height, cavity->height);
    Zqs_Box parcel;
    switch (side) {
    case ZQS_PACK_LEFT:
	parcel = Zqs_MakeBox(cavity->x, cavity->y, w, cavity->height);
	cavity->x = ZqClampToInt(int64_t{cavity->x} + w);
	cavity->width = ZqClampToInt(int64_t{cavity->width} - w);
	break;
    case ZQS_PACK_RIGHT:
	cavity->width = ZqClampToInt(int64_t{cavity->width} - w);
	parcel = Zqs_MakeBox(ZqClampToInt(int64_t{cavity->x} + cavity->width), cavity->y, w,
		cavity->height);
	break;
    case ZQS_PACK_BOTTOM:
	cavity->height = ZqClampToInt(int64_t{cavity->height} - h);
	parcel = Zqs_MakeBox(cavity->x, ZqClampToInt(int64_t{cavity->y} + cavity->height),
		cavity->width, h);
	break;
    default:
	parcel = Zqs_MakeBox(cavity->x, cavity->y, cavity->width, h);
	cavity->y = ZqClampToInt(int64_t{cavity->y} + h);
	cavity->height = ZqClampToInt(int64_t{cavity->height} - h);
	break;
    }
    return parcel;
}

/* Places a box of at most the parcel's size in it by the sticky bits. */
Zqs_Box Zqs_StickBox(Zqs_Box parcel, int width, int height, unsigned int sticky)
{
    int w = std::min(width, parcel.width), h = std::min(height, parcel.height);
    int64_t dx = int64_t{parcel.width} - w, dy = int64_t{parcel.height} - h;
    Zqs_Box box = parcel;
    switch (sticky & (ZQS_STICKY_W | ZQS_STICKY_E)) {
    case 0:
	box.x = ZqClampToInt(parcel.x + int64_t{Half(dx)});
	box.width = w;
	break;
    case ZQS_STICKY_W: box.width = w; break;
    case ZQS_STICKY_E:
	box.x = ZqClampToInt(parcel.x + dx);
	box.width = w;
	break;
    default: break;
    }
    switch (sticky & (ZQS_STICKY_N | ZQS_STICKY_S)) {
    case 0:
	box.y = ZqClampToInt(parcel.y + int64_t{Half(dy)});
	box.height = h;
	break;
    case ZQS_STICKY_N: box.height = h; break;
    case ZQS_STICKY_S:
	box.y = ZqClampToInt(parcel.y + dy);
	box.height = h;
	break;
    default: break;
    }
    return box;
}

/* Places a box of at most the parcel's size in it at the anchor. */
Zqs_Box Zqs_AnchorBox(Zqs_Box parcel, int width, int height, Zq_Anchor anchor)
{
    int w = std::min(width, parcel.width), h = std::min(height, parcel.height);
    int64_t dx = int64_t{parcel.width} - w, dy = int64_t{parcel.height} - h;
    int64_t x, y;
    switch (anchor) {
    case ZQ_ANCHOR_N:
	x = dx / 2;
	y = 0;
	break;
    case ZQ_ANCHOR_NE:
	x = dx;
	y = 0;
	break;
    case ZQ_ANCHOR_E:
	x = dx;
	y = dy / 2;
	break;
    case ZQ_ANCHOR_SE:
	x = dx;
	y = dy;
	break;
    case ZQ_ANCHOR_S:
	x = dx / 2;
	y = dy;
	break;
    case ZQ_ANCHOR_SW:
	x = 0;
	y = dy;
	break;
    case ZQ_ANCHOR_W:
	x = 0;
	y = dy / 2;
	break;
    case ZQ_ANCHOR_NW:
	x = 0;
	y = 0;
	break;
    default:
	x = dx / 2;
	y = dy / 2;
	break;
    }
    return Zqs_MakeBox(ZqClampToInt(parcel.x + x), ZqClampToInt(parcel.y + y), w, h);
}

Zqs_Box Zqs_PlaceBox(Zqs_Box *cavity, int width, int height, Zqs_Side side, unsigned int sticky)
{
    return Zqs_StickBox(Zqs_PackBox(cavity, width, height, side), width, height, sticky);
}

/* Shrinks the box by the padding; width and height stay at least 1. */
Zqs_Box Zqs_PadBox(Zqs_Box box, Zqs_Padding padding)
{
    int64_t width = int64_t{box.width} - padding.left - padding.right;
    int64_t height = int64_t{box.height} - padding.top - padding.bottom;
    return Zqs_MakeBox(ZqClampToInt(int64_t{box.x} + padding.left), ZqClampToInt(int64_t{box.y} + padding.top),
	    ZqClampToInt(std::max<int64_t>(width, 1)), ZqClampToInt(std::max<int64_t>(height, 1)));
}

Zqs_Box Zqs_ExpandBox(Zqs_Box box, Zqs_Padding padding)
{
    return Zqs_MakeBox(ZqClampToInt(int64_t{box.x} - padding.left), ZqClampToInt(int64_t{box.y} - padding.top),
	    ZqClampToInt(int64_t{box.width} + padding.left + padding.right),
	    ZqClampToInt(int64_t{box.height} + padding.top + padding.bottom));
}

/* Each side is truncated to 16 bits (paddings wrap). */
Zqs_Padding Zqs_MakePadding(int left, int top, int right, int bottom)
{
    return Zqs_Padding{static_cast<short>(left), static_cast<short>(top),
	    static_cast<short>(right), static_cast<short>(bottom)};
}

Zqs_Padding Zqs_UniformPadding(int n)
{
    return Zqs_MakePadding(n, n, n, n);
}

Zqs_Padding Zqs_AddPadding(Zqs_Padding p, Zqs_Padding q)
{
    return Zqs_MakePadding(p.left + q.left, p.top + q.top, p.right + q.right,
	    p.bottom + q.bottom);
}

/* Sunken adds to the left and top, raised to the right and bottom, others split. */
Zqs_Padding Zqs_RelievePadding(Zqs_Padding p, int relief, int n)
{
    int64_t half = n / 2;
    int64_t leading = relief == ZQ_RELIEF_SUNKEN ? n : relief == ZQ_RELIEF_RAISED ? 0
										  : half;
    int64_t trailing = relief == ZQ_RELIEF_SUNKEN ? 0 : relief == ZQ_RELIEF_RAISED ? n
										   : n - half;
    return Zqs_MakePadding(static_cast<int>((p.left + leading) & 0xFFFF),
	    static_cast<int>((p.top + leading) & 0xFFFF),
	    static_cast<int>((p.right + trailing) & 0xFFFF),
	    static_cast<int>((p.bottom + trailing) & 0xFFFF));
}

/* One to four screen distances; the padding is zero after a failure. */
int Zqs_GetPaddingFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr, Zqs_Padding *padPtr)
{
    *padPtr = Zqs_MakePadding(0, 0, 0, 0);
    Tcl_Size count = 0;
    Tcl_Obj **elements = nullptr;
    if (SplitFourSides(interp, objPtr, "PADDING", &count, &elements) != TCL_OK) {
	return TCL_ERROR;
    }
    int sides[4] = {0, 0, 0, 0};
    for (Tcl_Size i = 0; i < count; i++) {
	if (Zq_GetPixelsFromObj(interp, win, elements[i], &sides[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    *padPtr = SidesFromList(sides, count);
    return TCL_OK;
}

/* One to four integers; the padding is zero after a failure. */
int Zqs_GetBorderFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, Zqs_Padding *padPtr)
{
    *padPtr = Zqs_MakePadding(0, 0, 0, 0);
    Tcl_Size count = 0;
    Tcl_Obj **elements = nullptr;
    if (SplitFourSides(interp, objPtr, "BORDER", &count, &elements) != TCL_OK) {
	return TCL_ERROR;
    }
    int sides[4] = {0, 0, 0, 0};
    for (Tcl_Size i = 0; i < count; i++) {
	if (Tcl_GetIntFromObj(interp, elements[i], &sides[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    *padPtr = SidesFromList(sides, count);
    return TCL_OK;
}

/* Letters n, s, e, w in either case; the output is written only on success. */
int Zqs_GetStickyFromObj(Tcl_Interp *interp, Tcl_Obj *objPtr, int *stickyPtr)
{
    const char *text = Tcl_GetString(objPtr);
    int sticky = 0;
    for (const char *p = text; *p; p++) {
	switch (*p) {
	case 'n':
	case 'N': sticky |= ZQS_STICKY_N; break;
	case 's':
	case 'S': sticky |= ZQS_STICKY_S; break;
	case 'e':
	case 'E': sticky |= ZQS_STICKY_E; break;
	case 'w':
	case 'W': sticky |= ZQS_STICKY_W; break;
	default:
	    ZqSetError(interp, {"ZQS", "VALUE", "STICKY"}, "Bad -sticky specification %s", text);
	    return TCL_ERROR;
	}
    }
    *stickyPtr = sticky;
    return TCL_OK;
}

} // extern "C"
