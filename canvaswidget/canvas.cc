/*
 * canvas.cc --
 *
 *	The canvas widget: its option table, creation, configuration, the
 *	damage rectangle and the idle redisplay through an off-screen pixmap,
 *	the view origin with scroll increments and confinement, window
 *	events, destruction and the view subcommands (cget, configure,
 *	canvasx, canvasy, scan, xview, yview).
 */

#include "canvas.h"

#include "../resources/color.h"

#include <X11/Xatom.h>
#include <cstdint>

#include "../core/geometry.h"
#include "../core/draw_buffer.h"
#include "../core/errors.h"
#include "../core/idle_queue.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

/*
 * Scroll origins and scroll-region edges stay within this many pixels of
 * 0, so that sums of them with window sizes, insets and increments (all
 * bounded far lower) never overflow an int.
 */
constexpr int kMaxCanvasOrigin = 1 << 29;

/* ---- Option table ---------------------------------------------------------- */

#define CV_OFF(field) offsetof(Zq_Canvas, field)
// Reaches a field of the textInfo record nested in the canvas, as an offset from the start of the
// canvas.
#define CV_TEXT(field) (offsetof(Zq_Canvas, textInfo) + offsetof(Zq_CanvasTextInfo, field))

const Zq_CustomOption stateOption = {ZqStateParseProc, ZqStatePrintProc, nullptr};
const Zq_CustomOption offsetOption = {ZqOffsetParseProc, ZqOffsetPrintProc,
	reinterpret_cast<void *>(static_cast<uintptr_t>(0x2))};

// Rows with this flag keep the option as a Tcl object. For distances, Pixels converts it at each
// use, so a change in what a unit is worth can be picked up later.
constexpr int kObjs = ZQ_CONFIG_OBJS;
constexpr int kNull = ZQ_CONFIG_NULL_OK;

