/*
 * text_shape.cc --
 *
 *	Measuring and shaping. Text made only of characters from common
 *	alphabetic and symbol blocks is measured one glyph per character;
 *	other text is shaped: bidirectional runs, items of one script and one
 *	face, each shaped with HarfBuzz in the context of the whole string
 *	(without HarfBuzz, one glyph per character as for simple text).
 *	Every buffer grows with the text, so what is measured is what is drawn.
 *
 *	Sections: decoding and simple text; faces and advances; shaping;
 *	measuring.
 */

#include "xft_font.h"
#include "bidi.h"
#include "shaping_libraries.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

/* ---- Decoding and simple text ------------------------------------------ */

/* Decodes one character; returns the bytes used (at least 1 for a step),
 * or a negative count when the bytes are not UTF-8. */
int ZqpDecodeChar(const char *p, int remaining, uint32_t *cPtr)
{
    unsigned char b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
	*cPtr = b;
	return 1;
    }
    FcChar32 c = 0;
    int n = FcUtf8ToUcs4(reinterpret_cast<const FcChar8 *>(p), &c, remaining);
    if (n <= 0) {
	*cPtr = 0xFFFD;
	return -1;
    }
    *cPtr = c;
    return n;
}

namespace {

bool IsSimpleChar(uint32_t c)
{
    return c < 0x250 || (c >= 0x370 && c <= 0x4FF) || (c >= 0x2000 && c <= 0x20CF)
	    || (c >= 0x2100 && c <= 0x23FF) || (c >= 0x2460 && c <= 0x257F)
	    || (c >= 0x25A0 && c <= 0x27BF) || (c >= 0x2E00 && c <= 0x2E7F)
	    || (c >= 0x3000 && c <= 0x30FF);
}

/* Bytes of one step of the decoder: never less than one. */
int Step(const char *p, int remaining, uint32_t *cPtr)
{
    int n = ZqpDecodeChar(p, remaining, cPtr);
    return n > 0 ? n : 1;
}

int GlyphAdvance(ZqXftFont *fontPtr, XftFont *xf, unsigned glyph)
{
    XGlyphInfo extents;
    FT_UInt g = glyph;
    XftGlyphExtents(fontPtr->display, xf, &g, 1, &extents);
    return extents.xOff;
}

} // namespace

namespace {
thread_local bool shapeAllText = false;
} // namespace

bool &ZqShapeAllSetting::Slot()
{
    return shapeAllText;
}

/*
 * Layouts ask this of every remaining paragraph for each line, so ASCII
 * is skipped eight bytes at a time and two-byte sequences (all simple
 * when well formed) are checked in place.
 */
int ZqpSimpleTextPrefix(const char *text, int numBytes)
{
    if (shapeAllText) {
	return 0;
    }
    int i = 0;
    while (i < numBytes) {
	if (i + 8 <= numBytes) {
	    uint64_t word;
	    std::memcpy(&word, text + i, 8);
	    if ((word & 0x8080808080808080ull) == 0) {
		i += 8;
		continue;
	    }
	}
	unsigned char b = static_cast<unsigned char>(text[i]);
	if (b < 0x80) {
	    i++;
	    continue;
	}
	if (b >= 0xC2 && b <= 0xDF && i + 1 < numBytes
		&& (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
	    uint32_t c = (static_cast<uint32_t>(b & 0x1F) << 6)
		    | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
	    if (!IsSimpleChar(c)) return i;
	    i += 2;
	    continue;
	}
	uint32_t c;
	int n = ZqpDecodeChar(text + i, numBytes - i, &c);
	if (n <= 0 || !IsSimpleChar(c)) {
	    return i;
	}
	i += n;
    }
    return numBytes;
}

bool ZqpIsSimpleText(const char *text, int numBytes)
{
    return !shapeAllText && ZqpSimpleTextPrefix(text, numBytes) >= numBytes;
}

/* ---- Faces and advances ------------------------------------------------ */

/* The first face that has a glyph for c, its glyph in *glyphPtr; -1 none. */
int ZqpCharFace(ZqXftFont *fontPtr, uint32_t c, unsigned *glyphPtr)
{
    for (int i = 0; i < fontPtr->faceCount; i++) {
	if (!ZqpFaceHasChar(fontPtr->faces[i], c)) {
	    continue;
	}
	XftFont *xf = ZqpOpenFace(fontPtr, i, 0.0);
	if (xf == nullptr) {
	    continue;
	}
	unsigned glyph = XftCharIndex(fontPtr->display, xf, c);
	if (glyph != 0) {
	    *glyphPtr = glyph;
	    return i;
	}
    }
    *glyphPtr = 0;
    return -1;
}

int ZqpCharAdvance(ZqXftFont *fontPtr, uint32_t c)
{
    if (c < kZqAdvanceCacheSize && fontPtr->advanceCache[c] >= 0) {
	return fontPtr->advanceCache[c];
    }
    unsigned glyph;
    int face = ZqpCharFace(fontPtr, c, &glyph);
    int advance = face < 0 ? 0 : GlyphAdvance(fontPtr, fontPtr->faces[face].unrotatedFont, glyph);
    if (c < kZqAdvanceCacheSize && advance >= 0 && advance <= INT16_MAX) {
	fontPtr->advanceCache[c] = static_cast<int16_t>(advance);
    }
    return advance;
}

namespace {

/* ---- Shaping ----------------------------------------------------------- */

/* Face of c for the simple path: the cache, else the search, else face 0. */
int SimpleFace(ZqXftFont *fontPtr, uint32_t c, unsigned *glyphPtr)
{
    ZqFaceCacheEntry &slot = fontPtr->faceCache[c & (kZqFaceCacheSize - 1)];
    if (slot.codePoint == c) {
	XftFont *xf = ZqpOpenFace(fontPtr, slot.face, 0.0);
	if (xf && (*glyphPtr = XftCharIndex(fontPtr->display, xf, c)) != 0) {
	    return slot.face;
	}
    }
    int face = ZqpCharFace(fontPtr, c, glyphPtr);
    if (face >= 0) {
	slot.codePoint = c;
	slot.face = face;
	return face;
    }
    XftFont *xf = ZqpOpenFace(fontPtr, 0, 0.0);
    *glyphPtr = xf ? XftCharIndex(fontPtr->display, xf, c) : 0;
    return 0;
}

void ShapeSimple(ZqXftFont *fontPtr, const char *text, int n, ZqShapedText *out)
{
    int pen = 0;
    for (int i = 0; i < n;) {
	uint32_t c;
	int len = Step(text + i, n - i, &c);
	unsigned glyph;
	int face = SimpleFace(fontPtr, c, &glyph);
	XftFont *xf = fontPtr->faces[face].unrotatedFont;
	int advance = xf ? GlyphAdvance(fontPtr, xf, glyph) : 0;
	out->glyphs.push_back({face, glyph, pen, 0, advance, i, len, 0});
	pen += advance;
	i += len;
    }
}

bool IsDropped(uint32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
	    || (c >= 0x80 && c <= 0x9F) || c == 0xFFFD;
}

using Decoded = ZqDecodedText;

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

/*
 * The code point of a well-formed sequence of two to four bytes at p (n
 * bytes left) in its shortest form, no surrogate, and its length; 0 for
 * anything else, which ZqpDecodeChar reads as it may. Every decoder reads
 * such a sequence alike.
 */
inline int DecodeWellFormed(const unsigned char *p, int n, uint32_t *cPtr)
{
    unsigned b = p[0];
    if (b >= 0xC2 && b <= 0xDF && n >= 2 && IsContinuation(p[1])) {
	*cPtr = ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu);
	return 2;
    }
    if (b >= 0xE0 && b <= 0xEF && n >= 3 && IsContinuation(p[1]) && IsContinuation(p[2])) {
	uint32_t c = ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
	if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
	    *cPtr = c;
	    return 3;
	}
	return 0;
    }
    if (b >= 0xF0 && b <= 0xF4 && n >= 4 && IsContinuation(p[1]) && IsContinuation(p[2])
	    && IsContinuation(p[3])) {
	uint32_t c = ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6)
		| (p[3] & 0x3Fu);
	if (c >= 0x10000 && c <= 0x10FFFF) {
	    *cPtr = c;
	    return 4;
	}
    }
    return 0;
}

} // namespace

