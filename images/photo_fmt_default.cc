/*
 * photo_fmt_default.cc --
 *
 *	The list-of-colours photo format "default": a value that is a list of
 *	rows, each a list of pixels written as colour names (with an optional
 *	alpha suffix), "#" and 4 or 8 hex digits, or three or four integers.
 */

#include "photo.h"
#include "photo_formats.h"

#include "../core/errors.h"

#include <cctype>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Converts between Tcl nested lists of colours and RGBA bytes, in both directions. Reading has two
// stages: StringMatch checks the list's shape and its first pixel and reports the size, then
// StringRead parses pixels into a temporary buffer and hands it to the photo as one block. Both
// rely on ParsePixel, which tries hex, then integers, then colour names. Writing goes through
// StringWrite, which builds one list element per row from PixelValue. Both directions read the
// format value with SplitFormat, but only writing accepts options. Nothing is kept between calls.
enum ColorFormat {
    kList = 2,
    kRgb = 4,
    kRgba = 6
};

bool AllHex(const char *s, size_t n)
{
    // An empty run passes, so callers must check the length themselves.
    for (size_t i = 0; i < n; i++) {
	if (!std::isxdigit(static_cast<unsigned char>(s[i]))) {
	    return false;
	}
    }
    return true;
}

int HexValue(char c)
{
    // The character must already have passed AllHex. Case does not matter: 'F' is lowered to 'f',
    // giving 5 + 10 = 15.
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
						       : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

int InvalidColor(Tcl_Interp *interp, const char *format, const char *text)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "INVALID_COLOR"}, format, text);
    return TCL_ERROR;
}

/* "#" and 4 or 8 hex digits. */
bool ParseHexPixel(const char *s, size_t length, unsigned char rgba[4])
{
    // A "#" value of another length, such as "#ff0000", is no error here: ParsePixel goes on to
    // look it up as a colour name.
    if ((length != 5 && length != 9) || s[0] != '#' || !AllHex(s + 1, length - 1)) {
	return false;
    }
    for (int c = 0; c < 4; c++) {
	// Multiplying by 17 repeats the digit: in "#f80a" the 8 becomes 8 * 17 = 136, or 0x88. The
	// long form joins two digits, so "80" gives 8 * 16 + 0 = 128.
	rgba[c] = length == 5 ? static_cast<unsigned char>(HexValue(s[1 + c]) * 17)
			      : static_cast<unsigned char>(HexValue(s[1 + 2 * c]) * 16 + HexValue(s[2 + 2 * c]));
    }
    return true;
}

/* Three or four integers from 0 to 255 separated by white space. */
bool ParseNumberPixel(const char *s, unsigned char rgba[4])
{
    while (std::isspace(static_cast<unsigned char>(*s))) {
	s++;
    }
    // Alpha starts at 255, so three integers give an opaque pixel.
    long values[4] = {0, 0, 0, 255};
    int count = 0;
    while (*s != '\0' && count < 4) {
	// Demanding a digit rules out the signs strtol would accept. It also catches trailing text: "1
	// 2 3x" stops here at the x.
	if (!std::isdigit(static_cast<unsigned char>(*s))) {
	    return false;
	}
	char *end;
	// strtol leaves errno alone on success, so a stale value would make a good number look like an
	// overflow.
	errno = 0;
	// Base 0 also takes C notation, so 0x10 is read as 16 and 010 as 8.
	long v = std::strtol(s, &end, 0);
	if (end == s || errno != 0 || v < 0 || v > 255) {
	    return false;
	}
	values[count++] = v;
	s = end;
	while (std::isspace(static_cast<unsigned char>(*s))) {
	    s++;
	}
    }
    if (*s != '\0' || count < 3) {
	return false;
    }
    for (int c = 0; c < 4; c++) {
	rgba[c] = static_cast<unsigned char>(values[c]);
    }
    return true;
}

