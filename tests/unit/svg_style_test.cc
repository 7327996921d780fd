/* Unit tests of SVG style values: colours, numbers in any locale,
 * coordinates and units. */

#include <gtest/gtest.h>

#include "images/svg_internal.h"
#include "svg_test_support.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks how SVG text becomes colours, numbers, lengths, transforms, paints and stroke settings.
// The value tests hand short strings straight to the parsing functions, while the style tests wrap
// elements in a whole document, parse it and read fields of the resulting shapes. Shapes form a
// linked list, which the helpers walk either by id or to its last member. Colours are packed with
// red in the lowest byte, and a paint read from a shape also carries its opacity in the top byte.
const SvgShape *ShapeById(const SvgImage *image, const char *id)
{
    for (const SvgShape *s = image->shapes; s; s = s->next) {
	if (std::string(s->id) == id) return s;
    }
    return nullptr;
}

/* The fill colour (0xAABBGGRR) of a rect with the given attributes. */
std::uint32_t FillOf(const std::string &prelude, const std::string &attrs)
{
    // The rect follows the prelude, so it is the last shape in the list even if the prelude draws
    // shapes of its own.
    auto image = ParseSvgText(SvgDoc(prelude + "<rect width=\"4\" height=\"4\" "
	    + attrs + "/>"));
    const SvgShape *s = image->shapes;
    while (s && s->next)
	s = s->next;
    EXPECT_NE(s, nullptr);
    // A missing shape or a fill that is not a plain colour gives a marker value that no test
    // expects, so the caller's comparison fails too.
    if (!s || s->fill.type != SVG_PAINT_COLOR) return 0xDEADBEEFu;
    return s->fill.color;
}

// Maps (x, y) through t and expects (ex, ey). The tolerance takes up float rounding, such as that
// of the sine and cosine behind a rotation.
void ExpectPoint(const float *t, float x, float y, float ex, float ey)
{
    float dx, dy;
    SvgXformPoint(&dx, &dy, x, y, t);
    EXPECT_NEAR(dx, ex, 1e-4f);
    EXPECT_NEAR(dy, ey, 1e-4f);
}

} // namespace

TEST(SvgValues, Colors)
{
    // Red ends up in the low byte, so #123456 becomes 0x563412. Components are clamped (300
    // becomes 255) and percentages rounded: 10.5% of 255 is 26.775, giving 27. Text that does not
    // parse gives the grey 0x808080, which 50% also yields, from 127.5 rounded up. Names must
    // match in case.
    struct Case {
	const char *text;
	std::uint32_t color;
    } cases[] = {
	    {"#f00", 0x0000FFu},
	    {"#ff0000", 0x0000FFu},
	    {"#123456", 0x563412u},
	    {"#xyz", 0x808080u},
	    {"#ff00", 0x808080u},
	    {"  #00f", 0xFF0000u},
	    {"rgb(255,0,0)", 0x0000FFu},
	    {"rgb(255, 300, 1)", 0x01FFFFu},
	    {"rgb(100%, 0%, 0%)", 0x0000FFu},
	    {"rgb(50%,50%,50%)", 0x808080u},
	    {"rgb(+10.5%, 0%, 0%)", 27u},
	    {"rgb(1 2 3)", 0x808080u},
	    {"rgb(50.%, 0%, 0%)", 0x808080u},
	    {"rgb(10%, 0%, 0%", 0x808080u},
	    {"red", 0x0000FFu},
	    {"lightslategrey", 0x998877u},
	    {"Red", 0x808080u},
	    {"nosuchcolour", 0x808080u},
    };
    for (const Case &c : cases) {
	EXPECT_EQ(SvgParseColor(c.text), c.color) << c.text;
    }
}

TEST(SvgValues, ColorTableOrder)
{
    // Ten common names come first, outside the alphabetical order that the other 137 entries keep.
    const char *first[] = {"red", "green", "blue", "yellow", "cyan", "magenta",
	    "black", "grey", "gray", "white"};
    for (int i = 0; i < 10; i++)
	EXPECT_STREQ(nsvg__colors[i].name, first[i]);
    EXPECT_STREQ(nsvg__colors[10].name, "aliceblue");
    EXPECT_STREQ(nsvg__colors[146].name, "yellowgreen");
    // Starts at 11 because entry 10 is the first of the sorted part and has no sorted neighbour
    // before it. The strict comparison also rules out duplicates.
    for (int i = 11; i < 147; i++) {
	EXPECT_LT(std::strcmp(nsvg__colors[i - 1].name, nsvg__colors[i].name), 0)
		<< nsvg__colors[i].name;
    }
    EXPECT_EQ(nsvg__colors[1].color, 0x008000u);
}

