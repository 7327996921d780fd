/*
 * scroll.cc --
 *
 *	What a text widget shows and how it maps positions to pixels: the top
 *	index with its hidden pixels, the horizontal offset, the xview, yview,
 *	see and scan subcommands, the scroll-command reports,
 *	and the mappings between indices, display lines and pixels that the
 *	widget command and the index arithmetic use.
 *
 * Sections: helpers; reporting the view; the top of the view (placing,
 * scrolling by pixels and lines); the subcommands; display lines and
 * pixels.
 */

#include "display_internal.h"
#include "index_util.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

/* --- Helpers ------------------------------------------------------------------- */

namespace {

/* Builds the display line at the index and frees it, keeping what callers need. */
struct LineFacts {
    int height = 0;
    int length = 0;
    Tcl_Size bytes = 0;
    int merged = 0; /* logical lines joined to the index's */
};

LineFacts MeasureLine(ZqText *textPtr, const ZqTextIndex &index)
{
    ZqTextIndex copy = index;
    ZqTextDLine *dlPtr = BuildDisplayLine(textPtr, &copy);
    LineFacts facts{dlPtr->height, dlPtr->length, dlPtr->byteCount, dlPtr->logicalLinesMerged};
    ReleaseDisplayLines(textPtr, dlPtr, nullptr, ZQ_DLINE_TEMPORARY);
    return facts;
}

ZqTextIndex Advance(ZqText *textPtr, const ZqTextIndex &index, Tcl_Size bytes)
{
    ZqTextIndex next;
    ZqTextIndexForwBytes(textPtr, &index, bytes, &next);
    return next;
}

/* The widget's first position: line 0, byte 0. */
ZqTextIndex FirstIndex(ZqText *textPtr)
{
    ZqTextIndex index;
    ZqTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, 0, 0, &index);
    index.textPtr = nullptr;
    return index;
}

/* The starts and heights of the display lines from start up to (not including) stop. */
struct LineStart {
    ZqTextIndex index;
    int height;
    int length;
};

std::vector<LineStart> LinesBetween(ZqText *textPtr, ZqTextIndex start, const ZqTextIndex &stop)
{
    std::vector<LineStart> lines;
    while (ZqTextIndexCompare(&start, &stop) < 0 && !ZqTextIsPastLastLine(textPtr, &start)) {
	LineFacts facts = MeasureLine(textPtr, start);
	lines.push_back({start, facts.height, facts.length});
	if (facts.bytes <= 0) {
	    break;
	}
	start = Advance(textPtr, start, facts.bytes);
    }
    return lines;
}

/*
 * The summed heights of the display lines from the start of one (not the
 * start of a logical line) to the end of its logical-line group. Display
 * lines inside a run of plain text in one char-wrapped style are stepped
 * over rather than laid out, and those from one the widget remembers to
 * the end of its logical line are added up from what it remembers.
 */
Tcl_WideInt HeightToGroupEnd(ZqText *textPtr, ZqTextIndex index)
{
    Tcl_WideInt pixels = 0;
    ZqTextUniformRefusal refused;
    for (;;) {
	Tcl_WideInt below;
	if (ZqTextHeightBelow(textPtr, &index, &below)) {
	    return pixels + below;
	}
	LineFacts facts = MeasureLine(textPtr, index);
	if (facts.bytes <= 0) {
	    return pixels;
	}
	pixels += facts.height;
	ZqTextIndex next = Advance(textPtr, index, facts.bytes);
	/* The lines laid out continue the record of where the line's display lines start. */
	ZqTextNoteDisplayLine(textPtr, &index, &next, facts.merged, facts.height);
	if (ZqTextIsPastLastLine(textPtr, &next) || ZqTextIsLineStart(textPtr, &next)) {
	    return pixels;
	}
	ZqTextMeasured stepped;
	Tcl_Size steps = ZqTextStepUniformLines(textPtr, &index, facts.bytes, facts.height,
		TCL_SIZE_MAX, &refused, &stepped);
	if (steps > 0) {
	    /* The steps stay inside one segment of the index's line. */
	    pixels += stepped.pixels;
	    next = index;
	    next.byteIndex = stepped.byte;
	}
	index = next;
    }
}

/* The group of logical lines before the one starting at groupStart. */
bool PreviousGroup(ZqText *textPtr, ZqTextIndex *groupStartPtr)
{
    ZqTextLine *prevPtr = ZqBTreePreviousLine(textPtr, groupStartPtr->linePtr);
    if (prevPtr == nullptr) {
	return false;
    }
    groupStartPtr->linePtr = prevPtr;
    groupStartPtr->byteIndex = 0;
    *groupStartPtr = ZqTextGroupStart(textPtr, *groupStartPtr);
    return true;
}

void MarkStale(ZqText *textPtr, int flags)
{
    ZqTextQueueRedisplay(textPtr);
    textPtr->dInfoPtr->flags |= flags;
}

} // namespace

/* --- Reporting the view -------------------------------------------------------- */

/*
 * Evaluates a scroll command with the two fractions; errors go to the
 * background and the interpreter's result is kept. The script may destroy
 * the widget or change its text.
 */
[[nodiscard]] static ZqTextLeft CallScrollCommand(ZqText *textPtr, Tcl_Obj *command,
	double first, double last, const char *context)
{
    char buf1[TCL_DOUBLE_SPACE], buf2[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, first, buf1);
    Tcl_PrintDouble(nullptr, last, buf2);
    ZqObjRef script(Tcl_DuplicateObj(command));
    Tcl_AppendStringsToObj(script.get(), " ", buf1, " ", buf2, (char *)nullptr);
    ZqTextWatch watch(textPtr);
    {
	ZqScriptGuard guard(textPtr->interp);
	guard.KeepResult();
	guard.ReportError(guard.Eval(script.get()), context);
    }
    return watch.Left();
}

