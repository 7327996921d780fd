# theme_common.tcl --
#
#	What the style settings of the four built-in themes share. Style
#	settings belong to one theme each (a theme inherits elements and
#	layouts from its parent, not style settings), so every theme applies
#	these with its own colours and then adds what its look needs.

namespace eval ::zqs::theme {}

# ::zqs::theme::CommonSettings --
#
#	Configures the current theme's styles from a dictionary of colours
#	with the keys -frame, -foreground, -window, -stripe, -active, -darker,
#	-disabledfg, -selectbg and -selectfg: the root style's colours, font
#	and selection, entry fields, the progress bar's animation, notebook
#	tabs, sashes and the treeview. Called inside "style theme settings".

proc ::zqs::theme::CommonSettings {colors} {
    set c $colors
    ::zqs::style configure . \
	-background [dict get $c -frame] \
	-foreground [dict get $c -foreground] \
	-troughcolor [dict get $c -darker] \
	-fieldbackground [dict get $c -window] \
	-font ZqDefaultFont \
	-selectbackground [dict get $c -selectbg] \
	-selectforeground [dict get $c -selectfg] \
	-selectborderwidth 0 \
	-insertcolor [dict get $c -foreground] \
	-insertwidth 1
    ::zqs::style map . \
	-background [list disabled [dict get $c -frame] active [dict get $c -active]] \
	-foreground [list disabled [dict get $c -disabledfg]] \
	-arrowcolor [list disabled [dict get $c -disabledfg]]

    # Entry fields: read-only and disabled fields look like the frame, and a
    # selection in a field without focus is shown without the accent.
    foreach class {TEntry TCombobox TSpinbox} {
	::zqs::style configure $class -padding 1 -placeholderforeground "#b3b3b3"
	::zqs::style map $class \
	    -fieldbackground [list readonly [dict get $c -frame] disabled [dict get $c -frame]] \
	    -selectbackground [list !focus [dict get $c -darker]] \
	    -selectforeground [list !focus [dict get $c -foreground]]
    }
    ::zqs::style configure ComboboxPopdownFrame -relief solid -borderwidth 1

    # The indeterminate progress bar moves every 100 ms through 256 phases.
    ::zqs::style configure TProgressbar -period 100 -maxphase 255

    ::zqs::style configure TLabelframe -relief groove -borderwidth 2
    ::zqs::style configure TNotebook.Tab -padding {3p 1.5p}
    ::zqs::style configure Sash -sashthickness 3.75p -gripsize 15p

    # Treeview: window-coloured rows, striped on request, selected rows in
    # the selection colours.
    ::zqs::style configure Treeview -background [dict get $c -window] \
	-fieldbackground [dict get $c -window] -foreground [dict get $c -foreground] \
	-stripedbackground [dict get $c -stripe] -indent 15p -columnseparatorwidth 1
    ::zqs::style map Treeview \
	-background [list disabled [dict get $c -frame] selected [dict get $c -selectbg]] \
	-foreground [list disabled [dict get $c -disabledfg] selected [dict get $c -selectfg]]
    # The row colour fills the whole row, so that selected rows form one
    # block; only the focus row keeps a one-pixel margin for its ring.
    ::zqs::style configure Row -focusthickness 0
    ::zqs::style map Row -focusthickness [list focus 1]
    ::zqs::style configure Heading -font ZqDefaultFont -relief raised -padding 1.5p
    ::zqs::style configure Item -padding {1.5p 0}
    ::zqs::style configure Cell -padding {3p 0}
}
