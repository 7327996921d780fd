/*
 * canvas_cmd.cc --
 *
 *	The canvas widget command: the dispatcher over the 35 subcommands and
 *	the item operations (create, delete, stacking order, tags, queries,
 *	editing, transformations). The view subcommands are in canvas.cc,
 *	bind/focus/icursor/select in canvas_bind.cc, the image subcommand in
 *	canvas_image.cc.
 */

#include "canvas.h"

#include <cstdint>

#include "../core/errors.h"
#include "../core/widget_command.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

/* View subcommands (canvas.cc) and the image subcommand (canvas_image.cc). */
int ZqCanvasCgetCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
int ZqCanvasConfigureCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
int ZqCanvasXCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
int ZqCanvasYCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
int ZqCanvasXviewCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
int ZqCanvasYviewCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
int ZqCanvasScanCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
int ZqCanvasImageCmd(Zq_Canvas *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);

namespace {

/* The state of one widget command call: the canvas and its search record. */
struct Call {
    Zq_Canvas *canvas;
    Tcl_Interp *interp;
    // Every Scan in one command reuses this pointer, so a new Scan replaces the search that First
    // and Next walk. A command that needs a result from an earlier scan must take it out first, as
    // StackCmd does with its reference item.
    ZqTagSearch *search = nullptr;

    Call(Zq_Canvas *c, Tcl_Interp *i)
	: canvas(c), interp(i) {}
    // Runs on every return path of a command, also with a null record when the command never
    // scanned, as in create.
    ~Call() { ZqTagSearchDestroy(search); }
    // A copy would hold the same search record, and both destructors would then destroy it.
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    int Scan(Tcl_Obj *tag) { return ZqTagSearchScan(canvas, tag, &search); }
    Zq_Item *First() { return ZqTagSearchFirst(search); }
    Zq_Item *Next() { return ZqTagSearchNext(search); }
};

// Upper bound for ZqCheckArgs where the number of words is open: 1 << 30 is 1073741824, far more
// than a real command has.
constexpr Tcl_Size kAny = 1 << 30;

/* The first item of a tagOrId, or null (with *code set on a scan error). */
Zq_Item *FirstItem(Call &call, Tcl_Obj *tag, int *code)
{
    *code = call.Scan(tag);
    // Null with *code at TCL_OK means that nothing matched. Callers return the code as it is, so a
    // tag without items gives success and an empty result.
    return *code == TCL_OK ? call.First() : nullptr;
}

void SetPickAgain(Zq_Canvas *canvas)
{
    canvas->flags |= ZQ_CANVAS_REPICK_NEEDED;
}

/* ---- create and delete ----------------------------------------------------- */

int CreateCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Interp *interp = call.interp;
    Zq_Canvas *canvas = call.canvas;
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "type coords ?arg ...?");
	return TCL_ERROR;
    }
    // The type is looked up before the missing coordinates are reported, so "create foo" with an
    // unknown type fails with the lookup's error and not with the usage message.
    Zq_ItemType *type = ZqCanvasLookupItemType(interp, Tcl_GetString(objv[2]));
    if (type == nullptr) {
	return TCL_ERROR;
    }
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "coords ?arg ...?");
	return TCL_ERROR;
    }
    Zq_Item *item = ZqCanvasAllocItem(type);
    // The id is taken before createProc can fail, and a failure does not give it back: if nextId
    // is 5 and the creation fails, the next item gets 6.
    item->identifier = canvas->nextId++;
    // The tag fields must be valid before createProc runs, as it receives the item with all the
    // option words. The tags it leaves there are entered in the index afterwards.
    item->tags = item->inlineTags;
    item->tagCapacity = 3;
    item->tagCount = 0;
    item->type = type;
    item->state = ZQ_STATE_NULL;
    item->redrawFlags = 0;
    item->next = item->previous = nullptr;
    item->reserved = nullptr;
    if (type->createProc(interp, canvas, item, objc - 3, objv + 3) != TCL_OK) {
	ZqCanvasFreeItem(item);
	return TCL_ERROR;
    }
    ZqCanvasIndexItemTags(canvas, item);
    ZqCanvasIndexId(canvas, item);
    // New items go to the end of the list, which is the top of the stacking order; firstItem is
    // the bottom.
    item->previous = canvas->lastItem;
    if (canvas->lastItem) {
	canvas->lastItem->next = item;
    } else {
	canvas->firstItem = item;
    }
    canvas->lastItem = item;
    // The two hot pointers are a pair, an item and its predecessor, and must agree with the list.
    // Restack and ZqCanvasDeleteItem set both to null when that may no longer hold.
    canvas->hotPtr = item;
    canvas->hotPrevPtr = item->previous;
    ZqCanvasIndexAddItem(canvas, item);
    item->redrawFlags |= ZQ_ITEM_NEED_REDRAW;
    ZqCanvasIndexRequestRedraw(canvas, item);
    ZqCanvasRedrawItem(canvas, item);
    SetPickAgain(canvas);
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(item->identifier));
    return TCL_OK;
}

