/* Unit tests of the SVG photo format: sizes at scales, non-matching text,
 * option errors and the parse cache. */

#include <gtest/gtest.h>

#include "images/svg_format.h"
#include "unit_support.h"

#include <cstdio>
#include <string>

namespace {

/* A Tcl value holding a reference for the test's lifetime. */
struct Obj {
    Tcl_Obj *obj;
    explicit Obj(const std::string &s)
	: obj(Tcl_NewStringObj(s.data(), static_cast<Tcl_Size>(s.size())))
    {
	// A new Tcl value has a count of 0, and a callee that takes and drops a reference would free
	// it. Holding one keeps it alive until the destructor.
	Tcl_IncrRefCount(obj);
    }
    ~Obj() { Tcl_DecrRefCount(obj); }
    // A copy would drop the same reference a second time in its destructor.
    Obj(const Obj &) = delete;
    Obj &operator=(const Obj &) = delete;
};

// The rectangle stays 4x4 whatever the size given, so a result of 4x4 shows that the size came
// from the content and not from the attributes.
std::string Picture(const std::string &width, const std::string &height)
{
    return "<svg width=\"" + width + "\" height=\"" + height
	    + "\"><rect width=\"4\" height=\"4\"/></svg>";
}

struct MatchResult {
    int matched;
    int width, height;
    std::string message;
    std::string errorCode;
};

MatchResult MatchString(const std::string &data, const char *format)
{
    Tcl_Interp *interp = ZqUnitInterp();
    // The interpreter is shared, so an old message has to go before the match, or it would be
    // taken for this one's.
    Tcl_ResetResult(interp);
    Obj dataObj(data);
    // The sizes start at -1, so a size that the match left unset can't pass for a real one.
    MatchResult r = {0, -1, -1, "", ""};
    if (format) {
	Obj formatObj(format);
	r.matched = zqImgFmtSVG.stringMatchProc(dataObj.obj, formatObj.obj,
		&r.width, &r.height, interp);
    } else {
	r.matched = zqImgFmtSVG.stringMatchProc(dataObj.obj, nullptr, &r.width,
		&r.height, interp);
    }
    // The message is copied before the calls below get a chance to change the interpreter's state.
    r.message = Tcl_GetStringResult(interp);
    Tcl_Obj *options = Tcl_GetReturnOptions(interp, TCL_ERROR);
    Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1), *code = nullptr;
    Tcl_IncrRefCount(options);
    Tcl_IncrRefCount(key);
    Tcl_DictObjGet(nullptr, options, key, &code);
    // Text that simply isn't a picture fails without a message. The error code is then left empty,
    // whatever the return options hold.
    if (code && !r.message.empty()) r.errorCode = Tcl_GetString(code);
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    // A successful match leaves its parsed picture in the cache. Dropping it keeps the calls
    // independent of each other.
    SvgCacheReset(interp);
    return r;
}

} // namespace

TEST(SvgFormat, SizesAtScales)
{
    // Sizes are scaled and then rounded up: 10.2 by 3.01 gives 11 by 4. With -scaletoheight 50 a
    // picture of 16 by 32 is scaled by 50 / 32 = 1.5625, so its width becomes 25. In the last row
    // the bounds begin at x = 2, so the width is 5 and not 7.
    struct Case {
	std::string data;
	const char *format;
	int width, height;
    } cases[] = {
	    {Picture("16", "16"), nullptr, 16, 16},
	    {Picture("16", "16"), "svg -scale 2", 32, 32},
	    {Picture("16", "16"), "SVG -scale 1.25", 20, 20},
	    {Picture("16", "32"), "svg -scaletoheight 50", 25, 50},
	    {Picture("16", "32"), "svg -scaletowidth 8", 8, 16},
	    {Picture("10.2", "3.01"), "svg", 11, 4},
	    {Picture("1in", "0.5in"), "svg -dpi 50", 50, 25},
	    /* At 0 dpi the inches vanish and the content's bounds give the size. */
	    {Picture("1in", "1in"), "svg -dpi 0", 4, 4},
	    /* No size: the content's bounds give it. */
	    {"<svg><rect x=\"2\" width=\"5\" height=\"3\"/></svg>", nullptr, 5, 3},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.data + " " + (c.format ? c.format : ""));
	MatchResult r = MatchString(c.data, c.format);
	EXPECT_EQ(r.matched, c.width > 0 ? 1 : 0);
	if (c.width > 0) {
	    EXPECT_EQ(r.width, c.width);
	    EXPECT_EQ(r.height, c.height);
	}
    }
}

