/*
 * theme_classic.cc --
 *
 *	The theme "classic": the look of the toolkit's classic widgets inside
 *	the themed set: focus highlight rings, a sunken default-button ring,
 *	square and diamond indicators, triangular 3-D arrows, grooved sliders
 *	and paned-window sashes with square handles, with its own layouts.
 *
 *	Sections: highlight and button border; indicators; arrows; slider and
 *	sashes; layouts; registration.
 */

#include "themes.h"
#include "theme.h"
#include "element.h"
#include "glyphs.h"
#include "layout.h"
#include "package.h"
#include "theme_draw.h"
#include "widget_utils.h"

#include <algorithm>

using namespace themedraw;

namespace {

// Starts from disabled, so a null value reads as disabled. The lookup gets a null interpreter and
// its result code is ignored: a bad -default leaves no error message and never stops the size and
// draw procedures that call this.
int DefaultState(Tcl_Obj *value)
{
    int state = ZQS_DEFAULT_DISABLED;
    if (value) {
	Zqs_GetButtonDefaultStateFromObj(nullptr, value, &state);
    }
    return state;
}

/* The width of the default-button ring in pixels, round(5 r). */
int DefaultRingWidth(Zq_Window *win)
{
    // HighlightDraw, ButtonBorderSize and ButtonBorderDraw share this width, so that the space
    // reserved for a normal-state button and the inset of its focus ring agree. A scaling of 1
    // gives 5 pixels, a scaling of 2 gives 10.
    return RoundInt(5 * ScreenScaling(win));
}

/* --- highlight and button border ------------------------------------------------ */

struct HighlightElement {
    Tcl_Obj *color;
    Tcl_Obj *thickness;
    Tcl_Obj *defaultState;
};

// Each row ties an option to the record field that receives its value, and the last string is the
// default. With "0" as the default thickness no focus ring appears until a style sets one.
const Zqs_ElementOptionSpec highlightOptions[] = {
	THEME_OPTION(HighlightElement, "-highlightcolor", ZQ_OPTION_COLOR, color, "#d9d9d9"),
	THEME_OPTION(HighlightElement, "-highlightthickness", ZQ_OPTION_PIXELS, thickness, "0"),
	THEME_OPTION(HighlightElement, "-default", ZQ_OPTION_STRING, defaultState, "disabled"),
	THEME_OPTIONS_END};

// Reports only padding and leaves the width and height untouched. The padding keeps the element's
// children clear of the strip that HighlightDraw paints along the window's edge, so both must read
// the same thickness.
void HighlightSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *,
	Zqs_Padding *pad)
{
    *pad = Uniform(Pixels(win, static_cast<HighlightElement *>(record)->thickness, 0));
}

/* The ring runs along the window's edges, not the element's box. */
void HighlightDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box, Zqs_State)
{
    auto *e = static_cast<HighlightElement *>(record);
    ZqColor *color = Color(win, e->color);
    int thickness = Pixels(win, e->thickness, 0);
    // A thickness of zero or less reserves no room, so nothing may be drawn either. Leaving here
    // also means no GC is requested for a null colour.
    if (color == nullptr || thickness <= 0) {
	return;
    }
    GC gc = ColorGC(color, d);
    // Only the normal state moves the ring inwards, by the width that ButtonBorderSize reserves
    // for a default ring. The active state, like the disabled one, keeps the focus ring at the
    // outer edge, since ButtonBorderDraw paints its own ring there.
    if (DefaultState(e->defaultState) == ZQS_DEFAULT_NORMAL) {
	ZqDrawInsetFocusHighlight(win, gc, thickness, d, DefaultRingWidth(win));
    } else {
	Zq_DrawFocusHighlight(win, gc, thickness, d);
    }
}

// The record size, the option table and the two procedures must all belong to the same struct: the
// procedures cast the untyped record without a check. The same holds for the other specs below.
const Zqs_ElementSpec highlightSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(HighlightElement), highlightOptions, HighlightSize,
	HighlightDraw};

struct ButtonBorderElement {
    Tcl_Obj *background;
    Tcl_Obj *borderWidth;
    Tcl_Obj *relief;
    Tcl_Obj *defaultState;
};

