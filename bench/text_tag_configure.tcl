# text_tag_configure.tcl --
#
#	Times configuring a tag that hides text (-elide toggled between 1 and
#	0) over a few characters near the end of one long wrapped line of
#	CHARS characters of mixed text (accents, CJK, emoji) shown in its
#	middle, followed by `see` near the line's end and `update`, against
#	the same with the text made to forget the display lines it laid out
#	before each change (a tag of another font put on and taken off the
#	line's first character), in turn in one run. It prints the medians of the two and the
#	median of the paired ratios forgotten / kept: what keeping the
#	display lines before the tag's first range saves.
#	    tests/with-display.sh build/bin/nelm bench/text_tag_configure.tcl ?CHARS? ?ROUNDS?

source [file join [file dirname [info script]] timing.tcl]
lassign $argv chars rounds
if {$chars eq ""} {set chars 200000}
if {$rounds eq ""} {set rounds 21}

text .t -wrap char -width 80 -height 30
pack .t
.t insert end [string range [string repeat "abc \u00e9 \u4e2d \U1F600 office " \
    [expr {$chars / 17 + 1}]] 0 [expr {$chars - 1}]]
set near [expr {$chars - 2000}]
.t tag add hide 1.$near 1.[expr {$near + 40}]
.t tag configure other -font {Courier 13}
.t count -update -ypixels 1.0 end
.t see 1.end
update

# One change of the tag, shown from the middle of the line, and the view
# near its end.
proc toggle {round forget} {
    if {$forget} {
	.t tag add other 1.0
	.t tag remove other 1.0
    }
    .t tag configure hide -elide [expr {$round % 2}]
    .t see 1.[expr {$::chars - 100}]
    update
}
proc showMiddle {} {
    .t see 1.[expr {$::chars / 2}]
    update
}

set kept {}
set forgotten {}
set ratios {}
for {set r 0} {$r < $rounds} {incr r} {
    showMiddle
    set k [ms {toggle $r 0}]
    showMiddle
    set f [ms {toggle $r 1}]
    lappend kept $k
    lappend forgotten $f
    lappend ratios [expr {$f / $k}]
}
puts [format "%d characters, -elide toggled near the end, see, update: kept %.3fms, forgotten %.3fms, forgotten/kept %.2f" \
    $chars [median $kept] [median $forgotten] [median $ratios]]
exit