// Some options have two rows, one for colour and one for monochrome displays, so that each gets a
// fitting default. The rows marked ZQ_CONFIG_DONT_SET_DEFAULT, -offset and -state, rely on
// InitRecord for their first value: zeroed memory and ZQ_STATE_NORMAL. A new row of that kind
// needs the same care.
const Zq_ConfigSpec configSpecs[] = {
	{ZQ_CONFIG_BORDER, "-background", "background", "Background", "#d9d9d9",
		CV_OFF(bgBorder), ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_BORDER, "-background", "background", "Background", "#ffffff",
		CV_OFF(bgBorder), ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_SYNONYM, "-bd", "borderWidth", nullptr, nullptr, 0, 0, nullptr},
	{ZQ_CONFIG_SYNONYM, "-bg", "background", nullptr, nullptr, 0, 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "0",
		CV_OFF(borderWidthObj), kObjs, nullptr},
	{ZQ_CONFIG_DOUBLE, "-closeenough", "closeEnough", "CloseEnough", "1",
		CV_OFF(closeEnough), 0, nullptr},
	{ZQ_CONFIG_BOOLEAN, "-confine", "confine", "Confine", "1", CV_OFF(confine), 0, nullptr},
	{ZQ_CONFIG_ACTIVE_CURSOR, "-cursor", "cursor", "Cursor", "", CV_OFF(cursor), kNull,
		nullptr},
	{ZQ_CONFIG_PIXELS, "-height", "height", "Height", "7c", CV_OFF(heightObj), kObjs,
		nullptr},
	{ZQ_CONFIG_COLOR, "-highlightbackground", "highlightBackground", "HighlightBackground",
		"#d9d9d9", CV_OFF(highlightBgColor), 0, nullptr},
	{ZQ_CONFIG_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		CV_OFF(highlightColor), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness",
		"1", CV_OFF(highlightWidthObj), kObjs, nullptr},
	{ZQ_CONFIG_BORDER, "-insertbackground", "insertBackground", "Foreground", "#000000",
		CV_TEXT(insertionBorder), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-insertborderwidth", "insertBorderWidth", "BorderWidth", "0",
		CV_OFF(insertBorderWidthObj), kObjs | ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_PIXELS, "-insertborderwidth", "insertBorderWidth", "BorderWidth", "0",
		CV_OFF(insertBorderWidthObj), kObjs | ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_INT, "-insertofftime", "insertOffTime", "OffTime", "300",
		CV_OFF(insertOffTime), 0, nullptr},
	{ZQ_CONFIG_INT, "-insertontime", "insertOnTime", "OnTime", "600",
		CV_OFF(insertOnTime), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-insertwidth", "insertWidth", "InsertWidth", "2",
		CV_OFF(insertWidthObj), kObjs, nullptr},
	{ZQ_CONFIG_CUSTOM, "-offset", "offset", "Offset", "0,0", CV_OFF(tsoffset),
		ZQ_CONFIG_DONT_SET_DEFAULT, &offsetOption},
	{ZQ_CONFIG_RELIEF, "-relief", "relief", "Relief", "flat", CV_OFF(relief), 0, nullptr},
	{ZQ_CONFIG_STRING, "-scrollregion", "scrollRegion", "ScrollRegion", "",
		CV_OFF(regionObj), kObjs | kNull, nullptr},
	{ZQ_CONFIG_BORDER, "-selectbackground", "selectBackground", "Foreground", "#c3c3c3",
		CV_TEXT(selectionBorder), ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_BORDER, "-selectbackground", "selectBackground", "Foreground", "#000000",
		CV_TEXT(selectionBorder), ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_PIXELS, "-selectborderwidth", "selectBorderWidth", "BorderWidth", "1",
		CV_OFF(selectBorderWidthObj), kObjs | ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_PIXELS, "-selectborderwidth", "selectBorderWidth", "BorderWidth", "0",
		CV_OFF(selectBorderWidthObj), kObjs | ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_COLOR, "-selectforeground", "selectForeground", "Background", "#000000",
		CV_TEXT(selectionForeground), ZQ_CONFIG_COLOR_ONLY | kNull, nullptr},
	{ZQ_CONFIG_COLOR, "-selectforeground", "selectForeground", "Background", "#ffffff",
		CV_TEXT(selectionForeground), ZQ_CONFIG_MONO_ONLY | kNull, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "state", "State", "normal", CV_OFF(canvasState),
		ZQ_CONFIG_DONT_SET_DEFAULT, &stateOption},
	{ZQ_CONFIG_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr,
		CV_OFF(takeFocusObj), kObjs | kNull, nullptr},
	{ZQ_CONFIG_PIXELS, "-width", "width", "Width", "10c", CV_OFF(widthObj), kObjs, nullptr},
	{ZQ_CONFIG_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand", "",
		CV_OFF(xScrollCmdObj), kObjs | kNull, nullptr},
	{ZQ_CONFIG_PIXELS, "-xscrollincrement", "xScrollIncrement", "ScrollIncrement", "0",
		CV_OFF(xScrollIncrementObj), kObjs, nullptr},
	{ZQ_CONFIG_STRING, "-yscrollcommand", "yScrollCommand", "ScrollCommand", "",
		CV_OFF(yScrollCmdObj), kObjs | kNull, nullptr},
	{ZQ_CONFIG_PIXELS, "-yscrollincrement", "yScrollIncrement", "ScrollIncrement", "0",
		CV_OFF(yScrollIncrementObj), kObjs, nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

// The address of this record also serves as the mark of a canvas window: ZqCanvasOfWindow compares
// against it, so there must be just one.
const Zq_ClassProcs canvasClass = {sizeof(Zq_ClassProcs), ZqCanvasWorldChanged, nullptr,
	nullptr};

/* Whole pixels of a distance option kept as a value (0 when unset or bad). */
int Pixels(const Zq_Canvas *canvas, Tcl_Obj *value)
{
    int pixels = 0;
    // No interpreter is passed, so a bad value leaves no message behind and simply counts as 0.
    if (value == nullptr || canvas->window == nullptr
	    || Zq_GetPixelsFromObj(nullptr, canvas->window, value, &pixels) != TCL_OK) {
	return 0;
    }
    // The bound lets callers add up widths, borders and insets without coming near the limits of
    // an int.
    return ZqBoundWidgetPixels(pixels);
}

void DisplayCanvas(void *clientData);

void ScheduleRedisplay(Zq_Canvas *canvas)
{
    ZqCanvasScheduleRedisplay(canvas);
}

/* Whether a canvas rectangle touches the visible area of the window. */
bool MeetsView(const Zq_Canvas *canvas, int x1, int y1, int x2, int y2)
{
    // The far edges are compared with >= and so err on the side of drawing. With the origin at 100
    // and a window 200 wide, a box from 80 to 100 still counts, while one that starts at 300 does
    // not.
    return x2 >= canvas->xOrigin && y2 >= canvas->yOrigin
	    && x1 < canvas->xOrigin + Zq_Width(canvas->window)
	    && y1 < canvas->yOrigin + Zq_Height(canvas->window);
}

bool IsHidden(const Zq_Canvas *canvas, const Zq_Item *item)
{
    return ZqCanvasItemState(canvas, item) == ZQ_STATE_HIDDEN;
}

/* ---- Configuration --------------------------------------------------------- */

void ReconfigureStateItems(Zq_Canvas *canvas)
{
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	// An item with a state of its own is not affected by the canvas's state; the others follow it
	// and have to be configured again.
	if (item->state == ZQ_STATE_NULL) {
	    // Asks for a redraw on both sides of the change. The first call damages the old box. The
	    // second usually finds the request already noted, and the new box is damaged when
	    // ZqCanvasProcessRedrawRequests runs; it does the full work itself if the old box did not
	    // show.
	    ZqCanvasRedrawItem(canvas, item);
	    ZqCanvasChangeBox(canvas, item, [&] {
		// With no options given, this makes the item derive its look again, as ConfigureBitmap
		// does for its GC and box.
		item->type->configProc(canvas->interp, canvas, item, 0, nullptr,
			ZQ_CONFIG_ARGV_ONLY);
	    });
	    ZqCanvasRedrawItem(canvas, item);
	}
    }
    // Drops whatever messages the configure procedures left, since their return codes are not
    // looked at.
    Tcl_ResetResult(canvas->interp);
}

int ParseScrollRegion(Tcl_Interp *interp, Zq_Canvas *canvas)
{
    // Zeroed first, so that an unset or bad region leaves an empty one behind, never a mix of old
    // and new edges.
    canvas->scrollX1 = canvas->scrollY1 = canvas->scrollX2 = canvas->scrollY2 = 0;
    if (canvas->regionObj == nullptr) {
	return TCL_OK;
    }
    Tcl_Size count;
    Tcl_Obj **elems;
    int values[4];
    int code = Tcl_ListObjGetElements(interp, canvas->regionObj, &count, &elems);
    if (code == TCL_OK && count != 4) {
	ZqSetError(interp, {"ZQ", "CANVAS", "SCROLL_REGION"}, "bad scrollRegion \"%s\"",
		Tcl_GetString(canvas->regionObj));
	code = TCL_ERROR;
    }
    // Stops at the first bad distance, with its message in the interpreter; the canvas fields have
    // not been touched since they were zeroed.
    for (int i = 0; code == TCL_OK && i < 4; i++) {
	code = Zq_GetPixels(interp, canvas->window, Tcl_GetString(elems[i]), &values[i]);
    }
    if (code != TCL_OK) {
	// Gives up the record's reference to the bad value. A null regionObj is what tells
	// ZqCanvasSetOrigin that there is no region to confine to.
	Tcl_DecrRefCount(canvas->regionObj);
	canvas->regionObj = nullptr;
	return TCL_ERROR;
    }
    for (int &value : values) {
	value = std::clamp(value, -kMaxCanvasOrigin, kMaxCanvasOrigin);
    }
    // The order of the edges is not checked here. If the right edge does not lie beyond the left
    // one, Fractions reports the full range and Confine pins the view to the left edge.
    canvas->scrollX1 = values[0];
    canvas->scrollY1 = values[1];
    canvas->scrollX2 = values[2];
    canvas->scrollY2 = values[3];
    return TCL_OK;
}

void ResolveOffset(Zq_Canvas *canvas)
{
    Zq_TSOffset &off = canvas->tsoffset;
    // Uses the requested size, not the current one, so this has to run after the geometry request
    // in ConfigureCanvas.
    int width = Zq_ReqWidth(canvas->window), height = Zq_ReqHeight(canvas->window);
    if (off.flags & ZQ_OFFSET_INDEX) {
	return;
    }
    // Turns the symbolic places into pixels: with a requested width of 300, left gives 0, centre
    // 150 and right 300. An axis without such a flag keeps its numbers.
    if (off.flags & ZQ_OFFSET_LEFT) off.xoffset = 0;
    if (off.flags & ZQ_OFFSET_CENTER) off.xoffset = width / 2;
    if (off.flags & ZQ_OFFSET_RIGHT) off.xoffset = width;
    if (off.flags & ZQ_OFFSET_TOP) off.yoffset = 0;
    if (off.flags & ZQ_OFFSET_MIDDLE) off.yoffset = height / 2;
    if (off.flags & ZQ_OFFSET_BOTTOM) off.yoffset = height;
}

void ReplaceBackgroundGC(Zq_Canvas *canvas)
{
    // Left uninitialised, which works because the mask below names exactly the three fields that
    // are set.
    XGCValues values;
    values.function = GXcopy;
    // Copies made with this GC then cause no GraphicsExpose or NoExpose events.
    values.graphics_exposures = False;
    // The foreground is the canvas's background colour: DrawItemsIntoPixmap wipes the pixmap with
    // this GC and also copies with it.
    values.foreground = Zq_3DBorderColor(canvas->bgBorder)->color.pixel;
    GC gc = Zq_GetGC(canvas->window, GCFunction | GCGraphicsExposures | GCForeground,
	    &values);
    if (canvas->pixmapGC) {
	Zq_FreeGC(canvas->display, canvas->pixmapGC);
    }
    canvas->pixmapGC = gc;
}

// Applies options and derives what depends on them. A bad option ends it at once, but a bad scroll
// region is reported only after the other changes have taken effect. Flags are 0 at creation, so
// that defaults are filled in, and ZQ_CONFIG_ARGV_ONLY afterwards.
int ConfigureCanvas(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    // Read before the option code overwrites it, for the comparison further down.
    int oldState = canvas->canvasState;
    if (Zq_ConfigureWidget(interp, canvas->window, configSpecs, objc, objv, canvas, flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_SetBackgroundFromBorder(canvas->window, canvas->bgBorder);
    // The inset is the edge on one side: a border of 2 and a highlight of 1 give 3. A width of 200
    // then asks for a window of 206.
    canvas->inset = Pixels(canvas, canvas->borderWidthObj)
	    + Pixels(canvas, canvas->highlightWidthObj);
    canvas->textInfo.insertionBorderWidth = Pixels(canvas, canvas->insertBorderWidthObj);
    canvas->textInfo.insertionWidth = Pixels(canvas, canvas->insertWidthObj);
    canvas->textInfo.selectionBorderWidth = Pixels(canvas, canvas->selectBorderWidthObj);
    ReplaceBackgroundGC(canvas);
    if (canvas->canvasState != oldState) {
	ReconfigureStateItems(canvas);
    }
    /* The manager may run scripts at once, which may destroy the canvas. */
    if (!ZqRequestGeometry(canvas->window,
		Pixels(canvas, canvas->widthObj) + 2 * canvas->inset,
		Pixels(canvas, canvas->heightObj) + 2 * canvas->inset)) {
	// No window is left to scroll or draw, so the remaining steps are skipped.
	return TCL_OK;
    }
    if (canvas->textInfo.hasFocus) {
	ZqCanvasFocus(canvas, 1);
    }
    // Comes before ZqCanvasSetOrigin, which confines the view to the edges stored here. The code
    // is kept for the end, so the origin and redraw are still brought up to date after a bad
    // region.
    int code = ParseScrollRegion(interp, canvas);
    ResolveOffset(canvas);
    // Passing the present origin is not idle: it is snapped and confined again under the new
    // increments, inset and region.
    ZqCanvasSetOrigin(canvas, canvas->xOrigin, canvas->yOrigin);
    // Set by hand, because ZqCanvasSetOrigin returns early when the origin stays put, although the
    // region or the border may have changed.
    canvas->flags |= ZQ_CANVAS_UPDATE_SCROLLBARS | ZQ_CANVAS_REDRAW_BORDERS;
    ZqCanvasRedrawAll(canvas);
    return code;
}

/* ---- Redisplay --------------------------------------------------------------- */

/*
 * Draws one item into the band x1..x2, y1..y2 of the pixmap when its box
 * meets the band (or, for a type always redrawn, the damage) and it is not
 * hidden. False when scripts run by the drawing (a window item maps its
 * child at once) destroyed the canvas or deleted items since the mark.
 */
bool DrawItem(Zq_Canvas *canvas, Zq_Item *item, Pixmap pixmap, int x1, int y1, int x2, int y2,
	unsigned long mark)
{
    // Touching at the left or top edge of the band counts as meeting it, which costs at most a
    // needless draw.
    bool meets = item->x1 < x2 && item->y1 < y2 && item->x2 >= x1 && item->y2 >= y1;
    // Such a type is measured against the whole damage, not just this band, so its display
    // procedure may be called once for each band of a redisplay.
    if (!meets && (item->type->flags & ZQ_ITEMTYPE_ALWAYS_REDRAW)) {
	meets = item->x1 < canvas->redrawX2 && item->y1 < canvas->redrawY2
		&& item->x2 >= canvas->redrawX1 && item->y2 >= canvas->redrawY1;
    }
    if (!meets || IsHidden(canvas, item)) {
	return true;
    }
    item->type->displayProc(canvas, item, canvas->display, pixmap, x1, y1, x2 - x1, y2 - y1);
    // The item may have been freed by now, so just the canvas is asked. Callers may go on using
    // the item only when this returns true.
    return !ZqCanvasChangedSince(canvas, mark);
}

/*
 * Draws the items of the band in stacking order: those the box index finds
 * near it, without walking the others. When drawing an item ran scripts
 * that moved, added or restacked items, the rest is drawn by walking the
 * display list on from that item, as a walk would have. False as for
 * DrawItem.
 */
bool DrawBand(Zq_Canvas *canvas, Pixmap pixmap, int x1, int y1, int x2, int y2)
{
    // Taken before the items are looked up, so that a deletion at any point of the drawing shows.
    unsigned long mark = ZqCanvasMark(canvas);
    int nx1 = x1, ny1 = y1, nx2 = x2, ny2 = y2;
    // DrawItem tests always-redrawn items against the whole damage, so the search has to cover
    // that too, or such items outside the band would be missed.
    if (ZqCanvasAlwaysRedrawnItems(canvas)) {
	nx1 = std::min(nx1, canvas->redrawX1);
	ny1 = std::min(ny1, canvas->redrawY1);
	nx2 = std::max(nx2, canvas->redrawX2);
	ny2 = std::max(ny2, canvas->redrawY2);
    }
    std::vector<Zq_Item *> near;
    // Stays at the head of the list if the index gives no answer, and the loop at the end then
    // walks the full display list.
    Zq_Item *rest = canvas->firstItem;
    if (ZqCanvasItemsNear(canvas, nx1, ny1, nx2, ny2, near)) {
	rest = nullptr;
	// Read after the lookup, so that just the changes made while drawing count.
	unsigned long changes = ZqCanvasIndexChanges(canvas);
	for (Zq_Item *item : near) {
	    if (!DrawItem(canvas, item, pixmap, x1, y1, x2, y2, mark)) {
		return false;
	    }
	    // The list of near items no longer matches the canvas. The item itself still exists, since
	    // DrawItem returned true, so its next pointer is a sound place to carry on from.
	    if (ZqCanvasIndexChanges(canvas) != changes) {
		rest = item->next;
		break;
	    }
	}
    }
    for (Zq_Item *item = rest; item; item = item->next) {
	if (!DrawItem(canvas, item, pixmap, x1, y1, x2, y2, mark)) {
	    return false;
	}
    }
    return true;
}

/*
 * Draws the items that meet the area into a pixmap and copies it to the
 * window. A display procedure may run scripts (a window item maps its
 * child at once): false, with nothing copied, when they destroyed the
 * canvas or deleted items. The caller holds the canvas preserved.
 */
bool DrawItemsIntoPixmap(Zq_Canvas *canvas, int x1, int y1, int x2, int y2)
{
    Zq_Window *win = canvas->window;
    // Room around the area, so that drawing which runs slightly over its edge still lands in the
    // pixmap. The margin is never copied to the window.
    constexpr int kMargin = 30;
    int width = x2 - x1, height = y2 - y1;
    // The canvas coordinate that falls on the pixmap's corner: with x1 at 100 this is 70, and
    // canvas x 100 lands on pixmap column 30. It has to be set before any item draws.
    canvas->drawableXOrigin = x1 - kMargin;
    canvas->drawableYOrigin = y1 - kMargin;
    Pixmap pixmap = Zq_GetPixmap(canvas->display, Zq_WindowId(win), width + 2 * kMargin,
	    height + 2 * kMargin, Zq_Depth(win));
    // Wipes just the part that will be copied, leaving the margin undefined.
    XFillRectangle(canvas->display, pixmap, canvas->pixmapGC, kMargin, kMargin,
	    static_cast<unsigned>(width), static_cast<unsigned>(height));
    bool intact = DrawBand(canvas, pixmap, x1, y1, x2, y2);
    if (intact) {
	// Canvas coordinates become window coordinates by taking off the view origin.
	XCopyArea(canvas->display, pixmap, Zq_WindowId(win), canvas->pixmapGC, kMargin,
		kMargin, static_cast<unsigned>(width), static_cast<unsigned>(height),
		x1 - canvas->xOrigin, y1 - canvas->yOrigin);
    }
    // Done in either case. If scripts destroyed the canvas, its display field can still be read
    // because the caller preserves the record.
    Zq_FreePixmap(canvas->display, pixmap);
    return intact;
}

/*
 * Redraws the damaged area within the window's border and on the screen,
 * in bands whose pixmaps stay within the drawing-buffer budget. False when
 * scripts run by the items stopped the drawing (see DrawItemsIntoPixmap).
 */
bool RepaintDamage(Zq_Canvas *canvas)
{
    Zq_Window *win = canvas->window;
    ZqArea seen = ZqOnScreenArea(win);
    // Each edge is the tightest of three limits in canvas coordinates: inside the border, the
    // damage, and the part on the screen. With the origin at 100, width 200, inset 3 and damage
    // from 50 to 150, a fully visible window is redrawn from 103 to 150.
    int x1 = std::max({canvas->xOrigin + canvas->inset, canvas->redrawX1,
	    canvas->xOrigin + seen.x1});
    int y1 = std::max({canvas->yOrigin + canvas->inset, canvas->redrawY1,
	    canvas->yOrigin + seen.y1});
    int x2 = std::min({canvas->xOrigin + Zq_Width(win) - canvas->inset, canvas->redrawX2,
	    canvas->xOrigin + seen.x2});
    int y2 = std::min({canvas->yOrigin + Zq_Height(win) - canvas->inset, canvas->redrawY2,
	    canvas->yOrigin + seen.y2});
    // Also keeps the division below from having a width of 0 or less.
    if (x2 <= x1 || y2 <= y1) {
	return true;
    }
    // Rows per pixmap: a budget of 1000000 pixels and a width of 2000 would give 500, so 1200 rows
    // take bands of 500, 500 and 200. An area wider than the budget still gets one row at a time.
    int band = static_cast<int>(std::clamp<long long>(kZqMaxDrawBufferPixels / (x2 - x1), 1,
	    y2 - y1));
    for (int top = y1; top < y2; top += band) {
	if (!DrawItemsIntoPixmap(canvas, x1, top, x2, std::min(top + band, y2))) {
	    return false;
	}
    }
    return true;
}

void DrawBorders(Zq_Canvas *canvas)
{
    Zq_Window *win = canvas->window;
    int border = Pixels(canvas, canvas->borderWidthObj);
    int highlight = Pixels(canvas, canvas->highlightWidthObj);
    if (!(canvas->flags & ZQ_CANVAS_REDRAW_BORDERS)) {
	return;
    }
    canvas->flags &= ~ZQ_CANVAS_REDRAW_BORDERS;
    // The border lies inside the highlight ring: with a highlight of 2, a window 200 wide gets a
    // border rectangle 196 wide that starts at 2.
    if (border > 0) {
	Zq_Draw3DRectangle(win, Zq_WindowId(win), canvas->bgBorder, highlight, highlight,
		Zq_Width(win) - 2 * highlight, Zq_Height(win) - 2 * highlight, border,
		canvas->relief);
    }
    if (highlight > 0) {
	// The ring is drawn with or without focus, just in another colour, so losing the focus paints
	// over the old ring.
	ZqColor *color = canvas->textInfo.hasFocus ? canvas->highlightColor
						   : canvas->highlightBgColor;
	GC gc = Zq_GCForColor(color, Zq_WindowId(win));
	Zq_DrawFocusHighlight(win, gc, highlight, Zq_WindowId(win));
    }
}

/* Scroll fractions of one axis. */
void Fractions(int origin, int size, int inset, int r1, int r2, double *first, double *last)
{
    // No region, or an inverted one: the whole is reported as visible, which also avoids dividing
    // by zero.
    if (r2 - r1 <= 0) {
	*first = 0.0;
	*last = 1.0;
	return;
    }
    // A region from 0 to 1000 with a window of 200, no inset and the origin at 250 gives 0.25 and
    // 0.45. The last fraction is kept at 1 or below unless the first exceeds that, and it never
    // falls below the first.
    double span = r2 - r1;
    *first = std::max(0.0, (origin + inset - r1) / span);
    *last = std::max(*first, std::min(1.0, (origin + size - inset - r1) / span));
}

// Returns a new list that nobody holds yet; UpdateScrollbars takes a reference before running
// scripts, while ViewCmd hands it to the interpreter result.
Tcl_Obj *FractionsObj(int origin, int size, int inset, int r1, int r2)
{
    double first, last;
    Fractions(origin, size, inset, r1, r2, &first, &last);
    Tcl_Obj *pair[2] = {Tcl_NewDoubleObj(first), Tcl_NewDoubleObj(last)};
    return Tcl_NewListObj(2, pair);
}

void CallScrollCommand(Tcl_Interp *interp, Tcl_Obj *command, Tcl_Obj *fractions)
{
    // The option's value may be shared, so the numbers are appended to a copy. The fractions
    // become two further words, as in "cmd 0.25 0.45".
    ZqObjRef script(Tcl_DuplicateObj(command));
    Tcl_AppendToObj(script.get(), " ", 1);
    Tcl_AppendObjToObj(script.get(), fractions);
    ZqScriptGuard guard(interp);
    // A failing script is reported through the guard and does not stop the caller, so the other
    // axis still gets its call.
    if (guard.Eval(script.get()) != TCL_OK) {
	guard.ReportError(TCL_ERROR);
    }
    Tcl_ResetResult(interp);
}

void UpdateScrollbars(Zq_Canvas *canvas)
{
    Tcl_Interp *interp = canvas->interp;
    // The scroll scripts may delete the interpreter, which is still used between and after them.
    ZqPreserved keep(interp);
    Tcl_Obj *xCmd = canvas->xScrollCmdObj, *yCmd = canvas->yScrollCmdObj;
    // Holds both commands and works out both pairs of numbers before the first script runs, since
    // that script may reconfigure or destroy the canvas. Past the flag change below, the canvas is
    // not read again.
    if (xCmd) Tcl_IncrRefCount(xCmd);
    if (yCmd) Tcl_IncrRefCount(yCmd);
    Zq_Window *win = canvas->window;
    Tcl_Obj *xFractions = FractionsObj(canvas->xOrigin, Zq_Width(win), canvas->inset,
	    canvas->scrollX1, canvas->scrollX2);
    Tcl_Obj *yFractions = FractionsObj(canvas->yOrigin, Zq_Height(win), canvas->inset,
	    canvas->scrollY1, canvas->scrollY2);
    Tcl_IncrRefCount(xFractions);
    Tcl_IncrRefCount(yFractions);
    // Cleared before the scripts run, so that a scroll made by one of them sets it anew instead of
    // being lost.
    canvas->flags &= ~ZQ_CANVAS_UPDATE_SCROLLBARS;
    if (xCmd) CallScrollCommand(interp, xCmd, xFractions);
    if (yCmd) CallScrollCommand(interp, yCmd, yFractions);
    Tcl_DecrRefCount(xFractions);
    Tcl_DecrRefCount(yFractions);
    if (xCmd) Tcl_DecrRefCount(xCmd);
    if (yCmd) Tcl_DecrRefCount(yCmd);
}

/*
 * The idle redisplay. Picking the current item runs bindings and window
 * items map their children (running theirs): the canvas is held for the
 * whole call, which ends when it died. When items were deleted in the
 * middle of drawing, everything is drawn again at the next idle time.
 */
void DisplayCanvas(void *clientData)
{
    auto *canvas = static_cast<Zq_Canvas *>(clientData);
    if (canvas->window == nullptr) {
	return;
    }
    ZqPreserved keep(canvas);
    bool drawn = true;
    if (Zq_IsMapped(canvas->window)) {
	// A loop, because the bindings run by a pick may ask for another. Clearing the flag ahead of
	// the pick keeps such a request.
	while (canvas->flags & ZQ_CANVAS_REPICK_NEEDED) {
	    canvas->flags &= ~ZQ_CANVAS_REPICK_NEEDED;
	    ZqCanvasPickCurrentItem(canvas, &canvas->pickEvent);
	    if (canvas->window == nullptr) {
		return;
	    }
	}
	// After the picks, as their bindings may change items, and before the damage test, since this
	// is what turns item requests into damage.
	ZqCanvasProcessRedrawRequests(canvas);
	if (canvas->flags & ZQ_CANVAS_BBOX_NOT_EMPTY) {
	    drawn = RepaintDamage(canvas);
	    if (canvas->window == nullptr) {
		return;
	    }
	}
	// Borders are left for the next round when drawing broke off; their flag is set again below.
	if (drawn) {
	    DrawBorders(canvas);
	}
    }
    // The pending flag stays on until here, so requests made during the drawing queue no second
    // call. An unmapped window drops its damage too; mapping it brings Expose events.
    canvas->flags &= ~(ZQ_CANVAS_REDRAW_PENDING | ZQ_CANVAS_BBOX_NOT_EMPTY);
    canvas->redrawX1 = canvas->redrawY1 = canvas->redrawX2 = canvas->redrawY2 = 0;
    if (!drawn) {
	// Has to follow the reset above: with the pending flag still on, ZqCanvasRedrawAll would queue
	// nothing.
	canvas->flags |= ZQ_CANVAS_REDRAW_BORDERS;
	ZqCanvasRedrawAll(canvas);
    }
    // Last, because the scroll scripts may destroy the canvas.
    if (canvas->flags & ZQ_CANVAS_UPDATE_SCROLLBARS) {
	UpdateScrollbars(canvas);
    }
}

/* ---- Origin ------------------------------------------------------------------ */

/* Moves c so that c + inset lands on a multiple of the increment. */
int SnapToIncrement(int c, int increment, int inset)
{
    if (increment <= 0) {
	return c;
    }
    int half = increment / 2;
    if (c >= 0) {
	// Adding half a step and cutting off the remainder rounds to the nearest step. For c 45,
	// increment 20 and inset 3, t is 55, the remainder of 58 is 18 and the result 37; 37 + 3 is
	// 40.
	int t = c + half;
	return t - ((t + inset) % increment);
    }
    // The remainder operator rounds towards zero, so negative values are mirrored: c -45 with the
    // same settings gives t 55, remainder 12 and result -43; -43 + 3 is -40.
    int t = half - c;
    return ((t - inset) % increment) - t;
}

int Confine(int c, int size, int inset, int r1, int r2, int increment)
{
    // The region fits in the view: its left edge is put just inside the inset, whatever origin was
    // asked for.
    if (size - 2 * inset >= r2 - r1) {
	return r1 - inset;
    }
    // How far the view's inner left edge lies right of the region's, and below, how much of the
    // region is still hidden beyond the view's right edge.
    int left = inset + c - r1;
    int right = r2 + inset - (size + c);
    // Empty space shows on the left while more of the region waits on the right. For a region from
    // 0 to 1000, size 200, no inset and c -30, left is -30, right is 830, and the view moves by 30
    // to 0.
    if (left < 0 && right > 0) {
	int d = std::min(-left, right);
	if (increment > 0) d -= d % increment;
	return c + d;
    }
    if (left > 0 && right < 0) {
	int d = std::min(left, -right);
	// Cut down to whole steps, so that the origin stays on the grid set by SnapToIncrement. In the
	// same region c 900 would move back 100 to 800; with an increment of 30 it moves 90 to 810 and
	// leaves 10 pixels of empty space.
	if (increment > 0) d -= d % increment;
	return c - d;
    }
    return c;
}

/* ---- Window events and destruction -------------------------------------------- */

void DestroyCanvas(void *memPtr)
{
    // Frees the record, its items and its indexes. It runs through ZqEventuallyFreeRecord, so code
    // that preserves the canvas can still read the record after the window has gone.
    auto *canvas = static_cast<Zq_Canvas *>(memPtr);
    ZqCanvasFreeBoxIndex(canvas);
    while (Zq_Item *item = canvas->firstItem) {
	// Unlinked before it is freed, so that the list never leads to a freed item.
	canvas->firstItem = item->next;
	item->type->deleteProc(canvas, item, canvas->display);
	ZqCanvasFreeItem(item);
    }
    canvas->lastItem = nullptr;
    ZqCanvasFreeTagIndex(canvas);
    ZqCanvasFreeIdIndex(canvas);
    if (canvas->pixmapGC) {
	// Uses the display kept in the record, since the window pointer is already null by now.
	Zq_FreeGC(canvas->display, canvas->pixmapGC);
    }
    while (ZqTagSearchExpr *expr = canvas->bindTagExprs) {
	// The next pointer has to be read before the expression is destroyed.
	canvas->bindTagExprs = expr->next;
	ZqTagSearchExprDestroy(expr);
    }
    Tcl_DeleteTimerHandler(canvas->insertBlinkHandler);
    if (canvas->bindingTable) {
	Zq_DeleteBindingTable(canvas->bindingTable);
    }
    // Releases the option values after the items are gone; the record itself follows, allocated
    // with Tcl_Alloc in ZqCanvasCmd.
    Zq_FreeOptions(configSpecs, canvas, canvas->display, 0);
    Tcl_Free(canvas);
}

void DestroyNotified(Zq_Canvas *canvas)
{
    if (canvas->window) {
	// A null window marks the canvas as dead throughout. It is set before the command is deleted,
	// so that CanvasCmdDeleted, if called from there, does not destroy the window a second time.
	canvas->window = nullptr;
	Tcl_DeleteCommandFromToken(canvas->interp, canvas->widgetCmd);
    }
    if (canvas->flags & ZQ_CANVAS_REDRAW_PENDING) {
	// Without this the queued idle call could run on a freed record.
	ZqCancelIdleCall(DisplayCanvas, canvas);
    }
    ZqEventuallyFreeRecord(canvas, DestroyCanvas);
}

void Exposed(Zq_Canvas *canvas, const XExposeEvent &ev)
{
    // The event counts from the window's corner, the damage in canvas coordinates.
    int x = canvas->xOrigin + ev.x, y = canvas->yOrigin + ev.y;
    Zq_CanvasEventuallyRedraw(canvas, x, y, x + ev.width, y + ev.height);
    Zq_Window *win = canvas->window;
    // The exposed part reaches into the border or the highlight, which item drawing leaves out.
    // With an inset of 3, an exposure starting at 0, 0 sets the flag.
    if (ev.x < canvas->inset || ev.y < canvas->inset
	    || ev.x + ev.width > Zq_Width(win) - canvas->inset
	    || ev.y + ev.height > Zq_Height(win) - canvas->inset) {
	canvas->flags |= ZQ_CANVAS_REDRAW_BORDERS;
	ScheduleRedisplay(canvas);
    }
}

/*
 * The canvas was unmapped: items that place windows hide them. Hiding a
 * child runs its bindings, which may delete items (the walk starts again;
 * hiding a hidden child runs none) or destroy the canvas (it ends).
 */
void HideWindowItems(Zq_Canvas *canvas)
{
    ZqPreserved keep(canvas);
    Zq_Item *item = canvas->firstItem;
    while (item) {
	unsigned long mark = ZqCanvasMark(canvas);
	// A display call with no drawable and an empty area is the signal to hide.
	if (item->type->flags & ZQ_ITEMTYPE_ALWAYS_REDRAW) {
	    item->type->displayProc(canvas, item, canvas->display, None, 0, 0, 0, 0);
	}
	if (canvas->window == nullptr) {
	    return;
	}
	item = ZqCanvasChangedSince(canvas, mark) ? canvas->firstItem : item->next;
    }
}

void CanvasEventProc(void *clientData, XEvent *eventPtr)
{
    auto *canvas = static_cast<Zq_Canvas *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	Exposed(canvas, eventPtr->xexpose);
	break;
    case ConfigureNotify:
	// A new size changes the scroll fractions even when the origin does not move, so the flag is
	// not left to ZqCanvasSetOrigin, which then confines the view to the new size.
	canvas->flags |= ZQ_CANVAS_UPDATE_SCROLLBARS;
	ZqCanvasSetOrigin(canvas, canvas->xOrigin, canvas->yOrigin);
	ZqCanvasRedrawAll(canvas);
	canvas->flags |= ZQ_CANVAS_REDRAW_BORDERS;
	break;
    case FocusIn:
    case FocusOut:
	// NotifyPointer events just say that the pointer is in the window while the focus is
	// elsewhere, so they do not change the focus state.
	if (eventPtr->xfocus.detail != NotifyPointer) {
	    ZqCanvasFocus(canvas, eventPtr->type == FocusIn);
	}
	break;
    case UnmapNotify:
	HideWindowItems(canvas);
	break;
    case DestroyNotify:
	DestroyNotified(canvas);
	break;
    default:
	break;
    }
}

void CanvasCmdDeleted(void *clientData)
{
    auto *canvas = static_cast<Zq_Canvas *>(clientData);
    ZqRecordCommandGone gone(canvas);
    if (Zq_Window *win = canvas->window) {
	// The mirror of DestroyNotified: with the window nulled first, the DestroyNotify event that
	// follows does not delete the command again.
	canvas->window = nullptr;
	Zq_DestroyWindow(win);
    }
}

void InitRecord(Zq_Canvas *canvas, Tcl_Interp *interp, Zq_Window *win)
{
    // Null pointers matter here, as later code tests the GC, the tables and the option values for
    // null before using or releasing them.
    std::memset(canvas, 0, sizeof(*canvas));
    canvas->window = win;
    canvas->display = Zq_Display(win);
    canvas->interp = interp;
    // Selection indexes start at 0, so -1 stands for no selection.
    canvas->textInfo.selectionFirst = -1;
    canvas->textInfo.selectionLast = -1;
    // Until a real pointer event is stored, a pick behaves as though the pointer had left the
    // window.
    canvas->pickEvent.type = LeaveNotify;
    canvas->nextId = 1;
    // Has to be set here, since the option table does not store its default for -state.
    canvas->canvasState = ZQ_STATE_NORMAL;
    canvas->relief = ZQ_RELIEF_FLAT;
    canvas->closeEnough = 1.0;
    canvas->confine = 1;
    Screen *screen = Zq_Screen(win);
    canvas->pixelsPerMM = static_cast<double>(WidthOfScreen(screen))
	    / WidthMMOfScreen(screen);
}

/* ---- View subcommands -------------------------------------------------------- */

/*
 * The multiple of grid nearest to c, halves away from zero. A grid so fine
 * that c / grid overflows leaves c as it is (it lies on that grid as far as
 * a double can tell); a value that rounds to zero gives 0.0, never -0.0.
 */
double SnapToGrid(double c, double grid)
{
    // For c 17 and grid 5 the quotient 3.4 rounds to 3, giving 15; for c -12.5 it is -2.5, which
    // rounds to -3 and gives -15.
    double steps = std::round(c / grid);
    if (!std::isfinite(steps)) {
	return c;
    }
    return grid * steps + 0.0;
}

int CanvasCoordCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], bool isX)
{
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, isX ? "screenx ?gridspacing?" : "screeny ?gridspacing?");
	return TCL_ERROR;
    }
    int screen;
    if (Zq_GetPixelsFromObj(interp, canvas->window, objv[2], &screen) != TCL_OK) {
	return TCL_ERROR;
    }
    double grid = 0.0;
    if (objc == 4 && Zq_CanvasGetCoordFromObj(interp, canvas, objv[3], &grid) != TCL_OK) {
	return TCL_ERROR;
    }
    // Summed as doubles: a screen coordinate near either end of the int
    // range plus the origin lies outside it.
    double c = static_cast<double>(screen) + (isX ? canvas->xOrigin : canvas->yOrigin);
    // A spacing of zero or less means no grid, the same as leaving the argument out.
    if (grid > 0.0) {
	c = SnapToGrid(c, grid);
    }
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(c));
    return TCL_OK;
}

int ViewCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	bool isX)
{
    Zq_Window *win = canvas->window;
    int size = isX ? Zq_Width(win) : Zq_Height(win);
    int origin = isX ? canvas->xOrigin : canvas->yOrigin;
    int r1 = isX ? canvas->scrollX1 : canvas->scrollY1;
    int r2 = isX ? canvas->scrollX2 : canvas->scrollY2;
    // Without further words the command reports the view instead of moving it.
    if (objc == 2) {
	Tcl_SetObjResult(interp, FractionsObj(origin, size, canvas->inset, r1, r2));
	return TCL_OK;
    }
    double fraction;
    int count;
    int newOrigin = origin;
    int increment = Pixels(canvas, isX ? canvas->xScrollIncrementObj : canvas->yScrollIncrementObj);
    switch (Zq_GetScrollInfoObj(interp, objc, objv, &fraction, &count)) {
    case ZQ_SCROLL_MOVETO:
	// Puts the wanted point of the region just inside the inset: fraction 0.25 of a region from 0
	// to 1000 with inset 3 gives 250 - 3, or 247. The 0.5 makes floor round to the nearest pixel.
	newOrigin = ZqClampDoubleToInt(r1 - canvas->inset
		+ std::floor(static_cast<double>(r2 - r1) * fraction + 0.5));
	break;
    case ZQ_SCROLL_PAGES:
	// A page is nine tenths of the visible part, so some of the old view stays in sight: 180
	// pixels for a window of 200 without an inset.
	newOrigin = ZqClampDoubleToInt(count * 0.9 * (size - 2 * canvas->inset) + origin);
	break;
    case ZQ_SCROLL_UNITS:
	// A unit is one scroll increment or, if none is set, a tenth of the visible part. The product
	// is taken as long long because the count comes from the script and may be huge.
	if (increment > 0) {
	    newOrigin = ZqClampToInt(origin + static_cast<long long>(count) * increment);
	} else {
	    newOrigin = ZqClampDoubleToInt(count * 0.1 * (size - 2 * canvas->inset) + origin);
	}
	break;
    default:
	return TCL_ERROR;
    }
    // Snapping, confinement, redraw and the scrollbar request happen in there, so the raw value
    // may lie outside the region.
    if (isX) {
	ZqCanvasSetOrigin(canvas, newOrigin, canvas->yOrigin);
    } else {
	ZqCanvasSetOrigin(canvas, canvas->xOrigin, newOrigin);
    }
    return TCL_OK;
}

} // namespace

