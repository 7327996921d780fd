/*
 * toggleswitch.cc --
 *
 *	The themed toggleswitch: an on/off switch (the selected state) drawn as
 *	a knob in a trough, with a linked -variable holding -onvalue or
 *	-offvalue, -command run when it flips, and a knob position from 0 to 20
 *	that the class bindings move to drag it. Its elements and layouts come
 *	from the script library's zqs::toggleswitch::CondMakeElements.
 */

#include "layout.h"
#include "package.h"
#include "value_widgets.h"
#include "widget_core.h"
#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/option_table.h"
#include "../core/record_command.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

struct ZqsToggleswitch {
    Zqs_WidgetCore core;
    Tcl_Obj *commandObj;
    Tcl_Obj *offValueObj;
    Tcl_Obj *onValueObj;
    Tcl_Obj *sizeObj;
    Tcl_Obj *textObj;
    Tcl_Obj *textVariableObj;
    Tcl_Obj *underlineObj;
    Tcl_Obj *variableObj;
    Tcl_Obj *widthObj;
    Tcl_Obj *minObj; /* the knob's range and value, as given to scripts */
    Tcl_Obj *maxObj;
    Tcl_Obj *knobObj;
    double minimum;
    double maximum;
    Zqs_TraceHandle *textVariableTrace;
    Zqs_TraceHandle *variableTrace;
};

#define TS(field) offsetof(ZqsToggleswitch, field)

const char *const sizeNames[] = {"1", "2", "3", nullptr};

