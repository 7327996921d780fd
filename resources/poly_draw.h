/*
 * poly_draw.h --
 *
 *	Polylines and polygons of any length drawn within the server's
 *	request size: long polylines go out in pieces, long polygons thinned.
 */

#ifndef ZQ_RESOURCES_POLY_DRAW_H
#define ZQ_RESOURCES_POLY_DRAW_H

#include <X11/Xlib.h>

#include <cstddef>

/* The most points one request of the display can carry after a header of headerWords. */
size_t ZqMaxRequestPoints(Display *display, size_t headerWords);

/*
 * Draws connected lines through the points (CoordModeOrigin), in pieces
 * that share their end points when one request cannot hold them all.
 */
void ZqDrawPolyline(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count);

/*
 * Fills the polygon (CoordModeOrigin) with the shape hint. A polygon too
 * long for one request is first rid of repeated points (same shape), then
 * thinned evenly to what fits.
 */
void ZqFillPolygonBounded(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, int shape);

#endif
