/* Unit tests of the GIF LZW coder: round trips at every code size, a
 * hand-made stream, and corrupt data that must stop inside the tables. */

#include <gtest/gtest.h>

#include "images/gif_lzw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

/* The packets a compressor wrote, and the sub-blocks they are made of. */
struct Encoded {
    std::vector<unsigned char> bytes;
    std::vector<int> blockSizes;
};

Encoded Compress(const std::vector<unsigned char> &indices, int minCodeSize)
{
    Encoded out;
    zqgif::LzwCompressor compressor(minCodeSize + 1, [&out](const unsigned char *b, int n) {
	out.blockSizes.push_back(b[0]);
	EXPECT_EQ(b[0], n - 1);
	out.bytes.insert(out.bytes.end(), b, b + n);
    });
    for (unsigned char i : indices) {
	compressor.Add(i);
    }
    compressor.Finish();
    return out;
}

/* Reads sub-blocks (count byte + bytes each, no terminator needed) out of blocks. */
zqgif::SubBlockSource SubBlocks(const std::vector<unsigned char> &blocks)
{
    auto at = std::make_shared<size_t>(0);
    return [&blocks, at](unsigned char *buffer) {
	if (*at >= blocks.size() || blocks[*at] == 0) {
	    return 0;
	}
	int n = blocks[(*at)++];
	for (int i = 0; i < n; i++) {
	    buffer[i] = *at < blocks.size() ? blocks[(*at)++] : 0;
	}
	return n;
    };
}

/* Decodes sub-blocks (count byte + bytes each, no terminator needed). */
std::vector<unsigned char> Decode(const std::vector<unsigned char> &blocks, int minCodeSize,
	size_t limit = SIZE_MAX)
{
    zqgif::SubBlockSource source = SubBlocks(blocks);
    std::vector<unsigned char> out;
    zqgif::DecodeLzw(minCodeSize, source, [&](unsigned char i) {
	out.push_back(i);
	return out.size() < limit;
    });
    return out;
}

/*
 * Decodes straight into pixels whose colour is the index in the first byte
 * (a marker in the others), at most count of them; returns the indices.
 */
std::vector<unsigned char> DecodePixels(const std::vector<unsigned char> &blocks,
	int minCodeSize, int64_t count)
{
    zqgif::SubBlockSource source = SubBlocks(blocks);
    uint32_t colors[256];
    for (int i = 0; i < 256; i++) {
	unsigned char bytes[4] = {static_cast<unsigned char>(i), 0xA5, 0x5A, 0xFF};
	std::memcpy(&colors[i], bytes, 4);
    }
    /* One pixel more than asked for shows that nothing is written past count. */
    std::vector<unsigned char> pixels(static_cast<size_t>(count + 1) * 4, 0x11);
    int64_t written = zqgif::DecodeLzwPixels(minCodeSize, source, colors, pixels.data(), count);
    std::vector<unsigned char> indices;
    for (int64_t i = 0; i < written; i++) {
	EXPECT_EQ(pixels[4 * i + 1], 0xA5);
	indices.push_back(pixels[4 * i]);
    }
    EXPECT_EQ(pixels[4 * count], 0x11) << "written past the last pixel";
    return indices;
}

} // namespace

TEST(GifLzw, PixelDecoderGivesTheIndicesOfTheStringDecoder)
{
    std::mt19937 random(5);
    for (int round = 0; round < 200; round++) {
	int bits = 1 + static_cast<int>(random() % 8);
	size_t length = 1 + random() % 6000;
	std::vector<unsigned char> indices(length);
	for (size_t i = 0; i < length; i++) {
	    indices[i] = static_cast<unsigned char>(round % 2 && i > 0 && random() % 8
			    ? indices[i - 1]
			    : random() % (1u << bits));
	}
	std::vector<unsigned char> blocks = Compress(indices, std::max(bits, 2)).bytes;
	if (round % 4 == 3) {
	    /* Corrupt data: both decoders stop at the same place. */
	    for (int k = 0; k < 5; k++) {
		blocks[1 + random() % (blocks.size() - 1)] ^= static_cast<unsigned char>(random());
	    }
	}
	std::vector<unsigned char> expected = Decode(blocks, std::max(bits, 2));
	EXPECT_EQ(DecodePixels(blocks, std::max(bits, 2), int64_t(length) + 50), expected);
	/* A picture smaller than the data: decoding stops inside a string. */
	int64_t cut = 1 + static_cast<int64_t>(random() % length);
	expected.resize(std::min<size_t>(expected.size(), static_cast<size_t>(cut)));
	EXPECT_EQ(DecodePixels(blocks, std::max(bits, 2), cut), expected) << "cut " << cut;
    }
}

TEST(GifLzw, RoundTripsStreamsOfEveryCodeSizeAndLength)
{
    std::mt19937 random(7);
    struct Case {
	int bits;
	size_t length;
	bool runs;
    };
    const Case cases[] = {
	    {2, 1, false},
	    {2, 4, false},
	    {2, 1000, false},
	    {3, 5000, true},
	    {4, 20000, false},
	    {8, 1, false},
	    {8, 70000, false},
	    {8, 70000, true},
	    {8, 300000, true},
    };
    for (const Case &c : cases) {
	std::vector<unsigned char> indices(c.length);
	unsigned char value = 0;
	for (size_t i = 0; i < c.length; i++) {
	    if (!c.runs || random() % 16 == 0) {
		value = static_cast<unsigned char>(random() % (1u << c.bits));
	    }
	    indices[i] = value;
	}
	Encoded e = Compress(indices, c.bits);
	EXPECT_EQ(Decode(e.bytes, c.bits), indices) << c.bits << " bits, " << c.length;
	for (size_t i = 0; i + 1 < e.blockSizes.size(); i++) {
	    ASSERT_EQ(e.blockSizes[i], 254);
	}
    }
}

TEST(GifLzw, DecodesAHandMadeStreamWithAWidthChange)
{
    /* clear, 0, 1, 2 at 3 bits; 3 and end at 4 bits. */
    const std::vector<unsigned char> blocks = {3, 0x44, 0x34, 0x05};
    EXPECT_EQ(Decode(blocks, 2), (std::vector<unsigned char>{0, 1, 2, 3}));
    /* The compressor writes exactly these bytes for the same indices. */
    EXPECT_EQ(Compress({0, 1, 2, 3}, 2).bytes, blocks);
}

TEST(GifLzw, StopsOnCorruptDataWithoutReadingBeyondItsTables)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; round++) {
	int bits = 1 + static_cast<int>(random() % 12);
	std::vector<unsigned char> blocks;
	int count = 1 + static_cast<int>(random() % 20);
	for (int b = 0; b < count; b++) {
	    int n = 1 + static_cast<int>(random() % 255);
	    blocks.push_back(static_cast<unsigned char>(n));
	    for (int i = 0; i < n; i++) {
		blocks.push_back(static_cast<unsigned char>(random()));
	    }
	}
	std::vector<unsigned char> out = Decode(blocks, bits);
	for (unsigned char i : out) {
	    ASSERT_LT(i, bits >= 8 ? 256 : (1 << bits));
	}
    }
    /* A code size above 12 decodes nothing; the sink can stop early. */
    EXPECT_TRUE(Decode({3, 0x44, 0x34, 0x05}, 13).empty());
    EXPECT_EQ(Decode({3, 0x44, 0x34, 0x05}, 2, 2).size(), 2u);
}
