# canvas_dash.tcl --
#
#	Times full redraws of a canvas holding 5,000 dashed lines against the
#	same lines drawn solid, in the same run. Run:
#	tests/with-display.sh build/bin/nelm bench/canvas_dash.tcl [RUNS]

set runs [expr {$argc > 0 ? [lindex $argv 0] : 21}]

source [file join [file dirname [info script]] timing.tcl]

canvas .c -width 600 -height 600 -highlightthickness 0
pack .c
update
for {set i 0} {$i < 5000} {incr i} {
    set y [expr {$i % 600}]
    .c create line 0 $y 600 [expr {600 - $y}] -tags l -dash {6 4} -dashoffset 3
}
update
foreach {label dash} {dashed {6 4} solid {}} {
    .c itemconfigure l -dash $dash
    update
    set times {}
    for {set r 0} {$r < $runs} {incr r} {
	set start [clock microseconds]
	.c configure -background [expr {$r % 2 ? "white" : "gray90"}]
	update idletasks
	lappend times [expr {([clock microseconds] - $start) / 1000.0}]
    }
    set result($label) [median $times]
}
puts [format "5000 lines, full redraw: dashed %.2f ms, solid %.2f ms (medians of %d)" \
    $result(dashed) $result(solid) $runs]
exit 0
