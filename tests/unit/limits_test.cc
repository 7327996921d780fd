/* Unit tests of the clamping of floating values into int, 64-bit and X ranges. */

#include <gtest/gtest.h>

#include "core/int_limits.h"
#include "core/x_limits.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    double value;
    long long toInt, toWide, toX;
};

// The bounds themselves and the first values past them, infinities, NaN
// and ordinary values truncated toward zero.
const Case cases[] = {
	{0.0, 0, 0, 0},
	{-2.9, -2, -2, -2},
	{32767.9, 32767, 32767, 32767},
	{32768.0, 32768, 32768, 32767},
	{-32769.0, -32769, -32769, -32768},
	{2147483647.9, INT_MAX, 2147483647, 32767},
	{2147483648.0, INT_MAX, 2147483648LL, 32767},
	{-2147483649.0, INT_MIN, -2147483649LL, -32768},
	{9223372036854774784.0, INT_MAX, 9223372036854774784LL, 32767},
	{9223372036854775808.0, INT_MAX, LLONG_MAX, 32767},
	{-9223372036854775808.0, INT_MIN, LLONG_MIN, -32768},
	{1e300, INT_MAX, LLONG_MAX, 32767},
	{-1e300, INT_MIN, LLONG_MIN, -32768},
	{kInf, INT_MAX, LLONG_MAX, 32767},
	{-kInf, INT_MIN, LLONG_MIN, -32768},
	{kNaN, 0, 0, 0},
};

TEST(Limits, FloatingValuesAreClampedNeverWrapped)
{
    for (const Case &c : cases) {
	SCOPED_TRACE(c.value);
	EXPECT_EQ(ZqClampDoubleToInt(c.value), c.toInt);
	EXPECT_EQ(ZqClampDoubleToWide(c.value), c.toWide);
	EXPECT_EQ(ZqXCoordFromDouble(c.value), c.toX);
    }
}

} // namespace
