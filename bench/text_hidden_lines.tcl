# A text whose first N lines are hidden whole, newlines and all, viewed at
# the shown lines below them with room left in the window: the update after
# an insert walks up over the hidden lines to fill that room, and down over
# them again from the new top. Each hidden line is a display line of its own
# with no height, so the walk costs one step a line: the time of a key
# grows with N, not with its square. Prints the median time of an insert and
# its update for each N, and its ratio to the first N's.
# Usage: nelm text_hidden_lines.tcl ?RUNS? ?N ...? (default 5 1000 4000 16000)
package require Zq

proc keyTime {n runs} {
    destroy .t
    text .t -height 5 -width 40
    pack .t
    set s ""
    for {set i 0} {$i < $n} {incr i} {
	append s "hidden line $i\n"
    }
    .t insert end $s
    .t insert end "shown 1\nshown 2\nshown 3\n"
    .t tag configure h -elide 1
    .t tag add h 1.0 [expr {$n + 1}].0
    .t yview [expr {$n + 1}].0
    update
    set times {}
    for {set r 0} {$r < $runs} {incr r} {
	lappend times [lindex [time {.t insert [expr {$n + 1}].0 x; update} 1] 0]
    }
    return [lindex [lsort -real $times] [expr {$runs / 2}]]
}

set runs [lindex $argv 0]
if {$runs eq ""} {
    set runs 5
}
set sizes [lrange $argv 1 end]
if {![llength $sizes]} {
    set sizes {1000 4000 16000}
}
set first {}
puts [format "%-14s %12s %8s" "hidden lines" "ms per key" ratio]
foreach n $sizes {
    set t [keyTime $n $runs]
    if {$first eq ""} {
	set first $t
    }
    puts [format "%-14d %12.3f %8.2f" $n [expr {$t / 1000.0}] [expr {double($t) / $first}]]
}
exit
