/*
 * svg_raster.cc --
 *
 *	The anti-aliasing scanline rasterizer of SVG pictures: shapes become
 *	straight edges, a sweep with 5 subsamples per row and 10-bit fixed
 *	point accumulates coverage, and covered runs are composited with the
 *	shape's colour or gradient.
 *
 *	Sections: growable arrays and the active-edge pool; points, edges and
 *	flattening; paint cache; sweep and compositing; finishing; entry points.
 */

#include "svg_raster_internal.h"

#include <tcl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kSubsamples = 5;
constexpr int kFixShift = 10;
constexpr std::int64_t kFix = 1 << kFixShift;
constexpr std::int64_t kFixMask = kFix - 1;
constexpr int kCoverageWeight = 255 / kSubsamples;
constexpr int kPageSize = 1024;

} // namespace

struct SvgMemPage {
    unsigned char mem[kPageSize];
    int size;
    SvgMemPage *next;
};

/* ---- Growable arrays and the active-edge pool --------------------------- */

namespace {

/* Makes room for one more element; false (nothing changed) on failure. */
template <typename T>
bool Reserve(T *&array, int &capacity, int needed)
{
    if (needed <= capacity) return true;
    int newCapacity = capacity ? capacity : 64;
    while (newCapacity < needed)
	newCapacity *= 2;
    auto *grown = static_cast<T *>(
	    Tcl_AttemptRealloc(array, static_cast<size_t>(newCapacity) * sizeof(T)));
    if (!grown) return false;
    array = grown;
    capacity = newCapacity;
    return true;
}

void ResetPool(SvgRasterizer *r)
{
    for (SvgMemPage *page = r->pages; page; page = page->next)
	page->size = 0;
    r->currentPage = r->pages;
}

SvgMemPage *NextPage(SvgRasterizer *r, SvgMemPage *current)
{
    if (current && current->next) return current->next;
    auto *page = static_cast<SvgMemPage *>(Tcl_AttemptAlloc(sizeof(SvgMemPage)));
    if (!page) return nullptr;
    page->size = 0;
    page->next = nullptr;
    if (current) current->next = page;
    else r->pages = page;
    return page;
}

void *PoolAlloc(SvgRasterizer *r, int size)
{
    if (!r->currentPage || r->currentPage->size + size > kPageSize) {
	SvgMemPage *page = NextPage(r, r->currentPage);
	if (!page) return nullptr;
	r->currentPage = page;
    }
    void *mem = &r->currentPage->mem[r->currentPage->size];
    r->currentPage->size += size;
    return mem;
}

/* Pool allocations keep 8-byte alignment. */
constexpr int kActiveEdgeSize = (sizeof(SvgActiveEdge) + 7) & ~7;

} // namespace

/* ---- Points, edges and flattening --------------------------------------- */

void SvgAddEdge(SvgRasterizer *r, float x0, float y0, float x1, float y1)
{
    if (y0 == y1) return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1)
	    || !std::isfinite(y1)) {
	return;
    }
    if (!Reserve(r->edges, r->edgeCapacity, r->edgeCount + 1)) {
	return;
    }
    SvgEdge *e = &r->edges[r->edgeCount++];
    if (y0 < y1) {
	*e = {x0, y0, x1, y1, 1, nullptr};
    } else {
	*e = {x1, y1, x0, y0, -1, nullptr};
    }
}

void SvgAppendPathPoint(SvgRasterizer *r, SvgPoint pt)
{
    if (!Reserve(r->points, r->pointCapacity, r->pointCount + 1)) {
	return;
    }
    r->points[r->pointCount++] = pt;
}

void SvgAddPathPoint(SvgRasterizer *r, float x, float y, std::uint8_t flags)
{
    if (r->pointCount > 0) {
	SvgPoint *last = &r->points[r->pointCount - 1];
	float dx = x - last->x, dy = y - last->y;
	if (dx * dx + dy * dy < r->pointTolerance * r->pointTolerance) {
	    last->flags |= flags;
	    return;
	}
    }
    SvgPoint pt;
    std::memset(&pt, 0, sizeof(pt));
    pt.x = x;
    pt.y = y;
    pt.flags = flags;
    SvgAppendPathPoint(r, pt);
}

