# fuzz.tcl --
#
#	A command fuzzer for nelm: makes widgets of every class, calls their
#	subcommands (read from each widget's own "bad option" message) with
#	hostile values, destroys and re-creates widgets, generates events and
#	binds scripts that destroy their own widget. Callbacks of every kind
#	(bindings, variable traces, -command, validate and scroll scripts, a
#	text's scroll commands while it measures its lines at once,
#	windows that other widgets manage) destroy the widget, its container,
#	a sibling or the application, and in a child application also delete
#	the child's own interpreter; the fuzzer then resizes, maps, selects and
#	scrolls. Once the application is destroyed the run goes on in a new
#	one, in a child interpreter, trusted or safe; before it, a hostile load
#	may be tried: into a child whose zqInit or core commands end or delete
#	the child, whose trace would add classes to those loaded on first use, whose
#	name is very long or needs list quoting, or whose source destroys what
#	is being made or deletes the child while classes load. With
#	-redefine 1 the run also redefines the commands and
#	procedures the library calls (image, destroy, after, bind, source,
#	rename, the library's own procedures) with bodies that destroy
#	windows, delete the interpreter, fail or pass the call on, and makes
#	the calls that reach them. With -handover 1 it also hands windows
#	between geometry managers (every container widget's own road, pack,
#	grid, place, wm manage, menubars) while bindings of the window, of a
#	window it holds or of the container destroy, forget, delete or take the
#	window again, or hand it back and forth. Scripts
#	that Tcl runs outside evaluations
#	come too: delete traces of widget and image commands (rename, proc
#	over the name, a widget made over a traced name), PostScript written
#	to a reflected channel whose writes harm the canvas, traces on the
#	text widget's debug variables, and linked variables whose namespace
#	is deleted. Each call is written to the log before it
#	is made, so a crash leaves the call that caused it last; a log replays
#	exactly.
#
#	nelm fuzz.tcl -seed N -calls M -log FILE ?-children 1? ?-redefine 1? ?-handover 1?
#	nelm fuzz.tcl -replay FILE
#
#	With -children 1 the run starts in a child application at once.

namespace eval ::fuzz {
    variable classes {button label checkbutton radiobutton entry spinbox listbox
	scale scrollbar frame labelframe toplevel message menubutton menu canvas
	text panedwindow zqs::button zqs::label zqs::checkbutton zqs::radiobutton
	zqs::menubutton zqs::entry zqs::combobox zqs::spinbox zqs::frame zqs::labelframe
	zqs::notebook zqs::panedwindow zqs::progressbar zqs::scale zqs::scrollbar
	zqs::separator zqs::sizegrip zqs::toggleswitch zqs::treeview}
    variable events {<Enter> <Leave> <Motion> <ButtonPress-1> <ButtonRelease-1>
	<ButtonPress-3> <KeyPress-a> <KeyRelease-a> <KeyPress-Return> <FocusIn>
	<FocusOut> <Configure> <Map> <Unmap> <Expose> <MouseWheel> <Activate>
	<Deactivate> <<Paste>> <<Copy>> <<Cut>> <<Undo>> <<Redo>> <<Modified>>
	<<Selection>> <<ListboxSelect>> <Visibility> <Property> <Gravity>}
    variable out {}
    # The interpreter the calls go to: this one until its "." is destroyed,
    # then a child of it, a new one each time.
    variable app {}
    variable generation 0
    if {![interp issafe]} {
	variable file [file normalize [info script]]
    }
    # Log lines for a new application (followed by its kind, "trusted"
    # when none is given) and for a hostile load (followed by its kind).
    variable newAppLine "#fuzz new application"
    variable hostileLine "#fuzz hostile load"
    variable parentUpdateLine "#fuzz parent update"
    variable appKinds {trusted safe}
    # What a hostile load does to the child before loading the toolkit,
    # and how the load is started.
    variable hostileKinds {
	zqinit-exit zqinit-error override-proc override-set override-namespace
	override-rename override-info override-uplevel child-load-proc child-load-set
	child-load-namespace trusted-zqinit-exit lazy-trace-widget lazy-trace-main
	trusted-lazy-trace-delete long-name-main trusted-long-name-widget odd-name-widget
	trusted-odd-name-main first-use-widget first-use-delete trusted-first-use-main
    }
    # The windows a hostile child makes after its load while its redefined
    # source harms it: classes whose files load on first use, classes a
    # trace would add to that list, the tray icon and a busy window.
    variable hostileWidgets {
	{label .h} {button .h} {listbox .h} {zqs::labelframe .h} {zqs::toggleswitch .h}
	{::zq::systray::create -class Listbox} {zq busy hold .}
    }
    # What -redefine replaces: the commands and procedures the library calls
    # from C by name, the commands its scripts call, and some procedures of
    # its class bindings.
    variable redefineTargets {
	image image destroy destroy after bind source rename
	::zq::MenuDup ::zq::MenuDup ::zq::TearOffMenu ::zq::TextUndoRedoProcessMarks
	::zq::ScreenChanged ::zqs::progressbar::start ::zqs::progressbar::stop
	::zqs::progressbar::Tick ::zqs::wideSpinbox::CondMakeElements
	::zqs::toggleswitch::CondMakeElements ::zqs::toggleswitch::MakeElements
	::zqs::toggleswitch::Photo ::zqs::toggleswitch::ThemeChanged ::zqs::ThemeChanged
	::zqs::SendThemeChanged ::zqs::combobox::ThemeChanged ::zq::icons::PhotosChanged
	::zq::icons::IconBadge ::zq::accessible::emit_focus_change
	::zq::accessible::emit_selection_change ::zq::ensure_psenc_is_loaded
	::zq::LoadInPlaceOf ::zq::ButtonDown ::zq::ButtonUp ::zq::ButtonInvoke
	::zq::ButtonEnter ::zq::MbPost ::zq::MenuInvoke ::zq::MenuUnpostAll ::zq::text::Undo
	::zq::ListboxBeginSelect ::zq::ScaleButtonDown ::zq::ScrollButtonDown
	::zq::EntryButton1 ::zq::traversal::Step ::zqs::button::Press ::zqs::button::Activate
	::zqs::combobox::Post ::zqs::spinbox::Spin ::zqs::notebook::Press
	::zqs::treeview::Press ::zqs::Gone
    }
}