const Zq_OptionSpec toggleswitchOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-command", "command", "Command", "", TS(commandObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-offvalue", "offValue", "OffValue", "0",
		TS(offValueObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-onvalue", "onValue", "OnValue", "1", TS(onValueObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-size", "size", "Size", "2",
		TS(sizeObj), -1, 0, sizeNames, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-text", "text", "Text", "", TS(textObj), -1, 0, nullptr,
		ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-textvariable", "textVariable", "Variable", "",
		TS(textVariableObj), -1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_INDEX, "-underline", "underline", "Underline", nullptr,
		TS(underlineObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-variable", "variable", "Variable", nullptr,
		TS(variableObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-width", "width", "Width", nullptr,
		TS(widthObj), -1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "zqs::takefocus",
		TS(core.takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, zqsCoreOptionSpecs, 0},
};

/* ---- Knob position ------------------------------------------------------- */

void SetKnob(ZqsToggleswitch *ts, double value)
{
    ZqsReplaceObj(ts->knobObj, Tcl_NewDoubleObj(value));
}

double KnobFraction(ZqsToggleswitch *ts, double value)
{
    return ZqsRangeFraction(value, ts->minimum, ts->maximum);
}

/* The trough's client box, the knob's width and the free length. */
struct Track {
    Zqs_Box trough;
    int sliderWidth;

    int span() const { return trough.width - sliderWidth; }
    int origin() const { return trough.x + sliderWidth / 2; }
};

Track GetTrack(ZqsToggleswitch *ts)
{
    Track track{};
    track.trough = Zqs_ClientRegion(ts->core.layout, "trough");
    if (Zqs_LayoutNode *slider = Zqs_FindNode(ts->core.layout, "slider")) {
	track.sliderWidth = Zqs_LayoutNodeParcel(slider).width;
    }
    return track;
}

/* ---- Style derivation ---------------------------------------------------- */

/* Whether a style's last component is one of the six toggleswitch styles. */
bool IsSwitchStyle(const char *style)
{
    static const char *const names[] = {"Toggleswitch1", "Toggleswitch2", "Toggleswitch3",
	    "ToggleswitchEx1", "ToggleswitchEx2", "ToggleswitchEx3"};
    const char *dot = std::strrchr(style, '.');
    const char *last = dot ? dot + 1 : style;
    return std::any_of(std::begin(names), std::end(names),
	    [last](const char *name) { return std::strcmp(last, name) == 0; });
}

/* Whether the switch shows a label: a -text, or a -width that is a non-zero integer. */
bool HasLabel(ZqsToggleswitch *ts)
{
    int width = 0;
    return !ZqObjIsEmpty(ts->textObj)
	    || (ts->widthObj && Tcl_GetIntFromObj(nullptr, ts->widthObj, &width) == TCL_OK
		    && width != 0);
}

/*
 * -size, -text, -textvariable or -width changed: a toggleswitch style
 * becomes the one of the new size, with "Ex" when there is a label, and
 * the layout is rebuilt. Other styles are left alone.
 */
void DeriveStyle(Tcl_Interp *interp, ZqsToggleswitch *ts)
{
    const char *style = ZqObjIsEmpty(ts->core.styleObj) ? "Toggleswitch2"
							: Tcl_GetString(ts->core.styleObj);
    if (!IsSwitchStyle(style)) {
	return;
    }
    std::string name(style, std::strrchr(style, 'h') + 1);
    if (HasLabel(ts)) {
	name += "Ex";
    }
    name += Tcl_GetString(ts->sizeObj)[0];
    ZqsReplaceObj(ts->core.styleObj, Tcl_NewStringObj(name.data(), static_cast<Tcl_Size>(name.size())));
    Zqs_CoreConfigure(interp, ts, ZQS_STYLE_CHANGED);
    Tcl_ResetResult(interp);
}

/* The user set -style: a toggleswitch style decides -size. */
void SizeFromStyle(ZqsToggleswitch *ts)
{
    const char *style = ZqObjIsEmpty(ts->core.styleObj) ? "" : Tcl_GetString(ts->core.styleObj);
    if (IsSwitchStyle(style)) {
	size_t length = std::strlen(style);
	ZqsReplaceObj(ts->sizeObj, Tcl_NewStringObj(style + length - 1, 1));
    }
}

/*
 * The first step of every configure: a change of the size or the label
 * renames a toggleswitch style, a new -style sets the size. The new
 * style's layout may run scripts (the theme's settings, images): false
 * when they destroyed the widget (the caller holds it).
 */
[[nodiscard]] bool FollowStyle(Tcl_Interp *interp, ZqsToggleswitch *ts, int mask)
{
    if (mask & ZQS_GEOMETRY_CHANGED) {
	DeriveStyle(interp, ts);
    } else if (mask & ZQS_STYLE_CHANGED) {
	SizeFromStyle(ts);
    }
    return !(ts->core.flags & ZQS_WIDGET_DESTROYED);
}

/* ---- Linked variables ---------------------------------------------------- */

/* The variable holds -onvalue (selected, knob at the maximum) or anything else. */
void VariableChanged(void *clientData, const char *value)
{
    auto *ts = static_cast<ZqsToggleswitch *>(clientData);
    if (ts->core.flags & ZQS_WIDGET_DESTROYED) {
	return;
    }
    if (value == nullptr) {
	Zqs_ChangeWidgetState(&ts->core, ZQS_STATE_INVALID, 0);
    } else if (std::strcmp(value, Tcl_GetString(ts->onValueObj)) == 0) {
	Zqs_ChangeWidgetState(&ts->core, ZQS_STATE_SELECTED, ZQS_STATE_INVALID);
	SetKnob(ts, ts->maximum);
    } else {
	Zqs_ChangeWidgetState(&ts->core, 0, ZQS_STATE_SELECTED | ZQS_STATE_INVALID);
	SetKnob(ts, ts->minimum);
    }
    Zqs_RedisplayWidget(&ts->core);
}

/*
 * The text variable becomes -text; the style follows (a label appears or
 * goes) and the layout, size and look are renewed. The traces are kept as
 * they are: this runs inside the text variable's own trace.
 */
void TextVariableChanged(void *clientData, const char *value)
{
    auto *ts = static_cast<ZqsToggleswitch *>(clientData);
    if (ts->core.flags & ZQS_WIDGET_DESTROYED) {
	return;
    }
    ZqsReplaceObj(ts->textObj, Tcl_NewStringObj(value ? value : "", -1));
    ZqPreserved keep(ts);
    if (FollowStyle(ts->core.interp, ts, ZQS_GEOMETRY_CHANGED)) {
	Zqs_RelayoutWidget(&ts->core);
    }
}

/* ---- Widget procedures --------------------------------------------------- */

/* The knob at its minimum and the widget's path as the default -variable. */
void ToggleswitchInitialize(Tcl_Interp *, void *record)
{
    auto *ts = static_cast<ZqsToggleswitch *>(record);
    ts->minimum = 0.0;
    ts->maximum = 20.0;
    ZqsReplaceObj(ts->minObj, Tcl_NewDoubleObj(ts->minimum));
    ZqsReplaceObj(ts->maxObj, Tcl_NewDoubleObj(ts->maximum));
    ZqsReplaceObj(ts->knobObj, ts->minObj);
    ZqsReplaceObj(ts->variableObj, Tcl_NewStringObj(Zq_PathName(ts->core.win), -1));
    ts->textVariableTrace = nullptr;
    ts->variableTrace = nullptr;
    Zqs_TrackElementState(&ts->core);
}

void ToggleswitchCleanup(void *record)
{
    auto *ts = static_cast<ZqsToggleswitch *>(record);
    Zqs_UntraceVariable(ts->textVariableTrace);
    Zqs_UntraceVariable(ts->variableTrace);
    ts->textVariableTrace = ts->variableTrace = nullptr;
    for (Tcl_Obj **slot : {&ts->minObj, &ts->maxObj, &ts->knobObj}) {
	if (*slot) {
	    Tcl_DecrRefCount(*slot);
	    *slot = nullptr;
	}
    }
}

/* Traces a variable option when it is set; false on failure (message left). */
bool TraceOption(Tcl_Interp *interp, Tcl_Obj *name, Zqs_TraceProc *proc, void *clientData,
	Zqs_TraceHandle **tracePtr)
{
    *tracePtr = nullptr;
    if (ZqObjIsEmpty(name)) {
	return true;
    }
    *tracePtr = Zqs_TraceVariable(interp, name, proc, clientData);
    return *tracePtr != nullptr;
}

/*
 * The style follows -size and the label, new traces are made on both
 * variables, and the generic configure runs; the new traces replace the
 * old ones only when all of that succeeded.
 */
int ToggleswitchConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *ts = static_cast<ZqsToggleswitch *>(record);
    if (!FollowStyle(interp, ts, mask)) {
	return TCL_OK; /* the core reports the destruction */
    }
    Zqs_TraceHandle *textTrace = nullptr, *trace = nullptr;
    if (!TraceOption(interp, ts->textVariableObj, TextVariableChanged, ts, &textTrace)
	    || !TraceOption(interp, ts->variableObj, VariableChanged, ts, &trace)
	    || Zqs_CoreConfigure(interp, record, mask) != TCL_OK) {
	Zqs_UntraceVariable(textTrace);
	Zqs_UntraceVariable(trace);
	return TCL_ERROR;
    }
    Zqs_UntraceVariable(ts->textVariableTrace);
    Zqs_UntraceVariable(ts->variableTrace);
    ts->textVariableTrace = textTrace;
    ts->variableTrace = trace;
    return TCL_OK;
}

/* Takes both variables' current values, the text variable first. */
int ToggleswitchPostConfigure(Tcl_Interp *, void *record, int)
{
    auto *ts = static_cast<ZqsToggleswitch *>(record);
    if (ts->textVariableTrace) {
	Zqs_FireTrace(ts->textVariableTrace);
    }
    if (ts->variableTrace && !(ts->core.flags & ZQS_WIDGET_DESTROYED)) {
	Zqs_FireTrace(ts->variableTrace);
    }
    return TCL_OK;
}

/* The layout of -style, else of "Toggleswitch" and the size. */
Zqs_Layout *ToggleswitchGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    auto *ts = static_cast<ZqsToggleswitch *>(record);
    std::string name = ZqObjIsEmpty(ts->core.styleObj)
	    ? std::string("Toggleswitch") + Tcl_GetString(ts->sizeObj)
	    : std::string(Tcl_GetString(ts->core.styleObj));
    return Zqs_CreateLayout(interp, theme, name.c_str(), record, ts->core.optionTable,
	    ts->core.win);
}

