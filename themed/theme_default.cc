/*
 * theme_default.cc --
 *
 *	The elements of the theme "default", the root of every theme chain:
 *	backgrounds, borders, fields, focus rings, troughs and sliders, bars,
 *	check and radio indicators, chevron arrows, separators, the sizegrip
 *	and notebook tabs. Colours and sizes beyond these element defaults
 *	come from the script library's style settings.
 *
 *	Sections: backgrounds and borders; field, focus, padding; trough,
 *	thumb, slider, bar; indicators and arrows; separators and sizegrip;
 *	tab and client; registration.
 */

#include "themes.h"
#include "draw_cache.h"
#include "element.h"
#include "glyphs.h"
#include "theme_draw.h"
#include "window.h"
#include "widget_utils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace themedraw;

namespace {

#define OPTION THEME_OPTION
#define OPTIONS_END THEME_OPTIONS_END

/* --- backgrounds and borders ----------------------------------------------- */

struct BackgroundElement {
    // Shared by the background and fill elements, which take the same option and differ only in
    // the area they paint.
    Tcl_Obj *background;
};

// Each row gives the record type, the option name, the value type, the record member that receives
// the value and the default text. The size and draw procedures receive that record as their void
// pointer and cast it back, so a spec, its option table and its procedures must agree on one
// struct.
const Zqs_ElementOptionSpec backgroundOptions[] = {
	OPTION(BackgroundElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTIONS_END};

// Ignores its box and paints from 0,0 over the full width and height of the window, so it has to
// run before anything it should lie beneath. When the colour gives no border, nothing is painted.
void BackgroundDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box, Zqs_State)
{
    auto *e = static_cast<BackgroundElement *>(record);
    if (Zq_3DBorder border = Border(win, e->background)) {
	FillRect(win, d, BorderGC(win, border, ZQ_3D_FLAT_GC), 0, 0, Zq_Width(win),
		Zq_Height(win));
    }
}

// The counterpart of BackgroundDraw that stays inside the box the layout assigned.
void FillDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<BackgroundElement *>(record);
    if (Zq_3DBorder border = Border(win, e->background)) {
	FillRect(win, d, BorderGC(win, border, ZQ_3D_FLAT_GC), b.x, b.y, b.width, b.height);
    }
}

/* The key changes exactly when the border resolved for the window changes. */
void BackgroundRedrawKey(void *, void *record, Zq_Window *win, Zqs_Box, Zqs_State, int key[2])
{
    auto *e = static_cast<BackgroundElement *>(record);
    // The border is resolved again here, just as the draw procedures do it, so the key follows
    // what a redraw would use. A null border gives 0 in the second slot.
    auto handle = reinterpret_cast<uintptr_t>(Border(win, e->background));
    key[0] = 1;
    // Drops the low four bits of the address and keeps the next 32, so a handle of 0x12340 becomes
    // 0x1234.
    key[1] = static_cast<int>(static_cast<uint32_t>(handle / 16));
}

const Zqs_ElementSpec backgroundSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(BackgroundElement), backgroundOptions, NoSize, BackgroundDraw};
const Zqs_ElementSpec fillSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(BackgroundElement), backgroundOptions, NoSize, FillDraw};

struct BorderElement {
    Tcl_Obj *background;
    Tcl_Obj *borderWidth;
    Tcl_Obj *relief;
};

const Zqs_ElementOptionSpec borderOptions[] = {
	OPTION(BorderElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTION(BorderElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "1"),
	OPTION(BorderElement, "-relief", ZQ_OPTION_RELIEF, relief, "flat"),
	OPTIONS_END};

// Reserves the border width even for a flat relief, where BorderDraw paints nothing. Changing the
// relief therefore does not move the content.
void BorderSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    *pad = Uniform(Pixels(win, static_cast<BorderElement *>(record)->borderWidth, 1));
}

void BorderDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<BorderElement *>(record);
    int bw = Pixels(win, e->borderWidth, 1);
    int relief = Relief(e->relief, ZQ_RELIEF_FLAT);
    // Flat relief or a width of zero or less leaves the box untouched; the interior colour is left
    // to other elements.
    if (relief != ZQ_RELIEF_FLAT && bw > 0) {
	Draw3D(win, d, Border(win, e->background), b.x, b.y, b.width, b.height, bw, relief);
    }
}

const Zqs_ElementSpec borderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(BorderElement), borderOptions, BorderSize, BorderDraw};

/* --- field, focus, padding ---------------------------------------------------- */

struct FieldElement {
    Tcl_Obj *fieldBackground;
    Tcl_Obj *borderWidth;
    Tcl_Obj *focusWidth;
    Tcl_Obj *focusColor;
};

const Zqs_ElementOptionSpec fieldOptions[] = {
	OPTION(FieldElement, "-fieldbackground", ZQ_OPTION_BORDER, fieldBackground, "white"),
	OPTION(FieldElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "1"),
	OPTION(FieldElement, "-focuswidth", ZQ_OPTION_PIXELS, focusWidth, "2"),
	OPTION(FieldElement, "-focuscolor", ZQ_OPTION_COLOR, focusColor, "#4a6984"),
	OPTIONS_END};

// The state is not consulted, so the content stays in place when focus comes and goes. A positive
// focus width replaces a border thinner than two pixels: the defaults, border 1 and focus 2, give
// a padding of 2, while a border of 3 gives 3 and a focus width of 0 gives the plain border width.
void FieldSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    auto *e = static_cast<FieldElement *>(record);
    int bw = Pixels(win, e->borderWidth, 1), fw = Pixels(win, e->focusWidth, 2);
    *pad = Uniform(fw > 0 && bw < 2 ? fw : bw);
}

/* The focus ring of a field: two pixels with the corners left out, then the interior. */
void FieldFocusRing(Zq_Window *win, Drawable d, Zq_3DBorder field, GC ring, Zqs_Box b)
{
    int x = b.x, y = b.y, w = b.width, h = b.height;
    // The outer pixel row starts and ends one pixel short of the corners, which gives the ring its
    // rounded look. In a 10 by 10 box at 0,0 the top edge runs from (1,0) to (8,0).
    Line(win, d, ring, x + 1, y, x + w - 2, y);
    Line(win, d, ring, x + 1, y + h - 1, x + w - 2, y + h - 1);
    Line(win, d, ring, x, y + 1, x, y + h - 2);
    Line(win, d, ring, x + w - 1, y + 1, x + w - 1, y + h - 2);
    // The second ring lies one pixel further in, from (1,1) to (8,8) in the same box, and the
    // separate point covers its bottom-right corner.
    OutlineCorners(win, d, ring, x + 1, y + 1, x + w - 2, y + h - 2);
    Point(win, d, ring, x + w - 2, y + h - 2);
    if (field) {
	// Two ring pixels on either side take four off each dimension, so the 10 by 10 box keeps a 6
	// by 6 interior at (2,2). Without a field border the ring is drawn alone.
	FillRect(win, d, BorderGC(win, field, ZQ_3D_FLAT_GC), x + 2, y + 2, w - 4, h - 4);
    }
}

void FieldDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state)
{
    auto *e = static_cast<FieldElement *>(record);
    Zq_3DBorder field = Border(win, e->fieldBackground);
    int bw = Pixels(win, e->borderWidth, 1), fw = Pixels(win, e->focusWidth, 2);
    ZqColor *ring = Color(win, e->focusColor);
    // The ring needs focus, a positive width and a resolved colour. If one of them is missing, the
    // field gets its ordinary sunken border.
    if ((state & ZQS_STATE_FOCUS) && fw > 0 && ring) {
	GC gc = ColorGC(ring, d);
	// Any focus width from 2 up takes this branch and paints the same two-pixel ring, which
	// replaces the sunken border altogether. The box must be at least 2 by 2 for the ring's
	// coordinates to make sense.
	if (fw >= 2 && b.width >= 2 && b.height >= 2) {
	    FieldFocusRing(win, d, field, gc, b);
	} else {
	    // The one-pixel variant keeps the normal field and traces its outermost pixels. The fill
	    // has to come first, or it would paint over the outline.
	    Fill3D(win, d, field, b, bw, ZQ_RELIEF_SUNKEN);
	    OutlineCorners(win, d, gc, b.x, b.y, b.x + b.width - 1, b.y + b.height - 1);
	    Point(win, d, gc, b.x + b.width - 1, b.y + b.height - 1);
	}
	return;
    }
    Fill3D(win, d, field, b, bw, ZQ_RELIEF_SUNKEN);
}

const Zqs_ElementSpec fieldSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(FieldElement), fieldOptions, FieldSize, FieldDraw};

struct FocusElement {
    Tcl_Obj *focusColor;
    Tcl_Obj *focusThickness;
    Tcl_Obj *focusSolid;
};

const Zqs_ElementOptionSpec focusOptions[] = {
	OPTION(FocusElement, "-focuscolor", ZQ_OPTION_COLOR, focusColor, "black"),
	OPTION(FocusElement, "-focusthickness", ZQ_OPTION_PIXELS, focusThickness, "1"),
	OPTION(FocusElement, "-focussolid", ZQ_OPTION_BOOLEAN, focusSolid, "0"),
	OPTIONS_END};

// Space for the ring is reserved whether or not the widget has focus, so gaining focus causes no
// shift in the layout.
void FocusSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    *pad = Uniform(Pixels(win, static_cast<FocusElement *>(record)->focusThickness, 0));
}

/*
 * The ring is drawn with a graphics context shared through the GC cache.
 * The dotted ring asks for one that already carries the one-pixel dashes,
 * so drawing the dots changes nothing that other users of a plain
 * foreground GC would see.
 */
void FocusDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state)
{
    auto *e = static_cast<FocusElement *>(record);
    ZqColor *color = Color(win, e->focusColor);
    if (!(state & ZQS_STATE_FOCUS) || color == nullptr) {
	return;
    }
    int t = Pixels(win, e->focusThickness, 0);
    // A thickness of 0, or a negative one, still draws a one-pixel ring, although FocusSize
    // reserves that raw thickness as padding. The value matters for the solid ring; the dotted one
    // has a fixed line width of 1.
    t = t < 2 ? 1 : t;
    bool solid = Boolean(e->focusSolid, false);
    XGCValues values{};
    values.foreground = XColorOf(color)->pixel;
    unsigned long mask = GCForeground;
    // In X a single dash value stands for both the drawn and the skipped length, so 1 gives
    // alternating pixels. The mask bits must match the fields set here, because fields without a
    // bit are ignored.
    if (!solid) {
	values.line_width = 1;
	values.line_style = LineOnOffDash;
	values.dash_offset = 0;
	values.dashes = 1;
	mask |= GCLineWidth | GCLineStyle | GCDashOffset | GCDashList;
    }
    GC gc = Zq_GetGC(win, mask, &values);
    if (solid) {
	// The four bars must not overlap or get a negative length, so a box too small for two
	// thicknesses in either direction gets no ring. With t = 2 in a 10 by 8 box, the top and
	// bottom bars are 10 by 2 and the side bars fill the 4 rows between them.
	if (2 * t <= b.width && 2 * t <= b.height) {
	    FillRect(win, d, gc, b.x, b.y, b.width, t);
	    FillRect(win, d, gc, b.x, b.y + b.height - t, b.width, t);
	    FillRect(win, d, gc, b.x, b.y + t, t, b.height - 2 * t);
	    FillRect(win, d, gc, b.x + b.width - t, b.y + t, t, b.height - 2 * t);
	}
    } else {
	ZqDrawDottedRect(Zq_Display(win), d, gc, b.x, b.y, b.width, b.height);
    }
    // Gives back the GC obtained above. Every path that reaches Zq_GetGC also ends here, and the
    // early return lies before it.
    Zq_FreeGC(Zq_Display(win), gc);
}

const Zqs_ElementSpec focusSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(FocusElement), focusOptions, FocusSize, FocusDraw};

/*
 * The last -padding the element parsed: the value object (one reference
 * held, so its text cannot change) and the screen its distances were
 * converted for. Widgets of one style share the value object, so one
 * parse serves them all; another value, whether from a widget, a state
 * map, another style or another theme, is parsed afresh.
 */
struct PaddingMemo {
    // Null means that nothing is remembered yet. Otherwise this struct owns one reference, which
    // also keeps the address from being reused by another value while it serves as the key.
    Tcl_Obj *value;
    Screen *screen;
    // The size in pixels and in millimetres is kept beside the screen pointer because together
    // they give the resolution behind distances such as 2.25p. If either changes, the stored
    // pixels are out of date even though the pointer is the same.
    int screenWidth;
    int screenWidthMM;
    Zqs_Padding padding;
};

struct PaddingElement {
    Tcl_Obj *padding;
    Tcl_Obj *relief;
    Tcl_Obj *shiftRelief;
    // MemoPadding reads the value pointer before anything here has written it, so the record has
    // to start out zeroed.
    PaddingMemo memo; /* kept in the class's record between calls */
};

// The memo member has no row because it is working state of the element, not an option value.
const Zqs_ElementOptionSpec paddingOptions[] = {
	OPTION(PaddingElement, "-padding", ZQ_OPTION_STRING, padding, "0"),
	OPTION(PaddingElement, "-relief", ZQ_OPTION_RELIEF, relief, "flat"),
	OPTION(PaddingElement, "-shiftrelief", ZQ_OPTION_PIXELS, shiftRelief, "0"),
	OPTIONS_END};

