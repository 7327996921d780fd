#!/bin/sh
# Instructions, counted by callgrind, of text widget commands on one long
# line of 10 KB, 100 KB and 1 MB: search -all (exact, regexp, regexp with
# -count, -count over elided stretches), tag remove over size/100 toggles,
# tag ranges and dump -all of that line, and 20 steps of a script walking
# from the middle of the line (tag nextrange, tag prevrange, search
# forwards and backwards for the next match). Only instructions inside the
# widget's search, tag and dump subcommands are counted, and each figure
# is the run with the command less the run that only sets the text up;
# the last columns are the ratios 1 MB / 100 KB and 1 MB / 10 KB (10 and
# 100 for linear work).
#   bench/textlong_cost.sh BUILD_DIR [CASE...]
set -eu
dir=$(cd "$1" && pwd)
shift
cases=${*:-exact regexp count elided remove ranges dump nextrange prevrange findnext findprev}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
set -eu
for c in $cases; do
    for size in 10000 100000 1000000; do
	for run in 0 1; do
	    valgrind --tool=callgrind --callgrind-out-file="$work/\$c.\$size.\$run" \\
		--toggle-collect='*ZqTextSearchCmd*' --toggle-collect='*ZqTextTagCmd*' \\
		--toggle-collect='*ZqTextDumpCmd*' \\
		"$dir/bin/nelm" "$here/textlong_case.tcl" \$size \$c \$run >/dev/null 2>&1
	done
    done
done
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
total() { sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1"; }
printf "%-8s %14s %14s %14s %8s %8s\n" case 10KB 100KB 1MB 1M/100K 1M/10K
for c in $cases; do
    set --
    for size in 10000 100000 1000000; do
	set -- "$@" $(( $(total "$work/$c.$size.1") - $(total "$work/$c.$size.0") ))
    done
    echo "$c $1 $2 $3" | awk '{printf "%-8s %14d %14d %14d %8.1f %8.1f\n", $1, $2, $3, $4, $4 / $3, $4 / $2}'
done
