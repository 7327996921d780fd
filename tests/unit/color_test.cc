/* Unit tests of colour names: the short #rgb form and the printed form of
 * a record without a name. */

#include <gtest/gtest.h>

#include "resources/color.h"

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

} // namespace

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
