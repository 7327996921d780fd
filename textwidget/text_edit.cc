/*
 * text_edit.cc --
 *
 *	The three editing primitives of the text widget (insert strings,
 *	delete a range, replace a range) and the two readers built on the
 *	same walk (collect characters, count between indices). Every edit,
 *	undo and redo comes through here, so every peer's view, selection,
 *	undo stack and modified state is kept consistent in one place.
 */

#include "index_util.h"
#include "text.h"

#include <cstring>
#include <vector>

namespace {

/* A peer whose view must be put back after an edit, and where. */
struct ViewReset {
    ZqText *peer;
    Tcl_Size line; /* line number in the whole text */
    Tcl_Size byteIndex;
};

/*
 * The views to put back after one edit: kept in the record for up to five
 * peers, so an ordinary edit allocates nothing for them.
 */
class ViewResets {
public:
    void push_back(const ViewReset &r)
    {
	if (count_ < kLocal) {
	    local_[count_++] = r;
	} else {
	    extra_.push_back(r);
	}
    }
    template <typename F>
    void forEach(F f) const
    {
	for (int i = 0; i < count_; i++) {
	    f(local_[i]);
	}
	for (const ViewReset &r : extra_) {
	    f(r);
	}
    }

private:
    static constexpr int kLocal = 5;
    ViewReset local_[kLocal];
    int count_ = 0;
    std::vector<ViewReset> extra_;
};

ZqSharedText *SharedOf(ZqSharedText *shared, ZqText *textPtr)
{
    return shared ? shared : textPtr->sharedTextPtr;
}

/*
 * Makes a peer's view start again at a line and byte of the whole text.
 * While an undo or redo replays a step, the top goes to the start of its
 * display line once, when the step is done: laying out the line up to the
 * top after each of the step's edits would cost the line's length each
 * time. So it does when the caller puts the view back itself after the
 * edit (later set): the top meanwhile names text that exists.
 */
void ResetView(ZqText *peer, ZqTextBTree *tree, Tcl_Size line, Tcl_Size byteIndex, bool clamp,
	bool later = false)
{
    ZqTextIndex index;
    ZqTextMakeByteIndex(tree, nullptr, line, byteIndex, &index);
    if (clamp) {
	ZqTextIndexClamp(peer, &index, 0);
    }
    if (later || peer->sharedTextPtr->replayPtr) {
	ZqTextSetTopIndexLater(peer, &index);
    } else {
	ZqTextSetTopIndex(peer, &index, 0);
    }
}

/* Records an insertion or deletion on the undo stack, closing a step of another kind. */
void RecordEdit(ZqSharedText *shared, ZqText *textPtr, Tcl_Obj *chars, int kind,
	const ZqTextIndex *index1, const ZqTextIndex *index2)
{
    if (!shared->undo || textPtr == nullptr) {
	return;
    }
    if (shared->autoSeparators && shared->lastEditMode != kind) {
	ZqUndoInsertUndoSeparator(shared->undoStack);
    }
    shared->lastEditMode = kind;
    TextRecordUndo(textPtr, chars, kind == ZQ_TEXT_EDIT_INSERT, index1, index2);
}

/* Gives the inserted characters exactly the tags of the list. */
int ApplyTagList(ZqSharedText *shared, ZqText *textPtr, Tcl_Interp *interp, Tcl_Obj *tagList,
	const ZqTextIndex *first, const ZqTextIndex *last)
{
    Tcl_Size numTags = 0;
    ZqTextTag **oldTags = ZqBTreeTagsAt(first, nullptr, &numTags);
    for (Tcl_Size i = 0; i < numTags; i++) {
	ZqTextIndex a = *first, b = *last;
	ZqBTreeTagRange(&a, &b, oldTags[i], 0);
    }
    Tcl_Free(oldTags);
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, tagList, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqText *owner = textPtr ? textPtr : shared->peers;
    for (Tcl_Size i = 0; i < objc; i++) {
	ZqTextTag *tag = TextMakeTag(owner, Tcl_GetString(objv[i]), nullptr);
	ZqTextIndex a = *first, b = *last;
	ZqBTreeTagRange(&a, &b, tag, 1);
    }
    return TCL_OK;
}

/* Inserts one chars word (and its optional tag list) at the index, advancing it. */
int InsertOne(ZqSharedText *shared, ZqText *textPtr, Tcl_Interp *interp, Tcl_Obj *charsObj,
	Tcl_Obj *tagList, ZqTextIndex *index, int viewUpdate)
{
    ZqTextBTree *tree = shared->tree;
    Tcl_Size numLines = ZqBTreeNumLines(tree, textPtr);
    if (numLines > 0 && ZqBTreeLinesTo(textPtr, index->linePtr) == numLines) {
	ZqTextMakeByteIndex(tree, textPtr, numLines - 1, ZQ_TEXT_LINE_END, index);
    }
    Tcl_Size length;
    const char *chars = Tcl_GetStringFromObj(charsObj, &length);
    bool oneLine = std::memchr(chars, '\n', length) == nullptr;
    ZqTextLineStartsBeforeEdit(shared, index, oneLine ? index : nullptr, length);
    ZqTextWideLineBeforeEdit(shared, index, oneLine ? index : nullptr, length);

    ViewResets resets;
    for (ZqText *p = shared->peers; p; p = p->next) {
	if (p->topIndex.linePtr == index->linePtr) {
	    Tcl_Size byteIndex = p->topIndex.byteIndex;
	    if (index->byteIndex < byteIndex) {
		byteIndex += length;
	    }
	    resets.push_back({p, ZqBTreeLinesTo(nullptr, index->linePtr), byteIndex});
	}
    }
    ZqTextChanged(shared, textPtr, index, index);
    shared->stateEpoch++;
    ZqTextPlacesEdit places = ZqTextPlacesBeforeEdit(index, nullptr);
    Tcl_Size at = index->byteIndex;
    ZqBTreeInsertText(tree, index, chars);
    if (oneLine) {
	ZqTextPlacesAfterEdit(places, chars, length);
	ZqTextLineFactsAfterEdit(shared, index->linePtr, at, shared->stateEpoch - 1, length, chars,
		length);
    }

    ZqTextIndex end;
    ZqTextLineStartsAfterEdit(shared);
    ZqTextWideLineAfterEdit(shared);
    ZqTextIndexForwBytes(nullptr, index, length, &end);
    TextReplayNoteInsert(shared, index, &end);
    if (length > 0) {
	RecordEdit(shared, textPtr, charsObj, ZQ_TEXT_EDIT_INSERT, index, &end);
	TextNoteEdit(shared);
    }
    resets.forEach([&](const ViewReset &r) {
	ResetView(r.peer, tree, r.line, r.byteIndex, false, r.peer == textPtr && !viewUpdate);
    });
    for (ZqText *p = shared->peers; p; p = p->next) {
	if (p->selTagPtr && ZqBTreeIsTagged(index, p->selTagPtr)) {
	    TextSendSelectionEvent(p);
	}
	p->abortSelections = 1;
    }
    if (tagList == nullptr) {
	return TCL_OK;
    }
    int code = ApplyTagList(shared, textPtr, interp, tagList, index, &end);
    /*
     * Putting the view back may have laid out the new text before it had
     * its tags: the display lines remembered from near it on are out of
     * date, and so may be the start of the top display line.
     */
    for (ZqText *p = shared->peers; p; p = p->next) {
	ZqTextLineStartsBeforeRestyle(p, index, &end);
	ZqTextUnsettleTopNear(p, index, &end);
    }
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    *index = end;
    return TCL_OK;
}

/* Where a peer's view must go after [i1, i2) is deleted; false when it stays. */
bool ViewAfterDeletion(const ZqText *peer, const ZqTextIndex &i1, const ZqTextIndex &i2,
	Tcl_Size *byteIndex)
{
    const ZqTextIndex &top = peer->topIndex;
    if (ZqTextIndexCompare(&i2, &top) <= 0) {
	if (i2.linePtr != top.linePtr) {
	    return false;
	}
	*byteIndex = i1.byteIndex + (top.byteIndex - i2.byteIndex);
	return true;
    }
    if (ZqTextIndexCompare(&i1, &top) <= 0) {
	*byteIndex = i1.byteIndex;
	return true;
    }
    if (i1.linePtr == top.linePtr) {
	*byteIndex = top.byteIndex;
	return true;
    }
    return false;
}

/* Removes every tag (and each peer's selection) from the range before it goes. */
void UntagRange(ZqSharedText *shared, const ZqTextIndex &i1, const ZqTextIndex &i2)
{
    Tcl_HashSearch search;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(&shared->tagTable, &search); h;
	    h = Tcl_NextHashEntry(&search)) {
	ZqTextIndex a = i1, b = i2;
	ZqBTreeTagRange(&a, &b, static_cast<ZqTextTag *>(Tcl_GetHashValue(h)), 0);
    }
    for (ZqText *p = shared->peers; p; p = p->next) {
	ZqTextIndex a = i1, b = i2;
	if (p->selTagPtr && ZqBTreeTagRange(&a, &b, p->selTagPtr, 0)) {
	    TextSendSelectionEvent(p);
	    p->abortSelections = 1;
	}
    }
}

