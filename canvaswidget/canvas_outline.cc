/* The outline record shared by the arc, line, polygon, rectangle and oval
 * items: its graphics context, the choice between normal, active and
 * disabled looks, dash patterns on the GC, and its PostScript. */

#include "canvas_util.h"

#include "canvas_ellipse.h"
#include "canvas_stroke.h"

#include "../resources/color.h"
#include "../core/widget_utils.h"
#include "../core/x_limits.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

/* Which width rule a caller follows (they differ in small ways). */
enum class WidthRule {
    ConfigGC,  /* base at least 1; disabled width when positive */
    DrawGC,    /* base at least 1; disabled width when larger */
    Postscript /* base as given; disabled width when positive */
};

/* The look of an outline in the item's current state. */
struct OutlineLook {
    bool hidden = false;
    ZqColor *color = nullptr;
    Pixmap stipple = None;
    const Zq_Dash *dash = nullptr;
    double width = 0;
};

OutlineLook ChooseLook(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o, WidthRule rule)
{
    OutlineLook look;
    int state = ZqCanvasItemState(canvas, item);
    if (state == ZQ_STATE_HIDDEN) {
	look.hidden = true;
	return look;
    }
    bool ps = (rule == WidthRule::Postscript);
    look.color = o->outlineColor;
    look.stipple = o->outlineStipple;
    look.dash = &o->dashes;
    look.width = o->lineWidth;
    if (!ps && look.width < 1.0) {
	look.width = 1.0;
    }
    auto dashSet = [ps](const Zq_Dash &d) { return ps ? d.number > 0 : d.number != 0; };
    if (canvas->currentItem == item) {
	if (o->activeLineWidth > look.width) {
	    look.width = o->activeLineWidth;
	}
	if (dashSet(o->activeDashes)) {
	    look.dash = &o->activeDashes;
	}
	if (o->activeOutlineColor != nullptr) {
	    look.color = o->activeOutlineColor;
	}
	if (o->activeOutlineStipple != None) {
	    look.stipple = o->activeOutlineStipple;
	}
    } else if (state == ZQ_STATE_DISABLED) {
	bool larger = (rule == WidthRule::DrawGC) ? o->disabledLineWidth > look.width
						  : o->disabledLineWidth > 0;
	if (larger) {
	    look.width = o->disabledLineWidth;
	}
	if (dashSet(o->disabledDashes)) {
	    look.dash = &o->disabledDashes;
	}
	if (o->disabledOutlineColor != nullptr) {
	    look.color = o->disabledOutlineColor;
	}
	if (o->disabledOutlineStipple != None) {
	    look.stipple = o->disabledOutlineStipple;
	}
    }
    return look;
}

void RecomputeDashOffset(Zq_Canvas *canvas, Zq_Outline *o)
{
    int offset = 0;
    if (o->dashOffsetValue != nullptr && Zq_GetPixelsFromObj(nullptr, canvas->window, o->dashOffsetValue, &offset) != TCL_OK) {
	offset = 0;
    }
    o->dashOffset = ZqBoundWidgetPixels(offset);
}

/*
 * The most dash lengths one list may have: an X dash list must fit one
 * request of the smallest size every server takes (4096 words), and its
 * count is a 16-bit field. Longer lists are cut at an even length.
 */
constexpr int kMaxDashLengths = 16000;

/*
 * The dash lengths to put on a GC or in PostScript; 0 when none. X takes
 * lengths of 1 to 255, so longer pattern lengths (wide lines) are drawn
 * and printed as 255.
 */
int DashLengths(const Zq_Dash *dash, double width, int *lengths)
{
    int n = 0;
    if (dash->number > 0) {
	const char *bytes = ZqDashBytes(dash);
	for (int i = 0; i < dash->number; i++) {
	    lengths[i] = static_cast<unsigned char>(bytes[i]);
	}
	n = dash->number;
    } else if (dash->number < 0) {
	int w = static_cast<int>(std::clamp(width + 0.5, 1.0, 255.0));
	n = ZqDashPatternLengths(ZqDashBytes(dash), -dash->number, w, lengths);
	for (int i = 0; i < n; i++) {
	    lengths[i] = std::min(lengths[i], 255);
	}
    }
    return n > kMaxDashLengths ? kMaxDashLengths : n;
}

/* True when the GC already holds the dash list from Zq_ConfigOutlineGC. */
bool DashesAlreadyInGC(const Zq_Dash *dash)
{
    const char *bytes = ZqDashBytes(dash);
    if (dash->number == 0 || dash->number == 1) {
	return true;
    }
    if (dash->number == -1 && bytes[0] == ',') {
	return true;
    }
    return dash->number == 2 && bytes[0] == bytes[1];
}

void SetGCDashes(Display *display, GC gc, int offset, const int *lengths, int n)
{
    std::vector<char> list(lengths, lengths + n);
    XSetDashes(display, gc, offset, list.data(), n);
}

} // namespace

