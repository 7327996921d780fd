/*
 * treeview_columns.cc --
 *
 *	Treeview columns: finding a column by display index, name or data
 *	index, the `column` and `heading` subcommands, and `drag` and `drop`,
 *	which move a column's right edge.
 */

#include "treeview.h"
#include "package.h"
#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/value_objs.h"

#include <algorithm>
#include <cstdio>

// Turns a column argument into a column record, configures that record and moves its right edge.
// Subcommands that take a column resolve it with FindColumn, which handles display indexes itself
// and passes other text on to the lookup by name and data index. Option changes stay revocable
// through the saved options until the command accepts them. Dragging changes widths and tv->slack,
// the width not given to a column, and can be repeated; dropping clears that slack and applies the
// minimum widths again.
TreeviewColumn *GetColumnIn(Tcl_Interp *interp, const TreeviewColumnSet &set, Tcl_Obj *objPtr)
{
    const char *text = Tcl_GetString(objPtr);
    // Names are tried before numbers, so a column named "1" is found by that name even when data
    // index 1 is another column.
    if (Tcl_HashEntry *entry = Tcl_FindHashEntry(set.names, text)) {
	return static_cast<TreeviewColumn *>(Tcl_GetHashValue(entry));
    }
    Tcl_WideInt index;
    // Empty text is refused here whatever the index parser makes of it.
    if (ZqGetIntForIndex(objPtr, set.count, 0, &index) != TCL_OK || *text == '\0') {
	ZqSetError(interp, {"ZQS", "TREE", "COLUMN"}, "Invalid column index \"%s\"", text);
	return nullptr;
    }
    // With three columns, 0 to 2 pass; -1 and 3 parse as numbers but fail here, with their own
    // error code.
    if (index < 0 || index >= set.count) {
	ZqSetError(interp, {"ZQS", "TREE", "COLBOUND"}, "Column index \"%s\" out of bounds",
		text);
	return nullptr;
    }
    return &set.columns[index];
}

TreeviewColumn *GetColumn(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr)
{
    return GetColumnIn(interp, {tv->columns, tv->nColumns, &tv->columnNames}, objPtr);
}

/* "#n" is a display index (#0 always the tree column); anything else goes to GetColumn. */
TreeviewColumn *FindColumn(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr)
{
    const char *text = Tcl_GetString(objPtr);
    long long index;
    if (std::sscanf(text, "#%lld", &index) == 1) {
	// Display indexes count the tree column even while it is hidden: with three display columns,
	// #0 to #2 are accepted.
	if (index < 0 || index >= tv->nDisplayColumns) {
	    ZqSetError(interp, {"ZQS", "TREE", "COLUMN"}, "Column %s out of range", text);
	    return nullptr;
	}
	return tv->displayColumns[index];
    }
    return GetColumn(interp, tv, objPtr);
}

Tcl_WideInt TreeviewShownIndex(TreeviewWidget *tv, TreeviewColumn *column)
{
    // Starting at the first shown column makes a hidden tree column report -1, although FindColumn
    // accepts "#0" for it.
    for (Tcl_WideInt i = TreeviewStartIndex(tv); i < tv->nDisplayColumns; i++) {
	if (tv->displayColumns[i] == column) {
	    return i;
	}
    }
    return -1;
}

namespace {

/* Lists, reads or sets options of one column record through the given table. */
int ColumnOptions(Tcl_Interp *interp, TreeviewWidget *tv, TreeviewColumn *column,
	const Zq_OptionSpec *specs, Zq_OptionTable *table, Tcl_Size objc,
	Tcl_Obj *const objv[], int *maskPtr, Zq_SavedOptions *saved, bool *setPtr)
{
    *setPtr = false;
    // The command, the subcommand and the column make up three words, so three means no option was
    // named and four means one option is read.
    if (objc == 3) {
	return Zqs_EnumerateOptions(interp, column, specs, table, tv->core.win);
    }
    if (objc == 4) {
	return Zqs_GetOptionValue(interp, column, objv[3], table, tv->core.win);
    }
    *setPtr = true;
    return Zq_SetOptions(interp, column, table, objc - 3, objv + 3, tv->core.win, saved,
	    maskPtr);
}

} // namespace

