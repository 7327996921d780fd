/*
 * segments.cc --
 *
 *	The character and tag-toggle segment types, how toggles are counted
 *	in the B-tree's node summaries, adding and removing a tag over a
 *	range, the searches for tag transitions, the tags at an index and
 *	whether an index is elided.
 *
 * Index of sections:
 *	Segment allocation and the character type
 *	The toggle types and node toggle counts
 *	Positions: segment at a byte, comparing, moving back
 *	Tagging a range and the tag state at an index
 *	Forward and backward toggle searches
 *	Tags at an index and elision
 */

#include "text.h"
#include "index_util.h"
#include "seg_map.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

/* --- Segment allocation and the character type --------------------------- */

/* A new segment with a zeroed body of the given size. */
ZqTextSegment *ZqTextAllocSegment(const ZqSegType *typePtr, Tcl_Size size,
	std::size_t bodyBytes)
{
    std::size_t bytes = ZqSegAllocSize(bodyBytes);
    auto *segPtr = static_cast<ZqTextSegment *>(Tcl_Alloc(bytes));
    std::memset(static_cast<void *>(segPtr), 0, bytes);
    segPtr->typePtr = typePtr;
    segPtr->size = size;
    return segPtr;
}

/*
 * A new character segment holding a copy of the bytes and a NUL. Only the
 * header is cleared: the body is written whole.
 */
ZqTextSegment *ZqTextMakeCharSeg(const char *bytes, Tcl_Size numBytes)
{
    auto *segPtr = static_cast<ZqTextSegment *>(
	    Tcl_Alloc(ZqSegAllocSize(static_cast<std::size_t>(numBytes) + 1)));
    std::memset(static_cast<void *>(segPtr), 0, offsetof(ZqTextSegment, body));
    segPtr->typePtr = &zqTextCharType;
    segPtr->size = numBytes;
    std::memcpy(ZqSegChars(segPtr), bytes, numBytes);
    ZqSegChars(segPtr)[numBytes] = '\0';
    return segPtr;
}

/* Set only by the test command: tests lower it, a bench lifts it (see kZqTextCharSegCap). */
Tcl_Size zqTextCharSegCap = kZqTextCharSegCap;

static bool IsUtfContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/*
 * The length of the first piece of the n bytes at p that one character
 * segment takes: all of them when they fit the cap, else as many as fit
 * ending before a character's first byte. Bytes that no such byte follows
 * within a character's length (not UTF-8) stay together past the cap.
 */
Tcl_Size ZqTextCharPieceLength(const char *p, Tcl_Size n)
{
    Tcl_Size cap = std::max<Tcl_Size>(zqTextCharSegCap, 1);
    if (n <= cap) {
	return n;
    }
    Tcl_Size cut = cap;
    while (cut > 1 && cut > cap - 3 && IsUtfContinuation(p[cut])) {
	cut--;
    }
    if (IsUtfContinuation(p[cut])) {
	for (cut = cap; cut < n && IsUtfContinuation(p[cut]);) {
	    cut++;
	}
    }
    return cut;
}

