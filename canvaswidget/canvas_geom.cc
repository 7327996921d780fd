/* Plain 2-D geometry for canvas items: distances and area tests for
 * segments, thick poly-lines, ovals and polygons, butt and miter corners,
 * and Bezier curve generation with its PostScript form.
 *
 * Sections: distances and area tests; corners; Bezier curves; PostScript
 * paths; polygon filling. */

#include "canvas_util.h"
#include "../resources/poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kFar = 1.0e36;

bool InRect(const double *rect, double x, double y)
{
    return rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3];
}

/* The angle of the direction from (fx,fy) to (tx,ty), with the exact
 * values for axis-parallel directions. */
double Direction(double fx, double fy, double tx, double ty)
{
    if (fy == ty) {
	return (fx < tx) ? 0.0 : M_PI;
    }
    if (fx == tx) {
	return (ty > fy) ? M_PI / 2 : -M_PI / 2;
    }
    return std::atan2(ty - fy, tx - fx);
}

} // namespace

/* ---- Distances and area tests ---------------------------------------- */

/* Distance from point to the segment end1-end2. */
double ZqLineToPoint(double end1[], double end2[], double point[])
{
    double x, y;
    if (end1[0] == end2[0]) {
	x = end1[0];
	double lo = std::min(end1[1], end2[1]), hi = std::max(end1[1], end2[1]);
	y = std::clamp(point[1], lo, hi);
    } else if (end1[1] == end2[1]) {
	y = end1[1];
	double lo = std::min(end1[0], end2[0]), hi = std::max(end1[0], end2[0]);
	x = std::clamp(point[0], lo, hi);
    } else {
	double m = (end2[1] - end1[1]) / (end2[0] - end1[0]);
	double b = end1[1] - m * end1[0];
	double b2 = point[1] + point[0] / m;
	x = (b2 - b) / (m + 1.0 / m);
	y = m * x + b;
	const double *left = (end1[0] < end2[0]) ? end1 : end2;
	const double *right = (end1[0] < end2[0]) ? end2 : end1;
	if (x > right[0]) {
	    x = right[0];
	    y = right[1];
	} else if (x < left[0]) {
	    x = left[0];
	    y = left[1];
	}
    }
    return std::hypot(point[0] - x, point[1] - y);
}

/* -1, 0 or 1: the segment outside, overlapping or inside the rectangle. */
int ZqLineToArea(double end1[], double end2[], double rect[])
{
    bool in1 = InRect(rect, end1[0], end1[1]);
    bool in2 = InRect(rect, end2[0], end2[1]);
    if (in1 != in2) {
	return 0;
    }
    if (in1) {
	return 1;
    }
    if (end1[0] == end2[0]) {
	bool across = (end1[1] >= rect[1]) != (end2[1] >= rect[1]);
	return (across && end1[0] >= rect[0] && end1[0] <= rect[2]) ? 0 : -1;
    }
    if (end1[1] == end2[1]) {
	bool across = (end1[0] >= rect[0]) != (end2[0] >= rect[0]);
	return (across && end1[1] >= rect[1] && end1[1] <= rect[3]) ? 0 : -1;
    }
    double m = (end2[1] - end1[1]) / (end2[0] - end1[0]);
    double lowX = std::min(end1[0], end2[0]), highX = std::max(end1[0], end2[0]);
    double lowY = std::min(end1[1], end2[1]), highY = std::max(end1[1], end2[1]);

    double y = end1[1] + (rect[0] - end1[0]) * m; /* left side */
    if (y >= rect[1] && y <= rect[3] && rect[0] >= lowX && rect[0] <= highX) {
	return 0;
    }
    y += (rect[2] - rect[0]) * m; /* right side */
    if (y >= rect[1] && y <= rect[3] && rect[2] >= lowX && rect[2] <= highX) {
	return 0;
    }
    double x = end1[0] + (rect[1] - end1[1]) / m; /* y = rect y1 */
    if (x >= rect[0] && x <= rect[2] && rect[1] >= lowY && rect[1] <= highY) {
	return 0;
    }
    x += (rect[3] - rect[1]) / m; /* y = rect y2 */
    if (x >= rect[0] && x <= rect[2] && rect[3] >= lowY && rect[3] <= highY) {
	return 0;
    }
    return -1;
}

