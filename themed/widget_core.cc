/*
 * widget_core.cc --
 *
 *	The machinery every themed widget shares: the class command that builds
 *	a widget from its specification, the widget command and its deletion,
 *	the event handler that keeps the hover, focus and background states,
 *	teardown, layout rebuilding and geometry requests, and the default
 *	procedures of a specification.
 */

#include "widget_core.h"
#include "layout.h"
#include "package.h"
#include "element.h"
#include "theme.h"
#include "../core/commands.h"
#include "../core/script_guard.h"
#include "../core/errors.h"
#include "../core/event_records.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/widget_utils.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long coreEventMask = EnterWindowMask | LeaveWindowMask | ExposureMask
	| StructureNotifyMask | FocusChangeMask | ZqActivateMask | ZqVirtualEventMask;

void WidgetWorldChanged(void *clientData);

const Zq_ClassProcs widgetClassProcs = {sizeof(Zq_ClassProcs), WidgetWorldChanged, nullptr,
	nullptr};

/* Makes the size procedure's answer the window's requested size. */
void UpdateGeometry(Zqs_WidgetCore *core)
{
    int width = 1, height = 1;
    const Zqs_WidgetSpec *spec = core->widgetSpec;
    if (spec->sizeProc && spec->sizeProc(core, &width, &height)
	    && !(core->flags & ZQS_WIDGET_DESTROYED)) {
	Zq_GeometryRequest(core->win, width, height);
    }
}

/* The name of the layout's style: the -style value, else the class's name. */
const char *LayoutStyleName(Zqs_WidgetCore *core)
{
    if (core->styleObj) {
	const char *name = Tcl_GetString(core->styleObj);
	if (name[0] != '\0') {
	    return name;
	}
    }
    return core->widgetSpec->className;
}

/*
 * Runs the waiting settings of the theme and those it falls back to (the
 * theme files of the library load on first use): their scripts may
 * destroy the widget. Returns whether the widget lives on.
 */
bool SettleThemeChain(Zqs_WidgetCore *core, Zqs_Theme *theme)
{
    for (Zqs_Theme *t = theme; t; t = t->parent) {
	ZqsSettleTheme(t);
	if (core->flags & ZQS_WIDGET_DESTROYED) {
	    return false;
	}
    }
    return true;
}

/*
 * Asks the widget for a layout in the current theme; installs it when one
 * came back. False when none came back, or when the widget was destroyed
 * by the theme's settings (then nothing was touched or stored).
 */
bool ReplaceLayout(Tcl_Interp *interp, Zqs_WidgetCore *core)
{
    /* The package of the layout's style is the interpreter's (found without a lookup). */
    Zqs_Theme *theme = core->layout ? core->layout->style->package->currentTheme
				    : Zqs_GetCurrentTheme(interp);
    if (!SettleThemeChain(core, theme)) {
	return false;
    }
    /* The common layout is rebuilt in the nodes it has when they fit. */
    if (core->layout && core->widgetSpec->getLayoutProc == Zqs_WidgetGetLayout
	    && ZqsRebuildLayout(core->layout, theme, LayoutStyleName(core))) {
	core->flags &= ~ZQS_LAYOUT_PLACED;
	return true;
    }
    Zqs_Layout *layout = core->widgetSpec->getLayoutProc(interp, theme, core);
    if (layout == nullptr) {
	return false;
    }
    if (core->flags & ZQS_WIDGET_DESTROYED) {
	Zqs_FreeLayout(layout);
	return false;
    }
    if (core->layout) {
	ZqsTakeNodeCaches(layout, core->layout);
	Zqs_FreeLayout(core->layout);
    }
    core->layout = layout;
    core->flags &= ~ZQS_LAYOUT_PLACED;
    return true;
}

void WidgetWorldChanged(void *clientData)
{
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    /* The size procedure may run <Configure> bindings that destroy the widget. */
    Tcl_Preserve(core);
    ReplaceLayout(core->interp, core);
    UpdateGeometry(core);
    Zqs_RedisplayWidget(core);
    Tcl_Release(core);
}

