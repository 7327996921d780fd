/*
 * index_arith.cc --
 *
 *	Index arithmetic of the text widget: making indices from line, byte,
 *	character and pixel offsets, printing and comparing them, moving them
 *	by bytes or by characters of the four count types, counting between
 *	two indices and keeping an index inside a widget's line range.
 *
 * Sections:
 *	1. Making, printing and comparing indices
 *	2. Moving by bytes
 *	3. The elision walk
 *	4. Moving by characters
 *	5. Counting and clamping
 */

#include "index_util.h"
#include "seg_map.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <cstdio>
#include <vector>

/* --- 1. Making, printing and comparing indices ------------------------------ */

/*
 * Moves a byte offset that lies inside a multi-byte character of a
 * character segment forward to the next character boundary; returns the
 * number of bytes to add.
 */
static Tcl_Size BytesToCharBoundary(const ZqTextSegment *segPtr,
	Tcl_Size offset)
{
    const char *start = ZqSegChars(segPtr);
    const char *p = start + offset;
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
	return 0;
    }
    const char *charStart = p;
    while (charStart > start
	    && (static_cast<unsigned char>(*charStart) & 0xC0) == 0x80) {
	charStart--;
    }
    const char *next = Tcl_UtfNext(charStart);
    const char *end = start + segPtr->size;
    if (next > end) {
	next = end;
    }
    return next > p ? next - p : 0;
}

/*
 * Fills *indexPtr with the line of the widget (or of the whole text) and
 * the byte offset, clamped to the line and moved forward to a character
 * boundary; a line past the widget's lines gives its end. Returns indexPtr.
 */
extern "C" ZqTextIndex *ZqTextMakeByteIndex(ZqTextBTree *tree,
	const ZqText *textPtr, Tcl_Size lineIndex, Tcl_Size byteIndex,
	ZqTextIndex *indexPtr)
{
    indexPtr->tree = tree;
    if (lineIndex < 0) {
	lineIndex = 0;
	byteIndex = 0;
    }
    if (byteIndex < 0) {
	byteIndex = 0;
    }
    indexPtr->linePtr = ZqBTreeFindLine(tree, textPtr, lineIndex);
    if (indexPtr->linePtr == nullptr) {
	indexPtr->linePtr = ZqBTreeFindLine(tree, textPtr,
		ZqBTreeNumLines(tree, textPtr));
	byteIndex = 0;
    }
    indexPtr->byteIndex = byteIndex;
    if (byteIndex == 0) {
	return indexPtr;
    }
    ZqTextSegPlace place = ZqTextSegWalkStart(indexPtr->linePtr, byteIndex);
    Tcl_Size offset = byteIndex - place.offset;
    for (const ZqTextSegment *segPtr = place.segPtr;; segPtr = segPtr->nextPtr) {
	if (segPtr == nullptr) {
	    indexPtr->byteIndex = byteIndex - offset - 1;
	    break;
	}
	if (offset < segPtr->size) {
	    if (ZqSegIsChars(segPtr)) {
		indexPtr->byteIndex += BytesToCharBoundary(segPtr, offset);
	    }
	    break;
	}
	offset -= segPtr->size;
    }
    return indexPtr;
}

