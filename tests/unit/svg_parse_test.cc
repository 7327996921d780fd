/* Unit tests of the SVG tokenizer and parser: tags, attributes, content and
 * the element stack. */

#include <gtest/gtest.h>

#include "images/svg_internal.h"
#include "svg_test_support.h"

#include <string>
#include <vector>

namespace {

/* Records the tokenizer's callbacks as readable lines. */
struct ScanLog {
    // One entry for each callback, in call order. The prefixes "start", "end" and "text" let a
    // test compare the whole sequence as plain strings.
    std::vector<std::string> lines;

    // The callbacks are static because the tokenizer takes plain function pointers; ud carries the
    // log that Scan passes in. Here attr alternates names and values and ends with a null in a
    // name's place.
    static void Start(void *ud, const char *el, const char **attr)
    {
	std::string line = std::string("start ") + el;
	// Stepping by two keeps i on the names, so attr[i + 1] is read only after a name was found and
	// never past the closing null.
	for (int i = 0; attr[i]; i += 2) {
	    line += std::string(" ") + attr[i] + "=" + attr[i + 1];
	}
	static_cast<ScanLog *>(ud)->lines.push_back(line);
    }
    static void End(void *ud, const char *el)
    {
	static_cast<ScanLog *>(ud)->lines.push_back(std::string("end ") + el);
    }
    static void Content(void *ud, const char *s)
    {
	static_cast<ScanLog *>(ud)->lines.push_back(std::string("text ") + s);
    }
};

// Takes the text by value because the tokenizer is given a writable pointer to it. The log builds
// its own strings, so the returned lines stay valid after the text is gone.
std::vector<std::string> Scan(std::string text)
{
    ScanLog log;
    SvgXmlScan(text.data(), ScanLog::Start, ScanLog::End, ScanLog::Content, &log);
    return log.lines;
}

int CountShapes(const SvgImage *image)
{
    int n = 0;
    for (const SvgShape *s = image->shapes; s; s = s->next)
	n++;
    return n;
}

// Returns the first shape in list order with this id, or null if there is none. The result points
// into the image, so the image must outlive it.
const SvgShape *ShapeById(const SvgImage *image, const char *id)
{
    for (const SvgShape *s = image->shapes; s; s = s->next) {
	if (std::string(s->id) == id) return s;
    }
    return nullptr;
}

} // namespace

TEST(SvgTokenizer, TagsAttributesAndContent)
{
    // Each tag's raw text reaches the content callback before its start or end call. The
    // declaration and the comment give text only, and the self-closing b gives both a start and an
    // end. The space before "hi" is dropped while the one after it is kept.
    auto lines = Scan("<?xml version='1.0'?><!-- note --><a x=\"1\" y='two'>"
		      " hi <b z=unquoted w=\"3\"/></a>");
    std::vector<std::string> expected = {
	    "text ?xml version='1.0'?",
	    "text !-- note --",
	    "text a x=\"1\" y='two'",
	    "start a x=1 y=two",
	    "text hi ",
	    "text b z=unquoted w=\"3\"/",
	    /* The unquoted value is passed over: z takes the next quoted value. */
	    "start b z=3",
	    "end b",
	    "text /a",
	    "end a",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SvgTokenizer, TagEndsAtFirstGreaterThan)
{
    // The '>' inside the quotes closes the tag, so the value has no closing quote and ends where
    // the tag does, as "x". The two lines are the tag's raw text and its start call.
    auto lines = Scan("<a t=\"x>y\">");
    /* The rest, y", is content that no '<' ends: it is never handed on. */
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "start a t=x");
}

TEST(SvgParser, GroupInsideDefsLeavesStackAlone)
{
    // Both spellings are tried because a self-closing group and an open and close pair could upset
    // the stack differently: a leftover push would paint the rect blue, an extra pop would lose
    // the red.
    for (const char *inner : {"<g fill=\"blue\"/>", "<g fill=\"blue\"></g>"}) {
	auto image = ParseSvgText(SvgDoc(std::string("<g fill=\"red\"><defs>")
		+ inner + "</defs><rect width=\"4\" height=\"4\"/></g>"));
	// This has to be an ASSERT, since the lines after it dereference the first shape.
	ASSERT_EQ(CountShapes(image.get()), 1) << inner;
	EXPECT_EQ(image->shapes->fill.type, SVG_PAINT_COLOR);
	// Colours are packed with alpha in the top byte, then blue, green and red, so opaque red is
	// 0xFF0000FF and opaque blue is 0xFFFF0000.
	EXPECT_EQ(image->shapes->fill.color, 0xFF0000FFu) << inner;
    }
}

