# zqs_style.tcl --
#
#	Benchmarks of the themed set's engine, run with
#	    tests/with-display.sh build/bin/nelm bench/zqs_style.tcl [ROUNDS]
#	(the test extension of a build with tests is loaded from
#	build/tests/libzqtest.so, or $env(ZQ_TEST_EXT)):
#	- nanoseconds per style option lookup for a widget value, a state map
#	  hit three styles up, and a default at the root style;
#	- microseconds per draw of a layout of 10 image elements into a pixmap,
#	  with the draw cache warm against emptied before every draw (cold).
#	Rounds alternate the cases; medians are reported.

set rounds [expr {$argc > 0 ? [lindex $argv 0] : 9}]
set ext [expr {[info exists env(ZQ_TEST_EXT)] ? $env(ZQ_TEST_EXT)
    : [file join [file dirname [info script]] .. build tests libzqtest.so]}]
load $ext Zqtest

source [file join [file dirname [info script]] timing.tcl]

# --- option lookups ----------------------------------------------------------
zqs::style theme create bench
zqs::style theme use bench
zqtest::zqs element background -mode track -opaque 1 -color #ffffff
zqs::style configure . -fill #123456
zqs::style map A.B.C -state {active x}
zqs::style layout A.B.C {background}
frame .f -width 400 -height 40
pack .f
update
zqtest::zqs layout .f A.B.C -color #654321

set cases {
    {widget value} -color {} 
    {state map hit} -state active
    {root default} -fill {}
}
foreach {name option state} $cases {
    set times($name) {}
}
for {set r 0} {$r < $rounds} {incr r} {
    foreach {name option state} $cases {
	lappend times($name) [zqtest::zqs bench query .f $option $state 1000000]
    }
}
foreach {name option state} $cases {
    puts [format "lookup, %-13s %7.1f ns" $name [median $times($name)]]
}

# --- cached drawing --------------------------------------------------------------
image create photo tile -width 10 -height 10
tile put #4a6984 -to 0 0 10 10
tile put #ffffff -to 3 3 7 7
set spec {}
for {set i 0} {$i < 10} {incr i} {
    zqs::style element create tile$i image tile -border 3 -width 40 -height 40
    lappend spec tile$i -side left
}
zqs::style layout Ten $spec
zqtest::zqs layout .f Ten

set warm {}
set cold {}
for {set r 0} {$r < $rounds} {incr r} {
    lappend warm [zqtest::zqs bench draw .f 200 warm]
    lappend cold [zqtest::zqs bench draw .f 200 cold]
}
set w [median $warm]
set c [median $cold]
puts [format "draw 10 elements, cache warm %8.1f us" $w]
puts [format "draw 10 elements, cache cold %8.1f us" $c]
puts [format "cold / warm %.1f" [expr {$c / $w}]]
exit 0