// Takes the item out of the stacking list only; the hot pointers, the indexes and the redraw are
// left to the caller. For a sole item both ends of the canvas list become null. The item's own
// links are cleared, which Restack needs for the outer ends of its chain.
void Unlink(Zq_Canvas *canvas, Zq_Item *item)
{
    if (item->previous) {
	item->previous->next = item->next;
    } else {
	canvas->firstItem = item->next;
    }
    if (item->next) {
	item->next->previous = item->previous;
    } else {
	canvas->lastItem = item->previous;
    }
    item->next = item->previous = nullptr;
}

/*
 * Deletes the items of one tagOrId. Deleting a window item runs its
 * child's bindings; when they deleted other items the search is stale and
 * starts again (finding only what is left); when they destroyed the canvas
 * the command ends. False when the canvas is gone.
 */
bool DeleteMatching(Call &call, Tcl_Obj *tag, int *code)
{
    Zq_Canvas *canvas = call.canvas;
    for (bool again = true; again;) {
	again = false;
	// A scan error also returns false, with the error in *code. DeleteCmd stops in both cases and
	// returns the code, which is still TCL_OK when the canvas went away.
	if ((*code = call.Scan(tag)) != TCL_OK) {
	    return false;
	}
	for (Zq_Item *item = call.First(); item; item = call.Next()) {
	    // The added 1 stands for this deletion itself. With a mark of 10 before, 11 is expected
	    // after; a further deletion by a binding goes past that and makes the search start again.
	    unsigned long mark = ZqCanvasMark(canvas) + 1;
	    ZqCanvasDeleteItem(canvas, item);
	    // This test has to come first after the deletion: once the window is gone, neither the
	    // search nor the canvas may be used for another step.
	    if (canvas->window == nullptr) {
		return false;
	    }
	    if (ZqCanvasChangedSince(canvas, mark)) {
		again = true;
		break;
	    }
	}
    }
    return true;
}

// No tags at all is allowed and does nothing. Tags are handled from left to right, and items
// deleted for earlier words stay deleted when a later word fails to scan.
int DeleteCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int code = TCL_OK;
    for (Tcl_Size i = 2; i < objc; i++) {
	if (!DeleteMatching(call, objv[i], &code)) {
	    break;
	}
    }
    return code;
}

/* ---- Stacking order ------------------------------------------------------------ */

/* Moves the items of the current search to just after prev (null: bottom). */
void Restack(Call &call, Zq_Item *prev)
{
    Zq_Canvas *canvas = call.canvas;
    Zq_Item *chainFirst = nullptr, *chainLast = nullptr;
    size_t count = 0;
    for (Zq_Item *item = call.First(); item; item = call.Next(), count++) {
	// The insertion point may itself be among the moved items, so it steps back before Unlink
	// clears item->previous. With A B C D, raising B and C above C starts with prev at C; B is
	// taken out, then C moves prev to A, and the chain B C goes in after A.
	if (item == prev) {
	    prev = item->previous;
	}
	Unlink(canvas, item);
	ZqCanvasRedrawItem(canvas, item);
	SetPickAgain(canvas);
	// The items are chained in the order the search gives them, so they keep their order relative
	// to each other.
	if (chainLast) {
	    chainLast->next = item;
	    item->previous = chainLast;
	} else {
	    chainFirst = item;
	}
	chainLast = item;
    }
    if (chainFirst == nullptr) {
	return;
    }
    // Read only after all moved items are unlinked, so the neighbour above can't be one of them. A
    // null prev puts the chain in front of the present first item.
    Zq_Item *after = prev ? prev->next : canvas->firstItem;
    chainFirst->previous = prev;
    chainLast->next = after;
    if (prev) prev->next = chainFirst;
    else canvas->firstItem = chainFirst;
    if (after) after->previous = chainLast;
    else canvas->lastItem = chainLast;
    canvas->hotPtr = canvas->hotPrevPtr = nullptr;
    ZqCanvasIndexRestacked(canvas, chainFirst, chainLast, count);
}

// Turns both commands into one form, "place the matches just after prev", which Restack carries
// out. The reference is resolved before the items to move, because the second scan replaces the
// first.
int StackCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[], bool raise)
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, 4,
		raise ? "tagOrId ?aboveThis?" : "tagOrId ?belowThis?")
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Item *prev;
    if (objc == 3) {
	prev = raise ? call.canvas->lastItem : nullptr;
    } else {
	if (call.Scan(objv[3]) != TCL_OK) {
	    return TCL_ERROR;
	}
	Zq_Item *ref = nullptr;
	// Raise runs through to the last match, lower stops at the first: with several reference items
	// the moved ones end up above all or below all of them.
	for (Zq_Item *item = call.First(); item; item = call.Next()) {
	    ref = item;
	    if (!raise) break;
	}
	// A reference that matches nothing is no error: the command ends without moving anything and
	// without scanning objv[2].
	if (ref == nullptr) {
	    return TCL_OK;
	}
	// Lowering below the bottom item gives a null prev, which Restack takes as the bottom of the
	// list.
	prev = raise ? ref : ref->previous;
    }
    if (call.Scan(objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    Restack(call, prev);
    return TCL_OK;
}

int RaiseCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return StackCmd(call, objc, objv, true);
}

int LowerCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return StackCmd(call, objc, objv, false);
}

/* ---- Tags ------------------------------------------------------------------------ */

int AddtagCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 4, kAny, "tag searchCommand ?arg ...?") != TCL_OK) {
	return TCL_ERROR;
    }
    // The words of the search command begin at index 3, after the tag to add. FindCmd uses the
    // same search with no tag and index 2.
    return ZqCanvasFindItems(call.interp, call.canvas, objc, objv, objv[2], 3, &call.search);
}

int FindCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, kAny, "searchCommand ?arg ...?") != TCL_OK) {
	return TCL_ERROR;
    }
    return ZqCanvasFindItems(call.interp, call.canvas, objc, objv, nullptr, 2, &call.search);
}

int DtagCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, 4, "tagOrId ?tagToDelete?") != TCL_OK) {
	return TCL_ERROR;
    }
    // With no third word, the text of tagOrId is itself the tag to delete. The loop below compares
    // tags as pointers, so the text must go through Zq_GetUid first.
    Zq_Uid tag = Zq_GetUid(Tcl_GetString(objv[objc == 4 ? 3 : 2]));
    if (call.Scan(objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Zq_Item *item = call.First(); item; item = call.Next()) {
	// Goes backwards so that closing a gap shifts only entries already tested. Deleting a from {a
	// b a}: at i = 2 nothing moves and the count becomes 2, at i = 1 b stays, at i = 0 one entry
	// moves down and {b} is left.
	for (Tcl_Size i = item->tagCount - 1; i >= 0; i--) {
	    if (item->tags[i] == tag) {
		std::memmove(&item->tags[i], &item->tags[i + 1],
			(item->tagCount - i - 1) * sizeof(Zq_Uid));
		item->tagCount--;
		ZqCanvasUnindexTag(call.canvas, item, tag);
	    }
	}
    }
    return TCL_OK;
}

int GettagsCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, 3, "tagOrId") != TCL_OK) {
	return TCL_ERROR;
    }
    int code;
    Zq_Item *item = FirstItem(call, objv[2], &code);
    if (item) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (Tcl_Size i = 0; i < item->tagCount; i++) {
	    Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(item->tags[i], -1));
	}
	Tcl_SetObjResult(call.interp, list);
    }
    return code;
}

/* ---- Queries ---------------------------------------------------------------------- */

int BboxCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, kAny, "tagOrId ?tagOrId ...?") != TCL_OK) {
	return TCL_ERROR;
    }
    // Tells "no box yet" from a real box, so the first usable item sets the box instead of being
    // joined with 0 0 0 0. When it stays false the result is empty.
    bool any = false;
    int box[4] = {0, 0, 0, 0};
    for (Tcl_Size i = 2; i < objc; i++) {
	if (call.Scan(objv[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
	for (Zq_Item *item = call.First(); item; item = call.Next()) {
	    // Items with no width or no height do not count. Boxes 0 0 10 10 and 5 -5 20 8 give 0 -5
	    // 20 10.
	    if (item->x1 >= item->x2 || item->y1 >= item->y2) {
		continue;
	    }
	    if (!any) {
		box[0] = item->x1;
		box[1] = item->y1;
		box[2] = item->x2;
		box[3] = item->y2;
		any = true;
	    } else {
		box[0] = std::min(box[0], item->x1);
		box[1] = std::min(box[1], item->y1);
		box[2] = std::max(box[2], item->x2);
		box[3] = std::max(box[3], item->y2);
	    }
	}
    }
    if (any) {
	Tcl_Obj *values[4];
	for (int i = 0; i < 4; i++)
	    values[i] = Tcl_NewIntObj(box[i]);
	Tcl_SetObjResult(call.interp, Tcl_NewListObj(4, values));
    }
    return TCL_OK;
}

int TypeCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, 3, "tag") != TCL_OK) {
	return TCL_ERROR;
    }
    int code;
    if (Zq_Item *item = FirstItem(call, objv[2], &code)) {
	Tcl_SetObjResult(call.interp, Tcl_NewStringObj(item->type->name, -1));
    }
    return code;
}

int ItemcgetCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 4, 4, "tagOrId option") != TCL_OK) {
	return TCL_ERROR;
    }
    int code;
    if (Zq_Item *item = FirstItem(call, objv[2], &code)) {
	return Zq_ConfigureValue(call.interp, call.canvas->window, item->type->configSpecs,
		item, Tcl_GetString(objv[3]), 0);
    }
    return code;
}

int ItemconfigureCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, kAny, "tagOrId ?-option value ...?") != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Canvas *canvas = call.canvas;
    if (call.Scan(objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Zq_Item *item = call.First(); item; item = call.Next()) {
	// With no option or a single one this is a query: it answers for the first match only and
	// returns from inside the loop, changing nothing.
	if (objc <= 4) {
	    return Zq_ConfigureInfo(call.interp, canvas->window, item->type->configSpecs, item,
		    objc == 4 ? Tcl_GetString(objv[3]) : nullptr, 0);
	}
	// Redraw is requested before and after the change, since the item may cover a different area
	// afterwards. The other commands that change items follow the same order.
	ZqCanvasRedrawItem(canvas, item);
	unsigned long mark = ZqCanvasMark(canvas);
	int code = TCL_OK;
	// Code that may alter an item's box runs inside ZqCanvasChangeBox. The result is captured by
	// reference, as the wrapped procedure's status has to be read after the call.
	ZqCanvasChangeBox(canvas, item, [&] {
	    code = item->type->configProc(call.interp, canvas, item, objc - 3, objv + 3,
		    ZQ_CONFIG_ARGV_ONLY);
	});
	// The item may be among the deleted ones, so it must not be touched from here on, not even for
	// the redraw.
	if (ZqCanvasChangedSince(canvas, mark)) {
	    /* A binding run by the change deleted items: the search is over. */
	    return code;
	}
	ZqCanvasRedrawItem(canvas, item);
	SetPickAgain(canvas);
	// Checked after the redraw, so an item whose configuration failed is still drawn again. Items
	// configured before it keep their new values.
	if (code != TCL_OK) {
	    return code;
	}
    }
    return TCL_OK;
}

int IndexCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 4, 4, "tagOrId string") != TCL_OK) {
	return TCL_ERROR;
    }
    if (call.Scan(objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    // Uses the first match that has an indexProc, not simply the first match; an item without one
    // is passed over.
    for (Zq_Item *item = call.First(); item; item = call.Next()) {
	if (item->type->indexProc) {
	    Tcl_Size index;
	    if (item->type->indexProc(call.interp, call.canvas, item, objv[3], &index)
		    != TCL_OK) {
		return TCL_ERROR;
	    }
	    Tcl_SetObjResult(call.interp, Tcl_NewWideIntObj(index));
	    return TCL_OK;
	}
    }
    // Reached also when the tag matches nothing at all, so here, unlike in most queries, an empty
    // match is an error.
    ZqSetError(call.interp, {"ZQ", "CANVAS", "INDEXABLE_ITEM"},
	    "can't find an indexable item \"%s\"", Tcl_GetString(objv[2]));
    return TCL_ERROR;
}

int CoordsCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 3, kAny, "tagOrId ?x y x y ...?") != TCL_OK) {
	return TCL_ERROR;
    }
    int code;
    Zq_Item *item = FirstItem(call, objv[2], &code);
    if (item == nullptr || item->type->coordProc == nullptr) {
	return code;
    }
    // A count of 0 asks coordProc for the present coordinates, which it leaves as the
    // interpreter's result. RotateByCoords depends on the same convention.
    if (objc == 3) {
	return item->type->coordProc(call.interp, call.canvas, item, 0, objv + 3);
    }
    ZqCanvasRedrawItem(call.canvas, item);
    ZqCanvasChangeBox(call.canvas, item, [&] {
	code = item->type->coordProc(call.interp, call.canvas, item, objc - 3, objv + 3);
    });
    ZqCanvasRedrawItem(call.canvas, item);
    return code;
}

/* ---- Editing ---------------------------------------------------------------------- */

/* Redraws an edited item unless its type asked for its own redraw. */
void FinishEdit(Zq_Canvas *canvas, Zq_Item *item, const int oldBox[4], bool selfRedrawn)
{
    // The old box must come from a copy made before the edit, because by now the item holds its
    // new one.
    if (!selfRedrawn) {
	Zq_CanvasEventuallyRedraw(canvas, oldBox[0], oldBox[1], oldBox[2], oldBox[3]);
	ZqCanvasRedrawItem(canvas, item);
    }
    // Clears a flag that may be left over: for a replacement EditItems does not read the flag a
    // second time when the first step had not set it.
    item->redrawFlags &= ~ZQ_ITEM_DONT_REDRAW;
}

// Reads and clears in one go, so that after a deletion followed by an insertion each step is
// judged by its own flag.
bool SelfRedrawn(Zq_Item *item)
{
    bool set = item->redrawFlags & ZQ_ITEM_DONT_REDRAW;
    item->redrawFlags &= ~ZQ_ITEM_DONT_REDRAW;
    return set;
}

/*
 * Whether a word is Inf, -Inf or NaN as the number parser reads it: such
 * a word is refused where a number enters, with the message a coordinate
 * gets.
 */
