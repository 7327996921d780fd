# textlong.tcl --
#
#	Long-line benchmark of the text widget: one logical line of 10 KB,
#	100 KB and 1 MB, timed for search -all (exact and regexp), tag remove
#	over many toggles, a keystroke with redisplay in the middle of the line
#	(-wrap none with a distinct tag on every other 50 bytes, -wrap char without tags), and a
#	page scroll in a text with one distinct tag per line. Each figure is the
#	median of several runs; the last column is the ratio to the 10 KB case.
#	Run with
#	    tests/with-display.sh build/bin/nelm bench/textlong.tcl ?RUNS? ?SIZES?

set runs [expr {[llength $argv] ? [lindex $argv 0] : 5}]
set sizes {10000 100000 1000000}
if {[llength $argv] > 1} {
    set sizes [lindex $argv 1]
}

proc median {script {runs 5}} {
    set times {}
    for {set i 0} {$i < $runs} {incr i} {
	lappend times [lindex [time {uplevel 1 $script}] 0]
    }
    lindex [lsort -integer $times] [expr {$runs / 2}]
}

# One line of about $size bytes: words of ten bytes, "match" in every
# tenth word.
proc longLine {size} {
    set unit "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "
    string range [string repeat $unit [expr {$size / [string length $unit] + 1}]] 0 $size-1
}

proc fresh {size args} {
    destroy .t
    text .t -font {Courier 10} -width 80 -height 30 {*}$args
    pack .t
    .t insert 1.0 [longLine $size]
    update
}

# Inserts the line in stretches of step bytes, every other one tagged;
# tagFormat gives the tag of the stretch at byte i. The stretches go in
# from the last to the first, each at 1.0, so that building the line does
# not walk the part already built once per stretch.
proc insertTagged {size step tagFormat} {
    set line [longLine $size]
    set start [expr {(($size - 1) / $step) * $step}]
    for {set i $start} {$i >= 0} {incr i -$step} {
	set tags [expr {($i / $step) % 2 ? {} : [format $tagFormat $i]}]
	.t insert 1.0 [string range $line $i [expr {$i + $step - 1}]] $tags
    }
}

# Gives the line tag t on every other 100-byte stretch: size/100 toggles.
proc toggles {size} {
    .t delete 1.0 end
    insertTagged $size 100 t
}

set results {}
proc measure {name size us} {
    global results
    dict set results $name $size $us
    puts stderr [format "  %-42s %8d B %10.2f ms" $name $size [expr {$us / 1000.0}]]
}

foreach size $sizes {
    fresh $size
    measure "search -all exact" $size [median {.t search -all match 1.0 end} $runs]
    measure "search -all regexp" $size [median {.t search -all -regexp {m\w+h} 1.0 end} $runs]
    measure "search -all -count regexp" $size \
	[median {.t search -all -count n -regexp {m\w+h} 1.0 end} $runs]
    set times {}
    for {set i 0} {$i < $runs} {incr i} {
	toggles $size
	lappend times [lindex [time {.t tag remove t 1.0 end}] 0]
    }
    measure "tag remove over size/100 toggles" $size \
	[lindex [lsort -integer $times] [expr {$runs / 2}]]

    fresh 0 -wrap none
    insertTagged $size 50 tag%d
    .t mark set insert 1.[expr {$size / 2}]
    .t see insert
    update
    measure "keystroke, -wrap none, tag per 100 B" $size [median {
	.t insert insert x
	update
    } $runs]

    fresh $size -wrap char
    .t mark set insert 1.[expr {$size / 2}]
    .t see insert
    update
    measure "keystroke, -wrap char, no tags" $size [median {
	.t insert insert x
	update
    } $runs]

    destroy .t
    text .t -font {Courier 10} -width 80 -height 30
    pack .t
    set lines [expr {$size / 10}]
    for {set i 0} {$i < $lines} {incr i} {
	.t insert end "line $i\n" tag$i
    }
    update
    measure "page scroll, one tag per line (size/10)" $size [median {
	.t yview scroll 1 pages
	update
    } $runs]
}

puts [format "%-42s %s %8s" case [join [lmap size $sizes {format %10s ${size}B}]] last/first]
dict for {name bySize} $results {
    set row {}
    foreach size $sizes {
	lappend row [format %10s [format %.2fms [expr {[dict get $bySize $size] / 1000.0}]]]
    }
    set small [dict get $bySize [lindex $sizes 0]]
    set big [dict get $bySize [lindex $sizes end]]
    puts [format "%-42s %s %8.1f" $name [join $row] [expr {double($big) / max($small, 1)}]]
}
exit
