# spinbox.tcl --
#
#	Class bindings of the themed spinbox (TSpinbox): the entry's editing,
#	plus stepping the value with the arrows and the Up and Down keys. A
#	step moves through -values when it is set, else adds -increment
#	within -from and -to (formatted by -format), wrapping with -wrap, and
#	then runs -command. A held arrow repeats; the wheel steps as the Up
#	and Down keys do. Also the procedure that makes sure the spinbox's
#	arrow elements exist in the theme in use.

namespace eval ::zqs::spinbox {
    # The pending repeat of a held arrow, and the delays of repeating.
    variable repeat {}
    variable firstDelay 400
    variable repeatDelay 100
}

::zqs::entry::BindClass TSpinbox

# The value after dir steps (positive up, negative down) from text.
proc ::zqs::spinbox::NextValue {sb text dir} {
    set values [$sb cget -values]
    set wrap [$sb cget -wrap]
    if {[llength $values] > 0} {
	set n [llength $values]
	set index [lsearch -exact $values $text]
	if {$index < 0} {
	    set index [expr {$dir > 0 ? 0 : $n - 1}]
	} else {
	    incr index $dir
	    if {$index < 0 || $index >= $n} {
		set index [expr {$wrap ? $index % $n : max(0, min($index, $n - 1))}]
	    }
	}
	return [lindex $values $index]
    }
    set from [$sb cget -from]
    set to [$sb cget -to]
    set increment [$sb cget -increment]
    set value [expr {[string is double -strict $text] ? double($text) : $from}]
    set value [expr {$value + $dir * $increment}]
    # The numbers whose decimals the value shows: the steps from -from, or
    # the end the value stops at.
    set grid [list $increment $from]
    # Only a real range bounds the value (-from and -to both 0 leave it free).
    if {$from < $to} {
	if {$value > $to} {
	    set value [expr {$wrap ? $from : $to}]
	    lappend grid $value
	} elseif {$value < $from} {
	    set value [expr {$wrap ? $to : $from}]
	    lappend grid $value
	}
    }
    return [Format $sb $value $grid]
}

# Formats a number by -format, else with as many decimals as the numbers of
# grid have at most, so that steps of 0.1 show 0.3 and not the binary
# fraction's 0.30000000000000004. A format with a width or precision of four
# digits or more is not used: it would make strings of that size at every
# step; nor are fixed decimals for huge numbers or very fine steps, which
# show as the number itself.
proc ::zqs::spinbox::Format {sb value grid} {
    set format [$sb cget -format]
    if {$format ne "" && ![regexp {[0-9]{4,}} $format]
	    && ![catch {format $format $value} text]} {
	return $text
    }
    set places 0
    foreach number $grid {
	set places [expr {max($places, [Decimals $number])}]
    }
    if {abs($value) >= 1e15 || $places > 15} {
	return $value
    }
    set text [format %.*f $places $value]
    # A sum that only rounds to zero shows no sign.
    set zero [format %.*f $places 0.0]
    if {$text eq "-$zero"} {
	return $zero
    }
    return $text
}

# The number of decimals a number has in its shortest form: 0.25 has 2,
# 2.5e-7 has 8, 1.0 and 1e20 none.
proc ::zqs::spinbox::Decimals {number} {
    if {![regexp {^[0-9]*(?:\.([0-9]*))?(?:e([-+][0-9]+))?$} \
	    [expr {abs(double($number))}] -> fraction exponent]} {
	return 0
    }
    set places [string length [string trimright $fraction 0]]
    if {$exponent ne ""} {
	set places [expr {$places - $exponent}]
    }
    return [expr {max(0, $places)}]
}

