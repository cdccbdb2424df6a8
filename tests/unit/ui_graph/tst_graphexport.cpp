// SPDX-License-Identifier: GPL-3.0-or-later
// The graph's context menu: how it opens (right-click on the graph, the menu
// key, Shift+F10, the keyboard's request for a context menu), what Copy graph
// and Copy data put on the clipboard, that its Clear does what the button
// does, and what stays as it was: right-clicks elsewhere and an edit's own
// Ctrl+C. Built three times, to run under the C locale, de_DE.UTF-8 and
// fr_FR.UTF-8 (QUIVELLA_TEST_DECIMAL names the decimal symbol the locale
// must give).

#include "BoxWatcher.h"
#include "CurveInputs.h"
#include "CurveTable.h"
#include "Graph.h"
#include "GraphExport.h"
#include "ImageWidget.h"
#include "Springs.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <bit>
#include <clocale>
#include <cstdint>
#include <memory>

#ifndef QUIVELLA_TEST_DECIMAL
#error "QUIVELLA_TEST_DECIMAL must give the decimal symbol of the test's locale"
#endif

namespace {

constexpr char Decimal = QUIVELLA_TEST_DECIMAL;

// One blue, one red, then a curve too large for the scale (refused), then a lime one.
const CurveInputs First = {1.0, 4.0, 0.1, 0.0, 10.0};
const CurveInputs Second = {0.5, 2.0, -0.05, 0.0, 10.0};
const CurveInputs TooLarge = {1.0, 4.0, 0.5, 0.0, 10.0};
const CurveInputs Third = {2.0, 1.0, 0.07, 0.5, 25.5};

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// A cell read by Qt's own parser for the locale, not by the program's: the
// text must mean the same double to others that read it.
double readNumber(const QString &cell, bool &ok)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    return locale.toDouble(cell, &ok);
}

// The clipboard's text, split into rows and cells; the last row ends with a line feed.
QList<QStringList> clipboardTable()
{
    QString text = QGuiApplication::clipboard()->text();
    if (!text.endsWith(u'\n'))
        return {};
    text.chop(1);
    QList<QStringList> rows;
    for (const QString &line : text.split(u'\n'))
        rows.append(line.split(u'\t'));
    return rows;
}

enum class Route { RightClick, MenuKey, ShiftF10, KeyboardRequest };

// How Clear is given: its button, or the graph's menu by the mouse or by the keyboard alone.
enum class ClearBy { Button, MenuByMouse, MenuByShiftF10, MenuByMenuKey };

} // namespace

Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(ClearBy)

class TestGraphExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void copyGraphGivesThePicture_data();
    void copyGraphGivesThePicture();
    void copyDataGivesTheSamples();
    void copyDataOnlyWithCurves();
    void menuOpens_data();
    void menuOpens();
    void clearFromMenu_data();
    void clearFromMenu();
    void rightClickElsewhere_data();
    void rightClickElsewhere();
    void editKeepsItsCopy();

private:
    QList<BoxRecord> draw(const CurveInputs &inputs);
    QPoint inWindow(const QWidget *widget, QPoint pos) const { return widget->mapTo(m_window.get(), pos); }
    void pressKeys(int key, Qt::KeyboardModifiers modifiers);
    void verifyClipboardImage(const QImage &expected);

    std::unique_ptr<TfSprings> m_window;
    std::unique_ptr<BoxWatcher> m_watcher; // answers each box with OK, never Abort
};

void TestGraphExport::initTestCase()
{
    QCOMPARE(QLocale::system().decimalPoint(), QString(QChar::fromLatin1(Decimal)));
#ifdef Q_OS_WIN
    // Qt sets the C library's locale from the environment on Linux only; on
    // Windows the test takes the user's regional settings for it itself.
    std::setlocale(LC_ALL, "");
#endif
    // A number text that went through the C library would pick up its
    // locale; the test shows that it does not only where that locale is real.
    QVERIFY2(std::localeconv()->decimal_point == QByteArray(1, Decimal),
             "the C library's locale of the test is not installed; scripts/install-deps.sh generates it");
}

