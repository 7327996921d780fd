/*
 * button.cc --
 *
 *	The themed label, button, checkbutton, radiobutton and menubutton: one
 *	shared record part (text, linked text variable, image, compound) plus
 *	each widget's own options, its invoke subcommand, and for the check and
 *	radio buttons the linked variable mirrored in the selected state.
 */

#include "button.h"
#include "widget_core.h"
#include "image_element.h"
#include "layout.h"
#include "package.h"

#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/record_command.h"

#include <cstddef>
#include <cstring>

namespace {

/* Change-mask bits of these widgets. */
constexpr int stateChanged = 0x100;
// Set by the -default row alone. ButtonConfigure touches the alternate state when this bit is in
// the mask, so configuring other options leaves that state as it is.
constexpr int defaultChanged = 0x200;

// The core must stay the first member here, and this struct the first member of each widget record
// below. One record pointer is read as a Zqs_WidgetCore, a ZqsLabelBase or the full record, and
// the option offsets count from that same address.
struct ZqsLabelBase {
    Zqs_WidgetCore core;
    Tcl_Obj *textObj;
    int justify;
    Tcl_Obj *textVariableObj;
    Tcl_Obj *underlineObj;
    Tcl_Obj *widthObj;
    // Owned by the record; null while -textvariable is empty. BaseConfigure swaps it once nothing
    // can fail any more, and BaseCleanup gives it up.
    Zqs_TraceHandle *textVariableTrace;
    // Built from imageObj and owned by the record; null while -image is not set. It has to be
    // replaced together with imageObj, which is BaseConfigure's work.
    Zqs_ImageSpec *imageSpec;
    Tcl_Obj *imageObj;
    Tcl_Obj *compoundObj;
    Tcl_Obj *paddingObj;
    Tcl_Obj *stateObj;
};

// Adds option values but nothing derived from them that would need releasing, so the shared Base
// procedures serve the label unchanged.
struct ZqsLabel {
    ZqsLabelBase base;
    Tcl_Obj *backgroundObj;
    Tcl_Obj *foregroundObj;
    Tcl_Obj *fontObj;
    Tcl_Obj *borderWidthObj;
    Tcl_Obj *reliefObj;
    Tcl_Obj *anchorObj;
    Tcl_Obj *wrapLengthObj;
    Tcl_Obj *textAngleObj;
};

struct ZqsButton {
    ZqsLabelBase base;
    Tcl_Obj *commandObj;
    Tcl_Obj *defaultStateObj;
};

// The widget counts as on when the variable's text equals onValueObj. offValueObj is never
// compared; it is just what an invoke writes to switch off.
struct ZqsCheckbutton {
    ZqsLabelBase base;
    Tcl_Obj *variableObj;
    Tcl_Obj *onValueObj;
    Tcl_Obj *offValueObj;
    Tcl_Obj *commandObj;
    Zqs_TraceHandle *variableTrace;
};

// Radiobuttons form a group by naming the same variable with different values: writing one
// widget's value makes the traces of the others clear their selected state.
struct ZqsRadiobutton {
    ZqsLabelBase base;
    Tcl_Obj *variableObj;
    Tcl_Obj *valueObj;
    Tcl_Obj *commandObj;
    Zqs_TraceHandle *variableTrace;
};

struct ZqsMenubutton {
    ZqsLabelBase base;
    Tcl_Obj *menuObj;
    Tcl_Obj *directionObj;
};

/* ---- Option templates ----------------------------------------------------------- */

const char *const compoundStrings[] = {
	"none", "text", "image", "center", "top", "bottom", "left", "right", nullptr};
const char *const defaultStrings[] = {"active", "disabled", "normal", nullptr};
const char *const directionStrings[] = {"above", "below", "flush", "left", "right", nullptr};

// Offsets taken in ZqsLabelBase also hold for the larger records, because each of them begins with
// a ZqsLabelBase.
#define BASE_OBJ(field) offsetof(ZqsLabelBase, field)
#define NULL_OK ZQ_OPTION_NULL_OK
#define GEOMETRY ZQS_GEOMETRY_CHANGED

// The tables form a chain through the client data of their end rows: a widget's own table leads to
// this one, and this one to zqsCoreOptionSpecs. An option added here therefore appears in all five
// widgets.
const Zq_OptionSpec baseOptionSpecs[] = {
	{ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", nullptr,
		-1, BASE_OBJ(justify), NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_STRING, "-text", "text", "Text", "",
		BASE_OBJ(textObj), -1, 0, nullptr, GEOMETRY},
	{ZQ_OPTION_STRING, "-textvariable", "textVariable", "Variable", "",
		BASE_OBJ(textVariableObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_INDEX, "-underline", "underline", "Underline", nullptr,
		BASE_OBJ(underlineObj), -1, NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-width", "width", "Width", nullptr,
		BASE_OBJ(widthObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_STRING, "-image", "image", "Image", nullptr,
		BASE_OBJ(imageObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_STRING_TABLE, "-compound", "compound", "Compound", nullptr,
		BASE_OBJ(compoundObj), -1, NULL_OK, compoundStrings, GEOMETRY},
	{ZQ_OPTION_STRING, "-padding", "padding", "Pad", nullptr,
		BASE_OBJ(paddingObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_STRING, "-state", "state", "State", "normal",
		BASE_OBJ(stateObj), -1, 0, nullptr, stateChanged},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsCoreOptionSpecs, 0},
};

// The value lives in the core part, but each widget lists the row in its own table to give it its
// own default: empty for the label, zqs::takefocus for the four others.
#define TAKEFOCUS_ROW(defaultValue)                                             \
    {                                                                           \
	ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", defaultValue, \
		offsetof(Zqs_WidgetCore, takeFocusPtr), -1, 0, nullptr, 0       \
    }
#define END_ROW                                                                         \
    {                                                                                   \
	ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, baseOptionSpecs, 0 \
    }

#define LABEL_OBJ(field) offsetof(ZqsLabel, field)
// The two colours have a change mask of 0, since they cannot alter the size; the font, border,
// angle and wrap options ask for new geometry.
const Zq_OptionSpec labelOptionSpecs[] = {
	{ZQ_OPTION_DOUBLE, "-textangle", "textAngle", "Angle", nullptr,
		LABEL_OBJ(textAngleObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_BORDER, "-background", "frameColor", "FrameColor", nullptr,
		LABEL_OBJ(backgroundObj), -1, NULL_OK, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "textColor", "TextColor", nullptr,
		LABEL_OBJ(foregroundObj), -1, NULL_OK, nullptr, 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", nullptr,
		LABEL_OBJ(fontObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", nullptr,
		LABEL_OBJ(borderWidthObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", nullptr,
		LABEL_OBJ(reliefObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", nullptr,
		LABEL_OBJ(anchorObj), -1, NULL_OK, nullptr, GEOMETRY},
	{ZQ_OPTION_PIXELS, "-wraplength", "wrapLength", "WrapLength", nullptr,
		LABEL_OBJ(wrapLengthObj), -1, NULL_OK, nullptr, GEOMETRY},
	TAKEFOCUS_ROW(""),
	END_ROW};

const Zq_OptionSpec buttonOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-command", "command", "Command", "",
		offsetof(ZqsButton, commandObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-default", "default", "Default", "normal",
		offsetof(ZqsButton, defaultStateObj), -1, 0, defaultStrings, defaultChanged},
	TAKEFOCUS_ROW("zqs::takefocus"),
	END_ROW};

// The -variable row has no default because it depends on the widget: CheckbuttonInitialize puts
// the path name there. Null is allowed, so the variable can also be taken away.
const Zq_OptionSpec checkbuttonOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-variable", "variable", "Variable", nullptr,
		offsetof(ZqsCheckbutton, variableObj), -1, NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-onvalue", "onValue", "OnValue", "1",
		offsetof(ZqsCheckbutton, onValueObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-offvalue", "offValue", "OffValue", "0",
		offsetof(ZqsCheckbutton, offValueObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-command", "command", "Command", "",
		offsetof(ZqsCheckbutton, commandObj), -1, 0, nullptr, 0},
	TAKEFOCUS_ROW("zqs::takefocus"),
	END_ROW};

// Radiobuttons created without -variable all share ::selectedButton and so form one group. Unlike
// the checkbutton's, this -variable does not accept null.
const Zq_OptionSpec radiobuttonOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-variable", "variable", "Variable", "::selectedButton",
		offsetof(ZqsRadiobutton, variableObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-value", "Value", "Value", "1",
		offsetof(ZqsRadiobutton, valueObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-command", "command", "Command", "",
		offsetof(ZqsRadiobutton, commandObj), -1, 0, nullptr, 0},
	TAKEFOCUS_ROW("zqs::takefocus"),
	END_ROW};

const Zq_OptionSpec menubuttonOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-menu", "menu", "Menu", "",
		offsetof(ZqsMenubutton, menuObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-direction", "direction", "Direction", "below",
		offsetof(ZqsMenubutton, directionObj), -1, 0, directionStrings, GEOMETRY},
	TAKEFOCUS_ROW("zqs::takefocus"),
	END_ROW};

/* ---- The shared part ---------------------------------------------------------------- */

bool Destroyed(const ZqsLabelBase *base)
{
    // Traces, image procedures and commands can run scripts that destroy the widget while one of
    // its procedures is still active. Code that goes on using the widget after such a call tests
    // this first.
    return base->core.flags & ZQS_WIDGET_DESTROYED;
}

bool IsEmpty(Tcl_Obj *value)
{
    return value == nullptr || Tcl_GetString(value)[0] == '\0';
}

/*
 * The -textvariable's new value (null: unset) becomes -text. Only a text
 * that changed asks for a new layout and size: a variable unset again and
 * again (Tcl reports unsets of a traced variable that no longer exists)
 * must not make a geometry manager arrange the window each time.
 */
void TextVariableChanged(void *clientData, const char *value)
{
    auto *base = static_cast<ZqsLabelBase *>(clientData);
    if (Destroyed(base)) {
	return;
    }
    // A null text and an unset variable both count as the empty string, so unsetting the variable
    // of a widget that shows no text ends at the comparison below.
    const char *old = base->textObj ? Tcl_GetString(base->textObj) : "";
    if (std::strcmp(old, value ? value : "") == 0) {
	return;
    }
    // The copy is made before the old object is released, so value may even point into the old
    // text.
    Tcl_Obj *text = Tcl_NewStringObj(value ? value : "", -1);
    Tcl_IncrRefCount(text);
    if (base->textObj) {
	Tcl_DecrRefCount(base->textObj);
    }
    base->textObj = text;
    Zqs_RelayoutWidget(&base->core);
}

void BaseImageChanged(void *clientData, int, int, int, int, int, int)
{
    // The change's area and size are ignored: any change of the image leads to a new layout, as
    // the image may have a different size now.
    auto *base = static_cast<ZqsLabelBase *>(clientData);
    Zqs_RelayoutWidget(&base->core);
}

void BaseInitialize(Tcl_Interp *, void *record)
{
    auto *base = static_cast<ZqsLabelBase *>(record);
    base->textVariableTrace = nullptr;
    base->imageSpec = nullptr;
    // Marks -justify as not given. It is the one option of the shared part kept as a plain int, so
    // it has no null pointer to show that.
    base->justify = -1;
}

void BaseCleanup(void *record)
{
    // Releases what was derived from the options, not the option values themselves. The trace goes
    // first, so no variable change can reach the record through it afterwards; the pointers are
    // cleared so that a second call finds nothing to release.
    auto *base = static_cast<ZqsLabelBase *>(record);
    Zqs_UntraceVariable(base->textVariableTrace);
    base->textVariableTrace = nullptr;
    if (base->imageSpec) {
	Zqs_FreeImageSpec(base->imageSpec);
	base->imageSpec = nullptr;
    }
}

// Works in two stages: it first gets the new trace and image in local variables, then replaces the
// old ones after every step that can fail. A failure releases just the new ones, so the record
// keeps the trace and image it had.
int BaseConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *base = static_cast<ZqsLabelBase *>(record);
    Zqs_TraceHandle *trace = nullptr;
    // With an empty name the new trace stays null, and the swap below then ends the tracing of the
    // former variable.
    if (!IsEmpty(base->textVariableObj)) {
	trace = Zqs_TraceVariable(interp, base->textVariableObj, TextVariableChanged, base);
	if (trace == nullptr) {
	    return TCL_ERROR;
	}
    }
    Zqs_ImageSpec *imageSpec = nullptr;
    if (base->imageObj) {
	/* The image types' procedures may run scripts that destroy the widget. */
	imageSpec = Zqs_GetImageSpecEx(interp, base->core.win, base->imageObj, BaseImageChanged,
		base);
	// A spec can come back although the widget was destroyed meanwhile. It must then be released
	// here, since storing it in the record would leave it to a cleanup that may already have run.
	if (imageSpec == nullptr || Destroyed(base)) {
	    if (imageSpec) {
		Zqs_FreeImageSpec(imageSpec);
	    }
	    Zqs_UntraceVariable(trace);
	    return TCL_ERROR;
	}
    }
    if (Zqs_CoreConfigure(interp, record, mask) != TCL_OK) {
	if (imageSpec) {
	    Zqs_FreeImageSpec(imageSpec);
	}
	Zqs_UntraceVariable(trace);
	return TCL_ERROR;
    }
    // From here on nothing returns an error, so the old trace and image can go. Releasing them any
    // earlier would leave a failed configure without them.
    Zqs_UntraceVariable(base->textVariableTrace);
    base->textVariableTrace = trace;
    if (base->imageSpec) {
	Zqs_FreeImageSpec(base->imageSpec);
    }
    base->imageSpec = imageSpec;
    // Done last, so that a rejected configure does not change the widget's state bits.
    if (mask & stateChanged) {
	Zqs_CheckStateOption(&base->core, base->stateObj);
    }
    return TCL_OK;
}

int BasePostConfigure(Tcl_Interp *, void *record, int)
{
    auto *base = static_cast<ZqsLabelBase *>(record);
    // Firing the trace passes the variable's value to TextVariableChanged, so a linked variable
    // wins over a -text given in the same command: with -text a and a variable holding b, the
    // widget shows b.
    return base->textVariableTrace ? Zqs_FireTrace(base->textVariableTrace) : TCL_OK;
}

/* Fires the -variable trace, then (unless that destroyed the widget) -textvariable's. */
int FireBothTraces(ZqsLabelBase *base, Zqs_TraceHandle *variableTrace)
{
    if (variableTrace) {
	// An error here ends the work, and the text variable is then not read.
	int code = Zqs_FireTrace(variableTrace);
	if (code != TCL_OK) {
	    return code;
	}
    }
    // A widget destroyed by the first trace is not reported as an error here; the remaining trace
    // is just not fired, as its handle belongs to the destroyed widget.
    if (Destroyed(base)) {
	return TCL_OK;
    }
    return BasePostConfigure(nullptr, base, 0);
}

/* "pathName invoke": no further words; nothing happens while disabled. */
bool InvokeAllowed(Tcl_Interp *interp, ZqsLabelBase *base, Tcl_Size objc,
	Tcl_Obj *const objv[], int *codePtr)
{
    // objv[0] is the path name and objv[1] the word invoke, so a third word is one too many. The
    // message is built from objv[0] alone, followed by the literal invoke.
    if (objc > 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "invoke");
	*codePtr = TCL_ERROR;
	return false;
    }
    *codePtr = TCL_OK;
    // False together with TCL_OK means disabled: callers return the code as it is, so invoking a
    // disabled widget succeeds without effect.
    return !(base->core.state & ZQS_STATE_DISABLED);
}

int EvalCommand(Tcl_Interp *interp, Tcl_Obj *command)
{
    if (command == nullptr) {
	return TCL_OK;
    }
    // The guard is a temporary that lives until Eval has returned, so it covers the whole run of
    // the script.
    return ZqScriptGuard(interp).Eval(command);
}

/* Sets the linked variable; the widget's own trace changes its state meanwhile. */
int SetLinkedVariable(Tcl_Interp *interp, ZqsLabelBase *base, Tcl_Obj *variable,
	Tcl_Obj *value)
{
    ZqScriptGuard guard(interp);
    // The name is looked up among the global variables even when invoke is called inside a
    // procedure, so a local variable of the same name is not touched.
    if (guard.SetVar(variable, nullptr, value, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
	return TCL_ERROR;
    }
    // A write trace on the variable may have destroyed the widget. Reporting an error makes the
    // invoke procedures return before they read the command from the record.
    if (Destroyed(base)) {
	ZqsSetDestroyedError(interp);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* ---- Label and menubutton -------------------------------------------------------------- */

const Zqs_Ensemble labelCommands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr}};

const Zqs_Ensemble menubuttonCommands[] = {
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr}};

/* ---- Button --------------------------------------------------------------------------- */

int ButtonConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *button = static_cast<ZqsButton *>(record);
    // The shared part comes first: if it fails, the alternate state still matches the previous
    // -default value.
    if (BaseConfigure(interp, record, mask) != TCL_OK) {
	return TCL_ERROR;
    }
    if (mask & defaultChanged) {
	// No interpreter is passed, so a failed conversion leaves no message, and the starting value
	// then stands, which clears the alternate state like normal does.
	int state = ZQS_DEFAULT_DISABLED;
	Zqs_GetButtonDefaultStateFromObj(nullptr, button->defaultStateObj, &state);
	// The alternate state is how the drawing learns of an active default button. Normal and
	// disabled both clear it, so the state bits do not tell those two apart.
	if (state == ZQS_DEFAULT_ACTIVE) {
	    Zqs_ChangeWidgetState(&button->base.core, ZQS_STATE_ALTERNATE, 0);
	} else {
	    Zqs_ChangeWidgetState(&button->base.core, 0, ZQS_STATE_ALTERNATE);
	}
    }
    return TCL_OK;
}

int ButtonInvokeCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *button = static_cast<ZqsButton *>(clientData);
    int code;
    if (!InvokeAllowed(interp, &button->base, objc, objv, &code)) {
	return code;
    }
    // The script's code and result become those of invoke, so a caller gets the command's return
    // value or its error.
    return EvalCommand(interp, button->commandObj);
}

// Expands to a whole table body including the closing null row, so the button, checkbutton and
// radiobutton tables differ just in their invoke procedure. Nothing may follow it in an
// initializer.
#define INVOKE_COMMANDS(invoke)                                 \
    {"cget", Zqs_WidgetCgetCommand, nullptr},                   \
	    {"configure", Zqs_WidgetConfigureCommand, nullptr}, \
	    {"identify", Zqs_WidgetIdentifyCommand, nullptr},   \
	    {"instate", Zqs_WidgetInstateCommand, nullptr},     \
	    {"invoke", invoke, nullptr},                        \
	    {"state", Zqs_WidgetStateCommand, nullptr},         \
	    {"style", Zqs_WidgetStyleCommand, nullptr},         \
    {                                                           \
	nullptr, nullptr, nullptr                               \
    }

const Zqs_Ensemble buttonCommands[] = {INVOKE_COMMANDS(ButtonInvokeCommand)};

/* ---- Checkbutton and radiobutton -------------------------------------------------------- */

/* Shows whether the variable holds the widget's own value; unset: alternate. */
void MirrorVariable(ZqsLabelBase *base, const char *value, Tcl_Obj *ownValue)
{
    if (Destroyed(base)) {
	return;
    }
    // The selected bit is left as it was. A checkbutton that was on when its variable was unset
    // thus shows alternate, and its next invoke still writes the off value.
    if (value == nullptr) {
	Zqs_ChangeWidgetState(&base->core, ZQS_STATE_ALTERNATE, 0);
	return;
    }
    Zqs_ChangeWidgetState(&base->core, 0, ZQS_STATE_ALTERNATE);
    // The values are compared as text, not as numbers: with an own value of 1, a variable holding
    // 1.0 or 01 does not select the widget.
    if (ownValue && std::strcmp(value, Tcl_GetString(ownValue)) == 0) {
	Zqs_ChangeWidgetState(&base->core, ZQS_STATE_SELECTED, 0);
    } else {
	Zqs_ChangeWidgetState(&base->core, 0, ZQS_STATE_SELECTED);
    }
}

void CheckbuttonVariableChanged(void *clientData, const char *value)
{
    auto *check = static_cast<ZqsCheckbutton *>(clientData);
    // Any text other than the on value means off. With -onvalue 1 and -offvalue 0, a variable
    // holding 7 shows the widget as off, and the next invoke writes 1.
    MirrorVariable(&check->base, value, check->onValueObj);
}

void RadiobuttonVariableChanged(void *clientData, const char *value)
{
    auto *radio = static_cast<ZqsRadiobutton *>(clientData);
    MirrorVariable(&radio->base, value, radio->valueObj);
}

void CheckbuttonInitialize(Tcl_Interp *interp, void *record)
{
    auto *check = static_cast<ZqsCheckbutton *>(record);
    // Without a -variable option, the checkbutton .c is linked to the global variable named .c, so
    // each one gets a variable of its own. The record holds its own reference to the name.
    check->variableObj = Tcl_NewStringObj(Zq_PathName(check->base.core.win), -1);
    Tcl_IncrRefCount(check->variableObj);
    BaseInitialize(interp, record);
}

/* Traces the -variable (when it is to be traced), then configures the shared part. */
int ConfigureLinked(Tcl_Interp *interp, ZqsLabelBase *base, int mask, Tcl_Obj *variable,
	bool traceEmpty, Zqs_TraceProc *callback, Zqs_TraceHandle **tracePtr)
{
    Zqs_TraceHandle *trace = nullptr;
    // For a checkbutton (traceEmpty false) an empty name means that no variable is linked. For a
    // radiobutton (traceEmpty true) even an empty name is traced like any other.
    if (variable && (traceEmpty || !IsEmpty(variable))) {
	trace = Zqs_TraceVariable(interp, variable, callback, base);
	if (trace == nullptr) {
	    return TCL_ERROR;
	}
    }
    // The previous variable's trace is still in place during this call. If it fails, dropping the
    // new trace is enough to keep the widget linked as before.
    if (BaseConfigure(interp, base, mask) != TCL_OK) {
	Zqs_UntraceVariable(trace);
	return TCL_ERROR;
    }
    Zqs_UntraceVariable(*tracePtr);
    *tracePtr = trace;
    return TCL_OK;
}

int CheckbuttonConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *check = static_cast<ZqsCheckbutton *>(record);
    return ConfigureLinked(interp, &check->base, mask, check->variableObj, false,
	    CheckbuttonVariableChanged, &check->variableTrace);
}

int RadiobuttonConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *radio = static_cast<ZqsRadiobutton *>(record);
    return ConfigureLinked(interp, &radio->base, mask, radio->variableObj, true,
	    RadiobuttonVariableChanged, &radio->variableTrace);
}

int CheckbuttonPostConfigure(Tcl_Interp *, void *record, int)
{
    auto *check = static_cast<ZqsCheckbutton *>(record);
    // Gives the selected and alternate bits their first values from the variable, and corrects
    // them after -variable or -onvalue changed, since configuring alone does not compare the two.
    return FireBothTraces(&check->base, check->variableTrace);
}

int RadiobuttonPostConfigure(Tcl_Interp *, void *record, int)
{
    auto *radio = static_cast<ZqsRadiobutton *>(record);
    return FireBothTraces(&radio->base, radio->variableTrace);
}

void CheckbuttonCleanup(void *record)
{
    auto *check = static_cast<ZqsCheckbutton *>(record);
    // Both traces have the record as their client data and must end before it goes away;
    // BaseCleanup ends the one of the text variable.
    Zqs_UntraceVariable(check->variableTrace);
    check->variableTrace = nullptr;
    BaseCleanup(record);
}

void RadiobuttonCleanup(void *record)
{
    auto *radio = static_cast<ZqsRadiobutton *>(record);
    Zqs_UntraceVariable(radio->variableTrace);
    radio->variableTrace = nullptr;
    BaseCleanup(record);
}

int CheckbuttonInvokeCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *check = static_cast<ZqsCheckbutton *>(clientData);
    int code;
    if (!InvokeAllowed(interp, &check->base, objc, objv, &code)) {
	return code;
    }
    // Just the selected bit decides. A widget that is alternate but not selected is switched on by
    // its first invoke.
    Tcl_Obj *value = (check->base.core.state & ZQS_STATE_SELECTED)
	    ? check->offValueObj
	    : check->onValueObj;
    // With no variable there is no trace to update the state, so the callback is called directly
    // with the value that would have been written.
    if (IsEmpty(check->variableObj)) {
	CheckbuttonVariableChanged(check, Tcl_GetString(value));
    } else if (SetLinkedVariable(interp, &check->base, check->variableObj, value) != TCL_OK) {
	return TCL_ERROR;
    }
    // Runs after the variable and the state have changed, so the script sees the new value. When
    // the variable could not be set, the command is not run.
    return EvalCommand(interp, check->commandObj);
}

int RadiobuttonInvokeCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *radio = static_cast<ZqsRadiobutton *>(clientData);
    int code;
    if (!InvokeAllowed(interp, &radio->base, objc, objv, &code)) {
	return code;
    }
    // The value is written even if this radiobutton is already selected, so every allowed invoke
    // runs the variable's write traces and, if the write succeeds, the command.
    if (SetLinkedVariable(interp, &radio->base, radio->variableObj, radio->valueObj) != TCL_OK) {
	return TCL_ERROR;
    }
    return EvalCommand(interp, radio->commandObj);
}

const Zqs_Ensemble checkbuttonCommands[] = {INVOKE_COMMANDS(CheckbuttonInvokeCommand)};
const Zqs_Ensemble radiobuttonCommands[] = {INVOKE_COMMANDS(RadiobuttonInvokeCommand)};

/* ---- Specifications and layouts ------------------------------------------------------------ */

#define GENERIC_DRAWING \
    Zqs_WidgetGetLayout, Zqs_WidgetSize, Zqs_WidgetDoLayout, Zqs_WidgetDisplay

const Zqs_WidgetSpec labelWidgetSpec = {
	"TLabel", sizeof(ZqsLabel), labelOptionSpecs, labelCommands,
	BaseInitialize, BaseCleanup, BaseConfigure, BasePostConfigure, GENERIC_DRAWING};

