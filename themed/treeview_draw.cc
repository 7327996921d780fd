/*
 * treeview_draw.cc --
 *
 *	Treeview geometry and drawing: requested size, areas and scroll
 *	ranges, width distribution over the columns, headings, rows, cells and
 *	separators (only the rows on screen are visited), and the elements the
 *	treeview registers.
 *
 *	Sections: column widths; size and layout; display options; rows and
 *	cells; headings and separators; display; elements.
 */

#include "treeview.h"
#include "element.h"
#include "glyphs.h"
#include "layout.h"
#include "theme.h"
#include "../core/int_limits.h"
#include "../core/widget_utils.h"
#include "../core/x_limits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

/* ---- Column widths ------------------------------------------------------------------ */

int TreeviewStartIndex(TreeviewWidget *tv)
{
    // Display index 0 is kept for the tree column even when it is hidden, so loops over the shown
    // columns start here and indexes keep their meaning in both modes.
    return (tv->showFlags & TREEVIEW_SHOW_TREE) ? 0 : 1;
}

namespace {

/*
 * The sum of the shown columns' widths, which may pass the int range;
 * refreshes the title columns' width on the way.
 */
long long ShownWidthSum(TreeviewWidget *tv)
{
    long long width = 0;
    // This stays 0 when titleColumns lies before the start index, a value the loop does not meet.
    tv->titleWidth = 0;
    for (Tcl_WideInt i = TreeviewStartIndex(tv); i < tv->nDisplayColumns; i++) {
	if (i == tv->titleColumns) {
	    tv->titleWidth = ZqClampToInt(width);
	}
	width += tv->displayColumns[i]->width;
    }
    // Here the loop ends before reaching titleColumns, so the whole width belongs to title
    // columns.
    if (tv->titleColumns >= tv->nDisplayColumns) {
	tv->titleWidth = ZqClampToInt(width);
    }
    return width;
}

// Division rounding down for a positive b, where C++ rounds toward zero. -7 / 3 gives -3, which
// leaves a remainder of 2 instead of -1, so DistributeSlack can count the remainder in columns.
long long FloorDiv(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

} // namespace

// Changes the width by delta as far as the minimum and the int range allow, and returns the part
// not applied. Width 50 with minimum 20 and delta -40 becomes 20 and returns -10. A column below
// its minimum grows even for delta 0 and returns a negative rest, so callers must carry the result
// on.
long long TreeviewResizeColumn(TreeviewColumn *column, long long delta)
{
    long long oldWidth = column->width;
    column->width = ZqClampToInt(
	    std::max(oldWidth + delta, static_cast<long long>(column->minWidth)));
    return delta - (column->width - oldWidth);
}

// Also brings titleWidth up to date, which the layout and drawing code relies on after changing or
// reading widths.
int TreeviewColumnWidths(TreeviewWidget *tv)
{
    return ZqClampToInt(ShownWidthSum(tv));
}

/*
 * Shares the difference between the available width and the columns'
 * widths among the stretchable columns, or keeps it as slack (see the
 * header of the file for the rules in words).
 */
void DistributeSlack(TreeviewWidget *tv, int n)
{
    int start = TreeviewStartIndex(tv);
    long long sum = ShownWidthSum(tv);
    long long delta = n - sum;
    int s = tv->slack;
    // Columns change when the difference has the opposite sign to the slack, or when there was no
    // slack. Otherwise the difference is simply kept as slack: with slack 30 and a difference of
    // 50, the slack becomes 50 and no space is shared out.
    if ((delta < 0 && s >= 0) || (delta > 0 && s <= 0)) {
	tv->slack = 0;
    } else {
	tv->slack = ZqClampToInt(delta);
	delta = 0;
    }
    int k = 0;
    for (Tcl_WideInt i = start; i < tv->nDisplayColumns; i++) {
	k += tv->displayColumns[i]->stretch != 0;
    }
    if (k > 0) {
	// Whole shares for k columns plus r leftover pixels, 0 <= r < k. Shrinking by 7 over 3 columns
	// gives q = -3 and r = 2, so the shares are -2, -2 and -3.
	long long q = FloorDiv(delta, k);
	long long r = delta - q * k;
	long long c = sum;
	for (Tcl_WideInt i = start; i < tv->nDisplayColumns; i++) {
	    TreeviewColumn *col = tv->displayColumns[i];
	    if (!col->stretch) {
		continue;
	    }
	    // k successive values of c hit each remainder once, so exactly r columns get the extra
	    // pixel. Starting from the current sum varies which ones do. For sum 200, delta 5 and k 3,
	    // c runs 201, 202, 203 and the shares are 2, 2 and 1.
	    c++;
	    long long share = (c % k < r) ? q + 1 : q;
	    // Only what the column really took is subtracted, so a share cut short by a minimum width
	    // remains in delta.
	    delta -= share - TreeviewResizeColumn(col, share);
	}
    }
    // The rest is pushed through the stretchable columns from the right, each taking as much as it
    // can before the next is asked.
    for (Tcl_WideInt i = tv->nDisplayColumns - 1; i >= start && delta != 0; i--) {
	TreeviewColumn *col = tv->displayColumns[i];
	if (col->stretch) {
	    delta = TreeviewResizeColumn(col, delta);
	}
    }
    // What no column could take is added to the slack, so it is not lost for the next resize.
    tv->slack = ZqClampToInt(tv->slack + delta);
}

/* ---- Size and layout --------------------------------------------------------------------- */

int TreeviewSizeProc(void *record, int *widthPtr, int *heightPtr)
{
    auto *tv = static_cast<TreeviewWidget *>(record);
    int padWidth = 0, padHeight = 0;
    Zqs_LayoutSize(tv->core.layout, tv->core.state, &padWidth, &padHeight);
    int rows = 0;
    // A plain integer is a number of rows. Another value is read as a screen distance and turned
    // into whole rows: 105 pixels at row height 20 make 5.
    if (Tcl_GetIntFromObj(nullptr, tv->heightObj, &rows) != TCL_OK) {
	int pixels = 0;
	Zq_GetPixelsFromObj(nullptr, tv->core.win, tv->heightObj, &pixels);
	rows = pixels / std::max(1, tv->rowHeight);
    }
    // Bounding the rows first, and multiplying as long long below, keeps the height from
    // overflowing before it is cut to the window size range.
    rows = std::clamp(rows, 0, 32767);
    long long width = padWidth + static_cast<long long>(TreeviewColumnWidths(tv));
    long long height = static_cast<long long>(rows) * std::max(1, tv->rowHeight) + padHeight;
    if (tv->showFlags & TREEVIEW_SHOW_HEADINGS) {
	height += tv->headingHeight;
    }
    *widthPtr = static_cast<int>(std::clamp(width, 1LL, 32767LL));
    *heightPtr = static_cast<int>(std::clamp(height, 1LL, 32767LL));
    return 1;
}

void TreeviewLayoutProc(void *record)
{
    auto *tv = static_cast<TreeviewWidget *>(record);
    Zq_Window *win = tv->core.win;
    Zqs_PlaceLayout(tv->core.layout, tv->core.state,
	    Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win)));
    // The steps from here depend on their order: widths need the area, the horizontal range needs
    // the widths, the row count needs the area without headings, and the vertical range needs
    // numbered rows.
    tv->treeArea = Zqs_ClientRegion(tv->core.layout, "treearea");
    DistributeSlack(tv, tv->treeArea.width);
    int widths = TreeviewColumnWidths(tv);
    Tcl_WideInt xfirst = tv->xscroll.first;
    // Title columns stay in place, so they count neither in the window nor in the total. An area
    // of 300, widths of 500 and a title width of 100 give a window of 200 out of 400.
    Zqs_ScrollbarUpdate(tv->xscrollHandle, xfirst, xfirst + tv->treeArea.width - tv->titleWidth,
	    static_cast<Tcl_WideInt>(widths) - tv->titleWidth);
    if (tv->showFlags & TREEVIEW_SHOW_HEADINGS) {
	// Packing cuts the heading strip off the top of treeArea, so from here on treeArea covers the
	// rows alone.
	tv->headingArea = Zqs_PackBox(&tv->treeArea, 1, tv->headingHeight, ZQS_PACK_TOP);
    } else {
	tv->headingArea = Zqs_MakeBox(0, 0, 0, 0);
    }
    // Only whole rows count here; TreeviewItemOnScreen allows for a partly visible one at the
    // bottom.
    tv->visibleRows = tv->treeArea.height / std::max(1, tv->rowHeight);
    // The root must count as open. Setting its flag again makes the row numbers stale, so
    // renumbering is requested before the check below.
    if (!(tv->root->state & ZQS_STATE_OPEN)) {
	tv->root->state |= ZQS_STATE_OPEN;
	tv->renumber = 1;
    }
    if (tv->renumber) {
	UpdateRowPositions(tv);
    }
    Tcl_WideInt yfirst = tv->yscroll.first;
    Zqs_ScrollbarUpdate(tv->yscrollHandle, yfirst, yfirst + tv->visibleRows - tv->titleRows,
	    tv->totalRows - tv->titleRows);
}

