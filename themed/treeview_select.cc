/*
 * treeview_select.cc --
 *
 *	Treeview selection and cell selection, focus, the item and cell under
 *	the pointer with the dispatch of events to tag bindings, and the view:
 *	bbox, see, identify, current, xview and yview.
 *
 *	Sections: geometry queries; bbox, see, views; identify and current;
 *	focus; item selection; cell selection; events.
 */

#include "treeview.h"
#include "layout.h"
#include "package.h"
#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Every command here receives the widget record as its untyped client data, and this is the single
// cast the commands go through.
TreeviewWidget *Tv(void *clientData)
{
    return static_cast<TreeviewWidget *>(clientData);
}

// Four pixels scaled to the screen and rounded, so a scaling of 1.5 gives 6. IdentifyColumn and
// the separator tests share this value: a pointer just right of a column's edge must still belong
// to that column for the edge to be recognised.
int Tolerance(TreeviewWidget *tv)
{
    return static_cast<int>(std::lround(4 * ZqGetScreenScaling(tv->core.win)));
}

// Never below 1, because IdentifyRow divides by the result and TreeviewBoundingBox multiplies by
// it.
int RowHeight(TreeviewWidget *tv)
{
    return std::max(1, tv->rowHeight);
}

} // namespace

/* ---- Geometry queries ---------------------------------------------------------------------- */

void TreeviewUpdateLayout(TreeviewWidget *tv)
{
    // Both scroll handles are brought up to date before anything reads xscroll or yscroll. The
    // renumbering is tested afterwards, so the row positions are current as well when this
    // returns.
    Zqs_UpdateScrollInfo(tv->xscrollHandle);
    Zqs_UpdateScrollInfo(tv->yscrollHandle);
    if (tv->renumber) {
	UpdateRowPositions(tv);
    }
}

// Computes the rectangle of a whole item, or of one cell when column is given, in window
// coordinates. It returns 0 and leaves boxPtr unwritten when the item is detached or off screen,
// or the column is not shown, so callers must test the result before they use the box.
int TreeviewBoundingBox(TreeviewWidget *tv, TreeviewItem *item, TreeviewColumn *column,
	Zqs_Box *boxPtr)
{
    TreeviewUpdateLayout(tv);
    if (!TreeviewIsAttached(tv, item) || !TreeviewItemOnScreen(tv, item)) {
	return 0;
    }
    // Title rows stay put, while other rows move up by the scroll offset. With titleRows 1 and
    // yscroll.first 5, the item at rowPos 6 lands on screen row 1; with treeArea.y 20 and a row
    // height of 20 its y is 40. IdentifyRow does the reverse, and the two must agree.
    long long row = item->rowPos >= tv->titleRows ? item->rowPos - tv->yscroll.first
						  : item->rowPos;
    // The horizontal sums are kept in long long and clamped only when stored, so large offsets and
    // many wide columns do not overflow an int on the way.
    long long xfirst = tv->xscroll.first;
    Zqs_Box box;
    box.y = ZqClampToInt(tv->treeArea.y + row * RowHeight(tv));
    box.height = ZqSatMul(RowHeight(tv), item->height);
    if (column == nullptr) {
	box.x = ZqClampToInt(tv->treeArea.x - xfirst);
	box.width = TreeviewColumnWidths(tv);
	*boxPtr = box;
	return 1;
    }
    // A negative index means the column is not among the shown ones, so there is no cell to
    // measure.
    Tcl_WideInt index = TreeviewShownIndex(tv, column);
    if (index < 0) {
	return 0;
    }
    // Title columns are measured from the fixed left edge and the others from the scrolled one.
    // The widths of the shown columns before this one are then added in both cases.
    long long x = index < tv->titleColumns ? tv->treeArea.x : tv->treeArea.x - xfirst;
    for (Tcl_WideInt i = TreeviewStartIndex(tv); i < index; i++) {
	x += tv->displayColumns[i]->width;
    }
    box.x = ZqClampToInt(x);
    box.width = column->width;
    // Only the tree column is indented. An item at depth 1 gets no shift; at depth 3 with an
    // indent of 20 the shift is 40, so a cell at x 10 with width 200 becomes x 50 with width 160.
    // The right edge stays where it was.
    if (column == &tv->column0) {
	long long shift = static_cast<long long>(tv->indent) * std::max(0, item->depth - 1);
	box.x = ZqClampToInt(box.x + shift);
	box.width = ZqClampToInt(box.width - shift);
    }
    *boxPtr = box;
    return 1;
}

