/*
 * treeview_items.cc --
 *
 *	The treeview subcommands that create, find, move, delete, hide, open
 *	and inspect items.
 *
 *	Sections: shared parsing (walking words, index forms); insert, delete,
 *	detach, move, children; navigation; walks (after, before, range, size,
 *	visible, detached); expand, collapse, hide, unhide; item and set.
 */

#include "treeview.h"
#include "package.h"
#include "../core/errors.h"
#include "../core/value_objs.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

TreeviewWidget *Tv(void *clientData)
{
    return static_cast<TreeviewWidget *>(clientData);
}

/* An item list from GetItemListFromObj, freed on scope exit. */
struct ItemList {
    // The array ends in a null pointer, and that null is what stops the loops over it. Only the
    // array belongs to this struct; the items it points at belong to the widget.
    TreeviewItem **items = nullptr;
    // Freeing here covers the early error returns too, so the commands need no cleanup path. The
    // struct is handed on by pointer, since a copy would free the same array a second time.
    ~ItemList() { Tcl_Free(items); }
};

} // namespace

/* ---- Shared parsing ------------------------------------------------------------------------ */

int TreeviewWalkOption(Tcl_Interp *interp, Tcl_Obj *objPtr, int *hiddenPtr, int *recursePtr)
{
    // The table is static because Tcl remembers its address inside the looked-up object. The order
    // of the words must match the case numbers of the switch below.
    static const char *const words[] = {
	    "-hidden", "-nohidden", "-recurse", "-recursive", "-norecurse", nullptr};
    int index;
    // Without TCL_EXACT a unique abbreviation is accepted, so "-nor" means -norecurse. "-n" fits
    // two words and is an error that Tcl reports in interp.
    if (Tcl_GetIndexFromObjStruct(interp, objPtr, words, sizeof(char *), "option", 0,
		&index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    switch (index) {
    case 0: *hiddenPtr = 1; break;
    case 1: *hiddenPtr = 0; break;
    case 2:
    case 3: *recursePtr = 1; break;
    default: *recursePtr = 0; break;
    }
    return TCL_OK;
}

namespace {

// Applies the flags in objv[from] up to but not including objv[to]. An empty range is fine and
// leaves the caller's defaults in place.
int WalkOptions(Tcl_Interp *interp, Tcl_Size from, Tcl_Size to, Tcl_Obj *const objv[],
	int *hiddenPtr, int *recursePtr)
{
    for (Tcl_Size i = from; i < to; i++) {
	if (TreeviewWalkOption(interp, objv[i], hiddenPtr, recursePtr) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

Tcl_WideInt CountChildren(TreeviewItem *item)
{
    return TreeviewOrderCount(item);
}

/* The child at position, clamped to the first and last; null without children. */
TreeviewItem *ChildAt(TreeviewItem *item, Tcl_WideInt position)
{
    Tcl_WideInt count = TreeviewOrderCount(item);
    if (count == 0) {
	return nullptr;
    }
    // With three children, position -2 gives child 0 and position 7 gives child 2.
    return TreeviewOrderAt(item, position < 0 ? 0 : position >= count ? count - 1
								      : position);
}

void BadIndex(Tcl_Interp *interp, Tcl_Obj *indexObj)
{
    ZqSetError(interp, {"ZQS", "TREE", "INDEX"},
	    "bad index \"%s\": must be first, last, end, end-n, m+n, m-n, or an index number >= 0",
	    Tcl_GetString(indexObj));
}

/*
 * The child an index names, or in insert mode the sibling a new item goes
 * after (null: first). TCL_ERROR with the bad-index message.
 */
int FindInsertPosition(Tcl_Interp *interp, TreeviewItem *item, Tcl_Obj *indexObj,
	bool insertMode, TreeviewItem **resultPtr)
{
    static const char *const words[] = {"end", "first", "last", nullptr};
    int word;
    Tcl_WideInt i;
    // The null interp keeps a failed match silent, since the argument may still be a number or an
    // expression such as end-1.
    if (Tcl_GetIndexFromObjStruct(nullptr, indexObj, words, sizeof(char *), "index",
		TCL_EXACT, &word)
	    == TCL_OK) {
	TreeviewItem *last = item->lastChild;
	// With children a, b, c in insert mode, "end" yields c, so the new item is appended. "first"
	// yields null, and "last" yields b, which puts the new item just before c. With a single child
	// "last" yields null as well.
	switch (word) {
	case 0: *resultPtr = last; break;
	case 1: *resultPtr = insertMode ? nullptr : item->children; break;
	default: *resultPtr = insertMode ? (last ? last->prev : nullptr) : last; break;
	}
	return TCL_OK;
    }
    // A plain integer is tried first, and only then the relative forms, which are resolved against
    // the child count. Both attempts are silent, so a failure gives the one message from BadIndex.
    if (Tcl_GetWideIntFromObj(nullptr, indexObj, &i) != TCL_OK
	    && ZqGetIntForIndex(indexObj, CountChildren(item) - 1, insertMode ? 1 : 0, &i)
		    != TCL_OK) {
	BadIndex(interp, indexObj);
	return TCL_ERROR;
    }
    // The new item at index i follows child i - 1. For i = 2 that is child 1. With three children
    // i = 99 asks for child 98, which ChildAt clamps to the last, so the item is appended. Without
    // children the answer is null in both modes.
    if (insertMode) {
	*resultPtr = i <= 0 ? nullptr : ChildAt(item, i - 1);
    } else {
	*resultPtr = ChildAt(item, i < 0 ? 0 : i);
    }
    return TCL_OK;
}

// Climbs the parent links from "of", starting with "of" itself, so an item counts as its own
// ancestor. Move and children use it to refuse a link that would close a loop in the tree.
bool IsAncestorOrSelf(TreeviewItem *item, TreeviewItem *of)
{
    for (TreeviewItem *up = of; up; up = up->parent) {
	if (up == item) {
	    return true;
	}
    }
    return false;
}

void AncestryError(Tcl_Interp *interp, TreeviewItem *item, TreeviewItem *parent)
{
    ZqSetError(interp, {"ZQS", "TREE", "ANCESTRY"}, "Cannot insert %s as descendant of %s",
	    Tcl_GetString(TreeviewItemId(item)), Tcl_GetString(TreeviewItemId(parent)));
}

// A null item leaves the interpreter result untouched. Commands that find no neighbour, parent or
// child thus succeed with an empty string rather than an error.
void SetItemResult(Tcl_Interp *interp, TreeviewItem *item)
{
    if (item) {
	Tcl_SetObjResult(interp, TreeviewItemId(item));
    }
}

/* Enters a generated identifier "I%03X" not yet in the table (the key is the id). */
Tcl_HashEntry *NewGeneratedEntry(TreeviewWidget *tv)
{
    // Repeats until the table accepts a name, because a script may already have given an item an
    // id of the generated form.
    for (;;) {
	char name[16];
	// The counter belongs to the widget and moves on even when a name was taken. After 0x7fffffff
	// it restarts at 1, which keeps it from overflowing.
	tv->serial = tv->serial == 0x7fffffff ? 1 : tv->serial + 1;
	// Three hex digits are a minimum, not a limit: 1 gives I001, 255 gives I0FF and 4096 gives
	// I1000. The longest name, I7FFFFFFF, fits the buffer with room to spare.
	std::snprintf(name, sizeof(name), "I%03X", static_cast<unsigned>(tv->serial));
	int isNew;
	Tcl_HashEntry *entry = Tcl_CreateHashEntry(&tv->items, name, &isNew);
	// The entry is returned without a value; the caller has to store the item in it.
	if (isNew) {
	    return entry;
	}
    }
}

} // namespace

/* ---- insert, delete, detach, move, children ------------------------------------------------------- */

namespace {

/* The parent and the item to follow (null: first) that insert's place words name. */
int InsertPlace(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *const objv[],
	TreeviewItem **parentPtr, TreeviewItem **prevPtr)
{
    static const char *const placeWords[] = {"after", "before", nullptr};
    int place;
    // The exact match matters because objv[2] may also be a parent's id: an item called "a" must
    // be looked up, not read as short for "after". When neither word matches, objv[2] is the
    // parent and objv[3] the index.
    if (Tcl_GetIndexFromObjStruct(nullptr, objv[2], placeWords, sizeof(char *), "",
		TCL_EXACT, &place)
	    != TCL_OK) {
	*parentPtr = TreeviewFindItem(interp, tv, objv[2]);
	return *parentPtr ? FindInsertPosition(interp, *parentPtr, objv[3], true, prevPtr)
			  : TCL_ERROR;
    }
    TreeviewItem *sibling = TreeviewFindItem(interp, tv, objv[3]);
    if (sibling == nullptr) {
	return TCL_ERROR;
    }
    // A sibling without a parent has no list of children that the new item could join.
    if (sibling->parent == nullptr) {
	ZqSetError(interp, {"ZQS", "TREE", "DETACHED", "ITEM"}, "cannot insert %s detached item",
		placeWords[place]);
	return TCL_ERROR;
    }
    *parentPtr = sibling->parent;
    *prevPtr = place == 0 ? sibling : sibling->prev;
    return TCL_OK;
}

/* Whether an item has the given id, with the error then. */
bool ItemIdTaken(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *idObj)
{
    // The id is compared as a string against the table keys, so only items already entered count
    // as taken.
    if (Tcl_FindHashEntry(&tv->items, Tcl_GetString(idObj)) == nullptr) {
	return false;
    }
    ZqSetError(interp, {"ZQS", "TREE", "ITEM_EXISTS"}, "Item %s already exists",
	    Tcl_GetString(idObj));
    return true;
}

/* The table entry of a new item: its given id (null when taken) or a generated one. */
Tcl_HashEntry *NewItemEntry(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *idObj)
{
    if (idObj == nullptr) {
	return NewGeneratedEntry(tv);
    }
    // Checked again here although insert checked before, since scripts run by the configuring in
    // between may have created an item with this id.
    if (ItemIdTaken(interp, tv, idObj)) {
	return nullptr;
    }
    // isNew is not examined: the check above has just shown that the key is absent.
    int isNew;
    return Tcl_CreateHashEntry(&tv->items, Tcl_GetString(idObj), &isNew);
}

/* A new item with its options' defaults and the given id (null: one is generated later). */
TreeviewItem *MakeItem(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *idObj)
{
    TreeviewItem *item = NewItem();
    if (item == nullptr) {
	ZqSetError(interp, {"TCL", "MEMORY"}, "not enough memory");
	return nullptr;
    }
    // Sets every option to its default before the caller's values are applied, so the cleanup in
    // FreeItem and the later option code start from a filled-in record.
    Zq_InitOptions(interp, item, tv->itemOptionTable, tv->core.win);
    if (item->idObj) {
	/* An option database entry for "id" names no item. */
	Tcl_DecrRefCount(item->idObj);
    }
    // The item holds its own reference to the given id, apart from the one the command's arguments
    // hold.
    item->idObj = idObj;
    if (idObj) {
	Tcl_IncrRefCount(idObj);
    }
    return item;
}

} // namespace

/*
 * Configuring the new item may run image types' scripts, which can delete
 * or move its parent and neighbour, take its id or destroy the widget: the
 * item enters the table and the tree only after, its place and id looked up
 * again; the first look-up gives their errors before the options'.
 */
TREEVIEW_COMMAND(TreeviewInsertCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv,
		"?parent index?|?before|after item? ?-id id? ?-option value ...?");
	return TCL_ERROR;
    }
    // These first results serve only to report errors early; both are overwritten by the second
    // InsertPlace call before they are used.
    TreeviewItem *parent, *prev;
    if (InsertPlace(interp, tv, objv, &parent, &prev) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size first = 4;
    Tcl_Obj *idObj = nullptr; /* a given id; a generated one is made when asked for */
    // The id is recognised only as the first option and only with a value behind it. Anywhere else
    // "-id" stays among the options and goes to ConfigureItem.
    if (objc >= 6 && std::strcmp(Tcl_GetString(objv[4]), "-id") == 0) {
	idObj = objv[5];
	first = 6;
	if (ItemIdTaken(interp, tv, idObj)) {
	    return TCL_ERROR;
	}
    }
    TreeviewItem *item = MakeItem(interp, tv, idObj);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    Tcl_HashEntry *entry = nullptr;
    // The order is deliberate. The place is resolved after the options, when scripts can no longer
    // move it, and the table entry is made last, so a failure in an earlier step leaves no entry
    // without an item behind.
    if (ConfigureItem(interp, tv, item, objc - first, objv + first) != TCL_OK
	    || InsertPlace(interp, tv, objv, &parent, &prev) != TCL_OK
	    || (entry = NewItemEntry(interp, tv, idObj)) == nullptr) {
	FreeItem(item);
	return TCL_ERROR;
    }
    // Item and entry point at each other from here on. Both links are set before the item joins
    // the tree, so code that reaches it there can find its id.
    item->entryPtr = entry;
    Tcl_SetHashValue(entry, item);
    TreeviewLinkItem(tv, item, parent, prev);
    // Without a given id the new name is read back from the table key, its only copy at this
    // point.
    Tcl_SetObjResult(interp, idObj ? idObj : Tcl_NewStringObj(entry->key.string, -1));
    return TCL_OK;
}

/*
 * The one argument of delete and detach: a list of items, none of them the
 * root (which cannot be verb-ed). TCL_ERROR with the message otherwise.
 */
static int ItemsArgument(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Size objc,
	Tcl_Obj *const objv[], const char *verb, ItemList *list)
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "items");
	return TCL_ERROR;
    }
    // The array is stored in the caller's list at once, so it is released by the caller even when
    // a check below fails.
    list->items = GetItemListFromObj(interp, tv, objv[2]);
    if (list->items == nullptr) {
	return TCL_ERROR;
    }
    // The whole list is checked before either command changes anything, so one root among the
    // items leaves the tree as it was.
    for (TreeviewItem **it = list->items; *it; it++) {
	if (*it == tv->root) {
	    ZqSetError(interp, {"ZQS", "TREE", "ROOT"}, "Cannot %s root item", verb);
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewDeleteCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    ItemList list;
    if (ItemsArgument(interp, tv, objc, objv, "delete", &list) != TCL_OK) {
	return TCL_ERROR;
    }
    bool selectionChanged = false;
    // Noted before the items are taken apart, because their state cannot be read once they are
    // freed.
    for (TreeviewItem **it = list.items; *it; it++) {
	if (((*it)->state & ZQS_STATE_SELECTED) || (*it)->selObj) {
	    selectionChanged = true;
	}
    }
    TreeviewItem *chain = nullptr;
    // This pass only collects the items on a chain and frees nothing. The list may name both a
    // parent and its child, or one item twice, and those pointers must stay valid until the list
    // has been walked.
    for (TreeviewItem **it = list.items; *it; it++) {
	DetachForDelete(tv, *it, &chain);
    }
    bool focusDeleted = false;
    while (chain) {
	// The link is read first because it lies inside the item that is about to be freed.
	TreeviewItem *next = chain->deleteNext;
	// Compared before the references to the item are dropped, while the focus can still point at
	// it.
	focusDeleted |= chain == tv->focus;
	TreeviewDropReferences(tv, chain);
	FreeItem(chain);
	chain = next;
    }
    // Events go out only after the last item on the chain is freed, and the focus event only after
    // the shape change as well.
    if (selectionChanged) {
	TreeviewSendEvent(tv, "TreeviewSelect", nullptr);
    }
    TreeviewShapeChanged(tv);
    if (focusDeleted) {
	TreeviewSendEvent(tv, "TreeviewFocus", nullptr);
    }
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewDetachCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    ItemList list;
    if (ItemsArgument(interp, tv, objc, objv, "detach", &list) != TCL_OK) {
	return TCL_ERROR;
    }
    // Detaching leaves the id table alone, so the items can still be found by id and put back with
    // move.
    for (TreeviewItem **it = list.items; *it; it++) {
	TreeviewUnlinkItem(tv, *it);
    }
    if (TreeviewDropDetachedReferences(tv)) {
	TreeviewSendEvent(tv, "TreeviewFocus", nullptr);
    }
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewMoveCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?parent index?|?before|after otherItem?");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    if (item == tv->root) {
	ZqSetError(interp, {"ZQS", "TREE", "ROOT", "ITEM"}, "cannot move root item");
	return TCL_ERROR;
    }
    static const char *const placeWords[] = {"after", "before", nullptr};
    int place;
    TreeviewItem *parent, *prev;
    // An exact match again, so that a parent whose id is "a" or "b" is not taken for a place word.
    if (Tcl_GetIndexFromObjStruct(nullptr, objv[3], placeWords, sizeof(char *), "",
		TCL_EXACT, &place)
	    == TCL_OK) {
	TreeviewItem *other = TreeviewFindItem(interp, tv, objv[4]);
	if (other == nullptr) {
	    return TCL_ERROR;
	}
	// Stricter than insert: the neighbour must hang below the root, not merely have a parent. A
	// child of a detached item is refused too.
	if (other->parent == nullptr || !TreeviewIsAttached(tv, other)) {
	    ZqSetError(interp, {"ZQS", "TREE", "DETACHED", "ITEM"},
		    "cannot move %s detached item", placeWords[place]);
	    return TCL_ERROR;
	}
	// For "before" the item goes after the neighbour's predecessor, which is null when the
	// neighbour comes first, and null means the front.
	parent = other->parent;
	prev = place == 0 ? other : other->prev;
    } else {
	parent = TreeviewFindItem(interp, tv, objv[3]);
	// The index is resolved while the item is still linked, so an item that already sits under
	// this parent is counted too.
	if (parent == nullptr || FindInsertPosition(interp, parent, objv[4], true, &prev) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // Placing an item below itself or one of its descendants would cut the branch off from the
    // root and make its parent links circular.
    if (IsAncestorOrSelf(item, parent)) {
	AncestryError(interp, item, parent);
	return TCL_ERROR;
    }
    // When prev is the item itself it already stands in the right place. With children a, b, c,
    // moving b before c gives prev = b. Going on would unlink b and then link it behind itself.
    if (prev != item) {
	TreeviewUnlinkItem(tv, item);
	TreeviewLinkItem(tv, item, parent, prev);
    }
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewChildrenCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?newchildren?");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    if (objc == 3) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (TreeviewItem *child = item->children; child; child = child->next) {
	    Tcl_ListObjAppendElement(nullptr, list, TreeviewItemId(child));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    ItemList list;
    list.items = GetItemListFromObj(interp, tv, objv[3]);
    if (list.items == nullptr) {
	return TCL_ERROR;
    }
    // Every item is tested before the first unlink, so an error leaves the old children in place.
    for (TreeviewItem **it = list.items; *it; it++) {
	if (*it == tv->root) {
	    ZqSetError(interp, {"ZQS", "TREE", "ROOT"}, "Cannot insert root as child item");
	    return TCL_ERROR;
	}
	if (IsAncestorOrSelf(*it, item)) {
	    AncestryError(interp, *it, item);
	    return TCL_ERROR;
	}
    }
    // The first child is unlinked until none is left. Old children missing from the new list end
    // up detached, not deleted.
    while (item->children) {
	TreeviewUnlinkItem(tv, item->children);
    }
    // Takes the listed items away from whatever parents they had. By the end of this loop none of
    // them is linked, which the parent test in the next loop relies on.
    for (TreeviewItem **it = list.items; *it; it++) {
	TreeviewUnlinkItem(tv, *it);
    }
    for (TreeviewItem **it = list.items; *it; it++) {
	// An item named twice already has this parent the second time and is skipped, so the list a b
	// a gives the children a, b. Each item is appended after the current last child, which keeps
	// the list order.
	if ((*it)->parent != item) {
	    TreeviewLinkItem(tv, *it, item, item->lastChild);
	}
    }
    if (TreeviewDropDetachedReferences(tv)) {
	TreeviewSendEvent(tv, "TreeviewFocus", nullptr);
    }
    return TCL_OK;
}

/* ---- Navigation ---------------------------------------------------------------------------- */

namespace {

/* Looks up the single item argument of a navigation subcommand. */
TreeviewItem *OneItem(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "item");
	return nullptr;
    }
    return TreeviewFindItem(interp, tv, objv[2]);
}

} // namespace

TREEVIEW_COMMAND(TreeviewNextCommand)
{
    TreeviewItem *item = OneItem(interp, Tv(clientData), objc, objv);
    if (item) {
	SetItemResult(interp, item->next);
    }
    return item ? TCL_OK : TCL_ERROR;
}

TREEVIEW_COMMAND(TreeviewPrevCommand)
{
    TreeviewItem *item = OneItem(interp, Tv(clientData), objc, objv);
    if (item) {
	SetItemResult(interp, item->prev);
    }
    return item ? TCL_OK : TCL_ERROR;
}

TREEVIEW_COMMAND(TreeviewParentCommand)
{
    TreeviewItem *item = OneItem(interp, Tv(clientData), objc, objv);
    if (item) {
	SetItemResult(interp, item->parent);
    }
    return item ? TCL_OK : TCL_ERROR;
}

TREEVIEW_COMMAND(TreeviewDepthCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    TreeviewItem *item = OneItem(interp, tv, objc, objv);
    if (item) {
	Tcl_SetObjResult(interp, Tcl_NewIntObj(TreeviewDepth(tv, item)));
    }
    return item ? TCL_OK : TCL_ERROR;
}

TREEVIEW_COMMAND(TreeviewExistsCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "item");
	return TCL_ERROR;
    }
    // A plain table lookup, because an unknown id is a valid answer here and must not leave an
    // error message.
    bool exists = Tcl_FindHashEntry(&tv->items, Tcl_GetString(objv[2])) != nullptr;
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(exists));
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewHasChildrenCommand)
{
    TreeviewItem *item = OneItem(interp, Tv(clientData), objc, objv);
    if (item) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(item->children != nullptr));
    }
    return item ? TCL_OK : TCL_ERROR;
}