namespace {

/* Whether two adjacent character segments of these sizes become one. */
bool CharSegsMerge(Tcl_Size first, Tcl_Size second)
{
    return first <= zqTextCharSegCap - second;
}

/*
 * Two segments holding the bytes before and from the offset. The first
 * is the segment itself cut short, so only the second part is copied.
 */
ZqTextSegment *CharSplitProc(ZqTextSegment *segPtr, Tcl_Size index)
{
    ZqTextSegment *second = ZqTextMakeCharSeg(ZqSegChars(segPtr) + index,
	    segPtr->size - index);
    second->nextPtr = segPtr->nextPtr;
    auto *first = static_cast<ZqTextSegment *>(Tcl_Realloc(segPtr,
	    ZqSegAllocSize(static_cast<std::size_t>(index) + 1)));
    first->size = index;
    ZqSegChars(first)[index] = '\0';
    first->nextPtr = second;
    return first;
}

int CharDeleteProc(ZqTextSegment *segPtr, ZqTextLine *, int)
{
    Tcl_Free(segPtr);
    return 0;
}

/*
 * Merges the segment with the character segments after it while together
 * they stay within the cap, in one step: the segment grows (in place where
 * the allocator can) and each following one is copied once. A segment
 * that cannot take its neighbour is left as it is, so after a pass any two
 * adjacent character segments together pass the cap.
 */
ZqTextSegment *CharCleanupProc(ZqTextSegment *segPtr, ZqTextLine *)
{
    ZqTextSegment *after = segPtr->nextPtr;
    Tcl_Size total = segPtr->size;
    while (after && after->typePtr == &zqTextCharType && CharSegsMerge(total, after->size)) {
	total += after->size;
	after = after->nextPtr;
    }
    if (after == segPtr->nextPtr) {
	return segPtr;
    }
    Tcl_Size kept = segPtr->size;
    auto *merged = static_cast<ZqTextSegment *>(Tcl_Realloc(segPtr,
	    ZqSegAllocSize(static_cast<std::size_t>(total) + 1)));
    char *dst = ZqSegChars(merged) + kept;
    for (ZqTextSegment *s = merged->nextPtr; s != after;) {
	ZqTextSegment *next = s->nextPtr;
	std::memcpy(dst, ZqSegChars(s), s->size);
	dst += s->size;
	Tcl_Free(s);
	s = next;
    }
    *dst = '\0';
    merged->size = total;
    merged->nextPtr = after;
    return merged;
}

void CharCheckProc(ZqTextSegment *segPtr, ZqTextLine *)
{
    if (segPtr->size <= 0) {
	Tcl_Panic("CharCheckProc: segment has size <= 0");
    }
    if (static_cast<Tcl_Size>(std::strlen(ZqSegChars(segPtr))) != segPtr->size) {
	Tcl_Panic("CharCheckProc: segment has wrong size");
    }
    if (segPtr->nextPtr) {
	if (segPtr->nextPtr->typePtr == &zqTextCharType
		&& CharSegsMerge(segPtr->size, segPtr->nextPtr->size)) {
	    Tcl_Panic("CharCheckProc: adjacent character segments weren't merged");
	}
    } else if (ZqSegChars(segPtr)[segPtr->size - 1] != '\n') {
	Tcl_Panic("CharCheckProc: line doesn't end with newline");
    }
}

/* --- The toggle types and node toggle counts ------------------------------ */

bool IsToggle(const ZqTextSegment *segPtr)
{
    return segPtr->typePtr == &zqTextToggleOnType
	    || segPtr->typePtr == &zqTextToggleOffType;
}

bool IsToggleOf(const ZqTextSegment *segPtr, const ZqTextTag *tagPtr)
{
    return IsToggle(segPtr) && segPtr->body.toggle.tagPtr == tagPtr;
}

/* Toggles never go with a range: they leave the counts and survive. */
int ToggleDeleteProc(ZqTextSegment *segPtr, ZqTextLine *linePtr, int treeGone)
{
    if (treeGone) {
	Tcl_Free(segPtr);
	return 0;
    }
    if (segPtr->body.toggle.inNodeCounts) {
	ChangeNodeToggleCount(linePtr->parentPtr, segPtr->body.toggle.tagPtr, -1);
	segPtr->body.toggle.inNodeCounts = 0;
    }
    return 1;
}

/*
 * A toggle-off followed (among zero-size segments) by a toggle-on of the
 * same tag cancels with it; any other toggle enters the node counts.
 */
ZqTextSegment *ToggleCleanupProc(ZqTextSegment *segPtr, ZqTextLine *linePtr)
{
    ZqTextTag *tagPtr = segPtr->body.toggle.tagPtr;
    if (segPtr->typePtr == &zqTextToggleOffType) {
	ZqTextSegment *prevPtr = segPtr;
	for (ZqTextSegment *s = segPtr->nextPtr; s && s->size == 0;
		prevPtr = s, s = s->nextPtr) {
	    if (s->typePtr != &zqTextToggleOnType || s->body.toggle.tagPtr != tagPtr) {
		continue;
	    }
	    int counted = segPtr->body.toggle.inNodeCounts
		    + s->body.toggle.inNodeCounts;
	    if (counted) {
		ChangeNodeToggleCount(linePtr->parentPtr, tagPtr, -counted);
	    }
	    prevPtr->nextPtr = s->nextPtr;
	    Tcl_Free(s);
	    ZqTextSegment *after = segPtr->nextPtr;
	    Tcl_Free(segPtr);
	    return after;
	}
    }
    if (!segPtr->body.toggle.inNodeCounts) {
	ChangeNodeToggleCount(linePtr->parentPtr, tagPtr, 1);
	segPtr->body.toggle.inNodeCounts = 1;
    }
    return segPtr;
}

void ToggleLineChangeProc(ZqTextSegment *segPtr, ZqTextLine *linePtr)
{
    if (segPtr->body.toggle.inNodeCounts) {
	ChangeNodeToggleCount(linePtr->parentPtr, segPtr->body.toggle.tagPtr, -1);
	segPtr->body.toggle.inNodeCounts = 0;
    }
}

ZqTextSummary *FindSummary(const ZqTextNode *nodePtr, const ZqTextTag *tagPtr)
{
    for (ZqTextSummary *s = nodePtr->summaryPtr; s; s = s->nextPtr) {
	if (s->tagPtr == tagPtr) {
	    return s;
	}
    }
    return nullptr;
}

void ToggleCheckProc(ZqTextSegment *segPtr, ZqTextLine *linePtr)
{
    if (segPtr->size != 0) {
	Tcl_Panic("ToggleCheckProc: segment had non-zero size");
    }
    if (!segPtr->body.toggle.inNodeCounts) {
	Tcl_Panic("ToggleCheckProc: toggle counts not updated in nodes");
    }
    ZqTextTag *tagPtr = segPtr->body.toggle.tagPtr;
    ZqTextNode *nodePtr = linePtr->parentPtr;
    bool hasSummary = FindSummary(nodePtr, tagPtr) != nullptr;
    if (hasSummary && tagPtr->tagRootPtr == nodePtr) {
	Tcl_Panic("ToggleCheckProc: tag present in root node summary");
    }
    if (!hasSummary && tagPtr->tagRootPtr != nodePtr) {
	Tcl_Panic("ToggleCheckProc: tag not present in node");
    }
}

void RemoveSummary(ZqTextNode *nodePtr, ZqTextSummary *target)
{
    ZqTextSummary **link = &nodePtr->summaryPtr;
    while (*link != target) {
	link = &(*link)->nextPtr;
    }
    *link = target->nextPtr;
    Tcl_Free(target);
}

void PrependSummary(ZqTextNode *nodePtr, ZqTextTag *tagPtr, Tcl_Size count)
{
    auto *s = static_cast<ZqTextSummary *>(Tcl_Alloc(sizeof(ZqTextSummary)));
    s->tagPtr = tagPtr;
    s->toggleCount = count;
    s->nextPtr = nodePtr->summaryPtr;
    nodePtr->summaryPtr = s;
}

} // namespace

const ZqSegType zqTextCharType = {
	"character", 0, CharSplitProc, CharDeleteProc, CharCleanupProc, nullptr,
	LayoutCharSeg, CharCheckProc};

