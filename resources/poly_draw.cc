/*
 * poly_draw.cc --
 *
 *	Polylines and polygons within the server's request size.
 */

#include "poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

ZqDashPattern ZqDashPatternOf(const ZqDashList &dashes)
{
    ZqDashPattern p;
    for (int round = 0; round < ((dashes.count & 1) ? 2 : 1); round++) {
	for (int i = 0; i < dashes.count; i++) {
	    p.lengths.push_back(static_cast<unsigned char>(dashes.lengths[i]));
	    p.period += p.lengths.back();
	}
    }
    return p;
}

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

namespace {

/* A segment's length, and whether it is a whole number of pixels. */
struct SegmentLength {
    long long whole; /* rounded */
    double exact;
    bool isWhole;
};

SegmentLength LengthOf(const XPoint &p, const XPoint &q)
{
    long long dx = q.x - p.x, dy = q.y - p.y;
    if (dx == 0 || dy == 0) {
	long long l = std::llabs(dx) + std::llabs(dy);
	return {l, static_cast<double>(l), true};
    }
    double exact = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    auto root = std::llround(exact);
    return {root, exact, root * root == dx * dx + dy * dy};
}

/* Whether the pattern is off at position q (0 <= q < period), the ends of
 * its gaps included: no dash is cut there. */
bool OffAt(const ZqDashPattern &pattern, long q)
{
    long at = 0;
    for (size_t i = 0; i < pattern.lengths.size(); i++) {
	long end = at + pattern.lengths[i];
	if ((i & 1) ? q >= at && q <= end : q > at && q < end) {
	    return i & 1;
	}
	at = end;
    }
    return true;
}

/* Where a piece may cut into a horizontal or vertical segment p -> q whose
 * start lies `phase` pixels into the pattern (unused when solid): the
 * distance from p, or 0 when nowhere. */
long CutInto(const XPoint &p, const XPoint &q, int lineWidth, const ZqDashPattern &pattern,
	long long phase)
{
    if (p.x != q.x && p.y != q.y) {
	return 0;
    }
    long length = std::labs(q.x - p.x) + std::labs(q.y - p.y);
    if (pattern.period == 0) {
	long reach = std::max(lineWidth, 1) / 2 + 2;
	return length >= 2 * reach ? length / 2 : 0;
    }
    for (long d = 1; d < length && d <= pattern.period; d++) {
	if (OffAt(pattern, static_cast<long>((phase + d) % pattern.period))) {
	    return d;
	}
    }
    return 0;
}

XPoint Toward(const XPoint &p, const XPoint &q, long d)
{
    long sx = (q.x > p.x) - (q.x < p.x), sy = (q.y > p.y) - (q.y < p.y);
    return XPoint{static_cast<short>(p.x + sx * d), static_cast<short>(p.y + sy * d)};
}

} // namespace

namespace {

/* The lengths along the path before each of a piece's first `room` points
 * and after them, and whether every segment before each is whole. */
struct Measured {
    std::vector<double> before;
    std::vector<bool> wholeBefore;
    double end;
    bool wholeEnd;
};

Measured Measure(const XPoint *points, const ZqPolylinePiece &piece, size_t room, double along,
	bool whole)
{
    Measured w{std::vector<double>(room), std::vector<bool>(room), along, whole};
    /* The head's part of a cut segment is whole: it is straight. */
    if (piece.hasHead) {
	w.end += LengthOf(piece.head, points[piece.first]).exact;
    }
    for (size_t k = 0; k < room; k++) {
	w.before[k] = w.end;
	w.wholeBefore[k] = w.wholeEnd;
	SegmentLength l = LengthOf(points[piece.first + k], points[piece.first + k + 1]);
	w.end += l.exact;
	w.wholeEnd = w.wholeEnd && l.isWhole;
    }
    return w;
}

/* The last of the window's segments with an exact cut: its index in the
 * window and the cut's distance into it (0 when none has one). */
std::pair<size_t, long> LastCut(const XPoint *points, const ZqPolylinePiece &piece,
	const Measured &w, int lineWidth, const ZqDashPattern &pattern, long phase)
{
    for (size_t k = w.before.size(); k-- > 0;) {
	if (pattern.period != 0 && !w.wholeBefore[k]) {
	    continue;
	}
	long long at = static_cast<long long>(std::llround(w.before[k])) + phase;
	const XPoint *p = points + piece.first + k;
	if (long d = CutInto(p[0], p[1], lineWidth, pattern, at); d != 0) {
	    return {k, d};
	}
    }
    return {0, 0};
}

} // namespace