TREEVIEW_COMMAND(TreeviewIndexCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?index?");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    Tcl_WideInt index = 0;
    // With one argument the item is ranked among its siblings. With an index the item is the
    // parent, and the index is resolved against its children.
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(TreeviewOrderRank(item)));
	return TCL_OK;
    }
    static const char *const words[] = {"end", "first", "last", nullptr};
    Tcl_WideInt n = CountChildren(item);
    int word;
    if (Tcl_GetIndexFromObjStruct(nullptr, objv[3], words, sizeof(char *), "index", TCL_EXACT,
		&word)
	    == TCL_OK) {
	// With three children "end" gives 3, the place behind the last child, while "last" gives 2.
	// Without children "last" gives -1.
	index = word == 0 ? n : word == 1 ? 0
					  : n - 1;
    } else if (Tcl_GetWideIntFromObj(nullptr, objv[3], &index) != TCL_OK
	    && ZqGetIntForIndex(objv[3], n, 0, &index) != TCL_OK) {
	BadIndex(interp, objv[3]);
	return TCL_ERROR;
    }
    // A negative position leaves the result empty, as for "last" on an item without children.
    // Large numbers are not clamped here, unlike in the id command.
    if (index >= 0) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(index));
    }
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewIdCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "item index");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    TreeviewItem *child;
    // Lookup mode clamps, so an index past the end names the last child. An item without children
    // gives an empty result, not an error.
    if (item == nullptr || FindInsertPosition(interp, item, objv[3], false, &child) != TCL_OK) {
	return TCL_ERROR;
    }
    SetItemResult(interp, child);
    return TCL_OK;
}

