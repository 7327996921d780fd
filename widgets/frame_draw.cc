/*
 * frame_draw.cc --
 *
 *	Geometry and drawing of frames, toplevels and labelframes: the world
 *	change (GCs, text layout, internal border, requested sizes), the
 *	placement of a labelframe's label, and the idle redraw through an
 *	off-screen pixmap when there is a label or a background image.
 */

#include "frame_internal.h"

#include "../core/window.h"
#include "../core/draw_buffer.h"
#include "../core/geometry.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"
#include "../resources/color.h"
#include "../resources/draw.h"

#include <algorithm>
#include <optional>

namespace {

ZqLabelframe *AsLabelframe(ZqFrame *framePtr)
{
    return reinterpret_cast<ZqLabelframe *>(framePtr);
}

/* A shared GC with these values, replacing (and releasing) the one in gcPtr. */
void ReplaceGC(ZqFrame *framePtr, GC *gcPtr, unsigned long mask, XGCValues *values)
{
    GC gc = Zq_GetGC(framePtr->win, mask, values);
    if (*gcPtr) {
	Zq_FreeGC(framePtr->display, *gcPtr);
    }
    *gcPtr = gc;
}

/*
 * The label's requested size: the text layout plus a 1-pixel margin, or
 * the label window's request; on its side at least the border width.
 */
void ComputeLabelRequest(ZqLabelframe *lf, int borderWidth)
{
    ZqFrame *framePtr = &lf->frame;
    XGCValues values;
    values.foreground = lf->textColorPtr->color.pixel;
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCGraphicsExposures;
    if (Font fid = Zq_FontId(lf->font)) {
	values.font = fid;
	mask |= GCFont;
    }
    ReplaceGC(framePtr, &lf->textGC, mask, &values);

    lf->labelReqWidth = lf->labelReqHeight = 0;
    if (lf->textPtr && lf->labelWin == nullptr) {
	Zq_FreeTextLayout(lf->textLayout);
	int width = 0, height = 0;
	lf->textLayout = Zq_ComputeTextLayout(lf->font, Tcl_GetString(lf->textPtr), -1, 0,
		ZQ_JUSTIFY_CENTER, 0, &width, &height);
	lf->labelReqWidth = width + 2;
	lf->labelReqHeight = height + 2;
    } else if (lf->labelWin) {
	lf->labelReqWidth = Zq_ReqWidth(lf->labelWin);
	lf->labelReqHeight = Zq_ReqHeight(lf->labelWin);
    }
    if (ZqLabelOnNorthOrSouth(lf->labelAnchor)) {
	lf->labelReqHeight = std::max(lf->labelReqHeight, borderWidth);
    } else {
	lf->labelReqWidth = std::max(lf->labelReqWidth, borderWidth);
    }
}

/* The internal border: highlight, border and pads, plus the label's side. */
void SetInternalBorder(ZqFrame *framePtr, int hl, int bw)
{
    int padX = ZqFramePixels(framePtr, framePtr->padXObj);
    int padY = ZqFramePixels(framePtr, framePtr->padYObj);
    int left = hl + bw + padX, right = left;
    int top = hl + bw + padY, bottom = top;
    if (ZqFrameHasLabel(framePtr)) {
	ZqLabelframe *lf = AsLabelframe(framePtr);
	switch (ZqLabelSideOf(lf->labelAnchor)) {
	case kLabelEast: right += lf->labelReqWidth - bw; break;
	case kLabelNorth: top += lf->labelReqHeight - bw; break;
	case kLabelSouth: bottom += lf->labelReqHeight - bw; break;
	case kLabelWest: left += lf->labelReqWidth - bw; break;
	}
    }
    Zq_SetInternalBorderEx(framePtr->win, left, right, top, bottom);
}

void SetLabelframeMinimum(ZqLabelframe *lf, int hl, int bw)
{
    if (lf->frame.win == nullptr) {
	return;
    }
    int m = hl + (bw > 0 ? bw + 4 : 0);
    int k = hl + bw;
    if (ZqLabelOnNorthOrSouth(lf->labelAnchor)) {
	Zq_SetMinimumRequestSize(lf->frame.win, 2 * m + lf->labelReqWidth,
		k + lf->labelReqHeight);
    } else {
	Zq_SetMinimumRequestSize(lf->frame.win, k + lf->labelReqWidth,
		2 * m + lf->labelReqHeight);
    }
}

/* The rectangle of the 3-D border: its labelled side moved to the label's middle. */
XRectangle LabelledBorderRect(const ZqLabelframe *lf, int width, int height, int hl, int bd)
{
    int x = hl, y = hl, right = width - hl, bottom = height - hl;
    switch (ZqLabelSideOf(lf->labelAnchor)) {
    case kLabelNorth: y = hl + (lf->labelBoxHeight - bd + 1) / 2; break;
    case kLabelSouth: bottom = height - hl - (lf->labelBoxHeight - bd) / 2; break;
    case kLabelEast: right = width - hl - (lf->labelBoxWidth - bd) / 2; break;
    case kLabelWest: x = hl + (lf->labelBoxWidth - bd) / 2; break;
    }
    XRectangle r;
    r.x = static_cast<short>(x);
    r.y = static_cast<short>(y);
    r.width = static_cast<unsigned short>(std::max(right - x, 0));
    r.height = static_cast<unsigned short>(std::max(bottom - y, 0));
    return r;
}

/*
 * Places the label window on the label box (directly when it is a child).
 * Moving it runs its bindings at once, which may destroy it or the
 * labelframe (the caller holds the record and draws nothing after).
 */
void PlaceLabelWindow(ZqLabelframe *lf)
{
    Zq_Window *win = lf->frame.win, *label = lf->labelWin;
    if (Zq_Parent(label) == win) {
	if (Zq_X(label) != lf->labelBoxX || Zq_Y(label) != lf->labelBoxY
		|| Zq_Width(label) != lf->labelBoxWidth
		|| Zq_Height(label) != lf->labelBoxHeight) {
	    Zq_MoveResizeWindow(label, lf->labelBoxX, lf->labelBoxY, lf->labelBoxWidth,
		    lf->labelBoxHeight);
	    /* A destroyed label cleared labelWin; a destroyed labelframe, win. */
	    if (lf->frame.win == nullptr || lf->labelWin != label) {
		return;
	    }
	}
	Zq_MapWindow(label);
    } else {
	Zq_MaintainGeometry(label, win, lf->labelBoxX, lf->labelBoxY, lf->labelBoxWidth,
		lf->labelBoxHeight);
    }
}

void DrawLabelText(ZqLabelframe *lf, Drawable drawable)
{
    ZqFrame *framePtr = &lf->frame;
    Zq_Fill3DRectangle(framePtr->win, drawable, framePtr->border, lf->labelBoxX,
	    lf->labelBoxY, lf->labelBoxWidth, lf->labelBoxHeight, 0, ZQ_RELIEF_FLAT);
    bool clipped = lf->labelBoxWidth < lf->labelReqWidth
	    || lf->labelBoxHeight < lf->labelReqHeight;
    if (clipped) {
	XRectangle box = {lf->labelBoxX, lf->labelBoxY, lf->labelBoxWidth,
		lf->labelBoxHeight};
	XSetClipRectangles(framePtr->display, lf->textGC, 0, 0, &box, 1, Unsorted);
    }
    Zq_DrawTextLayout(framePtr->display, drawable, lf->textGC, lf->textLayout,
	    lf->labelTextX + 1, lf->labelTextY + 1, 0, -1);
    if (clipped) {
	XSetClipMask(framePtr->display, lf->textGC, None);
    }
}

void DrawLabelframe(ZqLabelframe *lf, Drawable drawable, int hl, int bd)
{
    ZqFrame *framePtr = &lf->frame;
    Zq_Window *win = framePtr->win;
    Zq_Fill3DRectangle(win, drawable, framePtr->border, 0, 0, Zq_Width(win),
	    Zq_Height(win), 0, ZQ_RELIEF_FLAT);
    XRectangle r = LabelledBorderRect(lf, Zq_Width(win), Zq_Height(win), hl, bd);
    Zq_Draw3DRectangle(win, drawable, framePtr->border, r.x, r.y, r.width, r.height, bd,
	    framePtr->relief);
    if (lf->labelWin == nullptr) {
	DrawLabelText(lf, drawable);
    }
}

/* One axis of an untiled background image: source offset, destination, extent. */
void CentreImageAxis(int imageSize, int inner, int outer, int inset, int *src, int *dst,
	int *extent)
{
    if (imageSize >= inner) {
	*src = (imageSize - inner) / 2;
	*dst = inset;
	*extent = inner;
    } else {
	*src = 0;
	*dst = (outer - imageSize) / 2;
	*extent = imageSize;
    }
}

/*
 * Draws one area of the background image; false when the image's type ran
 * a script that destroyed the frame or reconfigured it (its image, size or
 * GC may have gone; the change asked for a redraw). The caller holds the
 * record.
 */
bool DrawImageArea(ZqFrame *framePtr, int sx, int sy, int w, int h, Drawable drawable, int dx,
	int dy)
{
    unsigned changes = framePtr->changes;
    ZqScriptGuard guard(Zq_Interp(framePtr->win), framePtr->win);
    guard.KeepResult();
    guard.RedrawImage(framePtr->bgimg, sx, sy, w, h, drawable, dx, dy);
    return guard.Alive() && framePtr->win != nullptr && framePtr->changes == changes;
}

/* Draws the background image, centred or tiled; false as DrawImageArea. */
bool DrawBackgroundImage(ZqFrame *framePtr, Drawable drawable, int inset)
{
    int iw = 0, ih = 0;
    Zq_SizeOfImage(framePtr->bgimg, &iw, &ih);
    if (iw <= 0 || ih <= 0) {
	return true;
    }
    Zq_Window *win = framePtr->win;
    int g = Zq_Width(win) - 2 * inset, h = Zq_Height(win) - 2 * inset;
    if (!framePtr->tile) {
	int sx, dx, w, sy, dy, hh;
	CentreImageAxis(iw, g, Zq_Width(win), inset, &sx, &dx, &w);
	CentreImageAxis(ih, h, Zq_Height(win), inset, &sy, &dy, &hh);
	return w <= 0 || hh <= 0 || DrawImageArea(framePtr, sx, sy, w, hh, drawable, dx, dy);
    }
    for (int y = inset; g > 0 && y < inset + h; y += ih) {
	for (int x = inset; x < inset + g; x += iw) {
	    if (!DrawImageArea(framePtr, 0, 0, std::min(iw, inset + g - x),
			std::min(ih, inset + h - y), drawable, x, y)) {
		return false;
	    }
	}
    }
    return true;
}

void DrawHighlight(ZqFrame *framePtr, int hl)
{
    Zq_Window *win = framePtr->win;
    GC bgGC = Zq_GCForColor(framePtr->highlightBgColorPtr, Zq_WindowId(win));
    GC fgGC = (framePtr->flags & ZQ_FRAME_GOT_FOCUS)
	    ? Zq_GCForColor(framePtr->highlightColorPtr, Zq_WindowId(win))
	    : bgGC;
    Zq_DrawHighlightBorder(win, fgGC, bgGC, hl, Zq_WindowId(win));
}

} // namespace

