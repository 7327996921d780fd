# zqs_style_loop.tcl --
#
#	One case of bench/zqs_style_cost.sh, run once for instruction counts:
#	    nelm bench/zqs_style_loop.tcl themed|classic|treeview COUNT ROUNDS
#	"themed" switches COUNT mapped themed buttons between "alt" and
#	"default" ROUNDS times, "classic" gives COUNT mapped classic buttons
#	other colours and paddings ROUNDS times, and "treeview" redraws a
#	treeview showing 28 rows of COUNT items ROUNDS times; each round ends
#	with "update". Everything before the rounds is the same for any ROUNDS.

lassign $argv mode count rounds
set columns 25

proc fillWindow {top create} {
    toplevel $top
    for {set i 0} {$i < $::count} {incr i} {
	{*}$create $top.b$i -text "Button $i"
	grid $top.b$i -row [expr {$i / $::columns}] -column [expr {$i % $::columns}]
    }
}

# Both themes are used once before counting: a theme's first use runs its
# settings, which later switches do not.
proc themedSetup {} {
    fillWindow .w zqs::button
    foreach theme {alt default} {
	zqs::style theme use $theme
	update
    }
}

proc themedRound {round} {
    zqs::style theme use [lindex {alt default} [expr {$round % 2}]]
    update
}

set looks {
    {-background #d9d9d9 -activebackground #ececec -highlightbackground #d9d9d9 -padx 3m -pady 1m}
    {-background #dcdad5 -activebackground #eeebe7 -highlightbackground #dcdad5 -padx 4m -pady 2m}
}

proc classicSetup {} {
    fillWindow .w button
    update
}

proc classicRound {round} {
    set look [lindex $::looks [expr {$round % 2}]]
    for {set i 0} {$i < $::count} {incr i} {
	.w.b$i configure {*}$look
    }
    update
}

proc treeviewSetup {} {
    zqs::treeview .tv -columns {a b c} -height 28
    pack .tv -fill both -expand 1
    .tv tag configure odd -background #eeeeff
    for {set i 0} {$i < $::count} {incr i} {
	.tv insert {} end -text "Item $i" -values [list a$i b$i c$i] \
	    -tags [expr {$i % 2 ? "odd" : ""}]
    }
    update
}

# Scrolls a row down or back, so that every row is drawn again.
proc treeviewRound {round} {
    .tv yview scroll [expr {$round % 2 ? -1 : 1}] units
    update
}

${mode}Setup
for {set r 0} {$r < $rounds} {incr r} {
    ${mode}Round $r
}
exit 0
