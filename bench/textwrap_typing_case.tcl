# textwrap_typing_case.tcl --
#
#	One case of bench/textwrap_typing_cost.sh: a wrapped line of SIZE
#	bytes, measured and shown at byte PLACE; with RUN 1 one keystroke
#	there, `update` and `sync` follow, so the difference of the two runs
#	is the keystroke.
#	    nelm bench/textwrap_typing_case.tcl SIZE PLACE WRAP RUN

lassign $argv size place wrap run
set unit "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "
text .t -font {Courier 10} -width 80 -height 30 -wrap $wrap
pack .t
.t insert 1.0 [string range [string repeat $unit [expr {$size / [string length $unit] + 1}]] 0 $size-1]
.t mark set insert 1.$place
.t see insert
update
.t sync
# A first keystroke in both runs: what the edit leaves is what typing meets.
.t insert insert x
update
.t sync
if {$run} {
    .t insert insert x
    update
    .t sync
}
exit
