/*
 * focus.h --
 *
 *	Keyboard focus and grabs inside the library: the marks carried by the
 *	events that the focus and grab code generate, the focus calls without
 *	a slot in the exported tables, and the focus and grab commands.
 */

#ifndef ZQ_CORE_FOCUS_H
#define ZQ_CORE_FOCUS_H

#include "window.h"

/*
 * Stored in the send-event field of every focus event the toolkit makes
 * ("generated-focus mark"); bit 0 is clear so that ORing 1 in keeps it.
 * An event carries it when all its bits are set in the field.
 */
#define ZQ_FOCUS_EVENT_MARK 0x5A460000
/*
 * Stored in the send-event field of the crossing events made for grab
 * changes ("generated-grab mark"); compared for equality.
 */
#define ZQ_GRAB_EVENT_MARK 0x47520000

/* Bits of ZqDisplay.grabFlags. */
#define ZQ_GRAB_GLOBAL 0x1
#define ZQ_GRAB_TEMP_GLOBAL 0x4

#ifdef __cplusplus
static_assert((ZQ_FOCUS_EVENT_MARK & 1) == 0, "the focus mark keeps bit 0 clear");
static_assert((ZQ_GRAB_EVENT_MARK & ZQ_FOCUS_EVENT_MARK) != ZQ_FOCUS_EVENT_MARK,
	"the grab mark does not contain the focus mark");
#endif

/* One per application and display. */
struct ZqDisplayFocus {
    ZqDisplay *dispPtr;
    Zq_Window *focusWinPtr;   /* the application's focus window here */
    Zq_Window *focusOnMapPtr; /* waits to be mapped before it gets the focus */
    int forceFocus;	      /* force flag of the focus-on-map request */
    Tcl_WideUInt focusSerial; /* serial of the last X focus change */
    Time clickTime;	      /* the user's click that last gave the keyboard */
    unsigned long clickSerial;
    ZqDisplayFocus *next;
};

/* One per top-level: the window that gets the focus with it. */
struct ZqFocusRecord {
    Zq_Window *topLevelPtr;
    Zq_Window *focusWinPtr;
    ZqFocusRecord *next;
};

/*
 * Whether the window's application runs in a safe interpreter. Such an
 * application never takes the keyboard from another one: its focus
 * requests are never forced, and it gets the X focus only while it holds
 * it already or when the user's click in it asks for it.
 */
bool ZqFocusSafeApp(Zq_Window *win);

/*
 * Whether the application of the window is answering a click of the user
 * in it that has not given it the keyboard yet. Takes the click: one click
 * gives the keyboard once, however long its bindings run.
 */
bool ZqFocusTakeUserClick(Zq_Window *win);

/* A window became a top-level (wm manage) or stopped being one (wm forget). */
void ZqFocusAddToplevel(Zq_Window *win);
void ZqFocusRemoveToplevel(Zq_Window *win);

/* The focus and grab commands of the core command table. */
int ZqFocusObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
int ZqGrabObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

#endif
