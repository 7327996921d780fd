/*
 * kept_lines.cc --
 *
 *	The display lines shown after an edit in a long wrapped logical line,
 *	kept across the edit. A wrapped display line is laid out from its own
 *	text on, so one that starts after the edited bytes is laid out as
 *	before once the edit is made, only moved by the bytes the edit added
 *	or took: such lines are set aside while the edit is made and put back
 *	moved after it, and the update of the display takes each one whose
 *	start the lines laid out again reach, instead of laying it out and
 *	drawing it again. The lines shown before the edit, whose layout may
 *	take the edited text as context, stay marked: the update lays each
 *	out again and keeps the old one, pixels and all, when alike.
 */

#include "display_internal.h"

#include <limits>

namespace {

/*
 * The most bytes of the line before the edit searched for a letter with a
 * strong direction, which decides the direction of every display line of
 * the logical line: when none is there, nothing is kept.
 */
constexpr Tcl_Size kDirectionSearch = 4096;

/* Whether the pending edit of the widget is the change [index1, index2). */
bool IsPendingEdit(const ZqTextDInfo *dInfoPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr)
{
    const ZqTextPendingEdit &edit = dInfoPtr->pendingEdit;
    return edit.linePtr != nullptr && index1Ptr->linePtr == edit.linePtr
	    && index2Ptr->linePtr == edit.linePtr && index1Ptr->byteIndex == edit.from
	    && index2Ptr->byteIndex == edit.to;
}

/*
 * Whether a display line from firstPtr on, before stopPtr, has a chunk in a
 * style that does not wrap: such a line may be laid out in cells of its
 * logical line, chosen by what the whole line holds.
 */
bool AnyUnwrapped(const ZqTextDLine *firstPtr, const ZqTextDLine *stopPtr)
{
    for (const ZqTextDLine *dlPtr = firstPtr; dlPtr != stopPtr; dlPtr = dlPtr->nextPtr) {
	for (const ZqTextDispChunk *c = dlPtr->chunkPtr; c != nullptr; c = c->nextPtr) {
	    if (c->stylePtr != nullptr && c->stylePtr->sValuePtr->wrapMode == ZQ_TEXT_WRAP_NONE) {
		return true;
	    }
	}
    }
    return false;
}

/*
 * The first display line from firstPtr on, before stopPtr, that starts in
 * the edited logical line after the change; null when none does, when the
 * line's direction may change with the edit or when one of them does not wrap.
 */
ZqTextDLine *FirstKept(ZqText *textPtr, ZqTextDLine *firstPtr, ZqTextDLine *stopPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    if (!IsPendingEdit(textPtr->dInfoPtr, index1Ptr, index2Ptr)) {
	return nullptr;
    }
    ZqTextDLine *dlPtr = firstPtr;
    while (dlPtr != nullptr && dlPtr != stopPtr
	    && (dlPtr->index.linePtr != index2Ptr->linePtr
		    || dlPtr->index.byteIndex <= index2Ptr->byteIndex)) {
	dlPtr = dlPtr->nextPtr;
    }
    if (dlPtr == nullptr || dlPtr == stopPtr || dlPtr->index.linePtr != index2Ptr->linePtr
	    || AnyUnwrapped(dlPtr, stopPtr)
	    || !ZqTextDirectionSetBefore(index1Ptr->linePtr, index1Ptr->byteIndex,
		    kDirectionSearch)) {
	return nullptr;
    }
    return dlPtr;
}

/*
 * Whether a new layout of a display line may be checked against it: its
 * chunks are of characters or elided text only, whose drawing depends on
 * what the chunks hold (ZqTextCharChunksAlike) and nothing else.
 */
bool Checkable(const ZqTextDLine *dlPtr)
{
    for (const ZqTextDispChunk *c = dlPtr->chunkPtr; c != nullptr; c = c->nextPtr) {
	if (!ZqTextChunkElided(c) && !ZqTextIsCharChunk(c)) {
	    return false;
	}
    }
    return dlPtr->logicalLinesMerged == 0;
}

/*
 * Marks DLINE_CHECK the display lines from firstPtr on, before stopPtr,
 * that end before the pending edit [index1, index2) in its logical line
 * and may be checked; returns the first line not marked.
 */
ZqTextDLine *MarkLinesBefore(ZqText *textPtr, ZqTextDLine *firstPtr, ZqTextDLine *stopPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    if (!IsPendingEdit(textPtr->dInfoPtr, index1Ptr, index2Ptr)) {
	return firstPtr;
    }
    ZqTextDLine *dlPtr = firstPtr;
    while (dlPtr != nullptr && dlPtr != stopPtr && dlPtr->index.linePtr == index1Ptr->linePtr
	    && dlPtr->index.byteIndex + dlPtr->byteCount <= index1Ptr->byteIndex
	    && Checkable(dlPtr)) {
	dlPtr->flags |= DLINE_CHECK;
	dlPtr = dlPtr->nextPtr;
    }
    return dlPtr;
}

/* Whether two display lines at the same index are laid out and drawn alike. */
bool LinesAlike(const ZqTextDLine *a, const ZqTextDLine *b)
{
    if (a->byteCount != b->byteCount || a->logicalLinesMerged != b->logicalLinesMerged
	    || a->height != b->height || a->baseline != b->baseline
	    || a->spaceAbove != b->spaceAbove || a->spaceBelow != b->spaceBelow
	    || a->lMarginColor != b->lMarginColor || a->lMarginWidth != b->lMarginWidth
	    || a->rMarginColor != b->rMarginColor || a->rMarginWidth != b->rMarginWidth
	    || a->length != b->length || a->builtLeft != b->builtLeft
	    || a->builtRight != b->builtRight
	    || (a->flags & DLINE_HAS_RELIEF) != (b->flags & DLINE_HAS_RELIEF)) {
	return false;
    }
    const ZqTextDispChunk *ca = a->chunkPtr, *cb = b->chunkPtr;
    for (; ca != nullptr && cb != nullptr; ca = ca->nextPtr, cb = cb->nextPtr) {
	if (ca->x != cb->x || ca->stylePtr != cb->stylePtr || ca->displayProc != cb->displayProc
		|| ca->undisplayProc != cb->undisplayProc || ca->measureProc != cb->measureProc
		|| ca->bboxProc != cb->bboxProc || ca->numBytes != cb->numBytes
		|| ca->minAscent != cb->minAscent || ca->minDescent != cb->minDescent
		|| ca->minHeight != cb->minHeight || ca->width != cb->width
		|| ca->breakIndex != cb->breakIndex) {
	    return false;
	}
	if (ZqTextIsCharChunk(ca) && !ZqTextCharChunksAlike(a->chunkPtr, ca, b->chunkPtr, cb)) {
	    return false;
	}
    }
    return ca == nullptr && cb == nullptr;
}

/* The display line before dlPtr in the widget's list; null for the first. */
ZqTextDLine *LineBefore(ZqTextDInfo *dInfoPtr, ZqTextDLine *dlPtr)
{
    ZqTextDLine *prevPtr = nullptr;
    for (ZqTextDLine *p = dInfoPtr->dLinePtr; p != nullptr && p != dlPtr; p = p->nextPtr) {
	prevPtr = p;
    }
    return prevPtr;
}

} // namespace

