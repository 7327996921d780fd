/*
 * btree.cc --
 *
 *	The B-tree of lines and segments that holds the contents of a text:
 *	its clients and their per-line pixel heights, line lookups by number
 *	and by pixel offset, insertion and deletion of text, linking single
 *	segments, rebalancing and the consistency check.
 *
 * Index of sections:
 *	Records: allocation and freeing of nodes and lines
 *	Clients and pixel slots
 *	Line lookups and pixel lookups
 *	Splitting, cleanup passes, linking single segments
 *	Insertion and deletion
 *	Rebalancing and recomputing node counts
 *	Consistency check
 */

#include "text.h"
#include "index_util.h"
#include "seg_map.h"

#include <cstring>
#include <optional>
#include <vector>

int zqBTreeDebug = 0;

namespace {

constexpr int kMinChildren = 6;
constexpr int kMaxChildren = 12;

/* --- Records ------------------------------------------------------------- */

template <typename T>
T *AllocZeroed(std::size_t count = 1)
{
    auto *p = static_cast<T *>(Tcl_Alloc(sizeof(T) * count));
    std::memset(static_cast<void *>(p), 0, sizeof(T) * count);
    return p;
}

ZqTextNode *NewNode(const ZqTextBTree *tree, Tcl_Size level)
{
    auto *nodePtr = AllocZeroed<ZqTextNode>();
    nodePtr->level = level;
    if (tree->pixelReferences > 0) {
	nodePtr->numPixels = AllocZeroed<Tcl_WideInt>(tree->pixelReferences);
    }
    return nodePtr;
}

ZqTextLine *NewLine(const ZqTextBTree *tree)
{
    auto *linePtr = AllocZeroed<ZqTextLine>();
    if (tree->pixelReferences > 0) {
	linePtr->pixels = AllocZeroed<ZqTextLinePixels>(tree->pixelReferences);
    }
    return linePtr;
}

void FreeSummaries(ZqTextNode *nodePtr)
{
    while (nodePtr->summaryPtr) {
	ZqTextSummary *s = nodePtr->summaryPtr;
	nodePtr->summaryPtr = s->nextPtr;
	Tcl_Free(s);
    }
}

/* Frees a node record alone (its children must be gone or moved). */
void FreeNodeRecord(ZqTextNode *nodePtr)
{
    FreeSummaries(nodePtr);
    Tcl_Free(nodePtr->numPixels);
    Tcl_Free(nodePtr);
}

/* Frees a subtree; segments go through their delete procedures. */
void DestroyNode(ZqTextNode *nodePtr)
{
    if (nodePtr->level == 0) {
	while (ZqTextLine *linePtr = nodePtr->children.linePtr) {
	    nodePtr->children.linePtr = linePtr->nextPtr;
	    while (ZqTextSegment *segPtr = linePtr->segPtr) {
		linePtr->segPtr = segPtr->nextPtr;
		segPtr->typePtr->deleteProc(segPtr, linePtr, 1);
	    }
	    ZqTextSegMapDrop(linePtr);
	    Tcl_Free(linePtr->pixels);
	    Tcl_Free(linePtr);
	}
    } else {
	while (ZqTextNode *childPtr = nodePtr->children.nodePtr) {
	    nodePtr->children.nodePtr = childPtr->nextPtr;
	    DestroyNode(childPtr);
	}
    }
    FreeNodeRecord(nodePtr);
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

/* Every tag of the text: the shared table and each widget's "sel" tag. */
template <typename Fn>
void ForEachTag(const ZqTextBTree *tree, Fn fn)
{
    if (tree->sharedTextPtr) {
	ZqForEachTextTag(tree->sharedTextPtr, fn);
    }
}

void Rebalance(ZqTextBTree *tree, ZqTextNode *nodePtr);
void RecomputeNodeCounts(ZqTextBTree *tree, ZqTextNode *nodePtr);

/* --- Clients and pixel slots --------------------------------------------- */

void AddStartEnd(ZqTextBTree *tree, ZqTextLine *linePtr, ZqText *textPtr)
{
    int n = tree->startEndCount + 1;
    tree->startEnd = static_cast<ZqTextLine **>(
	    Tcl_Realloc(tree->startEnd, sizeof(ZqTextLine *) * n));
    tree->startEndRef = static_cast<ZqText **>(
	    Tcl_Realloc(tree->startEndRef, sizeof(ZqText *) * n));
    tree->startEnd[n - 1] = linePtr;
    tree->startEndRef[n - 1] = textPtr;
    tree->startEndCount = n;
}

void AddWidgetStartEnd(ZqTextBTree *tree, ZqText *textPtr)
{
    if (textPtr->start) {
	AddStartEnd(tree, textPtr->start, textPtr);
    }
    if (textPtr->end) {
	AddStartEnd(tree, textPtr->end, textPtr);
    }
}

void RemoveWidgetStartEnd(ZqTextBTree *tree, const ZqText *textPtr)
{
    int kept = 0;
    for (int i = 0; i < tree->startEndCount; i++) {
	if (tree->startEndRef[i] != textPtr) {
	    tree->startEnd[kept] = tree->startEnd[i];
	    tree->startEndRef[kept] = tree->startEndRef[i];
	    kept++;
	}
    }
    tree->startEndCount = kept;
    if (kept == 0) {
	Tcl_Free(tree->startEnd);
	Tcl_Free(tree->startEndRef);
	tree->startEnd = nullptr;
	tree->startEndRef = nullptr;
    } else {
	tree->startEnd = static_cast<ZqTextLine **>(
		Tcl_Realloc(tree->startEnd, sizeof(ZqTextLine *) * kept));
	tree->startEndRef = static_cast<ZqText **>(
		Tcl_Realloc(tree->startEndRef, sizeof(ZqText *) * kept));
    }
}

/* The walk that fills one widget's pixel slot, in tree order. */
struct SlotFill {
    int slot;	  /* the slot to fill */
    int newCount; /* array size; larger than now: grow */
    int defaultHeight;
    ZqTextLine *start; /* the widget's start line or null */
    ZqTextLine *end;   /* its end line (the tree's last by default) */
    bool inRange;
};

void FillSlot(ZqTextNode *nodePtr, SlotFill &fill, int oldCount)
{
    if (fill.newCount > oldCount) {
	nodePtr->numPixels = static_cast<Tcl_WideInt *>(Tcl_Realloc(
		nodePtr->numPixels, sizeof(Tcl_WideInt) * fill.newCount));
    }
    Tcl_WideInt total = 0;
    if (nodePtr->level == 0) {
	for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	    if (fill.newCount > oldCount) {
		l->pixels = static_cast<ZqTextLinePixels *>(Tcl_Realloc(
			l->pixels, sizeof(ZqTextLinePixels) * fill.newCount));
	    }
	    if (l == fill.start) {
		fill.inRange = true;
	    }
	    if (l == fill.end) {
		fill.inRange = false;
	    }
	    l->pixels[fill.slot].height = fill.inRange ? fill.defaultHeight : 0;
	    l->pixels[fill.slot].epoch = fill.inRange ? 0 : 1;
	    total += l->pixels[fill.slot].height;
	}
    } else {
	for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	    FillSlot(c, fill, oldCount);
	    total += c->numPixels[fill.slot];
	}
    }
    nodePtr->numPixels[fill.slot] = total;
}

ZqTextLine *LastLineOfTree(const ZqTextBTree *tree)
{
    ZqTextNode *nodePtr = tree->rootPtr;
    while (nodePtr->level > 0) {
	ZqTextNode *c = nodePtr->children.nodePtr;
	while (c->nextPtr) {
	    c = c->nextPtr;
	}
	nodePtr = c;
    }
    ZqTextLine *l = nodePtr->children.linePtr;
    while (l->nextPtr) {
	l = l->nextPtr;
    }
    return l;
}

void WalkFillSlot(ZqTextBTree *tree, const ZqText *textPtr, int slot,
	int newCount, int defaultHeight)
{
    SlotFill fill;
    fill.slot = slot;
    fill.newCount = newCount;
    fill.defaultHeight = defaultHeight;
    fill.start = textPtr->start;
    fill.end = textPtr->end ? textPtr->end : LastLineOfTree(tree);
    fill.inRange = (textPtr->start == nullptr);
    FillSlot(tree->rootPtr, fill, tree->pixelReferences);
}

