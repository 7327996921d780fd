# progressbar.tcl --
#
#	Automatic stepping of themed progressbars: `$pb start ?interval?`
#	steps the bar by 1 every interval milliseconds until `$pb stop` or
#	until the bar is destroyed. The widget command calls these procedures
#	with the bar's path and the words its caller gave, as separate words.

namespace eval ::zqs::progressbar {
    # Timers(path): the pending `after` of a running bar.
    variable Timers
    array set Timers {}
}

bind TProgressbar <Destroy> {::zqs::progressbar::stop %W}

# ::zqs::progressbar::start --
#
#	Starts (or restarts with the new interval) stepping the bar. The
#	interval must be an integer; below 1 it counts as 1, so that the timer
#	never starves the idle redisplay.

proc ::zqs::progressbar::start {pb {interval 50}} {
    variable Timers
    if {![string is entier -strict $interval]} {
	return -code error -errorcode {ZQS PROGRESSBAR INTERVAL} \
	    "expected integer but got \"$interval\""
    }
    set interval [expr {min(max($interval, 1), 0x7fffffff)}]
    stop $pb
    set Timers($pb) [after $interval [list ::zqs::progressbar::Tick $pb $interval]]
    return
}

# ::zqs::progressbar::stop --
#
#	Stops stepping the bar; a bar that is not running is left alone.

proc ::zqs::progressbar::stop {pb} {
    variable Timers
    if {[info exists Timers($pb)]} {
	after cancel $Timers($pb)
	unset Timers($pb)
    }
    return
}

# ::zqs::progressbar::Tick --
#
#	One step of a running bar, then the next timer. A step that fails (a
#	linked variable that refuses the value) stops the bar and reports the
#	error in the background.

proc ::zqs::progressbar::Tick {pb interval} {
    variable Timers
    unset -nocomplain Timers($pb)
    if {![winfo exists $pb]} {
	return
    }
    $pb step
    set Timers($pb) [after $interval [list ::zqs::progressbar::Tick $pb $interval]]
}
