/* The word parsers, screen distances without a window and index values. */

#include <gtest/gtest.h>

#include "zq.h"
#include "core/distance.h"
#include "value_objs.h"
#include "unit_support.h"

#include <climits>
#include <string>

namespace {

// Reads the message left in the shared interpreter, so it must be called before another call
// replaces that result.
std::string Result()
{
    return Tcl_GetString(Tcl_GetObjResult(ZqUnitInterp()));
}

std::string ErrorCode()
{
    // The code sits in the return options dictionary. The dictionary and the key start with a
    // reference count of 0, so each is given a reference here that is dropped again below.
    Tcl_Obj *options = Tcl_GetReturnOptions(ZqUnitInterp(), TCL_ERROR);
    Tcl_IncrRefCount(options);
    Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj *code = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &code);
    // The code belongs to the dictionary, so its text is copied before the dictionary is released.
    // A missing key leaves the pointer null and gives an empty string.
    std::string text = code ? Tcl_GetString(code) : "";
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return text;
}

/* A value holding one reference for the length of a test. */
struct Value {
    // A new value has a count of 0; taking a reference keeps library calls that take and drop
    // their own from freeing it in mid-test.
    explicit Value(const char *text)
	: obj(Tcl_NewStringObj(text, -1)) { Tcl_IncrRefCount(obj); }
    ~Value() { Tcl_DecrRefCount(obj); }
    Tcl_Obj *obj;
};

// The expected value is an int so that one table type serves both the enum parsers and those that
// write an int.
struct WordCase {
    const char *text;
    int expected; /* -2: rejected. */
};

// Differs from -1, which CheckWords stores in the output beforehand to see whether a failed parse
// wrote to it.
constexpr int kRejected = -2;

// T is the type the parser writes, an enum or an int, and has to be named by the caller because it
// can't be deduced from the arguments.
template <typename T, typename Parser>
void CheckWords(const char *kind, Parser parse, std::initializer_list<WordCase> cases)
{
    for (const WordCase &c : cases) {
	T value = static_cast<T>(-1);
	int code = parse(ZqUnitInterp(), c.text, &value);
	if (c.expected == kRejected) {
	    EXPECT_EQ(code, TCL_ERROR) << kind << " \"" << c.text << "\"";
	    EXPECT_EQ(static_cast<int>(value), -1) << "left alone on failure";
	} else {
	    EXPECT_EQ(code, TCL_OK) << kind << " \"" << c.text << "\"";
	    EXPECT_EQ(static_cast<int>(value), c.expected) << kind << " \"" << c.text << "\"";
	}
    }
}

} // namespace

// Words are case-sensitive and may be shortened, as "ce" for "center". A full word wins over
// longer ones it begins, so "n" is accepted although "ne" and "nw" start with it, while "nor"
// begins no word.
TEST(ValueParsers, AnchorWords)
{
    CheckWords<Zq_Anchor>("anchor", Zq_GetAnchor, {
							  {"n", ZQ_ANCHOR_N},
							  {"ne", ZQ_ANCHOR_NE},
							  {"e", ZQ_ANCHOR_E},
							  {"se", ZQ_ANCHOR_SE},
							  {"s", ZQ_ANCHOR_S},
							  {"sw", ZQ_ANCHOR_SW},
							  {"w", ZQ_ANCHOR_W},
							  {"nw", ZQ_ANCHOR_NW},
							  {"c", ZQ_ANCHOR_CENTER},
							  {"ce", ZQ_ANCHOR_CENTER},
							  {"center", ZQ_ANCHOR_CENTER},
							  {"nor", kRejected},
							  {"North", kRejected},
							  {"Center", kRejected},
							  {"", kRejected},
							  {"centers", kRejected},
							  {"cx", kRejected},
							  {"nn", kRejected},
						  });
    Zq_Anchor anchor;
    // The table above checks only codes and values, so one failing call is repeated here to check
    // its message and error code.
    Zq_GetAnchor(ZqUnitInterp(), "nor", &anchor);
    EXPECT_EQ(Result(), "bad anchor \"nor\": must be n, ne, e, se, s, sw, w, nw, or center");
    EXPECT_EQ(ErrorCode(), "ZQ VALUE ANCHOR");
}

