// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stored layout of the main window: every control with its place, size,
// text, font and focus behaviour, designed at 120 pixels per inch.

class QByteArray;
class QMainWindow;
class QMargins;
class QPoint;
class QRect;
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
 * Lays the window out at @p dotsPerInch: the client area's size, every
 * control's position and size and every font height of the stored layout
 * are multiplied by dotsPerInch / 120 and rounded to the nearest pixel.
 * Does nothing when the density is not positive.
 */
void ScaleToDensity(QMainWindow &window, QWidget &client, double dotsPerInch);

/**
 * Keeps the window, laid out at @p dotsPerInch, on a screen whose free area
 * is @p area, with @p frame around the window and the frame's top-left
 * corner at @p framePos: when the framed window is larger than the area,
 * lays it out again at the largest whole density at which it fits, and
 * moves it where it would reach beyond the area.
 * Returns the density the window is laid out at.
 */
double FitToScreen(QMainWindow &window, QWidget &client, double dotsPerInch, const QRect &area, const QMargins &frame,
                   const QPoint &framePos);

/**
 * The stored layout as JSON, for tools outside the program that need its
 * measures: the design density, the window's place, the client area's size
 * and each control's name, kind and rectangle, at the design density.
 */
QByteArray StoredLayoutJson();