const ZqSegType zqTextToggleOnType = {
	"toggleOn", 0, nullptr, ToggleDeleteProc, ToggleCleanupProc,
	ToggleLineChangeProc, nullptr, ToggleCheckProc};

const ZqSegType zqTextToggleOffType = {
	"toggleOff", 1, nullptr, ToggleDeleteProc, ToggleCleanupProc,
	ToggleLineChangeProc, nullptr, ToggleCheckProc};

/*
 * Adds delta toggles of the tag to the level-0 node and its ancestors up
 * to the tag's root node, moving the root node up when toggles appear
 * outside its subtree and down when they all gather in one child.
 */
void ChangeNodeToggleCount(ZqTextNode *nodePtr, ZqTextTag *tagPtr,
	Tcl_Size delta)
{
    tagPtr->toggleCount += delta;
    if (!tagPtr->tagRootPtr) {
	tagPtr->tagRootPtr = nodePtr;
	return;
    }
    for (; nodePtr != tagPtr->tagRootPtr; nodePtr = nodePtr->parentPtr) {
	if (ZqTextSummary *s = FindSummary(nodePtr, tagPtr)) {
	    s->toggleCount += delta;
	    if (s->toggleCount > 0 && s->toggleCount < tagPtr->toggleCount) {
		continue;
	    }
	    if (s->toggleCount != 0) {
		Tcl_Panic("ChangeNodeToggleCount: bad toggle count (%" TCL_SIZE_MODIFIER "d) max (%" TCL_SIZE_MODIFIER "d)",
			s->toggleCount, tagPtr->toggleCount);
	    }
	    RemoveSummary(nodePtr, s);
	    continue;
	}
	ZqTextNode *rootPtr = tagPtr->tagRootPtr;
	if (nodePtr->level == rootPtr->level) {
	    /* Toggles now lie outside the root's subtree: move it up. */
	    PrependSummary(rootPtr, tagPtr, tagPtr->toggleCount - delta);
	    tagPtr->tagRootPtr = rootPtr->parentPtr;
	}
	PrependSummary(nodePtr, tagPtr, delta);
    }
    if (delta >= 0) {
	return;
    }
    if (tagPtr->toggleCount == 0) {
	tagPtr->tagRootPtr = nullptr;
	return;
    }
    for (ZqTextNode *rootPtr = tagPtr->tagRootPtr; rootPtr->level > 0;) {
	ZqTextNode *child = rootPtr->children.nodePtr;
	ZqTextSummary *s = nullptr;
	for (; child; child = child->nextPtr) {
	    if ((s = FindSummary(child, tagPtr))) {
		break;
	    }
	}
	if (!child || s->toggleCount != tagPtr->toggleCount) {
	    break;
	}
	RemoveSummary(child, s);
	tagPtr->tagRootPtr = rootPtr = child;
    }
}

/* --- Positions ------------------------------------------------------------ */

namespace {

/* The segment of positive size holding the byte, and its start offset. */
ZqTextSegment *SegmentAtByte(ZqTextLine *linePtr, Tcl_Size byteIndex,
	Tcl_Size *startPtr)
{
    ZqTextSegPlace place = ZqTextSegWalkStart(linePtr, byteIndex);
    Tcl_Size offset = place.offset;
    for (ZqTextSegment *s = place.segPtr; s; s = s->nextPtr) {
	if (s->size > 0 && byteIndex < offset + s->size) {
	    *startPtr = offset;
	    return s;
	}
	offset += s->size;
    }
    Tcl_Panic("text index points beyond its line");
    return nullptr;
}

Tcl_Size LineNumber(ZqTextLine *linePtr)
{
    return ZqBTreeLinesTo(nullptr, linePtr);
}

/* -1, 0 or 1 as position a lies before, at or after position b. */
int ComparePos(ZqTextLine *lineA, Tcl_Size byteA, ZqTextLine *lineB,
	Tcl_Size byteB)
{
    if (lineA != lineB) {
	return LineNumber(lineA) < LineNumber(lineB) ? -1 : 1;
    }
    return byteA < byteB ? -1 : (byteA > byteB ? 1 : 0);
}

/*
 * Moves the index back by one index position in the whole text (embedded
 * images and windows count as one); false at the start of the text.
 */
bool BackOnePosition(ZqTextIndex *indexPtr)
{
    if (indexPtr->byteIndex == 0) {
	ZqTextLine *prev = ZqBTreePreviousLine(nullptr, indexPtr->linePtr);
	if (!prev) {
	    return false;
	}
	indexPtr->linePtr = prev;
	indexPtr->byteIndex = ZqTextLineBytes(prev) - 1;
	return true;
    }
    Tcl_Size start;
    ZqTextSegment *segPtr = SegmentAtByte(indexPtr->linePtr,
	    indexPtr->byteIndex - 1, &start);
    Tcl_Size pos = indexPtr->byteIndex - 1;
    if (segPtr->typePtr == &zqTextCharType) {
	const char *chars = ZqSegChars(segPtr);
	while (pos > start
		&& (static_cast<unsigned char>(chars[pos - start]) & 0xC0) == 0x80) {
	    pos--;
	}
    } else {
	pos = start;
    }
    indexPtr->byteIndex = pos;
    return true;
}

/* The segment after which a new zero-size segment goes, and links it. */
void InsertToggle(ZqTextIndex *indexPtr, ZqTextTag *tagPtr, bool on)
{
    ZqTextSegment *segPtr = ZqTextAllocSegment(
	    on ? &zqTextToggleOnType : &zqTextToggleOffType, 0,
	    sizeof(ZqTextToggle));
    segPtr->body.toggle.tagPtr = tagPtr;
    ZqTextSegment *prevPtr = SplitSeg(indexPtr);
    ZqTextSegMapTouch(indexPtr->linePtr, indexPtr->byteIndex);
    if (prevPtr) {
	segPtr->nextPtr = prevPtr->nextPtr;
	prevPtr->nextPtr = segPtr;
    } else {
	segPtr->nextPtr = indexPtr->linePtr->segPtr;
	indexPtr->linePtr->segPtr = segPtr;
    }
}

/*
 * Unlinks the segment, which starts at byte at, looking for it from the
 * segment `from` (which lies before it in the line) or from the line's
 * start; returns the segment that preceded it (null when it was first).
 */
ZqTextSegment *UnlinkSegmentAfter(ZqTextLine *linePtr, ZqTextSegment *segPtr,
	Tcl_Size at, ZqTextSegment *from)
{
    if (from == nullptr) {
	ZqTextSegPlace place = ZqTextSegWalkStart(linePtr, at);
	from = place.prevPtr;
    }
    ZqTextSegMapTouch(linePtr, at);
    ZqTextSegment *prev = from;
    ZqTextSegment **link = from ? &from->nextPtr : &linePtr->segPtr;
    while (*link != segPtr) {
	prev = *link;
	link = &(*link)->nextPtr;
    }
    *link = segPtr->nextPtr;
    return prev;
}

/*
 * The last toggle of the tag before the character at the index in the
 * index's line (toggles at its position count), or null.
 */
ZqTextSegment *LastToggleInLine(ZqTextLine *linePtr, Tcl_Size limit,
	const ZqTextTag *tagPtr, Tcl_Size *offsetPtr = nullptr)
{
    ZqTextSegment *found = nullptr;
    ZqTextSegMapToggles(linePtr, limit, [&](ZqTextSegment *s, Tcl_Size offset) {
	if (s->body.toggle.tagPtr == tagPtr) {
	    found = s;
	    if (offsetPtr) {
		*offsetPtr = offset;
	    }
	}
	return true;
    });
    return found;
}

ZqTextSegment *LastToggleInWholeLine(ZqTextLine *linePtr,
	const ZqTextTag *tagPtr, Tcl_Size *offsetPtr = nullptr)
{
    return LastToggleInLine(linePtr, TCL_SIZE_MAX, tagPtr, offsetPtr);
}

} // namespace

