#!/bin/sh
# Instructions per iteration, counted by callgrind, of the two loops that
# bench/bindings.tcl times: a virtual event generated and dispatched to a
# bound script, and the direct call of that script. Each figure is (the run
# with COUNT iterations - the run with none) / COUNT, so start-up cancels.
#   bench/bindings_cost.sh BUILD_DIR [COUNT]
set -eu
dir=$(cd "$1" && pwd)
count=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
set -eu
for mode in dispatch direct; do
    for n in 0 $count; do
	valgrind --tool=callgrind --callgrind-out-file="$work/\$mode.\$n" \\
	    "$dir/bin/nelm" "$here/bindings_loop.tcl" \$mode \$n >/dev/null 2>&1
    done
done
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
for mode in dispatch direct; do
    echo "$mode $(( ($(total "$work/$mode.$count") - $(total "$work/$mode.0")) / count ))"
done | awk '{n[$1] = $2; printf "%-9s %6d instructions per iteration\n", $1, $2}
    END {printf "ratio (dispatch/direct): %.2f\n", n["dispatch"] / n["direct"]}'
