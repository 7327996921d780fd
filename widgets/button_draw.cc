/*
 * button_draw.cc --
 *
 *	Geometry and drawing of labels, buttons, checkbuttons and
 *	radiobuttons: the record's allocation, the world change (GCs), the
 *	requested size with the indicator's room, and the idle redraw into an
 *	off-screen pixmap.
 *
 *	Sections: allocation and world change; geometry; drawing the content;
 *	the redraw.
 */

#include "button.h"

#include "../core/geometry.h"
#include "../core/preserve.h"
#include "../core/record_pool.h"
#include "../core/script_guard.h"
#include "../core/draw_buffer.h"
#include "../resources/color.h"
#include "../resources/font.h"
#include "../core/int_limits.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

/* ---- Allocation and world change -------------------------------------------- */

/* A shared GC with these values, replacing (and releasing) the one in gcPtr. */
void ReplaceGC(ZqButton *butPtr, GC *gcPtr, unsigned long mask, XGCValues *values)
{
    GC gc = Zq_GetGC(butPtr->win, mask, values);
    if (*gcPtr) {
	Zq_FreeGC(Zq_Display(butPtr->win), *gcPtr);
    }
    *gcPtr = gc;
}

unsigned long BorderPixel(Zq_3DBorder border)
{
    return Zq_3DBorderColor(border)->color.pixel;
}

/* The text GC values: foreground on background, in the font when it has an X font. */
unsigned long TextValues(const ZqButton *butPtr, unsigned long fg, unsigned long bg,
	XGCValues *values)
{
    values->foreground = fg;
    values->background = bg;
    values->graphics_exposures = False;
    unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures;
    if (Font fid = Zq_FontId(butPtr->font)) {
	values->font = fid;
	mask |= GCFont;
    }
    return mask;
}

/*
 * The stipple GC greys out a disabled widget in the background colour; it
 * is made when first drawn with (the "gray50" bitmap it takes costs a
 * client library load on some systems) and again when that colour changed,
 * so that a new -background shows.
 */
void UpdateStippleGC(ZqButton *butPtr, ZqButtonExtra *extra)
{
    unsigned long pixel = BorderPixel(butPtr->normalBorder);
    if (extra->stippleGC) {
	XGCValues current;
	XGetGCValues(Zq_Display(butPtr->win), extra->stippleGC, GCForeground, &current);
	if (current.foreground == pixel) {
	    return;
	}
    }
    if (extra->gray == None) {
	extra->gray = Zq_GetBitmap(nullptr, butPtr->win, "gray50");
    }
    XGCValues values;
    values.foreground = pixel;
    unsigned long mask = GCForeground;
    if (extra->gray != None) {
	values.fill_style = FillStippled;
	values.stipple = extra->gray;
	mask |= GCFillStyle | GCStipple;
    }
    ReplaceGC(butPtr, &extra->stippleGC, mask, &values);
}

/* The text GCs; made when the widget is first drawn, then kept up to date. */
void UpdateGCs(ZqButton *butPtr, ZqButtonExtra *extra)
{
    XGCValues values;
    unsigned long bg = BorderPixel(butPtr->normalBorder);
    unsigned long mask = TextValues(butPtr, butPtr->normalFg->color.pixel, bg, &values);
    ReplaceGC(butPtr, &extra->normalTextGC, mask, &values);
    if (butPtr->activeFg) {
	mask = TextValues(butPtr, butPtr->activeFg->color.pixel,
		BorderPixel(butPtr->activeBorder), &values);
	ReplaceGC(butPtr, &extra->activeTextGC, mask, &values);
    }
    if (extra->stippleGC) {
	UpdateStippleGC(butPtr, extra);
    }
    mask = TextValues(butPtr, butPtr->disabledFg ? butPtr->disabledFg->color.pixel : bg, bg,
	    &values);
    ReplaceGC(butPtr, &extra->disabledGC, mask, &values);
    if (extra->copyGC == nullptr) {
	values.graphics_exposures = False;
	extra->copyGC = Zq_GetGC(butPtr->win, GCGraphicsExposures, &values);
    }
}

void FreeGC(Display *display, GC *gcPtr)
{
    if (*gcPtr) {
	Zq_FreeGC(display, *gcPtr);
	*gcPtr = nullptr;
    }
}