void TestGraphExport::init()
{
    m_watcher = std::make_unique<BoxWatcher>();
    m_window = std::make_unique<TfSprings>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(m_window->numberFormat().decimalSeparator, Decimal);
    m_window->edBlocMass->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("left by the test"));
}

void TestGraphExport::cleanup()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_window.reset();
    const QList<BoxRecord> unexpected = m_watcher->take();
    m_watcher.reset();
    QCOMPARE(unexpected.size(), 0);
}

QList<BoxRecord> TestGraphExport::draw(const CurveInputs &inputs)
{
    TypeCurveInputs(*m_window, inputs, Decimal);
    QTest::mouseClick(m_window->btDraw, Qt::LeftButton);
    QList<BoxRecord> boxes = m_watcher->take();
    // Shortcuts reach the window once it is active again after a box.
    if (!boxes.isEmpty()) {
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("the window did not become active again after a box");
    }
    return boxes;
}

// Through the window system, as a keyboard's keys arrive: shortcuts first.
void TestGraphExport::pressKeys(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window->windowHandle(), Qt::Key(key), modifiers);
}

void TestGraphExport::verifyClipboardImage(const QImage &expected)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasImage());
    QCOMPARE(data->imageData().value<QImage>().convertToFormat(expected.format()), expected);
    // The PNG that other programs paste, decoded: every pixel the same.
    QVERIFY(data->hasFormat(QString::fromLatin1(PngClipboardFormat)));
    const QImage png = QImage::fromData(data->data(QString::fromLatin1(PngClipboardFormat)), "PNG");
    QCOMPARE(png.size(), expected.size());
    QCOMPARE(png.convertToFormat(expected.format()), expected);
}

void TestGraphExport::copyGraphGivesThePicture_data()
{
    QTest::addColumn<int>("curves");
    QTest::addColumn<bool>("clear");

    QTest::newRow("empty axes") << 0 << false;
    QTest::newRow("three curves") << 3 << false;
    QTest::newRow("three curves, then Clear") << 3 << true;
}

void TestGraphExport::copyGraphGivesThePicture()
{
    QFETCH(int, curves);
    QFETCH(bool, clear);

    const QList<CurveInputs> series = {First, Second, Third};
    for (int i = 0; i < curves; ++i)
        QCOMPARE(draw(series[i]).size(), 0);
    if (clear)
        QTest::mouseClick(m_window->btClear, Qt::LeftButton);
    const QImage shown = m_window->imDraw->picture();
    QCOMPARE(shown.size(), m_window->imDraw->size());
    QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));

    m_window->edSpringConstant->setFocus();
    pressKeys(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    verifyClipboardImage(shown);
    // Copying changes nothing of what is shown.
    QVERIFY(m_window->imDraw->picture() == shown);
}