# The hostile values: numbers at the edges, broken indices and syntax,
# very long and badly encoded text, and names of things that are gone.
proc ::fuzz::values {} {
    set v [list {} -1 0 1 2 10 2147483647 -2147483648 2147483648 9999999999999 1e300 -1e300 \
	1e308 -1e308 1e400 Inf -Inf NaN end end+1000000c end-5l 1.0 1.end insert @-99999,99999 @0,0 @2147483647,-2147483648 \
	"\{" "\}" {[exit]} {$nosuch} red #zzz {} sel current anchor all 0.5 -0.5 \
	left n nw center both none word char 2c -2i 1e6m .nosuch .w0 .w1 .w2 .w3 .w3.c \
	img0 img1 img2 bitmapimg deadimg {1 2 3 4} {0 0 100 100 50 50} Helvetica {Courier -12 bold} \
	[binary format H* c0ff80fe] [string repeat x 100000] "a\u0000b" \U1F600]
    return $v
}

proc ::fuzz::pick {list} {
    lindex $list [expr {int(rand() * [llength $list])}]
}

# The subcommands of a widget, read from the error for a bogus one.
proc ::fuzz::subcommands {w} {
    catch {$w __bogus__} msg
    if {![regexp {must be (.*)$} $msg -> words]} {
	return {}
    }
    regsub -all {(,|\mor\M)} $words { } words
    return [lsearch -all -inline -not [split $words] {}]
}

proc ::fuzz::options {w} {
    set names {}
    if {![catch {$w configure} all]} {
	foreach o $all {
	    lappend names [lindex $o 0]
	}
    }
    return $names
}

# One random call as a script; the log holds exactly this text.
proc ::fuzz::nextCall {} {
    variable classes
    variable events
    set w .w[expr {int(rand() * 4)}]
    if {[info exists ::fuzz::handingOver] && rand() < 0.3} {
	return [handOverCall $w]
    }
    if {[info exists ::fuzz::redefining]} {
	set r [expr {rand()}]
	if {$r < 0.1} {
	    return [redefineCall $w]
	}
	if {$r < 0.4} {
	    return [exerciseCall $w]
	}
    }
    # A child application hands its callbacks more often: they may delete
    # the child's own interpreter.
    if {[info exists ::fuzz::canDelete] && rand() < 0.1} {
	return [callbackCall $w]
    }
    set r [expr {rand()}]
    if {$r < 0.04} {
	return [commandRoadCall $w]
    }
    if {$r < 0.05} {
	return [list catch [list destroy $w]]
    }
    if {$r < 0.12} {
	set class [pick $classes]
	set args {}
	if {$class eq "toplevel"} {
	    set args {-width 50 -height 50}
	}
	return "catch {destroy $w}; catch {[list $class $w {*}$args]; [list pack $w]}"
    }
    if {$r < 0.17} {
	return [list catch [list event generate $w [pick $events] -x [pick {0 5 -1 2147483647}] \
	    -y [pick {0 5 -2147483648 99999}] -when [pick {now tail head}]]]
    }
    if {$r < 0.20} {
	set target [pick [list $w $w.c0 $w.c1]]
	# Windows handed over may be packed or gridded in the widget, whose
	# manager then asks for its size against the widget's own.
	set mayResize [expr {$target eq $w && ![info exists ::fuzz::handingOver]}]
	return [list catch [list bind $target [pick $events] [destroyScript $w $mayResize]]]
    }
    if {$r < 0.23} {
	return [callbackCall $w]
    }
    if {$r < 0.26} {
	return [embedCall $w]
    }
    if {$r < 0.29} {
	return [afterCall $w]
    }
    if {$r < 0.33} {
	set n img[expr {int(rand() * 3)}]
	return [pick [list "catch {image create photo $n -width [pick {0 1 10 2147483647 -1}] -height 4}" \
	    "catch {image delete $n}" "catch {$n put red -to 0 0 [pick {1 5 40}] 3}" \
	    "catch {image create bitmap bitmapimg -data {#define x_width 2\n#define x_height 2\nstatic char x_bits\[\] = {0x01,0x02};}}"]]
    }
    if {$r < 0.37} {
	return [list catch [list $w configure [pick [options $w]] [pick [values]]]]
    }
    if {$r < 0.40} {
	return [list catch [list $w.c[expr {int(rand() * 2)}] configure]]
    }
    if {$r < 0.43 && [winfo exists $w]} {
	return "catch {[list [pick {button label frame entry}] $w.c[expr {int(rand() * 2)}]]; [list pack $w.c0]}"
    }
    if {$r < 0.46} {
	return [numberCall $w]
    }
    set subs [subcommands $w]
    if {$subs eq {}} {
	return [list catch [list $w [pick [values]]]]
    }
    set sub [pick $subs]
    set call [list $w $sub]
    # A second word from the widget's own vocabulary, when the subcommand has one.
    if {![catch {$w $sub __bogus__} msg] || ![regexp {must be (.*)$} $msg -> words]} {
	set words {}
    } else {
	regsub -all {(,|\mor\M)} $words { } words
	set words [lsearch -all -inline -not [split $words] {}]
    }
    if {$words ne {} && rand() < 0.7} {
	lappend call [pick $words]
    }
    set n [expr {int(rand() * 5)}]
    for {set i 0} {$i < $n} {incr i} {
	lappend call [pick [values]]
    }
    if {$sub in {configure cget itemconfigure entryconfigure tag} && rand() < 0.5} {
	lappend call [pick [options $w]] [pick [values]]
    }
    return [list catch $call]
}

