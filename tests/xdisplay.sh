#!/bin/sh
# Starts or stops the test display (waiting up to a minute for a loaded
# machine to start it): Xvfb with screen 0 at 1920x1080x24 and
# screen 1 at 800x600x8, 96 dots per inch, no window manager. The display
# name and the server's process id go into the state file.
set -eu
action=$1
state=$2

stop_display() {
    [ -f "$state" ] || return 0
    pid=$(sed -n 's/^XVFB_PID=//p' "$state")
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -f "$state"
}

case $action in
start)
    stop_display
    mkdir -p "$(dirname "$state")"
    numfile=$(mktemp)
    setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -screen 1 800x600x8 \
        -dpi 96 -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
    pid=$!
    i=0
    while [ ! -s "$numfile" ] && [ $i -lt 600 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    num=$(cat "$numfile")
    rm -f "$numfile"
    if [ -z "$num" ]; then
        echo "Xvfb did not start" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    printf 'DISPLAY=:%s\nXVFB_PID=%s\n' "$num" "$pid" > "$state"
    echo "test display :$num"
    ;;
stop)
    stop_display
    ;;
*)
    echo "usage: $0 start|stop statefile" >&2
    exit 2
    ;;
esac
