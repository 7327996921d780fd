/*
 * xft_font.h --
 *
 *	The X11 font record: the generic head followed by the fontconfig
 *	faces, their Xft fonts and HarfBuzz objects, and the per-font caches
 *	of the shaper and of drawing colours.
 */

#ifndef ZQ_RESOURCES_XFT_FONT_H
#define ZQ_RESOURCES_XFT_FONT_H

#include "bidi.h"
#include "font.h"
#include "../core/open_table.h"

#include <X11/Xft/Xft.h>
#include <hb.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/* One shaped glyph; positions in pixels relative to the string's start. */
struct ZqGlyph {
    int face;
    uint32_t glyph;
    int x;
    int y;
    int advance;
    int byteOffset;
    int byteLength;
    unsigned char rightToLeft;
};

/* The result of shaping one string: every glyph, however many. */
struct ZqShapedText {
    std::vector<ZqGlyph> glyphs;
};

/*
 * Strings up to this many bytes have their shaping results cached. A text
 * widget redrawing or laying out again the display lines an edit touched
 * shapes a few strings for each of them: the slots hold those of a
 * screenful of such lines, and the least recently used go, as many as it
 * takes to keep the glyphs held within their budget.
 */
constexpr int kZqShapeCacheBytes = 1024;
constexpr int kZqShapeSlots = 128;
constexpr size_t kZqShapeCacheGlyphs = 16384;
/*
 * A string is looked up by its hash in a table of this many entries, each
 * the slot last filled with a string of that hash (+ 1; 0: none), so that
 * a lookup looks at one slot, not all of them.
 */
constexpr size_t kZqShapeSlotIndex = 1024;
static_assert(kZqShapeSlots < 256);

struct ZqShapeSlot {
    std::string text;
    uint64_t hash = 0;			    /* of text, looked at first */
    ZqBidiBase base = ZqBidiBase::FromText; /* the direction it was resolved in */
    /* The bytes whose items were shaped: [from, to). */
    int from = 0;
    int to = 0;
    ZqShapedText result;
    bool held = false; /* false: empty */
    /* Neighbours in the order of use (slot numbers, -1: none): held slots only. */
    int newer = -1;
    int older = -1;
};

/*
 * Items (runs of one face, script and direction) up to this many bytes
 * have their shaping kept too, by their bytes and the characters around
 * them that the shaper reads: a string not met before, such as a display
 * line that an edit moved by one character, is mostly made of items met
 * before. When the items held reach their limit they all go.
 */
constexpr int kZqShapeItemBytes = 64;
constexpr size_t kZqShapeItems = 8192;

/*
 * The glyphs of one shaped item, x and byte offsets counted from the item's
 * start, with the key they are kept under (the item's face, script,
 * direction, where its bytes start in its context and how many they are,
 * then the bytes of the context) and the key's hash; a free slot of the
 * store has no key.
 */
struct ZqShapedItem {
    uint64_t hash = 0;
    std::string key;
    std::vector<ZqGlyph> glyphs;
    int advance = 0;
};

/* An item's key as a lookup gives it, without copying its bytes. */
struct ZqShapedItemKey {
    uint64_t hash;
    const int *fields; /* kZqShapedItemFields of them */
    const char *bytes;
    size_t length;
};

constexpr size_t kZqShapedItemFields = 5;

struct ZqShapedItemOps {
    static bool Empty(const ZqShapedItem &slot) { return slot.key.empty(); }
    static size_t Hash(const ZqShapedItem &slot) { return static_cast<size_t>(slot.hash); }
    static size_t Hash(const ZqShapedItemKey &key) { return static_cast<size_t>(key.hash); }
    static bool Holds(const ZqShapedItem &slot, const ZqShapedItemKey &key)
    {
	constexpr size_t head = sizeof(int) * kZqShapedItemFields;
	return slot.hash == key.hash && slot.key.size() == head + key.length
		&& std::memcmp(slot.key.data(), key.fields, head) == 0
		&& std::memcmp(slot.key.data() + head, key.bytes, key.length) == 0;
    }
};

/*
 * The kept code points of a string and the byte where each one ends;
 * dense when every byte of the string belongs to a kept code point.
 */
struct ZqDecodedText {
    std::vector<uint32_t> cps;
    std::vector<int> ends;
    bool dense = true;
    int StartOf(int i) const { return i == 0 ? 0 : ends[static_cast<size_t>(i - 1)]; }
};

/*
 * What itemizing asks of each code point, remembered per font in small
 * tables indexed by the code point's low bits: its script (from HarfBuzz)
 * and whether a face has it (from the face's character set). Both answers
 * are fixed for a code point (and a face of this font).
 */
constexpr int kZqScriptMemory = 256;
constexpr int kZqFaceHasMemory = 64;

struct ZqScriptEntry {
    uint32_t codePoint = UINT32_MAX;
    hb_script_t script = HB_SCRIPT_INVALID;
};

struct ZqFaceHasEntry {
    uint32_t codePoint = UINT32_MAX;
    int face = -1;
    bool has = false;
};