/*
 * Teardown. Only the core's own handler frees the record, and other
 * handlers of the same DestroyNotify (the element tracker, the cursor
 * blinker) never read it, so the order the handlers run in does not matter.
 */
void DestroyWidget(Zqs_WidgetCore *core);

bool IgnoredFocusDetail(int detail)
{
    return detail == NotifyVirtual || detail > NotifyNonlinear;
}

void CoreEventProc(void *clientData, XEvent *eventPtr)
{
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    switch (eventPtr->type) {
    case EnterNotify:
	Zqs_ChangeWidgetState(core, ZQS_STATE_HOVER, 0);
	Zqs_RedisplayWidget(core);
	break;
    case LeaveNotify:
	Zqs_ChangeWidgetState(core, 0, ZQS_STATE_HOVER);
	Zqs_RedisplayWidget(core);
	break;
    case FocusIn:
    case FocusOut:
	if (IgnoredFocusDetail(eventPtr->xfocus.detail)) {
	    break;
	}
	if (eventPtr->type == FocusIn) {
	    Zqs_ChangeWidgetState(core, ZQS_STATE_FOCUS, 0);
	} else {
	    Zqs_ChangeWidgetState(core, 0, ZQS_STATE_FOCUS);
	}
	Zqs_RedisplayWidget(core);
	break;
    case Expose:
	if (eventPtr->xexpose.count == 0 && !ZqsExposureDrawn(core, &eventPtr->xexpose)) {
	    ZqsRedisplayExposed(core);
	}
	break;
    case ConfigureNotify:
	ZqsRedisplayExposed(core);
	break;
    case ZqActivateNotify:
	Zqs_ChangeWidgetState(core, 0, ZQS_STATE_BACKGROUND);
	Zqs_RedisplayWidget(core);
	break;
    case ZqDeactivateNotify:
	Zqs_ChangeWidgetState(core, ZQS_STATE_BACKGROUND, 0);
	Zqs_RedisplayWidget(core);
	break;
    case ZqVirtualEvent: {
	auto *virt = reinterpret_cast<ZqVirtualXEvent *>(eventPtr);
	if (virt->name && std::string_view(virt->name) == "ThemeChanged") {
	    WidgetWorldChanged(core);
	}
	break;
    }
    case DestroyNotify:
	DestroyWidget(core);
	break;
    default:
	break;
    }
}

/*
 * Frees the record once nothing holds it. The option table goes with it,
 * not with the window: a configure whose scripts destroyed the widget
 * still frees the old values it saved against the table, and its own
 * cached lookups in the option names may have been the table's other
 * holders.
 */
void FreeWidgetRecord(void *blockPtr)
{
    auto *core = static_cast<Zqs_WidgetCore *>(blockPtr);
    if (core->optionTable) {
	Zq_DeleteOptionTable(core->optionTable);
    }
    Tcl_Free(core);
}

void DestroyWidget(Zqs_WidgetCore *core)
{
    Zq_DeleteEventHandler(core->win, coreEventMask, CoreEventProc, core);
    core->flags |= ZQS_WIDGET_DESTROYED;
    core->widgetSpec->cleanupProc(core);
    Zq_FreeConfigOptions(core, core->optionTable, core->win);
    if (core->layout) {
	Zqs_FreeLayout(core->layout);
	core->layout = nullptr;
    }
    ZqsCancelRedisplay(core);
    core->win = nullptr;
    if (Tcl_Command command = core->widgetCmd) {
	core->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(core->interp, command);
    }
    ZqEventuallyFreeRecord(core, FreeWidgetRecord);
}

int WidgetInstanceObjCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    if (core->flags & ZQS_WIDGET_DESTROYED) {
	/*
	 * Deleting the command of a destroyed widget runs its delete traces,
	 * whose scripts may still call it: its options, layout and managed
	 * content are gone already.
	 */
	ZqsSetDestroyedError(interp);
	return TCL_ERROR;
    }
    /* The window too: a configure that destroys the widget frees the old values with it. */
    ZqPreserved keep(core), keepWin(core->win);
    return Zqs_InvokeEnsemble(core->widgetSpec->commands, 1, core, interp, objc, objv);
}

