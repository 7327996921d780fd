/*
 * image_bench.cc --
 *
 *	Decoding benchmark: reading PNG and GIF files into a photo against
 *	libpng and giflib decoding the same files into RGBA buffers, paired
 *	in one run (medians). Needs a display:
 *	    tests/with-display.sh build/bin/zq_image_bench [runs] [keep]
 *	With "keep" the test files stay in the directory it names at the end.
 */

#include "zq.h"

#include "timing.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using zqbench::Median;
using zqbench::Millis;

/* A picture-like test pattern: gradients, edges and a little noise. */
unsigned char Sample(int x, int y, int c, unsigned &seed)
{
    // The seed is passed by reference and advances on each call, wrapping modulo 2^32, so a
    // pixel's noise depends on the order of the calls. Changing a caller's loop order changes the
    // file.
    seed = seed * 1103515245u + 12345u;
    // Three bits less 4 give noise from -4 to 3.
    int noise = static_cast<int>((seed >> 16) & 7) - 4;
    // The mask wraps the gradient instead of saturating it, which adds sharp edges: at x = y =
    // 4095, c = 2 the sum is 767 + 255 + 0 = 1022, kept as 254.
    int v = (x * (c + 1) / 16 + y * (3 - c) / 16 + ((x / 64 + y / 64) % 2) * 40) & 0xff;
    // With noise the value spans -4 to 258. Without the clamp 257 would become 1 in the cast.
    return static_cast<unsigned char>(std::clamp(v + noise, 0, 255));
}

/* Writes an RGBA PNG with libpng's default filters and compression. */
bool WritePng(const std::string &path, int w, int h, bool interlaced)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so the calls below need no checks of their own.
    if (setjmp(png_jmpbuf(png))) {
	png_destroy_write_struct(&png, &info);
	std::fclose(f);
	return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA,
	    interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
	    PNG_FILTER_TYPE_DEFAULT);
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    std::vector<png_bytep> rows(h);
    // A fixed start makes the file the same in every run.
    unsigned seed = 1;
    for (int y = 0; y < h; y++) {
	rows[y] = pixels.data() + static_cast<size_t>(y) * w * 4;
	for (int x = 0; x < w; x++) {
	    for (int c = 0; c < 3; c++)
		rows[y][4 * x + c] = Sample(x, y, c, seed);
	    // Alpha falls from 255 to 192 along x + y and starts again every 64, so most pixels are
	    // partly transparent.
	    rows[y][4 * x + 3] = static_cast<unsigned char>(255 - ((x + y) & 63));
	}
    }
    // Only the row pointers are handed over here, so the pixels must live until the write is done.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a full disk may show only here.
    return std::fclose(f) == 0;
}

/* Writes a 256-colour GIF with giflib. */
bool WriteGif(const std::string &path, int w, int h)
{
    int error = 0;
    GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    GifColorType colors[256];
    for (int i = 0; i < 256; i++) {
	// The blue value wraps in its byte: 37 * 7 = 259 is stored as 3.
	colors[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
		static_cast<GifByteType>(i * 7)};
    }
    ColorMapObject *map = GifMakeMapObject(256, colors);
    // giflib wants the screen descriptor before the image descriptor, and both before any line.
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK
	    && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(w);
    unsigned seed = 7;
    for (int y = 0; ok && y < h; y++) {
	for (int x = 0; x < w; x++)
	    line[x] = Sample(x, y, 1, seed);
	ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close comes first in the condition so that it runs even when an earlier step failed.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

/* libpng: the file into an RGBA buffer of 8-bit samples. */
void LibpngDecode(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
	png_destroy_read_struct(&png, &info, nullptr);
	std::fclose(f);
	return;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // These conversions bring other PNG kinds to four 8-bit samples per pixel, the size the buffer
    // below assumes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // This must follow all the conversions above, since it fixes the row layout they produce.
    png_read_update_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    pixels.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; y++)
	rows[y] = pixels.data() + static_cast<size_t>(y) * w * 4;
    // With interlace handling on, this runs every pass itself, which needs all rows in memory at
    // once.
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

/* giflib: DGifSlurp and the palette expanded into an RGBA buffer. */
void GiflibDecode(const std::string &path)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
	if (gif) DGifCloseFile(gif, &error);
	return;
    }
    const SavedImage &image = gif->SavedImages[0];
    // An image's own palette takes precedence over the file's global one.
    const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap
							 : gif->SColorMap;
    int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    unsigned char *out = pixels.data();
    for (size_t i = 0; i < static_cast<size_t>(w) * h; i++, out += 4) {
	// The modulo keeps an index inside a short palette: with 4 colours, index 5 reads entry 1.
	const GifColorType &c = map->Colors[image.RasterBits[i] % map->ColorCount];
	out[0] = c.Red;
	out[1] = c.Green;
	out[2] = c.Blue;
	out[3] = 255;
    }
    DGifCloseFile(gif, &error);
}

