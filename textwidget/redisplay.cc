/*
 * redisplay.cc --
 *
 *	Redisplay of a text widget: the entry points through which edits,
 *	tags, exposures and configuration mark the display out of date, the
 *	update of the display-line list, and the idle callback that moves
 *	still-valid lines by copying, draws the out-of-date ones through a
 *	one-line pixmap, draws the border and clears the area below the text.
 *
 * Sections: invalidation; finding display lines; updating the list
 * (the walk, filling spare space from above, flags); drawing (line
 * backgrounds and relief edges, one line, scrolling by copying, borders,
 * the area below the text); the idle callback.
 */

#include "display_internal.h"
#include "index_util.h"
#include "../core/idle_queue.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"

#include <algorithm>
#include <cstring>
#include <vector>

/* --- Invalidation -------------------------------------------------------------- */

void ZqTextQueueRedisplay(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr || (dInfoPtr->flags & DINFO_REDRAW_QUEUED)) {
	return;
    }
    dInfoPtr->flags |= DINFO_REDRAW_QUEUED;
    ZqQueueIdleCall(RedisplayText, textPtr);
}

/* The queued redisplay with the list marked stale and a repick due. */
static void QueueRelayout(ZqText *textPtr)
{
    ZqTextQueueRedisplay(textPtr);
    textPtr->dInfoPtr->flags |= DINFO_STALE | DINFO_REPICK;
}

/*
 * The first display line from firstPtr on whose layout looked at the text
 * from the index on (its reach). A display line is laid out from its own
 * text and what lies a little past its end, such as the rest of the word
 * it could not fit, so in a long wrapped line those that did not look as
 * far stay as they are when that text changes.
 */
static ZqTextDLine *FirstReaching(ZqTextDLine *firstPtr, const ZqTextIndex *indexPtr)
{
    ZqTextDLine *dlPtr = firstPtr;
    while (dlPtr->nextPtr != nullptr && dlPtr->index.linePtr == indexPtr->linePtr
	    && dlPtr->logicalLinesMerged == 0 && dlPtr->reach < indexPtr->byteIndex
	    && dlPtr->nextPtr->index.linePtr == indexPtr->linePtr) {
	dlPtr = dlPtr->nextPtr;
    }
    return dlPtr;
}

/*
 * The first display line from firstPtr on that an edit from the index on
 * may alter: those that reach it, or all when the edit may turn the
 * direction of the whole line.
 */
static ZqTextDLine *FirstAltered(ZqTextDLine *firstPtr, const ZqTextIndex *indexPtr)
{
    constexpr Tcl_Size kDirectionSearch = 4096;
    if (!ZqTextDirectionSetBefore(indexPtr->linePtr, indexPtr->byteIndex, kDirectionSearch)) {
	return firstPtr;
    }
    return FirstReaching(firstPtr, indexPtr);
}

/*
 * The stretch whose layout decides where the top display line starts: from
 * the newline joining the top's group of logical lines to the line before
 * to the end of the top display line, since the display line above may take
 * some of its text (to the end of the top's logical line while the list
 * does not show the top line). Lines before the group that are elided up to
 * their newline are display lines of their own, which join the group once
 * one of them shows a character: the stretch starts before them. False when
 * the top cannot move: it is the first display line of the text, or there is
 * no top yet.
 */
static bool TopLayoutStretch(ZqText *textPtr, ZqTextIndex *fromPtr, ZqTextIndex *toPtr)
{
    const ZqTextIndex &top = textPtr->topIndex;
    if (textPtr->dInfoPtr == nullptr || textPtr->win == nullptr || top.linePtr == nullptr) {
	return false;
    }
    *fromPtr = ZqTextGroupStart(textPtr, top);
    for (ZqTextLine *prevPtr = ZqBTreePreviousLine(textPtr, fromPtr->linePtr); prevPtr != nullptr;
	    prevPtr = ZqBTreePreviousLine(textPtr, prevPtr)) {
	ZqTextIndex newline = *fromPtr;
	newline.linePtr = prevPtr;
	newline.byteIndex = ZqTextLineBytes(prevPtr) - 1;
	if (!ZqTextIndexElided(textPtr, &newline, nullptr)) {
	    break;
	}
	fromPtr->linePtr = prevPtr;
    }
    ZqTextIndexBackBytes(textPtr, fromPtr, 1, fromPtr);
    if (ZqTextIndexCompare(fromPtr, &top) >= 0) {
	return false;
    }
    const ZqTextDLine *dlPtr = textPtr->dInfoPtr->dLinePtr;
    if (dlPtr != nullptr && ZqTextIndexCompare(&dlPtr->index, &top) == 0) {
	ZqTextIndexForwBytes(textPtr, &top, dlPtr->byteCount, toPtr);
    } else {
	*toPtr = top;
	toPtr->byteIndex = ZqTextLineBytes(top.linePtr) - 1;
    }
    return true;
}

/*
 * The top goes back to the start of its display line at the next update of
 * the display, after a change that may have moved that start.
 */
static void UnsettleTop(ZqText *textPtr)
{
    textPtr->topUnsettled = 1;
    QueueRelayout(textPtr);
}

void ZqTextUnsettleTopNear(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr)
{
    ZqTextIndex from, to;
    if (TopLayoutStretch(textPtr, &from, &to) && ZqTextIndexCompare(index1Ptr, &to) <= 0
	    && ZqTextIndexCompare(index2Ptr, &from) >= 0) {
	UnsettleTop(textPtr);
    }
}

/*
 * Unsettles the top when the tag's layout changes in the top's stretch: the
 * range from the first index (none: the tag wherever it lies) to the end
 * meets it.
 */
static void UnsettleTopAfterRestyle(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex &end, ZqTextTag *tagPtr)
{
    ZqTextIndex from, to;
    if (!TopLayoutStretch(textPtr, &from, &to)) {
	return;
    }
    bool touched;
    if (index1Ptr != nullptr) {
	touched = ZqTextIndexCompare(index1Ptr, &to) <= 0 && ZqTextIndexCompare(&end, &from) > 0;
    } else if (ZqBTreeIsTagged(&from, tagPtr)) {
	touched = true;
    } else {
	ZqTextTagSearch search;
	ZqTextIndexForwBytes(textPtr, &to, 1, &to);
	ZqBTreeStartTagSearch(&from, &to, tagPtr, &search);
	touched = ZqBTreeNextTag(&search) != 0;
    }
    if (touched) {
	UnsettleTop(textPtr);
    }
}

/* Frees the display lines of one widget that show the changed lines. */
static void ChangedOneWidget(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    QueueRelayout(textPtr);
    ZqTextUnsettleTopNear(textPtr, index1Ptr, index2Ptr);
    ZqTextMarkJoinedAfter(textPtr, index2Ptr);
    ZqTextIndex rounded = *index1Ptr;
    rounded.byteIndex = 0;
    ZqTextDLine *firstPtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, &rounded);
    if (firstPtr == nullptr) {
	return;
    }
    /* The end: the display line of the next logical line that starts one. */
    ZqTextDLine *lastPtr = nullptr;
    ZqTextLine *linePtr = index2Ptr->linePtr;
    for (;;) {
	linePtr = ZqBTreeNextLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    break;
	}
	ZqTextIndex next = *index2Ptr;
	next.linePtr = linePtr;
	next.byteIndex = 0;
	if (ZqTextIsLineStart(textPtr, &next)) {
	    lastPtr = FindDisplayLine(textPtr, firstPtr, &next);
	    if (lastPtr == firstPtr) {
		lastPtr = lastPtr->nextPtr;
	    }
	    break;
	}
    }
    /*
     * The display lines were laid out before the change, which may already
     * have shown lines it joined by elided newlines (a deletion removes
     * the range's tags first): one that starts inside the range holds
     * changed text, and its line may be freed.
     */
    while (lastPtr != nullptr && ZqTextIndexCompare(&lastPtr->index, index2Ptr) <= 0) {
	lastPtr = lastPtr->nextPtr;
    }
    ZqTextReleaseChangedLines(textPtr, FirstAltered(firstPtr, index1Ptr), lastPtr, index1Ptr,
	    index2Ptr);
}

extern "C" void ZqTextChanged(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    if (sharedTextPtr == nullptr) {
	ChangedOneWidget(textPtr, index1Ptr, index2Ptr);
	return;
    }
    for (ZqText *peerPtr = sharedTextPtr->peers; peerPtr; peerPtr = peerPtr->next) {
	ChangedOneWidget(peerPtr, index1Ptr, index2Ptr);
    }
}

