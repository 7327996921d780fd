/* Dashed outlines drawn only near the area being redrawn: a path much
 * longer than the view is cut into runs whose dash phase goes on exactly
 * where the cut-off part left it, so the server walks only the dashes
 * that can reach the area, with the same pixels there. */

#ifndef ZQ_CANVASWIDGET_CANVAS_STROKE_H
#define ZQ_CANVASWIDGET_CANVAS_STROKE_H

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

/* An area of the drawable, edges included. */
struct ZqStrokeArea {
    long x1, y1, x2, y2;
};

/* The stroke's look as the server draws it. */
struct ZqStrokeStyle {
    int lineWidth;
    int capStyle;
    int joinStyle;
};

/* One run of the cut path: points [first, first + count) of the output,
 * starting `advance` pixels along the whole path from its first point. */
struct ZqStrokeRun {
    size_t first;
    size_t count;
    long long advance;
};

/*
 * Cuts the path (drawable points) to the runs that draw every pixel it
 * draws in the area. Cuts fall only where the server's drawing is the
 * same on both sides: inside horizontal or vertical segments, or at
 * points, beyond the reach of caps and joins, and after segments of a
 * whole number of pixels, so each run's dash phase is exact. False when
 * the path is best drawn whole (nothing to cut away, or no cut exact);
 * true with no runs when nothing of it reaches the area.
 */
bool ZqCutStrokeToArea(const XPoint *points, size_t count, const ZqStrokeArea &area,
	const ZqStrokeStyle &style, std::vector<XPoint> &out, std::vector<ZqStrokeRun> &runs);

/*
 * Draws the connected lines through the points with the GC, whose dash
 * list (on/off lengths as set on it, empty for a solid line) is given,
 * the pattern starting `advance` pixels on from the GC's dash offset. A
 * dashed path is cut to the area first; each run gets the offset advanced
 * by the length cut off, and the GC's offset is put back.
 */
void ZqDrawStrokeInArea(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, const ZqStrokeArea &area, const std::vector<char> &dashes,
	long long advance);

#endif
