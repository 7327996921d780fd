/*
 * panedwindow.h --
 *
 *	The panedwindow and pane records and what the two halves of the
 *	widget share: records, options, commands and pane management
 *	(panedwindow.cc), and layout, sashes, the proxy and drawing
 *	(panedwindow_layout.cc).
 */

#ifndef ZQ_WIDGETS_PANEDWINDOW_H
#define ZQ_WIDGETS_PANEDWINDOW_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of ZqPanedWindow.flags. */
#define ZQ_PW_REDRAW_PENDING 0x01
#define ZQ_PW_WIDGET_DELETED 0x02
#define ZQ_PW_REQUESTED_RELAYOUT 0x04
#define ZQ_PW_PROXY_REDRAW_PENDING 0x10
#define ZQ_PW_RESIZE_PENDING 0x20

enum {
    ZQ_PW_HORIZONTAL,
    ZQ_PW_VERTICAL
};

/* -stretch values in table order. */
enum {
    ZQ_STRETCH_ALWAYS,
    ZQ_STRETCH_FIRST,
    ZQ_STRETCH_LAST,
    ZQ_STRETCH_MIDDLE,
    ZQ_STRETCH_NEVER
};

/* -sticky bits. */
#define ZQ_STICK_NORTH 1
#define ZQ_STICK_EAST 2
#define ZQ_STICK_SOUTH 4
#define ZQ_STICK_WEST 8

typedef struct ZqPane ZqPane;

typedef struct ZqPanedWindow {
    Zq_Window *win;	 /* null once destruction has begun */
    Zq_Window *proxywin; /* null once the proxy is gone */
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    Zq_OptionTable *optionTable; /* both the thread's, kept */
    Zq_OptionTable *paneOpts;
    Zq_3DBorder background;
    Tcl_Obj *borderWidthPtr;
    int relief;
    Tcl_Obj *widthPtr;	/* null when empty */
    Tcl_Obj *heightPtr; /* null when empty */
    int orient;		/* ZQ_PW_HORIZONTAL or ZQ_PW_VERTICAL */
    Zq_Cursor cursor;
    char opaqueResize; /* read by the class bindings only */
    int sashRelief;
    Tcl_Obj *sashWidthPtr;
    Tcl_Obj *sashPadPtr;
    char showHandle;
    Tcl_Obj *handleSizePtr;
    Tcl_Obj *handlePadPtr;
    Zq_Cursor sashCursor; /* read by the class bindings only */
    GC gc;		  /* background = -background; copies pixmaps */
    int proxyx, proxyy;
    Zq_3DBorder proxyBackground; /* null when empty */
    Tcl_Obj *proxyBorderWidthPtr;
    int proxyRelief; /* ZQ_RELIEF_NULL when empty */
    ZqPane **panes;  /* in display order */
    Tcl_Size numPanes;
    int flags; /* ZQ_PW_* */
} ZqPanedWindow;

struct ZqPane {
    Zq_Window *win;
    Tcl_Obj *minSizePtr;
    Tcl_Obj *padXPtr, *padYPtr;
    Tcl_Obj *widthPtr, *heightPtr; /* -width, -height as given */
    int sticky;			   /* ZQ_STICK_* bits */
    int x, y;			   /* slot's top-left corner, before padding */
    int paneWidth, paneHeight;	   /* the pane's own size along the axis */
    int sashx, sashy;
    int markx, marky;
    int handlex, handley;
    int stretch; /* ZQ_STRETCH_* */
    char hide;
    ZqPanedWindow *containerPtr; /* null once unlinked */
    Zq_Window *after, *before;	 /* used only while panes are added */
    int width, height;		 /* -width, -height; 0 or less: not set */
};

/* The class command panedwindow. */
int ZqPanedWindowCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* ---- Shared between the halves ------------------------------------------- */

/* Whole pixels of a distance option kept as a value (0 when empty or bad). */
int ZqPanedWindowPixels(const ZqPanedWindow *pwPtr, Tcl_Obj *value);
/* The proxy window while it lives, else null (see panedwindow.cc). */
Zq_Window *ZqPanedWindowProxy(ZqPanedWindow *pwPtr);

/* Pixels of a pane's distance option, measured on the pane's window. */
int ZqPanePixels(const ZqPane *panePtr, Tcl_Obj *value);

/* Schedules the idle display unless one is pending or the window is unmapped. */
void ZqPanedWindowEventuallyRedraw(ZqPanedWindow *pwPtr);

/* The layout half (panedwindow_layout.cc). */
void ZqComputePanedWindowGeometry(ZqPanedWindow *pwPtr);
void ZqArrangePanes(ZqPanedWindow *pwPtr);
/* The idle call that arranges the panes (ZQ_PW_RESIZE_PENDING marks it queued). */
void ZqArrangePanesWhenIdle(void *clientData);
void ZqPanedWindowMoveSash(ZqPanedWindow *pwPtr, Tcl_Size sash, int diff);
int ZqPanedWindowSashCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqPanedWindowIdentify(ZqPanedWindow *pwPtr, Tcl_Interp *interp, int x, int y);
int ZqPanedWindowProxyCmd(ZqPanedWindow *pwPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
void ZqDisplayPanedWindow(void *clientData);
void ZqDisplayProxyWindow(void *clientData);

#ifdef __cplusplus
}
#endif

#endif
