#!/bin/sh
# Installs what is missing, then configures and builds Zq.
#   scripts/build.sh [--sanitize]     builds in build/ (build-asan/ with --sanitize)
# The sanitizer build runs on a pool-free Tcl (built with -DPURIFY by
# install-deps.sh), so AddressSanitizer sees every Tcl allocation.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build
flags=
deps=
if [ "${1:-}" = "--sanitize" ]; then
    dir=$root/build-asan
    deps=--purify
    purify=${ZQ_TCL_PURIFY_PREFIX:-${ZQ_TCL_PREFIX:-/opt/zq-deps/tcl9.0}-purify}
    flags="-DZQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DZQ_TCL_PREFIX=$purify"
fi
"$root/scripts/install-deps.sh" $deps
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zq-ccache}
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -G Ninja $flags >/dev/null
cmake --build "$dir"
echo "$dir"