/* ---- Display options ------------------------------------------------------------------------ */

Zqs_State ItemDrawState(TreeviewWidget *tv, TreeviewItem *item)
{
    Zqs_State state = tv->core.state | item->state;
    if (!item->children) {
	state |= ZQS_STATE_LEAF;
    }
    // Widget focus reaches the row only when the item itself has it. With a focus column set,
    // ChooseCellLook puts the state on that one cell instead.
    if (!(item == tv->focus && tv->focusColumn == nullptr)) {
	state &= ~ZQS_STATE_FOCUS;
    }
    // In cell selection mode the active state belongs to a cell, so the row does not get it.
    if (tv->selectType == TREEVIEW_SELECT_CELL || item != tv->current) {
	state &= ~ZQS_STATE_ACTIVE;
    }
    // For rows this state is decided afresh: it means a selected item in a widget without focus,
    // whatever the widget's or the item's own flag said.
    state &= ~ZQS_STATE_BACKGROUND;
    if ((item->state & ZQS_STATE_SELECTED) && !(tv->core.state & ZQS_STATE_FOCUS)) {
	state |= ZQS_STATE_BACKGROUND;
    }
    return state;
}

namespace {

// Compares by string, so separate objects with the same text are equal; null equals only null.
bool SameValue(Tcl_Obj *a, Tcl_Obj *b)
{
    if (a == b) {
	return true;
    }
    return a && b && std::strcmp(Tcl_GetString(a), Tcl_GetString(b)) == 0;
}

// Moves the stripe colour into the background on odd rows. Clearing the source means a second call
// acts only if a tag has supplied a new stripe colour since, and so leaves a plain background set
// by a tag alone.
void ApplyStripe(TreeviewWidget *tv, TreeviewItem *item, TreeviewDisplayOptions *rec)
{
    if ((item->visiblePos & 1) && tv->striped && rec->stripedBgObj) {
	rec->backgroundObj = rec->stripedBgObj;
	rec->stripedBgObj = nullptr;
    }
}

} // namespace

