# canvas_dash_long.tcl --
#
#	Times full redraws of a 400x300 canvas showing a small part of one
#	dashed outline far longer than the view, X server time included (each
#	redraw ends with a round trip). Prints the median per case. Run:
#	tests/with-display.sh build/bin/nelm bench/canvas_dash_long.tcl [RUNS] [CASES]
#	CASES: any of wide long rect polygon oval arc ovalfar solidoval (default all).

set runs [expr {$argc > 0 ? [lindex $argv 0] : 11}]
set cases [expr {$argc > 1 ? [lindex $argv 1] : {wide long rect polygon oval arc ovalfar solidoval}}]

source [file join [file dirname [info script]] timing.tcl]

array set items {
    wide {line {0 0 32768 0} {-width 32768 -dash {6 4}}}
    long {line {-16000 100 16000 100 16000 120 -16000 120} {-width 9 -dash {6 4} -capstyle projecting}}
    rect {rectangle {-16000 -16000 16000 150} {-width 5 -dash {3 2}}}
    polygon {polygon {-16000 -16000 16000 150 -16000 150} {-width 4 -fill {} -outline black -dash {2 2}}}
    oval {oval {-16000 -16000 16000 150} {-width 5 -dash {3 2}}}
    arc {arc {-16000 -16000 16000 150} {-width 5 -dash {3 2} -extent 300 -style arc}}
    ovalfar {oval {-100000 -100000 100000 150} {-width 5 -dash {3 2}}}
    solidoval {oval {-16000 -16000 16000 150} {-width 5}}
}

canvas .c -width 400 -height 300 -highlightthickness 0 -bd 0
pack .c
update
foreach case $cases {
    lassign $items($case) kind coords options
    .c delete all
    .c create $kind {*}$coords {*}$options
    .c xview moveto 0
    .c configure -scrollregion {0 0 400 300}
    update
    set times {}
    for {set r 0} {$r < $runs} {incr r} {
	lappend times [ms {
	    .c configure -background [expr {$r % 2 ? "white" : "gray90"}]
	    update idletasks
	    # A round trip: the reply waits until the server has drawn.
	    winfo pointerxy .
	}]
    }
    puts [format "%-8s full redraw %9.2f ms (median of %d)" $case [median $times] $runs]
}
exit 0
