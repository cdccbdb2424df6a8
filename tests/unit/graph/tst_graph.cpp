// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoxWatcher.h"
#include "Errors.h"
#include "Graph.h"
#include "ImageWidget.h"

#include <QApplication>
#include <QLineF>
#include <QMessageBox>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

constexpr int StoredWidth = 1080;
constexpr int StoredHeight = 680;

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Lime = 0xFF00FF00;
constexpr QRgb Fuchsia = 0xFFFF00FF;
constexpr QRgb Aqua = 0xFF00FFFF;
constexpr QRgb Green = 0xFF008000;

const double NaN = std::numeric_limits<double>::quiet_NaN();

// The graph widget as the main window sets it up: its own size and a white picture of that size.
std::unique_ptr<ImageWidget> makeGraph(int width = StoredWidth, int height = StoredHeight)
{
    auto image = std::make_unique<ImageWidget>();
    image->resize(width, height);
    QImage white(width, height, QImage::Format_RGB32);
    white.fill(Qt::white);
    image->setPicture(white);
    return image;
}

QRgb colourAt(const QImage &image, int x, int y) { return image.pixel(x, y); }

QString pixelText(int x, int y, QRgb colour)
{
    return QStringLiteral("(%1, %2) #%3").arg(x).arg(y).arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

int pixelsOfColour(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colourAt(image, x, y) == colour)
                ++count;
    return count;
}

int nonWhitePixels(const QImage &image) { return image.width() * image.height() - pixelsOfColour(image, White); }

// Columns of row y that are painted in any colour but white.
QList<int> paintedColumns(const QImage &image, int y)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (colourAt(image, x, y) != White)
            columns.append(x);
    return columns;
}

// Rows of column x that are painted in any colour but white.
QList<int> paintedRows(const QImage &image, int x)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (colourAt(image, x, y) != White)
            rows.append(y);
    return rows;
}

// Empty when both pictures agree pixel for pixel; otherwise how many differ and where the first one is.
QString differences(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    int count = 0;
    QString first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (colourAt(actual, x, y) == colourAt(expected, x, y))
                continue;
            if (count++ == 0)
                first = pixelText(x, y, colourAt(actual, x, y)) + QStringLiteral(", expected #") +
                        QString::number(colourAt(expected, x, y) & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0'));
        }
    }
    return count == 0 ? QString() : QStringLiteral("%1 pixels differ, first %2").arg(count).arg(first);
}

// Paints a horizontal or vertical one-pixel line, both ends included; what lies beyond the picture is dropped.
void paintBlack(QImage &image, const QLine &line)
{
    const int x0 = std::max(0, std::min(line.x1(), line.x2()));
    const int x1 = std::min(image.width() - 1, std::max(line.x1(), line.x2()));
    const int y0 = std::max(0, std::min(line.y1(), line.y2()));
    const int y1 = std::min(image.height() - 1, std::max(line.y1(), line.y2()));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            image.setPixel(x, y, Black);
}

// The empty graph as the axes table lays it out: a frame on the outermost pixels, the three axes, time ticks
// every 100 px from x = 70 and stretch ticks every 62 px around the zero row.
QImage emptyGraph(int width, int height, int zeroRow, int stretchAxisBottom, int timeAxisRow, int rightEnd)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    paintBlack(image, QLine(0, 0, width - 1, 0));
    paintBlack(image, QLine(0, height - 1, width - 1, height - 1));
    paintBlack(image, QLine(0, 0, 0, height - 1));
    paintBlack(image, QLine(width - 1, 0, width - 1, height - 1));
    paintBlack(image, QLine(10, zeroRow, rightEnd, zeroRow));
    paintBlack(image, QLine(70, 10, 70, stretchAxisBottom));
    paintBlack(image, QLine(70, timeAxisRow, rightEnd, timeAxisRow));
    for (int i = 0; i <= 10; ++i)
        paintBlack(image, QLine(70 + 100 * i, timeAxisRow - 5, 70 + 100 * i, timeAxisRow + 5));
    for (int j = -5; j <= 5; ++j)
        paintBlack(image, QLine(65, zeroRow + 62 * j, 75, zeroRow + 62 * j));
    return image;
}