const Zqs_ElementOptionSpec buttonBorderOptions[] = {
	THEME_OPTION(ButtonBorderElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(ButtonBorderElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTION(ButtonBorderElement, "-relief", ZQ_OPTION_RELIEF, relief, "flat"),
	THEME_OPTION(ButtonBorderElement, "-default", ZQ_OPTION_STRING, defaultState, "disabled"),
	THEME_OPTIONS_END};

// The padding is the border plus, for a normal or active default, the ring. With a border of 2 and
// a scaling of 1 that is 7 pixels a side, against 2 when -default is disabled. A negative border
// width counts as zero, so it can't eat into the ring.
void ButtonBorderSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *,
	Zqs_Padding *pad)
{
    auto *e = static_cast<ButtonBorderElement *>(record);
    int bw = std::max(0, Pixels(win, e->borderWidth, 2));
    int ring = DefaultState(e->defaultState) != ZQS_DEFAULT_DISABLED ? DefaultRingWidth(win) : 0;
    *pad = Uniform(bw + ring);
}

// Works from the outside in: first the default ring, if there is one, then the button's own relief
// inside it. The variable ring carries the distance from the box's edge to that inner border.
void ButtonBorderDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ButtonBorderElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    int bw = Pixels(win, e->borderWidth, 2), ring = 0;
    int x = b.x, y = b.y, w = b.width, h = b.height;
    switch (DefaultState(e->defaultState)) {
    case ZQS_DEFAULT_ACTIVE:
	/* Five pixels whatever the resolution: 2 flat, 1 sunken, 2 flat. */
	Draw3D(win, d, border, x, y, w, h, 2, ZQ_RELIEF_FLAT);
	// Each ring starts where the one before it ends, at offsets 0, 2 and 3, and loses twice its
	// offset in width and height. In a box of 40 by 20 at the origin the sunken line frames 36 by
	// 16 at (2, 2), the inner flat band 34 by 14 at (3, 3), and the relief below 30 by 10 at (5,
	// 5).
	Draw3D(win, d, border, x + 2, y + 2, w - 4, h - 4, 1, ZQ_RELIEF_SUNKEN);
	Draw3D(win, d, border, x + 3, y + 3, w - 6, h - 6, 2, ZQ_RELIEF_FLAT);
	ring = 5;
	break;
    // No ring is painted in this state, but its room stays clear: the relief is still drawn inside
    // it, and HighlightDraw insets the focus ring by the same width.
    case ZQS_DEFAULT_NORMAL:
	ring = DefaultRingWidth(win);
	break;
    // A disabled default leaves ring at 0, so the relief runs along the box's own edge.
    default:
	break;
    }
    // Without a border width only the default ring, if any, remains visible.
    if (bw > 0) {
	Draw3D(win, d, border, x + ring, y + ring, w - 2 * ring, h - 2 * ring, bw,
		Relief(e->relief, ZQ_RELIEF_FLAT));
    }
}

const Zqs_ElementSpec buttonBorderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ButtonBorderElement), buttonBorderOptions, ButtonBorderSize,
	ButtonBorderDraw};

/* --- indicators -------------------------------------------------------------------- */

struct IndicatorElement {
    Tcl_Obj *background;
    // Fills the face of the indicator, while background supplies the shades of its bevelled edge.
    Tcl_Obj *color;
    Tcl_Obj *relief;
    Tcl_Obj *size;
    Tcl_Obj *margin;
    Tcl_Obj *borderWidth;
};

const Zqs_ElementOptionSpec indicatorOptions[] = {
	THEME_OPTION(IndicatorElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(IndicatorElement, "-indicatorcolor", ZQ_OPTION_BORDER, color, "#d9d9d9"),
	THEME_OPTION(IndicatorElement, "-indicatorrelief", ZQ_OPTION_RELIEF, relief, "raised"),
	THEME_OPTION(IndicatorElement, "-indicatorsize", ZQ_OPTION_PIXELS, size, "9p"),
	THEME_OPTION(IndicatorElement, "-indicatormargin", ZQ_OPTION_STRING, margin, "0 1.5p 3p 1.5p"),
	THEME_OPTION(IndicatorElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTIONS_END};

// The margin is part of the reported size, not returned as padding, and the draw procedure takes
// it off again. A size of 12 with margins of 0 left, 2 top, 4 right and 2 bottom asks for 16 by
// 16.
void CheckIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<IndicatorElement *>(record);
    int size = std::max(0, Pixels(win, e->size, 0));
    Zqs_Padding m = Padding(win, e->margin);
    *w = size + m.left + m.right;
    *h = size + m.top + m.bottom;
}

// Takes the square indicator's size and adds three pixels each way, so a request of 16 by 16
// becomes 19 by 19. The diamond, which is cut to an even width, gets that extra room.
void RadioIndicatorSize(void *clientData, void *record, Zq_Window *win, Zqs_State state, int *w,
	int *h, Zqs_Padding *pad)
{
    CheckIndicatorSize(clientData, record, win, state, w, h, pad);
    *w += 3;
    *h += 3;
}

void CheckIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<IndicatorElement *>(record);
    Zqs_Box r = Zqs_PadBox(b, Padding(win, e->margin));
    // The smaller side keeps the indicator square when the box is not. It then sits at the
    // top-left of the padded box, and any excess stays empty to the right or below.
    int side = std::min(r.width, r.height), bw = Pixels(win, e->borderWidth, 2);
    // The face is filled first and the edge drawn over it from the other colour. In the opposite
    // order the flat fill would cover the bevel.
    Fill3D(win, d, Border(win, e->color), r.x, r.y, side, side, bw, ZQ_RELIEF_FLAT);
    Draw3D(win, d, Border(win, e->background), r.x, r.y, side, side, bw,
	    Relief(e->relief, ZQ_RELIEF_RAISED));
}

void RadioIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<IndicatorElement *>(record);
    Zq_3DBorder color = Border(win, e->color), background = Border(win, e->background);
    // Either border may be missing, and the polygon calls below use them directly, so the whole
    // indicator is skipped rather than half drawn.
    if (color == nullptr || background == nullptr) {
	return;
    }
    Zqs_Box r = Zqs_PadBox(b, Padding(win, e->margin));
    // Halving and doubling makes the width even, so that all four corners lie equally far from the
    // centre. A padded box of 15 by 15 gives half 7 and full 14, with the centre at (7, 7) from
    // its corner.
    int half = std::min(r.width, r.height) / 2, full = 2 * half;
    // The width goes straight to the polygon calls, so it is held between 0 and kMaxDistance here.
    int bw = std::clamp(Pixels(win, e->borderWidth, 2), 0, kMaxDistance);
    // The corners run left, bottom, right, top, which is counterclockwise on the screen. The
    // relief of a 3-D polygon depends on the direction of its path, so reversing the order would
    // make a raised diamond look sunken.
    XPoint diamond[4] = {Pt(r.x, r.y + half), Pt(r.x + half, r.y + full),
	    Pt(r.x + full, r.y + half), Pt(r.x + half, r.y)};
    Zq_Fill3DPolygon(win, d, color, diamond, 4, bw, ZQ_RELIEF_FLAT);
    Zq_Draw3DPolygon(win, d, background, diamond, 4, bw, Relief(e->relief, ZQ_RELIEF_RAISED));
}

const Zqs_ElementSpec checkIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(IndicatorElement), indicatorOptions, CheckIndicatorSize,
	CheckIndicatorDraw};
// Shares the record and options of the square indicator; only the size and draw procedures differ.
const Zqs_ElementSpec radioIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(IndicatorElement), indicatorOptions, RadioIndicatorSize,
	RadioIndicatorDraw};

struct MenuIndicatorElement {
    Tcl_Obj *background;
    Tcl_Obj *width;
    Tcl_Obj *height;
    Tcl_Obj *borderWidth;
    Tcl_Obj *relief;
    Tcl_Obj *margin;
};

const Zqs_ElementOptionSpec menuIndicatorOptions[] = {
	THEME_OPTION(MenuIndicatorElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(MenuIndicatorElement, "-indicatorwidth", ZQ_OPTION_PIXELS, width, "4.0m"),
	THEME_OPTION(MenuIndicatorElement, "-indicatorheight", ZQ_OPTION_PIXELS, height, "1.7m"),
	THEME_OPTION(MenuIndicatorElement, "-indicatorborderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTION(MenuIndicatorElement, "-indicatorrelief", ZQ_OPTION_RELIEF, relief, "raised"),
	THEME_OPTION(MenuIndicatorElement, "-indicatormargin", ZQ_OPTION_STRING, margin, "3.75p 0"),
	THEME_OPTIONS_END};

// Negative widths and heights count as zero before the margins are added, so the margins are still
// requested. A bar of 15 by 6 with 5 pixels left and right and none above or below asks for 25 by
// 6.
void MenuIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<MenuIndicatorElement *>(record);
    Zqs_Padding m = Padding(win, e->margin);
    *w = std::max(0, Pixels(win, e->width, 0)) + m.left + m.right;
    *h = std::max(0, Pixels(win, e->height, 0)) + m.top + m.bottom;
}

/* A small raised bar. */
void MenuIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    // The bar fills all that the margin leaves of the box. It does not read -indicatorwidth or
    // -indicatorheight again, so a box larger than requested gives a larger bar.
    auto *e = static_cast<MenuIndicatorElement *>(record);
    Fill3D(win, d, Border(win, e->background), Zqs_PadBox(b, Padding(win, e->margin)),
	    Pixels(win, e->borderWidth, 2), Relief(e->relief, ZQ_RELIEF_RAISED));
}

