# scale.tcl --
#
#	Class bindings of classic scales. The widget only keeps, lays out and
#	draws its value; these bindings move it. The slider lights up (state
#	active) while the pointer is over it. Button 1 on the slider drags it;
#	on the trough it steps the value towards the pointer by a big
#	increment, again after -repeatdelay and then every -repeatinterval
#	while the button is held and the slider has not reached the pointer.
#	Control-button 1 on the trough goes to that end. The arrow keys step
#	by the resolution (Up and Left towards -from, Down and Right towards
#	-to), Control with an arrow by a big increment, Home and End go to
#	-from and -to. A disabled scale ignores all of this.
#
#	State kept in ::zq::Priv:
#	    scaleElement	the element pressed ("" when none)
#	    scalePressX/Y	the pointer where button 1 went down
#	    scaleDragging	whether a slider drag is under way
#	    scaleDragDX/DY	the pointer's offset from the slider's centre
#	    scaleAfter		the pending repeat timer

namespace eval ::zq {
    variable Priv
    set Priv(scaleElement) ""
    set Priv(scaleDragging) 0
    set Priv(scaleAfter) ""
}

bind Scale <Enter> {zq::ScaleActivate %W %x %y}
bind Scale <Motion> {zq::ScaleActivate %W %x %y}
bind Scale <Leave> {zq::ScaleLeave %W}
bind Scale <ButtonPress-1> {zq::ScaleButtonDown %W %x %y}
bind Scale <B1-Motion> {zq::ScaleDrag %W %x %y}
bind Scale <B1-Leave> {
    # Keeps the slider lit while a drag goes on outside the window.
}
bind Scale <B1-Enter> {
    # Likewise for Enter.
}
bind Scale <ButtonRelease-1> {zq::ScaleButtonUp %W %x %y}
bind Scale <Control-ButtonPress-1> {zq::ScaleControlPress %W %x %y}
bind Scale <Up> {zq::ScaleIncrement %W -1 little}
bind Scale <Left> {zq::ScaleIncrement %W -1 little}
bind Scale <Down> {zq::ScaleIncrement %W 1 little}
bind Scale <Right> {zq::ScaleIncrement %W 1 little}
bind Scale <Control-Up> {zq::ScaleIncrement %W -1 big}
bind Scale <Control-Left> {zq::ScaleIncrement %W -1 big}
bind Scale <Control-Down> {zq::ScaleIncrement %W 1 big}
bind Scale <Control-Right> {zq::ScaleIncrement %W 1 big}
bind Scale <Home> {zq::ScaleGoTo %W from}
bind Scale <End> {zq::ScaleGoTo %W to}
bind Scale <Destroy> {zq::ScaleDestroyed %W}

proc ::zq::ScaleDisabled {w} {
    expr {[$w cget -state] eq "disabled"}
}

# ::zq::ScaleActivate --
#
#	The pointer moved over the scale: the slider is active while the
#	pointer is on it (not while button 1 holds a drag).

proc ::zq::ScaleActivate {w x y} {
    variable Priv
    if {[ScaleDisabled $w] || $Priv(scaleDragging)} {
	return
    }
    set state [expr {[$w identify $x $y] eq "slider" ? "active" : "normal"}]
    if {[$w cget -state] ne $state} {
	$w configure -state $state
    }
}

proc ::zq::ScaleLeave {w} {
    variable Priv
    if {!$Priv(scaleDragging) && [$w cget -state] eq "active"} {
	$w configure -state normal
    }
}

# ::zq::ScaleStep --
#
#	The amount of one step: "little" is the resolution (a hundredth of
#	the range without one); "big" is -bigincrement, or without one a
#	tenth of the range, at least the resolution and a multiple of it.

proc ::zq::ScaleStep {w size} {
    set range [expr {abs([$w cget -to] - [$w cget -from])}]
    set resolution [$w cget -resolution]
    if {$size eq "little"} {
	return [expr {$resolution > 0 ? $resolution : $range / 100.0}]
    }
    set big [expr {abs([$w cget -bigincrement])}]
    if {$big > 0} {
	return $big
    }
    set big [expr {$range / 10.0}]
    if {$resolution > 0} {
	set big [expr {max(1.0, ceil($big / $resolution)) * $resolution}]
    }
    return $big
}

# ::zq::ScaleIncrement --
#
#	Moves the value one step: dir -1 towards -from, 1 towards -to.