static void SetFractionsResult(Tcl_Interp *interp, double first, double last)
{
    Tcl_Obj *pair[2] = {Tcl_NewDoubleObj(first), Tcl_NewDoubleObj(last)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
}

/*
 * The pixels of the display lines from the first one, which does not start
 * its logical line, to the end of its logical-line group.
 */
static Tcl_WideInt HeightBelowFirstLine(ZqText *textPtr, const ZqTextIndex &groupStart)
{
    ZqTextDLine *dlPtr = textPtr->dInfoPtr->dLinePtr;
    ZqTextIndex index = dlPtr->index;
    Tcl_WideInt pixels = 0;
    for (; dlPtr != nullptr; dlPtr = dlPtr->nextPtr) {
	if (ZqTextIndexCompare(&dlPtr->index, &index) != 0) {
	    break;
	}
	pixels += dlPtr->height;
	index = Advance(textPtr, index, dlPtr->byteCount);
	if (dlPtr->byteCount <= 0 || ZqTextIsPastLastLine(textPtr, &index)
		|| ZqTextIsLineStart(textPtr, &index)) {
	    return pixels;
	}
    }
    Tcl_WideInt below;
    if (index.linePtr == groupStart.linePtr && ZqTextHeightBelow(textPtr, &index, &below)) {
	return pixels + below;
    }
    return pixels + HeightToGroupEnd(textPtr, index);
}

/*
 * The pixels of the display lines of a logical line of its own above the
 * one that starts at the index, from the display lines remembered from the
 * line's start. When the index lies past the last remembered start, the
 * lines from there to it are laid out (and so remembered) first, unless
 * the rest of the logical line is the shorter way. What is remembered of
 * another line is kept: the line being edited may lie below the view.
 */
static bool RememberedHeightAbove(ZqText *textPtr, const ZqTextIndex &start, Tcl_WideInt *pixelsPtr)
{
    if (ZqTextHeightAbove(textPtr, &start, pixelsPtr)) {
	return true;
    }
    Tcl_Size last;
    if (!ZqTextLastRememberedStart(textPtr, start.linePtr, &last) || last > start.byteIndex
	    || start.byteIndex - last > ZqTextLineBytes(start.linePtr) - start.byteIndex) {
	return false;
    }
    ZqTextIndex bounds = start;
    ZqTextDisplayLineBounds(textPtr, &bounds, 0, nullptr);
    return ZqTextHeightAbove(textPtr, &start, pixelsPtr);
}

/*
 * Pixels from the top of the text to the top of the first display line.
 * The pixels of the group's display lines above the first one are its
 * stored height less those of the lines from the first one on; when the
 * display lines of a logical line of its own are remembered from its start
 * to the first one, their sum is read instead, which is the same once the
 * line is measured and needs no layout of the lines below the view (after
 * an edit inside a long line they may all start elsewhere). A stored height
 * may not yet be measured at the present width (an unmapped text measures
 * nothing, and a long line is measured in rounds): the offset is kept
 * inside the group, so that the view never starts above it or past it.
 */
static Tcl_WideInt FirstLineOffset(ZqText *textPtr)
{
    ZqTextDLine *firstPtr = textPtr->dInfoPtr->dLinePtr;
    if (ZqTextIsLineStart(textPtr, &firstPtr->index)) {
	return ZqBTreePixelsTo(textPtr, firstPtr->index.linePtr);
    }
    ZqTextIndex groupStart = ZqTextGroupStart(textPtr, firstPtr->index);
    Tcl_WideInt stored = groupStart.linePtr->pixels[textPtr->pixelReference].height;
    Tcl_WideInt above;
    if (groupStart.linePtr != firstPtr->index.linePtr
	    || !RememberedHeightAbove(textPtr, firstPtr->index, &above)) {
	above = stored - HeightBelowFirstLine(textPtr, groupStart);
    }
    return ZqBTreePixelsTo(textPtr, groupStart.linePtr) + std::clamp<Tcl_WideInt>(above, 0, stored);
}

/*
 * The fractions of the vertical view and the total height they are of;
 * false while the widget has no display lines.
 */
static bool YViewFractions(ZqText *textPtr, double *firstPtr, double *lastPtr,
	Tcl_WideInt *totalPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    UpdateDisplayInfo(textPtr);
    if (dInfoPtr->dLinePtr == nullptr) {
	return false;
    }
    Tcl_WideInt total = ZqBTreeTotalPixels(textPtr->sharedTextPtr->tree, textPtr);
    *totalPtr = total;
    *firstPtr = 0.0;
    *lastPtr = 1.0;
    if (total <= 0) {
	return true;
    }
    Tcl_WideInt offset = FirstLineOffset(textPtr);
    *firstPtr = static_cast<double>(offset + dInfoPtr->topPixelOffset)
	    / static_cast<double>(total);
    Tcl_WideInt bottom = offset;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr; dlPtr = dlPtr->nextPtr) {
	if (dlPtr->y + dlPtr->height > dInfoPtr->maxY) {
	    bottom += dInfoPtr->maxY - dlPtr->y;
	    break;
	}
	bottom += dlPtr->height;
    }
    *lastPtr = static_cast<double>(std::min(bottom, total)) / static_cast<double>(total);
    /* A stale stored height may leave the top pixel offset past the end. */
    *firstPtr = std::min(*firstPtr, *lastPtr);
    return true;
}

void SetYViewResult(Tcl_Interp *interp, ZqText *textPtr)
{
    double first, last;
    Tcl_WideInt total;
    if (YViewFractions(textPtr, &first, &last, &total)) {
	SetFractionsResult(interp, first, last);
    }
}

ZqTextLeft ReportYView(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    double first, last;
    Tcl_WideInt total;
    if (!YViewFractions(textPtr, &first, &last, &total)) {
	return ZqTextLeft::kIntact;
    }
    double epsilon = 0.3 / (static_cast<double>(total) + 1);
    if (std::fabs(first - dInfoPtr->yScrollFirst) < epsilon
	    && std::fabs(last - dInfoPtr->yScrollLast) < epsilon) {
	return ZqTextLeft::kIntact;
    }
    dInfoPtr->yScrollFirst = first;
    dInfoPtr->yScrollLast = last;
    if (textPtr->yScrollCmd == nullptr) {
	return ZqTextLeft::kIntact;
    }
    return CallScrollCommand(textPtr, textPtr->yScrollCmd, first, last,
	    "\n    (vertical scrolling command executed by text)");
}

/* The fractions of the horizontal view and the length they are of. */
static int XViewFractions(ZqText *textPtr, double *firstPtr, double *lastPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    UpdateDisplayInfo(textPtr);
    *firstPtr = 0.0;
    *lastPtr = 1.0;
    int maxLength = dInfoPtr->maxLength;
    if (maxLength >= 1) {
	*firstPtr = dInfoPtr->curXPixelOffset / static_cast<double>(maxLength);
	*lastPtr = std::min(1.0, (static_cast<double>(dInfoPtr->curXPixelOffset) + dInfoPtr->maxX - dInfoPtr->x) / maxLength);
    }
    return maxLength;
}

void SetXViewResult(Tcl_Interp *interp, ZqText *textPtr)
{
    double first, last;
    XViewFractions(textPtr, &first, &last);
    SetFractionsResult(interp, first, last);
}