bool SvgReserveDashPoints(SvgRasterizer *r, int n)
{
    return Reserve(r->dashPoints, r->dashCapacity, n);
}

namespace {

/*
 * Whether a piece of curve is flat enough to be drawn as its chord: the
 * control points' distances from the chord's line, added, stay within the
 * tolerance (compared squared, scaled by the chord's squared length). A
 * piece whose ends meet has no such line: its control points' distances
 * from the common end are measured instead, so that a zero-length segment
 * is one flat piece and a loop is divided as far as its size asks.
 */
bool IsFlat(float tolerance, float x1, float y1, float x2, float y2, float x3, float y3,
	float x4, float y4)
{
    float dx = x4 - x1, dy = y4 - y1;
    float limit = tolerance * (dx * dx + dy * dy);
    if (limit > 0.0f) {
	float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
	float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
	return (d2 + d3) * (d2 + d3) < limit;
    }
    float d2 = std::hypot(x2 - x4, y2 - y4), d3 = std::hypot(x3 - x4, y3 - y4);
    return (d2 + d3) * (d2 + d3) < tolerance;
}

} // namespace

void SvgFlattenCubic(SvgRasterizer *r, float x1, float y1, float x2, float y2,
	float x3, float y3, float x4, float y4, int level, std::uint8_t flags)
{
    r->flattenPieces++;
    if (level > 10) return;
    if (IsFlat(r->flattenTolerance, x1, y1, x2, y2, x3, y3, x4, y4)) {
	SvgAddPathPoint(r, x4, y4, flags);
	return;
    }
    float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    SvgFlattenCubic(r, x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1, 0);
    SvgFlattenCubic(r, x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1,
	    flags);
}

namespace {

/* The closed outlines of every path of the shape, as edges. */
void FlattenShape(SvgRasterizer *r, const SvgShape *shape, float scale)
{
    for (const SvgPath *path = shape->paths; path; path = path->next) {
	const float *pts = path->points;
	r->pointCount = 0;
	SvgAddPathPoint(r, pts[0] * scale, pts[1] * scale, 0);
	for (int i = 0; i + 3 < path->pointCount; i += 3) {
	    const float *p = &pts[i * 2];
	    SvgFlattenCubic(r, p[0] * scale, p[1] * scale, p[2] * scale,
		    p[3] * scale, p[4] * scale, p[5] * scale, p[6] * scale,
		    p[7] * scale, 0, 0);
	}
	SvgAddPathPoint(r, pts[0] * scale, pts[1] * scale, 0);
	for (int i = 0, j = r->pointCount - 1; i < r->pointCount; j = i++) {
	    SvgAddEdge(r, r->points[j].x, r->points[j].y, r->points[i].x,
		    r->points[i].y);
	}
    }
}

/*
 * Moves the edges by (tx, ty), into subsample rows, and sorts them by y0;
 * edges of equal y0 keep the order they were made in.
 */
void PrepareEdges(SvgRasterizer *r, float tx, float ty)
{
    for (int i = 0; i < r->edgeCount; i++) {
	SvgEdge *e = &r->edges[i];
	e->x0 += tx;
	e->y0 = (e->y0 + ty) * kSubsamples;
	e->x1 += tx;
	e->y1 = (e->y1 + ty) * kSubsamples;
    }
    std::stable_sort(r->edges, r->edges + r->edgeCount,
	    [](const SvgEdge &a, const SvgEdge &b) { return a.y0 < b.y0; });
}

void ResetEdges(SvgRasterizer *r)
{
    ResetPool(r);
    r->freeEdges = nullptr;
    r->edgeCount = 0;
}

/* ---- Paint cache -------------------------------------------------------- */

struct CachedPaint {
    std::int8_t type;
    std::uint8_t spread;
    float transform[6];
    std::uint32_t colors[256];
};

float Clampf(float v, float lo, float hi)
{
    if (!(v >= lo)) return lo; /* also for NaN */
    return v > hi ? hi : v;
}

std::uint32_t ApplyOpacity(std::uint32_t c, float opacity)
{
    std::uint32_t u = static_cast<std::uint32_t>(Clampf(opacity, 0.0f, 1.0f) * 256.0f);
    std::uint32_t a = (((c >> 24) & 0xff) * u) >> 8;
    return (c & 0x00ffffffu) | (a << 24);
}

std::uint32_t LerpRgba(std::uint32_t c0, std::uint32_t c1, float u)
{
    std::uint32_t iu = static_cast<std::uint32_t>(Clampf(u, 0.0f, 1.0f) * 256.0f);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
	std::uint32_t a = (c0 >> shift) & 0xff, b = (c1 >> shift) & 0xff;
	result |= (((a * (256 - iu) + b * iu) >> 8) & 0xff) << shift;
    }
    return result;
}

