# fontchooser.tcl --
#
#	The font chooser behind "zq fontchooser": one non-modal dialog per
#	application that lets the user pick a family, a style, a size and the
#	underline and overstrike effects.
#
#	    zq fontchooser configure ?-option ?value -option value ...??
#	    zq fontchooser show
#	    zq fontchooser hide
#
#	Options: -parent (the window the dialog belongs to, "." at first),
#	-title, -font (the font shown when the dialog opens), -command (a
#	command prefix called with the chosen font description appended when
#	the user applies a font) and the read-only -visible. The parent gets
#	the virtual event <<ZqFontchooserVisibility>> when the dialog is shown
#	or hidden and <<ZqFontchooserFontChanged>> when a font is applied.
#	zq.tcl makes the ensemble at start-up; the first call of one of its
#	subcommands loads this file.

namespace eval ::zq::fontchooser {
    namespace export configure show hide
    namespace ensemble create

    # The dialog's settings, by option name, and its window.
    variable S
    array set S {
	-parent . -title Font -font {} -command {} -visible 0
	win .__zq_fontchooser
    }
    # What the dialog currently shows.
    variable family {}
    variable style Regular
    variable size 12
    variable underline 0
    variable overstrike 0

    variable styles {Regular Italic Bold {Bold Italic}}
    variable sizes {8 9 10 11 12 14 16 18 20 22 24 28 32 36 48 72}
}

# zq::fontchooser::configure --
#
#	Reads all options, reads one, or sets options in pairs.

proc ::zq::fontchooser::configure {args} {
    variable S
    set names {-command -font -parent -title -visible}
    if {[llength $args] == 0} {
	set result {}
	foreach name $names {
	    lappend result $name $S($name)
	}
	return $result
    }
    if {[llength $args] == 1} {
	return $S([OptionName [lindex $args 0] $names])
    }
    if {[llength $args] % 2} {
	return -code error -errorcode {ZQ FONTCHOOSER VALUE_MISSING} \
	    "value for \"[lindex $args end]\" missing"
    }
    # Check every pair first so that a bad one changes nothing.
    set changes {}
    foreach {option value} $args {
	set name [OptionName $option $names]
	CheckValue $name $value
	lappend changes $name $value
    }
    foreach {name value} $changes {
	set S($name) $value
    }
    if {$S(-visible)} {
	Refresh
    }
    return
}

proc ::zq::fontchooser::OptionName {option names} {
    set name [lsearch -inline -exact $names $option]
    if {$name eq ""} {
	return -code error -errorcode [list ZQ LOOKUP OPTION $option] \
	    "bad option \"$option\": must be [join [lrange $names 0 end-1] {, }],\
	    or [lindex $names end]"
    }
    return $name
}

proc ::zq::fontchooser::CheckValue {name value} {
    switch -- $name {
	-visible {
	    return -code error -errorcode {ZQ FONTCHOOSER READONLY} \
		"cannot change read-only option -visible"
	}
	-parent {
	    if {![winfo exists $value]} {
		return -code error -errorcode [list ZQ LOOKUP WINDOW $value] \
		    "bad window path name \"$value\""
	    }
	}
	-font {
	    if {$value ne "" && [catch {font actual $value}]} {
		return -code error -errorcode {ZQ FONTCHOOSER FONT} \
		    "font \"$value\" doesn't exist"
	    }
	}
    }
}

# zq::fontchooser::show --
#
#	Builds the dialog when needed, fills it from -font and shows it next
#	to its parent.

proc ::zq::fontchooser::show {} {
    variable S
    if {![winfo exists $S(-parent)]} {
	set S(-parent) .
    }
    if {![winfo exists $S(win)]} {
	Build $S(win)
    }
    Refresh
    set w $S(win)
    wm transient $w [winfo toplevel $S(-parent)]
    wm deiconify $w
    raise $w
    focus $w.family.list
    if {!$S(-visible)} {
	set S(-visible) 1
	Announce <<ZqFontchooserVisibility>>
    }
    return
}

# zq::fontchooser::hide --

proc ::zq::fontchooser::hide {} {
    variable S
    if {[winfo exists $S(win)]} {
	wm withdraw $S(win)
    }
    if {$S(-visible)} {
	set S(-visible) 0
	Announce <<ZqFontchooserVisibility>>
    }
    return
}

proc ::zq::fontchooser::Announce {event} {
    variable S
    if {[winfo exists $S(-parent)]} {
	event generate $S(-parent) $event
    }
}

# zq::fontchooser::Build --
#
#	The dialog: three columns (family, style, size) with lists, the
#	effects, a sample and the OK, Apply and Cancel buttons.