void Zq_CreateOutline(Zq_Outline *outline)
{
    std::memset(outline, 0, sizeof(*outline));
    outline->lineWidth = 1.0;
}

void Zq_DeleteOutline(Display *display, Zq_Outline *o)
{
    if (o->gc != nullptr) {
	Zq_FreeGC(display, o->gc);
	o->gc = nullptr;
    }
    if (o->dashOffsetValue != nullptr) {
	Tcl_DecrRefCount(o->dashOffsetValue);
	o->dashOffsetValue = nullptr;
    }
    for (Zq_Dash *d : {&o->dashes, &o->activeDashes, &o->disabledDashes}) {
	Zq_GetDash(nullptr, nullptr, d);
    }
    for (ZqColor **c : {&o->outlineColor, &o->activeOutlineColor, &o->disabledOutlineColor}) {
	if (*c != nullptr) {
	    Zq_FreeColor(*c);
	    *c = nullptr;
	}
    }
    for (Pixmap *p : {&o->outlineStipple, &o->activeOutlineStipple, &o->disabledOutlineStipple}) {
	if (*p != None) {
	    Zq_FreeBitmap(display, *p);
	    *p = None;
	}
    }
}

/* Fills the GC values for the outline in the item's current look and
 * returns their mask; 0 when there is nothing to draw. */
int Zq_ConfigOutlineGC(XGCValues *gcValues, Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o)
{
    for (double *w : {&o->lineWidth, &o->activeLineWidth, &o->disabledLineWidth}) {
	if (*w < 0) {
	    *w = 0;
	}
    }
    // The dash offset in pixels is worked out here, at configuration (and when
    // the world changes), not on every draw.
    RecomputeDashOffset(canvas, o);
    OutlineLook look = ChooseLook(canvas, item, o, WidthRule::ConfigGC);
    if (look.hidden || look.color == nullptr) {
	return 0;
    }
    gcValues->line_width = ZqXLength(ZqClampDoubleToInt(look.width + 0.5));
    gcValues->foreground = look.color->color.pixel;
    int mask = GCForeground | GCLineWidth;
    if (look.stipple != None) {
	gcValues->stipple = look.stipple;
	gcValues->fill_style = FillStippled;
	mask |= GCStipple | GCFillStyle;
    }
    if (look.dash->number != 0) {
	gcValues->line_style = LineOnOffDash;
	gcValues->dash_offset = o->dashOffset;
	gcValues->dashes = ZqDashBytes(look.dash)[0];
	mask |= GCLineStyle | GCDashOffset | GCDashList;
    }
    return mask;
}

/* Prepares the outline GC for drawing: full dash list and stipple origin.
 * Returns 1 when a stipple origin was set. */
int Zq_ChangeOutlineGC(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o)
{
    OutlineLook look = ChooseLook(canvas, item, o, WidthRule::DrawGC);
    if (look.hidden || look.color == nullptr || o->gc == nullptr) {
	return 0;
    }
    Display *display = canvas->display;
    const Zq_Dash *dash = look.dash;
    if (!DashesAlreadyInGC(dash)) {
	std::vector<int> lengths(2 * std::abs(dash->number) + 2);
	int n = DashLengths(dash, look.width, lengths.data());
	if (n > 0) {
	    SetGCDashes(display, o->gc, o->dashOffset, lengths.data(), n);
	}
    }
    if (look.stipple == None) {
	return 0;
    }
    Zq_TSOffset saved = o->stippleOffset;
    Zq_TSOffset *offset = &o->stippleOffset;
    if (!(offset->flags & ZQ_OFFSET_INDEX) && (offset->flags & (ZQ_OFFSET_CENTER | ZQ_OFFSET_MIDDLE))) {
	int w = 0, h = 0;
	Zq_SizeOfBitmap(display, look.stipple, &w, &h);
	if (offset->flags & ZQ_OFFSET_CENTER) {
	    offset->xoffset -= w / 2;
	}
	if (offset->flags & ZQ_OFFSET_MIDDLE) {
	    offset->yoffset -= h / 2;
	}
    }
    Zq_CanvasSetOffset(canvas, o->gc, offset);
    o->stippleOffset = saved;
    return 1;
}

/* Restores the GC after drawing; 1 when a stipple origin was reset. */
int Zq_ResetOutlineGC(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o)
{
    OutlineLook look = ChooseLook(canvas, item, o, WidthRule::DrawGC);
    if (look.hidden || look.color == nullptr || o->gc == nullptr) {
	return 0;
    }
    Display *display = canvas->display;
    if (!DashesAlreadyInGC(look.dash)) {
	char first = ZqDashBytes(look.dash)[0];
	XSetDashes(display, o->gc, o->dashOffset, &first, 1);
    }
    if (look.stipple != None) {
	XSetTSOrigin(display, o->gc, 0, 0);
	return 1;
    }
    return 0;
}

