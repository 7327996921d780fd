/*
 * canvas_ps.cc --
 *
 *	The canvas's "postscript" subcommand and the PostScript output
 *	functions that items and image types print through: colours, fonts,
 *	bitmaps, stipples, paths, photo blocks and captured X images.
 *
 *	Sections: output functions; photo and X image data; page options;
 *	the document (header, setup, items, trailer).
 */

#include "canvas.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/script_guard.h"
#include "../resources/color.h"
#include "../resources/font.h"

namespace {

/* Whether ZqPsSafeText writes the byte as an escape. */
bool NeedsEscape(unsigned char c, bool asName)
{
    if (c <= 0x20 || c >= 0x7f || c == '\\') {
	return c != ' ' || asName;
    }
    return asName && std::strchr("()<>[]{}/%", c) != nullptr;
}

/* The interpreter result, made unshared so that output can be appended. */
Tcl_Obj *ResultForAppend(Tcl_Interp *interp)
{
    Tcl_Obj *result = Tcl_GetObjResult(interp);
    if (Tcl_IsShared(result)) {
	result = Tcl_DuplicateObj(result);
	Tcl_SetObjResult(interp, result);
    }
    return result;
}

/*
 * Appends the rectangle of a 1-bit pixmap as "<hex>": rows from the bottom
 * of the rectangle to its top, set pixels as 1 bits, most significant
 * first, 30 full bytes a line.
 */
void AppendBitmapHex(Tcl_Obj *out, Display *display, Pixmap bitmap, int x, int y,
	int width, int height)
{
    Window root;
    int rx, ry;
    unsigned int totalWidth, totalHeight, border, depth;
    XImage *image = nullptr;
    if (XGetGeometry(display, bitmap, &root, &rx, &ry, &totalWidth, &totalHeight, &border,
		&depth)) {
	image = XGetImage(display, bitmap, 0, 0, totalWidth, totalHeight, 1, XYPixmap);
    }
    if (image == nullptr) {
	Tcl_AppendToObj(out, "<>", 2);
	return;
    }
    static const char hex[] = "0123456789abcdef";
    Tcl_AppendToObj(out, "<", 1);
    int lineCount = 0;
    for (int row = y + height - 1; row >= y; row--) {
	int value = 0, bits = 0;
	for (int col = x; col < x + width; col++) {
	    value <<= 1;
	    if (XGetPixel(image, col, row)) {
		value |= 1;
	    }
	    if (++bits < 8) {
		continue;
	    }
	    char pair[2] = {hex[value >> 4], hex[value & 15]};
	    Tcl_AppendToObj(out, pair, 2);
	    value = bits = 0;
	    if (lineCount > 57) {
		Tcl_AppendToObj(out, "\n", 1);
		lineCount = 0;
	    } else {
		lineCount += 2;
	    }
	}
	if (bits != 0) {
	    value <<= 8 - bits;
	    char pair[2] = {hex[value >> 4], hex[value & 15]};
	    Tcl_AppendToObj(out, pair, 2);
	}
    }
    Tcl_AppendToObj(out, ">", 1);
    XDestroyImage(image);
}

/* The size of a pixmap, or false when it cannot be read. */
bool PixmapSize(Display *display, Pixmap pixmap, int *width, int *height)
{
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    if (!XGetGeometry(display, pixmap, &root, &x, &y, &w, &h, &border, &depth)) {
	return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

} // namespace

/* ---- Output functions ------------------------------------------------------ */

extern "C" int Zq_PostscriptColor(Tcl_Interp *interp, Zq_PostscriptInfo psInfo,
	ZqColor *color)
{
    if (psInfo->prepass) {
	return TCL_OK;
    }
    auto mapped = psInfo->colorMap.find(Zq_NameOfColor(color));
    if (mapped != psInfo->colorMap.end()) {
	Tcl_AppendStringsToObj(ResultForAppend(interp), mapped->second.c_str(), "\n", nullptr);
	return TCL_OK;
    }
    const XColor &c = color->color;
    Tcl_AppendPrintfToObj(ResultForAppend(interp), "%.3f %.3f %.3f setrgbcolor AdjustColor\n",
	    (c.red >> 8) / 255.0, (c.green >> 8) / 255.0, (c.blue >> 8) / 255.0);
    return TCL_OK;
}

namespace {

/*
 * The PostScript name and size of a -fontmap entry; TCL_ERROR with the
 * message when the entry is malformed.
 */
int ParseFontMapEntry(Tcl_Interp *interp, const char *fontName, Tcl_Obj *entry,
	std::string *psName, int *size)
{
    Tcl_Size count;
    Tcl_Obj **words;
    double points = 0;
    bool ok = Tcl_ListObjGetElements(nullptr, entry, &count, &words) == TCL_OK && count == 2;
    if (ok) {
	const char *name = Tcl_GetString(words[0]);
	ok = *name != '\0' && std::strchr(name, ' ') == nullptr
		&& Tcl_GetDoubleFromObj(nullptr, words[1], &points) == TCL_OK && points > 0
		&& std::isfinite(points);
	*psName = name;
    }
    if (!ok) {
	ZqSetError(interp, {"ZQ", "CANVAS", "PS", "FONTMAP"},
		"bad font map entry for \"%s\": \"%s\"", fontName, Tcl_GetString(entry));
	return TCL_ERROR;
    }
    *size = ZqClampDoubleToInt(points); /* truncated; past the int range, the largest */
    return TCL_OK;
}

} // namespace

std::string ZqPsSafeText(const char *text, bool asName)
{
    std::string out;
    for (const char *p = text; *p; p++) {
	auto c = static_cast<unsigned char>(*p);
	if (NeedsEscape(c, asName)) {
	    char escape[8];
	    std::snprintf(escape, sizeof escape, "\\%03o", c);
	    out += escape;
	} else {
	    out += static_cast<char>(c);
	}
    }
    return out;
}

extern "C" int Zq_PostscriptFont(Tcl_Interp *interp, Zq_PostscriptInfo psInfo,
	Zq_Font font)
{
    std::string psName;
    int size = 0;
    const char *fontName = Zq_NameOfFont(font);
    auto entry = psInfo->fontMap.find(fontName);
    if (entry != psInfo->fontMap.end()) {
	ZqObjRef value(Tcl_NewStringObj(entry->second.c_str(), -1));
	if (ParseFontMapEntry(interp, fontName, value.get(), &psName, &size) != TCL_OK) {
	    return TCL_ERROR;
	}
    } else {
	Tcl_DString ds;
	Tcl_DStringInit(&ds);
	int fontSize = Zq_PostscriptFontName(font, &ds);
	psName.assign(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds));
	Tcl_DStringFree(&ds);
	size = static_cast<int>(ZqPixelSizeToPoints(psInfo->window, fontSize) + 0.5);
    }
    psName = ZqPsSafeText(psName.c_str(), true);
    bool symbol = strcasecmp(psName.c_str(), "Symbol") == 0;
    Tcl_AppendPrintfToObj(ResultForAppend(interp), "/%s findfont %d scalefont%s setfont\n",
	    psName.c_str(), size, symbol ? "" : " ISOEncode");
    int isNew;
    Tcl_CreateHashEntry(&psInfo->fontTable, psName.c_str(), &isNew);
    return TCL_OK;
}

extern "C" int Zq_PostscriptBitmap(Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, Pixmap bitmap, int x, int y, int width, int height)
{
    if (psInfo->prepass) {
	return TCL_OK;
    }
    AppendBitmapHex(ResultForAppend(interp), Zq_Display(win), bitmap, x, y, width, height);
    return TCL_OK;
}

extern "C" int Zq_PostscriptStipple(Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, Pixmap bitmap)
{
    if (psInfo->prepass) {
	return TCL_OK;
    }
    int width = 0, height = 0;
    PixmapSize(Zq_Display(win), bitmap, &width, &height);
    Tcl_Obj *out = ResultForAppend(interp);
    Tcl_AppendPrintfToObj(out, "%d %d ", width, height);
    AppendBitmapHex(out, Zq_Display(win), bitmap, 0, 0, width, height);
    Tcl_AppendToObj(out, " StippleFill\n", -1);
    return TCL_OK;
}

extern "C" double Zq_PostscriptY(double y, Zq_PostscriptInfo psInfo)
{
    return psInfo->y2 - y;
}

extern "C" void Zq_PostscriptPath(Tcl_Interp *interp, Zq_PostscriptInfo psInfo,
	double *coordPtr, Tcl_Size numPoints)
{
    if (psInfo->prepass || numPoints < 1) {
	return;
    }
    Tcl_Obj *out = ResultForAppend(interp);
    Tcl_AppendPrintfToObj(out, "%.15g %.15g moveto\n", coordPtr[0],
	    Zq_PostscriptY(coordPtr[1], psInfo));
    for (Tcl_Size i = 1; i < numPoints; i++) {
	Tcl_AppendPrintfToObj(out, "%.15g %.15g lineto\n", coordPtr[2 * i],
		Zq_PostscriptY(coordPtr[2 * i + 1], psInfo));
    }
}

/* The canvas forms take the run's state from the canvas. */

extern "C" int Zq_CanvasPsColor(Tcl_Interp *interp, Zq_Canvas *canvas, ZqColor *color)
{
    return Zq_PostscriptColor(interp, canvas->psInfo, color);
}

extern "C" int Zq_CanvasPsFont(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Font font)
{
    return Zq_PostscriptFont(interp, canvas->psInfo, font);
}

extern "C" int Zq_CanvasPsBitmap(Tcl_Interp *interp, Zq_Canvas *canvas, Pixmap bitmap,
	int x, int y, int width, int height)
{
    return Zq_PostscriptBitmap(interp, canvas->window, canvas->psInfo, bitmap, x, y, width,
	    height);
}

extern "C" int Zq_CanvasPsStipple(Tcl_Interp *interp, Zq_Canvas *canvas, Pixmap bitmap)
{
    return Zq_PostscriptStipple(interp, canvas->window, canvas->psInfo, bitmap);
}

extern "C" double Zq_CanvasPsY(Zq_Canvas *canvas, double y)
{
    return Zq_PostscriptY(y, canvas->psInfo);
}

extern "C" void Zq_CanvasPsPath(Tcl_Interp *interp, Zq_Canvas *canvas, double *coordPtr,
	Tcl_Size numPoints)
{
    Zq_PostscriptPath(interp, canvas->psInfo, coordPtr, numPoints);
}

/* ---- Photo and X image data ----------------------------------------------- */

namespace {

/*
 * Writes bytes as "%02X" with one line-break counter for a whole image:
 * after each byte the counter is tested against a limit and reset with a
 * newline, or grows by 2.
 */
struct HexWriter {
    Tcl_Obj *out;
    int counter = 0;

