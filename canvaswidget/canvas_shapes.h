/* Rules shared by the shape items (rectangle, oval, polygon): splitting
 * the creation words, choosing the normal, active or disabled look,
 * anchoring stipple offsets, building graphics contexts, stippled fills
 * and the frame around their PostScript output. */

#ifndef ZQ_CANVASWIDGET_CANVAS_SHAPES_H
#define ZQ_CANVASWIDGET_CANVAS_SHAPES_H

#include "canvas_util.h"

/* The fill block of the shape types with an interior. */
struct ZqShapeFill {
    Zq_TSOffset offset; /* -offset */
    ZqColor *fill;	/* -fill, -activefill, -disabledfill */
    ZqColor *activeFill;
    ZqColor *disabledFill;
    Pixmap stipple; /* -stipple and its variants */
    Pixmap activeStipple;
    Pixmap disabledStipple;
    GC fillContext; /* null when nothing is to be filled */
};

/*
 * The number of coordinate words at the start of objv: up to the first
 * word that is "-" and a lower-case letter, searching from index start.
 */
Tcl_Size ZqShapeCoordWordCount(Tcl_Size objc, Tcl_Obj *const objv[], Tcl_Size start);

/* The outline width by rule W (or W1 when atLeastOne is set). */
double ZqShapeWidth(Zq_Canvas *canvas, Zq_Item *item, const Zq_Outline *outline,
	bool atLeastOne = false);
/* The fill colour and stipple of the item's current look. */
void ZqShapeFillLook(Zq_Canvas *canvas, Zq_Item *item, const ZqShapeFill *fill,
	ZqColor **colorPtr, Pixmap *stipplePtr);
/* The outline colour and stipple of the item's current look. */
void ZqShapeOutlineLook(Zq_Canvas *canvas, Zq_Item *item, const Zq_Outline *outline,
	ZqColor **colorPtr, Pixmap *stipplePtr);
/* Sets or clears the state-dependent flag from the active attributes. */
void ZqShapeUpdateStateFlag(Zq_Item *item, const Zq_Outline *outline,
	const ZqShapeFill *fill);

/* Anchors an offset to a box of doubles (rectangle, oval, arc). */
void ZqShapeAnchorToBox(Zq_TSOffset *offset, double x1, double y1, double x2, double y2);
/* Anchors an offset to the item's integer header box (line, polygon). */
void ZqShapeAnchorToHeader(Zq_TSOffset *offset, const Zq_Item *item);

/* Replaces the outline GC (mask from Zq_ConfigOutlineGC plus extras). */
void ZqShapeSetOutlineGC(Zq_Canvas *canvas, Zq_Outline *outline, XGCValues *values,
	unsigned long mask);
/* Rebuilds the fill GC from the look's colour and stipple. */
void ZqShapeRebuildFillGC(Zq_Canvas *canvas, Zq_Item *item, ZqShapeFill *fill);
/* Releases the fill block's colours, stipples and GC. */
void ZqShapeFreeFill(Display *display, ZqShapeFill *fill);

/* Applies the fill offset to the fill GC before a stippled fill. */
void ZqShapeBeginStippleFill(Zq_Canvas *canvas, ZqShapeFill *fill, Pixmap stipple);

/*
 * The frame around a shape's PostScript: pieces are gathered in a buffer
 * while the interpreter's own state is saved, then appended to the
 * result by Finish.
 */
class ZqShapePostscript {
public:
    ZqShapePostscript(Tcl_Interp *interp, Zq_Canvas *canvas);
    ~ZqShapePostscript();
    ZqShapePostscript(const ZqShapePostscript &) = delete;
    ZqShapePostscript &operator=(const ZqShapePostscript &) = delete;

    void Text(const char *text);
    void Printf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void Color(ZqColor *color);
    void Stipple(Pixmap stipple);
    void Path(double *coords, Tcl_Size numPoints);
    void Outline(Zq_Item *item, Zq_Outline *outline);
    void Smoothed(const Zq_SmoothMethod *method, double *coords, int numPoints, int steps);
    int Finish();

private:
    void TakeResult();
    Tcl_Interp *interp_;
    Zq_Canvas *canvas_;
    Tcl_Obj *buffer_;
    Tcl_InterpState saved_;
};

/* Rounds half away from zero to an integer. */
int ZqShapeRound(double v);

#endif