int OffsetIndex(float offset)
{
    return static_cast<int>(Clampf(offset, 0.0f, 1.0f) * 255.0f);
}

void FillGradientColors(CachedPaint *cache, const SvgGradient *grad,
	float opacity)
{
    const SvgGradientStop *stops = grad->stops;
    int n = grad->stopCount;
    if (n == 0) {
	std::memset(cache->colors, 0, sizeof(cache->colors));
	return;
    }
    if (n == 1) {
	std::uint32_t c = ApplyOpacity(stops[0].color, opacity);
	for (auto &entry : cache->colors)
	    entry = c;
	return;
    }
    std::uint32_t cb = ApplyOpacity(stops[0].color, opacity);
    int ib = OffsetIndex(stops[0].offset);
    for (int i = 0; i < ib; i++)
	cache->colors[i] = cb;
    for (int s = 0; s < n - 1; s++) {
	std::uint32_t ca = ApplyOpacity(stops[s].color, opacity);
	cb = ApplyOpacity(stops[s + 1].color, opacity);
	int ia = OffsetIndex(stops[s].offset);
	ib = OffsetIndex(stops[s + 1].offset);
	int count = ib - ia;
	if (count <= 0) continue;
	float u = 0.0f, du = 1.0f / static_cast<float>(count);
	for (int i = 0; i < count; i++) {
	    cache->colors[ia + i] = LerpRgba(ca, cb, u);
	    u += du;
	}
    }
    for (int i = ib; i < 256; i++)
	cache->colors[i] = cb;
}

void InitPaint(CachedPaint *cache, const SvgPaint *paint, float opacity)
{
    cache->type = paint->type;
    if (paint->type == SVG_PAINT_COLOR) {
	cache->colors[0] = ApplyOpacity(paint->color, opacity);
	return;
    }
    const SvgGradient *grad = paint->gradient;
    cache->spread = grad->spread;
    std::memcpy(cache->transform, grad->transform, sizeof(cache->transform));
    FillGradientColors(cache, grad, opacity);
}

/* ---- Sweep and compositing ---------------------------------------------- */

/* floor(v + 0.5) for v >= 0, ceil(v - 0.5) otherwise, kept in range. */
std::int64_t RoundFixed(double v)
{
    const double limit = 4.0e15;
    if (!(v > -limit)) return static_cast<std::int64_t>(-limit);
    if (v > limit) return static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(v >= 0.0 ? std::floor(v + 0.5)
					      : std::ceil(v - 0.5));
}

SvgActiveEdge *NewActiveEdge(SvgRasterizer *r, const SvgEdge *e, float scany)
{
    SvgActiveEdge *z;
    if (r->freeEdges) {
	z = r->freeEdges;
	r->freeEdges = z->next;
    } else {
	z = static_cast<SvgActiveEdge *>(PoolAlloc(r, kActiveEdgeSize));
	if (!z) return nullptr;
    }
    float dxdy = (e->x1 - e->x0) / (e->y1 - e->y0);
    double slope = static_cast<double>(kFix) * dxdy;
    z->dx = slope >= 0.0 ? RoundFixed(slope) : -RoundFixed(-slope);
    z->x = RoundFixed(static_cast<double>(kFix)
	    * (e->x0 + dxdy * (scany - e->y0)));
    z->endY = e->y1;
    z->dir = e->dir;
    z->next = nullptr;
    return z;
}

struct Span {
    unsigned char *coverage;
    int len;
    int xmin, xmax;
};

/*
 * Adds one subsample's full weight to n coverage bytes, each modulo 256:
 * eight at a time, the low seven bits of each byte summed apart from its
 * top bit so that no carry crosses into the next byte.
 */
