/* Unit tests of the canvas geometry helpers: distances and area tests of
 * segments, polygons and ovals. */

#include <gtest/gtest.h>

#include "canvaswidget/canvas_ellipse.h"
#include "canvaswidget/canvas_util.h"
#include "resources/poly_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Four corners as a closed ring of five points, the first one repeated. The functions below take
// the count in points, so 5 goes with these ten numbers.
double kSquare[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};

} // namespace

TEST(CanvasGeom, LineToPointTakesTheNearestPointOfTheSegment)
{
    struct Case {
	double e1[2], e2[2], p[2], expected;
    } cases[] = {
	    {{0, 0}, {0, 10}, {3, 5}, 3},		  /* vertical, beside */
	    {{0, 0}, {0, 10}, {0, 14}, 4},		  /* vertical, beyond the end */
	    {{0, 0}, {10, 0}, {-3, 4}, 5},		  /* horizontal, beyond the start */
	    {{0, 0}, {10, 10}, {10, 0}, std::sqrt(50.0)}, /* sloped, foot inside */
	    {{0, 0}, {10, 10}, {13, 14}, 5},		  /* sloped, nearest is an end */
    };
    for (auto &c : cases) {
	EXPECT_NEAR(ZqLineToPoint(c.e1, c.e2, c.p), c.expected, 1e-9);
    }
}

TEST(CanvasGeom, LineToAreaUsesInclusiveBounds)
{
    // The answers are 1 for a line inside the rectangle, 0 for one that overlaps it and -1 for one
    // outside. On the sloped rows x + y is constant: at -3 the line passes outside the corner (0,
    // 0), at 1 it cuts from (0, 1) to (1, 0).
    double rect[] = {0, 0, 10, 10};
    struct Case {
	double e1[2], e2[2];
	int expected;
    } cases[] = {
	    {{0, 0}, {10, 10}, 1},   /* both ends on the border */
	    {{5, 5}, {20, 5}, 0},    /* one end inside */
	    {{5, -5}, {5, 20}, 0},   /* vertical, crossing */
	    {{-5, 5}, {20, 5}, 0},   /* horizontal, crossing */
	    {{-5, 2}, {2, -5}, -1},  /* sloped, missing the corner */
	    {{-5, 6}, {6, -5}, 0},   /* sloped, cutting the corner */
	    {{20, 0}, {20, 10}, -1}, /* vertical, beside */
    };
    for (auto &c : cases) {
	EXPECT_EQ(ZqLineToArea(c.e1, c.e2, rect), c.expected)
		<< c.e1[0] << "," << c.e1[1] << " " << c.e2[0] << "," << c.e2[1];
    }
}

TEST(CanvasGeom, PolygonToPointIsZeroInsideAndFarForOnePoint)
{
    double inside[] = {5, 5}, outside[] = {13, 14}, onEdgeRow[] = {5, 10};
    EXPECT_EQ(ZqPolygonToPoint(kSquare, 5, inside), 0.0);
    EXPECT_NEAR(ZqPolygonToPoint(kSquare, 5, outside), 5.0, 1e-9);
    // This point shares its y with two corners of the square. The test asks just for a distance
    // that is not negative.
    EXPECT_GE(ZqPolygonToPoint(kSquare, 5, onEdgeRow), 0.0);
    // One point has no edge to measure to, so the answer is the huge 1e36 and the item cannot win
    // as the nearest.
    EXPECT_EQ(ZqPolygonToPoint(kSquare, 1, inside), 1e36);
}

TEST(CanvasGeom, PolygonToAreaFindsRectanglesInsideThePolygon)
{
    double around[] = {-1, -1, 11, 11}, within[] = {2, 2, 4, 4}, across[] = {5, 5, 20, 20},
	   apart[] = {20, 20, 30, 30};
    EXPECT_EQ(ZqPolygonToArea(kSquare, 5, around), 1);
    // No edge of the square touches this rectangle, so checking the edges alone would say
    // "outside"; the overlap comes from the rectangle lying in the interior.
    EXPECT_EQ(ZqPolygonToArea(kSquare, 5, within), 0);
    EXPECT_EQ(ZqPolygonToArea(kSquare, 5, across), 0);
    EXPECT_EQ(ZqPolygonToArea(kSquare, 5, apart), -1);
}

