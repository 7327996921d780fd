# icons.tcl --
#
#	Icon badges of top-level windows, called by "wm iconbadge". The badge
#	is remembered per window; drawing it into the window's icon needs
#	photo images and comes with them.

namespace eval ::zq::icons {
    variable badges
    array set badges {}
}

# ::zq::icons::IconBadge --
#
#	Records the badge of a top-level window: an empty badge removes it.
#	Returns an empty result.

proc ::zq::icons::IconBadge {win badge} {
    variable badges
    if {$badge eq ""} {
	unset -nocomplain badges($win)
    } else {
	set badges($win) $badge
    }
    return
}
