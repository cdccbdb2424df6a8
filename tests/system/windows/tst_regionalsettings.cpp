// SPDX-License-Identifier: GPL-3.0-or-later
// The window follows a change of the regional settings made while it runs,
// on Qt's Windows platform: another process sets the decimal and grouping
// symbols and the list separator and announces the change to every top-level
// window, as Control Panel does, and the window reads its symbols again then,
// and only then; Save data then separates its cells as the new settings say.
//
// Wine keeps the symbols per process and refreshes them only when the
// process itself sets them; so the test sets them in its own process too,
// before the announcement, as Windows would show them to every process.

#include "CommandCase.h"
#include "RegionalSettings.h"

#include <QProcess>
#include <QSignalSpy>

#include <windows.h>

#include <array>

#ifndef QUIVELLA_SYMBOLS_HELPER
#error "QUIVELLA_SYMBOLS_HELPER must name the helper that sets the symbols and announces the change"
#endif

namespace {

struct Symbols
{
    QString decimal;
    QString grouping;
    QString list;
};

QString userLocaleInfo(LCTYPE item)
{
    std::array<wchar_t, 16> symbol{};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, symbol.data(), static_cast<int>(symbol.size()));
    return length > 1 ? QString::fromWCharArray(symbol.data(), length - 1) : QString();
}

Symbols userSymbols()
{
    return {userLocaleInfo(LOCALE_SDECIMAL), userLocaleInfo(LOCALE_STHOUSAND), userLocaleInfo(LOCALE_SLIST)};
}

const Symbols PointAndComma = {QStringLiteral("."), QStringLiteral(","), QStringLiteral(",")};

} // namespace

class TestRegionalSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void followsAnnouncedChange_data();
    void followsAnnouncedChange();

private:
    /** Sets the symbols in this process, which Wine then shows to it. */
    static void setInThisProcess(const Symbols &symbols);
    /** Runs the helper, which sets the symbols and announces them; its broadcast is answered meanwhile. */
    static void announceFromOtherProcess(const Symbols &symbols);

    Symbols m_original;
    TfSprings *m_window = nullptr;
};

void TestRegionalSettings::setInThisProcess(const Symbols &symbols)
{
    QVERIFY(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbols.decimal.toStdWString().c_str()));
    QVERIFY(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, symbols.grouping.toStdWString().c_str()));
    QVERIFY(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, symbols.list.toStdWString().c_str()));
    const Symbols seen = userSymbols();
    QVERIFY2(seen.decimal == symbols.decimal && seen.grouping == symbols.grouping && seen.list == symbols.list,
             "GetLocaleInfoEx does not give this process the symbols it has just set");
}

void TestRegionalSettings::announceFromOtherProcess(const Symbols &symbols)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&helper, &QProcess::finished);
    helper.start(QStringLiteral(QUIVELLA_SYMBOLS_HELPER), {symbols.decimal, symbols.grouping, symbols.list});
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    // The helper waits for each window to answer its broadcast, so this
    // process runs its event loop, not a blocking wait, until it ends.
    QVERIFY2(finished.wait(60000), "the helper did not end");
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
}

void TestRegionalSettings::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    m_original = userSymbols();
}

void TestRegionalSettings::init()
{
    setInThisProcess(PointAndComma);
    m_window = new TfSprings;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_window->numberFormat().decimalSeparator, '.');
    QCOMPARE(m_window->numberFormat().thousandSeparator, ',');
}

void TestRegionalSettings::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestRegionalSettings::cleanupTestCase()
{
    // Later programs in this Wine prefix find the settings as they were.
    setInThisProcess(m_original);
}

void TestRegionalSettings::followsAnnouncedChange_data()
{
    QTest::addColumn<QString>("decimalSymbol");
    QTest::addColumn<QString>("groupSymbol");
    QTest::addColumn<QString>("listSymbol");
    QTest::addColumn<char>("decimalSeparator");
    QTest::addColumn<char>("thousandSeparator");
    QTest::addColumn<char>("listSeparator"); // between the cells Save data writes
    QTest::addColumn<QStringList>("texts");  // mass, spring constant, initial stretch, time
    QTest::addColumn<QStringList>("results");

    const QStringList commaTexts = {"1,5", "1", "0,1", "1"};
    const QStringList commaResults = {"7,695", "77,398", "0,072"};
    const QStringList pointTexts = {"1.5", "1", "0.1", "1"};
    const QStringList pointResults = {"7.695", "77.398", "0.072"};
    // A list symbol that is missing or not one ASCII character gives way to
    // the separator that goes with the decimal symbol.
    QTest::newRow("German: comma, point, semicolon")
        << QStringLiteral(",") << QStringLiteral(".") << QStringLiteral(";") << ',' << '.' << ';' << commaTexts
        << commaResults;
    QTest::newRow("French: comma, no-break space, no list symbol")
        << QStringLiteral(",") << QStringLiteral("\u00A0") << QString() << ',' << ' ' << ';' << commaTexts
        << commaResults;
    QTest::newRow("Arabic separators as comma and apostrophe, Arabic semicolon")
        << QStringLiteral("\u066B") << QStringLiteral("\u066C") << QStringLiteral("\u061B") << ',' << '\'' << ';'
        << commaTexts << commaResults;
    QTest::newRow("empty decimal symbol reads as point, semicolon kept")
        << QString() << QStringLiteral("'") << QStringLiteral(";") << '.' << '\'' << ';' << pointTexts << pointResults;
    QTest::newRow("point, apostrophe, a list symbol of two characters")
        << QStringLiteral(".") << QStringLiteral("'") << QStringLiteral(";;") << '.' << '\'' << ',' << pointTexts
        << pointResults;
}

void TestRegionalSettings::followsAnnouncedChange()
{
    QFETCH(QString, decimalSymbol);
    QFETCH(QString, groupSymbol);
    QFETCH(QString, listSymbol);
    QFETCH(char, decimalSeparator);
    QFETCH(char, thousandSeparator);
    QFETCH(char, listSeparator);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, results);
    const Symbols changed = {decimalSymbol, groupSymbol, listSymbol};

    setInThisProcess(changed);
    if (QTest::currentTestFailed())
        return;
    // Until the change is announced the window keeps what it read.
    QCOMPARE(m_window->numberFormat().decimalSeparator, '.');
    QCOMPARE(m_window->numberFormat().thousandSeparator, ',');

    announceFromOtherProcess(changed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_window->numberFormat().decimalSeparator, decimalSeparator);
    QCOMPARE(m_window->numberFormat().thousandSeparator, thousandSeparator);
    QCOMPARE(UserListSeparator(m_window->numberFormat().decimalSeparator), listSeparator);

    prepare(*m_window, texts + QStringList{"0", "10"});
    const QList<BoxRecord> boxes = clickCommand(*m_window, Command::Calculate);
    QVERIFY2(boxes.isEmpty(), boxes.isEmpty() ? "" : qPrintable(boxes.front().text));
    QCOMPARE(resultTexts(*m_window), results);
}

QTEST_MAIN(TestRegionalSettings)
#include "tst_regionalsettings.moc"