/* Where the alpha suffix begins: the last "@", else a last "#" past the start. */
const char *AlphaSuffix(const char *s)
{
    if (const char *at = std::strrchr(s, '@')) {
	return at;
    }
    const char *hash = std::strrchr(s, '#');
    // A "#" in first place introduces the colour itself: "#ff0000" has no suffix, while "red#8"
    // has "#8".
    return hash && hash != s ? hash : nullptr;
}

int ParseAlphaSuffix(Tcl_Interp *interp, const char *suffix, unsigned char *alpha)
{
    if (suffix[0] == '#') {
	size_t n = std::strlen(suffix + 1);
	if (n < 1 || n > 2) {
	    return InvalidColor(interp, "invalid alpha suffix \"%s\"", suffix);
	}
	if (!AllHex(suffix + 1, n)) {
	    return InvalidColor(interp, "invalid alpha suffix \"%s\": expected hex digit", suffix);
	}
	*alpha = static_cast<unsigned char>(n == 1 ? HexValue(suffix[1]) * 17
						   : HexValue(suffix[1]) * 16 + HexValue(suffix[2]));
	return TCL_OK;
    }
    double value;
    // The null interpreter keeps Tcl's own number message out of the result, in favour of the one
    // that quotes the suffix.
    if (Tcl_GetDouble(nullptr, suffix + 1, &value) != TCL_OK) {
	return InvalidColor(interp, "invalid alpha suffix \"%s\": expected floating-point value",
		suffix);
    }
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. Adding 0.5 before floor then rounds to the nearest value: "@0.5" gives 127.5 +
    // 0.5 = 128.
    if (!(value >= 0.0 && value <= 1.0)) {
	return InvalidColor(interp,
		"invalid alpha suffix \"%s\": value must be in the range from 0 to 1", suffix);
    }
    *alpha = static_cast<unsigned char>(std::floor(value * 255 + 0.5));
    return TCL_OK;
}

/* A colour name with an optional alpha suffix. */
int ParseNamedPixel(Tcl_Interp *interp, const char *s, unsigned char rgba[4])
{
    const char *suffix = AlphaSuffix(s);
    std::string name(s, suffix ? static_cast<size_t>(suffix - s) : std::strlen(s));
    Zq_Window *mainWin = interp ? Zq_MainWindow(interp) : nullptr;
    XColor color;
    // Names are resolved against the main window's display and colormap, so without an interpreter
    // or main window even a valid name is refused.
    if (mainWin == nullptr
	    || !ZqParseColor(mainWin->display, Zq_Colormap(mainWin), name.c_str(), &color)) {
	return InvalidColor(interp, "invalid color name \"%s\"", s);
    }
    // XColor channels have 16 bits; the high byte is kept, so 0xffff becomes 255.
    rgba[0] = static_cast<unsigned char>(color.red >> 8);
    rgba[1] = static_cast<unsigned char>(color.green >> 8);
    rgba[2] = static_cast<unsigned char>(color.blue >> 8);
    rgba[3] = 255;
    // The colour bytes are already stored when a bad suffix is found, so rgba must not be used
    // after an error.
    return suffix ? ParseAlphaSuffix(interp, suffix, &rgba[3]) : TCL_OK;
}

/* Parses one pixel of the list form into red, green, blue and alpha. */
int ParsePixel(Tcl_Interp *interp, Tcl_Obj *pixel, unsigned char rgba[4])
{
    Tcl_Size length;
    const char *s = Tcl_GetStringFromObj(pixel, &length);
    // An empty element is a fully transparent pixel.
    if (length == 0) {
	std::memset(rgba, 0, 4);
	return TCL_OK;
    }
    // Passing an empty text leaves an overlong value out of the message, which then reads just
    // "invalid color".
    if (length >= 100) {
	return InvalidColor(interp, "invalid color%s", "");
    }
    if (ParseHexPixel(s, length, rgba)) {
	return TCL_OK;
    }
    if (s[0] != '#' && ParseNumberPixel(s, rgba)) {
	return TCL_OK;
    }
    if (interp) {
	Tcl_ResetResult(interp);
    }
    return ParseNamedPixel(interp, s, rgba);
}

