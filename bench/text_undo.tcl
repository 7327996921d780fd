# text_undo.tcl --
#
#	Undo and redo of one large step of a text widget against the edits
#	that made it: typing 1,000 to 16,000 characters into one line (one
#	insertion each, which join one step), and a replace-all of one word
#	over a text of 50,000 lines (a replacement each, from the last match
#	to the first, one step together). Each round times the edits, the
#	undo and the redo, each with the redisplay it leaves; the figures are
#	medians of the rounds, the ratios medians of each round's undo / edits
#	and redo / edits, which stay within a few times at every size when
#	undo and redo cost what the edits cost. Run with
#	    tests/with-display.sh build/bin/nelm bench/text_undo.tcl \
#		?ROUNDS? ?TYPING-SIZES? ?REPLACE-LINES?

source [file join [file dirname [info script]] timing.tcl]

set rounds [expr {[llength $argv] > 0 ? [lindex $argv 0] : 5}]
set typingSizes [expr {[llength $argv] > 1 ? [lindex $argv 1] : {1000 2000 4000 8000 16000}}]
set replaceLines [expr {[llength $argv] > 2 ? [lindex $argv 2] : {50000}}]

proc fresh {} {
    destroy .t
    text .t -undo 1 -width 80 -height 30
    pack .t
    update
}

# A text of the given lines of eight words each; "the" is about one word
# in seventeen (some 23,000 matches in 50,000 lines) and no other word
# holds it.
proc wordsText {lines} {
    set words {the cat dog sun map key box cup pen ink oak elm fig yak owl bee ant}
    expr {srand(61)}
    set text {}
    for {set i 0} {$i < $lines} {incr i} {
	set line {}
	for {set j 0} {$j < 8} {incr j} {
	    lappend line [lindex $words [expr {int(rand() * 17)}]]
	}
	append text [join $line] \n
    }
    return $text
}

proc typeChars {count} {
    for {set i 0} {$i < $count} {incr i} {
	.t insert insert X
    }
}

proc replaceAll {matches} {
    foreach m [lreverse $matches] {
	.t replace $m "$m + 3c" THE
    }
}

# Times the step's edits, its undo and its redo, each with an update.
proc timeStep {editScript} {
    .t edit reset
    set edit [ms {uplevel #0 $editScript; update}]
    set undo [ms {.t edit undo; update}]
    set redo [ms {.t edit redo; update}]
    list $edit $undo $redo
}

proc typingRound {count} {
    fresh
    .t insert end "x\n"
    .t mark set insert 1.1
    timeStep [list typeChars $count]
}

proc replaceRound {text} {
    fresh
    .t insert end $text
    set matches [.t search -all -- the 1.0 end]
    update
    list {*}[timeStep [list replaceAll $matches]] [llength $matches]
}

proc report {what size times} {
    foreach k {0 1 2} {
	set m($k) [median [lmap t $times {lindex $t $k}]]
    }
    set undoRatio [median [lmap t $times {expr {[lindex $t 1] / [lindex $t 0]}}]]
    set redoRatio [median [lmap t $times {expr {[lindex $t 2] / [lindex $t 0]}}]]
    puts [format "%-28s %9.1f %9.1f %9.1f %8.2f %8.2f" "$what $size" \
	$m(0) $m(1) $m(2) $undoRatio $redoRatio]
}

puts [format "%-28s %9s %9s %9s %8s %8s" "step (medians of $rounds)" \
    "edits ms" "undo ms" "redo ms" undo/ed redo/ed]
foreach size $typingSizes {
    set times {}
    for {set r 0} {$r < $rounds} {incr r} {
	lappend times [typingRound $size]
    }
    report "typing, characters" $size $times
}
foreach lines $replaceLines {
    set text [wordsText $lines]
    set times {}
    for {set r 0} {$r < $rounds} {incr r} {
	lappend times [replaceRound $text]
    }
    report "replace-all ([lindex $times 0 3]), lines" $lines $times
}
exit
