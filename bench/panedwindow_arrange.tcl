# N classic panedwindows (default 400) whose panes all ask for a new size
# at once, five times over; each panedwindow then arranges its panes from
# the idle queue. Meant for callgrind: the cost of one arrangement should
# not grow with the number of others queued beside it.
set n [expr {$argc > 0 ? [lindex $argv 0] : 400}]
for {set i 0} {$i < $n} {incr i} {
    panedwindow .p$i -width 60 -height 20
    frame .p$i.f -width 10 -height 10
    .p$i add .p$i.f
    grid .p$i -row [expr {$i / 20}] -column [expr {$i % 20}]
}
update
for {set round 0} {$round < 5} {incr round} {
    for {set i 0} {$i < $n} {incr i} {
	.p$i.f configure -width [expr {11 + $round}]
    }
    update idletasks
}
exit