/* The widget's end position: byte 0 of the line after its last line. */
static ZqTextIndex EndIndex(ZqText *textPtr)
{
    ZqTextIndex index;
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    ZqTextMakeByteIndex(tree, textPtr, ZqBTreeNumLines(tree, textPtr), 0, &index);
    index.textPtr = nullptr;
    return index;
}

/*
 * Frees the display lines showing [start, end) of a stretch and, when its
 * restyle may change how text is laid out (geometry), those before it whose
 * layout looked at it: a word a wrapped line could not fit may fit once
 * part of it is hidden or smaller. False when none is shown.
 */
static bool FreeStretch(ZqText *textPtr, const ZqTextIndex &start, const ZqTextIndex &end,
	bool geometry)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    ZqTextIndex before = start;
    if (!ZqTextIsLineStart(textPtr, &before)) {
	ZqTextIndexBackBytes(textPtr, &before, 1, &before);
    }
    ZqTextDLine *firstPtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, &before);
    if (firstPtr == nullptr) {
	return false;
    }
    /*
     * The start of the stretch's line may lie past the lines shown when a
     * hidden newline joins it to the last of them (before lies in that one).
     */
    ZqTextIndex lineStart = start;
    lineStart.byteIndex = 0;
    ZqTextDLine *linePtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, &lineStart);
    if (geometry && linePtr != nullptr) {
	ZqTextDLine *reachingPtr = FirstReaching(linePtr, &start);
	if (ZqTextIndexCompare(&reachingPtr->index, &firstPtr->index) < 0) {
	    firstPtr = reachingPtr;
	}
    }
    ZqTextDLine *stopPtr = FindDisplayLine(textPtr, firstPtr, &end);
    if (stopPtr != nullptr && ZqTextIndexCompare(&stopPtr->index, &end) < 0) {
	stopPtr = stopPtr->nextPtr;
    }
    ReleaseDisplayLines(textPtr, firstPtr, stopPtr, ZQ_DLINE_UNLINK);
    return true;
}

static void RedrawTagOneWidget(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, ZqTextTag *tagPtr, int withTag)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    ZqTextIndex end = index2Ptr ? *index2Ptr : EndIndex(textPtr);
    if (tagPtr->affectsDisplayGeometry) {
	ZqTextLine *firstLine = index1Ptr ? index1Ptr->linePtr : ZqBTreeFindLine(tree, textPtr, 0);
	if (firstLine != nullptr) {
	    if (index1Ptr != nullptr) {
		ZqTextLineStartsBeforeRestyle(textPtr, index1Ptr, &end);
	    } else {
		TextLineStartsBeforeTagRestyle(textPtr, tagPtr);
	    }
	    Tcl_Size count = ZqBTreeLinesTo(textPtr, end.linePtr)
		    - ZqBTreeLinesTo(textPtr, firstLine);
	    ZqTextMarkLinesUnmeasured(nullptr, textPtr, firstLine, std::max<Tcl_Size>(count, 0),
		    ZQ_TEXT_INVALIDATE_RESTYLE);
	}
	UnsettleTopAfterRestyle(textPtr, index1Ptr, end, tagPtr);
    }
    if (dInfoPtr->dLinePtr == nullptr) {
	return;
    }
    ZqTextIndex start;
    if (index1Ptr == nullptr || ZqTextIndexCompare(index1Ptr, &dInfoPtr->dLinePtr->index) < 0) {
	start = dInfoPtr->dLinePtr->index;
    } else {
	start = *index1Ptr;
    }
    ZqTextTagSearch search;
    ZqBTreeStartTagSearch(&start, &end, tagPtr, &search);
    ZqTextIndex stretch = start;
    if ((ZqBTreeIsTagged(&start, tagPtr) != 0) != (withTag != 0)) {
	if (!ZqBTreeNextTag(&search)) {
	    return;
	}
	stretch = search.curIndex;
    }
    QueueRelayout(textPtr);
    for (;;) {
	bool more = ZqBTreeNextTag(&search) != 0;
	ZqTextIndex stretchEnd = more ? search.curIndex : end;
	if (!FreeStretch(textPtr, stretch, stretchEnd, tagPtr->affectsDisplayGeometry)
		|| !more || !ZqBTreeNextTag(&search)) {
	    return;
	}
	stretch = search.curIndex;
    }
}

void RedrawTagRange(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr, ZqTextTag *tagPtr,
	int withTag)
{
    if (sharedTextPtr == nullptr) {
	RedrawTagOneWidget(textPtr, index1Ptr, index2Ptr, tagPtr, withTag);
	return;
    }
    for (ZqText *peerPtr = sharedTextPtr->peers; peerPtr; peerPtr = peerPtr->next) {
	RedrawTagOneWidget(peerPtr, index1Ptr, index2Ptr, tagPtr, withTag);
    }
}

void DamageTextRegion(ZqText *textPtr, Region region)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    XRectangle box;
    XClipBox(region, &box);
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	if (dlPtr->flags & DLINE_NEEDS_REDRAW) {
	    continue;
	}
	if (XRectInRegion(region, box.x, dlPtr->y, box.width,
		    static_cast<unsigned>(dlPtr->height))
		!= RectangleOut) {
	    dlPtr->flags |= DLINE_NEEDS_REDRAW;
	}
    }
    dInfoPtr->topOfEof = std::max(dInfoPtr->topOfEof, box.y + box.height);
    if (box.x < dInfoPtr->x || box.y < dInfoPtr->y
	    || box.x + box.width > dInfoPtr->maxX || box.y + box.height > dInfoPtr->maxY) {
	dInfoPtr->flags |= DINFO_BORDERS_DIRTY;
    }
    ZqTextQueueRedisplay(textPtr);
}

void RedrawTextRect(ZqText *textPtr, int x, int y, int width, int height)
{
    if (textPtr->dInfoPtr == nullptr || width <= 0 || height <= 0) {
	return;
    }
    XRectangle rect;
    rect.x = static_cast<short>(x);
    rect.y = static_cast<short>(y);
    rect.width = static_cast<unsigned short>(width);
    rect.height = static_cast<unsigned short>(height);
    Region region = XCreateRegion();
    XUnionRectWithRegion(&rect, region, region);
    DamageTextRegion(textPtr, region);
    XDestroyRegion(region);
}

void QueueRepick(ZqText *textPtr)
{
    if (textPtr->dInfoPtr == nullptr) {
	return;
    }
    textPtr->dInfoPtr->flags |= DINFO_REPICK;
    ZqTextQueueRedisplay(textPtr);
}

/* The text area inside the highlight ring, border and padding. */
static void ComputeTextArea(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int hl = ZqTextPixelsOf(textPtr, textPtr->highlightWidthObj);
    int bw = ZqTextPixelsOf(textPtr, textPtr->borderWidthObj);
    int padX = ZqTextPixelsOf(textPtr, textPtr->padXObj);
    int padY = ZqTextPixelsOf(textPtr, textPtr->padYObj);
    dInfoPtr->x = hl + bw + padX;
    dInfoPtr->y = hl + bw + padY;
    dInfoPtr->maxX = Zq_Width(textPtr->win) - dInfoPtr->x;
    if (dInfoPtr->maxX <= dInfoPtr->x) {
	dInfoPtr->maxX = dInfoPtr->x + 1;
    }
    dInfoPtr->maxY = Zq_Height(textPtr->win) - dInfoPtr->y;
    if (dInfoPtr->maxY <= dInfoPtr->y) {
	dInfoPtr->maxY = dInfoPtr->y + 1;
    }
    dInfoPtr->topOfEof = dInfoPtr->maxY;
}