proc ::zq::ScaleIncrement {w dir size} {
    if {[ScaleDisabled $w]} {
	return
    }
    set sign [expr {[$w cget -to] >= [$w cget -from] ? 1 : -1}]
    $w set [expr {[$w get] + $dir * $sign * [ScaleStep $w $size]}]
}

proc ::zq::ScaleGoTo {w end} {
    if {![ScaleDisabled $w]} {
	$w set [$w cget -$end]
    }
}

# ::zq::ScaleButtonDown --
#
#	Button 1: takes the focus (unless -takefocus is 0), starts a drag on
#	the slider, or steps towards the pointer on the trough and repeats.

proc ::zq::ScaleButtonDown {w x y} {
    variable Priv
    if {[ScaleDisabled $w]} {
	return
    }
    if {[$w cget -takefocus] ni {0 false no off}} {
	focus $w
    }
    set Priv(scaleElement) [$w identify $x $y]
    set Priv(scalePressX) $x
    set Priv(scalePressY) $y
    switch -- $Priv(scaleElement) {
	slider {
	    lassign [$w coords] cx cy
	    set Priv(scaleDragDX) [expr {$x - $cx}]
	    set Priv(scaleDragDY) [expr {$y - $cy}]
	    set Priv(scaleDragging) 1
	    $w configure -state active
	}
	trough1 - trough2 {
	    # Setting the value writes the -variable, whose traces may
	    # destroy w.
	    ScaleTroughStep $w
	    if {[winfo exists $w]} {
		ScaleRepeatAfter $w [$w cget -repeatdelay]
	    }
	}
    }
}

proc ::zq::ScaleTroughStep {w} {
    variable Priv
    ScaleIncrement $w [expr {$Priv(scaleElement) eq "trough1" ? -1 : 1}] big
}

proc ::zq::ScaleRepeatAfter {w delay} {
    variable Priv
    after cancel $Priv(scaleAfter)
    set Priv(scaleAfter) ""
    if {$delay > 0} {
	set Priv(scaleAfter) [after $delay [list ::zq::ScaleRepeat $w]]
    }
}

# ::zq::ScaleRepeat --
#
#	Auto-repeat of a held trough click: steps again while the point
#	first pressed still lies on the same side of the slider.

proc ::zq::ScaleRepeat {w} {
    variable Priv
    set Priv(scaleAfter) ""
    if {![winfo exists $w] || $Priv(scaleElement) ni {trough1 trough2}} {
	return
    }
    if {[$w identify $Priv(scalePressX) $Priv(scalePressY)] ne $Priv(scaleElement)} {
	return
    }
    ScaleTroughStep $w
    if {[winfo exists $w]} {
	ScaleRepeatAfter $w [$w cget -repeatinterval]
    }
}

proc ::zq::ScaleStopRepeat {} {
    variable Priv
    after cancel $Priv(scaleAfter)
    set Priv(scaleAfter) ""
    set Priv(scaleElement) ""
}

# ::zq::ScaleDestroyed --
#
#	A scale goes: its own repeat stops. Another scale's held click, whose
#	timer runs meanwhile, keeps repeating.

proc ::zq::ScaleDestroyed {w} {
    variable Priv
    set pending $Priv(scaleAfter)
    CancelAfterOf Priv(scaleAfter) $w
    if {$Priv(scaleAfter) ne $pending} {
	set Priv(scaleElement) ""
    }
}

# ::zq::ScaleDrag --
#
#	Button 1 moved during a slider drag: the slider's centre follows the
#	pointer, keeping the offset at which it was grabbed.

proc ::zq::ScaleDrag {w x y} {
    variable Priv
    if {!$Priv(scaleDragging) || [ScaleDisabled $w]} {
	return
    }
    $w set [$w get [expr {$x - $Priv(scaleDragDX)}] [expr {$y - $Priv(scaleDragDY)}]]
    if {![winfo exists $w]} {
	# A trace of the -variable destroyed w: its release never comes, so
	# the drag ends here and no other scale takes it over.
	set Priv(scaleDragging) 0
    }
}

proc ::zq::ScaleButtonUp {w x y} {
    variable Priv
    ScaleStopRepeat
    set Priv(scaleDragging) 0
    if {[winfo exists $w]} {
	ScaleActivate $w $x $y
    }
}

# ::zq::ScaleControlPress --
#
#	Control-button 1 on the trough: the value goes to that end.

proc ::zq::ScaleControlPress {w x y} {
    switch -- [$w identify $x $y] {
	trough1 {ScaleGoTo $w from}
	trough2 {ScaleGoTo $w to}
    }
}
