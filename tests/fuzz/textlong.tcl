# textlong.tcl --
#
#	A random run over text widgets that hold long wrapped (or unwrapped)
#	lines of mixed text with tags that hide text, change fonts, spacing,
#	margins and offsets, an image and a window: edits, tags, marks, views,
#	counts and configuration, logged before each call. Now and then it
#	checks that the view's fractions are in order inside [0, 1] and that
#	the pixels above the top lie inside the total ("BAD" lines), and that
#	what the view reads (top, fractions, total height, the index, box and
#	display-line bounds of points down the view) is what the widget reads
#	once it laid everything out afresh ("MISMATCH" lines, the first value
#	that differs), both read once no height is pending. The log ends with
#	"end" when the run finished.
#	    nelm tests/fuzz/textlong.tcl SEED CALLS LOGFILE

lassign $argv seed calls logFile
expr {srand($seed)}
set log [open $logFile w]

proc pick {list} {lindex $list [expr {int(rand() * [llength $list])}]}
proc rnd {n} {expr {int(rand() * $n)}}
proc 1+rnd {n} {expr {1 + int(rand() * $n)}}

# An index of any form, often far along a long line.
proc idx {} {
    set l [expr {1 + [rnd 4]}]
    pick [list $l.[rnd 40000] "$l.0 lineend" end "end-1c" "@[rnd 300],[rnd 200]" insert \
	"$l.[rnd 30000] + [rnd 50] display lines" "$l.[rnd 30000] - [rnd 50] display lines" \
	"$l.[rnd 30000] display linestart" 1.0 "@0,0"]
}
proc far {} {pick {1e300 -1e300 2147483647 -2147483649 0 -1 0.5 1 3 100 9223372036854775807 NaN Inf}}

image create photo im -width 20 -height 12

# A new text: three lines of up to 60,000 characters, tags on the second.
proc mktext {} {
    catch {destroy .t .p}
    text .t -wrap [pick {char word none}] -width [expr {20 + [rnd 60]}] \
	-height [expr {3 + [rnd 20]}] -undo 1
    pack .t
    set units {"abc " "\u00e9t\u00e9 " "\u4e2d\u6587 " "\U1F600 " "word\t" "longerwordhere "}
    for {set l 0} {$l < 3} {incr l} {
	set s ""
	set n [pick {10 500 20000 60000}]
	while {[string length $s] < $n} {append s [pick $units]}
	.t insert end $s\n
    }
    foreach {tag opts} {hide {-elide 1} big {-font {Courier 18}} sp {-spacing2 3 -spacing1 5}
	    ind {-lmargin2 20} off {-offset 3}} {
	.t tag configure $tag {*}$opts
	for {set k 0} {$k < 3} {incr k} {
	    set a [rnd 50000]
	    catch {.t tag add $tag 2.$a 2.[expr {$a + [rnd 200]}]}
	}
    }
    catch {.t image create 2.[rnd 20000] -image im}
    catch {.t window create 2.[rnd 20000] -create {frame %W.f[incr ::wn] -width 15 -height 9}}
}
set ::wn 0

