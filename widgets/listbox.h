/*
 * listbox.h --
 *
 *	The listbox record and what its two halves share: the record,
 *	options and item-changing commands (listbox.cc) and the view,
 *	selection, events and display (listbox_view.cc).
 */

#ifndef ZQ_WIDGETS_LISTBOX_H
#define ZQ_WIDGETS_LISTBOX_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of ZqListbox.flags. */
#define ZQ_LISTBOX_REDRAW_PENDING 0x01
#define ZQ_LISTBOX_UPDATE_V_SCROLL 0x02
#define ZQ_LISTBOX_UPDATE_H_SCROLL 0x04
#define ZQ_LISTBOX_GOT_FOCUS 0x08
#define ZQ_LISTBOX_MAXWIDTH_STALE 0x10
#define ZQ_LISTBOX_DELETED 0x20

enum {
    ZQ_LISTBOX_DISABLED,
    ZQ_LISTBOX_NORMAL
};
enum {
    ZQ_ACTIVE_DOTBOX,
    ZQ_ACTIVE_NONE,
    ZQ_ACTIVE_UNDERLINE
};

/* The colours one item may carry; null where not set. */
typedef struct ZqListboxItemAttrs {
    Zq_3DBorder border;
    Zq_3DBorder selBorder;
    ZqColor *fgColor;
    ZqColor *selFgColor;
} ZqListboxItemAttrs;

typedef struct ZqListbox {
    Zq_Window *win;
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;	 /* null once the command is gone */
    Zq_OptionTable *optionTable; /* both the thread's, kept */
    Zq_OptionTable *itemAttrOptionTable;
    Tcl_Obj *listVarName;
    struct ZqVarTrace *listVarTrace; /* the trace on it, null while untraced */
    Tcl_Obj *listObj;		     /* the items; one reference held */
    Tcl_Size nElements;
    Tcl_HashTable *selection;	  /* keys: selected indices */
    Tcl_HashTable *itemAttrTable; /* keys: indices; values: ZqListboxItemAttrs */
    Zq_3DBorder normalBorder;
    Tcl_Obj *borderWidthObj;
    int relief;
    Tcl_Obj *highlightWidthObj;
    ZqColor *highlightBgColorPtr;
    ZqColor *highlightColorPtr;
    int inset;
    Zq_Font font;
    ZqColor *fgColorPtr;
    ZqColor *dfgColorPtr;
    GC textGC;
    Zq_3DBorder selBorder;
    Zq_3DBorder inactiveBorder;
    Tcl_Obj *selBorderWidthObj;
    ZqColor *selFgColorPtr;
    ZqColor *inactiveFgColorPtr;
    GC selTextGC;
    int width;
    int height;
    int lineHeight;
    int topIndex;
    int fullLines;
    int partialLine;
    char setGrid;
    int maxWidth;
    int maxWidthCount; /* items as wide as maxWidth; 0: not known */
    int xScrollUnit;
    int xOffset;
    Tcl_Obj *selectMode;
    int numSelected;
    int selectAnchor;
    char exportSelection;
    int active;
    int activeStyle;
    int scanMarkX, scanMarkY;
    int scanMarkXOffset, scanMarkYIndex;
    Zq_Cursor cursor;
    Tcl_Obj *takeFocus;
    Tcl_Obj *yScrollCmd;
    Tcl_Obj *xScrollCmd;
    int state;
    Pixmap gray;
    int flags;
    int justify;
    Tcl_Obj *selectionText; /* the joined selection of the retrieval in progress */
} ZqListbox;

/* The class command listbox (client data unused). */
int ZqListboxCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

#ifdef __cplusplus
}

/* ---- Shared by the two halves (C++ only) ---- */

/* Whole pixels of a distance option kept as a value (0 when empty). */
int ZqListboxPixels(const ZqListbox *listPtr, Tcl_Obj *value);

/* Schedules the idle redisplay (only for a mapped, living listbox). */
void ZqListboxEventuallyRedraw(ZqListbox *listPtr);

/* Whether the listbox exports its selection (option on, interpreter not safe). */
bool ZqListboxExports(const ZqListbox *listPtr);

/* The final free through the interpreter's deferred free. */
void ZqListboxFree(void *memPtr);

/* The window is being destroyed: command, grid, pending redisplay, record. */
void ZqListboxDestroyed(ZqListbox *listPtr);

/* View half. */
void ZqListboxWorldChanged(void *instanceData);
/*
 * Measures the items and requests the widget's size. The request and the
 * internal border may run scripts at once: false when the listbox was
 * destroyed (then it may be freed: the caller touches it no more).
 */
[[nodiscard]] bool ZqComputeListboxGeometry(ZqListbox *listPtr, bool fontChanged,
	bool maxIsStale, bool updateGrid);
void ZqListboxEventProc(void *clientData, XEvent *eventPtr);
void ZqDisplayListbox(void *clientData);
int ZqListboxNearest(ZqListbox *listPtr, int y);
void ZqListboxSetTop(ZqListbox *listPtr, int index);
void ZqListboxSetXOffset(ZqListbox *listPtr, int offset);
void ZqListboxScanDrag(ZqListbox *listPtr, int x, int y);
void ZqListboxSelectRange(ZqListbox *listPtr, int first, int last, bool select);
Tcl_Size ZqListboxSelectionHandler(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes);
void ZqListboxSelectionLost(void *clientData);
void ZqListboxClaimSelection(ZqListbox *listPtr);

/* Widget subcommands of the view half: bbox, see, selection, xview, yview. */
int ZqListboxBboxCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqListboxSeeCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqListboxSelectionCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqListboxXviewCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqListboxYviewCmd(ZqListbox *listPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * Parses a listbox index; endIsSize makes end mean the item count rather
 * than the last item. TCL_ERROR with a message for a bad index.
 */
int ZqListboxParseIndex(Tcl_Interp *interp, ZqListbox *listPtr, Tcl_Obj *indexObj,
	bool endIsSize, int *indexPtr);

#endif

#endif
