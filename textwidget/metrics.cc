/*
 * metrics.cc --
 *
 *	Line metrics of a text widget: the pixel height of every logical line
 *	as this widget shows it, kept up to date lazily by a 1 ms timer in
 *	small rounds, at once when a script asks, and reported through the
 *	virtual event <<WidgetViewSync>>.
 */

#include "display_internal.h"
#include "index_util.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"

#include <algorithm>
#include <cstdio>

static void LineMetricsTimerProc(void *clientData);

/* Each line visited costs one unit, each display line measured eight. */
enum {
    kLineCost = 1,
    kDisplayLineCost = 8,
    kTimerBudget = 256,
    kPartialLines = 50
};

int CalculateDisplayLineHeight(ZqText *textPtr, const ZqTextIndex *indexPtr,
	Tcl_Size *byteCountPtr, int *mergedLinePtr)
{
    if (zqTextDebug) {
	ZqTextIndex start = *indexPtr;
	zqTextDebug = 0;
	ZqTextDisplayLineBounds(textPtr, &start, 0, nullptr);
	zqTextDebug = 1;
	if (ZqTextIndexCompare(&start, indexPtr) != 0) {
	    Tcl_Panic("CalculateDisplayLineHeight called with bad indexPtr");
	}
    }
    if (indexPtr->byteIndex == 0 && ZqTextIsPastLastLine(textPtr, indexPtr)) {
	*byteCountPtr = 0;
	*mergedLinePtr = 0;
	return 0;
    }
    ZqTextIndex index = *indexPtr;
    ZqTextDLine *dlPtr = BuildDisplayLine(textPtr, &index);
    int height = dlPtr->height;
    *byteCountPtr = dlPtr->byteCount;
    *mergedLinePtr = dlPtr->logicalLinesMerged;
    ReleaseDisplayLines(textPtr, dlPtr, nullptr, ZQ_DLINE_TEMPORARY);
    return height;
}

/* Stores a measured height and notes it for the debug variable and the scrollbars. */
static void StoreHeight(ZqText *textPtr, ZqTextLine *linePtr, int height, int merged)
{
    ZqBTreeSetLinePixels(textPtr, linePtr, height, merged);
    if (zqTextDebug) {
	Tcl_Size lineNum = ZqBTreeLinesTo(textPtr, linePtr);
	if (lineNum >= ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr)) {
	    Tcl_Panic("Mustn't ever update line height of last artificial line");
	}
	char buffer[64];
	std::snprintf(buffer, sizeof(buffer), "%ld %d", static_cast<long>(lineNum), height);
	ZqTextDebugAppend(textPtr, "zq_textNumPixels", buffer);
    }
    ZqTextStartScrollbarTimer(textPtr);
}

/*
 * Measures the display lines of the group of logical lines that starts at
 * linePtr (one line, or several joined by elided newlines) from the index
 * on, adding to pixelHeight, and stores the height on linePtr, the joined
 * lines getting 0. The index is byte 0 of linePtr or, in a later round,
 * where the earlier one stopped (moved to the start of its display line).
 * With partial set it stops after kPartialLines display lines and leaves
 * the index where it stopped; *completePtr tells whether the whole group
 * was done.
 * Returns the number of display lines of non-zero height measured.
 */
