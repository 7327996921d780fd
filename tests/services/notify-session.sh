#!/bin/sh
# Runs a command on a private D-Bus session bus on which the stand-in
# notification service records every notification into LOGFILE; the bus
# and the recorder end with the command, whose exit status is returned.
#   notify-session.sh LOGFILE command ?arg ...?
set -eu
if [ "${ZQ_NOTIFY_INNER:-}" != 1 ]; then
    ZQ_NOTIFY_INNER=1 exec dbus-run-session -- "$0" "$@"
fi
unset ZQ_NOTIFY_INNER
log=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
ready=$(mktemp /tmp/zq-notify-ready.XXXXXX)
rm -f "$ready"
: > "$log"
/usr/bin/python3 "$here/notify-recorder.py" "$log" "$ready" &
recorder=$!
i=0
while [ ! -s "$ready" ] && [ $i -lt 100 ] && kill -0 "$recorder" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
done
rm -f "$ready"
status=0
"$@" || status=$?
kill "$recorder" 2>/dev/null || true
wait "$recorder" 2>/dev/null || true
exit $status