namespace {

/* The display index of the column at x, or -1; the column's left edge goes to x0Ptr. */
Tcl_WideInt IdentifyColumn(TreeviewWidget *tv, int x, long long *x0Ptr)
{
    int t = Tolerance(tv);
    Tcl_WideInt start = TreeviewStartIndex(tv);
    // The scroll offset is subtracted once, on reaching the first column that scrolls. Title
    // columns come earlier in the loop, so where a scrolled column slides beneath one, the title
    // column wins.
    Tcl_WideInt scrollFrom = std::max(start, tv->titleColumns);
    long long x0 = tv->treeArea.x;
    for (Tcl_WideInt i = start; i < tv->nDisplayColumns; i++) {
	if (i == scrollFrom) {
	    x0 -= tv->xscroll.first;
	}
	int w = tv->displayColumns[i]->width;
	// The right edge is stretched by the tolerance and the first match wins. With two columns of
	// width 100 starting at 0 and a tolerance of 4, x 103 still gives the first column and x 105
	// the second. That lets a separator be grabbed from either side.
	if (x0 <= x && x <= x0 + w + t) {
	    if (x0Ptr) {
		*x0Ptr = x0;
	    }
	    return i;
	}
	x0 += w;
    }
    // x0Ptr is not written on this path, so callers look at the column index before they use the
    // edge.
    return -1;
}

/* The shown item at y, or null. The numbering is brought up to date first:
 * a binding may have deleted items since the last one. */
TreeviewItem *IdentifyRow(TreeviewWidget *tv, int y)
{
    if (tv->renumber) {
	UpdateRowPositions(tv);
    }
    if (y < tv->treeArea.y) {
	return nullptr;
    }
    // Screen rows below the titles are turned into row positions by adding the scroll offset: with
    // titleRows 1 and yscroll.first 5, screen row 0 stays 0 and screen row 1 becomes 6.
    long long row = (y - tv->treeArea.y) / RowHeight(tv);
    if (row >= tv->titleRows) {
	row += tv->yscroll.first;
    }
    // Binary search for the number of shown items that start at or before the row. It needs
    // shownItems sorted by rowPos, which is why stale numbering is refreshed at the top of the
    // function.
    Tcl_Size lo = 0, hi = tv->nShown;
    while (lo < hi) {
	Tcl_Size mid = lo + (hi - lo) / 2;
	if (tv->shownItems[mid]->rowPos <= row) {
	    lo = mid + 1;
	} else {
	    hi = mid;
	}
    }
    // No item starts at or before the row. This also covers an empty tree, where nShown is 0.
    if (lo == 0) {
	return nullptr;
    }
    TreeviewItem *item = tv->shownItems[lo - 1];
    // The item found may end before the row, so its height is checked. With items at rows 0, 1 and
    // 4, the second being 3 rows high, row 3 leaves lo at 2, picks the item at 1, and 3 < 1 + 3
    // accepts it.
    return row < static_cast<long long>(item->rowPos) + item->height ? item : nullptr;
}

// Values index regionNames, so the two must keep the same order.
enum Region {
    REGION_NOTHING,
    REGION_HEADING,
    REGION_SEPARATOR,
    REGION_TREE,
    REGION_CELL
};
const char *const regionNames[] = {"nothing", "heading", "separator", "tree", "cell"};

// Classifies a point for "identify region". The heading is tested first and needs a column; in the
// tree area it is the row that must exist.
Region IdentifyRegion(TreeviewWidget *tv, int x, int y)
{
    long long x0 = 0;
    Tcl_WideInt column = IdentifyColumn(tv, x, &x0);
    if (Zqs_BoxContains(tv->headingArea, x, y)) {
	if (column < 0) {
	    return REGION_NOTHING;
	}
	// The pointer is on a separator when it lies within the tolerance of the column's right edge,
	// on either side. For an edge at 100 and a tolerance of 4, that is x from 96 to 104.
	long long edge = x0 + tv->displayColumns[column]->width;
	return std::llabs(edge - x) <= Tolerance(tv) ? REGION_SEPARATOR : REGION_HEADING;
    }
    if (Zqs_BoxContains(tv->treeArea, x, y)) {
	if (IdentifyRow(tv, y) == nullptr) {
	    return REGION_NOTHING;
	}
	// Column 0 is the tree column. A point on a row but in no column has index -1 and is reported
	// as tree too, so IdentifyComponent checks the column separately before it looks for an
	// element.
	return column <= 0 ? REGION_TREE : REGION_CELL;
    }
    return REGION_NOTHING;
}

// Names a column by its position among the display columns, so index 0 gives "#0". The name
// follows the position and not the column's own id.
Tcl_Obj *DisplayColumnName(Tcl_WideInt index)
{
    return Tcl_ObjPrintf("#%lld", static_cast<long long>(index));
}

// Returns a new list with no references yet; the caller passes it on to an owner such as the
// interpreter result or another list.
Tcl_Obj *Pair(Tcl_Obj *a, Tcl_Obj *b)
{
    Tcl_Obj *pair[2] = {a, b};
    return Tcl_NewListObj(2, pair);
}

/* The element of the item's tree or data cell layout at x, y, or null. */
const char *IdentifyElement(TreeviewWidget *tv, TreeviewItem *item, Tcl_WideInt column,
	int x, int y)
{
    TreeviewColumn *col = tv->displayColumns[column];
    Zqs_Box box;
    if (!TreeviewBoundingBox(tv, item, col, &box)) {
	return nullptr;
    }
    TreeviewDisplayOptions rec;
    Zqs_State state = ItemDrawState(tv, item);
    // The general options are filled in first and the text and image of this cell are laid over
    // them. In the other order the cell's own values could be overwritten.
    PrepareDisplayOptions(tv, item, &rec, &state);
    // One layout serves all tree cells and another all data cells, so it has to be bound to this
    // item's values and placed in this cell's box before a hit test means anything.
    Zqs_Layout *layout = col == &tv->column0 ? tv->itemLayout : tv->cellLayout;
    if (col == &tv->column0) {
	rec.textObj = item->textObj;
	// The image is replaced only when the item has its own; otherwise whatever
	// PrepareDisplayOptions left in rec stays. Data cells take no image at all.
	if (item->imageObj) {
	    rec.imageObj = item->imageObj;
	}
    } else {
	rec.textObj = TreeviewItemValue(item, col->dataIndex);
	rec.imageObj = nullptr;
    }
    Zqs_RebindSublayout(layout, &rec);
    Zqs_PlaceLayout(layout, state, box);
    Zqs_LayoutNode *node = Zqs_IdentifyNode(layout, x, y);
    return node ? Zqs_LayoutNodeName(node) : nullptr;
}

// Answers the form of identify that names a component. Where nothing is found the result is left
// empty and the code is still TCL_OK, so a script tells a miss by the empty string; only region
// always yields a word.
int IdentifyComponent(TreeviewWidget *tv, Tcl_Interp *interp, int component, int x, int y)
{
    // The order must match the components table in TreeviewIdentifyCommand, whose index arrives
    // here as component. C_CELL has no case of its own and is handled by the default branch.
    enum {
	C_REGION,
	C_ITEM,
	C_COLUMN,
	C_ROW,
	C_ELEMENT,
	C_CELL
    };
    Tcl_WideInt column = IdentifyColumn(tv, x, nullptr);
    TreeviewItem *item = IdentifyRow(tv, y);
    switch (component) {
    case C_REGION:
	Tcl_SetObjResult(interp, Tcl_NewStringObj(regionNames[IdentifyRegion(tv, x, y)], -1));
	break;
    case C_ITEM:
    case C_ROW:
	if (item) {
	    Tcl_SetObjResult(interp, TreeviewItemId(item));
	}
	break;
    case C_COLUMN:
	if (column >= 0) {
	    Tcl_SetObjResult(interp, DisplayColumnName(column));
	}
	break;
    case C_ELEMENT: {
	Region region = IdentifyRegion(tv, x, y);
	// The region is checked as well as the item and column, because IdentifyRow and IdentifyColumn
	// look at one coordinate each and do not confirm that the point is inside the tree area.
	if (item && column >= 0 && (region == REGION_TREE || region == REGION_CELL)) {
	    if (const char *name = IdentifyElement(tv, item, column, x, y)) {
		Tcl_SetObjResult(interp, Tcl_NewStringObj(name, -1));
	    }
	}
	break;
    }
    default:
	if (item && column >= 0) {
	    Tcl_SetObjResult(interp, Pair(TreeviewItemId(item), DisplayColumnName(column)));
	}
	break;
    }
    return TCL_OK;
}

/* The two-argument form: {heading #n}, {separator #n}, {cell item #n}, {item item element},
 * {row item} or {nothing}. */
Tcl_Obj *IdentifyAll(TreeviewWidget *tv, int x, int y)
{
    long long x0 = 0;
    Tcl_WideInt column = IdentifyColumn(tv, x, &x0);
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    auto add = [&](Tcl_Obj *obj) { Tcl_ListObjAppendElement(nullptr, list, obj); };
    if (column >= 0 && Zqs_BoxContains(tv->headingArea, x, y)) {
	long long edge = x0 + tv->displayColumns[column]->width;
	bool separator = std::llabs(edge - x) <= Tolerance(tv);
	add(Tcl_NewStringObj(separator ? "separator" : "heading", -1));
	add(DisplayColumnName(column));
	return list;
    }
    // Rows are looked up only inside the tree area. With no row, or a row but no column, control
    // falls through to "nothing".
    TreeviewItem *item = Zqs_BoxContains(tv->treeArea, x, y) ? IdentifyRow(tv, y) : nullptr;
    if (item && column > 0) {
	add(Tcl_NewStringObj("cell", -1));
	add(TreeviewItemId(item));
	add(DisplayColumnName(column));
	return list;
    }
    if (item && column == 0) {
	// In the tree column the answer depends on whether an element lies under the point: {item id
	// element} if so, {row id} if not.
	const char *element = IdentifyElement(tv, item, 0, x, y);
	add(Tcl_NewStringObj(element ? "item" : "row", -1));
	add(TreeviewItemId(item));
	if (element) {
	    add(Tcl_NewStringObj(element, -1));
	}
	return list;
    }
    add(Tcl_NewStringObj("nothing", -1));
    return list;
}

} // namespace

