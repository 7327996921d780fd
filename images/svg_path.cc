/*
 * svg_path.cc --
 *
 *	Path data (the d attribute, arcs and quadratic curves included) and the
 *	basic shapes of SVG, all turned into sub-paths of cubic Bezier
 *	segments in the parser's point buffer.
 *
 *	Sections: point buffer; path data scanner; arcs; basic shapes.
 */

#include "svg_internal.h"

#include <tcl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float kCircleFactor = 0.5522848f; /* 4/3 (sqrt 2 - 1) */
constexpr double kPi = 3.14159265358979323846;

} // namespace

/* ---- Point buffer ------------------------------------------------------- */

void SvgResetPath(SvgParser *p)
{
    p->pointCount = 0;
}

namespace {

void AddPoint(SvgParser *p, float x, float y)
{
    if (p->pointCount + 1 > p->pointCapacity) {
	int capacity = p->pointCapacity ? p->pointCapacity * 2 : 8;
	auto *points = static_cast<float *>(
		Tcl_AttemptRealloc(p->points, capacity * 2 * sizeof(float)));
	if (!points) return;
	p->points = points;
	p->pointCapacity = capacity;
    }
    p->points[p->pointCount * 2] = x;
    p->points[p->pointCount * 2 + 1] = y;
    p->pointCount++;
}

} // namespace

void SvgMoveTo(SvgParser *p, float x, float y)
{
    if (p->pointCount > 0) {
	p->points[(p->pointCount - 1) * 2] = x;
	p->points[(p->pointCount - 1) * 2 + 1] = y;
    } else {
	AddPoint(p, x, y);
    }
}

void SvgLineTo(SvgParser *p, float x, float y)
{
    if (p->pointCount <= 0) return;
    float x0 = p->points[(p->pointCount - 1) * 2];
    float y0 = p->points[(p->pointCount - 1) * 2 + 1];
    float dx = x - x0, dy = y - y0;
    AddPoint(p, x0 + dx / 3.0f, y0 + dy / 3.0f);
    AddPoint(p, x - dx / 3.0f, y - dy / 3.0f);
    AddPoint(p, x, y);
}

void SvgCubicBezTo(SvgParser *p, float x1, float y1, float x2, float y2,
	float x, float y)
{
    if (p->pointCount <= 0) return;
    AddPoint(p, x1, y1);
    AddPoint(p, x2, y2);
    AddPoint(p, x, y);
}

/* ---- Arcs --------------------------------------------------------------- */

namespace {

struct ArcParams {
    double rx, ry, rotation;
    bool largeArc, sweep;
    float x1, y1, x2, y2;
};

/*
 * The arc in the space where its ellipse is the unit circle about the
 * origin: q is the start point's offset from the chord's midpoint, a1 the
 * start angle and da the signed sweep.
 */
struct UnitArc {
    double qx, qy;
    double a1, da;
};

/*
 * Finds the centre and the angles in unit-circle space. Fails (false) when
 * the chord vanishes there: radii so large that the arc is a straight line.
 * The half sweep of the short arc is asin of the half chord, and the centre
 * is found from the chord alone, so that a huge radius (a nearly straight
 * arc) loses no precision to cancellation.
 */
bool UnitArcOf(ArcParams &a, double x1p, double y1p, UnitArc &u)
{
    u.qx = x1p / a.rx;
    u.qy = y1p / a.ry;
    double half = std::hypot(u.qx, u.qy);
    if (!(half > 0.0) || !std::isfinite(half)) return false;
    if (half > 1.0) { /* radii too small to reach: scale them up */
	a.rx *= half;
	a.ry *= half;
	u.qx /= half;
	u.qy /= half;
	half = 1.0;
    }
    double k = std::sqrt(std::max(0.0, (1.0 - half) * (1.0 + half))) / half;
    if (a.largeArc == a.sweep) k = -k;
    double cx = k * u.qy, cy = -k * u.qx; /* the centre, across the chord */
    u.a1 = std::atan2(u.qy - cy, u.qx - cx);
    /* The short arc's sweep; its sign follows the side the centre lies on. */
    u.da = 2.0 * std::asin(half) * (k < 0.0 ? -1.0 : 1.0);
    if (!a.sweep && u.da > 0.0) {
	u.da -= 2.0 * kPi;
    } else if (a.sweep && u.da < 0.0) {
	u.da += 2.0 * kPi;
    }
    return true;
}

/* A coordinate as the point buffer holds it; beyond float range it stops
 * at the largest float, as the conversion itself would be undefined. */
float ToFloat(double v)
{
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX),
	    static_cast<double>(FLT_MAX)));
}

