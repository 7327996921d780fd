/*
 * chunks.cc --
 *
 *	Character chunks of text display lines: consecutive chunks with one
 *	font and offset share a run string so that the renderer shapes and
 *	measures them in context; where lines may wrap; tab stops; the locale
 *	in force at an index.
 *
 * Sections: runs; measuring; layout; drawing and hit-testing; tabs;
 * locales.
 */

#include "display_internal.h"
#include "../core/int_limits.h"
#include "../resources/bidi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct VisualMemo;

/*
 * How the layout of a line that wraps measured a chunk's bytes, which its
 * box, point and drawing then follow: the layout decides from what fits
 * and a few bytes after it, which the run string no longer holds once cut
 * back to its chunks, and which a chunk that joins the run later may make
 * other than simple. A line that does not wrap, and a chunk whose own
 * bytes are not simple (its run string never is), are measured as the run
 * string decides.
 */
enum class Measured : unsigned char {
    AsRun,     /* as the run string decides: shaped unless it is simple */
    Letters,   /* letter by letter (its bytes are simple) */
    Shaped,    /* shaped, also where the run string is simple */
    Undecided, /* while laid out: letter by letter so far, free to decide */
};

/*
 * How the chunks of a run up to some place were measured, which decides
 * how the chunks after them are shaped: the end in the run string of the
 * last one measured letter by letter (0: none) and the layout x where it
 * ends, counted from the run's base chunk (the chunks of a line move
 * together); whether any was shaped; how many chunks it covers. The run
 * keeps it as its chunks are laid out and each chunk a copy as it joins,
 * so that no chunk walks back over those before it.
 */
struct RunSoFar {
    Tcl_Size lettersEnd;
    long long lettersEndX;
    Tcl_Size chunks;
    bool anyShaped;
};

/* The client data of a character chunk. */
struct CharInfo {
    ZqTextDispChunk *baseChunkPtr; /* first chunk of the run, or null */
    Tcl_Size baseOffset;	   /* this chunk's bytes in the run string */
    Tcl_Size numBytes;		   /* bytes to draw (no final newline) */
    int rtl;			   /* right-to-left */
    const char *chars;		   /* into the run string once complete */
    VisualMemo *visual;		   /* where its clusters are drawn (VisualClusters), or null */
    Measured measured;		   /* how its layout measured it */
    RunSoFar before;		   /* the chunks of its run before it */
};

void ForgetVisual(CharInfo *ci);

struct CutMemo;

/* The client data of a base chunk: its own info, the run string and width. */
struct BaseCharInfo {
    CharInfo ci;
    Tcl_DString baseChars;
    int width;	      /* -1 after the run was cut back */
    ZqBidiBase base;  /* the direction of the run's logical line */
    bool inCells;     /* measured and drawn in cells of its line */
    bool openStart;   /* in cells: the string starts inside the run (a layout from a place) */
    bool openEnd;     /* in cells: the string ends before the run does */
    bool unresolved;  /* in cells: a cell was longer than a layout in part resolves */
    CutMemo *cutMemo; /* the cuts of the string found so far (cells), or null */
    Tcl_Size tail;    /* bytes of the line after its chunks, as context (in cells) */
    /* 1 + the byte of the run's first letter with a strong direction; 0 until found. */
    Tcl_Size strongAt;
    Tcl_Size strongScanned; /* bytes of the run searched for it so far */
    int strongRtl;	    /* whether that letter is right to left */
    /*
     * A run opened with a prefix by a walk from byte walkByte of walkLine
     * (else null): where the run starts in the line is found when asked
     * (ResolveRunStart), and then how far right of it the base chunk lies.
     */
    const ZqTextLine *walkLine;
    Tcl_Size walkByte;
    long long startBefore;
    /*
     * Its text comes from lines with no right-to-left letter and no
     * direction control, resolved left to right: none of it may be drawn
     * out of logical order, whatever part of it is asked about.
     */
    bool inOrder;
    /* Grows whenever a chunk joins the run (its string grows) or leaves it. */
    unsigned generation;
    RunSoFar soFar; /* its chunks laid out so far */
    /*
     * The string's first newline (its length when none) as found when the
     * string had lineLength - 1 bytes in this generation (0: not found):
     * within a generation the string only grows or is cut back, never
     * taking other bytes at the same length.
     */
    unsigned lineGeneration;
    Tcl_Size lineLength, lineEnd;
};

void DeleteCutMemo(CutMemo *memo);

void FreeRunString(BaseCharInfo *bci)
{
    Tcl_DStringFree(&bci->baseChars);
    DeleteCutMemo(bci->cutMemo);
    bci->cutMemo = nullptr;
}

/* The base chunk the next character chunk of the line may join. */
thread_local ZqTextDispChunk *currentBase = nullptr;

/* Text of the line before the next run's first chunk, to open that run with. */
thread_local std::string_view runPrefix;

/* The line and the byte of it that the run opening with runPrefix starts a walk at. */
thread_local const ZqTextLine *runWalkLine = nullptr;
thread_local Tcl_Size runWalkByte = 0;

/* Text of the line after the next chunk's bytes, its context while it is laid out. */
thread_local std::string_view chunkLookahead;

/* How the next chunk laid out is measured, when it is a chunk laid out again (ZqTextPrimeRelayout). */
thread_local Measured relaidAs = Measured::AsRun;

/* Bytes of context at the end of the current run's string while a chunk is laid out. */
thread_local Tcl_Size lookaheadBytes = 0;

/*
 * While a chunk is laid out: the end of what its measuring read of the run
 * string, as context or to decide how to measure (0 until it read any).
 */
thread_local Tcl_Size runReadEnd = 0;

/* What ZqTextTakeClusterCut answers for the chunk last laid out. */
thread_local ZqTextClusterCut clusterCut = {0, false};

/* The end of what the layout of chunks read of the logical line since ZqTextTakeLayoutReach (-1 none). */
thread_local Tcl_Size lineReadEnd = -1;

void NoteRunRead(Tcl_Size end)
{
    runReadEnd = std::max(runReadEnd, end);
}

void DrawCharChunk(ZqText *textPtr, ZqTextDispChunk *chunkPtr, int x, int y,
	int height, int baseline, Display *display, Drawable dst, int screenY);
VisualMemo *KeptVisual(const ZqTextDispChunk *chunkPtr);
void ForgetCharChunk(ZqText *textPtr, ZqTextDispChunk *chunkPtr);
bool MayReorder(const char *p, Tcl_Size n);
bool HoldsRightToLeft(const char *p, Tcl_Size n);
Tcl_Size CharChunkPointToByte(ZqTextDispChunk *chunkPtr, int x);
void CharChunkByteBox(ZqText *textPtr, ZqTextDispChunk *chunkPtr, Tcl_Size byte,
	int y, int height, int baseline, int *xPtr, int *yPtr, int *widthPtr,
	int *heightPtr);

CharInfo *Info(const ZqTextDispChunk *chunkPtr)
{
    return static_cast<CharInfo *>(chunkPtr->clientData);
}

BaseCharInfo *BaseInfo(const ZqTextDispChunk *baseChunkPtr)
{
    return static_cast<BaseCharInfo *>(baseChunkPtr->clientData);
}

Zq_Font ChunkFont(const ZqTextDispChunk *chunkPtr)
{
    return chunkPtr->stylePtr->sValuePtr->tkfont;
}

/*
 * The direction the renderer resolves the chunk's text in: that of its
 * logical line, whatever part of the line a string handed to it holds.
 */
ZqBidiBase RunBase(const ZqTextDispChunk *chunkPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    if (ci == nullptr || ci->baseChunkPtr == nullptr) {
	return ZqBidiBase::FromText;
    }
    return BaseInfo(ci->baseChunkPtr)->base;
}

/* MayReorder for n bytes at p of the chunk's run string. */
bool RunMayReorder(const ZqTextDispChunk *chunkPtr, const char *p, Tcl_Size n)
{
    const CharInfo *ci = Info(chunkPtr);
    if (ci != nullptr && ci->baseChunkPtr != nullptr && BaseInfo(ci->baseChunkPtr)->inOrder) {
	return false;
    }
    return MayReorder(p, n);
}

} // namespace

/* --- Runs ---------------------------------------------------------------------- */

bool ZqTextIsCharChunk(const ZqTextDispChunk *chunkPtr)
{
    return chunkPtr->displayProc == DrawCharChunk;
}

bool ZqTextChunkIsWideable(const ZqTextDispChunk *chunkPtr)
{
    if (!ZqTextIsCharChunk(chunkPtr) || chunkPtr->clientData == nullptr) {
	return false;
    }
    const CharInfo *ci = Info(chunkPtr);
    if (ci->chars == nullptr || ci->baseChunkPtr == nullptr) {
	return false;
    }
    const BaseCharInfo *bci = BaseInfo(ci->baseChunkPtr);
    Tcl_Size n = ci->numBytes;
    if (n > 0 && ci->chars[n - 1] == '\t') {
	n--;
    }
    if (std::memchr(ci->chars, '\t', static_cast<size_t>(n)) != nullptr) {
	return false;
    }
    if (bci->inCells) {
	return !bci->unresolved;
    }
    ZqBidiBaseScope direction(bci->base);
    return !ci->rtl && !MayReorder(ci->chars, n);
}

/* The place of the chunk's base chunk in its display line's list, counted from firstPtr. */
static int BaseOrdinal(const ZqTextDispChunk *firstPtr, const ZqTextDispChunk *chunkPtr)
{
    const ZqTextDispChunk *basePtr = Info(chunkPtr)->baseChunkPtr;
    int n = 0;
    for (const ZqTextDispChunk *p = firstPtr; p != nullptr && p != basePtr; p = p->nextPtr) {
	n++;
    }
    return n;
}

bool ZqTextCharChunksAlike(const ZqTextDispChunk *firstA, const ZqTextDispChunk *a,
	const ZqTextDispChunk *firstB, const ZqTextDispChunk *b)
{
    const CharInfo *ca = Info(a), *cb = Info(b);
    if (ca == nullptr || cb == nullptr || ca->baseChunkPtr == nullptr
	    || cb->baseChunkPtr == nullptr) {
	return ca == cb;
    }
    if (ca->baseOffset != cb->baseOffset || ca->numBytes != cb->numBytes || ca->rtl != cb->rtl
	    || ca->measured != cb->measured || BaseOrdinal(firstA, a) != BaseOrdinal(firstB, b)) {
	return false;
    }
    const BaseCharInfo *ba = BaseInfo(ca->baseChunkPtr), *bb = BaseInfo(cb->baseChunkPtr);
    const Tcl_DString *ra = &ba->baseChars, *rb = &bb->baseChars;
    return ba->width == bb->width && ba->base == bb->base && ba->inCells == bb->inCells
	    && ba->openStart == bb->openStart && ba->openEnd == bb->openEnd
	    && ba->unresolved == bb->unresolved && ba->tail == bb->tail
	    && Tcl_DStringLength(ra) == Tcl_DStringLength(rb)
	    && std::memcmp(Tcl_DStringValue(ra), Tcl_DStringValue(rb),
		       static_cast<size_t>(Tcl_DStringLength(ra)))
	    == 0;
}

bool ZqTextChunkEndsInTab(const ZqTextDispChunk *chunkPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    return ci != nullptr && ci->chars != nullptr && ci->numBytes > 0
	    && ci->chars[ci->numBytes - 1] == '\t';
}

Tcl_Size ZqTextChunkRunBytesBefore(const ZqTextDispChunk *chunkPtr)
{
    const CharInfo *ci = ZqTextIsCharChunk(chunkPtr) ? Info(chunkPtr) : nullptr;
    return ci == nullptr ? 0 : ci->baseOffset;
}

void ZqTextPrimeRun(std::string_view prefix, const ZqTextLine *linePtr, Tcl_Size byte)
{
    runPrefix = prefix;
    runWalkLine = linePtr;
    runWalkByte = byte;
}

void ZqTextPrimeLookahead(std::string_view after)
{
    chunkLookahead = after;
}

void ZqTextPrimeRelayout(const ZqTextDispChunk *chunkPtr)
{
    relaidAs = Measured::AsRun;
    if (ZqTextIsCharChunk(chunkPtr) && chunkPtr->clientData != nullptr) {
	/* Shaped, also when its bytes held text to be shaped (measured as its run decides). */
	bool letters = Info(chunkPtr)->measured == Measured::Letters;
	relaidAs = letters ? Measured::Letters : Measured::Shaped;
    }
}

ZqTextClusterCut ZqTextTakeClusterCut(void)
{
    return std::exchange(clusterCut, {0, false});
}

Tcl_Size ZqTextTakeLayoutReach(void)
{
    Tcl_Size end = lineReadEnd;
    lineReadEnd = -1;
    return end;
}

bool ZqTextContinuesRun(int x, const ZqTextStyle *stylePtr)
{
    if (currentBase == nullptr) {
	return false;
    }
    BaseCharInfo *bci = BaseInfo(currentBase);
    if (bci->width < 0 || currentBase->x + bci->width != x) {
	return false;
    }
    const ZqTextStyle *baseStyle = currentBase->stylePtr;
    return baseStyle == stylePtr
	    || (baseStyle->sValuePtr->tkfont == stylePtr->sValuePtr->tkfont
		    && baseStyle->sValuePtr->offset == stylePtr->sValuePtr->offset);
}

/* Points every chunk of the base chunk's run at its characters. */
static void PointRunChars(ZqTextDispChunk *baseChunkPtr)
{
    BaseCharInfo *bci = BaseInfo(baseChunkPtr);
    const char *string = Tcl_DStringValue(&bci->baseChars);
    for (ZqTextDispChunk *chunkPtr = baseChunkPtr; chunkPtr; chunkPtr = chunkPtr->nextPtr) {
	if (!ZqTextIsCharChunk(chunkPtr) || chunkPtr->clientData == nullptr) {
	    continue;
	}
	CharInfo *ci = Info(chunkPtr);
	if (ci->baseChunkPtr == baseChunkPtr) {
	    ci->chars = string + ci->baseOffset;
	}
    }
}

void CompleteBaseChunk(void)
{
    if (currentBase == nullptr) {
	return;
    }
    PointRunChars(currentBase);
    currentBase = nullptr;
}

/* --- Measuring ----------------------------------------------------------------- */

/*
 * Runs longer than this are measured and drawn in windows of their text
 * with some context on either side, not against the whole run: a long
 * logical line is one run, and handing all of it to the renderer for every
 * piece made each display line cost time in the length of the line.
 */
constexpr Tcl_Size kWholeContext = 4096;
/* An unwrapped line whose runs may be longer is measured whole or in cells, never in windows. */
static_assert(kZqTextCellLineBytes <= kWholeContext);
constexpr Tcl_Size kContextMargin = 256;
constexpr Tcl_Size kMeasureWindow = 2048;
/* A primed run is measured in windows, with all the context a window takes. */
static_assert(kZqTextPrimeBytes > kWholeContext && kZqTextPrimeBytes > kContextMargin + 4);

/*
 * Where measuring windows and pieces are cut: never between a character and
 * the marks shaped in its cluster, which would measure the cluster in both
 * pieces, or shape its base alone (where it may join the character before).
 */
static Tcl_Size CutAtOrBefore(const char *string, Tcl_Size pos)
{
    return ZqClusterStartAtOrBefore(string, pos);
}

static Tcl_Size CutAtOrAfter(const char *string, Tcl_Size length, Tcl_Size pos)
{
    return ZqClusterStartAtOrAfter(string, length, pos);
}

/*
 * Text drawn in logical order is measured in windows that lie kStepMargin
 * bytes outside steps of kStepBytes from its chunk's start: a glyph's
 * advance depends on its near neighbours only.
 */
constexpr Tcl_Size kStepBytes = 256;
constexpr Tcl_Size kStepMargin = 64;

/*
 * Where the text the chunk is shaped with may start in its run string: past
 * the chunks of the run before it that were measured letter by letter, which
 * are drawn alone, so that the text after them is shaped as a run of its own;
 * 0 when there are none. *xPtr gets the layout x of that place.
 */
static Tcl_Size ShapingStart(const ZqTextDispChunk *chunkPtr, long long *xPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    *xPtr = ci->baseChunkPtr->x + ci->before.lettersEndX;
    return ci->before.lettersEnd;
}

/*
 * The part of the run handed to the renderer as context for bytes [from,
 * to) of the chunk whose bytes are [chunkStart, chunkEnd) of the run. For
 * text drawn in logical order the window does not reach past the chunk's
 * end (where the run ended when the chunk was laid out) and its edges lie
 * at steps from the chunk's start: laying the chunk out, drawing it,
 * finding a point or a box in it all hand the renderer the same text, so
 * the renderer's cache of shaped strings answers all but the first, also
 * on the next redisplay when the chunk did not change. decideEnd (-1: the
 * window's end) bounds the text asked whether it may be reordered.
 */
static void ContextWindow(const ZqTextDispChunk *chunkPtr, const char *string, Tcl_Size length,
	Tcl_Size from, Tcl_Size to, Tcl_Size chunkStart, Tcl_Size chunkEnd, Tcl_Size *startPtr,
	Tcl_Size *endPtr, Tcl_Size decideEnd = -1)
{
    long long shapingX;
    Tcl_Size shapingStart = ShapingStart(chunkPtr, &shapingX);
    if (length <= kWholeContext) {
	*startPtr = shapingStart;
	*endPtr = length;
	return;
    }
    /* The margin either side of the bytes themselves. */
    Tcl_Size nearStart = std::max(shapingStart,
	    CutAtOrBefore(string, std::max<Tcl_Size>(0, from - kContextMargin)));
    Tcl_Size nearEnd = CutAtOrAfter(string, length, std::min(length, to + kContextMargin));
    Tcl_Size stepStart = chunkStart + (from - chunkStart) / kStepBytes * kStepBytes;
    Tcl_Size stepEnd = chunkStart + (to - chunkStart + kStepBytes - 1) / kStepBytes * kStepBytes;
    *startPtr = std::max(shapingStart, CutAtOrBefore(string, std::max<Tcl_Size>(0, stepStart - kStepMargin)));
    *endPtr = CutAtOrAfter(string, chunkEnd, std::min(chunkEnd, stepEnd + kStepMargin));
    /*
     * Text the renderer may reorder is measured with the margin around the
     * bytes: its widths may depend on where its window starts and ends.
     * Whether it may is asked of the window up to decideEnd when given.
     */
    Tcl_Size low = std::min(nearStart, *startPtr), high = std::max(nearEnd, *endPtr);
    if (decideEnd >= 0) {
	high = std::clamp(decideEnd, low, high);
    }
    if (RunMayReorder(chunkPtr, string + low, high - low)) {
	*startPtr = nearStart;
	*endPtr = nearEnd;
    }
}

/*
 * Where the chunk's bytes end in its run: the run's end while the chunk is
 * being laid out (it holds what the chunk was offered), else after the
 * bytes it took and the marks of its last cluster that the next chunk holds.
 */
static Tcl_Size ChunkEndInRun(const ZqTextDispChunk *chunkPtr, const char *string,
	Tcl_Size length)
{
    const CharInfo *ci = Info(chunkPtr);
    if (chunkPtr->numBytes == 0) {
	return length - lookaheadBytes;
    }
    return CutAtOrAfter(string, length, std::min(length, ci->baseOffset + ci->numBytes));
}

/* The first tab or newline of string from pos on before end, or end. */
static Tcl_Size TabOrNewline(const char *string, Tcl_Size pos, Tcl_Size end)
{
    const void *tab = std::memchr(string + pos, '\t', static_cast<size_t>(end - pos));
    if (tab != nullptr) {
	end = static_cast<const char *>(tab) - string;
    }
    const void *newline = std::memchr(string + pos, '\n', static_cast<size_t>(end - pos));
    return newline != nullptr ? static_cast<const char *>(newline) - string : end;
}

/*
 * A display line of a long logical line is offered a window of some
 * kilobytes of it. Text in such a window that must be shaped is measured
 * in pieces about as long as what fits, each shaped with some context on
 * either side, rather than shaping the whole window for every display
 * line: a glyph's advance depends on its neighbours only.
 */