/* Distance from the point to a closed polygon: 0 inside (odd crossings of
 * the upward ray), else the distance to the nearest edge; 1e36 for fewer
 * than two points. */
double ZqPolygonToPoint(double points[], int count, double point[])
{
    double best = kFar;
    if (count < 2) {
	return best;
    }
    int crossings = 0;
    const double px = point[0], py = point[1];
    for (int i = 0; i + 1 < count; i++) {
	double *p = points + 2 * i;
	double *q = p + 2;
	best = std::min(best, ZqLineToPoint(p, q, point));
	double lo = std::min(p[0], q[0]), hi = std::max(p[0], q[0]);
	if (px < lo || px >= hi) {
	    continue;
	}
	if (p[1] == q[1]) {
	    if (py < p[1]) {
		crossings++;
	    }
	} else {
	    double m = (q[1] - p[1]) / (q[0] - p[0]);
	    double b = p[1] - m * p[0];
	    if (m * px + b > py) {
		crossings++;
	    }
	}
    }
    return (crossings & 1) ? 0.0 : best;
}

/* -1, 0 or 1 for a closed polygon against the rectangle. */
int ZqPolygonToArea(double points[], int count, double rect[])
{
    if (count < 2) {
	return -1;
    }
    int state = ZqLineToArea(points, points + 2, rect);
    if (state == 0) {
	return 0;
    }
    for (int i = 1; i + 1 < count; i++) {
	if (ZqLineToArea(points + 2 * i, points + 2 * i + 2, rect) != state) {
	    return 0;
	}
    }
    if (state == 1) {
	return 1;
    }
    /* Every edge is outside: the rectangle may still lie in the polygon. */
    return (ZqPolygonToPoint(points, count, rect) == 0.0) ? 0 : -1;
}

/* -1, 0 or 1 for the oval inscribed in oval[] against the rectangle. */
int ZqOvalToArea(double oval[], double rect[])
{
    if (rect[0] <= oval[0] && rect[2] >= oval[2] && rect[1] <= oval[1] && rect[3] >= oval[3]) {
	return 1;
    }
    if (rect[2] < oval[0] || rect[0] > oval[2] || rect[3] < oval[1] || rect[1] > oval[3]) {
	return -1;
    }
    double cx = (oval[0] + oval[2]) / 2, cy = (oval[1] + oval[3]) / 2;
    double rx = (oval[2] - oval[0]) / 2, ry = (oval[3] - oval[1]) / 2;

    double dy = rect[1] - cy;
    if (dy < 0) {
	dy = cy - rect[3];
	if (dy < 0) {
	    dy = 0;
	}
    }
    double t = (dy / ry) * (dy / ry);
    double left = (rect[0] - cx) / rx, right = (rect[2] - cx) / rx;
    if (left * left + t <= 1.0 || right * right + t <= 1.0) {
	return 0;
    }

    double dx = rect[0] - cx;
    if (dx < 0) {
	dx = cx - rect[2];
	if (dx < 0) {
	    dx = 0;
	}
    }
    double s = (dx / rx) * (dx / rx);
    double bottom = (rect[1] - cy) / ry, top = (rect[3] - cy) / ry;
    if (bottom * bottom + s < 1.0 || top * top + s < 1.0) {
	return 0;
    }
    return -1;
}

/* Distance from the point to an oval drawn with an outline of the given
 * width; inside a filled oval it is 0. */