    void Byte(unsigned value, int limit)
    {
	Tcl_AppendPrintfToObj(out, "%02X", value & 0xFF);
	Step(limit, 2);
    }
    void Pixel(unsigned r, unsigned g, unsigned b, int limit)
    {
	Tcl_AppendPrintfToObj(out, "%02X%02X%02X", r & 0xFF, g & 0xFF, b & 0xFF);
	Step(limit, 6);
    }
    /* A partial byte at the end of a plane or row: no counting. */
    void Partial(unsigned value) { Tcl_AppendPrintfToObj(out, "%02X", value & 0xFF); }
    void Step(int limit, int step)
    {
	if (counter >= limit) {
	    Tcl_AppendToObj(out, "\n", 1);
	    counter = 0;
	} else {
	    counter += step;
	}
    }
};

/* Bytes per row of an image at a colour level, and the width limit. */
int BytesPerRow(int level, int width)
{
    return level == 0 ? (width + 7) / 8 : level == 1 ? width
						     : 3 * width;
}

int WidthLimit(int level)
{
    return level == 0 ? 240000 : level == 1 ? 60000
					    : 20000;
}

int TooWide(Tcl_Interp *interp, int level)
{
    ZqSetError(interp, {"ZQ", "CANVAS", "PS", "MEMLIMIT"},
	    "can't generate Postscript for images more than %d pixels wide", WidthLimit(level));
    return TCL_ERROR;
}

double PhotoLuminance(const unsigned char *p, const Zq_PhotoImageBlock *block)
{
    return 0.3086 * p[block->offset[0]] + 0.6094 * p[block->offset[1]]
	    + 0.082 * p[block->offset[2]];
}

/* One monochrome plane of a photo row: opaque pixels on one side of 128. */
void PhotoMonoPlane(HexWriter &hex, const unsigned char *row, const Zq_PhotoImageBlock *block,
	int width, bool light)
{
    unsigned value = 0;
    int bits = 0;
    for (int col = 0; col < width; col++) {
	const unsigned char *p = row + col * block->pixelSize;
	unsigned alpha = block->pixelSize == 3 ? 255 : p[block->offset[3]];
	bool set = alpha != 0 && ((PhotoLuminance(p, block) >= 128) == light);
	value = (value << 1) | (set ? 1 : 0);
	if (++bits == 8) {
	    hex.Byte(value, 58);
	    value = 0;
	    bits = 0;
	}
    }
    if (bits != 0) {
	hex.Partial(value << (8 - bits));
    }
}

void PhotoColorRow(HexWriter &hex, const unsigned char *row, const Zq_PhotoImageBlock *block,
	int width, int level)
{
    for (int col = 0; col < width; col++) {
	const unsigned char *p = row + col * block->pixelSize;
	unsigned alpha = block->pixelSize == 3 ? 255 : p[block->offset[3]];
	hex.Byte(alpha | 1, 58);
    }
    for (int col = 0; col < width; col++) {
	const unsigned char *p = row + col * block->pixelSize;
	if (level == 1) {
	    hex.Byte(static_cast<unsigned>(std::floor(PhotoLuminance(p, block) + 0.5)), 58);
	} else {
	    hex.Pixel(p[block->offset[0]], p[block->offset[1]], p[block->offset[2]], 54);
	}
    }
}

} // namespace

extern "C" int Zq_PostscriptPhoto(Tcl_Interp *interp, Zq_PhotoImageBlock *blockPtr,
	Zq_PostscriptInfo psInfo, int width, int height)
{
    if (psInfo->prepass) {
	return TCL_OK;
    }
    int level = psInfo->colorLevel;
    if (BytesPerRow(level, width) > 60000) {
	return TooWide(interp, level);
    }
    Tcl_Obj *out = ResultForAppend(interp);
    Tcl_AppendToObj(out, level == 2 ? "/DeviceRGB setcolorspace\n\n" : "/DeviceGray setcolorspace\n\n", -1);
    Tcl_AppendPrintfToObj(out,
	    "<<\n  /ImageType 1\n  /Width %d\n  /Height %d\n  /BitsPerComponent %d\n"
	    "  /DataSource currentfile\n  /ASCIIHexDecode filter\n"
	    "  /ImageMatrix [1 0 0 -1 0 %d]\n  /Decode [%s]\n>>\n1 %s\n",
	    width, height, level == 0 ? 1 : 8, height,
	    level == 0 ? "1 0" : level == 1 ? "0 1"
					    : "0 1 0 1 0 1",
	    level == 0 ? "ZqPhotoMono" : "ZqPhotoColor");
    HexWriter hex{out};
    for (int y = 0; y < height; y++) {
	const unsigned char *row = blockPtr->pixelPtr + y * blockPtr->pitch;
	if (level == 0) {
	    PhotoMonoPlane(hex, row, blockPtr, width, false);
	    PhotoMonoPlane(hex, row, blockPtr, width, true);
	} else {
	    PhotoColorRow(hex, row, blockPtr, width, level);
	}
    }
    Tcl_AppendToObj(out, ">\n", 2);
    return TCL_OK;
}

namespace {

/* The lowest set bit of a mask and the mask's width in bits. */
int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && !(mask & 1)) {
	mask >>= 1;
	shift++;
    }
    return shift;
}

