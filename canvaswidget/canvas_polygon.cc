/* The polygon item type: a closed shape through its points, filled by
 * the even-odd rule, outlined, optionally smoothed, and editable point by
 * point with indices that wrap around the shape.
 *
 * Sections: record and options; bounds; creation and coordinates;
 * display; hit tests; PostScript; point editing; transformations. */

#include "canvas_shapes.h"
#include "item_look.h"

#include "../core/errors.h"
#include "../core/x_limits.h"
#include "../core/value_objs.h"
#include "../resources/poly_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* ---- Record and options -------------------------------------------------- */

struct ZqPolygonShape {
    Zq_Item header;
    Zq_Outline outline;
    Tcl_WideInt pointCount; /* includes the closing point when closedByItem */
    // Counted in points, including a slot for the closing copy. CoordsPolygon reuses the array
    // just while the new point count stays below this value, so the closing point can be appended
    // without reallocating.
    Tcl_WideInt pointCapacity;
    // Owned by the item, allocated with Tcl_Alloc and released with Tcl_Free. It is null until
    // coordinates are set and again after DeleteCoords removes the whole shape, so code that reads
    // point 0 must check pointCount or the pointer first.
    double *xy;	   /* x, y alternating, room for one more point */
    int joinStyle; /* JoinMiter, JoinRound, JoinBevel */
    ZqShapeFill fill;
    const Zq_SmoothMethod *smooth;
    int splineSteps;  /* 1..100 */
    int closedByItem; /* 1: the last point is a copy of the first */
};

const Zq_CustomOption kPixelOption = {ZqPixelParseProc, ZqPixelPrintProc, nullptr};
const Zq_CustomOption kStateOption = {ZqStateParseProc, ZqStatePrintProc,
	reinterpret_cast<void *>(2)};
const Zq_CustomOption kOffsetOption = {ZqOffsetParseProc, ZqOffsetPrintProc,
	reinterpret_cast<void *>(3)};

// Offsets count from the start of the record, which is the base address ConfigurePolygon hands to
// Zq_ConfigureWidget.
#define PG_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqPolygonShape, field))
constexpr int kNullOk = ZQ_CONFIG_NULL_OK;
constexpr int kNoDefault = ZQ_CONFIG_DONT_SET_DEFAULT;

