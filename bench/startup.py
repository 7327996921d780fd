"""Paired start-up runs of nelm against tclsh9.0; see startup.sh."""

import os
import resource
import statistics
import subprocess
import sys
import time

HELLO = "button .b -text Hello\npack .b\nupdate\nexit\n"


def tclsh_of(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("TCLSH:FILEPATH="):
                return line.split("=", 1)[1].strip()
    raise SystemExit("no TCLSH in the build's cache")


def run(argv, env=None):
    """Wall seconds, cpu seconds and peak KiB of one run of argv."""
    start = time.monotonic()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        raise SystemExit(f"{argv[0]} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    build_dir, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    hello = os.path.join(work, "hello.tcl")
    empty = os.path.join(work, "exit.tcl")
    with open(hello, "w") as f:
        f.write(HELLO)
    with open(empty, "w") as f:
        f.write("exit\n")
    nelm = [os.path.join(build_dir, "bin", "nelm"), hello]
    tclsh = [tclsh_of(build_dir), empty]
    run(nelm), run(tclsh)  # warm the caches
    a, b = [], []
    for _ in range(runs):
        a.append(run(nelm))
        b.append(run(tclsh))
    ratios = [x[0] / y[0] for x, y in zip(a, b)]
    med = lambda rows, i: statistics.median(r[i] for r in rows)
    env = dict(os.environ, LD_PRELOAD=os.path.join(work, "xreply_count.so"),
               XREPLY_COUNT_FILE=os.path.join(work, "replies"))
    run(nelm, env)
    with open(os.path.join(work, "replies")) as f:
        replies = int(f.read())
    print(f"runs: {runs} pairs (medians)")
    print(f"nelm hello:  wall {med(a, 0) * 1000:.1f} ms  cpu {med(a, 1) * 1000:.1f} ms"
          f"  peak {med(a, 2) / 1024:.1f} MiB")
    print(f"tclsh exit:  wall {med(b, 0) * 1000:.1f} ms  cpu {med(b, 1) * 1000:.1f} ms"
          f"  peak {med(b, 2) / 1024:.1f} MiB")
    print(f"wall ratio nelm/tclsh (median of pairs): {statistics.median(ratios):.2f}")
    print(f"X requests that waited for a reply (start-up and exit): {replies}")


main()