static int MeasureFrom(ZqText *textPtr, ZqTextLine *linePtr, int pixelHeight,
	ZqTextIndex *indexPtr, bool partial, bool *completePtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (indexPtr->byteIndex > 0) {
	ZqTextDisplayLineBounds(textPtr, indexPtr, 0, nullptr);
    }
    /* A measurement resumed further down the group has passed its joins. */
    Tcl_Size joined = ZqBTreeLinesTo(textPtr, indexPtr->linePtr)
	    - ZqBTreeLinesTo(textPtr, linePtr);
    int counted = 0, merged = ZqClampToInt(std::max<Tcl_Size>(joined, 0));
    Tcl_Size lines = 0;
    ZqTextUniformRefusal refused;
    bool complete = true;
    if (indexPtr->byteIndex == 0 && indexPtr->linePtr == linePtr) {
	/* Display lines remembered from before an edit need no layout. */
	ZqTextMeasured known = ZqTextMeasuredBefore(textPtr, linePtr);
	pixelHeight = ZqSatAdd(pixelHeight, known.pixels);
	counted = known.displayLines;
	indexPtr->byteIndex = known.byte;
    }
    for (;;) {
	Tcl_Size bytes = 0;
	int mergedHere = 0;
	int height = CalculateDisplayLineHeight(textPtr, indexPtr, &bytes, &mergedHere);
	if (height > 0) {
	    /* A line of very many display lines stops at the largest height. */
	    pixelHeight = ZqSatAdd(pixelHeight, height);
	    counted++;
	}
	merged += mergedHere;
	lines++;
	if (bytes <= 0) {
	    break;
	}
	ZqTextIndex start = *indexPtr;
	ZqTextIndexForwBytes(textPtr, indexPtr, bytes, indexPtr);
	bool ends = ZqTextIsPastLastLine(textPtr, indexPtr)
		|| (merged > 0 ? ZqTextIsLineStart(textPtr, indexPtr) : indexPtr->linePtr != linePtr);
	if (merged == 0) {
	    ZqTextNoteLineStart(textPtr, &start, ends ? -1 : indexPtr->byteIndex, height);
	}
	if (ends) {
	    break;
	}
	ZqTextMeasured rest;
	if (merged == 0 && ZqTextJoinTail(textPtr, linePtr, indexPtr->byteIndex, &rest)) {
	    pixelHeight = ZqSatAdd(pixelHeight, rest.pixels);
	    counted += rest.displayLines;
	    break;
	}
	if (merged == 0) {
	    /*
	     * Display lines laid out after an earlier edit are taken as they
	     * were, else those of plain text stepped over; a round of a
	     * partial measurement takes no more lines than before.
	     */
	    Tcl_Size room = partial ? kPartialLines + 1 - lines : TCL_SIZE_MAX;
	    Tcl_Size taken = ZqTextTakeLaidOut(textPtr, linePtr, indexPtr->byteIndex, room, &rest);
	    if (taken == 0) {
		taken = ZqTextStepUniformLines(textPtr, &start, bytes, height, room, &refused, &rest);
	    }
	    lines += taken;
	    pixelHeight = ZqSatAdd(pixelHeight, rest.pixels);
	    counted += rest.displayLines;
	    indexPtr->byteIndex = rest.byte;
	    if (taken > 0 && ZqTextJoinTail(textPtr, linePtr, indexPtr->byteIndex, &rest)) {
		pixelHeight = ZqSatAdd(pixelHeight, rest.pixels);
		counted += rest.displayLines;
		break;
	    }
	}
	if (partial && lines > kPartialLines) {
	    complete = false;
	    break;
	}
    }
    ZqTextLinePixels &px = linePtr->pixels[textPtr->pixelReference];
    if (complete) {
	dInfoPtr->metricEpoch = -1;
	px.epoch = dInfoPtr->lineMetricUpdateEpoch;
	bool mergedHaveHeight = false;
	ZqTextLine *l = linePtr;
	for (int i = 0; i < merged; i++) {
	    l = ZqBTreeNextLine(textPtr, l);
	    if (l == nullptr) {
		break;
	    }
	    l->pixels[textPtr->pixelReference].epoch = dInfoPtr->lineMetricUpdateEpoch;
	    mergedHaveHeight |= l->pixels[textPtr->pixelReference].height != 0;
	}
	if (px.height != pixelHeight || mergedHaveHeight) {
	    StoreHeight(textPtr, linePtr, pixelHeight, merged);
	}
    } else if (px.height != pixelHeight) {
	StoreHeight(textPtr, linePtr, pixelHeight, 0);
    }
    *completePtr = complete;
    return counted;
}

