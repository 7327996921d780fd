/*
 * point_item.cc --
 *
 *	Coordinates, anchoring and hit tests shared by the bitmap, image and
 *	window items.
 */

#include "point_item.h"

#include <cmath>
#include <cstdint>

#include "../core/errors.h"

// Turns a point item's coordinate words into one point, places a box around that point, and tests
// the box against points and rectangles. Nothing is remembered between calls: parsing writes only
// the caller's x and y, and the anchor functions only compute a corner. The hit tests read the
// integer box already stored in the item, so after a move that box must be recomputed before they
// answer for the new place. The option record carries its flag as an integer cast to a pointer,
// never to be dereferenced.
const Zq_CustomOption zqPointItemStateOption = {
	ZqStateParseProc, ZqStatePrintProc,
	reinterpret_cast<void *>(static_cast<uintptr_t>(ZQ_STATE_ALLOW_HIDDEN))};

// Requiring a letter after the dash keeps negative numbers as coordinates: "10 -5" gives 2, while
// "{10 20} -tags" gives 1.
Tcl_Size ZqPointItemCoordWords(Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	return objc;
    }
    const char *second = Tcl_GetString(objv[1]);
    if (second[0] == '-' && second[1] >= 'a' && second[1] <= 'z') {
	return 1;
    }
    return 2;
}

int ZqPointItemCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Size objc,
	Tcl_Obj *const objv[], double *x, double *y, const char *typeCode)
{
    if (objc == 0) {
	Tcl_Obj *pair[2] = {Tcl_NewDoubleObj(*x), Tcl_NewDoubleObj(*y)};
	Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
	return TCL_OK;
    }
    Tcl_Obj **words = const_cast<Tcl_Obj **>(objv);
    // For the one-word form, words is redirected to the list's own elements, so the parsing below
    // serves both forms.
    if (objc == 1) {
	Tcl_Size count;
	if (Tcl_ListObjGetElements(interp, objv[0], &count, &words) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (count != 2) {
	    ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", typeCode},
		    "wrong # coordinates: expected 2, got %td", static_cast<ptrdiff_t>(count));
	    return TCL_ERROR;
	}
    } else if (objc != 2) {
	ZqSetError(interp, {"ZQ", "CANVAS", "COORDS", typeCode},
		"wrong # coordinates: expected 0 or 2, got %td", static_cast<ptrdiff_t>(objc));
	return TCL_ERROR;
    }
    // Both numbers are parsed before either is stored: a failure keeps the old point.
    double newX, newY;
    if (Zq_CanvasGetCoordFromObj(interp, canvas, words[0], &newX) != TCL_OK
	    || Zq_CanvasGetCoordFromObj(interp, canvas, words[1], &newY) != TCL_OK) {
	return TCL_ERROR;
    }
    *x = newX;
    *y = newY;
    return TCL_OK;
}

// Negative values are mirrored before flooring: -2.5 becomes -floor(3.0) = -3, where floor(-2.5 +
// 0.5) would give -2.
int ZqRoundCoord(double value)
{
    /* Within ZqTrunc's bounds, so boxes built from it never overflow. */
    return ZqTrunc(value >= 0 ? std::floor(value + 0.5) : -std::floor(-value + 0.5));
}

// Odd sizes put the spare pixel right of or below the anchor: width 5 centred on x = 10 starts at
// 8. Unlisted anchor values are centred.
void ZqAnchorTopLeft(int anchor, int x, int y, int width, int height, int *left, int *top)
{
    switch (anchor) {
    case ZQ_ANCHOR_N: x -= width / 2; break;
    case ZQ_ANCHOR_NE: x -= width; break;
    case ZQ_ANCHOR_E:
	x -= width;
	y -= height / 2;
	break;
    case ZQ_ANCHOR_SE:
	x -= width;
	y -= height;
	break;
    case ZQ_ANCHOR_S:
	x -= width / 2;
	y -= height;
	break;
    case ZQ_ANCHOR_SW: y -= height; break;
    case ZQ_ANCHOR_W: y -= height / 2; break;
    case ZQ_ANCHOR_NW: break;
    default:
	x -= width / 2;
	y -= height / 2;
	break;
    }
    *left = x;
    *top = y;
}

// With y growing upward, the northern anchors subtract the full height and the southern ones
// nothing, the reverse of ZqAnchorTopLeft.
void ZqAnchorPsCorner(int anchor, double width, double height, double *px, double *py)
{
    switch (anchor) {
    case ZQ_ANCHOR_N:
	*px -= width / 2;
	*py -= height;
	break;
    case ZQ_ANCHOR_NE:
	*px -= width;
	*py -= height;
	break;
    case ZQ_ANCHOR_E:
	*px -= width;
	*py -= height / 2;
	break;
    case ZQ_ANCHOR_SE: *px -= width; break;
    case ZQ_ANCHOR_S: *px -= width / 2; break;
    case ZQ_ANCHOR_SW: break;
    case ZQ_ANCHOR_W: *py -= height / 2; break;
    case ZQ_ANCHOR_NW: *py -= height; break;
    default:
	*px -= width / 2;
	*py -= height / 2;
	break;
    }
}

double ZqBoxToPoint(const Zq_Item *item, const double *point)
{
    double dx = point[0] < item->x1 ? item->x1 - point[0]
	    : point[0] > item->x2   ? point[0] - item->x2
				    : 0;
    double dy = point[1] < item->y1 ? item->y1 - point[1]
	    : point[1] > item->y2   ? point[1] - item->y2
				    : 0;
    return std::hypot(dx, dy);
}

int ZqBoxToArea(const Zq_Item *item, const double *rect)
{
    /* An empty box (no bitmap or image on show) is found by no area. */
    if (item->x1 >= item->x2 || item->y1 >= item->y2) {
	return -1;
    }
    // Merely touching counts as outside, yet a rectangle equal to the box passes this test and
    // encloses it below.
    if (rect[2] <= item->x1 || rect[0] >= item->x2 || rect[3] <= item->y1
	    || rect[1] >= item->y2) {
	return -1;
    }
    if (rect[0] <= item->x1 && rect[1] <= item->y1 && rect[2] >= item->x2
	    && rect[3] >= item->y2) {
	return 1;
    }
    return 0;
}
