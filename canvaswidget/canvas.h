/*
 * canvas.h --
 *
 *	The canvas widget record and what the units of the canvas share
 *	across each other: the widget (canvas.cc), item types and registry,
 *	the widget command, tag searches, item bindings, item utilities,
 *	geometry functions, PostScript output and the built-in item types.
 *	The public records (items, item types, text information, dashes,
 *	outlines, smoothing methods) are in include/zqCanvas.h.
 */

#ifndef ZQ_CANVASWIDGET_CANVAS_H
#define ZQ_CANVASWIDGET_CANVAS_H

#include "zq.h"
#include "zqIntDecls.h"
#include "../core/int_limits.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

struct ZqTagSearchExpr;
struct ZqCanvasIdIndex;
struct ZqCanvasTagIndex;
struct ZqCanvasBoxIndex;

/* ---- The canvas widget record ------------------------------------------ */

struct Zq_Canvas {
    Zq_Window *window; /* null once the window is being destroyed */
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    Zq_Item *firstItem; /* display list, bottom ... */
    Zq_Item *lastItem;	/* ... to top */

    Tcl_Obj *borderWidthObj;	/* -borderwidth */
    Zq_3DBorder bgBorder;	/* -background */
    int relief;			/* -relief */
    Tcl_Obj *highlightWidthObj; /* -highlightthickness */
    ZqColor *highlightBgColor;	/* -highlightbackground */
    ZqColor *highlightColor;	/* -highlightcolor */
    int inset;			/* border width + highlight thickness */
    GC pixmapGC;		/* background colour, copy, no exposures */
    Tcl_Obj *widthObj;		/* -width */
    Tcl_Obj *heightObj;		/* -height */

    int redrawX1, redrawY1; /* damage in canvas coordinates */
    int redrawX2, redrawY2;
    int confine; /* -confine */

    Zq_CanvasTextInfo textInfo;
    Tcl_Obj *insertBorderWidthObj; /* -insertborderwidth */
    Tcl_Obj *insertWidthObj;	   /* -insertwidth */
    Tcl_Obj *selectBorderWidthObj; /* -selectborderwidth */
    int insertOnTime;		   /* -insertontime, ms */
    int insertOffTime;		   /* -insertofftime, ms */
    Tcl_TimerToken insertBlinkHandler;

    int xOrigin, yOrigin; /* canvas coordinate of the window's top-left */
    int drawableXOrigin;  /* canvas coordinate of the drawable's */
    int drawableYOrigin;  /* top-left during a redisplay */

    Zq_BindingTable bindingTable; /* created by the first bind */
    Zq_Item *currentItem;
    Zq_Item *newCurrentItem;
    double closeEnough; /* -closeenough */
    XEvent pickEvent;	/* last event used to pick the current item */
    int state;		/* modifier and button state of that event */

    Tcl_Obj *xScrollCmdObj; /* -xscrollcommand, null when empty */
    Tcl_Obj *yScrollCmdObj; /* -yscrollcommand, null when empty */
    int scrollX1, scrollY1; /* parsed -scrollregion, zeros when none */
    int scrollX2, scrollY2;
    Tcl_Obj *regionObj; /* -scrollregion text, null when empty */
    Tcl_Obj *xScrollIncrementObj;
    Tcl_Obj *yScrollIncrementObj;
    int scanX, scanXOrigin; /* scan mark state */
    int scanY, scanYOrigin;

    Zq_Item *hotPtr;		   /* identifier lookup cache */
    Zq_Item *hotPrevPtr;	   /* the item before hotPtr */
    Zq_Cursor cursor;		   /* -cursor */
    Tcl_Obj *takeFocusObj;	   /* -takefocus */
    double pixelsPerMM;		   /* fixed at creation */
    int flags;			   /* ZQ_CANVAS_* below */
    Tcl_WideInt nextId;		   /* next item identifier, from 1 */
    Zq_PostscriptInfo psInfo;	   /* non-null while postscript runs */
    ZqCanvasIdIndex *idIndex;	   /* identifier -> item (canvas_id_index.cc), made on first use */
    int canvasState;		   /* -state: ZQ_STATE_NORMAL or _DISABLED */
    Zq_TSOffset tsoffset;	   /* -offset */
    ZqTagSearchExpr *bindTagExprs; /* compiled expressions of bind */
    ZqCanvasTagIndex *tagIndex;	   /* holders of each tag (canvas_tag_index.cc), made on first use */
    ZqCanvasBoxIndex *boxIndex;	   /* boxes and stacking keys (canvas_box_index.cc), made on first use */
    unsigned long itemsDeleted;	   /* counts item deletions; see ZqCanvasMark */
};

