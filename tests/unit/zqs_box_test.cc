/*
 * Boxes, paddings and sticky bits of the themed set: packing, sticking,
 * anchoring and padding boxes, and the padding, border and sticky parsers.
 */

#include <gtest/gtest.h>

#include "themed/box.h"
#include "unit_support.h"

#include <climits>
#include <string>

namespace {

::testing::AssertionResult BoxIs(Zqs_Box box, int x, int y, int w, int h)
{
    // All four fields are compared in one assertion, so a failure prints the whole box beside the
    // expected one.
    if (box.x == x && box.y == y && box.width == w && box.height == h) {
	return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "box {" << box.x << " " << box.y << " "
					 << box.width << " " << box.height << "}, expected {" << x << " " << y << " " << w
					 << " " << h << "}";
}

::testing::AssertionResult PadIs(Zqs_Padding p, int l, int t, int r, int b)
{
    if (p.left == l && p.top == t && p.right == r && p.bottom == b) {
	return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "padding {" << p.left << " " << p.top << " "
					 << p.right << " " << p.bottom << "}";
}

// One call of Zqs_PackBox: the requested size, the strip it returns and the cavity it leaves.
struct PackCase {
    Zqs_Side side;
    int width, height;
    Zqs_Box parcel, cavity;
};

TEST(ZqsBox, PackCutsFromEachSide)
{
    const Zqs_Box start{10, 20, 20, 40};
    // Only the size across the cut matters; the strip takes the cavity's full extent the other
    // way. Packing 5 on the left gives x 10, width 5, height 40 despite the requested 99, and
    // leaves 15 from x 15. A request of 30 is clipped to 20 and leaves a cavity of width 0.
    const PackCase cases[] = {
	    {ZQS_PACK_LEFT, 5, 99, {10, 20, 5, 40}, {15, 20, 15, 40}},
	    {ZQS_PACK_LEFT, 30, 1, {10, 20, 20, 40}, {30, 20, 0, 40}},
	    {ZQS_PACK_RIGHT, 5, 1, {25, 20, 5, 40}, {10, 20, 15, 40}},
	    {ZQS_PACK_TOP, 1, 15, {10, 20, 20, 15}, {10, 35, 20, 25}},
	    {ZQS_PACK_BOTTOM, 1, 15, {10, 45, 20, 15}, {10, 20, 20, 25}},
	    {ZQS_PACK_BOTTOM, 1, 99, {10, 20, 20, 40}, {10, 20, 20, 0}},
    };
    for (const PackCase &c : cases) {
	SCOPED_TRACE(::testing::Message() << "side " << static_cast<int>(c.side) << " " << c.width << "x" << c.height);
	// Zqs_PackBox shrinks the cavity through the pointer, so each case needs a fresh copy.
	Zqs_Box cavity = start;
	Zqs_Box parcel = Zqs_PackBox(&cavity, c.width, c.height, c.side);
	EXPECT_TRUE(BoxIs(parcel, c.parcel.x, c.parcel.y, c.parcel.width, c.parcel.height));
	EXPECT_TRUE(BoxIs(cavity, c.cavity.x, c.cavity.y, c.cavity.width, c.cavity.height));
    }
}

struct StickCase {
    unsigned int sticky;
    int width, height;
    Zqs_Box expected;
};

TEST(ZqsBox, StickPlacesByTheBits)
{
    const Zqs_Box parcel{100, 200, 15, 15};
    // With neither bit of an axis set the box is centred, rounding down: (15 - 10) / 2 = 2 gives x
    // 102. One bit moves it to that edge, and both stretch it to the parcel. A size larger than
    // the parcel is clipped first, so 40x50 becomes 15x15.
    const StickCase cases[] = {
	    {0, 10, 10, {102, 202, 10, 10}},
	    {ZQS_STICKY_NESW, 10, 10, {100, 200, 15, 15}},
	    {ZQS_STICKY_W | ZQS_STICKY_N, 10, 10, {100, 200, 10, 10}},
	    {ZQS_STICKY_E | ZQS_STICKY_S, 10, 10, {105, 205, 10, 10}},
	    {ZQS_STICKY_W | ZQS_STICKY_E, 10, 4, {100, 205, 15, 4}},
	    {ZQS_STICKY_N | ZQS_STICKY_S, 3, 10, {106, 200, 3, 15}},
	    {0, 40, 50, {100, 200, 15, 15}},
	    {ZQS_STICKY_E, 20, 1, {100, 207, 15, 1}},
    };
    for (const StickCase &c : cases) {
	SCOPED_TRACE(::testing::Message() << "sticky " << c.sticky);
	const Zqs_Box &e = c.expected;
	EXPECT_TRUE(BoxIs(Zqs_StickBox(parcel, c.width, c.height, c.sticky), e.x, e.y, e.width,
		e.height));
    }
}

TEST(ZqsBox, AnchorKeepsTheClippedSize)
{
    const Zqs_Box parcel{0, 0, 21, 11};
    // The free space is 21 - 10 = 11 across and 11 - 5 = 6 down, so centring gives 5 and 3 and the
    // far edges 11 and 6. The out-of-list value 15 is placed like the centre.
    const std::pair<Zq_Anchor, Zqs_Box> cases[] = {
	    {ZQ_ANCHOR_N, {5, 0, 10, 5}},
	    {ZQ_ANCHOR_NE, {11, 0, 10, 5}},
	    {ZQ_ANCHOR_E, {11, 3, 10, 5}},
	    {ZQ_ANCHOR_SE, {11, 6, 10, 5}},
	    {ZQ_ANCHOR_S, {5, 6, 10, 5}},
	    {ZQ_ANCHOR_SW, {0, 6, 10, 5}},
	    {ZQ_ANCHOR_W, {0, 3, 10, 5}},
	    {ZQ_ANCHOR_NW, {0, 0, 10, 5}},
	    {ZQ_ANCHOR_CENTER, {5, 3, 10, 5}},
	    {static_cast<Zq_Anchor>(15), {5, 3, 10, 5}},
    };
    for (const auto &[anchor, e] : cases) {
	SCOPED_TRACE(::testing::Message() << "anchor " << static_cast<int>(anchor));
	EXPECT_TRUE(BoxIs(Zqs_AnchorBox(parcel, 10, 5, anchor), e.x, e.y, e.width, e.height));
    }
    EXPECT_TRUE(BoxIs(Zqs_AnchorBox(parcel, 50, 50, ZQ_ANCHOR_SE), 0, 0, 21, 11));
}

TEST(ZqsBox, PlaceIsPackThenStick)
{
    // The calls share this cavity, so their order matters. The first takes a 20x50 parcel and
    // centres the height 10 at y 20. The second cuts its 10 rows from the remaining 80x50, and the
    // east bit puts the box at 20 + 80 - 20 = 80.
    Zqs_Box cavity{0, 0, 100, 50};
    EXPECT_TRUE(BoxIs(Zqs_PlaceBox(&cavity, 20, 10, ZQS_PACK_LEFT, 0), 0, 20, 20, 10));
    EXPECT_TRUE(BoxIs(cavity, 20, 0, 80, 50));
    EXPECT_TRUE(BoxIs(Zqs_PlaceBox(&cavity, 20, 10, ZQS_PACK_TOP, ZQS_STICKY_E), 80, 0, 20, 10));
}

TEST(ZqsBox, ContainsIsHalfOpen)
{
    // The box covers x 10 to 14 and y 10 to 12; the right and bottom edges are outside.
    const Zqs_Box box{10, 10, 5, 3};
    const struct {
	int x, y;
	bool inside;
    } cases[] = {
	    {10, 10, true},
	    {14, 12, true},
	    {15, 12, false},
	    {14, 13, false},
	    {9, 10, false},
	    {INT_MAX, INT_MAX, false},
	    {INT_MIN, 10, false},
    };
    for (const auto &c : cases) {
	EXPECT_EQ(Zqs_BoxContains(box, c.x, c.y) != 0, c.inside) << c.x << "," << c.y;
    }
    // The right edge, x + width, does not fit in an int here, yet the point lies one past the left
    // edge and must count as inside.
    EXPECT_FALSE(Zqs_BoxContains(Zqs_MakeBox(INT_MAX - 1, 0, INT_MAX, 1), INT_MAX, 0) == 0);
}

TEST(ZqsBox, PadClampsAndExpandUndoes)
{
    const Zqs_Padding three = Zqs_UniformPadding(3);
    // The width would be 4 - 6 = -2 and is raised to 1, while the height is a plain 20 - 6 = 14.
    EXPECT_TRUE(BoxIs(Zqs_PadBox(Zqs_MakeBox(0, 0, 4, 20), three), 3, 3, 1, 14));
    Zqs_Box padded = Zqs_PadBox(Zqs_MakeBox(5, 6, 30, 20), Zqs_MakePadding(1, 2, 3, 4));
    EXPECT_TRUE(BoxIs(padded, 6, 8, 26, 14));
    EXPECT_TRUE(BoxIs(Zqs_ExpandBox(padded, Zqs_MakePadding(1, 2, 3, 4)), 5, 6, 30, 20));
    // Once padding has clamped a size, expanding cannot restore it: 4x4 shrinks to 1x1 and grows
    // back to 7x7.
    EXPECT_TRUE(BoxIs(Zqs_ExpandBox(Zqs_PadBox(Zqs_MakeBox(0, 0, 4, 4), three), three),
	    0, 0, 7, 7));
    /* Far coordinates saturate instead of overflowing. */
    EXPECT_TRUE(BoxIs(Zqs_ExpandBox(Zqs_MakeBox(INT_MIN, 0, INT_MAX, 1), three),
	    INT_MIN, -3, INT_MAX, 7));
}

TEST(ZqsPadding, ArithmeticWrapsAtSixteenBits)
{
    EXPECT_TRUE(PadIs(Zqs_MakePadding(1, 2, 3, 4), 1, 2, 3, 4));
    // Only the low 16 bits are kept, read as signed: 65541 becomes 5 and 32768 becomes -32768.
    EXPECT_TRUE(PadIs(Zqs_MakePadding(65536 + 5, -1, 32768, 0), 5, -1, -32768, 0));
    EXPECT_TRUE(PadIs(Zqs_AddPadding(Zqs_MakePadding(1, 2, 3, 32767), Zqs_UniformPadding(1)),
	    2, 3, 4, -32768));
    const struct {
	int relief, n;
	// Sunken adds n to the left and top, raised to the right and bottom. The other reliefs here
	// give n / 2 to the left and top and the remainder to the right and bottom, so 3 splits into 1
	// and 2, and -3 into -1 and -2.
	int l, t, r, b;
    } relieved[] = {
	    {ZQ_RELIEF_SUNKEN, 3, 3, 3, 0, 0},
	    {ZQ_RELIEF_RAISED, 3, 0, 0, 3, 3},
	    {ZQ_RELIEF_GROOVE, 3, 1, 1, 2, 2},
	    {ZQ_RELIEF_FLAT, 4, 2, 2, 2, 2},
	    {ZQ_RELIEF_SOLID, -3, -1, -1, -2, -2},
    };
    for (const auto &c : relieved) {
	SCOPED_TRACE(::testing::Message() << "relief " << c.relief << " n " << c.n);
	EXPECT_TRUE(PadIs(Zqs_RelievePadding(Zqs_UniformPadding(0), c.relief, c.n),
		c.l, c.t, c.r, c.b));
    }
    EXPECT_TRUE(PadIs(Zqs_RelievePadding(Zqs_MakePadding(32767, 0, 0, 0), ZQ_RELIEF_SUNKEN, 1),
	    -32768, 1, 0, 0));
}

struct PaddingCase {
    const char *text;
    int result;
    Zqs_Padding padding;
    const char *message;
};

TEST(ZqsPadding, ParsesOneToFourValues)
{
    // Missing values are copied from those given: one value serves all sides, a missing right
    // takes the left, and a missing bottom takes the top.
    const PaddingCase cases[] = {
	    {"", TCL_OK, {0, 0, 0, 0}, ""},
	    {"7", TCL_OK, {7, 7, 7, 7}, ""},
	    {"1 2", TCL_OK, {1, 2, 1, 2}, ""},
	    {"1 2 3", TCL_OK, {1, 2, 3, 2}, ""},
	    {"1 2 3 4", TCL_OK, {1, 2, 3, 4}, ""},
	    {"1 2 3 4 5", TCL_ERROR, {0, 0, 0, 0}, "Wrong #elements in padding spec"},
	    {"1 x", TCL_ERROR, {0, 0, 0, 0}, "expected integer but got \"x\""},
	    {"{1", TCL_ERROR, {0, 0, 0, 0}, "unmatched open brace in list"},
    };
    Tcl_Interp *interp = ZqUnitInterp();
    for (const PaddingCase &c : cases) {
	SCOPED_TRACE(c.text);
	Tcl_Obj *value = Tcl_NewStringObj(c.text, -1);
	Tcl_IncrRefCount(value);
	// The 9s show that a failed parse also writes the output: each error case expects zeros, even
	// "1 x", whose first value is valid.
	Zqs_Padding padding = Zqs_MakePadding(9, 9, 9, 9);
	// Success cases expect an empty result, so the message of an earlier failure must be cleared
	// first.
	Tcl_ResetResult(interp);
	EXPECT_EQ(Zqs_GetBorderFromObj(interp, value, &padding), c.result);
	EXPECT_TRUE(PadIs(padding, c.padding.left, c.padding.top, c.padding.right,
		c.padding.bottom));
	EXPECT_STREQ(Tcl_GetStringResult(interp), c.message);
	Tcl_DecrRefCount(value);
    }
}

TEST(ZqsSticky, LettersInEitherCase)
{
    const struct {
	const char *text;
	int result;
	int sticky;
    } cases[] = {
	    {"", TCL_OK, 0},
	    {"nsew", TCL_OK, ZQS_STICKY_NESW},
	    {"NsEw", TCL_OK, ZQS_STICKY_NESW},
	    {"nnw", TCL_OK, ZQS_STICKY_N | ZQS_STICKY_W},
	    {"S", TCL_OK, ZQS_STICKY_S},
	    {"n s", TCL_ERROR, -1},
	    {"nx", TCL_ERROR, -1},
    };
    Tcl_Interp *interp = ZqUnitInterp();
    for (const auto &c : cases) {
	SCOPED_TRACE(c.text);
	Tcl_Obj *value = Tcl_NewStringObj(c.text, -1);
	Tcl_IncrRefCount(value);
	// Unlike the padding parser, a failed sticky parse leaves the output alone, so -1 must survive
	// the error cases.
	int sticky = -1;
	Tcl_ResetResult(interp);
	EXPECT_EQ(Zqs_GetStickyFromObj(interp, value, &sticky), c.result);
	EXPECT_EQ(sticky, c.sticky);
	if (c.result == TCL_ERROR) {
	    EXPECT_EQ(std::string(Tcl_GetStringResult(interp)),
		    std::string("Bad -sticky specification ") + c.text);
	}
	Tcl_DecrRefCount(value);
    }
    // The text has the fixed order n, s, w, e, whatever order the bits were given in.
    EXPECT_EQ(ZqsStickyText(ZQS_STICKY_NESW), "nswe");
    EXPECT_EQ(ZqsStickyText(ZQS_STICKY_E | ZQS_STICKY_N), "ne");
    EXPECT_EQ(ZqsStickyText(0), "");
}

TEST(ZqsBox, NewBoxObjListsTheFields)
{
    Tcl_Obj *obj = Zqs_NewBoxObj(Zqs_MakeBox(-1, 2, 30, 4));
    // A new Tcl object has a reference count of 0; taking a reference here lets the matching
    // decrement free it.
    Tcl_IncrRefCount(obj);
    EXPECT_STREQ(Tcl_GetString(obj), "-1 2 30 4");
    Tcl_DecrRefCount(obj);
}

TEST(ZqsBox, OverlapNeedsSharedArea)
{
    // A box at 9,9 shares one pixel with this one, while a box starting at 10 only touches its
    // edge.
    const Zqs_Box a{0, 0, 10, 10};
    EXPECT_TRUE(ZqsBoxesOverlap(a, Zqs_MakeBox(9, 9, 5, 5)));
    EXPECT_FALSE(ZqsBoxesOverlap(a, Zqs_MakeBox(10, 0, 5, 5)));
    EXPECT_FALSE(ZqsBoxesOverlap(a, Zqs_MakeBox(0, 10, 5, 5)));
    EXPECT_TRUE(ZqsBoxesOverlap(a, Zqs_MakeBox(-5, -5, 100, 100)));
}

} // namespace
