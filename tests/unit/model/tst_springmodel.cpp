// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"
#include "SpringModel.h"

#include <QStringList>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Records every text the model writes, in order, as "field: text".
class RecordingDisplay : public ResultDisplay
{
public:
    // Each override adds its own field name, so a text sent to the wrong field fails the
    // comparison even if the text itself is right.
    void showPeriod(const std::string &text) override { record("period", text); }
    void showTimeConstant(const std::string &text) override { record("time constant", text); }
    void showSpringStretch(const std::string &text) override { record("stretch", text); }

    // Grows by one entry per call and is never cleared, so each test row starts with a new
    // display.
    QStringList writes;

private:
    void record(const char *field, const std::string &text)
    {
        writes << QString::fromLatin1(field) + QStringLiteral(": ") + QString::fromStdString(text);
    }
};

// Named values for the mode argument of SpringCalculation, which would be a bare true or false
// among many numbers at the call.
constexpr bool CalcMode = true;
constexpr bool GraphMode = false;
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Runs SpringCalculation with a recording display and two arrays, then checks texts, samples and
// faults. The call writes the period and the time constant, then in calculation mode the stretch
// at tc, and only after that sizes both arrays and samples from t0 towards t1. The tests rely on
// this order: a fault leaves behind exactly what was done before it.
class TestSpringModel : public QObject
{
    Q_OBJECT

private slots:
    void calculationMode_data();
    void calculationMode();
    void graphMode_data();
    void graphMode();
    void sampleTimes_data();
    void sampleTimes();
    void calculationSamples_data();
    void calculationSamples();
    void narrowInterval_data();
    void narrowInterval();
    void faults_data();
    void faults();
    void nanStretchInGraphMode();
};

// For m = 1 and k = 1 the period is 2π, shown as 6.283, and the time constant is ten periods
// divided by 0.994252273343867, shown as 63.195. The stretch at tc = 1 is then 0.1 · e^(-1/63.195)
// · sin(1), about 0.0828, shown as 0.083.
void TestSpringModel::calculationMode_data()
{
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("tc");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("m=1 k=1 x0=0.1 tc=1") << 1.0 << 1.0 << 0.1 << 1.0 << '.'
                                         << QStringList{"period: 6.283", "time constant: 63.195", "stretch: 0.083"};
    // The time constant is about 3.1598, which rounds to 3.160 and loses its last zero.
    QTest::newRow("m=0.25 k=100 x0=0.1 tc=0.1, trailing zero dropped")
        << 0.25 << 100.0 << 0.1 << 0.1 << '.' << QStringList{"period: 0.314", "time constant: 3.16", "stretch: 0.088"};
    QTest::newRow("m=1 k=10 x0=0.2 tc=5, negative stretch")
        << 1.0 << 10.0 << 0.2 << 5.0 << '.' << QStringList{"period: 1.987", "time constant: 19.984", "stretch: -0.016"};
    QTest::newRow("tc=0 starts at zero") << 1.0 << 1.0 << 0.1 << 0.0 << '.'
                                         << QStringList{"period: 6.283", "time constant: 63.195", "stretch: 0"};
    // The product of a negative x0 and sin(0) is -0, and its text must not carry the sign.
    QTest::newRow("tc=0 with negative x0 gives -0")
        << 1.0 << 1.0 << -0.1 << 0.0 << '.' << QStringList{"period: 6.283", "time constant: 63.195", "stretch: 0"};
    // The double nearest to π is not exactly π, so its sine is about 1.2E-16 and not zero. The
    // stretch rounds to zero at three decimals but is itself non-zero, hence the exponent text.
    QTest::newRow("tc=pi rounds to zero, exponent text")
        << 1.0 << 1.0 << 1.0 << 3.141592653589793 << '.'
        << QStringList{"period: 6.283", "time constant: 63.195", "stretch: 1.17E-16"};
    QTest::newRow("comma separator") << 1.0 << 1.0 << 0.1 << 1.0 << ','
                                     << QStringList{"period: 6,283", "time constant: 63,195", "stretch: 0,083"};
}

void TestSpringModel::calculationMode()
{
    QFETCH(double, m);
    QFETCH(double, k);
    QFETCH(double, x0);
    QFETCH(double, tc);
    QFETCH(char, separator);
    QFETCH(QStringList, writes);

    RecordingDisplay display;
    TArray times;
    TArray stretches;
    // Both graph times are 0 here, so sampling still runs but over an empty interval; only the
    // texts matter to this test.
    SpringCalculation(m, k, x0, tc, 0.0, 0.0, CalcMode, times, stretches, display, separator);
    QCOMPARE(display.writes, writes);
}

