/*
 * marks.cc --
 *
 *	Marks of the text widget: the two mark segment types, setting and
 *	resolving marks, the `mark` subcommand and the drawing of the insert
 *	cursor, which is the display of the widget's "insert" mark.
 *
 * Sections:
 *	1. Mark segment types
 *	2. Setting and resolving marks
 *	3. The `mark` subcommand
 *	4. The insert cursor
 */

#include "index_util.h"
#include "seg_map.h"
#include "errors.h"

#include <cstring>

/* --- 1. Mark segment types -------------------------------------------------- */

/* Marks survive the deletion of the text around them; owners free them. */
static int MarkDeleteProc(ZqTextSegment *, ZqTextLine *, int)
{
    return 1;
}

static ZqTextSegment *MarkCleanupProc(ZqTextSegment *segPtr,
	ZqTextLine *linePtr)
{
    segPtr->body.mark.linePtr = linePtr;
    return segPtr;
}

/*
 * Only the laying-out widget's own "insert" mark takes part in a display
 * line: a chunk without width that draws the insert cursor. Other marks
 * (and other peers' insert marks) are skipped.
 */
static int MarkLayoutProc(ZqText *textPtr, ZqTextIndex *, ZqTextSegment *segPtr,
	Tcl_Size, int, Tcl_Size, int, int, ZqTextDispChunk *chunkPtr)
{
    if (segPtr != textPtr->insertMarkPtr) {
	return -1;
    }
    chunkPtr->displayProc = ZqTextInsertDisplayProc;
    chunkPtr->undisplayProc = InsertCursorUndisplay;
    chunkPtr->measureProc = nullptr;
    chunkPtr->bboxProc = nullptr;
    chunkPtr->numBytes = 0;
    chunkPtr->minAscent = 0;
    chunkPtr->minDescent = 0;
    chunkPtr->minHeight = 0;
    chunkPtr->width = 0;
    chunkPtr->breakIndex = -1;
    chunkPtr->clientData = textPtr;
    return 1;
}

/*
 * Whether the mark is the "insert" or "current" mark of its widget. Only
 * those have no table entry, and they live no longer than their widget,
 * so the widget pointer is only followed for them.
 */
static bool IsOwnMark(const ZqTextSegment *segPtr)
{
    const ZqText *textPtr = segPtr->body.mark.textPtr;
    return segPtr->body.mark.hPtr == nullptr && textPtr
	    && (segPtr == textPtr->insertMarkPtr
		    || segPtr == textPtr->currentMarkPtr);
}

/* Whether a named mark's entry is among the entries of its mark table. */
static bool InMarkTable(const ZqTextSegment *segPtr)
{
    const ZqSharedText *sharedTextPtr = segPtr->body.mark.sharedTextPtr;
    if (segPtr->body.mark.hPtr == nullptr || sharedTextPtr == nullptr) {
	return false;
    }
    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(
		 const_cast<Tcl_HashTable *>(&sharedTextPtr->markTable), &search);
	    hPtr; hPtr = Tcl_NextHashEntry(&search)) {
	if (hPtr == segPtr->body.mark.hPtr) {
	    return true;
	}
    }
    return false;
}

static void MarkCheckProc(ZqTextSegment *segPtr, ZqTextLine *linePtr)
{
    if (segPtr->body.mark.linePtr != linePtr) {
	Tcl_Panic("MarkCheckProc: markPtr->body.mark.linePtr bogus");
    }
    if (!IsOwnMark(segPtr) && !InMarkTable(segPtr)) {
	Tcl_Panic("MarkCheckProc couldn't find hash table entry for mark");
    }
}

const ZqSegType zqTextRightMarkType = {
	"mark", 0, nullptr, MarkDeleteProc, MarkCleanupProc, nullptr,
	MarkLayoutProc, MarkCheckProc};

const ZqSegType zqTextLeftMarkType = {
	"mark", 1, nullptr, MarkDeleteProc, MarkCleanupProc, nullptr,
	MarkLayoutProc, MarkCheckProc};

/* --- 2. Setting and resolving marks ----------------------------------------- */

/* The widget's own mark slot for "insert" and "current", else null. */
static ZqTextSegment **OwnMarkSlot(ZqText *textPtr, const char *name)
{
    if (strcmp(name, "insert") == 0) {
	return &textPtr->insertMarkPtr;
    }
    if (strcmp(name, "current") == 0) {
	return &textPtr->currentMarkPtr;
    }
    return nullptr;
}

