/*
 * treeview.h --
 *
 *	The treeview's shared records (widget, item, column, display options,
 *	cell) and the operations its units call on each other: the item tree
 *	and its walkers, numbering, column lookup, drawing helpers and the
 *	subcommand procedures of each unit.
 */

#ifndef ZQS_TREEVIEW_H
#define ZQS_TREEVIEW_H

#include "tagset.h"
#include "widget_core.h"

struct Zqs_ImageSpec;
struct Zqs_LayoutNode;

/* Borrowed option values that decide how a row, cell or heading is drawn. */
struct TreeviewDisplayOptions {
    Tcl_Obj *textObj;
    Tcl_Obj *imageObj;
    Tcl_Obj *imageAnchorObj;
    Tcl_Obj *anchorObj;
    Tcl_Obj *backgroundObj;
    Tcl_Obj *stripedBgObj;
    Tcl_Obj *foregroundObj;
    Tcl_Obj *fontObj;
    Tcl_Obj *paddingObj;
};

/* The tree column and every data column; it carries the heading's options too. */
struct TreeviewColumn {
    int width;
    int minWidth;
    int stretch;
    int separator;
    Tcl_Obj *idObj;
    Tcl_Obj *anchorObj;
    Tcl_Obj *headingObj;
    Tcl_Obj *headingImageObj;
    Tcl_Obj *headingAnchorObj;
    Tcl_Obj *headingCommandObj;
    Tcl_Obj *headingStateObj;
    Zqs_State headingState;
    /* Scratch fields, valid while one row is drawn. */
    Tcl_Obj *data;
    int selected;
    Zqs_TagSet *tagset;
    /* Position in -columns (the index into -values); -1 for the tree column. */
    Tcl_WideInt dataIndex;
};

/* Bits of TreeviewItem.walkFlags, set while numbering. */
#define TREEVIEW_CHILDREN_HIDDEN 0x1

/*
 * One row. A tree holds many of them: the fields are ordered so that the
 * record has no padding holes and stays within the allocator's 256-byte
 * size class (see the assertion below the record).
 */
struct TreeviewItem {
    Tcl_HashEntry *entryPtr; /* null once the item is being deleted (read after scripts ran) */
    TreeviewItem *parent;
    TreeviewItem *children; /* first child */
    TreeviewItem *lastChild;
    TreeviewItem *next;
    TreeviewItem *prev;
    Tcl_Obj *stateObj;
    Tcl_Obj *idObj; /* null on the root; read it through TreeviewItemId */
    Tcl_Obj *textObj;
    Tcl_Obj *imageObj;
    Tcl_Obj *valuesObj; /* as given, or only its string (CompactValues) */
    Tcl_Obj *openObj;
    Tcl_Obj *tagsObj;
    Tcl_Obj *selObj; /* ids of the selected cells' columns, or null */
    Tcl_Obj *imageAnchorObj;
    Zqs_TagSet **cellTagSets;
    Zqs_TagSet tagset; /* held in place; empty sets own no array */
    Zqs_ImageSpec *imagespec;
    TreeviewItem *deleteNext; /* the deletion chain */
    /* The position index of the children (treeview_order.cc) and this item's node in its parent's. */
    TreeviewItem *orderRoot;
    TreeviewItem *orderUp;
    TreeviewItem *orderLeft;
    TreeviewItem *orderRight;
    Tcl_Size orderSize; /* items in this node's subtree of the index */
    Zqs_State state;
    int height;
    int nCellTagSets;
    int itemPos;
    int visiblePos;
    int rowPos;
    /* Kept by numbering: levels below the root, and the walk bits. */
    int depth;
    unsigned char walkFlags;
    signed char hidden;
};

/* Tcl's allocator serves power-of-two blocks with a 16-byte header: 240 bytes take 256. */
static_assert(sizeof(TreeviewItem) <= 256 - 16, "a treeview row outgrew its size class");

/* A parsed cell identifier {item column}. */
struct TreeviewCell {
    TreeviewItem *item;
    TreeviewColumn *column;
    Tcl_Obj *colObj; /* borrowed: the column as written */
};

/* Bits of the show flags. */
#define TREEVIEW_SHOW_TREE 0x1
#define TREEVIEW_SHOW_HEADINGS 0x2

/* Widget change-mask bits of the treeview's own options. */
#define TREEVIEW_COLUMNS_CHANGED 0x100
#define TREEVIEW_DCOLUMNS_CHANGED 0x200
#define TREEVIEW_SCROLLCMD_CHANGED 0x400
#define TREEVIEW_SHOW_CHANGED 0x800
#define TREEVIEW_HEIGHTS_CHANGED 0x1000

