/*
 * treeview_tags.cc --
 *
 *	The treeview's `tag` subcommand ensemble: adding, removing, querying,
 *	configuring and deleting tags of items and cells, and tag bindings.
 */

#include "treeview.h"
#include "package.h"
#include "../core/errors.h"

#include <algorithm>
#include <vector>

namespace {

// Implements the tag subcommands, reached through the two dispatch tables at the end. Each command
// checks its word count, turns the tag name into a Zqs_Tag through the widget's tag table, and
// then changes or queries the tag sets held by the items. An item has one set for itself, mirrored
// in its -tags value, and an array of sets for its cells, indexed by data column plus one and
// filled in on demand. Bindings are kept apart in the binding table, with the tag as their key.
// The root item is refused wherever tags are added.
TreeviewWidget *Tv(void *clientData)
{
    return static_cast<TreeviewWidget *>(clientData);
}

void RootTagError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQS", "TREE", "ROOT", "ITEM"}, "cannot tag root item");
}

/* After a change of the item's tag set, -tags shows the set. */
void RefreshTagsOption(TreeviewItem *item)
{
    // The new value is held before the old one is released, so the slot never refers to a freed
    // object.
    Tcl_Obj *tags = Zqs_NewTagSetObj(&item->tagset);
    Tcl_IncrRefCount(tags);
    if (item->tagsObj) {
	Tcl_DecrRefCount(item->tagsObj);
    }
    item->tagsObj = tags;
}

// Works through the null-terminated list in order and stops at the root item. Items before the
// root keep their change; those after it are untouched.
int AddOrRemoveOnItems(TreeviewWidget *tv, Tcl_Interp *interp, Zqs_Tag *tag, Tcl_Obj *items,
	bool add)
{
    TreeviewItem **list = GetItemListFromObj(interp, tv, items);
    if (list == nullptr) {
	return TCL_ERROR;
    }
    int code = TCL_OK;
    for (TreeviewItem **it = list; *it; it++) {
	if (*it == tv->root) {
	    RootTagError(interp);
	    code = TCL_ERROR;
	    break;
	}
	// The set functions report whether the set changed, so adding a tag the item already has does
	// not rebuild its -tags value.
	if (add ? Zqs_TagSetAdd(&(*it)->tagset, tag) : Zqs_TagSetRemove(&(*it)->tagset, tag)) {
	    RefreshTagsOption(*it);
	}
    }
    // Reached after an error too, which is why the loop breaks instead of returning: the list must
    // be freed, and items changed before the error need a redraw.
    Tcl_Free(list);
    Zqs_RedisplayWidget(&tv->core);
    return code;
}

TREEVIEW_COMMAND(TagAddCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "tagName items");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[3]);
    return AddOrRemoveOnItems(tv, interp, tag, objv[4], true);
}

// With items given it shares the path of the add command. Without them it takes the tag off every
// item below the root, but the tag itself, its options and its bindings stay.
TREEVIEW_COMMAND(TagRemoveCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "tagName ?items?");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[3]);
    if (objc == 5) {
	return AddOrRemoveOnItems(tv, interp, tag, objv[4], false);
    }
    // Starts at the root's first child, so the root is not visited.
    for (TreeviewItem *item = tv->root->children; item;
	    item = TreeviewNextInSubtree(tv->root, item)) {
	if (Zqs_TagSetRemove(&item->tagset, tag)) {
	    RefreshTagsOption(item);
	}
    }
    Zqs_RedisplayWidget(&tv->core);
    return TCL_OK;
}