/*
 * The colours of the window's colormap, one per entry of its visual; for
 * TrueColor and DirectColor entry i holds i in every channel's position.
 */
std::vector<XColor> QueryColormap(Zq_Window *win)
{
    Visual *visual = Zq_Visual(win);
    int entries = visual->map_entries;
    std::vector<XColor> colors(static_cast<size_t>(entries));
    bool direct = visual->c_class == TrueColor || visual->c_class == DirectColor;
    int rs = MaskShift(visual->red_mask), gs = MaskShift(visual->green_mask),
	bs = MaskShift(visual->blue_mask);
    for (int i = 0; i < entries; i++) {
	colors[i].pixel = direct
		? ((static_cast<unsigned long>(i) << rs) & visual->red_mask)
			| ((static_cast<unsigned long>(i) << gs) & visual->green_mask)
			| ((static_cast<unsigned long>(i) << bs) & visual->blue_mask)
		: static_cast<unsigned long>(i);
	colors[i].flags = DoRed | DoGreen | DoBlue;
    }
    if (entries > 0) {
	XQueryColors(Zq_Display(win), Zq_Colormap(win), colors.data(), entries);
    }
    return colors;
}

/* The 16-bit components of a pixel through the queried colours. */
void PixelColor(Visual *visual, const std::vector<XColor> &colors, unsigned long pixel,
	double *r, double *g, double *b)
{
    size_t n = colors.size();
    if (visual->c_class == TrueColor || visual->c_class == DirectColor) {
	size_t ri = (pixel & visual->red_mask) >> MaskShift(visual->red_mask);
	size_t gi = (pixel & visual->green_mask) >> MaskShift(visual->green_mask);
	size_t bi = (pixel & visual->blue_mask) >> MaskShift(visual->blue_mask);
	*r = ri < n ? colors[ri].red : 0;
	*g = gi < n ? colors[gi].green : 0;
	*b = bi < n ? colors[bi].blue : 0;
	return;
    }
    const XColor *c = pixel < n ? &colors[pixel] : nullptr;
    *r = c ? c->red : 0;
    *g = c ? c->green : 0;
    *b = c ? c->blue : 0;
}