/* Copies slot 'from' into slot 'to' in every node and line below. */
void CopySlot(ZqTextNode *nodePtr, int from, int to)
{
    nodePtr->numPixels[to] = nodePtr->numPixels[from];
    if (nodePtr->level == 0) {
	for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	    l->pixels[to] = l->pixels[from];
	}
    } else {
	for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	    CopySlot(c, from, to);
	}
    }
}

void ShrinkSlots(ZqTextNode *nodePtr, int count)
{
    nodePtr->numPixels = static_cast<Tcl_WideInt *>(
	    Tcl_Realloc(nodePtr->numPixels, sizeof(Tcl_WideInt) * count));
    if (nodePtr->level == 0) {
	for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	    l->pixels = static_cast<ZqTextLinePixels *>(Tcl_Realloc(
		    l->pixels, sizeof(ZqTextLinePixels) * count));
	}
    } else {
	for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	    ShrinkSlots(c, count);
	}
    }
}

/* --- Line lookups -------------------------------------------------------- */

/* The number of a line in the whole tree. */
Tcl_Size TreeLineNumber(const ZqTextLine *linePtr)
{
    ZqTextNode *nodePtr = linePtr->parentPtr;
    Tcl_Size index = 0;
    const ZqTextLine *l = nodePtr->children.linePtr;
    for (; l != linePtr; l = l->nextPtr) {
	if (!l) {
	    Tcl_Panic("ZqBTreeLinesTo couldn't find line");
	}
	index++;
    }
    for (ZqTextNode *parent = nodePtr->parentPtr; parent;
	    nodePtr = parent, parent = parent->parentPtr) {
	for (ZqTextNode *c = parent->children.nodePtr; c != nodePtr;
		c = c->nextPtr) {
	    if (!c) {
		Tcl_Panic("ZqBTreeLinesTo couldn't find node");
	    }
	    index += c->numLines;
	}
    }
    return index;
}

/* The next line in tree order, or null after the last line. */
ZqTextLine *TreeNextLine(const ZqTextLine *linePtr)
{
    if (linePtr->nextPtr) {
	return linePtr->nextPtr;
    }
    ZqTextNode *nodePtr = linePtr->parentPtr;
    while (!nodePtr->nextPtr) {
	nodePtr = nodePtr->parentPtr;
	if (!nodePtr) {
	    return nullptr;
	}
    }
    nodePtr = nodePtr->nextPtr;
    while (nodePtr->level > 0) {
	nodePtr = nodePtr->children.nodePtr;
    }
    return nodePtr->children.linePtr;
}

} // namespace

/* --- Tree life ----------------------------------------------------------- */

/*
 * A new tree for the shared text: one level-0 root with two lines, each
 * holding one character segment "\n"; no clients, epoch 0.
 */
ZqTextBTree *ZqBTreeNew(ZqSharedText *sharedTextPtr)
{
    auto *tree = AllocZeroed<ZqTextBTree>();
    tree->sharedTextPtr = sharedTextPtr;
    ZqTextNode *rootPtr = NewNode(tree, 0);
    ZqTextLine *line1 = NewLine(tree);
    ZqTextLine *line2 = NewLine(tree);
    line1->parentPtr = line2->parentPtr = rootPtr;
    line1->nextPtr = line2;
    line1->segPtr = ZqTextMakeCharSeg("\n", 1);
    line2->segPtr = ZqTextMakeCharSeg("\n", 1);
    rootPtr->children.linePtr = line1;
    rootPtr->numChildren = 2;
    rootPtr->numLines = 2;
    tree->rootPtr = rootPtr;
    return tree;
}

/* Frees the tree with all its nodes, lines, segments and summaries. */
void ZqBTreeFree(ZqTextBTree *tree)
{
    ZqTextLinesChanging changing;
    DestroyNode(tree->rootPtr);
    Tcl_Free(tree->startEnd);
    Tcl_Free(tree->startEndRef);
    Tcl_Free(tree);
}

/* The structure epoch: grows with every change of the tree. */
Tcl_Size ZqBTreeEpoch(ZqTextBTree *tree)
{
    return tree->stateEpoch;
}

/*
 * Registers a widget: it gets the next pixel slot, filled with the default
 * height for the lines it shows and 0 (measured) elsewhere.
 */
void ZqBTreeAddClient(ZqTextBTree *tree, ZqText *textPtr, int defaultHeight)
{
    if (!tree) {
	Tcl_Panic("NULL treePtr in ZqBTreeAddClient");
    }
    AddWidgetStartEnd(tree, textPtr);
    int slot = tree->pixelReferences;
    WalkFillSlot(tree, textPtr, slot, slot + 1, defaultHeight);
    textPtr->pixelReference = slot;
    tree->pixelReferences++;
    tree->clients++;
}

/* After a change of the widget's line range or default line height. */
void ZqBTreeResetClientRange(ZqText *textPtr, int defaultHeight)
{
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    RemoveWidgetStartEnd(tree, textPtr);
    AddWidgetStartEnd(tree, textPtr);
    WalkFillSlot(tree, textPtr, textPtr->pixelReference,
	    tree->pixelReferences, defaultHeight);
}

/*
 * Unregisters a widget. The last client frees the tree. Otherwise the
 * widget holding the last slot takes over the freed slot number.
 */
void ZqBTreeDropClient(ZqTextBTree *tree, ZqText *textPtr)
{
    if (tree->clients == 1) {
	ZqBTreeFree(tree);
	return;
    }
    int slot = textPtr->pixelReference;
    int last = tree->pixelReferences - 1;
    if (slot != last) {
	ZqText *mover = nullptr;
	for (ZqText *p = tree->sharedTextPtr->peers; p; p = p->next) {
	    if (p != textPtr && p->pixelReference == last) {
		mover = p;
		break;
	    }
	}
	if (!mover) {
	    Tcl_Panic("Couldn't find text widget with correct reference");
	}
	CopySlot(tree->rootPtr, last, slot);
	mover->pixelReference = slot;
    }
    ShrinkSlots(tree->rootPtr, last);
    tree->pixelReferences--;
    tree->clients--;
    RemoveWidgetStartEnd(tree, textPtr);
}

/*
 * The widget's line count, not counting the line that holds its end
 * position; without a widget all lines but the last.
 */
Tcl_Size ZqBTreeNumLines(ZqTextBTree *tree, const ZqText *textPtr)
{
    Tcl_Size count;
    if (textPtr && textPtr->end) {
	count = TreeLineNumber(textPtr->end);
    } else {
	count = tree->rootPtr->numLines - 1;
    }
    if (textPtr && textPtr->start) {
	count -= TreeLineNumber(textPtr->start);
    }
    return count;
}

/*
 * The line with the given number, counted from the widget's start line;
 * null when outside 0 .. ZqBTreeNumLines.
 */
ZqTextLine *ZqBTreeFindLine(ZqTextBTree *tree, const ZqText *textPtr,
	Tcl_Size line)
{
    if (!tree) {
	tree = textPtr->sharedTextPtr->tree;
    }
    ZqTextNode *nodePtr = tree->rootPtr;
    if (line < 0 || line >= nodePtr->numLines) {
	return nullptr;
    }
    if (textPtr && textPtr->start) {
	line += TreeLineNumber(textPtr->start);
	if (line >= nodePtr->numLines) {
	    return nullptr;
	}
    }
    if (textPtr && textPtr->end && line > TreeLineNumber(textPtr->end)) {
	return nullptr;
    }
    while (nodePtr->level > 0) {
	nodePtr = nodePtr->children.nodePtr;
	while (line >= nodePtr->numLines) {
	    line -= nodePtr->numLines;
	    nodePtr = nodePtr->nextPtr;
	    if (!nodePtr) {
		Tcl_Panic("ZqBTreeFindLine ran out of lines");
	    }
	}
    }
    ZqTextLine *linePtr = nodePtr->children.linePtr;
    for (; line > 0; line--) {
	linePtr = linePtr->nextPtr;
	if (!linePtr) {
	    Tcl_Panic("ZqBTreeFindLine ran out of lines");
	}
    }
    return linePtr;
}

