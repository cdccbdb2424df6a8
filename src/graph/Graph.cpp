// SPDX-License-Identifier: GPL-3.0-or-later
#include "Graph.h"

#include "FloatingPoint.h"
#include "ImageWidget.h"
#include "MessageBox.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The picture keeps its pixels in the byte order of the window's own, so
// that showing it is a copy rather than a conversion of each pixel: Qt's
// native order on the desktop, the canvas's RGBA in the browser.
#ifdef Q_OS_WASM
constexpr QImage::Format PictureFormat = QImage::Format_RGBX8888;
#else
constexpr QImage::Format PictureFormat = QImage::Format_RGB32;
#endif

constexpr double FitTolerance = 0.001;

// A curve point, in pixels. Coordinates come from 64-bit rounding and can lie
// far outside the picture, beyond what QPainter's own integer coordinates hold.
struct PixelPoint
{
    std::int64_t x;
    std::int64_t y;
};

// Points this close to the picture are drawn as they are; a segment that
// reaches beyond is clipped first, in floating point.
constexpr std::int64_t NearMargin = 4096;

bool isNear(const PixelPoint &p, int width, int height)
{
    return p.x >= -NearMargin && p.x <= width + NearMargin && p.y >= -NearMargin && p.y <= height + NearMargin;
}

// Liang–Barsky clipping of the segment a–b to the rectangle [left, right] ×
// [top, bottom]; nothing when the segment misses it.
std::optional<QLineF> clipSegment(const PixelPoint &a, const PixelPoint &b, double left, double top, double right,
                                  double bottom)
{
    const double x0 = static_cast<double>(a.x);
    const double y0 = static_cast<double>(a.y);
    const double dx = static_cast<double>(b.x) - x0;
    const double dy = static_cast<double>(b.y) - y0;
    double enter = 0.0;
    double leave = 1.0;
    const std::array<double, 4> p = {-dx, dx, -dy, dy};
    const std::array<double, 4> q = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return std::nullopt;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            enter = std::max(enter, r);
        else
            leave = std::min(leave, r);
        if (enter > leave)
            return std::nullopt;
    }
    return QLineF(x0 + enter * dx, y0 + enter * dy, x0 + leave * dx, y0 + leave * dy);
}

// Draws a polyline whose points may lie anywhere in the 64-bit plane: runs of
// points near the picture in one call, far-reaching segments clipped to it.
class CurvePainter
{
public:
    CurvePainter(QPainter &painter, int width, int height)
        : m_painter(painter),
          m_width(width),
          m_height(height)
    {
    }

    void moveTo(const PixelPoint &p)
    {
        flush();
        m_last = p;
        m_hasLast = true;
        if (isNear(p, m_width, m_height))
            m_run.append(toQPoint(p));
    }

    void lineTo(const PixelPoint &p)
    {
        if (!m_hasLast) {
            moveTo(p);
            return;
        }
        const bool nearBoth = isNear(m_last, m_width, m_height) && isNear(p, m_width, m_height);
        if (nearBoth) {
            if (m_run.isEmpty())
                m_run.append(toQPoint(m_last));
            m_run.append(toQPoint(p));
        } else {
            flush();
            // A little beyond the picture, so the pen's width at the border is kept.
            if (const auto visible = clipSegment(m_last, p, -4.0, -4.0, m_width + 4.0, m_height + 4.0))
                m_painter.drawLine(visible->p1().toPoint(), visible->p2().toPoint());
            if (isNear(p, m_width, m_height))
                m_run.append(toQPoint(p));
        }
        m_last = p;
    }

    void flush()
    {
        // A lone point draws nothing, as a move without a line does not.
        if (m_run.size() > 1)
            m_painter.drawPolyline(m_run);
        m_run.clear();
    }

private:
    static QPoint toQPoint(const PixelPoint &p) { return {static_cast<int>(p.x), static_cast<int>(p.y)}; }

    QPainter &m_painter;
    int m_width;
    int m_height;
    PixelPoint m_last{0, 0};
    bool m_hasLast = false;
    QPolygon m_run;
};