# A script that destroys something a callback's caller may still hold:
# the widget, a child, a sibling, or rarely the whole application. Only a
# binding of the widget itself may also resize it, and only while no
# window is handed over: a child's Expose or Configure binding that
# resizes its container while the container's packer resizes it back is a
# loop the script made, not a fault, and so is the widget's own binding
# once windows handed over are packed or gridded in it. Unsetting
# the variables is left to traces for the same reason: a widget shown by
# a variable asks for its own size again when the variable is set, and a
# packer propagating its content's size asks back, so an Expose binding
# that unsets it would start the exchange again every time.
proc ::fuzz::destroyScript {w {mayResize 0} {mayUnset 0} {deleteRate 0.1}} {
    if {rand() < 0.002} {
	return "destroy ."
    }
    # A child application's callback may delete its own interpreter.
    if {[info exists ::fuzz::canDelete] && rand() < $deleteRate} {
	return ::fuzz::selfDelete
    }
    set scripts [list "destroy $w" "destroy $w.c0" "destroy .w[expr {int(rand() * 4)}]" \
	{update idletasks} "image delete img0"]
    if {$mayUnset} {
	lappend scripts "unset -nocomplain ::fuzzv0 ::fuzzv1"
    }
    if {$mayResize} {
	lappend scripts "$w configure -width 0" "pack forget $w"
    }
    pick $scripts
}

# Hands the widget a destroying script through one of its callbacks: a
# -command, validate or scroll command, or a variable it traces whose write
# or unset trace destroys it; then touches the variable, calls the widget
# or lets it redisplay (scroll commands run while it draws).
proc ::fuzz::callbackCall {w} {
    if {rand() < 0.2} {
	return [textViewCall $w]
    }
    set v ::fuzzv[expr {int(rand() * 2)}]
    set opts [lsearch -all -inline -regexp [options $w] {command$|variable$}]
    set script [destroyScript $w 0 1 0.3]
    set calls {}
    if {$opts ne {}} {
	set opt [pick $opts]
	if {[string match *variable $opt]} {
	    lappend calls [list $w configure $opt $v]
	} else {
	    lappend calls [list $w configure $opt $script]
	}
	if {$opt in {-validatecommand -invalidcommand}} {
	    lappend calls [list $w configure -validate all]
	}
    }
    lappend calls [list trace add variable $v [pick {write unset {write unset}}] \
	[list apply [list args $script]]]
    lappend calls [pick [list [list set $v [pick {0 1 abc {a b c}}]] [list unset $v] \
	[list $w invoke] [list $w set 0.5] [list $w insert 0 x] [list $w current 0] \
	[list $w xview moveto 0.5] [list $w yview scroll 1 units] update {update idletasks}]]
    set out {}
    foreach c $calls {
	append out "catch [list $c]; "
    }
    return $out
}

# Hands a text (made when the widget is none) a scroll command that
# destroys it, its container or the application, deletes the child's
# interpreter or its own command, or empties the text; fills the text so
# that its view moves,
# and asks for what makes it report the view: measuring at once (count
# -update, sync) or the idle redisplay that the view subcommands queue.
proc ::fuzz::textViewCall {w} {
    set calls {}
    if {![winfo exists $w] || [winfo class $w] ne "Text"} {
	lappend calls [list destroy $w] [list text $w] [list pack $w]
    }
    # A script that changes the view every time it runs (inserting, a new
    # line range) would make each redisplay queue the next: a loop the
    # script made. Emptying the text changes it once.
    set script [pick [list [destroyScript $w 0 1 0.3] "$w delete 1.0 end" "rename $w {}"]]
    lappend calls [list $w configure [pick {-yscrollcommand -xscrollcommand}] "$script;#"] \
	[list $w configure -wrap [pick {none char word}]] \
	[list $w insert end [string repeat "ab cd [string repeat x [pick {1 99}]]\n" \
	    [pick {1 40 300}]]]
    lappend calls [pick [list [list $w count -update -ypixels 1.0 end] \
	[list $w count -ypixels -update -ypixels -lines end 1.0] [list $w sync] \
	[list $w see end] [list $w yview moveto 1] [list $w yview] [list $w dlineinfo 1.0] \
	[list $w bbox end-1c] [list $w xview moveto 1] {update idletasks} update]]
    lappend calls {update idletasks}
    set out {}
    foreach c $calls {
	append out "catch [list $c]; "
    }
    return $out
}

# Scripts that Tcl runs outside an evaluation of the widget's own: a delete
# trace of the widget's or an image's command (run by rename, by proc over
# the name, or by making a widget over a traced name), the handler of a
# reflected channel that PostScript writes to, the text widget's debug
# variables, and the deletion of the namespace of a linked variable.
proc ::fuzz::commandRoadCall {w} {
    variable classes
    set script [destroyScript $w 0 1 0.3]
    set img img[expr {int(rand() * 3)}]
    set trace [list trace add command [pick [list $w $img]] [pick {delete rename {delete rename}}] \
	[list apply [list args $script]]]
    set calls [pick [list \
	[list $trace [pick [list [list rename $w {}] [list rename $img {}] \
	    [list rename $w ::fuzzRenamed] [list proc $w args {}] [list image delete $img] \
	    [list image create photo $img] [list image create bitmap $img]]]] \
	[list [list destroy $w] [list proc $w args {}] $trace [list [pick $classes] $w] [list pack $w]] \
	[list [list ::fuzz::postscriptThrough $w $script]] \
	[list [list $w debug on] [list trace add variable [pick {::zq_textRelayout ::zq_textRedraw
	    ::zq_textHeightCalc ::zq_textInvalidateLine ::zq_textNumPixels}] [pick {write {write unset}}] \
	    [list apply [list args [pick [list $script "$w delete 1.0 end" update \
		"unset -nocomplain ::zq_textRedraw"]]]]] \
	    [list $w insert end [string repeat ab\n 20]] update] \
	[list {namespace eval ::fuzzns {variable v 1}} [list $w configure \
	    [pick {-textvariable -variable -listvariable}] ::fuzzns::v] {namespace delete ::fuzzns}]]]
    set out {}
    foreach c $calls {
	append out "catch [list $c]; "
    }
    return $out
}

# Numbers past what a coordinate, a pixel, a factor or a fraction holds.
proc ::fuzz::farNumber {} {
    pick {1e300 -1e300 1e400 -1e400 2147483648 -2147483649 2147483647 Inf -Inf NaN 0 -1 0.5
	1.25 3e7 1e-300 120}
}