constexpr Tcl_Size kShapedPiece = 128;
constexpr Tcl_Size kShapedMargin = 32;
/*
 * The first piece measured: about what a display line of mixed text
 * holds (some sixty letters, accents, CJK and emoji among them), so that
 * most lines are measured in one piece, whose context ends not far past
 * the line (the lines kept above an edit are laid out again when it
 * reaches the edit).
 */
constexpr Tcl_Size kFirstPiece = 160;

/*
 * Measures the shaped bytes of string (length long, the context the whole
 * window would be measured in) from first up to last, which hold no tab or
 * newline, from startX on, stopping at maxX; as MeasureCharRun. The first
 * piece has the whole string before it as context. *readEndPtr grows to the
 * end of the context the pieces were measured in.
 */
static Tcl_Size MeasureShapedPieces(Zq_Font font, const char *string, Tcl_Size length,
	Tcl_Size first, Tcl_Size last, int startX, int maxX, int *nextXPtr, Tcl_Size *readEndPtr)
{
    Tcl_Size pos = first, guess = kFirstPiece;
    int x = startX;
    while (pos < last && string[pos] != '\n') {
	if (string[pos] == '\t') {
	    pos++;
	    continue;
	}
	Tcl_Size pieceEnd = CutAtOrAfter(string, last, std::min(last, pos + guess));
	pieceEnd = TabOrNewline(string, pos, pieceEnd);
	Tcl_Size ctxStart = pos == first ? 0 : CutAtOrBefore(string, pos - kShapedMargin);
	Tcl_Size ctxEnd = CutAtOrAfter(string, length,
		std::min(length, pieceEnd + kShapedMargin));
	int width = 0;
	*readEndPtr = std::max(*readEndPtr, ctxEnd);
	Tcl_Size fit = ZqMeasureShapedInContext(font, string + ctxStart, ctxEnd - ctxStart,
		pos - ctxStart, pieceEnd - pos, std::max(0, maxX - x), &width);
	x = ZqSatAdd(x, width);
	pos += fit;
	if (pos < pieceEnd) {
	    break;
	}
	/* The next piece: what the room left holds at the density so far, and some more. */
	Tcl_Size taken = pos - first;
	guess = x > startX ? taken * std::max(0, maxX - x) / (x - startX) + kShapedMargin
			   : 2 * guess;
	guess = std::clamp<Tcl_Size>(guess, kShapedMargin, kWholeContext);
    }
    *nextXPtr = x;
    return pos > first ? pos - first : 0;
}

static Tcl_Size MeasureInCells(const ZqTextDispChunk *chunkPtr, Tcl_Size first, Tcl_Size last,
	int startX, int maxX, int *nextXPtr);

namespace {

/*
 * While it lives, the n bytes at string handed to the renderer for a chunk
 * that its layout measured shaped are shaped even when they are simple
 * text (the run string, cut back to its chunks, may have lost what made
 * the layout shape them), and in logical order, as simple text is drawn.
 */
class ShapedAsLaidOut {
public:
    /* n is 0 for bytes known not to be simple. */
    ShapedAsLaidOut(const CharInfo *ci, const char *string, Tcl_Size n)
    {
	if (ci->measured == Measured::Shaped && n > 0 && n <= INT_MAX
		&& ZqpIsSimpleText(string, static_cast<int>(n))) {
	    shapeAll_.emplace(true);
	    direction_.emplace(ZqBidiBase::LeftToRight);
	}
    }

private:
    std::optional<ZqShapeAllScope> shapeAll_;
    std::optional<ZqBidiBaseScope> direction_;
};

} // namespace

/*
 * Set while a chunk of a line that wraps is laid out: its display line
 * holds what fits of it, so whether its text is shaped (ligatures) or
 * measured character by character, and whether it may be reordered, is
 * decided from what may end up in the line, the bytes that fit measured
 * character by character and kDecideReach bytes after them, not from all
 * the kilobytes of the line it is offered. So a display line is laid out
 * alike whatever lies further on in its logical line, and an edit there
 * leaves it as it was (kept_lines.cc keeps it).
 */
thread_local bool wrapLayout = false;
constexpr Tcl_Size kDecideReach = kZqTextDecideReach;

/*
 * What the layout of a chunk of a wrapping line decides from: the bytes
 * from pos that fit measured character by character (fit, reaching width
 * pixels) and kDecideReach bytes after them, up to end. Found only as far
 * as it matters: where a character to be shaped lies well inside what
 * fits, what fits after it is not measured (complete is false).
 */
struct NearFit {
    Tcl_Size fit = 0;
    int width = 0;
    bool complete = true;
    Tcl_Size shaped = 0; /* the first byte from pos on to be shaped, or end or after */
    Tcl_Size end = 0;
    bool pastOffer = false; /* end reaches past the bytes offered, into the lookahead */
};

/* Measures [pos, pieceEnd) character by character into *nearPtr, up to end when given. */
static void MeasureNearFit(Zq_Font font, const char *string, Tcl_Size length, Tcl_Size pos,
	Tcl_Size pieceEnd, int limit, NearFit *nearPtr)
{
    nearPtr->fit = ZqMeasureSimpleText(font, string + pos, pieceEnd - pos, limit, 0,
	    &nearPtr->width);
    nearPtr->complete = true;
    nearPtr->end = CutAtOrAfter(string, length, std::min(length, pos + nearPtr->fit + kDecideReach));
}

/*
 * When all the bytes a chunk was offered fit, its display line goes on in
 * the text after them (a mark or a tag that leaves the font alone ended the
 * chunk): the decision then reaches as far as for the line not cut there,
 * kDecideReach bytes past what of that text, from offerEnd on, fits letter
 * by letter in room pixels. Every chunk of a display line so decides alike,
 * wherever marks and such tags cut it, as far as the lookahead holds its text.
 * With no character to be shaped in the lookahead nothing changes: the
 * chunks after this one note how far the line's decision read.
 */
static void ReachPastOffer(Zq_Font font, const char *string, Tcl_Size length, Tcl_Size offerEnd,
	int room, NearFit *nearPtr)
{
    /* The text up to nearPtr->shaped was found simple already. */
    Tcl_Size known = std::clamp(nearPtr->shaped, offerEnd, length);
    Tcl_Size simpleEnd = known + ZqpSimpleTextPrefix(string + known, static_cast<int>(length - known));
    if (simpleEnd >= length) {
	return;
    }
    Tcl_Size stop = TabOrNewline(string, offerEnd, simpleEnd);
    int width = 0;
    Tcl_Size more = ZqMeasureSimpleText(font, string + offerEnd, stop - offerEnd, room, 0, &width);
    nearPtr->shaped = simpleEnd;
    nearPtr->end = CutAtOrAfter(string, length, std::min(length, offerEnd + more + kDecideReach));
    nearPtr->pastOffer = true;
}

/*
 * The bytes from pos on that fit letter by letter and the first byte from
 * pos on to be shaped, found only as far as the decision needs: the text is
 * searched kFirstSearch bytes first, and when it holds such a character,
 * only what lies kDecideReach bytes before it is measured.
 */
static NearFit FindNearFit(const ZqTextDispChunk *chunkPtr, const char *string, Tcl_Size length,
	Tcl_Size pos, Tcl_Size pieceEnd, Tcl_Size offerEnd, int limit)
{
    constexpr Tcl_Size kFirstSearch = 256;
    auto simpleUpTo = [string](Tcl_Size from, Tcl_Size to) {
	return from + ZqpSimpleTextPrefix(string + from, static_cast<int>(to - from));
    };
    NearFit near;
    Tcl_Size searched = std::min(std::min(length, pieceEnd + kDecideReach), pos + kFirstSearch);
    near.shaped = simpleUpTo(pos, searched);
    Tcl_Size upTo = pieceEnd;
    if (near.shaped < searched) {
	/* Up to the character that holds the byte kDecideReach before that one, and it. */
	upTo = std::clamp(near.shaped - kDecideReach, pos, pieceEnd);
	while (upTo > pos && (static_cast<unsigned char>(string[upTo]) & 0xC0) == 0x80) {
	    upTo--;
	}
	if (upTo < pieceEnd) {
	    int c;
	    upTo = std::min(pieceEnd, upTo + Tcl_UtfToUniChar(string + upTo, &c));
	}
    }
    near.fit = ZqMeasureSimpleText(ChunkFont(chunkPtr), string + pos, upTo - pos, limit, 0,
	    &near.width);
    near.complete = upTo == pieceEnd || pos + near.fit < upTo;
    if (!near.complete) {
	/* All past kDecideReach before that character fits: it is in reach. */
	near.end = near.shaped + 1;
	return near;
    }
    near.end = CutAtOrAfter(string, length, std::min(length, pos + near.fit + kDecideReach));
    if (near.shaped == searched && searched < near.end) {
	near.shaped = simpleUpTo(searched, near.end);
    }
    if (limit >= 0 && pos + near.fit == offerEnd && pieceEnd == offerEnd && near.shaped >= near.end) {
	ReachPastOffer(ChunkFont(chunkPtr), string, length, offerEnd, limit - near.width, &near);
    }
    return near;
}

/*
 * Measures bytes [pos, pieceEnd) of the chunk's run string in the context
 * [ctxStart, ctxEnd) of it, with limit pixels of room (-1: no limit), as
 * the renderer decides to: shaped unless that context is simple. While the
 * chunk is laid out, decideEnd is where the bytes its decision read end.
 */
static Tcl_Size MeasureInWindow(const ZqTextDispChunk *chunkPtr, const char *string,
	Tcl_Size ctxStart, Tcl_Size ctxEnd, Tcl_Size pos, Tcl_Size pieceEnd, int x, int limit,
	Tcl_Size decideEnd, int *widthPtr)
{
    Zq_Font font = ChunkFont(chunkPtr);
    const char *context = string + ctxStart;
    /*
     * Text that may not be drawn out of order, offered up to a mark or a
     * tag in a line that goes on past all its lookahead, is measured in
     * pieces also when few bytes are offered, so that it is shaped only as
     * far after them as their own context reaches: in a long line the
     * display line before the insert mark is then not laid out again for
     * every key typed there. The whole of a shorter line is measured as
     * one string, which its drawing then finds shaped.
     */
    bool pieces = decideEnd >= 0 && BaseInfo(Info(chunkPtr)->baseChunkPtr)->inOrder
	    && lookaheadBytes >= kZqTextLookahead;
    if (limit < 0 || (!pieces && pieceEnd - pos <= kShapedPiece + kShapedMargin)
	    || ctxEnd - ctxStart > INT_MAX) {
	NoteRunRead(ctxEnd);
	return ZqMeasureOwnedInContext(font, context, ctxEnd - ctxStart, pos - ctxStart,
		pieceEnd - pos, limit, widthPtr);
    }
    if (ZqpIsSimpleText(context, static_cast<int>(ctxEnd - ctxStart))) {
	NoteRunRead(ctxEnd);
	return ZqMeasureSimpleText(font, string + pos, pieceEnd - pos, limit, 0, widthPtr);
    }
    /* Not simple: the search stopped at a character to be shaped before the decision's end. */
    NoteRunRead(decideEnd >= 0 ? std::min(ctxEnd, decideEnd) : ctxEnd);
    int endX = x;
    Tcl_Size readEnd = 0;
    Tcl_Size fit = MeasureShapedPieces(font, context, ctxEnd - ctxStart, pos - ctxStart,
	    pieceEnd - ctxStart, x, limit < 0 ? -1 : ZqSatAdd(x, limit), &endX, &readEnd);
    NoteRunRead(ctxStart + readEnd);
    *widthPtr = endX - x;
    return fit;
}

/*
 * Measures bytes [pos, pieceEnd) of the chunk's run string, which hold no
 * tab or newline, in the context of the run around them, with limit
 * pixels of room (-1: no limit); as MeasureCharRun for one window.
 */
static Tcl_Size MeasureWindow(const ZqTextDispChunk *chunkPtr, const char *string,
	Tcl_Size length, Tcl_Size pos, Tcl_Size pieceEnd, Tcl_Size chunkEnd, int x, int limit,
	bool laying, int *widthPtr, Tcl_Size *shapedAtPtr)
{
    Zq_Font font = ChunkFont(chunkPtr);
    CharInfo *ci = Info(chunkPtr);
    bool deciding = laying && ci->measured == Measured::Undecided;
    if (ci->measured == Measured::Letters) {
	return ZqMeasureSimpleText(font, string + pos, pieceEnd - pos, limit, 0, widthPtr);
    }
    NearFit near;
    if (laying) {
	near = FindNearFit(chunkPtr, string, length, pos, pieceEnd, chunkEnd, limit);
	if (!near.complete && !BaseInfo(Info(chunkPtr)->baseChunkPtr)->inOrder) {
	    /* Whether it may be reordered is asked of all that may end up in the line. */
	    MeasureNearFit(font, string, length, pos, pieceEnd, limit, &near);
	}
    }
    Tcl_Size ctxStart, ctxEnd;
    ContextWindow(chunkPtr, string, length, pos, pieceEnd, Info(chunkPtr)->baseOffset, chunkEnd,
	    &ctxStart, &ctxEnd, laying ? near.end : -1);
    const char *context = string + ctxStart;
    if (deciding && near.shaped >= (near.pastOffer ? near.end : std::min(ctxEnd, near.end))
	    && ZqpIsSimpleText(context, static_cast<int>(pos - ctxStart))) {
	if (!near.complete) {
	    MeasureNearFit(font, string, length, pos, pieceEnd, limit, &near);
	}
	NoteRunRead(std::min(ctxEnd, near.end));
	*widthPtr = near.width;
	return near.fit;
    }
    /* While laid out, the window is known not to be simple when it holds near.shaped. */
    bool holdsShaped = laying && near.shaped < near.end && near.shaped >= ctxStart
	    && near.shaped < ctxEnd;
    ShapedAsLaidOut shaped(ci, context, holdsShaped ? 0 : ctxEnd - ctxStart);
    if (deciding) {
	ci->measured = Measured::Shaped;
    }
    if (laying) {
	*shapedAtPtr = std::min(*shapedAtPtr, near.shaped);
    }
    return MeasureInWindow(chunkPtr, string, ctxStart, ctxEnd, pos, pieceEnd, x, limit,
	    laying ? near.end : -1, widthPtr);
}

/*
 * How a chunk of a line that wraps starts to be measured as it is laid out:
 * as it was (relaid) when it is laid out again, cut back to where its line
 * breaks (the text after it, which its decision read, is no longer offered);
 * shaped when a chunk of its run before it is, as a display line shaped
 * from one chunk on is shaped to its end when no mark or tag cuts it; else
 * free to decide.
 */
static Measured LayoutMeasure(const ZqTextDispChunk *chunkPtr, Measured relaid)
{
    if (relaid != Measured::AsRun) {
	return relaid;
    }
    return Info(chunkPtr)->before.anyShaped ? Measured::Shaped : Measured::Undecided;
}

/*
 * Measures bytes [first, last) of the chunk's run string window by window,
 * starting at startX, stopping at maxX (-1: no limit); as MeasureCharRun.
 * Returns the end of what fits; *lettersThenShapedPtr says whether a window
 * the layout decided to shape followed one it measured letter by letter.
 * While the chunk is laid out (laying), *shapedAtPtr becomes at most the
 * first byte to be shaped that a window's decision found.
 */
static Tcl_Size MeasureWindows(const ZqTextDispChunk *chunkPtr, const char *string,
	Tcl_Size length, Tcl_Size first, Tcl_Size last, int startX, int maxX, bool laying,
	int *nextXPtr, bool *lettersThenShapedPtr, Tcl_Size *shapedAtPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    Tcl_Size chunkEnd = std::max(last, ChunkEndInRun(chunkPtr, string, length));
    Tcl_Size pos = first;
    int x = startX;
    *lettersThenShapedPtr = false;
    while (pos < last) {
	if (string[pos] == '\t') {
	    pos++;
	    continue;
	}
	if (string[pos] == '\n') {
	    break;
	}
	Tcl_Size pieceLast = last;
	if (length > kWholeContext && last - pos > kMeasureWindow) {
	    pieceLast = CutAtOrAfter(string, last, pos + kMeasureWindow);
	}
	Tcl_Size pieceEnd = TabOrNewline(string, pos, pieceLast);
	int limit = -1;
	if (maxX >= 0) {
	    limit = std::max(0, maxX - x);
	}
	int width = 0;
	Measured before = ci->measured;
	Tcl_Size fit = MeasureWindow(chunkPtr, string, length, pos, pieceEnd, chunkEnd, x, limit,
		laying, &width, shapedAtPtr);
	if (pos > first && before == Measured::Undecided && ci->measured != before) {
	    *lettersThenShapedPtr = true;
	}
	x = ZqSatAdd(x, width);
	pos += fit;
	if (pos < pieceEnd) {
	    break;
	}
    }
    *nextXPtr = x;
    return pos;
}

/*
 * Measures the chunk's bytes from start up to end (-1: all it has) in the
 * context of its whole run (or in cells of its line), starting at startX, stopping at maxX (-1: no
 * limit). Tabs take no width; a newline stops. Returns the bytes that fit
 * and leaves the x reached in *nextXPtr. While a chunk of a line that
 * wraps is laid out, decides how the chunk is measured (Measured) and
 * notes it in the chunk; its other measures then follow that.
 */
static Tcl_Size MeasureCharRun(const ZqTextDispChunk *chunkPtr, Tcl_Size start,
	Tcl_Size end, int startX, int maxX, int *nextXPtr)
{
    CharInfo *ci = Info(chunkPtr);
    *nextXPtr = startX;
    if (ci == nullptr || ci->baseChunkPtr == nullptr) {
	return 0;
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    Tcl_DString *run = &BaseInfo(ci->baseChunkPtr)->baseChars;
    const char *string = Tcl_DStringValue(run);
    Tcl_Size length = Tcl_DStringLength(run);
    Tcl_Size first = ci->baseOffset + start;
    Tcl_Size last = end < 0 ? length : std::min(length, ci->baseOffset + end);
    if (BaseInfo(ci->baseChunkPtr)->inCells) {
	return MeasureInCells(chunkPtr, first, last, startX, maxX, nextXPtr);
    }
    bool laying = chunkPtr->numBytes == 0 && wrapLayout;
    if (laying) {
	/* What LayoutCharSeg set it to: how it was measured when it is laid out again. */
	ci->measured = LayoutMeasure(chunkPtr, ci->measured);
    }
    bool lettersThenShaped, again = false;
    Tcl_Size shapedAt = length, pos;
    do {
	pos = MeasureWindows(chunkPtr, string, length, first, last, startX, maxX, laying,
		nextXPtr, &lettersThenShaped, &shapedAt);
	if (lettersThenShaped) {
	    /* One chunk is measured one way throughout: once a window of it is shaped, all of it. */
	    ci->measured = Measured::Shaped;
	    again = true;
	}
    } while (lettersThenShaped);
    if (!again && ci->measured == Measured::Shaped && shapedAt < pos) {
	/* Bytes it takes that are not simple keep its run string from being simple. */
	ci->measured = Measured::AsRun;
    }
    if (ci->measured == Measured::Undecided) {
	ci->measured = Measured::Letters;
    }
    /* The last cluster may reach past last, into marks the next chunk holds. */
    return pos > first ? std::min(pos, last) - first : 0;
}

/* --- Layout -------------------------------------------------------------------- */

/*
 * Whether the character lies in a block of right-to-left scripts (their
 * letters, numbers and marks): text without one is not reordered but by
 * direction controls.
 */
static bool InRightToLeftBlock(int c)
{
    return (c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFEFF)
	    || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

/*
 * The direction of the character when it is a letter with a strong one
 * (1 right to left, 0 left to right, as the bidi algorithm types it); -1
 * for any other character.
 */
static int StrongOf(int c)
{
    if (c < 0x80) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 0 : -1;
    }
    return ZqBidiStrongDirection(static_cast<uint32_t>(c));
}

/*
 * The direction classify gives the first character from p on (n bytes)
 * it gives one (0 or 1); -1 when none.
 */
template <typename Classify>
static int FirstDirection(const char *p, Tcl_Size n, Classify classify)
{
    const char *end = p + n;
    while (p < end) {
	int c;
	p += Tcl_UtfToUniChar(p, &c);
	int dir = classify(c);
	if (dir >= 0) {
	    return dir;
	}
    }
    return -1;
}

static int IsRightToLeft(const char *p, Tcl_Size n)
{
    return std::max(0, FirstDirection(p, n, StrongOf));
}

static bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* The break index of a chunk in word-wrap mode (-1 when none). */
static Tcl_Size WordBreakIndex(const char *p, Tcl_Size n, int rtl)
{
    for (Tcl_Size i = n - 1; i >= 0; i--) {
	if (IsWhite(p[i])) {
	    return i + 1;
	}
    }
    if (rtl) {
	for (Tcl_Size i = 0; i < n; i++) {
	    if (p[i] == ' ' || p[i] == '\t') {
		return i + 1;
	    }
	}
    }
    return -1;
}

/* Whether the first segment with a size after segPtr is not a character segment. */
static bool NextSizedIsObject(const ZqTextSegment *segPtr)
{
    for (segPtr = segPtr->nextPtr; segPtr != nullptr; segPtr = segPtr->nextPtr) {
	if (segPtr->size > 0) {
	    return segPtr->typePtr != &zqTextCharType;
	}
    }
    return false;
}

/* The direction of the first letter from p on (n bytes) with a strong one; -1 none. */
static int FirstStrongDirection(const char *p, Tcl_Size n)
{
    return FirstDirection(p, n, StrongOf);
}

bool ZqTextDirectionSetBefore(const ZqTextLine *linePtr, Tcl_Size byte, Tcl_Size limit)
{
    Tcl_Size end = std::min(byte, limit), segStart = 0;
    for (const ZqTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr && segStart < end;
	    segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr == &zqTextCharType
		&& FirstStrongDirection(ZqSegChars(segPtr), std::min(segPtr->size, end - segStart))
			>= 0) {
	    return true;
	}
	segStart += segPtr->size;
    }
    return false;
}