/* The number of the line, relative to the widget's range when given. */
Tcl_Size ZqBTreeLinesTo(const ZqText *textPtr, ZqTextLine *linePtr)
{
    Tcl_Size index = TreeLineNumber(linePtr);
    if (!textPtr) {
	return index;
    }
    Tcl_Size startNum = textPtr->start ? TreeLineNumber(textPtr->start) : 0;
    if (index < startNum) {
	return 0;
    }
    if (textPtr->end && index > TreeLineNumber(textPtr->end)) {
	return ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
    }
    return index - startNum;
}

/* The following line; null after the widget's end line or the last line. */
ZqTextLine *ZqBTreeNextLine(const ZqText *textPtr, ZqTextLine *linePtr)
{
    if (textPtr && linePtr == textPtr->end) {
	return nullptr;
    }
    return TreeNextLine(linePtr);
}

/* The preceding line; null at the widget's start line or the first line. */
ZqTextLine *ZqBTreePreviousLine(const ZqText *textPtr, ZqTextLine *linePtr)
{
    if (textPtr && linePtr == textPtr->start) {
	return nullptr;
    }
    ZqTextNode *nodePtr = linePtr->parentPtr;
    ZqTextLine *prevPtr = nullptr;
    for (ZqTextLine *l = nodePtr->children.linePtr; l != linePtr;
	    l = l->nextPtr) {
	if (!l) {
	    Tcl_Panic("ZqBTreePreviousLine ran out of lines");
	}
	prevPtr = l;
    }
    if (prevPtr) {
	return prevPtr;
    }
    /* First line of its node: climb to an ancestor with a previous sibling. */
    for (;;) {
	ZqTextNode *parent = nodePtr->parentPtr;
	if (!parent) {
	    return nullptr;
	}
	if (parent->children.nodePtr != nodePtr) {
	    break;
	}
	nodePtr = parent;
    }
    ZqTextNode *prevNode = nodePtr->parentPtr->children.nodePtr;
    while (prevNode->nextPtr != nodePtr) {
	prevNode = prevNode->nextPtr;
    }
    while (prevNode->level > 0) {
	prevNode = prevNode->children.nodePtr;
	while (prevNode->nextPtr) {
	    prevNode = prevNode->nextPtr;
	}
    }
    ZqTextLine *l = prevNode->children.linePtr;
    while (l->nextPtr) {
	l = l->nextPtr;
    }
    return l;
}

/* --- Pixel lookups ------------------------------------------------------- */

/*
 * The line under a pixel offset from the top of the widget's text, clamped
 * to the widget's range; *pixelOffset gets the offset within the line.
 */
ZqTextLine *ZqBTreeFindPixelLine(ZqTextBTree *tree, const ZqText *textPtr,
	Tcl_WideInt pixels, int *pixelOffset)
{
    int slot = textPtr->pixelReference;
    ZqTextNode *nodePtr = tree->rootPtr;
    if (pixels < 0 || pixels > nodePtr->numPixels[slot]) {
	return nullptr;
    }
    if (nodePtr->numPixels[slot] == 0) {
	Tcl_Panic("ZqBTreeFindPixelLine called with empty window");
    }
    if (pixels == nodePtr->numPixels[slot]) {
	return nullptr;
    }
    while (nodePtr->level > 0) {
	nodePtr = nodePtr->children.nodePtr;
	while (nodePtr->numPixels[slot] <= pixels) {
	    pixels -= nodePtr->numPixels[slot];
	    nodePtr = nodePtr->nextPtr;
	    if (!nodePtr) {
		Tcl_Panic("ZqBTreeFindPixelLine ran out of lines");
	    }
	}
    }
    ZqTextLine *linePtr = nodePtr->children.linePtr;
    while (linePtr->pixels[slot].height < pixels) {
	pixels -= linePtr->pixels[slot].height;
	linePtr = linePtr->nextPtr;
	if (!linePtr) {
	    Tcl_Panic("ZqBTreeFindPixelLine ran out of lines");
	}
    }
    if (textPtr->start || textPtr->end) {
	Tcl_Size n = TreeLineNumber(linePtr);
	if (textPtr->start && n < TreeLineNumber(textPtr->start)) {
	    linePtr = textPtr->start;
	} else if (textPtr->end && n > TreeLineNumber(textPtr->end)) {
	    linePtr = textPtr->end;
	}
    }
    if (pixelOffset) {
	/* At most the line's height, an int. */
	*pixelOffset = static_cast<int>(pixels);
    }
    return linePtr;
}

/* The widget's pixel offset of the line's top. */
Tcl_WideInt ZqBTreePixelsTo(const ZqText *textPtr, ZqTextLine *linePtr)
{
    int slot = textPtr->pixelReference;
    ZqTextNode *nodePtr = linePtr->parentPtr;
    Tcl_WideInt index = 0;
    for (ZqTextLine *l = nodePtr->children.linePtr; l != linePtr;
	    l = l->nextPtr) {
	if (!l) {
	    Tcl_Panic("ZqBTreePixelsTo couldn't find line");
	}
	index += l->pixels[slot].height;
    }
    for (ZqTextNode *parent = nodePtr->parentPtr; parent;
	    nodePtr = parent, parent = parent->parentPtr) {
	for (ZqTextNode *c = parent->children.nodePtr; c != nodePtr;
		c = c->nextPtr) {
	    if (!c) {
		Tcl_Panic("ZqBTreePixelsTo couldn't find node");
	    }
	    index += c->numPixels[slot];
	}
    }
    return index;
}

/* The widget's pixel height of the whole text. */
Tcl_WideInt ZqBTreeTotalPixels(ZqTextBTree *tree, const ZqText *textPtr)
{
    return tree->rootPtr->numPixels[textPtr->pixelReference];
}

namespace {

void SetOneLinePixels(ZqTextLine *linePtr, int slot, int height)
{
    Tcl_WideInt change = static_cast<Tcl_WideInt>(height) - linePtr->pixels[slot].height;
    if (change == 0) {
	return;
    }
    linePtr->pixels[slot].height = height;
    for (ZqTextNode *n = linePtr->parentPtr; n; n = n->parentPtr) {
	n->numPixels[slot] += change;
    }
}

} // namespace

/*
 * Stores the widget's height of the line (and 0 for the merged lines that
 * follow it); returns the widget's new total. The epoch is the caller's.
 */
Tcl_WideInt ZqBTreeSetLinePixels(ZqText *textPtr, ZqTextLine *linePtr, int height,
	int mergedLines)
{
    int slot = textPtr->pixelReference;
    SetOneLinePixels(linePtr, slot, height);
    for (int i = 0; i < mergedLines; i++) {
	linePtr = ZqBTreeNextLine(textPtr, linePtr);
	if (!linePtr) {
	    break;
	}
	SetOneLinePixels(linePtr, slot, 0);
    }
    return textPtr->sharedTextPtr->tree->rootPtr->numPixels[slot];
}

/* --- Splitting, cleanup, linking single segments ------------------------- */

/*
 * Splits the segment at the index; returns the segment before the
 * insertion point, or null at the start of the line. Text inserted at a
 * position goes after its left-gravity segments and before the first
 * right-gravity one.
 */
