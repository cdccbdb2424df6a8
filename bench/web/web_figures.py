#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the browser download, measured in headless Chromium.

First frame: the time from the start of a page's navigation to the first
frame shown after Qt first drew the window (the animation frame after its
first putImageData on a canvas), for the download's page and for a bare Qt
window's page built the same way, each loaded fresh (a new browser context:
no cache) in turn, alternating which goes first; the medians are compared.
Transferred size: the sum of the gzip -9 sizes of every file the download's
page loads from its server.

Usage: web_figures.py <download folder> <bare window's page>
           --first-frame-limit RATIO --transfer-limit-mib MIB [--runs N]
The limits are the build's (bench/CMakeLists.txt), which passes them on.
Exit code 0 when every figure is within its limit.
"""

import argparse
import os
import statistics
import subprocess
import sys
import urllib.parse

from chromium import Browser, Page, Server
from session import Failure

# Notes the time of the first frame after Qt's first drawing into a canvas.
FIRST_FRAME_PROBE = """
(() => {
    const original = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (window.quivellaFirstDraw === undefined) {
            window.quivellaFirstDraw = performance.now();
            requestAnimationFrame(() => { window.quivellaFirstFrame = performance.now(); });
        }
        return original.apply(this, args);
    };
})();
"""


def first_frame_ms(browser, url, requests=None):
    """One fresh load of url: milliseconds from the start of its navigation to its first frame."""
    context = browser.call("Target.createBrowserContext")["browserContextId"]
    try:
        target = browser.call("Target.createTarget", url="about:blank", browserContextId=context)["targetId"]
        page = Page(browser, target)
        page.call("Page.addScriptToEvaluateOnNewDocument", source=FIRST_FRAME_PROBE)
        if requests is not None:
            page.call("Network.enable")
        page.open(url)
        value = page.wait_for(f"the first frame of {url}", "window.quivellaFirstFrame", timeout=60)
        if requests is not None:
            while True:
                try:
                    event = browser.take_event("Network.responseReceived", session=page.session, timeout=0.1)
                except Failure:
                    break
                requests.append((event["response"]["url"], event["response"]["status"]))
        return value
    finally:
        browser.call("Target.disposeBrowserContext", browserContextId=context)


def gzip_size(path):
    return len(subprocess.run(["gzip", "-9", "-n", "-c", path], stdout=subprocess.PIPE, check=True).stdout)


def main():
    parser = argparse.ArgumentParser(description="Figures of the browser download in headless Chromium.")
    parser.add_argument("folder")
    parser.add_argument("bare_page")
    parser.add_argument("--first-frame-limit", type=float, required=True,
                        help="largest ratio of the first frames' medians")
    parser.add_argument("--transfer-limit-mib", type=float, required=True,
                        help="largest gzipped size of what the page loads")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    folder, bare_page = args.folder, args.bare_page
    runs = max(1, args.runs)
    for path in (folder, bare_page):
        if not os.path.exists(path):
            print(f"web_figures.py: {path} is missing; build it first (make bench-web)", file=sys.stderr)
            return 1
    program_server = Server(folder)
    bare_server = Server(os.path.dirname(bare_page))
    browser = Browser(ratio=1)
    pages = {"program": program_server.url, "bare": bare_server.url + os.path.basename(bare_page)}
    times = {"program": [], "bare": []}
    requests = []
    try:
        # One load each that is not counted, as the files come into the page cache.
        for name, url in pages.items():
            first_frame_ms(browser, url, requests if name == "program" else None)
        for i in range(runs):
            for name in (("program", "bare") if i % 2 == 0 else ("bare", "program")):
                times[name].append(first_frame_ms(browser, pages[name]))
    except Failure as error:
        print(f"web_figures.py: {error}", file=sys.stderr)
        return 1
    finally:
        version = browser.version
        browser.stop()
        program_server.stop()
        bare_server.stop()

    # What the page loaded from its own server, as files of the folder.
    loaded = set()
    for url, status in requests:
        path = urllib.parse.unquote(urllib.parse.urlparse(url).path).lstrip("/") or "index.html"
        if url.startswith(program_server.url) and status == 200:
            loaded.add(path)
    sizes = {path: (os.path.getsize(os.path.join(folder, path)), gzip_size(os.path.join(folder, path)))
             for path in sorted(loaded)}
    transferred = sum(packed for _, packed in sizes.values()) / (1 << 20)

    program, baseline = statistics.median(times["program"]), statistics.median(times["bare"])
    ratio = program / baseline
    print(f"\nBrowser figures in headless {version}: medians of {runs} fresh loads each")
    print(f"{'figure':<40} {'quivella':>10} {'bare window':>12} {'measured':>10} {'limit':>8}")
    print(f"{'first frame after page load':<40} {program:7.0f} ms {baseline:9.0f} ms {ratio:9.2f}× "
          f"{args.first_frame_limit:7.1f}×")
    print(f"{'transferred, gzip -9':<40} {'':>10} {'':>12} {transferred:6.2f} MiB {args.transfer_limit_mib:4.0f} MiB")
    for path, (size, packed) in sizes.items():
        print(f"  {path:<38} {size / (1 << 20):7.2f} MiB, gzip -9 {packed / (1 << 20):6.2f} MiB")
    print("  loads (ms): quivella " + " ".join(f"{t:.0f}" for t in times["program"]) +
          "; bare " + " ".join(f"{t:.0f}" for t in times["bare"]))
    if not loaded:
        print("web_figures.py: the page loaded nothing that could be measured", file=sys.stderr)
        return 1
    over = [name for name, bad in (("first frame", ratio > args.first_frame_limit),
                                   ("transferred size", transferred > args.transfer_limit_mib)) if bad]
    if over:
        sys.stdout.flush()
        print(f"over the limit: {', '.join(over)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
