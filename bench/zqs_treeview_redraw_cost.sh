#!/bin/sh
# Instructions of one redraw of a treeview showing 28 rows (the "treeview"
# case of zqs_style_loop.tcl), counted by callgrind inside the treeview's
# display procedure and divided by the number of redraws, the run with no
# rounds taken from the run with ROUNDS: a round sometimes draws twice, so
# a count per redraw is steadier than one per round.
#   bench/zqs_treeview_redraw_cost.sh BUILD_DIR [ROUNDS]
set -eu
dir=$(cd "$1" && pwd)
rounds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
set -eu
for n in 0 $rounds; do
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.\$n" \\
	"$dir/bin/nelm" "$here/zqs_style_loop.tcl" treeview 1000 \$n >/dev/null 2>&1
done
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
# The inclusive cost of the display procedure and how often it was called.
cost() {
    callgrind_annotate --tree=none --inclusive=yes --threshold=100 "$1" 2>/dev/null \
	| grep -m1 'TreeviewDisplayProc' | awk '{gsub(",", "", $1); print $1}'
}
calls() {
    callgrind_annotate --tree=calling --inclusive=yes --threshold=100 "$1" 2>/dev/null \
	| grep -m1 '> .*TreeviewDisplayProc' | sed 's/.*(\([0-9,]*\)x).*/\1/' | tr -d ,
}
c0=$(cost "$work/cg.0"); n0=$(calls "$work/cg.0")
c1=$(cost "$work/cg.$rounds"); n1=$(calls "$work/cg.$rounds")
printf "treeview redraw, 28 rows: %d instructions (%d redraws counted)\n" \
    $(( (c1 - c0) / (n1 - n0) )) $(( n1 - n0 ))
