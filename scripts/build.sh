#!/bin/sh
# Installs what is missing, then configures and builds Zq.
#   scripts/build.sh [--sanitize|--clang]
# builds in build/ (build-asan/ with --sanitize, build-clang/ with clang).
# ZQ_CMAKE_FLAGS adds configure options (CI: -DZQ_WERROR=ON -Werror=dev).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build
flags=
case "${1:-}" in
--sanitize)
    dir=$root/build-asan
    flags="-DZQ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" ;;
--clang)
    dir=$root/build-clang
    flags="-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14" ;;
esac
"$root/scripts/install-deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zq-ccache}
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -G Ninja $flags ${ZQ_CMAKE_FLAGS:-} >/dev/null
cmake --build "$dir"
echo "$dir"
