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

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

thread_local Region textClipRegion = nullptr;

/* Glyph specifications handed to Xft per call. */
constexpr size_t kBatch = 512;

/* The glyphs queued for one Xft call, held in the drawing object itself:
 * most texts are a few glyphs, drawn many times a second. */
class GlyphBatch {
public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    void push_back(const XftGlyphFontSpec &spec) { specs_[count_++] = spec; }
    void clear() { count_ = 0; }
    const XftGlyphFontSpec *begin() const { return specs_; }
    const XftGlyphFontSpec *end() const { return specs_ + count_; }

private:
    XftGlyphFontSpec specs_[kBatch];
    size_t count_ = 0;
};

/* The render colour of a GC's foreground pixel, through the font's cache. */
const XRenderColor &LookupColor(ZqXftFont *fontPtr, Display *display, unsigned long foreground)
{
    int prev = -1;
    for (int i = fontPtr->colorHead; i >= 0; prev = i, i = fontPtr->colors[i].next) {
	if (fontPtr->colors[i].pixel != foreground) continue;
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
    xc.pixel = foreground;
    ZqQueryColor(display, fontPtr->visual, fontPtr->colormap, &xc);
    ZqColorEntry &e = fontPtr->colors[slot];
    e.pixel = foreground;
    e.renderColor = {xc.red, xc.green, xc.blue, 0xFFFF};
    if (slot != fontPtr->colorHead) {
	e.next = fontPtr->colorHead;
	fontPtr->colorHead = slot;
    }
    return e.renderColor;
}

/* Glyphs drawn through one mask bitmap at most cover this many pixels. */
constexpr long kMaskPixels = 1L << 22;

/* A box in drawable coordinates, with 64-bit edges so sums never wrap. */
struct PixelBox {
    long left = LONG_MAX, top = LONG_MAX, right = LONG_MIN, bottom = LONG_MIN;
    bool Empty() const { return right <= left || bottom <= top; }
    long Area() const { return Empty() ? 0 : (right - left) * (bottom - top); }
    PixelBox Union(const PixelBox &o) const
    {
	return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
		std::max(bottom, o.bottom)};
    }
    PixelBox Intersect(const PixelBox &o) const
    {
	return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
		std::min(bottom, o.bottom)};
    }
};

/* The pixels a glyph covers when drawn at its position. */
PixelBox GlyphBox(Display *display, const XftGlyphFontSpec &spec)
{
    XGlyphInfo info;
    FT_UInt glyph = spec.glyph;
    XftGlyphExtents(display, spec.font, &glyph, 1, &info);
    long left = spec.x - info.x, top = spec.y - info.y;
    return {left, top, left + info.width, top + info.height};
}

/*
 * Draws glyphs the way the GC fills: the glyphs are drawn into a bitmap
 * that becomes the clip mask of a copy of the GC, and the box of the
 * glyphs is filled through it. Stipples, tiles and the foreground pixel
 * of any visual are honoured; glyph edges are not blended. "area" bounds
 * the glyphs and lies inside the coordinate range and the text clip.
 */
void FillGlyphs(Display *display, Drawable drawable, GC gc,
	const GlyphBatch &specs, const PixelBox &area)
{
    auto width = static_cast<unsigned>(area.right - area.left);
    auto height = static_cast<unsigned>(area.bottom - area.top);
    Pixmap mask = XCreatePixmap(display, drawable, width, height, 1);
    GC clear = XCreateGC(display, mask, 0, nullptr);
    XFillRectangle(display, mask, clear, 0, 0, width, height); /* foreground 0 */
    XFreeGC(display, clear);
    std::vector<XftGlyphFontSpec> moved(specs.begin(), specs.end());
    for (XftGlyphFontSpec &s : moved) {
	s.x = static_cast<short>(s.x - area.left);
	s.y = static_cast<short>(s.y - area.top);
    }
    if (XftDraw *bits = XftDrawCreateBitmap(display, mask)) {
	if (textClipRegion) {
	    Region clip = XCreateRegion();
	    XUnionRegion(clip, textClipRegion, clip);
	    XOffsetRegion(clip, static_cast<int>(-area.left), static_cast<int>(-area.top));
	    XftDrawSetClip(bits, clip);
	    XDestroyRegion(clip);
	}
	XftColor on;
	on.pixel = 1;
	on.color = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
	std::lock_guard<std::mutex> lock(ZqXftMutex());
	XftDrawGlyphFontSpec(bits, &on, moved.data(), static_cast<int>(moved.size()));
	XftDrawDestroy(bits);
    }
    GC fill = XCreateGC(display, drawable, 0, nullptr);
    XCopyGC(display, gc, GCFunction | GCPlaneMask | GCForeground | GCBackground | GCFillStyle | GCTile | GCStipple | GCTileStipXOrigin | GCTileStipYOrigin | GCSubwindowMode, fill);
    XSetClipMask(display, fill, mask);
    XSetClipOrigin(display, fill, static_cast<int>(area.left), static_cast<int>(area.top));
    XFillRectangle(display, drawable, fill, static_cast<int>(area.left),
	    static_cast<int>(area.top), width, height);
    XFreeGC(display, fill);
    XFreePixmap(display, mask);
}

