/* Unit tests of the PNG coder: unfiltering, the Adam7 passes and the colour
 * type the writer chooses. */

#include <gtest/gtest.h>

#include "images/png.h"
#include "unit_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct UnfilterCase {
    int filter, bpp;
    Bytes line, prior, expected; /* an empty prior stands for none */
};

TEST(PngUnfilter, UndoesEachFilterWithTheLeftDistanceAndPriorLine)
{
    // The average row 10 20 over 4 6 decodes as 10 + (0 + 4) / 2 = 12 and then 20 + (12 + 6) / 2 =
    // 29: the left neighbour is the decoded byte, not the stored one. In the Paeth row 5 7 over 3
    // 9 the upper byte is nearest both times, which gives 8 and 16.
    const UnfilterCase cases[] = {
	    {0, 1, {1, 2, 3}, {9, 9, 9}, {1, 2, 3}},
	    {1, 1, {1, 2, 3}, {}, {1, 3, 6}},
	    {1, 2, {1, 2, 3, 4}, {}, {1, 2, 4, 6}},
	    {1, 1, {200, 100}, {}, {200, 44}}, /* sums wrap at 256 */
	    {2, 1, {1, 2, 3}, {10, 20, 30}, {11, 22, 33}},
	    {2, 1, {1, 2, 3}, {}, {1, 2, 3}},
	    {3, 1, {10, 20}, {4, 6}, {12, 29}},
	    {3, 1, {10, 20}, {}, {10, 25}},
	    {3, 2, {10, 20, 30, 40}, {255, 255, 0, 0}, {137, 147, 98, 113}},
	    {4, 1, {5, 7}, {3, 9}, {8, 16}},
	    {4, 1, {5, 7}, {}, {5, 12}}, /* without a prior line: the left byte */
	    {4, 3, {1, 2, 3, 4, 5, 6}, {10, 20, 30, 40, 50, 60}, {11, 22, 33, 44, 55, 66}},
    };
    for (const UnfilterCase &c : cases) {
	// The line is decoded in place, so each case works on a copy. No prior line is passed as null,
	// not as a line of zeros.
	Bytes line = c.line;
	ASSERT_TRUE(ZqPngUnfilter(c.filter, line.data(), c.prior.empty() ? nullptr : c.prior.data(),
		static_cast<int>(line.size()), c.bpp))
		<< "filter " << c.filter;
	EXPECT_EQ(line, c.expected) << "filter " << c.filter << " bpp " << c.bpp;
    }
    // The format defines filters 0 to 4, so both the next number and the largest byte value must
    // be refused.
    Bytes line = {1, 2};
    EXPECT_FALSE(ZqPngUnfilter(5, line.data(), nullptr, 2, 1));
    EXPECT_FALSE(ZqPngUnfilter(255, line.data(), nullptr, 2, 1));
}

/* The filters as the format defines them, one byte at a time. */
void ReferenceUnfilter(int filter, Bytes &line, const Bytes &prior, int bpp)
{
    // Runs from left to right over the same buffer, so a and c are neighbours already decoded.
    // Neighbours before the first pixel or above the first line count as 0.
    for (size_t i = 0; i < line.size(); i++) {
	int a = i >= size_t(bpp) ? line[i - bpp] : 0;
	int b = prior.empty() ? 0 : prior[i];
	int c = i >= size_t(bpp) && !prior.empty() ? prior[i - bpp] : 0;
	int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
	// Ties go to the left byte, then to the upper one. Another order would decode equal distances
	// differently.
	int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b
							: c;
	// All five predictions are worked out and the filter picks one, so it must lie in 0..4.
	const int predictor[5] = {0, a, b, (a + b) / 2, paeth};
	line[i] = static_cast<unsigned char>(line[i] + predictor[filter]);
    }
}

TEST(PngUnfilter, PixelWideFiltersMatchTheByteDefinition)
{
    unsigned seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0xff; };
    for (int bpp : {1, 2, 3, 4, 6, 8}) {
	for (int filter = 0; filter <= 4; filter++) {
	    for (bool withPrior : {false, true}) {
		// The lengths are whole pixels: a single one, where no byte has a left neighbour, then 7
		// and 64 for loops that handle several at a time.
		for (int length : {bpp, bpp * 7, bpp * 64}) {
		    Bytes line(length), prior(withPrior ? length : 0);
		    for (auto &v : line)
			v = static_cast<unsigned char>(next());
		    for (auto &v : prior)
			v = static_cast<unsigned char>(next());
		    // The copy must be taken before the coder runs, since both versions decode in place.
		    Bytes expected = line;
		    ReferenceUnfilter(filter, expected, prior, bpp);
		    ASSERT_TRUE(ZqPngUnfilter(filter, line.data(),
			    withPrior ? prior.data() : nullptr, length, bpp));
		    EXPECT_EQ(line, expected) << "filter " << filter << " bpp " << bpp
					      << " prior " << withPrior << " length " << length;
		}
	    }
	}
    }
}

