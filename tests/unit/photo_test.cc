/* Unit tests of photo images: palettes, format name matching and growing
 * the pixel storage. */

#include <gtest/gtest.h>

#include "images/photo.h"
#include "images/photo_colors.h"
#include "images/photo_formats.h"

#include <cstring>
#include <vector>

TEST(PhotoPalette, ParsesGreyAndColourPalettes)
{
    struct Case {
	const char *text;
	int count;
	int n0, n1, n2;
    };
    const Case cases[] = {
	    {"2", 1, 2, 0, 0},
	    {"256", 1, 256, 0, 0},
	    {"5/6/7", 3, 5, 6, 7},
	    {"1", 0, 0, 0, 0},
	    {"257", 0, 0, 0, 0},
	    {"5/6", 0, 0, 0, 0},
	    {"5/6/7x", 0, 0, 0, 0},
	    {"8 ", 0, 0, 0, 0},
	    {"", 0, 0, 0, 0},
	    {"2/2/300", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
	int n[3] = {0, 0, 0};
	int count = ZqPhotoParsePalette(c.text, n);
	EXPECT_EQ(count, c.count) << c.text;
	if (count == 1) {
	    EXPECT_EQ(n[0], c.n0) << c.text;
	} else if (count == 3) {
	    EXPECT_EQ(n[0], c.n0) << c.text;
	    EXPECT_EQ(n[1], c.n1) << c.text;
	    EXPECT_EQ(n[2], c.n2) << c.text;
	}
    }
}

TEST(PhotoFormats, NameTestComparesThePrefixOfTheFormatString)
{
    EXPECT_TRUE(ZqPhotoFormatNameMatches("GIF -index 1", "gif"));
    EXPECT_TRUE(ZqPhotoFormatNameMatches("pngx", "png"));
    EXPECT_FALSE(ZqPhotoFormatNameMatches("pn", "png"));
    EXPECT_FALSE(ZqPhotoFormatNameMatches("ppm", "png"));
}

namespace {

/* A model without an image registry entry or instances. */
struct BareModel {
    ZqPhotoModel m{};
    BareModel()
    {
	m.validRegion = XCreateRegion();
	m.gamma = 1.0;
    }
    ~BareModel()
    {
	ZqPhotoFreeStorage(&m);
	XDestroyRegion(m.validRegion);
    }
    int Put(std::vector<unsigned char> rgba, int bw, int bh, int x, int y, int w, int h,
	    int rule = ZQ_PHOTO_COMPOSITE_SET)
    {
	Zq_PhotoImageBlock b{rgba.data(), bw, bh, 4 * bw, 4, {0, 1, 2, 3}};
	return Zq_PhotoPutBlock(nullptr, &m, &b, x, y, w, h, rule);
    }
    const unsigned char *At(int x, int y) { return m.pix32 + (y * m.width + x) * 4; }
};

} // namespace

TEST(PhotoStorage, GrowingKeepsPixelsAndClearsTheRest)
{
    BareModel p;
    ASSERT_EQ(p.Put({1, 2, 3, 255, 4, 5, 6, 255}, 2, 1, 0, 0, 2, 1), TCL_OK);
    ASSERT_EQ(ZqPhotoResize(&p.m, 3, 2), TCL_OK);
    EXPECT_EQ(p.m.width, 3);
    EXPECT_EQ(p.m.height, 2);
    EXPECT_EQ(p.At(1, 0)[0], 4);
    for (int x = 0; x < 3; x++) {
	EXPECT_EQ(std::memcmp(p.At(x, 1), "\0\0\0\0", 4), 0);
    }
    EXPECT_EQ(std::memcmp(p.At(2, 0), "\0\0\0\0", 4), 0);
}

TEST(PhotoStorage, RefusedSizesLeaveThePhotoAlone)
{
    BareModel p;
    ASSERT_EQ(p.Put({9, 9, 9, 255}, 1, 1, 0, 0, 1, 1), TCL_OK);
    EXPECT_EQ(ZqPhotoResize(&p.m, 0x20000000, 1), TCL_ERROR);
    EXPECT_EQ(ZqPhotoResize(&p.m, 0x10000, 0x10000), TCL_ERROR);
    EXPECT_EQ(p.m.width, 1);
    EXPECT_EQ(p.At(0, 0)[0], 9);
}

TEST(PhotoStorage, ZeroAreaKeepsStorageButEmptiesTheValidRegion)
{
    BareModel p;
    ASSERT_EQ(p.Put({9, 9, 9, 255}, 1, 1, 0, 0, 2, 2), TCL_OK);
    ASSERT_EQ(ZqPhotoResize(&p.m, 0, 0), TCL_OK);
    EXPECT_EQ(p.m.width, 2);
    EXPECT_TRUE(XEmptyRegion(p.m.validRegion));
}

TEST(PhotoStorage, OverlayRules)
{
    struct Case {
	unsigned char src[4], dst[4], out[4];
    };
    const Case cases[] = {
	    {{255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
	    {{255, 0, 0, 128}, {0, 0, 255, 0}, {255, 0, 0, 128}},
	    {{255, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
	    {{10, 20, 30, 255}, {1, 2, 3, 4}, {10, 20, 30, 255}},
	    {{200, 100, 50, 100}, {50, 100, 200, 100}, {89, 62, 66, 160}},
    };
    for (const Case &c : cases) {
	BareModel p;
	ASSERT_EQ(p.Put({c.dst[0], c.dst[1], c.dst[2], c.dst[3]}, 1, 1, 0, 0, 1, 1), TCL_OK);
	ASSERT_EQ(p.Put({c.src[0], c.src[1], c.src[2], c.src[3]}, 1, 1, 0, 0, 1, 1,
			  ZQ_PHOTO_COMPOSITE_OVERLAY),
		TCL_OK);
	for (int i = 0; i < 4; i++) {
	    EXPECT_EQ(p.At(0, 0)[i], c.out[i]) << "channel " << i;
	}
    }
}
