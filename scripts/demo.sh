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

# The window under the root that holds the window with the id given: the
# window manager's frame, or without a window manager the wrapper that
# holds the menubar too.
top_window() {
    id=$1
    while :; do
        info=$(xwininfo -children -id "$id")
        parent=$(printf '%s\n' "$info" | sed -n 's/^ *Parent window id: \(0x[0-9a-fA-F]*\).*/\1/p')
        root=$(printf '%s\n' "$info" | sed -n 's/^ *Root window id: \(0x[0-9a-fA-F]*\).*/\1/p')
        if [ -z "$parent" ] || [ "$parent" = "$root" ]; then
            echo "$id"
            return
        fi
        id=$parent
    done
}

if [ -n "$shot" ]; then
    # The demo prints "ready ID" once its window is drawn: the shot is of
    # that window (the whole screen for a demo that does not say).
    out=$(mktemp)
    ZQ_DEMO_SECONDS=${ZQ_DEMO_SECONDS:-3} "$dir/bin/nelm" "$demo" > "$out" &
    nelm_pid=$!
    i=0
    while ! grep -q '^ready' "$out" && kill -0 "$nelm_pid" 2>/dev/null && [ $i -lt 200 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    cat "$out"
    window=$(sed -n 's/^ready \(0x[0-9a-fA-F]*\)$/\1/p' "$out")
    if [ -n "$window" ]; then
        xwd -id "$(top_window "$window")" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$shot"
    else
        xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$shot"
    fi
    echo "screenshot: $shot"
    wait "$nelm_pid"
    rm -f "$out"
else
    "$dir/bin/nelm" "$demo"
fi