QImage storedEmptyGraph() { return emptyGraph(StoredWidth, StoredHeight, 320, 630, 645, 1070); }

double distanceToSegment(const QPointF &p, const QLineF &segment)
{
    const double dx = segment.dx();
    const double dy = segment.dy();
    const double lengthSquared = dx * dx + dy * dy;
    double u = lengthSquared == 0.0 ? 0.0 : ((p.x() - segment.x1()) * dx + (p.y() - segment.y1()) * dy) / lengthSquared;
    u = std::clamp(u, 0.0, 1.0);
    return std::hypot(p.x() - (segment.x1() + u * dx), p.y() - (segment.y1() + u * dy));
}

// Painted pixels farther from every true segment than a two-pixel pen reaches: a line that wrapped around or
// went astray. Empty when there is none.
QString strayPixels(const QImage &image, const QList<QLineF> &segments)
{
    constexpr double PenReach = 2.5;
    int count = 0;
    QString first;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (colourAt(image, x, y) == White)
                continue;
            double nearest = std::numeric_limits<double>::infinity();
            for (const QLineF &segment : segments)
                nearest = std::min(nearest, distanceToSegment(QPointF(x, y), segment));
            if (nearest > PenReach && count++ == 0)
                first = pixelText(x, y, colourAt(image, x, y));
        }
    }
    return count == 0 ? QString() : QStringLiteral("%1 stray pixels, first %2").arg(count).arg(first);
}

bool paintedNear(const QImage &image, int x, int y)
{
    for (int v = std::max(0, y - 1); v <= std::min(image.height() - 1, y + 1); ++v)
        for (int u = std::max(0, x - 1); u <= std::min(image.width() - 1, x + 1); ++u)
            if (colourAt(image, u, v) != White)
                return true;
    return false;
}

// Points of the true segments inside the picture (two pixels clear of its border) with nothing painted next to
// them: the visible part of a curve that went missing. Empty when the segments are all drawn.
QString uncoveredPoints(const QImage &image, const QList<QLineF> &segments)
{
    int count = 0;
    QString first;
    const auto check = [&](double x, double y) {
        if (x < 2.0 || y < 2.0 || x > image.width() - 3.0 || y > image.height() - 3.0)
            return;
        const int px = static_cast<int>(std::lround(x));
        const int py = static_cast<int>(std::lround(y));
        if (!paintedNear(image, px, py) && count++ == 0)
            first = QStringLiteral("(%1, %2)").arg(px).arg(py);
    };
    for (const QLineF &s : segments) {
        // One point per pixel along the segment's longer direction; steep ones can be billions of pixels long.
        if (std::abs(s.dy()) >= std::abs(s.dx())) {
            for (int y = 2; y <= image.height() - 3; ++y)
                if (y >= std::min(s.y1(), s.y2()) && y <= std::max(s.y1(), s.y2()))
                    check(s.x1() + (y - s.y1()) * s.dx() / s.dy(), y);
        } else {
            for (int x = 2; x <= image.width() - 3; ++x)
                if (x >= std::min(s.x1(), s.x2()) && x <= std::max(s.x1(), s.x2()))
                    check(x, s.y1() + (x - s.x1()) * s.dy() / s.dx());
        }
    }
    return count == 0 ? QString() : QStringLiteral("%1 points not drawn, first %2").arg(count).arg(first);
}

// A curve with a flat top: it starts at a quarter of the amplitude, holds the full amplitude from t = 4 to 6 s
// (x = 470 to 670 for the interval 0 to 10 s) and ends at minus half of it.
struct Curve
{
    TArray times;
    TArray stretches;
};

