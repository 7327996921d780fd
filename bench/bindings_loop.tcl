# bindings_loop.tcl --
#
#	One loop of bench/bindings.tcl, run once for instruction counts (see
#	bindings_cost.sh): "dispatch" generates the virtual event bound to the
#	script, "direct" calls the script.
#	    nelm bench/bindings_loop.tcl dispatch|direct COUNT

lassign $argv mode count
set ::hits 0
proc bumped {} {incr ::hits}
bind . <<Bench>> bumped
update
proc dispatchLoop {count} {
    for {set i 0} {$i < $count} {incr i} {event generate . <<Bench>>}
}
proc directLoop {count} {
    for {set i 0} {$i < $count} {incr i} {bumped}
}
${mode}Loop $count
if {$::hits != $count} {
    puts stderr "only $::hits of $count calls reached the script"
    exit 1
}
exit 0
