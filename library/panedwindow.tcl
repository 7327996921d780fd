# panedwindow.tcl --
#
#	Class bindings of classic panedwindows. The widget lays out the panes
#	and answers identify, sash and proxy; these bindings move sashes:
#	button 1 drags a sash, live when -opaqueresize is on, else through
#	the proxy bar, which the sash follows on release; button 2 drags a
#	sash live with sash mark and sash dragto. Over a sash the pointer
#	shows -sashcursor (a double arrow along the orientation when empty).
#
#	State kept in ::zq::Priv:
#	pwSash		the index of the sash being dragged, or ""
#	pwButton	the button that drags it
#	pwDragWin	the panedwindow of that sash
#	pwDx, pwDy	the pointer's offset from the sash when the drag began
#	pwProxy		whether the drag moves the proxy bar
#	pwCursorWin	the panedwindow whose -cursor was changed, or ""
#	pwCursor	its -cursor before the change

namespace eval ::zq {
    variable Priv
    set Priv(pwSash) ""
    set Priv(pwButton) ""
    set Priv(pwDragWin) ""
    set Priv(pwProxy) 0
    set Priv(pwCursorWin) ""
    set Priv(pwCursor) ""
}

bind Panedwindow <Button-1> {zq::PanedWindowMarkSash %W %x %y 1}
bind Panedwindow <B1-Motion> {zq::PanedWindowDragSash %W %x %y 1}
bind Panedwindow <ButtonRelease-1> {zq::PanedWindowReleaseSash %W %x %y 1}
bind Panedwindow <Button-2> {zq::PanedWindowMarkSash %W %x %y 2}
bind Panedwindow <B2-Motion> {zq::PanedWindowDragSash %W %x %y 2}
bind Panedwindow <ButtonRelease-2> {zq::PanedWindowReleaseSash %W %x %y 2}
bind Panedwindow <Motion> {zq::PanedWindowCursor %W %x %y}
bind Panedwindow <Leave> {zq::PanedWindowLeave %W}
bind Panedwindow <Destroy> {zq::PanedWindowForget %W}

# ::zq::PanedWindowMarkSash --
#
#	Starts a drag when the press is over a sash or a handle. Button 1
#	without -opaqueresize shows the proxy bar over the sash; button 2
#	marks the point for sash dragto.

proc ::zq::PanedWindowMarkSash {w x y button} {
    variable Priv
    set what [$w identify $x $y]
    if {[llength $what] != 2} {
	return
    }
    set index [lindex $what 0]
    lassign [$w sash coord $index] sx sy
    set Priv(pwSash) $index
    set Priv(pwButton) $button
    set Priv(pwDragWin) $w
    set Priv(pwDx) [expr {$x - $sx}]
    set Priv(pwDy) [expr {$y - $sy}]
    set Priv(pwProxy) [expr {$button == 1 && ![$w cget -opaqueresize]}]
    if {$button == 2} {
	$w sash mark $index $x $y
    } elseif {$Priv(pwProxy)} {
	$w proxy place $sx $sy
    }
}

# ::zq::PanedWindowDragSash --
#
#	Follows the pointer: moves the sash (or the proxy bar) so that it
#	keeps the offset it had from the pointer when the drag began.

proc ::zq::PanedWindowDragSash {w x y button} {
    variable Priv
    if {$Priv(pwSash) eq "" || $Priv(pwButton) != $button || $Priv(pwDragWin) ne $w} {
	return
    }
    set index $Priv(pwSash)
    if {$button == 2} {
	$w sash dragto $index $x $y
	$w sash mark $index $x $y
    } elseif {$Priv(pwProxy)} {
	$w proxy place [expr {$x - $Priv(pwDx)}] [expr {$y - $Priv(pwDy)}]
    } else {
	$w sash place $index [expr {$x - $Priv(pwDx)}] [expr {$y - $Priv(pwDy)}]
    }
}

# ::zq::PanedWindowReleaseSash --
#
#	Ends a drag; after a proxy drag the sash moves to where the proxy
#	bar was left and the bar goes away. The cursor then follows the
#	pointer again.

proc ::zq::PanedWindowReleaseSash {w x y button} {
    variable Priv
    if {$Priv(pwSash) eq "" || $Priv(pwButton) != $button || $Priv(pwDragWin) ne $w} {
	return
    }
    if {$Priv(pwProxy) && [winfo exists $w]} {
	lassign [$w proxy coord] px py
	$w sash place $Priv(pwSash) $px $py
	$w proxy forget
    }
    set Priv(pwSash) ""
    set Priv(pwButton) ""
    set Priv(pwProxy) 0
    if {[winfo exists $w]} {
	PanedWindowCursor $w $x $y
    }
}

# ::zq::PanedWindowCursor --
#
#	Shows the sash cursor while the pointer is over a sash or handle and
#	puts the panedwindow's own cursor back when it leaves them. Nothing
#	changes during a drag.

proc ::zq::PanedWindowCursor {w x y} {
    variable Priv
    if {$Priv(pwSash) ne ""} {
	return
    }
    if {$Priv(pwCursorWin) ni [list "" $w]} {
	PanedWindowRestoreCursor
    }
    if {[llength [$w identify $x $y]] == 2} {
	if {$Priv(pwCursorWin) eq ""} {
	    set cursor [$w cget -sashcursor]
	    if {$cursor eq ""} {
		if {[$w cget -orient] eq "horizontal"} {
		    set cursor sb_h_double_arrow
		} else {
		    set cursor sb_v_double_arrow
		}
	    }
	    set Priv(pwCursorWin) $w
	    set Priv(pwCursor) [$w cget -cursor]
	    $w configure -cursor $cursor
	}
    } else {
	PanedWindowRestoreCursor
    }
}

proc ::zq::PanedWindowLeave {w} {
    variable Priv
    if {$Priv(pwSash) eq ""} {
	PanedWindowRestoreCursor
    }
}

proc ::zq::PanedWindowRestoreCursor {} {
    variable Priv
    set w $Priv(pwCursorWin)
    if {$w eq ""} {
	return
    }
    if {[winfo exists $w]} {
	$w configure -cursor $Priv(pwCursor)
    }
    set Priv(pwCursorWin) ""
    set Priv(pwCursor) ""
}

# ::zq::PanedWindowForget --
#
#	Drops the drag and cursor state that names a panedwindow being
#	destroyed, so that a later window of the same name starts afresh.

proc ::zq::PanedWindowForget {w} {
    variable Priv
    if {$Priv(pwCursorWin) eq $w} {
	set Priv(pwCursorWin) ""
	set Priv(pwCursor) ""
    }
    if {$Priv(pwDragWin) eq $w} {
	set Priv(pwSash) ""
	set Priv(pwButton) ""
	set Priv(pwDragWin) ""
	set Priv(pwProxy) 0
    }
}
