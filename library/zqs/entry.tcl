# entry.tcl --
#
#	Class bindings of the themed entry (TEntry), also copied to the
#	combobox and the spinbox: typing, moving and selecting with the keys,
#	selecting with the mouse (click, drag with scrolling past the ends,
#	double and triple click, Shift extension), the clipboard keys, pasting
#	the PRIMARY selection with mouse button 2 and scrolling with Shift and
#	the wheel. Where an edit runs the application's scripts (validation,
#	variable traces) that destroy the widget, the binding stops quietly.

namespace eval ::zqs::entry {
    # State of the current mouse gesture, per application:
    # anchor($w) the fixed end of a selection; mode char, word or line;
    # dragX the pointer's last x; scan the pending scroll-while-dragging timer.
    variable anchor
    array set anchor {}
    variable mode char
    variable dragX 0
    variable scan {}
    # Where mouse button 2 went down, and whether it moved away since.
    variable pressX2 0
    variable moved2 0
}

# ---- Helpers ---------------------------------------------------------------------

proc ::zqs::entry::Editable {w} {
    expr {![$w instate disabled] && ![$w instate readonly]}
}

# Whether the text may go to the clipboard: not while -show masks it.
proc ::zqs::entry::Revealable {w} {
    expr {[$w cget -show] eq ""}
}

# Scrolls so that the insert cursor is visible.
proc ::zqs::entry::See {w {index insert}} {
    set c [$w index $index]
    $w xview
    if {$c < [$w index left]} {
	$w xview $c
	return
    }
    for {set i 0} {$i < 200} {incr i} {
	$w xview
	set left [$w index left]
	set right [$w index right]
	if {$c <= $right || $left >= $c} {
	    return
	}
	$w xview [expr {$left + max(1, ($c - $right) / 2)}]
	$w xview
	if {[$w index left] == $left} {
	    return
	}
    }
}

proc ::zqs::entry::SetCursor {w index} {
    $w selection clear
    $w icursor $index
    See $w
}

# Moves the cursor to index, extending the selection from its anchor.
proc ::zqs::entry::KeySelect {w index} {
    variable anchor
    if {![$w selection present]} {
	set anchor($w) [$w index insert]
    }
    set a [$w index $anchor($w)]
    set new [$w index $index]
    if {$a < $new} {
	$w selection range $a $new
    } else {
	$w selection range $new $a
    }
    $w icursor $new
    See $w
}

# The start of the word before index i and the end of the word after it;
# a masked entry has one word.
proc ::zqs::entry::WordStart {w i} {
    if {![Revealable $w]} {
	return 0
    }
    return [::zq::WordStartIn [$w get] $i]
}

proc ::zqs::entry::WordEnd {w i} {
    if {![Revealable $w]} {
	return [string length [$w get]]
    }
    return [::zq::WordEndIn [$w get] $i]
}

# The word around index i as {first last}.
proc ::zqs::entry::WordAround {w i} {
    set text [$w get]
    set n [string length $text]
    if {![Revealable $w] || $n == 0} {
	return [list 0 $n]
    }
    set i [expr {min($i, $n - 1)}]
    if {![string is wordchar [string index $text $i]]} {
	return [list $i [expr {$i + 1}]]
    }
    set first $i
    set last $i
    while {$first > 0 && [string is wordchar [string index $text $first-1]]} {
	incr first -1
    }
    while {$last < $n && [string is wordchar [string index $text $last]]} {
	incr last
    }
    list $first $last
}

# ---- Editing ----------------------------------------------------------------------

# Inserts typed or pasted text at the cursor, or in place of a selection.
# The replacement is one edit: when validation refuses it, the selected
# text stays.
proc ::zqs::entry::Insert {w text} {
    if {$text eq "" || ![Editable $w]} {
	return
    }
    if {[$w selection present]} {
	set edit [list ::zqs::EntryReplace $w sel.first sel.last $text]
    } else {
	set edit [list $w insert insert $text]
    }
    if {![::zqs::Gone $w {*}$edit]} {
	See $w
    }
}

proc ::zqs::entry::Backspace {w} {
    if {![Editable $w]} {
	return
    }
    if {[$w selection present]} {
	set range {sel.first sel.last}
    } elseif {[set i [$w index insert]] > 0} {
	set range [expr {$i - 1}]
    } else {
	return
    }
    if {![::zqs::Gone $w $w delete {*}$range]} {
	See $w
    }
}

