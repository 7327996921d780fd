/*
 * theme_alt.cc --
 *
 *	The theme "alt": black outer borders, two-pixel bevels from a fixed
 *	shading table, a ring around the default button, filled-triangle
 *	arrows, gradient check and radio glyphs, and the tree indicators that
 *	the classic theme shares. Everything else comes from "default".
 *
 *	Sections: the alt bevel; border and field; thumb and slider;
 *	indicators and arrows; tree indicators; registration.
 */

#include "themes.h"
#include "theme.h"
#include "element.h"
#include "glyphs.h"
#include "package.h"
#include "theme_draw.h"

#include <algorithm>
#include <cmath>

using namespace themedraw;

namespace {

/* --- the alt bevel ------------------------------------------------------------ */

/* A shading entry: one of the border's GCs, or the -bordercolor GC. */
enum Shade {
    // These three take the toolkit's own GC selectors as values, so ShadeGC can hand them straight
    // to BorderGC. BORDER must stay different from all of them, because ShadeGC tests for it
    // before it looks at the border.
    FLAT = ZQ_3D_FLAT_GC,
    LIGHT = ZQ_3D_LIGHT_GC,
    DARK = ZQ_3D_DARK_GC,
    BORDER = 0
};

/* By relief (flat, groove, raised, ridge, solid, sunken). */
const Shade twoPixelShades[6][4] = {
	{FLAT, FLAT, FLAT, FLAT},
	{DARK, LIGHT, DARK, LIGHT},
	{LIGHT, FLAT, DARK, BORDER},
	{LIGHT, DARK, LIGHT, DARK},
	{BORDER, BORDER, BORDER, BORDER},
	{BORDER, DARK, FLAT, LIGHT},
};
// The first column is the top-left line, the second the bottom-right one. With one line per side,
// groove looks like sunken and ridge like raised. The row is indexed by the relief value itself,
// so the rows must stay in relief order.
const Shade onePixelShades[6][2] = {
	{FLAT, FLAT},
	{DARK, LIGHT},
	{LIGHT, DARK},
	{LIGHT, DARK},
	{BORDER, BORDER},
	{DARK, LIGHT},
};

// Resolves one table entry to a GC. A BORDER entry without a -bordercolor gives a null GC, which
// is passed on to the line helpers as it is.
GC ShadeGC(Zq_Window *win, Drawable d, Zq_3DBorder border, ZqColor *borderColor, Shade shade)
{
    if (shade == BORDER) {
	return borderColor ? ColorGC(borderColor, d) : nullptr;
    }
    return BorderGC(win, border, shade);
}

// Draws one L of a bevel, with every side of the box moved in by inset. For a 10 by 6 box at 0,0
// and inset 1 the points are (1,4), (1,1) and (8,1).
void TopLeft(Zq_Window *win, Drawable d, GC gc, Zqs_Box b, int inset)
{
    int x = b.x + inset, y = b.y + inset, w = b.width - 2 * inset, h = b.height - 2 * inset;
    Polyline(win, d, gc, {Pt(x, y + h - 1), Pt(x, y), Pt(x + w - 1, y)});
}

// The counterpart of TopLeft: at the same inset both lines end on the same two pixels, the lower
// left and the upper right, so the order of the two calls matters there.
void BottomRight(Zq_Window *win, Drawable d, GC gc, Zqs_Box b, int inset)
{
    int x = b.x + inset, y = b.y + inset, w = b.width - 2 * inset, h = b.height - 2 * inset;
    Polyline(win, d, gc, {Pt(x, y + h - 1), Pt(x + w - 1, y + h - 1), Pt(x + w - 1, y)});
}

// Draws the bevels of the border, thumb, slider and arrow elements. The shading tables know only
// six reliefs and widths of one or two pixels; any other combination goes to the toolkit's Draw3D.
void AltDrawBorder(Zq_Window *win, Drawable d, Zq_3DBorder border, ZqColor *borderColor,
	Zqs_Box b, int bw, int relief)
{
    // Without a border there are no GCs to take, and an empty box would turn the line coordinates
    // inside out.
    if (border == nullptr || bw == 0 || b.width <= 0 || b.height <= 0) {
	return;
    }
    // This test also protects the table lookups below, which use relief as an index without a
    // further check. The Draw3D path does not use borderColor, so a three-pixel bevel has no line
    // in that colour.
    if (relief < ZQ_RELIEF_FLAT || relief > ZQ_RELIEF_SUNKEN || (bw != 1 && bw != 2)) {
	Draw3D(win, d, border, b.x, b.y, b.width, b.height, bw, relief);
	return;
    }
    if (bw == 1) {
	const Shade *s = onePixelShades[relief];
	TopLeft(win, d, ShadeGC(win, d, border, borderColor, s[0]), b, 0);
	BottomRight(win, d, ShadeGC(win, d, border, borderColor, s[1]), b, 0);
	return;
    }
    const Shade *s = twoPixelShades[relief];
    // The four entries go from the outer top-left line inwards, then from the inner bottom-right
    // line outwards. Raised, for example, is light outside and flat inside at the top left, dark
    // inside and -bordercolor outside at the bottom right.
    TopLeft(win, d, ShadeGC(win, d, border, borderColor, s[0]), b, 0);
    TopLeft(win, d, ShadeGC(win, d, border, borderColor, s[1]), b, 1);
    BottomRight(win, d, ShadeGC(win, d, border, borderColor, s[2]), b, 1);
    BottomRight(win, d, ShadeGC(win, d, border, borderColor, s[3]), b, 0);
}

// A missing value counts as disabled. No interpreter is passed, so there is nowhere to leave an
// error message for a word that cannot be parsed, and the result code is ignored.
int DefaultState(Tcl_Obj *value)
{
    int state = ZQS_DEFAULT_DISABLED;
    if (value) {
	Zqs_GetButtonDefaultStateFromObj(nullptr, value, &state);
    }
    return state;
}

/* --- border and field ------------------------------------------------------------- */

struct BorderElement {
    // The option table below ties each field to an option name, a type and a default, and its size
    // is given in the element spec. A new field therefore needs a row in that table before the
    // drawing code can read it.
    Tcl_Obj *background;
    Tcl_Obj *borderColor;
    Tcl_Obj *defaultState;
    Tcl_Obj *borderWidth;
    Tcl_Obj *relief;
};

const Zqs_ElementOptionSpec borderOptions[] = {
	THEME_OPTION(BorderElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(BorderElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "black"),
	THEME_OPTION(BorderElement, "-default", ZQ_OPTION_STRING, defaultState, "disabled"),
	THEME_OPTION(BorderElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTION(BorderElement, "-relief", ZQ_OPTION_RELIEF, relief, "flat"),
	THEME_OPTIONS_END};

// Asks for the border width plus one pixel for the default ring when the state is active or
// normal. The defaults give 2; a button that can be the default gets 3. BorderDraw must take off
// the same pixel.
void BorderSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    auto *e = static_cast<BorderElement *>(record);
    // A negative width is raised to zero so that the padding cannot shrink the content's space
    // below nothing.
    int bw = std::max(0, Pixels(win, e->borderWidth, 2));
    *pad = Uniform(bw + (DefaultState(e->defaultState) != ZQS_DEFAULT_DISABLED ? 1 : 0));
}

// Draws the ring first, then the bevel in what is left. Active and normal both give up the ring's
// pixel but only active paints it, so the bevel stays in place when a button gains or loses the
// default role.
void BorderDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<BorderElement *>(record);
    int bw = Pixels(win, e->borderWidth, 2);
    ZqColor *borderColor = Color(win, e->borderColor);
    switch (DefaultState(e->defaultState)) {
    case ZQS_DEFAULT_ACTIVE:
	if (borderColor) {
	    GC gc = ColorGC(borderColor, d);
	    // The last two arguments are the far corner itself, not a size: a box 20 wide at 0 ends at
	    // 19.
	    OutlineCorners(win, d, gc, b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
	    // The lower-right corner pixel is plotted separately, and here only beside a one-pixel
	    // bevel.
	    if (bw == 1) {
		Point(win, d, gc, b.x + b.width - 1, b.y + b.height - 1);
	    }
	}
	// The box shrinks even when the ring colour is missing, because BorderSize has already
	// reserved the pixel without looking at the colour.
	b = Zqs_PadBox(b, Zqs_UniformPadding(1));
	break;
    case ZQS_DEFAULT_NORMAL:
	b = Zqs_PadBox(b, Zqs_UniformPadding(1));
	break;
    default:
	break;
    }
    // The bevel gets the reduced box. A width of zero ends at once in AltDrawBorder, which leaves
    // the ring alone visible.
    AltDrawBorder(win, d, Border(win, e->background), borderColor, b, bw,
	    Relief(e->relief, ZQ_RELIEF_FLAT));
}

const Zqs_ElementSpec borderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(BorderElement), borderOptions, BorderSize, BorderDraw};

struct FieldElement {
    Tcl_Obj *fieldBackground;
    Tcl_Obj *borderColor;
    // Works as a switch more than a measure: zero turns the focus mark off, one draws a single
    // outline over the frame, and two or more draw the same two-pixel ring.
    Tcl_Obj *focusWidth;
    Tcl_Obj *focusColor;
};

const Zqs_ElementOptionSpec fieldOptions[] = {
	THEME_OPTION(FieldElement, "-fieldbackground", ZQ_OPTION_BORDER, fieldBackground, "white"),
	THEME_OPTION(FieldElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "black"),
	THEME_OPTION(FieldElement, "-focuswidth", ZQ_OPTION_PIXELS, focusWidth, "2"),
	THEME_OPTION(FieldElement, "-focuscolor", ZQ_OPTION_COLOR, focusColor, "#4a6984"),
	THEME_OPTIONS_END};

// The padding is fixed at two pixels, which is the depth of both the frame and the wide focus
// ring. It does not depend on -focuswidth, so the text keeps its place when the focus comes and
// goes.
void FieldSize(void *, void *, Zq_Window *, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    *pad = Zqs_UniformPadding(2);
}

/* The sunken frame of an alt field in the field background's colours and -bordercolor. */
void AltFieldFrame(Zq_Window *win, Drawable d, Zq_3DBorder field, ZqColor *borderColor, Zqs_Box b)
{
    // Within each pair the shades are swapped against the sunken row of twoPixelShades: here dark
    // lies outside and -bordercolor inside at the top left, flat outside and light inside at the
    // bottom right. AltDrawBorder with a sunken relief would therefore not give this frame.
    TopLeft(win, d, BorderGC(win, field, ZQ_3D_DARK_GC), b, 0);
    TopLeft(win, d, borderColor ? ColorGC(borderColor, d) : nullptr, b, 1);
    BottomRight(win, d, BorderGC(win, field, ZQ_3D_LIGHT_GC), b, 1);
    BottomRight(win, d, BorderGC(win, field, ZQ_3D_FLAT_GC), b, 0);
}

// Takes one of two ways: the wide focus ring, which replaces the frame completely, or the fill and
// frame, with a single outline on top when the focus width is one.
void FieldDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state)
{
    auto *e = static_cast<FieldElement *>(record);
    Zq_3DBorder field = Border(win, e->fieldBackground);
    // The field background supplies both the fill and three of the frame's four lines, so without
    // it nothing is drawn.
    if (field == nullptr) {
	return;
    }
    int fw = Pixels(win, e->focusWidth, 2);
    ZqColor *focus = Color(win, e->focusColor);
    // A missing focus colour or a width of zero or less makes a focused field look like an
    // unfocused one.
    bool focused = (state & ZQS_STATE_FOCUS) && fw > 0 && focus;
    GC fieldGC = BorderGC(win, field, ZQ_3D_FLAT_GC);
    // A box less than two pixels wide or high cannot hold the ring and takes the ordinary path
    // below.
    if (focused && fw >= 2 && b.width >= 2 && b.height >= 2) {
	GC ring = ColorGC(focus, d);
	int x = b.x, y = b.y, w = b.width, h = b.height;
	// Each outer line stops one pixel short at both ends, which leaves the four corner pixels
	// unpainted and rounds the ring. In a box 10 wide at 0 the top line runs from 1 to 8.
	Line(win, d, ring, x + 1, y, x + w - 2, y);
	Line(win, d, ring, x + 1, y + h - 1, x + w - 2, y + h - 1);
	Line(win, d, ring, x, y + 1, x, y + h - 2);
	Line(win, d, ring, x + w - 1, y + 1, x + w - 1, y + h - 2);
	// The second ring lies one pixel further in and has its corners, so the two together are two
	// pixels thick.
	OutlineCorners(win, d, ring, x + 1, y + 1, x + w - 2, y + h - 2);
	Point(win, d, ring, x + w - 2, y + h - 2);
	// Fills what the two rings enclose: a 20 by 10 box leaves 16 by 6 pixels starting at (2,2).
	FillRect(win, d, fieldGC, x + 2, y + 2, w - 4, h - 4);
	return;
    }
    // The fill covers the whole box, edges included, so it has to come before the frame.
    FillRect(win, d, fieldGC, b.x, b.y, b.width, b.height);
    AltFieldFrame(win, d, field, Color(win, e->borderColor), b);
    // The outline takes the place of the frame's outer lines and leaves the inner ones visible, so
    // it must be drawn last.
    if (focused) {
	GC ring = ColorGC(focus, d);
	OutlineCorners(win, d, ring, b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
	Point(win, d, ring, b.x + b.width - 1, b.y + b.height - 1);
    }
}

const Zqs_ElementSpec fieldSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(FieldElement), fieldOptions, FieldSize, FieldDraw};