/* ---- bbox, see, views ------------------------------------------------------------------------ */

TREEVIEW_COMMAND(TreeviewBBoxCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?column?");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    TreeviewColumn *column = nullptr;
    // The column is looked up only when it was given and the item was found, so the first failure
    // is the one reported.
    if (item == nullptr || (objc == 4 && !(column = FindColumn(interp, tv, objv[3])))) {
	return TCL_ERROR;
    }
    Zqs_Box box;
    // An item that is not visible is no error: the result just stays empty.
    if (TreeviewBoundingBox(tv, item, column, &box)) {
	Tcl_SetObjResult(interp, Zqs_NewBoxObj(box));
    }
    return TCL_OK;
}

// Opens every closed ancestor of the item, then scrolls the least that brings its rows and, if
// given, its column into view. A detached item is accepted and changes nothing.
TREEVIEW_COMMAND(TreeviewSeeCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "item ?column?");
	return TCL_ERROR;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    TreeviewColumn *column = nullptr;
    if (item == nullptr || (objc == 4 && !(column = FindColumn(interp, tv, objv[3])))) {
	return TCL_ERROR;
    }
    if (!TreeviewIsAttached(tv, item)) {
	return TCL_OK;
    }
    // The walk runs to the top of the tree, since one closed ancestor at any level keeps the item
    // hidden. Each opening also marks the shape as changed, so the row positions read below must
    // be renumbered first.
    for (TreeviewItem *up = item->parent; up; up = up->parent) {
	if (!(up->state & ZQS_STATE_OPEN)) {
	    TreeviewSetOpen(up, true, Tcl_NewBooleanObj(1));
	    TreeviewShapeChanged(tv);
	}
    }
    if (tv->renumber) {
	UpdateRowPositions(tv);
    }
    TreeviewUpdateLayout(tv);
    if (item->rowPos >= tv->titleRows) {
	// d is the item's first row counted from the top of the scrolling part and v the number of
	// scrolling rows that fit. With titleRows 1, visibleRows 11 and rowPos 16, d is 15 and v is
	// 10.
	Tcl_WideInt d = item->rowPos - tv->titleRows;
	Tcl_WideInt v = tv->visibleRows - tv->titleRows;
	// The item ends below the view, so its last row becomes the last visible one. Following the
	// numbers above with height 1 and yscroll.first 0, the view moves to 15 + 1 - 10 = 6 and shows
	// rows 6 to 15.
	if (tv->yscroll.first + v <= d + item->height - 1) {
	    Zqs_ScrollTo(tv->yscrollHandle, d + item->height - v, 1);
	}
	// This test comes second so that the top row wins when the item is taller than the view, where
	// both ends cannot be shown.
	if (tv->yscroll.first > d || item->height > v) {
	    Zqs_ScrollTo(tv->yscrollHandle, d, 1);
	}
    }
    Tcl_WideInt index = column ? TreeviewShownIndex(tv, column) : -1;
    if (index >= 0) {
	// Starting at minus the title width makes s an offset within the scrolling columns. With a
	// title column of 80 and then columns of 100, the third column gets -80 + 80 + 100 = 100,
	// while the title column gets -80 and is skipped because it never scrolls.
	long long s = -static_cast<long long>(tv->titleWidth);
	for (Tcl_WideInt i = TreeviewStartIndex(tv); i < index; i++) {
	    s += tv->displayColumns[i]->width;
	}
	if (s >= 0 && (s < tv->xscroll.first || s + column->width > tv->xscroll.last)) {
	    Zqs_ScrollTo(tv->xscrollHandle, s, 1);
	}
    }
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewXViewCommand)
{
    return Zqs_ScrollviewCommand(interp, objc, objv, Tv(clientData)->xscrollHandle);
}

TREEVIEW_COMMAND(TreeviewYViewCommand)
{
    return Zqs_ScrollviewCommand(interp, objc, objv, Tv(clientData)->yscrollHandle);
}

/* ---- identify and current ------------------------------------------------------------------ */