const Zqs_WidgetSpec buttonWidgetSpec = {
	"TButton", sizeof(ZqsButton), buttonOptionSpecs, buttonCommands,
	BaseInitialize, BaseCleanup, ButtonConfigure, BasePostConfigure, GENERIC_DRAWING};

const Zqs_WidgetSpec checkbuttonWidgetSpec = {
	"TCheckbutton", sizeof(ZqsCheckbutton), checkbuttonOptionSpecs, checkbuttonCommands,
	CheckbuttonInitialize, CheckbuttonCleanup, CheckbuttonConfigure, CheckbuttonPostConfigure,
	GENERIC_DRAWING};

// Uses the shared initializer, as its -variable default comes from the option table. It needs its
// own cleanup for the second trace.
const Zqs_WidgetSpec radiobuttonWidgetSpec = {
	"TRadiobutton", sizeof(ZqsRadiobutton), radiobuttonOptionSpecs, radiobuttonCommands,
	BaseInitialize, RadiobuttonCleanup, RadiobuttonConfigure, RadiobuttonPostConfigure,
	GENERIC_DRAWING};

const Zqs_WidgetSpec menubuttonWidgetSpec = {
	"TMenubutton", sizeof(ZqsMenubutton), menubuttonOptionSpecs, menubuttonCommands,
	BaseInitialize, BaseCleanup, BaseConfigure, BasePostConfigure, GENERIC_DRAWING};