/* Zq_Canvas.flags. */
#define ZQ_CANVAS_REDRAW_PENDING 0x001
#define ZQ_CANVAS_REDRAW_BORDERS 0x002
#define ZQ_CANVAS_REPICK_NEEDED 0x004
#define ZQ_CANVAS_UPDATE_SCROLLBARS 0x020
#define ZQ_CANVAS_LEFT_GRABBED_ITEM 0x040
#define ZQ_CANVAS_REPICK_IN_PROGRESS 0x100
#define ZQ_CANVAS_BBOX_NOT_EMPTY 0x200

/*
 * The state that applies to an item: its own, or the canvas's when unset.
 */
inline int ZqCanvasItemState(const Zq_Canvas *canvas, const Zq_Item *item)
{
    return item->state == ZQ_STATE_NULL ? canvas->canvasState : item->state;
}

/*
 * Item procedures may run scripts (a window item maps its child, whose
 * bindings run at once), and a script may delete items or destroy the
 * canvas. Code that holds an item across such a call keeps the canvas
 * preserved, takes a mark before the call and, when ZqCanvasChangedSince
 * says so afterwards, no longer touches any item it held.
 */
inline unsigned long ZqCanvasMark(const Zq_Canvas *canvas)
{
    return canvas->itemsDeleted;
}

inline bool ZqCanvasChangedSince(const Zq_Canvas *canvas, unsigned long mark)
{
    return canvas->window == nullptr || canvas->itemsDeleted != mark;
}

/* ---- Canvas widget (canvas.cc) ----------------------------------------- */

/*
 * The error of a drawing or PostScript run stopped because its items ran
 * scripts that destroyed the canvas or deleted items.
 */
int ZqCanvasChangedError(Tcl_Interp *interp);

extern "C" int ZqCanvasCmd(void *clientData, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[]);
void ZqCanvasRedrawItem(Zq_Canvas *canvas, Zq_Item *item);
void ZqCanvasSetOrigin(Zq_Canvas *canvas, int xOrigin, int yOrigin);
void ZqCanvasWorldChanged(void *instanceData);
/* Schedules the idle redisplay unless it is pending. */
void ZqCanvasScheduleRedisplay(Zq_Canvas *canvas);
/* Redraws the whole visible area of the canvas. */
void ZqCanvasRedrawAll(Zq_Canvas *canvas);
/*
 * Damages the boxes, as they are now, of the items that asked for a redraw
 * since the last time, and clears their requests.
 */
void ZqCanvasProcessRedrawRequests(Zq_Canvas *canvas);

/* ---- Item types and registry (canvas_types.cc) ------------------------- */

/* Links the nine built-in types if that has not happened yet. */
void ZqCanvasInitItemTypes();
/*
 * The one type whose name begins with the word, or null with the error
 * in the interpreter result.
 */
Zq_ItemType *ZqCanvasLookupItemType(Tcl_Interp *interp, const char *word);

/* The built-in type records (one per item unit). */
extern Zq_ItemType zqRectangleType;
extern Zq_ItemType zqOvalType;
extern Zq_ItemType zqPolygonType;
extern Zq_ItemType zqLineType;
extern Zq_ItemType zqArcType;
extern Zq_ItemType zqTextType;
extern Zq_ItemType zqBitmapType;
extern Zq_ItemType zqImageType;
extern Zq_ItemType zqWindowType;

/* ---- Widget command (canvas_cmd.cc) ------------------------------------ */

extern "C" int ZqCanvasWidgetCmd(void *clientData, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[]);
/* Deletes one item: bindings, focus, selection, current, list, memory. */
void ZqCanvasDeleteItem(Zq_Canvas *canvas, Zq_Item *item);