/*
 * The facts of the logical line its runs are laid out by: the direction of
 * its first letter with a strong direction, left to right when it has none
 * (the paragraph direction that every run of the line is resolved in,
 * whichever part of the line it holds and wherever marks and tags cut it
 * into chunks), and its length. Kept for the last few lines asked for until
 * the text changes, so that the runs of a line whose first strong letter
 * lies far in do not each look for it.
 */
/*
 * The offset in p (n bytes) of the first letter with a strong direction,
 * -1 when none; *rtlPtr says whether it reads right to left.
 */
static Tcl_Size FirstStrongIn(const char *p, Tcl_Size n, int *rtlPtr)
{
    Tcl_Size i = 0;
    while (i < n) {
	int c;
	Tcl_Size step = Tcl_UtfToUniChar(p + i, &c);
	int dir = StrongOf(c);
	if (dir >= 0) {
	    *rtlPtr = dir;
	    return i;
	}
	i += step;
    }
    *rtlPtr = 0;
    return -1;
}

/*
 * The byte of the line's first letter with a strong direction at or after
 * from (and before to), as FirstStrongIn.
 */
static Tcl_Size LineFirstStrongFrom(const ZqTextLine *linePtr, Tcl_Size from, int *rtlPtr,
	Tcl_Size to = TCL_SIZE_MAX)
{
    Tcl_Size segStart = 0;
    for (const ZqTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr && segStart < to;
	    segPtr = segPtr->nextPtr) {
	Tcl_Size skip = std::max<Tcl_Size>(0, from - segStart);
	Tcl_Size size = std::min(segPtr->size, to - segStart);
	if (segPtr->typePtr == &zqTextCharType && skip < size) {
	    Tcl_Size at = FirstStrongIn(ZqSegChars(segPtr) + skip, size - skip, rtlPtr);
	    if (at >= 0) {
		return segStart + skip + at;
	    }
	}
	segStart += segPtr->size;
    }
    *rtlPtr = 0;
    return -1;
}

static ZqTextLineFacts &LineFacts(ZqText *textPtr, const ZqTextLine *linePtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tcl_Size epoch = textPtr->sharedTextPtr->stateEpoch;
    for (ZqTextLineFacts &facts : dInfoPtr->lineFacts) {
	if (facts.linePtr == linePtr && facts.epoch == epoch) {
	    return facts;
	}
    }
    ZqTextLineFacts &facts = dInfoPtr->lineFacts[dInfoPtr->nextLineFacts];
    dInfoPtr->nextLineFacts = (dInfoPtr->nextLineFacts + 1) % std::size(dInfoPtr->lineFacts);
    Tcl_Size bytes = 0;
    for (const ZqTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr; segPtr = segPtr->nextPtr) {
	bytes += segPtr->size;
    }
    int rtl;
    Tcl_Size strongAt = LineFirstStrongFrom(linePtr, 0, &rtl);
    facts = {linePtr, epoch, rtl, strongAt, bytes, -1};
    return facts;
}

/*
 * Carries the line's first letter with a strong direction across the edit
 * at byte at: only the text inserted is searched, or, when the letter was
 * deleted, the line from the edit on to the next one.
 */
static void FirstStrongAfterEdit(ZqTextLineFacts &facts, Tcl_Size at, Tcl_Size delta,
	const char *inserted, Tcl_Size length)
{
    Tcl_Size strongAt = facts.strongAt;
    if (length > 0) {
	if (strongAt >= 0 && strongAt < at) {
	    return;
	}
	int rtl;
	Tcl_Size in = FirstStrongIn(inserted, length, &rtl);
	if (in >= 0) {
	    facts.strongAt = at + in;
	    facts.direction = rtl;
	} else if (strongAt >= 0) {
	    facts.strongAt = strongAt + length;
	}
	return;
    }
    Tcl_Size deleted = -delta;
    if (strongAt >= at + deleted) {
	facts.strongAt = strongAt - deleted;
    } else if (strongAt >= at) {
	facts.strongAt = LineFirstStrongFrom(facts.linePtr, at, &facts.direction);
    }
}

void ZqTextLineFactsAfterEdit(ZqSharedText *shared, const ZqTextLine *linePtr, Tcl_Size at,
	Tcl_Size epochBefore, Tcl_Size delta, const char *inserted, Tcl_Size length)
{
    for (ZqText *peer = shared->peers; peer != nullptr; peer = peer->next) {
	if (peer->dInfoPtr == nullptr) {
	    continue;
	}
	for (ZqTextLineFacts &facts : peer->dInfoPtr->lineFacts) {
	    if (facts.epoch != epochBefore || facts.linePtr == nullptr) {
		continue;
	    }
	    facts.epoch = shared->stateEpoch;
	    if (facts.linePtr != linePtr) {
		continue; /* another line: unchanged */
	    }
	    facts.bytes += delta;
	    FirstStrongAfterEdit(facts, at, delta, inserted, length);
	    /*
	     * Inserted text without right-to-left letters leaves the line
	     * as it was; a deletion may take its only one away.
	     */
	    if (length > 0 && facts.reorders == 0) {
		facts.reorders = HoldsRightToLeft(inserted, length);
	    } else if (length == 0 && facts.reorders > 0) {
		facts.reorders = -1;
	    }
	}
    }
}

/* Whether the line holds a right-to-left letter or a direction control; kept as LineFacts. */
static bool LineReorders(ZqText *textPtr, const ZqTextLine *linePtr)
{
    ZqTextLineFacts &facts = LineFacts(textPtr, linePtr);
    if (facts.reorders < 0) {
	bool reorders = facts.direction != 0;
	for (const ZqTextSegment *segPtr = linePtr->segPtr; segPtr != nullptr && !reorders;
		segPtr = segPtr->nextPtr) {
	    reorders = segPtr->typePtr == &zqTextCharType
		    && HoldsRightToLeft(ZqSegChars(segPtr), segPtr->size);
	}
	facts.reorders = reorders;
    }
    return facts.reorders != 0;
}

static ZqBidiBase LineDirection(ZqText *textPtr, const ZqTextLine *linePtr)
{
    return LineFacts(textPtr, linePtr).direction ? ZqBidiBase::RightToLeft
						 : ZqBidiBase::LeftToRight;
}

/* Whether the runs of the line, laid out with wrap mode wrapMode, are measured in cells of it. */
static bool LineInCells(ZqText *textPtr, const ZqTextLine *linePtr, int wrapMode)
{
    return wrapMode == ZQ_TEXT_WRAP_NONE
	    && LineFacts(textPtr, linePtr).bytes >= kZqTextCellLineBytes
	    && LineReorders(textPtr, linePtr);
}

bool ZqTextLineInCells(ZqText *textPtr, const ZqTextLine *linePtr)
{
    return LineInCells(textPtr, linePtr, ZQ_TEXT_WRAP_NONE);
}

int ZqTextLineDirection(ZqText *textPtr, const ZqTextLine *linePtr)
{
    return LineDirection(textPtr, linePtr) == ZqBidiBase::RightToLeft;
}

/*
 * Joins the current run or starts one with this chunk as its base,
 * resolved in direction base (in cells of its line when inCells).
 */
static CharInfo *JoinRun(ZqTextDispChunk *chunkPtr, const char *p, Tcl_Size maxBytes,
	ZqBidiBase base, bool inCells)
{
    CharInfo *ci;
    if (currentBase != nullptr) {
	ci = static_cast<CharInfo *>(Tcl_Alloc(sizeof(CharInfo)));
	std::memset(ci, 0, sizeof(*ci));
	ci->baseChunkPtr = currentBase;
    } else {
	auto *bci = static_cast<BaseCharInfo *>(Tcl_Alloc(sizeof(BaseCharInfo)));
	std::memset(bci, 0, sizeof(*bci));
	Tcl_DStringInit(&bci->baseChars);
	bci->base = base;
	bci->openStart = !runPrefix.empty();
	bci->inCells = inCells;
	ci = &bci->ci;
	ci->baseChunkPtr = chunkPtr;
	currentBase = chunkPtr;
	Tcl_DStringAppend(&bci->baseChars, runPrefix.data(),
		static_cast<Tcl_Size>(runPrefix.size()));
	if (!runPrefix.empty()) {
	    bci->walkLine = runWalkLine;
	    bci->walkByte = runWalkByte;
	}
	runPrefix = {};
	runWalkLine = nullptr;
    }
    chunkPtr->clientData = ci;
    BaseCharInfo *bci = BaseInfo(ci->baseChunkPtr);
    ci->before = bci->soFar;
    bci->generation++;
    Tcl_DString *run = &bci->baseChars;
    Tcl_DStringSetLength(run, Tcl_DStringLength(run) - bci->tail);
    bci->tail = 0;
    ci->baseOffset = Tcl_DStringLength(run);
    Tcl_DStringAppend(run, p, maxBytes);
    return ci;
}

/*
 * Cuts the run's string back to end, the end of its last chunk. A run in
 * cells of its line keeps the text after it (up to kZqTextCellLookahead bytes,
 * not past the line's end) as context: what its cells hold when the line
 * is laid out whole, also when only part of it is.
 */
static void KeepTail(BaseCharInfo *bci, Tcl_Size end)
{
    Tcl_DString *run = &bci->baseChars;
    Tcl_Size length = Tcl_DStringLength(run);
    bci->tail = 0;
    if (bci->inCells && length > end) {
	const char *after = Tcl_DStringValue(run) + end;
	const void *newline = std::memchr(after, '\n', static_cast<size_t>(length - end));
	Tcl_Size keep = newline != nullptr ? static_cast<const char *>(newline) - after : length - end;
	bci->tail = std::min(keep, kZqTextCellLookahead);
    }
    Tcl_DStringSetLength(run, end + bci->tail);
}

/* Adds the chunk, just laid out, to what its run holds so far. */
static void AddToRunSoFar(const ZqTextDispChunk *chunkPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    const ZqTextDispChunk *basePtr = ci->baseChunkPtr;
    RunSoFar &soFar = BaseInfo(basePtr)->soFar;
    soFar = ci->before;
    soFar.chunks++;
    if (ci->measured == Measured::Letters) {
	soFar.lettersEnd = ci->baseOffset + ci->numBytes;
	soFar.lettersEndX = static_cast<long long>(chunkPtr->x) + chunkPtr->width - basePtr->x;
    } else {
	soFar.anyShaped = true;
    }
}

/* Undoes JoinRun for a chunk that took nothing. */
static void LeaveRun(ZqTextDispChunk *chunkPtr)
{
    CharInfo *ci = Info(chunkPtr);
    if (ci->baseChunkPtr == chunkPtr) {
	FreeRunString(BaseInfo(chunkPtr));
	currentBase = nullptr;
    } else {
	Tcl_DStringSetLength(&BaseInfo(ci->baseChunkPtr)->baseChars, ci->baseOffset);
	BaseInfo(ci->baseChunkPtr)->tail = 0;
	BaseInfo(ci->baseChunkPtr)->generation++;
    }
    ForgetVisual(ci);
    Tcl_Free(ci);
    chunkPtr->clientData = nullptr;
}

/*
 * Whether the character whose first byte is lead may continue the cluster
 * before it: none below the combining marks (U+0300, first byte 0xCC)
 * does, which spares the lookup at most breaks.
 */
static bool MayJoinCluster(char lead)
{
    return static_cast<unsigned char>(lead) >= 0xCC;
}

/*
 * Where the chunk, of which fit bytes (fewer than offered) fit, may end:
 * never between a character and the marks, joiners and jamo of the
 * cluster it is shown in. Returns fit when no cluster spans it; else the
 * start of that cluster, measured again into *endXPtr, or 0 when it is
 * the chunk's first. Only the characters at the break are read.
 */
static Tcl_Size EndAtClusterStart(ZqTextDispChunk *chunkPtr, Tcl_Size fit, Measured relaid,
	int *endXPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    const char *string = Tcl_DStringValue(&BaseInfo(ci->baseChunkPtr)->baseChars);
    Tcl_Size pos = ci->baseOffset + fit;
    if (!MayJoinCluster(string[pos])) {
	return fit;
    }
    /* The decision reads the character at pos (at most four bytes). */
    NoteRunRead(pos + 4);
    Tcl_Size start = CutAtOrBefore(string, pos);
    if (start == pos) {
	return fit;
    }
    Tcl_Size keep = std::max<Tcl_Size>(0, start - ci->baseOffset);
    if (keep > 0) {
	Info(chunkPtr)->measured = relaid;
	MeasureCharRun(chunkPtr, 0, keep, chunkPtr->x, -1, endXPtr);
    }
    return keep;
}

/*
 * Step 3 of the layout: when not all offered bytes fit, decides how many
 * the chunk takes and where it ends; a first cluster measured alone
 * starts to be measured as relaid says (LayoutMeasure).
 */
static Tcl_Size TakeWhatFits(ZqTextDispChunk *chunkPtr, const char *p, Tcl_Size maxBytes,
	Tcl_Size fit, int maxX, int noCharsYet, int wrapMode, Measured relaid, int *endXPtr)
{
    Tcl_Size whole = EndAtClusterStart(chunkPtr, fit, relaid, endXPtr);
    if (whole < fit) {
	if (whole > 0 || !noCharsYet) {
	    /* The line breaks before the cluster, which opens the next line whole. */
	    return whole;
	}
	fit = 0;
    }
    if (fit == 0 && noCharsYet) {
	/* A cluster wider than the line goes alone on it. */
	const CharInfo *ci = Info(chunkPtr);
	Tcl_DString *run = &BaseInfo(ci->baseChunkPtr)->baseChars;
	int c;
	Tcl_Size first = ci->baseOffset + Tcl_UtfToUniChar(p, &c);
	fit = CutAtOrAfter(Tcl_DStringValue(run), Tcl_DStringLength(run), first) - ci->baseOffset;
	fit = std::min(fit, maxBytes);
	Info(chunkPtr)->measured = relaid;
	MeasureCharRun(chunkPtr, 0, fit, chunkPtr->x, -1, endXPtr);
    }
    if (fit < maxBytes && *endXPtr < maxX && (p[fit] == ' ' || p[fit] == '\t')) {
	fit++;
	*endXPtr = maxX;
    }
    if (wrapMode == ZQ_TEXT_WRAP_WORD) {
	while (fit < maxBytes && p[fit] == ' ') {
	    fit++;
	}
    }
    if (fit < maxBytes && p[fit] == '\n') {
	fit++;
    }
    return fit;
}

/*
 * When the bytes offered end the segment, appends to the run the marks
 * that continue its last cluster in the next character segment (past marks
 * and other segments without size), as context that the chunk measures
 * its last cluster in; the layout cuts the run back to what the chunk took.
 */
static void AppendClusterTail(Tcl_DString *run, const ZqTextSegment *segPtr)
{
    const ZqTextSegment *nextPtr = segPtr->nextPtr;
    while (nextPtr != nullptr && nextPtr->size == 0) {
	nextPtr = nextPtr->nextPtr;
    }
    if (nextPtr == nullptr || nextPtr->typePtr != &zqTextCharType) {
	return;
    }
    constexpr Tcl_Size kTailBytes = 64;
    Tcl_Size boundary = Tcl_DStringLength(run);
    Tcl_DStringAppend(run, ZqSegChars(nextPtr), std::min(nextPtr->size, kTailBytes));
    Tcl_DStringSetLength(run, CutAtOrAfter(Tcl_DStringValue(run), Tcl_DStringLength(run), boundary));
}

/* Whether the character at pos of the run string (length long) continues the cluster before it. */
static bool ClusterGoesOn(const char *string, Tcl_Size length, Tcl_Size pos)
{
    return pos < length && MayJoinCluster(string[pos]) && CutAtOrBefore(string, pos) < pos;
}

int LayoutCharSeg(ZqText *textPtr, ZqTextIndex *indexPtr, ZqTextSegment *segPtr,
	Tcl_Size offset, int maxX, Tcl_Size maxBytes, int noCharsYet, int wrapMode,
	ZqTextDispChunk *chunkPtr)
{
    const char *p = ZqSegChars(segPtr) + offset;
    bool opens = currentBase == nullptr;
    ZqBidiBase base = opens ? LineDirection(textPtr, indexPtr->linePtr) : ZqBidiBase::FromText;
    bool inCells = opens && LineInCells(textPtr, indexPtr->linePtr, wrapMode);
    CharInfo *ci = JoinRun(chunkPtr, p, maxBytes, base, inCells);
    /* What the run holds and will hold comes from this line (and those its elided newlines join). */
    BaseInfo(ci->baseChunkPtr)->inOrder = (opens || BaseInfo(ci->baseChunkPtr)->inOrder)
	    && !LineReorders(textPtr, indexPtr->linePtr);
    Tcl_DString *run = &BaseInfo(ci->baseChunkPtr)->baseChars;
    /* A full lookahead may stop inside the run: cuts near its end are not decided. */
    BaseInfo(ci->baseChunkPtr)->openEnd = static_cast<Tcl_Size>(chunkLookahead.size()) >= kZqTextCellLookahead;
    if (!chunkLookahead.empty()) {
	Tcl_DStringAppend(run, chunkLookahead.data(), static_cast<Tcl_Size>(chunkLookahead.size()));
    } else if (offset + maxBytes == segPtr->size) {
	AppendClusterTail(run, segPtr);
    }
    lookaheadBytes = Tcl_DStringLength(run)
	    - CutAtOrAfter(Tcl_DStringValue(run), Tcl_DStringLength(run), ci->baseOffset + maxBytes);
    int endX = chunkPtr->x;
    wrapLayout = wrapMode != ZQ_TEXT_WRAP_NONE;
    runReadEnd = 0;
    Measured relaid = std::exchange(relaidAs, Measured::AsRun);
    ci->measured = relaid;
    Tcl_Size fit = MeasureCharRun(chunkPtr, 0, maxBytes, chunkPtr->x, maxX, &endX);
    if (fit < maxBytes) {
	fit = TakeWhatFits(chunkPtr, p, maxBytes, fit, maxX, noCharsYet, wrapMode, relaid, &endX);
    }
    wrapLayout = false;
    lookaheadBytes = 0;
    /* What it read of the run from its own bytes on is the line's text from the chunk's index on. */
    Tcl_Size read = std::max(runReadEnd, ci->baseOffset + fit) - ci->baseOffset;
    lineReadEnd = std::max(lineReadEnd, indexPtr->byteIndex + read);
    if (fit == 0) {
	if (!opens && MayJoinCluster(*p)) {
	    /* The run holds the chunks before it: the line must break before their last cluster. */
	    clusterCut.back = ci->baseOffset - CutAtOrBefore(Tcl_DStringValue(run), ci->baseOffset);
	}
	LeaveRun(chunkPtr);
	return 0;
    }
    const ZqTextStyleValues *sv = chunkPtr->stylePtr->sValuePtr;
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(sv->tkfont, &fm);
    chunkPtr->displayProc = DrawCharChunk;
    chunkPtr->undisplayProc = ForgetCharChunk;
    chunkPtr->measureProc = CharChunkPointToByte;
    chunkPtr->bboxProc = CharChunkByteBox;
    chunkPtr->numBytes = fit;
    chunkPtr->minAscent = fm.ascent + sv->offset;
    chunkPtr->minDescent = fm.descent - sv->offset;
    chunkPtr->minHeight = 0;
    chunkPtr->width = endX - chunkPtr->x;
    ci->numBytes = (fit > 0 && p[fit - 1] == '\n') ? fit - 1 : fit;
    ci->rtl = IsRightToLeft(p, ci->numBytes);

    BaseCharInfo *bci = BaseInfo(ci->baseChunkPtr);
    if (fit == maxBytes && ci->numBytes == fit && maxX >= 0 && endX > maxX) {
	clusterCut.goesOn = ClusterGoesOn(Tcl_DStringValue(run), Tcl_DStringLength(run),
		ci->baseOffset + fit);
    }
    KeepTail(bci, ci->baseOffset + ci->numBytes);
    bci->width = endX - ci->baseChunkPtr->x;
    AddToRunSoFar(chunkPtr);
    if (ci->numBytes > 0 && p[ci->numBytes - 1] == '\t') {
	/* A tab ends the run; this chunk is not linked yet, so point it too. */
	ci->chars = Tcl_DStringValue(&bci->baseChars) + ci->baseOffset;
	CompleteBaseChunk();
    }
    if (wrapMode == ZQ_TEXT_WRAP_WORD) {
	chunkPtr->breakIndex = WordBreakIndex(p, fit, ci->rtl);
	if (offset + fit == segPtr->size && NextSizedIsObject(segPtr)) {
	    chunkPtr->breakIndex = fit;
	}
    } else {
	chunkPtr->breakIndex = fit;
    }
    return 1;
}

