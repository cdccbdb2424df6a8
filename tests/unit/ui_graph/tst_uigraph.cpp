// SPDX-License-Identifier: GPL-3.0-or-later
// Draw and Clear in the main window: what reaches the graph, CurveIndex and
// StretchMax. The pixels of the curves themselves are the graph tests' affair.
#include "BoxWatcher.h"
#include "Graph.h"
#include "ImageWidget.h"
#include "Springs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Lime = 0xFF00FF00;

// What the user types for one curve: mass, spring constant, initial stretch, graph start and end time.
using CurveTexts = QStringList;

// The Copy data command's text; the marker when the command is not enabled.
const QString NothingCopied = QStringLiteral("nothing copied");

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
    void faultingCurveDrawsNothing_data();
    void faultingCurveDrawsNothing();

private:
    void enter(const QString &stretch0, const QString &start = QStringLiteral("0"),
               const QString &end = QStringLiteral("10"));
    QList<BoxRecord> click(QPushButton *button);
    QList<BoxRecord> draw(const CurveTexts &texts);
    QString copiedData();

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

QList<BoxRecord> TestUiGraph::draw(const CurveTexts &texts)
{
    m_window->edBlocMass->setText(texts.value(0));
    m_window->edSpringConstant->setText(texts.value(1));
    m_window->edSpringStretch0->setText(texts.value(2));
    m_window->edGraphTimeStart->setText(texts.value(3));
    m_window->edGraphTimeEnd->setText(texts.value(4));
    return click(m_window->btDraw);
}

QString TestUiGraph::copiedData()
{
    QGuiApplication::clipboard()->setText(NothingCopied);
    m_window->mGraphCopyData->trigger();
    return QGuiApplication::clipboard()->text();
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

void TestUiGraph::faultingCurveDrawsNothing_data()
{
    QTest::addColumn<QList<CurveTexts>>("before"); // drawn first, in order
    QTest::addColumn<int>("boxesBefore");          // the boxes those draws showed
    QTest::addColumn<CurveTexts>("faulting");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("curveIndex");  // after the fault
    QTest::addColumn<bool>("zeroScale");  // StretchMax 0 afterwards; else as the curves before left it
    QTest::addColumn<bool>("clearFirst"); // the next curve can only be drawn after Clear
    QTest::addColumn<CurveTexts>("next");
    QTest::addColumn<QRgb>("nextColour");

    const CurveTexts tiny = {"1", "1", "1e-20", "0", "10"};
    // On the 1e-20 scale the first steps of 0.0009 lie within 64 bits, far above the picture; later ones do not.
    const CurveTexts overflowing = {"1", "1", "0.0009", "0", "10"};
    const CurveTexts flat = {"1", "4", "0", "0", "10"};
    const CurveTexts usual = {"1", "4", "0.1", "0", "10"};

    QTest::newRow("row beyond 64 bits part way, on a 1e-20 scale")
        << QList<CurveTexts>{tiny} << 0 << overflowing << "Invalid floating point operation" << 1 << false << false
        << tiny << Lime;
    QTest::newRow("the sixth curve faults: the next is blue")
        << QList<CurveTexts>{tiny, tiny, tiny, tiny, tiny} << 0 << overflowing << "Invalid floating point operation"
        << 5 << false << false << tiny << Blue;
    QTest::newRow("flat first curve: 0 / 0")
        << QList<CurveTexts>{} << 0 << flat << "Invalid floating point operation" << 0 << true << true << usual << Blue;
    // A graph start after 0 gives a first stretch other than 0, which the zero scale divides.
    QTest::newRow("later curve on the zero scale: division by zero")
        << QList<CurveTexts>{flat} << 1 << CurveTexts{"1", "4", "0.0005", "1", "10"}
        << "Floating point division by zero" << 1 << true << true << usual << Blue;
    QTest::newRow("NaN initial stretch in a later curve")
        << QList<CurveTexts>{usual} << 0 << CurveTexts{"1", "4", "nan", "0", "10"} << "Invalid floating point operation"
        << 0 << false << false << CurveTexts{"1", "4", "0.05", "0", "10"} << Red;
}

void TestUiGraph::faultingCurveDrawsNothing()
{
    QFETCH(QList<CurveTexts>, before);
    QFETCH(int, boxesBefore);
    QFETCH(CurveTexts, faulting);
    QFETCH(QString, message);
    QFETCH(int, curveIndex);
    QFETCH(bool, zeroScale);
    QFETCH(bool, clearFirst);
    QFETCH(CurveTexts, next);
    QFETCH(QRgb, nextColour);

    int boxes = 0;
    for (const CurveTexts &texts : before)
        boxes += int(draw(texts).size());
    QCOMPARE(boxes, boxesBefore);
    const QImage picture = m_window->imDraw->picture();
    const QString data = copiedData();
    QCOMPARE(data == NothingCopied, boxesBefore == int(before.size()));
    const double stretchMax = m_window->StretchMax;

    const QList<BoxRecord> fault = draw(faulting);
    QCOMPARE(fault.size(), 1);
    QVERIFY2(fault[0].text.startsWith(message + QStringLiteral(".\n")), qPrintable(fault[0].text));
    QCOMPARE(m_window->CurveIndex, curveIndex);
    QCOMPARE(m_window->StretchMax, zeroScale ? 0.0 : stretchMax);
    QVERIFY(m_window->imDraw->picture() == picture);
    QCOMPARE(copiedData(), data);

    if (clearFirst)
        QCOMPARE(click(m_window->btClear).size(), 0);
    const QImage beforeNext = m_window->imDraw->picture();
    QCOMPARE(draw(next).size(), 0);
    QCOMPARE(pixelsOfColour(beforeNext, nextColour), 0);
    QVERIFY(pixelsOfColour(m_window->imDraw->picture(), nextColour) > 0);
    QVERIFY(copiedData() != NothingCopied);
}

QTEST_MAIN(TestUiGraph)
#include "tst_uigraph.moc"
