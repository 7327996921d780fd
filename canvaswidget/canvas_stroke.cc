/* Dashed outlines cut to the area being redrawn, with the dash phase kept
 * exactly, so that a path far longer than the view costs the server only
 * the dashes near the view. */

#include "canvas_stroke.h"

#include "../resources/poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

/* How far beyond a point of the path its pixels may reach. */
struct Reach {
    long across; /* from the centre line of a horizontal or vertical piece */
    long along;	 /* past the cut end of such a piece (its cap) */
    long any;	 /* in any direction from a cut end or a slanted piece */
    long join;	 /* from a vertex, through its join */
};

Reach ReachOf(const ZqStrokeStyle &style)
{
    long w = std::max(style.lineWidth, 1);
    Reach r;
    r.across = w / 2 + 2;
    r.along = (style.capStyle == CapButt ? 0 : w / 2 + 1) + 2;
    r.any = w + 2;
    /* A miter reaches at most 1 / sin(11 / 2 degrees) < 10.5 half widths
     * from its vertex; sharper corners are bevelled. */
    r.join = (style.joinStyle == JoinMiter ? 6 * w : w) + 2;
    return r;
}

bool Near(long x, long y, const ZqStrokeArea &a, long reach)
{
    return x >= a.x1 - reach && x <= a.x2 + reach && y >= a.y1 - reach && y <= a.y2 + reach;
}

/*
 * A segment and the stretch of it that can draw in the area, in steps
 * t from its start: pixels along a horizontal or vertical segment, or
 * 0 and 1 (its ends) for a slanted one, which is kept whole or not at all.
 */
struct Segment {
    long x, y;	 /* start */
    long dx, dy; /* unit step (straight) or whole extent (slanted) */
    long steps;	 /* 0 for a repeated point */
    bool straight;
    bool wholeLength; /* its length is a whole number of pixels */
    long long length;
    long t0 = 1, t1 = 0; /* the needed stretch; empty when t0 > t1 */
    void Need(long a, long b)
    {
	if (a > b || b < 0 || a > steps) {
	    return;
	}
	/* A cut at a segment's far end (or before its start) would leave a
	 * run of one repeated point: keep one step of the segment. */
	a = std::clamp(a, 0L, std::max(steps - 1, 0L));
	b = std::clamp(b, std::min(steps, 1L), steps);
	t0 = t0 > t1 ? a : std::min(t0, a);
	t1 = std::max(t1, b);
    }
};

Segment MakeSegment(const XPoint &p, const XPoint &q)
{
    Segment s;
    s.x = p.x;
    s.y = p.y;
    long dx = q.x - p.x, dy = q.y - p.y;
    s.straight = dx == 0 || dy == 0;
    if (s.straight) {
	s.steps = std::labs(dx) + std::labs(dy);
	s.dx = (dx > 0) - (dx < 0);
	s.dy = (dy > 0) - (dy < 0);
	s.length = s.steps;
	s.wholeLength = true;
	return s;
    }
    s.steps = 1;
    s.dx = dx;
    s.dy = dy;
    long long sq = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
    auto root = static_cast<long long>(std::llround(std::sqrt(static_cast<double>(sq))));
    s.wholeLength = root * root == sq;
    s.length = root;
    return s;
}

/* Marks what of a straight segment can draw in the area. */
void NeedStraight(Segment &s, const ZqStrokeArea &a, const Reach &r)
{
    if (s.steps == 0) {
	if (Near(s.x, s.y, a, r.join)) {
	    s.Need(0, 0);
	}
	return;
    }
    /* The segment's line and its range along its axis. */
    long across = s.dx != 0 ? s.y : s.x;
    long lo = s.dx != 0 ? a.y1 : a.x1, hi = s.dx != 0 ? a.y2 : a.x2;
    if (across < lo - r.across || across > hi + r.across) {
	return;
    }
    long from = s.dx != 0 ? a.x1 - r.along : a.y1 - r.along;
    long to = s.dx != 0 ? a.x2 + r.along : a.y2 + r.along;
    long start = s.dx != 0 ? s.x : s.y;
    long dir = s.dx != 0 ? s.dx : s.dy;
    long ta = (from - start) * dir, tb = (to - start) * dir;
    s.Need(std::min(ta, tb), std::max(ta, tb));
}

