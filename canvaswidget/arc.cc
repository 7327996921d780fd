/*
 * arc.cc --
 *
 *	The canvas item type "arc": a pie slice, chord or open arc of the
 *	oval inside two corner points, between a start angle and an extent,
 *	or built once from a chord and its height (-height).
 *
 *	Sections: record and options; geometry; create, coords, configure;
 *	display; point and area tests; PostScript; transforms and delete.
 */

#include "canvas.h"
#include "canvas_ellipse.h"
#include "canvas_shapes.h"
#include "item_look.h"
#include "../core/errors.h"
#include "../resources/color.h"
#include "../resources/poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;

// The values double as indexes into the name tables of ArcStyleParse, so the order here and there
// must stay the same.
enum ArcStyle {
    PIESLICE = 0,
    CHORD = 1,
    ARC = 2
};

/* The item record: the header, the outline, then the arc's own fields. */
struct ZqArcShape {
    Zq_Item header;
    Zq_Outline outline;
    double box[4];	   /* x1, y1, x2, y2 of the oval, in order */
    double start;	   /* degrees, counter-clockwise from 3 o'clock */
    double extent;	   /* degrees, positive counter-clockwise */
    // A pieslice uses points 0 to 5 for the edge at the start angle and 6 to 12 for the one at the
    // end angle; a chord uses points 0 to 6 only. Each polygon repeats its first point at the end.
    double *outlinePoints; /* 13 points of the thick straight edges */
    Zq_TSOffset offset;	   /* -offset of the fill stipple */
    ZqColor *fill, *activeFill, *disabledFill;
    Pixmap stipple, activeStipple, disabledStipple;
    int style;
    // Null means that the item has no fill. Display, hit tests and PostScript all go by this, not
    // by the colour options.
    GC fillContext;
    double startPos[2];	   /* the oval's point at the start angle */
    double endPos[2];	   /* the oval's point at start + extent */
    double height;	   /* -height, 0 outside the pass consuming it */
    // Kept apart from box because the direction from the first point to the second decides on
    // which side of the chord a -height arc bulges, and ordering the box loses that direction.
    double chordPoints[4]; /* coordinates as last given, unordered */
};

int ArcStyleParse(void *, Tcl_Interp *interp, Zq_Window *, const char *value, char *record,
	Tcl_Size offset)
{
    // The default is stored before the value is looked at, so a null, empty or unknown value
    // leaves a pieslice behind.
    int *stylePtr = reinterpret_cast<int *>(record + offset);
    *stylePtr = PIESLICE;
    if (value == nullptr || *value == '\0') {
	return TCL_OK;
    }
    static const char *const names[] = {"pieslice", "chord", "arc"};
    static const char firsts[] = {'p', 'c', 'a'};
    size_t length = strlen(value);
    for (int i = 0; i < 3; i++) {
	// Comparing only as many characters as were given accepts abbreviations: "ch" is chord and "a"
	// is arc. The three names start with different letters, so no abbreviation is ambiguous.
	if (value[0] == firsts[i] && strncmp(value, names[i], length) == 0
		&& length <= strlen(names[i])) {
	    *stylePtr = i;
	    return TCL_OK;
	}
    }
    ZqSetError(interp, {"ZQ", "CANVAS", "ARC_STYLE"},
	    "bad -style option \"%s\": must be arc, chord, or pieslice", value);
    return TCL_ERROR;
}

const char *ArcStylePrint(void *, Zq_Window *, char *record, Tcl_Size offset, Tcl_FreeProc **)
{
    int style = *reinterpret_cast<int *>(record + offset);
    return style == ARC ? "arc" : style == CHORD ? "chord"
						 : "pieslice";
}

const Zq_CustomOption stateOption = {ZqStateParseProc, ZqStatePrintProc,
	reinterpret_cast<void *>(2)};
const Zq_CustomOption tagsOption = {Zq_CanvasTagsParseProc, Zq_CanvasTagsPrintProc, nullptr};
const Zq_CustomOption dashOption = {ZqCanvasDashParseProc, ZqCanvasDashPrintProc, nullptr};
const Zq_CustomOption offsetOption = {ZqOffsetParseProc, ZqOffsetPrintProc,
	reinterpret_cast<void *>(2)};
const Zq_CustomOption pixelOption = {ZqPixelParseProc, ZqPixelPrintProc, nullptr};
const Zq_CustomOption styleOption = {ArcStyleParse, ArcStylePrint, nullptr};

// Byte offsets from the start of the item record, through which the option code reaches the
// fields; OUT_OFF adds the place of the embedded outline first.
#define ARC_OFF(field) offsetof(ZqArcShape, field)
#define OUT_OFF(field) (offsetof(ZqArcShape, outline) + offsetof(Zq_Outline, field))

constexpr int NULL_OK = ZQ_CONFIG_NULL_OK;
constexpr int NO_DEFAULT = ZQ_CONFIG_DONT_SET_DEFAULT;