/*
 * Removes every tag from the final newline [newline, end), which a deletion
 * that reaches the end leaves in place, and has the peers lay out and
 * measure its line again as a tag removal does: nothing else marks it when
 * no character goes. Returns the number of tags it had.
 */
Tcl_Size UntagFinalNewline(ZqSharedText *shared, const ZqTextIndex &newline,
	const ZqTextIndex &end)
{
    Tcl_Size numTags = 0;
    ZqTextTag **tags = ZqBTreeTagsAt(&newline, nullptr, &numTags);
    for (Tcl_Size i = 0; i < numTags; i++) {
	ZqTextIndex a = newline, b = end;
	if (tags[i]->affectsDisplay) {
	    RedrawTagRange(shared, nullptr, &a, &b, tags[i], 0);
	}
	ZqBTreeTagRange(&a, &b, tags[i], 0);
    }
    Tcl_Free(tags);
    return numTags;
}

} // namespace

int TextInsertStrings(ZqSharedText *sharedTextPtr, ZqText *textPtr, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[], const ZqTextIndex *indexPtr, int viewUpdate)
{
    ZqSharedText *shared = SharedOf(sharedTextPtr, textPtr);
    ZqTextIndex index = *indexPtr;
    for (Tcl_Size i = 0; i < objc; i += 2) {
	Tcl_Obj *tagList = i + 1 < objc ? objv[i + 1] : nullptr;
	if (InsertOne(shared, textPtr, interp, objv[i], tagList, &index, viewUpdate) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

int TextDeleteRange(ZqSharedText *sharedTextPtr, ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, int viewUpdate)
{
    ZqSharedText *shared = SharedOf(sharedTextPtr, textPtr);
    ZqTextBTree *tree = shared->tree;
    ZqTextIndex i1 = *index1Ptr, i2;
    if (index2Ptr) {
	i2 = *index2Ptr;
    } else {
	ZqTextIndexForwChars(textPtr, &i1, 1, &i2, ZQ_COUNT_INDICES);
    }
    if (ZqTextIndexCompare(&i1, &i2) >= 0) {
	return TCL_OK;
    }
    Tcl_Size line1 = ZqBTreeLinesTo(textPtr, i1.linePtr);
    Tcl_Size line2 = ZqBTreeLinesTo(textPtr, i2.linePtr);
    if (line2 == ZqBTreeNumLines(tree, textPtr)) {
	/* The final newline stays: delete the one before the range instead. */
	ZqTextIndex oldI2 = i2;
	ZqTextIndexBackChars(textPtr, &oldI2, 1, &i2, ZQ_COUNT_INDICES);
	if (line1 > 0 && i1.byteIndex == 0) {
	    ZqTextIndex old = i1;
	    ZqTextIndexBackChars(textPtr, &old, 1, &i1, ZQ_COUNT_INDICES);
	    line1--;
	}
	Tcl_Size numTags = UntagFinalNewline(shared, i2, oldI2);
	line2--;
	if (numTags == 0 && ZqTextIndexCompare(&i1, &i2) >= 0) {
	    /* Nothing but the untagged final newline: nothing changes. */
	    return TCL_OK;
	}
    }
    ZqTextLineStartsBeforeEdit(shared, &i1, i1.linePtr == i2.linePtr ? &i2 : nullptr, 0);
    ZqTextWideLineBeforeEdit(shared, &i1, &i2, 0);
    UntagRange(shared, i1, i2);
    ZqTextChanged(shared, textPtr, &i1, &i2);

    ViewResets resets;
    Tcl_Size firstLine = ZqBTreeLinesTo(nullptr, i1.linePtr);
    for (ZqText *p = shared->peers; p; p = p->next) {
	Tcl_Size byteIndex;
	if (ViewAfterDeletion(p, i1, i2, &byteIndex)) {
	    resets.push_back({p, firstLine, byteIndex});
	}
    }
    if (ZqTextIndexCompare(&i1, &i2) < 0) {
	if (shared->undo && textPtr) {
	    Tcl_Obj *chars = TextCollectChars(textPtr, &i1, &i2, 0);
	    Tcl_IncrRefCount(chars);
	    RecordEdit(shared, textPtr, chars, ZQ_TEXT_EDIT_DELETE, &i1, &i2);
	    Tcl_DecrRefCount(chars);
	}
	shared->stateEpoch++;
	bool oneLine = i1.linePtr == i2.linePtr;
	ZqTextPlacesEdit places = ZqTextPlacesBeforeEdit(&i1, oneLine ? &i2 : nullptr);
	TextReplayNoteDelete(shared, &i1, &i2);
	Tcl_Size deleted = i2.byteIndex - i1.byteIndex, at = i1.byteIndex;
	ZqBTreeDeleteRange(tree, &i1, &i2);
	if (oneLine) {
	    ZqTextPlacesAfterEdit(places, nullptr, 0);
	    ZqTextLineFactsAfterEdit(shared, i1.linePtr, at, shared->stateEpoch - 1, -deleted, nullptr,
		    0);
	}
	TextNoteEdit(shared);
    }
    ZqTextLineStartsAfterEdit(shared);
    ZqTextWideLineAfterEdit(shared);
    resets.forEach([&](const ViewReset &r) {
	if (r.peer != textPtr) {
	    ResetView(r.peer, tree, r.line, r.byteIndex, true);
	} else {
	    ResetView(r.peer, tree, r.line, r.byteIndex, false, !viewUpdate);
	}
    });
    if (line1 == line2) {
	for (ZqText *p = shared->peers; p; p = p->next) {
	    p->abortSelections = 1;
	}
    }
    return TCL_OK;
}

int TextReplaceRange(ZqText *textPtr, Tcl_Interp *interp, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, Tcl_Size objc, Tcl_Obj *const objv[], int viewUpdate)
{
    ZqSharedText *shared = textPtr->sharedTextPtr;
    int autoSeparators = shared->autoSeparators;
    if (shared->undo) {
	shared->autoSeparators = 0;
	if (autoSeparators && shared->lastEditMode != ZQ_TEXT_EDIT_REPLACE) {
	    ZqUndoInsertUndoSeparator(shared->undoStack);
	}
    }
    Tcl_Size line = ZqBTreeLinesTo(textPtr, index1Ptr->linePtr);
    Tcl_Size byteIndex = index1Ptr->byteIndex;
    /*
     * A range that ends at the end keeps the final newline by stopping
     * before it; the deletion must not take the newline before index1
     * instead, or the new text would land on the line above.
     */
    ZqTextIndex index2 = *index2Ptr;
    if (ZqBTreeLinesTo(textPtr, index2.linePtr) == ZqBTreeNumLines(shared->tree, textPtr)
	    && ZqTextIndexCompare(index1Ptr, &index2) < 0) {
	ZqTextIndex end = index2;
	ZqTextIndexBackChars(textPtr, &end, 1, &index2, ZQ_COUNT_INDICES);
    }
    TextDeleteRange(nullptr, textPtr, index1Ptr, &index2, viewUpdate);
    ZqTextIndex index = *index1Ptr;
    index.linePtr = ZqBTreeFindLine(shared->tree, textPtr, line);
    index.byteIndex = byteIndex;
    index.textPtr = nullptr;
    int code = TextInsertStrings(nullptr, textPtr, interp, objc - 4, objv + 4, &index,
	    viewUpdate);
    if (shared->undo) {
	shared->lastEditMode = ZQ_TEXT_EDIT_REPLACE;
	shared->autoSeparators = autoSeparators;
    }
    return code;
}

Tcl_Obj *TextCollectChars(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, int visibleOnly)
{
    Tcl_Obj *result = Tcl_NewObj();
    ZqTextIndex pos = *index1Ptr;
    while (ZqTextIndexCompare(&pos, index2Ptr) < 0) {
	Tcl_Size offset;
	ZqTextSegment *seg = ZqTextIndexSegment(&pos, &offset);
	Tcl_Size take = seg->size - offset;
	if (pos.linePtr == index2Ptr->linePtr && take > index2Ptr->byteIndex - pos.byteIndex) {
	    take = index2Ptr->byteIndex - pos.byteIndex;
	}
	if (seg->typePtr == &zqTextCharType
		&& !(visibleOnly && ZqTextIndexElided(textPtr, &pos, nullptr))) {
	    Tcl_AppendToObj(result, ZqSegChars(seg) + offset, take);
	}
	ZqTextIndex next;
	ZqTextIndexForwBytes(nullptr, &pos, take, &next);
	if (ZqTextIndexCompare(&next, &pos) <= 0) {
	    break;
	}
	pos = next;
    }
    return result;
}

Tcl_Size TextCountBetween(ZqText *textPtr, const ZqTextIndex *index1Ptr,
	const ZqTextIndex *index2Ptr, int type)
{
    int order = ZqTextIndexCompare(index1Ptr, index2Ptr);
    if (order == 0) {
	return 0;
    }
    if (order < 0) {
	return ZqTextIndexCountChars(textPtr, index1Ptr, index2Ptr, type);
    }
    return -ZqTextIndexCountChars(textPtr, index2Ptr, index1Ptr, type);
}
