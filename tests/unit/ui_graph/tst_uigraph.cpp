// SPDX-License-Identifier: GPL-3.0-or-later
// Draw and Clear in the main window: what reaches the graph, CurveIndex and
// StretchMax. The pixels of the curves themselves are the graph tests' affair.
#include "BoxWatcher.h"
#include "Graph.h"
#include "ImageWidget.h"
#include "Springs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Red = 0xFFFF0000;

const QString UnchangedStretch = QStringLiteral("stretch left alone");

int pixelsOfColour(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                ++count;
    return count;
}

} // namespace

class TestUiGraph : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drawPlotsAtTheFirstCurvesScale();
    void invalidGraphTimesChangeNothing();
    void clearStartsANewSeries();
    void nanInitialStretch();

private:
    void enter(const QString &stretch0, const QString &start = QStringLiteral("0"),
               const QString &end = QStringLiteral("10"));
    QList<BoxRecord> click(QPushButton *button);

    std::unique_ptr<TfSprings> m_window;
    std::unique_ptr<BoxWatcher> m_watcher; // answers each box with OK, never Abort
    QImage m_emptyGraph;
};

void TestUiGraph::init()
{
    m_watcher = std::make_unique<BoxWatcher>();
    m_window = std::make_unique<TfSprings>();
    QCOMPARE(fSprings, m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(m_window->CurveIndex, -1);
    m_emptyGraph = m_window->imDraw->picture();
}

void TestUiGraph::cleanup()
{
    m_window.reset();
    const QList<BoxRecord> unexpected = m_watcher->take();
    m_watcher.reset();
    QCOMPARE(unexpected.size(), 0);
}

// Mass 1 kg, spring constant 4 N/m, the given initial stretch and graph interval; the stretch result edit gets
// a mark that Draw must leave alone.
void TestUiGraph::enter(const QString &stretch0, const QString &start, const QString &end)
{
    m_window->edBlocMass->setText(QStringLiteral("1"));
    m_window->edSpringConstant->setText(QStringLiteral("4"));
    m_window->edSpringStretch0->setText(stretch0);
    m_window->edGraphTimeStart->setText(start);
    m_window->edGraphTimeEnd->setText(end);
    m_window->edSpringStretch->setText(UnchangedStretch);
}

QList<BoxRecord> TestUiGraph::click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    return m_watcher->take();
}

void TestUiGraph::drawPlotsAtTheFirstCurvesScale()
{
    enter(QStringLiteral("0.1"));
    QVERIFY(m_window->edPeriod->text().isEmpty());
    QCOMPARE(click(m_window->btDraw).size(), 0);

    QCOMPARE(m_window->CurveIndex, 0);
    QCOMPARE(m_window->StretchValues.size(), std::size_t(1000));
    QCOMPARE(m_window->StretchMax, MaxAbsValue(m_window->StretchValues));
    QVERIFY(m_window->StretchMax > 0.0);
    QVERIFY(!m_window->edPeriod->text().isEmpty());
    QVERIFY(!m_window->edTimeConstant->text().isEmpty());
    QCOMPARE(m_window->edSpringStretch->text(), UnchangedStretch);
    const QImage first = m_window->imDraw->picture();
    QVERIFY(pixelsOfColour(first, Blue) > 0);

    // The same curve again, red over blue, at the scale the first one set.
    const double stretchMax = m_window->StretchMax;
    QCOMPARE(click(m_window->btDraw).size(), 0);
    QCOMPARE(m_window->CurveIndex, 1);
    QCOMPARE(m_window->StretchMax, stretchMax);
    QCOMPARE(pixelsOfColour(m_window->imDraw->picture(), Red), pixelsOfColour(first, Blue));
    QCOMPARE(pixelsOfColour(m_window->imDraw->picture(), Blue), 0);

    // Half the initial stretch: flatter, and the scale stays.
    enter(QStringLiteral("0.05"));
    QCOMPARE(click(m_window->btDraw).size(), 0);
    QCOMPARE(m_window->CurveIndex, 2);
    QCOMPARE(m_window->StretchMax, stretchMax);
}

void TestUiGraph::invalidGraphTimesChangeNothing()
{
    enter(QStringLiteral("0.1"));
    QCOMPARE(click(m_window->btDraw).size(), 0);
    const QImage before = m_window->imDraw->picture();
    const TArray stretches = m_window->StretchValues;
    const double stretchMax = m_window->StretchMax;

    enter(QStringLiteral("0.2"), QStringLiteral("5"), QStringLiteral("5"));
    m_window->btDraw->setFocus();
    const QList<BoxRecord> boxes = click(m_window->btDraw);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Invalid parameters"));
    QCOMPARE(boxes[0].text, QStringLiteral("The graph end time must be greater than the graph start time!"));
    // The window takes the keyboard back once it is active again after the box.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), m_window->edGraphTimeStart);
    QVERIFY(m_window->imDraw->picture() == before);
    QCOMPARE(m_window->CurveIndex, 0);
    QCOMPARE(m_window->StretchMax, stretchMax);
    QCOMPARE(m_window->StretchValues, stretches);
}

void TestUiGraph::clearStartsANewSeries()
{
    // Clear on the empty graph redraws the same picture.
    QCOMPARE(click(m_window->btClear).size(), 0);
    QVERIFY(m_window->imDraw->picture() == m_emptyGraph);
    QCOMPARE(m_window->CurveIndex, -1);

    enter(QStringLiteral("0.1"));
    QCOMPARE(click(m_window->btDraw).size(), 0);
    QCOMPARE(click(m_window->btDraw).size(), 0);
    const double stretchMax = m_window->StretchMax;
    QCOMPARE(click(m_window->btClear).size(), 0);
    QVERIFY(m_window->imDraw->picture() == m_emptyGraph);
    QCOMPARE(m_window->CurveIndex, -1);
    QCOMPARE(m_window->StretchMax, stretchMax);

    // Twice the stretch would not fit the old scale; after Clear it sets a new one.
    enter(QStringLiteral("0.2"));
    QCOMPARE(click(m_window->btDraw).size(), 0);
    QCOMPARE(m_window->CurveIndex, 0);
    QVERIFY(m_window->StretchMax > stretchMax + 0.001);
    QCOMPARE(m_window->StretchMax, MaxAbsValue(m_window->StretchValues));
    QVERIFY(pixelsOfColour(m_window->imDraw->picture(), Blue) > 0);
}

void TestUiGraph::nanInitialStretch()
{
    enter(QStringLiteral("0.1"));
    QCOMPARE(click(m_window->btDraw).size(), 0);
    const QImage before = m_window->imDraw->picture();
    const double stretchMax = m_window->StretchMax;

    enter(QStringLiteral("nan"));
    const QList<BoxRecord> boxes = click(m_window->btDraw);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.startsWith(QStringLiteral("Invalid floating point operation.")), qPrintable(boxes[0].text));
    QCOMPARE(m_window->CurveIndex, 0);
    QCOMPARE(m_window->StretchMax, stretchMax);
    QVERIFY(m_window->imDraw->picture() == before);
}

QTEST_MAIN(TestUiGraph)
#include "tst_uigraph.moc"