void ZqTextKeptLinesBeforeEdit(ZqText *textPtr, const ZqTextIndex *fromPtr,
	const ZqTextIndex *toPtr, Tcl_Size inserted)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    ZqTextFreeKeptLines(textPtr);
    dInfoPtr->pendingEdit = {};
    if (toPtr != nullptr && fromPtr->linePtr == toPtr->linePtr) {
	dInfoPtr->pendingEdit = {fromPtr->linePtr, fromPtr->byteIndex, toPtr->byteIndex, inserted};
    }
}

void ZqTextReleaseChangedLines(ZqText *textPtr, ZqTextDLine *firstPtr, ZqTextDLine *stopPtr,
	const ZqTextIndex *index1Ptr, const ZqTextIndex *index2Ptr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    firstPtr = MarkLinesBefore(textPtr, firstPtr, stopPtr, index1Ptr, index2Ptr);
    ZqTextDLine *keptPtr = FirstKept(textPtr, firstPtr, stopPtr, index1Ptr, index2Ptr);
    if (keptPtr == nullptr || dInfoPtr->keptLines != nullptr) {
	ReleaseDisplayLines(textPtr, firstPtr, stopPtr, ZQ_DLINE_UNLINK);
	return;
    }
    ReleaseDisplayLines(textPtr, firstPtr, keptPtr, ZQ_DLINE_UNLINK);
    ZqTextDLine *lastPtr = keptPtr;
    while (lastPtr->nextPtr != stopPtr) {
	lastPtr = lastPtr->nextPtr;
    }
    ZqTextDLine *prevPtr = LineBefore(dInfoPtr, keptPtr);
    if (prevPtr == nullptr) {
	dInfoPtr->dLinePtr = stopPtr;
    } else {
	prevPtr->nextPtr = stopPtr;
    }
    lastPtr->nextPtr = nullptr;
    dInfoPtr->keptLines = keptPtr;
    dInfoPtr->dLinesReleased++;
}

