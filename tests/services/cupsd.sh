#!/bin/sh
# Starts or stops a private CUPS scheduler for the printing tests: its own
# configuration, spool and state under a temporary directory, listening
# only on a local socket there, so the machine's own print service (if any)
# is never touched. Queues:
#   zqraw     raw queue, the server's default destination; each job's data
#             is written by a small backend to OUT/zqraw-JOBID
#   zqsecond  raw queue to /dev/null
#   zqps      PostScript-only queue without filters: it refuses other formats
# and the client-side instance zqraw/draft (copies=2, media A4).
# The state file gets CUPS_SERVER, CUPS_SERVERROOT, ZQ_CUPS_OUT and the
# scheduler's process id.
#   cupsd.sh start|stop STATEFILE
set -eu
action=$1
state=$2
here=$(cd "$(dirname "$0")" && pwd)

stop_cupsd() {
    [ -f "$state" ] || return 0
    pid=$(sed -n 's/^CUPSD_PID=//p' "$state")
    dir=$(sed -n 's/^CUPS_SERVERROOT=//p' "$state")
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
            sleep 0.1
            i=$((i + 1))
        done
    fi
    case $dir in
    /tmp/zq-cups.*) rm -rf "$dir" ;;
    esac
    rm -f "$state"
}

write_config() {
    dir=$1
    mkdir -p "$dir/spool" "$dir/cache" "$dir/state" "$dir/tmp" "$dir/log" \
        "$dir/out" "$dir/home" "$dir/bin/backend"
    ln -s /usr/lib/cups/daemon "$dir/bin/daemon"
    install -m 700 "$here/zqfile-backend.sh" "$dir/bin/backend/zqfile"
    cat > "$dir/cups-files.conf" <<EOF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerBin $dir/bin
DataDir /usr/share/cups
EOF
    cat > "$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
DefaultPolicy zqtest
<Policy zqtest>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
    printf 'Dest zqraw/draft copies=2 media=iso_a4_210x297mm\n' > "$dir/lpoptions"
}

add_queues() {
    dir=$1
    lpadmin -p zqraw -E -v "zqfile:$dir/out"
    lpadmin -p zqsecond -E -v zqfile:/dev/null
    lpadmin -p zqps -E -v "zqfile:$dir/out" -P "$here/zqps.ppd" 2>/dev/null
    lpadmin -d zqraw
}

case $action in
start)
    stop_cupsd
    mkdir -p "$(dirname "$state")"
    dir=$(mktemp -d /tmp/zq-cups.XXXXXX)
    chmod 755 "$dir"
    write_config "$dir"
    setsid /usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" \
        >/dev/null 2>&1 &
    pid=$!
    printf 'CUPS_SERVER=%s\nCUPS_SERVERROOT=%s\nZQ_CUPS_OUT=%s\nCUPSD_PID=%s\n' \
        "$dir/cups.sock" "$dir" "$dir/out" "$pid" > "$state"
    i=0
    while [ ! -S "$dir/cups.sock" ] && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    if [ ! -S "$dir/cups.sock" ]; then
        echo "cupsd did not start" >&2
        cat "$dir/log/error_log" >&2 2>/dev/null || true
        stop_cupsd
        exit 1
    fi
    CUPS_SERVER=$dir/cups.sock CUPS_SERVERROOT=$dir HOME=$dir/home add_queues "$dir"
    echo "private cupsd on $dir/cups.sock"
    ;;
stop)
    stop_cupsd
    ;;
*)
    echo "usage: $0 start|stop statefile" >&2
    exit 2
    ;;
esac