TREEVIEW_COMMAND(TreeviewIdentifyCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 4 && objc != 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "command x y");
	return TCL_ERROR;
    }
    // Static because Tcl caches the table's address in the looked-up object, so the table has to
    // outlive the call. TCL_EXACT below refuses abbreviations.
    static const char *const components[] = {
	    "region", "item", "column", "row", "element", "cell", nullptr};
    int component = -1;
    if (objc == 5 && Tcl_GetIndexFromObjStruct(interp, objv[2], components, sizeof(char *), "command", TCL_EXACT, &component) != TCL_OK) {
	return TCL_ERROR;
    }
    int x, y;
    // The coordinates are the last two arguments in both forms, so they are counted from the end.
    if (Zq_GetPixelsFromObj(interp, tv->core.win, objv[objc - 2], &x) != TCL_OK
	    || Zq_GetPixelsFromObj(interp, tv->core.win, objv[objc - 1], &y) != TCL_OK) {
	return TCL_ERROR;
    }
    // The layout is refreshed before any hit test, because the scroll offsets and row positions
    // may be stale from earlier commands.
    TreeviewUpdateLayout(tv);
    if (objc == 4) {
	Tcl_SetObjResult(interp, IdentifyAll(tv, x, y));
	return TCL_OK;
    }
    return IdentifyComponent(tv, interp, component, x, y);
}

TREEVIEW_COMMAND(TreeviewCurrentCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, "");
	return TCL_ERROR;
    }
    TreeviewItem *item = tv->current;
    if (item == nullptr || item == tv->root) {
	return TCL_OK;
    }
    // -1 stands for a pointer on a row but in no column, which gives the item alone. Any other
    // index is checked again, as the set of display columns may have shrunk since the pointer last
    // moved; an index out of range gives an empty result.
    if (tv->currentColumn == -1) {
	Tcl_SetObjResult(interp, TreeviewItemId(item));
    } else if (tv->currentColumn >= 0 && tv->currentColumn < tv->nDisplayColumns) {
	Tcl_SetObjResult(interp, Pair(TreeviewItemId(item), tv->displayColumns[tv->currentColumn]->idObj));
    }
    return TCL_OK;
}

/* ---- Focus ---------------------------------------------------------------------------------- */

namespace {

/* Moves the focus; sends <<TreeviewFocus>> when the item or column changed. */
void SetFocus(TreeviewWidget *tv, TreeviewItem *item, TreeviewColumn *column)
{
    TreeviewItem *oldItem = tv->focus;
    TreeviewColumn *oldColumn = tv->focusColumn;
    // The old item's flag is cleared before the new one is set, so focusing the same item again
    // leaves the flag on.
    if (oldItem) {
	oldItem->state &= ~ZQS_STATE_FOCUS;
    }
    // The root cannot hold the focus; passing it, or null, clears the focus.
    if (item == nullptr || item == tv->root) {
	item = nullptr;
	column = nullptr;
    }
    tv->focus = item;
    tv->focusColumn = column;
    // The item's focus state marks focus on the whole item only. With a focused cell the item
    // keeps the flag off and focusColumn tells the cell.
    if (item && column == nullptr) {
	item->state |= ZQS_STATE_FOCUS;
    }
    Zqs_RedisplayWidget(&tv->core);
    if (item == oldItem && column == oldColumn) {
	return;
    }
    // The event carries the item id, an {item column} pair for a cell, or no data when the focus
    // was cleared.
    Tcl_Obj *data = nullptr;
    if (item) {
	data = column ? Pair(TreeviewItemId(item), column->idObj) : TreeviewItemId(item);
    }
    TreeviewSendEvent(tv, "TreeviewFocus", data);
}

void DetachedFocusError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQS", "TREE", "ITEM", "DETACHED"}, "detached item");
}

} // namespace

TREEVIEW_COMMAND(TreeviewFocusCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?item?");
	return TCL_ERROR;
    }
    if (objc == 2) {
	// Item focus and cell focus share one slot, told apart by focusColumn. While a cell has the
	// focus this command reports nothing, and TreeviewCellFocusCommand does the opposite.
	if (tv->focus && tv->focusColumn == nullptr) {
	    Tcl_SetObjResult(interp, TreeviewItemId(tv->focus));
	}
	return TCL_OK;
    }
    TreeviewItem *item = TreeviewFindItem(interp, tv, objv[2]);
    if (item == nullptr) {
	return TCL_ERROR;
    }
    if (!TreeviewIsAttached(tv, item)) {
	DetachedFocusError(interp);
	return TCL_ERROR;
    }
    SetFocus(tv, item, nullptr);
    return TCL_OK;
}

TREEVIEW_COMMAND(TreeviewCellFocusCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?cell?");
	return TCL_ERROR;
    }
    if (objc == 2) {
	if (tv->focus && tv->focusColumn) {
	    Tcl_SetObjResult(interp, Pair(TreeviewItemId(tv->focus), tv->focusColumn->idObj));
	}
	return TCL_OK;
    }
    Tcl_Size length;
    if (Tcl_ListObjLength(interp, objv[2], &length) != TCL_OK) {
	return TCL_ERROR;
    }
    // An empty list is the way to clear the focus, so it is handled before the argument is parsed
    // as a cell.
    if (length == 0) {
	SetFocus(tv, nullptr, nullptr);
	return TCL_OK;
    }
    TreeviewCell cell;
    if (GetCellFromObj(interp, tv, objv[2], 0, nullptr, &cell) != TCL_OK) {
	return TCL_ERROR;
    }
    // The root is let past the attachment check because SetFocus turns it into no focus.
    if (cell.item != tv->root && !TreeviewIsAttached(tv, cell.item)) {
	DetachedFocusError(interp);
	return TCL_ERROR;
    }
    SetFocus(tv, cell.item, cell.column);
    return TCL_OK;
}

/* ---- Item selection ------------------------------------------------------------------------ */

namespace {

// Values index selectOps, so both keep the same order. The item and cell selection commands share
// them.
enum SelectOp {
    SEL_ADD,
    SEL_ANCHOR,
    SEL_HAS,
    SEL_INCLUDES,
    SEL_PRESENT,
    SEL_REMOVE,
    SEL_SET,
    SEL_SIZE,
    SEL_TOGGLE
};
const char *const selectOps[] = {
	"add", "anchor", "has", "includes", "present", "remove", "set", "size", "toggle", nullptr};

void RootSelectError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQS", "TREE", "ROOT", "ITEM"}, "cannot select root item");
}

