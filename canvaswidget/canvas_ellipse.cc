/* Dashes of huge ellipses placed by their length along the arc and drawn
 * one by one near the area being redrawn, so that the cost follows what
 * is shown and each dash is where the pattern puts it.
 *
 * Sections: the length along an ellipse (Carlson's integrals); the
 * stretches of the arc near the area; the dashes; drawing. */

#include "canvas_ellipse.h"

#include "canvas_util.h"

#include "../resources/poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;
constexpr double kHalfPi = kPi / 2;

/* ---- The length along an ellipse ------------------------------------------ */

/* Carlson's symmetric integral R_F(x, y, z), by duplication; at most one
 * argument may be 0. */
double CarlsonRF(double x, double y, double z)
{
    for (int i = 0; i < 200; i++) {
	double mu = (x + y + z) / 3;
	double dx = 1 - x / mu, dy = 1 - y / mu, dz = 1 - z / mu;
	if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) < 0.0025 || i == 199) {
	    double e2 = dx * dy - dz * dz, e3 = dx * dy * dz;
	    return (1 + (e2 / 24 - 0.1 - 3 * e3 / 44) * e2 + e3 / 14) / std::sqrt(mu);
	}
	double sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z);
	double lambda = sx * sy + sy * sz + sz * sx;
	x = (x + lambda) / 4;
	y = (y + lambda) / 4;
	z = (z + lambda) / 4;
    }
    return 0;
}

/* Carlson's symmetric integral R_D(x, y, z), by duplication; x and y may
 * not both be 0. */
double CarlsonRD(double x, double y, double z)
{
    double sum = 0, factor = 1;
    for (int i = 0; i < 200; i++) {
	double mu = (x + y + 3 * z) / 5;
	double dx = (mu - x) / mu, dy = (mu - y) / mu, dz = (mu - z) / mu;
	if (std::max({std::fabs(dx), std::fabs(dy), std::fabs(dz)}) < 0.0015 || i == 199) {
	    const double c1 = 3.0 / 14, c2 = 1.0 / 6, c3 = 9.0 / 22, c4 = 3.0 / 26;
	    const double c5 = 0.25 * c3, c6 = 1.5 * c4;
	    double ea = dx * dy, eb = dz * dz, ec = ea - eb, ed = ea - 6 * eb, ee = ed + 2 * ec;
	    double series = 1 + ed * (-c1 + c5 * ed - c6 * dz * ee)
		    + dz * (c2 * ee + dz * (-c3 * ec + dz * c4 * ea));
	    return 3 * sum + factor * series / (mu * std::sqrt(mu));
	}
	double sx = std::sqrt(x), sy = std::sqrt(y), sz = std::sqrt(z);
	double lambda = sx * sy + sy * sz + sz * sx;
	sum += factor / (sz * (z + lambda));
	factor /= 4;
	x = (x + lambda) / 4;
	y = (y + lambda) / 4;
	z = (z + lambda) / 4;
    }
    return 0;
}

/* The incomplete elliptic integral of the second kind E(phi | m) for
 * |phi| <= pi/2, given q = 1 - m (kept away from 0 by the caller). */
double EllipticE(double phi, double m, double q)
{
    double s = std::sin(phi), c = std::cos(phi);
    double k = 1 - m * s * s;
    k = std::max(k, q);
    return s * CarlsonRF(c * c, k, 1) - m / 3 * s * s * s * CarlsonRD(c * c, k, 1);
}

/* The length along an ellipse, with what does not change along it worked out once. */
class EllipseLength {
public:
    EllipseLength(double rx, double ry)
	: rx_(rx), ry_(ry)
    {
	double big = std::max(rx, ry), small = std::min(rx, ry);
	/* The speed along t is big * sqrt(1 - m sin^2) of t (ry the larger)
	 * or of t - pi/2 (rx the larger). */
	double ratio = big > 0 ? small / big : 1;
	q_ = std::max(ratio * ratio, 1e-24);
	m_ = (1 - ratio) * (1 + ratio);
	complete_ = EllipticE(kHalfPi, m_, q_);
    }
    double At(double t) const
    {
	if (!(std::max(rx_, ry_) > 0)) {
	    return 0;
	}
	if (ry_ >= rx_) {
	    return ry_ * Any(t);
	}
	return rx_ * (Any(t - kHalfPi) + complete_);
    }

private:
    /* E(phi | m) for any phi: whole half turns add twice the complete integral. */
    double Any(double phi) const
    {
	double turns = std::nearbyint(phi / kPi);
	return turns * 2 * complete_ + EllipticE(phi - turns * kPi, m_, q_);
    }
    double rx_, ry_, m_, q_, complete_;
};

} // namespace

