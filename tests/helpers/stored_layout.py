# SPDX-License-Identifier: GPL-3.0-or-later
"""The window's stored layout as the build writes it (layout.json), for the
end-to-end tests: where each control lies, in pixels at the design density.

ctest gives its path in QUIVELLA_LAYOUT.
"""

import json
import os


def _load():
    path = os.environ.get("QUIVELLA_LAYOUT")
    if not path:
        raise SystemExit("QUIVELLA_LAYOUT must name the layout.json the build writes; run the test through ctest")
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except OSError as error:
        raise SystemExit(f"cannot read the stored layout {path}: {error.strerror}; "
                         "build the target quivella_layout first") from None


def _rect(control):
    return control["left"], control["top"], control["width"], control["height"]


_layout = _load()
DESIGN_DPI = _layout["designDotsPerInch"]
WINDOW_POS = (_layout["window"]["left"], _layout["window"]["top"])
CLIENT_SIZE = (_layout["client"]["width"], _layout["client"]["height"])
CONTROLS = {control["name"]: _rect(control) for control in _layout["controls"]}
EDITS = {control["name"]: _rect(control) for control in _layout["controls"] if control["kind"] == "edit"}
BUTTONS = {control["name"]: _rect(control) for control in _layout["controls"] if control["kind"] == "button"}
IMAGE_POS = CONTROLS["imDraw"][:2]
IMAGE_SIZE = CONTROLS["imDraw"][2:]