// The defaults given for -start, -extent and -offset repeat the values that ArcCreate stores (0,
// 90 and no offset). Change them in both places.
const Zq_ConfigSpec arcConfigSpecs[] = {
	{ZQ_CONFIG_CUSTOM, "-activedash", "", "", nullptr, OUT_OFF(activeDashes), NULL_OK, &dashOption},
	{ZQ_CONFIG_COLOR, "-activefill", "", "", nullptr, ARC_OFF(activeFill), NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-activeoutline", "", "", nullptr, OUT_OFF(activeOutlineColor), NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-activeoutlinestipple", "", "", nullptr, OUT_OFF(activeOutlineStipple),
		NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-activestipple", "", "", nullptr, ARC_OFF(activeStipple), NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-activewidth", "", "", "0.0", OUT_OFF(activeLineWidth), NO_DEFAULT,
		&pixelOption},
	{ZQ_CONFIG_CUSTOM, "-dash", "", "", nullptr, OUT_OFF(dashes), NULL_OK, &dashOption},
	{ZQ_CONFIG_PIXELS, "-dashoffset", "", "", "0", OUT_OFF(dashOffsetValue),
		ZQ_CONFIG_OBJS | ZQ_CONFIG_NEG_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disableddash", "", "", nullptr, OUT_OFF(disabledDashes), NULL_OK,
		&dashOption},
	{ZQ_CONFIG_COLOR, "-disabledfill", "", "", nullptr, ARC_OFF(disabledFill), NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-disabledoutline", "", "", nullptr, OUT_OFF(disabledOutlineColor), NULL_OK,
		nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledoutlinestipple", "", "", nullptr, OUT_OFF(disabledOutlineStipple),
		NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledstipple", "", "", nullptr, ARC_OFF(disabledStipple), NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disabledwidth", "", "", "0.0", OUT_OFF(disabledLineWidth), NO_DEFAULT,
		&pixelOption},
	{ZQ_CONFIG_DOUBLE, "-extent", "", "", "90", ARC_OFF(extent), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_COLOR, "-fill", "", "", nullptr, ARC_OFF(fill), NULL_OK, nullptr},
	{ZQ_CONFIG_DOUBLE, "-height", "", "", nullptr, ARC_OFF(height), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_CUSTOM, "-offset", "", "", "0,0", ARC_OFF(offset), NO_DEFAULT, &offsetOption},
	{ZQ_CONFIG_COLOR, "-outline", "", "", "#000000", OUT_OFF(outlineColor), NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-outlineoffset", "", "", "0,0", OUT_OFF(stippleOffset), NO_DEFAULT,
		&offsetOption},
	{ZQ_CONFIG_BITMAP, "-outlinestipple", "", "", nullptr, OUT_OFF(outlineStipple), NULL_OK, nullptr},
	{ZQ_CONFIG_DOUBLE, "-start", "", "", "0", ARC_OFF(start), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", nullptr, offsetof(Zq_Item, state), NULL_OK, &stateOption},
	{ZQ_CONFIG_BITMAP, "-stipple", "", "", nullptr, ARC_OFF(stipple), NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-style", "", "", nullptr, ARC_OFF(style), NO_DEFAULT, &styleOption},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", nullptr, 0, NULL_OK, &tagsOption},
	{ZQ_CONFIG_CUSTOM, "-width", "", "", "1.0", OUT_OFF(lineWidth), NO_DEFAULT, &pixelOption},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

// The cast holds only while header is the first member of ZqArcShape, so that both pointers have
// the same address.
ZqArcShape *AsArc(Zq_Item *item)
{
    return reinterpret_cast<ZqArcShape *>(item);
}

/* ---- Geometry ---------------------------------------------------------------- */

/* Anchors an offset's x and y from the arc's ordered box. */
void AnchorOffsetToBox(Zq_TSOffset *offset, const double box[4])
{
    // An index offset is not tied to the box and stays as it is. For the others x and y are
    // handled separately, and an axis with no anchor flag keeps its number.
    if (offset->flags & ZQ_OFFSET_INDEX) {
	return;
    }
    if (offset->flags & ZQ_OFFSET_LEFT) {
	offset->xoffset = ZqTrunc(box[0] + 0.5);
    } else if (offset->flags & ZQ_OFFSET_CENTER) {
	// The extra 1 is half a pixel of rounding after the halving: edges at 10 and 20 give 15.5, cut
	// to 15.
	offset->xoffset = ZqTrunc((box[0] + box[2] + 1) * 0.5);
    } else if (offset->flags & ZQ_OFFSET_RIGHT) {
	offset->xoffset = ZqTrunc(box[2] + 0.5);
    }
    if (offset->flags & ZQ_OFFSET_TOP) {
	offset->yoffset = ZqTrunc(box[1] + 0.5);
    } else if (offset->flags & ZQ_OFFSET_MIDDLE) {
	offset->yoffset = ZqTrunc((box[1] + box[3] + 1) * 0.5);
    } else if (offset->flags & ZQ_OFFSET_BOTTOM) {
	offset->yoffset = ZqTrunc(box[3] + 0.5);
    }
}

/* Whether the oval at the axis angle (degrees) lies within the arc's range. */
bool ArcReachesAxis(const ZqArcShape *arc, double axis)
{
    // The counter-clockwise distance in degrees from the start angle to the axis, for a start in
    // [0, 360).
    double t;
    if (axis == 0) {
	t = arc->start > 0 ? 360 - arc->start : -arc->start;
    } else {
	t = axis - arc->start;
	if (t < 0) {
	    t += 360;
	}
    }
    // A positive extent must go beyond t, a negative one beyond t - 360. From start 45 the axis at
    // 90 has t = 45, so extent 90 reaches it; the axis at 0 has t = 315, so extent -90 reaches it,
    // as -90 < -45. An arc that merely ends on an axis does not count, but callers add its end
    // points anyway.
    return arc->extent > t || arc->extent < t - 360;
}

/* Width for the outline polygons: -width, active when larger, disabled when larger. */
double ArcPolygonWidth(Zq_Canvas *canvas, ZqArcShape *arc)
{
    double width = arc->outline.lineWidth;
    // An item under the pointer takes no account of the disabled width, even when it is disabled.
    if (ZqItemIsCurrent(canvas, &arc->header)) {
	if (arc->outline.activeLineWidth > width) {
	    width = arc->outline.activeLineWidth;
	}
    } else if (ZqItemResolvedState(canvas, &arc->header) == ZQ_STATE_DISABLED
	    && arc->outline.disabledLineWidth > width) {
	width = arc->outline.disabledLineWidth;
    }
    return width;
}

/* The corner points of the thick straight edges (pieslice and chord). */
void ArcComputeOutlinePoints(ZqArcShape *arc, const double mid[2], double a, double b,
	double width, double height, double half, double penWidth)
{
    double *p = arc->outlinePoints;
    const double *s = arc->startPos, *e = arc->endPos;
    // The direction square to the oval at the start point, not the direction from its centre; the
    // two agree only on the axes or on a circle, where t1 equals the angle a. A box flat enough to
    // make both arguments zero gets 0.
    double t1 = (sin(a) * width == 0 && cos(a) * height == 0)
	    ? 0
	    : atan2(sin(a) * width, cos(a) * height);
    double t2 = (sin(b) * width == 0 && cos(b) * height == 0)
	    ? 0
	    : atan2(sin(b) * width, cos(b) * height);
    // The corner lies half a pen width outside the oval along that direction, so the edge polygon
    // reaches the outer side of the thick rim.
    double cornerA[2] = {s[0] + half * cos(t1), s[1] + half * sin(t1)};
    double cornerB[2] = {e[0] + half * cos(t2), e[1] + half * sin(t2)};
    auto set = [p](int i, double x, double y) { p[2 * i] = x; p[2 * i + 1] = y; };
    if (arc->style == PIESLICE) {
	// Points 0 and 1 lie on either side of the centre, across the edge. Points 2 and 4 are the
	// same two shifted to the start point, point 3 is the rim corner between them, and point 5
	// closes the polygon.
	ZqGetButtPoints(const_cast<double *>(s), const_cast<double *>(mid), penWidth, 0, p, p + 2);
	set(2, s[0] + p[2] - mid[0], s[1] + p[3] - mid[1]);
	set(3, cornerA[0], cornerA[1]);
	set(4, s[0] + p[0] - mid[0], s[1] + p[1] - mid[1]);
	set(5, p[0], p[1]);
	// The second edge is built the same way from points 6 and 8 at the centre, with 9 to 11 at the
	// end point and 12 closing it.
	ZqGetButtPoints(const_cast<double *>(e), const_cast<double *>(mid), penWidth, 0,
		p + 12, p + 16);
	// Point 7 borrows a centre corner of the first edge, so that the two thick edges leave no
	// notch where they meet. The side of the notch depends on the turn: extent 90 or -270 takes
	// point 1, and 270 or -90 takes point 0.
	if (arc->extent > 180 || (arc->extent < 0 && arc->extent > -180)) {
	    set(7, p[0], p[1]);
	} else {
	    set(7, p[2], p[3]);
	}
	set(9, e[0] + p[16] - mid[0], e[1] + p[17] - mid[1]);
	set(10, cornerB[0], cornerB[1]);
	set(11, e[0] + p[12] - mid[0], e[1] + p[13] - mid[1]);
	set(12, p[12], p[13]);
    } else if (arc->style == CHORD) {
	set(0, cornerA[0], cornerA[1]);
	// For a chord the one edge runs from end to start: points 5 and 1 flank the start point, 2 and
	// 4 the end point, and the rim corners 0 and 3 give it pointed ends under the rim.
	ZqGetButtPoints(const_cast<double *>(e), const_cast<double *>(s), penWidth, 0,
		p + 10, p + 2);
	set(2, e[0] + p[2] - s[0], e[1] + p[3] - s[1]);
	set(3, cornerB[0], cornerB[1]);
	set(4, e[0] + p[10] - s[0], e[1] + p[11] - s[1]);
	set(6, cornerA[0], cornerA[1]);
    }
}

/*
 * Recomputes the end points, the outline polygons and the header box from
 * the box, start and extent; puts the box in order first.
 */
void ArcComputeGeometry(Zq_Canvas *canvas, ZqArcShape *arc)
{
    Zq_Item *item = &arc->header;
    // A hidden item gets an empty header box and nothing else is touched: the oval's box may stay
    // unordered, and outlinePoints may still be null if the item has never been visible.
    if (ZqItemResolvedState(canvas, item) == ZQ_STATE_HIDDEN) {
	item->x1 = item->y1 = item->x2 = item->y2 = -1;
	return;
    }
    double boxWidth = ZqItemLookWidth(canvas, item, &arc->outline, true);
    double *box = arc->box;
    if (box[1] > box[3]) {
	std::swap(box[1], box[3]);
    }
    if (box[0] > box[2]) {
	std::swap(box[0], box[2]);
    }
    // Allocated at the first pass that is not hidden and kept until ArcDelete. It is zeroed
    // because the chord style sets only some of the points and the open arc none.
    if (arc->outlinePoints == nullptr) {
	arc->outlinePoints = static_cast<double *>(Tcl_Alloc(26 * sizeof(double)));
	memset(arc->outlinePoints, 0, 26 * sizeof(double));
    }
    double mid[2] = {(box[0] + box[2]) / 2, (box[1] + box[3]) / 2};
    double w = box[2] - box[0], h = box[3] - box[1];
    // Window y grows downwards while the option angles go counter-clockwise, hence the minus
    // signs. For box 0 0 100 50, start 0 and extent 90, the start point is (100, 25) and the end
    // point (50, 0), the top of the oval.
    double a = -arc->start * kPi / 180, b = a - arc->extent * kPi / 180;
    arc->startPos[0] = mid[0] + cos(a) * w / 2;
    arc->startPos[1] = mid[1] + sin(a) * h / 2;
    arc->endPos[0] = mid[0] + cos(b) * w / 2;
    arc->endPos[1] = mid[1] + sin(b) * h / 2;
    double penWidth = ArcPolygonWidth(canvas, arc);
    ArcComputeOutlinePoints(arc, mid, a, b, w, h, penWidth / 2, penWidth);

    // The header box starts as the start point alone and is widened by the end point, a pieslice's
    // centre and those extremes of the oval which the arc passes.
    item->x1 = item->x2 = ZqTrunc(arc->startPos[0]);
    item->y1 = item->y2 = ZqTrunc(arc->startPos[1]);
    ZqIncludePoint(item, arc->endPos);
    if (arc->style == PIESLICE) {
	ZqIncludePoint(item, mid);
    }
    // The extremes stand in the order of the angles 0, 90, 180 and 270, to match 90 * i below.
    const double axisPoints[4][2] = {
	    {box[2], mid[1]}, {mid[0], box[1]}, {box[0], mid[1]}, {mid[0], box[3]}};
    for (int i = 0; i < 4; i++) {
	if (ArcReachesAxis(arc, 90.0 * i)) {
	    ZqIncludePoint(item, const_cast<double *>(axisPoints[i]));
	}
    }
    // The margin covers half the outline and rounding: width 5 gives 4 pixels on each side, and no
    // outline gives 1. It depends on outline.gc, so the geometry must be computed again whenever
    // that context appears or goes.
    int grow = arc->outline.gc == nullptr ? 1 : ZqTrunc((boxWidth + 1) * 0.5 + 1);
    item->x1 -= grow;
    item->y1 -= grow;
    item->x2 += grow;
    item->y2 += grow;
}

/* ---- Create, coords, configure ------------------------------------------------ */

void ArcDelete(Zq_Canvas *, Zq_Item *item, Display *display);
int ArcConfigure(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags);

int ArcCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqArcShape *arc = AsArc(item);
    // With no words this is a query. It returns the oval's box as it now stands, which after
    // -height differs from the coordinates given.
    if (objc == 0) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (double v : arc->box) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(v));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    // A single word is a list of all four numbers; pointing objv at its elements lets the loop
    // below serve both forms.
    if (objc == 1) {
	Tcl_Size count = 0;
	Tcl_Obj **elems = nullptr;
	if (Tcl_ListObjGetElements(interp, objv[0], &count, &elems) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (count != 4) {
	    ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", "ARC"},
		    "wrong # coordinates: expected 4, got %td", static_cast<ptrdiff_t>(count));
	    return TCL_ERROR;
	}
	objv = elems;
    } else if (objc != 4) {
	ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", "ARC"},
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
    memcpy(arc->box, box, sizeof(box));
    // The copy must come before ArcComputeGeometry, which swaps the box's corners into order and
    // would lose the direction of the chord.
    memcpy(arc->chordPoints, arc->box, sizeof(arc->box));
    ArcComputeGeometry(canvas, arc);
    return TCL_OK;
}

int ArcCreate(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    ZqArcShape *arc = AsArc(item);
    // Each field that ArcDelete looks at gets a value before the first step that can fail, since a
    // failed creation is undone through ArcDelete.
    Zq_CreateOutline(&arc->outline);
    memset(arc->box, 0, sizeof(arc->box));
    arc->start = 0;
    arc->extent = 90;
    arc->outlinePoints = nullptr;
    arc->offset = Zq_TSOffset{0, 0, 0};
    arc->fill = arc->activeFill = arc->disabledFill = nullptr;
    arc->stipple = arc->activeStipple = arc->disabledStipple = None;
    arc->style = PIESLICE;
    arc->fillContext = nullptr;
    arc->height = 0;
    memset(arc->startPos, 0, sizeof(arc->startPos));
    memset(arc->endPos, 0, sizeof(arc->endPos));
    memset(arc->chordPoints, 0, sizeof(arc->chordPoints));
    // The leading words are coordinates and the rest are options. Coordinates go first because a
    // -height among the options is worked out from the chord they store.
    Tcl_Size split = ZqShapeCoordWordCount(objc, objv, 1);
    if (ArcCoords(interp, canvas, item, split, objv) != TCL_OK
	    || ArcConfigure(interp, canvas, item, objc - split, objv + split, 0) != TCL_OK) {
	ArcDelete(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Turns a chord (the coordinates last given) and -height into box, start, extent. */
void ArcApplyHeight(ZqArcShape *arc)
{
    const double *c = arc->chordPoints;
    double d = hypot(c[3] - c[1], c[0] - c[2]);
    // Two equal points define no chord. The arc collapses to extent 0, the box stays as it was,
    // and the division by d below is avoided.
    if (d < 2.220446049250313e-16) {
	arc->height = arc->start = arc->extent = 0;
	return;
    }
    double h = arc->height;
    // The radius of the circle through both ends of a chord of length d whose arc rises h above
    // it: d = 100 and h = 20 give 11600 / 160 = 72.5. A negative height gives a negative radius.
    double r = (4 * h * h + d * d) / (8 * h);
    if (!std::isfinite(r)) {
	// A height far from the chord's length overflows the square: the
	// same radius without it.
	r = h / 2 + d * d / (8 * h);
    }
    // A tiny height makes the circle all but a straight line: its radius is
    // kept within the range of stored coordinates.
    r = std::clamp(r, -kZqFarCoord, kZqFarCoord);
    // The centre lies r - h from the middle of the chord, square to it. For the chord (0, 0) to
    // (100, 0) with height 20 it is (50, 52.5), and the arc rises to y = -20.
    double cx = (c[0] + c[2]) / 2 + (r - h) * (-(c[3] - c[1]) / d);
    double cy = (c[1] + c[3]) / 2 + (r - h) * ((c[2] - c[0]) / d);
    // Degrees in a radian, as atan(1) is 45 degrees.
    double k = 45 / atan(1.0);
    // The arc starts at the first chord point, about 133.6 degrees in the example, and its extent
    // of about -87.2 degrees brings it to the second.
    arc->start = atan2(cy - c[1], c[0] - cx) * k;
    // Rounding may carry the ratio a hair past 1 when the height is half the chord.
    double e = -2 * asin(std::clamp(d / (2 * r), -1.0, 1.0)) * k;
    // When the height is more than half the chord, the arc is longer than a half circle and needs
    // the rest of the turn instead: d = 100 and h = 80 change -128 into -232.
    if (fabs(2 * h) > d) {
	e = e > 0 ? 360 - e : -(e + 360);
    }
    arc->extent = e;
    // A negative radius puts these corners in the wrong order; ArcComputeGeometry swaps them back.
    arc->box[0] = cx - r;
    arc->box[1] = cy - r;
    arc->box[2] = cx + r;
    arc->box[3] = cy + r;
    // The height is used up here, so a later configure call without -height leaves the box alone.
    arc->height = 0;
}

/* Rebuilds the fill context from the look's fill colour and stipple. */
void ArcMakeFillContext(Zq_Canvas *canvas, ZqArcShape *arc)
{
    Zq_Item *item = &arc->header;
    ZqColor *color = ZqItemPickLook(canvas, item, arc->fill, arc->activeFill, arc->disabledFill);
    Pixmap stipple = ZqItemPickLook(canvas, item, arc->stipple, arc->activeStipple,
	    arc->disabledStipple);
    GC newGC = nullptr;
    // An open arc has no fill, whatever its colour options say, and neither has an arc without a
    // colour; both end with a null context.
    if (arc->style != ARC && color != nullptr) {
	XGCValues values;
	unsigned long mask = GCForeground | GCArcMode;
	values.foreground = color->color.pixel;
	// Tells the server how to close the region in XFillArc: straight between the ends, or through
	// the centre.
	values.arc_mode = arc->style == CHORD ? ArcChord : ArcPieSlice;
	if (stipple != None) {
	    values.stipple = stipple;
	    values.fill_style = FillStippled;
	    mask |= GCStipple | GCFillStyle;
	}
	newGC = Zq_GetGC(Zq_CanvasZqwin(canvas), mask, &values);
    }
    if (arc->fillContext != nullptr) {
	Zq_FreeGC(canvas->display, arc->fillContext);
    }
    arc->fillContext = newGC;
}

int ArcConfigure(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    ZqArcShape *arc = AsArc(item);
    Zq_Window *win = Zq_CanvasZqwin(canvas);
    if (Zq_ConfigureWidget(interp, win, arcConfigSpecs, objc, objv, arc, flags) != TCL_OK) {
	return TCL_ERROR;
    }
    const Zq_Outline &o = arc->outline;
    bool stateDependent = o.activeLineWidth > o.lineWidth || o.activeDashes.number != 0
	    || o.activeOutlineColor != nullptr || o.activeOutlineStipple != None
	    || arc->activeFill != nullptr || arc->activeStipple != None;
    // Marks items whose look changes under the pointer. Active widths count only when larger than
    // the normal one, in step with ArcPolygonWidth.
    if (stateDependent) {
	item->redrawFlags |= ZQ_ITEM_STATE_DEPENDANT;
    } else {
	item->redrawFlags &= ~ZQ_ITEM_STATE_DEPENDANT;
    }
    if (arc->height != 0) {
	ArcApplyHeight(arc);
    }
    // This first pass puts the box in order, which anchoring the stipple offsets below relies on.
    ArcComputeGeometry(canvas, arc);
    arc->start = fmod(arc->start, 360.0) + 0.0; /* as start - trunc(start / 360) * 360; no -0 */
    // The remainder keeps the sign of the given angle, so -90 becomes 270 here and 450 has already
    // become 90. ArcReachesAxis needs a start in this range.
    if (arc->start < 0) {
	arc->start += 360;
    }
    // The sign stays, since it tells the direction: -450 becomes -90. A whole turn of 360 becomes
    // 0, for which ArcDisplay draws neither fill nor rim.
    arc->extent = fmod(arc->extent, 360.0) + 0.0;
    AnchorOffsetToBox(&arc->outline.stippleOffset, arc->box);

    XGCValues values;
    unsigned long mask = Zq_ConfigOutlineGC(&values, canvas, item, &arc->outline);
    GC newGC = nullptr;
    if (mask != 0) {
	// Butt caps end the rim exactly at the start and end points, where the straight edges join it.
	values.cap_style = CapButt;
	newGC = Zq_GetGC(win, mask | GCCapStyle, &values);
    }
    if (arc->outline.gc != nullptr) {
	Zq_FreeGC(win->display, arc->outline.gc);
    }
    arc->outline.gc = newGC;

    // For a hidden item the fill context and its offset stay as they were.
    if (ZqItemResolvedState(canvas, item) != ZQ_STATE_HIDDEN) {
	ArcMakeFillContext(canvas, arc);
	AnchorOffsetToBox(&arc->offset, arc->box);
    }
    // The second pass works with the reduced angles and with the new outline context, on which the
    // margin of the header box depends.
    ArcComputeGeometry(canvas, arc);
    return TCL_OK;
}

/* ---- Display ---------------------------------------------------------------- */

/* The half-plane bounded by the line through p and q that holds `inside`. */
ZqHalfPlane SideOf(const double *p, const double *q, const double *inside)
{
    // The half-plane holds the points with a * x + b * y >= c, and both p and q give exactly c.
    // For p (0, 0), q (10, 0) and inside (5, 3) this is 10 * y >= 0; an inside point on the other
    // side flips all three signs.
    ZqHalfPlane h{p[1] - q[1], q[0] - p[0], 0};
    h.c = h.a * p[0] + h.b * p[1];
    if (h.a * inside[0] + h.b * inside[1] < h.c) {
	h = {-h.a, -h.b, -h.c};
    }
    return h;
}

/*
 * Fills the pieslice or chord for the band x, y, width, height when its
 * box leaves X's 16-bit coordinates, where the server would fill another
 * ellipse: its part near the band as convex polygons, a pieslice in
 * wedges of at most 90 degrees. Its angles are taken as they are, not in
 * the server's 64ths of a degree, so that at any size it meets the
 * straight edges drawn from its end points. False, with nothing drawn,
 * when the server fills it as given.
 */
bool FillArcBeyondX(Zq_Canvas *canvas, ZqArcShape *arc, Display *display, Drawable drawable,
	const int *band)
{
    ZqCanvasEllipse e = ZqCanvasBoxEllipse(canvas, arc->box);
    if (e.withinX || !e.asPaths) {
	return false;
    }
    const ZqEllipseArc &oval = e.arc;
    double rx = oval.rx, ry = oval.ry;
    ZqStrokeArea area = ZqCanvasBandArea(canvas, band[0], band[1], band[2], band[3]);
    // The point of the oval at angle t in radians; y is subtracted because it grows downwards.
    auto at = [&](double t, double *p) {
	p[0] = oval.cx + rx * std::cos(t);
	p[1] = oval.cy - ry * std::sin(t);
    };
    // Cuts the oval by the half-planes and the area near the band, and fills what remains; nothing
    // is drawn when nothing remains.
    auto fill = [&](const std::vector<ZqHalfPlane> &cuts) {
	std::vector<XPoint> inside = ZqEllipseInsideArea(oval, cuts, area, 2);
	if (!inside.empty()) {
	    ZqFillPolygonBounded(display, drawable, arc->fillContext, inside.data(),
		    inside.size(), Complex);
	}
    };
    double t0 = arc->start * kPi / 180, extent = arc->extent * kPi / 180;
    double from[2], to[2], mid[2], centre[2] = {oval.cx, oval.cy};
    // One cut is enough for a chord. The middle of the arc lies on the side to keep, also when the
    // extent is above 180 degrees.
    if (arc->style == CHORD) {
	at(t0, from);
	at(t0 + extent, to);
	at(t0 + extent / 2, mid);
	fill({SideOf(from, to, mid)});
	return true;
    }
    // An extent of 200 degrees gives 3 wedges of about 67 degrees each. A wedge is the overlap of
    // two half-planes, which can describe no angle above 180.
    int pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(extent) / (kPi / 2))), 1, 4);
    for (int i = 0; i < pieces; i++) {
	at(t0 + extent * i / pieces, from);
	at(t0 + extent * (i + 1) / pieces, to);
	// Each half-plane is bounded by one radius and holds the rim point of the other, so together
	// they leave just the wedge.
	fill({SideOf(centre, from, to), SideOf(centre, to, from)});
    }
    return true;
}

/* Fills the arc, with the fill stipple anchored as the shape items do. */
void ArcDrawFill(Zq_Canvas *canvas, ZqArcShape *arc, Display *display, Drawable drawable,
	Pixmap stipple, short x1, short y1, short x2, short y2, int s, int e, const int *band)
{
    Zq_TSOffset *offset = &arc->offset;
    // The offset is shifted for this one drawing and put back right after use; otherwise each
    // redraw would shift it further.
    int saveX = offset->xoffset, saveY = offset->yoffset;
    if (stipple != None) {
	if (!(offset->flags & ZQ_OFFSET_INDEX)
		&& (offset->flags & (ZQ_OFFSET_CENTER | ZQ_OFFSET_MIDDLE))) {
	    int w = 0, h = 0;
	    Zq_SizeOfBitmap(display, stipple, &w, &h);
	    // The anchor is the middle of the box, so the bitmap moves back by half its size to be
	    // centred there: 8 pixels for a width of 16.
	    if (offset->flags & ZQ_OFFSET_CENTER) {
		offset->xoffset -= w / 2;
	    }
	    if (offset->flags & ZQ_OFFSET_MIDDLE) {
		offset->yoffset -= h / 2;
	    }
	}
	Zq_CanvasSetOffset(canvas, arc->fillContext, offset);
	offset->xoffset = saveX;
	offset->yoffset = saveY;
    }
    if (!FillArcBeyondX(canvas, arc, display, drawable, band)) {
	XFillArc(display, drawable, arc->fillContext, x1, y1,
		static_cast<unsigned>(x2 - x1), static_cast<unsigned>(y2 - y1), s, e);
    }
    if (stipple != None) {
	// Puts the stipple origin back to 0, 0, so that the next use of the context does not inherit
	// this item's anchor.
	XSetTSOrigin(display, arc->fillContext, 0, 0);
    }
}

/* Draws the straight edges of a pieslice or chord for the band being
 * redrawn; thin or dashed ones as lines from their canvas points, clipped
 * where they reach far from the band (each the server's line from its
 * first point where it stays near). */
void ArcDrawEdges(Zq_Canvas *canvas, Zq_Item *item, ZqArcShape *arc, Display *display,
	Drawable drawable, double width, int dashCount, const int *band)
{
    GC gc = arc->outline.gc;
    double *p = arc->outlinePoints;
    // A filled polygon cannot show dashes, so dashed edges are drawn as lines whatever their
    // width.
    if (width < 1.5 || dashCount != 0) {
	auto draw = [&](const double *from, const double *to) {
	    double path[4] = {from[0], from[1], to[0], to[1]};
	    ZqDrawOutlineCanvasPath(canvas, item, &arc->outline, display, drawable, path, 2,
		    width, band[0], band[1], band[2], band[3]);
	};
	double mid[2] = {(arc->box[0] + arc->box[2]) / 2, (arc->box[1] + arc->box[3]) / 2};
	if (arc->style == PIESLICE) {
	    draw(mid, arc->startPos);
	    draw(mid, arc->endPos);
	} else {
	    draw(arc->startPos, arc->endPos);
	}
    } else if (arc->style == PIESLICE) {
	// The two polygons follow each other in one array: 6 points take 12 numbers, so the second
	// starts at p + 12.
	ZqFillPolygon(canvas, p, 6, display, drawable, gc, nullptr);
	ZqFillPolygon(canvas, p + 12, 7, display, drawable, gc, nullptr);
    } else {
	ZqFillPolygon(canvas, p, 7, display, drawable, gc, nullptr);
    }
}

void ArcDisplay(Zq_Canvas *canvas, Zq_Item *item, Display *display, Drawable drawable, int x,
	int y, int bandWidth, int bandHeight)
{
    ZqArcShape *arc = AsArc(item);
    double width = ZqItemLookWidth(canvas, item, &arc->outline, true);
    int dashCount = ZqItemLookDash(canvas, item, &arc->outline)->number;
    Pixmap stipple = ZqItemPickLook(canvas, item, arc->stipple, arc->activeStipple,
	    arc->disabledStipple);
    short x1, y1, x2, y2;
    Zq_CanvasDrawableCoords(canvas, arc->box[0], arc->box[1], &x1, &y1);
    Zq_CanvasDrawableCoords(canvas, arc->box[2], arc->box[3], &x2, &y2);
    // The sizes are passed on as unsigned differences, so each side is kept at 1 pixel or more.
    if (x2 <= x1) {
	x2 = static_cast<short>(x1 + 1);
    }
    if (y2 <= y1) {
	y2 = static_cast<short>(y1 + 1);
    }
    // X takes angles in 64ths of a degree: 90 degrees are 5760. A tiny extent can come out as 0,
    // and then fill and rim are skipped.
    int s = ZqTrunc(arc->start * 64 + 0.5), e = ZqTrunc(arc->extent * 64 + 0.5);
    if (arc->fillContext != nullptr && e != 0) {
	const int band[4] = {x, y, bandWidth, bandHeight};
	ArcDrawFill(canvas, arc, display, drawable, stipple, x1, y1, x2, y2, s, e, band);
    }
    if (arc->outline.gc != nullptr) {
	// Adapts the shared outline context to the item's present look. The reset at the end must
	// follow on every path once this has run.
	Zq_ChangeOutlineGC(canvas, item, &arc->outline);
	/* A rim drawn as paths takes the angles as they are, not in the
	 * server's 64ths of a degree, so that it meets the straight edges. */
	bool drawn = e == 0
		|| ZqDrawOutlineEllipse(canvas, item, &arc->outline, display, drawable, arc->box,
			arc->start, arc->extent, x, y, bandWidth, bandHeight);
	if (!drawn) {
	    XDrawArc(display, drawable, arc->outline.gc, x1, y1,
		    static_cast<unsigned>(x2 - x1), static_cast<unsigned>(y2 - y1), s, e);
	}
	// The edges do not depend on the extent, so even an arc of extent 0 shows its straight lines.
	if (arc->style != ARC) {
	    const int band[4] = {x, y, bandWidth, bandHeight};
	    ArcDrawEdges(canvas, item, arc, display, drawable, width, dashCount, band);
	}
	Zq_ResetOutlineGC(canvas, item, &arc->outline);
    }
}

/* ---- Point and area tests ------------------------------------------------------ */

/* Reduces an angle into [0, 360) as the configure pass does for -start. */
double ReduceAngle(double angle)
{
    angle = fmod(angle, 360.0);
    return angle < 0 ? angle + 360 : angle;
}

// Returns the distance from the point to the arc, 0 when it is on it or in a part that counts as
// filled. It takes the nearest of the straight edges and, where the point's angle lies in the
// arc's range, the oval.
double ArcPoint(Zq_Canvas *canvas, Zq_Item *item, double *point)
{
    ZqArcShape *arc = AsArc(item);
    double width = ZqItemLookWidth(canvas, item, &arc->outline, false);
    double *box = arc->box, *p = arc->outlinePoints;
    double mid[2] = {(box[0] + box[2]) / 2, (box[1] + box[3]) / 2};
    double w = box[2] - box[0], h = box[3] - box[1];
    // Dividing by the box's sides turns the oval into a circle, so phi is measured like -start.
    // For box 0 0 100 50 the corner (100, 0) gives 45 degrees, though its true direction from the
    // centre is flatter. A flat side counts as 0.
    double t1 = h != 0 ? (point[1] - mid[1]) / h : 0;
    double t2 = w != 0 ? (point[0] - mid[0]) / w : 0;
    double phi = (t1 == 0 && t2 == 0) ? 0 : atan2(t1, t2) * -180 / kPi;
    double diff = ReduceAngle(phi - arc->start);
    // As diff lies in [0, 360), a negative extent is compared one turn lower: with start 0 and
    // extent -90, an angle of 300 is in range because -60 >= -90.
    bool inRange = diff <= arc->extent || (arc->extent < 0 && diff - 360 >= arc->extent);

    if (arc->style == ARC) {
	if (inRange) {
	    return ZqOvalToPoint(box, width, 0, point);
	}
	// Beyond the ends of an open arc, the nearer end point is the closest part.
	double d1 = hypot(point[0] - arc->startPos[0], point[1] - arc->startPos[1]);
	double d2 = hypot(point[0] - arc->endPos[0], point[1] - arc->endPos[1]);
	return d1 < d2 ? d1 : d2;
    }
    // An arc with neither fill nor outline counts as filled, so it can still be hit inside.
    bool filled = arc->fillContext != nullptr || arc->outline.gc == nullptr;
    if (arc->outline.gc == nullptr) {
	width = 0;
    }
    double dist;
    if (arc->style == PIESLICE) {
	if (width > 1) {
	    dist = std::min(ZqPolygonToPoint(p, 6, point), ZqPolygonToPoint(p + 12, 7, point));
	} else {
	    dist = std::min(ZqLineToPoint(mid, arc->startPos, point),
		    ZqLineToPoint(mid, arc->endPos, point));
	}
	if (inRange) {
	    dist = std::min(dist, ZqOvalToPoint(box, width, filled, point));
	}
	return dist;
    }
    dist = width > 1 ? ZqPolygonToPoint(p, 7, point)
		     : ZqLineToPoint(arc->startPos, arc->endPos, point);
    double triangle[8] = {mid[0], mid[1], arc->startPos[0], arc->startPos[1],
	    arc->endPos[0], arc->endPos[1], mid[0], mid[1]};
    // The triangle of centre, start and end is what separates a chord's area from a pieslice's: an
    // arc above 180 degrees includes it, a shorter one leaves it out.
    double tri = ZqPolygonToPoint(triangle, 4, point);
    bool wide = arc->extent < -180 || arc->extent > 180;
    if (inRange) {
	// In a shorter arc, a point inside the triangle lies between the centre and the chord and so
	// outside the item; only its distance to the chord counts.
	if (wide || tri > 0) {
	    dist = std::min(dist, ZqOvalToPoint(box, width, filled, point));
	}
    } else if (wide && filled && tri < dist) {
	dist = tri;
    }
    return dist;
}

/* Whether an angle (degrees, measured as the arc's) lies in the arc's range. */
bool AngleInArc(double theta, double start, double extent)
{
    // The angle becomes a counter-clockwise distance from start: with start 270, an angle of -30
    // becomes -300 and then 60, which extent 90 covers.
    theta -= start;
    while (theta > 360) {
	theta -= 360;
    }
    while (theta < 0) {
	theta += 360;
    }
    return extent >= 0 ? theta <= extent : theta - 360 >= extent;
}

/* Whether the oval (centred at the origin) crosses the horizontal segment within the arc. */
bool ArcCrossesHorizontal(double x1, double x2, double y, double rx, double ry, double start,
	double extent)
{
    // Scaled by the radii, the oval is the unit circle. With rx 50, ry 25 and y 15, ty is 0.6 and
    // tx 0.8, so the line meets the oval at x = 40 and x = -40; a ty beyond 1 means no meeting.
    double ty = y / ry;
    if (1 - ty * ty < 0) {
	return false;
    }
    double tx = sqrt(1 - ty * ty);
    double x = rx * tx;
    if (x >= x1 && x <= x2) {
	if (tx == 0 && ty == 0) {
	    return true;
	}
	// The factor turns radians into degrees and flips the sign, because y grows downwards here and
	// the arc's angles go the other way.
	if (AngleInArc(atan2(ty, tx) * -57.29577951308232, start, extent)) {
	    return true;
	}
    }
    if (-x >= x1 && -x <= x2) {
	if (AngleInArc(atan2(ty, -tx) * -57.29577951308232, start, extent)) {
	    return true;
	}
    }
    return false;
}

/* The same for a vertical segment, with strict bounds. */
bool ArcCrossesVertical(double x, double y1, double y2, double rx, double ry, double start,
	double extent)
{
    double tx = x / rx;
    if (1 - tx * tx < 0) {
	return false;
    }
    double ty = sqrt(1 - tx * tx);
    double y = ry * ty;
    // A crossing exactly at a corner of the rectangle is left to the horizontal edges, whose
    // bounds are inclusive.
    if (y > y1 && y < y2) {
	if (tx == 0 && ty == 0) {
	    return true;
	}
	if (AngleInArc(atan2(ty, tx) * -57.29577951308232, start, extent)) {
	    return true;
	}
    }
    if (-y > y1 && -y < y2) {
	if (AngleInArc(atan2(-ty, tx) * -57.29577951308232, start, extent)) {
	    return true;
	}
    }
    return false;
}

// Tries the four sides of the rectangle, given relative to the oval's centre: top, bottom, left
// and right.
bool ArcEdgeCrosses(const double t[4], double rx, double ry, double start, double extent)
{
    return ArcCrossesHorizontal(t[0], t[2], t[1], rx, ry, start, extent)
	    || ArcCrossesHorizontal(t[0], t[2], t[3], rx, ry, start, extent)
	    || ArcCrossesVertical(t[0], t[1], t[3], rx, ry, start, extent)
	    || ArcCrossesVertical(t[2], t[1], t[3], rx, ry, start, extent);
}

/* Whether the straight edges (tested against the untranslated rectangle) touch it. */
bool ArcEdgesTouch(ZqArcShape *arc, double width, double *rect)
{
    // The edge points are stored in canvas coordinates, so they are compared with the rectangle as
    // given, not with the one moved to the centre.
    double *p = arc->outlinePoints;
    if (arc->style == CHORD) {
	int r = width >= 1 ? ZqPolygonToArea(p, 7, rect)
			   : ZqLineToArea(arc->startPos, arc->endPos, rect);
	return r != -1;
    }
    if (arc->style == PIESLICE) {
	if (width >= 1) {
	    return ZqPolygonToArea(p, 6, rect) != -1 || ZqPolygonToArea(p + 12, 7, rect) != -1;
	}
	double mid[2] = {(arc->box[0] + arc->box[2]) / 2, (arc->box[1] + arc->box[3]) / 2};
	return ZqLineToArea(mid, arc->startPos, rect) != -1
		|| ZqLineToArea(mid, arc->endPos, rect) != -1;
    }
    return false;
}

// Returns 1 when the arc lies inside the rectangle, 0 when they overlap and -1 when they are
// apart. The tests go from cheap to costly, and each relies on the earlier ones having decided
// nothing.
int ArcArea(Zq_Canvas *canvas, Zq_Item *item, double *rect)
{
    ZqArcShape *arc = AsArc(item);
    double width = arc->outline.gc == nullptr
	    ? 0
	    : ZqItemLookWidth(canvas, item, &arc->outline, false);
    double mx = (arc->box[0] + arc->box[2]) / 2, my = (arc->box[1] + arc->box[3]) / 2;
    double t[4] = {rect[0] - mx, rect[1] - my, rect[2] - mx, rect[3] - my};
    // The radii reach to the outer side of the outline, half its width beyond the box.
    double rx = (arc->box[2] - mx) + width / 2, ry = (arc->box[3] - my) + width / 2;
    double a = arc->start * -0.017453292519943295;
    double b = a + arc->extent * -0.017453292519943295;
    // At most seven points are added: two ends, the centre and four extremes.
    double pts[8][2];
    int n = 0;
    auto add = [&](double x, double y) { pts[n][0] = x; pts[n][1] = y; n++; };
    add(rx * cos(a), ry * sin(a));
    add(rx * cos(b), ry * sin(b));
    if (arc->style == PIESLICE && arc->extent < 180) {
	add(0, 0);
    }
    const double axis[4][2] = {{rx, 0}, {0, -ry}, {-rx, 0}, {0, ry}};
    for (int i = 0; i < 4; i++) {
	if (ArcReachesAxis(arc, 90.0 * i)) {
	    add(axis[i][0], axis[i][1]);
	}
    }
    int inside = 0;
    for (int i = 0; i < n; i++) {
	if (pts[i][0] > t[0] && pts[i][0] < t[2] && pts[i][1] > t[1] && pts[i][1] < t[3]) {
	    inside++;
	}
    }
    // These points bound the arc, so all of them inside means that it is wholly inside, and some
    // inside means an overlap. With none inside, the outlines may still cross, which the tests
    // below look for.
    if (inside != 0 && inside != n) {
	return 0;
    }
    if (inside == n) {
	return 1;
    }
    if (ArcEdgesTouch(arc, width, rect)) {
	return 0;
    }
    if (ArcEdgeCrosses(t, rx, ry, arc->start, arc->extent)) {
	return 0;
    }
    // A rim without a fill is a ring, so a rectangle in its hollow may touch only the inner side,
    // one full width further in.
    if (arc->fillContext == nullptr && width > 1
	    && ArcEdgeCrosses(t, rx - width, ry - width, arc->start, arc->extent)) {
	return 0;
    }
    double corner[2] = {rect[0], rect[1]};
    // With no edge crossed, the rectangle lies either wholly within the arc's area or wholly
    // outside it, so a single corner settles the matter.
    return ArcPoint(canvas, item, corner) == 0 ? 0 : -1;
}

/* ---- PostScript ---------------------------------------------------------------- */

/* Appends the output of a PostScript function called with a clean result. */
template <typename F>
void AppendPs(Tcl_Interp *interp, Tcl_Obj *buffer, F &&call)
{
    // The helpers leave their output in the interpreter's result, so it is emptied first and then
    // collected into the buffer.
    Tcl_ResetResult(interp);
    call();
    Tcl_AppendObjToObj(buffer, Tcl_GetObjResult(interp));
}

void ArcPsFillOrClip(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Obj *buffer, ZqColor *color,
	Pixmap stipple)
{
    AppendPs(interp, buffer, [&] { Zq_CanvasPsColor(interp, canvas, color); });
    if (stipple != None) {
	Tcl_AppendToObj(buffer, "clip ", -1);
	AppendPs(interp, buffer, [&] { Zq_CanvasPsStipple(interp, canvas, stipple); });
    } else {
	Tcl_AppendToObj(buffer, "fill\n", -1);
    }
}

int ArcPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, int)
{
    ZqArcShape *arc = AsArc(item);
    const double *box = arc->box;
    double Y1 = Zq_CanvasPsY(canvas, box[1]), Y2 = Zq_CanvasPsY(canvas, box[3]);
    // The PostScript arc operator runs counter-clockwise from its first angle, so the smaller one
    // goes first: start 90 with extent -60 is written as 30 to 90.
    double ang1 = std::min(arc->start, arc->start + arc->extent);
    double ang2 = std::max(arc->start, arc->start + arc->extent);
    const Zq_Outline &o = arc->outline;
    ZqColor *color = ZqItemPickLook(canvas, item, o.outlineColor, o.activeOutlineColor,
	    o.disabledOutlineColor);
    Pixmap stipple = ZqItemPickLook(canvas, item, o.outlineStipple, o.activeOutlineStipple,
	    o.disabledOutlineStipple);
    ZqColor *fillColor = ZqItemPickLook(canvas, item, arc->fill, arc->activeFill,
	    arc->disabledFill);
    Pixmap fillStipple = ZqItemPickLook(canvas, item, arc->stipple, arc->activeStipple,
	    arc->disabledStipple);

    Tcl_Obj *buffer = Tcl_NewObj();
    Tcl_IncrRefCount(buffer);
    // The result built up so far is set aside while the helpers overwrite it, and restored at the
    // end before the buffer is appended.
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    char text[400];
    // Leaves the current matrix on the PostScript stack and scales a unit circle to the oval. The
    // setmatrix after each path puts it back before painting, so the pen is not stretched along
    // with the oval.
    snprintf(text, sizeof(text), "matrix currentmatrix\n%.15g %.15g translate %.15g %.15g scale\n",
	    (box[0] + box[2]) / 2, (Y1 + Y2) / 2, (box[2] - box[0]) / 2, (Y1 - Y2) / 2);
    if (arc->fillContext != nullptr) {
	Tcl_AppendToObj(buffer, text, -1);
	// Starting at the centre makes closepath form a pieslice; without it the path closes along the
	// chord.
	if (arc->style != CHORD) {
	    Tcl_AppendToObj(buffer, "0 0 moveto ", -1);
	}
	Tcl_AppendPrintfToObj(buffer, "0 0 1 %.15g %.15g arc closepath\nsetmatrix\n", ang1, ang2);
	AppendPs(interp, buffer, [&] { Zq_CanvasPsColor(interp, canvas, fillColor); });
	if (fillStipple != None) {
	    Tcl_AppendToObj(buffer, "clip ", -1);
	    AppendPs(interp, buffer, [&] { Zq_CanvasPsStipple(interp, canvas, fillStipple); });
	    // Stippling has narrowed the clip to the fill, which would cut off the outline that
	    // follows.
	    if (o.gc != nullptr) {
		Tcl_AppendToObj(buffer, "grestore gsave\n", -1);
	    }
	} else {
	    Tcl_AppendToObj(buffer, "fill\n", -1);
	}
    }
    if (o.gc != nullptr) {
	Tcl_AppendToObj(buffer, text, -1);
	Tcl_AppendPrintfToObj(buffer, "0 0 1 %.15g %.15g arc\nsetmatrix\n0 setlinecap\n", ang1, ang2);
	AppendPs(interp, buffer, [&] { Zq_CanvasPsOutline(canvas, item, &arc->outline); });
	if (arc->style != ARC) {
	    Tcl_AppendToObj(buffer, "grestore gsave\n", -1);
	    double *p = arc->outlinePoints;
	    // A pieslice writes its first edge here and moves p on to the second; the shared call
	    // below then writes 7 points for either style.
	    if (arc->style == PIESLICE) {
		AppendPs(interp, buffer, [&] { Zq_CanvasPsPath(interp, canvas, p, 6); });
		ArcPsFillOrClip(interp, canvas, buffer, color, stipple);
		Tcl_AppendToObj(buffer, "grestore gsave\n", -1);
		p += 12;
	    }
	    AppendPs(interp, buffer, [&] { Zq_CanvasPsPath(interp, canvas, p, 7); });
	    ArcPsFillOrClip(interp, canvas, buffer, color, stipple);
	}
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_AppendObjToObj(Tcl_GetObjResult(interp), buffer);
    Tcl_DecrRefCount(buffer);
    return TCL_OK;
}

/* ---- Transforms and delete ------------------------------------------------------ */

void ArcScale(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY, double scaleX,
	double scaleY)
{
    ZqArcShape *arc = AsArc(item);
    for (int i = 0; i < 4; i += 2) {
	arc->box[i] = ZqScaleCoord(originX, scaleX, arc->box[i]);
	arc->box[i + 1] = ZqScaleCoord(originY, scaleY, arc->box[i + 1]);
    }
    // The angles stay as they are. A negative scale leaves the corners swapped, and this call puts
    // them in order as well as moving the points derived from the box.
    ArcComputeGeometry(canvas, arc);
}

void ArcTranslate(Zq_Canvas *canvas, Zq_Item *item, double deltaX, double deltaY)
{
    ZqArcShape *arc = AsArc(item);
    arc->box[0] += deltaX;
    arc->box[2] += deltaX;
    arc->box[1] += deltaY;
    arc->box[3] += deltaY;
    ArcComputeGeometry(canvas, arc);
}

void ArcRotate(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY, double angle)
{
    ZqArcShape *arc = AsArc(item);
    // Only the centre travels round the origin. The oval keeps its size, stays parallel to the
    // axes and keeps its start angle, since the record has no field for a tilted oval.
    double cx = (arc->box[0] + arc->box[2]) / 2, cy = (arc->box[1] + arc->box[3]) / 2;
    double nx = cx, ny = cy;
    ZqRotatePoint(originX, originY, sin(angle), cos(angle), &nx, &ny);
    ArcTranslate(canvas, item, nx - cx, ny - cy);
}

// Also cleans up after a failed ArcCreate, so each resource may be missing and is tested first.
// Fields are cleared once released.
void ArcDelete(Zq_Canvas *, Zq_Item *item, Display *display)
{
    ZqArcShape *arc = AsArc(item);
    Zq_DeleteOutline(display, &arc->outline);
    if (arc->outlinePoints != nullptr) {
	Tcl_Free(arc->outlinePoints);
	arc->outlinePoints = nullptr;
    }
    for (ZqColor **color : {&arc->fill, &arc->activeFill, &arc->disabledFill}) {
	if (*color != nullptr) {
	    Zq_FreeColor(*color);
	    *color = nullptr;
	}
    }
    for (Pixmap *bitmap : {&arc->stipple, &arc->activeStipple, &arc->disabledStipple}) {
	if (*bitmap != None) {
	    Zq_FreeBitmap(display, *bitmap);
	    *bitmap = None;
	}
    }
    if (arc->fillContext != nullptr) {
	Zq_FreeGC(display, arc->fillContext);
	arc->fillContext = nullptr;
    }
}

} // namespace

// The entries are matched by position, so their order must follow the declaration of Zq_ItemType.
// The null entries are operations that the arc does not supply.
Zq_ItemType zqArcType = {
	"arc",
	sizeof(ZqArcShape),
	ArcCreate,
	arcConfigSpecs,
	ArcConfigure,
	ArcCoords,
	ArcDelete,
	ArcDisplay,
	0,
	ArcPoint,
	ArcArea,
	ArcPostscript,
	ArcScale,
	ArcTranslate,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	ArcRotate,
	{nullptr, nullptr, nullptr},
};
