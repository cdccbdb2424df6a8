// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebPage.h"

#include <QTest>

class TestWebPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paddedToDevicePixels_data();
    void paddedToDevicePixels();
};

void TestWebPage::paddedToDevicePixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("padded");

    QTest::newRow("ratio 1 keeps any size") << QSize(1118, 663) << 1.0 << QSize(1118, 663);
    QTest::newRow("ratio 2 keeps any size") << QSize(1117, 659) << 2.0 << QSize(1117, 659);
    QTest::newRow("1.5: odd sizes grow by one") << QSize(1117, 663) << 1.5 << QSize(1118, 664);
    QTest::newRow("1.5: even sizes stay") << QSize(1118, 664) << 1.5 << QSize(1118, 664);
    QTest::newRow("1.25: to the next multiple of 4") << QSize(1105, 658) << 1.25 << QSize(1108, 660);
    QTest::newRow("1.75: to the next multiple of 4") << QSize(1106, 655) << 1.75 << QSize(1108, 656);
    QTest::newRow("2.625: to the next multiple of 8") << QSize(559, 337) << 2.625 << QSize(560, 344);
    // 1.1 is not exact in binary: 1110 pixels give 1221.0000000000002 device pixels.
    QTest::newRow("1.1: to the next multiple of 10") << QSize(1102, 650) << 1.1 << QSize(1110, 650);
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

QTEST_GUILESS_MAIN(TestWebPage)
#include "tst_webpage.moc"