void AddFullCoverage(unsigned char *coverage, std::int64_t n)
{
    constexpr std::uint64_t kTopBits = 0x8080808080808080u;
    constexpr std::uint64_t kWeights = 0x0101010101010101u * kCoverageWeight;
    std::int64_t k = 0;
    for (; k + 8 <= n; k += 8) {
	std::uint64_t v;
	std::memcpy(&v, coverage + k, 8);
	v = ((v & ~kTopBits) + kWeights) ^ (v & kTopBits);
	std::memcpy(coverage + k, &v, 8);
    }
    for (; k < n; k++)
	coverage[k] += kCoverageWeight;
}

void FillSpan(Span &sp, std::int64_t x0, std::int64_t x1)
{
    std::int64_t i = x0 >> kFixShift, j = x1 >> kFixShift;
    if (i < sp.xmin) sp.xmin = static_cast<int>(i < -1 ? -1 : i);
    if (j > sp.xmax) sp.xmax = static_cast<int>(j > sp.len ? sp.len : j);
    if (i >= sp.len || j < 0) return;
    if (i == j) {
	sp.coverage[i] += static_cast<unsigned char>(
		((x1 - x0) * kCoverageWeight) >> kFixShift);
	return;
    }
    if (i >= 0) {
	sp.coverage[i] += static_cast<unsigned char>(
		((kFix - (x0 & kFixMask)) * kCoverageWeight) >> kFixShift);
    } else {
	i = -1;
    }
    if (j < sp.len) {
	sp.coverage[j] += static_cast<unsigned char>(
		((x1 & kFixMask) * kCoverageWeight) >> kFixShift);
    } else {
	j = sp.len;
    }
    AddFullCoverage(sp.coverage + i + 1, j - i - 1);
}

void AccumulateCoverage(SvgActiveEdge *active, Span &sp, std::uint8_t fillRule)
{
    std::int64_t x0 = 0;
    int w = 0;
    for (SvgActiveEdge *e = active; e; e = e->next) {
	if (fillRule == SVG_FILLRULE_NONZERO) {
	    if (w == 0) {
		x0 = e->x;
		w += e->dir;
	    } else {
		w += e->dir;
		if (w == 0) FillSpan(sp, x0, e->x);
	    }
	} else if (w == 0) {
	    x0 = e->x;
	    w = 1;
	} else {
	    FillSpan(sp, x0, e->x);
	    w = 0;
	}
    }
}

/* Merges two lists sorted by x; on equal x the edges of a come first. */
SvgActiveEdge *MergeByX(SvgActiveEdge *a, SvgActiveEdge *b)
{
    SvgActiveEdge head;
    SvgActiveEdge *tail = &head;
    while (a && b) {
	if (b->x < a->x) {
	    tail->next = b;
	    b = b->next;
	} else {
	    tail->next = a;
	    a = a->next;
	}
	tail = tail->next;
    }
    tail->next = a ? a : b;
    return head.next;
}

/* A stable merge sort of a list by x. */
SvgActiveEdge *SortByX(SvgActiveEdge *list)
{
    if (!list || !list->next) return list;
    SvgActiveEdge *slow = list, *fast = list->next;
    while (fast && fast->next) {
	slow = slow->next;
	fast = fast->next->next;
    }
    SvgActiveEdge *second = slow->next;
    slow->next = nullptr;
    return MergeByX(SortByX(list), SortByX(second));
}

/*
 * Drops ended edges and steps the others; returns whether the list is still
 * in order of x.
 */
bool StepActiveEdges(SvgRasterizer *r, SvgActiveEdge *&active, float scany)
{
    bool sorted = true;
    const SvgActiveEdge *prev = nullptr;
    for (SvgActiveEdge **step = &active; *step;) {
	SvgActiveEdge *z = *step;
	if (z->endY <= scany) {
	    *step = z->next;
	    z->next = r->freeEdges;
	    r->freeEdges = z;
	} else {
	    z->x += z->dx;
	    if (prev && z->x < prev->x) sorted = false;
	    prev = z;
	    step = &z->next;
	}
    }
    return sorted;
}

/*
 * Sorts n edges by x with an insertion sort, which keeps edges of equal x
 * in their order and, on a list that was sorted one sample line before,
 * costs a visit of each edge and a move for each pair that crossed since.
 */
