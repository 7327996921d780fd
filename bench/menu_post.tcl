# menu_post.tcl --
#
#	Times re-posting a menu (unpost, post, and the update that lays it out
#	and draws it) and `entryconfigure` of one entry's label (alone, and
#	followed by the update that shows it while the menu is posted), at 200,
#	2,000 and 20,000 entries; the last columns are the ratios of the largest
#	size to the smallest. Run:
#	tests/with-display.sh build/bin/nelm bench/menu_post.tcl [RUNS] [SIZES]

set runs [expr {$argc > 0 ? [lindex $argv 0] : 7}]
set sizes [expr {$argc > 1 ? [lindex $argv 1] : {200 2000 20000}}]

source [file join [file dirname [info script]] timing.tcl]

# An update whose last request the server has carried out.
proc flush {} {
    update
    winfo pointerxy .
}

wm withdraw .
set results {}
foreach n $sizes {
    destroy .m
    menu .m
    for {set i 0} {$i < $n} {incr i} {
	.m add command -label "Entry number $i" -accelerator Ctrl+$i
    }
    .m post 0 0
    flush
    set repost {}
    set config {}
    set configShown {}
    for {set r 0} {$r < $runs} {incr r} {
	lappend repost [ms {.m unpost; flush; .m post 0 0; flush}]
	set i [expr {($r * 7919) % $n}]
	lappend config [ms {.m entryconfigure $i -label "Changed $r"}]
	flush
	lappend configShown [ms {.m entryconfigure $i -label "Again $r"; flush}]
    }
    .m unpost
    dict set results $n [list [median $repost] [median $config] [median $configShown]]
    puts [format "%6d entries: re-post %9.3f ms, entryconfigure %8.4f ms, entryconfigure+update %9.3f ms (medians of %d)" \
	$n {*}[dict get $results $n] $runs]
}
set small [dict get $results [lindex $sizes 0]]
set large [dict get $results [lindex $sizes end]]
puts [format "ratio %s/%s entries: re-post %.1f, entryconfigure %.1f, entryconfigure+update %.1f" \
    [lindex $sizes end] [lindex $sizes 0] \
    {*}[lmap a $large b $small {expr {$a / $b}}]]
exit 0
