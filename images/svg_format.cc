/*
 * svg_format.cc --
 *
 *	The "svg" photo format: reads SVG text from a channel or a value,
 *	renders it at the size the format options ask for (-dpi, -scale,
 *	-scaletowidth, -scaletoheight) and stores it in the photo. The match
 *	parses the whole document to learn its size and keeps the parse in a
 *	per-interpreter cache for the read that follows.
 */

#include "svg_format.h"
#include "photo_formats.h"
#include "../core/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <climits>
#include <cstring>

namespace {

/* The parse of the most recent successful match in an interpreter. */
struct SvgParseCache {
    const void *source; /* channel or data value; compared only */
    Tcl_DString formatString;
    SvgImage *picture;
    SvgRasterOptions options;
};

constexpr char kCacheKey[] = "zqsvgnano";
constexpr int kMatchWindow = 4096;
constexpr long long kMaxPixels = 0x1FFFFFFF;

void SvgError(Tcl_Interp *interp, const char *detail, const char *message)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "SVG", detail}, "%s", message);
}

/* ---- Parse cache -------------------------------------------------------- */

void SvgCacheDelete(ClientData clientData, Tcl_Interp *)
{
    auto *cache = static_cast<SvgParseCache *>(clientData);
    Tcl_DStringFree(&cache->formatString);
    SvgDeleteImage(cache->picture);
    Tcl_Free(cache);
}

SvgParseCache *GetCache(Tcl_Interp *interp)
{
    auto *cache = static_cast<SvgParseCache *>(
	    Tcl_GetAssocData(interp, kCacheKey, nullptr));
    if (!cache) {
	cache = static_cast<SvgParseCache *>(Tcl_Alloc(sizeof(SvgParseCache)));
	cache->source = nullptr;
	Tcl_DStringInit(&cache->formatString);
	cache->picture = nullptr;
	cache->options = SvgRasterOptions();
	Tcl_SetAssocData(interp, kCacheKey, SvgCacheDelete, cache);
    }
    return cache;
}

} // namespace

void SvgCacheReset(Tcl_Interp *interp)
{
    SvgParseCache *cache = GetCache(interp);
    cache->source = nullptr;
    Tcl_DStringSetLength(&cache->formatString, 0);
    SvgDeleteImage(cache->picture);
    cache->picture = nullptr;
}

namespace {

void SvgCacheFill(Tcl_Interp *interp, const void *source, Tcl_Obj *formatObj,
	SvgImage *picture, const SvgRasterOptions &options)
{
    SvgParseCache *cache = GetCache(interp);
    cache->source = source;
    if (formatObj) {
	Tcl_Size length;
	const char *text = Tcl_GetStringFromObj(formatObj, &length);
	Tcl_DStringAppend(&cache->formatString, text, length);
    }
    cache->picture = picture;
    cache->options = options;
}

} // namespace

/*
 * Returns the cached picture (now owned by the caller) when it was parsed
 * from this source with this format value, else null. The cache is empty
 * afterwards either way.
 */
SvgImage *SvgCacheTake(Tcl_Interp *interp, const void *source,
	Tcl_Obj *formatObj, SvgRasterOptions *options)
{
    SvgParseCache *cache = GetCache(interp);
    SvgImage *picture = nullptr;
    if (cache->picture && cache->source == source) {
	Tcl_Size cachedLength = Tcl_DStringLength(&cache->formatString);
	bool same;
	if (formatObj) {
	    Tcl_Size length;
	    const char *text = Tcl_GetStringFromObj(formatObj, &length);
	    same = length == cachedLength && std::memcmp(text, Tcl_DStringValue(&cache->formatString), length) == 0;
	} else {
	    same = cachedLength == 0;
	}
	if (same) {
	    picture = cache->picture;
	    *options = cache->options;
	    cache->picture = nullptr;
	}
    }
    SvgCacheReset(interp);
    return picture;
}

/* ---- Format options and parsing ----------------------------------------- */