// Clears every reference to the tag before the tag itself goes. Item sets, cell sets and bindings
// all refer to it by pointer, so Zqs_DeleteTag has to come last.
TREEVIEW_COMMAND(TagDeleteCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "tagName");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[3]);
    Tcl_HashSearch search;
    // Goes through the item table, not the tree links, so an item that is in the table but not
    // linked below the root loses the tag as well.
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&tv->items, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	auto *item = static_cast<TreeviewItem *>(Tcl_GetHashValue(entry));
	for (Tcl_WideInt i = 0; i < item->nCellTagSets; i++) {
	    // A slot is null until its cell is first tagged or untagged.
	    if (item->cellTagSets[i]) {
		Zqs_TagSetRemove(item->cellTagSets[i], tag);
	    }
	}
	if (Zqs_TagSetRemove(&item->tagset, tag)) {
	    RefreshTagsOption(item);
	}
    }
    Zq_DeleteAllBindings(tv->bindingTable, tag);
    Zqs_DeleteTag(tv->tagTable, tag);
    Zqs_RedisplayWidget(&tv->core);
    return TCL_OK;
}

// With an item, answers with a boolean; without one, lists the ids of the items below the root
// that carry the tag, in the order of the tree walk.
TREEVIEW_COMMAND(TagHasCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 3, objv, "tagName ?item?");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[3]);
    if (objc == 5) {
	TreeviewItem *item = TreeviewFindItem(interp, tv, objv[4]);
	if (item == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(Zqs_TagSetContains(&item->tagset, tag)));
	return TCL_OK;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (TreeviewItem *item = tv->root->children; item;
	    item = TreeviewNextInSubtree(tv->root, item)) {
	if (Zqs_TagSetContains(&item->tagset, tag)) {
	    Tcl_ListObjAppendElement(nullptr, list, TreeviewItemId(item));
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

TREEVIEW_COMMAND(TagNamesCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 3, objv, "");
	return TCL_ERROR;
    }
    return Zqs_EnumerateTags(interp, tv->tagTable);
}

// The word count picks the action: four words list all options, five return one value, and more
// set options from the fifth word on.
TREEVIEW_COMMAND(TagConfigureCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 3, objv, "tagName ?-option? ?value? ?-option value ...?");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[3]);
    if (objc == 4) {
	return Zqs_EnumerateTagOptions(interp, tv->tagTable, tag);
    }
    if (objc == 5) {
	Tcl_Obj *value = Zqs_TagOptionValue(interp, tv->tagTable, tag, objv[4]);
	if (value == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, value);
	return TCL_OK;
    }
    // Requested ahead of the change so that it happens whether or not Zqs_ConfigureTag succeeds.
    Zqs_RedisplayWidget(&tv->core);
    return Zqs_ConfigureTag(interp, tv->tagTable, tag, objc - 4, objv + 4);
}

/* Key, button, crossing, motion and virtual events may be bound to tags. */
constexpr unsigned long bindableEvents = 0x4000207FUL;