namespace {

/*
 * Where a cleanup after a change inside a line starts: the passes begin
 * after anchorPtr (at the line's start when null), which ends at byte
 * anchorEnd and stays as it is. That is before the last two segments with
 * bytes before the change: a character segment cut short by the change
 * may now merge with the one before it, which it did not fit before.
 * nearPtr and nearEnd hold the start before the last one alone.
 */
struct CleanupStart {
    ZqTextSegment *anchorPtr = nullptr;
    Tcl_Size anchorEnd = 0;
    ZqTextSegment *nearPtr = nullptr;
    Tcl_Size nearEnd = 0;
};

/* Notes a segment met at offset before the change at first. */
inline void TrackCleanupStart(CleanupStart *startPtr, ZqTextSegment *prevPtr,
	const ZqTextSegment *segPtr, Tcl_Size offset)
{
    if (startPtr && segPtr->size > 0) {
	startPtr->anchorPtr = startPtr->nearPtr;
	startPtr->anchorEnd = startPtr->nearEnd;
	startPtr->nearPtr = prevPtr;
	startPtr->nearEnd = offset;
    }
}

/*
 * SplitSeg that also fills *startPtr (when given) for a cleanup of a
 * change at the index, so that the cleanup need not walk there again.
 */
ZqTextSegment *SplitSegAt(ZqTextIndex *indexPtr, CleanupStart *startPtr)
{
    ZqTextLine *linePtr = indexPtr->linePtr;
    ZqTextSegPlace place = ZqTextSegWalkStart(linePtr, indexPtr->byteIndex);
    Tcl_Size count = indexPtr->byteIndex - place.offset;
    ZqTextSegment *prevPtr = place.prevPtr;
    for (ZqTextSegment *segPtr = place.segPtr; segPtr;
	    prevPtr = segPtr, segPtr = segPtr->nextPtr) {
	if (segPtr->size > count) {
	    if (count == 0) {
		return prevPtr;
	    }
	    TrackCleanupStart(startPtr, prevPtr, segPtr, indexPtr->byteIndex - count);
	    ZqTextSegMapTouch(linePtr, indexPtr->byteIndex);
	    ZqTextSegment *first = segPtr->typePtr->splitProc(segPtr, count);
	    if (prevPtr) {
		prevPtr->nextPtr = first;
	    } else {
		linePtr->segPtr = first;
	    }
	    return first;
	}
	if (segPtr->size == 0 && count == 0 && !segPtr->typePtr->leftGravity) {
	    return prevPtr;
	}
	if (count > 0) {
	    TrackCleanupStart(startPtr, prevPtr, segPtr, indexPtr->byteIndex - count);
	}
	count -= segPtr->size;
    }
    Tcl_Panic("SplitSeg reached end of line!");
    return nullptr;
}

} // namespace

/*
 * Splits the segment at the index; returns the segment before the
 * insertion point, or null at the start of the line. Text inserted at a
 * position goes after its left-gravity segments and before the first
 * right-gravity one.
 */
ZqTextSegment *SplitSeg(ZqTextIndex *indexPtr)
{
    return SplitSegAt(indexPtr, nullptr);
}

namespace {

/*
 * Runs the cleanup procedures of the segments after start.anchorPtr up to
 * those that start at byte last, in passes until a pass changes nothing.
 * After a change inside one line between the byte offsets first and last,
 * the rest of the line being clean already, that is enough: a segment's
 * cleanup looks only at the segments after it up to the next one with
 * bytes, so the passes can start at the last segment with bytes before
 * first. The change added delta bytes to the line (took them when less
 * than 0): the line's segment map is mended over the part changed.
 */
void CleanupAfter(ZqTextLine *linePtr, CleanupStart start, Tcl_Size last, Tcl_Size delta)
{
    ZqTextSegMapTouch(linePtr, start.anchorEnd);
    bool changed = true;
    while (changed) {
	changed = false;
	ZqTextSegment *prevPtr = start.anchorPtr;
	ZqTextSegment *segPtr = prevPtr ? prevPtr->nextPtr : linePtr->segPtr;
	Tcl_Size offset = start.anchorEnd;
	while (segPtr && offset <= last) {
	    if (segPtr->typePtr->cleanupProc) {
		ZqTextSegment *res = segPtr->typePtr->cleanupProc(segPtr, linePtr);
		if (res != segPtr) {
		    changed = true;
		    if (prevPtr) {
			prevPtr->nextPtr = res;
		    } else {
			linePtr->segPtr = res;
		    }
		    segPtr = res;
		    if (!segPtr) {
			break;
		    }
		}
	    }
	    offset += segPtr->size;
	    prevPtr = segPtr;
	    segPtr = segPtr->nextPtr;
	}
    }
    ZqTextSegMapRepair(linePtr, last, delta);
}

/* Whole passes over the line until a pass changes nothing. */
void CleanupLine(ZqTextLine *linePtr)
{
    CleanupAfter(linePtr, CleanupStart{}, TCL_SIZE_MAX, 0);
}

/* CleanupAfter for a change between first and last, finding the start. */
void CleanupNear(ZqTextLine *linePtr, Tcl_Size first, Tcl_Size last, Tcl_Size delta)
{
    CleanupStart start;
    ZqTextSegPlace place = ZqTextSegWalkStart(linePtr, first);
    Tcl_Size offset = place.offset;
    for (ZqTextSegment *prevPtr = place.prevPtr, *segPtr = place.segPtr;
	    segPtr && offset < first; prevPtr = segPtr, segPtr = segPtr->nextPtr) {
	TrackCleanupStart(&start, prevPtr, segPtr, offset);
	offset += segPtr->size;
    }
    CleanupAfter(linePtr, start, last, delta);
}

/* Links the segment after prevPtr (first when null), at byte at of the line. */
void LinkAfter(ZqTextLine *linePtr, ZqTextSegment *prevPtr,
	ZqTextSegment *segPtr, Tcl_Size at)
{
    ZqTextSegMapTouch(linePtr, at);
    if (prevPtr) {
	segPtr->nextPtr = prevPtr->nextPtr;
	prevPtr->nextPtr = segPtr;
    } else {
	segPtr->nextPtr = linePtr->segPtr;
	linePtr->segPtr = segPtr;
    }
}

} // namespace

/* Cleanup after a change between two byte offsets of an otherwise clean line. */
void ZqBTreeCleanupNear(ZqTextLine *linePtr, Tcl_Size first, Tcl_Size last, Tcl_Size delta)
{
    CleanupNear(linePtr, first, last, delta);
}

/* Runs cleanup passes on a line (also used by the tag toggles). */
void ZqBTreeCleanupLine(ZqTextLine *linePtr)
{
    CleanupLine(linePtr);
}

/* Links a segment (mark, image, window) at the index. */
void ZqBTreeAddSegment(ZqTextSegment *segPtr, ZqTextIndex *indexPtr)
{
    /* Marks and toggles (size 0) leave the line's size alone. */
    std::optional<ZqTextLinesChanging> changing;
    if (segPtr->size != 0) {
	changing.emplace();
    }
    CleanupStart start;
    ZqTextSegment *prevPtr = SplitSegAt(indexPtr, &start);
    LinkAfter(indexPtr->linePtr, prevPtr, segPtr, indexPtr->byteIndex);
    /* The rest of the line is clean: only the new segment's neighbours can merge. */
    CleanupAfter(indexPtr->linePtr, start, indexPtr->byteIndex + segPtr->size, segPtr->size);
    if (zqBTreeDebug) {
	ZqBTreeCheck(indexPtr->tree);
    }
    indexPtr->tree->stateEpoch++;
    if (ZqSegIsMark(segPtr)) {
	ZqTextRememberMarkOffset(segPtr, indexPtr->byteIndex);
    }
}

/* Unlinks a segment from its line; the caller frees it. */
void ZqBTreeRemoveSegment(ZqTextSegment *segPtr, ZqTextLine *linePtr)
{
    std::optional<ZqTextLinesChanging> changing;
    if (segPtr->size != 0) {
	changing.emplace();
    }
    /* A mark's known offset lets the walk for the segment before it start near it. */
    ZqTextSegPlace place{linePtr->segPtr, nullptr, 0};
    if (Tcl_Size known; ZqTextMarkOffsetKnown(segPtr, &known)) {
	place = ZqTextSegWalkStart(linePtr, known);
    }
    if (ZqSegIsMark(segPtr)) {
	ZqTextForgetMarkOffset(segPtr);
	if (ZqSharedText *shared = segPtr->body.mark.sharedTextPtr) {
	    shared->tree->markRemovals++;
	}
    }
    CleanupStart start;
    Tcl_Size offset = place.offset; /* where the segment started */
    if (linePtr->segPtr == segPtr) {
	ZqTextSegMapTouch(linePtr, 0);
	linePtr->segPtr = segPtr->nextPtr;
    } else {
	ZqTextSegment *beforePtr = place.prevPtr;
	ZqTextSegment *prevPtr = place.segPtr;
	while (prevPtr && prevPtr->nextPtr != segPtr) {
	    TrackCleanupStart(&start, beforePtr, prevPtr, offset);
	    offset += prevPtr->size;
	    beforePtr = prevPtr;
	    prevPtr = prevPtr->nextPtr;
	}
	if (!prevPtr) {
	    Tcl_Panic("ZqBTreeRemoveSegment couldn't find segment");
	}
	if (ZqSegIsMark(prevPtr)) {
	    /* Its next segment changes: whether it stays must be found again. */
	    prevPtr->body.mark.staysEpoch = 0;
	}
	TrackCleanupStart(&start, beforePtr, prevPtr, offset);
	offset += prevPtr->size;
	ZqTextSegMapTouch(linePtr, offset);
	prevPtr->nextPtr = segPtr->nextPtr;
    }
    /* The rest of the line is clean: only the segments around the gap can merge. */
    CleanupAfter(linePtr, start, offset, -segPtr->size);
}

