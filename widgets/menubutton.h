/*
 * menubutton.h --
 *
 *	The menubutton record and the functions the core command table and
 *	the drawing half (menubutton_draw.cc) share with menubutton.cc.
 */

#ifndef ZQ_WIDGETS_MENUBUTTON_H
#define ZQ_WIDGETS_MENUBUTTON_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZQ_MENUBUTTON_REDRAW_PENDING 0x1
#define ZQ_MENUBUTTON_GOT_FOCUS 0x4
/* The window is being destroyed: traces and image changes do nothing. */
#define ZQ_MENUBUTTON_DELETING 0x8

/* One menubutton. */
typedef struct ZqMenuButton {
    Zq_Window *win;
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    Zq_OptionTable *optionTable;
    Tcl_Obj *menuNamePtr;
    Tcl_Obj *textPtr;
    int underline;
    Tcl_Obj *textVarNamePtr;
    struct ZqVarTrace *textVarTrace; /* the trace on it, null while untraced */
    Pixmap bitmap;
    Tcl_Obj *imagePtr;
    Zq_Image image;
    int state;
    Zq_3DBorder normalBorder;
    Zq_3DBorder activeBorder;
    Tcl_Obj *borderWidthPtr;
    int relief;
    Tcl_Obj *highlightWidthPtr;
    ZqColor *highlightBgColorPtr;
    ZqColor *highlightColorPtr;
    int inset;
    Zq_Font font;
    ZqColor *normalFg;
    ZqColor *activeFg;
    ZqColor *disabledFg;
    GC normalTextGC;
    GC activeTextGC;
    Pixmap gray;
    GC disabledGC;
    GC stippleGC;
    Tcl_Obj *widthPtr;
    Tcl_Obj *heightPtr;
    int width;
    int height;
    Tcl_Obj *wrapLengthPtr;
    Tcl_Obj *padXPtr;
    Tcl_Obj *padYPtr;
    int anchor;
    int justify;
    int textWidth;
    int textHeight;
    Zq_TextLayout *textLayout;
    char indicatorOn;
    int indicatorHeight;
    int indicatorWidth;
    int compound;
    int direction;
    Zq_Cursor cursor;
    Tcl_Obj *takeFocusPtr;
    unsigned int flags;
    unsigned changes; /* counts world changes: a drawing that ran a script checks it */
} ZqMenuButton;

int ZqMenubuttonCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
void ZqMenubuttonWorldChanged(void *instanceData);
ZqMenuButton *ZqpCreateMenuButton(Zq_Window *win);
void ZqpDestroyMenuButton(ZqMenuButton *mbPtr);
/*
 * Lays the menubutton out and requests its size. The request and the
 * internal border may run scripts at once: false when the menubutton was
 * destroyed (then it may be freed: the caller touches it no more).
 */
[[nodiscard]] bool ZqpComputeMenuButtonGeometry(ZqMenuButton *mbPtr);
void ZqpDisplayMenuButton(void *clientData);
void ZqMenubuttonEventuallyRedraw(ZqMenuButton *mbPtr);
int ZqMenubuttonPixels(const ZqMenuButton *mbPtr, Tcl_Obj *value);

#ifdef __cplusplus
}
#endif

#endif
