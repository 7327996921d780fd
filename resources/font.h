/*
 * font.h --
 *
 *	The generic font layer: the head of every font record, the per
 *	application font cache and named fonts, and the functions the font
 *	command, the Xft half and the text code share.
 */

#ifndef ZQ_RESOURCES_FONT_H
#define ZQ_RESOURCES_FONT_H

#include "zqIntDecls.h"
#include "window.h"
#include "../core/thread_scope.h"

#include <vector>

/* Requested or actual attributes of a font. */
struct ZqFontAttributes {
    Zq_Uid family; /* null when not given */
    double size;   /* points > 0, pixels < 0, 0 = not given */
    int weight;	   /* 0 normal, 1 bold */
    int slant;	   /* 0 roman, 1 italic */
    int underline;
    int overstrike;
};

enum {
    ZQ_FW_NORMAL = 0,
    ZQ_FW_BOLD = 1
};
enum {
    ZQ_FS_ROMAN = 0,
    ZQ_FS_ITALIC = 1
};

struct ZqFontMetricsRec {
    int ascent;
    int descent;
    int widest;
    int fixedPitch;
};

/*
 * The generic head of every font record; the Xft half appends its own
 * fields. fontInfo is the application the record belongs to, null once
 * the application's font state was freed while a caller still held it.
 */
struct ZqFont {
    Tcl_WideInt resourceRefs;
    Tcl_WideInt valueRefs;
    Tcl_HashEntry *cacheEntry;
    Tcl_HashEntry *namedEntry;
    Screen *screen;
    int tabStep;
    int underlineOffset;
    int underlineThickness;
    Font serverFont;
    ZqFontAttributes attributes;
    ZqFontMetricsRec metrics;
    Colormap colormap;
    Visual *visual;
    ZqFont *next;
    struct ZqFontInfo *fontInfo;
    /* New for every opening, also of a record reopened in place: a record
     * with the serial it had measures as it did then. */
    unsigned long serial;
};

struct ZqNamedFont {
    Tcl_WideInt useCount;
    int deleteRequested;
    ZqFontAttributes attributes;
};

/* One per application. */
struct ZqFontInfo {
    Tcl_HashTable cache;
    Tcl_HashTable namedFonts;
    ZqMainInfo *mainInfo;
    char worldChangePending;
    char purgePending;
};

/* A row of a number/word table; the last row's number means "not found". */
struct ZqFontStateMap {
    int number;
    const char *word;
};

extern const ZqFontStateMap zqWeightMap[];
extern const ZqFontStateMap zqSlantMap[];
extern const ZqFontStateMap zqUnderlineMap[];
extern const ZqFontStateMap zqOverstrikeMap[];

/* X logical font description fields kept beside the attributes. */
struct ZqXLFDAttributes {
    Zq_Uid foundry;
    int slant;	  /* 0 r, 1 i, 2 o */
    int setWidth; /* 0 normal, 1 narrow, 3 other */
    Zq_Uid charset;
};

/* Font cache and named fonts (font_cache.cc). */
ZqFontInfo *ZqGetFontInfo(ZqMainInfo *mainPtr);
int ZqConfigureFontAttributes(Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], ZqFontAttributes *faPtr);
int ZqCreateNamedFont(Tcl_Interp *interp, Zq_Window *win, const char *name,
	const ZqFontAttributes *faPtr);
int ZqDeleteNamedFont(Tcl_Interp *interp, Zq_Window *win, const char *name);
void ZqUpdateDependentFonts(ZqFontInfo *fiPtr, Zq_Window *win,
	Tcl_HashEntry *namedEntry);
void ZqFreeReleasedFonts(void *fontInfo);
void ZqFontWorldChangedIdle(void *fontInfo);
void ZqPropagateWorldChanged(Zq_Window *win);
int ZqGetFontAttributeObj(Tcl_Interp *interp, const ZqFontAttributes *faPtr,
	Tcl_Obj *optionObj);
const char *ZqFontStateString(const ZqFontStateMap *map, int number);
int ZqFontStateNum(const ZqFontStateMap *map, const char *word);

/* Descriptions (font_desc.cc). */
int ZqParseXLFD(const char *string, ZqFontAttributes *faPtr,
	ZqXLFDAttributes *xaPtr);
double ZqPixelSizeToPoints(Zq_Window *win, double size);
double ZqScreenPixelsPerPoint(Screen *screen);

/*
 * While a ZqShapeAllScope given true lives, text measured, shaped and
 * drawn on this thread is shaped even where each character could be
 * measured alone (ZqpIsSimpleText answers false): pieces of a longer text
 * measured in windows that may or may not hold a character that needs
 * shaping then get the same glyphs (ligatures) either way (text_shape.cc).
 */