/*
 * Whether removing the zero-size segment and adding it again at the index
 * would leave the line as it is: the segment is at that byte, no
 * right-gravity segment of that byte comes before it, and the segment
 * after it is one an insertion stops at.
 */
bool ZqBTreeSegmentStays(const ZqTextSegment *segPtr, const ZqTextIndex *indexPtr)
{
    const Tcl_Size at = indexPtr->byteIndex;
    Tcl_Size offset = 0;
    const Tcl_Size epoch = ZqTextSegmentsEpoch(indexPtr->tree);
    if (ZqTextMarkOffsetKnown(segPtr, &offset)) {
	if (offset != at || segPtr->body.mark.linePtr != indexPtr->linePtr) {
	    return false;
	}
	if (segPtr->body.mark.staysEpoch == epoch + 1) {
	    return true;
	}
    }
    ZqTextSegPlace place = ZqTextSegWalkStart(indexPtr->linePtr, at);
    offset = place.offset;
    for (const ZqTextSegment *s = place.segPtr; s && offset <= at; s = s->nextPtr) {
	if (s == segPtr) {
	    const ZqTextSegment *next = s->nextPtr;
	    bool stays = offset == at && s->size == 0 && next
		    && (next->size > 0 || !next->typePtr->leftGravity);
	    if (stays && ZqSegIsMark(segPtr)) {
		auto *markPtr = const_cast<ZqTextSegment *>(segPtr);
		ZqTextRememberMarkOffset(markPtr, at);
		markPtr->body.mark.staysEpoch = epoch + 1;
	    }
	    return stays;
	}
	if (offset == at && s->size == 0 && !s->typePtr->leftGravity) {
	    return false;
	}
	offset += s->size;
    }
    return false;
}

/* --- Insertion ----------------------------------------------------------- */

/*
 * Inserts a NUL-terminated UTF-8 string at the index: each newline ends a
 * line, the new lines stay in the index's node and start with the old
 * line's heights (to be measured again).
 */
static void InsertTextInLines(ZqTextBTree *tree, ZqTextIndex *indexPtr,
	const char *string);

namespace {

/*
 * The widgets' insert and current marks of one line whose offsets are
 * known before text without a newline goes into that line: they stay
 * known afterwards. Text inserted at a mark's byte goes before a
 * right-gravity mark (insertion stops at the first one there); where it
 * goes relative to a left-gravity mark at that byte depends on the marks
 * around it, so that offset is left to be found again.
 */
class ShiftedMarks {
public:
    void Collect(ZqTextBTree *tree, const ZqTextLine *linePtr)
    {
	ZqSharedText *sharedTextPtr = tree->sharedTextPtr;
	for (ZqText *p = sharedTextPtr ? sharedTextPtr->peers : nullptr; p; p = p->next) {
	    for (ZqTextSegment *markPtr : {p->insertMarkPtr, p->currentMarkPtr}) {
		Tcl_Size offset;
		if (markPtr && markPtr->body.mark.linePtr == linePtr
			&& ZqTextMarkOffsetKnown(markPtr, &offset)) {
		    bool stays = markPtr->body.mark.staysEpoch == ZqTextSegmentsEpoch(tree) + 1;
		    marks_.push_back({markPtr, offset, stays});
		}
	    }
	}
    }
    /*
     * A mark that stayed where it was set keeps doing so: the inserted
     * text puts no zero-size segment before it at its byte, and its next
     * segment stays or becomes the inserted text.
     */
    void Shift(ZqTextBTree *tree, Tcl_Size at, Tcl_Size length)
    {
	for (const Known &k : marks_) {
	    if (k.offset > at || (k.offset == at && k.markPtr->typePtr == &zqTextRightMarkType)) {
		ZqTextRememberMarkOffset(k.markPtr, k.offset + length);
	    } else if (k.offset < at) {
		ZqTextRememberMarkOffset(k.markPtr, k.offset);
	    } else {
		continue;
	    }
	    k.markPtr->body.mark.staysEpoch = k.stays ? ZqTextSegmentsEpoch(tree) + 1 : 0;
	}
    }

private:
    struct Known {
	ZqTextSegment *markPtr;
	Tcl_Size offset;
	bool stays;
    };
    std::vector<Known> marks_;
};

} // namespace

void ZqBTreeInsertText(ZqTextBTree *tree, ZqTextIndex *indexPtr,
	const char *string)
{
    /* Text without a newline grows a line of known size by its length. */
    ZqTextLine *linePtr = indexPtr->linePtr;
    bool oneLine = std::strchr(string, '\n') == nullptr;
    Tcl_Size before = oneLine ? ZqTextLineBytesKnown(linePtr) : -1;
    ShiftedMarks shifted;
    if (oneLine) {
	shifted.Collect(tree, linePtr);
    }
    InsertTextInLines(tree, indexPtr, string);
    Tcl_Size length = static_cast<Tcl_Size>(std::strlen(string));
    if (before >= 0) {
	ZqTextRememberLineBytes(linePtr, before + length);
    }
    shifted.Shift(tree, indexPtr->byteIndex, length);
}

static void InsertTextInLines(ZqTextBTree *tree, ZqTextIndex *indexPtr,
	const char *string)
{
    ZqTextLinesChanging changing;
    tree->stateEpoch++;
    CleanupStart start;
    ZqTextSegment *prevPtr = SplitSegAt(indexPtr, &start);
    ZqTextLine *linePtr = indexPtr->linePtr;
    ZqTextLine *curLinePtr = linePtr;

    int refs = tree->pixelReferences;
    Tcl_WideInt localChanges[5] = {0, 0, 0, 0, 0};
    std::vector<Tcl_WideInt> heapChanges;
    Tcl_WideInt *changes = localChanges;
    if (refs > 5) {
	heapChanges.assign(refs, 0);
	changes = heapChanges.data();
    }

    int newLines = 0;
    const char *end = string + std::strlen(string);
    Tcl_Size at = indexPtr->byteIndex; /* where the next piece goes in its line */
    for (const char *s = string; s < end;) {
	const void *eol = std::memchr(s, '\n', static_cast<std::size_t>(end - s));
	const char *lineEnd = eol ? static_cast<const char *>(eol) + 1 : end;
	/* Long text goes in as several segments, none past the cap. */
	while (s < lineEnd) {
	    Tcl_Size length = ZqTextCharPieceLength(s, lineEnd - s);
	    ZqTextSegment *segPtr = ZqTextMakeCharSeg(s, length);
	    LinkAfter(curLinePtr, prevPtr, segPtr, at);
	    prevPtr = segPtr;
	    s += length;
	    at += length;
	}
	if (!eol) {
	    break;
	}
	ZqTextLine *newLinePtr = NewLine(tree);
	newLinePtr->parentPtr = curLinePtr->parentPtr;
	newLinePtr->nextPtr = curLinePtr->nextPtr;
	curLinePtr->nextPtr = newLinePtr;
	newLinePtr->segPtr = prevPtr->nextPtr;
	prevPtr->nextPtr = nullptr;
	for (int i = 0; i < refs; i++) {
	    newLinePtr->pixels[i].height = curLinePtr->pixels[i].height;
	    newLinePtr->pixels[i].epoch = 0;
	    changes[i] += curLinePtr->pixels[i].height;
	}
	newLines++;
	curLinePtr = newLinePtr;
	prevPtr = nullptr;
	at = 0;
    }

    ZqTextMarkLinesUnmeasured(tree->sharedTextPtr, nullptr, linePtr, newLines,
	    ZQ_TEXT_INVALIDATE_INSERT);
    if (curLinePtr != linePtr) {
	CleanupLine(linePtr);
	CleanupLine(curLinePtr);
    } else {
	Tcl_Size length = static_cast<Tcl_Size>(std::strlen(string));
	CleanupAfter(linePtr, start, indexPtr->byteIndex + length, length);
    }

    ZqTextNode *nodePtr = curLinePtr->parentPtr;
    nodePtr->numChildren += newLines;
    for (ZqTextNode *n = nodePtr; n; n = n->parentPtr) {
	n->numLines += newLines;
	for (int i = 0; i < refs; i++) {
	    n->numPixels[i] += changes[i];
	}
    }
    if (nodePtr->numChildren > kMaxChildren) {
	Rebalance(tree, nodePtr);
    }
    if (zqBTreeDebug) {
	ZqBTreeCheck(tree);
    }
}