/* Appends the cubic segments of an elliptical arc from (x1, y1). */
void ArcToCubics(SvgParser *p, ArcParams a)
{
    double dx = static_cast<double>(a.x1) - a.x2, dy = static_cast<double>(a.y1) - a.y2;
    if (std::hypot(dx, dy) < 1e-6 || a.rx < 1e-6 || a.ry < 1e-6) {
	SvgLineTo(p, a.x2, a.y2);
	return;
    }
    double sinr = std::sin(a.rotation), cosr = std::cos(a.rotation);
    double x1p = cosr * dx / 2.0 + sinr * dy / 2.0;
    double y1p = -sinr * dx / 2.0 + cosr * dy / 2.0;
    UnitArc u;
    if (!UnitArcOf(a, x1p, y1p, u)) {
	SvgLineTo(p, a.x2, a.y2);
	return;
    }
    int n = static_cast<int>(std::fabs(u.da) / (kPi * 0.5)) + 1;
    /* Control arm of a cubic spanning da / n: 4/3 tan(da / 4n). */
    double kappa = 4.0 / 3.0 * std::tan(u.da / n / 4.0);

    /*
     * Each point is the start point plus the chord from it, 2 sin(t/2) along
     * the direction at angle a1 + t/2 + 90 degrees: no large centre offset is
     * subtracted, whatever the radius.
     */
    double px = a.x1, py = a.y1;
    double ptx = 0.0, pty = 0.0;
    for (int i = 0; i <= n; i++) {
	double t = u.da * i / n;
	double angle = u.a1 + t;
	double chord = 2.0 * std::sin(t / 2.0);
	double ox = -std::sin(u.a1 + t / 2.0) * chord * a.rx;
	double oy = std::cos(u.a1 + t / 2.0) * chord * a.ry;
	double x = i == n ? a.x2 : a.x1 + cosr * ox - sinr * oy;
	double y = i == n ? a.y2 : a.y1 + sinr * ox + cosr * oy;
	double tx = -std::sin(angle) * a.rx * kappa, ty = std::cos(angle) * a.ry * kappa;
	double tanx = cosr * tx - sinr * ty, tany = sinr * tx + cosr * ty;
	if (i > 0) {
	    SvgCubicBezTo(p, ToFloat(px + ptx), ToFloat(py + pty), ToFloat(x - tanx),
		    ToFloat(y - tany), ToFloat(x), ToFloat(y));
	}
	px = x;
	py = y;
	ptx = tanx;
	pty = tany;
    }
}

} // namespace

/* ---- Path data scanner -------------------------------------------------- */

