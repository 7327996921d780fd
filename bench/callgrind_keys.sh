#!/bin/sh
# Sourced by the long-line cost benches. callgrind_keys BUILD_DIR KEYS CASE
# ARGS runs the case script CASE of this folder under callgrind twice at
# once on one display, once with a long line and once with short lines
# (ARGS is one string of its arguments, in which \$layout becomes long or
# short), and sets long and short to the instructions of one key: the
# count between the script's two bells divided by KEYS.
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
    "$cg_here/../tests/with-display.sh" sh "$cg_work/run.sh"
    long=$(($(cg_total "$cg_work/long.2") / cg_keys))
    short=$(($(cg_total "$cg_work/short.2") / cg_keys))
}

cg_total() {
    sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"
}
