# zqs_theme_switch.tcl --
#
#	A theme switch with live themed buttons against reconfiguring the same
#	number of classic buttons, run with
#	    tests/with-display.sh build/bin/nelm bench/zqs_theme_switch.tcl [COUNT] [ROUNDS]
#	(COUNT buttons of each kind, 1000 by default, all mapped). A themed round
#	switches between "default" and "clam" (every button rebuilds its layout,
#	asks for its new size and redraws); a classic round gives every classic
#	button the other set of colours and paddings. Each round is timed until
#	the X server has carried out the drawing. Rounds alternate the two
#	kinds; the medians and their ratio are printed.

set count [expr {$argc > 0 ? [lindex $argv 0] : 1000}]
set rounds [expr {$argc > 1 ? [lindex $argv 1] : 11}]
set columns 25

source [file join [file dirname [info script]] timing.tcl]

# Waits for idle work and then for a reply from the server, which comes only
# after every request before it has been carried out.
proc settle {} {
    update
    winfo pointerxy .
}

proc fillWindow {top create} {
    toplevel $top
    for {set i 0} {$i < $::count} {incr i} {
	{*}$create $top.b$i -text "Button $i"
	grid $top.b$i -row [expr {$i / $::columns}] -column [expr {$i % $::columns}]
    }
}

wm withdraw .
fillWindow .themed zqs::button
fillWindow .classic button
settle

set classicLooks {
    {-background #d9d9d9 -activebackground #ececec -highlightbackground #d9d9d9 -padx 3m -pady 1m}
    {-background #dcdad5 -activebackground #eeebe7 -highlightbackground #dcdad5 -padx 4m -pady 2m}
}
set themes {clam default}
set themedTimes {}
set classicTimes {}
for {set round 0} {$round < $rounds} {incr round} {
    set which [expr {$round % 2}]
    set start [clock microseconds]
    zqs::style theme use [lindex $themes $which]
    settle
    lappend themedTimes [expr {[clock microseconds] - $start}]

    set look [lindex $classicLooks [expr {1 - $which}]]
    set start [clock microseconds]
    for {set i 0} {$i < $count} {incr i} {
	.classic.b$i configure {*}$look
    }
    settle
    lappend classicTimes [expr {[clock microseconds] - $start}]
}

set themed [median $themedTimes]
set classic [median $classicTimes]
puts [format "%d buttons, %d rounds (medians):" $count $rounds]
puts [format "  theme switch, themed buttons:     %8.1f ms" [expr {$themed / 1000.0}]]
puts [format "  reconfigure, classic buttons:     %8.1f ms" [expr {$classic / 1000.0}]]
puts [format "  ratio themed / classic:           %8.2f" [expr {double($themed) / $classic}]]
exit
