/*
 * index_util.h --
 *
 *	Small helpers the index parser, the index arithmetic and the marks
 *	share: line sizes, segment kinds and the elision walk.
 */

#ifndef ZQ_TEXTWIDGET_INDEX_UTIL_H
#define ZQ_TEXTWIDGET_INDEX_UTIL_H

#include "text.h"

#include <cstdint>
#include <cstring>

/*
 * The size of the line last summed, remembered until any B-tree of the
 * thread next adds or removes bytes or lines: a long line is walked once,
 * not once for every index moved along it.
 */
struct ZqTextLineBytesMemo {
    const ZqTextLine *linePtr = nullptr;
    unsigned long long generation = 0;
    Tcl_Size bytes = 0;
};
inline thread_local unsigned long long zqTextLineGeneration = 1;
/* A few lines, so that walks crossing from one line to the next keep both. */
inline thread_local ZqTextLineBytesMemo zqTextLineBytesMemo[4];
inline thread_local unsigned zqTextLineBytesNext = 0;

/*
 * Held by every B-tree change that adds or removes bytes or lines; sizes
 * remembered before or during the change are forgotten when it ends.
 */
struct ZqTextLinesChanging {
    ZqTextLinesChanging() { zqTextLineGeneration++; }
    ~ZqTextLinesChanging() { zqTextLineGeneration++; }
    ZqTextLinesChanging(const ZqTextLinesChanging &) = delete;
    ZqTextLinesChanging &operator=(const ZqTextLinesChanging &) = delete;
};

/* The remembered size of the line, or -1 when it would have to be summed. */
inline Tcl_Size ZqTextLineBytesKnown(const ZqTextLine *linePtr)
{
    for (const ZqTextLineBytesMemo &memo : zqTextLineBytesMemo) {
	if (memo.linePtr == linePtr && memo.generation == zqTextLineGeneration) {
	    return memo.bytes;
	}
    }
    return -1;
}

/* Remembers the size of a line a change has just given it. */
inline void ZqTextRememberLineBytes(const ZqTextLine *linePtr, Tcl_Size bytes)
{
    zqTextLineBytesMemo[zqTextLineBytesNext++ % 4] = {linePtr, zqTextLineGeneration, bytes};
}

/* Bytes of a line: the sum of its segments' sizes. */
inline Tcl_Size ZqTextLineBytes(const ZqTextLine *linePtr)
{
    if (Tcl_Size known = ZqTextLineBytesKnown(linePtr); known >= 0) {
	return known;
    }
    Tcl_Size bytes = 0;
    for (const ZqTextSegment *segPtr = linePtr->segPtr; segPtr;
	    segPtr = segPtr->nextPtr) {
	bytes += segPtr->size;
    }
    ZqTextRememberLineBytes(linePtr, bytes);
    return bytes;
}

inline bool ZqSegIsMark(const ZqTextSegment *segPtr);

/*
 * Changes with every change of any line's segments, marks included (their
 * removal is not counted in stateEpoch).
 */
inline Tcl_Size ZqTextSegmentsEpoch(const ZqTextBTree *tree)
{
    return tree->stateEpoch + tree->markRemovals;
}

/*
 * A mark's remembered offset in its line: known while no change moved
 * bytes in any line since it was noted (adding or removing marks and
 * toggles moves none).
 */
inline bool ZqTextMarkOffsetKnown(const ZqTextSegment *markPtr, Tcl_Size *offsetPtr)
{
    if (!ZqSegIsMark(markPtr) || markPtr->body.mark.knownGeneration != zqTextLineGeneration) {
	return false;
    }
    *offsetPtr = markPtr->body.mark.knownOffset;
    return true;
}

inline void ZqTextRememberMarkOffset(ZqTextSegment *markPtr, Tcl_Size offset)
{
    markPtr->body.mark.knownOffset = offset;
    markPtr->body.mark.knownGeneration = zqTextLineGeneration;
}

inline void ZqTextForgetMarkOffset(ZqTextSegment *markPtr)
{
    markPtr->body.mark.knownGeneration = 0;
    markPtr->body.mark.staysEpoch = 0;
}

/* Whether the eight bytes from p are all ASCII. */
inline bool ZqTextAsciiWord(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return (word & 0x8080808080808080ull) == 0;
}

/*
 * Characters among the bytes: ASCII runs are skipped eight bytes at a
 * time and counted directly (as are stray continuation bytes before the
 * first lead byte), the rest from the first multi-byte lead on by the
 * host's UTF-8 counter.
 */