/* --- Deletion ------------------------------------------------------------ */

namespace {

/*
 * Unlinks a node left without children from its parent and frees it,
 * repeating upwards; returns the lowest surviving node.
 */
ZqTextNode *PruneEmptyNodes(ZqTextNode *nodePtr)
{
    while (nodePtr->numChildren == 0 && nodePtr->parentPtr) {
	ZqTextNode *parent = nodePtr->parentPtr;
	if (parent->children.nodePtr == nodePtr) {
	    parent->children.nodePtr = nodePtr->nextPtr;
	} else {
	    ZqTextNode *p = parent->children.nodePtr;
	    while (p->nextPtr != nodePtr) {
		p = p->nextPtr;
	    }
	    p->nextPtr = nodePtr->nextPtr;
	}
	parent->numChildren--;
	FreeNodeRecord(nodePtr);
	nodePtr = parent;
    }
    return nodePtr;
}

/*
 * Removes a line from the tree: it leaves its node and the counts; start
 * and end lines that referred to it move to 'heir'. The line's segments
 * must already be gone or moved. Returns the lowest surviving node.
 */
ZqTextNode *RemoveLine(ZqTextBTree *tree, ZqTextLine *linePtr,
	ZqTextLine *heir)
{
    ZqTextNode *nodePtr = linePtr->parentPtr;
    if (nodePtr->children.linePtr == linePtr) {
	nodePtr->children.linePtr = linePtr->nextPtr;
    } else {
	ZqTextLine *p = nodePtr->children.linePtr;
	while (p->nextPtr != linePtr) {
	    p = p->nextPtr;
	}
	p->nextPtr = linePtr->nextPtr;
    }
    for (ZqTextNode *n = nodePtr; n; n = n->parentPtr) {
	n->numLines--;
	for (int i = 0; i < tree->pixelReferences; i++) {
	    n->numPixels[i] -= linePtr->pixels[i].height;
	}
    }
    nodePtr->numChildren--;
    for (int i = 0; i < tree->startEndCount; i++) {
	if (tree->startEnd[i] == linePtr) {
	    tree->startEnd[i] = heir;
	}
    }
    if (tree->sharedTextPtr) {
	for (ZqText *p = tree->sharedTextPtr->peers; p; p = p->next) {
	    if (p->start == linePtr) {
		p->start = heir;
	    }
	    if (p->end == linePtr) {
		p->end = heir;
	    }
	}
    }
    ZqTextSegMapDrop(linePtr);
    Tcl_Free(linePtr->pixels);
    Tcl_Free(linePtr);
    return PruneEmptyNodes(nodePtr);
}

} // namespace

/*
 * Deletes the bytes from index1 up to (not including) index2. Segments that
 * refuse deletion (marks, toggles) survive at the deletion point.
 */
void ZqBTreeDeleteRange(ZqTextBTree *tree, ZqTextIndex *index1Ptr,
	ZqTextIndex *index2Ptr)
{
    ZqTextLinesChanging changing;
    tree->stateEpoch++;
    ZqTextLine *line1 = index1Ptr->linePtr;
    ZqTextLine *line2 = index2Ptr->linePtr;
    ZqTextSegment *prev2 = SplitSeg(index2Ptr);
    ZqTextSegment *stopPtr = prev2 ? prev2->nextPtr : line2->segPtr;
    ZqTextSegment *prev1 = SplitSeg(index1Ptr);
    ZqTextSegment *segPtr;
    if (prev1) {
	segPtr = prev1->nextPtr;
	prev1->nextPtr = stopPtr;
    } else {
	segPtr = line1->segPtr;
	line1->segPtr = stopPtr;
    }

    ZqTextSegMapTouch(line1, index1Ptr->byteIndex);
    ZqTextSegment *insertPtr = prev1;
    ZqTextLine *curLine = line1;
    int removedLines = 0;
    ZqTextNode *survivor2 = nullptr;
    while (segPtr != stopPtr) {
	if (!segPtr) {
	    /* The walk leaves curLine: a line between the two goes. */
	    ZqTextLine *nextLine = TreeNextLine(curLine);
	    if (curLine != line1) {
		curLine->segPtr = nullptr;
		RemoveLine(tree, curLine, nextLine);
		removedLines++;
	    }
	    curLine = nextLine;
	    segPtr = curLine->segPtr;
	    continue;
	}
	ZqTextSegment *nextPtr = segPtr->nextPtr;
	if (segPtr->typePtr->deleteProc(segPtr, curLine, 0) != 0) {
	    LinkAfter(line1, insertPtr, segPtr, index1Ptr->byteIndex);
	    if (segPtr->typePtr->leftGravity) {
		insertPtr = segPtr;
	    }
	}
	segPtr = nextPtr;
    }

    if (line1 != line2) {
	for (ZqTextSegment *s = stopPtr; s; s = s->nextPtr) {
	    if (s->typePtr->lineChangeProc) {
		s->typePtr->lineChangeProc(s, line2);
	    }
	}
	line2->segPtr = nullptr;
	survivor2 = RemoveLine(tree, line2, line1);
	removedLines++;
	Rebalance(tree, survivor2);
	CleanupLine(line1);
    } else {
	CleanupNear(line1, index1Ptr->byteIndex, index1Ptr->byteIndex,
		index1Ptr->byteIndex - index2Ptr->byteIndex);
    }
    if (TreeNextLine(line1)) {
	ZqTextMarkLinesUnmeasured(tree->sharedTextPtr, nullptr, line1,
		removedLines, ZQ_TEXT_INVALIDATE_DELETE);
    }
    Rebalance(tree, line1->parentPtr);
    if (zqBTreeDebug) {
	ZqBTreeCheck(tree);
    }
}

/* --- Rebalancing --------------------------------------------------------- */

