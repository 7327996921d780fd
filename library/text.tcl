# text.tcl --
#
#	The class bindings of text widgets: typing at the insert mark, moving
#	the insert cursor by characters, words, lines and pages, selecting
#	with the mouse and with Shift, the clipboard events, undo and redo,
#	scrolling with the wheel, and which Tab keys stay in the text and
#	which move the focus on. Also ::zq::TextUndoRedoProcessMarks, which
#	the widget calls after each undo and redo.

namespace eval ::zq::text {
    # Per-widget drag state: Priv(<w>,mode) is char, word or line while
    # button 1 is down; Priv(<w>,x) and Priv(<w>,y) the last pointer
    # position, which the autoscan timer reads.
    variable Priv
    array set Priv {}
}

# The keys that raise the virtual events the bindings below act on; an
# application that binds the virtual events itself sees these keys too.
apply {{} {
    foreach {event keys} {
	<<Cut>> {<Control-x> <Key-F20>}
	<<Copy>> {<Control-c> <Key-F16>}
	<<Paste>> {<Control-v> <Key-F18>}
	<<Undo>> {<Control-z>}
	<<Redo>> {<Control-Z> <Control-y>}
	<<SelectAll>> {<Control-slash> <Control-a>}
	<<SelectNone>> {<Control-backslash>}
    } {
	foreach key $keys {
	    bind Text $key [list event generate %W $event]
	}
    }
}}

# ---- Small helpers ----------------------------------------------------------

# The name of the mark that anchors the selection of one widget.
proc ::zq::text::AnchorMark {w} {
    return zq::anchor$w
}

# Whether the widget has a selection.
proc ::zq::text::HasSelection {w} {
    expr {[llength [$w tag ranges sel]] > 0}
}

# Whether the widget accepts edits.
proc ::zq::text::Editable {w} {
    expr {[$w cget -state] eq "normal"}
}

# Deletes the selected text when the widget is editable; returns whether
# anything was deleted.
proc ::zq::text::DeleteSelection {w} {
    if {![HasSelection $w] || ![Editable $w]} {
	return 0
    }
    $w delete sel.first sel.last
    return 1
}

# Selects from index a to index b (in either order).
proc ::zq::text::SelectRange {w a b} {
    if {[$w compare $a > $b]} {
	lassign [list $a $b] b a
    }
    $w tag remove sel 1.0 end
    if {[$w compare $a < $b]} {
	$w tag add sel $a $b
    }
}

# Moves the insert mark to an index, dropping the selection, and shows it.
proc ::zq::text::MoveInsert {w index} {
    set index [$w index $index]
    $w tag remove sel 1.0 end
    $w mark set insert $index
    $w mark set [AnchorMark $w] $index
    $w see insert
}

# Moves the insert mark to an index and selects from the anchor to it;
# the anchor is the insert mark's old place when nothing is selected.
proc ::zq::text::ExtendTo {w index} {
    set anchor [AnchorMark $w]
    if {![HasSelection $w] || $anchor ni [$w mark names]} {
	$w mark set $anchor insert
    }
    set index [$w index $index]
    $w mark set insert $index
    SelectRange $w $anchor $index
    $w see insert
}

# Whether the character at an index is part of a word.
proc ::zq::text::IsWordChar {w index} {
    string is wordchar -strict [$w get $index]
}

# The start of the word before an index (skipping what separates words).
proc ::zq::text::PreviousWord {w index} {
    set i [$w index "$index - 1 indices"]
    while {[$w compare $i > 1.0] && ![IsWordChar $w $i]} {
	set i [$w index "$i - 1 indices"]
    }
    return [$w index "$i wordstart"]
}

# The end of the word after an index (skipping what separates words).
proc ::zq::text::NextWord {w index} {
    set i [$w index $index]
    set last [$w index "end - 1 indices"]
    while {[$w compare $i < $last] && ![IsWordChar $w $i]} {
	set i [$w index "$i + 1 indices"]
    }
    return [$w index "$i wordend"]
}

