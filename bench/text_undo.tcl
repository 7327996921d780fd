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
#	undo and redo cost what the edits cost. Then the same for one long
#	line: 200 words replaced (from the last to the first) in a line of
#	UNSHOWN-CHARS characters of a text that was never shown (-wrap char,
#	a notebook page not opened yet), and 2,000 in a line of SHOWN-CHARS
#	characters of a shown text (-wrap none). Run with
#	    tests/with-display.sh build/bin/nelm bench/text_undo.tcl \
#		?ROUNDS? ?TYPING-SIZES? ?REPLACE-LINES? ?UNSHOWN-CHARS? \
#		?SHOWN-CHARS?

source [file join [file dirname [info script]] timing.tcl]

set rounds [expr {[llength $argv] > 0 ? [lindex $argv 0] : 5}]
set typingSizes [expr {[llength $argv] > 1 ? [lindex $argv 1] : {1000 2000 4000 8000 16000}}]
set replaceLines [expr {[llength $argv] > 2 ? [lindex $argv 2] : {50000}}]
set unshownChars [expr {[llength $argv] > 3 ? [lindex $argv 3] : {50000 200000}}]
set shownChars [expr {[llength $argv] > 4 ? [lindex $argv 4] : {200000 1770000}}]

# The text widget the step works on.
set w .t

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

# One line of about the given number of characters, of the same words.
proc wordsLine {chars} {
    set words {the cat dog sun map key box cup pen ink oak elm fig yak owl bee ant}
    expr {srand(62)}
    set line {}
    while {[string length $line] < $chars} {
	append line [lindex $words [expr {int(rand() * 17)}]] " "
    }
    return $line
}

proc typeChars {count} {
    for {set i 0} {$i < $count} {incr i} {
	.t insert insert X
    }
}

proc replaceAll {matches} {
    foreach m [lreverse $matches] {
	$::w replace $m "$m + 3c" THE
    }
}

# Times the step's edits, its undo and its redo, each with an update.
proc timeStep {editScript} {
    $::w edit reset
    set edit [ms {uplevel #0 $editScript; update}]
    set undo [ms {$::w edit undo; update}]
    set redo [ms {$::w edit redo; update}]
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

# A long line in a text never shown (a page of a notebook not opened yet,
# wrapping by character) or in a shown one (not wrapping): the first
# matches of "cat" replaced from the last to the first, one step.
proc longLineRound {line shown matches} {
    destroy .t .nb
    if {$shown} {
	set ::w [text .t -undo 1 -width 80 -height 30 -wrap none]
	pack .t
    } else {
	frame .nb
	set ::w [text .nb.t -undo 1 -wrap char]
    }
    $::w insert end $line
    update
    set found [lrange [$::w search -all -- cat 1.0 end] 0 [expr {$matches - 1}]]
    set times [timeStep [list replaceAll $found]]
    set ::w .t
    return $times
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
foreach {what shown matches sizes} [list unshown 0 200 $unshownChars shown 1 2000 $shownChars] {
    foreach chars $sizes {
	set line [wordsLine $chars]
	set times {}
	for {set r 0} {$r < $rounds} {incr r} {
	    lappend times [longLineRound $line $shown $matches]
	}
	report "$what $matches in, chars" $chars $times
    }
}
exit
