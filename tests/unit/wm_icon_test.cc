/*
 * Unit tests of the _NET_WM_ICON item count (64-bit, refusing what
 * cannot be sent), the packing of pixels into icon items, and the region
 * of an image's opaque pixels.
 */

#include <gtest/gtest.h>

#include "core/platform.h"
#include "x11/wm.h"

#include <climits>
#include <string>
#include <vector>

// These tests call the icon and region functions directly and compare results with hand-worked
// values, needing no X display because Xlib keeps regions in client memory. The count tests pass
// width and height pairs with a limit, and the packing test lays out one small block by hand.
// RegionOf turns an alpha mask into rows of text for the simple region cases. The last test checks
// many generated masks against a region built one pixel at a time.
TEST(WmIconCount, SumsTwoPlusPixelsPerImage)
{
    const int sizes[] = {16, 16, 32, 32};
    std::size_t count = 0;
    ASSERT_TRUE(ZqWmIconItemCount(sizes, 2, 1L << 20, &count));
    EXPECT_EQ(count, 2u + 256u + 2u + 1024u);
}

TEST(WmIconCount, RefusesWhatOverflowsOrCannotBeSent)
{
    struct Case {
	std::vector<int> sizes;
	long max;
	bool ok;
    };
    // The limit is inclusive and applies to the sum: two 10x10 images need 2 * (2 + 100) = 204
    // items, so 203 is refused, while an empty image still needs its 2 items.
    const Case cases[] = {
	    {{65536, 65536}, LONG_MAX, false}, /* 2^32 pixels overflow 32 bits */
	    {{INT_MAX, INT_MAX}, LONG_MAX, false},
	    {{46340, 46340}, LONG_MAX, true}, /* just below 2^31 items */
	    {{1000, 1000}, 1000000, false},   /* one request cannot carry it */
	    {{1000, 1000}, 1000002, true},
	    {{10, 10, 10, 10}, 203, false},
	    {{-1, 4}, LONG_MAX, false},
	    {{0, 0}, 2, true},
    };
    for (const Case &c : cases) {
	std::size_t count = 0;
	EXPECT_EQ(ZqWmIconItemCount(c.sizes.data(), c.sizes.size() / 2, c.max, &count), c.ok)
		<< c.sizes[0] << "x" << c.sizes[1] << " max " << c.max;
    }
    std::size_t count = 0;
    // Each image has 1.6e9 pixels and would pass alone, but the sum of 3.2e9 is past 2^31, so the
    // running total must be checked too.
    const int twoLarge[] = {40000, 40000, 40000, 40000};
    EXPECT_FALSE(ZqWmIconItemCount(twoLarge, 2, LONG_MAX, &count));
}

TEST(WmIconPack, ArgbItemsRowByRowFromTheBlockOffsets)
{
    /* Two rows of two pixels, stored blue-green-red-alpha with padding. */
    unsigned char pixels[] = {
	    0x01,
	    0x02,
	    0x03,
	    0xff,
	    0,
	    0x11,
	    0x12,
	    0x13,
	    0x80,
	    0,
	    9,
	    9,
	    0x21,
	    0x22,
	    0x23,
	    0x00,
	    0,
	    0x31,
	    0x32,
	    0x33,
	    0x7f,
	    0,
	    9,
	    9,
    };
    // Pixels are 5 bytes apart and rows 12, so each row ends in 2 unused bytes; the offsets put
    // red at byte 2, green at 1, blue at 0 and alpha at 3.
    Zq_PhotoImageBlock block{pixels, 2, 2, 12, 5, {2, 1, 0, 3}};
    long out[7] = {};
    long *end = ZqWmPackIconImage(block, out);
    EXPECT_EQ(end - out, 6);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 0xff030201L);
    EXPECT_EQ(out[3], 0x80131211L);
    // Row two starts at byte 12; a fully transparent pixel keeps its colour bits.
    EXPECT_EQ(out[4], 0x00232221L);
    EXPECT_EQ(out[5], 0x7f333231L);
}

