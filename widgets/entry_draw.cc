/*
 * entry_draw.cc --
 *
 *	Configuration (two passes with rollback), world change, layout, the
 *	idle display through an off-screen pixmap, horizontal scrolling,
 *	scan dragging, focus and the blinking insertion cursor of entries
 *	and spinboxes.
 *
 *	Sections: configuration; world change and geometry; display;
 *	scrolling; focus and blinking.
 */

#include "entry_internal.h"

#include "../core/widget_utils.h"
#include "../core/option_table.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"
#include "../core/draw_buffer.h"
#include "../resources/color.h"
#include "../resources/draw.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Converts a distance option to pixels. An unset option, or one that fails to convert, counts as
// 0; no interpreter is passed, so a failure leaves no message. The result is bounded because later
// code adds and doubles it.
int Pixels(ZqEntry *e, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || Zq_GetPixelsFromObj(nullptr, e->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

/* The border the state asks for. */
Zq_3DBorder StateBorder(ZqEntry *e)
{
    // The readonly and disabled borders are optional; while one is unset, its state uses the
    // normal border.
    if (e->state == ZQ_ENTRY_STATE_READONLY && e->readonlyBorder) {
	return e->readonlyBorder;
    }
    if (e->state == ZQ_ENTRY_STATE_DISABLED && e->disabledBorder) {
	return e->disabledBorder;
    }
    return e->normalBorder;
}

/* One pass of the configuration step: options (or the saved ones) and what follows. */
int ConfigurePass(Tcl_Interp *interp, ZqEntry *e, Tcl_Size objc, Tcl_Obj *const objv[],
	Zq_SavedOptions *saved, ZqSpinboxOldOptions *old, bool recovery)
{
    // When setting options fails, the derived fields below are not refreshed. The caller then runs
    // the recovery pass, which restores the saved options and derives the fields from those.
    if (!recovery) {
	if (Zq_SetOptions(interp, e, e->optionTable, objc, objv, e->win, saved, nullptr)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
    } else {
	Zq_RestoreSavedOptions(saved);
    }
    Zq_SetBackgroundFromBorder(e->win, StateBorder(e));
    e->borderWidth = Pixels(e, e->borderWidthObj);
    e->highlightWidth = std::max(Pixels(e, e->highlightWidthObj), 0);
    e->insertBorderWidth = Pixels(e, e->insertBorderWidthObj);
    e->insertWidth = Pixels(e, e->insertWidthObj);
    e->selBorderWidth = Pixels(e, e->selBorderWidthObj);
    if (ZqEntryIsSpinbox(e)) {
	return ZqSpinboxConfigurePass(interp, e, old, recovery);
    }
    return TCL_OK;
}

/* Claims the selection when export was just turned on and one exists. */
void ReclaimSelection(ZqEntry *e, bool exportedBefore)
{
    if (!exportedBefore && ZqEntryMayExport(e) && e->selectFirst >= 0) {
	ZqEntryClaimSelection(e);
    }
}

/* A shared GC replacing (and releasing) the one in gcPtr. */
void ReplaceGC(ZqEntry *e, GC *gcPtr, ZqColor *color)
{
    XGCValues values;
    values.foreground = color->color.pixel;
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCGraphicsExposures;
    // When the font has no id, GCFont stays out of the mask, so the unset font field of values is
    // not used.
    if (Font fid = Zq_FontId(e->font)) {
	values.font = fid;
	mask |= GCFont;
    }
    // The new GC is obtained before the old one is released: GCs are shared, so an unchanged
    // request can be met by the one still held.
    GC gc = Zq_GetGC(e->win, mask, &values);
    if (*gcPtr) {
	Zq_FreeGC(e->display, *gcPtr);
    }
    *gcPtr = gc;
}

/* The display string: the string, or -show's first character once per character. */
void UpdateDisplayString(ZqEntry *e)
{
    // Only a masked copy is an allocation of its own; the comparison keeps the value itself from
    // being freed here.
    if (e->displayString != e->string) {
	Tcl_Free(e->displayString);
	e->displayString = e->string;
    }
    e->numDisplayBytes = e->numBytes;
    if (ZqObjIsEmpty(e->showObj)) {
	return;
    }
    const char *show = Tcl_GetString(e->showObj);
    // The mask character may take several UTF-8 bytes. A three-byte character and a value of 4
    // characters give 12 bytes plus the terminator, so character indices agree between value and
    // mask while byte offsets may not.
    size_t charBytes = Tcl_UtfNext(show) - show;
    size_t total = charBytes * static_cast<size_t>(e->numChars);
    char *masked = static_cast<char *>(Tcl_Alloc(total + 1));
    for (Tcl_WideInt i = 0; i < e->numChars; i++) {
	std::memcpy(masked + i * charBytes, show, charBytes);
    }
    masked[total] = '\0';
    e->displayString = masked;
    e->numDisplayBytes = static_cast<Tcl_WideInt>(total);
}

/* The first character to show so that the end of an overflowing layout is visible. */
Tcl_WideInt LargestLeftIndex(Zq_TextLayout *layout, int overflow)
{
    // With characters 10 pixels wide and an overflow of 25, pixel 25 lies in character 2, which
    // begins at 20. Starting there would hide only 20 pixels and cut off the end, so the result is
    // 3.
    Tcl_WideInt index = Zq_PointToChar(layout, overflow, 0);
    int x = 0;
    Zq_CharBbox(layout, index, &x, nullptr, nullptr, nullptr);
    return x < overflow ? index + 1 : index;
}

int CharX(Zq_TextLayout *layout, Tcl_WideInt index)
{
    int x = 0;
    Zq_CharBbox(layout, index, &x, nullptr, nullptr, nullptr);
    return x;
}

/* The left x of text that fits, by the justification. */
int FittingLeftX(ZqEntry *e, int textWidth)
{
    // For a window 200 wide, text 60, inset 3 and buttons 11, right gives 200 - 60 - 3 - 11 = 126,
    // centre gives (200 - 60 - 11) / 2 = 64 and left gives 3.
    int width = Zq_Width(e->win);
    switch (e->justify) {
    case ZQ_JUSTIFY_RIGHT:
	return width - textWidth - e->inset - e->buttonWidth;
    case ZQ_JUSTIFY_CENTER:
	return (width - textWidth - e->buttonWidth) / 2;
    default:
	return e->inset;
    }
}

// Rebuilds the placeholder layout and scrolls an overflowing one to its end. The old layout is
// freed before the text reference is dropped, because it points into that text. An empty
// placeholder leaves the layout null, which DrawText tests.
void LayoutPlaceholder(ZqEntry *e)
{
    Zq_FreeTextLayout(e->placeholderLayout);
    e->placeholderLayout = nullptr;
    if (e->placeholderText) {
	Tcl_DecrRefCount(e->placeholderText);
	e->placeholderText = nullptr;
    }
    e->placeholderLeftIndex = 0;
    e->placeholderX = e->inset;
    e->placeholderChars = 0;
    if (ZqObjIsEmpty(e->placeholderObj)) {
	return;
    }
    // This extra reference keeps the string alive under the layout even if the option gets another
    // value before the next rebuild.
    e->placeholderText = e->placeholderObj;
    Tcl_IncrRefCount(e->placeholderText);
    const char *text = Tcl_GetString(e->placeholderText);
    e->placeholderChars = Tcl_NumUtfChars(text, -1);
    int width = 0, height = 0;
    e->placeholderLayout = Zq_ComputeTextLayout(e->font, text, e->placeholderChars, 0,
	    e->justify, ZQ_LAYOUT_IGNORE_NEWLINES, &width, &height);
    int overflow = width + e->buttonWidth + 2 * e->inset - Zq_Width(e->win);
    if (overflow < 1) {
	e->placeholderX = FittingLeftX(e, width);
    } else {
	e->placeholderLeftIndex = LargestLeftIndex(e->placeholderLayout, overflow);
	e->placeholderX = e->inset - CharX(e->placeholderLayout, e->placeholderLeftIndex);
    }
}

} // namespace

/* ---- Configuration -------------------------------------------------------------- */

/* Steps after a pass that stood: focus (new blink times), selection, inset. */
static void FinishPasses(ZqEntry *e, bool exportedBefore)
{
    // A focused entry repeats its focus handling so that the blink timer takes the new times. The
    // focus has not moved, so -validate is none meanwhile and no focusin script runs.
    if (e->flags & ZQ_ENTRY_GOT_FOCUS) {
	int validate = e->validate;
	e->validate = ZQ_VALIDATE_NONE;
	ZqEntryFocusProc(e, true);
	e->validate = validate;
    }
    ReclaimSelection(e, exportedBefore);
    e->inset = e->borderWidth + e->highlightWidth + 1;
    /* Last: its <Configure> runs bindings at once, which may destroy the entry. */
    Zq_SetInternalBorder(e->win, e->borderWidth + e->highlightWidth);
}

/* Takes the text variable's value, or creates the variable from the string. */
static void SyncTextVariable(ZqEntry *e)
{
    ZqScriptGuard guard(e->interp, e->win, e);
    ZqObjRef value(guard.GetVar(e->textVarName));
    if (ZqEntryDead(e)) {
	return;
    }
    if (value) {
	ZqEntrySetValue(e, Tcl_GetString(value.get()));
    } else {
	// The variable has no value, so the null argument makes ZqEntryValueChanged write the current
	// string to it.
	ZqEntryValueChanged(e, nullptr);
    }
}

/*
 * The configuration step: a normal pass and, after an error, a recovery
 * pass with the saved values; the first error is returned. Scripts run
 * here (validation, traces), so the caller holds the record.
 */
int ZqConfigureEntry(Tcl_Interp *interp, ZqEntry *e, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The trace belongs to the old variable name, so it goes before the options change. With it
    // off, the writes below do not come back through ZqEntryTextVarProc.
    ZqEntryUntraceVariable(e);
    bool exportedBefore = ZqEntryMayExport(e);
    ZqSpinboxOldOptions old{};
    if (ZqEntryIsSpinbox(e)) {
	ZqSpinboxSaveOptions(e, &old);
    }
    Zq_SavedOptions saved;
    int code = ConfigurePass(interp, e, objc, objv, &saved, &old, false);
    Tcl_Obj *errorResult = nullptr, *errorOptions = nullptr;
    if (code == TCL_OK) {
	FinishPasses(e, exportedBefore);
	Zq_FreeSavedOptions(&saved);
    } else {
	// The first error is held by references of its own, since the recovery pass and the variable's
	// scripts may replace the interpreter's result.
	errorResult = Tcl_GetObjResult(interp);
	Tcl_IncrRefCount(errorResult);
	errorOptions = Tcl_GetReturnOptions(interp, code);
	Tcl_IncrRefCount(errorOptions);
	if (ConfigurePass(interp, e, 0, nullptr, &saved, &old, true) == TCL_OK) {
	    FinishPasses(e, exportedBefore);
	}
    }
    if (e->textVarName && !ZqEntryDead(e)) {
	SyncTextVariable(e);
    }
    if (ZqEntryIsSpinbox(e)) {
	if (!ZqEntryDead(e)) {
	    ZqSpinboxFinishConfigure(e, &old);
	}
	ZqSpinboxReleaseOptions(&old);
    }
    // Restored only after the steps that run scripts; on success the result is emptied so that
    // nothing they left is returned.
    if (errorResult) {
	Tcl_SetObjResult(interp, errorResult);
	Tcl_SetReturnOptions(interp, errorOptions);
	Tcl_DecrRefCount(errorResult);
	Tcl_DecrRefCount(errorOptions);
    } else {
	Tcl_ResetResult(interp);
    }
    if (ZqEntryDead(e)) {
	return code;
    }
    // Tracing resumes once the variable and the string have been synchronized. A failure here is
    // returned although the options stand.
    if (ZqEntryTraceVariable(e) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqEntryWorldChanged(e);
    if (ZqEntryIsSpinbox(e)) {
	ZqSpinboxApplyCursor(e, true);
    }
    return code;
}

/* ---- World change and geometry ----------------------------------------------------- */

void ZqEntryWorldChanged(void *instanceData)
{
    auto *e = static_cast<ZqEntry *>(instanceData);
    if (ZqEntryDead(e)) {
	return;
    }
    /* The geometry request may run <Configure> bindings that destroy the entry. */
    ZqPreserved keep(e);
    // At least 1, because ZqEntryXview and ZqEntryScanTo divide by it.
    e->avgWidth = std::max(Zq_TextWidth(e->font, "0", 1), 1);
    if (ZqEntryIsSpinbox(e)) {
	// A digit 9 pixels wide gives buttons of 13; digits of 7 or less give 11.
	e->buttonWidth = std::max(e->avgWidth + 4, 11);
    }
    ZqColor *fg = e->fgColorPtr;
    if (e->state == ZQ_ENTRY_STATE_DISABLED && e->dfgColorPtr) {
	fg = e->dfgColorPtr;
    }
    Zq_SetBackgroundFromBorder(e->win, StateBorder(e));
    ReplaceGC(e, &e->textGC, fg);
    ReplaceGC(e, &e->placeholderGC, e->placeholderColorPtr ? e->placeholderColorPtr : fg);
    ReplaceGC(e, &e->selTextGC, e->selFgColorPtr ? e->selFgColorPtr : fg);
    ZqEntryComputeGeometry(e);
    e->flags |= ZQ_ENTRY_UPDATE_SCROLLBAR;
    ZqEntryEventuallyRedraw(e);
}

// Rebuilds the display string and both layouts, settles the horizontal position and requests a
// size. Callers set leftIndex as a wish, and this function lowers it to what the text allows. A
// change of string, font, mask, inset or leftIndex has to pass through here before the entry is
// drawn again.
void ZqEntryComputeGeometry(ZqEntry *e)
{
    if (ZqEntryDead(e)) {
	return;
    }
    Zq_TextLayout *oldLayout = e->textLayout;
    // Only a masked copy is noted for freeing; an unmasked display string is the value itself.
    char *oldDisplay = e->displayString != e->string ? e->displayString : nullptr;
    if (oldDisplay) {
	e->displayString = e->string; /* kept alive until the old layout is gone */
    }
    UpdateDisplayString(e);
    LayoutPlaceholder(e);
    int textWidth = 0, height = 0;
    e->textLayout = Zq_ComputeTextLayout(e->font, e->displayString, e->numChars, 0,
	    e->justify, ZQ_LAYOUT_IGNORE_NEWLINES, &textWidth, &height);
    Zq_FreeTextLayout(oldLayout);
    if (oldDisplay) {
	Tcl_Free(oldDisplay);
    }
    int width = Zq_Width(e->win);
    e->layoutY = (Zq_Height(e->win) - height) / 2;
    // Text of 150, buttons of 11, an inset of 3 and a window of 120 give 150 + 11 + 6 - 120 = 47
    // pixels too many. At a window width of 167 the result is 0 and the text is justified instead.
    int overflow = textWidth + e->buttonWidth + 2 * e->inset - width;
    if (overflow < 1) {
	e->leftIndex = 0;
	e->leftX = FittingLeftX(e, textWidth);
	e->layoutX = e->leftX;
    } else {
	// Lowering the index keeps the view from scrolling past the end of the text. If the character
	// at leftIndex begins at 50 in the layout and the inset is 3, layoutX becomes -47, which puts
	// it at the left edge.
	e->leftIndex = std::min(e->leftIndex, LargestLeftIndex(e->textLayout, overflow));
	e->leftX = e->inset;
	e->layoutX = e->leftX - CharX(e->textLayout, e->leftIndex);
    }
    int content;
    if (e->prefWidth > 0) {
	content = ZqBoundWidgetPixels(ZqSatMul(e->prefWidth, e->avgWidth));
    } else {
	content = textWidth > 0 ? textWidth : e->avgWidth;
    }
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(e->font, &fm);
    Zq_GeometryRequest(e->win, ZqSatAdd(2 * e->inset + e->buttonWidth, content),
	    2 * e->inset + fm.linespace);
}

// Merges requests: the first sets the flag and queues one idle call, and later ones return until
// ZqDisplayEntry clears it.
void ZqEntryEventuallyRedraw(ZqEntry *e)
{
    if (ZqEntryDead(e) || !Zq_IsMapped(e->win) || (e->flags & ZQ_ENTRY_REDRAW_PENDING)) {
	return;
    }
    e->flags |= ZQ_ENTRY_REDRAW_PENDING;
    Tcl_DoWhenIdle(ZqDisplayEntry, e);
}

/* ---- Display ------------------------------------------------------------------ */

namespace {

/* Runs -xscrollcommand; false when the widget went away meanwhile. */
bool RunScrollCommand(ZqEntry *e)
{
    // Cleared before the script runs, so that a scroll made by the script sets it again and is
    // reported by the next redraw.
    e->flags &= ~ZQ_ENTRY_UPDATE_SCROLLBAR;
    if (ZqObjIsEmpty(e->scrollCmdObj)) {
	return true;
    }
    double first, last;
    ZqEntryVisibleRange(e, &first, &last);
    char a[TCL_DOUBLE_SPACE], b[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, first, a);
    Tcl_PrintDouble(nullptr, last, b);
    Tcl_Interp *interp = e->interp;
    ZqObjRef script(Tcl_DuplicateObj(e->scrollCmdObj));
    Tcl_AppendStringsToObj(script.get(), " ", a, " ", b, nullptr);
    char line[200];
    std::snprintf(line, sizeof(line), "\n    (horizontal scrolling command executed by %.150s)",
	    Zq_PathName(e->win));
    ZqScriptGuard guard(interp, e->win, e);
    guard.ReportError(guard.Eval(script.get()), line);
    Tcl_ResetResult(interp);
    return guard.Alive() && !ZqEntryDead(e) && Zq_IsMapped(e->win);
}

int LineX(ZqEntry *e, Tcl_WideInt index)
{
    return CharX(e->textLayout, index) + e->layoutX;
}

// Paints the box behind the selected characters, beginning at the first visible one.
// ZqDisplayEntry calls it only when selectLast lies beyond leftIndex. A selection from x 40 to 90
// with a border of 1 gives a box 52 wide at 39.
void DrawSelection(ZqEntry *e, Drawable d, int baseY, int limit, const Zq_FontMetrics &fm)
{
    int selStart = e->selectFirst <= e->leftIndex ? e->leftX : LineX(e, e->selectFirst);
    if (selStart - e->selBorderWidth >= limit) {
	return;
    }
    int selEnd = LineX(e, e->selectLast);
    int sbw = e->selBorderWidth;
    Zq_Fill3DRectangle(e->win, d, e->selBorder, selStart - sbw, baseY - fm.ascent - sbw,
	    (selEnd - selStart) + 2 * sbw, fm.ascent + fm.descent + 2 * sbw, sbw,
	    ZQ_RELIEF_RAISED);
}

// Centres the bar on the boundary before insertPos: at boundary 50, a cursor 4 wide starts at 48
// and one 1 wide at 49. The caret position is reported first, so it is set even when the bar is
// out of view or in its off phase.
void DrawInsertCursor(ZqEntry *e, Drawable d, int baseY, int limit, const Zq_FontMetrics &fm)
{
    int insertWidth = e->insertWidth;
    int x = CharX(e->textLayout, e->insertPos) + e->layoutX
	    - (insertWidth >= 2 ? insertWidth / 2 : 1);
    Zq_SetCaretPos(e->win, x, baseY - fm.ascent, fm.ascent + fm.descent);
    if (e->insertPos < e->leftIndex || x >= limit || insertWidth <= 0) {
	return;
    }
    int ibw = std::min(e->insertBorderWidth, insertWidth / 2);
    if (e->flags & ZQ_ENTRY_CURSOR_ON) {
	Zq_Fill3DRectangle(e->win, d, e->insertBorder, x, baseY - fm.ascent, insertWidth,
		fm.ascent + fm.descent, ibw, ZQ_RELIEF_RAISED);
    } else if (e->insertBorder == e->selBorder) {
	// When cursor and selection share a border, the cursor would not show inside a selection, so
	// its off phase is painted in the background instead.
	Zq_Fill3DRectangle(e->win, d, StateBorder(e), x, baseY - fm.ascent, insertWidth,
		fm.ascent + fm.descent, 0, ZQ_RELIEF_FLAT);
    }
}

// Draws the placeholder for an empty value, otherwise up to three runs: plain, selected, plain.
// With leftIndex 5, a selection of [3, 8) and 12 characters, the leading run is skipped, 5 to 8
// use selTextGC and 8 to 12 use textGC.
void DrawText(ZqEntry *e, Drawable d, bool showSelection)
{
    if (e->numChars == 0 && e->placeholderLayout) {
	Zq_DrawTextLayout(e->display, d, e->placeholderGC, e->placeholderLayout,
		e->placeholderX, e->layoutY, e->placeholderLeftIndex, e->placeholderChars);
	return;
    }
    bool split = showSelection && e->state != ZQ_ENTRY_STATE_DISABLED
	    && e->selTextGC != e->textGC && e->selectFirst >= 0
	    && e->selectFirst < e->selectLast;
    if (!split) {
	Zq_DrawTextLayout(e->display, d, e->textGC, e->textLayout, e->layoutX, e->layoutY,
		e->leftIndex, e->numChars);
	return;
    }
    Tcl_WideInt first = std::max(e->selectFirst, e->leftIndex);
    if (e->leftIndex < first) {
	Zq_DrawTextLayout(e->display, d, e->textGC, e->textLayout, e->layoutX, e->layoutY,
		e->leftIndex, first);
    }
    if (first < e->selectLast) {
	Zq_DrawTextLayout(e->display, d, e->selTextGC, e->textLayout, e->layoutX,
		e->layoutY, first, e->selectLast);
    }
    // The maximum matters when the selection is scrolled off to the left: the run must not begin
    // before leftIndex.
    Zq_DrawTextLayout(e->display, d, e->textGC, e->textLayout, e->layoutX, e->layoutY,
	    std::max(e->selectLast, e->leftIndex), e->numChars);
}

// Convex is a promise to the X server about the shape, which holds for a triangle.
void FillTriangle(ZqEntry *e, Drawable d, XPoint a, XPoint b, XPoint c)
{
    XPoint points[3] = {a, b, c};
    XFillPolygon(e->display, d, e->textGC, points, 3, Convex, CoordModeOrigin);
}

XPoint Pt(int x, int y)
{
    XPoint p;
    p.x = static_cast<short>(x);
    p.y = static_cast<short>(y);
    return p;
}

// Stacks two equal buttons in the strip that buttonWidth reserves at the right. For a window of
// 100 by 24, buttons of 11 and an inset of 3, s is 87 and bh is 10, so they begin at y 2 and 12.
void DrawButtons(ZqEntry *e, Drawable d)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    int bw = e->buttonWidth, inset = e->inset;
    int s = Zq_Width(e->win) - bw - inset + 1;
    int bh = (Zq_Height(e->win) - 2 * inset + 2) / 2;
    bool upPressed = sb->selElement == ZQ_SPIN_BUTTONUP;
    bool downPressed = sb->selElement == ZQ_SPIN_BUTTONDOWN;
    Zq_Fill3DRectangle(e->win, d, sb->buttonBorder, s, inset - 1, bw, bh, 1,
	    upPressed ? ZQ_RELIEF_SUNKEN : ZQ_RELIEF_RAISED);
    Zq_Fill3DRectangle(e->win, d, sb->buttonBorder, s, inset + bh - 1, bw, bh, 1,
	    downPressed ? ZQ_RELIEF_SUNKEN : ZQ_RELIEF_RAISED);
    if (bw <= 5) {
	return;
    }
    // The base is odd for either parity, so the tip falls on its middle pixel: 11 gives 7 and 12
    // gives 9. With bh 10 and b 7, the height h is 4 and the margin o is 1.
    int b = (bw % 2) ? bw - 4 : bw - 3;
    int h = std::min((b + 1) / 2, bh - 4);
    int o = (bh - h - 4) / 2;
    int x0 = s - 1, pu = upPressed ? 1 : 0, pd = downPressed ? 1 : 0;
    int m = inset + bh - 1;
    // A pressed arrow moves one pixel right and down; in the same example yb is 8 when released
    // and 9 when pressed.
    int yb = m - o - 2 - (1 - pu);
    FillTriangle(e, d, Pt(x0 + 3 + pu, yb), Pt(x0 + 3 + b / 2 + pu, yb - h),
	    Pt(x0 + 3 + b + pu, yb));
    int yt = m + o + 2 + pd;
    FillTriangle(e, d, Pt(x0 + 4 + pd, yt), Pt(x0 + 3 + b / 2 + pd, yt + h - 1),
	    Pt(x0 + 2 + b + pd, yt));
}

// Called after the other parts, so that the border and focus ring cover text or selection that ran
// into the margin.
void DrawFrame(ZqEntry *e, Drawable d)
{
    Zq_Window *win = e->win;
    int hl = e->highlightWidth;
    if (e->relief != ZQ_RELIEF_FLAT) {
	Zq_Draw3DRectangle(win, d, StateBorder(e), hl, hl, Zq_Width(win) - 2 * hl,
		Zq_Height(win) - 2 * hl, e->borderWidth, e->relief);
    }
    if (hl > 0) {
	ZqColor *color = (e->flags & ZQ_ENTRY_GOT_FOCUS) ? e->highlightColorPtr
							 : e->highlightBgColorPtr;
	GC gc = Zq_GCForColor(color, d);
	Zq_DrawHighlightBorder(win, gc, gc, hl, d);
    }
}

} // namespace

// Builds the picture from back to front, later parts covering what earlier ones let spill over.
// The pending flag is cleared first, so that a redraw requested while this runs, for example by
// the scroll command, is queued anew.
void ZqDisplayEntry(void *clientData)
{
    auto *e = static_cast<ZqEntry *>(clientData);
    e->flags &= ~ZQ_ENTRY_REDRAW_PENDING;
    if (ZqEntryDead(e) || !Zq_IsMapped(e->win)) {
	return;
    }
    if ((e->flags & ZQ_ENTRY_UPDATE_SCROLLBAR) && !RunScrollCommand(e)) {
	return;
    }
    Zq_Window *win = e->win;
    // A pixmap cannot have a width or height of 0, so both are at least 1.
    int width = std::max(Zq_Width(win), 1), height = std::max(Zq_Height(win), 1);
    ZqDrawBuffer buffer(win, width, height);
    Drawable pixmap = buffer.drawable();
    Zq_Fill3DRectangle(win, pixmap, StateBorder(e), 0, 0, width, height, 0, ZQ_RELIEF_FLAT);
    bool showSelection = Zq_AlwaysShowSelection(win) || (e->flags & ZQ_ENTRY_GOT_FOCUS);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(e->font, &fm);
    int baseY = (Zq_Height(win) + fm.ascent - fm.descent) / 2;
    int limit = Zq_Width(win) - e->inset - e->buttonWidth;
    if (showSelection && e->state != ZQ_ENTRY_STATE_DISABLED && e->selectFirst >= 0
	    && e->leftIndex < e->selectLast) {
	DrawSelection(e, pixmap, baseY, limit, fm);
    }
    if (e->state == ZQ_ENTRY_STATE_NORMAL && (e->flags & ZQ_ENTRY_GOT_FOCUS)) {
	DrawInsertCursor(e, pixmap, baseY, limit, fm);
    }
    DrawText(e, pixmap, showSelection);
    if (ZqEntryIsSpinbox(e)) {
	DrawButtons(e, pixmap);
    }
    DrawFrame(e, pixmap);
    buffer.CopyToWindow(e->textGC, 0, 0, width, height, 0, 0);
    e->flags &= ~ZQ_ENTRY_BORDER_NEEDED;
}

/* ---- Scrolling ------------------------------------------------------------------ */

void ZqEntryVisibleRange(ZqEntry *e, double *firstPtr, double *lastPtr)
{
    if (e->numChars == 0) {
	*firstPtr = 0.0;
	*lastPtr = 1.0;
	return;
    }
    // Finds the last visible character and makes it an exclusive end. With 40 characters,
    // leftIndex 10 and character 29 as the last one visible, the range is 0.25 to 0.75.
    Tcl_WideInt last = Zq_PointToChar(e->textLayout,
	    Zq_Width(e->win) - e->layoutX - e->inset - e->buttonWidth - 1, 0);
    if (last < e->numChars) {
	last++;
    }
    last = std::max(last, e->leftIndex + 1);
    *firstPtr = static_cast<double>(e->leftIndex) / static_cast<double>(e->numChars);
    *lastPtr = static_cast<double>(last) / static_cast<double>(e->numChars);
}

// Reports the visible range when given no argument; otherwise it turns an index, fraction or step
// into a new leftIndex, which ZqEntryComputeGeometry may still lower.
int ZqEntryXview(Tcl_Interp *interp, ZqEntry *e, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc == 2) {
	double first, last;
	ZqEntryVisibleRange(e, &first, &last);
	Tcl_Obj *r[2] = {Tcl_NewDoubleObj(first), Tcl_NewDoubleObj(last)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(2, r));
	return TCL_OK;
    }
    Tcl_WideInt index;
    if (objc == 3) {
	if (ZqGetEntryIndex(interp, e, objv[2], &index) != TCL_OK) {
	    return TCL_ERROR;
	}
    } else {
	double fraction;
	int count;
	switch (Zq_GetScrollInfoObj(interp, objc, objv, &fraction, &count)) {
	case ZQ_SCROLL_MOVETO:
	    index = ZqClampDoubleToWide(static_cast<double>(e->numChars) * fraction + 0.5);
	    break;
	case ZQ_SCROLL_PAGES: {
	    // Pages overlap by 2 characters: 10 per page move the view by 8. The minimum of 3 makes
	    // very narrow windows still move by 1.
	    int perPage = (Zq_Width(e->win) - 2 * e->inset) / e->avgWidth;
	    index = e->leftIndex + static_cast<Tcl_WideInt>(count) * (std::max(perPage, 3) - 2);
	    break;
	}
	case ZQ_SCROLL_UNITS:
	    index = e->leftIndex + count;
	    break;
	default:
	    return TCL_ERROR;
	}
    }
    // The order matters for an empty entry: numChars - 1 is -1, and the outer maximum brings it
    // back to 0.
    index = std::max<Tcl_WideInt>(std::min(index, e->numChars - 1), 0);
    e->leftIndex = index;
    e->flags |= ZQ_ENTRY_UPDATE_SCROLLBAR;
    ZqEntryComputeGeometry(e);
    ZqEntryEventuallyRedraw(e);
    return TCL_OK;
}

// Moves the text ten times as far as the pointer. With the mark at index 20 and x 100 and an
// avgWidth of 7, dragging to 86 gives 20 - 10 * (-14) / 7 = 40.
void ZqEntryScanTo(ZqEntry *e, int x)
{
    Tcl_WideInt newLeft = e->scanMarkIndex
	    - 10 * (static_cast<Tcl_WideInt>(x) - e->scanMarkX) / e->avgWidth;
    // At either end the mark moves to the pointer, so that dragging back acts at once. An empty
    // entry passes both tests, going from -1 to 0.
    if (newLeft >= e->numChars) {
	newLeft = e->scanMarkIndex = e->numChars - 1;
	e->scanMarkX = x;
    }
    if (newLeft < 0) {
	newLeft = e->scanMarkIndex = 0;
	e->scanMarkX = x;
    }
    if (newLeft == e->leftIndex) {
	return;
    }
    e->leftIndex = newLeft;
    e->flags |= ZQ_ENTRY_UPDATE_SCROLLBAR;
    ZqEntryComputeGeometry(e);
    // The layout allowed less than was asked for, so the mark is reset here too.
    if (e->leftIndex != newLeft) {
	e->scanMarkIndex = e->leftIndex;
	e->scanMarkX = x;
    }
    ZqEntryEventuallyRedraw(e);
}

/* ---- Focus and blinking ------------------------------------------------------------ */

void ZqEntryFocusProc(ZqEntry *e, bool gained)
{
    // Removing the old timer first leaves at most one running, however often the focus handling is
    // repeated.
    if (e->blinkTimer) {
	Tcl_DeleteTimerHandler(e->blinkTimer);
	e->blinkTimer = nullptr;
    }
    if (gained) {
	e->flags |= ZQ_ENTRY_GOT_FOCUS | ZQ_ENTRY_CURSOR_ON;
	if (ZqCursorBlinks(e->insertOnTime, e->insertOffTime)) {
	    e->blinkTimer = Tcl_CreateTimerHandler(e->insertOnTime, ZqEntryBlinkProc, e);
	}
	// Validation may run scripts, and the redraw below still reads e, so the caller has to hold
	// the record.
	if (e->validate == ZQ_VALIDATE_ALL || e->validate == ZQ_VALIDATE_FOCUS
		|| e->validate == ZQ_VALIDATE_FOCUSIN) {
	    ZqEntryValidateChange(e, nullptr, e->string, -1, ZQ_VALIDATE_REASON_FOCUSIN);
	}
    } else {
	e->flags &= ~(ZQ_ENTRY_GOT_FOCUS | ZQ_ENTRY_CURSOR_ON);
	if (e->validate == ZQ_VALIDATE_ALL || e->validate == ZQ_VALIDATE_FOCUS
		|| e->validate == ZQ_VALIDATE_FOCUSOUT) {
	    ZqEntryValidateChange(e, nullptr, e->string, -1, ZQ_VALIDATE_REASON_FOCUSOUT);
	}
    }
    ZqEntryEventuallyRedraw(e);
}

// Each firing flips the cursor and arms the next timer, using the time for the new phase.
// Returning early ends the blinking until ZqEntryFocusProc starts it again.
void ZqEntryBlinkProc(void *clientData)
{
    auto *e = static_cast<ZqEntry *>(clientData);
    // The timer has fired, so ZqEntryFocusProc must not find its token and delete it.
    e->blinkTimer = nullptr;
    if (ZqEntryDead(e) || e->state != ZQ_ENTRY_STATE_NORMAL
	    || !(e->flags & ZQ_ENTRY_GOT_FOCUS)
	    || !ZqCursorBlinks(e->insertOnTime, e->insertOffTime)) {
	return;
    }
    if (e->flags & ZQ_ENTRY_CURSOR_ON) {
	e->flags &= ~ZQ_ENTRY_CURSOR_ON;
	e->blinkTimer = Tcl_CreateTimerHandler(e->insertOffTime, ZqEntryBlinkProc, e);
    } else {
	e->flags |= ZQ_ENTRY_CURSOR_ON;
	e->blinkTimer = Tcl_CreateTimerHandler(e->insertOnTime, ZqEntryBlinkProc, e);
    }
    ZqEntryEventuallyRedraw(e);
}
