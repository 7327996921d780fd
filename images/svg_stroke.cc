/*
 * svg_stroke.cc --
 *
 *	Stroke outlines for the SVG rasterizer: each path is flattened with
 *	its corners marked, split into dashes, and expanded by half the line
 *	width to both sides with the shape's joins and caps. The outline edges
 *	are filled with the nonzero rule.
 */

#include "svg_raster_internal.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;

/* Round parts never get more steps than this (only absurd widths reach it). */
constexpr int kMaxDivisions = 1024;

/*
 * Dashing of one shape ends after this many dashes and gaps, so that a
 * tiny pattern on a long path cannot make an outline without end.
 */
constexpr int kMaxDashSplits = 1 << 16;

struct Side {
    float x, y;
};

struct StrokeStyle {
    std::uint8_t join;
    std::uint8_t cap;
    float width;
    int ncap; /* divisions of round caps and joins */
};

float Normalize(float *x, float *y)
{
    float d = std::sqrt(*x * *x + *y * *y);
    if (d > 1e-6f) {
	float id = 1.0f / d;
	*x *= id;
	*y *= id;
    }
    return d;
}

int CurveDivisions(float radius, float arc, float tolerance)
{
    float da = std::acos(radius / (radius + tolerance)) * 2.0f;
    float divs = std::ceil(arc / da);
    if (!(divs >= 2.0f)) return 2;
    return divs > kMaxDivisions ? kMaxDivisions : static_cast<int>(divs);
}

/* ---- Caps --------------------------------------------------------------- */

/*
 * Adds the new left and right points of a cap; when connected, joins them
 * to the current ones. The current ones become the new ones.
 */
void ConnectCap(SvgRasterizer *r, Side *left, Side *right, Side nl, Side nr,
	bool connect)
{
    if (connect) {
	SvgAddEdge(r, left->x, left->y, nl.x, nl.y);
	SvgAddEdge(r, nr.x, nr.y, right->x, right->y);
    }
    *left = nl;
    *right = nr;
}

void ButtCap(SvgRasterizer *r, Side *left, Side *right, const SvgPoint *p,
	float dx, float dy, float width, float backOff, bool connect)
{
    float w = width * 0.5f;
    float px = p->x - dx * backOff, py = p->y - dy * backOff;
    float dlx = dy, dly = -dx;
    Side nl = {px - dlx * w, py - dly * w}, nr = {px + dlx * w, py + dly * w};
    SvgAddEdge(r, nl.x, nl.y, nr.x, nr.y);
    ConnectCap(r, left, right, nl, nr, connect);
}

void SvgRoundCap(SvgRasterizer *r, Side *left, Side *right, const SvgPoint *p,
	float dx, float dy, float width, int ncap, bool connect)
{
    float w = width * 0.5f;
    float dlx = dy, dly = -dx;
    Side nl = {0.0f, 0.0f}, nr = {0.0f, 0.0f}, prev = {0.0f, 0.0f};
    for (int i = 0; i < ncap; i++) {
	float a = static_cast<float>(i) / static_cast<float>(ncap - 1) * kPi;
	float ax = std::cos(a) * w, ay = std::sin(a) * w;
	Side pt = {p->x - dlx * ax - dx * ay, p->y - dly * ax - dy * ay};
	if (i > 0) SvgAddEdge(r, prev.x, prev.y, pt.x, pt.y);
	prev = pt;
	if (i == 0) nl = pt;
	if (i == ncap - 1) nr = pt;
    }
    ConnectCap(r, left, right, nl, nr, connect);
}

void AddCap(SvgRasterizer *r, Side *left, Side *right, const SvgPoint *p,
	float dx, float dy, const StrokeStyle &st, bool connect)
{
    switch (st.cap) {
    case SVG_CAP_ROUND:
	SvgRoundCap(r, left, right, p, dx, dy, st.width, st.ncap, connect);
	break;
    case SVG_CAP_SQUARE:
	ButtCap(r, left, right, p, dx, dy, st.width, st.width * 0.5f, connect);
	break;
    default:
	ButtCap(r, left, right, p, dx, dy, st.width, 0.0f, connect);
	break;
    }
}

/* ---- Joins -------------------------------------------------------------- */

void StraightJoin(SvgRasterizer *r, Side *left, Side *right,
	const SvgPoint *p1, float w)
{
    Side nl = {p1->x - p1->extrudeX * w, p1->y - p1->extrudeY * w};
    Side nr = {p1->x + p1->extrudeX * w, p1->y + p1->extrudeY * w};
    SvgAddEdge(r, nl.x, nl.y, left->x, left->y);
    SvgAddEdge(r, right->x, right->y, nr.x, nr.y);
    *left = nl;
    *right = nr;
}