const Zqs_ElementSpec menuIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(MenuIndicatorElement), menuIndicatorOptions,
	MenuIndicatorSize, MenuIndicatorDraw};

/* --- arrows ---------------------------------------------------------------------------- */

struct ArrowElement {
    Tcl_Obj *arrowSize;
    Tcl_Obj *arrowColor;
    Tcl_Obj *arrowPadding;
    Tcl_Obj *background;
    Tcl_Obj *borderWidth;
    Tcl_Obj *relief;
};

// One table serves both kinds of arrow. The triangles read -borderwidth and -relief but not
// -arrowcolor or -arrowpadding; the field arrows do the reverse. Both use -arrowsize and
// -background.
const Zqs_ElementOptionSpec arrowOptions[] = {
	THEME_OPTION(ArrowElement, "-arrowsize", ZQ_OPTION_PIXELS, arrowSize, "15"),
	THEME_OPTION(ArrowElement, "-arrowcolor", ZQ_OPTION_COLOR, arrowColor, "black"),
	THEME_OPTION(ArrowElement, "-arrowpadding", ZQ_OPTION_STRING, arrowPadding, "2.25p"),
	THEME_OPTION(ArrowElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(ArrowElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTION(ArrowElement, "-relief", ZQ_OPTION_RELIEF, relief, "raised"),
	THEME_OPTIONS_END};

void ArrowSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    *w = *h = std::max(0, Pixels(win, static_cast<ArrowElement *>(record)->arrowSize, 15));
}

/* A 3-D triangle at the box's top-left, as wide as the box's smaller side. */
void ArrowDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ArrowElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    // The polygon call at the end takes this border directly, so without one there is nothing to
    // draw.
    if (border == nullptr) {
	return;
    }
    int s = std::min(b.width, b.height), x = b.x, y = b.y;
    XPoint p[3];
    // All four triangles list their points counterclockwise on the screen, which keeps the light
    // and dark edges consistent between directions; keep that order when changing a point. For s =
    // 10 at the origin, up is (10, 10), (5, 0), (0, 10). An odd s puts the tip at the truncated
    // half, 7 for s = 15.
    switch (DirectionOf(clientData)) {
    case ARROW_UP:
	p[0] = Pt(x + s, y + s);
	p[1] = Pt(x + s / 2, y);
	p[2] = Pt(x, y + s);
	break;
    case ARROW_DOWN:
	p[0] = Pt(x, y);
	p[1] = Pt(x + s / 2, y + s);
	p[2] = Pt(x + s, y);
	break;
    case ARROW_LEFT:
	p[0] = Pt(x, y + s / 2);
	p[1] = Pt(x + s, y + s);
	p[2] = Pt(x + s, y);
	break;
    // Takes ARROW_RIGHT and any value not listed above, so p is filled on every path.
    default:
	p[0] = Pt(x + s, y + s / 2);
	p[1] = Pt(x, y);
	p[2] = Pt(x, y + s);
	break;
    }
    Zq_Fill3DPolygon(win, d, border, p, 3, std::clamp(Pixels(win, e->borderWidth, 2), 0, kMaxDistance), Relief(e->relief, ZQ_RELIEF_RAISED));
}

void FieldArrowSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<ArrowElement *>(record);
    // The padding goes into the requested size, and FieldArrowDraw removes the same padding before
    // it places the glyph.
    ArrowBoxSize(win, e->arrowSize, DirectionOf(clientData), Padding(win, e->arrowPadding), false, w, h);
}

void FieldArrowDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    auto *e = static_cast<ArrowElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    if (border == nullptr) {
	return;
    }
    // The raised background must come first, since the dark line and the glyph are drawn on top of
    // it.
    Fill3D(win, d, border, b, 1, ZQ_RELIEF_RAISED);
    // Replaces the light left edge of the raised box with a dark one, which sets the arrow off
    // from the text beside it. It starts one pixel down, so the top-left corner keeps the shade of
    // the top edge.
    Line(win, d, BorderGC(win, border, ZQ_3D_DARK_GC), b.x, b.y + 1, b.x, b.y + b.height - 1);
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->arrowPadding));
    // The glyph is chosen by -arrowsize and direction, and falls back to black when -arrowcolor
    // yields no colour.
    Zq_Image glyph = ZqsArrowImage(ZqsArrowCount(e->arrowSize, 4), DirectionOf(clientData),
	    ColorOr(Color(win, e->arrowColor), kBlack), win);
    int iw = 0, ih = 0;
    GlyphSize(glyph, &iw, &ih);
    // The glyph is centred vertically but starts at the left of the padded box, so the left
    // padding alone sets its horizontal place. With 11 pixels of inner height and a glyph 5 high
    // it begins 3 pixels down.
    DrawGlyph(glyph, d, inner.x, inner.y + (inner.height - ih) / 2);
}

const Zqs_ElementSpec arrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ArrowElement), arrowOptions, ArrowSize, ArrowDraw};
const Zqs_ElementSpec fieldArrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ArrowElement), arrowOptions, FieldArrowSize, FieldArrowDraw};

/* --- slider and sashes ----------------------------------------------------------------- */

struct SliderElement {
    Tcl_Obj *length;
    Tcl_Obj *thickness;
    Tcl_Obj *relief;
    Tcl_Obj *borderWidth;
    Tcl_Obj *background;
    Tcl_Obj *orient;
};

const Zqs_ElementOptionSpec sliderOptions[] = {
	THEME_OPTION(SliderElement, "-sliderlength", ZQ_OPTION_PIXELS, length, "30"),
	THEME_OPTION(SliderElement, "-sliderthickness", ZQ_OPTION_PIXELS, thickness, "15"),
	THEME_OPTION(SliderElement, "-sliderrelief", ZQ_OPTION_RELIEF, relief, "raised"),
	THEME_OPTION(SliderElement, "-sliderborderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTION(SliderElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(SliderElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	THEME_OPTIONS_END};

// Length runs along the scale and thickness across it, so the orientation decides which becomes
// the width. The defaults give 30 by 15 for a horizontal slider and 15 by 30 for a vertical one.
void SliderSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    auto *e = static_cast<SliderElement *>(record);
    int length = std::max(0, Pixels(win, e->length, 30));
    int thickness = std::max(0, Pixels(win, e->thickness, 15));
    bool vertical = Orient(e->orient) == ZQS_ORIENT_VERTICAL;
    *w = vertical ? thickness : length;
    *h = vertical ? length : thickness;
}

/* A raised slab with a two-line groove across its middle (none when flat). */
void SliderDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<SliderElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    if (border == nullptr) {
	return;
    }
    int bw = Pixels(win, e->borderWidth, 2), relief = Relief(e->relief, ZQ_RELIEF_RAISED);
    Fill3D(win, d, border, b, bw, relief);
    if (relief == ZQ_RELIEF_FLAT) {
	return;
    }
    GC dark = BorderGC(win, border, ZQ_3D_DARK_GC), light = BorderGC(win, border, ZQ_3D_LIGHT_GC);
    int x = b.x, y = b.y, w = b.width, h = b.height;
    // The groove lies across the direction of travel: a horizontal pair of lines on a vertical
    // slider, a vertical pair on a horizontal one. Both are shortened by the border width at each
    // end, so they stay inside the bevel.
    if (Orient(e->orient) == ZQS_ORIENT_VERTICAL) {
	// Below five pixels there is no room for two lines between the edges, so the groove is left
	// out.
	if (h >= 5) {
	    // The dark line lies just before the middle and the light one on it, which reads as a cut.
	    // A height of 30 puts them at 14 and 15 from the top.
	    int mid = y + h / 2;
	    Line(win, d, dark, x + bw, mid - 1, x + w - bw, mid - 1);
	    Line(win, d, light, x + bw, mid, x + w - bw, mid);
	}
    } else if (w >= 5) {
	int mid = x + w / 2;
	Line(win, d, dark, mid - 1, y + bw, mid - 1, y + h - bw);
	Line(win, d, light, mid, y + bw, mid, y + h - bw);
    }
}

const Zqs_ElementSpec sliderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SliderElement), sliderOptions, SliderSize, SliderDraw};

struct SashElement {
    Tcl_Obj *background;
    Tcl_Obj *relief;
    Tcl_Obj *thickness;
    Tcl_Obj *pad;
    Tcl_Obj *handleSize;
    Tcl_Obj *handlePad;
};

