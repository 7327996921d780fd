/*
 * int_limits.h --
 *
 *	Saturating arithmetic for values that come from scripts: sums,
 *	products and doubles are brought into the int range (or, for 64-bit
 *	offsets and counts, the 64-bit range) instead of wrapping.
 */

#ifndef ZQ_CORE_INT_LIMITS_H
#define ZQ_CORE_INT_LIMITS_H

#include <climits>
#include <cmath>

/* A 64-bit value brought into the int range. */
inline int ZqClampToInt(long long value)
{
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX
						       : static_cast<int>(value);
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

/*
 * A double brought into the 64-bit range (truncated toward zero); NaN
 * gives 0. For indices and offsets worked out from a fraction.
 */
inline long long ZqClampDoubleToWide(double value)
{
    if (std::isnan(value)) {
	return 0;
    }
    /* 2^63 is exact in double precision; LLONG_MAX is not. */
    if (value >= 9223372036854775808.0) {
	return LLONG_MAX;
    }
    if (value <= -9223372036854775808.0) {
	return LLONG_MIN;
    }
    return static_cast<long long>(value);
}

inline int ZqSatAdd(int a, int b)
{
    return ZqClampToInt(static_cast<long long>(a) + b);
}

inline int ZqSatSub(int a, int b)
{
    return ZqClampToInt(static_cast<long long>(a) - b);
}

inline int ZqSatMul(int a, int b)
{
    return ZqClampToInt(static_cast<long long>(a) * b);
}

/*
 * A 64-bit sum (offsets, counts, pixel totals) kept within
 * -LLONG_MAX .. LLONG_MAX, so that the result can always be negated.
 */
inline long long ZqSatAddWide(long long a, long long b)
{
    long long sum;
    if (__builtin_add_overflow(a, b, &sum) || sum == LLONG_MIN) {
	return b > 0 ? LLONG_MAX : -LLONG_MAX;
    }
    return sum;
}

/* The negation of a 64-bit value; LLONG_MIN gives LLONG_MAX. */
inline long long ZqNegateWide(long long value)
{
    return value == LLONG_MIN ? LLONG_MAX : -value;
}

#endif
