# Counting display lines from the view's top when the top lies in a long line
# joined to the line before it by an elided newline: the count walks the
# group once, so its time grows with the group, not with its square. Then
# `display linestart` of ten places below the top, each a few display lines
# past the one before: each is found from a display line of the long line
# remembered nearby, so their time stays the same whatever its length.
# Usage: nelm textlong_joined.tcl ?CHARS ...? (default 40000 160000 640000)
package require Zq

proc countFromTop {chars} {
    destroy .t
    text .t -wrap char -width 20 -height 5 -font {Courier 12}
    pack .t
    .t insert end "x\n[string repeat abcdefghij [expr {$chars / 10}]]\nz"
    .t tag configure hide -elide 1
    .t tag add hide 1.1 2.0
    .t yview 2.[expr {$chars / 2}]
    update
    set t0 [clock microseconds]
    set above [.t count -displaylines 1.0 @0,0]
    set below [.t count -displaylines @0,0 end]
    set ms [expr {([clock microseconds] - $t0) / 1000.0}]
    set t0 [clock microseconds]
    for {set i 1} {$i <= 10} {incr i} {
	.t index "2.[expr {$chars / 2 + 97 * $i}] display linestart"
    }
    set starts [expr {([clock microseconds] - $t0) / 1000.0}]
    puts [format "%8d chars: %6d + %6d display lines, %9.1f ms; 10 display linestart %7.2f ms" \
	$chars $above $below $ms $starts]
}

set sizes [expr {[llength $argv] ? $argv : {40000 160000 640000}}]
foreach chars $sizes {
    countFromTop $chars
}
exit
