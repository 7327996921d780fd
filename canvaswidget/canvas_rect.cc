/* The rectangle and oval item types: one record and option table, shared
 * procedures, and their own point and area tests. */

#include "canvas_ellipse.h"
#include "canvas_shapes.h"
#include "item_look.h"

#include "../core/errors.h"
#include "../resources/poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

/*
 * What searches and picking read (the box, whether it is filled, the
 * outline's context and widths) comes first after the header, so that
 * they touch few cache lines of the item.
 */
struct ZqRectOvalShape {
    // The header has to stay the first member: Shape casts the Zq_Item pointer the canvas passes
    // straight to this record.
    Zq_Item header;
    double box[4]; /* x1, y1, x2, y2, put in order by ComputeBounds */
    ZqShapeFill fill;
    Zq_Outline outline;
};

const Zq_CustomOption kPixelOption = {ZqPixelParseProc, ZqPixelPrintProc, nullptr};
const Zq_CustomOption kStateOption = {ZqStateParseProc, ZqStatePrintProc,
	reinterpret_cast<void *>(2)};
const Zq_CustomOption kOffsetOption = {ZqOffsetParseProc, ZqOffsetPrintProc,
	reinterpret_cast<void *>(2)};

// Offsets count from the start of the whole record, which is why ConfigureRectOval passes the
// record itself as the base address.
#define RO_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqRectOvalShape, field))
constexpr int kNullOk = ZQ_CONFIG_NULL_OK;
constexpr int kNoDefault = ZQ_CONFIG_DONT_SET_DEFAULT;

