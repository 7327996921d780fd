# notebook.tcl --
#
#	Class bindings of themed notebooks. Button 1 on a tab selects it and
#	gives the notebook the focus (unless -takefocus is 0). With the focus,
#	Right and Down go to the next tab, Left and Up to the previous one;
#	the walk wraps around at the ends and skips tabs that are disabled or
#	hidden. Control-Tab and Control-Shift-Tab do the same from the
#	notebook or any window in its tabs (bound on "all", focus.tcl).

namespace eval ::zqs::notebook {}

bind TNotebook <ButtonPress-1> {::zqs::notebook::Press %W %x %y}
bind TNotebook <Right> {::zqs::notebook::Cycle %W 1}
bind TNotebook <Down> {::zqs::notebook::Cycle %W 1}
bind TNotebook <Left> {::zqs::notebook::Cycle %W -1}
bind TNotebook <Up> {::zqs::notebook::Cycle %W -1}

# ::zqs::notebook::Press --
#
#	Button 1 went down: a click on a tab that can be selected selects it;
#	clicks elsewhere (the client area, the empty end of the tab row) and
#	on disabled tabs do nothing.

proc ::zqs::notebook::Press {w x y} {
    set index [$w index @$x,$y]
    if {$index eq "" || [$w tab $index -state] eq "disabled"} {
	return
    }
    $w select $index
    if {[$w cget -takefocus] ni {0 false no off}} {
	focus $w
    }
}

# ::zqs::notebook::Cycle --
#
#	Selects the nearest tab in the direction of step (1 or -1) that is
#	neither disabled nor hidden, wrapping around at the ends. With no
#	current tab the walk starts before the first tab (or after the last).

proc ::zqs::notebook::Cycle {w step} {
    set count [$w index end]
    if {$count == 0} {
	return
    }
    set current [$w index current]
    if {$current eq ""} {
	set current [expr {$step > 0 ? -1 : $count}]
    }
    for {set i 1} {$i <= $count} {incr i} {
	set index [expr {($current + $i * $step) % $count}]
	if {[$w tab $index -state] eq "normal"} {
	    $w select $index
	    return
	}
    }
}

# ::zqs::notebook::CycleFrom --
#
#	Control-Tab in window from, which is the notebook w or lies in one of
#	its tabs: selects the next tab in the direction of step. When the
#	focus was in the tab left, it moves to the first window of the new
#	tab that wants it (the notebook itself when none does), so that it
#	never stays in a hidden window.

proc ::zqs::notebook::CycleFrom {w step from} {
    set old [$w select]
    Cycle $w $step
    set new [$w select]
    if {$from eq $w || $new eq $old} {
	return
    }
    # Placing the new tab's window may wait for idle time; until it is
    # mapped nothing in it is viewable. Idle scripts may destroy anything.
    update idletasks
    if {![winfo exists $w]} {
	return
    }
    set target ""
    if {[winfo exists $new]} {
	set target [::zq::traversal::First $new]
    }
    if {$target eq ""} {
	set target $w
    }
    ::zq::traversal::To $target
}
