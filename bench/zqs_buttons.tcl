# zqs_buttons.tcl --
#
#	Themed against classic buttons, run inside nelm on a display of its own:
#	    tests/with-display.sh build/bin/nelm bench/zqs_buttons.tcl ?COUNT? ?ROUNDS?
#	times creating COUNT buttons (10,000 by default) and destroying them,
#	and redisplaying one mapped button after an Expose 2,000 times, for
#	zqs::button and button in alternating rounds (7 by default), and prints
#	the medians and their ratio (themed / classic). A pointer query after
#	each batch waits until the server has carried out the drawing.

set count [expr {[llength $argv] > 0 ? [lindex $argv 0] : 10000}]
set rounds [expr {[llength $argv] > 1 ? [lindex $argv 1] : 7}]
set redraws 2000
wm geometry . 300x200+0+0
update

proc median {values} {
    set sorted [lsort -real $values]
    set n [llength $sorted]
    if {$n % 2} {
	return [lindex $sorted [expr {$n / 2}]]
    }
    expr {([lindex $sorted [expr {$n / 2 - 1}]] + [lindex $sorted [expr {$n / 2}]]) / 2.0}
}

# Waits for the server: a round trip after everything sent so far.
proc roundTrip {} {
    winfo pointerx .
}

# Microseconds to create count buttons of the class command in a frame.
proc createTime {command count} {
    frame .p
    set t0 [clock microseconds]
    for {set i 0} {$i < $count} {incr i} {
	$command .p.b$i -text "Button $i"
    }
    update idletasks
    roundTrip
    set t1 [clock microseconds]
    destroy .p
    update
    expr {$t1 - $t0}
}

# Microseconds per redisplay of one mapped button after an Expose.
proc redrawTime {w n} {
    update
    roundTrip
    set t0 [clock microseconds]
    for {set i 0} {$i < $n} {incr i} {
	event generate $w <Expose>
	update idletasks
    }
    roundTrip
    expr {double([clock microseconds] - $t0) / $n}
}

zqs::button .tb -text "Themed button"
button .cb -text "Classic button"
pack .tb .cb
update

set create {themed {} classic {}}
set redraw {themed {} classic {}}
for {set r 0} {$r < $rounds} {incr r} {
    dict lappend create themed [createTime zqs::button $count]
    dict lappend create classic [createTime button $count]
    dict lappend redraw themed [redrawTime .tb $redraws]
    dict lappend redraw classic [redrawTime .cb $redraws]
}

set ct [median [dict get $create themed]]
set cc [median [dict get $create classic]]
puts [format "create %d buttons (median of %d): themed %.1f ms, classic %.1f ms, ratio %.2f" \
    $count $rounds [expr {$ct / 1000.0}] [expr {$cc / 1000.0}] [expr {double($ct) / $cc}]]
set rt [median [dict get $redraw themed]]
set rc [median [dict get $redraw classic]]
puts [format "redisplay one button (median of %d x %d): themed %.1f us, classic %.1f us, ratio %.2f" \
    $rounds $redraws $rt $rc [expr {double($rt) / $rc}]]
exit