TEST(CanvasGeom, OvalToAreaAndPoint)
{
    double oval[] = {0, 0, 100, 50};
    double around[] = {-1, -1, 101, 51}, corner[] = {0, 0, 5, 5}, middle[] = {45, 20, 55, 30},
	   edge[] = {-5, 20, 2, 30};
    EXPECT_EQ(ZqOvalToArea(oval, around), 1);
    // Within the oval's bounding box but outside its curve: for the rectangle's nearest corner (5,
    // 5), (45/50)^2 + (20/25)^2 is 1.45, above 1.
    EXPECT_EQ(ZqOvalToArea(oval, corner), -1);
    EXPECT_EQ(ZqOvalToArea(oval, middle), 0);
    EXPECT_EQ(ZqOvalToArea(oval, edge), 0);

    double centre[] = {50, 25}, right[] = {110, 25};
    // Unfilled, the distance runs to the inner side of the outline: half the height, 25, less half
    // the width, 1. Filled, the same point is inside and gives 0.
    EXPECT_NEAR(ZqOvalToPoint(oval, 2, 0, centre), 24.0, 1e-9);
    EXPECT_EQ(ZqOvalToPoint(oval, 2, 1, centre), 0.0);
    EXPECT_NEAR(ZqOvalToPoint(oval, 0, 1, right), 10.0, 1e-9);
}

TEST(CanvasGeom, ButtPointsAndProjection)
{
    double p1[] = {0, 0}, p2[] = {10, 0}, m1[2], m2[2];
    // Width 4 puts the two corners 2 to either side of p2. With projection on, as in the next
    // call, they also move 2 past the end, from x = 10 to 12.
    ZqGetButtPoints(p1, p2, 4, 0, m1, m2);
    EXPECT_DOUBLE_EQ(m1[0], 10);
    EXPECT_DOUBLE_EQ(m1[1], 2);
    EXPECT_DOUBLE_EQ(m2[1], -2);
    ZqGetButtPoints(p1, p2, 4, 1, m1, m2);
    EXPECT_DOUBLE_EQ(m1[0], 12);
    EXPECT_DOUBLE_EQ(m2[0], 12);
    // Equal points give no direction, so both corners fall on p2 itself and projection adds
    // nothing.
    ZqGetButtPoints(p2, p2, 4, 1, m1, m2);
    EXPECT_DOUBLE_EQ(m1[0], 10);
    EXPECT_DOUBLE_EQ(m2[1], 0);
}

TEST(CanvasGeom, MiterPointsRefuseSharpFolds)
{
    double a[] = {0, 0}, b[] = {10, 0}, fold[] = {0, 1}, corner[] = {10, 10};
    double m1[2] = {-7, -7}, m2[2] = {-7, -7};
    // The path turns back at b with an angle of about 5.7 degrees, too sharp for a miter. The
    // caller must test the result before it uses m1 and m2, which keep their old values.
    EXPECT_EQ(ZqGetMiterPoints(a, b, fold, 4, m1, m2), 0);
    EXPECT_EQ(m1[0], -7); /* not written */
    ASSERT_EQ(ZqGetMiterPoints(a, b, corner, 4, m1, m2), 1);
    // At this right angle the stroke's sides, each 2 from its centre line, meet at (8, 2) inside
    // the turn and at (12, -2) outside it.
    EXPECT_NEAR(m1[0], 8, 1e-9);
    EXPECT_NEAR(m1[1], 2, 1e-9);
    EXPECT_NEAR(m2[0], 12, 1e-9);
    EXPECT_NEAR(m2[1], -2, 1e-9);
}

