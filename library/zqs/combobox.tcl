# combobox.tcl --
#
#	Class bindings of the themed combobox (TCombobox) and its drop-down
#	list: a borderless top-level window below the combobox holding a
#	listbox of -values (at most -height rows, with a scrollbar beyond).
#	The list is posted by a click on the arrow (anywhere when read-only)
#	or the Down key, after -postcommand ran; a click or Return on a value
#	makes it current and sends <<ComboboxSelected>>; Escape or a click
#	elsewhere takes the list down. The combobox keeps the keyboard focus.
#	At every post the list is placed from the sizes of the moment, on the
#	screen, and a posted list follows the combobox when it changes size
#	or place (after a theme change, for one). The wheel steps through the
#	values as Up and Down do, or scrolls the posted list.

namespace eval ::zqs::combobox {
    # posted($cb): whether the list of $cb is up.
    variable posted
    array set posted {}
}

::zqs::entry::BindClass TCombobox

# ---- The list window ------------------------------------------------------------------

proc ::zqs::combobox::Popdown {cb} {
    return $cb.popdown
}

# Makes the list window once per combobox.
proc ::zqs::combobox::MakePopdown {cb} {
    set top [Popdown $cb]
    if {[winfo exists $top]} {
	return $top
    }
    toplevel $top -borderwidth 1 -relief solid -class ComboboxPopdown
    wm withdraw $top
    wm overrideredirect $top 1
    listbox $top.l -exportselection 0 -selectmode browse -activestyle none \
	-borderwidth 0 -highlightthickness 0 -yscrollcommand [list $top.sb set]
    scrollbar $top.sb -orient vertical -command [list $top.l yview]
    grid $top.l -row 0 -column 0 -sticky nsew
    grid columnconfigure $top 0 -weight 1
    grid rowconfigure $top 0 -weight 1
    bindtags $top.l [list $top.l ComboboxListbox all]
    bind $top <ButtonPress> [list ::zqs::combobox::PressOutside $cb %X %Y]
    foreach {sequence script} {
	<Down> Move1 <Up> MoveUp <Return> ChooseActive <KP_Enter> ChooseActive
	<Escape> Unpost
    } {
	bind $top $sequence "[list ::zqs::combobox::$script $cb]; break"
    }
    return $top
}

# Fills the list from -values and shows -height rows at most.
proc ::zqs::combobox::FillList {cb} {
    set top [Popdown $cb]
    set values [$cb cget -values]
    $top.l delete 0 end
    $top.l insert end {*}$values
    set height [$cb cget -height]
    if {![string is integer -strict $height] || $height < 1} {
	set height 10
    }
    set rows [expr {max(1, min($height, [llength $values]))}]
    $top.l configure -height $rows
    if {[llength $values] > $rows} {
	grid $top.sb -row 0 -column 1 -sticky ns
    } else {
	grid remove $top.sb
    }
    set current [$cb current]
    set index [expr {$current eq "" ? 0 : $current}]
    $top.l selection clear 0 end
    if {[llength $values] > 0} {
	$top.l selection set $index
	$top.l activate $index
	$top.l see $index
    }
}

proc ::zqs::combobox::Post {cb} {
    variable posted
    if {[$cb instate disabled] || ([info exists posted($cb)] && $posted($cb))} {
	return
    }
    set command [$cb cget -postcommand]
    if {$command ne ""} {
	uplevel #0 $command
	if {![winfo exists $cb]} {
	    return
	}
    }
    set top [MakePopdown $cb]
    FillList $cb
    # Pending layouts, among them a theme change's, settle the sizes first.
    if {[::zqs::Gone $cb update idletasks]} {
	return
    }
    Place $cb
    wm deiconify $top
    raise $top
    set posted($cb) 1
    $cb state pressed
    GrabList $cb
}

# Places the list below the combobox, at least as wide as it, or above it
# when it does not fit below; kept on the screen on all four sides (over
# the combobox when it fits on neither side).
proc ::zqs::combobox::Place {cb} {
    set top [Popdown $cb]
    set screenWidth [winfo screenwidth $cb]
    set screenHeight [winfo screenheight $cb]
    set width [expr {min(max([winfo width $cb], [winfo reqwidth $top]), $screenWidth)}]
    set height [expr {min([winfo reqheight $top], $screenHeight)}]
    set x [expr {max(0, min([winfo rootx $cb], $screenWidth - $width))}]
    set below [expr {[winfo rooty $cb] + [winfo height $cb]}]
    set above [expr {[winfo rooty $cb] - $height}]
    if {$below + $height <= $screenHeight} {
	set y $below
    } elseif {$above >= 0} {
	set y $above
    } else {
	set y [expr {max(0, min($below, $screenHeight - $height))}]
    }
    wm geometry $top ${width}x$height+$x+$y
}