void ZqpDecodeText(const char *text, int n, ZqDecodedText &d)
{
    /* At most n code points: the vectors are the font's, and keep their room. */
    d.cps.resize(static_cast<size_t>(std::max(n, 0)));
    d.ends.resize(static_cast<size_t>(std::max(n, 0)));
    size_t count = 0;
    bool dense = true;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    uint32_t *cps = d.cps.data();
    int *ends = d.ends.data();
    for (int i = 0; i < n;) {
	uint32_t c = bytes[i];
	if (c >= 0x20 && c < 0x80) {
	    /* Printable ASCII: one byte, never dropped. */
	    cps[count] = c;
	    ends[count++] = ++i;
	    continue;
	}
	int len = 1;
	if (c >= 0x80 && (len = DecodeWellFormed(bytes + i, n - i, &c)) == 0) {
	    len = ZqpDecodeChar(text + i, n - i, &c);
	    if (len <= 0) {
		dense = false;
		i++;
		continue;
	    }
	}
	i += len;
	if (IsDropped(c)) {
	    dense = false;
	} else {
	    cps[count] = c;
	    ends[count++] = i;
	}
    }
    d.cps.resize(count);
    d.ends.resize(count);
    d.dense = dense;
}

namespace {

void Decode(const char *text, int n, Decoded &d)
{
    ZqpDecodeText(text, n, d);
}

bool IsRealScript(hb_script_t s)
{
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED;
}

/* ItemFace when the cache does not hold c: the first face whose charset
 * holds it, else face 0; the answer is recorded in the cache. */
int SearchItemFace(ZqXftFont *fontPtr, uint32_t c)
{
    int face = 0;
    for (int i = 0; i < fontPtr->faceCount; i++) {
	const ZqXftFace &f = fontPtr->faces[i];
	if (f.charset && FcCharSetHasChar(f.charset, c)) {
	    face = i;
	    break;
	}
    }
    ZqFaceCacheEntry &slot = fontPtr->faceCache[c & (kZqFaceCacheSize - 1)];
    slot.codePoint = c;
    slot.face = face;
    return face;
}

/* Face of an item's code point: the cache, else SearchItemFace. */
inline int ItemFace(ZqXftFont *fontPtr, uint32_t c)
{
    const ZqFaceCacheEntry &slot = fontPtr->faceCache[c & (kZqFaceCacheSize - 1)];
    return slot.codePoint == c ? slot.face : SearchItemFace(fontPtr, c);
}

/* HarfBuzz's script of c, remembered per font. */
hb_script_t ScriptOf(const ZqHarfBuzz &hb, hb_unicode_funcs_t *uf, ZqShapeContext *ctx,
	uint32_t c)
{
    ZqScriptEntry &entry = ctx->scripts[c & (kZqScriptMemory - 1)];
    if (entry.codePoint != c) {
	entry.codePoint = c;
	entry.script = hb.unicodeScript(uf, c);
    }
    return entry.script;
}

/* Whether the font's face has c (ZqpFaceHasChar), remembered per font. */
bool FaceHas(ZqShapeContext *ctx, ZqXftFont *fontPtr, int face, uint32_t c)
{
    uint32_t at = (c ^ (static_cast<uint32_t>(face) * 0x9E37u)) & (kZqFaceHasMemory - 1);
    ZqFaceHasEntry &entry = ctx->faceHas[at];
    if (entry.codePoint != c || entry.face != face) {
	entry.codePoint = c;
	entry.face = face;
	entry.has = ZqpFaceHasChar(fontPtr->faces[face], c) != 0;
    }
    return entry.has;
}

struct Item {
    int start; /* code points */
    int end;
    hb_script_t script;
    int face;
};

/*
 * Fills ctx->runScripts, ctx->runFaces and ctx->nextReal for the code
 * points [start, end) of d, from start on: each one's script and face
 * (ItemFace), and the first code point at or after it with a real script
 * (end when none).
 */
void RunScripts(const ZqHarfBuzz &hb, ZqShapeContext *ctx, ZqXftFont *fontPtr, const Decoded &d,
	int start, int end)
{
    hb_unicode_funcs_t *uf = hb.unicodeFuncsGetDefault();
    size_t count = static_cast<size_t>(end - start);
    ctx->runScripts.resize(count);
    ctx->runFaces.resize(count);
    ctx->nextReal.resize(count + 1);
    hb_script_t *scripts = ctx->runScripts.data();
    int *faces = ctx->runFaces.data();
    int *nextReal = ctx->nextReal.data();
    const uint32_t *cps = d.cps.data() + start;
    /* One pass from the end: each code point's next real one is known from those after it. */
    int next = end;
    nextReal[count] = end;
    for (size_t i = count; i-- > 0;) {
	hb_script_t script = ScriptOf(hb, uf, ctx, cps[i]);
	scripts[i] = script;
	faces[i] = ItemFace(fontPtr, cps[i]);
	if (IsRealScript(script)) {
	    next = start + static_cast<int>(i);
	}
	nextReal[i] = next;
    }
}

/* Cuts the run [start, end) of code points into items of one script and face. */
void MakeItems(const ZqHarfBuzz &hb, ZqShapeContext *ctx, ZqXftFont *fontPtr, const Decoded &d,
	int start, int end, std::vector<Item> &items)
{
    RunScripts(hb, ctx, fontPtr, d, start, end);
    /* Indexed by code point less start. */
    const hb_script_t *scripts = ctx->runScripts.data();
    const int *faces = ctx->runFaces.data();
    const int *nextReal = ctx->nextReal.data();
    items.clear();
    int p = start;
    while (p < end) {
	int faceFrom = nextReal[p - start];
	hb_script_t script = HB_SCRIPT_COMMON;
	if (faceFrom < end) {
	    script = scripts[faceFrom - start];
	} else {
	    faceFrom = p;
	}
	/*
	 * Leading neutral characters (spaces, punctuation, symbols) go with
	 * the face of the script text that follows them, but only when that
	 * face has them: an emoji or symbol from a fallback face keeps the
	 * face it needs.
	 */
	int face = faces[faceFrom - start];
	if (faceFrom != p && !FaceHas(ctx, fontPtr, face, d.cps[static_cast<size_t>(p)])) {
	    face = faces[p - start];
	}
	int q = p + 1;
	/* A code point whose script is real is its own next real one. */
	while (q < end && faces[q - start] == face
		&& (nextReal[q - start] != q || scripts[q - start] == script)) {
	    q++;
	}
	items.push_back({p, q, script, face});
	p = q;
    }
}

/* Makes the face's HarfBuzz objects on first use; false when they fail. */
bool PrepareHarfBuzz(const ZqHarfBuzz &hb, ZqXftFont *fontPtr, int index)
{
    ZqXftFace &face = fontPtr->faces[index];
    if (face.hbReady) {
	return true;
    }
    FcChar8 *file = nullptr;
    int faceIndex = 0;
    if (FcPatternGetString(face.source, FC_FILE, 0, &file) != FcResultMatch) {
	return false;
    }
    if (FcPatternGetInteger(face.source, FC_INDEX, 0, &faceIndex) != FcResultMatch) {
	faceIndex = 0;
    }
    hb_blob_t *blob = hb.blobCreateFromFileOrFail(reinterpret_cast<const char *>(file));
    if (blob == nullptr) {
	return false;
    }
    hb_face_t *hbFace = hb.faceCreate(blob, static_cast<unsigned>(faceIndex));
    hb_font_t *hbFont = hb.fontCreate(hbFace);
    if (hb.faceGetGlyphCount(hbFace) == 0) {
	hb.fontDestroy(hbFont);
	hb.faceDestroy(hbFace);
	hb.blobDestroy(blob);
	return false;
    }
    if (XftFont *xf = ZqpOpenFace(fontPtr, index, 0.0)) {
	int height = xf->ascent + xf->descent;
	hb.fontSetScale(hbFont, height * 64, height * 64);
	hb.fontSetPpem(hbFont, static_cast<unsigned>(height), static_cast<unsigned>(height));
    }
    face.hbBlob = blob;
    face.hbFace = hbFace;
    face.hbFont = hbFont;
    face.hbReady = 1;
    return true;
}

int Round64(hb_position_t v)
{
    return static_cast<int>(std::trunc(v / 64.0 + 0.5));
}

/* Byte length of glyph j's cluster, from its neighbours in the item. */
int ClusterLength(const hb_glyph_info_t *info, unsigned count, unsigned j,
	bool rtl, int itemEnd)
{
    int cluster = static_cast<int>(info[j].cluster);
    if (!rtl) {
	int next = itemEnd;
	for (unsigned k = j + 1; k < count; k++) {
	    if (info[k].cluster != info[j].cluster) {
		next = static_cast<int>(info[k].cluster);
		break;
	    }
	}
	int len = next - cluster;
	return len < 2 ? 1 : len;
    }
    int prev = itemEnd;
    for (unsigned k = j; k-- > 0;) {
	if (info[k].cluster != info[j].cluster) {
	    prev = static_cast<int>(info[k].cluster);
	    break;
	}
    }
    int len = std::abs(prev - cluster);
    return len == 0 ? 1 : len;
}

/*
 * The code points before and after an item that HarfBuzz takes from the
 * string as its context (HB_BUFFER_CONTEXT_LENGTH): the shaping of an item
 * depends on its bytes, these and the buffer's properties only.
 */
constexpr int kShaperContext = 5;

/* Where the n code points before byte `at` of text start (at most back to 0). */
int CodePointsBefore(const char *text, int at, int n)
{
    for (; n > 0 && at > 0; n--) {
	do {
	    at--;
	} while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    }
    return at;
}

/* Where the n code points from byte `at` of text (length bytes) end. */
int CodePointsAfter(const char *text, int length, int at, int n)
{
    for (; n > 0 && at < length; n--) {
	do {
	    at++;
	} while (at < length && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
    }
    return at;
}

/*
 * Where the context of the item (bytes [byteStart, byteEnd) of text, n
 * long) starts and ends: kShaperContext code points either side. In a
 * dense decoding the code points are the string's, so their ends say it.
 */
void ItemContext(const char *text, int n, const Decoded &d, const Item &item, int byteStart,
	int byteEnd, int *fromPtr, int *toPtr)
{
    if (!d.dense) {
	*fromPtr = CodePointsBefore(text, byteStart, kShaperContext);
	*toPtr = CodePointsAfter(text, n, byteEnd, kShaperContext);
	return;
    }
    int count = static_cast<int>(d.cps.size());
    *fromPtr = d.StartOf(std::max(0, item.start - kShaperContext));
    *toPtr = d.ends[static_cast<size_t>(std::min(count, item.end + kShaperContext) - 1)];
}

uint64_t MixHash(uint64_t h, uint64_t v)
{
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

/* A hash of count fields and length bytes (an item's key, or a string). */
uint64_t ItemKeyHash(const int *fields, size_t count, const char *bytes, size_t length)
{
    /* Two fields a word: fewer rounds for an item's five. */
    uint64_t h = length;
    for (size_t i = 0; i < count; i += 2) {
	uint64_t pair = static_cast<uint32_t>(fields[i]);
	if (i + 1 < count) {
	    pair |= static_cast<uint64_t>(static_cast<uint32_t>(fields[i + 1])) << 32;
	}
	h = MixHash(h, pair);
    }
    const char *end = bytes + length;
    for (; end - bytes >= 8; bytes += 8) {
	uint64_t word;
	std::memcpy(&word, bytes, 8);
	h = MixHash(h, word);
    }
    if (bytes == end) {
	return h;
    }
    /*
     * The last bytes: the word that ends with them when there is one, else
     * (all of a key shorter than a word, whose length the hash holds) two
     * words of four that may overlap, or the first, middle and last byte.
     */
    uint64_t tail = 0;
    if (length >= 8) {
	std::memcpy(&tail, end - 8, 8);
    } else if (length >= 4) {
	uint32_t first, last;
	std::memcpy(&first, bytes, 4);
	std::memcpy(&last, end - 4, 4);
	tail = first | static_cast<uint64_t>(last) << 32;
    } else {
	auto byte = [bytes](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])); };
	tail = byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
    }
    return MixHash(h, tail);
}

