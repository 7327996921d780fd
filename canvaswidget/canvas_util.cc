/* Functions the canvas item types share: coordinate parsing and
 * conversion, stipple origins, clipping of long paths, point rotation,
 * the -tags option and dash patterns.
 * Outlines live in outline.cc and smoothing methods in smooth.cc. */

#include "canvas_util.h"

#include "../core/errors.h"
#include "../core/x_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

/* ---- Coordinates ------------------------------------------------------ */

Zq_Window *Zq_CanvasZqwin(Zq_Canvas *canvas)
{
    return canvas->window;
}

/* A screen distance read in millimetres and scaled by the canvas's pixels
 * per millimetre as fixed at creation. */
int Zq_CanvasGetCoord(Tcl_Interp *interp, Zq_Canvas *canvas, const char *string,
	double *doublePtr)
{
    double mm;
    if (Zq_GetScreenMM(interp, canvas->window, string, &mm) != TCL_OK) {
	return TCL_ERROR;
    }
    *doublePtr = mm * canvas->pixelsPerMM;
    return TCL_OK;
}

int Zq_CanvasGetCoordFromObj(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Obj *obj,
	double *doublePtr)
{
    return Zq_GetDoublePixelsFromObj(interp, canvas->window, obj, doublePtr);
}

short ZqCanvasRoundClamp(double v)
{
    double r = (v >= 0) ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    return static_cast<short>(ZqXCoordFromDouble(r));
}

void Zq_CanvasDrawableCoords(Zq_Canvas *canvas, double x, double y, short *drawableXPtr,
	short *drawableYPtr)
{
    int ox = canvas->drawableXOrigin, oy = canvas->drawableYOrigin;
    *drawableXPtr = ZqCanvasRoundClamp(x - ox);
    *drawableYPtr = ZqCanvasRoundClamp(y - oy);
}

void Zq_CanvasWindowCoords(Zq_Canvas *canvas, double x, double y, short *screenXPtr,
	short *screenYPtr)
{
    int ox = canvas->xOrigin, oy = canvas->yOrigin;
    *screenXPtr = ZqCanvasRoundClamp(x - ox);
    *screenYPtr = ZqCanvasRoundClamp(y - oy);
}

ZqStrokeArea ZqCanvasBandArea(const Zq_Canvas *canvas, int x, int y, int width, int height)
{
    long ox = canvas->drawableXOrigin, oy = canvas->drawableYOrigin;
    return {x - ox, y - oy, x - ox + width, y - oy + height};
}

ZqCanvasEllipse ZqCanvasBoxEllipse(const Zq_Canvas *canvas, const double *box)
{
    double ox = canvas->drawableXOrigin, oy = canvas->drawableYOrigin;
    double rx = (box[2] - box[0]) / 2, ry = (box[3] - box[1]) / 2;
    ZqCanvasEllipse e;
    e.arc = {(box[0] + box[2]) / 2 - ox, (box[1] + box[3]) / 2 - oy, rx, ry, 0, 0};
    e.withinX = ZqEllipseBoxWithinX(box[0] - ox, box[1] - oy, box[2] - ox, box[3] - oy);
    e.asPaths = std::max(rx, ry) <= kZqEllipseDashMaxRadius && std::min(rx, ry) >= 0.5;
    return e;
}

/* Lines stipples up with canvas coordinates wherever the damage area
 * falls. */
void Zq_CanvasSetStippleOrigin(Zq_Canvas *canvas, GC gc)
{
    int ox = canvas->drawableXOrigin, oy = canvas->drawableYOrigin;
    XSetTSOrigin(canvas->display, gc, -ox, -oy);
}

void Zq_CanvasSetOffset(Zq_Canvas *canvas, GC gc, Zq_TSOffset *offset)
{
    if (offset == nullptr) {
	Zq_CanvasSetStippleOrigin(canvas, gc);
	return;
    }
    int ox = canvas->drawableXOrigin, oy = canvas->drawableYOrigin;
    int x = offset->xoffset - ox, y = offset->yoffset - oy;
    if ((offset->flags & (ZQ_OFFSET_INDEX | ZQ_OFFSET_RELATIVE)) == ZQ_OFFSET_RELATIVE) {
	int vx = canvas->xOrigin, vy = canvas->yOrigin;
	Zq_SetTSOrigin(canvas->window, gc, x - vx, y - vy);
    } else {
	XSetTSOrigin(canvas->display, gc, x, y);
    }
}