void TestSpringModel::graphMode_data()
{
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("m=1 k=1 x0=0.1 over 10 s")
        << 1.0 << 1.0 << 0.1 << 10.0 << QStringList{"period: 6.283", "time constant: 63.195"};
    QTest::newRow("m=0.25 k=100 x0=-0.2 over 1 s")
        << 0.25 << 100.0 << -0.2 << 1.0 << QStringList{"period: 0.314", "time constant: 3.16"};
}

void TestSpringModel::graphMode()
{
    QFETCH(double, m);
    QFETCH(double, k);
    QFETCH(double, x0);
    QFETCH(double, t1);
    QFETCH(QStringList, writes);

    RecordingDisplay display;
    TArray times;
    TArray stretches;
    // A calculation time that would give a stretch text if graph mode wrote one.
    SpringCalculation(m, k, x0, 1.0, 0.0, t1, GraphMode, times, stretches, display, '.');
    QCOMPARE(display.writes, writes);

    // A failed size check returns at once, so the loop below cannot index past the end of an
    // array.
    QCOMPARE(times.size(), SampleCount);
    QCOMPARE(stretches.size(), SampleCount);
    // x0 · e^(-t/τ) · sin(ω·t): zero at t = 0 whatever x0 is, x0 only scales it.
    const double omega = std::sqrt(k / m);
    // The same relation that gives the shown time constant: ten periods over a fixed divisor. With
    // k / m = 1 this is about 63.195.
    const double tau = 10.0 * (2.0 * std::numbers::pi / omega) / 0.994252273343867;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        // The expected stretch uses the stored time and not i times the step, so the drift from
        // adding steps does not count as an error in the stretch.
        const double t = times[i];
        const double expected = x0 * std::exp(-t / tau) * std::sin(omega * t);
        // The tolerance allows for a different order of multiplication, which can change the last
        // bits.
        QVERIFY2(std::fabs(stretches[i] - expected) <= 1e-12,
                 qPrintable(QStringLiteral("entry %1: %2 instead of %3").arg(i).arg(stretches[i]).arg(expected)));
    }
    // At t = 0 the sine is exactly zero, so no tolerance is needed. A negative x0 can give -0.0,
    // which also passes this comparison.
    QVERIFY(stretches[0] == 0.0);
}

// Times come from adding the step again and again, and the expected values include the rounding
// this builds up. Over 0 to 1 the step is 0.001, and entry 999 is 0.9990000000000008. Computing t0
// + i * step instead would change these last digits and fail the row.
void TestSpringModel::sampleTimes_data()
{
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("expected");

    QTest::newRow("0..1, entry 0") << 0.0 << 1.0 << 0 << 0.0;
    QTest::newRow("0..1, entry 1") << 0.0 << 1.0 << 1 << 0.001;
    QTest::newRow("0..1, entry 999 drifts by addition") << 0.0 << 1.0 << 999 << 0.9990000000000008;
    QTest::newRow("0..10 falls short of 10, entry 999") << 0.0 << 10.0 << 999 << 9.989999999999831;
    QTest::newRow("2..3, entry 0 is the start") << 2.0 << 3.0 << 0 << 2.0;
}

void TestSpringModel::sampleTimes()
{
    QFETCH(double, t0);
    QFETCH(double, t1);
    QFETCH(int, index);
    QFETCH(double, expected);

    RecordingDisplay display;
    TArray times;
    TArray stretches;
    // The calculation time of 0 has no part in the result, since graph mode writes no stretch
    // text.
    SpringCalculation(1.0, 1.0, 0.1, 0.0, t0, t1, GraphMode, times, stretches, display, '.');
    QCOMPARE(times.size(), SampleCount);
    QCOMPARE(stretches.size(), SampleCount);
    COMPARE_EXACT(times[static_cast<std::size_t>(index)], expected);
}

// The starting sizes cover arrays that are empty, too short and too long, since the caller may
// pass in arrays left from an earlier call.
void TestSpringModel::calculationSamples_data()
{
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    QTest::addColumn<int>("initialSize");

    QTest::newRow("before any graph, empty arrays") << 0.0 << 0.0 << 0;
    QTest::newRow("before any graph, short arrays") << 0.0 << 0.0 << 3;
    QTest::newRow("before any graph, long arrays") << 0.0 << 0.0 << 2000;
    QTest::newRow("after a Draw with an empty end time") << 0.0 << -1.0 << 0;
}

