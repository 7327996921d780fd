/* Unit tests of photo images: palettes, format name matching, growing
 * the pixel storage and the put functions' pixels. */

#include <gtest/gtest.h>

#include "images/photo.h"
#include "images/photo_colors.h"
#include "images/photo_formats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Each row gives a palette text, the count the parser must return and the levels it must store. A
// count of 0 marks a refused text.
TEST(PhotoPalette, ParsesGreyAndColourPalettes)
{
    struct Case {
	const char *text;
	int count;
	int n0, n1, n2;
    };
    // The rows fix the limits: 2 and 256 are accepted while 1 and 257 are not, so a level count
    // lies in 2..256. One bad part refuses the whole text, as in 2/2/300, and so do two numbers in
    // place of three or anything behind the last digit, even a blank.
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
	// Only the levels that the returned count covers are compared: one for grey, three for colour.
	// After a refusal the contents of n are left unchecked.
	if (count == 1) {
	    EXPECT_EQ(n[0], c.n0) << c.text;
	} else if (count == 3) {
	    EXPECT_EQ(n[0], c.n0) << c.text;
	    EXPECT_EQ(n[1], c.n1) << c.text;
	    EXPECT_EQ(n[2], c.n2) << c.text;
	}
    }
}

// The second argument sets how much is compared, without regard to case. Text may follow it in the
// format string, so pngx matches png, but pn is too short to match.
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
    // The region has to exist before the first put or resize, since the valid pixels are recorded
    // in it. The pixel pointer and the size start at zero from the value initialisation of m,
    // which is an empty photo.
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
    // Puts tightly packed RGBA bytes, so the pitch is 4 * bw. The vector is taken by value and so
    // lives until the put has returned. A w or h larger than the block tiles it.
    int Put(std::vector<unsigned char> rgba, int bw, int bh, int x, int y, int w, int h,
	    int rule = ZQ_PHOTO_COMPOSITE_SET)
    {
	Zq_PhotoImageBlock b{rgba.data(), bw, bh, 4 * bw, 4, {0, 1, 2, 3}};
	return Zq_PhotoPutBlock(nullptr, &m, &b, x, y, w, h, rule);
    }
    // The width is read at each call, so the address is right after the photo has grown too. Use
    // the pointer at once and don't hold it across a resize.
    const unsigned char *At(int x, int y) { return m.pix32 + (y * m.width + x) * 4; }
};

} // namespace

// A 2x1 photo grows to 3x2, which adds a column to the old row and a whole new row. Old pixels
// must stay at their coordinates, and both added parts must read as transparent black.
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

// Both sizes overflow a 32-bit byte count. A width of 0x20000000 needs 0x80000000 bytes a row, one
// more than a signed int holds, and 0x10000 squared is already 2^32 pixels. After the refusal the
// old size and pixel must still be there.
TEST(PhotoStorage, RefusedSizesLeaveThePhotoAlone)
{
    BareModel p;
    ASSERT_EQ(p.Put({9, 9, 9, 255}, 1, 1, 0, 0, 1, 1), TCL_OK);
    EXPECT_EQ(ZqPhotoResize(&p.m, 0x20000000, 1), TCL_ERROR);
    EXPECT_EQ(ZqPhotoResize(&p.m, 0x10000, 0x10000), TCL_ERROR);
    EXPECT_EQ(p.m.width, 1);
    EXPECT_EQ(p.At(0, 0)[0], 9);
}

