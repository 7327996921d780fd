/* Unit tests of SVG path data: number separators, arc flags, command rules
 * and control points. */

#include <gtest/gtest.h>

#include "images/svg_internal.h"
#include "svg_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/* The paths of the first shape in document order (the list is reversed). */
std::vector<const SvgPath *> PathsOf(const SvgImage *image)
{
    std::vector<const SvgPath *> paths;
    if (!image->shapes) return paths;
    for (const SvgPath *p = image->shapes->paths; p; p = p->next) {
	paths.insert(paths.begin(), p);
    }
    return paths;
}

/* A 100 by 100 picture holding one element. */
SvgImagePtr ParseElement(const std::string &element)
{
    return ParseSvgText(SvgDoc(element, 100, 100));
}

SvgImagePtr ParsePathData(const std::string &d)
{
    return ParseElement("<path d=\"" + d + "\"/>");
}

void ExpectLastPoint(const SvgPath *path, float x, float y)
{
    int last = path->pointCount - 1;
    EXPECT_NEAR(path->points[last * 2], x, 1e-4f);
    EXPECT_NEAR(path->points[last * 2 + 1], y, 1e-4f);
}

} // namespace

TEST(SvgPathData, NumbersWithoutSeparators)
{
    auto image = ParsePathData("M10-5L20-5");
    auto paths = PathsOf(image.get());
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->pointCount, 4);
    EXPECT_FLOAT_EQ(paths[0]->points[0], 10.0f);
    EXPECT_FLOAT_EQ(paths[0]->points[1], -5.0f);
    ExpectLastPoint(paths[0], 20, -5);
}

TEST(SvgPathData, ArcFlagsRunTogether)
{
    auto image = ParsePathData("M0 0 a5 5 0 1110 10");
    auto paths = PathsOf(image.get());
    ASSERT_EQ(paths.size(), 1u);
    ExpectLastPoint(paths[0], 10, 10);
    /* Large arc: three quarters of a circle of radius 5 rounded up: 4 cubics. */
    EXPECT_GT(paths[0]->pointCount, 4);
}

TEST(SvgPathData, CommandAndSubpathRules)
{
    struct Case {
	const char *d;
	int paths;
	int firstCount; /* points of the first path */
	bool firstClosed;
	float lastX, lastY; /* end of the last path */
    } cases[] = {
	    /* Commands and numbers before the first moveto are ignored. */
	    {"L5 5 7 M0 0 L10 0", 1, 4, false, 10, 0},
	    /* Pairs after a moveto are lines; z adds the segment back. */
	    {"M0 0 10 0 10 10 z", 1, 10, true, 0, 0},
	    {"m1 1 10 0 0 10", 1, 7, false, 11, 11},
	    /* After z, a relative command starts at the closed path's start. */
	    {"M10 10 l10 0 l0 10 z l5 5", 2, 10, true, 15, 15},
	    /* Numbers after z have no effect. */
	    {"M0 0 L4 0 L4 4 z 7 7", 1, 10, true, 0, 0},
	    {"M0 0 H10 V10 h-5 v-5", 1, 13, false, 5, 5},
	    {"M0 0 Q10 0 10 10 T20 20", 1, 7, false, 20, 20},
	    {"M0 0 C0 5 5 10 10 10 S20 15 20 20", 1, 7, false, 20, 20},
	    {"M0 0 c0 5 5 10 10 10 s10 5 10 10", 1, 7, false, 20, 20},
	    {"M5 5 L6 6 M0 0 L1 1", 2, 4, false, 1, 1},
	    {"M5 5", 0, 0, false, 0, 0},
	    {"M5 5 L9 5", 1, 4, false, 9, 5},
	    {"M0 0 x 5 5 L1 1", 1, 4, false, 1, 1},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.d);
	auto image = ParsePathData(c.d);
	auto paths = PathsOf(image.get());
	ASSERT_EQ(static_cast<int>(paths.size()), c.paths);
	if (!c.paths) continue;
	EXPECT_EQ(paths[0]->pointCount, c.firstCount);
	EXPECT_EQ(paths[0]->closed != 0, c.firstClosed);
	ExpectLastPoint(paths.back(), c.lastX, c.lastY);
    }
}

