// SPDX-License-Identifier: GPL-3.0-or-later
// The work behind the Calculate and Draw commands, without the window,
// each against the least a program could do for the same result.

#include "FigureTable.h"

#include "Graph.h"
#include "ImageWidget.h"
#include "NumberText.h"
#include "SpringModel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The texts of the six parameter edits: the window's graph interval and a
// spring that swings one and a half times across it.
constexpr const char *MassText = "1";
constexpr const char *SpringConstantText = "1";
constexpr const char *Stretch0Text = "0.1";
constexpr const char *CalcTimeText = "1";
constexpr const char *GraphStartText = "0";
constexpr const char *GraphEndText = "10";
constexpr NumberFormat Format{'.', ','};

constexpr int ImageWidth = 1080;
constexpr int ImageHeight = 680;

// Keeps the texts as the result edits would.
class ResultTexts : public ResultDisplay
{
public:
    void showPeriod(const std::string &text) override { period = text; }
    void showTimeConstant(const std::string &text) override { timeConstant = text; }
    void showSpringStretch(const std::string &text) override { springStretch = text; }

    std::string period;
    std::string timeConstant;
    std::string springStretch;
};

struct Parameters
{
    double m = 0.0;
    double k = 0.0;
    double x0 = 0.0;
    double tc = 0.0;
    double t0 = 0.0;
    double t1 = 0.0;
};

Parameters readParameters()
{
    return {StrToFloat(MassText, Format),     StrToFloat(SpringConstantText, Format), StrToFloat(Stretch0Text, Format),
            StrToFloat(CalcTimeText, Format), StrToFloat(GraphStartText, Format),     StrToFloat(GraphEndText, Format)};
}

// The same sines and exponentials as the model's samples, with the model's
// constants and no checks: what any program must compute at the least.
void bareSamples(const Parameters &p, TArray &times, TArray &stretches)
{
    const double omega = std::sqrt(p.k / p.m);
    const double tau = std::sqrt(p.m / p.k) * MinusTwentyPi / LnZeroPoint37;
    const double step = (p.t1 - p.t0) / static_cast<double>(SampleCount);
    double t = p.t0;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        times[i] = t;
        stretches[i] = std::sin(omega * t) * (std::exp(-t / tau) * p.x0);
        t += step;
    }
}

void BM_CalculateCommand(benchmark::State &state)
{
    TArray times;
    TArray stretches;
    ResultTexts results;
    for (auto _ : state) {
        const Parameters p = readParameters();
        times.clear();
        stretches.clear();
        SpringCalculation(p.m, p.k, p.x0, p.tc, p.t0, p.t1, true, times, stretches, results, Format.decimalSeparator);
        benchmark::DoNotOptimize(stretches.data());
        benchmark::DoNotOptimize(results.springStretch.data());
    }
}

void BM_CalculateBaseline(benchmark::State &state)
{
    Parameters p = readParameters();
    TArray times(SampleCount);
    TArray stretches(SampleCount);
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        bareSamples(p, times, stretches);
        benchmark::DoNotOptimize(stretches.data());
        benchmark::ClobberMemory();
    }
}

// A graph picture as the window makes it: white, with the empty axes.
void prepareGraph(ImageWidget &image)
{
    image.resize(ImageWidth, ImageHeight);
    NewGraphPicture(image);
}

void BM_DrawCommand(benchmark::State &state)
{
    ImageWidget image;
    prepareGraph(image);
    TArray times;
    TArray stretches;
    ResultTexts results;
    double stretchMax = 0.0;
    for (auto _ : state) {
        const Parameters p = readParameters();
        times.clear();
        stretches.clear();
        SpringCalculation(p.m, p.k, p.x0, p.tc, p.t0, p.t1, false, times, stretches, results, Format.decimalSeparator);
        // A new series each time, so every curve is drawn at its own scale.
        std::int32_t curveIndex = -1;
        DrawCurve(image, p.t0, p.t1, curveIndex, stretchMax, times, stretches);
        benchmark::DoNotOptimize(image.picture().constBits());
    }
}

// The same 1000 points, already in pixels, in one polyline with the same pen
// on the same picture.
void BM_DrawBaseline(benchmark::State &state)
{
    ImageWidget image;
    prepareGraph(image);
    const Parameters p = readParameters();
    TArray times(SampleCount);
    TArray stretches(SampleCount);
    bareSamples(p, times, stretches);
    double largest = 0.0;
    for (const double x : stretches)
        largest = std::fmax(largest, std::fabs(x));
    const int zeroRow = ZeroStretchRow(ImageHeight);
    QPolygon points;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        const double fraction = (times[i] - p.t0) / (p.t1 - p.t0);
        const double x = std::nearbyint((ImageWidth - 80) * fraction + 70.0);
        const double y = zeroRow - std::nearbyint((ImageHeight - 80) * (stretches[i] / (2.0 * largest)));
        points.append(QPoint(static_cast<int>(x), static_cast<int>(y)));
    }
    const QPen pen(QColor::fromRgb(CurveColours[0]), 2);
    for (auto _ : state) {
        QPainter painter(&image.picture());
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        painter.drawPolyline(points);
        painter.end();
        benchmark::DoNotOptimize(image.picture().constBits());
    }
}

} // namespace

BENCHMARK(BM_CalculateCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculateBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCommand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBaseline)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The image widget needs an application; the bench target runs this on
    // the offscreen platform.
    QApplication app(argc, argv);
    const std::vector<Comparison> figures = {
        {"Calculate: model vs bare loop", "BM_CalculateCommand", "BM_CalculateBaseline", 1.5},
        {"Draw: model + DrawCurve vs polyline", "BM_DrawCommand", "BM_DrawBaseline", 1.5},
    };
    return RunFigures(argc, argv, figures);
}