void RelayoutText(ZqText *textPtr, int mask)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr || textPtr->win == nullptr) {
	return;
    }
    ZqTextQueueRedisplay(textPtr);
    dInfoPtr->flags |= DINFO_STALE | DINFO_BORDERS_DIRTY | DINFO_REPICK;
    XGCValues gcValues;
    gcValues.graphics_exposures = False;
    GC newGC = Zq_GetGC(textPtr->win, GCGraphicsExposures, &gcValues);
    if (dInfoPtr->copyGC != nullptr) {
	Zq_FreeGC(textPtr->display, dInfoPtr->copyGC);
    }
    dInfoPtr->copyGC = newGC;
    ReleaseDisplayLines(textPtr, dInfoPtr->dLinePtr, nullptr, ZQ_DLINE_UNLINK);
    ZqTextForgetLineStarts(textPtr);
    ZqTextForgetWideLine(textPtr);
    ComputeTextArea(textPtr);
    if (textPtr->topIndex.linePtr != nullptr && !ZqTextIsLineStart(textPtr, &textPtr->topIndex)) {
	ZqTextDisplayLineBounds(textPtr, &textPtr->topIndex, 0, nullptr);
    }
    dInfoPtr->xScrollFirst = dInfoPtr->xScrollLast = -1;
    dInfoPtr->yScrollFirst = dInfoPtr->yScrollLast = -1;
    if (mask & ZQ_TEXT_LINE_GEOMETRY) {
	ZqTextNewMetricEpoch(textPtr);
    }
}

/* --- Finding display lines ----------------------------------------------------- */

ZqTextDLine *FindDisplayLine(ZqText *textPtr, ZqTextDLine *dlPtr, const ZqTextIndex *indexPtr)
{
    if (dlPtr == nullptr) {
	return nullptr;
    }
    if (ZqTextIndexCompare(indexPtr, &dlPtr->index) < 0) {
	return dlPtr;
    }
    for (; dlPtr != nullptr; dlPtr = dlPtr->nextPtr) {
	ZqTextDLine *nextPtr = dlPtr->nextPtr;
	if (nextPtr != nullptr && ZqTextIndexCompare(indexPtr, &nextPtr->index) >= 0) {
	    continue;
	}
	ZqTextIndex end;
	ZqTextIndexForwBytes(textPtr, &dlPtr->index, dlPtr->byteCount, &end);
	if (ZqTextIndexCompare(indexPtr, &end) < 0) {
	    return dlPtr;
	}
    }
    return nullptr;
}

/* --- Updating the list --------------------------------------------------------- */

/* The sum of the display-line heights of one group of logical lines. */
struct HeightSum {
    ZqTextLine *linePtr = nullptr; /* first line of the group; null: not summed */
    int height = 0;
    int merged = 0;
};

/* Stores the summed height of a group the walk has left. */
static void StoreGroupHeight(ZqText *textPtr, HeightSum &sum)
{
    if (sum.linePtr != nullptr) {
	ZqTextLinePixels &px = sum.linePtr->pixels[textPtr->pixelReference];
	if (px.height != sum.height || sum.merged > 0) {
	    ZqBTreeSetLinePixels(textPtr, sum.linePtr, sum.height, sum.merged);
	}
	int epoch = textPtr->dInfoPtr->lineMetricUpdateEpoch;
	px.epoch = epoch;
	ZqTextLine *linePtr = sum.linePtr;
	for (int i = 0; i < sum.merged; i++) {
	    linePtr = ZqBTreeNextLine(textPtr, linePtr);
	    if (linePtr == nullptr) {
		break;
	    }
	    linePtr->pixels[textPtr->pixelReference].epoch = epoch;
	}
    }
    sum = HeightSum();
}

/*
 * Step 3 of the update: lays out display lines from the top index down to
 * the bottom of the text area, reusing the old lines that still start
 * where the walk is. Returns the y below the last line.
 */
static int WalkFromTop(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    ZqTextIndex index = textPtr->topIndex;
    int y = dInfoPtr->y - dInfoPtr->newTopPixelOffset;
    ZqTextDLine *prevPtr = nullptr;
    ZqTextDLine *candPtr = dInfoPtr->dLinePtr;
    HeightSum sum;
    bool indexStarts = ZqTextIsLineStart(textPtr, &index);
    if (indexStarts) {
	sum.linePtr = index.linePtr;
    }
    while (!ZqTextIsPastLastLine(textPtr, &index)) {
	/* Old lines that start before the walk are stale. */
	ZqTextDLine *stalePtr = candPtr;
	while (candPtr != nullptr && ZqTextIndexCompare(&candPtr->index, &index) < 0) {
	    candPtr = candPtr->nextPtr;
	}
	if (stalePtr != candPtr) {
	    if (prevPtr == nullptr) {
		dInfoPtr->dLinePtr = candPtr;
	    } else {
		prevPtr->nextPtr = candPtr;
	    }
	    ReleaseDisplayLines(textPtr, stalePtr, candPtr, ZQ_DLINE_PLAIN);
	}
	ZqTextDLine *dlPtr;
	if (candPtr != nullptr && candPtr->index.linePtr == index.linePtr
		&& candPtr->index.byteIndex == index.byteIndex) {
	    dlPtr = candPtr;
	    candPtr = candPtr->nextPtr;
	    if (dlPtr->flags & DLINE_CHECK) {
		dlPtr = ZqTextCheckedLine(textPtr, prevPtr, dlPtr);
		ZqTextDebugAppendIndex(textPtr, "zq_textRelayout", &dlPtr->index);
		if ((dlPtr->flags & DLINE_FRESH) && prevPtr && (prevPtr->flags & DLINE_HAS_RELIEF)) {
		    prevPtr->flags |= DLINE_NEEDS_REDRAW;
		}
	    }
	    if ((dlPtr->flags & DLINE_HAS_RELIEF) && prevPtr && (prevPtr->flags & DLINE_FRESH)) {
		dlPtr->flags |= DLINE_NEEDS_REDRAW;
	    }
	} else {
	    dlPtr = BuildDisplayLine(textPtr, &index);
	    dlPtr->nextPtr = candPtr;
	    if (prevPtr == nullptr) {
		dInfoPtr->dLinePtr = dlPtr;
	    } else {
		prevPtr->nextPtr = dlPtr;
		if (prevPtr->flags & DLINE_HAS_RELIEF) {
		    prevPtr->flags |= DLINE_NEEDS_REDRAW;
		}
	    }
	    ZqTextDebugAppendIndex(textPtr, "zq_textRelayout", &dlPtr->index);
	}
	prevPtr = dlPtr;
	dlPtr->y = y;
	y += dlPtr->height;
	sum.height = ZqSatAdd(sum.height, dlPtr->height);
	sum.merged += dlPtr->logicalLinesMerged;
	if (dlPtr->byteCount <= 0) {
	    break;
	}
	ZqTextIndexForwBytes(textPtr, &index, dlPtr->byteCount, &index);
	/* A line shown continues the record of where its logical line's display lines start. */
	ZqTextNoteDisplayLine(textPtr, &dlPtr->index, &index, dlPtr->logicalLinesMerged,
		dlPtr->height);
	const ZqTextLine *knownPtr = dlPtr->index.byteIndex == 0 ? dlPtr->index.linePtr : nullptr;
	bool groupEnds = ZqTextIsPastLastLine(textPtr, &index)
		|| ZqTextIsLineStartAfter(textPtr, &index, knownPtr, indexStarts);
	indexStarts = groupEnds;
	if (groupEnds) {
	    StoreGroupHeight(textPtr, sum);
	    sum.linePtr = index.linePtr;
	}
	if (y >= dInfoPtr->maxY) {
	    break;
	}
    }
    /* Step 4: what is left of the old list goes. */
    if (prevPtr == nullptr) {
	dInfoPtr->dLinePtr = nullptr;
    } else {
	prevPtr->nextPtr = nullptr;
    }
    ReleaseDisplayLines(textPtr, candPtr, nullptr, ZQ_DLINE_PLAIN);
    return y;
}

/* Builds the display lines from start up to (not including) stop. */
static void BuildRange(ZqText *textPtr, ZqTextIndex start, const ZqTextIndex &stop,
	std::vector<ZqTextDLine *> &lines)
{
    while (ZqTextIndexCompare(&start, &stop) < 0) {
	ZqTextDLine *dlPtr = BuildDisplayLine(textPtr, &start);
	lines.push_back(dlPtr);
	if (dlPtr->byteCount <= 0) {
	    break;
	}
	ZqTextIndexForwBytes(textPtr, &start, dlPtr->byteCount, &start);
    }
}

/*
 * Step 5 of the update: fills the space below the last line by bringing
 * in lines from above the top. Returns the pixels still to fill (negative
 * when the topmost line added sticks out above the text area).
 */
