#!/bin/sh
# Geometry manager benchmark on a private Xvfb: one full layout of a 100x100
# grid and of a pack of 10,000 windows, and the growth from 1,000 to 10,000
# windows.
#   bench/geometry.sh BUILD_DIR
set -eu
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$numfile"' EXIT
i=0
while [ ! -s "$numfile" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
done
DISPLAY=:$(cat "$numfile") "$dir/bin/nelm" "$here/geometry.tcl" "$dir/tests/libzqtest.so"
