/*
 * listbox_view.cc --
 *
 *	The listbox's view half: graphics contexts and requested size,
 *	vertical scrolling by items and horizontal scrolling by multiples of
 *	the width of "0", the scroll-command protocol, the scan drag, the
 *	selection and its export as PRIMARY, window events and the idle
 *	display into a pixmap.
 *
 *	Sections: view arithmetic; world change and geometry; scrolling;
 *	selection; subcommands; events; display.
 */

#include "listbox.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/geometry.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/subcommand.h"
#include "../core/widget_utils.h"
#include "../core/draw_buffer.h"
#include "../resources/color.h"
#include "../core/int_limits.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

/* ---- View arithmetic ------------------------------------------------------- */

int SelBorderWidth(const ZqListbox *listPtr)
{
    return ZqListboxPixels(listPtr, listPtr->selBorderWidthObj);
}

/* The width of the text area: the window less insets and select borders. */
int TextAreaWidth(const ZqListbox *listPtr)
{
    // Zero or negative in a window narrower than its insets and select borders; callers have to
    // cope with that.
    return Zq_Width(listPtr->win) - 2 * listPtr->inset - 2 * SelBorderWidth(listPtr);
}

/* The largest horizontal offset, a multiple of the unit. */
int MaxOffset(const ZqListbox *listPtr)
{
    // Rounds the overflow of the widest item up to a whole unit, so the end of that item can be
    // reached. With maxWidth 100, a text area of 70 and unit 8, k is 38, m is 37 and the result
    // 32. An overflow of zero or less gives 0. The unit must already be at least 1, which
    // ZqComputeListboxGeometry ensures.
    int k = listPtr->maxWidth + listPtr->xScrollUnit + 2 * listPtr->inset
	    + 2 * SelBorderWidth(listPtr) - Zq_Width(listPtr->win);
    int m = k >= 2 ? k - 1 : 0;
    return m - m % listPtr->xScrollUnit;
}

int Count(const ZqListbox *listPtr)
{
    return static_cast<int>(listPtr->nElements);
}

/* The highest top index that still fills the window. */
int MaxTop(const ZqListbox *listPtr)
{
    // The partial line is left out, so at the highest top the last item is fully visible: 10 items
    // and 4 full lines give 6. With fewer items than lines the result is 0.
    return std::max(0, Count(listPtr) - listPtr->fullLines);
}

/* One past the last visible item. */
int VisibleEnd(const ZqListbox *listPtr)
{
    // The partly visible bottom line counts here, unlike in MaxTop.
    return std::min(listPtr->topIndex + listPtr->fullLines + listPtr->partialLine,
	    Count(listPtr));
}

bool IsSelected(const ZqListbox *listPtr, int index)
{
    // The table is a set: an item is selected when its index, cast to a pointer, exists as a key.
    // No value is looked at.
    return Tcl_FindHashEntry(listPtr->selection,
		   reinterpret_cast<char *>(static_cast<intptr_t>(index)))
	    != nullptr;
}

ZqListboxItemAttrs *ItemAttrs(const ZqListbox *listPtr, int index)
{
    // Null means that the item has no colours of its own, so callers test the record before its
    // fields.
    Tcl_HashEntry *entry = Tcl_FindHashEntry(listPtr->itemAttrTable,
	    reinterpret_cast<char *>(static_cast<intptr_t>(index)));
    return entry ? static_cast<ZqListboxItemAttrs *>(Tcl_GetHashValue(entry)) : nullptr;
}

const char *ItemText(const ZqListbox *listPtr, int index, Tcl_Size *lengthPtr)
{
    Tcl_Obj *item;
    // The index must lie within the list, as the lookup result is not checked. The returned text
    // belongs to the item object and is not to be freed.
    Tcl_ListObjIndex(nullptr, listPtr->listObj, index, &item);
    return Tcl_GetStringFromObj(item, lengthPtr);
}

/* The x of an item's text for the current justification. */
int TextX(const ZqListbox *listPtr, int textWidth)
{
    // Right and centre justification add MaxOffset so that a growing xOffset moves the text left
    // in these modes too. With window 90, inset 5, select border 1, maxWidth 100 and unit 8,
    // MaxOffset is 24: a right-justified item 100 wide starts at x 8 for offset 0 and at -16 for
    // offset 24, where its right edge meets the text area's edge at 84.
    int sbw = SelBorderWidth(listPtr);
    int width = Zq_Width(listPtr->win);
    switch (listPtr->justify) {
    case ZQ_JUSTIFY_RIGHT:
	return width - listPtr->inset - sbw - textWidth - listPtr->xOffset
		+ MaxOffset(listPtr);
    case ZQ_JUSTIFY_CENTER:
	return (width - textWidth) / 2 + MaxOffset(listPtr) / 2 - listPtr->xOffset;
    default:
	return listPtr->inset + sbw - listPtr->xOffset;
    }
}

/* Vertical view fractions: first and last visible item over the count. */
void YFractions(const ZqListbox *listPtr, double *first, double *last)
{
    // An empty list reports the whole range as visible, which also avoids a division by zero.
    if (listPtr->nElements == 0) {
	*first = 0.0;
	*last = 1.0;
	return;
    }
    // Only full lines count: 20 items with top 5 and 10 full lines give 0.25 and 0.75. The upper
    // bound of 1.0 matters when the lines outnumber the items.
    double count = static_cast<double>(listPtr->nElements);
    *first = listPtr->topIndex / count;
    *last = std::min(1.0, (listPtr->topIndex + listPtr->fullLines) / count);
}

