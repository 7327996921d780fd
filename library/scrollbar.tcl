# scrollbar.tcl --
#
#	Class bindings of classic scrollbars. The widget only lays out and
#	draws its elements; these bindings call the scrollbar's -command with
#	"scroll n units", "scroll n pages" or "moveto fraction": arrows scroll
#	by units and trough clicks by pages, both repeating while the button
#	stays down (after -repeatdelay, then every -repeatinterval), and
#	dragging the slider moves the view (only on release with -jump).
#
#	State kept in ::zq::Priv:
#	sbElement	the element pressed, sbPressX/Y the pointer there
#	sbInitial	the first fraction when a slider drag began
#	sbRelief	the -activerelief to restore on release
#	sbAfter		the pending repeat timer
#	sbDragging	whether a slider drag is under way

namespace eval ::zq {
    variable Priv
    set Priv(sbAfter) ""
    set Priv(sbDragging) 0
    set Priv(sbElement) ""
}

bind Scrollbar <Enter> {
    if {!$zq::Priv(sbDragging)} {
	%W activate [%W identify %x %y]
    }
}
bind Scrollbar <Motion> {
    if {!$zq::Priv(sbDragging)} {
	%W activate [%W identify %x %y]
    }
}
bind Scrollbar <Leave> {
    if {!$zq::Priv(sbDragging)} {
	%W activate {}
    }
}
bind Scrollbar <1> {zq::ScrollButtonDown %W %x %y}
bind Scrollbar <B1-Motion> {zq::ScrollDrag %W %x %y}
bind Scrollbar <B1-B2-Motion> {zq::ScrollDrag %W %x %y}
bind Scrollbar <ButtonRelease-1> {zq::ScrollButtonUp %W %x %y}
bind Scrollbar <B1-Leave> {
    # Keeps the Leave binding from deactivating the pressed element.
}
bind Scrollbar <B1-Enter> {
    # Likewise for Enter.
}
bind Scrollbar <2> {zq::ScrollButton2Down %W %x %y}
bind Scrollbar <B2-Motion> {zq::ScrollDrag %W %x %y}
bind Scrollbar <ButtonRelease-2> {zq::ScrollButtonUp %W %x %y}
bind Scrollbar <Control-1> {zq::ScrollTopBottom %W %x %y}
bind Scrollbar <MouseWheel> {zq::ScrollWheel %W v %D}
bind Scrollbar <Shift-MouseWheel> {zq::ScrollWheel %W h %D}
bind Scrollbar <Destroy> {
    ::zq::CancelAfterOf ::zq::Priv(sbAfter) %W
    ::zq::WheelForget %W
}
bind Scrollbar <Up> {zq::ScrollByUnits %W v -1}
bind Scrollbar <Down> {zq::ScrollByUnits %W v 1}
bind Scrollbar <Control-Up> {zq::ScrollByPages %W v -1}
bind Scrollbar <Control-Down> {zq::ScrollByPages %W v 1}
bind Scrollbar <Left> {zq::ScrollByUnits %W h -1}
bind Scrollbar <Right> {zq::ScrollByUnits %W h 1}
bind Scrollbar <Control-Left> {zq::ScrollByPages %W h -1}
bind Scrollbar <Control-Right> {zq::ScrollByPages %W h 1}
bind Scrollbar <Prior> {zq::ScrollByPages %W hv -1}
bind Scrollbar <Next> {zq::ScrollByPages %W hv 1}
bind Scrollbar <Home> {zq::ScrollToPos %W 0}
bind Scrollbar <End> {zq::ScrollToPos %W 1}

# ::zq::ScrollCommand --
#
#	Evaluates the scrollbar's -command at global level with the words
#	appended; nothing when it has none. Returns whether w still exists:
#	the command may destroy it.

proc ::zq::ScrollCommand {w args} {
    set cmd [$w cget -command]
    if {$cmd ne ""} {
	uplevel #0 $cmd $args
    }
    winfo exists $w
}

# Whether the scrollbar's orientation is among those in orient ("v", "h").
proc ::zq::ScrollOrientIs {w orient} {
    string match *[string index [$w cget -orient] 0]* $orient
}

proc ::zq::ScrollByUnits {w orient amount} {
    if {[ScrollOrientIs $w $orient]} {
	ScrollCommand $w scroll $amount units
    }
}

proc ::zq::ScrollByPages {w orient amount} {
    if {[ScrollOrientIs $w $orient]} {
	ScrollCommand $w scroll $amount pages
    }
}

proc ::zq::ScrollToPos {w pos} {
    ScrollCommand $w moveto $pos
}

# ::zq::ScrollButtonDown --
#
#	Button 1 on element: an arrow scrolls a unit and a trough a page,
#	repeating while the button is held; the slider starts a drag.

