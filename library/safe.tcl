# safe.tcl --
#
#	The parent's side of loading the toolkit into a safe interpreter:
#	the argument vector the safe interpreter starts with, and its library
#	search through the safe base's access path.

namespace eval ::safe {
    # Options given by ::safe::loadZq, per safe interpreter, while it loads.
    variable zqOptions
    array set zqOptions {}
}

# ::safe::loadZq --
#
#	Loads the toolkit into the safe interpreter child with the options
#	given here: -use (a window of this application or a window id to
#	embed the child's main window in) and -display. Returns the result of
#	the load.

proc ::safe::loadZq {child args} {
    variable zqOptions
    if {[llength $args] % 2} {
	return -code error -errorcode {ZQ SAFE USAGE} \
	    "wrong # args: should be \"::safe::loadZq child ?-use window? ?-display display?\""
    }
    set options {}
    foreach {name value} $args {
	switch -exact -- $name {
	    -use {
		if {[string match .* $value]} {
		    set value [winfo id $value]
		}
		dict set options -use $value
	    }
	    -display {dict set options -display $value}
	    default {
		return -code error -errorcode [list ZQ SAFE OPTION $name] \
		    "bad option \"$name\": must be -display or -use"
	    }
	}
    }
    set zqOptions($child) $options
    try {
	load {} Zq $child
    } finally {
	unset -nocomplain zqOptions($child)
    }
}

# ::safe::ZqInit --
#
#	Called by the toolkit, in this interpreter, while a safe interpreter
#	(child: its path from here) initializes. Returns the child's argument
#	vector: the options given to ::safe::loadZq, with the display of this
#	application's main window when no display was given. A child made by
#	the safe base also gets its library search (see ZqPrepareLibrary).
#	Nothing of the child's is evaluated here.

proc ::safe::ZqInit {child} {
    variable zqOptions
    set options {}
    if {[info exists zqOptions($child)]} {
	set options $zqOptions($child)
    }
    if {![dict exists $options -display]
	    && [namespace which -command ::winfo] ne "" && [winfo exists .]} {
	dict set options -display [winfo screen .]
    }
    ZqPrepareLibrary $child
    return $options
}

# ::safe::ZqPrepareLibrary --
#
#	Gives a child of the safe base a zqInit that sources the toolkit's
#	script library through the child's access path, unless the child has
#	a zqInit of its own. The library's folders join the access path when
#	they are not on it. A safe interpreter made without the safe base has
#	no source command and is left alone.

proc ::safe::ZqPrepareLibrary {child} {
    if {[catch {::safe::interpConfigure $child -accessPath}]
	    || ![info exists ::zq::library]} {
	return
    }
    if {[::interp eval $child {::namespace which -command ::zqInit}] ne ""} {
	return
    }
    set tokens {}
    foreach dir [list $::zq::library [file join $::zq::library zqs]] {
	if {[catch {::safe::interpFindInAccessPath $child $dir} token]} {
	    set token [::safe::interpAddToAccessPath $child $dir]
	}
	lappend tokens $token
    }
    set library [lindex $tokens 0]
    ::interp eval $child [list ::set ::zq_library $library]
    ::interp eval $child [list ::proc ::zqInit {} [format {
	::rename ::zqInit {}
	::uplevel #0 [::list source %s]
    } [list $library/zq.tcl]]]
}
