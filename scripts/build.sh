#!/bin/sh
# Installs what is missing, then configures and builds Zq.
#   scripts/build.sh [--sanitize]     builds in build/ (build-asan/ with --sanitize)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build
flags=
if [ "${1:-}" = "--sanitize" ]; then
    dir=$root/build-asan
    flags="-DZQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"
fi
"$root/scripts/install-deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zq-ccache}
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -G Ninja $flags >/dev/null
cmake --build "$dir"
echo "$dir"
