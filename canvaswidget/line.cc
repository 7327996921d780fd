/*
 * line.cc --
 *
 *	The canvas item type "line": an open poly-line (one point draws a dot)
 *	with width, caps and joins, arrowheads at either end, smoothing into
 *	curves, and point-by-point editing through insert, dchars and index
 *	that redraws only the touched segments.
 *
 *	Sections: record and options; arrowheads and bounds; create, coords,
 *	configure; display; point and area tests; index, insert, dchars;
 *	PostScript; transforms and delete.
 */

#include "canvas.h"
#include "canvas_util.h"
#include "canvas_shapes.h"
#include "item_look.h"
#include "../core/errors.h"
#include "../core/x_limits.h"
#include "../core/value_objs.h"
#include "../core/widget_utils.h"
#include "../resources/poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The values double as indexes into the names table of LineArrowParse, which stores its loop index
// straight into the record, so both orders must stay the same.
enum ArrowMode {
    ARROW_NONE = 0,
    ARROW_FIRST = 1,
    ARROW_LAST = 2,
    ARROW_BOTH = 3
};

/* The item record: the header, the stroke, then the line's own fields. */
struct ZqLineShape {
    // Must stay the first member: AsLine casts the header's address to the whole record, and the
    // -state option uses its offset within Zq_Item with nothing added.
    Zq_Item header;
    Zq_Outline outline;
    Zq_Canvas *canvas; /* the canvas, for -arrowshape distances */
    // Counts points, not numbers; xy holds two doubles for each point.
    Tcl_WideInt pointCount;
    double *xy; /* end points moved back under arrowheads */
    int capStyle;
    int joinStyle;
    GC arrowContext; /* the stroke context with line width 0 */
    int arrow;
    // Neck and trail are distances back from the tip along the line, flare the distance sideways
    // beyond the stroke's edge. One option sets all three, and ParseArrowShape accepts just the
    // offset of arrowNeck.
    float arrowNeck, arrowTrail, arrowFlare;
    double *firstArrow; /* 6 points, point 0 and 5 the tip, or null */
    // Same layout as firstArrow. While such a polygon exists, its point 0 holds the true end
    // point, because the one in xy has been moved back.
    double *lastArrow;
    // Null means straight segments.
    const Zq_SmoothMethod *smooth;
    int splineSteps;
};

ZqLineShape *AsLine(Zq_Item *item)
{
    return reinterpret_cast<ZqLineShape *>(item);
}

// Accepts a non-empty prefix of a name: "fi" matches "first" at index 1, which is ARROW_FIRST. The
// four names start with different letters, so one letter is enough. A null or empty value means
// none.
int LineArrowParse(void *, Tcl_Interp *interp, Zq_Window *, const char *value, char *record,
	Tcl_Size offset)
{
    int *arrowPtr = reinterpret_cast<int *>(record + offset);
    *arrowPtr = ARROW_NONE;
    if (value == nullptr || *value == '\0') {
	return TCL_OK;
    }
    static const char *const names[] = {"none", "first", "last", "both"};
    size_t length = strlen(value);
    for (int i = 0; i < 4; i++) {
	if (length <= strlen(names[i]) && strncmp(value, names[i], length) == 0) {
	    *arrowPtr = i;
	    return TCL_OK;
	}
    }
    ZqSetError(interp, {"ZQ", "CANVAS", "ARROW"},
	    "bad arrow spec \"%s\": must be none, first, last, or both", value);
    return TCL_ERROR;
}

// Returns string constants, so the free procedure is left untouched.
const char *LineArrowPrint(void *, Zq_Window *, char *record, Tcl_Size offset, Tcl_FreeProc **)
{
    switch (*reinterpret_cast<int *>(record + offset)) {
    case ARROW_FIRST: return "first";
    case ARROW_LAST: return "last";
    case ARROW_BOTH: return "both";
    default: return "none";
    }
}

// Reads all three numbers into locals and stores them only when each one is good, so a bad value
// leaves the old shape whole. The distances are read through line->canvas, which LineCreate
// therefore sets before it configures.
int ParseArrowShape(void *, Tcl_Interp *interp, Zq_Window *, const char *value, char *record,
	Tcl_Size offset)
{
    if (offset != static_cast<Tcl_Size>(offsetof(ZqLineShape, arrowNeck))) {
	Tcl_Panic("ParseArrowShape received bogus offset");
    }
    ZqLineShape *line = reinterpret_cast<ZqLineShape *>(record);
    Tcl_Size count = 0;
    const char **elems = nullptr;
    double a = 0, b = 0, c = 0;
    // The chain stops at the first failure, so elems is indexed only after count is known to be 3.
    bool ok = Tcl_SplitList(interp, value, &count, &elems) == TCL_OK && count == 3
	    && Zq_CanvasGetCoord(interp, line->canvas, elems[0], &a) == TCL_OK
	    && Zq_CanvasGetCoord(interp, line->canvas, elems[1], &b) == TCL_OK
	    && Zq_CanvasGetCoord(interp, line->canvas, elems[2], &c) == TCL_OK;
    // Tcl_SplitList returns the array and its strings in one block, so a single free is enough; it
    // is needed on the path with a wrong count too.
    if (elems != nullptr) {
	Tcl_Free(reinterpret_cast<void *>(elems));
    }
    if (!ok) {
	// Drops the message left by the failed helper, so that the error speaks of the whole shape
	// value.
	Tcl_ResetResult(interp);
	ZqSetError(interp, {"ZQ", "CANVAS", "ARROW_SHAPE"},
		"bad arrow shape \"%s\": must be list with three numbers", value);
	return TCL_ERROR;
    }
    line->arrowNeck = static_cast<float>(a);
    line->arrowTrail = static_cast<float>(b);
    line->arrowFlare = static_cast<float>(c);
    return TCL_OK;
}

const char *LineArrowShapePrint(void *, Zq_Window *, char *record, Tcl_Size,
	Tcl_FreeProc **freeProcPtr)
{
    ZqLineShape *line = reinterpret_cast<ZqLineShape *>(record);
    char a[40], b[40], c[40];
    ZqFormatDouble(a, sizeof(a), "%.5g", line->arrowNeck);
    ZqFormatDouble(b, sizeof(b), "%.5g", line->arrowTrail);
    ZqFormatDouble(c, sizeof(c), "%.5g", line->arrowFlare);
    // Room for the longest case: three strings of at most 39 characters, two spaces and the final
    // null make 3 * 39 + 2 + 1 = 120. TCL_DYNAMIC hands the block to the caller to free.
    char *text = static_cast<char *>(Tcl_Alloc(120));
    snprintf(text, 120, "%s %s %s", a, b, c);
    *freeProcPtr = TCL_DYNAMIC;
    return text;
}

const Zq_CustomOption stateOption = {ZqStateParseProc, ZqStatePrintProc,
	reinterpret_cast<void *>(2)};
const Zq_CustomOption tagsOption = {Zq_CanvasTagsParseProc, Zq_CanvasTagsPrintProc, nullptr};
const Zq_CustomOption dashOption = {ZqCanvasDashParseProc, ZqCanvasDashPrintProc, nullptr};
const Zq_CustomOption offsetOption = {ZqOffsetParseProc, ZqOffsetPrintProc,
	reinterpret_cast<void *>(3)};
const Zq_CustomOption pixelOption = {ZqPixelParseProc, ZqPixelPrintProc, nullptr};
const Zq_CustomOption smoothOption = {ZqSmoothParseProc, ZqSmoothPrintProc, nullptr};
const Zq_CustomOption arrowOption = {LineArrowParse, LineArrowPrint, nullptr};
const Zq_CustomOption arrowShapeOption = {ParseArrowShape, LineArrowShapePrint, nullptr};

#define LINE_OFF(field) offsetof(ZqLineShape, field)
// The stroke is a nested struct, so the offset of a field in the record is the sum of two offsets.
#define OUT_OFF(field) (offsetof(ZqLineShape, outline) + offsetof(Zq_Outline, field))