/* Byte 0 of the line. */
static ZqTextIndex LineStartIndex(ZqText *textPtr, ZqTextLine *linePtr)
{
    ZqTextIndex index;
    index.tree = textPtr->sharedTextPtr->tree;
    index.linePtr = linePtr;
    index.byteIndex = 0;
    index.textPtr = nullptr;
    return index;
}

/*
 * The first line of the group the line belongs to: the line itself unless
 * the newline before it is elided and joins it to an earlier display line.
 */
static ZqTextLine *GroupStartLine(ZqText *textPtr, ZqTextLine *linePtr)
{
    return ZqTextGroupStart(textPtr, LineStartIndex(textPtr, linePtr)).linePtr;
}

int ZqTextMeasureLogicalLine(ZqText *textPtr, ZqTextLine *linePtr, int pixelHeight,
	const ZqTextIndex *indexPtr, int partial)
{
    ZqTextIndex index;
    if (indexPtr == nullptr || indexPtr->byteIndex == 0) {
	linePtr = GroupStartLine(textPtr, indexPtr ? indexPtr->linePtr : linePtr);
	index = LineStartIndex(textPtr, linePtr);
	pixelHeight = indexPtr ? pixelHeight : 0;
    } else {
	index = *indexPtr;
    }
    bool complete;
    return MeasureFrom(textPtr, linePtr, pixelHeight, &index, partial != 0, &complete);
}

/*
 * The display lines of the index's group of logical lines that lie before
 * its display line.
 */
static Tcl_Size DisplayLinesBefore(ZqText *textPtr, const ZqTextIndex &index)
{
    ZqTextIndex start = index;
    ZqTextDisplayLineBounds(textPtr, &start, 0, nullptr);
    ZqTextIndex cur = ZqTextGroupStart(textPtr, index);
    /* Finding the bounds noted the starts of a logical line of its own up to start. */
    Tcl_Size remembered = cur.linePtr == start.linePtr
	    ? ZqTextRememberedLinesBefore(textPtr, &start)
	    : -1;
    if (remembered >= 0) {
	return remembered;
    }
    /* One walk forward from the group's start: finding each line's bounds
     * anew would lay the group out from its start once per display line. */
    Tcl_Size count = 0;
    while (ZqTextIndexCompare(&cur, &start) < 0) {
	Tcl_Size bytes = 0;
	int merged = 0;
	CalculateDisplayLineHeight(textPtr, &cur, &bytes, &merged);
	if (bytes <= 0) {
	    break;
	}
	ZqTextIndexForwBytes(textPtr, &cur, bytes, &cur);
	count++;
    }
    return count;
}

/*
 * Display lines from the first index to the second (negative when the
 * first is after the second): those of every group of logical lines from
 * the first index's group up to the second index's, less those before
 * each index within its group. Groups are measured once, from their first
 * line; lines joined to them by elided newlines add nothing of their own.
 */
Tcl_Size ZqTextCountDisplayLines(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr)
{
    int order = ZqTextIndexCompare(index1Ptr, index2Ptr);
    if (order == 0) {
	return 0;
    }
    const ZqTextIndex &a = order < 0 ? *index1Ptr : *index2Ptr;
    const ZqTextIndex &b = order < 0 ? *index2Ptr : *index1Ptr;
    if (ZqTextIsPastLastLine(textPtr, &a)) {
	return 0;
    }
    bool bOnLastLine = ZqTextIsPastLastLine(textPtr, &b);
    ZqTextLine *stopPtr = bOnLastLine ? b.linePtr : GroupStartLine(textPtr, b.linePtr);
    Tcl_Size count = 0;
    for (ZqTextLine *line = GroupStartLine(textPtr, a.linePtr); line && line != stopPtr;
	    line = ZqBTreeNextLine(textPtr, line)) {
	ZqTextIndex index = LineStartIndex(textPtr, line);
	bool complete;
	if (ZqTextIsLineStart(textPtr, &index)) {
	    count += MeasureFrom(textPtr, line, 0, &index, false, &complete);
	}
    }
    count -= DisplayLinesBefore(textPtr, a);
    if (!bOnLastLine) {
	count += DisplayLinesBefore(textPtr, b);
    }
    return order < 0 ? count : -count;
}

