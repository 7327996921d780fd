# treeview_memory.tcl --
#
#	Resident memory per row of a themed treeview with two values, against
#	per item of a listbox, run with
#	    tests/with-display.sh build/bin/nelm bench/treeview_memory.tcl [ROUNDS] [COUNT]
#	Each measure runs in a fresh process (a second fill would reuse freed
#	memory) and takes the growth of the resident size while COUNT rows
#	(100,000 by default) go into an empty widget, divided by COUNT:
#	- "own": the rows' values exist before the fill, so the growth is what
#	  the widget adds for a row;
#	- "with values": each row's value list is made in the loop, as a script
#	  filling a view from data would; "values alone" is the cost of making
#	  those lists without a widget, which the "own" figure leaves out.
#	The kinds alternate in each round; prints the medians.

proc makeValues {count} {
    set values {}
    for {set i 0} {$i < $count} {incr i} {
	lappend values [list value$i $i]
    }
    return $values
}

# One measure in this process; prints the growth per row.
proc measure {kind count} {
    if {[string match tree* $kind]} {
	zqs::treeview .w -columns {a b}
	pack .w
    } elseif {[string match listbox* $kind]} {
	listbox .w
	pack .w
    }
    update
    if {[string match *Own $kind]} {
	set values [makeValues $count]
    }
    set before [resident]
    switch $kind {
	treeOwn {
	    foreach v $values {
		.w insert {} end -values $v
	    }
	}
	treeLoop {
	    for {set i 0} {$i < $count} {incr i} {
		.w insert {} end -values [list value$i $i]
	    }
	}
	listboxOwn {
	    foreach v $values {
		.w insert end $v
	    }
	}
	listboxLoop {
	    for {set i 0} {$i < $count} {incr i} {
		.w insert end [list value$i $i]
	    }
	}
	values {
	    set values [makeValues $count]
	}
    }
    puts [expr {double([resident] - $before) / $count}]
}

source [file join [file dirname [info script]] timing.tcl]

if {[lindex $argv 0] eq "-measure"} {
    measure [lindex $argv 1] [lindex $argv 2]
    exit 0
}

set rounds [expr {$argc > 0 ? [lindex $argv 0] : 5}]
set count [expr {$argc > 1 ? [lindex $argv 1] : 100000}]
set kinds {treeOwn listboxOwn treeLoop listboxLoop values}
foreach kind $kinds {
    set perRow($kind) {}
}
for {set r 0} {$r < $rounds} {incr r} {
    foreach kind $kinds {
	lappend perRow($kind) \
	    [exec [info nameofexecutable] [info script] -measure $kind $count]
    }
}
foreach kind $kinds {
    set m($kind) [median $perRow($kind)]
}
puts [format "resident bytes per row, %d rows, medians of %d runs:" $count $rounds]
puts [format "  own:         treeview (two values) %5.0f, listbox %5.0f (x%.2f)" \
    $m(treeOwn) $m(listboxOwn) [expr {$m(treeOwn) / $m(listboxOwn)}]]
puts [format "  with values: treeview (two values) %5.0f, listbox %5.0f (x%.2f); values alone %5.0f" \
    $m(treeLoop) $m(listboxLoop) [expr {$m(treeLoop) / $m(listboxLoop)}] $m(values)]
exit 0