double ZqOvalToPoint(double oval[], double width, int filled, double point[])
{
    double dx = point[0] - (oval[0] + oval[2]) / 2;
    double dy = point[1] - (oval[1] + oval[3]) / 2;
    double d = std::hypot(dx, dy);
    double s = std::hypot(dx / ((oval[2] + width - oval[0]) / 2),
	    dy / ((oval[3] + width - oval[1]) / 2));
    if (s > 1.0) {
	return (d / s) * (s - 1.0);
    }
    if (filled) {
	return 0.0;
    }
    double inner;
    if (s > 1e-10) {
	inner = (1.0 - s) * (d / s) - width;
    } else {
	double w = oval[2] - oval[0], h = oval[3] - oval[1];
	inner = ((h > w) ? w : h) - width;
	inner /= 2;
    }
    return (inner < 0) ? 0.0 : inner;
}

/* ---- Corners ---------------------------------------------------------- */

/* The two corners at p2 of the segment p1-p2 drawn with the given width,
 * moved a further half width along the segment when project is set. */
void ZqGetButtPoints(double p1[], double p2[], double width, int project,
	double m1[], double m2[])
{
    double len = std::hypot(p2[0] - p1[0], p2[1] - p1[1]);
    if (len == 0.0) {
	m1[0] = m2[0] = p2[0];
	m1[1] = m2[1] = p2[1];
	return;
    }
    double h = width / 2;
    double dx = -h * (p2[1] - p1[1]) / len;
    double dy = h * (p2[0] - p1[0]) / len;
    m1[0] = p2[0] + dx;
    m1[1] = p2[1] + dy;
    m2[0] = p2[0] - dx;
    m2[1] = p2[1] - dy;
    if (project) {
	m1[0] += dy;
	m2[0] += dy;
	m1[1] -= dx;
	m2[1] -= dx;
    }
}

/* The outer points of a miter joint at p2; 0 (nothing written) when the
 * angle between the segments is below 11 degrees. */
int ZqGetMiterPoints(double p1[], double p2[], double p3[], double width,
	double m1[], double m2[])
{
    double x1 = std::floor(p1[0] + 0.5), y1 = std::floor(p1[1] + 0.5);
    double x2 = std::floor(p2[0] + 0.5), y2 = std::floor(p2[1] + 0.5);
    double x3 = std::floor(p3[0] + 0.5), y3 = std::floor(p3[1] + 0.5);

    double theta1 = Direction(x2, y2, x1, y1);
    double theta2 = Direction(x2, y2, x3, y3);
    double delta = theta1 - theta2;
    if (delta > M_PI) {
	delta -= 2 * M_PI;
    } else if (delta < -M_PI) {
	delta += 2 * M_PI;
    }
    if (std::fabs(delta) < 0.19198621771937624) {
	return 0;
    }
    double len = std::fabs((width / 2) / std::sin(delta / 2));
    double theta = (theta1 + theta2) / 2;
    if (std::sin(theta - (theta1 + M_PI)) < 0) {
	theta += M_PI;
    }
    double dx = std::cos(theta) * len, dy = std::sin(theta) * len;
    m1[0] = x2 + dx;
    m1[1] = y2 + dy;
    m2[0] = x2 - dx;
    m2[1] = y2 - dy;
    return 1;
}

namespace {

/* The square of half side r around the point, as an oval box. */
void SquareAround(const double *p, double r, double box[4])
{
    box[0] = p[0] - r;
    box[1] = p[1] - r;
    box[2] = p[0] + r;
    box[3] = p[1] + r;
}

} // namespace

