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

# The named default fonts, once the application has a font command.
if {[namespace which -command ::font] ne ""} {
    source [file join $::zq::library fonts.tcl]
}

source [file join $::zq::library icons.tcl]

# The themed set's procedures and its glyphs' scaling variables.
source [file join $::zq::library zqs.tcl]

# The system-tray icon, over the command the platform layer registers.
if {[namespace which -command ::zq::systray::_systray] ne ""} {
    source [file join $::zq::library systray.tcl]
}

# The font chooser behind "zq fontchooser" (not offered to safe interpreters).
if {![interp issafe]} {
    source [file join $::zq::library fontchooser.tcl]
}

# Class bindings of the classic widgets.
source [file join $::zq::library button.tcl]
source [file join $::zq::library listbox.tcl]
source [file join $::zq::library scrollbar.tcl]
source [file join $::zq::library entry.tcl]
source [file join $::zq::library menu.tcl]
source [file join $::zq::library scale.tcl]
source [file join $::zq::library panedwindow.tcl]
source [file join $::zq::library text.tcl]
source [file join $::zq::library canvas_ps.tcl]
