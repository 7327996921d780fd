# zqs_treeview.tcl --
#
#	Benchmarks of the themed treeview, run with
#	    tests/with-display.sh build/bin/nelm bench/zqs_treeview.tcl [ROUNDS] [SIZES]
#	(SIZES defaults to {10000 100000}). For each size, medians over the rounds:
#	- inserting the items flat, and as parents of 100 children each;
#	- one redisplay after scrolling one row, with the view at the top and
#	  in the middle (the cost follows the rows shown, not the item count);
#	- sorting the items by a column of random words, and by random integers,
#	  each against lsort of the same keys (the ratio is sort / lsort);
#	- deleting all items.

set rounds [expr {$argc > 0 ? [lindex $argv 0] : 5}]
set sizes [expr {$argc > 1 ? [lindex $argv 1] : {10000 100000}}]

source [file join [file dirname [info script]] timing.tcl]

# Milliseconds of one evaluation of the script at global level.
proc ms {script} {
    set t0 [clock microseconds]
    uplevel #0 $script
    expr {([clock microseconds] - $t0) / 1000.0}
}

expr {srand(42)}
proc word {} {
    set w {}
    for {set i 0} {$i < 8} {incr i} {
	append w [format %c [expr {97 + int(rand() * 26)}]]
    }
    return $w
}

zqs::treeview .tv -columns {w n} -height 30
pack .tv -fill both -expand 1
wm geometry . 600x700
update

# The values are made before the clock starts: only the inserts are timed.
proc makeValues {n} {
    set values {}
    for {set i 0} {$i < $n} {incr i} {
	lappend values [list [word] [expr {int(rand() * 1000000)}]]
    }
    return $values
}

proc fillFlat {values} {
    foreach v $values {
	.tv insert {} end -values $v
    }
}

proc fillNested {n} {
    for {set p 0} {$p < $n / 100} {incr p} {
	set parent [.tv insert {} end -text parent$p]
	for {set c 0} {$c < 100} {incr c} {
	    .tv insert $parent end -text child$c
	}
    }
}

proc clear {} {
    .tv delete [.tv children {}]
    update
}

# One redisplay: scroll a row down and back in turn, then draw at idle time.
proc redisplay {n} {
    set times {}
    for {set i 0} {$i < 21} {incr i} {
	.tv yview scroll [expr {$i % 2 ? -1 : 1}] units
	lappend times [ms {update idletasks}]
    }
    median $times
}

foreach n $sizes {
    foreach key {flat nested top middle sortw lsortw sortn lsortn delete} {
	set t($key) {}
    }
    for {set r 0} {$r < $rounds} {incr r} {
	lappend t(nested) [ms [list fillNested $n]]
	clear
	set values [makeValues $n]
	lappend t(flat) [ms [list fillFlat $values]]
	update
	.tv yview moveto 0
	update
	lappend t(top) [redisplay $n]
	.tv yview moveto 0.5
	update
	lappend t(middle) [redisplay $n]
	set words {}
	set numbers {}
	foreach item [.tv children {}] {
	    lassign [.tv item $item -values] w v
	    lappend words $w
	    lappend numbers $v
	}
	lappend t(sortw) [ms {.tv sort {} -column w}]
	lappend t(lsortw) [ms [list lsort $words]]
	lappend t(sortn) [ms {.tv sort {} -column n -integer}]
	lappend t(lsortn) [ms [list lsort -integer $numbers]]
	lappend t(delete) [ms {.tv delete [.tv children {}]}]
	update
    }
    foreach key [array names t] {
	set m($key) [median $t($key)]
    }
    puts [format "%7d items: insert flat %8.1f ms, 1 per 100 children %8.1f ms, delete all %8.1f ms" \
	$n $m(flat) $m(nested) $m(delete)]
    puts [format "%7d items: redisplay after scrolling, top %6.2f ms, middle %6.2f ms" \
	$n $m(top) $m(middle)]
    puts [format "%7d items: sort words %8.1f ms vs lsort %8.1f ms (x%.2f); integers %8.1f ms vs lsort -integer %8.1f ms (x%.2f)" \
	$n $m(sortw) $m(lsortw) [expr {$m(sortw) / $m(lsortw)}] \
	$m(sortn) $m(lsortn) [expr {$m(sortn) / $m(lsortn)}]]
}
exit
