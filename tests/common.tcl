# common.tcl --
#
#	Helpers shared by the test files: the outcome of a script, running
#	nelm or tclsh as a child process with its own arguments, environment
#	and standard input, and loading the test-only extension.

namespace eval ::zqtest {
    variable nelm [info nameofexecutable]
    variable buildDir $::env(ZQ_BUILD_DIR)
    variable tclsh $::env(ZQ_TCLSH)
    variable ext $::env(ZQ_TEST_EXT)
}

# Runs a command line and returns a dict of its exit code, standard output
# and standard error. Options: -stdin TEXT, -env {NAME VALUE ...},
# -unset {NAME ...}, -timeout SECONDS.
proc ::zqtest::run {cmd args} {
    set opts [dict merge {-stdin {} -env {} -unset {} -timeout 60} $args]
    set prefix [list timeout [dict get $opts -timeout] env]
    foreach name [dict get $opts -unset] {
	lappend prefix -u $name
    }
    dict for {name value} [dict get $opts -env] {
	lappend prefix $name=$value
    }
    set errFile [file join [tcltest::configure -tmpdir] stderr-[pid].txt]
    set code 0
    try {
	set out [exec {*}$prefix {*}$cmd << [dict get $opts -stdin] 2> $errFile]
    } trap CHILDSTATUS {out o} {
	set code [lindex [dict get $o -errorcode] 2]
	regsub {\n?child process exited abnormally$} $out {} out
    } trap CHILDKILLED {out o} {
	# A process that ended through a signal (an abort) reports its name.
	set code [lindex [dict get $o -errorcode] 2]
	regsub {\n?child killed: .*$} $out {} out
    }
    set f [open $errFile]
    set err [read $f]
    close $f
    file delete $errFile
    return [dict create code $code stdout $out stderr [string trimright $err]]
}

# Runs nelm with the arguments.
proc ::zqtest::nelm {args} {
    variable nelm
    set opts {}
    while {[string match -* [lindex $args 0]] && [lindex $args 0] in {-stdin -env -unset -timeout}} {
	lappend opts [lindex $args 0] [lindex $args 1]
	set args [lrange $args 2 end]
    }
    return [run [list $nelm {*}$args] {*}$opts]
}

# Runs a script in tclsh9.0 with the build directory on its auto_path.
proc ::zqtest::tclsh {script args} {
    variable tclsh
    variable buildDir
    set file [tcltest::makeFile \
	"set auto_path \[linsert \$auto_path 0 [list [file join $buildDir lib]]\]\n$script" \
	tclsh-script-[incr ::zqtest::counter].tcl]
    set opts [dict merge {-env {}} $args]
    if {[info exists ::env(ZQ_PRELOAD)] && $::env(ZQ_PRELOAD) ne ""} {
	# A pool-free tclsh leaves the objects of the command that calls exit
	# unfreed; the library's own leaks are checked in nelm.
	dict set opts -env [dict merge [dict get $opts -env] [list LD_PRELOAD $::env(ZQ_PRELOAD) \
	    ASAN_OPTIONS detect_leaks=0]]
    }
    return [run [list $tclsh $file] {*}$opts]
}

# Writes a script file into the temporary directory and returns its path.
proc ::zqtest::script {name text} {
    return [tcltest::makeFile $text $name]
}

proc ::zqtest::loadExtension {} {
    variable ext
    if {[namespace which -command ::zqtest::windowinfo] eq ""} {
	load $ext Zqtest
    }
}

# Builds a text .t with character segments of at most cap bytes (the test
# extension's `testtext segcap`, loaded first; an empty cap keeps the
# library's own) by the build script and returns the answers of the query
# script; both run at global level. The text is destroyed and the cap put
# back before it returns.
proc ::zqtest::underSegcap {cap build query} {
    set saved [::zqtest::testtext segcap 1]
    ::zqtest::testtext segcap [expr {$cap eq "" ? $saved : $cap}]
    try {
	destroy .t
	text .t
	uplevel #0 $build
	return [uplevel #0 $query]
    } finally {
	destroy .t
	::zqtest::testtext segcap $saved
    }
}

# The outcome of a script: {code message errorcode}, the error code empty
# when the script succeeds.
proc ::outcome {script} {
    set code [catch {uplevel 1 $script} msg opts]
    list $code $msg [dict getdef $opts -errorcode {}]
}

# Sets the constraint for something the tests take from the machine (a
# program, a library, a service). Where it is missing its tests are skipped,
# but under CI (ZQ_CI set and not 0) the file fails with this message, so
# that a missing tool never passes for a green run.
proc ::zqtest::needs {constraint available what} {
    testConstraint $constraint $available
    if {!$available && [info exists ::env(ZQ_CI)] && $::env(ZQ_CI) ni {"" 0}} {
	error "$what: the tests marked \"$constraint\" need it, and under CI a\
		missing tool fails the run instead of skipping them\
		(scripts/install-deps.sh installs it)"
    }
}

# The same for programs that must be on the PATH.
proc ::zqtest::needsPrograms {constraint args} {
    set missing {}
    foreach program $args {
	if {[auto_execok $program] eq ""} {
	    lappend missing $program
	}
    }
    needs $constraint [expr {[llength $missing] == 0}] "missing program [join $missing {, }]"
}

# Runs the script in this interpreter ("here", in a procedure body of its
# own) or in a new safe child with Zq loaded and its own main window
# ("safe"), and returns its result; the child is deleted afterwards. For
# the scripts an untrusted child may run against its host.
proc ::zqtest::runIn {where script} {
    if {$where eq "here"} {
	return [apply [list {} $script ::]]
    }
    set s [::safe::interpCreate]
    try {
	::safe::loadZq $s
	return [$s eval $script]
    } finally {
	::safe::interpDelete $s
    }
}

# Waits with the event loop running until the script returns true, or at
# most the milliseconds; returns the script's last value. Tests wait for a
# condition, never for a fixed time, so a busy machine only makes them slower.
proc ::waitFor {script {milliseconds 10000}} {
    set deadline [expr {[clock milliseconds] + $milliseconds}]
    while {1} {
	set value [uplevel 1 $script]
	if {$value || [clock milliseconds] >= $deadline} {
	    return $value
	}
	if {[namespace which ::zqtest::sync] ne ""} {
	    ::zqtest::sync
	}
	update
	after 20
    }
}

# The scripts of the pending `after` timers that name the window as one of
# their words: a destroyed widget's class bindings must leave none behind.
proc ::zqtest::timersOf {w} {
    set scripts {}
    foreach id [after info] {
	set script [lindex [after info $id] 0]
	if {![catch {expr {$w in $script}} named] && $named} {
	    lappend scripts $script
	}
    }
    return $scripts
}

# Starts a private X server of one screen (640x480x24 unless given; any
# further Xvfb options follow) and returns {pid displayName}; the caller
# kills the process. A loaded machine may take many seconds to start one:
# the wait ends when the server names its display, a minute at most.
proc ::zqtest::startServer {{screen 640x480x24} args} {
    set numFile [makeFile {} xvfb-num.txt]
    set pid [exec Xvfb -displayfd 1 -screen 0 $screen -nolisten tcp {*}$args \
	> $numFile 2> /dev/null &]
    for {set i 0} {$i < 600 && [file size $numFile] == 0} {incr i} {
	after 100
    }
    set f [open $numFile]
    set num [string trim [read $f]]
    close $f
    removeFile xvfb-num.txt
    return [list $pid :$num]
}
