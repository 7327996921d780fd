/*
 * register.cc --
 *
 *	The classic widgets' registration record: their class commands, each
 *	also under ::zq:: but the menu.
 */

#include "../core/modules.h"
#include "button.h"
#include "entry.h"
#include "frame.h"
#include "listbox.h"
#include "menu.h"
#include "menubutton.h"
#include "message.h"
#include "panedwindow.h"
#include "scale.h"
#include "scrollbar.h"

#include <iterator>

namespace {

constexpr unsigned kClass = ZQ_CMD_CLASS | ZQ_CMD_ALIAS;
constexpr unsigned kSafeClass = ZQ_CMD_SAFE | kClass;

const ZqCommandRow widgetCommands[] = {
	{"button", ZqButtonCmd, nullptr, kSafeClass},
	{"checkbutton", ZqCheckbuttonCmd, nullptr, kSafeClass},
	{"entry", ZqEntryCmd, nullptr, kSafeClass},
	{"frame", ZqFrameCmd, nullptr, kSafeClass},
	{"label", ZqLabelCmd, nullptr, kSafeClass},
	{"labelframe", ZqLabelframeCmd, nullptr, kSafeClass},
	{"listbox", ZqListboxCmd, nullptr, kSafeClass},
	{"menu", ZqMenuCmd, nullptr, ZQ_CMD_PASS_MAIN | ZQ_CMD_CLASS},
	{"menubutton", ZqMenubuttonCmd, nullptr, kSafeClass},
	{"message", ZqMessageCmd, nullptr, kSafeClass},
	{"panedwindow", ZqPanedWindowCmd, nullptr, kSafeClass},
	{"radiobutton", ZqRadiobuttonCmd, nullptr, kSafeClass},
	{"scale", ZqScaleCmd, nullptr, kSafeClass},
	{"scrollbar", ZqScrollbarCmd, nullptr, kSafeClass | ZQ_CMD_PASS_MAIN},
	{"spinbox", ZqSpinboxCmd, nullptr, kSafeClass},
	{"toplevel", ZqToplevelCmd, nullptr, kClass},
};

} // namespace

const ZqModule zqWidgetsModule = {
	.name = "widgets",
	.commands = widgetCommands,
	.numCommands = std::size(widgetCommands),
	.topLevelChanged = ZqRetypeFrame,
};
