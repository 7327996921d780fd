/*
 * scale_draw.cc --
 *
 *	The scale's drawing half: record allocation, the GCs (world change),
 *	where label, value text, trough, slider and tick labels go and the
 *	size requested, the idle display through a pixmap (which also runs
 *	-command after a value change) and the hit test.
 *
 *	Sections: allocation and world change; geometry; drawing the parts;
 *	the display; the hit test.
 */

#include "scale.h"

#include "../core/geometry.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"
#include "../core/draw_buffer.h"
#include "../resources/color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

/* The pixel widths of -from and -to formatted with a format; the larger one. */
int WidestEnd(const ZqScale *scalePtr, const char *format)
{
    std::string from = ZqScaleFormatValue(format, scalePtr->fromValue);
    std::string to = ZqScaleFormatValue(format, scalePtr->toValue);
    return std::max(Zq_TextWidth(scalePtr->font, from.c_str(), -1),
	    Zq_TextWidth(scalePtr->font, to.c_str(), -1));
}

int LabelWidth(const ZqScale *scalePtr)
{
    return scalePtr->labelObj ? Zq_TextWidth(scalePtr->font, Tcl_GetString(scalePtr->labelObj), -1)
			      : 0;
}

/* The thickness of the trough with its border. */
int TroughThickness(const ZqScale *scalePtr)
{
    return ZqScalePixels(scalePtr, scalePtr->widthObj)
	    + 2 * ZqScalePixels(scalePtr, scalePtr->borderWidthObj);
}

void ReplaceGC(ZqScale *scalePtr, GC *gcPtr, unsigned long mask, XGCValues *values)
{
    GC gc = Zq_GetGC(scalePtr->win, mask, values);
    if (*gcPtr) {
	Zq_FreeGC(scalePtr->display, *gcPtr);
    }
    *gcPtr = gc;
}

/* ---- Geometry ------------------------------------------------------------------ */

/* From the left: tick labels, value text, trough, label; returns the width used. */
int LayOutVertical(ZqScale *scalePtr, const Zq_FontMetrics &fm)
{
    int inset = scalePtr->inset;
    int V = WidestEnd(scalePtr, scalePtr->valueFormat);
    int x;
    if (scalePtr->tickInterval != 0) {
	int T = WidestEnd(scalePtr, scalePtr->tickFormat);
	scalePtr->vertTickRightX = inset + T + 2;
	if (scalePtr->showValue) {
	    scalePtr->vertValueRightX = scalePtr->vertTickRightX + V + fm.ascent / 2;
	    x = scalePtr->vertValueRightX + 2;
	} else {
	    scalePtr->vertValueRightX = scalePtr->vertTickRightX;
	    x = scalePtr->vertTickRightX + 2;
	}
    } else {
	scalePtr->vertTickRightX = inset;
	if (scalePtr->showValue) {
	    scalePtr->vertValueRightX = inset + V + 2;
	    x = inset + V + 4;
	} else {
	    scalePtr->vertValueRightX = x = inset;
	}
    }
    scalePtr->vertTroughX = x;
    x += TroughThickness(scalePtr);
    if (scalePtr->labelObj) {
	scalePtr->vertLabelX = x + fm.ascent / 2;
	x = scalePtr->vertLabelX + fm.ascent / 2 + LabelWidth(scalePtr);
    } else {
	scalePtr->vertLabelX = 0;
    }
    return x;
}

/* From the top: label, value text, trough, tick labels; returns the height used. */
int LayOutHorizontal(ZqScale *scalePtr)
{
    int y = scalePtr->inset, extra = 0;
    if (scalePtr->labelObj) {
	scalePtr->horizLabelY = y + 2;
	y += scalePtr->fontHeight;
	extra = 2;
    }
    if (scalePtr->showValue) {
	scalePtr->horizValueY = y + 2;
	y += scalePtr->fontHeight;
	extra = 2;
    } else {
	scalePtr->horizValueY = y;
    }
    scalePtr->horizTroughY = y + extra;
    y = scalePtr->horizTroughY + TroughThickness(scalePtr);
    if (scalePtr->tickInterval != 0) {
	scalePtr->horizTickY = y + 2;
	y = scalePtr->horizTickY + scalePtr->fontHeight;
    }
    return y;
}

} // namespace