/* --- format options -------------------------------------------------------- */

struct FormatOptions {
    int given = 0;
    Tcl_Obj *name = nullptr;
    // Without a -colorformat option StringWrite emits "#rrggbb" and drops alpha.
    int colorFormat = kRgb;
};

int BadFormatOption(Tcl_Interp *interp, const char *word, bool allowed)
{
    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "BAD_OPTION"}, "bad format option \"%s\": %s",
	    word, allowed ? "must be -colorformat" : "no options allowed");
    return TCL_ERROR;
}

int ParseColorFormat(Tcl_Interp *interp, Tcl_Obj *value, int *out)
{
    const char *s = Tcl_GetString(value);
    static const struct {
	const char *word;
	int value;
    } words[] = {
	    {"rgb", kRgb}, {"rgba", kRgba}, {"list", kList}};
    for (const auto &w : words) {
	if (std::strcmp(s, w.word) == 0) {
	    *out = w.value;
	    return TCL_OK;
	}
    }
    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "BAD_COLOR_FORMAT"},
	    "bad color format \"%s\": must be rgb, rgba, or list", s);
    return TCL_ERROR;
}

/*
 * Parses the words of a -format value after the format's name. With
 * allowColorFormat false every further word is refused.
 */
int ParseFormatOptions(Tcl_Interp *interp, bool allowColorFormat, Tcl_Size objc,
	Tcl_Obj *const objv[], FormatOptions *opts)
{
    if (objc > 0) {
	opts->name = objv[0];
    }
    for (Tcl_Size i = 1; i < objc; i++) {
	const char *word = Tcl_GetString(objv[i]);
	size_t length = std::strlen(word);
	// Prefixes from two characters up count, so "-c" works and a lone "-" does not.
	bool isColorFormat = word[0] == '-' && length > 1
		&& std::strncmp(word, "-colorformat", length) == 0 && length <= 12;
	if (!allowColorFormat || !isColorFormat) {
	    return BadFormatOption(interp, word, allowColorFormat);
	}
	// Steps onto the value, so the loop's own increment moves to the next option. A repeated
	// option overwrites the earlier setting.
	if (++i >= objc) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "MISSING_VALUE"},
		    "the \"%s\" option requires a value", word);
	    return TCL_ERROR;
	}
	if (ParseColorFormat(interp, objv[i], &opts->colorFormat) != TCL_OK) {
	    return TCL_ERROR;
	}
	opts->given |= 1;
    }
    return TCL_OK;
}

int SplitFormat(Tcl_Interp *interp, Tcl_Obj *format, bool allowColorFormat,
	FormatOptions *opts)
{
    if (format == nullptr) {
	return TCL_OK;
    }
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, format, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    return ParseFormatOptions(interp, allowColorFormat, objc, objv, opts);
}

/* --- the procedures -------------------------------------------------------- */

int StringMatch(Tcl_Obj *data, Tcl_Obj *, int *widthPtr, int *heightPtr, Tcl_Interp *interp)
{
    Tcl_Size rowCount;
    Tcl_Obj **rows;
    if (Tcl_ListObjGetElements(interp, data, &rowCount, &rows) != TCL_OK) {
	return 0;
    }
    if (rowCount == 0) {
	*widthPtr = *heightPtr = 0;
	return 1;
    }
    Tcl_Size width = 0;
    for (Tcl_Size y = 0; y < rowCount; y++) {
	Tcl_Size length;
	if (Tcl_ListObjLength(interp, rows[y], &length) != TCL_OK) {
	    return 0;
	}
	if (y == 0) {
	    width = length;
	} else if (length != width) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "INVALID_DATA"},
		    "invalid row # %td: all rows must have the same number of elements",
		    static_cast<ptrdiff_t>(y));
	    return 0;
	}
    }
    /* A first row without pixels is an image 0 pixels wide, like the empty list. */
    if (width > 0) {
	Tcl_Obj *first;
	unsigned char rgba[4];
	Tcl_ListObjIndex(interp, rows[0], 0, &first);
	// Only the first pixel is tried, and its bytes are dropped. A bad pixel further on comes to
	// light in StringRead.
	if (ParsePixel(interp, first, rgba) != TCL_OK) {
	    return 0;
	}
    }
    // Tcl lengths can be wider than int, so the size is checked before the casts.
    if (width > INT_MAX || rowCount > INT_MAX) {
	return 0;
    }
    *widthPtr = static_cast<int>(width);
    *heightPtr = static_cast<int>(rowCount);
    return 1;
}