// The curve's points at the picture's size w × h: x from 70 (start) to
// w - 10 (end), a stretch of stretchMax (h - 80) / 2 pixels above the
// zero-stretch axis. A floating-point fault throws.
std::vector<PixelPoint> curvePoints(int w, int h, double start, double end, double stretchMax, const TArray &times,
                                    const TArray &stretches)
{
    const std::int64_t m = ZeroStretchRow(h);
    const double s = stretchMax;
    const double xSpan = static_cast<double>(w - 80);
    const double ySpan = static_cast<double>(h - 80);
    std::vector<PixelPoint> points;
    points.reserve(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double fraction = fp::div(fp::sub(times[i], start), fp::sub(end, start));
        const std::int64_t x = fp::roundToInt64(fp::add(fp::mul(xSpan, fraction), 70.0));
        const double scaled = fp::mul(ySpan, fp::div(stretches[i], fp::mul(2.0, s)));
        std::int64_t y = 0;
        if (__builtin_sub_overflow(m, fp::roundToInt64(scaled), &y))
            throw EInvalidOp();
        points.push_back({x, y});
    }
    return points;
}

void paintCurve(ImageWidget &image, std::size_t colourIndex, const std::vector<PixelPoint> &points)
{
    QPainter c(&image.picture());
    c.setRenderHint(QPainter::Antialiasing, false);
    c.setPen(QPen(QColor::fromRgb(CurveColours[colourIndex]), 2));
    CurvePainter curve(c, image.picture().width(), image.picture().height());
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            curve.moveTo(points[i]);
        else
            curve.lineTo(points[i]);
    }
    curve.flush();
    c.end();
    image.update();
}

} // namespace

void DrawAxes(ImageWidget &image)
{
    const int w = image.picture().width();
    const int h = image.picture().height();
    const int m = ZeroStretchRow(h);

    QPainter c(&image.picture());
    c.setRenderHint(QPainter::Antialiasing, false);
    c.fillRect(image.picture().rect(), Qt::white);
    c.setPen(QPen(Qt::black, 1));
    c.setBrush(Qt::white);
    // A rectangle from (0, 0) to (w - 1, h - 1) outlines the outermost rows
    // and columns of a w × h area.
    c.drawRect(0, 0, w - 1, h - 1);
    c.drawLine(10, m, w - 10, m);
    c.drawLine(70, 10, 70, h - 50);
    c.drawLine(70, h - 35, w - 10, h - 35);
    for (int i = 0; i <= 10; ++i)
        c.drawLine(70 + 100 * i, h - 40, 70 + 100 * i, h - 30);
    for (int j = -5; j <= 5; ++j)
        c.drawLine(65, m + 62 * j, 75, m + 62 * j);
    c.end();
    image.update();
}

void NewGraphPicture(ImageWidget &image)
{
    // Handed over without a copy kept anywhere else, so drawing on the
    // picture never has to duplicate its pixels.
    image.setPicture(QImage(image.pixelSize(), PictureFormat));
    DrawAxes(image);
}

double MaxAbsValue(const TArray &values)
{
    if (values.empty())
        return 0.0;
    double r = fp::abs(values[0]);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double a = fp::abs(values[i]);
        if (fp::greater(a, r))
            r = a;
    }
    return r;
}

void DrawCurve(ImageWidget &image, double start, double end, std::int32_t &curveIndex, double &stretchMax,
               const TArray &times, const TArray &stretches)
{
    const int w = image.picture().width();
    const int h = image.picture().height();

    const double largest = MaxAbsValue(stretches);
    if (curveIndex == -1)
        stretchMax = largest;
    if (fp::greater(fp::sub(largest, stretchMax), FitTolerance)) {
        ShowMessage(image.window(), QMessageBox::Critical, QString::fromUtf8(DrawingErrorCaption),
                    QString::fromUtf8(DrawingErrorText));
        return;
    }

    curveIndex = curveIndex + 1;
    if (curveIndex == static_cast<std::int32_t>(CurveColours.size()))
        curveIndex = 0;

    // Every point first, then the drawing: a fault at any point ends the
    // command with nothing of this curve on the picture, so what is shown
    // and what Copy data lists keep agreeing.
    paintCurve(image, static_cast<std::size_t>(curveIndex),
               curvePoints(w, h, start, end, stretchMax, times, stretches));
}

bool RedrawCurve(ImageWidget &image, double start, double end, std::size_t colourIndex, double stretchMax,
                 const TArray &times, const TArray &stretches)
{
    std::vector<PixelPoint> points;
    try {
        points =
            curvePoints(image.picture().width(), image.picture().height(), start, end, stretchMax, times, stretches);
    } catch (const EMathError &) {
        return false;
    }
    paintCurve(image, colourIndex % CurveColours.size(), points);
    return true;
}
