# hello.tcl --
#
#	A first look at Zq: the classic widgets (buttons, an entry, a scale, a
#	listbox, a text and a canvas) beside the themed set Zqs (a notebook with
#	a tab of themed widgets, a treeview listing every widget class, and a
#	theme chooser), arranged by the geometry managers. The demo reports what
#	it runs on and ends after a few seconds (set ZQ_DEMO_SECONDS to change
#	how long). Once its window is drawn it prints "ready" and the X id of
#	the window's frame, for scripts/demo.sh to take a screenshot of.

puts "Zq [package require Zq] on display $env(DISPLAY)"
puts "application name: [winfo name .], script library: $zq_library"

wm title . "Hello from Zq"
menu .menubar
menu .menubar.file -tearoff 0
.menubar.file add command -label Quit -command {exit 0}
.menubar add cascade -label File -menu .menubar.file
menu .menubar.theme -tearoff 0
.menubar add cascade -label Theme -menu .menubar.theme
. configure -menu .menubar

# ---- The classic widgets -----------------------------------------------------------

frame .classic
labelframe .classic.controls -text "Classic widgets" -padx 8 -pady 8
set c .classic.controls
button $c.hello -text "Say hello" -command {.classic.views.text insert end "Hello!\n"}
checkbutton $c.bold -text Bold -variable bold
radiobutton $c.small -text Small -variable size -value small
radiobutton $c.large -text Large -variable size -value large
set size small
entry $c.name -width 16
$c.name insert end "type here"
scale $c.level -orient horizontal -from 0 -to 100 -label Level -variable level
set level 60
grid $c.hello $c.bold $c.small $c.large -sticky w -padx 2
grid $c.name - $c.level - -sticky we -padx 2 -pady 4

labelframe .classic.views -text "Views" -padx 8 -pady 8
set v .classic.views
listbox $v.list -height 6 -width 12
$v.list insert end pack grid place canvas text listbox
text $v.text -width 26 -height 6 -wrap word
$v.text insert end "A text widget with " {} "tagged" red " text.\n"
$v.text tag configure red -foreground #c0392b
canvas $v.canvas -width 150 -height 100 -background white
$v.canvas create oval 10 10 70 70 -fill #2980b9
$v.canvas create rectangle 60 30 140 90 -fill #27ae60 -outline ""
$v.canvas create text 80 20 -text "canvas"
grid $v.list $v.text -padx 4 -sticky nsew
grid $v.canvas - -padx 4 -pady 4 -sticky w
pack .classic.controls .classic.views -side top -fill x -pady 3

# ---- The themed set ------------------------------------------------------------------

zqs::frame .themed -padding 4
zqs::label .themed.themeLabel -text "Theme:"
zqs::combobox .themed.theme -state readonly -width 10 \
    -values [lsort [zqs::style theme names]]
.themed.theme set [zqs::style theme use]
bind .themed.theme <<ComboboxSelected>> {set demoTheme [%W get]; zqs::style theme use $demoTheme}
foreach theme [lsort [zqs::style theme names]] {
    .menubar.theme add radiobutton -label $theme -value $theme -variable demoTheme \
	-command {zqs::style theme use $demoTheme; .themed.theme set $demoTheme}
}
set demoTheme [zqs::style theme use]

zqs::notebook .themed.book
set t [zqs::frame .themed.book.widgets -padding 8]
zqs::button $t.button -text "Themed button" -command {.themed.book.widgets.bar step 10}
zqs::checkbutton $t.check -text Check -variable bold
zqs::radiobutton $t.small -text Small -variable size -value small
zqs::radiobutton $t.large -text Large -variable size -value large
zqs::entry $t.entry -width 14
$t.entry insert end "themed entry"
zqs::spinbox $t.spin -from 0 -to 100 -width 6 -textvariable level
zqs::scale $t.scale -orient horizontal -from 0 -to 100 -variable level
zqs::progressbar $t.bar -orient horizontal -length 160 -variable level
zqs::toggleswitch $t.switch -text Switch
zqs::separator $t.line -orient horizontal
grid $t.button - $t.check $t.switch -sticky w -padx 2 -pady 2
grid $t.small $t.large $t.entry - -sticky w -padx 2 -pady 2
grid $t.line - - - -sticky we -pady 4
grid $t.spin $t.scale - - -sticky we -padx 2 -pady 2
grid $t.bar - - - -sticky we -padx 2 -pady 2
zqs::frame .themed.book.about -padding 8
zqs::label .themed.book.about.text -wraplength 300 -text "The themed widgets draw\
    with the elements of the current theme: choose another one above or in\
    the Theme menu."
pack .themed.book.about.text -fill both
.themed.book add $t -text "Themed widgets"
.themed.book add .themed.book.about -text "About"

# The treeview lists every widget class of both sets.
zqs::frame .themed.tree
zqs::treeview .themed.tree.view -height 7 -columns command -yscrollcommand \
    {.themed.tree.bar set}
zqs::scrollbar .themed.tree.bar -orient vertical -command {.themed.tree.view yview}
.themed.tree.view heading #0 -text "Widget class"
.themed.tree.view heading command -text "Command"
.themed.tree.view column #0 -width 170
.themed.tree.view column command -width 150
foreach {set classes} {
    Classic {button canvas checkbutton entry frame label labelframe listbox menu
	menubutton message panedwindow radiobutton scale scrollbar spinbox text toplevel}
    Themed {button checkbutton combobox entry frame label labelframe menubutton notebook
	panedwindow progressbar radiobutton scale scrollbar separator sizegrip spinbox
	toggleswitch treeview}
} {
    set parent [.themed.tree.view insert {} end -text "$set widgets" -open 1]
    foreach class $classes {
	set command [expr {$set eq "Classic" ? $class : "zqs::$class"}]
	.themed.tree.view insert $parent end -text $class -values [list $command]
    }
}
.themed.tree.view selection set [lindex [.themed.tree.view children \
    [lindex [.themed.tree.view children {}] 0]] 0]
pack .themed.tree.bar -side right -fill y
pack .themed.tree.view -side left -fill both -expand 1

grid .themed.themeLabel .themed.theme -sticky w -padx 2 -pady 2
grid .themed.book - -sticky nsew -pady 4
grid .themed.tree - -sticky nsew
grid columnconfigure .themed 1 -weight 1
grid rowconfigure .themed 2 -weight 1

pack .classic -side left -fill y -padx 8 -pady 6
pack .themed -side left -fill both -expand 1 -padx 8 -pady 6

# ---- Ready, and the end ------------------------------------------------------------------

update
after idle {puts "ready [wm frame .]"; flush stdout}
set seconds [expr {[info exists env(ZQ_DEMO_SECONDS)] ? $env(ZQ_DEMO_SECONDS) : 5}]
after [expr {int($seconds * 1000)}] {exit 0}
