/*
 * theme_draw.h --
 *
 *	What the elements of the four built-in themes share: conversions of
 *	their option values with a preset for values that do not convert, and
 *	drawing calls that keep every coordinate and size they hand to Xlib in
 *	range (nothing is drawn for a width or height below 1).
 */

#ifndef ZQS_THEME_DRAW_H
#define ZQS_THEME_DRAW_H

#include "zqs.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

/* A row of an element's option table, and the row that ends one. */
#define THEME_OPTION(record, name, type, field, value) \
    {                                                  \
	name, type, offsetof(record, field), value     \
    }
#define THEME_OPTIONS_END                     \
    {                                         \
	nullptr, ZQ_OPTION_STRING, 0, nullptr \
    }

struct ZqMainInfo;

namespace themedraw {

/* Converted distances and counts stay within this, so sums of a few stay in an int. */
constexpr int kMaxDistance = 32767;

/* --- option values ---------------------------------------------------------- */

/* A screen distance in whole pixels (a bare number scaled to the screen), or the preset. */
int Pixels(Zq_Window *win, Tcl_Obj *value, int preset);
/* A plain integer (no unit), or the preset. */
int Integer(Tcl_Obj *value, int preset);
int Relief(Tcl_Obj *value, int preset);
bool Boolean(Tcl_Obj *value, bool preset);
/* ZQS_ORIENT_VERTICAL only for a unique prefix of "vertical". */
int Orient(Tcl_Obj *value);
/* One to four distances, each in 0 .. kMaxDistance; zero when missing or bad. */
Zqs_Padding Padding(Zq_Window *win, Tcl_Obj *value);
/* Uniform padding of a distance, taken as 0 when negative. */
Zqs_Padding Uniform(int n);
Zq_3DBorder Border(Zq_Window *win, Tcl_Obj *value);
ZqColor *Color(Zq_Window *win, Tcl_Obj *value);
const XColor *XColorOf(ZqColor *color);
/* The colour, or the fallback when the option gave none. */
const XColor *ColorOr(ZqColor *color, const XColor &fallback);
extern const XColor kBlack, kWhite;

/* Element client data that carries an arrow direction. */
inline void *Direction(int direction)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(direction));
}
inline int DirectionOf(void *clientData)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(clientData));
}

/*
 * The natural size of an arrow glyph of -arrowsize (4 when it does not
 * convert) in the direction, plus the padding; square makes both sides the
 * larger one.
 */
void ArrowBoxSize(Zq_Window *win, Tcl_Obj *arrowSize, int direction, Zqs_Padding padding,
	bool square, int *w, int *h);

/* Size and draw procedures that do nothing. */
void NoSize(void *, void *, Zq_Window *, Zqs_State, int *, int *, Zqs_Padding *);
void NoDraw(void *, void *, Zq_Window *, Drawable, Zqs_Box, Zqs_State);

/* The scaling level (::zq::scalingPct / 100) and the screen's scaling. */
double ScalingLevel(Zq_Window *win);
double ScreenScaling(Zq_Window *win);
/* round(units * scaling level), at least 1. */
int ScaledGlyphSize(Zq_Window *win, int units);
int RoundInt(double value);

/* The window's application record, or null. */
ZqMainInfo *MainInfo(Zq_Window *win);

/* --- drawing ------------------------------------------------------------------ */

/* A GC of one of the border's three colours (ZQ_3D_FLAT_GC, _LIGHT_GC, _DARK_GC). */
GC BorderGC(Zq_Window *win, Zq_3DBorder border, int which);
GC ColorGC(ZqColor *color, Drawable d);

void FillRect(Zq_Window *win, Drawable d, GC gc, int x, int y, int w, int h);
/* The outline of the rectangle whose corner pixels are (x0, y0) and (x1, y1). */
void OutlineCorners(Zq_Window *win, Drawable d, GC gc, int x0, int y0, int x1, int y1);
void Line(Zq_Window *win, Drawable d, GC gc, int x1, int y1, int x2, int y2);
void Point(Zq_Window *win, Drawable d, GC gc, int x, int y);
void Polyline(Zq_Window *win, Drawable d, GC gc, std::initializer_list<XPoint> points);
XPoint Pt(int x, int y);

/* Zq_Fill3DRectangle and Zq_Draw3DRectangle with the box and width kept in range. */
void Fill3D(Zq_Window *win, Drawable d, Zq_3DBorder border, int x, int y, int w, int h,
	int bw, int relief);
void Draw3D(Zq_Window *win, Drawable d, Zq_3DBorder border, int x, int y, int w, int h,
	int bw, int relief);
inline void Fill3D(Zq_Window *win, Drawable d, Zq_3DBorder border, Zqs_Box b, int bw, int relief)
{
    Fill3D(win, d, border, b.x, b.y, b.width, b.height, bw, relief);
}

/* The default theme's thin bevel for widths 1 and 2 (raised or sunken), else Fill3D. */
void Bevel(Zq_Window *win, Drawable d, Zq_3DBorder border, Zqs_Box b, int bw, int relief);

/*
 * Draws the image area (0, 0, w, h) of a glyph at (x, y) and frees the
 * instance; a null glyph draws nothing. w or h below 0 take the image's size.
 */
void DrawGlyph(Zq_Image glyph, Drawable d, int x, int y, int w = -1, int h = -1);
/* The glyph's size (0 0 for none). */
void GlyphSize(Zq_Image glyph, int *w, int *h);

} // namespace themedraw

#endif
