#!/bin/sh
# Fails when the committed function-table files are not what
# tools/genstubs.tcl makes from core/zq.decls and themed/zqs.decls
# (regenerate: the genstubs target).
#   tools/check-generated.sh [TCLSH]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tclsh=${1:-${ZQ_TCL_PREFIX:-/opt/zq-deps/tcl9.0}/bin/tclsh9.0}
[ -x "$tclsh" ] || tclsh=tclsh9.0
out=$(mktemp -d /tmp/zq-genstubs.XXXXXX)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/include" "$out/core" "$out/themed"
"$tclsh" "$root/tools/genstubs.tcl" "$root/core/zq.decls" "$out/include" "$out/core"
"$tclsh" "$root/tools/genstubs.tcl" "$root/themed/zqs.decls" "$out/include" "$out/themed"
status=0
for f in include/zqDecls.h include/zqIntDecls.h core/stub_structs.h core/stub_tables.c \
        core/zq.map include/zqsDecls.h themed/zqs_stubs.c; do
    if ! diff -u "$root/$f" "$out/$f"; then
        echo "$f is out of date: run cmake --build <dir> --target genstubs" >&2
        status=1
    fi
done
exit $status
