/*
 * scrollbar_draw.cc --
 *
 *	The scrollbar's drawing half: record allocation, its two GCs, the
 *	layout of arrows, trough and slider, the hit test and the idle
 *	display through a pixmap.
 */

#include "scrollbar.h"

#include "../resources/color.h"
#include "../core/geometry.h"
#include "../core/draw_buffer.h"
#include "../core/preserve.h"

#include <algorithm>
#include <cstring>

namespace {

/* The window's size across (breadth) and along (length) the scrollbar. */
void BreadthAndLength(const ZqScrollbar *scrollPtr, int *breadth, int *length)
{
    Zq_Window *win = scrollPtr->win;
    *breadth = scrollPtr->vertical ? Zq_Width(win) : Zq_Height(win);
    *length = scrollPtr->vertical ? Zq_Height(win) : Zq_Width(win);
}

/* Fills one arrow as a bevelled triangle, active or not. */
void DrawArrow(ZqScrollbar *scrollPtr, Drawable d, XPoint points[3], int element, int eb)
{
    bool active = scrollPtr->activeField == element;
    // The relief option applies to the active element only; an inactive arrow is drawn raised.
    Zq_Fill3DPolygon(scrollPtr->win, d, active ? scrollPtr->activeBorder : scrollPtr->bgBorder,
	    points, 3, eb, active ? scrollPtr->activeRelief : ZQ_RELIEF_RAISED);
}

// XPoint holds shorts, so the int coordinates are narrowed here in one place.
XPoint Point(int x, int y)
{
    XPoint p;
    p.x = static_cast<short>(x);
    p.y = static_cast<short>(y);
    return p;
}

// Places the two triangles against the inset at either end, with their tips pointing outwards. For
// W = 15, H = 200, inset 2 and arrowLength 12, the first has its base from (1,13) to (13,13) and
// its tip at (7,1); the second has its tip at (7,198). All four shapes list their corners
// counterclockwise on screen; keep that winding, since the bevel's light and dark sides depend on
// it.
void DrawArrows(ZqScrollbar *scrollPtr, Drawable d, int W, int H, int eb)
{
    int i = scrollPtr->inset, a = scrollPtr->arrowLength;
    XPoint first[3], second[3];
    if (scrollPtr->vertical) {
	int b = W - 2 * i;
	first[0] = Point(i - 1, i + a - 1);
	first[1] = Point(i + b, i + a - 1);
	first[2] = Point(i + b / 2, i - 1);
	second[0] = Point(i, H - i - a + 1);
	second[1] = Point(i + b / 2, H - i);
	second[2] = Point(i + b, H - i - a + 1);
    } else {
	int b = H - 2 * i;
	first[0] = Point(i + a - 1, i - 1);
	first[1] = Point(i, i + b / 2);
	first[2] = Point(i + a - 1, i + b);
	second[0] = Point(W - i - a + 1, i - 1);
	second[1] = Point(W - i - a + 1, i + b);
	second[2] = Point(W - i, i + b / 2);
    }
    DrawArrow(scrollPtr, d, first, ZQ_SB_ARROW1, eb);
    DrawArrow(scrollPtr, d, second, ZQ_SB_ARROW2, eb);
}

void DrawSlider(ZqScrollbar *scrollPtr, Drawable d, int W, int H, int eb)
{
    bool active = scrollPtr->activeField == ZQ_SB_SLIDER;
    Zq_3DBorder border = active ? scrollPtr->activeBorder : scrollPtr->bgBorder;
    int relief = active ? scrollPtr->activeRelief : ZQ_RELIEF_RAISED;
    int i = scrollPtr->inset;
    // sliderFirst and sliderLast already include the inset and the first arrow, so they serve as
    // window coordinates without any shift.
    int extent = scrollPtr->sliderLast - scrollPtr->sliderFirst;
    if (scrollPtr->vertical) {
	Zq_Fill3DRectangle(scrollPtr->win, d, border, i, scrollPtr->sliderFirst, W - 2 * i,
		extent, eb, relief);
    } else {
	Zq_Fill3DRectangle(scrollPtr->win, d, border, scrollPtr->sliderFirst, i, extent,
		H - 2 * i, eb, relief);
    }
}

} // namespace