TREEVIEW_COMMAND(TagBindCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc < 4 || objc > 6) {
	Tcl_WrongNumArgs(interp, 3, objv, "tagName ?sequence? ?script?");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[3]);
    if (objc == 4) {
	Zq_GetAllBindings(interp, tv->bindingTable, tag);
	return TCL_OK;
    }
    const char *sequence = Tcl_GetString(objv[4]);
    if (objc == 5) {
	// Clears older text, because the test below takes any text in the result for a parse error.
	Tcl_ResetResult(interp);
	const char *script = Zq_GetBinding(interp, tv->bindingTable, tag, sequence);
	if (script == nullptr) {
	    /* Nothing bound leaves no message; a sequence that does not parse leaves one. */
	    return Tcl_GetString(Tcl_GetObjResult(interp))[0] ? TCL_ERROR : TCL_OK;
	}
	Tcl_SetObjResult(interp, Tcl_NewStringObj(script, -1));
	return TCL_OK;
    }
    const char *script = Tcl_GetString(objv[5]);
    // An empty script removes the binding instead of storing an empty one.
    if (*script == '\0') {
	return Zq_DeleteBinding(interp, tv->bindingTable, tag, sequence);
    }
    // The events a sequence needs are known only from the mask this returns, so the binding is
    // made first and taken back below if it is not allowed.
    unsigned long mask = Zq_CreateBinding(interp, tv->bindingTable, tag, sequence, script, 0);
    if (mask == 0) {
	return TCL_ERROR;
    }
    // One bit outside the permitted set is enough to refuse. A mask of 0x4 leaves 0 and stays
    // bound; 0x8004 leaves 0x8000 and is undone.
    if (mask & ~bindableEvents) {
	Zq_DeleteBinding(interp, tv->bindingTable, tag, sequence);
	ZqSetError(interp, {"ZQS", "TREE", "BIND_EVENTS"},
		"unsupported event %s\nonly key, button, motion, enter, leave, and virtual "
		"events supported",
		sequence);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* ---- Cells ------------------------------------------------------------------------------------ */

/* A list of cells: one cell {item column} is tried first for a list of two. */
int GetCellList(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr,
	std::vector<TreeviewCell> &cells)
{
    // Resolves the whole list before a caller changes anything, so a bad cell in the list leaves
    // all tag sets as they were. An empty list gives no cells and succeeds.
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, objPtr, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    TreeviewCell cell;
    if (objc == 2 && GetCellFromObj(interp, tv, objPtr, 0, nullptr, &cell) == TCL_OK) {
	cells.push_back(cell);
	return TCL_OK;
    }
    // Drops the message of the failed single-cell attempt; the words are now read as separate
    // cells.
    Tcl_ResetResult(interp);
    for (Tcl_Size i = 0; i < objc; i++) {
	if (GetCellFromObj(interp, tv, objv[i], 0, nullptr, &cell) != TCL_OK) {
	    return TCL_ERROR;
	}
	cells.push_back(cell);
    }
    return TCL_OK;
}

// Slot 0 is for column0, whose data index must therefore be -1; a column with data index 2 uses
// slot 3. CellObj does the reverse mapping.
Tcl_WideInt CellIndex(const TreeviewCell &cell)
{
    return cell.column->dataIndex + 1;
}

/* The cell's tag set, made empty when missing (the array grows as needed). */
Zqs_TagSet *CellTagSet(TreeviewWidget *tv, TreeviewItem *item, Tcl_WideInt index)
{
    // Makes room for all present columns at once: with 3 columns and index 1, wanted is 4, for
    // slots 0 to 3. A larger index still gets its slot.
    Tcl_WideInt wanted = std::max(index, tv->nColumns) + 1;
    if (item->nCellTagSets < wanted) {
	item->cellTagSets = static_cast<Zqs_TagSet **>(Tcl_Realloc(item->cellTagSets,
		sizeof(Zqs_TagSet *) * wanted));
	// Tcl_Realloc leaves the added slots undefined, and the loops over this array rely on null
	// meaning no set.
	std::fill(item->cellTagSets + item->nCellTagSets, item->cellTagSets + wanted, nullptr);
	item->nCellTagSets = static_cast<int>(wanted);
    }
    if (item->cellTagSets[index] == nullptr) {
	item->cellTagSets[index] = Zqs_GetTagSetFromObj(nullptr, tv->tagTable, nullptr);
    }
    return item->cellTagSets[index];
}

// Like AddOrRemoveOnItems, stops at a root cell and keeps the changes made before it. No option
// value mirrors cell tags, so nothing is refreshed. A removal also goes through CellTagSet and may
// create an empty set.
int AddOrRemoveOnCells(TreeviewWidget *tv, Tcl_Interp *interp, Zqs_Tag *tag,
	const std::vector<TreeviewCell> &cells, bool add)
{
    int code = TCL_OK;
    for (const TreeviewCell &cell : cells) {
	if (cell.item == tv->root) {
	    RootTagError(interp);
	    code = TCL_ERROR;
	    break;
	}
	Zqs_TagSet *set = CellTagSet(tv, cell.item, CellIndex(cell));
	if (add) {
	    Zqs_TagSetAdd(set, tag);
	} else {
	    Zqs_TagSetRemove(set, tag);
	}
    }
    Zqs_RedisplayWidget(&tv->core);
    return code;
}

// The extra word "cell" shifts the arguments by one compared with the item commands, so the tag
// name is objv[4].
TREEVIEW_COMMAND(TagCellAddCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 6) {
	Tcl_WrongNumArgs(interp, 4, objv, "tagName cells");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[4]);
    std::vector<TreeviewCell> cells;
    if (GetCellList(interp, tv, objv[5], cells) != TCL_OK) {
	return TCL_ERROR;
    }
    return AddOrRemoveOnCells(tv, interp, tag, cells, true);
}