// Releases the reference held by the memo. Clearing the pointer makes a second call harmless and
// lets MemoPadding start again from an empty memo. ZqsDefaultRecordCleanup hands this procedure
// out for the padding spec.
void PaddingRecordCleanup(void *record)
{
    PaddingMemo &memo = static_cast<PaddingElement *>(record)->memo;
    if (memo.value) {
	Tcl_DecrRefCount(memo.value);
	memo.value = nullptr;
    }
}

/* The parsed -padding: the kept one when it was parsed from the same object for the same screen. */
Zqs_Padding MemoPadding(PaddingMemo &memo, Zq_Window *win, Tcl_Obj *value)
{
    // Without a value there is nothing to key on, and without a window there is no screen, so the
    // memo is bypassed and left as it was.
    if (value == nullptr || win == nullptr) {
	return Padding(win, value);
    }
    Screen *screen = Zq_Screen(win);
    // The value is compared by address, not by text. Two objects with equal text therefore miss
    // the memo and are parsed again, which costs time but gives the same padding.
    if (memo.value == value && memo.screen == screen
	    && memo.screenWidth == WidthOfScreen(screen)
	    && memo.screenWidthMM == WidthMMOfScreen(screen)) {
	return memo.padding;
    }
    // The new reference is taken before the old one is dropped. When only the screen changed, both
    // are the same object, and dropping first could free it just before it is parsed.
    Tcl_IncrRefCount(value);
    if (memo.value) {
	Tcl_DecrRefCount(memo.value);
    }
    // The padding is parsed while the right-hand side is being built, so the memo is overwritten
    // in one step with a key and a result that belong together.
    memo = {value, screen, WidthOfScreen(screen), WidthMMOfScreen(screen), Padding(win, value)};
    return memo.padding;
}

void PaddingSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    auto *e = static_cast<PaddingElement *>(record);
    // A negative shift counts as 0 and a huge one is cut to kMaxDistance before it is combined
    // with the padding and the relief.
    int shift = std::clamp(Pixels(win, e->shiftRelief, 0), 0, kMaxDistance);
    *pad = Zqs_RelievePadding(
	    MemoPadding(e->memo, win, e->padding), Relief(e->relief, ZQ_RELIEF_FLAT), shift);
}

const Zqs_ElementSpec paddingSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(PaddingElement), paddingOptions, PaddingSize, NoDraw};

/* --- trough, thumb, slider, bar ------------------------------------------------ */

struct TroughElement {
    // Filled from -troughborderwidth, and the relief and colour likewise from options with a
    // trough prefix. A plain -borderwidth or -relief in the style does not reach the trough.
    Tcl_Obj *borderWidth;
    Tcl_Obj *relief;
    Tcl_Obj *color;
    Tcl_Obj *grooveWidth;
    Tcl_Obj *orient;
};

const Zqs_ElementOptionSpec troughOptions[] = {
	OPTION(TroughElement, "-troughborderwidth", ZQ_OPTION_PIXELS, borderWidth, "1"),
	OPTION(TroughElement, "-troughrelief", ZQ_OPTION_RELIEF, relief, "sunken"),
	OPTION(TroughElement, "-troughcolor", ZQ_OPTION_BORDER, color, "#d9d9d9"),
	OPTION(TroughElement, "-groovewidth", ZQ_OPTION_PIXELS, grooveWidth, "-1"),
	OPTION(TroughElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	OPTIONS_END};

void TroughSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    auto *e = static_cast<TroughElement *>(record);
    // With a positive groove width the padding is left as the caller set it, so the content may
    // use the full box across the narrow groove. The default of -1 takes this branch and reserves
    // the border.
    if (Pixels(win, e->grooveWidth, -1) <= 0) {
	*pad = Uniform(Pixels(win, e->borderWidth, 1));
    }
}

/*
 * Draws the trough, narrowed to a groove across the box when -groovewidth
 * fits. The application record always gets this trough's groove: its
 * inner box, or an empty box when no groove is drawn, so that a slider
 * drawn next never fills from a groove another widget drew earlier.
 */
void TroughDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<TroughElement *>(record);
    int bw = Pixels(win, e->borderWidth, 1), gw = Pixels(win, e->grooveWidth, -1);
    ZqMainInfo::ZqThemedTroughBox groove{0, 0, 0, 0};
    // The groove must be narrower than the box in both directions; otherwise the full box is drawn
    // as the trough and the recorded groove stays empty.
    if (gw > 0 && gw < b.height && gw < b.width) {
	if (Orient(e->orient) == ZQS_ORIENT_VERTICAL) {
	    b.x += (b.width - gw) / 2;
	    b.width = gw;
	} else {
	    // Centres the groove across the box. For a horizontal box of 100 by 20 at 0,0 with a
	    // groove width of 4, y becomes 8 and the height 4; with a border of 1 the recorded inner
	    // box is then 98 by 2 at (1,9).
	    b.y += (b.height - gw) / 2;
	    b.height = gw;
	}
	groove = {b.x + bw, b.y + bw, std::max(0, b.width - 2 * bw), std::max(0, b.height - 2 * bw)};
    }
    // Stored on the application record because the slider is a separate element with its own
    // record. This is how FillGrooveToSlider learns where the groove lies.
    if (ZqMainInfo *main = MainInfo(win)) {
	main->themedTroughBox = groove;
    }
    Bevel(win, d, Border(win, e->color), b, bw, Relief(e->relief, ZQ_RELIEF_SUNKEN));
}

const Zqs_ElementSpec troughSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(TroughElement), troughOptions, TroughSize, TroughDraw};

struct ThumbElement {
    Tcl_Obj *orient;
    Tcl_Obj *width;
    Tcl_Obj *relief;
    Tcl_Obj *background;
    Tcl_Obj *borderWidth;
};

const Zqs_ElementOptionSpec thumbOptions[] = {
	OPTION(ThumbElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	OPTION(ThumbElement, "-width", ZQ_OPTION_PIXELS, width, "6.75p"),
	OPTION(ThumbElement, "-relief", ZQ_OPTION_RELIEF, relief, "raised"),
	OPTION(ThumbElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTION(ThumbElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "1"),
	OPTIONS_END};

// The configured width applies across the direction of travel, and 10 pixels is the requested
// length along it. A vertical thumb of width 9 asks for 9 by 10, a horizontal one for 10 by 9.
void ThumbSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    auto *e = static_cast<ThumbElement *>(record);
    int width = std::max(0, Pixels(win, e->width, 0));
    bool vertical = Orient(e->orient) == ZQS_ORIENT_VERTICAL;
    *w = vertical ? width : 10;
    *h = vertical ? 10 : width;
}

// Fills whatever box it is handed, so a layout can stretch the thumb well beyond the 10 pixels
// requested by ThumbSize.
void ThumbDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ThumbElement *>(record);
    Bevel(win, d, Border(win, e->background), b, Pixels(win, e->borderWidth, 1),
	    Relief(e->relief, ZQ_RELIEF_RAISED));
}