/* --- Drawing and hit-testing --------------------------------------------------- */

namespace {

/* The run string and where this chunk's bytes start in it. */
bool RunString(const ZqTextDispChunk *chunkPtr, const char **stringPtr, Tcl_Size *lengthPtr)
{
    CharInfo *ci = Info(chunkPtr);
    if (ci == nullptr || ci->baseChunkPtr == nullptr) {
	return false;
    }
    Tcl_DString *run = &BaseInfo(ci->baseChunkPtr)->baseChars;
    *stringPtr = Tcl_DStringValue(run);
    *lengthPtr = Tcl_DStringLength(run);
    return true;
}

/*
 * Where the renderer gets a chunk's bytes: the context string, the first
 * byte to draw in it, and the x (of the chunk drawn at x) where the
 * string begins. A long run is drawn from this chunk's start, with some
 * context after it; a short one as a whole.
 */
struct DrawPlace {
    const char *string;
    Tcl_Size length;
    Tcl_Size first;
    int originX;
};

/*
 * The pen of the shaped window (n bytes) at byte before, the start of a
 * chunk: the advances of the glyphs before it. False when a cluster spans
 * that byte, so that the chunk's first glyph is not where its own string
 * would start.
 */
bool PenAtChunkStart(Zq_Font font, const char *window, Tcl_Size n, Tcl_Size before, int *penPtr)
{
    thread_local std::vector<ZqCharCluster> clusters;
    ZqCharClustersInContext(font, window, n, before, 1, clusters);
    for (const ZqCharCluster &c : clusters) {
	if (c.start < before) {
	    return false;
	}
    }
    Zq_MeasureCharsInContext(font, window, n, 0, before, -1, 0, penPtr);
    return true;
}

/*
 * A chunk of a long run is drawn in the window of the run that its layout
 * measured it in, when the window is shaped text drawn in logical order and
 * no cluster spans the chunk's start: the renderer then finds the window
 * shaped already, and the chunk's characters land where they land in a
 * string that starts with the chunk.
 */
bool PlaceInLayoutWindow(const ZqTextDispChunk *chunkPtr, int x, DrawPlace *placePtr)
{
    const CharInfo *ci = Info(chunkPtr);
    Tcl_Size chunkStart = ci->baseOffset;
    Tcl_Size chunkEnd = ChunkEndInRun(chunkPtr, placePtr->string, placePtr->length);
    if (chunkEnd - chunkStart > kMeasureWindow || chunkStart == 0) {
	return false;
    }
    Tcl_Size ctxStart, ctxEnd;
    ContextWindow(chunkPtr, placePtr->string, placePtr->length, chunkStart, chunkEnd, chunkStart,
	    chunkEnd, &ctxStart, &ctxEnd);
    const char *window = placePtr->string + ctxStart;
    Tcl_Size n = ctxEnd - ctxStart;
    if (ZqpIsSimpleText(window, static_cast<int>(n)) || RunMayReorder(chunkPtr, window, n)) {
	return false;
    }
    int pen = 0;
    if (!PenAtChunkStart(ChunkFont(chunkPtr), window, n, chunkStart - ctxStart, &pen)) {
	return false;
    }
    placePtr->string = window;
    placePtr->length = n;
    placePtr->first -= ctxStart;
    placePtr->originX = x - pen;
    return true;
}

DrawPlace PlaceOf(const ZqTextDispChunk *chunkPtr, int x, Tcl_Size skip, Tcl_Size count)
{
    CharInfo *ci = Info(chunkPtr);
    DrawPlace place{nullptr, 0, 0, x};
    if (!RunString(chunkPtr, &place.string, &place.length)) {
	return place;
    }
    if (ci->measured == Measured::Letters) {
	/* Simple text measured letter by letter: its own bytes, drawn from its x. */
	place.string += ci->baseOffset;
	place.length = ci->numBytes;
	place.first = skip;
	return place;
    }
    place.first = ci->baseOffset + skip;
    if (place.length > kWholeContext) {
	Tcl_Size ctxEnd = CutAtOrAfter(place.string, place.length,
		std::min(place.length, place.first + count + kContextMargin));
	place.string += ci->baseOffset;
	place.length = ctxEnd - ci->baseOffset;
	place.first -= ci->baseOffset;
	return place;
    }
    long long fromX;
    Tcl_Size from = ShapingStart(chunkPtr, &fromX);
    place.string += from;
    place.length -= from;
    place.first -= from;
    place.originX = ZqClampToInt(static_cast<long long>(x) + fromX - chunkPtr->x);
    return place;
}

/*
 * Where drawing gets the chunk's bytes: as PlaceOf, or, for a chunk of a
 * long run whose text is shaped and drawn in logical order either way, the
 * window its layout measured it in.
 */
DrawPlace DrawPlaceOf(const ZqTextDispChunk *chunkPtr, int x, Tcl_Size skip, Tcl_Size count)
{
    DrawPlace place = PlaceOf(chunkPtr, x, skip, count);
    const char *run;
    Tcl_Size runLength;
    if (place.string != nullptr && RunString(chunkPtr, &run, &runLength)
	    && runLength > kWholeContext && place.length <= INT_MAX
	    && !ZqpIsSimpleText(place.string, static_cast<int>(place.length))
	    && !RunMayReorder(chunkPtr, place.string, place.length)) {
	DrawPlace windowed{run, runLength, Info(chunkPtr)->baseOffset + skip, x};
	if (PlaceInLayoutWindow(chunkPtr, x, &windowed)) {
	    return windowed;
	}
    }
    return place;
}

/* The bytes of the chunk that are drawn: without a final newline or tab. */
Tcl_Size DrawnCount(const ZqTextDispChunk *chunkPtr)
{
    CharInfo *ci = Info(chunkPtr);
    const char *string;
    Tcl_Size length;
    if (ci == nullptr || !RunString(chunkPtr, &string, &length)) {
	return 0;
    }
    Tcl_Size count = ci->numBytes;
    if (count > 0 && string[ci->baseOffset + count - 1] == '\t') {
	count--;
    }
    return count;
}

/*
 * Whether the bytes at p may start a strong right-to-left character or a
 * direction control (0xED: half of a surrogate pair), read as the decoder
 * reads them: a lead byte and the byte after it rule out the rest (an
 * emoji, a CJK character, punctuation). A byte of 0xC0 or more never
 * continues another character, so skipping the others byte by byte lands
 * on every character start the decoder would.
 */
static bool MayStartRightToLeft(const char *p)
{
    auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0xD6 || (lead > 0xE2 && lead != 0xED && lead != 0xEF && lead != 0xF0)) {
	return false;
    }
    auto next = static_cast<unsigned char>(p[1]);
    switch (lead) {
    case 0xD6: return next >= 0x90;		    /* U+0590 on */
    case 0xE2: return next == 0x80 || next == 0x81; /* the direction controls */
    case 0xEF: return next >= 0xAC && next <= 0xBB; /* U+FB1D to U+FEFF */
    case 0xF0: return next <= 0x90 || next == 0x9E; /* U+10800 to 10FFF, U+1E800 to 1EFFF */
    default: return true;
    }
}

/* Sixteen bytes, compared byte by byte. */
typedef unsigned char ZqBytes16 __attribute__((vector_size(16)));

/* Whether any of the 16 bytes from p may start one, as MayStartRightToLeft (reads 17 bytes). */
static bool AnyMayStartRightToLeft(const char *p)
{
    ZqBytes16 lead, next;
    std::memcpy(&lead, p, sizeof(lead));
    std::memcpy(&next, p + 1, sizeof(next));
    auto hit = ((lead >= 0xD7) & (lead <= 0xE1)) | (lead == 0xED)
	    | ((lead == 0xD6) & (next >= 0x90)) | ((lead == 0xE2) & ((next == 0x80) | (next == 0x81)))
	    | ((lead == 0xEF) & (next >= 0xAC) & (next <= 0xBB)) | ((lead == 0xF0) & ((next <= 0x90) | (next == 0x9E)));
    uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof(halves));
    return (halves[0] | halves[1]) != 0;
}

/*
 * Whether the renderer may draw the text out of logical order: it is not
 * simple text (measured glyph by glyph) and holds a strong right-to-left
 * character or an explicit direction control.
 */
bool MayReorder(const char *p, Tcl_Size n)
{
    if (n > INT_MAX || ZqpIsSimpleText(p, static_cast<int>(n))) {
	return false;
    }
    if (ZqBidiCurrentBase() == ZqBidiBase::RightToLeft) {
	return true; /* neutrals at either end may move */
    }
    return HoldsRightToLeft(p, n);
}

/* Whether the n bytes at p hold a strong right-to-left character or a direction control. */
bool HoldsRightToLeft(const char *p, Tcl_Size n)
{
    const char *end = p + n;
    while (p < end) {
	if (end - p > 16 && !AnyMayStartRightToLeft(p)) {
	    p += 16;
	    continue;
	}
	/* A lead byte is read with the byte after it, which the n bytes may not hold. */
	if (end - p < 2 || !MayStartRightToLeft(p)) {
	    p++;
	    continue;
	}
	int c;
	p += Tcl_UtfToUniChar(p, &c);
	if (c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
		|| InRightToLeftBlock(c)) {
	    return true;
	}
    }
    return false;
}

/* --- Cells --- */

/*
 * The runs of a long unwrapped line that holds right-to-left text are
 * measured and drawn in cells of the line's text, and so is a long run
 * holding such text elsewhere: each cell is shaped with kCellMargin bytes
 * of the run either side, and its characters are drawn in the cell's own
 * visual order from where its first character's box starts. Where cells
 * start depends on the text around the cut alone (the cuts below), not on
 * where chunks, marks, tags, the view or an edit far away lie: a cell
 * holds the same text, shaped in the same context, in a layout of the whole
 * line and in one of part of it, and an edit changes only the cells near
 * it.
 */
constexpr Tcl_Size kCellMargin = 64;
/*
 * A cut lies before a character (a cluster's start) whose key is the
 * least of the keys of the characters within kCutReach bytes either side;
 * the key hashes the kKeyBytes bytes before the character, ranked first by
 * whether the character is a letter of the line's direction (where no
 * reordered stretch spans the cut), then any letter, then anything else.
 * So cuts fall about every kCutReach to 2 kCutReach bytes in text that
 * does not repeat itself, at every repeat of a shorter pattern.
 */
constexpr Tcl_Size kCutReach = 32;
constexpr Tcl_Size kKeyBytes = 16;
/*
 * A cell longer than this (text whose keys keep falling or rising over
 * many bytes, which hashed text all but never gives) is not resolved alike
 * in every layout: its run is not laid out in part.
 */
constexpr Tcl_Size kCellMax = 512;
/* What a layout of part of a line needs around a cell: the reach of its cuts and its keys. */
constexpr Tcl_Size kCutContext = kCutReach + kKeyBytes + 8;
static_assert(kCellMax <= kZqTextDrawReach);
static_assert(kCellMax + kCellMargin + kCutContext <= kZqTextCellLookahead);
static_assert(kCellMax + kCellMargin + kCutContext <= kZqTextEditReach);
static_assert(kZqTextDrawReach + kCellMax + kCutContext <= kZqTextPrimeBytes);

/*
 * The run string of a run in cells and the line's direction. openStart:
 * the string starts inside the run (the prefix of a layout from a place),
 * openEnd: it ends inside it, where the next text is not known; a cut
 * that needs text there is not decided. A cell that cannot be resolved
 * flags the run through unresolvedPtr.
 */
struct RunText {
    const char *string;
    Tcl_Size length; /* up to the line's newline */
    int dir;
    bool inCells;    /* a run in cells of its line (always shaped) */
    Tcl_Size margin; /* the context either side of a cell */
    bool openStart, openEnd;
    bool *unresolvedPtr;
    CutMemo **memoPtr;
};

bool RunTextOf(const ZqTextDispChunk *chunkPtr, RunText *runPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    if (ci == nullptr || !RunString(chunkPtr, &runPtr->string, &runPtr->length)) {
	return false;
    }
    BaseCharInfo *bci = BaseInfo(ci->baseChunkPtr);
    Tcl_Size length = runPtr->length;
    if (bci->lineGeneration != bci->generation || bci->lineLength != length + 1) {
	const void *newline = std::memchr(runPtr->string, '\n', static_cast<size_t>(length));
	bci->lineEnd = newline != nullptr ? static_cast<const char *>(newline) - runPtr->string : length;
	bci->lineGeneration = bci->generation;
	bci->lineLength = length + 1;
    }
    runPtr->length = bci->lineEnd;
    bool newline = bci->lineEnd < length;
    runPtr->dir = bci->base == ZqBidiBase::RightToLeft ? 1 : 0;
    runPtr->inCells = bci->inCells;
    runPtr->margin = bci->inCells ? kCellMargin : kContextMargin;
    runPtr->openStart = bci->inCells && bci->openStart;
    runPtr->openEnd = bci->inCells && bci->openEnd && !newline;
    runPtr->unresolvedPtr = &bci->unresolved;
    runPtr->memoPtr = &bci->cutMemo;
    return true;
}

/* One cell of a run and the part of the run it is shaped in. */
struct Cell {
    Tcl_Size start, end;       /* its bytes in the run string */
    Tcl_Size ctxStart, ctxEnd; /* the context handed to the renderer */
    bool endsAtCut = false;    /* its end is a cut (not where a cell too long stops) */
    /*
     * It starts and ends at cuts decided by text the string held, and its
     * context lies inside the string: the cell holding any of its bytes,
     * however much the string holds later.
     */
    bool settled = false;
};

/*
 * Where the clusters that begin in a cell go: left and right relative to
 * the cell's left (byte offsets in the cell's context), and shift, what is
 * added to such an x to give the x where the renderer puts the cluster in
 * the cell's context. Context characters reordered among the cell's own
 * (only at a cell that starts elsewhere than at a letter of the line's
 * direction) are taken out, so that the cell's clusters fill its width
 * and no other cell's; together says that none was, so that one shift
 * places them all.
 */
struct CellPlace {
    std::vector<ZqCharCluster> own;
    std::vector<int> shift;
    bool together;
};

/*
 * The advances of a cell's glyphs by the byte their clusters start at
 * (ZqOwnedAdvancesInContext), when known: the width of a range of the
 * cell measured without a limit is their sum over the range, which
 * sums (the advances of the bytes before each byte, and of all) give.
 */
struct CellAdvances {
    bool known = false;
    bool any = false; /* a range takes its bytes */
    std::vector<long long> sums;

    int Width(Tcl_Size from, Tcl_Size to) const
    {
	return static_cast<int>(sums[static_cast<size_t>(to)] - sums[static_cast<size_t>(from)]);
    }
};

/*
 * What a run remembers of one of its cells: the cell (its bounds and
 * context), its advances, the width and bytes taken of the ranges of it
 * measured without a limit, and where its clusters go once placed. Each
 * depends only on the cell's context in the run's string, which stays
 * while the run lives.
 */
struct CellMemo {
    Cell cell{};
    std::shared_ptr<const CellAdvances> advances; /* null until asked */
    struct Measured {
	Tcl_Size from, to, taken;
	int width;
    };
    std::vector<Measured> measured;
    std::shared_ptr<const CellPlace> place; /* null until placed */
};

/*
 * The cuts of a run's string (see kCutReach) at the bytes [from, to), and
 * the keys of its characters at the bytes [keyFrom, keyFrom + keys.size()):
 * a run's string only grows or is cut back, always holding its line's text
 * at the same bytes, so a cut once decided stays, and so does the key of a
 * character, which depends on the bytes up to it.
 */
struct CutMemo {
    Tcl_Size from = 0, to = 0;
    std::vector<Tcl_Size> cuts;
    Tcl_Size keyFrom = 0;
    std::vector<uint64_t> keys;
    /* What was measured and placed of the run's cells, in the order of the bytes they start at. */
    std::vector<struct CellMemo> cells;
};

void DeleteCutMemo(CutMemo *memo)
{
    delete memo;
}

constexpr uint64_t kNoKey = UINT64_MAX;

/*
 * Whether a cut may lie before the character at p of s (it starts a
 * cluster), and its direction as StrongOf gives it. The letters of the
 * Hebrew and Arabic alphabets, which no cluster continues unless a joiner
 * comes before them, are told apart without asking the shaper.
 */
bool CutCandidate(const char *s, Tcl_Size p, int *strongPtr)
{
    int c = static_cast<unsigned char>(s[p]);
    if (c < 0x80) {
	*strongPtr = StrongOf(c);
	return true;
    }
    if ((c & 0xC0) == 0x80) {
	return false;
    }
    Tcl_UtfToUniChar(s + p, &c);
    bool afterJoiner = p >= 3 && std::memcmp(s + p - 3, "\xE2\x80\x8D", 3) == 0;
    if (!afterJoiner
	    && ((c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x63F) || (c >= 0x641 && c <= 0x64A))) {
	/* All right to left, as StrongOf says of any of them (-1 without the bidi library). */
	static const int alphabetDirection = StrongOf(0x5D0);
	*strongPtr = alphabetDirection;
	return true;
    }
    if (CutAtOrBefore(s, p) != p) {
	return false;
    }
    *strongPtr = StrongOf(c);
    return true;
}