static int FillFromAbove(ZqText *textPtr, int spaceLeft)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    ZqTextIndex stop;
    if (dInfoPtr->dLinePtr != nullptr) {
	stop = dInfoPtr->dLinePtr->index;
    } else {
	stop = EndIndex(textPtr);
    }
    ZqTextIndex groupStart = stop;
    bool wholeGroup = false;
    if (dInfoPtr->dLinePtr != nullptr && !ZqTextIsLineStart(textPtr, &stop)) {
	groupStart = ZqTextGroupStart(textPtr, stop);
	if (groupStart.linePtr == stop.linePtr) {
	    /* In a long logical line, from a remembered display line high enough above. */
	    groupStart.byteIndex = ZqTextStartAbove(textPtr, &stop, spaceLeft);
	}
    } else {
	ZqTextLine *prevPtr = ZqBTreePreviousLine(textPtr, stop.linePtr);
	if (prevPtr == nullptr) {
	    return spaceLeft;
	}
	groupStart.linePtr = prevPtr;
	groupStart = ZqTextGroupStart(textPtr, groupStart);
	wholeGroup = true;
    }
    while (spaceLeft > 0) {
	std::vector<ZqTextDLine *> lines;
	BuildRange(textPtr, groupStart, stop, lines);
	int total = 0, merged = 0;
	for (ZqTextDLine *dlPtr : lines) {
	    total = ZqSatAdd(total, dlPtr->height);
	    merged += dlPtr->logicalLinesMerged;
	}
	ZqTextLinePixels &px = groupStart.linePtr->pixels[textPtr->pixelReference];
	if (wholeGroup && total > px.height) {
	    ZqBTreeSetLinePixels(textPtr, groupStart.linePtr, total, merged);
	}
	size_t used = lines.size();
	while (used > 0 && spaceLeft > 0) {
	    ZqTextDLine *dlPtr = lines[--used];
	    dlPtr->nextPtr = dInfoPtr->dLinePtr;
	    dInfoPtr->dLinePtr = dlPtr;
	    spaceLeft -= dlPtr->height;
	    ZqTextDebugAppendIndex(textPtr, "zq_textRelayout", &dlPtr->index);
	}
	for (size_t i = 0; i < used; i++) {
	    ReleaseDisplayLines(textPtr, lines[i], nullptr, ZQ_DLINE_PLAIN);
	}
	if (spaceLeft <= 0 || ZqBTreeLinesTo(textPtr, groupStart.linePtr) == 0) {
	    break;
	}
	stop = groupStart;
	groupStart = ZqTextGroupStartBefore(textPtr, stop);
	if (groupStart.linePtr == nullptr) {
	    break;
	}
	wholeGroup = true;
    }
    return spaceLeft;
}

/* Gives every line its y from the top; lines wholly below the area go. */
static void PlaceLines(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int y = dInfoPtr->y - dInfoPtr->newTopPixelOffset;
    ZqTextDLine *prevPtr = nullptr;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	if (y >= dInfoPtr->maxY && prevPtr != nullptr) {
	    prevPtr->nextPtr = nullptr;
	    ReleaseDisplayLines(textPtr, dlPtr, nullptr, ZQ_DLINE_PLAIN);
	    return;
	}
	dlPtr->y = y;
	y += dlPtr->height;
	prevPtr = dlPtr;
    }
}

/* Step 6: which lines must be redrawn because their relief edges changed. */
static void UpdateShownFlags(ZqText *textPtr, int oldTopOffset)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    bool firstRelief = true;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	bool relief = (dlPtr->flags & DLINE_HAS_RELIEF) != 0;
	bool isFirst = dlPtr == dInfoPtr->dLinePtr;
	bool isLast = dlPtr->nextPtr == nullptr;
	if (relief && firstRelief && !(dlPtr->flags & DLINE_FIRST_SHOWN)) {
	    dlPtr->flags |= DLINE_NEEDS_REDRAW;
	} else if ((dlPtr->flags & DLINE_FIRST_SHOWN) && (relief || oldTopOffset != 0)) {
	    dlPtr->flags |= DLINE_NEEDS_REDRAW;
	}
	if (relief) {
	    firstRelief = false;
	}
	if (!isLast && relief && (dlPtr->flags & DLINE_LAST_SHOWN)) {
	    dlPtr->flags |= DLINE_NEEDS_REDRAW;
	}
	if (isLast && relief && !(dlPtr->flags & DLINE_LAST_SHOWN)) {
	    dlPtr->flags |= DLINE_NEEDS_REDRAW;
	}
	dlPtr->flags &= ~(DLINE_FIRST_SHOWN | DLINE_LAST_SHOWN);
	if (isFirst) {
	    dlPtr->flags |= DLINE_FIRST_SHOWN;
	}
	if (isLast) {
	    dlPtr->flags |= DLINE_LAST_SHOWN;
	}
    }
}

/* Step 7: the scroll commands are due; the horizontal offset is clamped. */
static void UpdateHorizontal(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    textPtr->flags |= ZQ_TEXT_UPDATE_SCROLLBARS;
    int maxLength = 0;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	maxLength = std::max(maxLength, dlPtr->length);
    }
    dInfoPtr->maxLength = maxLength;
    int limit = std::max(0, maxLength - (dInfoPtr->maxX - dInfoPtr->x));
    int offset = std::clamp(dInfoPtr->newXPixelOffset, 0, limit);
    if (!(textPtr->win->flags & ZQ_NEED_CONFIG_NOTIFY)) {
	dInfoPtr->newXPixelOffset = offset;
    }
    if (offset != dInfoPtr->curXPixelOffset) {
	dInfoPtr->curXPixelOffset = offset;
	for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	    dlPtr->flags |= DLINE_NEEDS_REDRAW;
	}
    }
    /* Lines laid out in part around another view are laid out around this one. */
    ZqTextWidenLines(textPtr, offset);
}

void UpdateDisplayInfo(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr || !(dInfoPtr->flags & DINFO_STALE) || textPtr->win == nullptr) {
	return;
    }
    dInfoPtr->flags &= ~DINFO_STALE;
    ZqTextSettleTop(textPtr);
    int oldTopOffset = dInfoPtr->topPixelOffset;

    ZqTextDLine *topLinePtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, &textPtr->topIndex);
    if (topLinePtr != nullptr && topLinePtr != dInfoPtr->dLinePtr) {
	ReleaseDisplayLines(textPtr, dInfoPtr->dLinePtr, topLinePtr, ZQ_DLINE_UNLINK);
    }
    int y = WalkFromTop(textPtr);
    if (y < dInfoPtr->maxY) {
	int spaceLeft = dInfoPtr->maxY - y;
	if (dInfoPtr->newTopPixelOffset >= spaceLeft) {
	    dInfoPtr->newTopPixelOffset -= spaceLeft;
	} else {
	    spaceLeft -= dInfoPtr->newTopPixelOffset;
	    dInfoPtr->newTopPixelOffset = 0;
	    spaceLeft = FillFromAbove(textPtr, spaceLeft);
	    if (spaceLeft < 0) {
		dInfoPtr->newTopPixelOffset = -spaceLeft;
	    }
	}
	if (dInfoPtr->dLinePtr != nullptr) {
	    textPtr->topIndex = dInfoPtr->dLinePtr->index;
	    if (dInfoPtr->newTopPixelOffset >= dInfoPtr->dLinePtr->height) {
		dInfoPtr->newTopPixelOffset = std::max(0, dInfoPtr->dLinePtr->height - 1);
	    }
	}
	PlaceLines(textPtr);
    }
    UpdateShownFlags(textPtr, oldTopOffset);
    dInfoPtr->topPixelOffset = dInfoPtr->newTopPixelOffset;
    UpdateHorizontal(textPtr);
}

/* --- Drawing: line backgrounds ------------------------------------------------- */