/* Appends a kept item's glyphs at the pen; returns its advance. */
int UseShapedItem(const ZqShapedItem &kept, int byteStart, int pen, ZqShapedText *out)
{
    size_t at = out->glyphs.size();
    out->glyphs.insert(out->glyphs.end(), kept.glyphs.begin(), kept.glyphs.end());
    for (size_t i = at; i < out->glyphs.size(); i++) {
	out->glyphs[i].x += pen;
	out->glyphs[i].byteOffset += byteStart;
    }
    return kept.advance;
}

/* Keeps the item's glyphs, the last `count` of out, under the key. */
void KeepShapedItem(ZqShapeContext *ctx, const ZqShapedItemKey &key, const ZqShapedText *out,
	size_t count, int byteStart, int pen, int advance)
{
    if (ctx->itemCount >= kZqShapeItems) {
	ctx->items.Clear();
	ctx->itemCount = 0;
    }
    ZqShapedItem &kept = ctx->items.FindOrAdd(key);
    if (kept.key.empty()) {
	ctx->itemCount++;
	kept.hash = key.hash;
	kept.key.assign(reinterpret_cast<const char *>(key.fields),
		sizeof(int) * kZqShapedItemFields);
	kept.key.append(key.bytes, key.length);
    }
    kept.glyphs.assign(out->glyphs.end() - static_cast<long>(count), out->glyphs.end());
    for (ZqGlyph &g : kept.glyphs) {
	g.x -= pen;
	g.byteOffset -= byteStart;
    }
    kept.advance = advance;
}

