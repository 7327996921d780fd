/*
 * border.cc --
 *
 *	3-D borders: a background colour with light and dark shadows, shared
 *	per display by colour name, screen and colormap; the "border" value
 *	type; rectangles and polygons drawn with the six reliefs.
 *
 *	Sections: the cache and its values; rectangles; polygons.
 */

#include "border.h"
#include "resource_value.h"
#include "objtypes.h"

#include "../core/errors.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Borders live in per-display hash chains: one entry per colour name, with one record for each
// screen and colormap in use. Callers take a counted reference by name or through a Tcl value,
// which caches the record pointer; the last release unlinks the record, but its memory stays until
// no value points at it. Shadow colours and GCs wait until a light or dark GC or a polygon needs
// them. Rectangles are cut into four bevel strips, while polygons are walked edge by edge, each
// edge giving one mitred quad.
bool Matches(const ZqBorder *b, Zq_Window *win)
{
    return b->screen == Zq_Screen(win) && b->colormap == Zq_Colormap(win);
}

// Walks the records under one colour name and returns the one for the window's screen and
// colormap, or null. A null first, as for a new table entry, simply finds nothing.
ZqBorder *FindInChain(ZqBorder *first, Zq_Window *win)
{
    for (ZqBorder *b = first; b; b = b->nextPtr) {
	if (Matches(b, win)) {
	    return b;
	}
    }
    return nullptr;
}

// Returns a reference to the value's pointer slot, so callers can replace the cached border in
// place. The slot is null when the value was just converted.
ZqBorder *&CachedBorder(Tcl_Obj *objPtr)
{
    if (objPtr->typePtr != &zqBorderObjType) {
	// The string must exist before the old representation goes: the border type has no procedure
	// to rebuild it, and it is the text that names the colour.
	Tcl_GetString(objPtr);
	if (objPtr->typePtr && objPtr->typePtr->freeIntRepProc) {
	    objPtr->typePtr->freeIntRepProc(objPtr);
	}
	objPtr->typePtr = &zqBorderObjType;
	objPtr->internalRep.twoPtrValue.ptr1 = nullptr;
    }
    return reinterpret_cast<ZqBorder *&>(objPtr->internalRep.twoPtrValue.ptr1);
}

// Gives up one value's hold. The memory goes only when both counts are zero, so a border still in
// use by a widget survives the last value, and a dead record survives until its last value lets
// go.
void DropValueRef(ZqBorder *b)
{
    if (--b->objRefCount == 0 && b->resourceRefCount == 0) {
	Tcl_Free(b);
    }
}

// Takes the border out of its name's chain; hashPtr must still be set. The table entry is deleted
// along with its last record, so no entry is left with an empty chain.
void UnlinkBorder(ZqBorder *b)
{
    auto *first = static_cast<ZqBorder *>(Tcl_GetHashValue(b->hashPtr));
    if (first == b) {
	if (b->nextPtr == nullptr) {
	    Tcl_DeleteHashEntry(b->hashPtr);
	} else {
	    Tcl_SetHashValue(b->hashPtr, b->nextPtr);
	}
    } else {
	while (first->nextPtr != b) {
	    first = first->nextPtr;
	}
	first->nextPtr = b->nextPtr;
    }
    // Null links mark the record as out of the table, since values may still point at it.
    b->hashPtr = nullptr;
    b->nextPtr = nullptr;
}

/* --- polygon geometry ------------------------------------------------------ */

/*
 * Secants of the angles whose tangents are i/128, scaled by 128: shifting
 * a line by a distance moves a point along one axis by distance * sec.
 * Built once, with thread-safe static initialization.
 */
const std::array<int, 129> &ShiftTable()
{
    static const std::array<int, 129> table = [] {
	std::array<int, 129> t{};
	for (int i = 0; i <= 128; i++) {
	    // Adding 0.5 rounds to the nearest integer: entry 0 is 128 (no stretch), entry 64 is 143
	    // and entry 128, the 45-degree case, is 181.
	    t[i] = static_cast<int>(128.0 / std::cos(std::atan(i / 128.0)) + 0.5);
	}
	return t;
    }();
    return table;
}