# The index a page above (dir -1) or below (dir 1) the insert mark, found
# by scrolling a page and taking the character at the cursor's old place.
proc ::zq::text::PageIndex {w dir} {
    set box [$w bbox insert]
    $w yview scroll $dir pages
    if {[llength $box] < 4} {
	return [$w index @0,0]
    }
    lassign $box x y - h
    return [$w index @$x,[expr {$y + $h / 2}]]
}

# ---- Typing and deleting ----------------------------------------------------

# Inserts typed text at the insert mark, replacing a selection that holds
# the insert mark.
proc ::zq::text::Type {w chars} {
    if {$chars eq "" || ![Editable $w]} {
	return
    }
    if {[HasSelection $w] && [$w compare sel.first <= insert]
	    && [$w compare sel.last >= insert]} {
	$w delete sel.first sel.last
    }
    $w insert insert $chars
    $w see insert
}

# Inserts the text of a key press; keys that give no text or only a
# control character insert nothing.
proc ::zq::text::TypeKey {w chars} {
    if {$chars ne "" && ![string is control $chars]} {
	Type $w $chars
    }
}

proc ::zq::text::Backspace {w} {
    if {[DeleteSelection $w] || ![Editable $w]} {
	$w see insert
	return
    }
    if {[$w compare insert != 1.0]} {
	$w delete "insert - 1 indices"
    }
    $w see insert
}

proc ::zq::text::DeleteForward {w} {
    if {![DeleteSelection $w] && [Editable $w]} {
	$w delete insert
    }
    $w see insert
}

# ---- Mouse selection --------------------------------------------------------

# Button 1 pressed: focus, place the insert mark at the pointer, start a
# selection in the given mode (char, word or line).
proc ::zq::text::Press {w x y mode} {
    variable Priv
    focus $w
    set Priv($w,mode) $mode
    set Priv($w,x) $x
    set Priv($w,y) $y
    set index [$w index @$x,$y]
    if {$mode eq "char"} {
	$w tag remove sel 1.0 end
	$w mark set insert $index
	$w mark set [AnchorMark $w] $index
    } else {
	$w mark set [AnchorMark $w] $index
	Drag $w $x $y
    }
}

# The range a drag in the current mode covers, from the anchor to a point.
proc ::zq::text::DragRange {w index} {
    variable Priv
    set anchor [$w index [AnchorMark $w]]
    if {[$w compare $index < $anchor]} {
	set first $index
	set last $anchor
    } else {
	set first $anchor
	set last $index
    }
    switch -- $Priv($w,mode) {
	word {
	    set first [$w index "$first wordstart"]
	    set last [$w index "$last wordend"]
	    if {[$w compare $first == $last]} {
		set last [$w index "$last + 1 indices"]
	    }
	}
	line {
	    set first [$w index "$first linestart"]
	    set last [$w index "$last lineend + 1 indices"]
	}
    }
    return [list $first $last [$w compare $index < $anchor]]
}

# Pointer moved with button 1 down: select from the anchor to the pointer
# and scroll while the pointer is outside the text.
proc ::zq::text::Drag {w x y} {
    variable Priv
    if {![info exists Priv($w,mode)]} {
	return
    }
    set Priv($w,x) $x
    set Priv($w,y) $y
    lassign [DragRange $w [$w index @$x,$y]] first last backward
    SelectRange $w $first $last
    $w mark set insert [expr {$backward ? $first : $last}]
    if {$Priv($w,mode) eq "char"} {
	$w mark set insert [$w index @$x,$y]
    }
    Autoscan $w
}

