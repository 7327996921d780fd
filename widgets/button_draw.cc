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

#include "../core/preserve.h"
#include "../core/draw_buffer.h"
#include "../resources/color.h"
#include "../resources/font.h"
#include "../core/int_limits.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

/* ---- Allocation and world change -------------------------------------------- */

/* A shared GC with these values, replacing (and releasing) the one in gcPtr. */
void ReplaceGC(ZqButton *butPtr, GC *gcPtr, unsigned long mask, XGCValues *values)
{
    GC gc = Zq_GetGC(butPtr->win, mask, values);
    if (*gcPtr) {
	Zq_FreeGC(butPtr->display, *gcPtr);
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
void UpdateStippleGC(ZqButton *butPtr)
{
    unsigned long pixel = BorderPixel(butPtr->normalBorder);
    if (butPtr->stippleGC) {
	XGCValues current;
	XGetGCValues(butPtr->display, butPtr->stippleGC, GCForeground, &current);
	if (current.foreground == pixel) {
	    return;
	}
    }
    if (butPtr->gray == None) {
	butPtr->gray = Zq_GetBitmap(nullptr, butPtr->win, "gray50");
    }
    XGCValues values;
    values.foreground = pixel;
    unsigned long mask = GCForeground;
    if (butPtr->gray != None) {
	values.fill_style = FillStippled;
	values.stipple = butPtr->gray;
	mask |= GCFillStyle | GCStipple;
    }
    ReplaceGC(butPtr, &butPtr->stippleGC, mask, &values);
}

void UpdateGCs(ZqButton *butPtr)
{
    XGCValues values;
    unsigned long bg = BorderPixel(butPtr->normalBorder);
    unsigned long mask = TextValues(butPtr, butPtr->normalFg->color.pixel, bg, &values);
    ReplaceGC(butPtr, &butPtr->normalTextGC, mask, &values);
    if (butPtr->activeFg) {
	mask = TextValues(butPtr, butPtr->activeFg->color.pixel,
		BorderPixel(butPtr->activeBorder), &values);
	ReplaceGC(butPtr, &butPtr->activeTextGC, mask, &values);
    }
    if (butPtr->stippleGC) {
	UpdateStippleGC(butPtr);
    }
    mask = TextValues(butPtr, butPtr->disabledFg ? butPtr->disabledFg->color.pixel : bg, bg,
	    &values);
    ReplaceGC(butPtr, &butPtr->disabledGC, mask, &values);
    if (butPtr->copyGC == nullptr) {
	values.graphics_exposures = False;
	butPtr->copyGC = Zq_GetGC(butPtr->win, GCGraphicsExposures, &values);
    }
}

bool IsToggle(const ZqButton *butPtr)
{
    return butPtr->kind == ZQ_BUTTON_KIND_CHECK || butPtr->kind == ZQ_BUTTON_KIND_RADIO;
}

bool HasIndicator(const ZqButton *butPtr)
{
    return IsToggle(butPtr) && butPtr->indicatorOn;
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
    if (butPtr->image) {
	Zq_SizeOfImage(butPtr->image, widthPtr, heightPtr);
	return true;
    }
    if (butPtr->bitmap != None) {
	Zq_SizeOfBitmap(butPtr->display, butPtr->bitmap, widthPtr, heightPtr);
	return true;
    }
    return false;
}

/* Whether both an image and a text are shown. */
bool ShowsImageAndText(const ZqButton *butPtr, bool haveImage)
{
    return haveImage && butPtr->compound != ZQ_COMPOUND_NONE && butPtr->textWidth > 0
	    && butPtr->textHeight > 0;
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
void CompoundSize(const ZqButton *butPtr, int iw, int ih, int padX, int padY, int *wPtr,
	int *hPtr)
{
    int tw = butPtr->textWidth, th = butPtr->textHeight;
    switch (butPtr->compound) {
    case ZQ_COMPOUND_BOTTOM: case ZQ_COMPOUND_TOP:
	*wPtr = std::max(iw, tw);
	*hPtr = ih + padY + th;
	break;
    case ZQ_COMPOUND_LEFT: case ZQ_COMPOUND_RIGHT:
	*wPtr = iw + padX + tw;
	*hPtr = std::max(ih, th);
	break;
    default:
	*wPtr = std::max(iw, tw);
	*hPtr = std::max(ih, th);
	break;
    }
}

/* Lays out the text (unless only an image shows) into the record. */
void LayOutText(ZqButton *butPtr, bool haveImage)
{
    Zq_FreeTextLayout(butPtr->textLayout);
    butPtr->textLayout = nullptr;
    butPtr->textWidth = butPtr->textHeight = 0;
    butPtr->xOffset = butPtr->yOffset = 0;
    if (haveImage && butPtr->compound == ZQ_COMPOUND_NONE) {
	return;
    }
    const char *text = butPtr->textPtr ? Tcl_GetString(butPtr->textPtr) : "";
    butPtr->textLayout = Zq_ComputeTextLayout(butPtr->font, text, -1,
	    ZqButtonPixels(butPtr, butPtr->wrapLengthPtr), butPtr->justify, 0,
	    &butPtr->textWidth, &butPtr->textHeight);
    if (IsAngledLabel(butPtr)) {
	ZqComputeRotatedBounds(&butPtr->textWidth, &butPtr->textHeight, &butPtr->xOffset,
		&butPtr->yOffset, butPtr->angle);
    }
}

/* The indicator's room and size for content of height h beside an image. */
void ImageIndicator(ZqButton *butPtr, int h)
{
    if (HasIndicator(butPtr)) {
	butPtr->indicatorSpace = h;
	butPtr->indicatorDiameter = h * (butPtr->kind == ZQ_BUTTON_KIND_CHECK ? 65 : 75) / 100;
    }
}

} // namespace

/* ---- Entry points: allocation, world change, geometry ------------------------------ */

ZqButton *ZqpCreateButton(Zq_Window *)
{
    auto *butPtr = static_cast<ZqButton *>(Tcl_Alloc(sizeof(ZqButton)));
    std::memset(butPtr, 0, sizeof(ZqButton));
    return butPtr;
}

void ZqButtonWorldChanged(void *instanceData)
{
    auto *butPtr = static_cast<ZqButton *>(instanceData);
    if (butPtr->win == nullptr) {
	return;
    }
    UpdateGCs(butPtr);
    ZqpComputeButtonGeometry(butPtr);
    ZqButtonEventuallyRedraw(butPtr);
}

void ZqpComputeButtonGeometry(ZqButton *butPtr)
{
    Zq_Window *win = butPtr->win;
    if (win == nullptr) {
	return;
    }
    int hl = ZqButtonPixels(butPtr, butPtr->highlightWidthPtr);
    int bw = ZqButtonPixels(butPtr, butPtr->borderWidthPtr);
    int padX = ZqButtonPixels(butPtr, butPtr->padXPtr);
    int padY = ZqButtonPixels(butPtr, butPtr->padYPtr);
    butPtr->inset = hl + bw + (butPtr->defaultState != ZQ_BUTTON_STATE_DISABLED ? 5 : 0);
    butPtr->indicatorSpace = 0;
    int iw, ih;
    bool haveImage = ContentImageSize(butPtr, &iw, &ih);
    int width = SizeOption(butPtr, butPtr->widthPtr, haveImage);
    int height = SizeOption(butPtr, butPtr->heightPtr, haveImage);
    LayOutText(butPtr, haveImage);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(butPtr->font, &fm);
    int avg = Zq_TextWidth(butPtr->font, "0", 1);
    int w, h;
    if (haveImage) {
	bool both = ShowsImageAndText(butPtr, haveImage);
	if (both) {
	    CompoundSize(butPtr, iw, ih, padX, padY, &w, &h);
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
	w = width > 0 ? ZqBoundWidgetPixels(ZqSatMul(width, avg)) : butPtr->textWidth;
	h = height > 0 ? ZqBoundWidgetPixels(ZqSatMul(height, fm.linespace)) : butPtr->textHeight;
	if (width > 0 && height > 0 && IsAngledLabel(butPtr)) {
	    ZqComputeRotatedBounds(&w, &h, nullptr, nullptr, butPtr->angle);
	}
	if (HasIndicator(butPtr)) {
	    butPtr->indicatorDiameter = fm.linespace;
	    butPtr->indicatorSpace = avg + fm.linespace;
	}
	w += 2 * padX;
	h += 2 * padY;
    }
    if (butPtr->kind == ZQ_BUTTON_KIND_BUTTON && !Zq_StrictMotif(win)) {
	w += 2;
	h += 2;
    }
    Zq_GeometryRequest(win, ZqSatAdd(w, butPtr->indicatorSpace + 2 * butPtr->inset),
	    ZqSatAdd(h, 2 * butPtr->inset));
    Zq_SetInternalBorder(win, butPtr->inset);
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
    int x = 0;			/* left of the content, right of the indicator */
};

Look ChooseLook(const ZqButton *butPtr)
{
    Look look;
    bool motif = Zq_StrictMotif(butPtr->win);
    look.border = butPtr->normalBorder;
    look.gc = butPtr->normalTextGC;
    if (butPtr->state == ZQ_BUTTON_STATE_ACTIVE && !motif) {
	look.border = butPtr->activeBorder;
	look.gc = butPtr->activeTextGC ? butPtr->activeTextGC : butPtr->normalTextGC;
    } else if (butPtr->state == ZQ_BUTTON_STATE_DISABLED && butPtr->disabledFg) {
	look.gc = butPtr->disabledGC;
    }
    bool selected = butPtr->flags & ZQ_BUTTON_SELECTED;
    if (selected && butPtr->selectBorder && !butPtr->indicatorOn) {
	look.border = butPtr->selectBorder;
    }
    look.relief = butPtr->relief;
    if (IsToggle(butPtr) && !butPtr->indicatorOn) {
	if (selected) {
	    look.relief = ZQ_RELIEF_SUNKEN;
	} else if (butPtr->overRelief != butPtr->relief) {
	    look.relief = butPtr->offRelief;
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
    Zq_Image image = butPtr->image;
    if (butPtr->selectImage && (butPtr->flags & ZQ_BUTTON_SELECTED)) {
	image = butPtr->selectImage;
    } else if (butPtr->tristateImage && (butPtr->flags & ZQ_BUTTON_TRISTATE)) {
	image = butPtr->tristateImage;
    }
    if (placed.imageWidth <= 0 || placed.imageHeight <= 0) {
	return;
    }
    if (image) {
	Zq_RedrawImage(image, 0, 0, placed.imageWidth, placed.imageHeight, d, placed.imageX,
		placed.imageY);
	return;
    }
    XSetClipOrigin(butPtr->display, look.gc, placed.imageX, placed.imageY);
    XCopyPlane(butPtr->display, butPtr->bitmap, d, look.gc, 0, 0,
	    static_cast<unsigned>(placed.imageWidth), static_cast<unsigned>(placed.imageHeight),
	    placed.imageX, placed.imageY, 1);
    XSetClipOrigin(butPtr->display, look.gc, 0, 0);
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

void DrawText(const ZqButton *butPtr, const Look &look, Drawable d, int x, int y)
{
    if (butPtr->textLayout == nullptr) {
	return;
    }
    int u = UnderlineIndex(butPtr);
    if (IsAngledLabel(butPtr)) {
	x += butPtr->xOffset;
	y += butPtr->yOffset;
	ZqDrawAngledTextLayout(butPtr->display, d, look.gc, butPtr->textLayout, x, y,
		butPtr->angle, 0, -1);
	if (u != INT_MIN) {
	    ZqUnderlineAngledTextLayout(butPtr->display, d, look.gc, butPtr->textLayout, x, y,
		    butPtr->angle, u);
	}
	return;
    }
    Zq_DrawTextLayout(butPtr->display, d, look.gc, butPtr->textLayout, x, y, 0, -1);
    if (u != INT_MIN) {
	Zq_UnderlineTextLayout(butPtr->display, d, look.gc, butPtr->textLayout, x, y, u);
    }
}

/* Offsets of the image and the text inside their combined box (W by H). */
void CompoundOffsets(const ZqButton *butPtr, int iw, int ih, int W, int H, const Look &look,
	int *ix, int *iy, int *tx, int *ty)
{
    int tw = butPtr->textWidth, th = butPtr->textHeight;
    switch (butPtr->compound) {
    case ZQ_COMPOUND_BOTTOM:
	*ix = (W - iw) / 2; *iy = th + look.padY; *tx = (W - tw) / 2; *ty = 0;
	break;
    case ZQ_COMPOUND_TOP:
	*ix = (W - iw) / 2; *iy = 0; *tx = (W - tw) / 2; *ty = ih + look.padY;
	break;
    case ZQ_COMPOUND_LEFT:
	*ix = 0; *iy = (H - ih) / 2; *tx = iw + look.padX; *ty = (H - th) / 2;
	break;
    case ZQ_COMPOUND_RIGHT:
	*ix = tw + look.padX; *iy = (H - ih) / 2; *tx = 0; *ty = (H - th) / 2;
	break;
    default:
	*ix = (W - iw) / 2; *iy = (H - ih) / 2; *tx = (W - tw) / 2; *ty = (H - th) / 2;
	break;
    }
}

/* Places and draws the image, the text or both; returns where they went. */
Placed DrawContent(const ZqButton *butPtr, const Look &look, Drawable d)
{
    Placed placed;
    int iw, ih;
    placed.haveImage = ContentImageSize(butPtr, &iw, &ih);
    bool both = ShowsImageAndText(butPtr, placed.haveImage);
    int W = iw, H = ih, padX = 0, padY = 0;
    if (both) {
	CompoundSize(butPtr, iw, ih, look.padX, look.padY, &W, &H);
    } else if (!placed.haveImage) {
	W = butPtr->textWidth;
	H = butPtr->textHeight;
    }
    if (both || !placed.haveImage) {
	padX = look.padX;
	padY = look.padY;
    }
    int x, y, dx, dy;
    ZqComputeAnchor(butPtr->anchor, butPtr->win, padX, padY, W + butPtr->indicatorSpace, H,
	    &x, &y);
    x += butPtr->indicatorSpace;
    placed.x = x;
    ReliefShift(butPtr, look, placed.haveImage ? iw : 0, placed.haveImage ? ih : 0, &dx, &dy);
    x += dx;
    y += dy;
    int ix = 0, iy = 0, tx = 0, ty = 0;
    if (both) {
	CompoundOffsets(butPtr, iw, ih, W, H, look, &ix, &iy, &tx, &ty);
    }
    if (placed.haveImage) {
	placed.imageX = x + ix;
	placed.imageY = y + iy;
	placed.imageWidth = iw;
	placed.imageHeight = ih;
	DrawImage(butPtr, look, d, placed);
    }
    if (both || !placed.haveImage) {
	DrawText(butPtr, look, d, x + tx, y + ty);
    }
    return placed;
}

/* ---- The redraw ------------------------------------------------------------------ */

void DrawIndicator(ZqButton *butPtr, const Look &look, Drawable d, const Placed &placed)
{
    int bw = ZqButtonPixels(butPtr, butPtr->borderWidthPtr);
    if (!HasIndicator(butPtr) || butPtr->indicatorDiameter <= 2 * bw) {
	return;
    }
    int mode = (butPtr->flags & ZQ_BUTTON_SELECTED) ? ZQ_INDICATOR_ON
	    : (butPtr->flags & ZQ_BUTTON_TRISTATE) ? ZQ_INDICATOR_TRISTATE : ZQ_INDICATOR_OFF;
    ZqColor *select = butPtr->selectBorder ? Zq_3DBorderColor(butPtr->selectBorder) : nullptr;
    ZqpDrawIndicator(butPtr->win, butPtr->display, d, placed.x - butPtr->indicatorSpace / 2,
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
    UpdateStippleGC(butPtr);
    if (butPtr->stippleGC == nullptr) {
	return;
    }
    bool selectTint = (butPtr->flags & ZQ_BUTTON_SELECTED) && !butPtr->indicatorOn
	    && butPtr->selectBorder;
    if (selectTint) {
	XSetForeground(butPtr->display, butPtr->stippleGC, BorderPixel(butPtr->selectBorder));
    }
    if (butPtr->disabledFg) {
	XFillRectangle(butPtr->display, d, butPtr->stippleGC, placed.imageX, placed.imageY,
		static_cast<unsigned>(std::max(placed.imageWidth, 0)),
		static_cast<unsigned>(std::max(placed.imageHeight, 0)));
    } else {
	XFillRectangle(butPtr->display, d, butPtr->stippleGC, 0, 0,
		static_cast<unsigned>(look.winWidth), static_cast<unsigned>(look.winHeight));
    }
    if (selectTint) {
	XSetForeground(butPtr->display, butPtr->stippleGC, BorderPixel(butPtr->normalBorder));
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
    if (win == nullptr || !Zq_IsMapped(win) || butPtr->normalTextGC == nullptr) {
	return;
    }
    ZqPreserved keep(butPtr);
    Look look = ChooseLook(butPtr);
    int W = std::max(look.winWidth, 1), H = std::max(look.winHeight, 1);
    ZqDrawBuffer buffer(win, W, H);
    Drawable pixmap = buffer.drawable();
    Zq_Fill3DRectangle(win, pixmap, look.border, 0, 0, W, H, 0, ZQ_RELIEF_FLAT);
    Placed placed = DrawContent(butPtr, look, pixmap);
    DrawIndicator(butPtr, look, pixmap, placed);
    /* The indicator may run a script; the widget may be gone afterwards. */
    if (butPtr->win != nullptr) {
	int hl = ZqButtonPixels(butPtr, butPtr->highlightWidthPtr);
	DrawDisabledLook(butPtr, look, pixmap, placed);
	DrawRelief(butPtr, look, pixmap, hl);
	DrawHighlight(butPtr, pixmap, hl);
	buffer.CopyToWindow(butPtr->copyGC, 0, 0, W, H, 0, 0);
    }
}
