# The photo store against making a string of the same size in the same
# process: `put white -to 0 0 N N` on a new photo, copying an N by N photo
# into a new one, and an N by N SVG picture read into a new photo, each
# paired in turn with `string repeat` of 4 x N x N bytes (medians, ms).
#   tests/with-display.sh build/bin/nelm bench/photo_store.tcl [RUNS] [N]
source [file join [file dirname [info script]] timing.tcl]
set runs [expr {[llength $argv] > 0 ? [lindex $argv 0] : 9}]
set n [expr {[llength $argv] > 1 ? [lindex $argv 1] : 4000}]
set bytes [expr {4 * $n * $n}]

set source [image create photo]
$source put #336699 -to 0 0 $n $n
# A few shapes on a transparent picture, and the same over an opaque one.
set shapes "<circle cx='[expr {$n / 2}]' cy='[expr {$n / 2}]' r='[expr {$n / 3}]'\
    fill='#3366cc' stroke='black' stroke-width='8'/>\
    <rect x='[expr {$n / 10}]' y='[expr {$n / 10}]' width='[expr {$n / 4}]'\
    height='[expr {$n / 5}]' fill='orange' fill-opacity='0.5'/>"
set sparse "<svg xmlns='http://www.w3.org/2000/svg' width='$n' height='$n'>$shapes</svg>"
set opaque "<svg xmlns='http://www.w3.org/2000/svg' width='$n' height='$n'>\
    <rect width='$n' height='$n' fill='white'/>$shapes</svg>"

foreach what {repeat put copy svg-sparse svg-opaque} {set t($what) {}}
for {set i 0} {$i < $runs} {incr i} {
    lappend t(repeat) [ms {set s [string repeat x $bytes]}]
    unset s
    set p [image create photo]
    lappend t(put) [ms {$p put white -to 0 0 $n $n}]
    image delete $p
    set p [image create photo]
    lappend t(copy) [ms {$p copy $source}]
    image delete $p
    lappend t(svg-sparse) [ms {set p [image create photo -format svg -data $sparse]}]
    image delete $p
    lappend t(svg-opaque) [ms {set p [image create photo -format svg -data $opaque]}]
    image delete $p
}
set base [median $t(repeat)]
puts [format "medians of %d runs, %dx%d (%d MB), ms" $runs $n $n [expr {$bytes >> 20}]]
foreach what {repeat put copy svg-sparse svg-opaque} {
    set m [median $t($what)]
    puts [format "%-12s %9.1f  %5.2fx string repeat" $what $m [expr {$m / $base}]]
}
image delete $source
exit 0