/* ---- Walks ----------------------------------------------------------------------------------- */

namespace {

// Serves both after and before. Everything between the subcommand and the last argument is read as
// flags, and the last argument is the item.
int Step(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	bool forward)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-hidden? ?-norecurse? item");
	return TCL_ERROR;
    }
    // Hidden items are left out and the walk goes into subtrees unless the flags say otherwise.
    // Size starts from the opposite recurse setting.
    int hidden = 0, deep = 1;
    if (WalkOptions(interp, 2, objc - 1, objv, &hidden, &deep) != TCL_OK) {
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[objc - 1]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    // The root and an item without a parent have no neighbour in the walk, so the result stays
    // empty and the command succeeds.
    if (item == tv->root || item->parent == nullptr) {
	return TCL_OK;
    }
    SetItemResult(interp, forward ? GetNextItem(tv->root, item, hidden, deep) : GetPrevItem(tv->root, item, hidden, deep));
    return TCL_OK;
}

} // namespace

TREEVIEW_COMMAND(TreeviewAfterCommand)
{
    return Step(clientData, interp, objc, objv, true);
}

TREEVIEW_COMMAND(TreeviewBeforeCommand)
{
    return Step(clientData, interp, objc, objv, false);
}

TREEVIEW_COMMAND(TreeviewRangeCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 4 || objc > 6) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-hidden? ?-norecurse? first last");
	return TCL_ERROR;
    }
    int hidden = 0, deep = 1;
    if (WalkOptions(interp, 2, objc - 2, objv, &hidden, &deep) != TCL_OK) {
	return TCL_ERROR;
    }
    TreeviewItem *first = TreeviewFindItem(interp, tv, objv[objc - 2]);
    // The second lookup runs only if the first succeeded, so the message names the first id that
    // is wrong.
    TreeviewItem *last = first ? TreeviewFindItem(interp, tv, objv[objc - 1]) : nullptr;
    if (last == nullptr) {
	return TCL_ERROR;
    }
    // A range needs both ends in the tree and below the root; otherwise it is empty rather than an
    // error.
    if (first == tv->root || last == tv->root || !first->parent || !last->parent) {
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, GetBetweenList(interp, tv, first, last, hidden, deep));
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewSizeCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-hidden? ?-recurse? item");
	return TCL_ERROR;
    }
    // Recursion is off by default here, so -recurse has to be asked for.
    int hidden = 0, recurse = 0;
    if (WalkOptions(interp, 2, objc - 1, objv, &hidden, &recurse) != TCL_OK) {
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[objc - 1]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(TreeviewCountItems(item, hidden, recurse)));
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewVisibleCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    TreeviewItem *item = OneItem(interp, tv, objc, objv);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    // Tells whether the tree structure would show the item, not whether it is scrolled into view.
    // The item itself may be closed, but every ancestor up to and including the root has to be
    // open and not hidden.
    bool visible = TreeviewIsAttached(tv, item) && !item->hidden;
    for (TreeviewItem *up = item->parent; up && visible; up = up->parent) {
	visible = !up->hidden && (up->state & ZQS_STATE_OPEN);
    }
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(visible));
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewDetachedCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-all|item?");
	return TCL_ERROR;
    }
    // The word -all is tested before any lookup, so it is never taken as an item id.
    bool all = objc == 3 && std::strcmp(Tcl_GetString(objv[2]), "-all") == 0;
    if (objc == 3 && !all) {
	TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
	if (item == nullptr) {
	    return TCL_ERROR;
	}
	// Tests the connection to the root, so an item deep inside a detached branch also answers
	// true, though it still has a parent.
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!TreeviewIsAttached(tv, item)));
	return TCL_OK;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_HashSearch search;
    // Detached branches are reachable only through the id table, so their order in the result is
    // the table's and not a fixed one.
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&tv->items, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	auto *top = static_cast<TreeviewItem *>(Tcl_GetHashValue(entry));
	// Keeps only the tops of detached branches: no parent, no siblings and not the root.
	if (top == tv->root || top->parent || top->prev || top->next) {
	    continue;
	}
	// With -all the walk covers the whole branch below each top; without it the loop ends after
	// the top itself.
	for (TreeviewItem *it = top; it; it = all ? TreeviewNextInSubtree(top, it) : nullptr) {
	    Tcl_ListObjAppendElement(nullptr, list, TreeviewItemId(it));
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* ---- expand, collapse, hide, unhide --------------------------------------------------------------- */

namespace {

enum class Change {
    Expand,
    Collapse,
    Hide,
    Unhide
};

// One body for four commands, which differ only in the switch below. The tree is reported as
// changed at most once, however many items were touched.
int ChangeItems(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Change change)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "?-recurse? items");
	return TCL_ERROR;
    }
    int hidden = 0, recurse = 0;
    if (objc == 4 && TreeviewWalkOption(interp, objv[2], &hidden, &recurse) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size n;
    // The length is needed up front because an empty list has a meaning of its own here.
    if (Tcl_ListObjLength(interp, objv[objc - 1], &n) != TCL_OK) {
	return TCL_ERROR;
    }
    ItemList list;
    if (n > 0) {
	list.items = GetItemListFromObj(interp, tv, objv[objc - 1]);
	if (list.items == nullptr) {
	    return TCL_ERROR;
	}
    }
    // An empty item list stands for the root. This array has the same null-terminated form as a
    // parsed list, so one loop handles both, but it lives on the stack and must not go into the
    // ItemList.
    TreeviewItem *rootOnly[] = {tv->root, nullptr};
    TreeviewItem **items = n > 0 ? list.items : rootOnly;
    Tcl_Obj *openObj = Tcl_NewStringObj(change == Change::Expand ? "1" : "0", -1);
    // Holding a reference keeps the value alive through the loop, whatever the calls do with
    // theirs. The release afterwards frees it if nothing else kept it.
    Tcl_IncrRefCount(openObj);
    bool changed = false;
    for (TreeviewItem **it = items; *it; it++) {
	switch (change) {
	// The call stands to the right of |=, so it runs for every item even after an earlier one has
	// reported a change.
	case Change::Expand: changed |= TreeviewOpenRecursive(*it, 1, openObj, recurse); break;
	case Change::Collapse: changed |= TreeviewOpenRecursive(*it, 0, openObj, recurse); break;
	case Change::Hide: changed |= TreeviewHideRecursive(*it, 1, recurse); break;
	case Change::Unhide: changed |= TreeviewHideRecursive(*it, 0, recurse); break;
	}
    }
    Tcl_DecrRefCount(openObj);
    if (changed) {
	TreeviewShapeChanged(tv);
    }
    return TCL_OK;
}

} // namespace