/* --- Tagging a range and the tag state ------------------------------------ */

/*
 * Whether the character at the index carries the tag: the kind of the last
 * toggle of the tag before it (toggles at its own position count).
 */
int ZqBTreeIsTagged(const ZqTextIndex *indexPtr, ZqTextTag *tagPtr)
{
    if (!tagPtr->tagRootPtr) {
	return 0;
    }
    ZqTextLine *linePtr = indexPtr->linePtr;
    ZqTextSegment *found = LastToggleInLine(linePtr, indexPtr->byteIndex, tagPtr);
    if (!found) {
	ZqTextNode *nodePtr = linePtr->parentPtr;
	for (ZqTextLine *l = nodePtr->children.linePtr; l != linePtr;
		l = l->nextPtr) {
	    if (ZqTextSegment *s = LastToggleInWholeLine(l, tagPtr)) {
		found = s;
	    }
	}
    }
    if (found) {
	return found->typePtr == &zqTextToggleOnType;
    }
    Tcl_Size count = 0;
    for (ZqTextNode *nodePtr = linePtr->parentPtr;
	    nodePtr != tagPtr->tagRootPtr && nodePtr->parentPtr;
	    nodePtr = nodePtr->parentPtr) {
	for (ZqTextNode *c = nodePtr->parentPtr->children.nodePtr; c != nodePtr;
		c = c->nextPtr) {
	    if (ZqTextSummary *s = FindSummary(c, tagPtr)) {
		count += s->toggleCount;
	    }
	}
    }
    return count & 1;
}

/*
 * Adds (add != 0) or removes the tag on the range index1 to index2: toggles
 * inside the range go, and toggles at the two ends make the state right.
 * Returns 1 when toggles were inserted or removed, 0 when the range already
 * had the wanted state.
 */
int ZqBTreeTagRange(ZqTextIndex *index1Ptr, ZqTextIndex *index2Ptr,
	ZqTextTag *tagPtr, int add)
{
    ZqTextBTree *tree = index1Ptr->tree;
    bool wanted = add != 0;
    bool state = ZqBTreeIsTagged(index1Ptr, tagPtr) != 0;
    bool startState = state;
    if (state != wanted) {
	InsertToggle(index1Ptr, tagPtr, wanted);
    }
    ZqTextLine *cleanupLine = index1Ptr->linePtr;
    bool anyFound = false;
    /* A segment before the next toggle of this line, where unlinking looks from. */
    ZqTextLine *hintLine = nullptr;
    ZqTextSegment *hint = nullptr;
    ZqTextTagSearch search;
    ZqBTreeStartTagSearch(index1Ptr, index2Ptr, tagPtr, &search);
    while (ZqBTreeNextTag(&search)) {
	anyFound = true;
	ZqTextSegment *segPtr = search.segPtr;
	ZqTextLine *linePtr = search.curIndex.linePtr;
	if (linePtr != hintLine) {
	    hintLine = linePtr;
	    hint = nullptr;
	}
	hint = UnlinkSegmentAfter(linePtr, segPtr, search.curIndex.byteIndex, hint);
	bool counted = segPtr->body.toggle.inNodeCounts != 0;
	if (counted) {
	    ChangeNodeToggleCount(linePtr->parentPtr, tagPtr, -1);
	}
	Tcl_Free(segPtr);
	if (linePtr != cleanupLine) {
	    ZqBTreeCleanupLine(cleanupLine);
	    cleanupLine = linePtr;
	}
	/*
	 * The search goes on from the segment after the removed toggle
	 * instead of starting again: a changed count only affects the
	 * summaries of this node and its ancestors, which the search has
	 * already entered, so a line with many toggles costs one walk.
	 */
	state = !state;
    }
    if (state != wanted) {
	InsertToggle(index2Ptr, tagPtr, !wanted);
    } else if (!anyFound && startState == wanted) {
	if (zqBTreeDebug) {
	    ZqBTreeCheck(tree);
	}
	return 0;
    }
    if (cleanupLine == index1Ptr->linePtr && cleanupLine == index2Ptr->linePtr) {
	/* All changes lie between the two ends, the rest of the line is clean. */
	ZqBTreeCleanupNear(cleanupLine,
		std::min(index1Ptr->byteIndex, index2Ptr->byteIndex),
		std::max(index1Ptr->byteIndex, index2Ptr->byteIndex), 0);
    } else {
	ZqBTreeCleanupLine(cleanupLine);
	if (cleanupLine != index2Ptr->linePtr) {
	    ZqBTreeCleanupLine(index2Ptr->linePtr);
	}
    }
    tree->stateEpoch++;
    if (zqBTreeDebug) {
	ZqBTreeCheck(tree);
    }
    return 1;
}

