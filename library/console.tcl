# console.tcl --
#
#	The console interpreter's half of the console: the procedures the
#	console channels and the application call. Output of the application's
#	standard channels arrives in zq::ConsoleOutput and is kept, in order,
#	in ::zq::console::output as {channel text} pairs; the window that will
#	show it and take command lines is a text window, added when the text
#	widget exists. Commands typed there go to zq::ConsoleInvoke.

namespace eval ::zq::console {
    # Every piece of output so far: a list of {stdout|stderr text} pairs.
    variable output {}
}

# zq::ConsoleOutput --
#
#	Called by the console channels with the channel's name (stdout or
#	stderr) and the text written to it.

proc ::zq::ConsoleOutput {channel text} {
    lappend ::zq::console::output [list $channel $text]
    return
}

# zq::ConsoleInvoke --
#
#	Evaluates a command line in the application through its history and
#	keeps the result as output of the console itself.

proc ::zq::ConsoleInvoke {line} {
    set result [consoleinterp record $line]
    if {$result ne ""} {
	lappend ::zq::console::output [list result $result]
    }
    return $result
}

# zq::ConsoleExit --
#
#	Called when the application's main window is destroyed: the console
#	has nothing left to show, so the process ends.

proc ::zq::ConsoleExit {} {
    exit
}
