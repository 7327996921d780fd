# bindings.tcl --
#
#	Binding dispatch throughput: virtual events generated with
#	`event generate` and dispatched to a bound script, per second, against
#	the floor of calling the same script directly in a loop.
#	    nelm bench/bindings.tcl ?COUNT? ?ROUNDS?

set count [expr {$argc > 0 ? [lindex $argv 0] : 100000}]
set rounds [expr {$argc > 1 ? [lindex $argv 1] : 11}]
set ::hits 0
proc bumped {} {incr ::hits}
bind . <<Bench>> bumped
update

proc perSecond {microseconds} {
    expr {$::count * 1e6 / $microseconds}
}

# Rounds alternate the floor (the bound script called directly) and the
# dispatch; the medians and the median of the paired ratios are printed.
proc floorRound {} {
    lindex [time {
	for {set i 0} {$i < $::count} {incr i} {bumped}
    } 1] 0
}
proc dispatchRound {} {
    set ::hits 0
    set us [lindex [time {
	for {set i 0} {$i < $::count} {incr i} {event generate . <<Bench>>}
    } 1] 0]
    if {$::hits != $::count} {
	puts stderr "only $::hits of $::count events reached the binding"
	exit 1
    }
    return $us
}
source [file join [file dirname [info script]] timing.tcl]

set floors {}
set dispatches {}
set ratios {}
for {set round 0} {$round < $rounds} {incr round} {
    set f [floorRound]
    set d [dispatchRound]
    lappend floors $f
    lappend dispatches $d
    lappend ratios [expr {double($d) / $f}]
}

puts [format "direct calls:        %10.0f per second" [perSecond [median $floors]]]
puts [format "dispatched events:   %10.0f per second" [perSecond [median $dispatches]]]
puts [format "ratio (dispatch/floor, median of %d rounds): %.2f" $rounds [median $ratios]]
exit 0
