# Counting display lines from the view's top when the top lies in a long line
# joined to the line before it by an elided newline: the count walks the
# group once, so its time grows with the group, not with its square.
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
    puts [format "%8d chars: %6d + %6d display lines, %9.1f ms" $chars $above $below $ms]
}

set sizes [expr {[llength $argv] ? $argv : {40000 160000 640000}}]
foreach chars $sizes {
    countFromTop $chars
}
exit
