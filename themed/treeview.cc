/*
 * treeview.cc --
 *
 *	The treeview widget record: option templates, the item tree (linking,
 *	walking, numbering, deleting), item configuration, columns made from
 *	-columns, and the class procedures the themed widget core calls.
 *
 *	Sections: option templates; item tree walkers; numbering; linking and
 *	deleting; item configuration; columns and configuration; layout
 *	rebuild; initialization and cleanup; the class and its subcommands.
 */

#include "treeview.h"
#include "image_element.h"
#include "layout.h"
#include "package.h"
#include "theme.h"
#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/record_command.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// Closes an option table. The client data slot carries the table to go on with:
// treeviewOptionSpecs passes zqsCoreOptionSpecs here, so the widget takes the core options as
// well, and the other tables pass null.
#define ROW_END(next)                                                        \
    {                                                                        \
	ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, next, 0 \
    }
// Fills the object or the internal offset slot of a row that keeps its value in one form alone.
#define NO_INDEX (-1)

namespace {

const char *const selectModeStrings[] = {
	"none", "single", "browse", "extended", "multiple", nullptr};
const char *const selectTypeStrings[] = {"item", "cell", nullptr};

// A row's last value is the change mask that reaches TreeviewConfigureProc, which rebuilds just
// what the bits name. The offsets tie each row to a TreeviewWidget field, so a field whose type
// changes needs its row checked too.
const Zq_OptionSpec treeviewOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-columns", "columns", "Columns", "",
		offsetof(TreeviewWidget, columnsObj), NO_INDEX, 0, nullptr, 0x104},
	{ZQ_OPTION_STRING, "-displaycolumns", "displayColumns", "DisplayColumns", "#all",
		offsetof(TreeviewWidget, displayColumnsObj), NO_INDEX, 0, nullptr, 0x204},
	{ZQ_OPTION_STRING, "-show", "show", "Show", "tree headings",
		offsetof(TreeviewWidget, showObj), NO_INDEX, 0, nullptr, 0x804},
	{ZQ_OPTION_STRING_TABLE, "-selectmode", "selectMode", "SelectMode", "extended",
		offsetof(TreeviewWidget, selectModeObj), NO_INDEX, 0, selectModeStrings, 0},
	{ZQ_OPTION_STRING_TABLE, "-selecttype", "selectType", "SelectType", "item",
		NO_INDEX, offsetof(TreeviewWidget, selectType), 0x40, selectTypeStrings, 0},
	{ZQ_OPTION_PIXELS, "-height", "height", "Height", "10",
		offsetof(TreeviewWidget, heightObj), NO_INDEX, 0, nullptr, 4},
	{ZQ_OPTION_STRING, "-padding", "padding", "Pad", nullptr,
		offsetof(TreeviewWidget, paddingObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 4},
	{ZQ_OPTION_INT, "-titlecolumns", "titlecolumns", "Titlecolumns", "0",
		NO_INDEX, offsetof(TreeviewWidget, titleColumns), 0xC0, nullptr, 4},
	{ZQ_OPTION_INT, "-titleitems", "titleitems", "Titleitems", "0",
		NO_INDEX, offsetof(TreeviewWidget, titleItems), 0xC0, nullptr, 4},
	{ZQ_OPTION_BOOLEAN, "-striped", "striped", "Striped", "0",
		NO_INDEX, offsetof(TreeviewWidget, striped), 0x40, nullptr, 4},
	{ZQ_OPTION_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand", nullptr,
		offsetof(TreeviewWidget, xscroll.scrollCmd), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr,
		TREEVIEW_SCROLLCMD_CHANGED},
	{ZQ_OPTION_STRING, "-yscrollcommand", "yScrollCommand", "ScrollCommand", nullptr,
		offsetof(TreeviewWidget, yscroll.scrollCmd), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr,
		TREEVIEW_SCROLLCMD_CHANGED},
	{ZQ_OPTION_INT, "-headingheight", "headingHeight", "Height", "0",
		NO_INDEX, offsetof(TreeviewWidget, headingHeightOption), 0, nullptr, 0x1004},
	{ZQ_OPTION_INT, "-rowheight", "rowHeight", "Height", "0",
		NO_INDEX, offsetof(TreeviewWidget, rowHeightOption), 0, nullptr, 0x1004},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "zqs::takefocus",
		offsetof(TreeviewWidget, core.takeFocusPtr), NO_INDEX, 0, nullptr, 0},
	ROW_END(zqsCoreOptionSpecs),
};

} // namespace