/* The key of the character at p (kNoKey when no cut may lie before it). */
uint64_t CutKey(const RunText &run, Tcl_Size p)
{
    const char *s = run.string;
    int strong;
    if (p <= 0 || p >= run.length || !CutCandidate(s, p, &strong)) {
	return kNoKey;
    }
    uint64_t rank = strong == run.dir ? 0 : strong >= 0 ? 1
							: 2;
    unsigned char bytes[kKeyBytes] = {};
    Tcl_Size n = std::min(p, kKeyBytes);
    std::memcpy(bytes + kKeyBytes - n, s + p - n, static_cast<size_t>(n));
    uint64_t a, b;
    std::memcpy(&a, bytes, sizeof(a));
    std::memcpy(&b, bytes + sizeof(a), sizeof(b));
    uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ ((b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return (rank << 62) | (h >> 2);
}

/*
 * The gap between the keys a run remembers and those asked that is filled
 * rather than the keys being forgotten: walks over a run ask near where
 * they asked before.
 */
constexpr Tcl_Size kKeyGap = 256;

/*
 * The keys of the run string's bytes [lo, hi) (within its length), kept
 * with the run: a pointer to the key of byte lo.
 */
const uint64_t *KeysOf(const RunText &run, Tcl_Size lo, Tcl_Size hi)
{
    CutMemo *&memo = *run.memoPtr;
    if (memo == nullptr) {
	memo = new CutMemo;
    }
    std::vector<uint64_t> &keys = memo->keys;
    Tcl_Size keyTo = memo->keyFrom + static_cast<Tcl_Size>(keys.size());
    if (keys.empty() || hi < memo->keyFrom - kKeyGap || lo > keyTo + kKeyGap) {
	keys.clear();
	memo->keyFrom = lo;
	keyTo = lo;
    }
    if (lo < memo->keyFrom) {
	keys.insert(keys.begin(), static_cast<size_t>(memo->keyFrom - lo), kNoKey);
	for (Tcl_Size p = lo; p < memo->keyFrom; p++) {
	    keys[static_cast<size_t>(p - lo)] = CutKey(run, p);
	}
	memo->keyFrom = lo;
    }
    for (Tcl_Size p = keyTo; p < hi; p++) {
	keys.push_back(CutKey(run, p));
    }
    return keys.data() + (lo - memo->keyFrom);
}

/*
 * Appends to cuts those in [from, to) of the run string, in order: the
 * run's start when the string starts there, and characters whose key is
 * the least within kCutReach bytes. Every position asked must be decided.
 */
void FindCuts(const RunText &run, Tcl_Size from, Tcl_Size to, std::vector<Tcl_Size> &cuts)
{
    Tcl_Size lo = std::max<Tcl_Size>(0, from - kCutReach);
    Tcl_Size hi = std::min(run.length, to + kCutReach + 1);
    if (hi <= lo) {
	return;
    }
    const uint64_t *keys = KeysOf(run, lo, hi);
    for (Tcl_Size p = from; p < to; p++) {
	if (p == 0) {
	    cuts.push_back(0);
	    continue;
	}
	uint64_t key = keys[p - lo];
	if (key == kNoKey) {
	    continue;
	}
	Tcl_Size a = std::max(lo, p - kCutReach), b = std::min(hi, p + kCutReach + 1);
	bool least = true;
	for (Tcl_Size q = a; q < b && least; q++) {
	    least = keys[q - lo] >= key;
	}
	if (least) {
	    cuts.push_back(p);
	}
    }
}

/*
 * Makes the run's memo of cuts cover [from, to), decided positions all
 * (and those of a gap of up to kKeyGap bytes between them and the memo,
 * which lie between decided ones).
 */
CutMemo &MemoCovering(const RunText &run, Tcl_Size from, Tcl_Size to)
{
    CutMemo *&memo = *run.memoPtr;
    if (memo == nullptr) {
	memo = new CutMemo;
    }
    if (memo->to <= memo->from || to < memo->from - kKeyGap || from > memo->to + kKeyGap) {
	memo->cuts.clear();
	FindCuts(run, from, to, memo->cuts);
	memo->from = from;
	memo->to = to;
	return *memo;
    }
    if (from < memo->from) {
	thread_local std::vector<Tcl_Size> before;
	before.clear();
	FindCuts(run, from, memo->from, before);
	memo->cuts.insert(memo->cuts.begin(), before.begin(), before.end());
	memo->from = from;
    }
    if (to > memo->to) {
	FindCuts(run, memo->to, to, memo->cuts);
	memo->to = to;
    }
    return *memo;
}

/*
 * The part [low, high) of the run string where every position is decided:
 * all but the ends the string leaves open, whose text around them it does
 * not hold.
 */
std::pair<Tcl_Size, Tcl_Size> DecidedRange(const RunText &run)
{
    Tcl_Size low = run.openStart ? kCutContext : 0;
    Tcl_Size high = run.openEnd ? run.length - kCutContext + 1 : run.length;
    return {low, high};
}

/* Whether every position of [from, to) of the run string is decided, as CutsIn says. */
bool SpanDecided(const RunText &run, Tcl_Size from, Tcl_Size to)
{
    from = std::max<Tcl_Size>(from, 0);
    to = std::min(to, run.length);
    if (from >= to) {
	return true;
    }
    auto [low, high] = DecidedRange(run);
    return from >= low && to <= high;
}

/*
 * The cuts in [from, to) of the run string, in order, in cuts; false when
 * one of its positions is not decided (the text around it is not in the
 * string). Cuts are remembered with the run, but for those near its
 * string's end, which the next chunk's text may decide otherwise.
 */
bool CutsIn(const RunText &run, Tcl_Size from, Tcl_Size to, std::vector<Tcl_Size> &cuts)
{
    cuts.clear();
    auto [low, high] = DecidedRange(run);
    Tcl_Size kept = std::max(low, run.length - kCutContext);
    Tcl_Size a = std::max(from, low), b = std::min(to, high);
    if (a < std::min(b, kept)) {
	const CutMemo &memo = MemoCovering(run, a, std::min(b, kept));
	auto first = std::lower_bound(memo.cuts.begin(), memo.cuts.end(), a);
	auto last = std::lower_bound(first, memo.cuts.end(), std::min(b, kept));
	cuts.assign(first, last);
    }
    if (std::max(a, kept) < b) {
	FindCuts(run, std::max(a, kept), b, cuts);
    }
    return SpanDecided(run, from, to);
}

/* The longest cell that runs in cells found since ZqTextStartNotingCells. */
thread_local Tcl_Size longestCell = 0;

void NoteCell(const RunText &run, Tcl_Size length)
{
    if (run.inCells) {
	longestCell = std::max(longestCell, length);
    }
}

void FlagUnresolved(const RunText &run)
{
    *run.unresolvedPtr = true;
    NoteCell(run, kCellMax + 1);
}

/*
 * What the renderer gives for a range of a cell of a run in cells (a width
 * measured without a limit, where clusters go), shared by the runs of the
 * thread: a cell away from an edit holds the same text in the same context
 * in the next layout of its line, and the renderer's answer depends only on
 * the font (an opening of it: its serial), the context, the range and the
 * direction it resolves in. Found by a hash and checked against the whole
 * key; an entry gives way to the next one hashed to its slot, so that the
 * memory stays bounded.
 */
struct SharedKey {
    const void *font = nullptr;
    unsigned long serial = 0;
    ZqBidiBase base = ZqBidiBase::FromText;
    Tcl_Size from = 0, to = 0; /* in the context */
    std::string context;
};

template <typename Value>
struct SharedEntry {
    SharedKey key;
    Value value{};
};

constexpr std::size_t kSharedSlots = 2048;

/*
 * The slot of a range of a context (kSharedSlots of them): a hash of its
 * length, the range and 8 bytes at each of its ends and at eight places
 * between them (the whole key is compared once the slot is found).
 */
std::size_t SharedSlot(std::string_view context, Tcl_Size from, Tcl_Size to)
{
    uint64_t h = static_cast<uint64_t>(from) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(to);
    h ^= context.size() * 0xD6E8FEB86659FD93ull;
    if (context.size() < 8) {
	for (char c : context) {
	    h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
	}
    } else {
	std::size_t last = context.size() - 8;
	for (std::size_t k = 0; k <= 9; k++) {
	    uint64_t w;
	    std::memcpy(&w, context.data() + last * k / 9, sizeof(w));
	    h = (h ^ w) * 0xC2B2AE3D27D4EB4Full;
	    h ^= h >> 29;
	}
    }
    h ^= h >> 32;
    return static_cast<std::size_t>(h % kSharedSlots);
}

/*
 * The entry of table (of kSharedSlots, made on first use) for bytes [from,
 * to) of the cell's context in the run, and whether it holds their value
 * (else it was taken for them and the caller fills it).
 */
template <typename Value>
SharedEntry<Value> &SharedEntryOf(std::vector<SharedEntry<Value>> &table, const RunText &run,
	Zq_Font font, const Cell &cell, Tcl_Size from, Tcl_Size to, bool *foundPtr)
{
    if (table.empty()) {
	table.resize(kSharedSlots);
    }
    std::string_view context(run.string + cell.ctxStart,
	    static_cast<std::size_t>(cell.ctxEnd - cell.ctxStart));
    Tcl_Size a = from - cell.ctxStart, b = to - cell.ctxStart;
    SharedEntry<Value> &entry = table[SharedSlot(context, a, b)];
    SharedKey &key = entry.key;
    unsigned long serial = reinterpret_cast<const ZqFont *>(font)->serial;
    ZqBidiBase base = ZqBidiCurrentBase();
    *foundPtr = key.font == font && key.serial == serial && key.base == base && key.from == a
	    && key.to == b && key.context == context;
    if (!*foundPtr) {
	key.font = font;
	key.serial = serial;
	key.base = base;
	key.from = a;
	key.to = b;
	key.context.assign(context);
    }
    return entry;
}

/*
 * The first or the last cut in [from, to) of the run string, -1 when none:
 * where the text from kCutContext bytes before from to as far after to
 * lies inside the string and decides every cut there, the answer depends
 * on those bytes and the line's direction alone, and is kept for them in
 * a table shared by the runs of the thread (as the widths of cells), so
 * that the next layouts find the cells of unchanged text without finding
 * their cuts again. *decidedPtr as CutsIn.
 */
Tcl_Size EdgeCutIn(const RunText &run, Tcl_Size from, Tcl_Size to, bool last, bool *decidedPtr)
{
    struct Kept {
	int dir = -1;
	bool last = false;
	Tcl_Size span = 0;
	std::string text;
	Tcl_Size cut = -1;
    };
    thread_local std::vector<Kept> tableBuffer;
    thread_local std::vector<Tcl_Size> cuts;
    auto find = [&]() {
	*decidedPtr = CutsIn(run, from, to, cuts);
	if (cuts.empty()) {
	    return Tcl_Size{-1};
	}
	return last ? cuts.back() : cuts.front();
    };
    Tcl_Size textEnd = run.length - (run.openEnd ? kCutContext : 0);
    if (from - kCutContext < 0 || to + kCutContext > textEnd || to <= from) {
	return find();
    }
    std::vector<Kept> &table = tableBuffer;
    if (table.empty()) {
	table.resize(kSharedSlots);
    }
    std::string_view text(run.string + from - kCutContext,
	    static_cast<std::size_t>(to - from + 2 * kCutContext));
    Kept &kept = table[SharedSlot(text, run.dir * 2 + (last ? 1 : 0), to - from)];
    *decidedPtr = true;
    if (kept.dir == run.dir && kept.last == last && kept.span == to - from && kept.text == text) {
	return kept.cut < 0 ? -1 : from + kept.cut;
    }
    Tcl_Size cut = find();
    kept = {run.dir, last, to - from, std::string(text), cut < 0 ? -1 : cut - from};
    return cut;
}

/* The span a cell's edge is looked for in at a time, before looking further. */
constexpr Tcl_Size kEdgeStep = 2 * kCutReach;

/* The cell that starts at start (a cut): up to the next cut. */
Cell CellFrom(const RunText &run, Tcl_Size start, bool startIsCut)
{
    thread_local std::vector<Tcl_Size> cuts;
    Cell cell;
    cell.start = start;
    Tcl_Size limit = start + kCellMax + 1;
    /*
     * Most cells are short: look near first, in steps, so that the text an
     * answer kept for later layouts depends on is short.
     */
    Tcl_Size near = std::min(limit, start + 4 * kCutReach);
    bool decided = SpanDecided(run, start + 1, near);
    Tcl_Size next = -1;
    for (Tcl_Size a = start + 1; a < near && next < 0; a += kEdgeStep) {
	bool stepDecided;
	next = EdgeCutIn(run, a, std::min(near, a + kEdgeStep), false, &stepDecided);
    }
    if (next < 0) {
	decided = CutsIn(run, start + 1, limit, cuts);
	next = cuts.empty() ? -1 : cuts.front();
    }
    if (!decided) {
	FlagUnresolved(run);
    }
    if (next >= 0) {
	cell.end = next;
    } else if (limit >= run.length) {
	cell.end = run.length;
    } else {
	FlagUnresolved(run);
	cell.end = CutAtOrAfter(run.string, run.length, std::min(run.length, limit));
    }
    cell.ctxStart = CutAtOrBefore(run.string, std::max<Tcl_Size>(0, cell.start - run.margin));
    cell.ctxEnd = CutAtOrAfter(run.string, run.length, std::min(run.length, cell.end + run.margin));
    cell.endsAtCut = next >= 0;
    cell.settled = startIsCut && decided && next >= 0 && cell.ctxEnd < run.length;
    NoteCell(run, cell.end - cell.start);
    return cell;
}

/*
 * The settled cell the run measured that holds byte pos (in [0, length)),
 * as CellHolding finds it, or null: the flags CellHolding raises for pos are
 * raised.
 */
const Cell *KeptCellHolding(const RunText &run, Tcl_Size pos)
{
    const CutMemo *memo = *run.memoPtr;
    if (memo == nullptr || memo->cells.empty()) {
	return nullptr;
    }
    auto after = std::upper_bound(memo->cells.begin(), memo->cells.end(), pos,
	    [](Tcl_Size p, const CellMemo &m) { return p < m.cell.start; });
    if (after == memo->cells.begin()) {
	return nullptr;
    }
    const Cell &cell = std::prev(after)->cell;
    if (!cell.settled || pos >= cell.end || pos - cell.start > kCellMax
	    || cell.ctxEnd >= run.length) {
	return nullptr;
    }
    /* CellHolding looks 4 kCutReach bytes back first, then kCellMax bytes. */
    Tcl_Size span = pos - cell.start < 4 * kCutReach ? 4 * kCutReach : kCellMax;
    if (!SpanDecided(run, pos - span, pos + 1)) {
	FlagUnresolved(run);
    }
    NoteCell(run, cell.end - cell.start);
    return &cell;
}

/* The cell of the run that holds byte pos of its string. */
Cell CellHolding(const RunText &run, Tcl_Size pos)
{
    thread_local std::vector<Tcl_Size> cuts;
    pos = std::clamp<Tcl_Size>(pos, 0, std::max<Tcl_Size>(0, run.length - 1));
    if (const Cell *kept = KeptCellHolding(run, pos)) {
	return *kept;
    }
    Tcl_Size from = pos - kCellMax;
    bool decided = SpanDecided(run, pos - 4 * kCutReach, pos + 1);
    Tcl_Size start = -1;
    for (Tcl_Size b = pos + 1; b > pos - 4 * kCutReach && start < 0; b -= kEdgeStep) {
	bool stepDecided;
	start = EdgeCutIn(run, std::max(pos - 4 * kCutReach, b - kEdgeStep), b, true, &stepDecided);
    }
    if (start < 0) {
	decided = CutsIn(run, from, pos + 1, cuts);
	start = cuts.empty() ? -1 : cuts.back();
    }
    if (!decided) {
	FlagUnresolved(run);
    }
    bool cut = start >= 0;
    if (!cut) {
	FlagUnresolved(run);
	start = CutAtOrBefore(run.string, std::max<Tcl_Size>(0, from));
    }
    return CellFrom(run, start, cut);
}

/*
 * Where the clusters of a chunk of a complete run are drawn, as
 * VisualClusters found them, their x less the chunk's x (tabs settled later
 * move the chunk and its letters together): they depend only on the run's
 * string, which stays while its generation does.
 */
struct VisualMemo {
    unsigned generation;
    bool clustersKnown, visual;
    std::vector<ZqCharCluster> clusters;
    bool spansKnown, spansVisual;
    std::vector<ZqTextSpan> spans; /* VisualSpans */
    bool cellsSpanKnown, inCells;
    long long lo, hi;		     /* CellsSpan */
    bool inCellsKnown, inCellsValue; /* InCells of its drawn bytes */
    bool edgeKnown[2];
    Cell edge[2]; /* the cells that hold its first and its last drawn byte */
};

void ForgetVisual(CharInfo *ci)
{
    delete ci->visual;
    ci->visual = nullptr;
}

/* The cell after cell. */
Cell CellAfter(const RunText &run, const Cell &cell)
{
    return CellFrom(run, cell.end, cell.endsAtCut);
}

/* The run's memory of the cell, emptied when it held another cell starting there. */
CellMemo &MemoOf(const RunText &run, const Cell &cell)
{
    CutMemo *&memo = *run.memoPtr;
    if (memo == nullptr) {
	memo = new CutMemo;
    }
    std::vector<CellMemo> &cells = memo->cells;
    auto at = cells.end();
    if (cells.empty() || cells.back().cell.start < cell.start) {
	at = cells.insert(cells.end(), CellMemo{});
    } else {
	at = std::lower_bound(cells.begin(), cells.end(), cell.start,
		[](const CellMemo &m, Tcl_Size start) { return m.cell.start < start; });
	if (at == cells.end() || at->cell.start != cell.start) {
	    at = cells.insert(at, CellMemo{});
	}
    }
    CellMemo &entry = *at;
    const Cell &had = entry.cell;
    if (had.start != cell.start || had.end != cell.end || had.ctxStart != cell.ctxStart
	    || had.ctxEnd != cell.ctxEnd) {
	entry = CellMemo{};
	entry.cell = cell;
    }
    return entry;
}

/*
 * The cell of the chunk's run that holds byte pos of the run string, kept
 * for the chunk's first and last drawn bytes once its run is complete.
 */
Cell ChunkCellHolding(const ZqTextDispChunk *chunkPtr, const RunText &run, Tcl_Size pos)
{
    VisualMemo *memo = KeptVisual(chunkPtr);
    Tcl_Size first = Info(chunkPtr)->baseOffset;
    int which = -1;
    if (pos == first) {
	which = 0;
    } else if (pos == first + DrawnCount(chunkPtr) - 1) {
	which = 1;
    }
    if (memo == nullptr || which < 0) {
	return CellHolding(run, pos);
    }
    if (!memo->edgeKnown[which]) {
	memo->edgeKnown[which] = true;
	memo->edge[which] = CellHolding(run, pos);
    }
    return memo->edge[which];
}

/* A range measured: the bytes taken and their width. */
struct SharedWidth {
    Tcl_Size taken;
    int width;
};

/* The advances of the cell of a run in cells, found once for its context. */
const CellAdvances &AdvancesOf(const RunText &run, Zq_Font font, CellMemo &memo)
{
    thread_local std::vector<SharedEntry<std::shared_ptr<const CellAdvances>>> advanceTable;
    thread_local std::vector<int> perByte;
    const Cell &cell = memo.cell;
    if (memo.advances != nullptr) {
	return *memo.advances;
    }
    bool found = false;
    std::shared_ptr<const CellAdvances> &shared =
	    SharedEntryOf(advanceTable, run, font, cell, cell.start, cell.end, &found).value;
    if (!found || shared == nullptr) {
	auto advances = std::make_shared<CellAdvances>();
	advances->known = ZqOwnedAdvancesInContext(font, run.string + cell.ctxStart,
		cell.ctxEnd - cell.ctxStart, cell.start - cell.ctxStart, cell.end - cell.start,
		perByte, &advances->any);
	if (advances->known) {
	    advances->sums.assign(perByte.size() + 1, 0);
	    for (std::size_t b = 0; b < perByte.size(); b++) {
		advances->sums[b + 1] = advances->sums[b] + perByte[b];
	    }
	}
	shared = std::move(advances);
    }
    memo.advances = shared;
    return *memo.advances;
}

/*
 * Measures bytes [from, to) of the cell (clusters owned by them), stopping
 * at maxPixels (-1: no limit); returns the bytes taken, their width in
 * *widthPtr. Without a limit, a range of a cell of a run in cells is
 * measured from the cell's advances; what is measured so otherwise is
 * remembered with the run, and, in a run in cells, for the next layouts too.
 */
Tcl_Size CellMeasure(const RunText &run, Zq_Font font, const Cell &cell, Tcl_Size from,
	Tcl_Size to, int maxPixels, int *widthPtr)
{
    *widthPtr = 0;
    if (to <= from) {
	return 0;
    }
    auto measure = [&]() {
	return ZqMeasureOwnedInContext(font, run.string + cell.ctxStart,
		cell.ctxEnd - cell.ctxStart, from - cell.ctxStart, to - from, maxPixels, widthPtr);
    };
    if (maxPixels >= 0) {
	return measure();
    }
    CellMemo &memo = MemoOf(run, cell);
    if (run.inCells && from >= cell.start && to <= cell.end) {
	const CellAdvances &advances = AdvancesOf(run, font, memo);
	if (advances.known) {
	    *widthPtr = advances.Width(from - cell.start, to - cell.start);
	    return advances.any ? to - from : 0;
	}
    }
    std::vector<CellMemo::Measured> &measured = memo.measured;
    for (const CellMemo::Measured &m : measured) {
	if (m.from == from && m.to == to) {
	    *widthPtr = m.width;
	    return m.taken;
	}
    }
    thread_local std::vector<SharedEntry<SharedWidth>> widthTable;
    Tcl_Size taken;
    bool found = false;
    SharedWidth *shared = run.inCells
	    ? &SharedEntryOf(widthTable, run, font, cell, from, to, &found).value
	    : nullptr;
    if (found) {
	taken = shared->taken;
	*widthPtr = shared->width;
    } else {
	taken = measure();
	if (shared != nullptr) {
	    *shared = {taken, *widthPtr};
	}
    }
    measured.push_back({from, to, taken, *widthPtr});
    return taken;
}

int CellWidth(const RunText &run, Zq_Font font, const Cell &cell, Tcl_Size from, Tcl_Size to)
{
    int width;
    CellMeasure(run, font, cell, from, to, -1, &width);
    return width;
}

/* Whether the chunk's run is measured in cells of its line. */
bool RunInCells(const ZqTextDispChunk *chunkPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    return ci != nullptr && ci->baseChunkPtr != nullptr && BaseInfo(ci->baseChunkPtr)->inCells;
}

/*
 * Whether the chunk's first count bytes are placed in cells and drawn in
 * visual order: text that may be drawn out of logical order lies in the
 * cells that hold them (in a run in cells of its line) or near them (in a
 * long run).
 */
bool FindInCells(const ZqTextDispChunk *chunkPtr, Tcl_Size count)
{
    const char *string;
    Tcl_Size length;
    if (count <= 0 || Info(chunkPtr)->measured == Measured::Letters
	    || !RunString(chunkPtr, &string, &length)) {
	return false;
    }
    Tcl_Size first = Info(chunkPtr)->baseOffset;
    Tcl_Size from = CutAtOrBefore(string, std::max<Tcl_Size>(0, first - kContextMargin));
    Tcl_Size to = CutAtOrAfter(string, length, std::min(length, first + count + kContextMargin));
    RunText run;
    if (RunInCells(chunkPtr) && RunTextOf(chunkPtr, &run)) {
	/*
	 * The cells that hold its bytes, which may draw a neighbour's letters
	 * in its box when they are reordered.
	 */
	from = ChunkCellHolding(chunkPtr, run, first).ctxStart;
	to = ChunkCellHolding(chunkPtr, run, first + count - 1).ctxEnd;
    } else if (length <= kWholeContext) {
	return false;
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    ZqShapeAllScope shapeAll(RunInCells(chunkPtr));
    return MayReorder(string + from, to - from);
}

/* InCells, kept for a chunk of a complete run asked about its drawn bytes. */
bool InCells(const ZqTextDispChunk *chunkPtr, Tcl_Size count)
{
    VisualMemo *memo = KeptVisual(chunkPtr);
    if (memo == nullptr || count != DrawnCount(chunkPtr)) {
	return FindInCells(chunkPtr, count);
    }
    if (!memo->inCellsKnown) {
	memo->inCellsKnown = true;
	memo->inCellsValue = FindInCells(chunkPtr, count);
    }
    return memo->inCellsValue;
}

/*
 * Calls visit(cell, cell's layout x, its width, run) for each cell of the chunk's
 * run that holds some of its first count bytes, from the one that holds
 * the first; the cell's layout x is where its first character's box
 * starts, the chunk's x less the width of the cell's bytes before it.
 */
template <typename Visit>
void ForCellsOf(const ZqTextDispChunk *chunkPtr, Tcl_Size count, Visit visit)
{
    RunText run;
    if (!RunTextOf(chunkPtr, &run)) {
	return;
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    ZqShapeAllScope shapeAll(RunInCells(chunkPtr));
    Zq_Font font = ChunkFont(chunkPtr);
    Tcl_Size first = Info(chunkPtr)->baseOffset, end = first + count;
    Cell cell = ChunkCellHolding(chunkPtr, run, first);
    long long x = static_cast<long long>(chunkPtr->x) - CellWidth(run, font, cell, cell.start, first);
    while (cell.start < end && cell.start < run.length) {
	int width = CellWidth(run, font, cell, cell.start, cell.end);
	visit(cell, x, width, run);
	x += width;
	cell = CellAfter(run, cell);
    }
}

void PlaceCell(Zq_Font font, const char *string, const Cell &cell, CellPlace &place)
{
    thread_local std::vector<ZqCharCluster> allBuffer;
    std::vector<ZqCharCluster> &all = allBuffer;
    Tcl_Size n = cell.ctxEnd - cell.ctxStart;
    if (MayReorder(string + cell.ctxStart, n)) {
	ZqCharClustersInContext(font, string + cell.ctxStart, n, 0, n, all);
	std::stable_sort(all.begin(), all.end(),
		[](const ZqCharCluster &a, const ZqCharCluster &b) { return a.left < b.left; });
    } else {
	/* In logical order: the cell's own clusters lie side by side, in order. */
	ZqCharClustersInContext(font, string + cell.ctxStart, n, cell.start - cell.ctxStart,
		cell.end - cell.start, all);
    }
    place.own.clear();
    place.shift.clear();
    place.together = true;
    Tcl_Size first = cell.start - cell.ctxStart, last = cell.end - cell.ctxStart;
    long long removed = 0, pending = 0, base = 0;
    for (const ZqCharCluster &c : all) {
	if (c.start < first || c.start >= last) {
	    pending += place.own.empty() ? 0 : c.right - c.left;
	    continue;
	}
	if (place.own.empty()) {
	    base = c.left;
	}
	removed += pending;
	pending = 0;
	int shift = ZqClampToInt(base + removed);
	place.together = place.together && (place.shift.empty() || shift == place.shift.front());
	place.own.push_back({c.start, c.end, c.left - shift, c.right - shift, c.rightToLeft});
	place.shift.push_back(shift);
    }
}

/*
 * Where the clusters of the run's cell go, placed once while the run lives
 * (and, in a run in cells, for the next layouts too).
 */
const CellPlace &PlacedCell(const RunText &run, Zq_Font font, const Cell &cell)
{
    thread_local std::vector<SharedEntry<std::shared_ptr<const CellPlace>>> placeTable;
    CellMemo &entry = MemoOf(run, cell);
    if (entry.place != nullptr) {
	return *entry.place;
    }
    bool found = false;
    std::shared_ptr<const CellPlace> *shared = run.inCells
	    ? &SharedEntryOf(placeTable, run, font, cell, cell.start, cell.end, &found).value
	    : nullptr;
    if (found && *shared != nullptr) {
	entry.place = *shared;
    } else {
	auto place = std::make_shared<CellPlace>();
	PlaceCell(font, run.string, cell, *place);
	entry.place = place;
	if (shared != nullptr) {
	    *shared = entry.place;
	}
    }
    return *entry.place;
}

/*
 * The clusters of the chunk's first count bytes where the cells of its run
 * place them: byte offsets in the chunk and layout x. With to >= 0, only
 * those that cover some of the bytes [from, to) of the chunk and perhaps
 * others: a cell's clusters begin in it and end inside its context, so the
 * cells that lie wholly elsewhere are not placed.
 */
void CellClusters(const ZqTextDispChunk *chunkPtr, Tcl_Size count,
	std::vector<ZqCharCluster> &clusters, Tcl_Size from = 0, Tcl_Size to = -1)
{
    Zq_Font font = ChunkFont(chunkPtr);
    Tcl_Size first = Info(chunkPtr)->baseOffset;
    Tcl_Size visited = to < 0 ? count : std::min(count, to);
    ForCellsOf(chunkPtr, visited, [&](const Cell &cell, long long x, int, const RunText &run) {
	if (to >= 0 && cell.ctxEnd <= first + from) {
	    return;
	}
	const CellPlace &place = PlacedCell(run, font, cell);
	for (ZqCharCluster c : place.own) {
	    Tcl_Size start = c.start + cell.ctxStart, stop = c.end + cell.ctxStart;
	    if (stop <= first || start >= first + count) {
		continue;
	    }
	    c.start = static_cast<int>(std::max<Tcl_Size>(0, start - first));
	    c.end = static_cast<int>(std::min<Tcl_Size>(count, stop - first));
	    c.left = ZqClampToInt(c.left + x);
	    c.right = ZqClampToInt(c.right + x);
	    clusters.push_back(c);
	}
    });
}

/*
 * Draws the clusters of the cell placed by place that begin in bytes [from,
 * to) of the run string, the cell's left at window x left: in one call
 * when the cell's clusters are placed together, else one by one.
 */
void DrawCellRange(const ZqTextDispChunk *chunkPtr, const char *string, const Cell &cell,
	const CellPlace &place, Tcl_Size from, Tcl_Size to, long long left, int baseY, bool lines,
	Display *display, Drawable dst)
{
    const ZqTextStyle *stylePtr = chunkPtr->stylePtr;
    const ZqTextStyleValues *sv = stylePtr->sValuePtr;
    Zq_Font font = ChunkFont(chunkPtr);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(font, &fm);
    int overY = baseY - fm.descent - (3 * fm.ascent) / 10;
    const char *window = string + cell.ctxStart;
    Tcl_Size n = cell.ctxEnd - cell.ctxStart;
    auto draw = [&](Tcl_Size a, Tcl_Size b, int shift) {
	int atX = ZqClampToInt(left + shift);
	Zq_DrawCharsInContext(display, dst, stylePtr->fgGC, font, window, n, a, b - a, atX, baseY);
	if (lines && sv->underline) {
	    Zq_UnderlineCharsInContext(display, dst, stylePtr->ulGC, font, window, n, atX, baseY, a, b);
	}
	if (lines && sv->overstrike) {
	    Zq_UnderlineCharsInContext(display, dst, stylePtr->ovGC, font, window, n, atX, overY, a, b);
	}
    };
    if (to <= from) {
	return;
    }
    if (place.together) {
	draw(from - cell.ctxStart, to - cell.ctxStart, -place.shift.front());
	return;
    }
    for (std::size_t i = 0; i < place.own.size(); i++) {
	const ZqCharCluster &c = place.own[i];
	if (c.start + cell.ctxStart >= from && c.start + cell.ctxStart < to) {
	    draw(c.start, c.end, -place.shift[i]);
	}
    }
}

/*
 * The bytes [*startPtr, *endPtr) of the run string that the chunks of the
 * chunk's run next to it with its style draw: the chunks on either side
 * whose bytes follow on from one another.
 */
void StyleSpan(const ZqTextDispChunk *chunkPtr, Tcl_Size *startPtr, Tcl_Size *endPtr)
{
    const ZqTextDispChunk *basePtr = Info(chunkPtr)->baseChunkPtr;
    Tcl_Size start = 0, end = -1;
    bool reached = false;
    for (const ZqTextDispChunk *p = basePtr; p != nullptr; p = p->nextPtr) {
	if (!ZqTextIsCharChunk(p) || Info(p) == nullptr) {
	    if (p->numBytes > 0 && reached) {
		break;
	    }
	    end = p->numBytes > 0 ? -1 : end;
	    continue;
	}
	const CharInfo *pi = Info(p);
	if (pi->baseChunkPtr != basePtr) {
	    break;
	}
	bool joins = p->stylePtr == chunkPtr->stylePtr && pi->baseOffset == end;
	if (!joins && reached) {
	    break;
	}
	if (!joins) {
	    start = pi->baseOffset;
	}
	end = p->stylePtr == chunkPtr->stylePtr ? pi->baseOffset + DrawnCount(p) : -1;
	reached |= p == chunkPtr;
    }
    *startPtr = start;
    *endPtr = end;
}

/*
 * Draws the chunk's first count bytes where the cells of its run place
 * them, the chunk being drawn at window x, with the lines under or through
 * them unless lines (drawn where the letters are) is false. The letters of
 * a cell that chunks of one style next to one another hold are drawn
 * together, by the first of them, wherever marks and edges of a layout cut
 * them into chunks: letters that overlap then blend alike.
 */
void DrawCells(const ZqText *textPtr, const ZqTextDispChunk *chunkPtr, Tcl_Size count,
	long long x, int baseY, bool lines, Display *display, Drawable dst)
{
    Zq_Font font = ChunkFont(chunkPtr);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(font, &fm);
    long long space = std::max(0, fm.linespace);
    long long maxX = textPtr->dInfoPtr != nullptr ? textPtr->dInfoPtr->maxX : INT_MAX;
    Tcl_Size first = Info(chunkPtr)->baseOffset, spanStart, spanEnd;
    StyleSpan(chunkPtr, &spanStart, &spanEnd);
    ForCellsOf(chunkPtr, count,
	    [&](const Cell &cell, long long cellX, int width, const RunText &run) {
		Tcl_Size from = std::max(spanStart, cell.start), to = std::min(spanEnd, cell.end);
		if (from < first || from >= first + count) {
		    return; /* another chunk of the span draws this cell's letters */
		}
		long long left = x + cellX - chunkPtr->x;
		/*
	 * A cell wholly outside the window draws nothing: its letters fill
	 * its width, their ink reaching less than a line space out.
	 */
		if (left + width + space <= 0 || left - space >= maxX) {
		    return;
		}
		const CellPlace &place = PlacedCell(run, font, cell);
		if (place.own.empty()) {
		    return;
		}
		/* A cluster (a ligature, say) that begins before the bytes is drawn with the chunk it begins in. */
		for (const ZqCharCluster &c : place.own) {
		    if (c.start + cell.ctxStart < from && c.end + cell.ctxStart > from) {
			from = std::min(to, c.end + cell.ctxStart);
		    }
		}
		DrawCellRange(chunkPtr, run.string, cell, place, from, to, left, baseY, lines, display,
			dst);
	    });
}

/* Whether the chunk's run is drawn in an order other than the logical one. */
bool InVisualOrder(const ZqTextDispChunk *chunkPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    if (ci != nullptr && ci->measured == Measured::Letters) {
	return false;
    }
    Tcl_Size count = DrawnCount(chunkPtr);
    if (InCells(chunkPtr, count)) {
	return true;
    }
    if (RunInCells(chunkPtr)) {
	return false;
    }
    const char *string;
    Tcl_Size length;
    if (count <= 0 || !RunString(chunkPtr, &string, &length) || length > kWholeContext) {
	return false;
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    return MayReorder(string, length);
}

/*
 * What the chunk's memo keeps, when its run is complete (null before): all
 * of it forgotten when the run changed since.
 */
VisualMemo *KeptVisual(const ZqTextDispChunk *chunkPtr)
{
    CharInfo *ci = Info(chunkPtr);
    if (ci == nullptr || ci->chars == nullptr || ci->baseChunkPtr == nullptr) {
	return nullptr;
    }
    unsigned generation = BaseInfo(ci->baseChunkPtr)->generation;
    VisualMemo *memo = ci->visual;
    if (memo == nullptr) {
	memo = ci->visual = new VisualMemo{};
    } else if (memo->generation != generation) {
	*memo = VisualMemo{};
    }
    memo->generation = generation;
    return memo;
}

/*
 * The clusters of the chunk's drawn bytes where drawing puts them: byte
 * offsets in the chunk and layout x. False (and nothing) when the run's
 * drawing keeps logical order, so that plain measuring places it.
 */
bool FindVisualClusters(const ZqTextDispChunk *chunkPtr, std::vector<ZqCharCluster> &clusters)
{
    if (!InVisualOrder(chunkPtr)) {
	return false;
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    Tcl_Size count = DrawnCount(chunkPtr);
    if (InCells(chunkPtr, count)) {
	CellClusters(chunkPtr, count, clusters);
	return !clusters.empty();
    }
    DrawPlace place = PlaceOf(chunkPtr, chunkPtr->x, 0, count);
    ZqCharClustersInContext(ChunkFont(chunkPtr), place.string, place.length, place.first,
	    count, clusters);
    for (ZqCharCluster &c : clusters) {
	c.start = static_cast<int>(std::max<Tcl_Size>(0, c.start - place.first));
	c.end = static_cast<int>(std::min<Tcl_Size>(count, c.end - place.first));
	c.left += place.originX;
	c.right += place.originX;
    }
    return !clusters.empty();
}

/* Moves the layout x ranges (left, right) of items [first, last) by dx. */
template <typename Iterator>
void ShiftX(Iterator first, Iterator last, long long dx)
{
    for (; first != last; ++first) {
	first->left = ZqClampToInt(first->left + dx);
	first->right = ZqClampToInt(first->right + dx);
    }
}

/*
 * What find (true when the chunk is drawn in visual order) gives for the
 * chunk, appended to out: found once into kept, which holds it relative to
 * the chunk's x, so that a tab that moves the chunk needs nothing found again.
 */
template <typename Item, typename Find>
bool KeptAtChunkX(const ZqTextDispChunk *chunkPtr, bool &known, bool &visual,
	std::vector<Item> &kept, std::vector<Item> &out, Find find)
{
    if (!known) {
	known = true;
	visual = find(chunkPtr, kept);
	ShiftX(kept.begin(), kept.end(), -static_cast<long long>(chunkPtr->x));
    }
    std::size_t first = out.size();
    out.insert(out.end(), kept.begin(), kept.end());
    ShiftX(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), chunkPtr->x);
    return visual;
}

/*
 * The clusters of the chunk's drawn bytes where drawing puts them
 * (FindVisualClusters), found once for a chunk of a complete run.
 */
bool VisualClusters(const ZqTextDispChunk *chunkPtr, std::vector<ZqCharCluster> &clusters)
{
    clusters.clear();
    if (!ZqTextIsCharChunk(chunkPtr)) {
	return false;
    }
    VisualMemo *memo = KeptVisual(chunkPtr);
    if (memo == nullptr) {
	return FindVisualClusters(chunkPtr, clusters);
    }
    return KeptAtChunkX(chunkPtr, memo->clustersKnown, memo->visual, memo->clusters, clusters,
	    FindVisualClusters);
}

/*
 * The clusters of the chunk's drawn bytes where drawing puts them, as
 * VisualClusters, but perhaps only those that cover some of its bytes
 * [from, to): for a chunk in cells, its other cells are not placed unless
 * they were before.
 */
bool VisualClustersAt(const ZqTextDispChunk *chunkPtr, Tcl_Size from, Tcl_Size to,
	std::vector<ZqCharCluster> &clusters)
{
    VisualMemo *memo = ZqTextIsCharChunk(chunkPtr) ? KeptVisual(chunkPtr) : nullptr;
    if (memo == nullptr || memo->clustersKnown || !InVisualOrder(chunkPtr)) {
	return VisualClusters(chunkPtr, clusters);
    }
    Tcl_Size count = DrawnCount(chunkPtr);
    if (!InCells(chunkPtr, count)) {
	return VisualClusters(chunkPtr, clusters);
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    clusters.clear();
    CellClusters(chunkPtr, count, clusters, from, to);
    return !clusters.empty();
}

/*
 * The layout x ranges the chunk's drawn characters cover, left to right,
 * when its run is drawn in visual order; false for logical order.
 */
bool FindVisualSpans(const ZqTextDispChunk *chunkPtr, std::vector<ZqTextSpan> &spans)
{
    thread_local std::vector<ZqCharCluster> clusters;
    if (!VisualClusters(chunkPtr, clusters)) {
	return false;
    }
    std::sort(clusters.begin(), clusters.end(),
	    [](const ZqCharCluster &a, const ZqCharCluster &b) { return a.left < b.left; });
    size_t first = spans.size();
    for (const ZqCharCluster &c : clusters) {
	if (spans.size() > first && c.left <= spans.back().right) {
	    spans.back().right = std::max(spans.back().right, c.right);
	} else {
	    spans.push_back({c.left, c.right});
	}
    }
    return true;
}

/* VisualSpans, found once for a chunk of a complete run. */
bool VisualSpans(const ZqTextDispChunk *chunkPtr, std::vector<ZqTextSpan> &spans)
{
    VisualMemo *memo = ZqTextIsCharChunk(chunkPtr) ? KeptVisual(chunkPtr) : nullptr;
    if (memo == nullptr) {
	return FindVisualSpans(chunkPtr, spans);
    }
    return KeptAtChunkX(chunkPtr, memo->spansKnown, memo->spansVisual, memo->spans, spans,
	    FindVisualSpans);
}

/* An underline of the font's offset and thickness under width pixels from x. */
void LineUnder(Display *display, Drawable dst, GC gc, Zq_Font font, int x, int width,
	int baseY)
{
    const auto *fontPtr = reinterpret_cast<const ZqFont *>(font);
    if (width > 0 && fontPtr->underlineThickness > 0) {
	XFillRectangle(display, dst, gc, x, baseY + fontPtr->underlineOffset,
		static_cast<unsigned>(width), static_cast<unsigned>(fontPtr->underlineThickness));
    }
}

/*
 * Whether the chunk at window x starts so far right of the text area that
 * none of its letters can reach into it (the chunks laid out right of the
 * view of a long unwrapped line): a letter's ink reaches left of where the
 * letter starts by less than the font's line space.
 */
bool RightOfView(const ZqText *textPtr, const ZqTextDispChunk *chunkPtr, int x)
{
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(ChunkFont(chunkPtr), &fm);
    return textPtr->dInfoPtr != nullptr
	    && static_cast<long long>(x) >= static_cast<long long>(textPtr->dInfoPtr->maxX)
		    + std::max(fm.linespace, 0);
}

/*
 * Draws the lines under or through the chunk's letters (baseline baseY,
 * the chunk drawn at window x) where drawing put them, when its run is in
 * visual order; false when it is not.
 */
bool DrawVisualLines(const ZqTextDispChunk *chunkPtr, int x, int baseY, Display *display,
	Drawable dst)
{
    const ZqTextStyle *stylePtr = chunkPtr->stylePtr;
    const ZqTextStyleValues *sv = stylePtr->sValuePtr;
    thread_local std::vector<ZqTextSpan> spans;
    spans.clear();
    if (!VisualSpans(chunkPtr, spans)) {
	return false;
    }
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(sv->tkfont, &fm);
    int overY = baseY - fm.descent - (3 * fm.ascent) / 10;
    for (const ZqTextSpan &span : spans) {
	int left = x + span.left - chunkPtr->x;
	if (sv->underline) {
	    LineUnder(display, dst, stylePtr->ulGC, sv->tkfont, left, span.right - span.left, baseY);
	}
	if (sv->overstrike) {
	    LineUnder(display, dst, stylePtr->ovGC, sv->tkfont, left, span.right - span.left, overY);
	}
    }
    return true;
}

/*
 * For a chunk of a run in cells of its line, the layout x range [*loPtr,
 * *hiPtr) that its letters are drawn in: the cells that hold its drawn
 * bytes, which their letters fill, and a line space either side for ink
 * that reaches past a letter's advance. False for other chunks.
 */
bool FindCellsSpan(const ZqTextDispChunk *chunkPtr, long long *loPtr, long long *hiPtr)
{
    RunText run;
    Tcl_Size count = DrawnCount(chunkPtr);
    if (!RunInCells(chunkPtr) || count <= 0 || !RunTextOf(chunkPtr, &run)) {
	return false;
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    ZqShapeAllScope shapeAll(true);
    Zq_Font font = ChunkFont(chunkPtr);
    Tcl_Size first = Info(chunkPtr)->baseOffset, end = first + count;
    Cell a = ChunkCellHolding(chunkPtr, run, first), b = ChunkCellHolding(chunkPtr, run, end - 1);
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(font, &fm);
    long long slack = std::max(0, fm.linespace);
    *loPtr = chunkPtr->x - slack - CellWidth(run, font, a, a.start, first);
    *hiPtr = static_cast<long long>(chunkPtr->x) + chunkPtr->width + slack
	    + CellWidth(run, font, b, end, b.end);
    return true;
}

/* CellsSpan, found once for a chunk of a complete run. */
bool CellsSpan(const ZqTextDispChunk *chunkPtr, long long *loPtr, long long *hiPtr)
{
    VisualMemo *memo = KeptVisual(chunkPtr);
    if (memo == nullptr) {
	return FindCellsSpan(chunkPtr, loPtr, hiPtr);
    }
    if (!memo->cellsSpanKnown) {
	memo->cellsSpanKnown = true;
	memo->inCells = FindCellsSpan(chunkPtr, &memo->lo, &memo->hi);
	memo->lo -= chunkPtr->x;
	memo->hi -= chunkPtr->x;
    }
    *loPtr = memo->lo + chunkPtr->x;
    *hiPtr = memo->hi + chunkPtr->x;
    return memo->inCells;
}

/*
 * Whether no letter of a chunk in cells, drawn at window x, can reach into
 * the text area: in a run in cells of its line, its cells lie outside;
 * else its cells reach at most a cell and a half of bytes past its ends,
 * each letter less wide than two line spaces.
 */
bool CellsOutside(const ZqText *textPtr, const ZqTextDispChunk *chunkPtr, long long x)
{
    long long lo, hi;
    if (CellsSpan(chunkPtr, &lo, &hi)) {
	return x + hi - chunkPtr->x <= 0 || x + lo - chunkPtr->x >= textPtr->dInfoPtr->maxX;
    }
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(ChunkFont(chunkPtr), &fm);
    long long reach = (kCellMax + kCellMargin + kContextMargin) * 2LL * std::max(0, fm.linespace);
    return x + chunkPtr->width + reach <= 0 || x - reach >= textPtr->dInfoPtr->maxX;
}

/*
 * Whether nothing of the chunk drawn at window x can show: its box lies
 * outside the text area and, when its run is drawn whole in visual order
 * (its letters may then land anywhere in the run's box), so does the run's
 * box, widened by two line spaces for ink and the run's shaping.
 */
bool DrawsOutside(const ZqText *textPtr, const ZqTextDispChunk *chunkPtr, int x)
{
    if (static_cast<long long>(x) + chunkPtr->width > 0 && !RightOfView(textPtr, chunkPtr, x)) {
	return false;
    }
    const ZqTextDispChunk *basePtr = Info(chunkPtr)->baseChunkPtr;
    int runWidth = BaseInfo(basePtr)->width;
    if (runWidth >= 0 && textPtr->dInfoPtr != nullptr) {
	Zq_FontMetrics fm;
	Zq_GetFontMetrics(ChunkFont(chunkPtr), &fm);
	long long margin = 2LL * std::max(fm.linespace, 0);
	long long runX = static_cast<long long>(x) + basePtr->x - chunkPtr->x;
	if (runX + runWidth + margin <= 0 || runX - margin >= textPtr->dInfoPtr->maxX) {
	    return true;
	}
    }
    return !InVisualOrder(chunkPtr);
}

void DrawCharChunk(ZqText *textPtr, ZqTextDispChunk *chunkPtr, int x, int y, int,
	int baseline, Display *display, Drawable dst, int)
{
    const ZqTextStyle *stylePtr = chunkPtr->stylePtr;
    const ZqTextStyleValues *sv = stylePtr->sValuePtr;
    CharInfo *ci = Info(chunkPtr);
    const char *string;
    Tcl_Size length;
    if (sv->elide || stylePtr->fgGC == nullptr || !RunString(chunkPtr, &string, &length)) {
	return;
    }
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    int baseY = y + baseline - sv->offset;
    Tcl_Size drawn = DrawnCount(chunkPtr);
    bool grid = RunInCells(chunkPtr);
    if ((grid || InCells(chunkPtr, drawn)) && drawn > 0 && textPtr->dInfoPtr != nullptr) {
	/*
	 * Letters of a chunk in cells may be drawn outside its box, so it is
	 * placed from where its box lies even when that is wholly outside
	 * the window (x gives the same place, cut to an int).
	 */
	const ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
	long long boxX = static_cast<long long>(dInfoPtr->x) + chunkPtr->x - dInfoPtr->curXPixelOffset;
	if (!CellsOutside(textPtr, chunkPtr, boxX)) {
	    DrawCells(textPtr, chunkPtr, drawn, boxX, baseY, grid, display, dst);
	    if (!grid && (sv->underline || sv->overstrike)) {
		(void)DrawVisualLines(chunkPtr, ZqClampToInt(boxX), baseY, display, dst);
	    }
	}
	return;
    }
    if (DrawsOutside(textPtr, chunkPtr, x)) {
	return;
    }
    Tcl_Size skip = 0;
    if (x < 0 && !InVisualOrder(chunkPtr)) {
	/* Bytes wholly left of the window; in visual order they may show. */
	int reached;
	skip = MeasureCharRun(chunkPtr, 0, ci->numBytes, x, 0, &reached);
    }
    Tcl_Size count = ci->numBytes - skip;
    if (count > 0 && string[ci->baseOffset + ci->numBytes - 1] == '\t') {
	count--;
    }
    if (count <= 0) {
	return;
    }
    DrawPlace place = DrawPlaceOf(chunkPtr, x, skip, count);
    ShapedAsLaidOut shaped(ci, place.string, place.length);
    Zq_DrawCharsInContext(display, dst, stylePtr->fgGC, sv->tkfont, place.string, place.length,
	    place.first, count, place.originX, baseY);
    if ((sv->underline || sv->overstrike) && skip == 0
	    && DrawVisualLines(chunkPtr, x, baseY, display, dst)) {
	return;
    }
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(sv->tkfont, &fm);
    int overY = baseY - fm.descent - (3 * fm.ascent) / 10;
    if (sv->underline) {
	Zq_UnderlineCharsInContext(display, dst, stylePtr->ulGC, sv->tkfont, place.string,
		place.length, place.originX, baseY, place.first, place.first + count);
    }
    if (sv->overstrike) {
	Zq_UnderlineCharsInContext(display, dst, stylePtr->ovGC, sv->tkfont, place.string,
		place.length, place.originX, overY, place.first, place.first + count);
    }
}

void ForgetCharChunk(ZqText *, ZqTextDispChunk *chunkPtr)
{
    CharInfo *ci = Info(chunkPtr);
    if (ci == nullptr) {
	return;
    }
    if (ci->baseChunkPtr == chunkPtr) {
	if (currentBase == chunkPtr) {
	    currentBase = nullptr;
	}
	/*
	 * The chunks of a run follow its base chunk, other chunks (marks,
	 * elided text) perhaps among them; the first character chunk of
	 * another run ends it, so a line of many runs is not walked once per
	 * run.
	 */
	for (ZqTextDispChunk *p = chunkPtr->nextPtr; p != nullptr; p = p->nextPtr) {
	    if (!ZqTextIsCharChunk(p) || p->clientData == nullptr) {
		continue;
	    }
	    if (Info(p)->baseChunkPtr != chunkPtr) {
		break;
	    }
	    Info(p)->baseChunkPtr = nullptr;
	    Info(p)->chars = nullptr;
	}
	FreeRunString(BaseInfo(chunkPtr));
    } else if (ci->baseChunkPtr != nullptr) {
	BaseCharInfo *bci = BaseInfo(ci->baseChunkPtr);
	if (Tcl_DStringLength(&bci->baseChars) > ci->baseOffset) {
	    Tcl_DStringSetLength(&bci->baseChars, ci->baseOffset);
	}
	bci->tail = 0;
	bci->width = -1;
	bci->generation++;
	/* Back to before the earliest chunk taken out: the line is cut back there. */
	if (ci->before.chunks < bci->soFar.chunks) {
	    bci->soFar = ci->before;
	}
	currentBase = ci->baseChunkPtr;
    }
    ForgetVisual(ci);
    Tcl_Free(ci);
    chunkPtr->clientData = nullptr;
}

/* How far x lies from the cluster's box: 0 inside it. */
long long ClusterDistance(const ZqCharCluster &c, int x)
{
    return x < c.left ? static_cast<long long>(c.left) - x
		      : (x >= c.right ? static_cast<long long>(x) - c.right + 1 : 0);
}

/* The first byte of the cluster nearest x, the first in the text of those as near. */
Tcl_Size ClusterAt(const std::vector<ZqCharCluster> &clusters, int x)
{
    const ZqCharCluster *best = &clusters.front();
    long long bestDistance = LLONG_MAX;
    for (const ZqCharCluster &c : clusters) {
	long long distance = ClusterDistance(c, x);
	if (distance < bestDistance || (distance == bestDistance && c.start < best->start)) {
	    best = &c;
	    bestDistance = distance;
	}
    }
    return best->start;
}

Tcl_Size CharChunkPointToByte(ZqTextDispChunk *chunkPtr, int x)
{
    thread_local std::vector<ZqCharCluster> clusters;
    if (VisualClusters(chunkPtr, clusters)) {
	return std::min<Tcl_Size>(ClusterAt(clusters, x), std::max<Tcl_Size>(0, chunkPtr->numBytes - 1));
    }
    CharInfo *ci = Info(chunkPtr);
    if (ci != nullptr && ci->rtl) {
	x = 2 * chunkPtr->x + chunkPtr->width - x;
    }
    int reached;
    return MeasureCharRun(chunkPtr, 0, chunkPtr->numBytes - 1, chunkPtr->x, x, &reached);
}

/*
 * The box of bytes [byte, charEnd) where drawing placed them, for a run
 * drawn in visual order; false for a run in logical order.
 */
bool VisualByteBox(const ZqTextDispChunk *chunkPtr, Tcl_Size byte, Tcl_Size charEnd,
	int *xPtr, int *widthPtr)
{
    thread_local std::vector<ZqCharCluster> clusters;
    if (!VisualClustersAt(chunkPtr, byte, charEnd, clusters)) {
	return false;
    }
    int left = INT_MAX, right = INT_MIN;
    for (const ZqCharCluster &c : clusters) {
	if (c.end > byte && c.start < charEnd) {
	    left = std::min(left, c.left);
	    right = std::max(right, c.right);
	}
    }
    if (left > right) {
	return false;
    }
    *xPtr = left;
    *widthPtr = std::max(1, right - left);
    return true;
}

/*
 * For a run that a walk opened inside it (textPtr's layout): finds once
 * where the run starts in its line, so that its left and its first letter
 * with a strong direction are those of the run laid out from its start,
 * whichever place the walk started at. Left as it is when not found.
 */
void ResolveRunStart(ZqText *textPtr, const ZqTextDispChunk *baseChunkPtr)
{
    BaseCharInfo *bci = BaseInfo(baseChunkPtr);
    const ZqTextLine *linePtr = bci->walkLine;
    bci->walkLine = nullptr;
    Tcl_Size start;
    int x;
    if (linePtr == nullptr || textPtr == nullptr
	    || !ZqTextWideRunStart(textPtr, linePtr, bci->walkByte, &start, &x)) {
	return;
    }
    bci->startBefore = static_cast<long long>(baseChunkPtr->x) - x;
    Tcl_Size stringStart = bci->walkByte - bci->ci.baseOffset;
    /*
     * The line's bytes from the run's start are all the run's text: a run
     * of an unwrapped line, and the prefix it opens with, end at every
     * toggle of a tag that may elide text, so no hidden letter lies here.
     */
    int rtl;
    if (start < stringStart && LineFirstStrongFrom(linePtr, start, &rtl, stringStart) >= 0) {
	/* A letter before the run's string: before every byte of it. */
	bci->strongAt = 1;
	bci->strongRtl = rtl;
    }
}

/*
 * Whether the run's bytes before end read right to left, as the flag of a
 * chunk holding all of them would: by their first letter with a strong
 * direction. The run is searched for it once.
 */
bool RunRightToLeftBefore(const CharInfo *ci, Tcl_Size end)
{
    BaseCharInfo *bci = BaseInfo(ci->baseChunkPtr);
    const char *string = Tcl_DStringValue(&bci->baseChars);
    Tcl_Size length = Tcl_DStringLength(&bci->baseChars);
    while (bci->strongAt == 0 && bci->strongScanned < length) {
	int c;
	Tcl_Size n = Tcl_UtfToUniChar(string + bci->strongScanned, &c);
	int dir = StrongOf(c);
	if (dir >= 0) {
	    bci->strongAt = bci->strongScanned + 1;
	    bci->strongRtl = dir == 1;
	}
	bci->strongScanned += n;
    }
    return bci->strongAt != 0 && bci->strongRtl && bci->strongAt - 1 < end;
}

/*
 * The layout x where the chunk's run starts in its line, whichever chunk a
 * layout in part opened it with.
 */
long long RunLeft(const CharInfo *ci)
{
    /* ResolveRunStart ran. */
    return static_cast<long long>(ci->baseChunkPtr->x) - BaseInfo(ci->baseChunkPtr)->startBefore;
}

/*
 * The box of the tab at byte that ends the chunk and its run: where the
 * text before it ends when the run reads left to right; else the room the
 * tab takes right of the run's left (as the run's text, read right to left,
 * ends at its left): the same wherever marks and layouts in part cut the
 * run into chunks.
 */
void TabBox(ZqText *textPtr, const ZqTextDispChunk *chunkPtr, Tcl_Size byte, int *xPtr,
	int *widthPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    ResolveRunStart(textPtr, ci->baseChunkPtr);
    int startX;
    MeasureCharRun(chunkPtr, 0, byte, chunkPtr->x, -1, &startX);
    *widthPtr = 1;
    if (!RunRightToLeftBefore(ci, ci->baseOffset + byte)) {
	*xPtr = startX;
	return;
    }
    long long room = static_cast<long long>(chunkPtr->x) + chunkPtr->width - startX;
    *xPtr = ZqClampToInt(RunLeft(ci) + room);
}

/*
 * The box of the chunk's bytes at or past the drawn ones (its newline):
 * where the run ends in the direction its text reads, the same wherever
 * marks and tags cut the run into chunks.
 */
void PastDrawnBox(ZqText *textPtr, const ZqTextDispChunk *chunkPtr, int *xPtr, int *widthPtr)
{
    const CharInfo *ci = Info(chunkPtr);
    ResolveRunStart(textPtr, ci->baseChunkPtr);
    Tcl_Size runDrawn = ci->baseOffset + ci->numBytes;
    int endX;
    MeasureCharRun(chunkPtr, 0, ci->numBytes, chunkPtr->x, -1, &endX);
    if (RunRightToLeftBefore(ci, runDrawn)) {
	*xPtr = ZqClampToInt(RunLeft(ci));
	*widthPtr = 0;
    } else {
	*xPtr = endX;
	*widthPtr = chunkPtr->x + chunkPtr->width - endX;
    }
    if (*widthPtr == 0 && runDrawn > 0) {
	*widthPtr = 1;
    }
}

void CharChunkByteBox(ZqText *textPtr, ZqTextDispChunk *chunkPtr, Tcl_Size byte, int y, int,
	int baseline, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
{
    CharInfo *ci = Info(chunkPtr);
    Tcl_Size drawn = ci ? ci->numBytes : 0;
    byte = std::min(byte, drawn);
    *yPtr = y + baseline - chunkPtr->minAscent;
    *heightPtr = chunkPtr->minAscent + chunkPtr->minDescent;
    int right = chunkPtr->x + chunkPtr->width;
    Tcl_Size charEnd = byte;
    if (byte < drawn) {
	const char *string;
	Tcl_Size length;
	if (RunString(chunkPtr, &string, &length)) {
	    charEnd = byte + Tcl_UtfNext(string + ci->baseOffset + byte)
		    - (string + ci->baseOffset + byte);
	}
	charEnd = std::min(charEnd, drawn);
    }
    if (byte < drawn && VisualByteBox(chunkPtr, byte, charEnd, xPtr, widthPtr)) {
	return;
    }
    if (byte == drawn - 1 && ci->baseChunkPtr != nullptr && ci->chars != nullptr
	    && ci->chars[byte] == '\t') {
	TabBox(textPtr, chunkPtr, byte, xPtr, widthPtr);
	return;
    }
    if (byte >= drawn && ci != nullptr && ci->baseChunkPtr != nullptr) {
	PastDrawnBox(textPtr, chunkPtr, xPtr, widthPtr);
	return;
    }
    int startX;
    MeasureCharRun(chunkPtr, 0, byte, chunkPtr->x, -1, &startX);
    if (ci != nullptr && ci->rtl) {
	int endX;
	MeasureCharRun(chunkPtr, 0, charEnd, chunkPtr->x, -1, &endX);
	*xPtr = std::max(chunkPtr->x, 2 * chunkPtr->x + chunkPtr->width - endX);
	*widthPtr = std::min(endX - startX, right - *xPtr);
    } else {
	*xPtr = startX;
	if (byte >= drawn) {
	    *widthPtr = right - startX;
	} else {
	    int endX;
	    MeasureCharRun(chunkPtr, byte, charEnd, startX, -1, &endX);
	    *widthPtr = std::min(endX, right) - startX;
	}
    }
    if (*widthPtr == 0 && drawn > 0) {
	*widthPtr = 1;
    }
}

} // namespace

Tcl_Size ZqTextEditReachFor(Tcl_Size longest)
{
    return std::min(kZqTextEditReach, longest + (kZqTextEditReach - kCellMax));
}

void ZqTextStartNotingCells()
{
    longestCell = 0;
}

Tcl_Size ZqTextLongestCellNoted()
{
    return longestCell;
}

/*
 * MeasureCharRun for a run in cells of its line: bytes [first, last) of the
 * run string, each cell's part measured in the cell's context.
 */
static Tcl_Size MeasureInCells(const ZqTextDispChunk *chunkPtr, Tcl_Size first, Tcl_Size last,
	int startX, int maxX, int *nextXPtr)
{
    RunText run;
    *nextXPtr = startX;
    if (!RunTextOf(chunkPtr, &run)) {
	return 0;
    }
    ZqShapeAllScope shapeAll(RunInCells(chunkPtr));
    Zq_Font font = ChunkFont(chunkPtr);
    Tcl_Size pos = first;
    Cell cell = CellHolding(run, first);
    int x = startX;
    while (pos < last && run.string[pos] != '\n') {
	if (run.string[pos] == '\t') {
	    pos++;
	    continue;
	}
	while (cell.end <= pos && cell.end < run.length) {
	    cell = CellAfter(run, cell);
	}
	Tcl_Size to = TabOrNewline(run.string, pos, std::min(last, std::max(cell.end, pos + 1)));
	int width = 0;
	Tcl_Size fit = CellMeasure(run, font, cell, pos, to,
		maxX < 0 ? -1 : std::max(0, maxX - x), &width);
	x = ZqSatAdd(x, width);
	pos += fit;
	if (pos < to) {
	    break;
	}
    }
    *nextXPtr = x;
    return pos > first ? std::min(pos, last) - first : 0;
}

/* --- Visual placement ---------------------------------------------------------- */

/*
 * Drawing shapes a run of chunks as one string, so a run holding
 * right-to-left text shows its characters in visual order, not in the
 * order of the chunks' logical boxes. What shows or picks a character
 * (backgrounds, the cursor, boxes, clicks) asks these where it was drawn.
 */

/*
 * Whether the characters of a chunk of a long run lie wholly outside the
 * layout x range [left, right): in a run in cells of its line, outside its
 * cells; else a long run is drawn chunk by chunk, in
 * cells that reach at most a cell and a half of bytes past the chunk's
 * ends (or, in logical order, from the chunk's x), each letter less wide
 * than two line spaces.
 */
static bool LongRunChunkOutside(const ZqTextDispChunk *chunkPtr, int left, int right)
{
    const char *string;
    Tcl_Size length;
    long long lo, hi;
    if (CellsSpan(chunkPtr, &lo, &hi)) {
	return lo >= right || hi <= left;
    }
    if (!RunString(chunkPtr, &string, &length) || length <= kWholeContext) {
	return false;
    }
    Zq_FontMetrics fm;
    Zq_GetFontMetrics(ChunkFont(chunkPtr), &fm);
    long long reach = (kCellMax + kCellMargin + kContextMargin) * 2LL * std::max(0, fm.linespace);
    return chunkPtr->x - reach >= right
	    || chunkPtr->x + static_cast<long long>(chunkPtr->width) + reach <= left;
}

bool ZqTextCaretX(const ZqTextDispChunk *chunkPtr, Tcl_Size byte, int *xPtr)
{
    thread_local std::vector<ZqCharCluster> clusters;
    if (!VisualClustersAt(chunkPtr, byte, byte + 1, clusters)) {
	return false;
    }
    for (const ZqCharCluster &c : clusters) {
	if (c.start <= byte && byte < c.end) {
	    *xPtr = c.rightToLeft ? c.right : c.left;
	    return true;
	}
    }
    return false;
}

ZqTextDispChunk *ZqTextVisualChunkAt(ZqTextDispChunk *chunkPtr, int x)
{
    thread_local std::vector<ZqCharCluster> clusters;
    if (!VisualClusters(chunkPtr, clusters)) {
	return chunkPtr;
    }
    /*
     * Where no letter lies under x, the chunk with the letter nearest it (the
     * first in the text of those as near), whichever chunk's box holds x:
     * marks and the edges of a layout in part cut the run anywhere.
     */
    ZqTextDispChunk *basePtr = Info(chunkPtr)->baseChunkPtr, *nearest = chunkPtr;
    long long nearestDistance = LLONG_MAX;
    for (ZqTextDispChunk *p = basePtr; p != nullptr; p = p->nextPtr) {
	if (!ZqTextIsCharChunk(p) || Info(p) == nullptr) {
	    continue;
	}
	if (Info(p)->baseChunkPtr != basePtr) {
	    break; /* the run is over */
	}
	if (LongRunChunkOutside(p, x, x + 1) || !VisualClusters(p, clusters)) {
	    continue;
	}
	for (const ZqCharCluster &c : clusters) {
	    long long distance = ClusterDistance(c, x);
	    if (distance == 0) {
		return p;
	    }
	    if (distance < nearestDistance) {
		nearest = p;
		nearestDistance = distance;
	    }
	}
    }
    return nearest;
}

void ZqTextChunkSpans(const ZqTextDispChunk *chunkPtr, int visibleLeft, int visibleRight,
	std::vector<ZqTextSpan> &spans)
{
    int right = chunkPtr->x + chunkPtr->width;
    size_t first = spans.size();
    if ((ZqTextIsCharChunk(chunkPtr) && LongRunChunkOutside(chunkPtr, visibleLeft, visibleRight))
	    || !VisualSpans(chunkPtr, spans)) {
	spans.push_back({chunkPtr->x, right});
	return;
    }
    int glyphs = 0;
    for (size_t i = first; i < spans.size(); i++) {
	glyphs += spans[i].right - spans[i].left;
    }
    /* What the chunk has beyond its glyphs (a tab, room to the wrap limit). */
    if (chunkPtr->x + glyphs < right) {
	spans.push_back({chunkPtr->x + glyphs, right});
    }
}

bool ZqTextRunDrawnRight(const ZqTextDispChunk *chunkPtr, int *rightPtr)
{
    const CharInfo *ci = ZqTextIsCharChunk(chunkPtr) ? Info(chunkPtr) : nullptr;
    if (ci == nullptr || ci->baseChunkPtr == nullptr || BaseInfo(ci->baseChunkPtr)->inOrder
	    || !InVisualOrder(chunkPtr) || RunInCells(chunkPtr)) {
	return false;
    }
    Tcl_Size count = DrawnCount(chunkPtr);
    ZqBidiBaseScope direction(RunBase(chunkPtr));
    /*
     * A run this short is drawn as one string from where its shaped text
     * starts (PlaceOf), its glyphs side by side in visual order: it ends
     * their advances right of there. Measured whole, the string is shaped
     * as drawing shapes it, which then finds it shaped.
     */
    DrawPlace place = PlaceOf(chunkPtr, chunkPtr->x, 0, count);
    int width = 0;
    Zq_MeasureCharsInContext(ChunkFont(chunkPtr), place.string, place.length, 0,
	    place.first + count, -1, 0, &width);
    *rightPtr = ZqClampToInt(static_cast<long long>(place.originX) + width);
    return true;
}

Tcl_Size ZqTextLastClusterStart(const ZqTextDispChunk *chunkPtr)
{
    const char *string;
    Tcl_Size length;
    Tcl_Size count = DrawnCount(chunkPtr);
    if (count <= 0 || !RunString(chunkPtr, &string, &length)) {
	return 0;
    }
    Tcl_Size first = Info(chunkPtr)->baseOffset;
    return CutAtOrBefore(string, first + count - 1) - first;
}

bool ZqTextBoxEndsLineText(const ZqTextDispChunk *chunkPtr, int x, int width)
{
    const CharInfo *ci = ZqTextIsCharChunk(chunkPtr) ? Info(chunkPtr) : nullptr;
    if (ci == nullptr || ci->baseChunkPtr == nullptr || BaseInfo(ci->baseChunkPtr)->inOrder) {
	return true;
    }
    return static_cast<long long>(x) + width
	    >= static_cast<long long>(chunkPtr->x) + chunkPtr->width;
}

/* --- Tabs ---------------------------------------------------------------------- */

/* Eight widths of "0" in the widget's font: the default tab distance. */
static int DefaultTabWidth(ZqText *textPtr)
{
    int zero = Zq_TextWidth(textPtr->tkfont, "0", 1);
    return zero > 0 ? 8 * zero : 1;
}

static int SpaceWidth(ZqText *textPtr)
{
    return Zq_TextWidth(textPtr->tkfont, " ", 1);
}

/* A stop position in pixels, bounded so that far stops stay in range. */
static int BoundedStop(double pixels)
{
    constexpr double kFar = INT_MAX / 4;
    return static_cast<int>(std::clamp(pixels, -kFar, kFar));
}

/* The stop and alignment of tab number index of an array with stops. */
static int ArrayStop(const ZqTextTabArray *tabs, Tcl_Size index, int *alignPtr)
{
    Tcl_Size n = tabs->numTabs;
    if (index < n) {
	*alignPtr = tabs->tabs[index].alignment;
	return BoundedStop(tabs->tabs[index].location);
    }
    *alignPtr = tabs->tabs[n - 1].alignment;
    return BoundedStop(static_cast<double>(index - n + 1) * tabs->tabIncrement
	    + tabs->lastTab + 0.5);
}

static bool HasStops(const ZqTextTabArray *tabs)
{
    return tabs != nullptr && tabs->numTabs > 0;
}

/*
 * For word-processor tabs past the last stop of the array: the first tab
 * index whose stop lies right of x, found by arithmetic instead of stop by
 * stop (stops may be a fraction of a pixel apart).
 */
static Tcl_Size FirstStopIndexRightOf(const ZqTextTabArray *tabs, Tcl_Size index, int x)
{
    Tcl_Size n = tabs->numTabs;
    if (index < n || tabs->tabIncrement <= 0) {
	return index;
    }
    double steps = std::ceil((x + 0.5 - tabs->lastTab) / tabs->tabIncrement);
    steps = std::clamp(steps - 1, 0.0, 4503599627370496.0);
    return std::max(index, n - 1 + static_cast<Tcl_Size>(steps));
}

ZqTextTabMetrics ZqTextTabMetricsOf(ZqText *textPtr)
{
    return {DefaultTabWidth(textPtr), SpaceWidth(textPtr), textPtr->tabStyle};
}

/* Advances the tab state to the stop of a tab that ends at x; returns the stop and its alignment. */
static int NextStop(const ZqTextTabMetrics &m, ZqTextTabState *tabPtr, int x, int *alignPtr)
{
    int width = m.tabWidth;
    int stop;
    *alignPtr = ZQ_TEXT_TAB_LEFT;
    bool wordProcessor = tabPtr->tabStyle == ZQ_TEXT_TABSTYLE_WORDPROCESSOR;
    if (wordProcessor && !HasStops(tabPtr->tabArrayPtr)) {
	tabPtr->tabIndex = std::max<Tcl_Size>(tabPtr->tabIndex, x / width - 1);
    }
    for (;;) {
	tabPtr->tabIndex++;
	if (HasStops(tabPtr->tabArrayPtr)) {
	    if (wordProcessor) {
		tabPtr->tabIndex = FirstStopIndexRightOf(tabPtr->tabArrayPtr,
			tabPtr->tabIndex, x);
	    }
	    stop = ArrayStop(tabPtr->tabArrayPtr, tabPtr->tabIndex, alignPtr);
	} else {
	    stop = BoundedStop(static_cast<double>(tabPtr->tabIndex + 1) * width);
	    *alignPtr = ZQ_TEXT_TAB_LEFT;
	}
	if (!wordProcessor || stop > x) {
	    return stop;
	}
    }
}

int ZqTextChooseTab(const ZqTextTabMetrics &m, ZqTextTabState *tabPtr, int x, int maxX)
{
    int align;
    int stop = NextStop(m, tabPtr, x, &align);
    int size;
    if (align == ZQ_TEXT_TAB_RIGHT) {
	size = 0;
    } else if (align == ZQ_TEXT_TAB_CENTER) {
	if (maxX < 0 || maxX - stop >= stop - x) {
	    size = 0;
	} else {
	    size = maxX - x - 2 * (maxX - stop);
	}
    } else {
	size = std::max(0, stop - x);
    }
    return std::max(size, m.spaceWidth);
}

/*
 * The stop of the chosen tab, where the text after it starts at x0 before
 * the tab is settled, and its alignment.
 */
static int SettledStop(const ZqTextTabMetrics &m, const ZqTextTabState *tabPtr, int x0,
	int *alignPtr)
{
    int width = m.tabWidth;
    *alignPtr = ZQ_TEXT_TAB_LEFT;
    if (HasStops(tabPtr->tabArrayPtr)) {
	return ArrayStop(tabPtr->tabArrayPtr, tabPtr->tabIndex, alignPtr);
    }
    if (m.widgetTabStyle == ZQ_TEXT_TABSTYLE_WORDPROCESSOR) {
	return ((x0 + width) / width) * width;
    }
    return BoundedStop(static_cast<double>(tabPtr->tabIndex + 1) * width);
}

int ZqTextLeftTabEnd(const ZqTextTabMetrics &m, const ZqTextTabState *tabPtr, int x)
{
    int align;
    int stop = SettledStop(m, tabPtr, x, &align);
    /* As SetTabStopShift moves the text after a left tab. */
    return x + std::max(stop - x, m.spaceWidth);
}

int ZqTextTabSlack(const ZqTextTabMetrics &m, const ZqTextTabState *tabPtr, int x)
{
    if (tabPtr->tabStyle == ZQ_TEXT_TABSTYLE_WORDPROCESSOR
	    || m.widgetTabStyle == ZQ_TEXT_TABSTYLE_WORDPROCESSOR || !ZqTextTabIsLeft(tabPtr)) {
	return -1;
    }
    int align;
    long long slack = static_cast<long long>(x) + m.spaceWidth
	    - SettledStop(m, tabPtr, x, &align);
    return slack < 0 ? -1 : ZqClampToInt(std::min<long long>(slack, kZqTextNoSlack - 1));
}

bool ZqTextSettleLeftTab(const ZqTextTabMetrics &m, ZqTextTabState *tabPtr, int x, int *endPtr)
{
    int align;
    NextStop(m, tabPtr, x, &align);
    if (!ZqTextTabIsLeft(tabPtr)) {
	return false;
    }
    *endPtr = ZqTextLeftTabEnd(m, tabPtr, x);
    return true;
}

bool ZqTextTabIsLeft(const ZqTextTabState *tabPtr)
{
    int align = ZQ_TEXT_TAB_LEFT;
    if (HasStops(tabPtr->tabArrayPtr)) {
	ArrayStop(tabPtr->tabArrayPtr, tabPtr->tabIndex, &align);
    }
    return align == ZQ_TEXT_TAB_LEFT;
}

/*
 * The x of the decimal point of the number after a numeric tab, or -1
 * when the chunks hold no number.
 */
static int DecimalPointX(ZqTextDispChunk *firstPtr)
{
    bool digitSeen = false;
    ZqTextDispChunk *pointChunk = nullptr;
    Tcl_Size pointByte = 0;
    for (ZqTextDispChunk *chunkPtr = firstPtr; chunkPtr; chunkPtr = chunkPtr->nextPtr) {
	if (!ZqTextIsCharChunk(chunkPtr) || Info(chunkPtr) == nullptr) {
	    continue;
	}
	const char *string;
	Tcl_Size length;
	if (!RunString(chunkPtr, &string, &length)) {
	    continue;
	}
	CharInfo *ci = Info(chunkPtr);
	const char *p = string + ci->baseOffset;
	for (Tcl_Size i = 0; i < ci->numBytes; i++) {
	    unsigned char c = static_cast<unsigned char>(p[i]);
	    if (c < 0x80 && std::isdigit(c)) {
		digitSeen = true;
	    } else if ((c == ',' || c == '.') && pointChunk == nullptr) {
		pointChunk = chunkPtr;
		pointByte = i;
	    } else if (digitSeen) {
		if (pointChunk == nullptr) {
		    pointChunk = chunkPtr;
		    pointByte = i;
		}
		goto found;
	    }
	}
    }
found:
    if (pointChunk == nullptr) {
	return -1;
    }
    int x;
    MeasureCharRun(pointChunk, 0, pointByte, pointChunk->x, -1, &x);
    return x;
}

int SetTabStopShift(ZqText *textPtr, const ZqTextTabState *tabPtr, ZqTextDispChunk *tabChunkPtr)
{
    ZqTextDispChunk *firstPtr = tabChunkPtr->nextPtr;
    if (firstPtr == nullptr) {
	return 0;
    }
    ZqTextTabMetrics m = ZqTextTabMetricsOf(textPtr);
    int x0 = firstPtr->x;
    int align;
    int stop = SettledStop(m, tabPtr, x0, &align);
    ZqTextDispChunk *lastPtr = firstPtr;
    while (lastPtr->nextPtr != nullptr) {
	lastPtr = lastPtr->nextPtr;
    }
    int w = lastPtr->x + lastPtr->width - x0;
    int shift;
    switch (align) {
    case ZQ_TEXT_TAB_RIGHT:
	shift = stop - w - x0;
	break;
    case ZQ_TEXT_TAB_CENTER:
	shift = stop - w / 2 - x0;
	break;
    case ZQ_TEXT_TAB_NUMERIC: {
	int pointX = DecimalPointX(firstPtr);
	shift = pointX < 0 ? stop - w - x0 : stop - pointX;
	break;
    }
    default:
	shift = stop - x0;
	break;
    }
    shift = std::max(shift, m.spaceWidth);
    for (ZqTextDispChunk *chunkPtr = firstPtr; chunkPtr; chunkPtr = chunkPtr->nextPtr) {
	chunkPtr->x += shift;
    }
    tabChunkPtr->width += shift;
    return shift;
}

/* --- Locales ------------------------------------------------------------------- */

Tcl_Obj *ZqTextLocaleAt(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    UpdateDisplayInfo(textPtr);
    ZqTextDLine *dlPtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, indexPtr);
    if (dlPtr != nullptr && ZqTextIndexCompare(&dlPtr->index, indexPtr) <= 0) {
	Tcl_Size offset = ZqTextIndexByteDistance(textPtr, &dlPtr->index, indexPtr);
	for (ZqTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr; chunkPtr = chunkPtr->nextPtr) {
	    if (offset < chunkPtr->numBytes) {
		const ZqLocaleCode &code = chunkPtr->stylePtr->sValuePtr->locale;
		if (code.bytes[0] == 0) {
		    return nullptr;
		}
		return ZqLocaleName(&code);
	    }
	    offset -= chunkPtr->numBytes;
	}
    }
    if (textPtr->locale.bytes[0] != 0) {
	return ZqLocaleName(&textPtr->locale);
    }
    return nullptr;
}