constexpr int NULL_OK = ZQ_CONFIG_NULL_OK;
constexpr int NO_DEFAULT = ZQ_CONFIG_DONT_SET_DEFAULT;

// Entries with NO_DEFAULT are not filled in by the configuration call, so their starting values
// come from the code in LineCreate. A changed default string, such as "8 10 3", needs the same
// change there.
const Zq_ConfigSpec lineConfigSpecs[] = {
	{ZQ_CONFIG_CUSTOM, "-activedash", "", "", nullptr, OUT_OFF(activeDashes), NULL_OK, &dashOption},
	{ZQ_CONFIG_COLOR, "-activefill", "", "", nullptr, OUT_OFF(activeOutlineColor), NULL_OK, nullptr},
	{ZQ_CONFIG_BITMAP, "-activestipple", "", "", nullptr, OUT_OFF(activeOutlineStipple), NULL_OK,
		nullptr},
	{ZQ_CONFIG_CUSTOM, "-activewidth", "", "", "0.0", OUT_OFF(activeLineWidth), NO_DEFAULT,
		&pixelOption},
	{ZQ_CONFIG_CUSTOM, "-arrow", "", "", "none", LINE_OFF(arrow), NO_DEFAULT, &arrowOption},
	{ZQ_CONFIG_CUSTOM, "-arrowshape", "", "", "8 10 3", LINE_OFF(arrowNeck), NO_DEFAULT,
		&arrowShapeOption},
	{ZQ_CONFIG_CAP_STYLE, "-capstyle", "", "", "butt", LINE_OFF(capStyle), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_COLOR, "-fill", "", "", "#000000", OUT_OFF(outlineColor), NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-dash", "", "", nullptr, OUT_OFF(dashes), NULL_OK, &dashOption},
	{ZQ_CONFIG_PIXELS, "-dashoffset", "", "", "0", OUT_OFF(dashOffsetValue),
		ZQ_CONFIG_OBJS | ZQ_CONFIG_NEG_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disableddash", "", "", nullptr, OUT_OFF(disabledDashes), NULL_OK,
		&dashOption},
	{ZQ_CONFIG_COLOR, "-disabledfill", "", "", nullptr, OUT_OFF(disabledOutlineColor), NULL_OK,
		nullptr},
	{ZQ_CONFIG_BITMAP, "-disabledstipple", "", "", nullptr, OUT_OFF(disabledOutlineStipple),
		NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-disabledwidth", "", "", "0.0", OUT_OFF(disabledLineWidth), NO_DEFAULT,
		&pixelOption},
	{ZQ_CONFIG_JOIN_STYLE, "-joinstyle", "", "", "round", LINE_OFF(joinStyle), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_CUSTOM, "-offset", "", "", "0,0", OUT_OFF(stippleOffset), NO_DEFAULT, &offsetOption},
	{ZQ_CONFIG_CUSTOM, "-smooth", "", "", "0", LINE_OFF(smooth), NO_DEFAULT, &smoothOption},
	{ZQ_CONFIG_INT, "-splinesteps", "", "", "12", LINE_OFF(splineSteps), NO_DEFAULT, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", nullptr, offsetof(Zq_Item, state), NULL_OK, &stateOption},
	{ZQ_CONFIG_BITMAP, "-stipple", "", "", nullptr, OUT_OFF(outlineStipple), NULL_OK, nullptr},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", nullptr, 0, NULL_OK, &tagsOption},
	{ZQ_CONFIG_CUSTOM, "-width", "", "", "1.0", OUT_OFF(lineWidth), NO_DEFAULT, &pixelOption},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

// Tells what the -arrow option asks for, not whether the polygon exists: a line of one point may
// ask for an arrowhead and have none. Code that reads the polygon tests the pointer as well.
bool HasFirstArrow(const ZqLineShape *line)
{
    return line->arrow == ARROW_FIRST || line->arrow == ARROW_BOTH;
}

bool HasLastArrow(const ZqLineShape *line)
{
    return line->arrow == ARROW_LAST || line->arrow == ARROW_BOTH;
}

/* ---- Arrowheads and bounds --------------------------------------------------- */

/* Puts the unshortened end points back from the arrowheads' tips. */
void RestoreEndPoints(ZqLineShape *line)
{
    // With no points the index of the last one would be -2, before the start of the array.
    if (line->pointCount == 0) {
	return;
    }
    if (line->firstArrow != nullptr) {
	line->xy[0] = line->firstArrow[0];
	line->xy[1] = line->firstArrow[1];
    }
    if (line->lastArrow != nullptr) {
	// Index of the last point's x: 4 for a line of three points.
	Tcl_WideInt last = 2 * (line->pointCount - 1);
	line->xy[last] = line->lastArrow[0];
	line->xy[last + 1] = line->lastArrow[1];
    }
}

// Does not touch xy. When the points are to be kept, RestoreEndPoints must run first, since the
// true ends are lost with the polygons.
void FreeArrowheads(ZqLineShape *line)
{
    Tcl_Free(line->firstArrow);
    Tcl_Free(line->lastArrow);
    line->firstArrow = line->lastArrow = nullptr;
}

/*
 * Builds one arrowhead polygon with its tip at end (an end point of xy,
 * moved back to the arrowhead's base) and its direction from neighbour.
 */
void MakeOneArrowhead(Zq_Canvas *canvas, ZqLineShape *line, double **arrowPtr, double *end,
	const double *neighbour)
{
    // The width of the current look is used, so the arrowhead's sides and the shortening fit the
    // stroke as it was when the arrowhead was made.
    double w = ZqItemLookWidth(canvas, &line->header, &line->outline, false);
    // The small addition keeps c above zero when flare and width are both 0, so that the division
    // for frac is defined.
    double a = line->arrowNeck + 0.001, b = line->arrowTrail + 0.001;
    double c = line->arrowFlare + w / 2 + 0.001;
    double frac = (w / 2) / c;
    // Distance the stroke's end moves back from the tip, so that a wide stroke does not show
    // beside the point. With shape 8 10 3 and width 1, leaving out the 0.001 terms, c is 3.5, frac
    // is 1/7, and backup is 10/7 + 8 * (6/7) / 2, about 4.86.
    double backup = frac * b + a * (1 - frac) / 2;
    // Only a new polygon takes its tip from end. With an existing one, end has already been moved
    // back, so the tip must come from the polygon; otherwise the line would get shorter with each
    // rebuild.
    if (*arrowPtr == nullptr) {
	*arrowPtr = static_cast<double *>(Tcl_Alloc(12 * sizeof(double)));
	(*arrowPtr)[0] = (*arrowPtr)[10] = end[0];
	(*arrowPtr)[1] = (*arrowPtr)[11] = end[1];
    }
    double *p = *arrowPtr;
    double tx = p[0], ty = p[1];
    double dx = tx - neighbour[0], dy = ty - neighbour[1];
    double len = hypot(dx, dy);
    // When both points coincide there is no direction: sine and cosine become 0, all six points
    // fall on the tip and the end stays where it is.
    double cosT = len == 0 ? 0 : dx / len, sinT = len == 0 ? 0 : dy / len;
    // Points 1 and 4 are the barbs, b behind the tip and c to either side. For a tip at (100, 0)
    // reached from the left, with shape 8 10 3 and width 1, they are about (90, -3.5) and (90,
    // 3.5).
    p[2] = tx - b * cosT + c * sinT;
    p[3] = ty - b * sinT - c * cosT;
    p[8] = p[2] - 2 * c * sinT;
    p[9] = p[3] + 2 * c * cosT;
    double vx = tx - a * cosT, vy = ty - a * sinT;
    // Points 2 and 3 lie on the lines from the barbs to the neck, at the place where these are
    // half a stroke width from the axis, so the arrowhead meets the stroke's edges. In the same
    // example they are about (91.7, -0.5) and (91.7, 0.5).
    p[4] = frac * p[2] + (1 - frac) * vx;
    p[5] = frac * p[3] + (1 - frac) * vy;
    p[6] = frac * p[8] + (1 - frac) * vx;
    p[7] = frac * p[9] + (1 - frac) * vy;
    end[0] = tx - backup * cosT;
    end[1] = ty - backup * sinT;
}

// Builds the arrowheads asked for, or reshapes those that exist, and shortens the matching ends of
// xy. Fewer than two points give no direction, so nothing is made then. Arrowheads no longer asked
// for are not removed here; LineConfigure does that.
void LineMakeArrowheads(Zq_Canvas *canvas, ZqLineShape *line)
{
    if (line->pointCount < 2) {
	return;
    }
    double *xy = line->xy;
    if (HasFirstArrow(line)) {
	MakeOneArrowhead(canvas, line, &line->firstArrow, xy, xy + 2);
    }
    if (HasLastArrow(line)) {
	Tcl_WideInt last = 2 * (line->pointCount - 1);
	MakeOneArrowhead(canvas, line, &line->lastArrow, xy + last, xy + last - 2);
    }
}

/* The point an index-form stroke offset anchors to. */
const double *OffsetIndexPoint(const ZqLineShape *line)
{
    // What remains of the flags once the marker bit is cleared is an index into the numbers of xy,
    // not a count of points. The caller makes sure that the line has at least one point.
    Tcl_WideInt index = line->outline.stippleOffset.flags & ~ZQ_OFFSET_INDEX;
    if (index < 0) {
	// An end with an arrowhead is anchored at its tip, as the end in xy has been moved back.
	return (HasFirstArrow(line) && line->firstArrow) ? line->firstArrow : line->xy;
    }
    if (index >= 2 * line->pointCount) {
	if (HasLastArrow(line) && line->lastArrow) {
	    return line->lastArrow;
	}
	return line->xy + 2 * (line->pointCount - 1);
    }
    return line->xy + index;
}

/* Anchors the stroke's stipple offset to the integer box or a point. */
void AnchorStrokeOffset(ZqLineShape *line)
{
    // Reads the item's box, so LineComputeBounds calls this once the points and tips are in the
    // box but before it is widened for the stroke.
    Zq_TSOffset *offset = &line->outline.stippleOffset;
    Zq_Item *item = &line->header;
    if (offset->flags & ZQ_OFFSET_INDEX) {
	const double *p = OffsetIndexPoint(line);
	offset->xoffset = ZqTrunc(p[0] + 0.5);
	offset->yoffset = ZqTrunc(p[1] + 0.5);
	return;
    }
    // Horizontal and vertical anchors are independent; a direction with no flag set keeps the
    // offset it had.
    if (offset->flags & ZQ_OFFSET_LEFT) {
	offset->xoffset = item->x1;
    } else if (offset->flags & ZQ_OFFSET_CENTER) {
	offset->xoffset = (item->x1 + item->x2) / 2;
    } else if (offset->flags & ZQ_OFFSET_RIGHT) {
	offset->xoffset = item->x2;
    }
    if (offset->flags & ZQ_OFFSET_TOP) {
	offset->yoffset = item->y1;
    } else if (offset->flags & ZQ_OFFSET_MIDDLE) {
	offset->yoffset = (item->y1 + item->y2) / 2;
    } else if (offset->flags & ZQ_OFFSET_BOTTOM) {
	offset->yoffset = item->y2;
    }
}

void GrowBox(Zq_Item *item, int amount)
{
    item->x1 -= amount;
    item->y1 -= amount;
    item->x2 += amount;
    item->y2 += amount;
}

/* Includes the arrowheads in use: only their tips, or all six points. */
void IncludeArrowheads(ZqLineShape *line, int pointsEach)
{
    if (HasFirstArrow(line) && line->firstArrow != nullptr) {
	for (int i = 0; i < pointsEach; i++) {
	    ZqIncludePoint(&line->header, line->firstArrow + 2 * i);
	}
    }
    if (HasLastArrow(line) && line->lastArrow != nullptr) {
	for (int i = 0; i < pointsEach; i++) {
	    ZqIncludePoint(&line->header, line->lastArrow + 2 * i);
	}
    }
}

// Builds the box in a fixed order: points and arrow tips, then the stipple anchor, then the
// stroke's width, then miter corners and whole arrowheads. Since the anchor and the box depend on
// points, width, joins and arrowheads, this runs last after a change to them.
void LineComputeBounds(Zq_Canvas *canvas, ZqLineShape *line)
{
    Zq_Item *item = &line->header;
    if (line->pointCount == 0 || ZqItemResolvedState(canvas, item) == ZQ_STATE_HIDDEN) {
	// An empty or hidden line gets this fixed box, and its stipple anchor is left alone.
	item->x1 = item->y1 = item->x2 = item->y2 = -1;
	return;
    }
    double *xy = line->xy;
    item->x1 = item->x2 = ZqTrunc(xy[0]);
    item->y1 = item->y2 = ZqTrunc(xy[1]);
    for (Tcl_WideInt i = 1; i < line->pointCount; i++) {
	ZqIncludePoint(item, xy + 2 * i);
    }
    // The tips must go in here because the ends in xy stop at the arrowheads' bases.
    IncludeArrowheads(line, 1);
    AnchorStrokeOffset(line);
    double width = std::max(line->outline.lineWidth, 1.0);
    // Grows by the full rounded width, not half of it: width 3 adds 3 units on each side. That
    // leaves room for projecting caps.
    GrowBox(item, ZqTrunc(width + 0.5));
    if (line->pointCount == 1) {
	GrowBox(item, 1);
	return;
    }
    // Sharp miter corners reach further than the width added above. A join needs three points, so
    // each run of three neighbours is tried.
    if (line->joinStyle == JoinMiter && line->pointCount >= 3) {
	for (Tcl_WideInt i = 0; i + 2 < line->pointCount; i++) {
	    double m1[2], m2[2];
	    if (ZqGetMiterPoints(xy + 2 * i, xy + 2 * i + 2, xy + 2 * i + 4, width, m1, m2)) {
		ZqIncludePoint(item, m1);
		ZqIncludePoint(item, m2);
	    }
	}
    }
    // All six points are added after the growth, since the barbs may stick out further than the
    // stroke but need no stroke width of their own.
    IncludeArrowheads(line, 6);
    GrowBox(item, 1);
}

/* ---- Create, coords, configure ------------------------------------------------ */

void LineDelete(Zq_Canvas *, Zq_Item *item, Display *display);
int LineConfigure(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags);

// Reports the coordinates as they were given: the first and last pair come from the arrow tips
// where there are arrowheads, as xy holds the shortened ends there.
void SetCoordsResult(Tcl_Interp *interp, ZqLineShape *line)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_WideInt n = 2 * line->pointCount;
    for (Tcl_WideInt i = 0; i < n; i++) {
	double v = line->xy[i];
	if (i < 2 && line->firstArrow != nullptr) {
	    v = line->firstArrow[i];
	} else if (i >= n - 2 && line->lastArrow != nullptr) {
	    // With n = 6 the indexes 4 and 5 become 0 and 1, the x and y of the last arrowhead's tip.
	    v = line->lastArrow[i - (n - 2)];
	}
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(v));
    }
    Tcl_SetObjResult(interp, list);
}

// With no words it reports the coordinates, otherwise it replaces them all. The line changes only
// after every value has been read, so a failure leaves points, arrowheads and box as they were.
int LineCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqLineShape *line = AsLine(item);
    if (objc == 0) {
	SetCoordsResult(interp, line);
	return TCL_OK;
    }
    // A single word is taken as a list, and objc and objv are pointed at its elements: one word
    // "10 10 50 50" goes on as four values.
    if (objc == 1 && Tcl_ListObjGetElements(interp, objv[0], &objc, const_cast<Tcl_Obj ***>(&objv)) != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc & 1) {
	ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", "LINE"},
		"wrong # coordinates: expected an even number, got %td",
		static_cast<ptrdiff_t>(objc));
	return TCL_ERROR;
    }
    // At least two points are needed here. A line of a single point can still come about through
    // LineDChars or LineInsert.
    if (objc < 4) {
	ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", "LINE"},
		"wrong # coordinates: expected at least 4, got %td", static_cast<ptrdiff_t>(objc));
	return TCL_ERROR;
    }
    /* Parse into a new array so that a bad value keeps the old coordinates. */
    double *values = static_cast<double *>(Tcl_Alloc(objc * sizeof(double)));
    for (Tcl_Size i = 0; i < objc; i++) {
	if (Zq_CanvasGetCoordFromObj(interp, canvas, objv[i], &values[i]) != TCL_OK) {
	    Tcl_Free(values);
	    return TCL_ERROR;
	}
    }
    Tcl_Free(line->xy);
    line->xy = values;
    line->pointCount = objc / 2;
    // The ends are not restored first, because the old array is gone. The old polygons must go all
    // the same: MakeOneArrowhead would otherwise keep their tips instead of taking the new end
    // points.
    FreeArrowheads(line);
    if (line->arrow != ARROW_NONE) {
	LineMakeArrowheads(canvas, line);
    }
    LineComputeBounds(canvas, line);
    return TCL_OK;
}

