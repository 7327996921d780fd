/* Unit tests of the SVG rasterizer: coverage, fill rules and gradients. */

#include <gtest/gtest.h>

#include "images/svg_raster_internal.h"
#include "svg_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* Alpha of every pixel of a row, for readable failure output. */
std::string RowAlphas(const SvgPixels &px, int y)
{
    std::string s;
    for (int x = 0; x < px.width; x++) {
	s += std::to_string(px.Alpha(x, y));
	s += x + 1 < px.width ? " " : "";
    }
    return s;
}

/* Renders one element in a 16 by 16 picture. */
SvgPixels Render16(const std::string &element)
{
    return RenderSvg(SvgDoc(element), 16, 16);
}

} // namespace

TEST(SvgRaster, SquareAtIntegerCoordinatesIsOpaqueInside)
{
    SvgPixels px = Render16("<rect x=\"2\" y=\"3\" width=\"10\" height=\"10\" "
			    "fill=\"#ff0000\"/>");
    for (int y = 0; y < 16; y++) {
	for (int x = 0; x < 16; x++) {
	    bool inside = x >= 2 && x < 12 && y >= 3 && y < 13;
	    ASSERT_EQ(px.Alpha(x, y), inside ? 255 : 0) << x << "," << y;
	}
    }
    EXPECT_EQ(px.At(5, 5)[0], 255);
    EXPECT_EQ(px.At(5, 5)[1], 0);
}

TEST(SvgRaster, HalfCoveredColumn)
{
    SvgPixels px = Render16("<rect x=\"2.5\" y=\"0\" width=\"5\" height=\"4\"/>");
    EXPECT_EQ(RowAlphas(px, 1), "0 0 125 255 255 255 255 125 0 0 0 0 0 0 0 0");
}

TEST(SvgRaster, FillRules)
{
    const std::string star = "points=\"8,0 13,15 0,5 16,5 3,15\"";
    SvgPixels nonzero = Render16("<polygon " + star + "/>");
    SvgPixels evenodd = Render16("<polygon " + star + " fill-rule=\"evenodd\"/>");
    EXPECT_EQ(nonzero.Alpha(8, 8), 255);
    EXPECT_EQ(evenodd.Alpha(8, 8), 0);
    /* A point of the star is filled under both rules. */
    EXPECT_EQ(nonzero.Alpha(8, 4), 255);
    EXPECT_EQ(evenodd.Alpha(8, 4), 255);
}

TEST(SvgRaster, GradientTable)
{
    /* x maps straight onto the gradient's 256 entries. */
    SvgPixels px = RenderSvg("<svg width=\"256\" height=\"1\">"
			     "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" "
			     "y1=\"0\" x2=\"255\" y2=\"0\"><stop offset=\"0.2\" stop-color=\"#ff0000\"/>"
			     "<stop offset=\"0.8\" stop-color=\"#0000ff\"/></linearGradient>"
			     "<rect width=\"256\" height=\"1\" fill=\"url(#g)\"/></svg>",
	    256, 1);
    for (int x : {0, 25, 50, 51}) {
	EXPECT_EQ(px.At(x, 0)[0], 255) << x;
	EXPECT_EQ(px.At(x, 0)[2], 0) << x;
    }
    for (int x : {204, 230, 255}) {
	EXPECT_EQ(px.At(x, 0)[0], 0) << x;
	EXPECT_EQ(px.At(x, 0)[2], 255) << x;
    }
    EXPECT_NEAR(px.At(127, 0)[0], 128, 2);
    EXPECT_NEAR(px.At(127, 0)[2], 127, 2);
    EXPECT_EQ(px.At(127, 0)[3], 255);
}

TEST(SvgRaster, RadialGradientCentre)
{
    SvgPixels px = RenderSvg("<svg width=\"20\" height=\"20\">"
			     "<radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ffffff\"/>"
			     "<stop offset=\"1\" stop-color=\"#000000\"/></radialGradient>"
			     "<rect width=\"20\" height=\"20\" fill=\"url(#g)\"/></svg>",
	    20, 20);
    EXPECT_GT(px.At(10, 10)[0], 240);
    EXPECT_LT(px.At(0, 10)[0], 10);
    EXPECT_LT(px.At(0, 0)[0], 10);
}