const Zqs_ElementOptionSpec sashOptions[] = {
	THEME_OPTION(SashElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	THEME_OPTION(SashElement, "-sashrelief", ZQ_OPTION_RELIEF, relief, "sunken"),
	THEME_OPTION(SashElement, "-sashthickness", ZQ_OPTION_PIXELS, thickness, "6"),
	THEME_OPTION(SashElement, "-sashpad", ZQ_OPTION_PIXELS, pad, "2"),
	THEME_OPTION(SashElement, "-handlesize", ZQ_OPTION_PIXELS, handleSize, "8"),
	THEME_OPTION(SashElement, "-handlepad", ZQ_OPTION_PIXELS, handlePad, "8"),
	THEME_OPTIONS_END};

bool IsVerticalSash(void *clientData)
{
    // The sash rows in FillClassicTheme store 0 or 1 in the slot that the arrow rows use for a
    // direction. Here it is a plain flag, and the arrow constants have no bearing on it.
    return DirectionOf(clientData) == 1;
}

// Writes only the dimension across the sash. The other one is left as the caller set it, because
// the sash layouts stretch the element along its length.
void SashSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<SashElement *>(record);
    int thickness = Pixels(win, e->thickness, 6), pad = Pixels(win, e->pad, 2);
    // The sash must hold both its own thickness and a handle with padding on each side. The
    // defaults give 2 * 2 + 8 = 12, which beats the thickness of 6; a -sashthickness of 20 would
    // win instead. The final 0 keeps negative settings from producing a negative size.
    int size = std::max({2 * pad + Pixels(win, e->handleSize, 8), thickness, 0});
    (IsVerticalSash(clientData) ? *w : *h) = size;
}

/* The two line colours of a sash by its relief. */
void SashShades(int relief, int *first, int *second)
{
    // The first colour goes to the left or upper line, the second to the right or lower one. Dark
    // before light looks cut in, light before dark looks raised.
    switch (relief) {
    case ZQ_RELIEF_GROOVE:
    case ZQ_RELIEF_SUNKEN:
	*first = ZQ_3D_DARK_GC;
	*second = ZQ_3D_LIGHT_GC;
	break;
    case ZQ_RELIEF_SOLID: *first = *second = ZQ_3D_DARK_GC; break;
    // Both lines take the background's flat shade, so they don't stand out from it.
    case ZQ_RELIEF_FLAT: *first = *second = ZQ_3D_FLAT_GC; break;
    // Covers raised, ridge and any other relief.
    default:
	*first = ZQ_3D_LIGHT_GC;
	*second = ZQ_3D_DARK_GC;
	break;
    }
}

void SashDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<SashElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    if (border == nullptr) {
	return;
    }
    int first = 0, second = 0;
    SashShades(Relief(e->relief, ZQ_RELIEF_RAISED), &first, &second);
    GC one = BorderGC(win, border, first), two = BorderGC(win, border, second);
    int handle = Pixels(win, e->handleSize, 8), handlePad = Pixels(win, e->handlePad, 8);
    int x = b.x, y = b.y, w = b.width, h = b.height;
    if (IsVerticalSash(clientData)) {
	// The two lines touch at the middle of the sash and run its full length. In a sash 12 wide
	// they lie 5 and 6 pixels from the left.
	int mid = x + w / 2;
	Line(win, d, one, mid - 1, y, mid - 1, y + h);
	Line(win, d, two, mid, y, mid, y + h);
	// A negative -handlesize leaves the sash without a handle. The handle is drawn after the
	// lines, so it covers them where they cross.
	if (handle >= 0) {
	    // Sticking to the north alone puts the square at the top and centres it across the sash;
	    // -handlepad then moves it down. In a sash 12 wide, a handle of 8 starts 2 pixels in and,
	    // with the default pad, 8 pixels down.
	    Zqs_Box hb = Zqs_StickBox(b, handle, handle, ZQS_STICKY_N);
	    Fill3D(win, d, border, hb.x, hb.y + handlePad, hb.width, hb.height, 1, ZQ_RELIEF_RAISED);
	}
    } else {
	int mid = y + h / 2;
	Line(win, d, one, x, mid - 1, x + w, mid - 1);
	Line(win, d, two, x, mid, x + w, mid);
	if (handle >= 0) {
	    // The same placement with the axes swapped: the square sticks to the left end, is centred
	    // vertically, and -handlepad moves it to the right.
	    Zqs_Box hb = Zqs_StickBox(b, handle, handle, ZQS_STICKY_W);
	    Fill3D(win, d, border, hb.x + handlePad, hb.y, hb.width, hb.height, 1, ZQ_RELIEF_RAISED);
	}
    }
}