/*
 * Content of elements that only serve through references draws nothing
 * wherever they stand; like defs, they leave the attribute stack alone and
 * may still define gradients.
 */
TEST(SvgParser, NonRenderedContainersOnlyDefine)
{
    // The leading close tag has no matching open tag and must not disturb the tracking of such
    // containers. The empty marker inside the pattern must not end the pattern or keep drawing
    // switched off after it. Only "after" and "grad" are drawn; the rect in the pattern is not.
    auto image = ParseSvgText(SvgDoc(
	    "</mask><g fill=\"red\"><pattern id=\"p\"><g fill=\"blue\"><rect width=\"4\" "
	    "height=\"4\"/><svg width=\"99\" height=\"99\"/>"
	    "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"lime\"/>"
	    "</linearGradient></g><marker/></pattern>"
	    "<rect id=\"after\" width=\"4\" height=\"4\"/></g>"
	    "<rect id=\"grad\" width=\"4\" height=\"4\" fill=\"url(#g)\"/>"));
    ASSERT_EQ(CountShapes(image.get()), 2);
    // The nested svg's width of 99 must not replace the size of the outer document.
    EXPECT_FLOAT_EQ(image->width, 16.0f);
    EXPECT_EQ(ShapeById(image.get(), "after")->fill.color, 0xFF0000FFu);
    // The gradient was defined inside the pattern and is still found from outside it.
    EXPECT_EQ(ShapeById(image.get(), "grad")->fill.type, SVG_PAINT_LINEAR_GRADIENT);
}

TEST(SvgParser, OneSideTakesTheOtherFromTheViewBox)
{
    // The missing side follows the viewBox's proportions: 300 * 1 / 3 = 100 and 100 * 3 / 1 = 300,
    // whatever the box's origin. In the third case the width is 10 * 4 / 2 = 20, so the percentage
    // counts as no width. In the last, the rect spans y 2 to 8, which gives 6.
    struct Case {
	const char *svgAttrs;
	float width, height;
    } cases[] = {
	    {"width=\"300\" viewBox=\"0 0 3 1\"", 300, 100},
	    {"height=\"100\" viewBox=\"5 5 3 1\"", 300, 100},
	    {"width=\"50%\" height=\"10\" viewBox=\"0 0 4 2\"", 20, 10},
	    /* Without a viewBox the shapes give the missing side, as before. */
	    {"width=\"300\"", 300, 6},
    };
    for (const Case &c : cases) {
	auto image = ParseSvgText(std::string("<svg ") + c.svgAttrs
		+ "><rect x=\"4\" y=\"2\" width=\"8\" height=\"6\"/></svg>");
	SCOPED_TRACE(c.svgAttrs);
	EXPECT_EQ(image->width, c.width);
	EXPECT_EQ(image->height, c.height);
    }
}

TEST(SvgParser, DeepNestingSharesTheLastLevel)
{
    // 201 groups are opened and 201 closed. Where the stack has fewer levels than that, the
    // closing tags outnumber the levels actually pushed, which is what the rect after them checks.
    std::string body;
    for (int i = 0; i < 200; i++)
	body += "<g>";
    body += "<g fill=\"blue\"><rect width=\"4\" height=\"4\"/></g>";
    for (int i = 0; i < 200; i++)
	body += "</g>";
    body += "<rect id=\"after\" width=\"4\" height=\"4\"/>";
    auto image = ParseSvgText(SvgDoc(body));
    ASSERT_EQ(CountShapes(image.get()), 2);
    // Blue: the innermost group's fill applies even when that group gets no level of its own.
    EXPECT_EQ(image->shapes->fill.color, 0xFFFF0000u);
    /* Popping never goes below the root, whose fill stays black. */
    EXPECT_EQ(ShapeById(image.get(), "after")->fill.color, 0xFF000000u);
}