// Sampling runs in calculation mode too, over whatever graph times the window
// holds; an interval that ends at or before its start stores one sample.
void TestSpringModel::calculationSamples()
{
    QFETCH(double, t0);
    QFETCH(double, t1);
    QFETCH(int, initialSize);

    RecordingDisplay display;
    // The filler 7.0 differs from every expected entry, so a value left over from before the call
    // is noticed.
    TArray times(static_cast<std::size_t>(initialSize), 7.0);
    TArray stretches(static_cast<std::size_t>(initialSize), 7.0);
    SpringCalculation(1.0, 1.0, 0.1, 1.0, t0, t1, CalcMode, times, stretches, display, '.');

    QCOMPARE(times.size(), SampleCount);
    QCOMPARE(stretches.size(), SampleCount);
    // The single stored sample lies at t0 = 0, where the stretch is also 0. It must not be the
    // stretch for tc = 1, which is about 0.083.
    COMPARE_EXACT(times[0], 0.0);
    COMPARE_EXACT(stretches[0], 0.0);
    // Entries after the single sample were never sampled and must read zero, whatever the arrays
    // held before.
    for (std::size_t i = 1; i < SampleCount; ++i) {
        COMPARE_EXACT(times[i], 0.0);
        COMPARE_EXACT(stretches[i], 0.0);
    }
}

void TestSpringModel::narrowInterval_data()
{
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");

    // Doubles near 1e16 are 2 apart. A thousandth of the interval is 0.002, and adding that to
    // 1e16 rounds back to 1e16, so t never moves. The entry count has to end the loop.
    QTest::newRow("2 s at 1e16") << 1e16 << 1e16 + 2.0;
    QTest::newRow("one ulp above 1") << 1.0 << std::nextafter(1.0, 2.0);
}

// The step vanishes against t, so the time test alone would never end the loop.
void TestSpringModel::narrowInterval()
{
    QFETCH(double, t0);
    QFETCH(double, t1);

    RecordingDisplay display;
    TArray times;
    TArray stretches;
    // The damping factor at 1e16 is far too small for a double and becomes 0. This underflow must
    // not raise a fault, or the call would not return normally.
    SpringCalculation(1.0, 1.0, 0.1, 0.0, t0, t1, GraphMode, times, stretches, display, '.');

    QCOMPARE(times.size(), SampleCount);
    QCOMPARE(stretches.size(), SampleCount);
    COMPARE_EXACT(times[0], t0);
    for (std::size_t i = 0; i < SampleCount; ++i) {
        // Both starts are 1 or more, so an entry left at zero would fail here. The check thus also
        // shows that every entry was filled.
        QVERIFY2(times[i] >= t0 && times[i] <= t1, qPrintable(QStringLiteral("entry %1 outside the interval").arg(i)));
        QVERIFY(std::isfinite(stretches[i]));
    }
}