struct ZqShapeAllSetting {
    using Value = bool;
    static bool &Slot();
    static bool Merge(bool found, bool asked)
    {
	return found || asked;
    }
};
using ZqShapeAllScope = ZqThreadScope<ZqShapeAllSetting>;

/* Measuring text known to be simple, from its first byte (text_shape.cc). */
int ZqMeasureSimpleText(Zq_Font font, const char *source, Tcl_Size numBytes,
	int maxPixels, int flags, int *lengthPtr);
bool ZqpIsSimpleText(const char *text, int numBytes);
/* The bytes from text on before the first character that is not simple (numBytes when none). */
int ZqpSimpleTextPrefix(const char *text, int numBytes);

/*
 * Measures like Zq_MeasureCharsInContext but shapes the string even when it
 * is simple: the string is a piece, with some context on either side, of a
 * longer one that is not simple, and is measured as that one would be
 * (text_shape.cc); a cluster counts as in ZqMeasureOwnedInContext.
 */
int ZqMeasureShapedInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, int maxPixels, int *lengthPtr);

/*
 * Measures like Zq_MeasureCharsInContext with no flags, but a shaped
 * cluster counts only in the range that holds its first byte: one that
 * begins before the range gives its bytes there no width. Both this and
 * ZqMeasureShapedInContext count so; ranges side by side then sum to the
 * width of all of them (text_shape.cc).
 */
int ZqMeasureOwnedInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, int maxPixels, int *lengthPtr);

/*
 * For shaped (not simple) text, the advances of the glyphs of the bytes
 * [rangeStart, rangeStart + rangeLength) of the source that
 * ZqMeasureOwnedInContext with no limit counts, added up by the byte each
 * glyph's cluster starts at, in advances (one per byte of the range): the
 * width it gives any range inside is the sum over that range's bytes, and
 * *anyPtr says whether it takes the range's bytes (the source has a glyph)
 * or none. False, and nothing, for simple text or a glyph of no bytes:
 * measure such ranges one by one (text_shape.cc).
 */
bool ZqOwnedAdvancesInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, std::vector<int> &advances, bool *anyPtr);

/*
 * Where text may be cut without parting a character from the cluster it is
 * shaped in: the start of the character at or before (after) pos, moved
 * back (on, not past length) over combining marks, joiners and the
 * characters a joiner binds, emoji modifiers and tags, and the jamo that
 * make up a Hangul syllable. Without HarfBuzz
 * every character is its own cluster (text_shape.cc).
 */
Tcl_Size ZqClusterStartAtOrBefore(const char *string, Tcl_Size pos);
Tcl_Size ZqClusterStartAtOrAfter(const char *string, Tcl_Size length, Tcl_Size pos);

/*
 * The advances of the printable ASCII characters, space to tilde, which the
 * simple path sums without kerning: a character fits while the sum with
 * it stays at or below the limit. False when the font has no face to
 * measure with (text_shape.cc).
 */
constexpr int kZqPrintableAscii = 95;
bool ZqPrintableAsciiAdvances(Zq_Font font, int advances[kZqPrintableAscii]);

/*
 * One cluster of drawn text: source bytes [start, end) whose glyphs cover
 * the pixels [left, right), measured from where the source string begins,
 * and whether the cluster runs right to left.
 */
struct ZqCharCluster {
    int start, end;
    int left, right;
    bool rightToLeft;
};

/*
 * The clusters of the bytes [rangeStart, rangeStart + rangeLength) of the
 * source where Zq_DrawCharsInContext places them (bidirectional runs in
 * visual order), in the order of their first byte (text_shape.cc).
 */
void ZqCharClustersInContext(Zq_Font font, const char *source, Tcl_Size numBytes,
	Tcl_Size rangeStart, Tcl_Size rangeLength, std::vector<ZqCharCluster> &clusters);

/* The font command (font_cmd.cc). */
int ZqFontCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

extern "C" {
/* Sets or clears (null) the calling thread's clip region for text. */
void ZqpSetTextClipRegion(Region region);
/* Draws the range's bytes rotated, as a string of their own. */
void ZqDrawAngledCharsInContext(Display *display, Drawable drawable, GC gc,
	Zq_Font font, const char *source, Tcl_Size numBytes, Tcl_Size rangeStart,
	Tcl_Size rangeLength, double x, double y, double angle);
void ZqComputeRotatedBounds(int *widthPtr, int *heightPtr, int *xOffset,
	int *yOffset, double angle);
}

/* Queues the virtual event <<ZqWorldChanged>> (detail "FontChanged") on the
 * window after a named font it uses changed (font_cache.cc). */
void ZqFontSendWorldChanged(Zq_Window *win);

#endif