/* Parses the rows from (srcX, srcY) into a buffer of RGBA pixels. */
int ParseRows(Tcl_Interp *interp, Tcl_Obj *const rows[], Tcl_Size rowCount, int width,
	int srcX, int srcY, unsigned char *buffer)
{
    unsigned char *out = buffer;
    for (Tcl_Size y = srcY; y < rowCount; y++) {
	Tcl_Size count;
	Tcl_Obj **pixels;
	if (Tcl_ListObjGetElements(interp, rows[y], &count, &pixels) != TCL_OK) {
	    return TCL_ERROR;
	}
	// The loop header advances out, so padded pixels move it on as well. The buffer must hold
	// (width - srcX) * (rowCount - srcY) * 4 bytes.
	for (int x = srcX; x < width; x++, out += 4) {
	    // A row shorter than the first is padded with transparent pixels.
	    if (x >= count) {
		std::memset(out, 0, 4);
		continue;
	    }
	    if (ParsePixel(interp, pixels[x], out) != TCL_OK) {
		return TCL_ERROR;
	    }
	}
    }
    return TCL_OK;
}

int StringRead(Tcl_Interp *interp, Tcl_Obj *data, Tcl_Obj *format, Zq_PhotoHandle photo,
	int destX, int destY, int width, int height, int srcX, int srcY)
{
    FormatOptions opts;
    if (SplitFormat(interp, format, false, &opts) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size rowCount, dataWidth = 0;
    Tcl_Obj **rows;
    if (Tcl_ListObjGetElements(interp, data, &rowCount, &rows) != TCL_OK) {
	return TCL_ERROR;
    }
    if (rowCount > 0 && Tcl_ListObjLength(interp, rows[0], &dataWidth) != TCL_OK) {
	return TCL_ERROR;
    }
    // Nothing to draw counts as success. This comes before the range test, so an empty image does
    // not fail for its source coordinates.
    if (rowCount == 0 || dataWidth == 0 || width <= 0 || height <= 0) {
	return TCL_OK;
    }
    if (srcX < 0 || srcX >= dataWidth || srcY < 0 || srcY >= rowCount) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "COORDINATES"},
		"source coordinates out of range");
	return TCL_ERROR;
    }
    // Both factors are at least 1 here, so a product within the limit bounds each of them too, and
    // the casts to int below lose nothing.
    if (rowCount * dataWidth > 0x3FFFFFFF) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "OVERFLOW"},
		"photo image dimensions exceed Tcl memory limits");
	return TCL_ERROR;
    }
    // Only the part from the source point on is stored: 4 by 3 pixels read from (1, 1) need 3 * 2
    // * 4 = 24 bytes.
    int bufWidth = static_cast<int>(dataWidth) - srcX;
    int bufHeight = static_cast<int>(rowCount) - srcY;
    auto *buffer = static_cast<unsigned char *>(
	    Tcl_AttemptAlloc(static_cast<size_t>(bufWidth) * bufHeight * 4));
    if (buffer == nullptr) {
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    // All rows are parsed before the photo is touched, so a bad pixel leaves it unchanged.
    if (ParseRows(interp, rows, rowCount, static_cast<int>(dataWidth), srcX, srcY, buffer)
	    != TCL_OK) {
	Tcl_Free(buffer);
	return TCL_ERROR;
    }
    Zq_PhotoImageBlock block{buffer, bufWidth, bufHeight, 4 * bufWidth, 4, {0, 1, 2, 3}};
    int code = Zq_PhotoPutBlock(interp, photo, &block, destX, destY, width, height,
	    ZQ_PHOTO_COMPOSITE_SET);
    Tcl_Free(buffer);
    return code;
}

