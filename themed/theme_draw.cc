/*
 * theme_draw.cc --
 *
 *	Option conversions and range-checked drawing calls shared by the
 *	elements of the default, alt, classic and clam themes.
 */

#include "theme_draw.h"
#include "glyphs.h"
#include "themes.h"
#include "../core/window.h"
#include "../core/widget_utils.h"
#include "../core/x_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace themedraw {

namespace {

// Takes 64 bits so a value wider than an int is cut to the limit before the narrowing cast; 40000
// becomes 32767 and -40000 becomes -32767.
int Bounded(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, -kMaxDistance, kMaxDistance));
}

short XShort(int value)
{
    return static_cast<short>(ZqXCoord(value));
}

} // namespace

/* --- option values ---------------------------------------------------------- */

int Pixels(Zq_Window *win, Tcl_Obj *value, int preset)
{
    int pixels = preset;
    // The null interpreter means a failed conversion leaves no error message behind. The preset is
    // returned as passed, without going through Bounded.
    if (value == nullptr || ZqGetScaledPixelsFromObj(nullptr, win, value, &pixels) != TCL_OK) {
	return preset;
    }
    return Bounded(pixels);
}

int Integer(Tcl_Obj *value, int preset)
{
    int n = preset;
    if (value == nullptr || Tcl_GetIntFromObj(nullptr, value, &n) != TCL_OK) {
	return preset;
    }
    return Bounded(n);
}

int Relief(Tcl_Obj *value, int preset)
{
    int relief = preset;
    if (value == nullptr || Zq_GetReliefFromObj(nullptr, value, &relief) != TCL_OK) {
	return preset;
    }
    return relief;
}

bool Boolean(Tcl_Obj *value, bool preset)
{
    int b = 0;
    if (value == nullptr || Tcl_GetBooleanFromObj(nullptr, value, &b) != TCL_OK) {
	return preset;
    }
    return b != 0;
}

int Orient(Tcl_Obj *value)
{
    int orient = ZQS_ORIENT_HORIZONTAL;
    if (value) {
	Zqs_GetOrientFromObj(nullptr, value, &orient);
    }
    return orient;
}

Zqs_Padding Padding(Zq_Window *win, Tcl_Obj *value)
{
    Zqs_Padding p = Zqs_MakePadding(0, 0, 0, 0);
    if (value == nullptr || Zqs_GetPaddingFromObj(nullptr, win, value, &p) != TCL_OK) {
	// A new zero padding is returned, not p, so nothing a failed conversion may have stored there
	// gets through.
	return Zqs_MakePadding(0, 0, 0, 0);
    }
    // Only the lower end needs a check, since a short cannot exceed kMaxDistance; a side of -3
    // becomes 0.
    auto side = [](short v) { return static_cast<int>(std::max<short>(v, 0)); };
    return Zqs_MakePadding(side(p.left), side(p.top), side(p.right), side(p.bottom));
}

void ArrowBoxSize(Zq_Window *win, Tcl_Obj *arrowSize, int direction, Zqs_Padding padding,
	bool square, int *w, int *h)
{
    ZqsArrowSize(ZqsArrowCount(arrowSize, 4), direction, win, w, h);
    *w += padding.left + padding.right;
    *h += padding.top + padding.bottom;
    // Squaring comes after the padding, so uneven padding counts towards the longer side. An arrow
    // of 9 by 5 with padding 1 all round is 11 by 7, then 11 by 11.
    if (square) {
	*w = *h = std::max(*w, *h);
    }
}

Zqs_Padding Uniform(int n)
{
    return Zqs_UniformPadding(std::clamp(n, 0, kMaxDistance));
}

Zq_3DBorder Border(Zq_Window *win, Tcl_Obj *value)
{
    // A null result can go straight to Fill3D, Draw3D or Bevel, which then draw nothing.
    return value ? Zq_Get3DBorderFromObj(win, value) : nullptr;
}

ZqColor *Color(Zq_Window *win, Tcl_Obj *value)
{
    return value ? Zq_GetColorFromObj(win, value) : nullptr;
}

const XColor *XColorOf(ZqColor *color)
{
    return reinterpret_cast<const XColor *>(color);
}