TEST(PngAdam7, PassColumnsFollowTheStartAndStepOfEachPass)
{
    /* Columns of passes 1..7 for widths 1..9, counted by hand from the pattern. */
    const int expected[9][7] = {
	    {1, 0, 1, 0, 1, 0, 1},
	    {1, 0, 1, 0, 1, 1, 2},
	    {1, 0, 1, 1, 2, 1, 3},
	    {1, 0, 1, 1, 2, 2, 4},
	    {1, 1, 2, 1, 3, 2, 5},
	    {1, 1, 2, 1, 3, 3, 6},
	    {1, 1, 2, 2, 4, 3, 7},
	    {1, 1, 2, 2, 4, 4, 8},
	    {2, 1, 3, 2, 5, 4, 9},
    };
    for (int w = 1; w <= 9; w++) {
	for (int pass = 1; pass <= 7; pass++) {
	    EXPECT_EQ(ZqPngPassColumns(pass, w), expected[w - 1][pass - 1])
		    << "width " << w << " pass " << pass;
	}
    }
    // Pass 0 stands for a picture that isn't interlaced, so it has all the columns.
    EXPECT_EQ(ZqPngPassColumns(0, 5), 5);
    // The largest int, divided by 8 and rounded up, is 0x10000000. Adding 7 in an int before
    // dividing would overflow.
    EXPECT_EQ(ZqPngPassColumns(1, 0x7FFFFFFF), 0x10000000);
}

TEST(PngAdam7, NextPassSkipsPassesWithoutRowsOrColumns)
{
    struct Case {
	int pass, width, height, next;
    };
    // An answer of 7 ends the search and doesn't promise any rows: pass 7 begins at row 1 and so
    // is empty at height 1.
    const Case cases[] = {
	    {1, 1, 1, 7}, /* 1 by 1: nothing after pass 1 (pass 7 ends it at once) */
	    {1, 1, 5, 3}, /* no column for pass 2; pass 3 starts at row 4 */
	    {1, 5, 1, 2},
	    {2, 5, 1, 4}, /* pass 3's first row 4 lies outside */
	    {4, 5, 2, 6}, /* pass 5's first row 2 lies outside */
	    {5, 1, 3, 7}, /* pass 6 has no column at width 1 */
	    {6, 8, 8, 7},
	    {1, 8, 8, 2},
    };
    for (const Case &c : cases) {
	EXPECT_EQ(ZqPngNextPass(c.pass, c.width, c.height), c.next)
		<< c.pass << " " << c.width << "x" << c.height;
    }
}

/* A written PNG taken apart: colour type, sBIT bytes and the inflated image data. */
struct Written {
    // Stays -1 if the writer fails or no IHDR chunk is found, which matches no colour type of the
    // tables.
    int colorType = -1;
    Bytes sbit, data;
};

