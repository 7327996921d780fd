/*
 * text_draw.cc --
 *
 *	Drawing text with Xft: whole strings, byte ranges in the context of
 *	their string, and strings rotated by an angle. Glyphs are chosen as
 *	the measuring code chooses them and drawn in batches, so every glyph
 *	that was measured is drawn, whatever the length of the text.
 */

#include "xft_font.h"
#include "truecolor.h"

#include <climits>
#include <cmath>
#include <vector>

namespace {

thread_local Region textClipRegion = nullptr;

/* Glyph specifications handed to Xft per call. */
constexpr size_t kBatch = 512;

/* The render colour of the GC's foreground, through the font's cache. */
const XRenderColor &LookupColor(ZqXftFont *fontPtr, Display *display, GC gc)
{
    XGCValues values;
    XGetGCValues(display, gc, GCForeground, &values);
    int prev = -1;
    for (int i = fontPtr->colorHead; i >= 0; prev = i, i = fontPtr->colors[i].next) {
	if (fontPtr->colors[i].pixel != values.foreground) continue;
	if (prev >= 0) {
	    fontPtr->colors[prev].next = fontPtr->colors[i].next;
	    fontPtr->colors[i].next = fontPtr->colorHead;
	    fontPtr->colorHead = i;
	}
	return fontPtr->colors[i].renderColor;
    }
    int slot;
    if (fontPtr->colorCount < kZqColorCacheSize) {
	slot = fontPtr->colorCount++;
    } else {
	/* Reuse the least recently used entry, the tail of the list. */
	int before = -1;
	slot = fontPtr->colorHead;
	while (fontPtr->colors[slot].next >= 0) {
	    before = slot;
	    slot = fontPtr->colors[slot].next;
	}
	if (before >= 0) fontPtr->colors[before].next = -1;
    }
    XColor xc;
    xc.pixel = values.foreground;
    ZqQueryColor(display, fontPtr->visual, fontPtr->colormap, &xc);
    ZqColorEntry &e = fontPtr->colors[slot];
    e.pixel = values.foreground;
    e.renderColor = {xc.red, xc.green, xc.blue, 0xFFFF};
    if (slot != fontPtr->colorHead) {
	e.next = fontPtr->colorHead;
	fontPtr->colorHead = slot;
    }
    return e.renderColor;
}

/* One drawing call: the Xft context, colour and clip for the drawable. */
class TextDraw {
public:
    TextDraw(ZqXftFont *fontPtr, Display *display, Drawable drawable, GC gc)
	: draw_(XftDrawCreate(display, drawable, fontPtr->visual, fontPtr->colormap)) {
	if (draw_ == nullptr) return;
	const XRenderColor &rc = LookupColor(fontPtr, display, gc);
	color_.pixel = 0;
	color_.color = rc;
	if (textClipRegion) {
	    XftDrawSetClip(draw_, textClipRegion);
	    clipped_ = true;
	}
    }
    ~TextDraw() {
	if (draw_ == nullptr) return;
	Flush();
	if (clipped_) XftDrawSetClip(draw_, nullptr);
	XftDrawDestroy(draw_);
    }
    TextDraw(const TextDraw &) = delete;
    TextDraw &operator=(const TextDraw &) = delete;

    bool Ready() const { return draw_ != nullptr; }

    /* Queues a glyph; positions outside the X coordinate range are off
     * every drawable and are left out. */
    void Add(XftFont *font, unsigned glyph, double x, double y) {
	if (x < SHRT_MIN || x > SHRT_MAX || y < SHRT_MIN || y > SHRT_MAX) return;
	specs_.push_back({font, glyph, static_cast<short>(x), static_cast<short>(y)});
	if (specs_.size() == kBatch) Flush();
    }

private:
    void Flush() {
	if (specs_.empty()) return;
	std::lock_guard<std::mutex> lock(ZqXftMutex());
	XftDrawGlyphFontSpec(draw_, &color_, specs_.data(), static_cast<int>(specs_.size()));
	specs_.clear();
    }