namespace {

enum SvgOption {
    OPT_DPI,
    OPT_SCALE,
    OPT_SCALETOHEIGHT,
    OPT_SCALETOWIDTH
};

const char *const kOptionNames[] = {
	"-dpi", "-scale", "-scaletoheight", "-scaletowidth", nullptr};

/* Reads the value of one option; TCL_ERROR with a message when bad. */
int ApplyOption(Tcl_Interp *interp, int option, Tcl_Obj *valueObj,
	SvgRasterOptions *options, double *dpi)
{
    if (option == OPT_DPI || option == OPT_SCALE) {
	double value;
	if (Tcl_GetDoubleFromObj(interp, valueObj, &value) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (option == OPT_DPI) {
	    if (value < 0.0) {
		SvgError(interp, "BAD_DPI", "-dpi value must be positive");
		return TCL_ERROR;
	    }
	    *dpi = value;
	} else {
	    if (!(value > 0.0)) {
		SvgError(interp, "BAD_SCALE", "-scale value must be positive");
		return TCL_ERROR;
	    }
	    options->scale = value;
	}
	return TCL_OK;
    }
    int value;
    if (Tcl_GetIntFromObj(interp, valueObj, &value) != TCL_OK) {
	return TCL_ERROR;
    }
    if (value <= 0) {
	SvgError(interp, "BAD_SCALE", option == OPT_SCALETOHEIGHT ? "-scaletoheight value must be positive" : "-scaletowidth value must be positive");
	return TCL_ERROR;
    }
    (option == OPT_SCALETOHEIGHT ? options->scaleToHeight
				 : options->scaleToWidth) = value;
    return TCL_OK;
}

/* Walks the words of the format value after its name "svg". */
int ParseFormatOptions(Tcl_Interp *interp, Tcl_Obj *formatObj,
	SvgRasterOptions *options, double *dpi)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, formatObj, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    bool scaleGiven = false;
    for (Tcl_Size i = 0; i < objc; i++) {
	if (Tcl_UtfNcasecmp(Tcl_GetString(objv[i]), "svg", 4) == 0) continue;
	int option;
	if (Tcl_GetIndexFromObj(interp, objv[i], kOptionNames, "option", 0,
		    &option)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	if (i + 1 >= objc) {
	    Tcl_WrongNumArgs(interp, 1, &objv[i], "value");
	    return TCL_ERROR;
	}
	if (option != OPT_DPI) {
	    if (scaleGiven) {
		SvgError(interp, "BAD_SCALE",
			"only one of -scale, -scaletoheight, -scaletowidth may be given");
		return TCL_ERROR;
	    }
	    scaleGiven = true;
	}
	i++;
	if (ApplyOption(interp, option, objv[i], options, dpi) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

} // namespace

/*
 * Parses SVG text with the options of the format value (which may be
 * null). Returns an owned picture, or null with the interpreter's result
 * and error code set.
 */
SvgImage *SvgParseWithOptions(Tcl_Interp *interp, const char *text,
	Tcl_Size length, Tcl_Obj *formatObj, SvgRasterOptions *options)
{
    auto *copy = static_cast<char *>(Tcl_AttemptAlloc(length + 1));
    if (!copy) {
	SvgError(interp, "OUT_OF_MEMORY", "cannot alloc data buffer");
	return nullptr;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';

    *options = SvgRasterOptions();
    double dpi = 96.0;
    SvgImage *picture = nullptr;
    if (!formatObj
	    || ParseFormatOptions(interp, formatObj, options, &dpi) == TCL_OK) {
	picture = SvgParse(copy, "px", static_cast<float>(dpi));
	if (!picture) SvgError(interp, "PARSE_ERROR", "cannot parse SVG image");
    }
    Tcl_Free(copy);
    return picture;
}

/* ---- Size and rendering ------------------------------------------------- */

namespace {

/* A ceiling as a 32-bit integer, kept in range (NaN counts as 0). */
int CeilToInt(double v)
{
    v = std::ceil(v);
    if (!(v > INT_MIN)) return v < 0.0 ? INT_MIN : 0;
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

} // namespace

/* The output size in pixels and the scale the picture is rendered at. */
void SvgOutputSize(const SvgImage *picture, const SvgRasterOptions &options,
	int *width, int *height, float *scale)
{
    float w = picture->width, h = picture->height;
    if (w == 0.0f || h == 0.0f) {
	*width = *height = 0;
	*scale = 1.0f;
    } else if (options.scaleToHeight >= 1) {
	/* In double: a single-precision quotient can round up a whole pixel. */
	double factor = static_cast<double>(options.scaleToHeight) / h;
	*height = options.scaleToHeight;
	*width = CeilToInt(static_cast<double>(w) * factor);
	*scale = static_cast<float>(factor);
    } else if (options.scaleToWidth >= 1) {
	double factor = static_cast<double>(options.scaleToWidth) / w;
	*width = options.scaleToWidth;
	*height = CeilToInt(static_cast<double>(h) * factor);
	*scale = static_cast<float>(factor);
    } else {
	*width = CeilToInt(static_cast<double>(w) * options.scale);
	*height = CeilToInt(static_cast<double>(h) * options.scale);
	*scale = static_cast<float>(options.scale);
    }
}

namespace {

bool SizeOverflows(int width, int height, int destX, int destY)
{
    return width < 0 || height < 0
	    || static_cast<long long>(width) * height > kMaxPixels
	    || static_cast<long long>(destX) + width > INT_MAX
	    || static_cast<long long>(destY) + height > INT_MAX;
}

/*
 * Bytes of rendered pixels held at once: larger pictures are rendered in
 * bands (each band walks every shape again, so they are not made smaller).
 * The fuzzing build keeps them small, so that the pictures it can afford
 * to render are rendered in bands too.
 */
#ifdef ZQ_FUZZ_BUILD
constexpr int64_t kBandBytes = int64_t(64) << 10;
#else
constexpr int64_t kBandBytes = int64_t(4) << 20;
#endif

/*
 * Renders rows [top, top + rows) of the w by h picture into band and puts
 * them at destY + top. One row above and below is rendered too (where the
 * picture has them), so that the colours given to transparent pixels from
 * their neighbours are those of a render of the whole picture.
 */
int PutBand(Tcl_Interp *interp, Zq_PhotoHandle photo, SvgRasterizer *r, SvgImage *picture,
	float scale, unsigned char *band, int w, int h, int top, int rows, int destX, int destY,
	int width, int putRows)
{
    int from = std::max(top - 1, 0), to = std::min(top + rows + 1, h);
    SvgRasterizeRows(r, picture, scale, band, w, from, to - from, w * 4);
    Zq_PhotoImageBlock block;
    block.pixelPtr = band + static_cast<size_t>(top - from) * w * 4;
    block.width = w;
    block.height = rows;
    block.pitch = 4 * w;
    block.pixelSize = 4;
    for (int i = 0; i < 4; i++)
	block.offset[i] = i;
    return Zq_PhotoPutBlock(interp, photo, &block, destX, destY + top, width, putRows,
	    ZQ_PHOTO_COMPOSITE_SET);
}

/*
 * Grows the photo and stores the rendered picture at the destination,
 * band by band, so that only one band of pixels is held besides the
 * photo's own storage. A request taller than the picture repeats it
 * downwards and is rendered in one piece.
 */
int RenderToPhoto(Tcl_Interp *interp, Zq_PhotoHandle photo, SvgRasterizer *r,
	SvgImage *picture, float scale, int w, int h, int destX, int destY, int width,
	int height)
{
    if (Zq_PhotoExpand(interp, photo, destX + w, destY + h) != TCL_OK) {
	return TCL_ERROR;
    }
    int bandRows = height > h ? h
			      : static_cast<int>(std::clamp<int64_t>(kBandBytes / (4 * int64_t(std::max(w, 1))),
				      1, std::max(h, 1)));
    size_t bytes = static_cast<size_t>(std::min(bandRows + 2, std::max(h, 1))) * w * 4;
    auto *band = static_cast<unsigned char *>(Tcl_AttemptAlloc(bytes ? bytes : 1));
    if (!band) {
	SvgError(interp, "OUT_OF_MEMORY", "cannot alloc image buffer");
	return TCL_ERROR;
    }
    int code = TCL_OK;
    if (height > h) {
	code = PutBand(interp, photo, r, picture, scale, band, w, h, 0, h, destX, destY, width,
		height);
    }
    for (int top = 0; height <= h && top < height && code == TCL_OK; top += bandRows) {
	int rows = std::min(bandRows, h - top);
	code = PutBand(interp, photo, r, picture, scale, band, w, h, top, rows, destX, destY,
		width, std::min(rows, height - top));
    }
    Tcl_Free(band);
    return code;
}

/*
 * Renders the picture at the size of the options and stores it in the
 * photo at (destX, destY) over width x height. Always frees the picture.
 */
int SvgRasterizeToPhoto(Tcl_Interp *interp, Zq_PhotoHandle photo,
	SvgImage *picture, int destX, int destY, int width, int height,
	const SvgRasterOptions &options)
{
    int w, h;
    float scale;
    SvgOutputSize(picture, options, &w, &h, &scale);
    int result = TCL_ERROR;
    SvgRasterizer *r = SvgCreateRasterizer();
    if (!r) {
	SvgError(interp, "RASTERIZER_ERROR", "cannot initialize rasterizer");
    } else if (SizeOverflows(w, h, destX, destY)) {
	SvgError(interp, "IMAGE_SIZE_OVERFLOW", "image size overflow");
    } else if (w == 0 || h == 0) {
	result = Zq_PhotoExpand(interp, photo, destX + w, destY + h);
    } else {
	result = RenderToPhoto(interp, photo, r, picture, scale, w, h, destX, destY, width,
		height);
    }
    SvgDeleteRasterizer(r);
    SvgDeleteImage(picture);
    return result;
}

/* ---- Match and read ----------------------------------------------------- */

/* Whether the first window of the text can open an svg element. */
bool LooksLikeSvg(const char *window, Tcl_Size length)
{
    if (length <= 3 || !std::memchr(window, '>', length)) return false;
    for (Tcl_Size i = 0; i < length - 4; i++) {
	if (window[i] == '<' && std::memcmp(window + i + 1, "svg", 3) == 0) {
	    return true;
	}
    }
    return false;
}

/* Parses the whole text and, when it has a size, fills the cache. */
int MatchText(Tcl_Interp *interp, const void *source, const char *text,
	Tcl_Size length, Tcl_Obj *formatObj, int *widthPtr, int *heightPtr)
{
    SvgRasterOptions options;
    SvgImage *picture = SvgParseWithOptions(interp, text, length, formatObj,
	    &options);
    if (!picture) return 0;
    int w, h;
    float scale;
    SvgOutputSize(picture, options, &w, &h, &scale);
    if (w < 1 || h < 1) {
	SvgDeleteImage(picture);
	return 0;
    }
    *widthPtr = w;
    *heightPtr = h;
    SvgCacheFill(interp, source, formatObj, picture, options);
    return 1;
}

int SvgMatchChannel(Tcl_Channel chan, const char *, Tcl_Obj *formatObj,
	int *widthPtr, int *heightPtr, Tcl_Interp *interp)
{
    SvgCacheReset(interp);
    Tcl_Obj *dataObj = Tcl_NewObj();
    Tcl_IncrRefCount(dataObj);
    int matched = 0;
    if (Tcl_ReadChars(chan, dataObj, kMatchWindow, 0) != TCL_IO_FAILURE) {
	Tcl_Size length;
	const char *window = Tcl_GetStringFromObj(dataObj, &length);
	if (LooksLikeSvg(window, length)
		&& (Tcl_Eof(chan)
			|| Tcl_ReadChars(chan, dataObj, -1, 1) != TCL_IO_FAILURE)) {
	    const char *text = Tcl_GetStringFromObj(dataObj, &length);
	    matched = MatchText(interp, chan, text, length, formatObj,
		    widthPtr, heightPtr);
	}
    }
    Tcl_DecrRefCount(dataObj);
    return matched;
}

int SvgMatchString(Tcl_Obj *dataObj, Tcl_Obj *formatObj, int *widthPtr,
	int *heightPtr, Tcl_Interp *interp)
{
    SvgCacheReset(interp);
    Tcl_Size length;
    const char *text = Tcl_GetStringFromObj(dataObj, &length);
    Tcl_Size window = length < kMatchWindow ? length : kMatchWindow;
    if (!LooksLikeSvg(text, window)) return 0;
    return MatchText(interp, dataObj, text, length, formatObj, widthPtr,
	    heightPtr);
}

int SvgReadChannel(Tcl_Interp *interp, Tcl_Channel chan, const char *,
	Tcl_Obj *formatObj, Zq_PhotoHandle photo, int destX, int destY,
	int width, int height, int, int)
{
    SvgRasterOptions options;
    SvgImage *picture = SvgCacheTake(interp, chan, formatObj, &options);
    if (!picture) {
	Tcl_Obj *dataObj = Tcl_NewObj();
	Tcl_IncrRefCount(dataObj);
	if (Tcl_ReadChars(chan, dataObj, -1, 0) == TCL_IO_FAILURE) {
	    Tcl_DecrRefCount(dataObj);
	    SvgError(interp, "READ_ERROR", "read error");
	    return TCL_ERROR;
	}
	Tcl_Size length;
	const char *text = Tcl_GetStringFromObj(dataObj, &length);
	picture = SvgParseWithOptions(interp, text, length, formatObj, &options);
	Tcl_DecrRefCount(dataObj);
	if (!picture) return TCL_ERROR;
    }
    return SvgRasterizeToPhoto(interp, photo, picture, destX, destY, width,
	    height, options);
}

int SvgReadString(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *formatObj,
	Zq_PhotoHandle photo, int destX, int destY, int width, int height,
	int, int)
{
    SvgRasterOptions options;
    SvgImage *picture = SvgCacheTake(interp, dataObj, formatObj, &options);
    if (!picture) {
	Tcl_Size length;
	const char *text = Tcl_GetStringFromObj(dataObj, &length);
	picture = SvgParseWithOptions(interp, text, length, formatObj, &options);
	if (!picture) return TCL_ERROR;
    }
    return SvgRasterizeToPhoto(interp, photo, picture, destX, destY, width,
	    height, options);
}

} // namespace

/* The record the built-in registration picks up. */
const Zq_PhotoImageFormat zqImgFmtSVG = {
	"svg",
	SvgMatchChannel,
	SvgMatchString,
	SvgReadChannel,
	SvgReadString,
	nullptr,
	nullptr,
	nullptr,
};