/* The items an add, remove, set or toggle applies to, or false with an error. */
bool SelectionTargets(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Size objc,
	Tcl_Obj *const objv[], std::vector<TreeviewItem *> &items)
{
    if (objc == 4) {
	TreeviewItem **list = GetItemListFromObj(interp, tv, objv[3]);
	if (list == nullptr) {
	    return false;
	}
	for (TreeviewItem **it = list; *it; it++) {
	    items.push_back(*it);
	}
	Tcl_Free(list);
	// The whole list is checked before anything is selected, so a root among the items leaves the
	// selection as it was.
	for (TreeviewItem *item : items) {
	    if (item == tv->root) {
		RootSelectError(interp);
		return false;
	    }
	}
	return true;
    }
    int hidden = 1, deep = 1;
    // Whatever stands between the operation and the last two arguments is a walk option; without
    // any, hidden and nested items are included.
    for (Tcl_Size i = 3; i < objc - 2; i++) {
	if (TreeviewWalkOption(interp, objv[i], &hidden, &deep) != TCL_OK) {
	    return false;
	}
    }
    TreeviewItem *first = TreeviewFindItem(interp, tv, objv[objc - 2]);
    TreeviewItem *last = first ? TreeviewFindItem(interp, tv, objv[objc - 1]) : nullptr;
    if (last == nullptr) {
	return false;
    }
    if (first == tv->root || last == tv->root) {
	RootSelectError(interp);
	return false;
    }
    // itemPos is only meaningful after numbering, and the swap below depends on it to let the two
    // ends be given in either order.
    if (tv->renumber) {
	UpdateRowPositions(tv);
    }
    if (first->itemPos > last->itemPos) {
	std::swap(first, last);
    }
    Tcl_Obj *ids = GetBetweenList(interp, tv, first, last, hidden, deep);
    // The reference is held so that the decrement after conversion frees the temporary list. The
    // array that comes back is separate, ends in a null pointer and is released with Tcl_Free.
    Tcl_IncrRefCount(ids);
    TreeviewItem **list = GetItemListFromObj(interp, tv, ids);
    Tcl_DecrRefCount(ids);
    if (list == nullptr) {
	return false;
    }
    for (TreeviewItem **it = list; *it; it++) {
	items.push_back(*it);
    }
    Tcl_Free(list);
    return true;
}

// Walks the whole tree and tells whether anything had been selected, so that setting an empty
// selection over an empty one sends no event.
bool ClearAllSelected(TreeviewWidget *tv)
{
    bool changed = false;
    for (TreeviewItem *item = tv->root; item; item = TreeviewNextInSubtree(tv->root, item)) {
	changed |= (item->state & ZQS_STATE_SELECTED) != 0;
	item->state &= ~ZQS_STATE_SELECTED;
    }
    return changed;
}

int ChangeSelection(TreeviewWidget *tv, Tcl_Interp *interp, int op, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // Four arguments mean one item list, five mean first and last, and six or seven add one or two
    // walk options.
    if (objc < 4 || objc > 7) {
	Tcl_WrongNumArgs(interp, 2, objv, "?items?|?options first last?");
	return TCL_ERROR;
    }
    // The targets are resolved in full before any state changes, so an error leaves the selection
    // untouched.
    std::vector<TreeviewItem *> items;
    if (!SelectionTargets(interp, tv, objc, objv, items)) {
	return TCL_ERROR;
    }
    // A set or toggle with at least one item always counts as a change, even if set picks exactly
    // the items already selected. Add and remove count only when an item's state really flips.
    bool changed = (op == SEL_SET || op == SEL_TOGGLE) && !items.empty();
    if (op == SEL_SET) {
	changed |= ClearAllSelected(tv);
    }
    for (TreeviewItem *item : items) {
	// Read after ClearAllSelected has run, so a set marks each of its items afresh. Duplicates do
	// no harm to add, set or remove, but an item listed twice in a toggle ends up as it started.
	bool selected = item->state & ZQS_STATE_SELECTED;
	if ((op == SEL_ADD || op == SEL_SET) && !selected) {
	    item->state |= ZQS_STATE_SELECTED;
	    changed = true;
	} else if (op == SEL_REMOVE && selected) {
	    item->state &= ~ZQS_STATE_SELECTED;
	    changed = true;
	} else if (op == SEL_TOGGLE) {
	    item->state ^= ZQS_STATE_SELECTED;
	}
    }
    if (changed) {
	TreeviewSendEvent(tv, "TreeviewSelect", nullptr);
	Zqs_RedisplayWidget(&tv->core);
    }
    return TCL_OK;
}

// Stores the anchor used by both selection commands. A null column makes it an item anchor, and
// the root or null clears it. The widget owns one reference to anchorColumn.
void SetAnchor(TreeviewWidget *tv, TreeviewItem *item, Tcl_Obj *column)
{
    if (item == tv->root) {
	item = nullptr;
	column = nullptr;
    }
    // The new column is referenced before the old one is released, because both may be the same
    // object, which would otherwise be freed while still needed.
    if (column) {
	Tcl_IncrRefCount(column);
    }
    if (tv->anchorColumn) {
	Tcl_DecrRefCount(tv->anchorColumn);
    }
    tv->anchor = item;
    tv->anchorColumn = item ? column : nullptr;
    if (!item && column) {
	Tcl_DecrRefCount(column);
    }
}

} // namespace

TREEVIEW_COMMAND(TreeviewSelectionCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc == 2) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	// Starts at the root's first child, so the root is never listed, and the ids come out in tree
	// order.
	for (TreeviewItem *item = tv->root->children; item;
		item = TreeviewNextInSubtree(tv->root, item)) {
	    if (item->state & ZQS_STATE_SELECTED) {
		Tcl_ListObjAppendElement(nullptr, list, TreeviewItemId(item));
	    }
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    int op;
    // Flags of 0 allow unique abbreviations: "ad" finds add, while "a" is ambiguous with anchor.
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], selectOps, sizeof(char *), "operation", 0,
		&op)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    switch (op) {
    case SEL_ANCHOR: {
	if (objc == 3) {
	    if (tv->anchor) {
		Tcl_SetObjResult(interp, TreeviewItemId(tv->anchor));
	    }
	    return TCL_OK;
	}
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "?item?");
	    return TCL_ERROR;
	}
	TreeviewItem *item = TreeviewFindItem(interp, tv, objv[3]);
	if (item == nullptr) {
	    return TCL_ERROR;
	}
	// Passing no column drops the column of an earlier cell anchor, so afterwards the cell
	// selection's anchor reads as empty.
	SetAnchor(tv, item, nullptr);
	return TCL_OK;
    }
    case SEL_HAS:
    case SEL_INCLUDES: {
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "items");
	    return TCL_ERROR;
	}
	TreeviewItem **list = GetItemListFromObj(interp, tv, objv[3]);
	if (list == nullptr) {
	    return TCL_ERROR;
	}
	// An empty list answers false, not true for want of a counterexample. The loop stops at the
	// first unselected item.
	bool all = list[0] != nullptr;
	for (TreeviewItem **it = list; *it && all; it++) {
	    all = ((*it)->state & ZQS_STATE_SELECTED) != 0;
	}
	Tcl_Free(list);
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(all));
	return TCL_OK;
    }
    case SEL_PRESENT:
    case SEL_SIZE: {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 3, objv, "");
	    return TCL_ERROR;
	}
	Tcl_WideInt count = 0;
	for (TreeviewItem *item = tv->root->children; item;
		item = TreeviewNextInSubtree(tv->root, item)) {
	    count += (item->state & ZQS_STATE_SELECTED) != 0;
	}
	Tcl_SetObjResult(interp, op == SEL_SIZE ? Tcl_NewWideIntObj(count) : Tcl_NewBooleanObj(count > 0));
	return TCL_OK;
    }
    // The remaining operations are add, remove, set and toggle, the ones that change the
    // selection.
    default:
	return ChangeSelection(tv, interp, op, objc, objv);
    }
}

