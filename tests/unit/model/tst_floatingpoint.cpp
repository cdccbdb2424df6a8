// SPDX-License-Identifier: GPL-3.0-or-later
#include "FloatingPoint.h"
#include "ModelTestSupport.h"

#include <QTest>

#include <cfloat>
#include <limits>

namespace {

// Checks the fp arithmetic, comparison and rounding calls from tables in which a row gives the
// inputs and either the value expected or the failure that must be raised in its place. For the
// first table, an enumerator names the call, apply makes it, and faultOf turns the outcome into a
// Fault that can be compared. Rounding to a 64-bit integer has a table of its own because its
// result is no double. The last test checks exception types and message texts. Qt Test runs a
// _data slot before the test of the same name, which then runs once per row.
enum class Op {
    Add,
    Sub,
    Mul,
    Div,
    Sqrt,
    Exp,
    Sin,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Equal,
};

// Comparisons come back as 1 or 0 so that every row has a double outcome.
double apply(Op op, double a, double b)
{
    // Sqrt, Exp and Sin take a alone, so b has no effect on them. An exception from the fp call
    // passes straight through to the caller.
    switch (op) {
    case Op::Add:
        return fp::add(a, b);
    case Op::Sub:
        return fp::sub(a, b);
    case Op::Mul:
        return fp::mul(a, b);
    case Op::Div:
        return fp::div(a, b);
    case Op::Sqrt:
        return fp::sqrt(a);
    case Op::Exp:
        return fp::exp(a);
    case Op::Sin:
        return fp::sin(a);
    case Op::Less:
        return fp::less(a, b) ? 1.0 : 0.0;
    case Op::LessEqual:
        return fp::lessEqual(a, b) ? 1.0 : 0.0;
    case Op::Greater:
        return fp::greater(a, b) ? 1.0 : 0.0;
    case Op::GreaterEqual:
        return fp::greaterEqual(a, b) ? 1.0 : 0.0;
    case Op::Equal:
        return fp::equal(a, b) ? 1.0 : 0.0;
    }
    // Not reached for the enumerators above, as each case returns; it gives the function a value
    // on every path.
    return 0.0;
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
// A power of two, so the double is exact. It is one more than the largest qint64, and neighbouring
// doubles just below it are 1024 apart.
constexpr double twoTo63 = 9223372036854775808.0;

} // namespace

// Lets an Op travel through the test table's columns and QFETCH. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Op)

class TestFloatingPoint : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void roundToInt64_data();
    void roundToInt64();
    void faultMessages_data();
    void faultMessages();
};

