# dispatch.tcl --
#
#	Run by bench/dispatch.sh inside nelm: the cost of moving X events
#	from the server through dispatch to a C handler, and the memory and
#	time per window record for many child windows.

load [lindex $argv 0] Zqtest
set burst [lindex $argv 1]
set windows [lindex $argv 2]

zqtest::win create .target
zqtest::win op .target map
zqtest::sync
update

foreach type {Expose ClientMessage} {
    zqtest::benchDispatch .target $type 1000
    set best {}
    for {set run 0} {$run < 5} {incr run} {
	set us [zqtest::benchDispatch .target $type $burst]
	if {$best eq {} || $us < $best} {set best $us}
    }
    puts [format "%-13s %8d events in %8d us: %10.0f events/s (best of 5)" \
	$type $burst $best [expr {$burst * 1e6 / $best}]]
}

zqtest::win create .many
set d [zqtest::benchWindows .many $windows]
puts [format "window record: %d bytes; resident per window (%d children): %d bytes" \
    [dict get $d recordBytes] $windows [dict get $d residentBytesPerWindow]]
puts [format "create %d ns, destroy %d ns per window" \
    [dict get $d createNsPerWindow] [dict get $d destroyNsPerWindow]]
exit 0