// A single letter is enough where just one word of the kind starts with it. Text that runs past a
// full word, such as "lefty" or "butts", is rejected, and so is the empty string, though it is a
// prefix of every word.
TEST(ValueParsers, JustifyJoinAndCapWords)
{
    CheckWords<Zq_Justify>("justify", Zq_GetJustify, {
							     {"l", ZQ_JUSTIFY_LEFT},
							     {"left", ZQ_JUSTIFY_LEFT},
							     {"r", ZQ_JUSTIFY_RIGHT},
							     {"right", ZQ_JUSTIFY_RIGHT},
							     {"c", ZQ_JUSTIFY_CENTER},
							     {"cent", ZQ_JUSTIFY_CENTER},
							     {"", kRejected},
							     {"Left", kRejected},
							     {"lefty", kRejected},
							     {"middle", kRejected},
						     });
    CheckWords<int>("join", Zq_GetJoinStyle, {
						     {"b", JoinBevel},
						     {"bevel", JoinBevel},
						     {"m", JoinMiter},
						     {"miter", JoinMiter},
						     {"r", JoinRound},
						     {"round", JoinRound},
						     {"", kRejected},
						     {"mitre", kRejected},
						     {"x", kRejected},
					     });
    CheckWords<int>("cap", Zq_GetCapStyle, {
						   {"b", CapButt},
						   {"butt", CapButt},
						   {"p", CapProjecting},
						   {"projecting", CapProjecting},
						   {"ro", CapRound},
						   {"", kRejected},
						   {"butts", kRejected},
						   {"square", kRejected},
					   });
    // The last word of the error code tells which kind of word was wrong, while the message quotes
    // the text and lists the full words.
    Zq_Justify justify;
    EXPECT_EQ(Zq_GetJustify(ZqUnitInterp(), "x", &justify), TCL_ERROR);
    EXPECT_EQ(Result(), "bad justification \"x\": must be left, right, or center");
    EXPECT_EQ(ErrorCode(), "ZQ VALUE JUSTIFY");
    int style;
    Zq_GetJoinStyle(ZqUnitInterp(), "", &style);
    EXPECT_EQ(Result(), "bad join style \"\": must be bevel, miter, or round");
    EXPECT_EQ(ErrorCode(), "ZQ VALUE JOIN");
    Zq_GetCapStyle(ZqUnitInterp(), "square", &style);
    EXPECT_EQ(Result(), "bad cap style \"square\": must be butt, projecting, or round");
    EXPECT_EQ(ErrorCode(), "ZQ VALUE CAP");
}

// The value versions must accept the same short forms and leave the same messages as the string
// parsers, so callers can't tell which one was used.
TEST(ValueParsers, WordsFromValuesUseTheIndexLookup)
{
    Value c("c"), l("l"), bad("middle");
    Zq_Anchor anchor;
    Zq_Justify justify;
    ASSERT_EQ(Zq_GetAnchorFromObj(ZqUnitInterp(), c.obj, &anchor), TCL_OK);
    EXPECT_EQ(anchor, ZQ_ANCHOR_CENTER);
    ASSERT_EQ(Zq_GetJustifyFromObj(ZqUnitInterp(), l.obj, &justify), TCL_OK);
    EXPECT_EQ(justify, ZQ_JUSTIFY_LEFT);
    EXPECT_EQ(Zq_GetJustifyFromObj(ZqUnitInterp(), bad.obj, &justify), TCL_ERROR);
    EXPECT_EQ(Result(), "bad justification \"middle\": must be left, right, or center");
    EXPECT_EQ(Zq_GetAnchorFromObj(ZqUnitInterp(), bad.obj, &anchor), TCL_ERROR);
    EXPECT_EQ(Result(), "bad anchor \"middle\": must be n, ne, e, se, s, sw, w, nw, or center");
}