void TestFloatingPoint::operations_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<double>("expected");

    // Fills column b in the rows of one-operand calls.
    const double unused = 0.0;
    // Fills the expected column in rows that must fault; operations() doesn't compare a result
    // there.
    const double none = 0.0;

    QTest::newRow("1 + 2") << Op::Add << 1.0 << 2.0 << Fault::None << 3.0;
    // Arithmetic passes a NaN operand on without a fault, even beside an operand that would
    // otherwise matter, such as the infinity in the next row. The comparison rows further down
    // expect the opposite.
    QTest::newRow("NaN + 1 is NaN quietly") << Op::Add << qnan << 1.0 << Fault::None << qnan;
    QTest::newRow("NaN + inf is NaN quietly") << Op::Add << qnan << inf << Fault::None << qnan;
    // An infinite result is no overflow when an operand was already infinite; the overflow rows
    // start from finite operands.
    QTest::newRow("inf + 1 is inf") << Op::Add << inf << 1.0 << Fault::None << inf;
    QTest::newRow("inf + -inf is invalid") << Op::Add << inf << -inf << Fault::InvalidOp << none;
    QTest::newRow("max + max overflows") << Op::Add << DBL_MAX << DBL_MAX << Fault::Overflow << none;
    QTest::newRow("inf - inf is invalid") << Op::Sub << inf << inf << Fault::InvalidOp << none;
    QTest::newRow("-max - max overflows") << Op::Sub << -DBL_MAX << DBL_MAX << Fault::Overflow << none;
    QTest::newRow("1 - NaN is NaN quietly") << Op::Sub << 1.0 << qnan << Fault::None << qnan;

    QTest::newRow("0 * inf is invalid") << Op::Mul << 0.0 << inf << Fault::InvalidOp << none;
    QTest::newRow("inf * 0 is invalid") << Op::Mul << inf << 0.0 << Fault::InvalidOp << none;
    QTest::newRow("inf * 2 is inf") << Op::Mul << inf << 2.0 << Fault::None << inf;
    QTest::newRow("-inf * 2 is -inf") << Op::Mul << -inf << 2.0 << Fault::None << -inf;
    QTest::newRow("1e200 * 1e200 overflows") << Op::Mul << 1e200 << 1e200 << Fault::Overflow << none;
    QTest::newRow("1e200 * -1e200 overflows") << Op::Mul << 1e200 << -1e200 << Fault::Overflow << none;
    // The exact product, 1e-600, is far below the smallest subnormal, about 4.9e-324. Underflow
    // gives zero and raises nothing.
    QTest::newRow("1e-300 * 1e-300 underflows to 0") << Op::Mul << 1e-300 << 1e-300 << Fault::None << 0.0;
    // The result, 2^-1023, is exact as a subnormal, so this row fails if subnormal results are
    // flushed to zero.
    QTest::newRow("min normal / 2 is subnormal") << Op::Mul << DBL_MIN << 0.5 << Fault::None << DBL_MIN / 2;
    QTest::newRow("NaN * 0 is NaN quietly") << Op::Mul << qnan << 0.0 << Fault::None << qnan;

    QTest::newRow("1 / 4") << Op::Div << 1.0 << 4.0 << Fault::None << 0.25;
    QTest::newRow("0 / 0 is invalid") << Op::Div << 0.0 << 0.0 << Fault::InvalidOp << none;
    QTest::newRow("-0 / 0 is invalid") << Op::Div << -0.0 << 0.0 << Fault::InvalidOp << none;
    QTest::newRow("inf / inf is invalid") << Op::Div << inf << -inf << Fault::InvalidOp << none;
    // A finite nonzero number over zero is ZeroDivide, while zero over zero above is InvalidOp.
    // The sign of either operand doesn't change which fault is raised.
    QTest::newRow("1 / 0 divides by zero") << Op::Div << 1.0 << 0.0 << Fault::ZeroDivide << none;
    QTest::newRow("-1 / -0 divides by zero") << Op::Div << -1.0 << -0.0 << Fault::ZeroDivide << none;
    // The smallest dividend that isn't zero: treating subnormals as zero would turn this into the
    // 0 / 0 case and report InvalidOp.
    QTest::newRow("subnormal / 0 divides by zero") << Op::Div << DBL_TRUE_MIN << 0.0 << Fault::ZeroDivide << none;
    // An infinite dividend is no division fault: the quotient is infinite already.
    QTest::newRow("inf / 0 is inf") << Op::Div << inf << 0.0 << Fault::None << inf;
    QTest::newRow("-inf / 0 is -inf") << Op::Div << -inf << 0.0 << Fault::None << -inf;
    QTest::newRow("NaN / 0 is NaN quietly") << Op::Div << qnan << 0.0 << Fault::None << qnan;
    QTest::newRow("0 / NaN is NaN quietly") << Op::Div << 0.0 << qnan << Fault::None << qnan;
    QTest::newRow("1 / inf is 0") << Op::Div << 1.0 << inf << Fault::None << 0.0;
    QTest::newRow("1e300 / 1e-10 overflows") << Op::Div << 1e300 << 1e-10 << Fault::Overflow << none;
    QTest::newRow("1e-300 / 1e300 underflows to 0") << Op::Div << 1e-300 << 1e300 << Fault::None << 0.0;

    QTest::newRow("sqrt 2.25") << Op::Sqrt << 2.25 << unused << Fault::None << 1.5;
    // Negative zero doesn't compare less than zero, so it isn't among the negative inputs that the
    // next rows reject.
    QTest::newRow("sqrt -0 is -0") << Op::Sqrt << -0.0 << unused << Fault::None << -0.0;
    QTest::newRow("sqrt of a negative is invalid") << Op::Sqrt << -1e-300 << unused << Fault::InvalidOp << none;
    QTest::newRow("sqrt -inf is invalid") << Op::Sqrt << -inf << unused << Fault::InvalidOp << none;
    QTest::newRow("sqrt inf is inf") << Op::Sqrt << inf << unused << Fault::None << inf;
    QTest::newRow("sqrt NaN is NaN quietly") << Op::Sqrt << qnan << unused << Fault::None << qnan;

    QTest::newRow("exp 0") << Op::Exp << 0.0 << unused << Fault::None << 1.0;
    // The exact result is near 1e434, while the largest double is about 1.8e308.
    QTest::newRow("exp 1000 overflows") << Op::Exp << 1000.0 << unused << Fault::Overflow << none;
    QTest::newRow("exp -1000 underflows to 0") << Op::Exp << -1000.0 << unused << Fault::None << 0.0;
    QTest::newRow("exp -inf is 0") << Op::Exp << -inf << unused << Fault::None << 0.0;
    QTest::newRow("exp NaN is NaN quietly") << Op::Exp << qnan << unused << Fault::None << qnan;

    QTest::newRow("sin 0") << Op::Sin << 0.0 << unused << Fault::None << 0.0;
    QTest::newRow("sin inf is invalid") << Op::Sin << inf << unused << Fault::InvalidOp << none;
    QTest::newRow("sin -inf is invalid") << Op::Sin << -inf << unused << Fault::InvalidOp << none;
    QTest::newRow("sin NaN is NaN quietly") << Op::Sin << qnan << unused << Fault::None << qnan;

    QTest::newRow("1 < 2") << Op::Less << 1.0 << 2.0 << Fault::None << 1.0;
    QTest::newRow("-inf < inf") << Op::Less << -inf << inf << Fault::None << 1.0;
    QTest::newRow("-0 <= 0") << Op::LessEqual << -0.0 << 0.0 << Fault::None << 1.0;
    QTest::newRow("2 > 1") << Op::Greater << 2.0 << 1.0 << Fault::None << 1.0;
    QTest::newRow("1 >= 2 is false") << Op::GreaterEqual << 1.0 << 2.0 << Fault::None << 0.0;
    QTest::newRow("-0 == 0") << Op::Equal << -0.0 << 0.0 << Fault::None << 1.0;
    // Unlike the built-in operators, which quietly give false for a NaN, these comparisons raise
    // InvalidOp, equality included and whichever side holds the NaN.
    QTest::newRow("NaN < 1 is invalid") << Op::Less << qnan << 1.0 << Fault::InvalidOp << none;
    QTest::newRow("1 <= NaN is invalid") << Op::LessEqual << 1.0 << qnan << Fault::InvalidOp << none;
    QTest::newRow("NaN > 0 is invalid") << Op::Greater << qnan << 0.0 << Fault::InvalidOp << none;
    QTest::newRow("inf >= NaN is invalid") << Op::GreaterEqual << inf << qnan << Fault::InvalidOp << none;
    QTest::newRow("NaN == NaN is invalid") << Op::Equal << qnan << qnan << Fault::InvalidOp << none;
    QTest::newRow("NaN == 0 is invalid") << Op::Equal << qnan << 0.0 << Fault::InvalidOp << none;
}

