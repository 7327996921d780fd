/*
 * distance_strings.cc --
 *
 *	Screen distances given as strings, in pixels or in millimetres of a
 *	window's screen.
 */

#include "distance.h"

#include "errors.h"
#include "zq.h"

#include <cmath>
#include <cstring>

namespace {

/*
 * Splits a distance into number and unit: a plain number first, else a
 * number followed by a unit letter.
 */
bool SplitDistance(const char *string, double &number, ZqDistanceUnit &unit)
{
    if (Tcl_GetDouble(nullptr, string, &number) == TCL_OK) {
	unit = ZQ_UNIT_NONE;
	return true;
    }
    return ZqParseDistanceWithUnit(string, static_cast<Tcl_Size>(std::strlen(string)),
	    &number, &unit);
}

} // namespace

extern "C" {

/*
 * Millimetres of a distance. A plain number is pixels of the window's
 * screen, so it needs a window; a number with a unit does not.
 */
int Zq_GetScreenMM(Tcl_Interp *interp, Zq_Window *win, const char *string,
	double *doublePtr)
{
    double number = 0.0;
    ZqDistanceUnit unit = ZQ_UNIT_NONE;
    if (!SplitDistance(string, number, unit)) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance or \"\" but got \"%.50s\"", string);
	return TCL_ERROR;
    }
    double mm;
    if (unit == ZQ_UNIT_NONE) {
	if (win == nullptr) {
	    ZqSetError(interp, {"ZQ", "VALUE", "SCREEN_DISTANCE"}, "bad screen");
	    return TCL_ERROR;
	}
	Screen *screen = Zq_Screen(win);
	mm = number / WidthOfScreen(screen) * WidthMMOfScreen(screen);
    } else {
	mm = number * zqMMPerUnit[unit];
    }
    if (!std::isfinite(mm)) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance or \"\" but got \"%.50s\"", string);
	return TCL_ERROR;
    }
    *doublePtr = mm;
    return TCL_OK;
}

/*
 * Pixels of a distance, unrounded. A number with a unit is converted
 * through the window's screen; the result must round into an int.
 */
int ZqGetDoublePixels(Tcl_Interp *interp, Zq_Window *win, const char *string,
	double *doublePtr)
{
    double number = 0.0;
    ZqDistanceUnit unit = ZQ_UNIT_NONE;
    if (!SplitDistance(string, number, unit)) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance but got \"%.50s\"", string);
	return TCL_ERROR;
    }
    double pixels = number;
    if (unit != ZQ_UNIT_NONE) {
	if (win == nullptr) {
	    ZqSetError(interp, {"ZQ", "VALUE", "FRACTIONAL_PIXELS"}, "bad screen");
	    return TCL_ERROR;
	}
	Screen *screen = Zq_Screen(win);
	double widthFactor = unit == ZQ_UNIT_CM
		? static_cast<double>(WidthOfScreen(screen) * 10)
		: WidthOfScreen(screen) * zqMMPerUnit[unit];
	pixels = number * widthFactor / WidthMMOfScreen(screen);
    }
    if (!ZqPixelsInRange(pixels)) {
	ZqSetError(interp, {"ZQ", "VALUE", "PIXELS"},
		"expected screen distance but got \"%.50s\"", string);
	return TCL_ERROR;
    }
    *doublePtr = pixels;
    return TCL_OK;
}

int Zq_GetPixels(Tcl_Interp *interp, Zq_Window *win, const char *string, int *intPtr)
{
    double pixels = 0.0;
    if (ZqGetDoublePixels(interp, win, string, &pixels) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqRoundPixels(pixels, intPtr);
    return TCL_OK;
}

} // extern "C"
