/* Unit tests of font descriptions: XLFD fields and failures, PostScript
 * names and the bounds of rotated text. */

#include <gtest/gtest.h>

#include "resources/bidi.h"
#include "resources/shaping_libraries.h"
#include "resources/font.h"
#include "resources/xft_font.h"

#include <cstring>
#include <string>

namespace {

struct XlfdCase {
    const char *description;
    const char *family;
    int weight;
    int slant;
    double size;
    const char *charset;
};

TEST(FontDescription, XlfdFieldsParse)
{
    const XlfdCase cases[] = {
	    {"-adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
		    "helvetica", 1, 0, -12, "iso8859-1"},
	    {"-adobe-times-medium-r-normal-14-140-75-75-p-74-iso8859-1", "times", 0, 0, -14, nullptr},
	    {"-*-courier-*-*", "courier", 0, 0, -12, "iso8859-1"},
	    {"-*-Courier-Demi-O-*-*-*-180-*", "courier", 1, 1, -18, "iso8859-1"},
	    {"-a-b-c-d-e-f-[13.5-*", "b", 0, 0, -13.5, "iso8859-1"},
    };
    for (const XlfdCase &c : cases) {
	ZqFontAttributes fa;
	ZqXLFDAttributes xa;
	ASSERT_EQ(ZqParseXLFD(c.description, &fa, &xa), 0) << c.description;
	EXPECT_STREQ(fa.family, c.family) << c.description;
	EXPECT_EQ(fa.weight, c.weight) << c.description;
	EXPECT_EQ(fa.slant, c.slant) << c.description;
	EXPECT_DOUBLE_EQ(fa.size, c.size) << c.description;
	if (c.charset) {
	    EXPECT_STREQ(xa.charset, c.charset) << c.description;
	}
    }
}

TEST(FontDescription, XlfdFailures)
{
    ZqFontAttributes fa;
    EXPECT_NE(ZqParseXLFD("-a-b-c-d-e-f-g-x", &fa, nullptr), 0);
    EXPECT_NE(ZqParseXLFD("nodashes", &fa, nullptr), 0);
    EXPECT_NE(ZqParseXLFD("-a-b-c-d-e-f-zz", &fa, nullptr), 0);
}

std::string PsName(const char *family, int weight, int slant)
{
    ZqFont font;
    std::memset(&font, 0, sizeof font);
    font.attributes.family = Zq_GetUid(family);
    font.attributes.weight = weight;
    font.attributes.slant = slant;
    font.attributes.size = 11.6;
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    int points = Zq_PostscriptFontName(&font, &ds);
    std::string name = Tcl_DStringValue(&ds);
    Tcl_DStringFree(&ds);
    EXPECT_EQ(points, 12);
    return name;
}

TEST(FontDescription, PostscriptNames)
{
    EXPECT_EQ(PsName("Arial", 1, 1), "Helvetica-BoldOblique");
    EXPECT_EQ(PsName("times", 0, 0), "Times-Roman");
    EXPECT_EQ(PsName("Palatino", 1, 0), "Palatino-Bold");
    EXPECT_EQ(PsName("new century schoolbook", 0, 1), "NewCenturySchlbk-Italic");
    EXPECT_EQ(PsName("Bookman", 0, 0), "Bookman-Light");
    EXPECT_EQ(PsName("ITC Zapf Chancery", 0, 0), "ZapfChancery-Medium");
    EXPECT_EQ(PsName("courier new", 0, 1), "Courier-Oblique");
    EXPECT_EQ(PsName("DejaVu Sans", 0, 0), "DejavuSans");
}

TEST(FontDescription, RotatedBounds)
{
    int w = 100, h = 20, dx, dy;
    ZqComputeRotatedBounds(&w, &h, &dx, &dy, 90.0);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 100);
    w = 100, h = 20;
    ZqComputeRotatedBounds(&w, &h, &dx, &dy, 0.0);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

std::string Runs(const std::u32string &text)
{
    std::vector<ZqBidiRun> runs;
    if (!ZqBidiVisualRuns(reinterpret_cast<const uint32_t *>(text.data()),
		static_cast<int>(text.size()), runs)) {
	return "fail";
    }
    std::string out;
    for (const ZqBidiRun &r : runs) {
	out += std::to_string(r.offset) + ":" + std::to_string(r.length) + ":"
		+ std::to_string(r.level) + " ";
    }
    return out;
}

TEST(Bidi, VisualRunOrder)
{
    /* Left to right paragraph with a Hebrew word in the middle. */
    EXPECT_EQ(Runs(U"ab \u05d0\u05d1 cd"), "0:3:0 3:2:1 5:3:0 ");
    /* A right-to-left paragraph (first strong letter Hebrew): the Latin
     * run, logically last, comes first visually. */
    EXPECT_EQ(Runs(U"\u05d0\u05d1 ab"), "3:2:2 0:3:1 ");
    /* No strong character: left to right. */
    EXPECT_EQ(Runs(U"123 456"), "0:7:0 ");
    /*
     * Left-to-right text with no character that raises a level is one run;
     * an Arabic number, a right-to-left mark or an isolate or embedding
     * mark among such text still makes runs of its own.
     */
    EXPECT_EQ(Runs(U"ab \u00e9 \u4e2d \U0001F600 12 (x)"), "0:15:0 ");
    EXPECT_EQ(Runs(U"ab \u0661\u0662 cd"), "0:3:0 3:2:2 5:3:0 ");
    EXPECT_EQ(Runs(U"ab \u200f cd"), "0:3:0 3:1:1 4:3:0 ");
    EXPECT_EQ(Runs(U"ab \u2067cd\u2069 ef"), "0:4:0 4:2:2 6:4:0 ");
    EXPECT_EQ(Runs(U"ab \u202ecd\u202c ef"), "0:4:0 4:3:1 7:3:0 ");
    /* Many runs: none is dropped. */
    std::u32string many;
    for (int i = 0; i < 40; i++)
	many += U"a \u05d0 ";
    std::vector<ZqBidiRun> runs;
    ASSERT_TRUE(ZqBidiVisualRuns(reinterpret_cast<const uint32_t *>(many.data()),
	    static_cast<int>(many.size()), runs));
    int total = 0;
    for (const ZqBidiRun &r : runs)
	total += r.length;
    EXPECT_EQ(total, static_cast<int>(many.size()));
    EXPECT_GT(runs.size(), 32u);
}

/* Every code point whose type FriBidi says may raise a level is one the quick check names. */
TEST(Bidi, LevelsMoveOnlyWhereTheQuickCheckSays)
{
    const ZqFriBidi *fb = ZqFriBidiCalls();
    if (fb == nullptr) {
	GTEST_SKIP() << "no FriBidi";
    }
    std::vector<uint32_t> missed;
    for (FriBidiChar c = 0; c <= 0x10FFFF; c++) {
	FriBidiCharType type;
	fb->getBidiTypes(&c, 1, &type);
	if ((type & (FRIBIDI_MASK_RTL | FRIBIDI_MASK_ARABIC | FRIBIDI_MASK_EXPLICIT | FRIBIDI_MASK_ISOLATE))
		&& !ZqBidiMayMoveLevels(c)) {
	    missed.push_back(c);
	}
    }
    EXPECT_TRUE(missed.empty()) << missed.size() << " missed, the first U+" << std::hex
				<< (missed.empty() ? 0 : missed[0]);
}

/*
 * A piece of a longer text is resolved in the direction the caller gives
 * (that of the whole text), not that of the piece's first strong letter.
 */
TEST(Bidi, GivenDirection)
{
    struct Case {
	ZqBidiBase base;
	std::u32string text;
	std::string runs;
    } cases[] = {
	    /* A piece that starts with a Latin word inside a Hebrew paragraph. */
	    {ZqBidiBase::FromText, U"ab \u05d0\u05d1", "0:3:0 3:2:1 "},
	    {ZqBidiBase::RightToLeft, U"ab \u05d0\u05d1", "2:3:1 0:2:2 "},
	    /* And one that starts with a Hebrew word inside a Latin paragraph. */
	    {ZqBidiBase::FromText, U"\u05d0\u05d1 ab", "3:2:2 0:3:1 "},
	    {ZqBidiBase::LeftToRight, U"\u05d0\u05d1 ab", "0:2:1 2:3:0 "},
	    /*
	 * Without a level-raising character: one run in a left-to-right
	 * piece; in a right-to-left one the neutrals after the last letter
	 * take its direction.
	 */
	    {ZqBidiBase::LeftToRight, U"ab !", "0:4:0 "},
	    {ZqBidiBase::RightToLeft, U"ab !", "2:2:1 0:2:2 "},
    };
    for (const Case &c : cases) {
	ZqBidiBaseScope scope(c.base);
	EXPECT_EQ(Runs(c.text), c.runs) << static_cast<int>(c.base);
    }
    EXPECT_EQ(ZqBidiCurrentBase(), ZqBidiBase::FromText);
}

/*
 * The simple prefix of a string ends at its first character that is not
 * measured alone (or a byte that does not decode), past ASCII words read
 * eight bytes at a time and two-byte sequences read in place; the string
 * up to it is simple text.
 */
TEST(Shaping, SimplePrefixEndsAtTheFirstCharacterToShape)
{
    struct Case {
	const char *text;
	int prefix;
    };
    const Case cases[] = {
	    {"", 0},
	    {"office fifty", 12},
	    {"ab\u4e2dc", 2},
	    {"caf\u00e9 \U0001F600", 6},
	    {"\u05d0a", 0},
	    {"abcdefghij\u0301", 10},
	    {"a\xff b", 1},
	    {"12345678\u4e2d", 8},
	    {"\u2014x\u0644", 4},
    };
    for (const Case &c : cases) {
	int n = static_cast<int>(std::strlen(c.text));
	EXPECT_EQ(ZqpSimpleTextPrefix(c.text, n), c.prefix) << c.text;
	EXPECT_TRUE(ZqpIsSimpleText(c.text, c.prefix)) << c.text;
	EXPECT_EQ(ZqpIsSimpleText(c.text, n), c.prefix == n) << c.text;
    }
}

/*
 * Decoding a string for shaping gives what stepping through it with
 * ZqpDecodeChar gives, for sequences of up to four bytes whose bytes lie
 * on the edges of UTF-8's ranges, cut short at each length, after an
 * ASCII letter and before another.
 */
TEST(Shaping, DecodingAgreesWithTheOneCharacterDecoder)
{
    const unsigned char edges[] = {0x00, 0x09, 0x1F, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
	    0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    auto expected = [](const std::string &s) {
	ZqDecodedText d;
	int n = static_cast<int>(s.size());
	for (int i = 0; i < n;) {
	    uint32_t c;
	    int len = ZqpDecodeChar(s.data() + i, n - i, &c);
	    if (len <= 0) {
		d.dense = false;
		i++;
		continue;
	    }
	    i += len;
	    bool dropped = (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
		    || (c >= 0x80 && c <= 0x9F) || c == 0xFFFD;
	    if (dropped) {
		d.dense = false;
	    } else {
		d.cps.push_back(c);
		d.ends.push_back(i);
	    }
	}
	return d;
    };
    int mismatches = 0;
    std::string first;
    ZqDecodedText got;
    const unsigned char leads[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xD5, 0xDF, 0xE0, 0xE1, 0xEC, 0xED,
	    0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF};
    for (unsigned char lead : leads) {
	for (unsigned char b1 : edges) {
	    for (unsigned char b2 : edges) {
		for (unsigned char b3 : edges) {
		    const char bytes[] = {'a', static_cast<char>(lead), static_cast<char>(b1),
			    static_cast<char>(b2), static_cast<char>(b3), 'z'};
		    for (size_t n = 2; n <= sizeof(bytes); n++) {
			std::string s(bytes, n);
			ZqpDecodeText(s.data(), static_cast<int>(n), got);
			ZqDecodedText want = expected(s);
			if (got.cps != want.cps || got.ends != want.ends || got.dense != want.dense) {
			    if (mismatches++ == 0) {
				first = s;
			    }
			}
		    }
		}
	    }
	}
    }
    EXPECT_EQ(mismatches, 0) << "the first for a string of " << first.size() << " bytes";
}

} // namespace

/* Where the cluster holding a byte starts: a mark joins its letter in every
 * script, jamo join only into a syllable, ideographs and emoji stand alone. */
TEST(FontClusters, ClusterStartsAtItsLetter)
{
    if (ZqHarfBuzzCalls() == nullptr) {
	GTEST_SKIP() << "no HarfBuzz";
    }
    struct Case {
	const char *text;
	Tcl_Size pos;
	Tcl_Size start;
    };
    const Case cases[] = {
	    {"e\xcc\x81", 1, 0},			    /* e + acute */
	    {"\xea\xa6\x8f\xea\xa6\xb6", 3, 0},		    /* Javanese KA + vowel sign WULU */
	    {"\xea\xa8\x80\xea\xa8\xa9", 3, 0},		    /* Cham A + vowel sign I */
	    {"\xea\xaa\x80\xea\xaa\xb0", 3, 0},		    /* Tai Viet letter + MAI KANG */
	    {"\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", 6, 0}, /* leading, vowel, trailing jamo */
	    {"\xea\xb0\x80\xe1\x86\xa8", 3, 0},		    /* syllable GA + trailing jamo */
	    {"\xe1\x86\xa8\xe1\x84\x80", 3, 3},		    /* trailing, then a new leading jamo */
	    {"\xe4\xb8\xad\xe6\x96\x87", 3, 3},		    /* two ideographs */
    };
    for (const Case &c : cases) {
	EXPECT_EQ(ZqClusterStartAtOrBefore(c.text, c.pos), c.start) << c.text;
    }
}
