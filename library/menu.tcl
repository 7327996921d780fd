# menu.tcl --
#
#	Class bindings of menus and menubuttons and the procedures the menu
#	widgets call: zq::MenuDup (makes the clones of a menu for menubars,
#	cascades and tear-offs) and zq::TearOffMenu (a tear-off entry was
#	invoked).
#
#	A press on a menubutton posts its -menu; a click on a menubar's
#	cascade posts that cascade. While a menu is posted it holds the grab
#	and the focus: moving the pointer activates the entry under it and
#	posts the submenu of a cascade entry, a release over an entry invokes
#	it, a press outside every posted menu unposts them all, also outside
#	the application (the grab is global while it can be had). A click
#	on a menubutton leaves its menu posted even where the menu covers the
#	button (-direction flush): the release that ends the posting press
#	invokes nothing until the pointer has moved away from the press.
#	Keys: Up and
#	Down move between entries, Right posts the active cascade (or moves
#	to the next menubar cascade), Left goes back one level (or to the
#	previous menubar cascade), Return and space invoke, Escape goes back
#	one level, and a letter picks the entry whose label has it
#	underlined. F10 and Alt with an underlined letter start on the
#	toplevel's menubar. The state shared with the themed menubutton is
#	kept in ::zq::Priv (see button.tcl); F10 and Alt are bound on "all" in
#	zq.tcl, so they work before the first menu loads this file.

bind Menubutton <Enter> {::zq::MbEnter %W}
bind Menubutton <Leave> {::zq::MbLeave %W}
bind Menubutton <ButtonPress-1> {::zq::MbPost %W 0 %X %Y; break}
bind Menubutton <Key-space> {::zq::MbPost %W 1; break}
bind Menubutton <<Invoke>> {::zq::MbPost %W 1; break}

bind Menu <Motion> {::zq::MenuMotion %W %X %Y}
bind Menu <Leave> {::zq::MenuLeave %W %X %Y}
bind Menu <ButtonPress> {::zq::MenuPress %W %X %Y}
bind Menu <ButtonRelease> {::zq::MenuRelease %W %X %Y}
bind Menu <Key-Up> {::zq::MenuNextEntry %W -1}
bind Menu <Key-Down> {::zq::MenuNextEntry %W 1}
bind Menu <Key-Left> {::zq::MenuLeft %W}
bind Menu <Key-Right> {::zq::MenuRight %W}
bind Menu <Key-Return> {::zq::MenuInvoke %W}
bind Menu <Key-space> {::zq::MenuInvoke %W}
bind Menu <Key-Escape> {::zq::MenuEscape %W}
bind Menu <KeyPress> {::zq::MenuKey %W %A}
bind Menu <Destroy> {::zq::MenuForget %W}

# ---- Menubuttons ------------------------------------------------------------

proc ::zq::MbEnter {w} {
    variable Priv
    if {[$w cget -state] eq "disabled"} {
	return
    }
    $w configure -state active
    # Another menubutton of the same toplevel is posted: move the post here.
    if {$Priv(postedMb) ne "" && $Priv(postedMb) ne $w
	    && [winfo toplevel $Priv(postedMb)] eq [winfo toplevel $w]} {
	MbPost $w
    }
}

proc ::zq::MbLeave {w} {
    variable Priv
    if {[winfo exists $w] && $Priv(postedMb) ne $w && [$w cget -state] eq "active"} {
	$w configure -state normal
    }
}

# ::zq::MbPost --
#
#	Posts the -menu of menubutton w beside it as -direction says; a
#	second press on the posted menubutton unposts it. With traverse set
#	the menu's first entry becomes active. A press at the root point
#	(x, y) is remembered, so that its own release does not pick the
#	entry that a flush menu put under the pointer.

proc ::zq::MbPost {w {traverse 0} {pressX {}} {pressY {}}} {
    variable Priv
    if {$Priv(postedMb) eq $w} {
	MenuUnpostAll
	return
    }
    set menu [$w cget -menu]
    if {[$w cget -state] eq "disabled" || $menu eq "" || ![winfo exists $menu]} {
	return
    }
    MenuUnpostAll
    set Priv(postedMb) $w
    set Priv(mbRelief) [$w cget -relief]
    $w configure -relief raised -state active
    MbShowMenu $w $menu $traverse $pressX $pressY
}