/* ---- Entry points ------------------------------------------------------------ */

int ZqCanvasChangedError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "CANVAS", "CHANGED"}, "canvas changed while it was drawn");
    return TCL_ERROR;
}

void ZqCanvasScheduleRedisplay(Zq_Canvas *canvas)
{
    // The pending flag keeps at most one idle call queued for a canvas, and DisplayCanvas takes it
    // off. A canvas without a window queues nothing.
    if (canvas->window && !(canvas->flags & ZQ_CANVAS_REDRAW_PENDING)) {
	canvas->flags |= ZQ_CANVAS_REDRAW_PENDING;
	ZqQueueIdleCall(DisplayCanvas, canvas);
    }
}

void ZqCanvasRedrawAll(Zq_Canvas *canvas)
{
    if (canvas->window == nullptr) {
	return;
    }
    // Covers what is visible under the present origin, which is why ZqCanvasSetOrigin calls this
    // both before and after it moves the view.
    Zq_CanvasEventuallyRedraw(canvas, canvas->xOrigin, canvas->yOrigin,
	    canvas->xOrigin + Zq_Width(canvas->window),
	    canvas->yOrigin + Zq_Height(canvas->window));
}

namespace {

/* Adds a box to the damage. */
void AddDamage(Zq_Canvas *canvas, int x1, int y1, int x2, int y2)
{
    // The damage is a single rectangle, so two far-apart boxes also take in the space between
    // them: 10 to 20 and 50 to 60 become 10 to 60. With the flag off the old numbers mean nothing
    // and are replaced.
    if (canvas->flags & ZQ_CANVAS_BBOX_NOT_EMPTY) {
	canvas->redrawX1 = std::min(canvas->redrawX1, x1);
	canvas->redrawY1 = std::min(canvas->redrawY1, y1);
	canvas->redrawX2 = std::max(canvas->redrawX2, x2);
	canvas->redrawY2 = std::max(canvas->redrawY2, y2);
    } else {
	canvas->redrawX1 = x1;
	canvas->redrawY1 = y1;
	canvas->redrawX2 = x2;
	canvas->redrawY2 = y2;
	canvas->flags |= ZQ_CANVAS_BBOX_NOT_EMPTY;
    }
}

/* Whether redrawing the item can change the window: its type is always redrawn, or its box shows. */
bool RedrawShows(const Zq_Canvas *canvas, const Zq_Item *item)
{
    // Always-redrawn types count even with an empty box or one out of view; other items need a box
    // with some area in it.
    return (item->type->flags & ZQ_ITEMTYPE_ALWAYS_REDRAW)
	    || (item->x1 < item->x2 && item->y1 < item->y2
		    && MeetsView(canvas, item->x1, item->y1, item->x2, item->y2));
}

} // namespace

