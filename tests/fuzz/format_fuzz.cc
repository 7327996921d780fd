/*
 * format_fuzz.cc --
 *
 *	libFuzzer target for one photo format reader, chosen when compiled
 *	(ZQ_FUZZ_FORMAT: png, png_nocrc, gif, ppm, svg, default) or for the
 *	X bitmap reader (xbm). The input is read as a value: matched, then
 *	read whole and as a region into a photo that has no image registry
 *	entry and no display, so no X server is needed.
 */

#include "images/photo.h"
#include "images/photo_formats.h"

#include <tcl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#define ZQ_FUZZ_STRINGIFY(x) #x
#define ZQ_FUZZ_NAME(x) ZQ_FUZZ_STRINGIFY(x)

#ifdef ZQ_FUZZ_SKIP_PNG_CRC
extern bool zqPngFuzzSkipCrc;
#endif

namespace {

/*
 * The harness reads images of at most this many pixels (8 MB of storage).
 * A reader holds more than the photo while it decodes: a 16-bit PNG keeps
 * 8 bytes a pixel and two filtered lines of the whole width, and the
 * sanitizer keeps freed blocks for a while. At this size the worst images
 * peak under 190 MB, within the 256 MB the fuzz runs allow.
 */
constexpr int64_t kMaxPixels = int64_t(2) << 20;

/*
 * A few bytes of SVG can ask for a picture of any size, and rendering one
 * near the limit above takes seconds: larger pictures are read scaled down
 * to about this many pixels (still several bands of the fuzzing build).
 */
constexpr int64_t kMaxSvgPixels = int64_t(1) << 18;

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

/* A photo model without an image registry entry, instances or display. */
struct Photo {
    ZqPhotoModel m{};
    Photo()
    {
	m.validRegion = XCreateRegion();
	m.gamma = 1.0;
    }
    ~Photo()
    {
	ZqPhotoFreeStorage(&m);
	XDestroyRegion(m.validRegion);
    }
};

/* A format value: the name and, for some inputs, options taken from the data. */
Tcl_Obj *FormatValue(const char *name, const uint8_t *data, size_t size)
{
    Tcl_Obj *format = Tcl_NewStringObj(name, -1);
    if (size > 0 && (data[0] & 3) == 1) {
	if (std::strcmp(name, "png") == 0) {
	    Tcl_AppendToObj(format, " -alpha 0.5", -1);
	} else if (std::strcmp(name, "gif") == 0) {
	    Tcl_AppendPrintfToObj(format, " -index %d", data[size - 1] % 3);
	} else if (std::strcmp(name, "svg") == 0) {
	    Tcl_AppendToObj(format, " -scale 0.5", -1);
	}
    }
    return format;
}

/*
 * The format value that reads a w x h SVG picture at about kMaxSvgPixels,
 * its longer side scaled to fit (a new reference).
 */
Tcl_Obj *FitSvgFormat(int w, int h)
{
    double f = std::sqrt(static_cast<double>(kMaxSvgPixels) / (static_cast<double>(w) * h));
    bool wide = w >= h;
    int side = std::max(1, static_cast<int>((wide ? w : h) * f));
    Tcl_Obj *format = Tcl_ObjPrintf("svg %s %d", wide ? "-scaletowidth" : "-scaletoheight", side);
    Tcl_IncrRefCount(format);
    return format;
}

template <typename Record>
int Match(const Record &r, Tcl_Interp *interp, Tcl_Obj *data, Tcl_Obj *format, int *w, int *h);
template <typename Record>
int Read(const Record &r, Tcl_Interp *interp, Tcl_Obj *data, Tcl_Obj *format, Photo &p,
	int dx, int dy, int w, int h, int sx, int sy);

template <>
int Match(const Zq_PhotoImageFormat &r, Tcl_Interp *interp, Tcl_Obj *data, Tcl_Obj *format,
	int *w, int *h)
{
    return r.stringMatchProc(data, format, w, h, interp);
}

template <>
int Match(const Zq_PhotoImageFormatVersion3 &r, Tcl_Interp *interp, Tcl_Obj *data,
	Tcl_Obj *format, int *w, int *h)
{
    return r.stringMatchProc(interp, data, format, nullptr, w, h, nullptr);
}

template <>
int Read(const Zq_PhotoImageFormat &r, Tcl_Interp *interp, Tcl_Obj *data, Tcl_Obj *format,
	Photo &p, int dx, int dy, int w, int h, int sx, int sy)
{
    return r.stringReadProc(interp, data, format, &p.m, dx, dy, w, h, sx, sy);
}

template <>
int Read(const Zq_PhotoImageFormatVersion3 &r, Tcl_Interp *interp, Tcl_Obj *data,
	Tcl_Obj *format, Photo &p, int dx, int dy, int w, int h, int sx, int sy)
{
    Tcl_Obj *metadata = Tcl_NewDictObj();
    Tcl_IncrRefCount(metadata);
    int code = r.stringReadProc(interp, data, format, nullptr, &p.m, dx, dy, w, h, sx, sy,
	    metadata);
    Tcl_DecrRefCount(metadata);
    return code;
}

/* Match, then read the whole image and a region of it. */
template <typename Record>
void FuzzFormat(const Record &record, const char *name, const uint8_t *bytes, size_t size)
{
    Tcl_Interp *interp = Interp();
    Tcl_Obj *data = Tcl_NewByteArrayObj(bytes, static_cast<Tcl_Size>(size));
    Tcl_Obj *format = FormatValue(name, bytes, size);
    Tcl_IncrRefCount(data);
    Tcl_IncrRefCount(format);
    int w = 0, h = 0;
    bool matched = Match(record, interp, data, format, &w, &h) && w > 0 && h > 0;
    if (matched && std::strcmp(name, "svg") == 0 && int64_t(w) * h > kMaxSvgPixels) {
	Tcl_DecrRefCount(format);
	format = FitSvgFormat(w, h);
	matched = Match(record, interp, data, format, &w, &h) && w > 0 && h > 0
		&& int64_t(w) * h <= 2 * kMaxSvgPixels;
    }
    if (matched && int64_t(w) * h <= kMaxPixels) {
	{
	    Photo whole;
	    Read(record, interp, data, format, whole, 0, 0, w, h, 0, 0);
	}
	Photo region;
	Read(record, interp, data, format, region, 3, 1, w / 2 + 1, h / 2 + 1, w / 3, h / 4);
    }
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(format);
    Tcl_DecrRefCount(data);
}

void FuzzXbm(const uint8_t *bytes, size_t size)
{
    std::string text(reinterpret_cast<const char *>(bytes), size);
    int w, h, hx, hy;
    char *bits = ZqGetBitmapData(Interp(), text.c_str(), nullptr, &w, &h, &hx, &hy);
    Tcl_Free(bits);
    Tcl_ResetResult(Interp());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *name = ZQ_FUZZ_NAME(ZQ_FUZZ_FORMAT);
#ifdef ZQ_FUZZ_SKIP_PNG_CRC
    zqPngFuzzSkipCrc = true;
#endif
    if (std::strcmp(name, "png") == 0 || std::strcmp(name, "png_nocrc") == 0) {
	FuzzFormat(zqImgFmtPNG, "png", data, size);
    } else if (std::strcmp(name, "gif") == 0) {
	FuzzFormat(zqImgFmtGIF, "gif", data, size);
    } else if (std::strcmp(name, "ppm") == 0) {
	FuzzFormat(zqImgFmtPPM, "ppm", data, size);
    } else if (std::strcmp(name, "svg") == 0) {
	FuzzFormat(zqImgFmtSVG, "svg", data, size);
    } else if (std::strcmp(name, "default") == 0) {
	FuzzFormat(zqImgFmtDefault, "default", data, size);
    } else if (std::strcmp(name, "xbm") == 0) {
	FuzzXbm(data, size);
    }
    return 0;
}
