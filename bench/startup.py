"""Paired start-up runs of nelm against tclsh9.0; see startup.sh."""

import os
import resource
import statistics
import subprocess
import sys

HELLO = "button .b -text Hello\npack .b\nzqwait visibility .b\nexit\n"


def tclsh_of(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("TCLSH:FILEPATH="):
                return line.split("=", 1)[1].strip()
    raise SystemExit("no TCLSH in the build's cache")


LAUNCHER = None


def run(argv, env=None):
    """Wall seconds, cpu seconds and peak KiB of one run of argv.

    The small launcher forks and execs argv itself and times it from fork
    to wait4, so Python's own spawning is left out of the figures and the
    peak is the command's (the kernel counts a parent's memory before exec
    in its child's peak)."""
    child = subprocess.run([LAUNCHER] + argv, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, env=env)
    errors = child.stderr.decode()
    if child.returncode != 0:
        raise SystemExit(f"{argv[0]} failed with status {child.returncode}: {errors}")
    wall, cpu, peak = errors.split()[-3:]
    return float(wall), float(cpu), int(peak)


def paired(a_argv, b_argv, runs):
    """Runs a and b in turn; their rows and the paired wall ratios a/b."""
    run(a_argv), run(b_argv)  # warm the caches
    a, b = [], []
    for _ in range(runs):
        a.append(run(a_argv))
        b.append(run(b_argv))
    return a, b, [x[0] / y[0] for x, y in zip(a, b)]


def med(rows, i):
    return statistics.median(r[i] for r in rows)


def show(name, rows):
    print(f"{name}  wall {med(rows, 0) * 1000:.1f} ms  cpu {med(rows, 1) * 1000:.1f} ms"
          f"  peak {med(rows, 2) / 1024:.1f} MiB")


def main():
    build_dir, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    hello = os.path.join(work, "hello.tcl")
    empty = os.path.join(work, "exit.tcl")
    with open(hello, "w") as f:
        f.write(HELLO)
    with open(empty, "w") as f:
        f.write("exit\n")
    global LAUNCHER
    LAUNCHER = os.path.join(build_dir, "bench", "zq_peak_rss")
    nelm = [os.path.join(build_dir, "bin", "nelm"), hello]
    tclsh = [tclsh_of(build_dir), empty]
    a, b, ratios = paired(nelm, tclsh, runs)
    env = dict(os.environ, LD_PRELOAD=os.path.join(work, "xreply_count.so"),
               XREPLY_COUNT_FILE=os.path.join(work, "replies"))
    subprocess.run(nelm, stdout=subprocess.DEVNULL, env=env, check=True)
    with open(os.path.join(work, "replies")) as f:
        replies = int(f.read())
    print(f"runs: {runs} pairs (medians)")
    show("nelm hello: ", a)
    show("tclsh exit: ", b)
    print(f"wall ratio nelm/tclsh (median of pairs): {statistics.median(ratios):.2f}")
    print(f"X requests that waited for a reply (start-up and exit): {replies}")
    for peer in ("fltk", "gtk"):
        program = os.path.join(build_dir, "bench", f"zq_{peer}_hello")
        if os.path.exists(program):
            a, c, ratios = paired(nelm, [program], runs)
            show("nelm hello: ", a)
            show(f"{peer} hello: ".ljust(12), c)
            print(f"wall ratio nelm/{peer} (median of pairs): {statistics.median(ratios):.2f}")

main()