# Hands far numbers to what takes coordinates, angles, factors, distances
# and fractions: canvas items of every type made, moved, scaled, rotated,
# edited, measured and printed; and the views of whatever the widget is.
proc ::fuzz::numberCall {w} {
    set n ::fuzz::farNumber
    if {![winfo exists $w] || [winfo class $w] ne "Canvas"} {
	return "catch {$w [pick {xview yview}] moveto [$n]}; catch {$w [pick {xview yview}] scroll [$n] [pick {units pages}]}; catch {update idletasks}"
    }
    set type [pick {line polygon rectangle oval arc text bitmap image window}]
    set opts [pick [list {} "-width [$n]" "-activewidth [$n]" "-height [$n]" "-start [$n]" \
	"-extent [$n]" "-angle [$n] -text [string repeat x [pick {1 6000}]] -underline 0" \
	"-offset [$n],[$n]" "-dashoffset [$n]" "-smooth 1 -splinesteps [$n]" "-joinstyle miter" \
	"-arrow both -arrowshape {[$n] [$n] [$n]}" "-window $w.c[expr {int(rand() * 2)}]"]]
    set out {}
    if {rand() < 0.5} {
	append out "catch {$w create $type 10 10 [pick {{} {100 10} {100 100 50 150}}] $opts}; "
    }
    set calls [list "$w [pick {move moveto}] all [$n] [$n]" "$w scale all [$n] [$n] [$n] [$n]" \
	"$w rotate all [$n] [$n] [$n]" "$w insert all [pick {0 1 end}] {[$n] [$n]}" \
	"$w coords all 0 0 [$n] [$n]" "$w itemconfigure all $opts" \
	"$w postscript [pick {-pagex -pagey -pagewidth -pageheight -x -y -width -height}] [$n]"]
    for {set i [expr {int(rand() * 3)}]} {$i >= 0} {incr i -1} {
	append out "catch {[pick $calls]}; "
    }
    append out "catch {$w bbox all}; catch {$w find overlapping -10 -10 10 10}; catch {update idletasks}"
    return $out
}

# Makes the canvas's PostScript into a reflected channel whose writes run
# the script.
proc ::fuzz::postscriptThrough {w script} {
    set ch [chan create write [list apply {{script cmd chan args} {
	switch -- $cmd {
	    initialize {return {initialize finalize watch write}}
	    write {
		uplevel #0 $script
		return [string length [lindex $args 0]]
	    }
	}
    }} $script]]
    try {
	$w postscript -channel $ch
    } finally {
	catch {close $ch}
    }
}

# Puts a child of the widget under the widget's own management: a canvas
# window item, a text embedded window, a pane, a notebook tab or a
# labelframe's label, whichever the class takes.
proc ::fuzz::embedCall {w} {
    set c $w.c[expr {int(rand() * 2)}]
    set make "catch {[list [pick {frame button label zqs::frame zqs::label}] $c -width 20 -height 20]}"
    if {![winfo exists $w]} {
	return $make
    }
    set embed [switch -- [winfo class $w] {
	Canvas {list $w create window 10 10 -window $c}
	Text {list $w window create end -window $c}
	Panedwindow - TPanedwindow {list $w add $c}
	TNotebook {list $w add $c -text [pick {a b {}}]}
	Labelframe - TLabelframe {list $w configure -labelwidget $c}
	default {list pack $c}
    }]
    set then [list bind $c [pick {<Configure> <Map> <Unmap> <Expose>}] [destroyScript $w]]
    return "$make; catch [list $then]; catch [list $embed]"
}

# Hands a window between geometry managers (-handover): a frame, label,
# button or menu child of "." (so every container of "." may take it) or a
# child of the widget goes into the widget by the widget's own road (canvas
# window item, text embedded window made at once or by a -create script,
# also shown by a peer, pane, tab, label widget) or by pack, grid, place,
# wm manage or a menubar, after a binding of the window or the widget (or
# of both) was given a script that destroys, forgets, deletes or takes the window again
# on <Unmap>, <Configure>, <Destroy> or <Map> (the window may hold a window
# of its own with such a binding); then the window asks for
# another size or the widget lists what it holds. A binding that takes the
# window again clears itself first: one that did not would take it back
# each time the next manager unmaps it, a loop the script made.
proc ::fuzz::handOverCall {w} {
    if {rand() < 0.15} {
	set class [pick {canvas text panedwindow labelframe frame toplevel zqs::notebook
	    zqs::panedwindow zqs::labelframe zqs::frame}]
	return "catch {destroy $w}; catch {[list $class $w]; [list pack $w]}"
    }
    set c [pick [list .x0 .x1 .xm $w.c0]]
    set calls [list [makeContent $c]]
    # Shown first, so that the next manager's taking unmaps it.
    set old {}
    if {rand() < 0.5} {
	set old [pick {.w0 .w1 .w2 .w3 .}]
	lappend calls [takeScript $old $c] {update idletasks}
    }
    # Sometimes the window holds a window of its own, whose bindings run
    # when the window handed over is unmapped or moved.
    if {$c in {.x0 .x1} && rand() < 0.3} {
	lappend calls {*}[innerContentCalls $c $w $old]
    }
    set target [pick [list $c $w]]
    set event [pick {<Unmap> <Unmap> <Configure> <Destroy> <Map>}]
    lappend calls [list bind $target $event [handOverScript $c $w $target $event $old]]
    # Sometimes the other one's binding acts too, before or after the first.
    if {rand() < 0.3} {
	set other [expr {$target eq $c ? $w : $c}]
	set event [pick {<Unmap> <Configure> <Destroy> <Map>}]
	lappend calls [list bind $other $event [handOverScript $c $w $other $event $old]]
    }
    lappend calls [takeScript $w $c]
    if {rand() < 0.3} {
	lappend calls [takeScript [pick {.w0 .w1 .w2 .w3}] $c]
    }
    # A new size asks the manager that holds the window now; the lists of
    # the containers must name only what they hold.
    lappend calls [pick [list "$c configure -width [pick {5 30 60}]" \
	"$c configure -borderwidth [pick {0 3}]"]]
    lappend calls [pick [list "$w panes" "$w itemcget hw -window" "$w dump -window 1.0 end" \
	"$w tabs" "$w cget -labelwidget" "winfo manager $c" {}]]
    lappend calls [pick {{update idletasks} update {}}]
    set out {}
    foreach call $calls {
	append out "catch [list $call]; "
    }
    return $out
}