void PrepareDisplayOptions(TreeviewWidget *tv, TreeviewItem *item,
	TreeviewDisplayOptions *rec, Zqs_State *statePtr)
{
    Zqs_Style *style = Zqs_LayoutStyle(tv->core.layout);
    Zqs_InitTagOptions(tv->tagTable, style, rec);
    // Taken before striping, so that the comparison at the end is against the style's own
    // background.
    Tcl_Obj *background = rec->backgroundObj;
    ApplyStripe(tv, item, rec);
    // Order sets the priority: style, its stripe, tags, the tags' stripe, then the style map for
    // the state. On an odd row a tag's background therefore beats the style's stripe, and a tag's
    // stripe beats both.
    Zqs_TagSetValues(tv->tagTable, &item->tagset, rec);
    ApplyStripe(tv, item, rec);
    Zqs_TagSetStyleMap(tv->tagTable, style, *statePtr, rec);
    // A stripe, tag or map that changed the background is reported to the caller as an extra state
    // bit. It is set after the map lookup, so it does not influence that lookup.
    if (!SameValue(rec->backgroundObj, background)) {
	*statePtr |= ZQS_STATE_USER1;
    }
}

// A negative row position means the item has no row. Title rows skip the scroll test but must
// still start above the bottom of the area.
bool TreeviewItemOnScreen(TreeviewWidget *tv, TreeviewItem *item)
{
    long long row = item->rowPos;
    if (row < 0) {
	return false;
    }
    if (row >= tv->titleRows) {
	long long d = row - tv->titleRows;
	long long first = tv->yscroll.first;
	// The bound is inclusive to admit a partly visible row. With 1 title row, 10 visible rows and
	// first 5, rows 6 to 15 pass and land at 1 to 10; the last is kept below only if its top is
	// inside the area.
	if (d < first || d > first + tv->visibleRows - tv->titleRows || row < first) {
	    return false;
	}
	row -= first;
    }
    return row * std::max(1, tv->rowHeight) < tv->treeArea.height;
}

/* ---- Rows and cells ------------------------------------------------------------------------ */

TreeviewAnchoredNodes TreeviewFindAnchoredNodes(Zqs_Layout *layout)
{
    return {Zqs_FindNode(layout, "image"), Zqs_FindNode(layout, "text"),
	    Zqs_FindNode(layout, "focus")};
}