/* Horizontal view fractions: the text area over the widest item. */
void XFractions(const ZqListbox *listPtr, double *first, double *last)
{
    // Without items, or with nothing but empty texts, there is no width to divide by, so all
    // counts as visible.
    if (listPtr->maxWidth == 0) {
	*first = 0.0;
	*last = 1.0;
	return;
    }
    // An offset of 40 and a text area of 100 over a widest item of 200 give 0.2 and 0.7.
    double width = listPtr->maxWidth;
    *first = listPtr->xOffset / width;
    *last = std::min(1.0, (listPtr->xOffset + TextAreaWidth(listPtr)) / width);
}

Tcl_Obj *FractionsObj(double first, double last)
{
    Tcl_Obj *pair[2] = {Tcl_NewDoubleObj(first), Tcl_NewDoubleObj(last)};
    return Tcl_NewListObj(2, pair);
}

/* ---- World change and geometry ---------------------------------------------- */

void ReplaceGC(ZqListbox *listPtr, GC *gcPtr, unsigned long mask, XGCValues *values)
{
    // The new GC is obtained before the old one is released. A null field, as on first use, has
    // nothing to release.
    GC gc = Zq_GetGC(listPtr->win, mask, values);
    if (*gcPtr) {
	Zq_FreeGC(listPtr->display, *gcPtr);
    }
    *gcPtr = gc;
}

/* The values of the text GC for the state; returns the mask. */
unsigned long TextGCValues(ZqListbox *listPtr, XGCValues *values)
{
    unsigned long mask = GCForeground;
    values->foreground = listPtr->fgColorPtr->color.pixel;
    // A font without an X id leaves GCFont out of the mask, so the font field of values stays
    // unset and unused.
    if (Font fid = Zq_FontId(listPtr->font)) {
	values->font = fid;
	mask |= GCFont;
    }
    // Solid text is used for the normal state and for a disabled listbox with a disabled colour. A
    // disabled one without that colour falls through to the stipple below.
    if (listPtr->state == ZQ_LISTBOX_NORMAL || listPtr->dfgColorPtr) {
	if (listPtr->state != ZQ_LISTBOX_NORMAL) {
	    values->foreground = listPtr->dfgColorPtr->color.pixel;
	}
	values->graphics_exposures = False;
	return mask | GCGraphicsExposures;
    }
    // The bitmap is fetched on first need and kept in the record for later calls. If it can't be
    // had, the text is drawn solid in the normal foreground.
    if (listPtr->gray == None) {
	listPtr->gray = Zq_GetBitmap(nullptr, listPtr->win, "gray50");
    }
    if (listPtr->gray != None) {
	values->fill_style = FillStippled;
	values->stipple = listPtr->gray;
	mask |= GCFillStyle | GCStipple;
    }
    return mask;
}

/* ---- Scrolling ---------------------------------------------------------------- */

