// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

/**
 * Draws the application icon, a block hanging from a spring under a ceiling
 * bar, @p size pixels square on a transparent ground. Every edge is placed on
 * the pixel grid of that size, so the small images stay sharp.
 */
QImage PaintMainIcon(int size);