/*
 * Whether items of the script are shaped from their own bytes alone,
 * without the letters around them as context: scripts whose letters do
 * not join or change form by their neighbours across an item's edge, so
 * their glyphs are the same either way. Such an item is then kept under
 * its own bytes, and found again wherever the string around it starts or
 * ends (a display line's text and the same text measured with more after
 * it share their items up to their last).
 */
bool ShapedAlone(hb_script_t script)
{
    switch (script) {
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA: return true;
    default: return false;
    }
}

/*
 * Shapes bytes [byteStart, byteEnd) of text (n bytes, the rest its
 * context) as the item and appends their glyphs at the string pen, their
 * byte offsets shifted by shift; returns their advance.
 */
int ShapeWithHarfBuzz(const ZqHarfBuzz &hb, ZqShapeContext *ctx, ZqXftFont *fontPtr,
	const char *text, int n, int byteStart, int byteEnd, int shift, const Item &item,
	bool rtl, int pen, ZqShapedText *out)
{
    ZqXftFace &face = fontPtr->faces[item.face];
    hb_buffer_t *buf = ctx->buffer;
    hb.bufferClearContents(buf);
    hb.bufferAddUtf8(buf, text, n, static_cast<unsigned>(byteStart), byteEnd - byteStart);
    hb.bufferSetDirection(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb.bufferSetScript(buf, item.script);
    hb.bufferSetLanguage(buf, hb.languageFromString("", -1));
    hb.bufferSetClusterLevel(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    hb.shape(face.hbFont, buf, nullptr, 0);

    unsigned count = 0;
    hb_glyph_info_t *info = hb.bufferGetGlyphInfos(buf, &count);
    hb_glyph_position_t *pos = hb.bufferGetGlyphPositions(buf, &count);
    XftFont *xf = face.unrotatedFont;
    int itemPen = 0;
    for (unsigned j = 0; j < count; j++) {
	ZqGlyph g;
	g.face = item.face;
	g.glyph = info[j].codepoint;
	g.x = pen + itemPen + Round64(pos[j].x_offset);
	g.y = -Round64(pos[j].y_offset);
	g.byteOffset = static_cast<int>(info[j].cluster) + shift;
	g.advance = (xf && g.glyph != 0) ? GlyphAdvance(fontPtr, xf, g.glyph)
					 : Round64(pos[j].x_advance);
	g.byteLength = ClusterLength(info, count, j, rtl, byteEnd);
	g.rightToLeft = rtl;
	itemPen += g.advance;
	out->glyphs.push_back(g);
    }
    return itemPen;
}

/* Shapes one item and appends its glyphs at the string pen; returns the
 * item's advance. */
int ShapeItem(const ZqHarfBuzz &hb, ZqShapeContext *ctx, ZqXftFont *fontPtr,
	const char *text, int n, const Decoded &d, const Item &item, bool rtl, int pen,
	ZqShapedText *out)
{
    if (!PrepareHarfBuzz(hb, fontPtr, item.face)) {
	return 0;
    }
    int byteStart = d.StartOf(item.start);
    int byteEnd = d.ends[static_cast<size_t>(item.end - 1)];
    bool keep = byteEnd - byteStart <= kZqShapeItemBytes;
    bool alone = ShapedAlone(item.script);
    int from = byteStart, to = byteEnd;
    if (keep && !alone) {
	ItemContext(text, n, d, item, byteStart, byteEnd, &from, &to);
    }
    int fields[kZqShapedItemFields] = {item.face, static_cast<int>(item.script), rtl ? 1 : 0,
	    byteStart - from, byteEnd - byteStart};
    size_t length = static_cast<size_t>(to - from);
    ZqShapedItemKey key{keep ? ItemKeyHash(fields, kZqShapedItemFields, text + from, length) : 0, fields,
	    text + from, length};
    if (keep) {
	if (const ZqShapedItem *found = ctx->items.Find(key)) {
	    return UseShapedItem(*found, byteStart, pen, out);
	}
    }
    size_t before = out->glyphs.size();
    int itemPen = alone ? ShapeWithHarfBuzz(hb, ctx, fontPtr, text + byteStart, byteEnd - byteStart,
			  0, byteEnd - byteStart, byteStart, item, rtl, pen, out)
			: ShapeWithHarfBuzz(hb, ctx, fontPtr, text, n, byteStart, byteEnd, 0, item, rtl,
				pen, out);
    if (keep) {
	KeepShapedItem(ctx, key, out, out->glyphs.size() - before, byteStart, pen, itemPen);
    }
    return itemPen;
}

/* The bytes whose glyphs are wanted: items wholly outside them are not shaped. */
struct ByteRange {
    int from;
    int to;
};

/* Shapes the items of one run that reach into the wanted bytes, from the pen on; returns the pen after them. */
int ShapeItems(const ZqHarfBuzz &hb, ZqShapeContext *ctx, ZqXftFont *fontPtr, const char *text,
	int n, const Decoded &d, const std::vector<Item> &items, bool rtl, ByteRange wanted, int pen,
	ZqShapedText *out)
{
    for (const Item &item : items) {
	int byteStart = d.StartOf(item.start);
	int byteEnd = d.ends[static_cast<size_t>(item.end - 1)];
	if (byteStart >= byteEnd || item.face < 0 || item.face >= fontPtr->faceCount
		|| byteEnd <= wanted.from || byteStart >= wanted.to) {
	    continue;
	}
	pen += ShapeItem(hb, ctx, fontPtr, text, n, d, item, rtl, pen, out);
    }
    return pen;
}

void ShapeRuns(const ZqHarfBuzz &hb, ZqShapeContext *ctx, ZqXftFont *fontPtr,
	const char *text, int n, const Decoded &d, ByteRange wanted, ZqShapedText *out)
{
    const int count = static_cast<int>(d.cps.size());
    /* A thread's, as ShapePrefix's: most strings are one run of a few items. */
    thread_local std::vector<ZqBidiRun> runs;
    thread_local std::vector<Item> items;
    runs.clear();
    /* Without a code point that may move a level, left-to-right text is one run. */
    bool needBidi = ZqBidiCurrentBase() == ZqBidiBase::RightToLeft
	    || std::any_of(d.cps.begin(), d.cps.end(),
		    [](uint32_t c) { return c > 0x58F && ZqBidiMayMoveLevels(c); });
    if (!needBidi || !ZqBidiVisualRuns(d.cps.data(), count, runs)) {
	runs.assign(1, {0, count, 0});
    }
    int pen = 0;
    for (const ZqBidiRun &run : runs) {
	if (run.length <= 0) continue;
	int runEnd = run.offset + run.length;
	if (d.StartOf(run.offset) >= d.ends[static_cast<size_t>(runEnd - 1)]) continue;
	bool rtl = run.level & 1;
	MakeItems(hb, ctx, fontPtr, d, run.offset, runEnd, items);
	if (rtl) std::reverse(items.begin(), items.end());
	pen = ShapeItems(hb, ctx, fontPtr, text, n, d, items, rtl, wanted, pen, out);
    }
}

/*
 * Whether the bytes may decode to a code point that ZqBidiMayMoveLevels
 * names (read as the decoder reads them, overlong forms included): a lead
 * byte of 0xD6 to 0xE0 or of 0xF8 and more, or 0xE2, 0xEF or 0xF0 with the
 * byte after it in the ranges that reach such code points.
 */
bool MayMoveLevels(const char *text, int n)
{
    for (int i = 0; i < n; i++) {
	auto b = static_cast<unsigned char>(text[i]);
	if (b < 0xD6) continue;
	auto next = static_cast<unsigned char>(i + 1 < n ? text[i + 1] : 0);
	if (b <= 0xE0 || b >= 0xF8 || (b == 0xE2 && (next == 0x80 || next == 0x81))
		|| (b == 0xEF && next >= 0xAC && next <= 0xBB)
		|| (b == 0xF0 && (next <= 0x90 || next == 0x9E))) {
	    return true;
	}
    }
    return false;
}

/* Code points decoded past the wanted bytes when only the first part of a string is decoded. */
constexpr int kPrefixSlack = 24;

/*
 * Shapes the wanted bytes of a string of one left-to-right run from its
 * decoded first part d: the items up to the last that reaches into them
 * must each be cut and have their script and face as in the whole string,
 * so each must end, and find its first real script, inside the part, with
 * the context of those shaped decoded too. False (out untouched) when the
 * part is too short to tell.
 */
bool ShapePrefix(const ZqHarfBuzz &hb, ZqShapeContext *ctx, ZqXftFont *fontPtr, const char *text,
	int n, const Decoded &d, ByteRange wanted, ZqShapedText *out)
{
    const int count = static_cast<int>(d.cps.size());
    if (count == 0) {
	return false;
    }
    thread_local std::vector<Item> items;
    MakeItems(hb, ctx, fontPtr, d, 0, count, items);
    for (const Item &item : items) {
	if (d.StartOf(item.start) >= wanted.to) {
	    break;
	}
	if (item.end + kShaperContext >= count || ctx->nextReal[static_cast<size_t>(item.start)] >= count) {
	    return false;
	}
    }
    ShapeItems(hb, ctx, fontPtr, text, n, d, items, false, wanted, 0, out);
    return true;
}

/* Takes the held slot i out of the order of use. */
void UnlinkSlot(ZqShapeContext *ctx, int i)
{
    ZqShapeSlot &slot = ctx->slots[i];
    (slot.newer < 0 ? ctx->newestSlot : ctx->slots[slot.newer].older) = slot.older;
    (slot.older < 0 ? ctx->oldestSlot : ctx->slots[slot.older].newer) = slot.newer;
    slot.newer = slot.older = -1;
}

/* Puts slot i first in the order of use. */
void LinkNewest(ZqShapeContext *ctx, int i)
{
    ZqShapeSlot &slot = ctx->slots[i];
    slot.newer = -1;
    slot.older = ctx->newestSlot;
    (ctx->newestSlot < 0 ? ctx->oldestSlot : ctx->slots[ctx->newestSlot].newer) = i;
    ctx->newestSlot = i;
}

/* The entry of the slot index for strings of the hash. */
unsigned char &SlotIndexOf(ZqShapeContext *ctx, uint64_t hash)
{
    return ctx->slotIndex[hash & (kZqShapeSlotIndex - 1)];
}

/*
 * Copies the cached shaping of the string into out, one whose items cover
 * the wanted bytes; false when not cached. Only the slot last filled with
 * a string of its hash is looked at: a string shaped again (for other
 * bytes, in another direction) is found in its newest slot alone.
 */
bool FindShaped(ZqShapeContext *ctx, const char *text, int n, uint64_t hash, ByteRange wanted,
	ZqShapedText *out)
{
    unsigned char at = SlotIndexOf(ctx, hash);
    if (at == 0) {
	return false;
    }
    ZqShapeSlot &slot = ctx->slots[at - 1];
    if (slot.hash == hash && slot.held && slot.base == ZqBidiCurrentBase()
	    && slot.from <= wanted.from && slot.to >= wanted.to
	    && slot.text.size() == static_cast<size_t>(n)
	    && std::memcmp(slot.text.data(), text, static_cast<size_t>(n)) == 0) {
	UnlinkSlot(ctx, at - 1);
	LinkNewest(ctx, at - 1);
	*out = slot.result;
	return true;
    }
    return false;
}

/* Empties the held slot i: it leaves the order of use for the free list. */
void DropSlot(ZqShapeContext *ctx, int i)
{
    ZqShapeSlot &slot = ctx->slots[i];
    UnlinkSlot(ctx, i);
    ctx->glyphs -= slot.result.glyphs.size();
    slot.text.clear();
    slot.result.glyphs.clear();
    slot.held = false;
    slot.older = ctx->freeSlot;
    ctx->freeSlot = i;
}

/*
 * The slot a new string takes: one never used, else an emptied one, else
 * the least recently used, emptied.
 */
int TakeSlot(ZqShapeContext *ctx)
{
    if (ctx->unusedSlot < kZqShapeSlots) {
	return ctx->unusedSlot++;
    }
    if (ctx->freeSlot < 0) {
	DropSlot(ctx, ctx->oldestSlot);
    }
    int i = ctx->freeSlot;
    ctx->freeSlot = ctx->slots[i].older;
    return i;
}

/* Keeps the result of shaping the string, dropping the least recently used to make room. */
void CacheShaped(ZqShapeContext *ctx, const char *text, int n, uint64_t hash, ByteRange wanted,
	const ZqShapedText &shaped)
{
    if (shaped.glyphs.size() > kZqShapeCacheGlyphs) {
	return;
    }
    int i = TakeSlot(ctx);
    while (ctx->glyphs + shaped.glyphs.size() > kZqShapeCacheGlyphs && ctx->oldestSlot >= 0) {
	DropSlot(ctx, ctx->oldestSlot);
    }
    ZqShapeSlot &slot = ctx->slots[i];
    slot.text.assign(text, static_cast<size_t>(n));
    slot.hash = hash;
    slot.base = ZqBidiCurrentBase();
    slot.from = wanted.from;
    slot.to = wanted.to;
    slot.result = shaped;
    slot.held = true;
    LinkNewest(ctx, i);
    ctx->glyphs += shaped.glyphs.size();
    SlotIndexOf(ctx, hash) = static_cast<unsigned char>(i + 1);
}

} // namespace

bool ZqpShapeText(ZqShapeContext *ctx, ZqXftFont *fontPtr, const char *text,
	int n, ZqShapedText *out, bool evenSimple, int from, int to)
{
    if (ctx == nullptr || text == nullptr || n <= 0 || out == nullptr) {
	return false;
    }
    out->glyphs.clear();
    const ZqHarfBuzz *hb = !evenSimple && ZqpIsSimpleText(text, n) ? nullptr : ZqHarfBuzzCalls();
    if (hb != nullptr && ctx->buffer == nullptr) {
	ctx->buffer = hb->bufferCreate();
    }
    if (hb == nullptr || ctx->buffer == nullptr) {
	ShapeSimple(fontPtr, text, n, out);
	return true;
    }
    bool cached = n <= kZqShapeCacheBytes;
    ByteRange wanted{std::max(from, 0), std::min(to, n)};
    uint64_t hash = cached ? ItemKeyHash(nullptr, 0, text, static_cast<size_t>(n)) : 0;
    if (cached && FindShaped(ctx, text, n, hash, wanted, out)) {
	return true;
    }
    /* The font's own buffer, not a thread's: its address is not looked up at each use. */
    Decoded &decoded = ctx->decoded;
    /*
     * Text of one left-to-right run wanted up to well before its end is
     * decoded and itemized only as far as the wanted bytes need: a display
     * line's chunk is measured with the text after it as context.
     */
    int limit = n;
    if (wanted.to < n && ZqBidiCurrentBase() != ZqBidiBase::RightToLeft) {
	limit = CodePointsAfter(text, n, wanted.to, kPrefixSlack);
    }
    if (limit < n && !MayMoveLevels(text, n)) {
	Decode(text, limit, decoded);
	if (ShapePrefix(*hb, ctx, fontPtr, text, n, decoded, wanted, out)) {
	    limit = -1;
	}
    }
    if (limit >= 0) {
	Decode(text, n, decoded);
	if (!decoded.cps.empty()) {
	    ShapeRuns(*hb, ctx, fontPtr, text, n, decoded, wanted, out);
	}
    }
    if (cached) {
	CacheShaped(ctx, text, n, hash, wanted, *out);
    }
    return true;
}

/* ---- Measuring --------------------------------------------------------- */

namespace {

struct Group {
    int start;
    int end;
    int width;
};

/* Simple path: how many bytes of [start, end) fit, their width in *w. */
int MeasureSimple(ZqXftFont *fontPtr, const char *source, int start, int end,
	int maxPixels, int *w)
{
    int width = 0, i = start;
    while (i < end) {
	uint32_t c;
	int len = Step(source + i, end - i, &c);
	int advance = ZqpCharAdvance(fontPtr, c);
	if (maxPixels >= 0 && width + advance > maxPixels) {
	    break;
	}
	width += advance;
	i += len;
    }
    *w = width;
    return i - start;
}

/* Glyph groups of identical byte span that overlap the range, by first byte. */
void GroupGlyphs(const ZqShapedText &shaped, int start, int end, std::vector<Group> &groups)
{
    /* Filled in place: a thread's vector, whose address each push would look up again. */
    groups.resize(shaped.glyphs.size());
    Group *kept = groups.data();
    size_t count = 0;
    for (const ZqGlyph &g : shaped.glyphs) {
	int gEnd = g.byteOffset + g.byteLength;
	if (gEnd <= start || g.byteOffset >= end) continue;
	kept[count++] = {g.byteOffset, gEnd, g.advance};
    }
    groups.resize(count);
    auto before = [](const Group &a, const Group &b) {
	return a.start < b.start || (a.start == b.start && a.end < b.end);
    };
    /* Left-to-right text comes in order: no sort, and no buffer for one. */
    if (!std::is_sorted(groups.begin(), groups.end(), before)) {
	std::stable_sort(groups.begin(), groups.end(), before);
    }
    size_t out = 0;
    for (size_t i = 0; i < groups.size(); i++) {
	if (out > 0 && groups[out - 1].start == groups[i].start
		&& groups[out - 1].end == groups[i].end) {
	    groups[out - 1].width += groups[i].width;
	} else {
	    groups[out++] = groups[i];
	}
    }
    groups.resize(out);
}

/* The last break character in [start, start + cut): its count, or 0. */
int WordCut(const char *source, int start, int cut)
{
    for (int k = cut - 1; k >= 0; k--) {
	char c = source[start + k];
	if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
	    int count = k + 1;
	    return (count > 0 && count < cut) ? count : 0;
	}
    }
    return 0;
}

/* Bytes after a range to fit from which only the items the range needs are shaped. */
constexpr int kFitTail = 128;

/*
 * Measures bytes [start, start + length) of the shaped source. A cluster
 * that reaches into the range counts whole; with owned, only one whose
 * first byte lies in the range counts (one that begins before it takes its
 * bytes in the range with no width), so that ranges side by side count
 * every cluster once.
 */
int MeasureShaped(ZqXftFont *fontPtr, const char *source, int numBytes, int start,
	int length, int maxPixels, int flags, int *w, bool evenSimple = false, bool owned = false)
{
    thread_local ZqShapedText shaped;
    *w = 0;
    /*
     * Only glyphs that reach into the range count, by their advances. A piece
     * of a longer string (evenSimple), whose context either side is measured
     * in other pieces, a string too long to be cached, one of which the
     * range is a small part and one with kFitTail bytes or more after a
     * range to fit (a display line's text with the text after it as
     * context, cut back to what fits before the line is drawn) shape only
     * their items that do. Any other string is shaped whole: drawing it and
     * measuring its other ranges then find it cached. Whether the string has
     * any glyph at all is asked of the whole of it.
     */
    bool part = evenSimple || numBytes > kZqShapeCacheBytes || length < numBytes / 4
	    || (maxPixels >= 0 && numBytes - (start + length) >= kFitTail);
    bool ok = ZqpShapeText(fontPtr->shaping, fontPtr, source, numBytes, &shaped, evenSimple,
	    part ? start : 0, part ? start + length : INT_MAX);
    if (ok && shaped.glyphs.empty() && (start > 0 || start + length < numBytes)) {
	ok = ZqpShapeText(fontPtr->shaping, fontPtr, source, numBytes, &shaped, evenSimple);
    }
    if (!ok || shaped.glyphs.empty()) {
	/*
	 * Nothing drawable (only dropped or undecodable bytes): "at least
	 * one" still takes a step, so that callers that break text into
	 * lines always advance.
	 */
	if (flags & ZQ_MEASURE_AT_LEAST_ONE) {
	    uint32_t c;
	    return Step(source + start, length, &c);
	}
	return 0;
    }
    int end = start + length;
    if (maxPixels < 0) {
	int from = owned ? start : start - INT_MAX / 2;
	for (const ZqGlyph &g : shaped.glyphs) {
	    if (g.byteOffset + g.byteLength > start && g.byteOffset < end && g.byteOffset >= from) {
		*w += g.advance;
	    }
	}
	return length;
    }
    thread_local std::vector<Group> groups;
    GroupGlyphs(shaped, start, end, groups);
    for (Group &g : groups) {
	if (owned && g.start < start) {
	    g.width = 0;
	}
    }
    int count = 0, width = 0;
    if (!groups.empty() && groups[0].width <= maxPixels) {
	for (const Group &g : groups) {
	    if (width + g.width > maxPixels) break;
	    width += g.width;
	    count = g.end - start;
	}
    }
    if ((flags & ZQ_MEASURE_WHOLE_WORDS) && count > 0 && count < length) {
	if (int cut = WordCut(source, start, count)) {
	    count = cut;
	    width = 0;
	    for (const Group &g : groups) {
		if (g.end - start <= cut) width += g.width;
	    }
	}
    }
    if ((flags & ZQ_MEASURE_AT_LEAST_ONE) && count == 0) {
	if (groups.empty()) {
	    uint32_t c;
	    count = Step(source + start, length, &c);
	} else {
	    count = groups[0].end - start;
	    width = groups[0].width;
	}
    }
    *w = width;
    return count;
}

/* Simple text: one cluster per character, advancing from the string's start. */
void SimpleClusters(ZqXftFont *fontPtr, const char *source, int start, int end,
	std::vector<ZqCharCluster> &clusters)
{
    int pen = 0;
    for (int i = 0; i < end;) {
	uint32_t c;
	int len = Step(source + i, end - i, &c);
	int advance = ZqpCharAdvance(fontPtr, c);
	if (i >= start) {
	    clusters.push_back({i, i + len, pen, pen + advance, false});
	}
	pen += advance;
	i += len;
    }
}

/* Shaped text: the glyphs of one byte span joined into one cluster. */
void ShapedClusters(ZqXftFont *fontPtr, const char *source, int numBytes, int start,
	int end, std::vector<ZqCharCluster> &clusters)
{
    thread_local ZqShapedText shaped;
    if (!ZqpShapeText(fontPtr->shaping, fontPtr, source, numBytes, &shaped)) {
	return;
    }
    for (const ZqGlyph &g : shaped.glyphs) {
	int gEnd = g.byteOffset + g.byteLength;
	if (gEnd <= start || g.byteOffset >= end) continue;
	clusters.push_back({g.byteOffset, gEnd, g.x, g.x + g.advance, g.rightToLeft != 0});
    }
    std::stable_sort(clusters.begin(), clusters.end(),
	    [](const ZqCharCluster &a, const ZqCharCluster &b) {
		return a.start < b.start || (a.start == b.start && a.end < b.end);
	    });
    size_t out = 0;
    for (size_t i = 0; i < clusters.size(); i++) {
	ZqCharCluster &last = clusters[out > 0 ? out - 1 : 0];
	const ZqCharCluster &c = clusters[i];
	if (out > 0 && last.start == c.start && last.end == c.end) {
	    if (c.right > c.left) {
		bool empty = last.right <= last.left;
		last.left = empty ? c.left : std::min(last.left, c.left);
		last.right = empty ? c.right : std::max(last.right, c.right);
	    }
	} else {
	    clusters[out++] = c;
	}
    }
    clusters.resize(out);
}

} // namespace

