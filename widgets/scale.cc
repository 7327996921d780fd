/*
 * scale.cc --
 *
 *	The classic scale's behaviour half: options, creation, the widget
 *	command (cget, configure, coords, get, identify, set), setting the
 *	value, the configuration step with rollback, the -variable link in
 *	both directions and the lifecycle. scale_value.cc holds the value
 *	arithmetic and scale_draw.cc the layout and drawing.
 *
 *	Sections: options; setting the value; the variable; configuration;
 *	the widget command; events and lifecycle; creation.
 */

#include "scale.h"

#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/option_table.h"
#include "../core/record_command.h"
#include "../core/var_trace.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

/* ---- Options -------------------------------------------------------------------- */

constexpr int kOneByte = 0x40; /* a one-byte boolean slot */

#define OBJ(field) static_cast<Tcl_Size>(offsetof(ZqScale, field))

const char *const orientNames[] = {"horizontal", "vertical", nullptr};
const char *const stateNames[] = {"active", "disabled", "normal", nullptr};

const Zq_OptionSpec scaleOptSpec[] = {
	{ZQ_OPTION_BORDER, "-activebackground", "activeBackground", "Foreground", "#ececec",
		-1, OBJ(activeBorder), 0, "#000000", 0},
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#d9d9d9",
		-1, OBJ(bgBorder), 0, "#ffffff", 0},
	{ZQ_OPTION_DOUBLE, "-bigincrement", "bigIncrement", "BigIncrement", "0.0",
		-1, OBJ(bigIncrement), 0, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "1",
		OBJ(borderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-command", "command", "Command", "",
		OBJ(commandObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "",
		-1, OBJ(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_INT, "-digits", "digits", "Digits", "0", -1, OBJ(digits), 0, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqDefaultFont", -1, OBJ(font), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",
		-1, OBJ(textColorPtr), 0, "#000000", 0},
	{ZQ_OPTION_DOUBLE, "-from", "from", "From", "0.0", -1, OBJ(fromValue), 0, nullptr, 0},
	{ZQ_OPTION_BORDER, "-highlightbackground", "highlightBackground", "HighlightBackground",
		"#d9d9d9", -1, OBJ(highlightBorder), 0, "#ffffff", 0},
	{ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		-1, OBJ(highlightColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness", "HighlightThickness", "1",
		OBJ(highlightWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-label", "label", "Label", "",
		OBJ(labelObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-length", "length", "Length", "100", OBJ(lengthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-orient", "orient", "Orient", "vertical",
		-1, OBJ(orient), 0, orientNames, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "flat", -1, OBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_INT, "-repeatdelay", "repeatDelay", "RepeatDelay", "300",
		-1, OBJ(repeatDelay), 0, nullptr, 0},
	{ZQ_OPTION_INT, "-repeatinterval", "repeatInterval", "RepeatInterval", "100",
		-1, OBJ(repeatInterval), 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-resolution", "resolution", "Resolution", "1.0",
		-1, OBJ(resolution), 0, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-showvalue", "showValue", "ShowValue", "1",
		-1, OBJ(showValue), kOneByte, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-sliderlength", "sliderLength", "SliderLength", "30",
		OBJ(sliderLengthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-sliderrelief", "sliderRelief", "SliderRelief", "raised",
		-1, OBJ(sliderRelief), 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-state", "state", "State", "normal",
		-1, OBJ(state), 0, stateNames, 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", nullptr,
		OBJ(takeFocusObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-tickinterval", "tickInterval", "TickInterval", "0.0",
		-1, OBJ(tickInterval), 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-to", "to", "To", "100.0", -1, OBJ(toValue), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-troughcolor", "troughColor", "Background", "#b3b3b3",
		-1, OBJ(troughColorPtr), 0, "#ffffff", 0},
	{ZQ_OPTION_STRING, "-variable", "variable", "Variable", "",
		OBJ(varNameObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-width", "width", "Width", "15", OBJ(widthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

constexpr long kScaleEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;
constexpr int kTraceFlags = TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS;

const Zq_ClassProcs scaleClass = {sizeof(Zq_ClassProcs), ZqScaleWorldChanged, nullptr, nullptr};

char *ScaleVariableTrace(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags);

/* Traces the variable, in place of any earlier trace. */
void TraceVariable(ZqScale *scalePtr)
{
    ZqUntraceVar(&scalePtr->varTrace);
    if (scalePtr->varNameObj) {
	scalePtr->varTrace = ZqTraceVar(scalePtr->interp, scalePtr->varNameObj, kTraceFlags,
		ScaleVariableTrace, scalePtr);
    }
}

void UntraceVariable(ZqScale *scalePtr)
{
    ZqUntraceVar(&scalePtr->varTrace);
}

/* The current value as formatted text. */
Tcl_Obj *FormattedValue(const ZqScale *scalePtr, double value)
{
    std::string text = ZqScaleFormatValue(scalePtr->valueFormat, value);
    return Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()));
}

/*
 * Sets the -variable (global) to the formatted value. The trace knows
 * the write is the widget's own by ZQ_SCALE_SETTING_VAR. Errors of the
 * variable are ignored: the value stands.
 */
void SetVariable(ZqScale *scalePtr, double value)
{
    ZqScriptGuard guard(scalePtr->interp, nullptr, scalePtr);
    scalePtr->flags |= ZQ_SCALE_SETTING_VAR;
    guard.SetVar(scalePtr->varNameObj, nullptr, FormattedValue(scalePtr, value));
    scalePtr->flags &= ~ZQ_SCALE_SETTING_VAR;
}

/* The variable's value as a double; false when it does not exist or is no number. */
bool VariableNumber(ZqScale *scalePtr, double *numberPtr)
{
    ZqScriptGuard guard(scalePtr->interp, nullptr, scalePtr);
    Tcl_Obj *value = guard.GetVar(scalePtr->varNameObj);
    return value && !(scalePtr->flags & ZQ_SCALE_DELETED)
	    && Tcl_GetDoubleFromObj(nullptr, value, numberPtr) == TCL_OK;
}

} // namespace

/* ---- Setting the value ------------------------------------------------------------- */

void ZqScaleSetValue(ZqScale *scalePtr, double value, int setVar, int invoke)
{
    value = ZqScaleRoundValue(scalePtr, value);
    double low = scalePtr->fromValue, high = scalePtr->toValue;
    if (low > high) {
	std::swap(low, high);
    }
    if (value < low) {
	value = low;
    } else if (value > high) {
	value = high;
    }
    if (scalePtr->flags & ZQ_SCALE_NEVER_SET) {
	scalePtr->flags &= ~ZQ_SCALE_NEVER_SET;
    } else if (value == scalePtr->value) {
	return;
    }
    scalePtr->value = value;
    if (invoke && scalePtr->commandObj) {
	scalePtr->flags |= ZQ_SCALE_INVOKE_COMMAND;
    }
    ZqScaleEventuallyRedraw(scalePtr, ZQ_SCALE_REDRAW_SLIDER);
    if (setVar && scalePtr->varNameObj) {
	SetVariable(scalePtr, value);
    }
}

namespace {

/* ---- The variable -------------------------------------------------------------------- */

const char kNonNumeric[] = "cannot assign a non-numeric value to a scale variable";

/*
 * The -variable trace. An unset that took the trace with it traces the
 * name again and recreates the variable with the current value. A write
 * of a number moves the value (rounded and clamped; the clamped text is
 * written back when it changed); a write of anything else is undone and
 * fails.
 */
char *ScaleVariableTrace(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags)
{
    auto *scalePtr = static_cast<ZqScale *>(clientData);
    if ((scalePtr->flags & ZQ_SCALE_DELETED) || scalePtr->varNameObj == nullptr) {
	return nullptr;
    }
    if (flags & TCL_TRACE_UNSETS) {
	if ((flags & TCL_TRACE_DESTROYED) && !Tcl_InterpDeleted(interp)) {
	    TraceVariable(scalePtr);
	    scalePtr->flags |= ZQ_SCALE_NEVER_SET;
	    ZqPreserved keep(scalePtr);
	    ZqScaleSetValue(scalePtr, scalePtr->value, 1, 0);
	}
	return nullptr;
    }
    if (scalePtr->flags & ZQ_SCALE_SETTING_VAR) {
	return nullptr;
    }
    char *result = nullptr;
    double number;
    ZqPreserved keep(scalePtr);
    if (!VariableNumber(scalePtr, &number)) {
	SetVariable(scalePtr, scalePtr->value);
	result = const_cast<char *>(kNonNumeric);
    } else {
	scalePtr->value = ZqScaleRoundValue(scalePtr, number);
	ZqScaleSetValue(scalePtr, scalePtr->value, 1, 0);
    }
    ZqScaleEventuallyRedraw(scalePtr, ZQ_SCALE_REDRAW_SLIDER);
    return result;
}

/* ---- Configuration ------------------------------------------------------------------- */

/* Steps after the options changed (or were rolled back): value, formats, background. */
void ApplyOptions(ZqScale *scalePtr)
{
    double number;
    if (scalePtr->varNameObj && VariableNumber(scalePtr, &number)) {
	scalePtr->value = ZqScaleRoundValue(scalePtr, number);
    }
    /* A read trace on the variable may have destroyed the widget. */
    if (scalePtr->flags & ZQ_SCALE_DELETED) {
	return;
    }
    if (scalePtr->resolution > 0) {
	scalePtr->toValue = ZqScaleRoundValue(scalePtr, scalePtr->toValue);
	scalePtr->tickInterval = ZqScaleRoundInterval(scalePtr, scalePtr->tickInterval);
    }
    double span = scalePtr->toValue - scalePtr->fromValue;
    if ((span < 0 && scalePtr->tickInterval > 0) || (span > 0 && scalePtr->tickInterval < 0)) {
	scalePtr->tickInterval = -scalePtr->tickInterval;
    }
    ZqScaleFormatInput input = {scalePtr->fromValue, scalePtr->toValue,
	    scalePtr->tickInterval, scalePtr->resolution, scalePtr->digits,
	    ZqScalePixels(scalePtr, scalePtr->lengthObj)};
    ZqScaleComputeFormat(&input, 0, scalePtr->valueFormat);
    ZqScaleComputeFormat(&input, 1, scalePtr->tickFormat);
    Zq_SetBackgroundFromBorder(scalePtr->win, scalePtr->bgBorder);
    scalePtr->inset = ZqScalePixels(scalePtr, scalePtr->highlightWidthObj)
	    + ZqScalePixels(scalePtr, scalePtr->borderWidthObj);
}

/*
 * Brings the variable in line with the value (unless it already holds
 * the same number) and traces it again.
 */
void RelinkVariable(ZqScale *scalePtr)
{
    if (scalePtr->varNameObj == nullptr) {
	return;
    }
    ZqScriptGuard guard(scalePtr->interp, nullptr, scalePtr);
    Tcl_Obj *current = guard.GetVar(scalePtr->varNameObj);
    if (scalePtr->flags & ZQ_SCALE_DELETED) {
	return;
    }
    double number;
    bool same = false;
    if (current && Tcl_GetDoubleFromObj(nullptr, current, &number) == TCL_OK) {
	char a[TCL_DOUBLE_SPACE], b[TCL_DOUBLE_SPACE];
	Tcl_PrintDouble(nullptr, number, a);
	Tcl_PrintDouble(nullptr, scalePtr->value, b);
	same = std::strcmp(a, b) == 0;
    }
    if (!same) {
	SetVariable(scalePtr, scalePtr->value);
    }
    if (!(scalePtr->flags & ZQ_SCALE_DELETED)) {
	TraceVariable(scalePtr);
    }
}

/*
 * Applies option words. After an error the old values come back and the
 * dependent steps run with them; the first error is returned. The caller
 * preserves the record: a trace on the variable may destroy the widget.
 */
int ConfigureScale(Tcl_Interp *interp, ZqScale *scalePtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    UntraceVariable(scalePtr);
    Zq_SavedOptions saved;
    Tcl_InterpState error = nullptr;
    if (Zq_SetOptions(interp, scalePtr, scalePtr->optionTable, objc, objv, scalePtr->win,
		&saved, nullptr)
	    != TCL_OK) {
	error = Tcl_SaveInterpState(interp, TCL_ERROR);
	Zq_RestoreSavedOptions(&saved);
    } else {
	Zq_FreeSavedOptions(&saved);
    }
    ApplyOptions(scalePtr);
    if (!(scalePtr->flags & ZQ_SCALE_DELETED)) {
	ZqScaleSetValue(scalePtr, scalePtr->value, 0, 1);
	RelinkVariable(scalePtr);
    }
    if (!(scalePtr->flags & ZQ_SCALE_DELETED)) {
	ZqScaleWorldChanged(scalePtr);
    }
    return error ? Tcl_RestoreInterpState(interp, error) : TCL_OK;
}

/* ---- The widget command ----------------------------------------------------------------- */

/* coords ?value?: the point at the slider's centre for the value. */
int CoordsSubcommand(ZqScale *scalePtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 2, 3, "?value?") != TCL_OK) {
	return TCL_ERROR;
    }
    double value = scalePtr->value;
    if (objc == 3 && Tcl_GetDoubleFromObj(interp, objv[2], &value) != TCL_OK) {
	return TCL_ERROR;
    }
    int across = ZqScalePixels(scalePtr, scalePtr->borderWidthObj)
	    + ZqScalePixels(scalePtr, scalePtr->widthObj) / 2;
    int along = ZqScaleValueToPixel(scalePtr, value);
    int x, y;
    if (scalePtr->orient == ZQ_SCALE_VERTICAL) {
	x = scalePtr->vertTroughX + across;
	y = along;
    } else {
	x = along;
	y = scalePtr->horizTroughY + across;
    }
    Tcl_SetObjResult(interp, ZqNewIntList({x, y}));
    return TCL_OK;
}

/* get ?x y?: the value, or the value at a point, formatted. */
int GetSubcommand(ZqScale *scalePtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 2 && objc != 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "?x y?");
	return TCL_ERROR;
    }
    double value = scalePtr->value;
    if (objc == 4) {
	int xy[2];
	if (ZqGetInts(interp, objv + 2, 2, xy) != TCL_OK) {
	    return TCL_ERROR;
	}
	value = ZqScalePixelToValue(scalePtr, xy[0], xy[1]);
    }
    Tcl_SetObjResult(interp, FormattedValue(scalePtr, value));
    return TCL_OK;
}

int IdentifySubcommand(ZqScale *scalePtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    static const char *const elementNames[] = {"", "trough1", "slider", "trough2"};
    int xy[2];
    if (ZqCheckArgs(interp, objc, objv, 4, 4, "x y") != TCL_OK
	    || ZqGetInts(interp, objv + 2, 2, xy) != TCL_OK) {
	return TCL_ERROR;
    }
    int element = ZqpScaleElementAt(scalePtr, xy[0], xy[1]);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(elementNames[element], -1));
    return TCL_OK;
}

int SetSubcommand(ZqScale *scalePtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "value") != TCL_OK) {
	return TCL_ERROR;
    }
    double value;
    if (Tcl_GetDoubleFromObj(interp, objv[2], &value) != TCL_OK) {
	return TCL_ERROR;
    }
    if (scalePtr->state != ZQ_SCALE_STATE_DISABLED) {
	ZqScaleSetValue(scalePtr, value, 1, 1);
    }
    return TCL_OK;
}

const ZqSubcommandRow<ZqScale> subcommands[] = {
	{"cget", ZqCgetRow<ZqScale>},
	{"configure", ZqConfigureRow<ZqScale, ConfigureScale>},
	{"coords", CoordsSubcommand},
	{"get", GetSubcommand},
	{"identify", IdentifySubcommand},
	{"set", SetSubcommand},
	{nullptr, nullptr},
};

int ScaleWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<ZqScale *>(clientData), interp, objc, objv,
	    subcommands);
}

