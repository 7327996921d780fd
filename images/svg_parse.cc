/*
 * svg_parse.cc --
 *
 *	Turns SVG text into an SvgImage: the tokenizer, the element rules, the
 *	attribute stack, path and shape assembly, gradient resolution and the
 *	final viewBox transform.
 *
 *	Sections: tokenizer; parser records; attribute stack; paths and shapes;
 *	the svg, gradient and stop elements; element callbacks; gradient
 *	resolution; viewBox; entry points.
 */

#include "svg_internal.h"

#include <tcl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

/* ---- Tokenizer ---------------------------------------------------------- */

namespace {

constexpr int kMaxXmlAttribs = 127;

/*
 * Parses the text of one tag (written into) and calls back: start for a
 * start tag, end for an end tag or a self-closing one. Declarations,
 * comments and other tags beginning with '?' or '!' are ignored.
 */
void ParseXmlElement(char *s, SvgStartElementProc startProc,
	SvgEndElementProc endProc, void *ud)
{
    const char *attr[2 * kMaxXmlAttribs + 2];
    int count = 0;
    bool start = false, end = false;

    while (*s && SvgIsSpace(*s))
	s++;
    if (*s == '/') {
	s++;
	end = true;
    } else {
	start = true;
    }
    if (!*s || *s == '?' || *s == '!') return;

    const char *name = s;
    while (*s && !SvgIsSpace(*s))
	s++;
    if (*s) *s++ = '\0';

    while (!end && *s && count < kMaxXmlAttribs) {
	while (*s && SvgIsSpace(*s))
	    s++;
	if (!*s) break;
	if (*s == '/') {
	    end = true;
	    break;
	}
	const char *attrName = s;
	while (*s && !SvgIsSpace(*s) && *s != '=')
	    s++;
	if (*s) *s++ = '\0';
	/* An unquoted value is passed over: the name takes the next quoted one. */
	while (*s && *s != '"' && *s != '\'')
	    s++;
	if (!*s) break;
	char quote = *s++;
	const char *value = s;
	while (*s && *s != quote)
	    s++;
	if (*s) *s++ = '\0';
	attr[2 * count] = attrName;
	attr[2 * count + 1] = value;
	count++;
    }
    attr[2 * count] = nullptr;
    attr[2 * count + 1] = nullptr;

    if (start) startProc(ud, name, attr);
    if (end) endProc(ud, name);
}

/* Hands text after its leading white space on, when anything remains. */
void HandContent(char *s, SvgContentProc contentProc, void *ud)
{
    while (*s && SvgIsSpace(*s))
	s++;
    if (*s) contentProc(ud, s);
}

} // namespace

/*
 * Walks the text once, cutting it at '<' and '>' (each overwritten with a
 * zero byte). Character data and the text of every tag go to the content
 * callback; tags are then parsed as elements. There is no entity, CDATA or
 * comment syntax: a tag ends at its first '>'.
 */
void SvgXmlScan(char *text, SvgStartElementProc startProc,
	SvgEndElementProc endProc, SvgContentProc contentProc, void *ud)
{
    char *s = text;
    char *mark = s;
    bool inTag = false;

    for (; *s; s++) {
	if (!inTag && *s == '<') {
	    *s = '\0';
	    HandContent(mark, contentProc, ud);
	    mark = s + 1;
	    inTag = true;
	} else if (inTag && *s == '>') {
	    *s = '\0';
	    HandContent(mark, contentProc, ud);
	    ParseXmlElement(mark, startProc, endProc, ud);
	    mark = s + 1;
	    inTag = false;
	}
    }
}

/* ---- Parser records ----------------------------------------------------- */

namespace {

void InitRootAttrib(SvgAttrib *a)
{
    std::memset(a, 0, sizeof(*a));
    SvgXformIdentity(a->transform);
    a->opacity = a->inheritedOpacity = a->fillOpacity = a->strokeOpacity = 1.0f;
    a->strokeWidth = 1.0f;
    a->strokeLineJoin = SVG_JOIN_MITER;
    a->strokeLineCap = SVG_CAP_BUTT;
    a->miterLimit = 4.0f;
    a->fillRule = SVG_FILLRULE_NONZERO;
    a->stopOpacity = 1.0f;
    a->fillKind = SVG_KIND_COLOR;
    a->strokeKind = SVG_KIND_NONE;
    a->visibility = SVG_VIS_DISPLAY | SVG_VIS_VISIBLE;
    a->paintOrder = SVG_PAINT_FILL | (SVG_PAINT_STROKE << 2)
	    | (SVG_PAINT_MARKERS << 4);
}

SvgParser *CreateParser()
{
    auto *p = static_cast<SvgParser *>(Tcl_AttemptAlloc(sizeof(SvgParser)));
    if (!p) return nullptr;
    std::memset(p, 0, sizeof(*p));
    p->image = static_cast<SvgImage *>(Tcl_AttemptAlloc(sizeof(SvgImage)));
    if (!p->image) {
	Tcl_Free(p);
	return nullptr;
    }
    std::memset(p->image, 0, sizeof(SvgImage));
    InitRootAttrib(&p->attrib[0]);
    /* Without preserveAspectRatio the viewBox is fitted whole and centred. */
    p->alignX = p->alignY = SVG_ALIGN_MID;
    p->alignType = SVG_ALIGN_MEET;
    return p;
}

void DeletePaths(SvgPath *path)
{
    while (path) {
	SvgPath *next = path->next;
	Tcl_Free(path->points);
	Tcl_Free(path);
	path = next;
    }
}

void DeletePaint(SvgPaint *paint)
{
    if (paint->type == SVG_PAINT_LINEAR_GRADIENT
	    || paint->type == SVG_PAINT_RADIAL_GRADIENT) {
	Tcl_Free(paint->gradient);
    }
}

void DeleteGradientData(SvgGradientData *g)
{
    while (g) {
	SvgGradientData *next = g->next;
	Tcl_Free(g->stops);
	Tcl_Free(g);
	g = next;
    }
}

void DeleteParser(SvgParser *p)
{
    DeletePaths(p->paths);
    DeleteGradientData(p->gradients);
    SvgDeleteCssRules(p->rules);
    SvgDeleteImage(p->image);
    Tcl_Free(p->points);
    Tcl_Free(p);
}

} // namespace

