/*
 * zqs_init.cc --
 *
 *	Initialization of the themed widget set in an interpreter: the style
 *	package, then the registrations of elements, factories, widget classes
 *	and themes, then the packages "Zqs" and "zqs" with the exported table.
 */

#include "button.h"
#include "entry.h"
#include "frame.h"
#include "image_element.h"
#include "notebook.h"
#include "package.h"
#include "panedwindow.h"
#include "separator.h"
#include "themes.h"
#include "treeview.h"
#include "value_widgets.h"
#include "../core/modules.h"

#include <iterator>

namespace {

/* The elements, widget classes and built-in themes of a new style engine. */
void MakeThemedSet(Tcl_Interp *interp)
{
    // Runs at most once for a style package, because a second pass would replace state that the
    // first one left behind. Zqs_Init has already set deferSettings by the time this list starts,
    // so the settings made by these initializers fall under the deferral. The calls hand back
    // nothing that is looked at here. A widget class added to this list also needs a row in
    // themedLazyFiles if its bindings or procedures live in a script file.
    ZqsDefaultThemeInit(interp);
    ZqsLabelElementsInit(interp);
    ZqsImageInit(interp);
    ZqsButtonInit(interp);
    ZqsEntryInit(interp);
    ZqsFrameInit(interp);
    ZqsNotebookInit(interp);
    ZqsPanedInit(interp);
    ZqsProgressbarInit(interp);
    ZqsScaleInit(interp);
    ZqsScrollbarInit(interp);
    ZqsSeparatorInit(interp);
    ZqsToggleswitchInit(interp);
    ZqsTreeview_Init(interp);
    ZqsAltThemeInit(interp);
    ZqsClassicThemeInit(interp);
    ZqsClamThemeInit(interp);
}

} // namespace

extern "C" {

// Reached through the interpInit slot of zqThemedModule, and may run more than once in one
// interpreter. On a first run the package lookup gives null, so made is false and the package, the
// flag, the themed set and the two provided names follow in that order. On a second run made is
// true, so only the flag is set again and the names are provided again.
int Zqs_Init(Tcl_Interp *interp)
{
    /* A start that failed later and is tried again finds the set in place:
     * made twice, the first one's state would be lost. */
    bool made = ZqsGetStylePackage(interp) != nullptr;
    // The answer is taken once, before the package is created, and used for both steps. Asking
    // again at the second test would find the package just made here, and the themed set would
    // then be skipped on a first run.
    if (!made) {
	ZqsStylePackageInit(interp);
    }
    // Looked up afresh because the earlier lookup kept only a yes or no, and on a first run the
    // package did not exist then. The flag has to be up before MakeThemedSet runs. It stays at 1
    // after this function returns, until StopDeferringSettings puts it back to 0. A retry raises
    // it again even if it had been cleared.
    if (Zqs_StylePackage *package = ZqsGetStylePackage(interp)) {
	package->deferSettings = 1;
    }
    if (!made) {
	MakeThemedSet(interp);
    }
    // Tcl compares package names with case, so each spelling is provided on its own, with the same
    // version and table. Providing a name again with an equal version is accepted, which lets a
    // retry pass here. Tcl keeps the pointer to the table, not a copy, so the table must outlive
    // the interpreter.
    Tcl_PkgProvideEx(interp, "Zqs", ZQ_PATCH_LEVEL, &zqsStubs);
    Tcl_PkgProvideEx(interp, "zqs", ZQ_PATCH_LEVEL, &zqsStubs);
    return TCL_OK;
}

} // extern "C"

