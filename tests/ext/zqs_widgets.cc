/*
 * zqs_widgets.cc --
 *
 *	zqtest::zqsw: drives the themed widget core's helpers from scripts: a
 *	small scrollable test widget built on the core (scroll handle, xview),
 *	variable traces that log their callbacks, and element tracking, cursor
 *	blinking and node states of real themed widgets.
 */

#include "zqs.h"
#include "themed/blink.h"
#include "themed/layout.h"
#include "themed/package.h"
#include "themed/theme.h"
#include "themed/widget_core.h"
#include "internal.h"
#include "registry.h"

#include <cstddef>
#include <map>
#include <string>

namespace {

/* --- a scrollable test widget ---------------------------------------------- */

struct ScrollTest {
    Zqs_WidgetCore core;
    Zqs_ScrollInfo info;
    Zqs_ScrollHandle *handle;
    Tcl_Obj *xscrollObj;
    Tcl_WideInt visible; /* units the next layout shows */
    Tcl_WideInt total;
    int layouts; /* layout procedure calls */
};

constexpr int scrollCommandChanged = 0x100;

void ScrollInitialize(Tcl_Interp *, void *record)
{
    auto *w = static_cast<ScrollTest *>(record);
    w->handle = ZQ_INTERNAL(Zqs_CreateScrollHandle)(&w->core, &w->info);
    w->visible = 1;
    w->total = 1;
}

void ScrollCleanup(void *record)
{
    auto *w = static_cast<ScrollTest *>(record);
    ZQ_INTERNAL(Zqs_FreeScrollHandle)
    (w->handle);
    w->handle = nullptr;
}

int ScrollConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *w = static_cast<ScrollTest *>(record);
    w->info.scrollCmd = w->xscrollObj;
    if (mask & scrollCommandChanged) {
	ZQ_INTERNAL(Zqs_ScrollbarUpdateRequired)
	(w->handle);
    }
    return ZQ_INTERNAL(Zqs_CoreConfigure)(interp, record, mask);
}

/* Shows `visible` units from first on, as a list or an entry would. */
void ScrollLayout(void *record)
{
    auto *w = static_cast<ScrollTest *>(record);
    w->layouts++;
    ZQ_INTERNAL(Zqs_WidgetDoLayout)
    (record);
    ZQ_INTERNAL(Zqs_ScrollbarUpdate)
    (w->handle, w->info.first, w->info.first + w->visible,
	    w->total);
}

ScrollTest *Widget(void *clientData)
{
    return static_cast<ScrollTest *>(clientData);
}

int XviewCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ZQ_INTERNAL(Zqs_ScrollviewCommand)(interp, objc, objv, Widget(clientData)->handle);
}

/* pathName content visible total: what the next layout reports. */
int ContentCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ScrollTest *w = Widget(clientData);
    if (objc != 4 || Tcl_GetWideIntFromObj(interp, objv[2], &w->visible) != TCL_OK
	    || Tcl_GetWideIntFromObj(interp, objv[3], &w->total) != TCL_OK) {
	return TCL_ERROR;
    }
    ZQ_INTERNAL(Zqs_RedisplayWidget)
    (&w->core);
    return TCL_OK;
}

