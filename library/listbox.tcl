# listbox.tcl --
#
#	Class bindings of listboxes: selection by mouse and keyboard in the
#	four selection modes (browse, single, multiple, extended), automatic
#	scrolling while dragging outside the window, scanning with button 2
#	and the mouse wheel. Every user action that changes the selection
#	sends <<ListboxSelect>> to the listbox.
#
#	State kept in ::zq::Priv:
#	listboxWindow	the listbox the two entries below belong to
#	listboxPrev	the element last reached by a drag or an extension
#	listboxSelection the selection when an extension began, for restoring
#			elements the extension leaves again and for Escape
#	listboxAfter	the pending automatic-scroll timer
#	x, y		the pointer position of the last drag event

namespace eval ::zq {
    variable Priv
    set Priv(listboxWindow) ""
    set Priv(listboxPrev) ""
    set Priv(listboxSelection) {}
    set Priv(listboxAfter) ""
}

# ::zq::ListboxOwnState --
#
#	The drag and extension state is kept for one listbox at a time:
#	another listbox (or one made anew under the same name) starts with
#	none, instead of comparing its elements with the other's.

proc ::zq::ListboxOwnState {w} {
    variable Priv
    if {$Priv(listboxWindow) ne $w} {
	set Priv(listboxWindow) $w
	set Priv(listboxPrev) ""
	set Priv(listboxSelection) {}
    }
}

# ---- Mouse --------------------------------------------------------------

bind Listbox <1> {
    if {[winfo exists %W]} {
	zq::ListboxBeginSelect %W [%W index @%x,%y] 1
    }
}
# The first click of a double click selected the element; the second one
# leaves the selection alone (so that it does not toggle back in multiple mode).
bind Listbox <Double-1> {
    # Nothing more to do.
}
bind Listbox <B1-Motion> {
    set zq::Priv(x) %x
    set zq::Priv(y) %y
    zq::ListboxMotion %W [%W index @%x,%y]
}
bind Listbox <ButtonRelease-1> {
    zq::ListboxCancelRepeat
    if {[%W cget -state] eq "normal"} {
	%W activate @%x,%y
    }
}
bind Listbox <Shift-1> {
    zq::ListboxBeginExtend %W [%W index @%x,%y]
}
bind Listbox <Control-1> {
    zq::ListboxBeginToggle %W [%W index @%x,%y]
}
bind Listbox <B1-Leave> {
    set zq::Priv(x) %x
    set zq::Priv(y) %y
    zq::ListboxAutoScan %W
}
bind Listbox <B1-Enter> {
    zq::ListboxCancelRepeat
}
bind Listbox <2> {
    %W scan mark %x %y
}
bind Listbox <B2-Motion> {
    %W scan dragto %x %y
}
bind Listbox <MouseWheel> {::zq::ListboxWheel %W %D y}
bind Listbox <Shift-MouseWheel> {::zq::ListboxWheel %W %D x}
bind Listbox <Destroy> {
    ::zq::CancelAfterOf ::zq::Priv(listboxAfter) %W
    if {$::zq::Priv(listboxWindow) eq "%W"} {
	set ::zq::Priv(listboxWindow) ""
    }
    ::zq::WheelForget %W
}

# ---- Keyboard -----------------------------------------------------------

bind Listbox <Up> {zq::ListboxUpDown %W -1}
bind Listbox <Down> {zq::ListboxUpDown %W 1}
bind Listbox <Shift-Up> {zq::ListboxExtendUpDown %W -1}
bind Listbox <Shift-Down> {zq::ListboxExtendUpDown %W 1}
bind Listbox <Left> {%W xview scroll -1 units}
bind Listbox <Right> {%W xview scroll 1 units}
bind Listbox <Control-Left> {%W xview scroll -1 pages}
bind Listbox <Control-Right> {%W xview scroll 1 pages}
bind Listbox <Prior> {
    %W yview scroll -1 pages
    %W activate @0,0
}
bind Listbox <Next> {
    %W yview scroll 1 pages
    %W activate @0,0
}
bind Listbox <Home> {%W xview moveto 0}
bind Listbox <End> {%W xview moveto 1}
bind Listbox <Control-Home> {zq::ListboxJump %W 0}
bind Listbox <Control-End> {zq::ListboxJump %W end}
bind Listbox <Control-Shift-Home> {zq::ListboxDataExtend %W 0}
bind Listbox <Control-Shift-End> {zq::ListboxDataExtend %W end}
bind Listbox <space> {zq::ListboxBeginSelect %W [%W index active] 0}
bind Listbox <Select> {zq::ListboxBeginSelect %W [%W index active] 0}
bind Listbox <Control-Shift-space> {zq::ListboxDataExtend %W [%W index active]}
bind Listbox <Shift-Select> {zq::ListboxDataExtend %W [%W index active]}
bind Listbox <Escape> {zq::ListboxCancel %W}
bind Listbox <Control-slash> {zq::ListboxSelectAll %W}
bind Listbox <Control-backslash> {
    if {[%W cget -selectmode] ne "browse"} {
	zq::ListboxChange %W {%W selection clear 0 end}
    }
}