const Zqs_ElementSpec thumbSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ThumbElement), thumbOptions, ThumbSize, ThumbDraw};

struct SliderElement {
    Tcl_Obj *innerColor;
    Tcl_Obj *outerColor;
    Tcl_Obj *borderColor;
    Tcl_Obj *orient;
};

const Zqs_ElementOptionSpec sliderOptions[] = {
	OPTION(SliderElement, "-innercolor", ZQ_OPTION_COLOR, innerColor, "#4a6984"),
	OPTION(SliderElement, "-outercolor", ZQ_OPTION_COLOR, outerColor, "#ffffff"),
	OPTION(SliderElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "#c3c3c3"),
	OPTION(SliderElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	OPTIONS_END};

// The base size of 16 must match the one in SliderDraw, or the image would not fit the space
// requested for it.
void SliderSize(void *, void *, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    *w = *h = ScaledGlyphSize(win, 16);
}

/* Fills the groove of the trough drawn last up to the slider's centre (never backwards). */
void FillGrooveToSlider(Zq_Window *win, Drawable d, ZqColor *inner, Zqs_Box b, int size,
	bool vertical)
{
    ZqMainInfo *main = MainInfo(win);
    if (main == nullptr || inner == nullptr) {
	return;
    }
    // Holds the groove of the latest trough drawn in this application, so the trough has to be
    // drawn directly before its slider.
    const auto &g = main->themedTroughBox;
    GC gc = ColorGC(inner, d);
    if (vertical) {
	// Worked out in 64 bits because the sum of coordinates could overflow an int; the clamp then
	// brings it back into range. A slider left of or above the groove start gives a negative
	// length, which becomes 0.
	int64_t fill = int64_t{size / 2} + b.y - g.y;
	FillRect(win, d, gc, g.x, g.y, g.width, static_cast<int>(std::clamp<int64_t>(fill, 0, kMaxDistance)));
    } else {
	// For a slider of size 16 at x = 50 and a groove starting at x = 1, the fill is 8 + 50 - 1 =
	// 57 pixels, which ends at the slider's centre, x = 58.
	int64_t fill = int64_t{size / 2} + b.x - g.x;
	FillRect(win, d, gc, g.x, g.y, static_cast<int>(std::clamp<int64_t>(fill, 0, kMaxDistance)), g.height);
    }
}

void SliderDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<SliderElement *>(record);
    int size = ScaledGlyphSize(win, 16);
    ZqColor *inner = Color(win, e->innerColor);
    // The groove is filled before the slider image goes on top, so the end of the fill is hidden
    // beneath the slider. If the inner colour is missing, the fill is skipped, while the image
    // falls back to black.
    FillGrooveToSlider(win, d, inner, b, size, Orient(e->orient) == ZQS_ORIENT_VERTICAL);
    DrawGlyph(ZqsDefaultSliderImage(win, size, ColorOr(inner, kBlack),
		      ColorOr(Color(win, e->outerColor), kWhite), ColorOr(Color(win, e->borderColor), kBlack)),
	    d, b.x, b.y, size, size);
}

const Zqs_ElementSpec sliderSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SliderElement), sliderOptions, SliderSize, SliderDraw};

struct PbarElement {
    Tcl_Obj *orient;
    Tcl_Obj *thickness;
    Tcl_Obj *barSize;
    // Set by -pbarrelief, not -relief, so a relief given for the surrounding widget leaves the bar
    // raised.
    Tcl_Obj *relief;
    Tcl_Obj *borderWidth;
    Tcl_Obj *background;
};

const Zqs_ElementOptionSpec pbarOptions[] = {
	OPTION(PbarElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	OPTION(PbarElement, "-thickness", ZQ_OPTION_PIXELS, thickness, "15"),
	OPTION(PbarElement, "-barsize", ZQ_OPTION_PIXELS, barSize, "30"),
	OPTION(PbarElement, "-pbarrelief", ZQ_OPTION_RELIEF, relief, "raised"),
	OPTION(PbarElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "1"),
	OPTION(PbarElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTIONS_END};

// Adds the border on both sides to the thickness and the bar size, and swaps the two for a
// vertical bar. The defaults give 32 by 17 pixels when horizontal: 30 + 2 long and 15 + 2 thick.
// Negative settings count as 0.
void PbarSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    auto *e = static_cast<PbarElement *>(record);
    int bw = std::max(0, Pixels(win, e->borderWidth, 1));
    int thickness = std::max(0, Pixels(win, e->thickness, 15));
    int barSize = std::max(0, Pixels(win, e->barSize, 30));
    bool vertical = Orient(e->orient) == ZQS_ORIENT_VERTICAL;
    *w = 2 * bw + (vertical ? thickness : barSize);
    *h = 2 * bw + (vertical ? barSize : thickness);
}

// Paints the whole box it is given. The thickness and bar size play no part here; they only shape
// the size request.
void PbarDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<PbarElement *>(record);
    Fill3D(win, d, Border(win, e->background), b, Pixels(win, e->borderWidth, 1),
	    Relief(e->relief, ZQ_RELIEF_RAISED));
}

const Zqs_ElementSpec pbarSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(PbarElement), pbarOptions, PbarSize, PbarDraw};

/* --- indicators and arrows --------------------------------------------------------- */

struct IndicatorElement {
    Tcl_Obj *background;
    Tcl_Obj *foreground;
    Tcl_Obj *borderColor;
    Tcl_Obj *margin;
};

const Zqs_ElementOptionSpec indicatorOptions[] = {
	OPTION(IndicatorElement, "-indicatorbackground", ZQ_OPTION_COLOR, background, "#ffffff"),
	OPTION(IndicatorElement, "-indicatorforeground", ZQ_OPTION_COLOR, foreground, "#ffffff"),
	OPTION(IndicatorElement, "-bordercolor", ZQ_OPTION_COLOR, borderColor, "#888888"),
	OPTION(IndicatorElement, "-indicatormargin", ZQ_OPTION_STRING, margin, "0 1.5p 3p 1.5p"),
	OPTIONS_END};

// One implementation serves check and radio indicators; the client data is the ZqsIndicatorSpec
// chosen at registration. The margin is part of the requested size, not returned as padding, so
// IndicatorDraw has to take it off again.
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
    // Undoes the margin that IndicatorSize added. The image goes at the top left of what remains
    // and is not centred, so extra space in the box ends up to its right and below.
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->margin));
    int w = ScaledGlyphSize(win, spec->width), h = ScaledGlyphSize(win, spec->height);
    // The alternate state is tested first and wins when the selected flag is set as well.
    int kind = (state & ZQS_STATE_ALTERNATE) ? ZQS_INDICATOR_ALTERNATE
	    : (state & ZQS_STATE_SELECTED)   ? ZQS_INDICATOR_SELECTED
					     : ZQS_INDICATOR_OFF;
    DrawGlyph(ZqsDefaultIndicatorImage(win, w, spec->radio, kind,
		      ColorOr(Color(win, e->background), kWhite), ColorOr(Color(win, e->foreground), kWhite),
		      ColorOr(Color(win, e->borderColor), kBlack)),
	    d, inner.x, inner.y, w, h);
}