// The last value of a row is the bit CheckItemOptions and ConfigureItem test in their mask. The
// values of -open and "state" are kept as objects, while the flags they stand for live in
// item->state. ConfigureItem has to bring the two together after each change.
const Zq_OptionSpec treeviewItemOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-text", "text", "Text", "",
		offsetof(TreeviewItem, textObj), NO_INDEX, 0, nullptr, 0},
	{ZQ_OPTION_INT, "-height", "height", "Height", "1",
		NO_INDEX, offsetof(TreeviewItem, height), 0, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-hidden", "hidden", "Hidden", "0",
		NO_INDEX, offsetof(TreeviewItem, hidden), 0x40, nullptr, 0},
	{ZQ_OPTION_STRING, "-id", "id", "ID", nullptr,
		offsetof(TreeviewItem, idObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr,
		ITEM_READONLY_CHANGED},
	{ZQ_OPTION_STRING, "-image", "image", "Image", nullptr,
		offsetof(TreeviewItem, imageObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr,
		ITEM_IMAGE_CHANGED},
	{ZQ_OPTION_ANCHOR, "-imageanchor", "imageAnchor", "ImageAnchor", nullptr,
		offsetof(TreeviewItem, imageAnchorObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 0},
	/* Not null-when-empty: that test would make every list's string form. */
	{ZQ_OPTION_STRING, "-values", "values", "Values", nullptr,
		offsetof(TreeviewItem, valuesObj), NO_INDEX, 0, nullptr, ITEM_VALUES_CHANGED},
	{ZQ_OPTION_BOOLEAN, "-open", "open", "Open", "0",
		offsetof(TreeviewItem, openObj), NO_INDEX, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-tags", "tags", "Tags", nullptr,
		offsetof(TreeviewItem, tagsObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr,
		ITEM_TAGS_CHANGED},
	{ZQ_OPTION_STRING, "state", "", "", "",
		offsetof(TreeviewItem, stateObj), NO_INDEX, 0, nullptr, ITEM_STATE_CHANGED},
	ROW_END(nullptr),
};

// The defaults for -width, -minwidth and -stretch are written a second time in InitColumn, so
// change both places together.
const Zq_OptionSpec treeviewColumnOptionSpecs[] = {
	{ZQ_OPTION_INT, "-width", "width", "Width", "200",
		NO_INDEX, offsetof(TreeviewColumn, width), 0, nullptr, 4},
	{ZQ_OPTION_INT, "-minwidth", "minWidth", "MinWidth", "20",
		NO_INDEX, offsetof(TreeviewColumn, minWidth), 0, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-separator", "separator", "Separator", "0",
		NO_INDEX, offsetof(TreeviewColumn, separator), 0, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-stretch", "stretch", "Stretch", "1",
		NO_INDEX, offsetof(TreeviewColumn, stretch), 0, nullptr, 4},
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", "w",
		offsetof(TreeviewColumn, anchorObj), NO_INDEX, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-id", "id", "ID", nullptr,
		offsetof(TreeviewColumn, idObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 1},
	ROW_END(nullptr),
};

// Works on the same TreeviewColumn record as treeviewColumnOptionSpecs but on other fields, so
// InitColumn can run both tables over one record. An object field added to either table also needs
// a line in FreeColumn.
const Zq_OptionSpec treeviewHeadingOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-text", "text", "Text", "",
		offsetof(TreeviewColumn, headingObj), NO_INDEX, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-image", "image", "Image", "",
		offsetof(TreeviewColumn, headingImageObj), NO_INDEX, 0, nullptr, 0},
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", "center",
		offsetof(TreeviewColumn, headingAnchorObj), NO_INDEX, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-command", "", "", nullptr,
		offsetof(TreeviewColumn, headingCommandObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "state", "", "", "",
		offsetof(TreeviewColumn, headingStateObj), NO_INDEX, 0, nullptr, 0x400},
	ROW_END(nullptr),
};

/* The tag template is this table from its -image row on (index 2). */
const Zq_OptionSpec treeviewDisplayOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-text", "text", "Text", nullptr,
		offsetof(TreeviewDisplayOptions, textObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", "center",
		offsetof(TreeviewDisplayOptions, anchorObj), NO_INDEX, 0, nullptr, 4},
	{ZQ_OPTION_STRING, "-image", "image", "Image", nullptr,
		offsetof(TreeviewDisplayOptions, imageObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_ANCHOR, "-imageanchor", "imageAnchor", "ImageAnchor", nullptr,
		offsetof(TreeviewDisplayOptions, imageAnchorObj), NO_INDEX, ZQ_OPTION_NULL_OK,
		nullptr, 0},
	{ZQ_OPTION_COLOR, "-background", "windowColor", "WindowColor", nullptr,
		offsetof(TreeviewDisplayOptions, backgroundObj), NO_INDEX, ZQ_OPTION_NULL_OK,
		nullptr, 0},
	{ZQ_OPTION_COLOR, "-stripedbackground", "windowColor", "WindowColor", nullptr,
		offsetof(TreeviewDisplayOptions, stripedBgObj), NO_INDEX, ZQ_OPTION_NULL_OK,
		nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "textColor", "TextColor", nullptr,
		offsetof(TreeviewDisplayOptions, foregroundObj), NO_INDEX, ZQ_OPTION_NULL_OK,
		nullptr, 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", nullptr,
		offsetof(TreeviewDisplayOptions, fontObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 4},
	{ZQ_OPTION_STRING, "-padding", "padding", "Pad", nullptr,
		offsetof(TreeviewDisplayOptions, paddingObj), NO_INDEX, ZQ_OPTION_NULL_OK, nullptr, 4},
	ROW_END(nullptr),
};

// Index 2 leaves out -text and -anchor. A row added or moved ahead of -image would shift the start
// of the tag template without any compile error.
static const Zq_OptionSpec *const treeviewTagOptionSpecs = &treeviewDisplayOptionSpecs[2];

extern "C" {

/* ---- Item tree walkers ------------------------------------------------------------ */

/*
 * Counts the children of the item (hidden ones when asked), and with
 * recursion their descendants: a walk over the subtree that skips the
 * children of items it does not count.
 */
Tcl_WideInt TreeviewCountItems(TreeviewItem *item, int countHidden, int recursive)
{
    // The item itself is not counted. For a top with a hidden child that has one child of its own,
    // followed by a shown leaf, a recursive count without hidden items gives 1.
    Tcl_WideInt count = 0;
    TreeviewItem *top = item;
    TreeviewItem *child = item->children;
    while (child) {
	// Without countHidden a hidden child adds 0 and its descendants are not entered either, even
	// when they are not hidden themselves.
	bool counted = countHidden || !child->hidden;
	count += counted;
	if (recursive && counted && child->children) {
	    child = child->children;
	    continue;
	}
	// Climbs to the nearest ancestor with a following sibling but stops at a direct child of top,
	// so the walk cannot leave the subtree. If that child is the last one, its null next ends the
	// outer loop.
	while (!child->next && child->parent != top) {
	    child = child->parent;
	}
	child = child->next;
    }
    return count;
}

// Finds the item after the given one, as a sibling or, with deep, in depth-first order below stop.
// Unless hidden is set, hidden items are passed over and the children of closed or hidden items
// are not entered. Returns null at the end of the walk, and when stop or item is null.
TreeviewItem *GetNextItem(TreeviewItem *stop, TreeviewItem *item, int hidden, int deep)
{
    if (stop == nullptr || item == nullptr) {
	return nullptr;
    }
    for (;;) {
	TreeviewItem *next;
	if (!deep) {
	    next = item->next;
	} else if (item->children && (hidden || ((item->state & ZQS_STATE_OPEN) && !item->hidden))) {
	    next = item->children;
	} else {
	    // No children to enter: take the next sibling, or the next sibling of the closest ancestor
	    // that has one. Reaching stop, or the top of a detached subtree, means nothing follows.
	    next = item->next;
	    TreeviewItem *up = item;
	    while (!next) {
		up = up->parent;
		if (up == nullptr || up == stop) {
		    return nullptr;
		}
		next = up->next;
	    }
	}
	if (next == nullptr || hidden || !next->hidden) {
	    return next;
	}
	// The candidate is hidden, so search on from it. As it is hidden its children are not entered,
	// which skips the whole subtree.
	item = next;
    }
}

// Mirror of GetNextItem: with deep, the item before is the last reachable descendant of the
// previous sibling, or the parent when there is no previous sibling. The stop item itself is never
// returned as a parent.
TreeviewItem *GetPrevItem(TreeviewItem *stop, TreeviewItem *item, int hidden, int deep)
{
    if (stop == nullptr || item == nullptr) {
	return nullptr;
    }
    for (;;) {
	TreeviewItem *prev = item->prev;
	if (prev) {
	    // If the previous sibling is open with children x and y, this goes down to y, the item
	    // just above in display order. Should y be hidden, the outer loop starts again from y and
	    // finds x.
	    while (deep && prev->lastChild && (hidden || ((prev->state & ZQS_STATE_OPEN) && !prev->hidden))) {
		prev = prev->lastChild;
	    }
	} else if (deep && item->parent != stop) {
	    prev = item->parent;
	}
	if (prev == nullptr || hidden || !prev->hidden) {
	    return prev;
	}
	item = prev;
    }
}

Tcl_Obj *GetBetweenList(Tcl_Interp *, TreeviewWidget *tv, TreeviewItem *first,
	TreeviewItem *last, int hidden, int deep)
{
    // The direction is read from itemPos, which is stale while renumber is set.
    if (tv->renumber) {
	UpdateRowPositions(tv);
    }
    // Equal positions mean first and last are the same item. The loop then appends it once and
    // stops before it takes a step, so the direction does not matter.
    bool backwards = first->itemPos >= last->itemPos;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // The list runs in the order of the walk, from first to last, so it comes out bottom to top
    // when first lies below last. It also ends where the walk finds no further item.
    for (TreeviewItem *item = first; item;) {
	Tcl_ListObjAppendElement(nullptr, list, TreeviewItemId(item));
	if (item == last) {
	    break;
	}
	item = backwards ? GetPrevItem(tv->root, item, hidden, deep)
			 : GetNextItem(tv->root, item, hidden, deep);
    }
    return list;
}

// Opens or closes the item and, if asked, its whole subtree. Returns 1 if at least one item
// changed. The numbering is not marked stale here, so the caller has to act on the result.
int TreeviewOpenRecursive(TreeviewItem *item, int open, Tcl_Obj *openObj, int recursive)
{
    int changed = 0;
    for (TreeviewItem *it = item; it; it = recursive ? TreeviewNextInSubtree(item, it)
						     : nullptr) {
	bool isOpen = (it->state & ZQS_STATE_OPEN) != 0;
	// Opening passes over leaves and items already open, while closing touches whatever is open.
	// An item without children thus keeps its own -open value when a branch is expanded.
	if (open ? (!isOpen && it->children) : isOpen) {
	    TreeviewSetOpen(it, open, openObj);
	    changed = 1;
	}
    }
    return changed;
}

// Works like TreeviewOpenRecursive: it reports whether something changed and leaves the
// renumbering to the caller.
int TreeviewHideRecursive(TreeviewItem *item, int hide, int recursive)
{
    int changed = 0;
    for (TreeviewItem *it = item; it; it = recursive ? TreeviewNextInSubtree(item, it)
						     : nullptr) {
	// Compares truth values, so a hide argument other than 1 does not count as a change for an
	// item already hidden.
	if ((it->hidden != 0) != (hide != 0)) {
	    it->hidden = hide ? 1 : 0;
	    changed = 1;
	}
    }
    return changed;
}

} // extern "C"

// One step of a depth-first walk that visits top first and then everything below it, hidden and
// closed items included. It keeps its place through the links alone and needs no stack, so the
// item must lie in top's subtree and its links must stay intact between steps.
TreeviewItem *TreeviewNextInSubtree(TreeviewItem *top, TreeviewItem *item)
{
    if (item->children) {
	return item->children;
    }
    // The test for top comes first, so the walk ends there even when top has siblings of its own.
    while (item != top && !item->next) {
	item = item->parent;
    }
    return item == top ? nullptr : item->next;
}

// Keeps the -open value and the open bit of the state in step. Setting just one of them would make
// cget and the display disagree.
void TreeviewSetOpen(TreeviewItem *item, bool open, Tcl_Obj *openObj)
{
    // Taken before the old value is released, because both may be the same object and its last
    // reference could go.
    Tcl_IncrRefCount(openObj);
    if (item->openObj) {
	Tcl_DecrRefCount(item->openObj);
    }
    item->openObj = openObj;
    if (open) {
	item->state |= ZQS_STATE_OPEN;
    } else {
	item->state &= ~ZQS_STATE_OPEN;
    }
}

/* ---- Numbering ---------------------------------------------------------------------- */

namespace {

// Appends to the array of shown items. The capacity goes 64, 128, 256 and so on, and it is kept
// between numberings because UpdateRowPositions resets nShown alone.
void RememberShown(TreeviewWidget *tv, TreeviewItem *item)
{
    if (tv->nShown == tv->shownCapacity) {
	tv->shownCapacity = tv->shownCapacity ? 2 * tv->shownCapacity : 64;
	tv->shownItems = static_cast<TreeviewItem **>(Tcl_Realloc(tv->shownItems,
		sizeof(TreeviewItem *) * tv->shownCapacity));
    }
    tv->shownItems[tv->nShown++] = item;
}

} // namespace

/*
 * Numbers every item below the root in one depth-first walk (no recursion
 * per level): item, visible and row positions, the title rows, the total
 * rows and each item's depth; the shown items are kept in row order.
 */
void UpdateRowPositions(TreeviewWidget *tv)
{
    // The counters start at -1 to absorb the root, which takes position -1 and a height of 1, so
    // the first item below it gets 0. With two top-level items of heights 1 and 3, their rows are
    // 0 and 1 and totalRows ends as 4.
    int row = -1, itemPos = -1, visible = -1;
    tv->titleRows = 0;
    tv->nShown = 0;
    TreeviewItem *root = tv->root;
    for (TreeviewItem *item = root; item; item = TreeviewNextInSubtree(root, item)) {
	TreeviewItem *parent = item == root ? nullptr : item->parent;
	// A parent is visited before its children, so its flag already sums up the ancestors above it
	// and no climb is needed.
	bool hiddenAbove = parent && (parent->walkFlags & TREEVIEW_CHILDREN_HIDDEN);
	item->depth = parent ? parent->depth + 1 : 0;
	item->itemPos = itemPos++;
	if (!item->hidden && !hiddenAbove) {
	    item->rowPos = row;
	    item->visiblePos = visible;
	    // Reached at the first shown item after the title items, whose row equals the height of
	    // all title items together. With titleItems 2 and heights 1 and 3, the third item has
	    // visible 2 and row 4, so titleRows becomes 4.
	    if (visible == tv->titleItems) {
		tv->titleRows = row;
	    }
	    visible++;
	    row = ZqSatAdd(row, item->height);
	    if (item != root) {
		RememberShown(tv, item);
	    }
	} else {
	    // A position of -1 marks an item that takes no row, either hidden itself or below a closed
	    // or hidden ancestor.
	    item->rowPos = -1;
	    item->visiblePos = -1;
	}
	// Left on the item for its children to read as hiddenAbove. It is written for leaves as well,
	// so no value from an earlier walk survives.
	bool childrenHidden = item->hidden || hiddenAbove || !(item->state & ZQS_STATE_OPEN);
	item->walkFlags = childrenHidden ? TREEVIEW_CHILDREN_HIDDEN : 0;
    }
    tv->totalRows = row;
    tv->renumber = 0;
}

/* ---- Lookup and linking --------------------------------------------------------------- */

/*
 * A generated id lives only as the item table's key (a string-keyed table)
 * until something asks for it: most rows of a big tree are never named
 * by a script after their insert. It is then made once and kept.
 */
Tcl_Obj *TreeviewItemId(TreeviewItem *item)
{
    // An item without an entry, or with an empty key, gets a fresh empty object that is not kept
    // and has no references. An id made here belongs to the item, so a caller that stores it takes
    // a reference of its own.
    if (item->idObj == nullptr && item->entryPtr && item->entryPtr->key.string[0] != '\0') {
	item->idObj = Tcl_NewStringObj(item->entryPtr->key.string, -1);
	Tcl_IncrRefCount(item->idObj);
    }
    return item->idObj ? item->idObj : Tcl_NewObj();
}

// Looks an item up by the string form of its id. Detached items are found too, since unlinking
// leaves their table entry in place. On failure the result is null and the interpreter holds the
// error.
TreeviewItem *TreeviewFindItem(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *idObj)
{
    const char *name = Tcl_GetString(idObj);
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&tv->items, name);
    if (entry == nullptr) {
	ZqSetError(interp, {"ZQS", "TREE", "ITEM"}, "Item %s not found", name);
	return nullptr;
    }
    return static_cast<TreeviewItem *>(Tcl_GetHashValue(entry));
}

// Turns a list of ids into an array of items with a null at its end, which the caller frees with
// Tcl_Free. One unknown id fails the whole list. An empty list gives an array that holds just the
// null, so a null result always means an error.
TreeviewItem **GetItemListFromObj(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, objPtr, &objc, &objv) != TCL_OK) {
	return nullptr;
    }
    // The extra slot holds the closing null and keeps the size above zero for an empty list.
    auto *items = static_cast<TreeviewItem **>(Tcl_AttemptAlloc(
	    sizeof(TreeviewItem *) * (static_cast<size_t>(objc) + 1)));
    if (items == nullptr) {
	ZqSetError(interp, {"TCL", "MEMORY"}, "not enough memory");
	return nullptr;
    }
    for (Tcl_Size i = 0; i < objc; i++) {
	items[i] = TreeviewFindItem(interp, tv, objv[i]);
	if (items[i] == nullptr) {
	    Tcl_Free(items);
	    return nullptr;
	}
    }
    items[objc] = nullptr;
    return items;
}