/*
 * Measures one line that is out of date, as part of its group; returns
 * false when stopped inside the group (the place is kept for the next
 * round).
 */
static bool MeasureStaleLine(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size budget,
	Tcl_Size *unitsPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    linePtr = GroupStartLine(textPtr, linePtr);
    ZqTextIndex index = LineStartIndex(textPtr, linePtr);
    int height = 0;
    bool partial = budget >= 0;
    if (partial && dInfoPtr->metricEpoch == textPtr->sharedTextPtr->stateEpoch
	    && dInfoPtr->metricLinePtr == linePtr) {
	index = dInfoPtr->metricIndex;
	height = dInfoPtr->metricPixelHeight;
    } else {
	dInfoPtr->metricEpoch = -1;
    }
    bool complete;
    int counted = MeasureFrom(textPtr, linePtr, height, &index, partial, &complete);
    *unitsPtr += kDisplayLineCost * counted;
    if (!complete) {
	dInfoPtr->metricIndex = index;
	dInfoPtr->metricLinePtr = linePtr;
	dInfoPtr->metricEpoch = textPtr->sharedTextPtr->stateEpoch;
	dInfoPtr->metricPixelHeight = linePtr->pixels[textPtr->pixelReference].height;
	return false;
    }
    return true;
}

/*
 * The walk of ZqTextMeasureLines and ZqTextMeasureLinesNow (budget -1: no
 * limit, and no line is left measured in part); returns the line number
 * reached. Runs no script.
 */
static Tcl_Size MeasureWalk(ZqText *textPtr, Tcl_Size lineNum, Tcl_Size endLine,
	Tcl_Size budget)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    ZqTextBTree *tree = textPtr->sharedTextPtr->tree;
    Tcl_Size totalLines = ZqBTreeNumLines(tree, textPtr);
    if (lineNum == -1) {
	lineNum = 0;
    }
    Tcl_Size units = 0;
    for (;;) {
	bool atEnd = dInfoPtr->metricEpoch == -1 && lineNum == endLine;
	if (!atEnd && lineNum >= totalLines) {
	    if (endLine >= totalLines) {
		atEnd = true;
	    } else {
		lineNum = 0;
	    }
	}
	if (atEnd) {
	    return endLine;
	}
	if (zqTextDebug) {
	    char buffer[128];
	    std::snprintf(buffer, sizeof(buffer), "%ld %ld %ld %ld", static_cast<long>(lineNum),
		    static_cast<long>(endLine), static_cast<long>(totalLines),
		    static_cast<long>(units));
	    ZqTextDebugAppend(textPtr, "zq_textInvalidateLine", buffer);
	}
	ZqTextLine *linePtr = ZqBTreeFindLine(tree, textPtr, lineNum);
	units += kLineCost;
	if (linePtr != nullptr && linePtr->pixels[textPtr->pixelReference].epoch != dInfoPtr->lineMetricUpdateEpoch) {
	    if (!MeasureStaleLine(textPtr, linePtr, budget, &units)) {
		return lineNum;
	    }
	}
	lineNum++;
	if (budget >= 0 && units >= budget) {
	    return lineNum;
	}
    }
}

Tcl_Size ZqTextMeasureLines(ZqText *textPtr, Tcl_Size lineNum, Tcl_Size endLine,
	Tcl_Size budget)
{
    if (textPtr->dInfoPtr == nullptr
	    || ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr) == 0) {
	return endLine;
    }
    return MeasureWalk(textPtr, lineNum, endLine, budget);
}