// The 1x1 block is tiled to a 2x2 photo first. A resize to 0x0 then succeeds without giving up the
// width, but no pixel counts as valid any more.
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
    // In the last row the photo keeps a share of (255 - 100) * 100 / 255 = 60, so red is 200 * 100
    // / 255 + 50 * 60 / 255 = 78 + 11 = 89 and alpha is 100 + 60 = 160. The other rows cover an
    // opaque photo pixel, an empty one, a source of alpha 0 that changes nothing and an opaque
    // source that replaces the pixel.
    const Case cases[] = {
	    {{255, 0, 0, 128}, {0, 0, 255, 255}, {128, 0, 127, 255}},
	    {{255, 0, 0, 128}, {0, 0, 255, 0}, {255, 0, 0, 128}},
	    {{255, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}},
	    {{10, 20, 30, 255}, {1, 2, 3, 4}, {10, 20, 30, 255}},
	    {{200, 100, 50, 100}, {50, 100, 200, 100}, {89, 62, 66, 160}},
    };
    for (const Case &c : cases) {
	BareModel p;
	// The first put uses the default set rule, so the photo holds exactly dst, partial alpha
	// included, before the overlay is applied.
	ASSERT_EQ(p.Put({c.dst[0], c.dst[1], c.dst[2], c.dst[3]}, 1, 1, 0, 0, 1, 1), TCL_OK);
	ASSERT_EQ(p.Put({c.src[0], c.src[1], c.src[2], c.src[3]}, 1, 1, 0, 0, 1, 1,
			  ZQ_PHOTO_COMPOSITE_OVERLAY),
		TCL_OK);
	for (int i = 0; i < 4; i++) {
	    EXPECT_EQ(p.At(0, 0)[i], c.out[i]) << "channel " << i;
	}
    }
}

/*
 * The put functions against the rules of the photo store written out pixel
 * by pixel (tiling, the zoomed walk, the compositing rules, the valid region
 * and the complex-alpha bit), over a table of block layouts, alphas, rules,
 * placements and zoom factors, onto an empty photo and onto one of mixed
 * pixels. They guard the fast paths of the store, which must give the same
 * bytes.
 */
