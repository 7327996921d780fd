# Time of one update after creating widgets far larger than any screen: a
# scrollbar 12,000 pixels wide, a canvas of 40,000 x 40,000, a themed
# frame of 32,767 x 32,767 (X's largest window) and themed buttons drawn
# by an image element that tiles a 10 x 10 photo over 23,000 x 23,000 and
# 32,767 x 32,767.
#   tests/with-display.sh build/bin/nelm bench/huge_widgets.tcl
image create photo tile -width 10 -height 10
tile put red
tile put blue -to 2 2 8 8
foreach size {23000 32767} {
    zqs::style element create Tile$size image tile -width $size -height $size -border 2
    zqs::style layout Tile$size.TButton [list Tile$size -sticky nswe]
}
foreach {what script} {
    "scrollbar -width 12000" {scrollbar .w -width 12000}
    "canvas 40000 x 40000" {canvas .w -width 40000 -height 40000}
    "themed frame 32767 x 32767" {zqs::frame .w -width 32767 -height 32767}
    "image element 23000 x 23000" {zqs::button .w -style Tile23000.TButton}
    "image element 32767 x 32767" {zqs::button .w -style Tile32767.TButton}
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
