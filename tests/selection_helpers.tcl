# selection_helpers.tcl --
#
#	Helpers of the selection, clipboard and send tests: running another
#	program while this process keeps serving events (it may have to answer
#	that program's selection requests), and waiting with the event loop.

# Runs a command line in the background and returns its output (standard
# error included) once it ends, servicing events meanwhile. What this
# process asked of the server (a selection it took, say) reaches it first:
# Xlib buffers requests, and a busy machine can start the program before
# the event loop sends them.
proc ::zqtest::bg {args} {
    variable bgDone
    variable bgData
    zqtest::sync
    set f [open |[list {*}$args 2>@1] r]
    fconfigure $f -translation binary -blocking 0
    set key [incr ::zqtest::bgCounter]
    set bgData($key) ""
    fileevent $f readable [list ::zqtest::BgRead $f $key]
    vwait ::zqtest::bgDone($key)
    set out $bgData($key)
    unset bgData($key) bgDone($key)
    return $out
}

proc ::zqtest::BgRead {f key} {
    variable bgData
    append bgData($key) [read $f]
    if {[eof $f]} {
	fconfigure $f -blocking 1
	catch {close $f}
	set ::zqtest::bgDone($key) 1
    }
}

# Starts a command line and returns its channel once it printed a line;
# the server has this process's requests first, as for bg.
proc ::zqtest::started {args} {
    zqtest::sync
    set f [open |[list {*}$args 2>@1] r]
    gets $f
    return $f
}

# Waits the milliseconds with the event loop running.
proc ::zqtest::pause {ms} {
    after $ms [list set ::zqtest::paused 1]
    vwait ::zqtest::paused
}

# Runs a command line in the background that takes the selection, and waits
# until a foreign window other than the one owning it before owns it.
proc ::zqtest::foreignOwner {selection args} {
    set before [lindex [zqtest::selowner $selection] 0]
    exec {*}$args >/dev/null 2>/dev/null &
    if {![waitFor {::zqtest::ForeignOwns $selection $before}]} {
	error "[lindex $args 0] did not take $selection"
    }
}

proc ::zqtest::ForeignOwns {selection before} {
    lassign [zqtest::selowner $selection] owner ours
    expr {$owner != 0 && !$ours && $owner != $before}
}