Curve flatTopCurve(double amplitude)
{
    return {{0.0, 4.0, 6.0, 10.0}, {amplitude / 4, amplitude, amplitude, -amplitude / 2}};
}

} // namespace

class TestGraph : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawAxes_data();
    void drawAxes();
    void drawAxesWipesCurves();

    void mapsTimeToColumn_data();
    void mapsTimeToColumn();
    void mapsStretchToRow_data();
    void mapsStretchToRow();
    void firstCurveSetsTheScale_data();
    void firstCurveSetsTheScale();
    void coloursTakeTurns();
    void laterCurvesKeepTheScale();
    void fitTest_data();
    void fitTest();
    void farAwayPoints_data();
    void farAwayPoints();
    void rowBeyond64BitsIsInvalid_data();
    void rowBeyond64BitsIsInvalid();
    void faultAfterDrawablePointsDrawsNothing_data();
    void faultAfterDrawablePointsDrawsNothing();
    void nanStretch_data();
    void nanStretch();
    void zeroScaleAfterFlatFirstCurve();

    void maxAbsValue_data();
    void maxAbsValue();
    void maxAbsValueOfNaN_data();
    void maxAbsValueOfNaN();

    void imageWidgetShowsPictureFromTopLeft();

private:
    // Answers with OK each box a faulty drawing opens, which would otherwise wait for a click forever.
    std::unique_ptr<BoxWatcher> m_watcher;
};

void TestGraph::init() { m_watcher = std::make_unique<BoxWatcher>(); }

void TestGraph::cleanup()
{
    // A box a test did not ask for is a fault of its own.
    const QList<BoxRecord> unexpected = m_watcher->take();
    m_watcher.reset();
    QCOMPARE(unexpected.size(), 0);
}

void TestGraph::drawAxes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("zeroRow");
    QTest::addColumn<int>("stretchAxisBottom");
    QTest::addColumn<int>("timeAxisRow");
    QTest::addColumn<int>("rightEnd");

    QTest::newRow("stored size 1080x680") << 1080 << 680 << 320 << 630 << 645 << 1070;
    // Scaled from 120 to 96 dpi: the last three time ticks and the outermost stretch ticks fall outside.
    QTest::newRow("96 dpi 864x544") << 864 << 544 << 252 << 494 << 509 << 854;
    QTest::newRow("odd H-40: 681 drops the half") << 1080 << 681 << 320 << 631 << 646 << 1070;
    QTest::newRow("even H-40: 682") << 1080 << 682 << 321 << 632 << 647 << 1070;
}

void TestGraph::drawAxes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, zeroRow);
    QFETCH(int, stretchAxisBottom);
    QFETCH(int, timeAxisRow);
    QFETCH(int, rightEnd);

    auto image = makeGraph(width, height);
    DrawAxes(*image);
    QCOMPARE(
        differences(image->picture(), emptyGraph(width, height, zeroRow, stretchAxisBottom, timeAxisRow, rightEnd)),
        QString());
}

void TestGraph::drawAxesWipesCurves()
{
    auto image = makeGraph();
    DrawAxes(*image);
    DrawAxes(*image);
    QCOMPARE(differences(image->picture(), storedEmptyGraph()), QString());

    // Curves leave a two-pixel coloured pen behind; the axes are black and one pixel wide all the same.
    std::int32_t curveIndex = -1;
    double stretchMax = 0.0;
    const Curve curve = flatTopCurve(0.1);
    DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, curve.times, curve.stretches);
    DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, {0.0, 10.0}, {-0.1, 0.1});
    QVERIFY(pixelsOfColour(image->picture(), Red) > 0);
    DrawAxes(*image);
    QCOMPARE(differences(image->picture(), storedEmptyGraph()), QString());
}