TREEVIEW_COMMAND(TreeviewExpandCommand)
{
    return ChangeItems(clientData, interp, objc, objv, Change::Expand);
}

TREEVIEW_COMMAND(TreeviewCollapseCommand)
{
    return ChangeItems(clientData, interp, objc, objv, Change::Collapse);
}

TREEVIEW_COMMAND(TreeviewHideCommand)
{
    return ChangeItems(clientData, interp, objc, objv, Change::Hide);
}

TREEVIEW_COMMAND(TreeviewUnhideCommand)
{
    return ChangeItems(clientData, interp, objc, objv, Change::Unhide);
}

/* ---- item and set ------------------------------------------------------------------------------ */

TREEVIEW_COMMAND(TreeviewItemCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?-option? ?value? ?-option value ...?");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    if (item != tv->root) {
	TreeviewItemId(item); /* -id reads the id object */
    }
    if (objc == 3) {
	return Zqs_EnumerateOptions(interp, item, treeviewItemOptionSpecs, tv->itemOptionTable,
		tv->core.win);
    }
    // Four words ask for one option's value; five or more set options from objv[3] on.
    if (objc == 4) {
	return Zqs_GetOptionValue(interp, item, objv[3], tv->itemOptionTable, tv->core.win);
    }
    return ConfigureItem(interp, tv, item, objc - 3, objv + 3);
}

