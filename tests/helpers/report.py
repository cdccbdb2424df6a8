# SPDX-License-Identifier: GPL-3.0-or-later
"""How an end-to-end test reports: every check as it is made, PASS or FAIL,
a failed check not stopping the ones after it, and a count at the end.

Something the test waits for that does not come (a window, a picture, the
program's end) is a Failure: what follows could not be checked, so the test
ends there, with that reported as a failed check too.
"""

import signal
import subprocess

from session import Failure, log


class Checks:
    """The checks of one test run, reported one by one."""

    def __init__(self):
        self.passed = 0
        self.failed = []

    def check(self, ok, what, problem=""):
        """Reports whether what holds; problem says why not. Returns ok."""
        if ok:
            self.passed += 1
            log(f"PASS: {what}")
        else:
            self.failed.append(what)
            log(f"FAIL: {what}" + (f": {problem}" if problem else ""))
        return ok

    def none_of(self, what, problems, shown=20):
        """One check that holds when the list of problems found is empty."""
        listed = "\n  ".join(problems[:shown])
        more = f"\n  and {len(problems) - shown} more" if len(problems) > shown else ""
        return self.check(not problems, what, f"\n  {listed}{more}")


def run_test(session, body, failure_picture=None):
    """Runs body(checks), the checks of one test on session, and stops the session's servers afterwards.
    Returns the exit code: 0 when every check passed and there was at least one."""
    checks = Checks()

    # CTest ends a test that runs too long with SIGTERM; the servers go with it.
    def terminate(signum, frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, terminate)
    signal.signal(signal.SIGINT, terminate)
    try:
        body(checks)
    except (Failure, subprocess.TimeoutExpired) as error:
        checks.check(False, "the test ran to its end", str(error))
        session.report_failure(failure_picture)
    finally:
        session.stop()
    log(f"{checks.passed} checks passed, {len(checks.failed)} failed")
    return 0 if checks.passed and not checks.failed else 1
