/*
 * int_limits.h --
 *
 *	Saturating int arithmetic for values that come from scripts: sums,
 *	products and doubles are brought into the int range instead of wrapping.
 */

#ifndef ZQ_CORE_INT_LIMITS_H
#define ZQ_CORE_INT_LIMITS_H

#include <climits>
#include <cmath>

/* A 64-bit value brought into the int range. */
inline int ZqClampToInt(long long value)
{
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

/* A double brought into the int range (truncated toward zero); NaN gives 0. */
inline int ZqClampDoubleToInt(double value)
{
    if (std::isnan(value)) {
	return 0;
    }
    if (value <= static_cast<double>(INT_MIN)) {
	return INT_MIN;
    }
    if (value >= static_cast<double>(INT_MAX)) {
	return INT_MAX;
    }
    return static_cast<int>(value);
}

inline int ZqSatAdd(int a, int b)
{
    return ZqClampToInt(static_cast<long long>(a) + b);
}

inline int ZqSatMul(int a, int b)
{
    return ZqClampToInt(static_cast<long long>(a) * b);
}

#endif