namespace {

/* Makes -values an unshared list of at least the number of data columns. */
void PadValues(TreeviewWidget *tv, TreeviewItem *item)
{
    if (item->valuesObj == nullptr) {
	item->valuesObj = Tcl_NewListObj(0, nullptr);
	// The item owns this reference, as it does the one to the copy made below.
	Tcl_IncrRefCount(item->valuesObj);
    } else if (Tcl_IsShared(item->valuesObj)) {
	// Tcl lists may be changed in place only while unshared, and other holders of this value must
	// not see the edit. The copy gets its reference before the old list loses the item's.
	Tcl_Obj *copy = Tcl_DuplicateObj(item->valuesObj);
	Tcl_IncrRefCount(copy);
	Tcl_DecrRefCount(item->valuesObj);
	item->valuesObj = copy;
    }
    Tcl_Size length = 0;
    Tcl_ListObjLength(nullptr, item->valuesObj, &length);
    // Missing cells become empty strings: with four columns and two values, two empty elements are
    // added. A list longer than the column count is left at its length.
    for (; length < tv->nColumns; length++) {
	Tcl_ListObjAppendElement(nullptr, item->valuesObj, Tcl_NewObj());
    }
}

// A negative dataIndex marks the tree column, whose value is the item's text. The result is either
// an object the item holds or a fresh one with no references, so callers pass it straight to a
// list or the interpreter result.
Tcl_Obj *CellValue(TreeviewItem *item, TreeviewColumn *column)
{
    Tcl_Obj *value = column->dataIndex < 0 ? item->textObj
					   : TreeviewItemValue(item, column->dataIndex);
    return value ? value : Tcl_NewObj();
}

} // namespace