TEST(CanvasGeom, ThickPolyLineToArea)
{
    double line[] = {0, 0, 100, 0};
    // Width 8 covers y from -4 to 4. The first rectangle misses the centre line but lies on the
    // stroke; the second starts at 5, just beyond it.
    double overStroke[] = {40, 1, 60, 3}, beside[] = {40, 5, 60, 9}, around[] = {-10, -10, 110, 10};
    EXPECT_EQ(ZqThickPolyLineToArea(line, 2, 8, CapButt, JoinMiter, overStroke), 0);
    EXPECT_EQ(ZqThickPolyLineToArea(line, 2, 8, CapButt, JoinMiter, beside), -1);
    EXPECT_EQ(ZqThickPolyLineToArea(line, 2, 8, CapRound, JoinRound, around), 1);
    /* A projecting cap reaches beyond the end point. */
    double pastEnd[] = {101, -1, 103, 1};
    EXPECT_EQ(ZqThickPolyLineToArea(line, 2, 8, CapButt, JoinMiter, pastEnd), -1);
    // Projection adds half the width, so the stroke ends at x = 104 and covers the rectangle from
    // 101 to 103; the butt end stops at 100.
    EXPECT_EQ(ZqThickPolyLineToArea(line, 2, 8, CapProjecting, JoinMiter, pastEnd), 0);
}

TEST(CanvasGeom, IncludePointRoundsThenTruncatesTowardZero)
{
    Zq_Item item;
    std::memset(&item, 0, sizeof item);
    item.x1 = item.x2 = 5;
    item.y1 = item.y2 = 5;
    // Half is added and the fraction dropped: -1.7 becomes -1.2 and then -1, not -2, and 9.6
    // becomes 10.1 and then 10. The box grows toward the point, so x2 keeps its 5.
    double p[] = {-1.7, 9.6};
    ZqIncludePoint(&item, p);
    EXPECT_EQ(item.x1, -1);
    EXPECT_EQ(item.x2, 5);
    EXPECT_EQ(item.y2, 10);
}

TEST(CanvasGeom, BezierCurveCountsAndClosedCurves)
{
    // Null coordinates ask how many points to make room for: 5 points times 12 steps, plus 1.
    EXPECT_EQ(ZqMakeBezierCurve(nullptr, nullptr, 5, 12, nullptr, nullptr), 61);
    double triangle[] = {0, 0, 100, 0, 50, 50, 0, 0};
    double out[2 * 61];
    // Three edges of 12 steps plus the starting point make 37, so the last point sits at out[72]
    // and out[73].
    EXPECT_EQ(ZqMakeBezierCurve(nullptr, triangle, 4, 12, nullptr, out), 37);
    /* A closed curve starts and ends at the midpoint of its closing edge. */
    EXPECT_NEAR(out[0], 25, 1e-9);
    EXPECT_NEAR(out[1], 25, 1e-9);
    EXPECT_NEAR(out[72], 25, 1e-9);
    EXPECT_NEAR(out[73], 25, 1e-9);

    double open[] = {0, 0, 50, 50, 100, 0};
    EXPECT_EQ(ZqMakeBezierCurve(nullptr, open, 3, 10, nullptr, out), 11);
    EXPECT_NEAR(out[20], 100, 1e-9); /* an open curve ends at its last point */
    // A doubled point makes the piece straight, so its two ends are enough and the 10 steps are
    // skipped.
    double doubled[] = {0, 0, 0, 0, 100, 0};
    EXPECT_EQ(ZqMakeBezierCurve(nullptr, doubled, 3, 10, nullptr, out), 2);
}

TEST(CanvasGeom, RawCurveSegmentsAndClosing)
{
    // Points run knot, control, control, knot, with the knot shared by neighbours. Seven points
    // are thus two curves: 2 times 10 steps, plus 1.
    EXPECT_EQ(ZqMakeRawCurve(nullptr, nullptr, 7, 10, nullptr, nullptr), 21);
    double out[2 * 64];
    double straight[] = {0, 0, 0, 0, 10, 10, 10, 10}; /* controls on the knots */
    EXPECT_EQ(ZqMakeRawCurve(nullptr, straight, 4, 10, nullptr, out), 2);
    double curved[] = {0, 0, 0, 10, 10, 10, 10, 0};
    EXPECT_EQ(ZqMakeRawCurve(nullptr, curved, 4, 10, nullptr, out), 11);
    EXPECT_NEAR(out[20], 10, 1e-9);
    /* Two points left after the last knot close back to the start. */
    double closing[] = {0, 0, 0, 10, 10, 10, 10, 0, 5, -5, 3, -3};
    // The first four points form one curve. The last two serve as controls of a second that ends
    // at the first point, which again gives 2 times 10 plus 1.
    int n = ZqMakeRawCurve(nullptr, closing, 6, 10, nullptr, out);
    EXPECT_EQ(n, 21);
    EXPECT_NEAR(out[2 * (n - 1)], 0, 1e-9);
    EXPECT_NEAR(out[2 * (n - 1) + 1], 0, 1e-9);
}