/* pathName update first last total: one Zqs_ScrollbarUpdate call. */
int UpdateCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt v[3];
    for (int i = 0; i < 3; i++) {
	if (objc != 5 || Tcl_GetWideIntFromObj(interp, objv[2 + i], &v[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    ZQ_INTERNAL(Zqs_ScrollbarUpdate)
    (Widget(clientData)->handle, v[0], v[1], v[2]);
    return TCL_OK;
}

/* pathName info: first last total, and the layout calls so far. */
int InfoCmd(void *clientData, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    ScrollTest *w = Widget(clientData);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("%lld %lld %lld %d", static_cast<long long>(w->info.first), static_cast<long long>(w->info.last), static_cast<long long>(w->info.total), w->layouts));
    return TCL_OK;
}

/* pathName scrollto n: Zqs_ScrollTo with a layout first. */
int ScrollToCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_WideInt n;
    if (objc != 3 || Tcl_GetWideIntFromObj(interp, objv[2], &n) != TCL_OK) {
	return TCL_ERROR;
    }
    ZQ_INTERNAL(Zqs_ScrollTo)
    (Widget(clientData)->handle, n, 1);
    return TCL_OK;
}

Zq_OptionSpec scrollOptions[] = {
	{ZQ_OPTION_STRING, "-xscrollcommand", "xScrollCommand", "ScrollCommand", "",
		offsetof(ScrollTest, xscrollObj), -1, ZQ_OPTION_NULL_OK, nullptr, scrollCommandChanged},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "",
		offsetof(Zqs_WidgetCore, takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

Zqs_Ensemble scrollCommands[] = {
	{"cget", nullptr, nullptr},
	{"configure", nullptr, nullptr},
	{"content", ContentCmd, nullptr},
	{"identify", nullptr, nullptr},
	{"info", InfoCmd, nullptr},
	{"instate", nullptr, nullptr},
	{"scrollto", ScrollToCmd, nullptr},
	{"state", nullptr, nullptr},
	{"style", nullptr, nullptr},
	{"update", UpdateCmd, nullptr},
	{"xview", XviewCmd, nullptr},
	{nullptr, nullptr, nullptr}};

Zqs_WidgetSpec scrollSpec = {"TestScroll", sizeof(ScrollTest), scrollOptions, scrollCommands,
	ScrollInitialize, ScrollCleanup, ScrollConfigure, nullptr, nullptr, nullptr, ScrollLayout,
	nullptr};

const Zqs_LayoutTemplate scrollLayout[] = {
	{"TestScroll.label", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END}};

/* The library's shared procedures are found at run time, so the records are completed here. */
void CompleteScrollSpec(Tcl_Interp *interp)
{
    if (scrollSpec.getLayoutProc) {
	Zqs_RegisterLayout(Zqs_GetDefaultTheme(interp), "TestScroll", scrollLayout);
	return;
    }
    scrollOptions[2].clientData = ZqTestInternal("zqsCoreOptionSpecs");
    scrollCommands[0].command = ZQ_INTERNAL(Zqs_WidgetCgetCommand);
    scrollCommands[1].command = ZQ_INTERNAL(Zqs_WidgetConfigureCommand);
    scrollCommands[3].command = ZQ_INTERNAL(Zqs_WidgetIdentifyCommand);
    scrollCommands[5].command = ZQ_INTERNAL(Zqs_WidgetInstateCommand);
    scrollCommands[7].command = ZQ_INTERNAL(Zqs_WidgetStateCommand);
    scrollCommands[8].command = ZQ_INTERNAL(Zqs_WidgetStyleCommand);
    scrollSpec.postConfigureProc = ZQ_INTERNAL(Zqs_NullPostConfigure);
    scrollSpec.getLayoutProc = ZQ_INTERNAL(Zqs_WidgetGetLayout);
    scrollSpec.sizeProc = ZQ_INTERNAL(Zqs_WidgetSize);
    scrollSpec.displayProc = ZQ_INTERNAL(Zqs_WidgetDisplay);
    Zqs_RegisterLayout(Zqs_GetDefaultTheme(interp), "TestScroll", scrollLayout);
}

/* zqtest::zqsw scrollwidget pathName ?-option value ...? */
int ScrollWidgetCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    CompleteScrollSpec(interp);
    return ZQ_INTERNAL(Zqs_CreateWidget)(&scrollSpec, interp, objc - 1, objv + 1);
}

/* --- variable traces ---------------------------------------------------------- */

std::map<int, Zqs_TraceHandle *> traces;
int nextTrace = 1;

/* Appends the value (or "<unset>") to the global list ::zqswLog. */
void LogTrace(void *clientData, const char *value)
{
    auto *interp = static_cast<Tcl_Interp *>(clientData);
    Tcl_SetVar2(interp, "::zqswLog", nullptr, value ? value : "<unset>",
	    TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
}

int TraceId(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], Zqs_TraceHandle **hPtr)
{
    int id;
    if (objc != 3 || Tcl_GetIntFromObj(interp, objv[2], &id) != TCL_OK
	    || traces.count(id) == 0) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no such trace", -1));
	return -1;
    }
    *hPtr = traces[id];
    return id;
}

int TraceCmd(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    const std::string what = Tcl_GetString(objv[1]);
    if (what == "trace") {
	if (objc != 3) {
	    return TCL_ERROR;
	}
	Zqs_TraceHandle *h = ZQ_INTERNAL(Zqs_TraceVariable)(interp, objv[2], LogTrace, interp);
	if (h == nullptr) {
	    return TCL_ERROR;
	}
	traces[nextTrace] = h;
	Tcl_SetObjResult(interp, Tcl_NewIntObj(nextTrace++));
	return TCL_OK;
    }
    Zqs_TraceHandle *h = nullptr;
    int id = TraceId(interp, objc, objv, &h);
    if (id < 0) {
	return TCL_ERROR;
    }
    if (what == "untrace") {
	/* The handle holds a reference on its copy of the name: untrace
	 * answers 1 when that reference went with the handle, 0 when the
	 * handle is still alive (and so would leak). */
	Tcl_Obj *name = h->varnameObj;
	Tcl_IncrRefCount(name);
	ZQ_INTERNAL(Zqs_UntraceVariable)
	(h);
	traces.erase(id);
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(!Tcl_IsShared(name)));
	Tcl_DecrRefCount(name);
	return TCL_OK;
    }
    return ZQ_INTERNAL(Zqs_FireTrace)(h);
}

