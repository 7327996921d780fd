# sizegrip.tcl --
#
#	Class bindings of the themed sizegrip: dragging it with button 1
#	resizes the sizegrip's toplevel by the distance the pointer moved, so
#	the window's corner follows the pointer. A disabled sizegrip does
#	nothing, and a direction that `wm resizable` fixes keeps its size.
#
#	State kept in ::zqs::sizegrip::Drag while a drag is under way:
#	toplevel	the window being resized (empty when no drag is on)
#	pressX/pressY	the pointer's root position at the press
#	width/height	the toplevel's size then, in its geometry units
#	incX/incY	pixels per geometry unit (the grid, when it has one)

namespace eval ::zqs::sizegrip {
    variable Drag
    array set Drag {toplevel {}}
}

bind TSizegrip <ButtonPress-1> {zqs::sizegrip::Press %W %X %Y}
bind TSizegrip <B1-Motion> {zqs::sizegrip::Motion %W %X %Y}
bind TSizegrip <ButtonRelease-1> {zqs::sizegrip::Release %W %X %Y}

# ::zqs::sizegrip::Press --
#
#	Starts a drag: remembers the pointer and the toplevel's size.

proc ::zqs::sizegrip::Press {w rootX rootY} {
    variable Drag
    if {[$w instate disabled]} {
	return
    }
    set top [winfo toplevel $w]
    if {![regexp {^(\d+)x(\d+)} [wm geometry $top] -> width height]} {
	return
    }
    lassign {1 1} incX incY
    set grid [wm grid $top]
    if {[llength $grid] == 4} {
	lassign $grid -> -> incX incY
	set incX [expr {max(1, $incX)}]
	set incY [expr {max(1, $incY)}]
    }
    array set Drag [list toplevel $top pressX $rootX pressY $rootY \
	width $width height $height incX $incX incY $incY]
}

# ::zqs::sizegrip::Motion --
#
#	Resizes the toplevel by the pointer's movement since the press, in
#	whole geometry units (partial ones dropped) and never below one unit.

proc ::zqs::sizegrip::Motion {w rootX rootY} {
    variable Drag
    set top $Drag(toplevel)
    if {$top eq "" || ![winfo exists $top]} {
	return
    }
    lassign [wm resizable $top] resizeX resizeY
    set width $Drag(width)
    set height $Drag(height)
    if {$resizeX} {
	set width [expr {max(1, $width + [Units $rootX pressX incX])}]
    }
    if {$resizeY} {
	set height [expr {max(1, $height + [Units $rootY pressY incY])}]
    }
    wm geometry $top ${width}x$height
}

# ::zqs::sizegrip::Units --
#
#	The whole geometry units the pointer moved along one axis since the
#	press, partial ones dropped (toward zero).

proc ::zqs::sizegrip::Units {root pressKey incKey} {
    variable Drag
    expr {int(double($root - $Drag($pressKey)) / $Drag($incKey))}
}

# ::zqs::sizegrip::Release --
#
#	Ends the drag after a last resize to the release position.

proc ::zqs::sizegrip::Release {w rootX rootY} {
    variable Drag
    if {$Drag(toplevel) ne ""} {
	Motion $w $rootX $rootY
	set Drag(toplevel) {}
    }
}
