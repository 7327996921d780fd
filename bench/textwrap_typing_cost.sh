#!/bin/sh
# Instructions, counted by callgrind, of one keystroke with `update` and
# `sync` in one wrapped line of 100 KB and 1 MB (-wrap char and -wrap word,
# near the start and in the middle): each figure is the run with the
# keystroke less the run without it, and the last column the ratio
# 1 MB / 100 KB (10 for work that grows with the line).
#   bench/textwrap_typing_cost.sh BUILD_DIR
set -eu
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
set -eu
for wrap in char word; do
    for place in start middle; do
	for size in 100000 1000000; do
	    byte=10
	    [ \$place = middle ] && byte=\$((size / 2))
	    for run in 0 1; do
		valgrind --tool=callgrind --callgrind-out-file="$work/\$wrap.\$place.\$size.\$run" \\
		    "$dir/bin/nelm" "$here/textwrap_typing_case.tcl" \$size \$byte \$wrap \$run \\
		    >/dev/null 2>&1 &
	    done
	    wait
	done
    done
done
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
printf "%-14s %14s %14s %8s\n" case 100KB 1MB 1M/100K
for wrap in char word; do
    for place in start middle; do
	set --
	for size in 100000 1000000; do
	    f="$work/$wrap.$place.$size"
	    set -- "$@" $(( $(total "$f.1") - $(total "$f.0") ))
	done
	echo "$wrap,$place $1 $2" | awk '{printf "%-14s %14d %14d %8.1f\n", $1, $2, $3, $3 / $2}'
    done
done