/* -1, 0 or 1 for a poly-line of the given width, caps and joins. */
int ZqThickPolyLineToArea(double points[], int count, double width,
	int capStyle, int joinStyle, double rect[])
{
    if (count < 1) {
	return -1;
    }
    int inside = InRect(rect, points[0], points[1]) ? 1 : -1;
    double r = width / 2, box[4];
    bool bevelFallback = false;
    double poly[10];

    for (int i = 0; i + 1 < count; i++) {
	double *p = points + 2 * i;
	bool first = (i == 0), last = (i + 2 == count);
	if ((first && capStyle == CapRound) || (!first && joinStyle == JoinRound)) {
	    SquareAround(p, r, box);
	    if (ZqOvalToArea(box, rect) != inside) {
		return 0;
	    }
	}
	if (first) {
	    ZqGetButtPoints(p + 2, p, width, capStyle == CapProjecting, poly, poly + 2);
	} else if (joinStyle == JoinMiter && !bevelFallback) {
	    poly[0] = poly[6];
	    poly[1] = poly[7];
	    poly[2] = poly[4];
	    poly[3] = poly[5];
	} else {
	    ZqGetButtPoints(p + 2, p, width, 0, poly, poly + 2);
	    if (joinStyle == JoinBevel || bevelFallback) {
		/* The wedge between the previous end corners and these. */
		double wedge[10] = {poly[4], poly[5], poly[6], poly[7], poly[0],
			poly[1], poly[2], poly[3], poly[4], poly[5]};
		if (ZqPolygonToArea(wedge, 5, rect) != inside) {
		    return 0;
		}
	    }
	    bevelFallback = false;
	}
	if (last) {
	    ZqGetButtPoints(p, p + 2, width, capStyle == CapProjecting, poly + 4, poly + 6);
	} else if (joinStyle == JoinMiter) {
	    if (!ZqGetMiterPoints(p, p + 2, p + 4, width, poly + 4, poly + 6)) {
		ZqGetButtPoints(p, p + 2, width, 0, poly + 4, poly + 6);
		bevelFallback = true;
	    }
	} else {
	    ZqGetButtPoints(p, p + 2, width, 0, poly + 4, poly + 6);
	}
	poly[8] = poly[0];
	poly[9] = poly[1];
	if (ZqPolygonToArea(poly, 5, rect) != inside) {
	    return 0;
	}
    }
    if (capStyle == CapRound) {
	SquareAround(points + 2 * (count - 1), r, box);
	if (ZqOvalToArea(box, rect) != inside) {
	    return 0;
	}
    }
    return inside;
}

/* ---- Bezier curves ---------------------------------------------------- */

namespace {

void BezierAt(const double control[8], double t, double out[2])
{
    double u = 1.0 - t;
    double u3 = u * u * u, t3 = t * t * t;
    double a = 3.0 * t * u * u, b = 3.0 * t * t * u;
    out[0] = control[0] * u3 + control[2] * a + control[4] * b + control[6] * t3;
    out[1] = control[1] * u3 + control[3] * a + control[5] * b + control[7] * t3;
}

} // namespace

/* The n points of a cubic Bezier segment after its start point. */
void ZqBezierPoints(double control[], int numSteps, double *coordPtr)
{
    for (int i = 1; i <= numSteps; i++, coordPtr += 2) {
	BezierAt(control, static_cast<double>(i) / numSteps, coordPtr);
    }
}

void ZqBezierScreenPoints(Zq_Canvas *canvas, double control[], int numSteps,
	XPoint *xPointPtr)
{
    for (int i = 1; i <= numSteps; i++, xPointPtr++) {
	double p[2];
	BezierAt(control, static_cast<double>(i) / numSteps, p);
	Zq_CanvasDrawableCoords(canvas, p[0], p[1], &xPointPtr->x, &xPointPtr->y);
    }
}

namespace {

/* Writes produced curve points to the optional outputs. */
struct CurveSink {
    Zq_Canvas *canvas;
    XPoint *xPoints;
    double *dblPoints;
    int produced = 0;

    void Point(double x, double y)
    {
	if (xPoints) {
	    Zq_CanvasDrawableCoords(canvas, x, y, &xPoints[produced].x, &xPoints[produced].y);
	}
	if (dblPoints) {
	    dblPoints[2 * produced] = x;
	    dblPoints[2 * produced + 1] = y;
	}
	produced++;
    }
    void Segment(const double control[8], int steps)
    {
	for (int i = 1; i <= steps; i++) {
	    double p[2];
	    BezierAt(control, static_cast<double>(i) / steps, p);
	    Point(p[0], p[1]);
	}
    }
};

/* a*p + b*q per coordinate. */
void Mix(double a, const double *p, double b, const double *q, double *out)
{
    out[0] = a * p[0] + b * q[0];
    out[1] = a * p[1] + b * q[1];
}

bool SamePoint(const double *p, const double *q)
{
    return p[0] == q[0] && p[1] == q[1];
}

} // namespace

