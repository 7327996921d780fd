# textlong_nowrap_texts.tcl --
#
#	The texts, widgets and keys that bench/textlong_nowrap.tcl and
#	bench/textlong_nowrap_case.tcl type into: the same characters as one
#	unwrapped line and cut into lines of 80.

# One unit of each kind of text, repeated to the length asked for: ascii
# (words), shaped (an accented letter, a wide character and an emoji:
# shaped text, two fallback faces), tabs (words between tabs), rtl (Hebrew
# and Arabic words among Latin ones), elided (ascii words, a few hidden near
# the start), image (ascii words, an image near the start), window (ascii
# words, an embedded window near the start) and plain (ascii words, typed
# into without the tag).
set units [dict create \
    ascii "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    shaped "abc \u00e9 \u4e2d \U1f600 " \
    tabs "abcd\tefgh match\tijkl mnop qrst uvwx yzab cdef ghij " \
    rtl "abc \u05e9\u05dc\u05d5\u05dd def \u0645\u0631\u062d\u0628\u0627 ghi " \
    elided "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    image "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    window "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij " \
    plain "abcd efgh match ijkl mnop qrst uvwx yzab cdef ghij "]

# About $chars characters of the unit repeated.
proc repeated {unit chars} {
    string range [string repeat $unit [expr {$chars / [string length $unit] + 1}]] 0 $chars-1
}

# The same characters in lines of 80 (the newlines added).
proc shortLines {text} {
    set lines {}
    for {set i 0} {$i < [string length $text]} {incr i 80} {
	lappend lines [string range $text $i [expr {$i + 79}]]
    }
    join $lines \n
}

# An unwrapped text holding $text, with the hidden words, the image or the
# window of its kind among its first characters; further text options in args.
proc makeText {w text kind args} {
    destroy $w
    text $w -font {Courier 10} -width 80 -height 30 -wrap none {*}$args
    $w tag configure typed -foreground #0000c0
    $w tag configure hidden -elide 1
    $w insert 1.0 $text
    if {$kind eq "elided"} {
	foreach c {20 45 70} {$w tag add hidden 1.$c 1.[expr {$c + 4}]}
    } elseif {$kind eq "image"} {
	if {"dot" ni [image names]} {
	    image create photo dot -width 8 -height 8
	}
	$w image create 1.50 -image dot
    } elseif {$kind eq "window"} {
	$w window create 1.50 -create {frame %W.f -width 8 -height 8 -bg red}
    }
}

# Where to type in the long text and in the short one, by place: near the
# start, in the middle, at the end, at the start of a line.
proc typingPlaces {short chars} {
    set middleLine [expr {[$short count -lines 1.0 end] / 2}]
    dict create \
	start {1.10 1.10} \
	middle [list 1.[expr {$chars / 2}] $middleLine.40] \
	end {{1.0 lineend} {end - 1 char}} \
	linestart [list 1.0 $middleLine.0]
}

# One key: an insert, a tag added to the character typed (but in the plain
# kind), `see insert` and `update`; at a line's start, the cursor goes back
# there.
proc typeKey {w place kind} {
    $w insert insert x
    if {$kind ne "plain"} {
	$w tag add typed {insert - 1 char} insert
    }
    if {$place eq "linestart"} {
	$w mark set insert {insert linestart}
    }
    $w see insert
    update
}

# Puts the pointer over the middle of the text, where a user typing keeps
# it: each key picks the character under it again.
proc pointerOver {w} {
    event generate $w <Motion> -warp 1 -x [expr {[winfo width $w] / 2}] \
	-y [expr {[winfo height $w] / 2}]
    update
}