/* Evaluates a scroll command with two fractions; errors go to the background. */
void RunScrollCommand(ZqListbox *listPtr, Tcl_Obj *command, double first, double last,
	const char *context)
{
    Tcl_Interp *interp = listPtr->interp;
    char firstText[TCL_DOUBLE_SPACE], lastText[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(interp, first, firstText);
    Tcl_PrintDouble(interp, last, lastText);
    // The fractions are appended as two more words, so a command such as ".s set" runs as ".s set
    // 0.25 0.75". The string is a copy, so the script may replace the option's object while it
    // runs.
    std::string script = std::string(Tcl_GetString(command)) + " " + firstText + " "
	    + lastText;
    ZqScriptGuard guard(interp);
    guard.ReportError(guard.Eval(script.c_str()), context);
}

/* Whether the display must stop after a scroll command: destroyed or unmapped. */
bool Gone(const ZqListbox *listPtr)
{
    // The deleted flag is tested first, so that the window of a destroyed listbox is not
    // consulted. The record itself must still be held by the caller, as ZqDisplayListbox does.
    return (listPtr->flags & ZQ_LISTBOX_DELETED) || !Zq_IsMapped(listPtr->win);
}

/*
 * Runs the pending scroll commands. Returns false when the listbox went
 * away or was unmapped meanwhile, so that nothing is drawn.
 */
bool UpdateScrollbars(ZqListbox *listPtr)
{
    double first, last;
    // The copy tells which commands are due once the bits in the record are cleared.
    int flags = listPtr->flags;
    /* Cleared before each command, so that changes it makes count for the next display. */
    listPtr->flags &= ~(ZQ_LISTBOX_UPDATE_V_SCROLL | ZQ_LISTBOX_UPDATE_H_SCROLL);
    if ((flags & ZQ_LISTBOX_UPDATE_V_SCROLL) && listPtr->yScrollCmd) {
	YFractions(listPtr, &first, &last);
	RunScrollCommand(listPtr, listPtr->yScrollCmd, first, last,
		"\n    (vertical scrolling command executed by listbox)");
	// The vertical command may have destroyed or unmapped the listbox, so this is checked before
	// the horizontal one reads the record.
	if (Gone(listPtr)) {
	    return false;
	}
    }
    if ((flags & ZQ_LISTBOX_UPDATE_H_SCROLL) && listPtr->xScrollCmd) {
	XFractions(listPtr, &first, &last);
	RunScrollCommand(listPtr, listPtr->xScrollCmd, first, last,
		"\n    (horizontal scrolling command executed by listbox)");
	if (Gone(listPtr)) {
	    return false;
	}
    }
    return true;
}

/* ---- Subcommands -------------------------------------------------------------------- */

/* The new top of see: kept, moved by a third of a page at most, or centred. */
int SeeTop(const ZqListbox *listPtr, int i)
{
    // With top 10 and 9 full lines, items 10 to 18 are in view and a third is 3. Item 8 becomes
    // the top; item 20 gives top 12, so it lands on the last full line; item 40 gives top 36 and
    // sits in the middle. The result may be out of range, as ZqListboxSetTop clamps it.
    int top = listPtr->topIndex, full = listPtr->fullLines;
    if (i >= top && i < top + full) {
	return top;
    }
    int third = full / 3;
    if (i < top && top - i <= third) {
	return i;
    }
    if (i >= top + full && i - (top + full) + 1 <= third) {
	return i - full + 1;
    }
    // With no full line at all the division yields 0, so the item itself becomes the top.
    return i - (full - 1) / 2;
}

int MoveTopTo(ZqListbox *listPtr, int top)
{
    ZqListboxSetTop(listPtr, top);
    return TCL_OK;
}

/* Draws the selection bevels of a selected line. */
struct LineBox {
    // The rectangle of one line in the drawable, as DrawLine sets it up: the full line height, and
    // the window's width less the inset on both sides.
    int x, y, width, height;
};

// Gives a run of selected lines one common outline. If items 3, 4 and 5 are selected, item 3 draws
// the top edge, item 5 the bottom edge and all three the sides. A nonzero gap means that text
// continues beyond that side, so its vertical edge is left out.
void DrawSelectionBevels(ZqListbox *listPtr, Drawable d, Zq_3DBorder border,
	const LineBox &box, int index, bool prevSelected, int leftGap, int rightGap)
{
    int sbw = SelBorderWidth(listPtr);
    if (sbw <= 0) {
	return;
    }
    Zq_Window *win = listPtr->win;
    if (leftGap == 0) {
	Zq_3DVerticalBevel(win, d, border, box.x, box.y, sbw, box.height, 1, ZQ_RELIEF_RAISED);
    }
    if (rightGap == 0) {
	Zq_3DVerticalBevel(win, d, border, box.x + box.width - sbw, box.y, sbw, box.height, 0,
		ZQ_RELIEF_RAISED);
    }
    // The horizontal edges reach past the box on a side with a gap, so the outline looks cut off
    // there rather than closed. A box at x 3 of width 80 with both gaps 2 gives x 1 and width 84.
    int x = box.x - leftGap, width = box.width + leftGap + rightGap;
    if (!prevSelected) {
	Zq_3DHorizontalBevel(win, d, border, x, box.y, width, sbw, 1, 1, 1, ZQ_RELIEF_RAISED);
    }
    // The last item closes the run without asking about an index past the end.
    if (index == Count(listPtr) - 1 || !IsSelected(listPtr, index + 1)) {
	Zq_3DHorizontalBevel(win, d, border, x, box.y + box.height - sbw, width, sbw, 0, 0, 0,
		ZQ_RELIEF_RAISED);
    }
}

/* A temporary GC for a text colour from an option. */
GC TemporaryGC(ZqListbox *listPtr, ZqColor *color)
{
    // The caller must free the result with Zq_FreeGC; DrawLine does so once the line is drawn.
    XGCValues values;
    values.foreground = color->color.pixel;
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCGraphicsExposures;
    if (Font fid = Zq_FontId(listPtr->font)) {
	values.font = fid;
	mask |= GCFont;
    }
    return Zq_GetGC(listPtr->win, mask, &values);
}

/*
 * Fills the background of one line and picks its text colour; returns
 * the GC to draw the text with and sets *tempPtr when that GC is a
 * temporary one.
 */
GC PaintLine(ZqListbox *listPtr, Drawable d, const LineBox &box, int index,
	bool *prevSelected, int leftGap, int rightGap, GC *tempPtr)
{
    // Lines must be painted from top to bottom: *prevSelected tells whether the line above was
    // drawn as selected and is updated for the next one. Selection and item colours show only in
    // the normal state.
    ZqListboxItemAttrs *attrs = ItemAttrs(listPtr, index);
    bool normal = listPtr->state == ZQ_LISTBOX_NORMAL;
    ZqColor *textColor = nullptr;
    GC gc = listPtr->textGC;
    if (normal && IsSelected(listPtr, index)) {
	Zq_3DBorder bg;
	gc = listPtr->selTextGC;
	// Without the focus, a set inactive border overrides the item's own selection colours. If it
	// is not set, the selection looks the same with and without the focus.
	if (!(listPtr->flags & ZQ_LISTBOX_GOT_FOCUS) && listPtr->inactiveBorder) {
	    bg = listPtr->inactiveBorder;
	    textColor = listPtr->inactiveFgColorPtr;
	} else {
	    bg = (attrs && attrs->selBorder) ? attrs->selBorder : listPtr->selBorder;
	    textColor = attrs ? attrs->selFgColor : nullptr;
	}
	Zq_Fill3DRectangle(listPtr->win, d, bg, box.x, box.y, box.width, box.height, 0,
		ZQ_RELIEF_FLAT);
	DrawSelectionBevels(listPtr, d, bg, box, index, *prevSelected, leftGap, rightGap);
	*prevSelected = true;
    } else {
	*prevSelected = false;
	// An unselected item without its own background paints nothing here; the fill made by
	// DrawListbox shows through.
	if (normal && attrs && attrs->border) {
	    Zq_Fill3DRectangle(listPtr->win, d, attrs->border, box.x, box.y, box.width,
		    box.height, 0, ZQ_RELIEF_FLAT);
	}
	textColor = (normal && attrs) ? attrs->fgColor : nullptr;
    }
    // With no special colour, one of the listbox's two shared GCs is returned and *tempPtr stays
    // as the caller set it, which is null.
    if (textColor) {
	gc = *tempPtr = TemporaryGC(listPtr, textColor);
    }
    return gc;
}

/* Draws one visible line: background, bevels, text and the active mark. */
void DrawLine(ZqListbox *listPtr, Drawable d, int index, bool *prevSelected, int leftGap,
	int rightGap, const Zq_FontMetrics &fm)
{
    // Lines are placed relative to the top item: with inset 3, line height 18 and top 10, item 12
    // starts at y 39.
    int y = listPtr->inset + (index - listPtr->topIndex) * listPtr->lineHeight;
    LineBox box = {listPtr->inset, y, Zq_Width(listPtr->win) - 2 * listPtr->inset,
	    listPtr->lineHeight};
    GC temp = nullptr;
    GC gc = PaintLine(listPtr, d, box, index, prevSelected, leftGap, rightGap, &temp);
    Tcl_Size length;
    const char *text = ItemText(listPtr, index, &length);
    int x = TextX(listPtr, Zq_TextWidth(listPtr->font, text, length));
    int baseline = y + fm.ascent + SelBorderWidth(listPtr);
    Zq_DrawChars(listPtr->display, d, gc, listPtr->font, text, length, x, baseline);
    if (index == listPtr->active && (listPtr->flags & ZQ_LISTBOX_GOT_FOCUS)) {
	if (listPtr->activeStyle == ZQ_ACTIVE_DOTBOX) {
	    ZqDrawDottedRect(listPtr->display, d, gc, box.x, box.y, box.width, box.height);
	    // A shared GC goes back to solid lines after the dotted rectangle, as later drawing uses
	    // it again. A temporary one is released below and needs no reset.
	    if (temp == nullptr) {
		XGCValues values;
		values.line_style = LineSolid;
		XChangeGC(listPtr->display, gc, GCLineStyle, &values);
	    }
	} else if (listPtr->activeStyle == ZQ_ACTIVE_UNDERLINE) {
	    Zq_UnderlineChars(listPtr->display, d, gc, listPtr->font, text, x, baseline, 0,
		    length);
	}
    }
    if (temp) {
	Zq_FreeGC(listPtr->display, temp);
    }
}

// Has to run after the lines: scrolled text and the partial bottom line can run into the frame
// area, and the frame is painted over them.
void DrawFrame(ZqListbox *listPtr, Drawable d)
{
    Zq_Window *win = listPtr->win;
    int hl = ZqListboxPixels(listPtr, listPtr->highlightWidthObj);
    int bw = ZqListboxPixels(listPtr, listPtr->borderWidthObj);
    Zq_Draw3DRectangle(win, d, listPtr->normalBorder, hl, hl, Zq_Width(win) - 2 * hl,
	    Zq_Height(win) - 2 * hl, bw, listPtr->relief);
    if (hl > 0) {
	GC bgGC = Zq_GCForColor(listPtr->highlightBgColorPtr, d);
	// Without the focus, both GCs are the background one, so the ring stays in place but doesn't
	// stand out.
	GC fgGC = (listPtr->flags & ZQ_LISTBOX_GOT_FOCUS)
		? Zq_GCForColor(listPtr->highlightColorPtr, d)
		: bgGC;
	Zq_DrawHighlightBorder(win, fgGC, bgGC, hl, d);
    }
}

void DrawListbox(ZqListbox *listPtr)
{
    Zq_Window *win = listPtr->win;
    // X rejects a pixmap with a zero dimension, hence the minimum of 1.
    int width = std::max(Zq_Width(win), 1), height = std::max(Zq_Height(win), 1);
    ZqDrawBuffer buffer(win, width, height);
    Drawable pixmap = buffer.drawable();
    Zq_Fill3DRectangle(win, pixmap, listPtr->normalBorder, 0, 0, width, height, 0,
	    ZQ_RELIEF_FLAT);
    int sbw = SelBorderWidth(listPtr);
    // A gap marks a side where text is scrolled out of view. With maxWidth 200, xOffset 40 and a
    // text area of 100, 160 pixels remain for 100, so the right side has a gap as well as the
    // left.
    int leftGap = listPtr->xOffset > 0 ? sbw + 1 : 0;
    int rightGap = listPtr->maxWidth - listPtr->xOffset > TextAreaWidth(listPtr) ? sbw + 1 : 0;
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(listPtr->font, &fm);
    // Starting with false gives the first visible line a top edge even if the item scrolled off
    // above it is selected.
    bool prevSelected = false;
    for (int i = listPtr->topIndex; i < VisibleEnd(listPtr); i++) {
	DrawLine(listPtr, pixmap, i, &prevSelected, leftGap, rightGap, fm);
    }
    DrawFrame(listPtr, pixmap);
    // The window is touched once, with the finished picture, so the fill and the separate lines
    // are not seen being drawn.
    buffer.CopyToWindow(listPtr->textGC, 0, 0, width, height, 0, 0);
}

void ConfigureNotified(ZqListbox *listPtr)
{
    // A height of 100 with inset 3 and line height 18 leaves 94 pixels: 5 full lines and a partial
    // one. If the insets exceed the height, both counts are 0.
    int area = Zq_Height(listPtr->win) - 2 * listPtr->inset;
    listPtr->fullLines = std::max(area, 0) / listPtr->lineHeight;
    listPtr->partialLine = listPtr->fullLines * listPtr->lineHeight < area ? 1 : 0;
    listPtr->flags |= ZQ_LISTBOX_UPDATE_V_SCROLL | ZQ_LISTBOX_UPDATE_H_SCROLL;
    // A taller window can show more items than remain below the old top, so the top moves back to
    // keep the window filled.
    if (listPtr->topIndex > MaxTop(listPtr)) {
	listPtr->topIndex = MaxTop(listPtr);
	ZqListboxEventuallyRedraw(listPtr);
    }
    // Passing the current offset back clamps it again, since a wider window lowers the largest
    // offset.
    ZqListboxSetXOffset(listPtr, listPtr->xOffset);
    ZqListboxEventuallyRedraw(listPtr);
}

} // namespace