bool NonFiniteNumber(Tcl_Obj *obj)
{
    void *number;
    int kind;
    // The null interpreter keeps a failed parse from leaving a message; a word that is no number
    // is simply not a non-finite one.
    if (Tcl_GetNumberFromObj(nullptr, obj, &number, &kind) != TCL_OK) {
	return false;
    }
    // NaN has a kind of its own, while the infinities arrive as doubles and need the second test.
    // Integers of any size give false.
    return kind == TCL_NUMBER_NAN
	    || (kind == TCL_NUMBER_DOUBLE && !std::isfinite(*static_cast<double *>(number)));
}

/*
 * A scale factor or an angle: any finite number. Inf and NaN fail as they
 * do for a coordinate; other words with the number parser's message.
 */
int GetFiniteNumber(Call &call, Tcl_Obj *obj, double *value)
{
    if (NonFiniteNumber(obj)) {
	double ignored;
	// Called for its error message; the value is thrown away.
	return Zq_CanvasGetCoordFromObj(call.interp, call.canvas, obj, &ignored);
    }
    return Tcl_GetDoubleFromObj(call.interp, obj, value);
}

/*
 * The points inserted into an item whose points are edited by index: the
 * words the item reads as numbers must be coordinates, as for create and
 * coords, so that an item never stores Inf, NaN or a point beyond the
 * coordinate range. Other words are left to the item, which ignores a
 * value it cannot read.
 */
int CheckInsertedPoints(Call &call, Tcl_Obj *value)
{
    Tcl_Size count;
    Tcl_Obj **words;
    // A value that is not a well-formed list is not refused here but passed on to the item.
    if (Tcl_ListObjGetElements(nullptr, value, &count, &words) != TCL_OK) {
	return TCL_OK;
    }
    for (Tcl_Size i = 0; i < count; i++) {
	double number;
	// Both tests are needed: Tcl_GetDoubleFromObj accepts Inf but fails for NaN, which would
	// otherwise pass as an ordinary unreadable word. In {5 abc NaN} the 5 is checked as a
	// coordinate, abc is skipped and NaN is checked again.
	bool isNumber = Tcl_GetDoubleFromObj(nullptr, words[i], &number) == TCL_OK;
	if ((isNumber || NonFiniteNumber(words[i]))
		&& Zq_CanvasGetCoordFromObj(call.interp, call.canvas, words[i], &number) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

// kInsert only inserts and kDchars only deletes; kRchars and kImove delete and then insert at the
// same index.
enum EditKind {
    kInsert,
    kDchars,
    kRchars,
    kImove
};

// Common body of insert, dchars, rchars and imove. A null lastObj means the single element at
// firstObj, and value may be null only for kDchars, which never reads it. An error part way leaves
// the items before it edited.
int EditItems(Call &call, Tcl_Obj *tag, EditKind kind, Tcl_Obj *firstObj, Tcl_Obj *lastObj,
	Tcl_Obj *value)
{
    Zq_Canvas *canvas = call.canvas;
    if (call.Scan(tag) != TCL_OK) {
	return TCL_ERROR;
    }
    bool pointsChecked = false;
    for (Zq_Item *item = call.First(); item; item = call.Next()) {
	Zq_ItemType *type = item->type;
	// Each line asks for a procedure unless the kind can do without it: deleting needs no
	// insertProc, inserting needs no dCharsProc, and imove also needs movable points. Items that
	// don't qualify are skipped without an error.
	bool usable = type->indexProc != nullptr
		&& (kind == kDchars || type->insertProc != nullptr)
		&& (kind == kInsert || type->dCharsProc != nullptr)
		&& (kind != kImove || (type->flags & ZQ_ITEMTYPE_MOVABLE_POINTS));
	if (!usable) {
	    continue;
	}
	// Checked once per command, and only when the first item with movable points is met. The word
	// NaN can therefore still be inserted as text into items without that flag.
	if (kind != kDchars && (type->flags & ZQ_ITEMTYPE_MOVABLE_POINTS) && !pointsChecked) {
	    if (CheckInsertedPoints(call, value) != TCL_OK) {
		return TCL_ERROR;
	    }
	    pointsChecked = true;
	}
	Tcl_Size first, last = 0;
	if (type->indexProc(call.interp, canvas, item, firstObj, &first) != TCL_OK) {
	    return TCL_ERROR;
	}
	// After this chain last is set for every kind: "dchars tag 3" gives first = last = 3, and
	// imove always replaces one point. An insertion never uses it.
	if (kind == kImove) {
	    last = first;
	} else if (lastObj && kind != kInsert
		&& type->indexProc(call.interp, canvas, item, lastObj, &last) != TCL_OK) {
	    return TCL_ERROR;
	} else if (!lastObj) {
	    last = first;
	}
	// Copied before the edit because FinishEdit needs the area the item used to cover.
	int oldBox[4] = {item->x1, item->y1, item->x2, item->y2};
	item->redrawFlags &= ~ZQ_ITEM_DONT_REDRAW;
	bool selfRedrawn = false;
	ZqCanvasChangeBox(canvas, item, [&] {
	    if (kind == kInsert) {
		type->insertProc(canvas, item, first, value);
		selfRedrawn = SelfRedrawn(item);
	    } else if (kind == kDchars) {
		type->dCharsProc(canvas, item, first, last);
		selfRedrawn = SelfRedrawn(item);
	    } else {
		// The deletion comes first and the insertion uses the same index, so the new content lands
		// where the removed range began.
		type->dCharsProc(canvas, item, first, last);
		bool a = SelfRedrawn(item);
		type->insertProc(canvas, item, first, value);
		// A replacement counts as self-redrawn only if both steps said so; otherwise FinishEdit
		// redraws the old and the new area.
		selfRedrawn = a && SelfRedrawn(item);
	    }
	});
	FinishEdit(canvas, item, oldBox, selfRedrawn);
    }
    return TCL_OK;
}

int InsertCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 5, 5, "tagOrId beforeThis string") != TCL_OK) {
	return TCL_ERROR;
    }
    return EditItems(call, objv[2], kInsert, objv[3], nullptr, objv[4]);
}

int DcharsCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 4, 5, "tagOrId first ?last?") != TCL_OK) {
	return TCL_ERROR;
    }
    return EditItems(call, objv[2], kDchars, objv[3], objc == 5 ? objv[4] : nullptr,
	    nullptr);
}

int RcharsCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 6, 6, "tagOrId first last string") != TCL_OK) {
	return TCL_ERROR;
    }
    return EditItems(call, objv[2], kRchars, objv[3], objv[4], objv[5]);
}

int ImoveCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 6, 6, "tagOrId index x y") != TCL_OK) {
	return TCL_ERROR;
    }
    double x, y;
    // Both coordinates are checked before the search starts, so a bad one leaves every item as it
    // was.
    if (Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[4], &x) != TCL_OK
	    || Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[5], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    // The two coordinate words become one list, the form insertProc takes. The reference held here
    // keeps the list alive while EditItems hands it to each item in turn.
    Tcl_Obj *point = Tcl_NewListObj(2, objv + 4);
    Tcl_IncrRefCount(point);
    int code = EditItems(call, objv[2], kImove, objv[3], nullptr, point);
    Tcl_DecrRefCount(point);
    return code;
}

/* ---- Transformations -------------------------------------------------------------- */

int MoveCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 5, 5, "tagOrId xAmount yAmount") != TCL_OK) {
	return TCL_ERROR;
    }
    double dx, dy;
    // The scan stands last in the condition, so bad amounts are reported before the tag is looked
    // at. ScaleCmd and RotateCmd also read their numbers before they scan.
    if (Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[3], &dx) != TCL_OK
	    || Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[4], &dy) != TCL_OK
	    || call.Scan(objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Zq_Item *item = call.First(); item; item = call.Next()) {
	ZqCanvasRedrawItem(call.canvas, item);
	ZqCanvasChangeBox(call.canvas, item,
		[&] { item->type->translateProc(call.canvas, item, dx, dy); });
	ZqCanvasRedrawItem(call.canvas, item);
	SetPickAgain(call.canvas);
    }
    return TCL_OK;
}

/* A coordinate that may be empty (no movement on that axis). */
int OptionalCoord(Call &call, Tcl_Obj *obj, bool *given, double *value)
{
    Tcl_Size length;
    Tcl_GetStringFromObj(obj, &length);
    *given = length > 0;
    // For an empty word the value is not written, so the caller must go by the flag or set a
    // default.
    if (!*given) {
	return TCL_OK;
    }
    return Zq_CanvasGetCoordFromObj(call.interp, call.canvas, obj, value);
}

int MovetoCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 5, 5, "tagOrId x y") != TCL_OK) {
	return TCL_ERROR;
    }
    bool hasX, hasY;
    double x = 0, y = 0;
    if (OptionalCoord(call, objv[3], &hasX, &x) != TCL_OK
	    || OptionalCoord(call, objv[4], &hasY, &y) != TCL_OK) {
	return TCL_ERROR;
    }
    int code;
    Zq_Item *first = FirstItem(call, objv[2], &code);
    if (first == nullptr) {
	return code;
    }
    // The offset comes from the first item's box and is fixed before the loop, as that box changes
    // once the item moves. All matches shift alike: with x1 at 10 and a target of 25, dx is 15 and
    // an item at 40 goes to 55. An axis left empty gets 0.
    double dx = hasX ? x - first->x1 : 0.0, dy = hasY ? y - first->y1 : 0.0;
    // Starts with the item FirstItem already fetched; Next then continues the same search.
    for (Zq_Item *item = first; item; item = call.Next()) {
	ZqCanvasRedrawItem(call.canvas, item);
	ZqCanvasChangeBox(call.canvas, item,
		[&] { item->type->translateProc(call.canvas, item, dx, dy); });
	ZqCanvasRedrawItem(call.canvas, item);
	SetPickAgain(call.canvas);
    }
    return TCL_OK;
}

int ScaleCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 7, 7,
		"tagOrId xOrigin yOrigin xScale yScale")
	    != TCL_OK) {
	return TCL_ERROR;
    }
    double ox, oy, sx, sy;
    if (Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[3], &ox) != TCL_OK
	    || Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[4], &oy) != TCL_OK
	    || GetFiniteNumber(call, objv[5], &sx) != TCL_OK
	    || GetFiniteNumber(call, objv[6], &sy) != TCL_OK) {
	return TCL_ERROR;
    }
    // Only zero is refused, as it would flatten the item for good; negative factors go through.
    if (sx == 0.0 || sy == 0.0) {
	ZqSetError(call.interp, {"ZQ", "CANVAS", "BAD_SCALE"}, "scale factor cannot be zero");
	return TCL_ERROR;
    }
    if (call.Scan(objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    for (Zq_Item *item = call.First(); item; item = call.Next()) {
	ZqCanvasRedrawItem(call.canvas, item);
	ZqCanvasChangeBox(call.canvas, item,
		[&] { item->type->scaleProc(call.canvas, item, ox, oy, sx, sy); });
	ZqCanvasRedrawItem(call.canvas, item);
	SetPickAgain(call.canvas);
    }
    return TCL_OK;
}

/* Rotation through coordProc, for types without their own procedure. */
void RotateByCoords(Call &call, Zq_Item *item, double ox, double oy, double angle)
{
    Tcl_Interp *interp = call.interp;
    // If the coordinates can't be read, the item stays unrotated and the message is dropped, so
    // that the loop in RotateCmd can go on.
    if (item->type->coordProc(interp, call.canvas, item, 0, nullptr) != TCL_OK) {
	Tcl_ResetResult(interp);
	return;
    }
    Tcl_Obj *result = Tcl_GetObjResult(interp);
    // elems points into this list, and resetting the result could free it. The numbers are copied
    // to the vector before the reference is given up.
    Tcl_IncrRefCount(result);
    Tcl_Size count;
    Tcl_Obj **elems;
    std::vector<double> coords;
    bool ok = Tcl_ListObjGetElements(nullptr, result, &count, &elems) == TCL_OK;
    for (Tcl_Size i = 0; ok && i < count; i++) {
	double v;
	ok = Tcl_GetDoubleFromObj(nullptr, elems[i], &v) == TCL_OK;
	coords.push_back(v);
    }
    Tcl_DecrRefCount(result);
    Tcl_ResetResult(interp);
    if (!ok) {
	return;
    }
    double s = std::sin(angle), c = std::cos(angle);
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(list);
    // Coordinates are taken in pairs; a single value left at the end would be ignored.
    for (size_t i = 0; i + 1 < coords.size(); i += 2) {
	double dx = coords[i] - ox, dy = coords[i + 1] - oy;
	// For the centre 0 0, the point 10 0 and 90 degrees, sin is about 1 and cos about 0, which
	// gives about 0 10.
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(ox + dx * c - dy * s));
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(oy + dx * s + dy * c));
    }
    // The new coordinates are passed as one list word, hence the count of 1. The reset below keeps
    // whatever coordProc leaves in the interpreter out of the result of rotate.
    item->type->coordProc(interp, call.canvas, item, 1, &list);
    Tcl_DecrRefCount(list);
    Tcl_ResetResult(interp);
}

int RotateCmd(Call &call, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(call.interp, objc, objv, 6, 6, "tagOrId x y angle") != TCL_OK) {
	return TCL_ERROR;
    }
    double ox, oy, degrees;
    if (Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[3], &ox) != TCL_OK
	    || Zq_CanvasGetCoordFromObj(call.interp, call.canvas, objv[4], &oy) != TCL_OK
	    || GetFiniteNumber(call, objv[5], &degrees) != TCL_OK
	    || call.Scan(objv[2]) != TCL_OK) {
	return TCL_ERROR;
    }
    // Degrees become radians here, so both rotation paths get the same unit: 90 gives 1.57079635.
    double angle = degrees * 3.1415927 / 180.0;
    for (Zq_Item *item = call.First(); item; item = call.Next()) {
	ZqCanvasRedrawItem(call.canvas, item);
	ZqCanvasChangeBox(call.canvas, item, [&] {
	    // The type's own procedure has priority over the detour through coordinates. A type with
	    // neither is left as it is.
	    if (item->type->rotateProc) {
		item->type->rotateProc(call.canvas, item, ox, oy, angle);
	    } else if (item->type->coordProc) {
		RotateByCoords(call, item, ox, oy, angle);
	    }
	});
	ZqCanvasRedrawItem(call.canvas, item);
	SetPickAgain(call.canvas);
    }
    return TCL_OK;
}

/* ---- The rows -------------------------------------------------------------------- */

