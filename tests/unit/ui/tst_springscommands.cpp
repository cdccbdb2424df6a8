// SPDX-License-Identifier: GPL-3.0-or-later
// Calculate and Draw as the user meets them: which inputs each command reads,
// the checks with their boxes and focus, what is stored on the way, and the
// default error box for texts that are not numbers and for floating-point
// faults. The regional settings here are the C locale: "." and ",".

#include "CommandCase.h"

#include <QProcess>

#include <limits>

#ifndef QUIVELLA_ABORT_HELPER
#error "QUIVELLA_ABORT_HELPER must name the helper that presses Abort"
#endif

namespace {

// Expected value for the texts that read as infinite: "inf", "-Inf" (negated) and "1e400", which
// lies beyond the largest double, about 1.8e308.
constexpr double Inf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so a stored NaN can't be checked against this with a plain ==.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Period, time constant and stretch, in the order the window fills them, for m 1, k 1, x0 0.1, t
// 1. The period is 2π·sqrt(1/1) = 6.283. The stretch agrees with 0.1·sin(1)·exp(-1/63.195) =
// 0.083.
const QStringList Results1 = {QStringLiteral("6.283"), QStringLiteral("63.195"), QStringLiteral("0.083")};

QString invalid(const char *message) { return QString::fromUtf8(message) + u'!'; }

// Quotes the text exactly as entered, blanks included. Rows must therefore pass the same string
// they type into the edit, not a trimmed one.
QString notAFloat(const QString &text)
{
    return defaultErrorText(u'"' + text + QStringLiteral("\" is an invalid float"));
}

// Built during static initialization, before QTEST_MAIN creates the application object, so
// defaultErrorText must not depend on that object.
const QString InvalidOperation = defaultErrorText(QStringLiteral("Invalid floating point operation"));

} // namespace

// Qt Test calls the private slots by name. A slot ending in _data supplies the rows of the slot
// without that ending, and init and cleanup enclose each row, so every row starts with a new
// window. The three table tests share one row runner; the last three tests check what a single row
// can't express.
class TestSpringsCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void calculate_data();
    void calculate();
    void draw_data();
    void draw();
    void defaultErrorBox_data();
    void defaultErrorBox();
    void okGoesOn_data();
    void okGoesOn();
    void abortEndsTheProgram();
    void calculatePassesTheGraphTimesOfTheLastDraw();

private:
    // Owned by the fixture: created in init, deleted in cleanup, null outside a running test.
    TfSprings *m_window = nullptr;
};