/* Smooths the points into a Bezier spline through the midpoints of the
 * segments; returns the number of points produced (or, with a null point
 * list, the most it can produce). */
int ZqMakeBezierCurve(Zq_Canvas *canvas, double *pointPtr, int numPoints, int numSteps,
	XPoint xPoints[], double dblPoints[])
{
    if (pointPtr == nullptr) {
	return numPoints * numSteps + 1;
    }
    CurveSink sink{canvas, xPoints, dblPoints};
    if (numPoints < 1) {
	return 0;
    }
    const double *last = pointPtr + 2 * (numPoints - 1);
    bool closed = numPoints > 1 && SamePoint(pointPtr, last);
    double control[8];
    if (closed) {
	const double *pl = last - 2, *p0 = pointPtr, *p1 = pointPtr + 2;
	Mix(0.5, pl, 0.5, p0, control);
	Mix(0.167, pl, 0.833, p0, control + 2);
	Mix(0.833, p0, 0.167, p1, control + 4);
	Mix(0.5, p0, 0.5, p1, control + 6);
	sink.Point(control[0], control[1]);
	sink.Segment(control, numSteps);
    } else {
	sink.Point(pointPtr[0], pointPtr[1]);
    }
    for (int k = 2; k < numPoints; k++) {
	const double *a = pointPtr + 2 * (k - 2), *b = a + 2, *c = a + 4;
	if (!closed && k == 2) {
	    control[0] = a[0];
	    control[1] = a[1];
	    Mix(0.333, a, 0.667, b, control + 2);
	} else {
	    Mix(0.5, a, 0.5, b, control);
	    Mix(0.167, a, 0.833, b, control + 2);
	}
	if (!closed && k == numPoints - 1) {
	    control[6] = c[0];
	    control[7] = c[1];
	    Mix(0.667, b, 0.333, c, control + 4);
	} else {
	    Mix(0.5, b, 0.5, c, control + 6);
	    Mix(0.833, b, 0.167, c, control + 4);
	}
	if (SamePoint(a, b) || SamePoint(b, c)) {
	    sink.Point(control[6], control[7]);
	} else {
	    sink.Segment(control, numSteps);
	}
    }
    return sink.produced;
}

namespace {

/* Calls segment(control) for every segment of a raw spline (knot, control,
 * control, knot, ...) including the closing segment made from the last
 * two or three points and the first ones. */
template <typename SegmentFn>
void ForEachRawSegment(const double *points, int count, SegmentFn segment)
{
    int i = 0;
    for (; i + 3 < count; i += 3) {
	segment(points + 2 * i);
    }
    int left = count - i;
    if (left == 3 || left == 2) {
	double control[8];
	for (int k = 0; k < 4; k++) {
	    const double *src = (k < left) ? points + 2 * (i + k) : points + 2 * (k - left);
	    control[2 * k] = src[0];
	    control[2 * k + 1] = src[1];
	}
	segment(control);
    }
}

bool StraightSegment(const double *control)
{
    return SamePoint(control, control + 2) && SamePoint(control + 4, control + 6);
}

} // namespace

/* Draws the points as a raw Bezier spline: knot, control, control, knot. */
int ZqMakeRawCurve(Zq_Canvas *canvas, double *pointPtr, int numPoints, int numSteps,
	XPoint xPoints[], double dblPoints[])
{
    if (pointPtr == nullptr) {
	return numSteps * ((numPoints + 1) / 3) + 1;
    }
    CurveSink sink{canvas, xPoints, dblPoints};
    if (numPoints < 1) {
	return 0;
    }
    sink.Point(pointPtr[0], pointPtr[1]);
    ForEachRawSegment(pointPtr, numPoints, [&](const double *control) {
	if (StraightSegment(control)) {
	    sink.Point(control[6], control[7]);
	} else {
	    sink.Segment(control, numSteps);
	}
    });
    return sink.produced;
}