namespace {

// A missing or unreadable anchor gives the fallback, and no error is reported because drawing has
// no command to report it to.
Zq_Anchor AnchorOf(Tcl_Obj *obj, Zq_Anchor fallback)
{
    Zq_Anchor anchor = fallback;
    if (obj && Zq_GetAnchorFromObj(nullptr, obj, &anchor) != TCL_OK) {
	anchor = fallback;
    }
    return anchor;
}

// The order is required: placing measures the record bound just before, and drawing uses the boxes
// that placing computed.
void DrawLayoutAt(Zqs_Layout *layout, void *record, Zqs_State state, Zqs_Box box,
	Drawable d)
{
    Zqs_RebindSublayout(layout, record);
    Zqs_PlaceLayout(layout, state, box);
    Zqs_DrawLayout(layout, state, d);
}

void DrawLayoutAnchored(Zqs_Layout *layout, const TreeviewAnchoredNodes &nodes, void *record,
	Zqs_Box box, Zqs_State state, Zq_Anchor imageAnchor, Zq_Anchor textAnchor, Drawable d)
{
    Zqs_RebindSublayout(layout, record);
    // Anchors must be set before placing, since they decide where the nodes land. The layouts are
    // shared by all rows, so they are set for each cell. The focus node follows the text to stay
    // around it.
    if (nodes.image) {
	Zqs_AnchorLayoutNode(nodes.image, imageAnchor);
    }
    if (nodes.text) {
	Zqs_AnchorLayoutNode(nodes.text, textAnchor);
    }
    if (nodes.focus) {
	Zqs_AnchorLayoutNode(nodes.focus, textAnchor);
    }
    Zqs_PlaceLayout(layout, state, box);
    Zqs_DrawLayout(layout, state, d);
}

/*
 * The records of one row and its state. The selected and active records
 * serve only selected cells and the current cell: they are made when a
 * cell first asks for them.
 */
struct RowRecords {
    TreeviewWidget *tv;
    TreeviewItem *item;
    TreeviewDisplayOptions normal, selected, active;
    Zqs_State drawState; /* the item's, before its records were made */
    Zqs_State base;	 /* the row state */
    bool haveSelected, haveActive;
};

/* The row's record in one more state, made the first time a cell asks for it. */
const TreeviewDisplayOptions &RecordWith(RowRecords &rows, TreeviewDisplayOptions &record,
	bool &made, Zqs_State extra)
{
    if (!made) {
	// Built from the state before the normal record was made, so the background bit found for that
	// record does not leak into this one. The bit found here stays in the local state.
	Zqs_State state = rows.drawState | extra;
	PrepareDisplayOptions(rows.tv, rows.item, &record, &state);
	made = true;
    }
    return record;
}

const TreeviewDisplayOptions &SelectedRecord(RowRecords &rows)
{
    return RecordWith(rows, rows.selected, rows.haveSelected, ZQS_STATE_SELECTED);
}

const TreeviewDisplayOptions &ActiveRecord(RowRecords &rows)
{
    return RecordWith(rows, rows.active, rows.haveActive, ZQS_STATE_ACTIVE);
}

/* The record and state of one cell, with its tags applied on a copy when it has some. */
struct CellLook {
    TreeviewDisplayOptions rec;
    Zqs_State state;
    bool differs;
};

/* A data cell (withImage false) shows no image of the row's records, only one of its tags. */
CellLook ChooseCellLook(TreeviewWidget *tv, TreeviewItem *item, RowRecords &rows,
	TreeviewColumn *column, bool isCurrent, bool withImage)
{
    // Later choices override earlier ones: the selected record replaces the active one, while the
    // state keeps both bits. differs tells the caller to paint the row background again under this
    // cell.
    CellLook look = {rows.normal, rows.base, false};
    if (isCurrent) {
	look = {ActiveRecord(rows), rows.base | ZQS_STATE_ACTIVE, true};
    }
    if (column->selected) {
	look.rec = SelectedRecord(rows);
	look.state |= ZQS_STATE_SELECTED;
	look.differs = true;
    }
    // Cleared before the cell tags are applied, so an image set by one of those tags still shows.
    if (!withImage) {
	look.rec.imageObj = nullptr;
	look.rec.imageAnchorObj = nullptr;
    }
    if (item == tv->focus && column == tv->focusColumn) {
	look.state |= ZQS_STATE_FOCUS;
	look.differs = true;
    }
    if (column->tagset && column->tagset->nTags > 0) {
	// Cell tags go through the same steps as row tags, with the cell's own state for the map.
	// look.rec is a copy, so the other cells of the row are unaffected.
	Zqs_TagSetValues(tv->tagTable, column->tagset, &look.rec);
	ApplyStripe(tv, item, &look.rec);
	Zqs_TagSetStyleMap(tv->tagTable, Zqs_LayoutStyle(tv->core.layout), look.state,
		&look.rec);
	look.differs = true;
    }
    return look;
}

/* Fills the columns' scratch fields for one item. */
void FillCellScratch(TreeviewWidget *tv, TreeviewItem *item)
{
    // These fields describe one item at a time and are overwritten for the next, so this must run
    // before the item's cells are drawn. Cell tag set 0 is the tree column's, and data column j
    // uses set j + 1; items may have fewer sets than there are columns.
    TreeviewColumn *col0 = &tv->column0;
    col0->data = nullptr;
    col0->selected = 0;
    col0->tagset = item->nCellTagSets > 0 ? item->cellTagSets[0] : nullptr;
    for (Tcl_WideInt j = 0; j < tv->nColumns; j++) {
	TreeviewColumn *col = &tv->columns[j];
	col->data = TreeviewItemValue(item, j);
	col->selected = 0;
	col->tagset = (j + 1 < item->nCellTagSets) ? item->cellTagSets[j + 1] : nullptr;
    }
    Tcl_Size n = 0;
    Tcl_Obj **ids = nullptr;
    if (item->selObj && Tcl_ListObjGetElements(nullptr, item->selObj, &n, &ids) == TCL_OK) {
	for (Tcl_Size i = 0; i < n; i++) {
	    // An id that matches no column is skipped without an error message.
	    if (TreeviewColumn *col = FindColumn(nullptr, tv, ids[i])) {
		col->selected = 1;
	    }
	}
    }
}

struct RowGeometry {
    int y;
    int height;
};

/*
 * The box of a cell or heading that spans x .. x + width across the row:
 * the part of the span X coordinates can reach, so that no edge computed
 * from the box leaves the int range.
 */
Zqs_Box SpanBox(long long x, long long width, int y, int height)
{
    int left = ZqXCoord(x);
    return Zqs_MakeBox(left, y, ZqXCoord(x + width) - left, height);
}

/* Draws the data cells of one pass: 1 the title cells, 0 the scrolled ones. */
void DrawCells(TreeviewWidget *tv, TreeviewItem *item, RowRecords &rows, Drawable d,
	long long x, RowGeometry geom, int pass)
{
    Tcl_Obj *stylePadding = Zqs_QueryStyle(Zqs_LayoutStyle(tv->cellLayout), nullptr, nullptr,
	    "-padding", rows.base);
    int p = static_cast<int>(std::lround(4 * ZqGetScreenScaling(tv->core.win)));
    int w = tv->colSeparatorWidth;
    // A separator straddles the boundary between two columns, so f moves the next cell past its
    // right half. With w = 4, a column with a separator has its cell narrowed by 4 and the
    // following cell starts 2 later.
    int f = ((tv->showFlags & TREEVIEW_SHOW_TREE) && tv->column0.separator) ? w / 2 : 0;
    bool cellMode = tv->selectType == TREEVIEW_SELECT_CELL && item == tv->current;
    for (Tcl_WideInt i = 1; i < tv->nDisplayColumns; i++) {
	TreeviewColumn *col = tv->displayColumns[i];
	long long cellWidth = col->width - (col->separator ? w : 0LL);
	Zqs_Box box = SpanBox(x + f, cellWidth, geom.y, geom.height);
	f = col->separator ? w / 2 : 0;
	// Advanced before the tests below, so that columns skipped here still take up their width.
	x += col->width;
	// Title columns come first in display order, so the title pass ends at the first one that
	// scrolls.
	if (pass == 1 && i >= tv->titleColumns) {
	    break;
	}
	if (pass == 0 && (i < tv->titleColumns || x < tv->titleWidth)) {
	    continue;
	}
	CellLook look = ChooseCellLook(tv, item, rows, col, cellMode && i == tv->currentColumn,
		false);
	look.rec.textObj = col->data;
	look.rec.anchorObj = col->anchorObj;
	Zq_Anchor imageAnchor = AnchorOf(look.rec.imageAnchorObj, ZQ_ANCHOR_W);
	// Painted on the full box before padding, so the cell's background reaches its edges while the
	// content is inset.
	if (look.differs) {
	    DrawLayoutAt(tv->rowLayout, &look.rec, look.state, box, d);
	}
	// The default inset applies only when neither the style nor the cell's record gives a padding.
	if (!stylePadding && !look.rec.paddingObj) {
	    box = Zqs_PadBox(box, Zqs_MakePadding(p, 0, p, 0));
	}
	DrawLayoutAnchored(tv->cellLayout, tv->cellNodes, &look.rec, box, look.state, imageAnchor,
		AnchorOf(col->anchorObj, ZQ_ANCHOR_W), d);
    }
}

/* Draws the tree cell; returns its right edge. */
long long DrawTreeCell(TreeviewWidget *tv, TreeviewItem *item, RowRecords &rows, Drawable d,
	RowGeometry geom)
{
    TreeviewColumn *col0 = &tv->column0;
    int w = tv->colSeparatorWidth;
    int sep = col0->separator ? -(w / 2) : 0;
    // With any title column the tree column is among them and stays put; otherwise it scrolls with
    // the rest.
    long long x = tv->titleColumns > 0 ? tv->treeArea.x : tv->treeArea.x - tv->xscroll.first;
    Zqs_Box box = SpanBox(x, static_cast<long long>(col0->width) + sep, geom.y, geom.height);
    bool isCurrent = tv->selectType == TREEVIEW_SELECT_CELL && item == tv->current
	    && tv->currentColumn == 0;
    CellLook look = ChooseCellLook(tv, item, rows, col0, isCurrent, true);
    look.rec.textObj = item->textObj;
    look.rec.anchorObj = col0->anchorObj;
    // The item's own image is applied after the tags and so takes precedence over theirs.
    if (item->imageObj) {
	look.rec.imageObj = item->imageObj;
    }
    if (item->imageAnchorObj) {
	look.rec.imageAnchorObj = item->imageAnchorObj;
    }
    Zq_Anchor imageAnchor = AnchorOf(look.rec.imageAnchorObj, ZQ_ANCHOR_W);
    if (look.differs) {
	DrawLayoutAt(tv->rowLayout, &look.rec, look.state, box, d);
    }
    // Top level items have depth 1 and no indent; depth 3 with an indent of 20 moves the content
    // by 40. The row background drawn above is not indented.
    long long indent = static_cast<long long>(tv->indent) * std::max(0, item->depth - 1);
    box = Zqs_PadBox(box, Zqs_MakePadding(static_cast<int>(std::min(indent, 32767LL)), 0, 0, 0));
    DrawLayoutAnchored(tv->itemLayout, tv->itemNodes, &look.rec, box, look.state, imageAnchor,
	    AnchorOf(col0->anchorObj, ZQ_ANCHOR_W), d);
    return static_cast<long long>(tv->treeArea.x) + col0->width + sep;
}

void DrawItem(TreeviewWidget *tv, TreeviewItem *item, Drawable d)
{
    long long row = item->rowPos >= tv->titleRows ? item->rowPos - tv->yscroll.first
						  : item->rowPos;
    RowGeometry geom = {ZqXCoord(tv->treeArea.y + row * tv->rowHeight),
	    static_cast<int>(std::min(32767LL, 1LL * tv->rowHeight * item->height))};
    RowRecords rows;
    rows.tv = tv;
    rows.item = item;
    rows.haveSelected = rows.haveActive = false;
    rows.drawState = rows.base = ItemDrawState(tv, item);
    // base may gain the background bit here, while drawState keeps the earlier value for the
    // selected and active records.
    PrepareDisplayOptions(tv, item, &rows.normal, &rows.base);
    int widths = TreeviewColumnWidths(tv);
    // The scrolled cells go on top of the row background, and the title part is drawn last,
    // because scrolled cells can run underneath it.
    DrawLayoutAt(tv->rowLayout, &rows.normal, rows.base,
	    SpanBox(tv->treeArea.x, widths, geom.y, geom.height), d);
    FillCellScratch(tv, item);
    bool treeShown = tv->showFlags & TREEVIEW_SHOW_TREE;
    long long x = tv->treeArea.x - tv->xscroll.first + (treeShown ? tv->column0.width : 0);
    DrawCells(tv, item, rows, d, x, geom, 0);
    if (tv->titleColumns > 0) {
	// Painting the background again over the title width hides those scrolled cells before the
	// title cells are drawn.
	DrawLayoutAt(tv->rowLayout, &rows.normal, rows.base,
		SpanBox(tv->treeArea.x, tv->titleWidth, geom.y, geom.height), d);
    }
    long long right = treeShown ? DrawTreeCell(tv, item, rows, d, geom) : tv->treeArea.x;
    // titleColumns counts the tree column, so data columns are among the titles only from 2
    // upwards.
    if (tv->titleColumns >= 2) {
	DrawCells(tv, item, rows, d, right, geom, 1);
    }
}

/* The index of the first shown item whose scrolled row is at least first. */
Tcl_Size FirstScrolled(TreeviewWidget *tv, Tcl_Size from)
{
    Tcl_Size lo = from, hi = tv->nShown;
    // The binary search needs shownItems in ascending row order. With 2 title rows and first 10,
    // it finds the first item at row 12 or later.
    long long wanted = tv->yscroll.first + tv->titleRows;
    while (lo < hi) {
	Tcl_Size mid = lo + (hi - lo) / 2;
	if (tv->shownItems[mid]->rowPos < wanted) {
	    lo = mid + 1;
	} else {
	    hi = mid;
	}
    }
    return lo;
}

/* Draws the title items, then the scrolled items on screen: the cost follows the rows shown. */
void DrawItems(TreeviewWidget *tv, Drawable d)
{
    Tcl_Size i = 0;
    for (; i < tv->nShown && tv->shownItems[i]->rowPos < tv->titleRows; i++) {
	if (TreeviewItemOnScreen(tv, tv->shownItems[i])) {
	    DrawItem(tv, tv->shownItems[i], d);
	}
    }
    for (i = FirstScrolled(tv, i); i < tv->nShown; i++) {
	TreeviewItem *item = tv->shownItems[i];
	// The search has already passed the items above the window, so the first miss lies below it,
	// and so do the items after it.
	if (!TreeviewItemOnScreen(tv, item)) {
	    break;
	}
	DrawItem(tv, item, d);
    }
}

/* ---- Headings and separators ---------------------------------------------------------------- */

void DrawHeading(TreeviewWidget *tv, TreeviewColumn *column, Zqs_Box box, Zqs_State bg,
	Drawable d)
{
    Zqs_State state = column->headingState;
    // The background state is added only to headings that are selected or alternate; others look
    // the same with and without focus.
    if (state & (ZQS_STATE_SELECTED | ZQS_STATE_ALTERNATE)) {
	state |= bg;
    }
    DrawLayoutAt(tv->headingLayout, column, state, box, d);
}

void DrawHeadings(TreeviewWidget *tv, Drawable d)
{
    Zqs_State bg = (tv->core.state & ZQS_STATE_FOCUS) ? 0 : ZQS_STATE_BACKGROUND;
    Tcl_WideInt start = TreeviewStartIndex(tv);
    Zqs_Box area = tv->headingArea;
    // Scrolled headings start after the title width and are drawn first, so the title headings
    // drawn afterwards cover what has moved under them.
    long long x = area.x - tv->xscroll.first + (tv->titleColumns > start ? tv->titleWidth : 0);
    for (Tcl_WideInt i = std::max(start, tv->titleColumns); i < tv->nDisplayColumns; i++) {
	TreeviewColumn *col = tv->displayColumns[i];
	// Skips headings hidden behind the title columns and those starting beyond the X coordinate
	// range; x still advances for them.
	if (x + col->width > tv->titleWidth && x < 32767) {
	    DrawHeading(tv, col, SpanBox(x, col->width, area.y, area.height), bg, d);
	}
	x += col->width;
    }
    long long tx = area.x;
    for (Tcl_WideInt i = start; i < tv->titleColumns && i < tv->nDisplayColumns; i++) {
	TreeviewColumn *col = tv->displayColumns[i];
	DrawHeading(tv, col, SpanBox(tx, col->width, area.y, area.height), bg, d);
	tx += col->width;
    }
}

void DrawSeparators(TreeviewWidget *tv, Drawable d)
{
    TreeviewDisplayOptions rec;
    // One record serves every separator, since their look comes from the separator style and not
    // from an item.
    Zqs_InitTagOptions(tv->tagTable, Zqs_LayoutStyle(tv->separatorLayout), &rec);
    int w = tv->colSeparatorWidth;
    long long x = tv->treeArea.x;
    for (Tcl_WideInt i = TreeviewStartIndex(tv); i < tv->nDisplayColumns; i++) {
	TreeviewColumn *col = tv->displayColumns[i];
	x += col->width;
	if (!col->separator) {
	    continue;
	}
	long long pos = x;
	if (i >= tv->titleColumns) {
	    pos = x - tv->xscroll.first;
	    // A scrolled separator that has moved behind the title columns would otherwise be drawn
	    // over them.
	    if (pos < tv->titleWidth) {
		continue;
	    }
	}
	if (pos > 32767) {
	    break;
	}
	// The bar is centred on the boundary, with the odd pixel to the left: for w = 3 it covers pos
	// - 2 to pos.
	DrawLayoutAt(tv->separatorLayout, &rec, 0, Zqs_MakeBox(static_cast<int>(pos) - (w + 1) / 2, tv->treeArea.y, w, tv->treeArea.height), d);
    }
}

void DrawTreeview(TreeviewWidget *tv, Drawable d)
{
    if (tv->showFlags & TREEVIEW_SHOW_HEADINGS) {
	DrawHeadings(tv, d);
    }
    // Row backgrounds are painted across column boundaries, so the separators have to follow the
    // items.
    DrawItems(tv, d);
    DrawSeparators(tv, d);
}

} // namespace