void SvgDeleteImage(SvgImage *image)
{
    if (!image) return;
    SvgShape *shape = image->shapes;
    while (shape) {
	SvgShape *next = shape->next;
	DeletePaths(shape->paths);
	DeletePaint(&shape->fill);
	DeletePaint(&shape->stroke);
	Tcl_Free(shape);
	shape = next;
    }
    Tcl_Free(image);
}

/* ---- Attribute stack ---------------------------------------------------- */

SvgAttrib *SvgCurrentAttrib(SvgParser *p)
{
    return &p->attrib[p->attribHead];
}

/*
 * Copies the current level into a new one; the last level is shared. The
 * new level's own opacity multiplies the one it inherits.
 */
void SvgPushAttrib(SvgParser *p)
{
    if (p->attribHead < SVG_MAX_ATTRIB_LEVELS - 1) {
	p->attribHead++;
	SvgAttrib *a = &p->attrib[p->attribHead];
	*a = p->attrib[p->attribHead - 1];
	a->inheritedOpacity = a->opacity;
    }
}

void SvgPopAttrib(SvgParser *p)
{
    if (p->attribHead > 0) p->attribHead--;
}

/* ---- Paths and shapes --------------------------------------------------- */

namespace {

double EvalBezier(double t, double p0, double p1, double p2, double p3)
{
    double it = 1.0 - t;
    return it * it * it * p0 + 3.0 * it * it * t * p1 + 3.0 * it * t * t * p2
	    + t * t * t * p3;
}

void ExtendBounds(float *bounds, int axis, double v)
{
    bounds[axis] = std::fmin(bounds[axis], static_cast<float>(v));
    bounds[axis + 2] = std::fmax(bounds[axis + 2], static_cast<float>(v));
}

/* The exact bounds of the cubic whose four points start at curve. */
void CurveBounds(float *bounds, const float *curve)
{
    const float *v0 = curve, *v1 = curve + 2, *v2 = curve + 4, *v3 = curve + 6;
    bounds[0] = std::fmin(v0[0], v3[0]);
    bounds[1] = std::fmin(v0[1], v3[1]);
    bounds[2] = std::fmax(v0[0], v3[0]);
    bounds[3] = std::fmax(v0[1], v3[1]);
    auto inside = [&](const float *v) {
	return v[0] >= bounds[0] && v[1] >= bounds[1] && v[0] <= bounds[2]
		&& v[1] <= bounds[3];
    };
    if (inside(v1) && inside(v2)) return;

    for (int axis = 0; axis < 2; axis++) {
	double p0 = v0[axis], p1 = v1[axis], p2 = v2[axis], p3 = v3[axis];
	double a = -3.0 * p0 + 9.0 * p1 - 9.0 * p2 + 3.0 * p3;
	double b = 6.0 * p0 - 12.0 * p1 + 6.0 * p2;
	double c = 3.0 * p1 - 3.0 * p0;
	double roots[2];
	int count = 0;
	if (std::fabs(a) < 1e-12) {
	    if (std::fabs(b) > 1e-12) roots[count++] = -c / b;
	} else {
	    double disc = b * b - 4.0 * c * a;
	    if (disc > 1e-12) {
		double root = std::sqrt(disc);
		roots[count++] = (-b + root) / (2.0 * a);
		roots[count++] = (-b - root) / (2.0 * a);
	    }
	}
	for (int i = 0; i < count; i++) {
	    if (roots[i] > 1e-12 && roots[i] < 1.0 - 1e-12) {
		ExtendBounds(bounds, axis, EvalBezier(roots[i], p0, p1, p2, p3));
	    }
	}
    }
}

void UniteBounds(float *bounds, const float *other)
{
    bounds[0] = std::fmin(bounds[0], other[0]);
    bounds[1] = std::fmin(bounds[1], other[1]);
    bounds[2] = std::fmax(bounds[2], other[2]);
    bounds[3] = std::fmax(bounds[3], other[3]);
}

} // namespace