proc ::zq::ScrollButtonDown {w x y} {
    variable Priv
    set element [$w identify $x $y]
    set Priv(sbElement) $element
    set Priv(sbPressX) $x
    set Priv(sbPressY) $y
    set Priv(sbRelief) [$w cget -activerelief]
    if {$element eq "slider"} {
	ScrollStartDrag $w $x $y
	return
    }
    if {$element in {arrow1 arrow2}} {
	$w configure -activerelief sunken
	$w activate $element
    }
    if {[ScrollStep $w $element]} {
	ScrollRepeatAfter $w [$w cget -repeatdelay]
    }
}

# One step of a pressed element: a unit for an arrow, a page for a trough.
# Returns whether w still exists.
proc ::zq::ScrollStep {w element} {
    switch -- $element {
	arrow1 {ScrollCommand $w scroll -1 units}
	arrow2 {ScrollCommand $w scroll 1 units}
	trough1 {ScrollCommand $w scroll -1 pages}
	trough2 {ScrollCommand $w scroll 1 pages}
	default {winfo exists $w}
    }
}

proc ::zq::ScrollRepeatAfter {w delay} {
    variable Priv
    after cancel $Priv(sbAfter)
    set Priv(sbAfter) [after $delay [list ::zq::ScrollRepeat $w]]
}

# ::zq::ScrollRepeat --
#
#	The auto-repeat of a held arrow or trough: steps again while the
#	pointer is still over the element first pressed (a trough stops once
#	the slider reaches the pointer).

proc ::zq::ScrollRepeat {w} {
    variable Priv
    set Priv(sbAfter) ""
    if {![winfo exists $w] || $Priv(sbElement) eq ""} {
	return
    }
    if {[$w identify $Priv(sbPressX) $Priv(sbPressY)] ne $Priv(sbElement)} {
	return
    }
    if {[ScrollStep $w $Priv(sbElement)]} {
	ScrollRepeatAfter $w [$w cget -repeatinterval]
    }
}

proc ::zq::ScrollStartDrag {w x y} {
    variable Priv
    if {[$w cget -command] eq ""} {
	return
    }
    set Priv(sbDragging) 1
    set Priv(sbInitial) [lindex [$w get] 0]
    set Priv(sbPressX) $x
    set Priv(sbPressY) $y
}

# ::zq::ScrollDrag --
#
#	The pointer moved during a slider drag: the view's first fraction
#	moves by the distance dragged (the command waits for the release
#	with -jump).

proc ::zq::ScrollDrag {w x y} {
    variable Priv
    if {!$Priv(sbDragging)} {
	return
    }
    set delta [$w delta [expr {$x - $Priv(sbPressX)}] [expr {$y - $Priv(sbPressY)}]]
    set first [expr {$Priv(sbInitial) + $delta}]
    if {[$w cget -jump]} {
	lassign [$w get] oldFirst oldLast
	$w set $first [expr {$first + $oldLast - $oldFirst}]
    } elseif {![ScrollCommand $w moveto $first]} {
	# The command destroyed w: its release never comes, so the drag
	# ends here and no other scrollbar takes it over.
	set Priv(sbDragging) 0
    }
}

# ::zq::ScrollButtonUp --
#
#	Release: stops repeating, ends a drag (issuing the jump), restores
#	the relief and activates what is under the pointer.

proc ::zq::ScrollButtonUp {w x y} {
    variable Priv
    after cancel $Priv(sbAfter)
    set Priv(sbAfter) ""
    set Priv(sbElement) ""
    if {![winfo exists $w]} {
	set Priv(sbDragging) 0
	return
    }
    if {$Priv(sbDragging)} {
	set Priv(sbDragging) 0
	if {[$w cget -jump] && ![ScrollCommand $w moveto [lindex [$w get] 0]]} {
	    return
	}
    }
    if {[info exists Priv(sbRelief)]} {
	$w configure -activerelief $Priv(sbRelief)
    }
    $w activate [$w identify $x $y]
}

# ::zq::ScrollButton2Down --
#
#	Button 2 on the trough or slider: centres the slider on the pointer
#	and starts a drag from there; on an arrow it acts like button 1.

proc ::zq::ScrollButton2Down {w x y} {
    variable Priv
    set element [$w identify $x $y]
    if {$element in {arrow1 arrow2 ""}} {
	ScrollButtonDown $w $x $y
	return
    }
    lassign [$w get] first last
    set first [expr {[$w fraction $x $y] - ($last - $first) / 2.0}]
    if {![ScrollCommand $w moveto $first]} {
	return
    }
    set Priv(sbElement) slider
    set Priv(sbRelief) [$w cget -activerelief]
    ScrollStartDrag $w $x $y
    set Priv(sbInitial) $first
}

# ::zq::ScrollTopBottom --
#
#	Control-button 1: an arrow or trough scrolls to that end of the view.

proc ::zq::ScrollTopBottom {w x y} {
    switch -glob -- [$w identify $x $y] {
	*1 {ScrollToPos $w 0}
	*2 {ScrollToPos $w 1}
    }
}

# The wheel scrolls a unit a notch (120), back for positive deltas; finer
# deltas add up.
proc ::zq::ScrollWheel {w orient delta} {
    set units [WheelUnits $w $delta 1 $orient]
    if {$units != 0} {
	ScrollByUnits $w $orient [expr {-$units}]
    }
}