void TestGraphExport::copyDataGivesTheSamples()
{
    QCOMPARE(draw(First).size(), 0);
    const TArray firstTimes = m_window->TimeValues;
    const TArray firstStretches = m_window->StretchValues;
    QCOMPARE(draw(Second).size(), 0);
    const TArray secondTimes = m_window->TimeValues;
    const TArray secondStretches = m_window->StretchValues;
    const QList<BoxRecord> refused = draw(TooLarge);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused[0].title, QString::fromUtf8(DrawingErrorCaption));
    QCOMPARE(draw(Third).size(), 0);
    const QList<TArray> times = {firstTimes, secondTimes, m_window->TimeValues};
    const QList<TArray> stretches = {firstStretches, secondStretches, m_window->StretchValues};
    const QList<CurveInputs> inputs = {First, Second, Third};
    const QStringList colours = {QStringLiteral("blue"), QStringLiteral("red"), QStringLiteral("lime")};

    QVERIFY(m_window->mGraphCopyData->isEnabled());
    pressKeys(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    const QList<QStringList> rows = clipboardTable();
    QCOMPARE(rows.size(), qsizetype(CurveTableHeadingRows + SampleCount));
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 6);

    const QStringList labels = {
        QStringLiteral("Colour"),
        QStringLiteral("Mass of the bloc (kg)"),
        QStringLiteral("Spring constant (N/m)"),
        QStringLiteral("Initial spring stretch (m)"),
        QStringLiteral("Graph start time (s)"),
        QStringLiteral("Graph end time (s)"),
        QStringLiteral("Time (s)"),
    };
    const QChar wrongSymbol = Decimal == '.' ? u',' : u'.';
    for (qsizetype c = 0; c < 3; ++c) {
        const qsizetype label = 2 * c;
        const qsizetype value = label + 1;
        for (qsizetype r = 0; r < labels.size(); ++r)
            QCOMPARE(rows[r][label], labels[r]);
        QCOMPARE(rows[0][value], colours[c]);
        QCOMPARE(rows[6][value], QStringLiteral("Spring stretch (m)"));
        const QList<double> parameters = {inputs[c].mass, inputs[c].springConstant, inputs[c].stretch0, inputs[c].start,
                                          inputs[c].end};
        for (qsizetype p = 0; p < parameters.size(); ++p) {
            bool ok = false;
            QVERIFY2(sameBits(readNumber(rows[p + 1][value], ok), parameters[p]) && ok, qPrintable(rows[p + 1][value]));
        }
        for (std::size_t i = 0; i < SampleCount; ++i) {
            const QStringList &row = rows[qsizetype(CurveTableHeadingRows) + qsizetype(i)];
            for (const auto &[cell, expected] : {std::pair{row[label], times[c][i]}, {row[value], stretches[c][i]}}) {
                bool ok = false;
                const double read = readNumber(cell, ok);
                if (!ok || !sameBits(read, expected) || cell.contains(wrongSymbol))
                    QFAIL(qPrintable(QStringLiteral("curve %1, sample %2: \"%3\" for %4")
                                         .arg(c + 1)
                                         .arg(i)
                                         .arg(cell)
                                         .arg(expected, 0, 'g', 17)));
            }
        }
    }
    // The fractions are written with the window's decimal symbol.
    QVERIFY(rows[8][3].contains(QChar::fromLatin1(Decimal)));
}

void TestGraphExport::copyDataOnlyWithCurves()
{
    const auto copyData = [this] {
        QGuiApplication::clipboard()->setText(QStringLiteral("left by the test"));
        pressKeys(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        return QGuiApplication::clipboard()->text() != QStringLiteral("left by the test");
    };

    QVERIFY(!m_window->mGraphCopyData->isEnabled());
    QVERIFY(!copyData());

    // A refused curve is not drawn; a curve whose drawing faults is not
    // whole. Neither counts. An initial stretch of 0 makes the scale 0, on
    // which the first point faults; every larger curve is then refused.
    QCOMPARE(draw({1.0, 1.0, 0.0, 0.0, 10.0}).size(), 1);
    QCOMPARE(draw(First).size(), 1);
    QVERIFY(m_window->DrawnCurves.empty());
    QVERIFY(!m_window->mGraphCopyData->isEnabled());
    QVERIFY(!copyData());

    QTest::mouseClick(m_window->btClear, Qt::LeftButton);
    QCOMPARE(draw(First).size(), 0);
    QCOMPARE(m_window->DrawnCurves.size(), std::size_t(1));
    QVERIFY(m_window->mGraphCopyData->isEnabled());
    QVERIFY(copyData());

    // Clear lets go of the curves and their samples; the sample arrays of
    // the last command stay as they are.
    const TArray times = m_window->TimeValues;
    QTest::mouseClick(m_window->btClear, Qt::LeftButton);
    QVERIFY(m_window->DrawnCurves.empty());
    QCOMPARE(m_window->DrawnCurves.capacity(), std::size_t(0));
    QCOMPARE(m_window->TimeValues, times);
    QVERIFY(!m_window->mGraphCopyData->isEnabled());
    QVERIFY(!copyData());
}

void TestGraphExport::menuOpens_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QPoint>("at"); // where the menu opens, in the graph's coordinates

    QTest::newRow("right-click on the graph") << Route::RightClick << QPoint(300, 200);
    QTest::newRow("menu key") << Route::MenuKey << QPoint(0, 0);
    QTest::newRow("Shift+F10") << Route::ShiftF10 << QPoint(0, 0);
    // What Qt makes of the menu key on X11 and of Shift+F10 on Windows.
    QTest::newRow("keyboard's request to the focused edit") << Route::KeyboardRequest << QPoint(0, 0);
}

