# fonts.tcl --
#
#	The named fonts that the widgets' option tables use as their default
#	fonts. Families are fontconfig's generic names, so each system picks
#	its own faces; sizes are in points, so text grows with the screen's
#	resolution (through `zq scaling`) as the indicators and arrows do:
#	9 points are 12 pixels at 96 dots per inch.

namespace eval ::zq {
    proc CreateStandardFonts {} {
	set fonts {
	    ZqDefaultFont {-family sans-serif -size 9}
	    ZqTextFont    {-family sans-serif -size 9}
	    ZqFixedFont   {-family monospace -size 9}
	    ZqMenuFont    {-family sans-serif -size 9}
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