TEST(SvgRaster, OpacityAndStraightAlpha)
{
    SvgPixels px = Render16("<rect width=\"4\" height=\"4\" fill=\"#ff0000\" "
			    "opacity=\"0.5\"/>");
    EXPECT_EQ(px.At(1, 1)[3], 127);
    EXPECT_EQ(px.At(1, 1)[0], 255);
    /* Transparent neighbours take the colour of the visible ones. */
    EXPECT_EQ(px.At(4, 1)[3], 0);
    EXPECT_EQ(px.At(4, 1)[0], 255);
    EXPECT_EQ(px.At(10, 10)[0], 0);
}

TEST(SvgRaster, VisibilityPaintOrderAndThinStrokes)
{
    SvgPixels hidden = Render16("<rect width=\"4\" height=\"4\" display=\"none\"/>");
    EXPECT_EQ(hidden.Alpha(1, 1), 0);

    const std::string shape = "<rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" "
			      "fill=\"#ff0000\" stroke=\"#0000ff\" stroke-width=\"4\"";
    SvgPixels normal = Render16(shape + "/>");
    SvgPixels strokeFirst = Render16(shape + " paint-order=\"stroke\"/>");
    SvgPixels fillLast = Render16(shape + " paint-order=\"stroke fill markers\"/>");
    EXPECT_EQ(normal.At(5, 5)[2], 255); /* stroke over fill */
    EXPECT_EQ(strokeFirst.At(5, 5)[2], 255);
    EXPECT_EQ(fillLast.At(5, 5)[0], 255); /* fill over stroke */
    EXPECT_EQ(fillLast.At(3, 5)[2], 255);

    SvgPixels thin = RenderSvg(SvgDoc("<rect x=\"4\" y=\"4\" width=\"8\" "
				      "height=\"8\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"0.02\"/>"),
	    16, 16, 0.5f);
    for (int y = 0; y < 16; y++)
	EXPECT_EQ(RowAlphas(thin, y), RowAlphas(hidden, y));
}

TEST(SvgRaster, ScaleAndClipping)
{
    /* At scale 2 a 4 by 4 square fills 8 by 8 pixels; shapes beyond the
     * buffer are clipped. */
    SvgPixels px = RenderSvg(SvgDoc("<rect x=\"2\" y=\"2\" width=\"4\" "
				    "height=\"4\"/><rect x=\"-100\" y=\"6\" width=\"1000\" height=\"100\"/>"),
	    16, 16, 2.0f);
    EXPECT_EQ(px.Alpha(3, 3), 0);
    EXPECT_EQ(px.Alpha(4, 4), 255);
    EXPECT_EQ(px.Alpha(11, 11), 255);
    EXPECT_EQ(px.Alpha(12, 4), 0);
    EXPECT_EQ(px.Alpha(0, 12), 255);
    EXPECT_EQ(px.Alpha(15, 15), 255);
}

TEST(SvgStroke, LineCaps)
{
    struct Case {
	const char *cap;
	const char *row;
    } cases[] = {
	    {"butt", "0 0 255 255 255 255 255 255 255 255 255 255 0 0 0 0"},
	    {"square", "0 255 255 255 255 255 255 255 255 255 255 255 255 0 0 0"},
    };
    for (const Case &c : cases) {
	SvgPixels px = Render16(std::string("<line x1=\"2\" y1=\"5\" x2=\"12\" "
					    "y2=\"5\" stroke=\"#000000\" stroke-width=\"2\" stroke-linecap=\"")
		+ c.cap + "\"/>");
	SCOPED_TRACE(c.cap);
	EXPECT_EQ(RowAlphas(px, 4), c.row);
	EXPECT_EQ(RowAlphas(px, 5), c.row);
	EXPECT_EQ(RowAlphas(px, 3), RowAlphas(px, 7));
	EXPECT_EQ(px.Alpha(6, 3), 0);
	EXPECT_EQ(px.Alpha(6, 6), 0);
    }
    /* Round caps: half discs, partly covering the pixels beyond the ends. */
    SvgPixels round = Render16("<line x1=\"2\" y1=\"5\" x2=\"12\" y2=\"5\" "
			       "stroke=\"#000000\" stroke-width=\"2\" stroke-linecap=\"round\"/>");
    EXPECT_GT(round.Alpha(1, 4), 100);
    EXPECT_LT(round.Alpha(1, 4), 255);
    EXPECT_GT(round.Alpha(12, 5), 100);
    EXPECT_LT(round.Alpha(12, 5), 255);
    EXPECT_EQ(round.Alpha(6, 4), 255);
}

