// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A comparison as the fragment of a link: the curves on the graph and the
// texts of the input edits, so that a teacher can hand a class the graph
// they prepared. The fragment reads as
//
//   v=1&curve=1,40,0.1,0,10,blue&curve=2,40,0.1,0,10,red&mass=2&k=40&x0=0.1&t=2&start=0&end=10
//
// - "v=1" first: the format's version, so that a later format can be told
//   apart and refused by name rather than as damaged;
// - one "curve=" per curve, in drawing order: mass (kg), spring constant
//   (N/m), initial stretch (m), graph start and end time (s), as the
//   shortest text that reads back as the same double, with a point, and
//   the name of its colour;
// - the texts of the six input edits as typed ("mass", "k", "x0", "t",
//   "start", "end", each once), percent-encoded except for letters, digits,
//   "-._~" and the comma, which a decimal comma keeps readable.
//
// Nothing here depends on the browser: the page's address and its changes
// are WebPage's, the drawing is the window's.

#include <QString>

#include <array>
#include <cstddef>
#include <vector>

/** One curve of a comparison: the parameters it is drawn with and its colour. */
struct LinkedCurve
{
    double mass = 0.0;           // kg
    double springConstant = 0.0; // N/m
    double stretch0 = 0.0;       // m
    double start = 0.0;          // s
    double end = 0.0;            // s
    std::size_t colourIndex = 0; // into CurveColours

    bool operator==(const LinkedCurve &) const = default;
};

/** The input edits whose texts a link carries, in this order. */
enum class LinkedField : std::size_t { Mass, SpringConstant, Stretch0, CalcTime, GraphTimeStart, GraphTimeEnd };
inline constexpr std::size_t LinkedFieldCount = 6;

struct Comparison
{
    std::vector<LinkedCurve> curves;
    std::array<QString, LinkedFieldCount> fields; // by LinkedField

    bool operator==(const Comparison &) const = default;
};

class ComparisonLink
{
public:
    /** The format a link is written in, and the only one read. */
    static constexpr int Version = 1;
    /** The most a link holds: longer fragments or more curves are refused, not drawn. */
    static constexpr qsizetype MostFragmentBytes = 8 * 1024;
    static constexpr std::size_t MostCurves = 100;

    /** What is wrong with a fragment, for a test to tell the refusals apart. */
    enum class Problem { None, TooLong, TooManyCurves, UnknownVersion, Malformed, NotANumber };

    /** The fragment (without "#") that holds @p comparison. */
    static QString fragment(const Comparison &comparison);

    /**
     * Reads @p fragment (without "#"). Returns whether it holds a
     * comparison; where it does not, @p problem and @p message (one line
     * for the user) say why and @p comparison is left as it was.
     */
    static bool read(const QString &fragment, Comparison &comparison, Problem &problem, QString &message);
};