void TestGraph::mapsTimeToColumn_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("column");

    QTest::newRow("graph start at x=70") << 0.0 << 10.0 << 0.0 << 70;
    QTest::newRow("graph end at x=1070") << 0.0 << 10.0 << 10.0 << 1070;
    QTest::newRow("t=5 of 0..10 at x=570") << 0.0 << 10.0 << 5.0 << 570;
    QTest::newRow("t=7 of 2..12 at x=570") << 2.0 << 12.0 << 7.0 << 570;
    QTest::newRow("132.5 rounds to even 132") << 0.0 << 16.0 << 1.0 << 132;
    QTest::newRow("257.5 rounds to even 258") << 0.0 << 16.0 << 3.0 << 258;
}

void TestGraph::mapsTimeToColumn()
{
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, time);
    QFETCH(int, column);

    // A vertical segment at that time; the two-pixel pen covers the segment's column and the one left of it, so
    // a column off by one either way shows.
    auto image = makeGraph();
    std::int32_t curveIndex = -1;
    double stretchMax = 0.0;
    DrawCurve(*image, start, end, curveIndex, stretchMax, {time, time}, {0.1, -0.1});
    QCOMPARE(paintedColumns(image->picture(), 320), (QList<int>{column - 1, column}));
}

void TestGraph::mapsStretchToRow_data()
{
    QTest::addColumn<double>("stretchMax");
    QTest::addColumn<double>("stretch");
    QTest::addColumn<int>("row");

    QTest::newRow("full amplitude at y=20") << 0.1 << 0.1 << 20;
    QTest::newRow("minus full amplitude at y=620") << 0.1 << -0.1 << 620;
    QTest::newRow("zero on the axis y=320") << 0.1 << 0.0 << 320;
    QTest::newRow("0.05 of 0.1 at y=170") << 0.1 << 0.05 << 170;
    QTest::newRow("37.5 rounds to even 38: y=282") << 1.0 << 0.125 << 282;
    QTest::newRow("112.5 rounds to even 112: y=208") << 1.0 << 0.375 << 208;
    QTest::newRow("-37.5 rounds to even -38: y=358") << 1.0 << -0.125 << 358;
    QTest::newRow("-112.5 rounds to even -112: y=432") << 1.0 << -0.375 << 432;
}

void TestGraph::mapsStretchToRow()
{
    QFETCH(double, stretchMax);
    QFETCH(double, stretch);
    QFETCH(int, row);

    // A horizontal segment at that stretch, drawn at an earlier curve's scale; the pen covers its row and the
    // one above.
    auto image = makeGraph();
    std::int32_t curveIndex = 0;
    double scale = stretchMax;
    DrawCurve(*image, 0.0, 10.0, curveIndex, scale, {0.0, 10.0}, {stretch, stretch});
    QCOMPARE(paintedRows(image->picture(), 570), (QList<int>{row - 1, row}));
    QCOMPARE(colourAt(image->picture(), 570, row), Red);
    QCOMPARE(curveIndex, 1);
    QCOMPARE(scale, stretchMax);
}

void TestGraph::firstCurveSetsTheScale_data()
{
    QTest::addColumn<double>("sign");
    QTest::addColumn<int>("extremeRow");

    QTest::newRow("positive extreme at y=20") << 1.0 << 20;
    QTest::newRow("negative extreme at y=620") << -1.0 << 620;
}

void TestGraph::firstCurveSetsTheScale()
{
    QFETCH(double, sign);
    QFETCH(int, extremeRow);

    auto image = makeGraph();
    std::int32_t curveIndex = -1;
    double stretchMax = 0.5; // left from an earlier series
    const Curve curve = flatTopCurve(sign * 0.04);
    DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, curve.times, curve.stretches);

    QCOMPARE(curveIndex, 0);
    QCOMPARE(stretchMax, 0.04);
    const QImage &picture = image->picture();
    QCOMPARE(paintedRows(picture, 570), (QList<int>{extremeRow - 1, extremeRow}));
    QCOMPARE(colourAt(picture, 570, extremeRow), Blue);
    QVERIFY(nonWhitePixels(picture) > 0);
    QCOMPARE(pixelsOfColour(picture, Blue), nonWhitePixels(picture));
}