/* ---- Cell selection ------------------------------------------------------------------------ */

namespace {

/* Position of the column's id in the item's cell list, or -1. */
Tcl_Size FindCellId(TreeviewItem *item, TreeviewColumn *column)
{
    Tcl_Size n = 0;
    Tcl_Obj **ids = nullptr;
    if (!item->selObj || Tcl_ListObjGetElements(nullptr, item->selObj, &n, &ids) != TCL_OK) {
	return -1;
    }
    // Ids are compared as strings. That works because ChangeCellSelection stores the column's own
    // idObj.
    const char *id = Tcl_GetString(column->idObj);
    for (Tcl_Size i = 0; i < n; i++) {
	if (std::strcmp(Tcl_GetString(ids[i]), id) == 0) {
	    return i;
	}
    }
    return -1;
}

// Adds or removes one column id in the item's list and returns whether the list changed. Toggle
// becomes an add or a remove depending on whether the id is there already, so the same column is
// not stored twice.
bool ChangeCellSelection(TreeviewItem *item, TreeviewColumn *column, int op)
{
    Tcl_Size at = FindCellId(item, column);
    bool add = (op == SEL_ADD || op == SEL_SET || op == SEL_TOGGLE) && at < 0;
    bool remove = (op == SEL_REMOVE || op == SEL_TOGGLE) && at >= 0;
    if (!add && !remove) {
	return false;
    }
    // Only an add can get here without a list, since a remove needs an id that was found.
    if (item->selObj == nullptr) {
	item->selObj = Tcl_NewListObj(0, nullptr);
	// Tcl forbids changing a shared list in place, so a shared one is replaced by a private copy.
	// The copy has the same order, so the position found above stays valid.
	Tcl_IncrRefCount(item->selObj);
    } else if (Tcl_IsShared(item->selObj)) {
	Tcl_Obj *copy = Tcl_DuplicateObj(item->selObj);
	Tcl_IncrRefCount(copy);
	Tcl_DecrRefCount(item->selObj);
	item->selObj = copy;
    }
    if (add) {
	Tcl_ListObjAppendElement(nullptr, item->selObj, column->idObj);
    } else {
	Tcl_ListObjReplace(nullptr, item->selObj, at, 1, 0, nullptr);
    }
    Tcl_Size length = 0;
    Tcl_ListObjLength(nullptr, item->selObj, &length);
    // An emptied list is dropped, so a non-null selObj means that cells are selected.
    // DropAllCellSelections relies on this to report a change.
    if (length == 0) {
	Tcl_DecrRefCount(item->selObj);
	item->selObj = nullptr;
    }
    return true;
}

// Resolves each stored id to its column and compares the columns, where FindCellId compares the id
// strings.
bool CellSelected(TreeviewWidget *tv, const TreeviewCell &cell)
{
    Tcl_Size n = 0;
    Tcl_Obj **ids = nullptr;
    if (!cell.item->selObj
	    || Tcl_ListObjGetElements(nullptr, cell.item->selObj, &n, &ids) != TCL_OK) {
	return false;
    }
    for (Tcl_Size i = 0; i < n; i++) {
	if (FindColumn(nullptr, tv, ids[i]) == cell.column) {
	    return true;
	}
    }
    return false;
}

/* Each cell of a list, parsed one by one (a list of two is first tried as one cell). */
template <typename Fn>
int ForEachCell(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *listObj, Fn fn)
{
    Tcl_Size objc;
    Tcl_Obj **objv;
    if (Tcl_ListObjGetElements(interp, listObj, &objc, &objv) != TCL_OK) {
	return TCL_ERROR;
    }
    TreeviewCell cell;
    // {a b} may be one cell or a list of two cells. It is tried as a cell without an interpreter,
    // so that a failed try leaves no error message behind before the elements are parsed one by
    // one.
    if (objc == 2 && GetCellFromObj(nullptr, tv, listObj, 0, nullptr, &cell) == TCL_OK) {
	fn(cell);
	return TCL_OK;
    }
    for (Tcl_Size i = 0; i < objc; i++) {
	if (GetCellFromObj(interp, tv, objv[i], 0, nullptr, &cell) != TCL_OK) {
	    return TCL_ERROR;
	}
	// fn runs as soon as a cell is parsed, so cells ahead of a bad one have been handled by the
	// time the error is returned.
	fn(cell);
    }
    return TCL_OK;
}

bool DropAllCellSelections(TreeviewWidget *tv)
{
    bool changed = false;
    for (TreeviewItem *item = tv->root; item; item = TreeviewNextInSubtree(tv->root, item)) {
	if (item->selObj) {
	    Tcl_DecrRefCount(item->selObj);
	    item->selObj = nullptr;
	    changed = true;
	}
    }
    return changed;
}

// Applies op to a rectangle of cells: the items between the two corners, crossed with the display
// columns between them. Arguments are parsed and the items collected before the first change.
int ChangeCellRange(TreeviewWidget *tv, Tcl_Interp *interp, int op, Tcl_Size objc,
	Tcl_Obj *const objv[], bool *changedPtr)
{
    int hidden = 1, deep = 1;
    for (Tcl_Size i = 3; i < objc - 2; i++) {
	if (TreeviewWalkOption(interp, objv[i], &hidden, &deep) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    TreeviewCell first, last;
    Tcl_WideInt c1, c2;
    if (GetCellFromObj(interp, tv, objv[objc - 2], 1, &c1, &first) != TCL_OK
	    || GetCellFromObj(interp, tv, objv[objc - 1], 1, &c2, &last) != TCL_OK) {
	return TCL_ERROR;
    }
    if (first.item == tv->root || last.item == tv->root) {
	RootSelectError(interp);
	return TCL_ERROR;
    }
    // The corners may be given in either order: columns 3 and 1 become the range 1 to 3, both ends
    // included.
    if (c1 > c2) {
	std::swap(c1, c2);
    }
    Tcl_Obj *ids = GetBetweenList(interp, tv, first.item, last.item, hidden, deep);
    Tcl_IncrRefCount(ids);
    TreeviewItem **items = GetItemListFromObj(interp, tv, ids);
    Tcl_DecrRefCount(ids);
    if (items == nullptr) {
	return TCL_ERROR;
    }
    // For a set, the old cells go only now, after every check has passed. What was dropped counts
    // as a change even if the same cells are then selected again.
    if (op == SEL_SET) {
	*changedPtr |= DropAllCellSelections(tv);
    }
    for (TreeviewItem **it = items; *it; it++) {
	for (Tcl_WideInt c = c1; c <= c2; c++) {
	    *changedPtr |= ChangeCellSelection(*it, tv->displayColumns[c], op);
	}
    }
    Tcl_Free(items);
    return TCL_OK;
}

int ChangeCells(TreeviewWidget *tv, Tcl_Interp *interp, int op, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 4 || objc > 7) {
	Tcl_WrongNumArgs(interp, 2, objv, "?cells?|?options first last?");
	return TCL_ERROR;
    }
    bool changed = false;
    int code;
    if (objc == 4) {
	if (op == SEL_SET) {
	    changed |= DropAllCellSelections(tv);
	}
	code = ForEachCell(interp, tv, objv[3], [&](const TreeviewCell &cell) {
	    changed |= ChangeCellSelection(cell.item, cell.column, op);
	});
    } else {
	code = ChangeCellRange(tv, interp, op, objc, objv, &changed);
    }
    // The event is sent even when code holds an error, because cells before the bad one may have
    // changed already; the error still reaches the caller.
    if (changed) {
	TreeviewSendEvent(tv, "TreeviewSelect", nullptr);
	Zqs_RedisplayWidget(&tv->core);
    }
    return code;
}

Tcl_WideInt CountCells(TreeviewItem *item)
{
    Tcl_Size n = 0;
    if (item->selObj) {
	Tcl_ListObjLength(nullptr, item->selObj, &n);
    }
    return n;
}

} // namespace

TREEVIEW_COMMAND(TreeviewCellSelectionCommand)
{
    TreeviewWidget *tv = Tv(clientData);
    if (objc == 2) {
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	for (TreeviewItem *item = tv->root->children; item;
		item = TreeviewNextInSubtree(tv->root, item)) {
	    Tcl_Size n = 0;
	    Tcl_Obj **ids = nullptr;
	    // An item without a list leaves n at 0 and adds no pairs.
	    if (item->selObj) {
		Tcl_ListObjGetElements(nullptr, item->selObj, &n, &ids);
	    }
	    for (Tcl_Size i = 0; i < n; i++) {
		Tcl_ListObjAppendElement(nullptr, list, Pair(TreeviewItemId(item), ids[i]));
	    }
	}
	Tcl_SetObjResult(interp, list);
	return TCL_OK;
    }
    int op;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], selectOps, sizeof(char *), "operation", 0,
		&op)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    switch (op) {
    case SEL_ANCHOR: {
	if (objc == 3) {
	    // Needs a column as well: an anchor set through the item selection has none and reads as
	    // empty here.
	    if (tv->anchor && tv->anchorColumn) {
		Tcl_SetObjResult(interp, Pair(TreeviewItemId(tv->anchor), tv->anchorColumn));
	    }
	    return TCL_OK;
	}
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "?cell?");
	    return TCL_ERROR;
	}
	Tcl_Size length;
	if (Tcl_ListObjLength(interp, objv[3], &length) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (length == 0) {
	    SetAnchor(tv, nullptr, nullptr);
	    return TCL_OK;
	}
	TreeviewCell cell;
	if (GetCellFromObj(interp, tv, objv[3], 0, nullptr, &cell) != TCL_OK) {
	    return TCL_ERROR;
	}
	// The column is kept as given in the cell argument, and SetAnchor takes its own reference to
	// it.
	SetAnchor(tv, cell.item, cell.colObj);
	return TCL_OK;
    }
    case SEL_HAS:
    case SEL_INCLUDES: {
	if (objc != 4) {
	    Tcl_WrongNumArgs(interp, 3, objv, "cells");
	    return TCL_ERROR;
	}
	// any guards against an empty list, which would otherwise count as all selected.
	bool all = true, any = false;
	if (ForEachCell(interp, tv, objv[3], [&](const TreeviewCell &cell) {
		any = true;
		all = all && CellSelected(tv, cell);
	    }) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(all && any));
	return TCL_OK;
    }
    case SEL_PRESENT:
    case SEL_SIZE: {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 3, objv, "");
	    return TCL_ERROR;
	}
	Tcl_WideInt count = 0;
	for (TreeviewItem *item = tv->root->children; item;
		item = TreeviewNextInSubtree(tv->root, item)) {
	    count += CountCells(item);
	}
	Tcl_SetObjResult(interp, op == SEL_SIZE ? Tcl_NewWideIntObj(count) : Tcl_NewBooleanObj(count > 0));
	return TCL_OK;
    }
    default:
	return ChangeCells(tv, interp, op, objc, objv);
    }
}

