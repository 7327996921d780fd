# safe.tcl --
#
#	The parent's side of loading the toolkit into a safe interpreter:
#	the argument vector the safe interpreter starts with, and its library
#	search through the safe base's access path.

namespace eval ::safe {
    # Options given by ::safe::loadZq, per safe interpreter (its path as a
    # canonical list), while it loads.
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
    set key [list {*}$child]
    set zqOptions($key) $options
    try {
	load {} Zq $child
    } finally {
	unset -nocomplain zqOptions($key)
    }
}

# ::safe::ZqInit --
#
#	Called by the toolkit, in this interpreter, while a safe interpreter
#	(child: its path from here, a list) initializes. Returns the child's argument
#	vector: the options given to ::safe::loadZq, with the display of this
#	application's main window when no display was given; an empty display
#	name means this process's default display ($DISPLAY). A child made by
#	the safe base also gets its library search (see ZqPrepareLibrary).
#	Nothing of the child's is evaluated here.

proc ::safe::ZqInit {child} {
    variable zqOptions
    set child [list {*}$child]
    set options {}
    if {[info exists zqOptions($child)]} {
	set options $zqOptions($child)
    }
    # No display given: this application's screen while it has its main
    # window, else the process's DISPLAY. An empty one means the latter.
    if {[dict exists $options -display] && [dict get $options -display] eq ""} {
	dict unset options -display
    } elseif {![dict exists $options -display] && [namespace which -command ::winfo] ne ""
	    && ![catch {winfo screen .} screen]} {
	dict set options -display $screen
    }
    if {![dict exists $options -display]
	    && [info exists ::env(DISPLAY)] && $::env(DISPLAY) ne ""} {
	dict set options -display $::env(DISPLAY)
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
#	no source command and is left alone. Only what the child cannot
#	redefine is used: its hidden commands and aliases to this interpreter.

proc ::safe::ZqPrepareLibrary {child} {
    set name [ZqSafeName $child]
    if {$name eq "" || ![info exists ::zq::library]} {
	return
    }
    if {![catch {::interp invokehidden $child tcl:info:cmdtype ::zqInit}]} {
	return
    }
    set tokens {}
    foreach dir [list $::zq::library [file join $::zq::library zqs]] {
	lappend tokens [ZqAccessToken $name $dir]
    }
    ::interp alias $child ::zqInit {} ::safe::ZqSourceLibrary $name [lindex $tokens 0]
}

# ::safe::ZqSafeName --
#
#	The name by which the safe base manages the child (its path, a
#	list), or "" when it manages none by that path. The safe base keeps
#	the name its creator gave, which for a child such as {x$y} or {p;q}
#	is the path's words joined rather than the list itself.

proc ::safe::ZqSafeName {child} {
    foreach name [list $child [join $child]] {
	if {[list {*}$name] eq $child
		&& ![catch {::safe::interpConfigure $name -accessPath}]} {
	    return $name
	}
    }
    return ""
}

# ::safe::ZqAccessToken --
#
#	The child's name for the folder dir on its access path; the folder
#	joins the path when no entry names the same folder.

proc ::safe::ZqAccessToken {child dir} {
    set dir [file normalize $dir]
    foreach entry [lindex [::safe::interpConfigure $child -accessPath] 1] {
	if {[file normalize $entry] eq $dir} {
	    return [::safe::interpFindInAccessPath $child $entry]
	}
    }
    return [::safe::interpAddToAccessPath $child $dir]
}

# ::safe::ZqSourceLibrary --
#
#	The child's zqInit: removes itself, then sources zq.tcl from library
#	(the child's name for the folder; child is the safe base's name) at the child's global level through
#	the safe base's own source handler, called directly. Whatever the
#	child's source command now is (the child may have replaced the safe
#	base's alias) is never looked up here: nothing of the child's is
#	evaluated in this interpreter.

proc ::safe::ZqSourceLibrary {child library} {
    catch {::interp alias $child ::zqInit {}}
    ::safe::AliasSource $child $library/zq.tcl
}