TEST(SvgFormat, TextThatDoesNotMatch)
{
    // One text has 4100 blanks before the tag and the other has them inside it, ahead of its
    // closing bracket. Both hold a whole picture, yet neither may match.
    std::string late(4100, ' ');
    late += Picture("16", "16");
    std::string noClose = "<svg width=\"16\" height=\"16\"" + std::string(4100, ' ')
	    + "><rect width=\"4\" height=\"4\"/></svg>";
    // The tag must be in lower case, although the format name SVG is accepted in capitals. The
    // last three texts are an element without content, one left open and a cut-off tag.
    for (const std::string &data : {late, noClose, Picture("16", "16").replace(1, 3, "SVG"),
		 std::string("<svg/>"), std::string("<svg>"), std::string("<sv")}) {
	EXPECT_EQ(MatchString(data, nullptr).matched, 0) << data.substr(0, 40);
    }
}

TEST(SvgFormat, OptionErrors)
{
    // The three scale options exclude each other, and giving the same one twice counts as a
    // conflict too. The wording for -dpi says positive, but only values below 0 are refused, as
    // the last check of the test shows.
    struct Case {
	const char *format;
	const char *message;
	const char *errorCode;
    } cases[] = {
	    {"svg -scale 2 -scaletowidth 4",
		    "only one of -scale, -scaletoheight, -scaletowidth may be given",
		    "ZQ IMAGE SVG BAD_SCALE"},
	    {"svg -scale 2 -scale 3",
		    "only one of -scale, -scaletoheight, -scaletowidth may be given",
		    "ZQ IMAGE SVG BAD_SCALE"},
	    {"svg -dpi -1", "-dpi value must be positive", "ZQ IMAGE SVG BAD_DPI"},
	    {"svg -scale 0", "-scale value must be positive", "ZQ IMAGE SVG BAD_SCALE"},
	    {"svg -scaletoheight -3", "-scaletoheight value must be positive",
		    "ZQ IMAGE SVG BAD_SCALE"},
	    {"svg -scaletowidth 0", "-scaletowidth value must be positive",
		    "ZQ IMAGE SVG BAD_SCALE"},
	    {"svg -dpi", "wrong # args: should be \"-dpi value\"", "TCL WRONGARGS"},
	    {"svg -bogus 1",
		    "bad option \"-bogus\": must be -dpi, -scale, -scaletoheight, or -scaletowidth",
		    "TCL LOOKUP INDEX option -bogus"},
	    {"svg -scale x", "expected floating-point number but got \"x\"",
		    "TCL VALUE NUMBER"},
	    {"svg -scaletowidth 1.5", "expected integer but got \"1.5\"",
		    "TCL VALUE NUMBER"},
	    {"svg {", "unmatched open brace in list", "TCL VALUE LIST BRACE"},
    };
    for (const Case &c : cases) {
	MatchResult r = MatchString(Picture("16", "16"), c.format);
	// The trace names the format string in the failures below, since the cases differ in nothing
	// else.
	SCOPED_TRACE(c.format);
	EXPECT_EQ(r.matched, 0);
	EXPECT_EQ(r.message, c.message);
	EXPECT_EQ(r.errorCode, c.errorCode);
    }
    /* Abbreviations are accepted; -dpi 0 is accepted. */
    EXPECT_EQ(MatchString(Picture("16", "16"), "svg -scaletoh 8 -dpi 0").height, 8);
}