namespace {

/*
 * Places whose character offset in their line was last found: printing
 * indices one after the other along a long line (a find-next loop of a
 * script, tag nextrange and prevrange), parsing them, and undoing a step
 * of edits there count the characters between them, not from the line's
 * start every time. A place's offsets hold while no change moves bytes in
 * any line (marks and tags set or removed move none); the segment holding
 * it is kept too, and found again by the segments' sizes once the
 * segments changed.
 */
struct KnownPlace {
    const ZqTextBTree *tree = nullptr;
    unsigned long long generation = 0;
    const ZqTextLine *linePtr = nullptr;
    Tcl_Size byte = 0;	/* byte offset in the line */
    Tcl_Size chars = 0; /* characters before it */
    /* The segment holding the byte and its offset, while epoch holds. */
    Tcl_Size epoch = 0;
    const ZqTextSegment *segPtr = nullptr;
    Tcl_Size segStart = 0;
};
thread_local KnownPlace knownPlaces[4];
thread_local unsigned knownPlaceNext = 0;

/* Characters of bytes [from, to) of a segment. */
Tcl_Size CharsOf(const ZqTextSegment *segPtr, Tcl_Size from, Tcl_Size to)
{
    return ZqSegIsChars(segPtr)
	    ? ZqTextCountUtfChars(ZqSegChars(segPtr) + from, to - from)
	    : to - from;
}

bool PlaceHolds(const KnownPlace &k, const ZqTextBTree *tree, const ZqTextLine *linePtr)
{
    return k.linePtr == linePtr && k.tree == tree && k.generation == zqTextLineGeneration;
}

/* The segment holding the byte (null past the line's end) and its offset. */
const ZqTextSegment *SegmentAtByte(const ZqTextLine *linePtr, Tcl_Size byte, Tcl_Size *startPtr)
{
    ZqTextSegPlace place = ZqTextSegWalkStart(linePtr, byte);
    Tcl_Size start = place.offset;
    const ZqTextSegment *segPtr = place.segPtr;
    while (segPtr && byte - start > segPtr->size) {
	start += segPtr->size;
	segPtr = segPtr->nextPtr;
    }
    *startPtr = start;
    return segPtr;
}

/* Makes the place's segment current, finding it again when the segments changed. */
void FindSegment(KnownPlace &place)
{
    Tcl_Size epoch = ZqTextSegmentsEpoch(place.tree);
    if (place.epoch != epoch || place.segPtr == nullptr) {
	place.segPtr = SegmentAtByte(place.linePtr, place.byte, &place.segStart);
	place.epoch = epoch;
    }
}

/* Moves a place forward along its line to the byte target. */
void WalkForward(KnownPlace &place, Tcl_Size target)
{
    while (place.segPtr && target - place.segStart > place.segPtr->size) {
	Tcl_Size end = place.segStart + place.segPtr->size;
	place.chars += CharsOf(place.segPtr, place.byte - place.segStart, place.segPtr->size);
	place.byte = end;
	place.segStart = end;
	place.segPtr = place.segPtr->nextPtr;
    }
    if (place.segPtr) {
	Tcl_Size offset = std::min(target - place.segStart, place.segPtr->size);
	place.chars += CharsOf(place.segPtr, place.byte - place.segStart, offset);
	place.byte = place.segStart + offset;
    }
}

void RememberPlace(const KnownPlace &place)
{
    KnownPlace &slot = knownPlaces[knownPlaceNext++ % 4];
    slot = place;
    slot.generation = zqTextLineGeneration;
}

/*
 * The known place of the line nearest the byte target: the last at or
 * before it, else the first after it; null when none is known.
 */
const KnownPlace *NearestKnown(const ZqTextIndex *indexPtr)
{
    const KnownPlace *before = nullptr, *after = nullptr;
    Tcl_Size target = indexPtr->byteIndex;
    for (const KnownPlace &k : knownPlaces) {
	if (!PlaceHolds(k, indexPtr->tree, indexPtr->linePtr)) {
	    continue;
	}
	if (k.byte <= target) {
	    if (!before || k.byte > before->byte) {
		before = &k;
	    }
	} else if (!after || k.byte < after->byte) {
	    after = &k;
	}
    }
    return before ? before : after;
}

/*
 * The known place of the line with the most characters before it, at
 * most charIndex, lying on a character boundary, with its segment found;
 * null when none.
 */
KnownPlace *KnownBeforeChar(const ZqTextBTree *tree, const ZqTextLine *linePtr,
	Tcl_Size charIndex)
{
    KnownPlace *best = nullptr;
    for (KnownPlace &k : knownPlaces) {
	if (PlaceHolds(k, tree, linePtr) && k.chars <= charIndex
		&& (!best || k.chars > best->chars)) {
	    best = &k;
	}
    }
    if (best) {
	FindSegment(*best);
	Tcl_Size inner = best->byte - best->segStart;
	if (best->segPtr == nullptr
		|| (ZqSegIsChars(best->segPtr) && inner > 0 && inner < best->segPtr->size
			&& (static_cast<unsigned char>(ZqSegChars(best->segPtr)[inner]) & 0xC0)
				== 0x80)) {
	    return nullptr;
	}
    }
    return best;
}

} // namespace

/*
 * Fills *indexPtr with the position of the given character of the line;
 * embedded images and windows count as one character. An offset past the
 * line gives its final newline.
 */
