/*
 * register.cc --
 *
 *	The classic widgets' registration record: their class commands, each
 *	also under ::zq:: but the menu, and the editing command the entry's
 *	class bindings use.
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

// Describes the classic widgets to the core as plain data: one table of commands, one of script
// files loaded on demand, and a module record that points at both. Nothing runs here; whoever
// reads the record walks the tables by the counts stored beside them. Command rows pair a Tcl name
// with its C++ procedure and a set of flags, while script rows pair a file with the binding tags
// and procedures that call for it. Those name lists are adjacent string literals joined into one,
// so each piece but the last must keep its trailing space or two names fuse.
constexpr unsigned kClass = ZQ_CMD_CLASS | ZQ_CMD_ALIAS;
// Adds ZQ_CMD_SAFE to the common class flags, so a row built on kClass alone, as toplevel is, goes
// without that flag.
constexpr unsigned kSafeClass = ZQ_CMD_SAFE | kClass;

// Flags differ where a row departs from kSafeClass. The menu spells its flags out because it must
// lack ZQ_CMD_ALIAS, which gives the other classes their second name under ::zq::. EntryReplace is
// already named in that namespace and is no widget class, so it carries neither the class nor the
// alias flag. There is no terminating row: the length comes from std::size.
const ZqCommandRow widgetCommands[] = {
	{"::zq::EntryReplace", ZqEntryReplaceCmd, nullptr, ZQ_CMD_SAFE},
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

/*
 * The script files of the classes other than the buttons, with the tags they
 * bind and the procedures they define: sourced when first needed.
 */
const ZqLazyClassFile widgetLazyFiles[] = {
	{"menu.tcl", "Menu Menubutton",
		"::zq::MbEnter ::zq::MbLeave ::zq::MbPost ::zq::MbShowMenu ::zq::MbPostPoint "
		"::zq::MenuTakeGrab ::zq::MenuUnpostAll ::zq::MenuTop ::zq::MenuParent ::zq::MenuAt "
		"::zq::MenuForget ::zq::MenuMotion ::zq::MbPressMoved ::zq::MenuPostActive "
		"::zq::MenuLeave ::zq::MenuPress ::zq::MenubarStart ::zq::MenuRelease "
		"::zq::MenuInvoke ::zq::MenuNextEntry ::zq::MenuEntryUsable ::zq::MenuRight "
		"::zq::MenuLeft ::zq::MenubarStep ::zq::MenuEscape ::zq::MenuKey "
		"::zq::MenuFindUnderline ::zq::MenubarTraverse ::zq::MenubarOf ::zq::MenuDup "
		"::zq::TearOffMenu"},
	{"listbox.tcl", "Listbox",
		"::zq::ListboxChange ::zq::ListboxBeginSelect ::zq::ListboxMotion "
		"::zq::ListboxStretch ::zq::ListboxBeginExtend ::zq::ListboxBeginToggle "
		"::zq::ListboxAutoScan ::zq::ListboxCancelRepeat ::zq::ListboxUpDown "
		"::zq::ListboxExtendUpDown ::zq::ListboxJump ::zq::ListboxDataExtend "
		"::zq::ListboxCancel ::zq::ListboxSelectAll ::zq::ListboxWheel ::zq::ListboxOwnState"},
	{"scrollbar.tcl", "Scrollbar",
		"::zq::ScrollCommand ::zq::ScrollOrientIs ::zq::ScrollByUnits ::zq::ScrollByPages "
		"::zq::ScrollToPos ::zq::ScrollButtonDown ::zq::ScrollStep ::zq::ScrollRepeatAfter "
		"::zq::ScrollRepeat ::zq::ScrollStartDrag ::zq::ScrollDrag ::zq::ScrollButtonUp "
		"::zq::ScrollButton2Down ::zq::ScrollTopBottom ::zq::ScrollWheel"},
	{"entry.tcl", "Entry Spinbox",
		"::zq::EntryMasked ::zq::EntryRevealable ::zq::EntryEditable ::zq::EntrySeeInsert "
		"::zq::EntrySetCursor ::zq::EntryKeySelect ::zq::WordStartIn ::zq::WordEndIn "
		"::zq::EntryWordStart ::zq::EntryWordEnd ::zq::EntryWordAround ::zq::EntryInsert "
		"::zq::EntryBackspace ::zq::EntryDelete ::zq::EntrySelectedText ::zq::EntryCopy "
		"::zq::EntryPaste ::zq::EntryButton1 ::zq::EntryMouseSelect ::zq::EntryDrag1 "
		"::zq::EntryAutoScan ::zq::EntryRelease1 ::zq::EntryDoubleClick "
		"::zq::EntryTripleClick ::zq::EntryButton2 ::zq::EntryDrag2 "
		"::zq::EntryPasteSelection ::zq::SpinboxRepeat ::zq::SpinboxButton1 "
		"::zq::SpinboxRelease1 ::zq::EntryForget ::zq::EntryBindClass"},
	{"scale.tcl", "Scale",
		"::zq::ScaleDisabled ::zq::ScaleActivate ::zq::ScaleLeave ::zq::ScaleStep "
		"::zq::ScaleIncrement ::zq::ScaleGoTo ::zq::ScaleButtonDown ::zq::ScaleTroughStep "
		"::zq::ScaleRepeatAfter ::zq::ScaleRepeat ::zq::ScaleStopRepeat "
		"::zq::ScaleDestroyed ::zq::ScaleDrag ::zq::ScaleButtonUp ::zq::ScaleControlPress"},
	{"panedwindow.tcl", "Panedwindow",
		"::zq::PanedWindowMarkSash ::zq::PanedWindowDragSash ::zq::PanedWindowReleaseSash "
		"::zq::PanedWindowCursor ::zq::PanedWindowLeave ::zq::PanedWindowRestoreCursor "
		"::zq::PanedWindowForget"},
};

} // namespace

// Both counts are taken from the arrays themselves, so an added row is picked up without further
// edits. The record stores bare pointers, which stay valid because the tables have static storage.
// Designated initializers must follow the member order of ZqModule, and a member left out gets its
// default or zero value.
const ZqModule zqWidgetsModule = {
	.name = "widgets",
	.commands = widgetCommands,
	.numCommands = std::size(widgetCommands),
	.lazyFiles = widgetLazyFiles,
	.numLazyFiles = std::size(widgetLazyFiles),
	.topLevelChanged = ZqRetypeFrame,
};
