# zq.tcl --
#
#	The start of the toolkit's script library, sourced when the toolkit
#	initializes an interpreter. It grows with each subsystem: class
#	bindings, named fonts, dialogs and the procedures the library calls.

package require Tcl 9.0

namespace eval ::zq {
    # Directory of this library, for the scripts it sources later.
    variable library [file dirname [info script]]
}

# A safe interpreter's parent sources this file through the access path
# without setting zq_library: it names the folder as the library search
# would have, by the access path's name for it.
if {[interp issafe] && ![info exists ::zq_library]} {
    set ::zq_library $::zq::library
}

# Scripts of the library are found through the auto_path like any other.
if {[info exists ::zq_library] && $::zq_library ni $::auto_path} {
    lappend ::auto_path $::zq_library
}

# ::zq::ScreenChanged --
#
#	Called by the binding dispatcher, with a screen name such as ":0.1",
#	before the scripts of an event that comes from another display or
#	screen than the previous event of the application. It keeps the name
#	in ::zq::Priv(screen) for the class bindings that need it.

proc ::zq::ScreenChanged {screen} {
    variable Priv
    set Priv(screen) $screen
}

# ::zq::WheelUnits --
#
#	The whole number of units a wheel event on w scrolls or steps, for a
#	delta of 120 a notch and perNotch units a notch; positive for a
#	positive delta (wheel up or left). Finer deltas, from smooth wheels
#	and touchpads, add up per window and axis until they make a unit.
#	The class bindings of the classic and the themed widgets share it.

namespace eval ::zq {
    # wheelRest($w): a dict of the fraction of a unit left over per axis.
    variable wheelRest
    array set wheelRest {}
}

proc ::zq::WheelUnits {w delta perNotch {axis y}} {
    variable wheelRest
    if {![string is entier -strict $delta]} {
	return 0
    }
    set rest 0.0
    if {[info exists wheelRest($w)]} {
	set rest [dict getdef $wheelRest($w) $axis 0.0]
    }
    set total [expr {$rest + double($delta) * $perNotch / 120.0}]
    # A rounding error must not hold back a unit the deltas add up to.
    set units [expr {$total < 0 ? -int(-$total + 1e-9) : int($total + 1e-9)}]
    dict set wheelRest($w) $axis [expr {$total - $units}]
    return $units
}

proc ::zq::WheelForget {w} {
    variable wheelRest
    unset -nocomplain wheelRest($w)
}

# ::zq::CancelAfterOf --
#
#	Called from a <Destroy> binding with the name of the variable that
#	holds the id of a class binding's pending repeat or autoscan: cancels
#	that timer and empties the variable when the timer's script acts on w
#	(its second word). The timers find their widget by path, so one left
#	running would act on a later widget of another class at the same path.

proc ::zq::CancelAfterOf {varName w} {
    upvar 1 $varName id
    if {![catch {after info $id} info] && [lindex $info 0 1] eq $w} {
	after cancel $id
	set id {}
    }
}

# ::zq::PasteText --
#
#	The text of a selection (PRIMARY or CLIPBOARD) on w's display, for the
#	class bindings that paste it. It is asked for as UTF8_STRING first, so
#	that text from another application keeps every character, and then as
#	STRING (Latin-1) for owners that offer only that; an owner that did not
#	answer at all is not waited for twice. Raises the retrieval's error
#	when there is no text. The owner may be a script of this application
#	that destroys w: callers check that w still exists.

proc ::zq::PasteText {w selection} {
    if {$selection eq "CLIPBOARD"} {
	set get [list ::clipboard get -displayof $w]
    } else {
	set get [list ::selection get -displayof $w -selection $selection]
    }
    if {![catch {{*}$get -type UTF8_STRING} text options]} {
	return $text
    }
    set silent [expr {[lrange [dict get $options -errorcode] 0 2] eq {ZQ SELECTION IGNORED}}]
    if {$silent || ![winfo exists $w]} {
	return -options $options $text
    }
    {*}$get -type STRING
}

# ::zq::LoadInPlaceOf --
#
#	Called by a procedure that stands in for one of a library file until
#	the file is first needed: deletes the stand-in and sources the file at
#	global level, which defines the procedure (and replaces the file's
#	other stand-ins). The caller then calls the procedure again.