void TestGraph::coloursTakeTurns()
{
    auto image = makeGraph();
    std::int32_t curveIndex = -1;
    double stretchMax = 0.0;
    const Curve curve = flatTopCurve(0.04);
    const QList<QRgb> colours = {Blue, Red, Lime, Fuchsia, Aqua, Green, Blue};
    int firstPainted = 0;
    for (int n = 0; n < colours.size(); ++n) {
        DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, curve.times, curve.stretches);
        QCOMPARE(curveIndex, n % 6);
        // The same curve again lies exactly over the last one.
        const QImage &picture = image->picture();
        if (n == 0)
            firstPainted = nonWhitePixels(picture);
        QCOMPARE(pixelsOfColour(picture, colours[n]), firstPainted);
        QCOMPARE(nonWhitePixels(picture), firstPainted);
    }
}

void TestGraph::laterCurvesKeepTheScale()
{
    auto image = makeGraph();
    std::int32_t curveIndex = -1;
    double stretchMax = 0.0;
    const Curve full = flatTopCurve(0.04);
    const Curve half = flatTopCurve(0.02);
    DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, full.times, full.stretches);
    DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, half.times, half.stretches);

    QCOMPARE(stretchMax, 0.04);
    QCOMPARE(curveIndex, 1);
    const QImage &picture = image->picture();
    // Half the amplitude, half the height: 150 px above the axis instead of 300.
    QCOMPARE(paintedRows(picture, 570), (QList<int>{19, 20, 169, 170}));
    QCOMPARE(colourAt(picture, 570, 20), Blue);
    QCOMPARE(colourAt(picture, 570, 170), Red);
}

void TestGraph::fitTest_data()
{
    QTest::addColumn<double>("stretchMax");
    QTest::addColumn<double>("largest");
    QTest::addColumn<bool>("fits");

    QTest::newRow("same amplitude fits") << 0.1 << 0.1 << true;
    QTest::newRow("smaller fits") << 0.1 << 0.05 << true;
    QTest::newRow("0.0009 larger fits") << 0.1 << 0.1009 << true;
    QTest::newRow("0.0009 larger negative fits") << 0.1 << -0.1009 << true;
    // 0.003 - 0.002 is 0.001 to the last bit.
    QTest::newRow("exactly 0.001 larger fits") << 0.002 << 0.003 << true;
    QTest::newRow("0.0011 larger is refused") << 0.1 << 0.1011 << false;
    QTest::newRow("0.0011 larger negative is refused") << 0.1 << -0.1011 << false;
    // 0.501 - 0.5 comes out a hair above 0.001 in binary.
    QTest::newRow("0.501 over 0.5 is refused") << 0.5 << 0.501 << false;
    QTest::newRow("twice the amplitude is refused") << 0.1 << 0.2 << false;
}

void TestGraph::fitTest()
{
    QFETCH(double, stretchMax);
    QFETCH(double, largest);
    QFETCH(bool, fits);

    auto image = makeGraph();
    DrawAxes(*image);
    const QImage before = image->picture();
    std::int32_t curveIndex = 3;
    double scale = stretchMax;
    DrawCurve(*image, 0.0, 10.0, curveIndex, scale, {0.0, 5.0, 10.0}, {0.0, largest, 0.0});
    const QList<BoxRecord> boxes = m_watcher->take();
    QCOMPARE(scale, stretchMax);

    if (fits) {
        QCOMPARE(boxes.size(), 0);
        QCOMPARE(curveIndex, 4);
        QCOMPARE(colourAt(image->picture(), 70, 320), Aqua);
        return;
    }

    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Drawing error"));
    QCOMPARE(boxes[0].text, QStringLiteral("Curve will not fit on drawing area!"));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].buttonCount, 1);
    QVERIFY(boxes[0].buttons == QMessageBox::Ok);
    QCOMPARE(curveIndex, 3);
    QCOMPARE(differences(image->picture(), before), QString());

    // The refused curve took no turn: the next one gets the colour it would have had.
    DrawCurve(*image, 0.0, 10.0, curveIndex, scale, {0.0, 10.0}, {0.0, 0.0});
    QCOMPARE(curveIndex, 4);
    QCOMPARE(colourAt(image->picture(), 570, 320), Aqua);
}