namespace {

struct Layout {
    const char *name;
    int pixelSize;
    // Red, green, blue and alpha, as byte positions in the pixel. The alpha entry counts only if
    // it lies inside the pixel and differs from the red one; otherwise the block is opaque.
    int offset[4];
    int padding; /* extra bytes at the end of each row */
};

// rgbx and grey have no alpha because its offset equals red's, and one layout puts it past the
// pixel. In bgr the alpha offset is 0 and red's is 2, so by the same rule the blue byte serves as
// alpha too. Changing an offset here can therefore move a layout from the opaque rules to the
// alpha ones.
const Layout kLayouts[] = {
	{"rgba", 4, {0, 1, 2, 3}, 0},
	{"rgba padded", 4, {0, 1, 2, 3}, 12},
	{"bgra", 4, {2, 1, 0, 3}, 0},
	{"argb", 4, {1, 2, 3, 0}, 0},
	{"rgbx", 4, {0, 1, 2, 0}, 0},
	{"rgb, alpha past the pixel", 4, {0, 1, 2, 4}, 0},
	{"rgb", 3, {0, 1, 2, 0}, 0},
	{"rgb padded", 3, {0, 1, 2, 0}, 5},
	{"bgr", 3, {2, 1, 0, 0}, 0},
	{"grey", 1, {0, 0, 0, 0}, 3},
	{"grey alpha", 2, {0, 0, 0, 1}, 0},
	{"rgba in 6", 6, {1, 2, 3, 5}, 0},
};

/* The alpha values a block or a photo is made of. */
enum AlphaKind {
    kOpaque,
    kZeroOr255,
    kMixed
};

// A linear congruential generator with a fixed seed in each test, so a failing case comes back
// with the same bytes on the next run. The unsigned state wraps at 2^32, and the upper 16 bits are
// returned.
struct Rng {
    uint32_t s;
    uint32_t Next()
    {
	s = s * 1103515245u + 12345u;
	return s >> 16;
    }
    unsigned char Alpha(AlphaKind kind)
    {
	// One number is drawn before the kind is looked at, so opaque pixels use up a number as well.
	// A mixed alpha takes a second draw in half of the cases.
	uint32_t v = Next();
	if (kind == kOpaque) return 255;
	if (kind == kZeroOr255) return v % 2 ? 255 : 0;
	switch (v % 4) {
	case 0: return 0;
	case 1: return 255;
	// 1 + v % 254 lies in 1..254, so this branch yields partial alphas without 0 or 255.
	default: return static_cast<unsigned char>(1 + Next() % 254);
	}
    }
};

struct Expected {
    int width = 0, height = 0;
    std::vector<unsigned char> pix;
    // Held as char, not bool, because ExpectPut binds a char reference to an element, which the
    // packed vector of bool can't give.
    std::vector<char> valid;
    bool complex = false;
    unsigned char *At(int x, int y) { return &pix[(static_cast<size_t>(y) * width + x) * 4]; }
    // Tells whether a pixel of the rectangle has an alpha in 1..254, which is what the
    // complex-alpha bit stands for. The rectangle must lie inside the picture.
    bool AnyPartial(int x, int y, int w, int h)
    {
	for (int r = y; r < y + h; r++)
	    for (int c = x; c < x + w; c++) {
		unsigned char a = At(c, r)[3];
		if (a > 0 && a < 255) return true;
	    }
	return false;
    }
};

/* The photo as the expectation sees it. */
Expected Observe(const ZqPhotoModel &m)
{
    Expected e;
    e.width = m.width;
    e.height = m.height;
    size_t n = static_cast<size_t>(m.width) * m.height;
    // A new model has no pixel storage yet; its size is then 0x0 and the vector stays empty.
    if (m.pix32) e.pix.assign(m.pix32, m.pix32 + 4 * n);
    else e.pix.assign(4 * n, 0);
    e.valid.resize(n);
    for (int y = 0; y < m.height; y++)
	for (int x = 0; x < m.width; x++)
	    e.valid[static_cast<size_t>(y) * m.width + x] = XPointInRegion(m.validRegion, x, y);
    // The conversion to bool drops the bit's position, so that ExpectSame can compare it with the
    // computed value.
    e.complex = m.flags & ZQ_PHOTO_COMPLEX_ALPHA;
    return e;
}

/* A photo of w x h pixels of random colours with alphas of the kind. */
void Fill(ZqPhotoModel *m, int w, int h, AlphaKind kind, Rng &rng)
{
    // A failed assertion here returns from Fill alone. The calling test goes on until it asks
    // HasFatalFailure.
    ASSERT_EQ(ZqPhotoResize(m, w, h), TCL_OK);
    for (int y = 0; y < h; y++)
	for (int x = 0; x < w; x++) {
	    unsigned char *p = m->pix32 + (static_cast<size_t>(y) * w + x) * 4;
	    for (int c = 0; c < 3; c++)
		p[c] = static_cast<unsigned char>(rng.Next());
	    p[3] = rng.Alpha(kind);
	    // Writing straight into the storage bypasses the put functions, so the valid region must
	    // be built by hand: it takes in each pixel whose alpha isn't 0.
	    if (p[3] != 0) {
		XRectangle r{static_cast<short>(x), static_cast<short>(y), 1, 1};
		XUnionRectWithRegion(&r, m->validRegion, m->validRegion);
	    }
	}
    // The pixels were written without any put, so the bit says nothing about them yet. It is set
    // first and the rescan then settles it from the real alphas.
    m->flags |= ZQ_PHOTO_COMPLEX_ALPHA;
    ZqPhotoRescanAlpha(m);
}

/* The source index of the zoomed walk, as the rules give it. */
int WalkIndex(int offset, int size, int zoom, int subsample, int whole)
{
    // A subsample of 0 repeats the first source pixel over the whole extent.
    if (subsample == 0) return 0;
    int step = subsample < 0 ? -subsample : subsample;
    // One tile spans the samples, rounded up, times the zoom. For size 5, zoom 4 and subsample 3
    // that is 2 * 4 = 8, so offset 5 gives k = 1 and index 3, and offset 8 starts over at index 0.
    // The cap at whole doesn't change an index, as the offsets passed are below whole.
    int extent = std::min((size + step - 1) / step * zoom, whole);
    int k = offset % extent / zoom;
    // A negative step walks back from the last pixel: for size 5, zoom 3 and subsample -2, offset
    // 4 gives k = 1 and index 5 - 1 - 2 = 2.
    return subsample > 0 ? k * step : size - 1 - k * step;
}

/* What a put leaves, worked out pixel by pixel from the rules. */
void ExpectPut(Expected &e, const Zq_PhotoImageBlock &b, int x, int y, int w, int h, int zx,
	int zy, int sx, int sy, int compRule)
{
    bool plain = zx == 1 && zy == 1 && sx == 1 && sy == 1;
    // A put can enlarge the photo but not shrink it. The placement 3,3 of 13x11 turns a 9x7 photo
    // into one of 16x14.
    int nw = std::max(x + w, e.width), nh = std::max(y + h, e.height);
    if (nw != e.width || nh != e.height) {
	Expected g;
	g.width = nw;
	g.height = nh;
	g.pix.assign(static_cast<size_t>(nw) * nh * 4, 0);
	g.valid.assign(static_cast<size_t>(nw) * nh, false);
	for (int r = 0; r < e.height; r++)
	    for (int c = 0; c < e.width; c++) {
		// The pixels are moved one at a time because the row length changes with the width. What
		// isn't copied stays transparent and invalid.
		std::memcpy(g.At(c, r), e.At(c, r), 4);
		g.valid[static_cast<size_t>(r) * nw + c] = e.valid[static_cast<size_t>(r) * e.width + c];
	    }
	g.complex = e.complex;
	e = g;
    }
    const int *o = b.offset;
    bool alpha = o[3] >= 0 && o[3] < b.pixelSize && o[3] != o[0];
    // A block without alpha can't bring in partial pixels, so it counts as if the caller had given
    // the hint.
    bool hint = (compRule & ZQ_PHOTO_NO_PARTIAL_ALPHA) || !alpha;
    // The hint shares an integer with the rule and must be masked off, or the comparisons with the
    // set rule below would fail.
    int rule = compRule & ~ZQ_PHOTO_NO_PARTIAL_ALPHA;
    for (int r = 0; r < h; r++) {
	int sr = plain ? r % b.height : WalkIndex(r, b.height, zy, sy, h);
	for (int c = 0; c < w; c++) {
	    int sc = plain ? c % b.width : WalkIndex(c, b.width, zx, sx, w);
	    const unsigned char *s = b.pixelPtr + sr * b.pitch + sc * b.pixelSize;
	    unsigned char *d = e.At(x + c, y + r);
	    unsigned a = alpha ? s[o[3]] : 255;
	    if (!alpha || rule == ZQ_PHOTO_COMPOSITE_SET) {
		for (int i = 0; i < 3; i++)
		    d[i] = s[o[i]];
		d[3] = static_cast<unsigned char>(a);
	    } else if (a == 0) {
		/* overlay leaves the pixel alone */
	    } else if (a == 255 || d[3] == 0) {
		for (int i = 0; i < 3; i++)
		    d[i] = s[o[i]];
		d[3] = static_cast<unsigned char>(a);
	    } else {
		// f is the part of the old pixel that still shows through. Each product is divided and
		// truncated on its own before the sum, and a fast path has to do the same: 78 + 11 gives
		// 89, where one division of the summed products, 23000 / 255, would give 90.
		unsigned f = (255 - a) * d[3] / 255;
		for (int i = 0; i < 3; i++)
		    d[i] = static_cast<unsigned char>(s[o[i]] * a / 255 + d[i] * f / 255);
		d[3] = static_cast<unsigned char>(a + f);
	    }
	    // Opaque blocks make each covered pixel valid. With alpha, the set rule makes validity
	    // follow the new alpha and can take it away, while overlay can add it but not remove it.
	    char &v = e.valid[static_cast<size_t>(y + r) * e.width + x + c];
	    if (!alpha) v = true;
	    else v = (rule == ZQ_PHOTO_COMPOSITE_SET ? false : v) || d[3] != 0;
	}
    }
    // The short case is a single row for a plain put but a single pixel for a zoomed one.
    bool single = plain ? h == 1 : w == 1 && h == 1;
    // In the short case a bit that is already set stays set, even if the put has just overwritten
    // the last partial pixel. Otherwise a put area without partial pixels leads to a scan of the
    // whole photo, which may clear the bit. An opaque block on a photo without the bit needs no
    // scan.
    if (alpha && !hint && single) {
	if (!e.complex) e.complex = e.AnyPartial(x, y, w, h);
    } else if (alpha || e.complex) {
	if (e.AnyPartial(x, y, w, h)) e.complex = true;
	else if (e.complex) e.complex = e.AnyPartial(0, 0, e.width, e.height);
    }
}

void ExpectSame(const ZqPhotoModel &m, Expected &e, const std::string &what)
{
    Expected got = Observe(m);
    // The sizes are asserted first, because the loops index both pictures by the expected width
    // and height.
    ASSERT_EQ(got.width, e.width) << what;
    ASSERT_EQ(got.height, e.height) << what;
    for (int y = 0; y < e.height; y++)
	for (int x = 0; x < e.width; x++) {
	    ASSERT_EQ(std::memcmp(got.At(x, y), e.At(x, y), 4), 0)
		    << what << " pixel " << x << "," << y << ": got " << int(got.At(x, y)[0]) << " "
		    << int(got.At(x, y)[1]) << " " << int(got.At(x, y)[2]) << " "
		    << int(got.At(x, y)[3]) << ", expected " << int(e.At(x, y)[0]) << " "
		    << int(e.At(x, y)[1]) << " " << int(e.At(x, y)[2]) << " " << int(e.At(x, y)[3]);
	    size_t i = static_cast<size_t>(y) * e.width + x;
	    ASSERT_EQ(got.valid[i], e.valid[i]) << what << " valid " << x << "," << y;
	}
    ASSERT_EQ(got.complex, e.complex) << what << " complex alpha";
}

/* A block of bw x bh pixels of the layout with alphas of the kind. */
std::vector<unsigned char> MakeBlock(const Layout &l, int bw, int bh, AlphaKind kind, Rng &rng,
	Zq_PhotoImageBlock *b)
{
    int pitch = l.pixelSize * bw + l.padding;
    std::vector<unsigned char> bytes(static_cast<size_t>(pitch) * bh);
    // The padding and unused bytes get random values too, so a put that strays into them shows up
    // as a wrong pixel.
    for (unsigned char &v : bytes)
	v = static_cast<unsigned char>(rng.Next());
    // Must stay the same test as in ExpectPut, or the block's alphas would not be of the wanted
    // kind.
    bool alpha = l.offset[3] >= 0 && l.offset[3] < l.pixelSize && l.offset[3] != l.offset[0];
    if (alpha)
	for (int r = 0; r < bh; r++)
	    for (int c = 0; c < bw; c++)
		bytes[r * pitch + c * l.pixelSize + l.offset[3]] = rng.Alpha(kind);
    *b = Zq_PhotoImageBlock{nullptr, bw, bh, pitch, l.pixelSize,
	    {l.offset[0], l.offset[1], l.offset[2], l.offset[3]}};
    // The block's pixelPtr is still null here. The caller points it at the returned vector, which
    // has to outlive the put.
    return bytes;
}

struct Placement {
    int x, y, w, h; /* for a photo of 9 x 7 and a block of 5 x 4 */
};

// A rectangle wider than 5 or higher than 4 repeats the block: in 6,0 of 2x7 the rows 4 to 6 take
// the block's rows 0 to 2. On the empty photo each placement also grows the storage.
const Placement kPlacements[] = {
	{0, 0, 5, 4},	/* the block exactly */
	{2, 1, 5, 4},	/* at an offset inside */
	{0, 0, 9, 4},	/* whole rows */
	{0, 0, 9, 7},	/* tiled over the photo */
	{1, 2, 3, 2},	/* part of the block */
	{3, 3, 13, 11}, /* tiled, growing the photo */
	{0, 5, 9, 1},	/* one row */
	{6, 0, 2, 7},	/* narrow columns */
	{4, 6, 1, 1},	/* one pixel */
};

struct Zoom {
    int zx, zy, sx, sy;
};

// The first entry makes the zoomed function do a plain put. Negative subsamples mirror the block,
// and 0 stretches its first column or row.
const Zoom kZooms[] = {
	{1, 1, 1, 1},
	{2, 3, 1, 1},
	{1, 1, 2, 3},
	{2, 2, -1, 1},
	{1, 1, 0, 1},
	{3, 1, -2, -1},
	{1, 2, 1, 0},
	{4, 4, 3, 2},
};

} // namespace

