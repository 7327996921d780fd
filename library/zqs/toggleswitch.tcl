# toggleswitch.tcl --
#
#	Themed toggleswitches: the elements and layouts of their six styles
#	(made on demand in the theme in use) and their class bindings. A click
#	toggles the switch; dragging the knob moves it with the pointer, and on
#	release the switch takes the side the knob is nearer to. Space toggles
#	a focused switch. A disabled switch ignores all of this.
#
#	State kept in ::zqs::toggleswitch::Press while button 1 is held:
#	    widget	the switch ("" when none)
#	    x		the pointer's x when the button went down
#	    knobX	the knob centre's x then
#	    drag	whether the pointer has moved far enough to drag

namespace eval ::zqs::toggleswitch {
    variable Press
    array set Press {widget {} x 0 knobX 0 drag 0}
    # Pixels the pointer must move before a press becomes a drag.
    variable DragThreshold 3
    # Knob diameter of each size at 100 % scaling.
    variable KnobSize
    array set KnobSize {1 12 2 16 3 20}
}

bind Toggleswitch <ButtonPress-1> {::zqs::toggleswitch::Press %W %x}
bind Toggleswitch <B1-Motion> {::zqs::toggleswitch::Motion %W %x}
bind Toggleswitch <ButtonRelease-1> {::zqs::toggleswitch::Release %W %x %y}
bind Toggleswitch <space> {::zqs::toggleswitch::Toggle %W}
bind Toggleswitch <<Invoke>> {::zqs::toggleswitch::Toggle %W}
bind Toggleswitch <<ThemeChanged>> {::zqs::toggleswitch::ThemeChanged %W}

# ::zqs::toggleswitch::CondMakeElements --
#
#	Called when a toggleswitch is created: makes the elements and the
#	layouts Toggleswitch1..3 and ToggleswitchEx1..3 in the theme in use
#	unless that theme already has them, and returns whether it made any.
#	Each layout has a node ending in "trough" with one ending in "slider"
#	inside; the Ex layouts add the text on the left. A theme that gets the
#	elements gets its own layouts too (unless it defines those styles
#	itself), since the focus shows differently from theme to theme.

proc ::zqs::toggleswitch::CondMakeElements {} {
    set have [::zqs::style element names]
    set own [::zqs::style theme styles]
    set made 0
    foreach size {1 2 3} {
	set fresh [expr {"Toggleswitch$size.trough" ni $have}]
	if {$fresh} {
	    MakeElements $size
	    set made 1
	}
	foreach style [list Toggleswitch$size ToggleswitchEx$size] {
	    if {($fresh && $style ni $own) || [catch {::zqs::style layout $style}]} {
		MakeLayout $style $size
		set made 1
	    }
	}
    }
    return $made
}

# ::zqs::toggleswitch::ThemeChanged --
#
#	A theme put in use after the switch was made may lack its elements;
#	that theme's own trough and slider would then stand in for them. The
#	first switch to see the change makes them and rebuilds its layout;
#	the switches after it build theirs with the new elements.

proc ::zqs::toggleswitch::ThemeChanged {w} {
    if {[CondMakeElements]} {
	$w configure -style [$w cget -style]
    }
}

# ::zqs::toggleswitch::Scaled --
#
#	A length of the 100 % look in pixels at the current scaling.

proc ::zqs::toggleswitch::Scaled {length} {
    expr {max(1, round($length * $::zq::scalingPct / 100.0))}
}

# ::zqs::toggleswitch::Photo --
#
#	A photo named after its look and the scaling, made once from SVG text;
#	the SVG format scales it, so a theme that makes its elements after a
#	new scaling gets images of the new size. Only numbers and colours of
#	this file go into the text.

proc ::zqs::toggleswitch::Photo {name svg} {
    set image ::zqs::toggleswitch::${name}_$::zq::scalingPct
    if {$image ni [image names]} {
	image create photo $image -format $::zq::svgFmt -data $svg
    }
    return $image
}

# ::zqs::toggleswitch::MakeElements --
#
#	The trough (a pill, grey when off, blue when selected, pale when
#	disabled) and the knob (a white disc) of one size, as image elements,
#	and the gap that keeps a label off the trough: an element of a blank
#	image that only takes its width.