void WidgetInstanceObjCmdDeleted(void *clientData)
{
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    ZqRecordCommandGone gone(core);
    core->widgetCmd = nullptr;
    if (core->win && !(core->flags & ZQS_WIDGET_DESTROYED)) {
	Zq_DestroyWindow(core->win);
    }
}

/* The value of the first word "-class" among the option words, or null. */
const char *ClassOption(Tcl_Size objc, Tcl_Obj *const objv[])
{
    for (Tcl_Size i = 2; i + 1 < objc; i += 2) {
	if (std::string_view(Tcl_GetString(objv[i])) == "-class") {
	    return Tcl_GetString(objv[i + 1]);
	}
    }
    return nullptr;
}

/* Defaults, then the creation words, kept or rolled back together. */
int InstallOptions(Tcl_Interp *interp, Zqs_WidgetCore *core, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (Zq_InitOptions(interp, core, core->optionTable, core->win) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_SavedOptions saved;
    if (Zq_SetOptions(interp, core, core->optionTable, objc - 2, objv + 2, core->win, &saved,
		nullptr)
	    != TCL_OK) {
	return TCL_ERROR; /* the option code restored the old values */
    }
    Zq_FreeSavedOptions(&saved);
    const Zqs_WidgetSpec *spec = core->widgetSpec;
    if (spec->configureProc(interp, core, ZQS_CONFIGURE_ALL) != TCL_OK
	    || spec->postConfigureProc(interp, core, ZQS_CONFIGURE_ALL) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Restores the saved values and returns TCL_ERROR. */
int RollBack(Zq_SavedOptions *saved)
{
    Zq_RestoreSavedOptions(saved);
    return TCL_ERROR;
}

int ConfigureWidget(Tcl_Interp *interp, Zqs_WidgetCore *core, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_SavedOptions saved;
    int mask = 0;
    if (Zq_SetOptions(interp, core, core->optionTable, objc - 2, objv + 2, core->win, &saved,
		&mask)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (mask & ZQS_READONLY_OPTION) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("attempt to change read-only option", -1));
	return RollBack(&saved);
    }
    /* Even a configure that fails later may leave new values in place. */
    core->flags &= ~ZQS_LAYOUT_PLACED;
    if (core->layout) {
	Zqs_ForgetLayoutSizes(core->layout);
    }
    const Zqs_WidgetSpec *spec = core->widgetSpec;
    int code = spec->configureProc(interp, core, mask);
    if (core->flags & ZQS_WIDGET_DESTROYED) {
	/* A script it ran destroyed the widget: the values are freed, so go the old ones. */
	Zq_FreeSavedOptions(&saved);
	ZqsSetDestroyedError(interp);
	return TCL_ERROR;
    }
    if (code != TCL_OK) {
	Zq_RestoreSavedOptions(&saved);
	return code;
    }
    Zq_FreeSavedOptions(&saved);
    code = spec->postConfigureProc(interp, core, mask);
    if (core->flags & ZQS_WIDGET_DESTROYED) {
	ZqsSetDestroyedError(interp);
	return TCL_ERROR;
    }
    if (code != TCL_OK) {
	return code;
    }
    if (mask & (ZQS_STYLE_CHANGED | ZQS_GEOMETRY_CHANGED)) {
	/* A new internal border runs <Configure> bindings at once. */
	UpdateGeometry(core);
	if (core->flags & ZQS_WIDGET_DESTROYED) {
	    ZqsSetDestroyedError(interp);
	    return TCL_ERROR;
	}
    }
    Zqs_RedisplayWidget(core);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

Zqs_WidgetCore *Core(void *clientData)
{
    return static_cast<Zqs_WidgetCore *>(clientData);
}

bool WindowGone(Zq_Window *win)
{
    return (win->flags & ZQ_ALREADY_DEAD) != 0;
}

/*
 * Takes back a widget whose window went while the widget was being made,
 * before its event handler could see the window go (a script run by
 * setting the class or by the initialize procedure destroyed it): the
 * command, the option table and, later, the record. An initialize
 * procedure that runs a script runs it first and stops when the window
 * went, so it made nothing that its cleanup would free. TCL_ERROR.
 */
int AbandonWidget(Tcl_Interp *interp, Zqs_WidgetCore *core)
{
    core->flags |= ZQS_WIDGET_DESTROYED;
    core->win = nullptr;
    if (Tcl_Command command = core->widgetCmd) {
	core->widgetCmd = nullptr;
	Tcl_DeleteCommandFromToken(interp, command);
    }
    ZqEventuallyFreeRecord(core, FreeWidgetRecord);
    ZqsSetDestroyedError(interp);
    return TCL_ERROR;
}

} // namespace

void ZqsRequestWidgetSize(Zqs_WidgetCore *core)
{
    UpdateGeometry(core);
}

extern "C" {

const Zq_OptionSpec zqsCoreOptionSpecs[] = {
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", nullptr,
		offsetof(Zqs_WidgetCore, cursorObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-style", "style", "Style", "",
		offsetof(Zqs_WidgetCore, styleObj), -1, 0, nullptr, ZQS_STYLE_CHANGED},
	{ZQ_OPTION_STRING, "-class", nullptr, nullptr, nullptr,
		offsetof(Zqs_WidgetCore, classObj), -1, 0, nullptr, ZQS_READONLY_OPTION},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

int Zqs_CreateWidget(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *spec = static_cast<const Zqs_WidgetSpec *>(clientData);
    if (objc < 2 || objc % 2 != 0) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?-option value ...?");
	return TCL_ERROR;
    }
    const char *className = ClassOption(objc, objv);
    Zq_Window *mainWin = Zq_MainWindow(interp);
    /* A class command may run a library script first, which can delete the
     * interpreter: nothing is made in one that is going. */
    if (mainWin == nullptr || Tcl_InterpDeleted(interp)) {
	return ZqApplicationGoneError(interp, objv[0]);
    }
    Zq_Window *win = Zq_CreateWindowFromPath(interp, mainWin, Tcl_GetString(objv[1]), nullptr);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    auto *core = static_cast<Zqs_WidgetCore *>(Tcl_Alloc(spec->recordSize));
    std::memset(core, 0, spec->recordSize);
    core->win = win;
    core->interp = interp;
    core->widgetSpec = spec;
    core->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, WidgetInstanceObjCmd,
	    core, WidgetInstanceObjCmdDeleted);
    if (core->widgetCmd == nullptr) {
	Tcl_Free(core); /* nothing else knows the record yet */
	return TCL_ERROR;
    }
    core->optionTable = Zq_CreateOptionTable(interp, spec->optionSpecs);
    /* Setting the class may load the class's library file, and the
     * initialize procedure may run a library hook: scripts that can destroy
     * the window before the handler that would see it go is installed. */
    ZqPreserved keepWin(win), keepCore(core);
    if (ZqSetNewWindowClass(interp, win, className ? className : spec->className) != TCL_OK
	    || WindowGone(win)) {
	return AbandonWidget(interp, core);
    }
    Zq_SetClassProcs(win, &widgetClassProcs, core);
    Zq_SetWindowBackgroundPixmap(win, ParentRelative);
    spec->initializeProc(interp, core);
    if (WindowGone(win)) {
	return AbandonWidget(interp, core);
    }
    Zq_CreateEventHandler(win, coreEventMask, CoreEventProc, core);

    Tcl_Preserve(core);
    int code = InstallOptions(interp, core, objc, objv);
    if (code == TCL_OK && (core->flags & ZQS_WIDGET_DESTROYED)) {
	ZqsSetDestroyedError(interp);
	code = TCL_ERROR;
    }
    if (code != TCL_OK) {
	if (core->flags & ZQS_WIDGET_DESTROYED) {
	    ZqsSetDestroyedError(interp);
	} else {
	    /* Destroy bindings must not replace the creation's error. */
	    Tcl_InterpState error = Tcl_SaveInterpState(interp, TCL_ERROR);
	    Zq_DestroyWindow(core->win);
	    Tcl_RestoreInterpState(interp, error);
	}
	Tcl_Release(core);
	return TCL_ERROR;
    }
    /* Size procedures that set an internal border run <Configure> bindings. */
    UpdateGeometry(core);
    if (!(core->flags & ZQS_WIDGET_DESTROYED)) {
	Zq_MakeWindowExist(core->win);
    }
    if (core->flags & ZQS_WIDGET_DESTROYED) {
	ZqsSetDestroyedError(interp);
	Tcl_Release(core);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_PathName(core->win), -1));
    Tcl_Release(core);
    return TCL_OK;
}

void Zqs_RelayoutWidget(Zqs_WidgetCore *core)
{
    if (!(core->flags & ZQS_WIDGET_DESTROYED)) {
	WidgetWorldChanged(core);
    }
}

void Zqs_NullInitialize(Tcl_Interp *, void *)
{
}

void Zqs_NullCleanup(void *)
{
}

int Zqs_CoreConfigure(Tcl_Interp *interp, void *record, int mask)
{
    if ((mask & ZQS_STYLE_CHANGED) && !ReplaceLayout(interp, Core(record))) {
	return TCL_ERROR;
    }
    return TCL_OK;
}

int Zqs_NullPostConfigure(Tcl_Interp *, void *, int)
{
    return TCL_OK;
}

Zqs_Layout *Zqs_WidgetGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    Zqs_WidgetCore *core = Core(record);
    return Zqs_CreateLayout(interp, theme, LayoutStyleName(core), core, core->optionTable,
	    core->win);
}