void FreeImage(Zq_Image *imagePtr)
{
    if (*imagePtr) {
	Zq_FreeImage(*imagePtr);
	*imagePtr = nullptr;
    }
}

bool IsToggle(const ZqButton *butPtr)
{
    return butPtr->kind == ZQ_BUTTON_KIND_CHECK || butPtr->kind == ZQ_BUTTON_KIND_RADIO;
}

bool HasIndicator(const ZqButton *butPtr)
{
    return IsToggle(butPtr) && butPtr->toggle.indicatorOn;
}

/* The room left of the content for the indicator (toggles only). */
int IndicatorSpace(const ZqButton *butPtr)
{
    return IsToggle(butPtr) ? butPtr->toggle.indicatorSpace : 0;
}

/* Whether a selected toggle without indicator shows its select colour. */
bool ShowsSelectColor(const ZqButton *butPtr)
{
    return IsToggle(butPtr) && (butPtr->flags & ZQ_BUTTON_SELECTED)
	    && !butPtr->toggle.indicatorOn && butPtr->toggle.selectBorder;
}

bool IsAngledLabel(const ZqButton *butPtr)
{
    return butPtr->kind == ZQ_BUTTON_KIND_LABEL && butPtr->angle != 0.0;
}

/* ---- Geometry -------------------------------------------------------------- */

/* The image or bitmap shown, by size; false when there is neither. */
bool ContentImageSize(const ZqButton *butPtr, int *widthPtr, int *heightPtr)
{
    *widthPtr = *heightPtr = 0;
    if (butPtr->extra && butPtr->extra->image) {
	Zq_SizeOfImage(butPtr->extra->image, widthPtr, heightPtr);
	return true;
    }
    if (butPtr->bitmap != None) {
	Zq_SizeOfBitmap(Zq_Display(butPtr->win), butPtr->bitmap, widthPtr, heightPtr);
	return true;
    }
    return false;
}

/* Whether both an image and a text are shown. */
bool ShowsImageAndText(const ZqButton *butPtr, const ZqButtonText &text, bool haveImage)
{
    return haveImage && butPtr->compound != ZQ_COMPOUND_NONE && text.width > 0
	    && text.height > 0;
}

/* -width or -height: pixels with an image or bitmap, else characters or lines. */
int SizeOption(const ZqButton *butPtr, Tcl_Obj *value, bool pixels)
{
    int n = 0;
    if (value == nullptr) {
	return 0;
    }
    if (pixels) {
	Zq_GetPixelsFromObj(nullptr, butPtr->win, value, &n);
    } else if (Tcl_GetIntFromObj(nullptr, value, &n) != TCL_OK) {
	n = 0;
    }
    return ZqBoundWidgetPixels(n);
}

/* The combined size of an image and a text placed by -compound. */
void CompoundSize(const ZqButton *butPtr, const ZqButtonText &text, int iw, int ih, int padX,
	int padY, int *wPtr, int *hPtr)
{
    int tw = text.width, th = text.height;
    switch (butPtr->compound) {
    case ZQ_COMPOUND_BOTTOM:
    case ZQ_COMPOUND_TOP:
	*wPtr = std::max(iw, tw);
	*hPtr = ih + padY + th;
	break;
    case ZQ_COMPOUND_LEFT:
    case ZQ_COMPOUND_RIGHT:
	*wPtr = iw + padX + tw;
	*hPtr = std::max(ih, th);
	break;
    default:
	*wPtr = std::max(iw, tw);
	*hPtr = std::max(ih, th);
	break;
    }
}

/* Lays out the text, unless only an image shows; the caller frees the layout. */
ZqButtonText LayOutText(const ZqButton *butPtr, bool haveImage)
{
    ZqButtonText box = {nullptr, 0, 0, 0, 0};
    if (haveImage && butPtr->compound == ZQ_COMPOUND_NONE) {
	return box;
    }
    const char *text = butPtr->textPtr ? Tcl_GetString(butPtr->textPtr) : "";
    box.layout = Zq_ComputeTextLayout(butPtr->font, text, -1,
	    ZqButtonPixels(butPtr, butPtr->wrapLengthPtr), butPtr->justify, 0, &box.width,
	    &box.height);
    if (IsAngledLabel(butPtr)) {
	ZqComputeRotatedBounds(&box.width, &box.height, &box.xOffset, &box.yOffset,
		butPtr->angle);
    }
    return box;
}

