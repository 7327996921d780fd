#!/bin/sh
# Instructions, counted by callgrind, of one key typed into an unwrapped
# line of about CHARS characters (300,000 by default) and into the same
# characters in lines of 80, and their ratio (long / short): each figure
# is the count of KEYS keys (6 by default) divided by KEYS, the keys being
# those textlong_nowrap_case.tcl types between its two bells.
#   bench/textlong_nowrap_cost.sh BUILD_DIR KIND PLACE [CHARS] [KEYS]
# KIND: ascii shaped tabs rtl elided image window; PLACE: start middle end linestart.
set -eu
dir=$(cd "$1" && pwd)
kind=$2
place=$3
chars=${4:-300000}
keys=${5:-6}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
for layout in long short; do
    valgrind --tool=callgrind "--dump-before=ZqBellObjCmd*" \\
	--callgrind-out-file="$work/\$layout" "$dir/bin/nelm" \\
	"$here/textlong_nowrap_case.tcl" $kind \$layout $place $keys $chars >/dev/null 2>&1 &
done
wait
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
long=$(($(total "$work/long.2") / keys))
short=$(($(total "$work/short.2") / keys))
echo "$kind $place $long $short" | awk '{printf "%-7s %-10s %14d %14d %8.2f\n", $1, $2, $3, $4, $3 / $4}'