double ZqEllipseLength(double rx, double ry, double t)
{
    return EllipseLength(rx, ry).At(t);
}

namespace {

struct Point2 {
    double x, y;
};

/* The arc walked by u from 0 to its whole extent, with its length s(u). */
class ArcWalk {
public:
    explicit ArcWalk(const ZqEllipseArc &arc)
	: arc_(arc), length_(arc.rx, arc.ry), sign_(arc.extent < 0 ? -1 : 1),
	  extent_(std::min(std::fabs(arc.extent), kTwoPi)), origin_(length_.At(arc.start))
    {
    }
    double Extent() const { return extent_; }
    double Param(double u) const { return arc_.start + sign_ * u; }
    Point2 At(double u) const
    {
	double t = Param(u);
	return {arc_.cx + arc_.rx * std::cos(t), arc_.cy - arc_.ry * std::sin(t)};
    }
    double Speed(double u) const
    {
	double t = Param(u);
	return std::hypot(arc_.rx * std::sin(t), arc_.ry * std::cos(t));
    }
    double Along(double u) const
    {
	return sign_ * (length_.At(Param(u)) - origin_);
    }
    /* u from a length along the arc, by Newton's steps kept within a bracket. */
    double ParamAt(double s, double guess) const
    {
	double lo = 0, hi = extent_, u = std::clamp(guess, lo, hi);
	/* Within what the lengths themselves can tell apart. */
	double tolerance = 1e-6 + 1e-15 * std::fabs(s);
	for (int i = 0; i < 60; i++) {
	    double miss = Along(u) - s;
	    (miss > 0 ? hi : lo) = u;
	    double speed = Speed(u);
	    double next = speed > 0 ? u - miss / speed : (lo + hi) / 2;
	    if (!(next > lo && next < hi)) {
		next = (lo + hi) / 2;
	    }
	    if (std::fabs(next - u) * std::max(speed, 1.0) < tolerance) {
		return next;
	    }
	    u = next;
	}
	return u;
    }
    /* u of the parameter t, within one turn from the start. */
    double FromParam(double t) const
    {
	double u = std::fmod(sign_ * (t - arc_.start), kTwoPi);
	return u < 0 ? u + kTwoPi : u;
    }

private:
    ZqEllipseArc arc_;
    EllipseLength length_;
    double sign_, extent_, origin_;
};

/* ---- The stretches of the arc near the area ------------------------------- */

struct Box {
    double x1, y1, x2, y2;
    bool Holds(Point2 p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }
};

/* Where the ellipse crosses the box's edge lines, as u within the arc. */
std::vector<double> Crossings(const ZqEllipseArc &arc, const ArcWalk &walk, const Box &box)
{
    std::vector<double> us{0, walk.Extent()};
    auto add = [&](double t) {
	double u = walk.FromParam(t);
	if (u <= walk.Extent()) {
	    us.push_back(u);
	}
    };
    for (double x : {box.x1, box.x2}) {
	double c = (x - arc.cx) / arc.rx;
	if (c >= -1 && c <= 1) {
	    add(std::acos(c));
	    add(-std::acos(c));
	}
    }
    for (double y : {box.y1, box.y2}) {
	double s = (arc.cy - y) / arc.ry;
	if (s >= -1 && s <= 1) {
	    add(std::asin(s));
	    add(kPi - std::asin(s));
	}
    }
    std::sort(us.begin(), us.end());
    return us;
}

/* The stretches [u0, u1] of the arc within the box, in order. */
std::vector<std::pair<double, double>> StretchesIn(const ZqEllipseArc &arc, const ArcWalk &walk,
	const Box &box)
{
    std::vector<double> us = Crossings(arc, walk, box);
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i + 1 < us.size(); i++) {
	if (!(us[i + 1] > us[i]) || !box.Holds(walk.At((us[i] + us[i + 1]) / 2))) {
	    continue;
	}
	if (!out.empty() && out.back().second == us[i]) {
	    out.back().second = us[i + 1];
	} else {
	    out.emplace_back(us[i], us[i + 1]);
	}
    }
    return out;
}

