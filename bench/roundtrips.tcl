# roundtrips.tcl --
#
#	The X requests that waited for a reply (round trips) and the X errors
#	of each action of a small application: start-up to its first window
#	(a menu bar, a label, an entry, a themed button, a combobox and a
#	checkbutton), opening and closing a plain toplevel and a transient
#	dialog with a grab, posting and unposting a menu. Run by
#	roundtrips.sh, with the build's bench/zq_xreply_count.so preloaded and
#	named as the first argument; prints one line per action:
#	action, round trips, X errors, goal (tab-separated).

load [lindex $argv 0] Xreplycount

# Lets the server and the window manager catch up and the application
# serve what they sent back. The syncs of the counting extension are not
# counted; `update` is not used, since it makes a round trip of its own.
proc settle {} {
    for {set i 0} {$i < 3} {incr i} {
	xreplies sync
	after 30 {set ::settled 1}
	vwait ::settled
    }
}

set counted {0 0}
proc measure {action goal script} {
    uplevel #0 $script
    settle
    set now [xreplies sync]
    lassign $::counted replies errors
    puts [join [list $action [expr {[lindex $now 0] - $replies}] \
	    [expr {[lindex $now 1] - $errors}] $goal] \t]
    set ::counted $now
}

measure "start-up to the first window" "at most 20 round trips" {
    package require Zqs
    menu .mb
    menu .mb.file -tearoff 0
    .mb add cascade -label File -menu .mb.file
    .mb.file add command -label Quit -command exit
    . configure -menu .mb
    label .l -text Name
    entry .e -width 20
    zqs::button .b -text Save
    zqs::combobox .c -values {one two three}
    checkbutton .k -text Remember
    pack .l .e .b .c .k -side top
    zqwait visibility .
}

measure "opening a toplevel" "" {
    toplevel .t
    label .t.l -text Details
    pack .t.l
    zqwait visibility .t
}
measure "closing a toplevel" "at most 3 round trips, no X error" {
    destroy .t
}

measure "opening a dialog" "" {
    toplevel .d
    wm title .d Question
    wm transient .d .
    label .d.l -text "Save the changes?"
    zqs::button .d.ok -text OK -command {destroy .d}
    pack .d.l .d.ok
    zqwait visibility .d
    grab .d
    focus .d.ok
}
measure "closing a dialog" "at most 3 round trips, no X error" {
    destroy .d
}

# Set-up left out of the figures.
proc unmeasured {script} {
    uplevel #0 $script
    settle
    set ::counted [xreplies sync]
}

unmeasured {
    menu .ctx -tearoff 0
    foreach label {Cut Copy Paste} {
	.ctx add command -label $label
    }
}
measure "posting a menu" "" {
    .ctx post 100 100
    zqwait visibility .ctx
}
measure "unposting a menu" "" {
    .ctx unpost
}
exit