/* --- thumb and slider ---------------------------------------------------------------- */

struct ThumbElement {
    Tcl_Obj *width;
    Tcl_Obj *background;
    Tcl_Obj *borderColor;
    Tcl_Obj *relief;
    Tcl_Obj *orient;
};

const Zqs_ElementOptionSpec thumbOptions[] = {
	THEME_OPTION(ThumbElement, "-width", ZQ_OPTION_PIXELS, width, "10.5p"),
	THEME_OPTION(ThumbElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(ThumbElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "black"),
	THEME_OPTION(ThumbElement, "-relief", ZQ_OPTION_RELIEF, relief, "raised"),
	THEME_OPTION(ThumbElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	THEME_OPTIONS_END};

// -width is measured across the scrolling direction; the length asked for is always 8. At 96 dpi
// the default 10.5p is 14 pixels, so a vertical thumb asks for 14 by 8 and a horizontal one for 8
// by 14.
void ThumbSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    auto *e = static_cast<ThumbElement *>(record);
    int width = std::max(0, Pixels(win, e->width, 14));
    bool vertical = Orient(e->orient) == ZQS_ORIENT_VERTICAL;
    *w = vertical ? width : 8;
    *h = vertical ? 8 : width;
}

void ThumbDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ThumbElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    // The flat fill has no border of its own and covers the whole box, so the bevel has to follow
    // it. The bevel is two pixels wide here whatever the style says, as the element has no width
    // option.
    Fill3D(win, d, border, b, 0, ZQ_RELIEF_FLAT);
    AltDrawBorder(win, d, border, Color(win, e->borderColor), b, 2,
	    Relief(e->relief, ZQ_RELIEF_RAISED));
}

