# Cost of `configure -background` with colours nothing else holds: a fresh
# #rrggbb value each time, and two names freed and taken again in turn.
#   tests/with-display.sh build/bin/nelm bench/colors.tcl
button .b
set i 0
puts "fresh #rrggbb: [time {.b configure -background [format #%06x [incr i]]} 20000]"
puts "red, blue in turn (per pair): [time {
    .b configure -background red
    .b configure -background blue
} 20000]"
exit