/*
 * Moves the point buffer into a new path (transformed by the current
 * level) at the front of the waiting list. A closed path first gets a line
 * back to its start. Too few points, or a count that is not 1 + 3 n, adds
 * nothing.
 */
void SvgAddPath(SvgParser *p, bool closed)
{
    if (p->pointCount < 4) return;
    if (closed) SvgLineTo(p, p->points[0], p->points[1]);
    if ((p->pointCount - 1) % 3 != 0) return;

    auto *path = static_cast<SvgPath *>(Tcl_AttemptAlloc(sizeof(SvgPath)));
    if (!path) return;
    std::memset(path, 0, sizeof(*path));
    path->points = static_cast<float *>(
	    Tcl_AttemptAlloc(p->pointCount * 2 * sizeof(float)));
    if (!path->points) {
	Tcl_Free(path);
	return;
    }
    path->pointCount = p->pointCount;
    path->closed = closed ? 1 : 0;

    const float *t = SvgCurrentAttrib(p)->transform;
    for (int i = 0; i < p->pointCount; i++) {
	SvgXformPoint(&path->points[i * 2], &path->points[i * 2 + 1],
		p->points[i * 2], p->points[i * 2 + 1], t);
    }
    for (int i = 0; i + 3 < path->pointCount; i += 3) {
	float curveBounds[4];
	CurveBounds(curveBounds, &path->points[i * 2]);
	if (i == 0) {
	    std::memcpy(path->bounds, curveBounds, sizeof(curveBounds));
	} else {
	    UniteBounds(path->bounds, curveBounds);
	}
    }
    path->next = p->paths;
    p->paths = path;
}

namespace {

/*
 * Sets a shape's fill or stroke from the level's kind and colour, with the
 * paint's opacity in the alpha byte. currentColor takes the level's colour
 * property. A gradient is resolved at the end of the document; until then
 * the paint is undefined and its colour keeps only that alpha, by which
 * the gradient's stops are multiplied.
 */
void SetShapePaint(SvgPaint *paint, const SvgAttrib *a, std::uint8_t kind,
	std::uint32_t color, float opacity)
{
    if (kind == SVG_KIND_CURRENT_COLOR) {
	kind = a->colorClear ? SVG_KIND_NONE : SVG_KIND_COLOR;
	color = a->color;
    }
    std::uint32_t alpha = static_cast<std::uint32_t>(opacity * 255.0f) << 24;
    switch (kind) {
    case SVG_KIND_NONE:
	paint->type = SVG_PAINT_NONE;
	break;
    case SVG_KIND_COLOR:
	paint->type = SVG_PAINT_COLOR;
	paint->color = color | alpha;
	break;
    default:
	paint->type = SVG_PAINT_UNDEF;
	paint->color = alpha;
	break;
    }
}

} // namespace

/* Makes a shape of the waiting paths and the current level's state. */
void SvgAddShape(SvgParser *p)
{
    if (!p->paths) return;
    auto *shape = static_cast<SvgShape *>(Tcl_AttemptAlloc(sizeof(SvgShape)));
    if (!shape) return;
    std::memset(shape, 0, sizeof(*shape));
    const SvgAttrib *a = SvgCurrentAttrib(p);

    std::memcpy(shape->id, a->id, sizeof(shape->id));
    std::memcpy(shape->fillGradientId, a->fillGradientId, sizeof(a->fillGradientId));
    std::memcpy(shape->strokeGradientId, a->strokeGradientId,
	    sizeof(a->strokeGradientId));
    std::memcpy(shape->transform, a->transform, sizeof(a->transform));
    shape->opacity = a->opacity;
    shape->strokeLineJoin = a->strokeLineJoin;
    shape->strokeLineCap = a->strokeLineCap;
    shape->miterLimit = a->miterLimit;
    shape->fillRule = a->fillRule;
    shape->paintOrder = a->paintOrder;

    const float *t = a->transform;
    float meanScale = (std::sqrt(t[0] * t[0] + t[2] * t[2])
			      + std::sqrt(t[1] * t[1] + t[3] * t[3]))
	    * 0.5f;
    shape->strokeWidth = a->strokeWidth * meanScale;
    shape->strokeDashOffset = a->strokeDashOffset * meanScale;
    shape->dashCount = static_cast<std::int8_t>(a->dashCount);
    for (int i = 0; i < a->dashCount; i++) {
	shape->strokeDashArray[i] = a->strokeDashArray[i] * meanScale;
    }

    shape->paths = p->paths;
    p->paths = nullptr;
    std::memcpy(shape->bounds, shape->paths->bounds, sizeof(shape->bounds));
    for (SvgPath *path = shape->paths->next; path; path = path->next) {
	UniteBounds(shape->bounds, path->bounds);
    }

    SetShapePaint(&shape->fill, a, a->fillKind, a->fillColor, a->fillOpacity);
    SetShapePaint(&shape->stroke, a, a->strokeKind, a->strokeColor,
	    a->strokeOpacity);
    if ((a->visibility & SVG_VIS_DISPLAY) && (a->visibility & SVG_VIS_VISIBLE)) {
	shape->flags = SVG_FLAGS_VISIBLE;
    }

    if (p->shapesTail) {
	p->shapesTail->next = shape;
    } else {
	p->image->shapes = shape;
    }
    p->shapesTail = shape;
}

