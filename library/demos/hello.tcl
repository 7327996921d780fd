# hello.tcl --
#
#	A first look at Zq: a window with labelled frames arranged by the
#	geometry managers. The demo reports what it runs on and ends after a
#	few seconds (set ZQ_DEMO_SECONDS to change how long).

puts "Zq [package require Zq] on display $env(DISPLAY)"
puts "application name: [winfo name .], script library: $zq_library"

wm title . "Hello from Zq"
labelframe .top -text "Pack" -padx 8 -pady 8
foreach {name colour} {a #c0392b b #27ae60 c #2980b9} {
    frame .top.$name -width 60 -height 40 -background $colour
    pack .top.$name -side left -padx 4
}
labelframe .grid -text "Grid" -padx 8 -pady 8
for {set row 0} {$row < 2} {incr row} {
    for {set col 0} {$col < 4} {incr col} {
	frame .grid.f$row$col -width 30 -height 30 -relief raised -borderwidth 2 \
	    -background [expr {($row + $col) % 2 ? "#f1c40f" : "#8e44ad"}]
	grid .grid.f$row$col -row $row -column $col -padx 2 -pady 2
    }
}
pack .top .grid -side top -fill x -padx 10 -pady 6

set seconds [expr {[info exists env(ZQ_DEMO_SECONDS)] ? $env(ZQ_DEMO_SECONDS) : 5}]
after [expr {int($seconds * 1000)}] {exit 0}
