/*
 * theme_clam.cc --
 *
 *	The theme "clam": a flat, light look of one-pixel frames without their
 *	corner pixels, inner light and dark lines, grips of alternating lines
 *	on thumbs and sliders, chevron arrows in framed boxes and notebook tabs
 *	that join the client area. It has one layout of its own (TCombobox).
 *
 *	Sections: the clam frame and grips; border and fields; trough, thumb,
 *	slider and bars; indicators and arrows; tab and client; registration.
 */

#include "themes.h"
#include "theme.h"
#include "element.h"
#include "glyphs.h"
#include "layout.h"
#include "theme_draw.h"
#include "window.h"

#include <algorithm>

using namespace themedraw;

namespace {

/* --- the clam frame and grips --------------------------------------------------- */

/*
 * The outer colour on the four edges without the corner pixels, the upper
 * colour on the inner top and left lines, the lower colour on the inner
 * bottom and right lines; a missing colour leaves its lines out.
 */
void ClamDrawBorder(Zq_Window *win, Drawable d, Zqs_Box b, ZqColor *outer, ZqColor *upper,
	ZqColor *lower)
{
    // The three groups are drawn from outside to inside. Upper and lower lines meet at the inner
    // upper-right and lower-left pixels, so the order of the last two groups matters there.
    int x = b.x, y = b.y, w = b.width, h = b.height;
    if (outer) {
	GC gc = ColorGC(outer, d);
	// Horizontal lines run from x + 1 to x + w - 2: in a 10 by 6 box at 0,0 the top line covers 1
	// to 8, and columns 0 and 9 of that row keep whatever was there before.
	Line(win, d, gc, x + 1, y, x + w - 2, y);
	Line(win, d, gc, x + 1, y + h - 1, x + w - 2, y + h - 1);
	Line(win, d, gc, x, y + 1, x, y + h - 2);
	Line(win, d, gc, x + w - 1, y + 1, x + w - 1, y + h - 2);
    }
    if (upper) {
	GC gc = ColorGC(upper, d);
	Line(win, d, gc, x + 1, y + 1, x + w - 2, y + 1);
	Line(win, d, gc, x + 1, y + 1, x + 1, y + h - 2);
    }
    if (lower) {
	GC gc = ColorGC(lower, d);
	// Both lower lines start at the inner lower-right pixel and run back towards the ends of the
	// upper lines.
	Line(win, d, gc, x + w - 2, y + h - 2, x + 1, y + h - 2);
	Line(win, d, gc, x + w - 2, y + h - 2, x + w - 2, y + 1);
    }
}

/*
 * G lines one pixel apart, centred along the box, alternating between the
 * border colour (first) and the light colour. Lines across a vertical grip
 * are horizontal; `inset` keeps them off the ends.
 */
void ClamGrip(Zq_Window *win, Drawable d, Zqs_Box b, int lines, bool horizontalLines, int inset,
	ZqColor *border, ZqColor *light)
{
    // Limits the grip to the box, so that a long -gripsize on a short thumb does not draw past its
    // ends.
    lines = std::min(lines, horizontalLines ? b.height : b.width);
    // Even lines use the first GC and odd lines the second, so an odd count begins and ends with
    // the border colour. A missing colour leaves a null GC for its lines.
    GC gcs[2] = {border ? ColorGC(border, d) : nullptr, light ? ColorGC(light, d) : nullptr};
    for (int i = 0; i < lines; i++) {
	GC gc = gcs[i % 2];
	if (horizontalLines) {
	    // With 9 lines in a box 30 high the offset is (30 - 9) / 2 = 10, so the grip fills rows 10
	    // to 18.
	    int y = b.y + (b.height - lines) / 2 + i;
	    Line(win, d, gc, b.x + inset, y, b.x + b.width - 1 - inset, y);
	} else {
	    int x = b.x + (b.width - lines) / 2 + i;
	    Line(win, d, gc, x, b.y + inset, x, b.y + b.height - 1 - inset);
	}
    }
}

/* --- border and fields -------------------------------------------------------------- */

struct BorderElement {
    Tcl_Obj *borderColor;
    Tcl_Obj *lightColor;
    Tcl_Obj *darkColor;
    Tcl_Obj *relief;
    // Decides the padding and whether a frame is drawn at all; the frame itself is two lines deep
    // at any positive width.
    Tcl_Obj *borderWidth;
};

const Zqs_ElementOptionSpec borderOptions[] = {
	THEME_OPTION(BorderElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "#9e9a91"),
	THEME_OPTION(BorderElement, "-lightcolor", ZQ_OPTION_COLOR, lightColor, "#ffffff"),
	THEME_OPTION(BorderElement, "-darkcolor", ZQ_OPTION_COLOR, darkColor, "#cfcdc8"),
	THEME_OPTION(BorderElement, "-relief", ZQ_OPTION_RELIEF, relief, "flat"),
	THEME_OPTION(BorderElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "2"),
	THEME_OPTIONS_END};

// The frame needs two pixels, an outer and an inner line, so a width of 1 is raised to 2 to keep
// the content off the inner line. Other widths pass unchanged: 0 gives 0 and 3 gives 3.
void BorderSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    int bw = Pixels(win, static_cast<BorderElement *>(record)->borderWidth, 2);
    *pad = Uniform(bw == 1 ? 2 : bw);
}

void BorderDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<BorderElement *>(record);
    if (Pixels(win, e->borderWidth, 2) <= 0) {
	return;
    }
    ZqColor *border = Color(win, e->borderColor);
    ZqColor *light = Color(win, e->lightColor), *dark = Color(win, e->darkColor);
    // Groove, raised and ridge look the same here. Sunken swaps the light and dark lines, and
    // solid paints both rings in the border colour.
    switch (Relief(e->relief, ZQ_RELIEF_FLAT)) {
    case ZQ_RELIEF_GROOVE:
    case ZQ_RELIEF_RAISED:
    case ZQ_RELIEF_RIDGE:
	ClamDrawBorder(win, d, b, border, light, dark);
	break;
    case ZQ_RELIEF_SOLID:
	ClamDrawBorder(win, d, b, border, border, border);
	break;
    case ZQ_RELIEF_SUNKEN:
	ClamDrawBorder(win, d, b, border, dark, light);
	break;
    // A flat relief draws nothing, yet the padding from BorderSize remains, so changing the relief
    // does not move the content.
    default:
	break;
    }
}

const Zqs_ElementSpec borderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(BorderElement), borderOptions, BorderSize, BorderDraw};

struct FieldElement {
    Tcl_Obj *borderColor;
    Tcl_Obj *lightColor;
    Tcl_Obj *fieldBackground;
};

const Zqs_ElementOptionSpec fieldOptions[] = {
	THEME_OPTION(FieldElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "#9e9a91"),
	THEME_OPTION(FieldElement, "-lightcolor", ZQ_OPTION_COLOR, lightColor, "#ffffff"),
	THEME_OPTION(FieldElement, "-fieldbackground", ZQ_OPTION_BORDER, fieldBackground, "white"),
	THEME_OPTIONS_END};

// Two pixels cover the outer and inner lines of the clam frame. The notebook client uses this
// function as well, because it draws the same frame.
void FieldSize(void *, void *, Zq_Window *, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    *pad = Zqs_UniformPadding(2);
}

// Both inner lines get the light colour, so a field shows an even inner ring and no bevel.
void DrawField(Zq_Window *win, Drawable d, FieldElement *e, Zqs_Box b)
{
    ZqColor *light = Color(win, e->lightColor);
    ClamDrawBorder(win, d, b, Color(win, e->borderColor), light, light);
    // The fill begins inside the two-pixel frame and does not overlap it: a box 20 wide is filled
    // for 16 pixels from offset 2.
    Fill3D(win, d, Border(win, e->fieldBackground), b.x + 2, b.y + 2, b.width - 4,
	    b.height - 4, 0, ZQ_RELIEF_FLAT);
}

void FieldDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    DrawField(win, d, static_cast<FieldElement *>(record), b);
}

/* One pixel wider to the right, under the arrow beside it, and closed by a border line. */
void ComboboxFieldDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<FieldElement *>(record);
    // Widening the box moves the right edge of the frame just outside the element: for a box 100
    // wide at 0 it lies in column 100.
    DrawField(win, d, e, Zqs_MakeBox(b.x, b.y, b.width + 1, b.height));
    if (ZqColor *border = Color(win, e->borderColor)) {
	// Runs the full height, so it also paints the two right-hand corner pixels that ClamDrawBorder
	// leaves out, and the field joins the arrow squarely.
	Line(win, d, ColorGC(border, d), b.x + b.width, b.y, b.x + b.width, b.y + b.height - 1);
    }
}

const Zqs_ElementSpec fieldSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(FieldElement), fieldOptions, FieldSize, FieldDraw};
const Zqs_ElementSpec comboboxFieldSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(FieldElement), fieldOptions, FieldSize, ComboboxFieldDraw};

/* --- trough, thumb, slider and bars ----------------------------------------------------- */

/* The options every bar-like element and arrow of the theme shares. */
struct ScrollbarElement {
    // One record and one option table serve several elements, and each drawing function reads only
    // the fields it needs. A changed default therefore reaches all of them.
    Tcl_Obj *orient;
    Tcl_Obj *background;
    Tcl_Obj *borderColor;
    Tcl_Obj *troughColor;
    Tcl_Obj *lightColor;
    Tcl_Obj *darkColor;
    Tcl_Obj *arrowColor;
    // Has two meanings: thumbs and arrows read it as an arrow count, while SliderSize takes it as
    // the slider's thickness in pixels.
    Tcl_Obj *arrowSize;
    Tcl_Obj *arrowPadding;
    Tcl_Obj *gripSize;
    Tcl_Obj *sliderLength;
};

const Zqs_ElementOptionSpec scrollbarOptions[] = {
	THEME_OPTION(ScrollbarElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	THEME_OPTION(ScrollbarElement, "-background", ZQ_OPTION_BORDER, background, "#dcdad5"),
	THEME_OPTION(ScrollbarElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "#9e9a91"),
	THEME_OPTION(ScrollbarElement, "-troughcolor", ZQ_OPTION_COLOR, troughColor, "#bab5ab"),
	THEME_OPTION(ScrollbarElement, "-lightcolor", ZQ_OPTION_COLOR, lightColor, "#ffffff"),
	THEME_OPTION(ScrollbarElement, "-darkcolor", ZQ_OPTION_COLOR, darkColor, "#cfcdc8"),
	THEME_OPTION(ScrollbarElement, "-arrowcolor", ZQ_OPTION_COLOR, arrowColor, "#000000"),
	THEME_OPTION(ScrollbarElement, "-arrowsize", ZQ_OPTION_PIXELS, arrowSize, "4"),
	THEME_OPTION(ScrollbarElement, "-arrowpadding", ZQ_OPTION_STRING, arrowPadding, "2.25p"),
	THEME_OPTION(ScrollbarElement, "-gripsize", ZQ_OPTION_PIXELS, gripSize, "7.5p"),
	THEME_OPTION(ScrollbarElement, "-sliderlength", ZQ_OPTION_PIXELS, sliderLength, "22.5p"),
	THEME_OPTIONS_END};

void TroughDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    if (ZqColor *trough = Color(win, e->troughColor)) {
	// The last column and row are left to the outline below, which is why the fill is one pixel
	// smaller each way.
	FillRect(win, d, ColorGC(trough, d), b.x, b.y, b.width - 1, b.height - 1);
    }
    if (ZqColor *border = Color(win, e->borderColor)) {
	GC gc = ColorGC(border, d);
	OutlineCorners(win, d, gc, b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
	Point(win, d, gc, b.x + b.width - 1, b.y + b.height - 1);
    }
}

/* The square an up arrow of -arrowsize would take. */
void ThumbSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    // The outputs first hold the bare glyph size and are then enlarged by the padding. A 9 by 5
    // glyph with paddings of 3 gives 15 and 11, so both sides become 15.
    ZqsArrowSize(ZqsArrowCount(e->arrowSize, 4), CHEVRON_UP, win, w, h);
    Zqs_Padding p = Padding(win, e->arrowPadding);
    *w = *h = std::max(*w + p.left + p.right, *h + p.top + p.bottom);
}