// The null members have an empty name, while a number outside the named members gives an "unknown"
// text instead of a null pointer.
TEST(ValueParsers, NamesOfValues)
{
    EXPECT_STREQ(Zq_NameOfAnchor(ZQ_ANCHOR_NULL), "");
    EXPECT_STREQ(Zq_NameOfAnchor(ZQ_ANCHOR_SW), "sw");
    EXPECT_STREQ(Zq_NameOfAnchor(ZQ_ANCHOR_CENTER), "center");
    EXPECT_STREQ(Zq_NameOfAnchor(static_cast<Zq_Anchor>(9)), "unknown anchor position");
    EXPECT_STREQ(Zq_NameOfJustify(ZQ_JUSTIFY_NULL), "");
    EXPECT_STREQ(Zq_NameOfJustify(ZQ_JUSTIFY_RIGHT), "right");
    EXPECT_STREQ(Zq_NameOfJustify(static_cast<Zq_Justify>(3)), "unknown justification style");
    EXPECT_STREQ(Zq_NameOfJoinStyle(JoinBevel), "bevel");
    EXPECT_STREQ(Zq_NameOfJoinStyle(3), "unknown join style");
    EXPECT_STREQ(Zq_NameOfCapStyle(CapProjecting), "projecting");
    // CapNotLast is a valid X cap style, but it isn't among the words the parser accepts and so
    // has no name here.
    EXPECT_STREQ(Zq_NameOfCapStyle(CapNotLast), "unknown cap style");
}

/* Distances that need no window: plain numbers in pixels, units in mm. */
TEST(ScreenDistances, WithoutAWindow)
{
    // Halves round away from zero: -2.5 gives -3, where adding 0.5 and truncating would give -2.
    // The last two rows lie just outside the int range but round back to its limits, so they must
    // be accepted.
    struct {
	const char *text;
	int pixels;
    } rounding[] = {
	    {"2.5", 3},
	    {"-2.5", -3},
	    {"2.49", 2},
	    {" 7 ", 7},
	    {"0x10", 16},
	    {"2147483647.4", INT_MAX},
	    {"-2147483648.4", INT_MIN},
    };
    for (const auto &c : rounding) {
	int pixels = 0;
	EXPECT_EQ(Zq_GetPixels(ZqUnitInterp(), nullptr, c.text, &pixels), TCL_OK) << c.text;
	EXPECT_EQ(pixels, c.pixels) << c.text;
    }
    // An inch is 25.4 mm and 72 points, so "72p" and "1i" agree. Blanks may stand before the
    // number, between number and unit, and at the end.
    struct {
	const char *text;
	double mm;
    } mm[] = {
	    {"72p", 25.4},
	    {"1i", 25.4},
	    {"2c  ", 20.0},
	    {"3m", 3.0},
	    {" 1.5 c", 15.0},
    };
    for (const auto &c : mm) {
	double value = 0.0;
	EXPECT_EQ(Zq_GetScreenMM(ZqUnitInterp(), nullptr, c.text, &value), TCL_OK) << c.text;
	EXPECT_DOUBLE_EQ(value, c.mm) << c.text;
    }
    // A plain number counts pixels, and turning those into millimetres needs the screen's
    // resolution. Turning a centimetre into pixels fails for the same reason, with a different
    // error code.
    double value = 0.0;
    EXPECT_EQ(Zq_GetScreenMM(ZqUnitInterp(), nullptr, "100", &value), TCL_ERROR);
    EXPECT_EQ(Result(), "bad screen");
    EXPECT_EQ(ErrorCode(), "ZQ VALUE SCREEN_DISTANCE");
    EXPECT_EQ(ZqGetDoublePixels(ZqUnitInterp(), nullptr, "1c", &value), TCL_ERROR);
    EXPECT_EQ(Result(), "bad screen");
    EXPECT_EQ(ErrorCode(), "ZQ VALUE FRACTIONAL_PIXELS");
    // A null interpreter is accepted. The number is already in pixels, so it comes back unrounded,
    // and 2.25 is exact in binary, which allows the plain comparison.
    EXPECT_EQ(ZqGetDoublePixels(nullptr, nullptr, "2.25", &value), TCL_OK);
    EXPECT_EQ(value, 2.25);
}

