# icons.tcl --
#
#	Icon badges of top-level windows, called by "wm iconbadge": the
#	window's icon photo with a small filled mark and the badge text drawn
#	over its top right corner, as docks show counts.

namespace eval ::zq::icons {
    # The badge text per window.
    variable badges
    array set badges {}

    # Strokes of the glyphs the badge text can use, on a grid four units
    # wide and six high.
    variable glyphs {
	0 {M0 0H4V6H0Z} 1 {M1 1L2 0V6} 2 {M0 0H4V3H0V6H4} 3 {M0 0H4V6H0M0 3H4}
	4 {M0 0V3H4M4 0V6} 5 {M4 0H0V3H4V6H0} 6 {M4 0H0V6H4V3H0} 7 {M0 0H4V6}
	8 {M0 0H4V6H0ZM0 3H4} 9 {M4 3H0V0H4V6H0} + {M0 3H4M2 1V5} - {M0 3H4}
	! {M2 0V4M2 5.9V6} . {M2 5.9V6}
    }
}

# ::zq::icons::IconBadge --
#
#	Sets (or with an empty badge removes) the badge of a top-level window
#	and shows the window's icon photo with it. A window without an icon
#	photo keeps its badge unseen until "wm iconphoto" gives it one.
#	Returns an empty result.

proc ::zq::icons::IconBadge {win badge} {
    variable badges
    if {$badge eq ""} {
	unset -nocomplain badges($win)
    } else {
	set badges($win) $badge
	Watch $win
    }
    ShowIcon $win
    return
}

# ::zq::icons::Watch --
#
#	Makes the window's badge go with it: a window made later with the
#	same path starts without one.

proc ::zq::icons::Watch {win} {
    set forget [list ::zq::icons::Forget $win]
    if {[namespace which -command $win] ne ""
	    && [list delete $forget] ni [trace info command $win]} {
	trace add command $win delete $forget
    }
}

# Command trace on a window: its command, and so the window, is gone.
proc ::zq::icons::Forget {win args} {
    variable badges
    unset -nocomplain badges($win)
}

# ::zq::icons::PhotosChanged --
#
#	Called by "wm iconphoto" after it gave the window (or with
#	"-default", the default icon) new photos: draws the badges of the
#	windows that show them again. The command drops the errors.

proc ::zq::icons::PhotosChanged {win} {
    variable badges
    set shown [list $win]
    if {$win eq "-default"} {
	set shown [lmap w [array names badges] {
	    if {[catch {_photos $w} own] || [llength $own]} continue
	    set w
	}]
    }
    foreach w $shown {
	if {[info exists badges($w)]} {
	    catch {ShowIcon $w}
	}
    }
}

# ::zq::icons::PlainIcon --
#
#	The photo images of the window's icon without a badge, as "wm
#	iconphoto" last got them: its own, else the default icon's; none when
#	they are unknown or one was deleted.

proc ::zq::icons::PlainIcon {win} {
    foreach key [list $win -default] {
	set photos [_photos $key]
	if {![llength $photos]} {
	    continue
	}
	foreach image $photos {
	    if {[catch {image type $image} type] || $type ne "photo"} {
		return {}
	    }
	}
	return $photos
    }
    return {}
}

# ::zq::icons::ShowIcon --
#
#	Sets the window's icon from its plain photos, each with the badge
#	drawn over a copy when the window has one. The copies are deleted
#	once the icon holds their pixels; the window's photos stay the
#	plain ones.

proc ::zq::icons::ShowIcon {win} {
    variable badges
    set images [PlainIcon $win]
    if {![llength $images]} {
	return
    }
    set copies {}
    try {
	if {[info exists badges($win)]} {
	    foreach image $images {
		lappend copies [BadgedCopy $image $badges($win)]
	    }
	    set images $copies
	}
	_show $win {*}$images
    } finally {
	if {[llength $copies]} {
	    image delete {*}$copies
	}
    }
}

# ::zq::icons::BadgedCopy --
#
#	A new photo image: a copy of the image with the badge drawn over it.
#	The caller deletes it.

proc ::zq::icons::BadgedCopy {image badge} {
    set width [image width $image]
    set height [image height $image]
    set copy [image create photo]
    $copy copy $image -compositingrule set
    if {min($width, $height) >= 4} {
	set mark [image create photo -format svg -data [BadgeSvg $width $height $badge]]
	try {
	    $copy copy $mark -compositingrule overlay
	} finally {
	    image delete $mark
	}
    }
    return $copy
}

# ::zq::icons::BadgeSvg --
#
#	An SVG document of the icon's size holding the badge: a red disc (a
#	pill for longer text) in the top right corner, about half the icon
#	high, with the badge text stroked in white. Characters without a glyph
#	are left out.

proc ::zq::icons::BadgeSvg {width height badge} {
    variable glyphs
    set strokes [lmap char [split $badge ""] {
	if {![dict exists $glyphs $char]} continue
	dict get $glyphs $char
    }]
    set n [llength $strokes]
    set size [expr {min($width, $height) * 0.55}]
    # A glyph is six units high and its advance six units wide.
    set unit [expr {$size / 12.0}]
    if {$n > 0} {
	set unit [expr {min($unit, ($width - $size * 0.5) / (6.0 * $n))}]
    }
    set textWidth [expr {$n > 0 ? $unit * (6 * $n - 2) : 0}]
    set markWidth [expr {min($width, max($size, $textWidth + $size * 0.5))}]
    set left [expr {$width - $markWidth}]
    set svg [format {<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"\
	viewBox="0 0 %d %d">} $width $height $width $height]
    append svg [format {<rect x="%g" y="0" width="%g" height="%g" rx="%g" fill="#d93025"/>} \
	$left $markWidth $size [expr {$size / 2.0}]]
    append svg [format {<g fill="none" stroke="#ffffff" stroke-width="1.2"\
	stroke-linecap="round" stroke-linejoin="round">}]
    set x [expr {$left + ($markWidth - $textWidth) / 2.0}]
    set y [expr {($size - 6 * $unit) / 2.0}]
    foreach stroke $strokes {
	append svg [format {<path transform="translate(%g %g) scale(%g)" d="%s"/>} \
	    $x $y $unit $stroke]
	set x [expr {$x + 6 * $unit}]
    }
    append svg </g></svg>
    return $svg
}
