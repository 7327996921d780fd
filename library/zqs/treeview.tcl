# treeview.tcl --
#
#	Class bindings of themed treeviews. Button 1 on an item selects it as
#	-selectmode allows (extended: Shift extends from the anchor, Control
#	toggles; multiple: a click toggles; browse and single: the item alone;
#	none: nothing); on the open/close indicator it opens or closes the item,
#	and a double click does the same anywhere on the item. Left closes an
#	open item or goes to the parent, Right opens a closed one, Return does
#	either; Up, Down, Home, End, Prior and Next move the focus item and
#	select it. An item the user opens becomes the focus and gets
#	<<TreeviewOpen>> before it opens (a binding may fill in its children);
#	one the user closes gets <<TreeviewClose>> after it closed. Button 1
#	on a heading presses it and, released over it, runs its -command;
#	pressed on a column separator it drags the column's right edge. The
#	wheel scrolls the rows, with Shift the columns.
#
#	State kept in ::zqs::treeview::State while button 1 is held:
#	    widget	the treeview the press went to
#	    kind	what was pressed: heading, separator or item
#	    column	the heading's or separator's column (display index form)

namespace eval ::zqs::treeview {
    variable State
    array set State {widget {} kind {} column {}}
}

bind Treeview <ButtonPress-1> {::zqs::treeview::Press %W %x %y select}
bind Treeview <Shift-ButtonPress-1> {::zqs::treeview::Press %W %x %y extend}
bind Treeview <Control-ButtonPress-1> {::zqs::treeview::Press %W %x %y toggle}
bind Treeview <Double-ButtonPress-1> {::zqs::treeview::DoubleClick %W %x %y}
bind Treeview <B1-Motion> {::zqs::treeview::Motion %W %x %y}
bind Treeview <ButtonRelease-1> {::zqs::treeview::Release %W %x %y}
bind Treeview <Left> {::zqs::treeview::Close %W}
bind Treeview <Right> {::zqs::treeview::Open %W}
bind Treeview <Up> {::zqs::treeview::Step %W prev select}
bind Treeview <Down> {::zqs::treeview::Step %W next select}
bind Treeview <Shift-Up> {::zqs::treeview::Step %W prev extend}
bind Treeview <Shift-Down> {::zqs::treeview::Step %W next extend}
bind Treeview <Home> {::zqs::treeview::GoTo %W [::zqs::treeview::FirstItem %W]}
bind Treeview <End> {::zqs::treeview::GoTo %W [::zqs::treeview::LastItem %W]}
bind Treeview <Prior> {::zqs::treeview::Page %W prev}
bind Treeview <Next> {::zqs::treeview::Page %W next}
bind Treeview <Return> {::zqs::treeview::Toggle %W [%W focus]}
bind Treeview <MouseWheel> {::zqs::treeview::Wheel %W %D y}
bind Treeview <Shift-MouseWheel> {::zqs::treeview::Wheel %W %D x}
bind Treeview <Destroy> {::zq::WheelForget %W}

# ::zqs::treeview::Press --
#
#	Button 1 went down: a heading is pressed, a separator starts a column
#	drag, the indicator opens or closes the item, and anywhere else on an
#	item selects it (how is the third argument: select, extend or toggle).

proc ::zqs::treeview::Press {w x y how} {
    variable State
    if {[$w instate disabled]} {
	return
    }
    if {[$w cget -takefocus] ne ""} {
	focus $w
    }
    set where [$w identify $x $y]
    set State(widget) $w
    set State(kind) [lindex $where 0]
    set State(column) [lindex $where 1]
    switch -- [lindex $where 0] {
	heading {
	    $w heading $State(column) state pressed
	}
	separator {}
	item {
	    if {[string match *indicator [lindex $where 2]]} {
		Toggle $w [lindex $where 1]
		set State(kind) {}
	    } else {
		Select $w [lindex $where 1] $how
	    }
	}
	row {
	    Select $w [lindex $where 1] $how
	}
	cell {
	    Select $w [lindex $where 1] $how [lindex $where 2]
	}
	default {
	    set State(kind) {}
	}
    }
}