TREEVIEW_COMMAND(TagCellRemoveCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 5 && objc != 6) {
	Tcl_WrongNumArgs(interp, 4, objv, "tagName ?cells?");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[4]);
    if (objc == 6) {
	std::vector<TreeviewCell> cells;
	if (GetCellList(interp, tv, objv[5], cells) != TCL_OK) {
	    return TCL_ERROR;
	}
	return AddOrRemoveOnCells(tv, interp, tag, cells, false);
    }
    // Visits only slots that exist, so unlike a removal with listed cells this allocates nothing.
    for (TreeviewItem *item = tv->root->children; item;
	    item = TreeviewNextInSubtree(tv->root, item)) {
	for (Tcl_WideInt i = 0; i < item->nCellTagSets; i++) {
	    if (item->cellTagSets[i]) {
		Zqs_TagSetRemove(item->cellTagSets[i], tag);
	    }
	}
    }
    Zqs_RedisplayWidget(&tv->core);
    return TCL_OK;
}

// Builds the {item column} pair for a slot. The index must not exceed nColumns, since slot n reads
// columns[n - 1].
Tcl_Obj *CellObj(TreeviewWidget *tv, TreeviewItem *item, Tcl_WideInt index)
{
    Tcl_Obj *pair[2] = {TreeviewItemId(item), index == 0 ? tv->column0.idObj : tv->columns[index - 1].idObj};
    return Tcl_NewListObj(2, pair);
}

TREEVIEW_COMMAND(TagCellHasCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 5 && objc != 6) {
	Tcl_WrongNumArgs(interp, 4, objv, "tagName ?cell?");
	return TCL_ERROR;
    }
    Zqs_Tag *tag = Zqs_GetTagFromObj(tv->tagTable, objv[4]);
    if (objc == 6) {
	TreeviewCell cell;
	if (GetCellFromObj(interp, tv, objv[5], 0, nullptr, &cell) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (cell.item == tv->root) {
	    RootTagError(interp);
	    return TCL_ERROR;
	}
	Tcl_WideInt index = CellIndex(cell);
	// The bounds and null tests come first, so a cell that was never tagged answers false without
	// getting a set.
	bool has = index < cell.item->nCellTagSets && cell.item->cellTagSets[index]
		&& Zqs_TagSetContains(cell.item->cellTagSets[index], tag);
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(has));
	return TCL_OK;
    }
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (TreeviewItem *item = tv->root->children; item;
	    item = TreeviewNextInSubtree(tv->root, item)) {
	// The array is not shrunk here and may be longer than the present columns. With 3 columns the
	// last slot reported is 3; slot 4 would make CellObj read past columns[2].
	for (Tcl_WideInt i = 0; i < item->nCellTagSets && i <= tv->nColumns; i++) {
	    if (item->cellTagSets[i] && Zqs_TagSetContains(item->cellTagSets[i], tag)) {
		Tcl_ListObjAppendElement(nullptr, list, CellObj(tv, item, i));
	    }
	}
    }
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

// The row of nulls ends the table, so new subcommands go above it.
const Zqs_Ensemble tagCellCommands[] = {
	{"add", TagCellAddCommand, nullptr},
	{"has", TagCellHasCommand, nullptr},
	{"remove", TagCellRemoveCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

} // namespace

// The "cell" row has no procedure of its own; it names the nested table, from which the next word
// picks the command.
const Zqs_Ensemble treeviewTagCommands[] = {
	{"add", TagAddCommand, nullptr},
	{"bind", TagBindCommand, nullptr},
	{"cell", nullptr, tagCellCommands},
	{"configure", TagConfigureCommand, nullptr},
	{"delete", TagDeleteCommand, nullptr},
	{"has", TagHasCommand, nullptr},
	{"names", TagNamesCommand, nullptr},
	{"remove", TagRemoveCommand, nullptr},
	{nullptr, nullptr, nullptr},
};