void BevelJoin(SvgRasterizer *r, Side *left, Side *right, const SvgPoint *p0,
	const SvgPoint *p1, float w)
{
    float dlx0 = p0->dy, dly0 = -p0->dx, dlx1 = p1->dy, dly1 = -p1->dx;
    Side l0 = {p1->x - dlx0 * w, p1->y - dly0 * w};
    Side l1 = {p1->x - dlx1 * w, p1->y - dly1 * w};
    Side r0 = {p1->x + dlx0 * w, p1->y + dly0 * w};
    Side r1 = {p1->x + dlx1 * w, p1->y + dly1 * w};
    SvgAddEdge(r, l0.x, l0.y, left->x, left->y);
    SvgAddEdge(r, l1.x, l1.y, l0.x, l0.y);
    SvgAddEdge(r, right->x, right->y, r0.x, r0.y);
    SvgAddEdge(r, r0.x, r0.y, r1.x, r1.y);
    *left = l1;
    *right = r1;
}

/* The outer side is bevelled by the two normals; the inner side mitred. */
void MiterJoin(SvgRasterizer *r, Side *left, Side *right, const SvgPoint *p0,
	const SvgPoint *p1, float w)
{
    float dlx0 = p0->dy, dly0 = -p0->dx, dlx1 = p1->dy, dly1 = -p1->dx;
    if (p1->flags & SVG_PT_LEFT) {
	Side nl = {p1->x - p1->extrudeX * w, p1->y - p1->extrudeY * w};
	Side r0 = {p1->x + dlx0 * w, p1->y + dly0 * w};
	Side r1 = {p1->x + dlx1 * w, p1->y + dly1 * w};
	SvgAddEdge(r, nl.x, nl.y, left->x, left->y);
	SvgAddEdge(r, right->x, right->y, r0.x, r0.y);
	SvgAddEdge(r, r0.x, r0.y, r1.x, r1.y);
	*left = nl;
	*right = r1;
    } else {
	Side l0 = {p1->x - dlx0 * w, p1->y - dly0 * w};
	Side l1 = {p1->x - dlx1 * w, p1->y - dly1 * w};
	Side nr = {p1->x + p1->extrudeX * w, p1->y + p1->extrudeY * w};
	SvgAddEdge(r, l0.x, l0.y, left->x, left->y);
	SvgAddEdge(r, l1.x, l1.y, l0.x, l0.y);
	SvgAddEdge(r, right->x, right->y, nr.x, nr.y);
	*left = l1;
	*right = nr;
    }
}

void RoundJoin(SvgRasterizer *r, Side *left, Side *right, const SvgPoint *p0,
	const SvgPoint *p1, float w, int ncap)
{
    float a0 = std::atan2(-p0->dx, p0->dy);
    float a1 = std::atan2(-p1->dx, p1->dy);
    float da = a1 - a0;
    if (da < kPi) da += kPi * 2.0f;
    if (da > kPi) da -= kPi * 2.0f;
    float steps = std::ceil(std::fabs(da) / kPi * static_cast<float>(ncap));
    int n = !(steps >= 2.0f) ? 2 : steps > ncap ? ncap
						: static_cast<int>(steps);

    Side l = *left, rt = *right;
    for (int i = 0; i < n; i++) {
	float u = static_cast<float>(i) / static_cast<float>(n - 1);
	float a = a0 + u * da;
	float ax = std::cos(a) * w, ay = std::sin(a) * w;
	Side nl = {p1->x - ax, p1->y - ay}, nr = {p1->x + ax, p1->y + ay};
	SvgAddEdge(r, nl.x, nl.y, l.x, l.y);
	SvgAddEdge(r, rt.x, rt.y, nr.x, nr.y);
	l = nl;
	rt = nr;
    }
    *left = l;
    *right = rt;
}

/* ---- Outline of one point list ------------------------------------------ */