const Zqs_ElementSpec sashSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SashElement), sashOptions, SashSize, SashDraw};

/* --- layouts ------------------------------------------------------------------------------ */

#define LAYOUT(style)           \
    {                           \
	style, ZQS_LAYOUT_START \
    }
#define NODE(name, flags) \
    {                     \
	name, flags       \
    }
// The children flag makes the entries that follow, up to the matching CLOSE, children of this
// node. The parentheses keep a combined argument such as NSWE | ZQS_NODE_BORDER together.
#define OPEN(name, flags)                 \
    {                                     \
	name, (flags) | ZQS_NODE_CHILDREN \
    }
// Ends a node begun by OPEN, and also the layout itself. Each layout therefore needs one CLOSE
// more than it has OPENs: TButton has three OPENs and four CLOSEs.
#define CLOSE                  \
    {                          \
	nullptr, ZQS_GROUP_END \
    }
// Marks the end of the whole table. Zqs_RegisterLayouts is given no count, so this entry must stay
// last.
#define LAYOUTS_END             \
    {                           \
	nullptr, ZQS_LAYOUT_END \
    }
constexpr unsigned NSWE = ZQS_STICKY_NESW;
constexpr unsigned WE = ZQS_STICKY_W | ZQS_STICKY_E;
constexpr unsigned NS = ZQS_STICKY_N | ZQS_STICKY_S;

// Class must be a string literal, because the names are joined by the compiler: "Checkbutton"
// gives "TCheckbutton", "Checkbutton.highlight" and so on. The last CLOSE has no comma, so that a
// use of the macro is followed by one like any other entry.
#define TOGGLE_LAYOUT(Class)                            \
    LAYOUT("T" Class),                                  \
	    OPEN(Class ".highlight", NSWE),             \
	    OPEN(Class ".border", NSWE),                \
	    OPEN(Class ".padding", NSWE),               \
	    NODE(Class ".indicator", ZQS_SIDE_LEFT),    \
	    NODE(Class ".label", ZQS_SIDE_LEFT | NSWE), \
	    CLOSE,                                      \
	    CLOSE,                                      \
	    CLOSE,                                      \
	    CLOSE

// The order of siblings matters, as each takes its side from the space left by those before it.
// Arrows and the menubutton's indicator therefore come before the padding node that fills the
// rest. In TSpinbox the "null" node only groups the two arrows, so they stack at the right as one
// unit. The highlight node is outermost wherever it occurs, which matches HighlightDraw painting
// along the window's edge.
const Zqs_LayoutTemplate classicLayouts[] = {
	LAYOUT("TButton"),
	OPEN("Button.highlight", NSWE),
	OPEN("Button.border", NSWE | ZQS_NODE_BORDER),
	OPEN("Button.padding", NSWE),
	NODE("Button.label", NSWE),
	CLOSE,
	CLOSE,
	CLOSE,
	CLOSE,
	TOGGLE_LAYOUT("Checkbutton"),
	TOGGLE_LAYOUT("Radiobutton"),
	LAYOUT("TMenubutton"),
	OPEN("Menubutton.highlight", NSWE),
	OPEN("Menubutton.border", NSWE),
	NODE("Menubutton.indicator", ZQS_SIDE_RIGHT),
	OPEN("Menubutton.padding", WE),
	NODE("Menubutton.label", 0),
	CLOSE,
	CLOSE,
	CLOSE,
	CLOSE,
	LAYOUT("TEntry"),
	OPEN("Entry.highlight", NSWE),
	OPEN("Entry.field", NSWE | ZQS_NODE_BORDER),
	OPEN("Entry.padding", NSWE),
	NODE("Entry.textarea", NSWE),
	CLOSE,
	CLOSE,
	CLOSE,
	CLOSE,
	LAYOUT("TCombobox"),
	OPEN("Combobox.highlight", NSWE),
	OPEN("Combobox.field", NSWE),
	NODE("Combobox.downarrow", ZQS_SIDE_RIGHT | NS),
	OPEN("Combobox.padding", NSWE),
	NODE("Combobox.textarea", NSWE),
	CLOSE,
	CLOSE,
	CLOSE,
	CLOSE,
	LAYOUT("TSpinbox"),
	OPEN("Spinbox.highlight", NSWE),
	OPEN("Spinbox.field", NSWE),
	OPEN("null", ZQS_SIDE_RIGHT),
	NODE("Spinbox.uparrow", ZQS_SIDE_TOP | ZQS_STICKY_E),
	NODE("Spinbox.downarrow", ZQS_SIDE_BOTTOM | ZQS_STICKY_E),
	CLOSE,
	OPEN("Spinbox.padding", NSWE),
	NODE("Spinbox.textarea", NSWE),
	CLOSE,
	CLOSE,
	CLOSE,
	CLOSE,
	LAYOUT("Horizontal.TScale"),
	OPEN("Horizontal.Scale.highlight", NSWE),
	OPEN("Horizontal.Scale.trough", NSWE),
	NODE("Horizontal.Scale.slider", ZQS_SIDE_LEFT),
	CLOSE,
	CLOSE,
	CLOSE,
	LAYOUT("Vertical.TScale"),
	OPEN("Vertical.Scale.highlight", NSWE),
	OPEN("Vertical.Scale.trough", NSWE),
	NODE("Vertical.Scale.slider", ZQS_SIDE_TOP),
	CLOSE,
	CLOSE,
	CLOSE,
	LAYOUT("Horizontal.Sash"),
	NODE("Sash.hsash", WE),
	CLOSE,
	LAYOUT("Vertical.Sash"),
	NODE("Sash.vsash", NS),
	CLOSE,
	LAYOUT("Treeview"),
	OPEN("Treeview.highlight", NSWE),
	OPEN("Treeview.field", NSWE | ZQS_NODE_BORDER),
	OPEN("Treeview.padding", NSWE),
	NODE("Treeview.treearea", NSWE),
	CLOSE,
	CLOSE,
	CLOSE,
	CLOSE,
	LAYOUTS_END};