/* ---- Events and lifecycle ------------------------------------------------------------------ */

void FreeGC(ZqScale *scalePtr, GC *gcPtr)
{
    if (*gcPtr) {
	Zq_FreeGC(scalePtr->display, *gcPtr);
	*gcPtr = nullptr;
    }
}

/* Releases everything the record holds and hands the record to the deferred free. */
void DestroyNotified(ZqScale *scalePtr)
{
    scalePtr->flags |= ZQ_SCALE_DELETED;
    if (scalePtr->widgetCmd) {
	Tcl_Command command = scalePtr->widgetCmd;
	scalePtr->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(scalePtr->interp, command);
    }
    if (scalePtr->flags & ZQ_SCALE_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqpDisplayScale, scalePtr);
	scalePtr->flags &= ~ZQ_SCALE_REDRAW_PENDING;
    }
    UntraceVariable(scalePtr);
    FreeGC(scalePtr, &scalePtr->troughGC);
    FreeGC(scalePtr, &scalePtr->copyGC);
    FreeGC(scalePtr, &scalePtr->textGC);
    Zq_FreeConfigOptions(scalePtr, scalePtr->optionTable, scalePtr->win);
    scalePtr->win = nullptr;
    ZqpDestroyScale(scalePtr);
}

void FocusChanged(ZqScale *scalePtr, XEvent *eventPtr)
{
    if (ZqNoteFocusEvent(eventPtr, scalePtr->flags, ZQ_SCALE_GOT_FOCUS)
	    && ZqScalePixels(scalePtr, scalePtr->highlightWidthObj) > 0) {
	ZqScaleEventuallyRedraw(scalePtr, ZQ_SCALE_REDRAW_ALL);
    }
}