/* ---- The svg, gradient and stop elements -------------------------------- */

namespace {

/*
 * The alignment of preserveAspectRatio, written as in xMidYMax: the
 * vertical half follows the horizontal one with a capital Y.
 */
void ParsePreserveAspectRatio(SvgParser *p, const char *value)
{
    if (std::strstr(value, "none")) {
	p->alignType = SVG_ALIGN_NONE;
	return;
    }
    if (std::strstr(value, "xMin")) p->alignX = SVG_ALIGN_MIN;
    else if (std::strstr(value, "xMid")) p->alignX = SVG_ALIGN_MID;
    else if (std::strstr(value, "xMax")) p->alignX = SVG_ALIGN_MAX;
    if (std::strstr(value, "YMin")) p->alignY = SVG_ALIGN_MIN;
    else if (std::strstr(value, "YMid")) p->alignY = SVG_ALIGN_MID;
    else if (std::strstr(value, "YMax")) p->alignY = SVG_ALIGN_MAX;
    p->alignType = std::strstr(value, "slice") ? SVG_ALIGN_SLICE : SVG_ALIGN_MEET;
}

void ParseSvgElement(SvgParser *p, const char **attr)
{
    for (int i = 0; attr[i]; i += 2) {
	const char *name = attr[i], *value = attr[i + 1];
	if (SvgParseAttr(p, name, value)) continue;
	if (std::strcmp(name, "width") == 0) {
	    p->image->width = SvgParseCoordinate(p, value, 0.0f, 0.0f);
	} else if (std::strcmp(name, "height") == 0) {
	    p->image->height = SvgParseCoordinate(p, value, 0.0f, 0.0f);
	} else if (std::strcmp(name, "viewBox") == 0) {
	    /* Numbers that do not read leave the earlier values. */
	    std::sscanf(value, "%f%*[%%, \t]%f%*[%%, \t]%f%*[%%, \t]%f",
		    &p->viewMinX, &p->viewMinY, &p->viewWidth, &p->viewHeight);
	} else if (std::strcmp(name, "preserveAspectRatio") == 0) {
	    ParsePreserveAspectRatio(p, value);
	}
    }
}

/* Slots shared by the coordinates of linear and radial gradients. */
int GradientCoordSlot(const char *name)
{
    static const char *const names[][2] = {
	    {"cx", "x1"}, {"cy", "y1"}, {"r", "x2"}, {"fx", "y2"}, {"fy", nullptr}};
    for (int slot = 0; slot < 5; slot++) {
	for (const char *n : names[slot]) {
	    if (n && std::strcmp(name, n) == 0) return slot;
	}
    }
    return -1;
}

void ParseGradientAttr(SvgGradientData *g, const char *name, const char *value)
{
    int slot = GradientCoordSlot(name);
    if (slot >= 0) {
	g->coords[slot] = SvgParseCoordinateRaw(value);
    } else if (std::strcmp(name, "gradientUnits") == 0) {
	g->units = std::strcmp(value, "objectBoundingBox") == 0
		? SVG_OBJECT_SPACE
		: SVG_USER_SPACE;
    } else if (std::strcmp(name, "gradientTransform") == 0) {
	SvgParseTransform(g->transform, value);
    } else if (std::strcmp(name, "spreadMethod") == 0) {
	if (std::strcmp(value, "pad") == 0) g->spread = SVG_SPREAD_PAD;
	else if (std::strcmp(value, "reflect") == 0) g->spread = SVG_SPREAD_REFLECT;
	else if (std::strcmp(value, "repeat") == 0) g->spread = SVG_SPREAD_REPEAT;
    } else if (std::strcmp(name, "xlink:href") == 0 && value[0]) {
	SvgCopyId(g->refId, value + 1, 63);
    }
}

void ParseGradientElement(SvgParser *p, const char **attr, std::int8_t type)
{
    auto *g = static_cast<SvgGradientData *>(
	    Tcl_AttemptAlloc(sizeof(SvgGradientData)));
    if (!g) return;
    std::memset(g, 0, sizeof(*g));
    g->type = type;
    g->units = SVG_OBJECT_SPACE;
    SvgXformIdentity(g->transform);
    if (type == SVG_PAINT_LINEAR_GRADIENT) {
	g->coords[0] = {0.0f, SVG_UNITS_PERCENT};
	g->coords[1] = {0.0f, SVG_UNITS_PERCENT};
	g->coords[2] = {100.0f, SVG_UNITS_PERCENT};
	g->coords[3] = {0.0f, SVG_UNITS_PERCENT};
    } else {
	g->coords[0] = g->coords[1] = g->coords[2] = {50.0f, SVG_UNITS_PERCENT};
	g->coords[3] = g->coords[4] = {0.0f, SVG_UNITS_USER};
    }

    for (int i = 0; attr[i]; i += 2) {
	if (std::strcmp(attr[i], "id") == 0) {
	    SvgCopyId(g->id, attr[i + 1], 64);
	} else if (!SvgParseAttr(p, attr[i], attr[i + 1])) {
	    ParseGradientAttr(g, attr[i], attr[i + 1]);
	}
    }
    g->next = p->gradients;
    p->gradients = g;
}

/*
 * Appends a stop in document order; the stops are sorted by offset once,
 * when the gradient is first used, so a long list costs linear time here.
 */
void ParseStopElement(SvgParser *p, const char **attr)
{
    SvgAttrib *a = SvgCurrentAttrib(p);
    a->stopColor = 0;
    a->stopClear = 0;
    a->stopCurrent = 0;
    a->stopOpacity = 1.0f;
    a->stopOffset = 0.0f;
    for (int i = 0; attr[i]; i += 2) {
	SvgParseAttr(p, attr[i], attr[i + 1]);
    }

    SvgGradientData *g = p->gradients;
    if (!g) return;
    if (g->stopCount == g->stopCapacity) {
	if (g->stopCapacity > INT32_MAX / 2) return;
	int capacity = g->stopCapacity ? g->stopCapacity * 2 : 4;
	auto *stops = static_cast<SvgGradientStop *>(Tcl_AttemptRealloc(
		g->stops, capacity * sizeof(SvgGradientStop)));
	if (!stops) return;
	g->stops = stops;
	g->stopCapacity = capacity;
    }
    if (g->stopCount > 0 && a->stopOffset < g->stops[g->stopCount - 1].offset) {
	g->stopsUnsorted = true;
    }
    SvgGradientStop &stop = g->stops[g->stopCount++];
    bool clear = a->stopClear || (a->stopCurrent && a->colorClear);
    float opacity = clear ? 0.0f : a->stopOpacity;
    std::uint32_t color = a->stopCurrent ? a->color : a->stopColor;
    stop.color = color | (static_cast<std::uint32_t>(opacity * 255.0f) << 24);
    stop.offset = a->stopOffset;
}

/* Sorts the stops by offset; stops of equal offset keep their document order. */
void SortStops(SvgGradientData *g)
{
    if (!g->stopsUnsorted) return;
    std::stable_sort(g->stops, g->stops + g->stopCount,
	    [](const SvgGradientStop &a, const SvgGradientStop &b) {
		return a.offset < b.offset;
	    });
    g->stopsUnsorted = false;
}

/* ---- Element callbacks -------------------------------------------------- */

/* A shape element: its own level, its geometry, its shape. */
void ParseShapeElement(SvgParser *p, const char **attr,
	void (*build)(SvgParser *, const char **))
{
    SvgPushAttrib(p);
    build(p, attr);
    SvgPopAttrib(p);
}

void BuildPolyline(SvgParser *p, const char **attr)
{
    SvgParsePoly(p, attr, false);
}

void BuildPolygon(SvgParser *p, const char **attr)
{
    SvgParsePoly(p, attr, true);
}

struct ShapeRow {
    const char *name;
    void (*build)(SvgParser *, const char **);
};

const ShapeRow kShapeRows[] = {
	{"path", SvgParsePathElement},
	{"rect", SvgParseRect},
	{"circle", SvgParseCircle},
	{"ellipse", SvgParseEllipse},
	{"line", SvgParseLine},
	{"polyline", BuildPolyline},
	{"polygon", BuildPolygon},
};

bool HandleGradientOrStyle(SvgParser *p, const char *el, const char **attr)
{
    if (std::strcmp(el, "linearGradient") == 0) {
	ParseGradientElement(p, attr, SVG_PAINT_LINEAR_GRADIENT);
    } else if (std::strcmp(el, "radialGradient") == 0) {
	ParseGradientElement(p, attr, SVG_PAINT_RADIAL_GRADIENT);
    } else if (std::strcmp(el, "stop") == 0) {
	ParseStopElement(p, attr);
    } else if (std::strcmp(el, "style") == 0) {
	p->insideStyle = true;
    } else {
	return false;
    }
    return true;
}

/*
 * Elements whose content is never painted where it stands: it only serves
 * through references, which are not supported, so like the content of defs
 * it may define gradients and class rules but draws nothing.
 */
bool IsNonRenderedContainer(const char *el)
{
    static const char *const names[] = {"clipPath", "mask", "symbol", "pattern", "marker"};
    for (const char *name : names) {
	if (std::strcmp(el, name) == 0) return true;
    }
    return false;
}

/* Whether shapes and groups met now are only definitions. */
bool InsideDefinitions(const SvgParser *p)
{
    return p->insideDefs || p->nonRenderedDepth > 0;
}

void StartElement(void *ud, const char *el, const char **attr)
{
    auto *p = static_cast<SvgParser *>(ud);
    if (IsNonRenderedContainer(el)) {
	p->nonRenderedDepth++;
	return;
    }
    if (InsideDefinitions(p)) {
	HandleGradientOrStyle(p, el, attr);
	return;
    }
    if (std::strcmp(el, "g") == 0) {
	SvgPushAttrib(p);
	SvgParseAttribs(p, attr);
	return;
    }
    for (const ShapeRow &row : kShapeRows) {
	if (std::strcmp(el, row.name) == 0) {
	    ParseShapeElement(p, attr, row.build);
	    return;
	}
    }
    if (HandleGradientOrStyle(p, el, attr)) return;
    if (std::strcmp(el, "defs") == 0) {
	p->insideDefs = true;
    } else if (std::strcmp(el, "svg") == 0) {
	ParseSvgElement(p, attr);
    }
}

void EndElement(void *ud, const char *el)
{
    auto *p = static_cast<SvgParser *>(ud);
    if (std::strcmp(el, "g") == 0) {
	if (!InsideDefinitions(p)) SvgPopAttrib(p);
    } else if (IsNonRenderedContainer(el)) {
	if (p->nonRenderedDepth > 0) p->nonRenderedDepth--;
    } else if (std::strcmp(el, "defs") == 0) {
	p->insideDefs = false;
    } else if (std::strcmp(el, "style") == 0) {
	p->insideStyle = false;
    }
}

void Content(void *ud, const char *s)
{
    auto *p = static_cast<SvgParser *>(ud);
    if (p->insideStyle) SvgParseCssRules(p, s);
}

/* ---- Gradient resolution ------------------------------------------------ */

SvgGradientData *FindGradientData(SvgParser *p, const char *id)
{
    for (SvgGradientData *g = p->gradients; g; g = g->next) {
	if (std::strcmp(g->id, id) == 0) return g;
    }
    return nullptr;
}

/* The record that holds the stops, following references at most 32 deep. */
SvgGradientData *FindStopsHolder(SvgParser *p, SvgGradientData *g)
{
    for (int depth = 0; g && g->stopCount == 0; depth++) {
	if (depth >= 32 || !g->refId[0]) return nullptr;
	SvgGradientData *ref = FindGradientData(p, g->refId);
	if (ref == g) return nullptr;
	g = ref;
    }
    if (g) SortStops(g);
    return g;
}

/*
 * A gradient coordinate in pixels. In bounding-box units a plain number is
 * a fraction of the box, as a percentage is.
 */
float GradientCoord(SvgParser *p, const SvgGradientData *g, SvgCoordinate c,
	float origin, float length)
{
    if (g->units == SVG_OBJECT_SPACE && c.units == SVG_UNITS_USER) {
	return origin + c.value * length;
    }
    return SvgConvertToPixels(p, c, origin, length);
}

/* The gradient's unit geometry mapped into user space. */
void GradientBaseTransform(SvgParser *p, const SvgGradientData *g,
	const float *localBounds, float *t)
{
    float ox, oy, sw, sh;
    if (g->units == SVG_OBJECT_SPACE) {
	ox = localBounds[0];
	oy = localBounds[1];
	sw = localBounds[2] - localBounds[0];
	sh = localBounds[3] - localBounds[1];
    } else {
	ox = p->viewMinX;
	oy = p->viewMinY;
	sw = p->viewWidth;
	sh = p->viewHeight;
    }
    float diagonal = std::sqrt(sw * sw + sh * sh) / 1.4142135f;

    if (g->type == SVG_PAINT_LINEAR_GRADIENT) {
	float x1 = GradientCoord(p, g, g->coords[0], ox, sw);
	float y1 = GradientCoord(p, g, g->coords[1], oy, sh);
	float x2 = GradientCoord(p, g, g->coords[2], ox, sw);
	float y2 = GradientCoord(p, g, g->coords[3], oy, sh);
	float dx = x2 - x1, dy = y2 - y1;
	const float base[6] = {dy, -dx, dx, dy, x1, y1};
	std::memcpy(t, base, sizeof(base));
    } else {
	float cx = GradientCoord(p, g, g->coords[0], ox, sw);
	float cy = GradientCoord(p, g, g->coords[1], oy, sh);
	float r = GradientCoord(p, g, g->coords[2], 0.0f, diagonal);
	const float base[6] = {r, 0.0f, 0.0f, r, cx, cy};
	std::memcpy(t, base, sizeof(base));
    }
}

/* Makes the gradient of a shape's paint, or null for none. */
SvgGradient *CreateGradient(SvgParser *p, const char *id,
	const float *localBounds, const float *shapeTransform, std::int8_t *type)
{
    if (!id[0]) return nullptr;
    SvgGradientData *data = FindGradientData(p, id);
    if (!data) return nullptr;
    SvgGradientData *holder = FindStopsHolder(p, data);
    if (!holder) return nullptr;

    size_t size = sizeof(SvgGradient)
	    + holder->stopCount * sizeof(SvgGradientStop);
    auto *grad = static_cast<SvgGradient *>(Tcl_AttemptAlloc(size));
    if (!grad) return nullptr;
    GradientBaseTransform(p, data, localBounds, grad->transform);
    SvgXformMultiply(grad->transform, data->transform);
    SvgXformMultiply(grad->transform, shapeTransform);
    grad->spread = data->spread;
    grad->stopCount = holder->stopCount;
    grad->stops = reinterpret_cast<SvgGradientStop *>(grad + 1);
    std::memcpy(grad->stops, holder->stops,
	    holder->stopCount * sizeof(SvgGradientStop));
    *type = data->type;
    return grad;
}

/* The exact bounds of a shape's curves mapped back by the inverse transform. */
void LocalBounds(float *bounds, const SvgShape *shape, const float *inverse)
{
    bool first = true;
    for (const SvgPath *path = shape->paths; path; path = path->next) {
	float curve[8];
	SvgXformPoint(&curve[0], &curve[1], path->points[0], path->points[1],
		inverse);
	for (int i = 0; i + 3 < path->pointCount; i += 3) {
	    for (int k = 1; k <= 3; k++) {
		SvgXformPoint(&curve[k * 2], &curve[k * 2 + 1],
			path->points[(i + k) * 2], path->points[(i + k) * 2 + 1],
			inverse);
	    }
	    float curveBounds[4];
	    CurveBounds(curveBounds, curve);
	    if (first) {
		std::memcpy(bounds, curveBounds, sizeof(curveBounds));
		first = false;
	    } else {
		UniteBounds(bounds, curveBounds);
	    }
	    curve[0] = curve[6];
	    curve[1] = curve[7];
	}
    }
    if (first) std::memset(bounds, 0, 4 * sizeof(float));
}

/* Multiplies the alpha of every stop by the paint's alpha (0 to 255). */
void ApplyPaintAlpha(SvgGradient *grad, std::uint32_t alpha)
{
    if (alpha == 255) return;
    for (int i = 0; i < grad->stopCount; i++) {
	std::uint32_t c = grad->stops[i].color;
	std::uint32_t a = ((c >> 24) * alpha + 127) / 255;
	grad->stops[i].color = (c & 0x00FFFFFFu) | (a << 24);
    }
}

/*
 * Gives an undefined paint its gradient, with the paint's own opacity
 * (kept in the alpha byte until now) applied to the stops, or none.
 */
void ResolvePaint(SvgParser *p, SvgShape *shape, SvgPaint *paint,
	const char *id)
{
    if (paint->type != SVG_PAINT_UNDEF) return;
    std::uint32_t alpha = paint->color >> 24;
    float inverse[6], bounds[4];
    SvgXformInverse(inverse, shape->transform);
    LocalBounds(bounds, shape, inverse);
    std::int8_t type = SVG_PAINT_NONE;
    paint->gradient = CreateGradient(p, id, bounds, shape->transform, &type);
    paint->type = paint->gradient ? type : std::int8_t{SVG_PAINT_NONE};
    if (paint->gradient) ApplyPaintAlpha(paint->gradient, alpha);
}

void ResolveGradients(SvgParser *p)
{
    for (SvgShape *shape = p->image->shapes; shape; shape = shape->next) {
	ResolvePaint(p, shape, &shape->fill, shape->fillGradientId);
	ResolvePaint(p, shape, &shape->stroke, shape->strokeGradientId);
    }
}

/* ---- ViewBox ------------------------------------------------------------ */

float AlignOffset(float content, float container, int align)
{
    switch (align) {
    case SVG_ALIGN_MID:
	return (container - content) * 0.5f;
    case SVG_ALIGN_MAX:
	return container - content;
    default:
	return 0.0f;
    }
}

void ImageBounds(const SvgImage *image, float *bounds)
{
    if (!image->shapes) {
	std::memset(bounds, 0, 4 * sizeof(float));
	return;
    }
    std::memcpy(bounds, image->shapes->bounds, 4 * sizeof(float));
    for (const SvgShape *s = image->shapes->next; s; s = s->next) {
	UniteBounds(bounds, s->bounds);
    }
}

void ScaleBounds(float *b, float tx, float ty, float sx, float sy)
{
    b[0] = (b[0] + tx) * sx;
    b[1] = (b[1] + ty) * sy;
    b[2] = (b[2] + tx) * sx;
    b[3] = (b[3] + ty) * sy;
}

void ScaleGradient(SvgPaint *paint, float tx, float ty, float sx, float sy)
{
    if (paint->type != SVG_PAINT_LINEAR_GRADIENT
	    && paint->type != SVG_PAINT_RADIAL_GRADIENT) {
	return;
    }
    float t[6], forward[6];
    std::memcpy(forward, paint->gradient->transform, sizeof(forward));
    SvgXformSetTranslation(t, tx, ty);
    SvgXformMultiply(forward, t);
    SvgXformSetScale(t, sx, sy);
    SvgXformMultiply(forward, t);
    SvgXformInverse(paint->gradient->transform, forward);
}

void ScaleShape(SvgShape *shape, float tx, float ty, float sx, float sy,
	float avg)
{
    ScaleBounds(shape->bounds, tx, ty, sx, sy);
    for (SvgPath *path = shape->paths; path; path = path->next) {
	ScaleBounds(path->bounds, tx, ty, sx, sy);
	for (int i = 0; i < path->pointCount; i++) {
	    path->points[i * 2] = (path->points[i * 2] + tx) * sx;
	    path->points[i * 2 + 1] = (path->points[i * 2 + 1] + ty) * sy;
	}
    }
    ScaleGradient(&shape->fill, tx, ty, sx, sy);
    ScaleGradient(&shape->stroke, tx, ty, sx, sy);
    shape->strokeWidth *= avg;
    shape->strokeDashOffset *= avg;
    for (int i = 0; i < shape->dashCount; i++) {
	shape->strokeDashArray[i] *= avg;
    }
}

/* The pixels of one output unit; unknown names count as pixels. */
float UnitFactor(SvgParser *p, const char *units)
{
    static const char *const names[] = {
	    "px", "pt", "pc", "mm", "cm", "in", "em", "ex"};
    static const std::int32_t codes[] = {
	    SVG_UNITS_PX, SVG_UNITS_PT, SVG_UNITS_PC, SVG_UNITS_MM, SVG_UNITS_CM,
	    SVG_UNITS_IN, SVG_UNITS_EM, SVG_UNITS_EX};
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); i++) {
	if (units && std::strcmp(units, names[i]) == 0) {
	    float u = SvgConvertToPixels(p, {1.0f, codes[i]}, 0.0f, 1.0f);
	    return u > 0.0f ? u : 1.0f;
	}
    }
    return 1.0f;
}

