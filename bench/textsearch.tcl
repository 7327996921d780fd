# textsearch.tcl --
#
#	Text search, dump and undo benchmark: searches over a text of many
#	lines (exact, regular expression, backwards, everywhere), dumping the
#	whole text, and recording and undoing many edit steps. Run with
#	    tests/with-display.sh build/bin/nelm bench/textsearch.tcl ?LINES?

set lines [expr {[llength $argv] ? [lindex $argv 0] : 100000}]

proc best {script {runs 3}} {
    set best {}
    for {set i 0} {$i < $runs} {incr i} {
	set us [lindex [time {uplevel 1 $script}] 0]
	if {$best eq {} || $us < $best} {set best $us}
    }
    return $best
}

proc report {what us} {
    puts [format "%-46s %10.1f ms" $what [expr {$us / 1000.0}]]
}

text .t
for {set i 0} {$i < $lines} {incr i} {
    append content "line $i of the text, with a few words in it\n"
}
.t insert 1.0 $content
.t tag add hidden 100.0 200.0
.t tag configure hidden -elide 1
puts "$lines lines, [string length $content] characters"

report "exact, no match (whole text once)" [best {.t search nothere 1.0}]
report "exact -nocase, no match" [best {.t search -nocase NOTHERE 1.0}]
report "regexp, no match" [best {.t search -regexp {nothere\d} 1.0}]
report "exact -all (one match per line)" [best {.t search -all words 1.0 end}]
report "regexp -all -count" [best {.t search -all -count n -regexp {w\w+s} 1.0 end}]
report "exact -backwards -all" [best {.t search -backwards -all text end}]
report "regexp -backwards -all" [best {.t search -backwards -all -regexp {t\w+t} end}]
report "dump 1.0 end" [best {.t dump 1.0 end}]
report "dump -command (1,000 lines)" [best {.t dump -command {set x} 1.0 1001.0}]

destroy .t
text .t -undo 1 -autoseparators 1
set steps [expr {$lines / 10}]
report "$steps edits recorded (insert, delete)" [lindex [time {
    for {set i 0} {$i < $steps} {incr i} {
	.t insert end "w$i\n"
	.t delete end-3c
    }
}] 0]
report "$steps undos" [lindex [time {
    for {set i 0} {$i < $steps} {incr i} { .t edit undo }
}] 0]
report "$steps redos" [lindex [time {
    for {set i 0} {$i < $steps} {incr i} { .t edit redo }
}] 0]
# Script loops stepping along one 1 MB line from its middle (every other
# 100 characters tagged t): 200 steps of find-next forwards and backwards
# and of tag nextrange and prevrange walks.
text .long
.long insert 1.0 [string repeat "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " 20000]
for {set i 0} {$i < 1000000} {incr i 200} {
    .long tag add t 1.$i 1.[expr {$i + 100}]
}
report "1 MB line: 200 find-next steps" [best {
    set i 1.500000
    for {set k 0} {$k < 200} {incr k} {set i [.long search match "$i + 1c" end]}
}]
report "1 MB line: 200 find-previous steps" [best {
    set i 1.500000
    for {set k 0} {$k < 200} {incr k} {set i [.long search -backwards match $i 1.0]}
}]
report "1 MB line: 200 tag nextrange steps" [best {
    set i 1.500000
    for {set k 0} {$k < 200} {incr k} {set i [lindex [.long tag nextrange t $i] 1]}
}]
report "1 MB line: 200 tag prevrange steps" [best {
    set i 1.500000
    for {set k 0} {$k < 200} {incr k} {set i [lindex [.long tag prevrange t $i] 0]}
}]
exit