/* One pixel of the output in the chosen colour format. */
Tcl_Obj *PixelValue(const unsigned char *p, const int *offset, bool alpha, int colorFormat)
{
    // Pixels without an alpha byte count as opaque.
    int a = alpha ? p[offset[3]] : 255;
    if (colorFormat == kList) {
	Tcl_Obj *values[4] = {Tcl_NewIntObj(p[offset[0]]), Tcl_NewIntObj(p[offset[1]]),
		Tcl_NewIntObj(p[offset[2]]), Tcl_NewIntObj(a)};
	return Tcl_NewListObj(4, values);
    }
    if (colorFormat == kRgba) {
	return Tcl_ObjPrintf("#%02x%02x%02x%02x", p[offset[0]], p[offset[1]], p[offset[2]], a);
    }
    return Tcl_ObjPrintf("#%02x%02x%02x", p[offset[0]], p[offset[1]], p[offset[2]]);
}

int StringWrite(Tcl_Interp *interp, Tcl_Obj *format, Zq_PhotoImageBlock *block)
{
    FormatOptions opts;
    if (SplitFormat(interp, format, true, &opts) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    // An empty image is written as the empty list, which StringMatch reads back as 0 by 0.
    if (block->width <= 0 || block->height <= 0) {
	Tcl_SetObjResult(interp, result);
	return TCL_OK;
    }
    // An alpha offset outside the pixel means there is no alpha byte, as with offset 3 in 3-byte
    // pixels.
    bool alpha = block->offset[3] >= 0 && block->offset[3] < block->pixelSize;
    /* A row is a list of pixel lists, or hex pixels separated by single spaces. */
    for (int y = 0; y < block->height; y++) {
	// Starting each row from the pitch skips any padding between rows.
	const unsigned char *p = block->pixelPtr + static_cast<ptrdiff_t>(y) * block->pitch;
	Tcl_Obj *row = opts.colorFormat == kList ? Tcl_NewListObj(0, nullptr) : Tcl_NewObj();
	for (int x = 0; x < block->width; x++, p += block->pixelSize) {
	    Tcl_Obj *pixel = PixelValue(p, block->offset, alpha, opts.colorFormat);
	    if (opts.colorFormat == kList) {
		Tcl_ListObjAppendElement(nullptr, row, pixel);
		continue;
	    }
	    if (x > 0) {
		Tcl_AppendToObj(row, " ", 1);
	    }
	    Tcl_AppendObjToObj(row, pixel);
	    // Appending copied the text, so the temporary object would leak without this. In list form
	    // the row holds the object itself and it must stay.
	    Tcl_DecrRefCount(pixel);
	}
	Tcl_ListObjAppendElement(nullptr, result, row);
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace

extern "C" {

// Without file procedures, this format is passed over in an open search for a file format and
// gives an error when named for one.
const Zq_PhotoImageFormat zqImgFmtDefault = {
	"default", nullptr, StringMatch, nullptr, StringRead, nullptr, StringWrite, nullptr};

int ZqDebugPhotoStringMatchDef(Tcl_Interp *interp, Tcl_Obj *data, Tcl_Obj *formatString,
	int *widthPtr, int *heightPtr)
{
    return StringMatch(data, formatString, widthPtr, heightPtr, interp) ? 1 : 0;
}

} // extern "C"