/* Moves the knob right by its value's share of the trough's free width. */
void ToggleswitchDoLayout(void *record)
{
    auto *ts = static_cast<ZqsToggleswitch *>(record);
    Zqs_Layout *layout = ts->core.layout;
    Zq_Window *win = ts->core.win;
    Zqs_PlaceLayout(layout, ts->core.state, Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win)));
    Zqs_LayoutNode *slider = Zqs_FindNode(layout, "slider");
    if (!slider) {
	return;
    }
    Track track = GetTrack(ts);
    Zqs_Box box = Zqs_LayoutNodeParcel(slider);
    box.x += ZqsFractionOf(KnobFraction(ts, ZqsDoubleOr(ts->knobObj, ts->minimum)), track.span());
    Zqs_PlaceLayoutNode(layout, slider, box);
}

/* ---- Subcommands --------------------------------------------------------- */

/* get ?min|max|x?: the knob value, an end of its range, or the value at a window x. */
int ToggleswitchGetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *ts = static_cast<ZqsToggleswitch *>(clientData);
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "get ?min|max|x?");
	return TCL_ERROR;
    }
    if (objc == 2) {
	Tcl_SetObjResult(interp, ts->knobObj);
	return TCL_OK;
    }
    const char *word = Tcl_GetString(objv[2]);
    if (std::strcmp(word, "min") == 0 || std::strcmp(word, "max") == 0) {
	Tcl_SetObjResult(interp, word[1] == 'i' ? ts->minObj : ts->maxObj);
	return TCL_OK;
    }
    int x;
    if (Tcl_GetIntFromObj(interp, objv[2], &x) != TCL_OK) {
	return TCL_ERROR;
    }
    Track track = GetTrack(ts);
    if (track.span() < 1) {
	Tcl_SetObjResult(interp, ts->knobObj);
	return TCL_OK;
    }
    double f = ZqsClampFraction((static_cast<double>(x) - track.origin()) / track.span());
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj((ts->maximum - ts->minimum) * f + ts->minimum));
    return TCL_OK;
}

