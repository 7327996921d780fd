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