# Makes a child of the window handed over and packs, grids or places it
# there (the window is then a container of those managers), with a binding
# that destroys the window, the container w taking it, the one it leaves
# or the child, or hands the child to another of those managers (clearing
# itself first).
proc ::fuzz::innerContentCalls {c w old} {
    set i $c.i
    set manage [pick [list "pack $i" "grid $i -row [pick {0 1}]" "place $i -x 2 -y 2" \
	"place $i -relwidth 1 -relheight 1"]]
    set harm [pick [list "destroy $c" "destroy $w" "destroy $i" "destroy [pick [list [expr {$old in {{} .} ? $w : $old}] $w]]" \
	"pack forget $c" "place forget $i" "@CLEAR; [pick [list "grid $i" "place $i -x 1 -y 1" \
	"pack $i -side [pick {left top}]"]]"]]
    set event [pick {<Unmap> <Map> <Configure> <Destroy>}]
    set harm [string map [list @CLEAR [list bind $i $event {}]] $harm]
    list "if {!\[winfo exists $i\]} {[list frame $i -width 8 -height 8]}" $manage \
	[list bind $i $event "catch {$harm}"]
}

# Makes the window unless it exists: a menu for .xm, else a small window of
# a class that wm manage takes or not.
proc ::fuzz::makeContent {c} {
    if {$c eq ".xm"} {
	return "if {!\[winfo exists .xm\]} {menu .xm -tearoff 0; .xm add command -label a}"
    }
    set class [pick {frame frame label button zqs::frame labelframe}]
    return "if {!\[winfo exists $c\]} {[list $class $c -width 20 -height 20]}"
}

# A script that takes the window into the container k, by one of the roads
# its class offers or by a manager of any window.
proc ::fuzz::takeScript {k c} {
    if {$c eq ".xm"} {
	return [list [pick [list . $k]] configure -menu [pick {.xm .xm {}}]]
    }
    set roads [list "pack $c -in $k" "grid $c -in $k -row [pick {0 1}]" \
	"place $c -in $k -x 1 -y 1 -width 10 -height 10" "place $c -in $k -relx 0.5" \
	"wm manage $c" "wm forget $c"]
    set class [expr {[winfo exists $k] ? [winfo class $k] : ""}]
    switch -- $class {
	Canvas {
	    lappend roads "$k create window 5 5 -window $c -tags hw" \
		"$k itemconfigure hw -window $c" "$k itemconfigure hw -window {}"
	}
	Text {
	    lappend roads "$k window create [pick {end 1.0 1.1}] -window $c" \
		"$k window create end -create [list [list list $c]]" \
		"$k window configure 1.0 -window $c" \
		"$k peer create .xp; pack .xp; $k insert end ab" \
		"$k window create end -create [list [list list $c]]; $k peer create .xp; pack .xp"
	}
	Panedwindow {
	    lappend roads "$k add $c" "$k paneconfigure $c -hide [pick {0 1}]" "$k add $c -before .x0"
	}
	TPanedwindow - TNotebook {
	    lappend roads "$k add $c" "$k insert 0 $c"
	}
	Labelframe - TLabelframe {
	    lappend roads "$k configure -labelwidget $c"
	}
    }
    if {$class in {Canvas Text Panedwindow TPanedwindow TNotebook Labelframe TLabelframe}} {
	# The widget's own roads come as often as the managers of any window.
	lappend roads {*}[lrange $roads 6 end]
    }
    return [pick $roads]
}

# What a binding of the window or its container does: destroys either (the
# widget w, which is taking the window, more often), the container old
# that held the window before (when there was one, but "."), the other windows or
# ".", forgets, hides (a tab) or deletes the window from the container w
# (more often) or another one, or takes it into one of them, or hands it back and
# forth between w and another container, or takes another window into w.
proc ::fuzz::handOverScript {c w target event {old {}}} {
    set k [pick [list $w $w .w0 .w1 .w2 .w3]]
    set forget [forgetScript $k $c]
    set clear [list bind $target $event {}]
    set scripts [list "destroy $c" "destroy $target" "destroy [pick {.x0 .x1 .xm .xp}]" \
	"destroy $k" "destroy $w" "destroy $w" $forget $forget "update idletasks" \
	"$clear; [takeScript $k $c]" "$clear; [takeScript $k $c]" \
	"$clear; [takeScript $w $c]; [takeScript $k $c]; [takeScript $w $c]" \
	"$clear; [takeScript $w [pick [lsearch -all -inline -not {.x0 .x1} $c]]]"]
    if {$old ni {{} .}} {
	lappend scripts "destroy $old" "$clear; [takeScript $w $c]; destroy $old"
    }
    if {$old ne {}} {
	lappend scripts [forgetScript $old $c] "$clear; [takeScript $old $c]; [takeScript $w $c]"
    }
    if {rand() < 0.01} {
	lappend scripts "destroy ."
    }
    if {[info exists ::fuzz::canDelete] && rand() < 0.05} {
	lappend scripts ::fuzz::selfDelete
    }
    return "catch {[pick $scripts]}"
}

# A script that takes the window out of the container k by the road its
# class offers, or out of any manager.
proc ::fuzz::forgetScript {k c} {
    set roads [list "pack forget $c" "grid forget $c" "place forget $c" "wm forget $c" \
	". configure -menu {}"]
    switch -- [expr {[winfo exists $k] ? [winfo class $k] : ""}] {
	Canvas {set roads [list "$k delete hw" "$k itemconfigure hw -window {}"]}
	Text {set roads [list "$k delete 1.0 end" "$k delete 1.0 1.2" "destroy .xp"]}
	Panedwindow - TPanedwindow {set roads [list "$k forget $c"]}
	TNotebook {set roads [list "$k forget $c" "$k hide $c" "$k select $c; $k forget 0"]}
	Labelframe - TLabelframe {set roads [list "$k configure -labelwidget {}"]}
    }
    return [pick $roads]
}

# Changes that make geometry managers and display procedures run again:
# resizing, mapping, selecting tabs and panes, scrolling.
proc ::fuzz::afterCall {w} {
    pick [list "catch {wm geometry . [pick {200x200 400x300 50x50 1x1}]}; update" \
	"catch {pack forget $w}; catch {pack $w -fill both -expand 1}" \
	"catch {$w select [pick {0 1 end}]}" "catch {$w yview moveto [pick {0 0.5 1}]}" \
	"catch {$w sash place 0 [pick {0 10 99999}] 5}" "catch {wm withdraw .}; catch {wm deiconify .}" \
	"catch {$w postscript}" "catch {$w see end}" update]
}

