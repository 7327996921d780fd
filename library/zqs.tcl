# zqs.tcl --
#
#	The themed set's part of the script library: the scaling variables its
#	glyph images are made with, and the procedure the style engine calls
#	once per idle period after the theme or a style changed.

namespace eval ::zqs {}

# ::zq::scalingPct: the screen's scaling in steps of 25 %, as `zq scaling`
# sets it; ::zq::svgFmt: the photo format the glyphs are rasterised with.
# Either keeps a value that `zq scaling` or the application set first.
namespace eval ::zq {
    if {![info exists scalingPct]} {
	if {[catch {::zq scaling} pixelsPerPoint]} {
	    set pixelsPerPoint [expr {96 / 72.0}]
	}
	variable scalingPct [expr {
	    25 * max(1, int(floor((75.0 * $pixelsPerPoint - 12.5) / 25.0)) + 1)}]
    }
    if {![info exists svgFmt]} {
	variable svgFmt [list svg -scale [expr {$scalingPct / 100.0}]]
    }
}

# ::zqs::ThemeChanged --
#
#	Sends the virtual event ThemeChanged to every window of the
#	application, parents before children, as "event generate" does;
#	themed widgets rebuild their layouts when it arrives. A window
#	destroyed by an earlier binding is skipped. The walk is done in C:
#	a theme change reaches thousands of windows.

proc ::zqs::ThemeChanged {} {
    ::zqs::SendThemeChanged
}

# ::zqs::Gone --
#
#	Runs a command that may run scripts of the application (validation,
#	variable traces, -command) and answers whether the window w is gone
#	afterwards: class bindings then stop quietly, and the error the
#	widget's destruction made the command raise is dropped. Errors while
#	w still exists pass on.

proc ::zqs::Gone {w args} {
    if {[catch {{*}$args} message options]} {
	if {![winfo exists $w]} {
	    return 1
	}
	return -options $options $message
    }
    expr {![winfo exists $w]}
}

# The style settings of the four built-in themes. While the library loads,
# the style engine keeps settings scripts until the theme is first used or
# looked at: then the theme's file (after the one with the procedure they
# share) is sourced, and the settings in it run at once.
apply {{} {
    foreach theme {default alt classic clam} {
	::zqs::style theme settings $theme [string map [list @THEME@ $theme] {
	    source [file join $::zq::library zqs theme_common.tcl]
	    source [file join $::zq::library zqs theme_@THEME@.tcl]
	}]
    }
}}