// Each row names the first fault to arise and the texts already written by then. In the underflow
// rows m / k becomes 0 without a fault, so period and time constant are both 0 and the first
// division by the time constant fails: 1/0 is a division by zero, 0/0 an invalid operation.
void TestSpringModel::faults_data()
{
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("tc");
    QTest::addColumn<double>("t0");
    QTest::addColumn<bool>("calcMode");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("arraysSized");

    const QStringList zeroTexts{"period: 0", "time constant: 0"};

    QTest::newRow("m/k underflows, tc > 0 divides by tau = 0")
        << 1e-300 << 1e300 << 0.1 << 1.0 << 0.0 << CalcMode << zeroTexts << Fault::ZeroDivide << false;
    QTest::newRow("m/k underflows, tc = 0 gives 0/0")
        << 1e-300 << 1e300 << 0.1 << 0.0 << 0.0 << CalcMode << zeroTexts << Fault::InvalidOp << false;
    // Graph mode skips the stretch at tc, so the fault comes only at the first sample, after the
    // arrays were sized. The kind of fault now depends on t0 and no longer on tc.
    QTest::newRow("graph: m/k underflows, t0 = 0 gives 0/0 at the first sample")
        << 1e-300 << 1e300 << 0.1 << 1.0 << 0.0 << GraphMode << zeroTexts << Fault::InvalidOp << true;
    QTest::newRow("graph: m/k underflows, t0 > 0 divides by zero at the first sample")
        << 1e-300 << 1e300 << 0.1 << 1.0 << 1.0 << GraphMode << zeroTexts << Fault::ZeroDivide << true;
    // 1e300 / 1e-10 would be 1e310, above the largest double of about 1.8e308. This is the first
    // step of the calculation, so no text is written.
    QTest::newRow("m/k overflows before any text")
        << 1e300 << 1e-10 << 0.1 << 1.0 << 0.0 << CalcMode << QStringList() << Fault::Overflow << false;
    QTest::newRow("graph: m/k overflows before any text")
        << 1e300 << 1e-10 << 0.1 << 1.0 << 0.0 << GraphMode << QStringList() << Fault::Overflow << false;
    // The period of about 1.99e15 still fits 64 bits when scaled by 1000. The time constant is
    // about ten times larger and reaches 2e19, beyond the limit of about 9.22e18, so only the
    // period is shown.
    QTest::newRow("time constant too large to round")
        << 1e29 << 1.0 << 0.1 << 1.0 << 0.0 << CalcMode << QStringList{"period: 1.98691765315922E15"}
        << Fault::InvalidOp << false;
    QTest::newRow("graph: time constant too large to round")
        << 1e29 << 1.0 << 0.1 << 1.0 << 0.0 << GraphMode << QStringList{"period: 1.98691765315922E15"}
        << Fault::InvalidOp << false;
    // x0 has no part in the first two texts, so they are written before the stretch text compares
    // NaN with zero.
    QTest::newRow("NaN x0 fails the zero test of the stretch")
        << 1.0 << 1.0 << qnan << 1.0 << 0.0 << CalcMode << QStringList{"period: 6.283", "time constant: 63.195"}
        << Fault::InvalidOp << false;
}

// A fault ends the call where it arises: texts written before it stay, later
// ones are never written, and the arrays are sized only past the texts.
void TestSpringModel::faults()
{
    QFETCH(double, m);
    QFETCH(double, k);
    QFETCH(double, x0);
    QFETCH(double, tc);
    QFETCH(double, t0);
    QFETCH(bool, calcMode);
    QFETCH(QStringList, writes);
    QFETCH(Fault, fault);
    QFETCH(bool, arraysSized);

    RecordingDisplay display;
    TArray times;
    TArray stretches;
    // Capturing by reference keeps the display and arrays outside the call, so what was written
    // before the fault can still be checked afterwards.
    QCOMPARE(faultOf([&] { SpringCalculation(m, k, x0, tc, t0, t0 + 10.0, calcMode, times, stretches, display, '.'); }),
             fault);
    QCOMPARE(display.writes, writes);

    // Arrays that were never reached must still be empty, as they were passed in.
    const std::size_t size = arraysSized ? SampleCount : 0;
    QCOMPARE(times.size(), size);
    QCOMPARE(stretches.size(), size);
    // Only the first sample was due when the fault came, and it was never stored.
    for (std::size_t i = 0; i < size; ++i) {
        COMPARE_EXACT(times[i], 0.0);
        COMPARE_EXACT(stretches[i], 0.0);
    }
}

// NaN arithmetic is quiet and nothing in graph mode compares a stretch.
void TestSpringModel::nanStretchInGraphMode()
{
    RecordingDisplay display;
    TArray times;
    TArray stretches;
    // The same NaN x0 is a fault in calculation mode, where the stretch is turned into text. Here
    // it only passes through multiplications.
    SpringCalculation(1.0, 1.0, qnan, 0.0, 0.0, 10.0, GraphMode, times, stretches, display, '.');

    // The extra parentheses stop the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE(display.writes, (QStringList{"period: 6.283", "time constant: 63.195"}));
    QCOMPARE(times.size(), SampleCount);
    QCOMPARE(stretches.size(), SampleCount);
    // The times do not depend on x0, so the last entry checked equals the one in sampleTimes for 0
    // to 10.
    COMPARE_EXACT(times[999], 9.989999999999831);
    for (std::size_t i = 0; i < SampleCount; ++i)
        QVERIFY2(qIsNaN(stretches[i]), qPrintable(QStringLiteral("entry %1 is not NaN").arg(i)));
}

QTEST_GUILESS_MAIN(TestSpringModel)
#include "tst_springmodel.moc"