void InsertionSortByX(SvgRasterizer *r, SvgActiveEdge **edges, int n)
{
    for (int i = 1; i < n; i++) {
	SvgActiveEdge *z = edges[i];
	int j = i;
	for (; j > 0 && edges[j - 1]->x > z->x; j--)
	    edges[j] = edges[j - 1];
	edges[j] = z;
	r->resortWork += 1 + (i - j);
    }
}

/*
 * Puts the active list back in order of x, equal x keeping their order.
 * The list is sorted through an array; should that not grow, by merges.
 */
void ResortActiveEdges(SvgRasterizer *r, SvgActiveEdge *&active)
{
    int n = 0;
    for (SvgActiveEdge *z = active; z; z = z->next) {
	if (!Reserve(r->sortScratch, r->sortCapacity, n + 1)) {
	    active = SortByX(active);
	    return;
	}
	r->sortScratch[n++] = z;
    }
    SvgActiveEdge **edges = r->sortScratch;
    InsertionSortByX(r, edges, n);
    for (int i = 0; i + 1 < n; i++)
	edges[i]->next = edges[i + 1];
    edges[n - 1]->next = nullptr;
    active = edges[0];
}

/*
 * Activates the sorted edges that start at or above the sample line. Each
 * goes before the first active edge whose x is not smaller, so among equal
 * x the newest comes first; the new edges are sorted as a batch and merged
 * in, which gives that order without a walk of the list per edge.
 */
void InsertActiveEdges(SvgRasterizer *r, SvgActiveEdge *&active, int &next,
	float scany)
{
    SvgActiveEdge *batch = nullptr; /* newest first */
    while (next < r->edgeCount && r->edges[next].y0 <= scany) {
	const SvgEdge *e = &r->edges[next++];
	if (e->y1 <= scany) continue;
	SvgActiveEdge *z = NewActiveEdge(r, e, scany);
	if (!z) break;
	z->next = batch;
	batch = z;
    }
    if (batch) active = MergeByX(SortByX(batch), active);
}

int Div255(int v)
{
    return ((v + 1) * 257) >> 16;
}

std::uint32_t PaintColor(const CachedPaint *cache, float fx, float fy)
{
    const float *t = cache->transform;
    float gy = fx * t[1] + fy * t[3] + t[5];
    if (cache->type == SVG_PAINT_LINEAR_GRADIENT) {
	return cache->colors[static_cast<int>(Clampf(gy * 255.0f, 0.0f, 255.0f))];
    }
    float gx = fx * t[0] + fy * t[2] + t[4];
    float gd = std::sqrt(gx * gx + gy * gy);
    return cache->colors[static_cast<int>(Clampf(gd * 255.0f, 0.0f, 255.0f))];
}

/*
 * Composites colour c over one premultiplied pixel with the coverage. No
 * coverage leaves the pixel as it was and full opaque coverage replaces
 * it, as the general blend would give them.
 */
void CompositePixel(unsigned char *dst, std::uint32_t c, int coverage)
{
    int a = Div255(coverage * static_cast<int>(c >> 24));
    if (a == 0) return;
    if (a == 255) {
	for (int ch = 0; ch < 3; ch++)
	    dst[ch] = static_cast<unsigned char>(c >> (8 * ch));
	dst[3] = 255;
	return;
    }
    int ia = 255 - a;
    for (int ch = 0; ch < 3; ch++) {
	int channel = static_cast<int>((c >> (8 * ch)) & 0xff);
	dst[ch] = static_cast<unsigned char>(Div255(channel * a) + Div255(ia * dst[ch]));
    }
    dst[3] = static_cast<unsigned char>(a + Div255(ia * dst[3]));
}

/*
 * Composites one colour over n pixels with their coverage, eight pixels at
 * a time where none is covered or, for an opaque colour, all are wholly
 * covered (those become the colour).
 */