# ::zq::MbShowMenu --
#
#	Posts menu beside menubutton w (classic or themed) and gives it the
#	grab and the focus; with traverse its first entry becomes active,
#	else the press at the root point (pressX, pressY) that posted it is
#	remembered until its release.

proc ::zq::MbShowMenu {w menu traverse pressX pressY} {
    variable Priv
    # Idle scripts may destroy w or the menu.
    update idletasks
    if {![winfo exists $menu] || ![winfo exists $w]} {
	MenuUnpostAll
	return
    }
    lassign [MbPostPoint $w $menu] x y
    if {[catch {$menu post $x $y} message]} {
	MenuUnpostAll
	if {![winfo exists $menu] || ![winfo exists $w]} {
	    return
	}
	return -code error $message
    }
    # The menu's -postcommand may have destroyed it or w.
    if {![winfo exists $menu] || ![winfo exists $w]} {
	MenuUnpostAll
	return
    }
    MenuTakeGrab $menu
    if {$traverse} {
	MenuNextEntry $menu 1
    } elseif {$pressX ne ""} {
	set Priv(mbPress) [list $pressX $pressY]
    }
}

proc ::zq::MbPostPoint {w menu} {
    set x [winfo rootx $w]
    set y [winfo rooty $w]
    switch -- [$w cget -direction] {
	above {incr y -[winfo reqheight $menu]}
	left {incr x -[winfo reqwidth $menu]}
	right {incr x [winfo width $w]}
	flush {}
	default {incr y [winfo height $w]}
    }
    return [list $x $y]
}

# ---- Posting and unposting ------------------------------------------------------

# Gives the grab and the focus to w (a posted menu or a menubar). The
# grab is global, so that a press anywhere on the screen reaches the
# menus and unposts them; while another application holds the pointer
# it is local.
proc ::zq::MenuTakeGrab {w} {
    variable Priv
    if {$Priv(menuGrab) eq ""} {
	set Priv(menuFocus) [focus]
    }
    set Priv(menuGrab) $w
    if {[catch {grab set -global $w}]} {
	catch {grab set $w}
    }
    focus $w
}

# ::zq::MenuUnpostAll --
#
#	Unposts every menu posted through a menubutton or a menubar, gives
#	the grab and the focus back and restores the menubutton.

proc ::zq::MenuUnpostAll {} {
    variable Priv
    set mb $Priv(postedMb)
    set Priv(postedMb) {}
    set Priv(mbPress) {}
    if {$mb ne "" && [winfo exists $mb]} {
	set menu [$mb cget -menu]
	if {$menu ne "" && [winfo exists $menu]} {
	    catch {$menu postcascade none}
	    catch {$menu unpost}
	}
	# A themed menubutton only shows the press in its state.
	if {[catch {$mb state !pressed}]} {
	    $mb configure -relief $Priv(mbRelief) -state normal
	}
    }
    set bar $Priv(menuBar)
    set Priv(menuBar) {}
    if {$bar ne "" && [winfo exists $bar]} {
	catch {$bar postcascade none}
	$bar activate none
    }
    set g $Priv(menuGrab)
    set Priv(menuGrab) {}
    if {$g ne "" && [winfo exists $g]} {
	if {[grab current $g] eq $g} {
	    grab release $g
	}
	set top [MenuTop $g]
	if {[winfo class $top] eq "Menu" && [$top cget -type] eq "normal"} {
	    catch {$top postcascade none}
	    catch {$top unpost}
	}
    }
    if {$Priv(menuFocus) ne "" && [winfo exists $Priv(menuFocus)]} {
	catch {focus $Priv(menuFocus)}
    }
    set Priv(menuFocus) {}
}

# The outermost menu of the cascade chain that w belongs to.
proc ::zq::MenuTop {w} {
    while {[winfo class [winfo parent $w]] eq "Menu"} {
	set w [winfo parent $w]
    }
    return $w
}

# The menu whose cascade posted menu w, or "" for an outermost menu.
proc ::zq::MenuParent {w} {
    set parent [winfo parent $w]
    if {[winfo class $parent] eq "Menu"} {
	return $parent
    }
    return {}
}