/* Bad texts, and distances beyond an int or not finite. */
TEST(ScreenDistances, Rejected)
{
    // "2147483647.5" rounds to 2147483648, one above INT_MAX, in contrast to the ".4" accepted
    // earlier. "4294967295" would become -1 if it were cut to 32 bits, and "1e400" is too large
    // for a double.
    const char *bad[] = {
	    "",
	    "c",
	    " c",
	    "2x",
	    "1cc",
	    "x1c",
	    "NaN",
	    "Inf",
	    "-Inf",
	    "1e300",
	    "2147483647.5",
	    "-2147483648.5",
	    "2147483648",
	    "4294967295",
	    "Infc",
	    "1e400",
    };
    for (const char *text : bad) {
	// An arbitrary start value that shows whether a failing call wrote to the output.
	int pixels = 12345;
	EXPECT_EQ(Zq_GetPixels(ZqUnitInterp(), nullptr, text, &pixels), TCL_ERROR) << text;
	EXPECT_EQ(pixels, 12345) << text;
	// "Infc" has a unit, and a unit without a window has a failure message of its own, so only the
	// code and the untouched output are checked for it.
	if (std::string(text) != "Infc") {
	    EXPECT_EQ(Result(), "expected screen distance but got \"" + std::string(text) + "\"");
	    EXPECT_EQ(ErrorCode(), "ZQ VALUE PIXELS");
	}
    }
    // "1e308c" is a finite number, but a centimetre is 10 mm and 1e309 exceeds the range of a
    // double, so the product has to be checked too.
    const char *badMM[] = {"2x", "c", "Infm", "1e308c", "NaN"};
    for (const char *text : badMM) {
	double mm = 0.0;
	EXPECT_EQ(Zq_GetScreenMM(ZqUnitInterp(), nullptr, text, &mm), TCL_ERROR) << text;
	// The wording differs from the pixel message by also naming the empty string, though the error
	// code is the same.
	EXPECT_EQ(Result(), "expected screen distance or \"\" but got \"" + std::string(text) + "\"");
	EXPECT_EQ(ErrorCode(), "ZQ VALUE PIXELS");
    }
    std::string longText(60, '9');
    longText += "x";
    int pixels;
    Zq_GetPixels(ZqUnitInterp(), nullptr, longText.c_str(), &pixels);
    // The text has 61 characters and the message quotes the first 50, so the offending "x" itself
    // isn't shown.
    EXPECT_EQ(Result(), "expected screen distance but got \"" + longText.substr(0, 50) + "\"");
    // Without an interpreter there is nowhere to leave a message, and the return code alone
    // reports the failure.
    EXPECT_EQ(Zq_GetPixels(nullptr, nullptr, "2x", &pixels), TCL_ERROR);
}

