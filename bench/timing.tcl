# timing.tcl --
#
#	Timing helpers the benchmark scripts share: the median of a list of
#	times, the wall time of a script in milliseconds, the CPU time of
#	the calling thread, the process's resident size and the redraws of a
#	themed widget.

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

# The CPU time the calling thread has run, in microseconds (from
# /proc/self/schedstat: it leaves out the X server's work and the waits
# of a loaded machine). The kernel brings it up to date at each tick, so
# only spans of many milliseconds are measured well.
proc cpuMicroseconds {} {
    set f [open /proc/self/schedstat]
    set ns [lindex [read $f] 0]
    close $f
    expr {$ns / 1000.0}
}

# The process's resident size in bytes.
proc resident {} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp {VmRSS:\s+(\d+) kB} $status -> kb
    expr {$kb * 1024}
}

# The wall times in milliseconds of `runs` redraws of the themed widget w,
# each after a change of its active state, the X server's drawing included
# (each ends with a round trip, whose reply waits until the server drew).
proc themedRedrawTimes {w runs} {
    set times {}
    for {set r 0} {$r < $runs} {incr r} {
	lappend times [ms {
	    $w state [expr {$r % 2 ? "!active" : "active"}]
	    update idletasks
	    winfo pointerxy .
	}]
    }
    return $times
}
