# entry.tcl --
#
#	Class bindings of entries and spinboxes: typing, moving and
#	extending with the keyboard, selecting with the mouse (click, drag,
#	double and triple click, Shift extension), the clipboard, middle-button
#	paste and scan, and the spinbox's arrows and Up/Down keys.

namespace eval ::zq {
    variable Priv
    array set Priv {
	entryMode char entryAfter {} entryPressX 0 entryMoved 0 entryScan {} entryDragX 0
    }
}

# The clipboard and selection actions and their usual keys. Each action is
# bound both to its virtual event (for applications that define those) and
# to the keys themselves, so the entries need no global event definitions.
namespace eval ::zq {
    variable entryActionKeys {
	<<Cut>> {<Control-x> <Shift-Delete>}
	<<Copy>> {<Control-c> <Control-Insert>}
	<<Paste>> {<Control-v> <Shift-Insert>}
	<<Clear>> {<Control-k>}
	<<SelectAll>> {<Control-a> <Control-slash>}
	<<SelectNone>> {<Control-backslash>}
	<<PasteSelection>> {<ButtonRelease-2>}
    }
}

# ---- Helpers -------------------------------------------------------------------

# Whether -show hides the text of $w behind a mask character. A spinbox
# has no -show: its text is never hidden.
proc ::zq::EntryMasked {w} {
    if {[catch {$w cget -show} show]} {
	return 0
    }
    expr {$show ne ""}
}

# Whether the text of $w may go to the clipboard: not when -show hides it.
proc ::zq::EntryRevealable {w} {
    expr {![::zq::EntryMasked $w]}
}

proc ::zq::EntryEditable {w} {
    expr {[$w cget -state] eq "normal"}
}

# Scrolls $w so that the insertion cursor is visible: a cursor left of the
# view becomes its first character; one at or right of the view's last
# character brings in the fewest characters that show it. Each trial view
# costs a layout of the text, so the view's start is found by halving: a
# long pasted text takes a few trials, not one per character. Nothing when
# w is gone: the edit before (a validation command, a trace of the text
# variable) may destroy it.
proc ::zq::EntrySeeInsert {w} {
    if {![winfo exists $w]} {
	return
    }
    set c [$w index insert]
    set left [$w index @0]
    if {$left > $c} {
	$w xview $c
	return
    }
    set right [winfo width $w]
    if {$left >= $c || [$w index @$right] > $c} {
	return
    }
    # The first start from which the view reaches past the cursor or cannot
    # move further; the cursor's own index when none does.
    set low [expr {$left + 1}]
    set high $c
    while {$low < $high} {
	set mid [expr {($low + $high) / 2}]
	$w xview $mid
	if {[$w index @0] != $mid || [$w index @$right] > $c} {
	    set high $mid
	} else {
	    set low [expr {$mid + 1}]
	}
    }
    $w xview $low
}

proc ::zq::EntrySetCursor {w pos} {
    $w icursor $pos
    $w selection clear
    ::zq::EntrySeeInsert $w
}

# Moves the insertion cursor and extends the selection from its anchor.
proc ::zq::EntryKeySelect {w new} {
    if {![$w selection present]} {
	$w selection from insert
	$w selection to $new
    } else {
	$w selection adjust $new
    }
    $w icursor $new
    ::zq::EntrySeeInsert $w
}

# In a string: the start of the word before index i, and the end of the
# word after it (the classic and the themed entry both move by these).
proc ::zq::WordStartIn {text i} {
    while {$i > 0 && ![string is wordchar [string index $text $i-1]]} {
	incr i -1
    }
    while {$i > 0 && [string is wordchar [string index $text $i-1]]} {
	incr i -1
    }
    return $i
}

proc ::zq::WordEndIn {text i} {
    set n [string length $text]
    while {$i < $n && ![string is wordchar [string index $text $i]]} {
	incr i
    }
    while {$i < $n && [string is wordchar [string index $text $i]]} {
	incr i
    }
    return $i
}

# The same in an entry; a masked entry is one word.
proc ::zq::EntryWordStart {w i} {
    if {[::zq::EntryMasked $w]} {
	return 0
    }
    return [::zq::WordStartIn [$w get] $i]
}

