# flat_cost.tcl --
#
#	Times single operations on views of 1,000, 10,000 and 100,000 items:
#	gridding one more window, listbox insert and delete at the top,
#	treeview move to the middle index, canvas delete of a tag held by one
#	item, canvas find overlapping and enclosed over a small area. Prints
#	microseconds per operation at each size and the ratio of the largest
#	size to the smallest, which stays near 1 when the cost does not grow
#	with the number of items. Run:
#	tests/with-display.sh build/bin/nelm bench/flat_cost.tcl [RUNS] [SIZES] [ROWS]
#	where ROWS is a glob pattern of the operations to time (all by
#	default), e.g. "canvas delete*".

set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]
set sizes [expr {$argc > 1 ? [lindex $argv 1] : {1000 10000 100000}}]
set only [expr {$argc > 2 ? [lindex $argv 2] : "*"}]
set ops 200

source [file join [file dirname [info script]] timing.tcl]

# Runs body ops times (in the caller's frame, with k counting); returns
# microseconds per run, the median of the given number of rounds. Between
# rounds, reset runs to bring the view back.
proc perOp {rounds ops body reset} {
    set times {}
    for {set r 0} {$r < $rounds} {incr r} {
	set start [clock microseconds]
	uplevel 1 [list for {set k 0} "\$k < $ops" {incr k} $body]
	lappend times [expr {double([clock microseconds] - $start) / $ops}]
	uplevel 1 $reset
    }
    median $times
}

# A grid container of n windows in rows of 100 (unmapped: no X windows, and
# the arrangement never runs), and ops more windows to add one by one. The
# windows are siblings of the container, so that destroying it drops its
# content at once instead of taking each window out in turn.
proc benchGrid {n} {
    global runs ops
    frame .g
    set all {}
    for {set row 0} {$row < $n / 100} {incr row} {
	set ws {}
	for {set i [expr {$row * 100}]} {$i < ($row + 1) * 100} {incr i} {
	    lappend ws [frame .g$i -width 4 -height 4]
	}
	grid {*}$ws -in .g -row $row
	lappend all {*}$ws
    }
    set extra {}
    for {set k 0} {$k < $ops} {incr k} {
	lappend extra [frame .gx$k]
    }
    set us [perOp $runs $ops {grid .gx$k -in .g -column 0} {grid forget {*}$extra}]
    destroy .g
    destroy {*}$all {*}$extra
    list $us
}

proc benchListbox {n} {
    global runs ops
    destroy .l
    listbox .l
    .l insert end {*}[lrepeat $n item]
    set ins [perOp $runs $ops {.l insert 0 new} {.l delete 0 [expr {$ops - 1}]}]
    set del [perOp $runs $ops {.l delete 0} {.l insert 0 {*}[lrepeat $ops item]}]
    destroy .l
    list $ins $del
}

# Moves randomly chosen items of a flat treeview to the middle index.
proc benchTreeview {n} {
    global runs ops
    destroy .t
    zqs::treeview .t
    set ids {}
    for {set i 0} {$i < $n} {incr i} {
	lappend ids [.t insert {} end -text $i]
    }
    expr {srand(1)}
    set picks [lmap k [lrepeat $ops 0] {lindex $ids [expr {int(rand() * $n)}]}]
    set middle [expr {$n / 2}]
    set us [perOp $runs $ops {.t move [lindex $picks $k] {} $middle} {}]
    destroy .t
    list $us
}

# Makes the rectangle of item i on a 10-pixel lattice, 100 to a row, with
# a tag of its own.
proc makeItem {i} {
    set x [expr {($i % 100) * 10}]
    set y [expr {($i / 100) * 10}]
    .c create rectangle $x $y [expr {$x + 8}] [expr {$y + 8}] -tags t$i
}

# Deletes items by their tag (each round others, made again after it),
# then finds the items in random areas of 45x45 (about 16 items each).
proc benchCanvas {n} {
    global runs ops
    destroy .c
    canvas .c
    for {set i 0} {$i < $n} {incr i} {
	makeItem $i
    }
    set picks {}
    for {set i 0} {$i < $runs * $ops} {incr i} {
	lappend picks [expr {($i * 7919) % $n}]
    }
    set p -1
    set del [perOp $runs $ops {.c delete t[lindex $picks [incr p]]} {
	foreach i [lrange $picks [expr {$p - $ops + 1}] $p] {
	    makeItem $i
	}
    }]
    expr {srand(2)}
    set rows [expr {$n / 100}]
    set areas [lmap k [lrepeat $ops 0] {
	set x [expr {int(rand() * 950)}]
	set y [expr {int(rand() * ($rows * 10 - 50))}]
	list $x $y [expr {$x + 45}] [expr {$y + 45}]
    }]
    set over [perOp $runs $ops {.c find overlapping {*}[lindex $areas $k]} {}]
    set encl [perOp $runs $ops {.c find enclosed {*}[lindex $areas $k]} {}]
    destroy .c
    list $del $over $encl
}

wm withdraw .
set rows {}
foreach {label proc which} {
    "grid one more window" benchGrid 0
    "listbox insert 0" benchListbox 0
    "listbox delete 0" benchListbox 1
    "treeview move to index" benchTreeview 0
    "canvas delete TAG" benchCanvas 0
    "canvas find overlapping" benchCanvas 1
    "canvas find enclosed" benchCanvas 2
} {
    if {[string match $only $label]} {
	lappend rows $label $proc $which
    }
}
set results {}
foreach n $sizes {
    set cache {}
    foreach {label proc which} $rows {
	if {![dict exists $cache $proc]} {
	    dict set cache $proc [$proc $n]
	}
	dict set results $label $n [lindex [dict get $cache $proc] $which]
    }
}
puts [format "%-24s %s   ratio %s/%s (us per operation, medians of %d rounds of %d)" \
    operation [join [lmap n $sizes {format %10d $n}] ""] \
    [lindex $sizes end] [lindex $sizes 0] $runs $ops]
foreach {label proc which} $rows {
    set costs [lmap n $sizes {dict get $results $label $n}]
    puts [format "%-24s %s   %6.2f" $label [join [lmap c $costs {format %10.2f $c}] ""] \
	[expr {[lindex $costs end] / [lindex $costs 0]}]]
}
exit 0
