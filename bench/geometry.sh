#!/bin/sh
# Geometry manager benchmark on a private test display: one full layout of a 100x100
# grid and of a pack of 10,000 windows, and the growth from 1,000 to 10,000
# windows.
#   bench/geometry.sh BUILD_DIR
set -eu
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
"$here/../tests/with-display.sh" "$dir/bin/nelm" "$here/geometry.tcl" "$dir/tests/libzqtest.so"
