# SPDX-License-Identifier: GPL-3.0-or-later
"""The spring model as the program computes it, in Python's doubles, and the
picture's pixels at which the program plots it: what the end-to-end tests
compare the program's graph and copied numbers with."""

import math

from stored_layout import IMAGE_SIZE


def model_samples(m, k, x0, t0, t1):
    """The 1000 (time, stretch) samples of the Draw command."""
    tau = (math.sqrt(m / k) * -62.83185307179586) / -0.994252273343867
    step = (t1 - t0) / 1000
    samples = []
    t = t0
    for _ in range(1000):
        x = math.sin(math.sqrt(k / m) * t) * (math.exp((-t) / tau) * x0)
        samples.append((t, x))
        t = t + step
        if t >= t1:
            break
    return samples


def curve_pixels(samples, t0, t1, stretch_max):
    """The picture coordinates of each sample at the stored image size."""
    w, h = IMAGE_SIZE
    zero_row = (h - 40) // 2
    points = []
    for t, x in samples:
        px = round(float(w - 80) * ((t - t0) / (t1 - t0)) + 70.0)  # round() ties to even
        py = zero_row - round(float(h - 80) * (x / (2.0 * stretch_max)))
        points.append((px, py))
    return points
