# bindings.tcl --
#
#	Binding dispatch throughput: virtual events generated with
#	`event generate` and dispatched to a bound script, per second, against
#	the floor of calling the same script directly in a loop.
#	    nelm bench/bindings.tcl ?COUNT?

set count [expr {$argc > 0 ? [lindex $argv 0] : 100000}]
set ::hits 0
proc bumped {} {incr ::hits}
bind . <<Bench>> bumped
update

proc perSecond {microseconds} {
    expr {$::count * 1e6 / $microseconds}
}

# The floor: the bound script called directly.
set floor [lindex [time {
    for {set i 0} {$i < $count} {incr i} {bumped}
} 1] 0]

set ::hits 0
set dispatched [lindex [time {
    for {set i 0} {$i < $count} {incr i} {event generate . <<Bench>>}
} 1] 0]
if {$::hits != $count} {
    puts stderr "only $::hits of $count events reached the binding"
    exit 1
}

puts [format "direct calls:        %10.0f per second" [perSecond $floor]]
puts [format "dispatched events:   %10.0f per second" [perSecond $dispatched]]
puts [format "ratio (dispatch/floor): %.1f" [expr {double($dispatched) / $floor}]]
exit 0