namespace {

constexpr uint32_t kZeroWidthJoiner = 0x200D;

bool IsUtf8Continuation(char b)
{
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

/* The character starting at pos (of a string that goes on at least to its end). */
uint32_t CharAt(const char *string, Tcl_Size pos)
{
    int c = 0;
    Tcl_UtfToUniChar(string + pos, &c);
    return static_cast<uint32_t>(c);
}

/* The parts of a Hangul syllable: leading, vowel and trailing jamo, precomposed syllables. */
enum class Jamo {
    Other,
    Leading,
    Vowel,
    Trailing,
    LeadingVowel,
    Syllable
};

/* Whether c lies in a block of Hangul jamo or syllables (JamoOf may not give Other). */
bool MayBeJamo(uint32_t c)
{
    return c >= 0x1100 && (c <= 0x11FF || (c >= 0xA960 && c <= 0xD7FB));
}

Jamo JamoOf(uint32_t c)
{
    if (!MayBeJamo(c)) return Jamo::Other;
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C)) return Jamo::Leading;
    if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6)) return Jamo::Vowel;
    if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB)) return Jamo::Trailing;
    if (c >= 0xAC00 && c <= 0xD7A3) {
	return (c - 0xAC00) % 28 == 0 ? Jamo::LeadingVowel : Jamo::Syllable;
    }
    return Jamo::Other;
}