/* ---- Display ------------------------------------------------------------------------------- */

void TreeviewDisplayProc(void *record, Drawable d)
{
    auto *tv = static_cast<TreeviewWidget *>(record);
    Zq_Window *win = tv->core.win;
    Zqs_DrawLayout(tv->core.layout, tv->core.state, d);
    if (!tv->itemLayout || !tv->rowLayout) {
	return;
    }
    int rowHeight = std::max(1, tv->rowHeight);
    // Drawing straight to the target is possible when the areas fill the window, leaving no border
    // to paint over, or when whole rows and the columns fit the area. At height 205 and row height
    // 20, the eleventh row would reach 15 pixels below it.
    bool spans = tv->treeArea.width == Zq_Width(win)
	    && tv->treeArea.height + tv->headingArea.height == Zq_Height(win);
    bool fits = tv->treeArea.height % rowHeight == 0
	    && TreeviewColumnWidths(tv) <= tv->treeArea.width;
    if (spans || fits) {
	DrawTreeview(tv, d);
	return;
    }
    Display *display = Zq_Display(win);
    Pixmap pixmap = Zq_GetPixmap(display, Zq_WindowId(win), ZqXSize(Zq_Width(win)),
	    ZqXSize(Zq_Height(win)), Zq_Depth(win));
    XGCValues values;
    values.function = GXcopy;
    // Without this, each XCopyArea could send exposure events back to the widget.
    values.graphics_exposures = False;
    GC gc = Zq_GetGC(win, GCFunction | GCGraphicsExposures, &values);
    // The pixmap starts as a copy of what the widget layout has drawn, so places the rows do not
    // cover keep that content when the area is copied back.
    XCopyArea(display, d, pixmap, gc, 0, 0, ZqXSize(Zq_Width(win)), ZqXSize(Zq_Height(win)),
	    0, 0);
    DrawTreeview(tv, pixmap);
    bool headings = tv->showFlags & TREEVIEW_SHOW_HEADINGS;
    // Copying just the headings and rows back does the clipping: whatever ran past the area stays
    // in the pixmap. Without headings the heading height is 0, so the sum below is the tree area
    // alone.
    int y = headings ? tv->headingArea.y : tv->treeArea.y;
    int height = tv->treeArea.height + tv->headingArea.height;
    if (tv->treeArea.width > 0 && height > 0) {
	XCopyArea(display, pixmap, d, gc, tv->treeArea.x, y, ZqXSize(tv->treeArea.width),
		ZqXSize(height), tv->treeArea.x, y);
    }
    Zq_FreePixmap(display, pixmap);
    Zq_FreeGC(display, gc);
}