/* ---- The dashes ------------------------------------------------------------ */

XPoint ToXPoint(Point2 p)
{
    return XPoint{ZqCanvasRoundClamp(p.x), ZqCanvasRoundClamp(p.y)};
}

/* Appends the points of the curve strictly between u0 and u1, halving it
 * until each piece lies within a fifth of a pixel of its chord. */
void AppendBetween(const ArcWalk &walk, double u0, Point2 p0, double u1, Point2 p1, int depth,
	std::vector<XPoint> &out)
{
    double um = (u0 + u1) / 2;
    Point2 pm = walk.At(um);
    double off = std::hypot(pm.x - (p0.x + p1.x) / 2, pm.y - (p0.y + p1.y) / 2);
    if (depth >= 20 || off <= 0.2) {
	return;
    }
    AppendBetween(walk, u0, p0, um, pm, depth + 1, out);
    out.push_back(ToXPoint(pm));
    AppendBetween(walk, um, pm, u1, p1, depth + 1, out);
}

/* The most dashes one drawing walks: a bound that only a broken
 * computation of the stretches could reach. */
constexpr long kMostDashes = 1L << 20;

} // namespace

void ZqEllipseDashPaths(const ZqEllipseArc &arc, const ZqStrokeArea &area, long reach,
	const std::vector<char> &dashes, long offset, std::vector<XPoint> &points,
	std::vector<ZqStrokeRun> &runs)
{
    points.clear();
    runs.clear();
    ZqDashPattern pattern = ZqDashPatternOf({dashes.data(), static_cast<int>(dashes.size())});
    double period = static_cast<double>(pattern.period);
    if (!(period > 0) || !(arc.rx > 0) || !(arc.ry > 0) || arc.extent == 0) {
	return;
    }
    ArcWalk walk(arc);
    double total = walk.Along(walk.Extent());
    /* A few pixels more than the reach cover where a crossing of an edge
     * the ellipse barely touches is found a little off. */
    double grow = static_cast<double>(reach) + 8;
    Box box{area.x1 - grow, area.y1 - grow, area.x2 + grow, area.y2 + grow};
    double drawnTo = -1;
    long walked = 0;
    for (auto [u0, u1] : StretchesIn(arc, walk, box)) {
	double s0 = walk.Along(u0), s1 = walk.Along(u1), guess = u0;
	/* The pattern's start at or before s0: lengths are whole, so each
	 * element's place is exact. */
	double at = std::floor((s0 + offset) / period) * period - offset;
	for (size_t i = 0; at <= s1 && walked < kMostDashes; i = (i + 1) % pattern.lengths.size()) {
	    double length = static_cast<double>(pattern.lengths[i]);
	    double from = std::max(at, 0.0), to = std::min(at + length, total);
	    at += length;
	    walked++;
	    if ((i & 1) || to <= from || to < s0 || to <= drawnTo) {
		continue;
	    }
	    drawnTo = to;
	    double ua = walk.ParamAt(from, guess), ub = walk.ParamAt(to, ua);
	    guess = ub;
	    Point2 pa = walk.At(ua), pb = walk.At(ub);
	    size_t first = points.size();
	    points.push_back(ToXPoint(pa));
	    AppendBetween(walk, ua, pa, ub, pb, 0, points);
	    points.push_back(ToXPoint(pb));
	    runs.push_back({first, points.size() - first, 0});
	}
    }
}

bool ZqEllipseBoxWithinX(double x1, double y1, double x2, double y2)
{
    for (double v : {x1, y1, x2, y2}) {
	if (!(std::fabs(v) < 32767.5)) {
	    return false;
	}
    }
    return true;
}