// The pixel member is 0 in both colours, so only the red, green and blue members are meaningful;
// neither can serve as a ready pixel value.
const XColor kBlack{0, 0, 0, 0, 0, 0};
const XColor kWhite{0, 0xffff, 0xffff, 0xffff, 0, 0};

// May return the address of fallback itself, so that object must outlive the result; a temporary
// would leave a dangling pointer.
const XColor *ColorOr(ZqColor *color, const XColor &fallback)
{
    return color ? XColorOf(color) : &fallback;
}

// Leaves the output arguments untouched, so whatever the caller initialised them to stands.
void NoSize(void *, void *, Zq_Window *, Zqs_State, int *, int *, Zqs_Padding *)
{
}

void NoDraw(void *, void *, Zq_Window *, Drawable, Zqs_Box, Zqs_State)
{
}

double ScalingLevel(Zq_Window *win)
{
    return ZqGetScalingPct(win);
}

double ScreenScaling(Zq_Window *win)
{
    return ZqGetScreenScaling(win);
}

int RoundInt(double value)
{
    // NaN and both infinities give 0, not the nearest limit.
    if (!std::isfinite(value)) {
	return 0;
    }
    // The first clamp keeps the value within a 32-bit long, which lround returns on some
    // platforms; Bounded then cuts it to the distance limit. Halves round away from zero, so 2.5
    // gives 3.
    return Bounded(static_cast<int64_t>(std::lround(std::clamp(value, -1e9, 1e9))));
}

int ScaledGlyphSize(Zq_Window *win, int units)
{
    return std::max(1, RoundInt(units * ScalingLevel(win)));
}

ZqMainInfo *MainInfo(Zq_Window *win)
{
    return win ? win->mainPtr : nullptr;
}

/* --- drawing ------------------------------------------------------------------ */

GC BorderGC(Zq_Window *win, Zq_3DBorder border, int which)
{
    return Zq_3DBorderGC(win, border, which);
}

GC ColorGC(ZqColor *color, Drawable d)
{
    return Zq_GCForColor(color, d);
}

XPoint Pt(int x, int y)
{
    // Polyline passes its points on unchecked, so the range limit for them is applied here.
    return XPoint{XShort(x), XShort(y)};
}

void FillRect(Zq_Window *win, Drawable d, GC gc, int x, int y, int w, int h)
{
    // Xlib takes unsigned sizes, so a negative one must be stopped before conversion.
    if (gc == nullptr || w <= 0 || h <= 0) {
	return;
    }
    XFillRectangle(Zq_Display(win), d, gc, ZqXCoord(x), ZqXCoord(y), ZqXSize(w), ZqXSize(h));
}

void OutlineCorners(Zq_Window *win, Drawable d, GC gc, int x0, int y0, int x1, int y1)
{
    if (gc == nullptr || x1 < x0 || y1 < y0) {
	return;
    }
    // X outlines cover one pixel more than the width and height given, so the plain difference
    // reaches the far corner: x from 2 to 6 passes 4 and touches 5 columns. Equal corners are
    // therefore valid.
    XDrawRectangle(Zq_Display(win), d, gc, ZqXCoord(x0), ZqXCoord(y0),
	    ZqXBorderWidth(x1 - x0), ZqXBorderWidth(y1 - y0));
}

void Line(Zq_Window *win, Drawable d, GC gc, int x1, int y1, int x2, int y2)
{
    if (gc) {
	XDrawLine(Zq_Display(win), d, gc, ZqXCoord(x1), ZqXCoord(y1), ZqXCoord(x2), ZqXCoord(y2));
    }
}

void Point(Zq_Window *win, Drawable d, GC gc, int x, int y)
{
    if (gc) {
	XDrawPoint(Zq_Display(win), d, gc, ZqXCoord(x), ZqXCoord(y));
    }
}

void Polyline(Zq_Window *win, Drawable d, GC gc, std::initializer_list<XPoint> points)
{
    if (gc == nullptr) {
	return;
    }
    // XDrawLines wants a non-const array, while the elements of an initializer_list are const.
    std::vector<XPoint> copy(points);
    XDrawLines(Zq_Display(win), d, gc, copy.data(), static_cast<int>(copy.size()),
	    CoordModeOrigin);
}

