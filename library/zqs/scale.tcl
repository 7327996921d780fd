# scale.tcl --
#
#	Class bindings of themed scales. Button 1 on the slider drags it; on
#	the trough it moves the slider to the pointer and drags from there.
#	The widget is in the pressed state while button 1 is held. The arrow
#	keys move the value by a hundredth of the range (Left and Up towards
#	-from), with Control by a tenth; Home and End go to -from and -to. The
#	wheel moves as Up and Down do, a hundredth of the range a notch (finer
#	deltas a share of that). A disabled scale ignores all of this (its
#	`set` does nothing). A -command that destroys the scale ends the
#	binding quietly.
#
#	State kept in ::zqs::scale::Drag while button 1 is held:
#	    widget	the scale being dragged
#	    dx dy	the pointer's offset from the slider's centre

namespace eval ::zqs::scale {
    variable Drag
    array set Drag {widget {} dx 0 dy 0}
}

bind TScale <ButtonPress-1> {::zqs::scale::Press %W %x %y}
bind TScale <B1-Motion> {::zqs::scale::Motion %W %x %y}
bind TScale <ButtonRelease-1> {::zqs::scale::Release %W}
bind TScale <Left> {::zqs::scale::Increment %W -0.01}
bind TScale <Up> {::zqs::scale::Increment %W -0.01}
bind TScale <Right> {::zqs::scale::Increment %W 0.01}
bind TScale <Down> {::zqs::scale::Increment %W 0.01}
bind TScale <Control-Left> {::zqs::scale::Increment %W -0.1}
bind TScale <Control-Up> {::zqs::scale::Increment %W -0.1}
bind TScale <Control-Right> {::zqs::scale::Increment %W 0.1}
bind TScale <Control-Down> {::zqs::scale::Increment %W 0.1}
bind TScale <Home> {::zqs::scale::GoTo %W -from}
bind TScale <End> {::zqs::scale::GoTo %W -to}
bind TScale <MouseWheel> {::zqs::scale::Wheel %W %D}

# ::zqs::scale::Press --
#
#	Button 1 went down: on the slider the drag keeps the pointer's offset
#	from the slider's centre; elsewhere the slider first jumps under the
#	pointer.

proc ::zqs::scale::Press {w x y} {
    variable Drag
    if {[$w instate disabled]} {
	return
    }
    if {[$w cget -takefocus] ne "" && [$w cget -takefocus] ne "0"} {
	focus $w
    }
    set Drag(widget) $w
    set Drag(dx) 0
    set Drag(dy) 0
    if {[string match *slider [$w identify $x $y]]} {
	lassign [$w coords] cx cy
	set Drag(dx) [expr {$x - $cx}]
	set Drag(dy) [expr {$y - $cy}]
    } elseif {[::zqs::Gone $w $w set [$w get $x $y]]} {
	set Drag(widget) {}
	return
    }
    $w state pressed
}

proc ::zqs::scale::Motion {w x y} {
    variable Drag
    if {$Drag(widget) ne $w || ![winfo exists $w]} {
	return
    }
    $w set [$w get [expr {$x - $Drag(dx)}] [expr {$y - $Drag(dy)}]]
}

proc ::zqs::scale::Release {w} {
    variable Drag
    if {$Drag(widget) ne $w} {
	return
    }
    set Drag(widget) {}
    if {[winfo exists $w]} {
	$w state !pressed
    }
}

# ::zqs::scale::Increment --
#
#	Moves the value by a fraction of the range (-to minus -from, so a
#	positive fraction moves towards -to).

proc ::zqs::scale::Increment {w fraction} {
    if {[$w instate disabled]} {
	return
    }
    set from [$w cget -from]
    set to [$w cget -to]
    $w set [expr {[$w get] + ($to - $from) * $fraction}]
}

# Wheel up (a positive delta) moves towards -from, as Up does.
proc ::zqs::scale::Wheel {w delta} {
    if {[string is entier -strict $delta]} {
	Increment $w [expr {-0.01 * $delta / 120.0}]
    }
}

proc ::zqs::scale::GoTo {w option} {
    $w set [$w cget $option]
}
