#!/bin/sh
# Selection and send benchmark on a private test display: send round trips per
# second between two nelm applications, and the throughput of a 10 MB
# incremental (INCR) selection transfer from nelm to xclip.
#   bench/selection.sh BUILD_DIR [SENDS] [MEGABYTES]
set -eu
dir=$(cd "$1" && pwd)
sends=${2:-2000}
megabytes=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
"$here/../tests/with-display.sh" "$dir/bin/nelm" "$here/selection.tcl" \
    "$dir/tests/libzqtest.so" "$dir/bin/nelm" "$sends" "$megabytes"