void Fill3D(Zq_Window *win, Drawable d, Zq_3DBorder border, int x, int y, int w, int h,
	int bw, int relief)
{
    if (border == nullptr || w <= 0 || h <= 0) {
	return;
    }
    // A negative border width counts as 0 and the interior is still filled, whereas Draw3D draws
    // nothing without a positive width.
    Zq_Fill3DRectangle(win, d, border, ZqXCoord(x), ZqXCoord(y), static_cast<int>(ZqXSize(w)),
	    static_cast<int>(ZqXSize(h)), std::clamp(bw, 0, kMaxDistance), relief);
}

void Draw3D(Zq_Window *win, Drawable d, Zq_3DBorder border, int x, int y, int w, int h,
	int bw, int relief)
{
    if (border == nullptr || w <= 0 || h <= 0 || bw <= 0) {
	return;
    }
    Zq_Draw3DRectangle(win, d, border, ZqXCoord(x), ZqXCoord(y), static_cast<int>(ZqXSize(w)),
	    static_cast<int>(ZqXSize(h)), std::min(bw, kMaxDistance), relief);
}

void Bevel(Zq_Window *win, Drawable d, Zq_3DBorder border, Zqs_Box b, int bw, int relief)
{
    // The size test keeps the lines below from running backwards: at width 2 the smallest box is 4
    // by 4, where the inner top line runs from x + 1 to x + 1.
    bool thin = (bw == 1 || bw == 2) && b.width >= 2 * bw && b.height >= 2 * bw
	    && (relief == ZQ_RELIEF_RAISED || relief == ZQ_RELIEF_SUNKEN);
    if (!thin || border == nullptr) {
	Fill3D(win, d, border, b, bw, relief);
	return;
    }
    int x = b.x, y = b.y, w = b.width, h = b.height;
    bool raised = relief == ZQ_RELIEF_RAISED;
    GC topLeft = BorderGC(win, border, raised ? ZQ_3D_LIGHT_GC : ZQ_3D_DARK_GC);
    GC bottomRight = BorderGC(win, border, raised ? ZQ_3D_DARK_GC : ZQ_3D_LIGHT_GC);
    // The fill covers everything inside the outer ring, including where the second ring goes, so
    // it has to come before the lines.
    FillRect(win, d, BorderGC(win, border, ZQ_3D_FLAT_GC), x + 1, y + 1, w - 2, h - 2);
    // Stops one pixel short so the top right and bottom left corners take the other colour. With x
    // 0 and w 10 this covers 0 to 8, and the right edge owns column 9.
    Line(win, d, topLeft, x, y, x + w - 2, y);
    Line(win, d, topLeft, x, y, x, y + h - 2);
    Line(win, d, bottomRight, x, y + h - 1, x + w - 1, y + h - 1);
    Line(win, d, bottomRight, x + w - 1, y, x + w - 1, y + h - 1);
    if (bw == 2) {
	Line(win, d, topLeft, x + 1, y + 1, x + w - 3, y + 1);
	Line(win, d, topLeft, x + 1, y + 1, x + 1, y + h - 3);
	Line(win, d, bottomRight, x + 1, y + h - 2, x + w - 2, y + h - 2);
	Line(win, d, bottomRight, x + w - 2, y + 1, x + w - 2, y + h - 2);
    }
}

// Does not free the glyph, so measure with this before DrawGlyph, which does.
void GlyphSize(Zq_Image glyph, int *w, int *h)
{
    *w = *h = 0;
    if (glyph) {
	Zq_SizeOfImage(glyph, w, h);
    }
}

void DrawGlyph(Zq_Image glyph, Drawable d, int x, int y, int w, int h)
{
    if (glyph == nullptr) {
	return;
    }
    int iw = 0, ih = 0;
    Zq_SizeOfImage(glyph, &iw, &ih);
    // A requested size larger than the image is cut to it, so the copied area never reaches past
    // its edge.
    w = w < 0 ? iw : std::min(w, iw);
    h = h < 0 ? ih : std::min(h, ih);
    if (w > 0 && h > 0) {
	Zq_RedrawImage(glyph, 0, 0, w, h, d, ZqXCoord(x), ZqXCoord(y));
    }
    // Runs even when the area was empty and nothing was drawn, so the caller gives up the instance
    // in every case.
    Zq_FreeImage(glyph);
}

} // namespace themedraw
