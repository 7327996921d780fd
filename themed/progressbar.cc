/*
 * progressbar.cc --
 *
 *	The themed progressbar: a bar that fills its trough (determinate mode)
 *	or a block that bounces inside it (indeterminate mode), with a linked
 *	-variable, `step`, a -phase animation timer paced by the style, and
 *	`start`/`stop` handed to the script library.
 */

#include "layout.h"
#include "package.h"
#include "value_widgets.h"
#include "widget_core.h"

#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/record_command.h"

#include <cstddef>
#include <vector>

namespace {

enum ProgressMode {
    MODE_DETERMINATE,
    MODE_INDETERMINATE
};

struct ZqsProgressbar {
    Zqs_WidgetCore core;
    Tcl_Obj *anchorObj;
    Tcl_Obj *fontObj;
    Tcl_Obj *foregroundObj;
    Tcl_Obj *justifyObj;
    int justify; /* -1 while -justify is empty */
    Tcl_Obj *lengthObj;
    Tcl_Obj *maximumObj;
    Tcl_Obj *modeObj;
    Tcl_Obj *orientObj;
    Tcl_Obj *phaseObj;
    Tcl_Obj *textObj;
    Tcl_Obj *valueObj;
    Tcl_Obj *variableObj;
    Tcl_Obj *wrapLengthObj;
    int mode;	/* ProgressMode */
    int orient; /* Zqs_Orient */
    Zqs_TraceHandle *variableTrace;
    int period;	  /* from the style's -period; 0: no animation */
    int maxPhase; /* from the style's -maxphase */
    Tcl_TimerToken timer;
};

#define PB(field) offsetof(ZqsProgressbar, field)

const char *const modeNames[] = {"determinate", "indeterminate", nullptr};
const char *const orientNames[] = {"horizontal", "vertical", nullptr};

const Zq_OptionSpec progressbarOptionSpecs[] = {
	{ZQ_OPTION_ANCHOR, "-anchor", "anchor", "Anchor", nullptr,
		PB(anchorObj), -1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_FONT, "-font", "font", "Font", nullptr,
		PB(fontObj), -1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_COLOR, "-foreground", "textColor", "TextColor", nullptr,
		PB(foregroundObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_JUSTIFY, "-justify", "justify", "Justify", nullptr,
		PB(justifyObj), PB(justify), ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_PIXELS, "-length", "length", "Length", "100",
		PB(lengthObj), -1, 0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_DOUBLE, "-maximum", "maximum", "Maximum", "100.0",
		PB(maximumObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-mode", "mode", "ProgressMode", "determinate",
		PB(modeObj), PB(mode), 0, modeNames, 0},
	{ZQ_OPTION_STRING_TABLE, "-orient", "orient", "Orient", "horizontal",
		PB(orientObj), PB(orient), 0, orientNames, ZQS_STYLE_CHANGED},
	{ZQ_OPTION_INT, "-phase", "phase", "Phase", "0", PB(phaseObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-text", "text", "Text", "",
		PB(textObj), -1, 0, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_DOUBLE, "-value", "value", "Value", "0.0", PB(valueObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-variable", "variable", "Variable", nullptr,
		PB(variableObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-wraplength", "wrapLength", "WrapLength", nullptr,
		PB(wrapLengthObj), -1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "",
		PB(core.takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, zqsCoreOptionSpecs, 0},
};

/* ---- Animation timer ----------------------------------------------------- */

void AnimationTick(void *clientData);

/*
 * Runs the timer while the widget animates (a period from the style and
 * indeterminate mode), and stops it otherwise. A destroyed widget never
 * starts one: its cleanup has already run.
 */
void UpdateTimer(ZqsProgressbar *pb)
{
    bool animate = pb->period > 0 && pb->mode == MODE_INDETERMINATE
	    && !(pb->core.flags & ZQS_WIDGET_DESTROYED);
    if (animate && !pb->timer) {
	pb->timer = Tcl_CreateTimerHandler(pb->period, AnimationTick, pb);
    } else if (!animate && pb->timer) {
	Tcl_DeleteTimerHandler(pb->timer);
	pb->timer = nullptr;
    }
}

/* Advances -phase by one, wrapping after the style's -maxphase. */
void AnimationTick(void *clientData)
{
    auto *pb = static_cast<ZqsProgressbar *>(clientData);
    pb->timer = nullptr;
    if (pb->period <= 0 || pb->mode != MODE_INDETERMINATE) {
	return;
    }
    int phase = 0;
    if (Tcl_GetIntFromObj(nullptr, pb->phaseObj, &phase) != TCL_OK) {
	phase = 0;
    }
    phase = phase >= pb->maxPhase ? 0 : phase + 1;
    ZqsReplaceObj(pb->phaseObj, Tcl_NewIntObj(phase));
    pb->timer = Tcl_CreateTimerHandler(pb->period, AnimationTick, pb);
    Zqs_RedisplayWidget(&pb->core);
}

/* ---- Linked variable ----------------------------------------------------- */

/*
 * The variable changed: unset disables the bar; a value that is not a
 * number makes it invalid and leaves -value; a number becomes -value.
 */
void VariableChanged(void *clientData, const char *value)
{
    auto *pb = static_cast<ZqsProgressbar *>(clientData);
    if (pb->core.flags & ZQS_WIDGET_DESTROYED) {
	return;
    }
    if (value == nullptr) {
	Zqs_ChangeWidgetState(&pb->core, ZQS_STATE_DISABLED, 0);
	return;
    }
    Zqs_ChangeWidgetState(&pb->core, 0, ZQS_STATE_DISABLED);
    double d;
    if (Tcl_GetDouble(nullptr, value, &d) != TCL_OK) {
	Zqs_ChangeWidgetState(&pb->core, ZQS_STATE_INVALID, 0);
	return;
    }
    Zqs_ChangeWidgetState(&pb->core, 0, ZQS_STATE_INVALID);
    ZqsReplaceObj(pb->valueObj, Tcl_NewStringObj(value, -1));
    UpdateTimer(pb);
    Zqs_RedisplayWidget(&pb->core);
}

/* ---- Widget procedures --------------------------------------------------- */

void ProgressbarInitialize(Tcl_Interp *, void *record)
{
    auto *pb = static_cast<ZqsProgressbar *>(record);
    pb->justify = -1;
    pb->variableTrace = nullptr;
    pb->timer = nullptr;
}

void ProgressbarCleanup(void *record)
{
    auto *pb = static_cast<ZqsProgressbar *>(record);
    Zqs_UntraceVariable(pb->variableTrace);
    pb->variableTrace = nullptr;
    if (pb->timer) {
	Tcl_DeleteTimerHandler(pb->timer);
	pb->timer = nullptr;
    }
}

/* A new trace on -variable first; it replaces the old one only when all succeeded. */
int ProgressbarConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *pb = static_cast<ZqsProgressbar *>(record);
    Zqs_TraceHandle *trace = nullptr;
    if (pb->variableObj) {
	trace = Zqs_TraceVariable(interp, pb->variableObj, VariableChanged, pb);
	if (!trace) {
	    return TCL_ERROR;
	}
    }
    if (Zqs_CoreConfigure(interp, record, mask) != TCL_OK) {
	Zqs_UntraceVariable(trace);
	return TCL_ERROR;
    }
    Zqs_UntraceVariable(pb->variableTrace);
    pb->variableTrace = trace;
    return TCL_OK;
}

/* Takes the variable's value now, then runs or stops the animation. */
int ProgressbarPostConfigure(Tcl_Interp *, void *record, int)
{
    auto *pb = static_cast<ZqsProgressbar *>(record);
    if (pb->variableTrace) {
	Zqs_FireTrace(pb->variableTrace);
    }
    UpdateTimer(pb);
    return TCL_OK;
}

/* The oriented layout; the animation's pace comes from its style. */
Zqs_Layout *ProgressbarGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    auto *pb = static_cast<ZqsProgressbar *>(record);
    Zqs_Layout *layout = Zqs_WidgetGetOrientedLayout(interp, theme, record, pb->orientObj);
    if (!layout) {
	return nullptr;
    }
    pb->period = 0;
    pb->maxPhase = 0;
    if (Tcl_Obj *value = Zqs_QueryOption(layout, "-period", 0)) {
	if (Tcl_GetIntFromObj(nullptr, value, &pb->period) != TCL_OK) {
	    pb->period = 0;
	}
    }
    if (Tcl_Obj *value = Zqs_QueryOption(layout, "-maxphase", 0)) {
	if (Tcl_GetIntFromObj(nullptr, value, &pb->maxPhase) != TCL_OK) {
	    pb->maxPhase = 0;
	}
    }
    return layout;
}

/* The natural size, with exactly -length pixels along the orientation. */
int ProgressbarSize(void *record, int *widthPtr, int *heightPtr)
{
    auto *pb = static_cast<ZqsProgressbar *>(record);
    Zqs_LayoutSize(pb->core.layout, pb->core.state, widthPtr, heightPtr);
    int length = 100;
    if (Zq_GetPixelsFromObj(nullptr, pb->core.win, pb->lengthObj, &length) != TCL_OK) {
	length = 100;
    }
    length = length < 0 ? 0 : length > 32767 ? 32767
					     : length;
    *(pb->orient == ZQS_ORIENT_VERTICAL ? heightPtr : widthPtr) = length;
    return 1;
}

/*
 * The bar's box inside the trough's client box. The fraction -value /
 * -maximum is 0 where it is undefined (a maximum of 0, values that are not
 * finite), so the box always stays inside the trough.
 */
Zqs_Box BarBox(ZqsProgressbar *pb, Zqs_Box trough, Zqs_Box bar)
{
    double fraction = ZqsDoubleOr(pb->valueObj, 0.0) / ZqsDoubleOr(pb->maximumObj, 100.0);
    if (!std::isfinite(fraction)) {
	fraction = 0.0;
    }
    bool vertical = pb->orient == ZQS_ORIENT_VERTICAL;
    if (pb->mode == MODE_DETERMINATE) {
	if (vertical) {
	    int height = ZqsFractionOf(fraction, trough.height);
	    return Zqs_MakeBox(trough.x, trough.y + trough.height - height, trough.width, height);
	}
	return Zqs_MakeBox(trough.x, trough.y, ZqsFractionOf(fraction, trough.width),
		trough.height);
    }
    double f = std::fmod(std::fabs(fraction), 2.0);
    if (f > 1.0) {
	f = 2.0 - f;
    }
    if (vertical) {
	bar.y = trough.y + ZqsFractionOf(f, trough.height - bar.height);
    } else {
	bar.x = trough.x + ZqsFractionOf(f, trough.width - bar.width);
    }
    return bar;
}

void ProgressbarDoLayout(void *record)
{
    auto *pb = static_cast<ZqsProgressbar *>(record);
    Zqs_Layout *layout = pb->core.layout;
    Zq_Window *win = pb->core.win;
    Zqs_PlaceLayout(layout, pb->core.state, Zqs_MakeBox(0, 0, Zq_Width(win), Zq_Height(win)));
    Zqs_LayoutNode *bar = Zqs_FindNode(layout, "pbar");
    if (!bar) {
	return;
    }
    Zqs_Box trough = Zqs_ClientRegion(layout, "trough");
    Zqs_PlaceLayoutNode(layout, bar, BarBox(pb, trough, Zqs_LayoutNodeParcel(bar)));
}

/* ---- Subcommands --------------------------------------------------------- */

/*
 * step ?amount?: adds to -value (in determinate mode modulo -maximum). A
 * sum that is no number (a maximum of 0, or infinite values in
 * determinate mode) leaves the value alone. With a -variable the new
 * value goes there and comes back through the trace.
 */
int ProgressbarStepCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *pb = static_cast<ZqsProgressbar *>(clientData);
    double amount = 1.0;
    if (objc < 2 || objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?stepAmount?");
	return TCL_ERROR;
    }
    if (objc == 3 && Tcl_GetDoubleFromObj(interp, objv[2], &amount) != TCL_OK) {
	return TCL_ERROR;
    }
    double value = ZqsDoubleOr(pb->valueObj, 0.0) + amount;
    if (pb->mode == MODE_DETERMINATE) {
	value = std::fmod(value, ZqsDoubleOr(pb->maximumObj, 100.0));
    }
    if (std::isnan(value)) {
	return TCL_OK;
    }
    Zqs_RedisplayWidget(&pb->core);
    Tcl_Obj *newValue = Tcl_NewDoubleObj(value);
    if (pb->variableTrace) {
	ZqScriptGuard guard(interp);
	if (!guard.SetVar(pb->variableObj, nullptr, newValue,
		    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG)) {
	    return TCL_ERROR;
	}
	return TCL_OK;
    }
    ZqsReplaceObj(pb->valueObj, newValue);
    UpdateTimer(pb);
    return TCL_OK;
}

/*
 * start and stop: the script library's procedure gets the widget's path
 * and the caller's words as separate words of one command, evaluated in
 * the caller's context; nothing the caller gives is read as script.
 */
int CallLibrary(ZqsProgressbar *pb, const char *procedure, Tcl_Interp *interp,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    std::vector<Tcl_Obj *> words;
    words.reserve(static_cast<size_t>(objc));
    words.push_back(Tcl_NewStringObj(procedure, -1));
    words.push_back(Tcl_NewStringObj(Zq_PathName(pb->core.win), -1));
    for (Tcl_Size i = 2; i < objc; i++) {
	words.push_back(objv[i]);
    }
    for (Tcl_Obj *word : words) {
	Tcl_IncrRefCount(word);
    }
    int code = ZqScriptGuard(interp).EvalWords(static_cast<Tcl_Size>(words.size()),
	    words.data(), 0);
    for (Tcl_Obj *word : words) {
	Tcl_DecrRefCount(word);
    }
    return code;
}

int ProgressbarStartCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return CallLibrary(static_cast<ZqsProgressbar *>(clientData), "::zqs::progressbar::start",
	    interp, objc, objv);
}

int ProgressbarStopCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return CallLibrary(static_cast<ZqsProgressbar *>(clientData), "::zqs::progressbar::stop",
	    interp, objc, objv);
}

const Zqs_Ensemble progressbarCommands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"start", ProgressbarStartCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"step", ProgressbarStepCommand, nullptr},
	{"stop", ProgressbarStopCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

const Zqs_WidgetSpec progressbarWidgetSpec = {
	"TProgressbar",
	sizeof(ZqsProgressbar),
	progressbarOptionSpecs,
	progressbarCommands,
	ProgressbarInitialize,
	ProgressbarCleanup,
	ProgressbarConfigure,
	ProgressbarPostConfigure,
	ProgressbarGetLayout,
	ProgressbarSize,
	ProgressbarDoLayout,
	Zqs_WidgetDisplay,
};

constexpr unsigned kNswe = ZQS_STICKY_NESW;
constexpr unsigned kWe = ZQS_STICKY_W | ZQS_STICKY_E;
constexpr unsigned kNs = ZQS_STICKY_N | ZQS_STICKY_S;

const Zqs_LayoutTemplate verticalLayout[] = {
	{"Vertical.Progressbar.trough", kNswe | ZQS_NODE_CHILDREN},
	{"Vertical.Progressbar.pbar", ZQS_SIDE_BOTTOM | kWe},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

const Zqs_LayoutTemplate horizontalLayout[] = {
	{"Horizontal.Progressbar.trough", kNswe | ZQS_NODE_CHILDREN},
	{"Horizontal.Progressbar.pbar", ZQS_SIDE_LEFT | kNs},
	{"Horizontal.Progressbar.ctext", ZQS_SIDE_LEFT},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

} // namespace

int ZqsProgressbarInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterLayout(theme, "Vertical.TProgressbar", verticalLayout);
    Zqs_RegisterLayout(theme, "Horizontal.TProgressbar", horizontalLayout);
    ZqCreatePlainCommand(interp, "::zqs::progressbar", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&progressbarWidgetSpec));
    return TCL_OK;
}
