# textwrap_typing.tcl --
#
#	Times a keystroke in one long logical line shown with -wrap char:
#	insert one character near the start and near the middle, then `sync`
#	(every line height measured again). Prints the median per keystroke at
#	each size and the ratio of the largest size to the one before it.
#	With SCROLLBAR 1 the text reports its view to a scrollbar while it is
#	measured again.
#	    tests/with-display.sh build/bin/nelm bench/textwrap_typing.tcl ?RUNS? ?SIZES? ?FONT? ?WRAP? ?SCROLLBAR?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv runs sizes font wrap scrollbar
if {$runs eq ""} {set runs 9}
if {$sizes eq ""} {set sizes {10000 100000 1000000}}
if {$font eq ""} {set font {Courier 10}}
if {$wrap eq ""} {set wrap char}
if {$scrollbar eq ""} {set scrollbar 0}

# One line of about $size bytes: words of ten bytes.
proc longLine {size} {
    set unit "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "
    string range [string repeat $unit [expr {$size / [string length $unit] + 1}]] 0 $size-1
}

set results {}
foreach size $sizes {
    destroy .t .s
    text .t -font $font -width 80 -height 30 -wrap $wrap
    if {$scrollbar} {
	scrollbar .s -command {.t yview}
	.t configure -yscrollcommand {.s set}
	pack .s -side right -fill y
    }
    pack .t
    .t insert 1.0 [longLine $size]
    update
    .t sync
    foreach {place byte} [list start 10 middle [expr {$size / 2}]] {
	.t mark set insert 1.$byte
	.t see insert
	update
	set times {}
	for {set i 0} {$i < $runs} {incr i} {
	    lappend times [ms {
		.t insert insert x
		update
		.t sync
	    }]
	}
	dict set results $place $size [median $times]
    }
}
puts [format "%-22s %s %10s" "keystroke + sync" \
    [join [lmap size $sizes {format %12s ${size}B}]] last/prev]
dict for {place bySize} $results {
    set row [lmap size $sizes {format %12s [format %.3fms [dict get $bySize $size]]}]
    set big [dict get $bySize [lindex $sizes end]]
    set prev [dict get $bySize [lindex $sizes end-1]]
    puts [format "%-22s %s %10.1f" "$wrap, near the $place" [join $row] [expr {$big / $prev}]]
}
exit