# The posted menu under the root point (x, y), or "".
proc ::zq::MenuAt {w x y} {
    set under [winfo containing -displayof $w $x $y]
    if {$under ne "" && [winfo class $under] eq "Menu"} {
	return $under
    }
    return {}
}

proc ::zq::MenuForget {w} {
    variable Priv
    foreach key {menuBar menuGrab} {
	if {$Priv($key) eq $w} {
	    set Priv($key) {}
	}
    }
}

# ---- Pointer -------------------------------------------------------------------

# ::zq::MenuMotion --
#
#	Activates the entry under the root point in whatever menu it lies
#	and posts the submenu of a cascade entry. A menubar only follows the
#	pointer while one of its cascades is posted.

proc ::zq::MenuMotion {w x y} {
    variable Priv
    MbPressMoved $x $y
    set menu [MenuAt $w $x $y]
    if {$menu eq ""} {
	return
    }
    if {[$menu cget -type] eq "menubar" && $Priv(menuBar) ne $menu} {
	return
    }
    set index [$menu index @[expr {$x - [winfo rootx $menu]}],[expr {$y - [winfo rooty $menu]}]]
    if {$index eq "" || $index == [$menu index active]} {
	return
    }
    $menu activate $index
    MenuPostActive $menu 0
}

# Forgets the posting press once the pointer is more than a few pixels
# away from it: the press has become a drag, whose release picks.
proc ::zq::MbPressMoved {x y} {
    variable Priv
    if {$Priv(mbPress) eq ""} {
	return
    }
    lassign $Priv(mbPress) px py
    if {abs($x - $px) > 3 || abs($y - $py) > 3} {
	set Priv(mbPress) {}
    }
}

# Posts the submenu of menu's active entry when it is a cascade, else none.
proc ::zq::MenuPostActive {menu focusIt} {
    set index [$menu index active]
    if {$index eq "" || [$menu type $index] ne "cascade"} {
	$menu postcascade none
	return
    }
    # Idle scripts and the submenu's -postcommand may destroy menu; the
    # menus still posted are then taken down, so that no state is left
    # pointing at the windows gone.
    update idletasks
    if {![winfo exists $menu]} {
	MenuUnpostAll
	return
    }
    $menu postcascade active
    if {![winfo exists $menu]} {
	MenuUnpostAll
	return
    }
    set sub [$menu entrycget active -menu]
    if {$focusIt && $sub ne "" && [winfo exists $sub]} {
	focus $sub
	MenuNextEntry $sub 1
    }
}

proc ::zq::MenuLeave {w x y} {
    variable Priv
    if {$Priv(menuGrab) eq "" && [$w cget -type] ne "menubar"} {
	return
    }
    set index [$w index active]
    if {$index ne "" && [$w type $index] ne "cascade" && [MenuAt $w $x $y] ne $w} {
	$w activate none
    }
}

# ::zq::MenuPress --
#
#	A press on a menubar cascade posts it (a second press unposts); a
#	press outside every posted menu unposts them all.

proc ::zq::MenuPress {w x y} {
    variable Priv
    set menu [MenuAt $w $x $y]
    if {$menu eq ""} {
	if {$Priv(postedMb) ne "" && [winfo containing $x $y] eq $Priv(postedMb)} {
	    MenuUnpostAll
	    return
	}
	MenuUnpostAll
	return
    }
    if {[$menu cget -type] ne "menubar"} {
	return
    }
    set index [$menu index @[expr {$x - [winfo rootx $menu]}],[expr {$y - [winfo rooty $menu]}]]
    if {$Priv(menuBar) eq $menu && $index ne "" && $index == [$menu index active]} {
	MenuUnpostAll
	return
    }
    MenubarStart $menu $index 0
}

# Starts traversal of a menubar at an entry: grab, activate, post its cascade.
proc ::zq::MenubarStart {bar index focusSub} {
    variable Priv
    if {$Priv(menuBar) ne $bar} {
	MenuUnpostAll
	set Priv(menuBar) $bar
	MenuTakeGrab $bar
    }
    if {$index eq ""} {
	return
    }
    $bar activate $index
    MenuPostActive $bar $focusSub
}