void ZqTextMakeCharIndex(ZqTextBTree *tree, const ZqText *textPtr,
	Tcl_Size lineIndex, Tcl_Size charIndex, ZqTextIndex *indexPtr)
{
    indexPtr->tree = tree;
    if (lineIndex < 0) {
	lineIndex = 0;
	charIndex = 0;
    }
    if (charIndex < 0) {
	charIndex = 0;
    }
    indexPtr->byteIndex = 0;
    indexPtr->linePtr = ZqBTreeFindLine(tree, textPtr, lineIndex);
    if (indexPtr->linePtr == nullptr) {
	indexPtr->linePtr = ZqBTreeFindLine(tree, textPtr,
		ZqBTreeNumLines(tree, textPtr));
	return;
    }
    /* Go on from a place of the line found lately, when one is known. */
    const Tcl_Size wanted = charIndex;
    const ZqTextSegment *first = indexPtr->linePtr->segPtr;
    Tcl_Size inner = 0;
    if (const KnownPlace *known = KnownBeforeChar(tree, indexPtr->linePtr, charIndex)) {
	first = known->segPtr;
	inner = known->byte - known->segStart;
	indexPtr->byteIndex = known->segStart;
	charIndex -= known->chars;
	if (inner == first->size) {
	    indexPtr->byteIndex += inner;
	    first = first->nextPtr;
	    inner = 0;
	}
    }
    KnownPlace found;
    found.tree = tree;
    found.linePtr = indexPtr->linePtr;
    found.epoch = ZqTextSegmentsEpoch(tree);
    for (const ZqTextSegment *segPtr = first; segPtr; segPtr = segPtr->nextPtr) {
	found.segPtr = segPtr;
	found.segStart = indexPtr->byteIndex;
	if (!ZqSegIsChars(segPtr)) {
	    if (charIndex < segPtr->size) {
		/* The index is the segment's start: the characters counted
		 * into it are not before that byte. */
		found.byte = indexPtr->byteIndex;
		found.chars = wanted - charIndex;
		RememberPlace(found);
		return;
	    }
	    charIndex -= segPtr->size;
	    indexPtr->byteIndex += segPtr->size;
	    continue;
	}
	const char *start = ZqSegChars(segPtr) + inner;
	const char *end = ZqSegChars(segPtr) + segPtr->size;
	indexPtr->byteIndex += inner;
	inner = 0;
	const char *p = ZqTextSkipChars(start, end, &charIndex);
	indexPtr->byteIndex += p - start;
	if (p < end) {
	    found.byte = indexPtr->byteIndex;
	    found.chars = wanted - charIndex;
	    RememberPlace(found);
	    return;
	}
    }
    /* Past the end of the line: its final newline. */
    indexPtr->byteIndex -= 1;
}

/*
 * Fills *indexPtr with byte 0 of the display line at the pixel offset from
 * the top of the widget's text; returns the pixels of the offset left over
 * inside that display line.
 */
int ZqTextIndexAtPixel(ZqText *textPtr, Tcl_WideInt pixels,
	ZqTextIndex *indexPtr)
{
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    indexPtr->tree = tree;
    indexPtr->textPtr = textPtr;
    indexPtr->byteIndex = 0;
    if (pixels < 0) {
	pixels = 0;
    }
    Tcl_WideInt total = ZqBTreeTotalPixels(tree, textPtr);
    if (total <= 0) {
	/* Nothing measured yet: the widget's first line. */
	indexPtr->linePtr = ZqBTreeFindLine(tree, textPtr, 0);
	return 0;
    }
    int offset = 0;
    if (pixels >= total) {
	indexPtr->linePtr = ZqBTreeFindPixelLine(tree, textPtr, total - 1,
		&offset);
	return offset;
    }
    indexPtr->linePtr = ZqBTreeFindPixelLine(tree, textPtr, pixels, &offset);
    if (offset > 0) {
	return ZqTextWalkDownPixels(textPtr, indexPtr, offset);
    }
    return 0;
}

/* Writes "line.char" into the buffer (at least 30 bytes); returns its length. */
static int FormatIndex(Tcl_Size line, Tcl_Size charIndex, char *string)
{
    int length = snprintf(string, 30, "%" TCL_SIZE_MODIFIER "d.%" TCL_SIZE_MODIFIER "d", line, charIndex);
    return length < 30 ? length : 29;
}

/*
 * Characters before the index in its line. Starts from a known place of
 * the line: forward from one at or before the index, or back from one
 * after it (the segments before the index are then only summed by size).
 */
Tcl_Size ZqTextCharsBefore(const ZqTextIndex *indexPtr)
{
    const Tcl_Size target = indexPtr->byteIndex;
    const ZqTextLine *linePtr = indexPtr->linePtr;
    const KnownPlace *known = indexPtr->tree ? NearestKnown(indexPtr) : nullptr;
    KnownPlace place;
    if (known && known->byte <= target) {
	place = *known;
	FindSegment(place);
	WalkForward(place, target);
    } else if (known) {
	/* Find the index's segment by sizes, then count up to the known
	 * place and take that from its characters. */
	place = *known;
	place.segPtr = SegmentAtByte(linePtr, target, &place.segStart);
	place.epoch = ZqTextSegmentsEpoch(place.tree);
	place.byte = target;
	place.chars = 0;
	KnownPlace walk = place;
	WalkForward(walk, known->byte);
	place.chars = known->chars - walk.chars;
    } else {
	place.tree = indexPtr->tree;
	place.linePtr = linePtr;
	place.segPtr = linePtr->segPtr;
	WalkForward(place, target);
	if (place.tree) {
	    place.epoch = ZqTextSegmentsEpoch(place.tree);
	}
    }
    if (indexPtr->tree) {
	RememberPlace(place);
    }
    return place.chars;
}

