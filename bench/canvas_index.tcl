# canvas_index.tcl --
#
#	Times what a canvas of 1,000 to 200,000 small rectangles does with
#	the items near an area: find overlapping and find enclosed over
#	random areas of 45x45 (about 16 items), find closest to random
#	points among the rectangles, and the redraw of a small
#	damaged area of the mapped canvas after recolouring one rectangle in
#	view or moving one by a pixel. Prints microseconds per operation at
#	each size and the ratio of the largest size to the smallest, which
#	stays near 1 when the cost does not grow with the items. The time is
#	the CPU time of nelm's thread, which leaves out the X server's drawing
#	and the waits of a loaded machine; each round runs for at least 200 ms
#	of it. Run:
#	tests/with-display.sh build/bin/nelm bench/canvas_index.tcl [RUNS] [SIZES]

set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]
set sizes [expr {$argc > 1 ? [lindex $argv 1] : {1000 10000 100000 200000}}]
set ops 200

source [file join [file dirname [info script]] timing.tcl]

# Runs body in the caller's frame (k counting), in batches of ops until a
# round has taken 200 ms of CPU time; returns CPU microseconds per run,
# the median of the rounds.
proc perOp {rounds ops body} {
    set times {}
    for {set r 0} {$r < $rounds} {incr r} {
	set start [cpuMicroseconds]
	set done 0
	while {[cpuMicroseconds] - $start < 200000} {
	    uplevel 1 [list for {set k 0} "\$k < $ops" {incr k} $body]
	    incr done $ops
	}
	lappend times [expr {([cpuMicroseconds] - $start) / $done}]
    }
    median $times
}

# A canvas of n rectangles of 8x8 on a 10-pixel lattice, 100 to a row (the
# window of 400x400 shows 1,600 of them); the items recoloured or moved
# are picked in view.
proc benchCanvas {n} {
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
    set rows [expr {$n / 100}]
    set areas [lmap k [lrepeat $ops 0] {
	set x [rnd 950]
	set y [rnd [expr {$rows * 10 - 50}]]
	list $x $y [expr {$x + 45}] [expr {$y + 45}]
    }]
    set over [perOp $runs $ops {.c find overlapping {*}[lindex $areas $k]}]
    set encl [perOp $runs $ops {.c find enclosed {*}[lindex $areas $k]}]
    set points [lmap area $areas {lrange $area 0 1}]
    set closest [perOp $runs $ops {.c find closest {*}[lindex $points $k]}]
    set picks [lmap k [lrepeat $ops 0] {expr {[rnd 40] * 100 + [rnd 40] + 1}}]
    set fills {red blue}
    set colour [perOp $runs $ops {
	.c itemconfigure [lindex $picks $k] -fill [lindex $fills [expr {$k % 2}]]
	update idletasks
    }]
    set move [perOp $runs $ops {
	.c move [lindex $picks $k] [expr {$k % 2 ? -1 : 1}] 0
	update idletasks
    }]
    destroy .c
    list $over $encl $closest $colour $move
}

proc rnd {n} {
    expr {int(rand() * $n)}
}

set rows {
    "find overlapping" 0
    "find enclosed" 1
    "find closest" 2
    "recolour and redraw" 3
    "move and redraw" 4
}
set results {}
foreach n $sizes {
    set costs [benchCanvas $n]
    foreach {label which} $rows {
	dict set results $label $n [lindex $costs $which]
    }
}
puts [format "%-20s %s   ratio %s/%s (CPU us per operation, medians of %d rounds of %d)" \
    operation [join [lmap n $sizes {format %10d $n}] ""] \
    [lindex $sizes end] [lindex $sizes 0] $runs $ops]
foreach {label which} $rows {
    set costs [lmap n $sizes {dict get $results $label $n}]
    puts [format "%-20s %s   %6.2f" $label [join [lmap c $costs {format %10.2f $c}] ""] \
	[expr {[lindex $costs end] / [lindex $costs 0]}]]
}
exit 0
