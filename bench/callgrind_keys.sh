#!/bin/sh
# Sourced by the long-line cost benches. callgrind_keys BUILD_DIR KEYS CASE
# ARGS runs the case script CASE of this folder under callgrind twice at
# once on one display, once with a long line and once with short lines
# (ARGS is one string of its arguments, in which \$layout becomes long or
# short), and sets long and short to the instructions of one key: the
# count between the script's two bells divided by KEYS. With RUNS set in
# the environment (1 by default) it does so RUNS times and sets long and
# short to the medians: a run now and then counts a few percent more, as
# events reach the two processes at other moments.
callgrind_keys() {
    cg_dir=$(cd "$1" && pwd)
    cg_keys=$2
    cg_here=$(cd "$(dirname "$0")" && pwd)
    cg_work=$(mktemp -d)
    trap 'rm -rf "$cg_work"' EXIT
    cat > "$cg_work/run.sh" <<SCRIPT
#!/bin/sh
for layout in long short; do
    valgrind --tool=callgrind "--dump-before=ZqBellObjCmd*" \\
	--callgrind-out-file="$cg_work/\$layout" "$cg_dir/bin/nelm" \\
	"$cg_here/$3" $4 >/dev/null 2>&1 &
done
wait
SCRIPT
    cg_run=0
    while [ "$cg_run" -lt "${RUNS:-1}" ]; do
	"$cg_here/../tests/with-display.sh" sh "$cg_work/run.sh"
	echo $(($(cg_total "$cg_work/long.2") / cg_keys)) >> "$cg_work/longs"
	echo $(($(cg_total "$cg_work/short.2") / cg_keys)) >> "$cg_work/shorts"
	cg_run=$((cg_run + 1))
    done
    long=$(cg_median "$cg_work/longs")
    short=$(cg_median "$cg_work/shorts")
}

cg_total() {
    sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"
}

# The median of the numbers in a file, one a line (the lower of the middle two).
cg_median() {
    sort -n "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