Zqs_Layout *Zqs_WidgetGetOrientedLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record,
	Tcl_Obj *orientObj)
{
    Zqs_WidgetCore *core = Core(record);
    int orient = ZQS_ORIENT_HORIZONTAL;
    if (orientObj) {
	Zqs_GetOrientFromObj(nullptr, orientObj, &orient);
    }
    std::string name = orient == ZQS_ORIENT_VERTICAL ? "Vertical." : "Horizontal.";
    name += LayoutStyleName(core);
    return Zqs_CreateLayout(interp, theme, name.c_str(), core, core->optionTable, core->win);
}

int Zqs_WidgetSize(void *record, int *widthPtr, int *heightPtr)
{
    Zqs_WidgetCore *core = Core(record);
    if (core->layout == nullptr) {
	return 0; /* no layout yet: a failed -style during creation */
    }
    Zqs_LayoutSize(core->layout, core->state, widthPtr, heightPtr);
    return 1;
}

void Zqs_WidgetDoLayout(void *record)
{
    Zqs_WidgetCore *core = Core(record);
    if (core->layout == nullptr) {
	return;
    }
    Zqs_Box window = Zqs_MakeBox(0, 0, Zq_Width(core->win), Zq_Height(core->win));
    /* Node sizes kept by another size procedure may not be those of the layout alone. */
    if (core->widgetSpec->sizeProc == Zqs_WidgetSize) {
	Zqs_PlaceSizedLayout(core->layout, core->state, window);
    } else {
	Zqs_PlaceLayout(core->layout, core->state, window);
    }
}

