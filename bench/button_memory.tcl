# button_memory.tcl --
#
#	Resident memory per unmapped button: creates COUNT buttons that are
#	never managed (so never mapped) and prints the growth of the
#	process's resident size divided by COUNT.
#	    nelm bench/button_memory.tcl ?COUNT?

source [file join [file dirname [info script]] timing.tcl]

set count [expr {$argc > 0 ? [lindex $argv 0] : 20000}]

# One button first, so that fonts, colours and GCs shared by all exist.
button .warm -text Hello
update
set before [resident]
for {set i 0} {$i < $count} {incr i} {
    button .b$i -text "Button $i"
}
set after [resident]
puts [format "resident per unmapped button (%d buttons): %.0f bytes" \
    $count [expr {double($after - $before) / $count}]]
exit 0