void ZqTextKeptLinesAfterEdit(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr) {
	return;
    }
    ZqTextDLine *keptPtr = dInfoPtr->keptLines;
    const ZqTextPendingEdit edit = dInfoPtr->pendingEdit;
    dInfoPtr->keptLines = nullptr;
    dInfoPtr->pendingEdit = {};
    if (keptPtr == nullptr) {
	return;
    }
    Tcl_Size shift = edit.inserted - (edit.to - edit.from);
    ZqTextDLine *lastPtr = keptPtr;
    for (ZqTextDLine *p = keptPtr; p != nullptr; p = p->nextPtr) {
	if (p->index.linePtr == edit.linePtr) {
	    p->index.byteIndex += shift;
	    if (p->reach != std::numeric_limits<Tcl_Size>::max()) {
		p->reach += shift;
	    }
	}
	lastPtr = p;
    }
    /* Back among the lines the change left, in the order of their text. */
    ZqTextDLine *prevPtr = nullptr, *nextPtr = dInfoPtr->dLinePtr;
    while (nextPtr != nullptr && ZqTextIndexCompare(&nextPtr->index, &keptPtr->index) < 0) {
	prevPtr = nextPtr;
	nextPtr = nextPtr->nextPtr;
    }
    lastPtr->nextPtr = nextPtr;
    if (prevPtr == nullptr) {
	dInfoPtr->dLinePtr = keptPtr;
    } else {
	prevPtr->nextPtr = keptPtr;
    }
}

void ZqTextFreeKeptLines(ZqText *textPtr)
{
    ZqTextDInfo *dInfoPtr = textPtr->dInfoPtr;
    if (dInfoPtr == nullptr || dInfoPtr->keptLines == nullptr) {
	return;
    }
    ZqTextDLine *keptPtr = dInfoPtr->keptLines;
    dInfoPtr->keptLines = nullptr;
    ReleaseDisplayLines(textPtr, keptPtr, nullptr, ZQ_DLINE_PLAIN);
}

ZqTextDLine *ZqTextCheckedLine(ZqText *textPtr, ZqTextDLine *prevPtr, ZqTextDLine *oldPtr)
{
    ZqTextIndex index = oldPtr->index;
    ZqTextDLine *newPtr = BuildDisplayLine(textPtr, &index);
    oldPtr->flags &= ~DLINE_CHECK;
    if (LinesAlike(oldPtr, newPtr)) {
	/* Laid out alike, it may now have looked at other text. */
	oldPtr->reach = newPtr->reach;
	ReleaseDisplayLines(textPtr, newPtr, nullptr, ZQ_DLINE_PLAIN);
	return oldPtr;
    }
    newPtr->nextPtr = oldPtr->nextPtr;
    if (prevPtr == nullptr) {
	textPtr->dInfoPtr->dLinePtr = newPtr;
    } else {
	prevPtr->nextPtr = newPtr;
    }
    oldPtr->nextPtr = nullptr;
    ReleaseDisplayLines(textPtr, oldPtr, nullptr, ZQ_DLINE_PLAIN);
    return newPtr;
}
