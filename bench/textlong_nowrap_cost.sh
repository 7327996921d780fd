#!/bin/sh
# Instructions, counted by callgrind, of one key typed into an unwrapped
# line of about CHARS characters (300,000 by default) and into the same
# characters in lines of 80, and their ratio (long / short): each figure
# is the count of KEYS keys (6 by default) divided by KEYS, the keys being
# those textlong_nowrap_case.tcl types between its two bells.
#   bench/textlong_nowrap_cost.sh BUILD_DIR KIND PLACE [CHARS] [KEYS]
# KIND: ascii shaped tabs rtl elided image window plain; PLACE: start middle end linestart.
set -eu
kind=$2
place=$3
chars=${4:-300000}
keys=${5:-6}
. "$(dirname "$0")/callgrind_keys.sh"
callgrind_keys "$1" "$keys" textlong_nowrap_case.tcl "$kind \$layout $place $keys $chars"
echo "$kind $place $long $short" | awk '{printf "%-7s %-10s %14d %14d %8.2f\n", $1, $2, $3, $4, $3 / $4}'
