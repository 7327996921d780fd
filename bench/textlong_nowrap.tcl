# textlong_nowrap.tcl --
#
#	Times typing in one unwrapped line (-wrap none) of CHARS characters
#	against typing in the same characters cut into lines of 80, in the same
#	run: each key is an insert, a tag added to the character typed, `see
#	insert` and `update`. Keys go in turn to the long and the short text,
#	near the start, in the middle and at the end of the text, for ASCII
#	words and for words with an accented letter, a wide character and an
#	emoji (shaped text, two fallback faces); it prints the median time of a
#	key in each and the median of the paired ratios long / short.
#	    tests/with-display.sh build/bin/nelm bench/textlong_nowrap.tcl ?KEYS? ?CHARS?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv keys chars
if {$keys eq ""} {set keys 21}
if {$chars eq ""} {set chars 1500000}

# About $chars characters of the unit repeated.
proc repeated {unit chars} {
    string range [string repeat $unit [expr {$chars / [string length $unit] + 1}]] 0 $chars-1
}

# The same characters in lines of 80 (the newlines added).
proc shortLines {text} {
    set lines {}
    for {set i 0} {$i < [string length $text]} {incr i 80} {
	lappend lines [string range $text $i [expr {$i + 79}]]
    }
    join $lines \n
}

proc makeText {w text} {
    destroy $w
    text $w -font {Courier 10} -width 80 -height 30 -wrap none
    $w tag configure typed -foreground #0000c0
    $w insert 1.0 $text
    pack $w -side left
}

# Where to type in each text: near the start, in the middle, at the end.
proc places {} {
    set middleLine [expr {[.short count -lines 1.0 end] / 2}]
    dict create \
	start {.long 1.10 .short 1.10} \
	middle [list .long 1.[expr {$::chars / 2}] .short $middleLine.40] \
	end {.long {1.0 lineend} .short {end - 1 char}}
}

proc key {w} {
    ms {
	$w insert insert x
	$w tag add typed {insert - 1 char} insert
	$w see insert
	update
    }
}

# Types in each place; prints a row per place.
proc typeIn {name} {
    dict for {place where} [places] {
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
	puts [format "%-7s %-7s %12.3fms %12.3fms %12.2f" $name $place [median $long] \
	    [median $short] [median $ratios]]
    }
}

puts [format "%-15s %14s %14s %12s" "-wrap none" "long line" "short lines" "long/short"]
foreach {name unit} [list ascii "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
	shaped "abc \u00e9 \u4e2d \U1f600 "] {
    set text [repeated $unit $chars]
    makeText .long $text
    makeText .short [shortLines $text]
    update
    typeIn $name
}
exit
