# textlong_nowrap_case.tcl --
#
#	One case of bench/textlong_nowrap_cost.sh: an unwrapped text of about
#	CHARS characters of KIND (ascii, shaped, tabs, rtl, elided, image), as
#	one line (LAYOUT long) or in lines of 80 (short), typed into KEYS
#	times at PLACE (start, middle, end, or linestart: each key at the
#	first character of a line), each key an insert, a tag added to it,
#	`see insert` and `update`. The keys counted lie between two calls of
#	`bell`, so that callgrind dumps their counts apart.
#	    nelm bench/textlong_nowrap_case.tcl KIND LAYOUT PLACE KEYS CHARS

lassign $argv kind layout place keys chars
set units [dict create \
    ascii "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    shaped "abc \u00e9 \u4e2d \U1f600 " \
    tabs "abcd\tefgh match\tijkl mnop qrst uvwx yzab cdef ghij " \
    rtl "abc \u05e9\u05dc\u05d5\u05dd def \u0645\u0631\u062d\u0628\u0627 ghi " \
    elided "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    image "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "]
set unit [dict get $units $kind]
set text [string range [string repeat $unit [expr {$chars / [string length $unit] + 1}]] 0 $chars-1]
if {$layout eq "short"} {
    set lines {}
    for {set i 0} {$i < [string length $text]} {incr i 80} {
	lappend lines [string range $text $i [expr {$i + 79}]]
    }
    set text [join $lines \n]
}
# No blinking cursor: nothing but the keys runs between the two bells.
text .t -font {Courier 10} -width 80 -height 30 -wrap none -insertofftime 0
.t tag configure typed -foreground #0000c0
.t tag configure hidden -elide 1
.t insert 1.0 $text
pack .t
if {$kind eq "elided"} {
    foreach c {20 45 70} {.t tag add hidden 1.$c 1.[expr {$c + 4}]}
} elseif {$kind eq "image"} {
    image create photo dot -width 8 -height 8
    .t image create 1.50 -image dot
}
set middleLine [expr {[.t count -lines 1.0 end] / 2}]
set where [dict create \
    start {1.10 1.10} \
    middle [list 1.[expr {$chars / 2}] $middleLine.40] \
    end {{1.0 lineend} {end - 1 char}} \
    linestart [list 1.0 $middleLine.0]]
set index [lindex [dict get $where $place] [expr {$layout eq "long" ? 0 : 1}]]
.t mark set insert $index
.t see insert
update
# The line heights measured, so that no measuring in the background is counted.
.t sync
proc key {} {
    .t insert insert x
    .t tag add typed {insert - 1 char} insert
    if {$::place eq "linestart"} {
	.t mark set insert {insert linestart}
    }
    .t see insert
    update
}
# Two keys not counted: the view settles where it types.
key
key
.t sync
update
bell
for {set i 0} {$i < $keys} {incr i} {
    key
}
bell
exit