# ---- Procedures ---------------------------------------------------------

# ::zq::ListboxChange --
#
#	Evaluates a script that may change the selection of w, and sends
#	<<ListboxSelect>> when the selection differs afterwards. Returns
#	whether w still exists: a binding of the event may destroy it.

proc ::zq::ListboxChange {w script} {
    set before [$w curselection]
    uplevel 1 $script
    if {[winfo exists $w] && [$w curselection] ne $before} {
	event generate $w <<ListboxSelect>>
    }
    winfo exists $w
}

# ::zq::ListboxBeginSelect --
#
#	Button 1 (or space) on element el: selects it the way the mode
#	says and makes it the anchor. With focus true the listbox takes the
#	keyboard focus.

proc ::zq::ListboxBeginSelect {w el focus} {
    variable Priv
    ListboxOwnState $w
    if {[$w cget -state] ne "normal"} {
	return
    }
    ListboxChange $w {
	if {[$w cget -selectmode] eq "multiple"} {
	    if {[$w selection includes $el]} {
		$w selection clear $el
	    } else {
		$w selection set $el
	    }
	} else {
	    $w selection clear 0 end
	    $w selection set $el
	    $w selection anchor $el
	    set Priv(listboxSelection) {}
	    set Priv(listboxPrev) $el
	}
    }
    if {$focus && [winfo exists $w]} {
	focus $w
    }
}

# ::zq::ListboxMotion --
#
#	The pointer dragged onto element el with button 1 down: browse mode
#	moves the selection there; extended mode stretches the range from
#	the anchor to el, giving elements it leaves their earlier state.

proc ::zq::ListboxMotion {w el} {
    variable Priv
    ListboxOwnState $w
    if {[$w cget -state] ne "normal" || $el eq $Priv(listboxPrev)} {
	return
    }
    switch -- [$w cget -selectmode] {
	browse {
	    ListboxChange $w {
		$w selection clear 0 end
		$w selection set $el
	    }
	    set Priv(listboxPrev) $el
	}
	extended {
	    ListboxChange $w {ListboxStretch $w $el}
	}
    }
}

# ::zq::ListboxStretch --
#
#	Extended mode: the selected range runs from the anchor to el; the
#	elements between the previous end and el that fall outside it get
#	back their state from when the extension began.

proc ::zq::ListboxStretch {w el} {
    variable Priv
    ListboxOwnState $w
    set i $Priv(listboxPrev)
    if {$i eq ""} {
	set i $el
	$w selection set $el
    }
    set anchor [$w index anchor]
    if {[$w selection includes anchor]} {
	$w selection clear $i $el
	$w selection set anchor $el
    } else {
	$w selection clear $i $el
	$w selection clear anchor $el
    }
    while {$i < $el && $i < $anchor} {
	if {$i in $Priv(listboxSelection)} {
	    $w selection set $i
	}
	incr i
    }
    while {$i > $el && $i > $anchor} {
	if {$i in $Priv(listboxSelection)} {
	    $w selection set $i
	}
	incr i -1
    }
    set Priv(listboxPrev) $el
}

# ::zq::ListboxBeginExtend --
#
#	Shift-button 1: in extended mode with a selected anchor, stretches
#	the selection to el; otherwise a plain selection.

proc ::zq::ListboxBeginExtend {w el} {
    if {[$w cget -state] ne "normal"} {
	return
    }
    if {[$w cget -selectmode] eq "extended"} {
	if {[$w selection includes anchor]} {
	    ListboxMotion $w $el
	} else {
	    ListboxBeginToggle $w $el
	}
    } else {
	ListboxBeginSelect $w $el 1
    }
}

# ::zq::ListboxBeginToggle --
#
#	Control-button 1: in extended mode toggles el alone and makes it
#	the anchor; in other modes a plain selection.

proc ::zq::ListboxBeginToggle {w el} {
    variable Priv
    ListboxOwnState $w
    if {[$w cget -state] ne "normal"} {
	return
    }
    if {[$w cget -selectmode] ne "extended"} {
	ListboxBeginSelect $w $el 1
	return
    }
    set Priv(listboxSelection) [$w curselection]
    set Priv(listboxPrev) $el
    ListboxChange $w {
	$w selection anchor $el
	if {[$w selection includes $el]} {
	    $w selection clear $el
	} else {
	    $w selection set $el
	}
    }
}

# ::zq::ListboxAutoScan --
#
#	Button 1 dragged outside the listbox: scrolls towards the pointer,
#	extends the selection to the element reached and repeats while the
#	button stays down outside.

