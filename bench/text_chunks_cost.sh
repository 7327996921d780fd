#!/bin/sh
# Instructions, counted by callgrind, of one key typed at the start of a
# display line of CHUNKS chunks (2,000 by default) and of half as many,
# with -wrap char, word and none (text_chunks_case.tcl types KEYS keys, 10
# by default, between its two bells), and the ratio of the two: about 2
# when a line's layout costs in proportion to its chunks.
#   bench/text_chunks_cost.sh BUILD_DIR [CHUNKS] [KEYS]
set -eu
chunks=${2:-2000}
keys=${3:-10}
. "$(dirname "$0")/callgrind_keys.sh"
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
for wrap in char word none; do
    for n in $((chunks / 2)) $chunks; do
	valgrind --tool=callgrind "--dump-before=ZqBellObjCmd*" \\
	    --callgrind-out-file="$work/\$wrap.\$n" "$dir/bin/nelm" \\
	    "$here/text_chunks_case.tcl" \$n \$wrap $keys >/dev/null 2>&1 &
    done
    wait
done
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
printf "%-6s %14s %14s %8s\n" wrap $((chunks / 2)) $chunks ratio
for wrap in char word none; do
    half=$(($(cg_total "$work/$wrap.$((chunks / 2)).2") / keys))
    full=$(($(cg_total "$work/$wrap.$chunks.2") / keys))
    echo "$wrap $half $full" | awk '{printf "%-6s %14d %14d %8.2f\n", $1, $2, $3, $3 / $2}'
done