proc ::zq::EntryWordEnd {w i} {
    if {[::zq::EntryMasked $w]} {
	return [string length [$w get]]
    }
    return [::zq::WordEndIn [$w get] $i]
}

# The word around index i: {first last}.
proc ::zq::EntryWordAround {w i} {
    set text [$w get]
    set n [string length $text]
    if {[::zq::EntryMasked $w] || $n == 0} {
	return [list 0 $n]
    }
    if {$i >= $n} {
	set i [expr {$n - 1}]
    }
    set first $i
    set last $i
    if {[string is wordchar [string index $text $i]]} {
	while {$first > 0 && [string is wordchar [string index $text [expr {$first - 1}]]]} {
	    incr first -1
	}
	while {$last < $n && [string is wordchar [string index $text $last]]} {
	    incr last
	}
    } else {
	set last [expr {$i + 1}]
    }
    list $first $last
}

# Inserts typed or pasted text at the cursor, replacing a selection that
# holds the cursor. The replacement is one edit: when validation refuses
# it, the selected text stays.
proc ::zq::EntryInsert {w text} {
    if {$text eq "" || ![::zq::EntryEditable $w]} {
	return
    }
    set insert [$w index insert]
    if {[$w selection present] && [$w index sel.first] <= $insert
	    && [$w index sel.last] >= $insert} {
	::zq::EntryReplace $w sel.first sel.last $text
    } else {
	$w insert insert $text
    }
    # The validation command or a trace of the text variable may destroy w.
    if {[winfo exists $w]} {
	::zq::EntrySeeInsert $w
    }
}

proc ::zq::EntryBackspace {w} {
    if {![::zq::EntryEditable $w]} {
	return
    }
    if {[$w selection present]} {
	$w delete sel.first sel.last
    } else {
	set i [expr {[$w index insert] - 1}]
	if {$i >= 0} {
	    $w delete $i
	}
    }
    ::zq::EntrySeeInsert $w
}

proc ::zq::EntryDelete {w} {
    if {![::zq::EntryEditable $w]} {
	return
    }
    if {[$w selection present]} {
	$w delete sel.first sel.last
    } else {
	$w delete insert
    }
    ::zq::EntrySeeInsert $w
}

# The selected text for the clipboard, or an error when there is none.
proc ::zq::EntrySelectedText {w} {
    string range [$w get] [$w index sel.first] [expr {[$w index sel.last] - 1}]
}

proc ::zq::EntryCopy {w cut} {
    if {![$w selection present] || ![::zq::EntryRevealable $w]} {
	return
    }
    clipboard clear -displayof $w
    clipboard append -displayof $w [::zq::EntrySelectedText $w]
    if {$cut && [::zq::EntryEditable $w]} {
	$w delete sel.first sel.last
    }
}

proc ::zq::EntryPaste {w} {
    if {[catch {::zq::PasteText $w CLIPBOARD} text] || ![winfo exists $w]} {
	return
    }
    ::zq::EntryInsert $w $text
}

# ---- Mouse ---------------------------------------------------------------------

proc ::zq::EntryButton1 {w x} {
    variable Priv
    set Priv(entryMode) char
    set Priv(entryPressX) $x
    $w icursor @$x
    $w selection clear
    $w selection from insert
    if {[$w cget -state] ne "disabled"} {
	focus $w
    }
}

# Extends the selection to the pointer by the current mode (char, word, line).
proc ::zq::EntryMouseSelect {w x} {
    variable Priv
    set cur [$w index @$x]
    set anchor [$w index anchor]
    switch -- $Priv(entryMode) {
	char {
	    $w selection to $cur
	    $w icursor $cur
	}
	word {
	    if {$cur < $anchor} {
		set first [lindex [::zq::EntryWordAround $w $cur] 0]
		set last [lindex [::zq::EntryWordAround $w $anchor] 1]
		$w selection range $first $last
		$w icursor $first
	    } else {
		set first [lindex [::zq::EntryWordAround $w $anchor] 0]
		set last [lindex [::zq::EntryWordAround $w $cur] 1]
		$w selection range $first $last
		$w icursor $last
	    }
	}
	line {
	    $w selection range 0 end
	    $w icursor end
	}
    }
}