/*
 * New borders, minimum size and request go to the window at once, and
 * each runs the <Configure> bindings or the manager's request procedure,
 * which may destroy the frame: the record is held and the steps stop once
 * its window is gone.
 */
void ZqFrameWorldChanged(void *instanceData)
{
    auto *framePtr = static_cast<ZqFrame *>(instanceData);
    if (framePtr->win == nullptr) {
	return;
    }
    framePtr->changes++;
    ZqPreserved keep(framePtr);
    int hl = ZqFramePixels(framePtr, framePtr->highlightWidthObj);
    int bw = ZqFramePixels(framePtr, framePtr->borderWidthObj);
    XGCValues values;
    values.graphics_exposures = False;
    ReplaceGC(framePtr, &framePtr->copyGC, GCGraphicsExposures, &values);

    bool isLabelframe = framePtr->kind == ZQ_FRAME_KIND_LABELFRAME;
    if (isLabelframe) {
	ComputeLabelRequest(AsLabelframe(framePtr), bw);
    }
    SetInternalBorder(framePtr, hl, bw);
    if (isLabelframe && framePtr->win) {
	ZqComputeFrameGeometry(framePtr);
	SetLabelframeMinimum(AsLabelframe(framePtr), hl, bw);
    }
    if (framePtr->win == nullptr) {
	return;
    }
    int width = ZqFramePixels(framePtr, framePtr->widthObj);
    int height = ZqFramePixels(framePtr, framePtr->heightObj);
    if ((width > 0 || height > 0) && !ZqRequestGeometry(framePtr->win, width, height)) {
	return;
    }
    if (framePtr->win && Zq_IsMapped(framePtr->win)) {
	ZqFrameEventuallyRedraw(framePtr);
    }
}

