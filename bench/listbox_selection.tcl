# listbox_selection.tcl --
#
#	Times `selection get` of a listbox whose items are all selected, at
#	10^4, 10^5 and 10^6 items, against joining the same items with `join`
#	in the same run. Run:
#	tests/with-display.sh build/bin/nelm bench/listbox_selection.tcl [RUNS] [SIZES]

set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]
set sizes [expr {$argc > 1 ? [lindex $argv 1] : {10000 100000 1000000}}]

source [file join [file dirname [info script]] timing.tcl]

foreach n $sizes {
    destroy .l
    set items {}
    for {set i 0} {$i < $n} {incr i} {
	lappend items "item number $i"
    }
    listbox .l -listvariable items -exportselection 1
    .l selection set 0 end
    set got {}
    set ref {}
    for {set r 0} {$r < $runs} {incr r} {
	lappend got [ms {set text [selection get]}]
	lappend ref [ms {set joined [join $items \n]}]
	if {$text ne $joined} {
	    puts stderr "selection text differs from the joined items at $n items"
	    exit 1
	}
    }
    puts [format "%8d items (%5.1f MB): selection get %9.2f ms, join %8.2f ms (medians of %d)" \
	$n [expr {[string length $joined] / 1e6}] [median $got] [median $ref] $runs]
}
exit 0