void TestGraph::farAwayPoints_data()
{
    QTest::addColumn<double>("stretchMax");
    QTest::addColumn<TArray>("times");
    QTest::addColumn<TArray>("stretches");
    QTest::addColumn<QList<QLineF>>("segments");

    // The tolerance is absolute: on a 0.001 scale a curve half as large again passes and overshoots the top.
    QTest::newRow("0.0015 on 0.001 reaches 450 px above the axis")
        << 0.001 << TArray{0.0, 5.0, 10.0} << TArray{0.0, 0.0015, 0.0}
        << QList<QLineF>{{70, 320, 570, -130}, {570, -130, 1070, 320}};
    // On a 1e-12 scale 0.001 lies 3e11 px from the axis: beyond 32 bits, within 64.
    QTest::newRow("steep segment 3e11 above to 3e11 below")
        << 1e-12 << TArray{0.0, 10.0} << TArray{1e-3, -1e-3} << QList<QLineF>{{70, 320 - 3e11, 1070, 320 + 3e11}};
    QTest::newRow("spike from the axis to 3e11 above")
        << 1e-12 << TArray{0.0, 5.0, 10.0} << TArray{0.0, 1e-3, 0.0}
        << QList<QLineF>{{70, 320, 570, 320 - 3e11}, {570, 320 - 3e11, 1070, 320}};
    QTest::newRow("run 3e11 below the picture shows nothing")
        << 1e-12 << TArray{0.0, 10.0} << TArray{-1e-3, -1e-3} << QList<QLineF>{};
}

void TestGraph::farAwayPoints()
{
    QFETCH(double, stretchMax);
    QFETCH(TArray, times);
    QFETCH(TArray, stretches);
    QFETCH(QList<QLineF>, segments);

    auto image = makeGraph();
    std::int32_t curveIndex = 0;
    double scale = stretchMax;
    DrawCurve(*image, 0.0, 10.0, curveIndex, scale, times, stretches);
    QCOMPARE(curveIndex, 1);
    const QImage &picture = image->picture();
    QCOMPARE(strayPixels(picture, segments), QString());
    QCOMPARE(uncoveredPoints(picture, segments), QString());
    QCOMPARE(pixelsOfColour(picture, Red), nonWhitePixels(picture));
}

void TestGraph::rowBeyond64BitsIsInvalid_data()
{
    QTest::addColumn<double>("stretch");

    // 600 × (0.001 / 2e-300) is 3e299 px, a row no 64-bit integer holds.
    QTest::newRow("far above") << 1e-3;
    QTest::newRow("far below") << -1e-3;
}

void TestGraph::rowBeyond64BitsIsInvalid()
{
    QFETCH(double, stretch);

    auto image = makeGraph();
    DrawAxes(*image);
    const QImage before = image->picture();
    std::int32_t curveIndex = 0;
    double stretchMax = 1e-300;
    QVERIFY_THROWS_EXCEPTION(EInvalidOp,
                             DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, {0.0, 10.0}, {stretch, 0.0}));
    QCOMPARE(curveIndex, 1);
    QCOMPARE(stretchMax, 1e-300);
    QCOMPARE(differences(image->picture(), before), QString());
}