/* ---- World change and geometry ------------------------------------------------------ */

void ZqListboxWorldChanged(void *instanceData)
{
    auto *listPtr = static_cast<ZqListbox *>(instanceData);
    // Without a window there is nothing to create GCs for or to measure.
    if (listPtr->win == nullptr) {
	return;
    }
    XGCValues values;
    unsigned long mask = TextGCValues(listPtr, &values);
    ReplaceGC(listPtr, &listPtr->textGC, mask, &values);
    // Without a selection colour, the foreground found by TextGCValues stays in use for selected
    // text.
    if (listPtr->selFgColorPtr) {
	values.foreground = listPtr->selFgColorPtr->color.pixel;
    }
    // The mask drops the stipple bits, so selected text is solid whatever the text GC uses.
    ReplaceGC(listPtr, &listPtr->selTextGC, mask & (GCForeground | GCFont), &values);
    // On false the record may already be freed, so even its flags must not be touched.
    if (!ZqComputeListboxGeometry(listPtr, true, true, true)) {
	return;
    }
    listPtr->flags |= ZQ_LISTBOX_UPDATE_V_SCROLL | ZQ_LISTBOX_UPDATE_H_SCROLL;
    ZqListboxEventuallyRedraw(listPtr);
}

bool ZqComputeListboxGeometry(ZqListbox *listPtr, bool fontChanged, bool maxIsStale,
	bool updateGrid)
{
    if (fontChanged || maxIsStale) {
	// The unit is a divisor in the offset arithmetic, hence the minimum of 1.
	listPtr->xScrollUnit = std::max(Zq_TextWidth(listPtr->font, "0", 1), 1);
	listPtr->maxWidth = 0;
	listPtr->maxWidthCount = 0;
	for (int i = 0; i < Count(listPtr); i++) {
	    Tcl_Size length;
	    const char *text = ItemText(listPtr, i, &length);
	    int width = Zq_TextWidth(listPtr->font, text, length);
	    // Counts the ties for the widest item along the way: widths 40, 55, 55 and 30 give
	    // maxWidth 55 and maxWidthCount 2.
	    if (width > listPtr->maxWidth) {
		listPtr->maxWidth = width;
		listPtr->maxWidthCount = 1;
	    } else if (width == listPtr->maxWidth) {
		listPtr->maxWidthCount++;
	    }
	}
    }
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(listPtr->font, &fm);
    int sbw = SelBorderWidth(listPtr);
    // One select border above and one below the text, plus one pixel: a linespace of 15 with
    // border 1 gives 18. The result is at least 1 for any sane font and serves as a divisor for
    // line counts.
    listPtr->lineHeight = fm.linespace + 2 * sbw + 1;
    int unit = listPtr->xScrollUnit;
    // A width of zero or less means fitting the widest item, rounded up to whole units: 130 pixels
    // with unit 8 request 17. An empty list still gets one unit and, below, one line.
    int widthUnits = listPtr->width > 0 ? listPtr->width
					: std::max((listPtr->maxWidth + unit - 1) / unit, 1);
    int heightLines = listPtr->height > 0 ? listPtr->height : std::max(Count(listPtr), 1);
    /* A variable trace of the caller may have destroyed the window: then nothing more. */
    ZqPreserved keep(listPtr);
    // The products and sums saturate, so huge width or height options can't overflow int.
    if (!ZqRequestGeometry(listPtr->win,
		ZqSatAdd(ZqSatMul(widthUnits, unit), 2 * sbw + 2 * listPtr->inset),
		ZqSatAdd(ZqSatMul(heightLines, listPtr->lineHeight), 2 * listPtr->inset))) {
	return false;
    }
    if (updateGrid) {
	if (listPtr->setGrid) {
	    Zq_SetGrid(listPtr->win, widthUnits, heightLines, unit, listPtr->lineHeight);
	} else {
	    Zq_UnsetGrid(listPtr->win);
	}
    }
    /* Last: its <Configure> runs bindings at once, which may destroy the widget. */
    Zq_SetInternalBorder(listPtr->win, listPtr->inset);
    return !(listPtr->flags & ZQ_LISTBOX_DELETED);
}

