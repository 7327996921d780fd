# textlong_marks.tcl --
#
#	Marks and tag toggles in the middle of one long line against the same
#	characters in lines of 80, in one run, with -wrap char in shown texts:
#	loading the text (one insert), setting and unsetting a mark in the
#	middle (a batch of 50), adding and removing a tag on one character in
#	the middle (a batch of 50), inserting and deleting a character there (a
#	batch of 50, no redisplay), and `see` with `update` at 20 places spread
#	over the text once laid out, also with the pointer in the text (so that
#	each redisplay moves the `current` mark). Each row prints the medians (ms) for the
#	long line and the short lines and their ratio.
#	With the test extension (ZQ_TEST_EXT, or the build's tests/libzqtest.so
#	beside bin/), each row is measured under each character segment cap of
#	CAPS ("built-in none" by default: the library's cap against segments of
#	any length), the operations of all caps taken in turn in one run.
#	    tests/with-display.sh build/bin/nelm bench/textlong_marks.tcl ?CHARS? ?RUNS? ?CAPS?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv chars runs caps
if {$chars eq ""} {set chars 1560000}
if {$runs eq ""} {set runs 9}
if {$caps eq ""} {set caps {built-in none}}

set ext [file join [file dirname [file dirname [info nameofexecutable]]] tests libzqtest.so]
if {[info exists env(ZQ_TEST_EXT)]} {
    set ext $env(ZQ_TEST_EXT)
}
if {[file exists $ext]} {
    load $ext Zqtest
    set builtIn [zqtest::testtext segcap 1]
    zqtest::testtext segcap $builtIn
} else {
    set caps built-in
}

# Makes the changes that follow keep character segments under the cap.
proc useCap {cap} {
    switch -- $cap {
	built-in {
	    if {[info exists ::builtIn]} {
		zqtest::testtext segcap $::builtIn
	    }
	}
	none {zqtest::testtext segcap [expr {2**62}]}
	default {zqtest::testtext segcap $cap}
    }
}

# About $chars characters of words, as one line or in lines of 80.
proc content {short} {
    set unit "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "
    set text [string range [string repeat $unit [expr {$::chars / [string length $unit] + 1}]] \
	0 $::chars-1]
    if {!$short} {
	return $text
    }
    set lines {}
    for {set i 0} {$i < $::chars} {incr i 80} {
	lappend lines [string range $text $i [expr {$i + 79}]]
    }
    join $lines \n
}

# The texts: one per cap and kind, named .t<n>long and .t<n>short.
set texts {}
set n 0
foreach cap $caps {
    foreach kind {long short} {
	set w .t${n}$kind
	text $w -font {Helvetica 10} -width 40 -height 20 -wrap char
	pack $w -side left
	dict set texts $w [list $cap $kind]
    }
    incr n
}
update
foreach kind {long short} {
    set text($kind) [content [expr {$kind eq "short"}]]
}

# Times the script (given the text as w and its kind) in every text, in
# turn, runs times; prints one row per cap.
proc row {name script} {
    array set times {}
    for {set r 0} {$r < $::runs} {incr r} {
	dict for {w what} $::texts {
	    lassign $what cap kind
	    useCap $cap
	    lappend times($cap,$kind) [ms [list apply [list {w kind} $script] $w $kind]]
	}
    }
    foreach cap $::caps {
	set long [median $times($cap,long)]
	set short [median $times($cap,short)]
	puts [format "%-30s %-9s %10.3f %10.3f %8.2f" $name $cap $long $short \
	    [expr {$short > 0 ? $long / $short : 0}]]
    }
}

puts [format "%-30s %-9s %10s %10s %8s" "$chars chars, -wrap char" cap "long ms" "short ms" \
    long/short]
row "load (one insert)" {
    $w delete 1.0 end
    $w insert 1.0 $::text($kind)
}
dict for {w what} $texts {
    lassign $what cap kind
    $w count -update -ypixels 1.0 end
    set middle($w) [$w index "1.0 + [expr {$chars / 2}] chars"]
    set after($w) [$w index "$middle($w) + 1 chars"]
    set places($w) {}
    for {set i 1} {$i <= 20} {incr i} {
	lappend places($w) [$w index "1.0 + [expr {($i * 7919 * 13) % $chars}] chars"]
    }
}
row "mark set + unset mid x50" {
    for {set i 0} {$i < 50} {incr i} {
	$w mark set m $::middle($w)
	$w mark unset m
    }
}
row "tag add + remove 1 char x50" {
    for {set i 0} {$i < 50} {incr i} {
	$w tag add t $::middle($w) $::after($w)
	$w tag remove t $::middle($w) $::after($w)
    }
}
row "insert + delete 1 char mid x50" {
    for {set i 0} {$i < 50} {incr i} {
	$w insert $::middle($w) x
	$w delete $::middle($w)
    }
}
row "see + update at 20 places" {
    foreach at $::places($w) {
	$w see $at
	update
    }
}
row "same, pointer in the text" {
    event generate $w <Motion> -warp 1 -x 40 -y 40
    update
    foreach at $::places($w) {
	$w see $at
	update
    }
}
exit