extern "C" void Zq_CanvasEventuallyRedraw(Zq_Canvas *canvas, int x1, int y1, int x2, int y2)
{
    // Empty rectangles and those out of sight are dropped, judged by the origin at the time of the
    // call; callers that change the origin have to redraw once it is stored.
    if (canvas->window == nullptr || x1 >= x2 || y1 >= y2
	    || !MeetsView(canvas, x1, y1, x2, y2)) {
	return;
    }
    AddDamage(canvas, x1, y1, x2, y2);
    ScheduleRedisplay(canvas);
}

/*
 * Damages the item's box now and asks for it again at the redisplay (its
 * box may change before then); see ZqCanvasProcessRedrawRequests.
 */
void ZqCanvasRedrawItem(Zq_Canvas *canvas, Zq_Item *item)
{
    if (item == nullptr || canvas->window == nullptr || !RedrawShows(canvas, item)) {
	return;
    }
    // The flag means that the item is already on the request list, so it is entered just once
    // however often it changes before the redisplay.
    if (!(item->redrawFlags & ZQ_ITEM_NEED_REDRAW)) {
	if (item->x1 < item->x2 && item->y1 < item->y2) {
	    AddDamage(canvas, item->x1, item->y1, item->x2, item->y2);
	}
	item->redrawFlags |= ZQ_ITEM_NEED_REDRAW;
	ZqCanvasIndexRequestRedraw(canvas, item);
    }
    ScheduleRedisplay(canvas);
}

