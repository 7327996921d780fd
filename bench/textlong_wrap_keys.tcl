# textlong_wrap_keys.tcl --
#
#	Typing in the middle of one long line wrapped by character, KEYS keys
#	back to back (insert, tag add, see insert, update per key, as
#	textlong_wrap.tcl types), at the text's requested size or resized by
#	the window manager request. The 270,000 characters of mixed text
#	(accents, CJK, emoji) that textlong_wrap.tcl makes sit in the middle
#	of CHARS characters, the rest a repeated filler, so that the place
#	typed at and the lines in view are the same at every length: what a
#	key costs at two lengths shows what grows with the line's length.
#	Prints the median time of a key.
#	    tests/with-display.sh build/bin/nelm bench/textlong_wrap_keys.tcl ?CHARS? ?KEYS? ?RESIZED?

lassign $argv chars keys resized
if {$chars eq ""} {set chars 1000000}
if {$keys eq ""} {set keys 100}
if {$resized eq ""} {set resized 0}
set textlongWrapProcsOnly 1
set argv [list $chars]
source [file join [file dirname [info script]] textlong_wrap.tcl]

set core [content mixed 270000 0]
set pad [expr {max(0, $chars - 270000) / 2}]
set filler [string range [string repeat "\u4e2d ab \u00e9 " [expr {$pad / 8 + 1}]] 0 $pad-1]
set ::chars [expr {2 * $pad + 270000}]
fresh mixed 0 $resized
.t delete 1.0 end
.t insert 1.0 $filler$core$filler
.t count -update -ypixels 1.0 end
update
.t mark set insert "1.0 + [expr {$pad + 135000}] chars"
.t see insert
update
set times {}
for {set i 0} {$i < $keys} {incr i} {
    lappend times [ms {
	.t insert insert x
	.t tag add typed insert-1c
	.t see insert
	update
    }]
}
puts [format "%d characters, %s: %.3f ms a key (median of %d)" $::chars \
    [expr {$resized ? "resized" : "requested size"}] [median $times] $keys]
exit