void Zqs_WidgetDisplay(void *record, Drawable d)
{
    Zqs_WidgetCore *core = Core(record);
    if (core->layout) {
	Zqs_DrawLayout(core->layout, core->state, d);
    }
}

/* ---- Shared subcommands --------------------------------------------------- */

int Zqs_WidgetCgetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zqs_WidgetCore *core = Core(clientData);
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option");
	return TCL_ERROR;
    }
    return Zqs_GetOptionValue(interp, core, objv[2], core->optionTable, core->win);
}

int Zqs_WidgetConfigureCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zqs_WidgetCore *core = Core(clientData);
    if (objc <= 3) {
	Tcl_Obj *info = Zq_GetOptionInfo(interp, core, core->optionTable,
		objc == 3 ? objv[2] : nullptr, core->win);
	if (info == nullptr) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, info);
	return TCL_OK;
    }
    return ConfigureWidget(interp, core, objc, objv);
}

int Zqs_WidgetStateCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zqs_WidgetCore *core = Core(clientData);
    if (objc == 2) {
	Tcl_SetObjResult(interp, Zqs_NewStateSpecObj(core->state, 0));
	return TCL_OK;
    }
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "state-spec");
	return TCL_ERROR;
    }
    Zqs_StateSpec spec;
    if (Zqs_GetStateSpecFromObj(interp, objv[2], &spec) != TCL_OK) {
	return TCL_ERROR;
    }
    Zqs_State old = core->state;
    core->state = (core->state & ~spec.offbits) | spec.onbits;
    Zqs_RedisplayWidget(core);
    Tcl_SetObjResult(interp, Zqs_NewStateSpecObj(old & ~core->state, core->state & ~old));
    return TCL_OK;
}

