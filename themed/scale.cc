/*
 * scale.cc --
 *
 *	The themed scale: a number between -from and -to shown as a slider in
 *	a trough, kept in -value and in step with a linked -variable, with the
 *	mapping between values and window points that the class bindings use.
 */

#include "layout.h"
#include "package.h"
#include "value_widgets.h"
#include "widget_core.h"
#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/option_table.h"
#include "../core/x_limits.h"
#include "../core/record_command.h"

#include <algorithm>
#include <cstddef>

namespace {

// One scale's record, filled by the option table through field offsets. The core comes first, so
// the record pointer that ScaleConfigure passes on to Zqs_CoreConfigure also addresses the shared
// part.
struct ZqsScale {
    Zqs_WidgetCore core;
    Tcl_Obj *fromObj;
    Tcl_Obj *toObj;
    // Besides configure, VariableChanged and ScaleSetCommand replace this object directly, so it
    // can change without ScaleConfigure running.
    Tcl_Obj *valueObj;
    Tcl_Obj *lengthObj;
    Tcl_Obj *orientObj;
    // The index form of -orient, used to pick the axis; orientObj keeps the text, which picks the
    // layout.
    int orient; /* Zqs_Orient */
    Tcl_Obj *commandObj;
    Tcl_Obj *variableObj;
    // Owned by the record; null while -variable is empty.
    Zqs_TraceHandle *variableTrace;
    Tcl_Obj *stateObj;
};

#define SC(field) offsetof(ZqsScale, field)

// Set in the configure mask when -state is given; it must not share a bit with the ZQS_ change
// flags used in the same table.
constexpr int kStateChanged = 0x100;

// The -orient option stores a name's index in orient, so the order must match Zqs_Orient. The null
// ends the table.
const char *const orientNames[] = {"horizontal", "vertical", nullptr};

// An offset of -1 means that only the Tcl object is kept, and the number is parsed at each use.
// Only -orient also fills an int field. The end entry chains to the core options shared by the
// widgets.
const Zq_OptionSpec scaleOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-command", "command", "Command", nullptr,
		SC(commandObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-variable", "variable", "Variable", "",
		SC(variableObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-orient", "orient", "Orient", "horizontal",
		SC(orientObj), SC(orient), 0, orientNames, ZQS_STYLE_CHANGED},
	{ZQ_OPTION_DOUBLE, "-from", "from", "From", "0.0", SC(fromObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-to", "to", "To", "1.0", SC(toObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_DOUBLE, "-value", "value", "Value", "0.0", SC(valueObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-length", "length", "Length", "100",
		SC(lengthObj), -1, 0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-state", "state", "State", "normal",
		SC(stateObj), -1, 0, nullptr, kStateChanged},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "zqs::takefocus",
		SC(core.takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, zqsCoreOptionSpecs, 0},
};

/* ---- Value and pixel mapping --------------------------------------------- */

/* The trough's client box and the slider's length along the orientation. */
struct Track {
    Zqs_Box trough;
    int sliderLength;
    bool vertical;

    int length() const { return vertical ? trough.height : trough.width; }
    int start() const { return vertical ? trough.y : trough.x; }
};

// Only the size of the slider's parcel is read, not its position, so the result is the same before
// and after ScaleDoLayout moves the slider. The layout must have been placed first for the boxes
// to mean anything. Without a slider node the length stays 0 and the whole trough counts as free.
Track GetTrack(ZqsScale *scale)
{
    Track track{};
    track.vertical = scale->orient == ZQS_ORIENT_VERTICAL;
    track.trough = Zqs_ClientRegion(scale->core.layout, "trough");
    if (Zqs_LayoutNode *slider = Zqs_FindNode(scale->core.layout, "slider")) {
	Zqs_Box parcel = Zqs_LayoutNodeParcel(slider);
	track.sliderLength = track.vertical ? parcel.height : parcel.width;
    }
    return track;
}

/* The value's place between -from and -to, from 0 to 1 (1 when they are equal). */
double ValueFraction(ZqsScale *scale, double value)
{
    double from = ZqsDoubleOr(scale->fromObj, 0.0);
    double to = ZqsDoubleOr(scale->toObj, 1.0);
    // Equal ends give no range to divide by; the slider then rests at the far end.
    if (from == to) {
	return 1.0;
    }
    return ZqsRangeFraction(value, from, to);
}

/* The window point of the slider's centre for a value (16-bit coordinates). */
void ValueToPoint(ZqsScale *scale, double value, int *xPtr, int *yPtr)
{
    Track track = GetTrack(scale);
    Zqs_Box t = track.trough;
    // The centre travels over the trough less one slider length, starting half a slider in. With a
    // trough at x 10, 200 wide, and a slider of 20, a value halfway along gives 10 + 10 + 90 =
    // 110.
    int along = track.start() + track.sliderLength / 2
	    + ZqsFractionOf(ValueFraction(scale, value), track.length() - track.sliderLength);
    if (track.vertical) {
	*xPtr = ZqXCoord(t.x + t.width / 2);
	*yPtr = ZqXCoord(along);
    } else {
	*xPtr = ZqXCoord(along);
	*yPtr = ZqXCoord(t.y + t.height / 2);
    }
}

/*
 * The value at a window point, or null for the current value (a trough no
 * longer than the slider, or a range whose ends make the value undefined).
 */
Tcl_Obj *PointToValue(ZqsScale *scale, int x, int y)
{
    Track track = GetTrack(scale);
    int span = track.length() - track.sliderLength;
    // With no free length there is nothing to divide by, and every point would mean the same
    // value.
    if (span < 1) {
	return nullptr;
    }
    // The same integer half as in ValueToPoint, so the two mappings agree for odd slider lengths
    // too. Holding it as a double makes the division below a fractional one.
    double origin = track.start() + track.sliderLength / 2;
    double f = ZqsClampFraction(((track.vertical ? y : x) - origin) / span);
    double from = ZqsDoubleOr(scale->fromObj, 0.0);
    double to = ZqsDoubleOr(scale->toObj, 1.0);
    // With a trough at x 10, 200 wide, a slider of 20 and a range of 0 to 10, x 65 gives (65 - 20)
    // / 180 = 0.25 and so 2.5. A reversed range works unchanged: from 10 to 0 gives 7.5. Infinite
    // ends can give NaN, which is turned into null.
    double value = (to - from) * f + from;
    return std::isnan(value) ? nullptr : Tcl_NewDoubleObj(value);
}

/* ---- Linked variable ----------------------------------------------------- */

/* A number in the variable becomes -value (unclamped); anything else makes the scale invalid. */
void VariableChanged(void *clientData, const char *value)
{
    auto *scale = static_cast<ZqsScale *>(clientData);
    if (scale->core.flags & ZQS_WIDGET_DESTROYED) {
	return;
    }
    double d;
    // A null value has no text to parse, so it is tested first. The null interpreter keeps a parse
    // failure from leaving a message.
    if (value != nullptr && Tcl_GetDouble(nullptr, value, &d) == TCL_OK) {
	// Only the record changes here: -command is not run and the variable is not written back. In
	// the other branch the last good number stays in -value.
	ZqsReplaceObj(scale->valueObj, Tcl_NewDoubleObj(d));
	Zqs_ChangeWidgetState(&scale->core, 0, ZQS_STATE_INVALID);
    } else {
	Zqs_ChangeWidgetState(&scale->core, ZQS_STATE_INVALID, 0);
    }
    Zqs_RedisplayWidget(&scale->core);
}

/* ---- Widget procedures --------------------------------------------------- */

void ScaleInitialize(Tcl_Interp *, void *record)
{
    auto *scale = static_cast<ZqsScale *>(record);
    scale->variableTrace = nullptr;
    Zqs_TrackElementState(&scale->core);
}

// The trace holds a pointer to this record as its client data, so it must be gone before the
// record is.
void ScaleCleanup(void *record)
{
    auto *scale = static_cast<ZqsScale *>(record);
    Zqs_UntraceVariable(scale->variableTrace);
    scale->variableTrace = nullptr;
}

/* A new trace on -variable first; it replaces the old one only when all succeeded. */
int ScaleConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *scale = static_cast<ZqsScale *>(record);
    Zqs_TraceHandle *trace = nullptr;
    if (!ZqObjIsEmpty(scale->variableObj)) {
	trace = Zqs_TraceVariable(interp, scale->variableObj, VariableChanged, scale);
	if (!trace) {
	    return TCL_ERROR;
	}
    }
    if (Zqs_CoreConfigure(interp, record, mask) != TCL_OK) {
	// The old trace is still in place, so a failed configure only has to drop the new one.
	Zqs_UntraceVariable(trace);
	return TCL_ERROR;
    }
    Zqs_UntraceVariable(scale->variableTrace);
    scale->variableTrace = trace;
    if (mask & kStateChanged) {
	Zqs_CheckStateOption(&scale->core, scale->stateObj);
    }
    return TCL_OK;
}

/* Takes the variable's current value. */
int ScalePostConfigure(Tcl_Interp *, void *record, int)
{
    auto *scale = static_cast<ZqsScale *>(record);
    if (scale->variableTrace) {
	Zqs_FireTrace(scale->variableTrace);
    }
    return TCL_OK;
}

Zqs_Layout *ScaleGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    return Zqs_WidgetGetOrientedLayout(interp, theme, record,
	    static_cast<ZqsScale *>(record)->orientObj);
}