proc ::zq::LoadInPlaceOf {name file} {
    rename $name {}
    uplevel #0 [list source [file join $::zq::library $file]]
}

# The files of the widget classes other than the buttons (menu.tcl,
# listbox.tcl, scrollbar.tcl, entry.tcl, scale.tcl, panedwindow.tcl, text.tcl
# and the widget files of zqs/) are not sourced here: the toolkit keeps its
# own table of them, with the tags each binds and the procedures each
# defines, and sources a file the first time one of its tags is needed (a
# window of that class, bind on the tag, or the tag in a window's bindtags).
# Until then the autoloader finds the file's procedures: the toolkit gives
# each an auto_index entry asking bind about the file's first tag. A
# procedure the application defined before its file loads keeps the
# application's definition.

# The named default fonts, once the application has a font command.
if {[namespace which -command ::font] ne ""} {
    source [file join $::zq::library fonts.tcl]
}

# The badges of "wm iconbadge" (icons.tcl) load with the first badge.

# Keyboard traversal with Tab, bound on "all". Its procedures (focus.tcl)
# load the first time one is called: until then each one that is called
# from outside the file stands in for it, and loading replaces them.
bind all <Tab> {::zq::traversal::Step %W 1}
bind all <Shift-Tab> {::zq::traversal::Step %W -1}
# Shift-Tab arrives as ISO_Left_Tab on most keyboards.
bind all <ISO_Left_Tab> {::zq::traversal::Step %W -1}
bind all <Control-Tab> {::zq::traversal::CycleTab %W 1}
bind all <Control-Shift-Tab> {::zq::traversal::CycleTab %W -1}
bind all <Control-ISO_Left_Tab> {::zq::traversal::CycleTab %W -1}
namespace eval ::zq::traversal {
    apply {{} {
	foreach name {Step CycleTab First To} {
	    proc ::zq::traversal::$name args [string map [list @NAME@ $name] {
		::zq::LoadInPlaceOf ::zq::traversal::@NAME@ focus.tcl
		tailcall ::zq::traversal::@NAME@ {*}$args
	    }]
	}
    }}
}

# The themed set's procedures and its glyphs' scaling variables.
source [file join $::zq::library zqs.tcl]

# The system-tray icon, over the command the platform layer registers.
if {[namespace which -command ::zq::systray::_systray] ne ""} {
    source [file join $::zq::library systray.tcl]
}

# The font chooser behind "zq fontchooser" (not offered to safe interpreters):
# its ensemble is made here, with each subcommand standing in for the one
# of fontchooser.tcl, which the first call loads. What a safe child
# interpreter asks of its parent while the toolkit loads: safe.tcl is sourced
# by the autoloader at the first such load, so applications that never make
# one do not pay for it at start-up.
if {![interp issafe]} {
    namespace eval ::zq::fontchooser {
	namespace export configure show hide
	namespace ensemble create
    }
    proc ::zq::fontchooser::configure {args} {
	::zq::LoadInPlaceOf ::zq::fontchooser::configure fontchooser.tcl
	tailcall ::zq::fontchooser::configure {*}$args
    }
    proc ::zq::fontchooser::show {} {
	::zq::LoadInPlaceOf ::zq::fontchooser::show fontchooser.tcl
	tailcall ::zq::fontchooser::show
    }
    proc ::zq::fontchooser::hide {} {
	::zq::LoadInPlaceOf ::zq::fontchooser::hide fontchooser.tcl
	tailcall ::zq::fontchooser::hide
    }
    namespace eval ::safe {}
    set ::auto_index(::safe::ZqInit) [list source [file join $::zq::library safe.tcl]]
    set ::auto_index(::safe::loadZq) $::auto_index(::safe::ZqInit)
}

# Class bindings of the classic widgets: the button's now, the others when
# first needed. F10 and Alt with a letter start menubar traversal
# from any window, before any menu has loaded menu.tcl.
source [file join $::zq::library button.tcl]
source [file join $::zq::library canvas_ps.tcl]
bind all <Key-F10> {::zq::MenubarTraverse %W ""}
bind all <Alt-KeyPress> {::zq::MenubarTraverse %W %A}
