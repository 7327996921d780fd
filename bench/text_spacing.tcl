# text_spacing.tcl --
#
#	Times scrolling through lines whose tag gives them SPACING pixels of
#	space above and below (-spacing1 and -spacing3, 32767 by default)
#	against scrolling through lines of ordinary spacing, in the same run:
#	two texts of WIDTH x HEIGHT pixels side by side (1000 x 1000 by
#	default), both with a background on every line, are scrolled in turn
#	by half their height with `yview scroll` and `update`, STEPS times (21
#	by default). It prints the median time of a step in each and the
#	median of the paired ratios spaced / ordinary: drawing a line costs
#	what shows of it, so the ratio stays near 1 however tall the lines.
#	    tests/with-display.sh build/bin/nelm bench/text_spacing.tcl ?STEPS? ?SPACING? ?WIDTH? ?HEIGHT?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv steps spacing width height
if {$steps eq ""} {set steps 21}
if {$spacing eq ""} {set spacing 32767}
if {$width eq ""} {set width 1000}
if {$height eq ""} {set height 1000}

wm geometry . [expr {2 * $width}]x$height+0+0
set step [expr {$height / 2}]
foreach {w x lineSpacing} [list .spaced 0 $spacing .ordinary $width 0] {
    text $w -font {Courier 12} -wrap none -bd 0 -highlightthickness 0 -padx 0 -pady 0
    place $w -x $x -y 0 -width $width -height $height
    $w tag configure line -background yellow -spacing1 $lineSpacing -spacing3 $lineSpacing
}
# Enough lines of each kind to scroll through without reaching the end.
set spacedLines [expr {$steps * $step / (2 * $spacing + 15) + 3}]
for {set i 0} {$i < $spacedLines} {incr i} {
    .spaced insert end "spaced line $i\n" line
}
set ordinaryLines [expr {$steps * $step / 15 + $height / 15 + 3}]
for {set i 0} {$i < $ordinaryLines} {incr i} {
    .ordinary insert end "ordinary line $i\n" line
}
update
.spaced sync
.ordinary sync

set spacedTimes {}
set ordinaryTimes {}
set ratios {}
for {set i 0} {$i < $steps} {incr i} {
    set s [ms {.spaced yview scroll $step pixels; update}]
    set o [ms {.ordinary yview scroll $step pixels; update}]
    lappend spacedTimes $s
    lappend ordinaryTimes $o
    lappend ratios [expr {$s / $o}]
}
puts [format "spacing %d, %d x %d, scroll by %d pixels: spaced %.2f ms, ordinary %.2f ms, ratio %.2f" \
    $spacing $width $height $step [median $spacedTimes] [median $ordinaryTimes] [median $ratios]]
exit