/* ---- Tag searches and expressions (canvas_tags.cc) --------------------- */

/* A compiled tag expression (also kept by bind for expression bindings). */
struct ZqTagSearchExpr {
    ZqTagSearchExpr *next; /* link in Zq_Canvas.bindTagExprs */
    Zq_Uid uid;		   /* the whole tagOrId text, interned */
    Zq_Uid *uids;	   /* the compiled program */
    int allocated;
    int length;
    int index; /* evaluation position */
    int match; /* result of the last evaluation */
};

/* Kinds of tagOrId. */
enum ZqSearchType {
    kSearchNone = 0,
    kSearchId = 1,
    kSearchAll = 2,
    kSearchTag = 3,
    kSearchExpr = 4
};

/* One search over the items of a canvas (see canvas_tags.cc). */
struct ZqTagSearch {
    Zq_Canvas *canvas;
    Zq_Item *currentPtr; /* the item returned last */
    Zq_Item *lastPtr;	 /* the item before the next candidate */
    int searchOver;
    int type;		/* ZqSearchType */
    Tcl_WideUInt id;	/* for kSearchId */
    const char *string; /* the tagOrId text */
    Tcl_Size stringIndex;
    Tcl_Size stringLength;
    char *rewritebuffer;
    Tcl_Size rewritebufferAllocated;
    ZqTagSearchExpr *expr;
};

/*
 * Classifies a tagOrId into *searchPtrPtr (allocated on first use, reused
 * for later words of the same command). TCL_ERROR with a message for a
 * malformed expression.
 */
int ZqTagSearchScan(Zq_Canvas *canvas, Tcl_Obj *tagObj,
	ZqTagSearch **searchPtrPtr);
/* The identifier index (canvas_id_index.cc): the items in the display list by identifier. */
void ZqCanvasIndexId(Zq_Canvas *canvas, Zq_Item *item);
void ZqCanvasUnindexId(Zq_Canvas *canvas, Zq_Item *item);
Zq_Item *ZqCanvasIdItem(Zq_Canvas *canvas, Tcl_WideInt id);
/* Asks the processor for the slot of the identifier, ahead of a lookup or removal. */
void ZqCanvasPrefetchId(Zq_Canvas *canvas, Tcl_WideInt id);
void ZqCanvasFreeIdIndex(Zq_Canvas *canvas);
/*
 * The tag index (canvas_tag_index.cc): every change to the tags of an item
 * in the display list goes through it, one tag or all of an item's at once.
 */
void ZqCanvasIndexTag(Zq_Canvas *canvas, Zq_Item *item, Zq_Uid tag);
void ZqCanvasUnindexTag(Zq_Canvas *canvas, Zq_Item *item, Zq_Uid tag);
void ZqCanvasIndexItemTags(Zq_Canvas *canvas, Zq_Item *item);
void ZqCanvasUnindexItemTags(Zq_Canvas *canvas, Zq_Item *item);
/* How many tag occurrences items hold; *solePtr: the one holder when known, else null. */
Tcl_Size ZqCanvasTagHolders(Zq_Canvas *canvas, Zq_Uid tag, Zq_Item **solePtr);
/*
 * The uid of text: from the index when an item of the canvas holds or
 * held the tag, which reads no uid table and seldom the text of the tag
 * found, else from Zq_GetUid.
 */
Zq_Uid ZqCanvasTagUid(Zq_Canvas *canvas, const char *text);
/* Asks the processor for the text of the item's tags, which unindexing it reads. */
void ZqCanvasPrefetchTags(Zq_Canvas *canvas, const Zq_Item *item);
void ZqCanvasFreeTagIndex(Zq_Canvas *canvas);

