# button.tcl --
#
#	Class bindings of the themed buttons, checkbuttons, radiobuttons and
#	menubuttons, and zqs::takefocus, the -takefocus default of themed
#	widgets. The widgets show what happens through their state: active
#	while the pointer is over them, pressed while mouse button 1 is held
#	in them; a click (press and release inside) or the space key invokes
#	them. A press on a menubutton posts its -menu on the side that
#	-direction names.
#
#	State kept in ::zqs::button::Priv:
#	    pressed	the widget mouse button 1 went down in, or ""

namespace eval ::zqs::button {
    variable Priv
    if {![info exists Priv(pressed)]} {
	set Priv(pressed) {}
    }
}

# Sourced when first needed, at global level: the loop keeps its variable
# to itself.
apply {{} {
    foreach class {TButton TCheckbutton TRadiobutton} {
	bind $class <Enter> {::zqs::button::Enter %W}
	bind $class <Leave> {::zqs::button::Leave %W}
	bind $class <ButtonPress-1> {::zqs::button::Press %W}
	bind $class <ButtonRelease-1> {::zqs::button::Release %W}
	bind $class <B1-Leave> {%W state !pressed}
	bind $class <B1-Enter> {::zqs::button::Enter %W}
	bind $class <Key-space> {::zqs::button::Activate %W}
	bind $class <<Invoke>> {::zqs::button::Activate %W}
	bind $class <Destroy> {::zqs::button::Forget %W}
    }
}}

bind TMenubutton <Enter> {::zqs::button::Enter %W}
bind TMenubutton <Leave> {::zqs::button::Leave %W}
bind TMenubutton <ButtonPress-1> {::zqs::menubutton::Post %W 0 %X %Y; break}
bind TMenubutton <Key-space> {::zqs::menubutton::Post %W 1; break}
bind TMenubutton <<Invoke>> {::zqs::menubutton::Post %W 1; break}

# ::zqs::takefocus --
#
#	Whether keyboard traversal may give w the focus: it must be enabled
#	and shown on the screen.

proc ::zqs::takefocus {w} {
    expr {[$w instate !disabled] && [winfo viewable $w]}
}

# ::zqs::button::Enter --
#
#	The pointer entered w: active unless disabled, and pressed again
#	when mouse button 1 went down in w and is still held.

proc ::zqs::button::Enter {w} {
    variable Priv
    if {[$w instate disabled]} {
	return
    }
    $w state active
    if {$Priv(pressed) eq $w} {
	$w state pressed
    }
}

proc ::zqs::button::Leave {w} {
    $w state !active
}

# ::zqs::button::Press --
#
#	Mouse button 1 went down in w: it looks pressed until the release.

proc ::zqs::button::Press {w} {
    variable Priv
    if {[$w instate disabled]} {
	return
    }
    set Priv(pressed) $w
    $w state pressed
}

# ::zqs::button::Release --
#
#	Mouse button 1 came up: w is invoked when it still looks pressed,
#	that is when the pointer is over the widget it went down in.

proc ::zqs::button::Release {w} {
    variable Priv
    if {$Priv(pressed) ne $w} {
	return
    }
    set Priv(pressed) {}
    if {[$w instate pressed]} {
	$w state !pressed
	uplevel #0 [list $w invoke]
    }
}

# ::zqs::button::Activate --
#
#	The keyboard's click: w looks pressed for a moment and is invoked.

proc ::zqs::button::Activate {w} {
    if {[$w instate disabled]} {
	return
    }
    set old [$w state pressed]
    update idletasks
    after 100
    if {![winfo exists $w]} {
	return
    }
    $w state $old
    uplevel #0 [list $w invoke]
}

proc ::zqs::button::Forget {w} {
    variable Priv
    if {$Priv(pressed) eq $w} {
	set Priv(pressed) {}
    }
}

# ::zqs::menubutton::Post --
#
#	Posts the -menu of mb next to it on the side -direction names and
#	gives the menu the grab and the focus, as the classic menubutton
#	does; a press on the menubutton whose menu is posted unposts it. With
#	traverse the menu's first entry becomes active (keyboard posting);
#	a press at the root point (pressX, pressY) posts as on the classic one.

namespace eval ::zqs::menubutton {}

proc ::zqs::menubutton::Post {mb {traverse 0} {pressX {}} {pressY {}}} {
    upvar #0 ::zq::Priv Priv
    if {$Priv(postedMb) eq $mb} {
	::zq::MenuUnpostAll
	return
    }
    set menu [$mb cget -menu]
    if {[$mb instate disabled] || $menu eq "" || ![winfo exists $menu]} {
	return
    }
    ::zq::MenuUnpostAll
    set Priv(postedMb) $mb
    set Priv(mbRelief) {}
    $mb state pressed
    ::zq::MbShowMenu $mb $menu $traverse $pressX $pressY
}