const Zqs_ElementSpec indicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(IndicatorElement), indicatorOptions, IndicatorSize,
	IndicatorDraw};

struct MenuIndicatorElement {
    Tcl_Obj *arrowSize;
    Tcl_Obj *arrowColor;
    Tcl_Obj *arrowPadding;
};

const Zqs_ElementOptionSpec menuIndicatorOptions[] = {
	OPTION(MenuIndicatorElement, "-arrowsize", ZQ_OPTION_PIXELS, arrowSize, "5"),
	OPTION(MenuIndicatorElement, "-arrowcolor", ZQ_OPTION_COLOR, arrowColor, "black"),
	OPTION(MenuIndicatorElement, "-arrowpadding", ZQ_OPTION_STRING, arrowPadding, "2.25p"),
	OPTIONS_END};

void MenuIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<MenuIndicatorElement *>(record);
    // Writes the bare chevron size into w and h, so the padding must be added afterwards. The
    // direction is fixed to down here and in MenuIndicatorDraw; the client data is not read.
    ZqsArrowSize(ZqsArrowCount(e->arrowSize, 5), CHEVRON_DOWN, win, w, h);
    Zqs_Padding p = Padding(win, e->arrowPadding);
    *w += p.left + p.right;
    *h += p.top + p.bottom;
}

void MenuIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<MenuIndicatorElement *>(record);
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->arrowPadding));
    // Uses the same count, preset and direction as MenuIndicatorSize, so that the image matches
    // the space reserved for it.
    DrawGlyph(ZqsChevronImage(ZqsArrowCount(e->arrowSize, 5), CHEVRON_DOWN,
		      ColorOr(Color(win, e->arrowColor), kBlack), win),
	    d, inner.x, inner.y);
}

const Zqs_ElementSpec menuIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(MenuIndicatorElement), menuIndicatorOptions,
	MenuIndicatorSize, MenuIndicatorDraw};

// Shared by the general arrows and the field arrows of spinboxes and comboboxes. The direction is
// not an option: it arrives as client data from the registration table.
struct ArrowElement {
    Tcl_Obj *arrowSize;
    Tcl_Obj *arrowColor;
    Tcl_Obj *arrowPadding;
    Tcl_Obj *background;
    Tcl_Obj *borderWidth;
    Tcl_Obj *relief;
};

const Zqs_ElementOptionSpec arrowOptions[] = {
	OPTION(ArrowElement, "-arrowsize", ZQ_OPTION_PIXELS, arrowSize, "4"),
	OPTION(ArrowElement, "-arrowcolor", ZQ_OPTION_COLOR, arrowColor, "black"),
	OPTION(ArrowElement, "-arrowpadding", ZQ_OPTION_STRING, arrowPadding, "2.25p"),
	OPTION(ArrowElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTION(ArrowElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "1"),
	OPTION(ArrowElement, "-relief", ZQ_OPTION_RELIEF, relief, "raised"),
	OPTIONS_END};

// Differs from ArrowSize only in the flag passed to ArrowBoxSize. Both request the padding as part
// of the size, and the draw procedures subtract it again.
void FieldArrowSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<ArrowElement *>(record);
    ArrowBoxSize(win, e->arrowSize, DirectionOf(clientData), Padding(win, e->arrowPadding), false, w, h);
}

void ArrowSize(void *clientData, void *record, Zq_Window *win, Zqs_State, int *w, int *h,
	Zqs_Padding *)
{
    auto *e = static_cast<ArrowElement *>(record);
    ArrowBoxSize(win, e->arrowSize, DirectionOf(clientData), Padding(win, e->arrowPadding), true, w, h);
}

void ArrowDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<ArrowElement *>(record);
    // The button face is drawn over the full box first, padding included, and the chevron then
    // goes on top.
    Bevel(win, d, Border(win, e->background), b, Pixels(win, e->borderWidth, 1),
	    Relief(e->relief, ZQ_RELIEF_RAISED));
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->arrowPadding));
    Zq_Image glyph = ZqsChevronImage(ZqsArrowCount(e->arrowSize, 4), DirectionOf(clientData),
	    ColorOr(Color(win, e->arrowColor), kBlack), win);
    int iw = 0, ih = 0;
    GlyphSize(glyph, &iw, &ih);
    // Centres by the size of the actual image in both directions, so a stretched button keeps its
    // chevron in the middle. An 8-pixel image in a 20-pixel inner width starts 6 pixels in.
    DrawGlyph(glyph, d, inner.x + (inner.width - iw) / 2, inner.y + (inner.height - ih) / 2);
}

void FieldArrowDraw(void *clientData, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    auto *e = static_cast<ArrowElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    Fill3D(win, d, border, b, Pixels(win, e->borderWidth, 1), Relief(e->relief, ZQ_RELIEF_RAISED));
    if (border) {
	// A dark line down the left edge divides the arrow from the field next to it. It starts one
	// row below the top and must follow Fill3D, which paints over that column.
	Line(win, d, BorderGC(win, border, ZQ_3D_DARK_GC), b.x, b.y + 1, b.x, b.y + b.height - 1);
    }
    Zqs_Box inner = Zqs_PadBox(b, Padding(win, e->arrowPadding));
    Zq_Image glyph = ZqsChevronImage(ZqsArrowCount(e->arrowSize, 4), DirectionOf(clientData),
	    ColorOr(Color(win, e->arrowColor), kBlack), win);
    int iw = 0, ih = 0;
    GlyphSize(glyph, &iw, &ih);
    // Centred vertically only; horizontally the chevron starts at the left padding, unlike in
    // ArrowDraw.
    DrawGlyph(glyph, d, inner.x, inner.y + (inner.height - ih) / 2);
}

const Zqs_ElementSpec arrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ArrowElement), arrowOptions, ArrowSize, ArrowDraw};
const Zqs_ElementSpec fieldArrowSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(ArrowElement), arrowOptions, FieldArrowSize, FieldArrowDraw};

/* --- separators and sizegrip --------------------------------------------------------- */

struct SeparatorElement {
    // Read by SeparatorDraw alone. The two fixed variants share this record and its option table
    // but ignore the orientation.
    Tcl_Obj *orient;
    Tcl_Obj *background;
};