/* A subcommand that works on a tag search: runs with a fresh search record. */
template <int (*Run)(Call &, Tcl_Size, Tcl_Obj *const[])>
int WithCall(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The record lives just as long as this call, so searches of nested widget commands, run from
    // bindings, never share one. The template gives each Run a plain function with the signature
    // the table needs.
    Call call(canvas, interp);
    return Run(call, objc, objv);
}

// Rows without WithCall name functions that take the canvas and interpreter directly. The null row
// ends the table and must stay last.
const ZqSubcommandRow<Zq_Canvas> subcommands[] = {
	{"addtag", WithCall<AddtagCmd>},
	{"bbox", WithCall<BboxCmd>},
	{"bind", ZqCanvasBindCmd},
	{"canvasx", ZqCanvasXCmd},
	{"canvasy", ZqCanvasYCmd},
	{"cget", ZqCanvasCgetCmd},
	{"configure", ZqCanvasConfigureCmd},
	{"coords", WithCall<CoordsCmd>},
	{"create", WithCall<CreateCmd>},
	{"dchars", WithCall<DcharsCmd>},
	{"delete", WithCall<DeleteCmd>},
	{"dtag", WithCall<DtagCmd>},
	{"find", WithCall<FindCmd>},
	{"focus", ZqCanvasFocusCmd},
	{"gettags", WithCall<GettagsCmd>},
	{"icursor", ZqCanvasIcursorCmd},
	{"image", ZqCanvasImageCmd},
	{"imove", WithCall<ImoveCmd>},
	{"index", WithCall<IndexCmd>},
	{"insert", WithCall<InsertCmd>},
	{"itemcget", WithCall<ItemcgetCmd>},
	{"itemconfigure", WithCall<ItemconfigureCmd>},
	{"lower", WithCall<LowerCmd>},
	{"move", WithCall<MoveCmd>},
	{"moveto", WithCall<MovetoCmd>},
	{"postscript", ZqCanvasPostscriptCmd},
	{"raise", WithCall<RaiseCmd>},
	{"rchars", WithCall<RcharsCmd>},
	{"rotate", WithCall<RotateCmd>},
	{"scale", WithCall<ScaleCmd>},
	{"scan", ZqCanvasScanCmd},
	{"select", ZqCanvasSelectCmd},
	{"type", WithCall<TypeCmd>},
	{"xview", ZqCanvasXviewCmd},
	{"yview", ZqCanvasYviewCmd},
	{nullptr, nullptr},
};

} // namespace

/*
 * The item leaves every list and table before its type lets go of it: a
 * window item unmaps its child there, whose bindings run at once and must
 * find the item gone, not half deleted.
 */
void ZqCanvasDeleteItem(Zq_Canvas *canvas, Zq_Item *item)
{
    /*
     * What the deletion reads or writes is asked for at once, so that on
     * a large canvas its cache misses overlap instead of coming in turn.
     */
    ZqCanvasPrefetchItem(canvas, item);
    ZqCanvasPrefetchId(canvas, item->identifier);
    ZqCanvasPrefetchTags(canvas, item);
    // Must come while the item still has its box and its place in the list.
    ZqCanvasRedrawItem(canvas, item);
    // Bindings are keyed by the item's address, which may be used again for another item after the
    // free.
    if (canvas->bindingTable) {
	Zq_DeleteAllBindings(canvas->bindingTable, item);
    }
    // Counted before deleteProc runs, so that commands started by its bindings, and the loops in
    // DeleteMatching and ItemconfigureCmd, can notice the deletion.
    canvas->itemsDeleted++;
    Unlink(canvas, item);
    // The canvas keeps several bare pointers to items. Each one that names this item must be
    // cleared before the free, or a later event would follow it into released memory.
    if (canvas->currentItem == item) {
	canvas->currentItem = nullptr;
	canvas->flags |= ZQ_CANVAS_REPICK_NEEDED;
    }
    if (canvas->newCurrentItem == item) {
	canvas->newCurrentItem = nullptr;
	canvas->flags |= ZQ_CANVAS_REPICK_NEEDED;
    }
    Zq_CanvasTextInfo &text = canvas->textInfo;
    if (text.focusItem == item) text.focusItem = nullptr;
    if (text.selectionItem == item) text.selectionItem = nullptr;
    if (text.anchorItem == item) text.anchorItem = nullptr;
    if (canvas->hotPtr == item || canvas->hotPrevPtr == item) {
	canvas->hotPtr = canvas->hotPrevPtr = nullptr;
    }
    /* The tables last: the slots asked for above have had the most time to come. */
    ZqCanvasUnindexItemTags(canvas, item);
    ZqCanvasUnindexId(canvas, item);
    ZqCanvasIndexRemoveItem(canvas, item);
    // Runs when nothing on the canvas leads to the item any more, but before its memory goes, as
    // the type still needs the fields to release what it holds.
    item->type->deleteProc(canvas, item, canvas->display);
    ZqCanvasFreeItem(item);
}

extern "C" int ZqCanvasWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<Zq_Canvas *>(clientData), interp, objc, objv,
	    subcommands);
}