# While a drag is held past an end of the entry, the view scrolls that way
# and the selection follows.
proc ::zq::EntryDrag1 {w x} {
    variable Priv
    set Priv(entryDragX) $x
    ::zq::EntryMouseSelect $w $x
    if {($x < 0 || $x >= [winfo width $w]) && $Priv(entryScan) eq ""} {
	::zq::EntryAutoScan $w
    }
}

proc ::zq::EntryAutoScan {w} {
    variable Priv
    set Priv(entryScan) {}
    if {![winfo exists $w]} {
	return
    }
    set x $Priv(entryDragX)
    if {$x >= [winfo width $w]} {
	$w xview scroll 2 units
    } elseif {$x < 0} {
	$w xview scroll -2 units
    } else {
	return
    }
    ::zq::EntryMouseSelect $w $x
    set Priv(entryScan) [after 50 [list ::zq::EntryAutoScan $w]]
}

proc ::zq::EntryRelease1 {w} {
    variable Priv
    after cancel $Priv(entryScan)
    set Priv(entryScan) {}
}

proc ::zq::EntryDoubleClick {w x} {
    variable Priv
    set Priv(entryMode) word
    lassign [::zq::EntryWordAround $w [$w index @$x]] first last
    $w selection from $first
    $w selection range $first $last
    $w icursor $last
}

proc ::zq::EntryTripleClick {w} {
    variable Priv
    set Priv(entryMode) line
    $w selection from 0
    $w selection range 0 end
    $w icursor end
}

proc ::zq::EntryButton2 {w x} {
    variable Priv
    set Priv(entryPressX) $x
    set Priv(entryMoved) 0
    $w scan mark $x
}

proc ::zq::EntryDrag2 {w x} {
    variable Priv
    if {abs($x - $Priv(entryPressX)) > 3} {
	set Priv(entryMoved) 1
    }
    $w scan dragto $x
}

# Middle-button release without a drag inserts the PRIMARY selection at the pointer.
proc ::zq::EntryPasteSelection {w x} {
    variable Priv
    if {$Priv(entryMoved) || ![::zq::EntryEditable $w]} {
	return
    }
    if {[catch {::zq::PasteText $w PRIMARY} text] || ![winfo exists $w]} {
	return
    }
    $w icursor @$x
    $w insert insert $text
    if {![winfo exists $w]} {
	return
    }
    ::zq::EntrySeeInsert $w
    if {[$w cget -state] ne "disabled"} {
	focus $w
    }
}

# ---- Spinbox arrows ------------------------------------------------------------------

# Invokes an arrow and repeats it while the button stays down.
proc ::zq::SpinboxRepeat {w element delay} {
    variable Priv
    if {![winfo exists $w] || [$w selection element] ne $element} {
	return
    }
    $w invoke $element
    # The -command may have destroyed w.
    if {![winfo exists $w]} {
	return
    }
    set Priv(entryAfter) [after $delay \
	[list ::zq::SpinboxRepeat $w $element [$w cget -repeatinterval]]]
}

proc ::zq::SpinboxButton1 {w x y} {
    variable Priv
    set element [$w identify $x $y]
    if {$element in {buttonup buttondown}} {
	if {[$w cget -state] eq "disabled"} {
	    return
	}
	$w selection element $element
	after cancel $Priv(entryAfter)
	::zq::SpinboxRepeat $w $element [$w cget -repeatdelay]
	if {[winfo exists $w] && [$w cget -state] ne "disabled"} {
	    focus $w
	}
	return
    }
    ::zq::EntryButton1 $w $x
}

proc ::zq::SpinboxRelease1 {w} {
    variable Priv
    after cancel $Priv(entryAfter)
    set Priv(entryAfter) {}
    if {[winfo exists $w] && [$w selection element] ne "none"} {
	$w selection element none
    }
}

# The widget is going: its autoscan and arrow repeat stop with it.
proc ::zq::EntryForget {w} {
    ::zq::CancelAfterOf ::zq::Priv(entryScan) $w
    ::zq::CancelAfterOf ::zq::Priv(entryAfter) $w
}

# ---- The bindings ----------------------------------------------------------------

