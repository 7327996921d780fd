#!/bin/sh
# Sets everything up, builds Zq and runs the whole test suite with ctest.
#   scripts/test.sh [--sanitize] [ctest options...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
mode=
if [ "${1:-}" = "--sanitize" ]; then
    mode=--sanitize
    shift
fi
dir=$("$root/scripts/build.sh" $mode | tail -1)
cd "$dir"
# Tests that drive other processes (a window manager, xclip) depend on their
# timing; one retry keeps a slow machine from failing the run on those.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