/* Registers the theme's elements and layouts, at its first use. */
void FillClassicTheme(Tcl_Interp *interp, Zqs_Theme *theme)
{
    // The third column comes back to the size and draw procedures as clientData. That lets one
    // spec serve several elements: arrowSpec covers five names, and the two sashes differ only in
    // 0 and 1. Names with a class prefix, such as "Spinbox.uparrow", give that class its own
    // version of a general element.
    const struct {
	const char *name;
	const Zqs_ElementSpec *spec;
	void *clientData;
    } rows[] = {
	    {"highlight", &highlightSpec, nullptr},
	    {"Button.border", &buttonBorderSpec, nullptr},
	    {"Checkbutton.indicator", &checkIndicatorSpec, nullptr},
	    {"Radiobutton.indicator", &radioIndicatorSpec, nullptr},
	    {"Menubutton.indicator", &menuIndicatorSpec, nullptr},
	    {"uparrow", &arrowSpec, Direction(ARROW_UP)},
	    {"downarrow", &arrowSpec, Direction(ARROW_DOWN)},
	    {"leftarrow", &arrowSpec, Direction(ARROW_LEFT)},
	    {"rightarrow", &arrowSpec, Direction(ARROW_RIGHT)},
	    {"arrow", &arrowSpec, Direction(ARROW_UP)},
	    {"Spinbox.uparrow", &fieldArrowSpec, Direction(ARROW_UP)},
	    {"Spinbox.downarrow", &fieldArrowSpec, Direction(ARROW_DOWN)},
	    {"Combobox.downarrow", &fieldArrowSpec, Direction(ARROW_DOWN)},
	    {"slider", &sliderSpec, nullptr},
	    {"hsash", &sashSpec, Direction(0)},
	    {"vsash", &sashSpec, Direction(1)},
	    {"Treeheading.indicator", &ZqsTreeheadingIndicatorSpec, Direction(ARROW_DOWN)},
	    {"Treeitem.indicator", &ZqsTreeitemIndicatorSpec, Direction(ARROW_RIGHT)},
    };
    for (const auto &row : rows) {
	// The table is local to this call, but the specs it points to are constants that outlive it.
	Zqs_RegisterElement(interp, theme, row.name, row.spec, row.clientData);
    }
    Zqs_RegisterLayouts(theme, classicLayouts);
}

} // namespace

// Hands FillClassicTheme over as a callback instead of calling it, so the elements and layouts are
// not built here. The result of creating the theme is returned unchanged.
int ZqsClassicThemeInit(Tcl_Interp *interp)
{
    return ZqsCreateDeferredTheme(interp, "classic", FillClassicTheme);
}
