/*
 * frame.h --
 *
 *	The record shared by frames, toplevels and labelframes, and the frame
 *	functions other units call (the core initializer, wm manage/forget,
 *	the image command, tests).
 */

#ifndef ZQ_WIDGETS_FRAME_H
#define ZQ_WIDGETS_FRAME_H

#include "menu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of ZqFrame.flags. */
#define ZQ_FRAME_REDRAW_PENDING 0x1
#define ZQ_FRAME_GOT_FOCUS 0x4

/* One frame, toplevel or labelframe; a labelframe's record is a ZqLabelframe. */
typedef struct ZqFrame {
    Zq_Window *win; /* null once destruction has begun */
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    Zq_OptionTable *optionTable;
    Tcl_Obj *className;
    int kind; /* ZQ_FRAME_KIND_* */
    Tcl_Obj *screenName;
    Tcl_Obj *visualName;
    Tcl_Obj *colormapName;
    Tcl_Obj *menuName;
    Colormap colormap; /* made for this window, or None */
    Zq_3DBorder border;
    Tcl_Obj *borderWidthObj;
    int relief;
    Tcl_Obj *highlightWidthObj;
    ZqColor *highlightBgColorPtr;
    ZqColor *highlightColorPtr;
    Tcl_Obj *widthObj;
    Tcl_Obj *heightObj;
    Zq_Cursor cursor;
    Tcl_Obj *takeFocusObj;
    char isContainer;
    Tcl_Obj *useThis;
    unsigned int flags;
    Tcl_Obj *padXObj;
    Tcl_Obj *padYObj;
    Tcl_Obj *bgimgName;
    Zq_Image bgimg;
    char tile;
    GC copyGC;
    unsigned changes; /* counts world changes: a drawing that ran a script checks it */
} ZqFrame;

typedef struct ZqLabelframe {
    ZqFrame frame;
    Tcl_Obj *textPtr;
    Zq_Font font;
    ZqColor *textColorPtr;
    int labelAnchor; /* index into the label anchor table */
    Zq_Window *labelWin;
    GC textGC;
    Zq_TextLayout *textLayout;
    short labelBoxX, labelBoxY;
    unsigned short labelBoxWidth, labelBoxHeight;
    int labelReqWidth, labelReqHeight;
    int labelTextX, labelTextY;
} ZqLabelframe;

/* Label anchors in table order; the side is index / 3 (e, n, s, w). */
enum {
    ZQ_LABEL_E,
    ZQ_LABEL_EN,
    ZQ_LABEL_ES,
    ZQ_LABEL_N,
    ZQ_LABEL_NE,
    ZQ_LABEL_NW,
    ZQ_LABEL_S,
    ZQ_LABEL_SE,
    ZQ_LABEL_SW,
    ZQ_LABEL_W,
    ZQ_LABEL_WN,
    ZQ_LABEL_WS
};

/* The class commands frame, toplevel and labelframe. */
int ZqFrameCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqToplevelCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqLabelframeCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * After wm manage or wm forget changed the window's top-level flag: a
 * frame becomes a toplevel (and gets its -menu back) or a toplevel a frame.
 */
ZQ_EXTERN void ZqRetypeFrame(Zq_Window *win);

/* The compiled option table of a kind, for this thread. */
ZQ_EXTERN Zq_OptionTable *ZqFrameOptionTable(Tcl_Interp *interp, int kind);

/*
 * The -menu value of a live toplevel widget's window, or null when the
 * window is no toplevel widget (or is dying) or names no menu.
 */
ZQ_EXTERN Tcl_Obj *ZqToplevelMenuName(Zq_Window *win);

/* The record behind a frame widget command, or null for any other command. */
ZqFrame *ZqFrameFromCommand(Tcl_Interp *interp, const char *commandName);

#ifdef __cplusplus
}
#endif

#endif
