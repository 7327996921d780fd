# Creating and destroying N radiobuttons that share one variable, oldest
# first: every trace on the variable is looked for when its widget goes.
#   tests/with-display.sh build/bin/nelm bench/shared_variable.tcl [N]
source [file join [file dirname [info script]] timing.tcl]
set n [expr {[llength $argv] ? [lindex $argv 0] : 2000}]
set create [ms {for {set i 0} {$i < $n} {incr i} {radiobutton .r$i -variable ::sel -value $i}}]
set destroy [ms {for {set i 0} {$i < $n} {incr i} {destroy .r$i}}]
puts [format "%d radiobuttons on one variable: create %.1f ms, destroy %.1f ms" $n $create $destroy]
exit 0
