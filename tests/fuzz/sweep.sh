#!/bin/sh
# Runs sweep.tcl with the sanitizer build's nelm on a display of its own,
# again after every death (from the call after the one that killed it),
# and prints each call that killed it or stayed 60 s without ending, with
# the first lines of its report.
#   tests/fuzz/sweep.sh ?BUILD_DIR? ?GLOB?     (default build-asan-purify, *)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-asan-purify}
only=${2:-*}
work=$(mktemp -d /tmp/zq-sweep.XXXXXX)
log=$work/sweep.log
export ZQ_SANITIZE=1
# shellcheck disable=SC2016
"$root/tests/with-display.sh" sh -c '
    build=$1 log=$2 only=$3 here=$4
    start=0
    while :; do
	"$build/bin/nelm" "$here/sweep.tcl" -log "$log" -start $start -only "$only" \
	    2>"$log.err" &
	pid=$!
	# A call that makes no progress for 60 s is a hang: stop it.
	last=
	while kill -0 $pid 2>/dev/null; do
	    sleep 5
	    now=$(tail -n 1 "$log" 2>/dev/null)
	    if [ "$now" = "$last" ] && [ -n "$(find "$log" -mmin +1)" ]; then
		kill $pid
		echo "HANG"
		break
	    fi
	    last=$now
	done
	wait $pid
	code=$?
	end=$(tail -n 1 "$log")
	case $end in end*) break ;; esac
	echo "DIED ($code) at: $end"
	grep -m 3 -E "runtime error|ERROR: AddressSanitizer|SUMMARY|X Error" "$log.err" | sed "s/^/    /"
	grep -m 6 -E "^ *#[0-9]+ .* in Zq" "$log.err" | sed "s/^/    /"
	start=$(( ${end%% *} + 1 ))
    done
    echo "sweep ended: $(tail -n 1 "$log")"
' sweep "$build" "$log" "$only" "$root/tests/fuzz"
echo "log: $log"