void CompositeColorRun(unsigned char *dst, const unsigned char *coverage, int n,
	std::uint32_t c)
{
    constexpr std::uint64_t kAllCovered = ~std::uint64_t{0};
    const bool opaque = (c >> 24) == 255;
    const unsigned char solid[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
	    static_cast<unsigned char>(c >> 16), 255};
    int x = 0;
    while (x < n) {
	if (x + 8 <= n) {
	    std::uint64_t eight;
	    std::memcpy(&eight, coverage + x, 8);
	    if (eight == 0 || (opaque && eight == kAllCovered)) {
		for (int k = 0; eight != 0 && k < 8; k++)
		    std::memcpy(dst + (x + k) * 4, solid, 4);
		x += 8;
		continue;
	    }
	}
	CompositePixel(dst + x * 4, c, coverage[x]);
	x++;
    }
}

/* Composites the covered pixels xmin..xmax of row y over the buffer. */
void CompositeRow(SvgRasterizer *r, const Span &sp, int y, float tx, float ty,
	float scale, const CachedPaint *cache)
{
    unsigned char *dst = r->destination + static_cast<size_t>(y - r->firstRow) * r->rowBytes
	    + static_cast<size_t>(sp.xmin) * 4;
    if (cache->type == SVG_PAINT_COLOR) {
	CompositeColorRun(dst, sp.coverage + sp.xmin, sp.xmax - sp.xmin + 1, cache->colors[0]);
	return;
    }
    for (int x = sp.xmin; x <= sp.xmax; x++, dst += 4) {
	int coverage = sp.coverage[x];
	if (coverage == 0) continue;
	CompositePixel(dst,
		PaintColor(cache, (static_cast<float>(x) - tx) / scale,
			(static_cast<float>(y) - ty) / scale),
		coverage);
    }
}

struct SweepParams {
    float tx, ty, scale;
    const CachedPaint *cache;
    std::uint8_t fillRule;
};

/* The sample line s of pixel row y, in subsample units. */
float SampleLine(int y, int s)
{
    return static_cast<float>(static_cast<std::int64_t>(y) * kSubsamples + s) + 0.5f;
}

/*
 * The row to go on from while no edge is active: a row, not before row, at
 * or just before the first one whose sample lines reach y0, the upper end
 * of the next sorted edge; end when that lies at or beyond end. The rows
 * passed over would have neither stepped nor taken an edge.
 */
int ResumeRow(float y0, int row, int end)
{
    double candidate = std::floor(static_cast<double>(y0) / kSubsamples) - 1.0;
    if (!(candidate < end)) return end;
    if (candidate <= row) return row;
    int resume = static_cast<int>(candidate);
    while (resume > row && SampleLine(resume - 1, kSubsamples - 1) >= y0)
	resume--;
    return resume;
}

/* Steps the active edges and takes new ones for the sample lines of row y. */
void SweepRowWithoutCoverage(SvgRasterizer *r, SvgActiveEdge *&active, int &next, int y)
{
    for (int s = 0; s < kSubsamples; s++) {
	float scany = SampleLine(y, s);
	if (!StepActiveEdges(r, active, scany)) ResortActiveEdges(r, active);
	InsertActiveEdges(r, active, next, scany);
    }
}

/* Sweeps row y and composites the pixels its edges cover. */
void SweepRow(SvgRasterizer *r, const SweepParams &sw, SvgActiveEdge *&active, int &next, int y)
{
    Span sp = {r->coverage, r->width, r->width, 0};
    for (int s = 0; s < kSubsamples; s++) {
	float scany = SampleLine(y, s);
	if (!StepActiveEdges(r, active, scany)) ResortActiveEdges(r, active);
	InsertActiveEdges(r, active, next, scany);
	if (active) AccumulateCoverage(active, sp, sw.fillRule);
    }
    if (sp.xmin < 0) sp.xmin = 0;
    if (sp.xmax > r->width - 1) sp.xmax = r->width - 1;
    if (sp.xmin <= sp.xmax) {
	CompositeRow(r, sp, y, sw.tx, sw.ty, sw.scale, sw.cache);
	/* The spans touched no coverage outside xmin..xmax: clear only that. */
	std::memset(r->coverage + sp.xmin, 0, static_cast<size_t>(sp.xmax - sp.xmin + 1));
	r->sweptPixels += sp.xmax - sp.xmin + 1;
    }
    r->sweptRows++;
}

/*
 * Sweeps the sorted edges over the rows they reach, from the top of the
 * whole render. Rows above the first kept one are swept without coverage,
 * so that every edge reaches the kept rows by the same fixed-point steps as
 * in a render of the whole picture; rows where no edge is active are
 * skipped, and the sweep ends with the last edge.
 */