/* ---- Events ---------------------------------------------------------------------------------- */

namespace {

/* Runs the bindings of the item's tags and its cell's tags for the event. */
void DispatchTagBindings(TreeviewWidget *tv, XEvent *eventPtr, TreeviewItem *item,
	TreeviewColumn *column)
{
    // Callers pass a null item freely, for instance when the pointer is over no row or nothing has
    // the focus.
    if (item == nullptr || tv->core.win == nullptr) {
	return;
    }
    Zqs_TagSet *set = Zqs_GetTagSetFromObj(nullptr, tv->tagTable, item->tagsObj);
    // If the item's tags give no set, an empty one is made, so the cell's tags can still be added
    // to it.
    if (set == nullptr) {
	set = Zqs_GetTagSetFromObj(nullptr, tv->tagTable, nullptr);
    }
    if (column) {
	// Cell tag sets are stored one slot after the data index, so index 0 is in slot 1. The array
	// may be shorter than the number of columns, hence the bound check before the slot is read.
	Tcl_WideInt index = column->dataIndex + 1;
	if (index < item->nCellTagSets && item->cellTagSets[index]) {
	    Zqs_TagSetAddSet(set, item->cellTagSets[index]);
	}
    }
    if (set->nTags > 0) {
	// A binding may destroy the widget, so its memory is held until the call returns. The item is
	// not read after the scripts run, because they may have deleted it.
	Tcl_Preserve(tv);
	Zq_BindEvent(tv->bindingTable, eventPtr, tv->core.win, set->nTags,
		reinterpret_cast<void **>(set->tags));
	Tcl_Release(tv);
    }
    Zqs_FreeTagSet(set);
}

TreeviewColumn *DisplayColumn(TreeviewWidget *tv, Tcl_WideInt index)
{
    return index >= 0 && index < tv->nDisplayColumns ? tv->displayColumns[index] : nullptr;
}

// Asked after scripts have run, before the widget is used again. It reads tv, so the caller must
// hold a Tcl_Preserve across the scripts.
bool Destroyed(TreeviewWidget *tv)
{
    return (tv->core.flags & ZQS_WIDGET_DESTROYED) || tv->core.win == nullptr;
}

/* Sends a copy of the event as a crossing of the given type. */
void DispatchCrossing(TreeviewWidget *tv, const XEvent *eventPtr, int type, TreeviewItem *item,
	Tcl_WideInt column)
{
    // Works on a copy, because the original event is still needed for its type and coordinates.
    XEvent crossing = *eventPtr;
    crossing.type = type;
    crossing.xcrossing.detail = 0;
    DispatchTagBindings(tv, &crossing, item, DisplayColumn(tv, column));
}

/* Moves the hover to the item and column at the pointer (none for a leave event). */
void TrackHover(TreeviewWidget *tv, XEvent *eventPtr)
{
    int type = eventPtr->type;
    TreeviewItem *item = nullptr;
    Tcl_WideInt column = -1;
    // A leave event keeps the null item and column -1, which clears the hover.
    if (type != LeaveNotify) {
	int x = type == MotionNotify ? eventPtr->xmotion.x : eventPtr->xbutton.x;
	int y = type == MotionNotify ? eventPtr->xmotion.y : eventPtr->xbutton.y;
	if (type == EnterNotify) {
	    x = eventPtr->xcrossing.x;
	    y = eventPtr->xcrossing.y;
	}
	item = IdentifyRow(tv, y);
	column = IdentifyColumn(tv, x, nullptr);
    }
    // The column counts too, so moving between two cells of one item is also a crossing.
    if (item == tv->current && column == tv->currentColumn) {
	return;
    }
    // Crossings are made up only for motion and button release. Real enter and leave events have
    // already been sent to the tags by TreeviewEventProc, and a button press moves the hover
    // without any.
    bool crossing = type == ButtonRelease || type == MotionNotify;
    if (crossing && tv->current) {
	DispatchCrossing(tv, eventPtr, LeaveNotify, tv->current, tv->currentColumn);
	if (Destroyed(tv)) {
	    return;
	}
	if (type != LeaveNotify) {
	    // The leave binding may have deleted the item found earlier, so the row is looked up again
	    // instead of using a pointer that may be dead.
	    item = IdentifyRow(tv, type == MotionNotify ? eventPtr->xmotion.y : eventPtr->xbutton.y);
	}
    }
    if (tv->current) {
	tv->current->state &= ~ZQS_STATE_ACTIVE;
    }
    // The new hover is recorded before the enter binding runs, so a script asking for the current
    // item there gets the one just entered.
    tv->current = item;
    tv->currentColumn = column;
    if (item) {
	item->state |= ZQS_STATE_ACTIVE;
    }
    Zqs_RedisplayWidget(&tv->core);
    if (crossing && item) {
	DispatchCrossing(tv, eventPtr, EnterNotify, item, column);
    }
}

} // namespace

