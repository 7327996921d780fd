# fonts.tcl --
#
#	The named fonts that the widgets' option tables use as their default
#	fonts. Families are fontconfig's generic names, so each system picks
#	its own faces; sizes are in pixels (negative), so they follow the
#	screen rather than its reported resolution.

namespace eval ::zq {
    proc CreateStandardFonts {} {
	set fonts {
	    ZqDefaultFont {-family sans-serif -size -12}
	    ZqTextFont    {-family sans-serif -size -12}
	    ZqFixedFont   {-family monospace -size -12}
	    ZqMenuFont    {-family sans-serif -size -12}
	}
	set existing [font names]
	foreach {name options} $fonts {
	    if {$name ni $existing} {
		font create $name {*}$options
	    }
	}
    }
    CreateStandardFonts
    rename CreateStandardFonts {}
}
