#!/bin/sh
# Round trips (X requests that waited for a reply) and X errors per action
# of a small application (roundtrips.tcl), on a private display, first with
# no window manager and then under openbox, side by side with the goals.
# Each figure is the median of RUNS runs (3 by default).
#   bench/roundtrips.sh BUILD_DIR [RUNS]
set -eu
dir=$(cd "$1" && pwd)
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
set -eu
so="$dir/bench/zq_xreply_count.so"
# Runs the actions RUNS times into \$1.1, \$1.2, ...
measure() {
    i=1
    while [ \$i -le $runs ]; do
	XREPLY_COUNT_FILE=/dev/null LD_PRELOAD="\$so" timeout 120 \\
	    "$dir/bin/nelm" "$here/roundtrips.tcl" "\$so" > "\$1.\$i" \\
	    || { echo "run \$i (\$1) failed or did not finish" >&2; exit 1; }
	i=\$((i + 1))
    done
}
measure "$work/none"
openbox --sm-disable >/dev/null 2>&1 &
wm=\$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=\$((tries + 1))
    [ \$tries -lt 100 ] || { echo "openbox did not manage the screen" >&2; exit 1; }
    sleep 0.1
done
measure "$work/openbox"
kill \$wm
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
# One line per action: the medians of replies and errors without and with
# the window manager, then the goal.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
printf "%-30s %22s %22s   %s\n" "" "no window manager" "openbox" ""
printf "%-30s %11s %10s %11s %10s   %s\n" "action" "round trips" "X errors" \
    "round trips" "X errors" "goal"
lines=$(wc -l < "$work/none.1")
n=1
while [ "$n" -le "$lines" ]; do
    row=$(sed -n "${n}p" "$work/none.1")
    action=$(printf '%s' "$row" | cut -f1)
    goal=$(printf '%s' "$row" | cut -f4)
    figures=
    for wm in none openbox; do
	for col in 2 3; do
	    figures="$figures $(for f in "$work/$wm".*; do sed -n "${n}p" "$f" | cut -f$col; done | median)"
	done
    done
    # shellcheck disable=SC2086
    printf "%-30s %11s %10s %11s %10s   %s\n" "$action" $figures "$goal"
    n=$((n + 1))
done
