/*
 * widget_utils.h --
 *
 *	Small services many widgets share and that have no exported slot:
 *	locale-independent number formatting, the dotted focus rectangle, the
 *	scaling hooks and the interpreter value type that caches state-table
 *	lookups.
 */

#ifndef ZQ_CORE_WIDGET_UTILS_H
#define ZQ_CORE_WIDGET_UTILS_H

#include "zqIntDecls.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Formats the double with the printf format into the buffer, then turns
 * the locale's decimal separator (the first one in the output) into ".".
 * Returns the formatted length, as snprintf does.
 */
int ZqFormatDouble(char *buffer, size_t size, const char *format, double value);

/*
 * A double option value: like Tcl_GetDoubleFromObj, but an infinite value
 * is refused too with "bad NAME value \"...\": must be a finite number"
 * and {ZQ VALUE FINITE}; no option means anything at infinity, and sizes,
 * angles and steps computed from one overflow. name is the option's name
 * without its dash.
 */
int ZqGetFiniteDoubleFromObj(Tcl_Interp *interp, const char *name, Tcl_Obj *value,
	double *doublePtr);

/*
 * Whether an insertion cursor with these on and off times (milliseconds)
 * blinks: a time of 0 or less means a steady cursor, so no blink timer is
 * ever armed with a delay of 0 or less.
 */
static inline bool ZqCursorBlinks(int onTime, int offTime)
{
    return onTime > 0 && offTime > 0;
}

/*
 * Rounds a scroll count away from zero into count. A count that is not
 * finite or does not fit an int is refused: returns false with "scroll
 * count ... is out of range" and {ZQ VALUE SCROLL_COUNT} in the interpreter.
 */
bool ZqScrollCount(Tcl_Interp *interp, const char *text, double value, int *countPtr);

/*
 * Drops the character index Tcl may keep beside a value's string (its
 * "string" representation) from a value a widget keeps only as text: the
 * value stays the same, the index is made again if a script asks for it.
 * Only a value held by the widget and at most one other place (the
 * argument that brought it) is touched, so no other code is reading it.
 */
void ZqDropStringIndex(Tcl_Obj *objPtr);

/* Queues a virtual event for the window at the position given (as Zq_SendVirtualEvent does at the tail). */
void ZqQueueVirtualEvent(Zq_Window *win, const char *eventName, Tcl_Obj *detail,
	Tcl_QueuePosition position);

/*
 * Draws a dotted one-pixel rectangle: sets line width 1 and on-off dashes
 * of length 1 on the graphics context (which keeps them) and draws the
 * four sides so that the dots meet evenly at the corners.
 */
void ZqDrawDottedRect(Display *display, Drawable drawable, GC gc, int x, int y,
	int width, int height);

/* The screen's horizontal resolution relative to 96 dots per inch. */
double ZqGetScreenScaling(Zq_Window *win);

/*
 * "::zq::scalingPct" of the window's application over 100, else 1.0, as the
 * application record keeps it: reading it runs no script.
 */
double ZqGetScalingPct(Zq_Window *win);

/*
 * Whole pixels of a distance value: a plain number is scaled by the
 * screen's resolution relative to 96 dots per inch, anything else is read
 * as a screen distance. Rounded, halves away from zero; TCL_ERROR (out
 * untouched) when the value is neither. Exported for the test extension.
 */
ZQ_EXTERN int ZqGetScaledPixelsFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *value,
	int *pixelsPtr);

/*
 * The "statekey" value type: the state table a value was looked up in and
 * the number found. It has no procedures; it is registered with the
 * toolkit's other value types.
 */
extern const Tcl_ObjType zqStateKeyObjType;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>

/*
 * Sets the class of a widget's new window, before its record exists. The
 * first window of a class whose script file loads when first needed sources
 * it: scripts, which may destroy the window or the application or delete
 * the interpreter. Holds both across it; returns TCL_OK when the window is
 * still there, else TCL_ERROR with "unable to create widget \"PATH\"": the
 * window is gone (destroyed here when only the interpreter went) and must
 * not be touched again.
 */
int ZqSetNewWindowClass(Tcl_Interp *interp, Zq_Window *win, const char *className);

/*
 * The first step of a widget class command "class pathName ?-option value
 * ...?": checks that there is a path name, loads the class's script file
 * when it still waits (before anything exists, so its scripts can take
 * nothing away), creates the widget's window in the interpreter's
 * application (a top-level one on screenName when that is not null) and
 * sets its class with ZqSetNewWindowClass. Returns null with an error in
 * the interpreter when any of it fails.
 */
Zq_Window *ZqCreateWidgetWindow(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const char *className, const char *screenName = nullptr);

/*
 * A double formatted with a printf format as ZqFormatDouble does, in a
 * string as long as the output: a value is never cut to fit a buffer.
 */
std::string ZqFormatDoubleString(const char *format, double value);

/*
 * Widget distances (borders, padding, sizes) as drawing arithmetic uses
 * them: bounded so that sums of several, doubled, still fit an int.
 */
constexpr int kZqWidgetPixelBound = 1 << 24;

inline int ZqBoundWidgetPixels(int pixels)
{
    return pixels < -kZqWidgetPixelBound   ? -kZqWidgetPixelBound
	    : pixels > kZqWidgetPixelBound ? kZqWidgetPixelBound
					   : pixels;
}

/*
 * Keeps a widget's got-focus bit in step with a FocusIn or FocusOut event.
 * Answers false, changing nothing, for focus moves among the widget's own
 * descendants (detail NotifyInferior); true when the bit was updated and the
 * focus ring may need a redraw.
 */
template <typename Flags>
inline bool ZqNoteFocusEvent(const XEvent *eventPtr, Flags &flags, unsigned long gotFocusBit)
{
    if (eventPtr->xfocus.detail == NotifyInferior) {
	return false;
    }
    if (eventPtr->type == FocusIn) {
	flags = static_cast<Flags>(flags | gotFocusBit);
    } else {
	flags = static_cast<Flags>(flags & ~gotFocusBit);
    }
    return true;
}
#endif

#endif