// Resolves a pair of item id and column. The cell is filled in only on success, and the display
// index is written only when requireShown is set.
int GetCellFromObj(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr,
	int requireShown, Tcl_WideInt *displayIndexPtr, TreeviewCell *cellPtr)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    // Parsed without an interpreter, so a malformed list and a wrong length report the same
    // message below.
    if (Tcl_ListObjGetElements(nullptr, objPtr, &objc, &objv) != TCL_OK || objc != 2) {
	ZqSetError(interp, {"ZQS", "TREE", "CELL"}, "Cell id must be a list of two elements");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[0]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    TreeviewColumn *column = FindColumn(interp, tv, objv[1]);
    if (column == nullptr) {
	return TCL_ERROR;
    }
    if (requireShown) {
	Tcl_WideInt index = TreeviewShownIndex(tv, column);
	if (index < 0) {
	    ZqSetError(interp, {"ZQS", "TREE", "CELL"}, "Cell id must be in a visible column");
	    return TCL_ERROR;
	}
	if (displayIndexPtr) {
	    *displayIndexPtr = index;
	}
    }
    cellPtr->item = item;
    cellPtr->column = column;
    // Borrowed from the list without a reference, so the cell is valid only as long as objPtr
    // keeps its elements.
    cellPtr->colObj = objv[1];
    return TCL_OK;
}

// Climbs to the topmost ancestor. A detached subtree ends in an item that is not the root, and
// each item inside it counts as detached.
bool TreeviewIsAttached(TreeviewWidget *tv, TreeviewItem *item)
{
    while (item->parent) {
	item = item->parent;
    }
    return item == tv->root;
}

// Counts the ancestors, so the root has depth 0 and a top-level item depth 1, the same values
// UpdateRowPositions stores. A detached item gives 0. This needs no fresh numbering.
int TreeviewDepth(TreeviewWidget *tv, TreeviewItem *item)
{
    int depth = 0;
    for (TreeviewItem *up = item->parent; up; up = up->parent) {
	depth++;
    }
    return TreeviewIsAttached(tv, item) ? depth : 0;
}

// To be called after each change to the links, the heights or what is shown. It marks the
// numbering stale instead of redoing it, so a long run of inserts costs one walk at the next
// UpdateRowPositions.
void TreeviewShapeChanged(TreeviewWidget *tv)
{
    tv->epoch++;
    tv->renumber = 1;
    Zqs_RedisplayWidget(&tv->core);
}

// Puts an unlinked item after prev, or first among the parent's children when prev is null. The
// item must not be linked anywhere else, because its old neighbours are not updated here.
void TreeviewLinkItem(TreeviewWidget *tv, TreeviewItem *item, TreeviewItem *parent,
	TreeviewItem *prev)
{
    item->parent = parent;
    item->prev = prev;
    // Read before the next two lines overwrite the link it comes from. When x goes after a in the
    // list a, b, x first takes b as its next, then a points to x and b points back to x.
    item->next = prev ? prev->next : parent->children;
    (prev ? prev->next : parent->children) = item;
    (item->next ? item->next->prev : parent->lastChild) = item;
    // Runs once the links are set, while TreeviewUnlinkItem calls its counterpart before it
    // touches them.
    TreeviewOrderInsert(parent, prev, item);
    TreeviewShapeChanged(tv);
}