void ZqComputeFrameGeometry(ZqFrame *framePtr)
{
    if (framePtr->win == nullptr || !ZqFrameHasLabel(framePtr)) {
	return;
    }
    ZqLabelframe *lf = AsLabelframe(framePtr);
    Zq_Window *win = framePtr->win;
    int W = Zq_Width(win), H = Zq_Height(win);
    int hl = ZqFramePixels(framePtr, framePtr->highlightWidthObj);
    int bd = ZqFramePixels(framePtr, framePtr->borderWidthObj);
    int p = hl + (bd > 0 ? bd + 4 : 0);
    int rw = lf->labelReqWidth, rh = lf->labelReqHeight;
    int bw = rw, bh = rh;
    if (ZqLabelOnNorthOrSouth(lf->labelAnchor)) {
	bw = std::min(bw, std::max(W - 2 * p, 1));
    } else {
	bh = std::min(bh, std::max(H - 2 * p, 1));
    }
    /* Per anchor: text x, text y, box x, box y. */
    int tx = 0, ty = 0, bx = 0, by = 0;
    switch (lf->labelAnchor) {
    case ZQ_LABEL_E:
	tx = W - rw - hl;
	ty = (H - rh) / 2;
	bx = W - bw - hl;
	by = (H - bh) / 2;
	break;
    case ZQ_LABEL_EN:
	tx = W - rw - hl;
	ty = p;
	bx = W - bw - hl;
	by = p;
	break;
    case ZQ_LABEL_ES:
	tx = W - rw - hl;
	ty = H - rh - p;
	bx = W - bw - hl;
	by = H - bh - p;
	break;
    case ZQ_LABEL_N:
	tx = (W - rw) / 2;
	ty = hl;
	bx = (W - bw) / 2;
	by = hl;
	break;
    case ZQ_LABEL_NE:
	tx = W - rw - p;
	ty = hl;
	bx = W - bw - p;
	by = hl;
	break;
    case ZQ_LABEL_NW:
	tx = p;
	ty = hl;
	bx = p;
	by = hl;
	break;
    case ZQ_LABEL_S:
	tx = (W - rw) / 2;
	ty = H - rh - hl;
	bx = (W - bw) / 2;
	by = H - bh - hl;
	break;
    case ZQ_LABEL_SE:
	tx = W - rw - p;
	ty = H - rh - hl;
	bx = W - bw - p;
	by = H - bh - hl;
	break;
    case ZQ_LABEL_SW:
	tx = p;
	ty = H - rh - hl;
	bx = p;
	by = H - bh - hl;
	break;
    case ZQ_LABEL_W:
	tx = hl;
	ty = (H - rh) / 2;
	bx = hl;
	by = (H - bh) / 2;
	break;
    case ZQ_LABEL_WN:
	tx = hl;
	ty = p;
	bx = hl;
	by = p;
	break;
    default:
	tx = hl;
	ty = H - rh - p;
	bx = hl;
	by = H - bh - p;
	break;
    }
    lf->labelTextX = tx;
    lf->labelTextY = ty;
    lf->labelBoxX = static_cast<short>(bx);
    lf->labelBoxY = static_cast<short>(by);
    lf->labelBoxWidth = static_cast<unsigned short>(bw);
    lf->labelBoxHeight = static_cast<unsigned short>(bh);
}