/* p1 moved perpendicular to p1->p2 by distance (to the left when walking). */
XPoint ShiftLine(XPoint p1, XPoint p2, int distance)
{
    const std::array<int, 129> &table = ShiftTable();
    int dx = p2.x - p1.x, dy = p2.y - p1.y;
    XPoint out = p1;
    /* Any int distance: the product and the sum in 64 bits, the point kept in 16. */
    auto shifted = [](short from, int64_t by) {
	// Without the clamp a sum such as 32767 + 10 would wrap to -32759 and throw the point across
	// the drawing.
	return static_cast<short>(std::clamp<int64_t>(from + by, -32768, 32767));
    };
    // The point moves along the axis in which the line is less steep, which keeps the table index
    // within 0 to 128. The two points must differ, or the division below is by zero.
    if (std::abs(dy) <= std::abs(dx)) {
	// The 64 rounds before the shift takes out the scale of 128. For a line from (0,0) to (10,5)
	// and distance 4, the index is 64, the table gives 143, and (572 + 64) >> 7 is 4, so y becomes
	// -4.
	int64_t d = (int64_t{distance} * table[(std::abs(dy) << 7) / std::abs(dx)] + 64) >> 7;
	out.y = shifted(p1.y, dx >= 0 ? -d : d);
    } else {
	int64_t d = (int64_t{distance} * table[(std::abs(dx) << 7) / std::abs(dy)] + 64) >> 7;
	out.x = shifted(p1.x, dy < 0 ? -d : d);
    }
    return out;
}

// Divides to the nearest integer with halves away from zero: 7/2 gives 4 and -7/2 gives -4. The
// sign of q is moved to p first, because integer division truncates toward zero and the added half
// must push outward.
int64_t RoundedQuotient(int64_t p, int64_t q)
{
    if (q < 0) {
	p = -p;
	q = -q;
    }
    return p >= 0 ? (p + q / 2) / q : -((-p + q / 2) / q);
}

/*
 * Intersection of the lines a1-a2 and b1-b2; false when they are parallel.
 * Products of 16-bit coordinate differences are computed in 64 bits: in
 * 32 bits the numerators overflow for ordinary window sizes.
 */
bool Intersect(XPoint a1, XPoint a2, XPoint b1, XPoint b2, XPoint *out)
{
    int64_t dxadyb = int64_t(a2.x - a1.x) * (b2.y - b1.y);
    int64_t dxbdya = int64_t(b2.x - b1.x) * (a2.y - a1.y);
    int64_t dxadxb = int64_t(a2.x - a1.x) * (b2.x - b1.x);
    int64_t dyadyb = int64_t(a2.y - a1.y) * (b2.y - b1.y);
    // Equal cross products mean equal slopes. Both divisors below would be zero, so out is left
    // untouched and the caller has to handle the case.
    if (dxadyb == dxbdya) {
	return false;
    }
    // Crossing (0,0)-(10,0) with (5,-5)-(5,5) gives dxadyb 100 and the other three products 0, so
    // p is -500, the divisor is -100 and x is 5.
    int64_t p = a1.x * dxbdya - b1.x * dxadyb + (b1.y - a1.y) * dxadxb;
    out->x = static_cast<short>(RoundedQuotient(p, dxbdya - dxadyb));
    p = a1.y * dxadyb - b1.y * dxbdya + (b1.x - a1.x) * dyadyb;
    out->y = static_cast<short>(RoundedQuotient(p, dxadyb - dxbdya));
    return true;
}

// Moves p by the vector from one point to another. Applied to a shifted first point, it yields a
// second point on the same shifted line.
XPoint Offset(XPoint p, XPoint from, XPoint to)
{
    return XPoint{static_cast<short>(p.x + to.x - from.x),
	    static_cast<short>(p.y + to.y - from.y)};
}

bool SamePoint(XPoint a, XPoint b)
{
    return a.x == b.x && a.y == b.y;
}

/* The walk over the outline of Zq_Draw3DPolygon: one bevel quad per edge. */
struct PolygonWalk {
    Zq_Window *win;
    Drawable drawable;
    ZqBorder *border;
    int borderWidth;
    int leftRelief;
    // Corners of the quad being built: 0 and 3 are the ends of the edge on the outline, 1 and 2
    // the matching ends on the shifted line. b1 and b2 hold the previous edge's shifted line
    // between steps.
    XPoint poly[4]{};
    XPoint b1{}, b2{};
    int processed = 0;