/* The first, then the following matching items in stacking order. */
Zq_Item *ZqTagSearchFirst(ZqTagSearch *searchPtr);
Zq_Item *ZqTagSearchNext(ZqTagSearch *searchPtr);
/* Frees a search record (null allowed). */
void ZqTagSearchDestroy(ZqTagSearch *searchPtr);
/* Evaluates a compiled expression against an item's tags. */
int ZqTagSearchEvalExpr(ZqTagSearchExpr *expr, Zq_Item *item);
void ZqTagSearchExprDestroy(ZqTagSearchExpr *expr);
/* The item with that identifier, through the cache, or null. */
Zq_Item *ZqCanvasFindItemById(Zq_Canvas *canvas, Tcl_WideInt id);
/* The canvas record of a canvas window, or null for another window. */
Zq_Canvas *ZqCanvasOfWindow(Zq_Window *win);
/* Whether the item is one of the canvas's (not one being created). */
bool ZqCanvasHoldsItem(Zq_Canvas *canvas, const Zq_Item *item);
/* find and addtag search commands: objv starts at the search word. */
int ZqCanvasFindItems(Tcl_Interp *interp, Zq_Canvas *canvas, Tcl_Size objc,
	Tcl_Obj *const objv[], Tcl_Obj *newTag, Tcl_Size first,
	ZqTagSearch **searchPtrPtr);
/* Adds a tag to an item unless it has it (the array grows by 5). */
void ZqCanvasAddTag(Zq_Canvas *canvas, Zq_Item *item, Zq_Uid tag);

/* ---- Box index (canvas_box_index.cc) ---------------------------------- */

/*
 * Every item of the display list has an entry (Zq_Item.reserved) holding
 * its stacking key and, for the built-in types, its box as last told.
 * The canvas tells the index when an item joins the list at the top,
 * when a run of items moved in the stacking order, and before and after
 * every call that may change an item's box: between the two the item is
 * loose, a candidate of every search, so that a script run in between
 * still finds it. An item leaves the index before it is freed.
 */
void ZqCanvasIndexAddItem(Zq_Canvas *canvas, Zq_Item *item);
void ZqCanvasIndexRemoveItem(Zq_Canvas *canvas, Zq_Item *item);
/* The run of count linked items from first to last was put in a new place. */
void ZqCanvasIndexRestacked(Zq_Canvas *canvas, Zq_Item *first, Zq_Item *last, size_t count);
void ZqCanvasBoxWillChange(Zq_Canvas *canvas, Zq_Item *item);
void ZqCanvasBoxChanged(Zq_Canvas *canvas, Zq_Item *item);
/*
 * Runs change, a call that may change the item's box (and may run
 * scripts), with the index told before and after; the item stays loose
 * when scripts deleted items meanwhile.
 */
template <typename Change>
void ZqCanvasChangeBox(Zq_Canvas *canvas, Zq_Item *item, Change change)
{
    ZqCanvasBoxWillChange(canvas, item);
    unsigned long mark = ZqCanvasMark(canvas);
    change();
    if (!ZqCanvasChangedSince(canvas, mark)) {
	ZqCanvasBoxChanged(canvas, item);
    }
}
/*
 * Fills items, in stacking order, with every item whose box may meet the
 * area x1..x2, y1..y2 (edges included), and perhaps others; the caller
 * tests each. False (items empty) when walking the display list is the
 * cheaper way.
 */
bool ZqCanvasItemsNear(Zq_Canvas *canvas, int x1, int y1, int x2, int y2,
	std::vector<Zq_Item *> &items);
/* Whether a lies below b in the stacking order (both in the display list). */
bool ZqCanvasStacksBelow(Zq_Canvas *canvas, const Zq_Item *a, const Zq_Item *b);
/* Whether the grid holds the box of every item: none is of another type or in a change. */
bool ZqCanvasAllBoxesPlaced(Zq_Canvas *canvas);
/* Whether the canvas holds items of a type that is always redrawn. */
bool ZqCanvasAlwaysRedrawnItems(Zq_Canvas *canvas);
/* Counts changes of boxes, keys and entries: a walk over candidates taken earlier is stale when it moved. */
unsigned long ZqCanvasIndexChanges(Zq_Canvas *canvas);
/* Redraw requests: the items whose ZQ_ITEM_NEED_REDRAW was set, without walking the list. */
void ZqCanvasIndexRequestRedraw(Zq_Canvas *canvas, Zq_Item *item);
void ZqCanvasTakeRedrawRequests(Zq_Canvas *canvas, std::vector<Zq_Item *> &items);
void ZqCanvasFreeBoxIndex(Zq_Canvas *canvas);
/*
 * The block of a new item of the type, with room for its entry in the
 * index ahead of it (header fields unset); ZqCanvasFreeItem frees it and
 * the item's tag array after the type's delete procedure ran.
 */