void ScaleEventProc(void *clientData, XEvent *eventPtr)
{
    auto *scalePtr = static_cast<ZqScale *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	if (eventPtr->xexpose.count == 0) {
	    ZqScaleEventuallyRedraw(scalePtr, ZQ_SCALE_REDRAW_ALL);
	}
	break;
    case ConfigureNotify:
	if (ZqComputeScaleGeometry(scalePtr)) {
	    ZqScaleEventuallyRedraw(scalePtr, ZQ_SCALE_REDRAW_ALL);
	}
	break;
    case FocusIn:
    case FocusOut:
	FocusChanged(scalePtr, eventPtr);
	break;
    case DestroyNotify:
	if (scalePtr->win) {
	    DestroyNotified(scalePtr);
	}
	break;
    default:
	break;
    }
}

/* The widget command went away (renamed to nothing): the window goes too. */
void ScaleCmdDeletedProc(void *clientData)
{
    auto *scalePtr = static_cast<ZqScale *>(clientData);
    ZqRecordCommandGone gone(scalePtr);
    scalePtr->widgetCmd = nullptr;
    if (!(scalePtr->flags & ZQ_SCALE_DELETED) && scalePtr->win) {
	scalePtr->flags |= ZQ_SCALE_DELETED;
	Zq_DestroyWindow(scalePtr->win);
    }
}