/*
 * One drawing call: the glyphs go to Xft directly when it can draw them as
 * the GC would (solid fill, a colour visual), else through FillGlyphs.
 */
class TextDraw {
public:
    TextDraw(ZqXftFont *fontPtr, Display *display, Drawable drawable, GC gc)
	: display_(display), drawable_(drawable), gc_(gc)
    {
	XGCValues values;
	XGetGCValues(display, gc, GCFillStyle | GCForeground, &values);
	masked_ = values.fill_style != FillSolid || !ZqpBlendsColour(fontPtr->visual);
	if (masked_) {
	    limit_ = Limit();
	    return;
	}
	draw_ = BindDraw(fontPtr, display, drawable);
	if (draw_ == nullptr) return;
	const XRenderColor &rc = LookupColor(fontPtr, display, values.foreground);
	color_.pixel = 0;
	color_.color = rc;
	if (textClipRegion) {
	    XftDrawSetClip(draw_, textClipRegion);
	    clipped_ = true;
	}
    }
    ~TextDraw()
    {
	Flush();
	if (draw_ == nullptr) return;
	if (owned_) {
	    XftDrawDestroy(draw_);
	    return;
	}
	/* Unbinding frees the render picture, so nothing kept refers to a
	 * drawable that may be freed (and its id reused) before the next draw. */
	XftDrawChange(draw_, None);
	if (clipped_) XftDrawSetClip(draw_, nullptr);
    }
    TextDraw(const TextDraw &) = delete;
    TextDraw &operator=(const TextDraw &) = delete;

    bool Ready() const { return masked_ || draw_ != nullptr; }

    /* Queues a glyph at the nearest pixel, so a text drawn at positions
     * a whole number of pixels apart looks the same; positions outside
     * the X coordinate range are off every drawable and are left out. */
    void Add(XftFont *font, unsigned glyph, double x, double y)
    {
	x = std::floor(x + 0.5);
	y = std::floor(y + 0.5);
	if (!(x >= SHRT_MIN && x <= SHRT_MAX && y >= SHRT_MIN && y <= SHRT_MAX)) return;
	Queue({font, glyph, static_cast<short>(x), static_cast<short>(y)});
    }

    /* The same at a whole-pixel position. */
    void Add(XftFont *font, unsigned glyph, int x, int y)
    {
	if (x < SHRT_MIN || x > SHRT_MAX || y < SHRT_MIN || y > SHRT_MAX) return;
	Queue({font, glyph, static_cast<short>(x), static_cast<short>(y)});
    }

private:
    void Queue(const XftGlyphFontSpec &spec)
    {
	if (masked_) {
	    AddMasked(spec);
	    return;
	}
	specs_.push_back(spec);
	if (specs_.size() == kBatch) Flush();
    }

    /*
     * The font's draw object bound to the drawable, made on the font's
     * first draw: making one per draw costs a visual search and an
     * allocation. A display other than the font's gets one of its own.
     */
    XftDraw *BindDraw(ZqXftFont *fontPtr, Display *display, Drawable drawable)
    {
	if (display != fontPtr->display) {
	    owned_ = true;
	    return XftDrawCreate(display, drawable, fontPtr->visual, fontPtr->colormap);
	}
	if (fontPtr->draw == nullptr) {
	    fontPtr->draw = XftDrawCreate(display, drawable, fontPtr->visual, fontPtr->colormap);
	} else {
	    XftDrawChange(fontPtr->draw, drawable);
	}
	return fontPtr->draw;
    }

    /* Glyphs share a mask while their box stays small; glyphs wholly
     * outside the drawable's coordinates or the clip are dropped. */
    void AddMasked(const XftGlyphFontSpec &spec)
    {
	PixelBox box = GlyphBox(display_, spec).Intersect(limit_);
	if (box.Empty()) return;
	PixelBox grown = specs_.empty() ? box : area_.Union(box);
	if (!specs_.empty() && (grown.Area() > kMaskPixels || specs_.size() == kBatch)) {
	    Flush();
	    grown = box;
	}
	specs_.push_back(spec);
	area_ = grown;
    }

    /* Where drawing can land: the coordinate range, within the text clip. */
    static PixelBox Limit()
    {
	PixelBox limit{0, 0, SHRT_MAX, SHRT_MAX};
	if (textClipRegion) {
	    XRectangle r;
	    XClipBox(textClipRegion, &r);
	    limit = limit.Intersect({r.x, r.y, r.x + r.width, r.y + r.height});
	}
	return limit;
    }

