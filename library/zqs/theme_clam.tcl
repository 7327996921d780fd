# theme_clam.tcl --
#
#	The style settings of the theme "clam": a warm light grey, one-pixel
#	frames with light and dark inner lines, grips on scrollbar thumbs and
#	scale sliders, fields whose frame takes the accent while focused, and
#	tabs joined to their client area.

namespace eval ::zqs::theme::clam {
    variable colors {
	-frame		"#dcdad5"
	-foreground	"#000000"
	-window		"#ffffff"
	-stripe		"#eeebe7"
	-active		"#eeebe7"
	-lighter	"#eeebe7"
	-darker		"#cfcdc8"
	-darkest	"#9e9a91"
	-trough		"#bab5ab"
	-disabledfg	"#999999"
	-selectbg	"#4a6984"
	-selectfg	"#ffffff"
	-accentborder	"#3b556b"
	-focusring	"#6f94b4"
    }
}

# The settings run with the colours as a local variable: the theme's namespace
# keeps only its colours, whenever the theme is first used.
::zqs::style theme settings clam {
    apply {{colors} {
	::zqs::theme::CommonSettings $colors
	dict with colors {}

	::zqs::style configure . -bordercolor ${-darkest} -lightcolor ${-lighter} \
	    -darkcolor ${-darker} -troughcolor ${-trough} -gripsize 7.5p
	::zqs::style map . -background [list disabled ${-frame} active ${-lighter}]

	::zqs::style configure TButton -anchor center -padding 3p -width -9 \
	    -relief raised
	::zqs::style map TButton \
	    -background [list disabled ${-frame} pressed ${-darker} active ${-lighter}] \
	    -lightcolor [list pressed ${-darker}] -darkcolor [list pressed ${-darker}]
	::zqs::style configure Toolbutton -anchor center -padding 1.5p -relief flat
	::zqs::style map Toolbutton \
	    -relief [list disabled flat selected sunken pressed sunken active raised] \
	    -background [list disabled ${-frame} pressed ${-darker} active ${-lighter}]

	foreach class {TCheckbutton TRadiobutton} {
	    ::zqs::style configure $class -padding 1.5p -indicatorbackground ${-window} \
		-indicatormargin {1 1 3p 1}
	    ::zqs::style map $class \
		-indicatorbackground [list pressed ${-frame} disabled ${-frame}] \
		-indicatorforeground [list disabled ${-disabledfg}]
	}

	::zqs::style configure TMenubutton -padding 3p -width -9 -relief raised

	# Fields: the frame takes the accent while the field has the focus.
	foreach class {TEntry TCombobox TSpinbox} {
	    ::zqs::style map $class \
		-bordercolor [list focus ${-selectbg}] \
		-lightcolor [list focus ${-focusring}] \
		-background [list readonly ${-frame}]
	}
	::zqs::style configure TCombobox -arrowsize 4
	::zqs::style configure TSpinbox -arrowsize 4
	::zqs::style map TCombobox -background [list active ${-lighter} pressed ${-lighter}]
	::zqs::style map TSpinbox -background [list active ${-lighter} pressed ${-lighter}]

	# Bars: thumbs and sliders carry grips; the slider and the progress bar
	# take their thickness from -arrowsize as a distance.
	::zqs::style configure TScrollbar -arrowsize 4 -gripsize 7.5p
	::zqs::style map TScrollbar \
	    -background [list disabled ${-frame} pressed ${-darker} active ${-lighter}]
	::zqs::style configure TScale -arrowsize 9p -sliderlength 22.5p -gripsize 7.5p
	::zqs::style map TScale \
	    -background [list disabled ${-frame} pressed ${-darker} active ${-lighter}]
	::zqs::style configure TProgressbar -background ${-selectbg} \
	    -bordercolor ${-accentborder} -lightcolor ${-selectbg} -darkcolor ${-selectbg} \
	    -arrowsize 9p -sliderlength 22.5p

	::zqs::style configure TLabelframe -labelmargins {3p 0 3p 0}

	# The selected tab stands out from the row away from the client area,
	# whichever side the row is on.
	::zqs::style configure TNotebook -tabmargins {1.5p 1.5p 1.5p 0}
	::zqs::style configure TNotebook.Tab -padding {4.5p 1.5p} -background ${-darker}
	::zqs::style map TNotebook.Tab \
	    -background [list selected ${-frame} active ${-lighter}] \
	    -expand [list selected {0 1.5p 0 0}]

	::zqs::style configure Sash -gripsize 15p
	::zqs::style configure Heading -relief raised
	::zqs::style map Heading -background [list active ${-lighter}]
    } ::zqs::theme::clam} $::zqs::theme::clam::colors
}