TEST(CanvasGeom, BezierPointsSkipTheStartPoint)
{
    double control[] = {0, 0, 0, 0, 30, 30, 30, 30};
    double out[8];
    // Four steps write the points at 1/4, 2/4, 3/4 and 1, so the first x is 4.6875 and the last is
    // the end knot. A caller that needs the start point must store it itself.
    ZqBezierPoints(control, 4, out);
    EXPECT_NEAR(out[6], 30, 1e-9);
    EXPECT_GT(out[0], 0);
}

TEST(CanvasUtil, RoundClampAndRotate)
{
    // Halves round away from zero, and values beyond the range of a short stop at its limits
    // instead of wrapping.
    struct Case {
	double v;
	short expected;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {40000.0, 32767}, {-40000.0, -32768}};
    for (auto &c : cases) {
	EXPECT_EQ(ZqCanvasRoundClamp(c.v), c.expected) << c.v;
    }
    double x = 10, y = 0;
    ZqRotatePoint(0, 0, 1, 0, &x, &y); /* 90 degrees: up on the screen */
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, -10, 1e-12);
}

TEST(CanvasUtil, DashPatternLengths)
{
    int lengths[8];
    // At width 3 the dash is 6 * 3 long and the dot 2 * 3, each followed by a gap of 4 * 3.
    ASSERT_EQ(ZqDashPatternLengths("-.", 2, 3, lengths), 4);
    EXPECT_EQ(lengths[0], 18);
    EXPECT_EQ(lengths[1], 12);
    EXPECT_EQ(lengths[2], 6);
    EXPECT_EQ(lengths[3], 12);
    ASSERT_EQ(ZqDashPatternLengths("_ ", 2, 2, lengths), 2);
    // The space adds no entry of its own: it lengthens the gap of 4 * 2 after the underscore by 3.
    EXPECT_EQ(lengths[1], 8 + 3);
}

namespace {

// Owns an interpreter for the length of one test. It must not be copied, since both copies would
// delete the same interpreter.
struct Interp {
    Tcl_Interp *interp = Tcl_CreateInterp();
    ~Interp() { Tcl_DeleteInterp(interp); }
    std::string Result() const { return Tcl_GetString(Tcl_GetObjResult(interp)); }
    std::string Code() const
    {
	Tcl_Obj *options = Tcl_GetReturnOptions(interp, TCL_ERROR);
	Tcl_IncrRefCount(options);
	Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1), *code = nullptr;
	Tcl_IncrRefCount(key);
	Tcl_DictObjGet(nullptr, options, key, &code);
	// The value belongs to the options dictionary, so it is copied before that is released.
	std::string text = code ? Tcl_GetString(code) : "";
	Tcl_DecrRefCount(key);
	Tcl_DecrRefCount(options);
	return text;
    }
};

} // namespace