/* The natural size, at least -length pixels along the orientation. */
int ScaleSize(void *record, int *widthPtr, int *heightPtr)
{
    auto *scale = static_cast<ZqsScale *>(record);
    Zqs_LayoutSize(scale->core.layout, scale->core.state, widthPtr, heightPtr);
    int length = 100;
    // Parsed against the window because a screen distance may be in units such as centimetres. A
    // failure falls back to the option's default of 100.
    if (Zq_GetPixelsFromObj(nullptr, scale->core.win, scale->lengthObj, &length) != TCL_OK) {
	length = 100;
    }
    // Window sizes beyond 16-bit coordinates are of no use, and a negative length must not count.
    length = std::clamp(length, 0, 32767);
    int *along = scale->orient == ZQS_ORIENT_VERTICAL ? heightPtr : widthPtr;
    *along = std::max(*along, length);
    return 1;
}

/* Moves the slider from the trough's start by the value's share of the free length. */
void ScaleDoLayout(void *record)
{
    auto *scale = static_cast<ZqsScale *>(record);
    Zqs_Layout *layout = scale->core.layout;
    Zq_Window *win = scale->core.win;
    // This puts the slider at the trough's start, the position that the offset below is added to.
    // Doing it later would undo the move.
    Zqs_PlaceLayout(layout, scale->core.state, Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win)));
    Zqs_LayoutNode *slider = Zqs_FindNode(layout, "slider");
    if (!slider) {
	return;
    }
    Track track = GetTrack(scale);
    Zqs_Box box = Zqs_LayoutNodeParcel(slider);
    // With a trough of 200, a slider of 20 and a value a quarter along the range, the offset is
    // 0.25 * 180 = 45.
    int offset = ZqsFractionOf(ValueFraction(scale, ZqsDoubleOr(scale->valueObj, 0.0)),
	    track.length() - track.sliderLength);
    (track.vertical ? box.y : box.x) += offset;
    Zqs_PlaceLayoutNode(layout, slider, box);
}