/* ---- Entry points: allocation, world change, geometry ------------------------------ */

ZqScale *ZqpCreateScale(Zq_Window *)
{
    auto *scalePtr = static_cast<ZqScale *>(Tcl_Alloc(sizeof(ZqScale)));
    std::memset(scalePtr, 0, sizeof(ZqScale));
    return scalePtr;
}

void ZqpDestroyScale(ZqScale *scalePtr)
{
    ZqEventuallyFreeRecord(scalePtr, TCL_DYNAMIC);
}

bool ZqComputeScaleGeometry(ZqScale *scalePtr)
{
    Zq_Window *win = scalePtr->win;
    if (win == nullptr) {
	return false;
    }
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(scalePtr->font, &fm);
    scalePtr->fontHeight = fm.linespace + 2;
    int inset = scalePtr->inset;
    int length = ZqScalePixels(scalePtr, scalePtr->lengthObj);
    /* The manager may run scripts at once, which may destroy the scale. */
    ZqPreserved keep(scalePtr);
    bool alive;
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	int x = LayOutVertical(scalePtr, fm);
	alive = ZqRequestGeometry(win, x + inset, 2 * inset + length);
    } else {
	int y = LayOutHorizontal(scalePtr);
	alive = ZqRequestGeometry(win, 2 * inset + length, y + inset);
    }
    if (alive) {
	Zq_SetInternalBorder(win, inset);
    }
    return !(scalePtr->flags & ZQ_SCALE_DELETED);
}

void ZqScaleWorldChanged(void *instanceData)
{
    auto *scalePtr = static_cast<ZqScale *>(instanceData);
    if (scalePtr->win == nullptr) {
	return;
    }
    XGCValues values;
    values.foreground = scalePtr->troughColorPtr->color.pixel;
    ReplaceGC(scalePtr, &scalePtr->troughGC, GCForeground, &values);
    values.foreground = scalePtr->textColorPtr->color.pixel;
    unsigned long mask = GCForeground;
    if (Font fid = Zq_FontId(scalePtr->font)) {
	values.font = fid;
	mask |= GCFont;
    }
    ReplaceGC(scalePtr, &scalePtr->textGC, mask, &values);
    if (scalePtr->copyGC == nullptr) {
	values.graphics_exposures = False;
	scalePtr->copyGC = Zq_GetGC(scalePtr->win, GCGraphicsExposures, &values);
    }
    scalePtr->inset = ZqScalePixels(scalePtr, scalePtr->highlightWidthObj)
	    + ZqScalePixels(scalePtr, scalePtr->borderWidthObj);
    if (ZqComputeScaleGeometry(scalePtr)) {
	ZqScaleEventuallyRedraw(scalePtr, ZQ_SCALE_REDRAW_ALL);
    }
}

