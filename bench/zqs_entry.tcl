# zqs_entry.tcl --
#
#	Benchmark of the themed entry's text model, run with
#	    tests/with-display.sh build/bin/nelm bench/zqs_entry.tcl [ROUNDS]
#	Inserts 1 MB of text into a mapped zqs::entry in 1 KB pieces at the
#	end, moving the cursor to the end after each, and reports, with 10 KB
#	and with 1 MB of content, the cost of one insert with the cursor moved
#	to the end plus the deletion that restores the content, against two
#	copies of a string of the same size (the least an insert and a delete
#	in one flat string can cost). Rounds alternate entry and reference;
#	medians are reported, with the ratio of the entry to the copies.

set rounds [expr {$argc > 0 ? [lindex $argv 0] : 9}]
set piece [string repeat "abcdefghi " 102][string range "abcd" 0 3]
set sizes {10240 1048576}

source [file join [file dirname [info script]] timing.tcl]

zqs::entry .e -width 40
pack .e
update

# Microseconds of one insert at the end with the cursor moved there, then the
# deletion that restores the content (timed together; the clock is too coarse
# for one insert at 10 KB), averaged over count pairs.
proc entryPair {piece count} {
    set n [string length $piece]
    lindex [time {
	.e insert end $piece
	.e icursor end
	.e delete end-$n end
    } $count] 0
}

# The reference: two copies of the content with the piece added.
proc copyPair {textVar piece count} {
    upvar 1 $textVar text
    lindex [time {
	set copy [string cat $text $piece]
	set copy [string cat $text $piece]
	unset copy
    } $count] 0
}

foreach size $sizes {
    while {[string length [.e get]] < $size} {
	.e insert end $piece
	.e icursor end
    }
    set text [.e get]
    set count [expr {$size > 100000 ? 50 : 2000}]
    set entryTimes {}
    set copyTimes {}
    for {set r 0} {$r < $rounds} {incr r} {
	lappend entryTimes [entryPair $piece $count]
	lappend copyTimes [copyPair text $piece $count]
    }
    set e [median $entryTimes]
    set c [median $copyTimes]
    puts [format "content %7d bytes: insert+icursor+delete %9.2f us, two string copies %9.2f us, ratio %5.2f" \
	$size $e $c [expr {$e / max($c, 0.01)}]]
}
update
destroy .