inline Tcl_Size ZqTextCountUtfChars(const char *p, Tcl_Size numBytes)
{
    Tcl_Size count = 0;
    while (count + 8 <= numBytes && ZqTextAsciiWord(p + count)) {
	count += 8;
    }
    while (count < numBytes && static_cast<unsigned char>(p[count]) < 0xC0) {
	count++;
    }
    if (count < numBytes) {
	count += Tcl_NumUtfChars(p + count, numBytes - count);
    }
    return count;
}

/*
 * Moves p forward over at most *countPtr characters, not past end, and
 * takes them off the count; ASCII runs go eight bytes at a time.
 */
inline const char *ZqTextSkipChars(const char *p, const char *end, Tcl_Size *countPtr)
{
    Tcl_Size count = *countPtr;
    while (count > 0 && p < end) {
	if (count >= 8 && end - p >= 8 && ZqTextAsciiWord(p)) {
	    p += 8;
	    count -= 8;
	    continue;
	}
	const char *next = static_cast<unsigned char>(*p) < 0x80 ? p + 1 : Tcl_UtfNext(p);
	p = next > end ? end : next;
	count--;
    }
    *countPtr = count;
    return p;
}

inline bool ZqSegIsChars(const ZqTextSegment *segPtr)
{
    return segPtr->typePtr == &zqTextCharType;
}

inline bool ZqSegIsToggle(const ZqTextSegment *segPtr)
{
    return segPtr->typePtr == &zqTextToggleOnType
	    || segPtr->typePtr == &zqTextToggleOffType;
}

inline bool ZqSegIsMark(const ZqTextSegment *segPtr)
{
    return segPtr->typePtr == &zqTextRightMarkType
	    || segPtr->typePtr == &zqTextLeftMarkType;
}

/*
 * Brings an elision state up to date after a walk crosses a toggle segment
 * (forward: entering at toggle-on; backward: the roles of toggle-on and
 * toggle-off are exchanged). Toggles of tags without an -elide setting
 * leave the state alone.
 */
void ZqTextElideCrossToggle(ZqTextElideState *statePtr,
	const ZqTextSegment *segPtr, bool backward);

/*
 * Characters before the index in its line (as its text form counts them),
 * counted from the nearest place of the line found lately while no segment
 * changed, so that indices met along a long line cost the distance between.
 */
Tcl_Size ZqTextCharsBefore(const ZqTextIndex *indexPtr);

/*
 * An edit inside one line, as the places whose character offsets were
 * found there need it to stay known across the edit (an undo step's edits
 * then count characters from the last place, not from the line's start).
 */
struct ZqTextPlacesEdit {
    unsigned long long generation = 0;
    const ZqTextBTree *tree = nullptr;
    const ZqTextLine *linePtr = nullptr; /* null: no place to keep */
    Tcl_Size at = 0;
    Tcl_Size removedBytes = 0;
    Tcl_Size removedChars = 0;
};
/* Before the edit: it removes [index1, index2) of one line, or inserts at index1 (index2 null). */
ZqTextPlacesEdit ZqTextPlacesBeforeEdit(const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr);
/*
 * Once the edit is made, having inserted the addedBytes bytes at added
 * (counted only when a place is kept).
 */
void ZqTextPlacesAfterEdit(const ZqTextPlacesEdit &edit, const char *added, Tcl_Size addedBytes);

/*
 * Prints the text form "line.char" of indices met in order along the text
 * (as ZqTextPrintIndex does): a walk that reports many places of one long
 * line counts its characters once instead of from the line's start for
 * every place. The text must not change while a printer is in use, or
 * Forget() must be called after it changed.
 */
class ZqTextIndexPrinter {
public:
    explicit ZqTextIndexPrinter(const ZqText *textPtr)
	: textPtr_(textPtr) {}
    /* Writes the index into the buffer (at least 30 bytes); returns its length. */
    int Print(const ZqTextIndex *indexPtr, char *string);
    /* A new value for the index, as ZqTextNewIndexObj makes it. */
    Tcl_Obj *NewObj(ZqText *textPtr, const ZqTextIndex *indexPtr);
    void Forget() { linePtr_ = nullptr; }

private:
    const ZqText *textPtr_;
    ZqTextLine *linePtr_ = nullptr; /* line of the last index, or none */
    Tcl_Size lineNumber_ = 0;
    const ZqTextSegment *segPtr_ = nullptr; /* segment reached, null past the end */
    Tcl_Size segStart_ = 0;		    /* its byte offset in the line */
    Tcl_Size charsBefore_ = 0;		    /* characters before it */
    Tcl_Size inner_ = 0;		    /* bytes of it counted ... */
    Tcl_Size innerChars_ = 0;		    /* ... as this many characters */
};

/*
 * Whether the character at the index is a word character; embedded images
 * and windows count as word characters, the end of a line does not.
 */
bool ZqTextIndexAtWordChar(const ZqTextIndex *indexPtr);

#endif
