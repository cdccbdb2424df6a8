#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Offers the package made on this machine to the other supported releases.

A package depends on the libraries of the release it is made on, in that
release's versions, so that a release which cannot run its program refuses
it instead of installing a program that does not start. For each supported
release other than this machine's own, in a copy of a minimal root of it
(scripts/debian-root.sh, kept in the work folder), apt is asked to install the
package from its file:

- a release older than this one must refuse it, for want of a library it
  depends on: the program was built against newer libraries (Qt, for one,
  marks every program with the version it was built against);
- a newer release may refuse it the same way or install it; installed, the
  program must start as its desktop entry starts it and show its window
  with its captions whole.

Usage: install_in_other_release.py <source folder> <package.deb> <work folder> <supported suite>...
"""

import os
import sys

from debian_root import check_program, copy_package, fresh_root, os_release, run_as_root, run_in_root
from session import Failure, log


def offer(source, package, work, suite, own_version):
    root = fresh_root(source, work, suite, "other-root")
    version = os_release(os.path.join(root, "etc", "os-release")).get("VERSION_ID", "")
    if not version.isdigit():
        raise Failure(f"the {suite} root's /etc/os-release has no release number")
    install = copy_package(root, package)
    try:
        run_in_root(root, install, f"install on Debian {version} ({suite})", cwd="/tmp")
    except Failure as refusal:
        if "unmet dependencies" not in str(refusal).lower():
            raise
        log(f"Debian {version} ({suite}) refuses the package for want of what it depends on:\n{refusal}")
        return
    if int(version) < int(own_version):
        raise Failure(f"Debian {version} ({suite}) installed the package made on Debian {own_version}, whose "
                      "libraries it does not have in those versions")
    check_program(root)
    log(f"on Debian {version} ({suite}) the package installs and its program runs")


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    source, package, work = (os.path.realpath(arg) for arg in sys.argv[1:4])
    suites = sys.argv[4:]

    def offer_to_the_others():
        own = os_release()
        own_suite, own_version = own.get("VERSION_CODENAME", ""), own.get("VERSION_ID", "")
        if not own_version.isdigit():
            raise Failure("/etc/os-release has no release number")
        others = [suite for suite in suites if suite != own_suite]
        if not others:
            raise Failure(f"no supported release other than this machine's {own_suite} among {suites}")
        for suite in others:
            offer(source, package, work, suite, own_version)

    return run_as_root(__file__, source, offer_to_the_others)


if __name__ == "__main__":
    sys.exit(main())