void TestGraphExport::menuOpens()
{
    QFETCH(Route, route);
    QFETCH(QPoint, at);

    QCOMPARE(draw(First).size(), 0);
    const QImage shown = m_window->imDraw->picture();
    QLineEdit *focus = m_window->edSpringStretch0;
    focus->setFocus();
    // The pointer starts away from the menu's items, wherever an earlier
    // row left it.
    QTest::mouseMove(m_window->windowHandle(), QPoint(1, 1));
    switch (route) {
    case Route::RightClick:
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, inWindow(m_window->imDraw, at));
        break;
    case Route::MenuKey:
        pressKeys(Qt::Key_Menu, {});
        break;
    case Route::ShiftF10:
        pressKeys(Qt::Key_F10, Qt::ShiftModifier);
        break;
    case Route::KeyboardRequest: {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), focus->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(focus, &request);
        break;
    }
    }

    // A popup opens and closes while its event is handled.
    QMenu *menu = m_window->mGraph;
    QVERIFY(menu);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QCOMPARE(menu->pos(), m_window->imDraw->mapToGlobal(at));
    // The commands that copy, those that save, then, apart from them,
    // Clear; a separator shows as "|".
    const QList<QAction *> items = menu->actions();
    QStringList captions;
    for (const QAction *item : items)
        captions.append(item->isSeparator() ? QStringLiteral("|") : item->text());
    QCOMPARE(captions,
             (QStringList{"Copy graph", "Copy data", "|", "Save graph\u2026", "Save data\u2026", "|", "Clear"}));
    QCOMPARE(items[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    QCOMPARE(items[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    for (const qsizetype noShortcut : {3, 4, 6})
        QCOMPARE(items[noShortcut]->shortcut(), QKeySequence());
    for (const QAction *item : items)
        QVERIFY2(item->isEnabled() && item->isVisible(), qPrintable(item->text()));

    // A second request while it is open opens no second menu.
    pressKeys(Qt::Key_Menu, {});
    QCOMPARE(QApplication::activePopupWidget(), menu);

    // As a hand on the mouse does, the pointer goes to the item first: a
    // menu takes no click at the place where the pointer was when it opened.
    const QPoint item = menu->actionGeometry(items[0]).center();
    QTest::mouseMove(menu->windowHandle(), item);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, item);
    QVERIFY(!menu->isVisible());
    verifyClipboardImage(shown);
    QCOMPARE(QApplication::focusWidget(), focus);
}

void TestGraphExport::clearFromMenu_data()
{
    QTest::addColumn<ClearBy>("by");

    QTest::newRow("Clear button") << ClearBy::Button;
    QTest::newRow("menu's Clear, by the mouse") << ClearBy::MenuByMouse;
    // Up from a menu with no item chosen goes to its last item.
    QTest::newRow("Shift+F10, Up, Enter") << ClearBy::MenuByShiftF10;
    QTest::newRow("menu key, Up, Enter") << ClearBy::MenuByMenuKey;
}

void TestGraphExport::clearFromMenu()
{
    QFETCH(ClearBy, by);

    const QImage empty = m_window->imDraw->picture();
    QCOMPARE(draw(First).size(), 0);
    QCOMPARE(draw(Second).size(), 0);
    QCOMPARE(m_window->CurveIndex, 1);
    const double stretchMax = m_window->StretchMax;
    QVERIFY(m_window->imDraw->picture() != empty);
    QLineEdit *focus = m_window->edSpringConstant;
    focus->setFocus();
    QTest::mouseMove(m_window->windowHandle(), QPoint(1, 1));

    switch (by) {
    case ClearBy::Button:
        QTest::mouseClick(m_window->btClear, Qt::LeftButton);
        break;
    case ClearBy::MenuByMouse: {
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, inWindow(m_window->imDraw, {300, 200}));
        QMenu *menu = m_window->mGraph;
        QVERIFY(menu);
        QCOMPARE(QApplication::activePopupWidget(), menu);
        const QPoint item = menu->actionGeometry(menu->actions().constLast()).center();
        QTest::mouseMove(menu->windowHandle(), item);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, item);
        break;
    }
    case ClearBy::MenuByShiftF10:
    case ClearBy::MenuByMenuKey: {
        if (by == ClearBy::MenuByShiftF10)
            pressKeys(Qt::Key_F10, Qt::ShiftModifier);
        else
            pressKeys(Qt::Key_Menu, {});
        QMenu *menu = m_window->mGraph;
        QVERIFY(menu);
        QCOMPARE(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key_Up);
        QCOMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QStringLiteral("Clear"));
        QTest::keyClick(menu, Qt::Key_Return);
        break;
    }
    }

    // What the button does: the empty graph, a new series, no curves to copy.
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(m_window->imDraw->picture() == empty);
    QCOMPARE(m_window->CurveIndex, -1);
    QCOMPARE(m_window->StretchMax, stretchMax);
    QVERIFY(m_window->DrawnCurves.empty());
    QVERIFY(!m_window->mGraphCopyData->isEnabled());
    if (by != ClearBy::Button)
        QCOMPARE(QApplication::focusWidget(), focus);

    // The next curve starts the new series in blue.
    QCOMPARE(draw(Second).size(), 0);
    QCOMPARE(m_window->CurveIndex, 0);
    QCOMPARE(m_window->DrawnCurves.size(), std::size_t(1));
    QCOMPARE(m_window->DrawnCurves.front().colourIndex, std::size_t(0));
}