// Draws thumbs and sliders alike. The grip has to come last, as the interior fill would cover it.
void ThumbDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    ZqColor *border = Color(win, e->borderColor), *light = Color(win, e->lightColor);
    ClamDrawBorder(win, d, b, border, light, Color(win, e->darkColor));
    if (Zq_3DBorder background = Border(win, e->background)) {
	FillRect(win, d, BorderGC(win, background, ZQ_3D_FLAT_GC), b.x + 2, b.y + 2, b.width - 4,
		b.height - 4);
    }
    // The grip lines lie across the direction of movement, so a vertical thumb gets horizontal
    // lines. The inset of 2 keeps them off the frame's two pixels.
    bool vertical = Orient(e->orient) == ZQS_ORIENT_VERTICAL;
    // The size serves directly as the number of lines, one per pixel: at 96 dpi the default 7.5p
    // is 10 lines.
    ClamGrip(win, d, b, Pixels(win, e->gripSize, 9), vertical, 2, border, light);
}

// -sliderlength applies along the orientation and -arrowsize across it. With the table's defaults
// at 96 dpi a horizontal slider asks for 30 by 4, a vertical one for 4 by 30.
void SliderSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    int length = std::max(0, Pixels(win, e->sliderLength, 30));
    int thickness = std::max(0, Pixels(win, e->arrowSize, 12));
    bool vertical = Orient(e->orient) == ZQS_ORIENT_VERTICAL;
    *w = vertical ? thickness : length;
    *h = vertical ? length : thickness;
}

void BarSize(void *clientData, void *record, Zq_Window *win, Zqs_State state, int *w, int *h,
	Zqs_Padding *pad)
{
    // A bar is a slider with one free pixel all round, which BarDraw leaves unpainted. A slider of
    // 30 by 4 becomes a bar of 32 by 6.
    SliderSize(clientData, record, win, state, w, h, pad);
    *w += 2;
    *h += 2;
    *pad = Zqs_UniformPadding(1);
}

void BarDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    Zqs_Box r = Zqs_MakeBox(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    // Three pixels are the least that hold a frame line on each side and one pixel of fill. With
    // the free pixel all round, a bar needs a box of at least 5 by 5 to appear.
    if (r.width < 3 || r.height < 3) {
	return;
    }
    // Without the two inner colours only the outer line is drawn, so the fill below starts one
    // pixel in, not two as on a thumb.
    ClamDrawBorder(win, d, r, Color(win, e->borderColor), nullptr, nullptr);
    if (Zq_3DBorder background = Border(win, e->background)) {
	FillRect(win, d, BorderGC(win, background, ZQ_3D_FLAT_GC), r.x + 1, r.y + 1, r.width - 2,
		r.height - 2);
    }
}

const Zqs_ElementSpec troughSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ScrollbarElement), scrollbarOptions, NoSize, TroughDraw};
const Zqs_ElementSpec thumbSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ScrollbarElement), scrollbarOptions, ThumbSize, ThumbDraw};
// Shares ThumbDraw with the thumb; only the size request is different.
const Zqs_ElementSpec sliderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ScrollbarElement), scrollbarOptions, SliderSize, ThumbDraw};
// Registered under both "bar" and "pbar", so a change here affects the two alike.
const Zqs_ElementSpec barSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ScrollbarElement), scrollbarOptions, BarSize, BarDraw};

/* --- indicators and arrows ----------------------------------------------------------------- */