# The words of one call of the widget command.
proc op {} {
    set tag [pick {hide big sp ind off sel}]
    pick [list \
	"insert [list [idx]] [list [string repeat [pick {x {ab } \u4e2d \n}] [pick {1 5 300}]]] [list [pick {{} hide big}]]" \
	"delete [list [idx]] [list [idx]]" \
	"tag add $tag [list [idx]] [list [idx]]" \
	"tag remove $tag [list [idx]] [list [idx]]" \
	"tag configure $tag [pick {-elide -font -spacing1 -spacing2 -spacing3 -lmargin1 -lmargin2 -rmargin -offset -wrap -justify -tabs}] [list [pick {1 0 {} {Courier 20} 5 -3 word none right center {1c 2c} 40 [far]}]]" \
	"yview moveto [pick {0 0.3 0.5 0.99 1 [expr rand()]}]" \
	"yview scroll [pick {1 -1 5 -5 30 -30}] [pick {units pixels pages}]" \
	"yview [list [idx]]" "yview -pickplace [list [idx]]" \
	"see [list [idx]]" "xview moveto [expr rand()]" "xview scroll [pick {1 -3 10}] units" \
	"count -ypixels [list [idx]] [list [idx]]" "count -update -ypixels 1.0 end" \
	"count -displaylines [list [idx]] [list [idx]]" \
	"bbox [list [idx]]" "dlineinfo [list [idx]]" "index [list [idx]]" \
	"configure [pick {-width -height -wrap -font -spacing2 -padx -tabs}] [list [pick {10 50 char word none {Courier 14} 4 0 {3c}}]]" \
	"mark set insert [list [idx]]" "edit undo" "edit redo" "sync" \
	"tag lower $tag" "tag raise $tag" \
	"image create [list [idx]] -image im" "scan mark [rnd 100] [rnd 100]" "scan dragto [rnd 100] [rnd 100]" \
	"tag add hide [list "[1+rnd 3].0 lineend"] [list "[1+rnd 3].0 lineend + [rnd 40] chars"]" \
	"tag add fg [list [idx]] [list [idx]]" "mark set m[rnd 5] [list [idx]]" \
	"replace [list [idx]] [list [idx]] [list [string repeat yz [rnd 30]]] [list [pick {{} hide fg big}]]" \
	"image configure [list [idx]] -padx [rnd 30]" "tag configure fg -foreground red" \
	"configure -width [expr {10 + [rnd 70]}]" "yview scroll [pick {1 -1}] pages" \
    ]
}

# What the view reads, scrolled fully left.
proc readings {} {
    .t xview moveto 0
    update
    set out [list [.t index @0,0] [.t yview] [.t count -ypixels 1.0 end]]
    foreach y {0 15 30 45 60 90} {
	set i [.t index @3,$y]
	lappend out $i [.t dlineinfo $i] [.t bbox $i] [.t index "$i display linestart"] \
	    [.t index "$i display lineend"]
    }
    return $out
}

proc check {where} {
    if {![winfo exists .t]} {
	return
    }
    lassign [.t yview] f l
    if {!(0.0 <= $f && $f <= $l && $l <= 1.0)} {
	puts $::log "BAD yview $f $l at $where"
	flush $::log
    }
    set total [.t count -ypixels 1.0 end]
    set i [.t index @0,0]
    set p [.t count -ypixels 1.0 $i]
    if {$p < 0 || $p > $total} {
	puts $::log "BAD ypixels $p of $total for $i at $where"
	flush $::log
    }
}

# Measures every line at once until no height is pending: a window that a
# -create script makes at idle time, after the lines were measured without
# it, has its line measured again.
proc settle {} {
    for {set round 0} {$round < 20} {incr round} {
	update; .t sync; update
	if {![.t pendingsync]} {
	    return 1
	}
    }
    return 0
}

# The readings now and once everything is laid out afresh.
proc compareAfresh {where} {
    if {![settle]} {
	puts $::log "BAD heights still pending at $where"
	flush $::log
    }
    set mine [readings]
    .t configure -spacing1 [.t cget -spacing1]
    settle
    set afresh [readings]
    foreach a $mine b $afresh {
	if {$a ne $b} {
	    puts $::log "MISMATCH $a relaid $b at $where"
	    flush $::log
	    break
	}
    }
}

mktext
update
for {set c 0} {$c < $calls} {incr c} {
    if {[rnd 200] == 0} {
	puts $log "$c mktext"
	flush $log
	mktext
	continue
    }
    set o [op]
    if {[rnd 3] == 0} {append o "; update idletasks"}
    if {[rnd 6] == 0} {append o "; update"}
    puts $log "$c .t $o"
    flush $log
    catch {eval .t $o}
    if {[rnd 4] == 0} {
	check $c
    }
    if {[rnd 12] == 0 && [winfo exists .t]} {
	compareAfresh $c
    }
}
puts $log "end"
close $log
exit
