#!/bin/sh
# Start-up benchmark: nelm running a script that creates "." and exits,
# against tclsh9.0 running exit (the floor). Prints both means and their
# ratio.
#   bench/startup.sh BUILD_DIR [RUNS]
set -eu
dir=$1
runs=${2:-50}
tclsh=$(sed -n 's/^TCLSH:FILEPATH=//p' "$dir/CMakeCache.txt")
script=$(mktemp --suffix=.tcl)
echo 'exit 0' > "$script"

mean_ms() {
    start=$(date +%s%N)
    i=0
    while [ $i -lt "$runs" ]; do
        "$@" >/dev/null
        i=$((i + 1))
    done
    end=$(date +%s%N)
    echo $(( (end - start) / runs / 1000 ))
}

# Warm the caches once.
"$dir/bin/nelm" "$script"; "$tclsh" "$script"
nelm_us=$(mean_ms "$dir/bin/nelm" "$script")
tclsh_us=$(mean_ms "$tclsh" "$script")
rm -f "$script"
echo "nelm:  ${nelm_us} us per start"
echo "tclsh: ${tclsh_us} us per start"
awk -v a="$nelm_us" -v b="$tclsh_us" 'BEGIN { printf "ratio: %.2f\n", a / b }'
