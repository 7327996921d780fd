#!/bin/sh
# Runs one test file with nelm on the test display.
#   run-test.sh STATEFILE NELM FILE.test
set -eu
state=$1
nelm=$2
file=$3
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$state")
export DISPLAY
if [ "${ZQ_SANITIZE:-0}" = 1 ]; then
    # Leak reports of the X and font libraries are not ours.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
exec "$nelm" "$(dirname "$0")/driver.tcl" "$file"