ZqTextLeft ZqTextMeasureLinesNow(ZqText *textPtr, Tcl_Size lineNum, Tcl_Size endLine)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tcl_Size totalLines = ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
    if (totalLines == 0 || dInfoPtr == nullptr) {
	return ZqTextLeft::kIntact;
    }
    bool fullRequest = lineNum == 0 && endLine == totalLines;
    MeasureWalk(textPtr, lineNum, endLine, -1);
    int epoch = dInfoPtr->lineMetricUpdateEpoch;
    ZqTextLeft left = ReportYView(textPtr);
    /* All heights are current unless the script changed the text or its layout. */
    if (fullRequest && left == ZqTextLeft::kIntact && dInfoPtr->lineMetricUpdateEpoch == epoch) {
	ReportMetricSync(textPtr, 1);
    }
    return left;
}

ZqTextLeft ZqTextMeasureWithWindows(ZqText *textPtr, Tcl_Size lineNum, Tcl_Size endLine,
	Tcl_Size round)
{
    for (;;) {
	if (textPtr->dInfoPtr == nullptr
		|| ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr) == 0) {
	    return ZqTextLeft::kIntact;
	}
	MeasureWalk(textPtr, lineNum, endLine, -1);
	bool ran = false;
	ZqTextLeft left = ZqTextRunQueuedCreates(textPtr, round, &ran);
	if (left != ZqTextLeft::kIntact || !ran) {
	    return left;
	}
    }
}

static void StartLineTimer(ZqText *textPtr)
{
    TextHold(textPtr);
    textPtr->dInfoPtr->lineUpdateTimer = Tcl_CreateTimerHandler(1, LineMetricsTimerProc, textPtr);
}

/* Adjusts the pending range of the running pass for F..E changed. */
static void AdjustPendingRange(ZqTextDInfo *dInfoPtr, Tcl_Size F, Tcl_Size N, int action)
{
    Tcl_Size E = F + N;
    Tcl_Size &cur = dInfoPtr->currentMetricUpdateLine;
    Tcl_Size &last = dInfoPtr->lastMetricUpdateLine;
    switch (action) {
    case ZQ_TEXT_INVALIDATE_INSERT:
	if (E < cur) {
	    cur = F;
	    if (last != -1) last += N;
	} else if (F > cur) {
	    if (last != -1) last = E + 1;
	} else {
	    cur = F;
	    last = E < last ? last + N : E + 1;
	}
	break;
    case ZQ_TEXT_INVALIDATE_DELETE:
	if (E < cur) {
	    cur = F;
	    if (last != -1) last -= N;
	} else if (F > cur) {
	    if (last != -1) last = E + 1;
	} else {
	    cur = F;
	    if (E < last) last -= N;
	}
	break;
    default:
	if (F < cur) {
	    cur = F;
	}
	if (last != -1 && E >= last) {
	    last = E + 1;
	}
	break;
    }
}

/*
 * Drops the group measured in part when lines F to F + lineCount meet the
 * lines it measured: the height summed so far may have changed, and a
 * restyle leaves the text's state epoch, which guards the rest, as it was.
 */
static void ForgetPartMeasured(ZqText *textPtr, Tcl_Size F, Tcl_Size lineCount)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr->metricEpoch != textPtr->sharedTextPtr->stateEpoch) {
	return;
    }
    Tcl_Size first = ZqBTreeLinesTo(textPtr, dInfoPtr->metricLinePtr);
    Tcl_Size last = ZqBTreeLinesTo(textPtr, dInfoPtr->metricIndex.linePtr);
    if (F <= last && F + lineCount >= first) {
	dInfoPtr->metricEpoch = -1;
    }
}

/* Marks the line and the lineCount lines after it unmeasured and puts them in the pending range. */
static void MarkRange(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size lineCount, int action)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    Tcl_Size F = ZqBTreeLinesTo(textPtr, linePtr);
    ForgetPartMeasured(textPtr, F, lineCount);
    ZqTextLine *l = linePtr;
    for (Tcl_Size i = 0; i <= lineCount && l != nullptr; i++) {
	l->pixels[textPtr->pixelReference].epoch = 0;
	l = ZqBTreeNextLine(textPtr, l);
    }
    if (dInfoPtr->lineUpdateTimer != nullptr) {
	AdjustPendingRange(dInfoPtr, F, lineCount, action);
    } else {
	dInfoPtr->currentMetricUpdateLine = F;
	dInfoPtr->lastMetricUpdateLine = action == ZQ_TEXT_INVALIDATE_DELETE ? F + 1
									     : F + lineCount + 1;
	StartLineTimer(textPtr);
    }
}