/* Writes one row of an X image at the colour level. */
void XImageRow(HexWriter &hex, XImage *ximage, Visual *visual,
	const std::vector<XColor> &colors, int row, int width, int level)
{
    unsigned value = 0;
    int bits = 0;
    for (int col = 0; col < width; col++) {
	double r, g, b;
	PixelColor(visual, colors, XGetPixel(ximage, col, row), &r, &g, &b);
	double lum = (0.3 * r + 0.59 * g + 0.11 * b) / 65535.0;
	if (level == 2) {
	    hex.Pixel(static_cast<unsigned>(std::floor(r / 65535.0 * 255 + 0.5)),
		    static_cast<unsigned>(std::floor(g / 65535.0 * 255 + 0.5)),
		    static_cast<unsigned>(std::floor(b / 65535.0 * 255 + 0.5)), 55);
	} else if (level == 1) {
	    hex.Byte(static_cast<unsigned>(std::floor(lum * 255 + 0.5)), 59);
	} else {
	    value = (value << 1) | (lum > 0.5 ? 1 : 0);
	    if (++bits == 8) {
		hex.Byte(value, 59);
		value = 0;
		bits = 0;
	    }
	}
    }
    if (bits != 0) {
	hex.Partial(value << (8 - bits));
    }
}

} // namespace

extern "C" int ZqPostscriptXImage(Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, XImage *ximage, int, int, int width, int height)
{
    if (psInfo->prepass) {
	return TCL_OK;
    }
    Visual *visual = Zq_Visual(win);
    std::vector<XColor> colors = QueryColormap(win);
    int level = psInfo->colorLevel;
    if (visual->c_class == StaticGray || visual->c_class == GrayScale) {
	level = colors.size() == 2 ? 0 : std::min(level, 1);
    }
    int bytesPerRow = BytesPerRow(level, width);
    if (bytesPerRow > 60000) {
	Tcl_ResetResult(interp);
	return TooWide(interp, level);
    }
    int rowsPerChunk = std::max(1, 60000 / std::max(bytesPerRow, 1));
    Tcl_Obj *out = ResultForAppend(interp);
    HexWriter hex{out};
    for (int bottom = height - 1; bottom >= 0; bottom -= rowsPerChunk) {
	int rows = std::min(rowsPerChunk, bottom + 1);
	Tcl_AppendPrintfToObj(out, "%d %d %d matrix {\n<", width, rows, level == 0 ? 1 : 8);
	for (int row = bottom; row > bottom - rows; row--) {
	    XImageRow(hex, ximage, visual, colors, row, width, level);
	}
	Tcl_AppendToObj(out, level == 2 ? ">\n} false 3 colorimage\n" : ">\n} image\n", -1);
	Tcl_AppendPrintfToObj(out, "0 %d translate\n", rows);
    }
    return TCL_OK;
}

/* ---- Page options ------------------------------------------------------- */