namespace {

void AddSummary(ZqTextNode *nodePtr, ZqTextTag *tagPtr, Tcl_Size delta)
{
    ZqTextSummary *s = FindSummary(nodePtr, tagPtr);
    if (!s) {
	s = AllocZeroed<ZqTextSummary>();
	s->tagPtr = tagPtr;
	s->nextPtr = nodePtr->summaryPtr;
	nodePtr->summaryPtr = s;
    }
    s->toggleCount += delta;
}

bool IsToggle(const ZqTextSegment *segPtr)
{
    return segPtr->typePtr == &zqTextToggleOnType
	    || segPtr->typePtr == &zqTextToggleOffType;
}

void PruneSummaries(ZqTextNode *nodePtr)
{
    ZqTextSummary **link = &nodePtr->summaryPtr;
    while (ZqTextSummary *s = *link) {
	ZqTextTag *tagPtr = s->tagPtr;
	if (s->toggleCount == 0 || s->toggleCount == tagPtr->toggleCount) {
	    if (s->toggleCount != 0) {
		tagPtr->tagRootPtr = nodePtr;
	    }
	    *link = s->nextPtr;
	    Tcl_Free(s);
	    continue;
	}
	if (tagPtr->tagRootPtr && tagPtr->tagRootPtr->level == nodePtr->level) {
	    tagPtr->tagRootPtr = nodePtr->parentPtr;
	}
	link = &s->nextPtr;
    }
}

/*
 * Recomputes a node's child, line and pixel counts and its tag summaries
 * from its children, points the children to it and prunes the summaries
 * (a tag whose toggles all lie below the node gets it as its root node).
 */
void RecomputeNodeCounts(ZqTextBTree *tree, ZqTextNode *nodePtr)
{
    for (ZqTextSummary *s = nodePtr->summaryPtr; s; s = s->nextPtr) {
	s->toggleCount = 0;
    }
    nodePtr->numChildren = 0;
    nodePtr->numLines = 0;
    int refs = tree->pixelReferences;
    for (int i = 0; i < refs; i++) {
	nodePtr->numPixels[i] = 0;
    }
    if (nodePtr->level == 0) {
	for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	    nodePtr->numChildren++;
	    nodePtr->numLines++;
	    for (int i = 0; i < refs; i++) {
		nodePtr->numPixels[i] += l->pixels[i].height;
	    }
	    l->parentPtr = nodePtr;
	    for (ZqTextSegment *s = l->segPtr; s; s = s->nextPtr) {
		if (IsToggle(s) && s->body.toggle.inNodeCounts) {
		    AddSummary(nodePtr, s->body.toggle.tagPtr, 1);
		}
	    }
	}
    } else {
	for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	    nodePtr->numChildren++;
	    nodePtr->numLines += c->numLines;
	    for (int i = 0; i < refs; i++) {
		nodePtr->numPixels[i] += c->numPixels[i];
	    }
	    for (ZqTextSummary *s = c->summaryPtr; s; s = s->nextPtr) {
		AddSummary(nodePtr, s->tagPtr, s->toggleCount);
	    }
	    c->parentPtr = nodePtr;
	}
    }
    PruneSummaries(nodePtr);
}

/* The n-th child's predecessor link, to cut a child list after n children. */
void CutChildren(ZqTextNode *nodePtr, int keep, ZqTextNode *destPtr)
{
    if (nodePtr->level == 0) {
	ZqTextLine *l = nodePtr->children.linePtr;
	for (int i = 1; i < keep; i++) {
	    l = l->nextPtr;
	}
	destPtr->children.linePtr = l->nextPtr;
	l->nextPtr = nullptr;
    } else {
	ZqTextNode *c = nodePtr->children.nodePtr;
	for (int i = 1; i < keep; i++) {
	    c = c->nextPtr;
	}
	destPtr->children.nodePtr = c->nextPtr;
	c->nextPtr = nullptr;
    }
}

/* Appends the second node's children to the first's list. */
void AppendChildren(ZqTextNode *first, ZqTextNode *second)
{
    if (first->level == 0) {
	ZqTextLine **link = &first->children.linePtr;
	while (*link) {
	    link = &(*link)->nextPtr;
	}
	*link = second->children.linePtr;
	second->children.linePtr = nullptr;
    } else {
	ZqTextNode **link = &first->children.nodePtr;
	while (*link) {
	    link = &(*link)->nextPtr;
	}
	*link = second->children.nodePtr;
	second->children.nodePtr = nullptr;
    }
}

/* A node above a too large root becomes the new root. */
void GrowRoot(ZqTextBTree *tree, ZqTextNode *nodePtr)
{
    ZqTextNode *rootPtr = NewNode(tree, nodePtr->level + 1);
    rootPtr->children.nodePtr = nodePtr;
    rootPtr->numChildren = 1;
    rootPtr->numLines = nodePtr->numLines;
    for (int i = 0; i < tree->pixelReferences; i++) {
	rootPtr->numPixels[i] = nodePtr->numPixels[i];
    }
    RecomputeNodeCounts(tree, rootPtr);
    tree->rootPtr = rootPtr;
}

/* Splits a node with too many children into nodes of 6 and the rest. */
ZqTextNode *SplitNode(ZqTextBTree *tree, ZqTextNode *nodePtr)
{
    for (;;) {
	if (!nodePtr->parentPtr) {
	    GrowRoot(tree, nodePtr);
	}
	ZqTextNode *sibling = NewNode(tree, nodePtr->level);
	sibling->parentPtr = nodePtr->parentPtr;
	sibling->nextPtr = nodePtr->nextPtr;
	nodePtr->nextPtr = sibling;
	CutChildren(nodePtr, kMinChildren, sibling);
	sibling->numChildren = nodePtr->numChildren - kMinChildren;
	RecomputeNodeCounts(tree, nodePtr);
	nodePtr->parentPtr->numChildren++;
	nodePtr = sibling;
	if (nodePtr->numChildren <= kMaxChildren) {
	    RecomputeNodeCounts(tree, nodePtr);
	    return nodePtr;
	}
    }
}

/* The root with one child at a level above 0 gives way to the child. */
void ShrinkRoot(ZqTextBTree *tree, ZqTextNode *rootPtr)
{
    ZqTextNode *child = rootPtr->children.nodePtr;
    child->parentPtr = nullptr;
    tree->rootPtr = child;
    ForEachTag(tree, [&](ZqTextTag *tagPtr) {
	if (tagPtr->tagRootPtr == rootPtr) {
	    tagPtr->tagRootPtr = child;
	}
    });
    FreeNodeRecord(rootPtr);
}

/*
 * Joins a node with too few children with a neighbour: both are merged,
 * or the children are shared out again when there are too many for one.
 * Returns the node that goes on.
 */
ZqTextNode *MergeNode(ZqTextBTree *tree, ZqTextNode *nodePtr)
{
    ZqTextNode *parent = nodePtr->parentPtr;
    ZqTextNode *first;
    ZqTextNode *second;
    if (nodePtr->nextPtr) {
	first = nodePtr;
	second = nodePtr->nextPtr;
    } else {
	first = parent->children.nodePtr;
	while (first->nextPtr != nodePtr) {
	    first = first->nextPtr;
	}
	second = nodePtr;
    }
    int total = first->numChildren + second->numChildren;
    AppendChildren(first, second);
    if (total > kMaxChildren) {
	CutChildren(first, total / 2, second);
	RecomputeNodeCounts(tree, first);
	RecomputeNodeCounts(tree, second);
	return first;
    }
    RecomputeNodeCounts(tree, first);
    first->nextPtr = second->nextPtr;
    parent->numChildren--;
    ForEachTag(tree, [&](ZqTextTag *tagPtr) {
	if (tagPtr->tagRootPtr == second) {
	    tagPtr->tagRootPtr = first;
	}
    });
    FreeNodeRecord(second);
    return first;
}

/*
 * Restores 6 to 12 children in every node from the given node up to the
 * root, splitting and merging nodes and growing or shrinking the root.
 */
void Rebalance(ZqTextBTree *tree, ZqTextNode *nodePtr)
{
    for (; nodePtr; nodePtr = nodePtr->parentPtr) {
	if (nodePtr->numChildren > kMaxChildren) {
	    nodePtr = SplitNode(tree, nodePtr);
	}
	while (nodePtr->numChildren < kMinChildren) {
	    if (nodePtr == tree->rootPtr) {
		if (nodePtr->numChildren == 1 && nodePtr->level > 0) {
		    ShrinkRoot(tree, nodePtr);
		}
		return;
	    }
	    if (nodePtr->parentPtr->numChildren < 2) {
		Rebalance(tree, nodePtr->parentPtr);
		continue;
	    }
	    nodePtr = MergeNode(tree, nodePtr);
	}
    }
}

/* --- Consistency check --------------------------------------------------- */

/* Toggles of a tag counted below a node (children's summaries or lines). */
Tcl_Size CountBelow(const ZqTextNode *nodePtr, const ZqTextTag *tagPtr)
{
    Tcl_Size count = 0;
    if (nodePtr->level == 0) {
	for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	    for (ZqTextSegment *s = l->segPtr; s; s = s->nextPtr) {
		if (IsToggle(s) && s->body.toggle.tagPtr == tagPtr) {
		    count++;
		}
	    }
	}
    } else {
	for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	    if (ZqTextSummary *s = FindSummary(c, tagPtr)) {
		count += s->toggleCount;
	    }
	}
    }
    return count;
}