/* Directions, extrusions and join flags of the points in the list. */
void SvgPrepareStroke(SvgRasterizer *r, float miterLimit, std::uint8_t join)
{
    SvgPoint *pts = r->points;
    int n = r->pointCount;
    for (int i = 0; i < n; i++) {
	SvgPoint *p0 = &pts[i], *p1 = &pts[(i + 1) % n];
	p0->dx = p1->x - p0->x;
	p0->dy = p1->y - p0->y;
	p0->len = Normalize(&p0->dx, &p0->dy);
    }
    for (int i = 0; i < n; i++) {
	SvgPoint *p0 = &pts[(i + n - 1) % n], *p1 = &pts[i];
	float dlx0 = p0->dy, dly0 = -p0->dx, dlx1 = p1->dy, dly1 = -p1->dx;
	p1->extrudeX = (dlx0 + dlx1) * 0.5f;
	p1->extrudeY = (dly0 + dly1) * 0.5f;
	float dmr2 = p1->extrudeX * p1->extrudeX + p1->extrudeY * p1->extrudeY;
	if (dmr2 > 0.000001f) {
	    float s2 = 1.0f / dmr2;
	    if (s2 > 600.0f) s2 = 600.0f;
	    p1->extrudeX *= s2;
	    p1->extrudeY *= s2;
	}
	p1->flags = (p1->flags & SVG_PT_CORNER) ? SVG_PT_CORNER : 0;
	if (p1->dx * p0->dy - p0->dx * p1->dy > 0.0f) p1->flags |= SVG_PT_LEFT;
	if ((p1->flags & SVG_PT_CORNER)
		&& (dmr2 * miterLimit * miterLimit < 1.0f
			|| join == SVG_JOIN_BEVEL || join == SVG_JOIN_ROUND)) {
	    p1->flags |= SVG_PT_BEVEL;
	}
    }
}

/* The two sides of a closed outline start at the first segment's middle. */
void InitClosed(Side *left, Side *right, const SvgPoint *p0,
	const SvgPoint *p1, float width)
{
    float w = width * 0.5f;
    float dx = p1->x - p0->x, dy = p1->y - p0->y;
    float len = Normalize(&dx, &dy);
    float px = p0->x + dx * len * 0.5f, py = p0->y + dy * len * 0.5f;
    float dlx = dy, dly = -dx;
    *left = {px - dlx * w, py - dly * w};
    *right = {px + dlx * w, py + dly * w};
}

void AddJoin(SvgRasterizer *r, Side *left, Side *right, const SvgPoint *p0,
	const SvgPoint *p1, const StrokeStyle &st)
{
    float w = st.width * 0.5f;
    if (!(p1->flags & SVG_PT_CORNER)) {
	StraightJoin(r, left, right, p1, w);
    } else if (st.join == SVG_JOIN_ROUND) {
	RoundJoin(r, left, right, p0, p1, w, st.ncap);
    } else if (st.join == SVG_JOIN_BEVEL || (p1->flags & SVG_PT_BEVEL)) {
	BevelJoin(r, left, right, p0, p1, w);
    } else {
	MiterJoin(r, left, right, p0, p1, w);
    }
}

void SvgExpandStroke(SvgRasterizer *r, const SvgPoint *points, int n,
	bool closed, const StrokeStyle &st)
{
    Side left = {0.0f, 0.0f}, right = {0.0f, 0.0f};
    Side firstLeft = left, firstRight = right;
    const SvgPoint *p0, *p1;
    int start, end;
    if (closed) {
	p0 = &points[n - 1];
	p1 = &points[0];
	start = 0;
	end = n;
	InitClosed(&left, &right, p0, p1, st.width);
	firstLeft = left;
	firstRight = right;
    } else {
	p0 = &points[0];
	p1 = &points[1];
	start = 1;
	end = n - 1;
	float dx = p1->x - p0->x, dy = p1->y - p0->y;
	Normalize(&dx, &dy);
	AddCap(r, &left, &right, p0, dx, dy, st, false);
    }
    for (int j = start; j < end; j++) {
	AddJoin(r, &left, &right, p0, p1, st);
	p0 = p1++;
    }
    if (closed) {
	SvgAddEdge(r, firstLeft.x, firstLeft.y, left.x, left.y);
	SvgAddEdge(r, right.x, right.y, firstRight.x, firstRight.y);
    } else {
	float dx = p1->x - p0->x, dy = p1->y - p0->y;
	Normalize(&dx, &dy);
	AddCap(r, &right, &left, p1, -dx, -dy, st, true);
    }
}

void StrokePointList(SvgRasterizer *r, const SvgShape *shape, bool closed,
	const StrokeStyle &st)
{
    SvgPrepareStroke(r, shape->miterLimit, st.join);
    SvgExpandStroke(r, r->points, r->pointCount, closed, st);
}

/* ---- Dashes ------------------------------------------------------------- */

struct DashState {
    int index;
    float lengthToGo;
    bool drawing;
};

/*
 * Where the dash pattern stands at the start of the path. Each length the
 * offset passes over is a dash or a gap in turn, so an offset that ends in
 * a gap starts the path in a gap.
 */