# Keeps scrolling while the pointer stays outside the window during a drag.
proc ::zq::text::Autoscan {w} {
    variable Priv
    if {![winfo exists $w] || ![info exists Priv($w,mode)]} {
	return
    }
    set x $Priv($w,x)
    set y $Priv($w,y)
    set scrolled 0
    if {$y < 0} {
	$w yview scroll -1 units
	set scrolled 1
    } elseif {$y >= [winfo height $w]} {
	$w yview scroll 1 units
	set scrolled 1
    } elseif {$x < 0} {
	$w xview scroll -1 units
	set scrolled 1
    } elseif {$x >= [winfo width $w]} {
	$w xview scroll 1 units
	set scrolled 1
    }
    after cancel [list ::zq::text::Autoscan $w]
    if {$scrolled} {
	lassign [DragRange $w [$w index @$x,$y]] first last backward
	SelectRange $w $first $last
	after 50 [list ::zq::text::Autoscan $w]
    }
}

# Button 1 released: the drag ends.
proc ::zq::text::Release {w} {
    variable Priv
    after cancel [list ::zq::text::Autoscan $w]
    unset -nocomplain Priv($w,mode) Priv($w,x) Priv($w,y)
}

# Shift and button 1: extend the selection from the anchor to the pointer.
proc ::zq::text::ShiftPress {w x y} {
    variable Priv
    focus $w
    set anchor [AnchorMark $w]
    if {$anchor ni [$w mark names]} {
	$w mark set $anchor insert
    }
    set Priv($w,mode) char
    Drag $w $x $y
}

# Button 2: paste the PRIMARY selection at the pointer.
proc ::zq::text::PastePrimary {w x y} {
    if {![Editable $w] || [catch {::zq::PasteText $w PRIMARY} chars]
	    || ![winfo exists $w]} {
	return
    }
    $w mark set insert [$w index @$x,$y]
    $w insert insert $chars
    $w see insert
}

# ---- Clipboard, undo and whole-text selection -------------------------------

proc ::zq::text::Copy {w} {
    if {![HasSelection $w]} {
	return
    }
    clipboard clear -displayof $w
    clipboard append -displayof $w [$w get sel.first sel.last]
}

proc ::zq::text::Cut {w} {
    if {![HasSelection $w]} {
	return
    }
    Copy $w
    DeleteSelection $w
}

proc ::zq::text::Paste {w} {
    if {![Editable $w] || [catch {::zq::PasteText $w CLIPBOARD} chars]
	    || ![winfo exists $w]} {
	return
    }
    set separate [expr {[$w cget -autoseparators] && [$w cget -undo]}]
    if {$separate} {
	$w configure -autoseparators 0
	$w edit separator
    }
    DeleteSelection $w
    $w insert insert $chars
    if {$separate} {
	$w edit separator
	$w configure -autoseparators 1
    }
    $w see insert
}

proc ::zq::text::Undo {w} {
    if {[Editable $w]} {
	catch {$w edit undo}
    }
}

proc ::zq::text::Redo {w} {
    if {[Editable $w]} {
	catch {$w edit redo}
    }
}

proc ::zq::text::SelectAll {w} {
    $w tag add sel 1.0 end
}

# ---- The wheel --------------------------------------------------------------

# Scrolls by a wheel delta, four lines or columns a notch (120); finer
# deltas add up.
proc ::zq::text::Wheel {w delta axis} {
    set units [::zq::WheelUnits $w $delta 4 $axis]
    if {$units != 0} {
	$w $axis scroll [expr {-$units}] units
    }
}

# ---- The bindings -----------------------------------------------------------

bind Text <Button-1> {::zq::text::Press %W %x %y char}
bind Text <Double-Button-1> {::zq::text::Press %W %x %y word}
bind Text <Triple-Button-1> {::zq::text::Press %W %x %y line}
bind Text <Shift-Button-1> {::zq::text::ShiftPress %W %x %y}
bind Text <B1-Motion> {::zq::text::Drag %W %x %y}
bind Text <ButtonRelease-1> {::zq::text::Release %W}
bind Text <Button-2> {::zq::text::PastePrimary %W %x %y}