/* --- Forward and backward toggle searches --------------------------------- */

namespace {

/*
 * Whether the subtree of the node holds toggles of the tag: its summary
 * says so, or the node is the tag's root or above it (the root has no
 * summary of its own; it can move below a node the search climbs past
 * while a tag range removes toggles).
 */
bool HoldsToggles(ZqTextNode *nodePtr, const ZqTextTag *tagPtr)
{
    if (FindSummary(nodePtr, tagPtr)) {
	return true;
    }
    ZqTextNode *n = tagPtr->tagRootPtr;
    while (n && n->level < nodePtr->level) {
	n = n->parentPtr;
    }
    return n == nodePtr;
}

ZqTextNode *FirstChildWithSummary(ZqTextNode *nodePtr, const ZqTextTag *tagPtr,
	Tcl_Size *linesLeft)
{
    for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	if (HoldsToggles(c, tagPtr)) {
	    return c;
	}
	if (linesLeft) {
	    *linesLeft -= c->numLines;
	}
    }
    return nullptr;
}

ZqTextNode *LastChildWithSummary(ZqTextNode *nodePtr, const ZqTextTag *tagPtr,
	Tcl_Size *linesLeft)
{
    ZqTextNode *found = nullptr;
    Tcl_Size after = 0;
    for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	if (FindSummary(c, tagPtr)) {
	    found = c;
	    after = 0;
	} else {
	    after += c->numLines;
	}
    }
    if (found && linesLeft) {
	*linesLeft -= after;
    }
    return found;
}

/*
 * The first toggle of the tag in the tree and its byte offset in its line,
 * or false when there is none.
 */
bool FirstToggle(const ZqTextTag *tagPtr, ZqTextLine **linePtrPtr,
	ZqTextSegment **segPtrPtr, Tcl_Size *offsetPtr)
{
    ZqTextNode *nodePtr = tagPtr->tagRootPtr;
    while (nodePtr->level > 0) {
	nodePtr = FirstChildWithSummary(nodePtr, tagPtr, nullptr);
	if (!nodePtr) {
	    return false;
	}
    }
    for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	bool more = ZqTextSegMapToggles(l, TCL_SIZE_MAX, [&](ZqTextSegment *s, Tcl_Size offset) {
	    if (s->body.toggle.tagPtr != tagPtr) {
		return true;
	    }
	    *linePtrPtr = l;
	    *segPtrPtr = s;
	    *offsetPtr = offset;
	    return false;
	});
	if (!more) {
	    return true;
	}
    }
    return false;
}

/* The last toggle of the tag in the tree and its byte offset, as FirstToggle. */
bool LastToggle(const ZqTextTag *tagPtr, ZqTextLine **linePtrPtr,
	ZqTextSegment **segPtrPtr, Tcl_Size *offsetPtr)
{
    ZqTextNode *nodePtr = tagPtr->tagRootPtr;
    while (nodePtr->level > 0) {
	nodePtr = LastChildWithSummary(nodePtr, tagPtr, nullptr);
	if (!nodePtr) {
	    return false;
	}
    }
    bool found = false;
    for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	if (ZqTextSegment *s = LastToggleInWholeLine(l, tagPtr, offsetPtr)) {
	    *linePtrPtr = l;
	    *segPtrPtr = s;
	    found = true;
	}
    }
    return found;
}

/*
 * After the last line of a level-0 node: the first line of the next
 * level-0 node that holds toggles of the tag, subtracting the lines passed
 * over; null when the search ends.
 */
ZqTextLine *NextNodeWithTag(ZqTextNode *nodePtr, ZqTextTagSearch *searchPtr)
{
    const ZqTextTag *tagPtr = searchPtr->tagPtr;
    for (;;) {
	if (nodePtr == tagPtr->tagRootPtr) {
	    return nullptr;
	}
	while (!nodePtr->nextPtr) {
	    nodePtr = nodePtr->parentPtr;
	    if (!nodePtr || nodePtr == tagPtr->tagRootPtr) {
		return nullptr;
	    }
	}
	ZqTextNode *c = nodePtr->nextPtr;
	for (; c; c = c->nextPtr) {
	    if (HoldsToggles(c, tagPtr)) {
		break;
	    }
	    searchPtr->linesLeft -= c->numLines;
	    if (searchPtr->linesLeft <= 0) {
		return nullptr;
	    }
	    nodePtr = c;
	}
	if (!c) {
	    continue; /* no later sibling has toggles: climb on */
	}
	nodePtr = c;
	while (nodePtr->level > 0) {
	    nodePtr = FirstChildWithSummary(nodePtr, tagPtr,
		    &searchPtr->linesLeft);
	    if (!nodePtr) {
		Tcl_Panic("ZqBTreeNextTag found incorrect tag summary info");
	    }
	}
	if (searchPtr->linesLeft <= 0) {
	    return nullptr;
	}
	return nodePtr->children.linePtr;
    }
}