ZqScrollbar *ZqpCreateScrollbar(void)
{
    auto *scrollPtr = static_cast<ZqScrollbar *>(Tcl_Alloc(sizeof(ZqScrollbar)));
    // Later code depends on the zeros: null GCs mean "not made yet", and the clear flags mean that
    // no redraw is pending.
    std::memset(scrollPtr, 0, sizeof(ZqScrollbar));
    return scrollPtr;
}

void ZqpConfigureScrollbar(ZqScrollbar *scrollPtr)
{
    Zq_SetBackgroundFromBorder(scrollPtr->win, scrollPtr->bgBorder);
    XGCValues values;
    values.foreground = scrollPtr->troughColorPtr->color.pixel;
    // The new GC is fetched before the old one is released, so that a GC shared by both is not
    // dropped and built again when the trough colour is unchanged.
    GC gc = Zq_GetGC(scrollPtr->win, GCForeground, &values);
    if (scrollPtr->troughGC) {
	Zq_FreeGC(scrollPtr->display, scrollPtr->troughGC);
    }
    scrollPtr->troughGC = gc;
    // Made once, as it depends on no option. With graphics exposures off, copying the pixmap to
    // the window does not send an event back for each redraw.
    if (scrollPtr->copyGC == nullptr) {
	values.graphics_exposures = False;
	scrollPtr->copyGC = Zq_GetGC(scrollPtr->win, GCGraphicsExposures, &values);
    }
}

// Clears each field after freeing it, so a repeated call, or one before the first configuration,
// does nothing.
void ZqpDestroyScrollbar(ZqScrollbar *scrollPtr)
{
    if (scrollPtr->troughGC) {
	Zq_FreeGC(scrollPtr->display, scrollPtr->troughGC);
	scrollPtr->troughGC = nullptr;
    }
    if (scrollPtr->copyGC) {
	Zq_FreeGC(scrollPtr->display, scrollPtr->copyGC);
	scrollPtr->copyGC = nullptr;
    }
}

bool ZqpComputeScrollbarGeometry(ZqScrollbar *scrollPtr)
{
    int breadth, length;
    BreadthAndLength(scrollPtr, &breadth, &length);
    int bw = ZqScrollbarPixels(scrollPtr, scrollPtr->borderWidthObj);
    int inset = bw + ZqScrollbarPixels(scrollPtr, scrollPtr->highlightWidthObj);
    scrollPtr->inset = inset;
    // The arrows are about as long as the trough is wide. A window 15 by 200 with border 1 and
    // highlight 1 has inset 2 and arrowLength 12, which leaves a field of 200 - 2 * 14 = 172
    // pixels for the slider.
    scrollPtr->arrowLength = breadth - 2 * inset + 1;
    int field = std::max(length - 2 * (inset + scrollPtr->arrowLength), 0);
    // In that field of 172, fractions 0.25 and 0.5 give 43 and 86, stored below as 57 and 100. The
    // slider keeps at least 5 pixels: with both fractions at 1 it covers 167 to 172. In a field
    // shorter than 5 it fills what there is.
    int first = static_cast<int>(scrollPtr->firstFraction * field);
    if (first > field - 5) {
	first = field - 5;
    }
    first = std::max(first, 0);
    int last = static_cast<int>(scrollPtr->lastFraction * field);
    if (last < first + 5) {
	last = first + 5;
    }
    last = std::min(last, field);
    scrollPtr->sliderFirst = first + inset + scrollPtr->arrowLength;
    scrollPtr->sliderLast = last + inset + scrollPtr->arrowLength;

    int w = ZqScrollbarPixels(scrollPtr, scrollPtr->widthObj);
    // Asks for room for both arrows and a little more, but none for the slider; the real length is
    // up to the geometry manager. With the numbers above the request is 11 + 4 = 15 across and 30
    // along.
    int along = 2 * (inset + scrollPtr->arrowLength + bw);
    /* The manager may run scripts at once, which may destroy the scrollbar. */
    Zq_Window *win = scrollPtr->win;
    // Keeps the record's memory valid until the return value is read, even if a script destroys
    // the scrollbar meanwhile.
    ZqPreserved keep(scrollPtr);
    bool alive = scrollPtr->vertical ? ZqRequestGeometry(win, w + 2 * inset, along)
				     : ZqRequestGeometry(win, along, w + 2 * inset);
    if (alive) {
	Zq_SetInternalBorder(win, inset);
    }
    // Tests win again rather than alive, since setting the internal border can also run scripts.
    // Each way of destroying the scrollbar sets win to null.
    return scrollPtr->win != nullptr;
}