proc ::zq::EntryBindClass {class} {
    variable entryActionKeys
    set actions {
	<<Cut>> {::zq::EntryCopy %W 1}
	<<Copy>> {::zq::EntryCopy %W 0}
	<<Paste>> {::zq::EntryPaste %W}
	<<Clear>> {if {[::zq::EntryEditable %W]} {catch {%W delete sel.first sel.last}}}
	<<SelectAll>> {%W selection range 0 end; %W icursor end}
	<<SelectNone>> {%W selection clear}
	<<PasteSelection>> {::zq::EntryPasteSelection %W %x}
    }
    dict for {virtual script} $actions {
	foreach sequence [list $virtual {*}[dict get $entryActionKeys $virtual]] {
	    bind $class $sequence $script
	}
    }

    bind $class <B1-Motion> {::zq::EntryDrag1 %W %x}
    bind $class <ButtonRelease-1> {::zq::EntryRelease1 %W}
    bind $class <B1-Enter> {::zq::EntryRelease1 %W}
    bind $class <Double-Button-1> {::zq::EntryDoubleClick %W %x}
    bind $class <Triple-Button-1> {::zq::EntryTripleClick %W}
    bind $class <Shift-Button-1> {
	set ::zq::Priv(entryMode) char
	%W selection adjust @%x
	%W icursor @%x
    }
    bind $class <Double-Shift-Button-1> {
	set ::zq::Priv(entryMode) word
	::zq::EntryMouseSelect %W %x
    }
    bind $class <Destroy> {::zq::EntryForget %W}
    bind $class <Button-2> {::zq::EntryButton2 %W %x}
    bind $class <B2-Motion> {::zq::EntryDrag2 %W %x}

    bind $class <Left> {::zq::EntrySetCursor %W [expr {[%W index insert] - 1}]}
    bind $class <Right> {::zq::EntrySetCursor %W [expr {[%W index insert] + 1}]}
    bind $class <Shift-Left> {::zq::EntryKeySelect %W [expr {[%W index insert] - 1}]}
    bind $class <Shift-Right> {::zq::EntryKeySelect %W [expr {[%W index insert] + 1}]}
    bind $class <Control-Left> {
	::zq::EntrySetCursor %W [::zq::EntryWordStart %W [%W index insert]]
    }
    bind $class <Control-Right> {
	::zq::EntrySetCursor %W [::zq::EntryWordEnd %W [%W index insert]]
    }
    bind $class <Shift-Control-Left> {
	::zq::EntryKeySelect %W [::zq::EntryWordStart %W [%W index insert]]
    }
    bind $class <Shift-Control-Right> {
	::zq::EntryKeySelect %W [::zq::EntryWordEnd %W [%W index insert]]
    }
    bind $class <Home> {::zq::EntrySetCursor %W 0}
    bind $class <End> {::zq::EntrySetCursor %W end}
    bind $class <Shift-Home> {::zq::EntryKeySelect %W 0}
    bind $class <Shift-End> {::zq::EntryKeySelect %W end}
    bind $class <BackSpace> {::zq::EntryBackspace %W}
    bind $class <Delete> {::zq::EntryDelete %W}
    bind $class <Insert> {
	catch {::zq::EntryInsert %W [::zq::PasteText %W PRIMARY]}
    }
    # Printable characters without Control or Alt (Mod1) insert themselves.
    bind $class <KeyPress> {
	if {(%s & 0x0C) == 0 && [string length %A] == 1 && [string is print %A]} {
	    ::zq::EntryInsert %W %A
	}
    }
    bind $class <Shift-MouseWheel> {%W xview scroll [expr {%D > 0 ? -4 : 4}] units}
}

::zq::EntryBindClass Entry
bind Entry <Button-1> {::zq::EntryButton1 %W %x}

::zq::EntryBindClass Spinbox
bind Spinbox <Button-1> {::zq::SpinboxButton1 %W %x %y}
bind Spinbox <ButtonRelease-1> {::zq::SpinboxRelease1 %W; ::zq::EntryRelease1 %W}
bind Spinbox <Leave> {::zq::SpinboxRelease1 %W}
bind Spinbox <Up> {%W invoke buttonup}
bind Spinbox <Down> {%W invoke buttondown}
