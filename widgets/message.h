/*
 * message.h --
 *
 *	The message widget: a multi-line text that wraps itself to a chosen
 *	aspect ratio. Its record and the functions the core command table and
 *	the test extension call.
 */

#ifndef ZQ_WIDGETS_MESSAGE_H
#define ZQ_WIDGETS_MESSAGE_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of ZqMessage.flags. */
#define ZQ_MESSAGE_REDRAW_PENDING 0x1
#define ZQ_MESSAGE_GOT_FOCUS 0x4
#define ZQ_MESSAGE_DELETING 0x8

typedef struct ZqMessage {
    Zq_Window *win; /* null once the window is destroyed */
    Zq_OptionTable *optionTable;
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    Tcl_Obj *textObj;		     /* the text variable's value while one is used */
    Tcl_Obj *textVarName;	     /* null when there is none */
    struct ZqVarTrace *textVarTrace; /* the trace on it, null while untraced */
    Zq_3DBorder border;
    Tcl_Obj *borderWidthObj;
    int relief;
    Tcl_Obj *highlightWidthObj;
    ZqColor *highlightBgColorPtr;
    ZqColor *highlightColorPtr;
    Zq_Font font;
    ZqColor *fgColorPtr;
    Tcl_Obj *padXObj; /* null: half the font's ascent */
    Tcl_Obj *padYObj; /* null: a quarter of the font's ascent */
    Tcl_Obj *widthObj;
    int aspect;	  /* width to height, in percent */
    int msgWidth; /* size of the text layout */
    int msgHeight;
    int anchor;
    int justify;
    GC textGC;
    Zq_TextLayout *textLayout;
    Zq_Cursor cursor;
    Tcl_Obj *takeFocusObj;
    unsigned int flags;
} ZqMessage;

/* The class command message. */
int ZqMessageCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

/* GCs, layout and a redraw after options or fonts changed; the class procedure. */
void ZqMessageWorldChanged(void *instanceData);

#ifdef __cplusplus
}
#endif

#endif