// The default texts of -joinstyle, -smooth and -splinesteps carry kNoDefault, and CreatePolygon
// assigns the matching values (JoinRound, nullptr, 12) itself. A change to one of these defaults
// has to be made in both places.
const Zq_ConfigSpec kConfigSpecs[] = {
	{ZQ_CONFIG_CUSTOM, "-activedash", "", "", nullptr, PG_OFFSET(outline.activeDashes), kNullOk, &zqCanvasDashOption},
	{ZQ_CONFIG_COLOR, "-activefill", "", "", nullptr, PG_OFFSET(fill.activeFill), kNullOk, nullptr},
	{ZQ_CONFIG_COLOR, "-activeoutline", "", "", nullptr, PG_OFFSET(outline.activeOutlineColor), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-activeoutlinestipple", "", "", nullptr, PG_OFFSET(outline.activeOutlineStipple), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-activestipple", "", "", nullptr, PG_OFFSET(fill.activeStipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-activewidth", "", "", "0.0", PG_OFFSET(outline.activeLineWidth), kNoDefault, &kPixelOption},
	{ZQ_CONFIG_CUSTOM, "-dash", "", "", nullptr, PG_OFFSET(outline.dashes), kNullOk, &zqCanvasDashOption},
	{ZQ_CONFIG_PIXELS, "-dashoffset", "", "", "0", PG_OFFSET(outline.dashOffsetValue), ZQ_CONFIG_OBJS | ZQ_CONFIG_NEG_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disableddash", "", "", nullptr, PG_OFFSET(outline.disabledDashes), kNullOk, &zqCanvasDashOption},
	{ZQ_CONFIG_COLOR, "-disabledfill", "", "", nullptr, PG_OFFSET(fill.disabledFill), kNullOk, nullptr},
	{ZQ_CONFIG_COLOR, "-disabledoutline", "", "", nullptr, PG_OFFSET(outline.disabledOutlineColor), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledoutlinestipple", "", "", nullptr, PG_OFFSET(outline.disabledOutlineStipple), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledstipple", "", "", nullptr, PG_OFFSET(fill.disabledStipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disabledwidth", "", "", "0.0", PG_OFFSET(outline.disabledLineWidth), kNoDefault, &kPixelOption},
	{ZQ_CONFIG_COLOR, "-fill", "", "", nullptr, PG_OFFSET(fill.fill), kNullOk, nullptr},
	{ZQ_CONFIG_JOIN_STYLE, "-joinstyle", "", "", "round", PG_OFFSET(joinStyle), kNoDefault, nullptr},
	{ZQ_CONFIG_CUSTOM, "-offset", "", "", "0,0", PG_OFFSET(fill.offset), kNullOk, &kOffsetOption},
	{ZQ_CONFIG_COLOR, "-outline", "", "", "#000000", PG_OFFSET(outline.outlineColor), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-outlineoffset", "", "", "0,0", PG_OFFSET(outline.stippleOffset), kNullOk, &kOffsetOption},
	{ZQ_CONFIG_BITMAP, "-outlinestipple", "", "", nullptr, PG_OFFSET(outline.outlineStipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-smooth", "", "", "0", PG_OFFSET(smooth), kNoDefault, &zqCanvasSmoothOption},
	{ZQ_CONFIG_INT, "-splinesteps", "", "", "12", PG_OFFSET(splineSteps), kNoDefault, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", nullptr, PG_OFFSET(header.state), kNullOk, &kStateOption},
	{ZQ_CONFIG_BITMAP, "-stipple", "", "", nullptr, PG_OFFSET(fill.stipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", nullptr, 0, kNullOk, &zqCanvasTagsOption},
	{ZQ_CONFIG_CUSTOM, "-width", "", "", "1.0", PG_OFFSET(outline.lineWidth), kNoDefault, &kPixelOption},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

ZqPolygonShape *Shape(Zq_Item *item)
{
    // This cast relies on header being the first member of ZqPolygonShape, so a pointer to the
    // item is also a pointer to the record. No field may be placed before it.
    return reinterpret_cast<ZqPolygonShape *>(item);
}

/* The number of coordinate numbers scripts see. */
Tcl_WideInt VisibleLength(const ZqPolygonShape *p)
{
    // A triangle given as three points is stored as four with closedByItem 1, which gives 2 * (4 -
    // 1) = 6. When the script itself repeats the first point, closedByItem is 0 and all four
    // points count, which gives 8.
    return 2 * (p->pointCount - p->closedByItem);
}

/* Point lists of up to 200 points stay on the stack. */
class PointBuffer {
public:
    // The pointer refers to storage inside this object, so it is valid only while the buffer
    // lives, and a later call may move or overwrite the points.
    double *Get(size_t numPoints)
    {
	if (numPoints <= 200) {
	    return fixed_;
	}
	heap_.resize(2 * numPoints);
	return heap_.data();
    }

private:
    double fixed_[400];
    std::vector<double> heap_;
};

/* The points hit tests walk: the smoothed curve when the polygon is
 * smoothed and has more than 2 points, else the stored points. */
double *HitPoints(Zq_Canvas *canvas, ZqPolygonShape *p, PointBuffer &buffer, int *countPtr)
{
    int n = static_cast<int>(p->pointCount);
    // Here the caller gets the item's own array, not a copy, so hit tests must treat the points as
    // read-only.
    if (p->smooth == nullptr || n <= 2) {
	*countPtr = n;
	return p->xy;
    }
    // The smoothing method is called twice: without input or output arrays it yields the number of
    // points to make room for, and the second call writes the curve and returns the count actually
    // used.
    int room = p->smooth->coordProc(canvas, nullptr, n, p->splineSteps, nullptr, nullptr);
    double *points = buffer.Get(room);
    *countPtr = p->smooth->coordProc(canvas, p->xy, n, p->splineSteps, nullptr, points);
    return points;
}

/* ---- Bounds ------------------------------------------------------------ */

/* Resolves an offset in index form to the point at that index of the
 * first `length` coordinate numbers. */
void OffsetAtIndex(Zq_TSOffset *offset, const double *xy, Tcl_WideInt length)
{
    // The flags field doubles as the index: removing ZQ_OFFSET_INDEX leaves the coordinate index,
    // and INT_MAX stands for index 0.
    Tcl_WideInt i = (offset->flags == INT_MAX) ? 0 : (offset->flags & ~ZQ_OFFSET_INDEX);
    if (length > 0) {
	// The remainder keeps the sign of a negative index, hence the correction below. With length 8,
	// index 10 becomes 2, while -2 stays -2 and is then raised to 6.
	i %= length;
	if (i < 0) {
	    i += length;
	}
    } else {
	i = 0;
    }
    offset->xoffset = ZqTrunc(xy[i] + 0.5);
    offset->yoffset = ZqTrunc(xy[i + 1] + 0.5);
}

// Widens the item's box by both miter points of the corner at b, which lies between a and c. When
// ZqGetMiterPoints reports no miter, the box stays as it is.
void IncludeMiter(ZqPolygonShape *p, double *a, double *b, double *c, double w)
{
    double m1[2], m2[2];
    if (ZqGetMiterPoints(a, b, c, w, m1, m2)) {
	ZqIncludePoint(&p->header, m1);
	ZqIncludePoint(&p->header, m2);
    }
}

void ComputeBounds(Zq_Canvas *canvas, ZqPolygonShape *p)
{
    Zq_Item *h = &p->header;
    // A hidden or empty polygon gets a box with all four sides at -1. Returning here also keeps
    // the code below from reading point 0 of a missing array.
    if (p->xy == nullptr || p->pointCount == 0 || ZqCanvasItemState(canvas, h) == ZQ_STATE_HIDDEN) {
	h->x1 = h->y1 = h->x2 = h->y2 = -1;
	return;
    }
    double w = ZqShapeWidth(canvas, h, &p->outline);
    h->x1 = h->x2 = ZqTrunc(p->xy[0]);
    h->y1 = h->y2 = ZqTrunc(p->xy[1]);
    // The box starts as point 0, and CoordsPolygon leaves the last of two or more points equal to
    // it, so the loop stops before the last one. A triangle stored as four points visits points 1
    // and 2.
    for (Tcl_WideInt i = 1; i < p->pointCount - 1; i++) {
	ZqIncludePoint(h, p->xy + 2 * i);
    }
    // The stipple offsets are resolved before the box grows for the outline, so an anchor refers
    // to the box of the points alone. Moving this below the growth would shift the patterns
    // whenever the line width changes.
    if (p->fill.offset.flags & ZQ_OFFSET_INDEX) {
	OffsetAtIndex(&p->fill.offset, p->xy, VisibleLength(p));
    } else {
	ZqShapeAnchorToHeader(&p->fill.offset, h);
    }
    if (p->outline.gc != nullptr) {
	Zq_TSOffset *offset = &p->outline.stippleOffset;
	if (offset->flags & ZQ_OFFSET_INDEX) {
	    // The length leaves out the last stored point whether the item or the script closed the
	    // shape. For a square the script closed itself, five points give 8 here, while
	    // VisibleLength gives 10.
	    OffsetAtIndex(offset, p->xy, 2 * p->pointCount - 2);
	} else {
	    ZqShapeAnchorToHeader(offset, h);
	}
	// Half the width plus 0.75 on every side, to allow for rounding of the drawn line; a width of
	// 2.5 gives exactly 2.
	int grow = ZqTrunc((w + 1.5) * 0.5);
	h->x1 -= grow;
	h->y1 -= grow;
	h->x2 += grow;
	h->y2 += grow;
	if (p->joinStyle == JoinMiter && p->pointCount > 3) {
	    double *xy = p->xy;
	    // Miter tips can reach well beyond half the line width, so each corner is added
	    // separately. The corner at point 0 needs this call of its own, because its predecessor is
	    // the next to last stored point; the loop handles the corners from point 1 on.
	    IncludeMiter(p, xy + 2 * (p->pointCount - 2), xy, xy + 2, w);
	    for (Tcl_WideInt i = 0; i + 2 < p->pointCount; i++) {
		IncludeMiter(p, xy + 2 * i, xy + 2 * i + 2, xy + 2 * i + 4, w);
	    }
	}
    }
    // One more unit on each side, applied with or without an outline.
    h->x1 -= 1;
    h->y1 -= 1;
    h->x2 += 1;
    h->y2 += 1;
}

/* ---- Creation, configuration and coordinates ------------------------- */

void DeletePolygon(Zq_Canvas *, Zq_Item *item, Display *display)
{
    ZqPolygonShape *p = Shape(item);
    Zq_DeleteOutline(display, &p->outline);
    Tcl_Free(p->xy);
    // The fields are reset along with the memory, so the record holds no pointer to the freed
    // array and no count that claims points.
    p->xy = nullptr;
    p->pointCount = p->pointCapacity = 0;
    ZqShapeFreeFill(display, &p->fill);
}

int ConfigurePolygon(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    ZqPolygonShape *p = Shape(item);
    if (Zq_ConfigureWidget(interp, canvas->window, kConfigSpecs, objc, objv,
		reinterpret_cast<char *>(p), flags)
	    != TCL_OK) {
	// Nothing after this runs on a bad option, so the graphics contexts and the box are not
	// rebuilt.
	return TCL_ERROR;
    }
    ZqShapeUpdateStateFlag(item, &p->outline, &p->fill);
    if (ZqCanvasItemState(canvas, item) != ZQ_STATE_HIDDEN) {
	XGCValues values;
	unsigned long mask = Zq_ConfigOutlineGC(&values, canvas, item, &p->outline);
	// A zero mask means that no outline context is wanted. Adding the cap and join bits regardless
	// would make the mask nonzero and request one anyway.
	if (mask) {
	    values.cap_style = CapRound;
	    values.join_style = p->joinStyle;
	    mask |= GCCapStyle | GCJoinStyle;
	}
	ZqShapeSetOutlineGC(canvas, &p->outline, &values, mask);
	ZqShapeRebuildFillGC(canvas, item, &p->fill);
	p->splineSteps = std::clamp(p->splineSteps, 1, 100);
    }
    // Width, join style, state and offsets all feed into the box, so it is recomputed after every
    // successful configure, even when no coordinate changed.
    ComputeBounds(canvas, p);
    return TCL_OK;
}

bool SamePoint(const double *a, const double *b)
{
    // The comparison is exact, with no tolerance. A path that ends merely close to its start
    // counts as open and gets a closing point.
    return a[0] == b[0] && a[1] == b[1];
}

int CoordsPolygon(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqPolygonShape *p = Shape(item);
    if (objc == 0) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	// The closing copy added by the item is left out, so a script reads back as many numbers as it
	// gave.
	for (Tcl_WideInt i = 0; i < VisibleLength(p); i++) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(p->xy[i]));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    // A single argument is taken as a list, and objc and objv are redirected to its elements. A
    // lone number is thus a one-element list, which the even-count test then rejects.
    if (objc == 1 && Tcl_ListObjGetElements(interp, objv[0], &objc, const_cast<Tcl_Obj ***>(&objv)) != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc & 1) {
	ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", "POLYGON"},
		"wrong # coordinates: expected an even number, got %td",
		static_cast<ptrdiff_t>(objc));
	return TCL_ERROR;
    }
    /* Parse into a new array so that a bad value keeps the old shape. */
    std::vector<double> values(objc + 2);
    for (Tcl_Size i = objc - 1; i >= 0; i--) {
	if (Zq_CanvasGetCoordFromObj(interp, canvas, objv[i], &values[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // After a triangle the capacity is 4. Another triangle (3 < 4) reuses the array, while a
    // square (4 >= 4) needs a new one of 10 doubles, which raises the capacity to 5. The old
    // contents need not be kept, since all values are already parsed.
    if (objc / 2 >= p->pointCapacity) {
	Tcl_Free(p->xy);
	p->xy = static_cast<double *>(Tcl_Alloc(sizeof(double) * (objc + 2)));
	p->pointCapacity = objc / 2 + 1;
    }
    std::copy(values.begin(), values.begin() + objc, p->xy);
    p->pointCount = objc / 2;
    p->closedByItem = 0;
    // The points 0 0 10 0 10 10 get a copy of 0 0 appended, so pointCount becomes 4 and
    // closedByItem 1. The points 0 0 10 0 0 0 already end where they start and stay at 3. A single
    // point is never closed.
    if (p->pointCount >= 2 && !SamePoint(p->xy, p->xy + objc - 2)) {
	p->xy[objc] = p->xy[0];
	p->xy[objc + 1] = p->xy[1];
	p->closedByItem = 1;
	p->pointCount++;
    }
    ComputeBounds(canvas, p);
    return TCL_OK;
}

int CreatePolygon(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    ZqPolygonShape *p = Shape(item);
    // Each field that DeletePolygon or ConfigurePolygon reads must have a valid value before any
    // argument is parsed, because a failure below runs DeletePolygon on this record.
    Zq_CreateOutline(&p->outline);
    p->pointCount = p->pointCapacity = 0;
    p->xy = nullptr;
    p->joinStyle = JoinRound;
    p->fill = ZqShapeFill{};
    p->smooth = nullptr;
    p->splineSteps = 12;
    p->closedByItem = 0;
    Tcl_Size coords = ZqShapeCoordWordCount(objc, objv, 0);
    // The leading words are coordinates and the rest are options. Coordinates go first so that the
    // ComputeBounds call at the end of ConfigurePolygon sees both points and options; if they
    // fail, the options are not looked at.
    if ((coords > 0 && CoordsPolygon(interp, canvas, item, coords, objv) != TCL_OK) || ConfigurePolygon(interp, canvas, item, objc - coords, objv + coords, 0) != TCL_OK) {
	DeletePolygon(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* ---- Display ----------------------------------------------------------- */

bool SameEnds(const double *ring, int n)
{
    return ring[0] == ring[2 * n - 2] && ring[1] == ring[2 * n - 1];
}

/* The closed ring of n points started at its point farthest from the
 * band's middle (its last point the same again). */
std::vector<double> RingFromFarthest(const double *ring, int n, const int *band)
{
    // The band holds x, y, width and height, so this is its middle.
    double mx = band[0] + band[2] / 2.0, my = band[1] + band[3] / 2.0;
    int far = 0;
    double best = -1;
    for (int i = 0; i + 1 < n; i++) {
	double d = std::hypot(ring[2 * i] - mx, ring[2 * i + 1] - my);
	if (d > best) {
	    best = d;
	    far = i;
	}
    }
    // The closing copy is dropped here and a new one is made by the insert. The ring A B C D A
    // with C farthest becomes C D, then A B C, which is again five points with equal ends. A ring
    // that is not closed would lose its last point.
    std::vector<double> out(ring + 2 * far, ring + 2 * (n - 1));
    out.insert(out.end(), ring, ring + 2 * far + 2);
    return out;
}

/*
 * Fills the closed ring of canvas points and draws its outline for the
 * band being redrawn, both clipped where the ring reaches far from it so
 * that the shape near it is the polygon's own: a dashed outline along the
 * ring as given, so that its dashes stay where the canvas has them; a
 * solid one, which is the same from any of its points, started at the
 * point farthest from the band, so that any cut and the closing join lie
 * far from it.
 */
void DrawRing(Zq_Canvas *canvas, Zq_Item *item, ZqPolygonShape *p, Display *display,
	Drawable drawable, const int *band, double *ring, int n)
{
    bool dashed = p->outline.gc != nullptr
	    && ZqItemLookDash(canvas, item, &p->outline)->number != 0;
    bool near = ZqCanvasPathNear(canvas, n, ring);
    // A solid outline of a nearby ring is handed over together with the fill. In the other cases
    // the null context limits this call to the fill, and the outline follows below.
    ZqFillPolygon(canvas, ring, n, display, drawable, p->fill.fillContext,
	    near && !dashed ? p->outline.gc : nullptr);
    if (p->outline.gc == nullptr || (near && !dashed)) {
	return;
    }
    double width = ZqShapeWidth(canvas, item, &p->outline);
    // Only a closed solid ring may be started at another point. Turning a dashed one would move
    // its dashes, and RingFromFarthest relies on the last point repeating the first.
    if (dashed || n < 3 || !SameEnds(ring, n)) {
	ZqDrawOutlineCanvasPath(canvas, item, &p->outline, display, drawable, ring, n, width,
		band[0], band[1], band[2], band[3]);
	return;
    }
    std::vector<double> turned = RingFromFarthest(ring, n, band);
    ZqDrawOutlineCanvasPath(canvas, item, &p->outline, display, drawable, turned.data(), n,
	    width, band[0], band[1], band[2], band[3]);
}

/* Fills the smoothed polygon and draws its outline for the band being
 * redrawn: along the curve's canvas points for a built-in method (see
 * DrawRing); otherwise with the drawable points the method gives. */
void DrawSmoothed(Zq_Canvas *canvas, Zq_Item *item, ZqPolygonShape *p, Display *display,
	Drawable drawable, const int *band)
{
    int n = static_cast<int>(p->pointCount);
    int room = p->smooth->coordProc(canvas, nullptr, n, p->splineSteps, nullptr, nullptr);
    if (ZqSmoothGivesCanvasPath(p->smooth)) {
	// The clamp keeps a negative count from turning into a huge size when it is converted to
	// size_t.
	std::vector<double> path(2 * static_cast<size_t>(std::max(room, 0)));
	int count = p->smooth->coordProc(canvas, p->xy, n, p->splineSteps, nullptr, path.data());
	DrawRing(canvas, item, p, display, drawable, band, path.data(), count);
	return;
    }
    XPoint fixed[200];
    std::vector<XPoint> heap;
    XPoint *points = fixed;
    if (room > 200) {
	heap.resize(room);
	points = heap.data();
    }
    // The same method is asked for X points instead of canvas coordinates: the output array goes
    // in the fifth argument and the sixth is null.
    int count = p->smooth->coordProc(canvas, p->xy, n, p->splineSteps, points, nullptr);
    if (p->fill.fillContext != nullptr) {
	// Complex tells the X server that the path may cross itself, which a freely edited polygon can
	// do.
	ZqFillPolygonBounded(display, drawable, p->fill.fillContext, points, count, Complex);
    }
    if (p->outline.gc != nullptr) {
	ZqDrawOutlinePath(canvas, item, &p->outline, display, drawable, points,
		static_cast<size_t>(count), band[0], band[1], band[2], band[3]);
    }
}

void DisplayPolygon(Zq_Canvas *canvas, Zq_Item *item, Display *display, Drawable drawable, int x,
	int y, int width, int height)
{
    // Captured before the dot branch below, where local variables named x and y hide the
    // parameters.
    const int band[4] = {x, y, width, height};
    ZqPolygonShape *p = Shape(item);
    // One or two stored points enclose no area, so without an outline there is nothing to paint.
    // This test also guarantees the dot branch an outline context.
    if ((p->fill.fillContext == nullptr && p->outline.gc == nullptr) || p->pointCount < 1 || (p->pointCount <= 2 && p->outline.gc == nullptr)) {
	return;
    }
    double w = ZqShapeWidth(canvas, item, &p->outline);
    ZqColor *color;
    Pixmap stipple;
    ZqShapeFillLook(canvas, item, &p->fill, &color, &stipple);
    if (p->fill.fillContext != nullptr && stipple != None) {
	ZqShapeBeginStippleFill(canvas, &p->fill, stipple);
    }
    // Changes the shared outline context for the item's current state. Zq_ResetOutlineGC has to
    // follow once drawing is done, so no return may be added in between.
    Zq_ChangeOutlineGC(canvas, item, &p->outline);
    if (p->pointCount >= 3) {
	// Three stored points are usually two distinct ones plus the closing copy, and they are drawn
	// as a straight line there and back rather than smoothed.
	if (p->smooth != nullptr && p->pointCount > 3) {
	    DrawSmoothed(canvas, item, p, display, drawable, band);
	} else {
	    DrawRing(canvas, item, p, display, drawable, band, p->xy, static_cast<int>(p->pointCount));
	}
    } else {
	short x, y;
	Zq_CanvasDrawableCoords(canvas, p->xy[0], p->xy[1], &x, &y);
	/* The dot's diameter: at least 1, and within what X draws. */
	unsigned d = ZqXSize(ZqTrunc(w + 0.5));
	// The dot is centered by moving back half the diameter: with d = 5 the arc starts 2 pixels
	// left of and above the point and is 6 wide. X counts arc angles in 64ths of a degree, so 360
	// * 64 is the full circle.
	XFillArc(display, drawable, p->outline.gc, x - static_cast<int>(d / 2),
		y - static_cast<int>(d / 2), d + 1, d + 1, 0, 360 * 64);
    }
    Zq_ResetOutlineGC(canvas, item, &p->outline);
    if (p->fill.fillContext != nullptr && stipple != None) {
	// Puts the pattern origin back to 0, 0, so that the offset set for this item does not carry
	// over to later uses of the context.
	XSetTSOrigin(display, p->fill.fillContext, 0, 0);
    }
}

/* ---- Hit tests ----------------------------------------------------------- */

/*
 * Walks the pieces of a thick closed outline: the circle at each round
 * join (visitCircle(vertex)) and the 5-point polygons of every segment and
 * bevel wedge (visitPoly(points)). A visitor returning true stops the walk.
 */
template <typename CircleFn, typename PolyFn>
bool WalkOutline(double *pts, int n, double w, int join, CircleFn visitCircle, PolyFn visitPoly)
{
    // Holds one piece as a closed quadrilateral: the two corners at the segment's start, the two
    // at its end, and the first corner again.
    double q[10];
    bool bevelFallback = false;
    for (int i = 0; i + 1 < n; i++) {
	double *pi = pts + 2 * i;
	// Only the start of each segment is visited. The last point repeats the first on a closed
	// ring, so every join still gets its circle, once.
	if (join == JoinRound && visitCircle(pi)) {
	    return true;
	}
	if (i == 0) {
	    ZqGetButtPoints(pi + 2, pi, w, 0, q, q + 2);
	} else if (join != JoinMiter || bevelFallback) {
	    ZqGetButtPoints(pi + 2, pi, w, 0, q, q + 2);
	    if (join == JoinBevel || bevelFallback) {
		// At this moment q holds the new segment's start corners and still the previous segment's
		// end corners. Closing that polygon yields the wedge which fills the bevel between them,
		// so it must be visited before the end corners are overwritten.
		q[8] = q[0];
		q[9] = q[1];
		if (visitPoly(q)) {
		    return true;
		}
	    }
	    bevelFallback = false;
	} else {
	    // A mitered join shares its corners between both segments. The pairs are swapped because
	    // start corners are computed looking back along the segment and end corners looking
	    // forward.
	    q[0] = q[6];
	    q[1] = q[7];
	    q[2] = q[4];
	    q[3] = q[5];
	}
	if (i + 2 == n || join != JoinMiter) {
	    ZqGetButtPoints(pi, pi + 2, w, 0, q + 4, q + 6);
	} else if (!ZqGetMiterPoints(pi, pi + 2, pi + 4, w, q + 4, q + 6)) {
	    // With no miter at this corner the segment ends square, and the flag makes the next round
	    // visit the bevel wedge that closes the gap.
	    ZqGetButtPoints(pi, pi + 2, w, 0, q + 4, q + 6);
	    bevelFallback = true;
	}
	q[8] = q[0];
	q[9] = q[1];
	if (visitPoly(q)) {
	    return true;
	}
    }
    return false;
}

double PolygonToPoint(Zq_Canvas *canvas, Zq_Item *item, double *point)
{
    ZqPolygonShape *p = Shape(item);
    double w = ZqShapeWidth(canvas, item, &p->outline);
    PointBuffer buffer;
    int n;
    double *pts = HitPoints(canvas, p, buffer, &n);
    double best = ZqPolygonToPoint(pts, n, point);
    // Zero or less means the point lies in the polygon, which counts as a hit whether or not a
    // fill color is set.
    if (best <= 0 || p->outline.gc == nullptr) {
	return best;
    }
    // With round joins the outline's outer edge lies half the width outside the shape: a point 3
    // away from a polygon with width 4 is at distance 1. Miter and bevel corners do not follow
    // that rule and need the walk below.
    if (p->joinStyle == JoinRound) {
	best -= w / 2;
	if (best <= 0) {
	    return 0.0;
	}
    }
    if (w <= 1 || n < 2) {
	return best;
    }
    bool hit = WalkOutline(
	    pts, n, w, p->joinStyle,
	    [&](double *v) {
		double d = std::hypot(point[0] - v[0], point[1] - v[1]) - w / 2;
		best = std::min(best, d);
		return d <= 0;
	    },
	    [&](double *q) {
		double d = ZqPolygonToPoint(q, 5, point);
		best = std::min(best, d);
		return d <= 0;
	    });
    return hit ? 0.0 : best;
}

int PolygonToArea(Zq_Canvas *canvas, Zq_Item *item, double *rect)
{
    ZqPolygonShape *p = Shape(item);
    double w = ZqShapeWidth(canvas, item, &p->outline);
    if (ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN || p->pointCount < 2) {
	return -1;
    }
    // Two stored points are a single spot given twice, which is drawn as a dot, so it is tested as
    // a circle with the line width as its diameter.
    if (p->pointCount == 2) {
	double box[4] = {p->xy[0] - w / 2, p->xy[1] - w / 2, p->xy[0] + w / 2, p->xy[1] + w / 2};
	return ZqOvalToArea(box, rect);
    }
    PointBuffer buffer;
    int n;
    double *pts = HitPoints(canvas, p, buffer, &n);
    int result = ZqPolygonToArea(pts, n, rect);
    // Results are -1 for outside, 0 for overlapping and 1 for inside. An overlap is final, since
    // the outline cannot undo it.
    if (result == 0 || p->outline.gc == nullptr) {
	return result;
    }
    // The outline can only turn a clear answer into an overlap. If the shape lies inside the
    // rectangle but a thick segment crosses its edge, that piece returns 0 instead of 1 and the
    // walk stops.
    bool differs = WalkOutline(
	    pts, n, w, p->joinStyle,
	    [&](double *v) {
		double box[4] = {v[0] - w / 2, v[1] - w / 2, v[0] + w / 2, v[1] + w / 2};
		return ZqOvalToArea(box, rect) != result;
	    },
	    [&](double *q) { return ZqPolygonToArea(q, 5, rect) != result; });
    return differs ? 0 : result;
}

/* ---- PostScript ---------------------------------------------------------- */

int PostscriptPolygon(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, int)
{
    ZqPolygonShape *p = Shape(item);
    if (p->pointCount < 2 || p->xy == nullptr) {
	return TCL_OK;
    }
    double w = ZqShapeWidth(canvas, item, &p->outline);
    ZqColor *outlineColor, *fillColor;
    Pixmap outlineStipple, fillStipple;
    ZqShapeOutlineLook(canvas, item, &p->outline, &outlineColor, &outlineStipple);
    ZqShapeFillLook(canvas, item, &p->fill, &fillColor, &fillStipple);
    ZqShapePostscript ps(interp, canvas);
    int n = static_cast<int>(p->pointCount);

    if (n == 2) {
	if (outlineColor == nullptr) {
	    return ps.Finish();
	}
	// A unit circle is scaled to radius w / 2, so a width of 4 scales by 2. The saved matrix is
	// restored before painting, so the scaling affects the path but not a stipple pattern.
	ps.Printf("matrix currentmatrix\n%.15g %.15g translate %.15g %.15g scale 1 0 moveto 0 0 1 "
		  "0 360 arc\nsetmatrix\n",
		p->xy[0], Zq_CanvasPsY(canvas, p->xy[1]), w / 2, w / 2);
	ps.Color(outlineColor);
	if (outlineStipple != None) {
	    ps.Text("clip ");
	    ps.Stipple(outlineStipple);
	} else {
	    ps.Text("fill\n");
	}
	return ps.Finish();
    }
    // The path is emitted separately for the fill and for the outline, because PostScript's eofill
    // discards the current path.
    auto path = [&]() {
	if (p->smooth != nullptr && p->smooth->postscriptProc != nullptr) {
	    ps.Smoothed(p->smooth, p->xy, n, p->splineSteps);
	} else {
	    ps.Path(p->xy, n);
	}
    };
    // Four stored points are the least that enclose an area: three corners and the closing copy.
    if (fillColor != nullptr && n >= 4) {
	path();
	ps.Color(fillColor);
	if (fillStipple != None) {
	    ps.Text("eoclip ");
	    ps.Stipple(fillStipple);
	    if (outlineColor != nullptr) {
		// Lifts the clip that the stippled fill set. Otherwise the outer half of the outline would
		// be cut off.
		ps.Text("grestore gsave\n");
	    }
	} else {
	    ps.Text("eofill\n");
	}
    }
    if (outlineColor != nullptr) {
	path();
	// PostScript numbers its line joins 0 for miter, 1 for round and 2 for bevel. The round cap
	// written with it matches the CapRound that ConfigurePolygon sets for the screen.
	int join = (p->joinStyle == JoinRound) ? 1 : (p->joinStyle == JoinBevel) ? 2
										 : 0;
	ps.Printf("%d setlinejoin 1 setlinecap\n", join);
	ps.Outline(item, &p->outline);
    }
    return ps.Finish();
}

/* ---- Point editing --------------------------------------------------------- */

/* The index of the point nearest to "@x,y", or -1 when the value has no
 * such form. */
Tcl_WideInt NearestPointIndex(ZqPolygonShape *p, const char *text)
{
    if (text[0] != '@') {
	return -1;
    }
    const char *comma = std::strchr(text + 1, ',');
    if (comma == nullptr) {
	return -1;
    }
    // The x part is copied out because Tcl_GetDouble would reject text that runs on past the
    // number into the comma.
    std::string xs(text + 1, comma);
    double x, y;
    if (Tcl_GetDouble(nullptr, xs.c_str(), &x) != TCL_OK || Tcl_GetDouble(nullptr, comma + 1, &y) != TCL_OK) {
	return -1;
    }
    Tcl_WideInt bestIndex = 0;
    double best = 1.0e36;
    // The last stored point is skipped, as it normally repeats the first. On equal distances the
    // earlier point wins, and the result is a coordinate index, twice the point number.
    for (Tcl_WideInt i = 0; i + 1 < p->pointCount; i++) {
	double d = std::hypot(x - p->xy[2 * i], y - p->xy[2 * i + 1]);
	if (d < best) {
	    best = d;
	    bestIndex = 2 * i;
	}
    }
    return bestIndex;
}

int IndexPolygon(Tcl_Interp *interp, Zq_Canvas *, Zq_Item *item, Tcl_Obj *obj, Tcl_Size *indexPtr)
{
    ZqPolygonShape *p = Shape(item);
    Tcl_WideInt length = VisibleLength(p), idx;
    if (p->pointCount == 0) {
	if (ZqGetIntForIndex(obj, 0, 1, &idx) == TCL_OK) {
	    *indexPtr = 0;
	    return TCL_OK;
	}
    } else {
	// The largest multiple of length that fits in 31 bits. Because it is a multiple, indices
	// counted back from it wrap to the same points as those counted from 0. With length 6, index 9
	// is first made even, 8, and then wraps to 2. At or beyond this value the result is length,
	// the position where InsertPolygon appends.
	Tcl_WideInt end = 2147483647 - (2147483647 % length);
	if (ZqGetIntForIndex(obj, end - 1, 1, &idx) == TCL_OK) {
	    if (idx < 0) {
		*indexPtr = 0;
	    } else if (idx >= end) {
		*indexPtr = length;
	    } else {
		*indexPtr = (idx & ~static_cast<Tcl_WideInt>(1)) % length;
	    }
	    return TCL_OK;
	}
    }
    Tcl_WideInt nearest = NearestPointIndex(p, Tcl_GetString(obj));
    if (nearest < 0) {
	ZqSetError(interp, {"ZQ", "CANVAS", "ITEM_INDEX", "POLY"}, "bad index \"%s\"",
		Tcl_GetString(obj));
	return TCL_ERROR;
    }
    *indexPtr = p->pointCount < 2 ? 0 : nearest;
    return TCL_OK;
}

/* Keeps the closing copy of the first point in step with the points. */
void RecloseAfterEdit(ZqPolygonShape *p, Tcl_WideInt length)
{
    // Starts from the old closing state and then corrects it. Appending 0 0 to the item-closed
    // triangle 0 0 10 0 10 10 gives length 8 and a count of 5; the last visible point now closes
    // the shape itself, so the count drops to 4 and closedByItem to 0.
    p->pointCount = length / 2 + p->closedByItem;
    const double *last = p->xy + length - 2;
    if (p->closedByItem && length >= 2 && SamePoint(last, p->xy)) {
	p->closedByItem = 0;
	p->pointCount--;
    } else if (!p->closedByItem && length >= 2 && !SamePoint(last, p->xy)) {
	p->closedByItem = 1;
	p->pointCount++;
    }
    // Written in either case, so the array must have room for length + 2 numbers, which
    // InsertPolygon allocates.
    p->xy[length] = p->xy[0];
    p->xy[length + 1] = p->xy[1];
}

/* Asks the canvas to redraw only the points around an insertion. */
void RedrawAroundInsert(Zq_Canvas *canvas, ZqPolygonShape *p, Tcl_WideInt before,
	Tcl_Size count, Tcl_WideInt oldVisiblePoints, Tcl_WideInt length)
{
    Zq_Item *h = &p->header;
    // Covers the inserted points and one neighbor on each side, whose edges change. Positions
    // count coordinate numbers, so one point is 2.
    Tcl_WideInt from = before - 2, span = count + 4;
    if (p->smooth != nullptr) {
	if (std::strcmp(p->smooth->name, "true") == 0) {
	    from = before - 4;
	    span = count + 8;
	} else if (std::strcmp(p->smooth->name, "raw") == 0 && oldVisiblePoints % 3 == 0 && (count / 2) % 3 == 0) {
	    from = (before - 2) - (std::llabs(before - 2) % 6);
	    span = count + 8;
	} else {
	    // With other smoothing the reach of the change is not known here, so the flag is cleared
	    // and no partial area is requested.
	    h->redrawFlags &= ~ZQ_ITEM_DONT_REDRAW;
	    return;
	}
    }
    h->redrawFlags |= ZQ_ITEM_DONT_REDRAW;
    Tcl_WideInt at = before % (length > 0 ? length : 1);
    // The header's box is borrowed as scratch space for the area to redraw. InsertPolygon calls
    // ComputeBounds right afterwards to restore the real one.
    h->x1 = h->x2 = ZqTrunc(p->xy[at]);
    h->y1 = h->y2 = ZqTrunc(p->xy[at + 1]);
    for (Tcl_WideInt i = from; i < from + span; i += 2) {
	Tcl_WideInt j = i;
	if (j < 0) {
	    j += length;
	} else if (j >= length) {
	    j -= length;
	}
	// The single wrap above is not enough when the span is longer than a small ring, so positions
	// still outside the array are skipped.
	if (j >= 0 && j + 1 < length + 2) {
	    ZqIncludePoint(h, p->xy + j);
	}
    }
    int grow = ZqTrunc(ZqShapeWidth(canvas, h, &p->outline));
    Zq_CanvasEventuallyRedraw(canvas, h->x1 - grow, h->y1 - grow, h->x2 + grow, h->y2 + grow);
}

void InsertPolygon(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size before, Tcl_Obj *value)
{
    ZqPolygonShape *p = Shape(item);
    Tcl_Size count;
    Tcl_Obj **words;
    if (value == nullptr || Tcl_ListObjGetElements(nullptr, value, &count, &words) != TCL_OK || count == 0 || (count & 1)) {
	return;
    }
    Tcl_WideInt length = VisibleLength(p);
    Tcl_WideInt at = before;
    if (length == 0) {
	at = 0;
    } else {
	// A position equal to length is kept rather than wrapped to 0, so that the new points go after
	// the last one.
	while (at > length)
	    at -= length;
	while (at < 0)
	    at += length;
    }
    double *xy = static_cast<double *>(Tcl_Alloc(sizeof(double) * (length + count + 2)));
    /* The insert command refused words that are numbers but no coordinates (Inf among them). */
    for (Tcl_Size i = 0; i < count; i++) {
	// The numbers are parsed straight into their gap in the new array. If one fails, only that
	// array is freed and the item keeps its old points.
	if (Tcl_GetDoubleFromObj(nullptr, words[i], &xy[at + i]) != TCL_OK) {
	    Tcl_Free(xy);
	    return;
	}
    }
    std::copy(p->xy, p->xy + at, xy);
    std::copy(p->xy + at, p->xy + length, xy + at + count);
    Tcl_WideInt oldVisiblePoints = p->pointCount - p->closedByItem;
    Tcl_Free(p->xy);
    p->xy = xy;
    p->pointCapacity = (length + count) / 2 + 1;
    Tcl_WideInt newLength = length + count;
    RecloseAfterEdit(p, newLength);
    // With fewer than two points before the insertion there are no surrounding edges to limit the
    // redraw to.
    if (length >= 4 && ZqCanvasItemState(canvas, item) != ZQ_STATE_HIDDEN) {
	RedrawAroundInsert(canvas, p, at, count, oldVisiblePoints, newLength);
    }
    ComputeBounds(canvas, p);
}

void DeleteCoords(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size first, Tcl_Size last)
{
    ZqPolygonShape *p = Shape(item);
    Tcl_WideInt length = VisibleLength(p);
    if (p->pointCount == 0 || length <= 0) {
	return;
    }
    // Brings an index into 0..length - 1 and down to the x of its point. With length 8, index 9
    // becomes 1 and then 0, and -1 becomes 7 and then 6.
    auto wrap = [length](Tcl_WideInt v) {
	while (v >= length)
	    v -= length;
	while (v < 0)
	    v += length;
	return v & ~static_cast<Tcl_WideInt>(1);
    };
    Tcl_WideInt f = wrap(first), l = wrap(last);
    // Both ends are included. With length 8, first 6 and last 0 give 2 - 6 = -4, raised to 4: the
    // last and the first point go. First 4 and last 2 give 0, raised to 8, which removes
    // everything.
    Tcl_WideInt count = l + 2 - f;
    if (count <= 0) {
	count += length;
    }
    if (count >= length) {
	p->pointCount = 0;
	p->closedByItem = 0;
	Tcl_Free(p->xy);
	p->xy = nullptr;
	p->pointCapacity = 0;
	ComputeBounds(canvas, p);
	return;
    }
    if (l >= f) {
	std::copy(p->xy + l + 2, p->xy + length, p->xy + f);
    } else {
	// The deleted range runs across the end, so the survivors lie in the middle and move to the
	// front. With first 6 and last 0 of length 8, the numbers at 2 to 5 move to 0 to 3.
	std::copy(p->xy + l + 2, p->xy + f, p->xy);
    }
    Tcl_WideInt remaining = length - count;
    // The first point may have been deleted or replaced by another, so the copy behind the
    // remaining points is written anew.
    p->xy[remaining] = p->xy[0];
    p->xy[remaining + 1] = p->xy[1];
    p->pointCount -= count / 2;
    ComputeBounds(canvas, p);
}

/* ---- Transformations ------------------------------------------------------- */

void ScalePolygon(Zq_Canvas *canvas, Zq_Item *item, double ox, double oy, double sx, double sy)
{
    ZqPolygonShape *p = Shape(item);
    // The loop runs over the stored count, closing copy included, so the copy moves along with the
    // first point and the ring stays closed. Translation and rotation do the same.
    for (Tcl_WideInt i = 0; i < p->pointCount; i++) {
	p->xy[2 * i] = ZqScaleCoord(ox, sx, p->xy[2 * i]);
	p->xy[2 * i + 1] = ZqScaleCoord(oy, sy, p->xy[2 * i + 1]);
    }
    ComputeBounds(canvas, p);
}

void TranslatePolygon(Zq_Canvas *canvas, Zq_Item *item, double dx, double dy)
{
    ZqPolygonShape *p = Shape(item);
    for (Tcl_WideInt i = 0; i < p->pointCount; i++) {
	p->xy[2 * i] += dx;
	p->xy[2 * i + 1] += dy;
    }
    ComputeBounds(canvas, p);
}

void RotatePolygon(Zq_Canvas *canvas, Zq_Item *item, double ox, double oy, double angle)
{
    ZqPolygonShape *p = Shape(item);
    double s = std::sin(angle), c = std::cos(angle);
    for (Tcl_WideInt i = 0; i < p->pointCount; i++) {
	ZqRotatePoint(ox, oy, s, c, &p->xy[2 * i], &p->xy[2 * i + 1]);
    }
    ComputeBounds(canvas, p);
}

} // namespace

// The one name visible outside this source. Entries are matched by position, so their order must
// follow Zq_ItemType, and the size tells the canvas how large a whole polygon record is, not just
// its header.
Zq_ItemType zqPolygonType = {
	"polygon",
	sizeof(ZqPolygonShape),
	CreatePolygon,
	kConfigSpecs,
	ConfigurePolygon,
	CoordsPolygon,
	DeletePolygon,
	DisplayPolygon,
	ZQ_ITEMTYPE_MOVABLE_POINTS,
	PolygonToPoint,
	PolygonToArea,
	PostscriptPolygon,
	ScalePolygon,
	TranslatePolygon,
	IndexPolygon,
	nullptr,
	nullptr,
	InsertPolygon,
	DeleteCoords,
	nullptr,
	RotatePolygon,
	{nullptr, nullptr, nullptr},
};
