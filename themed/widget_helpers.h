/*
 * widget_helpers.h --
 *
 *	Helpers several themed widgets share: the scroll handle behind the
 *	xview and yview subcommands and the scroll commands, the trace that
 *	follows a linked global variable, and the tracker that gives layout
 *	nodes under the pointer the active and pressed states.
 */

#ifndef ZQS_WIDGET_HELPERS_H
#define ZQS_WIDGET_HELPERS_H

#include "zqs.h"

typedef struct Zqs_WidgetCore Zqs_WidgetCore;

/* The visible range of a scrollable widget, kept inside its record. */
typedef struct Zqs_ScrollInfo {
    Tcl_WideInt first;	/* the first visible unit */
    Tcl_WideInt last;	/* just past the last visible unit */
    Tcl_WideInt total;	/* number of units */
    Tcl_Obj *scrollCmd; /* -xscrollcommand or -yscrollcommand; null or empty: none */
} Zqs_ScrollInfo;

/* Bits of a scroll handle's flags. */
#define ZQS_SCROLL_UPDATE_PENDING 0x1
#define ZQS_SCROLL_UPDATE_REQUIRED 0x2

typedef struct Zqs_ScrollHandle {
    int flags;
    Zqs_WidgetCore *corePtr;
    Zqs_ScrollInfo *scrollPtr;
} Zqs_ScrollHandle;

/* A new handle over info (reset to first 0, last 1, total 1). */
ZQ_EXTERN Zqs_ScrollHandle *Zqs_CreateScrollHandle(Zqs_WidgetCore *core, Zqs_ScrollInfo *info);
/* Stores the normalised range; schedules the scroll command when it changed. */
ZQ_EXTERN void Zqs_ScrollbarUpdate(Zqs_ScrollHandle *h, Tcl_WideInt first, Tcl_WideInt last,
	Tcl_WideInt total);
/* The next Zqs_ScrollbarUpdate schedules the command even for the same range. */
ZQ_EXTERN void Zqs_ScrollbarUpdateRequired(Zqs_ScrollHandle *h);
/* Runs the widget's layout procedure now when a redisplay is pending. */
ZQ_EXTERN void Zqs_UpdateScrollInfo(Zqs_ScrollHandle *h);
/* The xview and yview subcommands (arguments counted from the path name). */
ZQ_EXTERN int Zqs_ScrollviewCommand(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Zqs_ScrollHandle *h);
/* Clamps newFirst and scrolls there (updateFirst: lay out first when pending). */
ZQ_EXTERN void Zqs_ScrollTo(Zqs_ScrollHandle *h, Tcl_WideInt newFirst, int updateFirst);
/* Cancels a scheduled update and frees the handle. */
ZQ_EXTERN void Zqs_FreeScrollHandle(Zqs_ScrollHandle *h);

/* Called with the variable's value, or null when it does not exist. */
typedef void(Zqs_TraceProc)(void *clientData, const char *value);

struct ZqVarTrace;

typedef struct Zqs_TraceHandle {
    Tcl_Interp *interp;
    Tcl_Obj *varnameObj;     /* a private copy of the name, holding a reference */
    struct ZqVarTrace *link; /* the trace; null when the name could not be traced again */
    Zqs_TraceProc *callback; /* null once untraced or the interpreter goes */
    void *clientData;
} Zqs_TraceHandle;

/* Traces writes and unsets of the global variable; null with the error. */
ZQ_EXTERN Zqs_TraceHandle *Zqs_TraceVariable(Tcl_Interp *interp, Tcl_Obj *varnameObj,
	Zqs_TraceProc *callback, void *clientData);
/* Removes the trace and frees the handle; a null handle is ignored. */
ZQ_EXTERN void Zqs_UntraceVariable(Zqs_TraceHandle *h);
/* Calls the callback once with the current value; TCL_OK. */
ZQ_EXTERN int Zqs_FireTrace(Zqs_TraceHandle *h);

/* Gives the nodes under the pointer active and the pressed node pressed;
 * lives as long as the widget's window. */
ZQ_EXTERN void Zqs_TrackElementState(Zqs_WidgetCore *core);

#endif