TEST(SvgPathData, QuadraticAndSmoothControlPoints)
{
    auto image = ParsePathData("M0 0 Q30 0 30 30 T60 60");
    const SvgPath *p = PathsOf(image.get())[0];
    /* Q as a cubic: controls at 2/3 of the way to the quadratic control. */
    EXPECT_NEAR(p->points[2], 20.0f, 1e-4f);
    EXPECT_NEAR(p->points[3], 0.0f, 1e-4f);
    EXPECT_NEAR(p->points[4], 30.0f, 1e-4f);
    EXPECT_NEAR(p->points[5], 10.0f, 1e-4f);
    /* T reflects (30, 0) through (30, 30): control (30, 60). */
    EXPECT_NEAR(p->points[8], 30.0f, 1e-4f);
    EXPECT_NEAR(p->points[9], 50.0f, 1e-4f);
}

TEST(SvgPathData, ArcSegmentsAndDegenerateArcs)
{
    struct Case {
	const char *d;
	int pointCount;
	float endX, endY;
    } cases[] = {
	    {"M10 0 A10 10 0 0 1 7.0710678 7.0710678", 4, 7.0710678f, 7.0710678f},
	    {"M10 0 A10 10 0 0 1 -7.0710678 7.0710678", 7, -7.0710678f, 7.0710678f},
	    {"M0 0 A0 5 0 0 1 10 0", 4, 10, 0},
	    {"M0 0 A5 5 0 0 0 0 0", 4, 0, 0},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.d);
	auto image = ParsePathData(c.d);
	auto paths = PathsOf(image.get());
	ASSERT_EQ(paths.size(), 1u);
	EXPECT_EQ(paths[0]->pointCount, c.pointCount);
	ExpectLastPoint(paths[0], c.endX, c.endY);
    }
}

TEST(SvgPathData, ArcTooSmallIsScaledUp)
{
    auto image = ParsePathData("M0 0 A1 1 0 0 1 20 0");
    const SvgPath *p = PathsOf(image.get())[0];
    ExpectLastPoint(p, 20, 0);
    /* A half circle of radius 10 about (10, 0): its top reaches y = -10. */
    EXPECT_NEAR(p->bounds[1], -10.0f, 1e-3f);
    EXPECT_NEAR(p->bounds[3], 0.0f, 1e-3f);
}

/*
 * Height of the circle of radius r over a chord of half length h, at u from
 * the chord's midpoint; written without cancellation for a huge r.
 */
double CircleHeight(double r, double h, double u)
{
    r = std::max(r, h); /* a radius short of the chord is scaled up */
    return (h * h - u * u) / (std::sqrt(r * r - u * u) + std::sqrt(r * r - h * h));
}

TEST(SvgPathData, ArcsOfAnyRadiusLieOnTheirCircle)
{
    /* From (38, 2) to (2, 38): the sweep flag 1 bulges to the lower right. */
    const double h = 18.0 * std::sqrt(2.0);
    for (const char *radius : {"1", "30", "50000", "100000", "1e30", "3e38"}) {
	for (int sweep : {0, 1}) {
	    std::string d = std::string("M38 2 A") + radius + " " + radius + " 0 0 "
		    + std::to_string(sweep) + " 2 38";
	    SCOPED_TRACE(d);
	    auto image = ParsePathData(d);
	    auto paths = PathsOf(image.get());
	    ASSERT_EQ(paths.size(), 1u);
	    const SvgPath *p = paths[0];
	    ExpectLastPoint(p, 2, 38);
	    double side = sweep ? 1.0 : -1.0;
	    auto expectOnCircle = [&](double x, double y) {
		double u = (20.0 - x + y - 20.0) / std::sqrt(2.0);
		double height = side * (x - 20.0 + y - 20.0) / std::sqrt(2.0);
		EXPECT_NEAR(height, CircleHeight(std::atof(radius), h, u), 2e-3)
			<< "at (" << x << ", " << y << ")";
	    };
	    /* Every segment's ends and middle lie on the circle. */
	    for (int i = 0; i + 3 < p->pointCount; i += 3) {
		const float *b = p->points + i * 2;
		expectOnCircle(b[0], b[1]);
		expectOnCircle((b[0] + 3 * b[2] + 3 * b[4] + b[6]) / 8.0,
			(b[1] + 3 * b[3] + 3 * b[5] + b[7]) / 8.0);
	    }
	}
    }
}