Zq_Item *ZqCanvasAllocItem(const Zq_ItemType *type);
void ZqCanvasFreeItem(Zq_Item *item);
/*
 * Ask the processor for memory ahead of reading it: on a large canvas
 * item records and index slots are seldom in the cache, and misses asked
 * for together overlap instead of coming one after another. The first
 * asks for the item's header and index entry without reading them; the
 * second reads them and asks for the item's cell in the box index and the
 * rest of its record (up to 512 bytes).
 */
void ZqCanvasPrefetchHeader(const Zq_Item *item);
void ZqCanvasPrefetchItem(Zq_Canvas *canvas, const Zq_Item *item);

/* ---- Bindings, current item, focus, selection (canvas_bind.cc) --------- */

/* The binding event handler of the canvas window. */
void ZqCanvasBindProc(void *clientData, XEvent *eventPtr);
/* Picks the current item with an event (or the saved pick event). */
void ZqCanvasPickCurrentItem(Zq_Canvas *canvas, XEvent *eventPtr);
/* Focus in/out of the canvas window (also after reconfiguration). */
void ZqCanvasFocus(Zq_Canvas *canvas, int gotFocus);
/* The PRIMARY selection handler. */
Tcl_Size ZqCanvasFetchSelection(void *clientData, Tcl_Size offset,
	char *buffer, Tcl_Size maxBytes);
int ZqCanvasBindCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqCanvasFocusCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqCanvasIcursorCmd(Zq_Canvas *canvas, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqCanvasSelectCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* ---- PostScript output (canvas_ps.cc) ---------------------------------- */

/* The state of one postscript run (Zq_PostscriptInfo points to it). */
struct ZqPostscriptState {
    int x, y;			  /* top-left of the area, canvas coordinates */
    int width, height;		  /* -1: the window's */
    int x2, y2;			  /* x + width, y + height */
    Tcl_Obj *pageXObj, *pageYObj; /* -pagex, -pagey */
    double pageX, pageY;	  /* printer points */
    Tcl_Obj *pageWidthObj, *pageHeightObj;
    double scale;	     /* printer points per canvas pixel */
    int pageAnchor;	     /* -pageanchor */
    int rotate;		     /* -rotate */
    Tcl_Obj *fontVarObj;     /* -fontmap */
    Tcl_Obj *colorVarObj;    /* -colormap */
    Tcl_Obj *colorModeObj;   /* -colormode */
    int colorLevel;	     /* 0 mono, 1 gray, 2 colour */
    Tcl_Obj *fileObj;	     /* -file */
    Tcl_Obj *channelNameObj; /* -channel */
    Tcl_Channel chan;
    Tcl_HashTable fontTable; /* PostScript font names used */
    int prepass;	     /* 1 while collecting fonts */
    int prolog;		     /* -prolog */
    Zq_Window *window;	     /* the canvas window */
    /* The -colormap and -fontmap arrays, read before any item is printed. */
    std::unordered_map<std::string, std::string> colorMap, fontMap;
};

int ZqCanvasPostscriptCmd(Zq_Canvas *canvas, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[]);
/*
 * A name from outside (a window path or class, a font, a user's name) as
 * it may stand in the document: every byte outside printable ASCII, and a
 * backslash, becomes a \ooo octal escape, so that no name can end a
 * comment line; in a name token (asName) also the space and the
 * delimiters ()<>[]{}/% do, so that it stays one token.
 */
std::string ZqPsSafeText(const char *text, bool asName);
extern "C" int ZqPostscriptXImage(Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, XImage *ximage, int x, int y, int width,
	int height);

/* ---- Item utilities (canvas_util.cc) ----------------------------------- */

extern const Zq_CustomOption zqCanvasTagsOption;
extern const Zq_CustomOption zqCanvasDashOption;
extern const Zq_CustomOption zqCanvasSmoothOption;

extern "C" int ZqCanvasDashParseProc(void *clientData, Tcl_Interp *interp,
	Zq_Window *win, const char *value, char *record, Tcl_Size offset);
extern "C" const char *ZqCanvasDashPrintProc(void *clientData,
	Zq_Window *win, char *record, Tcl_Size offset,
	Tcl_FreeProc **freeProcPtr);
extern "C" int ZqSmoothParseProc(void *clientData, Tcl_Interp *interp,
	Zq_Window *win, const char *value, char *record, Tcl_Size offset);
extern "C" const char *ZqSmoothPrintProc(void *clientData, Zq_Window *win,
	char *record, Tcl_Size offset, Tcl_FreeProc **freeProcPtr);
int ZqCanvasPathToPoints(Zq_Canvas *canvas, int numPoints,
	const double *coordPtr, XPoint *outArr);
extern "C" void ZqRotatePoint(double originX, double originY, double sine,
	double cosine, double *xPtr, double *yPtr);

/* ---- Geometry functions (canvas_geom.cc) ------------------------------- */

extern "C" {
double ZqLineToPoint(double end1Ptr[], double end2Ptr[], double pointPtr[]);
int ZqLineToArea(double end1Ptr[], double end2Ptr[], double rectPtr[]);
int ZqThickPolyLineToArea(double *coordPtr, int numPoints, double width,
	int capStyle, int joinStyle, double *rectPtr);
int ZqOvalToArea(double *ovalPtr, double *rectPtr);
double ZqOvalToPoint(double ovalPtr[], double width, int filled,
	double pointPtr[]);
int ZqPolygonToArea(double *polyPtr, int numPoints, double *rectPtr);
double ZqPolygonToPoint(double *polyPtr, int numPoints, double *pointPtr);
void ZqGetButtPoints(double p1[], double p2[], double width, int project,
	double m1[], double m2[]);
int ZqGetMiterPoints(double p1[], double p2[], double p3[], double width,
	double m1[], double m2[]);
void ZqIncludePoint(Zq_Item *itemPtr, double *pointPtr);
void ZqBezierScreenPoints(Zq_Canvas *canvas, double control[],
	int numSteps, XPoint *xPointPtr);
void ZqBezierPoints(double control[], int numSteps, double *coordPtr);
int ZqMakeBezierCurve(Zq_Canvas *canvas, double *pointPtr, int numPoints,
	int numSteps, XPoint xPoints[], double dblPoints[]);
int ZqMakeRawCurve(Zq_Canvas *canvas, double *pointPtr, int numPoints,
	int numSteps, XPoint xPoints[], double dblPoints[]);
void ZqMakeBezierPostscript(Tcl_Interp *interp, Zq_Canvas *canvas,
	double *pointPtr, int numPoints);
void ZqMakeRawCurvePostscript(Tcl_Interp *interp, Zq_Canvas *canvas,
	double *pointPtr, int numPoints);
void ZqFillPolygon(Zq_Canvas *canvas, double *coordPtr, int numPoints,
	Display *display, Drawable drawable, GC gc, GC outlineGC);
}

/*
 * The largest magnitude of a box coordinate or size made from a floating
 * value: within +-2^30, a box can grow by line widths, or a corner by a
 * size, without overflowing an int.
 */
constexpr int kZqBoxLimit = 1073741823;

/*
 * Truncates toward zero into a 32-bit integer, as the box rules ask (also for search boxes built from distances).
 * Values beyond kZqBoxLimit (or NaN) are clamped.
 */
inline int ZqTrunc(double value)
{
    constexpr double kLimit = kZqBoxLimit;
    return ZqClampDoubleToInt(std::clamp(value, -kLimit, kLimit));
}

/*
 * The largest magnitude a scaled or rotated coordinate is stored with.
 * Coordinates start within the int range and a move adds at most that
 * much, so only scaling can carry one to infinity; kept within this bound,
 * the differences and sums the next transformation makes stay finite and
 * no item stores Inf or NaN.
 */
constexpr double kZqFarCoord = 1e300;

/* value scaled by factor about origin, within +-kZqFarCoord. */
inline double ZqScaleCoord(double origin, double factor, double value)
{
    return std::clamp(origin + factor * (value - origin), -kZqFarCoord, kZqFarCoord);
}

#endif