constexpr unsigned int nswe = ZQS_STICKY_NESW;
constexpr unsigned int kids = ZQS_NODE_CHILDREN;
constexpr unsigned int border = ZQS_NODE_BORDER;
constexpr unsigned int groupEnd = ZQS_GROUP_END;

// Each row with the kids flag opens a group that a groupEnd row must close, and one more groupEnd
// closes the layout itself. TButton has three such rows (border, focus, padding) and therefore
// four groupEnd rows. A missing one would draw the next widget's layout into this one.
const Zqs_LayoutTemplate buttonLayouts[] = {
	{"TLabel", ZQS_LAYOUT_START},
	{"Label.border", nswe | border | kids},
	{"Label.padding", nswe | border | kids},
	{"Label.label", nswe},
	{nullptr, groupEnd},
	{nullptr, groupEnd},
	{nullptr, groupEnd},

	{"TButton", ZQS_LAYOUT_START},
	{"Button.border", nswe | border | kids},
	{"Button.focus", nswe | kids},
	{"Button.padding", nswe | kids},
	{"Button.label", nswe},
	{nullptr, groupEnd},
	{nullptr, groupEnd},
	{nullptr, groupEnd},
	{nullptr, groupEnd},

	{"TCheckbutton", ZQS_LAYOUT_START},
	{"Checkbutton.padding", nswe | kids},
	{"Checkbutton.indicator", ZQS_SIDE_LEFT},
	{"Checkbutton.focus", ZQS_SIDE_LEFT | ZQS_STICKY_W | kids},
	{"Checkbutton.label", nswe},
	{nullptr, groupEnd},
	{nullptr, groupEnd},
	{nullptr, groupEnd},

	{"TRadiobutton", ZQS_LAYOUT_START},
	{"Radiobutton.padding", nswe | kids},
	{"Radiobutton.indicator", ZQS_SIDE_LEFT},
	{"Radiobutton.focus", ZQS_SIDE_LEFT | kids},
	{"Radiobutton.label", nswe},
	{nullptr, groupEnd},
	{nullptr, groupEnd},
	{nullptr, groupEnd},

	{"TMenubutton", ZQS_LAYOUT_START},
	{"Menubutton.border", nswe | kids},
	{"Menubutton.focus", nswe | kids},
	{"Menubutton.indicator", ZQS_SIDE_RIGHT},
	{"Menubutton.padding", ZQS_STICKY_W | ZQS_STICKY_E | kids},
	{"Menubutton.label", ZQS_SIDE_LEFT},
	{nullptr, groupEnd},
	{nullptr, groupEnd},
	{nullptr, groupEnd},
	{nullptr, groupEnd},

	{nullptr, ZQS_LAYOUT_END}};

void CreateClassCommand(Tcl_Interp *interp, const char *name, const Zqs_WidgetSpec *spec)
{
    // Client data is a plain void pointer, hence the cast; the specification itself is const and
    // must not be written through it. It has static storage, so the command can keep the pointer
    // for as long as it exists.
    ZqCreatePlainCommand(interp, name, Zqs_CreateWidget, const_cast<Zqs_WidgetSpec *>(spec));
}

} // namespace

void ZqsButtonInit(Tcl_Interp *interp)
{
    // The layouts go into the default theme, whichever theme is in use, and are registered before
    // the commands that create widgets needing them.
    Zqs_RegisterLayouts(Zqs_GetDefaultTheme(interp), buttonLayouts);
    CreateClassCommand(interp, "zqs::label", &labelWidgetSpec);
    CreateClassCommand(interp, "zqs::button", &buttonWidgetSpec);
    CreateClassCommand(interp, "zqs::checkbutton", &checkbuttonWidgetSpec);
    CreateClassCommand(interp, "zqs::radiobutton", &radiobuttonWidgetSpec);
    CreateClassCommand(interp, "zqs::menubutton", &menubuttonWidgetSpec);
}