const Zqs_ElementSpec thumbSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ThumbElement), thumbOptions, ThumbSize, ThumbDraw};

struct SliderElement {
    Tcl_Obj *thickness;
    Tcl_Obj *relief;
    Tcl_Obj *background;
    Tcl_Obj *borderColor;
    Tcl_Obj *borderWidth;
    Tcl_Obj *orient;
};

const Zqs_ElementOptionSpec sliderOptions[] = {
	THEME_OPTION(SliderElement, "-sliderthickness", ZQ_OPTION_PIXELS, thickness, "11.25p"),
	THEME_OPTION(SliderElement, "-sliderrelief", ZQ_OPTION_RELIEF, relief, "raised"),
	THEME_OPTION(SliderElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(SliderElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "black"),
	THEME_OPTION(SliderElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTION(SliderElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	THEME_OPTIONS_END};

// The border counts twice across the slider, and the length is half of that total. At 96 dpi the
// defaults give 2 * 2 + 15 = 19 across and, by integer division, 9 along.
void SliderSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    auto *e = static_cast<SliderElement *>(record);
    // The sum is clamped, not its parts, so both sides of the slider come out as zero at the
    // least.
    int a = std::max(0, 2 * Pixels(win, e->borderWidth, 2) + Pixels(win, e->thickness, 15));
    bool vertical = Orient(e->orient) == ZQS_ORIENT_VERTICAL;
    *w = vertical ? a : a / 2;
    *h = vertical ? a / 2 : a;
}

void SliderDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<SliderElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    // Unlike the thumb, the slider follows -borderwidth. One or two pixels use the shading tables;
    // a larger value makes AltDrawBorder fall back to Draw3D.
    int bw = Pixels(win, e->borderWidth, 2);
    Fill3D(win, d, border, b, bw, ZQ_RELIEF_FLAT);
    AltDrawBorder(win, d, border, Color(win, e->borderColor), b, bw,
	    Relief(e->relief, ZQ_RELIEF_RAISED));
}

const Zqs_ElementSpec sliderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SliderElement), sliderOptions, SliderSize, SliderDraw};