/* ---- Creation --------------------------------------------------------------------------- */

/*
 * The record with every field that no option sets, and the widget command.
 * Null, with the error, when the window went while the command was made.
 */
ZqScale *NewRecord(Tcl_Interp *interp, Zq_Window *win)
{
    ZqScale *scalePtr = ZqpCreateScale(win);
    scalePtr->win = win;
    scalePtr->display = Zq_Display(win);
    scalePtr->interp = interp;
    scalePtr->optionTable = ZqThreadOptionTable<scaleOptSpec>(interp);
    scalePtr->orient = ZQ_SCALE_VERTICAL;
    scalePtr->resolution = 1.0;
    scalePtr->state = ZQ_SCALE_STATE_NORMAL;
    scalePtr->sliderRelief = ZQ_RELIEF_RAISED;
    scalePtr->flags = ZQ_SCALE_NEVER_SET;
    scalePtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, ScaleWidgetCmd,
	    scalePtr, ScaleCmdDeletedProc);
    if (scalePtr->widgetCmd == nullptr) {
	Tcl_Free(scalePtr);
	return nullptr;
    }
    return scalePtr;
}

} // namespace

/* ---- Entry points ------------------------------------------------------------------------- */

int ZqScalePixels(const ZqScale *scalePtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || scalePtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, scalePtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

void ZqScaleEventuallyRedraw(ZqScale *scalePtr, int what)
{
    if (scalePtr->win == nullptr || !Zq_IsMapped(scalePtr->win)) {
	return;
    }
    if (!(scalePtr->flags & ZQ_SCALE_REDRAW_PENDING)) {
	scalePtr->flags |= ZQ_SCALE_REDRAW_PENDING;
	Tcl_DoWhenIdle(ZqpDisplayScale, scalePtr);
    }
    scalePtr->flags |= what;
}

extern "C" {

int ZqScaleCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = ZqCreateWidgetWindow(interp, objc, objv, "Scale");
    if (win == nullptr) {
	return TCL_ERROR;
    }
    ZqScale *scalePtr = NewRecord(interp, win);
    if (scalePtr == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &scaleClass, scalePtr);
    Zq_CreateEventHandler(win, kScaleEventMask, ScaleEventProc, scalePtr);
    ZqPreserved keep(scalePtr);
    int code = ZqConfigureNewWidget<ZqScale, ConfigureScale>(interp, scalePtr, objc, objv);
    if (code == TCL_OK) {
	/* The initial value does not run -command. */
	scalePtr->flags &= ~ZQ_SCALE_INVOKE_COMMAND;
    }
    return code;
}

} // extern "C"
