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

/* Registers a widget: it blinks while it has the focus. */
ZQ_EXTERN void ZqsBlinkCursor(Zqs_WidgetCore *core);
/* Set the shown and hidden times in milliseconds; negative values are ignored. */
ZQ_EXTERN void ZqsSetBlinkCursorOnTime(Tcl_Interp *interp, int milliseconds);
ZQ_EXTERN void ZqsSetBlinkCursorOffTime(Tcl_Interp *interp, int milliseconds);
/* Re-reads both times from the root style of the theme in use. */
ZQ_EXTERN void ZqsSetBlinkCursorTimes(Tcl_Interp *interp);

#endif
