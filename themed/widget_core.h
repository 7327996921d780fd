/*
 * widget_core.h --
 *
 *	The records every themed widget shares: its class specification and
 *	the core at the head of its widget record, with the flag bits the
 *	engine and the blink manager use, and redisplay scheduling.
 */

#ifndef ZQS_WIDGET_CORE_H
#define ZQS_WIDGET_CORE_H

#include "zqs.h"

struct Zqs_Ensemble;
struct Zqs_Layout;
typedef struct Zqs_WidgetCore Zqs_WidgetCore;

/* A themed widget class. */
struct Zqs_WidgetSpec {
    const char *className;
    size_t recordSize;
    const Zq_OptionSpec *optionSpecs;
    const Zqs_Ensemble *commands;
    void (*initializeProc)(Tcl_Interp *interp, void *record);
    void (*cleanupProc)(void *record);
    int (*configureProc)(Tcl_Interp *interp, void *record, int mask);
    int (*postConfigureProc)(Tcl_Interp *interp, void *record, int mask);
    Zqs_Layout *(*getLayoutProc)(Tcl_Interp *interp, Zqs_Theme *theme, void *record);
    int (*sizeProc)(void *record, int *widthPtr, int *heightPtr);
    void (*layoutProc)(void *record);
    void (*displayProc)(void *record, Drawable d);
};

/* Bits of the core's flags word. */
#define ZQS_WIDGET_DESTROYED	0x1
#define ZQS_REDISPLAY_PENDING	0x2
#define ZQS_CURSOR_ON		0x20	/* set and cleared by the blink manager only */

/* The head of every themed widget record. */
struct Zqs_WidgetCore {
    Zq_Window *win;		/* null after destruction */
    Tcl_Interp *interp;
    const Zqs_WidgetSpec *widgetSpec;
    Tcl_Command widgetCmd;
    Zq_OptionTable *optionTable;
    Zqs_Layout *layout;
    Tcl_Obj *takeFocusPtr;
    Tcl_Obj *cursorObj;
    Tcl_Obj *styleObj;
    Tcl_Obj *classObj;
    Zqs_State state;
    unsigned int flags;
};

/* Schedules one idle redisplay unless one is pending or the widget is destroyed. */
ZQ_EXTERN void Zqs_RedisplayWidget(Zqs_WidgetCore *core);
/* state = (state & ~clear) | set; redisplays when it changed. */
ZQ_EXTERN void Zqs_ChangeWidgetState(Zqs_WidgetCore *core, unsigned int set, unsigned int clear);
/* Maps a -state value onto the active, disabled and readonly bits. */
ZQ_EXTERN void Zqs_CheckStateOption(Zqs_WidgetCore *core, Tcl_Obj *value);
/* Cancels a pending redisplay (teardown). */
ZQ_EXTERN void ZqsCancelRedisplay(Zqs_WidgetCore *core);

#endif