uint32_t Get32(const unsigned char *p)
{
    // The bytes are widened to unsigned before the shift, since a first byte of 128 or more
    // shifted by 24 would overflow an int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

Written WriteAndParse(Zq_PhotoImageBlock block)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Written w;
    if (PngWriteString(interp, nullptr, nullptr, &block) != TCL_OK) {
	ADD_FAILURE() << Tcl_GetStringResult(interp);
	return w;
    }
    Tcl_Obj *result = Tcl_GetObjResult(interp);
    // The inflate call below replaces the interpreter's result. Without this reference the PNG
    // bytes would be freed while the loop still walks them.
    Tcl_IncrRefCount(result);
    Tcl_Size length;
    const unsigned char *png = Tcl_GetBytesFromObj(nullptr, result, &length);
    // The chunks begin after the 8-byte signature. Each has 12 bytes around its data: length, type
    // and checksum, 4 bytes each.
    for (Tcl_Size i = 8; i + 12 <= length;) {
	uint32_t n = Get32(png + i);
	std::string type(reinterpret_cast<const char *>(png + i + 4), 4);
	const unsigned char *data = png + i + 8;
	if (type == "IHDR") {
	    // Byte 9 follows the width and height, 4 bytes each, and the bit depth.
	    w.colorType = data[9];
	} else if (type == "sBIT") {
	    w.sbit.assign(data, data + n);
	} else if (type == "IDAT") {
	    // Inflates the chunk as a complete zlib stream and replaces what an earlier one left, so
	    // it relies on the writer putting all image data into one IDAT.
	    Tcl_Obj *compressed = Tcl_NewByteArrayObj(data, n);
	    Tcl_IncrRefCount(compressed);
	    EXPECT_EQ(Tcl_ZlibInflate(interp, TCL_ZLIB_FORMAT_ZLIB, compressed, 0, nullptr),
		    TCL_OK);
	    Tcl_Size m;
	    const unsigned char *raw = Tcl_GetBytesFromObj(nullptr, Tcl_GetObjResult(interp), &m);
	    // The inflated bytes belong to the interpreter's result, so they are copied before another
	    // call can replace it.
	    w.data.assign(raw, raw + m);
	    Tcl_DecrRefCount(compressed);
	}
	i += 12 + n;
    }
    Tcl_DecrRefCount(result);
    return w;
}

TEST(PngWriter, OffsetsChooseTheColourTypeAndSamples)
{
    /* Two pixels of 4 bytes each: 10 20 30 40, 50 60 70 80. */
    unsigned char pixels[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    struct Case {
	int offsets[4];
	int colorType;
	Bytes sbit, data;
    };
    // Equal colour offsets make a grey picture and a usable alpha offset adds the alpha samples.
    // With 2 2 2 3 the pixels shrink to 30 40 and 70 80. The 0 in front of the expected data is
    // the row's filter byte.
    const Case cases[] = {
	    {{0, 1, 2, 3}, 6, {8, 8, 8, 8}, {0, 10, 20, 30, 40, 50, 60, 70, 80}},
	    {{0, 1, 2, 0}, 2, {8, 8, 8}, {0, 10, 20, 30, 50, 60, 70}}, /* alpha = red: none */
	    {{0, 1, 2, -1}, 2, {8, 8, 8}, {0, 10, 20, 30, 50, 60, 70}},
	    {{0, 1, 2, 4}, 2, {8, 8, 8}, {0, 10, 20, 30, 50, 60, 70}}, /* outside the pixel */
	    {{2, 2, 2, 3}, 4, {8, 8}, {0, 30, 40, 70, 80}},
	    {{1, 1, 1, -1}, 0, {8}, {0, 20, 60}},
	    {{2, 1, 0, 3}, 6, {8, 8, 8, 8}, {0, 30, 20, 10, 40, 70, 60, 50, 80}},
    };
    for (const Case &c : cases) {
	Zq_PhotoImageBlock block{pixels, 2, 1, 8, 4, {}};
	std::memcpy(block.offset, c.offsets, sizeof(block.offset));
	Written w = WriteAndParse(block);
	EXPECT_EQ(w.colorType, c.colorType) << c.offsets[0] << c.offsets[1] << c.offsets[3];
	EXPECT_EQ(w.sbit, c.sbit);
	EXPECT_EQ(w.data, c.data);
    }
}

TEST(PngWriter, RowsFollowThePitchAndEveryLineHasFilterNone)
{
    /* 1 by 3 RGB rows of pixel size 3 and pitch 5 (two bytes of padding). */
    unsigned char pixels[15] = {1, 2, 3, 99, 99, 4, 5, 6, 99, 99, 7, 8, 9, 99, 99};
    // A writer that stepped by width * 3 in place of the pitch would bring the 99s of the padding
    // into the second row.
    Written w = WriteAndParse({pixels, 1, 3, 5, 3, {0, 1, 2, -1}});
    EXPECT_EQ(w.colorType, 2);
    EXPECT_EQ(w.data, (Bytes{0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9}));
}

TEST(PngWriter, AnEmptyBlockStillEndsItsStream)
{
    unsigned char pixel[4] = {};
    // With no rows the stream inflates to nothing, not even a filter byte. WriteAndParse also
    // expects the inflating of an IDAT to succeed.
    Written w = WriteAndParse({pixel, 0, 0, 0, 4, {0, 1, 2, 3}});
    EXPECT_TRUE(w.data.empty());
}

} // namespace
