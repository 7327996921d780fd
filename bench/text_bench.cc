/*
 * text_bench.cc --
 *
 *	Text benchmark: measuring and drawing a 10,000-character line and
 *	computing and drawing a 1,000-line wrapped layout, against the floor
 *	of shaping the same text with HarfBuzz alone. Needs a display:
 *	    DISPLAY=:0 build/bin/zq_text_bench [iterations]
 */

#include "zq.h"

#include <hb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the mean wall time of one call in microseconds. The figure is the total of the timed
// loop divided by runs, so runs must be at least 1.
template <typename Fn>
double MicrosPerRun(int runs, Fn fn)
{
    // One call goes untimed, so that work done only the first time does not weigh on the mean.
    fn();
    auto start = Clock::now();
    for (int i = 0; i < runs; i++)
	fn();
    std::chrono::duration<double, std::micro> d = Clock::now() - start;
    return d.count() / runs;
}

/* Latin words with accents and punctuation, cycled to n characters. */
std::string LatinLine(size_t chars)
{
    static const char *words[] = {"déjà", "vu", "naïve", "façade", "über", "crème",
	    "brûlée", "Ångström", "quick,", "brown", "fox;", "jumps", "over", "the", "lazy", "dog."};
    std::string out;
    size_t count = 0;
    // The index i walks the 16 words round and round, while count holds characters, not bytes;
    // accented letters add two bytes to out but one to count.
    for (size_t i = 0; count < chars; i++) {
	const char *w = words[i % 16];
	for (const char *p = w; *p && count < chars; p++) {
	    out += *p;
	    // A byte of the form 10xxxxxx continues a UTF-8 character, so a character is counted only
	    // when the following byte starts another or ends the word. As count cannot reach the limit
	    // in mid-character, the text is never cut inside one.
	    bool lastByte = (static_cast<unsigned char>(p[1]) & 0xC0) != 0x80;
	    if (lastByte) count++;
	}
	if (count < chars) {
	    out += ' ';
	    count++;
	}
    }
    return out;
}

/* The same with a Hebrew and an Arabic word in every tenth place. */
std::string MixedLine(size_t chars)
{
    std::string latin = LatinLine(chars);
    std::string out;
    size_t word = 0;
    for (size_t i = 0; i < latin.size(); i++) {
	out += latin[i];
	// Scanning bytes is enough, since a space byte cannot occur inside a longer UTF-8 character.
	// Spaces 10, 30, 50 take the second string and 20, 40, 60 the first; these words come on top
	// of the requested character count.
	if (latin[i] == ' ' && ++word % 10 == 0) out += (word % 20 == 0)
		? "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
		: "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 ";
    }
    return out;
}

// Owns one HarfBuzz font and one buffer reused by each Shape call. The destructor releases both,
// so the benchmarks take it by reference; a copy would release them twice.
struct Floor {
    hb_font_t *font;
    hb_buffer_t *buffer;
    explicit Floor(const char *file, int pixels)
    {
	hb_blob_t *blob = hb_blob_create_from_file(file);
	hb_face_t *face = hb_face_create(blob, 0);
	font = hb_font_create(face);
	// Positions come out in 64ths of a pixel: 16 pixels give a scale of 1024.
	hb_font_set_scale(font, pixels * 64, pixels * 64);
	// The font holds its own reference to the face, and the face to the blob, so both local
	// references can go here.
	hb_face_destroy(face);
	hb_blob_destroy(blob);
	buffer = hb_buffer_create();
    }
    ~Floor()
    {
	hb_buffer_destroy(buffer);
	hb_font_destroy(font);
    }
    void Shape(const std::string &text)
    {
	hb_buffer_clear_contents(buffer);
	hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
	// Clearing the buffer also dropped script and direction, so they are guessed anew for each
	// call. The whole text is one segment, mixed scripts included.
	hb_buffer_guess_segment_properties(buffer);
	hb_shape(font, buffer, nullptr, 0);
    }
};