/* The dash list Zq_ChangeOutlineGC leaves on the outline's GC: the single
 * byte set at configuration, or the lengths it set; empty when solid. */
namespace {

std::vector<char> OutlineDashList(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o)
{
    OutlineLook look = ChooseLook(canvas, item, o, WidthRule::DrawGC);
    if (look.hidden || look.color == nullptr || look.dash->number == 0) {
	return {};
    }
    if (DashesAlreadyInGC(look.dash)) {
	return {ZqDashBytes(look.dash)[0]};
    }
    std::vector<int> lengths(2 * std::abs(look.dash->number) + 2);
    int n = DashLengths(look.dash, look.width, lengths.data());
    return std::vector<char>(lengths.begin(), lengths.begin() + n);
}

} // namespace

/* Draws the outline's path (drawable points) with its GC, prepared by
 * Zq_ChangeOutlineGC, for the band x, y, width, height of the canvas, its
 * dashes starting `advance` pixels along: a dashed path is sent only where
 * it can reach the band. */
void ZqDrawOutlinePath(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o, Display *display,
	Drawable drawable, const XPoint *points, size_t count, int x, int y, int width, int height,
	long long advance)
{
    ZqDrawStrokeInArea(display, drawable, o->gc, points, count,
	    ZqCanvasBandArea(canvas, x, y, width, height),
	    OutlineDashList(canvas, item, o), advance);
}

bool ZqDrawOutlineEllipse(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o, Display *display,
	Drawable drawable, const double *box, double start, double extent, int x, int y,
	int width, int height)
{
    ZqCanvasEllipse e = ZqCanvasBoxEllipse(canvas, box);
    /* An oval flat to a line is left to the server, which draws it a pixel high. */
    if (!e.asPaths || !(std::max(e.arc.rx, e.arc.ry) >= kZqServerArcDashRadius)) {
	return false;
    }
    std::vector<char> dashes = OutlineDashList(canvas, item, o);
    if (dashes.empty() && e.withinX) {
	return false;
    }
    constexpr double kRadians = 3.141592653589793 / 180;
    ZqEllipseArc arc = e.arc;
    arc.start = start * kRadians;
    arc.extent = extent * kRadians;
    ZqStrokeArea area = ZqCanvasBandArea(canvas, x, y, width, height);
    if (dashes.empty()) {
	ZqDrawEllipseStretches(display, drawable, o->gc, arc, area);
    } else {
	ZqDrawEllipseDashes(display, drawable, o->gc, arc, area, dashes);
    }
    return true;
}

void ZqDrawOutlineCanvasPath(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o,
	Display *display, Drawable drawable, const double *coordPtr, int numPoints,
	double lineWidth, int x, int y, int width, int height)
{
    std::vector<XPoint> points;
    std::vector<ZqStrokeRun> runs;
    ZqCanvasPathToRuns(canvas, numPoints, coordPtr, lineWidth, points, runs);
    for (const ZqStrokeRun &run : runs) {
	ZqDrawOutlinePath(canvas, item, o, display, drawable, points.data() + run.first,
		run.count, x, y, width, height, run.advance);
    }
}

/* Appends the PostScript that strokes the path already emitted: width,
 * dashes, colour and the stroke (clipped through a stipple when set). */
int Zq_CanvasPsOutline(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o)
{
    Tcl_Interp *interp = canvas->interp;
    OutlineLook look = ChooseLook(canvas, item, o, WidthRule::Postscript);
    if (look.hidden) {
	return TCL_OK;
    }
    RecomputeDashOffset(canvas, o);
    Tcl_Obj *out = Tcl_NewObj();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g setlinewidth\n", look.width);
    Tcl_AppendToObj(out, buffer, -1);
    Tcl_AppendToObj(out, "[", 1);
    std::vector<int> lengths(2 * std::abs(look.dash->number) + 2);
    int n = DashLengths(look.dash, look.width, lengths.data());
    int repeat = (look.dash->number > 0 && (n & 1)) ? 2 : 1;
    for (int r = 0, first = 1; r < repeat; r++) {
	for (int i = 0; i < n; i++, first = 0) {
	    std::snprintf(buffer, sizeof buffer, first ? "%d" : " %d", lengths[i]);
	    Tcl_AppendToObj(out, buffer, -1);
	}
    }
    std::snprintf(buffer, sizeof buffer, "] %d setdash\n", n > 0 ? o->dashOffset : 0);
    Tcl_AppendToObj(out, buffer, -1);
    Tcl_IncrRefCount(out);
    Tcl_AppendResult(interp, Tcl_GetString(out), nullptr);
    Tcl_DecrRefCount(out);
    Zq_CanvasPsColor(interp, canvas, look.color);
    if (look.stipple != None) {
	Tcl_AppendResult(interp, "StrokeClip ", nullptr);
	Zq_CanvasPsStipple(interp, canvas, look.stipple);
    } else {
	Tcl_AppendResult(interp, "stroke\n", nullptr);
    }
    return TCL_OK;
}