const Zqs_ElementOptionSpec separatorOptions[] = {
	OPTION(SeparatorElement, "-orient", ZQ_OPTION_STRING, orient, "horizontal"),
	OPTION(SeparatorElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTIONS_END};

// Two pixels make room for one dark and one light line side by side.
void SeparatorSize(void *, void *, Zq_Window *, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    *w = *h = 2;
}

void DrawSeparatorLines(Zq_Window *win, Drawable d, Tcl_Obj *background, Zqs_Box b,
	bool vertical)
{
    Zq_3DBorder border = Border(win, background);
    // Both line colours derive from the border, so without one there is nothing to draw.
    if (border == nullptr) {
	return;
    }
    GC dark = BorderGC(win, border, ZQ_3D_DARK_GC), light = BorderGC(win, border, ZQ_3D_LIGHT_GC);
    if (vertical) {
	// The dark line comes first and the light one sits one pixel to the right, or one pixel below
	// in the horizontal case, which makes the pair look engraved.
	Line(win, d, dark, b.x, b.y, b.x, b.y + b.height);
	Line(win, d, light, b.x + 1, b.y, b.x + 1, b.y + b.height);
    } else {
	Line(win, d, dark, b.x, b.y, b.x + b.width, b.y);
	Line(win, d, light, b.x, b.y + 1, b.x + b.width, b.y + 1);
    }
}

void SeparatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<SeparatorElement *>(record);
    DrawSeparatorLines(win, d, e->background, b, Orient(e->orient) == ZQS_ORIENT_VERTICAL);
}

// The direction is part of the element, so hseparator stays horizontal whatever -orient says.
// VerticalSeparatorDraw does the same for the other direction.
void HorizontalSeparatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    DrawSeparatorLines(win, d, static_cast<SeparatorElement *>(record)->background, b, false);
}

void VerticalSeparatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    DrawSeparatorLines(win, d, static_cast<SeparatorElement *>(record)->background, b, true);
}

const Zqs_ElementSpec separatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SeparatorElement), separatorOptions, SeparatorSize,
	SeparatorDraw};
const Zqs_ElementSpec hseparatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SeparatorElement), separatorOptions, SeparatorSize,
	HorizontalSeparatorDraw};
const Zqs_ElementSpec vseparatorSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SeparatorElement), separatorOptions, SeparatorSize,
	VerticalSeparatorDraw};

struct SizegripElement {
    Tcl_Obj *background;
    Tcl_Obj *gripSize;
};

const Zqs_ElementOptionSpec sizegripOptions[] = {
	OPTION(SizegripElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTION(SizegripElement, "-gripsize", ZQ_OPTION_PIXELS, gripSize, "11.25p"),
	OPTIONS_END};

// The grip is square. A size that is negative or cannot be read requests no space.
void SizegripSize(void *, void *record, Zq_Window *win, Zqs_State, int *w, int *h, Zqs_Padding *)
{
    *w = *h = std::max(0, Pixels(win, static_cast<SizegripElement *>(record)->gripSize, 0));
}

/* Three groups of diagonal lines toward the bottom-right corner. */
void SizegripDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<SizegripElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    if (border == nullptr) {
	return;
    }
    int grip = std::max(0, Pixels(win, e->gripSize, 0));
    // Divides the grip into three equal parts, each with a gap and a group of lines. A grip of 15
    // gives a spacing of 5 - 3 = 2 and a group of 3: two dark lines and one light.
    int spacing = grip / 3 - grip / 5, group = grip / 5;
    // Raises small groups to 2, so that at least one dark line accompanies the light one once the
    // grip reaches 10.
    group = group < 3 ? 2 : group;
    GC dark = BorderGC(win, border, ZQ_3D_DARK_GC), light = BorderGC(win, border, ZQ_3D_LIGHT_GC);
    int x1 = b.x + b.width - 1, y1 = b.y + b.height - 1;
    // The lines run from (a, y1) on the bottom edge to (x1, c) on the right edge. Here and below,
    // a and c move by equal amounts, which keeps them at 45 degrees.
    int a = x1 - spacing, c = y1 - spacing;
    for (int round = 0; round < 3; round++) {
	// Below 10 pixels there is no room for the dark lines, so each round draws the light one
	// alone.
	if (grip >= 10) {
	    for (int i = 0; i < group - 1; i++, a--, c--) {
		Line(win, d, dark, a, y1, x1, c);
	    }
	}
	Line(win, d, light, a, y1, x1, c);
	// Steps over the light line just drawn plus the gap. In a 15 by 15 box at 0,0 the dark lines
	// start at x = 12, 11, then 7, 6, then 2, 1, and the light ones at 10, 5 and 0, so the last
	// line just reaches the left edge.
	a -= spacing + 1;
	c -= spacing + 1;
    }
}

const Zqs_ElementSpec sizegripSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(SizegripElement), sizegripOptions, SizegripSize, SizegripDraw};

/* --- tab and client ------------------------------------------------------------------ */

struct TabElement {
    Tcl_Obj *borderWidth;
    Tcl_Obj *background;
    Tcl_Obj *highlight;
    Tcl_Obj *highlightColor;
};

const Zqs_ElementOptionSpec tabOptions[] = {
	OPTION(TabElement, "-borderwidth", ZQ_OPTION_PIXELS, borderWidth, "1"),
	OPTION(TabElement, "-background", ZQ_OPTION_BORDER, background, "#d9d9d9"),
	OPTION(TabElement, "-highlight", ZQ_OPTION_BOOLEAN, highlight, "0"),
	OPTION(TabElement, "-highlightcolor", ZQ_OPTION_COLOR, highlightColor, "#4a6984"),
	OPTIONS_END};

void TabSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    *pad = Uniform(Pixels(win, static_cast<TabElement *>(record)->borderWidth, 1));
    // No padding is kept on the side that touches the client, because TabFrame draws no line there
    // and the tab is open towards the client.
    ZqsZeroClientSide(pad, ZqsTabClientSide(win));
}

/* The six outline points of a tab whose client lies on the given side. */
void TabOutline(int side, Zqs_Box b, int c, XPoint p[6])
{
    int x = b.x, y = b.y, w = b.width, h = b.height;
    // In every case the points start at one end of the open client side, go round the other three
    // sides and finish at its other end; c is the length cut off the two far corners. TabInset and
    // TabFrame rely on this order.
    switch (side) {
    case ZQS_STICKY_N:
	p[0] = Pt(x, y);
	p[1] = Pt(x, y + h - 1 - c);
	p[2] = Pt(x + c, y + h - 1);
	p[3] = Pt(x + w - 1 - c, y + h - 1);
	p[4] = Pt(x + w - 1, y + h - 1 - c);
	p[5] = Pt(x + w - 1, y);
	break;
    case ZQS_STICKY_E:
	p[0] = Pt(x + w - 1, y);
	p[1] = Pt(x + c, y);
	p[2] = Pt(x, y + c);
	p[3] = Pt(x, y + h - 1 - c);
	p[4] = Pt(x + c, y + h - 1);
	p[5] = Pt(x + w - 1, y + h - 1);
	break;
    case ZQS_STICKY_W:
	p[0] = Pt(x, y);
	p[1] = Pt(x + w - 1 - c, y);
	p[2] = Pt(x + w - 1, y + c);
	p[3] = Pt(x + w - 1, y + h - 1 - c);
	p[4] = Pt(x + w - 1 - c, y + h - 1);
	p[5] = Pt(x, y + h - 1);
	break;
    // The client lies below. A 40 by 20 box at 0,0 with c = 2 gives (0,19), (0,2), (2,0), (37,0),
    // (39,2), (39,19).
    default:
	p[0] = Pt(x, y + h - 1);
	p[1] = Pt(x, y + c);
	p[2] = Pt(x + c, y);
	p[3] = Pt(x + w - 1 - c, y);
	p[4] = Pt(x + w - 1, y + c);
	p[5] = Pt(x + w - 1, y + h - 1);
	break;
    }
}