namespace {

bool SameBackground(const ZqTextStyle *a, const ZqTextStyle *b)
{
    const ZqTextStyleValues *va = a->sValuePtr, *vb = b->sValuePtr;
    return va->border == vb->border && va->borderWidth == vb->borderWidth
	    && va->relief == vb->relief && va->bgStipple == vb->bgStipple;
}

/* A run of chunks with one background, in layout coordinates. */
struct BgRun {
    int left, right;
    ZqTextStyle *stylePtr;
};

/*
 * The rows of a display line that show in the text area: rows [top, top +
 * height) of the line are drawn into rows [0, height) of the pixmap, so
 * that the cost of drawing a line grows with its visible part, however
 * tall its spacing makes it.
 */
struct Band {
    int top, height;
    /* Whether the stretch [y, y + h) of the pixmap (band rows) meets the band. */
    bool Meets(long long y, long long h) const { return y + h > 0 && y < height; }
};

/*
 * The background runs of a line, left to right, where drawing shows the
 * chunks (characters of a run with right-to-left text stand in visual
 * order): the first run starts at 0, the last reaches the visible right
 * end, and each starts where the one before it ends.
 */
std::vector<BgRun> BackgroundRuns(const ZqTextDLine *dlPtr, int leftLimit, int rightLimit)
{
    std::vector<BgRun> pieces;
    std::vector<ZqTextSpan> spans;
    const ZqTextDispChunk *firstPtr = dlPtr->chunkPtr;
    const ZqTextDispChunk *otherPtr = firstPtr;
    while (otherPtr != nullptr && SameBackground(otherPtr->stylePtr, firstPtr->stylePtr)) {
	otherPtr = otherPtr->nextPtr;
    }
    if (firstPtr != nullptr && otherPtr == nullptr) {
	/* One background: where each chunk shows does not matter. */
	return {{0, std::max(0, rightLimit), firstPtr->stylePtr}};
    }
    bool visual = false;
    for (ZqTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr; chunkPtr = chunkPtr->nextPtr) {
	spans.clear();
	ZqTextChunkSpans(chunkPtr, leftLimit, rightLimit, spans);
	visual = visual || spans.size() != 1 || spans[0].left != chunkPtr->x;
	for (const ZqTextSpan &span : spans) {
	    pieces.push_back({span.left, span.right, chunkPtr->stylePtr});
	}
    }
    if (visual) {
	std::stable_sort(pieces.begin(), pieces.end(),
		[](const BgRun &a, const BgRun &b) { return a.left < b.left; });
    }
    std::vector<BgRun> runs;
    int left = 0;
    for (size_t i = 0; i < pieces.size(); i++) {
	bool last = i + 1 == pieces.size();
	if (!runs.empty() && SameBackground(runs.back().stylePtr, pieces[i].stylePtr)) {
	    BgRun &run = runs.back();
	    run.right = last ? std::max(run.left, rightLimit) : std::max(run.right, pieces[i].right);
	} else {
	    int right = last ? rightLimit : pieces[i].right;
	    runs.push_back({left, std::max(left, right), pieces[i].stylePtr});
	}
	left = runs.back().right;
    }
    return runs;
}

/*
 * Clips a stretch [x, x + width) of a line's drawing (window x) to what can
 * show, with slack for bevel corners: X coordinates are 16 bits, so a
 * stretch far to the side of a very wide line would wrap into view. False
 * when nothing of it is left.
 */
bool ClipToWindow(const ZqText *textPtr, int slack, long long &x, long long &width)
{
    long long low = -static_cast<long long>(slack);
    long long high = static_cast<long long>(Zq_Width(textPtr->win)) + slack;
    long long right = std::min(x + width, high);
    x = std::max(x, low);
    width = right - x;
    return width > 0;
}

/* A vertical bevel, left out when it lies wholly outside the window. */
void VerticalBevel(ZqText *textPtr, Drawable dst, Zq_3DBorder border, long long x, int y,
	int width, int height, int leftBevel, int relief)
{
    if (x + width > 0 && x < Zq_Width(textPtr->win)) {
	Zq_3DVerticalBevel(textPtr->win, dst, border, static_cast<int>(x), y, width, height,
		leftBevel, relief);
    }
}

/* A horizontal bevel, clipped to the window (its corners lie outside). */

void HorizontalBevel(ZqText *textPtr, Drawable dst, Zq_3DBorder border, long long x, int y,
	long long width, int height, int leftIn, int rightIn, int topBevel, int relief)
{
    if (ClipToWindow(textPtr, height + 2, x, width)) {
	Zq_3DHorizontalBevel(textPtr->win, dst, border, static_cast<int>(x), y,
		static_cast<int>(width), height, leftIn, rightIn, topBevel, relief);
    }
}

/* The neighbour's chunk ends: the right end of a chunk, unbounded for the last. */
int ChunkEnd(const ZqTextDispChunk *chunkPtr)
{
    if (chunkPtr == nullptr || chunkPtr->nextPtr == nullptr) {
	return 1 << 30;
    }
    return chunkPtr->x + chunkPtr->width;
}

bool Matches(const ZqTextDispChunk *chunkPtr, const ZqTextStyle *stylePtr)
{
    return chunkPtr != nullptr && SameBackground(chunkPtr->stylePtr, stylePtr);
}

/*
 * Draws the top (top set) or bottom edge of the relief runs of a line,
 * comparing them with the neighbouring line's chunks so that stretches
 * of one relief spanning several lines get one outline.
 */
void DrawReliefEdge(ZqText *textPtr, const std::vector<BgRun> &runs,
	const ZqTextDLine *neighbour, bool top, long long xOff, int lineHeight, const Band &band,
	Drawable dst)
{
    const ZqTextDispChunk *nb = neighbour ? neighbour->chunkPtr : nullptr;
    while (nb != nullptr && nb->nextPtr != nullptr && nb->x + nb->width <= 0) {
	nb = nb->nextPtr;
    }
    int X = 0;
    int leftIn = top ? 1 : 0;
    size_t r = 0;
    int R = runs.empty() ? 0 : runs[0].right;
    while (r < runs.size()) {
	const ZqTextStyleValues *sv = runs[r].stylePtr->sValuePtr;
	int bw = sv->borderWidth;
	long long lineY = top ? 0 : static_cast<long long>(lineHeight) - bw;
	int by = static_cast<int>(lineY - band.top);
	bool draw = sv->relief != 0 && sv->border != nullptr && bw > 0 && band.Meets(by, bw);
	int G = ChunkEnd(nb);
	bool matchLeft = Matches(nb, runs[r].stylePtr);
	bool matchRight = nb != nullptr && Matches(nb->nextPtr, runs[r].stylePtr);
	if (G < R && nb != nullptr) {
	    if (matchLeft && !matchRight) {
		int w = std::min(bw, G - X);
		if (draw && w > 0) {
		    VerticalBevel(textPtr, dst, sv->border, xOff + G - w, by, w, bw, 0, sv->relief);
		}
		X = G - w;
		leftIn = top ? 0 : 1;
	    } else if (matchRight && !matchLeft) {
		int w = std::min(bw, R - G);
		if (draw && w > 0) {
		    VerticalBevel(textPtr, dst, sv->border, xOff + G, by, w, bw, 1, sv->relief);
		    HorizontalBevel(textPtr, dst, sv->border, xOff + X, by,
			    static_cast<long long>(G) + w - X, bw, leftIn, top ? 0 : 1, top ? 1 : 0,
			    sv->relief);
		}
	    }
	    nb = nb->nextPtr;
	    continue;
	}
	if (!matchLeft && draw && R > X) {
	    HorizontalBevel(textPtr, dst, sv->border, xOff + X, by,
		    static_cast<long long>(R) - X, bw, leftIn, top ? 1 : 0, top ? 1 : 0,
		    sv->relief);
	}
	X = R;
	leftIn = top ? 1 : 0;
	if (G == R && nb != nullptr) {
	    nb = nb->nextPtr;
	}
	r++;
	if (r < runs.size()) {
	    R = runs[r].right;
	}
    }
}

} // namespace

/* Fills the chunk backgrounds of a line's band and draws their reliefs. */
static void DisplayLineBackground(ZqText *textPtr, ZqTextDLine *dlPtr, ZqTextDLine *prevPtr,
	const Band &band, Drawable pixmap)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    long long xOff = static_cast<long long>(dInfoPtr->x) - dInfoPtr->curXPixelOffset;
    int rightLimit = dInfoPtr->maxX - dInfoPtr->x + dInfoPtr->curXPixelOffset;
    std::vector<BgRun> runs = BackgroundRuns(dlPtr, dInfoPtr->curXPixelOffset, rightLimit);
    for (const BgRun &run : runs) {
	const ZqTextStyleValues *sv = run.stylePtr->sValuePtr;
	int bw = sv->borderWidth;
	if (run.stylePtr->bgGC != nullptr) {
	    long long left = std::max<long long>(xOff + run.left, -bw);
	    long long width = xOff + run.right - left;
	    if (ClipToWindow(textPtr, bw, left, width)) {
		XFillRectangle(textPtr->display, pixmap, run.stylePtr->bgGC,
			static_cast<int>(left), 0, static_cast<unsigned>(width),
			static_cast<unsigned>(band.height));
	    }
	}
	if (sv->relief != 0 && sv->border != nullptr && bw > 0) {
	    int w = std::min(bw, run.right - run.left);
	    VerticalBevel(textPtr, pixmap, sv->border, xOff + run.left, 0, w, band.height, 1,
		    sv->relief);
	    VerticalBevel(textPtr, pixmap, sv->border, xOff + run.right - w, 0, w, band.height,
		    0, sv->relief);
	}
    }
    if (dlPtr->flags & DLINE_HAS_RELIEF) {
	DrawReliefEdge(textPtr, runs, prevPtr, true, xOff, dlPtr->height, band, pixmap);
	DrawReliefEdge(textPtr, runs, dlPtr->nextPtr, false, xOff, dlPtr->height, band, pixmap);
    }
}