TEST(CanvasUtil, GetDashParsesPatternsAndLists)
{
    Interp t;
    Zq_Dash dash{};
    ASSERT_EQ(Zq_GetDash(t.interp, "-.", &dash), TCL_OK);
    // The sign tells the form: a pattern is kept as minus its number of characters, a list as its
    // number of lengths.
    EXPECT_EQ(dash.number, -2);
    ASSERT_EQ(Zq_GetDash(t.interp, "2 4", &dash), TCL_OK);
    ASSERT_EQ(dash.number, 2);
    EXPECT_EQ(ZqDashBytes(&dash)[1], 4);
    /* Longer than the inline room: kept in a heap block. */
    ASSERT_EQ(Zq_GetDash(t.interp, "1 2 3 4 5 6 7 8 9 10", &dash), TCL_OK);
    EXPECT_EQ(dash.number, 10);
    EXPECT_EQ(ZqDashBytes(&dash)[9], 10);

    struct Bad {
	const char *value, *message;
    } bad[] = {
	    {"0", "expected integer in the range 1..255 but got \"0\""},
	    {"3 256", "expected integer in the range 1..255 but got \"256\""},
	    {"- x", "bad dash list \"- x\": must be a list of integers or a format like \"-..\""},
	    {"{1", "bad dash list \"{1\": must be a list of integers or a format like \"-..\""},
    };
    for (auto &b : bad) {
	// On the first round dash still holds the ten lengths from above; a failed parse must empty it
	// and not keep the old value.
	EXPECT_EQ(Zq_GetDash(t.interp, b.value, &dash), TCL_ERROR);
	EXPECT_EQ(t.Result(), b.message);
	EXPECT_EQ(t.Code(), "ZQ VALUE DASH");
	EXPECT_EQ(dash.number, 0);
    }
    ASSERT_EQ(Zq_GetDash(t.interp, "_______________", &dash), TCL_OK);
    EXPECT_EQ(dash.number, -15);
    ASSERT_EQ(Zq_GetDash(t.interp, "", &dash), TCL_OK);
    EXPECT_EQ(dash.number, 0);
}

TEST(CanvasUtil, SmoothOptionPicksMethodsByPrefix)
{
    Interp t;
    const Zq_SmoothMethod *slot = nullptr;
    // The option procs reach their field as record plus offset. With offset 0 the slot itself can
    // stand as the whole record.
    char *record = reinterpret_cast<char *>(&slot);
    Tcl_FreeProc *freeProc;
    struct Case {
	const char *value, *printed;
    } cases[] = {{"b", "true"}, {"bezier", "true"}, {"1", "true"}, {"r", "raw"},
	    {"no", "0"}, {"", "0"}};
    for (auto &c : cases) {
	ASSERT_EQ(ZqSmoothParseProc(nullptr, t.interp, nullptr, c.value, record, 0), TCL_OK)
		<< c.value;
	EXPECT_STREQ(ZqSmoothPrintProc(nullptr, nullptr, record, 0, &freeProc), c.printed);
    }
    Zq_SmoothMethod raw2 = {"raw2", ZqMakeRawCurve, nullptr};
    // Registered after the loop, where "r" must still fit a single method. From here "raw" starts
    // two names and is refused, although it is the full name of one of them.
    Zq_CreateSmoothMethod(t.interp, &raw2);
    EXPECT_EQ(ZqSmoothParseProc(nullptr, t.interp, nullptr, "raw", record, 0), TCL_ERROR);
    EXPECT_EQ(t.Result(), "ambiguous smooth method \"raw\"");
    EXPECT_EQ(t.Code(), "ZQ LOOKUP SMOOTH raw");
    EXPECT_EQ(ZqSmoothParseProc(nullptr, t.interp, nullptr, "raw2", record, 0), TCL_OK);
    EXPECT_EQ(ZqSmoothParseProc(nullptr, t.interp, nullptr, "maybe", record, 0), TCL_ERROR);
}

TEST(CanvasUtil, PathToPointsClipsFarPointsOntoTheSquare)
{
    Zq_Canvas canvas;
    std::memset(&canvas, 0, sizeof canvas);
    canvas.drawableXOrigin = 100;
    canvas.drawableYOrigin = 0;
    double near[] = {100.4, 10, 200, 20};
    XPoint out[32];
    ASSERT_EQ(ZqCanvasPathToPoints(&canvas, 2, near, out), 2);
    // The drawable's origin is taken off before rounding: 100.4 - 100 is 0.4, which gives 0.
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[1].x, 100);

    /* Out past the right side and back: the stretch outside runs along
     * the side at x = origin - 1000 + 32000. */
    double far[] = {0, 0, 100000, 0, 100000, 100, 0, 100};
    int n = ZqCanvasPathToPoints(&canvas, 4, far, out);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[0].x, -100);
    // The side lies at 31100 on the canvas, less the origin of 100. Two points on it replace the
    // two far ones.
    EXPECT_EQ(out[1].x, 31000);
    EXPECT_EQ(out[2].x, 31000);
    EXPECT_EQ(out[2].y, 100);
    EXPECT_EQ(out[3].x, -100);
}

