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
if {$case in {exact regexp count findnext findprev}} {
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
    nextrange {
	for {set k 0} {$k < 20} {incr k} {
	    set i [lindex [set r [.t tag nextrange t $i]] 1]
	}
    }
    prevrange {
	for {set k 0} {$k < 20} {incr k} {
	    set i [lindex [set r [.t tag prevrange t $i]] 0]
	}
    }
    findnext {
	for {set k 0} {$k < 20} {incr k} {
	    set i [.t search match "$i + 1c" end]
	}
    }
    findprev {
	for {set k 0} {$k < 20} {incr k} {
	    set i [.t search -backwards match "$i - 1c" 1.0]
	}
    }
} $case]
# The stepping cases (20 steps from the middle of the line) take their
# first step in both runs, so that reading the start index is not counted.
set i [.t index 1.[expr {$size / 2}]]
switch $case {
    nextrange - prevrange {set i [lindex [.t tag $case t $i] [expr {$case eq "prevrange" ? 0 : 1}]]}
    findnext {set i [.t search match $i end]}
    findprev {set i [.t search -backwards match $i 1.0]}
}
# The regular expression is compiled (and kept) in both runs.
text .pre
.pre search -regexp {m\w+h} 1.0
if {$run} {
    eval $script
}
exit
