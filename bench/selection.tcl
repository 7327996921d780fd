# selection.tcl --
#
#	Run by bench/selection.sh inside nelm: send round trips to a second
#	nelm process, and a large INCR selection transfer to xclip.

lassign $argv ext nelm sends megabytes
load $ext Zqtest

# The receiver: a second application that only serves sends.
set script [file join [file dirname [info script]] selection-receiver.tcl]
set f [open $script w]
puts $f {puts ready; flush stdout; vwait forever}
close $f
set receiver [open |[list $nelm $script -name benchrecv] r]
gets $receiver
file delete $script

send benchrecv {set x 0}
set best {}
for {set run 0} {$run < 3} {incr run} {
    set t [clock microseconds]
    for {set i 0} {$i < $sends} {incr i} {
	send benchrecv {incr x}
    }
    set us [expr {[clock microseconds] - $t}]
    if {$best eq {} || $us < $best} {set best $us}
}
puts [format "send round trips: %d in %d us: %8.0f per second (best of 3)" \
    $sends $best [expr {$sends * 1e6 / $best}]]
catch {exec kill [pid $receiver]}
catch {close $receiver}

set bytes [expr {$megabytes * 1000000}]
zqtest::selhandler . PRIMARY STRING STRING -size $bytes
selection own .
set best {}
for {set run 0} {$run < 3} {incr run} {
    set t [clock microseconds]
    set out [open |[list sh -c "xclip -o -selection primary -t STRING | wc -c"] r]
    fileevent $out readable [list apply {{out} {
	set ::count [string trim [read $out]]
	close $out
    }} $out]
    vwait ::count
    set us [expr {[clock microseconds] - $t}]
    if {$::count != $bytes} {
	puts "xclip received $::count bytes of $bytes"
	exit 1
    }
    if {$best eq {} || $us < $best} {set best $us}
}
puts [format "INCR transfer to xclip: %d bytes in %d us: %6.1f MB/s (best of 3)" \
    $bytes $best [expr {$bytes / double($best)}]]
exit
