# entry_paste.tcl --
#
#	Benchmark of pasting a long text into a classic entry, run with
#	    tests/with-display.sh build/bin/nelm bench/entry_paste.tcl [ROUNDS]
#	Times <<Paste>> of a clipboard text of 300, 3,000 and 30,000 characters
#	(mixed scripts) into an empty mapped entry 20 characters wide, until
#	it is drawn, and prints the medians and the cost per character: the
#	view follows the cursor in a few trial layouts, so the cost per
#	character should stay about the same as the text grows.

set rounds [expr {$argc > 0 ? [lindex $argv 0] : 5}]
source [file join [file dirname [info script]] timing.tcl]

entry .e -width 20
pack .e
update
set unit "caf\u00e9 \u4e16\u754c \u2713 "
foreach chars {300 3000 30000} {
    set text [string range [string repeat $unit [expr {$chars / [string length $unit] + 1}]] \
	0 [expr {$chars - 1}]]
    clipboard clear
    clipboard append -- $text
    set times {}
    for {set i 0} {$i < $rounds} {incr i} {
	.e delete 0 end
	update
	lappend times [ms {
	    event generate .e <<Paste>>
	    update
	}]
    }
    set m [median $times]
    puts [format "%6d characters: %8.1f ms, %6.3f ms per 100 characters" $chars $m \
	[expr {$m * 100.0 / $chars}]]
}
exit