/*
 * Keeps a new layout in the side record when there is one (a drawn widget
 * or one with images); an undrawn widget needs only its size and drops it.
 */
void KeepLayout(ZqButton *butPtr, const ZqButtonText &box)
{
    ZqButtonExtra *extra = butPtr->extra;
    if (extra == nullptr) {
	Zq_FreeTextLayout(box.layout);
	return;
    }
    Zq_FreeTextLayout(extra->text.layout);
    extra->text = box;
    extra->laidOut = 1;
}

/* The indicator's room and size for content of height h beside an image. */
void ImageIndicator(ZqButton *butPtr, int h)
{
    if (HasIndicator(butPtr)) {
	butPtr->toggle.indicatorSpace = h;
	int percent = butPtr->kind == ZQ_BUTTON_KIND_CHECK ? 65 : 75;
	butPtr->toggle.indicatorDiameter = h * percent / 100;
    }
}

/*
 * The indicator's size follows the scaling, not the font or the image:
 * widens its room and raises the content's height h (pads included) so
 * that it never spills over the content or the border, keeping a quarter
 * of a digit's width free on each side.
 */
void FitIndicator(ZqButton *butPtr, int avg, int *h)
{
    if (!HasIndicator(butPtr)) {
	return;
    }
    int size = ZqpIndicatorSize(butPtr->win,
	    butPtr->kind == ZQ_BUTTON_KIND_CHECK ? ZQ_INDICATOR_CHECK : ZQ_INDICATOR_RADIO);
    butPtr->toggle.indicatorSpace = std::max(butPtr->toggle.indicatorSpace, size + avg / 2);
    *h = std::max(*h, size);
}

} // namespace

/* ---- Entry points: allocation, world change, geometry ------------------------------ */

/*
 * Records come from one pool per size (labels, buttons, toggles), so a
 * record takes its own size and not the next power of two.
 */
static ZqRecordPool labelPool(offsetof(ZqButton, repeatDelay));
static ZqRecordPool buttonPool(offsetof(ZqButton, toggle));
static ZqRecordPool togglePool(sizeof(ZqButton));

static ZqRecordPool &PoolOfKind(int kind)
{
    return kind == ZQ_BUTTON_KIND_LABEL	    ? labelPool
	    : kind == ZQ_BUTTON_KIND_BUTTON ? buttonPool
					    : togglePool;
}

ZqButton *ZqpCreateButton(int kind)
{
    auto *butPtr = static_cast<ZqButton *>(PoolOfKind(kind).Take());
    butPtr->kind = static_cast<unsigned char>(kind);
    return butPtr;
}

void ZqpFreeButton(void *record)
{
    PoolOfKind(static_cast<ZqButton *>(record)->kind).Give(record);
}

ZqButtonExtra *ZqpButtonExtra(ZqButton *butPtr)
{
    if (butPtr->extra == nullptr) {
	butPtr->extra = static_cast<ZqButtonExtra *>(Tcl_Alloc(sizeof(ZqButtonExtra)));
	std::memset(butPtr->extra, 0, sizeof(ZqButtonExtra));
    }
    return butPtr->extra;
}

void ZqpFreeButtonExtra(ZqButton *butPtr)
{
    ZqButtonExtra *extra = butPtr->extra;
    if (extra == nullptr) {
	return;
    }
    butPtr->extra = nullptr;
    Display *display = Zq_Display(butPtr->win);
    for (Zq_Image *imagePtr : {&extra->image, &extra->selectImage, &extra->tristateImage}) {
	FreeImage(imagePtr);
    }
    for (GC *gcPtr : {&extra->normalTextGC, &extra->activeTextGC, &extra->disabledGC,
		 &extra->stippleGC, &extra->copyGC}) {
	FreeGC(display, gcPtr);
    }
    if (extra->gray != None) {
	Zq_FreeBitmap(display, extra->gray);
    }
    Zq_FreeTextLayout(extra->text.layout);
    Tcl_Free(extra);
}