/* --- indicators and arrows --------------------------------------------------------------- */

struct IndicatorElement {
    Tcl_Obj *background;
    Tcl_Obj *foreground;
    Tcl_Obj *indicatorColor;
    Tcl_Obj *lightColor;
    Tcl_Obj *shadeColor;
    Tcl_Obj *borderColor;
    Tcl_Obj *margin;
};

const Zqs_ElementOptionSpec indicatorOptions[] = {
	THEME_OPTION(IndicatorElement, "-indicatorbackground", ZQ_OPTION_COLOR, background, "#d9d9d9"),
	THEME_OPTION(IndicatorElement, "-indicatorforeground", ZQ_OPTION_COLOR, foreground, "black"),
	THEME_OPTION(IndicatorElement, "-indicatorcolor", ZQ_OPTION_COLOR, indicatorColor, "#FFFFFF"),
	THEME_OPTION(IndicatorElement, "-lightcolor", ZQ_OPTION_COLOR, lightColor, "#DDDDDD"),
	THEME_OPTION(IndicatorElement, "-shadecolor", ZQ_OPTION_COLOR, shadeColor, "#888888"),
	THEME_OPTION(IndicatorElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "black"),
	THEME_OPTION(IndicatorElement, "-indicatormargin", ZQ_OPTION_STRING, margin, "0 1.5p 3p 1.5p"),
	THEME_OPTIONS_END};