void ZqEllipseStretchPaths(const ZqEllipseArc &arc, const ZqStrokeArea &area, long reach,
	std::vector<XPoint> &points, std::vector<ZqStrokeRun> &runs)
{
    points.clear();
    runs.clear();
    if (!(arc.rx > 0) || !(arc.ry > 0) || arc.extent == 0) {
	return;
    }
    ArcWalk walk(arc);
    double grow = static_cast<double>(reach) + 8;
    Box box{area.x1 - grow, area.y1 - grow, area.x2 + grow, area.y2 + grow};
    for (auto [u0, u1] : StretchesIn(arc, walk, box)) {
	Point2 p0 = walk.At(u0), p1 = walk.At(u1);
	size_t first = points.size();
	points.push_back(ToXPoint(p0));
	/* Halves first, so that a stretch round most of the ellipse has a middle. */
	double um = (u0 + u1) / 2;
	Point2 pm = walk.At(um);
	AppendBetween(walk, u0, p0, um, pm, 0, points);
	points.push_back(ToXPoint(pm));
	AppendBetween(walk, um, pm, u1, p1, 0, points);
	points.push_back(ToXPoint(p1));
	runs.push_back({first, points.size() - first, 0});
    }
}

namespace {

/* Whether the point lies on the kept side of every cut, within a hair. */
bool KeptByCuts(Point2 p, const std::vector<ZqHalfPlane> &cuts)
{
    for (const ZqHalfPlane &h : cuts) {
	if (h.a * p.x + h.b * p.y < h.c - 1e-6 * (std::fabs(h.c) + 1)) {
	    return false;
	}
    }
    return true;
}

/* Where the line a x + b y = c crosses the box's edges and the ellipse. */
void LineCrossings(const ZqHalfPlane &h, const ZqEllipseArc &e, const Box &box,
	std::vector<Point2> &out)
{
    for (double x : {box.x1, box.x2}) {
	if (h.b != 0) {
	    out.push_back({x, (h.c - h.a * x) / h.b});
	}
    }
    for (double y : {box.y1, box.y2}) {
	if (h.a != 0) {
	    out.push_back({(h.c - h.b * y) / h.a, y});
	}
    }
    /* Along the line from its point nearest the centre, in the ellipse's
     * own scale: (u / rx)^2 + (v / ry)^2 = 1. */
    double n2 = h.a * h.a + h.b * h.b;
    if (!(n2 > 0)) {
	return;
    }
    double k = (h.c - h.a * e.cx - h.b * e.cy) / n2;
    Point2 base{e.cx + k * h.a, e.cy + k * h.b}, dir{-h.b, h.a};
    double bu = (base.x - e.cx) / e.rx, bv = (base.y - e.cy) / e.ry;
    double du = dir.x / e.rx, dv = dir.y / e.ry;
    double qa = du * du + dv * dv, qb = 2 * (bu * du + bv * dv), qc = bu * bu + bv * bv - 1;
    double disc = qb * qb - 4 * qa * qc;
    if (qa > 0 && disc >= 0) {
	for (double sign : {-1.0, 1.0}) {
	    double t = (-qb + sign * std::sqrt(disc)) / (2 * qa);
	    out.push_back({base.x + t * dir.x, base.y + t * dir.y});
	}
    }
}

double Cross(Point2 o, Point2 a, Point2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/* The convex hull of the points, in order (Andrew's monotone chain). */
std::vector<Point2> Hull(std::vector<Point2> pts)
{
    std::sort(pts.begin(), pts.end(),
	    [](Point2 a, Point2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (pts.size() < 3) {
	return pts;
    }
    std::vector<Point2> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); i++) {
	while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) {
	    k--;
	}
	hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
	while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) {
	    k--;
	}
	hull[k++] = pts[i];
    }
    hull.resize(k - 1);
    return hull;
}

} // namespace

