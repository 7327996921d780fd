#!/bin/sh
# Event dispatch and window-record benchmark on a private test display: events per
# second from the server to a C handler for bursts of Expose and
# ClientMessage events, and memory per window record for many children.
#   bench/dispatch.sh BUILD_DIR [BURST] [WINDOWS]
set -eu
dir=$(cd "$1" && pwd)
burst=${2:-20000}
windows=${3:-10000}
here=$(cd "$(dirname "$0")" && pwd)
"$here/../tests/with-display.sh" "$dir/bin/nelm" "$here/dispatch.tcl" \
    "$dir/tests/libzqtest.so" "$burst" "$windows"