void ZqCanvasProcessRedrawRequests(Zq_Canvas *canvas)
{
    std::vector<Zq_Item *> items;
    // Moves the requests into a local list before any is handled.
    ZqCanvasTakeRedrawRequests(canvas, items);
    for (Zq_Item *item : items) {
	if (!(item->redrawFlags & ZQ_ITEM_NEED_REDRAW)) {
	    continue;
	}
	// Cleared even for an item that no longer shows; left on, it would stop ZqCanvasRedrawItem
	// from ever entering that item again.
	item->redrawFlags &= ~ZQ_ITEM_NEED_REDRAW;
	if (canvas->window == nullptr || !RedrawShows(canvas, item)) {
	    continue;
	}
	if (item->x1 < item->x2 && item->y1 < item->y2) {
	    // The box as it is now. Together with the old box damaged when the request was made, this
	    // covers both ends of a move.
	    AddDamage(canvas, item->x1, item->y1, item->x2, item->y2);
	}
	ScheduleRedisplay(canvas);
    }
}

void ZqCanvasSetOrigin(Zq_Canvas *canvas, int xOrigin, int yOrigin)
{
    Zq_Window *win = canvas->window;
    if (win == nullptr) {
	return;
    }
    /* Origins leave room to add a window's size and margins without overflow. */
    xOrigin = std::clamp(xOrigin, -kMaxCanvasOrigin, kMaxCanvasOrigin);
    yOrigin = std::clamp(yOrigin, -kMaxCanvasOrigin, kMaxCanvasOrigin);
    int xInc = Pixels(canvas, canvas->xScrollIncrementObj);
    int yInc = Pixels(canvas, canvas->yScrollIncrementObj);
    // Snapping comes before confinement, which then moves the origin by whole steps, except when
    // the region fits in the view.
    xOrigin = SnapToIncrement(xOrigin, xInc, canvas->inset);
    yOrigin = SnapToIncrement(yOrigin, yInc, canvas->inset);
    // The region's numbers cannot tell whether there is one, since they are all 0 when it is
    // unset.
    bool hasRegion = canvas->regionObj != nullptr;
    if (canvas->confine && hasRegion) {
	xOrigin = Confine(xOrigin, Zq_Width(win), canvas->inset, canvas->scrollX1,
		canvas->scrollX2, xInc);
	yOrigin = Confine(yOrigin, Zq_Height(win), canvas->inset, canvas->scrollY1,
		canvas->scrollY2, yInc);
    }
    if (xOrigin == canvas->xOrigin && yOrigin == canvas->yOrigin) {
	return;
    }
    // Damages the old view and, after the change, the new one. Moving from 0 to 50 in a window 200
    // wide gives damage from 0 to 250, which RepaintDamage cuts to the 50 to 250 now in view.
    ZqCanvasRedrawAll(canvas);
    canvas->xOrigin = xOrigin;
    canvas->yOrigin = yOrigin;
    canvas->flags |= ZQ_CANVAS_UPDATE_SCROLLBARS;
    ZqCanvasRedrawAll(canvas);
}

