# sweep.tcl --
#
#	Far numbers through every numeric surface, for the sanitizer build:
#	every option of every widget class (classic and themed), canvas item
#	type, text tag, embedded window and image, menu entry, pane, tab,
#	treeview column, image type, font, themed style, pack, grid and place
#	is set to each far value in turn, and then the widget is mapped,
#	redrawn, resized, scrolled and queried (bbox, coords, index, xview,
#	yview, postscript...). Subcommands that take numbers, wm, winfo and the
#	text index forms get the same values. The options are read from each
#	thing's own configure listing, not from lists written here.
#
#	Each call is numbered and written to the log before it is made, so a
#	run that dies leaves the call that killed it last; -start N goes on
#	with call N, so sweep.sh can run the whole sweep past every death.
#
#	nelm sweep.tcl -log FILE ?-start N? ?-only GLOB?

namespace eval ::sweep {
    variable values {2147483647 2147483648 -2147483648 -2147483649
	9223372036854775807 -9223372036854775808 1e300 -1e300 1e-300
	4294967296c 1e10i -1e10m 0x7fffffff 32768 -32769 1e10}
    variable log {}
    variable count 0
    variable start 0
    variable only *
    # The queries made after every change, on whatever the widget is; most
    # fail on most classes, which costs nothing.
    variable queries {
	{bbox all} {bbox 0} {bbox 1.0} {bbox end} {index end} {index @5,5}
	{index @5} {identify 5 5} {identify element 5 5} {postscript}
	{dlineinfo 1.0} {count -ypixels 1.0 end} {nearest 5} {coords 1}
	{coords} {get} {xview} {yview} {sash coord 0} {yposition 1}
	{see 1.0} {see end} {see 0} {find closest 5 5} {find overlapping 0 0 50 50}
	{xview moveto 0.5} {yview moveto 0.5} {xview scroll 3 units}
	{yview scroll 3 pages} {yview scroll -2 units} {icursor end}
	{selection range 0 end} {tag add sel 1.0 end} {select all}
	{activate 1} {post 5 5} {unpost} {size}
    }
}

# Writes the call to the log before it is made; calls before -start or
# outside -only are passed over. Returns whether to make the call.
proc ::sweep::next {what} {
    variable count
    variable log
    incr count
    if {$count < $::sweep::start || ![string match $::sweep::only $what]} {
	return 0
    }
    puts $log "$count $what"
    flush $log
    return 1
}

# The options of a configure listing: the five-element entries of a widget
# listing (synonyms left out) or the keys of an option-value list.
proc ::sweep::optionNames {listing} {
    if {[llength $listing] == 0} {
	return {}
    }
    if {[llength [lindex $listing 0]] > 1} {
	return [lmap spec $listing {
	    if {[llength $spec] != 5} continue
	    lindex $spec 0
	}]
    }
    return [dict keys $listing]
}

# The values to try for an option whose value now is $current: every far
# value alone and, for a list of numbers, the list with its last number
# far (a scroll region, a padding, tab stops).
proc ::sweep::trials {current} {
    variable values
    set trials $values
    if {[string is list $current] && [llength $current] > 1} {
	foreach v $values {
	    lappend trials [lreplace $current end end $v]
	}
    }
    return $trials
}

# Maps, redraws, resizes, clicks, drags, types into and queries what the
# sweep changed.
proc ::sweep::exercise {} {
    variable queries
    catch {update}
    foreach w [winfo children .] {
	foreach q $queries {
	    catch {$w {*}$q}
	}
	catch {winfo reqwidth $w; winfo reqheight $w; winfo geometry $w}
	if {[winfo class $w] ni {Menu Menubutton TMenubutton TCombobox}} {
	    interact $w
	}
    }
    catch {wm geometry . 37x23; update; wm geometry . 900x700; update; wm geometry . {}}
    catch {update}
}

# Pointer and keys as a user gives them: a press, a drag far off and back,
# a release, the wheel and a few keys the class bindings take.
proc ::sweep::interact {w} {
    foreach {event x y} {
	<Enter> 3 3 <ButtonPress-1> 3 3 <Motion> 30000 30000 <Motion> -30000 5
	<ButtonRelease-1> 5 5 <ButtonPress-2> 4 4 <B2-Motion> 9999 9999 <ButtonRelease-2> 4 4
	<Leave> 0 0
    } {
	catch {event generate $w $event -x $x -y $y -warp 0}
    }
    foreach key {Right End Next Prior Home Down Up} {
	catch {event generate $w <KeyPress-$key>}
    }
    catch {event generate $w <MouseWheel> -delta -2147483648}
    catch {update}
}

proc ::sweep::cleanup {} {
    foreach w [winfo children .] {
	catch {destroy $w}
    }
    catch {image delete {*}[image names]}
    catch {font delete {*}[lsearch -all -inline -not [font names] Zq*]}
    catch {update}
}