TEST(SvgParser, GradientReferencesAndLookup)
{
    // "geo" has no stops and borrows those of "stops" while keeping its own coordinates. "dup" is
    // defined twice, first as a radial gradient with one stop, then as a linear one with two, so
    // type and stop count show which definition was used.
    auto image = ParseSvgText(SvgDoc(
	    "<defs>"
	    "<linearGradient id=\"stops\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
	    "<stop offset=\"1\" stop-color=\"#0000ff\"/></linearGradient>"
	    "<linearGradient id=\"geo\" xlink:href=\"#stops\" x1=\"0\" y1=\"0\" "
	    "x2=\"0\" y2=\"10\" gradientUnits=\"userSpaceOnUse\"/>"
	    "<radialGradient id=\"dup\"><stop offset=\"0\" stop-color=\"red\"/>"
	    "</radialGradient>"
	    "<linearGradient id=\"dup\"><stop offset=\"0\" stop-color=\"red\"/>"
	    "<stop offset=\"0.5\" stop-color=\"lime\"/></linearGradient>"
	    "</defs>"
	    "<rect id=\"r1\" width=\"10\" height=\"10\" fill=\"url(#geo)\"/>"
	    "<rect id=\"r2\" width=\"10\" height=\"10\" fill=\"url(#missing)\"/>"
	    "<rect id=\"r3\" width=\"10\" height=\"10\" fill=\"url(#dup)\"/>"));
    const SvgShape *r1 = ShapeById(image.get(), "r1");
    ASSERT_EQ(r1->fill.type, SVG_PAINT_LINEAR_GRADIENT);
    ASSERT_EQ(r1->fill.gradient->stopCount, 2);
    EXPECT_EQ(r1->fill.gradient->stops[1].color, 0xFFFF0000u);
    /* Own geometry: y = 10 in output space is the end of the gradient. */
    const float *t = r1->fill.gradient->transform;
    EXPECT_NEAR(10.0f * t[3] + t[5], 1.0f, 1e-5f);
    // The gradient is vertical, so moving to x = 3 must not change the position along it.
    EXPECT_NEAR(3.0f * t[1] + 10.0f * t[3] + t[5], 1.0f, 1e-5f);

    // A reference to an unknown id leaves the shape unpainted instead of falling back to the black
    // default fill.
    EXPECT_EQ(ShapeById(image.get(), "r2")->fill.type, SVG_PAINT_NONE);
    const SvgShape *r3 = ShapeById(image.get(), "r3");
    // The later of the two definitions wins.
    ASSERT_EQ(r3->fill.type, SVG_PAINT_LINEAR_GRADIENT);
    EXPECT_EQ(r3->fill.gradient->stopCount, 2);
}

TEST(SvgParser, StopsAreSortedByOffset)
{
    auto image = ParseSvgText(SvgDoc(
	    "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
	    "<stop offset=\"1\" stop-color=\"blue\"/>"
	    "<stop offset=\"50%\" stop-color=\"lime\" stop-opacity=\"0.5\"/>"
	    "</linearGradient><rect width=\"4\" height=\"4\" fill=\"url(#g)\"/>"));
    const SvgGradient *g = image->shapes->fill.gradient;
    ASSERT_EQ(g->stopCount, 3);
    EXPECT_FLOAT_EQ(g->stops[1].offset, 0.5f);
    // Lime came last in the document but sorts to the middle. Its alpha is 0.5 * 255 = 127.5, cut
    // to 127 = 0x7F.
    EXPECT_EQ(g->stops[1].color, 0x7F00FF00u);
    EXPECT_EQ(g->stops[2].color, 0xFFFF0000u);
}

TEST(SvgParser, StopsOfEqualOffsetKeepDocumentOrder)
{
    /* Stops in falling order with runs of equal offsets, used through a reference. */
    const char *colors[] = {"#000001", "#000002", "#000003", "#000004", "#000005", "#000006"};
    const char *offsets[] = {"1", "0.5", "0.5", "0", "0.5", "0"};
    std::string stops;
    // The blue byte holds the stop's place in the document, counted from 1, so the order after
    // sorting can be read back from the colours.
    for (int i = 0; i < 6; i++) {
	stops += std::string("<stop offset=\"") + offsets[i] + "\" stop-color=\"" + colors[i]
		+ "\"/>";
    }
    auto image = ParseSvgText(SvgDoc("<linearGradient id=\"s\">" + stops
	    + "</linearGradient><linearGradient id=\"g\" xlink:href=\"#s\"/>"
	      "<rect width=\"4\" height=\"4\" fill=\"url(#g)\"/>"
	      "<rect width=\"4\" height=\"4\" fill=\"url(#s)\"/>"));
    /* Sorted by offset, ties in document order: 4 6 | 2 3 5 | 1 (blue byte). */
    const std::uint32_t expected[] = {4, 6, 2, 3, 5, 1};
    // Covers both rects: the first gets its stops through the reference, the second directly, and
    // both must show the same order.
    for (const SvgShape *shape = image->shapes; shape; shape = shape->next) {
	const SvgGradient *g = shape->fill.gradient;
	ASSERT_EQ(g->stopCount, 6);
	for (int i = 0; i < 6; i++) {
	    EXPECT_EQ(g->stops[i].color, 0xFF000000u | (expected[i] << 16)) << i;
	}
    }
}