proc ::zq::ListboxAutoScan {w} {
    variable Priv
    if {![winfo exists $w]} {
	return
    }
    set x $Priv(x)
    set y $Priv(y)
    if {$y >= [winfo height $w]} {
	$w yview scroll 1 units
    } elseif {$y < 0} {
	$w yview scroll -1 units
    } elseif {$x >= [winfo width $w]} {
	$w xview scroll 2 units
    } elseif {$x < 0} {
	$w xview scroll -2 units
    } else {
	return
    }
    ListboxMotion $w [$w index @$x,$y]
    if {![winfo exists $w]} {
	return
    }
    set Priv(listboxAfter) [after 50 [list ::zq::ListboxAutoScan $w]]
}

proc ::zq::ListboxCancelRepeat {} {
    variable Priv
    after cancel $Priv(listboxAfter)
    set Priv(listboxAfter) ""
}

# ::zq::ListboxUpDown --
#
#	Up or Down: moves the active element by amount and, in browse and
#	extended modes, the selection with it.

proc ::zq::ListboxUpDown {w amount} {
    variable Priv
    ListboxOwnState $w
    if {[$w cget -state] ne "normal"} {
	return
    }
    $w activate [expr {[$w index active] + $amount}]
    $w see active
    switch -- [$w cget -selectmode] {
	browse {
	    ListboxChange $w {
		$w selection clear 0 end
		$w selection set active
	    }
	}
	extended {
	    if {![ListboxChange $w {
		$w selection clear 0 end
		$w selection set active
		$w selection anchor active
	    }]} {
		return
	    }
	    set Priv(listboxPrev) [$w index active]
	    set Priv(listboxSelection) {}
	}
    }
}

# ::zq::ListboxExtendUpDown --
#
#	Shift-Up or Shift-Down in extended mode: moves the active element
#	and stretches the selection to it.

proc ::zq::ListboxExtendUpDown {w amount} {
    variable Priv
    ListboxOwnState $w
    if {[$w cget -selectmode] ne "extended"} {
	ListboxUpDown $w $amount
	return
    }
    set active [$w index active]
    if {![$w selection includes anchor]} {
	$w selection anchor $active
	set Priv(listboxPrev) $active
	set Priv(listboxSelection) [$w curselection]
	if {![ListboxChange $w {$w selection set $active}]} {
	    return
	}
    }
    $w activate [expr {$active + $amount}]
    $w see active
    ListboxMotion $w [$w index active]
}

# ::zq::ListboxJump --
#
#	Control-Home or Control-End: makes el active and visible and, except
#	in multiple mode, the only selected element.

proc ::zq::ListboxJump {w el} {
    variable Priv
    ListboxOwnState $w
    if {[$w cget -state] ne "normal"} {
	return
    }
    $w activate $el
    $w see $el
    if {[$w cget -selectmode] ne "multiple"} {
	if {![ListboxChange $w {
	    $w selection clear 0 end
	    $w selection set $el
	    $w selection anchor $el
	}]} {
	    return
	}
	set Priv(listboxPrev) [$w index $el]
	set Priv(listboxSelection) {}
    }
}

# ::zq::ListboxDataExtend --
#
#	Keyboard extension to el: in extended mode stretches the selection,
#	in multiple mode toggles el, in the others selects el.

proc ::zq::ListboxDataExtend {w el} {
    if {[$w cget -state] ne "normal"} {
	return
    }
    switch -- [$w cget -selectmode] {
	extended {
	    $w activate $el
	    $w see $el
	    if {[$w selection includes anchor]} {
		ListboxMotion $w [$w index $el]
	    }
	}
	multiple {
	    ListboxBeginSelect $w [$w index $el] 0
	}
	default {
	    ListboxJump $w $el
	}
    }
}

# ::zq::ListboxCancel --
#
#	Escape in extended mode: the range of the extension under way gets
#	back the selection it had when the extension began.

proc ::zq::ListboxCancel {w} {
    variable Priv
    ListboxOwnState $w
    if {[$w cget -state] ne "normal" || [$w cget -selectmode] ne "extended"
	    || $Priv(listboxPrev) eq ""} {
	return
    }
    set first [$w index anchor]
    set last $Priv(listboxPrev)
    if {$first > $last} {
	lassign [list $last $first] first last
    }
    ListboxChange $w {
	$w selection clear $first $last
	for {set i $first} {$i <= $last} {incr i} {
	    if {$i in $Priv(listboxSelection)} {
		$w selection set $i
	    }
	}
    }
}

# ::zq::ListboxSelectAll --
#
#	Control-slash: selects every element in multiple and extended
#	modes, only the active one in the single-element modes.

proc ::zq::ListboxSelectAll {w} {
    if {[$w cget -state] ne "normal"} {
	return
    }
    ListboxChange $w {
	if {[$w cget -selectmode] in {single browse}} {
	    $w selection clear 0 end
	    $w selection set active
	} else {
	    $w selection set 0 end
	}
    }
}

# ::zq::ListboxWheel --
#
#	Scrolls by the wheel along the axis (x or y): a unit a notch (120),
#	towards the start for positive deltas; finer deltas add up.

proc ::zq::ListboxWheel {w delta axis} {
    set units [WheelUnits $w $delta 1 $axis]
    if {$units != 0} {
	$w ${axis}view scroll [expr {-$units}] units
    }
}