bind Text <MouseWheel> {::zq::text::Wheel %W %D yview}
bind Text <Shift-MouseWheel> {::zq::text::Wheel %W %D xview}

bind Text <Left> {::zq::text::MoveInsert %W "insert - 1 indices"}
bind Text <Right> {::zq::text::MoveInsert %W "insert + 1 indices"}
bind Text <Up> {::zq::text::MoveInsert %W "insert - 1 display lines"}
bind Text <Down> {::zq::text::MoveInsert %W "insert + 1 display lines"}
bind Text <Shift-Left> {::zq::text::ExtendTo %W "insert - 1 indices"}
bind Text <Shift-Right> {::zq::text::ExtendTo %W "insert + 1 indices"}
bind Text <Shift-Up> {::zq::text::ExtendTo %W "insert - 1 display lines"}
bind Text <Shift-Down> {::zq::text::ExtendTo %W "insert + 1 display lines"}
bind Text <Control-Left> {::zq::text::MoveInsert %W [::zq::text::PreviousWord %W insert]}
bind Text <Control-Right> {::zq::text::MoveInsert %W [::zq::text::NextWord %W insert]}
bind Text <Control-Shift-Left> {::zq::text::ExtendTo %W [::zq::text::PreviousWord %W insert]}
bind Text <Control-Shift-Right> {::zq::text::ExtendTo %W [::zq::text::NextWord %W insert]}
bind Text <Home> {::zq::text::MoveInsert %W "insert display linestart"}
bind Text <End> {::zq::text::MoveInsert %W "insert display lineend"}
bind Text <Shift-Home> {::zq::text::ExtendTo %W "insert display linestart"}
bind Text <Shift-End> {::zq::text::ExtendTo %W "insert display lineend"}
bind Text <Control-Home> {::zq::text::MoveInsert %W 1.0}
bind Text <Control-End> {::zq::text::MoveInsert %W "end - 1 indices"}
bind Text <Control-Shift-Home> {::zq::text::ExtendTo %W 1.0}
bind Text <Control-Shift-End> {::zq::text::ExtendTo %W "end - 1 indices"}
bind Text <Prior> {::zq::text::MoveInsert %W [::zq::text::PageIndex %W -1]}
bind Text <Next> {::zq::text::MoveInsert %W [::zq::text::PageIndex %W 1]}
bind Text <Shift-Prior> {::zq::text::ExtendTo %W [::zq::text::PageIndex %W -1]}
bind Text <Shift-Next> {::zq::text::ExtendTo %W [::zq::text::PageIndex %W 1]}