# Steps dir times (positive up): sets the new value and runs -command at
# global level. Answers whether the spinbox is still there afterwards.
proc ::zqs::spinbox::Spin {sb dir} {
    if {![winfo exists $sb] || [$sb instate disabled]} {
	return [winfo exists $sb]
    }
    if {[::zqs::Gone $sb $sb set [NextValue $sb [$sb get] $dir]]} {
	return 0
    }
    $sb selection clear
    $sb icursor end
    set command [$sb cget -command]
    expr {$command eq "" || ![::zqs::Gone $sb uplevel #0 $command]}
}

# The wheel steps as Up and Down do, a step a notch.
proc ::zqs::spinbox::Wheel {sb delta} {
    set units [::zq::WheelUnits $sb $delta 1]
    if {$units != 0} {
	Spin $sb $units
    }
}

# Steps and keeps stepping while the arrow is held.
proc ::zqs::spinbox::Repeat {sb dir delay} {
    variable repeat
    variable repeatDelay
    set repeat {}
    if {![winfo exists $sb] || ![Spin $sb $dir]} {
	return
    }
    set repeat [after $delay [list ::zqs::spinbox::Repeat $sb $dir $repeatDelay]]
}

proc ::zqs::spinbox::Press {sb x y} {
    variable repeat
    variable firstDelay
    # The element's generic part: Spinbox.uparrow and a theme's own uparrow alike.
    set element [lindex [split [$sb identify element $x $y] .] end]
    if {$element ni {uparrow downarrow}} {
	::zqs::entry::Press $sb $x
	return
    }
    if {[$sb instate disabled]} {
	return
    }
    if {[$sb cget -takefocus] ni {0 false no off}} {
	focus $sb
    }
    after cancel $repeat
    Repeat $sb [expr {$element eq "uparrow" ? 1 : -1}] $firstDelay
}

proc ::zqs::spinbox::Release {sb} {
    variable repeat
    after cancel $repeat
    set repeat {}
    ::zqs::entry::Release $sb
}

# Whether x y is on an arrow: quick clicks there step, they select no words.
proc ::zqs::spinbox::OnArrow {sb x y} {
    expr {[lindex [split [$sb identify element $x $y] .] end] in {uparrow downarrow}}
}

bind TSpinbox <Button-1> {::zqs::spinbox::Press %W %x %y}
bind TSpinbox <Double-Button-1> {
    if {[::zqs::spinbox::OnArrow %W %x %y]} {
	::zqs::spinbox::Press %W %x %y
    } else {
	::zqs::entry::DoubleClick %W %x
    }
}
bind TSpinbox <Triple-Button-1> {
    if {[::zqs::spinbox::OnArrow %W %x %y]} {
	::zqs::spinbox::Press %W %x %y
    } else {
	::zqs::entry::TripleClick %W
    }
}
bind TSpinbox <ButtonRelease-1> {::zqs::spinbox::Release %W}
bind TSpinbox <Destroy> {
    ::zq::CancelAfterOf ::zqs::spinbox::repeat %W
    ::zqs::entry::Forget %W
}
bind TSpinbox <Up> {::zqs::spinbox::Spin %W 1}
bind TSpinbox <Down> {::zqs::spinbox::Spin %W -1}
bind TSpinbox <MouseWheel> {::zqs::spinbox::Wheel %W %D}

# ::zqs::wideSpinbox::CondMakeElements --
#
#	Evaluated by every spinbox creation: makes sure the theme in use has
#	the spinbox's arrow elements. A theme that has neither its own
#	Spinbox.uparrow nor its own uparrow gets a copy of the default
#	theme's element, so the spinbox never falls back to a plain arrow of a
#	parent theme; a theme with its own arrows keeps its look. Each theme
#	is looked at once.

namespace eval ::zqs::wideSpinbox {
    variable done
    array set done {}
}

proc ::zqs::wideSpinbox::CondMakeElements {} {
    variable done
    set theme [::zqs::style theme use]
    if {[info exists done($theme)]} {
	return
    }
    set done($theme) 1
    if {$theme eq "default"} {
	return
    }
    set own [::zqs::style element names]
    foreach arrow {uparrow downarrow} {
	set element Spinbox.$arrow
	if {$element ni $own && $arrow ni $own} {
	    # The default theme may lack it too; then the layout's fallback stands.
	    catch {::zqs::style element create $element from default}
	}
    }
}