namespace {

#define PS_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqPostscriptState, field))

const Zq_ConfigSpec psConfigSpecs[] = {
	{ZQ_CONFIG_STRING, "-colormap", "", "", "", PS_OFFSET(colorVarObj), ZQ_CONFIG_OBJS,
		nullptr},
	{ZQ_CONFIG_STRING, "-colormode", "", "", "", PS_OFFSET(colorModeObj), ZQ_CONFIG_OBJS,
		nullptr},
	{ZQ_CONFIG_STRING, "-file", "", "", "", PS_OFFSET(fileObj), ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_STRING, "-channel", "", "", "", PS_OFFSET(channelNameObj), ZQ_CONFIG_OBJS,
		nullptr},
	{ZQ_CONFIG_STRING, "-fontmap", "", "", "", PS_OFFSET(fontVarObj), ZQ_CONFIG_OBJS,
		nullptr},
	{ZQ_CONFIG_PIXELS, "-height", "", "", "", PS_OFFSET(height), 0, nullptr},
	{ZQ_CONFIG_ANCHOR, "-pageanchor", "", "", "", PS_OFFSET(pageAnchor), 0, nullptr},
	{ZQ_CONFIG_STRING, "-pageheight", "", "", "", PS_OFFSET(pageHeightObj), ZQ_CONFIG_OBJS,
		nullptr},
	{ZQ_CONFIG_STRING, "-pagewidth", "", "", "", PS_OFFSET(pageWidthObj), ZQ_CONFIG_OBJS,
		nullptr},
	{ZQ_CONFIG_STRING, "-pagex", "", "", "", PS_OFFSET(pageXObj), ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_STRING, "-pagey", "", "", "", PS_OFFSET(pageYObj), ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_BOOLEAN, "-prolog", "", "", "", PS_OFFSET(prolog), 0, nullptr},
	{ZQ_CONFIG_BOOLEAN, "-rotate", "", "", "", PS_OFFSET(rotate), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-width", "", "", "", PS_OFFSET(width), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-x", "", "", "", PS_OFFSET(x), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-y", "", "", "", PS_OFFSET(y), 0, nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

#undef PS_OFFSET

int BadPoints(Tcl_Interp *interp, const char *text)
{
    ZqSetError(interp, {"ZQ", "CANVAS", "PS", "POINTS"}, "bad distance \"%s\"", text);
    return TCL_ERROR;
}

int FinitePoints(Tcl_Interp *interp, const char *text, double number, double *points)
{
    if (!std::isfinite(number)) {
	return BadPoints(interp, text);
    }
    *points = number;
    return TCL_OK;
}

/*
 * A page distance in printer points: a plain number, or a number followed
 * by one of the units c, i, m, p (trailing white space ignored). An
 * infinite distance is refused: the page would be written with "inf".
 */
int GetPostscriptPoints(Tcl_Interp *interp, Tcl_Obj *value, double *points)
{
    const char *text = Tcl_GetString(value);
    double number;
    if (Tcl_GetDouble(nullptr, text, &number) == TCL_OK) {
	return FinitePoints(interp, text, number, points);
    }
    std::string s = text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
	s.pop_back();
    }
    double factor = 0;
    if (!s.empty()) {
	switch (s.back()) {
	case 'c': factor = 72 / 2.54; break;
	case 'i': factor = 72; break;
	case 'm': factor = 72 / 25.4; break;
	case 'p': factor = 1; break;
	default: break;
	}
	s.pop_back();
    }
    if (factor == 0 || s.empty() || Tcl_GetDouble(nullptr, s.c_str(), &number) != TCL_OK) {
	return BadPoints(interp, text);
    }
    return FinitePoints(interp, text, number * factor, points);
}

/* Page geometry derived from the options. */
struct PageLayout {
    int deltaX = 0, deltaY = 0; /* anchor offsets in canvas pixels */
};

/* Resolves area, page position, scale and anchor; TCL_ERROR on a bad distance. */
int ResolvePage(Tcl_Interp *interp, Zq_Canvas *canvas, ZqPostscriptState &ps,
	PageLayout &page)
{
    Zq_Window *win = canvas->window;
    if (ps.width == -1) ps.width = Zq_Width(win);
    if (ps.height == -1) ps.height = Zq_Height(win);
    ps.x2 = ZqSatAdd(ps.x, ps.width);
    ps.y2 = ZqSatAdd(ps.y, ps.height);
    if (ps.pageXObj && GetPostscriptPoints(interp, ps.pageXObj, &ps.pageX) != TCL_OK) {
	return TCL_ERROR;
    }
    if (ps.pageYObj && GetPostscriptPoints(interp, ps.pageYObj, &ps.pageY) != TCL_OK) {
	return TCL_ERROR;
    }
    if (ps.pageWidthObj) {
	if (GetPostscriptPoints(interp, ps.pageWidthObj, &ps.scale) != TCL_OK) {
	    return TCL_ERROR;
	}
	ps.scale /= ps.width;
    } else if (ps.pageHeightObj) {
	if (GetPostscriptPoints(interp, ps.pageHeightObj, &ps.scale) != TCL_OK) {
	    return TCL_ERROR;
	}
	ps.scale /= ps.height;
    }
    /* An area of no width or height has no scale to the page: the screen's
     * is used, so the page is never written with "inf" or "nan". */
    if (!(ps.pageWidthObj || ps.pageHeightObj) || !std::isfinite(ps.scale)) {
	Screen *screen = ScreenOfDisplay(Zq_Display(win), Zq_ScreenNumber(win));
	ps.scale = WidthMMOfScreen(screen) * (72 / 25.4) / WidthOfScreen(screen);
    }
    /* Negated with saturation: -width may be the least int. */
    int negWidth = ZqSatSub(0, ps.width), negHeight = ZqSatSub(0, ps.height);
    switch (ps.pageAnchor) {
    case ZQ_ANCHOR_SW:
    case ZQ_ANCHOR_W:
    case ZQ_ANCHOR_NW: page.deltaX = 0; break;
    case ZQ_ANCHOR_NE:
    case ZQ_ANCHOR_E:
    case ZQ_ANCHOR_SE: page.deltaX = negWidth; break;
    default: page.deltaX = negWidth / 2; break;
    }
    switch (ps.pageAnchor) {
    case ZQ_ANCHOR_SE:
    case ZQ_ANCHOR_S:
    case ZQ_ANCHOR_SW: page.deltaY = 0; break;
    case ZQ_ANCHOR_N:
    case ZQ_ANCHOR_NE:
    case ZQ_ANCHOR_NW: page.deltaY = negHeight; break;
    default: page.deltaY = negHeight / 2; break;
    }
    return TCL_OK;
}

int ResolveColorMode(Tcl_Interp *interp, ZqPostscriptState &ps)
{
    if (ps.colorModeObj == nullptr) {
	return TCL_OK;
    }
    Tcl_Size length;
    const char *mode = Tcl_GetStringFromObj(ps.colorModeObj, &length);
    static const char *const modes[] = {"monochrome", "gray", "color"};
    for (int level = 0; level < 3; level++) {
	if (std::strncmp(mode, modes[level], static_cast<size_t>(length)) == 0) {
	    ps.colorLevel = level;
	    return TCL_OK;
	}
    }
    ZqSetError(interp, {"ZQ", "CANVAS", "PS", "COLORMODE"},
	    "bad color mode \"%s\": must be monochrome, gray, or color", mode);
    return TCL_ERROR;
}

/* Opens -file or finds -channel; ps.chan stays null without either. */
int OpenOutput(Tcl_Interp *interp, ZqPostscriptState &ps, bool *opened)
{
    *opened = false;
    if (ps.fileObj && ps.channelNameObj) {
	ZqSetError(interp, {"ZQ", "CANVAS", "PS", "USAGE"},
		"can't specify both -file and -channel");
	return TCL_ERROR;
    }
    if (ps.fileObj) {
	if (Tcl_IsSafe(interp)) {
	    ZqSetError(interp, {"ZQ", "SAFE", "PS_FILE"},
		    "can't specify -file in a safe interpreter");
	    return TCL_ERROR;
	}
	Tcl_DString ds;
	const char *name = Tcl_TranslateFileName(interp, Tcl_GetString(ps.fileObj), &ds);
	if (name == nullptr) {
	    return TCL_ERROR;
	}
	ps.chan = Tcl_OpenFileChannel(interp, name, "w", 0666);
	Tcl_DStringFree(&ds);
	if (ps.chan == nullptr) {
	    return TCL_ERROR;
	}
	*opened = true;
	return TCL_OK;
    }
    if (ps.channelNameObj) {
	int mode;
	const char *name = Tcl_GetString(ps.channelNameObj);
	ps.chan = Tcl_GetChannel(interp, name, &mode);
	if (ps.chan == nullptr) {
	    return TCL_ERROR;
	}
	if (!(mode & TCL_WRITABLE)) {
	    ps.chan = nullptr;
	    ZqSetError(interp, {"ZQ", "CANVAS", "PS", "UNWRITABLE"},
		    "channel \"%s\" wasn't opened for writing", name);
	    return TCL_ERROR;
	}
	/*
	 * Held until the run ends (ReleaseChannel): a handler of the channel
	 * that closes it while it is written then only takes its name away.
	 */
	Tcl_RegisterChannel(nullptr, ps.chan);
    }
    return TCL_OK;
}

/*
 * Ends the run's use of its output: closes the -file it opened, lets the
 * -channel go. Closing a channel a script made runs its handlers.
 */
void ReleaseChannel(Tcl_Interp *interp, const ZqPostscriptState &ps, bool opened)
{
    if (opened) {
	Tcl_Close(interp, ps.chan);
    } else if (ps.chan != nullptr) {
	Tcl_UnregisterChannel(nullptr, ps.chan);
    }
}

/* ---- The document ------------------------------------------------------- */

bool ItemInArea(const Zq_Item *item, const ZqPostscriptState &ps)
{
    return item->x1 < ps.x2 && item->x2 >= ps.x && item->y1 < ps.y2 && item->y2 >= ps.y;
}

/* Lets every item in the area record its fonts; errors are ignored. */
int FontPrepass(Tcl_Interp *interp, Zq_Canvas *canvas, ZqPostscriptState &ps)
{
    ps.prepass = 1;
    unsigned long mark = ZqCanvasMark(canvas);
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	if (!ItemInArea(item, ps) || item->type->postscriptProc == nullptr) {
	    continue;
	}
	int code = item->type->postscriptProc(interp, canvas, item, 1);
	Tcl_ResetResult(interp);
	if (ZqCanvasChangedSince(canvas, mark)) {
	    return ZqCanvasChangedError(interp);
	}
	if (code != TCL_OK) {
	    break;
	}
    }
    ps.prepass = 0;
    return TCL_OK;
}

/*
 * Whether the channel the script named is still open under its name: a
 * reflected channel's handler, run while the text is written, may close it.
 */
bool ChannelStillOpen(Tcl_Interp *interp, const ZqPostscriptState &ps)
{
    if (ps.channelNameObj == nullptr) {
	return true;
    }
    int mode;
    bool open = Tcl_GetChannel(interp, Tcl_GetString(ps.channelNameObj), &mode) == ps.chan;
    Tcl_ResetResult(interp);
    return open;
}

/*
 * Writes the text to the channel (if any) and empties it; false on failure.
 * A channel the script made runs its handler while the text is written: it
 * may close the channel, delete items or destroy the canvas. The canvas
 * record is held across the write, and the run stops when the canvas or the
 * channel went; the caller checks its items.
 */
bool Flush(Tcl_Interp *interp, Zq_Canvas *canvas, ZqPostscriptState &ps, Tcl_Obj *&text)
{
    if (ps.chan == nullptr) {
	return true;
    }
    ZqScriptGuard guard(interp, canvas->window, canvas);
    Tcl_Size written = Tcl_WriteObj(ps.chan, text);
    int error = Tcl_GetErrno();
    if (canvas->window == nullptr) {
	ZqCanvasChangedError(interp);
	return false;
    }
    if (!ChannelStillOpen(interp, ps)) {
	ZqSetError(interp, {"ZQ", "CANVAS", "PS", "CLOSED"},
		"channel \"%s\" was closed while postscript was written to it",
		Tcl_GetString(ps.channelNameObj));
	return false;
    }
    if (written < 0) {
	Tcl_SetErrno(error);
	const char *reason = Tcl_PosixError(interp);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("problem writing postscript data to channel: %s", reason));
	return false;
    }
    Tcl_DecrRefCount(text);
    text = Tcl_NewObj();
    Tcl_IncrRefCount(text);
    return true;
}