TEST(SvgValues, NumbersIgnoreTheLocale)
{
    // A token ends at the first character that cannot continue the number, so 10-5 yields 10 and
    // leaves the minus sign for the next number. A lone sign is a token worth 0.
    struct Case {
	const char *text;
	const char *token;
	double value;
    } cases[] = {
	    {"1.5e2x", "1.5e2", 150.0},
	    {"-.25,", "-.25", -0.25},
	    {"+3E-1 ", "+3E-1", 0.3},
	    {"10-5", "10", 10.0},
	    {"-", "-", 0.0},
	    {"7.", "7.", 7.0},
    };
    for (const Case &c : cases) {
	char it[64];
	SvgParseNumber(c.text, it, sizeof(it));
	EXPECT_STREQ(it, c.token);
	EXPECT_DOUBLE_EQ(SvgAtof(it), c.value) << c.text;
    }
    // The buffer keeps 63 digits and the terminator, but the returned pointer is past all 100
    // digits, so a caller does not read the rest as a second number.
    std::string longNumber(100, '1');
    char it[64];
    const char *end = SvgParseNumber(longNumber.c_str(), it, sizeof(it));
    EXPECT_EQ(std::strlen(it), 63u);
    EXPECT_EQ(*end, '\0');
}

TEST(SvgValues, CoordinatesAndUnits)
{
    auto p = std::make_unique<SvgParser>();
    p->dpi = 96.0f;
    p->attrib[0].fontSize = 10.0f;
    // The last two arguments of the call are the origin and length that percentages refer to: 50%
    // is 10 + 0.5 * 100 = 60. One ex is 0.52 of the font size. A unit is recognised by its
    // beginning, so 3inch is 3 * 96 = 288, and an unknown unit counts as pixels.
    struct Case {
	const char *text;
	float pixels;
    } cases[] = {
	    {"12", 12},
	    {"12px", 12},
	    {"1in", 96},
	    {"72pt", 96},
	    {"6pc", 96},
	    {"25.4mm", 96},
	    {"2.54cm", 96},
	    {"2em", 20},
	    {"1ex", 5.2f},
	    {"50%", 10 + 50},
	    {"50 %", 60},
	    {"3inch", 288},
	    {"x", 0},
	    {"4 qq", 4},
    };
    for (const Case &c : cases) {
	EXPECT_NEAR(SvgParseCoordinate(p.get(), c.text, 10.0f, 100.0f), c.pixels,
		1e-3f)
		<< c.text;
    }
}

TEST(SvgValues, Transforms)
{
    float t[6];
    SvgParseTransform(t, "translate(5)");
    ExpectPoint(t, 0, 0, 5, 0);
    SvgParseTransform(t, "scale(2)");
    ExpectPoint(t, 1, 3, 2, 6);
    // Relative to the centre (5, 5) the point is (5, 0); a quarter turn makes it (0, 5), and
    // adding the centre back gives (5, 10).
    SvgParseTransform(t, "rotate(90 5 5)");
    ExpectPoint(t, 10, 5, 5, 10);
    // A wrong number of arguments makes the item count for nothing, so the point stays where it
    // is.
    SvgParseTransform(t, "translate(1 2 3)");
    ExpectPoint(t, 1, 1, 1, 1);
    /* The rightmost item acts first: scale, then move. */
    SvgParseTransform(t, "translate(10,0) scale(2)");
    // Scaling gives (2, 2) and the move then (12, 2); the opposite order would give (22, 2).
    ExpectPoint(t, 1, 1, 12, 2);
    SvgParseTransform(t, "matrix(1 0 0 1 3 4) skewX(45)");
    ExpectPoint(t, 0, 1, 4, 5);
    SvgParseTransform(t, "skewY(45)");
    ExpectPoint(t, 1, 0, 1, 1);
    // Neither the matrix with three numbers nor the scale without its closing bracket has an
    // effect.
    SvgParseTransform(t, "matrix(1 2 3) scale(3");
    ExpectPoint(t, 1, 1, 1, 1);
}

TEST(SvgStyle, PaintsFromAttributesAndStyles)
{
    EXPECT_EQ(FillOf("", "style=\"fill : red ; stroke:blue;\""), 0xFF0000FFu);
    // Between a style attribute and a presentation attribute the one written later wins, as this
    // pair shows in both orders.
    EXPECT_EQ(FillOf("", "style=\"fill:red\" fill=\"blue\""), 0xFFFF0000u);
    EXPECT_EQ(FillOf("", "fill=\"blue\" style=\"fill:red\""), 0xFF0000FFu);
    // Opacity is cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. The colour is the default
    // black.
    EXPECT_EQ(FillOf("", "fill-opacity=\"0.5\""), 0x7F000000u);

    // A gradient reference is accepted with or without the # sign.
    auto image = ParseSvgText(SvgDoc(
	    "<linearGradient id=\"g1\"><stop offset=\"0\"/></linearGradient>"
	    "<rect id=\"a\" width=\"4\" height=\"4\" fill=\"url(#g1)\"/>"
	    "<rect id=\"b\" width=\"4\" height=\"4\" fill=\"url(g1)\"/>"
	    "<rect id=\"c\" width=\"4\" height=\"4\" style=\"stroke:blue\"/>"));
    EXPECT_STREQ(ShapeById(image.get(), "a")->fillGradientId, "g1");
    EXPECT_STREQ(ShapeById(image.get(), "b")->fillGradientId, "g1");
    EXPECT_EQ(ShapeById(image.get(), "b")->fill.type, SVG_PAINT_LINEAR_GRADIENT);
    EXPECT_EQ(ShapeById(image.get(), "c")->stroke.color, 0xFFFF0000u);
}

