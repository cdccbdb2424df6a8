// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The damped spring: x(t) = x0 · e^(-t/τ) · sin(ω·t), with ω = sqrt(k/m),
// period T = 2π·sqrt(m/k) and a time constant τ tied to ten periods, so that
// the envelope has fallen to 0.37 after ten of them.

#include <cstddef>
#include <string>
#include <vector>

/** A growable array of doubles: sample times (s) or stretches (m). */
using TArray = std::vector<double>;

/** Number of samples of a stretch curve, and divisor of the graph interval. */
inline constexpr std::size_t SampleCount = 1000;

/**
 * The time constant's factors, τ = sqrt(m/k) · MinusTwentyPi / LnZeroPoint37:
 * -20π, and ln 0.37 as written to 15 significant digits. The stored
 * constant, not a logarithm computed at run time, is what the shown time
 * constants rest on.
 */
inline constexpr double MinusTwentyPi = -62.83185307179586;
inline constexpr double LnZeroPoint37 = -0.994252273343867;

/** Where the model shows its three results, as texts. */
class ResultDisplay
{
public:
    virtual ~ResultDisplay() = default;
    virtual void showPeriod(const std::string &text) = 0;
    virtual void showTimeConstant(const std::string &text) = 0;
    virtual void showSpringStretch(const std::string &text) = 0;
};

/**
 * Computes period and time constant and shows them; in calculation mode
 * (@p CalcMode true) also the stretch at time @p tc. In both modes samples
 * the stretch over [@p t0, @p t1] into @p TimeValues (s) and
 * @p StretchValues (m), which come back with exactly SampleCount entries.
 * Texts are shown in this order as each is known, so a floating-point fault
 * (EMathError) at a later step leaves the earlier texts on display.
 */
void SpringCalculation(double m, double k, double x0, double tc, double t0, double t1, bool CalcMode,
                       TArray &TimeValues, TArray &StretchValues, ResultDisplay &display, char decimalSeparator);
