#!/bin/sh
# Resource benchmarks on a private test display: cached colour and GC lookups on
# the hot path (a Zq_GetColor or Zq_GetGC of a value already held, with its
# free, per second) and filling 10,000 3-D rectangles into a pixmap.
# The timing loops live in the test extension, so C calls are timed alone.
#   bench/resources.sh BUILD_DIR [LOOKUPS]
set -eu
dir=$(cd "$1" && pwd)
lookups=${2:-2000000}
root=$(cd "$(dirname "$0")/.." && pwd)
script=$(mktemp --suffix=.tcl)
trap 'rm -f "$script"' EXIT
cat > "$script" <<EOF
load $dir/tests/libzqtest.so Zqtest
proc best {what count} {
    set best 1e9
    for {set i 0} {\$i < 5} {incr i} {
	set t [zqtest::bench \$what . \$count]
	if {\$t < \$best} {set best \$t}
    }
    return \$best
}
set t [best colors $lookups]
puts [format "Zq_GetColor (cached): %.1f million lookups/s" [expr {$lookups / \$t / 1e6}]]
set t [best gcs $lookups]
puts [format "Zq_GetGC (cached):    %.1f million lookups/s" [expr {$lookups / \$t / 1e6}]]
set t [best rects 10000]
puts [format "10,000 3-D rectangles into a pixmap: %.1f ms" [expr {\$t * 1000}]]
exit 0
EOF
"$root/tests/with-display.sh" "$dir/bin/nelm" "$script"
