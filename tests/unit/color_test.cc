/* Unit tests of colour names: the short #rgb form and the printed form of
 * a record without a name. */

#include <gtest/gtest.h>

#include "resources/color.h"
#include "resources/truecolor.h"

#include <cstring>

namespace {

/* A by-value record as the colour cache makes it, without a display. */
ZqColor ByValue(unsigned short r, unsigned short g, unsigned short b)
{
    ZqColor c;
    std::memset(&c, 0, sizeof(c));
    c.magic = ZQ_COLOR_MAGIC;
    c.type = ZQ_COLOR_BY_VALUE;
    c.color.red = r;
    c.color.green = g;
    c.color.blue = b;
    return c;
}

TEST(ColorName, ShortFormWhenEveryChannelRepeatsItsByte)
{
    ZqColor red = ByValue(0xffff, 0, 0);
    EXPECT_STREQ(Zq_NameOfColor(&red), "#ff0000");
    ZqColor mixed = ByValue(0x1234, 0, 0);
    EXPECT_STREQ(Zq_NameOfColor(&mixed), "#123400000000");
}

TEST(ColorName, BogusRecordPrintsItsComponents)
{
    ZqColor c = ByValue(0xabab, 0xcdcd, 0xefef);
    c.magic = 0;
    c.type = ZQ_COLOR_BY_NAME;
    EXPECT_STREQ(Zq_NameOfColor(&c), "#abcdef");
}

/* TrueColor pixels computed from the visual's masks, as the server rounds them. */
TEST(TrueColorPixel, RoundsEachChannelToItsMask)
{
    struct Case {
	unsigned long red, green, blue; /* masks */
	unsigned short r, g, b;		/* wanted */
	unsigned long pixel;
	unsigned short rr, rg, rb; /* shown */
    };
    const Case cases[] = {
	    {0xFF0000, 0xFF00, 0xFF, 0xD9D9, 0x1234, 0xFFFF, 0xD912FF, 0xD9D9, 0x1212, 0xFFFF},
	    {0xF800, 0x7E0, 0x1F, 0xFFFF, 0x8000, 0x0000, 0xFC00, 0xFFFF, 0x8207, 0},
	    {0x3FF00000, 0xFFC00, 0x3FF, 0xFFFF, 0, 0x0040, 0x3FF00001, 0xFFFF, 0, 0x0040},
    };
    for (const Case &c : cases) {
	Visual visual{};
	visual.c_class = TrueColor;
	visual.red_mask = c.red;
	visual.green_mask = c.green;
	visual.blue_mask = c.blue;
	XColor color{};
	color.red = c.r;
	color.green = c.g;
	color.blue = c.b;
	ZqComputePixel(&visual, &color);
	EXPECT_EQ(color.pixel, c.pixel);
	EXPECT_EQ(color.red, c.rr);
	EXPECT_EQ(color.green, c.rg);
	EXPECT_EQ(color.blue, c.rb);
	XColor back{};
	back.pixel = color.pixel;
	ZqQueryColor(nullptr, &visual, None, &back);
	EXPECT_EQ(back.red, c.rr);
	EXPECT_EQ(back.green, c.rg);
	EXPECT_EQ(back.blue, c.rb);
    }
}

} // namespace