void RasterizeSortedEdges(SvgRasterizer *r, const SweepParams &sw)
{
    SvgActiveEdge *active = nullptr;
    int next = 0;
    const int end = r->firstRow + r->height;
    for (int y = 0; y < end; y++) {
	if (!active) {
	    if (next >= r->edgeCount) break;
	    y = ResumeRow(r->edges[next].y0, y, end);
	    if (y >= end) break;
	}
	if (y < r->firstRow) {
	    SweepRowWithoutCoverage(r, active, next, y);
	} else {
	    SweepRow(r, sw, active, next, y);
	}
    }
}

/* ---- Finishing ---------------------------------------------------------- */

/* Un-premultiplies row y; returns whether any of its pixels is visible. */
bool UnpremultiplyRow(SvgRasterizer *r, int y)
{
    unsigned char *row = r->destination + static_cast<size_t>(y) * r->rowBytes;
    bool visible = false;
    for (int x = 0; x < r->width; x++) {
	unsigned char *px = row + x * 4;
	int a = px[3];
	if (a == 0) continue;
	visible = true;
	if (a == 255) continue; /* (c * 255) / 255 is c */
	for (int ch = 0; ch < 3; ch++) {
	    px[ch] = static_cast<unsigned char>(px[ch] * 255 / a);
	}
    }
    return visible;
}

/* Gives the transparent pixels of row y the mean colour of their visible neighbours. */
void FillTransparentRow(SvgRasterizer *r, int y)
{
    const int w = r->width, h = r->height, stride = r->rowBytes;
    unsigned char *row = r->destination + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; x++) {
	unsigned char *px = row + x * 4;
	if (px[3] != 0) continue;
	int sum[3] = {0, 0, 0}, n = 0;
	auto take = [&](const unsigned char *q) {
	    if (q[3] == 0) return;
	    for (int ch = 0; ch < 3; ch++)
		sum[ch] += q[ch];
	    n++;
	};
	if (x > 0) take(px - 4);
	if (x < w - 1) take(px + 4);
	if (y > 0) take(px - stride);
	if (y < h - 1) take(px + stride);
	if (n > 0) {
	    for (int ch = 0; ch < 3; ch++) {
		px[ch] = static_cast<unsigned char>(sum[ch] / n);
	    }
	}
    }
}

/*
 * Turns the premultiplied buffer into straight alpha, then gives each
 * transparent pixel the mean colour of its visible neighbours, in row
 * order. Both run in one pass, the un-premultiplying a row ahead, so the
 * filling sees what it would after a whole first pass; a row whose own
 * pixels and neighbours are all transparent has nothing to fill (filling
 * never changes alpha) and is passed over.
 */
void FinishBuffer(SvgRasterizer *r)
{
    if (r->height <= 0) return;
    bool above = false, here = UnpremultiplyRow(r, 0);
    for (int y = 0; y < r->height; y++) {
	bool below = y + 1 < r->height && UnpremultiplyRow(r, y + 1);
	if (above || here || below) FillTransparentRow(r, y);
	above = here;
	here = below;
    }
}

/*
 * Whether the shape's outline, grown by margin pixels, lies wholly above or
 * below the rows of the render: its edges would never reach them.
 */
bool MissesRows(const SvgRasterizer *r, const SvgShape *shape, float ty, float scale,
	float margin)
{
    float y0 = shape->bounds[1] * scale + ty, y1 = shape->bounds[3] * scale + ty;
    float top = std::fmin(y0, y1) - margin, bottom = std::fmax(y0, y1) + margin;
    if (!std::isfinite(top) || !std::isfinite(bottom)) return false;
    return bottom < static_cast<float>(r->firstRow)
	    || top > static_cast<float>(r->firstRow) + static_cast<float>(r->height);
}

/*
 * How far a stroke's outline can reach beyond its path: joins extrude at
 * most sqrt(600) half widths (the stroker's limit), caps less; a pixel or
 * two more covers rounding in flattening.
 */
float StrokeMargin(const SvgShape *shape, float scale)
{
    return std::fabs(shape->strokeWidth * scale) * 0.5f * 25.0f + 2.0f;
}