ZqTextLeft ReportXView(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    double first, last;
    int maxLength = XViewFractions(textPtr, &first, &last);
    double epsilon = 0.3 / (std::max(maxLength, 0) + 1);
    if (std::fabs(first - dInfoPtr->xScrollFirst) < epsilon
	    && std::fabs(last - dInfoPtr->xScrollLast) < epsilon) {
	return ZqTextLeft::kIntact;
    }
    dInfoPtr->xScrollFirst = first;
    dInfoPtr->xScrollLast = last;
    if (textPtr->xScrollCmd == nullptr) {
	return ZqTextLeft::kIntact;
    }
    return CallScrollCommand(textPtr, textPtr->xScrollCmd, first, last,
	    "\n    (horizontal scrolling command executed by text)");
}

static void ScrollbarTimerProc(void *clientData)
{
    auto *textPtr = static_cast<ZqText *>(clientData);
    textPtr->dInfoPtr->scrollbarTimer = nullptr;
    if (!(textPtr->flags & ZQ_TEXT_DESTROYED) && textPtr->win != nullptr) {
	/* The last use of the widget but for the reference let go of. */
	static_cast<void>(ReportYView(textPtr));
    }
    TextRelease(textPtr);
}

void ZqTextStartScrollbarTimer(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr || dInfoPtr->scrollbarTimer != nullptr) {
	return;
    }
    TextHold(textPtr);
    dInfoPtr->scrollbarTimer = Tcl_CreateTimerHandler(200, ScrollbarTimerProc, textPtr);
}

/* --- The top of the view ------------------------------------------------------- */

/*
 * The start of the display line whose top lies distance pixels above the
 * bottom of the source index's display line, and the pixels of it hidden
 * above that point.
 */
static void FindTopAbove(ZqText *textPtr, const ZqTextIndex &source, int distance,
	ZqTextIndex *resultPtr, int *hiddenPtr)
{
    ZqTextIndex groupStart = ZqTextGroupStart(textPtr, source);
    int hidden = 0;
    if (groupStart.linePtr == source.linePtr
	    && ZqTextRememberedTopAbove(textPtr, &source, distance, &groupStart.byteIndex, &hidden)) {
	*resultPtr = groupStart;
	if (hiddenPtr) {
	    *hiddenPtr = hidden;
	}
	return;
    }
    ZqTextIndex stop = source;
    bool first = true;
    for (;;) {
	std::vector<LineStart> lines;
	if (first) {
	    /*
	     * The lines of the source's group up to and including its own;
	     * in a logical line of its own, from a remembered display line
	     * far enough above the source.
	     */
	    ZqTextIndex index = groupStart;
	    if (index.linePtr == source.linePtr) {
		index.byteIndex = ZqTextStartAbove(textPtr, &source, distance);
	    }
	    for (;;) {
		LineFacts facts = MeasureLine(textPtr, index);
		lines.push_back({index, facts.height, facts.length});
		ZqTextIndex next = Advance(textPtr, index, facts.bytes);
		if (facts.bytes <= 0 || ZqTextIndexCompare(&stop, &next) < 0
			|| ZqTextIsPastLastLine(textPtr, &next)) {
		    break;
		}
		index = next;
	    }
	} else {
	    lines = LinesBetween(textPtr, groupStart, stop);
	}
	for (size_t i = lines.size(); i-- > 0;) {
	    if (lines[i].height >= distance) {
		*resultPtr = lines[i].index;
		if (hiddenPtr) {
		    *hiddenPtr = lines[i].height - distance;
		}
		return;
	    }
	    distance -= lines[i].height;
	}
	stop = groupStart;
	first = false;
	if (!PreviousGroup(textPtr, &groupStart)) {
	    break;
	}
    }
    *resultPtr = FirstIndex(textPtr);
    if (hiddenPtr) {
	*hiddenPtr = 0;
    }
}

/* Where the last display line of the list ends. */
static ZqTextIndex ListEnd(ZqText *textPtr)
{
    ZqTextDLine *dlPtr = textPtr->dInfoPtr->dLinePtr;
    while (dlPtr->nextPtr != nullptr) {
	dlPtr = dlPtr->nextPtr;
    }
    return Advance(textPtr, dlPtr->index, dlPtr->byteCount);
}

/* Pick -1 of ZqTextSetTopIndex: shows the index, scrolling only when needed. */
static void ChooseTop(ZqText *textPtr, ZqTextIndex index)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    UpdateDisplayInfo(textPtr);
    ZqTextDLine *dlPtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, &index);
    if (dlPtr != nullptr && ZqTextIndexCompare(&dlPtr->index, &index) <= 0
	    && dlPtr->y + dlPtr->height <= dInfoPtr->maxY) {
	if (dlPtr == dInfoPtr->dLinePtr && dInfoPtr->topPixelOffset != 0) {
	    dInfoPtr->newTopPixelOffset = 0;
	    MarkStale(textPtr, DINFO_STALE | DINFO_REPICK);
	}
	return;
    }
    ZqTextIndex lineStart = index;
    ZqTextDisplayLineBounds(textPtr, &lineStart, 0, nullptr);
    int h;
    if (ZqTextGroupStart(textPtr, lineStart).linePtr != lineStart.linePtr
	    || !ZqTextRememberedHeight(textPtr, &lineStart, &h)) {
	h = MeasureLine(textPtr, lineStart).height;
    }
    int c = textPtr->lineHeight;
    int areaHeight = dInfoPtr->maxY - dInfoPtr->y;
    int close = std::max(areaHeight / 3, 3 * c);
    int distance = (dInfoPtr->y + h + dInfoPtr->maxY) / 2;
    bool above = dInfoPtr->dLinePtr != nullptr
	    && ZqTextIndexCompare(&index, &dInfoPtr->dLinePtr->index) < 0;
    if (dInfoPtr->dLinePtr == nullptr) {
	distance = areaHeight;
    } else if (!above) {
	ZqTextIndex probe;
	FindTopAbove(textPtr, index, h - c / 2 + close, &probe, nullptr);
	ZqTextIndex end = ListEnd(textPtr);
	if (ZqTextIndexCompare(&probe, &end) < 0) {
	    distance = areaHeight;
	}
    } else {
	ZqTextIndex probe;
	FindTopAbove(textPtr, textPtr->topIndex, close + c / 2, &probe, nullptr);
	if (ZqTextIndexCompare(&index, &probe) >= 0) {
	    textPtr->topIndex = lineStart;
	    dInfoPtr->newTopPixelOffset = 0;
	    MarkStale(textPtr, DINFO_STALE | DINFO_REPICK);
	    return;
	}
    }
    if (areaHeight < h) {
	distance = h;
    }
    FindTopAbove(textPtr, index, distance, &textPtr->topIndex, &dInfoPtr->newTopPixelOffset);
    MarkStale(textPtr, DINFO_STALE | DINFO_REPICK);
}

