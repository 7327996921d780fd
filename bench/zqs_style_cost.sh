#!/bin/sh
# Instructions per round, counted by callgrind, of a theme switch with COUNT
# mapped themed buttons against reconfiguring COUNT mapped classic buttons,
# and of a redraw of a treeview showing 28 rows (zqs_style_loop.tcl). Each
# figure is (the run with ROUNDS rounds - the run with none) / ROUNDS, so
# start-up and set-up cancel.
#   bench/zqs_style_cost.sh BUILD_DIR [COUNT] [ROUNDS]
set -eu
dir=$(cd "$1" && pwd)
count=${2:-1000}
rounds=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
set -eu
for mode in themed classic treeview; do
    for n in 0 $rounds; do
	valgrind --tool=callgrind --callgrind-out-file="$work/\$mode.\$n" \\
	    "$dir/bin/nelm" "$here/zqs_style_loop.tcl" \$mode $count \$n >/dev/null 2>&1
    done
done
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
if [ -n "${ZQ_KEEP_PROFILES:-}" ]; then
    cp "$work"/*.* "$ZQ_KEEP_PROFILES"/
fi
for mode in themed classic treeview; do
    echo "$mode $(( ($(total "$work/$mode.$rounds") - $(total "$work/$mode.0")) / rounds ))"
done | awk -v count="$count" '{n[$1] = $2}
    END {
	printf "theme switch, %d themed buttons:  %12d instructions\n", count, n["themed"]
	printf "reconfigure, %d classic buttons:  %12d instructions\n", count, n["classic"]
	printf "ratio themed / classic:            %12.2f\n", n["themed"] / n["classic"]
	printf "treeview redraw, 28 rows:          %12d instructions\n", n["treeview"]
    }'