TREEVIEW_COMMAND(TreeviewColumnCommand)
{
    auto *tv = static_cast<TreeviewWidget *>(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "column ?-option? ?value? ?-option value ...?");
	return TCL_ERROR;
    }
    TreeviewColumn *column = FindColumn(interp, tv, objv[2]);
    if (column == nullptr) {
	return TCL_ERROR;
    }
    Zq_SavedOptions saved;
    int mask = 0;
    bool set;
    int code = ColumnOptions(interp, tv, column, treeviewColumnOptionSpecs,
	    tv->columnOptionTable, objc, objv, &mask, &saved, &set);
    // A query has already left its result in the interpreter and has no saved values to settle, so
    // it returns here as a failure does.
    if (code != TCL_OK || !set) {
	return code;
    }
    // The new values are already in the record when the mask is known, so the old ones must go
    // back before the error is reported.
    if (mask & 1) {
	Zq_RestoreSavedOptions(&saved);
	ZqSetError(interp, {"ZQS", "TREE", "READONLY"}, "Attempt to change read-only option");
	return TCL_ERROR;
    }
    if (mask & 4) {
	Zqs_RelayoutWidget(&tv->core);
    }
    Zqs_RedisplayWidget(&tv->core);
    Zq_FreeSavedOptions(&saved);
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewHeadingCommand)
{
    auto *tv = static_cast<TreeviewWidget *>(clientData);
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "column ?-option? ?value? ?-option value ...?");
	return TCL_ERROR;
    }
    TreeviewColumn *column = FindColumn(interp, tv, objv[2]);
    if (column == nullptr) {
	return TCL_ERROR;
    }
    Zq_SavedOptions saved;
    int mask = 0;
    bool set;
    int code = ColumnOptions(interp, tv, column, treeviewHeadingOptionSpecs,
	    tv->headingOptionTable, objc, objv, &mask, &saved, &set);
    if (code != TCL_OK || !set) {
	return code;
    }
    // The given state is a change, not a replacement: bits it does not mention keep their value.
    // With "selected" set, a spec that turns selected off and alternate on leaves just alternate.
    if ((mask & 0x400) && column->headingStateObj) {
	Zqs_StateSpec spec;
	if (Zqs_GetStateSpecFromObj(interp, column->headingStateObj, &spec) != TCL_OK) {
	    // The bad spec is already stored as the option value, so it is rolled back; headingState
	    // has not been touched yet.
	    Zq_RestoreSavedOptions(&saved);
	    return TCL_ERROR;
	}
	column->headingState = (column->headingState & ~spec.offbits) | spec.onbits;
	// The record then holds the full resulting state, so reading the option back shows that rather
	// than the last change. The new object is referenced before the old reference is dropped.
	Tcl_Obj *newState = Zqs_NewStateSpecObj(column->headingState, 0);
	Tcl_IncrRefCount(newState);
	Tcl_DecrRefCount(column->headingStateObj);
	column->headingStateObj = newState;
    }
    Zqs_RedisplayWidget(&tv->core);
    Zq_FreeSavedOptions(&saved);
    return TCL_OK;
}

namespace {

/* The right edge of a shown column, or false when it is not shown. */
bool ColumnRightEdge(TreeviewWidget *tv, TreeviewColumn *column, long long *edgePtr)
{
    long long x0 = tv->treeArea.x - tv->xscroll.first;
    for (Tcl_WideInt i = TreeviewStartIndex(tv); i < tv->nDisplayColumns; i++) {
	x0 += tv->displayColumns[i]->width;
	// Title columns do not scroll, so the offset is added back for them. With the area at 0, an
	// offset of 50 and widths 100 and 80, the second edge is at 130, or at 180 if both are title
	// columns.
	if (tv->displayColumns[i] == column) {
	    *edgePtr = i < tv->titleColumns ? x0 + tv->xscroll.first : x0;
	    return true;
	}
    }
    return false;
}

/* Gives s to the stretchable columns after display index i, nearest first; returns the rest. */
long long SpreadRight(TreeviewWidget *tv, Tcl_WideInt i, long long s)
{
    for (Tcl_WideInt j = i + 1; j < tv->nDisplayColumns && s != 0; j++) {
	TreeviewColumn *c = tv->displayColumns[j];
	if (c->stretch) {
	    s = TreeviewResizeColumn(c, s);
	}
    }
    return s;
}

} // namespace

TREEVIEW_COMMAND(TreeviewDragCommand)
{
    auto *tv = static_cast<TreeviewWidget *>(clientData);
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "column xposition");
	return TCL_ERROR;
    }
    TreeviewColumn *column = FindColumn(interp, tv, objv[2]);
    int x;
    if (column == nullptr || Tcl_GetIntFromObj(interp, objv[3], &x) != TCL_OK) {
	return TCL_ERROR;
    }
    long long edge;
    if (!ColumnRightEdge(tv, column, &edge)) {
	ZqSetError(interp, {"ZQS", "TREE", "COLUMN_INVISIBLE"}, "column %s is not displayed",
		Tcl_GetString(objv[2]));
	return TCL_ERROR;
    }
    Tcl_WideInt index = TreeviewShownIndex(tv, column);
    long long delta = x - edge;
    // r is the part the column could not take. At width 100 with minimum 20, a delta of -90 stops
    // at 20 and leaves -10 for the stretchable columns to the left, nearest first.
    long long r = TreeviewResizeColumn(column, delta);
    for (Tcl_WideInt j = index - 1; j >= TreeviewStartIndex(tv) && r != 0; j--) {
	TreeviewColumn *c = tv->displayColumns[j];
	if (c->stretch) {
	    r = TreeviewResizeColumn(c, r);
	}
    }
    // r - delta is the space freed to the left of the edge, negative when it was used up. With
    // slack 50 and a delta of 30 fully taken, s is 20 and the columns to the right keep their
    // widths.
    long long s = tv->slack + r - delta;
    // Once the slack would change sign it is used up, and the columns to the right take the whole
    // of s. With slack 0 and a delta of 30, they shrink by 30; what they cannot give becomes the
    // new slack.
    if ((tv->slack >= 0 && s < 0) || (tv->slack <= 0 && s > 0)) {
	tv->slack = 0;
	tv->slack = ZqClampToInt(SpreadRight(tv, index, s));
    } else {
	tv->slack = ZqClampToInt(s);
    }
    Zqs_RedisplayWidget(&tv->core);
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewDropCommand)
{
    auto *tv = static_cast<TreeviewWidget *>(clientData);
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "drop");
	return TCL_ERROR;
    }
    // The target is the columns' own total, so there is no space to share out; the call matters
    // for columns narrower than their minimum, which are widened at the cost of others.
    int width = TreeviewColumnWidths(tv);
    tv->slack = 0;
    DistributeSlack(tv, width);
    Zqs_RedisplayWidget(&tv->core);
    return TCL_OK;
}