void ZqTextSetTopIndex(ZqText *textPtr, const ZqTextIndex *indexPtr, int pickPlace)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    ZqTextIndex index = *indexPtr;
    if (dInfoPtr == nullptr) {
	textPtr->topIndex = index;
	return;
    }
    if (ZqTextIsPastLastLine(textPtr, &index)) {
	ZqTextIndexBackChars(textPtr, &index, 1, &index, ZQ_COUNT_INDICES);
    }
    if (pickPlace == -2) {
	pickPlace = (textPtr->topIndex.linePtr != nullptr
			    && ZqTextIndexCompare(&index, &textPtr->topIndex) == 0)
		? dInfoPtr->topPixelOffset
		: 0;
    }
    if (pickPlace == -1 && textPtr->win != nullptr) {
	ChooseTop(textPtr, index);
	return;
    }
    if (pickPlace < 0) {
	pickPlace = 0;
    }
    if (textPtr->win != nullptr && !ZqTextIsLineStart(textPtr, &index)) {
	ZqTextDisplayLineBounds(textPtr, &index, 0, nullptr);
    }
    textPtr->topIndex = index;
    textPtr->topUnsettled = 0;
    dInfoPtr->newTopPixelOffset = pickPlace;
    MarkStale(textPtr, DINFO_STALE | DINFO_REPICK);
}

void ZqTextSetTopIndexLater(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    if (textPtr->dInfoPtr == nullptr || textPtr->win == nullptr) {
	ZqTextSetTopIndex(textPtr, indexPtr, 0);
	return;
    }
    ZqTextIndex index = *indexPtr;
    if (ZqTextIsPastLastLine(textPtr, &index)) {
	ZqTextIndexBackChars(textPtr, &index, 1, &index, ZQ_COUNT_INDICES);
    }
    textPtr->topIndex = index;
    textPtr->topUnsettled = 1;
    textPtr->dInfoPtr->newTopPixelOffset = 0;
    MarkStale(textPtr, DINFO_STALE | DINFO_REPICK);
}

void ZqTextSettleTop(ZqText *textPtr)
{
    if (!textPtr->topUnsettled) {
	return;
    }
    textPtr->topUnsettled = 0;
    if (textPtr->win != nullptr && textPtr->topIndex.linePtr != nullptr
	    && !ZqTextIsLineStart(textPtr, &textPtr->topIndex)) {
	ZqTextDisplayLineBounds(textPtr, &textPtr->topIndex, 0, nullptr);
    }
}

/* Scrolls the top down (positive) or up (negative) by pixels. */
static void ScrollByPixels(ZqText *textPtr, int pixels)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (pixels < 0) {
	int topHeight = MeasureLine(textPtr, textPtr->topIndex).height;
	FindTopAbove(textPtr, textPtr->topIndex,
		ZqClampToInt(static_cast<long long>(topHeight) - pixels - dInfoPtr->topPixelOffset),
		&textPtr->topIndex, &dInfoPtr->newTopPixelOffset);
    } else if (pixels > 0) {
	int d = ZqSatAdd(pixels, dInfoPtr->topPixelOffset);
	dInfoPtr->newTopPixelOffset = 0;
	ZqTextIndex index = textPtr->topIndex;
	for (;;) {
	    LineFacts facts = MeasureLine(textPtr, index);
	    if (d <= facts.height) {
		dInfoPtr->newTopPixelOffset = d;
	    }
	    ZqTextIndex next = Advance(textPtr, index, facts.bytes);
	    if (facts.bytes <= 0 || ZqTextIsPastLastLine(textPtr, &next)) {
		break;
	    }
	    d -= facts.height;
	    if (d <= 0) {
		break;
	    }
	    index = next;
	}
	textPtr->topIndex = index;
    } else {
	return;
    }
    MarkStale(textPtr, DINFO_STALE | DINFO_REPICK);
}

/* Scrolls by whole display lines: down for positive counts, up for negative. */
static void ScrollByLines(ZqText *textPtr, int count)
{
    ZqTextIndex index = textPtr->topIndex;
    if (count > 0) {
	for (int done = 0; done < count;) {
	    LineFacts facts = MeasureLine(textPtr, index);
	    ZqTextIndex next = Advance(textPtr, index, facts.bytes);
	    if (facts.bytes <= 0 || ZqTextIsPastLastLine(textPtr, &next)) {
		break;
	    }
	    index = next;
	    if (facts.length != 0 || facts.height != 0) {
		done++;
	    }
	}
    } else if (count < 0) {
	int remaining = count == INT_MIN ? INT_MAX : -count;
	ZqTextIndex stop = index;
	ZqTextIndex groupStart = ZqTextGroupStart(textPtr, index);
	for (;;) {
	    std::vector<LineStart> lines = LinesBetween(textPtr, groupStart, stop);
	    if (static_cast<int>(lines.size()) >= remaining) {
		index = lines[lines.size() - remaining].index;
		break;
	    }
	    remaining -= static_cast<int>(lines.size());
	    stop = groupStart;
	    if (!PreviousGroup(textPtr, &groupStart)) {
		index = FirstIndex(textPtr);
		textPtr->dInfoPtr->newTopPixelOffset = 0;
		break;
	    }
	}
    }
    textPtr->topIndex = index;
    MarkStale(textPtr, DINFO_STALE | DINFO_REPICK);
}

/* --- The subcommands ----------------------------------------------------------- */

enum ViewKind {
    VIEW_ERROR,
    VIEW_MOVETO,
    VIEW_PAGES,
    VIEW_PIXELS,
    VIEW_UNITS
};

/* Parses "moveto fraction" or "scroll number pages|pixels|units". */
static ViewKind ParseViewArgs(Tcl_Interp *interp, ZqText *textPtr, Tcl_Size objc,
	Tcl_Obj *const objv[], double *fractionPtr, int *countPtr)
{
    struct Row {
	const char *name;
	ViewKind kind;
    };
    static const Row options[] = {
	    {"moveto", VIEW_MOVETO}, {"scroll", VIEW_UNITS}, {nullptr, VIEW_ERROR}};
    static const Row units[] = {
	    {"pages", VIEW_PAGES}, {"pixels", VIEW_PIXELS}, {"units", VIEW_UNITS},
	    {nullptr, VIEW_ERROR}};
    int which;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], options, sizeof(Row), "option", 0, &which)
	    != TCL_OK) {
	return VIEW_ERROR;
    }
    if (options[which].kind == VIEW_MOVETO) {
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "fraction");
	    return VIEW_ERROR;
	}
	if (Tcl_GetDoubleFromObj(interp, objv[3], fractionPtr) != TCL_OK) {
	    return VIEW_ERROR;
	}
	return VIEW_MOVETO;
    }
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "number pages|pixels|units");
	return VIEW_ERROR;
    }
    int unit;
    if (Tcl_GetIndexFromObjStruct(interp, objv[4], units, sizeof(Row), "argument", 0, &unit)
	    != TCL_OK) {
	return VIEW_ERROR;
    }
    ViewKind kind = units[unit].kind;
    if (kind == VIEW_PIXELS) {
	if (Zq_GetPixelsFromObj(interp, textPtr->win, objv[3], countPtr) != TCL_OK) {
	    return VIEW_ERROR;
	}
	return VIEW_PIXELS;
    }
    double d;
    if (Tcl_GetDoubleFromObj(interp, objv[3], &d) != TCL_OK) {
	return VIEW_ERROR;
    }
    if (!ZqScrollCount(interp, Tcl_GetString(objv[3]), d, countPtr)) {
	return VIEW_ERROR;
    }
    return kind;
}

