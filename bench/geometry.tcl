# geometry.tcl --
#
#	Run by bench/geometry.sh inside nelm: the time of one full layout of
#	a 100x100 grid of windows and of a pack of 10,000 windows, and how
#	the time grows from 1,000 to 10,000 windows for each manager.

load [lindex $argv 0] Zqtest
zqtest::win op . map

# Makes a container of n content windows managed by mgr; returns it. An
# unmapped container keeps its content unmapped and without X windows, so only the
# layout itself is measured; a mapped one adds the X server's work.
proc build {mgr n mapped} {
    set c .c
    zqtest::win create $c
    zqtest::win op $c resize 1000 [expr {$mgr eq "pack" ? 3 * $n : 3 * ($n / 100) + 10}]
    zqtest::win op $c [expr {$mapped ? "map" : "exist"}]
    $mgr propagate $c 0
    set ws {}
    for {set i 0} {$i < $n} {incr i} {
	zqtest::win create $c.w$i
	zqtest::geom request $c.w$i 8 3
	lappend ws $c.w$i
    }
    if {$mgr eq "pack"} {
	pack {*}$ws -side top
    } else {
	for {set r 0} {$r < $n / 100} {incr r} {
	    grid {*}[lrange $ws [expr {$r * 100}] [expr {$r * 100 + 99}]] -sticky ew
	}
	grid columnconfigure $c all -weight 1
    }
    zqtest::geom update
    return $c
}

proc measure {mgr n mapped} {
    set c [build $mgr $n $mapped]
    # pack: 2 pixels wider moves every centred window; grid: every
    # weighted column grows, so every window moves and resizes.
    set us [zqtest::benchLayout $c 7 [expr {$mgr eq "pack" ? 2 : 100}]]
    zqtest::win destroy $c
    zqtest::geom update
    return $us
}

foreach {label mgr n} {"grid 100x100" grid 10000 "pack 10,000" pack 10000} {
    foreach mapped {0 1} what {"layout only" "with X windows"} {
	set us [measure $mgr $n $mapped]
	puts [format "%-13s %-15s %9.0f us per full layout (%.2f us per window, best of 7)" \
	    $label $what $us [expr {$us / $n}]]
    }
}
foreach mgr {pack grid} {
    foreach mapped {0 1} what {"layout only" "with X windows"} {
	set line [format "%-5s %-15s growth:" $mgr $what]
	set base {}
	foreach n {1000 2000 5000 10000} {
	    set us [measure $mgr $n $mapped]
	    if {$base eq {}} {set base $us}
	    append line [format "  %5d: %8.0f us (x%.1f)" $n $us [expr {$us / $base}]]
	}
	puts $line
    }
}
exit