# ::zqs::treeview::Motion --
#
#	Button 1 is held: a dragged separator follows the pointer; a pressed
#	heading shows pressed only while the pointer is over it.

proc ::zqs::treeview::Motion {w x y} {
    variable State
    if {$State(widget) ne $w} {
	return
    }
    switch -- $State(kind) {
	separator {
	    $w drag $State(column) $x
	}
	heading {
	    set where [$w identify $x $y]
	    if {$where eq [list heading $State(column)]} {
		$w heading $State(column) state pressed
	    } else {
		$w heading $State(column) state !pressed
	    }
	}
    }
}

# ::zqs::treeview::Release --
#
#	Button 1 came up: a drag ends with `drop`; a heading released over
#	itself runs its -command at global level.

proc ::zqs::treeview::Release {w x y} {
    variable State
    if {$State(widget) ne $w} {
	return
    }
    set kind $State(kind)
    set column $State(column)
    array set State {widget {} kind {} column {}}
    switch -- $kind {
	separator {
	    $w drop
	}
	heading {
	    $w heading $column state !pressed
	    if {[$w identify $x $y] eq [list heading $column]} {
		set command [$w heading $column -command]
		if {$command ne ""} {
		    uplevel #0 $command
		}
	    }
	}
    }
}

# ::zqs::treeview::DoubleClick --
#
#	A double click on an item opens or closes it (on the indicator this is
#	the second of two quick clicks, each of which toggles it).

proc ::zqs::treeview::DoubleClick {w x y} {
    set where [$w identify $x $y]
    if {[lindex $where 0] in {item row cell}} {
	Toggle $w [lindex $where 1]
    }
}

# ::zqs::treeview::Toggle --
#
#	Opens a closed item or closes an open one, as the user asked.

proc ::zqs::treeview::Toggle {w item} {
    if {$item eq ""} {
	return
    }
    if {[$w item $item -open]} {
	CloseItem $w $item
    } else {
	OpenItem $w $item
    }
}

# ::zqs::treeview::OpenItem, ::zqs::treeview::CloseItem --
#
#	Open a closed item that has children, or close an open one, for the
#	user: the item becomes the focus, and <<TreeviewOpen>> is sent before
#	it opens (its bindings may add children, delete the item or destroy
#	the treeview), <<TreeviewClose>> after it closed.

proc ::zqs::treeview::OpenItem {w item} {
    if {[$w item $item -open] || ![$w haschildren $item]} {
	return
    }
    if {[$w focus] ne $item} {
	$w focus $item
    }
    if {[::zqs::Gone $w event generate $w <<TreeviewOpen>>] || ![$w exists $item]} {
	return
    }
    $w item $item -open 1
}

proc ::zqs::treeview::CloseItem {w item} {
    if {![$w item $item -open]} {
	return
    }
    if {[$w focus] ne $item} {
	$w focus $item
    }
    $w item $item -open 0
    event generate $w <<TreeviewClose>>
}

# ::zqs::treeview::Select --
#
#	Makes the item (or its cell, with -selecttype cell) the focus and
#	changes the selection as -selectmode allows: select takes the item
#	alone, extend adds the range from the anchor, toggle flips the item.

proc ::zqs::treeview::Select {w item how {column {}}} {
    set mode [$w cget -selectmode]
    set cellMode [expr {[$w cget -selecttype] eq "cell" && $column ne ""}]
    if {$cellMode} {
	$w cellfocus [list $item $column]
    } else {
	$w focus $item
    }
    if {$mode eq "none"} {
	return
    }
    if {$mode eq "multiple" && $how eq "select"} {
	set how toggle
    }
    if {$mode ne "extended" && $mode ne "multiple"} {
	set how select
    }
    if {$how eq "extend" && [$w selection anchor] eq ""} {
	set how select
    }
    set sel [expr {$cellMode ? "cellselection" : "selection"}]
    set target [expr {$cellMode ? [list [list $item $column]] : [list $item]}]
    switch -- $how {
	select {
	    $w $sel set $target
	    $w $sel anchor [lindex $target 0]
	}
	toggle {
	    $w $sel toggle $target
	    $w $sel anchor [lindex $target 0]
	}
	extend {
	    if {$cellMode} {
		$w cellselection set [lindex [$w cellselection anchor]] [list $item $column]
	    } else {
		$w selection set [$w selection anchor] $item
	    }
	}
    }
}