/* The mark of that name for the widget, or null. */
static ZqTextSegment *FindMark(ZqText *textPtr, const char *name)
{
    if (ZqTextSegment **slot = OwnMarkSlot(textPtr, name)) {
	return *slot;
    }
    Tcl_HashEntry *hPtr =
	    Tcl_FindHashEntry(&textPtr->sharedTextPtr->markTable, name);
    return hPtr ? static_cast<ZqTextSegment *>(Tcl_GetHashValue(hPtr))
		: nullptr;
}

/* The name the mark is known by in the widget. */
static const char *MarkName(ZqText *textPtr, const ZqTextSegment *segPtr)
{
    if (segPtr == textPtr->insertMarkPtr) {
	return "insert";
    }
    if (segPtr == textPtr->currentMarkPtr) {
	return "current";
    }
    return static_cast<const char *>(Tcl_GetHashKey(
	    &textPtr->sharedTextPtr->markTable, segPtr->body.mark.hPtr));
}

/* Reports the insert cursor's character (the index and one further) changed. */
static void InsertChanged(ZqText *textPtr, const ZqTextIndex *indexPtr)
{
    ZqTextIndex next;
    ZqTextIndexForwChars(nullptr, indexPtr, 1, &next, ZQ_COUNT_INDICES);
    ZqTextChanged(nullptr, textPtr, indexPtr, &next);
}

/* Moves an index on the widget's end line back one character, where the insert mark goes. */
void ZqTextKeepOffEndLine(ZqText *textPtr, ZqTextIndex *indexPtr)
{
    Tcl_Size numLines = ZqBTreeNumLines(textPtr->sharedTextPtr->tree, textPtr);
    if (numLines > 0 && ZqBTreeLinesTo(textPtr, indexPtr->linePtr) == numLines) {
	ZqTextIndexBackChars(nullptr, indexPtr, 1, indexPtr, ZQ_COUNT_INDICES);
    }
}

/*
 * Creates the mark of that name at the index, or moves it there; "insert"
 * and "current" are the widget's own marks. The insert mark never rests on
 * the widget's end line. Returns the mark segment.
 */
extern "C" ZqTextSegment *ZqTextSetMark(ZqText *textPtr, const char *name,
	ZqTextIndex *indexPtr)
{
    ZqSharedText *sharedTextPtr = textPtr->sharedTextPtr;
    ZqTextSegment **slot = OwnMarkSlot(textPtr, name);
    Tcl_HashEntry *hPtr = nullptr;
    ZqTextSegment *segPtr;
    if (slot) {
	segPtr = *slot;
    } else {
	int isNew;
	hPtr = Tcl_CreateHashEntry(&sharedTextPtr->markTable, name, &isNew);
	segPtr = isNew ? nullptr
		       : static_cast<ZqTextSegment *>(Tcl_GetHashValue(hPtr));
    }
    bool isInsert = slot == &textPtr->insertMarkPtr;
    ZqTextIndex where = *indexPtr;
    if (segPtr && !isInsert && ZqBTreeSegmentStays(segPtr, &where)) {
	/* Moving it would put it back where it is (the pointer's mark, mostly). */
	return segPtr;
    }
    if (segPtr) {
	if (isInsert) {
	    ZqTextIndex old;
	    ZqTextMarkIndex(textPtr, segPtr, &old);
	    InsertChanged(textPtr, &old);
	    ZqTextKeepOffEndLine(textPtr, &where);
	}
	ZqBTreeRemoveSegment(segPtr, segPtr->body.mark.linePtr);
    } else {
	segPtr = static_cast<ZqTextSegment *>(
		Tcl_Alloc(ZqSegAllocSize(sizeof(ZqTextMarkSeg))));
	memset(segPtr, 0, ZqSegAllocSize(sizeof(ZqTextMarkSeg)));
	segPtr->typePtr = &zqTextRightMarkType;
	segPtr->size = 0;
	segPtr->body.mark.textPtr = textPtr;
	segPtr->body.mark.linePtr = where.linePtr;
	segPtr->body.mark.hPtr = hPtr;
	segPtr->body.mark.sharedTextPtr = sharedTextPtr;
	if (slot) {
	    *slot = segPtr;
	} else {
	    Tcl_SetHashValue(hPtr, segPtr);
	}
    }
    ZqBTreeAddSegment(segPtr, &where);
    if (isInsert) {
	InsertChanged(textPtr, &where);
    }
    return segPtr;
}

/*
 * The mark's byte offset in its line, found by walking the line near where
 * it was last seen (from the line's start when it never was). The offsets
 * of the marks passed on the way are remembered too, so that finding the
 * marks of a line one after another (an undo's range marks) walks the
 * line once, not once per mark.
 */
