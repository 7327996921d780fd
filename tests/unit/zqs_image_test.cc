/*
 * The buffer size of the image element's composited path: computed in 64
 * bits and refused when it overflows or exceeds what an X image holds.
 */

#include <gtest/gtest.h>

#include "themed/image_element.h"

#include <climits>

TEST(ZqsCompositeBuffer, SizeIsCheckedBeforeAllocating)
{
    const struct {
	int width, height;
	bool ok;
	size_t bytes;
    } cases[] = {
	    {100, 60, true, 24000},
	    {1, 1, true, 4},
	    {0, 10, false, 0},
	    {10, -1, false, 0},
	    {65535, 65535, false, 0},
	    {INT_MAX, 1, false, 0},
	    {46341, 46341, false, 0},
	    {16384, 32767, true, 2147418112},
    };
    for (const auto &c : cases) {
	size_t bytes = 7;
	EXPECT_EQ(ZqsCompositeBufferSize(c.width, c.height, &bytes), c.ok)
		<< c.width << "x" << c.height;
	if (c.ok) {
	    EXPECT_EQ(bytes, c.bytes);
	}
    }
}
