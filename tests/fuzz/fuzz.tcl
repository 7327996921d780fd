# fuzz.tcl --
#
#	A command fuzzer for nelm: makes widgets of every class, calls their
#	subcommands (read from each widget's own "bad option" message) with
#	hostile values, destroys and re-creates widgets, generates events and
#	binds scripts that destroy their own widget. Callbacks of every kind
#	(bindings, variable traces, -command and scroll scripts, windows that
#	other widgets manage) destroy the widget, its container, a sibling or
#	the application, and the fuzzer then resizes, maps, selects and
#	scrolls. Once the application is destroyed the run goes on in a new
#	one, in a child interpreter. Each call is written to the log before it
#	is made, so a crash leaves the call that caused it last; a log replays
#	exactly.
#
#	nelm fuzz.tcl -seed N -calls M -log FILE
#	nelm fuzz.tcl -replay FILE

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
    variable file [file normalize [info script]]
    variable newAppLine "#fuzz new application"
}

# The hostile values: numbers at the edges, broken indices and syntax,
# very long and badly encoded text, and names of things that are gone.
proc ::fuzz::values {} {
    set v [list {} -1 0 1 2 10 2147483647 -2147483648 9999999999999 1e308 -1e308 Inf -Inf \
	NaN end end+1000000c end-5l 1.0 1.end insert @-99999,99999 @0,0 @2147483647,-2147483648 \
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
    set r [expr {rand()}]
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
	return [list catch [list bind $target [pick $events] [destroyScript $w [expr {$target eq $w}]]]]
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
# binding of the widget itself may also resize it: a child's Expose or
# Configure binding that resizes its container while the container's
# packer resizes it back is a loop the script made, not a fault. Unsetting
# the variables is left to traces for the same reason: a widget shown by
# a variable asks for its own size again when the variable is set, and a
# packer propagating its content's size asks back, so an Expose binding
# that unsets it would start the exchange again every time.
proc ::fuzz::destroyScript {w {mayResize 0} {mayUnset 0}} {
    if {rand() < 0.002} {
	return "destroy ."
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
# -command or scroll command, or a variable it traces whose write or
# unset trace destroys it; then touches the variable.
proc ::fuzz::callbackCall {w} {
    set v ::fuzzv[expr {int(rand() * 2)}]
    set opts [lsearch -all -inline -regexp [options $w] {command$|variable$}]
    set script [destroyScript $w 0 1]
    set calls {}
    if {$opts ne {}} {
	set opt [pick $opts]
	if {[string match *variable $opt]} {
	    lappend calls [list $w configure $opt $v]
	} else {
	    lappend calls [list $w configure $opt $script]
	}
    }
    lappend calls [list trace add variable $v [pick {write unset {write unset}}] \
	[list apply [list args $script]]]
    lappend calls [pick [list [list set $v [pick {0 1 abc {a b c}}]] [list unset $v] \
	[list $w invoke] [list $w set 0.5] [list $w insert 0 x] [list $w current 0] \
	[list $w xview moveto 0.5] [list $w yview scroll 1 units]]]
    set out {}
    foreach c $calls {
	append out "catch [list $c]; "
    }
    return $out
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

# Changes that make geometry managers and display procedures run again:
# resizing, mapping, selecting tabs and panes, scrolling.
proc ::fuzz::afterCall {w} {
    pick [list "catch {wm geometry . [pick {200x200 400x300 50x50 1x1}]}; update" \
	"catch {pack forget $w}; catch {pack $w -fill both -expand 1}" \
	"catch {$w select [pick {0 1 end}]}" "catch {$w yview moveto [pick {0 0.5 1}]}" \
	"catch {$w sash place 0 [pick {0 10 99999}] 5}" "catch {wm withdraw .}; catch {wm deiconify .}" \
	"catch {$w postscript}" "catch {$w see end}" update]
}

# Evaluates a script at the global level of the application's interpreter.
proc ::fuzz::inApp {script} {
    variable app
    interp eval $app $script
}

# Whether the application still stands: a callback may destroy ".", and
# every later call would then only fail.
proc ::fuzz::alive {} {
    inApp {expr {![catch {winfo exists .} exists] && $exists}}
}

# Goes on in a new application: a child interpreter with the toolkit
# loaded and these procedures sourced; the one before it is deleted. A
# seed, when given, starts the child's random numbers.
proc ::fuzz::newApp {{seed {}}} {
    variable app
    variable generation
    variable file
    if {$app ne {}} {
	interp delete $app
    }
    set app ::fuzz::app[incr generation]
    interp create $app
    load {} Zq $app
    $app eval [list set ::fuzzLibrary 1]
    $app eval [list source $file]
    $app eval ::fuzz::setup
    if {$seed ne {}} {
	$app eval [list expr "srand($seed)"]
    }
}

# Runs one call, written to the log first.
proc ::fuzz::call {script} {
    variable out
    if {$out ne {}} {
	puts $out [list $script]
	flush $out
    }
    inApp $script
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
    wm geometry . 300x300
}

proc ::fuzz::run {seed calls logFile} {
    variable out
    expr {srand($seed)}
    set out [open $logFile w]
    variable newAppLine
    for {set i 0} {$i < $calls} {incr i} {
	if {![alive]} {
	    puts $out $newAppLine
	    newApp [expr {$seed * 1000 + $i}]
	}
	call [inApp ::fuzz::nextCall]
	if {$i % 50 == 49 && [alive]} {
	    call update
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
	if {$entry eq $newAppLine} {
	    newApp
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
set opts [dict merge {-seed 1 -calls 3000 -log fuzz.log -replay {}} $argv]
if {[dict get $opts -replay] ne {}} {
    ::fuzz::replay [dict get $opts -replay]
} else {
    ::fuzz::run [dict get $opts -seed] [dict get $opts -calls] [dict get $opts -log]
}
if {$::fuzz::app ne {}} {
    interp delete $::fuzz::app
}
catch {destroy .}
