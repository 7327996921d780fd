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
#	application, parents before children; themed widgets rebuild their
#	layouts when it arrives. A window destroyed by an earlier binding is
#	skipped.

proc ::zqs::ThemeChanged {} {
    set windows [list .]
    for {set i 0} {$i < [llength $windows]} {incr i} {
	set w [lindex $windows $i]
	if {![winfo exists $w]} {
	    continue
	}
	event generate $w <<ThemeChanged>>
	if {[winfo exists $w]} {
	    lappend windows {*}[winfo children $w]
	}
    }
}

# The style settings of the four built-in themes, then the class bindings
# and procedures of the themed widgets, one file per line.
source [file join $::zq::library zqs theme_common.tcl]
source [file join $::zq::library zqs theme_default.tcl]
source [file join $::zq::library zqs theme_alt.tcl]
source [file join $::zq::library zqs theme_classic.tcl]
source [file join $::zq::library zqs theme_clam.tcl]
source [file join $::zq::library zqs button.tcl]
source [file join $::zq::library zqs entry.tcl]
source [file join $::zq::library zqs combobox.tcl]
source [file join $::zq::library zqs spinbox.tcl]
source [file join $::zq::library zqs notebook.tcl]
source [file join $::zq::library zqs panedwindow.tcl]
source [file join $::zq::library zqs progressbar.tcl]
source [file join $::zq::library zqs scale.tcl]
source [file join $::zq::library zqs scrollbar.tcl]
source [file join $::zq::library zqs sizegrip.tcl]
source [file join $::zq::library zqs toggleswitch.tcl]
source [file join $::zq::library zqs treeview.tcl]