TEST(PhotoStore, PutsGiveThePixelsOfTheRules)
{
    Rng rng{12345};
    int count = 0;
    for (const Layout &layout : kLayouts)
	for (AlphaKind kind : {kOpaque, kZeroOr255, kMixed})
	    for (int rule : {ZQ_PHOTO_COMPOSITE_SET, ZQ_PHOTO_COMPOSITE_OVERLAY})
		for (bool hint : {false, true}) {
		    if (hint && kind == kMixed) continue; /* the hint is never false */
		    for (const Placement &pl : kPlacements)
			for (const Zoom &z : kZooms)
			    for (int start = 0; start < 3; start++) {
				/* An empty photo, one of mixed pixels, one opaque. */
				Zq_PhotoImageBlock b;
				std::vector<unsigned char> bytes = MakeBlock(layout, 5, 4, kind, rng, &b);
				b.pixelPtr = bytes.data();
				ZqPhotoModel m{};
				m.validRegion = XCreateRegion();
				m.gamma = 1.0;
				// Start 0 leaves the model without storage, so the put has to create it.
				if (start > 0) Fill(&m, 9, 7, start == 1 ? kMixed : kOpaque, rng);
				// The expectation starts from the photo as it is before the put, so it must be
				// observed before Zq_PhotoPutZoomedBlock runs.
				Expected e = Observe(m);
				int r = rule | (hint ? ZQ_PHOTO_NO_PARTIAL_ALPHA : 0);
				ExpectPut(e, b, pl.x, pl.y, pl.w, pl.h, z.zx, z.zy, z.sx, z.sy, r);
				int code = Zq_PhotoPutZoomedBlock(nullptr, &m, &b, pl.x, pl.y, pl.w,
					pl.h, z.zx, z.zy, z.sx, z.sy, r);
				std::string what = std::string(layout.name) + " alpha kind "
					+ std::to_string(kind) + " rule " + std::to_string(r)
					+ " at " + std::to_string(pl.x) + "," + std::to_string(pl.y)
					+ " " + std::to_string(pl.w) + "x" + std::to_string(pl.h)
					+ " zoom " + std::to_string(z.zx) + " " + std::to_string(z.zy)
					+ " subsample " + std::to_string(z.sx) + " "
					+ std::to_string(z.sy) + " start " + std::to_string(start);
				EXPECT_EQ(code, TCL_OK) << what;
				ExpectSame(m, e, what);
				ZqPhotoFreeStorage(&m);
				XDestroyRegion(m.validRegion);
				count++;
				// The helpers' assertions end only the helpers, so the test has to stop itself, or
				// one fault would be reported for thousands of cases.
				if (::testing::Test::HasFatalFailure()) return;
			    }
		}
    // The loops make 12 layouts * 10 mixes of kind, rule and hint * 9 placements * 8 zooms * 3
    // starts = 25920 puts. The bound catches tables or skips that cut the coverage down unnoticed.
    EXPECT_GT(count, 10000);
}

