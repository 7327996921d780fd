#!/bin/sh
# Checks that every quoted #include of the library's source folders crosses
# only to a folder the layer table of README.md allows ("Folder layers").
#   scripts/check-layers.sh           fails (status 1) listing each include that is not allowed
#   scripts/check-layers.sh --graph   prints the includes between folders, counted per pair
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-check}

# The table: lines "    FOLDER -> FOLDER FOLDER ..." (or "-> nothing").
table=$(awk '/^    [a-z0-9]+ +->/' README.md)
[ -n "$table" ] || { echo "check-layers: no layer table in README.md" >&2; exit 2; }
folders=$(printf '%s\n' "$table" | awk '{print $1}')

list=$(mktemp)
trap 'rm -f "$list"' EXIT
# shellcheck disable=SC2086
find $folders -type f \( -name '*.h' -o -name '*.c' -o -name '*.cc' \) | sort >"$list"

# shellcheck disable=SC2086
awk -v mode="$mode" -v table="$table" -v filelist="$list" '
function norm(path,   n, parts, out, i, k) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
	if (parts[i] == "." || parts[i] == "") continue
	if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
	out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
}
function folder(path) { sub(/\/.*/, "", path); return path }
BEGIN {
    nrows = split(table, rows, "\n")
    for (r = 1; r <= nrows; r++) {
	nw = split(rows[r], w, /[ \t]+/)
	for (i = 4; i <= nw; i++) allowed[w[2] SUBSEP w[i]] = 1
    }
    while ((getline f < filelist) > 0) exists[f] = 1
    # The table itself must not allow a cycle: no folder may reach itself.
    for (k in allowed) reach[k] = 1
    do {
	grew = 0
	for (a in reach) for (b in allowed) {
	    split(a, x, SUBSEP); split(b, y, SUBSEP)
	    if (x[2] == y[1] && !((x[1] SUBSEP y[2]) in reach)) { reach[x[1] SUBSEP y[2]] = 1; grew = 1 }
	}
    } while (grew)
    for (k in reach) {
	split(k, x, SUBSEP)
	if (x[1] == x[2]) { printf "check-layers: the layer table lets %s reach itself\n", x[1]; cyclic = 1 }
    }
    if (cyclic) exit 1
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
    inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    dir = FILENAME; sub(/\/[^\/]*$/, "", dir)
    target = norm(dir "/" inc)
    if (!(target in exists)) target = "include/" inc
    if (!(target in exists)) target = "core/" inc
    if (!(target in exists)) next		# generated or system header
    from = folder(FILENAME); to = folder(target)
    if (from == to) next
    count[from " -> " to]++
    if (!((from SUBSEP to) in allowed)) {
	bad++
	if (mode != "--graph") printf "%s:%d: includes %s: %s may not include %s\n", FILENAME, FNR, target, from, to
    }
}
END {
    if (mode == "--graph") {
	for (p in count) printf "%4d  %s\n", count[p], p | "sort -k2"
	close("sort -k2")
	exit 0
    }
    if (bad) {
	printf "check-layers: %d include(s) cross to a folder the layer table of README.md does not allow\n", bad
	exit 1
    }
}' $(cat "$list")