// Takes the item out of its parent's list. Its children stay linked to it, so the whole subtree
// leaves the tree as one piece. An item without a parent passes through with nothing to unhook.
void TreeviewUnlinkItem(TreeviewWidget *tv, TreeviewItem *item)
{
    TreeviewItem *parent = item->parent;
    if (parent) {
	TreeviewOrderRemove(parent, item);
	if (parent->children == item) {
	    parent->children = item->next;
	}
	if (parent->lastChild == item) {
	    parent->lastChild = item->prev;
	}
    }
    if (item->prev) {
	item->prev->next = item->next;
    }
    if (item->next) {
	item->next->prev = item->prev;
    }
    // A null parent is what marks the top of a detached subtree for TreeviewIsAttached and
    // TreeviewDropDetachedReferences.
    item->parent = item->prev = item->next = nullptr;
    TreeviewShapeChanged(tv);
}

/* ---- Deleting ---------------------------------------------------------------------------- */

/*
 * Unlinks the item and chains it and every item below it (one walk, no
 * recursion per level) in front of the deletion chain, removing their
 * entries from the item table. Items already chained are skipped.
 */
void DetachForDelete(TreeviewWidget *tv, TreeviewItem *item, TreeviewItem **chainPtr)
{
    // A null entry means the item is chained already, for instance when a delete names both a
    // parent and its child.
    if (item->entryPtr == nullptr) {
	return;
    }
    // Comes before the walk, so that an item chained earlier is no longer below its old parent and
    // the loop cannot meet it a second time.
    TreeviewUnlinkItem(tv, item);
    for (TreeviewItem *it = item; it; it = TreeviewNextInSubtree(item, it)) {
	// The entry holds the only copy of a generated id that nobody asked for. An id still needed
	// after the deletion has to be fetched with TreeviewItemId before this point.
	Tcl_DeleteHashEntry(it->entryPtr);
	it->entryPtr = nullptr;
	// The chain runs through a field of its own, so the parent, child and sibling links stay
	// usable for the rest of the walk.
	it->deleteNext = *chainPtr;
	*chainPtr = it;
    }
}

// Clears the widget's pointers to an item that is about to go, so that none of them dangles. The
// anchor column is an object with a reference to give back, while the focus column is a plain
// pointer to a column record.
void TreeviewDropReferences(TreeviewWidget *tv, TreeviewItem *item)
{
    if (tv->focus == item) {
	item->state &= ~ZQS_STATE_FOCUS;
	tv->focus = nullptr;
	tv->focusColumn = nullptr;
    }
    if (tv->anchor == item) {
	tv->anchor = nullptr;
	if (tv->anchorColumn) {
	    Tcl_DecrRefCount(tv->anchorColumn);
	    tv->anchorColumn = nullptr;
	}
    }
    if (tv->current == item) {
	tv->current = nullptr;
	tv->currentColumn = -1;
    }
}

/* Returns whether the focus was dropped. */
bool TreeviewDropDetachedReferences(TreeviewWidget *tv)
{
    // Looks at the item's own parent link, so this applies to the top item of a detached subtree.
    // An item deeper inside still has a parent and keeps its references.
    bool focusDropped = false;
    if (tv->focus && !tv->focus->parent) {
	TreeviewDropReferences(tv, tv->focus);
	focusDropped = true;
    }
    if (tv->anchor && !tv->anchor->parent) {
	TreeviewDropReferences(tv, tv->anchor);
    }
    if (tv->current && !tv->current->parent) {
	TreeviewDropReferences(tv, tv->current);
    }
    return focusDropped;
}

namespace {

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void Release(Tcl_Obj *&obj)
{
    if (obj) {
	Tcl_DecrRefCount(obj);
	obj = nullptr;
    }
}

void FreeCellTagSets(TreeviewItem *item)
{
    for (Tcl_WideInt i = 0; i < item->nCellTagSets; i++) {
	Zqs_FreeTagSet(item->cellTagSets[i]);
    }
    Tcl_Free(item->cellTagSets);
    // Pointer and count are cleared together, since the loop above trusts the count.
    item->cellTagSets = nullptr;
    item->nCellTagSets = 0;
}

} // namespace

// Returns null when memory is short. The zeroed record is what option setup and FreeItemNow rely
// on, as null fields are skipped on release. The item is neither linked nor in the item table yet.
TreeviewItem *NewItem(void)
{
    auto *item = static_cast<TreeviewItem *>(Tcl_AttemptAlloc(sizeof(TreeviewItem)));
    if (item) {
	std::memset(item, 0, sizeof(TreeviewItem));
	// CheckItemOptions rejects heights below 1, so a new item starts with the smallest valid one.
	// The positions of -1 mean that no numbering has reached it.
	item->height = 1;
	item->itemPos = item->visiblePos = item->rowPos = -1;
    }
    return item;
}

namespace {

// Runs through Tcl_EventuallyFree, possibly some time after FreeItem was called, and therefore
// touches the item alone and not the widget. An object field added to TreeviewItem has to join
// this list.
void FreeItemNow(void *record)
{
    auto *item = static_cast<TreeviewItem *>(record);
    for (Tcl_Obj **field : {&item->stateObj, &item->idObj, &item->textObj, &item->imageObj,
		 &item->valuesObj, &item->openObj, &item->tagsObj, &item->selObj,
		 &item->imageAnchorObj}) {
	Release(*field);
    }
    Zqs_ClearTagSet(&item->tagset);
    if (item->imagespec) {
	Zqs_FreeImageSpec(item->imagespec);
    }
    FreeCellTagSets(item);
    Tcl_Free(item);
}

} // namespace

/* A configuration that runs an image type's scripts holds its item: the free waits for it. */
void FreeItem(TreeviewItem *item)
{
    // Cleared at once although the memory may live on: a ConfigureItem still holding the item
    // finds out through ItemGone that it was deleted.
    item->entryPtr = nullptr;
    Tcl_EventuallyFree(item, FreeItemNow);
}

// Releases what the record refers to but not the record, since column0 is embedded in the widget
// and the other columns sit in one array.
void FreeColumn(TreeviewColumn *column)
{
    for (Tcl_Obj **field : {&column->idObj, &column->anchorObj, &column->headingObj,
		 &column->headingImageObj, &column->headingAnchorObj, &column->headingStateObj,
		 &column->headingCommandObj}) {
	Release(*field);
    }
}

/* ---- Item configuration ----------------------------------------------------------------- */

