/* Rules the shape items share: creation words, looks by state, stipple
 * anchors, graphics contexts and the PostScript frame. */

#include "canvas_shapes.h"

#include "../resources/color.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>

Tcl_Size ZqShapeCoordWordCount(Tcl_Size objc, Tcl_Obj *const objv[], Tcl_Size start)
{
    for (Tcl_Size i = start; i < objc; i++) {
	const char *word = Tcl_GetString(objv[i]);
	// Asking for a letter after the "-" keeps negative numbers as coordinates: in 10 20 -5 60
	// -fill red the search passes -5 and stops at index 4.
	if (word[0] == '-' && word[1] >= 'a' && word[1] <= 'z') {
	    return i;
	}
    }
    return objc;
}

double ZqShapeWidth(Zq_Canvas *canvas, Zq_Item *item, const Zq_Outline *o, bool atLeastOne)
{
    double w = o->lineWidth;
    if (atLeastOne && w < 1.0) {
	w = 1.0;
    }
    // The current item takes the active width only when that is wider, while a disabled item takes
    // any disabled width above 0. From width 3, an active width of 2 leaves 3, but a disabled
    // width of 2 gives 2. Being current is tested first, so the disabled width is then not looked
    // at.
    if (canvas->currentItem == item) {
	if (o->activeLineWidth > w) {
	    w = o->activeLineWidth;
	}
    } else if (ZqCanvasItemState(canvas, item) == ZQ_STATE_DISABLED) {
	if (o->disabledLineWidth > 0) {
	    w = o->disabledLineWidth;
	}
    }
    return w;
}

namespace {

// Picks one attribute by state. The value in unset (null for a colour, None for a bitmap) marks an
// option not given, which falls back to the normal one. Each attribute is picked by itself, so an
// active colour can go with the normal stipple.
template <typename T>
T PickLook(Zq_Canvas *canvas, Zq_Item *item, T normal, T active, T disabled, T unset)
{
    if (canvas->currentItem == item) {
	return active != unset ? active : normal;
    }
    if (ZqCanvasItemState(canvas, item) == ZQ_STATE_DISABLED && disabled != unset) {
	return disabled;
    }
    return normal;
}

} // namespace

void ZqShapeFillLook(Zq_Canvas *canvas, Zq_Item *item, const ZqShapeFill *f, ZqColor **colorPtr,
	Pixmap *stipplePtr)
{
    *colorPtr = PickLook<ZqColor *>(canvas, item, f->fill, f->activeFill, f->disabledFill, nullptr);
    *stipplePtr = PickLook<Pixmap>(canvas, item, f->stipple, f->activeStipple,
	    f->disabledStipple, None);
}

void ZqShapeOutlineLook(Zq_Canvas *canvas, Zq_Item *item, const Zq_Outline *o,
	ZqColor **colorPtr, Pixmap *stipplePtr)
{
    *colorPtr = PickLook<ZqColor *>(canvas, item, o->outlineColor, o->activeOutlineColor,
	    o->disabledOutlineColor, nullptr);
    *stipplePtr = PickLook<Pixmap>(canvas, item, o->outlineStipple, o->activeOutlineStipple,
	    o->disabledOutlineStipple, None);
}

void ZqShapeUpdateStateFlag(Zq_Item *item, const Zq_Outline *o, const ZqShapeFill *f)
{
    // The active width counts only when it is above the normal one, since ZqShapeWidth ignores it
    // otherwise.
    bool active = o->activeLineWidth > o->lineWidth || o->activeDashes.number != 0 || o->activeOutlineColor != nullptr || o->activeOutlineStipple != None;
    if (f != nullptr) {
	active = active || f->activeFill != nullptr || f->activeStipple != None;
    }
    if (active) {
	item->redrawFlags |= ZQ_ITEM_STATE_DEPENDANT;
    } else {
	item->redrawFlags &= ~ZQ_ITEM_STATE_DEPENDANT;
    }
}