# Redefines a command or procedure the library calls (-redefine): its new
# body destroys a widget, the windows named in its arguments or their
# container, or ".", deletes a child's interpreter, fails, or only passes
# the call on; or the original comes back.
proc ::fuzz::redefineCall {w} {
    variable redefineTargets
    set kinds {pass destroy-args destroy-args destroy-parent destroy-widget destroy-child
	pass-destroy pass-destroy error code restore}
    if {rand() < 0.1} {
	lappend kinds destroy-dot
    }
    if {[info exists ::fuzz::canDelete] && rand() < 0.3} {
	lappend kinds delete
    }
    set kind [pick $kinds]
    set target [switch -- $kind {
	destroy-widget - pass-destroy {pick [list $w .w[expr {int(rand() * 4)}]]}
	destroy-child {string cat $w .c[expr {int(rand() * 2)}]}
	code {pick {break continue 3 -1}}
	default {}
    }]
    return [list catch [list ::fuzz::redefine [pick $redefineTargets] $kind $target \
	[expr {rand() < 0.7}]]]
}

# Calls that reach what -redefine replaces: indicators and glyphs drawn,
# themed widgets made, the theme changed, menus posted, torn off and
# cloned, text undone, progress bars started, icons set, PostScript made,
# and pointer and keyboard events on the widget.
proc ::fuzz::exerciseCall {w} {
    set map [list @W $w @COLOR [pick {red blue #123456 green white black {}}] \
	@IND [pick {checkbutton radiobutton}] @N [pick {10 50 0}] \
	@MODE [pick {determinate indeterminate}] @THEME [pick {default alt clam classic}] \
	@TCLASS [pick {zqs::spinbox zqs::toggleswitch zqs::checkbutton zqs::radiobutton
	    zqs::combobox zqs::scale zqs::scrollbar zqs::menubutton zqs::treeview zqs::progressbar}] \
	@BADGE [pick {1 ! {}}] @EV [pick {<ButtonPress-1> <ButtonRelease-1> <Enter> <Leave>
	    <KeyPress-space> <KeyPress-Down> <KeyPress-Return> <KeyPress-Tab> <FocusIn>
	    <MouseWheel> <<Invoke>> <<Undo>> <<ThemeChanged>>}]]
    string map $map [pick {
	{catch {destroy @W}; catch {@IND @W -text x -selectcolor {@COLOR}; pack @W; @W select}; catch {update idletasks}}
	{catch {@W configure -selectcolor {@COLOR}}; catch {@W select}; catch {update idletasks}}
	{::fuzz::flushIcons; catch {update idletasks}}
	{catch {destroy @W}; catch {menu @W -tearoff 1 -selectcolor {@COLOR}; @W add checkbutton -label a -variable ::fuzzv0; @W add radiobutton -label b -variable ::fuzzv1; @W add cascade -label c -menu @W.c0; menu @W.c0; @W.c0 add checkbutton -label d}; catch {@W post 20 20}; catch {update idletasks}}
	{catch {@W post 10 10}; catch {@W activate 3}; catch {@W postcascade 3}; catch {update idletasks}; catch {@W unpost}}
	{catch {@W invoke 0}; catch {update idletasks}}
	{catch {. configure -menu @W}; catch {update idletasks}}
	{catch {destroy @W}; catch {menubutton @W -menu @W.c0 -text m; menu @W.c0 -tearoff 1; @W.c0 add checkbutton -label x; pack @W}; catch {event generate @W <ButtonPress-1>}; catch {update idletasks}}
	{catch {destroy @W}; catch {text @W -undo 1; pack @W; @W insert end abc; @W mark set m 1.1; @W edit separator; @W insert 1.0 xyz; @W edit separator; @W delete 1.0 1.2}; catch {@W edit undo}; catch {@W edit redo}; catch {@W edit undo}}
	{catch {@W edit undo}; catch {@W edit redo}}
	{catch {destroy @W}; catch {zqs::progressbar @W -mode @MODE; pack @W; @W start @N}; catch {update idletasks}; catch {@W stop}}
	{catch {@W start @N}; catch {@W stop}; catch {@W start}}
	{catch {destroy @W}; catch {@TCLASS @W; pack @W}; catch {update idletasks}}
	{catch {zqs::style theme use @THEME}; catch {update idletasks}}
	{catch {image create photo fuzzicon -width 8 -height 8}; catch {wm iconphoto . fuzzicon}; catch {wm iconbadge . @BADGE}; catch {update idletasks}}
	{catch {destroy @W}; catch {canvas @W; @W create text 10 10 -text hi; @W postscript}}
	{catch {update idletasks}; catch {focus -force @W}; catch {event generate @W @EV -x 5 -y 5}}
    }]
}

# Deletes the indicator and glyph photos the library keeps, so the next
# drawing makes them again.
proc ::fuzz::flushIcons {} {
    if {[catch {image names} names]} {
	return
    }
    foreach name $names {
	if {[string match ::zq::icons::* $name]} {
	    catch {image delete $name}
	}
    }
}

# The command a name stands for now that redefinitions may have moved it:
# the redefined bodies and the fuzzer's own clean-up call these.
proc ::fuzz::real {name} {
    variable originals
    set name ::[string trimleft $name :]
    if {[info exists originals] && [dict exists $originals $name]
	    && [dict get $originals $name] ne {}} {
	return [dict get $originals $name]
    }
    return $name
}

proc ::fuzz::destroyReal {args} {
    catch {[real destroy] {*}$args}
}

# The body of a redefinition of the kind; orig is the original moved aside,
# or empty when the name was not defined.
proc ::fuzz::redefinedBody {kind target orig} {
    set pass [expr {$orig eq {} ? "return" : "tailcall $orig {*}\$args"}]
    switch -- $kind {
	pass {return $pass}
	destroy-args {
	    return "foreach a \$args {if {\[string match .* \$a\]} {::fuzz::destroyReal \$a}}; $pass"
	}
	destroy-parent {
	    return "foreach a \$args {if {\[string match .?* \$a\] && !\[catch {winfo parent \$a} p\]} {::fuzz::destroyReal \$p; break}}; $pass"
	}
	destroy-widget - destroy-child {
	    return "[list ::fuzz::destroyReal $target]; $pass"
	}
	destroy-dot {return "::fuzz::destroyReal .; $pass"}
	pass-destroy {
	    if {$orig eq {}} {
		return [list ::fuzz::destroyReal $target]
	    }
	    return "set code \[catch {$orig {*}\$args} m o\]; [list ::fuzz::destroyReal $target]; return -options \$o \$m"
	}
	error {return {error "redefined to fail"}}
	code {return [list return -code $target]}
	delete {return ::fuzz::selfDelete}
    }
}

# Redefines the command or procedure; the first time, its original is
# moved aside under its own namespace (so its relative names still
# resolve). With load set, a procedure of a library file not yet loaded is
# loaded first; without, the library finds the redefinition already there.
proc ::fuzz::redefine {name kind target load} {
    variable originals
    if {![info exists originals]} {
	set originals {}
    }
    set name ::[string trimleft $name :]
    set rename [real rename]
    if {$kind eq "restore"} {
	if {[dict exists $originals $name]} {
	    restore $name [dict get $originals $name] $rename
	    dict unset originals $name
	}
	return
    }
    if {![dict exists $originals $name]} {
	if {$load && [namespace which -command $name] eq ""} {
	    catch {auto_load $name}
	}
	set orig {}
	if {[namespace which -command $name] ne ""} {
	    set orig ${name}__fuzzorig
	    $rename $name $orig
	} else {
	    namespace eval [namespace qualifiers $name] {}
	}
	dict set originals $name $orig
    }
    proc $name args [redefinedBody $kind $target [dict get $originals $name]]
}

proc ::fuzz::restore {name orig rename} {
    catch {$rename $name {}}
    if {$orig ne {}} {
	catch {$rename $orig $name}
    }
}

# Puts back every original (rename last): the driver's own interpreter
# needs its commands to start and load new applications.
proc ::fuzz::restoreAll {} {
    variable originals
    if {![info exists originals]} {
	return
    }
    set rename [real rename]
    dict for {name orig} $originals {
	if {$name ne "::rename"} {
	    restore $name $orig $rename
	}
    }
    if {[dict exists $originals ::rename]} {
	restore ::rename [dict get $originals ::rename] $rename
    }
    set originals {}
}

# Evaluates a script at the global level of the application's interpreter.
proc ::fuzz::inApp {script} {
    variable app
    interp eval $app $script
}

# Whether the application still stands: a callback may destroy "." or
# delete the child interpreter, and every later call would then only fail.
proc ::fuzz::alive {} {
    variable app
    if {![interp exists $app]} {
	return 0
    }
    inApp {expr {![catch {winfo exists .} exists] && $exists}}
}

# Goes on in a new application of the kind (trusted or safe): a child
# interpreter with the toolkit loaded and these procedures sourced; the one
# before it is deleted. A callback of a child may delete the child
# (::fuzz::selfDelete). A seed, when given, starts the child's random
# numbers.
proc ::fuzz::newApp {{kind trusted} {seed {}}} {
    variable app
    variable generation
    variable file
    variable redefining
    variable handingOver
    restoreAll
    if {$app ne {} && [interp exists $app]} {
	interp delete $app
    }
    set app fuzzapp[incr generation]
    if {$kind eq "safe"} {
	::safe::interpCreate $app
	::safe::loadZq $app
	$app eval [list set ::fuzzLibrary 1]
	interp invokehidden $app source $file
	$app eval ::fuzz::setup
	# The child's own exit deletes it.
	$app eval {rename ::fuzz::realExit ::fuzz::deleteSelf}
    } else {
	interp create $app
	load {} Zq $app
	$app eval [list set ::fuzzLibrary 1]
	$app eval [list source $file]
	$app eval ::fuzz::setup
	interp alias $app ::fuzz::deleteSelf {} interp delete $app
    }
    # Callbacks append their own arguments.
    $app eval {proc ::fuzz::selfDelete {args} ::fuzz::deleteSelf}
    $app eval [list set ::fuzz::canDelete 1]
    if {[info exists redefining]} {
	$app eval [list set ::fuzz::redefining 1]
    }
    if {[info exists handingOver]} {
	$app eval [list set ::fuzz::handingOver 1]
    }
    if {$seed ne {}} {
	$app eval [list expr "srand($seed)"]
    }
}

# Loads the toolkit into a new child that works against its own load:
# its zqInit ends or deletes it or fails, or the core commands the load
# might run there end it; a read trace would add classes to the list of
# those loaded on first use; its name is very long or needs list quoting; or
# after the load its source harms it while classes load on first use. The
# load may fail; this interpreter must live on, and the child is deleted
# after. A kind named trusted-* loads into a trusted child.
proc ::fuzz::hostileLoad {kind} {
    restoreAll
    set c fuzzhostile
    if {[string match *odd-name* $kind]} {
	set c "fuzz\$q\[z\];p"
    }
    if {[string match trusted-* $kind]} {
	interp create $c
	interp alias $c exit {} interp delete $c
    } else {
	::safe::interpCreate $c
    }
    interp alias $c ::fuzz::gone {} interp delete $c
    switch -glob -- $kind {
	*zqinit-exit {$c eval {proc zqInit {} exit}}
	zqinit-error {$c eval {proc zqInit {} {error "zqInit failed"}}}
	override-* {
	    $c eval [list proc ::[string range $kind 9 end] args exit]
	}
	child-load-* {
	    $c eval [list proc ::[string range $kind 11 end] args exit]
	}
	*lazy-trace-* {
	    $c eval {
		namespace eval ::zq {}
		trace add variable ::zq::lazyClasses read {apply {args {
		    lappend ::zq::lazyClasses fuzz.tcl {Label Button Message Checkbutton
			Radiobutton Toggleswitch TLabelframe Busy TrayIcon} {}
		}}}
	    }
	}
	*long-name-* {$c eval {set ::argv0 [string repeat n 420000]}}
	*odd-name-* {$c eval {set ::argv0 {q[z] p;q x$y {a b}}}}
    }
    if {[string match child-load-* $kind]} {
	catch {$c eval {load {} Zq}}
    } elseif {[string match trusted-* $kind]} {
	catch {load {} Zq $c}
    } else {
	catch {::safe::loadZq $c}
    }
    if {[interp exists $c] && [regexp {(lazy-trace|long-name|odd-name|first-use)-(.*)$} \
	    $kind -> road harm]} {
	hostileUse $c $road $harm
    }
    if {[interp exists $c]} {
	interp delete $c
    }
    # A failed load must leave no application behind that answers send
    # (asked only while this interpreter's own application stands).
    if {![catch {winfo interps} names]} {
	foreach name $names {
	    catch {send $name {}}
	}
    }
}

# What a hostile child does after its load: a trusted one gives itself a
# long name or one that needs list quoting; then its source first destroys
# the window being made ("widget"), "." ("main") or deletes the child
# ("delete"), and it makes windows whose classes load files on first use,
# owning the tray manager's selection so that the tray icon docks.
proc ::fuzz::hostileUse {c road harm} {
    variable hostileWidgets
    switch -- $road {
	long-name {catch {$c eval {zq appname [string repeat a 420000]}}}
	odd-name {catch {$c eval {zq appname {x$y q[z] p;q}}}}
    }
    set body [dict get {widget {catch {destroy .h}} main {catch {destroy .}}
	delete ::fuzz::gone} $harm]
    catch {$c eval [list apply {{body} {
	rename ::source ::fuzzHostileSource
	proc ::source args "$body\nuplevel #0 \[list ::fuzzHostileSource {*}\$args\]"
	selection handle -selection _NET_SYSTEM_TRAY_S0 . {apply {{o m} {return ""}}}
	selection own -selection _NET_SYSTEM_TRAY_S0 .
    }} $body]}
    foreach make $hostileWidgets {
	if {![interp exists $c]} {
	    return
	}
	catch {$c eval "catch {destroy .h}; $make; catch {pack .h}; update idletasks"}
    }
}

# Runs one call, written to the log first.
proc ::fuzz::call {script} {
    variable out
    variable app
    log [list $script]
    # A call that deletes a child's interpreter unwinds with an error.
    if {[catch {inApp $script} msg opts] && [interp exists $app]} {
	return -options $opts $msg
    }
}

proc ::fuzz::log {line} {
    variable out
    if {$out ne {}} {
	puts $out $line
	flush $out
    }
}

# Starts a new application after a hostile load now and then; both are
# logged before they are made.
proc ::fuzz::nextApp {seed} {
    variable newAppLine
    variable hostileLine
    variable hostileKinds
    variable appKinds
    if {rand() < 0.5} {
	set hostile [pick $hostileKinds]
	log "$hostileLine $hostile"
	hostileLoad $hostile
    }
    set kind [pick $appKinds]
    log "$newAppLine $kind"
    newApp $kind $seed
}

proc ::fuzz::setup {} {
    # No script value ends the run: exit and the process-level commands are off.
    rename ::exit ::fuzz::realExit
    proc ::exit {args} {}
    foreach cmd {tk_messageBox tk_dialog tk_getOpenFile tk_getSaveFile tk_chooseColor
	    tk_chooseDirectory send vwait tkwait grab} {
	catch {rename ::$cmd {}}
	proc ::$cmd {args} {}
    }
    catch {wm geometry . 300x300}
}

# Lets the application redraw and rearrange. A child's idle callbacks run
# now and then from this interpreter's own event loop, where no script of
# the child is active: a callback of the child that deletes the child then
# deletes it at once, under the widget that called it.
proc ::fuzz::settle {} {
    variable app
    variable parentUpdateLine
    if {$app ne {} && rand() < 0.5} {
	log $parentUpdateLine
	update
    } else {
	call update
    }
}

proc ::fuzz::run {seed calls logFile children} {
    variable out
    expr {srand($seed)}
    set out [open $logFile w]
    if {$children} {
	nextApp [expr {$seed * 1000}]
    }
    for {set i 0} {$i < $calls} {incr i} {
	if {![alive]} {
	    nextApp [expr {$seed * 1000 + $i}]
	}
	# Making a call queries the widgets, which may run its callbacks.
	if {[catch {inApp ::fuzz::nextCall} script]} {
	    continue
	}
	call $script
	if {$i % 50 == 49 && [alive]} {
	    settle
	}
    }
    if {[alive]} {
	call update
    }
    close $out
    set out {}
}

proc ::fuzz::replay {logFile} {
    variable newAppLine
    variable hostileLine
    variable parentUpdateLine
    set f [open $logFile]
    set lines [split [read $f] \n]
    close $f
    # A logged call whose words hold newlines spans several lines.
    set entry {}
    foreach line $lines {
	append entry $line
	if {![info complete $entry]} {
	    append entry \n
	    continue
	}
	if {[string match "$newAppLine*" $entry]} {
	    newApp {*}[expr {[llength $entry] > 3 ? [lindex $entry 3] : "trusted"}]
	} elseif {$entry eq $parentUpdateLine} {
	    update
	} elseif {[string match "$hostileLine *" $entry]} {
	    hostileLoad [lindex $entry 3]
	} elseif {$entry ne {} && [alive]} {
	    call [lindex $entry 0]
	}
	set entry {}
    }
    if {[alive]} {
	call update
    }
}

# Sourced into a new application's interpreter, the file only defines.
if {[info exists ::fuzzLibrary]} {
    return
}
::fuzz::setup
set opts [dict merge {-seed 1 -calls 3000 -log fuzz.log -replay {} -children 0 -redefine 0 \
    -handover 0} $argv]
if {[dict get $opts -redefine]} {
    set ::fuzz::redefining 1
}
if {[dict get $opts -handover]} {
    set ::fuzz::handingOver 1
}
if {[dict get $opts -replay] ne {}} {
    ::fuzz::replay [dict get $opts -replay]
} else {
    ::fuzz::run [dict get $opts -seed] [dict get $opts -calls] [dict get $opts -log] \
	[dict get $opts -children]
}
if {$::fuzz::app ne {} && [interp exists $::fuzz::app]} {
    interp delete $::fuzz::app
}
::fuzz::restoreAll
catch {destroy .}
