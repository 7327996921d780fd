# panedwindow.tcl --
#
#	Class bindings of themed panedwindows. Button 1 on a sash drags it:
#	the sash keeps the pointer's offset from its start and moves through
#	`sashpos`, which keeps it inside the window and pushes the sashes it
#	meets. Over a sash the pointer shows a double arrow across the sash;
#	it comes back when the pointer leaves the sash, the panedwindow or
#	enters a pane.
#
#	State kept in ::zqs::panedwindow::Drag while button 1 drags a sash:
#	    widget	the panedwindow, or empty when no drag is on
#	    sash	the index of the sash
#	    offset	the pointer's distance from the sash's start
#	and in ::zqs::panedwindow::Cursor while the double arrow is shown:
#	    widget	the panedwindow whose -cursor was changed, or empty
#	    saved	its -cursor before the change

namespace eval ::zqs::panedwindow {
    variable Drag
    array set Drag {widget {} sash {} offset 0}
    variable Cursor
    array set Cursor {widget {} saved {}}
}

bind TPanedwindow <ButtonPress-1> {::zqs::panedwindow::Press %W %x %y}
bind TPanedwindow <B1-Motion> {::zqs::panedwindow::Drag %W %x %y}
bind TPanedwindow <ButtonRelease-1> {::zqs::panedwindow::Release %W %x %y}
bind TPanedwindow <Motion> {::zqs::panedwindow::Hover %W %x %y}
bind TPanedwindow <Leave> {::zqs::panedwindow::ResetCursor %W}
bind TPanedwindow <<EnteredChild>> {::zqs::panedwindow::ResetCursor %W}
bind TPanedwindow <Destroy> {::zqs::panedwindow::Forget %W}

# The pointer's coordinate along the panedwindow's orientation.
proc ::zqs::panedwindow::Along {w x y} {
    expr {[$w cget -orient] eq "vertical" ? $y : $x}
}

proc ::zqs::panedwindow::Press {w x y} {
    variable Drag
    set sash [$w identify $x $y]
    if {$sash eq ""} {
	set Drag(widget) {}
	return
    }
    set Drag(widget) $w
    set Drag(sash) $sash
    set Drag(offset) [expr {[Along $w $x $y] - [$w sashpos $sash]}]
}

proc ::zqs::panedwindow::Drag {w x y} {
    variable Drag
    if {$Drag(widget) ne $w || ![winfo exists $w]} {
	return
    }
    $w sashpos $Drag(sash) [expr {[Along $w $x $y] - $Drag(offset)}]
}

proc ::zqs::panedwindow::Release {w x y} {
    variable Drag
    Drag $w $x $y
    set Drag(widget) {}
    Hover $w $x $y
}

# Shows the double arrow over a sash and the panedwindow's own cursor elsewhere.
proc ::zqs::panedwindow::Hover {w x y} {
    variable Cursor
    variable Drag
    if {$Drag(widget) eq $w} {
	return
    }
    if {[$w identify $x $y] eq ""} {
	ResetCursor $w
	return
    }
    if {$Cursor(widget) ne $w} {
	ResetCursor $Cursor(widget)
	set Cursor(widget) $w
	set Cursor(saved) [$w cget -cursor]
	$w configure -cursor [expr {[$w cget -orient] eq "vertical"
	    ? "sb_v_double_arrow" : "sb_h_double_arrow"}]
    }
}

proc ::zqs::panedwindow::ResetCursor {w} {
    variable Cursor
    variable Drag
    if {$w eq "" || $Cursor(widget) ne $w || $Drag(widget) eq $w} {
	return
    }
    if {[winfo exists $w]} {
	$w configure -cursor $Cursor(saved)
    }
    set Cursor(widget) {}
}

# A destroyed panedwindow leaves no drag or cursor state behind.
proc ::zqs::panedwindow::Forget {w} {
    variable Cursor
    variable Drag
    if {$Drag(widget) eq $w} {
	set Drag(widget) {}
    }
    if {$Cursor(widget) eq $w} {
	set Cursor(widget) {}
    }
}
