#!/bin/sh
# Fails when the library exports a name that core/zq.map does not list (a
# test-only lookup, a template instance) or misses one that it lists.
#   tools/check-exports.sh BUILD_DIR
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
lib=$1/lib/libtcl9zq9.1.so
tmp=$(mktemp -d /tmp/zq-exports.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
nm -D --defined-only "$lib" | awk '{print $3}' | sort -u > "$tmp/exported"
sed -n 's/^    \([A-Za-z_][A-Za-z_0-9]*\);$/\1/p' "$root/core/zq.map" | sort -u > "$tmp/listed"
status=0
extra=$(comm -23 "$tmp/exported" "$tmp/listed")
missing=$(comm -13 "$tmp/exported" "$tmp/listed")
if [ -n "$extra" ]; then
    echo "exported but not in core/zq.map (from the .decls lists):" $extra >&2
    status=1
fi
if [ -n "$missing" ]; then
    echo "in core/zq.map but not exported:" $missing >&2
    status=1
fi
[ $status -eq 0 ] && echo "exports: $(wc -l < "$tmp/exported") names, all listed in core/zq.map"
exit $status
