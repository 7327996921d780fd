# textlong_wrap_case.tcl --
#
#	One case of textlong_wrap_cost.sh: textlong_wrap.tcl's mixed text of
#	CHARS characters as one line wrapped by character (LAYOUT long) or in
#	lines of about 80 (short), laid out whole, then KEYS keys typed before
#	its character AT (the middle one by default) between two calls of
#	bell: insert, tag add, see insert and update idletasks per key, so
#	that the redisplay runs but not the timer that measures lines in the
#	background, whose share of a key depends on how long the key took.
#	    nelm bench/textlong_wrap_case.tcl LAYOUT KEYS CHARS ?AT?

lassign $argv layout keys chars at
if {$at eq ""} {
    set at [expr {$chars / 2}]
}
set textlongWrapProcsOnly 1
set argv [list $chars]
source [file join [file dirname [info script]] textlong_wrap.tcl]
fresh mixed [expr {$layout eq "short"}] 0
.t count -update -ypixels 1.0 end
.t see 1.0
update
.t mark set insert "1.0 + $at chars"
.t see insert
update
bell
for {set i 0} {$i < $keys} {incr i} {
    .t insert insert x
    .t tag add typed insert-1c
    .t see insert
    update idletasks
}
bell
exit