/* Item change-mask bits. */
#define ITEM_READONLY_CHANGED 0x1
#define ITEM_TAGS_CHANGED 0x100
#define ITEM_IMAGE_CHANGED 0x200
#define ITEM_STATE_CHANGED 0x400
#define ITEM_VALUES_CHANGED 0x800

/* The nodes of an item or cell layout that follow the anchors, found once per layout. */
struct TreeviewAnchoredNodes {
    Zqs_LayoutNode *image;
    Zqs_LayoutNode *text;
    Zqs_LayoutNode *focus;
};

struct TreeviewWidget {
    Zqs_WidgetCore core;
    Zq_OptionTable *itemOptionTable;
    Zq_OptionTable *columnOptionTable;
    Zq_OptionTable *headingOptionTable;
    Zq_OptionTable *displayOptionTable;
    Zq_BindingTable bindingTable;
    Zqs_TagTable *tagTable;
    Zqs_Layout *itemLayout;
    Zqs_Layout *cellLayout;
    Zqs_Layout *headingLayout;
    Zqs_Layout *rowLayout;
    Zqs_Layout *separatorLayout;
    TreeviewAnchoredNodes itemNodes; /* of itemLayout */
    TreeviewAnchoredNodes cellNodes; /* of cellLayout */
    int headingHeight;		     /* in use: the widget's, the style's or the theme's */
    int rowHeight;
    int colSeparatorWidth;
    int indent;
    Tcl_HashTable items; /* id -> TreeviewItem */
    int serial;
    TreeviewItem *root;
    TreeviewColumn column0;
    TreeviewColumn *columns;
    TreeviewItem *focus;
    TreeviewColumn *focusColumn;
    TreeviewItem *anchor;
    Tcl_Obj *anchorColumn;
    TreeviewItem *current;
    Tcl_WideInt currentColumn;
    Tcl_Obj *columnsObj;
    Tcl_Obj *displayColumnsObj;
    Tcl_Obj *heightObj;
    Tcl_Obj *paddingObj;
    Tcl_WideInt titleColumns;
    Tcl_WideInt titleItems;
    char striped;
    char selectType; /* 0 item, 1 cell */
    Tcl_Obj *showObj;
    Tcl_Obj *selectModeObj;
    Zqs_ScrollInfo xscroll;
    Zqs_ScrollHandle *xscrollHandle;
    Zqs_ScrollInfo yscroll;
    Zqs_ScrollHandle *yscrollHandle;
    Tcl_HashTable columnNames; /* name -> TreeviewColumn */
    Tcl_WideInt nColumns;
    Tcl_WideInt nDisplayColumns;
    TreeviewColumn **displayColumns;
    int titleWidth;
    int titleRows;
    int totalRows;
    Zqs_Box headingArea;
    Zqs_Box treeArea;
    int slack;
    unsigned int showFlags;
    char renumber;
    /* Kept by numbering: the shown items in row order, for drawing and hit tests. */
    TreeviewItem **shownItems;
    Tcl_Size nShown;
    Tcl_Size shownCapacity;
    int visibleRows;
    /* -headingheight and -rowheight as given; positive values win over the theme's. */
    int headingHeightOption;
    int rowHeightOption;
    /* Counts changes of the tree and item values; a sort by script stops when it moves. */
    Tcl_WideInt epoch;
};

enum {
    TREEVIEW_SELECT_ITEM = 0,
    TREEVIEW_SELECT_CELL = 1
};

/* ---- treeview.cc: record, tree shape, walkers --------------------------------- */

extern const Zq_OptionSpec treeviewItemOptionSpecs[];
extern const Zq_OptionSpec treeviewColumnOptionSpecs[];
extern const Zq_OptionSpec treeviewHeadingOptionSpecs[];
extern const Zq_OptionSpec treeviewDisplayOptionSpecs[];

ZQ_EXTERN Tcl_WideInt TreeviewCountItems(TreeviewItem *item, int countHidden, int recursive);
ZQ_EXTERN TreeviewItem *GetNextItem(TreeviewItem *stop, TreeviewItem *item, int hidden,
	int deep);
ZQ_EXTERN TreeviewItem *GetPrevItem(TreeviewItem *stop, TreeviewItem *item, int hidden,
	int deep);
ZQ_EXTERN Tcl_Obj *GetBetweenList(Tcl_Interp *interp, TreeviewWidget *tv, TreeviewItem *first,
	TreeviewItem *last, int hidden, int deep);
ZQ_EXTERN int TreeviewOpenRecursive(TreeviewItem *item, int open, Tcl_Obj *openObj,
	int recursive);
ZQ_EXTERN int TreeviewHideRecursive(TreeviewItem *item, int hide, int recursive);