TEST(ScreenDistances, ValuesWithoutAWindow)
{
    Value half("2.5"), negative("-2.5"), unit("1c"), bad("1x"), inf("Inf");
    int pixels = 0;
    double dpixels = 0.0;
    ASSERT_EQ(Zq_GetPixelsFromObj(nullptr, nullptr, half.obj, &pixels), TCL_OK);
    EXPECT_EQ(pixels, 3);
    // The same value was just read as the whole number 3, so whatever the first call cached must
    // not lose the fraction.
    ASSERT_EQ(Zq_GetDoublePixelsFromObj(nullptr, nullptr, half.obj, &dpixels), TCL_OK);
    EXPECT_EQ(dpixels, 2.5);
    ASSERT_EQ(Zq_GetPixelsFromObj(nullptr, nullptr, negative.obj, &pixels), TCL_OK);
    EXPECT_EQ(pixels, -3);
    EXPECT_EQ(Zq_GetPixelsFromObj(ZqUnitInterp(), nullptr, unit.obj, &pixels), TCL_ERROR);
    EXPECT_EQ(Result(), "bad screen");
    EXPECT_EQ(Zq_GetPixelsFromObj(ZqUnitInterp(), nullptr, bad.obj, &pixels), TCL_ERROR);
    EXPECT_EQ(Result(), "expected screen distance but got \"1x\"");
    EXPECT_EQ(ErrorCode(), "ZQ VALUE PIXELS");
    // The type pointer is still null, as for a fresh string value, so a rejected text leaves no
    // half-made internal form behind.
    EXPECT_EQ(bad.obj->typePtr, nullptr) << "a failed conversion keeps the type";
    EXPECT_EQ(Zq_GetDoublePixelsFromObj(ZqUnitInterp(), nullptr, inf.obj, &dpixels), TCL_ERROR);
    EXPECT_EQ(Result(), "expected screen distance but got \"Inf\"");

    Value points("72p"), plain("5");
    double mm = 0.0;
    ASSERT_EQ(Zq_GetMMFromObj(nullptr, nullptr, points.obj, &mm), TCL_OK);
    EXPECT_DOUBLE_EQ(mm, 25.4);
    EXPECT_STREQ(points.obj->typePtr->name, "mm");
    // The text "5" parses, but without a window its pixels can't become millimetres. The value
    // keeps the parsed form all the same, as the type name below shows.
    EXPECT_EQ(Zq_GetMMFromObj(ZqUnitInterp(), nullptr, plain.obj, &mm), TCL_ERROR);
    EXPECT_EQ(Result(), "bad screen");
    EXPECT_STREQ(plain.obj->typePtr->name, "mm");
    // Dropping the string forces the next read to build it from the stored number, which is why
    // "5" comes back as "5.0".
    Tcl_InvalidateStringRep(plain.obj);
    EXPECT_STREQ(Tcl_GetString(plain.obj), "5.0") << "a number without unit prints again";
}

