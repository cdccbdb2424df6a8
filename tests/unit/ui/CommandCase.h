// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One run of Calculate or Draw as a table row: the six input texts, the box
// the command shows (if any), where the focus ends up, the six parameter
// fields and the three result texts afterwards. Fields and results start
// from marked values, so a row also tells what a command left alone.

#include "BoxWatcher.h"
#include "InvalidParametersBox.h"
#include "Springs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>

enum class Command { Calculate, Draw };
Q_DECLARE_METATYPE(Command)

// What the fields and result edits hold before each row's command.
inline constexpr double OldMass = 91.0;
inline constexpr double OldConstant = 92.0;
inline constexpr double OldStretch0 = 93.0;
inline constexpr double OldCalcTime = 94.0;
inline constexpr double OldStart = 95.0;
inline constexpr double OldEnd = 96.0;
inline const QString OldPeriod = QStringLiteral("old period");
inline const QString OldTimeConstant = QStringLiteral("old time constant");
inline const QString OldStretch = QStringLiteral("old stretch");
inline const QStringList OldResults = {OldPeriod, OldTimeConstant, OldStretch};

/** The text of the default error box for an error @p message (given without its full stop). */
inline QString defaultErrorText(const QString &message)
{
    return message +
           QStringLiteral(".\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.");
}

/** The default error box's caption: the program's name, that is the executable's base name. */
inline QString applicationCaption() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

/** Same bits, except that any NaN matches a NaN; QCOMPARE on doubles is fuzzy and ignores the sign of zero. */
inline bool sameDouble(double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(actual);
    return std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected);
}

inline QList<QLineEdit *> inputEdits(const TfSprings &window)
{
    return {window.edBlocMass, window.edSpringConstant, window.edSpringStretch0,
            window.edCalcTime, window.edGraphTimeStart, window.edGraphTimeEnd};
}

inline QList<double> parameterFields(const TfSprings &window)
{
    return {window.BlocMass, window.SpringConstant, window.SpringStretch0,
            window.CalcTime, window.GraphTimeStart, window.GraphTimeEnd};
}

inline QStringList resultTexts(const TfSprings &window)
{
    return {window.edPeriod->text(), window.edTimeConstant->text(), window.edSpringStretch->text()};
}

/** Enters @p texts into the six input edits and marks the fields, results and sample arrays. */
inline void prepare(TfSprings &window, const QStringList &texts)
{
    const QList<QLineEdit *> edits = inputEdits(window);
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(texts.value(i));
    window.BlocMass = OldMass;
    window.SpringConstant = OldConstant;
    window.SpringStretch0 = OldStretch0;
    window.CalcTime = OldCalcTime;
    window.GraphTimeStart = OldStart;
    window.GraphTimeEnd = OldEnd;
    // After the texts: entering them empties the results.
    window.edPeriod->setText(OldPeriod);
    window.edTimeConstant->setText(OldTimeConstant);
    window.edSpringStretch->setText(OldStretch);
    window.TimeValues = {1.0, 2.0, 3.0};
    window.StretchValues = {4.0, 5.0, 6.0};
}

/** Clicks the command's button with the mouse; returns every box it showed, each closed with @p press. */
inline QList<BoxRecord> clickCommand(TfSprings &window, Command command,
                                     QMessageBox::StandardButton press = QMessageBox::Ok)
{
    BoxWatcher watcher(press);
    QTest::mouseClick(command == Command::Calculate ? window.btCalc : window.btDraw, Qt::LeftButton);
    return watcher.boxes();
}

/**
 * Checks one box against what the row expects: the "Invalid parameters"
 * box has a single OK button; the default error box offers OK (the default,
 * also Escape) and Abort. Both show the error icon.
 */
inline void verifyBox(const BoxRecord &box, const QString &title, const QString &text)
{
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    if (title == InvalidParameters) {
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    } else {
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Abort);
        QCOMPARE(box.defaultButton, QMessageBox::Ok);
        QCOMPARE(box.escapeButton, QMessageBox::Ok);
    }
}

/** The six fields, compared exactly, with the row's names in the failure message. */
inline void verifyFields(const TfSprings &window, const QList<double> &expected)
{
    static const char *const names[] = {"BlocMass", "SpringConstant", "SpringStretch0",
                                        "CalcTime", "GraphTimeStart", "GraphTimeEnd"};
    const QList<double> actual = parameterFields(window);
    QCOMPARE(expected.size(), actual.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const QByteArray message = QByteArray(names[i]) + ": " + QByteArray::number(actual[i], 'g', 17) +
                                   ", expected " + QByteArray::number(expected[i], 'g', 17);
        QVERIFY2(sameDouble(actual[i], expected[i]), message.constData());
    }
}

/** The columns every command table has; rows fill them in this order. */
inline void addCommandColumns()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("texts"); // mass, spring constant, initial stretch, time, graph start, end
    QTest::addColumn<QString>("boxTitle");  // empty: no box at all
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("focus");        // the widget that has the focus once the command is over
    QTest::addColumn<QList<double>>("fields"); // the six parameter fields afterwards
    QTest::addColumn<QStringList>("results");  // period, time constant, stretch afterwards
}

/** Runs the current row on @p window, which is shown and active. */
inline void runCommandRow(TfSprings &window)
{
    QFETCH(Command, command);
    QFETCH(QStringList, texts);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);
    QFETCH(QString, focus);
    QFETCH(QList<double>, fields);
    QFETCH(QStringList, results);

    prepare(window, texts);
    const QList<BoxRecord> boxes = clickCommand(window, command);

    if (boxTitle.isEmpty()) {
        QCOMPARE(boxes.size(), 0);
    } else {
        QCOMPARE(boxes.size(), 1);
        verifyBox(boxes.front(), boxTitle, boxText);
        if (QTest::currentTestFailed())
            return;
    }
    if (!boxes.isEmpty()) {
        // The focus is in place while the box is up, and the window takes
        // it back once it is active again.
        QCOMPARE(boxes.front().focusBehind, focus);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    verifyFields(window, fields);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(resultTexts(window), results);
    // A command stopped by a check or an unreadable text never reaches the model.
    const bool stoppedBeforeModel = boxTitle == InvalidParameters || boxText.contains(u" is an invalid float.");
    if (stoppedBeforeModel) {
        QCOMPARE(window.TimeValues, TArray({1.0, 2.0, 3.0}));
        QCOMPARE(window.StretchValues, TArray({4.0, 5.0, 6.0}));
    } else if (boxTitle.isEmpty()) {
        QCOMPARE(window.TimeValues.size(), SampleCount);
        QCOMPARE(window.StretchValues.size(), SampleCount);
    }
    // The command's inputs are never rewritten by the command itself.
    const QList<QLineEdit *> edits = inputEdits(window);
    for (qsizetype i = 0; i < edits.size(); ++i)
        QCOMPARE(edits[i]->text(), texts.value(i));
}