// The x and y anchors are handled separately, and an axis without an anchor flag keeps the offset
// it had. Centring between 10 and 21 gives (10 + 21 + 1) * 0.5 = 16.
void ZqShapeAnchorToBox(Zq_TSOffset *offset, double x1, double y1, double x2, double y2)
{
    int flags = offset->flags;
    if (flags & ZQ_OFFSET_LEFT) {
	offset->xoffset = ZqTrunc(x1 + 0.5);
    } else if (flags & ZQ_OFFSET_CENTER) {
	offset->xoffset = ZqTrunc((x1 + x2 + 1) * 0.5);
    } else if (flags & ZQ_OFFSET_RIGHT) {
	offset->xoffset = ZqTrunc(x2 + 0.5);
    }
    if (flags & ZQ_OFFSET_TOP) {
	offset->yoffset = ZqTrunc(y1 + 0.5);
    } else if (flags & ZQ_OFFSET_MIDDLE) {
	offset->yoffset = ZqTrunc((y1 + y2 + 1) * 0.5);
    } else if (flags & ZQ_OFFSET_BOTTOM) {
	offset->yoffset = ZqTrunc(y2 + 0.5);
    }
}

// Reads the header box, so the caller must have brought that up to date first. An offset with the
// index flag is left alone.
void ZqShapeAnchorToHeader(Zq_TSOffset *offset, const Zq_Item *item)
{
    int flags = offset->flags;
    if (flags & ZQ_OFFSET_INDEX) {
	return;
    }
    if (flags & ZQ_OFFSET_LEFT) {
	offset->xoffset = item->x1;
    } else if (flags & ZQ_OFFSET_CENTER) {
	offset->xoffset = (item->x1 + item->x2) / 2;
    } else if (flags & ZQ_OFFSET_RIGHT) {
	offset->xoffset = item->x2;
    }
    if (flags & ZQ_OFFSET_TOP) {
	offset->yoffset = item->y1;
    } else if (flags & ZQ_OFFSET_MIDDLE) {
	offset->yoffset = (item->y1 + item->y2) / 2;
    } else if (flags & ZQ_OFFSET_BOTTOM) {
	offset->yoffset = item->y2;
    }
}

void ZqShapeSetOutlineGC(Zq_Canvas *canvas, Zq_Outline *o, XGCValues *values, unsigned long mask)
{
    // A mask of 0 asks for no outline and leaves a null GC. The old GC is released only after the
    // new one has been obtained.
    GC gc = mask ? Zq_GetGC(canvas->window, mask, values) : nullptr;
    if (o->gc != nullptr) {
	Zq_FreeGC(canvas->display, o->gc);
    }
    o->gc = gc;
}

void ZqShapeRebuildFillGC(Zq_Canvas *canvas, Zq_Item *item, ZqShapeFill *f)
{
    ZqColor *color;
    Pixmap stipple;
    ZqShapeFillLook(canvas, item, f, &color, &stipple);
    GC gc = nullptr;
    // Without a colour the context stays null, which the item procedures take as nothing to fill,
    // even if a stipple is set.
    if (color != nullptr) {
	XGCValues values;
	values.foreground = color->color.pixel;
	unsigned long mask = GCForeground;
	if (stipple != None) {
	    values.stipple = stipple;
	    values.fill_style = FillStippled;
	    mask |= GCStipple | GCFillStyle;
	}
	gc = Zq_GetGC(canvas->window, mask, &values);
    }
    if (f->fillContext != nullptr) {
	Zq_FreeGC(canvas->display, f->fillContext);
    }
    f->fillContext = gc;
}

// Each released field is set back to null or None, so a second call finds nothing left to release.
void ZqShapeFreeFill(Display *display, ZqShapeFill *f)
{
    for (ZqColor **c : {&f->fill, &f->activeFill, &f->disabledFill}) {
	if (*c != nullptr) {
	    Zq_FreeColor(*c);
	    *c = nullptr;
	}
    }
    for (Pixmap *p : {&f->stipple, &f->activeStipple, &f->disabledStipple}) {
	if (*p != None) {
	    Zq_FreeBitmap(display, *p);
	    *p = None;
	}
    }
    if (f->fillContext != nullptr) {
	Zq_FreeGC(display, f->fillContext);
	f->fillContext = nullptr;
    }
}

/* Centre and middle anchors name the stipple's centre: take off half its
 * size for the call, then restore the offset. */