/* The runs of a path as {first point, count, advance} and its points. */
struct RunCase {
    const char *what;
    std::vector<double> coords;
    double width;
    std::vector<ZqStrokeRun> runs;
    std::vector<std::pair<short, short>> points;
};

TEST(CanvasUtil, PathToRunsKeepsTheLengthBeforeEachRun)
{
    Zq_Canvas canvas;
    std::memset(&canvas, 0, sizeof canvas);
    canvas.drawableXOrigin = 100;
    canvas.drawableYOrigin = 0;
    // The square's left side lies at -900 less six line widths: -906 for width 1, -3300 for width
    // 400, and 100 less again in the drawable. In the third row the path goes 100000 right, 100
    // down and back to 31100, so the second run starts after 169000.
    const RunCase cases[] = {
	    {"all inside: the points themselves", {100.4, 10, 200, 20, 150, 60}, 1,
		    {{0, 3, 0}},
		    {{0, 10}, {100, 20}, {50, 60}}},
	    {"in from far left: the length cut off leads", {-50000, 0, 500, 0}, 1,
		    {{0, 2, 50000 - 906}},
		    {{-1006, 0}, {400, 0}}},
	    {"out past the right side and back: two runs, no run along the side",
		    {0, 0, 100000, 0, 100000, 100, 0, 100}, 1,
		    {{0, 2, 0}, {2, 2, 100000 + 100 + 100000 - 31100}},
		    {{-100, 0}, {31000, 0}, {31000, 100}, {-100, 100}}},
	    {"a wide line: the square reaches further left", {-50000, 0, 500, 0}, 400,
		    {{0, 2, 50000 - 3300}},
		    {{-3400, 0}, {400, 0}}},
	    {"wholly outside: no run", {-90000, 5, -80000, 5}, 1, {}, {}},
    };
    for (const RunCase &c : cases) {
	std::vector<XPoint> out;
	std::vector<ZqStrokeRun> runs;
	ZqCanvasPathToRuns(&canvas, static_cast<int>(c.coords.size() / 2), c.coords.data(),
		c.width, out, runs);
	// Checked before the loop, which indexes both lists by the same i.
	ASSERT_EQ(runs.size(), c.runs.size()) << c.what;
	for (size_t i = 0; i < runs.size(); i++) {
	    EXPECT_EQ(runs[i].first, c.runs[i].first) << c.what;
	    EXPECT_EQ(runs[i].count, c.runs[i].count) << c.what;
	    EXPECT_EQ(runs[i].advance, c.runs[i].advance) << c.what;
	}
	ASSERT_EQ(out.size(), c.points.size()) << c.what;
	for (size_t i = 0; i < out.size(); i++) {
	    EXPECT_EQ(out[i].x, c.points[i].first) << c.what << " point " << i;
	    EXPECT_EQ(out[i].y, c.points[i].second) << c.what << " point " << i;
	}
    }
}