namespace {

/* The region as rows of '#' (in it) and '.' for a rectangle at 10, 20. */
std::vector<std::string> RegionOf(const std::vector<unsigned char> &alpha, unsigned width,
	unsigned height)
{
    std::vector<unsigned char> rgba;
    for (unsigned char a : alpha) {
	rgba.insert(rgba.end(), {1, 2, 3, a});
    }
    Region region = XCreateRegion();
    // The pointer starts at the first alpha byte, so steps of 4 and 4 * width land on alpha bytes
    // only.
    ZqpBuildRegionFromAlphaData(region, 10, 20, width, height, rgba.data() + 3, 4, 4 * width);
    std::vector<std::string> rows;
    for (unsigned y = 0; y < height; y++) {
	std::string row;
	// One extra column shows that no run reaches past the image, which is why 5 pixels give 6
	// characters.
	for (unsigned x = 0; x < width + 1; x++) {
	    row += XPointInRegion(region, static_cast<int>(10 + x), static_cast<int>(20 + y))
		    ? '#'
		    : '.';
	}
	rows.push_back(row);
    }
    XDestroyRegion(region);
    return rows;
}

} // namespace

TEST(AlphaRegion, RunsOfOpaquePixelsPerRow)
{
    EXPECT_EQ(RegionOf({0, 255, 255, 0, 255}, 5, 1), std::vector<std::string>{".##.#."});
    // An alpha of 1 already counts as opaque.
    EXPECT_EQ(RegionOf({0, 0, 0, 1, 1, 1}, 3, 2),
	    (std::vector<std::string>{"....", "###."}));
    EXPECT_EQ(RegionOf({}, 0, 0), std::vector<std::string>{});
}

TEST(AlphaRegion, MatchesTheUnionOfEveryOpaqueRunAddedToARegionAlreadyHeld)
{
    // The fixed seed makes each run produce the same masks, so a reported round number can be
    // reproduced.
    unsigned seed = 3;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0xff; };
    for (int round = 0; round < 40; round++) {
	unsigned width = 1 + next() % 40, height = 1 + next() % 30;
	/* Rows repeat often, so that bands of several rows form. */
	std::vector<unsigned char> rgba(4 * width * height);
	for (unsigned y = 0; y < height; y++) {
	    for (unsigned x = 0; x < width; x++) {
		unsigned char a = (round % 3 == 0) ? (next() % 3 ? 255 : 0)
						   : ((x / (1 + round % 5) + y / (1 + round % 4)) % 3 ? 200 : 0);
		rgba[4 * (y * width + x) + 3] = (y > 0 && next() % 2)
			? rgba[4 * ((y - 1) * width + x) + 3]
			: a;
	    }
	}
	XRectangle held{static_cast<short>(next() % 30), static_cast<short>(next() % 30), 7, 5};
	Region built = XCreateRegion(), expected = XCreateRegion();
	// Both regions start with the same rectangle, so a builder that replaced the region's contents
	// instead of adding to them would fail.
	XUnionRectWithRegion(&held, built, built);
	XUnionRectWithRegion(&held, expected, expected);
	ZqpBuildRegionFromAlphaData(built, 5, 8, width, height, rgba.data() + 3, 4, 4 * width);
	for (unsigned y = 0; y < height; y++) {
	    for (unsigned x = 0; x < width; x++) {
		if (rgba[4 * (y * width + x) + 3] != 0) {
		    XRectangle pixel{static_cast<short>(5 + x), static_cast<short>(8 + y), 1, 1};
		    XUnionRectWithRegion(&pixel, expected, expected);
		}
	    }
	}
	EXPECT_TRUE(XEqualRegion(built, expected)) << "round " << round;
	// The scan covers everything either region can hold: pixels end at x 44 and y 37, the held
	// rectangle at 35 and 33.
	for (int py = 0; py < 45; py++) {
	    for (int px = 0; px < 50; px++) {
		ASSERT_EQ(XPointInRegion(built, px, py), XPointInRegion(expected, px, py))
			<< "round " << round << " at " << px << "," << py;
	    }
	}
	XDestroyRegion(built);
	XDestroyRegion(expected);
    }
}
