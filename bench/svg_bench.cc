/*
 * svg_bench.cc --
 *
 *	SVG rendering against librsvg, both in this process at the same pixel
 *	size, alternately in one run (medians):
 *	    build/bench/zq_svg_bench [RUNS] [FILE...]
 *	Each picture is timed three ways: Zq parsing and rendering into an
 *	RGBA buffer, Zq's "svg" photo format reading it into a photo (match,
 *	read, storage), and librsvg parsing and rendering into a cairo image
 *	surface. Without files it times the built-in pictures: 1,000 small
 *	shapes on pictures of 300 and 2,400 pixels and the same pictures empty,
 *	whose difference is the cost of the shapes.
 */

#include "bench/timing.h"
#include "images/photo.h"
#include "images/photo_formats.h"
#include "images/svg.h"
#include "images/svg_format.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zqbench::Median;
using zqbench::Millis;

Tcl_Interp *Interp()
{
    static Tcl_Interp *interp = [] {
	Tcl_FindExecutable(nullptr);
	Tcl_Interp *ip = Tcl_CreateInterp();
	Tcl_InitStubs(ip, "9.0", 0);
	return ip;
    }();
    return interp;
}

/* The picture's size in pixels as the photo format computes it (0 if none). */
void NaturalSize(const std::string &text, int *w, int *h)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    SvgImage *picture = SvgParse(copy.data(), "px", 96.0f);
    float scale;
    SvgOutputSize(picture, SvgRasterOptions(), w, h, &scale);
    SvgDeleteImage(picture);
}

/* Zq: parse a copy of the text and render it whole into an RGBA buffer. */
void ZqRender(const std::string &text, int w, int h)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    SvgImage *picture = SvgParse(copy.data(), "px", 96.0f);
    /* Not cleared here: the render clears it, as the photo format's buffer. */
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[static_cast<size_t>(w) * h * 4]);
    SvgRasterizer *r = SvgCreateRasterizer();
    SvgRasterize(r, picture, 0.0f, 0.0f, 1.0f, pixels.get(), w, h, w * 4);
    SvgDeleteRasterizer(r);
    SvgDeleteImage(picture);
}

/* Zq's photo format: match and read the text as a value into a photo. */
void ZqPhotoRead(Tcl_Obj *data, Tcl_Obj *format, int w, int h)
{
    Tcl_Interp *interp = Interp();
    ZqPhotoModel m{};
    m.validRegion = XCreateRegion();
    m.gamma = 1.0;
    int mw = 0, mh = 0;
    if (zqImgFmtSVG.stringMatchProc(data, format, &mw, &mh, interp)) {
	zqImgFmtSVG.stringReadProc(interp, data, format, &m, 0, 0, w, h, 0, 0);
    }
    ZqPhotoFreeStorage(&m);
    XDestroyRegion(m.validRegion);
    Tcl_ResetResult(interp);
}

/* librsvg: parse the text and render it into a cairo surface of w x h. */
void RsvgRender(const std::string &text, int w, int h)
{
    GError *error = nullptr;
    RsvgHandle *handle = rsvg_handle_new_from_data(
	    reinterpret_cast<const guint8 *>(text.data()), text.size(), &error);
    if (!handle) {
	g_clear_error(&error);
	return;
    }
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t *cr = cairo_create(surface);
    RsvgRectangle viewport = {0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
    rsvg_handle_render_document(handle, cr, &viewport, &error);
    g_clear_error(&error);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
}

struct Case {
    std::string name;
    std::string text;
};

/* count one-pixel squares, stroked, spread evenly over a size x size picture. */
std::string SmallShapes(int size, int count)
{
    std::ostringstream s;
    s << "<svg width=\"" << size << "\" height=\"" << size << "\">";
    int side = 1;
    while (side * side < count)
	side++;
    for (int i = 0; i < count; i++) {
	int x = (i % side) * (size - 2) / side + 1, y = (i / side) * (size - 2) / side + 1;
	s << "<rect x=\"" << x << "\" y=\"" << y
	  << "\" width=\"1\" height=\"1\" fill=\"#336699\" stroke=\"#000000\" "
	     "stroke-width=\"0.5\"/>";
    }
    s << "</svg>";
    return s.str();
}

std::vector<Case> BuiltInCases()
{
    std::vector<Case> cases;
    for (int size : {300, 2400}) {
	std::string n = std::to_string(size);
	cases.push_back({"empty " + n, SmallShapes(size, 0)});
	cases.push_back({"1000 shapes " + n, SmallShapes(size, 1000)});
    }
    return cases;
}

bool ReadFile(const char *path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

struct Result {
    double zq, photo, rsvg;
};

Result TimeCase(const Case &c, int runs)
{
    int w = 0, h = 0;
    NaturalSize(c.text, &w, &h);
    if (w < 1 || h < 1) return {0, 0, 0};
    Tcl_Obj *data = Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char *>(c.text.data()),
	    static_cast<Tcl_Size>(c.text.size()));
    Tcl_Obj *format = Tcl_NewStringObj("svg", -1);
    Tcl_IncrRefCount(data);
    Tcl_IncrRefCount(format);
    std::vector<double> zq, photo, rsvg;
    for (int i = 0; i < runs; i++) {
	zq.push_back(Millis([&] { ZqRender(c.text, w, h); }));
	photo.push_back(Millis([&] { ZqPhotoRead(data, format, w, h); }));
	rsvg.push_back(Millis([&] { RsvgRender(c.text, w, h); }));
    }
    Tcl_DecrRefCount(format);
    Tcl_DecrRefCount(data);
    std::printf("%-28.28s %5dx%-5d %9.2f %9.2f %9.2f %7.2f\n", c.name.c_str(), w, h,
	    Median(zq), Median(photo), Median(rsvg), Median(zq) / Median(rsvg));
    return {Median(zq), Median(photo), Median(rsvg)};
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<Case> cases;
    for (int i = 2; i < argc; i++) {
	Case c;
	const char *slash = std::strrchr(argv[i], '/');
	c.name = slash ? slash + 1 : argv[i];
	if (!ReadFile(argv[i], &c.text)) {
	    std::fprintf(stderr, "cannot read %s\n", argv[i]);
	    return 1;
	}
	cases.push_back(c);
    }
    bool builtIn = cases.empty();
    if (builtIn) cases = BuiltInCases();
    Interp();
    std::printf("medians of %d runs, ms\n%-28s %11s %9s %9s %9s %7s\n", runs, "picture", "size",
	    "zq", "zq photo", "librsvg", "zq/rsvg");
    std::vector<Result> results;
    for (const Case &c : cases)
	results.push_back(TimeCase(c, runs));
    if (builtIn) {
	/* The shapes' own cost: with shapes less empty, at 2,400 against 300. */
	double small = results[1].zq - results[0].zq, large = results[3].zq - results[2].zq;
	double smallPhoto = results[1].photo - results[0].photo;
	double largePhoto = results[3].photo - results[2].photo;
	std::printf("1000 shapes alone: zq %.2f ms at 300, %.2f ms at 2400 (ratio %.2f); "
		    "photo %.2f, %.2f (ratio %.2f)\n",
		small, large, large / small, smallPhoto, largePhoto, largePhoto / smallPhoto);
    }
    return 0;
}