/* --- Drawing: one line --------------------------------------------------------- */

/* Whether the chunk shows an embedded window (its client data is the segment). */
static bool IsWindowChunk(const ZqTextDispChunk *chunkPtr)
{
    if (chunkPtr->displayProc == nullptr || chunkPtr->displayProc == ZqTextInsertDisplayProc
	    || ZqTextIsCharChunk(chunkPtr) || chunkPtr->clientData == nullptr) {
	return false;
    }
    auto *segPtr = static_cast<const ZqTextSegment *>(chunkPtr->clientData);
    return segPtr->typePtr == &zqTextEmbWindowType;
}

/*
 * Whether a draw pass that began when the display lines had been released
 * `pass` times must stop: a display procedure ran a script that destroyed
 * the widget or released the lines being drawn (a nested pass may have
 * drawn them anew meanwhile).
 */
static bool DrawingStopped(ZqText *textPtr, unsigned pass)
{
    return (textPtr->flags & ZQ_TEXT_DESTROYED) || textPtr->dInfoPtr == nullptr
	    || textPtr->dInfoPtr->dLinesReleased != pass;
}

/*
 * The chunk's window x, or -width when it lies wholly outside. A character
 * chunk is always given its place: the letters of a long run drawn in
 * visual order may lie outside their chunk's box, and its procedure draws
 * nothing that cannot reach the text area.
 */
static int ChunkWindowX(ZqText *textPtr, const ZqTextDispChunk *chunkPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    long long x = static_cast<long long>(dInfoPtr->x) + chunkPtr->x - dInfoPtr->curXPixelOffset;
    if (ZqTextIsCharChunk(chunkPtr)) {
	return ZqClampToInt(x);
    }
    if (x + chunkPtr->width <= 0 || x >= dInfoPtr->maxX) {
	return -chunkPtr->width;
    }
    return static_cast<int>(x);
}

/* Whether the insert cursor shows solid now (for the block cursor). */
static bool CursorSolid(ZqText *textPtr)
{
    if (textPtr->flags & ZQ_TEXT_GOT_FOCUS) {
	return (textPtr->flags & ZQ_TEXT_INSERT_ON) != 0;
    }
    return textPtr->insertUnfocussed == ZQ_TEXT_INSERT_SOLID;
}

/* Draws the characters of a block cursor again in the background colour. */
static void DrawBlockCursorChars(ZqText *textPtr, ZqTextDispChunk *chunkPtr, int x, int y,
	int height, int baseline, Drawable pixmap, int screenY)
{
    ZqTextIndex index;
    int bx, by, bw, bh, charWidth = 0;
    ZqTextMarkIndex(textPtr, textPtr->insertMarkPtr, &index);
    if (ZqTextCharBbox(textPtr, &index, &bx, &by, &bw, &bh, &charWidth, nullptr) != 0) {
	return;
    }
    XGCValues gcValues;
    gcValues.foreground = Zq_3DBorderColor(textPtr->border)->color.pixel;
    gcValues.font = Zq_FontId(chunkPtr->stylePtr->sValuePtr->tkfont);
    GC gc = Zq_GetGC(textPtr->win, GCForeground | GCFont, &gcValues);
    GC saved = chunkPtr->stylePtr->fgGC;
    chunkPtr->stylePtr->fgGC = gc;
    XRectangle clip = {static_cast<short>(bx), 0, static_cast<unsigned short>(charWidth),
	    static_cast<unsigned short>(std::clamp(y + height, 0, 0xffff))};
    Region region = XCreateRegion();
    XUnionRectWithRegion(&clip, region, region);
    ZqpSetTextClipRegion(region);
    XSetRegion(textPtr->display, gc, region);
    chunkPtr->displayProc(textPtr, chunkPtr, x, y, height, baseline, textPtr->display,
	    pixmap, screenY);
    XSetClipMask(textPtr->display, gc, None);
    ZqpSetTextClipRegion(nullptr);
    XDestroyRegion(region);
    chunkPtr->stylePtr->fgGC = saved;
    Zq_FreeGC(textPtr->display, gc);
}

/*
 * The layout x of the insert cursor's chunk: where drawing put the leading
 * edge of the character after it (the right edge of a right-to-left one).
 */
static int InsertCursorX(const ZqTextDispChunk *insertPtr)
{
    for (const ZqTextDispChunk *c = insertPtr->nextPtr; c; c = c->nextPtr) {
	if (c->numBytes == 0) {
	    continue;
	}
	int x;
	return ZqTextCaretX(c, 0, &x) ? x : insertPtr->x;
    }
    return insertPtr->x;
}

/* The band of a display line: its rows between the top and the bottom of the text area. */
static Band LineBand(const ZqTextDInfo *dInfoPtr, const ZqTextDLine *dlPtr)
{
    long long top = std::max(0LL, static_cast<long long>(dInfoPtr->y) - dlPtr->y);
    long long bottom = std::min(static_cast<long long>(dlPtr->height),
	    static_cast<long long>(dInfoPtr->maxY) - dlPtr->y);
    return {static_cast<int>(top), static_cast<int>(std::max(0LL, bottom - top))};
}

/*
 * A line is drawn in strips of at most this many rows, so that the pixmap
 * stays small however much of a line its spacing makes visible.
 */
constexpr int kStripRows = 256;

/*
 * Sets the origin of the stipples of a line's styles so that they lie on
 * a strip starting `top` rows into the line as they lie on the whole line.
 * Every strip of a line with stipples sets it, so a drawing that stopped
 * halfway (a display procedure's script freed the line) leaves no origin
 * for the next.
 */
static void PlaceStipples(ZqText *textPtr, ZqTextDLine *dlPtr, int top)
{
    auto place = [&](GC gc, Pixmap stipple) {
	int width, height;
	Zq_SizeOfBitmap(textPtr->display, stipple, &width, &height);
	XSetTSOrigin(textPtr->display, gc, 0, height > 0 ? -(top % height) : 0);
    };
    for (ZqTextDispChunk *c = dlPtr->chunkPtr; c; c = c->nextPtr) {
	if (c->stylePtr == nullptr) {
	    continue;
	}
	const ZqTextStyleValues *sv = c->stylePtr->sValuePtr;
	if (sv->bgStipple != None && c->stylePtr->bgGC != nullptr) {
	    place(c->stylePtr->bgGC, sv->bgStipple);
	}
	if (sv->fgStipple != None) {
	    place(c->stylePtr->fgGC, sv->fgStipple);
	}
    }
}

/* Fills the margins of a line's band with their colours, over the tags' backgrounds. */
static void DisplayLineMargins(ZqText *textPtr, ZqTextDLine *dlPtr, const Band &band,
	Pixmap pixmap)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int xOff = dInfoPtr->x - dInfoPtr->curXPixelOffset;
    if (dlPtr->lMarginColor != nullptr) {
	Zq_Fill3DRectangle(textPtr->win, pixmap, dlPtr->lMarginColor, 0, 0,
		xOff + dlPtr->lMarginWidth, band.height, 0, 0);
    }
    if (dlPtr->rMarginColor != nullptr) {
	Zq_Fill3DRectangle(textPtr->win, pixmap, dlPtr->rMarginColor,
		dInfoPtr->maxX - dlPtr->rMarginWidth - dInfoPtr->curXPixelOffset, 0,
		dlPtr->rMarginWidth, band.height, 0, 0);
    }
}

/*
 * Draws one strip of a display line (its rows [strip.top, strip.top +
 * strip.height)) into the pixmap's top rows. The chunks are drawn at their
 * place relative to the strip; one whose text area lies far from the strip
 * draws nothing there (its coordinates might not even fit X's). Embedded
 * windows are placed, whatever their row, with the first strip. Returns
 * false when drawing must stop (the widget died or lines were freed by a
 * display procedure).
 */