# A posted list moves with its combobox (bound to its <Configure>).
proc ::zqs::combobox::Follow {cb} {
    if {[IsPosted $cb]} {
	Place $cb
    }
}

# A theme change can move the combobox on the screen without a <Configure>
# of its own: when an ancestor moves (another widget above it changed
# size), the combobox keeps its place in its parent. A posted list is
# placed again once the new layouts have settled.
proc ::zqs::combobox::ThemeChanged {cb} {
    if {[IsPosted $cb]} {
	after idle [list ::zqs::combobox::Settle $cb]
    }
}

proc ::zqs::combobox::Settle {cb} {
    if {[winfo exists $cb] && ![::zqs::Gone $cb update idletasks]} {
	Follow $cb
    }
}

# Pointer events anywhere go to the posted list, so a click elsewhere takes
# it down; a global grab another client holds leaves a local one. A list
# not yet on the screen cannot be grabbed: that is tried again a while.
proc ::zqs::combobox::GrabList {cb {tries 100}} {
    if {![winfo exists $cb] || ![IsPosted $cb]} {
	return
    }
    set top [Popdown $cb]
    if {[catch {grab -global $top}] && [catch {grab $top}] && $tries > 0} {
	after 20 [list ::zqs::combobox::GrabList $cb [incr tries -1]]
    }
}

proc ::zqs::combobox::Unpost {cb} {
    variable posted
    set posted($cb) 0
    set top [Popdown $cb]
    if {[winfo exists $top]} {
	grab release $top
	wm withdraw $top
    }
    if {[winfo exists $cb]} {
	$cb state !pressed
	focus $cb
    }
}

proc ::zqs::combobox::IsPosted {cb} {
    variable posted
    expr {[info exists posted($cb)] && $posted($cb)}
}

# A press outside the list window while it is posted takes the list down.
proc ::zqs::combobox::PressOutside {cb X Y} {
    set top [Popdown $cb]
    if {$X < [winfo rootx $top] || $Y < [winfo rooty $top]
	    || $X >= [winfo rootx $top] + [winfo width $top]
	    || $Y >= [winfo rooty $top] + [winfo height $top]} {
	Unpost $cb
    }
}

# Makes the value at index current, takes the list down and announces it.
proc ::zqs::combobox::Choose {cb index} {
    Unpost $cb
    if {$index eq "" || $index < 0 || $index >= [llength [$cb cget -values]]} {
	return
    }
    if {[::zqs::Gone $cb $cb current $index]} {
	return
    }
    $cb selection range 0 end
    $cb icursor end
    event generate $cb <<ComboboxSelected>> -when mark
}

proc ::zqs::combobox::ChooseActive {cb} {
    Choose $cb [[Popdown $cb].l index active]
}

# Moves the list's active row by one.
proc ::zqs::combobox::MoveBy {cb delta} {
    set l [Popdown $cb].l
    set index [expr {max(0, min([$l index active] + $delta, [$l size] - 1))}]
    $l selection clear 0 end
    $l selection set $index
    $l activate $index
    $l see $index
}

proc ::zqs::combobox::Move1 {cb} {
    MoveBy $cb 1
}

proc ::zqs::combobox::MoveUp {cb} {
    MoveBy $cb -1
}

# ---- The combobox's own bindings -----------------------------------------------------------

# Button 1 on the arrow, or anywhere on a read-only combobox, toggles the list.
proc ::zqs::combobox::Press {cb x y} {
    if {[$cb instate disabled]} {
	return
    }
    if {[IsPosted $cb]} {
	Unpost $cb
	return
    }
    if {[OnArrow $cb $x $y]} {
	focus $cb
	Post $cb
	return
    }
    ::zqs::entry::Press $cb $x
}

