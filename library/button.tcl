# button.tcl --
#
#	Class bindings of buttons, checkbuttons and radiobuttons: the pointer
#	makes them active while over them, a click (press and release inside)
#	invokes them, a button looks pressed while held and repeats its
#	command when it has a -repeatdelay, and the space key invokes the
#	widget that has the focus. Labels have no bindings of their own.
#
#	State kept in ::zq::Priv:
#	    window	the button widget the pointer is in, or ""
#	    buttonWindow the widget mouse button 1 went down in, or ""
#	    repeated	whether auto-repeat invoked the held button already
#	    afterId	the pending auto-repeat, or ""
#	    rest,$w	the relief $w had before the pointer or a press changed it
#	and for the menus (menu.tcl) and the themed menubutton:
#	    postedMb	the menubutton whose menu is posted, or ""
#	    mbRelief	the relief that menubutton had before it was posted
#	    menuBar	the menubar whose cascade is posted, or ""
#	    menuGrab	the window that holds the grab for the posted menus, or ""
#	    menuFocus	the window that had the focus before posting, or ""
#	    mbPress	root x and y of the press that posted a menubutton's menu,
#			while its release is still to come and the pointer stayed
#			near; else ""

namespace eval ::zq {
    variable Priv
    foreach {key value} {window {} buttonWindow {} repeated 0 afterId {}
	    postedMb {} mbRelief {} menuBar {} menuGrab {} menuFocus {} mbPress {}} {
	if {![info exists Priv($key)]} {
	    set Priv($key) $value
	}
    }
}

# The photo format the check and radio indicators are made with, unless
# `zq scaling` has set it already.
if {![info exists ::zq::svgFmt]} {
    set ::zq::svgFmt [list svg -scale [expr {
	[info exists ::zq::scalingPct] ? $::zq::scalingPct / 100.0 : 1.0}]]
}

foreach class {Button Checkbutton Radiobutton} {
    bind $class <Enter> {::zq::ButtonEnter %W}
    bind $class <Leave> {::zq::ButtonLeave %W}
    bind $class <ButtonPress-1> {::zq::ButtonDown %W}
    bind $class <ButtonRelease-1> {::zq::ButtonUp %W}
    bind $class <Key-space> {::zq::ButtonInvoke %W}
    bind $class <<Invoke>> {::zq::ButtonInvoke %W}
    bind $class <Destroy> {::zq::ButtonForget %W}
}
unset class

# ::zq::ButtonEnter --
#
#	The pointer entered w: unless disabled it becomes active, shows its
#	-overrelief, and looks pressed again while mouse button 1 is held
#	since it went down in w.

proc ::zq::ButtonEnter {w} {
    variable Priv
    set Priv(window) $w
    if {[$w cget -state] eq "disabled"} {
	return
    }
    $w configure -state active
    if {$Priv(buttonWindow) eq $w && [winfo class $w] eq "Button"} {
	SaveRelief $w
	$w configure -relief sunken
    } elseif {[$w cget -overrelief] ne ""} {
	SaveRelief $w
	$w configure -relief [$w cget -overrelief]
    }
}

# ::zq::ButtonLeave --
#
#	The pointer left w: it goes back to normal and to its own relief.

proc ::zq::ButtonLeave {w} {
    variable Priv
    set Priv(window) ""
    if {[$w cget -state] ne "disabled"} {
	$w configure -state normal
    }
    RestoreRelief $w
}

# ::zq::ButtonDown --
#
#	Mouse button 1 went down in w: a button looks pressed and, with a
#	-repeatdelay, starts invoking itself while held.

proc ::zq::ButtonDown {w} {
    variable Priv
    if {[$w cget -state] eq "disabled"} {
	return
    }
    set Priv(buttonWindow) $w
    set Priv(repeated) 0
    if {[winfo class $w] ne "Button"} {
	return
    }
    SaveRelief $w
    $w configure -state active -relief sunken
    set delay [$w cget -repeatdelay]
    if {$delay > 0} {
	set Priv(afterId) [after $delay [list ::zq::ButtonAutoInvoke $w]]
    }
}

# ::zq::ButtonUp --
#
#	Mouse button 1 came up: the widget it went down in takes its relief
#	back and, when the pointer is still over it, is invoked (unless
#	auto-repeat invoked it already).

proc ::zq::ButtonUp {w} {
    variable Priv
    if {$Priv(buttonWindow) ne $w} {
	return
    }
    set Priv(buttonWindow) ""
    after cancel $Priv(afterId)
    set Priv(afterId) ""
    set inside [expr {$Priv(window) eq $w}]
    RestoreRelief $w
    if {$inside && [$w cget -overrelief] ne ""} {
	SaveRelief $w
	$w configure -relief [$w cget -overrelief]
    }
    if {$inside && !$Priv(repeated) && [$w cget -state] ne "disabled"} {
	uplevel #0 [list $w invoke]
    }
}

# ::zq::ButtonAutoInvoke --
#
#	While mouse button 1 holds the button down: invokes it when the
#	pointer is over it and comes back after -repeatinterval.

proc ::zq::ButtonAutoInvoke {w} {
    variable Priv
    set Priv(afterId) ""
    if {![winfo exists $w] || $Priv(buttonWindow) ne $w} {
	return
    }
    if {$Priv(window) eq $w} {
	set Priv(repeated) 1
	uplevel #0 [list $w invoke]
    }
    if {[winfo exists $w] && [set interval [$w cget -repeatinterval]] > 0} {
	set Priv(afterId) [after $interval [list ::zq::ButtonAutoInvoke $w]]
    }
}

# ::zq::ButtonInvoke --
#
#	The keyboard's way to press w: a button shows itself pressed for a
#	moment, then the widget is invoked.

proc ::zq::ButtonInvoke {w} {
    if {![winfo exists $w] || [$w cget -state] eq "disabled"} {
	return
    }
    if {[winfo class $w] eq "Button"} {
	set state [$w cget -state]
	set relief [$w cget -relief]
	$w configure -state active -relief sunken
	update idletasks
	after 100
	if {![winfo exists $w]} {
	    return
	}
	$w configure -state $state -relief $relief
    }
    uplevel #0 [list $w invoke]
}

# ::zq::SaveRelief, ::zq::RestoreRelief --
#
#	Keep the relief w had at rest while the bindings change it, and put
#	it back.

proc ::zq::SaveRelief {w} {
    variable Priv
    if {![info exists Priv(rest,$w)]} {
	set Priv(rest,$w) [$w cget -relief]
    }
}

proc ::zq::RestoreRelief {w} {
    variable Priv
    if {[info exists Priv(rest,$w)]} {
	if {[winfo exists $w]} {
	    $w configure -relief $Priv(rest,$w)
	}
	unset Priv(rest,$w)
    }
}

# ::zq::ButtonForget --
#
#	w is being destroyed: nothing kept about it may reach a later widget
#	of the same name.

proc ::zq::ButtonForget {w} {
    variable Priv
    unset -nocomplain Priv(rest,$w)
    foreach key {window buttonWindow} {
	if {$Priv($key) eq $w} {
	    set Priv($key) ""
	}
    }
    if {$Priv(buttonWindow) eq "" && $Priv(afterId) ne ""} {
	after cancel $Priv(afterId)
	set Priv(afterId) ""
    }
}