TEST(SvgStroke, JoinsAndClosedPaths)
{
    const std::string square = "stroke=\"#000000\" stroke-width=\"2\" fill=\"none\"";
    SvgPixels closed = Render16("<path d=\"M4 4 L12 4 L12 12 L4 12 z\" " + square + "/>");
    SvgPixels backToStart = Render16("<path d=\"M4 4 L12 4 L12 12 L4 12 L4 4\" "
	    + square + "/>");
    for (int y = 0; y < 16; y++) {
	EXPECT_EQ(RowAlphas(closed, y), RowAlphas(backToStart, y)) << y;
    }
    /* Mitred: the outer corner pixel is fully covered. */
    EXPECT_EQ(closed.Alpha(3, 3), 255);
    EXPECT_EQ(closed.Alpha(4, 4), 255);
    EXPECT_EQ(closed.Alpha(5, 5), 0);

    SvgPixels limit1 = Render16("<path d=\"M4 4 L12 4 L12 12 L4 12 z\" " + square
	    + " stroke-miterlimit=\"1\"/>");
    SvgPixels bevel = Render16("<path d=\"M4 4 L12 4 L12 12 L4 12 z\" " + square
	    + " stroke-linejoin=\"bevel\"/>");
    SvgPixels round = Render16("<path d=\"M4 4 L12 4 L12 12 L4 12 z\" " + square
	    + " stroke-linejoin=\"round\"/>");
    for (const SvgPixels *px : {&limit1, &bevel, &round}) {
	EXPECT_LT(px->Alpha(3, 3), 255);
	EXPECT_GT(px->Alpha(3, 3), 0);
	EXPECT_EQ(px->Alpha(4, 4), 255);
	EXPECT_EQ(px->Alpha(8, 3), 255);
    }
    EXPECT_EQ(RowAlphas(limit1, 3), RowAlphas(bevel, 3));
}

TEST(SvgStroke, Dashes)
{
    struct Case {
	const char *dash;
	const char *row;
    } cases[] = {
	    {"stroke-dasharray=\"5 5\"",
		    "255 255 255 255 255 0 0 0 0 0 255 255 255 255 255 0 0 0 0 0"},
	    {"stroke-dasharray=\"5 5\" stroke-dashoffset=\"5\"",
		    "0 0 0 0 0 255 255 255 255 255 0 0 0 0 0 255 255 255 255 255"},
	    {"stroke-dasharray=\"3\"",
		    "255 255 255 0 0 0 255 255 255 0 0 0 255 255 255 0 0 0 255 255"},
	    /* Offsets that end in a gap start the line with the rest of the gap. */
	    {"stroke-dasharray=\"5 5\" stroke-dashoffset=\"-2\"",
		    "0 0 255 255 255 255 255 0 0 0 0 0 255 255 255 255 255 0 0 0"},
	    {"stroke-dasharray=\"3\" stroke-dashoffset=\"4\"",
		    "0 0 255 255 255 0 0 0 255 255 255 0 0 0 255 255 255 0 0 0"},
	    /* An odd count runs twice per pattern: dash 2, gap 1, dash 3, gap 2... */
	    {"stroke-dasharray=\"2 1 3\" stroke-dashoffset=\"1\"",
		    "255 0 255 255 255 0 0 255 0 0 0 255 255 0 255 255 255 0 0 255"},
    };
    for (const Case &c : cases) {
	SvgPixels px = RenderSvg(SvgDoc(std::string("<line x1=\"0\" y1=\"5\" "
						    "x2=\"20\" y2=\"5\" stroke=\"#000000\" stroke-width=\"2\" ")
						 + c.dash + "/>",
					 20, 10),
		20, 10);
	SCOPED_TRACE(c.dash);
	EXPECT_EQ(RowAlphas(px, 4), c.row);
	EXPECT_EQ(RowAlphas(px, 5), c.row);
    }
}

