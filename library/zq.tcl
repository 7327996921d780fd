# zq.tcl --
#
#	The start of the toolkit's script library, sourced when the toolkit
#	initializes an interpreter. It grows with each subsystem: class
#	bindings, named fonts, dialogs and the procedures the library calls.

package require Tcl 9.0

namespace eval ::zq {
    # Directory of this library, for the scripts it sources later.
    variable library [file dirname [info script]]
}

# Scripts of the library are found through the auto_path like any other.
if {[info exists ::zq_library] && $::zq_library ni $::auto_path} {
    lappend ::auto_path $::zq_library
}

source [file join $::zq::library icons.tcl]