/* The next item of a depth-first walk of top's subtree, or null after its last item. */
TreeviewItem *TreeviewNextInSubtree(TreeviewItem *top, TreeviewItem *item);

TreeviewItem *TreeviewFindItem(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *idObj);
TreeviewItem **GetItemListFromObj(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr);
int GetCellFromObj(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr,
	int requireShown, Tcl_WideInt *displayIndexPtr, TreeviewCell *cellPtr);
bool TreeviewIsAttached(TreeviewWidget *tv, TreeviewItem *item);
int TreeviewDepth(TreeviewWidget *tv, TreeviewItem *item);

void TreeviewLinkItem(TreeviewWidget *tv, TreeviewItem *item, TreeviewItem *parent,
	TreeviewItem *prev);
void TreeviewUnlinkItem(TreeviewWidget *tv, TreeviewItem *item);

/* The position index of an owner item's children (treeview_order.cc). */
/* Enters item, just linked after prev (null: first) among owner's children. */
void TreeviewOrderInsert(TreeviewItem *owner, TreeviewItem *prev, TreeviewItem *item);
/* Takes item out of owner's index (before it leaves the sibling list). */
void TreeviewOrderRemove(TreeviewItem *owner, TreeviewItem *item);
/* The child at position (from 0), or null outside 0..count-1. */
TreeviewItem *TreeviewOrderAt(TreeviewItem *owner, Tcl_WideInt position);
Tcl_WideInt TreeviewOrderCount(const TreeviewItem *owner);
/* The position of an item among its siblings (0 for one without a parent). */
Tcl_WideInt TreeviewOrderRank(const TreeviewItem *item);
/* Builds owner's index again from its sibling list, after the list was reordered. */
void TreeviewOrderRebuild(TreeviewItem *owner);
/* Unlinks the subtree and chains its items for freeing; entries leave the table. */
void DetachForDelete(TreeviewWidget *tv, TreeviewItem *item, TreeviewItem **chainPtr);
/* Marks the item deleted and frees it once nothing holds it (Tcl_Preserve). */
void FreeItem(TreeviewItem *item);
void FreeColumn(TreeviewColumn *column);
/* Drops focus, anchor and current references to items that lost their parent. */
bool TreeviewDropDetachedReferences(TreeviewWidget *tv);
void TreeviewDropReferences(TreeviewWidget *tv, TreeviewItem *item);
void TreeviewShapeChanged(TreeviewWidget *tv);
void UpdateRowPositions(TreeviewWidget *tv);
TreeviewItem *NewItem(void);
int ConfigureItem(Tcl_Interp *interp, TreeviewWidget *tv, TreeviewItem *item,
	Tcl_Size objc, Tcl_Obj *const objv[]);
/* Sends a virtual event to the widget, with optional user data. */
void TreeviewSendEvent(TreeviewWidget *tv, const char *name, Tcl_Obj *data);
/* The item's id (kept by the item), or a new empty object for the root. */
Tcl_Obj *TreeviewItemId(TreeviewItem *item);
/* The item's -values element at index, or null. */
Tcl_Obj *TreeviewItemValue(TreeviewItem *item, Tcl_WideInt index);
void TreeviewSetOpen(TreeviewItem *item, bool open, Tcl_Obj *openObj);

/* ---- treeview_draw.cc: geometry and drawing ----------------------------------- */

int TreeviewSizeProc(void *record, int *widthPtr, int *heightPtr);
void TreeviewLayoutProc(void *record);
void TreeviewDisplayProc(void *record, Drawable d);
void DistributeSlack(TreeviewWidget *tv, int width);
int TreeviewStartIndex(TreeviewWidget *tv);
/* Sum of the shown columns' widths; refreshes the title width. */
int TreeviewColumnWidths(TreeviewWidget *tv);
/*
 * Changes a column's width by delta, to no less than its minimum and within
 * the int range; returns what it could not take (negative: the column would
 * go below its minimum).
 */
long long TreeviewResizeColumn(TreeviewColumn *column, long long delta);
Zqs_State ItemDrawState(TreeviewWidget *tv, TreeviewItem *item);
void PrepareDisplayOptions(TreeviewWidget *tv, TreeviewItem *item,
	TreeviewDisplayOptions *displayOptions, Zqs_State *statePtr);
/* Whether an item's row is on screen (its row position must be current). */
bool TreeviewItemOnScreen(TreeviewWidget *tv, TreeviewItem *item);
void TreeviewRegisterElements(Tcl_Interp *interp, Zqs_Theme *theme);
TreeviewAnchoredNodes TreeviewFindAnchoredNodes(Zqs_Layout *layout);