void ZqShapeBeginStippleFill(Zq_Canvas *canvas, ZqShapeFill *f, Pixmap stipple)
{
    Zq_TSOffset saved = f->offset;
    if (!(f->offset.flags & ZQ_OFFSET_INDEX) && (f->offset.flags & (ZQ_OFFSET_CENTER | ZQ_OFFSET_MIDDLE))) {
	int w = 0, h = 0;
	Zq_SizeOfBitmap(canvas->display, stipple, &w, &h);
	// With xoffset 30 and a stipple 8 wide, the pattern starts at 26.
	if (f->offset.flags & ZQ_OFFSET_CENTER) {
	    f->offset.xoffset -= w / 2;
	}
	if (f->offset.flags & ZQ_OFFSET_MIDDLE) {
	    f->offset.yoffset -= h / 2;
	}
    }
    Zq_CanvasSetOffset(canvas, f->fillContext, &f->offset);
    // The stored anchor has to survive the call; otherwise each redraw would take off another half
    // size.
    f->offset = saved;
}

int ZqShapeRound(double v)
{
    // With truncation toward zero, negative values need the half taken off: -2.5 becomes -3, where
    // adding 0.5 would give -2.
    return ZqTrunc(v >= 0 ? v + 0.5 : v - 0.5);
}

/* ---- PostScript frame ------------------------------------------------ */

ZqShapePostscript::ZqShapePostscript(Tcl_Interp *interp, Zq_Canvas *canvas)
    : interp_(interp), canvas_(canvas), buffer_(Tcl_NewObj())
{
    // A new Tcl object starts with a count of zero; this reference is the one the destructor gives
    // back.
    Tcl_IncrRefCount(buffer_);
    // From here until Finish the interpreter's result is scratch space for the canvas helpers.
    saved_ = Tcl_SaveInterpState(interp, TCL_OK);
}

ZqShapePostscript::~ZqShapePostscript()
{
    // Still set only when Finish was not reached. A saved Tcl state must be either restored or
    // discarded, and only once.
    if (saved_ != nullptr) {
	Tcl_DiscardInterpState(saved_);
    }
    Tcl_DecrRefCount(buffer_);
}

void ZqShapePostscript::Text(const char *text)
{
    Tcl_AppendToObj(buffer_, text, -1);
}

void ZqShapePostscript::Printf(const char *format, ...)
{
    // Text beyond 511 characters is cut off; longer pieces have to go through Text.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Text(text);
}

void ZqShapePostscript::TakeResult()
{
    Tcl_AppendObjToObj(buffer_, Tcl_GetObjResult(interp_));
}

void ZqShapePostscript::Color(ZqColor *color)
{
    // Clears what the previous helper left, which TakeResult would otherwise append a second time.
    // The other piece methods do the same.
    Tcl_ResetResult(interp_);
    Zq_CanvasPsColor(interp_, canvas_, color);
    TakeResult();
}

void ZqShapePostscript::Stipple(Pixmap stipple)
{
    Tcl_ResetResult(interp_);
    Zq_CanvasPsStipple(interp_, canvas_, stipple);
    TakeResult();
}

void ZqShapePostscript::Path(double *coords, Tcl_Size numPoints)
{
    Tcl_ResetResult(interp_);
    Zq_CanvasPsPath(interp_, canvas_, coords, numPoints);
    TakeResult();
}

void ZqShapePostscript::Outline(Zq_Item *item, Zq_Outline *outline)
{
    Tcl_ResetResult(interp_);
    Zq_CanvasPsOutline(canvas_, item, outline);
    TakeResult();
}

void ZqShapePostscript::Smoothed(const Zq_SmoothMethod *method, double *coords, int numPoints,
	int steps)
{
    Tcl_ResetResult(interp_);
    method->postscriptProc(interp_, canvas_, coords, numPoints, steps);
    TakeResult();
}

/* Restores the interpreter and appends the gathered text to its result. */
int ZqShapePostscript::Finish()
{
    // Restoring replaces the interpreter's result, so it has to come before the append. It also
    // uses up the saved state, hence the null for the destructor, and Finish may run only once per
    // object.
    Tcl_RestoreInterpState(interp_, saved_);
    saved_ = nullptr;
    Tcl_AppendResult(interp_, Tcl_GetString(buffer_), nullptr);
    return TCL_OK;
}
