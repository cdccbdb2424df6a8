// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stored layout of the main window: every control with its place, size,
// text, font and focus behaviour, designed at 120 pixels per inch.

class QMainWindow;
class QWidget;

/** Pixel density the layout was designed at. */
inline constexpr int DesignDotsPerInch = 120;

/**
 * Builds the window's menu and controls from the stored layout at its design
 * values: each control is a child of @p client named after its layout entry,
 * in the stored order, with tab order and focus policies as laid out.
 */
void ApplyStoredLayout(QMainWindow &window, QWidget &client);

/**
 * Scales the window from the design density to @p dotsPerInch: the client
 * area's size, every control's position and size and every font height are
 * multiplied by dotsPerInch / 120 and rounded to the nearest pixel. Does
 * nothing when the density is not positive or equals the design density.
 */
void ScaleToDensity(QMainWindow &window, QWidget &client, double dotsPerInch);
