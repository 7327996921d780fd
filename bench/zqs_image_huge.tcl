# zqs_image_huge.tcl --
#
#	Times the first draw and the redraws of a themed frame of SIZE x SIZE
#	(default 23000, far larger than the screen) whose layout is one image
#	element of a 10x10 photo with a border of 3, X server time included
#	(each draw ends with a round trip). Prints the first draw and the median
#	of the redraws. Run:
#	tests/with-display.sh build/bin/nelm bench/zqs_image_huge.tcl [RUNS] [SIZE]

set runs [expr {$argc > 0 ? [lindex $argv 0] : 7}]
set size [expr {$argc > 1 ? [lindex $argv 1] : 23000}]

source [file join [file dirname [info script]] timing.tcl]

image create photo nine -width 10 -height 10
nine put #0000ff -to 0 0 10 10
nine put #00ff00 -to 3 0 7 10
nine put #00ff00 -to 0 3 10 7
nine put #0000ff -to 3 3 7 7
foreach {x y} {0 0 7 0 0 7 7 7} {
    nine put #ff0000 -to $x $y [expr {$x + 3}] [expr {$y + 3}]
}
zqs::style element create Nine.fill image nine -border 3
zqs::style layout Nine.TFrame {Nine.fill -sticky nswe}
wm geometry . +0+0
zqs::frame .f -style Nine.TFrame -width $size -height $size
set first [ms {
    pack .f
    update
    winfo pointerxy .
}]
set times [themedRedrawTimes .f $runs]
puts [format "image element %dx%d: first draw %.1f ms, redraw %.1f ms (median of %d)" \
    $size $size $first [median $times] $runs]
exit 0
