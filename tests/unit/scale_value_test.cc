/* Unit tests of the scale's values: rounding to the resolution and the
 * formats of values and ticks. */

#include <gtest/gtest.h>

#include "widgets/scale.h"

#include <string>

namespace {

TEST(ScaleRound, RoundsToMultiplesCountedFromTheOrigin)
{
    struct Case {
	double value, origin, resolution, expected;
    } cases[] = {
	    {33.5, 0, 1, 34}, /* halves round up */
	    {33.4999, 0, 1, 33},
	    {-5.5, 0, 1, -5},
	    {99.8, 0, 0.5, 100},
	    {12.3, 10, 5, 10}, /* counted from the origin, not from 0 */
	    {12.5, 10, 5, 15},
	    {7.25, 0, 0, 7.25}, /* no resolution: unchanged */
	    {7.25, 0, -1, 7.25},
    };
    for (const Case &c : cases) {
	EXPECT_DOUBLE_EQ(ZqScaleRound(c.value, c.origin, c.resolution), c.expected)
		<< c.value << " from " << c.origin << " by " << c.resolution;
    }
}

std::string Format(ZqScaleFormatInput input, bool ticks)
{
    char format[ZQ_SCALE_FORMAT_SIZE];
    ZqScaleComputeFormat(&input, ticks, format);
    return format;
}

TEST(ScaleFormat, ValueFormatFollowsResolutionDigitsAndRange)
{
    struct Case {
	ZqScaleFormatInput input;
	const char *expected;
    } cases[] = {
	    {{0, 100, 0, 1, 0, 100}, "%.0f"},
	    {{0, 100, 0, 0.01, 0, 100}, "%.2f"},
	    {{0, 1e9, 0, 1, 0, 100}, "%.0f"},	  /* ten digits still fit fixed-point */
	    {{0, 1e6, 0, 1, 3, 100}, "%.0f"},	  /* -digits 3 */
	    {{0, 1e-5, 0, 1, 2, 100}, "%.1e"},	  /* -digits 2 on a tiny range */
	    {{0, 100, 0, 0, 0, 100}, "%.0f"},	  /* no resolution: range per pixel 1 */
	    {{0, 100, 0, 0, 0, 1000}, "%.1f"},	  /* range per pixel 0.1 */
	    {{0, 0, 0, 1, 0, 100}, "%.0f"},	  /* an empty range */
	    {{0, 1, 0, 1e-300, 0, 100}, "%.99f"}, /* precision capped */
    };
    for (const Case &c : cases) {
	EXPECT_EQ(Format(c.input, false), c.expected)
		<< c.input.fromValue << ".." << c.input.toValue << " res " << c.input.resolution
		<< " digits " << c.input.digits;
    }
}

TEST(ScaleFormat, TickFormatShowsEveryTickExactly)
{
    struct Case {
	ZqScaleFormatInput input;
	const char *expected;
    } cases[] = {
	    {{0, 100, 0, 1, 0, 100}, "%.0f"}, /* no ticks */
	    {{0, 100, 20, 1, 0, 100}, "%.0f"},
	    {{0, 2, 0.5, 0.1, 0, 100}, "%.1f"},
	    {{0.05, 1, 0.05, 0.01, 0, 100}, "%.2f"},
	    {{0, 1e-6, 2e-7, 0, 0, 100}, "%.1e"},
    };
    for (const Case &c : cases) {
	EXPECT_EQ(Format(c.input, true), c.expected)
		<< c.input.fromValue << ".." << c.input.toValue << " every " << c.input.tickInterval;
    }
}

} // namespace