TEST(SvgStroke, DegenerateStrokesDrawNothing)
{
    for (const char *d : {"M5 5 L5.001 5", "M5 5 L5 5 L5 5"}) {
	SvgPixels px = Render16(std::string("<path d=\"") + d + "\" "
								"stroke=\"#000000\" stroke-width=\"4\" stroke-linecap=\"square\"/>");
	for (int y = 0; y < 16; y++) {
	    EXPECT_EQ(RowAlphas(px, y), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0") << d;
	}
    }
    /* A dash pattern far below a pixel ends (and shows nothing). */
    SvgPixels px = Render16("<line x1=\"0\" y1=\"5\" x2=\"1000000\" y2=\"5\" "
			    "stroke=\"#000000\" stroke-dasharray=\"0.000001 0.000001\"/>");
    EXPECT_EQ(px.Alpha(3, 5), 0);
}

TEST(SvgStroke, DashingOfAVeryLongPathEnds)
{
    /* Millions of dashes: the shape's dashing stops after a bounded number,
     * the visible start is still dashed. */
    SvgPixels px = Render16("<line x1=\"0\" y1=\"5\" x2=\"10000000\" y2=\"5\" "
			    "stroke=\"#000000\" stroke-width=\"2\" stroke-dasharray=\"1 1\"/>");
    EXPECT_EQ(RowAlphas(px, 5), "255 0 255 0 255 0 255 0 255 0 255 0 255 0 255 0");
}

/*
 * Large pictures are rendered in bands: the rows of a band, rendered with
 * one row above and below, are those of a render of the whole picture.
 */
TEST(SvgRaster, BandsMatchTheWholeRender)
{
    const std::string doc = SvgDoc(
	    "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
	    "<stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>"
	    "</linearGradient></defs>"
	    "<circle cx=\"20\" cy=\"30\" r=\"17.3\" fill=\"url(#g)\"/>"
	    "<path d=\"M3 2 L37 55 L9 58 Z\" fill=\"none\" stroke=\"#00ff00\" stroke-width=\"2.5\"/>",
	    40, 60);
    const int w = 40, h = 60, bandRows = 7;
    SvgPixels whole = RenderSvg(doc, w, h);
    SvgImagePtr image = ParseSvgText(doc);
    SvgRasterizer *r = SvgCreateRasterizer();
    std::vector<unsigned char> band(static_cast<size_t>(bandRows + 2) * w * 4);
    for (int top = 0; top < h; top += bandRows) {
	int from = std::max(top - 1, 0), to = std::min(top + bandRows + 1, h);
	SvgRasterizeRows(r, image.get(), 1.0f, band.data(), w, from, to - from, w * 4);
	for (int y = top; y < std::min(top + bandRows, h); y++) {
	    ASSERT_EQ(std::memcmp(band.data() + static_cast<size_t>(y - from) * w * 4,
			      whole.At(0, y), static_cast<size_t>(w) * 4),
		    0)
		    << "row " << y;
	}
    }
    SvgDeleteRasterizer(r);
}

/*
 * A shape's sweep visits only the rows and columns its edges reach: small
 * shapes on a large picture cost what they cover, not the picture's area,
 * and the rows are those of a render that visits every row.
 */
TEST(SvgRaster, SweepsFollowTheShapes)
{
    std::string body;
    for (int i = 0; i < 100; i++) {
	int x = 5 + (i % 10) * 99, y = 5 + (i / 10) * 99;
	body += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y)
		+ "\" width=\"1\" height=\"1\" fill=\"#ff0000\" stroke=\"#0000ff\" "
		  "stroke-width=\"0.5\"/>";
    }
    const int size = 1000;
    SvgImagePtr image = ParseSvgText(SvgDoc(body, size, size));
    std::vector<unsigned char> px(static_cast<size_t>(size) * size * 4);
    SvgRasterizer *r = SvgCreateRasterizer();
    SvgRasterize(r, image.get(), 0.0f, 0.0f, 1.0f, px.data(), size, size, size * 4);
    /* Each of the 200 fills and strokes reaches 2 or 3 rows and columns. */
    EXPECT_LE(r->sweptRows, 200 * 4);
    EXPECT_LE(r->sweptPixels, 200 * 4 * 4);
    SvgDeleteRasterizer(r);
    EXPECT_EQ(px[(static_cast<size_t>(5) * size + 5) * 4 + 3], 255);
    EXPECT_EQ(px[(static_cast<size_t>(300) * size + 300) * 4 + 3], 0);
}

/*
 * A piece of curve whose ends meet is measured by how far its control
 * points stray from those ends: a zero-length segment (lines are kept as
 * curves) is one flat piece, a loop is still divided.
 */
