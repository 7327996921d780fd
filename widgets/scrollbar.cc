/*
 * scrollbar.cc --
 *
 *	The classic scrollbar's generic half: the configuration table,
 *	creation, the widget command (activate, cget, configure, delta,
 *	fraction, get, identify, set) and the event handler. Scrolling
 *	behaviour lives in the script library's class bindings.
 */

#include "scrollbar.h"

#include "../core/record_command.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

/* ---- Configuration table --------------------------------------------------- */

#define SB_OFF(field) offsetof(ZqScrollbar, field)

// The only option with its own parse and print procedures: they turn the -orient word into the
// integer field vertical and back. Everything else tests that field as a plain flag, nonzero
// meaning that the length runs along the window's height.
const Zq_CustomOption orientOption = {ZqOrientParseProc, ZqOrientPrintProc, nullptr};

// Options with two rows, such as -background, have one for colour and one for monochrome displays,
// both storing into the same field. Rows with ZQ_CONFIG_OBJS keep the Tcl_Obj itself, so sizes
// such as -borderwidth are turned into pixels at each use by ZqScrollbarPixels.
// -elementborderwidth has no default and stays null until set, which the display code reads as
// "use the border width". The ZQ_CONFIG_END row must stay last.
const Zq_ConfigSpec configSpecs[] = {
	{ZQ_CONFIG_BORDER, "-activebackground", "activeBackground", "Foreground", "#ececec",
		SB_OFF(activeBorder), ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_BORDER, "-activebackground", "activeBackground", "Foreground", "#000000",
		SB_OFF(activeBorder), ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_RELIEF, "-activerelief", "activeRelief", "Relief", "raised",
		SB_OFF(activeRelief), 0, nullptr},
	{ZQ_CONFIG_BORDER, "-background", "background", "Background", "#d9d9d9",
		SB_OFF(bgBorder), ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_BORDER, "-background", "background", "Background", "#ffffff",
		SB_OFF(bgBorder), ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_SYNONYM, "-bd", "borderWidth", nullptr, nullptr, 0, 0, nullptr},
	{ZQ_CONFIG_SYNONYM, "-bg", "background", nullptr, nullptr, 0, 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		SB_OFF(borderWidthObj), ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_STRING, "-command", "command", "Command", "",
		SB_OFF(commandObj), ZQ_CONFIG_OBJS | ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_ACTIVE_CURSOR, "-cursor", "cursor", "Cursor", "",
		SB_OFF(cursor), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_PIXELS, "-elementborderwidth", "elementBorderWidth", "BorderWidth", nullptr,
		SB_OFF(elementBorderWidthObj), ZQ_CONFIG_OBJS | ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-highlightbackground", "highlightBackground", "HighlightBackground",
		"#d9d9d9", SB_OFF(highlightBgColorPtr), 0, nullptr},
	{ZQ_CONFIG_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		SB_OFF(highlightColorPtr), 0, nullptr},
	{ZQ_CONFIG_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness",
		"0", SB_OFF(highlightWidthObj), ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_BOOLEAN, "-jump", "jump", "Jump", "0", SB_OFF(jump), 0, nullptr},
	{ZQ_CONFIG_CUSTOM, "-orient", "orient", "Orient", "vertical",
		SB_OFF(vertical), 0, &orientOption},
	{ZQ_CONFIG_RELIEF, "-relief", "relief", "Relief", "sunken", SB_OFF(relief), 0, nullptr},
	{ZQ_CONFIG_INT, "-repeatdelay", "repeatDelay", "RepeatDelay", "300",
		SB_OFF(repeatDelay), 0, nullptr},
	{ZQ_CONFIG_INT, "-repeatinterval", "repeatInterval", "RepeatInterval", "100",
		SB_OFF(repeatInterval), 0, nullptr},
	{ZQ_CONFIG_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr,
		SB_OFF(takeFocusObj), ZQ_CONFIG_OBJS | ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_COLOR, "-troughcolor", "troughColor", "Background", "#b3b3b3",
		SB_OFF(troughColorPtr), ZQ_CONFIG_COLOR_ONLY, nullptr},
	{ZQ_CONFIG_COLOR, "-troughcolor", "troughColor", "Background", "#ffffff",
		SB_OFF(troughColorPtr), ZQ_CONFIG_MONO_ONLY, nullptr},
	{ZQ_CONFIG_PIXELS, "-width", "width", "Width", "11", SB_OFF(widthObj), ZQ_CONFIG_OBJS,
		nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

const Zq_ClassProcs scrollbarClass = {sizeof(Zq_ClassProcs), nullptr, nullptr, nullptr};

// Indexed by the ZQ_SB_ values, so the order must follow that enum: ZQ_SB_SLIDER is 3 and gives
// "slider". A new element needs an entry in both places.
const char *const elementNames[] = {"", "arrow1", "trough1", "slider", "trough2", "arrow2"};

// Serves the configure subcommand on a living scrollbar. The GCs and background are renewed before
// the layout, because laying out may run scripts that destroy the window they need.
int ZqConfigureScrollbar(Tcl_Interp *interp, ZqScrollbar *scrollPtr, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    if (Zq_ConfigureWidget(interp, scrollPtr->win, configSpecs, objc, objv, scrollPtr,
		flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ZqpConfigureScrollbar(scrollPtr);
    // False means that the scrollbar was destroyed during the layout, and the record may already
    // be freed. The command still succeeds, since the options themselves were accepted.
    if (ZqpComputeScrollbarGeometry(scrollPtr)) {
	ZqScheduleScrollbarRedraw(scrollPtr);
    }
    return TCL_OK;
}

/* ---- The widget command ------------------------------------------------------ */

/* The length along the scrollbar that the slider can travel. */
int UsableLength(const ZqScrollbar *scrollPtr)
{
    // A vertical scrollbar 15 wide and 200 high with inset 2 has arrowLength 12, so the result is
    // 200 - 1 - 2 * (2 + 12) = 171. DeltaCmd and FractionCmd divide by this and test for zero
    // first.
    int length = scrollPtr->vertical ? Zq_Height(scrollPtr->win) : Zq_Width(scrollPtr->win);
    return length - 1 - 2 * (scrollPtr->inset + scrollPtr->arrowLength);
}

// With no element given, reports the active one; otherwise makes the named element active, which
// the drawing half shows with the active border and relief. Only the arrows and the slider can be
// active, never the trough.
int ActivateCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 2) {
	int active = scrollPtr->activeField;
	if (active == ZQ_SB_ARROW1 || active == ZQ_SB_SLIDER || active == ZQ_SB_ARROW2) {
	    Tcl_SetObjResult(interp, Tcl_NewStringObj(elementNames[active], -1));
	}
	return TCL_OK;
    }
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "element") != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(objv[2], &length);
    // A word that matches no element is no error: the field stays ZQ_SB_OUTSIDE, which clears the
    // active element.
    int field = ZQ_SB_OUTSIDE;
    // The slider may be abbreviated, from "s" up to the full word, while the arrows need their
    // full names. The test of the first letter keeps out an empty word, for which strncmp with
    // length 0 would report a match.
    if (word[0] == 's' && std::strncmp(word, "slider", length) == 0 && length <= 6) {
	field = ZQ_SB_SLIDER;
    } else if (std::strcmp(word, "arrow1") == 0) {
	field = ZQ_SB_ARROW1;
    } else if (std::strcmp(word, "arrow2") == 0) {
	field = ZQ_SB_ARROW2;
    }
    // Naming the element that is already active costs no redraw, so bindings may repeat the call
    // on each pointer motion.
    if (field != scrollPtr->activeField) {
	scrollPtr->activeField = field;
	ZqScheduleScrollbarRedraw(scrollPtr);
    }
    return TCL_OK;
}

int CgetCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "option") != TCL_OK) {
	return TCL_ERROR;
    }
    return Zq_ConfigureValue(interp, scrollPtr->win, configSpecs, scrollPtr,
	    Tcl_GetString(objv[2]), 0);
}

int ConfigureCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    // Two words describe all options and three describe one; from four on, the words after the
    // subcommand are option and value pairs to apply.
    if (objc <= 3) {
	return Zq_ConfigureInfo(interp, scrollPtr->win, configSpecs, scrollPtr,
		objc == 3 ? Tcl_GetString(objv[2]) : nullptr, 0);
    }
    // Skips the widget name and the subcommand. ZQ_CONFIG_ARGV_ONLY limits the pass to the options
    // named here, so that the others are not set back to their defaults.
    return ZqConfigureScrollbar(interp, scrollPtr, objc - 2, objv + 2, ZQ_CONFIG_ARGV_ONLY);
}

// Turns a pointer movement in pixels into a change of fraction. Both distances must be integers,
// but only the one along the scrollbar counts: with a usable length of 171, "delta 5 57" on a
// vertical scrollbar gives 57 / 171, about 0.333.
int DeltaCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int delta[2];
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "xDelta yDelta") != TCL_OK
	    || ZqGetInts(interp, objv + 2, 2, delta) != TCL_OK) {
	return TCL_ERROR;
    }
    int usable = UsableLength(scrollPtr);
    int distance = delta[scrollPtr->vertical ? 1 : 0];
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(usable == 0 ? 0.0 : static_cast<double>(distance) / usable));
    return TCL_OK;
}