/* ---- Elements -------------------------------------------------------------------------------- */

namespace {

// The record the option tables below fill through their offsets. Both indicator elements share it,
// so fields, tables and record size must change together.
struct IndicatorElement {
    Tcl_Obj *foregroundObj;
    Tcl_Obj *marginObj;
    Tcl_Obj *sizeObj;
};

struct FieldElement {
    Tcl_Obj *backgroundObj;
    Tcl_Obj *rownumberObj;
};

// The entry with a null name ends the table.
const Zqs_ElementOptionSpec headingIndicatorOptions[] = {
	{"-foreground", ZQ_OPTION_COLOR, offsetof(IndicatorElement, foregroundObj), "black"},
	{"-indicatormargin", ZQ_OPTION_STRING, offsetof(IndicatorElement, marginObj),
		"3p 1.5p 1.5p 1.5p"},
	{"-indicatorsize", ZQ_OPTION_PIXELS, offsetof(IndicatorElement, sizeObj), "4"},
	{nullptr, ZQ_OPTION_BOOLEAN, 0, nullptr},
};

const Zqs_ElementOptionSpec itemIndicatorOptions[] = {
	{"-foreground", ZQ_OPTION_COLOR, offsetof(IndicatorElement, foregroundObj), "black"},
	{"-indicatormargin", ZQ_OPTION_STRING, offsetof(IndicatorElement, marginObj),
		"1.5p 1.5p 3p 1.5p"},
	{"-indicatorsize", ZQ_OPTION_PIXELS, offsetof(IndicatorElement, sizeObj), "3p"},
	{nullptr, ZQ_OPTION_BOOLEAN, 0, nullptr},
};

const Zqs_ElementOptionSpec fieldOptions[] = {
	{"-background", ZQ_OPTION_COLOR, offsetof(FieldElement, backgroundObj), "#d9d9d9"},
	{"-rownumber", ZQ_OPTION_INT, offsetof(FieldElement, rownumberObj), "0"},
	{nullptr, ZQ_OPTION_BOOLEAN, 0, nullptr},
};

/* -indicatorsize read as a plain integer, 4 when it is not one; bounded for the glyph. */
int IndicatorSize(IndicatorElement *e)
{
    int n = 4;
    if (!e->sizeObj || Tcl_GetIntFromObj(nullptr, e->sizeObj, &n) != TCL_OK) {
	n = 4;
    }
    return std::clamp(n, 0, ZQS_MAX_ARROW_SIZE);
}

// Zero margins apply when the option has no value.
Zqs_Padding IndicatorMargins(IndicatorElement *e, Zq_Window *win)
{
    Zqs_Padding margins = Zqs_MakePadding(0, 0, 0, 0);
    if (e->marginObj) {
	Zqs_GetPaddingFromObj(nullptr, win, e->marginObj, &margins);
    }
    return margins;
}

// The margins added here are the ones DrawChevron takes off again, so the chevron fits the space
// requested.
void IndicatorSizeWithMargins(IndicatorElement *e, Zq_Window *win, int *w, int *h)
{
    ZqsArrowSize(IndicatorSize(e), CHEVRON_DOWN, win, w, h);
    Zqs_Padding m = IndicatorMargins(e, win);
    *w += m.left + m.right;
    *h += m.top + m.bottom;
}

/* Draws a chevron in the -foreground colour, at the box's corner or centred. */
void DrawChevron(IndicatorElement *e, Zq_Window *win, Drawable d, Zqs_Box b, int direction,
	bool centred)
{
    // The cast requires that a ZqColor can be read as an XColor from its start.
    const XColor *color = reinterpret_cast<const XColor *>(Zq_GetColorFromObj(win,
	    e->foregroundObj));
    Zq_Image image = ZqsChevronImage(IndicatorSize(e), direction, color, win);
    if (image == nullptr) {
	return;
    }
    Zqs_Box inner = Zqs_PadBox(b, IndicatorMargins(e, win));
    int w, h;
    Zq_SizeOfImage(image, &w, &h);
    int x = inner.x, y = inner.y;
    // Half the spare space goes on each side: a chevron 8 wide in a box of 20 moves 6 to the
    // right.
    if (centred) {
	x += (inner.width - w) / 2;
	y += (inner.height - h) / 2;
    }
    Zq_RedrawImage(image, 0, 0, w, h, d, x, y);
    Zq_FreeImage(image);
}

void TreeheadingIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State state,
	int *widthPtr, int *heightPtr, Zqs_Padding *)
{
    // Without this state the caller's width and height are left as they were. With it, space is
    // reserved even when the heading shows no arrow, so the text does not shift when sorting
    // changes.
    if (state & ZQS_STATE_USER1) {
	IndicatorSizeWithMargins(static_cast<IndicatorElement *>(record), win, widthPtr,
		heightPtr);
    }
}

void TreeheadingIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    if (!(state & ZQS_STATE_USER1)) {
	return;
    }
    // Selected wins over alternate when both are set; with neither, nothing is drawn.
    int direction = (state & ZQS_STATE_SELECTED) ? CHEVRON_DOWN
	    : (state & ZQS_STATE_ALTERNATE)	 ? CHEVRON_UP
						 : -1;
    if (direction >= 0) {
	DrawChevron(static_cast<IndicatorElement *>(record), win, d, b, direction, false);
    }
}

void TreeitemIndicatorSize(void *, void *record, Zq_Window *win, Zqs_State,
	int *widthPtr, int *heightPtr, Zqs_Padding *)
{
    // Leaf items get the same space, which keeps the texts of one level aligned. The larger side
    // is used for both, so the right and down chevrons fit alike and opening an item does not move
    // its text.
    IndicatorSizeWithMargins(static_cast<IndicatorElement *>(record), win, widthPtr, heightPtr);
    *widthPtr = *heightPtr = std::max(*widthPtr, *heightPtr);
}

void TreeitemIndicatorDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    // ItemDrawState sets this bit for items without children, which have nothing to open.
    if (state & ZQS_STATE_LEAF) {
	return;
    }
    int direction = (state & ZQS_STATE_OPEN) ? CHEVRON_DOWN : CHEVRON_RIGHT;
    DrawChevron(static_cast<IndicatorElement *>(record), win, d, b, direction, true);
}