TEST(SvgStyle, ClassRules)
{
    // The rule for .c names its own class, so applying it must not go round in a circle.
    const std::string rules = "<style>.a { fill: red } .a { fill: blue }"
			      " .b, rect.x { fill: lime; stroke: blue } .c { class: c; fill: red }"
			      "</style>";
    // The first of the two .a rules decides, hence red. With several classes the last one listed
    // wins, and a class attribute competes with fill by position.
    EXPECT_EQ(FillOf(rules, "class=\"a\""), 0xFF0000FFu);
    EXPECT_EQ(FillOf(rules, "class=\"a b\""), 0xFF00FF00u);
    EXPECT_EQ(FillOf(rules, "class=\"b a\""), 0xFF0000FFu);
    EXPECT_EQ(FillOf(rules, "fill=\"blue\" class=\"a\""), 0xFF0000FFu);
    EXPECT_EQ(FillOf(rules, "class=\"a\" fill=\"blue\""), 0xFFFF0000u);
    EXPECT_EQ(FillOf(rules, "class=\"c\""), 0xFF0000FFu);
    /* A rule only reaches the elements after its style element. */
    EXPECT_EQ(FillOf("", "class=\"a\""), 0xFF000000u);
    EXPECT_EQ(FillOf("<style><![CDATA[ .k { fill: lime } ]]></style>",
		      "class=\"k\""),
	    0xFF00FF00u);
    EXPECT_EQ(FillOf("<style><!-- .k { fill: lime } --></style>",
		      "class=\"k\""),
	    0xFF00FF00u);
    EXPECT_EQ(FillOf("<defs><style>.k { fill: lime }</style></defs>",
		      "class=\"k\""),
	    0xFF00FF00u);
}

TEST(SvgStyle, DashArrays)
{
    // Dashes that add up to 0 count as none, at most eight are kept, and a negative length loses
    // its sign.
    struct Case {
	const char *value;
	int count;
	float first;
    } cases[] = {
	    {"4", 1, 4},
	    {"0 0", 0, 0},
	    {"none", 0, 0},
	    {"", 0, 0},
	    {"1,2 3 4 5 6 7 8 9 10", 8, 1},
	    {"-3, 1", 2, 3},
    };
    for (const Case &c : cases) {
	auto image = ParseSvgText(SvgDoc(std::string("<rect width=\"4\" "
						     "height=\"4\" stroke-dasharray=\"")
		+ c.value + "\"/>"));
	EXPECT_EQ(image->shapes->dashCount, c.count) << c.value;
	if (c.count) {
	    EXPECT_FLOAT_EQ(image->shapes->strokeDashArray[0], c.first);
	}
    }
}

TEST(SvgStyle, KeywordsAndNumbers)
{
    // Paint order packs three two-bit codes, first painted lowest, with fill 0, markers 1 and
    // stroke 2: stroke, fill, markers is 2 + 0 * 4 + 1 * 16 = 18. A lone keyword leaves the
    // default 24. Opacity is clamped to 0..1 and a negative miter limit to 0.
    struct Case {
	const char *attrs;
	std::uint8_t paintOrder, join, cap, rule;
	float opacity, miter;
    } cases[] = {
	    {"paint-order=\"stroke\"", 24, 0, 0, 0, 1, 4},
	    {"paint-order=\"stroke fill markers\" stroke-linejoin=\"round\"",
		    18, 1, 0, 0, 1, 4},
	    {"paint-order=\"markers stroke fill\" stroke-linecap=\"square\"",
		    9, 0, 2, 0, 1, 4},
	    {"opacity=\"1.5\" stroke-linejoin=\"bevel\" fill-rule=\"evenodd\"",
		    24, 2, 0, 1, 1, 4},
	    {"opacity=\"-1\" stroke-linecap=\"round\" stroke-miterlimit=\"-2\"",
		    24, 0, 1, 0, 0, 0},
	    {"opacity=\"50%\" stroke-linecap=\"bogus\" stroke-miterlimit=\"2\"",
		    24, 0, 0, 0, 1, 2},
    };
    for (const Case &c : cases) {
	auto image = ParseSvgText(SvgDoc(std::string("<rect width=\"4\" "
						     "height=\"4\" ")
		+ c.attrs + "/>"));
	const SvgShape *s = image->shapes;
	SCOPED_TRACE(c.attrs);
	EXPECT_EQ(s->paintOrder, c.paintOrder);
	EXPECT_EQ(s->strokeLineJoin, c.join);
	EXPECT_EQ(s->strokeLineCap, c.cap);
	EXPECT_EQ(s->fillRule, c.rule);
	EXPECT_FLOAT_EQ(s->opacity, c.opacity);
	EXPECT_FLOAT_EQ(s->miterLimit, c.miter);
    }
}