namespace {

/*
 * The class bindings and procedures of the themed widgets, one script file
 * each, sourced when first needed.
 */
const ZqLazyClassFile themedLazyFiles[] = {
	{"zqs/button.tcl", "TButton TCheckbutton TRadiobutton TMenubutton",
		"::zqs::takefocus ::zqs::button::Enter ::zqs::button::Leave ::zqs::button::Press "
		"::zqs::button::Release ::zqs::button::Activate ::zqs::button::Forget "
		"::zqs::menubutton::Post"},
	{"zqs/entry.tcl", "TEntry",
		"::zqs::entry::Editable ::zqs::entry::Revealable ::zqs::entry::See "
		"::zqs::entry::SetCursor ::zqs::entry::KeySelect ::zqs::entry::WordStart "
		"::zqs::entry::WordEnd ::zqs::entry::WordAround ::zqs::entry::Insert "
		"::zqs::entry::Backspace ::zqs::entry::Delete ::zqs::entry::Copy "
		"::zqs::entry::Paste ::zqs::entry::SelectAll ::zqs::entry::Press "
		"::zqs::entry::DragTo ::zqs::entry::Drag ::zqs::entry::AutoScroll "
		"::zqs::entry::Release ::zqs::entry::DoubleClick ::zqs::entry::TripleClick "
		"::zqs::entry::ShiftPress ::zqs::entry::Press2 ::zqs::entry::Drag2 "
		"::zqs::entry::PasteSelection ::zqs::entry::Wheel ::zqs::entry::Forget "
		"::zqs::entry::BindClass"},
	{"zqs/combobox.tcl", "TCombobox ComboboxListbox",
		"::zqs::combobox::Popdown ::zqs::combobox::MakePopdown ::zqs::combobox::FillList "
		"::zqs::combobox::Post ::zqs::combobox::GrabList ::zqs::combobox::Unpost "
		"::zqs::combobox::IsPosted ::zqs::combobox::PressOutside ::zqs::combobox::Choose "
		"::zqs::combobox::ChooseActive ::zqs::combobox::MoveBy ::zqs::combobox::Move1 "
		"::zqs::combobox::MoveUp ::zqs::combobox::Press ::zqs::combobox::Step "
		"::zqs::combobox::KeyDown ::zqs::combobox::KeyUp ::zqs::combobox::KeyReturn "
		"::zqs::combobox::KeyEscape ::zqs::combobox::OnArrow ::zqs::combobox::Place "
		"::zqs::combobox::Wheel ::zqs::combobox::ListWheel ::zqs::combobox::Follow "
		"::zqs::combobox::ThemeChanged ::zqs::combobox::Settle"},
	{"zqs/spinbox.tcl", "TSpinbox",
		"::zqs::spinbox::NextValue ::zqs::spinbox::Format ::zqs::spinbox::Decimals "
		"::zqs::spinbox::Spin ::zqs::spinbox::Wheel ::zqs::spinbox::Repeat "
		"::zqs::spinbox::Press ::zqs::spinbox::Release ::zqs::spinbox::OnArrow "
		"::zqs::wideSpinbox::CondMakeElements"},
	{"zqs/notebook.tcl", "TNotebook",
		"::zqs::notebook::Press ::zqs::notebook::Cycle ::zqs::notebook::CycleFrom"},
	{"zqs/panedwindow.tcl", "TPanedwindow",
		"::zqs::panedwindow::Along ::zqs::panedwindow::Press ::zqs::panedwindow::Drag "
		"::zqs::panedwindow::Release ::zqs::panedwindow::Hover "
		"::zqs::panedwindow::ResetCursor ::zqs::panedwindow::Forget"},
	{"zqs/progressbar.tcl", "TProgressbar",
		"::zqs::progressbar::start ::zqs::progressbar::stop ::zqs::progressbar::Tick"},
	{"zqs/scale.tcl", "TScale",
		"::zqs::scale::Press ::zqs::scale::Motion ::zqs::scale::Release "
		"::zqs::scale::Increment ::zqs::scale::GoTo ::zqs::scale::Wheel"},
	{"zqs/scrollbar.tcl", "TScrollbar",
		"::zqs::scrollbar::Command ::zqs::scrollbar::Claim ::zqs::scrollbar::Press "
		"::zqs::scrollbar::Jump ::zqs::scrollbar::BeginDrag ::zqs::scrollbar::Drag "
		"::zqs::scrollbar::Release ::zqs::scrollbar::Repeat ::zqs::scrollbar::Forget "
		"::zqs::scrollbar::Wheel"},
	{"zqs/sizegrip.tcl", "TSizegrip",
		"::zqs::sizegrip::Press ::zqs::sizegrip::Motion ::zqs::sizegrip::Units "
		"::zqs::sizegrip::Release"},
	{"zqs/toggleswitch.tcl", "Toggleswitch",
		"::zqs::toggleswitch::CondMakeElements ::zqs::toggleswitch::ThemeChanged "
		"::zqs::toggleswitch::Scaled ::zqs::toggleswitch::Photo "
		"::zqs::toggleswitch::MakeElements ::zqs::toggleswitch::MakeLayout "
		"::zqs::toggleswitch::Press ::zqs::toggleswitch::Motion "
		"::zqs::toggleswitch::Release ::zqs::toggleswitch::Toggle"},
	{"zqs/treeview.tcl", "Treeview",
		"::zqs::treeview::Press ::zqs::treeview::Motion ::zqs::treeview::Release "
		"::zqs::treeview::DoubleClick ::zqs::treeview::Toggle ::zqs::treeview::Select "
		"::zqs::treeview::Close ::zqs::treeview::Open ::zqs::treeview::Step "
		"::zqs::treeview::GoTo ::zqs::treeview::FirstItem ::zqs::treeview::LastItem "
		"::zqs::treeview::Page ::zqs::treeview::OpenItem ::zqs::treeview::CloseItem "
		"::zqs::treeview::Wheel"},
};

/* The library's own theme settings are kept for first use only while it loads. */
void StopDeferringSettings(Tcl_Interp *interp)
{
    // Ends the phase that Zqs_Init began, and is called through the libraryLoaded slot of the
    // module record. Only the flag changes here: settings already put aside are not applied at
    // this point. Without a style package in the interpreter there is no flag to clear, and
    // nothing happens.
    if (Zqs_StylePackage *package = ZqsGetStylePackage(interp)) {
	package->deferSettings = 0;
    }
}

} // namespace

/* The themed set's registration record: its initializer and tear-down. */
const ZqModule zqThemedModule = {
	.name = "themed",
	.lazyFiles = themedLazyFiles,
	.numLazyFiles = std::size(themedLazyFiles),
	.interpInit = Zqs_Init,
	.libraryLoaded = StopDeferringSettings,
	.applicationFree = ZqsCancelThemeChanged,
};