static void MarkUnmeasuredOne(ZqText *textPtr, ZqTextLine *linePtr, Tcl_Size lineCount,
	int action)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    if (action == ZQ_TEXT_INVALIDATE_ONLY || linePtr == nullptr) {
	/* Sizes changed without an edit: remembered display lines may be wrong. */
	ZqTextForgetLineStarts(textPtr);
	ZqTextForgetWideLine(textPtr);
    } else if (action == ZQ_TEXT_INVALIDATE_RESTYLE) {
	ZqTextForgetWideLine(textPtr);
    }
    if (linePtr == nullptr) {
	if (++dInfoPtr->lineMetricUpdateEpoch == 0) {
	    dInfoPtr->lineMetricUpdateEpoch = 1;
	}
	dInfoPtr->metricEpoch = -1;
	if (dInfoPtr->lineUpdateTimer != nullptr) {
	    dInfoPtr->lastMetricUpdateLine = dInfoPtr->currentMetricUpdateLine;
	} else {
	    dInfoPtr->currentMetricUpdateLine = dInfoPtr->lastMetricUpdateLine = -1;
	    StartLineTimer(textPtr);
	}
    } else {
	MarkRange(textPtr, linePtr, lineCount, action);
    }
    ReportMetricSync(textPtr, 0);
}

void ZqTextMarkLinesUnmeasured(ZqSharedText *sharedTextPtr, ZqText *textPtr,
	ZqTextLine *linePtr, Tcl_Size lineCount, int action)
{
    if (sharedTextPtr == nullptr) {
	MarkUnmeasuredOne(textPtr, linePtr, lineCount, action);
	return;
    }
    for (ZqText *peerPtr = sharedTextPtr->peers; peerPtr; peerPtr = peerPtr->next) {
	MarkUnmeasuredOne(peerPtr, linePtr, lineCount, action);
    }
}

void ZqTextMarkJoinedAfter(ZqText *textPtr, const ZqTextIndex *lastPtr)
{
    if (textPtr->dInfoPtr == nullptr || textPtr->sharedTextPtr->elideTags == 0) {
	return;
    }
    ZqTextLine *firstPtr = ZqBTreeNextLine(textPtr, lastPtr->linePtr);
    ZqTextLine *prevPtr = lastPtr->linePtr;
    Tcl_Size count = 0;
    for (ZqTextLine *l = firstPtr; l != nullptr; prevPtr = l, l = ZqBTreeNextLine(textPtr, l)) {
	ZqTextIndex newline = *lastPtr;
	newline.linePtr = prevPtr;
	newline.byteIndex = ZqTextLineBytes(prevPtr) - 1;
	if (!ZqTextIndexElided(textPtr, &newline, nullptr)) {
	    break;
	}
	count++;
    }
    if (count > 0) {
	/* Their display lines are not remembered apart from the group's: nothing to forget. */
	MarkRange(textPtr, firstPtr, count - 1, ZQ_TEXT_INVALIDATE_ONLY);
	ReportMetricSync(textPtr, 0);
    }
}

void ZqTextNewMetricEpoch(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (++dInfoPtr->lineMetricUpdateEpoch == 0) {
	dInfoPtr->lineMetricUpdateEpoch = 1;
    }
    /* A whole pass from the first line to the end. */
    dInfoPtr->currentMetricUpdateLine = -1;
    dInfoPtr->lastMetricUpdateLine = -1;
    dInfoPtr->metricEpoch = -1;
    if (dInfoPtr->lineUpdateTimer == nullptr) {
	StartLineTimer(textPtr);
    }
    ReportMetricSync(textPtr, 0);
}