TEST(SvgParser, ViewBoxScalesCoordinatesAndStrokes)
{
    // A 20 unit viewBox on 10 pixels scales by 0.5: x = 4 becomes 2 and the stroke 2 becomes 1.
    // With the box starting at x = 2, the result is (4 - 2) * 0.5 = 1. In the last case the stroke
    // does not widen the bounds: the width is 8, not 10.
    struct Case {
	const char *svgAttrs;
	float width, height, x1, strokeWidth;
    } cases[] = {
	    {"width=\"10\" height=\"10\"", 10, 10, 4, 2},
	    {"width=\"10\" height=\"10\" viewBox=\"0 0 20 20\"", 10, 10, 2, 1},
	    {"width=\"10\" height=\"10\" viewBox=\"2,0,20,20\"", 10, 10, 1, 1},
	    /* No size: the shapes' bounds give it and move them to 0. */
	    {"", 8, 6, 0, 2},
    };
    for (const Case &c : cases) {
	auto image = ParseSvgText(std::string("<svg ") + c.svgAttrs
		+ "><rect x=\"4\" y=\"2\" width=\"8\" height=\"6\" stroke=\"red\" "
		  "stroke-width=\"2\"/></svg>");
	SCOPED_TRACE(c.svgAttrs);
	EXPECT_FLOAT_EQ(image->width, c.width);
	EXPECT_FLOAT_EQ(image->height, c.height);
	EXPECT_FLOAT_EQ(image->shapes->paths->points[0], c.x1);
	EXPECT_FLOAT_EQ(image->shapes->strokeWidth, c.strokeWidth);
    }
}

TEST(SvgParser, AspectRatioFitsAndCentresUnlessNone)
{
    // Fitting scales by min(20 / 10, 10 / 10) = 1 and leaves 10 spare across: centred, the corner
    // lands at 10 + 5 = 15, and with xMax at 10 + 10 = 20. "none" scales x by 2 and y by 1.
    // "slice" takes the larger scale, 2, for both, giving (20, 20).
    struct Case {
	const char *aspect;
	float x, y; /* where the viewBox's corner (10, 10) lands */
    } cases[] = {
	    {"", 15, 10},
	    {"preserveAspectRatio=\"none\"", 20, 10},
	    {"preserveAspectRatio=\"xMidYMid meet\"", 15, 10},
	    {"preserveAspectRatio=\"xMaxYMax meet\"", 20, 10},
	    {"preserveAspectRatio=\"xMinYMin slice\"", 20, 20},
    };
    for (const Case &c : cases) {
	auto image = ParseSvgText(std::string(
					  "<svg width=\"20\" height=\"10\" viewBox=\"0 0 10 10\" ")
		+ c.aspect + "><line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\" "
			     "stroke=\"red\"/></svg>");
	SCOPED_TRACE(c.aspect);
	const SvgPath *path = image->shapes->paths;
	// A line is stored as one cubic of four points, so indices 6 and 7 hold its end.
	EXPECT_FLOAT_EQ(path->points[6], c.x);
	EXPECT_FLOAT_EQ(path->points[7], c.y);
    }
}

TEST(SvgParser, CurveBoundsAreExact)
{
    auto image = ParseSvgText(SvgDoc("<path d=\"M0 0 C0 10 10 10 10 0\"/>"));
    const float *b = image->shapes->paths->bounds;
    EXPECT_FLOAT_EQ(b[0], 0.0f);
    EXPECT_FLOAT_EQ(b[1], 0.0f);
    EXPECT_FLOAT_EQ(b[2], 10.0f);
    // Here y(t) = 30t(1 - t), which peaks at t = 0.5 with 7.5. A box around the control points
    // would give 10.
    EXPECT_NEAR(b[3], 7.5f, 1e-5f);
}