/* ---- Subcommands --------------------------------------------------------- */

/* coords ?value?: the slider centre's window point for the value (default -value). */
int ScaleCoordsCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *scale = static_cast<ZqsScale *>(clientData);
    if (objc < 2 || objc > 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "coords ?value?");
	return TCL_ERROR;
    }
    double value;
    if (Tcl_GetDoubleFromObj(interp, objc == 3 ? objv[2] : scale->valueObj, &value) != TCL_OK) {
	return TCL_ERROR;
    }
    int x, y;
    ValueToPoint(scale, value, &x, &y);
    Tcl_Obj *point[2] = {Tcl_NewIntObj(x), Tcl_NewIntObj(y)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, point));
    return TCL_OK;
}

/* get ?x y?: -value as stored, or the value at a window point. */
int ScaleGetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *scale = static_cast<ZqsScale *>(clientData);
    // The counts include the widget and subcommand names, so a single coordinate is rejected.
    if (objc != 2 && objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "get ?x y?");
	return TCL_ERROR;
    }
    Tcl_Obj *result = nullptr;
    if (objc == 4) {
	int x, y;
	if (Tcl_GetIntFromObj(interp, objv[2], &x) != TCL_OK
		|| Tcl_GetIntFromObj(interp, objv[3], &y) != TCL_OK) {
	    return TCL_ERROR;
	}
	result = PointToValue(scale, x, y);
    }
    // Null covers both the form without a point and a point that yields no value; each answers
    // with the stored object.
    Tcl_SetObjResult(interp, result ? result : scale->valueObj);
    return TCL_OK;
}

/*
 * set value: clamps the value to the range, stores it, copies it into
 * -variable and runs -command with it. A disabled scale does nothing.
 */
int ScaleSetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *scale = static_cast<ZqsScale *>(clientData);
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "set value");
	return TCL_ERROR;
    }
    double value;
    // Parsed before the disabled test, so a malformed number is an error even on a disabled scale.
    if (Tcl_GetDoubleFromObj(interp, objv[2], &value) != TCL_OK) {
	return TCL_ERROR;
    }
    if (scale->core.state & ZQS_STATE_DISABLED) {
	return TCL_OK;
    }
    double from = ZqsDoubleOr(scale->fromObj, 0.0);
    double to = ZqsDoubleOr(scale->toObj, 1.0);
    // The ends are sorted because -from may exceed -to: with 10 and 0, a value of 12 becomes 10.
    value = std::clamp(value, std::min(from, to), std::max(from, to));
    Tcl_Obj *valueObj = Tcl_NewDoubleObj(value);
    // Writing the variable can fire VariableChanged, which replaces the object in the record. This
    // reference keeps the value alive for -command until the end.
    Tcl_IncrRefCount(valueObj);
    ZqsReplaceObj(scale->valueObj, valueObj);
    Zqs_RedisplayWidget(&scale->core);
    if (!ZqObjIsEmpty(scale->variableObj)) {
	// A failed write does not fail the subcommand: its message is dropped and -command still runs.
	if (!ZqScriptGuard(interp).SetVar(scale->variableObj, nullptr, valueObj)) {
	    Tcl_ResetResult(interp);
	}
    }
    int code = TCL_OK;
    // Variable traces may have destroyed the widget, so this is tested before -command is read
    // from the record.
    if (scale->core.flags & ZQS_WIDGET_DESTROYED) {
	ZqsSetDestroyedError(interp);
	code = TCL_ERROR;
    } else if (!ZqObjIsEmpty(scale->commandObj)) {
	// A copy, so that appending leaves the option's own text alone. A command of "show" with 2.5
	// runs as "show 2.5".
	ZqObjRef script(Tcl_DuplicateObj(scale->commandObj));
	Tcl_AppendToObj(script.get(), " ", 1);
	Tcl_AppendObjToObj(script.get(), valueObj);
	code = ZqScriptGuard(interp).Eval(script.get());
    }
    Tcl_DecrRefCount(valueObj);
    return code;
}

const Zqs_Ensemble scaleCommands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"coords", ScaleCoordsCommand, nullptr},
	{"get", ScaleGetCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"set", ScaleSetCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

// The entries are positional and must keep the order of Zqs_WidgetSpec's fields.
const Zqs_WidgetSpec scaleWidgetSpec = {
	"TScale",
	sizeof(ZqsScale),
	scaleOptionSpecs,
	scaleCommands,
	ScaleInitialize,
	ScaleCleanup,
	ScaleConfigure,
	ScalePostConfigure,
	ScaleGetLayout,
	ScaleSize,
	ScaleDoLayout,
	Zqs_WidgetDisplay,
};

constexpr unsigned kNswe = ZQS_STICKY_NESW;

// Each entry with ZQS_NODE_CHILDREN opens a group, closed by one end entry; the fourth end closes
// the template. The slider is packed at the top, so the offset in ScaleDoLayout counts downwards
// from the trough's start.
const Zqs_LayoutTemplate verticalLayout[] = {
	{"Vertical.Scale.focus", kNswe | ZQS_NODE_CHILDREN},
	{"Vertical.Scale.padding", kNswe | ZQS_NODE_CHILDREN},
	{"Vertical.Scale.trough", kNswe | ZQS_NODE_CHILDREN},
	{"Vertical.Scale.slider", ZQS_SIDE_TOP},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

// The same nesting with the slider packed at the left, so offsets count rightwards.
const Zqs_LayoutTemplate horizontalLayout[] = {
	{"Horizontal.Scale.focus", kNswe | ZQS_NODE_CHILDREN},
	{"Horizontal.Scale.padding", kNswe | ZQS_NODE_CHILDREN},
	{"Horizontal.Scale.trough", kNswe | ZQS_NODE_CHILDREN},
	{"Horizontal.Scale.slider", ZQS_SIDE_LEFT},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

} // namespace

// The layouts are registered before the command exists, so the first scale created can find them.
int ZqsScaleInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterLayout(theme, "Vertical.TScale", verticalLayout);
    Zqs_RegisterLayout(theme, "Horizontal.TScale", horizontalLayout);
    // The cast only fits the spec to the command's untyped client data; the spec is static and
    // outlives the command.
    ZqCreatePlainCommand(interp, "::zqs::scale", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&scaleWidgetSpec));
    return TCL_OK;
}
