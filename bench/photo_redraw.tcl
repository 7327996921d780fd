# photo_redraw.tcl --
#
#	Redraws that show photos, against the same redraw without them, run
#	inside nelm on a display of its own:
#	    tests/with-display.sh build/bin/nelm bench/photo_redraw.tcl ?SAMPLES?
#	For each theme (default, clam, alt, classic) it times a themed
#	scrollbar's and a themed scale's redraw, whose arrows and slider are
#	glyph photos, in turn with the classic scrollbar's and scale's, and a
#	label whose only photo is removed and shown again, in turn with the
#	same cycle while a second label keeps the photo shown. Each sample is
#	the mean of a batch of redraws ended by a round trip, so the server's
#	drawing is counted; it prints the medians of SAMPLES (41 by default)
#	and the ratios.
#	    nelm bench/photo_redraw.tcl count CASE COUNT
#	runs COUNT redraws of one case only (CASE: "scrollbar THEME",
#	"scale THEME", "photo alone" or "photo shared"), for bench/photo_redraw.sh,
#	which counts the requests that wait for a reply.

source [file join [file dirname [info script]] timing.tcl]

set batch 20
wm geometry . 400x300+0+0

# Waits for the server: a round trip after everything sent so far.
proc roundTrip {} {
    winfo pointerx .
}

# The widgets of the cases, made once; .zsb and .zs are the themed ones.
proc makeWidgets {} {
    scrollbar .sb -orient vertical
    zqs::scrollbar .zsb -orient vertical
    scale .s -orient horizontal -from 0 -to 100
    zqs::scale .zs -orient horizontal -from 0 -to 100
    image create photo p -width 32 -height 32
    for {set y 0} {$y < 32} {incr y} {
	set row {}
	for {set x 0} {$x < 32} {incr x} {
	    lappend row [format #%02x%02x%02x [expr {$x * 8}] [expr {$y * 8}] 128]
	}
	p put [list $row] -to 0 $y
    }
    label .l
    label .l2
    grid .sb .zsb .s .zs .l .l2 -sticky ns
    update
}

# One redraw of a case; the step counts which of two states it shows.
set step 0
proc redraw {case} {
    set flip [expr {[incr ::step] % 2}]
    switch -- [lindex $case 0] {
	scrollbar {
	    [lindex $case 1] set [expr {0.1 * $flip}] [expr {0.5 + 0.1 * $flip}]
	    update idletasks
	}
	scale {
	    [lindex $case 1] set [expr {40 + 10 * $flip}]
	    update idletasks
	}
	photo {
	    .l configure -image {}
	    update idletasks
	    .l configure -image p
	    update idletasks
	}
    }
}

# Sets up a case: the theme in use, and the labels showing the photo (none
# while a scrollbar or scale is timed, so that no other photo keeps the
# colours the glyphs use).
proc prepare {case} {
    switch -- [lindex $case 0] {
	scrollbar - scale {
	    .l configure -image {}
	    .l2 configure -image {}
	    if {[llength $case] > 2} {
		zqs::style theme use [lindex $case 2]
	    }
	}
	photo {
	    .l configure -image p
	    .l2 configure -image [expr {[lindex $case 1] eq "shared" ? "p" : ""}]
	}
    }
    update
}

# The mean time of one redraw of a batch, in milliseconds.
proc sample {case} {
    prepare $case
    redraw $case
    roundTrip
    set t [ms {
	for {set i 0} {$i < $::batch} {incr i} {
	    redraw $case
	}
	roundTrip
    }]
    expr {$t / $::batch}
}

# Times two cases in turn; prints both medians and their ratio.
proc compare {label case other samples} {
    set a {}
    set b {}
    for {set i 0} {$i < $samples} {incr i} {
	lappend a [sample $case]
	lappend b [sample $other]
    }
    set ma [median $a]
    set mb [median $b]
    puts [format "%-34s %8.3f ms  against %8.3f ms  ratio %6.1f" $label $ma $mb \
	[expr {$ma / $mb}]]
}

makeWidgets
if {[lindex $argv 0] eq "count"} {
    lassign $argv - case count
    prepare $case
    redraw $case
    roundTrip
    for {set i 0} {$i < $count} {incr i} {
	redraw $case
    }
    roundTrip
    exit
}
set samples [expr {[llength $argv] > 0 ? [lindex $argv 0] : 41}]
foreach theme {default clam alt classic} {
    compare "themed scrollbar ($theme) / classic" [list scrollbar .zsb $theme] \
	[list scrollbar .sb $theme] $samples
    compare "themed scale ($theme) / classic" [list scale .zs $theme] \
	[list scale .s $theme] $samples
}
compare "photo removed and shown / kept" {photo alone} {photo shared} $samples
exit
