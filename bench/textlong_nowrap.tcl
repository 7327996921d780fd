# textlong_nowrap.tcl --
#
#	Times typing in one unwrapped line (-wrap none) of CHARS characters
#	against typing in the same characters cut into lines of 80, in the same
#	run: each key is an insert, a tag added to the character typed, `see
#	insert` and `update`. Keys go in turn to the long and the short text,
#	near the start, in the middle and at the end of the text, and at the
#	start of a line (each key typed at the line's first character); it
#	prints the median time of a key in each and the median of the paired
#	ratios long / short. KINDS names the texts: ascii (words), shaped (an
#	accented letter, a wide character and an emoji: shaped text, two
#	fallback faces), tabs (words between tabs), rtl (Hebrew and Arabic words
#	among Latin ones), elided (ascii words, a few hidden near the start),
#	image (ascii words, an image near the start), window (ascii words, an
#	embedded window near the start) and plain (ascii words, keys without
#	the tag); ascii and shaped when not given. The pointer lies over the
#	middle of the text typed into, as a user's does, so that each key
#	picks the character under it again.
#	    tests/with-display.sh build/bin/nelm bench/textlong_nowrap.tcl ?KEYS? ?CHARS? ?KINDS?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv keys chars kinds
if {$keys eq ""} {set keys 21}
if {$chars eq ""} {set chars 1500000}
if {$kinds eq ""} {set kinds {ascii shaped}}
source [file join [file dirname [info script]] textlong_nowrap_texts.tcl]

# The long and the short text's index of each place.
proc places {} {
    set result {}
    dict for {place where} [typingPlaces .short $::chars] {
	lassign $where long short
	dict set result $place [list .long $long .short $short]
    }
    return $result
}

# A key into w, the pointer over w (put there before the key, not timed).
proc key {w} {
    pointerOver $w
    ms {typeKey $w $::place $::kind}
}

# Types in each place; prints a row per place.
proc typeIn {name} {
    set ::kind $name
    dict for {::place where} [places] {
	foreach {w index} $where {
	    $w mark set insert $index
	    $w see insert
	}
	update
	# A first key in each, not counted: the view settles where it types.
	key .long
	key .short
	set long {}
	set short {}
	set ratios {}
	for {set i 0} {$i < $::keys} {incr i} {
	    lappend long [key .long]
	    lappend short [key .short]
	    lappend ratios [expr {[lindex $long end] / max([lindex $short end], 0.001)}]
	}
	puts [format "%-7s %-9s %12.3fms %12.3fms %12.2f" $name $::place [median $long] \
	    [median $short] [median $ratios]]
    }
}

puts [format "%-17s %14s %14s %12s" "-wrap none" "long line" "short lines" "long/short"]
foreach name $kinds {
    set text [repeated [dict get $units $name] $chars]
    makeText .long $text $name
    makeText .short [shortLines $text] $name
    pack .long .short -side left
    update
    typeIn $name
}
exit
