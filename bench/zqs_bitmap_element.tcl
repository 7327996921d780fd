# zqs_bitmap_element.tcl --
#
#	Times redraws of a themed frame whose layout is one image element made
#	from a 2x8 bitmap image, tiled over the whole frame, against the same
#	frame with a 2x8 photo of the same pixels, X server time included (each
#	redraw ends with a round trip). Prints the medians. Run:
#	tests/with-display.sh build/bin/nelm bench/zqs_bitmap_element.tcl [RUNS] [SIZE]

set runs [expr {$argc > 0 ? [lindex $argv 0] : 11}]
set size [expr {$argc > 1 ? [lindex $argv 1] : 2000}]

source [file join [file dirname [info script]] timing.tcl]

image create bitmap stripe -foreground #202080 -background #e0e0f0 -data {
    #define s_width 2
    #define s_height 8
    static unsigned char s_bits[] = { 0x01, 0x02, 0x01, 0x02, 0x03, 0x00, 0x01, 0x02 };
}
image create photo stripePhoto
stripePhoto put [lmap row {1 2 1 2 3 0 1 2} {
    lmap bit {1 2} {expr {$row & $bit ? "#202080" : "#e0e0f0"}}
}]
zqs::style element create Stripe.fill image stripe
zqs::style element create StripePhoto.fill image stripePhoto
zqs::style layout Stripe.TFrame {Stripe.fill -sticky nswe}
zqs::style layout StripePhoto.TFrame {StripePhoto.fill -sticky nswe}
wm geometry . +0+0
zqs::frame .f -width $size -height $size
pack .f
update
foreach kind {bitmap photo} style {Stripe.TFrame StripePhoto.TFrame} {
    .f configure -style $style
    update
    set times [themedRedrawTimes .f $runs]
    puts [format "%s element %dx%d: redraw %.2f ms (median of %d)" $kind $size $size \
	[median $times] $runs]
}
exit 0
