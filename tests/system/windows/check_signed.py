#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Signing: a build given a certificate signs quivella.exe before the zip
and the installer take it, the uninstaller before the installer packs it,
the installer and the MSI once made, and every signature verifies against
that certificate; the password, read from its file, is in no file and no
output of the build. The build without a certificate signs nothing.

Then the same build folder again: with a second certificate every download
is signed anew and verifies against it alone; with a time-stamp server
added (one that does not answer) and with a wrong password file, signing
runs again and fails, the build fails, and dist/ holds none of the earlier
downloads.

The certificate is a throwaway self-signed one, made with openssl in the
work folder. The signed build has a build folder of its own, takes its host
tools and help document from the native build, as `make windows` does, and
builds only the downloads. The uninstaller is checked as the installer
writes it, after a silent install under Wine.

Usage: check_signed.py <source folder> <unsigned cross build> <native build> <qt-cmake>
                       <build type> <wine-run.sh> <work folder> <target>...
Exit code 0: passed, 1: failed.
"""

import glob
import os
import shutil
import subprocess
import sys
import time
import zipfile

import cross_build
from report import Checks
from session import log

# Spaces, quotes and a dollar: the password must reach osslsigncode as it is,
# through no shell and no command line.
PASSWORD = 'Kein "Geheimnis" $HOME für Tests'


def make_certificate(folder, log_path, subject="Quivella test signer"):
    """A self-signed code-signing certificate: its PKCS#12 file, the file of
    its password and the certificate alone, which verifying trusts."""
    os.makedirs(folder)
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    pkcs12, password = os.path.join(folder, "cert.p12"), os.path.join(folder, "password.txt")
    with open(password, "w", encoding="utf-8") as f:
        f.write(PASSWORD + "\n")
    cross_build.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                     "-days", "2", "-subj", f"/CN={subject}", "-addext", "extendedKeyUsage=codeSigning"],
                    log_path)
    cross_build.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pkcs12,
                     "-passout", "file:" + password], log_path)
    os.remove(key)
    return pkcs12, password, cert


def verify(path, cert):
    """None when path has a signature that verifies against cert, else why not."""
    result = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", path], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, errors="replace")
    if result.returncode == 0 and "Signature verification: ok" in result.stdout:
        return None
    lines = [line for line in result.stdout.splitlines() if line.strip()]
    return "; ".join(lines[-4:]) or f"osslsigncode verify gave {result.returncode}"


def has_signature(path, work):
    out = os.path.join(work, "extracted-signature")
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run(["osslsigncode", "extract-signature", "-in", path, "-out", out],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return result.returncode == 0


def downloads(build):
    """The program as shipped, and every installer in dist/."""
    dist = os.path.join(build, "dist")
    return [os.path.join(dist, "Quivella", "quivella.exe")] + sorted(
        glob.glob(os.path.join(dist, "*.exe")) + glob.glob(os.path.join(dist, "*.msi")))


def files_holding(folder, text):
    found = []
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            if not os.path.islink(path) and os.path.isfile(path):
                with open(path, "rb") as f:
                    if text in f.read():
                        found.append(path)
    return found


def main():
    if len(sys.argv) < 9:
        print(__doc__, file=sys.stderr)
        return 2
    source, unsigned_build, native_build, qt_cmake = (os.path.abspath(a) for a in sys.argv[1:5])
    build_type = sys.argv[5]
    wine_run, work = os.path.abspath(sys.argv[6]), os.path.abspath(sys.argv[7])
    targets = sys.argv[8:]
    cross_build.require_tools("openssl", "osslsigncode", qt_cmake)

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    log_path = os.path.join(work, "build.log")
    started = time.monotonic()
    pkcs12, password, cert = make_certificate(os.path.join(work, "Zertifikat für Tests"), log_path)
    build = os.path.join(work, "build")
    # Verbose, so that the log holds every command the password might be on.
    cross_build.build(qt_cmake, source, build, build_type, native_build, targets, log_path,
                      cross_build.build_environment(), verbose=True,
                      options=(f"-DQUIVELLA_SIGN_PKCS12={pkcs12}", f"-DQUIVELLA_SIGN_PASSWORD_FILE={password}"))
    log(f"signed build: {time.monotonic() - started:.0f} s")

    checks = Checks()
    signed = downloads(build)
    checks.check(any(p.endswith("-setup.exe") for p in signed), "the signed build made an installer",
                 f"it made {signed}")
    for path in signed:
        problem = verify(path, cert)
        checks.check(problem is None, f"{os.path.relpath(path, build)} is signed with the test certificate", problem)

    zipped = glob.glob(os.path.join(build, "dist", "*.zip"))
    for zip_path in zipped:
        with zipfile.ZipFile(zip_path) as archive:
            archive.extract("Quivella/quivella.exe", os.path.join(work, "from-zip"))
        problem = verify(os.path.join(work, "from-zip", "Quivella", "quivella.exe"), cert)
        checks.check(problem is None, f"the quivella.exe in {os.path.basename(zip_path)} is signed", problem)
    checks.check(bool(zipped), "the signed build made a zip")

    # The programs the installer writes, the uninstaller among them, as
    # they reach the user's disk.
    setups = [p for p in signed if p.endswith("-setup.exe")]
    if setups:
        prefix = os.path.join(work, "prefix")
        install_env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        install_env["LANG"] = "en_US.UTF-8"
        result = subprocess.run([wine_run, prefix, setups[0], "/S", r"/D=C:\Signiert"], env=install_env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=dict(install_env, WINEPREFIX=prefix), timeout=300)
        installed = sorted(glob.glob(os.path.join(prefix, "drive_c", "Signiert", "**", "*.exe"), recursive=True))
        uninstallers = [p for p in installed if os.path.basename(p).lower() != "quivella.exe"]
        if checks.check(result.returncode == 0 and uninstallers, "the installer installed the program and "
                        "its uninstaller silently under Wine",
                        f"exit code {result.returncode}, it wrote {installed}: "
                        f"{result.stdout.decode(errors='replace')[-400:]}"):
            for path in installed:
                problem = verify(path, cert)
                checks.check(problem is None, f"the installed {os.path.basename(path)} is signed", problem)

    with open(log_path, "rb") as f:
        in_output = [log_path] if PASSWORD.encode() in f.read() else []
    checks.none_of("the password is in no file of the build and not in its output",
                   files_holding(build, PASSWORD.encode()) + in_output)

    unsigned = [p for p in downloads(unsigned_build) if has_signature(p, work)]
    checks.none_of("the build without a certificate signed nothing", unsigned)

    resign(checks, work, log_path, qt_cmake, source, build, build_type, native_build, targets, cert)
    return cross_build.finish(checks, work)


def rebuild(qt_cmake, source, build, build_type, native_build, targets, log_path, options):
    """The build folder configured with other signing options and built again; the build's exit code."""
    env = cross_build.build_environment()
    with open(log_path, "ab") as out:
        for command in ([qt_cmake, "-S", source, "-B", build, *options],
                        ["cmake", "--build", build, "--parallel", str(min(os.cpu_count() or 2, 8)),
                         "--target", *targets]):
            code = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, env=env).returncode
            if code != 0:
                return code
    return 0


