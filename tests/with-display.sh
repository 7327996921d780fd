#!/bin/sh
# Runs a command with DISPLAY set to a test display of its own, started
# for the run and stopped after it (see xdisplay.sh for its screens).
#   with-display.sh COMMAND [ARG...]
set -eu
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
"$@"
