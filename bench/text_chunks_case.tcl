# text_chunks_case.tcl --
#
#	One case of bench/text_chunks_cost.sh: one display line of CHUNKS
#	characters, each a chunk of its own (two tags alternate the
#	foreground colour every character), with KEYS characters typed at its
#	start, each followed by `update`, between two bells.
#	    nelm bench/text_chunks_case.tcl CHUNKS WRAP KEYS

lassign $argv chunks wrap keys
text .t -font {Courier 6} -width [expr {$chunks + $keys + 10}] -height 5 -wrap $wrap
.t tag configure a -foreground red
.t tag configure b -foreground blue
set args {}
for {set i 0} {$i < $chunks} {incr i} {
    lappend args x [expr {$i % 2 ? "a" : "b"}]
}
.t insert end {*}$args "\n"
pack .t
update
bell
for {set i 0} {$i < $keys} {incr i} {
    .t insert 1.0 y
    update
}
bell
exit