TEST(SvgRaster, CurvesWhoseEndsMeet)
{
    struct Case {
	const char *what;
	float pts[8];
	int pieces; /* looked at by the flattening, at most */
    } cases[] = {
	    {"zero-length line", {5, 5, 5, 5, 5, 5, 5, 5}, 1},
	    {"one-pixel line", {5, 5, 5.33333f, 5, 5.66667f, 5, 6, 5}, 1},
	    {"tiny loop", {5, 5, 5.1f, 5.1f, 4.9f, 5.1f, 5, 5}, 1},
    };
    for (const Case &c : cases) {
	SCOPED_TRACE(c.what);
	SvgRasterizer *r = SvgCreateRasterizer();
	SvgAddPathPoint(r, c.pts[0], c.pts[1], SVG_PT_CORNER);
	SvgFlattenCubic(r, c.pts[0], c.pts[1], c.pts[2], c.pts[3], c.pts[4], c.pts[5], c.pts[6],
		c.pts[7], 0, SVG_PT_CORNER);
	EXPECT_LE(r->flattenPieces, c.pieces);
	EXPECT_EQ(r->points[r->pointCount - 1].x, c.pts[6]);
	EXPECT_EQ(r->points[r->pointCount - 1].flags & SVG_PT_CORNER, SVG_PT_CORNER);
	SvgDeleteRasterizer(r);
    }
    /* A loop of some size is divided into points around it, as before. */
    SvgRasterizer *r = SvgCreateRasterizer();
    SvgAddPathPoint(r, 0, 0, SVG_PT_CORNER);
    SvgFlattenCubic(r, 0, 0, 10, 10, -10, 10, 0, 0, 0, SVG_PT_CORNER);
    EXPECT_GT(r->pointCount, 8);
    EXPECT_LT(r->flattenPieces, 64);
    SvgDeleteRasterizer(r);
}

/* Zero-length segments cost no more than as many one-pixel segments. */
TEST(SvgRaster, ZeroLengthSegmentsCostWhatShortOnesCost)
{
    auto pieces = [](bool zeroLength) {
	std::string d = "M8 8";
	for (int i = 0; i < 100; i++)
	    d += zeroLength || i % 2 ? " L8 8" : " L9 8";
	SvgImagePtr image = ParseSvgText(SvgDoc("<path d=\"" + d
		+ "\" fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"2\"/>"));
	std::vector<unsigned char> px(16 * 16 * 4);
	SvgRasterizer *r = SvgCreateRasterizer();
	SvgRasterize(r, image.get(), 0.0f, 0.0f, 1.0f, px.data(), 16, 16, 16 * 4);
	std::int64_t n = r->flattenPieces;
	SvgDeleteRasterizer(r);
	return n;
    };
    EXPECT_LE(pieces(true), pieces(false));
}

/*
 * Edges that cross many others between two sample lines: re-sorting the
 * active edges by x costs a visit of each plus one move per crossing, not a
 * pass over all of them per place an edge moves.
 */
TEST(SvgRaster, ResortingCostsWhatTheCrossingsCost)
{
    /* One path: 32 tall bars (64 edges over 320 sample lines) and 16 slivers
     * that fall across all of them within two rows. */
    std::string d;
    for (int i = 0; i < 32; i++)
	d += "M" + std::to_string(4 * i + 1) + " 0h2v64h-2z";
    for (int i = 0; i < 16; i++)
	d += "M128 " + std::to_string(4 * i) + "v0.5L0 " + std::to_string(4 * i + 2) + ".5v-0.5z";
    std::string body = "<path d=\"" + d + "\" fill=\"#0000ff\"/>";
    SvgImagePtr image = ParseSvgText(SvgDoc(body, 128, 64));
    std::vector<unsigned char> px(128 * 64 * 4);
    SvgRasterizer *r = SvgCreateRasterizer();
    SvgRasterize(r, image.get(), 0.0f, 0.0f, 1.0f, px.data(), 128, 64, 128 * 4);
    /* The bars' own visits, the slivers' (2 edges over 2.5 rows each) and their crossings. */
    const std::int64_t visits = 64 * 320 + 16 * 2 * 13, crossings = 16 * 2 * 64;
    EXPECT_LE(r->resortWork, visits + crossings);
    SvgDeleteRasterizer(r);
}
