#!/bin/sh
# Photo redraws on a private display started with -noreset: runs
# photo_redraw.tcl for its timings, then counts the X requests that
# waited for a reply per redraw of each case (the preloaded
# bench/zq_xreply_count.so of the build, a run of COUNT redraws less a
# run of none).
#   bench/photo_redraw.sh BUILD_DIR [SAMPLES] [COUNT]
set -eu
dir=$(cd "$1" && pwd)
samples=${2:-41}
count=${3:-50}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/run.sh" <<SCRIPT
#!/bin/sh
set -eu
"$dir/bin/nelm" "$here/photo_redraw.tcl" $samples
replies() {
    XREPLY_COUNT_FILE="$work/n" LD_PRELOAD="$dir/bench/zq_xreply_count.so" \\
	"$dir/bin/nelm" "$here/photo_redraw.tcl" count "\$1" "\$2"
    cat "$work/n"
}
for case in "scrollbar .zsb default" "scrollbar .zsb clam" "scrollbar .zsb alt" \\
	"scrollbar .zsb classic" "scale .zs default" "scrollbar .sb" "scale .s" \\
	"photo alone" "photo shared"; do
    none=\$(replies "\$case" 0)
    some=\$(replies "\$case" $count)
    printf "%-28s %s requests that waited for a reply per redraw\n" "\$case:" \\
	\$(echo "scale=1; (\$some - \$none) / $count" | bc)
done
SCRIPT
"$here/../tests/with-display.sh" sh "$work/run.sh"