void NeedSlanted(Segment &s, const ZqStrokeArea &a, const Reach &r)
{
    long x1 = std::min(s.x, s.x + s.dx), x2 = std::max(s.x, s.x + s.dx);
    long y1 = std::min(s.y, s.y + s.dy), y2 = std::max(s.y, s.y + s.dy);
    if (x2 >= a.x1 - r.any && x1 <= a.x2 + r.any && y2 >= a.y1 - r.any && y1 <= a.y2 + r.any) {
	s.Need(0, 1);
    }
}

/* A vertex whose join can reach the area keeps both segments there. */
void NeedJoin(Segment &before, Segment &after, const Reach &r)
{
    long reach = before.straight ? r.join : 1;
    before.Need(before.steps - reach, before.steps);
    after.Need(0, after.straight ? r.join : 1);
}

/* A stretch of the path to draw: from step t0 of segment s0 to step t1 of s1. */
struct Stretch {
    size_t s0, s1;
    long t0, t1;
};

std::vector<Stretch> NeededStretches(const std::vector<Segment> &segs)
{
    std::vector<Stretch> out;
    for (size_t i = 0; i < segs.size(); i++) {
	const Segment &s = segs[i];
	if (s.t0 > s.t1) {
	    continue;
	}
	if (!out.empty()) {
	    Stretch &last = out.back();
	    if (last.s1 + 1 == i && last.t1 == segs[last.s1].steps && s.t0 == 0) {
		last.s1 = i;
		last.t1 = s.t1;
		continue;
	    }
	}
	out.push_back({i, i, s.t0, s.t1});
    }
    return out;
}

/* A run may start here: the phase is a whole number and the first piece has a length. */
bool CanStart(const std::vector<Segment> &segs, const std::vector<bool> &wholeBefore,
	const Stretch &s)
{
    const Segment &seg = segs[s.s0];
    return wholeBefore[s.s0] && seg.steps > 0 && s.t0 < seg.steps;
}

bool CanEnd(const std::vector<Segment> &segs, const Stretch &s)
{
    return segs[s.s1].steps > 0 && s.t1 > 0;
}

/* Joins stretches where a cut would not be exact; the first and last may
 * grow to the path's ends. */
void MergeInexactCuts(const std::vector<Segment> &segs, std::vector<Stretch> &stretches)
{
    std::vector<bool> wholeBefore(segs.size());
    bool whole = true;
    for (size_t i = 0; i < segs.size(); i++) {
	wholeBefore[i] = whole;
	whole = whole && segs[i].wholeLength;
    }
    std::vector<Stretch> merged;
    for (const Stretch &s : stretches) {
	if (!merged.empty() && (!CanEnd(segs, merged.back()) || !CanStart(segs, wholeBefore, s))) {
	    merged.back().s1 = s.s1;
	    merged.back().t1 = s.t1;
	} else {
	    merged.push_back(s);
	}
    }
    if (!merged.empty() && !CanStart(segs, wholeBefore, merged.front())) {
	merged.front().s0 = 0;
	merged.front().t0 = 0;
    }
    if (!merged.empty() && !CanEnd(segs, merged.back())) {
	merged.back().s1 = segs.size() - 1;
	merged.back().t1 = segs.back().steps;
    }
    stretches.swap(merged);
}

XPoint PointAt(const Segment &s, long t)
{
    long x = s.straight ? s.x + t * s.dx : s.x + (t != 0 ? s.dx : 0);
    long y = s.straight ? s.y + t * s.dy : s.y + (t != 0 ? s.dy : 0);
    return XPoint{static_cast<short>(x), static_cast<short>(y)};
}

/* Whether every point lies in the area, so that nothing of the path can be cut away. */
bool AllInArea(const XPoint *points, size_t count, const ZqStrokeArea &area)
{
    for (size_t i = 0; i < count; i++) {
	if (!Near(points[i].x, points[i].y, area, 0)) {
	    return false;
	}
    }
    return true;
}

} // namespace