bind Text <Delete> {::zq::text::DeleteForward %W}
bind Text <BackSpace> {::zq::text::Backspace %W}
bind Text <Return> {::zq::text::Type %W \n}
bind Text <KP_Enter> {::zq::text::Type %W \n}
# Tab types a tab character while the text is editable; otherwise, and
# with Shift, it moves the focus on (the bindings on "all"). Control-Tab
# and Control-Shift-Tab always leave the text.
bind Text <Tab> {
    if {[::zq::text::Editable %W]} {
	::zq::text::Type %W \t
	break
    }
}
bind Text <Shift-Tab> {# nothing}
bind Text <Control-Tab> {::zq::traversal::Step %W 1; break}
bind Text <Control-Shift-Tab> {::zq::traversal::Step %W -1; break}
bind Text <Control-ISO_Left_Tab> {::zq::traversal::Step %W -1; break}
bind Text <KeyPress> {::zq::text::TypeKey %W %A}

# Keys with Control, Alt or Meta are commands, not text; the bindings above
# that name such keys are more specific and still apply.
bind Text <Control-Key> {# nothing}
bind Text <Alt-Key> {# nothing}
bind Text <Meta-Key> {# nothing}
bind Text <Escape> {# nothing}

bind Text <<Cut>> {::zq::text::Cut %W}
bind Text <<Copy>> {::zq::text::Copy %W}
bind Text <<Paste>> {::zq::text::Paste %W}
bind Text <<Undo>> {::zq::text::Undo %W}
bind Text <<Redo>> {::zq::text::Redo %W}
bind Text <<SelectAll>> {::zq::text::SelectAll %W}
bind Text <<SelectNone>> {%W tag remove sel 1.0 end}

bind Text <Destroy> {
    ::zq::text::Release %W
    ::zq::WheelForget %W
}

# ::zq::text::MarkIndex --
#
#	The index of the mark in the widget, or empty when the widget cannot
#	name it: a widget limited to some lines does not see marks outside
#	them.

proc ::zq::text::MarkIndex {w mark} {
    if {[catch {$w index $mark} index]} {
	return {}
    }
    return $index
}

# ::zq::text::ShownRange --
#
#	The part of the range between a left and a right mark that lies in
#	the widget's lines, as its first and last index; empty when none of
#	it does. The left mark never lies after the right one, so when only
#	the left one is in the lines the range runs on past their end, and
#	when only the right one is, it began before their start. When neither
#	is, the range is taken to lie wholly outside.

proc ::zq::text::ShownRange {w left right} {
    set first [::zq::text::MarkIndex $w $left]
    set last [::zq::text::MarkIndex $w $right]
    if {$first eq {} && $last eq {}} {
	return {}
    }
    if {$first eq {}} {
	set first [$w index 1.0]
    }
    if {$last eq {}} {
	set last [$w index end]
    }
    list $first $last
}

# ::zq::TextUndoRedoProcessMarks --
#
#	Called after every undo and redo with the widget's path. The replayed
#	steps framed each changed range with a pair of marks zq::undoMarkL<N>
#	(left gravity) and zq::undoMarkR<N> (right gravity); this turns them
#	into a flat list of the ranges' first and last indices, sorted and
#	merged where they touch, and removes the marks. The list is the result
#	of the undo or redo. A widget limited to some lines (-startline,
#	-endline) reports the part of each range that lies in its lines.

proc ::zq::TextUndoRedoProcessMarks {w} {
    # The names are listed once: a step may leave many marks.
    set names [$w mark names]
    set rights [dict create]
    foreach mark [lsearch -all -inline -glob $names zq::undoMarkR*] {
	dict set rights $mark {}
    }
    # Taken by number: a step numbers its ranges in the order of their
    # places, so each index is counted from the one before.
    set numbered {}
    foreach mark [lsearch -all -inline -glob $names zq::undoMarkL*] {
	set n [string range $mark 13 end]
	if {[string is digit -strict $n]} {
	    lappend numbered [list $n $mark]
	}
    }
    set keyed {}
    set outside {}
    foreach item [lsort -dictionary -index 0 $numbered] {
	lassign $item n mark
	set right zq::undoMarkR$n
	if {![dict exists $rights $right]} {
	    lappend outside $mark
	    continue
	}
	dict unset rights $right
	set range [::zq::text::ShownRange $w $mark $right]
	if {[llength $range]} {
	    lappend keyed [list {*}[split [lindex $range 0] .] $range $mark $right]
	} else {
	    lappend outside $mark $right
	}
    }
    # Sorted by line, then character: two stable integer sorts (lsort
    # -command loses its command list on an empty list in Tcl 9.0).
    set keyed [lsort -integer -index 0 [lsort -integer -index 1 $keyed]]
    # The marks go from the first to the last: taking a mark out walks its
    # line from the start, past the marks still before it.
    $w mark unset {*}[concat {*}[lmap item $keyed {lrange $item 3 4}]] \
	{*}$outside {*}[dict keys $rights]
    set merged {}
    foreach item $keyed {
	lassign [lindex $item 2] first last
	if {[llength $merged] && [$w compare $first <= [lindex $merged end]]} {
	    if {[$w compare $last > [lindex $merged end]]} {
		lset merged end $last
	    }
	    continue
	}
	lappend merged $first $last
    }
    return $merged
}