// Turns a point into the fraction it stands for along the trough, measured from the end of the
// first arrow. With inset 2, arrowLength 12 and a usable length of 171, y = 14 gives 0 and y = 185
// gives 1; points beyond are clamped.
int FractionCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    int xy[2];
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "x y") != TCL_OK
	    || ZqGetInts(interp, objv + 2, 2, xy) != TCL_OK) {
	return TCL_ERROR;
    }
    int usable = UsableLength(scrollPtr);
    double along = static_cast<double>(xy[scrollPtr->vertical ? 1 : 0])
	    - (scrollPtr->inset + scrollPtr->arrowLength);
    double fraction = usable == 0 ? 0.0 : along / usable;
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(std::clamp(fraction, 0.0, 1.0)));
    return TCL_OK;
}

int GetCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 2, nullptr) != TCL_OK) {
	return TCL_ERROR;
    }
    // These are the values as SetCmd stored them, after clamping, so they can differ from what the
    // caller passed. Before the first set both are 0, from the zeroed record.
    Tcl_Obj *pair[2] = {Tcl_NewDoubleObj(scrollPtr->firstFraction),
	    Tcl_NewDoubleObj(scrollPtr->lastFraction)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    return TCL_OK;
}

int IdentifyCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    int xy[2];
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "x y") != TCL_OK
	    || ZqGetInts(interp, objv + 2, 2, xy) != TCL_OK) {
	return TCL_ERROR;
    }
    int element = ZqpScrollbarElementAt(scrollPtr, xy[0], xy[1]);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(elementNames[element], -1));
    return TCL_OK;
}

// Both numbers are parsed before either is stored, so a bad argument leaves the old position in
// place.
int SetCmd(ZqScrollbar *scrollPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    double first, last;
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "firstFraction lastFraction") != TCL_OK
	    || Tcl_GetDoubleFromObj(interp, objv[2], &first) != TCL_OK
	    || Tcl_GetDoubleFromObj(interp, objv[3], &last) != TCL_OK) {
	return TCL_ERROR;
    }
    // Keeps 0 <= first <= last <= 1, which the layout relies on. "set -0.2 1.5" stores 0 and 1;
    // "set 0.6 0.4" stores 0.6 twice, and the layout then gives the slider its minimum length.
    first = std::clamp(first, 0.0, 1.0);
    last = last < first ? first : std::min(last, 1.0);
    scrollPtr->firstFraction = first;
    scrollPtr->lastFraction = last;
    if (ZqpComputeScrollbarGeometry(scrollPtr)) {
	ZqScheduleScrollbarRedraw(scrollPtr);
    }
    return TCL_OK;
}

// The row of nulls ends the table, so new subcommands go above it.
const ZqSubcommandRow<ZqScrollbar> subcommands[] = {
	{"activate", ActivateCmd},
	{"cget", CgetCmd},
	{"configure", ConfigureCmd},
	{"delta", DeltaCmd},
	{"fraction", FractionCmd},
	{"get", GetCmd},
	{"identify", IdentifyCmd},
	{"set", SetCmd},
	{nullptr, nullptr},
};

int ZqScrollbarWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<ZqScrollbar *>(clientData), interp, objc, objv,
	    subcommands);
}

// Runs when the widget command goes away, whether by itself or because DestroyNotified deleted it.
// The two functions use win to stop each other from doing the work twice.
void ZqScrollbarCmdDeleted(void *clientData)
{
    auto *scrollPtr = static_cast<ZqScrollbar *>(clientData);
    ZqRecordCommandGone gone(scrollPtr);
    scrollPtr->widgetCmd = nullptr;
    if (Zq_Window *win = scrollPtr->win) {
	// Cleared before the window is destroyed, so that the DestroyNotify this causes finds win null
	// and does not delete the command again.
	scrollPtr->win = nullptr;
	Zq_DestroyWindow(win);
    }
}

void FreeScrollbar(void *memPtr)
{
    Tcl_Free(memPtr);
}