bool ZqCutStrokeToArea(const XPoint *points, size_t count, const ZqStrokeArea &area,
	const ZqStrokeStyle &style, std::vector<XPoint> &out, std::vector<ZqStrokeRun> &runs)
{
    out.clear();
    runs.clear();
    if (count < 2) {
	return false;
    }
    Reach reach = ReachOf(style);
    /* A closed path joins at its first point; that join cannot be cut. */
    const XPoint &first = points[0], &last = points[count - 1];
    if (count > 2 && first.x == last.x && first.y == last.y && Near(first.x, first.y, area, reach.join)) {
	return false;
    }
    std::vector<Segment> segs;
    segs.reserve(count - 1);
    for (size_t i = 0; i + 1 < count; i++) {
	segs.push_back(MakeSegment(points[i], points[i + 1]));
	Segment &s = segs.back();
	s.straight ? NeedStraight(s, area, reach) : NeedSlanted(s, area, reach);
    }
    for (size_t i = 1; i + 1 < count; i++) {
	if (Near(points[i].x, points[i].y, area, reach.join)) {
	    NeedJoin(segs[i - 1], segs[i], reach);
	}
    }
    std::vector<Stretch> stretches = NeededStretches(segs);
    MergeInexactCuts(segs, stretches);
    if (stretches.size() == 1 && stretches[0].s0 == 0 && stretches[0].t0 == 0 && stretches[0].s1 + 1 == segs.size() && stretches[0].t1 == segs.back().steps) {
	return false;
    }
    long long along = 0;
    size_t seg = 0;
    for (const Stretch &s : stretches) {
	for (; seg < s.s0; seg++) {
	    along += segs[seg].length;
	}
	size_t start = out.size();
	out.push_back(PointAt(segs[s.s0], s.t0));
	for (size_t i = s.s0 + 1; i <= s.s1; i++) {
	    out.push_back(points[i]);
	}
	out.push_back(PointAt(segs[s.s1], s.t1));
	long long advance = along + (segs[s.s0].straight ? s.t0 : 0);
	runs.push_back({start, out.size() - start, advance});
    }
    return true;
}

void ZqDrawStrokeInArea(Display *display, Drawable drawable, GC gc, const XPoint *points,
	size_t count, const ZqStrokeArea &area, const std::vector<char> &dashes,
	long long advance)
{
    const ZqDashList list{dashes.data(), static_cast<int>(dashes.size())};
    if (dashes.empty() || (advance == 0 && AllInArea(points, count, area))) {
	ZqDrawPolyline(display, drawable, gc, points, count, list);
	return;
    }
    XGCValues v;
    long period = ZqDashPatternOf(list).period;
    std::vector<XPoint> out;
    std::vector<ZqStrokeRun> runs;
    if (period <= 0 || !XGetGCValues(display, gc, GCLineWidth | GCCapStyle | GCJoinStyle | GCDashOffset, &v)) {
	ZqDrawPolyline(display, drawable, gc, points, count, list);
	return;
    }
    if (!ZqCutStrokeToArea(points, count, area, {v.line_width, v.cap_style, v.join_style}, out, runs)) {
	if (advance == 0) {
	    ZqDrawPolyline(display, drawable, gc, points, count, list);
	    return;
	}
	out.assign(points, points + count);
	runs.assign(1, ZqStrokeRun{0, count, 0});
    }
    /* The server reads the offset as 16 bits and counts it within one period. */
    long base = static_cast<uint16_t>(v.dash_offset);
    for (const ZqStrokeRun &run : runs) {
	long long along = advance % period + run.advance % period;
	int offset = static_cast<int>((base + along) % period);
	XSetDashes(display, gc, offset, dashes.data(), static_cast<int>(dashes.size()));
	ZqDrawPolyline(display, drawable, gc, out.data() + run.first, run.count, list);
    }
    if (!runs.empty()) {
	XSetDashes(display, gc, v.dash_offset, dashes.data(), static_cast<int>(dashes.size()));
    }
}