void TestFloatingPoint::operations()
{
    QFETCH(Op, op);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(Fault, fault);
    QFETCH(double, expected);

    double result = 0.0;
    // When the call throws, the assignment doesn't happen and result keeps its 0.0, so the value
    // is compared only in rows without a fault.
    QCOMPARE(faultOf([&] { result = apply(op, a, b); }), fault);
    if (fault == Fault::None)
        COMPARE_EXACT(result, expected);
}

void TestFloatingPoint::roundToInt64_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<qint64>("expected");

    // Ties go to the even neighbour: 70.5 goes down to 70 but 71.5 up to 72. Rounding halves away
    // from zero would fail the first row.
    QTest::newRow("70.5 to even 70") << 70.5 << false << qint64(70);
    QTest::newRow("71.5 to even 72") << 71.5 << false << qint64(72);
    QTest::newRow("2.5 to even 2") << 2.5 << false << qint64(2);
    QTest::newRow("-2.5 to even -2") << -2.5 << false << qint64(-2);
    QTest::newRow("-0.5 to 0") << -0.5 << false << qint64(0);
    QTest::newRow("-1.5 to even -2") << -1.5 << false << qint64(-2);
    // Adding 0.5 to this value gives exactly 1.0 in double arithmetic, so rounding by floor(x +
    // 0.5) would return 1 here.
    QTest::newRow("just below one half") << 0.49999999999999994 << false << qint64(0);
    // Doubles are 1 apart at this size. Adding 0.5 would make a tie that rounds to
    // 4503599627370498, changing a number that is already whole.
    QTest::newRow("2^52 + 1 stays exact") << 4503599627370497.0 << false << qint64(4503599627370497);
    QTest::newRow("6282.5 to even") << 6282.5 << false << qint64(6282);
    // The range is lopsided: -2^63 fits a qint64, but 2^63 two rows down doesn't.
    QTest::newRow("-2^63 is the smallest") << -twoTo63 << false << std::numeric_limits<qint64>::min();
    // This is 2^63 - 1024, the last double before the limit.
    QTest::newRow("largest double below 2^63") << 9223372036854774784.0 << false << qint64(9223372036854774784);
    // In the rows that must throw, the expected column is only a filler.
    QTest::newRow("2^63 is out of range") << twoTo63 << true << qint64(0);
    QTest::newRow("9.3e18 is out of range") << 9.3e18 << true << qint64(0);
    QTest::newRow("-9.3e18 is out of range") << -9.3e18 << true << qint64(0);
    QTest::newRow("NaN") << qnan << true << qint64(0);
    QTest::newRow("inf") << inf << true << qint64(0);
    QTest::newRow("-inf") << -inf << true << qint64(0);
}