struct IndicatorElement {
    Tcl_Obj *margin;
    Tcl_Obj *background;
    Tcl_Obj *foreground;
    Tcl_Obj *upperColor;
    Tcl_Obj *lowerColor;
};

const Zqs_ElementOptionSpec indicatorOptions[] = {
	THEME_OPTION(IndicatorElement, "-indicatormargin", ZQ_OPTION_STRING, margin, "1"),
	THEME_OPTION(IndicatorElement, "-indicatorbackground", ZQ_OPTION_COLOR, background, "white"),
	THEME_OPTION(IndicatorElement, "-indicatorforeground", ZQ_OPTION_COLOR, foreground, "black"),
	THEME_OPTION(IndicatorElement, "-upperbordercolor", ZQ_OPTION_COLOR, upperColor, "#9e9a91"),
	THEME_OPTION(IndicatorElement, "-lowerbordercolor", ZQ_OPTION_COLOR, lowerColor, "#cfcdc8"),
	THEME_OPTIONS_END};

// The spec in clientData tells check from radio. Its nominal size is scaled for the window before
// the margins are added, and IndicatorDraw repeats the same scaling so that the glyph fits.
void IndicatorSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *spec = static_cast<const ZqsIndicatorSpec *>(clientData);
    Zqs_Padding m = Padding(win, static_cast<IndicatorElement *>(record)->margin);
    *w = ScaledGlyphSize(win, spec->width) + m.left + m.right;
    *h = ScaledGlyphSize(win, spec->height) + m.top + m.bottom;
}

void IndicatorDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    auto *spec = static_cast<const ZqsIndicatorSpec *>(clientData);
    auto *e = static_cast<IndicatorElement *>(record);
    // The glyph goes to the top left of the box inside the margin and is not centred, so any extra
    // space ends up to the right and below.
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->margin));
    int w = ScaledGlyphSize(win, spec->width), h = ScaledGlyphSize(win, spec->height);
    DrawGlyph(ZqsClamIndicatorImage(win, w, spec->radio, (state & ZQS_STATE_SELECTED) != 0,
		      ColorOr(Color(win, e->upperColor), kBlack), ColorOr(Color(win, e->lowerColor), kWhite),
		      ColorOr(Color(win, e->background), kWhite), ColorOr(Color(win, e->foreground), kBlack)),
	    d, inner.x, inner.y, w, h);
}

const Zqs_ElementSpec indicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(IndicatorElement), indicatorOptions, IndicatorSize,
	IndicatorDraw};

// The padding is passed on as it stands, and the flag to ArrowBoxSize is the only difference from
// ArrowSize. Both element specs draw with the same ArrowDraw.
void FieldArrowSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    ArrowBoxSize(win, e->arrowSize, DirectionOf(clientData), Padding(win, e->arrowPadding), false, w, h);
}

void ArrowSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    ArrowBoxSize(win, e->arrowSize, DirectionOf(clientData), Padding(win, e->arrowPadding), true, w, h);
}

/* A framed box with a chevron centred in it. */
void ArrowDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ScrollbarElement *>(record);
    ClamDrawBorder(win, d, b, Color(win, e->borderColor), Color(win, e->lightColor),
	    Color(win, e->darkColor));
    if (Zq_3DBorder background = Border(win, e->background)) {
	FillRect(win, d, BorderGC(win, background, ZQ_3D_FLAT_GC), b.x + 2, b.y + 2, b.width - 4,
		b.height - 4);
    }
    // The padding counts from the outer edge of the box and so includes the two frame pixels. At
    // 96 dpi the default 2.25p is 3, which leaves one clear pixel inside the frame.
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->arrowPadding));
    Zq_Image glyph = ZqsChevronImage(ZqsArrowCount(e->arrowSize, 4), DirectionOf(clientData),
	    ColorOr(Color(win, e->arrowColor), kBlack), win);
    int iw = 0, ih = 0;
    GlyphSize(glyph, &iw, &ih);
    // Integer division leaves an odd spare pixel to the right of the glyph or below it.
    DrawGlyph(glyph, d, inner.x + (inner.width - iw) / 2, inner.y + (inner.height - ih) / 2);
}