// Check and radio indicators share this code and differ only in the spec that arrives as
// clientData. The margins are added to the scaled glyph, and IndicatorDraw takes the same margins
// off again.
void IndicatorSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    // The spec is a const object registered through a const_cast, so it may be read here but never
    // written.
    auto *spec = static_cast<const ZqsIndicatorSpec *>(clientData);
    Zqs_Padding m = Padding(win, static_cast<IndicatorElement *>(record)->margin);
    *w = ScaledGlyphSize(win, spec->width) + m.left + m.right;
    *h = ScaledGlyphSize(win, spec->height) + m.top + m.bottom;
}

/* Alternate has no glyph of its own: it shows the off or selected glyph. */
void IndicatorDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    auto *spec = static_cast<const ZqsIndicatorSpec *>(clientData);
    auto *e = static_cast<IndicatorElement *>(record);
    // Only the origin of the inner box is used. The glyph keeps its scaled size and sits at the
    // top left, even when the layout hands over a larger box.
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->margin));
    int w = ScaledGlyphSize(win, spec->width), h = ScaledGlyphSize(win, spec->height);
    // The image is requested by width alone but drawn w by h, which suits the square specs
    // registered below. A colour that is missing is replaced by black or white, so an image can
    // still be requested.
    DrawGlyph(ZqsAltIndicatorImage(win, w, spec->radio, (state & ZQS_STATE_SELECTED) != 0,
		      ColorOr(Color(win, e->shadeColor), kBlack), ColorOr(Color(win, e->indicatorColor), kWhite),
		      ColorOr(Color(win, e->borderColor), kBlack), ColorOr(Color(win, e->background), kWhite),
		      ColorOr(Color(win, e->foreground), kBlack)),
	    d, inner.x, inner.y, w, h);
}

const Zqs_ElementSpec indicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(IndicatorElement), indicatorOptions, IndicatorSize,
	IndicatorDraw};

struct MenuIndicatorElement {
    Tcl_Obj *direction;
    Tcl_Obj *arrowSize;
    Tcl_Obj *arrowColor;
    Tcl_Obj *arrowPadding;
};

const Zqs_ElementOptionSpec menuIndicatorOptions[] = {
	THEME_OPTION(MenuIndicatorElement, "-direction", ZQ_OPTION_STRING, direction, "below"),
	THEME_OPTION(MenuIndicatorElement, "-arrowsize", ZQ_OPTION_PIXELS, arrowSize, "5"),
	THEME_OPTION(MenuIndicatorElement, "-arrowcolor", ZQ_OPTION_COLOR, arrowColor, "black"),
	THEME_OPTION(MenuIndicatorElement, "-arrowpadding", ZQ_OPTION_STRING, arrowPadding,
		"2.25p 0 2.25p 0"),
	THEME_OPTIONS_END};

/* The arrow direction of -direction: above up, left left, right right, else down. */
int MenuDirection(Tcl_Obj *value)
{
    // The two arrays run in parallel, so a word and its direction must be added at the same
    // position. The word table has to be static, because Tcl may remember its address inside the
    // value object.
    static const char *const words[] = {"above", "below", "flush", "left", "right", nullptr};
    static const int directions[] = {ARROW_UP, ARROW_DOWN, ARROW_DOWN, ARROW_LEFT, ARROW_RIGHT};
    int index = 1;
    // With flags of 0 Tcl also accepts unique abbreviations, so "ab" means above. A missing or
    // unknown word falls back to index 1, which is below.
    if (value == nullptr || Tcl_GetIndexFromObj(nullptr, value, words, "", 0, &index) != TCL_OK) {
	index = 1;
    }
    return directions[index];
}

void MenuIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<MenuIndicatorElement *>(record);
    int n = ZqsArrowCount(e->arrowSize, 5);
    double s = ScalingLevel(win);
    // An arrow of count n measures n + 1 by 2n + 1, turned by its direction. Taking the larger
    // makes a square that fits every direction, so changing -direction never changes the size. For
    // n = 5 and a scale of 1 the side is max(6, 11) = 11.
    int side = static_cast<int>(std::max(std::ceil((n + 1) * s), std::ceil((2 * n + 1) * s)));
    Zqs_Padding p = Padding(win, e->arrowPadding);
    *w = side + p.left + p.right;
    *h = side + p.top + p.bottom;
}

