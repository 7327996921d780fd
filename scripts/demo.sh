#!/bin/sh
# Sets everything up, builds Zq and runs the demo script with nelm.
# Without DISPLAY it starts a private Xvfb display for the run.
#   scripts/demo.sh [--screenshot FILE.png] [demo.tcl]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
shot=
if [ "${1:-}" = "--screenshot" ]; then
    shot=$(realpath -m "$2")
    shift 2
fi
demo=${1:-$root/library/demos/hello.tcl}
dir=$("$root/scripts/build.sh" | tail -1)

xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
    state=$(mktemp)
    "$root/tests/xdisplay.sh" start "$state" >/dev/null
    DISPLAY=$(sed -n 's/^DISPLAY=//p' "$state")
    export DISPLAY
    trap '"$root/tests/xdisplay.sh" stop "$state"' EXIT
fi

if [ -n "$shot" ]; then
    ZQ_DEMO_SECONDS=${ZQ_DEMO_SECONDS:-3} "$dir/bin/nelm" "$demo" &
    nelm_pid=$!
    sleep 1.5
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$shot"
    echo "screenshot: $shot"
    wait "$nelm_pid"
else
    "$dir/bin/nelm" "$demo"
fi
