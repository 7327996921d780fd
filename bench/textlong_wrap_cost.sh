#!/bin/sh
# Instructions, counted by callgrind, of one key typed in the middle of a
# line of CHARS characters (270,000 by default) wrapped by character and
# into the same characters in lines of about 80, and their ratio (long /
# short): each figure is the count of KEYS keys (20 by default) divided by
# KEYS, the keys being those textlong_wrap_case.tcl types between its two
# bells (without the background line measuring).
#   bench/textlong_wrap_cost.sh BUILD_DIR [CHARS] [KEYS]
set -eu
dir=$(cd "$1" && pwd)
chars=${2:-270000}
keys=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
for layout in long short; do
    valgrind --tool=callgrind "--dump-before=ZqBellObjCmd*" \\
	--callgrind-out-file="$work/\$layout" "$dir/bin/nelm" \\
	"$here/textlong_wrap_case.tcl" \$layout $keys $chars >/dev/null 2>&1 &
done
wait
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
long=$(($(total "$work/long.2") / keys))
short=$(($(total "$work/short.2") / keys))
echo "$chars $long $short" | awk '{printf "%d characters: %14d %14d %8.2f\n", $1, $2, $3, $2 / $3}'