/* Where cuts fall: {whole?, runs as {first, count, advance}, first point of the first run}. */
TEST(CanvasStroke, CutsFallOnlyWhereTheServerDrawsTheSameOnBothSides)
{
    const ZqStrokeArea area{0, 0, 100, 50};
    const ZqStrokeStyle butt{3, CapButt, JoinRound};
    // With cut false the caller draws the whole path and runs stays empty; with cut true and no
    // runs there is nothing to draw. start counts just where a run exists.
    struct Case {
	const char *what;
	// In the second row the slanted segment spans 3000 by 4000, a length of exactly 5000, so the
	// advance is 5000 + 1000 - 2 = 5998. In the third it spans 2000 by 4001, which has no whole
	// length, so nothing is cut off before it.
	std::vector<XPoint> path;
	bool cut;
	size_t runs;
	long long advance;
	XPoint start;
    } cases[] = {
	    {"a long horizontal line: cut 2 px beyond the area", {{-20000, 10}, {20000, 10}}, true, 1,
		    20000 - 2, {-2, 10}},
	    {"a slanted segment of a whole length first: cut at its end",
		    {{-4000, -4000 + 10}, {-1000, 10}, {20000, 10}}, true, 1, 5000 + 1000 - 2, {-2, 10}},
	    {"a slanted segment of no whole length first: the run starts at the path's start",
		    {{-3000, -4001 + 10}, {-1000, 10}, {20000, 10}}, true, 1, 0, {-3000, -3991}},
	    {"a closed path joining in the area: drawn whole", {{50, 10}, {20000, 10}, {20000, 40}, {50, 10}},
		    false, 0, 0, {0, 0}},
	    {"nothing near the area: no run", {{-20000, 500}, {20000, 500}}, true, 0, 0, {0, 0}},
	    {"within the area: drawn whole", {{1, 1}, {99, 49}}, false, 0, 0, {0, 0}},
    };
    for (const Case &c : cases) {
	std::vector<XPoint> out;
	std::vector<ZqStrokeRun> runs;
	bool cut = ZqCutStrokeToArea(c.path.data(), c.path.size(), area, butt, out, runs);
	ASSERT_EQ(cut, c.cut) << c.what;
	ASSERT_EQ(runs.size(), c.runs) << c.what;
	if (!runs.empty()) {
	    EXPECT_EQ(runs[0].advance, c.advance) << c.what;
	    EXPECT_EQ(out[runs[0].first].x, c.start.x) << c.what;
	    EXPECT_EQ(out[runs[0].first].y, c.start.y) << c.what;
	}
    }
}

/* The length along an ellipse against Simpson's rule over its speed. */
TEST(CanvasEllipse, LengthAlongTheParameterMatchesTheIntegralOfTheSpeed)
{
    struct Case {
	double rx, ry, t;
    } cases[] = {
	    {100, 100, 1.0},	  /* a circle: r t */
	    {5000, 300, 2.5},	  /* wide */
	    {300, 5000, 2.5},	  /* tall */
	    {20000, 19999, -4.0}, /* nearly round, backwards */
	    {1e6, 2, 7.5},	  /* very thin, past a whole turn */
	    {3000, 7000, 0.2},
    };
    for (const Case &c : cases) {
	// Simpson's rule needs an even number of steps.
	const int n = 200000;
	// A negative t makes h negative too, so a backward arc is expected to have a negative length.
	double h = c.t / n, sum = 0;
	for (int i = 0; i <= n; i++) {
	    double t = i * h;
	    // The speed of the point (rx cos t, ry sin t) as t grows.
	    double v = std::hypot(c.rx * std::sin(t), c.ry * std::cos(t));
	    sum += v * (i == 0 || i == n ? 1 : (i & 1) ? 4
						       : 2);
	}
	double expected = sum * h / 3;
	EXPECT_NEAR(ZqEllipseLength(c.rx, c.ry, c.t), expected, 1e-10 * std::fabs(expected) + 1e-6)
		<< c.rx << " " << c.ry << " " << c.t;
    }
}

/* Each dash lies where the pattern puts it along the arc, whatever the area:
 * a dash found for a small area is found, point for point, for a larger one. */