proc ::zqs::entry::Delete {w} {
    if {![Editable $w]} {
	return
    }
    set range [expr {[$w selection present] ? {sel.first sel.last} : "insert"}]
    if {![::zqs::Gone $w $w delete {*}$range]} {
	See $w
    }
}

proc ::zqs::entry::Copy {w cut} {
    if {![$w selection present] || ![Revealable $w]} {
	return
    }
    set text [string range [$w get] [$w index sel.first] [$w index sel.last]-1]
    clipboard clear -displayof $w
    clipboard append -displayof $w -- $text
    if {$cut && [Editable $w] && ![::zqs::Gone $w $w delete sel.first sel.last]} {
	See $w
    }
}

# The clipboard may be this application's own, served by its scripts.
proc ::zqs::entry::Paste {w} {
    if {![catch {::zq::PasteText $w CLIPBOARD} text] && [winfo exists $w]} {
	Insert $w $text
    }
}

# Mouse button 2 pastes the PRIMARY selection where it is released, unless
# the pointer moved away meanwhile; not in a safe interpreter, and not into
# a disabled or read-only field.
proc ::zqs::entry::Press2 {w x} {
    variable pressX2 $x
    variable moved2 0
}

proc ::zqs::entry::Drag2 {w x} {
    variable pressX2
    variable moved2
    if {abs($x - $pressX2) > 3} {
	set moved2 1
    }
}

proc ::zqs::entry::PasteSelection {w x} {
    variable moved2
    if {$moved2 || [interp issafe] || ![Editable $w]
	    || [catch {::zq::PasteText $w PRIMARY} text] || ![winfo exists $w]} {
	return
    }
    $w icursor @$x
    if {[::zqs::Gone $w $w insert insert $text]} {
	return
    }
    See $w
    if {[$w cget -takefocus] ni {0 false no off}} {
	focus $w
    }
}

# Shift and the wheel scroll the text sideways, four characters a notch.
proc ::zqs::entry::Wheel {w delta} {
    set units [::zq::WheelUnits $w $delta 4 x]
    if {$units != 0} {
	$w xview scroll [expr {-$units}] units
    }
}

proc ::zqs::entry::SelectAll {w} {
    $w selection range 0 end
    $w icursor end
    See $w
}

# ---- The mouse --------------------------------------------------------------------

proc ::zqs::entry::Press {w x} {
    variable anchor
    variable mode char
    if {![$w instate disabled] && [$w cget -takefocus] ni {0 false no off}} {
	focus $w
    }
    $w icursor @$x
    $w selection clear
    set anchor($w) [$w index insert]
}

# Extends the selection from the anchor to x, by characters, words or the line.
proc ::zqs::entry::DragTo {w x} {
    variable anchor
    variable mode
    if {![info exists anchor($w)]} {
	set anchor($w) [$w index insert]
    }
    set a [$w index $anchor($w)]
    set c [$w index @$x]
    switch -- $mode {
	word {
	    set lo [expr {min($a, $c)}]
	    set hi [expr {max($a, $c)}]
	    set first [lindex [WordAround $w $lo] 0]
	    set last [lindex [WordAround $w [expr {max($hi - ($hi > $lo), 0)}]] 1]
	}
	line {
	    set first 0
	    set last [$w index end]
	}
	default {
	    set first [expr {min($a, $c)}]
	    set last [expr {max($a, $c)}]
	}
    }
    $w selection range $first $last
    $w icursor [expr {$c < $a ? $first : $last}]
}

# While the pointer is held past an end of the entry, the view scrolls that
# way and the selection follows.
proc ::zqs::entry::Drag {w x} {
    variable dragX $x
    variable scan
    DragTo $w $x
    if {($x < 0 || $x >= [winfo width $w]) && $scan eq ""} {
	AutoScroll $w
    }
}

proc ::zqs::entry::AutoScroll {w} {
    variable dragX
    variable scan {}
    if {![winfo exists $w]} {
	return
    }
    if {$dragX >= [winfo width $w]} {
	$w xview scroll 2 units
    } elseif {$dragX < 0} {
	$w xview scroll -2 units
    } else {
	return
    }
    DragTo $w $dragX
    set scan [after 50 [list ::zqs::entry::AutoScroll $w]]
}

proc ::zqs::entry::Release {w} {
    variable scan
    after cancel $scan
    set scan {}
}

proc ::zqs::entry::DoubleClick {w x} {
    variable anchor
    variable mode word
    lassign [WordAround $w [$w index @$x]] first last
    set anchor($w) $first
    $w selection range $first $last
    $w icursor $last
}