void ZqButtonWorldChanged(void *instanceData)
{
    auto *butPtr = static_cast<ZqButton *>(instanceData);
    if (butPtr->win == nullptr) {
	return;
    }
    if (butPtr->extra) {
	butPtr->extra->changes++;
    }
    if (butPtr->extra && butPtr->extra->normalTextGC) {
	UpdateGCs(butPtr, butPtr->extra);
    }
    if (ZqpComputeButtonGeometry(butPtr)) {
	ZqButtonEventuallyRedraw(butPtr);
    }
}

bool ZqpComputeButtonGeometry(ZqButton *butPtr)
{
    Zq_Window *win = butPtr->win;
    if (win == nullptr) {
	return false;
    }
    int hl = ZqButtonPixels(butPtr, butPtr->highlightWidthPtr);
    int bw = ZqButtonPixels(butPtr, butPtr->borderWidthPtr);
    int padX = ZqButtonPixels(butPtr, butPtr->padXPtr);
    int padY = ZqButtonPixels(butPtr, butPtr->padYPtr);
    int inset = hl + bw + (butPtr->defaultState != ZQ_BUTTON_STATE_DISABLED ? 5 : 0);
    if (IsToggle(butPtr)) {
	butPtr->toggle.indicatorSpace = 0;
    }
    int iw, ih;
    bool haveImage = ContentImageSize(butPtr, &iw, &ih);
    int width = SizeOption(butPtr, butPtr->widthPtr, haveImage);
    int height = SizeOption(butPtr, butPtr->heightPtr, haveImage);
    ZqButtonText text = LayOutText(butPtr, haveImage);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(butPtr->font, &fm);
    int avg = Zq_TextWidth(butPtr->font, "0", 1);
    int w, h;
    if (haveImage) {
	bool both = ShowsImageAndText(butPtr, text, haveImage);
	if (both) {
	    CompoundSize(butPtr, text, iw, ih, padX, padY, &w, &h);
	} else {
	    w = iw;
	    h = ih;
	}
	w = width > 0 ? width : w;
	h = height > 0 ? height : h;
	ImageIndicator(butPtr, h);
	if (both) {
	    w += 2 * padX;
	    h += 2 * padY;
	}
    } else {
	w = width > 0 ? ZqBoundWidgetPixels(ZqSatMul(width, avg)) : text.width;
	h = height > 0 ? ZqBoundWidgetPixels(ZqSatMul(height, fm.linespace)) : text.height;
	if (width > 0 && height > 0 && IsAngledLabel(butPtr)) {
	    ZqComputeRotatedBounds(&w, &h, nullptr, nullptr, butPtr->angle);
	}
	if (HasIndicator(butPtr)) {
	    butPtr->toggle.indicatorDiameter = fm.linespace;
	    butPtr->toggle.indicatorSpace = avg + fm.linespace;
	}
	w += 2 * padX;
	h += 2 * padY;
    }
    FitIndicator(butPtr, avg, &h);
    if (butPtr->kind == ZQ_BUTTON_KIND_BUTTON && !Zq_StrictMotif(win)) {
	w += 2;
	h += 2;
    }
    KeepLayout(butPtr, text);
    /* The manager may run scripts at once, which may destroy the button. */
    ZqPreserved keep(butPtr);
    if (ZqRequestGeometry(win, ZqSatAdd(w, IndicatorSpace(butPtr) + 2 * inset),
		ZqSatAdd(h, 2 * inset))) {
	Zq_SetInternalBorder(win, inset);
    }
    return butPtr->win != nullptr && !(butPtr->flags & ZQ_BUTTON_DELETING);
}

