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
 *	whose difference is the cost of the shapes. The words "store" and
 *	"diagrams" among the arguments add the photo store's figures against
 *	string repeat and generated graphviz-like diagrams against librsvg.
 *	The word "costs" adds pictures whose cost should follow their work:
 *	random crossing paths of 1,000, 4,000 and 16,000 segments, 4,000
 *	zero-length segments against 4,000 one-pixel ones, and a logo of 7
 *	paths of 400 segments.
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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

/* --- the photo store and large diagrams (photostore) ---------------------- */

/* A photo model without an image registry entry or instances. */
struct BarePhoto {
    ZqPhotoModel m{};
    BarePhoto()
    {
	m.validRegion = XCreateRegion();
	m.gamma = 1.0;
    }
    ~BarePhoto()
    {
	ZqPhotoFreeStorage(&m);
	XDestroyRegion(m.validRegion);
    }
    BarePhoto(const BarePhoto &) = delete;
    BarePhoto &operator=(const BarePhoto &) = delete;
};

/*
 * An SVG picture of size x size: a few shapes on a transparent background,
 * or over an opaque one.
 */
std::string StorePicture(int size, bool opaque)
{
    std::ostringstream s;
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
      << "\">";
    if (opaque)
	s << "<rect width=\"" << size << "\" height=\"" << size << "\" fill=\"white\"/>";
    s << "<circle cx=\"" << size / 2 << "\" cy=\"" << size / 2 << "\" r=\"" << size / 3
      << "\" fill=\"#3366cc\" stroke=\"black\" stroke-width=\"8\"/>"
      << "<rect x=\"" << size / 10 << "\" y=\"" << size / 10 << "\" width=\"" << size / 4
      << "\" height=\"" << size / 5 << "\" fill=\"orange\" fill-opacity=\"0.5\"/></svg>";
    return s.str();
}

/*
 * The store's figures, each paired in turn with `string repeat` of as many
 * bytes in the same run: `put #ffffffff -to 0 0 N N` (white) on a new photo (the
 * list-of-colours format's read), `copy` of an N by N photo into a new one
 * (the copy command's put), and N by N SVG pictures read into a new photo.
 */
