/*
 * separator.cc --
 *
 *	The themed separator (a line across or along its window) and sizegrip
 *	(it draws its grip; the script library's class bindings resize the
 *	toplevel when it is dragged): the widget core with small templates.
 */

#include "separator.h"
#include "layout.h"
#include "package.h"
#include "widget_core.h"
#include "record_command.h"

#include <cstddef>

namespace {

// Record behind one separator. The core comes first, so a pointer to the record also points to its
// core, and offsets taken within Zqs_WidgetCore hold for the whole record. The sizegrip adds no
// fields and uses the bare core as its record.
struct ZqsSeparator {
    Zqs_WidgetCore core;
    Tcl_Obj *orientObj;
    int orient;
};

const char *const orientStrings[] = {"horizontal", "vertical", nullptr};

// A new -orient can select another layout, hence ZQS_STYLE_CHANGED; -takefocus carries no change
// flag. The end row chains to the options shared through the core, so the two tables here list
// just what differs.
const Zq_OptionSpec separatorOptionSpecs[] = {
	{ZQ_OPTION_STRING_TABLE, "-orient", "orient", "Orient", "horizontal",
		offsetof(ZqsSeparator, orientObj), offsetof(ZqsSeparator, orient), 0, orientStrings,
		ZQS_STYLE_CHANGED},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "",
		offsetof(Zqs_WidgetCore, takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsCoreOptionSpecs, 0},
};

const Zq_OptionSpec sizegripOptionSpecs[] = {
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "",
		offsetof(Zqs_WidgetCore, takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, zqsCoreOptionSpecs, 0},
};

const Zqs_Ensemble commands[] = {
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"identify", Zqs_WidgetIdentifyCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

/* The layout of Horizontal.<style> or Vertical.<style>, after -orient. */
Zqs_Layout *SeparatorGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    auto *sep = static_cast<ZqsSeparator *>(record);
    return Zqs_WidgetGetOrientedLayout(interp, theme, record, sep->orientObj);
}

// Differs from the sizegrip's specification in name, record size, options and layout getter; the
// subcommands and the other callbacks are the same.
const Zqs_WidgetSpec separatorWidgetSpec = {
	"TSeparator",
	sizeof(ZqsSeparator),
	separatorOptionSpecs,
	commands,
	Zqs_NullInitialize,
	Zqs_NullCleanup,
	Zqs_CoreConfigure,
	Zqs_NullPostConfigure,
	SeparatorGetLayout,
	Zqs_WidgetSize,
	Zqs_WidgetDoLayout,
	Zqs_WidgetDisplay,
};

const Zqs_WidgetSpec sizegripWidgetSpec = {
	"TSizegrip",
	sizeof(Zqs_WidgetCore),
	sizegripOptionSpecs,
	commands,
	Zqs_NullInitialize,
	Zqs_NullCleanup,
	Zqs_CoreConfigure,
	Zqs_NullPostConfigure,
	Zqs_WidgetGetLayout,
	Zqs_WidgetSize,
	Zqs_WidgetDoLayout,
	Zqs_WidgetDisplay,
};

// One node stuck to all four sides, so it fills whatever space the window gives it.
const Zqs_LayoutTemplate separatorLayout[] = {
	{"Separator.separator", ZQS_STICKY_NESW},
	{nullptr, ZQS_GROUP_END},
};

// Packed at the bottom and stuck to south and east only, which keeps the grip in the bottom right
// corner of a larger window.
const Zqs_LayoutTemplate sizegripLayout[] = {
	{"Sizegrip.sizegrip", ZQS_SIDE_BOTTOM | ZQS_STICKY_S | ZQS_STICKY_E},
	{nullptr, ZQS_GROUP_END},
};

} // namespace

extern "C" {

int ZqsSeparatorInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterLayout(theme, "TSeparator", separatorLayout);
    Zqs_RegisterLayout(theme, "TSizegrip", sizegripLayout);
    // The specification travels as client data, which is a non-const pointer, hence the cast. It
    // has static storage, so it outlives the command.
    ZqCreatePlainCommand(interp, "::zqs::separator", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&separatorWidgetSpec));
    ZqCreatePlainCommand(interp, "::zqs::sizegrip", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&sizegripWidgetSpec));
    return TCL_OK;
}

} // extern "C"