// A value already converted to a distance must still count as the list its text spells: "1 c" is
// one distance but two list elements, and trailing blanks add none.
TEST(ScreenDistances, ListLengthOfDistanceValues)
{
    struct {
	const char *text;
	Tcl_Size length;
    } cases[] = {
	    {"1 c", 2},
	    {"1c", 1},
	    {"1 c  ", 2},
	    {"2.5 i", 2},
    };
    for (const auto &c : cases) {
	Value v(c.text);
	int pixels;
	// The result is ignored because a unit fails without a window. The call is made for its side
	// effect, the "pixel" type checked next.
	Zq_GetPixelsFromObj(nullptr, nullptr, v.obj, &pixels);
	ASSERT_STREQ(v.obj->typePtr->name, "pixel") << c.text;
	Tcl_Size length = 0;
	ASSERT_EQ(Tcl_ListObjLength(nullptr, v.obj, &length), TCL_OK);
	EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(ScreenDistances, PadAmounts)
{
    // The first number is the leading pad and the second the sum of both sides. A single amount
    // counts twice, so "5" gives 10. Each part is rounded before adding: "2.5 0" gives 3 + 0 = 3.
    struct {
	const char *text;
	int half;
	int all;
    } good[] = {
	    {"3 4", 3, 7},
	    {"5", 5, 10},
	    {"0", 0, 0},
	    {"2.5 0", 3, 3},
    };
    for (const auto &c : good) {
	Value v(c.text);
	int half = -1, all = -1;
	ASSERT_EQ(ZqGetPadAmount(ZqUnitInterp(), nullptr, v.obj, &half, &all), TCL_OK) << c.text;
	EXPECT_EQ(half, c.half) << c.text;
	EXPECT_EQ(all, c.all) << c.text;
    }
    // A bad part is quoted alone, but when only the total is too large the whole value is quoted:
    // 2000000000 twice is 4000000000, and 1500000000 doubled is 3000000000, both above INT_MAX. An
    // empty value has no parts and fails on the count.
    struct {
	const char *text;
	const char *message;
	const char *code;
    } bad[] = {
	    {"-1", "bad pad value \"-1\": must be positive screen distance", "ZQ VALUE PADDING DIST"},
	    {"1 -1", "bad 2nd pad value \"-1\": must be positive screen distance",
		    "ZQ VALUE PADDING DIST"},
	    {"x 1", "bad pad value \"x\": must be positive screen distance", "ZQ VALUE PADDING DIST"},
	    {"1 2 3", "wrong number of parts to pad specification", "ZQ VALUE PADDING PARTS"},
	    {"", "wrong number of parts to pad specification", "ZQ VALUE PADDING PARTS"},
	    {"2000000000 2000000000",
		    "bad pad value \"2000000000 2000000000\": must be positive screen distance",
		    "ZQ VALUE PADDING DIST"},
	    {"1500000000",
		    "bad pad value \"1500000000\": must be positive screen distance",
		    "ZQ VALUE PADDING DIST"},
    };
    for (const auto &c : bad) {
	Value v(c.text);
	int all = 0;
	// The pointer for the leading pad may be null when only the total is wanted.
	EXPECT_EQ(ZqGetPadAmount(ZqUnitInterp(), nullptr, v.obj, nullptr, &all), TCL_ERROR);
	EXPECT_EQ(Result(), c.message);
	EXPECT_EQ(ErrorCode(), c.code);
    }
    // Text that isn't a list at all fails while it is being split, so Tcl's own list message is
    // passed on instead of a pad message.
    Value open("{");
    int all = 0;
    EXPECT_EQ(ZqGetPadAmount(ZqUnitInterp(), nullptr, open.obj, nullptr, &all), TCL_ERROR);
    EXPECT_EQ(Result(), "unmatched open brace in list");
}

TEST(Indexes, EmptyValuesAndEndForms)
{
    Tcl_WideInt index = 0;
    // A missing value gives -1, while an empty one gives the lowest wide integer, so callers can
    // tell the two apart.
    EXPECT_EQ(ZqGetIntForIndex(nullptr, 9, 0, &index), TCL_OK);
    EXPECT_EQ(index, -1);
    Value empty("");
    EXPECT_EQ(ZqGetIntForIndex(empty.obj, -1, 0, &index), TCL_OK);
    EXPECT_EQ(index, LLONG_MIN);
    // The extra amount shifts "end": with 9 and 1 it gives 10, one past the last index. Offsets
    // are worked out, so "end-1" is 9 - 1 = 8 and "2+3" is 5.
    struct {
	const char *text;
	Tcl_WideInt end;
	int extra;
	Tcl_WideInt index;
    } cases[] = {
	    {"end", 9, 0, 9},
	    {"end", 9, 1, 10},
	    {"end-1", 9, 0, 8},
	    {"3", 9, 0, 3},
	    {"2+3", 9, 0, 5},
    };
    for (const auto &c : cases) {
	Value v(c.text);
	ASSERT_EQ(ZqGetIntForIndex(v.obj, c.end, c.extra, &index), TCL_OK) << c.text;
	EXPECT_EQ(index, c.index) << c.text;
    }
    // Clears any message left by earlier calls, so the empty result below shows that a failed
    // index lookup, which takes no interpreter, leaves none there.
    Tcl_ResetResult(ZqUnitInterp());
    Value bad("nowhere");
    EXPECT_EQ(ZqGetIntForIndex(bad.obj, 9, 0, &index), TCL_ERROR);
    EXPECT_EQ(Result(), "");
}