void ReportMetricSync(ZqText *textPtr, int inSync)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    bool behind = (dInfoPtr->flags & DINFO_METRICS_BEHIND) != 0;
    if (behind == !inSync) {
	return;
    }
    if (inSync) {
	dInfoPtr->flags &= ~DINFO_METRICS_BEHIND;
    } else {
	dInfoPtr->flags |= DINFO_METRICS_BEHIND;
    }
    if (textPtr->win != nullptr) {
	Zq_SendVirtualEvent(textPtr->win, "WidgetViewSync", Tcl_NewIntObj(inSync ? 1 : 0));
    }
}

int ZqTextMetricsPending(ZqText *textPtr)
{
    return textPtr->dInfoPtr && (textPtr->dInfoPtr->flags & DINFO_METRICS_BEHIND) ? 1 : 0;
}

void ZqTextKeepMeasuring(ZqText *textPtr)
{
    if (textPtr->dInfoPtr && textPtr->dInfoPtr->lineUpdateTimer == nullptr && textPtr->win
	    && !(textPtr->flags & ZQ_TEXT_DESTROYED)) {
	StartLineTimer(textPtr);
    }
}

ZqTextLeft ZqTextRunAfterSync(ZqText *textPtr)
{
    Tcl_Obj *script = textPtr->afterSyncCmd;
    if (script == nullptr) {
	return ZqTextLeft::kIntact;
    }
    /* A queued idle run of the script finds none left and does nothing. */
    textPtr->afterSyncCmd = nullptr;
    ZqTextWatch watch(textPtr);
    {
	ZqScriptGuard guard(textPtr->interp);
	guard.ReportError(guard.Eval(script), "\n    (text sync)");
    }
    Tcl_DecrRefCount(script);
    return watch.Left();
}

static void LineMetricsTimerProc(void *clientData)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    dInfoPtr->lineUpdateTimer = nullptr;
    /*
     * An unmapped widget stops measuring until it is mapped again, unless
     * a sync -command waits for the heights: that one must run.
     */
    if (textPtr->win == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)
	    || (!Zq_IsMapped(textPtr->win) && textPtr->afterSyncCmd == nullptr)) {
	TextRelease(textPtr);
	return;
    }
    if (!(dInfoPtr->flags & DINFO_REDRAW_QUEUED)) {
	if (dInfoPtr->lastMetricUpdateLine == -1) {
	    dInfoPtr->lastMetricUpdateLine = ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
	}
	dInfoPtr->currentMetricUpdateLine = ZqTextMeasureLines(textPtr,
		dInfoPtr->currentMetricUpdateLine, dInfoPtr->lastMetricUpdateLine, kTimerBudget);
	if (zqTextDebug) {
	    char buffer[64];
	    std::snprintf(buffer, sizeof(buffer), "%ld %ld",
		    static_cast<long>(dInfoPtr->currentMetricUpdateLine),
		    static_cast<long>(dInfoPtr->lastMetricUpdateLine));
	    ZqTextDebugAppend(textPtr, "zq_textInvalidateLine", buffer);
	}
	/* The traces may destroy the widget or start measuring anew. */
	if (!ZqTextDebugFlush(textPtr) || dInfoPtr->lineUpdateTimer != nullptr) {
	    TextRelease(textPtr);
	    return;
	}
	if (dInfoPtr->metricEpoch == -1
		&& dInfoPtr->currentMetricUpdateLine == dInfoPtr->lastMetricUpdateLine) {
	    /*
	     * Measuring queued -create scripts: the pass is done once their
	     * windows are counted. The last script to run starts it again.
	     */
	    if (ZqTextCreatesQueued(textPtr)) {
		TextRelease(textPtr);
		return;
	    }
	    if (ZqTextRunAfterSync(textPtr) != ZqTextLeft::kGone) {
		ReportMetricSync(textPtr, 1);
	    }
	    TextRelease(textPtr);
	    return;
	}
    }
    dInfoPtr->lineUpdateTimer = Tcl_CreateTimerHandler(1, LineMetricsTimerProc, textPtr);
}
