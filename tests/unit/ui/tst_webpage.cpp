// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebPage.h"

#include <QRect>
#include <QTest>

// Checks two functions that fit sizes and rectangles in CSS pixels to a screen's device pixel
// ratio, so that edges fall on whole device pixels. PadToDevicePixels may only grow a size, while
// InsideDevicePixels may only move edges inwards. Qt runs each test once for each row of the _data
// slot of the same name, and the columns are matched by name and type. No window or other state is
// shared between rows.
class TestWebPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paddedToDevicePixels_data();
    void paddedToDevicePixels();
    void insideDevicePixels_data();
    void insideDevicePixels();
};

void TestWebPage::paddedToDevicePixels_data()
{
    // A row's values must follow this order and these types, hence 1.0 and not 1 for a ratio.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("padded");

    QTest::newRow("ratio 1 keeps any size") << QSize(1118, 663) << 1.0 << QSize(1118, 663);
    QTest::newRow("ratio 2 keeps any size") << QSize(1117, 659) << 2.0 << QSize(1117, 659);
    QTest::newRow("1.5: odd sizes grow by one") << QSize(1117, 663) << 1.5 << QSize(1118, 664);
    QTest::newRow("1.5: even sizes stay") << QSize(1118, 664) << 1.5 << QSize(1118, 664);
    // 1.25 is 5/4, so only multiples of 4 come out whole: 1108 gives 1385 and 660 gives 825.
    QTest::newRow("1.25: to the next multiple of 4") << QSize(1105, 658) << 1.25 << QSize(1108, 660);
    QTest::newRow("1.75: to the next multiple of 4") << QSize(1106, 655) << 1.75 << QSize(1108, 656);
    QTest::newRow("2.625: to the next multiple of 8") << QSize(559, 337) << 2.625 << QSize(560, 344);
    // 1.1 is not exact in binary: 1110 pixels give 1221.0000000000002 device pixels.
    QTest::newRow("1.1: to the next multiple of 10") << QSize(1102, 650) << 1.1 << QSize(1110, 650);
    // Only multiples of 17 come out whole here; from 103 the next is 119, 16 pixels on, so the
    // size stays.
    QTest::newRow("no whole size within 8 pixels") << QSize(103, 103) << 18.0 / 17.0 << QSize(103, 103);
    QTest::newRow("no ratio") << QSize(1117, 663) << 0.0 << QSize(1117, 663);
}

void TestWebPage::paddedToDevicePixels()
{
    QFETCH(QSize, size);
    QFETCH(double, ratio);
    QFETCH(QSize, padded);
    QCOMPARE(PadToDevicePixels(size, ratio), padded);
}

void TestWebPage::insideDevicePixels_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRect>("inside");

    QTest::newRow("ratio 1 keeps any place") << QRect(7, 47, 863, 545) << 1.0 << QRect(7, 47, 863, 545);
    QTest::newRow("ratio 2 keeps any place") << QRect(7, 47, 863, 545) << 2.0 << QRect(7, 47, 863, 545);
    // The graph at 48 dpi on a phone: 4 CSS px are 10.5 device pixels.
    QTest::newRow("2.625: edges to multiples of 8, inwards")
        << QRect(4, 45, 432, 272) << 2.625 << QRect(8, 48, 424, 264);
    QTest::newRow("2.625: edges already whole stay") << QRect(8, 48, 424, 264) << 2.625 << QRect(8, 48, 424, 264);
    // Right and bottom edges count as position plus size: 8 + 863 = 871 moves in to 868, leaving a
    // width of 860.
    QTest::newRow("1.75: edges to multiples of 4, inwards") << QRect(8, 47, 863, 543) << 1.75 << QRect(8, 48, 860, 540);
    QTest::newRow("1.5: odd edges move in by one") << QRect(7, 47, 863, 545) << 1.5 << QRect(8, 48, 862, 544);
    QTest::newRow("1.25: edges to multiples of 4, inwards")
        << QRect(9, 50, 900, 566) << 1.25 << QRect(12, 52, 896, 564);
    QTest::newRow("an edge with no whole place within 8 pixels stays")
        << QRect(1, 1, 100, 100) << 18.0 / 17.0 << QRect(1, 1, 100, 100);
    // Moved inwards, the left edge 9 would go to 16 and the right edge 14 to 8; they would cross,
    // so the rectangle stays.
    QTest::newRow("too small to hold a whole device pixel") << QRect(9, 9, 5, 5) << 2.625 << QRect(9, 9, 5, 5);
    QTest::newRow("no ratio") << QRect(7, 47, 863, 545) << 0.0 << QRect(7, 47, 863, 545);
}

void TestWebPage::insideDevicePixels()
{
    QFETCH(QRect, rect);
    QFETCH(double, ratio);
    QFETCH(QRect, inside);
    QCOMPARE(InsideDevicePixels(rect, ratio), inside);
}

// QSize and QRect are plain values, so the test needs no display.
QTEST_GUILESS_MAIN(TestWebPage)
#include "tst_webpage.moc"
