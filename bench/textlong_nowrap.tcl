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
#	among Latin ones), elided (ascii words, a few hidden near the start) and
#	image (ascii words, an image near the start); ascii and shaped when not
#	given.
#	    tests/with-display.sh build/bin/nelm bench/textlong_nowrap.tcl ?KEYS? ?CHARS? ?KINDS?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv keys chars kinds
if {$keys eq ""} {set keys 21}
if {$chars eq ""} {set chars 1500000}
if {$kinds eq ""} {set kinds {ascii shaped}}
set units [dict create \
    ascii "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    shaped "abc \u00e9 \u4e2d \U1f600 " \
    tabs "abcd\tefgh match\tijkl mnop qrst uvwx yzab cdef ghij " \
    rtl "abc \u05e9\u05dc\u05d5\u05dd def \u0645\u0631\u062d\u0628\u0627 ghi " \
    elided "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    image "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "]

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

proc makeText {w text kind} {
    destroy $w
    text $w -font {Courier 10} -width 80 -height 30 -wrap none
    $w tag configure typed -foreground #0000c0
    $w tag configure hidden -elide 1
    $w insert 1.0 $text
    pack $w -side left
    # Hidden words or an image among the first characters of the text.
    if {$kind eq "elided"} {
	foreach c {20 45 70} {$w tag add hidden 1.$c 1.[expr {$c + 4}]}
    } elseif {$kind eq "image"} {
	$w image create 1.50 -image dot
    }
}

# Where to type in each text: near the start, in the middle, at the end,
# at the start of a line.
proc places {} {
    set middleLine [expr {[.short count -lines 1.0 end] / 2}]
    dict create \
	start {.long 1.10 .short 1.10} \
	middle [list .long 1.[expr {$::chars / 2}] .short $middleLine.40] \
	end {.long {1.0 lineend} .short {end - 1 char}} \
	linestart [list .long 1.0 .short $middleLine.0]
}

proc key {w} {
    ms {
	$w insert insert x
	$w tag add typed {insert - 1 char} insert
	if {$::place eq "linestart"} {
	    $w mark set insert {insert linestart}
	}
	$w see insert
	update
    }
}

# Types in each place; prints a row per place.
proc typeIn {name} {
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

image create photo dot -width 8 -height 8
puts [format "%-17s %14s %14s %12s" "-wrap none" "long line" "short lines" "long/short"]
foreach name $kinds {
    set text [repeated [dict get $units $name] $chars]
    makeText .long $text $name
    makeText .short [shortLines $text] $name
    update
    typeIn $name
}
exit
