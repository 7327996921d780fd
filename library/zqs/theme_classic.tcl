# theme_classic.tcl --
#
#	The style settings of the theme "classic", the look of the classic
#	widgets: a focus highlight ring around every widget that takes the
#	focus, two-pixel raised and sunken borders, square and diamond
#	indicators that sink when selected, triangular scrollbar arrows.

namespace eval ::zqs::theme::classic {
    variable colors {
	-frame		"#d9d9d9"
	-foreground	"#000000"
	-window		"#ffffff"
	-stripe		"#ececec"
	-active		"#ececec"
	-darker		"#c3c3c3"
	-disabledfg	"#a3a3a3"
	-selectbg	"#4a6984"
	-selectfg	"#ffffff"
	-indicator	"#4a6984"
    }
}

# The settings run with the colours as a local variable: the theme's namespace
# keeps only its colours, whenever the theme is first used.
::zqs::style theme settings classic {
    apply {{colors} {
	::zqs::theme::CommonSettings $colors
	dict with colors {}

	# The highlight ring shows the focus in place of a dotted ring.
	::zqs::style configure . -highlightcolor ${-frame} -highlightthickness 1
	::zqs::style map . -highlightcolor [list focus ${-foreground}]

	::zqs::style configure TButton -anchor center -padding {3p 1.5p} -width -9 \
	    -relief raised -shiftrelief 1 -borderwidth 2
	::zqs::style map TButton -relief [list {!disabled pressed} sunken]
	::zqs::style configure Toolbutton -anchor center -padding 1.5p -relief flat
	::zqs::style map Toolbutton \
	    -relief [list disabled flat selected sunken pressed sunken active raised] \
	    -background [list pressed ${-darker} active ${-active}]

	foreach class {TCheckbutton TRadiobutton} {
	    ::zqs::style configure $class -padding 1.5p -indicatorcolor ${-frame} \
		-indicatorrelief raised -borderwidth 2
	    ::zqs::style map $class \
		-indicatorcolor [list pressed ${-darker} selected ${-indicator}] \
		-indicatorrelief [list selected sunken pressed sunken]
	}

	::zqs::style configure TMenubutton -relief raised -padding {4.5p 2.25p} -width -9 \
	    -borderwidth 2

	# Fields: a two-pixel sunken border; the highlight ring shows the focus.
	foreach class {TEntry TCombobox TSpinbox} {
	    ::zqs::style configure $class -borderwidth 2 -focuswidth 0
	}
	::zqs::style configure TCombobox -arrowsize 4
	::zqs::style configure TSpinbox -arrowsize 4
	::zqs::style map TCombobox -relief [list pressed sunken]
	::zqs::style map TSpinbox -relief [list pressed sunken]

	::zqs::style configure TScrollbar -relief raised -borderwidth 2 -width 11.25p \
	    -arrowsize 11.25p -troughborderwidth 2
	::zqs::style map TScrollbar -relief [list {pressed !disabled} sunken]
	::zqs::style configure TScale -sliderrelief raised -groovewidth -1 \
	    -troughborderwidth 2
	::zqs::style map TScale -sliderrelief [list {pressed !disabled} sunken]
	::zqs::style configure TProgressbar -background ${-selectbg} -borderwidth 2 \
	    -pbarrelief raised -troughborderwidth 2

	::zqs::style configure TNotebook -tabmargins {1.5p 3p 1.5p 0} -padding 1
	::zqs::style configure TNotebook.Tab -background ${-darker} -borderwidth 2
	::zqs::style map TNotebook.Tab \
	    -background [list selected ${-frame} active ${-active}] \
	    -expand [list selected {1.5p 1.5p 1.5p 0}]

	::zqs::style configure Treeview -borderwidth 2 -focuswidth 0
    } ::zqs::theme::classic} $::zqs::theme::classic::colors
}