TEST(SvgShapes, RectCorners)
{
    struct Case {
	const char *attrs;
	int paths;
	int pointCount;
	float bound0, bound2;
    } cases[] = {
	    {"width=\"10\" height=\"4\"", 1, 13, 0, 10},
	    {"x=\"2\" width=\"10\" height=\"4\" rx=\"1\"", 1, 28, 2, 12},
	    {"width=\"0\" height=\"4\"", 0, 0, 0, 0},
	    {"width=\"10%\" height=\"10\"", 1, 13, 0, 10},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.attrs);
	auto image = ParseSvgText(std::string("<svg width=\"100\" height=\"100\" "
					      "viewBox=\"0 0 100 100\"><rect ")
		+ c.attrs + "/></svg>");
	auto paths = PathsOf(image.get());
	ASSERT_EQ(static_cast<int>(paths.size()), c.paths);
	if (!c.paths) continue;
	EXPECT_EQ(paths[0]->pointCount, c.pointCount);
	EXPECT_TRUE(paths[0]->closed);
	EXPECT_FLOAT_EQ(paths[0]->bounds[0], c.bound0);
	EXPECT_FLOAT_EQ(paths[0]->bounds[2], c.bound2);
    }
}

TEST(SvgShapes, RectRadiiDefaultAndLimit)
{
    /* ry follows rx; rx beyond half the width is limited to it. */
    auto image = ParseElement("<rect width=\"10\" height=\"40\" rx=\"8\"/>");
    const SvgPath *p = PathsOf(image.get())[0];
    EXPECT_FLOAT_EQ(p->points[0], 5.0f); /* x + rx, rx = 5 */
    /* The first corner ends at (x + w, y + ry) with ry = 8. */
    EXPECT_FLOAT_EQ(p->points[12], 10.0f);
    EXPECT_FLOAT_EQ(p->points[13], 8.0f);
}

TEST(SvgShapes, CirclesEllipsesLinesAndPolygons)
{
    struct Case {
	const char *element;
	int paths;
	bool closed;
	float minX, maxX, minY, maxY;
    } cases[] = {
	    {"<circle cx=\"50\" cy=\"40\" r=\"0\"/>", 0, false, 0, 0, 0, 0},
	    {"<circle cx=\"50\" cy=\"40\" r=\"-5\"/>", 1, true, 45, 55, 35, 45},
	    {"<ellipse cx=\"50\" cy=\"40\" rx=\"10\" ry=\"5\"/>", 1, true, 40, 60, 35, 45},
	    {"<ellipse cx=\"50\" cy=\"40\" rx=\"10\"/>", 0, false, 0, 0, 0, 0},
	    {"<line x1=\"1\" y1=\"2\" x2=\"1\" y2=\"2\"/>", 1, false, 1, 1, 2, 2},
	    {"<polyline points=\"0,0 10,0 10,10\"/>", 1, false, 0, 10, 0, 10},
	    {"<polygon points=\"0,0 10,0 10,10 99\"/>", 1, true, 0, 10, 0, 10},
	    /* Trailing separators give one more (zero) number. */
	    {"<polyline points=\"0,0 10,0 10, \"/>", 1, false, 0, 10, 0, 0},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.element);
	auto image = ParseElement(c.element);
	auto paths = PathsOf(image.get());
	ASSERT_EQ(static_cast<int>(paths.size()), c.paths);
	if (!c.paths) continue;
	EXPECT_EQ(paths[0]->closed != 0, c.closed);
	EXPECT_NEAR(paths[0]->bounds[0], c.minX, 1e-4f);
	EXPECT_NEAR(paths[0]->bounds[2], c.maxX, 1e-4f);
	EXPECT_NEAR(paths[0]->bounds[1], c.minY, 1e-4f);
	EXPECT_NEAR(paths[0]->bounds[3], c.maxY, 1e-4f);
    }
}