/* Turns (x, y) about the origin: counter-clockwise on the screen for a
 * positive angle whose sine and cosine are given. */
void ZqRotatePoint(double originX, double originY, double sine, double cosine, double *xPtr,
	double *yPtr)
{
    double dx = *xPtr - originX, dy = *yPtr - originY;
    *xPtr = std::clamp(originX + dx * cosine + dy * sine, -kZqFarCoord, kZqFarCoord);
    *yPtr = std::clamp(originY - dx * sine + dy * cosine, -kZqFarCoord, kZqFarCoord);
}

namespace {

/* One clipping pass against an axis limit: points whose coordinate on
 * `axis` lies beyond `limit` in direction `sign` are outside. A stretch
 * outside becomes a run along the limit. */
void ClipPass(const std::vector<double> &in, std::vector<double> &out, int axis, double limit,
	double sign)
{
    out.clear();
    auto outside = [&](const double *p) { return sign * (p[axis] - limit) > 0; };
    auto crossing = [&](const double *a, const double *b, double *c) {
	double t = (limit - a[axis]) / (b[axis] - a[axis]);
	c[axis] = limit;
	c[1 - axis] = a[1 - axis] + t * (b[1 - axis] - a[1 - axis]);
    };
    size_t n = in.size() / 2;
    for (size_t i = 0; i < n; i++) {
	const double *p = &in[2 * i];
	bool isOut = outside(p);
	double c[2];
	if (i == 0) {
	    c[0] = p[0];
	    c[1] = p[1];
	    if (isOut) {
		c[axis] = limit;
	    }
	    out.insert(out.end(), c, c + 2);
	    continue;
	}
	const double *prev = &in[2 * i - 2];
	bool prevOut = outside(prev);
	if (isOut) {
	    if (!prevOut) {
		crossing(prev, p, c);
		out.insert(out.end(), c, c + 2);
	    }
	    continue;
	}
	if (prevOut) {
	    crossing(prev, p, c);
	    size_t m = out.size();
	    if (m < 2 || out[m - 2] != c[0] || out[m - 1] != c[1]) {
		out.insert(out.end(), c, c + 2);
	    }
	}
	out.insert(out.end(), p, p + 2);
    }
}

} // namespace

/* Converts a path to drawable points, clipping it to a square reaching
 * 1000 pixels beyond the drawable's origin so that far points do not wrap
 * in 16 bits. Returns the number of points written; clipping can add
 * points (the caller's array holds ZqCanvasPathCapacity(numPoints)). */
bool ZqCanvasPathNear(Zq_Canvas *canvas, int numPoints, const double *coordPtr)
{
    int ox = canvas->drawableXOrigin, oy = canvas->drawableYOrigin;
    double lx = ox - 1000.0, ly = oy - 1000.0;
    double hx = lx + 32000.0, hy = ly + 32000.0;
    for (int i = 0; i < numPoints; i++) {
	double x = coordPtr[2 * i], y = coordPtr[2 * i + 1];
	if (!(x >= lx && x <= hx && y >= ly && y <= hy)) {
	    return false;
	}
    }
    return true;
}