/* set value: moves the knob (clamped to its range); the switch's state stays. */
int ToggleswitchSetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *ts = static_cast<ZqsToggleswitch *>(clientData);
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "set value");
	return TCL_ERROR;
    }
    if (ts->core.state & ZQS_STATE_DISABLED) {
	return TCL_OK;
    }
    double value;
    if (Tcl_GetDoubleFromObj(interp, objv[2], &value) != TCL_OK) {
	return TCL_ERROR;
    }
    SetKnob(ts, std::clamp(value, ts->minimum, ts->maximum));
    Zqs_RedisplayWidget(&ts->core);
    return TCL_OK;
}

/*
 * Turns the switch on or off: the selected state, the knob at its end, the
 * -variable set to -onvalue or -offvalue, and -command when the state
 * flipped. A disabled switch stays as it is.
 */
int SetSwitch(ZqsToggleswitch *ts, Tcl_Interp *interp, bool on)
{
    if (ts->core.state & ZQS_STATE_DISABLED) {
	return TCL_OK;
    }
    bool wasOn = (ts->core.state & ZQS_STATE_SELECTED) != 0;
    if (on) {
	ts->core.state |= ZQS_STATE_SELECTED;
    } else {
	ts->core.state &= ~ZQS_STATE_SELECTED;
    }
    SetKnob(ts, on ? ts->maximum : ts->minimum);
    Zqs_RedisplayWidget(&ts->core);
    /* A trace may destroy the widget and free its option values. */
    ZqScriptGuard guard(interp);
    if (!ZqObjIsEmpty(ts->variableObj)
	    && !guard.SetVar(ts->variableObj, nullptr, on ? ts->onValueObj : ts->offValueObj,
		    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
	return TCL_ERROR;
    }
    if (ts->core.flags & ZQS_WIDGET_DESTROYED) {
	ZqsSetDestroyedError(interp);
	return TCL_ERROR;
    }
    if (on != wasOn && !ZqObjIsEmpty(ts->commandObj)) {
	return guard.Eval(ts->commandObj);
    }
    return TCL_OK;
}

/* switchstate ?boolean?: whether the switch is on, or turns it on or off. */
int ToggleswitchSwitchstateCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *ts = static_cast<ZqsToggleswitch *>(clientData);
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "switchstate ?boolean?");
	return TCL_ERROR;
    }
    if (objc == 2) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj((ts->core.state & ZQS_STATE_SELECTED) != 0));
	return TCL_OK;
    }
    int on;
    if (Tcl_GetBooleanFromObj(interp, objv[2], &on) != TCL_OK) {
	return TCL_ERROR;
    }
    return SetSwitch(ts, interp, on != 0);
}

int ToggleswitchToggleCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *ts = static_cast<ZqsToggleswitch *>(clientData);
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "toggle");
	return TCL_ERROR;
    }
    return SetSwitch(ts, interp, !(ts->core.state & ZQS_STATE_SELECTED));
}

/* xcoord ?value?: the window x of the knob's centre for a knob value. */
int ToggleswitchXcoordCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *ts = static_cast<ZqsToggleswitch *>(clientData);
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "xcoord ?value?");
	return TCL_ERROR;
    }
    double value;
    if (Tcl_GetDoubleFromObj(interp, objc == 3 ? objv[2] : ts->knobObj, &value) != TCL_OK) {
	return TCL_ERROR;
    }
    Track track = GetTrack(ts);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(track.origin() + ZqsFractionOf(KnobFraction(ts, value), track.span())));
    return TCL_OK;
}

const Zqs_Ensemble toggleswitchCommands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"get", ToggleswitchGetCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"set", ToggleswitchSetCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{"switchstate", ToggleswitchSwitchstateCommand, nullptr},
	{"toggle", ToggleswitchToggleCommand, nullptr},
	{"xcoord", ToggleswitchXcoordCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

const Zqs_WidgetSpec toggleswitchWidgetSpec = {
	"Toggleswitch",
	sizeof(ZqsToggleswitch),
	toggleswitchOptionSpecs,
	toggleswitchCommands,
	ToggleswitchInitialize,
	ToggleswitchCleanup,
	ToggleswitchConfigure,
	ToggleswitchPostConfigure,
	ToggleswitchGetLayout,
	Zqs_WidgetSize,
	ToggleswitchDoLayout,
	Zqs_WidgetDisplay,
};

/*
 * The class command. The script library makes the elements and layouts
 * first (a failure goes to the background error handler and creation goes
 * on); it runs before the window exists, so nothing the script does can
 * take the window away while the widget core builds the widget (a script
 * that destroyed the application makes the creation fail saying so).
 */
int ToggleswitchClassCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    {
	ZqScriptGuard guard(interp);
	guard.ReportError(guard.Eval("zqs::toggleswitch::CondMakeElements"));
    }
    Tcl_ResetResult(interp);
    return Zqs_CreateWidget(clientData, interp, objc, objv);
}

} // namespace

int ZqsToggleswitchInit(Tcl_Interp *interp)
{
    ZqCreatePlainCommand(interp, "::zqs::toggleswitch", ToggleswitchClassCommand,
	    const_cast<Zqs_WidgetSpec *>(&toggleswitchWidgetSpec));
    return TCL_OK;
}