TREEVIEW_COMMAND(TreeviewSetCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?column? ?value? ?column value ...?");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    if (objc == 3) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	// The tree column is listed only when the text is not empty, while data columns are listed
	// even when blank. Each column contributes its id and then its value.
	if (item->textObj && Tcl_GetString(item->textObj)[0]) {
	    Tcl_ListObjAppendElement(nullptr, list, tv->column0.idObj);
	    Tcl_ListObjAppendElement(nullptr, list, item->textObj);
	}
	for (Tcl_WideInt j = 0; j < tv->nColumns; j++) {
	    Tcl_ListObjAppendElement(nullptr, list, tv->columns[j].idObj);
	    Tcl_ListObjAppendElement(nullptr, list, CellValue(item, &tv->columns[j]));
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    if (objc == 4) {
	TreeviewColumn *column = FindColumn(interp, tv, objv[3]);
	if (column == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, CellValue(item, column));
	return TCL_OK;
    }
    if (tv->nColumns > 0) {
	PadValues(tv, item);
    }
    int code = TCL_OK;
    // Pairs start at objv[3], and the bound leaves out a last column without a value. The loop
    // stops at the first unknown column, and pairs stored before it stay.
    for (Tcl_Size i = 3; i + 1 < objc && code == TCL_OK; i += 2) {
	TreeviewColumn *column = FindColumn(interp, tv, objv[i]);
	if (column == nullptr) {
	    code = TCL_ERROR;
	} else if (column->dataIndex < 0) {
	    // The new reference is taken before the old one is dropped, because both may be the same
	    // object, which would otherwise be freed in between.
	    Tcl_IncrRefCount(objv[i + 1]);
	    if (item->textObj) {
		Tcl_DecrRefCount(item->textObj);
	    }
	    item->textObj = objv[i + 1];
	} else {
	    PadValues(tv, item);
	    // Exactly one element is replaced, at the column's data index. The padding beforehand
	    // makes sure the list is unshared and long enough.
	    Tcl_ListObjReplace(nullptr, item->valuesObj, column->dataIndex, 1, 1, &objv[i + 1]);
	}
    }
    // An even word count means a column without a value, as in "set item a 1 b" with its widget
    // and subcommand words. The error comes after the loop, so the complete pairs have been
    // stored.
    if (code == TCL_OK && objc % 2 == 0) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?column? ?value? ?column value ...?");
	code = TCL_ERROR;
    }
    // Done on errors as well, since earlier pairs or the padding may already have changed the
    // item.
    tv->epoch++;
    Zqs_RedisplayWidget(&tv->core);
    return code;
}