void Report(const char *what, double us, double floorUs)
{
    std::printf("%-44s %10.1f us   %6.2f x floor\n", what, us, us / floorUs);
}

void RunLine(const char *label, const std::string &text, Zq_Font font, Display *d,
	Pixmap pm, GC gc, Floor &floor, int runs)
{
    auto n = static_cast<Tcl_Size>(text.size());
    double floorUs = MicrosPerRun(runs, [&] { floor.Shape(text); });
    int width = 0;
    double measureUs = MicrosPerRun(runs, [&] { Zq_MeasureChars(font, text.data(), n, -1, 0, &width); });
    double drawUs = MicrosPerRun(runs, [&] {
	Zq_DrawChars(d, pm, gc, font, text.data(), n, 0, 30);
	// Waits until the server has handled the drawing; without it only the queuing of requests
	// would be timed.
	XSync(d, False);
    });
    std::printf("%s (%zu bytes, %d px)\n", label, text.size(), width);
    Report("  hb_shape alone (floor)", floorUs, floorUs);
    Report("  Zq_MeasureChars", measureUs, floorUs);
    Report("  Zq_DrawChars + XSync", drawUs, floorUs);
}

void RunLayout(const std::string &paragraph, Zq_Font font, Display *d, Pixmap pm, GC gc,
	Floor &floor, int runs)
{
    int width = 0, height = 0;
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(font, &fm);
    double floorUs = MicrosPerRun(runs, [&] { floor.Shape(paragraph); });
    double layoutUs = MicrosPerRun(runs, [&] {
	// The layout is freed inside the timed call, so this figure covers computing and freeing
	// together.
	Zq_FreeTextLayout(Zq_ComputeTextLayout(font, paragraph.c_str(), -1, 400, 0, 0,
		&width, &height));
    });
    // A single layout is kept for the drawing runs, which leaves its computation out of their
    // time.
    Zq_TextLayout *layout = Zq_ComputeTextLayout(font, paragraph.c_str(), -1, 400, 0, 0,
	    &width, &height);
    double drawUs = MicrosPerRun(runs, [&] {
	Zq_DrawTextLayout(d, pm, gc, layout, 0, 0, 0, -1);
	XSync(d, False);
    });
    Zq_FreeTextLayout(layout);
    std::printf("wrapped layout (%zu bytes, %d lines at 400 px)\n", paragraph.size(),
	    height / fm.linespace);
    Report("  hb_shape alone (floor)", floorUs, floorUs);
    Report("  Zq_ComputeTextLayout", layoutUs, floorUs);
    Report("  Zq_DrawTextLayout + XSync", drawUs, floorUs);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp *interp = Tcl_CreateInterp();
    if (Tcl_Init(interp) != TCL_OK || Zq_Init(interp) != TCL_OK) {
	std::fprintf(stderr, "init: %s\n", Tcl_GetStringResult(interp));
	return 1;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    Zq_Font font = Zq_GetFont(interp, main, "{DejaVu Sans} -16");
    if (font == nullptr) {
	std::fprintf(stderr, "font: %s\n", Tcl_GetStringResult(interp));
	return 1;
    }
    Display *d = main->display;
    Pixmap pm = XCreatePixmap(d, RootWindow(d, main->screenNum), 1600, 1200,
	    static_cast<unsigned>(DefaultDepth(d, main->screenNum)));
    GC gc = XCreateGC(d, pm, 0, nullptr);
    Floor floor("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16);

    RunLine("10,000-character Latin line", LatinLine(10000), font, d, pm, gc, floor, runs);
    RunLine("10,000-character Latin line with Hebrew and Arabic", MixedLine(10000), font, d,
	    pm, gc, floor, runs);
    /* About 45 characters fit in 400 pixels: 1,000 lines. */
    RunLayout(LatinLine(45000), font, d, pm, gc, floor, runs / 5 + 1);

    Zq_FreeFont(font);
    XFreeGC(d, gc);
    XFreePixmap(d, pm);
    return 0;
}