ZqTextPlacesEdit ZqTextPlacesBeforeEdit(const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    ZqTextPlacesEdit edit;
    bool any = false;
    for (const KnownPlace &k : knownPlaces) {
	any = any || PlaceHolds(k, index1Ptr->tree, index1Ptr->linePtr);
    }
    if (!any || index1Ptr->tree == nullptr) {
	return edit;
    }
    edit.generation = zqTextLineGeneration;
    edit.tree = index1Ptr->tree;
    edit.linePtr = index1Ptr->linePtr;
    edit.at = index1Ptr->byteIndex;
    if (index2Ptr) {
	KnownPlace walk;
	walk.linePtr = edit.linePtr;
	walk.byte = edit.at;
	walk.segPtr = SegmentAtByte(edit.linePtr, edit.at, &walk.segStart);
	WalkForward(walk, index2Ptr->byteIndex);
	edit.removedBytes = index2Ptr->byteIndex - edit.at;
	edit.removedChars = walk.chars;
    }
    return edit;
}

void ZqTextPlacesAfterEdit(const ZqTextPlacesEdit &edit, const char *added, Tcl_Size addedBytes)
{
    if (edit.linePtr == nullptr) {
	return;
    }
    Tcl_Size addedChars = ZqTextCountUtfChars(added, addedBytes);
    for (KnownPlace &k : knownPlaces) {
	if (k.linePtr != edit.linePtr || k.tree != edit.tree || k.generation != edit.generation) {
	    continue;
	}
	if (k.byte > edit.at && k.byte < edit.at + edit.removedBytes) {
	    continue; /* inside what went: forgotten with the generation */
	}
	if (k.byte > edit.at) {
	    k.byte += addedBytes - edit.removedBytes;
	    k.chars += addedChars - edit.removedChars;
	}
	k.generation = zqTextLineGeneration;
	k.segPtr = nullptr;
    }
}

/*
 * Writes the text form "line.char" of the index into the buffer (at least
 * 30 bytes); the line counts from 1 within the widget. Returns its length.
 */
extern "C" int ZqTextPrintIndex(const ZqText *textPtr,
	const ZqTextIndex *indexPtr, char *string)
{
    return FormatIndex(ZqBTreeLinesTo(textPtr, indexPtr->linePtr) + 1,
	    ZqTextCharsBefore(indexPtr), string);
}

/* Bytes into a line from which a printer starts from a known place. */
constexpr Tcl_Size kPrintFromKnownBytes = 4096;

/*
 * As ZqTextPrintIndex, going on from the place printed last when the
 * index lies in the same line at or after it.
 */
int ZqTextIndexPrinter::Print(const ZqTextIndex *indexPtr, char *string)
{
    auto chars = CharsOf;
    Tcl_Size target = indexPtr->byteIndex;
    if (indexPtr->linePtr != linePtr_ || target < segStart_ + inner_) {
	linePtr_ = indexPtr->linePtr;
	lineNumber_ = ZqBTreeLinesTo(textPtr_, linePtr_) + 1;
	segPtr_ = linePtr_->segPtr;
	segStart_ = charsBefore_ = inner_ = innerChars_ = 0;
	if (target >= kPrintFromKnownBytes) {
	    /*
	     * Far into a long line: start at the segment holding the index,
	     * the characters before it counted from a place known near it
	     * (a script run between two indices makes the printer start
	     * again), not from the line's start.
	     */
	    segPtr_ = SegmentAtByte(linePtr_, target, &segStart_);
	    Tcl_Size inSegment = segPtr_ ? chars(segPtr_, 0, target - segStart_) : 0;
	    charsBefore_ = ZqTextCharsBefore(indexPtr) - inSegment;
	}
    }
    while (segPtr_ && target - segStart_ > segPtr_->size) {
	charsBefore_ += innerChars_ + chars(segPtr_, inner_, segPtr_->size);
	segStart_ += segPtr_->size;
	segPtr_ = segPtr_->nextPtr;
	inner_ = innerChars_ = 0;
    }
    if (segPtr_) {
	Tcl_Size offset = target - segStart_;
	innerChars_ += chars(segPtr_, inner_, offset);
	inner_ = offset;
    }
    return FormatIndex(lineNumber_, charsBefore_ + innerChars_, string);
}

Tcl_Obj *ZqTextIndexPrinter::NewObj(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    char buffer[30];
    int length = Print(indexPtr, buffer);
    return ZqTextNewIndexObjWithText(textPtr, indexPtr, buffer, length);
}

/* -1, 0 or 1 as the first index lies before, at or after the second. */
int ZqTextIndexCompare(const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr)
{
    if (index1Ptr->linePtr == index2Ptr->linePtr) {
	if (index1Ptr->byteIndex == index2Ptr->byteIndex) {
	    return 0;
	}
	return index1Ptr->byteIndex < index2Ptr->byteIndex ? -1 : 1;
    }
    Tcl_Size line1 = ZqBTreeLinesTo(nullptr, index1Ptr->linePtr);
    Tcl_Size line2 = ZqBTreeLinesTo(nullptr, index2Ptr->linePtr);
    if (line1 == line2) {
	return 0;
    }
    return line1 < line2 ? -1 : 1;
}

