// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a screen too small for it at the screen's density: it is
// laid out once, at start, at the largest density at which it fits, every
// measure in the layout's proportions, and lies wholly on the screen. Run on
// offscreen screens of several sizes and densities; each run is told whether
// the window has to shrink there. With two screens it is the one the window
// opens on that counts.

#include "ImageWidget.h"
#include "Springs.h"
#include "SpringsLayout.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {

struct DesignRect
{
    const char *name;
    QRect rect;
};

// Controls from each corner and edge of the stored layout, at 120 dpi.
const DesignRect DesignControls[] = {
    {"imDraw", {10, 60, 1080, 680}}, {"edBlocMass", {1264, 60, 80, 33}},       {"btCalc", {1264, 472, 102, 31}},
    {"btDraw", {996, 758, 94, 33}},  {"edGraphTimeStart", {146, 758, 80, 33}},
};
constexpr QSize DesignClient(1397, 798);

int scaled(int value, int dpi) { return static_cast<int>(std::lround(value * dpi / 120.0)); }

QRect scaled(const QRect &r, int dpi)
{
    return {scaled(r.x(), dpi), scaled(r.y(), dpi), scaled(r.width(), dpi), scaled(r.height(), dpi)};
}

// The density the window is laid out at, when all of its measures are those
// of one density; 0 when they are of none.
int layoutDensity(const TfSprings &window)
{
    const int screenDpi = static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
    for (int dpi = screenDpi; dpi > 0; --dpi) {
        bool all = window.centralWidget()->size() ==
                   QSize(scaled(DesignClient.width(), dpi), scaled(DesignClient.height(), dpi));
        for (const DesignRect &control : DesignControls) {
            const auto *widget = window.findChild<QWidget *>(QString::fromUtf8(control.name));
            all = all && widget && widget->geometry() == scaled(control.rect, dpi);
        }
        if (all)
            return dpi;
    }
    return 0;
}

QRect framed(const TfSprings &window)
{
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    return QRect(window.pos(), window.size().grownBy(frame));
}

} // namespace

class TestSpringsFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void largestDensityThatFits();
    void wholeWindowOnScreen();
    void graphPictureAtTheImageSize();

private:
    std::unique_ptr<TfSprings> m_window;
};

void TestSpringsFit::init()
{
    m_window = std::make_unique<TfSprings>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestSpringsFit::cleanup() { m_window.reset(); }

void TestSpringsFit::largestDensityThatFits()
{
    const QScreen *screen = m_window->screen();
    const int screenDpi = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    const QByteArray expected = qgetenv("QUIVELLA_FIT_EXPECT");
    QVERIFY2(expected == "shrinks" || expected == "keeps", "QUIVELLA_FIT_EXPECT must be shrinks or keeps");

    const int dpi = layoutDensity(*m_window);
    QVERIFY2(dpi > 0, "the controls are not laid out in the stored layout's proportions at any density");
    if (expected == "keeps") {
        QCOMPARE(dpi, screenDpi);
        return;
    }
    QVERIFY2(dpi < screenDpi, QByteArray::number(dpi));
    // One density more would not fit: the window shrank no further than it had to.
    const QRect area = screen->availableGeometry();
    QVERIFY(framed(*m_window).width() <= area.width() && framed(*m_window).height() <= area.height());
    ScaleToDensity(*m_window, *m_window->centralWidget(), dpi + 1);
    const QRect larger = framed(*m_window);
    QVERIFY2(larger.width() > area.width() || larger.height() > area.height(),
             qPrintable(QStringLiteral("%1 x %2 at %3 dpi fits %4 x %5")
                            .arg(larger.width())
                            .arg(larger.height())
                            .arg(dpi + 1)
                            .arg(area.width())
                            .arg(area.height())));
}

void TestSpringsFit::wholeWindowOnScreen()
{
    // The screen at the stored place, where the window opens.
    const QScreen *screen = QGuiApplication::screenAt(QPoint(114, 100));
    QVERIFY(screen);
    QCOMPARE(m_window->screen(), screen);
    const QRect area = screen->availableGeometry();
    const QRect window = framed(*m_window);
    QVERIFY2(area.contains(window), qPrintable(QStringLiteral("window %1,%2 %3 x %4 on %5 x %6")
                                                   .arg(window.x())
                                                   .arg(window.y())
                                                   .arg(window.width())
                                                   .arg(window.height())
                                                   .arg(area.width())
                                                   .arg(area.height())));
    // Draw, the control nearest the bottom right, can be reached.
    const QRect draw(m_window->btDraw->mapToGlobal(QPoint(0, 0)), m_window->btDraw->size());
    QVERIFY(area.contains(draw));
    // Where the stored place keeps the window on the screen, it stays there.
    if (area.contains(QRect(QPoint(114, 100), window.size())))
        QCOMPARE(m_window->pos(), QPoint(114, 100));
}

void TestSpringsFit::graphPictureAtTheImageSize()
{
    QCOMPARE(m_window->imDraw->picture().size(), m_window->imDraw->size());
    // The empty graph's frame runs along the picture's last row and column.
    const QImage &picture = m_window->imDraw->picture();
    QCOMPARE(picture.pixel(picture.width() - 1, picture.height() / 2), qRgb(0, 0, 0));
    QCOMPARE(picture.pixel(picture.width() / 2, picture.height() - 1), qRgb(0, 0, 0));
}

QTEST_MAIN(TestSpringsFit)
#include "tst_springsfit.moc"