Zq_Canvas *ZqCanvasOfWindow(Zq_Window *win)
{
    // Gives null for a null window and for other widget classes, so callers can use it as a test.
    return win && win->classProcsPtr == &canvasClass ? static_cast<Zq_Canvas *>(win->instanceData)
						     : nullptr;
}

bool ZqCanvasHoldsItem(Zq_Canvas *canvas, const Zq_Item *item)
{
    // Looks the item's id up and compares pointers, so another item under the same id does not
    // pass. The item is read for its id and must still be readable memory.
    return ZqCanvasIdItem(canvas, item->identifier) == item;
}

void ZqCanvasWorldChanged(void *instanceData)
{
    auto *canvas = static_cast<Zq_Canvas *>(instanceData);
    // Distances are converted again from their stored objects, as their size in pixels may have
    // changed.
    canvas->textInfo.insertionBorderWidth = Pixels(canvas, canvas->insertBorderWidthObj);
    canvas->textInfo.insertionWidth = Pixels(canvas, canvas->insertWidthObj);
    canvas->textInfo.selectionBorderWidth = Pixels(canvas, canvas->selectBorderWidthObj);
    // Takes in each item, whatever its state, unlike ReconfigureStateItems. The single full redraw
    // at the end stands in for damage by item.
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	ZqCanvasChangeBox(canvas, item, [&] {
	    item->type->configProc(canvas->interp, canvas, item, 0, nullptr,
		    ZQ_CONFIG_ARGV_ONLY);
	});
    }
    Tcl_ResetResult(canvas->interp);
    // Boxes may have changed under a pointer that did not move, so the current item is picked
    // again at the redisplay.
    canvas->flags |= ZQ_CANVAS_REPICK_NEEDED;
    ZqCanvasRedrawAll(canvas);
}