/*
 * The segment that holds the index's byte (zero-size segments at the
 * position are passed) and, through offsetPtr, the offset in it.
 */
ZqTextSegment *ZqTextIndexSegment(const ZqTextIndex *indexPtr,
	Tcl_Size *offsetPtr)
{
    ZqTextSegPlace place = ZqTextSegWalkStart(indexPtr->linePtr, indexPtr->byteIndex);
    Tcl_Size offset = indexPtr->byteIndex - place.offset;
    ZqTextSegment *segPtr = place.segPtr;
    while (segPtr && offset >= segPtr->size) {
	offset -= segPtr->size;
	segPtr = segPtr->nextPtr;
    }
    if (offsetPtr) {
	*offsetPtr = offset;
    }
    return segPtr;
}

/*
 * The byte offset of a segment in its line, looked for first near byte
 * hint (where it was last seen; less than 0 when that is not known).
 */
Tcl_Size ZqTextSegmentOffset(const ZqTextSegment *segPtr, const ZqTextLine *linePtr, Tcl_Size hint)
{
    Tcl_Size offset = ZqTextSegFindNear(linePtr, segPtr, hint, TCL_SIZE_MAX, [](ZqTextSegment *, Tcl_Size) {});
    if (offset < 0) {
	Tcl_Panic("ZqTextSegmentOffset couldn't find segment in line");
    }
    return offset;
}

/* --- 2. Moving by bytes ----------------------------------------------------- */

/*
 * Moves a negative byte offset back over earlier lines (by widget line
 * number) until it is not negative; stops at line 0, byte 0 and returns 1
 * there, else 0.
 */
static int BackOverLines(const ZqText *textPtr, ZqTextIndex *dstPtr)
{
    if (dstPtr->byteIndex >= 0) {
	return 0;
    }
    Tcl_Size lineIndex = ZqBTreeLinesTo(textPtr, dstPtr->linePtr);
    while (dstPtr->byteIndex < 0) {
	if (lineIndex <= 0) {
	    dstPtr->linePtr = ZqBTreeFindLine(dstPtr->tree, textPtr, 0);
	    dstPtr->byteIndex = 0;
	    return 1;
	}
	lineIndex--;
	dstPtr->linePtr = ZqBTreeFindLine(dstPtr->tree, textPtr, lineIndex);
	dstPtr->byteIndex += ZqTextLineBytes(dstPtr->linePtr);
    }
    return 0;
}

/*
 * Moves the index forward by count bytes (backward for a negative count);
 * returns 1 when the move stopped at the end of the text or widget.
 */
extern "C" int ZqTextIndexForwBytes(const ZqText *textPtr,
	const ZqTextIndex *srcPtr, Tcl_Size count, ZqTextIndex *dstPtr)
{
    *dstPtr = *srcPtr;
    dstPtr->byteIndex = ZqSatAddWide(dstPtr->byteIndex, count);
    if (count < 0) {
	BackOverLines(textPtr, dstPtr);
	return 0;
    }
    Tcl_Size lineBytes = ZqTextLineBytes(dstPtr->linePtr);
    while (dstPtr->byteIndex >= lineBytes) {
	ZqTextLine *nextPtr = ZqBTreeNextLine(textPtr, dstPtr->linePtr);
	if (nextPtr == nullptr) {
	    dstPtr->byteIndex = lineBytes - 1;
	    return 1;
	}
	dstPtr->byteIndex -= lineBytes;
	dstPtr->linePtr = nextPtr;
	lineBytes = ZqTextLineBytes(nextPtr);
    }
    return 0;
}

/*
 * Moves the index back by count bytes (forward for a negative count);
 * returns 1 when the move stopped at the start.
 */
extern "C" int ZqTextIndexBackBytes(const ZqText *textPtr,
	const ZqTextIndex *srcPtr, Tcl_Size count, ZqTextIndex *dstPtr)
{
    if (count < 0) {
	return ZqTextIndexForwBytes(textPtr, srcPtr, ZqNegateWide(count), dstPtr);
    }
    *dstPtr = *srcPtr;
    dstPtr->byteIndex = ZqSatAddWide(dstPtr->byteIndex, -count);
    return BackOverLines(textPtr, dstPtr);
}

/* --- 3. The elision walk ---------------------------------------------------- */

