# SPDX-License-Identifier: GPL-3.0-or-later
"""A second cross build of the Windows downloads, for the tests that compare
it with the first or give it what the first lacks: configured with the
cross-built Qt's qt-cmake and built with Ninja, taking its host tools and
help document from the native build as `make windows` does, and building
only the targets asked for. Every step's output goes to one log, whose end
is shown when a step fails."""

import os
import shutil
import subprocess

from session import log


def require_tools(*tools):
    """Ends the test with a FAIL naming the first of tools, or of the tools every build needs, that is not
    installed."""
    for tool in (*tools, "cmake", "ninja"):
        if shutil.which(tool) is None:
            raise SystemExit(f"FAIL: {tool} is not installed (scripts/install-deps.sh --windows installs it)")


def run(command, log_path, **kwargs):
    """Runs a step, its output into log_path; on failure ends the test showing the log's end."""
    with open(log_path, "ab") as out:
        result = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, **kwargs)
    if result.returncode != 0:
        with open(log_path, "rb") as f:
            tail = f.read().decode(errors="replace").splitlines()[-30:]
        raise SystemExit("\n".join(tail) + f"\nFAIL: {os.path.basename(command[0])} {command[1]} failed "
                         f"(the whole log: {log_path})")


def build_environment(**settings):
    """This process's environment with settings, for the second build. CTest called from make hands on its job
    server settings, which mean nothing to the second build."""
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    env.update(settings)
    return env


def build(qt_cmake, source, build_folder, build_type, native_build, targets, log_path, env, options=(),
          verbose=False):
    """Configures source's cross build in build_folder with the cache options given, and builds targets; verbose
    shows every command in the log."""
    run([qt_cmake, "-S", source, "-B", build_folder, "-G", "Ninja", f"-DCMAKE_BUILD_TYPE={build_type}",
         f"-DQUIVELLA_NATIVE_BUILD={native_build}", "-DBUILD_TESTING=OFF", *options], log_path, env=env)
    run(["cmake", "--build", build_folder, *(["--verbose"] if verbose else []),
         "--parallel", str(min(os.cpu_count() or 2, 8)), "--target", *targets], log_path, env=env)


def finish(checks, work):
    """Reports the count of checks and returns the exit code: 0 when every check passed and there was at least
    one. The work folder goes when the test passed and stays to be looked at when it failed."""
    log(f"{checks.passed} passed, {len(checks.failed)} failed")
    if checks.passed and not checks.failed:
        shutil.rmtree(work, ignore_errors=True)
        return 0
    return 1