TEST(SvgParser, VisibilityInheritanceAndNestedOpacities)
{
    auto image = ParseSvgText(SvgDoc(
	    "<g display=\"none\"><rect id=\"a\" display=\"inline\" width=\"2\" "
	    "height=\"2\"/></g>"
	    "<g visibility=\"hidden\"><rect id=\"b\" visibility=\"visible\" "
	    "width=\"2\" height=\"2\"/><rect id=\"c\" width=\"2\" height=\"2\"/></g>"
	    "<g opacity=\"0.5\"><rect id=\"d\" opacity=\"1\" width=\"2\" "
	    "height=\"2\"/></g>"));
    // A child cannot undo display="none" on its group, but it can override an inherited
    // visibility. Hidden shapes stay in the list with the flag cleared.
    EXPECT_EQ(ShapeById(image.get(), "a")->flags & SVG_FLAGS_VISIBLE, 0);
    EXPECT_EQ(ShapeById(image.get(), "b")->flags & SVG_FLAGS_VISIBLE, 1);
    EXPECT_EQ(ShapeById(image.get(), "c")->flags & SVG_FLAGS_VISIBLE, 0);
    // Opacities multiply down the tree, 0.5 * 1, so the child's own value does not replace the
    // group's.
    EXPECT_FLOAT_EQ(ShapeById(image.get(), "d")->opacity, 0.5f);
}

TEST(SvgParser, TransformsApplyToPointsAndStrokeWidth)
{
    auto image = ParseSvgText(SvgDoc("<g transform=\"translate(10 0)\">"
				     "<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" stroke-width=\"3\" "
				     "transform=\"scale(2)\"/></g>",
	    40, 40));
    const SvgShape *s = image->shapes;
    // The rect's own transform applies first: 1 * 2 + 10 = 12. The opposite order would give (1 +
    // 10) * 2 = 22.
    EXPECT_FLOAT_EQ(s->paths->points[0], 12.0f);
    EXPECT_FLOAT_EQ(s->paths->points[1], 2.0f);
    // Only the scale affects the width, 3 * 2 = 6; the translation does not.
    EXPECT_FLOAT_EQ(s->strokeWidth, 6.0f);
}

TEST(SvgParser, NonSvgTextGivesEmptyPicture)
{
    // Text without tags is not an error: the result is an image with no shapes and zero width, not
    // null.
    auto image = ParseSvgText("just some text without tags");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->shapes, nullptr);
    EXPECT_FLOAT_EQ(image->width, 0.0f);
}

TEST(SvgParser, BoundingBoxGradientFollowsTheShape)
{
    /* The default linear gradient runs left to right across the shape's
     * own box, which the transform moves. */
    auto image = ParseSvgText(SvgDoc(
	    "<linearGradient id=\"g\"><stop offset=\"0\"/><stop offset=\"1\"/>"
	    "</linearGradient><circle cx=\"15\" cy=\"5\" r=\"5\" fill=\"url(#g)\" "
	    "transform=\"translate(5 0) scale(1 2)\"/>",
	    40, 40));
    const SvgShape *s = image->shapes;
    ASSERT_EQ(s->fill.type, SVG_PAINT_LINEAR_GRADIENT);
    const float *t = s->fill.gradient->transform;
    // The circle's box spans x 10 to 20 and y 0 to 10, which the transform turns into 15 to 25 and
    // 0 to 20. The position along the gradient must therefore be 0 at x = 15 and 1 at x = 25 at
    // any height.
    for (float y : {0.0f, 10.0f, 20.0f}) {
	EXPECT_NEAR(15.0f * t[1] + y * t[3] + t[5], 0.0f, 1e-4f);
	EXPECT_NEAR(25.0f * t[1] + y * t[3] + t[5], 1.0f, 1e-4f);
    }
}

TEST(SvgParser, BoundingBoxGradientNumbersAreFractions)
{
    /* The curve's exact box is 0..7.5 high (its control points reach 10);
     * y2 = 1 and y2 = 100% both mean the bottom of that box. */
    for (const char *y2 : {"1", "100%"}) {
	auto image = ParseSvgText(SvgDoc(std::string(
						 "<linearGradient id=\"g\" x2=\"0\" y2=\"")
		+ y2 + "\"><stop "
		       "offset=\"0\"/><stop offset=\"1\"/></linearGradient>"
		       "<path d=\"M0 0 C0 10 10 10 10 0\" fill=\"url(#g)\"/>"));
	const float *t = image->shapes->fill.gradient->transform;
	// With x2 = 0 the gradient is vertical, so x = 3 has no influence. If the box took in the
	// control points, y = 7.5 would give only 0.75.
	EXPECT_NEAR(3.0f * t[1] + 7.5f * t[3] + t[5], 1.0f, 1e-4f) << y2;
	EXPECT_NEAR(3.0f * t[1] + 0.0f * t[3] + t[5], 0.0f, 1e-4f) << y2;
    }
}