    void Flush()
    {
	if (specs_.empty()) return;
	if (masked_) {
	    FillGlyphs(display_, drawable_, gc_, specs_, area_);
	} else {
	    std::lock_guard<std::mutex> lock(ZqXftMutex());
	    XftDrawGlyphFontSpec(draw_, &color_, specs_.begin(), static_cast<int>(specs_.size()));
	}
	specs_.clear();
    }

    Display *display_;
    Drawable drawable_;
    GC gc_;
    bool masked_ = false;
    XftDraw *draw_ = nullptr;
    bool owned_ = false; /* draw_ is this call's own, not the font's */
    XftColor color_{};
    bool clipped_ = false;
    PixelBox limit_, area_;
    GlyphBatch specs_;
};

int Advance(ZqXftFont *fontPtr, XftFont *xf, unsigned glyph)
{
    XGlyphInfo extents;
    FT_UInt g = glyph;
    XftGlyphExtents(fontPtr->display, xf, &g, 1, &extents);
    return extents.xOff;
}

/* The pixels a drawn range covers along the baseline; empty until covered. */
struct Extent {
    int left = INT_MAX;
    int right = INT_MIN;
    void Cover(int a, int b)
    {
	if (a < left) left = a;
	if (b > right) right = b;
    }
    /* 0 while nothing was covered (no glyph drawn), never an overflowed span. */
    int Width() const
    {
	return right > left ? static_cast<int>(std::min<long long>(
		       static_cast<long long>(right) - left, INT_MAX))
			    : 0;
    }
};

/* Entries of a font's drawGlyphs: 0 not known yet, kNoFace no face has
 * the character, else (face + 1) << 16 | glyph. */
constexpr uint32_t kNoFace = 0xFFFFFFFFu;

/* Whether every face before "end" is open: a face not opened may yet open
 * and then answer for a character that later faces answer now. */
bool FacesOpenBefore(const ZqXftFont *fontPtr, int end)
{
    for (int i = 0; i < end; i++) {
	if (fontPtr->faces[i].unrotatedFont == nullptr) return false;
    }
    return true;
}

/*
 * ZqpCharFace's answer for c, remembered per font for the code points the
 * advance cache covers: labels draw the same few characters on every
 * redraw, and the search asks each face's character set.
 */
int DrawFace(ZqXftFont *fontPtr, uint32_t c, unsigned *glyphPtr)
{
    if (c >= kZqAdvanceCacheSize) return ZqpCharFace(fontPtr, c, glyphPtr);
    if (fontPtr->drawGlyphs == nullptr) {
	size_t bytes = sizeof(uint32_t) * kZqAdvanceCacheSize;
	fontPtr->drawGlyphs = static_cast<uint32_t *>(Tcl_Alloc(bytes));
	std::memset(fontPtr->drawGlyphs, 0, bytes);
    }
    uint32_t &entry = fontPtr->drawGlyphs[c];
    if (entry == kNoFace) {
	*glyphPtr = 0;
	return -1;
    }
    if (entry != 0) {
	*glyphPtr = entry & 0xFFFFu;
	return static_cast<int>(entry >> 16) - 1;
    }
    int face = ZqpCharFace(fontPtr, c, glyphPtr);
    bool fits = face < 0xFFFE && *glyphPtr <= 0xFFFFu;
    if (fits && FacesOpenBefore(fontPtr, face < 0 ? fontPtr->faceCount : face)) {
	entry = face < 0 ? kNoFace : (static_cast<uint32_t>(face + 1) << 16) | *glyphPtr;
    }
    return face;
}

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
	int face = DrawFace(fontPtr, c, &glyph);
	if (face < 0) continue;
	td.Add(fontPtr->faces[face].unrotatedFont, glyph, pen, y);
	/* The measuring advance of c: its face's, remembered per font. */
	pen += ZqpCharAdvance(fontPtr, c);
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
    /* Glyphs come in runs of one face: its font is looked up once a run. */
    int lastFace = -1;
    XftFont *xf = nullptr;
    for (const ZqGlyph &g : shaped.glyphs) {
	if (g.byteOffset + g.byteLength <= start || g.byteOffset >= end) continue;
	int face = (g.face < 0 || g.face >= fontPtr->faceCount) ? 0 : g.face;
	if (face != lastFace) {
	    xf = ZqpOpenFace(fontPtr, face, 0.0);
	    lastFace = face;
	}
	if (xf == nullptr || g.glyph == 0) continue;
	td.Add(xf, g.glyph, x + g.x, y + g.y);
	extent.Cover(x + g.x, x + g.x + g.advance);
    }
}

void DrawLines(Display *display, Drawable drawable, GC gc, ZqFont *font, int y,
	const Extent &extent)
{
    int width = extent.Width();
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
		td.Add(rot, glyph, x + pen * c, y - pen * s);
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
	td.Add(rot, g.glyph, x + g.x * c + g.y * s, y - g.x * s + g.y * c);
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
