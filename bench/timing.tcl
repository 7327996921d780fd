# timing.tcl --
#
#	Timing helpers the benchmark scripts share: the median of a list of
#	times and the wall time of a script in milliseconds.

# The middle value of a list of numbers (the upper one of the two middle
# values when the count is even).
proc median {values} {
    lindex [lsort -real $values] [expr {[llength $values] / 2}]
}

# Runs script in the caller's frame; returns its wall time in milliseconds.
proc ms {script} {
    set start [clock microseconds]
    uplevel 1 $script
    expr {([clock microseconds] - $start) / 1000.0}
}
