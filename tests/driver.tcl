# driver.tcl --
#
#	Runs one test file under tcltest inside nelm and exits with status 1
#	when a test failed, so each file is one ctest test. Options after the
#	file, then those in the environment variable ZQ_TEST_ARGS (a list),
#	go to tcltest: driver.tcl FILE.test ?-match PATTERN? ?-skip PATTERN?
#	?-verbose LEVEL? ...

package require tcltest 2.5
source [file join [file dirname [info script]] common.tcl]

set testFile [lindex $argv 0]
set testOptions [lrange $argv 1 end]
if {[info exists env(ZQ_TEST_ARGS)]} {
    lappend testOptions {*}$env(ZQ_TEST_ARGS)
}
set argv {}
tcltest::configure -testdir [file dirname [file normalize $testFile]] \
    -tmpdir [file join [pwd] tmp-[file rootname [file tail $testFile]]]
if {[catch {tcltest::configure {*}$testOptions} msg]} {
    puts stderr "driver.tcl: $msg"
    exit 2
}
file mkdir [tcltest::configure -tmpdir]

# The main window gets its X window when it is mapped, at idle time; the
# tests send events to it and read it back, so let that happen first.
update

set status 0
if {[catch {uplevel #0 [list source $testFile]} msg opts]} {
    puts stderr "error in $testFile: [dict get $opts -errorinfo]"
    set status 1
}
if {$tcltest::numTests(Failed) > 0} {
    set status 1
}
tcltest::cleanupTests
exit $status
