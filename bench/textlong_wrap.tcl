# textlong_wrap.tcl --
#
#	A long wrapped line against the same characters in short lines, in one
#	run: `see end` then `see 1.0` in a text just filled (the short lines
#	laid out first with `count -update -ypixels`), laying the text out
#	once (`count -update -ypixels`), `see` at places spread over it once
#	laid out, and typing at its end, or in its middle when PLACE is
#	middle (insert, tag add, see insert, update per key), at the text's requested size and in a window resized with
#	`wm geometry`. Each row prints the medians for
#	one logical line and for lines of about 80 characters and their ratio,
#	for plain ASCII words and for mixed text (accents, CJK, emoji).
#	    tests/with-display.sh build/bin/nelm bench/textlong_wrap.tcl ?CHARS? ?RUNS? ?KINDS? ?PLACE?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv chars runs kinds place
if {$chars eq ""} {set chars 100000}
if {$runs eq ""} {set runs 9}
if {$kinds eq ""} {set kinds {ascii mixed}}
if {$place eq ""} {set place end}

array set units {
    ascii "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "
    mixed "abc \u00e9 \u4e2d \U1F600 "
}

# The text of one kind, chars characters long: the words of its unit in an
# order drawn by a fixed generator, so that no two lines are alike (the
# renderer would otherwise measure a few distinct lines again and again);
# lines of about 80 characters when short is set (a newline replaces the
# space nearest 80).
proc content {kind chars short} {
    set words [split [string trim $::units($kind)]]
    set seed 12345
    set pieces {}
    for {set n 0} {$n < $chars} {} {
	set seed [expr {($seed * 1103515245 + 12345) % 2147483648}]
	set word [lindex $words [expr {($seed >> 16) % [llength $words]}]]
	lappend pieces $word
	incr n [expr {[string length $word] + 1}]
    }
    set text [string range [join $pieces " "] 0 $chars-1]
    if {!$short} {
	return $text
    }
    set lines {}
    for {set i 0} {$i < $chars} {set i [expr {$end + 1}]} {
	set end [string last " " $text [expr {$i + 80}]]
	if {$end <= $i} {
	    set end [expr {$i + 80}]
	}
	lappend lines [string range $text $i $end-1]
    }
    join $lines \n
}

# A fresh text at its requested size, or resized to 646x600 by the window
# manager request when resized is set, with the content inserted.
proc fresh {kind short resized} {
    destroy .t
    wm geometry . {}
    text .t -font {Helvetica 10} -width 80 -height 30 -wrap char
    pack .t -fill both -expand 1
    update
    if {$resized} {
	wm geometry . 646x600
	update
    }
    .t insert 1.0 [content $kind $::chars $short]
}

# Indices of places spread over the text, computed before timing.
proc places {count} {
    set out {}
    for {set i 1} {$i <= $count} {incr i} {
	set n [expr {($i * 7919) % $::chars}]
	lappend out [.t index "1.0 + $n chars"]
    }
    return $out
}

# Times the operations on one text; returns the time of each.
proc measureText {kind short resized} {
    fresh $kind $short $resized
    # Short lines are all laid out too, as the long one must be to find its end.
    set seeEnd [ms {
	if {$short} {
	    .t count -update -ypixels 1.0 end
	}
	.t see end
	update
    }]
    set seeStart [ms {
	.t see 1.0
	update
    }]
    fresh $kind $short $resized
    set layout [ms {.t count -update -ypixels 1.0 end}]
    update
    set seeTimes {}
    foreach index [places $::runs] {
	lappend seeTimes [ms {
	    .t see $index
	    update
	}]
    }
    if {$::place eq "middle"} {
	.t mark set insert "1.0 + [expr {$::chars / 2}] chars"
    } else {
	.t mark set insert end-1c
    }
    .t see insert
    update
    set keyTimes {}
    for {set i 0} {$i < $::runs} {incr i} {
	lappend keyTimes [ms {
	    .t insert insert x
	    .t tag add typed insert-1c
	    .t see insert
	    update
	}]
    }
    list $seeEnd $seeStart $layout [median $seeTimes] [median $keyTimes]
}

# textlong_wrap_keys.tcl takes the procedures above and times its own case.
if {[info exists textlongWrapProcsOnly]} {
    return
}
puts [format "%-34s %12s %12s %8s" "$chars characters, -wrap char" "one line" "short lines" ratio]
foreach kind $kinds {
    foreach resized {0 1} {
	set size [expr {$resized ? "resized" : "requested size"}]
	set long [measureText $kind 0 $resized]
	set short [measureText $kind 1 $resized]
	foreach what [list "fresh: see end" "then see 1.0" "lay out once" "see" "type at $place"] \
		l $long s $short {
	    puts [format "%-34s %10.3fms %10.3fms %8.2f" "$kind, $size: $what" $l $s \
		[expr {$l / max($s, 0.001)}]]
	}
    }
}
exit
