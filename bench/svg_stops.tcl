# Reading an SVG whose one gradient has N stops, in falling offsets (each
# stop comes before all earlier ones). The time should grow with N, not N^2.
#   tests/with-display.sh build/bin/nelm bench/svg_stops.tcl [N ...]
source [file join [file dirname [info script]] timing.tcl]
set counts [expr {[llength $argv] ? $argv : {50000 500000}}]
foreach n $counts {
    set stops {}
    for {set i 0} {$i < $n} {incr i} {
	append stops [format {<stop offset="%.7f" stop-color="#%06x"/>} \
	    [expr {1.0 - double($i) / $n}] [expr {$i & 0xffffff}]]
    }
    set data "<svg width=\"64\" height=\"16\"><defs><linearGradient id=\"g\">$stops\
	</linearGradient></defs><rect width=\"64\" height=\"16\" fill=\"url(#g)\"/></svg>"
    set t [ms {set img [image create photo -format svg -data $data]}]
    image delete $img
    puts [format "%7d stops: %8.1f ms" $n $t]
}
exit 0
