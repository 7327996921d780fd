#!/bin/sh
# Installs what is missing, then configures and builds Zq.
#   scripts/build.sh [--sanitize|--sanitize-purify|--clang]
# builds in build/ (build-asan/ with --sanitize, build-asan-purify/ with
# --sanitize-purify, build-clang/ with clang).
# ZQ_CMAKE_FLAGS adds configure options (CI: -DZQ_WERROR=ON -Werror=dev).
# --sanitize-purify runs on a pool-free Tcl (built with -DPURIFY by
# install-deps.sh), so AddressSanitizer sees every Tcl allocation.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build
flags=
deps=
case "${1:-}" in
--sanitize)
    dir=$root/build-asan
    flags="-DZQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" ;;
--sanitize-purify)
    dir=$root/build-asan-purify
    deps=--purify
    purify=${ZQ_TCL_PURIFY_PREFIX:-${ZQ_TCL_PREFIX:-/opt/zq-deps/tcl9.0}-purify}
    flags="-DZQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DZQ_TCL_PREFIX=$purify" ;;
--clang)
    # This build only shows that clang compiles everything without
    # warnings: it skips optimizing and debug information, which cost most
    # of its CPU time and change none of clang's warnings.
    dir=$root/build-clang
    flags="-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=None" ;;
esac
"$root/scripts/install-deps.sh" $deps
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zq-ccache}
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -G Ninja $flags ${ZQ_CMAKE_FLAGS:-} >/dev/null
cmake --build "$dir"
echo "$dir"