/* --- real themed widgets -------------------------------------------------------- */

/* The core of the themed widget whose command is the word, or null with a message. */
Zqs_WidgetCore *Core(Tcl_Interp *interp, Tcl_Obj *name)
{
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(name), Zq_MainWindow(interp));
    auto *core = static_cast<Zqs_WidgetCore *>(
	    win ? ZqTestCommandRecord(interp, Tcl_GetString(name)) : nullptr);
    if (core == nullptr || core->win != win) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("not a themed widget", -1));
	return nullptr;
    }
    return core;
}

/* zqtest::zqsw nodestate pathName nodeName: the node's own state bits. */
int NodeStateCmd(Tcl_Interp *interp, Zqs_WidgetCore *core, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zqs_LayoutNode *node = objc == 4 && core->layout
	    ? Zqs_FindNode(core->layout, Tcl_GetString(objv[3]))
	    : nullptr;
    if (node == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no such node", -1));
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Zqs_NewStateSpecObj(node->state, 0));
    return TCL_OK;
}

/* zqtest::zqsw oriented pathName orient: the style of the oriented layout the
 * widget would get in the current theme. */
int OrientedCmd(Tcl_Interp *interp, Zqs_WidgetCore *core, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 4) {
	return TCL_ERROR;
    }
    Zqs_Layout *layout = ZQ_INTERNAL(Zqs_WidgetGetOrientedLayout)(interp,
	    Zqs_GetCurrentTheme(interp), core, objv[3]);
    if (layout == nullptr) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(ZQ_INTERNAL(Zqs_StyleName)(ZQ_INTERNAL(Zqs_LayoutStyle)(layout)), -1));
    ZQ_INTERNAL(Zqs_FreeLayout)
    (layout);
    return TCL_OK;
}

int ZqswCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand arg ?arg ...?");
	return TCL_ERROR;
    }
    const std::string what = Tcl_GetString(objv[1]);
    if (what == "scrollwidget") return ScrollWidgetCmd(interp, objc, objv);
    if (what == "trace" || what == "untrace" || what == "fire") {
	return TraceCmd(interp, objc, objv);
    }
    Zqs_WidgetCore *core = Core(interp, objv[2]);
    if (core == nullptr) {
	return TCL_ERROR;
    }
    if (what == "track") {
	ZQ_INTERNAL(Zqs_TrackElementState)
	(core);
	return TCL_OK;
    }
    if (what == "blink") {
	ZQ_INTERNAL(ZqsBlinkCursor)
	(core);
	return TCL_OK;
    }
    if (what == "nodestate") return NodeStateCmd(interp, core, objc, objv);
    if (what == "oriented") return OrientedCmd(interp, core, objc, objv);
    if (what == "flags") {
	Tcl_SetObjResult(interp, Tcl_NewIntObj(static_cast<int>(core->flags)));
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown subcommand \"%s\"", what.c_str()));
    return TCL_ERROR;
}

ZqTestCommand zqsw("::zqtest::zqsw", ZqswCmd);

} // namespace