# ::zqs::treeview::Close, ::zqs::treeview::Open --
#
#	Left closes the focus item when it is open, else moves to its parent;
#	Right opens the focus item when it has children and is closed.

proc ::zqs::treeview::Close {w} {
    set item [$w focus]
    if {$item eq ""} {
	return
    }
    if {[$w item $item -open] && [$w haschildren $item]} {
	CloseItem $w $item
    } elseif {[$w parent $item] ne ""} {
	GoTo $w [$w parent $item]
    }
}

proc ::zqs::treeview::Open {w} {
    set item [$w focus]
    if {$item ne ""} {
	OpenItem $w $item
    }
}

# ::zqs::treeview::Step --
#
#	Moves the focus to the next or previous item shown (prev or next) and
#	selects it; with extend the selection runs from the anchor.

proc ::zqs::treeview::Step {w direction how} {
    set item [$w focus]
    if {$item eq ""} {
	set target [FirstItem $w]
    } elseif {$direction eq "next"} {
	set target [$w after $item]
    } else {
	set target [$w before $item]
    }
    if {$target ne ""} {
	GoTo $w $target $how
    }
}

# ::zqs::treeview::GoTo --
#
#	Makes the item the focus, shows it and selects it (see Select).

proc ::zqs::treeview::GoTo {w item {how select}} {
    if {$item eq ""} {
	return
    }
    $w see $item
    Select $w $item $how
}

# ::zqs::treeview::FirstItem, ::zqs::treeview::LastItem --
#
#	The first and the last item shown (hidden items and the children of
#	closed items are not shown).

proc ::zqs::treeview::FirstItem {w} {
    foreach item [$w children {}] {
	if {![$w item $item -hidden]} {
	    return $item
	}
    }
    return {}
}

proc ::zqs::treeview::LastItem {w} {
    set last {}
    set parent {}
    while {1} {
	set pick {}
	foreach item [lreverse [$w children $parent]] {
	    if {![$w item $item -hidden]} {
		set pick $item
		break
	    }
	}
	if {$pick eq ""} {
	    return $last
	}
	set last $pick
	if {![$w item $pick -open]} {
	    return $last
	}
	set parent $pick
    }
}

# ::zqs::treeview::Page --
#
#	Moves the focus a page of rows up (prev) or down (next).

proc ::zqs::treeview::Page {w direction} {
    set item [$w focus]
    if {$item eq ""} {
	set item [FirstItem $w]
    }
    if {$item eq ""} {
	return
    }
    set rows 1
    set box [$w bbox $item]
    if {[llength $box] == 4 && [lindex $box 3] > 0} {
	set rows [expr {max(1, [winfo height $w] / [lindex $box 3] - 2)}]
    }
    set command [expr {$direction eq "next" ? "after" : "before"}]
    for {set i 0} {$i < $rows} {incr i} {
	set next [$w $command $item]
	if {$next eq ""} {
	    break
	}
	set item $next
    }
    GoTo $w $item
}

# ::zqs::treeview::Wheel --
#
#	Scrolls by the wheel: four rows a notch (axis y), or with Shift
#	(axis x) columns by 30 points a notch.

proc ::zqs::treeview::Wheel {w delta axis} {
    set perNotch [expr {$axis eq "y" ? 4 : [winfo pixels $w 30p]}]
    set units [::zq::WheelUnits $w $delta $perNotch $axis]
    if {$units != 0} {
	$w ${axis}view scroll [expr {-$units}] units
    }
}
