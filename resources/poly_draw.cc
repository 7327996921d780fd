/*
 * poly_draw.cc --
 *
 *	Polylines and polygons within the server's request size.
 */

#include "poly_draw.h"

#include <algorithm>
#include <vector>

size_t ZqMaxRequestPoints(Display *display, size_t headerWords)
{
    long words = XExtendedMaxRequestSize(display);
    if (words <= 0) {
	words = XMaxRequestSize(display);
    }
    /* A big request spends one more word on its length. */
    size_t room = static_cast<size_t>(words) - headerWords - 1;
    return std::max<size_t>(room, 2);
}

void ZqDrawPolyline(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count)
{
    const size_t most = ZqMaxRequestPoints(display, 3);
    size_t start = 0;
    while (count - start > most) {
	XDrawLines(display, drawable, gc, const_cast<XPoint *>(points + start),
		static_cast<int>(most), CoordModeOrigin);
	start += most - 1;
    }
    if (count - start >= 1) {
	XDrawLines(display, drawable, gc, const_cast<XPoint *>(points + start),
		static_cast<int>(count - start), CoordModeOrigin);
    }
}

void ZqFillPolygonBounded(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, int shape)
{
    const size_t most = ZqMaxRequestPoints(display, 4);
    if (count <= most) {
	XFillPolygon(display, drawable, gc, const_cast<XPoint *>(points),
		static_cast<int>(count), shape, CoordModeOrigin);
	return;
    }
    std::vector<XPoint> kept;
    kept.reserve(std::min(count, most));
    auto same = [](const XPoint &a, const XPoint &b) { return a.x == b.x && a.y == b.y; };
    for (size_t i = 0; i < count; i++) {
	if (kept.empty() || !same(kept.back(), points[i])) {
	    kept.push_back(points[i]);
	}
    }
    if (kept.size() > most) {
	/* Every step-th point, in the same order: the outline's shape at a coarser grain. */
	size_t step = (kept.size() + most - 1) / most;
	size_t n = 0;
	for (size_t i = 0; i < kept.size(); i += step) {
	    kept[n++] = kept[i];
	}
	kept.resize(n);
    }
    XFillPolygon(display, drawable, gc, kept.data(), static_cast<int>(kept.size()), shape,
	    CoordModeOrigin);
}