/* The user's full name from the password database, or "Unknown". */
std::string UserFullName()
{
    struct passwd *pw = getpwuid(getuid());
    if (pw == nullptr || pw->pw_gecos == nullptr) {
	return "Unknown";
    }
    return pw->pw_gecos;
}

/* The document comments and the prolog. */
void AppendHeader(Tcl_Interp *interp, Zq_Canvas *canvas, ZqPostscriptState &ps,
	const PageLayout &page, Tcl_Obj *prologObj, Tcl_Obj *text)
{
    Tcl_AppendToObj(text, "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Zq Canvas Widget\n", -1);
    if (!Tcl_IsSafe(interp)) {
	Tcl_AppendPrintfToObj(text, "%%%%For: %s\n",
		ZqPsSafeText(UserFullName().c_str(), false).c_str());
    }
    Tcl_AppendPrintfToObj(text, "%%%%Title: Window %s\n",
	    ZqPsSafeText(Zq_PathName(canvas->window), false).c_str());
    time_t now = time(nullptr);
    char stamp[64];
    Tcl_AppendPrintfToObj(text, "%%%%CreationDate: %s", ctime_r(&now, stamp));
    double s = ps.scale, llx, lly, urx, ury;
    if (!ps.rotate) {
	llx = ps.pageX + page.deltaX * s;
	lly = ps.pageY + page.deltaY * s;
	urx = ps.pageX + (ps.width + page.deltaX) * s;
	ury = ps.pageY + (ps.height + page.deltaY) * s;
    } else {
	llx = ps.pageX - (ps.height + page.deltaY) * s;
	lly = ps.pageY + page.deltaX * s;
	urx = ps.pageX - page.deltaY * s;
	ury = ps.pageY + (ps.width + page.deltaX) * s;
    }
    Tcl_AppendPrintfToObj(text, "%%%%BoundingBox: %d %d %d %d\n", ZqClampDoubleToInt(llx),
	    ZqClampDoubleToInt(lly), ZqClampDoubleToInt(urx + 1), ZqClampDoubleToInt(ury + 1));
    Tcl_AppendPrintfToObj(text,
	    "%%%%Pages: 1\n%%%%DocumentData: Clean7Bit\n%%%%Orientation: %s\n",
	    ps.rotate ? "Landscape" : "Portrait");
    Tcl_HashSearch search;
    bool first = true;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&ps.fontTable, &search); h;
	    h = Tcl_NextHashEntry(&search)) {
	Tcl_AppendPrintfToObj(text, first ? "%%%%DocumentNeededResources: font %s\n" : "%%%%+ font %s\n", static_cast<const char *>(Tcl_GetHashKey(&ps.fontTable, h)));
	first = false;
    }
    Tcl_AppendToObj(text, "%%EndComments\n\n", -1);
    Tcl_AppendObjToObj(text, prologObj);
}