extern "C" int ZqTextXviewCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (objc == 2) {
	SetXViewResult(interp, textPtr);
	return TCL_OK;
    }
    double fraction = 0;
    int count = 0;
    UpdateDisplayInfo(textPtr);
    switch (ParseViewArgs(interp, textPtr, objc, objv, &fraction, &count)) {
    case VIEW_ERROR:
	return TCL_ERROR;
    case VIEW_MOVETO:
	fraction = std::clamp(fraction, 0.0, 1.0);
	dInfoPtr->newXPixelOffset = static_cast<int>(dInfoPtr->maxLength * fraction + 0.5);
	break;
    case VIEW_PAGES:
	dInfoPtr->newXPixelOffset = ZqSatAdd(dInfoPtr->newXPixelOffset, ZqSatMul(count, std::max(1, dInfoPtr->maxX - dInfoPtr->x - 2 * textPtr->charWidth)));
	break;
    case VIEW_UNITS:
	dInfoPtr->newXPixelOffset = ZqSatAdd(dInfoPtr->newXPixelOffset,
		ZqSatMul(count, textPtr->charWidth));
	break;
    case VIEW_PIXELS:
	dInfoPtr->newXPixelOffset = ZqSatAdd(dInfoPtr->newXPixelOffset, count);
	break;
    }
    MarkStale(textPtr, DINFO_STALE);
    return TCL_OK;
}

/* Places the word of yview: a line number (from 0) or an index. */
static int PlaceWord(Tcl_Interp *interp, ZqText *textPtr, Tcl_Obj *word, int pick)
{
    Tcl_WideInt line;
    ZqTextIndex index;
    if (Tcl_GetWideIntFromObj(nullptr, word, &line) == TCL_OK) {
	ZqTextMakeByteIndex(textPtr->sharedTextPtr->tree, textPtr, line, 0, &index);
	index.textPtr = nullptr;
	pick = 0;
    } else {
	const ZqTextIndex *parsed = ZqTextIndexFromObj(interp, textPtr, word);
	if (parsed == nullptr) {
	    return TCL_ERROR;
	}
	index = *parsed;
    }
    ZqTextSetTopIndex(textPtr, &index, pick);
    return TCL_OK;
}

/* The height of one page of scrolling. */
static int PageHeight(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int h = dInfoPtr->maxY - dInfoPtr->y;
    int c = textPtr->lineHeight;
    if (4 * c < h) {
	return h - 2 * c;
    }
    if (3 * h / 4 >= c) {
	return 3 * h / 4;
    }
    return std::min(c, h);
}

int ZqTextYviewCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc == 2) {
	SetYViewResult(interp, textPtr);
	return TCL_OK;
    }
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(objv[2], &length);
    if (word[0] == '-' && length >= 2 && std::strncmp(word, "-pickplace", length) == 0) {
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "lineNum|index");
	    return TCL_ERROR;
	}
	return PlaceWord(interp, textPtr, objv[3], -1);
    }
    if (objc == 3) {
	return PlaceWord(interp, textPtr, objv[2], 0);
    }
    double fraction = 0;
    int count = 0;
    UpdateDisplayInfo(textPtr);
    switch (ParseViewArgs(interp, textPtr, objc, objv, &fraction, &count)) {
    case VIEW_ERROR:
	return TCL_ERROR;
    case VIEW_MOVETO: {
	fraction = std::clamp(fraction, 0.0, 1.0);
	Tcl_WideInt total = ZqBTreeTotalPixels(textPtr->sharedTextPtr->tree, textPtr);
	ZqTextIndex index = FirstIndex(textPtr);
	int offset = 0;
	if (total > 0) {
	    Tcl_WideInt pixel = std::min(
		    static_cast<Tcl_WideInt>(static_cast<double>(total) * fraction + 0.5),
		    total - 1);
	    offset = ZqTextIndexAtPixel(textPtr, pixel, &index);
	}
	ZqTextSetTopIndex(textPtr, &index, offset);
	break;
    }
    case VIEW_PIXELS:
	ScrollByPixels(textPtr, count);
	break;
    case VIEW_PAGES:
	ScrollByPixels(textPtr, ZqSatMul(count, PageHeight(textPtr)));
	break;
    case VIEW_UNITS:
	ScrollByLines(textPtr, count);
	break;
    }
    return TCL_OK;
}

/* The box of the index's byte in its display line, in layout coordinates. */
static bool ByteBoxInLine(ZqText *textPtr, const ZqTextIndex &index, int *xPtr, int *widthPtr)
{
    ZqTextDLine *dlPtr = FindDisplayLine(textPtr, textPtr->dInfoPtr->dLinePtr, &index);
    if (dlPtr == nullptr || ZqTextIndexCompare(&dlPtr->index, &index) > 0) {
	return false;
    }
    Tcl_Size offset = ZqTextIndexByteDistance(textPtr, &dlPtr->index, &index);
    for (ZqTextDispChunk *c = dlPtr->chunkPtr; c; c = c->nextPtr) {
	if (offset < c->numBytes) {
	    int y, h;
	    c->bboxProc(textPtr, c, offset, dlPtr->y, dlPtr->height, dlPtr->baseline, xPtr, &y,
		    widthPtr, &h);
	    return true;
	}
	offset -= c->numBytes;
    }
    return false;
}

/*
 * Places the index of `see` in the view. Laying out the lines around it
 * queues the -create scripts of their embedded windows: they run, and the
 * index is placed again with their windows, until none is left to run.
 * They may destroy the widget (an error) or change its text (the index is
 * got again from its word).
 */
