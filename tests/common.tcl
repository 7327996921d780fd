# common.tcl --
#
#	Helpers shared by the test files: running nelm or tclsh as a child
#	process with its own arguments, environment and standard input, and
#	loading the test-only extension.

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