# The class bindings and procedures of the themed widgets, left to be
# sourced when first needed.
lappend ::zq::lazyClasses {*}{
    zqs/button.tcl {TButton TCheckbutton TRadiobutton TMenubutton} {
	::zqs::takefocus ::zqs::button::Enter ::zqs::button::Leave ::zqs::button::Press
	::zqs::button::Release ::zqs::button::Activate ::zqs::button::Forget
	::zqs::menubutton::Post
    }
    zqs/entry.tcl {TEntry} {
	::zqs::entry::Editable ::zqs::entry::Revealable ::zqs::entry::See ::zqs::entry::SetCursor
	::zqs::entry::KeySelect ::zqs::entry::WordStart ::zqs::entry::WordEnd
	::zqs::entry::WordAround ::zqs::entry::Insert ::zqs::entry::Backspace ::zqs::entry::Delete
	::zqs::entry::Copy ::zqs::entry::Paste ::zqs::entry::SelectAll ::zqs::entry::Press
	::zqs::entry::DragTo ::zqs::entry::Drag ::zqs::entry::AutoScroll ::zqs::entry::Release
	::zqs::entry::DoubleClick ::zqs::entry::TripleClick ::zqs::entry::ShiftPress
	::zqs::entry::Press2 ::zqs::entry::Drag2 ::zqs::entry::PasteSelection
	::zqs::entry::Wheel ::zqs::entry::Forget ::zqs::entry::BindClass
    }
    zqs/combobox.tcl {TCombobox ComboboxListbox} {
	::zqs::combobox::Popdown ::zqs::combobox::MakePopdown ::zqs::combobox::FillList
	::zqs::combobox::Post ::zqs::combobox::GrabList ::zqs::combobox::Unpost
	::zqs::combobox::IsPosted ::zqs::combobox::PressOutside ::zqs::combobox::Choose
	::zqs::combobox::ChooseActive ::zqs::combobox::MoveBy ::zqs::combobox::Move1
	::zqs::combobox::MoveUp ::zqs::combobox::Press ::zqs::combobox::Step
	::zqs::combobox::KeyDown ::zqs::combobox::KeyUp ::zqs::combobox::KeyReturn
	::zqs::combobox::KeyEscape ::zqs::combobox::OnArrow ::zqs::combobox::Place
	::zqs::combobox::Wheel ::zqs::combobox::ListWheel ::zqs::combobox::Follow
	::zqs::combobox::ThemeChanged ::zqs::combobox::Settle
    }
    zqs/spinbox.tcl {TSpinbox} {
	::zqs::spinbox::NextValue ::zqs::spinbox::Format ::zqs::spinbox::Decimals
	::zqs::spinbox::Spin ::zqs::spinbox::Wheel
	::zqs::spinbox::Repeat ::zqs::spinbox::Press ::zqs::spinbox::Release
	::zqs::spinbox::OnArrow ::zqs::wideSpinbox::CondMakeElements
    }
    zqs/notebook.tcl {TNotebook} {
	::zqs::notebook::Press ::zqs::notebook::Cycle ::zqs::notebook::CycleFrom
    }
    zqs/panedwindow.tcl {TPanedwindow} {
	::zqs::panedwindow::Along ::zqs::panedwindow::Press ::zqs::panedwindow::Drag
	::zqs::panedwindow::Release ::zqs::panedwindow::Hover ::zqs::panedwindow::ResetCursor
	::zqs::panedwindow::Forget
    }
    zqs/progressbar.tcl {TProgressbar} {
	::zqs::progressbar::start ::zqs::progressbar::stop ::zqs::progressbar::Tick
    }
    zqs/scale.tcl {TScale} {
	::zqs::scale::Press ::zqs::scale::Motion ::zqs::scale::Release ::zqs::scale::Increment
	::zqs::scale::GoTo ::zqs::scale::Wheel
    }
    zqs/scrollbar.tcl {TScrollbar} {
	::zqs::scrollbar::Command ::zqs::scrollbar::Claim ::zqs::scrollbar::Press
	::zqs::scrollbar::Jump ::zqs::scrollbar::BeginDrag ::zqs::scrollbar::Drag
	::zqs::scrollbar::Release ::zqs::scrollbar::Repeat ::zqs::scrollbar::Forget
	::zqs::scrollbar::Wheel
    }
    zqs/sizegrip.tcl {TSizegrip} {
	::zqs::sizegrip::Press ::zqs::sizegrip::Motion ::zqs::sizegrip::Units
	::zqs::sizegrip::Release
    }
    zqs/toggleswitch.tcl {Toggleswitch} {
	::zqs::toggleswitch::CondMakeElements ::zqs::toggleswitch::ThemeChanged
	::zqs::toggleswitch::Scaled ::zqs::toggleswitch::Photo ::zqs::toggleswitch::MakeElements
	::zqs::toggleswitch::MakeLayout ::zqs::toggleswitch::Press ::zqs::toggleswitch::Motion
	::zqs::toggleswitch::Release ::zqs::toggleswitch::Toggle
    }
    zqs/treeview.tcl {Treeview} {
	::zqs::treeview::Press ::zqs::treeview::Motion ::zqs::treeview::Release
	::zqs::treeview::DoubleClick ::zqs::treeview::Toggle ::zqs::treeview::Select
	::zqs::treeview::Close ::zqs::treeview::Open ::zqs::treeview::Step ::zqs::treeview::GoTo
	::zqs::treeview::FirstItem ::zqs::treeview::LastItem ::zqs::treeview::Page
	::zqs::treeview::OpenItem ::zqs::treeview::CloseItem ::zqs::treeview::Wheel
    }
}