void PaintShapeSlot(SvgRasterizer *r, const SvgShape *shape, int slot,
	float tx, float ty, float scale)
{
    CachedPaint cache;
    SweepParams sw = {tx, ty, scale, &cache, SVG_FILLRULE_NONZERO};
    if (slot == SVG_PAINT_FILL && shape->fill.type != SVG_PAINT_NONE) {
	if (MissesRows(r, shape, ty, scale, 2.0f)) return;
	ResetEdges(r);
	FlattenShape(r, shape, scale);
	PrepareEdges(r, tx, ty);
	InitPaint(&cache, &shape->fill, shape->opacity);
	sw.fillRule = shape->fillRule;
	RasterizeSortedEdges(r, sw);
    } else if (slot == SVG_PAINT_STROKE && shape->stroke.type != SVG_PAINT_NONE
	    && shape->strokeWidth * scale > 0.01f) {
	if (MissesRows(r, shape, ty, scale, StrokeMargin(shape, scale))) return;
	ResetEdges(r);
	SvgFlattenShapeStroke(r, shape, scale);
	PrepareEdges(r, tx, ty);
	InitPaint(&cache, &shape->stroke, shape->opacity);
	RasterizeSortedEdges(r, sw);
    }
}

} // namespace

/* ---- Entry points ------------------------------------------------------- */

SvgRasterizer *SvgCreateRasterizer()
{
    auto *r = static_cast<SvgRasterizer *>(Tcl_AttemptAlloc(sizeof(SvgRasterizer)));
    if (!r) return nullptr;
    std::memset(r, 0, sizeof(*r));
    r->flattenTolerance = 0.25f;
    r->pointTolerance = 0.01f;
    return r;
}

void SvgDeleteRasterizer(SvgRasterizer *r)
{
    if (!r) return;
    for (SvgMemPage *page = r->pages; page;) {
	SvgMemPage *next = page->next;
	Tcl_Free(page);
	page = next;
    }
    Tcl_Free(r->edges);
    Tcl_Free(r->points);
    Tcl_Free(r->dashPoints);
    Tcl_Free(r->coverage);
    Tcl_Free(r->sortScratch);
    Tcl_Free(r);
}

namespace {

void RasterizeInto(SvgRasterizer *r, const SvgImage *image, float tx, float ty,
	float scale, unsigned char *destination, int width, int firstRow, int height,
	int stride)
{
    r->firstRow = firstRow;
    r->sweptRows = r->sweptPixels = r->resortWork = 0;
    r->destination = destination;
    r->width = width;
    r->height = height;
    r->rowBytes = stride;
    for (int y = 0; y < height; y++) {
	std::memset(destination + static_cast<size_t>(y) * stride, 0,
		static_cast<size_t>(width) * 4);
    }
    if (width > r->coverageCapacity) {
	auto *coverage = static_cast<unsigned char *>(
		Tcl_AttemptRealloc(r->coverage, width));
	if (!coverage) {
	    r->destination = nullptr;
	    return;
	}
	r->coverage = coverage;
	r->coverageCapacity = width;
    }
    /* Each swept row clears what it covered, so this holds between rows. */
    if (width > 0) std::memset(r->coverage, 0, width);

    for (const SvgShape *shape = image->shapes; shape; shape = shape->next) {
	if (!(shape->flags & SVG_FLAGS_VISIBLE)) continue;
	for (int i = 0; i < 3; i++) {
	    int slot = (shape->paintOrder >> (2 * i)) & 0x03;
	    PaintShapeSlot(r, shape, slot, tx, ty, scale);
	}
    }
    FinishBuffer(r);
    r->destination = nullptr;
    r->firstRow = 0;
}

} // namespace

void SvgRasterize(SvgRasterizer *r, const SvgImage *image, float tx, float ty,
	float scale, unsigned char *destination, int width, int height,
	int stride)
{
    RasterizeInto(r, image, tx, ty, scale, destination, width, 0, height, stride);
}

void SvgRasterizeRows(SvgRasterizer *r, const SvgImage *image, float scale,
	unsigned char *destination, int width, int firstRow, int height, int stride)
{
    RasterizeInto(r, image, 0.0f, 0.0f, scale, destination, width, firstRow, height, stride);
}
