# Destroy costs against the number of widgets: canvases and texts created
# without an update (each with a redisplay pending) and frames destroyed
# newest first. The cost per destroy should not grow from 1,000 to 8,000.
#   tests/with-display.sh build/bin/nelm bench/destroy.tcl
proc perDestroy {script n} {
    expr {[lindex [time $script] 0] / double($n)}
}
foreach kind {canvas text frame} {
    foreach n {1000 8000} {
	for {set i 0} {$i < $n} {incr i} {$kind .w$i}
	set us [perDestroy {for {set i 0} {$i < $n} {incr i} {destroy .w$i}} $n]
	puts [format "%-6s %5d, oldest first: %6.1f us per destroy" $kind $n $us]
	for {set i 0} {$i < $n} {incr i} {$kind .w$i}
	set us [perDestroy {for {set i [expr {$n - 1}]} {$i >= 0} {incr i -1} {destroy .w$i}} $n]
	puts [format "%-6s %5d, newest first: %6.1f us per destroy" $kind $n $us]
    }
}
exit
