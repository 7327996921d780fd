# focus.tcl --
#
#	Keyboard traversal: Tab and Shift-Tab move the focus through the
#	windows of a top-level that want it, Control-Tab and Control-Shift-Tab
#	switch the tabs of the themed notebook around the focus window. The
#	bindings on "all" are made by zq.tcl, which loads this file the first
#	time one of them (or the themed notebook) calls it.

namespace eval ::zq::traversal {}

# ::zq::traversal::Wants --
#
#	Whether traversal may give w the focus. w must be viewable; then its
#	-takefocus decides: a boolean says so itself; any other non-empty
#	value is a command prefix called at global level with w, whose
#	boolean result decides (an empty or other result, or an error, leaves
#	it undecided; errors go to the background-error handler). Undecided:
#	w wants the focus when it is not disabled and its own or its class's
#	bindings (any tag but "all" and other windows) react to keys or focus.

proc ::zq::traversal::Wants {w} {
    if {![winfo viewable $w]} {
	return 0
    }
    if {[catch {$w cget -takefocus} value]} {
	set value ""
    }
    if {[string is boolean -strict $value]} {
	return [string is true $value]
    }
    if {$value ne ""} {
	set failed [catch {uplevel #0 $value [list $w]} answer options]
	if {$failed} {
	    after 0 [list return -options $options $answer]
	}
	if {![winfo exists $w]} {
	    return 0
	}
	if {!$failed && [string is boolean -strict $answer]} {
	    return [string is true $answer]
	}
    }
    return [expr {![Disabled $w] && [ReactsToKeys $w]}]
}

# Whether w is disabled: a classic widget by its -state, a themed one by
# its disabled state.
proc ::zq::traversal::Disabled {w} {
    if {![catch {$w cget -state} state] && $state eq "disabled"} {
	return 1
    }
    return [expr {![catch {$w instate disabled} disabled] && $disabled eq "1"}]
}

# Whether a binding tag of w other than "all" and other windows' paths has
# a key or focus binding. A key press of a printable character is listed
# as the bare character, every other sequence in angle brackets.
proc ::zq::traversal::ReactsToKeys {w} {
    foreach tag [bindtags $w] {
	if {$tag eq "all" || ($tag ne $w && [string index $tag 0] eq ".")} {
	    continue
	}
	foreach sequence [bind $tag] {
	    if {[string index $sequence 0] ne "<" || [regexp \
		    {^<(?:[^<>]*-)?(?:Key|KeyPress|KeyRelease|FocusIn|FocusOut)[->]} $sequence]} {
		return 1
	    }
	}
    }
    return 0
}

# ::zq::traversal::Tree --
#
#	The windows of w's hierarchy in traversal order: w, then each child's
#	hierarchy in stacking order (lowest first, which is creation order
#	unless raised or lowered). Other top-levels (menus among them) and
#	their windows are left out.

proc ::zq::traversal::Tree {w} {
    set order {}
    set stack [list $w]
    while {[llength $stack]} {
	set w [lpop stack]
	lappend order $w
	foreach child [lreverse [winfo children $w]] {
	    if {[winfo toplevel $child] ne $child} {
		lappend stack $child
	    }
	}
    }
    return $order
}

# ::zq::traversal::Neighbour --
#
#	The window after w (step 1) or before it (step -1) in its top-level's
#	traversal order that wants the focus, going round at the ends; empty
#	when no window but w wants it. -takefocus commands may destroy
#	windows on the way: windows gone are passed over.

proc ::zq::traversal::Neighbour {w step} {
    set order [Tree [winfo toplevel $w]]
    set count [llength $order]
    set at [lsearch -exact $order $w]
    for {set i 1} {$i < $count} {incr i} {
	set candidate [lindex $order [expr {($at + $i * $step) % $count}]]
	if {[winfo exists $candidate] && [Wants $candidate]} {
	    return $candidate
	}
    }
    return ""
}

# The first window of w's hierarchy (w included) that wants the focus, or
# empty.
proc ::zq::traversal::First {w} {
    foreach candidate [Tree $w] {
	if {[winfo exists $candidate] && [Wants $candidate]} {
	    return $candidate
	}
    }
    return ""
}

# ::zq::traversal::To --
#
#	Gives w the focus (nothing for an empty w or one that is gone). An
#	entry, spinbox or combobox reached this way selects its text with the
#	insert cursor at the end, so that typing replaces it.

proc ::zq::traversal::To {w} {
    if {$w eq "" || ![winfo exists $w]} {
	return
    }
    focus $w
    if {[winfo class $w] in {Entry Spinbox TEntry TCombobox TSpinbox}} {
	$w selection range 0 end
	$w icursor end
    }
}

# Moves the focus from w to the next (step 1) or previous (step -1) window
# that wants it.
proc ::zq::traversal::Step {w step} {
    To [Neighbour $w $step]
}

# ::zq::traversal::Notebook --
#
#	The themed notebook nearest around w: w itself when it is one, else
#	the notebook that has the tab whose window holds w; empty when none.
#	The search stays within w's top-level.

proc ::zq::traversal::Notebook {w} {
    for {set p $w} {1} {set p [winfo parent $p]} {
	if {[winfo class $p] eq "TNotebook"} {
	    return $p
	}
	if {[winfo manager $p] eq "notebook"} {
	    # A tab's window is a child of the notebook or of one of the
	    # notebook's ancestors: the notebook lies under its parent.
	    foreach candidate [Tree [winfo parent $p]] {
		if {[winfo class $candidate] eq "TNotebook" && $p in [$candidate tabs]} {
		    return $candidate
		}
	    }
	}
	if {[winfo toplevel $p] eq $p} {
	    return ""
	}
    }
}

# Switches the notebook around w to its next (step 1) or previous (step -1)
# tab.
proc ::zq::traversal::CycleTab {w step} {
    set notebook [Notebook $w]
    if {$notebook ne ""} {
	::zqs::notebook::CycleFrom $notebook $step $w
    }
}