/* The wall time and the calling thread's cpu time of calls, in ms. */
struct Times {
    std::vector<double> wall, cpu;
    static double CpuNow()
    {
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    void Add(const std::function<void()> &fn)
    {
	double c0 = CpuNow();
	wall.push_back(Millis(fn));
	cpu.push_back(CpuNow() - c0);
    }
};

void StoreFigures(int runs, int n)
{
    Tcl_Interp *interp = Interp();
    size_t bytes = size_t(4) * n * n;
    std::string repeat = "string repeat x " + std::to_string(bytes);
    Tcl_Obj *white = Tcl_NewStringObj("#ffffffff", -1);
    Tcl_IncrRefCount(white);
    BarePhoto source;
    {
	unsigned char px[4] = {0x33, 0x66, 0x99, 0xff};
	Zq_PhotoImageBlock b{px, 1, 1, 4, 4, {0, 1, 2, 3}};
	Zq_PhotoPutBlock(interp, &source.m, &b, 0, 0, n, n, ZQ_PHOTO_COMPOSITE_SET);
    }
    struct Picture {
	const char *name;
	Tcl_Obj *data;
    } pictures[] = {{"svg sparse", nullptr}, {"svg opaque", nullptr}};
    for (int i = 0; i < 2; i++) {
	std::string text = StorePicture(n, i == 1);
	pictures[i].data = Tcl_NewByteArrayObj(
		reinterpret_cast<const unsigned char *>(text.data()), Tcl_Size(text.size()));
	Tcl_IncrRefCount(pictures[i].data);
    }
    Tcl_Obj *svg = Tcl_NewStringObj("svg", -1);
    Tcl_IncrRefCount(svg);
    Times rep, put, copy, pic[2];
    /*
     * The same puts into a photo whose storage is there already, against a
     * copy of as many bytes between buffers written before: the store's own
     * work, without the system's cost of handing out fresh memory (which
     * the string and a new photo both pay).
     */
    Times move, putWarm, copyWarm;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
    BarePhoto warm;
    zqImgFmtDefault.stringReadProc(interp, white, nullptr, &warm.m, 0, 0, n, n, 0, 0);
    for (int r = 0; r < runs; r++) {
	move.Add([&] { std::memcpy(to.data(), from.data(), bytes); });
	putWarm.Add([&] {
	    zqImgFmtDefault.stringReadProc(interp, white, nullptr, &warm.m, 0, 0, n, n, 0, 0);
	});
	copyWarm.Add([&] {
	    Zq_PhotoImageBlock b;
	    Zq_PhotoGetImage(&source.m, &b);
	    int rule = ZQ_PHOTO_COMPOSITE_SET;
	    if (!(source.m.flags & ZQ_PHOTO_COMPLEX_ALPHA))
		rule |= ZQ_PHOTO_NO_PARTIAL_ALPHA;
	    Zq_PhotoPutZoomedBlock(interp, &warm.m, &b, 0, 0, b.width, b.height, 1, 1, 1, 1, rule);
	});
    }
    for (int r = 0; r < runs; r++) {
	rep.Add(([&] { Tcl_EvalEx(interp, repeat.c_str(), -1, 0); }));
	Tcl_ResetResult(interp);
	{
	    BarePhoto p;
	    int code = TCL_OK;
	    put.Add(([&] {
		code = zqImgFmtDefault.stringReadProc(interp, white, nullptr, &p.m, 0, 0, n, n,
			0, 0);
	    }));
	    if (code != TCL_OK || p.m.width != n || p.m.height != n) {
		std::printf("put failed: %s\n", Tcl_GetStringResult(interp));
		return;
	    }
	}
	{
	    BarePhoto p;
	    copy.Add(([&] {
		Zq_PhotoImageBlock b;
		Zq_PhotoGetImage(&source.m, &b);
		int rule = ZQ_PHOTO_COMPOSITE_SET;
		if (!(source.m.flags & ZQ_PHOTO_COMPLEX_ALPHA))
		    rule |= ZQ_PHOTO_NO_PARTIAL_ALPHA;
		Zq_PhotoPutZoomedBlock(interp, &p.m, &b, 0, 0, b.width, b.height, 1, 1, 1, 1,
			rule);
	    }));
	}
	for (int i = 0; i < 2; i++) {
	    BarePhoto p;
	    pic[i].Add(([&] {
		int mw = 0, mh = 0;
		if (zqImgFmtSVG.stringMatchProc(pictures[i].data, svg, &mw, &mh, interp))
		    zqImgFmtSVG.stringReadProc(interp, pictures[i].data, svg, &p.m, 0, 0, mw,
			    mh, 0, 0);
	    }));
	    Tcl_ResetResult(interp);
	}
    }
    std::printf("the photo store, %dx%d (%zu bytes), medians of %d runs, ms (wall, and the "
		"thread's cpu time)\n",
	    n, n, bytes, runs);
    auto line = [&](const char *name, const Times &t) {
	std::printf("%-28s %9.2f  %5.2fx string repeat   cpu %9.2f  %5.2fx\n", name,
		Median(t.wall), Median(t.wall) / Median(rep.wall), Median(t.cpu),
		Median(t.cpu) / Median(rep.cpu));
    };
    line("string repeat", rep);
    line("put #ffffffff -to", put);
    line("copy", copy);
    line(pictures[0].name, pic[0]);
    line(pictures[1].name, pic[1]);
    std::printf("into a photo whose storage is there, against memcpy of as many bytes\n");
    auto warmLine = [&](const char *name, const Times &t) {
	std::printf("%-28s %9.2f  %5.2fx memcpy\n", name, Median(t.wall),
		Median(t.wall) / Median(move.wall));
    };
    warmLine("memcpy", move);
    warmLine("put #ffffffff -to", putWarm);
    warmLine("copy", copyWarm);
    for (Picture &p : pictures)
	Tcl_DecrRefCount(p.data);
    Tcl_DecrRefCount(svg);
    Tcl_DecrRefCount(white);
}

/* A small generator of repeatable numbers (not for anything but layout). */
struct Lcg {
    uint32_t state;
    uint32_t Next()
    {
	state = state * 1664525u + 1013904223u;
	return state >> 8;
    }
    int Pick(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

/* One arrowhead at (x, y) pointing along (dx, dy), as graphviz writes it. */
void Arrow(std::ostringstream &s, double x, double y, double dx, double dy)
{
    double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) len = 1;
    double ux = dx / len, uy = dy / len, px = -uy, py = ux;
    double bx = x - 10 * ux, by = y - 10 * uy;
    s << "<polygon fill=\"black\" stroke=\"black\" points=\"" << bx + 3.5 * px << ","
      << by + 3.5 * py << " " << x << "," << y << " " << bx - 3.5 * px << "," << by - 3.5 * py
      << " " << bx + 3.5 * px << "," << by + 3.5 * py << "\"/>";
}

/*
 * A diagram as graphviz's dot draws one, without text: widthPx pixels wide,
 * ranks of boxes and ellipses, bezier edges with arrowheads from each rank
 * to the next (some dashed), clusters behind groups of nodes, on a white
 * page (sizes in points, as graphviz gives them).
 */
std::string DotDiagram(int widthPx, int ranks, uint32_t seed)
{
    Lcg rng{seed};
    double widthPt = widthPx * 0.75;
    int perRank = std::max(2, static_cast<int>(widthPt / 90));
    double step = widthPt / perRank, rankGap = 110;
    double heightPt = ranks * rankGap + 40;
    std::ostringstream s;
    s << "<svg width=\"" << widthPt << "pt\" height=\"" << heightPt
      << "pt\" viewBox=\"0.00 0.00 " << widthPt << " " << heightPt
      << "\" xmlns=\"http://www.w3.org/2000/svg\">"
      << "<g id=\"graph0\" class=\"graph\" transform=\"scale(1 1) rotate(0) translate(4 "
      << heightPt - 4 << ")\">"
      << "<polygon fill=\"white\" stroke=\"transparent\" points=\"-4,4 -4," << -heightPt + 4
      << " " << widthPt - 4 << "," << -heightPt + 4 << " " << widthPt - 4 << ",4 -4,4\"/>";
    auto nodeX = [&](int i) { return step * i + step / 2 - 4; };
    auto nodeY = [&](int r) { return -heightPt + 24 + r * rankGap + 18; };
    /* Clusters: runs of a few nodes over two ranks. */
    for (int r = 0; r + 1 < ranks; r += 3) {
	for (int i = 0; i + 4 < perRank; i += 7 + rng.Pick(4)) {
	    int n = 3 + rng.Pick(3);
	    double x0 = nodeX(i) - step / 2 + 4, x1 = nodeX(i + n - 1) + step / 2 - 4;
	    double y0 = nodeY(r) - 30, y1 = nodeY(r + 1) + 30;
	    s << "<g class=\"cluster\"><polygon fill=\"" << (i % 2 ? "#e8e8ff" : "lightgrey")
	      << "\" stroke=\"#666666\" points=\"" << x0 << "," << y1 << " " << x0 << "," << y0
	      << " " << x1 << "," << y0 << " " << x1 << "," << y1 << " " << x0 << "," << y1
	      << "\"/></g>";
	}
    }
    /* Edges, under the nodes. */
    for (int r = 0; r + 1 < ranks; r++) {
	for (int i = 0; i < perRank; i++) {
	    int out = 1 + rng.Pick(2);
	    for (int k = 0; k < out; k++) {
		int j = std::clamp(i + rng.Pick(7) - 3, 0, perRank - 1);
		double x0 = nodeX(i), y0 = nodeY(r) + 18, x1 = nodeX(j), y1 = nodeY(r + 1) - 28;
		s << "<g class=\"edge\"><path fill=\"none\" stroke=\"black\""
		  << (rng.Pick(6) == 0 ? " stroke-dasharray=\"5,2\"" : "") << " d=\"M" << x0
		  << "," << y0 << "C" << x0 << "," << y0 + 40 << " " << x1 << "," << y1 - 40
		  << " " << x1 << "," << y1 << "\"/>";
		Arrow(s, x1, y1 + 10, 0, 1);
		s << "</g>";
	    }
	}
    }
    /* Nodes: boxes and ellipses, some filled. */
    for (int r = 0; r < ranks; r++) {
	for (int i = 0; i < perRank; i++) {
	    double x = nodeX(i), y = nodeY(r);
	    const char *fill = rng.Pick(3) == 0 ? "#ffffcc" : "none";
	    s << "<g class=\"node\">";
	    if ((i + r) % 2) {
		s << "<ellipse fill=\"" << fill << "\" stroke=\"black\" cx=\"" << x << "\" cy=\""
		  << y << "\" rx=\"36\" ry=\"18\"/>";
	    } else {
		s << "<polygon fill=\"" << fill << "\" stroke=\"black\" points=\"" << x + 30 << ","
		  << y - 18 << " " << x - 30 << "," << y - 18 << " " << x - 30 << "," << y + 18
		  << " " << x + 30 << "," << y + 18 << " " << x + 30 << "," << y - 18 << "\"/>";
	    }
	    s << "</g>";
	}
    }
    s << "</g></svg>";
    return s.str();
}

/*
 * A circular layout as graphviz's circo draws one: nodes on a circle of
 * sizePx pixels and edges across it between random pairs.
 */
std::string CircularDiagram(int sizePx, int nodes, int edges, uint32_t seed)
{
    Lcg rng{seed};
    double sizePt = sizePx * 0.75, c = sizePt / 2, radius = c - 40;
    std::ostringstream s;
    s << "<svg width=\"" << sizePt << "pt\" height=\"" << sizePt << "pt\" viewBox=\"0.00 0.00 "
      << sizePt << " " << sizePt << "\" xmlns=\"http://www.w3.org/2000/svg\">"
      << "<g id=\"graph0\" class=\"graph\" transform=\"scale(1 1) rotate(0) translate(4 "
      << sizePt - 4 << ")\">"
      << "<polygon fill=\"white\" stroke=\"transparent\" points=\"-4,4 -4," << -sizePt + 4
      << " " << sizePt - 4 << "," << -sizePt + 4 << " " << sizePt - 4 << ",4 -4,4\"/>";
    auto at = [&](int i, double *x, double *y) {
	double t = 2 * 3.141592653589793 * i / nodes;
	*x = c + radius * std::cos(t) - 4;
	*y = -c + radius * std::sin(t) + 4;
    };
    for (int e = 0; e < edges; e++) {
	int a = rng.Pick(nodes), b = rng.Pick(nodes);
	if (a == b) continue;
	double x0, y0, x1, y1;
	at(a, &x0, &y0);
	at(b, &x1, &y1);
	double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
	s << "<g class=\"edge\"><path fill=\"none\" stroke=\"black\" d=\"M" << x0 << "," << y0
	  << "C" << (x0 + mx) / 2 << "," << (y0 + my) / 2 << " " << (mx + x1) / 2 << ","
	  << (my + y1) / 2 << " " << x1 << "," << y1 << "\"/>";
	Arrow(s, x1, y1, x1 - mx, y1 - my);
	s << "</g>";
    }
    for (int i = 0; i < nodes; i++) {
	double x, y;
	at(i, &x, &y);
	s << "<g class=\"node\"><ellipse fill=\"#ffffcc\" stroke=\"black\" cx=\"" << x
	  << "\" cy=\"" << y << "\" rx=\"27\" ry=\"18\"/></g>";
    }
    s << "</g></svg>";
    return s.str();
}

/*
 * A generated diagram drawn at scale times its natural size three ways in
 * turn: Zq rendering into a buffer, Zq's "svg -scale" photo format reading
 * it into a photo, librsvg rendering into a cairo surface (medians).
 */
void TimeDiagram(const char *name, const std::string &text, double scale, int runs)
{
    int w0 = 0, h0 = 0;
    NaturalSize(text, &w0, &h0);
    if (w0 < 1 || h0 < 1) return;
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    SvgImage *probe = SvgParse(copy.data(), "px", 96.0f);
    SvgRasterOptions options;
    options.scale = scale;
    int w = 0, h = 0;
    float rasterScale = 1.0f;
    SvgOutputSize(probe, options, &w, &h, &rasterScale);
    SvgDeleteImage(probe);
    Tcl_Obj *data = Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char *>(text.data()),
	    static_cast<Tcl_Size>(text.size()));
    std::string formatText = "svg -scale " + std::to_string(scale);
    Tcl_Obj *format = Tcl_NewStringObj(formatText.c_str(), -1);
    Tcl_IncrRefCount(data);
    Tcl_IncrRefCount(format);
    Tcl_Interp *interp = Interp();
    std::vector<double> zq, photo, rsvg;
    for (int i = 0; i < runs; i++) {
	zq.push_back(Millis([&] {
	    std::vector<char> c(text.begin(), text.end());
	    c.push_back('\0');
	    SvgImage *picture = SvgParse(c.data(), "px", 96.0f);
	    std::unique_ptr<unsigned char[]> pixels(
		    new unsigned char[static_cast<size_t>(w) * h * 4]);
	    SvgRasterizer *r = SvgCreateRasterizer();
	    SvgRasterize(r, picture, 0.0f, 0.0f, rasterScale, pixels.get(), w, h, w * 4);
	    SvgDeleteRasterizer(r);
	    SvgDeleteImage(picture);
	}));
	photo.push_back(Millis([&] {
	    BarePhoto p;
	    int mw = 0, mh = 0;
	    if (zqImgFmtSVG.stringMatchProc(data, format, &mw, &mh, interp))
		zqImgFmtSVG.stringReadProc(interp, data, format, &p.m, 0, 0, mw, mh, 0, 0);
	    Tcl_ResetResult(interp);
	}));
	rsvg.push_back(Millis([&] { RsvgRender(text, w, h); }));
    }
    Tcl_DecrRefCount(format);
    Tcl_DecrRefCount(data);
    std::printf("%-28.28s %5dx%-5d %9.2f %9.2f %9.2f %7.2f %7.2f\n", name, w, h, Median(zq),
	    Median(photo), Median(rsvg), Median(zq) / Median(rsvg),
	    Median(photo) / Median(rsvg));
}

/* Large generated graphviz-like diagrams against librsvg in the same run. */
void DiagramFigures(int runs)
{
    std::printf("generated diagrams, medians of %d runs, ms\n%-28s %11s %9s %9s %9s %7s %7s\n",
	    runs, "diagram", "size", "zq", "zq photo", "librsvg", "zq/rsvg", "ph/rsvg");
    TimeDiagram("dot 2000", DotDiagram(2000, 8, 1), 1.0, runs);
    TimeDiagram("dot 6000", DotDiagram(6000, 8, 2), 1.0, runs);
    TimeDiagram("dot 17000", DotDiagram(17000, 6, 3), 1.0, runs);
    TimeDiagram("circular 3000", CircularDiagram(3000, 120, 400, 4), 1.0, runs);
    TimeDiagram("dot 2000 at 4x", DotDiagram(2000, 8, 1), 4.0, runs);
}

/* --- crossing edges and segments whose ends meet (svgperf) ---------------- */

/* Coordinates from 0 to size, the same in every run (xorshift). */
class Scatter {
public:
    Scatter(std::uint32_t seed, int size)
	: state_(seed), size_(size) {}
    int Next()
    {
	state_ ^= state_ << 13;
	state_ ^= state_ >> 17;
	state_ ^= state_ << 5;
	return static_cast<int>(state_ % static_cast<std::uint32_t>(size_ + 1));
    }

private:
    std::uint32_t state_;
    int size_;
};

/* One stroked path of n straight segments between random points of a 400 x 400 picture. */
std::string CrossingPath(int n)
{
    Scatter at(12345, 400);
    std::ostringstream s;
    s << "<svg width=\"400\" height=\"400\"><path fill=\"none\" stroke=\"#000000\" d=\"M";
    s << at.Next() << ' ' << at.Next();
    for (int i = 0; i < n; i++)
	s << " L" << at.Next() << ' ' << at.Next();
    s << "\"/></svg>";
    return s.str();
}

/* One stroked path of n segments from (36, 36): each of length 0, or 1 pixel back and forth. */
std::string ShortSegments(int n, bool zeroLength)
{
    std::ostringstream s;
    s << "<svg width=\"72\" height=\"72\"><path fill=\"none\" stroke=\"#000000\" d=\"M36 36";
    for (int i = 0; i < n; i++)
	s << (zeroLength || i % 2 ? " L36 36" : " L37 36");
    s << "\"/></svg>";
    return s.str();
}

/*
 * A plotting library's logo: 7 filled and stroked wedges of a polar bar
 * chart on 96 x 96, each outline 400 segments, its arc written with one
 * decimal so that many neighbouring points repeat (zero-length segments).
 */
std::string LogoPicture()
{
    std::ostringstream s;
    s << "<svg width=\"96\" height=\"96\">";
    s.setf(std::ios::fixed);
    s.precision(1);
    const char *colors[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
	    "#e377c2"};
    for (int k = 0; k < 7; k++) {
	double a0 = k * 0.9, a1 = a0 + 0.8, radius = 18.0 + 4.0 * k;
	s << "<path fill=\"" << colors[k] << "\" fill-opacity=\"0.8\" stroke=\"#000000\" "
					     "stroke-width=\"0.5\" d=\"M48 48";
	for (int i = 0; i < 398; i++) {
	    double a = a0 + (a1 - a0) * i / 397;
	    s << " L" << 48.0 + radius * std::cos(a) << ' ' << 48.0 + radius * std::sin(a);
	}
	s << " L48 48 Z\"/>";
    }
    s << "</svg>";
    return s.str();
}

/*
 * Costs that should follow the work, each against librsvg in the same run:
 * random crossing paths of 1,000, 4,000 and 16,000 segments (the growth for
 * 4 times the segments is printed), zero-length segments against as many
 * one-pixel ones, and the logo.
 */
void CostFigures(int runs)
{
    std::printf("costs, medians of %d runs, ms\n%-28s %11s %9s %9s %9s %7s\n", runs, "picture",
	    "size", "zq", "zq photo", "librsvg", "zq/rsvg");
    Result crossing[3];
    const int segments[3] = {1000, 4000, 16000};
    for (int i = 0; i < 3; i++) {
	crossing[i] = TimeCase({"crossing " + std::to_string(segments[i]),
				       CrossingPath(segments[i])},
		runs);
    }
    for (int i = 1; i < 3; i++) {
	std::printf("crossing %d / %d: zq %.2fx, librsvg %.2fx\n", segments[i], segments[i - 1],
		crossing[i].zq / crossing[i - 1].zq, crossing[i].rsvg / crossing[i - 1].rsvg);
    }
    TimeCase({"4000 zero-length segments", ShortSegments(4000, true)}, runs);
    TimeCase({"4000 one-pixel segments", ShortSegments(4000, false)}, runs);
    TimeCase({"logo 7 x 400 segments", LogoPicture()}, runs);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<Case> cases;
    bool store = false, diagrams = false;
    bool costs = false;
    for (int i = 2; i < argc; i++) {
	/* Crossing edges, zero-length segments and the logo (svgperf). */
	if (std::strcmp(argv[i], "costs") == 0) {
	    costs = true;
	    continue;
	}
	/* The photo store's figures and the generated diagrams (photostore). */
	if (std::strcmp(argv[i], "store") == 0 || std::strcmp(argv[i], "diagrams") == 0) {
	    (argv[i][0] == 's' ? store : diagrams) = true;
	    continue;
	}
	Case c;
	const char *slash = std::strrchr(argv[i], '/');
	c.name = slash ? slash + 1 : argv[i];
	if (!ReadFile(argv[i], &c.text)) {
	    std::fprintf(stderr, "cannot read %s\n", argv[i]);
	    return 1;
	}
	cases.push_back(c);
    }
    if (costs) {
	Interp();
	CostFigures(runs);
	if (cases.empty() && !store && !diagrams) return 0;
    }
    if (store || diagrams) {
	Interp();
	if (store) StoreFigures(runs, 4000);
	if (diagrams) DiagramFigures(runs);
	if (cases.empty()) return 0;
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