void ZqTextElideCrossToggle(ZqTextElideState *statePtr,
	const ZqTextSegment *segPtr, bool backward)
{
    ZqTextTag *tagPtr = segPtr->body.toggle.tagPtr;
    if (tagPtr->elide < 0) {
	return;
    }
    Tcl_Size prio = tagPtr->priority;
    if (prio < 0 || prio >= statePtr->numTags) {
	Tcl_Panic("Bad tag priority in elision walk");
    }
    if (++statePtr->tagCnts[prio] & 1) {
	statePtr->tagPtrs[prio] = tagPtr;
    }
    if (prio < statePtr->elidePriority) {
	return;
    }
    bool entering = (segPtr->typePtr == &zqTextToggleOnType) != backward;
    if (entering) {
	statePtr->elidePriority = prio;
	statePtr->elide = tagPtr->elide > 0;
	return;
    }
    if (prio != statePtr->elidePriority) {
	Tcl_Panic(backward ? "Bad tag priority being toggled on"
			   : "Bad tag priority being toggled off");
    }
    while (--prio >= 0) {
	if (statePtr->tagCnts[prio] & 1) {
	    statePtr->elidePriority = prio;
	    statePtr->elide = statePtr->tagPtrs[prio]->elide > 0;
	    return;
	}
    }
    statePtr->elidePriority = -1;
    statePtr->elide = 0;
}

namespace {

/*
 * An elision state that exists only for walks over visible text and is
 * released at the end of the walk.
 */
class ElideWalk {
public:
    explicit ElideWalk(int type)
	: active_((type & ZQ_COUNT_DISPLAY_CHARS) != 0) {}
    ElideWalk(const ElideWalk &) = delete;
    ElideWalk &operator=(const ElideWalk &) = delete;
    ~ElideWalk()
    {
	if (started_) {
	    ZqTextFreeElideState(&state_);
	}
    }

    /*
     * Starts at the index: returns the segment holding its byte and the
     * offset in it, with the elided state of that character.
     */
    ZqTextSegment *Start(const ZqText *textPtr, const ZqTextIndex *indexPtr,
	    Tcl_Size *offsetPtr)
    {
	if (!active_) {
	    return ZqTextIndexSegment(indexPtr, offsetPtr);
	}
	ZqTextIndexElided(textPtr, indexPtr, &state_);
	started_ = true;
	*offsetPtr = indexPtr->byteIndex - state_.segOffset;
	return state_.segPtr;
    }
    void Cross(const ZqTextSegment *segPtr, bool backward)
    {
	if (active_ && ZqSegIsToggle(segPtr)) {
	    ZqTextElideCrossToggle(&state_, segPtr, backward);
	}
    }
    bool Elided() const { return active_ && state_.elide; }

private:
    bool active_;
    bool started_ = false;
    ZqTextElideState state_;
};

} // namespace

/* --- 4. Moving by characters ------------------------------------------------ */

/*
 * Walks forward from the segment and offset: counts characters (and, with
 * the indices bit, embedded images and windows), passes elided segments
 * uncounted; stops when the count is used up. Returns true when it stopped
 * inside the line, with *dstPtr's byte offset at the stop.
 */
static bool ForwInLine(ZqTextSegment *segPtr, Tcl_Size offset,
	Tcl_Size *countPtr, int type, ElideWalk &walk, ZqTextIndex *dstPtr)
{
    for (; segPtr; segPtr = segPtr->nextPtr, offset = 0) {
	walk.Cross(segPtr, false);
	if (walk.Elided()) {
	    dstPtr->byteIndex += segPtr->size - offset;
	    continue;
	}
	if (ZqSegIsChars(segPtr)) {
	    const char *from = ZqSegChars(segPtr) + offset;
	    const char *end = ZqSegChars(segPtr) + segPtr->size;
	    const char *p = ZqTextSkipChars(from, end, countPtr);
	    dstPtr->byteIndex += p - from;
	    if (p < end) {
		return true;
	    }
	    continue;
	}
	if (type & ZQ_COUNT_INDICES) {
	    if (*countPtr < segPtr->size - offset) {
		dstPtr->byteIndex += *countPtr;
		return true;
	    }
	    *countPtr -= segPtr->size - offset;
	}
	dstPtr->byteIndex += segPtr->size - offset;
    }
    return false;
}

/*
 * Moves the index forward by count characters of the count type (backward
 * for a negative count). Returns 1 when the walk ran into the end of the
 * text or the widget, else 0.
 */
int ZqTextIndexForwChars(const ZqText *textPtr, const ZqTextIndex *srcPtr,
	Tcl_Size count, ZqTextIndex *dstPtr, int type)
{
    if (count < 0) {
	return ZqTextIndexBackChars(textPtr, srcPtr, ZqNegateWide(count), dstPtr, type);
    }
    ZqTextIndex src = *srcPtr;
    *dstPtr = src;
    ElideWalk walk(type);
    Tcl_Size offset = 0;
    ZqTextSegment *segPtr = walk.Start(textPtr, &src, &offset);
    while (!ForwInLine(segPtr, offset, &count, type, walk, dstPtr)) {
	ZqTextLine *nextPtr = ZqBTreeNextLine(textPtr, dstPtr->linePtr);
	if (nextPtr == nullptr) {
	    dstPtr->byteIndex -= 1;
	    return 1;
	}
	dstPtr->linePtr = nextPtr;
	dstPtr->byteIndex = 0;
	segPtr = nextPtr->segPtr;
	offset = 0;
    }
    return 0;
}