static bool DrawStrip(ZqText *textPtr, ZqTextDLine *dlPtr, ZqTextDLine *prevPtr,
	const Band &strip, bool placeWindows, Pixmap pixmap, unsigned pass)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Display *display = textPtr->display;
    Zq_Fill3DRectangle(textPtr->win, pixmap, textPtr->border, 0, 0, Zq_Width(textPtr->win),
	    strip.height, 0, 0);
    DisplayLineBackground(textPtr, dlPtr, prevPtr, strip, pixmap);
    DisplayLineMargins(textPtr, dlPtr, strip, pixmap);
    int xOff = dInfoPtr->x - dInfoPtr->curXPixelOffset;
    int height = dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow;
    long long textY = static_cast<long long>(dlPtr->spaceAbove) - strip.top;
    bool near = strip.Meets(textY - height, 3LL * height);
    int y = near ? static_cast<int>(textY) : 0;
    int baseline = dlPtr->baseline - dlPtr->spaceAbove;
    int screenY = dlPtr->y + dlPtr->spaceAbove;
    bool blockAfter = false;
    if (textPtr->state == ZQ_TEXT_STATE_NORMAL && near) {
	for (ZqTextDispChunk *c = dlPtr->chunkPtr; c; c = c->nextPtr) {
	    if (c->displayProc == ZqTextInsertDisplayProc) {
		c->displayProc(textPtr, c, xOff + InsertCursorX(c), y, height, baseline,
			display, pixmap, screenY);
	    }
	}
    }
    for (ZqTextDispChunk *c = dlPtr->chunkPtr; c; c = c->nextPtr) {
	if (c->displayProc == ZqTextInsertDisplayProc) {
	    blockAfter = textPtr->state == ZQ_TEXT_STATE_NORMAL && textPtr->insertCursorType
		    && CursorSolid(textPtr);
	    continue;
	}
	if (c->displayProc == nullptr || !(IsWindowChunk(c) ? placeWindows : near)) {
	    continue;
	}
	int x = ChunkWindowX(textPtr, c);
	c->displayProc(textPtr, c, x, y, height, baseline, display, pixmap, screenY);
	if (DrawingStopped(textPtr, pass)) {
	    return false;
	}
	if (blockAfter && near && ZqTextIsCharChunk(c) && c->numBytes > 0) {
	    DrawBlockCursorChars(textPtr, c, x, y, height, baseline, pixmap, screenY);
	}
	blockAfter = false;
    }
    return true;
}

/*
 * Draws the visible rows of one display line, strip by strip, and copies
 * them to the window: the cost follows what shows of the line. Returns
 * false when drawing must stop.
 */
static bool DisplayDLine(ZqText *textPtr, ZqTextDLine *dlPtr, ZqTextDLine *prevPtr,
	Pixmap pixmap, unsigned pass)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Band band = LineBand(dInfoPtr, dlPtr);
    int end = band.top + band.height;
    int top = band.top;
    for (bool first = true; first || top < end; first = false, top += kStripRows) {
	Band strip = {top, std::min(kStripRows, end - top)};
	PlaceStipples(textPtr, dlPtr, top);
	if (!DrawStrip(textPtr, dlPtr, prevPtr, strip, first, pixmap, pass)) {
	    return false;
	}
	if (strip.height > 0) {
	    XCopyArea(textPtr->display, pixmap, Zq_WindowId(textPtr->win), dInfoPtr->copyGC,
		    dInfoPtr->x, 0, static_cast<unsigned>(dInfoPtr->maxX - dInfoPtr->x),
		    static_cast<unsigned>(strip.height), dInfoPtr->x, dlPtr->y + top);
	}
    }
    PlaceStipples(textPtr, dlPtr, 0);
    return true;
}

/* Places the embedded windows of a line that is partly out of view. */
static void PlaceWindowsOfLine(ZqText *textPtr, ZqTextDLine *dlPtr, unsigned pass)
{
    int height = dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow;
    int baseline = dlPtr->baseline - dlPtr->spaceAbove;
    for (ZqTextDispChunk *c = dlPtr->chunkPtr; c; c = c->nextPtr) {
	if (!IsWindowChunk(c)) {
	    continue;
	}
	ZqTextDebugAppendIndex(textPtr, "zq_textEmbWinDisplay", &dlPtr->index);
	c->displayProc(textPtr, c, ChunkWindowX(textPtr, c), 0, height, baseline, nullptr, None,
		dlPtr->y + dlPtr->spaceAbove);
	if (DrawingStopped(textPtr, pass)) {
	    return;
	}
    }
}

/* --- Drawing: scrolling by copying, borders, the area below the text ----------- */

/* Step 5: moves runs of lines whose pixels are still valid by copying them. */
static void ScrollByCopying(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	if ((dlPtr->flags & DLINE_NEEDS_REDRAW) || dlPtr->y == dlPtr->oldY) {
	    continue;
	}
	int offset = dlPtr->y - dlPtr->oldY;
	if ((offset < 0 && dlPtr->oldY + dlPtr->height > dInfoPtr->maxY)
		|| (offset > 0 && dlPtr->oldY < dInfoPtr->y)) {
	    continue;
	}
	int height = dlPtr->height;
	ZqTextDLine *lastPtr = dlPtr;
	for (ZqTextDLine *p = dlPtr->nextPtr; p; p = p->nextPtr) {
	    if ((p->flags & DLINE_NEEDS_REDRAW) || p->y - p->oldY != offset
		    || p->oldY + p->height > dInfoPtr->maxY) {
		break;
	    }
	    height += p->height;
	    lastPtr = p;
	}
	int newY = dlPtr->y;
	int srcY = dlPtr->oldY;
	if (newY + height > dInfoPtr->maxY) {
	    height = dInfoPtr->maxY - newY;
	}
	int cut = 0;
	if (newY < dInfoPtr->y) {
	    cut = dInfoPtr->y - newY;
	    height -= cut;
	}
	for (ZqTextDLine *p = dlPtr;; p = p->nextPtr) {
	    p->oldY = p->y;
	    if (p == lastPtr) {
		break;
	    }
	}
	int bandTop = newY + cut, bandBottom = newY + cut + height;
	for (ZqTextDLine *p = lastPtr->nextPtr; p; p = p->nextPtr) {
	    if (!(p->flags & DLINE_NEEDS_REDRAW) && p->oldY < bandBottom
		    && p->oldY + p->height > bandTop) {
		p->flags |= DLINE_NEEDS_REDRAW;
	    }
	}
	if (height > 0) {
	    Region damage = XCreateRegion();
	    if (ZqScrollWindow(textPtr->win, dInfoPtr->scrollGC, dInfoPtr->x, srcY + cut,
			dInfoPtr->maxX - dInfoPtr->x, height, 0, offset, damage)) {
		DamageTextRegion(textPtr, damage);
	    }
	    XDestroyRegion(damage);
	}
	dlPtr = lastPtr;
    }
}

/* Step 7: the 3-D border, the highlight ring and the padding. */
static void DrawBorders(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Zq_Window *win = textPtr->win;
    Drawable window = Zq_WindowId(win);
    ZqTextDebugAppend(textPtr, "zq_textRedraw", "borders");
    int hl = ZqTextPixelsOf(textPtr, textPtr->highlightWidthObj);
    int bw = ZqTextPixelsOf(textPtr, textPtr->borderWidthObj);
    int padX = ZqTextPixelsOf(textPtr, textPtr->padXObj);
    int padY = ZqTextPixelsOf(textPtr, textPtr->padYObj);
    int width = Zq_Width(win), height = Zq_Height(win);
    Zq_Draw3DRectangle(win, window, textPtr->border, hl, hl, width - 2 * hl, height - 2 * hl,
	    bw, textPtr->relief);
    if (hl > 0) {
	ZqColor *ring = (textPtr->flags & ZQ_TEXT_GOT_FOCUS) ? textPtr->highlightColorPtr
							     : textPtr->highlightBgColorPtr;
	/* Shared contexts taken for the drawing only, so nothing stays with the colours. */
	XGCValues gcValues;
	gcValues.foreground = ring->color.pixel;
	GC fgGC = Zq_GetGC(win, GCForeground, &gcValues);
	gcValues.foreground = textPtr->highlightBgColorPtr->color.pixel;
	GC bgGC = Zq_GetGC(win, GCForeground, &gcValues);
	Zq_DrawHighlightBorder(win, fgGC, bgGC, hl, window);
	Zq_FreeGC(textPtr->display, fgGC);
	Zq_FreeGC(textPtr->display, bgGC);
    }
    GC gc = Zq_3DBorderGC(win, textPtr->border, 1);
    int inset = hl + bw;
    int innerW = width - 2 * inset, innerH = height - 2 * inset;
    if (padY > 0 && innerW > 0) {
	XFillRectangle(textPtr->display, window, gc, inset, inset,
		static_cast<unsigned>(innerW), static_cast<unsigned>(padY));
	XFillRectangle(textPtr->display, window, gc, inset, height - inset - padY,
		static_cast<unsigned>(innerW), static_cast<unsigned>(padY));
    }
    if (padX > 0 && innerH - 2 * padY > 0) {
	XFillRectangle(textPtr->display, window, gc, inset, inset + padY,
		static_cast<unsigned>(padX), static_cast<unsigned>(innerH - 2 * padY));
	XFillRectangle(textPtr->display, window, gc, width - inset - padX, inset + padY,
		static_cast<unsigned>(padX), static_cast<unsigned>(innerH - 2 * padY));
    }
    dInfoPtr->flags &= ~DINFO_BORDERS_DIRTY;
}