namespace {

struct PathState {
    char cmd = 0;
    float args[10];
    int nargs = 0;
    int rargs = 0;
    float cpx = 0.0f, cpy = 0.0f, cpx2 = 0.0f, cpy2 = 0.0f;
    bool initPoint = false;
};

int ArgsPerCommand(char cmd)
{
    switch (cmd) {
    case 'A':
    case 'a': return 7;
    case 'C':
    case 'c': return 6;
    case 'Q':
    case 'q':
    case 'S':
    case 's': return 4;
    case 'L':
    case 'l':
    case 'M':
    case 'm':
    case 'T':
    case 't': return 2;
    case 'H':
    case 'h':
    case 'V':
    case 'v': return 1;
    case 'Z':
    case 'z': return 0;
    default: return -1;
    }
}

bool IsCoordinate(const char *s)
{
    if (*s == '-' || *s == '+') s++;
    return SvgIsDigit(*s) || *s == '.';
}

/*
 * Takes the next item: a number token, a lone arc flag '0' or '1', or a
 * single character. Returns the position after it.
 */
const char *NextPathItem(const char *s, char *it, bool flagExpected)
{
    it[0] = '\0';
    while (*s && (SvgIsSpace(*s) || *s == ','))
	s++;
    if (!*s) return s;
    if (flagExpected && (*s == '0' || *s == '1')) {
	it[0] = *s++;
	it[1] = '\0';
	return s;
    }
    if (*s == '-' || *s == '+' || *s == '.' || SvgIsDigit(*s)) {
	return SvgParseNumber(s, it, 64);
    }
    it[0] = *s++;
    it[1] = '\0';
    return s;
}

void PathMoveTo(SvgParser *p, PathState &st, bool rel)
{
    if (rel) {
	st.cpx += st.args[0];
	st.cpy += st.args[1];
    } else {
	st.cpx = st.args[0];
	st.cpy = st.args[1];
    }
    SvgMoveTo(p, st.cpx, st.cpy);
    st.cmd = rel ? 'l' : 'L';
    st.cpx2 = st.cpx;
    st.cpy2 = st.cpy;
    st.initPoint = true;
}

void PathLineTo(SvgParser *p, PathState &st, char cmd)
{
    bool rel = cmd >= 'a';
    switch (cmd) {
    case 'L':
    case 'l':
	st.cpx = rel ? st.cpx + st.args[0] : st.args[0];
	st.cpy = rel ? st.cpy + st.args[1] : st.args[1];
	break;
    case 'H':
    case 'h':
	st.cpx = rel ? st.cpx + st.args[0] : st.args[0];
	break;
    default:
	st.cpy = rel ? st.cpy + st.args[0] : st.args[0];
	break;
    }
    SvgLineTo(p, st.cpx, st.cpy);
    st.cpx2 = st.cpx;
    st.cpy2 = st.cpy;
}

/* C and S: the first control point of S reflects the last one. */
void PathCubicTo(SvgParser *p, PathState &st, char cmd)
{
    bool rel = cmd >= 'a', smooth = cmd == 'S' || cmd == 's';
    float ox = rel ? st.cpx : 0.0f, oy = rel ? st.cpy : 0.0f;
    const float *a = st.args;
    float x1, y1;
    if (smooth) {
	x1 = 2.0f * st.cpx - st.cpx2;
	y1 = 2.0f * st.cpy - st.cpy2;
    } else {
	x1 = ox + a[0];
	y1 = oy + a[1];
	a += 2;
    }
    float x2 = ox + a[0], y2 = oy + a[1], x = ox + a[2], y = oy + a[3];
    SvgCubicBezTo(p, x1, y1, x2, y2, x, y);
    st.cpx2 = x2;
    st.cpy2 = y2;
    st.cpx = x;
    st.cpy = y;
}

/* Q and T as cubics; the control point of T reflects the last one. */
void PathQuadTo(SvgParser *p, PathState &st, char cmd)
{
    bool rel = cmd >= 'a', smooth = cmd == 'T' || cmd == 't';
    float ox = rel ? st.cpx : 0.0f, oy = rel ? st.cpy : 0.0f;
    const float *a = st.args;
    float cx, cy;
    if (smooth) {
	cx = 2.0f * st.cpx - st.cpx2;
	cy = 2.0f * st.cpy - st.cpy2;
    } else {
	cx = ox + a[0];
	cy = oy + a[1];
	a += 2;
    }
    float x0 = st.cpx, y0 = st.cpy, x = ox + a[0], y = oy + a[1];
    const float twoThirds = 0.6666667f;
    SvgCubicBezTo(p, x0 + twoThirds * (cx - x0), y0 + twoThirds * (cy - y0),
	    x + twoThirds * (cx - x), y + twoThirds * (cy - y), x, y);
    st.cpx2 = cx;
    st.cpy2 = cy;
    st.cpx = x;
    st.cpy = y;
}

void PathArcTo(SvgParser *p, PathState &st, char cmd)
{
    const float *a = st.args;
    ArcParams arc;
    arc.rx = std::fabs(static_cast<double>(a[0]));
    arc.ry = std::fabs(static_cast<double>(a[1]));
    arc.rotation = a[2] / 180.0 * kPi;
    arc.largeArc = std::fabs(static_cast<double>(a[3])) > 1e-6;
    arc.sweep = std::fabs(static_cast<double>(a[4])) > 1e-6;
    arc.x1 = st.cpx;
    arc.y1 = st.cpy;
    arc.x2 = cmd == 'a' ? st.cpx + a[5] : a[5];
    arc.y2 = cmd == 'a' ? st.cpy + a[6] : a[6];
    ArcToCubics(p, arc);
    st.cpx = st.cpx2 = arc.x2;
    st.cpy = st.cpy2 = arc.y2;
}

void PerformCommand(SvgParser *p, PathState &st)
{
    switch (st.cmd) {
    case 'M':
    case 'm':
	PathMoveTo(p, st, st.cmd == 'm');
	break;
    case 'L':
    case 'l':
    case 'H':
    case 'h':
    case 'V':
    case 'v':
	PathLineTo(p, st, st.cmd);
	break;
    case 'C':
    case 'c':
    case 'S':
    case 's':
	PathCubicTo(p, st, st.cmd);
	break;
    case 'Q':
    case 'q':
    case 'T':
    case 't':
	PathQuadTo(p, st, st.cmd);
	break;
    case 'A':
    case 'a':
	PathArcTo(p, st, st.cmd);
	break;
    default:
	break;
    }
}

/* A command letter (or a number met without a command). */
void StartCommand(SvgParser *p, PathState &st, char letter)
{
    st.cmd = letter;
    if (letter == 'M' || letter == 'm') {
	if (p->pointCount > 0) SvgAddPath(p, false);
	SvgResetPath(p);
	st.nargs = 0;
    } else if (!st.initPoint) {
	st.cmd = 0;
    }
    if (st.cmd == 'Z' || st.cmd == 'z') {
	if (p->pointCount > 0) {
	    st.cpx = st.cpx2 = p->points[0];
	    st.cpy = st.cpy2 = p->points[1];
	    SvgAddPath(p, true);
	}
	SvgResetPath(p);
	SvgMoveTo(p, st.cpx, st.cpy);
	st.nargs = 0;
    }
    st.rargs = ArgsPerCommand(st.cmd);
    if (st.rargs < 0) {
	st.cmd = 0;
	st.rargs = 0;
    }
}

/* Reads path data into sub-paths that are added as they end. */
void ParsePathData(SvgParser *p, const char *s)
{
    PathState st;
    char item[64];
    SvgResetPath(p);
    while (*s) {
	bool flagExpected = (st.cmd == 'A' || st.cmd == 'a')
		&& (st.nargs == 3 || st.nargs == 4);
	s = NextPathItem(s, item, flagExpected);
	if (!item[0]) break;
	if (st.cmd && IsCoordinate(item)) {
	    if (st.nargs < 10) {
		st.args[st.nargs++] = static_cast<float>(SvgAtof(item));
	    }
	    if (st.nargs >= st.rargs) {
		PerformCommand(p, st);
		st.nargs = 0;
	    }
	} else {
	    StartCommand(p, st, item[0]);
	}
    }
    if (p->pointCount > 0) SvgAddPath(p, false);
}

} // namespace