void TestGraphExport::rightClickElsewhere_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("ownMenu"); // an edit's own menu, with its own Copy

    QTest::newRow("input edit") << QStringLiteral("edBlocMass") << true;
    QTest::newRow("result edit") << QStringLiteral("edPeriod") << true;
    QTest::newRow("button") << QStringLiteral("btDraw") << false;
    QTest::newRow("label") << QStringLiteral("Label4") << false;
    QTest::newRow("title") << QStringLiteral("StaticText1") << false;
    QTest::newRow("free space of the window") << QStringLiteral("fSpringsClient") << false;
}

void TestGraphExport::rightClickElsewhere()
{
    QFETCH(QString, control);
    QFETCH(bool, ownMenu);

    auto *widget = m_window->findChild<QWidget *>(control);
    QVERIFY(widget);
    // Inside the client, away from every control: below the graph, left of the Clear button.
    const QPoint pos = control == QStringLiteral("fSpringsClient") ? QPoint(700, 770) : widget->rect().center();
    QVERIFY(widget->childAt(pos) == nullptr || widget->childAt(pos)->parentWidget() == widget);

    // A menu opens while the click is handled and stays open; the watch
    // writes down what it offers and closes it.
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&seen] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *action : popup->actions())
                seen.append(action->text());
            seen.append(popup->objectName());
            popup->close();
        }
    });
    watch.start(10);
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, inWindow(widget, pos));
    QCoreApplication::processEvents();
    if (ownMenu)
        (void)QTest::qWaitFor([&seen] { return !seen.isEmpty(); });
    watch.stop();

    QVERIFY2(!seen.contains(QStringLiteral("mGraph")), qPrintable(seen.join(u'|')));
    QVERIFY2(!seen.contains(QString::fromUtf8(CopyGraphText)), qPrintable(seen.join(u'|')));
    QCOMPARE(seen.isEmpty(), !ownMenu);
    if (ownMenu)
        QVERIFY2(seen.filter(QStringLiteral("Copy")).size() == 1, qPrintable(seen.join(u'|')));
    QVERIFY(!QApplication::activePopupWidget());
}

void TestGraphExport::editKeepsItsCopy()
{
    QCOMPARE(draw(First).size(), 0);
    QLineEdit *edit = m_window->edBlocMass;
    edit->setFocus();
    edit->selectAll();
    pressKeys(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), edit->text());
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasImage());

    pressKeys(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    verifyClipboardImage(m_window->imDraw->picture());
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());
}

QTEST_MAIN(TestGraphExport)
#include "tst_graphexport.moc"