/* The setup, the page's transformation and the clip to the area. */
void AppendSetup(ZqPostscriptState &ps, const PageLayout &page, Tcl_Obj *text)
{
    Tcl_AppendPrintfToObj(text, "%%%%BeginSetup\n/CL %d def\n", ps.colorLevel);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&ps.fontTable, &search); h;
	    h = Tcl_NextHashEntry(&search)) {
	Tcl_AppendPrintfToObj(text, "%%%%IncludeResource: font %s\n",
		static_cast<const char *>(Tcl_GetHashKey(&ps.fontTable, h)));
    }
    Tcl_AppendToObj(text, "%%EndSetup\n\n%%Page: 1 1\nsave\n", -1);
    Tcl_AppendPrintfToObj(text, "%.1f %.1f translate\n", ps.pageX, ps.pageY);
    if (ps.rotate) {
	Tcl_AppendToObj(text, "90 rotate\n", -1);
    }
    Tcl_AppendPrintfToObj(text, "%.4g %.4g scale\n", ps.scale, ps.scale);
    Tcl_AppendPrintfToObj(text, "%d %d translate\n", ZqSatSub(page.deltaX, ps.x), page.deltaY);
    Tcl_AppendPrintfToObj(text,
	    "%d %.15g moveto %d %.15g lineto %d %.15g lineto %d %.15g lineto "
	    "closepath clip newpath\n",
	    ps.x, static_cast<double>(ps.height), ps.x2, static_cast<double>(ps.height), ps.x2,
	    0.0, ps.x, 0.0);
}

/*
 * Every printable item in stacking order, each in a gsave/grestore block.
 * A window item runs its child's postscript command, which may change the
 * canvas: the run then fails.
 */
int AppendItems(Tcl_Interp *interp, Zq_Canvas *canvas, ZqPostscriptState &ps,
	Tcl_Obj *&text)
{
    unsigned long mark = ZqCanvasMark(canvas);
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	if (!ItemInArea(item, ps) || item->type->postscriptProc == nullptr
		|| item->state == ZQ_STATE_HIDDEN) {
	    continue;
	}
	Tcl_ResetResult(interp);
	int code = item->type->postscriptProc(interp, canvas, item, 0);
	if (ZqCanvasChangedSince(canvas, mark)) {
	    return ZqCanvasChangedError(interp);
	}
	if (code != TCL_OK) {
	    Tcl_AppendObjToErrorInfo(interp, Tcl_ObjPrintf("\n    (generating Postscript for item %" TCL_LL_MODIFIER "d)", static_cast<long long>(item->identifier)));
	    return TCL_ERROR;
	}
	Tcl_AppendToObj(text, "gsave\n", -1);
	Tcl_AppendObjToObj(text, Tcl_GetObjResult(interp));
	Tcl_AppendToObj(text, "grestore\n", -1);
	Tcl_ResetResult(interp);
	if (!Flush(interp, canvas, ps, text)) {
	    return TCL_ERROR;
	}
	if (ZqCanvasChangedSince(canvas, mark)) {
	    return ZqCanvasChangedError(interp);
	}
    }
    return TCL_OK;
}