TEST(PhotoStore, LargerBlocksAndRowsTakeTheFastPathsAlike)
{
    /* Blocks of many pixels per row, so that word-wide loops run whole. */
    Rng rng{777};
    // The block is 37x6, so a width of 67 takes one full tile and 30 pixels of the next, 140 takes
    // three and 29, and 33 stays within one. The 140x20 put also grows the 67x9 photo.
    for (const Layout &layout : kLayouts)
	for (AlphaKind kind : {kOpaque, kZeroOr255, kMixed})
	    for (int rule : {ZQ_PHOTO_COMPOSITE_SET, ZQ_PHOTO_COMPOSITE_OVERLAY})
		for (const Placement &pl : {Placement{0, 0, 67, 9}, Placement{3, 2, 61, 5},
			     Placement{0, 0, 140, 20}, Placement{1, 1, 33, 3}}) {
		    Zq_PhotoImageBlock b;
		    std::vector<unsigned char> bytes = MakeBlock(layout, 37, 6, kind, rng, &b);
		    b.pixelPtr = bytes.data();
		    ZqPhotoModel m{};
		    m.validRegion = XCreateRegion();
		    m.gamma = 1.0;
		    Fill(&m, 67, 9, kMixed, rng);
		    Expected e = Observe(m);
		    ExpectPut(e, b, pl.x, pl.y, pl.w, pl.h, 1, 1, 1, 1, rule);
		    EXPECT_EQ(Zq_PhotoPutBlock(nullptr, &m, &b, pl.x, pl.y, pl.w, pl.h, rule),
			    TCL_OK);
		    ExpectSame(m, e, std::string(layout.name) + " kind " + std::to_string(kind) + " rule " + std::to_string(rule) + " width " + std::to_string(pl.w));
		    ZqPhotoFreeStorage(&m);
		    XDestroyRegion(m.validRegion);
		    if (::testing::Test::HasFatalFailure()) return;
		}
}