void ZqFrameEventuallyRedraw(ZqFrame *framePtr)
{
    if (framePtr->win && !(framePtr->flags & ZQ_FRAME_REDRAW_PENDING)) {
	framePtr->flags |= ZQ_FRAME_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqDisplayFrame, framePtr);
    }
}

void ZqDisplayFrame(void *clientData)
{
    auto *framePtr = static_cast<ZqFrame *>(clientData);
    framePtr->flags &= ~ZQ_FRAME_REDRAW_PENDING;
    Zq_Window *win = framePtr->win;
    if (win == nullptr || !Zq_IsMapped(win)) {
	return;
    }
    int hl = ZqFramePixels(framePtr, framePtr->highlightWidthObj);
    int bd = ZqFramePixels(framePtr, framePtr->borderWidthObj);
    if (hl > 0) {
	DrawHighlight(framePtr, hl);
    }
    if (framePtr->border == nullptr) {
	return;
    }
    bool labelled = ZqFrameHasLabel(framePtr);
    /* Only a label or a background image needs the buffer; a plain frame draws in place. */
    std::optional<ZqDrawBuffer> buffer;
    if (labelled || framePtr->bgimg) {
	buffer.emplace(win, Zq_Width(win), Zq_Height(win));
    }
    Drawable drawable = buffer ? buffer->drawable() : Zq_WindowId(win);
    if (labelled) {
	DrawLabelframe(AsLabelframe(framePtr), drawable, hl, bd);
    } else {
	ZqpDrawFrameBackground(win, drawable, framePtr->border, hl, bd, framePtr->relief);
	ZqPreserved keep(framePtr);
	if (framePtr->bgimg && !DrawBackgroundImage(framePtr, drawable, bd + hl)) {
	    return;
	}
    }
    if (buffer) {
	buffer->CopyToWindow(framePtr->copyGC, hl, hl, Zq_Width(win) - 2 * hl,
		Zq_Height(win) - 2 * hl, hl, hl);
    }
    /* Last, as placing the label window runs its bindings. */
    if (labelled && AsLabelframe(framePtr)->labelWin) {
	ZqPreserved keep(framePtr);
	PlaceLabelWindow(AsLabelframe(framePtr));
    }
}