void FieldDraw(void *, void *record, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State)
{
    auto *e = static_cast<FieldElement *>(record);
    // Boxes can shrink to nothing, for instance when a column is narrower than its separator, and
    // X takes sizes as unsigned.
    if (!e->backgroundObj || b.width <= 0 || b.height <= 0) {
	return;
    }
    ZqColor *color = Zq_GetColorFromObj(win, e->backgroundObj);
    GC gc = Zq_GCForColor(color, d);
    XFillRectangle(Zq_Display(win), d, gc, ZqXCoord(b.x), ZqXCoord(b.y), ZqXSize(b.width),
	    ZqXSize(b.height));
}

const Zqs_ElementSpec headingIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION,
	sizeof(IndicatorElement),
	headingIndicatorOptions,
	TreeheadingIndicatorSize,
	TreeheadingIndicatorDraw,
};

const Zqs_ElementSpec itemIndicatorSpec = {
	ZQS_ELEMENTSPEC_VERSION,
	sizeof(IndicatorElement),
	itemIndicatorOptions,
	TreeitemIndicatorSize,
	TreeitemIndicatorDraw,
};

// Leaves the sizes untouched, so a field asks for no space of its own and fills the box it is
// given.
void NoSize(void *, void *, Zq_Window *, Zqs_State, int *, int *, Zqs_Padding *)
{
}

const Zqs_ElementSpec fieldSpec = {
	ZQS_ELEMENTSPEC_VERSION,
	sizeof(FieldElement),
	fieldOptions,
	NoSize,
	FieldDraw,
};

} // namespace

void TreeviewRegisterElements(Tcl_Interp *interp, Zqs_Theme *theme)
{
    // This element paints nothing, but its name matters: TreeviewLayoutProc finds the region for
    // rows and headings by it.
    Zqs_RegisterElement(interp, theme, "treearea", &ZqsNullElementSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "Treeheading.indicator", &headingIndicatorSpec, nullptr);
    // Heading cells, rows and separators are all plain filled boxes, so they share one spec and
    // differ only in the style options found under each name.
    Zqs_RegisterElement(interp, theme, "Treeheading.cell", &fieldSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "Treeitem.row", &fieldSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "Treeitem.indicator", &itemIndicatorSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "Treeitem.separator", &fieldSpec, nullptr);
}