const Zqs_ElementSpec arrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ScrollbarElement), scrollbarOptions, ArrowSize, ArrowDraw};
const Zqs_ElementSpec fieldArrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ScrollbarElement), scrollbarOptions, FieldArrowSize, ArrowDraw};

/* --- tab and client ---------------------------------------------------------------------------- */

struct NotebookElement {
    Tcl_Obj *background;
    Tcl_Obj *borderColor;
    Tcl_Obj *lightColor;
    Tcl_Obj *darkColor;
};

const Zqs_ElementOptionSpec notebookOptions[] = {
	THEME_OPTION(NotebookElement, "-background", ZQ_OPTION_BORDER, background, "#dcdad5"),
	THEME_OPTION(NotebookElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "#9e9a91"),
	THEME_OPTION(NotebookElement, "-lightcolor", ZQ_OPTION_COLOR, lightColor, "#ffffff"),
	THEME_OPTION(NotebookElement, "-darkcolor", ZQ_OPTION_COLOR, darkColor, "#cfcdc8"),
	THEME_OPTIONS_END};

void TabSize(void *, void *, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    *pad = Zqs_UniformPadding(2);
    // The side towards the client area gets no padding, because the tab has no frame line there
    // and its content may reach the joint.
    ZqsZeroClientSide(pad, ZqsTabClientSide(win));
}

/* 1 when this last tab's outer edge runs one pixel further: the row is aligned to its far end. */
int FarEndExtension(Zq_Window *win, int side, Zqs_State state)
{
    // Only the last tab can touch the far end of the row, so all others get no extension.
    if (!(state & ZQS_STATE_LAST)) {
	return 0;
    }
    ZqMainInfo *main = MainInfo(win);
    // Without main window data the tab position counts as west. That matches neither of the far
    // ends tested below, so the answer is then 0.
    int position = main ? main->themedTabPosition & ZQS_STICKY_NESW : ZQS_STICKY_W;
    bool horizontalRow = side == ZQS_STICKY_S || side == ZQS_STICKY_N;
    // The far end is east for a row above or below the client and south for a row beside it. The
    // whole masked position is compared, so a combination of several sides does not count.
    return position == (horizontalRow ? ZQS_STICKY_E : ZQS_STICKY_S) ? 1 : 0;
}

struct TabLines {
    Zqs_Box fill;
    // Each row is one line as x1, y1, x2, y2, in absolute coordinates, ready for Line.
    int border[3][4];
    int light[2][4];
};

/* The fill and the lines of a tab whose client lies on the given side. */
TabLines TabGeometry(Zqs_Box b, int side, int g, int last, int k)
{
    int x = b.x, y = b.y, w = b.width, h = b.height;
    // For any tab but the last, the far border line falls one pixel past the box, where the next
    // tab's first line can cover it. In a box 50 wide at 0 it lies in column 50; the last tab
    // keeps it inside, at 49.
    int wl = w - last, hl = h - last;
    switch (side) {
    case ZQS_STICKY_N:
	return {Zqs_MakeBox(x + 2, y - g, wl - 1, h + g - 2),
		{{x, y + h - 2, x, y - 1}, {x + 1, y + h - 1, x + wl - 1, y + h - 1},
			{x + wl, y + h - 2, x + wl, y - 1 - k}},
		{{x + 1, y + h - 2, x + 1, y - g}, {x + 1, y + h - 2, x + wl - 1, y + h - 2}}};
    // With the client to the right or left the tabs are stacked, so last shortens the height here
    // and not the width.
    case ZQS_STICKY_E:
	return {Zqs_MakeBox(x + 2, y + 2, w + g - 2, hl - 1),
		{{x, y + 1, x, y + hl - 1}, {x + 1, y, x + w, y}, {x + 1, y + hl, x + w + k, y + hl}},
		{{x + 1, y + 1, x + 1, y + hl - 1}, {x + 1, y + 1, x + w + g - 1, y + 1}}};
    case ZQS_STICKY_W:
	return {Zqs_MakeBox(x - g, y + 2, w + g - 2, hl - 1),
		{{x + w - 1, y + 1, x + w - 1, y + hl - 1}, {x + w - 2, y, x - 1, y},
			{x + w - 2, y + hl, x - 1 - k, y + hl}},
		{{x + w - 2, y + 1, x + w - 2, y + hl - 1}, {x + w - 2, y + 1, x - g, y + 1}}};
    // The client lies below; any unexpected side lands here too. For a selected 50 by 20 tab at
    // 0,0 that is not the last, the fill covers columns 2 to 50 and rows 2 to 21, and the right
    // border line runs down column 50 from row 1 to row 20.
    default:
	return {Zqs_MakeBox(x + 2, y + 2, wl - 1, h + g - 2),
		{{x, y + 1, x, y + h}, {x + 1, y, x + wl - 1, y}, {x + wl, y + 1, x + wl, y + h + k}},
		{{x + 1, y + 1, x + 1, y + h + g - 1}, {x + 1, y + 1, x + wl - 1, y + 1}}};
    }
}

void TabDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state)
{
    auto *e = static_cast<NotebookElement *>(record);
    int side = ZqsTabClientSide(win);
    // A selected tab reaches two pixels into the client, the depth of the client's frame, and so
    // opens onto it without a line between them.
    int g = (state & ZQS_STATE_SELECTED) ? 2 : 0, last = (state & ZQS_STATE_LAST) ? 1 : 0;
    TabLines t = TabGeometry(b, side, g, last, FarEndExtension(win, side, state));
    // The fill must come first, since it includes the column or row of the far border line, which
    // is then painted over it.
    Fill3D(win, d, Border(win, e->background), t.fill, 2, ZQ_RELIEF_FLAT);
    if (ZqColor *border = Color(win, e->borderColor)) {
	GC gc = ColorGC(border, d);
	for (const auto &l : t.border) {
	    Line(win, d, gc, l[0], l[1], l[2], l[3]);
	}
    }
    if (ZqColor *light = Color(win, e->lightColor)) {
	GC gc = ColorGC(light, d);
	for (const auto &l : t.light) {
	    Line(win, d, gc, l[0], l[1], l[2], l[3]);
	}
    }
}

void ClientDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<NotebookElement *>(record);
    // Covers the whole box, so the frame has to be drawn afterwards.
    Fill3D(win, d, Border(win, e->background), b, 2, ZQ_RELIEF_FLAT);
    ClamDrawBorder(win, d, b, Color(win, e->borderColor), Color(win, e->lightColor),
	    Color(win, e->darkColor));
}

const Zqs_ElementSpec tabSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(NotebookElement), notebookOptions, TabSize, TabDraw};
const Zqs_ElementSpec clientSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(NotebookElement), notebookOptions, FieldSize, ClientDraw};

struct GripElement {
    Tcl_Obj *lightColor;
    Tcl_Obj *borderColor;
    Tcl_Obj *gripSize;
};

const Zqs_ElementOptionSpec gripOptions[] = {
	THEME_OPTION(GripElement, "-lightcolor", ZQ_OPTION_COLOR, lightColor, "#ffffff"),
	THEME_OPTION(GripElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "#9e9a91"),
	THEME_OPTION(GripElement, "-gripsize", ZQ_OPTION_PIXELS, gripSize, "7.5p"),
	THEME_OPTIONS_END};

// The grips pack a plain 0 or 1 with the helper that arrows use for directions: 1 is the vertical
// grip, and no arrow direction is meant.
bool IsVerticalGrip(void *clientData)
{
    return DirectionOf(clientData) == 1;
}

void GripSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    // Only the dimension along the grip is written, w for hgrip and h for vgrip; the other keeps
    // the caller's value. The default 7.5p is 10 pixels at 96 dpi.
    int size = std::max(0, Pixels(win, static_cast<GripElement *>(record)->gripSize, 0));
    (IsVerticalGrip(clientData) ? *h : *w) = size;
}

void GripDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<GripElement *>(record);
    // The line count comes from the same -gripsize as the requested length, so the lines fill the
    // grip exactly, and ClamGrip cuts the count when the box is shorter. A vertical grip has
    // horizontal lines.
    ClamGrip(win, d, b, Pixels(win, e->gripSize, 0), IsVerticalGrip(clientData), 1,
	    Color(win, e->borderColor), Color(win, e->lightColor));
}

const Zqs_ElementSpec gripSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(GripElement), gripOptions, GripSize, GripDraw};

/* --- registration ------------------------------------------------------------------------------ */

const ZqsIndicatorSpec checkIndicator = {16, 16, 0};
// Only the last value differs from checkIndicator; it selects the round image in IndicatorDraw.
const ZqsIndicatorSpec radioIndicator = {16, 16, 1};

/* The arrow sits outside the field. */
const Zqs_LayoutTemplate clamLayouts[] = {
	{"TCombobox", ZQS_LAYOUT_START},
	{"Combobox.downarrow", ZQS_SIDE_RIGHT | ZQS_STICKY_N | ZQS_STICKY_S},
	{"Combobox.field", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Combobox.padding", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Combobox.textarea", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_LAYOUT_END},
};

/* Registers the theme's elements and layouts, at its first use. */
void FillClamTheme(Tcl_Interp *interp, Zqs_Theme *theme)
{
    // Thumb and slider, and the two kinds of arrow, have separate specs over one record type,
    // while clientData carries the direction or glyph variant. All pointers refer to static
    // objects, so they outlive this table.
    const struct {
	const char *name;
	const Zqs_ElementSpec *spec;
	void *clientData;
    } rows[] = {
	    {"border", &borderSpec, nullptr},
	    {"field", &fieldSpec, nullptr},
	    {"trough", &troughSpec, nullptr},
	    {"thumb", &thumbSpec, nullptr},
	    {"slider", &sliderSpec, nullptr},
	    {"bar", &barSpec, nullptr},
	    {"pbar", &barSpec, nullptr},
	    {"Combobox.field", &comboboxFieldSpec, nullptr},
	    {"Checkbutton.indicator", &indicatorSpec, const_cast<ZqsIndicatorSpec *>(&checkIndicator)},
	    {"Radiobutton.indicator", &indicatorSpec, const_cast<ZqsIndicatorSpec *>(&radioIndicator)},
	    {"uparrow", &arrowSpec, Direction(CHEVRON_UP)},
	    {"downarrow", &arrowSpec, Direction(CHEVRON_DOWN)},
	    {"leftarrow", &arrowSpec, Direction(CHEVRON_LEFT)},
	    {"rightarrow", &arrowSpec, Direction(CHEVRON_RIGHT)},
	    {"arrow", &arrowSpec, Direction(CHEVRON_UP)},
	    {"Spinbox.uparrow", &fieldArrowSpec, Direction(CHEVRON_UP)},
	    {"Spinbox.downarrow", &fieldArrowSpec, Direction(CHEVRON_DOWN)},
	    {"Combobox.downarrow", &fieldArrowSpec, Direction(CHEVRON_DOWN)},
	    {"tab", &tabSpec, nullptr},
	    {"client", &clientSpec, nullptr},
	    {"hgrip", &gripSpec, Direction(0)},
	    {"vgrip", &gripSpec, Direction(1)},
    };
    for (const auto &row : rows) {
	Zqs_RegisterElement(interp, theme, row.name, row.spec, row.clientData);
    }
    // The TCombobox layout names elements registered just above, among them the widened
    // Combobox.field that is drawn to meet the arrow beside it.
    Zqs_RegisterLayouts(theme, clamLayouts);
}

} // namespace

int ZqsClamThemeInit(Tcl_Interp *interp)
{
    // Only passes the callback on, so the elements and the combobox layout are not registered by
    // this call itself.
    return ZqsCreateDeferredTheme(interp, "clam", FillClamTheme);
}