int ZqListboxNearest(ZqListbox *listPtr, int y)
{
    int lines = listPtr->fullLines + listPtr->partialLine;
    /* 64-bit: y may be any int. */
    int64_t offset = (static_cast<int64_t>(y) - listPtr->inset) / listPtr->lineHeight;
    int line = static_cast<int>(std::clamp<int64_t>(offset, 0, std::max(lines - 1, 0)));
    return std::min(listPtr->topIndex + line, Count(listPtr) - 1);
}

/* ---- Scrolling ---------------------------------------------------------------------- */

void ZqListboxSetTop(ZqListbox *listPtr, int index)
{
    // Callers may pass any int, as the clamp to 0 and MaxTop is done here.
    index = std::clamp(index, 0, MaxTop(listPtr));
    // An unchanged top causes neither a redraw nor a scroll command. The flag may be set after the
    // redraw is scheduled, since the display runs later, when idle.
    if (index != listPtr->topIndex) {
	listPtr->topIndex = index;
	ZqListboxEventuallyRedraw(listPtr);
	listPtr->flags |= ZQ_LISTBOX_UPDATE_V_SCROLL;
    }
}

void ZqListboxSetXOffset(ZqListbox *listPtr, int offset)
{
    int unit = listPtr->xScrollUnit;
    // Adding half a unit and cutting the remainder rounds to the nearest multiple: with unit 8, 21
    // becomes 24 and 19 becomes 16. MaxOffset is itself a multiple, so clamping before the cut
    // keeps the end reachable.
    offset = std::max(std::min(ZqSatAdd(offset, unit / 2), MaxOffset(listPtr)), 0);
    offset -= offset % unit;
    if (offset != listPtr->xOffset) {
	listPtr->xOffset = offset;
	listPtr->flags |= ZQ_LISTBOX_UPDATE_H_SCROLL;
	ZqListboxEventuallyRedraw(listPtr);
    }
}