# A release over an entry invokes it; over a menubar only entries that
# are not cascades are invoked (a cascade stays posted).
proc ::zq::MenuRelease {w x y} {
    variable Priv
    MbPressMoved $x $y
    if {$Priv(mbPress) ne ""} {
	# The click that posted a menubutton's menu ends: the menu stays.
	set Priv(mbPress) {}
	return
    }
    set menu [MenuAt $w $x $y]
    if {$menu eq ""} {
	return
    }
    set index [$menu index @[expr {$x - [winfo rootx $menu]}],[expr {$y - [winfo rooty $menu]}]]
    if {$index eq ""} {
	return
    }
    if {[$menu cget -type] eq "menubar" && [$menu type $index] eq "cascade"} {
	return
    }
    $menu activate $index
    MenuInvoke $menu
}

# ::zq::MenuInvoke --
#
#	Invokes menu's active entry: a cascade posts its submenu, anything
#	else unposts every menu first and then runs (in the torn-off or
#	popup menu itself when that is where it lies).

proc ::zq::MenuInvoke {menu} {
    set index [$menu index active]
    if {$index eq ""} {
	return
    }
    switch -- [$menu type $index] {
	cascade {
	    MenuPostActive $menu 1
	    return
	}
	separator {
	    return
	}
    }
    if {[$menu cget -type] ne "tearoff"} {
	MenuUnpostAll
	if {[winfo exists $menu] && [$menu cget -type] eq "normal"} {
	    $menu unpost
	}
    }
    uplevel #0 [list $menu invoke $index]
}

# ---- Keyboard --------------------------------------------------------------

# ::zq::MenuNextEntry --
#
#	Moves menu's active entry by delta (1 or -1), around the ends,
#	passing over separators, tear-off entries and disabled entries.

proc ::zq::MenuNextEntry {menu delta} {
    set last [$menu index last]
    if {$last eq ""} {
	return
    }
    set count [expr {$last + 1}]
    set start [$menu index active]
    if {$start eq ""} {
	set start [expr {$delta > 0 ? -1 : $count}]
    }
    set i $start
    for {set n 0} {$n < $count} {incr n} {
	set i [expr {($i + $delta + $count) % $count}]
	if {[MenuEntryUsable $menu $i]} {
	    $menu activate $i
	    if {[$menu cget -type] eq "menubar"} {
		MenuPostActive $menu 1
	    }
	    return
	}
    }
}

proc ::zq::MenuEntryUsable {menu i} {
    set type [$menu type $i]
    if {$type in {separator tearoff}} {
	return 0
    }
    return [expr {[$menu entrycget $i -state] ne "disabled"}]
}

proc ::zq::MenuRight {menu} {
    set index [$menu index active]
    if {$index ne "" && [$menu type $index] eq "cascade" && [$menu cget -type] ne "menubar"} {
	MenuPostActive $menu 1
	return
    }
    MenubarStep $menu 1
}

proc ::zq::MenuLeft {menu} {
    set parent [MenuParent $menu]
    if {$parent ne "" && [$parent cget -type] ne "menubar"} {
	$parent postcascade none
	focus $parent
	return
    }
    MenubarStep $menu -1
}

# Moves a menubar traversal to the next or previous cascade of the bar.
proc ::zq::MenubarStep {menu delta} {
    variable Priv
    set bar $Priv(menuBar)
    if {$bar eq "" || ![winfo exists $bar]} {
	return
    }
    $bar postcascade none
    focus $bar
    MenuNextEntry $bar $delta
}

proc ::zq::MenuEscape {menu} {
    set parent [MenuParent $menu]
    if {$parent ne "" && [$parent cget -type] ne "menubar"} {
	$parent postcascade none
	focus $parent
	return
    }
    MenuUnpostAll
    if {[winfo exists $menu] && [$menu cget -type] eq "normal"} {
	$menu postcascade none
	$menu unpost
    }
}

# Picks the entry of menu whose underlined character is char.
proc ::zq::MenuKey {menu char} {
    set index [MenuFindUnderline $menu $char]
    if {$index eq ""} {
	return
    }
    $menu activate $index
    MenuInvoke $menu
}