static Tcl_Size WalkToMark(ZqTextSegment *markPtr)
{
    Tcl_Size hint = markPtr->body.mark.knownGeneration != 0 ? markPtr->body.mark.knownOffset : -1;
    Tcl_Size offset = ZqTextSegFindNear(markPtr->body.mark.linePtr, markPtr, hint, TCL_SIZE_MAX,
	    [](ZqTextSegment *p, Tcl_Size at) {
		if (ZqSegIsMark(p)) {
		    ZqTextRememberMarkOffset(p, at);
		}
	    });
    if (offset < 0) {
	Tcl_Panic("ZqTextMarkIndex couldn't find the mark in its line");
    }
    ZqTextRememberMarkOffset(markPtr, offset);
    return offset;
}

/* Fills the index with the mark's position. */
void ZqTextMarkIndex(ZqText *textPtr, ZqTextSegment *markPtr,
	ZqTextIndex *indexPtr)
{
    indexPtr->tree = textPtr->sharedTextPtr->tree;
    indexPtr->linePtr = markPtr->body.mark.linePtr;
    Tcl_Size offset;
    if (!ZqTextMarkOffsetKnown(markPtr, &offset)) {
	offset = WalkToMark(markPtr);
    }
    indexPtr->byteIndex = offset;
    indexPtr->textPtr = nullptr;
}

/*
 * The index of the named mark; TCL_ERROR (no message) without a widget,
 * for an unknown name, or when the mark lies outside the widget's lines.
 */
int ZqTextIndexOfMark(ZqText *textPtr, const char *name,
	ZqTextIndex *indexPtr)
{
    if (textPtr == nullptr) {
	return TCL_ERROR;
    }
    ZqTextSegment *segPtr = FindMark(textPtr, name);
    if (segPtr == nullptr) {
	return TCL_ERROR;
    }
    ZqTextIndex index;
    ZqTextMarkIndex(textPtr, segPtr, &index);
    if (ZqTextIndexClamp(textPtr, &index, 1)) {
	return TCL_ERROR;
    }
    *indexPtr = index;
    return TCL_OK;
}

/* --- 3. The `mark` subcommand ----------------------------------------------- */

static ZqTextSegment *MarkOrError(ZqText *textPtr, Tcl_Interp *interp,
	const char *name)
{
    ZqTextSegment *segPtr = FindMark(textPtr, name);
    if (segPtr == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "TEXT_MARK", name},
		"there is no mark named \"%s\"", name);
    }
    return segPtr;
}

static int MarkGravity(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "markName ?gravity?");
	return TCL_ERROR;
    }
    ZqTextSegment *segPtr = MarkOrError(textPtr, interp,
	    Tcl_GetString(objv[3]));
    if (segPtr == nullptr) {
	return TCL_ERROR;
    }
    if (objc == 4) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(segPtr->typePtr == &zqTextRightMarkType ? "right" : "left", -1));
	return TCL_OK;
    }
    Tcl_Size len;
    const char *word = Tcl_GetStringFromObj(objv[4], &len);
    const ZqSegType *typePtr;
    if (word[0] == 'r' && strncmp(word, "right", len) == 0 && len <= 5) {
	typePtr = &zqTextRightMarkType;
    } else if (word[0] == 'l' && strncmp(word, "left", len) == 0 && len <= 4) {
	typePtr = &zqTextLeftMarkType;
    } else {
	ZqSetError(interp, {"ZQ", "VALUE", "MARK_GRAVITY"},
		"bad mark gravity \"%s\": must be left or right", word);
	return TCL_ERROR;
    }
    ZqTextIndex index;
    ZqTextMarkIndex(textPtr, segPtr, &index);
    ZqBTreeRemoveSegment(segPtr, segPtr->body.mark.linePtr);
    segPtr->typePtr = typePtr;
    ZqBTreeAddSegment(segPtr, &index);
    return TCL_OK;
}

static int MarkNames(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 3, objv, nullptr);
	return TCL_ERROR;
    }
    Tcl_Obj *listPtr = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, listPtr, Tcl_NewStringObj("insert", -1));
    Tcl_ListObjAppendElement(nullptr, listPtr,
	    Tcl_NewStringObj("current", -1));
    Tcl_HashTable *tablePtr = &textPtr->sharedTextPtr->markTable;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *hPtr = Tcl_FirstHashEntry(tablePtr, &search); hPtr;
	    hPtr = Tcl_NextHashEntry(&search)) {
	Tcl_ListObjAppendElement(nullptr, listPtr, Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(tablePtr, hPtr)), -1));
    }
    Tcl_SetObjResult(interp, listPtr);
    return TCL_OK;
}