int ZqCanvasPathToPoints(Zq_Canvas *canvas, int numPoints, const double *coordPtr,
	XPoint *outPtr)
{
    int ox = canvas->drawableXOrigin, oy = canvas->drawableYOrigin;
    double lx = ox - 1000.0, ly = oy - 1000.0;
    double hx = lx + 32000.0, hy = ly + 32000.0;
    if (ZqCanvasPathNear(canvas, numPoints, coordPtr)) {
	for (int i = 0; i < numPoints; i++) {
	    Zq_CanvasDrawableCoords(canvas, coordPtr[2 * i], coordPtr[2 * i + 1], &outPtr[i].x,
		    &outPtr[i].y);
	}
	return numPoints;
    }
    std::vector<double> a(coordPtr, coordPtr + 2 * numPoints), b;
    ClipPass(a, b, 0, hx, 1.0);	 /* right */
    ClipPass(b, a, 1, ly, -1.0); /* top */
    ClipPass(a, b, 0, lx, -1.0); /* left */
    ClipPass(b, a, 1, hy, 1.0);	 /* bottom */
    int n = static_cast<int>(a.size() / 2);
    int room = ZqCanvasPathCapacity(numPoints);
    if (n > room) {
	n = room;
    }
    for (int i = 0; i < n; i++) {
	Zq_CanvasDrawableCoords(canvas, a[2 * i], a[2 * i + 1], &outPtr[i].x, &outPtr[i].y);
    }
    return n;
}

namespace {

/* The part [t0, t1] of the segment from p to q that lies in the box; false when none. */
bool ClipSegment(const double *p, const double *q, const double lo[2], const double hi[2],
	double *t0, double *t1)
{
    *t0 = 0.0;
    *t1 = 1.0;
    for (int axis = 0; axis < 2; axis++) {
	double d = q[axis] - p[axis];
	if (d == 0.0) {
	    if (p[axis] < lo[axis] || p[axis] > hi[axis]) {
		return false;
	    }
	    continue;
	}
	double a = (lo[axis] - p[axis]) / d, b = (hi[axis] - p[axis]) / d;
	*t0 = std::max(*t0, std::min(a, b));
	*t1 = std::min(*t1, std::max(a, b));
    }
    return *t0 <= *t1;
}

XPoint DrawablePointAt(Zq_Canvas *canvas, const double *p, const double *q, double t)
{
    double x = t == 0.0 ? p[0] : t == 1.0 ? q[0]
					  : p[0] + t * (q[0] - p[0]);
    double y = t == 0.0 ? p[1] : t == 1.0 ? q[1]
					  : p[1] + t * (q[1] - p[1]);
    XPoint out;
    Zq_CanvasDrawableCoords(canvas, x, y, &out.x, &out.y);
    return out;
}

/* A length along a path as whole pixels; beyond 2^53 whole numbers are not exact anyway. */
long long WholePixels(double length)
{
    return std::llround(std::clamp(length, 0.0, 9007199254740992.0));
}

} // namespace

void ZqCanvasPathToRuns(Zq_Canvas *canvas, int numPoints, const double *coordPtr,
	double lineWidth, std::vector<XPoint> &out, std::vector<ZqStrokeRun> &runs)
{
    out.clear();
    runs.clear();
    /* Room for a cap or a miter (at most 5.3 widths from its point) of
     * what is left out, within the 16-bit range. */
    double margin = std::clamp(1000.0 + 6.0 * lineWidth, 1000.0, 16000.0);
    const double lo[2] = {canvas->drawableXOrigin - margin, canvas->drawableYOrigin - margin};
    const double hi[2] = {canvas->drawableXOrigin + 31000.0, canvas->drawableYOrigin + 31000.0};
    double along = 0.0;
    bool open = false;
    for (int i = 0; i + 1 < numPoints; i++) {
	const double *p = coordPtr + 2 * i, *q = p + 2;
	double length = std::hypot(q[0] - p[0], q[1] - p[1]);
	double t0, t1;
	bool inside = ClipSegment(p, q, lo, hi, &t0, &t1);
	if (inside && (!open || t0 > 0.0) && t0 < t1) {
	    runs.push_back({out.size(), 0, WholePixels(along + t0 * length)});
	    out.push_back(DrawablePointAt(canvas, p, q, t0));
	    open = true;
	}
	if (inside && open) {
	    out.push_back(DrawablePointAt(canvas, p, q, t1));
	    runs.back().count = out.size() - runs.back().first;
	}
	open = open && inside && t1 == 1.0;
	along += length;
    }
}