namespace {

/* ---- Drawing the content ------------------------------------------------------- */

/* What one redraw uses: the border and GC chosen, the relief, sizes. */
struct Look {
    Zq_3DBorder border;
    GC gc;
    int relief;
    int winWidth, winHeight;
    int padX, padY;
};

/* Where the content went: the image's rectangle and the content's left edge. */
struct Placed {
    bool haveImage = false;
    int imageX = 0, imageY = 0, imageWidth = 0, imageHeight = 0;
    int x = 0;	       /* left of the content, right of the indicator */
    bool gone = false; /* the image's type ran a script that destroyed or reconfigured the widget */
};

Look ChooseLook(const ZqButton *butPtr, const ZqButtonExtra *extra)
{
    Look look;
    bool motif = Zq_StrictMotif(butPtr->win);
    look.border = butPtr->normalBorder;
    look.gc = extra->normalTextGC;
    if (butPtr->state == ZQ_BUTTON_STATE_ACTIVE && !motif) {
	look.border = butPtr->activeBorder;
	look.gc = extra->activeTextGC ? extra->activeTextGC : extra->normalTextGC;
    } else if (butPtr->state == ZQ_BUTTON_STATE_DISABLED && butPtr->disabledFg) {
	look.gc = extra->disabledGC;
    }
    bool selected = butPtr->flags & ZQ_BUTTON_SELECTED;
    if (ShowsSelectColor(butPtr)) {
	look.border = butPtr->toggle.selectBorder;
    }
    look.relief = butPtr->relief;
    if (IsToggle(butPtr) && !butPtr->toggle.indicatorOn) {
	if (selected) {
	    look.relief = ZQ_RELIEF_SUNKEN;
	} else if (butPtr->overRelief != butPtr->relief) {
	    look.relief = butPtr->toggle.offRelief;
	}
    }
    look.winWidth = Zq_Width(butPtr->win);
    look.winHeight = Zq_Height(butPtr->win);
    look.padX = ZqButtonPixels(butPtr, butPtr->padXPtr);
    look.padY = ZqButtonPixels(butPtr, butPtr->padYPtr);
    return look;
}

/*
 * How far a pressed-looking button moves its content: 2 when sunken, 1
 * for other reliefs but raised, one less on an axis where the room left
 * beside the image is even (ridge always moves the full amount).
 */
void ReliefShift(const ZqButton *butPtr, const Look &look, int iw, int ih, int *dx, int *dy)
{
    *dx = *dy = 0;
    if (butPtr->kind != ZQ_BUTTON_KIND_BUTTON || look.relief == ZQ_RELIEF_RAISED
	    || Zq_StrictMotif(butPtr->win)) {
	return;
    }
    int s = look.relief == ZQ_RELIEF_SUNKEN ? 2 : 1;
    if (look.relief == ZQ_RELIEF_RIDGE) {
	*dx = *dy = s;
	return;
    }
    *dx = (look.winWidth - iw) % 2 != 0 ? s : s - 1;
    *dy = (look.winHeight - ih) % 2 != 0 ? s : s - 1;
}

/* Cuts an extent to the window's and moves its start so that it fits, never below 0. */
void FitToWindow(int *pos, int *extent, int room)
{
    *extent = std::min(*extent, room);
    if (*pos + *extent > room) {
	*pos = room - *extent;
    }
    *pos = std::max(*pos, 0);
}

/* Draws the image (the select or tristate one when it applies) or the bitmap. */
void DrawImage(const ZqButton *butPtr, const Look &look, Drawable d, Placed &placed)
{
    FitToWindow(&placed.imageX, &placed.imageWidth, look.winWidth);
    FitToWindow(&placed.imageY, &placed.imageHeight, look.winHeight);
    const ZqButtonExtra *extra = butPtr->extra;
    Zq_Image image = extra->image;
    if (extra->selectImage && (butPtr->flags & ZQ_BUTTON_SELECTED)) {
	image = extra->selectImage;
    } else if (extra->tristateImage && (butPtr->flags & ZQ_BUTTON_TRISTATE)) {
	image = extra->tristateImage;
    }
    if (placed.imageWidth <= 0 || placed.imageHeight <= 0) {
	return;
    }
    if (image) {
	unsigned changes = butPtr->extra->changes;
	ZqScriptGuard guard(Zq_Interp(butPtr->win), butPtr->win);
	guard.KeepResult();
	guard.RedrawImage(image, 0, 0, placed.imageWidth, placed.imageHeight, d, placed.imageX,
		placed.imageY);
	placed.gone = !guard.Alive() || butPtr->win == nullptr
		|| butPtr->extra->changes != changes;
	return;
    }
    Display *display = Zq_Display(butPtr->win);
    XSetClipOrigin(display, look.gc, placed.imageX, placed.imageY);
    XCopyPlane(display, butPtr->bitmap, d, look.gc, 0, 0,
	    static_cast<unsigned>(placed.imageWidth), static_cast<unsigned>(placed.imageHeight),
	    placed.imageX, placed.imageY, 1);
    XSetClipOrigin(display, look.gc, 0, 0);
}

/* The -underline index counted from the start (INT_MIN stays: none). */
int UnderlineIndex(const ZqButton *butPtr)
{
    int u = butPtr->underline;
    if (u == INT_MIN || u >= 0) {
	return u;
    }
    const char *text = butPtr->textPtr ? Tcl_GetString(butPtr->textPtr) : "";
    return static_cast<int>(Tcl_NumUtfChars(text, -1)) + u;
}

void DrawText(const ZqButton *butPtr, const ZqButtonText &text, const Look &look, Drawable d,
	int x, int y)
{
    if (text.layout == nullptr) {
	return;
    }
    Display *display = Zq_Display(butPtr->win);
    int u = UnderlineIndex(butPtr);
    if (IsAngledLabel(butPtr)) {
	x += text.xOffset;
	y += text.yOffset;
	ZqDrawAngledTextLayout(display, d, look.gc, text.layout, x, y, butPtr->angle, 0, -1);
	if (u != INT_MIN) {
	    ZqUnderlineAngledTextLayout(display, d, look.gc, text.layout, x, y, butPtr->angle,
		    u);
	}
	return;
    }
    Zq_DrawTextLayout(display, d, look.gc, text.layout, x, y, 0, -1);
    if (u != INT_MIN) {
	Zq_UnderlineTextLayout(display, d, look.gc, text.layout, x, y, u);
    }
}

/* Offsets of the image and the text inside their combined box (W by H). */
void CompoundOffsets(const ZqButton *butPtr, const ZqButtonText &text, int iw, int ih, int W,
	int H, const Look &look, int *ix, int *iy, int *tx, int *ty)
{
    int tw = text.width, th = text.height;
    switch (butPtr->compound) {
    case ZQ_COMPOUND_BOTTOM:
	*ix = (W - iw) / 2;
	*iy = th + look.padY;
	*tx = (W - tw) / 2;
	*ty = 0;
	break;
    case ZQ_COMPOUND_TOP:
	*ix = (W - iw) / 2;
	*iy = 0;
	*tx = (W - tw) / 2;
	*ty = ih + look.padY;
	break;
    case ZQ_COMPOUND_LEFT:
	*ix = 0;
	*iy = (H - ih) / 2;
	*tx = iw + look.padX;
	*ty = (H - th) / 2;
	break;
    case ZQ_COMPOUND_RIGHT:
	*ix = tw + look.padX;
	*iy = (H - ih) / 2;
	*tx = 0;
	*ty = (H - th) / 2;
	break;
    default:
	*ix = (W - iw) / 2;
	*iy = (H - ih) / 2;
	*tx = (W - tw) / 2;
	*ty = (H - th) / 2;
	break;
    }
}

/* Places and draws the image, the text or both; returns where they went. */
Placed DrawContent(const ZqButton *butPtr, const Look &look, Drawable d)
{
    Placed placed;
    int iw, ih;
    const ZqButtonText &text = butPtr->extra->text;
    placed.haveImage = ContentImageSize(butPtr, &iw, &ih);
    bool both = ShowsImageAndText(butPtr, text, placed.haveImage);
    int W = iw, H = ih, padX = 0, padY = 0;
    if (both) {
	CompoundSize(butPtr, text, iw, ih, look.padX, look.padY, &W, &H);
    } else if (!placed.haveImage) {
	W = text.width;
	H = text.height;
    }
    if (both || !placed.haveImage) {
	padX = look.padX;
	padY = look.padY;
    }
    int x, y, dx, dy;
    int space = IndicatorSpace(butPtr);
    ZqComputeAnchor(static_cast<Zq_Anchor>(butPtr->anchor), butPtr->win, padX, padY, W + space,
	    H, &x, &y);
    x += space;
    placed.x = x;
    ReliefShift(butPtr, look, placed.haveImage ? iw : 0, placed.haveImage ? ih : 0, &dx, &dy);
    x += dx;
    y += dy;
    int ix = 0, iy = 0, tx = 0, ty = 0;
    if (both) {
	CompoundOffsets(butPtr, text, iw, ih, W, H, look, &ix, &iy, &tx, &ty);
    }
    if (placed.haveImage) {
	placed.imageX = x + ix;
	placed.imageY = y + iy;
	placed.imageWidth = iw;
	placed.imageHeight = ih;
	DrawImage(butPtr, look, d, placed);
	if (placed.gone) {
	    return placed;
	}
    }
    if (both || !placed.haveImage) {
	DrawText(butPtr, text, look, d, x + tx, y + ty);
    }
    return placed;
}

/* ---- The redraw ------------------------------------------------------------------ */

/*
 * Draws the indicator; returns what ZqpDrawIndicator did (making its image
 * runs a script, after which nothing read before may be trusted).
 */
int DrawIndicator(ZqButton *butPtr, const Look &look, Drawable d, const Placed &placed)
{
    int bw = ZqButtonPixels(butPtr, butPtr->borderWidthPtr);
    if (!HasIndicator(butPtr) || butPtr->toggle.indicatorDiameter <= 2 * bw) {
	return ZQ_INDICATOR_DRAWN;
    }
    int mode = (butPtr->flags & ZQ_BUTTON_SELECTED) ? ZQ_INDICATOR_ON
	    : (butPtr->flags & ZQ_BUTTON_TRISTATE)  ? ZQ_INDICATOR_TRISTATE
						    : ZQ_INDICATOR_OFF;
    const ZqButtonToggle &toggle = butPtr->toggle;
    ZqColor *select = toggle.selectBorder ? Zq_3DBorderColor(toggle.selectBorder) : nullptr;
    return ZqpDrawIndicator(butPtr->win, Zq_Display(butPtr->win), d,
	    placed.x - toggle.indicatorSpace / 2,
	    look.winHeight / 2, look.border, butPtr->normalFg, select, butPtr->disabledFg, mode,
	    butPtr->state == ZQ_BUTTON_STATE_DISABLED,
	    butPtr->kind == ZQ_BUTTON_KIND_CHECK ? ZQ_INDICATOR_CHECK : ZQ_INDICATOR_RADIO);
}

/*
 * Greys out a disabled widget: the image only when a disabled foreground
 * draws the text, else everything. A selected button without indicator
 * is greyed in its select colour.
 */
void DrawDisabledLook(ZqButton *butPtr, const Look &look, Drawable d, const Placed &placed)
{
    if (butPtr->state != ZQ_BUTTON_STATE_DISABLED
	    || (butPtr->disabledFg && !placed.haveImage)) {
	return;
    }
    ZqButtonExtra *extra = butPtr->extra;
    UpdateStippleGC(butPtr, extra);
    GC stipple = extra->stippleGC;
    if (stipple == nullptr) {
	return;
    }
    Display *display = Zq_Display(butPtr->win);
    bool selectTint = ShowsSelectColor(butPtr);
    if (selectTint) {
	XSetForeground(display, stipple, BorderPixel(butPtr->toggle.selectBorder));
    }
    if (butPtr->disabledFg) {
	XFillRectangle(display, d, stipple, placed.imageX, placed.imageY,
		static_cast<unsigned>(std::max(placed.imageWidth, 0)),
		static_cast<unsigned>(std::max(placed.imageHeight, 0)));
    } else {
	XFillRectangle(display, d, stipple, 0, 0,
		static_cast<unsigned>(look.winWidth), static_cast<unsigned>(look.winHeight));
    }
    if (selectTint) {
	XSetForeground(display, stipple, BorderPixel(butPtr->normalBorder));
    }
}

/* The default ring of a button and the 3-D border, when the relief is not flat. */
void DrawRelief(ZqButton *butPtr, const Look &look, Drawable d, int hl)
{
    if (look.relief == ZQ_RELIEF_FLAT) {
	return;
    }
    Zq_Window *win = butPtr->win;
    int W = look.winWidth, H = look.winHeight;
    int inset = hl;
    if (butPtr->defaultState == ZQ_BUTTON_STATE_NORMAL) {
	Zq_Draw3DRectangle(win, d, butPtr->highlightBorder, 0, 0, W, H, 5, ZQ_RELIEF_FLAT);
	inset += 5;
    } else if (butPtr->defaultState == ZQ_BUTTON_STATE_ACTIVE) {
	Zq_Draw3DRectangle(win, d, butPtr->highlightBorder, hl, hl, W - 2 * hl, H - 2 * hl, 2,
		ZQ_RELIEF_FLAT);
	Zq_Draw3DRectangle(win, d, butPtr->highlightBorder, hl + 2, hl + 2, W - 2 * hl - 4,
		H - 2 * hl - 4, 1, ZQ_RELIEF_SUNKEN);
	Zq_Draw3DRectangle(win, d, butPtr->highlightBorder, hl + 3, hl + 3, W - 2 * hl - 6,
		H - 2 * hl - 6, 2, ZQ_RELIEF_FLAT);
	inset = hl + 5;
    }
    Zq_Draw3DRectangle(win, d, look.border, inset, inset, W - 2 * inset, H - 2 * inset,
	    ZqButtonPixels(butPtr, butPtr->borderWidthPtr), look.relief);
}

void DrawHighlight(ZqButton *butPtr, Drawable d, int hl)
{
    if (hl <= 0) {
	return;
    }
    ZqColor *color = (butPtr->flags & ZQ_BUTTON_GOT_FOCUS) ? butPtr->highlightColorPtr
							   : Zq_3DBorderColor(butPtr->highlightBorder);
    GC gc = Zq_GCForColor(color, d);
    if (butPtr->defaultState == ZQ_BUTTON_STATE_NORMAL) {
	ZqDrawInsetFocusHighlight(butPtr->win, gc, hl, d, 5);
    } else {
	Zq_DrawFocusHighlight(butPtr->win, gc, hl, d);
    }
}

} // namespace

