# shrink.tcl --
#
#	Shrinks a failing fuzzer log: replays smaller and smaller parts of it
#	in a child nelm and keeps each cut after which the replay still fails
#	(a sanitizer report, an X error, a crash or a hang).
#
#	tclsh9.0 shrink.tcl NELM LOG OUT ?SECONDS?
#
#	A replay that runs longer than SECONDS (300 by default) counts as a hang.

lassign $argv nelm logFile outFile limit
if {$limit eq {}} {
    set limit 300
}
set fuzzer [file join [file dirname [file normalize [info script]]] fuzz.tcl]

# The logged calls of a file; a call whose words hold newlines spans
# several lines and stays one call.
proc readLog {file} {
    set f [open $file]
    set calls {}
    set entry {}
    foreach line [split [read $f] \n] {
	append entry $line
	if {![info complete $entry]} {
	    append entry \n
	} elseif {$entry ne {}} {
	    lappend calls $entry
	    set entry {}
	}
    }
    close $f
    return $calls
}

# Whether a replay of the lines fails.
proc fails {lines} {
    global nelm fuzzer outFile
    set trial $outFile.trial
    set f [open $trial w]
    puts $f [join $lines \n]
    close $f
    set code [catch {exec timeout $::limit $nelm $fuzzer -replay $trial 2>@1} out]
    return [expr {$code != 0 || [regexp {Sanitizer|runtime error:|X [Ee]rror} $out]}]
}

set lines [readLog $logFile]
if {![fails $lines]} {
    puts stderr "the log does not fail when replayed"
    exit 1
}
set chunk [expr {max([llength $lines] / 2, 1)}]
while {$chunk >= 1} {
    set start 0
    while {$start < [llength $lines]} {
	set trial [lreplace $lines $start [expr {$start + $chunk - 1}]]
	if {[llength $trial] > 0 && [fails $trial]} {
	    set lines $trial
	    puts "[llength $lines] calls left"
	} else {
	    incr start $chunk
	}
    }
    set chunk [expr {$chunk / 2}]
}
set f [open $outFile w]
puts $f [join $lines \n]
close $f
file delete $outFile.trial
puts "[llength $lines] calls in $outFile"