TEST(SvgFormat, CacheServesOneReadOfTheSameSourceAndFormat)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Obj data(Picture("16", "16"));
    Obj format("svg -scale 2");
    // A separate value with the same text must find the picture, so formats are compared by their
    // text and not by pointer. The extra blank in otherText is enough to miss, even though it
    // parses to the same options.
    Obj sameText("svg -scale 2");
    Obj otherText("svg  -scale 2");
    int w, h;
    SvgRasterOptions options;

    ASSERT_EQ(zqImgFmtSVG.stringMatchProc(data.obj, format.obj, &w, &h, interp), 1);
    // Taking hands the picture over: the caller has to delete it, and the cache no longer has it,
    // so the second take below returns null.
    SvgImage *picture = SvgCacheTake(interp, data.obj, sameText.obj, &options);
    ASSERT_NE(picture, nullptr);
    EXPECT_DOUBLE_EQ(options.scale, 2.0);
    SvgDeleteImage(picture);
    EXPECT_EQ(SvgCacheTake(interp, data.obj, sameText.obj, &options), nullptr);

    // Each refused take gets a fresh match first. Otherwise null could merely mean that the cache
    // was empty.
    ASSERT_EQ(zqImgFmtSVG.stringMatchProc(data.obj, format.obj, &w, &h, interp), 1);
    EXPECT_EQ(SvgCacheTake(interp, data.obj, otherText.obj, &options), nullptr);

    ASSERT_EQ(zqImgFmtSVG.stringMatchProc(data.obj, format.obj, &w, &h, interp), 1);
    // A picture stored with a format must not serve a read without one.
    EXPECT_EQ(SvgCacheTake(interp, data.obj, nullptr, &options), nullptr);

    ASSERT_EQ(zqImgFmtSVG.stringMatchProc(data.obj, nullptr, &w, &h, interp), 1);
    // Here the format agrees, as there is none on either side, but the source is another value.
    EXPECT_EQ(SvgCacheTake(interp, format.obj, nullptr, &options), nullptr);

    ASSERT_EQ(zqImgFmtSVG.stringMatchProc(data.obj, nullptr, &w, &h, interp), 1);
    picture = SvgCacheTake(interp, data.obj, nullptr, &options);
    EXPECT_NE(picture, nullptr);
    SvgDeleteImage(picture);
}

TEST(SvgFormat, ChannelMatchReadsPastTheWindow)
{
    Tcl_Interp *interp = ZqUnitInterp();
    std::string path = testing::TempDir() + "svg_format_test.svg";
    // The picture stands at the start and 5000 blanks follow, so the file is longer than the 4100
    // bytes that keep a tag from being found in the test above.
    std::string text = Picture("12", "7") + std::string(5000, ' ');
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    Tcl_Channel chan = Tcl_OpenFileChannel(interp, path.c_str(), "r", 0);
    ASSERT_NE(chan, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(zqImgFmtSVG.fileMatchProc(chan, path.c_str(), nullptr, &w, &h,
		      interp),
	    1);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 7);
    SvgRasterOptions options;
    // For a file the channel itself identifies the source, so the picture is taken before the
    // channel is closed.
    SvgImage *picture = SvgCacheTake(interp, chan, nullptr, &options);
    EXPECT_NE(picture, nullptr);
    SvgDeleteImage(picture);
    Tcl_Close(interp, chan);
    std::remove(path.c_str());
}

TEST(SvgFormat, HugePictureOverflows)
{
    Tcl_Interp *interp = ZqUnitInterp();
    Obj data(Picture("30000", "30000"));
    int w, h;
    // Matching only reports the size and so succeeds. At 4 bytes a pixel, 30000 * 30000 needs 3.6
    // billion bytes, more than a signed 32-bit int can count, and so the read must fail.
    ASSERT_EQ(zqImgFmtSVG.stringMatchProc(data.obj, nullptr, &w, &h, interp), 1);
    /* The size check comes before the photo is touched. */
    EXPECT_EQ(zqImgFmtSVG.stringReadProc(interp, data.obj, nullptr, nullptr, 0,
		      0, w, h, 0, 0),
	    TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "image size overflow");
    // Clears the error so that the shared interpreter doesn't carry it into another test.
    Tcl_ResetResult(interp);
}
