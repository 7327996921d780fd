/*
 * blink.h --
 *
 *	Insert-cursor blinking of the themed entry family: one manager per
 *	interpreter toggles the cursor-shown flag of the widget that has the
 *	focus and asks for its redisplay.
 */

#ifndef ZQS_BLINK_H
#define ZQS_BLINK_H

#include "zqs.h"

typedef struct Zqs_WidgetCore Zqs_WidgetCore;

/* The interpreter's manager, interpreter data under this key. */
#define ZQS_CURSOR_MANAGER_KEY "zqs::CursorManager"
struct ZqsCursorManager {
    Zqs_WidgetCore *owner; /* the widget that has the cursor, or null */
    Tcl_TimerToken timer;  /* the pending toggle, or null */
    int onTime;		   /* milliseconds shown (default 600) */
    int offTime;	   /* milliseconds hidden (default 300); <= 0: never hidden */
};

/* Registers a widget: it blinks while it has the focus. */
ZQ_EXTERN void ZqsBlinkCursor(Zqs_WidgetCore *core);
/* Set the shown and hidden times in milliseconds; negative values are ignored. */
ZQ_EXTERN void ZqsSetBlinkCursorOnTime(Tcl_Interp *interp, int milliseconds);
ZQ_EXTERN void ZqsSetBlinkCursorOffTime(Tcl_Interp *interp, int milliseconds);
/* Re-reads both times from the root style of the theme in use. */
ZQ_EXTERN void ZqsSetBlinkCursorTimes(Tcl_Interp *interp);

#endif