namespace {

/* ---- Drawing the parts --------------------------------------------------------- */

/* What one display uses: the drawable, the window's size and common metrics. */
struct Canvas {
    Drawable d;
    int W, H;
    int bw, width;
    Zq_FontMetrics fm;
};

/* One rectangle of the window, as the area redrawn. */
struct Area {
    int x, y, width, height;
};

void FillRect(const ZqScale *scalePtr, Drawable d, GC gc, int x, int y, int w, int h)
{
    if (w > 0 && h > 0) {
	XFillRectangle(scalePtr->display, d, gc, x, y, static_cast<unsigned>(w),
		static_cast<unsigned>(h));
    }
}

/*
 * Draws a formatted value beside the trough of a vertical scale: right
 * aligned at rightX, the baseline half an ascent below the value's pixel
 * but kept inside the window's inset.
 */
void DrawVerticalValue(ZqScale *scalePtr, const Canvas &c, const char *format, double value,
	int rightX)
{
    std::string formatted = ZqScaleFormatValue(format, value);
    const char *text = formatted.c_str();
    int inset = scalePtr->inset;
    int y = ZqScaleValueToPixel(scalePtr, value) + c.fm.ascent / 2;
    y = std::max(y, inset + 2 + c.fm.ascent);
    if (y + c.fm.descent > c.H - inset - 2) {
	y = c.H - inset - 2 - c.fm.descent;
    }
    int x = rightX - Zq_TextWidth(scalePtr->font, text, -1);
    Zq_DrawChars(scalePtr->display, c.d, scalePtr->textGC, scalePtr->font, text,
	    static_cast<Tcl_Size>(std::strlen(text)), x, y);
}

/*
 * Draws a formatted value above or below the trough of a horizontal
 * scale: centred on the value's pixel, its top at topY, shifted to stay
 * at least 2 pixels inside the inset.
 */
void DrawHorizontalValue(ZqScale *scalePtr, const Canvas &c, const char *format, double value,
	int topY)
{
    std::string formatted = ZqScaleFormatValue(format, value);
    const char *text = formatted.c_str();
    int inset = scalePtr->inset;
    int tw = Zq_TextWidth(scalePtr->font, text, -1);
    int x = ZqScaleValueToPixel(scalePtr, value) - tw / 2;
    x = std::max(x, inset + 2);
    if (x + tw >= c.W - inset) {
	x = c.W - inset - tw - 2;
    }
    Zq_DrawChars(scalePtr->display, c.d, scalePtr->textGC, scalePtr->font, text,
	    static_cast<Tcl_Size>(std::strlen(text)), x, topY + c.fm.ascent);
}

void DrawValueText(ZqScale *scalePtr, const Canvas &c, const char *format, double value,
	bool tick)
{
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	DrawVerticalValue(scalePtr, c, format, value,
		tick ? scalePtr->vertTickRightX : scalePtr->vertValueRightX);
    } else {
	DrawHorizontalValue(scalePtr, c, format, value,
		tick ? scalePtr->horizTickY : scalePtr->horizValueY);
    }
}

/*
 * The tick labels from -from to -to. When they would not fit (a font
 * height each down a vertical scale, the width of the -from label each
 * along a horizontal one) the interval is enlarged so that they do. The
 * loop is bounded by the number of labels that fit, so that an interval
 * lost in the rounding of large values cannot stall it.
 */
void DrawTicks(ZqScale *scalePtr, const Canvas &c)
{
    double interval = scalePtr->tickInterval;
    double from = scalePtr->fromValue, to = scalePtr->toValue;
    double count = std::fabs((to - from) / interval);
    if (!std::isfinite(count)) {
	count = 0;
    }
    int room;
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	room = c.H / std::max(scalePtr->fontHeight, 1);
    } else {
	std::string text = ZqScaleFormatValue(scalePtr->tickFormat, from);
	room = c.W / std::max(Zq_TextWidth(scalePtr->font, text.c_str(), -1), 1);
    }
    room = std::max(room, 1);
    if (count > room) {
	interval = count / room * interval;
    }
    int limit = static_cast<int>(std::min(count, double(room))) + 2;
    double v = from;
    for (int i = 0; i < limit; i++) {
	v = ZqScaleRoundValue(scalePtr, v);
	if (to >= from ? v > to : v < to) {
	    break;
	}
	DrawValueText(scalePtr, c, scalePtr->tickFormat, v, true);
	v += interval;
    }
}

/* The sunken trough along the window, filled with -troughcolor. */
void DrawTrough(ZqScale *scalePtr, const Canvas &c)
{
    int inset = scalePtr->inset, thick = c.width + 2 * c.bw;
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	int x = scalePtr->vertTroughX;
	Zq_Draw3DRectangle(scalePtr->win, c.d, scalePtr->bgBorder, x, inset, thick,
		c.H - 2 * inset, c.bw, ZQ_RELIEF_SUNKEN);
	FillRect(scalePtr, c.d, scalePtr->troughGC, x + c.bw, inset + c.bw, c.width,
		c.H - 2 * inset - 2 * c.bw);
    } else {
	int y = scalePtr->horizTroughY;
	Zq_Draw3DRectangle(scalePtr->win, c.d, scalePtr->bgBorder, inset, y, c.W - 2 * inset,
		thick, c.bw, ZQ_RELIEF_SUNKEN);
	FillRect(scalePtr, c.d, scalePtr->troughGC, inset + c.bw, y + c.bw,
		c.W - 2 * inset - 2 * c.bw, c.width);
    }
}

