# Time of one update after creating widgets far larger than any screen: a
# scrollbar 12,000 pixels wide, a canvas of 40,000 x 40,000 and a themed
# frame of 32,767 x 32,767 (X's largest window).
#   tests/with-display.sh build/bin/nelm bench/huge_widgets.tcl
foreach {what script} {
    "scrollbar -width 12000" {scrollbar .w -width 12000}
    "canvas 40000 x 40000" {canvas .w -width 40000 -height 40000}
    "themed frame 32767 x 32767" {zqs::frame .w -width 32767 -height 32767}
} {
    eval $script
    pack .w
    update idletasks
    set start [clock milliseconds]
    update
    puts [format "%-28s %6d ms" $what [expr {[clock milliseconds] - $start}]]
    destroy .w
    update
}
exit