void ZqpDisplayButton(void *clientData)
{
    auto *butPtr = static_cast<ZqButton *>(clientData);
    butPtr->flags &= ~ZQ_BUTTON_REDRAW_PENDING;
    Zq_Window *win = butPtr->win;
    if (win == nullptr || !Zq_IsMapped(win)) {
	return;
    }
    ZqPreserved keep(butPtr);
    ZqButtonExtra *extra = ZqpButtonExtra(butPtr);
    if (extra->normalTextGC == nullptr) {
	UpdateGCs(butPtr, extra);
    }
    if (!extra->laidOut) {
	int iw, ih;
	KeepLayout(butPtr, LayOutText(butPtr, ContentImageSize(butPtr, &iw, &ih)));
    }
    /*
     * An image's type may run a script that reconfigures the widget, which
     * frees what the look holds: the drawing stops then, and the redraw the
     * change asked for draws it anew.
     */
    unsigned changes = extra->changes;
    Look look = ChooseLook(butPtr, extra);
    int W = std::max(look.winWidth, 1), H = std::max(look.winHeight, 1);
    ZqDrawBuffer buffer(win, W, H);
    Drawable pixmap = buffer.drawable();
    Zq_Fill3DRectangle(win, pixmap, look.border, 0, 0, W, H, 0, ZQ_RELIEF_FLAT);
    Placed placed = DrawContent(butPtr, look, pixmap);
    if (placed.gone) {
	return;
    }
    /*
     * Making the indicator's image runs a script that may have destroyed or
     * reconfigured the widget: this drawing is dropped, and drawn again
     * with the image ready, or without it when it could not be made.
     */
    int indicator = ZQ_INDICATOR_DRAWN;
    if (!(butPtr->flags & ZQ_BUTTON_NO_INDICATOR)) {
	indicator = DrawIndicator(butPtr, look, pixmap, placed);
    }
    butPtr->flags &= ~ZQ_BUTTON_NO_INDICATOR;
    if (indicator != ZQ_INDICATOR_DRAWN) {
	if (indicator == ZQ_INDICATOR_NOT_MADE) {
	    butPtr->flags |= ZQ_BUTTON_NO_INDICATOR;
	}
	ZqButtonEventuallyRedraw(butPtr);
	return;
    }
    if (butPtr->win == nullptr || extra->changes != changes) {
	return;
    }
    int hl = ZqButtonPixels(butPtr, butPtr->highlightWidthPtr);
    DrawDisabledLook(butPtr, look, pixmap, placed);
    DrawRelief(butPtr, look, pixmap, hl);
    DrawHighlight(butPtr, pixmap, hl);
    buffer.CopyToWindow(butPtr->extra->copyGC, 0, 0, W, H, 0, 0);
}
