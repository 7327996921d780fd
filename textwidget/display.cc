/*
 * display.cc --
 *
 *	Display lines and styles of a text widget: the per-widget display
 *	information, the shared styles computed from the tags at a position,
 *	and the layout of one display line from the segments of the B-tree.
 *
 * Sections: helpers; styles; display information; elided chunks; the
 * layout of a display line (whole-line elision, the chunk walk, breaking,
 * justification and height); long unwrapped lines laid out in part;
 * releasing lines.
 */

#include "display_internal.h"
#include "index_util.h"
#include "seg_map.h"
#include "../core/errors.h"
#include "../core/idle_queue.h"
#include "../core/int_limits.h"
#include "../core/script_guard.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

int zqTextDebug = 0;

/* --- Helpers ------------------------------------------------------------------ */

int ZqTextPixelsOf(ZqText *textPtr, Tcl_Obj *objPtr)
{
    int pixels = 0;
    if (objPtr == nullptr || textPtr->win == nullptr) {
	return 0;
    }
    if (Zq_GetPixelsFromObj(nullptr, textPtr->win, objPtr, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqTextBoundPixels(pixels);
}

void ZqTextDebugAppend(ZqText *textPtr, const char *varName, const char *element)
{
    if (!zqTextDebug || textPtr->interp == nullptr || (textPtr->flags & ZQ_TEXT_DESTROYED)) {
	return;
    }
    if (textPtr->debugPending == nullptr) {
	textPtr->debugPending = Tcl_NewListObj(0, nullptr);
	Tcl_IncrRefCount(textPtr->debugPending);
    }
    Tcl_ListObjAppendElement(nullptr, textPtr->debugPending, Tcl_NewStringObj(varName, -1));
    Tcl_ListObjAppendElement(nullptr, textPtr->debugPending, Tcl_NewStringObj(element, -1));
}

/* Whether the widget has not been destroyed. */
static bool TextAlive(const ZqText *textPtr)
{
    return textPtr->win != nullptr && !(textPtr->flags & ZQ_TEXT_DESTROYED);
}

ZqTextWatch::ZqTextWatch(ZqText *textPtr)
    : textPtr_(textPtr), treeEpoch_(0), sharedEpoch_(0)
{
    if (TextAlive(textPtr)) {
	treeEpoch_ = ZqBTreeEpoch(textPtr->sharedTextPtr->tree);
	sharedEpoch_ = textPtr->sharedTextPtr->stateEpoch;
    }
}

ZqTextLeft ZqTextWatch::Left() const
{
    /* A destroyed widget's shared text may be freed: the flags are read first. */
    if (!TextAlive(textPtr_) || Tcl_InterpDeleted(textPtr_->interp)) {
	return ZqTextLeft::kGone;
    }
    ZqSharedText *shared = textPtr_->sharedTextPtr;
    if (ZqBTreeEpoch(shared->tree) != treeEpoch_ || shared->stateEpoch != sharedEpoch_) {
	return ZqTextLeft::kChanged;
    }
    return ZqTextLeft::kIntact;
}

int ZqTextDestroyedError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQ", "TEXT", "DESTROYED"}, "widget has been destroyed");
    return TCL_ERROR;
}

bool ZqTextDebugFlush(ZqText *textPtr)
{
    if (textPtr->debugPending == nullptr) {
	return TextAlive(textPtr);
    }
    /* Writes queued while the traces run go to a new queue. */
    ZqObjRef pending(textPtr->debugPending);
    Tcl_DecrRefCount(textPtr->debugPending);
    textPtr->debugPending = nullptr;
    TextHold(textPtr);
    bool alive = TextAlive(textPtr);
    {
	ZqScriptGuard guard(textPtr->interp, textPtr->win);
	guard.KeepResult();
	Tcl_Size count = 0;
	Tcl_Obj **words = nullptr;
	Tcl_ListObjGetElements(nullptr, pending.get(), &count, &words);
	for (Tcl_Size i = 0; alive && i + 1 < count; i += 2) {
	    guard.SetVar(words[i], nullptr, words[i + 1],
		    TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
	    alive = guard.Alive() && TextAlive(textPtr);
	}
    }
    return TextRelease(textPtr) > 0 && alive;
}

void ZqTextDebugAppendIndex(ZqText *textPtr, const char *varName,
	const ZqTextIndex *indexPtr)
{
    if (!zqTextDebug) {
	return;
    }
    char buffer[64];
    ZqTextPrintIndex(textPtr, indexPtr, buffer);
    ZqTextDebugAppend(textPtr, varName, buffer);
}

/* The number of bytes of a line. */
static bool WholeLineElided(ZqText *textPtr, const ZqTextIndex *lineStartPtr, Tcl_Size *bytesPtr);

bool ZqTextIsLineStart(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    return ZqTextIsLineStartAfter(textPtr, indexPtr, nullptr, false);
}

bool ZqTextIsLineStartAfter(ZqText *textPtr, const ZqTextIndex *indexPtr,
	const ZqTextLine *knownPtr, bool knownStarts)
{
    if (indexPtr->byteIndex != 0) {
	return false;
    }
    /*
     * Walks back while the newline before is elided: the line still starts a
     * display line when the previous line is a display line of its own, elided
     * from its first byte to its newline (a loop, not a call per such line, as
     * any number of them may lie before).
     */
    ZqTextLine *linePtr = indexPtr->linePtr;
    for (;;) {
	ZqTextLine *prevPtr = ZqBTreePreviousLine(textPtr, linePtr);
	if (prevPtr == nullptr) {
	    return true;
	}
	ZqTextIndex prev = *indexPtr;
	prev.linePtr = prevPtr;
	prev.byteIndex = ZqTextLineBytes(prevPtr) - 1;
	if (!ZqTextIndexElided(textPtr, &prev, nullptr)) {
	    return true;
	}
	prev.byteIndex = 0;
	Tcl_Size bytes;
	if (!WholeLineElided(textPtr, &prev, &bytes)) {
	    return false;
	}
	if (prevPtr == knownPtr) {
	    return knownStarts;
	}
	linePtr = prevPtr;
    }
}

ZqTextIndex ZqTextGroupStart(ZqText *textPtr, ZqTextIndex index)
{
    index.byteIndex = 0;
    while (!ZqTextIsLineStart(textPtr, &index)) {
	ZqTextLine *prevPtr = ZqBTreePreviousLine(textPtr, index.linePtr);
	if (prevPtr == nullptr) {
	    break;
	}
	index.linePtr = prevPtr;
    }
    return index;
}

ZqTextIndex ZqTextGroupStartBefore(ZqText *textPtr, const ZqTextIndex &lineStart)
{
    ZqTextIndex prev = lineStart;
    prev.linePtr = ZqBTreePreviousLine(textPtr, lineStart.linePtr);
    if (prev.linePtr == nullptr) {
	return prev;
    }
    prev.byteIndex = ZqTextLineBytes(prev.linePtr) - 1;
    bool joined = ZqTextIndexElided(textPtr, &prev, nullptr);
    prev.byteIndex = 0;
    Tcl_Size bytes;
    if (joined && WholeLineElided(textPtr, &prev, &bytes)) {
	/* lineStart starts a display line only as this line does. */
	return prev;
    }
    return ZqTextGroupStart(textPtr, prev);
}

bool ZqTextIsPastLastLine(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    return ZqBTreeLinesTo(textPtr, indexPtr->linePtr)
	    >= ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
}

/* --- Styles ------------------------------------------------------------------- */

/* Priority of the tag that last set each attribute of a style. */
struct StylePriorities {
    Tcl_Size border = -1, borderWidth = -1, relief = -1, bgStipple = -1;
    Tcl_Size fg = -1, font = -1, fgStipple = -1, justify = -1;
    Tcl_Size lMargin1 = -1, lMargin2 = -1, lMarginColor = -1, offset = -1;
    Tcl_Size overstrike = -1, rMargin = -1, rMarginColor = -1;
    Tcl_Size spacing1 = -1, spacing2 = -1, spacing3 = -1, tabs = -1;
    Tcl_Size tabStyle = -1, underline = -1, elide = -1, wrap = -1, locale = -1;
};

static bool LocaleSet(const ZqLocaleCode &code)
{
    return code.bytes[0] != 0;
}

/* The widget's own values: the base every tag overrides. */
static void FillWidgetValues(ZqText *textPtr, ZqTextStyleValues *sv)
{
    sv->relief = 0; /* flat */
    sv->fgColor = textPtr->fgColor;
    sv->underlineColor = textPtr->fgColor;
    sv->overstrikeColor = textPtr->fgColor;
    sv->tkfont = textPtr->tkfont;
    sv->spacing1 = ZqTextPixelsOf(textPtr, textPtr->spacing1Obj);
    sv->spacing2 = ZqTextPixelsOf(textPtr, textPtr->spacing2Obj);
    sv->spacing3 = ZqTextPixelsOf(textPtr, textPtr->spacing3Obj);
    sv->tabArrayPtr = textPtr->tabArrayPtr;
    sv->tabStyle = textPtr->tabStyle;
    sv->wrapMode = textPtr->wrapMode;
    if (LocaleSet(textPtr->locale)) {
	sv->locale = textPtr->locale;
    }
}

/* Sets field to value when the tag's priority beats the recorded one. */
template <typename T>
static inline bool Take(Tcl_Size prio, Tcl_Size &slot, T &field, const T &value)
{
    if (prio <= slot) {
	return false;
    }
    slot = prio;
    field = value;
    return true;
}

/* Merges one tag's options into the style values. */
static void ApplyTag(ZqText *textPtr, ZqTextTag *tagPtr, bool selected,
	ZqTextStyleValues *sv, StylePriorities *p)
{
    Tcl_Size prio = tagPtr->priority;
    Zq_3DBorder border = tagPtr->border;
    ZqColor *fg = tagPtr->fgColor;
    if (tagPtr == textPtr->selTagPtr && !(textPtr->flags & ZQ_TEXT_GOT_FOCUS)) {
	if (textPtr->inactiveSelBorder == nullptr) {
	    return;
	}
	border = textPtr->inactiveSelBorder;
    }
    if (selected && tagPtr->selBorder != nullptr) {
	border = tagPtr->selBorder;
    }
    if (selected && tagPtr->selFgColor != nullptr) {
	fg = tagPtr->selFgColor;
    }
    if (border != nullptr) {
	Take(prio, p->border, sv->border, border);
    }
    if (tagPtr->borderWidthObj != nullptr && Tcl_GetString(tagPtr->borderWidthObj)[0] != '\0') {
	Take(prio, p->borderWidth, sv->borderWidth, ZqTextPixelsOf(textPtr, tagPtr->borderWidthObj));
    }
    if (tagPtr->relief >= 0 && Take(prio, p->relief, sv->relief, tagPtr->relief)
	    && sv->border == nullptr) {
	sv->border = textPtr->border;
    }
    if (tagPtr->bgStipple != None) {
	Take(prio, p->bgStipple, sv->bgStipple, tagPtr->bgStipple);
    }
    if (fg != nullptr) {
	Take(prio, p->fg, sv->fgColor, fg);
    }
    if (tagPtr->tkfont != nullptr) {
	Take(prio, p->font, sv->tkfont, tagPtr->tkfont);
    }
    if (tagPtr->fgStipple != None) {
	Take(prio, p->fgStipple, sv->fgStipple, tagPtr->fgStipple);
    }
    if (tagPtr->justify >= 0) {
	Take(prio, p->justify, sv->justify, tagPtr->justify);
    }
    if (tagPtr->lMargin1Obj != nullptr) {
	Take(prio, p->lMargin1, sv->lMargin1, ZqTextPixelsOf(textPtr, tagPtr->lMargin1Obj));
    }
    if (tagPtr->lMargin2Obj != nullptr) {
	Take(prio, p->lMargin2, sv->lMargin2, ZqTextPixelsOf(textPtr, tagPtr->lMargin2Obj));
    }
    if (tagPtr->lMarginColor != nullptr) {
	Take(prio, p->lMarginColor, sv->lMarginColor, tagPtr->lMarginColor);
    }
    if (tagPtr->offsetObj != nullptr) {
	Take(prio, p->offset, sv->offset, ZqTextPixelsOf(textPtr, tagPtr->offsetObj));
    }
    if (tagPtr->overstrike >= 0 && Take(prio, p->overstrike, sv->overstrike, tagPtr->overstrike ? 1 : 0)) {
	if (tagPtr->overstrikeColor != nullptr) {
	    sv->overstrikeColor = tagPtr->overstrikeColor;
	} else if (fg != nullptr) {
	    sv->overstrikeColor = fg;
	}
    }
    if (tagPtr->rMarginObj != nullptr) {
	Take(prio, p->rMargin, sv->rMargin, ZqTextPixelsOf(textPtr, tagPtr->rMarginObj));
    }
    if (tagPtr->rMarginColor != nullptr) {
	Take(prio, p->rMarginColor, sv->rMarginColor, tagPtr->rMarginColor);
    }
    if (tagPtr->spacing1Obj != nullptr) {
	Take(prio, p->spacing1, sv->spacing1, ZqTextPixelsOf(textPtr, tagPtr->spacing1Obj));
    }
    if (tagPtr->spacing2Obj != nullptr) {
	Take(prio, p->spacing2, sv->spacing2, ZqTextPixelsOf(textPtr, tagPtr->spacing2Obj));
    }
    if (tagPtr->spacing3Obj != nullptr) {
	Take(prio, p->spacing3, sv->spacing3, ZqTextPixelsOf(textPtr, tagPtr->spacing3Obj));
    }
    if (tagPtr->tabStringPtr != nullptr) {
	Take(prio, p->tabs, sv->tabArrayPtr, tagPtr->tabArrayPtr);
    }
    if (tagPtr->tabStyle >= 0) {
	Take(prio, p->tabStyle, sv->tabStyle, tagPtr->tabStyle);
    }
    if (tagPtr->underline >= 0 && Take(prio, p->underline, sv->underline, tagPtr->underline ? 1 : 0)) {
	if (tagPtr->underlineColor != nullptr) {
	    sv->underlineColor = tagPtr->underlineColor;
	} else if (fg != nullptr) {
	    sv->underlineColor = fg;
	}
    }
    if (tagPtr->elide >= 0) {
	Take(prio, p->elide, sv->elide, tagPtr->elide ? 1 : 0);
    }
    if (tagPtr->wrapMode >= 0) {
	Take(prio, p->wrap, sv->wrapMode, tagPtr->wrapMode);
    }
    if (LocaleSet(tagPtr->locale)) {
	Take(prio, p->locale, sv->locale, tagPtr->locale);
    }
}

static unsigned long Pixel(ZqColor *colorPtr)
{
    return colorPtr->color.pixel;
}

/* Makes the four graphics contexts of a new style. */
static void MakeStyleGCs(ZqText *textPtr, ZqTextStyle *stylePtr)
{
    const ZqTextStyleValues *sv = stylePtr->sValuePtr;
    XGCValues gcValues;
    unsigned long mask;
    if (sv->border != nullptr) {
	gcValues.foreground = Pixel(Zq_3DBorderColor(sv->border));
	mask = GCForeground;
	if (sv->bgStipple != None) {
	    gcValues.stipple = sv->bgStipple;
	    gcValues.fill_style = FillStippled;
	    mask |= GCStipple | GCFillStyle;
	}
	stylePtr->bgGC = Zq_GetGC(textPtr->win, mask, &gcValues);
    }
    mask = GCFont;
    gcValues.font = sv->tkfont ? Zq_FontId(sv->tkfont) : None;
    if (sv->fgColor != nullptr) {
	gcValues.foreground = Pixel(sv->fgColor);
	mask |= GCForeground;
    }
    if (sv->fgStipple != None) {
	gcValues.stipple = sv->fgStipple;
	gcValues.fill_style = FillStippled;
	mask |= GCStipple | GCFillStyle;
    }
    stylePtr->fgGC = Zq_GetGC(textPtr->win, mask, &gcValues);
    ZqColor *ul = sv->underlineColor ? sv->underlineColor : sv->fgColor;
    ZqColor *ov = sv->overstrikeColor ? sv->overstrikeColor : sv->fgColor;
    mask = 0;
    if (ul != nullptr) {
	gcValues.foreground = Pixel(ul);
	mask = GCForeground;
    }
    stylePtr->ulGC = Zq_GetGC(textPtr->win, mask, &gcValues);
    mask = 0;
    if (ov != nullptr) {
	gcValues.foreground = Pixel(ov);
	mask = GCForeground;
    }
    stylePtr->ovGC = Zq_GetGC(textPtr->win, mask, &gcValues);
}

static ZqTextStyle *StyleOfTags(ZqText *textPtr, ZqTextTag *const *tags, Tcl_Size numTags);

ZqTextStyle *ZqTextGetStyle(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    Tcl_Size numTags = 0;
    ZqTextTag **tags = ZqBTreeTagsAt(indexPtr, textPtr, &numTags);
    ZqTextStyle *stylePtr = StyleOfTags(textPtr, tags, numTags);
    if (tags != nullptr) {
	Tcl_Free(tags);
    }
    return stylePtr;
}

/* The shared style of a character carrying these tags (in any order). */
static ZqTextStyle *StyleOfTags(ZqText *textPtr, ZqTextTag *const *tags, Tcl_Size numTags)
{
    ZqTextStyleValues values;
    std::memset(&values, 0, sizeof(values));
    FillWidgetValues(textPtr, &values);

    bool selected = false;
    for (Tcl_Size i = 0; i < numTags; i++) {
	if (tags[i] == textPtr->selTagPtr) {
	    selected = true;
	}
    }
    StylePriorities prios;
    for (Tcl_Size i = 0; i < numTags; i++) {
	ApplyTag(textPtr, tags[i], selected, &values, &prios);
    }

    int isNew = 0;
    Tcl_HashEntry *hPtr = Tcl_CreateHashEntry(&textPtr->dInfoPtr->styleTable,
	    reinterpret_cast<const char *>(&values), &isNew);
    if (!isNew) {
	auto *stylePtr = static_cast<ZqTextStyle *>(Tcl_GetHashValue(hPtr));
	stylePtr->refCount++;
	return stylePtr;
    }
    auto *stylePtr = static_cast<ZqTextStyle *>(Tcl_Alloc(sizeof(ZqTextStyle)));
    std::memset(stylePtr, 0, sizeof(*stylePtr));
    stylePtr->refCount = 1;
    stylePtr->sValuePtr = reinterpret_cast<ZqTextStyleValues *>(
	    Tcl_GetHashKey(&textPtr->dInfoPtr->styleTable, hPtr));
    stylePtr->hPtr = hPtr;
    MakeStyleGCs(textPtr, stylePtr);
    Tcl_SetHashValue(hPtr, stylePtr);
    return stylePtr;
}

void ReleaseStyle(ZqText *textPtr, ZqTextStyle *stylePtr)
{
    if (--stylePtr->refCount > 0) {
	return;
    }
    for (GC gc : {stylePtr->bgGC, stylePtr->fgGC, stylePtr->ulGC, stylePtr->ovGC}) {
	if (gc != nullptr) {
	    Zq_FreeGC(textPtr->display, gc);
	}
    }
    Tcl_DeleteHashEntry(stylePtr->hPtr);
    Tcl_Free(stylePtr);
}

/* --- Display information ------------------------------------------------------ */

static GC ExposureGC(ZqText *textPtr, Bool exposures)
{
    XGCValues gcValues;
    gcValues.graphics_exposures = exposures;
    return Zq_GetGC(textPtr->win, GCGraphicsExposures, &gcValues);
}

void ZqTextCreateDInfo(ZqText *textPtr)
{
    auto *dInfoPtr = static_cast<ZqTextDInfo *>(Tcl_Alloc(sizeof(ZqTextDInfo)));
    std::memset(dInfoPtr, 0, sizeof(*dInfoPtr));
    Tcl_InitHashTable(&dInfoPtr->styleTable, ZQ_TEXT_STYLE_WORDS);
    textPtr->dInfoPtr = dInfoPtr;
    dInfoPtr->copyGC = ExposureGC(textPtr, False);
    dInfoPtr->scrollGC = ExposureGC(textPtr, True);
    dInfoPtr->xScrollFirst = dInfoPtr->xScrollLast = -1;
    dInfoPtr->yScrollFirst = dInfoPtr->yScrollLast = -1;
    dInfoPtr->lineMetricUpdateEpoch = 1;
    dInfoPtr->currentMetricUpdateLine = -1;
    dInfoPtr->lastMetricUpdateLine = -1;
    dInfoPtr->metricEpoch = -1;
}

void ZqTextFreeDInfo(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    ReleaseDisplayLines(textPtr, dInfoPtr->dLinePtr, nullptr, ZQ_DLINE_UNLINK);
    ZqTextFreeKeptLines(textPtr);
    dInfoPtr->dLinesReleased++;
    Tcl_DeleteHashTable(&dInfoPtr->styleTable);
    ZqTextFreeLineStarts(dInfoPtr);
    ZqTextFreeWideLine(dInfoPtr);
    if (dInfoPtr->copyGC != nullptr) {
	Zq_FreeGC(textPtr->display, dInfoPtr->copyGC);
    }
    if (dInfoPtr->scrollGC != nullptr) {
	Zq_FreeGC(textPtr->display, dInfoPtr->scrollGC);
    }
    if (dInfoPtr->flags & DINFO_REDRAW_QUEUED) {
	ZqCancelIdleCall(RedisplayText, textPtr);
    }
    textPtr->dInfoPtr = nullptr;
    /* Each timer held a reference on the widget; give it back. */
    if (dInfoPtr->lineUpdateTimer != nullptr) {
	Tcl_DeleteTimerHandler(dInfoPtr->lineUpdateTimer);
	TextRelease(textPtr);
    }
    if (dInfoPtr->scrollbarTimer != nullptr) {
	Tcl_DeleteTimerHandler(dInfoPtr->scrollbarTimer);
	TextRelease(textPtr);
    }
    Tcl_Free(dInfoPtr);
}

/* --- Elided chunks ------------------------------------------------------------ */

static Tcl_Size ElidedChunkPoint(ZqTextDispChunk *, int)
{
    return 0;
}

static void ElidedChunkBox(ZqText *, ZqTextDispChunk *chunkPtr, Tcl_Size, int y,
	int, int, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
{
    *xPtr = chunkPtr->x;
    *yPtr = y;
    *widthPtr = *heightPtr = 0;
}

/* Turns a freshly styled chunk into an elided chunk over the rest of the segment. */
static void MakeElidedChunk(ZqTextDispChunk *chunkPtr, Tcl_Size bytes)
{
    chunkPtr->displayProc = nullptr;
    chunkPtr->undisplayProc = nullptr;
    chunkPtr->measureProc = ElidedChunkPoint;
    chunkPtr->bboxProc = ElidedChunkBox;
    chunkPtr->numBytes = bytes;
    chunkPtr->breakIndex = bytes;
    chunkPtr->minAscent = chunkPtr->minDescent = chunkPtr->minHeight = 0;
    chunkPtr->width = 0;
    chunkPtr->clientData = nullptr;
}

static void FreeChunk(ZqText *textPtr, ZqTextDispChunk *chunkPtr)
{
    if (chunkPtr->undisplayProc != nullptr) {
	chunkPtr->undisplayProc(textPtr, chunkPtr);
    }
    if (chunkPtr->stylePtr != nullptr) {
	ReleaseStyle(textPtr, chunkPtr->stylePtr);
    }
    Tcl_Free(chunkPtr);
}

/* Frees a list of chunks from the first on. */
static void FreeChunks(ZqText *textPtr, ZqTextDispChunk *chunkPtr)
{
    while (chunkPtr != nullptr) {
	ZqTextDispChunk *nextPtr = chunkPtr->nextPtr;
	FreeChunk(textPtr, chunkPtr);
	chunkPtr = nextPtr;
    }
}

/* --- Layout of one display line ----------------------------------------------- */

/* Whether the segment is a toggle of a tag that has an -elide setting. */
static ZqTextTag *ElideToggleTag(const ZqTextSegment *segPtr)
{
    if (segPtr->typePtr != &zqTextToggleOnType && segPtr->typePtr != &zqTextToggleOffType) {
	return nullptr;
    }
    ZqTextTag *tagPtr = segPtr->body.toggle.tagPtr;
    return tagPtr->elide >= 0 ? tagPtr : nullptr;
}

/*
 * The priority walk of whole-line elision: a toggle of a tag that sets
 * -elide is counted; an on-toggle at or above the deciding priority
 * decides, an off-toggle of the deciding priority hands the decision to
 * the highest lower priority whose tag is on (down to priority 0).
 */
static void ElideWalkToggle(ZqTextElideState *st, const ZqTextSegment *segPtr)
{
    ZqTextTag *tagPtr = ElideToggleTag(segPtr);
    if (tagPtr == nullptr) {
	return;
    }
    Tcl_Size prio = tagPtr->priority;
    if (prio >= st->numTags) {
	return;
    }
    st->tagCnts[prio]++;
    if (st->tagCnts[prio] & 1) {
	st->tagPtrs[prio] = tagPtr;
    }
    if (prio < st->elidePriority) {
	return;
    }
    if (segPtr->typePtr == &zqTextToggleOnType) {
	st->elidePriority = prio;
	st->elide = tagPtr->elide > 0;
	return;
    }
    if (prio != st->elidePriority) {
	Tcl_Panic("Bad tag priority being toggled off");
    }
    st->elidePriority = -1;
    st->elide = 0;
    for (Tcl_Size p = prio - 1; p >= 0; p--) {
	if (st->tagCnts[p] & 1) {
	    st->elidePriority = p;
	    st->elide = st->tagPtrs[p]->elide > 0;
	    break;
	}
    }
}

/*
 * Whether the logical line is elided from byte 0 through its newline (the
 * priority walk of whole-line elision); its byte count goes to *bytesPtr.
 */
static bool WholeLineElided(ZqText *textPtr, const ZqTextIndex *lineStartPtr, Tcl_Size *bytesPtr)
{
    if (textPtr->sharedTextPtr->elideTags == 0) {
	return false;
    }
    ZqTextElideState state;
    if (!ZqTextIndexElided(textPtr, lineStartPtr, &state)) {
	ZqTextFreeElideState(&state);
	return false;
    }
    Tcl_Size bytes = 0;
    const ZqTextSegment *segPtr = state.segPtr;
    for (; segPtr != nullptr; segPtr = segPtr->nextPtr) {
	if (segPtr->size > 0) {
	    if (!state.elide) {
		break;
	    }
	    bytes += segPtr->size;
	} else {
	    ElideWalkToggle(&state, segPtr);
	}
    }
    ZqTextFreeElideState(&state);
    *bytesPtr = bytes;
    return segPtr == nullptr;
}

/*
 * Step 2 of the layout: when the rest of the logical line from byte 0 is
 * elided, the display line covers it with no height. Returns whether it
 * did.
 */
static bool LayoutElidedLine(ZqText *textPtr, ZqTextDLine *dlPtr)
{
    Tcl_Size bytes;
    if (!WholeLineElided(textPtr, &dlPtr->index, &bytes)) {
	return false;
    }
    dlPtr->byteCount = bytes;
    ZqTextLine *linePtr = dlPtr->index.linePtr;
    ZqTextLinePixels &px = linePtr->pixels[textPtr->pixelReference];
    px.epoch = textPtr->dInfoPtr->lineMetricUpdateEpoch;
    if (px.height != 0) {
	ZqBTreeSetLinePixels(textPtr, linePtr, 0, 0);
    }
    return true;
}

/* The state of the chunk walk of one display line. */
/*
 * The tags of the walk's position, kept up to date from the toggles the
 * walk passes once they were looked up at its first chunk: a line with
 * many tags is then styled in time linear in its segments.
 */
class TagTracker {
public:
    bool Ready() const { return ready_; }
    void Start(ZqText *textPtr, const ZqTextIndex *indexPtr)
    {
	Tcl_Size n = 0;
	ZqTextTag **tags = ZqBTreeTagsAt(indexPtr, textPtr, &n);
	for (Tcl_Size i = 0; i < n; i++) {
	    Add(tags[i]);
	}
	if (tags != nullptr) {
	    Tcl_Free(tags);
	}
	ready_ = true;
    }
    void Cross(const ZqText *textPtr, const ZqTextSegment *segPtr)
    {
	bool on = segPtr->typePtr == &zqTextToggleOnType;
	if (!ready_ || (!on && segPtr->typePtr != &zqTextToggleOffType)) {
	    return;
	}
	ZqTextTag *tagPtr = segPtr->body.toggle.tagPtr;
	if (tagPtr->textPtr && tagPtr->textPtr != textPtr) {
	    return; /* another peer's selection */
	}
	if (on) {
	    Add(tagPtr);
	} else {
	    Remove(tagPtr);
	}
    }
    ZqTextTag *const *Tags() const { return active_.data(); }
    Tcl_Size Count() const { return static_cast<Tcl_Size>(active_.size()); }

private:
    /*
     * A few tags are found by looking through them; past kFewTags the
     * places of the tags are kept in a map (empty while there are few).
     */
    static constexpr std::size_t kFewTags = 16;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t Find(ZqTextTag *tagPtr) const
    {
	if (where_.empty()) {
	    auto it = std::find(active_.begin(), active_.end(), tagPtr);
	    return it == active_.end() ? kNone : static_cast<std::size_t>(it - active_.begin());
	}
	auto it = where_.find(tagPtr);
	return it == where_.end() ? kNone : it->second;
    }
    void Add(ZqTextTag *tagPtr)
    {
	if (Find(tagPtr) != kNone) {
	    return;
	}
	active_.push_back(tagPtr);
	if (!where_.empty()) {
	    where_.emplace(tagPtr, active_.size() - 1);
	} else if (active_.size() > kFewTags) {
	    for (std::size_t i = 0; i < active_.size(); i++) {
		where_.emplace(active_[i], i);
	    }
	}
    }
    void Remove(ZqTextTag *tagPtr)
    {
	std::size_t k = Find(tagPtr);
	if (k == kNone) {
	    return;
	}
	active_[k] = active_.back();
	active_.pop_back();
	if (where_.empty()) {
	    return;
	}
	where_.erase(tagPtr);
	if (k < active_.size()) {
	    where_[active_[k]] = k;
	}
	if (active_.size() <= kFewTags / 2) {
	    where_.clear();
	}
    }

    bool ready_ = false;
    std::vector<ZqTextTag *> active_;
    std::unordered_map<ZqTextTag *, std::size_t> where_;
};

/*
 * The copies a layout makes of runs of character segments, freed with it:
 * chunks laid out from them are laid out again from them when a line is
 * cut back to its break.
 */
class RunCopies {
public:
    RunCopies() = default;
    RunCopies(const RunCopies &) = delete;
    RunCopies &operator=(const RunCopies &) = delete;
    ~RunCopies()
    {
	for (ZqTextSegment *segPtr : copies_) {
	    Tcl_Free(segPtr);
	}
    }
    ZqTextSegment *Keep(ZqTextSegment *segPtr)
    {
	copies_.push_back(segPtr);
	return segPtr;
    }

private:
    std::vector<ZqTextSegment *> copies_;
};

/*
 * A tab of an unwrapped line as the walk chose it: the chunk that ends in
 * it, the tab state's index and where the tab's text ended, whether it is
 * settled at its stop's left, and its slack (ZqTextTabSlack).
 */
struct TabMark {
    const ZqTextDispChunk *chunkPtr;
    Tcl_Size tabIndex;
    int fromX;
    bool left;
    int slack;
};

/*
 * The thread's buffer for the lookaheads of walks, which keeps its room from
 * line to line, and the count of lookaheads gathered into it afresh: a walk
 * whose lookahead was gathered before the count moved (another walk, within
 * a script that the layout of an embedded window ran) gathers afresh.
 */
struct LookAheadBuffer {
    std::string text;
    unsigned gathered = 0;
};
thread_local LookAheadBuffer lookAheadBuffer;

/*
 * The text of line linePtr from byte start on that the last lookahead of a
 * walk gathered (LookAhead), under its limit and whether a tab ends it.
 * Gathering stopped for good (resumePtr null) at a segment that ends a
 * lookahead, at the line's end or after a tab; else at the limit, and the
 * text goes on at byte resumeOffset of resumePtr. Where a lookahead stops
 * depends on where it starts only through the limit: the lookahead of the
 * next chunk of the walk, which starts inside this text, is the rest of it
 * and what follows it, so that each segment is gathered once, however
 * short the chunks. An image or a window, whose layout may run a script,
 * ends a lookahead: the chunks after it gather afresh.
 */
struct LookAheadMemo {
    std::string &text = lookAheadBuffer.text;
    unsigned gathered = 0;		 /* the buffer's count when this walk gathered it */
    const ZqTextLine *linePtr = nullptr; /* null: nothing gathered */
    Tcl_Size start = 0;
    Tcl_Size limit = 0;
    bool tabsEndRuns = false;
    const ZqTextSegment *resumePtr = nullptr;
    Tcl_Size resumeOffset = 0;
};

struct LineLayout {
    TagTracker tags;
    ZqText *textPtr;
    ZqTextDLine *dlPtr;
    ZqTextIndex curIndex;
    ZqTextSegment *segPtr;
    Tcl_Size byteOffset;
    bool noCharsYet = true;
    bool reachedEnd = false; /* the line took its logical line's newline */
    int x = 0;
    int maxX = 0;
    int justify = 0;
    int rMargin = 0;
    int wrapMode = ZQ_TEXT_WRAP_CHAR;
    ZqTextTabState tabs{nullptr, ZQ_TEXT_TABSTYLE_TABULAR, -1};
    ZqTextDispChunk *tabChunkPtr = nullptr;
    int tabSize = 0;
    ZqTextDispChunk *lastChunkPtr = nullptr;
    ZqTextDispChunk *lastCharChunkPtr = nullptr;
    ZqTextDispChunk *breakChunkPtr = nullptr;
    Tcl_Size breakByteOffset = 0;
    ZqTextIndex breakIndex{};
    ZqTextSegment *breakSegPtr = nullptr;
    Tcl_Size breakSegOffset = 0;
    bool elideRun = false;     /* the last chunk is elided and still growing */
    bool wholeCluster = false; /* the next chunk takes the rest of a cluster wider than the line */
    /* Where a walk over part of a line stops: at this byte, or at the
     * first chunk that starts at or right of this x and stopReach bytes
     * after the chunk that reached it. */
    Tcl_Size stopByte = -1;
    int stopX = INT_MAX;
    Tcl_Size stopReach = 0;	/* ... and this many bytes after the x is reached */
    Tcl_Size reachedStopX = -1; /* the byte where the walk reached that x */
    Tcl_Size cutByte = -1;	/* a chunk starts at this byte (a place the walk must find) */
    /* The line ends at this byte at the latest and reads no text after it (FitDrawnRun). */
    Tcl_Size endByte = -1;
    /* The most bytes of a segment a chunk is offered, when below kZqTextOfferWindow. */
    Tcl_Size offerBytes = kZqTextOfferWindow;
    /*
     * What the next chunk is laid out from: the current segment at its
     * offset, or, where character segments follow one another, a copy of
     * the bytes of the run from the current byte on (RunView).
     */
    ZqTextSegment *viewPtr = nullptr;
    Tcl_Size viewOffset = 0;
    RunCopies copies;
    std::vector<TabMark> tabMarks; /* the tabs chosen, when the line does not wrap */
    LookAheadMemo lookAhead;
};

/* Positions the walk at the byte of the display line's logical line (marks there included). */
static void StartWalkAt(LineLayout &lay, Tcl_Size byte)
{
    lay.curIndex = lay.dlPtr->index;
    lay.curIndex.byteIndex = byte;
    ZqTextLine *linePtr = lay.curIndex.linePtr;
    ZqTextSegPlace place{linePtr->segPtr, nullptr, 0};
    if (byte > 0) {
	/* The tags at the line's start, brought up to date by the toggles before the byte. */
	ZqTextIndex lineStart = lay.curIndex;
	lineStart.byteIndex = 0;
	lay.tags.Start(lay.textPtr, &lineStart);
	ZqTextSegMapToggles(linePtr, byte - 1, [&](ZqTextSegment *s, Tcl_Size) {
	    lay.tags.Cross(lay.textPtr, s);
	    return true;
	});
	place = ZqTextSegWalkStart(linePtr, byte);
    }
    Tcl_Size offset = byte - place.offset;
    ZqTextSegment *segPtr = place.segPtr;
    while (offset > 0 && offset >= segPtr->size) {
	offset -= segPtr->size;
	segPtr = segPtr->nextPtr;
    }
    lay.segPtr = segPtr;
    lay.byteOffset = offset;
}

/* Moves the walk past the rest of the current segment. */
static void NextSegment(LineLayout &lay)
{
    lay.tags.Cross(lay.textPtr, lay.segPtr);
    lay.curIndex.byteIndex += lay.segPtr->size - lay.byteOffset;
    lay.segPtr = lay.segPtr->nextPtr;
    lay.byteOffset = 0;
}

/*
 * Continues the walk on the next logical line, whose newline before it is
 * elided; returns false at the end of the widget's lines.
 */
static bool MergeNextLine(LineLayout &lay)
{
    ZqText *textPtr = lay.textPtr;
    ZqTextLine *nextPtr = ZqBTreeNextLine(textPtr, lay.curIndex.linePtr);
    if (nextPtr == nullptr || ZqBTreeLinesTo(textPtr, nextPtr) >= ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr)) {
	return false;
    }
    lay.curIndex.linePtr = nextPtr;
    lay.curIndex.byteIndex = 0;
    lay.segPtr = nextPtr->segPtr;
    lay.byteOffset = 0;
    lay.dlPtr->logicalLinesMerged++;
    return true;
}

/*
 * An elided chunk grown over further segments (or begun at a mark, with no
 * bytes of its own) breaks the line where it now ends, as the chunk of an
 * elided run held in one segment does: marks and the toggles of tags that
 * hide nothing must not move where a line breaks.
 */
static void BreakAfterGrownChunk(LineLayout &lay, ZqTextDispChunk *chunkPtr)
{
    if (chunkPtr->breakIndex > 0) {
	if (lay.breakChunkPtr != chunkPtr) {
	    lay.breakChunkPtr = chunkPtr;
	    lay.breakSegPtr = nullptr;
	}
	lay.breakByteOffset = chunkPtr->breakIndex;
    }
    if (chunkPtr->numBytes > 0) {
	lay.lastCharChunkPtr = chunkPtr;
    }
}

/*
 * Grows the elided chunk over the segments that follow while they stay
 * elided. Returns false when the display line ends inside the run.
 */
static bool ExtendElidedRun(LineLayout &lay)
{
    ZqTextDispChunk *chunkPtr = lay.lastChunkPtr;
    while (lay.elideRun) {
	if (lay.segPtr == nullptr) {
	    if (!MergeNextLine(lay)) {
		return false;
	    }
	    continue;
	}
	ZqTextSegment *segPtr = lay.segPtr;
	if (ZqTextTag *tagPtr = ElideToggleTag(segPtr)) {
	    bool on = segPtr->typePtr == &zqTextToggleOnType;
	    lay.elideRun = on ? tagPtr->elide > 0 : !(tagPtr->elide > 0);
	}
	if (!lay.elideRun) {
	    break;
	}
	Tcl_Size bytes = segPtr->size - lay.byteOffset;
	chunkPtr->numBytes += bytes;
	chunkPtr->breakIndex += bytes;
	BreakAfterGrownChunk(lay, chunkPtr);
	NextSegment(lay);
    }
    return true;
}

/* Reads the line-wide settings from the first style that is not elided. */
static void ReadLineSettings(LineLayout &lay, const ZqTextStyleValues *sv)
{
    ZqTextDInfo *dInfoPtr = lay.textPtr->dInfoPtr;
    lay.tabs.tabArrayPtr = sv->tabArrayPtr;
    lay.tabs.tabStyle = sv->tabStyle;
    lay.justify = sv->justify;
    lay.rMargin = sv->rMargin;
    lay.wrapMode = sv->wrapMode;
    int lMargin = lay.dlPtr->index.byteIndex == 0 ? sv->lMargin1 : sv->lMargin2;
    lay.dlPtr->lMarginWidth = lMargin;
    lay.x = lMargin;
    if (lay.wrapMode == ZQ_TEXT_WRAP_NONE) {
	lay.maxX = -1;
    } else {
	lay.maxX = std::max(lMargin, dInfoPtr->maxX - dInfoPtr->x - lay.rMargin);
    }
}

/*
 * Sets what the next chunk is laid out from. Long text is held in several
 * character segments; a chunk must see it as one, or where it is cut
 * would change how the line is laid out. When the current character
 * segment has fewer bytes left than a chunk may be offered (and a little
 * more, so that a chunk ending inside the copy still sees bytes after it)
 * and another character segment follows, the chunk is laid out from a copy
 * of the run's bytes up to that size, whose next segment is the one that
 * holds the byte after the copy.
 */
static void RunView(LineLayout &lay)
{
    lay.viewPtr = lay.segPtr;
    lay.viewOffset = lay.byteOffset;
    ZqTextSegment *segPtr = lay.segPtr;
    const Tcl_Size want = lay.offerBytes + 8;
    Tcl_Size left = segPtr->size - lay.byteOffset;
    if (segPtr->typePtr != &zqTextCharType || left >= want || segPtr->nextPtr == nullptr
	    || segPtr->nextPtr->typePtr != &zqTextCharType) {
	return;
    }
    std::string bytes(ZqSegChars(segPtr) + lay.byteOffset, static_cast<std::size_t>(left));
    /*
     * A segment taken whole may end the copy past want (its last cluster
     * reached its end): the copy then ends there, before the next segment.
     */
    for (segPtr = segPtr->nextPtr; segPtr != nullptr && segPtr->typePtr == &zqTextCharType
	    && static_cast<Tcl_Size>(bytes.size()) < want;
	    segPtr = segPtr->nextPtr) {
	Tcl_Size take = std::min(segPtr->size, want - static_cast<Tcl_Size>(bytes.size()));
	/*
	 * A chunk's offered bytes end at the first cluster start from
	 * offerBytes on: a copy that ends inside a segment holds another
	 * cluster after that, so that no chunk takes all of it.
	 */
	take = ZqClusterStartAtOrAfter(ZqSegChars(segPtr), segPtr->size, take);
	if (take < segPtr->size) {
	    take = ZqClusterStartAtOrAfter(ZqSegChars(segPtr), segPtr->size, take + 1);
	}
	bytes.append(ZqSegChars(segPtr), static_cast<std::size_t>(take));
	if (take < segPtr->size) {
	    break;
	}
    }
    ZqTextSegment *copyPtr = lay.copies.Keep(
	    ZqTextMakeCharSeg(bytes.data(), static_cast<Tcl_Size>(bytes.size())));
    /* A copy that ends inside a segment is followed by (the rest of) it. */
    copyPtr->nextPtr = segPtr;
    lay.viewPtr = copyPtr;
    lay.viewOffset = 0;
}

/* Moves the walk on by the bytes of a chunk, across the character segments they span. */
static void AdvanceInRun(LineLayout &lay, Tcl_Size bytes)
{
    lay.curIndex.byteIndex += bytes;
    lay.byteOffset += bytes;
    if (lay.byteOffset < lay.segPtr->size) {
	return;
    }
    do {
	lay.byteOffset -= lay.segPtr->size;
	lay.segPtr = lay.segPtr->nextPtr;
    } while (lay.byteOffset > 0 && lay.segPtr != nullptr && lay.byteOffset >= lay.segPtr->size);
}

/* The bytes a chunk of the current segment may take (to just past a tab). */
static Tcl_Size OfferedBytes(LineLayout &lay, const ZqTextStyle *stylePtr, bool *endsInTab)
{
    Tcl_Size maxBytes = lay.viewPtr->size - lay.viewOffset;
    if (lay.stopByte >= 0) {
	maxBytes = std::min(maxBytes, lay.stopByte - lay.curIndex.byteIndex);
    }
    if (lay.cutByte > lay.curIndex.byteIndex) {
	maxBytes = std::min(maxBytes, lay.cutByte - lay.curIndex.byteIndex);
    }
    if (lay.endByte >= 0) {
	maxBytes = std::min(maxBytes, lay.endByte - lay.curIndex.byteIndex);
    }
    *endsInTab = false;
    /*
     * A chunk is offered a window of a long segment, not all of it: the
     * chunk copies what it is offered into its run, and a display line of
     * a long logical line would otherwise cost time in the line's length.
     * Further chunks continue the run where this one stops.
     */
    if (lay.viewPtr->typePtr == &zqTextCharType && maxBytes > lay.offerBytes) {
	/* Not inside a cluster: the chunks on either side would both measure it. */
	maxBytes = ZqClusterStartAtOrAfter(ZqSegChars(lay.viewPtr) + lay.viewOffset, maxBytes,
		lay.offerBytes);
    }
    if (lay.viewPtr->typePtr == &zqTextCharType && !stylePtr->sValuePtr->elide
	    && lay.justify == ZQ_JUSTIFY_LEFT) {
	const char *p = ZqSegChars(lay.viewPtr) + lay.viewOffset;
	const void *tab = std::memchr(p, '\t', static_cast<size_t>(maxBytes));
	if (tab != nullptr) {
	    maxBytes = static_cast<const char *>(tab) - p + 1;
	    *endsInTab = true;
	}
    }
    return maxBytes;
}

/* Whether the segment is a toggle of a tag that sets the font, the offset or elision. */
static bool TogglesRunSettings(const ZqTextSegment *segPtr)
{
    if (segPtr->typePtr != &zqTextToggleOnType && segPtr->typePtr != &zqTextToggleOffType) {
	return false;
    }
    const ZqTextTag *tagPtr = segPtr->body.toggle.tagPtr;
    return tagPtr->tkfont != nullptr || tagPtr->offsetObj != nullptr || tagPtr->elide >= 0;
}

/*
 * Appends to the memo's text the line's text from byte offset of segPtr on,
 * as LookAhead gathers it, and notes where it stopped.
 */
static void GatherLookAhead(const ZqTextSegment *segPtr, Tcl_Size offset, LookAheadMemo &memo)
{
    memo.resumePtr = nullptr;
    for (; segPtr != nullptr; segPtr = segPtr->nextPtr, offset = 0) {
	Tcl_Size room = memo.limit - static_cast<Tcl_Size>(memo.text.size());
	if (room <= 0) {
	    memo.resumePtr = segPtr;
	    memo.resumeOffset = offset;
	    return;
	}
	if (segPtr->typePtr == &zqTextCharType) {
	    Tcl_Size take = std::min(segPtr->size - offset, room);
	    const char *p = ZqSegChars(segPtr) + offset;
	    const void *tab = memo.tabsEndRuns ? std::memchr(p, '\t', static_cast<size_t>(take))
					       : nullptr;
	    if (tab != nullptr) {
		memo.text.append(p, static_cast<const char *>(tab) - p + 1);
		return;
	    }
	    memo.text.append(p, static_cast<size_t>(take));
	    offset += take;
	    if (take == room) {
		memo.resumePtr = segPtr;
		memo.resumeOffset = offset;
		return;
	    }
	} else if (segPtr->size != 0 || TogglesRunSettings(segPtr)) {
	    return;
	}
    }
}

/*
 * The text of the line after the `offered` bytes of a chunk that starts at
 * the walk's place, up to kZqTextLookahead bytes (kZqTextCellLookahead in
 * a line measured in cells): across marks and the toggles of tags that
 * leave the run's font and offset alone; it stops at the toggle of a tag
 * that may change them or elide text, at an image or window, at the line's
 * end, and after a tab that ends a run. The text stays in the walk's memo
 * until its next lookahead.
 */
static std::string_view LookAhead(LineLayout &lay, Tcl_Size offered)
{
    LookAheadMemo &memo = lay.lookAhead;
    Tcl_Size from = lay.curIndex.byteIndex + offered;
    bool tabsEndRuns = lay.justify == ZQ_JUSTIFY_LEFT;
    Tcl_Size limit = lay.wrapMode == ZQ_TEXT_WRAP_NONE
		    && ZqTextLineInCells(lay.textPtr, lay.curIndex.linePtr)
	    ? kZqTextCellLookahead
	    : kZqTextLookahead;
    if (lay.endByte >= 0) {
	/* A line laid out again to end at endByte measures its last letters as drawn: alone. */
	limit = std::min(limit, std::max<Tcl_Size>(0, lay.endByte - from));
    }
    Tcl_Size end = memo.start + static_cast<Tcl_Size>(memo.text.size());
    if (memo.linePtr == lay.curIndex.linePtr && memo.gathered == lookAheadBuffer.gathered
	    && memo.limit == limit
	    && memo.tabsEndRuns == tabsEndRuns && from >= memo.start
	    && (from < end || (from == end && memo.resumePtr != nullptr))) {
	memo.text.erase(0, static_cast<size_t>(from - memo.start));
	memo.start = from;
	if (memo.resumePtr != nullptr) {
	    GatherLookAhead(memo.resumePtr, memo.resumeOffset, memo);
	}
	return memo.text;
    }
    const ZqTextSegment *segPtr = lay.segPtr;
    Tcl_Size offset = lay.byteOffset + offered;
    while (segPtr != nullptr && segPtr->typePtr == &zqTextCharType && offset >= segPtr->size) {
	offset -= segPtr->size;
	segPtr = segPtr->nextPtr;
    }
    memo.text.clear();
    memo.gathered = ++lookAheadBuffer.gathered;
    memo.linePtr = lay.curIndex.linePtr;
    memo.start = from;
    memo.limit = limit;
    memo.tabsEndRuns = tabsEndRuns;
    GatherLookAhead(segPtr, offset, memo);
    return memo.text;
}

/* Links a laid-out chunk at the end of the line and notes what it offers. */
static void LinkChunk(LineLayout &lay, ZqTextDispChunk *chunkPtr)
{
    if (lay.lastChunkPtr == nullptr) {
	lay.dlPtr->chunkPtr = chunkPtr;
    } else {
	lay.lastChunkPtr->nextPtr = chunkPtr;
    }
    lay.lastChunkPtr = chunkPtr;
    lay.x = ZqSatAdd(lay.x, chunkPtr->width);
    if (chunkPtr->breakIndex > 0) {
	lay.breakChunkPtr = chunkPtr;
	lay.breakByteOffset = chunkPtr->breakIndex;
	lay.breakIndex = lay.curIndex;
	lay.breakSegPtr = lay.viewPtr;
	lay.breakSegOffset = lay.viewOffset;
    }
    if (chunkPtr->numBytes > 0) {
	lay.lastCharChunkPtr = chunkPtr;
	if (!ZqTextChunkElided(chunkPtr)) {
	    lay.noCharsYet = false;
	}
    }
}

/* A chunk (new, or the one a skipped segment left) styled for the walk's position. */
static ZqTextDispChunk *StyledChunk(LineLayout &lay, ZqTextDispChunk *chunkPtr)
{
    if (chunkPtr == nullptr) {
	chunkPtr = static_cast<ZqTextDispChunk *>(Tcl_Alloc(sizeof(ZqTextDispChunk)));
    } else if (chunkPtr->stylePtr != nullptr) {
	ReleaseStyle(lay.textPtr, chunkPtr->stylePtr);
    }
    std::memset(chunkPtr, 0, sizeof(*chunkPtr));
    if (!lay.tags.Ready()) {
	lay.tags.Start(lay.textPtr, &lay.curIndex);
    }
    chunkPtr->stylePtr = StyleOfTags(lay.textPtr, lay.tags.Tags(), lay.tags.Count());
    const ZqTextStyleValues *sv = chunkPtr->stylePtr->sValuePtr;
    if (!sv->elide && lay.noCharsYet) {
	ReadLineSettings(lay, sv);
    }
    return chunkPtr;
}

/*
 * A chunk ended in a tab: settles the pending tab and chooses the stop of
 * this one. Returns false when the tab leaves no room and the line ends.
 */
static bool TabEnded(LineLayout &lay, ZqTextDispChunk *chunkPtr)
{
    if (lay.tabChunkPtr != nullptr) {
	lay.x = ZqSatAdd(lay.x, SetTabStopShift(lay.textPtr, &lay.tabs, lay.tabChunkPtr));
    }
    const ZqTextTabMetrics metrics = ZqTextTabMetricsOf(lay.textPtr);
    lay.tabSize = ZqTextChooseTab(metrics, &lay.tabs, lay.x, lay.maxX);
    lay.tabChunkPtr = nullptr;
    if (lay.maxX < 0) {
	lay.tabMarks.push_back({chunkPtr, lay.tabs.tabIndex, lay.x, ZqTextTabIsLeft(&lay.tabs),
		ZqTextTabSlack(metrics, &lay.tabs, lay.x)});
    }
    if (lay.maxX >= 0 && lay.tabSize >= lay.maxX - lay.x) {
	return false;
    }
    lay.tabChunkPtr = chunkPtr;
    return true;
}

/* Whether the segment is a mark, or a toggle of a tag that does not set -elide. */
static bool IsQuietSegment(const ZqTextSegment *segPtr)
{
    bool toggle = segPtr->typePtr == &zqTextToggleOnType || segPtr->typePtr == &zqTextToggleOffType;
    return segPtr->typePtr == &zqTextLeftMarkType || segPtr->typePtr == &zqTextRightMarkType
	    || (toggle && ElideToggleTag(segPtr) == nullptr);
}

/*
 * A character chunk that took all it was offered left the line past its
 * room: whether the line still takes its logical line's newline, which
 * has no width. When the chunk took it (the line then reached the end),
 * or it follows past marks and toggles that leave it shown (the chunks
 * of those and of the newline take it): either way the line ends as it
 * would were the text one segment.
 */
static bool TakesNewlineAfterOverflow(LineLayout &lay, const ZqTextDispChunk *chunkPtr)
{
    const ZqTextSegment *segPtr = lay.viewPtr;
    if (segPtr->typePtr == &zqTextCharType) {
	Tcl_Size end = lay.viewOffset + chunkPtr->numBytes;
	if (ZqSegChars(segPtr)[end - 1] == '\n') {
	    lay.reachedEnd = true;
	    return false;
	}
	if (end < segPtr->size) {
	    return false;
	}
    } else if (chunkPtr->numBytes != 0 || !IsQuietSegment(segPtr)) {
	return false;
    }
    for (segPtr = segPtr->nextPtr; segPtr != nullptr && IsQuietSegment(segPtr); segPtr = segPtr->nextPtr) {
    }
    return segPtr != nullptr && segPtr->typePtr == &zqTextCharType && ZqSegChars(segPtr)[0] == '\n';
}

static void FreeUnlinkedChunk(ZqText *textPtr, ZqTextDispChunk *chunkPtr)
{
    if (chunkPtr->stylePtr != nullptr) {
	ReleaseStyle(textPtr, chunkPtr->stylePtr);
    }
    Tcl_Free(chunkPtr);
}

/*
 * Moves the break of the line to the end of the chunk that ends before bytes
 * before the last chunk's start, when some chunk ends there and its end was
 * a place to break; the chunks after it are freed with the break.
 */
static void BreakAtChunkEnd(LineLayout &lay, Tcl_Size before)
{
    Tcl_Size end = 0, target = 0;
    for (ZqTextDispChunk *c = lay.dlPtr->chunkPtr; c != lay.lastChunkPtr; c = c->nextPtr) {
	target += c->numBytes;
    }
    target -= before;
    for (ZqTextDispChunk *c = lay.dlPtr->chunkPtr; c != lay.lastChunkPtr; c = c->nextPtr) {
	end += c->numBytes;
	if (end == target && c->numBytes > 0 && c->breakIndex == c->numBytes) {
	    lay.breakChunkPtr = c;
	    lay.breakByteOffset = c->numBytes;
	    lay.breakSegPtr = nullptr;
	    return;
	}
    }
}

/*
 * The chunk at the walk's place took nothing, as its first character
 * continues a cluster that begins back bytes before it. When that cluster
 * opens the display line, it is wider than the line and goes on it whole:
 * returns true, and the chunk is to be laid out again as the line's first.
 * Else the line breaks before the cluster when it begins inside the last
 * chunk and the break chosen lies after it.
 */
static bool BreakBeforeCluster(LineLayout &lay, Tcl_Size back)
{
    ZqTextDispChunk *lastPtr = lay.lastChunkPtr;
    if (back <= 0 || lastPtr == nullptr || !ZqTextIsCharChunk(lastPtr)) {
	return false;
    }
    const ZqTextIndex &lineStart = lay.dlPtr->index;
    if (lay.curIndex.linePtr == lineStart.linePtr
	    && lay.curIndex.byteIndex - back <= lineStart.byteIndex) {
	return true;
    }
    Tcl_Size start = lastPtr->numBytes - back;
    if (lastPtr != lay.breakChunkPtr) {
	/* The break chosen lies before the last chunk already. */
	return false;
    }
    if (start > 0) {
	lay.breakByteOffset = std::min(lay.breakByteOffset, start);
    } else {
	BreakAtChunkEnd(lay, back - lastPtr->numBytes);
    }
    return false;
}

/*
 * Lays the chunk out from the walk's place, offered maxBytes, and returns
 * what the segment's layout procedure does. When the chunk took nothing
 * (0) and is to be laid out again to take its part of a cluster wider than
 * the line, sets lay.wholeCluster.
 */
static int LayOutOffered(LineLayout &lay, ZqTextDispChunk *chunkPtr, Tcl_Size maxBytes,
	bool endsInTab)
{
    int room = lay.maxX < 0 ? -1 : lay.maxX - lay.tabSize;
    if (lay.viewPtr->typePtr == &zqTextCharType && !endsInTab) {
	ZqTextPrimeLookahead(LookAhead(lay, maxBytes));
    }
    bool whole = std::exchange(lay.wholeCluster, false);
    int code = lay.viewPtr->typePtr->layoutProc(lay.textPtr, &lay.curIndex, lay.viewPtr,
	    lay.viewOffset, room, maxBytes, lay.noCharsYet || whole, lay.wrapMode, chunkPtr);
    ZqTextPrimeLookahead({});
    if (code == 0 && !whole && BreakBeforeCluster(lay, ZqTextTakeClusterCut().back)) {
	/* Laid out again as the line's first, it takes its part of the cluster. */
	lay.wholeCluster = true;
    }
    return code;
}

/*
 * Lays out the chunks of one display line. Returns when the line is full
 * or its logical line ended.
 */
static void WalkChunks(LineLayout &lay)
{
    ZqText *textPtr = lay.textPtr;
    ZqTextDispChunk *chunkPtr = nullptr;
    /* What a chunk laid out before, not asked, left is not this walk's. */
    (void)ZqTextTakeClusterCut();
    for (;;) {
	if (lay.elideRun && !ExtendElidedRun(lay)) {
	    break;
	}
	if (lay.segPtr == nullptr) {
	    /* The logical line ended after a chunk that is not elided. */
	    lay.reachedEnd = true;
	    break;
	}
	if (lay.x >= lay.stopX && lay.reachedStopX < 0) {
	    lay.reachedStopX = lay.curIndex.byteIndex;
	}
	if ((lay.stopByte >= 0 && lay.curIndex.byteIndex >= lay.stopByte)
		|| (lay.endByte >= 0 && lay.curIndex.byteIndex >= lay.endByte)
		|| (lay.reachedStopX >= 0
			&& lay.curIndex.byteIndex >= lay.reachedStopX + lay.stopReach)) {
	    break;
	}
	if (lay.segPtr->typePtr->layoutProc == nullptr) {
	    if (lay.wrapMode == ZQ_TEXT_WRAP_NONE && TogglesRunSettings(lay.segPtr)) {
		/* A run of an unwrapped line ends where such a tag toggles, as its prefix does. */
		CompleteBaseChunk();
	    }
	    NextSegment(lay);
	    continue;
	}
	chunkPtr = StyledChunk(lay, chunkPtr);
	RunView(lay);
	bool endsInTab = false;
	Tcl_Size maxBytes = OfferedBytes(lay, chunkPtr->stylePtr, &endsInTab);
	if (lay.segPtr->typePtr == &zqTextCharType
		&& !ZqTextContinuesRun(lay.x, chunkPtr->stylePtr)) {
	    CompleteBaseChunk();
	}
	chunkPtr->x = lay.x;
	if (chunkPtr->stylePtr->sValuePtr->elide) {
	    lay.wholeCluster = false;
	    MakeElidedChunk(chunkPtr, lay.segPtr->size - lay.byteOffset);
	    maxBytes = chunkPtr->numBytes;
	} else {
	    int code = LayOutOffered(lay, chunkPtr, maxBytes, endsInTab);
	    if (code == 0) {
		FreeUnlinkedChunk(textPtr, chunkPtr);
		if (!lay.wholeCluster) {
		    return;
		}
		chunkPtr = nullptr;
		continue;
	    }
	    if (code < 0) {
		NextSegment(lay);
		continue;
	    }
	}
	LinkChunk(lay, chunkPtr);
	ZqTextDispChunk *linked = chunkPtr;
	chunkPtr = nullptr;
	bool elided = ZqTextChunkElided(linked);
	if (linked->numBytes < maxBytes) {
	    return;
	}
	if (!elided && lay.maxX >= 0 && lay.x > lay.maxX && !TakesNewlineAfterOverflow(lay, linked)) {
	    if (!ZqTextTakeClusterCut().goesOn) {
		return;
	    }
	    /* A cluster wider than the line goes on it whole, from the chunks after this one too. */
	    lay.wholeCluster = true;
	}
	if (endsInTab && !elided && !TabEnded(lay, linked)) {
	    return;
	}
	AdvanceInRun(lay, linked->numBytes);
	lay.elideRun = elided;
	if (lay.segPtr == nullptr && !elided) {
	    lay.reachedEnd = true;
	    return;
	}
    }
    if (chunkPtr != nullptr) {
	FreeUnlinkedChunk(textPtr, chunkPtr);
    }
}

/*
 * Cuts the line back to its break point: frees the chunks after the break
 * chunk and lays the break chunk out again when it must end earlier.
 */
static void BreakLine(LineLayout &lay)
{
    ZqText *textPtr = lay.textPtr;
    ZqTextDispChunk *breakPtr = lay.breakChunkPtr;
    Tcl_Size breakOffset = lay.breakByteOffset;
    if (breakPtr == nullptr) {
	breakPtr = lay.lastCharChunkPtr;
	if (breakPtr == nullptr) {
	    return;
	}
	breakOffset = breakPtr->numBytes;
	lay.breakSegPtr = nullptr;
    }
    if (breakPtr == lay.lastChunkPtr && breakOffset == breakPtr->numBytes) {
	return;
    }
    bool tabGone = false;
    ZqTextDispChunk *chunkPtr = breakPtr->nextPtr;
    breakPtr->nextPtr = nullptr;
    while (chunkPtr != nullptr) {
	ZqTextDispChunk *nextPtr = chunkPtr->nextPtr;
	tabGone |= chunkPtr == lay.tabChunkPtr;
	FreeChunk(textPtr, chunkPtr);
	chunkPtr = nextPtr;
    }
    if (breakOffset < breakPtr->numBytes && lay.breakSegPtr != nullptr) {
	ZqTextPrimeRelayout(breakPtr);
	if (breakPtr->undisplayProc != nullptr) {
	    breakPtr->undisplayProc(textPtr, breakPtr);
	}
	tabGone |= breakPtr == lay.tabChunkPtr;
	ZqTextStyle *stylePtr = breakPtr->stylePtr;
	int x = breakPtr->x;
	std::memset(breakPtr, 0, sizeof(*breakPtr));
	breakPtr->stylePtr = stylePtr;
	breakPtr->x = x;
	lay.breakSegPtr->typePtr->layoutProc(textPtr, &lay.breakIndex, lay.breakSegPtr,
		lay.breakSegOffset, lay.maxX, breakOffset, 0, lay.wrapMode, breakPtr);
	CompleteBaseChunk();
    }
    if (tabGone) {
	lay.tabChunkPtr = nullptr;
    }
    lay.lastChunkPtr = breakPtr;
    lay.reachedEnd = false;
}

/* Steps 7 to 11: justification, byte count, height, spacing and margins. */
static void FinishLine(LineLayout &lay)
{
    ZqText *textPtr = lay.textPtr;
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    ZqTextDLine *dlPtr = lay.dlPtr;
    int maxX = lay.maxX;
    if (lay.wrapMode == ZQ_TEXT_WRAP_NONE) {
	maxX = dInfoPtr->maxX - dInfoPtr->x - lay.rMargin;
    }
    int length = ZqSatAdd(lay.lastChunkPtr->x, lay.lastChunkPtr->width);
    int shift = 0;
    if (lay.justify == ZQ_JUSTIFY_RIGHT) {
	shift = ZqSatSub(maxX, length);
    } else if (lay.justify == ZQ_JUSTIFY_CENTER) {
	shift = ZqSatSub(maxX, length) / 2;
    }
    int ascent = 0, descent = 0, minHeight = 0;
    for (ZqTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr; chunkPtr = chunkPtr->nextPtr) {
	chunkPtr->x += shift;
	dlPtr->byteCount += chunkPtr->numBytes;
	ascent = std::max(ascent, chunkPtr->minAscent);
	descent = std::max(descent, chunkPtr->minDescent);
	minHeight = std::max(minHeight, chunkPtr->minHeight);
	const ZqTextStyleValues *sv = chunkPtr->stylePtr->sValuePtr;
	if (sv->borderWidth > 0 && sv->relief != 0) {
	    dlPtr->flags |= DLINE_HAS_RELIEF;
	}
    }
    if (minHeight > ascent + descent) {
	dlPtr->height = minHeight;
	dlPtr->baseline = ascent + (minHeight - ascent - descent) / 2;
    } else {
	dlPtr->height = ascent + descent;
	dlPtr->baseline = ascent;
    }
    const ZqTextStyleValues *sv = dlPtr->chunkPtr->stylePtr->sValuePtr;
    dlPtr->spaceAbove = dlPtr->index.byteIndex == 0 ? sv->spacing1
						    : sv->spacing2 - sv->spacing2 / 2;
    dlPtr->spaceBelow = lay.reachedEnd ? sv->spacing3 : sv->spacing2 / 2;
    dlPtr->height += dlPtr->spaceAbove + dlPtr->spaceBelow;
    dlPtr->baseline += dlPtr->spaceAbove;
    dlPtr->lMarginColor = sv->lMarginColor;
    dlPtr->rMarginColor = sv->rMarginColor;
    if (lay.wrapMode != ZQ_TEXT_WRAP_NONE) {
	dlPtr->rMarginWidth = lay.rMargin;
    }
    dlPtr->length = ZqSatAdd(lay.lastChunkPtr->x, lay.lastChunkPtr->width);
}

/* --- Long unwrapped lines laid out in part ------------------------------------- */

/*
 * A long line laid out with -wrap none, its characters (measured and drawn
 * in cells of the line, chunks.cc), tabs settled at their stop's left,
 * elided text, images and embedded windows, is laid out only around the
 * view and as far again as the letters drawn in it may come from: stand-in chunks cover the
 * characters before the part laid out and those after it, with the widths
 * the widget remembers for them (wide_line.cc), and the embedded windows
 * among them are laid out in their places, so that they are placed (and
 * their -create scripts queued) as when the line is laid out whole. What
 * asks a stand-in about its characters gets the answer of the whole line
 * laid out.
 */
constexpr Tcl_Size kWideLineBytes = 8192;   /* shorter lines are laid out whole */
constexpr Tcl_Size kWidePointSpacing = 256; /* bytes between remembered places */
/*
 * The most bytes of a chunk laid out in part, so that the walk from a place
 * reaches the view and leaves it after few characters.
 */
constexpr Tcl_Size kWideChunkBytes = 256;

static void FreeOneLine(ZqText *textPtr, ZqTextDLine *dlPtr);
static ZqTextDLine *BuildLine(ZqText *textPtr, ZqTextIndex *indexPtr, int viewLeft,
	bool inPart);

static bool IsCursorChunk(const ZqTextDispChunk *chunkPtr)
{
    return chunkPtr->displayProc == ZqTextInsertDisplayProc && chunkPtr->numBytes == 0
	    && chunkPtr->width == 0;
}

static void AddToPoint(ZqTextWidePoint &point, const ZqTextDispChunk *chunkPtr)
{
    point.ascent = std::max(point.ascent, chunkPtr->minAscent);
    point.descent = std::max(point.descent, chunkPtr->minDescent);
    point.minHeight = std::max(point.minHeight, chunkPtr->minHeight);
    const ZqTextStyleValues *sv = chunkPtr->stylePtr->sValuePtr;
    point.relief |= sv->borderWidth > 0 && sv->relief != 0;
}

/*
 * Where a place at the chunk at byte notes that its run starts, and
 * whether the run opens there (*opensPtr). In a run that holds elided text
 * (noted in *elidedEndPtr, the end of the last elided chunk of the run so
 * far, -1 when none), a place notes where that text ends, and one at an
 * elided chunk a byte after itself: a walk from there would open the run
 * with text the run does not hold.
 */
static Tcl_Size PlaceRunStart(const ZqTextDispChunk *chunkPtr, Tcl_Size byte,
	Tcl_Size *elidedEndPtr, bool *opensPtr)
{
    *opensPtr = false;
    if (ZqTextChunkElided(chunkPtr)) {
	*elidedEndPtr = byte + chunkPtr->numBytes;
	return byte + 1;
    }
    Tcl_Size before = ZqTextChunkRunBytesBefore(chunkPtr);
    if (ZqTextIsCharChunk(chunkPtr) && before == 0) {
	*elidedEndPtr = -1;
    }
    if (*elidedEndPtr >= 0) {
	return *elidedEndPtr;
    }
    *opensPtr = before == 0;
    return byte - before;
}

/* What CollectPoints carries from chunk to chunk. */
struct CollectState {
    std::size_t nextTab = 0;
    const TabMark *tabBefore = nullptr; /* a tab the next place follows */
    bool quietTabBefore = false;	/* a tab needing no place of its own */
    Tcl_Size elidedEnd = -1;
    Tcl_Size tabIndex;
};

/*
 * Notes the tab the chunk ends in, if any; false when the chunk and the
 * walk's tabs disagree or the tab is not settled at its stop's left.
 */
static bool NoteTab(CollectState &st, const ZqTextDispChunk *chunkPtr,
	const std::vector<TabMark> &tabMarks, ZqTextWidePoint &covering)
{
    bool endsInTab = st.nextTab < tabMarks.size() && tabMarks[st.nextTab].chunkPtr == chunkPtr;
    if (endsInTab != (ZqTextIsCharChunk(chunkPtr) && ZqTextChunkEndsInTab(chunkPtr))) {
	return false;
    }
    if (!endsInTab) {
	return true;
    }
    const TabMark &mark = tabMarks[st.nextTab++];
    st.tabIndex = mark.tabIndex;
    if (mark.slack >= 0) {
	covering.minSlack = std::min(covering.minSlack, mark.slack);
	st.quietTabBefore = true;
    } else {
	st.tabBefore = &mark;
    }
    return mark.left;
}

/*
 * The places of the chunks from the first one, which starts at byte: one
 * where a run starts (after each tab that an edit before it may move, too)
 * and one every kWidePointSpacing bytes from the first, which is points'
 * last and where a walk may start; the tabs are those the walk chose, and
 * a place notes the least slack of the tabs up to the next place that have
 * no place after them. Returns the byte after the chunks, or -1 when one is
 * neither a character chunk in logical order (that may end in a tab settled
 * at its stop's left), an elided chunk nor an image or embedded window
 * with a width (which ends a run, so that a walk from it lays out what
 * follows as a walk from the line's start does); each embedded window has
 * a place of its own.
 */
static Tcl_Size CollectPoints(const ZqTextDispChunk *chunkPtr, Tcl_Size byte,
	std::vector<ZqTextWidePoint> &points, const std::vector<TabMark> &tabMarks)
{
    CollectState st;
    st.tabIndex = points.back().tabIndex;
    for (; chunkPtr != nullptr; chunkPtr = chunkPtr->nextPtr) {
	bool window = ZqTextIsWindowChunk(chunkPtr);
	if (!ZqTextChunkIsWideable(chunkPtr) && !IsCursorChunk(chunkPtr)
		&& !ZqTextChunkElided(chunkPtr)
		&& !((ZqTextIsImageChunk(chunkPtr) || window) && chunkPtr->width > 0)) {
	    return -1;
	}
	bool opens;
	Tcl_Size runStart = PlaceRunStart(chunkPtr, byte, &st.elidedEnd, &opens);
	bool opensRun = opens && byte > points.back().byte && !st.quietTabBefore;
	if (chunkPtr->numBytes > 0) {
	    st.quietTabBefore = false;
	}
	if (chunkPtr->numBytes > 0
		&& (byte >= points.back().byte + kWidePointSpacing || st.tabBefore != nullptr
			|| opensRun || (window && byte > points.back().byte))) {
	    points.push_back({byte, runStart, chunkPtr->x, 0, 0, 0, false, st.tabIndex});
	    points.back().runOpens = opens;
	    if (st.tabBefore != nullptr) {
		points.back().afterTab = true;
		points.back().tabFromX = st.tabBefore->fromX;
		st.tabBefore = nullptr;
	    }
	}
	if (chunkPtr->numBytes > 0 && points.back().byte == byte) {
	    points.back().window = window;
	}
	AddToPoint(points.back(), chunkPtr);
	byte += chunkPtr->numBytes;
	if (!NoteTab(st, chunkPtr, tabMarks, points.back())) {
	    return -1;
	}
    }
    return byte;
}

/* Remembers a long line just laid out whole when it qualifies. */
static void NoteWideLine(const LineLayout &lay)
{
    const ZqTextDLine *dlPtr = lay.dlPtr;
    const ZqTextDispChunk *firstPtr = dlPtr->chunkPtr;
    if (lay.wrapMode != ZQ_TEXT_WRAP_NONE || lay.justify != ZQ_JUSTIFY_LEFT
	    || dlPtr->logicalLinesMerged != 0 || dlPtr->byteCount < kWideLineBytes
	    || firstPtr == nullptr || ZqTextChunkElided(firstPtr)
	    || lay.textPtr->dInfoPtr == nullptr) {
	return;
    }
    std::vector<ZqTextWidePoint> points{{0, 0, firstPtr->x, 0, 0, 0, false}};
    points.front().runOpens = true;
    if (CollectPoints(firstPtr, 0, points, lay.tabMarks) != dlPtr->byteCount) {
	return;
    }
    ZqTextWideLine *cache = ZqTextWideLineReset(lay.textPtr, dlPtr->index.linePtr);
    cache->points = std::move(points);
    cache->tabArrayPtr = lay.tabs.tabArrayPtr;
    cache->tabStyle = lay.tabs.tabStyle;
    cache->hasWindows = std::any_of(cache->points.begin(), cache->points.end(),
	    [](const ZqTextWidePoint &p) { return p.window; });
    cache->bytes = dlPtr->byteCount;
    cache->length = dlPtr->length;
    cache->reachedEnd = lay.reachedEnd;
    cache->direction = ZqTextLineDirection(lay.textPtr, dlPtr->index.linePtr);
    cache->inCells = ZqTextLineInCells(lay.textPtr, dlPtr->index.linePtr);
    cache->longestCell = ZqTextLongestCellNoted();
}

/* The place with the metrics of no chunk: what the chunks from it then add to. */
static ZqTextWidePoint WithoutMetrics(ZqTextWidePoint point)
{
    point.ascent = point.descent = point.minHeight = 0;
    point.relief = false;
    point.minSlack = kZqTextNoSlack;
    return point;
}

/*
 * Puts the places with in place of points [first, stop), moving the places
 * after them once at most: a walk over a stretch mostly finds as many
 * places as there were, and a long line has many places after it.
 */
static void ReplacePlaces(std::vector<ZqTextWidePoint> &points, std::size_t first,
	std::size_t stop, const std::vector<ZqTextWidePoint> &with)
{
    auto at = [&points](std::size_t i) { return points.begin() + static_cast<std::ptrdiff_t>(i); };
    std::size_t had = stop - first;
    if (with.size() < had) {
	points.erase(at(first + with.size()), at(stop));
    } else if (with.size() > had) {
	points.insert(at(stop), with.begin() + static_cast<std::ptrdiff_t>(had), with.end());
    }
    std::copy(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(std::min(had, with.size())),
	    at(first));
}

/* Whether a walk may start at the place: its run opens there, or it is far into its run. */
static bool WalkMayStartAt(const ZqTextWidePoint &point)
{
    return point.runOpens || point.byte - point.runStart >= kZqTextPrimeBytes;
}

/* The last place at or before index i where a walk may start (place 0 always may). */
static std::size_t WalkStartAtOrBefore(const std::vector<ZqTextWidePoint> &points,
	std::size_t i)
{
    while (i > 0 && !WalkMayStartAt(points[i])) {
	i--;
    }
    return i;
}

/*
 * The kZqTextPrimeBytes bytes of the line before byte (from a character's
 * first byte on), which the run of a walk from byte opens with.
 */
static std::string RunPrefix(const ZqTextIndex &lineStart, Tcl_Size byte)
{
    std::string prefix;
    Tcl_Size from = byte - kZqTextPrimeBytes;
    /* The segments before from add nothing: the walk may start at any place not after it. */
    ZqTextSegPlace place = ZqTextSegWalkStart(lineStart.linePtr, std::max<Tcl_Size>(from, 0));
    Tcl_Size segStart = place.offset;
    for (ZqTextSegment *segPtr = place.segPtr; segPtr != nullptr && segStart < byte;
	    segPtr = segPtr->nextPtr) {
	Tcl_Size segEnd = segStart + segPtr->size;
	if (segPtr->typePtr != &zqTextCharType) {
	    /* What ends a run: the prefix starts after it, as the run does. */
	    if (segPtr->size > 0 || TogglesRunSettings(segPtr)) {
		prefix.clear();
	    }
	} else if (segEnd > from) {
	    Tcl_Size a = std::max(from, segStart), b = std::min(byte, segEnd);
	    prefix.append(ZqSegChars(segPtr) + (a - segStart), static_cast<std::size_t>(b - a));
	}
	segStart = segEnd;
    }
    /* A tab ends a run (memrchr: a walk asks for some kilobytes each time). */
    const void *tab = memrchr(prefix.data(), '\t', prefix.size());
    if (tab != nullptr) {
	prefix.erase(0, static_cast<const char *>(tab) - prefix.data() + 1);
    }
    std::size_t skip = 0;
    while (skip < prefix.size() && (static_cast<unsigned char>(prefix[skip]) & 0xC0) == 0x80) {
	skip++;
    }
    return prefix.substr(skip);
}

/*
 * Lays out the line's chunks from the remembered place on, as LineLayout
 * does; the tab the walk chose last is settled (at its stop's left when no
 * chunk follows it: only such tabs leave a line remembered).
 */
static void WalkFromPoint(LineLayout &lay, const ZqTextWideLine *cache,
	const ZqTextWidePoint &point)
{
    lay.noCharsYet = false;
    lay.wrapMode = ZQ_TEXT_WRAP_NONE;
    lay.maxX = -1;
    lay.justify = ZQ_JUSTIFY_LEFT;
    lay.tabs = {cache->tabArrayPtr, cache->tabStyle, point.tabIndex};
    lay.x = point.x;
    lay.offerBytes = kWideChunkBytes;
    std::string prefix;
    if (point.byte > point.runStart) {
	prefix = RunPrefix(lay.dlPtr->index, point.byte);
    }
    ZqTextPrimeRun(prefix, lay.dlPtr->index.linePtr, point.byte);
    StartWalkAt(lay, point.byte);
    WalkChunks(lay);
    ZqTextPrimeRun({});
    CompleteBaseChunk();
    if (lay.tabChunkPtr == lay.lastChunkPtr && lay.tabChunkPtr != nullptr) {
	int shift = ZqTextLeftTabEnd(ZqTextTabMetricsOf(lay.textPtr), &lay.tabs, lay.x) - lay.x;
	lay.tabChunkPtr->width += shift;
	lay.x = ZqSatAdd(lay.x, shift);
    } else if (lay.tabChunkPtr != nullptr) {
	lay.x = ZqSatAdd(lay.x, SetTabStopShift(lay.textPtr, &lay.tabs, lay.tabChunkPtr));
    }
    lay.tabChunkPtr = nullptr;
}

/*
 * The bytes of the character at byte of the line: 1 for an image or a
 * window there, and 1 past the line's end.
 */
static Tcl_Size CharBytesAt(const ZqTextIndex &lineStart, Tcl_Size byte)
{
    ZqTextSegPlace place = ZqTextSegWalkStart(lineStart.linePtr, byte);
    Tcl_Size segStart = place.offset;
    for (ZqTextSegment *segPtr = place.segPtr; segPtr != nullptr; segPtr = segPtr->nextPtr) {
	if (byte < segStart + segPtr->size) {
	    if (segPtr->typePtr != &zqTextCharType) {
		return 1;
	    }
	    auto lead = static_cast<unsigned char>(ZqSegChars(segPtr)[byte - segStart]);
	    Tcl_Size n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2
		    : lead < 0xF0		       ? 3
						       : 4;
	    return std::min(n, segStart + segPtr->size - byte);
	}
	segStart += segPtr->size;
    }
    return 1;
}

/*
 * The place of the first chunk with characters that starts at byte, the
 * chunks starting at from (with its tab state) and their tabs those of
 * tabMarks; false when none does.
 */
static bool PlaceOfChunkAt(const ZqTextDispChunk *chunkPtr, const ZqTextWidePoint &from,
	const std::vector<TabMark> &tabMarks, Tcl_Size byte, ZqTextWidePoint *placePtr)
{
    Tcl_Size chunkByte = from.byte;
    std::size_t nextTab = 0;
    const TabMark *tabBefore = nullptr;
    Tcl_Size tabIndex = from.tabIndex;
    Tcl_Size elidedEnd = -1;
    for (; chunkPtr != nullptr && chunkByte <= byte; chunkPtr = chunkPtr->nextPtr) {
	bool opens;
	Tcl_Size runStart = PlaceRunStart(chunkPtr, chunkByte, &elidedEnd, &opens);
	if (chunkByte == byte && chunkPtr->numBytes > 0) {
	    *placePtr = {byte, runStart, chunkPtr->x, 0, 0, 0, false, tabIndex,
		    tabBefore != nullptr, tabBefore != nullptr ? tabBefore->fromX : 0};
	    placePtr->runOpens = opens;
	    return true;
	}
	if (chunkPtr->numBytes > 0) {
	    tabBefore = nullptr;
	}
	if (nextTab < tabMarks.size() && tabMarks[nextTab].chunkPtr == chunkPtr) {
	    tabBefore = &tabMarks[nextTab++];
	    tabIndex = tabBefore->tabIndex;
	}
	chunkByte += chunkPtr->numBytes;
    }
    return false;
}

/*
 * After the stretch before places[next] was measured again, the run of the
 * chunk at that place is the place's: the places up to the next one where
 * a run opens, in that run too, start no walk before its run start.
 */
static void CarryRunStart(std::vector<ZqTextWidePoint> &points, std::size_t next,
	const ZqTextWidePoint &place)
{
    Tcl_Size runStart = place.runStart;
    points[next].runStart = runStart;
    points[next].runOpens = place.runOpens;
    for (std::size_t i = next + 1; i < points.size() && !points[i].runOpens;
	    i++) {
	points[i].runStart = std::max(points[i].runStart, runStart);
    }
}

/*
 * Whether the style of the line's first character still gives the line the
 * settings it was laid out with (an edit at the line's start may change
 * it): not elided, not wrapped, left justified, the same left margin.
 */
static bool LineSettingsKept(ZqText *textPtr, const ZqTextIndex &lineStart,
	const ZqTextWideLine *cache)
{
    ZqTextStyle *stylePtr = ZqTextGetStyle(textPtr, &lineStart);
    const ZqTextStyleValues *sv = stylePtr->sValuePtr;
    bool kept = !sv->elide && sv->wrapMode == ZQ_TEXT_WRAP_NONE && sv->justify == ZQ_JUSTIFY_LEFT
	    && sv->lMargin1 == cache->points.front().x && sv->tabArrayPtr == cache->tabArrayPtr
	    && sv->tabStyle == cache->tabStyle;
    ReleaseStyle(textPtr, stylePtr);
    return kept;
}

/*
 * Carries the change (dx, and the tab state *tabPtr against oldIndex) past
 * the tabs that have no place after them between places[i] and the next:
 * each stays one space after its text while its slack takes up dx and the
 * tab state did not change; false when one may not. Sets *tabPtr and
 * oldIndex to the state before the next place's own tab.
 */
static bool PassQuietTabs(std::vector<ZqTextWidePoint> &points, std::size_t i, int dx,
	ZqTextTabState *tabPtr, Tcl_Size *oldIndexPtr)
{
    ZqTextWidePoint &p = points[i];
    if (p.minSlack == kZqTextNoSlack) {
	return true;
    }
    if (tabPtr->tabIndex != *oldIndexPtr || p.minSlack + static_cast<long long>(dx) < 0) {
	return false;
    }
    p.minSlack = std::min(ZqSatAdd(p.minSlack, dx), kZqTextNoSlack - 1);
    if (i + 1 < points.size()) {
	const ZqTextWidePoint &q = points[i + 1];
	*oldIndexPtr = q.tabIndex - (q.afterTab ? 1 : 0);
	tabPtr->tabIndex = *oldIndexPtr;
    }
    return true;
}

/*
 * The place at next, measured again with the stretch before it, moved to
 * x with tab state tabIndex: moves the places after it as the change
 * reaches them, each tab choosing its stop again from where its text now
 * ends, until the tab state and x at a place are what they were. Returns
 * false when a tab no longer settles at its stop's left, or a tab without
 * a place after it would move otherwise than the text before it.
 */
static bool MovePlacesFrom(ZqText *textPtr, ZqTextWideLine *cache, std::size_t next, int x,
	Tcl_Size tabIndex)
{
    std::vector<ZqTextWidePoint> &points = cache->points;
    const ZqTextTabMetrics metrics = ZqTextTabMetricsOf(textPtr);
    ZqTextTabState tabs{cache->tabArrayPtr, cache->tabStyle, tabIndex};
    int dx = ZqSatSub(x, points[next].x);
    Tcl_Size oldIndex = points[next].tabIndex;
    points[next].x = x;
    points[next].tabIndex = tabIndex;
    for (std::size_t i = next;;) {
	if (!PassQuietTabs(points, i, dx, &tabs, &oldIndex)) {
	    return false;
	}
	if (++i == points.size()) {
	    break;
	}
	if (dx == 0 && tabs.tabIndex == oldIndex) {
	    return true; /* the rest is laid out as before */
	}
	ZqTextWidePoint &p = points[i];
	oldIndex = p.tabIndex;
	if (!p.afterTab) {
	    p.x = ZqSatAdd(p.x, dx);
	    p.tabIndex = tabs.tabIndex;
	    continue;
	}
	int end;
	p.tabFromX = ZqSatAdd(p.tabFromX, dx);
	if (!ZqTextSettleLeftTab(metrics, &tabs, p.tabFromX, &end)) {
	    return false;
	}
	dx = ZqSatSub(end, p.x);
	p.x = end;
	p.tabIndex = tabs.tabIndex;
    }
    cache->length = ZqSatAdd(cache->length, dx);
    return true;
}

/*
 * How long the cells around an edit of a line in cells are taken to be at
 * most: twice its longest cell and some, as text typed into a cell may
 * make it longer, and a cell longer than taken lays the line out whole.
 */
static Tcl_Size CellBound(const ZqTextWideLine *cache)
{
    return std::min(kZqTextEditReach, 2 * cache->longestCell + 32);
}

/*
 * After a walk over an edited stretch that took its cells to be at most
 * bound bytes long: whether the cells it found are no longer (else a
 * longer cell may have changed beyond the stretch: the line is laid out
 * whole again). Notes them with the line.
 */
static bool CellsWithinBound(ZqTextWideLine *cache, Tcl_Size bound)
{
    Tcl_Size found = ZqTextLongestCellNoted();
    if (found > bound && ZqTextEditReachFor(bound) < kZqTextEditReach) {
	return false;
    }
    cache->longestCell = std::max(cache->longestCell, found);
    return true;
}

/*
 * Measures the stretch an edit changed: from a place before it where a walk
 * may start to the first place after it (and that place's first character,
 * to learn its chunk's x and run), which with the places after it moves by
 * what the stretch's width changed (MovePlacesFrom). Returns false when the
 * stretch does not qualify.
 */
static bool MeasureEdited(ZqText *textPtr, const ZqTextIndex &lineStart, ZqTextWideLine *cache)
{
    std::vector<ZqTextWidePoint> &points = cache->points;
    auto next = static_cast<std::size_t>(cache->shiftFrom);
    if (next == 0 || next > points.size()) {
	return false;
    }
    /*
     * In a line measured in cells, the stretch measured again reaches
     * kZqTextEditReach bytes past the edit either way, less in a line
     * whose cells are all shorter: the characters there may be measured
     * otherwise.
     */
    Tcl_Size bound = CellBound(cache);
    Tcl_Size reach = cache->inCells ? ZqTextEditReachFor(bound) : 0;
    std::size_t before = next - 1;
    while (before > 0 && points[before].byte + reach > points[next - 1].byte) {
	before--;
    }
    std::size_t first = WalkStartAtOrBefore(points, before);
    if (next < points.size()) {
	Tcl_Size past = points[next].byte + reach;
	while (next < points.size() && points[next].byte < past) {
	    next++;
	}
    }
    bool toEnd = next == points.size();
    if (first == 0 && !LineSettingsKept(textPtr, lineStart, cache)) {
	return false;
    }
    ZqTextDLine temp{};
    temp.index = lineStart;
    LineLayout lay;
    lay.textPtr = textPtr;
    lay.dlPtr = &temp;
    Tcl_Size nextByte = toEnd ? cache->bytes : points[next].byte;
    lay.stopByte = toEnd ? -1 : nextByte + CharBytesAt(lineStart, nextByte);
    /* The edit moved the place: the walk's chunks, cut every few hundred bytes, must meet it. */
    lay.cutByte = toEnd ? -1 : nextByte;
    ZqTextWidePoint from = points[first];
    ZqTextStartNotingCells();
    WalkFromPoint(lay, cache, from);
    if (!CellsWithinBound(cache, bound)) {
	FreeChunks(textPtr, temp.chunkPtr);
	return false;
    }
    std::vector<ZqTextWidePoint> stretch{WithoutMetrics(from)};
    Tcl_Size end = CollectPoints(temp.chunkPtr, from.byte, stretch, lay.tabMarks);
    ZqTextWidePoint nextPlace{};
    bool found = !toEnd && PlaceOfChunkAt(temp.chunkPtr, from, lay.tabMarks, nextByte, &nextPlace);
    int endX = lay.x;
    FreeChunks(textPtr, temp.chunkPtr);
    if (end < 0 || (toEnd ? end != cache->bytes || !lay.reachedEnd : !found)) {
	return false;
    }
    while (stretch.size() > 1 && stretch.back().byte >= nextByte) {
	stretch.pop_back();
    }
    ReplacePlaces(points, first, next, stretch);
    next = first + stretch.size();
    cache->shiftFrom = -1;
    if (toEnd) {
	cache->length = endX;
	return true;
    }
    CarryRunStart(points, next, nextPlace);
    points[next].afterTab = nextPlace.afterTab;
    points[next].tabFromX = nextPlace.tabFromX;
    return MovePlacesFrom(textPtr, cache, next, nextPlace.x, nextPlace.tabIndex);
}

/* What a stand-in chunk needs to ask the whole line. */
struct StandInInfo {
    ZqText *textPtr;
    ZqTextIndex lineStart;
    Tcl_Size firstByte; /* the stand-in's first byte in the line */
};

static void StandInDraw(ZqText *, ZqTextDispChunk *, int, int, int, int, Display *, Drawable,
	int)
{
    /* Always out of view. */
}

static void StandInForget(ZqText *, ZqTextDispChunk *chunkPtr)
{
    Tcl_Free(chunkPtr->clientData);
    chunkPtr->clientData = nullptr;
}

static ZqTextDLine *WholeLineOf(const StandInInfo *info)
{
    ZqTextIndex index = info->lineStart;
    return BuildLine(info->textPtr, &index, 0, false);
}

/* The byte under layout x, as finding the index at x in the whole line gives it. */
static Tcl_Size StandInPoint(ZqTextDispChunk *chunkPtr, int x)
{
    const auto *info = static_cast<const StandInInfo *>(chunkPtr->clientData);
    ZqTextDLine *wholePtr = WholeLineOf(info);
    Tcl_Size byte = 0;
    for (ZqTextDispChunk *c = wholePtr->chunkPtr; c != nullptr; c = c->nextPtr) {
	if (x < c->x + c->width || c->nextPtr == nullptr) {
	    if (c->numBytes >= 2 && c->measureProc != nullptr) {
		byte += c->measureProc(c, x);
	    }
	    break;
	}
	byte += c->numBytes;
    }
    FreeOneLine(info->textPtr, wholePtr);
    return std::clamp<Tcl_Size>(byte - info->firstByte, 0, chunkPtr->numBytes - 1);
}

/* The box of the byte, from the chunk that holds it in the whole line. */
static void StandInBox(ZqText *textPtr, ZqTextDispChunk *chunkPtr, Tcl_Size byte, int y,
	int height, int baseline, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
{
    const auto *info = static_cast<const StandInInfo *>(chunkPtr->clientData);
    ZqTextDLine *wholePtr = WholeLineOf(info);
    Tcl_Size offset = info->firstByte + byte;
    *xPtr = chunkPtr->x;
    *yPtr = y;
    *widthPtr = *heightPtr = 0;
    for (ZqTextDispChunk *c = wholePtr->chunkPtr; c != nullptr; c = c->nextPtr) {
	if (offset < c->numBytes) {
	    if (c->bboxProc != nullptr) {
		c->bboxProc(textPtr, c, offset, y, height, baseline, xPtr, yPtr, widthPtr,
			heightPtr);
	    }
	    break;
	}
	offset -= c->numBytes;
    }
    FreeOneLine(textPtr, wholePtr);
}

/* A stand-in for bytes of the line from firstByte on, with the line's style and metrics. */
static ZqTextDispChunk *MakeStandIn(ZqText *textPtr, const ZqTextDLine *dlPtr,
	const ZqTextWidePoint &lineMax, Tcl_Size firstByte, Tcl_Size bytes, int x, int width)
{
    auto *chunkPtr = static_cast<ZqTextDispChunk *>(Tcl_Alloc(sizeof(ZqTextDispChunk)));
    std::memset(chunkPtr, 0, sizeof(*chunkPtr));
    chunkPtr->stylePtr = ZqTextGetStyle(textPtr, &dlPtr->index);
    chunkPtr->displayProc = StandInDraw;
    chunkPtr->undisplayProc = StandInForget;
    chunkPtr->measureProc = StandInPoint;
    chunkPtr->bboxProc = StandInBox;
    chunkPtr->x = x;
    chunkPtr->width = width;
    chunkPtr->numBytes = bytes;
    chunkPtr->breakIndex = -1;
    chunkPtr->minAscent = lineMax.ascent;
    chunkPtr->minDescent = lineMax.descent;
    chunkPtr->minHeight = lineMax.minHeight;
    auto *info = static_cast<StandInInfo *>(Tcl_Alloc(sizeof(StandInInfo)));
    *info = {textPtr, dlPtr->index, firstByte};
    chunkPtr->clientData = info;
    return chunkPtr;
}

/* Chunks linked one after the other: the first and the last. */
struct ChunkChain {
    ZqTextDispChunk *first = nullptr;
    ZqTextDispChunk *last = nullptr;
    void Add(ZqTextDispChunk *chunkPtr)
    {
	(last == nullptr ? first : last->nextPtr) = chunkPtr;
	last = chunkPtr;
    }
};

/*
 * The chunk of the embedded window at places[i], laid out there as the
 * walk lays it out; null when it no longer takes the width remembered for
 * it (the distance to the next place).
 */
static ZqTextDispChunk *WindowAtPlace(ZqText *textPtr, const ZqTextDLine *dlPtr,
	const ZqTextWideLine *cache, std::size_t i)
{
    const std::vector<ZqTextWidePoint> &points = cache->points;
    ZqTextIndex index = dlPtr->index;
    index.byteIndex = points[i].byte;
    Tcl_Size offset;
    ZqTextSegment *segPtr = ZqTextIndexSegment(&index, &offset);
    if (segPtr == nullptr || offset != 0 || segPtr->typePtr->layoutProc == nullptr) {
	return nullptr;
    }
    auto *chunkPtr = static_cast<ZqTextDispChunk *>(Tcl_Alloc(sizeof(ZqTextDispChunk)));
    std::memset(chunkPtr, 0, sizeof(*chunkPtr));
    chunkPtr->stylePtr = ZqTextGetStyle(textPtr, &index);
    chunkPtr->x = points[i].x;
    int code = segPtr->typePtr->layoutProc(textPtr, &index, segPtr, 0, -1, 1, 0,
	    ZQ_TEXT_WRAP_NONE, chunkPtr);
    int end = i + 1 < points.size() ? points[i + 1].x : cache->length;
    if (code != 1 || !ZqTextIsWindowChunk(chunkPtr) || chunkPtr->width != end - points[i].x) {
	FreeChunk(textPtr, chunkPtr);
	return nullptr;
    }
    return chunkPtr;
}

/*
 * Adds to the chain the chunks of the line's bytes [from, to), which start
 * at x and end at toX: each embedded window among them laid out in its
 * place, stand-ins for the rest. Returns false when a window no longer
 * takes its remembered width.
 */
static bool AddStandIns(ZqText *textPtr, const ZqTextDLine *dlPtr, const ZqTextWideLine *cache,
	const ZqTextWidePoint &lineMax, ChunkChain &chain, Tcl_Size from, int x, Tcl_Size to,
	int toX)
{
    const std::vector<ZqTextWidePoint> &points = cache->points;
    if (cache->hasWindows) {
	auto it = std::lower_bound(points.begin(), points.end(), from,
		[](const ZqTextWidePoint &p, Tcl_Size b) { return p.byte < b; });
	for (auto i = static_cast<std::size_t>(it - points.begin());
		i < points.size() && points[i].byte < to; i++) {
	    if (!points[i].window) {
		continue;
	    }
	    if (points[i].byte > from) {
		chain.Add(MakeStandIn(textPtr, dlPtr, lineMax, from, points[i].byte - from, x,
			points[i].x - x));
	    }
	    ZqTextDispChunk *windowPtr = WindowAtPlace(textPtr, dlPtr, cache, i);
	    if (windowPtr == nullptr) {
		return false;
	    }
	    chain.Add(windowPtr);
	    from = points[i].byte + 1;
	    x = points[i].x + windowPtr->width;
	}
    }
    if (to > from) {
	chain.Add(MakeStandIn(textPtr, dlPtr, lineMax, from, to - from, x, toX - x));
    }
    return true;
}

/* The largest metrics of all places, relief when any has it. */
static ZqTextWidePoint LineMax(const std::vector<ZqTextWidePoint> &points)
{
    ZqTextWidePoint max{0, 0, 0, 0, 0, 0, false};
    for (const ZqTextWidePoint &p : points) {
	max.ascent = std::max(max.ascent, p.ascent);
	max.descent = std::max(max.descent, p.descent);
	max.minHeight = std::max(max.minHeight, p.minHeight);
	max.relief |= p.relief;
    }
    return max;
}

/*
 * Puts the places of a walk from places[startAt] up to byte end (the
 * walk's chunks start every few hundred bytes) in place of the places it
 * passed, so that the next walk near them starts close to where it is
 * needed. Returns false when a place the walk passed lies elsewhere than
 * the walk put it: the line is not laid out alike from every place.
 */
static bool RefinePoints(ZqTextWideLine *cache, std::size_t startAt,
	std::vector<ZqTextWidePoint> &walked, Tcl_Size end)
{
    std::vector<ZqTextWidePoint> &points = cache->points;
    while (walked.size() > 1 && walked.back().byte >= end) {
	walked.pop_back();
    }
    std::size_t stop = startAt + 1;
    std::size_t w = 0;
    for (; stop < points.size() && points[stop].byte < end; stop++) {
	while (w < walked.size() && walked[w].byte < points[stop].byte) {
	    w++;
	}
	if (w < walked.size() && walked[w].byte == points[stop].byte
		&& walked[w].x != points[stop].x) {
	    return false;
	}
    }
    /* The last place also covers the characters up to the next place. */
    const ZqTextWidePoint &covering = points[stop - 1];
    ZqTextWidePoint &lastPlace = walked.back();
    lastPlace.ascent = std::max(lastPlace.ascent, covering.ascent);
    lastPlace.descent = std::max(lastPlace.descent, covering.descent);
    lastPlace.minHeight = std::max(lastPlace.minHeight, covering.minHeight);
    lastPlace.relief |= covering.relief;
    lastPlace.minSlack = std::min(lastPlace.minSlack, covering.minSlack);
    ReplacePlaces(points, startAt, stop, walked);
    return true;
}

/*
 * The layout x range that views of the line laid out from place start up
 * to byte shownEnd (of bytes, x endX there) may show with all their
 * letters drawn by the chunks laid out: those a kZqTextDrawReach bytes in
 * from either end (walked holds the walk's places).
 */
static void BuiltViews(const std::vector<ZqTextWidePoint> &walked, const ZqTextWidePoint &start,
	Tcl_Size shownEnd, Tcl_Size bytes, int endX, int *leftPtr, int *rightPtr)
{
    *leftPtr = start.byte > 0 ? endX : INT_MIN;
    *rightPtr = shownEnd < bytes ? start.x : INT_MAX;
    for (const ZqTextWidePoint &p : walked) {
	if (start.byte > 0 && p.byte >= start.byte + kZqTextDrawReach) {
	    *leftPtr = std::min(*leftPtr, p.x);
	}
	if (shownEnd < bytes && p.byte + kZqTextDrawReach <= shownEnd) {
	    *rightPtr = std::max(*rightPtr, p.x);
	}
    }
}

/*
 * Lays out the remembered line around the view that starts at layout x
 * viewLeft. Returns false (the line left without chunks) when the line no
 * longer qualifies.
 */
static bool BuildInPart(ZqText *textPtr, ZqTextDLine *dlPtr, ZqTextWideLine *cache,
	int viewLeft)
{
    /*
     * The direction of the line's text comes from its first strong letter,
     * and whether it is measured in cells from its length and letters,
     * which an edit may change.
     */
    if (ZqTextLineDirection(textPtr, dlPtr->index.linePtr) != cache->direction
	    || ZqTextLineInCells(textPtr, dlPtr->index.linePtr) != cache->inCells
	    || (cache->shiftFrom >= 0 && !MeasureEdited(textPtr, dlPtr->index, cache))) {
	return false;
    }
    std::vector<ZqTextWidePoint> &points = cache->points;
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    long long width = std::max(0, dInfoPtr->maxX - dInfoPtr->x);
    /* Room either side, so that a small horizontal scroll finds the line laid out. */
    long long margin = 256;
    /* A view asked for left of the line's start is moved there when shown. */
    viewLeft = std::max(viewLeft, 0);
    int left = ZqClampToInt(viewLeft - margin);
    int right = ZqClampToInt(viewLeft + width + margin);
    auto xAfter = [&points](int x) {
	return static_cast<std::size_t>(std::upper_bound(points.begin(), points.end(), x,
						[](int v, const ZqTextWidePoint &p) { return v < p.x; })
		- points.begin());
    };
    /*
     * In a line measured in cells, the walk also lays out the characters
     * around the view that may be drawn in it.
     */
    Tcl_Size reach = cache->inCells ? kZqTextDrawReach : 0;
    std::size_t last = xAfter(left);
    std::size_t atLeft = last > 0 ? last - 1 : 0, startAt = atLeft;
    while (startAt > 0 && points[startAt].byte + reach > points[atLeft].byte) {
	startAt--;
    }
    startAt = WalkStartAtOrBefore(points, startAt);
    const ZqTextWidePoint start = points[startAt];
    ZqTextWidePoint lineMax = LineMax(points);

    LineLayout lay;
    lay.textPtr = textPtr;
    lay.dlPtr = dlPtr;
    lay.stopX = right;
    lay.stopReach = reach;
    ChunkChain chain;
    bool plain = AddStandIns(textPtr, dlPtr, cache, lineMax, chain, 0, points.front().x,
	    start.byte, start.x);
    dlPtr->chunkPtr = chain.first;
    lay.lastChunkPtr = chain.last;
    if (!plain) {
	FreeChunks(textPtr, dlPtr->chunkPtr);
	dlPtr->chunkPtr = nullptr;
	return false;
    }
    WalkFromPoint(lay, cache, start);
    Tcl_Size shownEnd = lay.curIndex.byteIndex;
    std::vector<ZqTextWidePoint> walked{WithoutMetrics(start)};
    plain = CollectPoints(chain.last != nullptr ? chain.last->nextPtr : dlPtr->chunkPtr,
		    start.byte, walked, lay.tabMarks)
	    >= 0;
    if (!lay.reachedEnd && plain && shownEnd < cache->bytes && lay.x <= cache->length) {
	chain = ChunkChain{};
	plain = AddStandIns(textPtr, dlPtr, cache, lineMax, chain, shownEnd, lay.x, cache->bytes,
		cache->length);
	if (chain.first != nullptr) {
	    (lay.lastChunkPtr == nullptr ? dlPtr->chunkPtr : lay.lastChunkPtr->nextPtr) =
		    chain.first;
	    lay.lastChunkPtr = chain.last;
	}
    } else if (!lay.reachedEnd) {
	plain = false;
    }
    int builtLeft = start.byte > 0 ? start.x : INT_MIN;
    int builtRight = shownEnd < cache->bytes ? lay.x : INT_MAX;
    if (reach > 0) {
	BuiltViews(walked, start, shownEnd, cache->bytes, lay.x, &builtLeft, &builtRight);
    }
    if (!plain || lay.lastChunkPtr == nullptr || !RefinePoints(cache, startAt, walked, shownEnd)) {
	FreeChunks(textPtr, dlPtr->chunkPtr);
	dlPtr->chunkPtr = nullptr;
	return false;
    }
    lay.reachedEnd = cache->reachedEnd;
    dlPtr->lMarginWidth = cache->points.front().x;
    FinishLine(lay);
    if (lineMax.relief) {
	dlPtr->flags |= DLINE_HAS_RELIEF;
    }
    dlPtr->builtLeft = builtLeft;
    dlPtr->builtRight = builtRight;
    return true;
}

/*
 * Where the text the walk of the line looked at ends: past what its
 * chunks read (their text, and their context as far as measuring them
 * read it), where the walk stopped and the line's end, with a few bytes
 * for the characters read to find where those end. Not known when the
 * walk went on into another logical line.
 */
static Tcl_Size WalkReach(const LineLayout &lay)
{
    constexpr Tcl_Size kReachSlack = 8;
    const ZqTextDLine *dlPtr = lay.dlPtr;
    Tcl_Size chunksRead = ZqTextTakeLayoutReach();
    if (lay.curIndex.linePtr != dlPtr->index.linePtr || dlPtr->logicalLinesMerged != 0) {
	return std::numeric_limits<Tcl_Size>::max();
    }
    Tcl_Size walked = lay.curIndex.byteIndex + 1
	    + (lay.lastChunkPtr != nullptr ? lay.lastChunkPtr->numBytes : 0);
    Tcl_Size end = std::max({chunksRead, walked, dlPtr->index.byteIndex + dlPtr->byteCount});
    return end + kReachSlack;
}

/*
 * Walks, breaks and settles the chunks of the display line from its index.
 * False for a line of elided text only (or nothing) up to the end of the
 * text, which is then complete: it still covers its bytes so that walks
 * over display lines move on.
 */
static bool LayOutChunks(LineLayout &lay)
{
    ZqTextDLine *dlPtr = lay.dlPtr;
    /* The cells of a line laid out whole, which NoteWideLine remembers the longest of. */
    ZqTextStartNotingCells();
    StartWalkAt(lay, dlPtr->index.byteIndex);
    WalkChunks(lay);
    CompleteBaseChunk();
    if (lay.noCharsYet) {
	for (ZqTextDispChunk *chunkPtr = dlPtr->chunkPtr; chunkPtr; chunkPtr = chunkPtr->nextPtr) {
	    dlPtr->byteCount += chunkPtr->numBytes;
	}
	return false;
    }
    BreakLine(lay);
    /* Chunks freed at the break may have reopened their run; close it. */
    CompleteBaseChunk();
    if (lay.tabChunkPtr != nullptr) {
	SetTabStopShift(lay.textPtr, &lay.tabs, lay.tabChunkPtr);
    }
    return true;
}

/*
 * A wrapped line whose last run is drawn in visual order is drawn as its
 * chunks hold it, without the text after the break that the layout
 * measured its last letters with: drawn wider than laid out, it must still
 * fit. Returns the byte of the logical line to end the line at, before its
 * last cluster, when the run does not fit and the line shows a character
 * before it and lies in one logical line; else -1, with the last character
 * chunk widened (and the chunks after it moved) to where the run is drawn.
 */
static Tcl_Size FitDrawnRun(LineLayout &lay)
{
    ZqTextDLine *dlPtr = lay.dlPtr;
    if (lay.maxX < 0 || lay.reachedEnd) {
	/* Unwrapped, or no text after the line was measured with its last letters. */
	return -1;
    }
    ZqTextDispChunk *lastPtr = nullptr;
    Tcl_Size before = 0, lastBefore = 0, firstShown = -1;
    for (ZqTextDispChunk *c = dlPtr->chunkPtr; c != nullptr; c = c->nextPtr) {
	if (ZqTextIsCharChunk(c) && c->numBytes > 0) {
	    lastPtr = c;
	    lastBefore = before;
	}
	if (firstShown < 0 && c->numBytes > 0 && !ZqTextChunkElided(c)) {
	    firstShown = before;
	}
	before += c->numBytes;
    }
    int right;
    if (lastPtr == nullptr || !ZqTextRunDrawnRight(lastPtr, &right)) {
	return -1;
    }
    /* The last cluster may begin in a chunk before the last one; it stays when it opens the line. */
    Tcl_Size cut = lastBefore + ZqTextLastClusterStart(lastPtr);
    if (right > lay.maxX && cut > firstShown && dlPtr->logicalLinesMerged == 0) {
	return dlPtr->index.byteIndex + cut;
    }
    int wider = right - (lastPtr->x + lastPtr->width);
    if (wider > 0) {
	lastPtr->width += wider;
	for (ZqTextDispChunk *c = lastPtr->nextPtr; c != nullptr; c = c->nextPtr) {
	    c->x = ZqSatAdd(c->x, wider);
	}
    }
    return -1;
}

static ZqTextDLine *BuildLine(ZqText *textPtr, ZqTextIndex *indexPtr, int viewLeft,
	bool inPart)
{
    auto *dlPtr = static_cast<ZqTextDLine *>(Tcl_Alloc(sizeof(ZqTextDLine)));
    std::memset(dlPtr, 0, sizeof(*dlPtr));
    dlPtr->index = *indexPtr;
    dlPtr->flags = DLINE_FRESH | DLINE_NEEDS_REDRAW;
    dlPtr->builtLeft = INT_MIN;
    dlPtr->builtRight = INT_MAX;
    dlPtr->reach = std::numeric_limits<Tcl_Size>::max();
    if (indexPtr->byteIndex == 0 && LayoutElidedLine(textPtr, dlPtr)) {
	return dlPtr;
    }
    if (indexPtr->byteIndex == 0 && inPart) {
	if (ZqTextWideLine *cache = ZqTextWideLineFor(textPtr, indexPtr->linePtr)) {
	    if (BuildInPart(textPtr, dlPtr, cache, viewLeft)) {
		return dlPtr;
	    }
	    ZqTextForgetWideLine(textPtr);
	}
    }

    (void)ZqTextTakeLayoutReach();
    Tcl_Size endByte = -1;
    for (;;) {
	LineLayout lay;
	lay.textPtr = textPtr;
	lay.dlPtr = dlPtr;
	lay.endByte = endByte;
	if (!LayOutChunks(lay)) {
	    return dlPtr;
	}
	endByte = FitDrawnRun(lay);
	if (endByte >= 0) {
	    FreeChunks(textPtr, dlPtr->chunkPtr);
	    dlPtr->chunkPtr = nullptr;
	    continue;
	}
	FinishLine(lay);
	dlPtr->reach = WalkReach(lay);
	if (dlPtr->reach != std::numeric_limits<Tcl_Size>::max()) {
	    Tcl_Size &most = textPtr->dInfoPtr->layoutReach;
	    most = std::max(most, dlPtr->reach - dlPtr->index.byteIndex);
	}
	if (indexPtr->byteIndex == 0 && inPart) {
	    NoteWideLine(lay);
	}
	return dlPtr;
    }
}

ZqTextDLine *BuildDisplayLine(ZqText *textPtr, ZqTextIndex *indexPtr)
{
    return BuildLine(textPtr, indexPtr, textPtr->dInfoPtr->newXPixelOffset, true);
}

bool ZqTextWidenLines(ZqText *textPtr, int left)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    long long right = static_cast<long long>(left) + std::max(0, dInfoPtr->maxX - dInfoPtr->x);
    bool any = false;
    ZqTextDLine *prevPtr = nullptr;
    for (ZqTextDLine *dlPtr = dInfoPtr->dLinePtr; dlPtr != nullptr;
	    prevPtr = dlPtr, dlPtr = dlPtr->nextPtr) {
	if (dlPtr->builtLeft <= left && right <= dlPtr->builtRight) {
	    continue;
	}
	ZqTextIndex index = dlPtr->index;
	ZqTextDLine *freshPtr = BuildLine(textPtr, &index, left, true);
	freshPtr->y = dlPtr->y;
	freshPtr->oldY = dlPtr->oldY;
	freshPtr->flags = dlPtr->flags | DLINE_NEEDS_REDRAW;
	freshPtr->nextPtr = dlPtr->nextPtr;
	if (prevPtr == nullptr) {
	    dInfoPtr->dLinePtr = freshPtr;
	} else {
	    prevPtr->nextPtr = freshPtr;
	}
	FreeOneLine(textPtr, dlPtr);
	dlPtr = freshPtr;
	any = true;
    }
    return any;
}

/* --- Releasing display lines -------------------------------------------------- */

static void FreeOneLine(ZqText *textPtr, ZqTextDLine *dlPtr)
{
    FreeChunks(textPtr, dlPtr->chunkPtr);
    Tcl_Free(dlPtr);
}

void ReleaseDisplayLines(ZqText *textPtr, ZqTextDLine *firstPtr, ZqTextDLine *stopPtr,
	int mode)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (firstPtr == nullptr || firstPtr == stopPtr) {
	return;
    }
    if (mode == ZQ_DLINE_UNLINK) {
	if (dInfoPtr->dLinePtr == firstPtr) {
	    dInfoPtr->dLinePtr = stopPtr;
	} else {
	    ZqTextDLine *prevPtr = dInfoPtr->dLinePtr;
	    while (prevPtr != nullptr && prevPtr->nextPtr != firstPtr) {
		prevPtr = prevPtr->nextPtr;
	    }
	    if (prevPtr == nullptr) {
		Tcl_Panic("ReleaseDisplayLines couldn't find line");
	    }
	    prevPtr->nextPtr = stopPtr;
	}
    }
    if (mode == ZQ_DLINE_TEMPORARY) {
	ZqTextDebugAppendIndex(textPtr, "zq_textHeightCalc", &firstPtr->index);
    } else {
	dInfoPtr->dLinesReleased++;
    }
    while (firstPtr != stopPtr && firstPtr != nullptr) {
	ZqTextDLine *nextPtr = firstPtr->nextPtr;
	FreeOneLine(textPtr, firstPtr);
	firstPtr = nextPtr;
    }
}