    // Takes the edge p1-p2 and finishes the quad of the edge before it, since the mitre at p1 is
    // known only once both neighbours are. The first two calls therefore just prime corners 0 and
    // 1, and drawing starts with the third. The points must differ.
    void Step(XPoint p1, XPoint p2)
    {
	XPoint newB1 = ShiftLine(p1, p2, borderWidth);
	XPoint newB2 = Offset(newB1, p1, p2);
	poly[3] = p1;
	bool parallel = false;
	XPoint c{};
	// Normally the far corner is where the two shifted lines cross. Going right along y = 0 to
	// (10,0) and then down, with width 2, the lines y = -2 and x = 12 meet at (12,-2).
	if (processed >= 1 && !Intersect(newB1, newB2, b1, b2, &poly[2])) {
	    parallel = true;
	    // Parallel neighbours have no such crossing, so the joint is built on the perpendicular
	    // through p1. For p1 (20,0), p2 (30,0), width 2 and an earlier edge in the same direction,
	    // poly[2] and c are (20,-2), and poly[3] moves back to (18,0), which gives a slanted
	    // joint.
	    XPoint perp{static_cast<short>(p1.x + (p2.y - p1.y)),
		    static_cast<short>(p1.y - (p2.x - p1.x))};
	    Intersect(p1, perp, b1, b2, &poly[2]);
	    Intersect(p1, perp, newB1, newB2, &c);
	    XPoint shift1 = ShiftLine(p1, perp, borderWidth);
	    XPoint shift2 = Offset(shift1, p1, perp);
	    Intersect(p1, p2, shift1, shift2, &poly[3]);
	}
	if (processed >= 2) {
	    int dx = poly[3].x - poly[0].x, dy = poly[3].y - poly[0].y;
	    // The shade follows the direction of the edge on the outline. An edge going right has the
	    // light on its left (dx 10, dy 0), so a raised left side slopes down away from the light
	    // and gets the dark GC, a sunken one the light GC.
	    bool lightOnLeft = dx > 0 ? (dy <= dx) : (dy < dx);
	    GC gc = (lightOnLeft != (leftRelief == ZQ_RELIEF_RAISED))
		    ? border->lightGC
		    : border->darkGC;
	    XFillPolygon(win->display, drawable, gc, poly, 4, Convex, CoordModeOrigin);
	}
	b1 = newB1;
	b2 = newB2;
	// The end of this quad becomes the start of the next, so neighbouring bevels share a joint.
	// After a parallel joint the next quad starts at c, on the new shifted line, because poly[2]
	// lies on the old one.
	poly[0] = poly[3];
	if (parallel) {
	    poly[1] = c;
	} else if (processed >= 1) {
	    poly[1] = poly[2];
	}
	processed++;
    }
};

} // namespace

extern "C" {

// There is no update-string procedure, so a border value must keep its string for as long as it
// has this type.
const Tcl_ObjType zqBorderObjType = {
	"border", ZqFreeRecordRep<ZqBorder>, ZqDupRecordRep<ZqBorder>, nullptr, nullptr, TCL_OBJTYPE_V0};

/* --- the cache and its values ---------------------------------------------- */

Zq_3DBorder Zq_Get3DBorder(Tcl_Interp *interp, Zq_Window *win, const char *colorName)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (!dispPtr->bordersReady) {
	Tcl_InitHashTable(&dispPtr->borders, TCL_STRING_KEYS);
	dispPtr->bordersReady = 1;
    }
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&dispPtr->borders, colorName, &isNew);
    ZqBorder *first = isNew ? nullptr : static_cast<ZqBorder *>(Tcl_GetHashValue(entry));
    // A hit only adds a reference; each successful call must be paired with one Zq_Free3DBorder.
    if (ZqBorder *b = FindInChain(first, win)) {
	b->resourceRefCount++;
	return b;
    }
    ZqColor *bg = Zq_GetColor(interp, win, colorName);
    if (bg == nullptr) {
	// Only an entry created by this call is removed. An existing one still carries borders for
	// other screens or colormaps.
	if (isNew) {
	    Tcl_DeleteHashEntry(entry);
	}
	return nullptr;
    }
    ZqBorder *b = ZqpAllocBorder();
    b->screen = Zq_Screen(win);
    b->visual = Zq_Visual(win);
    b->depth = Zq_Depth(win);
    b->colormap = Zq_Colormap(win);
    b->resourceRefCount = 1;
    b->objRefCount = 0;
    b->bgColorPtr = bg;
    // The shadows are left for ZqpGetShadows. A lightGC of None is the mark that they are still to
    // be computed, which the drawing code tests.
    b->darkColorPtr = b->lightColorPtr = nullptr;
    b->shadow = None;
    b->darkGC = b->lightGC = None;
    b->hashPtr = entry;
    b->nextPtr = first;
    // The new record goes to the head of the chain, with the older ones behind it through nextPtr.
    Tcl_SetHashValue(entry, b);
    XGCValues values;
    values.foreground = bg->color.pixel;
    b->bgGC = Zq_GetGC(win, GCForeground, &values);
    return b;
}

