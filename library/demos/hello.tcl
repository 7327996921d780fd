# hello.tcl --
#
#	A first look at Zq: a menubar, buttons, an entry, a listbox, a scale,
#	a text and a canvas, arranged by the geometry managers. The demo reports
#	what it runs on and ends after a few seconds (set ZQ_DEMO_SECONDS to
#	change how long).

puts "Zq [package require Zq] on display $env(DISPLAY)"
puts "application name: [winfo name .], script library: $zq_library"

wm title . "Hello from Zq"
menu .menubar
menu .menubar.file -tearoff 0
.menubar.file add command -label Quit -command {exit 0}
.menubar add cascade -label File -menu .menubar.file
. configure -menu .menubar

labelframe .controls -text "Controls" -padx 8 -pady 8
button .controls.hello -text "Say hello" -command {.views.text insert end "Hello!\n"}
checkbutton .controls.bold -text Bold -variable bold
radiobutton .controls.small -text Small -variable size -value small
radiobutton .controls.large -text Large -variable size -value large
set size small
entry .controls.name -width 16
.controls.name insert end "type here"
scale .controls.level -orient horizontal -from 0 -to 100 -label Level
grid .controls.hello .controls.bold .controls.small .controls.large -sticky w -padx 2
grid .controls.name - .controls.level - -sticky we -padx 2 -pady 4

labelframe .views -text "Views" -padx 8 -pady 8
listbox .views.list -height 6 -width 12
.views.list insert end pack grid place canvas text listbox
text .views.text -width 30 -height 6 -wrap word
.views.text insert end "A text widget with " {} "tagged" red " text.\n"
.views.text tag configure red -foreground #c0392b
canvas .views.canvas -width 160 -height 100 -background white
.views.canvas create oval 10 10 70 70 -fill #2980b9
.views.canvas create rectangle 60 30 150 90 -fill #27ae60 -outline ""
.views.canvas create text 80 20 -text "canvas"
grid .views.list .views.text .views.canvas -padx 4 -sticky nsew

pack .controls .views -side top -fill x -padx 10 -pady 6

set seconds [expr {[info exists env(ZQ_DEMO_SECONDS)] ? $env(ZQ_DEMO_SECONDS) : 5}]
after [expr {int($seconds * 1000)}] {exit 0}
