// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpringModel.h"

#include "FloatingPoint.h"
#include "FormatResult.h"

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double MinusTwentyPi = -62.83185307179586;
// ln 0.37 as written to 15 significant digits; the stored constant, not a
// logarithm computed at run time, is what the shown time constants rest on.
constexpr double LnZeroPoint37 = -0.994252273343867;
constexpr double MinusTenPeriods = -10.0;
constexpr int ShownDecimals = 3;

// x0 · e^(-t/τ) · sin(ω·t), with ω recomputed as sqrt(k/m) and the
// exponential multiplied by x0 before the sine. The envelope is evaluated
// first: when m/k has underflowed, τ is 0 and k/m overflows, and the fault
// reported must be the division by τ (0/0 at t = 0), not the overflow.
double stretchAt(double m, double k, double x0, double tau, double t)
{
    const double envelope = fp::mul(fp::exp(fp::div(fp::neg(t), tau)), x0);
    const double omega = fp::sqrt(fp::div(k, m));
    const double sine = fp::sin(fp::mul(omega, t));
    return fp::mul(sine, envelope);
}

} // namespace

void SpringCalculation(double m, double k, double x0, double tc, double t0, double t1, bool CalcMode,
                       TArray &TimeValues, TArray &StretchValues, ResultDisplay &display, char decimalSeparator)
{
    const double tau = fp::div(fp::mul(fp::sqrt(fp::div(m, k)), MinusTwentyPi), LnZeroPoint37);
    const double period = fp::mul(fp::sqrt(fp::div(m, k)), TwoPi);
    display.showPeriod(FormatResult(period, ShownDecimals, decimalSeparator));

    // Equal to tau in exact arithmetic, but it often differs in the last bit;
    // it is only shown.
    const double shownTau = fp::div(fp::mul(MinusTenPeriods, period), LnZeroPoint37);
    display.showTimeConstant(FormatResult(shownTau, ShownDecimals, decimalSeparator));

    if (CalcMode) {
        const double stretch = stretchAt(m, k, x0, tau, tc);
        display.showSpringStretch(FormatResult(stretch, ShownDecimals, decimalSeparator));
    }

    const double step = fp::div(fp::sub(t1, t0), static_cast<double>(SampleCount));
    TimeValues.assign(SampleCount, 0.0);
    StretchValues.assign(SampleCount, 0.0);

    // Times build up by repeated addition. The count bounds the loop as well
    // as the time test: the sum can fall just short of t1 after SampleCount
    // steps, and in a very narrow interval t + step can equal t.
    double t = t0;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        const double x = stretchAt(m, k, x0, tau, t);
        TimeValues[i] = t;
        StretchValues[i] = x;
        t = fp::add(t, step);
        if (fp::greaterEqual(t, t1))
            break;
    }
}