/* Whether jamo of kind after continue the syllable that jamo of kind before are part of. */
bool JamoJoin(Jamo before, Jamo after)
{
    switch (before) {
    case Jamo::Leading: return after != Jamo::Other && after != Jamo::Trailing;
    case Jamo::Vowel:
    case Jamo::LeadingVowel: return after == Jamo::Vowel || after == Jamo::Trailing;
    case Jamo::Trailing:
    case Jamo::Syllable: return after == Jamo::Trailing;
    default: return false;
    }
}

/*
 * Whether the character at pos (a character start after the first) belongs
 * to the cluster of the character before it. Only shaped text has clusters:
 * false without HarfBuzz, which is not loaded for this.
 */
bool JoinsPrevious(const char *string, Tcl_Size pos)
{
    uint32_t c = CharAt(string, pos);
    const ZqHarfBuzz *hb = c < 0x300 ? nullptr : ZqHarfBuzzCalls();
    if (hb == nullptr) {
	return false;
    }
    if (c == kZeroWidthJoiner || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F)) {
	return true;
    }
    Tcl_Size before = pos - 1;
    while (before > 0 && IsUtf8Continuation(string[before])) {
	before--;
    }
    if (pos - before == 3 && CharAt(string, before) == kZeroWidthJoiner) {
	return true;
    }
    /* The jamo blocks neighbour scripts with marks: only jamo follow the syllable rules. */
    if (Jamo jamo = JamoOf(c); jamo != Jamo::Other) {
	return JamoJoin(JamoOf(CharAt(string, before)), jamo);
    }
    if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFF)) {
	/* Ideographs and emoji, most text past the alphabets, are never marks: no lookup. */
	return false;
    }
    switch (hb->unicodeGeneralCategory(hb->unicodeFuncsGetDefault(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: return false;
    }
}

} // namespace