TEST(PhotoStore, ABlockFromThePhotoItselfReadsThePixelsAsTheyWere)
{
    Rng rng{99};
    // The placements stay inside the 16x12 photo and overlap the source. For 2,1 the target pixel
    // 3,1 reads 2,1, which a plain copy from left to right would already have overwritten.
    for (int rule : {ZQ_PHOTO_COMPOSITE_SET, ZQ_PHOTO_COMPOSITE_OVERLAY})
	for (const Placement &pl : {Placement{2, 1, 5, 4}, Placement{0, 0, 16, 12},
		     Placement{1, 0, 15, 12}, Placement{0, 3, 16, 2}}) {
	    ZqPhotoModel m{};
	    m.validRegion = XCreateRegion();
	    m.gamma = 1.0;
	    Fill(&m, 16, 12, kMixed, rng);
	    Zq_PhotoImageBlock b;
	    Zq_PhotoGetImage(&m, &b);
	    // Moves the source to pixel 1,1, which is (16 + 1) * 4 = 68 bytes in. The pitch stays that
	    // of the full photo row, so the smaller width and height cut out a window of 12x9.
	    b.pixelPtr += (1 * b.width + 1) * 4;
	    b.width = 12;
	    b.height = 9;
	    Expected e = Observe(m);
	    std::vector<unsigned char> before(m.pix32, m.pix32 + 16 * 12 * 4);
	    Zq_PhotoImageBlock copy = b;
	    // The expectation reads the same window from the snapshot, at the same distance from its
	    // start, so it doesn't depend on when the put changes the photo.
	    copy.pixelPtr = before.data() + (b.pixelPtr - m.pix32);
	    ExpectPut(e, copy, pl.x, pl.y, pl.w, pl.h, 1, 1, 1, 1, rule);
	    EXPECT_EQ(Zq_PhotoPutBlock(nullptr, &m, &b, pl.x, pl.y, pl.w, pl.h, rule), TCL_OK);
	    ExpectSame(m, e, "self put rule " + std::to_string(rule));
	    ZqPhotoFreeStorage(&m);
	    XDestroyRegion(m.validRegion);
	}
}