// A new window for each row keeps stored inputs, graph times and samples of one row from reaching
// the next.
void TestSpringsCommands::init()
{
    m_window = new TfSprings;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Rows check which widget has the focus, and a widget has keyboard focus only while its window
    // is active, so being exposed is not enough.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestSpringsCommands::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// A row gives the command, the edit texts (mass, spring constant, initial stretch, calculation
// time, graph start, graph end), the box title and text, the focused widget, the six stored values
// in the same order, and the three result texts. An empty title and text mean that no box is
// expected.
void TestSpringsCommands::calculate_data()
{
    // The columns must exist before the first row, and the values streamed into a row must match
    // them in type and order.
    addCommandColumns();
    const auto C = Command::Calculate;
    const QString mass = invalid("Bloc mass missing or invalid");
    const QString constant = invalid("Spring constant missing or invalid");
    const QString time = invalid("Calculation time missing or invalid");

    // The checks: the fields read before a failed check keep their new values,
    // the graph times are left alone, the results stay as they were.
    QTest::newRow("all empty: mass first")
        << C << QStringList{"", "", "", ""} << InvalidParameters << mass << "edBlocMass"
        << QList<double>{0, 0, 0, -1, OldStart, OldEnd} << OldResults;
    // All four texts are converted and stored before the first check runs, so 1, 0.1 and 1 are
    // stored although the mass is refused.
    QTest::newRow("mass 0") << C << QStringList{"0", "1", "0.1", "1"} << InvalidParameters << mass << "edBlocMass"
                            << QList<double>{0, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
    // -0.0 compares equal to 0, so the check refuses it as it refuses 0.
    QTest::newRow("mass -0 equals 0") << C << QStringList{"-0", "1", "0.1", "1"} << InvalidParameters << mass
                                      << "edBlocMass" << QList<double>{-0.0, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
    // A point without digits counts as a number, so the mass check reports it and not the default
    // error box.
    QTest::newRow("mass lone point reads as 0")
        << C << QStringList{".", "1", "0.1", "1"} << InvalidParameters << mass << "edBlocMass"
        << QList<double>{0, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
    // 1e-400 is below the smallest positive double, about 4.9e-324, so it underflows to 0 without
    // a conversion error.
    QTest::newRow("mass 1e-400 reads as 0")
        << C << QStringList{"1e-400", "1", "0.1", "1"} << InvalidParameters << mass << "edBlocMass"
        << QList<double>{0, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
    // Shows that the check refuses values below 0 too, not just 0 itself.
    QTest::newRow("mass -Inf fails check 1")
        << C << QStringList{"-Inf", "1", "0.1", "1"} << InvalidParameters << mass << "edBlocMass"
        << QList<double>{-Inf, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
    QTest::newRow("valid mass, empty spring constant")
        << C << QStringList{"1", "", "0.1", "1"} << InvalidParameters << constant << "edSpringConstant"
        << QList<double>{1, 0, 0.1, 1, OldStart, OldEnd} << OldResults;
    QTest::newRow("spring constant -0") << C << QStringList{"1", "-0", "0.1", "1"} << InvalidParameters << constant
                                        << "edSpringConstant" << QList<double>{1, -0.0, 0.1, 1, OldStart, OldEnd}
                                        << OldResults;
    // Empty can't read as 0 here, as it does for the mass, because 0 is a valid calculation time.
    // -1 lies outside the accepted range, so the check catches the missing input.
    QTest::newRow("empty time reads as -1")
        << C << QStringList{"1", "1", "0.1", ""} << InvalidParameters << time << "edCalcTime"
        << QList<double>{1, 1, 0.1, -1, OldStart, OldEnd} << OldResults;
    QTest::newRow("negative time") << C << QStringList{"1", "1", "0.1", "-2"} << InvalidParameters << time
                                   << "edCalcTime" << QList<double>{1, 1, 0.1, -2, OldStart, OldEnd} << OldResults;

    // Passing rows: the three results, the focus stays on the button.
    QTest::newRow("m 1, k 1, x0 0.1, t 1") << C << QStringList{"1", "1", "0.1", "1"} << ""
                                           << ""
                                           << "btCalc" << QList<double>{1, 1, 0.1, 1, OldStart, OldEnd} << Results1;
    QTest::newRow("time 0 passes") << C << QStringList{"1", "1", "0.1", "0"} << ""
                                   << ""
                                   << "btCalc" << QList<double>{1, 1, 0.1, 0, OldStart, OldEnd}
                                   << QStringList{"6.283", "63.195", "0"};
    // -0.0 is not less than 0, so it passes, and the stretch is shown as "0" without a sign.
    QTest::newRow("time -0 passes") << C << QStringList{"1", "1", "0.1", "-0"} << ""
                                    << ""
                                    << "btCalc" << QList<double>{1, 1, 0.1, -0.0, OldStart, OldEnd}
                                    << QStringList{"6.283", "63.195", "0"};
    // The initial stretch has no check of its own: empty simply means 0, and the stretch then
    // stays 0 at any time.
    QTest::newRow("empty initial stretch stored as 0")
        << C << QStringList{"1", "1", "", "1"} << ""
        << ""
        << "btCalc" << QList<double>{1, 1, 0, 1, OldStart, OldEnd} << QStringList{"6.283", "63.195", "0"};
    // The sign of the initial stretch carries through: 0.083 becomes -0.083, while period and time
    // constant don't depend on it.
    QTest::newRow("negative initial stretch passes")
        << C << QStringList{"1", "1", "-0.1", "1"} << ""
        << ""
        << "btCalc" << QList<double>{1, 1, -0.1, 1, OldStart, OldEnd} << QStringList{"6.283", "63.195", "-0.083"};
    // Either of the last two texts would bring up the default error box if Calculate converted it.
    QTest::newRow("graph-time edits not read") << C << QStringList{"1", "1", "0.1", "1", "abc", "-"} << ""
                                               << ""
                                               << "btCalc" << QList<double>{1, 1, 0.1, 1, OldStart, OldEnd} << Results1;
    // 255 characters once the blanks at the ends are gone: still a number.
    QTest::newRow("255 characters between blanks")
        << C << QStringList{" 1." + QString(253, u'0') + "  ", "1", "0.1", "1"} << ""
        << ""
        << "btCalc" << QList<double>{1, 1, 0.1, 1, OldStart, OldEnd} << Results1;

    // Infinite values pass the checks; the model then fails on them.
    QTest::newRow("mass inf passes check 1")
        << C << QStringList{"inf", "1", "0.1", "1"} << applicationCaption() << InvalidOperation << "btCalc"
        << QList<double>{Inf, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
    // With k infinite, 2π·sqrt(m/k) is 0, so period and time constant both appear as "0" before
    // the stretch fails. In the row above, the infinite mass fails before any result is shown.
    QTest::newRow("spring constant 1e400 passes check 2")
        << C << QStringList{"1", "1e400", "0.1", "0"} << applicationCaption() << InvalidOperation << "btCalc"
        << QList<double>{1, Inf, 0.1, 0, OldStart, OldEnd} << QStringList{"0", "0", OldStretch};
}

void TestSpringsCommands::calculate() { runCommandRow(*m_window); }

// Together the rows fix the order of the graph checks: start, then end, then end against start.
// Each refused row still stores the times it read.
void TestSpringsCommands::draw_data()
{
    addCommandColumns();
    const auto D = Command::Draw;
    const QString order = invalid("The graph end time must be greater than the graph start time");
    const QString start = invalid("Graph start time missing or invalid");
    const QString end = invalid("Graph end time missing or invalid");

    // The calculation time edit holds what Calculate would reject: Draw never reads it.
    QTest::newRow("equal times: focus to start")
        << D << QStringList{"1", "1", "0.1", "", "2", "2"} << InvalidParameters << order << "edGraphTimeStart"
        << QList<double>{1, 1, 0.1, OldCalcTime, 2, 2} << OldResults;
    // Both times are valid by themselves, so only the comparison of the two can fail. The focus
    // goes to the start edit, as for equal times.
    QTest::newRow("start after end") << D << QStringList{"1", "1", "0.1", "", "5", "2"} << InvalidParameters << order
                                     << "edGraphTimeStart" << QList<double>{1, 1, 0.1, OldCalcTime, 5, 2} << OldResults;
    // An end of -1 also lies before the start of 0. Getting the end message shows that the end is
    // checked before the two are compared.
    QTest::newRow("empty end reads as -1")
        << D << QStringList{"1", "1", "0.1", "", "0", ""} << InvalidParameters << end << "edGraphTimeEnd"
        << QList<double>{1, 1, 0.1, OldCalcTime, 0, -1} << OldResults;
    // -1 is before 10, so the order is right and only the check of the start can refuse this.
    QTest::newRow("empty start reads as -1")
        << D << QStringList{"1", "1", "0.1", "", "", "10"} << InvalidParameters << start << "edGraphTimeStart"
        << QList<double>{1, 1, 0.1, OldCalcTime, -1, 10} << OldResults;
    // Start, end and order are all wrong here; the first check ends the command, so one box
    // appears.
    QTest::newRow("start -1 and end -5: start only")
        << D << QStringList{"1", "1", "0.1", "", "-1", "-5"} << InvalidParameters << start << "edGraphTimeStart"
        << QList<double>{1, 1, 0.1, OldCalcTime, -1, -5} << OldResults;
    // The graph times are valid, so this shows that Draw checks the mass as Calculate does.
    QTest::newRow("mass 0") << D << QStringList{"0", "1", "0.1", "", "0", "10"} << InvalidParameters
                            << invalid("Bloc mass missing or invalid") << "edBlocMass"
                            << QList<double>{0, 1, 0.1, OldCalcTime, 0, 10} << OldResults;
    // Draw shows period and time constant and leaves the stretch edit alone.
    QTest::newRow("0 to 10 passes, junk time unread")
        << D << QStringList{"1", "1", "0.1", "abc", "0", "10"} << ""
        << ""
        << "btDraw" << QList<double>{1, 1, 0.1, OldCalcTime, 0, 10} << QStringList{"6.283", "63.195", OldStretch};
}

void TestSpringsCommands::draw() { runCommandRow(*m_window); }

// These boxes carry the application's caption instead of the InvalidParameters title, and the
// focus stays on the clicked button rather than moving to an edit.
void TestSpringsCommands::defaultErrorBox_data()
{
    addCommandColumns();
    const auto C = Command::Calculate;
    const auto D = Command::Draw;
    const QString caption = applicationCaption();

    // A text that is not a number ends the command at its edit: the edits
    // after it are not read, and no check runs.
    QTest::newRow("mass abc") << C << QStringList{"abc", "1", "0.1", "1"} << caption << notAFloat("abc") << "btCalc"
                              << QList<double>{OldMass, OldConstant, OldStretch0, OldCalcTime, OldStart, OldEnd}
                              << OldResults;
    // Blanks around a number are ignored, but the test for an empty edit looks at the text as
    // typed. Three blanks are therefore a failed conversion, not a 0.
    QTest::newRow("mass of three blanks is not empty")
        << C << QStringList{"   ", "1", "0.1", "1"} << caption << notAFloat("   ") << "btCalc"
        << QList<double>{OldMass, OldConstant, OldStretch0, OldCalcTime, OldStart, OldEnd} << OldResults;
    // The empty mass is stored as 0, which its check would refuse. The box about "abc" shows that
    // the second conversion comes before that check.
    QTest::newRow("empty mass, spring constant abc: conversions before checks")
        << C << QStringList{"", "abc", "0.1", "1"} << caption << notAFloat("abc") << "btCalc"
        << QList<double>{0, OldConstant, OldStretch0, OldCalcTime, OldStart, OldEnd} << OldResults;
    // The whole text must be a number; the leading 1 is not taken on its own. The three edits
    // before it are already stored.
    QTest::newRow("time not a number") << C << QStringList{"1", "1", "0.1", "1s"} << caption << notAFloat("1s")
                                       << "btCalc" << QList<double>{1, 1, 0.1, OldCalcTime, OldStart, OldEnd}
                                       << OldResults;
    // The grouping separator is not accepted in input, so "1,5" is neither 1.5 nor 15.
    QTest::newRow("comma with point as decimal separator")
        << C << QStringList{"1,5", "1", "0.1", "1"} << caption << notAFloat("1,5") << "btCalc"
        << QList<double>{OldMass, OldConstant, OldStretch0, OldCalcTime, OldStart, OldEnd} << OldResults;
    // "1." and 254 zeros make 256 characters, one more than the longest text that passes in
    // calculate_data.
    const QString long256 = "1." + QString(254, u'0');
    QTest::newRow("256 characters") << C << QStringList{long256, "1", "0.1", "1"} << caption << notAFloat(long256)
                                    << "btCalc"
                                    << QList<double>{OldMass, OldConstant, OldStretch0, OldCalcTime, OldStart, OldEnd}
                                    << OldResults;
    // Pasted, a NUL character is part of the text, and the message quotes all of it.
    const QString withNul = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
    QTest::newRow("NUL character inside")
        << C << QStringList{withNul, "1", "0.1", "1"} << caption << notAFloat(withNul) << "btCalc"
        << QList<double>{OldMass, OldConstant, OldStretch0, OldCalcTime, OldStart, OldEnd} << OldResults;
    // The start of 2 is stored before "x" fails, so the end keeps its old value. The "abc" in the
    // calculation time goes unnoticed.
    QTest::newRow("draw: graph end not a number")
        << D << QStringList{"1", "1", "0.1", "abc", "2", "x"} << caption << notAFloat("x") << "btDraw"
        << QList<double>{1, 1, 0.1, OldCalcTime, 2, OldEnd} << OldResults;

    // A NaN is stored, then fails the first check that compares it, without
    // moving the focus; the initial stretch is never compared.
    QTest::newRow("mass nan") << C << QStringList{"nan", "1", "0.1", "1"} << caption << InvalidOperation << "btCalc"
                              << QList<double>{NaN, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
    // The mass of 1 passes its check, so the second check is the first to meet the NaN.
    QTest::newRow("spring constant NaN") << C << QStringList{"1", "NaN", "0.1", "1"} << caption << InvalidOperation
                                         << "btCalc" << QList<double>{1, NaN, 0.1, 1, OldStart, OldEnd} << OldResults;
    QTest::newRow("time nan") << C << QStringList{"1", "1", "0.1", "nan"} << caption << InvalidOperation << "btCalc"
                              << QList<double>{1, 1, 0.1, NaN, OldStart, OldEnd} << OldResults;
    QTest::newRow("draw: graph end nan") << D << QStringList{"1", "1", "0.1", "", "0", "nan"} << caption
                                         << InvalidOperation << "btDraw"
                                         << QList<double>{1, 1, 0.1, OldCalcTime, 0, NaN} << OldResults;
    // Conversion stores the NaN, but the mass of 0 ends the command at the first check, so the
    // ordinary parameter box appears.
    QTest::newRow("nan after a failed check is never compared")
        << C << QStringList{"0", "nan", "0.1", "1"} << InvalidParameters << invalid("Bloc mass missing or invalid")
        << "edBlocMass" << QList<double>{0, NaN, 0.1, 1, OldStart, OldEnd} << OldResults;
    // Period and time constant are shown before the stretch meets the NaN.
    QTest::newRow("initial stretch nan passes the checks")
        << C << QStringList{"1", "1", "nan", "1"} << caption << InvalidOperation << "btCalc"
        << QList<double>{1, 1, NaN, 1, OldStart, OldEnd} << QStringList{"6.283", "63.195", OldStretch};
}

void TestSpringsCommands::defaultErrorBox() { runCommandRow(*m_window); }

void TestSpringsCommands::okGoesOn_data()
{
    QTest::addColumn<BoxWatcher::Close>("how");
    QTest::newRow("OK button") << BoxWatcher::Close::Button;
    QTest::newRow("Escape key") << BoxWatcher::Close::EscapeKey;
}

void TestSpringsCommands::okGoesOn()
{
    QFETCH(BoxWatcher::Close, how);

    prepare(*m_window, {"abc", "1", "0.1", "1"});
    {
        // The box is modal, so the click returns only once the box is closed. The watcher must be
        // in place before the click, and the inner scope ends it before the next command.
        BoxWatcher watcher(QMessageBox::Ok, how);
        QTest::mouseClick(m_window->btCalc, Qt::LeftButton);
        QCOMPARE(watcher.boxes().size(), 1);
        QCOMPARE(watcher.boxes().front().text, notAFloat("abc"));
    }
    // Still here, and the window takes the next command as usual.
    QVERIFY(m_window->isVisible());
    // Only the mass is replaced; the other three texts are still those set by prepare, which makes
    // the inputs those of Results1.
    m_window->edBlocMass->setText(QStringLiteral("1"));
    QCOMPARE(clickCommand(*m_window, Command::Calculate).size(), 0);
    QCOMPARE(resultTexts(*m_window), Results1);
}

void TestSpringsCommands::abortEndsTheProgram()
{
    // Abort ends the process on the spot, so it is watched from outside: the
    // helper returns 3 if it ever gets past the box.
    QProcess helper;
    // The helper's error output goes straight to the test's log, while its standard output stays
    // readable for the comparison below.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(QUIVELLA_ABORT_HELPER), {});
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    // Allows a minute, so a helper stuck in its box fails the test instead of blocking it.
    QVERIFY2(helper.waitForFinished(60000), qPrintable(helper.errorString()));
    // Abort must end the process by a regular exit; death by a signal would be reported as
    // CrashExit.
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    // Without this line, a helper that exited with 0 before showing any box would pass.
    QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("box shown"));
    QCOMPARE(helper.exitCode(), 0);
}

void TestSpringsCommands::calculatePassesTheGraphTimesOfTheLastDraw()
{
    // Before any Draw both graph times are 0: a single sample at time 0.
    const QStringList inputs = {"1", "1", "0.1", "1", "5", "abc"};
    // Texts and edits are paired by index, so inputs needs an entry for each edit, in the order
    // inputEdits returns them.
    const QList<QLineEdit *> edits = inputEdits(*m_window);
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(inputs[i]);
    QCOMPARE(clickCommand(*m_window, Command::Calculate).size(), 0);
    QCOMPARE(m_window->GraphTimeStart, 0.0);
    QCOMPARE(m_window->GraphTimeEnd, 0.0);
    // With start and end both 0 every sample falls at time 0, where the stretch is 0 whatever the
    // initial stretch.
    QCOMPARE(m_window->TimeValues, TArray(SampleCount, 0.0));
    QCOMPARE(m_window->StretchValues, TArray(SampleCount, 0.0));

    // After a Draw over 0 to 5, Calculate samples that interval.
    m_window->edGraphTimeStart->setText(QStringLiteral("0"));
    m_window->edGraphTimeEnd->setText(QStringLiteral("5"));
    QCOMPARE(clickCommand(*m_window, Command::Draw).size(), 0);
    // Emptied so that the samples checked below can only come from the following Calculate, not
    // from this Draw.
    m_window->TimeValues.clear();
    // Calculate must take the stored end of 5; reading this edit would bring up an error box.
    m_window->edGraphTimeEnd->setText(QStringLiteral("abc"));
    QCOMPARE(clickCommand(*m_window, Command::Calculate).size(), 0);
    QCOMPARE(m_window->GraphTimeEnd, 5.0);
    QCOMPARE(m_window->TimeValues.size(), SampleCount);
    // Sample 1 lies one step after the start: a thousandth of the interval, 5 / 1000 = 0.005.
    QCOMPARE(m_window->TimeValues[1], 0.005);
    // The results belong to the calculation time of 1, so the changed graph interval doesn't alter
    // them.
    QCOMPARE(resultTexts(*m_window), Results1);
}

// Creates the QApplication the window needs, then runs the slots. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSpringsCommands)
#include "tst_springscommands.moc"