TEST(CanvasEllipse, DashesAreTheSameWhateverTheArea)
{
    struct Case {
	ZqEllipseArc arc;
	std::vector<char> dashes;
	long offset;
    } cases[] = {
	    {{0, -20000, 20000, 20000, 0, 6.283185307179586}, {6, 4}, 0},
	    {{100, -9000, 30000, 9000, 1.0, 4.0}, {9}, 3},
	    {{50, -50000, 4000, 50000, 5.0, -3.0}, {7, 3, 2, 3}, 11},
    };
    // The small area lies wholly within the large one.
    const ZqStrokeArea small{0, -40, 150, 60}, large{-900, -900, 900, 900};
    for (const Case &c : cases) {
	std::vector<XPoint> ps, pl;
	std::vector<ZqStrokeRun> rs, rl;
	ZqEllipseDashPaths(c.arc, small, 5, c.dashes, c.offset, ps, rs);
	ZqEllipseDashPaths(c.arc, large, 5, c.dashes, c.offset, pl, rl);
	// With no dashes the loop below would pass without checking a thing.
	ASSERT_FALSE(rs.empty());
	ASSERT_GT(rl.size(), rs.size());
	// Not reset between dashes, so they must also come in the same order in both results.
	size_t j = 0;
	for (const ZqStrokeRun &run : rs) {
	    auto same = [&](const ZqStrokeRun &other) {
		// Comparing the counts first keeps std::equal within the other run's points.
		return other.count == run.count
			&& std::equal(ps.begin() + run.first, ps.begin() + run.first + run.count,
				pl.begin() + other.first, [](const XPoint &a, const XPoint &b) {
				    return a.x == b.x && a.y == b.y;
				});
	    };
	    while (j < rl.size() && !same(rl[j])) {
		j++;
	    }
	    EXPECT_LT(j, rl.size()) << "a dash of the small area is missing from the large one";
	}
    }
}

/* Pieces of a long polyline hold at most `most` points each and go on
 * from where the one before stopped: at its cut point, at its last point,
 * or from its last join again. */
TEST(PolylinePieces, EachFitsARequestAndTheyFollowOn)
{
    std::vector<XPoint> stairs, slanted;
    for (short i = 0; i < 40; i++) {
	// Steps at right angles: (0, 0), (20, 0), (20, 20), (40, 20). The other path zigzags, so none
	// of its segments is horizontal or vertical.
	stairs.push_back({static_cast<short>(20 * (i / 2 + i % 2)), static_cast<short>(20 * (i / 2))});
	slanted.push_back({static_cast<short>(7 * i), static_cast<short>(i % 2 ? 50 : 0)});
    }
    const char dashes[] = {7, 4};
    struct Case {
	const std::vector<XPoint> *path;
	int cap;
	ZqDashList dash;
    } cases[] = {
	    {&stairs, CapButt, {}},
	    {&stairs, CapRound, {dashes, 2}},
	    {&slanted, CapButt, {}},
	    {&slanted, CapProjecting, {dashes, 2}},
    };
    for (const Case &c : cases) {
	// The path has 40 points, so the last two limits fall one short of it and exactly on it.
	for (size_t most : {4, 5, 9, 39, 40}) {
	    auto pieces = ZqPlanPolylinePieces(c.path->data(), c.path->size(), most, 5, c.cap,
		    c.dash, 3);
	    ASSERT_FALSE(pieces.empty());
	    EXPECT_EQ(pieces.front().first, 0u);
	    EXPECT_FALSE(pieces.front().hasHead);
	    EXPECT_EQ(pieces.back().first + pieces.back().count, c.path->size());
	    for (size_t k = 0; k < pieces.size(); k++) {
		const ZqPolylinePiece &p = pieces[k];
		// Head and tail are points beyond the piece's share of the path, and they count toward the
		// limit.
		EXPECT_LE(p.count + p.hasHead + p.hasTail, most);
		if (k + 1 == pieces.size()) {
		    continue;
		}
		const ZqPolylinePiece &n = pieces[k + 1];
		// One past the piece's last path point.
		size_t end = p.first + p.count;
		if (p.hasTail) {
		    // Cut inside a segment: the next piece starts with the same cut point and goes on with
		    // the first path point not yet used.
		    EXPECT_TRUE(n.hasHead && n.head.x == p.tail.x && n.head.y == p.tail.y);
		    EXPECT_EQ(n.first, end);
		} else {
		    // Without a cut point the next piece repeats the last path point, or with butt caps
		    // may go back one more and redraw the last segment, so that the join at its end is
		    // drawn.
		    EXPECT_TRUE(n.first == end - 1 || (c.cap == CapButt && n.first == end - 2));
		}
	    }
	}
    }
}
