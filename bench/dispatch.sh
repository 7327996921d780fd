#!/bin/sh
# Event dispatch and window-record benchmark on a private Xvfb: events per
# second from the server to a C handler for bursts of Expose and
# ClientMessage events, and memory per window record for many children.
#   bench/dispatch.sh BUILD_DIR [BURST] [WINDOWS]
set -eu
dir=$(cd "$1" && pwd)
burst=${2:-20000}
windows=${3:-10000}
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
DISPLAY=:$(cat "$numfile") "$dir/bin/nelm" "$here/dispatch.tcl" \
    "$dir/tests/libzqtest.so" "$burst" "$windows"