bool ZqSmoothGivesCanvasPath(const Zq_SmoothMethod *method)
{
    return method->coordProc == ZqMakeBezierCurve || method->coordProc == ZqMakeRawCurve;
}

/* The room a caller gives ZqCanvasPathToPoints for a path of numPoints
 * points. Each of the four clipping passes writes at most two points per
 * point it reads (a crossing and the point), so 16 per point always
 * suffices. */
int ZqCanvasPathCapacity(int numPoints)
{
    return 16 * numPoints + 16;
}

/* ---- The -tags option --------------------------------------------------- */

int Zq_CanvasTagsParseProc(void *, Tcl_Interp *interp, Zq_Window *win, const char *value,
	char *record, Tcl_Size)
{
    Zq_Item *item = reinterpret_cast<Zq_Item *>(record);
    Tcl_Size argc;
    const char **argv;
    if (Tcl_SplitList(interp, value ? value : "", &argc, &argv) != TCL_OK) {
	return TCL_ERROR;
    }
    /* An item being created enters the tag index once it exists. */
    Zq_Canvas *canvas = ZqCanvasOfWindow(win);
    bool indexed = canvas && ZqCanvasHoldsItem(canvas, item);
    if (indexed) {
	ZqCanvasUnindexItemTags(canvas, item);
    }
    if (item->tagCapacity < argc) {
	Zq_Uid *tags = static_cast<Zq_Uid *>(Tcl_Alloc(argc * sizeof(Zq_Uid)));
	if (item->tags != nullptr && item->tags != item->inlineTags) {
	    Tcl_Free(item->tags);
	}
	item->tags = tags;
	item->tagCapacity = argc;
    }
    for (Tcl_Size i = 0; i < argc; i++) {
	item->tags[i] = Zq_GetUid(argv[i]);
    }
    item->tagCount = argc;
    Tcl_Free(argv);
    if (indexed) {
	ZqCanvasIndexItemTags(canvas, item);
    }
    return TCL_OK;
}

const char *Zq_CanvasTagsPrintProc(void *, Zq_Window *, char *record, Tcl_Size,
	Tcl_FreeProc **freeProcPtr)
{
    Zq_Item *item = reinterpret_cast<Zq_Item *>(record);
    *freeProcPtr = nullptr;
    if (item->tagCount == 0) {
	return "";
    }
    if (item->tagCount == 1) {
	return item->tags[0];
    }
    *freeProcPtr = TCL_DYNAMIC;
    return Tcl_Merge(item->tagCount, const_cast<const char *const *>(item->tags));
}

/* ---- Dash patterns ----------------------------------------------------- */

namespace {

bool IsDashChar(char c)
{
    return c == ',' || c == '-' || c == '.' || c == '_';
}

void FreeDashBlock(Zq_Dash *dash)
{
    if (std::abs(dash->number) > static_cast<int>(sizeof(char *))) {
	Tcl_Free(dash->pattern.pt);
    }
    dash->number = 0;
}

/* Where a pattern of abs(number) bytes lives. */
char *DashStorage(Zq_Dash *dash, int count)
{
    if (count > static_cast<int>(sizeof(char *))) {
	dash->pattern.pt = static_cast<char *>(Tcl_Alloc(count));
	return dash->pattern.pt;
    }
    return dash->pattern.array;
}

int DashFailure(Tcl_Interp *interp, Zq_Dash *dash)
{
    FreeDashBlock(dash);
    Tcl_SetErrorCode(interp, "ZQ", "VALUE", "DASH", nullptr);
    return TCL_ERROR;
}

void BadDashList(Tcl_Interp *interp, const char *value)
{
    ZqSetError(interp, {"ZQ", "VALUE", "DASH"},
	    "bad dash list \"%s\": must be a list of integers or a format like \"-..\"",
	    value);
}

} // namespace

const char *ZqDashBytes(const Zq_Dash *dash)
{
    return (std::abs(dash->number) > static_cast<int>(sizeof(char *))) ? dash->pattern.pt
								       : dash->pattern.array;
}