// Tears the record down once its window is destroyed. The GCs and options are released through the
// stored display, since win is no longer usable by then.
void DestroyNotified(ZqScrollbar *scrollPtr)
{
    ZqpDestroyScrollbar(scrollPtr);
    if (scrollPtr->win) {
	// Cleared first, so that ZqScrollbarCmdDeleted does not destroy the window a second time. From
	// here on ZqScheduleScrollbarRedraw also refuses to queue anything, so the cancel below is
	// final.
	scrollPtr->win = nullptr;
	Tcl_DeleteCommandFromToken(scrollPtr->interp, scrollPtr->widgetCmd);
    }
    if (scrollPtr->flags & ZQ_SCROLLBAR_REDRAW_PENDING) {
	// A display call left in the idle queue would run with a freed record.
	Tcl_CancelIdleCall(ZqpDisplayScrollbar, scrollPtr);
    }
    Zq_FreeOptions(configSpecs, scrollPtr, scrollPtr->display, 0);
    // Code further up the stack may still hold the record, as the layout does during a geometry
    // request, so the memory goes only when such holds are released.
    ZqEventuallyFreeRecord(scrollPtr, FreeScrollbar);
}

} // namespace

// Returns 0 for an option that is not set, for a window already gone and for a value that does not
// parse. The null interpreter keeps a parse failure from leaving an error message.
int ZqScrollbarPixels(const ZqScrollbar *scrollPtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || scrollPtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, scrollPtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

// Collects any number of changes into one idle redraw: the pending bit blocks further calls until
// ZqpDisplayScrollbar clears it. Nothing is queued for an unmapped window, because MapNotify asks
// for a redraw later.
void ZqScheduleScrollbarRedraw(ZqScrollbar *scrollPtr)
{
    if (scrollPtr->win && Zq_IsMapped(scrollPtr->win)
	    && !(scrollPtr->flags & ZQ_SCROLLBAR_REDRAW_PENDING)) {
	scrollPtr->flags |= ZQ_SCROLLBAR_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqpDisplayScrollbar, scrollPtr);
    }
}

void ZqScrollbarEventProc(void *clientData, XEvent *eventPtr)
{
    auto *scrollPtr = static_cast<ZqScrollbar *>(clientData);
    switch (eventPtr->type) {
    case FocusIn:
    case FocusOut:
	// The focus only chooses the colour of the highlight ring, so without a ring there is nothing
	// to repaint.
	if (ZqNoteFocusEvent(eventPtr, scrollPtr->flags, ZQ_SCROLLBAR_GOT_FOCUS)
		&& ZqScrollbarPixels(scrollPtr, scrollPtr->highlightWidthObj) > 0) {
	    ZqScheduleScrollbarRedraw(scrollPtr);
	}
	break;
    case Expose:
	// The count tells how many Expose events are still to follow. The display repaints the whole
	// window, so only the last one matters.
	if (eventPtr->xexpose.count == 0) {
	    ZqScheduleScrollbarRedraw(scrollPtr);
	}
	break;
    case MapNotify:
	ZqScheduleScrollbarRedraw(scrollPtr);
	break;
    case ConfigureNotify:
	// The arrows and slider are placed in window coordinates, so a new size needs a new layout
	// before the redraw.
	if (ZqpComputeScrollbarGeometry(scrollPtr)) {
	    ZqScheduleScrollbarRedraw(scrollPtr);
	}
	break;
    case DestroyNotify:
	DestroyNotified(scrollPtr);
	break;
    default:
	break;
    }
}

extern "C" int ZqScrollbarCmd(void *, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, "Scrollbar");
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqScrollbar *scrollPtr = ZqpCreateScrollbar();
    scrollPtr->win = win;
    scrollPtr->display = Zq_Display(win);
    scrollPtr->interp = interp;
    scrollPtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win,
	    ZqScrollbarWidgetCmd, scrollPtr, ZqScrollbarCmdDeleted);
    if (scrollPtr->widgetCmd == nullptr) {
	Tcl_Free(scrollPtr);
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &scrollbarClass, scrollPtr);
    // From here on, destroying the window also cleans up the record, through DestroyNotify.
    Zq_CreateEventHandler(win, ExposureMask | StructureNotifyMask | FocusChangeMask,
	    ZqScrollbarEventProc, scrollPtr);
    scrollPtr->activeRelief = ZQ_RELIEF_RAISED;
    if (Zq_ConfigureWidget(interp, win, configSpecs, objc - 2, objv + 2, scrollPtr, 0)
	    != TCL_OK) {
	// The record is not freed here: the event handler does that when the window goes. The GCs do
	// not exist yet, which ZqpDestroyScrollbar allows for.
	Zq_DestroyWindow(win);
	return TCL_ERROR;
    }
    ZqpConfigureScrollbar(scrollPtr);
    if (ZqpComputeScrollbarGeometry(scrollPtr)) {
	ZqScheduleScrollbarRedraw(scrollPtr);
    }
    Tcl_SetObjResult(interp, Zq_NewWindowObj(win));
    return TCL_OK;
}