void ZqListboxScanDrag(ZqListbox *listPtr, int x, int y)
{
    // The view moves ten times as far as the pointer, and against it. With line height 18,
    // dragging from y 100 up to 64 adds 20 items to the marked top.
    int top = ZqClampToInt(listPtr->scanMarkYIndex
	    - 10 * (static_cast<long long>(y) - listPtr->scanMarkY) / listPtr->lineHeight);
    int maxTop = Count(listPtr) - listPtr->fullLines;
    // At either end the mark moves to the pointer, so a drag back takes effect at once instead of
    // first undoing the overshoot.
    if (top > maxTop) {
	top = listPtr->scanMarkYIndex = maxTop;
	listPtr->scanMarkY = y;
    } else if (top < 0) {
	top = listPtr->scanMarkYIndex = 0;
	listPtr->scanMarkY = y;
    }
    ZqListboxSetTop(listPtr, top);

    // The horizontal offset is in pixels, so there is no division here; ZqListboxSetXOffset rounds
    // it to a unit.
    int offset = ZqClampToInt(listPtr->scanMarkXOffset
	    - 10 * (static_cast<long long>(x) - listPtr->scanMarkX));
    int maxOffset = MaxOffset(listPtr);
    if (offset > maxOffset) {
	offset = listPtr->scanMarkXOffset = maxOffset;
	listPtr->scanMarkX = x;
    } else if (offset < 0) {
	offset = listPtr->scanMarkXOffset = 0;
	listPtr->scanMarkX = x;
    }
    ZqListboxSetXOffset(listPtr, offset);
}

/* ---- Selection ---------------------------------------------------------------------- */

void ZqListboxClaimSelection(ZqListbox *listPtr)
{
    // When another owner takes PRIMARY, ZqListboxSelectionLost is called with this record.
    Zq_OwnSelection(listPtr->win, XA_PRIMARY, ZqListboxSelectionLost, listPtr);
}

void ZqListboxSelectRange(ZqListbox *listPtr, int first, int last, bool select)
{
    // The ends may come in either order and may lie partly outside the list; a range wholly
    // outside changes nothing.
    if (first > last) {
	std::swap(first, last);
    }
    if (last < 0 || first >= Count(listPtr)) {
	return;
    }
    first = std::max(first, 0);
    last = std::min(last, Count(listPtr) - 1);
    int oldCount = listPtr->numSelected;
    bool changed = false;
    // Entries are touched only where the state differs, which keeps numSelected equal to the
    // number of keys and avoids a redraw when nothing changed.
    for (int i = first; i <= last; i++) {
	auto key = reinterpret_cast<char *>(static_cast<intptr_t>(i));
	Tcl_HashEntry *entry = Tcl_FindHashEntry(listPtr->selection, key);
	if (entry && !select) {
	    Tcl_DeleteHashEntry(entry);
	    listPtr->numSelected--;
	    changed = true;
	} else if (entry == nullptr && select) {
	    int isNew;
	    Tcl_CreateHashEntry(listPtr->selection, key, &isNew);
	    listPtr->numSelected++;
	    changed = true;
	}
    }
    if (changed) {
	ZqListboxEventuallyRedraw(listPtr);
    }
    // PRIMARY is claimed only when the selection goes from empty to non-empty; extending an
    // existing selection doesn't claim it again.
    if (oldCount == 0 && listPtr->numSelected > 0 && ZqListboxExports(listPtr)) {
	ZqListboxClaimSelection(listPtr);
    }
}

namespace {

/* The selected items' texts, one a line, in index order. */
Tcl_Obj *JoinSelectedItems(const ZqListbox *listPtr)
{
    // The new object has no reference yet; the caller must take one. Walking the indices gives
    // list order, which the hash table would not.
    Tcl_Obj *joined = Tcl_NewObj();
    bool first = true;
    for (int i = 0; i < Count(listPtr); i++) {
	if (!IsSelected(listPtr, i)) {
	    continue;
	}
	// The newline goes between items, so "a" and "b" give three characters and no newline at the
	// end.
	if (!first) {
	    Tcl_AppendToObj(joined, "\n", 1);
	}
	first = false;
	Tcl_Size length;
	const char *text = ItemText(listPtr, i, &length);
	Tcl_AppendToObj(joined, text, length);
    }
    return joined;
}

void ReleaseSelectionText(ZqListbox *listPtr)
{
    // Resetting the field to null makes repeated calls harmless and tells the handler to join the
    // text anew.
    if (listPtr->selectionText) {
	Tcl_DecrRefCount(listPtr->selectionText);
	listPtr->selectionText = nullptr;
    }
}

} // namespace