ZqTextLine *PrevNodeWithTag(ZqTextNode *nodePtr, ZqTextTagSearch *searchPtr)
{
    const ZqTextTag *tagPtr = searchPtr->tagPtr;
    for (;;) {
	if (nodePtr == tagPtr->tagRootPtr || !nodePtr->parentPtr) {
	    return nullptr;
	}
	ZqTextNode *parent = nodePtr->parentPtr;
	ZqTextNode *found = nullptr;
	Tcl_Size passed = 0;
	for (ZqTextNode *c = parent->children.nodePtr; c != nodePtr;
		c = c->nextPtr) {
	    if (FindSummary(c, tagPtr)) {
		found = c;
		passed = 0;
	    } else {
		passed += c->numLines;
	    }
	}
	searchPtr->linesLeft -= passed;
	if (searchPtr->linesLeft <= 0) {
	    return nullptr;
	}
	if (!found) {
	    nodePtr = parent;
	    continue;
	}
	nodePtr = found;
	while (nodePtr->level > 0) {
	    nodePtr = LastChildWithSummary(nodePtr, tagPtr,
		    &searchPtr->linesLeft);
	    if (!nodePtr) {
		Tcl_Panic("ZqBTreePrevTag found incorrect tag summary info");
	    }
	}
	if (searchPtr->linesLeft <= 0) {
	    return nullptr;
	}
	ZqTextLine *l = nodePtr->children.linePtr;
	while (l->nextPtr) {
	    l = l->nextPtr;
	}
	return l;
    }
}

} // namespace

/*
 * Prepares a forward search for the toggles of the tag after index1 and up
 * to and including index2.
 */
void ZqBTreeStartTagSearch(const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, ZqTextTag *tagPtr,
	ZqTextTagSearch *searchPtr)
{
    searchPtr->tagPtr = tagPtr;
    searchPtr->curIndex = *index1Ptr;
    searchPtr->segPtr = nullptr;
    searchPtr->nextPtr = nullptr;
    searchPtr->lastPtr = nullptr;
    searchPtr->linesLeft = 0;
    ZqTextLine *toggleLine;
    ZqTextSegment *toggleSeg;
    Tcl_Size toggleOffset;
    if (!tagPtr->tagRootPtr || !FirstToggle(tagPtr, &toggleLine, &toggleSeg, &toggleOffset)) {
	return;
    }
    ZqTextIndex toggleIndex = *index1Ptr;
    toggleIndex.linePtr = toggleLine;
    toggleIndex.byteIndex = toggleOffset;
    bool startAtToggle = ComparePos(toggleLine, toggleIndex.byteIndex,
				 index1Ptr->linePtr, index1Ptr->byteIndex)
	    > 0;
    if (startAtToggle) {
	searchPtr->curIndex = toggleIndex;
	searchPtr->nextPtr = toggleSeg;
    } else {
	Tcl_Size start;
	searchPtr->nextPtr = SegmentAtByte(index1Ptr->linePtr,
		index1Ptr->byteIndex, &start);
	searchPtr->curIndex.byteIndex = start;
    }
    searchPtr->lastPtr = SegmentAtByte(index2Ptr->linePtr,
	    index2Ptr->byteIndex, &searchPtr->lastStart);
    ZqTextLine *curLine = searchPtr->curIndex.linePtr;
    searchPtr->linesLeft = LineNumber(index2Ptr->linePtr) + 1
	    - LineNumber(curLine);
    if (curLine == index2Ptr->linePtr) {
	bool empty = startAtToggle
		? toggleIndex.byteIndex > index2Ptr->byteIndex
		: index1Ptr->byteIndex >= index2Ptr->byteIndex;
	if (empty) {
	    searchPtr->linesLeft = 0;
	}
    }
}

/* The next toggle of the search: 1 and the search fields updated, or 0. */
int ZqBTreeNextTag(ZqTextTagSearch *searchPtr)
{
    while (searchPtr->linesLeft > 0) {
	for (ZqTextSegment *s = searchPtr->nextPtr; s; s = s->nextPtr) {
	    if (s == searchPtr->lastPtr) {
		searchPtr->linesLeft = 0;
		searchPtr->segPtr = nullptr;
		return 0;
	    }
	    if (IsToggleOf(s, searchPtr->tagPtr)) {
		searchPtr->segPtr = s;
		searchPtr->nextPtr = s->nextPtr;
		return 1;
	    }
	    searchPtr->curIndex.byteIndex += s->size;
	}
	ZqTextLine *linePtr = searchPtr->curIndex.linePtr;
	searchPtr->linesLeft--;
	if (searchPtr->linesLeft <= 0) {
	    break;
	}
	if (linePtr->nextPtr) {
	    linePtr = linePtr->nextPtr;
	} else {
	    linePtr = NextNodeWithTag(linePtr->parentPtr, searchPtr);
	    if (!linePtr) {
		break;
	    }
	}
	searchPtr->curIndex.linePtr = linePtr;
	searchPtr->curIndex.byteIndex = 0;
	searchPtr->nextPtr = linePtr->segPtr;
    }
    searchPtr->linesLeft = 0;
    searchPtr->segPtr = nullptr;
    return 0;
}

/*
 * Prepares a backward search from the later index1 to the earlier index2
 * for the toggles before index1 and at or after index2.
 */