proc ::zq::MenuFindUnderline {menu char} {
    if {$char eq "" || ![string is print -strict $char]} {
	return {}
    }
    set last [$menu index last]
    if {$last eq ""} {
	return {}
    }
    for {set i 0} {$i <= $last} {incr i} {
	if {[$menu type $i] in {separator tearoff}} {
	    continue
	}
	set u [$menu entrycget $i -underline]
	set label [$menu entrycget $i -label]
	if {$u eq "" || $label eq ""} {
	    continue
	}
	if {$u < 0} {
	    incr u [string length $label]
	}
	if {[string equal -nocase [string index $label $u] $char]
		&& [$menu entrycget $i -state] ne "disabled"} {
	    return $i
	}
    }
    return {}
}

# ::zq::MenubarTraverse --
#
#	F10 (char empty) or Alt with a character in window w: starts on the
#	menubar of w's toplevel, at its first usable cascade or at the one
#	whose label has char underlined.

proc ::zq::MenubarTraverse {w char} {
    if {![winfo exists $w]} {
	return
    }
    set bar [MenubarOf [winfo toplevel $w]]
    if {$bar eq ""} {
	return
    }
    if {$char eq ""} {
	MenubarStart $bar "" 0
	$bar activate none
	MenuNextEntry $bar 1
	return -code break
    }
    set index [MenuFindUnderline $bar $char]
    if {$index ne ""} {
	MenubarStart $bar $index 1
	return -code break
    }
}

proc ::zq::MenubarOf {top} {
    foreach child [winfo children $top] {
	if {[winfo class $child] eq "Menu" && [$child cget -type] eq "menubar"} {
	    return $child
	}
    }
    return {}
}

# ---- Clones and tear-offs -------------------------------------------------------

# ::zq::MenuDup --
#
#	Creates the menu dst of the given type as a copy of menu src: the
#	same options and, in the same order, the same entries with their
#	ids and options. Cascade entries name src's submenus; the caller
#	points them at clones.

proc ::zq::MenuDup {src dst type} {
    set options [list -type $type]
    foreach spec [$src configure] {
	if {[llength $spec] == 5 && [lindex $spec 0] ne "-type"} {
	    lappend options [lindex $spec 0] [lindex $spec 4]
	}
    }
    menu $dst {*}$options
    set last [$src index last]
    if {$last eq ""} {
	return $dst
    }
    for {set i 0} {$i <= $last} {incr i} {
	set kind [$src type $i]
	if {$kind eq "tearoff"} {
	    continue
	}
	set entryOptions {}
	foreach spec [$src entryconfigure $i] {
	    set value [lindex $spec 4]
	    if {[lindex $spec 0] eq "-state" && $value eq "active"} {
		set value normal
	    }
	    lappend entryOptions [lindex $spec 0] $value
	}
	set id [$src id $i]
	if {$id ne ""} {
	    $dst add $kind $id {*}$entryOptions
	} else {
	    $dst add $kind {*}$entryOptions
	}
    }
    return $dst
}

# ::zq::TearOffMenu --
#
#	Makes a torn-off copy of menu w as a window of its own at the root
#	point (x, y) (by default where the pointer is), titled with -title
#	or the menu's name, and runs w's -tearoffcommand with w and the new
#	menu's name. Returns the new menu's name.

proc ::zq::TearOffMenu {w {x {}} {y {}}} {
    if {$x eq "" || $y eq ""} {
	lassign [winfo pointerxy $w] x y
    }
    set parent [winfo parent $w]
    set prefix [expr {$parent eq "." ? "" : $parent}].tearoff
    set n 1
    while {[winfo exists $prefix$n] || [info commands $prefix$n] ne ""} {
	incr n
    }
    set menu $prefix$n
    $w clone $menu tearoff
    set title [$w cget -title]
    if {$title eq ""} {
	set title [winfo name $w]
    }
    wm title $menu $title
    # The new menu's -postcommand (the one it copied) may destroy w.
    $menu post $x $y
    if {![winfo exists $w]} {
	return $menu
    }
    set command [$w cget -tearoffcommand]
    if {$command ne ""} {
	uplevel #0 $command [list $w $menu]
    }
    return $menu
}