/* The path element: presentation attributes, then the path data in d. */
void SvgParsePathElement(SvgParser *p, const char **attr)
{
    const char *d = nullptr;
    for (int i = 0; attr[i]; i += 2) {
	if (std::strcmp(attr[i], "d") == 0) {
	    d = attr[i + 1];
	} else {
	    const char *pair[3] = {attr[i], attr[i + 1], nullptr};
	    SvgParseAttribs(p, pair);
	}
    }
    if (d) ParsePathData(p, d);
    SvgAddShape(p);
}

/* ---- Basic shapes ------------------------------------------------------- */

namespace {

float ActualWidth(const SvgParser *p)
{
    return p->viewWidth;
}

float ActualHeight(const SvgParser *p)
{
    return p->viewHeight;
}

void RoundedRectPath(SvgParser *p, float x, float y, float w, float h,
	float rx, float ry)
{
    const float k = 1.0f - kCircleFactor;
    SvgMoveTo(p, x + rx, y);
    SvgLineTo(p, x + w - rx, y);
    SvgCubicBezTo(p, x + w - rx * k, y, x + w, y + ry * k, x + w, y + ry);
    SvgLineTo(p, x + w, y + h - ry);
    SvgCubicBezTo(p, x + w, y + h - ry * k, x + w - rx * k, y + h, x + w - rx,
	    y + h);
    SvgLineTo(p, x + rx, y + h);
    SvgCubicBezTo(p, x + rx * k, y + h, x, y + h - ry * k, x, y + h - ry);
    SvgLineTo(p, x, y + ry);
    SvgCubicBezTo(p, x, y + ry * k, x + rx * k, y, x + rx, y);
}

/* Four quarter curves round (cx, cy) starting at (cx + rx, cy). */
void EllipsePath(SvgParser *p, float cx, float cy, float rx, float ry)
{
    const float k = kCircleFactor;
    SvgResetPath(p);
    SvgMoveTo(p, cx + rx, cy);
    SvgCubicBezTo(p, cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    SvgCubicBezTo(p, cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    SvgCubicBezTo(p, cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    SvgCubicBezTo(p, cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    SvgAddPath(p, true);
}

} // namespace

void SvgParseRect(SvgParser *p, const char **attr)
{
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, rx = -1.0f, ry = -1.0f;
    for (int i = 0; attr[i]; i += 2) {
	const char *name = attr[i], *value = attr[i + 1];
	if (SvgParseAttr(p, name, value)) continue;
	if (std::strcmp(name, "x") == 0) {
	    x = SvgParseCoordinate(p, value, p->viewMinX, ActualWidth(p));
	} else if (std::strcmp(name, "y") == 0) {
	    y = SvgParseCoordinate(p, value, p->viewMinY, ActualHeight(p));
	} else if (std::strcmp(name, "width") == 0) {
	    w = SvgParseCoordinate(p, value, 0.0f, ActualWidth(p));
	} else if (std::strcmp(name, "height") == 0) {
	    h = SvgParseCoordinate(p, value, 0.0f, ActualHeight(p));
	} else if (std::strcmp(name, "rx") == 0) {
	    rx = std::fabs(SvgParseCoordinate(p, value, 0.0f, ActualWidth(p)));
	} else if (std::strcmp(name, "ry") == 0) {
	    ry = std::fabs(SvgParseCoordinate(p, value, 0.0f, ActualHeight(p)));
	}
    }
    if (rx < 0.0f && ry > 0.0f) rx = ry;
    if (ry < 0.0f && rx > 0.0f) ry = rx;
    if (rx < 0.0f) rx = 0.0f;
    if (ry < 0.0f) ry = 0.0f;
    if (rx > w / 2.0f) rx = w / 2.0f;
    if (ry > h / 2.0f) ry = h / 2.0f;

    if (w != 0.0f && h != 0.0f) {
	SvgResetPath(p);
	if (rx < 0.00001f || ry < 0.0001f) {
	    SvgMoveTo(p, x, y);
	    SvgLineTo(p, x + w, y);
	    SvgLineTo(p, x + w, y + h);
	    SvgLineTo(p, x, y + h);
	} else {
	    RoundedRectPath(p, x, y, w, h, rx, ry);
	}
	SvgAddPath(p, true);
    }
    SvgAddShape(p);
}

void SvgParseCircle(SvgParser *p, const char **attr)
{
    float cx = 0.0f, cy = 0.0f, r = 0.0f;
    for (int i = 0; attr[i]; i += 2) {
	const char *name = attr[i], *value = attr[i + 1];
	if (SvgParseAttr(p, name, value)) continue;
	if (std::strcmp(name, "cx") == 0) {
	    cx = SvgParseCoordinate(p, value, p->viewMinX, ActualWidth(p));
	} else if (std::strcmp(name, "cy") == 0) {
	    cy = SvgParseCoordinate(p, value, p->viewMinY, ActualHeight(p));
	} else if (std::strcmp(name, "r") == 0) {
	    r = std::fabs(SvgParseCoordinate(p, value, 0.0f, SvgDiagonal(p)));
	}
    }
    if (r > 0.0f) EllipsePath(p, cx, cy, r, r);
    SvgAddShape(p);
}

void SvgParseEllipse(SvgParser *p, const char **attr)
{
    float cx = 0.0f, cy = 0.0f, rx = 0.0f, ry = 0.0f;
    for (int i = 0; attr[i]; i += 2) {
	const char *name = attr[i], *value = attr[i + 1];
	if (SvgParseAttr(p, name, value)) continue;
	if (std::strcmp(name, "cx") == 0) {
	    cx = SvgParseCoordinate(p, value, p->viewMinX, ActualWidth(p));
	} else if (std::strcmp(name, "cy") == 0) {
	    cy = SvgParseCoordinate(p, value, p->viewMinY, ActualHeight(p));
	} else if (std::strcmp(name, "rx") == 0) {
	    rx = std::fabs(SvgParseCoordinate(p, value, 0.0f, ActualWidth(p)));
	} else if (std::strcmp(name, "ry") == 0) {
	    ry = std::fabs(SvgParseCoordinate(p, value, 0.0f, ActualHeight(p)));
	}
    }
    if (rx > 0.0f && ry > 0.0f) EllipsePath(p, cx, cy, rx, ry);
    SvgAddShape(p);
}

void SvgParseLine(SvgParser *p, const char **attr)
{
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    for (int i = 0; attr[i]; i += 2) {
	const char *name = attr[i], *value = attr[i + 1];
	if (SvgParseAttr(p, name, value)) continue;
	if (std::strcmp(name, "x1") == 0) {
	    x1 = SvgParseCoordinate(p, value, p->viewMinX, ActualWidth(p));
	} else if (std::strcmp(name, "y1") == 0) {
	    y1 = SvgParseCoordinate(p, value, p->viewMinY, ActualHeight(p));
	} else if (std::strcmp(name, "x2") == 0) {
	    x2 = SvgParseCoordinate(p, value, p->viewMinX, ActualWidth(p));
	} else if (std::strcmp(name, "y2") == 0) {
	    y2 = SvgParseCoordinate(p, value, p->viewMinY, ActualHeight(p));
	}
    }
    SvgResetPath(p);
    SvgMoveTo(p, x1, y1);
    SvgLineTo(p, x2, y2);
    SvgAddPath(p, false);
    SvgAddShape(p);
}

/* polyline (open) and polygon (closed): pairs of numbers in points. */
void SvgParsePoly(SvgParser *p, const char **attr, bool closed)
{
    SvgResetPath(p);
    for (int i = 0; attr[i]; i += 2) {
	const char *name = attr[i], *value = attr[i + 1];
	if (SvgParseAttr(p, name, value)) continue;
	if (std::strcmp(name, "points") != 0) continue;
	const char *s = value;
	float args[2];
	int nargs = 0, npts = 0;
	char item[64];
	/* A trailing run of separators still yields one empty item (0). */
	while (*s) {
	    s = NextPathItem(s, item, false);
	    args[nargs++] = static_cast<float>(SvgAtof(item));
	    if (nargs >= 2) {
		if (npts == 0) SvgMoveTo(p, args[0], args[1]);
		else SvgLineTo(p, args[0], args[1]);
		nargs = 0;
		npts++;
	    }
	}
    }
    SvgAddPath(p, closed);
    SvgAddShape(p);
}