/* The view subcommands, called by the widget command's dispatcher. */
int ZqCanvasCgetCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option");
	return TCL_ERROR;
    }
    return Zq_ConfigureValue(interp, canvas->window, configSpecs, canvas,
	    Tcl_GetString(objv[2]), 0);
}

int ZqCanvasConfigureCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // With no option name it lists the options, with one name it describes that option, and from
    // two words on it sets values.
    if (objc <= 3) {
	return Zq_ConfigureInfo(interp, canvas->window, configSpecs, canvas,
		objc == 3 ? Tcl_GetString(objv[2]) : nullptr, 0);
    }
    return ConfigureCanvas(interp, canvas, objc - 2, objv + 2, ZQ_CONFIG_ARGV_ONLY);
}

int ZqCanvasXCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CanvasCoordCmd(canvas, interp, objc, objv, true);
}

int ZqCanvasYCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return CanvasCoordCmd(canvas, interp, objc, objv, false);
}

int ZqCanvasXviewCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ViewCmd(canvas, interp, objc, objv, true);
}

int ZqCanvasYviewCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ViewCmd(canvas, interp, objc, objv, false);
}

int ZqCanvasScanCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    struct Row {
	const char *name;
	bool mark;
    };
    // Has to be static, since Tcl may remember the table's address in the argument object, and has
    // to end with a null name.
    static const Row options[] = {{"dragto", false}, {"mark", true}, {nullptr, false}};
    if (objc < 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "mark|dragto x y ?dragGain?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], options, sizeof(Row), "scan option", 0,
		&index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    bool mark = options[index].mark;
    // Mark takes exactly x and y; dragto may add a gain as a sixth word.
    if ((mark && objc != 5) || objc > 6) {
	Tcl_WrongNumArgs(interp, 3, objv, mark ? "x y" : "x y ?gain?");
	return TCL_ERROR;
    }
    int x, y, gain = 10;
    if (Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &y) != TCL_OK
	    || (objc == 6 && Tcl_GetIntFromObj(interp, objv[5], &gain) != TCL_OK)) {
	return TCL_ERROR;
    }
    if (mark) {
	// Remembers the pointer and the origin together; dragto measures from this pair and does not
	// change it.
	canvas->scanX = x;
	canvas->scanXOrigin = canvas->xOrigin;
	canvas->scanY = y;
	canvas->scanYOrigin = canvas->yOrigin;
    } else {
	// Counts from the mark, not from the last drag, so rounding and confinement do not add up.
	// After a mark at 100 with origin 0, dragging to 90 at gain 10 gives origin 100, and back to
	// 100 gives 0.
	auto dragged = [gain](int origin, int mark, int now) {
	    return ZqClampToInt(origin + static_cast<long long>(gain) * (static_cast<long long>(mark) - now));
	};
	ZqCanvasSetOrigin(canvas, dragged(canvas->scanXOrigin, canvas->scanX, x),
		dragged(canvas->scanYOrigin, canvas->scanY, y));
    }
    return TCL_OK;
}

extern "C" int ZqCanvasCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?-option value ...?");
	return TCL_ERROR;
    }
    ZqCanvasInitItemTypes();
    auto *mainWin = static_cast<Zq_Window *>(clientData);
    Zq_Window *win = Zq_CreateWindowFromPath(interp, mainWin, Tcl_GetString(objv[1]), nullptr);
    // The class is set before the configuration below, because option defaults can be looked up by
    // class.
    if (win == nullptr || ZqSetNewWindowClass(interp, win, "Canvas") != TCL_OK) {
	return TCL_ERROR;
    }
    auto *canvas = static_cast<Zq_Canvas *>(Tcl_Alloc(sizeof(Zq_Canvas)));
    InitRecord(canvas, interp, win);
    canvas->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, ZqCanvasWidgetCmd,
	    canvas, CanvasCmdDeleted);
    if (canvas->widgetCmd == nullptr) {
	Tcl_Free(canvas); /* nothing else knows the record yet */
	return TCL_ERROR;
    }
    // From here on ZqCanvasOfWindow recognises the window as a canvas and finds its record.
    Zq_SetClassProcs(win, &canvasClass, canvas);
    Zq_CreateEventHandler(win, ExposureMask | StructureNotifyMask | FocusChangeMask,
	    CanvasEventProc, canvas);
    // Input events go to a handler of their own, apart from exposure, structure and focus events,
    // which CanvasEventProc takes.
    Zq_CreateEventHandler(win, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | ZqVirtualEventMask, ZqCanvasBindProc, canvas);
    Zq_CreateSelHandler(win, XA_PRIMARY, XA_STRING, ZqCanvasFetchSelection, canvas,
	    XA_STRING);
    /* A geometry manager may run scripts at once, which may destroy the window. */
    ZqPreserved keepWin(win);
    // Flags of 0 rather than ZQ_CONFIG_ARGV_ONLY, so that options not named get their defaults.
    int code = ConfigureCanvas(interp, canvas, objc - 2, objv + 2, 0);
    return ZqNewWidgetResult(interp, code, win, !(win->flags & ZQ_ALREADY_DEAD), objv[1]);
}

extern "C" Zq_CanvasTextInfo *Zq_CanvasGetTextInfo(Zq_Canvas *canvas)
{
    // Points into the canvas record itself: callers share it, must not free it, and may use it
    // only as long as the record lives.
    return &canvas->textInfo;
}
