/*
 * listbox.cc --
 *
 *	The listbox's record half: option tables, creation, the widget
 *	command, configuration with rollback, the item list with its
 *	variable link and per-item colours, and destruction. The view,
 *	selection and display live in listbox_view.cc.
 *
 *	Sections: option tables; indices; items and keys; the list
 *	variable; configuration; the widget command; creation and lifecycle.
 */

#include "listbox.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/obj_ref.h"
#include "../core/option_table.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/value_objs.h"
#include "../core/var_trace.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

/* ---- Option tables --------------------------------------------------------- */

constexpr int kOneByte = 0x40; /* a one-byte boolean slot */

// Byte offsets of a field inside the listbox record and inside an item's colour record; the option
// tables below address their slots through these.
#define LB_OFF(field) offsetof(ZqListbox, field)
#define ITEM_OFF(field) offsetof(ZqListboxItemAttrs, field)

// A string-table option stores the position of the chosen name, not the text. For -state that
// position is compared with ZQ_LISTBOX_NORMAL, so the order of these names has to agree with the
// constants used for them. The null ends each list.
const char *const activeStyleNames[] = {"dotbox", "none", "underline", nullptr};
const char *const stateNames[] = {"disabled", "normal", nullptr};

// Each row gives two offsets: the first is a slot that keeps the option's value object, the second
// a slot for its parsed form, and -1 marks the one not used. Distances such as -borderwidth keep
// just the object and are turned into pixels later by ZqListboxPixels. Synonym rows hold no slot
// and name the real option instead. ZQ_OPTION_NULL_OK lets an empty value be stored as null, so
// code that reads such a slot has to allow for null, as it does for listVarName.
const Zq_OptionSpec optionSpecs[] = {
	{ZQ_OPTION_STRING_TABLE, "-activestyle", "activeStyle", "ActiveStyle", "dotbox",
		-1, LB_OFF(activeStyle), 0, activeStyleNames, 0},
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#ffffff",
		-1, LB_OFF(normalBorder), 0, "#ffffff", 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		LB_OFF(borderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "",
		-1, LB_OFF(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-disabledforeground", "disabledForeground", "DisabledForeground",
		"#a3a3a3", -1, LB_OFF(dfgColorPtr), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-exportselection", "exportSelection", "ExportSelection", "1",
		-1, LB_OFF(exportSelection), kOneByte, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqDefaultFont", -1, LB_OFF(font), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",
		-1, LB_OFF(fgColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_INT, "-height", "height", "Height", "10", -1, LB_OFF(height), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightbackground", "highlightBackground", "HighlightBackground",
		"#d9d9d9", -1, LB_OFF(highlightBgColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		-1, LB_OFF(highlightColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness",
		"1", LB_OFF(highlightWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_BORDER, "-inactiveselectbackground", "inactiveSelectBackground",
		"Foreground", nullptr, -1, LB_OFF(inactiveBorder), ZQ_OPTION_NULL_OK, "#000000", 0},
	{ZQ_OPTION_COLOR, "-inactiveselectforeground", "inactiveSelectForeground",
		"Background", nullptr, -1, LB_OFF(inactiveFgColorPtr), ZQ_OPTION_NULL_OK, "#ffffff", 0},
	{ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", "left",
		-1, LB_OFF(justify), 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "sunken", -1, LB_OFF(relief), 0, nullptr, 0},
	{ZQ_OPTION_BORDER, "-selectbackground", "selectBackground", "Foreground", "#c3c3c3",
		-1, LB_OFF(selBorder), 0, "#000000", 0},
	{ZQ_OPTION_PIXELS, "-selectborderwidth", "selectBorderWidth", "BorderWidth", "0",
		LB_OFF(selBorderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-selectforeground", "selectForeground", "Background", "#000000",
		-1, LB_OFF(selFgColorPtr), ZQ_OPTION_NULL_OK, "#ffffff", 0},
	{ZQ_OPTION_STRING, "-selectmode", "selectMode", "SelectMode", "browse",
		LB_OFF(selectMode), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-setgrid", "setGrid", "SetGrid", "0",
		-1, LB_OFF(setGrid), kOneByte, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-state", "state", "State", "normal",
		-1, LB_OFF(state), 0, stateNames, 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr,
		LB_OFF(takeFocus), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INT, "-width", "width", "Width", "20", -1, LB_OFF(width), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand", "",
		LB_OFF(xScrollCmd), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-yscrollcommand", "yScrollCommand", "ScrollCommand", "",
		LB_OFF(yScrollCmd), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-listvariable", "listVariable", "Variable", "",
		LB_OFF(listVarName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

// Item options have no default and accept an empty value, so a colour that was not set for an item
// is null in its record. The rows have no option database names either: these options are reached
// through itemcget and itemconfigure, not through configure.
const Zq_OptionSpec itemAttrSpecs[] = {
	{ZQ_OPTION_BORDER, "-background", nullptr, nullptr, nullptr,
		-1, ITEM_OFF(border), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_COLOR, "-foreground", nullptr, nullptr, nullptr,
		-1, ITEM_OFF(fgColor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BORDER, "-selectbackground", nullptr, nullptr, nullptr,
		-1, ITEM_OFF(selBorder), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-selectforeground", nullptr, nullptr, nullptr,
		-1, ITEM_OFF(selFgColor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

/* ---- Indices ------------------------------------------------------------------ */

/* Whether word is a non-empty prefix of name of at least minimum characters. */
bool IsAbbrev(const char *word, size_t length, const char *name, size_t minimum)
{
    // The minimum keeps ambiguous words out. With a minimum of 2, "a" fits neither "active" nor
    // "anchor", while "ac" and "an" are each clear. A word longer than the name is refused before
    // the comparison.
    return length >= minimum && length <= std::strlen(name)
	    && std::strncmp(word, name, length) == 0;
}

/* The y of an "@x,y" index; false when the text has not that form. */
bool ParseAtIndex(const char *text, int *yPtr)
{
    if (text[0] != '@') {
	return false;
    }
    const char *comma = std::strchr(text + 1, ',');
    if (comma == nullptr) {
	return false;
    }
    int x = 0;
    // The x part ends at the comma and not at a null byte, so it is copied into a temporary object
    // to be parsed. For "@12,40" the object holds "12" and the text after the comma gives 40. The
    // x value is dropped after the check, but a malformed one still makes the whole index invalid.
    Tcl_Obj *xObj = Tcl_NewStringObj(text + 1, comma - text - 1);
    Tcl_IncrRefCount(xObj);
    bool ok = Tcl_GetIntFromObj(nullptr, xObj, &x) == TCL_OK
	    && Tcl_GetInt(nullptr, comma + 1, yPtr) == TCL_OK;
    Tcl_DecrRefCount(xObj);
    return ok;
}

/* ---- Items and keys ------------------------------------------------------------ */

/* Frees an item's colour record and removes its entry. */
void FreeItemAttrs(ZqListbox *listPtr, Tcl_HashEntry *entry)
{
    // The options are freed while the record still exists, because freeing them reads its slots;
    // then the memory goes, and last the entry that pointed to it.
    auto *attrs = static_cast<ZqListboxItemAttrs *>(Tcl_GetHashValue(entry));
    Zq_FreeConfigOptions(attrs, listPtr->itemAttrOptionTable, listPtr->win);
    Tcl_Free(attrs);
    Tcl_DeleteHashEntry(entry);
}

/* The one-word hash key of an index. */
char *IndexKey(Tcl_Size index)
{
    // The tables use TCL_ONE_WORD_KEYS, so the number itself is stored in the pointer-sized key
    // and is never dereferenced. Each lookup has to build the key by the same cast.
    return reinterpret_cast<char *>(static_cast<intptr_t>(index));
}

/*
 * Moves the entries whose keys lie in first..last by offset: takes them
 * all out, then puts them back under their new keys.
 */
void MoveExistingKeys(Tcl_HashTable *table, Tcl_Size first, Tcl_Size last, Tcl_Size offset)
{
    // Taking all the entries out before putting any back means a new key cannot collide with an
    // old one that has yet to move, whatever the sign of offset. It also keeps entries from being
    // added to the table during the search; deleting the entry just returned is allowed by Tcl's
    // hash search.
    std::vector<std::pair<Tcl_Size, void *>> moved;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(table, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	auto key = static_cast<Tcl_Size>(reinterpret_cast<intptr_t>(Tcl_GetHashKey(table, entry)));
	if (key >= first && key <= last) {
	    moved.emplace_back(key, Tcl_GetHashValue(entry));
	    Tcl_DeleteHashEntry(entry);
	}
    }
    for (auto [key, value] : moved) {
	int isNew;
	Tcl_HashEntry *entry = Tcl_CreateHashEntry(table, IndexKey(key + offset), &isNew);
	Tcl_SetHashValue(entry, value);
    }
}

/* Removes the selection key and the colour record of one index. */
void ForgetIndex(ZqListbox *listPtr, Tcl_Size index)
{
    // numSelected has to stay equal to the number of keys in the selection table, so it drops only
    // when a key was really there. An index with neither a selection key nor a colour record is
    // left as it is.
    auto key = reinterpret_cast<char *>(static_cast<intptr_t>(index));
    if (Tcl_HashEntry *entry = Tcl_FindHashEntry(listPtr->selection, key)) {
	Tcl_DeleteHashEntry(entry);
	listPtr->numSelected--;
    }
    if (Tcl_HashEntry *entry = Tcl_FindHashEntry(listPtr->itemAttrTable, key)) {
	FreeItemAttrs(listPtr, entry);
    }
}

/*
 * Moves the keys first..last of a one-word-key table by offset. The keys
 * offset lands on are free or among the moved ones. A table with fewer
 * entries than the range is walked entry by entry (so an empty one costs
 * nothing); otherwise each index of the range is probed, in the order
 * that never overwrites an entry not yet moved.
 */
void ZqListboxMoveKeys(Tcl_HashTable *table, Tcl_Size first, Tcl_Size last, Tcl_Size offset)
{
    // An insertion at the end of the list gives first > last, since no item lies behind it, and an
    // insertion of no elements gives offset 0. Both end here.
    if (offset == 0 || first > last) {
	return;
    }
    // The cost follows the smaller of the two: with 3 selected items among 100000, three entries
    // are moved instead of 100000 indices being probed.
    if (table->numEntries < last - first + 1) {
	MoveExistingKeys(table, first, last, offset);
	return;
    }
    // The walk starts at the end the keys move towards. With keys 2 and 3 and offset 1, key 3 goes
    // to 4 first and then 2 goes to 3. In the other order, 2 would land on the entry still stored
    // under 3 and replace its value. A negative offset needs the ascending walk for the same
    // reason.
    Tcl_Size step = offset < 0 ? 1 : -1;
    Tcl_Size i = offset < 0 ? first : last;
    for (Tcl_Size n = last - first + 1; n > 0; n--, i += step) {
	Tcl_HashEntry *entry = Tcl_FindHashEntry(table, IndexKey(i));
	if (entry == nullptr) {
	    continue;
	}
	void *value = Tcl_GetHashValue(entry);
	Tcl_DeleteHashEntry(entry);
	int isNew;
	entry = Tcl_CreateHashEntry(table, IndexKey(i + offset), &isNew);
	Tcl_SetHashValue(entry, value);
    }
}

/* The pixel width of item i in the widget's font. */
int ItemWidth(ZqListbox *listPtr, Tcl_Size i)
{
    // The index has to be inside the list: the result of Tcl_ListObjIndex is not checked, and an
    // index beyond the end would give a null item.
    Tcl_Obj *item;
    Tcl_ListObjIndex(nullptr, listPtr->listObj, i, &item);
    Tcl_Size length;
    const char *text = Tcl_GetStringFromObj(item, &length);
    return Zq_TextWidth(listPtr->font, text, length);
}

/*
 * Sets the list variable (global) to the items after a change by the
 * widget. Its traces may run idle callbacks that draw the widget, or
 * destroy it: the change is complete before, and nothing reads the record
 * after.
 */
void WriteListVariable(ZqListbox *listPtr)
{
    if (listPtr->listVarName) {
	/* A trace may destroy the widget and free the record's options. */
	ZqScriptGuard(listPtr->interp, nullptr, listPtr)
		.SetVar(listPtr->listVarName, nullptr, listPtr->listObj);
    }
}

/*
 * Replaces count elements at first by the new values, copying the list
 * first when it is shared, and counts the items again. Returns TCL_ERROR
 * (message in interp) when the list operation fails.
 */
int ReplaceItems(ZqListbox *listPtr, Tcl_Size first, Tcl_Size count, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Tcl_Obj *list = listPtr->listObj;
    // After WriteListVariable the variable holds the same list object as the widget, so the list
    // is then shared, and Tcl does not allow a shared object to be changed in place. The copy
    // leaves the variable with its old value until WriteListVariable stores the new one.
    bool copied = Tcl_IsShared(list);
    if (copied) {
	list = Tcl_DuplicateObj(list);
    }
    if (Tcl_ListObjReplace(listPtr->interp, list, first, count, objc, objv) != TCL_OK) {
	if (copied) {
	    // The copy starts with a reference count of zero, so this one decrement frees it. The
	    // widget still holds its old list, and nElements is untouched.
	    Tcl_DecrRefCount(list);
	}
	return TCL_ERROR;
    }
    // The record takes over the copy only once the replacement has succeeded, and gives up its
    // reference to the old list.
    if (copied) {
	Tcl_IncrRefCount(list);
	Tcl_DecrRefCount(listPtr->listObj);
	listPtr->listObj = list;
    }
    // The count is read back from the list itself. Code that needs the old count, such as the key
    // moves, has to run before this call.
    Tcl_ListObjLength(nullptr, listPtr->listObj, &listPtr->nElements);
    return TCL_OK;
}

// Runs after ReplaceItems, so nElements is already the new count. The anchor and the active item
// move along with the items that were pushed down.
void AdjustAfterInsert(ZqListbox *listPtr, int index, int added)
{
    if (listPtr->selectAnchor >= index) {
	listPtr->selectAnchor += added;
    }
    // The test is strict, unlike the other two: items inserted exactly at the top line appear
    // there and push the old top item down, while items inserted above the top shift topIndex so
    // that the same items stay in view.
    if (listPtr->topIndex > index) {
	listPtr->topIndex += added;
    }
    if (listPtr->active >= index) {
	listPtr->active += added;
	// In an empty list the active index 0 passes the test above although no item is there.
	// Inserting 3 items at 0 makes it 3, one past the end, and this brings it back to 2.
	if (listPtr->nElements > 0 && listPtr->active >= listPtr->nElements) {
	    listPtr->active = static_cast<int>(listPtr->nElements - 1);
	}
    }
}

/* Takes the width of a new item into the widest width and its count. */
void CountWidth(ZqListbox *listPtr, int width)
{
    // maxWidthCount tells how many items are as wide as maxWidth, and 0 means that this is not
    // known. An item of equal width is therefore not counted from 0, since a count of 1 would
    // wrongly claim that no other item is that wide. A wider item starts a fresh count at 1.
    if (width > listPtr->maxWidth) {
	listPtr->maxWidth = width;
	listPtr->maxWidthCount = 1;
    } else if (width == listPtr->maxWidth && listPtr->maxWidthCount > 0) {
	listPtr->maxWidthCount++;
    }
}

/*
 * For an item of the widest width being deleted: true when another item
 * surely keeps that width (the count is known, and not stale after a new
 * list from the variable), so the widest width need not be measured again.
 */
bool UncountWidest(ZqListbox *listPtr)
{
    // With a count of 2 one widest item may go and the other still holds the width, so the count
    // becomes 1. With a count of 1 the item being deleted is the last one known, and with 0
    // nothing is known; both ask for a new measurement.
    if ((listPtr->flags & ZQ_LISTBOX_MAXWIDTH_STALE) || listPtr->maxWidthCount < 2) {
	return false;
    }
    listPtr->maxWidthCount--;
    return true;
}

/* Inserts the values before index (clamped to the list's ends). */
int ZqListboxInsertItems(ZqListbox *listPtr, int index, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The index command word may have given -1 for a position before the list or nElements for one
    // past its end; they become an insertion at the front and an append.
    index = std::clamp(index, 0, static_cast<int>(listPtr->nElements));
    // Kept to tell afterwards whether the new items made the list wider, because CountWidth
    // changes maxWidth at once. The horizontal scrollbar needs an update only in that case.
    int oldMax = listPtr->maxWidth;
    for (Tcl_Size i = 0; i < objc; i++) {
	Tcl_Size length;
	const char *text = Tcl_GetStringFromObj(objv[i], &length);
	CountWidth(listPtr, Zq_TextWidth(listPtr->font, text, length));
    }
    // The range is in the old numbering, so the keys move before ReplaceItems changes nElements.
    // With 5 items and 2 new ones at index 1, keys 1..4 become 3..6, and the new items at 1 and 2
    // start unselected and without colours of their own.
    ZqListboxMoveKeys(listPtr->selection, index, listPtr->nElements - 1, objc);
    ZqListboxMoveKeys(listPtr->itemAttrTable, index, listPtr->nElements - 1, objc);
    if (ReplaceItems(listPtr, index, 0, objc, objv) != TCL_OK) {
	// The widths of the new items were already counted. Setting the count to 0 marks it as
	// unknown, so that a later deletion of a widest item measures the list again instead of
	// relying on it.
	listPtr->maxWidthCount = 0;
	return TCL_ERROR;
    }
    AdjustAfterInsert(listPtr, index, static_cast<int>(objc));
    listPtr->flags |= ZQ_LISTBOX_UPDATE_V_SCROLL;
    if (listPtr->maxWidth != oldMax) {
	listPtr->flags |= ZQ_LISTBOX_UPDATE_H_SCROLL;
    }
    // When the geometry step returns false the record is not touched again. Writing the variable
    // comes last because its traces can run scripts that destroy the widget.
    if (ZqComputeListboxGeometry(listPtr, false, false, false)) {
	ZqListboxEventuallyRedraw(listPtr);
	WriteListVariable(listPtr);
    }
    return TCL_OK;
}

// Runs after ReplaceItems, so nElements is the count without the deleted items, while first and
// last are still in the old numbering.
void AdjustAfterDelete(ZqListbox *listPtr, int first, int last)
{
    int removed = last - first + 1;
    // An index behind the range moves up by the number removed, and one inside it falls on first.
    // Deleting 2..4 removes 3 items: an anchor at 6 becomes 3, and one at 3 would become 0 but is
    // held at 2. The top line follows the same rule.
    if (listPtr->selectAnchor >= first) {
	listPtr->selectAnchor = std::max(listPtr->selectAnchor - removed, first);
    }
    if (listPtr->topIndex >= first) {
	listPtr->topIndex = std::max(listPtr->topIndex - removed, first);
    }
    // The last useful top line is the one that still fills the window. With 10 items left and 4
    // full lines the limit is 6; with fewer items than lines the limit is negative and the top
    // becomes 0.
    int limit = static_cast<int>(listPtr->nElements) - listPtr->fullLines;
    if (listPtr->topIndex > limit) {
	listPtr->topIndex = std::max(limit, 0);
    }
    // If the active item itself was deleted, the item that moved into first becomes active, or the
    // new last item when the range reached the end. Once the list is empty first is 0, and active
    // stays 0.
    if (last < listPtr->active) {
	listPtr->active -= removed;
    } else if (listPtr->active >= first) {
	listPtr->active = first;
	if (listPtr->nElements > 0 && listPtr->active >= listPtr->nElements) {
	    listPtr->active = static_cast<int>(listPtr->nElements - 1);
	}
    }
}

/* Deletes the items first..last (clamped to the list). */
int ZqListboxDeleteRange(ZqListbox *listPtr, int first, int last)
{
    // For an empty list last becomes -1, so the test below ends the call before any index is used.
    last = std::min(last, static_cast<int>(listPtr->nElements - 1));
    first = std::max(first, 0);
    if (first > last) {
	return TCL_OK;
    }
    bool widthChanged = false;
    // This has to run while the items are still in the list, because their text is measured here.
    // Once one item has shown that the widest width must be found again, the remaining ones are
    // not measured. With a count of 2 and both widest items in the range, the first lowers the
    // count to 1 and the second sets widthChanged.
    for (int i = first; i <= last; i++) {
	ForgetIndex(listPtr, i);
	if (!widthChanged && ItemWidth(listPtr, i) == listPtr->maxWidth) {
	    widthChanged = !UncountWidest(listPtr);
	}
    }
    int removed = last - first + 1;
    // The old last index is saved because ReplaceItems changes nElements. The items behind the
    // range move into its place: deleting 2..4 of 8 items moves keys 5..7 to 2..4, which are free
    // because ForgetIndex has emptied them.
    Tcl_Size oldLast = listPtr->nElements - 1;
    ZqListboxMoveKeys(listPtr->selection, last + 1, oldLast, -removed);
    ZqListboxMoveKeys(listPtr->itemAttrTable, last + 1, oldLast, -removed);
    if (ReplaceItems(listPtr, first, removed, 0, nullptr) != TCL_OK) {
	listPtr->maxWidthCount = 0;
	return TCL_ERROR;
    }
    AdjustAfterDelete(listPtr, first, last);
    listPtr->flags |= ZQ_LISTBOX_UPDATE_V_SCROLL;
    int oldMax = listPtr->maxWidth;
    // The geometry step gets widthChanged as its request to find the widest width again. A false
    // return ends the deletion without using the record any more.
    if (!ZqComputeListboxGeometry(listPtr, false, widthChanged, false)) {
	return TCL_OK;
    }
    if (listPtr->maxWidth != oldMax) {
	listPtr->flags |= ZQ_LISTBOX_UPDATE_H_SCROLL;
    }
    ZqListboxEventuallyRedraw(listPtr);
    WriteListVariable(listPtr);
    return TCL_OK;
}

/* ---- The list variable ---------------------------------------------------------- */

char *ZqListboxVariableTrace(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags);

// Writes bring in a new list, and unsets let the trace create the variable again. TCL_GLOBAL_ONLY
// makes the name global whatever procedure is running when the trace is set.
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

/* Traces the list variable, in place of any earlier trace. */
void AddTrace(ZqListbox *listPtr)
{
    // The old trace goes first so that a single one stays attached; two would run
    // ZqListboxVariableTrace twice for each write.
    ZqUntraceVar(&listPtr->listVarTrace);
    listPtr->listVarTrace = ZqTraceVar(listPtr->interp, listPtr->listVarName, kTraceFlags,
	    ZqListboxVariableTrace, listPtr);
}

// ZqConfigureListbox calls this before the options change, since a new -listvariable replaces the
// name the trace was set on.
void RemoveTrace(ZqListbox *listPtr)
{
    ZqUntraceVar(&listPtr->listVarTrace);
}

/*
 * After the items list was replaced as a whole: drops the selection and
 * colours that lay beyond the new end and keeps the top in range.
 */
void ListReplaced(ZqListbox *listPtr, Tcl_Size oldCount)
{
    // oldCount is a copy of the earlier count, so callers may pass nElements itself even though
    // this line overwrites it.
    Tcl_ListObjLength(nullptr, listPtr->listObj, &listPtr->nElements);
    // Selection and colours belong to positions, not to texts, so those below the new end stay.
    // Going from 10 items to 6 forgets 6..9; with 5 full lines the limit is then 1, and a top line
    // of 4 becomes 1. When the list grows, the loop does not run.
    for (Tcl_Size i = listPtr->nElements; i < oldCount; i++) {
	ForgetIndex(listPtr, i);
    }
    if (oldCount != listPtr->nElements) {
	listPtr->flags |= ZQ_LISTBOX_UPDATE_V_SCROLL;
	int limit = static_cast<int>(listPtr->nElements) - listPtr->fullLines;
	if (listPtr->topIndex > limit) {
	    listPtr->topIndex = std::max(limit, 0);
	}
    }
}

/* Takes a new items list from the variable. */
void AdoptVariableList(ZqListbox *listPtr, Tcl_Obj *list)
{
    // The new list gets its reference before the old one is released. nElements still holds the
    // old count at the ListReplaced call below, which depends on it to know which indices to
    // forget.
    Tcl_IncrRefCount(list);
    Tcl_DecrRefCount(listPtr->listObj);
    listPtr->listObj = list;
    ListReplaced(listPtr, listPtr->nElements);
    // The widths of the new items are not measured here. While this flag is set, UncountWidest
    // does not rely on maxWidthCount.
    listPtr->flags |= ZQ_LISTBOX_MAXWIDTH_STALE;
    ZqListboxEventuallyRedraw(listPtr);
}

// Called by Tcl when the list variable is written or unset. A write of a valid list replaces the
// widget's items; a write of anything else is undone and reported as an error; an unset creates
// the variable again from the items. A null return tells Tcl that the operation may go on.
char *ZqListboxVariableTrace(void *clientData, Tcl_Interp *interp, const char *, const char *, int flags)
{
    auto *listPtr = static_cast<ZqListbox *>(clientData);
    // A trace can still arrive while the widget is going away or when no variable is linked; the
    // items are then left alone.
    if ((listPtr->flags & ZQ_LISTBOX_DELETED) || listPtr->listVarName == nullptr) {
	return nullptr;
    }
    // Scripts run by the variable's other traces may destroy the widget and release its options,
    // so the name is held here by its own reference.
    ZqObjRef varName(listPtr->listVarName);
    if (flags & TCL_TRACE_UNSETS) {
	// TCL_TRACE_DESTROYED says that Tcl has removed this trace along with the variable, so the
	// variable has to be set and traced anew. In an interpreter that is being deleted there is no
	// point in creating it again.
	if ((flags & TCL_TRACE_DESTROYED) && !Tcl_InterpDeleted(interp)) {
	    /* Setting the variable runs its other traces, which may destroy the widget. */
	    ZqScriptGuard guard(interp, nullptr, listPtr);
	    guard.SetVar(varName.get(), nullptr, listPtr->listObj);
	    // Setting the variable can run scripts that destroy the widget or take away its
	    // -listvariable, so both are checked again before a trace is attached to the record.
	    if (!(listPtr->flags & ZQ_LISTBOX_DELETED) && listPtr->listVarName) {
		AddTrace(listPtr);
	    }
	}
	return nullptr;
    }
    ZqScriptGuard guard(interp, nullptr, listPtr);
    Tcl_Obj *value = guard.GetVar(varName.get());
    Tcl_Size length;
    if (value == nullptr || Tcl_ListObjLength(nullptr, value, &length) != TCL_OK) {
	// The variable gets the items back before the error is returned, so the widget and its
	// variable agree again after a failed write.
	guard.SetVar(varName.get(), nullptr, listPtr->listObj);
	return const_cast<char *>("invalid listvar value");
    }
    // WriteListVariable stores the widget's own list object, and that write fires this trace too.
    // The same pointer means that the change came from the widget, so there is nothing to take
    // over.
    if (value != listPtr->listObj) {
	AdoptVariableList(listPtr, value);
    }
    return nullptr;
}

/*
 * Links the items to the list variable (creating it when missing) or
 * makes sure there is an items list. TCL_ERROR with a message when the
 * variable cannot be set or holds no list.
 */
int LinkListVariable(Tcl_Interp *interp, ZqListbox *listPtr)
{
    if (listPtr->listVarName == nullptr) {
	// Without a variable the widget keeps its present items. At the first configuration there is
	// no list yet, and an empty one is made, because the rest of the code uses listObj without
	// testing it for null.
	if (listPtr->listObj == nullptr) {
	    listPtr->listObj = Tcl_NewObj();
	    Tcl_IncrRefCount(listPtr->listObj);
	}
	return TCL_OK;
    }
    /* The variable's traces may destroy the widget: the caller then stops. */
    ZqScriptGuard guard(interp, nullptr, listPtr);
    Tcl_Obj *value = guard.GetVar(listPtr->listVarName);
    if (listPtr->flags & ZQ_LISTBOX_DELETED) {
	return TCL_OK;
    }
    // A missing variable is created from the present items, while an existing one wins over them.
    // The value returned by SetVar is used from here on, since a write trace may have changed what
    // was stored.
    if (value == nullptr) {
	value = listPtr->listObj ? listPtr->listObj : Tcl_NewObj();
	value = guard.SetVar(listPtr->listVarName, nullptr, value,
		TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
	if (value == nullptr) {
	    return TCL_ERROR;
	}
	if (listPtr->flags & ZQ_LISTBOX_DELETED) {
	    return TCL_OK;
	}
    }
    Tcl_Size length;
    if (Tcl_ListObjLength(interp, value, &length) != TCL_OK) {
	Tcl_AppendResult(interp, ": invalid -listvariable value", nullptr);
	return TCL_ERROR;
    }
    // The value may be the very object the record already holds, for example after the variable
    // was created from it. Taking the new reference first keeps it alive when the old one is
    // dropped.
    Tcl_IncrRefCount(value);
    if (listPtr->listObj) {
	Tcl_DecrRefCount(listPtr->listObj);
    }
    listPtr->listObj = value;
    // The trace is set only after the value has been accepted, so the widget's own write above
    // does not call back into ZqListboxVariableTrace.
    AddTrace(listPtr);
    return TCL_OK;
}

/* ---- Configuration ----------------------------------------------------------------- */

/* Steps after the options are stored: background, inset, selection, variable. */
int ApplyOptions(Tcl_Interp *interp, ZqListbox *listPtr, bool exportedBefore)
{
    Zq_SetBackgroundFromBorder(listPtr->win, listPtr->normalBorder);
    listPtr->inset = ZqListboxPixels(listPtr, listPtr->borderWidthObj)
	    + ZqListboxPixels(listPtr, listPtr->highlightWidthObj);
    // The selection is claimed only on the change from not exporting to exporting, and only when
    // something is selected. Otherwise, each configure call would take it away from whichever
    // window owns it.
    if (ZqListboxExports(listPtr) && !exportedBefore && listPtr->numSelected > 0) {
	ZqListboxClaimSelection(listPtr);
    }
    // Linking comes last because it can run variable traces, after which the widget may be gone.
    return LinkListVariable(interp, listPtr);
}

/* The count from the items list, which a new -listvariable may have replaced. */
void SetCountFromList(ZqListbox *listPtr)
{
    // LinkListVariable changes listObj but not nElements, so the count passed here is the one from
    // before and marks which indices to forget if the list became shorter.
    ListReplaced(listPtr, listPtr->nElements);
}

/*
 * Applies option/value pairs. On an error every option gets its old value
 * back, the link is made again from those, and the first error is
 * returned.
 */
int ZqConfigureListbox(Tcl_Interp *interp, ZqListbox *listPtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // Read before the options change, so that ApplyOptions can see whether exporting was just
    // switched on.
    bool exportedBefore = ZqListboxExports(listPtr);
    if (listPtr->listVarName) {
	RemoveTrace(listPtr);
    }
    Zq_SavedOptions saved;
    int code = Zq_SetOptions(interp, listPtr, listPtr->optionTable, objc, objv,
	    listPtr->win, &saved, nullptr);
    if (code == TCL_OK) {
	code = ApplyOptions(interp, listPtr, exportedBefore);
	if (code == TCL_OK) {
	    Zq_FreeSavedOptions(&saved);
	    // The saved options are freed before this test in either case; beyond it the record may no
	    // longer be recounted or measured, as its window is going away.
	    if (listPtr->flags & ZQ_LISTBOX_DELETED) {
		return TCL_OK; /* a trace of the variable destroyed the widget */
	    }
	    SetCountFromList(listPtr);
	    ZqListboxWorldChanged(listPtr);
	    return TCL_OK;
	}
	// Reached when the options were stored but could not be applied. A trace made under the new
	// variable name has to go before the restore puts the old name back.
	if (listPtr->listVarName) {
	    RemoveTrace(listPtr);
	}
	Zq_RestoreSavedOptions(&saved);
    }
    // Applying the old options again may itself write to the interpreter's result, so the first
    // error is held by a reference here and put back at the end.
    ZqObjRef error(Tcl_GetObjResult(interp));
    // This sets the background, inset and variable link from the restored values. The trace
    // removed at the start is attached again through LinkListVariable, so a failed configure
    // leaves the old variable linked.
    ApplyOptions(interp, listPtr, exportedBefore);
    SetCountFromList(listPtr);
    Tcl_SetObjResult(interp, error.get());
    return TCL_ERROR;
}

/* ---- The widget command --------------------------------------------------------------- */

void SetIntResult(Tcl_Interp *interp, Tcl_WideInt value)
{
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(value));
}

int ActivateCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int index;
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "index") != TCL_OK
	    || ZqListboxParseIndex(interp, listPtr, objv[2], false, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // A disabled listbox accepts the command without an error and changes nothing. Otherwise the
    // index is held inside the list, so -1 and an empty list both give 0.
    if (listPtr->state == ZQ_LISTBOX_NORMAL) {
	listPtr->active = std::clamp(index, 0, std::max(0, static_cast<int>(listPtr->nElements) - 1));
	ZqListboxEventuallyRedraw(listPtr);
    }
    return TCL_OK;
}

int CurselectionCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 2, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Obj *result = Tcl_NewObj();
    // Indices are probed in ascending order because the hash table has no useful order of its own.
    // With nothing selected the loop ends at once, however long the list is.
    for (Tcl_Size i = 0; i < listPtr->nElements && listPtr->numSelected > 0; i++) {
	if (Tcl_FindHashEntry(listPtr->selection,
		    reinterpret_cast<char *>(static_cast<intptr_t>(i)))) {
	    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(i));
	}
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* The first and optional last index of delete and get; last defaults to first. */
int ParseRange(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	int *firstPtr, int *lastPtr)
{
    // The arguments after the subcommand start at objv[2]. Neither index is clamped to an existing
    // item here, so -1 and nElements can come back and the callers have to deal with them.
    if (ZqCheckArgs(interp, objc, objv, 3, 4, "firstIndex ?lastIndex?") != TCL_OK
	    || ZqListboxParseIndex(interp, listPtr, objv[2], false, firstPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    *lastPtr = *firstPtr;
    if (objc == 4 && ZqListboxParseIndex(interp, listPtr, objv[3], false, lastPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int DeleteCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int first, last;
    if (ParseRange(listPtr, interp, objc, objv, &first, &last) != TCL_OK) {
	return TCL_ERROR;
    }
    // Disabled widgets and a range that starts behind the last item are quietly ignored. A range
    // that merely ends too far is cut by ZqListboxDeleteRange.
    if (listPtr->state != ZQ_LISTBOX_NORMAL || first >= listPtr->nElements) {
	return TCL_OK;
    }
    return ZqListboxDeleteRange(listPtr, first, last);
}

int GetCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int first, last;
    if (ParseRange(listPtr, interp, objc, objv, &first, &last) != TCL_OK) {
	return TCL_ERROR;
    }
    int count = static_cast<int>(listPtr->nElements);
    // One index gives the item itself and two give a list, even when the range holds a single
    // item. An index outside the list leaves the result empty without an error.
    if (objc == 3) {
	if (first >= 0 && first < count) {
	    Tcl_Obj *item;
	    Tcl_ListObjIndex(nullptr, listPtr->listObj, first, &item);
	    Tcl_SetObjResult(interp, item);
	}
	return TCL_OK;
    }
    if (first >= count) {
	return TCL_OK;
    }
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (first <= last) {
	Tcl_Size n;
	Tcl_Obj **items;
	Tcl_ListObjGetElements(nullptr, listPtr->listObj, &n, &items);
	Tcl_SetObjResult(interp, Tcl_NewListObj(last - first + 1, items + first));
    }
    return TCL_OK;
}

int IndexCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int index;
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "index") != TCL_OK
	    || ZqListboxParseIndex(interp, listPtr, objv[2], true, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // A position before the first item is reported as an empty result rather than as -1.
    if (index != -1) {
	SetIntResult(interp, index);
    }
    return TCL_OK;
}

int InsertCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int index;
    if (ZqCheckArgs(interp, objc, objv, 3, TCL_SIZE_MAX, "index ?element ...?") != TCL_OK
	    || ZqListboxParseIndex(interp, listPtr, objv[2], true, &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (listPtr->state != ZQ_LISTBOX_NORMAL) {
	return TCL_OK;
    }
    // objv[0..2] are the widget, the subcommand and the index; whatever follows are the new items.
    // With none, the insertion adds nothing.
    return ZqListboxInsertItems(listPtr, index, objc - 3, objv + 3);
}

/* The colour record of an item named in the command, created on first use. */
ZqListboxItemAttrs *ZqListboxItemRecord(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Obj *indexObj)
{
    int index;
    if (ZqListboxParseIndex(interp, listPtr, indexObj, false, &index) != TCL_OK) {
	return nullptr;
    }
    // ZqListboxParseIndex reduces too large numbers to nElements, which is not an item. In a list
    // of 10, index 25 arrives as 10 and is refused here; the message quotes the text as it was
    // typed.
    if (index < 0 || index >= listPtr->nElements) {
	ZqSetError(interp, {"ZQ", "LISTBOX", "ITEM_INDEX"}, "item number \"%s\" out of range",
		Tcl_GetString(indexObj));
	return nullptr;
    }
    int isNew;
    // One call both looks up and creates the entry. A new entry has no value until the record is
    // stored below. Since itemcget comes through here as well, just asking for a colour also
    // creates a record.
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(listPtr->itemAttrTable,
	    reinterpret_cast<char *>(static_cast<intptr_t>(index)), &isNew);
    if (!isNew) {
	return static_cast<ZqListboxItemAttrs *>(Tcl_GetHashValue(entry));
    }
    auto *attrs = static_cast<ZqListboxItemAttrs *>(Tcl_Alloc(sizeof(ZqListboxItemAttrs)));
    // Zeroed slots are null, which stands for a colour that is not set, so the option calls never
    // read leftover memory as old values.
    std::memset(attrs, 0, sizeof(*attrs));
    Zq_InitOptions(interp, attrs, listPtr->itemAttrOptionTable, listPtr->win);
    Tcl_SetHashValue(entry, attrs);
    return attrs;
}

/* Applies option pairs to an item's colours; on an error they keep their old values. */
int ZqListboxConfigureItem(Tcl_Interp *interp, ZqListbox *listPtr, ZqListboxItemAttrs *attrs,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_SavedOptions saved;
    if (Zq_SetOptions(interp, attrs, listPtr->itemAttrOptionTable, objc, objv, listPtr->win,
		&saved, nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_FreeSavedOptions(&saved);
    // Colours do not change the size of an item, so a redraw is enough and no geometry is
    // computed.
    ZqListboxEventuallyRedraw(listPtr);
    return TCL_OK;
}

int ItemcgetCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "index option") != TCL_OK) {
	return TCL_ERROR;
    }
    ZqListboxItemAttrs *attrs = ZqListboxItemRecord(listPtr, interp, objv[2]);
    if (attrs == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Obj *value = Zq_GetOptionValue(interp, attrs, listPtr->itemAttrOptionTable, objv[3],
	    listPtr->win);
    if (value == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, value);
    return TCL_OK;
}

int ItemconfigureCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, TCL_SIZE_MAX, "index ?-option value ...?") != TCL_OK) {
	return TCL_ERROR;
    }
    ZqListboxItemAttrs *attrs = ZqListboxItemRecord(listPtr, interp, objv[2]);
    if (attrs == nullptr) {
	return TCL_ERROR;
    }
    // With the index alone all options are described, with one option name just that one, and with
    // more arguments they are taken as option and value pairs.
    if (objc <= 4) {
	Tcl_Obj *info = Zq_GetOptionInfo(interp, attrs, listPtr->itemAttrOptionTable,
		objc == 4 ? objv[3] : nullptr, listPtr->win);
	if (info == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, info);
	return TCL_OK;
    }
    return ZqListboxConfigureItem(interp, listPtr, attrs, objc - 3, objv + 3);
}

int NearestCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int y;
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "y") != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[2], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    SetIntResult(interp, ZqListboxNearest(listPtr, y));
    return TCL_OK;
}

int ScanCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int x, y;
    if (objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "mark|dragto x y");
	return TCL_ERROR;
    }
    // The numbers are checked before the word mark or dragto, so when both are wrong the message
    // is about the number.
    if (Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[4], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    struct Row {
	const char *name;
	bool drag;
    };
    // Tcl_GetIndexFromObjStruct may keep a pointer to this table in the argument object, so the
    // table has to be static and outlive the call.
    static const Row rows[] = {{"dragto", true}, {"mark", false}, {nullptr, false}};
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], rows, sizeof(Row), "option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (rows[index].drag) {
	ZqListboxScanDrag(listPtr, x, y);
    } else {
	// The mark stores the pointer position together with the view it was made in, so that a later
	// dragto can work from a fixed start rather than from the previous drag.
	listPtr->scanMarkX = x;
	listPtr->scanMarkY = y;
	listPtr->scanMarkXOffset = listPtr->xOffset;
	listPtr->scanMarkYIndex = listPtr->topIndex;
    }
    return TCL_OK;
}

int SizeCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 2, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    SetIntResult(interp, listPtr->nElements);
    return TCL_OK;
}

// The widget command finds its handler here by name. Every handler gets the full argument vector,
// with the subcommand at objv[1], so each one checks its own argument count from there. The null
// row ends the table.
const ZqSubcommandRow<ZqListbox> subcommands[] = {
	{"activate", ActivateCmd},
	{"bbox", ZqListboxBboxCmd},
	{"cget", ZqCgetRow<ZqListbox>},
	{"configure", ZqConfigureRow<ZqListbox, ZqConfigureListbox>},
	{"curselection", CurselectionCmd},
	{"delete", DeleteCmd},
	{"get", GetCmd},
	{"index", IndexCmd},
	{"insert", InsertCmd},
	{"itemcget", ItemcgetCmd},
	{"itemconfigure", ItemconfigureCmd},
	{"nearest", NearestCmd},
	{"scan", ScanCmd},
	{"see", ZqListboxSeeCmd},
	{"selection", ZqListboxSelectionCmd},
	{"size", SizeCmd},
	{"xview", ZqListboxXviewCmd},
	{"yview", ZqListboxYviewCmd},
	{nullptr, nullptr},
};

int ZqListboxWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<ZqListbox *>(clientData), interp, objc, objv,
	    subcommands);
}

/* ---- Creation and lifecycle -------------------------------------------------------------- */

void ZqListboxCmdDeleted(void *clientData)
{
    // Deleting the command destroys the window, and destroying the window deletes the command. The
    // loop is broken from both sides: widgetCmd is cleared here so that ZqListboxDestroyed does
    // not delete the command again, and ZQ_LISTBOX_DELETED, which that function sets first, keeps
    // this one from destroying the window twice.
    auto *listPtr = static_cast<ZqListbox *>(clientData);
    ZqRecordCommandGone gone(listPtr);
    listPtr->widgetCmd = nullptr;
    if (!(listPtr->flags & ZQ_LISTBOX_DELETED)) {
	Zq_DestroyWindow(listPtr->win);
    }
}

const Zq_ClassProcs listboxClass = {sizeof(Zq_ClassProcs), ZqListboxWorldChanged, nullptr,
	nullptr};

// StructureNotifyMask brings size changes and the destruction of the window, ExposureMask the
// parts to draw again, and FocusChangeMask the gain and loss of the keyboard focus.
constexpr long kListboxEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;

/* Null, with the error, when the window went while its command was made. */
ZqListbox *NewListbox(Tcl_Interp *interp, Zq_Window *win)
{
    auto *listPtr = static_cast<ZqListbox *>(Tcl_Alloc(sizeof(ZqListbox)));
    // Zero is a valid start for most fields: no list, no GCs, nothing selected, no flags.
    // ZqListboxFree tests several of these for null before it releases them.
    std::memset(listPtr, 0, sizeof(ZqListbox));
    listPtr->win = win;
    listPtr->display = Zq_Display(win);
    listPtr->interp = interp;
    listPtr->optionTable = ZqThreadOptionTable<optionSpecs>(interp);
    listPtr->itemAttrOptionTable = ZqThreadOptionTable<itemAttrSpecs>(interp);
    listPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win,
	    ZqListboxWidgetCmd, listPtr, ZqListboxCmdDeleted);
    // At this point the record owns nothing else, so freeing its memory is enough. The hash tables
    // are made only after this test.
    if (listPtr->widgetCmd == nullptr) {
	Tcl_Free(listPtr);
	return nullptr;
    }
    listPtr->selection = static_cast<Tcl_HashTable *>(Tcl_Alloc(sizeof(Tcl_HashTable)));
    Tcl_InitHashTable(listPtr->selection, TCL_ONE_WORD_KEYS);
    listPtr->itemAttrTable = static_cast<Tcl_HashTable *>(Tcl_Alloc(sizeof(Tcl_HashTable)));
    Tcl_InitHashTable(listPtr->itemAttrTable, TCL_ONE_WORD_KEYS);
    // These start at 1 rather than 0, so there is a usable line count and scroll unit before the
    // geometry has been computed for the first time.
    listPtr->fullLines = 1;
    listPtr->xScrollUnit = 1;
    listPtr->state = ZQ_LISTBOX_NORMAL;
    // Matched by the Tcl_Release in ZqListboxFree, which may run after the window was destroyed
    // but still passes it to the calls that free the options.
    Tcl_Preserve(win);
    return listPtr;
}

} // namespace

/* ---- Entry points shared with the view half ------------------------------------------------ */

int ZqListboxPixels(const ZqListbox *listPtr, Tcl_Obj *value)
{
    int pixels = 0;
    // No interpreter is passed, so a distance that cannot be converted gives 0 and leaves no
    // message behind.
    if (value == nullptr || listPtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, listPtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

void ZqListboxEventuallyRedraw(ZqListbox *listPtr)
{
    // Many changes in a row lead to one redraw: the flag stays set while the idle call is waiting.
    // ZqListboxDestroyed relies on the same flag to know that there is a call to cancel.
    if (listPtr->flags & (ZQ_LISTBOX_REDRAW_PENDING | ZQ_LISTBOX_DELETED)) {
	return;
    }
    if (listPtr->win && Zq_IsMapped(listPtr->win)) {
	listPtr->flags |= ZQ_LISTBOX_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqDisplayListbox, listPtr);
    }
}

bool ZqListboxExports(const ZqListbox *listPtr)
{
    // In a safe interpreter the selection is not exported, whatever -exportselection says.
    return listPtr->exportSelection && !Tcl_IsSafe(listPtr->interp);
}

int ZqListboxParseIndex(Tcl_Interp *interp, ZqListbox *listPtr, Tcl_Obj *indexObj,
	bool endIsSize, int *indexPtr)
{
    Tcl_WideInt index;
    // Numbers and "end" are tried first, and results are cut to the range -1..nElements. In a list
    // of 10, index -3 gives -1 and 25 gives 10. Callers that need an existing item have to check
    // or clamp further.
    if (ZqGetIntForIndex(indexObj, listPtr->nElements - 1, endIsSize ? 1 : 0, &index)
	    == TCL_OK) {
	*indexPtr = index < 0 ? -1 : static_cast<int>(std::min<Tcl_WideInt>(index, listPtr->nElements));
	return TCL_OK;
    }
    Tcl_Size length;
    const char *text = Tcl_GetStringFromObj(indexObj, &length);
    int y;
    // The words need two characters because both begin with "a". The "@x,y" form uses just the y,
    // which ZqListboxNearest turns into an item.
    if (IsAbbrev(text, length, "active", 2)) {
	*indexPtr = listPtr->active;
    } else if (IsAbbrev(text, length, "anchor", 2)) {
	*indexPtr = listPtr->selectAnchor;
    } else if (ParseAtIndex(text, &y)) {
	*indexPtr = ZqListboxNearest(listPtr, y);
    } else {
	ZqSetError(interp, {"ZQ", "VALUE", "LISTBOX_INDEX"},
		"bad listbox index \"%s\": must be active, anchor, end, @x,y, or an index",
		text);
	return TCL_ERROR;
    }
    return TCL_OK;
}

void ZqListboxFree(void *memPtr)
{
    auto *listPtr = static_cast<ZqListbox *>(memPtr);
    // The trace goes before the options are freed below, since those include the variable's name,
    // and before the record it points to.
    if (listPtr->listVarName) {
	RemoveTrace(listPtr);
    }
    if (listPtr->listObj) {
	Tcl_DecrRefCount(listPtr->listObj);
    }
    if (listPtr->selectionText) {
	Tcl_DecrRefCount(listPtr->selectionText);
    }
    Tcl_DeleteHashTable(listPtr->selection);
    Tcl_Free(listPtr->selection);
    Tcl_HashSearch search;
    // The records are freed without deleting their entries, because Tcl_DeleteHashTable drops all
    // entries afterwards. It does not free the values, so this loop has to come first.
    for (Tcl_HashEntry *entry = Tcl_FirstHashEntry(listPtr->itemAttrTable, &search); entry;
	    entry = Tcl_NextHashEntry(&search)) {
	auto *attrs = static_cast<ZqListboxItemAttrs *>(Tcl_GetHashValue(entry));
	Zq_FreeConfigOptions(attrs, listPtr->itemAttrOptionTable, listPtr->win);
	Tcl_Free(attrs);
    }
    Tcl_DeleteHashTable(listPtr->itemAttrTable);
    Tcl_Free(listPtr->itemAttrTable);
    if (listPtr->textGC) {
	Zq_FreeGC(listPtr->display, listPtr->textGC);
    }
    if (listPtr->selTextGC) {
	Zq_FreeGC(listPtr->display, listPtr->selTextGC);
    }
    if (listPtr->gray != None) {
	Zq_FreeBitmap(listPtr->display, listPtr->gray);
    }
    // The record's own options are freed after everything else that needs the display or window,
    // then the window is released, and the memory goes last.
    Zq_FreeConfigOptions(listPtr, listPtr->optionTable, listPtr->win);
    Tcl_Release(listPtr->win);
    listPtr->win = nullptr;
    Tcl_Free(listPtr);
}

void ZqListboxDestroyed(ZqListbox *listPtr)
{
    // Set before anything else, because deleting the command below calls ZqListboxCmdDeleted,
    // which tests this flag. Code further up the stack that ran a script sees it too and stops
    // using the widget.
    listPtr->flags |= ZQ_LISTBOX_DELETED;
    if (listPtr->widgetCmd) {
	// widgetCmd is cleared before the deletion, so nothing called from it finds a command that is
	// already on its way out.
	Tcl_Command cmd = listPtr->widgetCmd;
	listPtr->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(listPtr->interp, cmd);
    }
    if (listPtr->setGrid) {
	Zq_UnsetGrid(listPtr->win);
    }
    // A waiting idle call holds a bare pointer to the record and would draw after it was freed.
    if (listPtr->flags & ZQ_LISTBOX_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqDisplayListbox, listPtr);
    }
    // The memory is not released directly, since callers such as ZqListboxCmd may still hold the
    // record through ZqPreserved and read its flags.
    ZqEventuallyFreeRecord(listPtr, ZqListboxFree);
}

extern "C" int ZqListboxCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, "Listbox");
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqListbox *listPtr = NewListbox(interp, win);
    if (listPtr == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &listboxClass, listPtr);
    // The handler is in place before the options are applied, so a destruction during
    // configuration is noticed and sets the flag that is tested at the end.
    Zq_CreateEventHandler(win, kListboxEventMask, ZqListboxEventProc, listPtr);
    Zq_CreateSelHandler(win, XA_PRIMARY, XA_STRING, ZqListboxSelectionHandler, listPtr,
	    XA_STRING);
    /* The list variable's traces may destroy the widget while it is configured. */
    ZqPreserved keepWin(win), keep(listPtr);
    int code = Zq_InitOptions(interp, listPtr, listPtr->optionTable, win);
    if (code == TCL_OK) {
	// The first two words are the command and the path name; the rest are option pairs.
	// ZqConfigureListbox also makes the first items list, so it has to run even when no options
	// were given.
	code = ZqConfigureListbox(interp, listPtr, objc - 2, objv + 2);
    }
    // The flag is still readable here because keep holds the record. It tells a widget that was
    // configured from one that a variable trace destroyed in the meantime.
    return ZqNewWidgetResult(interp, code, win, !(listPtr->flags & ZQ_LISTBOX_DELETED), objv[1]);
}