/* Moves the outline one pixel inward: points 1-2, 3-4 and 5-6 each by their own step. */
void TabInset(int side, XPoint p[6])
{
    // Each pair of points forms one straight edge, so moving both by the same step shifts that
    // edge inward and keeps its direction. In the first row the left edge moves right, the top
    // edge down and the right edge left.
    static const struct {
	short dx, dy;
    } steps[4][3] = {
	    {{1, 0}, {0, 1}, {-1, 0}},	/* s */
	    {{1, 0}, {0, -1}, {-1, 0}}, /* n */
	    {{0, 1}, {1, 0}, {0, -1}},	/* e */
	    {{0, 1}, {-1, 0}, {0, -1}}, /* w */
    };
    // Sides other than north, east and west use row 0, in line with the default case of
    // TabOutline.
    int row = side == ZQS_STICKY_N ? 1 : side == ZQS_STICKY_E ? 2
	    : side == ZQS_STICKY_W			      ? 3
							      : 0;
    for (int i = 0; i < 6; i++) {
	// Adding two shorts yields an int, hence the cast back to the coordinate type of XPoint.
	p[i].x = static_cast<short>(p[i].x + steps[row][i / 2].dx);
	p[i].y = static_cast<short>(p[i].y + steps[row][i / 2].dy);
    }
}

// Draws the frame as bw nested outlines of one pixel each, and none when bw is 0 or less. The
// points in p are moved inward on the way, so the caller must not expect the original outline
// afterwards.
void TabFrame(Zq_Window *win, Drawable d, Zq_3DBorder border, int side, int bw, XPoint p[6])
{
    Display *display = Zq_Display(win);
    GC light = BorderGC(win, border, ZQ_3D_LIGHT_GC), dark = BorderGC(win, border, ZQ_3D_DARK_GC);
    bool longLight = side == ZQS_STICKY_S || side == ZQS_STICKY_E;
    // Light falls on the left and top edges. With the client below or to the right, these are
    // points 0 to 3: four points go to the light line and three to the dark. Otherwise just the
    // first edge is light, giving two points and five. The split point belongs to both lines, so
    // there is no gap.
    int split = longLight ? 3 : 1; /* the point both polylines share */
    for (int round = 0; round < bw; round++) {
	XDrawLines(display, d, light, p, split + 1, CoordModeOrigin);
	XDrawLines(display, d, dark, p + split, 6 - split, CoordModeOrigin);
	TabInset(side, p);
    }
}

void TabHighlight(Zq_Window *win, Drawable d, ZqColor *color, int side, Zqs_Box b, int c)
{
    GC gc = ColorGC(color, d);
    int x = b.x, y = b.y, w = b.width, h = b.height;
    // The band is shortened by c at both ends to stay clear of the cut corners. A tab too small
    // for that would give a negative length, so it gets no highlight.
    if ((side == ZQS_STICKY_E || side == ZQS_STICKY_W) ? h - 2 * c < 0 : w - 2 * c < 0) {
	return;
    }
    // The band is c pixels thick and lies along the edge opposite the client, for example at the
    // top when the client is below.
    switch (side) {
    case ZQS_STICKY_N: FillRect(win, d, gc, x + c, y + h - c, w - 2 * c, c); break;
    case ZQS_STICKY_E: FillRect(win, d, gc, x, y + c, c, h - 2 * c); break;
    case ZQS_STICKY_W: FillRect(win, d, gc, x + w - c, y + c, c, h - 2 * c); break;
    default: FillRect(win, d, gc, x + c, y, w - 2 * c, c); break;
    }
}

void TabDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state)
{
    auto *e = static_cast<TabElement *>(record);
    Zq_3DBorder border = Border(win, e->background);
    if (border == nullptr) {
	return;
    }
    double r = ScreenScaling(win);
    // The corner cut is two pixels at a scaling of 1 and grows with the screen's scaling. The side
    // comes from the application-wide tab placement.
    int c = RoundInt(2 * r), side = ZqsTabClientSide(win);
    bool selected = (state & ZQS_STATE_SELECTED) != 0;
    // A selected tab grows by about one scaled pixel towards the client, so it reaches into the
    // client's border and looks joined to the page. For the west and north sides the origin has to
    // move as well, since the box grows to the left or upwards.
    if (selected) {
	int g = RoundInt(r);
	switch (side) {
	case ZQS_STICKY_W:
	    b.x -= g;
	    b.width += g;
	    break;
	case ZQS_STICKY_E: b.width += g; break;
	case ZQS_STICKY_N:
	    b.y -= g;
	    b.height += g;
	    break;
	default: b.height += g; break;
	}
    }
    XPoint p[6];
    TabOutline(side, b, c, p);
    XPoint fill[6];
    // The fill needs a changed last point, while TabFrame needs the plain outline and moves it, so
    // the two work on separate copies.
    std::copy(p, p + 6, fill);
    // Pushes the last point one pixel further towards the client, beyond the frame outline; the
    // other five points are unchanged.
    switch (side) {
    case ZQS_STICKY_N: fill[5].y = static_cast<short>(fill[5].y - 1); break;
    case ZQS_STICKY_E: fill[5].x = static_cast<short>(fill[5].x + 1); break;
    case ZQS_STICKY_W: fill[5].x = static_cast<short>(fill[5].x - 1); break;
    default: fill[5].y = static_cast<short>(fill[5].y + 1); break;
    }
    // The interior is painted before the frame so that the lines stay visible on top. Convex is a
    // promise to the X server, which need not draw a correct shape if the points break it, so
    // changes to the outline must keep it convex.
    XFillPolygon(Zq_Display(win), d, BorderGC(win, border, ZQ_3D_FLAT_GC), fill, 6, Convex,
	    CoordModeOrigin);
    int bw = Pixels(win, e->borderWidth, 1);
    // Caps the number of nested outlines at the longer side of the box, so an enormous border
    // width cannot keep the drawing loop running.
    TabFrame(win, d, border, side, std::min(bw, std::max(b.width, b.height)), p);
    ZqColor *highlight = Color(win, e->highlightColor);
    // Drawn last, over the frame, and for selected tabs alone. It uses the box already enlarged
    // for the selection.
    if (selected && highlight && Boolean(e->highlight, false)) {
	TabHighlight(win, d, highlight, side, b, c);
    }
}