void ZqBTreeStartTagSearchBack(const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, ZqTextTag *tagPtr,
	ZqTextTagSearch *searchPtr)
{
    searchPtr->tagPtr = tagPtr;
    searchPtr->curIndex = *index1Ptr;
    searchPtr->segPtr = nullptr;
    searchPtr->nextPtr = nullptr;
    searchPtr->lastPtr = nullptr;
    searchPtr->linesLeft = 0;
    ZqTextLine *toggleLine;
    ZqTextSegment *toggleSeg;
    Tcl_Size toggleOffset;
    if (!tagPtr->tagRootPtr || !LastToggle(tagPtr, &toggleLine, &toggleSeg, &toggleOffset)) {
	return;
    }
    ZqTextIndex start = *index1Ptr;
    ZqTextIndex toggleIndex = *index1Ptr;
    toggleIndex.linePtr = toggleLine;
    toggleIndex.byteIndex = toggleOffset;
    if (ComparePos(index1Ptr->linePtr, index1Ptr->byteIndex, toggleLine,
		toggleIndex.byteIndex)
	    <= 0) {
	if (!BackOnePosition(&start)) {
	    return;
	}
    } else {
	start = toggleIndex;
    }
    Tcl_Size boundStart;
    searchPtr->nextPtr = SegmentAtByte(start.linePtr, start.byteIndex,
	    &boundStart);
    searchPtr->curIndex = start;
    searchPtr->curIndex.byteIndex = boundStart;

    ZqTextIndex beforeEnd = *index2Ptr;
    Tcl_Size lastLineNum = 0;
    bool hasLast = BackOnePosition(&beforeEnd);
    if (hasLast) {
	searchPtr->lastPtr = SegmentAtByte(beforeEnd.linePtr,
		beforeEnd.byteIndex, &searchPtr->lastStart);
	lastLineNum = LineNumber(beforeEnd.linePtr);
    }
    searchPtr->linesLeft = LineNumber(start.linePtr) - lastLineNum + 1;
    if (hasLast && beforeEnd.linePtr == start.linePtr
	    && beforeEnd.byteIndex >= start.byteIndex) {
	searchPtr->linesLeft = 0;
    }
}

namespace {

/*
 * Whether the backward search's bound in its last line lies after the
 * segment it stops at (none: the search goes to the text's start). The
 * bound is a segment at curIndex (none: the line's end); lastPtr holds
 * bytes, so the toggles at its offset come before it.
 */
bool PrevTagLastSeen(const ZqTextTagSearch *searchPtr)
{
    return searchPtr->lastPtr == nullptr || searchPtr->nextPtr == nullptr
	    || searchPtr->lastStart < searchPtr->curIndex.byteIndex;
}

/*
 * The last toggle of the search's tag in the line before its bound (and,
 * in the last line, after lastPtr) and its offset, or null.
 */
ZqTextSegment *LastToggleBefore(const ZqTextTagSearch *searchPtr, bool lastLine,
	Tcl_Size *offsetPtr)
{
    ZqTextSegment *bound = searchPtr->nextPtr;
    Tcl_Size limit = bound ? searchPtr->curIndex.byteIndex : TCL_SIZE_MAX;
    bool afterLast = lastLine && searchPtr->lastPtr != nullptr;
    ZqTextSegment *candidate = nullptr;
    ZqTextSegMapToggles(searchPtr->curIndex.linePtr, limit, [&](ZqTextSegment *s, Tcl_Size offset) {
	if (s == bound) {
	    return false;
	}
	if (s->body.toggle.tagPtr == searchPtr->tagPtr && !(afterLast && offset <= searchPtr->lastStart)) {
	    candidate = s;
	    *offsetPtr = offset;
	}
	return true;
    });
    return candidate;
}

} // namespace

/* The previous toggle of the search: 1 and the search fields updated, or 0. */
int ZqBTreePrevTag(ZqTextTagSearch *searchPtr)
{
    while (searchPtr->linesLeft > 0) {
	ZqTextLine *linePtr = searchPtr->curIndex.linePtr;
	bool lastLine = searchPtr->linesLeft == 1;
	ZqTextSegment *candidate = nullptr;
	Tcl_Size candidateOffset = 0;
	if (!lastLine || PrevTagLastSeen(searchPtr)) {
	    candidate = LastToggleBefore(searchPtr, lastLine, &candidateOffset);
	}
	if (candidate) {
	    searchPtr->segPtr = candidate;
	    searchPtr->nextPtr = candidate;
	    searchPtr->curIndex.byteIndex = candidateOffset;
	    return 1;
	}
	if (lastLine) {
	    break;
	}
	searchPtr->linesLeft--;
	ZqTextLine *prevPtr = nullptr;
	for (ZqTextLine *l = linePtr->parentPtr->children.linePtr; l != linePtr;
		l = l->nextPtr) {
	    prevPtr = l;
	}
	if (!prevPtr) {
	    prevPtr = PrevNodeWithTag(linePtr->parentPtr, searchPtr);
	    if (!prevPtr) {
		break;
	    }
	}
	searchPtr->curIndex.linePtr = prevPtr;
	searchPtr->curIndex.byteIndex = 0;
	searchPtr->nextPtr = nullptr;
    }
    searchPtr->linesLeft = 0;
    searchPtr->segPtr = nullptr;
    return 0;
}

/* --- Tags at an index and elision ------------------------------------------ */