void TestGraph::faultAfterDrawablePointsDrawsNothing_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("stretchMax");
    QTest::addColumn<TArray>("times");
    QTest::addColumn<TArray>("stretches");

    // 600 × (1e-5 / 2e-20) is 3e17 px above the axis, a segment the
    // clipping draws; 1e-3 then lies 3e19 px away, beyond 64 bits.
    QTest::newRow("row beyond 64 bits after points that fit")
        << StoredHeight << 1e-20 << TArray{0.0, 5.0, 10.0} << TArray{0.0, 1e-5, 1e-3};
    QTest::newRow("column beyond 64 bits at the last point")
        << StoredHeight << 0.1 << TArray{0.0, 5.0, 1e300} << TArray{0.0, 0.05, 0.05};
    // At H = 592 the stretch span is 512 px: on a 2^-70 scale, -2^-15 maps
    // to exactly -2^63, which rounds, but M - (-2^63) is past the largest
    // 64-bit integer.
    QTest::newRow("row past 64 bits once taken from the axis row")
        << 592 << std::ldexp(1.0, -70) << TArray{0.0, 5.0, 10.0}
        << TArray{0.0, std::ldexp(1.0, -20), -std::ldexp(1.0, -15)};
}

void TestGraph::faultAfterDrawablePointsDrawsNothing()
{
    QFETCH(int, height);
    QFETCH(double, stretchMax);
    QFETCH(TArray, times);
    QFETCH(TArray, stretches);

    auto image = makeGraph(StoredWidth, height);
    DrawAxes(*image);
    // A blue first curve from +stretchMax to -stretchMax sets the scale.
    std::int32_t curveIndex = -1;
    double scale = 0.0;
    DrawCurve(*image, 0.0, 10.0, curveIndex, scale, {0.0, 10.0}, {stretchMax, -stretchMax});
    QCOMPARE(scale, stretchMax);
    const QImage before = image->picture();
    QVERIFY(pixelsOfColour(before, Blue) > 0);

    bool invalid = false;
    try {
        DrawCurve(*image, 0.0, 10.0, curveIndex, scale, times, stretches);
    } catch (const EInvalidOp &e) {
        invalid = e.message() == "Invalid floating point operation";
    }
    QVERIFY(invalid);
    QCOMPARE(m_watcher->take().size(), 0);
    // The fault comes after the red curve took its turn, and none of it is drawn.
    QCOMPARE(curveIndex, 1);
    QCOMPARE(scale, stretchMax);
    QCOMPARE(differences(image->picture(), before), QString());

    // The next curve, on the axis, is lime.
    const int zeroRow = (height - 40) / 2;
    DrawCurve(*image, 0.0, 10.0, curveIndex, scale, {0.0, 10.0}, {0.0, 0.0});
    QCOMPARE(curveIndex, 2);
    QCOMPARE(colourAt(image->picture(), 570, zeroRow), Lime);
    QCOMPARE(pixelsOfColour(image->picture(), Red), 0);
}

void TestGraph::nanStretch_data()
{
    QTest::addColumn<std::int32_t>("curveIndex");
    QTest::addColumn<double>("stretchMax");

    QTest::newRow("first curve of a series") << -1 << 0.25;
    // The curve's 0.5 is far beyond 0.1, yet the fault comes before the fit test: no box.
    QTest::newRow("later curve") << 2 << 0.1;
}

void TestGraph::nanStretch()
{
    QFETCH(std::int32_t, curveIndex);
    QFETCH(double, stretchMax);

    auto image = makeGraph();
    DrawAxes(*image);
    const QImage before = image->picture();
    std::int32_t index = curveIndex;
    double scale = stretchMax;
    QVERIFY_THROWS_EXCEPTION(EInvalidOp, DrawCurve(*image, 0.0, 10.0, index, scale, {0.0, 5.0, 10.0}, {0.5, NaN, 0.2}));
    QCOMPARE(m_watcher->take().size(), 0);
    QCOMPARE(index, curveIndex);
    QCOMPARE(scale, stretchMax);
    QCOMPARE(differences(image->picture(), before), QString());
}