void Zq_Free3DBorder(Zq_3DBorder border)
{
    ZqBorder *b = border;
    // The X resources are released only with the last resource reference; references from values
    // do not keep them alive.
    if (--b->resourceRefCount > 0) {
	return;
    }
    Display *display = DisplayOfScreen(b->screen);
    // The X11 half goes first, while the colours and GCs of the record are still intact.
    ZqpFreeBorder(b);
    Zq_FreeColor(b->bgColorPtr);
    if (b->darkColorPtr) {
	Zq_FreeColor(b->darkColorPtr);
    }
    if (b->lightColorPtr) {
	Zq_FreeColor(b->lightColorPtr);
    }
    if (b->shadow != None) {
	Zq_FreeBitmap(display, b->shadow);
    }
    for (GC gc : {b->bgGC, b->darkGC, b->lightGC}) {
	if (gc != None) {
	    Zq_FreeGC(display, gc);
	}
    }
    UnlinkBorder(b);
    // If values still point here the record stays as a dead one with a resource count of zero,
    // which makes them look the border up again. DropValueRef frees it later.
    if (b->objRefCount == 0) {
	Tcl_Free(b);
    }
}

// Hands the value's slot to the shared template together with this cache's operations, bound to
// one window and value. The :: prefixes are needed, as the struct's members hide the functions of
// the same name.
Zq_3DBorder Zq_Alloc3DBorderFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr)
{
    struct {
	Tcl_Interp *interp;
	Zq_Window *win;
	Tcl_Obj *objPtr;
	void DropValueRef(ZqBorder *b) { ::DropValueRef(b); }
	bool Matches(const ZqBorder *b) { return ::Matches(b, win); }
	ZqBorder *FindInChain(ZqBorder *first) { return ::FindInChain(first, win); }
	ZqBorder *Get() { return Zq_Get3DBorder(interp, win, Tcl_GetString(objPtr)); }
    } ops{interp, win, objPtr};
    return ZqAllocRecordFromValue(CachedBorder(objPtr), ops);
}

// Finds a border that must already have been allocated for this screen and colormap; it adds no
// resource reference and panics if there is none. A cached pointer is used only if its record is
// live and matches the window, else the table is searched by name.
Zq_3DBorder Zq_Get3DBorderFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    ZqBorder *&cached = CachedBorder(objPtr);
    if (cached != nullptr && cached->resourceRefCount > 0 && Matches(cached, win)) {
	return cached;
    }
    ZqDisplay *dispPtr = win->dispPtr;
    Tcl_HashEntry *entry = dispPtr->bordersReady
	    ? Tcl_FindHashEntry(&dispPtr->borders, Tcl_GetString(objPtr))
	    : nullptr;
    ZqBorder *b = entry ? FindInChain(static_cast<ZqBorder *>(Tcl_GetHashValue(entry)), win)
			: nullptr;
    if (b == nullptr) {
	Tcl_Panic("Zq_Get3DBorderFromObj called with non-existent border!");
    }
    // The old record cannot be the one just found: a live match returned above, and a dead one is
    // in no chain. Dropping it first therefore never frees b.
    if (cached != nullptr) {
	DropValueRef(cached);
    }
    cached = b;
    b->objRefCount++;
    return b;
}

void Zq_Free3DBorderFromObj(Zq_Window *win, Tcl_Obj *objPtr)
{
    // The lookup leaves the value holding a reference, so the record outlives this release even
    // when it was the last; the next call then lets go of the value's hold.
    Zq_Free3DBorder(Zq_Get3DBorderFromObj(win, objPtr));
    ZqFreeRecordRep<ZqBorder>(objPtr);
}

const char *Zq_NameOf3DBorder(Zq_3DBorder border)
{
    return Zq_NameOfColor(border->bgColorPtr);
}

ZqColor *Zq_3DBorderColor(Zq_3DBorder border)
{
    return border->bgColorPtr;
}