void TestFloatingPoint::roundToInt64()
{
    QFETCH(double, value);
    QFETCH(bool, invalid);
    QFETCH(qint64, expected);

    if (invalid) {
        QVERIFY_THROWS_EXCEPTION(EInvalidOp, fp::roundToInt64(value));
    } else {
        QCOMPARE(fp::roundToInt64(value), expected);
    }
}

void TestFloatingPoint::faultMessages_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");

    // Fault::None has no row, since faultMessages() fails when nothing is thrown.
    QTest::newRow("invalid operation") << Fault::InvalidOp << QStringLiteral("Invalid floating point operation");
    QTest::newRow("division by zero") << Fault::ZeroDivide << QStringLiteral("Floating point division by zero");
    QTest::newRow("overflow") << Fault::Overflow << QStringLiteral("Floating point overflow");
}

void TestFloatingPoint::faultMessages()
{
    QFETCH(Fault, fault);
    QFETCH(QString, message);

    // Makes a real fp call that fails in the wanted way, so the message comes from the library's
    // own throw. It is called three times below, once for each check.
    const auto raise = [fault] {
        switch (fault) {
        case Fault::InvalidOp:
            fp::sqrt(-1.0);
            break;
        case Fault::ZeroDivide:
            fp::div(1.0, 0.0);
            break;
        case Fault::Overflow:
            fp::exp(1000.0);
            break;
        case Fault::None:
            break;
        }
    };

    // One handler for all math errors, and the common base above it, as the
    // default error box relies on.
    try {
        // If raise() returns, QFAIL ends the test. An exception that isn't an EMathError isn't
        // caught here.
        raise();
        QFAIL("no exception");
    } catch (const EMathError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    // The first handler used up its exception, so a fresh one is raised to show that a handler for
    // Exception also catches it and sees the same text.
    try {
        raise();
        QFAIL("no exception");
    } catch (const Exception &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    // Ties faultOf to the same exceptions, which operations() depends on to tell one fault from
    // another.
    QCOMPARE(faultOf(raise), fault);
}

// Supplies a main() that runs the test slots without needing a display. The moc include after it
// is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFloatingPoint)
#include "tst_floatingpoint.moc"
