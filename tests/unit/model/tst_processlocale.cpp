// SPDX-License-Identifier: GPL-3.0-or-later
// Number texts must not change with the C library's locale: a German or
// French desktop sets a comma as the process's decimal point, and the
// separators the window shows are passed in explicitly instead.

#include "FormatResult.h"
#include "ModelTestSupport.h"
#include "NumberText.h"

#include <QTest>

#include <clocale>
#include <string>
#include <vector>

namespace {

const std::vector<double> FormattedValues = {
    5.441398092702653, 54.72856049382608, 0.0899, 0.0004, -0.0004, 1e-12, 123456789.125, -2.5e-7, 1.5e15, 3e-5,
};

const std::vector<std::string> ReadTexts = {
    "1.5", " 2.5e-3 ", "-0.1", "1e400", "1e-400", "4.9e-324", "123456789012345678901234567890", ".5", "1e+",
};

// Every text that the model writes or reads for the values above, with
// both separators, so that one comparison covers all of them.
std::vector<std::string> allTexts()
{
    std::vector<std::string> texts;
    for (const double value : FormattedValues) {
        for (const char separator : {'.', ','}) {
            texts.push_back(FormatResult(value, 3, separator));
            texts.push_back(FormatGeneral(value, separator));
            texts.push_back(FormatExponent(value, 4, separator));
        }
    }
    for (const std::string &text : ReadTexts) {
        const double value = StrToFloat(text, NumberFormat{'.', ','});
        texts.push_back(FormatGeneral(value, '.') + " " + FormatExponent(value, 15, '.'));
    }
    return texts;
}

} // namespace

class TestProcessLocale : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void sameTextsAsInC_data();
    void sameTextsAsInC();
};

void TestProcessLocale::cleanup() { std::setlocale(LC_ALL, "C"); }

void TestProcessLocale::sameTextsAsInC_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("decimalPoint"); // what the C library then uses

#ifdef _WIN32
    // The Windows C runtime names its locales by language and country.
    QTest::newRow("German") << QByteArray("German_Germany.1252") << QByteArray(",");
    QTest::newRow("French") << QByteArray("French_France.1252") << QByteArray(",");
    QTest::newRow("Swiss German") << QByteArray("German_Switzerland.1252") << QByteArray(".");
#else
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << QByteArray(",");
    QTest::newRow("French") << QByteArray("fr_FR.UTF-8") << QByteArray(",");
    QTest::newRow("Swiss German") << QByteArray("de_CH.UTF-8") << QByteArray(".");
#endif
}

void TestProcessLocale::sameTextsAsInC()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, decimalPoint);

    QVERIFY(std::setlocale(LC_ALL, "C"));
    const std::vector<std::string> inC = allTexts();

    QVERIFY2(std::setlocale(LC_ALL, locale.constData()),
             QByteArray("the C library's locale " + locale + " is not installed; scripts/install-deps.sh generates it")
                 .constData());
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), decimalPoint);

    const std::vector<std::string> inLocale = allTexts();
    QCOMPARE(inLocale.size(), inC.size());
    for (std::size_t i = 0; i < inC.size(); ++i)
        QCOMPARE(QByteArray::fromStdString(inLocale[i]), QByteArray::fromStdString(inC[i]));
}

QTEST_GUILESS_MAIN(TestProcessLocale)
#include "tst_processlocale.moc"