// Uses the layout last stored by ZqpComputeScrollbarGeometry. The tests run from the first arrow
// onwards and each relies on the ones before. In the 15 by 200 example, y from 2 is arrow1, from
// 14 trough1, from 57 the slider, from 100 trough2 and from 186 arrow2; 198 is outside.
int ZqpScrollbarElementAt(ZqScrollbar *scrollPtr, int x, int y)
{
    int breadth, length;
    BreadthAndLength(scrollPtr, &breadth, &length);
    int a = scrollPtr->vertical ? x : y;
    int c = scrollPtr->vertical ? y : x;
    int inset = scrollPtr->inset;
    if (a < inset || a >= breadth - inset || c < inset || c >= length - inset) {
	return ZQ_SB_OUTSIDE;
    }
    if (c < inset + scrollPtr->arrowLength) {
	return ZQ_SB_ARROW1;
    }
    if (c < scrollPtr->sliderFirst) {
	return ZQ_SB_TROUGH1;
    }
    if (c < scrollPtr->sliderLast) {
	return ZQ_SB_SLIDER;
    }
    if (c >= length - inset - scrollPtr->arrowLength) {
	return ZQ_SB_ARROW2;
    }
    return ZQ_SB_TROUGH2;
}

void ZqpDisplayScrollbar(void *clientData)
{
    auto *scrollPtr = static_cast<ZqScrollbar *>(clientData);
    // Cleared before anything can return, or no later redraw could be queued.
    scrollPtr->flags &= ~ZQ_SCROLLBAR_REDRAW_PENDING;
    Zq_Window *win = scrollPtr->win;
    // The window may have been unmapped or destroyed since the call was queued.
    if (win == nullptr || !Zq_IsMapped(win)) {
	return;
    }
    int bw = ZqScrollbarPixels(scrollPtr, scrollPtr->borderWidthObj);
    int eb = scrollPtr->elementBorderWidthObj
	    ? ZqScrollbarPixels(scrollPtr, scrollPtr->elementBorderWidthObj)
	    : bw;
    int h = ZqScrollbarPixels(scrollPtr, scrollPtr->highlightWidthObj);
    int i = scrollPtr->inset;
    // A pixmap must not have a zero side.
    int W = std::max(Zq_Width(win), 1), H = std::max(Zq_Height(win), 1);
    ZqDrawBuffer buffer(win, W, H);
    Drawable pixmap = buffer.drawable();
    if (h > 0) {
	ZqColor *color = (scrollPtr->flags & ZQ_SCROLLBAR_GOT_FOCUS)
		? scrollPtr->highlightColorPtr
		: scrollPtr->highlightBgColorPtr;
	Zq_DrawFocusHighlight(win, Zq_GCForColor(color, pixmap), h, pixmap);
    }
    Zq_Draw3DRectangle(win, pixmap, scrollPtr->bgBorder, h, h, W - 2 * h, H - 2 * h, bw,
	    scrollPtr->relief);
    // A tiny window can make these sizes negative, and the casts to unsigned would turn them into
    // huge ones.
    if (W - 2 * i > 0 && H - 2 * i > 0) {
	XFillRectangle(scrollPtr->display, pixmap, scrollPtr->troughGC, i, i,
		static_cast<unsigned>(W - 2 * i), static_cast<unsigned>(H - 2 * i));
    }
    // The arrows and slider go over the filled trough, and only the finished picture is copied to
    // the window, so no half-drawn state shows.
    DrawArrows(scrollPtr, pixmap, W, H, eb);
    DrawSlider(scrollPtr, pixmap, W, H, eb);
    buffer.CopyToWindow(scrollPtr->copyGC, 0, 0, W, H, 0, 0);
}