DashState StartDash(const SvgShape *shape, float scale, float patternLength)
{
    int count = shape->dashCount;
    float offset = std::fmod(shape->strokeDashOffset, patternLength);
    if (offset < 0.0f) offset += patternLength;
    int index = 0;
    bool drawing = true;
    while (offset > shape->strokeDashArray[index]) {
	offset -= shape->strokeDashArray[index];
	index = (index + 1) % count;
	drawing = !drawing;
    }
    return {index, (shape->strokeDashArray[index] - offset) * scale, drawing};
}

/* Splits the point list into dashes and strokes each dash as open. */
void StrokeDashes(SvgRasterizer *r, const SvgShape *shape, float scale,
	bool closed, const StrokeStyle &st, int *splitsLeft)
{
    float patternLength = 0.0f;
    for (int i = 0; i < shape->dashCount; i++) {
	patternLength += shape->strokeDashArray[i];
    }
    if (shape->dashCount & 1) patternLength *= 2.0f;
    /* Dashes shorter than the point tolerance collapse to nothing. */
    if (!(patternLength * scale >= r->pointTolerance)) return;

    if (closed) SvgAppendPathPoint(r, r->points[0]);
    if (!SvgReserveDashPoints(r, r->pointCount)) return;
    std::memcpy(r->dashPoints, r->points, r->pointCount * sizeof(SvgPoint));
    r->dashCount = r->pointCount;
    const SvgPoint *dash = r->dashPoints;

    DashState ds = StartDash(shape, scale, patternLength);
    SvgPoint cur = dash[0];
    r->pointCount = 0;
    SvgAppendPathPoint(r, cur);
    float totalDist = 0.0f;
    for (int j = 1; j<r->dashCount && * splitsLeft> 0;) {
	float dx = dash[j].x - cur.x, dy = dash[j].y - cur.y;
	float dist = std::sqrt(dx * dx + dy * dy);
	if (totalDist + dist > ds.lengthToGo) {
	    float d = (ds.lengthToGo - totalDist) / dist;
	    float x = cur.x + dx * d, y = cur.y + dy * d;
	    SvgAddPathPoint(r, x, y, SVG_PT_CORNER);
	    if (r->pointCount > 1 && ds.drawing) {
		StrokePointList(r, shape, false, st);
	    }
	    ds.drawing = !ds.drawing;
	    ds.index = (ds.index + 1) % shape->dashCount;
	    ds.lengthToGo = shape->strokeDashArray[ds.index] * scale;
	    std::memset(&cur, 0, sizeof(cur));
	    cur.x = x;
	    cur.y = y;
	    cur.flags = SVG_PT_CORNER;
	    totalDist = 0.0f;
	    r->pointCount = 0;
	    SvgAppendPathPoint(r, cur);
	    (*splitsLeft)--;
	} else {
	    totalDist += dist;
	    cur = dash[j];
	    SvgAppendPathPoint(r, cur);
	    j++;
	}
    }
    if (r->pointCount > 1 && ds.drawing) StrokePointList(r, shape, false, st);
}

} // namespace

/*
 * Flattens each path of the shape with its vertices marked as corners,
 * then adds the outline of the stroke (dashed when the shape has dashes)
 * to the rasterizer's edges.
 */
void SvgFlattenShapeStroke(SvgRasterizer *r, const SvgShape *shape, float scale)
{
    StrokeStyle st;
    st.join = shape->strokeLineJoin;
    st.cap = shape->strokeLineCap;
    st.width = shape->strokeWidth * scale;
    st.ncap = CurveDivisions(st.width * 0.5f, kPi, r->flattenTolerance);
    int splitsLeft = kMaxDashSplits;

    for (const SvgPath *path = shape->paths; path; path = path->next) {
	const float *pts = path->points;
	r->pointCount = 0;
	SvgAddPathPoint(r, pts[0] * scale, pts[1] * scale, SVG_PT_CORNER);
	for (int i = 0; i + 3 < path->pointCount; i += 3) {
	    const float *p = &pts[i * 2];
	    SvgFlattenCubic(r, p[0] * scale, p[1] * scale, p[2] * scale,
		    p[3] * scale, p[4] * scale, p[5] * scale, p[6] * scale,
		    p[7] * scale, 0, SVG_PT_CORNER);
	}
	if (r->pointCount < 2) continue;

	bool closed = path->closed != 0;
	const SvgPoint *first = &r->points[0];
	const SvgPoint *last = &r->points[r->pointCount - 1];
	float dx = last->x - first->x, dy = last->y - first->y;
	if (dx * dx + dy * dy < r->pointTolerance * r->pointTolerance) {
	    r->pointCount--;
	    closed = true;
	}
	if (r->pointCount < 2) continue;

	if (shape->dashCount > 0) {
	    StrokeDashes(r, shape, scale, closed, st, &splitsLeft);
	} else {
	    StrokePointList(r, shape, closed, st);
	}
    }
}