int Zq_GetDash(Tcl_Interp *interp, const char *value, Zq_Dash *dash)
{
    if (value == nullptr || *value == '\0') {
	FreeDashBlock(dash);
	return TCL_OK;
    }
    if (IsDashChar(*value)) {
	for (const char *p = value; *p; p++) {
	    if (!IsDashChar(*p) && *p != ' ') {
		BadDashList(interp, value);
		return DashFailure(interp, dash);
	    }
	}
	int n = static_cast<int>(std::strlen(value));
	FreeDashBlock(dash);
	std::memcpy(DashStorage(dash, n), value, n);
	dash->number = -n;
	return TCL_OK;
    }
    Tcl_Size argc;
    const char **argv;
    if (Tcl_SplitList(interp, value, &argc, &argv) != TCL_OK) {
	Tcl_ResetResult(interp);
	BadDashList(interp, value);
	return DashFailure(interp, dash);
    }
    std::vector<char> bytes;
    for (Tcl_Size i = 0; i < argc; i++) {
	int v;
	if (Tcl_GetInt(interp, argv[i], &v) != TCL_OK || v < 1 || v > 255) {
	    Tcl_ResetResult(interp);
	    ZqSetError(interp, {"ZQ", "VALUE", "DASH"},
		    "expected integer in the range 1..255 but got \"%s\"", argv[i]);
	    Tcl_Free(argv);
	    return DashFailure(interp, dash);
	}
	bytes.push_back(static_cast<char>(v));
    }
    Tcl_Free(argv);
    FreeDashBlock(dash);
    int n = static_cast<int>(bytes.size());
    if (n > 0) {
	std::memcpy(DashStorage(dash, n), bytes.data(), n);
    }
    dash->number = n;
    return TCL_OK;
}

int ZqCanvasDashParseProc(void *, Tcl_Interp *interp, Zq_Window *, const char *value,
	char *record, Tcl_Size offset)
{
    return Zq_GetDash(interp, value, reinterpret_cast<Zq_Dash *>(record + offset));
}

const char *ZqCanvasDashPrintProc(void *, Zq_Window *, char *record, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr)
{
    const Zq_Dash *dash = reinterpret_cast<const Zq_Dash *>(record + offset);
    const char *bytes = ZqDashBytes(dash);
    int n = std::abs(dash->number);
    char *text = static_cast<char *>(Tcl_Alloc(4 * n + 1));
    *freeProcPtr = TCL_DYNAMIC;
    if (dash->number < 0) {
	std::memcpy(text, bytes, n);
	text[n] = '\0';
	return text;
    }
    char *p = text;
    *p = '\0';
    for (int i = 0; i < n; i++) {
	p += std::snprintf(p, 5, (i == 0) ? "%d" : " %d", static_cast<unsigned char>(bytes[i]));
    }
    return text;
}

/* Expands a character pattern into on/off lengths for a line of width w:
 * "," 4w 4w, "-" 6w 4w, "." 2w 4w, "_" 8w 4w; a space lengthens the last
 * gap by w + 1. Returns the number of lengths written (at most 2n). */
int ZqDashPatternLengths(const char *pattern, int n, int w, int *lengths)
{
    int count = 0;
    for (int i = 0; i < n; i++) {
	switch (pattern[i]) {
	case ',':
	    lengths[count++] = 4 * w;
	    lengths[count++] = 4 * w;
	    break;
	case '-':
	    lengths[count++] = 6 * w;
	    lengths[count++] = 4 * w;
	    break;
	case '.':
	    lengths[count++] = 2 * w;
	    lengths[count++] = 4 * w;
	    break;
	case '_':
	    lengths[count++] = 8 * w;
	    lengths[count++] = 4 * w;
	    break;
	case ' ':
	    if (count > 0) {
		lengths[count - 1] += w + 1;
	    }
	    break;
	default: break;
	}
    }
    return count;
}

const Zq_CustomOption zqCanvasTagsOption = {Zq_CanvasTagsParseProc, Zq_CanvasTagsPrintProc,
	nullptr};
const Zq_CustomOption zqCanvasDashOption = {ZqCanvasDashParseProc, ZqCanvasDashPrintProc,
	nullptr};