// Null pointers skip a colour. Shadow colours that do not exist, either not computed yet or
// replaced by stipples, are reported as the background.
void Zq_Get3DBorderColors(Zq_3DBorder border, XColor *bgPtr, XColor *darkPtr,
	XColor *lightPtr)
{
    const XColor &bg = border->bgColorPtr->color;
    if (bgPtr) {
	*bgPtr = bg;
    }
    if (darkPtr) {
	*darkPtr = border->darkColorPtr ? border->darkColorPtr->color : bg;
    }
    if (lightPtr) {
	*lightPtr = border->lightColorPtr ? border->lightColorPtr->color : bg;
    }
}

GC Zq_3DBorderGC(Zq_Window *win, Zq_3DBorder border, int which)
{
    if (which == ZQ_3D_FLAT_GC) {
	return border->bgGC;
    }
    if (which != ZQ_3D_LIGHT_GC && which != ZQ_3D_DARK_GC) {
	Tcl_Panic("bogus \"which\" value in Zq_3DBorderGC");
    }
    if (border->lightGC == None) {
	ZqpGetShadows(border, win);
    }
    return which == ZQ_3D_LIGHT_GC ? border->lightGC : border->darkGC;
}

/*
 * Sets the window's background pixel. A stand-in for the window-attribute
 * call of the window code: it records the change until the X window exists.
 */
void Zq_SetBackgroundFromBorder(Zq_Window *win, Zq_3DBorder border)
{
    Zq_SetWindowBackground(win, border->bgColorPtr->color.pixel);
}

// Returns one pair per record under the name, resource count then value count, for example {2 1};
// an unknown name gives an empty result.
Tcl_Obj *ZqDebugBorder(Zq_Window *win, const char *name)
{
    Tcl_Obj *result = Tcl_NewObj();
    ZqDisplay *dispPtr = win->dispPtr;
    Tcl_HashEntry *entry = dispPtr->bordersReady
	    ? Tcl_FindHashEntry(&dispPtr->borders, name)
	    : nullptr;
    if (entry == nullptr) {
	return result;
    }
    auto *b = static_cast<ZqBorder *>(Tcl_GetHashValue(entry));
    if (b == nullptr) {
	Tcl_Panic("ZqDebugBorder found empty hash table entry");
    }
    for (; b; b = b->nextPtr) {
	Tcl_Obj *counts[2] = {Tcl_NewWideIntObj(b->resourceRefCount),
		Tcl_NewWideIntObj(b->objRefCount)};
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewListObj(2, counts));
    }
    return result;
}

/* Borders still held at display close become dead records (see colours). */
void ZqBorderDisplayCleanup(ZqDisplay *dispPtr)
{
    if (!dispPtr->bordersReady) {
	return;
    }
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&dispPtr->borders, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *b = static_cast<ZqBorder *>(Tcl_GetHashValue(e));
	while (b) {
	    // The link is saved first, as the record may be freed before the loop moves on.
	    ZqBorder *next = b->nextPtr;
	    b->resourceRefCount = 0;
	    b->hashPtr = nullptr;
	    b->nextPtr = nullptr;
	    if (b->objRefCount == 0) {
		Tcl_Free(b);
	    }
	    b = next;
	}
    }
    Tcl_DeleteHashTable(&dispPtr->borders);
    // Clearing the flag lets a later Zq_Get3DBorder build the table afresh instead of using the
    // deleted one.
    dispPtr->bordersReady = 0;
}

/* --- rectangles ------------------------------------------------------------ */

} // extern "C"

namespace {

/*
 * The border width a rectangle has room for: at most half its width and
 * half its height (compared wide, so a border near the int range does not
 * overflow).
 */
int FittedBorderWidth(int width, int height, int borderWidth)
{
    // For width 10, height 6 and border 8, the width cuts the border to 5 and the height then cuts
    // that to 3. The second test uses the already reduced value.
    if (width < 2 * static_cast<long long>(borderWidth)) {
	borderWidth = width / 2;
    }
    if (height < 2 * static_cast<long long>(borderWidth)) {
	borderWidth = height / 2;
    }
    return borderWidth;
}

} // namespace