/* ---- PostScript paths ------------------------------------------------- */

namespace {

void AppendPs(Tcl_Obj *out, const char *format, std::initializer_list<double> values)
{
    char buffer[512];
    const double *v = values.begin();
    switch (values.size()) {
    case 2:
	std::snprintf(buffer, sizeof buffer, format, v[0], v[1]);
	break;
    default:
	std::snprintf(buffer, sizeof buffer, format, v[0], v[1], v[2], v[3], v[4], v[5]);
	break;
    }
    Tcl_AppendToObj(out, buffer, -1);
}

constexpr const char *kMoveTo = "%.15g %.15g moveto\n";
constexpr const char *kLineTo = "%.15g %.15g lineto\n";
constexpr const char *kCurveTo = "%.15g %.15g %.15g %.15g %.15g %.15g curveto\n";

void AppendToResult(Tcl_Interp *interp, Tcl_Obj *text)
{
    Tcl_IncrRefCount(text);
    Tcl_AppendResult(interp, Tcl_GetString(text), nullptr);
    Tcl_DecrRefCount(text);
}

} // namespace

/* Appends the PostScript path of the smoothed curve to the result. */
void ZqMakeBezierPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, double *pointPtr,
	int numPoints)
{
    if (numPoints < 1) {
	return;
    }
    Tcl_Obj *out = Tcl_NewObj();
    const double *last = pointPtr + 2 * (numPoints - 1);
    bool closed = numPoints > 1 && SamePoint(pointPtr, last);
    double e[2], c1[2], c2[2];
    if (closed) {
	const double *pl = last - 2, *p0 = pointPtr, *p1 = pointPtr + 2;
	double start[2];
	Mix(0.5, pl, 0.5, p0, start);
	Mix(0.167, pl, 0.833, p0, c1);
	Mix(0.167, p1, 0.833, p0, c2);
	Mix(0.5, p0, 0.5, p1, e);
	AppendPs(out, kMoveTo, {start[0], Zq_CanvasPsY(canvas, start[1])});
	AppendPs(out, kCurveTo, {c1[0], Zq_CanvasPsY(canvas, c1[1]), c2[0], Zq_CanvasPsY(canvas, c2[1]), e[0], Zq_CanvasPsY(canvas, e[1])});
    } else {
	e[0] = pointPtr[0];
	e[1] = pointPtr[1];
	AppendPs(out, kMoveTo, {e[0], Zq_CanvasPsY(canvas, e[1])});
    }
    for (int k = 2; k < numPoints; k++) {
	const double *b = pointPtr + 2 * (k - 1), *c = b + 2;
	double f[2];
	if (!closed && k == numPoints - 1) {
	    f[0] = c[0];
	    f[1] = c[1];
	} else {
	    Mix(0.5, b, 0.5, c, f);
	}
	Mix(0.333, e, 0.667, b, c1);
	Mix(0.333, f, 0.667, b, c2);
	AppendPs(out, kCurveTo, {c1[0], Zq_CanvasPsY(canvas, c1[1]), c2[0], Zq_CanvasPsY(canvas, c2[1]), f[0], Zq_CanvasPsY(canvas, f[1])});
	e[0] = f[0];
	e[1] = f[1];
    }
    AppendToResult(interp, out);
}

