#!/bin/sh
# Builds the libFuzzer targets with clang-14 (into build-fuzz/) and runs each:
# first the inputs that once failed, each whole, then for a fixed time over
# its seeds and those inputs.
# Fails on any crash, sanitizer report, timeout (10 s for one input),
# allocation over 256 MB or a process over 256 MB (1 GB for the targets
# that start the toolkit); the failing input is copied into
# tests/fuzz/regressions/TARGET/ to be kept as a regression case. The
# targets for command parsers (font, option, event, textindex, tagexpr) and
# for text dumps (textdump) start the toolkit and run on a display of their
# own.
#   tests/fuzz/run.sh [SECONDS_PER_TARGET] [TARGET ...]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
fuzz=$root/tests/fuzz
build=$root/build-fuzz
seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=${*:-"png png_nocrc gif ppm svg default xbm font option event textindex tagexpr textdump"}

command -v clang++-14 >/dev/null || { echo "fuzz: clang++-14 is needed" >&2; exit 1; }
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DZQ_FUZZ=ON \
    -DZQ_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
for t in $targets; do
    cmake --build "$build" --target "zq_fuzz_$t" >/dev/null || exit 1
done

work=$(mktemp -d /tmp/zq-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A smaller quarantine than the default 256 MB, so that the RSS limit
# measures memory the readers hold, not freed blocks kept to catch reuse.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:quarantine_size_mb=64
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
passed=0
failed=0
for t in $targets; do
    seeds=${t%_nocrc}
    mkdir -p "$work/$t"
    # Only targets that once failed have kept inputs; a fresh clone has no
    # folder for the others, and libFuzzer refuses a corpus that is missing.
    kept=
    [ -d "$fuzz/regressions/$t" ] && kept=$fuzz/regressions/$t
    log=$work/$t.log
    display=
    rss=256
    case $t in
    font|option|event|textindex|tagexpr|textdump)
	display=$root/tests/with-display.sh
	# These keep every name they meet as a uid, which lives until the
	# thread ends, so their memory grows with the inputs run (the option
	# reader's by about 2 kB an input). One allocation is still held to
	# 256 MB.
	rss=1024 ;;
    esac
    # The inputs that once failed run first, each whole; in the corpus they
    # are cut to the length the fuzzer's inputs may reach (4 kB, more than
    # any seed), so that a long one does not make every input long.
    code=0
    if [ -n "$kept" ]; then
	$display "$build/bin/zq_fuzz_$t" -timeout=10 -rss_limit_mb=$rss -malloc_limit_mb=256 \
	    -artifact_prefix="$work/kept-$t-" "$kept"/* >"$log" 2>&1
	code=$?
    fi
    if [ $code -eq 0 ]; then
	$display "$build/bin/zq_fuzz_$t" -max_total_time="$seconds" -timeout=10 \
	    -rss_limit_mb=$rss -malloc_limit_mb=256 -max_len=4096 -dict="$fuzz/$seeds.dict" \
	    -artifact_prefix="$work/$t-" -print_final_stats=1 "$work/$t" "$fuzz/seeds/$seeds" \
	    $kept >"$log" 2>&1
	code=$?
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if [ $code -eq 0 ]; then
	echo "fuzz $t: ok, ${runs:-?} inputs in ${seconds}s"
	passed=$((passed + 1))
    else
	echo "fuzz $t: FAILED (exit $code)"
	grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -20
	for a in "$work/$t"-*; do
	    [ -f "$a" ] && mkdir -p "$fuzz/regressions/$t" && cp "$a" "$fuzz/regressions/$t/" \
		&& echo "  kept $(basename "$a") in tests/fuzz/regressions/$t/"
	done
	failed=$((failed + 1))
	status=1
    fi
done
echo "fuzz: $passed passed, $failed failed"
exit $status
