# handover_sweep.tcl --
#
#	Not random: hands a frame .c (holding a packed frame .c.i) from each
#	kind of holder to each other kind, once for every binding the sweep
#	knows: on <Unmap>, <Map>, <Configure> or <Destroy> of the window, the
#	window it holds, its old holder or its new one, a script (run once)
#	destroys one of them, forgets the window from either holder, takes it
#	into a third window or back, hands it back and forth, or takes another
#	window into the new holder. Each case then also forgets the window from
#	the new holder. Run it with the sanitizer build's nelm; a report names
#	no case, so -verbose 1 prints each before it runs. A take that succeeds
#	must leave the window with the new holder, and one that fails because
#	the bindings destroyed or took the window ({* GEOMETRY LOST}) must not:
#	each case where either is false prints a MISMATCH line.
#
#	nelm handover_sweep.tcl ?-old KINDS? ?-new KINDS? ?-verbose 1?

set kinds {pack grid place canvas text textcreate pw tpw nb lf tlf wm}
# A -create script that names a window already shown fails at idle time.
proc bgerror {args} {}
set opts [dict merge [list -old $kinds -new $kinds -verbose 0] $argv]

# Makes a holder of the kind, packed in ".".
proc holder {kind name} {
    switch -- $kind {
	canvas {canvas $name -width 60 -height 60}
	text - textcreate {text $name -width 10 -height 4}
	pw {panedwindow $name}
	tpw {zqs::panedwindow $name -orient horizontal}
	nb {zqs::notebook $name}
	lf {labelframe $name -width 60 -height 60}
	tlf {zqs::labelframe $name -width 60 -height 60}
	default {frame $name -width 60 -height 60}
    }
    pack $name
}

# Gives the window c to the holder k by the kind's own road.
proc take {kind k c} {
    switch -- $kind {
	pack {pack $c -in $k}
	grid {grid $c -in $k}
	place {place $c -in $k -x 1 -y 1}
	canvas {$k create window 5 5 -window $c -tags hw}
	text {$k window create end -window $c}
	textcreate {$k window create end -create [list list $c]; update idletasks}
	pw - tpw {$k add $c}
	nb {$k add $c -text t}
	lf - tlf {$k configure -labelwidget $c}
	wm {wm manage $c}
    }
}

# Takes the window c out of the holder k by the kind's own road.
proc forget {kind k c} {
    switch -- $kind {
	pack {pack forget $c}
	grid {grid forget $c}
	place {place forget $c}
	canvas {$k delete hw}
	text - textcreate {$k delete 1.0 end}
	pw - tpw - nb {$k forget $c}
	lf - tlf {$k configure -labelwidget {}}
	wm {wm forget $c}
    }
}

# Whether the holder k of the kind holds the window c now.
proc holds {kind k c} {
    if {![winfo exists $c] || ($kind ne "wm" && ![winfo exists $k])} {
	return 0
    }
    switch -- $kind {
	wm {return [expr {[winfo manager $c] eq "wm"}]}
	pack - grid - place {
	    return [expr {[winfo manager $c] eq $kind && [dict get [$kind info $c] -in] eq $k}]
	}
	canvas {return [expr {$c in [lmap i [$k find withtag hw] {$k itemcget $i -window}]}]}
	text - textcreate {return [expr {[list window $c] in [lmap {a b -} [$k dump -window 1.0 end] {list $a $b}]}]}
	pw - tpw {return [expr {$c in [$k panes]}]}
	nb {return [expr {$c in [$k tabs]}]}
	lf - tlf {return [expr {[$k cget -labelwidget] eq $c && [winfo manager $c] ne ""}]}
    }
}

# Checks what a take answered against where the window is: the -create
# road answers before the window is taken, at idle time. A failed take
# whose bindings took the window into the new holder themselves leaves it
# held there.
proc checkTake {kind k c code errorCode harm where} {
    if {$kind eq "textcreate"} {
	return
    }
    set held [holds $kind $k $c]
    set lost [string match {* GEOMETRY LOST} $errorCode]
    set retaken [string match {*take $nk .new .c*} $harm]
    if {($code == 0 && !$held) || ($lost && $held && !$retaken)} {
	puts [list MISMATCH $where $code $errorCode held $held]
	flush stdout
	incr ::mismatches
    }
}
set mismatches 0

set harms {
    {destroy .c} {destroy .new} {destroy .old} {destroy .c.i} {destroy .c .new .old}
    {forget $ok .old .c} {forget $nk .new .c} {pack .c -in .third}
    {take $ok .old .c} {take $ok .old .c; take $nk .new .c} {take $nk .new .c; take $ok .old .c}
    {destroy .old; take $nk .new .c} {take $nk .new .other} {forget $nk .new .c; destroy .old}
    {update idletasks} {update}
}

# One case: the window goes from a holder of kind ok to one of kind nk
# while the binding of who on the event runs the harm once.
proc sweepCase {ok nk who event harm} {
    foreach w [winfo children .] {
	destroy $w
    }
    holder $ok .old
    holder $nk .new
    frame .third -width 30 -height 30
    pack .third
    frame .other -width 10 -height 10
    frame .c -width 20 -height 20
    frame .c.i -width 5 -height 5
    pack .c.i
    catch {take $ok .old .c}
    update
    set script [string map [list \$ok $ok \$nk $nk] $harm]
    bind $who <$event> [list apply {{who event script} {
	bind $who <$event> {}
	catch $script
    }} $who $event $script]
    set code [catch {take $nk .new .c} msg opts]
    checkTake $nk .new .c $code [dict getdef $opts -errorcode {}] $harm \
	[list $ok $nk $who $event $harm]
    catch {.c configure -width 33}
    catch {update}
    catch {forget $nk .new .c}
    catch {update}
    foreach h {.old .new} {
	foreach query {panes tabs {dump -window 1.0 end} {itemcget hw -window} {cget -labelwidget}} {
	    catch {$h {*}$query}
	}
    }
    catch {winfo manager .c}
}

set n 0
foreach ok [dict get $opts -old] {
    foreach nk [dict get $opts -new] {
	foreach event {Unmap Map Configure Destroy} {
	    foreach who {.c .c.i .old .new} {
		foreach harm $harms {
		    if {[dict get $opts -verbose]} {
			puts [list $ok $nk $who $event $harm]
			flush stdout
		    }
		    sweepCase $ok $nk $who $event $harm
		    incr n
		}
	    }
	}
    }
    puts "from $ok: done"
    flush stdout
}
puts "$n cases, $mismatches mismatches"
foreach w [winfo children .] {
    destroy $w
}
exit 0
