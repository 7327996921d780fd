/*
 * widget_core.h --
 *
 *	The records every themed widget shares: its class specification and
 *	the core at the head of its widget record, the class command that
 *	creates a widget from its specification, the default procedures and
 *	shared subcommands widgets put into their specifications, and
 *	redisplay scheduling. The scroll, trace and element-tracking helpers
 *	are declared in widget_helpers.h, included at the end.
 */

#ifndef ZQS_WIDGET_CORE_H
#define ZQS_WIDGET_CORE_H

#include "zqs.h"

struct Zqs_Ensemble;
struct Zqs_Layout;
typedef struct Zqs_WidgetCore Zqs_WidgetCore;

/* The procedures of a widget class; the record is the whole widget record. */
typedef void(Zqs_WidgetInitializeProc)(Tcl_Interp *interp, void *record);
typedef void(Zqs_WidgetCleanupProc)(void *record);
typedef int(Zqs_WidgetConfigureProc)(Tcl_Interp *interp, void *record, int mask);
typedef Zqs_Layout *(Zqs_WidgetGetLayoutProc)(Tcl_Interp *interp, Zqs_Theme *theme,
	void *record);
typedef int(Zqs_WidgetSizeProc)(void *record, int *widthPtr, int *heightPtr);
typedef void(Zqs_WidgetLayoutProc)(void *record);
typedef void(Zqs_WidgetDisplayProc)(void *record, Drawable d);

/* A themed widget class. */
struct Zqs_WidgetSpec {
    const char *className;	      /* also the default style name */
    size_t recordSize;		      /* allocated zeroed */
    const Zq_OptionSpec *optionSpecs; /* chains at its end row to the core rows */
    const Zqs_Ensemble *commands;
    Zqs_WidgetInitializeProc *initializeProc;	/* before any option is installed */
    Zqs_WidgetCleanupProc *cleanupProc;		/* at teardown, before options are freed */
    Zqs_WidgetConfigureProc *configureProc;	/* after new values; failure rolls back */
    Zqs_WidgetConfigureProc *postConfigureProc; /* after a successful configure */
    Zqs_WidgetGetLayoutProc *getLayoutProc;	/* a new layout, or null with a message */
    Zqs_WidgetSizeProc *sizeProc;		/* non-zero: request that size */
    Zqs_WidgetLayoutProc *layoutProc;		/* places the nodes before drawing */
    Zqs_WidgetDisplayProc *displayProc;		/* draws into the drawable */
};

/* Bits of the core's flags word. */
#define ZQS_WIDGET_DESTROYED 0x1
#define ZQS_REDISPLAY_PENDING 0x2
#define ZQS_CURSOR_ON 0x20 /* set and cleared by the blink manager only */
/* The nodes are placed for the window's size and the widget's state, style and
 * options of the last draw; any redisplay request but an exposure's clears it. */
#define ZQS_LAYOUT_PLACED 0x40

/* Change-mask bits every widget uses; widgets use 0x100 and up for their own. */
#define ZQS_READONLY_OPTION 0x1	 /* refused by configure */
#define ZQS_STYLE_CHANGED 0x2	 /* a new layout is needed */
#define ZQS_GEOMETRY_CHANGED 0x4 /* a new size request is needed */
#define ZQS_CONFIGURE_ALL (~0)	 /* the mask at creation */

/* The head of every themed widget record. */
struct Zqs_WidgetCore {
    Zq_Window *win; /* null after destruction */
    Tcl_Interp *interp;
    const Zqs_WidgetSpec *widgetSpec;
    Tcl_Command widgetCmd; /* null once the command is deleted */
    Zq_OptionTable *optionTable;
    Zqs_Layout *layout;	   /* null until the first configure */
    Tcl_Obj *takeFocusPtr; /* the row lives in each widget's own template */
    Tcl_Obj *cursorObj;
    Tcl_Obj *styleObj;
    Tcl_Obj *classObj;
    Zqs_State state;
    unsigned int flags;
};

/*
 * The core option rows -cursor, -style and -class, the common tail every
 * widget's template chains to through its end row:
 *	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, zqsCoreOptionSpecs, 0}
 */
ZQ_EXTERN const Zq_OptionSpec zqsCoreOptionSpecs[];

