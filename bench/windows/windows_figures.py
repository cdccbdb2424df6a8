#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Window figures of the Windows build, measured under Wine on a private Xvfb.

Start-up: each program reports the time from its process's creation to its
first shown frame; both are started in turn, alternating which goes first,
and the medians are compared. Size: the zip a teacher downloads.

Usage: windows_figures.py <springs program> <bare program> <zip> <wine-run.sh> <prefix>
           --startup-limit RATIO --zip-limit-mib MIB [--runs N]
The limits are the build's (bench/CMakeLists.txt), which passes them on.
Exit code 0 when every figure is within its limit.
"""

import argparse
import os
import statistics
import subprocess
import sys

import session as x11  # the tests' private Xvfb


def since_start_ms(wine_run, prefix, display, program):
    env = dict(os.environ, DISPLAY=display)
    env.pop("LC_ALL", None)
    result = subprocess.run([wine_run, prefix, program, "startup"], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=120)
    for line in result.stdout.decode(errors="replace").splitlines():
        if line.startswith("since-start "):
            value = int(line.split()[1])
            if result.returncode == 0 and value > 0:
                return value / 1e6
    raise SystemExit(f"{program} startup failed ({result.returncode}): {result.stdout!r}")


def main():
    parser = argparse.ArgumentParser(description="Window figures of the Windows build under Wine.")
    for name in ("springs", "bare", "zip", "wine_run", "prefix"):
        parser.add_argument(name)
    parser.add_argument("--startup-limit", type=float, required=True, help="largest ratio of the start-up medians")
    parser.add_argument("--zip-limit-mib", type=float, required=True, help="largest size of the zip")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    springs, bare, zip_path, wine_run, prefix = args.springs, args.bare, args.zip, args.wine_run, args.prefix
    runs = max(1, args.runs)
    session = x11.Session(springs)
    try:
        problem = session.start_xvfb()
        if problem:
            raise SystemExit(f"no X server: {problem}")
        # One start each that is not counted: Wine starts its services and
        # the files come into the page cache.
        for program in (springs, bare):
            since_start_ms(wine_run, prefix, session.display, program)
        times = {springs: [], bare: []}
        for i in range(runs):
            for program in ((springs, bare) if i % 2 == 0 else (bare, springs)):
                times[program].append(since_start_ms(wine_run, prefix, session.display, program))
    finally:
        session.stop()

    quivella, baseline = statistics.median(times[springs]), statistics.median(times[bare])
    ratio = quivella / baseline
    size = os.path.getsize(zip_path) / 1048576
    startup_ok, size_ok = ratio <= args.startup_limit, size <= args.zip_limit_mib
    print(f"\nWindows figures under Wine on Xvfb: medians of {runs} start-ups each")
    print(f"{'figure':<40} {'quivella':>10} {'bare window':>12} {'measured':>10} {'limit':>8}")
    print(f"{'start-up to first frame':<40} {quivella:8.1f} ms {baseline:9.1f} ms {ratio:9.2f}× "
          f"{args.startup_limit:7.2f}× {'ok' if startup_ok else 'OVER THE LIMIT'}")
    print(f"{'size of ' + os.path.basename(zip_path):<40} {'':>10} {'':>12} {size:6.1f} MiB "
          f"{args.zip_limit_mib:4.0f} MiB {'ok' if size_ok else 'OVER THE LIMIT'}")
    return 0 if startup_ok and size_ok else 1


if __name__ == "__main__":
    sys.exit(main())