/* ---- treeview_columns.cc ------------------------------------------------------- */

/* Data columns with their name table: the widget's, or ones not yet committed. */
struct TreeviewColumnSet {
    TreeviewColumn *columns;
    Tcl_WideInt count;
    Tcl_HashTable *names;
};

TreeviewColumn *FindColumn(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr);
TreeviewColumn *GetColumnIn(Tcl_Interp *interp, const TreeviewColumnSet &set, Tcl_Obj *objPtr);
TreeviewColumn *GetColumn(Tcl_Interp *interp, TreeviewWidget *tv, Tcl_Obj *objPtr);
/* The display index of a shown column, or -1. */
Tcl_WideInt TreeviewShownIndex(TreeviewWidget *tv, TreeviewColumn *column);

/* ---- treeview_select.cc -------------------------------------------------------- */

void TreeviewEventProc(void *clientData, XEvent *eventPtr);
int TreeviewBoundingBox(TreeviewWidget *tv, TreeviewItem *item, TreeviewColumn *column,
	Zqs_Box *boxPtr);
void TreeviewUpdateLayout(TreeviewWidget *tv);

/* ---- Subcommand procedures ------------------------------------------------------ */

#define TREEVIEW_COMMAND(name) \
    int name(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])

/* treeview_items.cc */
TREEVIEW_COMMAND(TreeviewAfterCommand);
TREEVIEW_COMMAND(TreeviewBeforeCommand);
TREEVIEW_COMMAND(TreeviewChildrenCommand);
TREEVIEW_COMMAND(TreeviewCollapseCommand);
TREEVIEW_COMMAND(TreeviewDeleteCommand);
TREEVIEW_COMMAND(TreeviewDepthCommand);
TREEVIEW_COMMAND(TreeviewDetachCommand);
TREEVIEW_COMMAND(TreeviewDetachedCommand);
TREEVIEW_COMMAND(TreeviewExpandCommand);
TREEVIEW_COMMAND(TreeviewExistsCommand);
TREEVIEW_COMMAND(TreeviewHasChildrenCommand);
TREEVIEW_COMMAND(TreeviewHideCommand);
TREEVIEW_COMMAND(TreeviewIdCommand);
TREEVIEW_COMMAND(TreeviewIndexCommand);
TREEVIEW_COMMAND(TreeviewInsertCommand);
TREEVIEW_COMMAND(TreeviewItemCommand);
TREEVIEW_COMMAND(TreeviewMoveCommand);
TREEVIEW_COMMAND(TreeviewNextCommand);
TREEVIEW_COMMAND(TreeviewParentCommand);
TREEVIEW_COMMAND(TreeviewPrevCommand);
TREEVIEW_COMMAND(TreeviewRangeCommand);
TREEVIEW_COMMAND(TreeviewSetCommand);
TREEVIEW_COMMAND(TreeviewSizeCommand);
TREEVIEW_COMMAND(TreeviewUnhideCommand);
TREEVIEW_COMMAND(TreeviewVisibleCommand);
/* treeview_columns.cc */
TREEVIEW_COMMAND(TreeviewColumnCommand);
TREEVIEW_COMMAND(TreeviewHeadingCommand);
TREEVIEW_COMMAND(TreeviewDragCommand);
TREEVIEW_COMMAND(TreeviewDropCommand);
/* treeview_select.cc */
TREEVIEW_COMMAND(TreeviewBBoxCommand);
TREEVIEW_COMMAND(TreeviewCellFocusCommand);
TREEVIEW_COMMAND(TreeviewCellSelectionCommand);
TREEVIEW_COMMAND(TreeviewCurrentCommand);
TREEVIEW_COMMAND(TreeviewFocusCommand);
TREEVIEW_COMMAND(TreeviewIdentifyCommand);
TREEVIEW_COMMAND(TreeviewSeeCommand);
TREEVIEW_COMMAND(TreeviewSelectionCommand);
TREEVIEW_COMMAND(TreeviewXViewCommand);
TREEVIEW_COMMAND(TreeviewYViewCommand);
/* treeview_sort.cc */
TREEVIEW_COMMAND(TreeviewSortCommand);
TREEVIEW_COMMAND(TreeviewSearchCommand);
/* treeview_tags.cc */
extern const Zqs_Ensemble treeviewTagCommands[];

/* Registers the class command "zqs::treeview", its elements and layouts. */
void ZqsTreeview_Init(Tcl_Interp *interp);

/* Walking words of after, before, range, size, selection: -hidden ... -norecurse. */
int TreeviewWalkOption(Tcl_Interp *interp, Tcl_Obj *objPtr, int *hiddenPtr, int *recursePtr);

#endif