void CheckTag(const ZqTextTag *tagPtr)
{
    ZqTextNode *rootPtr = tagPtr->tagRootPtr;
    if (!rootPtr) {
	if (tagPtr->toggleCount != 0) {
	    Tcl_Panic("ZqBTreeCheck found \"%s\" with toggles (%" TCL_SIZE_MODIFIER
		      "d) but no root",
		    tagPtr->name, tagPtr->toggleCount);
	}
	return;
    }
    if (tagPtr->toggleCount == 0) {
	Tcl_Panic("ZqBTreeCheck found root for \"%s\" with no toggles",
		tagPtr->name);
    }
    if (tagPtr->toggleCount & 1) {
	Tcl_Panic("ZqBTreeCheck found odd toggle count for \"%s\" (%" TCL_SIZE_MODIFIER "d)", tagPtr->name, tagPtr->toggleCount);
    }
    if (FindSummary(rootPtr, tagPtr)) {
	Tcl_Panic("ZqBTreeCheck found root node with summary info");
    }
    Tcl_Size count = CountBelow(rootPtr, tagPtr);
    if (count != tagPtr->toggleCount) {
	Tcl_Panic("ZqBTreeCheck toggleCount (%" TCL_SIZE_MODIFIER
		  "d) wrong for \"%s\" should be (%" TCL_SIZE_MODIFIER "d)",
		tagPtr->toggleCount, tagPtr->name, count);
    }
}

void CheckLine(const ZqTextNode *nodePtr, ZqTextLine *linePtr)
{
    if (linePtr->parentPtr != nodePtr) {
	Tcl_Panic("CheckNodeConsistency: line doesn't point to parent");
    }
    if (!linePtr->segPtr) {
	Tcl_Panic("CheckNodeConsistency: line has no segments");
    }
    ZqTextSegMapCheck(linePtr);
    ZqTextSegment *segPtr = linePtr->segPtr;
    for (; segPtr; segPtr = segPtr->nextPtr) {
	if (segPtr->typePtr->checkProc) {
	    segPtr->typePtr->checkProc(segPtr, linePtr);
	}
	ZqTextSegment *next = segPtr->nextPtr;
	if (next && segPtr->size == 0 && next->size == 0
		&& !segPtr->typePtr->leftGravity && next->typePtr->leftGravity) {
	    Tcl_Panic("CheckNodeConsistency: wrong segment order for gravity");
	}
	if (!next && segPtr->typePtr != &zqTextCharType) {
	    Tcl_Panic("CheckNodeConsistency: line ended with wrong type");
	}
    }
}

void CheckNodeConsistency(const ZqTextBTree *tree, ZqTextNode *nodePtr)
{
    int minChildren = kMinChildren;
    if (!nodePtr->parentPtr) {
	minChildren = nodePtr->level > 0 ? 2 : 1;
    }
    if (nodePtr->numChildren < minChildren
	    || nodePtr->numChildren > kMaxChildren) {
	Tcl_Panic("CheckNodeConsistency: bad child count (%d)",
		nodePtr->numChildren);
    }
    int refs = tree->pixelReferences;
    std::vector<Tcl_WideInt> pixels(refs, 0);
    int numChildren = 0;
    int numLines = 0;
    if (nodePtr->level == 0) {
	for (ZqTextLine *l = nodePtr->children.linePtr; l; l = l->nextPtr) {
	    CheckLine(nodePtr, l);
	    numChildren++;
	    numLines++;
	    for (int i = 0; i < refs; i++) {
		pixels[i] += l->pixels[i].height;
	    }
	}
    } else {
	for (ZqTextNode *c = nodePtr->children.nodePtr; c; c = c->nextPtr) {
	    if (c->parentPtr != nodePtr) {
		Tcl_Panic("CheckNodeConsistency: node doesn't point to parent");
	    }
	    if (c->level != nodePtr->level - 1) {
		Tcl_Panic("CheckNodeConsistency: level mismatch (%" TCL_SIZE_MODIFIER "d %" TCL_SIZE_MODIFIER "d)",
			nodePtr->level, c->level);
	    }
	    CheckNodeConsistency(tree, c);
	    for (ZqTextSummary *s = c->summaryPtr; s; s = s->nextPtr) {
		if (s->tagPtr->tagRootPtr != nodePtr
			&& !FindSummary(nodePtr, s->tagPtr)) {
		    Tcl_Panic("CheckNodeConsistency: node tag \"%s\" not %s",
			    s->tagPtr->name, "present in parent summaries");
		}
	    }
	    numChildren++;
	    numLines += c->numLines;
	    for (int i = 0; i < refs; i++) {
		pixels[i] += c->numPixels[i];
	    }
	}
    }
    if (numChildren != nodePtr->numChildren) {
	Tcl_Panic("CheckNodeConsistency: mismatch in numChildren (%d %d)",
		numChildren, nodePtr->numChildren);
    }
    if (numLines != nodePtr->numLines) {
	Tcl_Panic("CheckNodeConsistency: mismatch in numLines (%d %d)",
		numLines, nodePtr->numLines);
    }
    for (int i = 0; i < refs; i++) {
	if (pixels[i] != nodePtr->numPixels[i]) {
	    Tcl_Panic("CheckNodeConsistency: mismatch in numPixels (%" TCL_LL_MODIFIER "d %" TCL_LL_MODIFIER "d) for widget (%d)",
		    pixels[i], nodePtr->numPixels[i], i);
	}
    }
    for (ZqTextSummary *s = nodePtr->summaryPtr; s; s = s->nextPtr) {
	if (s->toggleCount == s->tagPtr->toggleCount) {
	    Tcl_Panic("CheckNodeConsistency: found unpruned root for \"%s\"",
		    s->tagPtr->name);
	}
	Tcl_Size count = CountBelow(nodePtr, s->tagPtr);
	if (count != s->toggleCount) {
	    Tcl_Panic("CheckNodeConsistency: mismatch in toggleCount (%" TCL_SIZE_MODIFIER "d %" TCL_SIZE_MODIFIER "d)",
		    count, s->toggleCount);
	}
	for (ZqTextSummary *t = s->nextPtr; t; t = t->nextPtr) {
	    if (t->tagPtr == s->tagPtr) {
		Tcl_Panic("CheckNodeConsistency: duplicated node tag: %s",
			s->tagPtr->name);
	    }
	}
    }
}

void CheckLastLine(const ZqTextBTree *tree)
{
    ZqTextLine *linePtr = LastLineOfTree(tree);
    ZqTextSegment *segPtr = linePtr->segPtr;
    while (segPtr && (segPtr->typePtr == &zqTextToggleOffType || std::strcmp(segPtr->typePtr->name, "mark") == 0)) {
	segPtr = segPtr->nextPtr;
    }
    if (!segPtr || segPtr->typePtr != &zqTextCharType) {
	Tcl_Panic("ZqBTreeCheck: last line has bogus segment type");
    }
    if (segPtr->nextPtr) {
	Tcl_Panic("ZqBTreeCheck: last line has too many segments");
    }
    if (segPtr->size != 1) {
	Tcl_Panic("ZqBTreeCheck: last line has wrong # characters: %" TCL_SIZE_MODIFIER "d", segPtr->size);
    }
    if (ZqSegChars(segPtr)[0] != '\n') {
	Tcl_Panic("ZqBTreeCheck: last line had bad value: %s",
		ZqSegChars(segPtr));
    }
}

} // namespace

/*
 * Verifies every invariant of the tree; ends the process with a panic that
 * names the first violation.
 */
void ZqBTreeCheck(ZqTextBTree *tree)
{
    if (tree->sharedTextPtr) {
	Tcl_HashSearch search;
	for (Tcl_HashEntry *h = Tcl_FirstHashEntry(
		     &tree->sharedTextPtr->tagTable, &search);
		h; h = Tcl_NextHashEntry(&search)) {
	    CheckTag(static_cast<ZqTextTag *>(Tcl_GetHashValue(h)));
	}
    }
    CheckNodeConsistency(tree, tree->rootPtr);
    if (tree->rootPtr->numLines < 2) {
	Tcl_Panic("ZqBTreeCheck: less than 2 lines in tree");
    }
    CheckLastLine(tree);
}
