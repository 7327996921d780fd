# textlong_case.tcl --
#
#	One long-line case of bench/textlong_cost.sh, run once on a line of
#	SIZE bytes (the line of bench/textlong.tcl); with RUN 0 only the text
#	is set up, so that the difference of two counted runs is the case.
#	    nelm bench/textlong_case.tcl SIZE CASE RUN

lassign $argv size case run
set unit "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "
set line [string range [string repeat $unit [expr {$size / [string length $unit] + 1}]] 0 $size-1]
text .t
if {$case in {exact regexp count}} {
    .t insert 1.0 $line
} else {
    # Every other 100-byte stretch tagged t: size/100 toggles. The
    # stretches go in from the last, each at 1.0.
    for {set i [expr {(($size - 1) / 100) * 100}]} {$i >= 0} {incr i -100} {
	.t insert 1.0 [string range $line $i [expr {$i + 99}]] \
	    [expr {($i / 100) % 2 ? {} : "t"}]
    }
    .t tag configure t -elide [expr {$case eq "elided"}]
}
set script [dict get {
    exact {.t search -all match 1.0 end}
    regexp {.t search -all -regexp {m\w+h} 1.0 end}
    count {.t search -all -count n -regexp {m\w+h} 1.0 end}
    elided {.t search -all -count n match 1.0 end}
    remove {.t tag remove t 1.0 end}
    ranges {.t tag ranges t}
    dump {.t dump -all 1.0 end}
} $case]
# The regular expression is compiled (and kept) in both runs.
text .pre
.pre search -regexp {m\w+h} 1.0
if {$run} {
    eval $script
}
exit
