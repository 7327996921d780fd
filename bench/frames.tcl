# frames.tcl --
#
#	Frame benchmark, run inside nelm on a display of its own:
#	    tests/with-display.sh build/bin/nelm bench/frames.tcl ?COUNT?
#	creates COUNT frames (10,000 by default) whose options come from the
#	option database, configures each once, deletes them, and measures cget
#	and configure of one option on a hot loop.

set count [expr {[llength $argv] ? [lindex $argv 0] : 10000}]
update

option add *Frame.background #abcdef
option add *Frame.relief ridge
option add *Frame.borderWidth 2
option add *Frame.highlightThickness 1

proc rate {n us} {
    expr {$us > 0 ? round($n * 1e6 / $us) : 0}
}

frame .p
set t0 [clock microseconds]
for {set i 0} {$i < $count} {incr i} {
    frame .p.f$i -width 10 -height 10
}
set t1 [clock microseconds]
for {set i 0} {$i < $count} {incr i} {
    .p.f$i configure -bg red -relief sunken -padx 2
}
set t2 [clock microseconds]
if {[.p.f0 cget -relief] ne "sunken" || [.p.f1 cget -borderwidth] ne "2"} {
    error "database options did not reach the frames"
}
for {set i 0} {$i < $count} {incr i} {
    rename .p.f$i {}
}
set t3 [clock microseconds]
puts [format "frames: %d created/s, %d configured/s (3 options), %d deleted/s (%d frames)" \
    [rate $count [expr {$t1 - $t0}]] [rate $count [expr {$t2 - $t1}]] \
    [rate $count [expr {$t3 - $t2}]] $count]

frame .hot
set loops 200000
set us [lindex [time {.hot cget -background} $loops] 0]
puts [format "cget -background: %.3f us/call (%d calls/s)" $us [expr {round(1e6 / $us)}]]
set us [lindex [time {.hot configure -background red; .hot configure -background blue} \
    [expr {$loops / 2}]] 0]
puts [format "configure -background: %.3f us/call (%d calls/s)" [expr {$us / 2}] \
    [expr {round(2e6 / $us)}]]
# With both colours held elsewhere the borders stay cached between calls.
frame .keepRed -bg red
frame .keepBlue -bg blue
set us [lindex [time {.hot configure -background red; .hot configure -background blue} \
    [expr {$loops / 2}]] 0]
puts [format "configure -background, colours held: %.3f us/call (%d calls/s)" \
    [expr {$us / 2}] [expr {round(2e6 / $us)}]]
set us [lindex [time {.hot configure -width 10; .hot configure -width 20} \
    [expr {$loops / 2}]] 0]
puts [format "configure -width: %.3f us/call (%d calls/s)" [expr {$us / 2}] \
    [expr {round(2e6 / $us)}]]
exit