/* The slider: a bevelled frame split across its middle into two bevelled halves. */
void DrawSlider(ZqScale *scalePtr, const Canvas &c)
{
    Zq_3DBorder border = scalePtr->state == ZQ_SCALE_STATE_ACTIVE ? scalePtr->activeBorder
								  : scalePtr->bgBorder;
    int h = std::max(c.bw / 2, 1);
    int half = ZqScalePixels(scalePtr, scalePtr->sliderLengthObj) / 2;
    int centre = ZqScaleValueToPixel(scalePtr, scalePtr->value);
    int relief = scalePtr->sliderRelief;
    Zq_Window *win = scalePtr->win;
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	int x = scalePtr->vertTroughX + c.bw, y = centre - half;
	Zq_Draw3DRectangle(win, c.d, border, x, y, c.width, 2 * half, h, relief);
	Zq_Fill3DRectangle(win, c.d, border, x + h, y + h, c.width - 2 * h, half - h, h, relief);
	Zq_Fill3DRectangle(win, c.d, border, x + h, centre, c.width - 2 * h, half - h, h, relief);
    } else {
	int x = centre - half, y = scalePtr->horizTroughY + c.bw;
	Zq_Draw3DRectangle(win, c.d, border, x, y, 2 * half, c.width, h, relief);
	Zq_Fill3DRectangle(win, c.d, border, x + h, y + h, half - h, c.width - 2 * h, h, relief);
	Zq_Fill3DRectangle(win, c.d, border, centre, y + h, half - h, c.width - 2 * h, h, relief);
    }
}

void DrawLabel(ZqScale *scalePtr, const Canvas &c)
{
    if (scalePtr->labelObj == nullptr) {
	return;
    }
    Tcl_Size length;
    const char *text = Tcl_GetStringFromObj(scalePtr->labelObj, &length);
    int x, y;
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	x = scalePtr->vertLabelX;
	y = scalePtr->inset + c.fm.ascent * 3 / 2;
    } else {
	x = scalePtr->inset + c.fm.ascent / 2;
	y = scalePtr->horizLabelY + c.fm.ascent;
    }
    Zq_DrawChars(scalePtr->display, c.d, scalePtr->textGC, scalePtr->font, text, length, x, y);
}

/* The 3-D border (unless flat) and the focus ring. */
void DrawFrame(ZqScale *scalePtr, const Canvas &c)
{
    int hl = ZqScalePixels(scalePtr, scalePtr->highlightWidthObj);
    if (scalePtr->relief != ZQ_RELIEF_FLAT) {
	Zq_Draw3DRectangle(scalePtr->win, c.d, scalePtr->bgBorder, hl, hl, c.W - 2 * hl,
		c.H - 2 * hl, c.bw, scalePtr->relief);
    }
    if (hl > 0) {
	ZqColor *color = (scalePtr->flags & ZQ_SCALE_GOT_FOCUS) ? scalePtr->highlightColorPtr
								: Zq_3DBorderColor(scalePtr->highlightBorder);
	Zq_DrawFocusHighlight(scalePtr->win, Zq_GCForColor(color, c.d), hl, c.d);
    }
}

/* The part of the window a display redraws: all of it, or the slider's strip. */
Area RedrawArea(const ZqScale *scalePtr, const Canvas &c)
{
    if (scalePtr->flags & ZQ_SCALE_REDRAW_OTHER) {
	return {0, 0, c.W, c.H};
    }
    int inset = scalePtr->inset, thick = c.width + 2 * c.bw;
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	int x = scalePtr->vertTickRightX;
	return {x, inset, scalePtr->vertTroughX + thick - x, c.H - 2 * inset};
    }
    int y = scalePtr->horizValueY;
    return {inset, y, c.W - 2 * inset, scalePtr->horizTroughY + thick - y};
}

/* ---- The display ------------------------------------------------------------------ */

/*
 * Runs -command with the formatted value appended, at global level; an
 * error goes to the background-error handler.
 */
