#!/bin/sh
# Selection and send benchmark on a private Xvfb: send round trips per
# second between two nelm applications, and the throughput of a 10 MB
# incremental (INCR) selection transfer from nelm to xclip.
#   bench/selection.sh BUILD_DIR [SENDS] [MEGABYTES]
set -eu
dir=$(cd "$1" && pwd)
sends=${2:-2000}
megabytes=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$numfile"' EXIT
i=0
while [ ! -s "$numfile" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
DISPLAY=:$(cat "$numfile") "$dir/bin/nelm" "$here/selection.tcl" \
    "$dir/tests/libzqtest.so" "$dir/bin/nelm" "$sends" "$megabytes"
