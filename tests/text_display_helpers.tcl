# text_display_helpers.tcl --
#
#	What the text display tests share: a fixed-pitch font and its
#	measures, a fresh widget whose window and text coordinates agree,
#	the pixel at a place, and the readings that compare a long unwrapped
#	line with one laid out whole.

# A fixed-pitch font whose digit width and line space the tests read back.
set font {Courier 12}
set cw [font measure $font 0]
set lh [font metrics $font -linespace]
# The text area of the fresh widget: ten digits wide, four lines high.
set W [expr {10 * $cw}]

# A widget with no border, ring or padding, so window and text coordinates agree.
proc fresh {args} {
    destroy .t
    text .t -font $::font -width 10 -height 4 -padx 0 -pady 0 -bd 0 \
	-highlightthickness 0 {*}$args
    pack .t
    update
}

# The index at the start of the display line n (counted from 0) of the view.
proc lineStart {n} {
    .t index @0,[expr {$n * $::lh + 1}]
}

proc pixelAt {x y} {
    update
    format %06x [lindex [zqtest::pixels .t [winfo id .t] $x $y 1 1] 0 0]
}

# A long unwrapped line is laid out only around the view; what scripts read
# of it must be what a peer made afresh, which lays the line out whole,
# reads at the same horizontal view: the view, the boxes and x offsets of
# the characters at the offsets given, the indices under the first line,
# and the pixels drawn. Returns "" when all agree.
proc wideReadings {w offsets} {
    set out [list [$w xview] [$w dlineinfo 1.0] [$w index end]]
    foreach b $offsets {
	lappend out [$w bbox 1.$b] [$w count -xpixels 1.0 1.$b]
    }
    for {set x 0} {$x < $::W + 12} {incr x 7} {
	lappend out [$w index @$x,3]
    }
    return $out
}
proc wideCompare {offsets} {
    set h [winfo height .t]
    set mine [wideReadings .t $offsets]
    set minePixels [zqtest::pixels .t [winfo id .t] 0 0 $::W $h]
    .t peer create .p -font [.t cget -font] -width 10 -height 4 -wrap none -padx 0 \
	-pady 0 -bd 0 -highlightthickness 0
    pack .p
    if {[.t tag ranges sel] ne ""} {
	.p tag add sel {*}[.t tag ranges sel]
    }
    .p xview moveto [lindex [.t xview] 0]
    update
    set theirs [wideReadings .p $offsets]
    set theirPixels [zqtest::pixels .p [winfo id .p] 0 0 $::W $h]
    destroy .p
    # A new peer makes .t forget the line; it lays it out whole again.
    .t configure -wrap none
    update
    if {$mine ne $theirs} {
	return [list $mine $theirs]
    }
    # Drawn alike: characters, tag backgrounds and reliefs.
    expr {$minePixels eq $theirPixels ? "" : "pixels"}
}
# The same against the widget itself made to lay the line out whole again
# (a peer creates its embedded windows only once it shows them).
proc wideCompareRelaid {offsets} {
    set h [winfo height .t]
    set mine [wideReadings .t $offsets]
    set minePixels [zqtest::pixels .t [winfo id .t] 0 0 $::W $h]
    .t configure -wrap none
    update
    set whole [wideReadings .t $offsets]
    set wholePixels [zqtest::pixels .t [winfo id .t] 0 0 $::W $h]
    if {$mine ne $whole} {
	return [list $mine $whole]
    }
    expr {$minePixels eq $wholePixels ? "" : "pixels"}
}