proc ::zqs::entry::TripleClick {w} {
    variable anchor
    variable mode line
    set anchor($w) 0
    SelectAll $w
}

proc ::zqs::entry::ShiftPress {w x} {
    variable anchor
    variable mode char
    if {![info exists anchor($w)] || ![$w selection present]} {
	set anchor($w) [$w index insert]
    }
    DragTo $w $x
}

# The entry is going: what is kept about it, and its autoscroll, go with it.
proc ::zqs::entry::Forget {w} {
    variable anchor
    array unset anchor $w
    ::zq::CancelAfterOf ::zqs::entry::scan $w
    ::zq::WheelForget $w
}

# ---- The bindings -----------------------------------------------------------------

# Binds the entry behaviour to a class; the combobox and spinbox add theirs after.
proc ::zqs::entry::BindClass {class} {
    bind $class <Button-1> {::zqs::entry::Press %W %x}
    bind $class <B1-Motion> {::zqs::entry::Drag %W %x}
    bind $class <ButtonRelease-1> {::zqs::entry::Release %W}
    bind $class <Double-Button-1> {::zqs::entry::DoubleClick %W %x}
    bind $class <Triple-Button-1> {::zqs::entry::TripleClick %W}
    bind $class <Shift-Button-1> {::zqs::entry::ShiftPress %W %x}
    bind $class <Destroy> {::zqs::entry::Forget %W}
    bind $class <Button-2> {::zqs::entry::Press2 %W %x}
    bind $class <B2-Motion> {::zqs::entry::Drag2 %W %x}
    bind $class <ButtonRelease-2> {::zqs::entry::PasteSelection %W %x}
    bind $class <<PasteSelection>> {::zqs::entry::PasteSelection %W %x}

    bind $class <Left> {::zqs::entry::SetCursor %W [expr {[%W index insert] - 1}]}
    bind $class <Right> {::zqs::entry::SetCursor %W [expr {[%W index insert] + 1}]}
    bind $class <Home> {::zqs::entry::SetCursor %W 0}
    bind $class <End> {::zqs::entry::SetCursor %W end}
    bind $class <Shift-Left> {::zqs::entry::KeySelect %W [expr {[%W index insert] - 1}]}
    bind $class <Shift-Right> {::zqs::entry::KeySelect %W [expr {[%W index insert] + 1}]}
    bind $class <Shift-Home> {::zqs::entry::KeySelect %W 0}
    bind $class <Shift-End> {::zqs::entry::KeySelect %W end}
    bind $class <Control-Left> {
	::zqs::entry::SetCursor %W [::zqs::entry::WordStart %W [%W index insert]]
    }
    bind $class <Control-Right> {
	::zqs::entry::SetCursor %W [::zqs::entry::WordEnd %W [%W index insert]]
    }
    bind $class <Shift-Control-Left> {
	::zqs::entry::KeySelect %W [::zqs::entry::WordStart %W [%W index insert]]
    }
    bind $class <Shift-Control-Right> {
	::zqs::entry::KeySelect %W [::zqs::entry::WordEnd %W [%W index insert]]
    }
    bind $class <BackSpace> {::zqs::entry::Backspace %W}
    bind $class <Delete> {::zqs::entry::Delete %W}

    foreach {sequences script} {
	{<<Cut>> <Control-x> <Shift-Delete>} {::zqs::entry::Copy %W 1}
	{<<Copy>> <Control-c> <Control-Insert>} {::zqs::entry::Copy %W 0}
	{<<Paste>> <Control-v> <Shift-Insert>} {::zqs::entry::Paste %W}
	{<<SelectAll>> <Control-a> <Control-slash>} {::zqs::entry::SelectAll %W}
	{<<SelectNone>> <Control-backslash>} {%W selection clear}
    } {
	foreach sequence $sequences {
	    bind $class $sequence $script
	}
    }

    # Printable characters typed without Control or Alt (Mod1) insert themselves.
    bind $class <KeyPress> {
	if {(%s & 0x0C) == 0 && [string length %A] == 1 && [string is print %A]} {
	    ::zqs::entry::Insert %W %A
	}
    }
    # Keys that belong to other bindings (traversal, dialogs) pass through.
    foreach sequence {<Tab> <Shift-Tab> <Return> <KP_Enter> <Escape>} {
	bind $class $sequence {# nothing}
    }
    bind $class <Shift-MouseWheel> {::zqs::entry::Wheel %W %D}
}

::zqs::entry::BindClass TEntry
