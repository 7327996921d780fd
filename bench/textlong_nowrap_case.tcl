# textlong_nowrap_case.tcl --
#
#	One case of bench/textlong_nowrap_cost.sh: an unwrapped text of about
#	CHARS characters of KIND (ascii, shaped, tabs, rtl, elided, image,
#	window, plain), as one line (LAYOUT long) or in lines of 80 (short), typed
#	into KEYS times at PLACE (start, middle, end, or linestart: each key at
#	the first character of a line), each key an insert, a tag added to it
#	(but in the plain kind), `see insert` and `update`, the pointer over the
#	middle of the text. The keys counted lie between two calls of `bell`,
#	so that callgrind dumps their counts apart.
#	    nelm bench/textlong_nowrap_case.tcl KIND LAYOUT PLACE KEYS CHARS

lassign $argv kind layout place keys chars
source [file join [file dirname [info script]] textlong_nowrap_texts.tcl]
set text [repeated [dict get $units $kind] $chars]
if {$layout eq "short"} {
    set text [shortLines $text]
}
# No blinking cursor: nothing but the keys runs between the two bells.
makeText .t $text $kind -insertofftime 0
pack .t
set index [lindex [dict get [typingPlaces .t $chars] $place] [expr {$layout eq "long" ? 0 : 1}]]
.t mark set insert $index
.t see insert
update
pointerOver .t
# The line heights measured, so that no measuring in the background is counted.
.t sync
proc key {} {
    typeKey .t $::place $::kind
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