    XftDraw *draw_;
    XftColor color_{};
    bool clipped_ = false;
    std::vector<XftGlyphFontSpec> specs_;
};

int Advance(ZqXftFont *fontPtr, XftFont *xf, unsigned glyph)
{
    XGlyphInfo extents;
    FT_UInt g = glyph;
    XftGlyphExtents(fontPtr->display, xf, &g, 1, &extents);
    return extents.xOff;
}

struct Extent {
    int left = INT_MAX;
    int right = INT_MIN;
    void Cover(int a, int b) {
	if (a < left) left = a;
	if (b > right) right = b;
    }
};

void DrawSimpleRange(TextDraw &td, ZqXftFont *fontPtr, const char *source,
	int start, int end, int x, int y, Extent &extent)
{
    int pen = x;
    for (int i = 0; i < start;) {
	uint32_t c;
	int n = ZqpDecodeChar(source + i, start - i, &c);
	pen += ZqpCharAdvance(fontPtr, c);
	i += n > 0 ? n : 1;
    }
    int first = pen;
    for (int i = start; i < end;) {
	uint32_t c;
	int n = ZqpDecodeChar(source + i, end - i, &c);
	i += n > 0 ? n : 1;
	unsigned glyph;
	int face = ZqpCharFace(fontPtr, c, &glyph);
	if (face < 0) continue;
	XftFont *xf = fontPtr->faces[face].unrotatedFont;
	td.Add(xf, glyph, pen, y);
	pen += Advance(fontPtr, xf, glyph);
    }
    extent.Cover(first, pen);
}

void DrawShapedRange(TextDraw &td, ZqXftFont *fontPtr, const char *source,
	int numBytes, int start, int end, int x, int y, Extent &extent)
{
    thread_local ZqShapedText shaped;
    if (!ZqpShapeText(fontPtr->shaping, fontPtr, source, numBytes, &shaped)) {
	return;
    }
    for (const ZqGlyph &g : shaped.glyphs) {
	if (g.byteOffset + g.byteLength <= start || g.byteOffset >= end) continue;
	int face = (g.face < 0 || g.face >= fontPtr->faceCount) ? 0 : g.face;
	XftFont *xf = ZqpOpenFace(fontPtr, face, 0.0);
	if (xf == nullptr || g.glyph == 0) continue;
	td.Add(xf, g.glyph, x + g.x, y + g.y);
	extent.Cover(x + g.x, x + g.x + g.advance);
    }
}

void DrawLines(Display *display, Drawable drawable, GC gc, ZqFont *font, int y,
	const Extent &extent)
{
    int width = extent.right - extent.left;
    if (width <= 0) return;
    if (font->attributes.underline) {
	XFillRectangle(display, drawable, gc, extent.left, y + font->underlineOffset,
		static_cast<unsigned>(width), static_cast<unsigned>(font->underlineThickness));
    }
    if (font->attributes.overstrike) {
	int top = y - font->metrics.descent - font->metrics.ascent / 10;
	XFillRectangle(display, drawable, gc, extent.left, top,
		static_cast<unsigned>(width), static_cast<unsigned>(font->underlineThickness));
    }
}

} // namespace

extern "C" {

void ZqpSetTextClipRegion(Region region)
{
    textClipRegion = region;
}

void Zq_DrawCharsInContext(Display *display, Drawable drawable, GC gc, Zq_Font font,
	const char *source, Tcl_Size numBytes, Tcl_Size rangeStart, Tcl_Size rangeLength,
	int x, int y)
{
    if (rangeLength <= 0 || source == nullptr) {
	return;
    }
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    int n = static_cast<int>(numBytes);
    int start = static_cast<int>(rangeStart);
    int end = static_cast<int>(rangeStart + rangeLength);
    Extent extent;
    {
	TextDraw td(fontPtr, display, drawable, gc);
	if (!td.Ready()) return;
	if (ZqpIsSimpleText(source, n)) {
	    DrawSimpleRange(td, fontPtr, source, start, end, x, y, extent);
	} else {
	    DrawShapedRange(td, fontPtr, source, n, start, end, x, y, extent);
	}
    }
    DrawLines(display, drawable, gc, font, y, extent);
}

void Zq_DrawChars(Display *display, Drawable drawable, GC gc, Zq_Font font,
	const char *source, Tcl_Size numBytes, int x, int y)
{
    if (numBytes <= 0 || source == nullptr) {
	return;
    }
    Zq_DrawCharsInContext(display, drawable, gc, font, source, numBytes, 0, numBytes, x, y);
}

void ZqDrawAngledChars(Display *display, Drawable drawable, GC gc, Zq_Font font,
	const char *source, Tcl_Size numBytes, double x, double y, double angle)
{
    if (numBytes <= 0 || source == nullptr) {
	return;
    }
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    int n = static_cast<int>(numBytes);
    double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    TextDraw td(fontPtr, display, drawable, gc);
    if (!td.Ready()) return;
    if (ZqpIsSimpleText(source, n)) {
	double pen = 0;
	for (int i = 0; i < n;) {
	    uint32_t ch;
	    int len = ZqpDecodeChar(source + i, n - i, &ch);
	    i += len > 0 ? len : 1;
	    for (int f = 0; f < fontPtr->faceCount; f++) {
		if (!ZqpFaceHasChar(fontPtr->faces[f], ch)) continue;
		XftFont *rot = ZqpOpenFace(fontPtr, f, angle);
		unsigned glyph = rot ? XftCharIndex(display, rot, ch) : 0;
		if (glyph == 0) continue;
		td.Add(rot, glyph, static_cast<int>(x + pen * c), static_cast<int>(y - pen * s));
		XftFont *flat = ZqpOpenFace(fontPtr, f, 0.0);
		pen += flat ? Advance(fontPtr, flat, glyph) : 0;
		break;
	    }
	}
	return;
    }
    thread_local ZqShapedText shaped;
    if (!ZqpShapeText(fontPtr->shaping, fontPtr, source, n, &shaped)) {
	return;
    }
    for (const ZqGlyph &g : shaped.glyphs) {
	int face = (g.face < 0 || g.face >= fontPtr->faceCount) ? 0 : g.face;
	XftFont *rot = ZqpOpenFace(fontPtr, face, angle);
	if (rot == nullptr || g.glyph == 0) continue;
	td.Add(rot, g.glyph, static_cast<int>(x + g.x * c + g.y * s),
		static_cast<int>(y - g.x * s + g.y * c));
    }
}

/* The range's bytes drawn at the angle as a string of their own. */
void ZqDrawAngledCharsInContext(Display *display, Drawable drawable, GC gc, Zq_Font font,
	const char *source, Tcl_Size, Tcl_Size rangeStart, Tcl_Size rangeLength,
	double x, double y, double angle)
{
    ZqDrawAngledChars(display, drawable, gc, font, source + rangeStart, rangeLength,
	    x, y, angle);
}

} // extern "C"