/* Step 10: clears the area between the last line and the old end of the text. */
static void ClearBelowText(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    dInfoPtr->topOfEof = std::min(dInfoPtr->topOfEof, dInfoPtr->maxY);
    int bottom = dInfoPtr->y;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	bottom = dlPtr->y + dlPtr->height;
    }
    if (bottom < dInfoPtr->topOfEof) {
	ZqTextDebugAppend(textPtr, "zq_textRedraw", "eof");
	int x0 = dInfoPtr->x - ZqTextPixelsOf(textPtr, textPtr->padXObj);
	Zq_Fill3DRectangle(textPtr->win, Zq_WindowId(textPtr->win), textPtr->border, x0, bottom,
		dInfoPtr->maxX - x0, dInfoPtr->topOfEof - bottom, 0, 0);
    }
    dInfoPtr->topOfEof = bottom;
}

/* Steps 8 and 9: draws every line that must be; false when drawing stopped. */
static bool DrawLines(ZqText *textPtr, unsigned pass)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    /* As high as the tallest strip to draw, made when any line to draw has rows. */
    int pixmapHeight = 0;
    bool rows = false;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	if ((dlPtr->flags & DLINE_NEEDS_REDRAW) || dlPtr->y != dlPtr->oldY) {
	    pixmapHeight = std::max(pixmapHeight,
		    std::min(kStripRows, LineBand(dInfoPtr, dlPtr).height));
	    rows = rows || dlPtr->height > 0;
	}
    }
    pixmapHeight = std::max(pixmapHeight, 1);
    Pixmap pixmap = None;
    if (rows) {
	pixmap = Zq_GetPixmap(textPtr->display, Zq_WindowId(textPtr->win),
		Zq_Width(textPtr->win), pixmapHeight, Zq_Depth(textPtr->win));
    }
    bool going = true;
    ZqTextDLine *prevPtr = nullptr;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr && going; dlPtr = dlPtr->nextPtr) {
	if (dlPtr->y >= dInfoPtr->maxY) {
	    break;
	}
	if (dlPtr->chunkPtr != nullptr) {
	    if ((dlPtr->flags & DLINE_NEEDS_REDRAW) || dlPtr->y != dlPtr->oldY) {
		if (pixmap != None) {
		    ZqTextDebugAppendIndex(textPtr, "zq_textRedraw", &dlPtr->index);
		    going = DisplayDLine(textPtr, dlPtr, prevPtr, pixmap, pass);
		    if (!going) {
			break;
		    }
		}
		dlPtr->oldY = dlPtr->y;
		dlPtr->flags &= ~(DLINE_NEEDS_REDRAW | DLINE_FRESH);
	    } else if (dlPtr->y < 0 || dlPtr->y + dlPtr->height > dInfoPtr->maxY) {
		PlaceWindowsOfLine(textPtr, dlPtr, pass);
		going = !DrawingStopped(textPtr, pass);
	    }
	} else {
	    dlPtr->oldY = dlPtr->y;
	    dlPtr->flags &= ~(DLINE_NEEDS_REDRAW | DLINE_FRESH);
	}
	prevPtr = dlPtr;
    }
    if (pixmap != None) {
	Zq_FreePixmap(textPtr->display, pixmap);
    }
    return going;
}

/*
 * Step 11: the scroll commands, when the view may have changed. The
 * horizontal one is reported only while the vertical one's script left the
 * widget.
 */
[[nodiscard]] static ZqTextLeft RunScrollCommands(ZqText *textPtr)
{
    if (!(textPtr->flags & ZQ_TEXT_UPDATE_SCROLLBARS)) {
	return ZqTextLeft::kIntact;
    }
    textPtr->flags &= ~ZQ_TEXT_UPDATE_SCROLLBARS;
    ZqTextLeft left = ZqTextLeft::kIntact;
    if (textPtr->yScrollCmd != nullptr) {
	left = ReportYView(textPtr);
	if (left == ZqTextLeft::kGone) {
	    return left;
	}
    }
    if (textPtr->xScrollCmd != nullptr) {
	ZqTextLeft xLeft = ReportXView(textPtr);
	left = xLeft == ZqTextLeft::kIntact ? left : xLeft;
    }
    return left;
}

/* --- The idle callback --------------------------------------------------------- */

/* Recomputes the current character while a repick is due; false if the widget died. */
[[nodiscard]] static bool Repick(ZqText *textPtr)
{
    while (textPtr->dInfoPtr && (textPtr->dInfoPtr->flags & DINFO_REPICK)) {
	textPtr->dInfoPtr->flags &= ~DINFO_REPICK;
	if (!TextPickCurrent(textPtr, &textPtr->pickEvent)) {
	    return false;
	}
    }
    return textPtr->dInfoPtr != nullptr;
}

/* Empties a debugging variable; false when its traces destroyed the widget. */
[[nodiscard]] static bool ResetDebugVar(ZqText *textPtr, const char *name)
{
    ZqScriptGuard guard(textPtr->interp, textPtr->win);
    guard.SetVar(name, nullptr, Tcl_NewObj());
    return guard.Alive() && !(textPtr->flags & ZQ_TEXT_DESTROYED);
}

/* The redisplay of a held widget; false when a script it ran destroyed the widget. */
[[nodiscard]] static bool RedisplayBody(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (zqTextDebug && !ResetDebugVar(textPtr, "zq_textRelayout")) {
	return false;
    }
    if (!Zq_IsMapped(textPtr->win) || dInfoPtr->maxX <= dInfoPtr->x
	    || dInfoPtr->maxY <= dInfoPtr->y) {
	UpdateDisplayInfo(textPtr);
	dInfoPtr->flags &= ~DINFO_REDRAW_QUEUED;
	return RunScrollCommands(textPtr) != ZqTextLeft::kGone;
    }
    if (zqTextDebug && !ResetDebugVar(textPtr, "zq_textRedraw")) {
	return false;
    }
    if (!Repick(textPtr)) {
	return false;
    }
    dInfoPtr = textPtr->dInfoPtr;
    UpdateDisplayInfo(textPtr);
    unsigned pass = dInfoPtr->dLinesReleased;
    ScrollByCopying(textPtr);
    dInfoPtr->flags &= ~DINFO_REDRAW_QUEUED;
    if (dInfoPtr->flags & DINFO_BORDERS_DIRTY) {
	DrawBorders(textPtr);
    }
    if (!DrawLines(textPtr, pass)) {
	return !(textPtr->flags & ZQ_TEXT_DESTROYED);
    }
    ClearBelowText(textPtr);
    return RunScrollCommands(textPtr) != ZqTextLeft::kGone;
}

void RedisplayText(void *clientData)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    if (textPtr->win == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)
	    || textPtr->dInfoPtr == nullptr) {
	return;
    }
    Tcl_Interp *interp = textPtr->interp;
    ZqPreserved keep(interp);
    TextHold(textPtr);
    if (ZqTextDebugFlush(textPtr) && textPtr->dInfoPtr != nullptr && RedisplayBody(textPtr)) {
	/* The pass's debug writes; nothing of the widget is used after them. */
	static_cast<void>(ZqTextDebugFlush(textPtr));
    }
    TextRelease(textPtr);
}
