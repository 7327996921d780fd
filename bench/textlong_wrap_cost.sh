#!/bin/sh
# Instructions, counted by callgrind, of one key typed in the middle of a
# line of CHARS characters (270,000 by default) wrapped by character and
# into the same characters in lines of about 80, and their ratio (long /
# short): each figure is the count of KEYS keys (20 by default) divided by
# KEYS, the keys being those textlong_wrap_case.tcl types between its two
# bells (without the background line measuring). AT, when given, is the
# character the keys are typed before instead of the middle one: as the
# text's first characters are the same whatever CHARS, runs with one AT
# and several CHARS type into the same text and differ in the line's
# length alone.
#   bench/textlong_wrap_cost.sh BUILD_DIR [CHARS] [KEYS] [AT]
set -eu
chars=${2:-270000}
keys=${3:-20}
at=${4:-$((chars / 2))}
. "$(dirname "$0")/callgrind_keys.sh"
callgrind_keys "$1" "$keys" textlong_wrap_case.tcl "\$layout $keys $chars $at"
echo "$chars $long $short" | awk '{printf "%d characters: %14d %14d %8.2f\n", $1, $2, $3, $2 / $3}'
