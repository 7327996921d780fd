/*
 * distance.h --
 *
 *	Screen distances shared by the string parsers and the cached value
 *	types: splitting a text into number and unit, the unit factors, and
 *	rounding to whole pixels without leaving the range of an int.
 */

#ifndef ZQ_CORE_DISTANCE_H
#define ZQ_CORE_DISTANCE_H

#include <tcl.h>

/* Units of a distance; a number without a unit is in pixels. */
enum ZqDistanceUnit {
    ZQ_UNIT_NONE = -1,
    ZQ_UNIT_MM = 0,
    ZQ_UNIT_CM = 1,
    ZQ_UNIT_INCH = 2,
    ZQ_UNIT_POINT = 3
};

/* Millimetres per unit, indexed by ZqDistanceUnit (not ZQ_UNIT_NONE). */
extern const double zqMMPerUnit[4];

/*
 * Parses "number unit": trailing white space is dropped, the last character
 * must be one of c, i, m, p and the text before it a number (the host's
 * double parser, which allows surrounding blanks). Plain numbers are not
 * accepted here. Returns false without touching the outputs on failure.
 */
bool ZqParseDistanceWithUnit(const char *text, Tcl_Size length,
	double *numberPtr, ZqDistanceUnit *unitPtr);

/*
 * Rounds to the nearest int, halves away from zero. Returns false when the
 * value is not finite or the rounded value does not fit in an int.
 */
bool ZqRoundPixels(double value, int *intPtr);

typedef struct Zq_Window Zq_Window;

/*
 * A screen distance in pixels as a double (not rounded); a distance with a
 * unit needs the window's screen. The other distance parsers are declared
 * in zqDecls.h.
 */
extern "C" int ZqGetDoublePixels(Tcl_Interp *interp, Zq_Window *win,
	const char *string, double *doublePtr);

/* Whether a distance in pixels is finite and rounds into an int. */
inline bool ZqPixelsInRange(double value)
{
    int ignored;
    return ZqRoundPixels(value, &ignored);
}

#endif
