/*
 * value_widgets.h --
 *
 *	The registration steps of the themed progressbar, scale, scrollbar and
 *	toggleswitch, and the number helpers their placement shares: no value
 *	that is not finite, and no product outside the box, becomes an int.
 */

#ifndef ZQS_VALUE_WIDGETS_H
#define ZQS_VALUE_WIDGETS_H

#include "zqs.h"

#include <cmath>

/* Each creates its class command and registers its layouts in "default". */
int ZqsProgressbarInit(Tcl_Interp *interp);
int ZqsScaleInit(Tcl_Interp *interp);
int ZqsScrollbarInit(Tcl_Interp *interp);
int ZqsToggleswitchInit(Tcl_Interp *interp);

/* The option value as a double; fallback when it is null or not a number. */
inline double ZqsDoubleOr(Tcl_Obj *value, double fallback)
{
    double d;
    if (value == nullptr || Tcl_GetDoubleFromObj(nullptr, value, &d) != TCL_OK || std::isnan(d)) {
	return fallback;
    }
    return d;
}

/* A fraction clamped to [0, 1]; one that is not a number counts as 0. */
inline double ZqsClampFraction(double fraction)
{
    if (!(fraction > 0.0)) {
	return 0.0;
    }
    return fraction < 1.0 ? fraction : 1.0;
}

/* (value - from) / (to - from) clamped to [0, 1]; 0 where it is undefined. */
inline double ZqsRangeFraction(double value, double from, double to)
{
    return ZqsClampFraction((value - from) / (to - from));
}

/*
 * trunc(fraction * length) for a fraction that is clamped first: an int
 * from 0 to length, and 0 when the length is below 0.
 */
inline int ZqsFractionOf(double fraction, int length)
{
    if (length <= 0) {
	return 0;
    }
    return static_cast<int>(ZqsClampFraction(fraction) * length);
}

/* Stores a new value in a record's value slot, releasing the old one. */
inline void ZqsReplaceObj(Tcl_Obj *&slot, Tcl_Obj *value)
{
    Tcl_IncrRefCount(value);
    if (slot) {
	Tcl_DecrRefCount(slot);
    }
    slot = value;
}

#endif
