/*
 * distance.cc --
 *
 *	Number-and-unit parsing and safe rounding of screen distances.
 */

#include "distance.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <string>

// The order must follow the enumerator values. A point is 1/72 inch, about 0.353 mm.
const double zqMMPerUnit[4] = {1.0, 10.0, 25.4, 25.4 / 72.0};

bool ZqParseDistanceWithUnit(const char *text, Tcl_Size length,
	double *numberPtr, ZqDistanceUnit *unitPtr)
{
    while (length > 0 && std::isspace(static_cast<unsigned char>(text[length - 1]))) {
	length--;
    }
    // At least one character must remain before the unit letter.
    if (length < 2) {
	return false;
    }
    ZqDistanceUnit unit;
    switch (text[length - 1]) {
    case 'm': unit = ZQ_UNIT_MM; break;
    case 'c': unit = ZQ_UNIT_CM; break;
    case 'i': unit = ZQ_UNIT_INCH; break;
    case 'p': unit = ZQ_UNIT_POINT; break;
    default: return false;
    }
    // The copy ends the number before its unit: "2.5c " is trimmed to "2.5c" and parsed as 2.5
    // with centimetres.
    std::string number(text, static_cast<size_t>(length - 1));
    double value = 0.0;
    if (Tcl_GetDouble(nullptr, number.c_str(), &value) != TCL_OK) {
	return false;
    }
    *numberPtr = value;
    *unitPtr = unit;
    return true;
}

bool ZqRoundPixels(double value, int *intPtr)
{
    // NaN would pass both range comparisons below and reach the cast.
    if (!std::isfinite(value)) {
	return false;
    }
    /* The bounds are exact in double precision: INT_MIN - 1 and INT_MAX + 1. */
    double rounded = value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    // The rounded value is tested, since 2147483647.5 lies below the bound but rounds up to it.
    if (rounded >= 2147483648.0 || rounded <= -2147483649.0) {
	return false;
    }
    *intPtr = static_cast<int>(rounded);
    return true;
}
