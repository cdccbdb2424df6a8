// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the drawn curves in its two forms, the clipboard's text and
// the CSV file: both hold the same cells, and the CSV quotes exactly the
// cells a reader would otherwise split or trim.

#include "CsvReader.h"
#include "CurveTable.h"

#include <QtTest>

#include <string>
#include <vector>

namespace {

// Two curves, the second with fewer samples, so its column ends in empty cells.
std::vector<CurveRecord> curves()
{
    return {{0, 1.0, 4.0, 0.1, 0.0, 10.0, {0.0, 2.5, 5.0, 7.5}, {0.1, -0.0625, 0.03125, 1e-300}},
            {1, 0.5, 2.0, -0.05, 0.5, 7.25, {0.5, 3.875}, {-0.05, 0.125}}};
}

QList<QStringList> toQt(const CellTable &table)
{
    QList<QStringList> rows;
    for (const auto &row : table) {
        QStringList cells;
        for (const std::string &cell : row)
            cells.append(QString::fromStdString(cell));
        rows.append(cells);
    }
    return rows;
}

} // namespace

class TestCurveTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csvField_data();
    void csvField();
    void bothFormsHoldTheCells_data();
    void bothFormsHoldTheCells();
};

void TestCurveTable::csvField_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("field");

    QTest::newRow("label") << "Mass of the bloc (kg)" << ',' << "Mass of the bloc (kg)";
    QTest::newRow("empty") << "" << ';' << "";
    QTest::newRow("the separator") << "a,b" << ',' << "\"a,b\"";
    // LibreOffice's import dialog splits at commas, semicolons and tabs at first.
    QTest::newRow("a semicolon beside commas") << "a;b" << ',' << "\"a;b\"";
    QTest::newRow("a tab beside semicolons") << "a\tb" << ';' << "\"a\tb\"";
    QTest::newRow("another character") << "a:b|c" << ',' << "a:b|c";
    QTest::newRow("semicolon as the separator") << "a;b" << ';' << "\"a;b\"";
    QTest::newRow("quotes doubled") << "say \"hi\"" << ';' << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "two\nlines" << ',' << "\"two\nlines\"";
    QTest::newRow("carriage return") << "end\r" << ',' << "\"end\r\"";
    QTest::newRow("leading blank") << " x" << ',' << "\" x\"";
    QTest::newRow("trailing blank") << "x " << ',' << "\"x \"";
    QTest::newRow("trailing tab") << "x\t" << ',' << "\"x\t\"";
    QTest::newRow("inner blank") << "Graph end time (s)" << ',' << "Graph end time (s)";
    QTest::newRow("decimal comma beside semicolons") << "0,5" << ';' << "\"0,5\"";
    QTest::newRow("decimal point beside commas") << "0.5" << ',' << "0.5";
    QTest::newRow("decimal comma as the separator") << "0,5" << ',' << "\"0,5\"";
    QTest::newRow("decimal point as the separator") << "-1.5e-7" << '.' << "\"-1.5e-7\"";
}

void TestCurveTable::csvField()
{
    QFETCH(QString, cell);
    QFETCH(char, separator);
    QFETCH(QString, field);

    QCOMPARE(QString::fromStdString(CsvField(cell.toStdString(), separator)), field);
}

void TestCurveTable::bothFormsHoldTheCells_data()
{
    QTest::addColumn<char>("decimal");
    QTest::addColumn<char>("separator");

    QTest::newRow("point, comma") << '.' << ',';
    QTest::newRow("comma, semicolon") << ',' << ';';
    // A Windows list separator may be the decimal symbol itself.
    QTest::newRow("comma, comma") << ',' << ',';
    QTest::newRow("point, tab") << '.' << '\t';
    QTest::newRow("point, point") << '.' << '.';
}

void TestCurveTable::bothFormsHoldTheCells()
{
    QFETCH(char, decimal);
    QFETCH(char, separator);

    const CellTable cells = CurveTableCells(curves(), decimal);
    QCOMPARE(cells.size(), CurveTableHeadingRows + 4);
    for (const auto &row : cells)
        QCOMPARE(row.size(), std::size_t(4));
    // The second curve's column ends where its samples do.
    QCOMPARE(cells.back()[2], std::string());
    QCOMPARE(cells.back()[3], std::string());
    const QString point = QString(QChar::fromLatin1(decimal));
    QCOMPARE(QString::fromStdString(cells[CurveTableHeadingRows + 1][3]),
             QStringLiteral("0") + point + QStringLiteral("125"));

    const QString text = QString::fromStdString(CurveTableText(curves(), decimal));
    QVERIFY(text.endsWith(u'\n'));
    QList<QStringList> textRows;
    for (const QString &line : text.chopped(1).split(u'\n'))
        textRows.append(line.split(u'\t'));
    QCOMPARE(textRows, toQt(cells));

    const std::string csv = CurveTableCsv(curves(), decimal, separator);
    QString problem;
    const std::optional<QList<QStringList>> csvRows =
        ReadCsv(QByteArray(csv.data(), qsizetype(csv.size())), separator, problem);
    QVERIFY2(csvRows, qPrintable(problem));
    QCOMPARE(*csvRows, toQt(cells));
    // A number is quoted only where its decimal symbol is the separator or a comma.
    QCOMPARE(QString::fromStdString(csv).contains(QStringLiteral("\"0") + point + QStringLiteral("125\"")),
             separator == decimal || decimal == ',');
}

QTEST_GUILESS_MAIN(TestCurveTable)
#include "tst_curvetable.moc"
