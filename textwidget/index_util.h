/*
 * index_util.h --
 *
 *	Small helpers the index parser, the index arithmetic and the marks
 *	share: line sizes, segment kinds and the elision walk.
 */

#ifndef ZQ_TEXTWIDGET_INDEX_UTIL_H
#define ZQ_TEXTWIDGET_INDEX_UTIL_H

#include "text.h"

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
 * Whether the character at the index is a word character; embedded images
 * and windows count as word characters, the end of a line does not.
 */
bool ZqTextIndexAtWordChar(const ZqTextIndex *indexPtr);

#endif