static int PlaceSeen(ZqText *textPtr, Tcl_Interp *interp, Tcl_Obj *word,
	const ZqTextIndex *parsed, ZqTextIndex *indexPtr)
{
    Tcl_Size round = ZqTextNewCreateRound(textPtr);
    ZqTextIndex asked = *parsed;
    for (;;) {
	*indexPtr = asked;
	if (ZqTextIsPastLastLine(textPtr, indexPtr)) {
	    ZqTextIndexBackChars(textPtr, indexPtr, 1, indexPtr, ZQ_COUNT_INDICES);
	}
	ZqTextSetTopIndex(textPtr, indexPtr, -1);
	UpdateDisplayInfo(textPtr);
	bool ran = false;
	ZqTextLeft left = ZqTextRunQueuedCreates(textPtr, round, &ran);
	if (left == ZqTextLeft::kGone) {
	    return ZqTextDestroyedError(interp);
	}
	if (!ran) {
	    return TCL_OK;
	}
	if (left == ZqTextLeft::kChanged) {
	    parsed = ZqTextIndexFromObj(interp, textPtr, word);
	    if (parsed == nullptr) {
		return TCL_ERROR;
	    }
	    asked = *parsed;
	}
    }
}

int ZqTextSeeCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "index");
	return TCL_ERROR;
    }
    const ZqTextIndex *parsed = ZqTextIndexFromObj(interp, textPtr, objv[2]);
    if (parsed == nullptr) {
	return TCL_ERROR;
    }
    ZqTextIndex index;
    if (PlaceSeen(textPtr, interp, objv[2], parsed, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    int w = dInfoPtr->maxX - dInfoPtr->x;
    int x, width;
    if (dInfoPtr->maxLength >= w && ByteBoxInLine(textPtr, index, &x, &width)) {
	int delta = x - dInfoPtr->curXPixelOffset;
	int overflow = delta >= 0 ? delta + width - w : delta;
	if (delta < 0 || overflow >= 1) {
	    if (std::abs(overflow) <= w / 3) {
		dInfoPtr->newXPixelOffset += overflow;
	    } else {
		dInfoPtr->newXPixelOffset = x - w / 2;
	    }
	}
    }
    MarkStale(textPtr, DINFO_STALE);
    return TCL_OK;
}

int ZqTextScanCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (objc != 5 && objc != 6) {
	Tcl_WrongNumArgs(interp, 2, objv, "mark x y");
	Tcl_AppendResult(interp, " or \"", Tcl_GetString(objv[0]),
		" scan dragto x y ?gain?\"", (char *)nullptr);
	return TCL_ERROR;
    }
    int x, y, gain = 10;
    if (Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &y) != TCL_OK
	    || (objc == 6 && Tcl_GetIntFromObj(interp, objv[5], &gain) != TCL_OK)) {
	return TCL_ERROR;
    }
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(objv[2], &length);
    if (word[0] == 'm' && std::strncmp(word, "mark", length) == 0) {
	dInfoPtr->scanMarkXPixel = dInfoPtr->newXPixelOffset;
	dInfoPtr->scanMarkX = x;
	dInfoPtr->scanMarkY = y;
	dInfoPtr->scanTotalYScroll = 0;
	return TCL_OK;
    }
    if (!(word[0] == 'd' && std::strncmp(word, "dragto", length) == 0)) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad scan option \"%s\": must be dragto or mark", word));
	Tcl_SetErrorCode(interp, "TCL", "LOOKUP", "INDEX", "scan option", word, (char *)nullptr);
	return TCL_ERROR;
    }
    int newOffset = ZqClampToInt(static_cast<long long>(gain)
		    * (static_cast<long long>(dInfoPtr->scanMarkX) - x)
	    + dInfoPtr->scanMarkXPixel);
    int limit = dInfoPtr->x + dInfoPtr->maxLength - dInfoPtr->maxX + 1;
    if (newOffset < 0) {
	newOffset = 0;
	dInfoPtr->scanMarkXPixel = 0;
	dInfoPtr->scanMarkX = x;
    } else if (newOffset > limit) {
	newOffset = limit;
	dInfoPtr->scanMarkXPixel = limit;
	dInfoPtr->scanMarkX = x;
    }
    dInfoPtr->newXPixelOffset = newOffset;
    int total = ZqClampToInt(static_cast<long long>(gain)
	    * (static_cast<long long>(dInfoPtr->scanMarkY) - y));
    if (total != dInfoPtr->scanTotalYScroll) {
	ZqTextIndex before = textPtr->topIndex;
	ScrollByPixels(textPtr, ZqClampToInt(static_cast<long long>(total) - dInfoPtr->scanTotalYScroll));
	if (ZqTextIndexCompare(&before, &textPtr->topIndex) == 0) {
	    dInfoPtr->scanMarkY = y;
	    dInfoPtr->scanTotalYScroll = 0;
	} else {
	    dInfoPtr->scanTotalYScroll = total;
	}
    }
    MarkStale(textPtr, DINFO_STALE);
    return TCL_OK;
}

/* --- Display lines and pixels -------------------------------------------------- */

/* The layout x of the byte offset within a display line. */
static int XInLine(ZqText *textPtr, ZqTextDLine *dlPtr, Tcl_Size offset)
{
    if (offset == 0) {
	return 0;
    }
    int right = 0;
    for (ZqTextDispChunk *c = dlPtr->chunkPtr; c; c = c->nextPtr) {
	if (offset < c->numBytes) {
	    int x, y, w, h;
	    c->bboxProc(textPtr, c, offset, 0, dlPtr->height, dlPtr->baseline, &x, &y, &w, &h);
	    return x;
	}
	offset -= c->numBytes;
	right = c->x + c->width;
    }
    return right;
}

/*
 * After the display line from start (bytes long, height tall) was laid out
 * and noted, on the way to the index: steps over the display lines of
 * plain text that follow, about as many as lie before the index when it
 * lies in the same logical line, as many as the stretch holds when it lies
 * in a later line of the group, and returns the start of the next display
 * line to lay out, the last remembered one at or before the index when the
 * steps passed it.
 */
static Tcl_Size StepTowards(ZqText *textPtr, const ZqTextIndex &start, Tcl_Size bytes, int height,
	const ZqTextIndex &index, ZqTextUniformRefusal *refusedPtr)
{
    Tcl_Size next = start.byteIndex + bytes;
    bool sameLine = index.linePtr == start.linePtr;
    Tcl_Size lines = sameLine ? 2 + 2 * (index.byteIndex - next) / std::max<Tcl_Size>(bytes, 1)
			      : TCL_SIZE_MAX;
    ZqTextMeasured stepped;
    if (ZqTextStepUniformLines(textPtr, &start, bytes, height, lines, refusedPtr, &stepped) <= 0) {
	return next;
    }
    return !sameLine || stepped.byte <= index.byteIndex ? stepped.byte
							: ZqTextNearestLineStart(textPtr, &index);
}