/* Appends the PostScript path of a raw Bezier spline to the result. */
void ZqMakeRawCurvePostscript(Tcl_Interp *interp, Zq_Canvas *canvas, double *pointPtr,
	int numPoints)
{
    if (numPoints < 1) {
	return;
    }
    Tcl_Obj *out = Tcl_NewObj();
    AppendPs(out, kMoveTo, {pointPtr[0], Zq_CanvasPsY(canvas, pointPtr[1])});
    ForEachRawSegment(pointPtr, numPoints, [&](const double *c) {
	if (StraightSegment(c)) {
	    AppendPs(out, kLineTo, {c[6], Zq_CanvasPsY(canvas, c[7])});
	} else {
	    AppendPs(out, kCurveTo, {c[2], Zq_CanvasPsY(canvas, c[3]), c[4], Zq_CanvasPsY(canvas, c[5]), c[6], Zq_CanvasPsY(canvas, c[7])});
	}
    });
    AppendToResult(interp, out);
}

/* ---- Polygon filling and bounding boxes --------------------------------- */

namespace {

/* Fills and outlines the polygon whose points reach far from the drawable,
 * clipped as ZqCanvasPathToPoints clips. */
void FillFarPolygon(Zq_Canvas *canvas, const double *coordPtr, int numPoints, Display *display,
	Drawable drawable, GC gc, GC outlineGC)
{
    std::vector<XPoint> points(static_cast<size_t>(ZqCanvasPathCapacity(numPoints + 1)));
    if (gc != nullptr && numPoints > 3) {
	/* The fill's ring, closed so that the clipping sees its last side. */
	std::vector<double> ring(coordPtr, coordPtr + 2 * numPoints);
	if (!SamePoint(coordPtr, coordPtr + 2 * (numPoints - 1))) {
	    ring.insert(ring.end(), coordPtr, coordPtr + 2);
	}
	int n = ZqCanvasPathToPoints(canvas, static_cast<int>(ring.size() / 2), ring.data(),
		points.data());
	if (n > 2) {
	    ZqFillPolygonBounded(display, drawable, gc, points.data(), n, Complex);
	}
    }
    if (outlineGC != nullptr) {
	int n = ZqCanvasPathToPoints(canvas, numPoints, coordPtr, points.data());
	ZqDrawPolyline(display, drawable, outlineGC, points.data(), n);
    }
}

} // namespace

/* Fills and/or outlines the polygon in the drawable of the current
 * redisplay. Points far from the drawable are clipped away in canvas
 * coordinates (a square reaching 1000 pixels beyond it), so that the shape
 * near it is the polygon's own however far its points lie. */
void ZqFillPolygon(Zq_Canvas *canvas, double *coordPtr, int numPoints, Display *display,
	Drawable drawable, GC gc, GC outlineGC)
{
    if (!ZqCanvasPathNear(canvas, numPoints, coordPtr)) {
	FillFarPolygon(canvas, coordPtr, numPoints, display, drawable, gc, outlineGC);
	return;
    }
    XPoint fixed[200];
    std::vector<XPoint> heap;
    XPoint *points = fixed;
    if (numPoints > 200) {
	heap.resize(numPoints);
	points = heap.data();
    }
    for (int i = 0; i < numPoints; i++) {
	Zq_CanvasDrawableCoords(canvas, coordPtr[2 * i], coordPtr[2 * i + 1], &points[i].x,
		&points[i].y);
    }
    if (gc != nullptr && numPoints > 3) {
	ZqFillPolygonBounded(display, drawable, gc, points, numPoints, Complex);
    }
    if (outlineGC != nullptr) {
	ZqDrawPolyline(display, drawable, outlineGC, points, numPoints);
    }
}

/* Widens the item's header box to include the point (rounded half up,
 * then truncated toward zero). */
void ZqIncludePoint(Zq_Item *itemPtr, double *pointPtr)
{
    int x = ZqTrunc(pointPtr[0] + 0.5);
    int y = ZqTrunc(pointPtr[1] + 0.5);
    itemPtr->x1 = std::min(itemPtr->x1, x);
    itemPtr->x2 = std::max(itemPtr->x2, x);
    itemPtr->y1 = std::min(itemPtr->y1, y);
    itemPtr->y2 = std::max(itemPtr->y2, y);
}