/*
 * A picture that gives only its width or only its height takes the other
 * side from the proportions of its viewBox (in double precision, so that
 * whole proportions give whole sizes).
 */
void CompleteSizeFromViewBox(SvgParser *p)
{
    SvgImage *image = p->image;
    if (!(p->viewWidth > 0.0f && p->viewHeight > 0.0f)) return;
    if (image->width == 0.0f && image->height > 0.0f) {
	image->width = static_cast<float>(
		static_cast<double>(image->height) * p->viewWidth / p->viewHeight);
    } else if (image->height == 0.0f && image->width > 0.0f) {
	image->height = static_cast<float>(
		static_cast<double>(image->width) * p->viewHeight / p->viewWidth);
    }
}

/* Maps the viewBox onto the picture's size and the output unit. */
void ApplyViewBox(SvgParser *p, const char *units)
{
    SvgImage *image = p->image;
    CompleteSizeFromViewBox(p);
    float bounds[4];
    ImageBounds(image, bounds);

    if (p->viewWidth == 0.0f) {
	if (image->width > 0.0f) {
	    p->viewWidth = image->width;
	} else {
	    p->viewMinX = bounds[0];
	    p->viewWidth = bounds[2] - bounds[0];
	}
    }
    if (p->viewHeight == 0.0f) {
	if (image->height > 0.0f) {
	    p->viewHeight = image->height;
	} else {
	    p->viewMinY = bounds[1];
	    p->viewHeight = bounds[3] - bounds[1];
	}
    }
    if (image->width == 0.0f) image->width = p->viewWidth;
    if (image->height == 0.0f) image->height = p->viewHeight;

    float tx = -p->viewMinX, ty = -p->viewMinY;
    float sx = p->viewWidth > 0.0f ? image->width / p->viewWidth : 0.0f;
    float sy = p->viewHeight > 0.0f ? image->height / p->viewHeight : 0.0f;
    /* When the proportions agree there is nothing to fit or align. */
    if (p->alignType != SVG_ALIGN_NONE && sx != sy) {
	sx = sy = p->alignType == SVG_ALIGN_MEET ? std::fmin(sx, sy)
						 : std::fmax(sx, sy);
	if (sx > 0.0f) { /* an empty viewBox has nothing to align */
	    tx += AlignOffset(p->viewWidth * sx, image->width, p->alignX) / sx;
	    ty += AlignOffset(p->viewHeight * sy, image->height, p->alignY) / sy;
	}
    }
    float u = UnitFactor(p, units);
    sx /= u;
    sy /= u;
    float avg = (sx + sy) / 2.0f;
    for (SvgShape *shape = image->shapes; shape; shape = shape->next) {
	ScaleShape(shape, tx, ty, sx, sy, avg);
    }
}

} // namespace

/* ---- Entry points ------------------------------------------------------- */

SvgImage *SvgParse(char *text, const char *units, float dpi)
{
    SvgParser *p = CreateParser();
    if (!p) return nullptr;
    p->dpi = dpi;
    SvgXmlScan(text, StartElement, EndElement, Content, p);
    ResolveGradients(p);
    ApplyViewBox(p, units);
    SvgImage *image = p->image;
    p->image = nullptr;
    DeleteParser(p);
    return image;
}