# Sweeps every option of one configurable thing. $create makes it (after a
# cleanup), $configure is the command prefix that lists and sets its
# options.
proc ::sweep::options {name create configure} {
    cleanup
    if {[catch {uplevel #0 $create} listing] || [catch {uplevel #0 $configure} listing]} {
	puts stderr "sweep: cannot make $name: $listing"
	return
    }
    set names [optionNames $listing]
    foreach option $names {
	set made 0
	set current {}
	foreach value [trials [optionValue $listing $option]] {
	    if {![next "$name $option $value"]} {
		continue
	    }
	    if {!$made} {
		cleanup
		uplevel #0 $create
		set current [optionValue [uplevel #0 $configure] $option]
		set made 1
	    }
	    catch {uplevel #0 [list {*}$configure $option $value]}
	    exercise
	    catch {uplevel #0 [list {*}$configure $option $current]}
	}
    }
    together $name $create $configure
}

# Every option of the thing set to the same far value at once, so that
# sums of several (borders, padding, highlight rings, sizes) meet.
proc ::sweep::together {name create configure} {
    variable values
    foreach value $values {
	if {![next "$name every option $value"]} {
	    continue
	}
	cleanup
	if {[catch {uplevel #0 $create}] || [catch {uplevel #0 $configure} listing]} {
	    continue
	}
	foreach option [optionNames $listing] {
	    catch {uplevel #0 [list {*}$configure $option $value]}
	}
	exercise
    }
}

proc ::sweep::optionValue {listing option} {
    if {[llength [lindex $listing 0]] > 1} {
	foreach spec $listing {
	    if {[lindex $spec 0] eq $option} {
		return [lindex $spec end]
	    }
	}
	return {}
    }
    return [dict getdef $listing $option {}]
}

# Runs each command with every far value in place of %v (or with each of
# $values when given).
proc ::sweep::commands {name create commands {values {}}} {
    if {[llength $values] == 0} {
	set values $::sweep::values
    }
    foreach command $commands {
	foreach value $values {
	    set script [string map [list %v $value] $command]
	    if {![next "$name: $script"]} {
		continue
	    }
	    cleanup
	    catch {uplevel #0 $create}
	    catch {uplevel #0 $script}
	    exercise
	}
    }
}

set ::sweep::classic {
    button {button .w -text b; pack .w}
    label {label .w -text l; pack .w}
    checkbutton {checkbutton .w -text c; pack .w}
    radiobutton {radiobutton .w -text r; pack .w}
    menubutton {menubutton .w -text m -menu .w.m; menu .w.m; .w.m add command -label x; pack .w}
    entry {entry .w; .w insert 0 [string repeat text 20]; pack .w; focus -force .w}
    spinbox {spinbox .w -from 0 -to 10; pack .w; focus -force .w}
    listbox {listbox .w; .w insert end {*}[lrepeat 40 item]; pack .w}
    scale {scale .w; pack .w}
    scrollbar {scrollbar .w; pack .w -fill y}
    frame {frame .w; pack .w}
    labelframe {labelframe .w -text f; pack .w}
    toplevel {toplevel .w}
    message {message .w -text "some words to wrap"; pack .w}
    menu {menu .w; .w add command -label x; .w add checkbutton -label y; .w post 0 0}
    canvas {canvas .w -scrollregion {0 0 1000 1000}; .w create rectangle 1 1 9 9 -tags r;
	.w create text 20 20 -text hello; pack .w; focus -force .w}
    text {text .w; .w insert end [string repeat "some text and more\n" 40]; pack .w;
	focus -force .w}
    panedwindow {panedwindow .w; frame .w.a; frame .w.b; .w add .w.a .w.b; pack .w}
}

set ::sweep::themed {
    button {zqs::button .w -text b}
    label {zqs::label .w -text l}
    checkbutton {zqs::checkbutton .w -text c}
    radiobutton {zqs::radiobutton .w -text r}
    menubutton {zqs::menubutton .w -text m}
    entry {zqs::entry .w; .w insert 0 [string repeat text 20]}
    combobox {zqs::combobox .w -values {a b c}}
    spinbox {zqs::spinbox .w -from 0 -to 10}
    frame {zqs::frame .w}
    labelframe {zqs::labelframe .w -text f}
    notebook {zqs::notebook .w; .w add [zqs::frame .w.a] -text a; .w add [zqs::frame .w.b] -text b}
    panedwindow {zqs::panedwindow .w; .w add [zqs::frame .w.a]; .w add [zqs::frame .w.b]}
    progressbar {zqs::progressbar .w}
    scale {zqs::scale .w}
    scrollbar {zqs::scrollbar .w}
    separator {zqs::separator .w}
    sizegrip {zqs::sizegrip .w}
    toggleswitch {zqs::toggleswitch .w}
    treeview {zqs::treeview .w -columns {a b}; foreach i {1 2 3} {.w insert {} end -id i$i -text i$i -values {x y}}}
}

set ::sweep::items {
    arc {0 0 50 50} line {0 0 50 50 90 10} oval {0 0 50 50}
    polygon {0 0 50 50 90 10} rectangle {0 0 50 50} text {20 20 -text t}
    bitmap {20 20 -bitmap gray50} image {20 20 -image P} window {20 20 -window .w.f}
}

# Everything that is configured through a listing of its options.
proc ::sweep::allOptions {} {
    foreach {class create} $::sweep::classic {
	options $class $create {.w configure}
    }
    foreach {class create} $::sweep::themed {
	options zqs::$class "$create; pack .w" {.w configure}
    }
    foreach {type coords} $::sweep::items {
	options "canvas $type" "image create photo P -width 8 -height 8; P put red;
	    canvas .w; frame .w.f; .w create $type $coords -tags it; pack .w" \
	    {.w itemconfigure it}
    }
    set text [dict get $::sweep::classic text]
    options "text tag" "$text; .w tag add t 1.0 3.0; .w tag add t 5.2 9.4" {.w tag configure t}
    options "text window" "$text; .w window create 2.3 -window \[frame .w.f -width 20 -height 20\]" \
	{.w window configure 2.3}
    options "text image" "$text; image create photo P -width 8 -height 8; .w image create 2.3 -image P" \
	{.w image configure 2.3}
    options "text peer" "$text; .w peer create .p; pack .p" {.p configure}
    foreach type {command checkbutton radiobutton cascade separator} {
	options "menu $type" "menu .w; .w add $type; .w add command -label z; .w post 0 0" \
	    {.w entryconfigure 1}
    }
    options "listbox item" [dict get $::sweep::classic listbox] {.w itemconfigure 1}
    options pane [dict get $::sweep::classic panedwindow] {.w paneconfigure .w.a}
    options "zqs pane" "[dict get $::sweep::themed panedwindow]; pack .w" {.w pane 0}
    options "zqs tab" "[dict get $::sweep::themed notebook]; pack .w" {.w tab 0}
    set tree "[dict get $::sweep::themed treeview]; pack .w"
    options "treeview column" $tree {.w column a}
    options "treeview column #0" $tree {.w column #0}
    options "treeview heading" $tree {.w heading a}
    options "treeview item" $tree {.w item i2}
    options "treeview tag" "$tree; .w tag configure t; .w tag add t i2" {.w tag configure t}
    options photo {image create photo P -width 20 -height 20; P put blue; label .w -image P; pack .w} \
	{P configure}
    set bits "#define i_width 8\n#define i_height 8\nstatic unsigned char i_bits\[\] = {\n0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08};\n"
    options bitmap [list apply {{bits} {
	image create bitmap P -data $bits
	label .w -image P
	pack .w
    }} $bits] {P configure}
    options font {font create F -family Helvetica -size 12; label .w -font F -text Font; pack .w} \
	{font configure F}
    options pack {frame .w -width 30 -height 30; pack .w; frame .w2 -width 10 -height 10; pack .w2} \
	{pack configure .w}
    options grid {frame .w -width 30 -height 30; grid .w; frame .w2; grid .w2 -row 1} \
	{grid configure .w}
    options "grid column" {frame .w -width 30 -height 30; grid .w; frame .w2; grid .w2 -row 1 -column 1} \
	{grid columnconfigure . 0}
    options "grid row" {frame .w -width 30 -height 30; grid .w; frame .w2; grid .w2 -row 1 -column 1} \
	{grid rowconfigure . 1}
    options place {frame .w -width 30 -height 30; place .w -x 5 -y 5} {place configure .w}
    foreach style {TButton TEntry TScrollbar TNotebook TNotebook.Tab Treeview Horizontal.TScale
	    TProgressbar TCombobox TSpinbox TCheckbutton TLabelframe} {
	options "style $style" {zqs::button .w -text b; zqs::entry .w2; zqs::notebook .w3;
	    .w3 add [zqs::frame .w3.a] -text a; zqs::treeview .w4; zqs::scale .w5;
	    zqs::progressbar .w6; zqs::combobox .w7; zqs::spinbox .w8; zqs::checkbutton .w9;
	    zqs::labelframe .w10 -text l; zqs::scrollbar .w11; pack {*}[winfo children .]} \
	    [list ::sweep::styleConfigure $style]
    }
}

# A themed style's settings as an option-value list, with the options the
# styles commonly read added, so that each is tried even when unset.
proc ::sweep::styleConfigure {style args} {
    if {[llength $args]} {
	return [zqs::style configure $style {*}$args]
    }
    set listing [zqs::style configure $style]
    foreach option {-padding -borderwidth -width -arrowsize -sliderlength -thickness
	    -indicatormargin -indicatorsize -gripcount -tabmargins -expand -rowheight
	    -indent -shiftrelief -focusthickness -postoffset -insertwidth -troughborderwidth
	    -labelmargins -sashthickness -gripsize -arrowpadding -underline -wraplength} {
	if {![dict exists $listing $option]} {
	    dict set listing $option 1
	}
    }
    return $listing
}

# Subcommands, wm, winfo, events and the text index forms.
proc ::sweep::allCommands {} {
    set classic $::sweep::classic
    commands wm {toplevel .w; frame .w.f -width 50 -height 50; pack .w.f} {
	{wm geometry .w %vx%v} {wm geometry .w +%v+%v} {wm geometry .w 10x10-%v-%v}
	{wm minsize .w %v %v} {wm maxsize .w %v %v} {wm aspect .w %v 1 %v 1}
	{wm aspect .w 1 %v 1 %v} {wm grid .w 10 10 %v %v} {wm grid .w %v %v 1 1}
	{wm grid .w 10 10 5 5; wm geometry .w %vx%v} {wm attributes .w -alpha %v}
	{wm iconposition .w %v %v} {wm positionfrom .w user; wm geometry .w +%v+0}
	{wm forget .w.f; wm geometry .w.f %vx%v} {wm manage .w.f; wm geometry .w.f +%v+%v}
	{wm resizable .w %v %v} {wm overrideredirect .w 1; wm geometry .w %vx%v+%v+%v}
	{wm state .w iconic; wm geometry .w %vx%v; wm state .w normal}
    }
    commands winfo {frame .w -width 20 -height 20; pack .w} {
	{winfo containing %v %v} {winfo containing -displayof .w %v 5}
	{winfo pixels .w %v} {winfo fpixels .w %v} {winfo pixels .w %vc}
	{winfo pixels .w %vi} {winfo fpixels .w %vp} {winfo atomname %v}
	{winfo pathname %v} {winfo rgb .w #%v} {winfo vrootwidth .w} {zq scaling %v; winfo pixels .w 1i; zq scaling 1.0}
	{zq scaling -displayof .w %v; update; zq scaling 1.0}
    }
    commands event {frame .w -width 20 -height 20; pack .w; update; bind .w <Motion> {list %x %y}} {
	{event generate .w <Motion> -x %v -y %v -when now}
	{event generate .w <Motion> -rootx %v -rooty %v}
	{event generate .w <Configure> -width %v -height %v -x %v -y %v -borderwidth %v}
	{event generate .w <ButtonPress-1> -x %v -y 0 -count %v -time %v}
	{event generate .w <MouseWheel> -delta %v} {event generate .w <Expose> -width %v -height %v -count %v}
	{event generate .w <KeyPress-a> -keycode %v} {event generate .w <ButtonPress> -button %v}
	{event generate .w <Motion> -warp 1 -x %v -y %v}
    }
    commands text [dict get $classic text] {
	{.w index "1.0 + %v chars"} {.w index "end - %v lines"} {.w index %v.%v}
	{.w index "1.0 + %v display lines"} {.w index "25.0 - %v display lines"}
	{.w index "1.0 + %v indices"} {.w index "3.2 - %v display chars"} {.w index @%v,%v}
	{.w index "@%v,5 linestart"} {.w see %v.0} {.w see "1.0 + %v display indices"}
	{.w mark set insert "5.0 + %v lines"; .w yview insert} {.w bbox %v.%v}
	{.w dlineinfo "1.0 + %v lines"} {.w count -displaylines 1.0 %v.0}
	{.w count -xpixels 1.0 "1.0 + %v chars"} {.w count -ypixels 1.0 %v.0}
	{.w yview %v} {.w yview -pickplace %v.0} {.w yview moveto %v} {.w xview moveto %v}
	{.w yview scroll %v units} {.w yview scroll %v pixels} {.w xview scroll %v pages}
	{.w scan mark %v %v; .w scan dragto 0 0} {.w scan mark 0 0; .w scan dragto %v %v 5}
	{.w tag add t 1.0 "1.0 + %v chars"; .w tag configure t -font {Helvetica 40}}
	{.w insert "%v.%v" x} {.w delete 1.0 "1.0 + %v chars"} {.w get -displaychars 1.0 %v.%v}
	{.w search -count c x 1.0 "1.0 + %v chars"} {.w tag nextrange sel %v.0}
	{.w configure -wrap none; .w xview moveto %v} {.w configure -tabs [list 1c %v]}
	{.w edit modified 0; .w replace 1.0 %v.0 y}
    }
    commands canvas [dict get $classic canvas] {
	{.w coords r 0 0 %v %v} {.w move all %v %v} {.w scale all 0 0 %v %v}
	{.w scale all %v %v 2 2} {.w moveto r %v %v} {.w canvasx %v} {.w canvasy %v %v}
	{.w create line 0 0 %v %v 5 5 -arrow both} {.w create arc 0 0 %v %v -start %v -extent %v}
	{.w create polygon 0 0 %v 0 %v %v -smooth 1 -splinesteps %v}
	{.w create line 0 0 %v %v -width %v -dash {4 2}} {.w create text %v %v -text abc -width %v}
	{.w create oval %v %v 0 0 -outline red -width 3} {.w create rectangle 0 0 %v %v -stipple gray50}
	{.w insert r end %v} {.w create line 0 0 5 5; .w insert 3 %v {1 1}}
	{.w create text 10 10 -text abcdef; .w icursor 3 %v; .w select from 3 %v}
	{.w index r @%v,%v} {.w xview scroll %v units} {.w yview moveto %v}
	{.w scan mark 0 0; .w scan dragto %v %v} {.w scan mark %v %v; .w scan dragto 0 0 3}
	{.w find closest %v %v %v} {.w find enclosed 0 0 %v %v} {.w postscript -x %v -y 0}
	{.w postscript -width %v -height 10} {.w postscript -pagewidth %v} {.w postscript -pagex %v -pagey %v}
	{.w postscript -rotate 1 -pageheight %v} {.w rchars r 1 %v x}
	{.w configure -xscrollincrement %v; .w xview scroll 3 units}
	{.w configure -scrollregion {0 0 %v %v}; .w xview moveto 1}
	{.w configure -scrollregion {%v %v 0 0} -confine 1; .w yview moveto 0.5}
    }
    commands listbox "[dict get $classic listbox]; update" {
	{.w yview %v} {.w yview moveto %v} {.w yview scroll %v units} {.w xview scroll %v pages}
	{.w see %v} {.w activate %v} {.w selection set %v %v} {.w nearest %v} {.w index @%v,%v}
	{.w scan mark %v %v; .w scan dragto 0 0} {.w insert %v x} {.w delete %v %v}
	{.w bbox %v} {.w itemconfigure %v -background red} {.w get %v %v}
    }
    commands entry "[dict get $classic entry]; update" {
	{.w xview %v} {.w xview moveto %v} {.w xview scroll %v units} {.w icursor %v}
	{.w index @%v} {.w scan mark %v; .w scan dragto 0} {.w selection range %v %v}
	{.w insert %v x} {.w delete %v %v} {.w selection from %v; .w selection adjust %v}
	{.w bbox %v} {.w validate; .w configure -validate all -vcmd {expr 1}; .w insert %v y}
    }
    commands spinbox {spinbox .w -from 0 -to 1e30 -increment 1e24; pack .w} {
	{.w set %v; .w invoke buttonup} {.w set %v; .w invoke buttondown}
	{.w configure -from %v -to 10; .w invoke buttonup} {.w configure -format %%v.2f}
	{.w configure -format %.%vf} {.w configure -values {a b c}; .w icursor %v}
	{.w configure -from -%v -to %v -increment %v; .w invoke buttonup}
    }
    commands scale {scale .w -from 0 -to 100; pack .w} {
	{.w set %v} {.w get %v %v} {.w coords %v} {.w identify %v %v}
	{.w configure -to %v; .w set 1e25; .w get} {.w configure -resolution %v; .w set 7}
	{.w configure -from %v -to 0 -tickinterval 1} {.w configure -digits %v}
	{.w configure -bigincrement %v; event generate .w <Control-Up>}
    }
    commands scrollbar {scrollbar .w; pack .w -fill y} {
	{.w set %v %v} {.w fraction %v %v} {.w delta %v %v} {.w identify %v %v}
	{.w set 0 %v; .w activate slider} {.w configure -orient horizontal; .w fraction %v 0}
    }
    commands menu {menu .w; .w add command -label x; .w add cascade -label c; .w post 0 0} {
	{.w post %v %v} {.w post %v %v 0} {.w yposition %v} {.w activate %v} {.w index @%v}
	{.w index @%v,%v} {.w entryconfigure 0 -columnbreak 1; .w xposition %v}
	{.w insert %v command -label y} {.w delete %v %v} {zq_popup .w %v %v}
	{.w configure -tearoff 1; .w clone .w.c; .w.c post %v 5}
    }
    commands panedwindow [dict get $classic panedwindow] {
	{.w sash place 0 %v %v} {.w sash mark 0 %v %v; .w sash dragto 0 0 0}
	{.w proxy place %v %v} {.w identify %v %v} {.w paneconfigure .w.a -minsize %v; .w sash place 0 5 5}
	{.w configure -sashwidth %v -sashpad %v; .w sash coord 0}
    }
    commands photo {image create photo P -width 10 -height 10; P put red; label .w -image P; pack .w} {
	{P configure -width %v} {P configure -height %v} {P put red -to 0 0 %v %v}
	{P put red -to %v %v} {image create photo Q; Q copy P -zoom %v %v}
	{image create photo Q; Q copy P -subsample %v} {image create photo Q; Q copy P -from %v %v}
	{image create photo Q; Q copy P -to %v %v} {image create photo Q; Q copy P -to 1 1 %v %v}
	{P get %v %v} {P blank; P configure -gamma %v} {P data -from 0 0 %v %v}
	{P transparency set %v %v 1} {P transparency get %v 0} {P redither; P configure -palette %v}
	{P put {{red blue}} -to %v 0} {P data -format png -from %v 0}
	{image create photo Q -format ppm -data "P6 %v %v 255\n"}
	{image create photo Q -format ppm -data "P6 2 2 %v\n"} {P expand %v %v}
	{image create photo Q -data [P data -format png] -format "png -index %v"}
    }
    commands fonts {label .w -text x; pack .w} {
	{.w configure -font [list Helvetica %v]} {font actual [list Serif %v]}
	{font create F -size %v; font measure F x; font metrics F; font delete F}
	{font measure {Helvetica %v} [string repeat x 100]}
	{font metrics [list Helvetica %v] -linespace} {.w configure -font "Times %v bold italic"}
    }
    commands geometry {frame .w; frame .w.a -width 20 -height 20; frame .w.b; pack .w} {
	{pack .w.a -in .w -padx %v -pady %v -ipadx %v -ipady %v}
	{pack .w.a -in .w -padx [list 1 %v]} {grid .w.a -in .w -row %v -column 0}
	{grid .w.a -in .w -columnspan %v} {grid columnconfigure .w 0 -minsize %v -weight %v -pad %v}
	{grid .w.a -in .w; grid columnconfigure .w 0 -uniform a -weight %v; grid .w.b -in .w -column 1; grid columnconfigure .w 1 -uniform a -weight 1}
	{grid .w.a -in .w; grid bbox .w %v %v} {grid .w.a -in .w; grid location .w %v %v}
	{grid .w.a -in .w -padx [list %v 2] -ipadx %v} {place .w.a -in .w -x %v -y %v -relx %v}
	{place .w.a -in .w -width %v -height %v -relwidth %v} {place .w.a -in .w -relx 1 -x %v}
	{grid propagate .w 0; .w configure -width %v -height %v}
	{grid .w.a -in .w; grid anchor .w se; grid columnconfigure .w 0 -minsize %v; grid location .w 5 5}
    }
    commands themed {zqs::notebook .w; .w add [zqs::frame .w.a] -text a; zqs::treeview .t -columns a;
	    .t insert {} end -id x; zqs::panedwindow .p; .p add [zqs::frame .p.a]; .p add [zqs::frame .p.b];
	    zqs::scale .s; zqs::progressbar .g; zqs::entry .e; .e insert 0 hello; pack .w .t .p .s .g .e} {
	{.w identify %v %v} {.w index @%v,%v} {.w select %v} {.t identify row %v} {.t identify %v %v}
	{.t see x; .t yview scroll %v units} {.t xview moveto %v} {.t column a -width %v}
	{.t bbox x %v} {.t insert {} %v -id y} {.t move x {} %v} {.p sashpos 0 %v}
	{.p pane 0 -weight %v; update; .p sashpos 0 5} {.s set %v} {.s get %v %v} {.s coords %v}
	{.g configure -maximum %v; .g step %v} {.g start %v; update; .g stop} {.e xview %v}
	{.e index @%v} {.e icursor %v} {.e selection range %v %v} {.e bbox %v}
	{.e xview scroll %v units} {.e insert %v z}
    }
}

# Numbers given as arguments rather than options: views scrolled and
# dragged with far counts and gains, positions asked of every widget that
# answers one, image regions, zooms and subsamplings, wheel deltas through
# the class bindings, element borders and spinbox steps at the double's
# end. The values add the double's end, where a later sum or product of
# two finite values leaves the finite range, and halves and square roots
# of the int's end, where a sum or product of two leaves the int.
proc ::sweep::allArguments {} {
    set classic $::sweep::classic
    set values [concat $::sweep::values {1e308 -1e308 1.7976931348623157e308 1073741824
	-1073741825 46341 65536}]
    commands "args canvas" [dict get $classic canvas] {
	{.w scan mark 0 0; .w scan dragto 5 5 %v} {.w scan mark 0 0; .w scan dragto %v 0 %v}
	{.w scan mark %v %v; .w scan dragto -5 -5 %v} {.w xview scroll %v pages}
	{.w yview scroll %v units} {.w yview scroll %v pages}
	{.w configure -yscrollincrement 7; .w yview scroll %v units} {.w canvasx 5 %v}
	{.w canvasx %v 0.5} {.w canvasy -%v 7} {.w move r %v 0; .w move r %v 0}
	{.w move r 0 %v; .w move r 0 -%v; .w move r 0 %v}
	{.w scale r 0 0 %v 1; .w scale r 0 0 %v 1} {.w scale r 0 0 1e-300 1e-300; .w scale r 0 0 %v %v}
	{.w scale r 1 1 %v %v; .w scale r 2 2 %v %v} {.w moveto r %v {}} {.w moveto r {} %v}
	{.w coords r %v 0 5 5; .w move r %v 0} {.w rotate r 0 0 %v} {.w rotate r %v %v 45}
	{.w create window 5 5 -window [frame .w.f]; .w move all %v %v}
	{.w create text 5 5 -text ab; .w move all %v 0; .w scale all 0 0 %v %v}
	{.w create text 5 5 -text abcdef; .w select from 2 %v; .w select to 2 @%v,0}
	{.w imove r 0 %v %v} {.w create line 0 0 9 9 1 1; .w imove 3 1 %v %v}
	{.w configure -scrollregion {0 0 100 100}; .w xview moveto %v; .w xview scroll 1 units}
	{.w configure -confine 0; .w xview moveto %v; .w yview moveto -%v}
    } $values
    commands "args listbox" "[dict get $classic listbox]; update" {
	{.w xview scroll %v units} {.w yview scroll %v pages} {.w xview %v} {.w xview moveto %v}
	{.w scan mark 0 0; .w scan dragto %v 0} {.w scan mark 0 0; .w scan dragto 0 %v}
	{.w scan mark %v %v; .w scan dragto -%v -%v} {.w see %v; .w yview} {.w index @%v,0}
	{.w nearest -%v} {.w yview %v; .w see 3}
    } $values
    commands "args entry" "[dict get $classic entry]; update" {
	{.w scan mark 0; .w scan dragto %v} {.w scan mark %v; .w scan dragto -%v}
	{.w xview scroll %v pages} {.w xview scroll -%v units} {.w index @-%v}
	{.w selection from 0; .w selection to @%v}
    } $values
    commands "args spinbox" "[dict get $classic spinbox]; .w set 12345678901234567890; update" {
	{.w index @%v} {.w scan mark 0; .w scan dragto %v} {.w scan mark %v; .w scan dragto 0}
	{.w xview scroll %v units} {.w xview scroll %v pages} {.w xview %v} {.w xview moveto %v}
	{.w identify %v %v} {.w icursor %v} {.w selection range %v %v} {.w bbox %v}
	{.w selection element buttonup; .w invoke buttonup; .w set %v; .w invoke buttondown}
    } $values
    commands "args spinbox steps" {spinbox .w; pack .w} {
	{.w configure -from -1.7976931348623157e308 -to 1.7976931348623157e308 -increment %v; .w set 1.7976931348623157e308; .w invoke buttonup; .w invoke buttondown}
	{.w configure -from -%v -to %v -increment 1e308; .w set 1e308; .w invoke buttonup}
	{.w configure -from 0 -to %v -increment %v -wrap 1; .w set %v; .w invoke buttonup; .w invoke buttonup}
	{.w configure -from %v -to 1.7976931348623157e308 -increment 1.7976931348623157e308 -wrap 1; .w invoke buttonup; .w invoke buttondown}
	{.w configure -from 0 -to 1e300 -increment %v -format %.0f; .w invoke buttonup}
	{.w configure -from -1e308 -to 1e308 -increment %v -wrap 1; .w set -1e308; .w invoke buttondown}
    } $values
    commands "args zqs spinbox" {zqs::spinbox .w; pack .w; update} {
	{.w configure -from -1.7976931348623157e308 -to 1.7976931348623157e308 -increment %v; .w set 1.7976931348623157e308; event generate .w <<Increment>>; event generate .w <<Decrement>>}
	{.w configure -from 0 -to %v -increment %v -wrap 1; .w set %v; event generate .w <<Increment>>}
	{.w configure -from -%v -to %v -increment 1e308 -wrap 1; .w set -1e308; event generate .w <<Decrement>>}
	{.w configure -from 0 -to 1e300 -increment %v -format %.0f; event generate .w <<Increment>>}
	{.w index @%v} {.w identify %v %v} {.w xview scroll %v units} {.w xview %v}
    } $values
    commands "args text" "[dict get $classic text]; update" {
	{.w count -chars 1.0 "1.0 + %v chars"} {.w count -lines 1.0 "1.0 + %v lines"}
	{.w count -indices -displayindices 1.0 "end - %v indices"}
	{.w count -displaychars -displaylines 1.0 "1.0 + %v display lines"}
	{.w count -update -ypixels 1.0 "10.0 + %v display lines"}
	{.w index "1.0 + %v lines"} {.w index "end + %v chars"} {.w index "1.0 + %v display chars"}
	{.w index "end - %v display indices"} {.w index "1.0 + %v any chars"}
	{.w index "5.0 + %v display lines - %v display lines"} {.w index "1.%v + %v chars"}
	{.w index "@0,%v"} {.w index "@%v,0 lineend"} {.w index "end - %v lines linestart"}
	{.w scan mark 0 0; .w scan dragto 5 5 %v} {.w scan mark 0 0; .w scan dragto %v 0 %v}
	{.w xview scroll %v units} {.w xview scroll %v pixels} {.w yview scroll %v pages}
	{.w configure -wrap none; .w xview scroll %v pixels} {.w configure -wrap none; .w xview scroll %v pages}
	{.w yview scroll %vc pixels} {.w yview scroll -%vi pixels} {.w see "1.0 + %v lines"}
	{.w see "end - %v display lines"} {.w mark set m "1.0 + %v indices"; .w yview -pickplace m}
	{.w yview %v; .w see end} {.w dlineinfo @%v,%v} {.w bbox "end - %v chars"}
    } $values
    commands "args treeview" {zqs::treeview .w -columns {a b};
	    foreach i {1 2 3 4 5 6 7 8 9} {.w insert {} end -id i$i -text i$i -values {x y}};
	    .w insert i1 end -id c1; pack .w; update} {
	{.w identify region %v %v} {.w identify item %v 5} {.w identify column %v 5}
	{.w identify element 5 %v} {.w identify %v %v} {.w xview scroll %v units}
	{.w yview scroll %v units} {.w yview scroll %v pages} {.w xview %v} {.w yview %v}
	{.w xview moveto %v} {.w yview moveto %v} {.w see c1; .w yview scroll %v units}
	{.w column a -width %v; .w xview scroll %v pages} {.w column #0 -width %v -minwidth %v; .w xview moveto 1}
	{.w column a -width %v; .w column b -width %v; .w identify column 5 5; .w bbox i2 b}
	{.w move i9 {} %v} {.w insert {} %v -id n} {.w index i%v} {.w detach i3; .w move i3 {} %v}
    } $values
    commands "args photo" {image create photo P -width 10 -height 10; P put red;
	    P write /tmp/zq-sweep-[pid].ppm -format ppm; label .w -image P; pack .w} {
	{P put red -to %v 0} {P put red -to 0 %v} {P put red -to 0 0 %v 1} {P put red -to %v %v 1 1}
	{P put {{red blue} {green white}} -to %v %v} {P put red -to -%v 0 %v 2}
	{image create photo Q; Q copy P -from %v 0} {image create photo Q; Q copy P -from 0 0 %v %v}
	{image create photo Q; Q copy P -to %v 0 -shrink} {image create photo Q; Q copy P -to 0 0 %v 3 -shrink}
	{image create photo Q; Q copy P -zoom %v} {image create photo Q; Q copy P -zoom 2 %v}
	{image create photo Q; Q copy P -subsample %v %v} {image create photo Q; Q copy P -subsample -%v 1}
	{image create photo Q; Q copy P -zoom %v -subsample %v} {image create photo Q; Q copy P -to 5 5 -zoom %v}
	{image create photo Q; Q copy P -from 1 1 2 2 -to 0 0 %v %v -subsample 3}
	{image create photo Q; Q copy P -to %v %v -compositingrule set}
	{P read /tmp/zq-sweep-[pid].ppm -from %v %v} {P read /tmp/zq-sweep-[pid].ppm -to %v %v}
	{P read /tmp/zq-sweep-[pid].ppm -from 0 0 %v %v -shrink} {P read /tmp/zq-sweep-[pid].ppm -to %v 0 -shrink}
	{P data -from %v %v} {P data -from 0 0 %v 2} {P data -from 0 0 %v %v -format ppm}
	{P data -from -%v 0 %v 3 -format png} {P write /tmp/zq-sweep-[pid]-w.ppm -format ppm -from 0 0 %v %v}
	{P put red -to 0 0 %v %v; P redither} {P redither; P get %v %v} {P get 0 0 -withalpha; P get %v 0}
	{P transparency set %v %v 1} {P transparency get 0 %v} {P transparency set 0 0 1; P transparency get %v %v -alpha}
	{P transparency set %v 0 1 -alpha} {P transparency set 0 0 %v -alpha}
	{image create photo Q -width 3 -height 3; Q copy P -zoom %v; Q redither}
    } $values
    commands "args fonts" {label .w -text x; pack .w} {
	{font measure [list Helvetica %v] -displayof . [string repeat x 50]}
	{font metrics [list Helvetica %v bold] -ascent} {font metrics [list Courier %v] -fixed}
	{font create F -size %v -weight bold -slant italic; font measure F abc; font metrics F -linespace}
	{font create F -size %v -underline 1 -overstrike 1; label .w2 -font F -text under; pack .w2; update}
	{text .t -font [list Helvetica %v]; .t insert end abc; pack .t; update; .t bbox 1.1}
	{canvas .c; .c create text 5 5 -text abc -font [list Helvetica %v] -angle 30; pack .c; update; .c bbox all}
	{entry .e -font [list Helvetica %v]; .e insert 0 abc; pack .e; update; .e index @5}
    } $values
    commands "args place" {frame .w -width 100 -height 100; frame .w.a; pack .w; update} {
	{place .w.a -relx %v -x 5} {place .w.a -rely %v -y 5} {place .w.a -relwidth %v -width 5}
	{place .w.a -relheight %v -height -5} {place .w.a -x %v -relx 0.5 -anchor se}
	{place .w.a -relx 1 -relwidth 1 -width %v -x %v} {place .w.a -relx %v -relwidth %v -anchor center}
	{place .w.a -x %v -y %v -width %v -height %v -bordermode outside}
	{.w configure -borderwidth 5; place .w.a -relwidth %v -bordermode inside}
    } $values
    commands "args wm" {toplevel .w; frame .w.f -width 50 -height 50; pack .w.f; update} {
	{wm geometry .w =%vx%v} {wm geometry .w %vx10+%v+%v} {wm aspect .w %v %v %v %v}
	{wm minsize .w %v 1; wm geometry .w 10x10; update} {wm maxsize .w 1 %v; wm geometry .w 10x10; update}
	{wm grid .w %v %v %v %v; update} {wm positionfrom .w program; wm geometry .w -%v-%v; update}
	{wm geometry .w 20x20+%v-%v; update; wm geometry .w}
    } $values
    commands "args winfo" {frame .w -width 20 -height 20; pack .w; update} {
	{winfo containing 0 %v} {winfo containing -displayof . %v %v} {winfo containing %v -%v}
    } $values
    commands "args event" {frame .w -width 20 -height 20; pack .w; update;
	    bind .w <Button> {list %x %y %X %Y %D %w %h}} {
	{event generate .w <ButtonPress-1> -rootx %v -rooty %v}
	{event generate .w <Configure> -width %v -height -%v} {event generate .w <ButtonPress-1> -x -%v -y %v}
	{event generate .w <MouseWheel> -delta %v -x %v} {event generate .w <TouchpadScroll> -delta %v}
    } $values
    # The wheel and the touchpad reach each scrolling class binding with a
    # far delta.
    set wheel {}
    foreach event {<MouseWheel> <Shift-MouseWheel> <TouchpadScroll> <Shift-TouchpadScroll>} {
	lappend wheel "event generate .w $event -delta %v -x 5 -y 5" \
	    "event generate .w $event -delta -%v -x 5 -y 5"
    }
    foreach {class create} [list {*}[dict filter $classic key text listbox canvas entry spinbox scale scrollbar] \
	    zqs::treeview [dict get $::sweep::themed treeview] zqs::entry [dict get $::sweep::themed entry] \
	    zqs::scale [dict get $::sweep::themed scale] zqs::scrollbar [dict get $::sweep::themed scrollbar] \
	    zqs::spinbox [dict get $::sweep::themed spinbox] zqs::notebook [dict get $::sweep::themed notebook]] {
	commands "args wheel $class" "$create; pack .w; update" $wheel $values
    }
    # A press, then a drag to a far point with the button held: the class
    # bindings' selection drags and automatic scrolling.
    set drag {
	{event generate .w <ButtonPress-1> -x 5 -y 5; event generate .w <B1-Motion> -x %v -y %v -state 256; update; event generate .w <ButtonRelease-1> -x 5 -y 5}
	{event generate .w <ButtonPress-1> -x 5 -y 5; event generate .w <B1-Motion> -x -%v -y 3 -state 256; after 60; update; event generate .w <B1-Leave> -x -%v -y 3 -state 256; after 60; update; event generate .w <ButtonRelease-1>}
	{event generate .w <ButtonPress-1> -x 5 -y 5; event generate .w <ButtonRelease-1> -x 5 -y 5; event generate .w <ButtonPress-1> -x 5 -y 5; event generate .w <B1-Motion> -x 3 -y %v -state 256; update}
	{event generate .w <ButtonPress-2> -x 5 -y 5; event generate .w <B2-Motion> -x %v -y %v -state 512; update}
    }
    foreach {class create} [concat $classic {*}[lmap {k v} $::sweep::themed {list zqs::$k $v}]] {
	commands "args drag $class" "$create; pack .w; update" $drag $values
    }
    commands "args bitmap" {label .w; pack .w} {
	{image create bitmap B -data "#define b_width %v\n#define b_height 1\nstatic char b_bits\[\] = {\n0x01};\n"; .w configure -image B; update}
	{image create bitmap B -data "#define b_width 8\n#define b_height %v\nstatic char b_bits\[\] = {\n0x01};\n"; .w configure -image B; update}
	{image create bitmap B -data "#define b_width %v\n#define b_height %v\n#define b_x_hot %v\nstatic char b_bits\[\] = {\n0x01};\n"; .w configure -image B; update}
	{image create photo Q -format ppm -data "P5 %v 1 255\n\x01"} {image create photo Q -format ppm -data "P6 1 %v 65535\n\x01"}
	{image create photo Q -data "#define q_width %v\n#define q_height 2\nstatic char q_bits\[\] = {\n0x01};\n"}
	{.w configure -bitmap gray50 -width %v -height 5; update}
    } $values
    commands "args grid" {frame .w; frame .w.a -width 20 -height 20; frame .w.b; pack .w} {
	{grid .w.a -in .w -row 2147483646 -rowspan %v} {grid .w.a -in .w -column %v -columnspan 3}
	{grid rowconfigure .w %v -weight 1; grid .w.a -in .w; update; grid size .w}
	{grid columnconfigure .w {0 %v} -minsize 5; update} {grid .w.a -in .w; grid slaves .w -row %v}
	{grid .w.a -in .w -row 5; grid rowconfigure .w 5 -weight %v -minsize %v; update; grid bbox .w 0 0 %v %v}
    } $values
    commands "args misc" {zqs::progressbar .w; entry .e; pack .w .e; update} {
	{.w configure -maximum 1e-300 -value %v; update} {.w configure -maximum %v -value 1e-300; update}
	{.w configure -mode indeterminate -maximum 1e-300; .w step %v; update}
	{zq caret .e -x %v -y %v -height %v; zq caret .e} {option add *Foo.bar x %v}
	{focus -force .e; zq caret .e -x %v; event generate .e <KeyPress-a>; update}
	{winfo pixels .w "%v m"} {winfo fpixels .w "-%v c"} {winfo rgb .w "rgb:%v/0/0"}
	{.e configure -width %v -font {Courier 1}; update} {.e insert 0 abc; .e selection range 0 end; .e configure -exportselection 1; selection get -selection PRIMARY -type STRING}
    } $values
    commands "args scrollbar" {scrollbar .w; zqs::scrollbar .z; pack .w .z -fill y; update} {
	{.z set %v %v} {.z set 0 %v; update} {.z fraction %v %v} {.z delta %v %v} {.z identify %v %v}
	{.z configure -orient horizontal; .z delta %v 0; .z fraction 0 %v}
	{.w configure -orient horizontal; .w delta 0 %v; .w identify %v 5}
    } $values
    commands "args scale" {scale .w -from 0 -to 100 -orient horizontal; zqs::scale .z; pack .w .z; update} {
	{.w coords %v} {.w get %v 0} {.w identify %v 5} {.w configure -from %v -to -%v; .w coords; .w get 5 5}
	{.z coords %v} {.z get %v 0} {.z identify %v %v} {.z configure -from %v -to -%v; .z coords; .z get 5 5}
	{.z configure -from 0 -to 1e308; .z set %v; .z coords}
    } $values
    commands "args style" {image create photo P -width 10 -height 10; P put red;
	    zqs::button .w -text b; pack .w; update} {
	{set e E[incr ::sweep::elements]; zqs::style element create $e image P -border %v; zqs::style layout Big.TButton [list $e -sticky nswe -children {Button.label}]; .w configure -style Big.TButton; update}
	{set e E[incr ::sweep::elements]; zqs::style element create $e image P -padding [list %v %v %v %v]; zqs::style layout Big.TButton [list $e -children {Button.label}]; .w configure -style Big.TButton; update; .w identify 5 5}
	{set e E[incr ::sweep::elements]; zqs::style element create $e image P -width %v -height %v -border 2; zqs::style layout Big.TButton [list $e -sticky nswe]; .w configure -style Big.TButton; update}
	{zqs::style configure Big.TButton -padding [list %v %v %v %v] -borderwidth %v; .w configure -style Big.TButton; update}
	{zqs::style configure Big.TButton -padding [list 5 %v]; zqs::style map Big.TButton -padding [list active [list %v]]; .w configure -style Big.TButton; .w state active; update}
    } $values
    commands "args bitmap style" {image create bitmap B -data "#define b_width 3\n#define b_height 5\nstatic char b_bits\[\] = { 0x05, 0x02, 0x07, 0x01, 0x06 };\n" -maskdata "#define m_width 3\n#define m_height 5\nstatic char m_bits\[\] = { 0x07, 0x03, 0x06, 0x07, 0x05 };\n" -background blue;
	    zqs::button .w -text b; pack .w; update} {
	{set e E[incr ::sweep::elements]; zqs::style element create $e image B -border %v; zqs::style layout Big.TButton [list $e -sticky nswe -children {Button.label}]; .w configure -style Big.TButton; update}
	{set e E[incr ::sweep::elements]; zqs::style element create $e image B -width %v -height %v -border 1; zqs::style layout Big.TButton [list $e -sticky nswe]; .w configure -style Big.TButton; update}
	{set e E[incr ::sweep::elements]; zqs::style element create $e image B -padding [list %v %v %v %v] -border {1 2}; zqs::style layout Big.TButton [list $e -children {Button.label}]; .w configure -style Big.TButton; B configure -background {}; update}
    } $values
    # Far numbers in what the SVG reader draws (sizes, view boxes, shapes,
    # strokes, dashes, transforms, gradients, units) and in the format
    # options of the SVG, GIF and PNG readers.
    set svg {<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">}
    commands "args image formats" {label .w; pack .w; image create photo Q -width 3 -height 3;
	    Q put red -to 0 0 3 3; set ::sweep::gif [Q data -format gif]; set ::sweep::png [Q data -format png]} [list \
	{image create photo P -format svg -data {<svg xmlns="http://www.w3.org/2000/svg" width="%v" height="%vpt"><rect width="5" height="5"/></svg>}; .w configure -image P; update} \
	{image create photo P -format svg -data {<svg xmlns="http://www.w3.org/2000/svg" width="10em" height="%vin" viewBox="%v 0 %v %v" font-size="%v"><rect width="5" height="5" rx="%v"/></svg>}; .w configure -image P; update} \
	"image create photo P -format svg -data {$svg<rect x=\"%v\" y=\"%v\" width=\"%v\" height=\"%v\" opacity=\"%v\"/></svg>}" \
	"image create photo P -format svg -data {$svg<path d=\"M0 0 L%v %v L5 5z C%v 0 0 %v 5 5 A%v %v %v 1 1 5 5\" stroke=\"red\" stroke-width=\"%v\" stroke-miterlimit=\"%v\"/></svg>}" \
	"image create photo P -format svg -data {$svg<circle cx=\"5\" cy=\"5\" r=\"%v\" stroke=\"red\" stroke-dasharray=\"%v 1\" stroke-dashoffset=\"%v\" stroke-width=\"2\"/></svg>}" \
	"image create photo P -format svg -data {$svg<g transform=\"matrix(%v 0 0 %v 1 1) rotate(%v) scale(%v) translate(%v 1)\"><rect width=\"5\" height=\"5\"/></g></svg>}" \
	"image create photo P -format svg -data {$svg<defs><radialGradient id=\"g\" r=\"%v\" fx=\"%v\" gradientUnits=\"userSpaceOnUse\"><stop offset=\"%v\" stop-color=\"red\"/></radialGradient></defs><rect width=\"10\" height=\"10\" fill=\"url(#g)\"/></svg>}" \
	"image create photo P -format {svg -scale %v} -data {$svg<rect width=\"5\" height=\"5\"/></svg>}" \
	"image create photo P -format {svg -dpi %v} -data {$svg<rect width=\"5\" height=\"5\"/></svg>}" \
	"image create photo P -format {svg -scaletowidth %v} -data {$svg<rect width=\"5\" height=\"5\"/></svg>}" \
	"image create photo P -format {svg -scaletoheight %v} -data {$svg<rect width=\"5\" height=\"5\"/></svg>}" \
	{image create photo P -data $::sweep::gif -format {gif -index %v}} \
	{image create photo P -data $::sweep::png -format {png -alpha %v}}] $values
    commands "args dashes" {canvas .w -width 120 -height 90 -xscrollincrement 1 -yscrollincrement 1; pack .w; update} {
	{.w create line -%v 5 %v 5 -width 5 -dash {6 4}; .w xview scroll 7 units}
	{.w create line 0 -%v 0 %v 40 %v -%v 40 -width 9 -dash {3 2 1} -capstyle projecting -joinstyle miter}
	{.w create line 0 0 %v 0 %v 30 -3 30 -dash - -dashoffset %v -width 3}
	{.w create line -5 7 900 7 -dash {5 5} -width %v; .w xview scroll %v units}
	{.w create rectangle -%v -5 %v 50 -dash {4 4} -width 7 -dashoffset 3}
	{.w create polygon -%v 10 %v 10 0 %v -fill {} -outline black -dash {2 3} -width 4}
	{.w create line -%v 5 %v 5 %v 9 -smooth 1 -dash {6 4} -width 3 -arrow both}
	{.w create polygon -%v 10 %v 10 %v 60 -%v 60 -smooth 1 -fill {} -outline black -dash {5 3} -width 2}
	{.w create oval -%v -%v %v 50 -dash {4 4} -width 5; .w yview scroll 3 units}
	{.w create oval -%v -10 %v 60 -dash . -width 2 -dashoffset %v}
	{.w create arc -%v -%v %v 40 -dash {3 2 1} -width %v -start 30 -extent 250 -style arc}
	{.w create arc -%v -%v %v 40 -dash {7 3} -width 3 -start %v -extent -200 -style chord}
	{.w create oval -50000 -%v 50000 40 -dash {6 2} -width 3; .w xview scroll %v units}
	{.w create oval -%v -%v %v 50 -fill red -width 3 -stipple gray50; .w yview scroll 2 units}
	{.w create arc -%v -%v %v 40 -width 2 -start 10 -extent 300 -style arc -activewidth %v}
	{.w create polygon -%v -%v %v -%v 0 %v -fill red -outline black -width 5 -joinstyle miter}
	{.w create polygon -%v 10 %v 10 %v 60 -%v 60 -smooth 1 -fill red -outline black -width %v}
	{.w create arc -%v -%v %v 40 -fill red -style pieslice -start 20 -extent 300}
	{.w create arc -%v -%v %v 40 -fill blue -style chord -start %v -extent 200 -width 1}
    } $values
}

proc ::sweep::main {argv} {
    set logFile sweep.log
    foreach {option value} $argv {
	switch -- $option {
	    -log {set logFile $value}
	    -start {set ::sweep::start $value}
	    -only {set ::sweep::only $value}
	    default {error "usage: nelm sweep.tcl -log FILE ?-start N? ?-only GLOB?"}
	}
    }
    set ::sweep::log [open $logFile [expr {$::sweep::start > 0 ? "a" : "w"}]]
    interp bgerror {} {apply {args {}}}
    wm geometry . +0+0
    allOptions
    allCommands
    allArguments
    cleanup
    puts $::sweep::log "end $::sweep::count"
    close $::sweep::log
}

::sweep::main $argv
exit 0
