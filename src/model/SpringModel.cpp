// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpringModel.h"

#include "FloatingPoint.h"
#include "FormatResult.h"

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double MinusTenPeriods = -10.0;
constexpr int ShownDecimals = 3;

// x0 · e^(-t/τ) · sin(ω·t), with ω = sqrt(k/m) (not 2π/T) and the
// exponential multiplied by x0 before the sine.
class Oscillation
{
public:
    Oscillation(double m, double k, double x0, double tau)
        : m_m(m),
          m_k(k),
          m_x0(x0),
          m_tau(tau)
    {
        // ω is the same for every sample, so it is worked out once. Should
        // that fail, each sample works it out again and meets the fault
        // where it belongs: after the envelope.
        try {
            m_omega = fp::sqrt(fp::div(k, m));
            m_omegaKnown = true;
        } catch (const EMathError &) {
            m_omegaKnown = false;
        }
    }

    double stretchAt(double t) const
    {
        // The envelope comes first: when m/k has underflowed, τ is 0 and k/m
        // overflows, and the fault reported must be the division by τ (0/0
        // at t = 0), not the overflow.
        const double envelope = fp::mul(fp::exp(fp::div(fp::neg(t), m_tau)), m_x0);
        const double omega = m_omegaKnown ? m_omega : fp::sqrt(fp::div(m_k, m_m));
        const double sine = fp::sin(fp::mul(omega, t));
        return fp::mul(sine, envelope);
    }

private:
    double m_m;
    double m_k;
    double m_x0;
    double m_tau;
    double m_omega = 0.0;
    bool m_omegaKnown = false;
};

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

    const Oscillation spring(m, k, x0, tau);
    if (CalcMode) {
        const double stretch = spring.stretchAt(tc);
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
        const double x = spring.stretchAt(t);
        TimeValues[i] = t;
        StretchValues[i] = x;
        t = fp::add(t, step);
        if (fp::greaterEqual(t, t1))
            break;
    }
}