// Gives each field a value before anything can fail, because a failure calls LineDelete, which
// frees the pointers it finds in the record.
int LineCreate(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    ZqLineShape *line = AsLine(item);
    Zq_CreateOutline(&line->outline);
    line->canvas = canvas;
    line->pointCount = 0;
    line->xy = nullptr;
    line->capStyle = CapButt;
    line->joinStyle = JoinRound;
    line->arrowContext = nullptr;
    line->arrow = ARROW_NONE;
    line->arrowNeck = 8;
    line->arrowTrail = 10;
    line->arrowFlare = 3;
    line->firstArrow = line->lastArrow = nullptr;
    line->smooth = nullptr;
    line->splineSteps = 12;
    // Number of leading words that are coordinates; the rest are options and go to LineConfigure.
    Tcl_Size split = ZqShapeCoordWordCount(objc, objv, 1);
    // Coordinates come first, so that LineConfigure finds points to build arrowheads on. The arrow
    // mode is still none while LineCoords runs here.
    if (LineCoords(interp, canvas, item, split, objv) != TCL_OK
	    || LineConfigure(interp, canvas, item, objc - split, objv + split, 0) != TCL_OK) {
	LineDelete(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

// Makes the two graphics contexts from the same values, differing only in line width. A zero mask
// means that there is nothing to draw: both contexts become null, and LineDisplay returns early on
// that.
void LineMakeContexts(Zq_Canvas *canvas, ZqLineShape *line)
{
    Zq_Window *win = Zq_CanvasZqwin(canvas);
    XGCValues values;
    unsigned long mask = Zq_ConfigOutlineGC(&values, canvas, &line->header, &line->outline);
    GC stroke = nullptr, arrow = nullptr;
    if (mask != 0) {
	// With an arrowhead the cap style is left out, so the stroke keeps X's default butt cap and
	// does not reach forward into the arrowhead from its shortened end.
	if (line->arrow == ARROW_NONE) {
	    values.cap_style = line->capStyle;
	    mask |= GCCapStyle;
	}
	values.join_style = line->joinStyle;
	mask |= GCJoinStyle;
	stroke = Zq_GetGC(win, mask, &values);
	// Arrowheads are filled as polygons; the context for them has line width 0, as their size
	// already takes the stroke's width into account.
	values.line_width = 0;
	arrow = Zq_GetGC(win, mask, &values);
    }
    if (line->outline.gc != nullptr) {
	Zq_FreeGC(win->display, line->outline.gc);
    }
    if (line->arrowContext != nullptr) {
	Zq_FreeGC(win->display, line->arrowContext);
    }
    line->outline.gc = stroke;
    line->arrowContext = arrow;
}

// Applies the options, then brings what depends on them up to date: contexts, spline steps,
// arrowheads and finally the box. If the options are refused, none of these steps runs.
int LineConfigure(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    ZqLineShape *line = AsLine(item);
    if (Zq_ConfigureWidget(interp, Zq_CanvasZqwin(canvas), lineConfigSpecs, objc, objv, line,
		flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    const Zq_Outline &o = line->outline;
    // The look changes with the pointer only when an active value is set. The active width counts
    // just when it is larger than the normal one, the same rule as in ZqItemLookWidth.
    if (o.activeLineWidth > o.lineWidth || o.activeDashes.number != 0
	    || o.activeOutlineColor != nullptr || o.activeOutlineStipple != None) {
	item->redrawFlags |= ZQ_ITEM_STATE_DEPENDANT;
    } else {
	item->redrawFlags &= ~ZQ_ITEM_STATE_DEPENDANT;
    }
    LineMakeContexts(canvas, line);
    // Keeps the number of curve steps between 1 and 100: 0 becomes 1 and 500 becomes 100.
    line->splineSteps = std::clamp(line->splineSteps, 1, 100);
    if (line->pointCount > 0 && ZqItemResolvedState(canvas, item) != ZQ_STATE_HIDDEN) {
	// This end no longer asks for an arrowhead: the tip goes back into xy before the polygon that
	// holds it is freed.
	if (line->firstArrow != nullptr && !HasFirstArrow(line)) {
	    line->xy[0] = line->firstArrow[0];
	    line->xy[1] = line->firstArrow[1];
	    Tcl_Free(line->firstArrow);
	    line->firstArrow = nullptr;
	}
	if (line->lastArrow != nullptr && !HasLastArrow(line)) {
	    Tcl_WideInt last = 2 * (line->pointCount - 1);
	    line->xy[last] = line->lastArrow[0];
	    line->xy[last + 1] = line->lastArrow[1];
	    Tcl_Free(line->lastArrow);
	    line->lastArrow = nullptr;
	}
	// Arrowheads that exist are reshaped around their old tips, which picks up a new shape or
	// width.
	if (line->arrow != ARROW_NONE) {
	    LineMakeArrowheads(canvas, line);
	}
    }
    LineComputeBounds(canvas, line);
    return TCL_OK;
}

/* ---- Display ---------------------------------------------------------------- */

bool IsSmoothed(const ZqLineShape *line)
{
    // Two points have no bend to smooth, so such a line stays straight whatever method is set.
    return line->smooth != nullptr && line->pointCount > 2;
}

/*
 * Point storage for drawing and hit tests: a fixed array for up to 200
 * points (plus the room path clipping may add), the heap beyond.
 */
template <typename T, size_t Fixed>
class PointBuffer {
public:
    // Returns room for count elements without keeping earlier contents. The pointer holds until
    // the next call, so the caller reserves once and then fills.
    T *Reserve(size_t count)
    {
	if (count <= Fixed) {
	    data_ = fixed_;
	} else {
	    heap_.resize(count);
	    data_ = heap_.data();
	}
	return data_;
    }
    T *data() { return data_; }
    int size() const { return size_; }
    // The size counts points and is set apart from the room: CanvasPoints reserves two doubles for
    // each point, so 400 fixed doubles serve 200 points.
    void SetSize(int size) { size_ = size; }

private:
    T fixed_[Fixed];
    std::vector<T> heap_;
    // Points into the object itself while the fixed array is in use. A copied buffer would still
    // point at the first one's array, so buffers are passed by reference.
    T *data_ = fixed_;
    int size_ = 0;
};

using CanvasPoints = PointBuffer<double, 400>;
using DrawablePoints = PointBuffer<XPoint, 3 * 200 + 8>;

/* Fills the buffer with the smoothed curve as canvas points, or the points themselves. */
void LineCanvasPoints(Zq_Canvas *canvas, ZqLineShape *line, CanvasPoints &points)
{
    int n = static_cast<int>(line->pointCount);
    if (!IsSmoothed(line)) {
	memcpy(points.Reserve(2 * n), line->xy, 2 * n * sizeof(double));
	points.SetSize(n);
	return;
    }
    // Called without coordinates or output, the method tells how much room to reserve. The second
    // call writes the curve, and its return value becomes the size.
    int count = line->smooth->coordProc(canvas, nullptr, n, line->splineSteps, nullptr, nullptr);
    double *out = points.Reserve(2 * static_cast<size_t>(count));
    points.SetSize(line->smooth->coordProc(canvas, line->xy, n, line->splineSteps, nullptr, out));
}

/* Fills the buffer with the drawable points: the smoothed curve or the clipped path. */
void LineDrawablePoints(Zq_Canvas *canvas, ZqLineShape *line, DrawablePoints &points)
{
    int n = static_cast<int>(line->pointCount);
    if (IsSmoothed(line)) {
	int count = line->smooth->coordProc(canvas, nullptr, n, line->splineSteps, nullptr,
		nullptr);
	XPoint *out = points.Reserve(count);
	points.SetSize(line->smooth->coordProc(canvas, line->xy, n, line->splineSteps, out,
		nullptr));
	return;
    }
    // Clipping may add points, so the room comes from ZqCanvasPathCapacity and the size from what
    // was really written.
    XPoint *out = points.Reserve(ZqCanvasPathCapacity(n));
    points.SetSize(ZqCanvasPathToPoints(canvas, n, line->xy, out));
}

/* Whether the line's drawable points are its canvas points converted one by
 * one: straight, or smoothed by a built-in method. */
bool SmoothedAlike(const ZqLineShape *line)
{
    return !IsSmoothed(line) || ZqSmoothGivesCanvasPath(line->smooth);
}

// Draws the stroke, or a dot for a single point, and then the arrowheads over its ends. The
// contexts are switched to the active or disabled look for the time of drawing and set back at the
// end, so there must be no return between these two steps.
void LineDisplay(Zq_Canvas *canvas, Zq_Item *item, Display *display, Drawable drawable, int x,
	int y, int width, int height)
{
    ZqLineShape *line = AsLine(item);
    if (line->pointCount == 0 || line->outline.gc == nullptr) {
	return;
    }
    double w = ZqItemLookWidth(canvas, item, &line->outline, false);
    // A dashed line of two or more points is drawn from canvas coordinates. That is allowed only
    // where those points and the drawable points follow the same path, which SmoothedAlike tells.
    bool dashedPath = line->pointCount >= 2 && SmoothedAlike(line)
	    && ZqItemLookDash(canvas, item, &line->outline)->number != 0;
    DrawablePoints points;
    if (!dashedPath) {
	LineDrawablePoints(canvas, line, points);
    }
    // When the stroke's context has been given a stipple offset, the arrow context needs the same
    // one, so that the patterns of stroke and arrowheads line up.
    if (Zq_ChangeOutlineGC(canvas, item, &line->outline)) {
	Zq_CanvasSetOffset(canvas, line->arrowContext, &line->outline.stippleOffset);
    }
    GC gc = line->outline.gc;
    if (dashedPath) {
	CanvasPoints path;
	LineCanvasPoints(canvas, line, path);
	ZqDrawOutlineCanvasPath(canvas, item, &line->outline, display, drawable, path.data(),
		path.size(), w, x, y, width, height);
    } else if (points.size() >= 2) {
	ZqDrawOutlinePath(canvas, item, &line->outline, display, drawable, points.data(),
		points.size(), x, y, width, height);
    } else if (points.size() == 1) {
	/* The dot's diameter: at least 1, and within what X draws. */
	unsigned d = ZqXSize(ZqTrunc(w + 0.5));
	// X measures arc angles in 64ths of a degree, so 64 * 360 is the full circle. For d = 5 the
	// circle's box is 6 wide and starts 2 to the left of the point.
	XFillArc(display, drawable, gc, points.data()[0].x - static_cast<int>(d / 2),
		points.data()[0].y - static_cast<int>(d / 2), d + 1, d + 1, 0, 64 * 360);
    }
    if (line->firstArrow != nullptr) {
	ZqFillPolygon(canvas, line->firstArrow, 6, display, drawable, line->arrowContext, nullptr);
    }
    if (line->lastArrow != nullptr) {
	ZqFillPolygon(canvas, line->lastArrow, 6, display, drawable, line->arrowContext, nullptr);
    }
    // Undoes the offset given to the arrow context above, so that it does not carry over into
    // later drawing.
    if (Zq_ResetOutlineGC(canvas, item, &line->outline)) {
	XSetTSOrigin(display, line->arrowContext, 0, 0);
    }
}

/* ---- Point and area tests ------------------------------------------------------ */

/* Distance from the point to a dot of the width at p, or 0 inside. */
double RoundEndDistance(const double *p, const double *point, double w)
{
    // Inside the dot the result is negative: at distance 2 from the centre of a dot of width 6 it
    // is -1. Callers therefore test for d <= 0 or clamp the value.
    return hypot(point[0] - p[0], point[1] - p[1]) - w / 2;
}

/* Distance from the point to the thick poly-line, segment by segment. */
double ThickPathToPoint(const ZqLineShape *line, const double *pts, int n, double w,
	double *point)
{
    double best = 1e36;
    // Set when a miter join could not be formed at the end of a segment; the next segment then
    // starts with square corners and fills the gap as for a bevel join.
    bool bevelled = false;
    // The current segment as a closed polygon: two corners at its start in 0 to 3, two at its end
    // in 4 to 7, and the first corner again in 8 and 9.
    double q[10];
    for (int i = 0; i + 1 < n; i++) {
	const double *pi = pts + 2 * i, *pn = pts + 2 * i + 2;
	// A round cap or round join is a disc of the stroke's width around the segment's starting
	// point.
	if ((line->capStyle == CapRound && i == 0) || (i > 0 && line->joinStyle == JoinRound)) {
	    double d = RoundEndDistance(pi, point, w);
	    if (d <= 0) {
		return 0;
	    }
	    best = std::min(best, d);
	}
	if (i == 0) {
	    // The points are passed in reverse because the corners are wanted at the start of the
	    // segment.
	    ZqGetButtPoints(const_cast<double *>(pn), const_cast<double *>(pi), w,
		    line->capStyle == CapProjecting, q, q + 2);
	} else if (line->joinStyle != JoinMiter || bevelled) {
	    ZqGetButtPoints(const_cast<double *>(pn), const_cast<double *>(pi), w, 0, q, q + 2);
	    // At this moment q holds this segment's start corners and still the end corners of the one
	    // before. Both pairs lie at the same joint, so the polygon covers the wedge between the
	    // segments. The test must come before entries 4 to 7 are overwritten.
	    if (line->joinStyle == JoinBevel || bevelled) {
		q[8] = q[0];
		q[9] = q[1];
		double d = ZqPolygonToPoint(q, 5, point);
		if (d <= 0) {
		    return 0;
		}
		best = std::min(best, d);
		bevelled = false;
	    }
	} else {
	    // A mitered joint shares its corners: the end corners of the last segment become the start
	    // corners of this one. They are swapped so that the outline runs around the segment
	    // instead of crossing itself.
	    q[0] = q[6];
	    q[1] = q[7];
	    q[2] = q[4];
	    q[3] = q[5];
	}
	if (i + 2 == n) {
	    ZqGetButtPoints(const_cast<double *>(pi), const_cast<double *>(pn), w,
		    line->capStyle == CapProjecting, q + 4, q + 6);
	} else if (line->joinStyle != JoinMiter) {
	    ZqGetButtPoints(const_cast<double *>(pi), const_cast<double *>(pn), w, 0, q + 4, q + 6);
	} else if (!ZqGetMiterPoints(const_cast<double *>(pi), const_cast<double *>(pn),
			   const_cast<double *>(pn + 2), w, q + 4, q + 6)) {
	    // No miter for this angle: the segment ends square, and the flag leaves the wedge to the
	    // next round.
	    ZqGetButtPoints(const_cast<double *>(pi), const_cast<double *>(pn), w, 0, q + 4, q + 6);
	    bevelled = true;
	}
	q[8] = q[0];
	q[9] = q[1];
	double d = ZqPolygonToPoint(q, 5, point);
	if (d <= 0) {
	    return 0;
	}
	best = std::min(best, d);
    }
    // The loop puts discs only at the starts of segments, so the round cap at the very last point
    // is handled here.
    if (line->capStyle == CapRound) {
	double d = RoundEndDistance(pts + 2 * (n - 1), point, w);
	if (d <= 0) {
	    return 0;
	}
	best = std::min(best, d);
    }
    return best;
}

// Returns 0 on the line and the distance otherwise; 1e36 stands for out of reach when the line is
// empty or hidden.
double LinePoint(Zq_Canvas *canvas, Zq_Item *item, double *point)
{
    ZqLineShape *line = AsLine(item);
    // Thin lines are tested as if they were at least one unit wide.
    double w = std::max(ZqItemLookWidth(canvas, item, &line->outline, false), 1.0);
    if (line->pointCount == 0 || item->state == ZQ_STATE_HIDDEN) {
	return 1e36;
    }
    if (line->pointCount == 1) {
	return std::max(0.0, RoundEndDistance(line->xy, point, w));
    }
    CanvasPoints pts;
    LineCanvasPoints(canvas, line, pts);
    double best = ThickPathToPoint(line, pts.data(), pts.size(), w, point);
    if (best == 0) {
	return 0;
    }
    // The path ends at the arrowheads' bases, so the heads are tested as polygons of their own.
    for (double *arrow : {HasFirstArrow(line) ? line->firstArrow : nullptr,
		 HasLastArrow(line) ? line->lastArrow : nullptr}) {
	if (arrow != nullptr) {
	    double d = ZqPolygonToPoint(arrow, 6, point);
	    if (d <= 0) {
		return 0;
	    }
	    best = std::min(best, d);
	}
    }
    return best;
}

// Returns -1 when the line is outside the rectangle and 0 when it overlaps; any other value is the
// result that all parts agree on.
int LineArea(Zq_Canvas *canvas, Zq_Item *item, double *rect)
{
    ZqLineShape *line = AsLine(item);
    double w = ZqItemLookWidth(canvas, item, &line->outline, false);
    if (ZqItemResolvedState(canvas, item) == ZQ_STATE_HIDDEN || line->pointCount == 0) {
	return -1;
    }
    if (line->pointCount == 1) {
	// The dot has a diameter of w + 1, like the one LineDisplay draws: width 4 gives a radius of
	// 2.5.
	double half = (w + 1) / 2;
	double oval[4] = {line->xy[0] - half, line->xy[1] - half, line->xy[0] + half,
		line->xy[1] + half};
	return ZqOvalToArea(oval, rect);
    }
    CanvasPoints pts;
    LineCanvasPoints(canvas, line, pts);
    int result = ZqThickPolyLineToArea(pts.data(), pts.size(), std::max(w, 1.0), line->capStyle, line->joinStyle, rect);
    if (result == 0) {
	return 0;
    }
    // An arrowhead that gives another answer than the stroke, such as inside against outside,
    // means that the line as a whole overlaps the edge.
    if (HasFirstArrow(line) && line->firstArrow != nullptr
	    && ZqPolygonToArea(line->firstArrow, 6, rect) != result) {
	return 0;
    }
    if (HasLastArrow(line) && line->lastArrow != nullptr
	    && ZqPolygonToArea(line->lastArrow, 6, rect) != result) {
	return 0;
    }
    return result;
}

/* ---- Index, insert, dchars ------------------------------------------------------ */

int LineIndex(Tcl_Interp *interp, Zq_Canvas *, Zq_Item *item, Tcl_Obj *value,
	Tcl_Size *indexPtr)
{
    ZqLineShape *line = AsLine(item);
    Tcl_WideInt len = 2 * line->pointCount;
    Tcl_WideInt index = 0;
    if (ZqGetIntForIndex(value, len - 1, 1, &index) == TCL_OK) {
	if (index < 0) {
	    index = 0;
	} else if (index > len) {
	    index = len;
	} else {
	    // Rounds down to an even number so that the index names the x of a point: 5 becomes 4. The
	    // upper limit len is even already and stands for the place after the last point.
	    index &= ~static_cast<Tcl_WideInt>(1);
	}
	*indexPtr = index;
	return TCL_OK;
    }
    const char *text = Tcl_GetString(value);
    // The form "@x,y" picks the point nearest to that place. Both numbers must be there with
    // nothing after them; otherwise the text falls through to the error.
    if (text[0] == '@') {
	char *end = nullptr;
	double x = strtod(text + 1, &end);
	if (end != text + 1 && *end == ',') {
	    const char *ys = end + 1;
	    double y = strtod(ys, &end);
	    if (end != ys && *end == '\0') {
		double best = 1e300;
		*indexPtr = 0;
		for (Tcl_WideInt i = 0; i < line->pointCount; i++) {
		    double d = hypot(x - line->xy[2 * i], y - line->xy[2 * i + 1]);
		    // The strict comparison keeps the earlier of two points at the same distance.
		    if (d < best) {
			best = d;
			*indexPtr = 2 * i;
		    }
		}
		return TCL_OK;
	    }
	}
    }
    ZqSetError(interp, {"ZQ", "CANVAS", "ITEM_INDEX", "LINE"}, "bad index \"%s\"", text);
    return TCL_ERROR;
}

/* Rebuilds the arrowheads after an edit (the ends are unshortened first). */
void RemakeArrowheads(Zq_Canvas *canvas, ZqLineShape *line)
{
    // Freeing first makes MakeOneArrowhead take its tips from the ends now in xy. The caller must
    // have run RestoreEndPoints before its edit, or the shortened ends would become the new tips.
    FreeArrowheads(line);
    if (line->arrow != ARROW_NONE) {
	LineMakeArrowheads(canvas, line);
    }
}

/* Grows the box by the arrowheads a partial redraw of [from, to] touches. */
void IncludeTouchedArrowheads(ZqLineShape *line, bool first, bool last)
{
    if (first && line->firstArrow != nullptr) {
	for (int i = 0; i < 6; i++) {
	    ZqIncludePoint(&line->header, line->firstArrow + 2 * i);
	}
    }
    if (last && line->lastArrow != nullptr) {
	for (int i = 0; i < 6; i++) {
	    ZqIncludePoint(&line->header, line->lastArrow + 2 * i);
	}
    }
}

/* Finishes a partial redraw: widens the box and asks the canvas for it. */
void RequestPartialRedraw(Zq_Canvas *canvas, ZqLineShape *line, bool first, bool last)
{
    Zq_Item *item = &line->header;
    IncludeTouchedArrowheads(line, first, last);
    double w = ZqItemLookWidth(canvas, item, &line->outline, false);
    // Adds at least one unit on each side, also for a stroke of width 0.
    GrowBox(item, std::max(ZqTrunc(w + 0.5), 1));
    Zq_CanvasEventuallyRedraw(canvas, item->x1, item->y1, item->x2, item->y2);
}

// False for a straight line, whatever the name.
bool MethodIs(const ZqLineShape *line, const char *name)
{
    return line->smooth != nullptr && strcmp(line->smooth->name, name) == 0;
}

/*
 * Span of numbers an insert of count values before `before` must redraw;
 * false when the whole line is redrawn instead.
 */
bool InsertSpan(const ZqLineShape *line, Tcl_WideInt before, Tcl_WideInt count,
	Tcl_WideInt len, Tcl_WideInt oldPoints, Tcl_WideInt *fromPtr, Tcl_WideInt *spanPtr)
{
    // Positions and spans count numbers, and len is the length after the insert. A straight line
    // needs the new points and one neighbour on each side: two values inserted at 4 give from 2
    // and span 6, which is points 1 to 3. The caller cuts off what lies outside the line.
    if (line->smooth == nullptr) {
	*fromPtr = before - 2;
	*spanPtr = count + 4;
    } else if (MethodIs(line, "true")) {
	Tcl_WideInt span = count + 8 + (before == 0 ? 2 : 0);
	// For an insert after the start, span is count + 8, so this asks whether before equals len -
	// count, that is, whether the values were appended. The curve then changes one point further
	// back.
	if (before == len - span + 8) {
	    *fromPtr = before - 6;
	    span += 2;
	} else {
	    *fromPtr = before - 4;
	}
	*spanPtr = span;
    } else if (MethodIs(line, "raw") && (oldPoints - 1) % 3 == 0 && (count / 2) % 3 == 0) {
	*fromPtr = ((before - 2) / 6) * 6;
	*spanPtr = count + 8;
    } else {
	// Other methods give no local span. Neither does "raw" unless the old line was made of whole
	// curve pieces, 3k + 1 points, and whole groups of three points came in.
	return false;
    }
    return true;
}

// Puts the new numbers before the given position and redraws only the touched part where it can.
// Null, malformed, empty or odd lists change nothing.
void LineInsert(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size before, Tcl_Obj *value)
{
    ZqLineShape *line = AsLine(item);
    Tcl_Size count = 0;
    Tcl_Obj **elems = nullptr;
    if (value == nullptr || Tcl_ListObjGetElements(nullptr, value, &count, &elems) != TCL_OK
	    || count == 0 || (count & 1)) {
	return;
    }
    Tcl_WideInt len = 2 * line->pointCount;
    before = std::clamp<Tcl_WideInt>(before, 0, len);
    // The true ends must be back before the edit, or a shortened end could become an inner point
    // of the line.
    RestoreEndPoints(line);
    double *fresh = static_cast<double *>(Tcl_Alloc((len + count) * sizeof(double)));
    /* The insert command refused words that are numbers but no coordinates (Inf among them). */
    for (Tcl_Size i = 0; i < count; i++) {
	// The values are parsed straight into their final place in the new array while xy is still
	// whole. On failure the new array is dropped, and making the arrowheads again shortens the
	// restored ends.
	if (Tcl_GetDoubleFromObj(nullptr, elems[i], &fresh[before + i]) != TCL_OK) {
	    Tcl_ResetResult(canvas->interp);
	    Tcl_Free(fresh);
	    LineMakeArrowheads(canvas, line);
	    return;
	}
    }
    // Copies the old numbers around the gap: with len 4, before 2 and count 2, numbers 0 and 1
    // stay and 2 and 3 move to 4 and 5.
    memcpy(fresh, line->xy, before * sizeof(double));
    memcpy(fresh + before + count, line->xy + before, (len - before) * sizeof(double));
    Tcl_Free(line->xy);
    line->xy = fresh;
    Tcl_WideInt oldPoints = line->pointCount;
    len += count;
    line->pointCount = len / 2;

    Tcl_WideInt from = 0, span = 0;
    bool partial = len >= 4 && ZqItemResolvedState(canvas, item) != ZQ_STATE_HIDDEN
	    && InsertSpan(line, before, count, len, oldPoints, &from, &span);
    if (partial) {
	// The line asks for its own smaller redraw, so the canvas is told not to redraw all of it.
	item->redrawFlags |= ZQ_ITEM_DONT_REDRAW;
	from = std::max<Tcl_WideInt>(from, 0);
	span = std::min(span, len - from);
	// Until LineComputeBounds runs at the end, the item's box serves as scratch space for the area
	// to redraw.
	item->x1 = item->x2 = ZqTrunc(line->xy[from]);
	item->y1 = item->y2 = ZqTrunc(line->xy[from + 1]);
	// The old arrowheads must go into the area before they are rebuilt, so that their old pixels
	// are cleared; RequestPartialRedraw adds the new ones.
	IncludeTouchedArrowheads(line, from <= 1, from + span >= len);
	for (Tcl_WideInt i = from; i + 2 <= from + span; i += 2) {
	    ZqIncludePoint(item, line->xy + i);
	}
    }
    RemakeArrowheads(canvas, line);
    if (partial) {
	RequestPartialRedraw(canvas, line, from <= 1, from + span >= len);
    }
    LineComputeBounds(canvas, line);
}

// Removes the points from first to last, both included, after rounding odd indexes down: 3 and 5
// become 2 and 4, so points 1 and 2 go.
void LineDChars(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size first, Tcl_Size last)
{
    ZqLineShape *line = AsLine(item);
    Tcl_WideInt len = 2 * line->pointCount;
    last &= ~static_cast<Tcl_Size>(1);
    if (last >= len) {
	last = len - 2;
    }
    first = first < 0 ? 0 : (first & ~static_cast<Tcl_Size>(1));
    // Also covers an empty line, where last has become -2.
    if (last < first) {
	return;
    }
    RestoreEndPoints(line);
    // On a straight line, one point on either side of the removed ones is enough, since just the
    // segments that end there change.
    Tcl_WideInt from = first - 2, to = last + 2;
    bool partial = true;
    if (MethodIs(line, "true")) {
	Tcl_WideInt extra = first == 0 ? 2 : 0;
	to = last + extra + 4;
	// With "true" smoothing the curve depends on more neighbours. In a line of 20 numbers,
	// removing the point at 8 gives from 4 and to 12; when the removed points reach the end, from
	// goes back one point more.
	from = first - 6 + (last + extra + 2 != len ? 2 : 0);
    } else if (MethodIs(line, "raw")) {
	// Raw curves can be redrawn in part only if the line is made of whole pieces, 3k + 1 points,
	// and whole groups of three are removed; otherwise all later pieces would shift their roles.
	partial = (line->pointCount - 1) % 3 == 0 && ((last - first) / 2 + 1) % 3 == 0;
	from = ((first - 2) / 6) * 6;
	to = (last / 6) * 6 + 6;
    } else if (line->smooth != nullptr) {
	partial = false;
    }
    to = std::min(to, len - 2);
    // A span that covers the whole line gains nothing, so the normal full redraw is used.
    partial = partial && (from > 1 || to < len - 2);
    // Worked out with the old length, and used again after the removal to include the rebuilt
    // arrowheads.
    bool touchesFirst = from < 2, touchesLast = to >= len - 2;
    if (partial) {
	item->redrawFlags |= ZQ_ITEM_DONT_REDRAW;
	Tcl_WideInt start = std::max<Tcl_WideInt>(from, 0);
	item->x1 = item->x2 = ZqTrunc(line->xy[start]);
	item->y1 = item->y2 = ZqTrunc(line->xy[start + 1]);
	IncludeTouchedArrowheads(line, touchesFirst, touchesLast);
	// Measured on the points before the removal, because the old segments have to be cleared from
	// the screen.
	for (Tcl_WideInt i = start + 2; i <= to; i += 2) {
	    ZqIncludePoint(item, line->xy + i);
	}
    }
    Tcl_WideInt removed = last - first + 2;
    // Closes the gap in place; the array keeps its old size, and pointCount alone tells how much
    // of it is in use.
    memmove(line->xy + first, line->xy + last + 2, (len - last - 2) * sizeof(double));
    line->pointCount -= removed / 2;
    RemakeArrowheads(canvas, line);
    if (partial) {
	RequestPartialRedraw(canvas, line, touchesFirst, touchesLast);
    }
    LineComputeBounds(canvas, line);
}

/* ---- PostScript ---------------------------------------------------------------- */

/* Appends the output of a PostScript function called with a clean result. */
template <typename F>
void AppendPs(Tcl_Interp *interp, Tcl_Obj *buffer, F &&call)
{
    // The PostScript helpers leave their output in the interpreter's result. Clearing it first
    // makes sure that only the output of this call is appended.
    Tcl_ResetResult(interp);
    call();
    Tcl_AppendObjToObj(buffer, Tcl_GetObjResult(interp));
}

void LineArrowheadPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, ZqLineShape *line,
	double *arrow, Tcl_Obj *buffer)
{
    const Zq_Outline &o = line->outline;
    Pixmap stipple = ZqItemPickLook(canvas, &line->header, o.outlineStipple,
	    o.activeOutlineStipple, o.disabledOutlineStipple);
    // Emits the polygon and fills it or stipples it through a clip. No colour is set here, so the
    // caller must have set it.
    AppendPs(interp, buffer, [&] { Zq_CanvasPsPath(interp, canvas, arrow, 6); });
    if (stipple != None) {
	Tcl_AppendToObj(buffer, "clip ", -1);
	AppendPs(interp, buffer, [&] { Zq_CanvasPsStipple(interp, canvas, stipple); });
    } else {
	Tcl_AppendToObj(buffer, "fill\n", -1);
    }
}

void LinePathPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, ZqLineShape *line,
	Pixmap stipple, Tcl_Obj *buffer)
{
    int n = static_cast<int>(line->pointCount);
    if (!IsSmoothed(line)) {
	AppendPs(interp, buffer, [&] { Zq_CanvasPsPath(interp, canvas, line->xy, n); });
    } else if (stipple == None && line->smooth->postscriptProc != nullptr) {
	AppendPs(interp, buffer, [&] {
	    line->smooth->postscriptProc(interp, canvas, line->xy, n, line->splineSteps);
	});
    } else {
	// Used with a stipple, or when the method has no PostScript procedure: the curve is written
	// out as the short segments also used for hit tests.
	CanvasPoints pts;
	LineCanvasPoints(canvas, line, pts);
	AppendPs(interp, buffer, [&] { Zq_CanvasPsPath(interp, canvas, pts.data(), pts.size()); });
    }
}

// Collects all output in a buffer of its own and appends it to the result at the end. A line with
// no colour or no points writes nothing and still succeeds.
int LinePostscript(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, int)
{
    ZqLineShape *line = AsLine(item);
    const Zq_Outline &o = line->outline;
    double w = ZqItemLookWidth(canvas, item, &o, false);
    ZqColor *color = ZqItemPickLook(canvas, item, o.outlineColor, o.activeOutlineColor,
	    o.disabledOutlineColor);
    Pixmap stipple = ZqItemPickLook(canvas, item, o.outlineStipple, o.activeOutlineStipple,
	    o.disabledOutlineStipple);
    if (color == nullptr || line->pointCount == 0 || line->xy == nullptr) {
	return TCL_OK;
    }
    Tcl_Obj *buffer = Tcl_NewObj();
    Tcl_IncrRefCount(buffer);
    // AppendPs clears the result again and again, so what is already in it is put aside here and
    // brought back before the buffer is added.
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    if (line->pointCount == 1) {
	// Draws the dot as a circle of radius 1 scaled by half the width: width 4 scales by 2 and
	// gives a diameter of 4. The matrix saved first is set back before the fill, so the scale does
	// not affect what follows.
	Tcl_AppendPrintfToObj(buffer, "matrix currentmatrix\n%.15g %.15g translate %.15g %.15g",
		line->xy[0], Zq_CanvasPsY(canvas, line->xy[1]), w / 2, w / 2);
	Tcl_AppendToObj(buffer, " scale 1 0 moveto 0 0 1 0 360 arc\nsetmatrix\n", -1);
	AppendPs(interp, buffer, [&] { Zq_CanvasPsColor(interp, canvas, color); });
	if (stipple != None) {
	    Tcl_AppendToObj(buffer, "clip ", -1);
	    AppendPs(interp, buffer, [&] { Zq_CanvasPsStipple(interp, canvas, stipple); });
	} else {
	    Tcl_AppendToObj(buffer, "fill\n", -1);
	}
    } else {
	LinePathPostscript(interp, canvas, line, stipple, buffer);
	// PostScript's own numbers for caps are 0 butt, 1 round and 2 projecting, and for joins 0
	// miter, 1 round and 2 bevel.
	int cap = line->capStyle == CapRound ? 1 : line->capStyle == CapProjecting ? 2
										   : 0;
	int join = line->joinStyle == JoinRound ? 1 : line->joinStyle == JoinBevel ? 2
										   : 0;
	Tcl_AppendPrintfToObj(buffer, "%d setlinecap\n%d setlinejoin\n", cap, join);
	AppendPs(interp, buffer, [&] { Zq_CanvasPsOutline(canvas, item, &line->outline); });
	for (double *arrow : {HasFirstArrow(line) ? line->firstArrow : nullptr,
		     HasLastArrow(line) ? line->lastArrow : nullptr}) {
	    if (arrow == nullptr) {
		continue;
	    }
	    if (stipple != None) {
		// Stippling leaves a clip region behind; going back to the saved graphics state removes
		// it, as the next arrowhead lies outside that region.
		Tcl_AppendToObj(buffer, "grestore gsave\n", -1);
	    }
	    LineArrowheadPostscript(interp, canvas, line, arrow, buffer);
	}
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_AppendObjToObj(Tcl_GetObjResult(interp), buffer);
    Tcl_DecrRefCount(buffer);
    return TCL_OK;
}

/* ---- Transforms and delete ------------------------------------------------------ */

void LineScale(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY, double scaleX,
	double scaleY)
{
    ZqLineShape *line = AsLine(item);
    // Only the points are scaled. The arrowheads are dropped and built anew at their configured
    // size, so the true ends must be back in xy first.
    RestoreEndPoints(line);
    FreeArrowheads(line);
    for (Tcl_WideInt i = 0; i < line->pointCount; i++) {
	line->xy[2 * i] = ZqScaleCoord(originX, scaleX, line->xy[2 * i]);
	line->xy[2 * i + 1] = ZqScaleCoord(originY, scaleY, line->xy[2 * i + 1]);
    }
    if (line->arrow != ARROW_NONE) {
	LineMakeArrowheads(canvas, line);
    }
    LineComputeBounds(canvas, line);
}

/* Applies fn to every point and every arrowhead point. */
template <typename F>
void ForEachPoint(ZqLineShape *line, F &&fn)
{
    for (Tcl_WideInt i = 0; i < line->pointCount; i++) {
	fn(line->xy + 2 * i);
    }
    for (double *arrow : {line->firstArrow, line->lastArrow}) {
	if (arrow != nullptr) {
	    for (int i = 0; i < 6; i++) {
		fn(arrow + 2 * i);
	    }
	}
    }
}

void LineTranslate(Zq_Canvas *canvas, Zq_Item *item, double deltaX, double deltaY)
{
    ZqLineShape *line = AsLine(item);
    // A shift keeps shapes and sizes, so the arrowheads move along with the points and need not be
    // rebuilt; tips and shortened ends stay matched.
    ForEachPoint(line, [&](double *p) { p[0] += deltaX; p[1] += deltaY; });
    LineComputeBounds(canvas, line);
}

void LineRotate(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY, double angle)
{
    ZqLineShape *line = AsLine(item);
    // Computed once for all points. As with a shift, turning the arrowhead polygons themselves
    // keeps them right.
    double s = sin(angle), c = cos(angle);
    ForEachPoint(line, [&](double *p) { ZqRotatePoint(originX, originY, s, c, p, p + 1); });
    LineComputeBounds(canvas, line);
}

// Also cleans up after a failed LineCreate, so xy, the arrow context and the polygons may still be
// null. The record itself is not freed here.
void LineDelete(Zq_Canvas *, Zq_Item *item, Display *display)
{
    ZqLineShape *line = AsLine(item);
    Zq_DeleteOutline(display, &line->outline);
    Tcl_Free(line->xy);
    line->xy = nullptr;
    if (line->arrowContext != nullptr) {
	Zq_FreeGC(display, line->arrowContext);
	line->arrowContext = nullptr;
    }
    FreeArrowheads(line);
}

} // namespace

// The entries are matched by position, so their order must follow Zq_ItemType; null marks an
// operation that lines do not offer. The size must be that of the full record, since LineCreate
// writes all its fields through the header pointer.
Zq_ItemType zqLineType = {
	"line",
	sizeof(ZqLineShape),
	LineCreate,
	lineConfigSpecs,
	LineConfigure,
	LineCoords,
	LineDelete,
	LineDisplay,
	ZQ_ITEMTYPE_MOVABLE_POINTS,
	LinePoint,
	LineArea,
	LinePostscript,
	LineScale,
	LineTranslate,
	LineIndex,
	nullptr,
	nullptr,
	LineInsert,
	LineDChars,
	nullptr,
	LineRotate,
	{nullptr, nullptr, nullptr},
};