Tcl_Size ZqListboxSelectionHandler(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes)
{
    auto *listPtr = static_cast<ZqListbox *>(clientData);
    // -1 tells the requester that there is no selection to hand out.
    if (!ZqListboxExports(listPtr)) {
	return -1;
    }
    // The text is joined once, at the first portion of a retrieval, and kept
    // until its last portion: each portion costs its own size only.
    if (offset == 0 || listPtr->selectionText == nullptr) {
	// A text left from a retrieval that was never finished is dropped here, so offset 0 starts
	// from the current selection.
	ReleaseSelectionText(listPtr);
	listPtr->selectionText = JoinSelectedItems(listPtr);
	Tcl_IncrRefCount(listPtr->selectionText);
    }
    Tcl_Size total;
    const char *joined = Tcl_GetStringFromObj(listPtr->selectionText, &total);
    // Nothing selected and a single selected empty item look the same here: both are refused.
    if (total == 0) {
	ReleaseSelectionText(listPtr);
	return -1;
    }
    // A text of 10 bytes with maxBytes 4 goes out as 4, 4 and 2. The short last portion ends the
    // retrieval and frees the text; a text of 8 bytes ends with a portion of 0.
    Tcl_Size count = offset >= total ? 0 : std::min(total - offset, maxBytes);
    if (count > 0) {
	std::memcpy(buffer, joined + offset, static_cast<size_t>(count));
    }
    // The buffer must have room for maxBytes plus this terminating byte.
    buffer[count] = '\0';
    if (count < maxBytes) {
	ReleaseSelectionText(listPtr);
    }
    return count;
}

void ZqListboxSelectionLost(void *clientData)
{
    auto *listPtr = static_cast<ZqListbox *>(clientData);
    // If the listbox doesn't export its selection, losing PRIMARY leaves its items selected.
    // Otherwise all are cleared and the event lets scripts notice.
    if (ZqListboxExports(listPtr) && listPtr->nElements > 0) {
	ZqListboxSelectRange(listPtr, 0, Count(listPtr) - 1, false);
	Zq_SendVirtualEvent(listPtr->win, "ListboxSelect", nullptr);
    }
}

/* ---- Subcommands of the view ------------------------------------------------------------ */

int ZqListboxBboxCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    int index;
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "index") != TCL_OK
	    || ZqListboxParseIndex(interp, listPtr, objv[2], false, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // An item out of view, or an index outside the list, is not an error: the result is left
    // untouched.
    if (index < listPtr->topIndex || index >= VisibleEnd(listPtr)) {
	return TCL_OK;
    }
    Tcl_Size length;
    const char *text = ItemText(listPtr, index, &length);
    int width = Zq_TextWidth(listPtr->font, text, length);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(listPtr->font, &fm);
    // The box encloses the text rather than the whole line, hence the select border added to y and
    // the linespace used as the height.
    int y = listPtr->inset + (index - listPtr->topIndex) * listPtr->lineHeight
	    + SelBorderWidth(listPtr);
    Tcl_Obj *box[4] = {Tcl_NewWideIntObj(TextX(listPtr, width)), Tcl_NewWideIntObj(y),
	    Tcl_NewWideIntObj(width), Tcl_NewWideIntObj(fm.linespace)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(4, box));
    return TCL_OK;
}

int ZqListboxSeeCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    int index;
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "index") != TCL_OK
	    || ZqListboxParseIndex(interp, listPtr, objv[2], false, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // For an empty list this gives 0.
    index = std::clamp(index, 0, std::max(Count(listPtr) - 1, 0));
    return MoveTopTo(listPtr, SeeTop(listPtr, index));
}

int ZqListboxSelectionCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "option index ?index?");
	return TCL_ERROR;
    }
    int first, last;
    // The indices are parsed before the option name, so a bad index is reported first if both are
    // wrong.
    if (ZqListboxParseIndex(interp, listPtr, objv[3], false, &first) != TCL_OK) {
	return TCL_ERROR;
    }
    // With a single index the range is that one item.
    last = first;
    if (objc == 5 && ZqListboxParseIndex(interp, listPtr, objv[4], false, &last) != TCL_OK) {
	return TCL_ERROR;
    }
    enum Op {
	kAnchor,
	kClear,
	kIncludes,
	kSet
    };
    struct Row {
	const char *name;
	Op op;
    };
    // Tcl caches the table's address in the argument object, so the table must be static. The null
    // name ends it.
    static const Row rows[] = {
	    {"anchor", kAnchor}, {"clear", kClear}, {"includes", kIncludes}, {"set", kSet},
	    {nullptr, kAnchor}};
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], rows, sizeof(Row), "option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Op which = rows[index].op;
    if ((which == kAnchor || which == kIncludes) && objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "index");
	return TCL_ERROR;
    }
    // Answered before the state check, so a disabled listbox can still be queried.
    if (which == kIncludes) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(IsSelected(listPtr, first)));
	return TCL_OK;
    }
    // A disabled listbox ignores changes to the anchor and the selection without an error.
    if (listPtr->state != ZQ_LISTBOX_NORMAL) {
	return TCL_OK;
    }
    if (which == kAnchor) {
	listPtr->selectAnchor = std::clamp(first, 0, std::max(Count(listPtr) - 1, 0));
    } else {
	ZqListboxSelectRange(listPtr, first, last, which == kSet);
    }
    return TCL_OK;
}

int ZqListboxXviewCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 2) {
	double first, last;
	XFractions(listPtr, &first, &last);
	Tcl_SetObjResult(interp, FractionsObj(first, last));
	return TCL_OK;
    }
    int unit = listPtr->xScrollUnit;
    if (objc == 3) {
	int n;
	if (Tcl_GetIntFromObj(interp, objv[2], &n) != TCL_OK) {
	    return TCL_ERROR;
	}
	// A plain number counts units, not pixels: 5 with unit 8 asks for offset 40.
	ZqListboxSetXOffset(listPtr, ZqSatMul(n, unit));
	return TCL_OK;
    }
    double fraction;
    int steps;
    int offset = listPtr->xOffset;
    switch (Zq_GetScrollInfoObj(interp, objc, objv, &fraction, &steps)) {
    case ZQ_SCROLL_MOVETO:
	// The fraction refers to the widest item, as in XFractions: 0.5 of 200 gives 100, which
	// ZqListboxSetXOffset rounds to 104 for unit 8.
	offset = ZqClampDoubleToInt(std::floor(fraction * listPtr->maxWidth + 0.5));
	break;
    case ZQ_SCROLL_PAGES: {
	// A page keeps two units of the old view in sight: a text area of 100 with unit 8 holds 12
	// units, so a page moves 10. Below three units it moves one, so that a page still makes
	// progress.
	int page = TextAreaWidth(listPtr) / unit;
	offset = ZqSatAdd(offset, ZqSatMul(ZqSatMul(steps, unit), page < 3 ? 1 : page - 2));
	break;
    }
    case ZQ_SCROLL_UNITS:
	offset = ZqSatAdd(offset, ZqSatMul(steps, unit));
	break;
    default:
	return TCL_ERROR;
    }
    ZqListboxSetXOffset(listPtr, offset);
    return TCL_OK;
}

int ZqListboxYviewCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 2) {
	double first, last;
	YFractions(listPtr, &first, &last);
	Tcl_SetObjResult(interp, FractionsObj(first, last));
	return TCL_OK;
    }
    if (objc == 3) {
	int index;
	if (ZqListboxParseIndex(interp, listPtr, objv[2], false, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
	// The given item becomes the top line, as far as the clamp in ZqListboxSetTop allows.
	return MoveTopTo(listPtr, index);
    }
    double fraction;
    int steps;
    int top = listPtr->topIndex;
    switch (Zq_GetScrollInfoObj(interp, objc, objv, &fraction, &steps)) {
    case ZQ_SCROLL_MOVETO:
	// Rounded to the nearest item: 0.25 of 30 items is 7.5 and gives top 8.
	top = ZqClampDoubleToInt(std::floor(listPtr->nElements * fraction + 0.5));
	break;
    case ZQ_SCROLL_PAGES:
	// As in xview, two lines overlap: 10 full lines move 8 items a page, and fewer than three move
	// one.
	top = ZqSatAdd(top, ZqSatMul(steps, listPtr->fullLines < 3 ? 1 : listPtr->fullLines - 2));
	break;
    case ZQ_SCROLL_UNITS:
	top = ZqSatAdd(top, steps);
	break;
    default:
	return TCL_ERROR;
    }
    return MoveTopTo(listPtr, top);
}

/* ---- Events -------------------------------------------------------------------------------- */

void ZqListboxEventProc(void *clientData, XEvent *eventPtr)
{
    auto *listPtr = static_cast<ZqListbox *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	ZqListboxEventuallyRedraw(listPtr);
	break;
    case ConfigureNotify:
	ConfigureNotified(listPtr);
	break;
    case FocusIn:
    case FocusOut:
	// NotifyInferior means that the focus moved between this window and one of its descendants, so
	// the focus mark stays as it is.
	if (eventPtr->xfocus.detail != NotifyInferior) {
	    if (eventPtr->type == FocusIn) {
		listPtr->flags |= ZQ_LISTBOX_GOT_FOCUS;
	    } else {
		listPtr->flags &= ~ZQ_LISTBOX_GOT_FOCUS;
	    }
	    ZqListboxEventuallyRedraw(listPtr);
	}
	break;
    case DestroyNotify:
	ZqListboxDestroyed(listPtr);
	break;
    default:
	break;
    }
}

/* ---- Display -------------------------------------------------------------------------------- */

void ZqDisplayListbox(void *clientData)
{
    auto *listPtr = static_cast<ZqListbox *>(clientData);
    // Cleared before any script runs, so that a change made by a script can schedule another
    // display.
    listPtr->flags &= ~ZQ_LISTBOX_REDRAW_PENDING;
    if (listPtr->flags & ZQ_LISTBOX_DELETED) {
	return;
    }
    /* Scripts run from here on may destroy the listbox. */
    ZqPreserved keep(listPtr);
    if (listPtr->flags & ZQ_LISTBOX_MAXWIDTH_STALE) {
	// Cleared before measuring, so that an item change made by a script during the geometry
	// request can mark the width stale again. A new maxWidth alters the horizontal fractions,
	// hence the scroll flag.
	listPtr->flags &= ~ZQ_LISTBOX_MAXWIDTH_STALE;
	listPtr->flags |= ZQ_LISTBOX_UPDATE_H_SCROLL;
	if (!ZqComputeListboxGeometry(listPtr, false, true, false)) {
	    return;
	}
    }
    // The scroll commands run before drawing, so the picture includes any scrolling they cause.
    if (UpdateScrollbars(listPtr)) {
	DrawListbox(listPtr);
    }
}
