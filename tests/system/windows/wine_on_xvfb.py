#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs a Windows program under Wine on a private X server.

Qt's Windows platform makes real top-level windows, which Wine shows on an
X display; a test that needs them (to receive messages broadcast to every
top-level window, say) runs through this script instead of on the offscreen
platform. The program runs in its own Wine prefix under the English locale,
through wine-run.sh, and everything the prefix started has ended when this
script returns.

Usage: wine_on_xvfb.py <wine-run.sh> <prefix> <program> [arguments]
Exit code: the program's, or 1 when no X server could be started.
"""

import os
import signal
import subprocess
import sys

import session as x11

WINESERVER = "/usr/lib/wine/wineserver"


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    wine_run, prefix, program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    session = x11.Session(program)
    prefix_env = dict(os.environ, WINEPREFIX=prefix)

    # CTest ends a test that runs too long with SIGTERM; Wine and the server go with it.
    def terminate(signum, frame):
        raise SystemExit(f"wine_on_xvfb: stopped by signal {signum}")

    signal.signal(signal.SIGTERM, terminate)
    try:
        problem = session.start_xvfb()
        if problem:
            print(f"wine_on_xvfb: no X server ({problem}); scripts/install-deps.sh installs Xvfb", file=sys.stderr)
            return 1
        # wine-run.sh keeps a prefix for each locale but the English one; the
        # program gets that one, whatever the caller's locale.
        env = {key: value for key, value in os.environ.items() if not key.startswith("LC_")}
        env.update(LANG="en_US.UTF-8", DISPLAY=session.display)
        program_run = subprocess.Popen([wine_run, prefix, program, *sys.argv[4:]], env=env,
                                       stdin=subprocess.DEVNULL, preexec_fn=x11.die_with_parent)
        try:
            return program_run.wait()
        finally:
            if program_run.poll() is None:
                subprocess.run([WINESERVER, "-k"], env=prefix_env, stderr=subprocess.DEVNULL)
                program_run.wait()
    finally:
        # Wine's desktop keeps the display open until the prefix's last process ends.
        if os.path.isdir(prefix):
            subprocess.run([WINESERVER, "-w"], env=prefix_env, timeout=60)
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