void TreeviewEventProc(void *clientData, XEvent *eventPtr)
{
    auto *tv = static_cast<TreeviewWidget *>(clientData);
    if (Destroyed(tv) || tv->root == nullptr) {
	return;
    }
    if (tv->renumber && tv->core.layout) {
	UpdateRowPositions(tv);
    }
    TreeviewItem *item = nullptr;
    TreeviewColumn *column = nullptr;
    switch (eventPtr->type) {
    case KeyPress:
    case KeyRelease:
    case ZqVirtualEvent:
	// Key and virtual events have no useful pointer position and go to the focused item or cell.
	// Nothing touches the widget afterwards, so the hold inside DispatchTagBindings is enough.
	DispatchTagBindings(tv, eventPtr, tv->focus, tv->focusColumn);
	return;
    case ButtonPress:
    case ButtonRelease:
	item = IdentifyRow(tv, eventPtr->xbutton.y);
	column = DisplayColumn(tv, IdentifyColumn(tv, eventPtr->xbutton.x, nullptr));
	break;
    case MotionNotify:
	item = IdentifyRow(tv, eventPtr->xmotion.y);
	column = DisplayColumn(tv, IdentifyColumn(tv, eventPtr->xmotion.x, nullptr));
	break;
    case EnterNotify:
	item = IdentifyRow(tv, eventPtr->xcrossing.y);
	column = DisplayColumn(tv, IdentifyColumn(tv, eventPtr->xcrossing.x, nullptr));
	break;
    case LeaveNotify:
	// The pointer is already outside, so the leave goes to the item last hovered. This must come
	// before TrackHover, which clears it.
	item = tv->current;
	column = DisplayColumn(tv, tv->currentColumn);
	break;
    default:
	return;
    }
    // Held over both steps, since the bindings may destroy the widget and Destroyed still has to
    // read it. The event's own bindings run first, then the hover moves and any made-up crossings
    // follow.
    Tcl_Preserve(tv);
    DispatchTagBindings(tv, eventPtr, item, column);
    if (!Destroyed(tv)) {
	TrackHover(tv, eventPtr);
    }
    Tcl_Release(tv);
}