/* Zq: the file read into a new photo, as "image create photo -file" does. */
void ZqDecode(Tcl_Interp *interp, const std::string &path)
{
    // The inner command returns the new photo's name to the delete, so each timing covers creation
    // and removal and no photos pile up. The braces keep Tcl from substituting in the path.
    std::string script = "image delete [image create photo -file {" + path + "}]";
    if (Tcl_EvalEx(interp, script.c_str(), -1, 0) != TCL_OK) {
	std::fprintf(stderr, "zq: %s\n", Tcl_GetStringResult(interp));
	std::exit(1);
    }
}

/* Runs both decoders alternately and prints the medians and their ratio. */
void Compare(const char *what, const char *reference, int runs,
	const std::function<void()> &ours, const std::function<void()> &theirs)
{
    std::vector<double> a, b;
    // One untimed call of each keeps first-use costs, such as reading the file from disk, out of
    // the medians.
    ours();
    theirs();
    for (int i = 0; i < runs; i++) {
	// The order swaps each round, so neither side always runs second: with 9 runs the reference
	// goes first in 5.
	if (i % 2) {
	    a.push_back(Millis(ours));
	    b.push_back(Millis(theirs));
	} else {
	    b.push_back(Millis(theirs));
	    a.push_back(Millis(ours));
	}
    }
    double ma = Median(a), mb = Median(b);
    // The ratio is Zq's time over the reference's, so 120 ms against 100 ms prints 1.20x and lower
    // is better for Zq.
    std::printf("%-34s zq %8.1f ms   %-7s %8.1f ms   ratio %.2fx\n", what, ma, reference, mb,
	    ma / mb);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    // Tcl expects this call before the first interpreter is created.
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp *interp = Tcl_CreateInterp();
    if (Tcl_Init(interp) != TCL_OK || Zq_Init(interp) != TCL_OK) {
	std::fprintf(stderr, "init: %s\n", Tcl_GetStringResult(interp));
	return 1;
    }
    // mkdtemp overwrites the X characters in place, so this must be a writable array, and dir
    // points into it.
    char dirTemplate[] = "/tmp/zq-image-bench.XXXXXX";
    const char *dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    std::string plain = std::string(dir) + "/plain.png";
    std::string interlaced = std::string(dir) + "/interlaced.png";
    std::string gif = std::string(dir) + "/colours.gif";
    if (!WritePng(plain, 4096, 4096, false) || !WritePng(interlaced, 2048, 2048, true)
	    || !WriteGif(gif, 4096, 4096)) {
	std::fprintf(stderr, "cannot write the test files in %s\n", dir);
	return 1;
    }
    Compare(
	    "PNG 4096x4096 RGBA", "libpng", runs, [&] { ZqDecode(interp, plain); },
	    [&] { LibpngDecode(plain); });
    Compare(
	    "PNG 2048x2048 RGBA interlaced", "libpng", runs,
	    [&] { ZqDecode(interp, interlaced); }, [&] { LibpngDecode(interlaced); });
    Compare(
	    "GIF 4096x4096 256 colours", "giflib", runs, [&] { ZqDecode(interp, gif); },
	    [&] { GiflibDecode(gif); });
    // The word counts only as the second argument, so a run count must come before it.
    if (argc > 2 && std::strcmp(argv[2], "keep") == 0) {
	std::printf("test files kept in %s\n", dir);
	return 0;
    }
    // rmdir removes only an empty directory, so the files go first.
    for (const std::string &f : {plain, interlaced, gif})
	unlink(f.c_str());
    rmdir(dir);
    return 0;
}