/* A mark that `next` and `previous` report to this widget. */
static bool MarkVisibleTo(ZqText *textPtr, const ZqTextSegment *segPtr)
{
    return ZqSegIsMark(segPtr) && (segPtr == textPtr->currentMarkPtr || segPtr == textPtr->insertMarkPtr || segPtr->body.mark.hPtr != nullptr);
}

/*
 * Where `next` and `previous` start: just after a named mark, or the first
 * segment at or after an index's byte offset (null at the line's end).
 * For a named mark *afterMarkPtr is set.
 */
static int MarkSearchStart(ZqText *textPtr, Tcl_Interp *interp, Tcl_Obj *word,
	ZqTextLine **linePtrPtr, ZqTextSegment **segPtrPtr,
	ZqTextSegment **markPtrPtr)
{
    const char *name = Tcl_GetString(word);
    ZqTextSegment *markPtr = FindMark(textPtr, name);
    *markPtrPtr = markPtr;
    if (markPtr) {
	*linePtrPtr = markPtr->body.mark.linePtr;
	*segPtrPtr = markPtr->nextPtr;
	return TCL_OK;
    }
    ZqTextIndex index;
    if (ZqTextIndexFromObjNoCache(interp, textPtr, word, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqTextSegPlace place = ZqTextSegWalkStart(index.linePtr, index.byteIndex);
    ZqTextSegment *segPtr = place.segPtr;
    for (Tcl_Size offset = place.offset; segPtr && offset < index.byteIndex;
	    segPtr = segPtr->nextPtr) {
	offset += segPtr->size;
    }
    *linePtrPtr = index.linePtr;
    *segPtrPtr = segPtr;
    return TCL_OK;
}

static void SetMarkResult(ZqText *textPtr, Tcl_Interp *interp,
	const ZqTextSegment *segPtr)
{
    if (segPtr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(MarkName(textPtr, segPtr), -1));
    }
}

static int MarkNext(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "index");
	return TCL_ERROR;
    }
    ZqTextLine *linePtr;
    ZqTextSegment *segPtr, *markPtr;
    if (MarkSearchStart(textPtr, interp, objv[3], &linePtr, &segPtr,
		&markPtr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    for (;;) {
	for (; segPtr; segPtr = segPtr->nextPtr) {
	    if (MarkVisibleTo(textPtr, segPtr)) {
		SetMarkResult(textPtr, interp, segPtr);
		return TCL_OK;
	    }
	}
	linePtr = ZqBTreeNextLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    return TCL_OK;
	}
	segPtr = linePtr->segPtr;
    }
}

/* The last mark reported to the widget among the line's segments before stop. */
static ZqTextSegment *LastMarkBefore(ZqText *textPtr, ZqTextLine *linePtr,
	const ZqTextSegment *stopPtr)
{
    ZqTextSegment *found = nullptr;
    for (ZqTextSegment *segPtr = linePtr->segPtr; segPtr != stopPtr;
	    segPtr = segPtr->nextPtr) {
	if (MarkVisibleTo(textPtr, segPtr)) {
	    found = segPtr;
	}
    }
    return found;
}

static int MarkPrevious(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "index");
	return TCL_ERROR;
    }
    ZqTextLine *linePtr;
    ZqTextSegment *segPtr, *markPtr;
    if (MarkSearchStart(textPtr, interp, objv[3], &linePtr, &segPtr,
		&markPtr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ZqTextSegment *found = LastMarkBefore(textPtr, linePtr,
	    markPtr ? markPtr : segPtr);
    while (found == nullptr) {
	linePtr = ZqBTreePreviousLine(textPtr, linePtr);
	if (linePtr == nullptr) {
	    return TCL_OK;
	}
	found = LastMarkBefore(textPtr, linePtr, nullptr);
    }
    SetMarkResult(textPtr, interp, found);
    return TCL_OK;
}

static int MarkSet(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "markName index");
	return TCL_ERROR;
    }
    ZqTextIndex index;
    if (ZqTextIndexFromObjNoCache(interp, textPtr, objv[4], &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ZqTextSetMark(textPtr, Tcl_GetString(objv[3]), &index);
    return TCL_OK;
}

/* Unsets named marks; unknown names, "insert" and "current" are passed over. */
static int MarkUnset(ZqText *textPtr, Tcl_Interp *, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Tcl_HashTable *tablePtr = &textPtr->sharedTextPtr->markTable;
    for (Tcl_Size i = 3; i < objc; i++) {
	Tcl_HashEntry *hPtr = Tcl_FindHashEntry(tablePtr,
		Tcl_GetString(objv[i]));
	if (hPtr == nullptr) {
	    continue;
	}
	ZqTextSegment *segPtr =
		static_cast<ZqTextSegment *>(Tcl_GetHashValue(hPtr));
	if (segPtr == textPtr->insertMarkPtr
		|| segPtr == textPtr->currentMarkPtr) {
	    continue;
	}
	ZqBTreeRemoveSegment(segPtr, segPtr->body.mark.linePtr);
	Tcl_DeleteHashEntry(hPtr);
	Tcl_Free(segPtr);
	/* A walk that holds segments (a dump running scripts) must see that
	 * one went away. */
	textPtr->sharedTextPtr->tree->stateEpoch++;
    }
    return TCL_OK;
}

namespace {
struct MarkSubcommand {
    const char *name;
    int (*proc)(ZqText *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
};

const MarkSubcommand markSubcommands[] = {
	{"gravity", MarkGravity},
	{"names", MarkNames},
	{"next", MarkNext},
	{"previous", MarkPrevious},
	{"set", MarkSet},
	{"unset", MarkUnset},
	{nullptr, nullptr}};
} // namespace

/* The `mark` subcommand: objv[0] is the widget, objv[1] "mark". */
int ZqTextMarkCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], markSubcommands,
		sizeof(MarkSubcommand), "mark option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return markSubcommands[index].proc(textPtr, interp, objc, objv);
}

