// SPDX-License-Identifier: GPL-3.0-or-later
// The window under regional settings with "," as decimal and "." as grouping
// separator (run with LC_ALL=de_DE.UTF-8): inputs are read and results
// written with a comma, and a point is no longer part of a number. The
// digits must not come out twice separated when the C library uses the
// same locale.

#include "CommandCase.h"

#include <QLocale>

#include <clocale>

class TestSpringsComma : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void calculate_data();
    void calculate();

private:
    TfSprings *m_window = nullptr;
};

void TestSpringsComma::initTestCase()
{
    // Qt knows the separators of a locale even where the C library lacks it;
    // the test means something only when both see the comma, as on a real
    // German desktop.
    QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
#ifdef Q_OS_WIN
    // Qt sets the C library's locale from the environment on Linux only; on
    // Windows the test takes the user's regional settings for it itself.
    std::setlocale(LC_ALL, "");
#endif
    QVERIFY2(QByteArray(std::localeconv()->decimal_point) == ",",
             "the C library's locale de_DE.UTF-8 is not installed; scripts/install-deps.sh generates it");
}

void TestSpringsComma::init()
{
    m_window = new TfSprings;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(m_window->numberFormat().decimalSeparator, ',');
    QCOMPARE(m_window->numberFormat().thousandSeparator, '.');
}

void TestSpringsComma::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestSpringsComma::calculate_data()
{
    addCommandColumns();
    const auto C = Command::Calculate;
    const QString caption = applicationCaption();
    const QList<double> unread = {OldMass, OldConstant, OldStretch0, OldCalcTime, OldStart, OldEnd};

    QTest::newRow("comma as decimal separator")
        << C << QStringList{"1,5", "1", "0,1", "1"} << ""
        << ""
        << "btCalc" << QList<double>{1.5, 1, 0.1, 1, OldStart, OldEnd} << QStringList{"7,695", "77,398", "0,072"};
    QTest::newRow("point rejected") << C << QStringList{"1.5", "1", "0,1", "1"} << caption
                                    << defaultErrorText(QStringLiteral("\"1.5\" is an invalid float")) << "btCalc"
                                    << unread << OldResults;
    QTest::newRow("lone comma reads as 0") << C << QStringList{",", "1", "0,1", "1"} << InvalidParameters
                                           << QStringLiteral("Bloc mass missing or invalid!") << "edBlocMass"
                                           << QList<double>{0, 1, 0.1, 1, OldStart, OldEnd} << OldResults;
}

void TestSpringsComma::calculate() { runCommandRow(*m_window); }

QTEST_MAIN(TestSpringsComma)
#include "tst_springscomma.moc"
