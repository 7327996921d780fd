/* Dashed outlines of ellipses too big for the server's own arc dashes:
 * each dash that can reach the area being redrawn is drawn as a short
 * solid path along the ellipse, at its place along the whole arc. */

#ifndef ZQ_CANVASWIDGET_CANVAS_ELLIPSE_H
#define ZQ_CANVASWIDGET_CANVAS_ELLIPSE_H

#include "canvas_stroke.h"

#include <X11/Xlib.h>

#include <vector>

/* An arc of an ellipse in drawable coordinates: its centre, its half axes,
 * and in radians the parameter it starts at and its extent, positive
 * counter-clockwise as seen (the point at t is cx + rx cos t, cy - ry sin t). */
struct ZqEllipseArc {
    double cx, cy, rx, ry;
    double start, extent;
};

/*
 * The half axis from which the server's own dashes of an arc lie a pixel
 * or more off the pattern (it ends its dashes at whole 64ths of a degree),
 * and the one beyond which a double no longer places points of the
 * ellipse within a hundredth of a pixel.
 */
constexpr double kZqServerArcDashRadius = 11520.0 / 3.141592653589793;
constexpr double kZqEllipseDashMaxRadius = 1099511627776.0;

/* The length of the ellipse with half axes rx, ry along its parameter from
 * 0 to t (any t; negative for a negative t). */
double ZqEllipseLength(double rx, double ry, double t);

/*
 * The dashes of the arc that can draw within `reach` pixels of the area,
 * each whole, as runs of points (ZqStrokeRun, advance unused). The
 * pattern is the on/off lengths of `dashes` (an odd list twice), starting
 * `offset` pixels into it at the arc's start; a dash is placed by its
 * length along the arc, so that it is the same whatever the area.
 */
void ZqEllipseDashPaths(const ZqEllipseArc &arc, const ZqStrokeArea &area, long reach,
	const std::vector<char> &dashes, long offset, std::vector<XPoint> &points,
	std::vector<ZqStrokeRun> &runs);

/* Whether a box of drawable coordinates, each rounded, lies within X's
 * 16-bit coordinates, so that the server draws its ellipse as given. */
bool ZqEllipseBoxWithinX(double x1, double y1, double x2, double y2);

/* The stretches of the arc within `reach` pixels of the area, as runs of
 * points (ZqStrokeRun, advance unused). */
void ZqEllipseStretchPaths(const ZqEllipseArc &arc, const ZqStrokeArea &area, long reach,
	std::vector<XPoint> &points, std::vector<ZqStrokeRun> &runs);

/* A half-plane of drawable coordinates: the points where a x + b y >= c. */
struct ZqHalfPlane {
    double a, b, c;
};

/* The inside of the whole ellipse within the half-planes (none or more)
 * and within `reach` pixels of the area, as a convex polygon; empty when
 * none of it is there. The half-planes must leave a convex part. */
std::vector<XPoint> ZqEllipseInsideArea(const ZqEllipseArc &ellipse,
	const std::vector<ZqHalfPlane> &cuts, const ZqStrokeArea &area, long reach);

/* Draws the arc with the GC as a solid path where it can reach the area. */
void ZqDrawEllipseStretches(Display *display, Drawable drawable, GC gc, const ZqEllipseArc &arc,
	const ZqStrokeArea &area);

/*
 * Draws the dashed arc with the GC (line width, caps, joins and fill as
 * set on it, its dash list given, its 16-bit dash offset taken), each
 * dash as a solid path, for the area of the drawable; the GC's line style
 * is put back.
 */
void ZqDrawEllipseDashes(Display *display, Drawable drawable, GC gc, const ZqEllipseArc &arc,
	const ZqStrokeArea &area, const std::vector<char> &dashes);

#endif