/* --- 4. The insert cursor --------------------------------------------------- */

/*
 * Draws the insert cursor at x (the insertion point) in a display line
 * whose top is y, and records the caret for input methods.
 */
extern "C" void ZqTextInsertDisplayProc(ZqText *textPtr, ZqTextDispChunk *,
	int x, int y, int height, int, Display *display, Drawable dst,
	int screenY)
{
    Zq_Window *win = textPtr->win;
    int insertWidth = 0, insertBorderWidth = 0;
    Zq_GetPixelsFromObj(nullptr, win, textPtr->insertWidthObj, &insertWidth);
    Zq_GetPixelsFromObj(nullptr, win, textPtr->insertBorderWidthObj,
	    &insertBorderWidth);
    insertWidth = ZqTextBoundPixels(insertWidth);
    insertBorderWidth = ZqTextBoundPixels(insertBorderWidth);
    int half = insertWidth / 2;
    int rightSide = half, extraWidth = 0;
    if (textPtr->insertCursorType) {
	ZqTextIndex index;
	int bx, by, bw, bh, charWidth = 0, cursorWidth = 0;
	ZqTextMarkIndex(textPtr, textPtr->insertMarkPtr, &index);
	if (ZqTextCharBbox(textPtr, &index, &bx, &by, &bw, &bh, &charWidth,
		    &cursorWidth)
		== 0) {
	    x = bx; /* the block covers the character where it was drawn */
	}
	rightSide = charWidth + half;
	extraWidth = cursorWidth;
    }
    if (x + rightSide < 0 || x - half > Zq_Width(win)) {
	/* Out of view (far to the right it would wrap round in X's 16 bits). */
	Zq_SetCaretPos(win, 0, 0, height);
	return;
    }
    x -= half;
    Zq_SetCaretPos(win, x, screenY, height);
    int width = insertWidth + extraWidth;
    bool solid;
    if (textPtr->flags & ZQ_TEXT_GOT_FOCUS) {
	if (!(textPtr->flags & ZQ_TEXT_INSERT_ON)) {
	    if (textPtr->selBorder == textPtr->insertBorder) {
		Zq_Fill3DRectangle(win, dst, textPtr->border, x, y, width,
			height, 0, ZQ_RELIEF_FLAT);
	    }
	    return;
	}
	solid = true;
    } else if (textPtr->insertUnfocussed == ZQ_TEXT_INSERT_SOLID) {
	solid = true;
    } else if (textPtr->insertUnfocussed == ZQ_TEXT_INSERT_HOLLOW) {
	solid = false;
    } else {
	return;
    }
    if (solid) {
	Zq_Fill3DRectangle(win, dst, textPtr->insertBorder, x, y, width,
		height, insertBorderWidth, ZQ_RELIEF_RAISED);
    } else if (insertBorderWidth > 0) {
	Zq_Draw3DRectangle(win, dst, textPtr->insertBorder, x, y, width,
		height, insertBorderWidth, ZQ_RELIEF_RAISED);
    } else {
	GC gc = Zq_3DBorderGC(win, textPtr->insertBorder, ZQ_3D_FLAT_GC);
	XDrawRectangle(display, dst, gc, x, y, width - 1, height - 1);
    }
}

/* The insert cursor leaves nothing to undo when its chunk goes. */
void InsertCursorUndisplay(ZqText *, ZqTextDispChunk *)
{
}