const Zqs_ElementSpec tabSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(TabElement), tabOptions, TabSize, TabDraw};

// Pads all four sides, unlike TabSize, because the page is framed on every side.
void ClientSize(void *, void *record, Zq_Window *win, Zqs_State, int *, int *, Zqs_Padding *pad)
{
    *pad = Uniform(Pixels(win, static_cast<TabElement *>(record)->borderWidth, 1));
}

// The relief is fixed to raised, which goes with the light and dark edges that TabFrame gives the
// tabs.
void ClientDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<TabElement *>(record);
    Fill3D(win, d, Border(win, e->background), b, Pixels(win, e->borderWidth, 1),
	    ZQ_RELIEF_RAISED);
}

const Zqs_ElementSpec clientSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(TabElement), tabOptions, ClientSize, ClientDraw};

/* --- registration ----------------------------------------------------------------------- */

const ZqsIndicatorSpec checkIndicator = {16, 16, 0};
// The third field selects the round radio shape; the two sizes are given before scaling. These
// specs live as long as the program because registration passes on their addresses.
const ZqsIndicatorSpec radioIndicator = {16, 16, 1};

struct Registration {
    const char *name;
    const Zqs_ElementSpec *spec;
    // Not const, so the indicator rows cast const away. The indicator procedures cast back to a
    // const pointer and just read through it.
    void *clientData;
};

} // namespace

// Matches the spec by address. Padding is the one element here that keeps a reference in its
// record between calls; for other specs the answer is null, meaning there is nothing to release.
ZqsRecordCleanupProc *ZqsDefaultRecordCleanup(const Zqs_ElementSpec *spec)
{
    return spec == &paddingSpec ? PaddingRecordCleanup : nullptr;
}

// Keeps the chevron size between 0 and ZQS_MAX_ARROW_SIZE. The preset stands in when the value
// cannot be used, and it passes through the same clamp; a value of -3 becomes 0.
int ZqsArrowCount(Tcl_Obj *value, int preset)
{
    return std::clamp(Integer(value, preset), 0, ZQS_MAX_ARROW_SIZE);
}

int ZqsTabClientSide(Zq_Window *win)
{
    ZqMainInfo *main = MainInfo(win);
    // Reduces the stored placement to exactly one side. A missing application record, no side or a
    // combination such as north and west all fall through to south, so callers need not handle
    // mixed values.
    switch (main ? main->themedTabPlacement & ZQS_STICKY_NESW : 0) {
    case ZQS_STICKY_W: return ZQS_STICKY_W;
    case ZQS_STICKY_E: return ZQS_STICKY_E;
    case ZQS_STICKY_N: return ZQS_STICKY_N;
    default: return ZQS_STICKY_S;
    }
}

void ZqsZeroClientSide(Zqs_Padding *pad, int side)
{
    switch (side) {
    case ZQS_STICKY_W: pad->left = 0; break;
    case ZQS_STICKY_E: pad->right = 0; break;
    case ZQS_STICKY_N: pad->top = 0; break;
    // Treats any other side as south, which agrees with the fallback of ZqsTabClientSide.
    default: pad->bottom = 0; break;
    }
}

int ZqsDefaultThemeInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    if (theme == nullptr) {
	return TCL_ERROR;
    }
    // These two are registered apart from the table because their classes also need a draw cache
    // mode and BackgroundRedrawKey. That step needs the class pointer, so it is skipped when
    // registration returns null.
    for (const char *name : {"background", "fill"}) {
	// The first letter picks the spec: b for background, anything else for fill. Another name in
	// this list would need a different test.
	const Zqs_ElementSpec *spec = name[0] == 'b' ? &backgroundSpec : &fillSpec;
	if (Zqs_ElementClass *eclass = Zqs_RegisterElement(interp, theme, name, spec, nullptr)) {
	    Zqs_SetElementDrawCache(eclass, ZQS_DRAWCACHE_TRACK, BackgroundRedrawKey);
	}
    }
    // The plain indicator gets the null element, and the entries with a widget class before the
    // dot supply the real ones. The arrow entries share two specs and differ in the direction
    // passed as client data; the name "arrow" points up.
    const Registration rows[] = {
	    {"border", &borderSpec, nullptr},
	    {"field", &fieldSpec, nullptr},
	    {"focus", &focusSpec, nullptr},
	    {"padding", &paddingSpec, nullptr},
	    {"trough", &troughSpec, nullptr},
	    {"thumb", &thumbSpec, nullptr},
	    {"slider", &sliderSpec, nullptr},
	    {"pbar", &pbarSpec, nullptr},
	    {"indicator", &ZqsNullElementSpec, nullptr},
	    {"Checkbutton.indicator", &indicatorSpec, const_cast<ZqsIndicatorSpec *>(&checkIndicator)},
	    {"Radiobutton.indicator", &indicatorSpec, const_cast<ZqsIndicatorSpec *>(&radioIndicator)},
	    {"Menubutton.indicator", &menuIndicatorSpec, Direction(CHEVRON_DOWN)},
	    {"uparrow", &arrowSpec, Direction(CHEVRON_UP)},
	    {"downarrow", &arrowSpec, Direction(CHEVRON_DOWN)},
	    {"leftarrow", &arrowSpec, Direction(CHEVRON_LEFT)},
	    {"rightarrow", &arrowSpec, Direction(CHEVRON_RIGHT)},
	    {"arrow", &arrowSpec, Direction(CHEVRON_UP)},
	    {"Spinbox.uparrow", &fieldArrowSpec, Direction(CHEVRON_UP)},
	    {"Spinbox.downarrow", &fieldArrowSpec, Direction(CHEVRON_DOWN)},
	    {"Combobox.downarrow", &fieldArrowSpec, Direction(CHEVRON_DOWN)},
	    {"separator", &separatorSpec, nullptr},
	    {"hseparator", &hseparatorSpec, nullptr},
	    {"vseparator", &vseparatorSpec, nullptr},
	    {"sizegrip", &sizegripSpec, nullptr},
	    {"tab", &tabSpec, nullptr},
	    {"client", &clientSpec, nullptr},
    };
    for (const Registration &row : rows) {
	Zqs_RegisterElement(interp, theme, row.name, row.spec, row.clientData);
    }
    // The package is announced after the elements have been registered, and its result becomes the
    // result of the whole initialisation.
    return Tcl_PkgProvideEx(interp, "zqs::theme::default", "9.1", nullptr);
}