struct ZqShapeContext {
    hb_buffer_t *buffer = nullptr;
    ZqShapeSlot slots[kZqShapeSlots];
    unsigned char slotIndex[kZqShapeSlotIndex] = {};
    /*
     * The held slots from the most to the least recently used, so that
     * finding the slot to empty does not look at every slot; the slots
     * from unused on have never held a string, and emptied ones are kept
     * in the free list (chained through their `older`).
     */
    int newestSlot = -1;
    int oldestSlot = -1;
    int freeSlot = -1;
    int unusedSlot = 0;
    size_t glyphs = 0; /* held by all slots */
    ZqOpenTable<ZqShapedItem, ZqShapedItemOps> items;
    size_t itemCount = 0;  /* held by items */
    ZqDecodedText decoded; /* the string being shaped */
    ZqScriptEntry scripts[kZqScriptMemory];
    ZqFaceHasEntry faceHas[kZqFaceHasMemory];
    /* Per code point of the run being itemized: its script, its face, and
     * the first code point from it on whose script is a real one. */
    std::vector<hb_script_t> runScripts;
    std::vector<int> runFaces;
    std::vector<int> nextReal;
};

struct ZqXftFace {
    XftFont *rotatedFont;
    XftFont *unrotatedFont;
    FcPattern *source;
    FcCharSet *charset;
    double angle;
    hb_font_t *hbFont;
    hb_blob_t *hbBlob;
    hb_face_t *hbFace;
    unsigned char hbReady;
};

constexpr int kZqColorCacheSize = 200;
constexpr int kZqFaceCacheSize = 64;

struct ZqColorEntry {
    unsigned long pixel;
    XRenderColor renderColor;
    int next;
};

struct ZqFaceCacheEntry {
    uint32_t codePoint;
    int face;
};

/*
 * Advances of the code points below this bound are remembered per font
 * (the simple measuring path asks for them on every redraw).
 */
constexpr uint32_t kZqAdvanceCacheSize = 0x800;

struct ZqXftFont {
    ZqFont font;
    ZqXftFace *faces;
    int faceCount;
    FcFontSet *fontSet;
    FcPattern *pattern;
    Display *display;
    int screenNumber;
    Colormap colormap;
    Visual *visual;
    int colorCount;
    int colorHead;
    ZqColorEntry colors[kZqColorCacheSize];
    ZqShapeContext *shaping;
    ZqFaceCacheEntry faceCache[kZqFaceCacheSize];
    int16_t *advanceCache; /* kZqAdvanceCacheSize entries, -1 unknown */
    /* The faces and glyphs drawing found for the code points below
     * kZqAdvanceCacheSize (see text_draw.cc); null until the font draws. */
    uint32_t *drawGlyphs;
    /* The Xft draw object of the font's visual and colormap, reused by every
     * text draw; bound to a drawable only while one draw lasts. */
    XftDraw *draw;
};

/*
 * Whether Xft can blend glyphs in colour on the visual: only where pixels
 * are colour values. Elsewhere (an 8-bit PseudoColor screen) text is drawn
 * through a bitmap of its glyphs with the GC's foreground pixel.
 */
inline bool ZqpBlendsColour(const Visual *visual)
{
    return visual != nullptr && (visual->c_class == TrueColor || visual->c_class == DirectColor);
}

/* The process-wide lock around Xft font opening, closing and drawing. */
std::mutex &ZqXftMutex();

/* Font creation (xft_font.cc). */
void ZqpFontPkgInit(ZqMainInfo *mainPtr);
/* Starts loading fontconfig's configuration on a thread of its own, once per process. */
void ZqpStartFontConfig();
ZqFont *ZqpOpenFontByName(Zq_Window *win, const char *name);
ZqFont *ZqpOpenFontByAttributes(ZqFont *existing, Zq_Window *win,
	const ZqFontAttributes *faPtr);
void ZqpDeleteFont(ZqFont *fontPtr);
XftFont *ZqpOpenFace(ZqXftFont *fontPtr, int faceIndex, double angle);
void ZqpGetFaceAttributes(Zq_Window *win, XftFont *xftFont,
	ZqFontAttributes *out);
void ZqpGetCharAttributes(Zq_Window *win, Zq_Font font, int c,
	ZqFontAttributes *out);
void ZqpListFontFamilies(Tcl_Interp *interp, Zq_Window *win);
int ZqpFaceHasChar(const ZqXftFace &face, uint32_t c);

/* Measuring and shaping (text_shape.cc). */
bool ZqpIsSimpleText(const char *text, int numBytes);
int ZqpCharAdvance(ZqXftFont *fontPtr, uint32_t c);
int ZqpCharFace(ZqXftFont *fontPtr, uint32_t c, unsigned *glyphPtr);
/*
 * Simple text is shaped too when evenSimple is set (as part of a string that
 * is not). With bytes [from, to) given, only the items that reach into them
 * are shaped: their glyphs come out as in the whole string's shaping, but
 * each item's x is counted from where the items shaped before it end.
 */
bool ZqpShapeText(ZqShapeContext *ctx, ZqXftFont *fontPtr, const char *text,
	int numBytes, ZqShapedText *out, bool evenSimple = false, int from = 0,
	int to = INT_MAX);
int ZqpDecodeChar(const char *p, int remaining, uint32_t *cPtr);
/*
 * The code points of the n bytes at text that shaping keeps, each with the
 * byte where it ends: what ZqpDecodeChar reads, stepping one byte past
 * bytes that are not UTF-8, without the dropped control characters.
 */
void ZqpDecodeText(const char *text, int n, ZqDecodedText &d);

#endif
