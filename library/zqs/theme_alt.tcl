# theme_alt.tcl --
#
#	The style settings of the theme "alt": the grey face with two-pixel
#	bevels and black outer borders of its elements, buttons that sink
#	while pressed, and slab sliders on a sunken trough.

namespace eval ::zqs::theme::alt {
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
    }
}

# The settings run with the colours as a local variable: the theme's namespace
# keeps only its colours, whenever the theme is first used.
::zqs::style theme settings alt {
    apply {{colors} {
	::zqs::theme::CommonSettings $colors
	dict with colors {}

	::zqs::style configure TButton -anchor center -padding {3p 1.5p} -width -9 \
	    -relief raised -shiftrelief 1 -focusthickness 1
	::zqs::style map TButton -relief [list {!disabled pressed} sunken]
	::zqs::style configure Toolbutton -anchor center -padding 1.5p -relief flat
	::zqs::style map Toolbutton \
	    -relief [list disabled flat selected sunken pressed sunken active raised] \
	    -background [list pressed ${-darker} active ${-active}]

	foreach class {TCheckbutton TRadiobutton} {
	    ::zqs::style configure $class -padding 1.5p -indicatorcolor ${-window} \
		-indicatorbackground ${-frame}
	    ::zqs::style map $class \
		-indicatorcolor [list pressed ${-frame} disabled ${-frame}] \
		-indicatorforeground [list disabled ${-disabledfg}]
	}

	::zqs::style configure TMenubutton -relief raised -padding {6p 2.25p} -width -9
	::zqs::style map TMenubutton -relief [list {!disabled pressed} sunken]

	::zqs::style configure TCombobox -arrowsize 4
	::zqs::style configure TSpinbox -arrowsize 4
	::zqs::style map TCombobox -relief [list pressed sunken]
	::zqs::style map TSpinbox -relief [list pressed sunken]

	::zqs::style configure TScrollbar -relief raised
	::zqs::style map TScrollbar -relief [list {pressed !disabled} sunken]
	::zqs::style configure TScale -groovewidth -1 -troughrelief sunken \
	    -sliderrelief raised
	::zqs::style map TScale -sliderrelief [list {pressed !disabled} sunken]
	::zqs::style configure TProgressbar -background ${-selectbg} -borderwidth 1 \
	    -pbarrelief raised

	::zqs::style configure TNotebook -tabmargins {1.5p 3.75p 1.5p 0} -padding 1
	::zqs::style configure TNotebook.Tab -background ${-darker}
	::zqs::style map TNotebook.Tab \
	    -background [list selected ${-frame} active ${-active}] \
	    -expand [list selected {1.5p 1.5p 1.5p 0}]
    } ::zqs::theme::alt} $::zqs::theme::alt::colors
}