void TestGraph::zeroScaleAfterFlatFirstCurve()
{
    auto image = makeGraph();
    DrawAxes(*image);
    const QImage before = image->picture();
    std::int32_t curveIndex = -1;
    double stretchMax = 0.3;

    // A flat first curve sets the scale to 0; its first point is then 0 / (2 × 0).
    QVERIFY_THROWS_EXCEPTION(EInvalidOp, DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, {0.0, 10.0}, {0.0, 0.0}));
    QCOMPARE(curveIndex, 0);
    QCOMPARE(stretchMax, 0.0);

    // Later curves within 0.001 of that scale pass the fit test and meet the same division.
    QVERIFY_THROWS_EXCEPTION(EZeroDivide,
                             DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, {0.0, 10.0}, {0.0008, 0.0005}));
    QCOMPARE(curveIndex, 1);
    QVERIFY_THROWS_EXCEPTION(EInvalidOp,
                             DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, {0.0, 10.0}, {0.0, 0.0005}));
    QCOMPARE(curveIndex, 2);
    QCOMPARE(differences(image->picture(), before), QString());

    // Anything larger is refused by the box.
    DrawCurve(*image, 0.0, 10.0, curveIndex, stretchMax, {0.0, 10.0}, {0.002, 0.0});
    const QList<BoxRecord> boxes = m_watcher->take();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Curve will not fit on drawing area!"));
    QCOMPARE(curveIndex, 2);
    QCOMPARE(stretchMax, 0.0);
    QCOMPARE(differences(image->picture(), before), QString());
}

void TestGraph::maxAbsValue_data()
{
    QTest::addColumn<TArray>("values");
    QTest::addColumn<double>("expected");

    QTest::newRow("single entry") << TArray{0.25} << 0.25;
    QTest::newRow("single negative entry") << TArray{-0.5} << 0.5;
    QTest::newRow("negative largest in the middle") << TArray{0.1, -0.3, 0.2} << 0.3;
    QTest::newRow("largest last") << TArray{-0.1, 0.2, 0.4} << 0.4;
    QTest::newRow("largest first") << TArray{-0.7, 0.2, -0.4} << 0.7;
    QTest::newRow("all zero") << TArray{0.0, 0.0, 0.0} << 0.0;
}

void TestGraph::maxAbsValue()
{
    QFETCH(TArray, values);
    QFETCH(double, expected);

    QCOMPARE(MaxAbsValue(values), expected);
}

void TestGraph::maxAbsValueOfNaN_data()
{
    QTest::addColumn<TArray>("values");

    QTest::newRow("NaN second") << TArray{0.1, NaN, 0.2};
    QTest::newRow("NaN last") << TArray{0.1, 0.2, NaN};
    QTest::newRow("NaN first, numbers after") << TArray{NaN, 0.1, 0.2};
}

void TestGraph::maxAbsValueOfNaN()
{
    QFETCH(TArray, values);

    QVERIFY_THROWS_EXCEPTION(EInvalidOp, MaxAbsValue(values));
}

void TestGraph::imageWidgetShowsPictureFromTopLeft()
{
    ImageWidget widget;
    widget.resize(40, 30);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    widget.setPicture(picture);
    picture.fill(Qt::green); // the widget keeps its own copy

    const QImage shown = widget.grab().toImage();
    const QRgb background = widget.palette().window().color().rgb();
    QCOMPARE(shown.size(), QSize(40, 30));
    QCOMPARE(colourAt(shown, 0, 0), Red);
    QCOMPARE(colourAt(shown, 19, 9), Red);
    QCOMPARE(colourAt(shown, 20, 0), background);
    QCOMPARE(colourAt(shown, 0, 10), background);
    QCOMPARE(colourAt(shown, 39, 29), background);
}

QTEST_MAIN(TestGraph)
#include "tst_graph.moc"
