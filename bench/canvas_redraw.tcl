# canvas_redraw.tcl --
#
#	Times the redraw of a small damaged area of a mapped canvas holding
#	1,000 to 200,000 items: each operation recolours one small rectangle
#	in view, or moves one by a pixel and back, and lets the idle redraw
#	run. Prints microseconds per operation at each size and the ratio of
#	the largest size to the smallest, which stays near 1 when the redraw
#	does not look at the items away from the damage. The time is the CPU
#	time of nelm's thread (from /proc/self/schedstat), which leaves out
#	the X server's drawing and the waits of a loaded machine. Run:
#	tests/with-display.sh build/bin/nelm bench/canvas_redraw.tcl [RUNS] [SIZES]

set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]
set sizes [expr {$argc > 1 ? [lindex $argv 1] : {1000 10000 100000 200000}}]
set ops 200

source [file join [file dirname [info script]] timing.tcl]

# The CPU time this thread has run, in microseconds.
proc cpuMicroseconds {} {
    set f [open /proc/self/schedstat]
    set ns [lindex [read $f] 0]
    close $f
    expr {$ns / 1000.0}
}

# Runs body ops times in the caller's frame (k counting), each followed by
# the idle redraw; returns CPU microseconds per run, the median of the
# rounds.
proc perOp {rounds ops body} {
    set times {}
    for {set r 0} {$r < $rounds} {incr r} {
	set start [cpuMicroseconds]
	uplevel 1 [list for {set k 0} "\$k < $ops" {incr k} "$body; update idletasks"]
	lappend times [expr {([cpuMicroseconds] - $start) / $ops}]
    }
    median $times
}

# A canvas of n rectangles of 8x8 on a 10-pixel lattice, 100 to a row (the
# window of 400x400 shows 1,600 of them); the ops items recoloured or moved
# are picked in view.
proc benchRedraw {n} {
    global runs ops
    destroy .c
    canvas .c -width 400 -height 400 -highlightthickness 0 -bd 0
    pack .c
    for {set i 0} {$i < $n} {incr i} {
	set x [expr {($i % 100) * 10}]
	set y [expr {($i / 100) * 10}]
	.c create rectangle $x $y [expr {$x + 8}] [expr {$y + 8}] -fill gray -outline {}
    }
    update
    expr {srand(3)}
    set picks [lmap k [lrepeat $ops 0] {expr {[rnd 40] * 100 + [rnd 40] + 1}}]
    set fills {red blue}
    set colour [perOp $runs $ops {
	.c itemconfigure [lindex $picks $k] -fill [lindex $fills [expr {$k % 2}]]
    }]
    set move [perOp $runs $ops {
	.c move [lindex $picks $k] [expr {$k % 2 ? -1 : 1}] 0
    }]
    destroy .c
    list $colour $move
}

proc rnd {n} {
    expr {int(rand() * $n)}
}

set rows {
    "recolour one item" 0
    "move one item" 1
}
set results {}
foreach n $sizes {
    set costs [benchRedraw $n]
    foreach {label which} $rows {
	dict set results $label $n [lindex $costs $which]
    }
}
puts [format "%-20s %s   ratio %s/%s (CPU us per operation with its redraw, medians of %d rounds of %d)" \
    operation [join [lmap n $sizes {format %10d $n}] ""] \
    [lindex $sizes end] [lindex $sizes 0] $runs $ops]
foreach {label which} $rows {
    set costs [lmap n $sizes {dict get $results $label $n}]
    puts [format "%-20s %s   %6.2f" $label [join [lmap c $costs {format %10.2f $c}] ""] \
	[expr {[lindex $costs end] / [lindex $costs 0]}]]
}
exit 0