/*
 * Segments of a line in order, for walking backward: from a place of the
 * line up to and including lastPtr (the line's last segment when null), so
 * that a walk back from the middle of a long line neither starts at the
 * line's start nor passes the segments after it. The segments before the
 * place are collected when the walk reaches it.
 */
static void CollectSegments(const ZqTextSegPlace &from, std::vector<ZqTextSegment *> &segs,
	const ZqTextSegment *lastPtr = nullptr)
{
    segs.clear();
    for (ZqTextSegment *segPtr = from.segPtr; segPtr; segPtr = segPtr->nextPtr) {
	segs.push_back(segPtr);
	if (segPtr == lastPtr) {
	    break;
	}
    }
}

/*
 * Walks backward from position `pos` within segment segs[i] (pos bytes of
 * that segment lie before the index): steps back over characters (and,
 * with the indices bit, embedded images and windows) while the count is
 * above 0, passing elided segments uncounted; crossing a toggle updates
 * the elision state. Returns true when the count was used up inside the
 * line, with *dstPtr's byte offset at the stop.
 */
static bool BackInLine(const std::vector<ZqTextSegment *> &segs, size_t i,
	Tcl_Size pos, Tcl_Size *countPtr, int type, ElideWalk &walk,
	ZqTextIndex *dstPtr)
{
    for (;;) {
	ZqTextSegment *segPtr = segs[i];
	if (*countPtr == 0) {
	    return true;
	}
	if (pos > 0) {
	    if (walk.Elided()) {
		dstPtr->byteIndex -= pos;
	    } else if (ZqSegIsChars(segPtr)) {
		const char *start = ZqSegChars(segPtr);
		const char *p = start + pos;
		while (p > start) {
		    if (*countPtr == 0) {
			return true;
		    }
		    const char *prev = Tcl_UtfPrev(p, start);
		    dstPtr->byteIndex -= p - prev;
		    (*countPtr)--;
		    p = prev;
		}
	    } else if ((type & ZQ_COUNT_INDICES) && *countPtr < pos) {
		dstPtr->byteIndex -= *countPtr;
		*countPtr = 0;
		return true;
	    } else {
		if (type & ZQ_COUNT_INDICES) {
		    *countPtr -= pos;
		}
		dstPtr->byteIndex -= pos;
	    }
	}
	if (i == 0) {
	    return *countPtr == 0;
	}
	i--;
	pos = segs[i]->size;
	walk.Cross(segs[i], true);
    }
}

/*
 * Moves the index back by count characters of the count type (forward for
 * a negative count); stops at line 0, byte 0 of the widget (or the text)
 * and returns 1 there, else 0.
 */
int ZqTextIndexBackChars(const ZqText *textPtr, const ZqTextIndex *srcPtr,
	Tcl_Size count, ZqTextIndex *dstPtr, int type)
{
    if (count < 0) {
	return ZqTextIndexForwChars(textPtr, srcPtr, ZqNegateWide(count), dstPtr, type);
    }
    ZqTextIndex src = *srcPtr;
    *dstPtr = src;
    ElideWalk walk(type);
    Tcl_Size offset = 0;
    ZqTextSegment *startSeg = walk.Start(textPtr, &src, &offset);
    std::vector<ZqTextSegment *> segs;
    ZqTextSegPlace from = ZqTextSegWalkStart(dstPtr->linePtr, src.byteIndex);
    CollectSegments(from, segs, startSeg);
    if (segs.empty() || segs.back() != startSeg) {
	Tcl_Panic("ZqTextIndexBackChars couldn't find its segment");
    }
    size_t i = segs.size() - 1;
    Tcl_Size lineIndex = -1; /* found when the walk leaves the line */
    while (!BackInLine(segs, i, offset, &count, type, walk, dstPtr)) {
	if (from.prevPtr != nullptr) {
	    /* The segments before those collected, from an earlier place. */
	    ZqTextSegment *stopPtr = from.segPtr;
	    from = ZqTextSegWalkStart(dstPtr->linePtr, from.offset);
	    CollectSegments(from, segs, stopPtr);
	    segs.pop_back();
	} else {
	    if (lineIndex < 0) {
		lineIndex = ZqBTreeLinesTo(textPtr, dstPtr->linePtr);
	    }
	    if (lineIndex <= 0) {
		dstPtr->byteIndex = 0;
		return 1;
	    }
	    lineIndex--;
	    dstPtr->linePtr = ZqBTreeFindLine(dstPtr->tree, textPtr, lineIndex);
	    dstPtr->byteIndex = ZqTextLineBytes(dstPtr->linePtr);
	    from = ZqTextSegWalkStart(dstPtr->linePtr, dstPtr->byteIndex);
	    CollectSegments(from, segs);
	}
	i = segs.size() - 1;
	offset = segs[i]->size;
	walk.Cross(segs[i], true);
    }
    return 0;
}