std::vector<XPoint> ZqEllipseInsideArea(const ZqEllipseArc &ellipse,
	const std::vector<ZqHalfPlane> &cuts, const ZqStrokeArea &area, long reach)
{
    ZqEllipseArc whole = ellipse;
    whole.start = 0;
    whole.extent = kTwoPi;
    std::vector<XPoint> rim;
    std::vector<ZqStrokeRun> runs;
    ZqEllipseStretchPaths(whole, area, reach, rim, runs);
    double grow = static_cast<double>(reach) + 8;
    Box box{area.x1 - grow, area.y1 - grow, area.x2 + grow, area.y2 + grow};
    /* The corners of the common part lie among: the rim near the area, the
     * area's corners, and where the cuts' lines cross the area's edges, the
     * ellipse and each other. */
    std::vector<Point2> candidates;
    for (const XPoint &p : rim) {
	candidates.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    for (double x : {box.x1, box.x2}) {
	for (double y : {box.y1, box.y2}) {
	    candidates.push_back({x, y});
	}
    }
    for (size_t i = 0; i < cuts.size(); i++) {
	LineCrossings(cuts[i], ellipse, box, candidates);
	for (size_t j = i + 1; j < cuts.size(); j++) {
	    const ZqHalfPlane &f = cuts[i], &g = cuts[j];
	    double det = f.a * g.b - f.b * g.a;
	    if (det != 0) {
		candidates.push_back({(f.c * g.b - f.b * g.c) / det, (f.a * g.c - f.c * g.a) / det});
	    }
	}
    }
    std::vector<Point2> kept;
    for (Point2 p : candidates) {
	double u = (p.x - ellipse.cx) / ellipse.rx, v = (p.y - ellipse.cy) / ellipse.ry;
	bool inBox = p.x >= box.x1 - 1e-6 && p.x <= box.x2 + 1e-6 && p.y >= box.y1 - 1e-6
		&& p.y <= box.y2 + 1e-6;
	/* Rim points are rounded to pixels: half a pixel's grace. */
	double grace = 1 + 1.0 / std::min(ellipse.rx, ellipse.ry);
	if (inBox && u * u + v * v <= grace * grace && KeptByCuts(p, cuts)) {
	    kept.push_back(p);
	}
    }
    std::vector<XPoint> out;
    for (Point2 p : Hull(kept)) {
	out.push_back(ToXPoint(p));
    }
    return out.size() < 3 ? std::vector<XPoint>{} : out;
}

namespace {

/* The distance from p to some point of the arc: the point nearest it when
 * Newton's steps from its direction seen from the centre find it, else a
 * farther one, so that it never falls short of the nearest. */
double DistanceToArc(const ZqEllipseArc &arc, Point2 p)
{
    ArcWalk walk(arc);
    auto distance = [&](double u) {
	Point2 q = walk.At(u);
	return std::hypot(q.x - p.x, q.y - p.y);
    };
    double best = std::min(distance(0), distance(walk.Extent()));
    double u = walk.FromParam(std::atan2((arc.cy - p.y) / arc.ry, (p.x - arc.cx) / arc.rx));
    for (int i = 0; i < 8 && u <= walk.Extent(); i++) {
	best = std::min(best, distance(u));
	/* The slope and curvature of half the squared distance along u. */
	double t = walk.Param(u), sign = walk.Param(1) - walk.Param(0);
	Point2 q = walk.At(u);
	double dx = -arc.rx * std::sin(t) * sign, dy = -arc.ry * std::cos(t) * sign;
	double ddx = -arc.rx * std::cos(t), ddy = arc.ry * std::sin(t);
	double slope = (q.x - p.x) * dx + (q.y - p.y) * dy;
	double bend = dx * dx + dy * dy + (q.x - p.x) * ddx + (q.y - p.y) * ddy;
	if (!(bend > 0)) {
	    break;
	}
	u = std::clamp(u - slope / bend, 0.0, walk.Extent());
    }
    return best;
}

/*
 * The line width to draw the arc with for the area: the GC's, or less
 * when that reaches far past the area, where a wider stroke only makes the
 * server walk pixels outside it. A stroke piece (a segment, a join, a cap)
 * drawn from points all within r of every point of the area covers there
 * what it covers at any width of 2r or more. So when the whole ellipse
 * lies that near, the width goes down to 2r. Else, on an ellipse that
 * bends slowly at the area's scale, only the arc near the area's foot
 * reaches it (a piece far along throws its cover beside the area), so r
 * is the distance from the area to the arc plus the area's half diagonal;
 * a dash shorter than a few pixels, whose rounded end points may turn it
 * far from the arc's direction, may then lose cover it threw from far.
 */
int WidthForArea(const ZqEllipseArc &arc, const ZqStrokeArea &area, int width)
{
    double half = width / 2.0;
    double w = static_cast<double>(area.x2 - area.x1), h = static_cast<double>(area.y2 - area.y1);
    Point2 centre{(static_cast<double>(area.x1) + static_cast<double>(area.x2)) / 2,
	    (static_cast<double>(area.y1) + static_cast<double>(area.y2)) / 2};
    double corner = std::hypot(w, h) / 2 + 8;
    double big = std::max(arc.rx, arc.ry), small = std::min(arc.rx, arc.ry);
    /* The least radius of curvature; sharper turns would make bevelled joins. */
    double bend = small * small / big;
    if (!(bend >= 1)) {
	return width;
    }
    double reach = std::hypot(centre.x - arc.cx, centre.y - arc.cy) + big + corner;
    if (!(reach < half)) {
	reach = DistanceToArc(arc, centre) + corner;
	if (!(bend >= 4 * reach)) {
	    return width;
	}
    }
    if (!(reach < half - 8)) {
	return width;
    }
    return std::min(width, static_cast<int>(std::ceil(reach)) * 2 + 16);
}

/* Sets the GC's line width for the drawing when it differs from the one it has. */
void SetLineWidth(Display *display, GC gc, int from, int to)
{
    if (from != to) {
	XGCValues v;
	v.line_width = to;
	XChangeGC(display, gc, GCLineWidth, &v);
    }
}

} // namespace

void ZqDrawEllipseStretches(Display *display, Drawable drawable, GC gc, const ZqEllipseArc &arc,
	const ZqStrokeArea &area)
{
    XGCValues v;
    if (!XGetGCValues(display, gc, GCLineWidth, &v)) {
	return;
    }
    int width = WidthForArea(arc, area, v.line_width);
    std::vector<XPoint> points;
    std::vector<ZqStrokeRun> runs;
    ZqEllipseStretchPaths(arc, area, std::max(width, 1) + 2L, points, runs);
    SetLineWidth(display, gc, v.line_width, width);
    for (const ZqStrokeRun &run : runs) {
	ZqDrawPolyline(display, drawable, gc, points.data() + run.first, run.count);
    }
    SetLineWidth(display, gc, width, v.line_width);
}

void ZqDrawEllipseDashes(Display *display, Drawable drawable, GC gc, const ZqEllipseArc &arc,
	const ZqStrokeArea &area, const std::vector<char> &dashes)
{
    XGCValues v;
    if (!XGetGCValues(display, gc, GCLineWidth | GCLineStyle | GCDashOffset, &v)) {
	return;
    }
    int width = WidthForArea(arc, area, v.line_width);
    std::vector<XPoint> points;
    std::vector<ZqStrokeRun> runs;
    /* The server reads the offset as 16 bits. */
    long offset = static_cast<uint16_t>(v.dash_offset);
    ZqEllipseDashPaths(arc, area, std::max(width, 1) + 2L, dashes, offset, points, runs);
    if (runs.empty()) {
	return;
    }
    std::vector<XSegment> segments;
    XGCValues solid;
    solid.line_style = LineSolid;
    solid.line_width = width;
    XChangeGC(display, gc, GCLineStyle | GCLineWidth, &solid);
    for (const ZqStrokeRun &run : runs) {
	const XPoint *p = points.data() + run.first;
	if (run.count == 2) {
	    segments.push_back({p[0].x, p[0].y, p[1].x, p[1].y});
	} else {
	    ZqDrawPolyline(display, drawable, gc, p, run.count);
	}
    }
    if (!segments.empty()) {
	XDrawSegments(display, drawable, gc, segments.data(), static_cast<int>(segments.size()));
    }
    XChangeGC(display, gc, GCLineStyle | GCLineWidth, &v);
}
