/*
 * point_item.h --
 *
 *	What the bitmap, image and window items share: one anchor point,
 *	its coordinate words, and a box placed at the point by an anchor.
 */

#ifndef ZQ_CANVASWIDGET_POINT_ITEM_H
#define ZQ_CANVASWIDGET_POINT_ITEM_H

#include "canvas.h"

/*
 * How many of create's words are coordinates: the first, and the second
 * too unless there is one word or the second looks like an option
 * ("-" followed by a lower-case letter).
 */
Tcl_Size ZqPointItemCoordWords(Tcl_Size objc, Tcl_Obj *const objv[]);

/*
 * The coordinates procedure of a point item: no words puts "x y" in the
 * result; one word (a list of two) or two words set x and y in order.
 * Errors carry {ZQ CANVAS COORDS <typeCode>}.
 */
int ZqPointItemCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Size objc,
	Tcl_Obj *const objv[], double *x, double *y, const char *typeCode);

/* A canvas coordinate rounded to an integer, halves away from zero. */
int ZqRoundCoord(double value);

/*
 * The top-left corner of a width x height box whose anchor point lies at
 * (x, y) (screen space, integer halves).
 */
void ZqAnchorTopLeft(int anchor, int x, int y, int width, int height, int *left,
	int *top);

/*
 * Moves a PostScript point (y growing upward) from the anchor point to the
 * lower-left corner of a width x height box.
 */
void ZqAnchorPsCorner(int anchor, double width, double height, double *px, double *py);

/* Distance from a point to an item's box, 0 inside (x2, y2 excluded edges). */
double ZqBoxToPoint(const Zq_Item *item, const double *point);

/*
 * -1 outside, 0 overlapping, 1 inside, for a rectangle and an item's box;
 * an empty box is outside every rectangle.
 */
int ZqBoxToArea(const Zq_Item *item, const double *rect);

/* The -state and -tags option records of the point items. */
extern const Zq_CustomOption zqPointItemStateOption;

#endif
