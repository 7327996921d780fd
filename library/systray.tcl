# systray.tcl --
#
#	The application's icon in the desktop's system tray, as the ensemble
#	::zq::systray over the low-level command ::zq::systray::_systray,
#	which the toolkit registers in every interpreter. An application has
#	one tray icon; its window is ._systray, and scripts bind to that
#	window for the virtual events <<IconCreate>>, <<IconDestroy>> and
#	<<IconConfigure>> and for pointer events in the tray.
#
#	  zq::systray create ?-image image? ?-class class? ?-docked bool? ?-visible bool?
#	  zq::systray configure ?option? ?value option value ...?
#	  zq::systray cget option
#	  zq::systray balloon message ?timeout?    (the message id, 0 when not docked)
#	  zq::systray cancel messageId
#	  zq::systray bbox | docked | orientation
#	  zq::systray exists
#	  zq::systray destroy

namespace eval ::zq::systray {
    variable icon ._systray
    namespace export create configure cget balloon cancel bbox docked orientation \
	exists destroy
    namespace ensemble create
}

# ::zq::systray::create --
#
#	Makes the tray icon with the options, or when it exists already
#	configures it with them. Returns the icon's window.

proc ::zq::systray::create {args} {
    variable icon
    if {[exists]} {
	$icon configure {*}$args
	return $icon
    }
    return [_systray $icon {*}$args]
}

proc ::zq::systray::exists {} {
    variable icon
    return [expr {[namespace which -command $icon] ne ""}]
}

proc ::zq::systray::destroy {} {
    variable icon
    if {[exists]} {
	::destroy $icon
    }
    return
}

# The subcommands of the icon, each passed on to the icon's command.
foreach subcommand {configure cget balloon cancel bbox docked orientation} {
    proc ::zq::systray::$subcommand {args} [string map [list %S $subcommand] {
	variable icon
	return [$icon %S {*}$args]
    }]
}
unset subcommand
