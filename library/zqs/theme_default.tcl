# theme_default.tcl --
#
#	The style settings of the theme "default": a grey face with raised
#	buttons, accent-coloured check and radio glyphs, a scale whose groove
#	fills up to its round slider, and notebook tabs with a highlight strip
#	on the selected one.

namespace eval ::zqs::theme::default {
    variable colors {
	-frame		"#d9d9d9"
	-foreground	"#000000"
	-window		"#ffffff"
	-stripe		"#ececec"
	-active		"#ececec"
	-darker		"#c3c3c3"
	-border		"#888888"
	-disabledfg	"#a3a3a3"
	-selectbg	"#4a6984"
	-selectfg	"#ffffff"
	-accent		"#4a6984"
	-accentactive	"#5b7fa0"
	-accentpressed	"#3b556b"
    }
}

# The settings run with the colours as a local variable: the theme's namespace
# keeps only its colours, whenever the theme is first used.
::zqs::style theme settings default {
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

	# The glyph is filled with the accent when selected (or alternate).
	foreach class {TCheckbutton TRadiobutton} {
	    ::zqs::style configure $class -padding 1.5p -indicatorbackground ${-window} \
		-indicatorforeground ${-selectfg} -bordercolor ${-border}
	    ::zqs::style map $class -indicatorbackground [list \
		{alternate disabled} ${-disabledfg} {selected disabled} ${-disabledfg} \
		disabled ${-frame} \
		{alternate pressed} ${-accentpressed} {selected pressed} ${-accentpressed} \
		pressed ${-darker} alternate ${-accent} selected ${-accent}]
	}

	::zqs::style configure TMenubutton -relief raised -padding {6p 2.25p} -width -9
	::zqs::style map TMenubutton -relief [list {!disabled pressed} sunken]

	::zqs::style configure TCombobox -arrowsize 4
	::zqs::style configure TSpinbox -arrowsize 4
	::zqs::style map TCombobox -background [list pressed ${-darker}]
	::zqs::style map TSpinbox -background [list pressed ${-darker}]

	::zqs::style map TScrollbar -background [list pressed ${-darker} active ${-active}]
	::zqs::style configure TScale -groovewidth 4 -troughrelief flat
	::zqs::style map TScale -innercolor [list disabled ${-disabledfg} \
	    pressed ${-accentpressed} active ${-accentactive}]
	::zqs::style configure TProgressbar -background ${-accent} -borderwidth 0 \
	    -pbarrelief flat

	::zqs::style configure TNotebook -tabmargins {1.5p 3.75p 1.5p 0} -padding 1
	::zqs::style configure TNotebook.Tab -background ${-darker} -highlightcolor ${-accent}
	::zqs::style map TNotebook.Tab \
	    -background [list selected ${-frame} active ${-active}] \
	    -highlight [list selected 1] \
	    -expand [list selected {1.5p 1.5p 1.5p 0}]
    } ::zqs::theme::default} $::zqs::theme::default::colors
}