proc ::zq::fontchooser::Build {w} {
    variable styles
    variable sizes
    toplevel $w -class ZqFontDialog
    wm withdraw $w
    wm protocol $w WM_DELETE_WINDOW ::zq::fontchooser::hide
    bind $w <Escape> ::zq::fontchooser::hide
    bind $w <Return> {::zq::fontchooser::Apply 1}

    Column $w.family Family 24
    Column $w.style Style 12
    Column $w.size Size 6
    $w.style.list insert end {*}$styles
    $w.size.list insert end {*}$sizes

    frame $w.effects
    checkbutton $w.effects.underline -text Underline \
	-variable ::zq::fontchooser::underline -command ::zq::fontchooser::Sample
    checkbutton $w.effects.overstrike -text Overstrike \
	-variable ::zq::fontchooser::overstrike -command ::zq::fontchooser::Sample
    pack $w.effects.underline $w.effects.overstrike -side left -padx 4

    label $w.sample -text "AaBbYyZz 0123" -relief sunken -borderwidth 1 \
	-height 2 -width 30

    frame $w.buttons
    button $w.buttons.ok -text OK -width 8 -command {::zq::fontchooser::Apply 1}
    button $w.buttons.apply -text Apply -width 8 -command {::zq::fontchooser::Apply 0}
    button $w.buttons.cancel -text Cancel -width 8 -command ::zq::fontchooser::hide
    pack $w.buttons.ok $w.buttons.apply $w.buttons.cancel -side top -pady 2 -fill x

    grid $w.family $w.style $w.size $w.buttons -sticky nsew -padx 4 -pady 4
    grid $w.effects - - -sticky w -padx 4
    grid $w.sample - - - -sticky nsew -padx 4 -pady 4
    grid configure $w.buttons -sticky n
    grid columnconfigure $w 0 -weight 1
    grid rowconfigure $w 0 -weight 1

    foreach part {family style size} {
	bind $w.$part.list <<ListboxSelect>> [list ::zq::fontchooser::Picked $part]
    }
    bind $w.size.entry <Return> {::zq::fontchooser::SizeTyped; break}
    bind $w.size.entry <FocusOut> ::zq::fontchooser::SizeTyped
}

# A labelled list with its scrollbar; the size column also has an entry.
proc ::zq::fontchooser::Column {f title width} {
    frame $f
    label $f.title -text $title -anchor w
    listbox $f.list -width $width -height 8 -exportselection 0 \
	-yscrollcommand [list $f.sb set]
    scrollbar $f.sb -command [list $f.list yview]
    grid $f.title - -sticky w
    if {[string match *.size $f]} {
	entry $f.entry -width $width -textvariable ::zq::fontchooser::size
	grid $f.entry - -sticky ew
    }
    grid $f.list $f.sb -sticky nsew
    grid columnconfigure $f 0 -weight 1
    grid rowconfigure $f [expr {[string match *.size $f] ? 2 : 1}] -weight 1
}

# zq::fontchooser::Refresh --
#
#	Shows the settings and -font in the dialog, when it exists.

proc ::zq::fontchooser::Refresh {} {
    variable S
    variable family
    variable style
    variable size
    variable underline
    variable overstrike
    set w $S(win)
    if {![winfo exists $w]} return
    wm title $w $S(-title)
    set families [lsort -dictionary -unique [font families]]
    $w.family.list delete 0 end
    $w.family.list insert end {*}$families

    set font [expr {$S(-font) eq "" ? "ZqDefaultFont" : $S(-font)}]
    if {[catch {font actual $font} actual]} {
	set actual [font actual ZqDefaultFont]
    }
    set family [dict get $actual -family]
    set size [expr {abs([dict get $actual -size])}]
    set bold [expr {[dict get $actual -weight] eq "bold"}]
    set italic [expr {[dict get $actual -slant] eq "italic"}]
    set style [lindex {Regular Bold Italic {Bold Italic}} [expr {$bold + 2 * $italic}]]
    set underline [dict get $actual -underline]
    set overstrike [dict get $actual -overstrike]
    Show family $family
    Show style $style
    Show size $size
    Sample
}

# Selects the entry of a list that matches the value, ignoring case.
proc ::zq::fontchooser::Show {part value} {
    variable S
    set list $S(win).$part.list
    $list selection clear 0 end
    set i [lsearch -exact -nocase [$list get 0 end] $value]
    if {$i >= 0} {
	$list selection set $i
	$list see $i
    }
}

proc ::zq::fontchooser::Picked {part} {
    variable S
    set list $S(win).$part.list
    set sel [$list curselection]
    if {$sel eq ""} return
    variable $part
    set $part [$list get [lindex $sel 0]]
    Sample
}

proc ::zq::fontchooser::SizeTyped {} {
    variable size
    if {[string is double -strict $size] && $size > 0} {
	Show size $size
	Sample
    }
}

# zq::fontchooser::Description --
#
#	The chosen font as a font description: family, size and styles.

proc ::zq::fontchooser::Description {} {
    variable family
    variable style
    variable size
    variable underline
    variable overstrike
    set desc [list $family [expr {[string is double -strict $size] ? $size : 12}]]
    switch -- $style {
	Bold {lappend desc bold}
	Italic {lappend desc italic}
	{Bold Italic} {lappend desc bold italic}
    }
    if {$underline} {lappend desc underline}
    if {$overstrike} {lappend desc overstrike}
    return $desc
}

proc ::zq::fontchooser::Sample {} {
    variable S
    if {[winfo exists $S(win).sample]} {
	$S(win).sample configure -font [Description]
    }
}

# zq::fontchooser::Apply --
#
#	Makes the shown font the chosen one: -font takes it, the -command
#	prefix gets it at global level and the parent hears of it; OK also
#	closes the dialog.

proc ::zq::fontchooser::Apply {close} {
    variable S
    set font [Description]
    set S(-font) $font
    if {$S(-command) ne ""} {
	uplevel #0 [list {*}$S(-command) $font]
    }
    Announce <<ZqFontchooserFontChanged>>
    if {$close} {
	hide
    }
}