# Steps the value with the keys or the wheel while the list is down: delta
# values back or forward, stopping at the ends.
proc ::zqs::combobox::Step {cb delta} {
    set values [$cb cget -values]
    if {[llength $values] == 0} {
	return
    }
    set current [$cb current]
    if {$current eq ""} {
	set index [expr {$delta > 0 ? 0 : [llength $values] - 1}]
    } else {
	set index [expr {max(0, min($current + $delta, [llength $values] - 1))}]
    }
    if {$index ne $current} {
	if {[::zqs::Gone $cb $cb current $index]} {
	    return
	}
	$cb selection range 0 end
	$cb icursor end
	event generate $cb <<ComboboxSelected>> -when mark
    }
}

# A key that works the posted list ends there (the binding breaks): the
# toplevel's and all's bindings, a dialog's Return and Escape among them,
# see only the keys the list did not take.
proc ::zqs::combobox::KeyDown {cb} {
    if {[IsPosted $cb]} {
	MoveBy $cb 1
	return -code break
    }
    Post $cb
}

proc ::zqs::combobox::KeyUp {cb} {
    if {[IsPosted $cb]} {
	MoveBy $cb -1
	return -code break
    }
    Step $cb -1
}

# The wheel steps as the keys do: up (a positive delta) to earlier values.
proc ::zqs::combobox::Wheel {cb delta} {
    set units [::zq::WheelUnits $cb $delta 1]
    if {$units != 0 && ![$cb instate disabled] && ![IsPosted $cb]} {
	Step $cb [expr {-$units}]
    }
}

# The wheel over the posted list scrolls it, a row a notch.
proc ::zqs::combobox::ListWheel {l delta} {
    set units [::zq::WheelUnits $l $delta 1]
    if {$units != 0} {
	$l yview scroll [expr {-$units}] units
    }
}

proc ::zqs::combobox::KeyReturn {cb} {
    if {[IsPosted $cb]} {
	ChooseActive $cb
	return -code break
    }
}

proc ::zqs::combobox::KeyEscape {cb} {
    if {[IsPosted $cb]} {
	Unpost $cb
	return -code break
    }
}

bind TCombobox <Button-1> {::zqs::combobox::Press %W %x %y}
# Quick clicks on the arrow (anywhere when read-only) toggle the list like single ones.
proc ::zqs::combobox::OnArrow {cb x y} {
    expr {[lindex [split [$cb identify element $x $y] .] end] eq "downarrow"
	|| [$cb instate readonly]}
}
bind TCombobox <Double-Button-1> {
    if {[::zqs::combobox::OnArrow %W %x %y]} {
	::zqs::combobox::Press %W %x %y
    } else {
	::zqs::entry::DoubleClick %W %x
    }
}
bind TCombobox <Triple-Button-1> {
    if {[::zqs::combobox::OnArrow %W %x %y]} {
	::zqs::combobox::Press %W %x %y
    } else {
	::zqs::entry::TripleClick %W
    }
}
bind TCombobox <Down> {::zqs::combobox::KeyDown %W}
bind TCombobox <Up> {::zqs::combobox::KeyUp %W}
bind TCombobox <Alt-Down> {::zqs::combobox::Post %W}
bind TCombobox <Return> {::zqs::combobox::KeyReturn %W}
bind TCombobox <KP_Enter> {::zqs::combobox::KeyReturn %W}
bind TCombobox <Escape> {::zqs::combobox::KeyEscape %W}
bind TCombobox <MouseWheel> {::zqs::combobox::Wheel %W %D}
bind TCombobox <Configure> {::zqs::combobox::Follow %W}
bind TCombobox <<ThemeChanged>> {::zqs::combobox::ThemeChanged %W}
bind TCombobox <Destroy> {
    array unset ::zqs::combobox::posted %W
    ::zqs::entry::Forget %W
}

# In the list: the row under the pointer follows it; a release on a row chooses it.
bind ComboboxListbox <Motion> {
    set zqs::combobox::row [%W nearest %y]
    %W selection clear 0 end
    %W selection set $zqs::combobox::row
    %W activate $zqs::combobox::row
}
bind ComboboxListbox <MouseWheel> {::zqs::combobox::ListWheel %W %D}
bind ComboboxListbox <Destroy> {::zq::WheelForget %W}
bind ComboboxListbox <ButtonRelease-1> {
    ::zqs::combobox::Choose [winfo parent [winfo parent %W]] [%W nearest %y]
}