def resign(checks, work, log_path, qt_cmake, source, build, build_type, native_build, targets, first_cert):
    """Signing follows its inputs: another certificate signs everything again; a time-stamp server or a wrong
    password file makes signing run again, and its failure leaves no earlier download in dist/."""
    pkcs12, password, cert = make_certificate(os.path.join(work, "Zweites Zertifikat"), log_path,
                                              "Quivella second signer")
    options = [f"-DQUIVELLA_SIGN_PKCS12={pkcs12}", f"-DQUIVELLA_SIGN_PASSWORD_FILE={password}"]
    code = rebuild(qt_cmake, source, build, build_type, native_build, targets, log_path, options)
    checks.check(code == 0, "the build again with a second certificate", f"exit code {code} (log: {log_path})")
    for path in downloads(build):
        problem = verify(path, cert)
        checks.check(problem is None and verify(path, first_cert) is not None,
                     f"{os.path.relpath(path, build)} is signed anew, with the second certificate alone",
                     problem or "it still verifies against the first")

    wrong = os.path.join(work, "wrong-password.txt")
    with open(wrong, "w", encoding="utf-8") as f:
        f.write("not the password\n")
    # Port 9 (discard) on this machine: no time-stamp server answers there.
    for what, changed in (("a time-stamp server added", ["-DQUIVELLA_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/"]),
                          ("a wrong password file", ["-DQUIVELLA_SIGN_TIMESTAMP_URL=",
                                                     f"-DQUIVELLA_SIGN_PASSWORD_FILE={wrong}"])):
        code = rebuild(qt_cmake, source, build, build_type, native_build, targets, log_path,
                       [options[0], *([options[1]] if "PASSWORD" not in changed[-1] else []), *changed])
        left = sorted(os.path.basename(p) for p in glob.glob(os.path.join(build, "dist", "*"))
                      if p.endswith((".zip", ".exe", ".msi")))
        checks.check(code != 0 and not left, f"with {what}, signing runs again, fails, and the build fails "
                     "leaving no download in dist/", f"exit code {code}, in dist/: {left}")


if __name__ == "__main__":
    sys.exit(main())