namespace {

/*
 * Calls fn(tag, count) for the toggles at positions up to and including
 * the index: per toggle in the index's line and the earlier lines of its
 * node, then per odd summary of the earlier siblings on the way up.
 */
template <typename Fn>
void WalkTogglesBefore(const ZqTextIndex *indexPtr, Fn fn)
{
    ZqTextLine *linePtr = indexPtr->linePtr;
    auto each = [&](ZqTextSegment *s, Tcl_Size) {
	fn(s->body.toggle.tagPtr, 1);
	return true;
    };
    ZqTextSegMapToggles(linePtr, indexPtr->byteIndex, each);
    ZqTextNode *nodePtr = linePtr->parentPtr;
    for (ZqTextLine *l = nodePtr->children.linePtr; l != linePtr;
	    l = l->nextPtr) {
	ZqTextSegMapToggles(l, TCL_SIZE_MAX, each);
    }
    for (; nodePtr->parentPtr; nodePtr = nodePtr->parentPtr) {
	for (ZqTextNode *c = nodePtr->parentPtr->children.nodePtr;
		c != nodePtr; c = c->nextPtr) {
	    for (ZqTextSummary *s = c->summaryPtr; s; s = s->nextPtr) {
		if (s->toggleCount & 1) {
		    fn(s->tagPtr, s->toggleCount);
		}
	    }
	}
    }
}

} // namespace

/*
 * The tags on the character at the index that belong to no widget or to
 * the given one (all with a null widget), in the order first met; a new
 * array the caller frees with Tcl_Free, or null with *numTagsPtr 0.
 */
ZqTextTag **ZqBTreeTagsAt(const ZqTextIndex *indexPtr, const ZqText *textPtr,
	Tcl_Size *numTagsPtr)
{
    std::vector<ZqTextTag *> tags;
    std::vector<Tcl_Size> counts;
    std::unordered_map<ZqTextTag *, std::size_t> slot; /* tag -> its place in tags */
    tags.reserve(10);
    counts.reserve(10);
    WalkTogglesBefore(indexPtr, [&](ZqTextTag *tagPtr, Tcl_Size n) {
	auto [it, isNew] = slot.emplace(tagPtr, tags.size());
	if (!isNew) {
	    counts[it->second] += n;
	    return;
	}
	tags.push_back(tagPtr);
	counts.push_back(n);
    });
    Tcl_Size numTags = 0;
    ZqTextTag **result = nullptr;
    for (std::size_t i = 0; i < tags.size(); i++) {
	ZqTextTag *tagPtr = tags[i];
	if (!(counts[i] & 1)) {
	    continue;
	}
	if (textPtr && tagPtr->textPtr && tagPtr->textPtr != textPtr) {
	    continue;
	}
	if (!result) {
	    result = static_cast<ZqTextTag **>(
		    Tcl_Alloc(sizeof(ZqTextTag *) * tags.size()));
	}
	result[numTags++] = tagPtr;
    }
    *numTagsPtr = numTags;
    return result;
}

/*
 * Whether the character at the index is elided: the highest priority with
 * an odd count of -elide toggles decides. A state record given by the
 * caller is left filled for a following walk. The tags of every widget
 * count, so the widget is not needed.
 */
int ZqTextIndexElided(const ZqText *, const ZqTextIndex *indexPtr,
	ZqTextElideState *infoPtr)
{
    /* Without a tag that sets -elide nothing is elided. */
    if (infoPtr == nullptr && indexPtr->tree->sharedTextPtr->elideTags == 0) {
	return 0;
    }
    ZqTextElideState local;
    bool temporary = (infoPtr == nullptr);
    if (temporary) {
	infoPtr = &local;
    }
    Tcl_Size numTags = indexPtr->tree->sharedTextPtr->numTags;
    infoPtr->numTags = numTags;
    if (numTags > ZQ_ELIDE_LOCAL_PRIORITIES) {
	infoPtr->tagCnts = static_cast<int *>(Tcl_Alloc(sizeof(int) * numTags));
	infoPtr->tagPtrs = static_cast<ZqTextTag **>(
		Tcl_Alloc(sizeof(ZqTextTag *) * numTags));
    } else {
	infoPtr->tagCnts = infoPtr->localTagCnts;
	infoPtr->tagPtrs = infoPtr->localTagPtrs;
    }
    std::memset(infoPtr->tagCnts, 0, sizeof(int) * numTags);
    std::memset(static_cast<void *>(infoPtr->tagPtrs), 0,
	    sizeof(ZqTextTag *) * numTags);

    WalkTogglesBefore(indexPtr, [&](ZqTextTag *tagPtr, Tcl_Size n) {
	if (tagPtr->elide >= 0 && tagPtr->priority >= 0
		&& tagPtr->priority < numTags) {
	    infoPtr->tagCnts[tagPtr->priority] += static_cast<int>(n);
	    infoPtr->tagPtrs[tagPtr->priority] = tagPtr;
	}
    });
    infoPtr->segPtr = SegmentAtByte(indexPtr->linePtr, indexPtr->byteIndex,
	    &infoPtr->segOffset);
    infoPtr->elide = 0;
    infoPtr->elidePriority = -1;
    for (Tcl_Size p = numTags - 1; p >= 0; p--) {
	if (infoPtr->tagCnts[p] & 1) {
	    infoPtr->elidePriority = p;
	    infoPtr->elide = infoPtr->tagPtrs[p]->elide > 0;
	    break;
	}
    }
    int elided = infoPtr->elide;
    if (temporary) {
	ZqTextFreeElideState(infoPtr);
    }
    return elided;
}

/* Frees the heap arrays of a state with more than the local priorities. */
void ZqTextFreeElideState(ZqTextElideState *infoPtr)
{
    if (infoPtr->tagCnts && infoPtr->tagCnts != infoPtr->localTagCnts) {
	Tcl_Free(infoPtr->tagCnts);
	Tcl_Free(infoPtr->tagPtrs);
    }
    infoPtr->tagCnts = infoPtr->localTagCnts;
    infoPtr->tagPtrs = infoPtr->localTagPtrs;
}
