#!/bin/sh
# Start-up benchmark on a private display started with -noreset: nelm
# creating a button, packing it, updating and exiting, against tclsh9.0
# running exit (the floor). Runs them in turn and prints the medians of
# wall and cpu time, the median of the paired wall ratios, nelm's peak
# memory and the X requests that waited for a reply.
#   bench/startup.sh BUILD_DIR [RUNS]
set -eu
dir=$(cd "$1" && pwd)
runs=${2:-21}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$dir/bench/zq_xreply_count.so" "$work/xreply_count.so"
"$here/../tests/with-display.sh" python3 "$here/startup.py" "$dir" "$runs" "$work"
