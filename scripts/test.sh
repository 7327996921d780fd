#!/bin/sh
# Sets everything up, builds Zq and runs the whole test suite with ctest.
#   scripts/test.sh [--sanitize|--sanitize-purify] [ctest options...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
mode=
case "${1:-}" in
--sanitize|--sanitize-purify)
    mode=$1
    shift ;;
esac
dir=$("$root/scripts/build.sh" $mode | tail -1)
cd "$dir"
# No retries: a test that waits on another process waits for its condition.
ctest --output-on-failure -j"$(nproc)" "$@"