namespace {

/* The new state of "state": selected, focus and open kept, the rest as specified. */
int ApplyItemState(Tcl_Interp *interp, TreeviewItem *item)
{
    Zqs_StateSpec spec;
    if (Zqs_GetStateSpecFromObj(interp, item->stateObj, &spec) != TCL_OK) {
	return TCL_ERROR;
    }
    constexpr Zqs_State kept = ZQS_STATE_SELECTED | ZQS_STATE_FOCUS | ZQS_STATE_OPEN;
    // Clears the off bits, sets the on bits and masks out the kept ones. With other bits 011, off
    // 001 and on 100, the result is 110. A request to set or clear selected, focus or open has no
    // effect here.
    Zqs_State others = ((item->state & ~spec.offbits) | spec.onbits) & ~kept;
    item->state = (item->state & kept) | others;
    // The option value is rewritten to the full resulting state, so reading it back gives what the
    // item has and not the last change requested.
    Tcl_Obj *newState = Zqs_NewStateSpecObj(item->state & ~kept, 0);
    Tcl_IncrRefCount(newState);
    Tcl_DecrRefCount(item->stateObj);
    item->stateObj = newState;
    return TCL_OK;
}

/* Checks and derives what the new option values need; nothing is committed. */
int CheckItemOptions(Tcl_Interp *interp, TreeviewWidget *tv, TreeviewItem *item, int mask,
	Zqs_ImageSpec **imageSpecPtr, Zqs_TagSet *tagset)
{
    if (mask & ITEM_READONLY_CHANGED) {
	ZqSetError(interp, {"ZQS", "TREE", "READONLY"}, "Attempt to change read-only option");
	return TCL_ERROR;
    }
    Tcl_Size length;
    // Values that do not parse as a list are refused here, so TreeviewItemValue can later index
    // them without reporting errors.
    if (item->valuesObj && Tcl_ListObjLength(interp, item->valuesObj, &length) != TCL_OK) {
	return TCL_ERROR;
    }
    if (item->height < 1) {
	ZqSetError(interp, {"ZQS", "TREE", "HEIGHT"}, "Invalid item height %d", item->height);
	return TCL_ERROR;
    }
    if (mask & ITEM_TAGS_CHANGED) {
	// Filled into the caller's set, so the item keeps its old tags until ConfigureItem commits.
	if (Zqs_FillTagSet(interp, tv->tagTable, item->tagsObj, tagset) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    int open = 0;
    // Only checked here. ConfigureItem reads the value again after the last step that can fail.
    if (item->openObj && Tcl_GetBooleanFromObj(interp, item->openObj, &open) != TCL_OK) {
	return TCL_ERROR;
    }
    /* Last: the image types' procedures may run scripts. */
    if ((mask & ITEM_IMAGE_CHANGED) && item->imageObj) {
	*imageSpecPtr = Zqs_GetImageSpec(interp, tv->core.win, item->imageObj);
	if (*imageSpecPtr == nullptr) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/*
 * Whether a script destroyed the widget or deleted the item (one that was
 * in the item table before), with the error then.
 */
bool ItemGone(Tcl_Interp *interp, TreeviewWidget *tv, TreeviewItem *item, bool wasEntered)
{
    // Tested first, because destroying the widget deletes its items as well and the broader error
    // should be the one reported.
    if (tv->core.flags & ZQS_WIDGET_DESTROYED) {
	ZqsSetDestroyedError(interp);
	return true;
    }
    // A new item is configured before it has an entry. Without wasEntered it would be taken for a
    // deleted one.
    if (wasEntered && item->entryPtr == nullptr) {
	ZqSetError(interp, {"ZQS", "TREE", "ITEM", "DELETED"}, "item has been deleted");
	return true;
    }
    return false;
}

/* Keeps the item option table for a scope, which a widget destroyed meanwhile lets go of. */
class ItemTableHold {
public:
    explicit ItemTableHold(Tcl_Interp *interp)
	: table_(Zq_CreateOptionTable(interp, treeviewItemOptionSpecs))
    {
    }
    ~ItemTableHold()
    {
	Zq_DeleteOptionTable(table_);
    }
    // A copy would give back the same reference twice.
    ItemTableHold(const ItemTableHold &) = delete;
    ItemTableHold &operator=(const ItemTableHold &) = delete;

private:
    Zq_OptionTable *table_;
};

/*
 * Keeps a row's -values as one string when the list was made for the call
 * (nothing but the row and the call's arguments hold it): the list would
 * otherwise keep an object per element alive as long as the row, some 300
 * bytes a row of two values. A list the script keeps is shared as given.
 * Reading an element parses the string once more, and the rows that are
 * drawn keep the parsed form.
 */
void CompactValues(TreeviewItem *item)
{
    // Looked up once, on the first call, and compared by address afterwards.
    static const Tcl_ObjType *listType = Tcl_GetObjType("list");
    Tcl_Obj *values = item->valuesObj;
    // The two references allowed are the row's and the argument's, as with a list built inside the
    // call. A list that a variable also holds has at least three and stays shared.
    if (values == nullptr || values->typePtr != listType || values->refCount > 2) {
	return;
    }
    Tcl_Size length;
    const char *text = Tcl_GetStringFromObj(values, &length);
    // Copied before the old object is released, as the text belongs to that object.
    item->valuesObj = Tcl_NewStringObj(text, length);
    Tcl_IncrRefCount(item->valuesObj);
    Tcl_DecrRefCount(values);
}

} // namespace

/*
 * Applies item options. Every value of the call is restored, and what was
 * made for it freed, when any step fails; -id cannot change. Getting an
 * image may run the image type's scripts, which can delete the item or
 * destroy the widget (and with it the item option table): both are held to
 * the end, and the configuration fails when either went.
 */
int ConfigureItem(Tcl_Interp *interp, TreeviewWidget *tv, TreeviewItem *item,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqPreserved keepItem(item);
    ItemTableHold keepTable(interp);
    bool wasEntered = item->entryPtr != nullptr;
    Zq_SavedOptions saved;
    int mask = 0;
    // item->state is not an option field, so the saved options do not cover it and it has to be
    // put back by hand.
    Zqs_State oldState = item->state;
    // When this fails it has already undone its own changes, so there is nothing to restore here.
    if (Zq_SetOptions(interp, item, tv->itemOptionTable, objc, objv, tv->core.win, &saved,
		&mask)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Both hold what the checks derive and start empty, so the failure branch can clean up
    // whichever of them was filled.
    Zqs_ImageSpec *imageSpec = nullptr;
    Zqs_TagSet tagset = {nullptr, 0};
    // The order matters: the checks may run scripts, so ItemGone comes right after them.
    // ApplyItemState is last because it writes to the item, and nothing after it can fail.
    if (CheckItemOptions(interp, tv, item, mask, &imageSpec, &tagset) != TCL_OK
	    || ItemGone(interp, tv, item, wasEntered)
	    || ((mask & ITEM_STATE_CHANGED) && item->stateObj
		    && ApplyItemState(interp, item) != TCL_OK)) {
	if (imageSpec) {
	    Zqs_FreeImageSpec(imageSpec);
	}
	Zqs_ClearTagSet(&tagset);
	item->state = oldState;
	Zq_RestoreSavedOptions(&saved);
	return TCL_ERROR;
    }
    int open = 0;
    // CheckItemOptions has accepted the value as a boolean, so this cannot fail. Without a value
    // the item counts as closed.
    if (item->openObj) {
	Tcl_GetBooleanFromObj(nullptr, item->openObj, &open);
    }
    item->state = open ? (item->state | ZQS_STATE_OPEN) : (item->state & ~ZQS_STATE_OPEN);
    // The point of no return: from here on the old values are gone, and the remaining steps only
    // move results into the item.
    Zq_FreeSavedOptions(&saved);
    if (mask & ITEM_VALUES_CHANGED) {
	CompactValues(item);
    }
    if (mask & ITEM_TAGS_CHANGED) {
	Zqs_ClearTagSet(&item->tagset);
	// The item takes over the set, so the local copy must not be cleared afterwards.
	item->tagset = tagset;
    }
    if (mask & ITEM_IMAGE_CHANGED) {
	if (item->imagespec) {
	    Zqs_FreeImageSpec(item->imagespec);
	}
	// If the image was removed, imageSpec is still null and the item ends up without one.
	item->imagespec = imageSpec;
    }
    TreeviewShapeChanged(tv);
    return TCL_OK;
}

// Returns the value at a data index, or null without values, past the end of a short list and for
// a negative index such as the -1 of the tree column. The object belongs to the list, so a caller
// that keeps it takes a reference.
Tcl_Obj *TreeviewItemValue(TreeviewItem *item, Tcl_WideInt index)
{
    Tcl_Obj *value = nullptr;
    if (item->valuesObj && index >= 0) {
	Tcl_ListObjIndex(nullptr, item->valuesObj, index, &value);
    }
    return value;
}

void TreeviewSendEvent(TreeviewWidget *tv, const char *name, Tcl_Obj *data)
{
    if (tv->core.win && !(tv->core.flags & ZQS_WIDGET_DESTROYED)) {
	Zq_SendVirtualEvent(tv->core.win, name, data);
    } else if (data) {
	// Frees an object nobody holds, so a caller can pass freshly made data without caring whether
	// the event was sent.
	Tcl_BounceRefCount(data);
    }
}

/* ---- Columns and widget configuration --------------------------------------------------- */

namespace {

/* Columns made from a -columns value, kept apart until the configuration is committed. */
struct NewColumns {
    // The hash table is set up only when made is true, so that flag decides whether there is
    // anything to discard.
    TreeviewColumn *columns = nullptr;
    Tcl_WideInt count = 0;
    Tcl_HashTable names;
    bool made = false;
};

void FreeColumnArray(TreeviewColumn *columns, Tcl_WideInt count)
{
    for (Tcl_WideInt i = 0; i < count; i++) {
	FreeColumn(&columns[i]);
    }
    Tcl_Free(columns);
}

void DiscardNewColumns(NewColumns &nc)
{
    if (nc.made) {
	Tcl_DeleteHashTable(&nc.names);
	FreeColumnArray(nc.columns, nc.count);
	// Makes a second call harmless. CommitColumns clears the flag too, once the widget owns the
	// records.
	nc.made = false;
    }
}

void InitColumn(Tcl_Interp *interp, TreeviewWidget *tv, TreeviewColumn *column)
{
    // Zeroed first, so the option tables find null object fields and nothing to release. The three
    // numbers repeat the defaults of treeviewColumnOptionSpecs.
    std::memset(column, 0, sizeof(TreeviewColumn));
    column->width = 200;
    column->minWidth = 20;
    column->stretch = 1;
    Zq_InitOptions(interp, column, tv->columnOptionTable, tv->core.win);
    Zq_InitOptions(interp, column, tv->headingOptionTable, tv->core.win);
}

// Builds the records and a name table of their own and leaves the widget's columns alone. A list
// that does not parse, or a lack of memory, fails before nc.made is set, and discarding then does
// nothing.
int MakeColumns(Tcl_Interp *interp, TreeviewWidget *tv, NewColumns &nc)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, tv->columnsObj, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    auto *columns = static_cast<TreeviewColumn *>(Tcl_AttemptAlloc(
	    sizeof(TreeviewColumn) * (static_cast<size_t>(objc) + 1)));
    if (columns == nullptr) {
	ZqSetError(interp, {"TCL", "MEMORY"}, "not enough memory");
	return TCL_ERROR;
    }
    Tcl_InitHashTable(&nc.names, TCL_STRING_KEYS);
    nc.columns = columns;
    nc.made = true;
    for (Tcl_Size i = 0; i < objc; i++) {
	TreeviewColumn *column = &columns[i];
	InitColumn(interp, tv, column);
	// The place in -columns is also the index into an item's -values, whatever the order of
	// display.
	column->dataIndex = i;
	column->idObj = Tcl_DuplicateObj(objv[i]);
	Tcl_IncrRefCount(column->idObj);
	int isNew;
	// A repeated name finds the existing entry and the later column replaces the earlier one. With
	// the names a, b, a there are three columns, and a lookup of a gives the third.
	Tcl_HashEntry *entry = Tcl_CreateHashEntry(&nc.names, Tcl_GetString(column->idObj),
		&isNew);
	Tcl_SetHashValue(entry, column);
	// Counts only columns already set up, so a cleanup would not touch uninitialized records.
	nc.count = i + 1;
    }
    return TCL_OK;
}

/* The display list (tree column first) looked up in the given columns, or null with an error. */
TreeviewColumn **MakeDisplayList(Tcl_Interp *interp, TreeviewWidget *tv,
	const TreeviewColumnSet &set, Tcl_WideInt *countPtr)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, tv->displayColumnsObj, &objc, &objv) != TCL_OK) {
	return nullptr;
    }
    // "#all" stands for each data column in its given order. With three columns, count is 3, the
    // list has four entries including the tree column, and the caller gets 4.
    bool all = std::strcmp(Tcl_GetString(tv->displayColumnsObj), "#all") == 0;
    Tcl_WideInt count = all ? set.count : objc;
    auto *list = static_cast<TreeviewColumn **>(Tcl_Alloc(
	    sizeof(TreeviewColumn *) * (count + 1)));
    // The tree column always takes slot 0, whether or not -show includes it. The data columns
    // follow from slot 1.
    list[0] = &tv->column0;
    for (Tcl_WideInt i = 0; i < count; i++) {
	list[i + 1] = all ? &set.columns[i] : GetColumnIn(interp, set, objv[i]);
	if (list[i + 1] == nullptr) {
	    Tcl_Free(list);
	    return nullptr;
	}
    }
    *countPtr = count + 1;
    return list;
}

// Turns the words into bits by their place in showWords: tree gives 1, headings gives 2, both give
// 3 and an empty list gives 0. The flags are written only when all words are valid, and
// abbreviations are refused.
int ParseShow(Tcl_Interp *interp, Tcl_Obj *showObj, unsigned int *flagsPtr)
{
    static const char *const showWords[] = {"tree", "headings", nullptr};
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, showObj, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    unsigned int flags = 0;
    for (Tcl_Size i = 0; i < objc; i++) {
	int index;
	if (Tcl_GetIndexFromObjStruct(interp, objv[i], showWords, sizeof(char *), "value",
		    TCL_EXACT, &index)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
	flags |= 1u << index;
    }
    *flagsPtr = flags;
    return TCL_OK;
}

/* Swaps the new columns in; the focus column follows its name or is dropped. */
void CommitColumns(TreeviewWidget *tv, NewColumns &nc)
{
    // The name has to be read while the old column still exists, so this comes before the old
    // array is freed. The tree column is not part of the array and needs no new lookup.
    TreeviewColumn *oldFocus = tv->focusColumn;
    if (oldFocus && oldFocus != &tv->column0) {
	Tcl_HashEntry *entry = Tcl_FindHashEntry(&nc.names, Tcl_GetString(oldFocus->idObj));
	tv->focusColumn = entry ? static_cast<TreeviewColumn *>(Tcl_GetHashValue(entry))
				: nullptr;
	if (tv->focusColumn == nullptr) {
	    tv->focus = nullptr;
	}
    }
    Tcl_DeleteHashTable(&tv->columnNames);
    FreeColumnArray(tv->columns, tv->nColumns);
    // Built anew instead of copying nc.names, because a Tcl hash table holds pointers into its own
    // structure and cannot be moved by assignment.
    Tcl_InitHashTable(&tv->columnNames, TCL_STRING_KEYS);
    for (Tcl_WideInt i = 0; i < nc.count; i++) {
	int isNew;
	Tcl_SetHashValue(Tcl_CreateHashEntry(&tv->columnNames,
				 Tcl_GetString(nc.columns[i].idObj), &isNew),
		&nc.columns[i]);
    }
    Tcl_DeleteHashTable(&nc.names);
    tv->columns = nc.columns;
    tv->nColumns = nc.count;
    // The widget owns the records now, so a later discard must leave them alone.
    nc.made = false;
    // The selObj of the items in the tree goes with the old columns, even when the new ones have
    // the same names.
    for (TreeviewItem *item = tv->root; item; item = TreeviewNextInSubtree(tv->root, item)) {
	Release(item->selObj);
    }
}

void CommitDisplayList(TreeviewWidget *tv, TreeviewColumn **list, Tcl_WideInt count)
{
    // Frees only the array of pointers. The columns it refers to belong to tv->columns or are
    // column0.
    Tcl_Free(tv->displayColumns);
    tv->displayColumns = list;
    tv->nDisplayColumns = count;
}

void RecomputeHeights(Tcl_Interp *interp, TreeviewWidget *tv);

} // namespace

/*
 * The configure procedure. New columns and the new display list are built
 * apart and every check is made before anything is committed, so a failure
 * leaves the widget on its previous columns (the core restores the option
 * values); no reference to a freed column record can remain.
 */
int TreeviewConfigureProc(Tcl_Interp *interp, void *record, int mask)
{
    auto *tv = static_cast<TreeviewWidget *>(record);
    // Before the first layout exists there is nothing to measure. TreeviewGetLayoutProc computes
    // the heights when it makes one.
    if ((mask & TREEVIEW_HEIGHTS_CHANGED) && tv->core.layout) {
	RecomputeHeights(interp, tv);
    }
    NewColumns nc;
    if (mask & TREEVIEW_COLUMNS_CHANGED) {
	if (MakeColumns(interp, tv, nc) != TCL_OK) {
	    DiscardNewColumns(nc);
	    return TCL_ERROR;
	}
	// The display list points into the column array, so new columns need a new list even if
	// -displaycolumns was not given.
	mask |= TREEVIEW_DCOLUMNS_CHANGED;
    }
    TreeviewColumn **displayList = nullptr;
    Tcl_WideInt displayCount = 0;
    // Starts from the current flags, so they stay as they are unless -show changed.
    unsigned int showFlags = tv->showFlags;
    int code = TCL_OK;
    if (mask & TREEVIEW_DCOLUMNS_CHANGED) {
	/* The display list is looked up among the new columns when there are any. */
	TreeviewColumnSet set = nc.made ? TreeviewColumnSet{nc.columns, nc.count, &nc.names}
					: TreeviewColumnSet{tv->columns, tv->nColumns, &tv->columnNames};
	displayList = MakeDisplayList(interp, tv, set, &displayCount);
	code = displayList ? TCL_OK : TCL_ERROR;
    }
    if (code == TCL_OK && tv->titleColumns < 0) {
	ZqSetError(interp, {"ZQS", "TREE", "TITLECOLUMNS"}, "\"#%lld\" is out of range",
		static_cast<long long>(tv->titleColumns));
	code = TCL_ERROR;
    }
    if (code == TCL_OK && tv->titleItems < 0) {
	ZqSetError(interp, {"ZQS", "TREE", "TITLEITEMS"}, "\"%lld\" is out of range",
		static_cast<long long>(tv->titleItems));
	code = TCL_ERROR;
    }
    if (code == TCL_OK && (mask & TREEVIEW_SHOW_CHANGED)) {
	code = ParseShow(interp, tv->showObj, &showFlags);
    }
    if (code == TCL_OK) {
	// The last step that can fail, placed behind the widget's own checks and ahead of the first
	// swap.
	code = Zqs_CoreConfigure(interp, record, mask);
    }
    if (code != TCL_OK) {
	Tcl_Free(displayList);
	DiscardNewColumns(nc);
	return TCL_ERROR;
    }
    // The columns go first and the display list right after. In between, the old list still points
    // to freed records, so nothing that reads it may be put there.
    if (nc.made) {
	CommitColumns(tv, nc);
    }
    if (displayList) {
	CommitDisplayList(tv, displayList, displayCount);
    }
    if (mask & TREEVIEW_SCROLLCMD_CHANGED) {
	Zqs_ScrollbarUpdateRequired(tv->xscrollHandle);
	Zqs_ScrollbarUpdateRequired(tv->yscrollHandle);
    }
    tv->showFlags = showFlags;
    tv->renumber = 1;
    if (mask & (TREEVIEW_SHOW_CHANGED | TREEVIEW_DCOLUMNS_CHANGED)) {
	int width = TreeviewColumnWidths(tv);
	// The room left beside the columns: an area of 500 with widths adding up to 420 leaves 80, and
	// columns wider than the area give a negative number. The subtraction is done in long long to
	// avoid an overflow before the clamp.
	tv->slack = ZqClampToInt(static_cast<long long>(tv->treeArea.width) - width);
    }
    return TCL_OK;
}

/* ---- Layout rebuild ------------------------------------------------------------------------ */

namespace {

// Reads a style option as pixels. When it is absent or not a valid distance the result is 0 and
// *valuePtr is untouched, so callers keep their own default. Without an interpreter no error
// message is left behind.
int StylePixels(TreeviewWidget *tv, const char *option, int *valuePtr)
{
    Tcl_Obj *value = Zqs_QueryOption(tv->core.layout, option, 0);
    int pixels;
    if (value && Zq_GetPixelsFromObj(nullptr, tv->core.win, value, &pixels) == TCL_OK) {
	*valuePtr = pixels;
	return 1;
    }
    return 0;
}

/* Heading and row heights, separator width and indent from the theme and the style. */
void ThemeHeights(TreeviewWidget *tv)
{
    // Each height is settled in stages, where a later one wins: the measured layout, a positive
    // style option and last a positive widget option. The fixed numbers serve only when the
    // measured height is not positive.
    int width = 0, height = 0;
    Zqs_RebindSublayout(tv->headingLayout, &tv->column0);
    Zqs_LayoutSize(tv->headingLayout, 0, &width, &height);
    tv->headingHeight = height + 2;
    int pixels;
    if (StylePixels(tv, "-headingheight", &pixels) && pixels > 0) {
	tv->headingHeight = pixels;
    } else if (tv->headingHeight <= 0) {
	tv->headingHeight = 25;
    }
    // A record with the style's options and no item behind it, used to measure how tall a plain
    // row is.
    TreeviewDisplayOptions options;
    Zqs_InitTagOptions(tv->tagTable, Zqs_LayoutStyle(tv->core.layout), &options);
    Zqs_RebindSublayout(tv->itemLayout, &options);
    Zqs_LayoutSize(tv->itemLayout, 0, &width, &height);
    int rowHeight = height + 2;
    Zqs_RebindSublayout(tv->cellLayout, &options);
    Zqs_LayoutSize(tv->cellLayout, 0, &width, &height);
    // Items and cells share a row, so the taller one decides. Layout heights of 16 for the item
    // and 18 for the cell give a row height of 20.
    tv->rowHeight = rowHeight > height + 2 ? rowHeight : height + 2;
    if (StylePixels(tv, "-rowheight", &pixels) && pixels > 0) {
	tv->rowHeight = pixels;
    } else if (tv->rowHeight <= 0) {
	tv->rowHeight = 20;
    }
    /* A positive -headingheight or -rowheight of the widget wins over the theme. */
    if (tv->headingHeightOption > 0) {
	tv->headingHeight = tv->headingHeightOption;
    }
    if (tv->rowHeightOption > 0) {
	tv->rowHeight = tv->rowHeightOption;
    }
    // Without the style option the width keeps its earlier value, at first the 1 set by
    // TreeviewInitializeProc. The indent below goes back to 20 each time instead.
    if (StylePixels(tv, "-columnseparatorwidth", &pixels)) {
	tv->colSeparatorWidth = pixels;
    }
    tv->indent = 20;
    if (StylePixels(tv, "-indent", &pixels)) {
	tv->indent = pixels;
    }
}

void RecomputeHeights(Tcl_Interp *, TreeviewWidget *tv)
{
    // The sublayouts are made in TreeviewGetLayoutProc. A configuration that comes earlier leaves
    // the heights to it.
    if (tv->headingLayout && tv->itemLayout && tv->cellLayout) {
	ThemeHeights(tv);
    }
}

// Builds the main layout for a theme and the sublayouts for items, cells, headings, rows and
// separators, then measures the heights with them. The new main layout is returned and not stored.
// A null result means a layout could not be made.
Zqs_Layout *TreeviewGetLayoutProc(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    auto *tv = static_cast<TreeviewWidget *>(record);
    Zqs_Layout *layout = Zqs_WidgetGetLayout(interp, theme, record);
    if (layout == nullptr) {
	return nullptr;
    }
    struct Sub {
	const char *suffix;
	Zqs_Layout *TreeviewWidget::*field;
	bool heading;
    };
    // The flag picks the option table. Headings draw their options from a TreeviewColumn, the
    // others from a TreeviewDisplayOptions record, and the record a sublayout is later bound to
    // has to be of that type.
    static const Sub subs[] = {
	    {".Item", &TreeviewWidget::itemLayout, false},
	    {".Cell", &TreeviewWidget::cellLayout, false},
	    {".Heading", &TreeviewWidget::headingLayout, true},
	    {".Row", &TreeviewWidget::rowLayout, false},
	    {".Separator", &TreeviewWidget::separatorLayout, false},
    };
    for (const Sub &sub : subs) {
	Zqs_Layout *made = Zqs_CreateSublayout(interp, theme, layout, sub.suffix,
		sub.heading ? tv->headingOptionTable : tv->displayOptionTable);
	if (made == nullptr) {
	    Zqs_FreeLayout(layout);
	    return nullptr;
	}
	Zqs_FreeLayout(tv->*sub.field);
	tv->*sub.field = made;
    }
    // Looked up in the sublayouts just replaced, so they must be found again each time those
    // change.
    tv->itemNodes = TreeviewFindAnchoredNodes(tv->itemLayout);
    tv->cellNodes = TreeviewFindAnchoredNodes(tv->cellLayout);
    /* The style options are read from the new main layout. */
    Zqs_Layout *old = tv->core.layout;
    tv->core.layout = layout;
    ThemeHeights(tv);
    // Put back because the caller decides when the returned layout takes the place of the old one.
    tv->core.layout = old;
    return layout;
}

/* ---- Initialization and cleanup ---------------------------------------------------------- */

constexpr unsigned long treeviewEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask
	| ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask
	| ButtonMotionMask | ZqVirtualEventMask;

// Sets up the column that shows the tree. It is not in tv->columns or in the name table, so code
// that goes through the data columns does not meet it, and TreeviewCleanupProc frees it
// separately.
void InitTreeColumn(Tcl_Interp *interp, TreeviewWidget *tv)
{
    InitColumn(interp, tv, &tv->column0);
    tv->column0.dataIndex = -1;
    tv->column0.idObj = Tcl_NewStringObj("#0", -1);
    Tcl_IncrRefCount(tv->column0.idObj);
}

void TreeviewInitializeProc(Tcl_Interp *interp, void *record)
{
    auto *tv = static_cast<TreeviewWidget *>(record);
    // The option tables come first, because InitTreeColumn and the root item below are initialized
    // from them.
    tv->itemOptionTable = Zq_CreateOptionTable(interp, treeviewItemOptionSpecs);
    tv->columnOptionTable = Zq_CreateOptionTable(interp, treeviewColumnOptionSpecs);
    tv->headingOptionTable = Zq_CreateOptionTable(interp, treeviewHeadingOptionSpecs);
    tv->displayOptionTable = Zq_CreateOptionTable(interp, treeviewDisplayOptionSpecs);
    tv->tagTable = Zqs_CreateTagTable(interp, tv->core.win, treeviewTagOptionSpecs,
	    sizeof(TreeviewDisplayOptions));
    tv->bindingTable = Zq_CreateBindingTable(interp);
    Zq_CreateEventHandler(tv->core.win, treeviewEventMask, TreeviewEventProc, tv);
    tv->colSeparatorWidth = 1;
    tv->indent = 20;
    Tcl_InitHashTable(&tv->columnNames, TCL_STRING_KEYS);
    tv->showFlags = ~0u;
    tv->renumber = 1;
    tv->currentColumn = -1;
    InitTreeColumn(interp, tv);
    Tcl_InitHashTable(&tv->items, TCL_STRING_KEYS);
    tv->root = NewItem();
    Zq_InitOptions(interp, tv->root, tv->itemOptionTable, tv->core.win);
    /* The root is shown open (the layout opens it again before numbering), so
     * that the top-level items count as visible before the first display. */
    tv->root->state |= ZQS_STATE_OPEN;
    int isNew;
    // The root has an entry like other items, so the loop over the table in TreeviewCleanupProc
    // frees it without special treatment.
    tv->root->entryPtr = Tcl_CreateHashEntry(&tv->items, "", &isNew);
    Tcl_SetHashValue(tv->root->entryPtr, tv->root);
    tv->xscrollHandle = Zqs_CreateScrollHandle(&tv->core, &tv->xscroll);
    tv->yscrollHandle = Zqs_CreateScrollHandle(&tv->core, &tv->yscroll);
}

void TreeviewCleanupProc(void *record)
{
    auto *tv = static_cast<TreeviewWidget *>(record);
    tv->epoch++;
    // Removed before the parts are taken down, so that no event reaches a half-freed record.
    Zq_DeleteEventHandler(tv->core.win, treeviewEventMask, TreeviewEventProc, tv);
    Zq_DeleteBindingTable(tv->bindingTable);
    Zqs_DeleteTagTable(tv->tagTable);
    for (Zqs_Layout **layout : {&tv->itemLayout, &tv->cellLayout, &tv->headingLayout,
		 &tv->rowLayout, &tv->separatorLayout}) {
	Zqs_FreeLayout(*layout);
	*layout = nullptr;
    }
    FreeColumn(&tv->column0);
    Tcl_DeleteHashTable(&tv->columnNames);
    FreeColumnArray(tv->columns, tv->nColumns);
    tv->columns = nullptr;
    tv->nColumns = 0;
    Tcl_Free(tv->displayColumns);
    tv->displayColumns = nullptr;
    Release(tv->anchorColumn);
    Tcl_HashSearch search;
    // Goes through the table and not the tree, because detached items keep their entries but
    // cannot be reached from the root. FreeItem leaves the entries in place, so the search stays
    // valid, and the table is dropped afterwards.
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(&tv->items, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	FreeItem(static_cast<TreeviewItem *>(Tcl_GetHashValue(entry)));
    }
    Tcl_DeleteHashTable(&tv->items);
    tv->root = tv->focus = tv->anchor = tv->current = nullptr;
    Tcl_Free(tv->shownItems);
    tv->shownItems = nullptr;
    tv->nShown = tv->shownCapacity = 0;
    Zqs_FreeScrollHandle(tv->xscrollHandle);
    Zqs_FreeScrollHandle(tv->yscrollHandle);
    /* Items and columns, which used the tables, are freed above. */
    for (Zq_OptionTable **table : {&tv->itemOptionTable, &tv->columnOptionTable,
		 &tv->headingOptionTable, &tv->displayOptionTable}) {
	Zq_DeleteOptionTable(*table);
	*table = nullptr;
    }
}

/* ---- The class and its subcommands ---------------------------------------------------------- */

const Zqs_Ensemble treeviewCommands[] = {
	{"after", TreeviewAfterCommand, nullptr},
	{"bbox", TreeviewBBoxCommand, nullptr},
	{"before", TreeviewBeforeCommand, nullptr},
	{"cellfocus", TreeviewCellFocusCommand, nullptr},
	{"cellselection", TreeviewCellSelectionCommand, nullptr},
	{"children", TreeviewChildrenCommand, nullptr},
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"collapse", TreeviewCollapseCommand, nullptr},
	{"column", TreeviewColumnCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"current", TreeviewCurrentCommand, nullptr},
	{"delete", TreeviewDeleteCommand, nullptr},
	{"depth", TreeviewDepthCommand, nullptr},
	{"detach", TreeviewDetachCommand, nullptr},
	{"detached", TreeviewDetachedCommand, nullptr},
	{"drag", TreeviewDragCommand, nullptr},
	{"drop", TreeviewDropCommand, nullptr},
	{"expand", TreeviewExpandCommand, nullptr},
	{"exists", TreeviewExistsCommand, nullptr},
	{"focus", TreeviewFocusCommand, nullptr},
	{"haschildren", TreeviewHasChildrenCommand, nullptr},
	{"heading", TreeviewHeadingCommand, nullptr},
	{"hide", TreeviewHideCommand, nullptr},
	{"id", TreeviewIdCommand, nullptr},
	{"identify", TreeviewIdentifyCommand, nullptr},
	{"identifier", TreeviewIdCommand, nullptr},
	{"index", TreeviewIndexCommand, nullptr},
	{"insert", TreeviewInsertCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"item", TreeviewItemCommand, nullptr},
	{"move", TreeviewMoveCommand, nullptr},
	{"next", TreeviewNextCommand, nullptr},
	{"parent", TreeviewParentCommand, nullptr},
	{"prev", TreeviewPrevCommand, nullptr},
	{"range", TreeviewRangeCommand, nullptr},
	{"search", TreeviewSearchCommand, nullptr},
	{"see", TreeviewSeeCommand, nullptr},
	{"selection", TreeviewSelectionCommand, nullptr},
	{"set", TreeviewSetCommand, nullptr},
	{"size", TreeviewSizeCommand, nullptr},
	{"sort", TreeviewSortCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{"tag", nullptr, treeviewTagCommands},
	{"unhide", TreeviewUnhideCommand, nullptr},
	{"visible", TreeviewVisibleCommand, nullptr},
	{"xview", TreeviewXViewCommand, nullptr},
	{"yview", TreeviewYViewCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

// The size covers the whole TreeviewWidget, and the procedures get that record as a void pointer
// and cast it back. The position of each procedure decides its role, so the order must not change.
const Zqs_WidgetSpec treeviewWidgetSpec = {
	"Treeview",
	sizeof(TreeviewWidget),
	treeviewOptionSpecs,
	treeviewCommands,
	TreeviewInitializeProc,
	TreeviewCleanupProc,
	TreeviewConfigureProc,
	Zqs_NullPostConfigure,
	TreeviewGetLayoutProc,
	TreeviewSizeProc,
	TreeviewLayoutProc,
	TreeviewDisplayProc,
};

// A flat list that spells out nested groups. Each node with ZQS_NODE_CHILDREN opens a group, and
// each layout start opens one too, so the count of ZQS_GROUP_END rows must match. "Treeview" has
// two such nodes and therefore three ends, while "Separator" has none and one end. The names after
// the first correspond to the suffixes in TreeviewGetLayoutProc.
const Zqs_LayoutTemplate treeviewLayouts[] = {
	{"Treeview", ZQS_LAYOUT_START},
	{"Treeview.field", ZQS_STICKY_NESW | ZQS_NODE_BORDER | ZQS_NODE_CHILDREN},
	{"Treeview.padding", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Treeview.treearea", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},

	{"Item", ZQS_LAYOUT_START},
	{"Treeitem.padding", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Treeitem.indicator", ZQS_SIDE_LEFT},
	{"Treeitem.image", ZQS_SIDE_LEFT},
	{"Treeitem.text", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},

	{"Cell", ZQS_LAYOUT_START},
	{"Treedata.padding", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Treeitem.image", ZQS_SIDE_LEFT},
	{"Treeitem.text", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},

	{"Heading", ZQS_LAYOUT_START},
	{"Treeheading.cell", ZQS_STICKY_NESW},
	{"Treeheading.border", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Treeheading.padding", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Treeheading.image", ZQS_SIDE_RIGHT},
	{"Treeheading.indicator", ZQS_SIDE_RIGHT},
	{"Treeheading.text", ZQS_STICKY_W | ZQS_STICKY_E},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},

	{"Row", ZQS_LAYOUT_START},
	{"Treeitem.focus", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Treeitem.padding", ZQS_STICKY_NESW | ZQS_NODE_CHILDREN},
	{"Treeitem.row", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},

	{"Separator", ZQS_LAYOUT_START},
	{"Treeitem.separator", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},

	{nullptr, ZQS_LAYOUT_END},
};

} // namespace

/* Registers the class command, the tree elements and the layouts in the default theme. */
void ZqsTreeview_Init(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    // The command gets the class record as its client data, an untyped pointer that is not const,
    // hence the cast.
    ZqCreatePlainCommand(interp, "zqs::treeview", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&treeviewWidgetSpec));
    // The elements are registered ahead of the layouts that refer to them by name.
    TreeviewRegisterElements(interp, theme);
    Zqs_RegisterLayouts(theme, treeviewLayouts);
}
