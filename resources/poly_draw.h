/*
 * poly_draw.h --
 *
 *	Polylines and polygons of any length drawn within the server's
 *	request size: long polylines go out in pieces cut where the drawing
 *	stays the same, long polygons thinned.
 */

#ifndef ZQ_RESOURCES_POLY_DRAW_H
#define ZQ_RESOURCES_POLY_DRAW_H

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

/* The most points one request of the display can carry after a header of headerWords. */
size_t ZqMaxRequestPoints(Display *display, size_t headerWords);

/* The dash lengths a dashed GC was given, as XSetDashes takes them. */
struct ZqDashList {
    const char *lengths = nullptr;
    int count = 0;
};

/* The on/off lengths as the server repeats them (an odd list twice) and
 * their sum, the pattern's period. */
struct ZqDashPattern {
    std::vector<long> lengths;
    long period = 0;
};
ZqDashPattern ZqDashPatternOf(const ZqDashList &dashes);

/*
 * One request's piece of a long polyline: a point cut into the segment
 * before its first point (when hasHead), points [first, first + count),
 * a point cut into the segment after them (when hasTail), and the length
 * of the path before it in pixels (exact when every segment before has a
 * whole length).
 */
struct ZqPolylinePiece {
    bool hasHead;
    XPoint head;
    size_t first, count;
    bool hasTail;
    XPoint tail;
    long long along;
};

/*
 * Splits a polyline into pieces of at most `most` points (4 or more) that
 * draw what it draws whole. A cut falls inside a horizontal or vertical
 * segment: for a solid line in its middle, beyond the reach of the caps of
 * a line `lineWidth` wide; for a dashed one (its on/off lengths given,
 * the pattern starting `phase` pixels in) where the pattern is off, after
 * segments of whole lengths only. Where no such cut fits a piece, the
 * next one draws its last segment again from the join before it when the
 * caps (`capStyle`) add nothing beyond the ends, else starts from its last
 * point (that join drawn as two caps); a dashed line's pattern then goes
 * on from the length rounded to whole pixels.
 */
std::vector<ZqPolylinePiece> ZqPlanPolylinePieces(const XPoint *points, size_t count,
	size_t most, int lineWidth, int capStyle, const ZqDashList &dashes, long phase);

/*
 * Draws connected lines through the points (CoordModeOrigin) with the GC,
 * in the pieces ZqPlanPolylinePieces gives when one request of `most`
 * points cannot hold them all (a closed solid path started again in the
 * middle of a long horizontal or vertical segment first, so that its
 * closing join stays); a dashed GC's list is given in `dashes`
 * (without it, pieces of a dashed line each start the pattern anew), and
 * each piece gets the dash offset moved on by the length before it. (C
 * linkage: the tests call it by name with a small `most`.)
 */
extern "C" void ZqDrawPolylineInPieces(Display *display, Drawable drawable, GC gc,
	const XPoint *points, size_t count, size_t most, const ZqDashList &dashes);

/* ZqDrawPolylineInPieces with as many points as one request of the display holds. */
void ZqDrawPolyline(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, const ZqDashList &dashes = {});

/*
 * Fills the polygon (CoordModeOrigin) with the shape hint. A polygon too
 * long for one request is first rid of repeated points (same shape), then
 * thinned evenly to what fits.
 */
void ZqFillPolygonBounded(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, int shape);

#endif
