# Helpers of the tests that redefine, in a child application (trusted or
# safe), the commands and procedures the toolkit calls from C, with bodies
# that destroy the widget, its container or ".", delete the child's
# interpreter or raise errors. A test file that sources this defines its own
# "redefinition" command: given the name, a body and the case's own fields,
# it returns the script that makes the redefinition in the child.

# A child application: a trusted interpreter with the toolkit, or a safe one
# of the safe base. Its command "gone" deletes it from the parent.
proc makeChild {kind} {
    if {$kind eq "safe"} {
	set c [::safe::interpCreate]
	::safe::loadZq $c
    } else {
	set c [interp create]
	load {} Zq $c
    }
    interp alias $c gone {} deleteChild $kind $c
    # With the test extension, "lazyClass TAGS" in the child makes the first
    # window of a class load a class file (through "source", which a case
    # may redefine), as the library's own lazily loaded classes do.
    if {[namespace which -command ::zqtest::lazyClass] ne ""} {
	interp alias $c lazyClass {} apply {{c tags} {::zqtest::lazyClass -interp $c lazy.tcl $tags {}}} $c
    }
    # The redefined bodies' errors go to the child's background handler.
    $c eval {interp bgerror {} {apply {args {}}}; frame .f; pack .f}
    return $c
}

proc deleteChild {kind c} {
    if {$kind eq "safe"} {
	::safe::interpDelete $c
    } else {
	interp delete $c
    }
}

# The bodies a redefinition runs: each takes away something else.
set bodies {
    widget {catch {destroy .f.w}}
    container {catch {destroy .f}}
    main {catch {destroy .}}
    interp {gone}
    error {error "redefined and failing"}
}

# Runs each case of the table in fresh children of both kinds, with each
# body; a case named trusted-* only in trusted ones (a safe child has no
# menus). A case is {name redefined ?field ...? setup action}, with the
# given number of fields between the redefined name and the setup, which go
# to "redefinition". The setup runs before the redefinition, the action
# after. Returns what went wrong: a child still alive that cannot answer, or
# an error message that names no reason.
proc runCases {table {fields 0}} {
    set problems {}
    set width [expr {$fields + 4}]
    for {set i 0} {$i < [llength $table]} {incr i $width} {
	set row [lrange $table $i [expr {$i + $width - 1}]]
	lassign $row name redefined
	set own [lrange $row 2 end-2]
	lassign [lrange $row end-1 end] setup action
	foreach kind {trusted safe} {
	    if {$kind eq "safe" && [string match trusted-* $name]} continue
	    foreach {what body} $::bodies {
		set c [makeChild $kind]
		$c eval $setup
		$c eval [redefinition $redefined $body {*}$own]
		catch {$c eval $action} message
		update
		if {[interp exists $c]} {
		    if {[catch {$c eval {expr {6 * 7}}} alive]} {
			lappend problems [list $name $kind $what "cannot answer: $alive"]
		    }
		    if {[string match "*NULL*" $message]} {
			lappend problems [list $name $kind $what $message]
		    }
		    deleteChild $kind $c
		}
	    }
	}
    }
    return $problems
}
