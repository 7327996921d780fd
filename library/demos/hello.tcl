# hello.tcl --
#
#	A first look at Zq: the main window appears on the display, the demo
#	reports what it runs on, and it ends after a few seconds (set
#	ZQ_DEMO_SECONDS to change how long).

puts "Zq [package require Zq] on display $env(DISPLAY)"
puts "application name: [file tail $argv0], script library: $zq_library"
set seconds [expr {[info exists env(ZQ_DEMO_SECONDS)] ? $env(ZQ_DEMO_SECONDS) : 5}]
after [expr {int($seconds * 1000)}] {exit 0}