// With these defaults a new item has a black outline one unit wide and no fill, so the point and
// area tests treat it as hollow until -fill is given.
const Zq_ConfigSpec kConfigSpecs[] = {
	{ZQ_CONFIG_CUSTOM, "-activedash", "", "", nullptr, RO_OFFSET(outline.activeDashes), kNullOk, &zqCanvasDashOption},
	{ZQ_CONFIG_COLOR, "-activefill", "", "", nullptr, RO_OFFSET(fill.activeFill), kNullOk, nullptr},
	{ZQ_CONFIG_COLOR, "-activeoutline", "", "", nullptr, RO_OFFSET(outline.activeOutlineColor), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-activeoutlinestipple", "", "", nullptr, RO_OFFSET(outline.activeOutlineStipple), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-activestipple", "", "", nullptr, RO_OFFSET(fill.activeStipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-activewidth", "", "", "0.0", RO_OFFSET(outline.activeLineWidth), kNoDefault, &kPixelOption},
	{ZQ_CONFIG_CUSTOM, "-dash", "", "", nullptr, RO_OFFSET(outline.dashes), kNullOk, &zqCanvasDashOption},
	{ZQ_CONFIG_PIXELS, "-dashoffset", "", "", "0", RO_OFFSET(outline.dashOffsetValue), ZQ_CONFIG_OBJS | ZQ_CONFIG_NEG_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disableddash", "", "", nullptr, RO_OFFSET(outline.disabledDashes), kNullOk, &zqCanvasDashOption},
	{ZQ_CONFIG_COLOR, "-disabledfill", "", "", nullptr, RO_OFFSET(fill.disabledFill), kNullOk, nullptr},
	{ZQ_CONFIG_COLOR, "-disabledoutline", "", "", nullptr, RO_OFFSET(outline.disabledOutlineColor), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledoutlinestipple", "", "", nullptr, RO_OFFSET(outline.disabledOutlineStipple), kNullOk, nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledstipple", "", "", nullptr, RO_OFFSET(fill.disabledStipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disabledwidth", "", "", "0.0", RO_OFFSET(outline.disabledLineWidth), kNoDefault, &kPixelOption},
	{ZQ_CONFIG_COLOR, "-fill", "", "", nullptr, RO_OFFSET(fill.fill), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-offset", "", "", "0,0", RO_OFFSET(fill.offset), kNoDefault, &kOffsetOption},
	{ZQ_CONFIG_COLOR, "-outline", "", "", "#000000", RO_OFFSET(outline.outlineColor), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-outlineoffset", "", "", "0,0", RO_OFFSET(outline.stippleOffset), kNoDefault, &kOffsetOption},
	{ZQ_CONFIG_BITMAP, "-outlinestipple", "", "", nullptr, RO_OFFSET(outline.outlineStipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", nullptr, RO_OFFSET(header.state), kNullOk, &kStateOption},
	{ZQ_CONFIG_BITMAP, "-stipple", "", "", nullptr, RO_OFFSET(fill.stipple), kNullOk, nullptr},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", nullptr, 0, kNullOk, &zqCanvasTagsOption},
	{ZQ_CONFIG_CUSTOM, "-width", "", "", "1.0", RO_OFFSET(outline.lineWidth), kNoDefault, &kPixelOption},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

ZqRectOvalShape *Shape(Zq_Item *item)
{
    return reinterpret_cast<ZqRectOvalShape *>(item);
}

// Both types share most procedures, so the address of the type record tells them apart.
bool IsRectangle(const Zq_Item *item)
{
    return item->type == &zqRectangleType;
}

/* Orders the box and sets the header box from it, grown for the outline. */
void ComputeBounds(Zq_Canvas *canvas, ZqRectOvalShape *r)
{
    // A hidden item gets a header box of -1 and leaves early, so its corners stay in the order
    // given until a later call finds it visible.
    if (ZqCanvasItemState(canvas, &r->header) == ZQ_STATE_HIDDEN) {
	r->header.x1 = r->header.y1 = r->header.x2 = r->header.y2 = -1;
	return;
    }
    double w = ZqShapeWidth(canvas, &r->header, &r->outline);
    double *b = r->box;
    if (b[1] > b[3]) {
	std::swap(b[1], b[3]);
    }
    if (b[0] > b[2]) {
	std::swap(b[0], b[2]);
    }
    // Half the outline width, rounded up to whole pixels: width 1 gives 1, width 2 gives 1, width
    // 3 gives 2. Without an outline GC nothing is drawn outside the box, so nothing is added.
    int bloat = r->outline.gc ? ZqTrunc(w + 1) / 2 : 0;
    r->header.x1 = ZqShapeRound(b[0]) - bloat;
    r->header.y1 = ZqShapeRound(b[1]) - bloat;
    // The far edge lies at least one unit past the near one, so a flat box still covers something.
    // A box from 10 to 10 with outline width 1 gives header edges 9 and 12.
    r->header.x2 = ZqShapeRound(std::max(b[2], b[0] + 1)) + bloat;
    r->header.y2 = ZqShapeRound(std::max(b[3], b[1] + 1)) + bloat;
}

// Also the clean-up path of CreateRectOval, so it has to cope with a record whose options were
// only partly set.
void DeleteRectOval(Zq_Canvas *, Zq_Item *item, Display *display)
{
    ZqRectOvalShape *r = Shape(item);
    Zq_DeleteOutline(display, &r->outline);
    ZqShapeFreeFill(display, &r->fill);
}

// Parses the options, then derives from them the redraw flag, the stipple anchors, both GCs and
// the bounds, in that order. A parse error returns before any of the derived values is touched.
int ConfigureRectOval(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    ZqRectOvalShape *r = Shape(item);
    if (Zq_ConfigureWidget(interp, canvas->window, kConfigSpecs, objc, objv,
		reinterpret_cast<char *>(r), flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ZqShapeUpdateStateFlag(item, &r->outline, &r->fill);
    ZqShapeAnchorToBox(&r->outline.stippleOffset, r->box[0], r->box[1], r->box[2], r->box[3]);

    XGCValues values;
    unsigned long mask = Zq_ConfigOutlineGC(&values, canvas, item, &r->outline);
    // An outline needs both a colour and a non-zero width. Otherwise the mask becomes 0,
    // ZqShapeSetOutlineGC stores a null GC, and bounds, drawing and hit tests all read that as no
    // outline.
    if (mask && r->outline.lineWidth != 0 && r->outline.outlineColor != nullptr) {
	// Projecting caps run half the line width past a path's ends, which fills the corner where a
	// rectangle's path starts and stops. The PostScript output sets the same cap.
	values.cap_style = CapProjecting;
	mask |= GCCapStyle;
    } else {
	mask = 0;
    }
    ZqShapeSetOutlineGC(canvas, &r->outline, &values, mask);

    // A hidden item keeps the fill GC and fill anchor it had; they are rebuilt by the next
    // configure call that finds it visible.
    if (ZqCanvasItemState(canvas, item) != ZQ_STATE_HIDDEN) {
	ZqShapeRebuildFillGC(canvas, item, &r->fill);
	ZqShapeAnchorToBox(&r->fill.offset, r->box[0], r->box[1], r->box[2], r->box[3]);
    }
    // Comes last because it reads outline.gc, which was replaced above.
    ComputeBounds(canvas, r);
    return TCL_OK;
}

// Without words it returns the four stored coordinates; otherwise it takes them as four words or
// as one list and replaces the box.
int CoordsRectOval(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqRectOvalShape *r = Shape(item);
    if (objc == 0) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (double v : r->box) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(v));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    // A single word is opened as a list, and objc and objv are redirected to its elements, so the
    // code below handles both forms alike. A list of three elements therefore fails with "got 3".
    if (objc == 1 && Tcl_ListObjGetElements(interp, objv[0], &objc, const_cast<Tcl_Obj ***>(&objv)) != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc != 4) {
	ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", IsRectangle(item) ? "RECTANGLE" : "OVAL"},
		"wrong # coordinates: expected 0 or 4, got %td", static_cast<ptrdiff_t>(objc));
	return TCL_ERROR;
    }
    // All four numbers are parsed before any is stored: a failure keeps the old box.
    double box[4];
    for (int i = 0; i < 4; i++) {
	if (Zq_CanvasGetCoordFromObj(interp, canvas, objv[i], &box[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    std::copy(std::begin(box), std::end(box), std::begin(r->box));
    // Puts the corners in order: 50 60 10 20 on a visible item is read back as 10 20 50 60.
    ComputeBounds(canvas, r);
    return TCL_OK;
}

int CreateRectOval(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // The word count below starts its search at index 1 and so takes the first word as a
    // coordinate unseen; there must be one.
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    ZqRectOvalShape *r = Shape(item);
    // Outline, fill and box get their starting values before the first step that can fail, since
    // DeleteRectOval releases whatever is non-null in them.
    Zq_CreateOutline(&r->outline);
    r->fill = ZqShapeFill{};
    std::fill(std::begin(r->box), std::end(r->box), 0.0);
    // For the words 10 20 50 60 -fill red this gives 4, which leaves the last two for
    // ConfigureRectOval.
    Tcl_Size coords = ZqShapeCoordWordCount(objc, objv, 1);
    // Coordinates go first because ConfigureRectOval anchors the stipple offsets to the box.
    if (CoordsRectOval(interp, canvas, item, coords, objv) != TCL_OK || ConfigureRectOval(interp, canvas, item, objc - coords, objv + coords, 0) != TCL_OK) {
	DeleteRectOval(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Gives a box that falls into one drawable column (or row) one pixel,
 * toward the side the true extent leans to. */
void WidenCollapsed(double lo, double hi, short &d1, short &d2)
{
    if (d1 != d2) {
	return;
    }
    // Compared as 16-bit values, as the drawable coordinates are.
    short t1 = static_cast<short>(ZqClampDoubleToInt(lo));
    short t2 = static_cast<short>(ZqClampDoubleToInt(hi));
    // Both ends give the same integer, so the sign decides: a box from 10 to 10 grows to the right
    // or down, one from -10 to -10 to the left or up.
    if (t1 == t2) {
	if (t1 > 0) {
	    d2++;
	} else {
	    d1 = d2 - 1;
	}
	return;
    }
    // The ends lie on two sides of an integer border c, and the pixel goes to the side with the
    // longer part. With lo 9.5, hi 10.25, t1 9 and t2 10, c is 10; 0.25 is not more than 0.5, so
    // d1 moves down.
    double c = (t1 > 0) ? t2 : t1;
    if (hi - c > c - lo) {
	d2++;
    } else {
	d1 = d2 - 1;
    }
}

/* Fills the oval of the canvas box for the band x, y, width, height when
 * its box leaves X's 16-bit coordinates (where the server's arc would be
 * another): the part of its inside near the band, as a polygon. False,
 * with nothing drawn, when the server fills it as given. */
bool FillOvalBeyondX(Zq_Canvas *canvas, Display *display, Drawable drawable, GC gc,
	const double *box, int x, int y, int width, int height)
{
    ZqCanvasEllipse oval = ZqCanvasBoxEllipse(canvas, box);
    if (oval.withinX || !oval.asPaths) {
	return false;
    }
    std::vector<XPoint> inside = ZqEllipseInsideArea(oval.arc, {},
	    ZqCanvasBandArea(canvas, x, y, width, height), 2);
    // An empty result means no part of the inside is near the band. True is still returned, so
    // that the caller does not fall back to XFillArc.
    if (!inside.empty()) {
	ZqFillPolygonBounded(display, drawable, gc, inside.data(), inside.size(), Complex);
    }
    return true;
}

void DisplayRectOval(Zq_Canvas *canvas, Zq_Item *item, Display *display, Drawable drawable, int x,
	int y, int width, int height)
{
    ZqRectOvalShape *r = Shape(item);
    short x1, y1, x2, y2;
    Zq_CanvasDrawableCoords(canvas, r->box[0], r->box[1], &x1, &y1);
    Zq_CanvasDrawableCoords(canvas, r->box[2], r->box[3], &x2, &y2);
    // Has to be read before the widening below, which makes equal coordinates differ.
    bool collapsed = x1 == x2 || y1 == y2;
    WidenCollapsed(r->box[0], r->box[2], x1, x2);
    WidenCollapsed(r->box[1], r->box[3], y1, y2);
    unsigned w = static_cast<unsigned>(x2 - x1), h = static_cast<unsigned>(y2 - y1);
    bool rect = IsRectangle(item);

    ZqColor *color;
    Pixmap stipple;
    // Only the stipple is used here; the colour is already part of the fill GC.
    ZqShapeFillLook(canvas, item, &r->fill, &color, &stipple);
    if (GC gc = r->fill.fillContext) {
	if (stipple != None) {
	    ZqShapeBeginStippleFill(canvas, &r->fill, stipple);
	}
	if (rect) {
	    XFillRectangle(display, drawable, gc, x1, y1, w, h);
	} else if (!FillOvalBeyondX(canvas, display, drawable, gc, r->box, x, y, width, height)) {
	    // X counts arc angles in 64ths of a degree, so this is the full turn.
	    XFillArc(display, drawable, gc, x1, y1, w, h, 0, 360 * 64);
	}
	// Puts back the tile and stipple origin that ZqShapeBeginStippleFill moved, so that later
	// drawing with this GC starts from 0,0.
	if (stipple != None) {
	    XSetTSOrigin(display, gc, 0, 0);
	}
    }
    // The outline is drawn after the fill, so that its inner half lies on top of the filled area.
    if (GC gc = r->outline.gc) {
	// Puts the current look into the GC for this drawing; Zq_ResetOutlineGC below must follow on
	// every path.
	Zq_ChangeOutlineGC(canvas, item, &r->outline);
	// Dashed rectangles are drawn from the exact canvas corners. A collapsed one is left to
	// XDrawRectangle, which uses the widened coordinates.
	if (rect && !collapsed && ZqItemLookDash(canvas, item, &r->outline)->number != 0) {
	    /* The server draws a rectangle as this closed path. */
	    const double *b = r->box;
	    const double path[10] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3], b[0], b[1]};
	    ZqDrawOutlineCanvasPath(canvas, item, &r->outline, display, drawable, path, 5,
		    ZqShapeWidth(canvas, item, &r->outline), x, y, width, height);
	} else if (rect) {
	    XDrawRectangle(display, drawable, gc, x1, y1, w, h);
	} else if (!ZqDrawOutlineEllipse(canvas, item, &r->outline, display, drawable, r->box, 0,
			   360, x, y, width, height)) {
	    XDrawArc(display, drawable, gc, x1, y1, w, h, 0, 360 * 64);
	}
	Zq_ResetOutlineGC(canvas, item, &r->outline);
    }
}

// Gives the distance from the point to the nearest drawn part, 0 when the point is on it. The box
// is first grown by half the outline width, as the outline is centred on the box edge.
double RectToPoint(Zq_Canvas *canvas, Zq_Item *item, double *p)
{
    ZqRectOvalShape *r = Shape(item);
    double w = ZqShapeWidth(canvas, item, &r->outline);
    double x1 = r->box[0], y1 = r->box[1], x2 = r->box[2], y2 = r->box[3];
    if (r->outline.gc != nullptr) {
	x1 -= w / 2;
	y1 -= w / 2;
	x2 += w / 2;
	y2 += w / 2;
    }
    if (p[0] >= x1 && p[0] < x2 && p[1] >= y1 && p[1] < y2) {
	// Without an outline the whole inside counts as a hit, even when there is no fill either.
	if (r->outline.gc == nullptr || r->fill.fillContext != nullptr) {
	    return 0.0;
	}
	// Distance to the nearest outer edge, less the outline width. For box 10 10 50 50 with width 4
	// the outer edges are 8 and 52, so point 30,30 gives 22 - 4 = 18; point 11,30 gives -1, which
	// means it is on the outline.
	double inner = std::min({x2 - p[0], p[0] - x1, y2 - p[1], p[1] - y1}) - w;
	return inner > 0 ? inner : 0.0;
    }
    double dx = (p[0] < x1) ? x1 - p[0] : (p[0] > x2) ? p[0] - x2
						      : 0;
    double dy = (p[1] < y1) ? y1 - p[1] : (p[1] > y2) ? p[1] - y2
						      : 0;
    // One of the two parts is 0 beside an edge; off a corner by 3 and 4 the distance is 5.
    return std::hypot(dx, dy);
}

// Returns -1 when the area misses the item, 1 when it encloses it and 0 when they overlap.
int RectToArea(Zq_Canvas *canvas, Zq_Item *item, double *a)
{
    ZqRectOvalShape *r = Shape(item);
    double w = ZqShapeWidth(canvas, item, &r->outline);
    double h = r->outline.gc ? w / 2 : 0;
    const double *b = r->box;
    // The comparisons include equality, so an area that only touches the outer edge counts as a
    // miss.
    if (a[2] <= b[0] - h || a[0] >= b[2] + h || a[3] <= b[1] - h || a[1] >= b[3] + h) {
	return -1;
    }
    bool hollow = r->outline.gc != nullptr && r->fill.fillContext == nullptr;
    // An area within the hole of a hollow rectangle touches nothing drawn. For box 10 10 50 50
    // with width 4 the hole is 12 12 48 48, and enclosing the item takes 8 8 52 52 or more.
    if (hollow && a[0] >= b[0] + h && a[1] >= b[1] + h && a[2] <= b[2] - h && a[3] <= b[3] - h) {
	return -1;
    }
    if (a[0] <= b[0] - h && a[1] <= b[1] - h && a[2] >= b[2] + h && a[3] >= b[3] + h) {
	return 1;
    }
    return 0;
}

double OvalToPoint(Zq_Canvas *canvas, Zq_Item *item, double *p)
{
    ZqRectOvalShape *r = Shape(item);
    double w = r->outline.gc ? ZqShapeWidth(canvas, item, &r->outline) : 0.0;
    // As in RectToPoint, an oval without an outline is hit anywhere inside, filled or not.
    bool filled = r->fill.fillContext != nullptr || r->outline.gc == nullptr;
    return ZqOvalToPoint(r->box, w, filled, p);
}

int OvalToArea(Zq_Canvas *canvas, Zq_Item *item, double *a)
{
    ZqRectOvalShape *r = Shape(item);
    double w = ZqShapeWidth(canvas, item, &r->outline);
    double h = r->outline.gc ? w / 2 : 0;
    const double *b = r->box;
    // Grown to the outline's outer edge, so that ZqOvalToArea tests what is drawn. Its answer
    // stands unless it is an overlap with a hollow oval.
    double grown[4] = {b[0] - h, b[1] - h, b[2] + h, b[3] + h};
    int result = ZqOvalToArea(grown, a);
    if (result != 0 || r->outline.gc == nullptr || r->fill.fillContext != nullptr) {
	return result;
    }
    /* A hollow oval: an area wholly inside the hole touches nothing. An
     * outline as wide as the oval leaves no hole. */
    double mx = (b[0] + b[2]) / 2, my = (b[1] + b[3]) / 2;
    // The radii of the hole, up to the inner edge of the outline.
    double ax = (b[2] - b[0]) / 2 - h, ay = (b[3] - b[1]) / 2 - h;
    if (!(ax > 0 && ay > 0)) {
	return 0;
    }
    // An ellipse is convex, so four corners inside the hole put the whole area inside. For box 0 0
    // 100 100 with width 4 the radii are 48; a corner at 40,40 gives about 0.09, well below 1.
    for (int corner = 0; corner < 4; corner++) {
	double cx = a[(corner & 1) ? 2 : 0], cy = a[(corner & 2) ? 3 : 1];
	double u = (cx - mx) / ax, v = (cy - my) / ay;
	if (!(u * u + v * v < 1.0)) {
	    return 0;
	}
    }
    return -1;
}

// Scales the corners only and leaves the outline width as it is. A negative factor can swap the
// corners, which ComputeBounds puts right for a visible item.
void ScaleRectOval(Zq_Canvas *canvas, Zq_Item *item, double ox, double oy, double sx, double sy)
{
    ZqRectOvalShape *r = Shape(item);
    r->box[0] = ZqScaleCoord(ox, sx, r->box[0]);
    r->box[2] = ZqScaleCoord(ox, sx, r->box[2]);
    r->box[1] = ZqScaleCoord(oy, sy, r->box[1]);
    r->box[3] = ZqScaleCoord(oy, sy, r->box[3]);
    ComputeBounds(canvas, r);
}

void TranslateRectOval(Zq_Canvas *canvas, Zq_Item *item, double dx, double dy)
{
    ZqRectOvalShape *r = Shape(item);
    r->box[0] += dx;
    r->box[2] += dx;
    r->box[1] += dy;
    r->box[3] += dy;
    // The header box is worked out again from the doubles instead of being shifted, so fractions
    // add up: two moves of 0.5 shift it by 1.
    ComputeBounds(canvas, r);
}

/* Turns the box's centre about the origin; the box keeps its size and
 * stays axis-aligned. */
void RotateRectOval(Zq_Canvas *canvas, Zq_Item *item, double ox, double oy, double angle)
{
    ZqRectOvalShape *r = Shape(item);
    double cx = (r->box[0] + r->box[2]) / 2, cy = (r->box[1] + r->box[3]) / 2;
    double nx = cx, ny = cy;
    ZqRotatePoint(ox, oy, std::sin(angle), std::cos(angle), &nx, &ny);
    // Moves the box by the way its centre went. Box 10 0 30 20 turned half round about 0,0 has its
    // centre go from 20,10 to -20,-10, so it becomes -30 -20 -10 0.
    TranslateRectOval(canvas, item, nx - cx, ny - cy);
}

int PostscriptRectOval(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, int)
{
    ZqRectOvalShape *r = Shape(item);
    const double *b = r->box;
    // PostScript's y axis points up, so the top edge has the larger value: Y2 - Y1 runs down the
    // side and Y1 - Y2 is the oval's height.
    double Y1 = Zq_CanvasPsY(canvas, b[1]), Y2 = Zq_CanvasPsY(canvas, b[3]);
    // A number printed with %.15g takes at most 22 characters, so five of them and the operators
    // fit.
    char path[400];
    if (IsRectangle(item)) {
	std::snprintf(path, sizeof path,
		"%.15g %.15g moveto %.15g 0 rlineto 0 %.15g rlineto %.15g 0 rlineto "
		"closepath\n",
		b[0], Y1, b[2] - b[0], Y2 - Y1, b[0] - b[2]);
    } else {
	// The oval is a unit circle drawn under a moved and scaled matrix. The old matrix is kept on
	// the operand stack and set again before any painting, so that the outline's width is not
	// stretched with the circle.
	std::snprintf(path, sizeof path,
		"matrix currentmatrix\n%.15g %.15g translate %.15g %.15g scale 1 0 moveto "
		"0 0 1 0 360 arc\nsetmatrix\n",
		(b[0] + b[2]) / 2, (Y1 + Y2) / 2, (b[2] - b[0]) / 2, (Y1 - Y2) / 2);
    }
    ZqColor *outlineColor, *fillColor;
    Pixmap outlineStipple, fillStipple;
    ZqShapeOutlineLook(canvas, item, &r->outline, &outlineColor, &outlineStipple);
    ZqShapeFillLook(canvas, item, &r->fill, &fillColor, &fillStipple);

    ZqShapePostscript ps(interp, canvas);
    if (fillColor != nullptr) {
	ps.Text(path);
	ps.Color(fillColor);
	if (fillStipple != None) {
	    ps.Text("clip ");
	    ps.Stipple(fillStipple);
	    // The stipple was painted through a clip to the shape. Restoring and saving the graphics
	    // state drops that clip, which would cut off the outer half of the outline.
	    if (outlineColor != nullptr) {
		ps.Text("grestore gsave\n");
	    }
	} else {
	    ps.Text("fill\n");
	}
    }
    if (outlineColor != nullptr) {
	// The path is written a second time because filling, or the restore above, has used up the
	// first.
	ps.Text(path);
	ps.Text("0 setlinejoin 2 setlinecap\n");
	ps.Outline(item, &r->outline);
    }
    return ps.Finish();
}

} // namespace

// IsRectangle compares against the address of this record. The size entry covers the whole item
// record, not just its header.
Zq_ItemType zqRectangleType = {
	"rectangle",
	sizeof(ZqRectOvalShape),
	CreateRectOval,
	kConfigSpecs,
	ConfigureRectOval,
	CoordsRectOval,
	DeleteRectOval,
	DisplayRectOval,
	0,
	RectToPoint,
	RectToArea,
	PostscriptRectOval,
	ScaleRectOval,
	TranslateRectOval,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	RotateRectOval,
	{nullptr, nullptr, nullptr},
};

// Differs from zqRectangleType only in its name and its point and area tests; the shared
// procedures branch on IsRectangle where the shape matters.
Zq_ItemType zqOvalType = {
	"oval",
	sizeof(ZqRectOvalShape),
	CreateRectOval,
	kConfigSpecs,
	ConfigureRectOval,
	CoordsRectOval,
	DeleteRectOval,
	DisplayRectOval,
	0,
	OvalToPoint,
	OvalToArea,
	PostscriptRectOval,
	ScaleRectOval,
	TranslateRectOval,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	RotateRectOval,
	{nullptr, nullptr, nullptr},
};
