/*
 * scrollbar.h --
 *
 *	The classic scrollbar: its record and what the generic half
 *	(scrollbar.cc: creation, options, widget command, events) and the
 *	drawing half (scrollbar_draw.cc: GCs, geometry, hit test, display)
 *	share.
 */

#ifndef ZQ_WIDGETS_SCROLLBAR_H
#define ZQ_WIDGETS_SCROLLBAR_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of ZqScrollbar.flags. */
#define ZQ_SCROLLBAR_REDRAW_PENDING 0x1
#define ZQ_SCROLLBAR_GOT_FOCUS 0x4

/* Elements, from arrow1 (top or left) to arrow2. */
enum {
    ZQ_SB_OUTSIDE,
    ZQ_SB_ARROW1,
    ZQ_SB_TROUGH1,
    ZQ_SB_SLIDER,
    ZQ_SB_TROUGH2,
    ZQ_SB_ARROW2
};

typedef struct ZqScrollbar {
    Zq_Window *win; /* null once destroyed */
    Display *display;
    Tcl_Interp *interp;
    Tcl_Command widgetCmd;
    int vertical;
    Tcl_Obj *widthObj;
    Tcl_Obj *commandObj; /* kept for the script library */
    int repeatDelay;
    int repeatInterval;
    int jump;
    Tcl_Obj *borderWidthObj;
    Zq_3DBorder bgBorder;
    Zq_3DBorder activeBorder;
    ZqColor *troughColorPtr;
    int relief;
    Tcl_Obj *highlightWidthObj;
    ZqColor *highlightBgColorPtr;
    ZqColor *highlightColorPtr;
    int inset;
    Tcl_Obj *elementBorderWidthObj;
    int arrowLength;
    int sliderFirst;
    int sliderLast;
    int activeField;
    int activeRelief;
    double firstFraction;
    double lastFraction;
    Zq_Cursor cursor;
    Tcl_Obj *takeFocusObj;
    unsigned int flags;
    GC troughGC;
    GC copyGC;
} ZqScrollbar;

/* The class command scrollbar; client data is the main window. */
int ZqScrollbarCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

/* Drawing half. */
ZqScrollbar *ZqpCreateScrollbar(void);
void ZqpConfigureScrollbar(ZqScrollbar *scrollPtr);
void ZqpDestroyScrollbar(ZqScrollbar *scrollPtr);
/*
 * Lays the scrollbar out for its window's size and requests its size. The
 * request and the internal border may run scripts at once: false when the
 * scrollbar was destroyed (then it may be freed: the caller touches it no
 * more).
 */
[[nodiscard]] bool ZqpComputeScrollbarGeometry(ZqScrollbar *scrollPtr);
int ZqpScrollbarElementAt(ZqScrollbar *scrollPtr, int x, int y);
void ZqpDisplayScrollbar(void *clientData);

/* Generic half, used by the drawing half. */
void ZqScrollbarEventProc(void *clientData, XEvent *eventPtr);
void ZqScheduleScrollbarRedraw(ZqScrollbar *scrollPtr);
int ZqScrollbarPixels(const ZqScrollbar *scrollPtr, Tcl_Obj *value);

#ifdef __cplusplus
}
#endif

#endif