extern "C" {

void Zq_Draw3DRectangle(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	int x, int y, int width, int height, int borderWidth, int relief)
{
    borderWidth = FittedBorderWidth(width, height, borderWidth);
    // The sum is formed in 64 bits and then clamped. With x 10, width 100 and border 2, the right
    // strip starts at 108.
    int right = ZqClampToInt(static_cast<long long>(x) + width - borderWidth);
    int bottom = ZqClampToInt(static_cast<long long>(y) + height - borderWidth);
    Zq_3DVerticalBevel(win, drawable, border, x, y, borderWidth, height, 1, relief);
    Zq_3DVerticalBevel(win, drawable, border, right, y, borderWidth, height, 0, relief);
    // The horizontal strips span the full width and overlap the ends of the vertical ones, so they
    // are drawn last to settle the corners.
    Zq_3DHorizontalBevel(win, drawable, border, x, y, width, borderWidth, 1, 1, 1, relief);
    Zq_3DHorizontalBevel(win, drawable, border, x, bottom, width, borderWidth, 0, 0, 0, relief);
}

void Zq_Fill3DRectangle(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	int x, int y, int width, int height, int borderWidth, int relief)
{
    // With a flat relief the border width becomes 0, so the fill below covers the whole rectangle
    // and no bevels follow.
    borderWidth = relief == ZQ_RELIEF_FLAT ? 0 : FittedBorderWidth(width, height, borderWidth);
    int innerWidth = width - 2 * borderWidth, innerHeight = height - 2 * borderWidth;
    // Nothing is left to fill once the bevels meet in the middle.
    if (innerWidth > 0 && innerHeight > 0) {
	/* A flat bevel is the background fill, cut to what X can name. */
	Zq_3DVerticalBevel(win, drawable, border, ZqSatAdd(x, borderWidth),
		ZqSatAdd(y, borderWidth), innerWidth, innerHeight, 1, ZQ_RELIEF_FLAT);
    }
    if (borderWidth != 0) {
	Zq_Draw3DRectangle(win, drawable, border, x, y, width, height, borderWidth, relief);
    }
}

/* --- polygons -------------------------------------------------------------- */

void Zq_Draw3DPolygon(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	XPoint *pointPtr, Tcl_Size numPoints, int borderWidth, int leftRelief)
{
    if (border->lightGC == None) {
	ZqpGetShadows(border, win);
    }
    // Groove and ridge are two opposite bevels of half the width, one on each side of the outline;
    // the negative width shifts to the right-hand side. An odd width loses a pixel: 5 gives 2 on
    // each side.
    if (leftRelief == ZQ_RELIEF_GROOVE || leftRelief == ZQ_RELIEF_RIDGE) {
	int half = borderWidth / 2;
	bool groove = leftRelief == ZQ_RELIEF_GROOVE;
	Zq_Draw3DPolygon(win, drawable, border, pointPtr, numPoints, half,
		groove ? ZQ_RELIEF_RAISED : ZQ_RELIEF_SUNKEN);
	Zq_Draw3DPolygon(win, drawable, border, pointPtr, numPoints, -half,
		groove ? ZQ_RELIEF_SUNKEN : ZQ_RELIEF_RAISED);
	return;
    }
    // A closing point equal to the first is dropped, because the walk closes the outline itself.
    if (numPoints > 1 && SamePoint(pointPtr[numPoints - 1], pointPtr[0])) {
	numPoints--;
    }
    // Besides having no edge to draw, fewer than two points would make the index numPoints - 2
    // negative.
    if (numPoints < 2) {
	return;
    }
    PolygonWalk walk{win, drawable, border, borderWidth, leftRelief};
    XPoint p1 = pointPtr[numPoints - 2];
    // Starting two edges early and running numPoints + 2 steps gives each edge its quad after the
    // two priming steps. A square takes 6 steps and draws 4 quads.
    for (Tcl_Size k = 0; k < numPoints + 2; k++) {
	XPoint p2 = pointPtr[(k + numPoints - 1) % numPoints];
	// Repeated points are skipped, since an edge without length has no direction to shift along.
	if (!SamePoint(p1, p2)) {
	    walk.Step(p1, p2);
	}
	p1 = p2;
    }
}

void Zq_Fill3DPolygon(Zq_Window *win, Drawable drawable, Zq_3DBorder border,
	XPoint *pointPtr, Tcl_Size numPoints, int borderWidth, int leftRelief)
{
    // Complex tells X that the outline may be concave or cross itself. The bevels are drawn
    // afterwards, on top of the fill.
    XFillPolygon(win->display, drawable, border->bgGC, pointPtr,
	    static_cast<int>(numPoints), Complex, CoordModeOrigin);
    if (leftRelief != ZQ_RELIEF_FLAT) {
	Zq_Draw3DPolygon(win, drawable, border, pointPtr, numPoints, borderWidth, leftRelief);
    }
}

} // extern "C"
