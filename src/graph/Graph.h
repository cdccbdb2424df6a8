// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stretch graph: an empty coordinate system (frame, zero-stretch axis,
// stretch axis, time axis and their ticks) and the curves drawn over it.
// All geometry follows the image widget's own size, read afresh each time.

#include "SpringModel.h"

#include <QRgb>

#include <array>
#include <cstddef>
#include <cstdint>

class ImageWidget;

/** The six curve colours, used in turn: blue, red, lime, fuchsia, aqua, green. */
inline constexpr std::array<QRgb, 6> CurveColours = {
    0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFFFF00FF, 0xFF00FFFF, 0xFF008000,
};

/** The names of the curve colours, in the same order, as the help document and the copied data give them. */
inline constexpr std::array<const char *, CurveColours.size()> CurveColourNames = {
    "blue", "red", "lime", "fuchsia", "aqua", "green",
};

/** Caption and text of the box that refuses a curve too large for the scale. */
inline constexpr const char *DrawingErrorCaption = "Drawing error";
inline constexpr const char *DrawingErrorText = "Curve will not fit on drawing area!";

/** Row of the zero-stretch axis for an image @p height pixels high. */
inline constexpr int ZeroStretchRow(int height) { return (height - 40) / 2; }

/** Draws the empty graph over the whole picture of @p image. */
void DrawAxes(ImageWidget &image);

/** Gives @p image a new picture of its own size and draws the empty graph on it. */
void NewGraphPicture(ImageWidget &image);

/** The largest absolute value in @p values (at least one entry); a NaN entry is an invalid operation. */
double MaxAbsValue(const TArray &values);

/**
 * Plots @p stretches (m) against @p times (s) over [@p start, @p end] in the
 * next colour after @p curveIndex. The first curve of a series
 * (@p curveIndex -1) sets @p stretchMax, the vertical scale; a curve whose
 * largest absolute stretch exceeds it by more than 0.001 m is refused with
 * the "Drawing error" box, leaving both unchanged. Every point is worked out
 * before any is drawn: a floating-point fault ends the call with nothing of
 * the curve on the picture, @p curveIndex advanced all the same.
 */
void DrawCurve(ImageWidget &image, double start, double end, std::int32_t &curveIndex, double &stretchMax,
               const TArray &times, const TArray &stretches);

/**
 * Draws again, in colour @p colourIndex, a curve that DrawCurve drew with
 * the scale @p stretchMax, by the same mapping at the picture's present
 * size. Returns false, with nothing drawn, where a point would be a
 * floating-point fault at that size.
 */
bool RedrawCurve(ImageWidget &image, double start, double end, std::size_t colourIndex, double stretchMax,
                 const TArray &times, const TArray &stretches);