/*
 * Where to lay out from to find the display line of the index: the start
 * of its logical-line group, or a display line remembered of the group
 * nearer the index. The widget remembers the display lines of one logical
 * line, noted from its start on, only of the first line of a group, and
 * display-line starts found in one later line of that group: each one
 * remembered is where a display line of the group starts. Sets *donePtr
 * when the index starts a remembered display line.
 */
static ZqTextIndex LayoutStart(ZqText *textPtr, const ZqTextIndex &index, bool *donePtr)
{
    ZqTextIndex start = ZqTextGroupStart(textPtr, index);
    *donePtr = false;
    Tcl_Size last;
    if (start.linePtr == index.linePtr) {
	start.byteIndex = ZqTextNearestLineStart(textPtr, &index);
	*donePtr = start.byteIndex == index.byteIndex
		&& ZqTextRememberedLinesBefore(textPtr, &start) >= 0;
    } else if (ZqTextLaterStartAtOrBefore(textPtr, start.linePtr, &index, &last)) {
	start = index;
	start.byteIndex = last;
	*donePtr = last == index.byteIndex;
    } else if (ZqTextLastRememberedStart(textPtr, start.linePtr, &last)) {
	/* The index lies in a later line: every start remembered of the first one lies before it. */
	start.byteIndex = last;
    }
    return start;
}

void ZqTextDisplayLineBounds(ZqText *textPtr, ZqTextIndex *indexPtr, int end, int *xPtr)
{
    if (!end && ZqTextIsLineStart(textPtr, indexPtr)) {
	if (xPtr) {
	    *xPtr = 0;
	}
	return;
    }
    bool remembered;
    ZqTextIndex start = LayoutStart(textPtr, *indexPtr, &remembered);
    if (!end && xPtr == nullptr && remembered) {
	return;
    }
    /*
     * The display lines of the group's first line go on with its record,
     * those of the index's line when it is a later one are noted beside it.
     */
    ZqTextLine *firstLine = ZqTextGroupStart(textPtr, *indexPtr).linePtr;
    ZqTextDLine *dlPtr;
    ZqTextIndex next;
    ZqTextUniformRefusal refused;
    for (;;) {
	dlPtr = BuildDisplayLine(textPtr, &start);
	next = Advance(textPtr, start, dlPtr->byteCount);
	if (start.linePtr == indexPtr->linePtr) {
	    ZqTextNoteLaterStart(textPtr, firstLine, &start);
	}
	bool noted = start.linePtr == firstLine
		&& ZqTextNoteDisplayLine(textPtr, &start, &next, dlPtr->logicalLinesMerged,
			dlPtr->height);
	if (dlPtr->byteCount <= 0 || ZqTextIndexCompare(indexPtr, &next) < 0
		|| ZqTextIsPastLastLine(textPtr, &next)) {
	    break;
	}
	Tcl_Size bytes = dlPtr->byteCount;
	int height = dlPtr->height;
	ReleaseDisplayLines(textPtr, dlPtr, nullptr, ZQ_DLINE_TEMPORARY);
	if (noted) {
	    next.byteIndex = StepTowards(textPtr, start, bytes, height, *indexPtr, &refused);
	}
	start = next;
    }
    if (xPtr) {
	*xPtr = XInLine(textPtr, dlPtr, ZqTextIndexByteDistance(textPtr, &start, indexPtr));
    }
    if (end) {
	/* The last character, not its last byte: an index never falls inside one. */
	ZqTextIndexBackChars(textPtr, &next, 1, indexPtr, ZQ_COUNT_INDICES);
	if (ZqTextIndexCompare(indexPtr, &start) < 0) {
	    *indexPtr = start;
	}
    } else {
	*indexPtr = start;
    }
    ReleaseDisplayLines(textPtr, dlPtr, nullptr, ZQ_DLINE_TEMPORARY);
}

/*
 * The display lines of the group above the index are laid out as they are
 * now, while the group's stored height may not be measured yet (a long line
 * is measured in rounds, an edit waits for the next round): the answer is
 * kept inside the group, as the view's is, so that no index lies below the
 * end of the text or past the start of the next group.
 */
Tcl_WideInt ZqTextPixelsAbove(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    if (ZqTextIsPastLastLine(textPtr, indexPtr)) {
	/* Past the last line lies the whole text, also when its last newline
	 * is elided and joins the line after it to the last display line. */
	return ZqBTreePixelsTo(textPtr, indexPtr->linePtr);
    }
    ZqTextIndex index = *indexPtr;
    ZqTextDisplayLineBounds(textPtr, &index, 0, nullptr);
    if (ZqTextIsLineStart(textPtr, &index)) {
	return ZqBTreePixelsTo(textPtr, index.linePtr);
    }
    ZqTextIndex groupStart = ZqTextGroupStart(textPtr, index);
    Tcl_WideInt above = 0;
    if (groupStart.linePtr != index.linePtr || !ZqTextHeightAbove(textPtr, &index, &above)) {
	above = 0;
	for (const LineStart &line : LinesBetween(textPtr, groupStart, index)) {
	    above += line.height;
	}
    }
    Tcl_WideInt stored = groupStart.linePtr->pixels[textPtr->pixelReference].height;
    return ZqBTreePixelsTo(textPtr, groupStart.linePtr) + std::clamp<Tcl_WideInt>(above, 0, stored);
}

int ZqTextWalkDownPixels(ZqText *textPtr, ZqTextIndex *indexPtr, int pixels)
{
    while (pixels > 0 && !ZqTextIsPastLastLine(textPtr, indexPtr)) {
	LineFacts facts = MeasureLine(textPtr, *indexPtr);
	if (facts.height > pixels || facts.bytes <= 0) {
	    break;
	}
	ZqTextIndex next = Advance(textPtr, *indexPtr, facts.bytes);
	if (ZqTextIsPastLastLine(textPtr, &next)) {
	    break;
	}
	*indexPtr = next;
	pixels -= facts.height;
    }
    return pixels;
}