proc ::zqs::toggleswitch::MakeElements {size} {
    variable KnobSize
    set d $KnobSize($size)
    set w [expr {2 * $d + 4}]
    set h [expr {$d + 4}]
    set r [expr {$h / 2.0}]
    set troughs {}
    foreach {look fill} {off #b0b0b0 on #4a6984 disabled #dcdcdc ondisabled #9fb2c4} {
	dict set troughs $look [Photo trough$size$look [format {<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect x="0.5" y="0.5" width="%g" height="%g" rx="%g" ry="%g" fill="%s" stroke="#808080" stroke-width="1"/></svg>} \
	    $w $h [expr {$w - 1}] [expr {$h - 1}] [expr {$r - 0.5}] [expr {$r - 0.5}] $fill]]
    }
    set knobs {}
    foreach {look fill} {normal #ffffff active #f0f0f0 disabled #f4f4f4} {
	dict set knobs $look [Photo knob$size$look [format {<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><circle cx="%g" cy="%g" r="%g" fill="%s" stroke="#707070" stroke-width="1"/></svg>} \
	    $d $d [expr {$d / 2.0}] [expr {$d / 2.0}] [expr {$d / 2.0 - 0.5}] $fill]]
    }
    set pad [Scaled 2]
    ::zqs::style element create Toggleswitch$size.trough image [list \
	[dict get $troughs off] \
	{selected disabled} [dict get $troughs ondisabled] \
	disabled [dict get $troughs disabled] \
	selected [dict get $troughs on]] \
	-padding $pad -sticky {}
    ::zqs::style element create Toggleswitch$size.slider image [list \
	[dict get $knobs normal] \
	disabled [dict get $knobs disabled] \
	{active !disabled} [dict get $knobs active]] \
	-sticky {}
    set blank ::zqs::toggleswitch::blank
    if {$blank ni [image names]} {
	image create photo $blank -width 1 -height 1
    }
    ::zqs::style element create Toggleswitch$size.gap image $blank \
	-width [Scaled 6] -height 0 -sticky {}
}

# ::zqs::toggleswitch::MakeLayout --
#
#	The layout of one style in the theme in use. The focus shows as the
#	theme shows it on its scales: themes that ring the focused window with
#	a highlight (classic) get the highlight round the whole switch, the
#	others their focus ring round the trough, with room enough that the
#	ring stands off the trough's edge.

proc ::zqs::toggleswitch::MakeLayout {style size} {
    set switch [list Toggleswitch$size.trough -sticky {} -children \
	[list Toggleswitch$size.slider -side left -sticky {}]]
    set highlight [expr {![catch {::zqs::style layout Horizontal.TScale} scale]
	&& [regexp {\.highlight\M} $scale] && ![regexp {\.focus\M} $scale]}]
    if {!$highlight} {
	set switch [list Toggleswitch.focus -sticky {} -children $switch]
	::zqs::style configure $style -focusthickness 2
    }
    if {[string match ToggleswitchEx* $style]} {
	set spec [list Toggleswitch.padding -sticky nswe -children [list \
	    {*}$switch -side right \
	    Toggleswitch$size.gap -side right \
	    Toggleswitch.label -side left -sticky w]]
    } else {
	set spec [list Toggleswitch.padding -sticky nswe -children $switch]
    }
    if {$highlight} {
	set spec [list Toggleswitch.highlight -sticky nswe -children $spec]
    }
    ::zqs::style layout $style $spec
}

# ::zqs::toggleswitch::Press --
#
#	Button 1 went down: remember where, and where the knob was, so that a
#	later motion can drag it.

proc ::zqs::toggleswitch::Press {w x} {
    variable Press
    if {[$w instate disabled]} {
	return
    }
    if {[$w cget -takefocus] ni {"" 0}} {
	focus $w
    }
    set Press(widget) $w
    set Press(x) $x
    set Press(knobX) [$w xcoord]
    set Press(drag) 0
    $w state pressed
}

proc ::zqs::toggleswitch::Motion {w x} {
    variable Press
    variable DragThreshold
    if {$Press(widget) ne $w || ![winfo exists $w]} {
	return
    }
    if {!$Press(drag) && abs($x - $Press(x)) < $DragThreshold} {
	return
    }
    set Press(drag) 1
    $w set [$w get [expr {$Press(knobX) + $x - $Press(x)}]]
}

# ::zqs::toggleswitch::Release --
#
#	Button 1 went up: after a drag the switch goes to the nearer side;
#	otherwise a release over the switch toggles it.

proc ::zqs::toggleswitch::Release {w x y} {
    variable Press
    if {$Press(widget) ne $w} {
	return
    }
    set Press(widget) {}
    if {![winfo exists $w]} {
	return
    }
    $w state !pressed
    if {$Press(drag)} {
	set middle [expr {([$w get min] + [$w get max]) / 2.0}]
	$w switchstate [expr {[$w get] >= $middle}]
    } elseif {$x >= 0 && $y >= 0 && $x < [winfo width $w] && $y < [winfo height $w]} {
	$w toggle
    }
}

proc ::zqs::toggleswitch::Toggle {w} {
    if {![$w instate disabled]} {
	$w toggle
    }
}