/* Fills in the defaults of a run. */
void InitState(ZqPostscriptState &ps, Zq_Canvas *canvas)
{
    ps = ZqPostscriptState{};
    ps.x = canvas->xOrigin;
    ps.y = canvas->yOrigin;
    ps.width = ps.height = -1;
    ps.pageX = 72 * 4.25;
    ps.pageY = 72 * 5.5;
    ps.pageAnchor = ZQ_ANCHOR_CENTER;
    ps.colorLevel = 2;
    ps.prolog = 1;
    ps.window = canvas->window;
    Tcl_InitHashTable(&ps.fontTable, TCL_STRING_KEYS);
}

/* The steps of a run after the options were applied. */
int RunPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, ZqPostscriptState &ps,
	Tcl_Obj *prologObj, bool *opened, Tcl_Obj *&text)
{
    PageLayout page;
    if (ResolvePage(interp, canvas, ps, page) != TCL_OK
	    || ResolveColorMode(interp, ps) != TCL_OK
	    || OpenOutput(interp, ps, opened) != TCL_OK) {
	return TCL_ERROR;
    }
    if (FontPrepass(interp, canvas, ps) != TCL_OK) {
	return TCL_ERROR;
    }
    if (ps.prolog) {
	AppendHeader(interp, canvas, ps, page, prologObj, text);
	if (!Flush(interp, canvas, ps, text)) {
	    return TCL_ERROR;
	}
	AppendSetup(ps, page, text);
	if (!Flush(interp, canvas, ps, text)) {
	    return TCL_ERROR;
	}
    }
    if (AppendItems(interp, canvas, ps, text) != TCL_OK) {
	return TCL_ERROR;
    }
    if (ps.prolog) {
	Tcl_AppendToObj(text, "restore showpage\n\n%%Trailer\nend\n%%EOF\n", -1);
	if (!Flush(interp, canvas, ps, text)) {
	    return TCL_ERROR;
	}
    }
    if (ps.chan == nullptr) {
	Tcl_SetObjResult(interp, text);
    } else {
	Tcl_ResetResult(interp);
    }
    return TCL_OK;
}

} // namespace

namespace {

/*
 * Reads an array of the caller's scope ("array get") into the map; a
 * variable that is no array maps nothing, as an element that is missing.
 */
void ReadMap(ZqScriptGuard &guard, Tcl_Obj *varName,
	std::unordered_map<std::string, std::string> &map)
{
    if (varName == nullptr) {
	return;
    }
    Tcl_Obj *words[] = {Tcl_NewStringObj("array", -1), Tcl_NewStringObj("get", -1), varName};
    if (guard.Eval(Tcl_NewListObj(3, words), 0) != TCL_OK) {
	return;
    }
    Tcl_Size count = 0;
    Tcl_Obj **pairs = nullptr;
    ZqObjRef result(Tcl_GetObjResult(guard.Interp()));
    if (Tcl_ListObjGetElements(nullptr, result.get(), &count, &pairs) != TCL_OK) {
	return;
    }
    for (Tcl_Size i = 0; i + 1 < count; i += 2) {
	map[Tcl_GetString(pairs[i])] = Tcl_GetString(pairs[i + 1]);
    }
}

/*
 * Reads -colormap and -fontmap once, before any item is printed: their
 * traces are scripts, which may delete items or destroy the canvas.
 */
int ReadMaps(Tcl_Interp *interp, Zq_Canvas *canvas, ZqPostscriptState &ps)
{
    ZqScriptGuard guard(interp, canvas->window, canvas);
    ReadMap(guard, ps.colorVarObj, ps.colorMap);
    ReadMap(guard, ps.fontVarObj, ps.fontMap);
    Tcl_ResetResult(interp);
    return canvas->window == nullptr ? ZqCanvasChangedError(interp) : TCL_OK;
}

} // namespace

/*
 * The "postscript ?option value ...?" subcommand (objv[0] the path,
 * objv[1] the subcommand). Returns the document, or writes it to -file or
 * -channel and returns nothing.
 */
int ZqCanvasPostscriptCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    /* The loading procedure and the variable's traces are scripts: the canvas may go. */
    ZqScriptGuard guard(interp, canvas->window, canvas);
    if (guard.Eval("::zq::ensure_psenc_is_loaded") != TCL_OK) {
	return TCL_ERROR;
    }
    if (canvas->window == nullptr) {
	return ZqCanvasChangedError(interp);
    }
    Tcl_Obj *prologObj = guard.GetVar("::zq::ps_preamble", nullptr, TCL_LEAVE_ERR_MSG);
    if (prologObj == nullptr) {
	return TCL_ERROR;
    }
    if (canvas->window == nullptr) {
	return ZqCanvasChangedError(interp);
    }
    Tcl_IncrRefCount(prologObj);
    Tcl_ResetResult(interp);

    ZqPostscriptState ps;
    InitState(ps, canvas);
    Zq_PostscriptInfo previous = canvas->psInfo;
    canvas->psInfo = &ps;
    Tcl_Obj *text = Tcl_NewObj();
    Tcl_IncrRefCount(text);
    bool opened = false;
    int code = Zq_ConfigureWidget(interp, canvas->window, psConfigSpecs, objc - 2, objv + 2,
	    &ps, ZQ_CONFIG_ARGV_ONLY);
    if (code == TCL_OK) {
	code = ReadMaps(interp, canvas, ps);
    }
    if (code == TCL_OK) {
	code = RunPostscript(interp, canvas, ps, prologObj, &opened, text);
    }
    ReleaseChannel(interp, ps, opened);
    Zq_FreeOptions(psConfigSpecs, &ps, canvas->display, 0);
    Tcl_DeleteHashTable(&ps.fontTable);
    canvas->psInfo = previous;
    Tcl_DecrRefCount(prologObj);
    Tcl_DecrRefCount(text);
    return code;
}