std::vector<ZqPolylinePiece> ZqPlanPolylinePieces(const XPoint *points, size_t count,
	size_t most, int lineWidth, int capStyle, const ZqDashList &dashes, long phase)
{
    std::vector<ZqPolylinePiece> pieces;
    bool buttEnds = capStyle == CapButt || capStyle == CapNotLast;
    ZqDashPattern pattern = ZqDashPatternOf(dashes);
    most = std::max<size_t>(most, 4);
    ZqPolylinePiece piece{false, {0, 0}, 0, 0, false, {0, 0}, 0};
    double along = 0; /* before the piece's first drawn point (its head, if any) */
    bool whole = true;
    while ((piece.hasHead ? 1 : 0) + count - piece.first > most) {
	/* The piece's points when it cuts into the segment after its last. */
	size_t room = most - (piece.hasHead ? 1 : 0) - 1;
	Measured w = Measure(points, piece, room, along, whole);
	auto [k, d] = LastCut(points, piece, w, lineWidth, pattern, phase);
	ZqPolylinePiece next{false, {0, 0}, 0, 0, false, {0, 0}, 0};
	if (d != 0) {
	    piece.count = k + 1;
	    piece.hasTail = true;
	    piece.tail = Toward(points[piece.first + k], points[piece.first + k + 1], d);
	    next.hasHead = true;
	    next.head = piece.tail;
	    next.first = piece.first + k + 1;
	    along = w.before[k] + static_cast<double>(d);
	    whole = w.wholeBefore[k];
	} else if (buttEnds) {
	    /* No exact cut: the next piece draws this one's last segment again,
	     * from its first join; caps that add nothing hide the ends. */
	    piece.count = room + 1;
	    next.first = piece.first + room - 1;
	    along = w.before[room - 1];
	    whole = w.wholeBefore[room - 1];
	} else {
	    /* No exact cut: the next piece starts at this one's last point. */
	    piece.count = room + 1;
	    next.first = piece.first + room;
	    along = w.end;
	    whole = w.wholeEnd;
	}
	pieces.push_back(piece);
	next.along = std::llround(along);
	piece = next;
    }
    piece.count = count - piece.first;
    pieces.push_back(piece);
    return pieces;
}

namespace {

/*
 * A closed solid path drawn in pieces would lose the join where it closes:
 * the same ring started in the middle of a horizontal or vertical segment
 * long enough that no cap shows (where its closing join is straight, so
 * nothing). False, with `out` untouched, when the ring has no such segment.
 */
bool RingFromStraightMiddle(const XPoint *points, size_t count, int lineWidth,
	std::vector<XPoint> &out)
{
    if (count < 3 || points[0].x != points[count - 1].x || points[0].y != points[count - 1].y) {
	return false;
    }
    for (size_t i = 0; i + 1 < count; i++) {
	long d = CutInto(points[i], points[i + 1], lineWidth, ZqDashPattern{}, 0);
	if (d == 0) {
	    continue;
	}
	XPoint middle = Toward(points[i], points[i + 1], d);
	out.assign(1, middle);
	out.insert(out.end(), points + i + 1, points + count);
	out.insert(out.end(), points + 1, points + i + 1);
	out.push_back(middle);
	return true;
    }
    return false;
}

} // namespace

void ZqDrawPolylineInPieces(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, size_t most, const ZqDashList &dashes)
{
    if (count <= most) {
	XDrawLines(display, drawable, gc, const_cast<XPoint *>(points), static_cast<int>(count),
		CoordModeOrigin);
	return;
    }
    XGCValues v;
    if (!XGetGCValues(display, gc, GCLineWidth | GCLineStyle | GCCapStyle | GCDashOffset, &v)) {
	return;
    }
    bool dashed = v.line_style != LineSolid && dashes.count > 0;
    std::vector<XPoint> ring;
    if (v.line_style == LineSolid && RingFromStraightMiddle(points, count, v.line_width, ring)) {
	points = ring.data();
	count = ring.size();
    }
    /* The server reads the offset as 16 bits. */
    long base = static_cast<uint16_t>(v.dash_offset);
    ZqDashList plan = v.line_style == LineSolid ? ZqDashList{} : dashes;
    std::vector<ZqPolylinePiece> pieces = ZqPlanPolylinePieces(points, count, most,
	    v.line_width, v.cap_style, plan, base);
    long period = ZqDashPatternOf(dashes).period;
    std::vector<XPoint> buffer;
    for (const ZqPolylinePiece &piece : pieces) {
	buffer.clear();
	if (piece.hasHead) {
	    buffer.push_back(piece.head);
	}
	buffer.insert(buffer.end(), points + piece.first, points + piece.first + piece.count);
	if (piece.hasTail) {
	    buffer.push_back(piece.tail);
	}
	if (dashed && period > 0) {
	    int offset = static_cast<int>((base + piece.along % period) % period);
	    XSetDashes(display, gc, offset, dashes.lengths, dashes.count);
	}
	XDrawLines(display, drawable, gc, buffer.data(), static_cast<int>(buffer.size()),
		CoordModeOrigin);
    }
    if (dashed && period > 0) {
	XSetDashes(display, gc, v.dash_offset, dashes.lengths, dashes.count);
    }
}

void ZqDrawPolyline(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, const ZqDashList &dashes)
{
    ZqDrawPolylineInPieces(display, drawable, gc, points, count, ZqMaxRequestPoints(display, 3),
	    dashes);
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