/* The index under window x in the display line. */
static void IndexAtLineX(ZqText *textPtr, ZqTextDLine *dlPtr, int x, ZqTextIndex *indexPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    *indexPtr = dlPtr->index;
    int lx = x - dInfoPtr->x + dInfoPtr->curXPixelOffset;
    ZqTextDispChunk *c = dlPtr->chunkPtr;
    if (c == nullptr || lx <= 0) {
	return;
    }
    /*
     * Chunks that stay inside the current logical line move the index by
     * plain addition: advancing through the B-tree would sum the line's
     * segments once per chunk, quadratic in a long line.
     */
    Tcl_Size lineBytes = ZqTextLineBytes(indexPtr->linePtr);
    while (lx >= c->x + c->width) {
	ZqTextIndex next = *indexPtr;
	if (c->nextPtr != nullptr && next.byteIndex + c->numBytes < lineBytes) {
	    next.byteIndex += c->numBytes;
	} else {
	    next = Advance(textPtr, *indexPtr, c->numBytes);
	    lineBytes = ZqTextLineBytes(next.linePtr);
	}
	if (c->nextPtr == nullptr || ZqTextIsPastLastLine(textPtr, &next)) {
	    ZqTextIndexBackChars(textPtr, &next, 1, indexPtr, ZQ_COUNT_INDICES);
	    return;
	}
	*indexPtr = next;
	c = c->nextPtr;
    }
    ZqTextDispChunk *shown = ZqTextVisualChunkAt(c, lx);
    if (shown != c) {
	/* Drawing put the character under x in another chunk of the run. */
	Tcl_Size before = 0;
	for (c = dlPtr->chunkPtr; c != shown; c = c->nextPtr) {
	    before += c->numBytes;
	}
	*indexPtr = Advance(textPtr, dlPtr->index, before);
    }
    if (c->numBytes >= 2 && c->measureProc != nullptr) {
	*indexPtr = Advance(textPtr, *indexPtr, c->measureProc(c, lx));
    }
}

void ZqTextPixelToIndex(ZqText *textPtr, int x, int y, ZqTextIndex *indexPtr, int *nearest)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    int dummy;
    int &near = nearest ? *nearest : dummy;
    near = 0;
    UpdateDisplayInfo(textPtr);
    if (dInfoPtr->dLinePtr == nullptr) {
	*indexPtr = textPtr->topIndex;
	near = 1;
	return;
    }
    if (y < dInfoPtr->y) {
	y = dInfoPtr->y;
	x = dInfoPtr->x;
	near = 1;
    }
    if (x >= dInfoPtr->maxX) {
	x = dInfoPtr->maxX - 1;
	near = 1;
    }
    if (x < dInfoPtr->x) {
	x = dInfoPtr->x;
	near = 1;
    }
    ZqTextDLine *dlPtr = dInfoPtr->dLinePtr;
    while (dlPtr != nullptr && y >= dlPtr->y + dlPtr->height) {
	dlPtr = dlPtr->nextPtr;
    }
    if (dlPtr == nullptr) {
	for (ZqTextDLine *p = dInfoPtr->dLinePtr; p; p = p->nextPtr) {
	    if (p->chunkPtr != nullptr) {
		dlPtr = p;
	    }
	}
	if (dlPtr == nullptr) {
	    *indexPtr = textPtr->topIndex;
	    near = 1;
	    return;
	}
	x = dInfoPtr->maxX - 1;
	near = 1;
    }
    IndexAtLineX(textPtr, dlPtr, x, indexPtr);
}

void ZqTextIndexAtX(ZqText *textPtr, int x, ZqTextIndex *indexPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    ZqTextDLine *dlPtr = BuildDisplayLine(textPtr, indexPtr);
    IndexAtLineX(textPtr, dlPtr, x + dInfoPtr->x - dInfoPtr->curXPixelOffset, indexPtr);
    ReleaseDisplayLines(textPtr, dlPtr, nullptr, ZQ_DLINE_TEMPORARY);
}

int ZqTextCharBbox(ZqText *textPtr, const ZqTextIndex *indexPtr, int *xPtr, int *yPtr,
	int *widthPtr, int *heightPtr, int *charWidthPtr, int *cursorWidthPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    UpdateDisplayInfo(textPtr);
    ZqTextDLine *dlPtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, indexPtr);
    if (dlPtr == nullptr || ZqTextIndexCompare(&dlPtr->index, indexPtr) > 0) {
	return -1;
    }
    Tcl_Size offset = ZqTextIndexByteDistance(textPtr, &dlPtr->index, indexPtr);
    ZqTextDispChunk *c = dlPtr->chunkPtr;
    while (c != nullptr && offset >= c->numBytes) {
	offset -= c->numBytes;
	c = c->nextPtr;
    }
    if (c == nullptr) {
	return -1;
    }
    int x, y, w, h;
    c->bboxProc(textPtr, c, offset, dlPtr->y + dlPtr->spaceAbove,
	    dlPtr->height - dlPtr->spaceAbove - dlPtr->spaceBelow,
	    dlPtr->baseline - dlPtr->spaceAbove, &x, &y, &w, &h);
    bool endsLine = c->nextPtr == nullptr && offset == c->numBytes - 1
	    && ZqTextBoxEndsLineText(c, x, w);
    x += dInfoPtr->x - dInfoPtr->curXPixelOffset;
    int charWidth;
    if (endsLine) {
	x = std::min(x, dInfoPtr->maxX);
	w = dInfoPtr->maxX - x;
	charWidth = std::min(dInfoPtr->maxX - x, textPtr->charWidth);
    } else {
	charWidth = w;
    }
    if (x + w <= dInfoPtr->x || x >= dInfoPtr->maxX || y >= dInfoPtr->maxY) {
	return -1;
    }
    w = std::min(w, dInfoPtr->maxX - x);
    h = std::min(h, dInfoPtr->maxY - y);
    *xPtr = x;
    *yPtr = y;
    *widthPtr = w;
    *heightPtr = h;
    if (charWidthPtr) {
	*charWidthPtr = charWidth;
    }
    if (cursorWidthPtr) {
	*cursorWidthPtr = charWidth;
	Tcl_Size segOffset;
	ZqTextSegment *segPtr = ZqTextIndexSegment(indexPtr, &segOffset);
	if (ZqTextIsCharChunk(c) && segPtr != nullptr && segPtr->typePtr == &zqTextCharType
		&& ZqSegChars(segPtr)[segOffset] == '\t') {
	    *cursorWidthPtr = Zq_TextWidth(c->stylePtr->sValuePtr->tkfont, " ", 1);
	}
    }
    return 0;
}

int ZqTextDisplayLineInfo(ZqText *textPtr, const ZqTextIndex *indexPtr, int *xPtr, int *yPtr,
	int *widthPtr, int *heightPtr, int *basePtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    UpdateDisplayInfo(textPtr);
    ZqTextDLine *dlPtr = FindDisplayLine(textPtr, dInfoPtr->dLinePtr, indexPtr);
    if (dlPtr == nullptr || ZqTextIndexCompare(&dlPtr->index, indexPtr) > 0) {
	return 0;
    }
    int chunkX = dlPtr->chunkPtr ? dlPtr->chunkPtr->x : 0;
    *xPtr = dInfoPtr->x + chunkX - dInfoPtr->curXPixelOffset;
    *widthPtr = dlPtr->length - chunkX;
    *yPtr = dlPtr->y;
    *heightPtr = std::min(dlPtr->height, dInfoPtr->maxY - dlPtr->y);
    *basePtr = dlPtr->baseline;
    return 1;
}