/* --- 5. Counting and clamping ----------------------------------------------- */

/* Bytes between two indices, the first not after the second. */
Tcl_Size TextIndexCountBytesOrdered(const ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    if (index1Ptr->linePtr == index2Ptr->linePtr) {
	return index2Ptr->byteIndex - index1Ptr->byteIndex;
    }
    Tcl_Size count = ZqTextLineBytes(index1Ptr->linePtr)
	    - index1Ptr->byteIndex;
    ZqTextLine *linePtr = ZqBTreeNextLine(textPtr, index1Ptr->linePtr);
    while (linePtr != index2Ptr->linePtr) {
	if (linePtr == nullptr) {
	    Tcl_Panic("TextIndexCountBytesOrdered ran out of lines");
	}
	count += ZqTextLineBytes(linePtr);
	linePtr = ZqBTreeNextLine(textPtr, linePtr);
    }
    return count + index2Ptr->byteIndex;
}

/* Bytes between two indices in either order. */
Tcl_Size ZqTextIndexByteDistance(const ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    if (ZqTextIndexCompare(index1Ptr, index2Ptr) > 0) {
	return TextIndexCountBytesOrdered(textPtr, index2Ptr, index1Ptr);
    }
    return TextIndexCountBytesOrdered(textPtr, index1Ptr, index2Ptr);
}

/* Positions a segment contributes over bytes [from, to) of it. */
static Tcl_Size SegmentPositions(const ZqTextSegment *segPtr, Tcl_Size from,
	Tcl_Size to, int type)
{
    if (to <= from) {
	return 0;
    }
    if (ZqSegIsChars(segPtr)) {
	return ZqTextCountUtfChars(ZqSegChars(segPtr) + from, to - from);
    }
    return (type & ZQ_COUNT_INDICES) ? to - from : 0;
}

/*
 * Positions of the count type from the first index to the second, the
 * first not after the second.
 */
Tcl_Size ZqTextIndexCountChars(const ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr, int type)
{
    Tcl_Size lastOffset = 0;
    ZqTextSegment *lastSeg = ZqTextIndexSegment(index2Ptr, &lastOffset);
    ElideWalk walk(type);
    Tcl_Size offset = 0;
    ZqTextSegment *segPtr = walk.Start(textPtr, index1Ptr, &offset);
    ZqTextLine *linePtr = index1Ptr->linePtr;
    Tcl_Size count = 0;
    for (;;) {
	for (; segPtr; segPtr = segPtr->nextPtr, offset = 0) {
	    walk.Cross(segPtr, false);
	    bool last = segPtr == lastSeg;
	    if (!walk.Elided()) {
		count += SegmentPositions(segPtr, offset,
			last ? lastOffset : segPtr->size, type);
	    }
	    if (last) {
		return count;
	    }
	}
	linePtr = ZqBTreeNextLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    Tcl_Panic("Reached end of text widget when counting characters");
	}
	segPtr = linePtr->segPtr;
    }
}

/*
 * Keeps the index inside the widget's -startline/-endline range. With
 * checkOnly returns 1 when it lies outside (and leaves it); otherwise
 * moves an outside index to the nearer end of the range and returns 0.
 */
int ZqTextIndexClamp(const ZqText *textPtr, ZqTextIndex *indexPtr,
	int checkOnly)
{
    if (textPtr == nullptr) {
	return 0;
    }
    if (textPtr->start != nullptr && indexPtr->linePtr != textPtr->start
	    && ZqBTreeLinesTo(nullptr, indexPtr->linePtr)
		    < ZqBTreeLinesTo(nullptr, textPtr->start)) {
	if (checkOnly) {
	    return 1;
	}
	indexPtr->linePtr = textPtr->start;
	indexPtr->byteIndex = 0;
    }
    if (textPtr->end != nullptr) {
	bool outside = indexPtr->linePtr == textPtr->end
		? indexPtr->byteIndex > 0
		: ZqBTreeLinesTo(nullptr, indexPtr->linePtr)
			> ZqBTreeLinesTo(nullptr, textPtr->end);
	if (outside) {
	    if (checkOnly) {
		return 1;
	    }
	    indexPtr->linePtr = textPtr->end;
	    indexPtr->byteIndex = 0;
	}
    }
    return 0;
}