// Centres by the real size of the glyph. Integer division puts an odd spare pixel to the right or
// below: an 11 pixel glyph in a box of 14 starts at 1 and leaves 2.
void DrawCentredArrow(Zq_Window *win, Drawable d, Zqs_Box box, int n, int direction, ZqColor *color)
{
    Zq_Image glyph = ZqsArrowImage(n, direction, ColorOr(color, kBlack), win);
    int iw = 0, ih = 0;
    GlyphSize(glyph, &iw, &ih);
    DrawGlyph(glyph, d, box.x + (box.width - iw) / 2, box.y + (box.height - ih) / 2);
}

void MenuIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<MenuIndicatorElement *>(record);
    // The padding and the fallback count of 5 must match those in MenuIndicatorSize, or the arrow
    // no longer fits the space that was reserved.
    DrawCentredArrow(win, d, Zqs_PadBox(b, Padding(win, e->arrowPadding)),
	    ZqsArrowCount(e->arrowSize, 5), MenuDirection(e->direction), Color(win, e->arrowColor));
}

const Zqs_ElementSpec menuIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(MenuIndicatorElement), menuIndicatorOptions,
	MenuIndicatorSize, MenuIndicatorDraw};

struct ArrowElement {
    Tcl_Obj *arrowSize;
    Tcl_Obj *arrowColor;
    Tcl_Obj *arrowPadding;
    Tcl_Obj *background;
    Tcl_Obj *borderColor;
    Tcl_Obj *relief;
};

const Zqs_ElementOptionSpec arrowOptions[] = {
	THEME_OPTION(ArrowElement, "-arrowsize", ZQ_OPTION_PIXELS, arrowSize, "4"),
	THEME_OPTION(ArrowElement, "-arrowcolor", ZQ_OPTION_COLOR, arrowColor, "black"),
	THEME_OPTION(ArrowElement, "-arrowpadding", ZQ_OPTION_STRING, arrowPadding,
		"2.25p 2.25p 3p 3p"),
	THEME_OPTION(ArrowElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(ArrowElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "black"),
	THEME_OPTION(ArrowElement, "-relief", ZQ_OPTION_RELIEF, relief, "raised"),
	THEME_OPTIONS_END};

/* Only the left and top paddings count: right is left + 1, bottom is top + 1. */
Zqs_Padding ArrowPadding(Zq_Window *win, Tcl_Obj *value)
{
    // At 96 dpi the default's 2.25p is 3 pixels, so the result is 3 3 4 4. Changing only the last
    // two values of -arrowpadding has no effect.
    Zqs_Padding p = Padding(win, value);
    return Zqs_MakePadding(p.left, p.top, p.left + 1, p.top + 1);
}

// Differs from ArrowSize only in the flag given to ArrowBoxSize. Both go through ArrowPadding, as
// ArrowFrame does, so that the size requested and the box drawn agree.
void FieldArrowSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<ArrowElement *>(record);
    ArrowBoxSize(win, e->arrowSize, DirectionOf(clientData), ArrowPadding(win, e->arrowPadding), false, w, h);
}

void ArrowSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<ArrowElement *>(record);
    ArrowBoxSize(win, e->arrowSize, DirectionOf(clientData), ArrowPadding(win, e->arrowPadding), true, w, h);
}

/* The filled, bevelled box of an arrow; returns the box the glyph goes in. */
Zqs_Box ArrowFrame(Zq_Window *win, Drawable d, ArrowElement *e, Zqs_Box b)
{
    Zq_3DBorder border = Border(win, e->background);
    Fill3D(win, d, border, b, 0, ZQ_RELIEF_FLAT);
    AltDrawBorder(win, d, border, Color(win, e->borderColor), b, 2,
	    Relief(e->relief, ZQ_RELIEF_RAISED));
    // The padding is taken from the outer box, not from inside the bevel, so it has to cover the
    // two bevel pixels as well. A left padding of 3 leaves one clear pixel before the glyph.
    return Zqs_PadBox(b, ArrowPadding(win, e->arrowPadding));
}

// ArrowFrame must run first, since its fill would cover the glyph. The direction was packed into
// clientData at registration, which lets one spec serve all the plain arrow elements.
void ArrowDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ArrowElement *>(record);
    Zqs_Box inner = ArrowFrame(win, d, e, b);
    DrawCentredArrow(win, d, inner, ZqsArrowCount(e->arrowSize, 4), DirectionOf(clientData),
	    Color(win, e->arrowColor));
}

void FieldArrowDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    auto *e = static_cast<ArrowElement *>(record);
    Zqs_Box inner = ArrowFrame(win, d, e, b);
    if (Zq_3DBorder border = Border(win, e->background)) {
	// Replaces the left bevel line by a dark one, except for its two end pixels, and so has to
	// come after ArrowFrame.
	Line(win, d, BorderGC(win, border, ZQ_3D_DARK_GC), b.x, b.y + 1, b.x, b.y + b.height - 2);
    }
    Zq_Image glyph = ZqsArrowImage(ZqsArrowCount(e->arrowSize, 4), DirectionOf(clientData),
	    ColorOr(Color(win, e->arrowColor), kBlack), win);
    int iw = 0, ih = 0;
    GlyphSize(glyph, &iw, &ih);
    // The glyph is centred only vertically; horizontally it starts right at the left padding,
    // unlike in DrawCentredArrow.
    DrawGlyph(glyph, d, inner.x, inner.y + (inner.height - ih) / 2);
}

const Zqs_ElementSpec arrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ArrowElement), arrowOptions, ArrowSize, ArrowDraw};
const Zqs_ElementSpec fieldArrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ArrowElement), arrowOptions, FieldArrowSize, FieldArrowDraw};

/* --- tree indicators ------------------------------------------------------------------------ */

struct TreeIndicatorElement {
    Tcl_Obj *foreground;
    Tcl_Obj *margin;
    // Read in two ways: for a heading it is an arrow count, for a tree item the side of the box in
    // pixels.
    Tcl_Obj *size;
};

const Zqs_ElementOptionSpec headingIndicatorOptions[] = {
	THEME_OPTION(TreeIndicatorElement, "-foreground", ZQ_OPTION_COLOR, foreground, "black"),
	THEME_OPTION(TreeIndicatorElement, "-indicatormargin", ZQ_OPTION_STRING, margin,
		"3p 1.5p 1.5p 1.5p"),
	THEME_OPTION(TreeIndicatorElement, "-indicatorsize", ZQ_OPTION_PIXELS, size, "4"),
	THEME_OPTIONS_END};

const Zqs_ElementOptionSpec itemIndicatorOptions[] = {
	THEME_OPTION(TreeIndicatorElement, "-foreground", ZQ_OPTION_COLOR, foreground, "black"),
	THEME_OPTION(TreeIndicatorElement, "-indicatormargin", ZQ_OPTION_STRING, margin,
		"1.5p 1.5p 3p 1.5p"),
	THEME_OPTION(TreeIndicatorElement, "-indicatorsize", ZQ_OPTION_PIXELS, size, "6.75p"),
	THEME_OPTIONS_END};

/* The sort arrow of a heading: room only with user1 in the state. */
void HeadingIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State state, int *w, int *h,
	Zqs_Padding *)
{
    // Returns without touching w and h, so the caller's initial values stand and the heading
    // reserves no room for an arrow.
    if (!(state & ZQS_STATE_USER1)) {
	return;
    }
    auto *e = static_cast<TreeIndicatorElement *>(record);
    int n = ZqsArrowCount(e->size, 4);
    double s = ScalingLevel(win);
    // The sort arrow points only up or down, so it is wider than high and needs no square: a count
    // of 4 at a scale of 1 takes 9 by 5 pixels plus the margins.
    Zqs_Padding m = Padding(win, e->margin);
    *w = RoundInt(std::ceil((2 * n + 1) * s)) + m.left + m.right;
    *h = RoundInt(std::ceil((n + 1) * s)) + m.top + m.bottom;
}

void HeadingIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    // User1 alone reserves the space but draws nothing; selected or alternate must also be set to
    // give the arrow a direction.
    if (!(state & ZQS_STATE_USER1) || !(state & (ZQS_STATE_SELECTED | ZQS_STATE_ALTERNATE))) {
	return;
    }
    auto *e = static_cast<TreeIndicatorElement *>(record);
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->margin));
    // Selected wins when both states are set; alternate without it points up.
    int direction = (state & ZQS_STATE_SELECTED) ? ARROW_DOWN : ARROW_UP;
    DrawGlyph(ZqsArrowImage(ZqsArrowCount(e->size, 4), direction,
		      ColorOr(Color(win, e->foreground), kBlack), win),
	    d, inner.x, inner.y);
}

// Makes the side odd so that the plus has a true centre line: 9 stays 9 and 10 becomes 9. A size
// of 0 gives -1, which ItemIndicatorSize raises back to 0.
int ItemIndicatorSide(Zq_Window *win, TreeIndicatorElement *e)
{
    int size = std::max(0, Pixels(win, e->size, 9));
    return size % 2 == 0 ? size - 1 : size;
}

void ItemIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<TreeIndicatorElement *>(record);
    int size = std::max(0, ItemIndicatorSide(win, e));
    Zqs_Padding m = Padding(win, e->margin);
    *w = size + m.left + m.right;
    *h = size + m.top + m.bottom;
}