Tcl_Size ZqClusterStartAtOrBefore(const char *string, Tcl_Size pos)
{
    while (pos > 0 && IsUtf8Continuation(string[pos])) {
	pos--;
    }
    while (pos > 0 && JoinsPrevious(string, pos)) {
	pos--;
	while (pos > 0 && IsUtf8Continuation(string[pos])) {
	    pos--;
	}
    }
    return pos;
}

Tcl_Size ZqClusterStartAtOrAfter(const char *string, Tcl_Size length, Tcl_Size pos)
{
    while (pos < length && IsUtf8Continuation(string[pos])) {
	pos++;
    }
    while (pos > 0 && pos < length && JoinsPrevious(string, pos)) {
	pos++;
	while (pos < length && IsUtf8Continuation(string[pos])) {
	    pos++;
	}
    }
    return pos;
}

/*
 * The simple path of measuring, for text already known to be simple (the
 * layout code tests a paragraph once instead of once per line).
 */
int ZqMeasureSimpleText(Zq_Font font, const char *source, Tcl_Size numBytes,
	int maxPixels, int flags, int *lengthPtr)
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    int length = static_cast<int>(numBytes), width = 0;
    *lengthPtr = 0;
    if (length <= 0 || ZqpOpenFace(fontPtr, 0, 0.0) == nullptr) {
	return 0;
    }
    int count = MeasureSimple(fontPtr, source, 0, length, maxPixels, &width);
    if ((flags & ZQ_MEASURE_WHOLE_WORDS) && count > 0 && count < length) {
	if (int cut = WordCut(source, 0, count)) {
	    count = MeasureSimple(fontPtr, source, 0, cut, -1, &width);
	}
    }
    if ((flags & ZQ_MEASURE_AT_LEAST_ONE) && count == 0) {
	uint32_t c;
	count = Step(source, length, &c);
	width = ZqpCharAdvance(fontPtr, c);
    }
    *lengthPtr = width;
    return count;
}

int ZqMeasureShapedInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, int maxPixels, int *lengthPtr)
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    *lengthPtr = 0;
    if (rangeLength <= 0 || source == nullptr || numBytes > INT_MAX) {
	return 0;
    }
    return MeasureShaped(fontPtr, source, static_cast<int>(numBytes), static_cast<int>(rangeStart),
	    static_cast<int>(rangeLength), maxPixels, 0, lengthPtr, true, true);
}

int ZqMeasureOwnedInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, int maxPixels, int *lengthPtr)
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    int n = static_cast<int>(numBytes);
    *lengthPtr = 0;
    if (rangeLength <= 0 || source == nullptr || numBytes > INT_MAX) {
	return 0;
    }
    if (ZqpIsSimpleText(source, n)) {
	return ZqMeasureSimpleText(font, source + rangeStart, rangeLength, maxPixels, 0,
		lengthPtr);
    }
    return MeasureShaped(fontPtr, source, n, static_cast<int>(rangeStart),
	    static_cast<int>(rangeLength), maxPixels, 0, lengthPtr, false, true);
}

bool ZqOwnedAdvancesInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, std::vector<int> &advances, bool *anyPtr)
{
    thread_local ZqShapedText shapedBuffer;
    ZqShapedText &shaped = shapedBuffer;
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    int n = static_cast<int>(numBytes);
    advances.clear();
    *anyPtr = false;
    if (rangeLength <= 0 || source == nullptr || numBytes > INT_MAX || rangeStart < 0
	    || rangeStart + rangeLength > numBytes || ZqpIsSimpleText(source, n)) {
	return false;
    }
    /*
     * Shaped whole when it may be cached, as measuring may find it shaped
     * (its items are shaped alike either way): placing the clusters of the
     * same string then finds it cached.
     */
    int start = static_cast<int>(rangeStart), length = static_cast<int>(rangeLength);
    int end = start + length;
    bool part = numBytes > kZqShapeCacheBytes;
    bool ok = ZqpShapeText(fontPtr->shaping, fontPtr, source, n, &shaped, false,
	    part ? start : 0, part ? end : INT_MAX);
    if (ok && shaped.glyphs.empty() && (start > 0 || end < n)) {
	ok = ZqpShapeText(fontPtr->shaping, fontPtr, source, n, &shaped, false);
    }
    advances.assign(static_cast<size_t>(length), 0);
    if (!ok || shaped.glyphs.empty()) {
	return true;
    }
    for (const ZqGlyph &g : shaped.glyphs) {
	if (g.byteOffset < start || g.byteOffset >= end) {
	    continue;
	}
	if (g.byteLength <= 0) {
	    advances.clear();
	    return false;
	}
	advances[static_cast<size_t>(g.byteOffset - start)] += g.advance;
    }
    *anyPtr = true;
    return true;
}

bool ZqPrintableAsciiAdvances(Zq_Font font, int advances[kZqPrintableAscii])
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    if (ZqpOpenFace(fontPtr, 0, 0.0) == nullptr) {
	return false;
    }
    for (int i = 0; i < kZqPrintableAscii; i++) {
	advances[i] = ZqpCharAdvance(fontPtr, static_cast<uint32_t>(' ' + i));
    }
    return true;
}

void ZqCharClustersInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, std::vector<ZqCharCluster> &clusters)
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    clusters.clear();
    int n = static_cast<int>(numBytes);
    int start = static_cast<int>(rangeStart);
    int end = static_cast<int>(std::min(numBytes, rangeStart + rangeLength));
    if (source == nullptr || start < 0 || start >= end) {
	return;
    }
    if (ZqpIsSimpleText(source, n)) {
	SimpleClusters(fontPtr, source, start, end, clusters);
    } else {
	ShapedClusters(fontPtr, source, n, start, end, clusters);
    }
}

extern "C" {

int Zq_MeasureCharsInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, int maxPixels, int flags,
	int *lengthPtr)
{
    auto *fontPtr = reinterpret_cast<ZqXftFont *>(font);
    int width = 0, count = 0;
    int start = static_cast<int>(rangeStart), length = static_cast<int>(rangeLength);
    int n = static_cast<int>(numBytes);
    if (length <= 0 || source == nullptr) {
	*lengthPtr = 0;
	return 0;
    }
    if (!ZqpIsSimpleText(source, n)) {
	count = MeasureShaped(fontPtr, source, n, start, length, maxPixels, flags, &width);
	*lengthPtr = width;
	return count;
    }
    *lengthPtr = 0;
    return ZqMeasureSimpleText(font, source + start, length, maxPixels, flags, lengthPtr);
}

int Zq_MeasureChars(Zq_Font font, const char *source, Tcl_Size numBytes,
	int maxPixels, int flags, int *lengthPtr)
{
    return Zq_MeasureCharsInContext(font, source, numBytes, 0, numBytes,
	    maxPixels, flags, lengthPtr);
}

int Zq_TextWidth(Zq_Font font, const char *string, Tcl_Size numBytes)
{
    if (numBytes < 0) {
	numBytes = static_cast<Tcl_Size>(std::strlen(string));
    }
    int width = 0;
    Zq_MeasureChars(font, string, numBytes, -1, 0, &width);
    return width;
}

} // extern "C"
