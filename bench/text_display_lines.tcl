# text_display_lines.tcl --
#
#	Times finding display lines in a narrow wrapped text (-width 1, a
#	character or two per display line) whose long line of CHARS
#	characters (100,000 by default) is joined by an elided newline to a
#	short line after it, the text's last newline elided too, against the
#	same characters in lines of 80, the last of them joined the same way,
#	in one run:
#	`display linestart`, `+ 3 display lines` and `- 3 display lines` of an
#	index in the short line after the long one, and `+ 5 display lines`
#	from the end. Each index is a value of its own (a parsed index is kept
#	in its value). It prints the median of RUNS calls (21 by default) of
#	each in both texts and the median of the paired ratios long / short:
#	the display lines are found from where the widget remembers they
#	start, so the ratio stays near 1 however long the line.
#	    tests/with-display.sh build/bin/nelm bench/text_display_lines.tcl ?CHARS? ?RUNS?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv chars runs
if {$chars eq ""} {set chars 100000}
if {$runs eq ""} {set runs 21}

# The characters in lines of `per`, then a short line joined to the last of
# them by an elided newline; the text's last newline is elided too.
proc makeText {w per} {
    global chars
    text $w -wrap char -width 1 -height 20 -font {Courier 12}
    pack $w -side left
    set line [string repeat "abc def " [expr {$per / 8}]]\n
    $w insert 1.0 "[string repeat $line [expr {$chars / $per}]]short line"
    $w tag configure hide -elide 1
    $w tag add hide "end - 2 lines lineend" "end - 1 lines linestart" "end - 1 lines lineend" end
    $w see end
    update
    $w sync
}
makeText .long $chars
makeText .short 80
set target "[expr {[lindex [split [.long index end] .] 0] - 1}].5"
set shortTarget "[expr {[lindex [split [.short index end] .] 0] - 1}].5"

foreach {name form} {
    linestart {%s display linestart}
    forward {%s + 3 display lines}
    backward {%s - 3 display lines}
    pastEnd {end + 5 display lines}
} {
    set longTimes {}
    set shortTimes {}
    set ratios {}
    for {set r 0} {$r < $runs} {incr r} {
	set l [ms {.long index [format $form $target]}]
	set s [ms {.short index [format $form $shortTarget]}]
	lappend longTimes $l
	lappend shortTimes $s
	lappend ratios [expr {$l / max($s, 0.001)}]
    }
    puts [format "%-9s %d chars: long %.3f ms, short %.3f ms, ratio %.2f" $name $chars \
	[median $longTimes] [median $shortTimes] [median $ratios]]
}
exit