/*
 * The class command of every themed widget: "class pathName ?-option value
 * ...?", registered with the widget's specification as client data.
 */
ZQ_EXTERN int Zqs_CreateWidget(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/* Schedules one idle redisplay unless one is pending or the widget is destroyed. */
ZQ_EXTERN void Zqs_RedisplayWidget(Zqs_WidgetCore *core);
/* state = (state & ~clear) | set; redisplays when it changed. */
ZQ_EXTERN void Zqs_ChangeWidgetState(Zqs_WidgetCore *core, unsigned int set,
	unsigned int clear);
/* Maps a -state value onto the active, disabled and readonly bits. */
ZQ_EXTERN void Zqs_CheckStateOption(Zqs_WidgetCore *core, Tcl_Obj *value);
/* Rebuilds the layout in the current theme, re-requests the size, redisplays. */
ZQ_EXTERN void Zqs_RelayoutWidget(Zqs_WidgetCore *core);
/*
 * Makes the size procedure's answer the window's requested size. Measuring
 * and the request may run <Configure> bindings: the caller holds the widget
 * and checks its destroyed mark after it.
 */
void ZqsRequestWidgetSize(Zqs_WidgetCore *core);
/* The record of the themed widget of a window, or null for any other window. */
Zqs_WidgetCore *ZqsWidgetOfWindow(Zq_Window *win);
/* The error of a subcommand whose widget a script destroyed meanwhile ({ZQS WIDGET DESTROYED}). */
void ZqsSetDestroyedError(Tcl_Interp *interp);
/* Cancels a pending redisplay (teardown). */
ZQ_EXTERN void ZqsCancelRedisplay(Zqs_WidgetCore *core);
/* Non-zero when the widget's last finished draw came after the exposure and covered it. */
int ZqsExposureDrawn(const Zqs_WidgetCore *core, const XExposeEvent *event);
/* Zqs_RedisplayWidget for an exposure or a new size: the nodes placed by
 * the last draw are kept when size, state and generations are unchanged. */
void ZqsRedisplayExposed(Zqs_WidgetCore *core);

/* Default procedures for the slots of a widget class record. */
ZQ_EXTERN void Zqs_NullInitialize(Tcl_Interp *interp, void *record);
ZQ_EXTERN void Zqs_NullCleanup(void *record);
ZQ_EXTERN int Zqs_CoreConfigure(Tcl_Interp *interp, void *record, int mask);
ZQ_EXTERN int Zqs_NullPostConfigure(Tcl_Interp *interp, void *record, int mask);
ZQ_EXTERN Zqs_Layout *Zqs_WidgetGetLayout(Tcl_Interp *interp, Zqs_Theme *theme,
	void *record);
/* The layout of "Horizontal.<style>" or "Vertical.<style>" after the orient value. */
ZQ_EXTERN Zqs_Layout *Zqs_WidgetGetOrientedLayout(Tcl_Interp *interp, Zqs_Theme *theme,
	void *record, Tcl_Obj *orientObj);
ZQ_EXTERN int Zqs_WidgetSize(void *record, int *widthPtr, int *heightPtr);
ZQ_EXTERN void Zqs_WidgetDoLayout(void *record);
ZQ_EXTERN void Zqs_WidgetDisplay(void *record, Drawable d);

/*
 * The shared subcommands, rows of a widget's Zqs_Ensemble (client data the
 * record; arguments counted from the path name):
 *	{"cget", Zqs_WidgetCgetCommand, nullptr}, ...
 */
ZQ_EXTERN int Zqs_WidgetCgetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
ZQ_EXTERN int Zqs_WidgetConfigureCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
ZQ_EXTERN int Zqs_WidgetStateCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
ZQ_EXTERN int Zqs_WidgetInstateCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
ZQ_EXTERN int Zqs_WidgetIdentifyCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
/* The arguments of a widget's "identify ?what? x y", read left to right;
 * *whatPtr keeps its value when what is left out. */
int ZqsIdentifyArguments(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const char *const whatNames[], int *whatPtr, int *xPtr, int *yPtr);
ZQ_EXTERN int Zqs_WidgetStyleCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#include "widget_helpers.h"

#endif
