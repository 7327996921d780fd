#!/bin/sh
# Runs one test file with nelm on a display of its own, so test files that
# change what the server holds (root properties, selections, focus) never
# meet when ctest runs them in parallel.
#   run-test.sh NELM FILE.test
set -eu
nelm=$1
file=$2
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp)
trap '"$here/xdisplay.sh" stop "$state"' EXIT
"$here/xdisplay.sh" start "$state" >/dev/null
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$state")
export DISPLAY
if [ "${ZQ_SANITIZE:-0}" = 1 ]; then
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
"$nelm" "$here/driver.tcl" "$file"
