# scrollbar.tcl --
#
#	Class bindings of themed scrollbars. The widget only shows the view it
#	was told with `set` and converts pointer movements into fractions;
#	these bindings call its -command (a command prefix, evaluated at
#	global level with "moveto fraction" or "scroll n units|pages"):
#	  - button 1 on an arrow scrolls one unit, on the trough one page
#	    towards the pointer, both repeating while the button is held;
#	  - button 1 on the thumb drags it;
#	  - button 2 anywhere moves the thumb's start to the pointer and drags;
#	  - the mouse wheel scrolls by units, one a notch.
#
#	State kept in ::zqs::scrollbar::Press while a button is held:
#	    widget	the scrollbar ("" when none)
#	    drag	whether the thumb is being dragged
#	    x y first	the pointer and the first fraction when the drag began
#	    after	the pending repeat

namespace eval ::zqs::scrollbar {
    variable Press
    array set Press {widget {} drag 0 x 0 y 0 first 0 after {}}
    # Milliseconds before the first repeat and between repeats.
    variable RepeatDelay 300
    variable RepeatInterval 100
}

bind TScrollbar <ButtonPress-1> {::zqs::scrollbar::Press %W %x %y}
bind TScrollbar <B1-Motion> {::zqs::scrollbar::Drag %W %x %y}
bind TScrollbar <ButtonRelease-1> {::zqs::scrollbar::Release %W}
bind TScrollbar <ButtonPress-2> {::zqs::scrollbar::Jump %W %x %y}
bind TScrollbar <B2-Motion> {::zqs::scrollbar::Drag %W %x %y}
bind TScrollbar <ButtonRelease-2> {::zqs::scrollbar::Release %W}
bind TScrollbar <MouseWheel> {::zqs::scrollbar::Wheel %W %D}
bind TScrollbar <Destroy> {
    ::zqs::scrollbar::Forget %W
    ::zq::WheelForget %W
}

# ::zqs::scrollbar::Command --
#
#	Evaluates the scrollbar's -command with the words appended; a
#	scrollbar without one does nothing.

proc ::zqs::scrollbar::Command {w args} {
    set command [$w cget -command]
    if {$command ne ""} {
	uplevel #0 $command $args
    }
}

# Makes w the scrollbar the pointer works on; 0 when it is disabled.
proc ::zqs::scrollbar::Claim {w} {
    variable Press
    if {[$w instate disabled]} {
	return 0
    }
    Forget $Press(widget)
    set Press(widget) $w
    return 1
}

proc ::zqs::scrollbar::Press {w x y} {
    if {![Claim $w]} {
	return
    }
    set element [$w identify $x $y]
    switch -glob -- $element {
	*uparrow - *leftarrow {
	    Repeat $w -1 units
	}
	*downarrow - *rightarrow {
	    Repeat $w 1 units
	}
	*thumb {
	    BeginDrag $w $x $y
	}
	*trough {
	    # The fraction of the pointer compares with the thumb's start: the
	    # pointer lies before the thumb or after it.
	    set direction [expr {[$w fraction $x $y] < [lindex [$w get] 0] ? -1 : 1}]
	    Repeat $w $direction pages
	}
    }
    if {[winfo exists $w]} {
	$w state pressed
    }
}

# ::zqs::scrollbar::Jump --
#
#	Button 2: the thumb's start goes to the pointer, and a drag begins.

proc ::zqs::scrollbar::Jump {w x y} {
    if {![Claim $w]} {
	return
    }
    Command $w moveto [$w fraction $x $y]
    if {[winfo exists $w]} {
	BeginDrag $w $x $y
	$w state pressed
    }
}

proc ::zqs::scrollbar::BeginDrag {w x y} {
    variable Press
    set Press(drag) 1
    set Press(x) $x
    set Press(y) $y
    set Press(first) [lindex [$w get] 0]
}

# ::zqs::scrollbar::Drag --
#
#	The pointer moved while the thumb is held: the view's first fraction
#	follows the distance from where the drag began.

proc ::zqs::scrollbar::Drag {w x y} {
    variable Press
    if {$Press(widget) ne $w || !$Press(drag) || ![winfo exists $w]} {
	return
    }
    set delta [$w delta [expr {$x - $Press(x)}] [expr {$y - $Press(y)}]]
    Command $w moveto [expr {$Press(first) + $delta}]
}

proc ::zqs::scrollbar::Release {w} {
    variable Press
    if {$Press(widget) ne $w} {
	return
    }
    Forget $w
    if {[winfo exists $w]} {
	$w state !pressed
    }
}

# ::zqs::scrollbar::Repeat --
#
#	Scrolls once now and again after the repeat delay, then at the repeat
#	interval, until the button goes up.

proc ::zqs::scrollbar::Repeat {w number what {delay {}}} {
    variable Press
    variable RepeatDelay
    variable RepeatInterval
    set Press(after) {}
    if {$Press(widget) ne $w || ![winfo exists $w]
	    || [::zqs::Gone $w ::zqs::scrollbar::Command $w scroll $number $what]} {
	return
    }
    if {$delay eq ""} {
	set delay $RepeatDelay
    }
    set Press(after) [after $delay \
	[list ::zqs::scrollbar::Repeat $w $number $what $RepeatInterval]]
}

# ::zqs::scrollbar::Forget --
#
#	Ends what a held button was doing on the scrollbar.

proc ::zqs::scrollbar::Forget {w} {
    variable Press
    if {$w eq "" || $Press(widget) ne $w} {
	return
    }
    after cancel $Press(after)
    array set Press {widget {} drag 0 after {}}
}

proc ::zqs::scrollbar::Wheel {w delta} {
    if {[$w instate disabled]} {
	return
    }
    set units [::zq::WheelUnits $w $delta 1]
    if {$units != 0} {
	Command $w scroll [expr {-$units}] units
    }
}