void InvokeCommand(ZqScale *scalePtr)
{
    Tcl_Interp *interp = scalePtr->interp;
    std::string value = ZqScaleFormatValue(scalePtr->valueFormat, scalePtr->value);
    ZqObjRef script(Tcl_DuplicateObj(scalePtr->commandObj));
    Tcl_AppendStringsToObj(script.get(), " ", value.c_str(), nullptr);
    ZqScriptGuard guard(interp);
    int code = guard.Eval(script.get());
    if (code == TCL_ERROR) {
	guard.ReportError(code, "\n    (command executed by scale)");
    }
}

void DrawInto(ZqScale *scalePtr, const Canvas &c, const Area &area)
{
    bool all = scalePtr->flags & ZQ_SCALE_REDRAW_OTHER;
    Zq_Fill3DRectangle(scalePtr->win, c.d, scalePtr->bgBorder, area.x, area.y, area.width,
	    area.height, 0, ZQ_RELIEF_FLAT);
    if (all && scalePtr->tickInterval != 0) {
	DrawTicks(scalePtr, c);
    }
    if (scalePtr->showValue) {
	DrawValueText(scalePtr, c, scalePtr->valueFormat, scalePtr->value, false);
    }
    DrawTrough(scalePtr, c);
    DrawSlider(scalePtr, c);
    if (all) {
	DrawLabel(scalePtr, c);
	DrawFrame(scalePtr, c);
    }
}

} // namespace

void ZqpDisplayScale(void *clientData)
{
    auto *scalePtr = static_cast<ZqScale *>(clientData);
    scalePtr->flags &= ~ZQ_SCALE_REDRAW_PENDING;
    ZqPreserved keep(scalePtr);
    if ((scalePtr->flags & ZQ_SCALE_INVOKE_COMMAND) && scalePtr->commandObj && scalePtr->win
	    && Zq_IsMapped(scalePtr->win)) {
	scalePtr->flags &= ~ZQ_SCALE_INVOKE_COMMAND;
	InvokeCommand(scalePtr);
    }
    Zq_Window *win = scalePtr->win;
    if ((scalePtr->flags & ZQ_SCALE_DELETED) || win == nullptr || !Zq_IsMapped(win)
	    || scalePtr->textGC == nullptr) {
	scalePtr->flags &= ~ZQ_SCALE_REDRAW_ALL;
	return;
    }
    Canvas c;
    c.W = std::max(Zq_Width(win), 1);
    c.H = std::max(Zq_Height(win), 1);
    c.bw = ZqScalePixels(scalePtr, scalePtr->borderWidthObj);
    c.width = ZqScalePixels(scalePtr, scalePtr->widthObj);
    Zq_GetFontMetrics(scalePtr->font, &c.fm);
    ZqDrawBuffer buffer(win, c.W, c.H);
    c.d = buffer.drawable();
    Area area = RedrawArea(scalePtr, c);
    DrawInto(scalePtr, c, area);
    buffer.CopyToWindow(scalePtr->copyGC, area.x, area.y, area.width, area.height, area.x,
	    area.y);
    scalePtr->flags &= ~ZQ_SCALE_REDRAW_ALL;
}

/* ---- The hit test -------------------------------------------------------------------- */

int ZqpScaleElementAt(ZqScale *scalePtr, int x, int y)
{
    Zq_Window *win = scalePtr->win;
    if (win == nullptr) {
	return ZQ_SCALE_OUTSIDE;
    }
    bool vertical = scalePtr->orient == ZQ_SCALE_VERTICAL;
    int across = vertical ? x : y, along = vertical ? y : x;
    int troughStart = vertical ? scalePtr->vertTroughX : scalePtr->horizTroughY;
    int size = vertical ? Zq_Height(win) : Zq_Width(win);
    int inset = scalePtr->inset;
    if (across < troughStart || across >= troughStart + TroughThickness(scalePtr)
	    || along < inset || along >= size - inset) {
	return ZQ_SCALE_OUTSIDE;
    }
    int centre = ZqScaleValueToPixel(scalePtr, scalePtr->value);
    int S = ZqScalePixels(scalePtr, scalePtr->sliderLengthObj);
    if (along < centre - S / 2) {
	return ZQ_SCALE_TROUGH1;
    }
    if (along >= centre + S - S / 2) {
	return ZQ_SCALE_TROUGH2;
    }
    return ZQ_SCALE_SLIDER;
}