/* A boxed plus when closed, a boxed minus when open; nothing for a leaf. */
void ItemIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    auto *e = static_cast<TreeIndicatorElement *>(record);
    ZqColor *color = Color(win, e->foreground);
    if ((state & ZQS_STATE_LEAF) || color == nullptr) {
	return;
    }
    // Drawing uses the box it is given and does not compute the side again, so the symmetry of the
    // plus rests on ItemIndicatorSize having asked for an odd size.
    Zqs_Box r = Zqs_PadBox(b, Padding(win, e->margin));
    GC gc = ColorGC(color, d);
    int x = r.x, y = r.y, w = r.width, h = r.height;
    OutlineCorners(win, d, gc, x, y, x + w - 1, y + h - 1);
    Point(win, d, gc, x + w - 1, y + h - 1);
    // The bar keeps one clear pixel from the frame at each end. In a box of side 9 it runs from x
    // + 2 to x + 6 in row y + 4.
    Line(win, d, gc, x + 2, y + (h - 1) / 2, x + w - 3, y + (h - 1) / 2);
    // The upright stroke turns the minus into a plus, so it is drawn only while the item is
    // closed.
    if (!(state & ZQS_STATE_OPEN)) {
	Line(win, d, gc, x + (w - 1) / 2, y + 2, x + (w - 1) / 2, y + h - 3);
    }
}

/* --- registration ---------------------------------------------------------------------------- */

const ZqsIndicatorSpec checkIndicator = {16, 16, 0};
// Differs from checkIndicator only in its last value, which makes IndicatorDraw ask for the round
// glyph. The sizes are nominal and are scaled for the window at each use.
const ZqsIndicatorSpec radioIndicator = {16, 16, 1};

} // namespace

// Stands outside the unnamed namespace because another theme refers to it. A const object has
// internal linkage in C++ unless an extern declaration comes first, so that declaration must stay
// visible here.
const Zqs_ElementSpec ZqsTreeheadingIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(TreeIndicatorElement), headingIndicatorOptions,
	HeadingIndicatorSize, HeadingIndicatorDraw};
const Zqs_ElementSpec ZqsTreeitemIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(TreeIndicatorElement), itemIndicatorOptions,
	ItemIndicatorSize, ItemIndicatorDraw};

namespace {

/* Registers the theme's elements and layouts, at its first use. */
void FillAltTheme(Tcl_Interp *interp, Zqs_Theme *theme)
{
    // The table itself lives only during this call, but the specs and indicator data it points to
    // have static storage, so their addresses stay valid afterwards. Names with a prefix, such as
    // "Spinbox.uparrow", give one widget its own variant.
    const struct {
	const char *name;
	const Zqs_ElementSpec *spec;
	void *clientData;
    } rows[] = {
	    {"border", &borderSpec, nullptr},
	    {"field", &fieldSpec, nullptr},
	    {"thumb", &thumbSpec, nullptr},
	    {"slider", &sliderSpec, nullptr},
	    {"Checkbutton.indicator", &indicatorSpec, const_cast<ZqsIndicatorSpec *>(&checkIndicator)},
	    {"Radiobutton.indicator", &indicatorSpec, const_cast<ZqsIndicatorSpec *>(&radioIndicator)},
	    {"Menubutton.indicator", &menuIndicatorSpec, nullptr},
	    {"uparrow", &arrowSpec, Direction(ARROW_UP)},
	    {"downarrow", &arrowSpec, Direction(ARROW_DOWN)},
	    {"leftarrow", &arrowSpec, Direction(ARROW_LEFT)},
	    {"rightarrow", &arrowSpec, Direction(ARROW_RIGHT)},
	    {"arrow", &arrowSpec, Direction(ARROW_UP)},
	    {"Spinbox.uparrow", &fieldArrowSpec, Direction(ARROW_UP)},
	    {"Spinbox.downarrow", &fieldArrowSpec, Direction(ARROW_DOWN)},
	    {"Combobox.downarrow", &fieldArrowSpec, Direction(ARROW_DOWN)},
	    {"Treeheading.indicator", &ZqsTreeheadingIndicatorSpec, Direction(ARROW_DOWN)},
	    {"Treeitem.indicator", &ZqsTreeitemIndicatorSpec, Direction(ARROW_RIGHT)},
    };
    for (const auto &row : rows) {
	Zqs_RegisterElement(interp, theme, row.name, row.spec, row.clientData);
    }
}

} // namespace

int ZqsAltThemeInit(Tcl_Interp *interp)
{
    // FillAltTheme is handed over as a callback, not called here, so creating the theme registers
    // none of its elements yet.
    return ZqsCreateDeferredTheme(interp, "alt", FillAltTheme);
}