int Zqs_WidgetInstateCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zqs_WidgetCore *core = Core(clientData);
    if (objc < 3 || objc > 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "state-spec ?script?");
	return TCL_ERROR;
    }
    Zqs_StateSpec spec;
    if (Zqs_GetStateSpecFromObj(interp, objv[2], &spec) != TCL_OK) {
	return TCL_ERROR;
    }
    bool matches = Zqs_StateMatches(core->state, &spec);
    if (objc == 3) {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(matches));
	return TCL_OK;
    }
    if (matches) {
	return ZqScriptGuard(interp).Eval(objv[3], 0);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int Zqs_WidgetIdentifyCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    static const char *const whatTable[] = {"element", nullptr};
    Zqs_WidgetCore *core = Core(clientData);
    if (objc < 4 || objc > 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "?what? x y");
	return TCL_ERROR;
    }
    int x, y, what;
    if (Tcl_GetIntFromObj(interp, objv[objc - 2], &x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[objc - 1], &y) != TCL_OK
	    || (objc == 5 && Tcl_GetIndexFromObj(interp, objv[2], whatTable, "option", 0, &what) != TCL_OK)) {
	return TCL_ERROR;
    }
    Zqs_LayoutNode *node = core->layout ? Zqs_IdentifyNode(core->layout, x, y) : nullptr;
    if (node && node->eclass) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(Zqs_ElementClassName(node->eclass), -1));
    }
    return TCL_OK;
}

int Zqs_WidgetStyleCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zqs_WidgetCore *core = Core(clientData);
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, "");
	return TCL_ERROR;
    }
    if (core->layout) {
	Tcl_SetObjResult(interp,
		Tcl_NewStringObj(Zqs_StyleName(Zqs_LayoutStyle(core->layout)), -1));
    }
    return TCL_OK;
}

} // extern "C"

Zqs_WidgetCore *ZqsWidgetOfWindow(Zq_Window *win)
{
    if (win->classProcsPtr != &widgetClassProcs) {
	return nullptr;
    }
    auto *core = static_cast<Zqs_WidgetCore *>(win->instanceData);
    return (core->flags & ZQS_WIDGET_DESTROYED) ? nullptr : core;
}

void ZqsSetDestroyedError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQS", "WIDGET", "DESTROYED"}, "widget has been destroyed");
}

int ZqsIdentifyArguments(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const char *const whatNames[], int *whatPtr, int *xPtr, int *yPtr)
{
    if (objc < 4 || objc > 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "?what? x y");
	return TCL_ERROR;
    }
    if (objc == 5 && Tcl_GetIndexFromObj(interp, objv[2], whatNames, "option", 0, whatPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_GetIntFromObj(interp, objv[objc - 2], xPtr) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[objc - 1], yPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    return TCL_OK;
}
