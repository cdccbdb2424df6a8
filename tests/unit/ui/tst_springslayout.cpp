// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as laid out. Built twice: at the design density of 120 dpi,
// where every value is the layout's own, and at 96 dpi, where the window has
// scaled every measure and font height by 96 / 120 after the graph was made,
// and at 144 dpi, where it grew by 144 / 120.
// The program's boxes, whose lines must each stay whole at any density, are
// measured here too.

#include "ImageWidget.h"
#include "Springs.h"

#include <QAccessible>
#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

#ifndef QUIVELLA_TEST_DPI
#error "QUIVELLA_TEST_DPI must give the density this test runs at"
#endif

namespace {

// The divisor is a floating-point number on purpose: with integers, 96 / 120 would be 0. At 96 dpi
// the factor is 0.8, at 120 it is exactly 1, at 144 it is 1.2.
constexpr double Factor = QUIVELLA_TEST_DPI / 120.0;

// Rounds to the nearest pixel rather than cutting off: an edit height of 33 becomes 26 at 96 dpi
// (26.4) and 40 at 144 dpi (39.6). Expected values match only if the window rounds the same way.
int scaled(int designValue) { return static_cast<int>(std::lround(designValue * Factor)); }

// Position and size are rounded separately, so the far edge can differ by a pixel from the scaled
// far edge. At 96 dpi, y 398 and height 33 give 318 + 26 = 344, while 431 scaled alone would be
// 345.
QRect scaled(const QRect &design)
{
    return {scaled(design.x()), scaled(design.y()), scaled(design.width()), scaled(design.height())};
}

// Measurements of one label, taken while its box is up and checked after the box has gone. The
// defaults stand for "no label measured", which found tells apart from a label whose measures
// happen to be small.
struct LabelLines
{
    int count = 0;      // lines the text takes at the label's width
    int widest = 0;     // pixels: the widest of them
    int width = 0;      // pixels the label gives its text
    // Kept as a fraction because line heights add up unrounded, while the room below is in whole
    // pixels; the comparison of the two has to allow for that.
    qreal height = 0;   // pixels the lines take
    int room = 0;       // pixels the label gives them
    bool found = false; // the box had a label showing its text
};

// The lines in which a label shows its text: each paragraph laid out in the
// label's font at the width the label gives it, broken between words as a
// wrapping label breaks it. A label that does not wrap shows the same lines
// only if none is wider than itself, so the widest line is kept too.
LabelLines laidOutLines(const QLabel &label)
{
    LabelLines lines;
    lines.found = true;
    // contentsRect() already leaves out the label's frame, but not its margin, which lies on both
    // sides and so is taken off twice.
    lines.width = label.contentsRect().width() - 2 * label.margin();
    lines.room = label.contentsRect().height() - 2 * label.margin();
    QTextOption option;
    // With WordWrap a single word wider than the label is not broken; it shows up as a line whose
    // natural width exceeds the width given, not as an extra line.
    option.setWrapMode(QTextOption::WordWrap);
    // Empty parts are kept by split(), and a layout of an empty text still yields one line, so a
    // blank line between paragraphs counts towards both the number of lines and the height.
    for (const QString &paragraph : label.text().split(u'\n')) {
        QTextLayout layout(paragraph, label.font());
        layout.setTextOption(option);
        layout.beginLayout();
        // Lines may only be created between beginLayout() and endLayout(). Each needs its width
        // set before the next is created, as that decides where the next one starts; an invalid
        // line means the paragraph is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lines.width);
            ++lines.count;
            lines.widest = std::max(lines.widest, static_cast<int>(std::ceil(line.naturalTextWidth())));
            lines.height += line.height();
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

// Checks the main window against the design, with expected measures passed through scaled(). Qt
// Test runs init() and cleanup() around each test function, and around each row of those with a
// _data() partner, so every check starts from a newly built window and may change it freely. The
// slots that end in _data only fill the table which their partner reads with QFETCH.
class TestSpringsLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void window();
    void controlGeometry_data();
    void controlGeometry();
    void startTexts_data();
    void startTexts();
    void fonts();
    void edits();
    void menu();
    void noShortcutsAcceleratorsOrDefaults();
    void resizingMovesNothing();
    void accessibleNames_data();
    void accessibleNames();
    void boxLinesStayWhole_data();
    void boxLinesStayWhole();

private:
    // Owned by the test: created in init(), deleted in cleanup(), and null between the two.
    TfSprings *m_window = nullptr;
};

void TestSpringsLayout::init()
{
    // Factor is fixed when the test is built, so the screen has to report the same density.
    // Checking it first turns a wrong setup into one clear failure instead of many wrong measures.
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), double(QUIVELLA_TEST_DPI));
    m_window = new TfSprings;
    // The global pointer has to name the new window as soon as construction is over; cleanup()
    // checks the other end of this.
    QCOMPARE(fSprings, m_window);
    // Where the window asks to be placed, before the platform has a say.
    QCOMPARE(m_window->pos(), QPoint(114, 100));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSpringsLayout::cleanup()
{
    delete m_window;
    // Cleared before the check below, since a failing QCOMPARE returns at once and would otherwise
    // leave a dangling pointer behind.
    m_window = nullptr;
    QCOMPARE(fSprings, nullptr);
}

void TestSpringsLayout::window()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("fSprings"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Physics of springs"));
    QCOMPARE(m_window->frameGeometry().topLeft(), QPoint(114, 100));

    // The design size is that of the area below the menu bar, not of the whole window: 1397 by 798
    // becomes 1118 by 638 at 96 dpi.
    QCOMPARE(m_window->centralWidget()->size(), QSize(scaled(1397), scaled(798)));
    QCOMPARE(m_window->menuBar(), m_window->mMenu);
    QVERIFY(m_window->mMenu->isVisible());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the row after it
    // is where the central widget must begin, with neither gap nor overlap.
    QCOMPARE(m_window->centralWidget()->y(), m_window->mMenu->geometry().bottom() + 1);

    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::MSWindowsFixedSizeDialogHint));

    // The graph's picture was made at the design size and follows the scaled widget.
    QCOMPARE(m_window->imDraw->picture().size(), m_window->imDraw->size());
}

// Rectangles are in design pixels, relative to the central widget. For rows with sizesItself set,
// the width and height of 0 are never compared.
void TestSpringsLayout::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("design");
    QTest::addColumn<bool>("sizesItself");

    QTest::newRow("imDraw") << "imDraw" << QRect(10, 60, 1080, 680) << false;
    QTest::newRow("edBlocMass") << "edBlocMass" << QRect(1264, 60, 80, 33) << false;
    QTest::newRow("edPeriod") << "edPeriod" << QRect(1264, 192, 80, 33) << false;
    QTest::newRow("edSpringStretch") << "edSpringStretch" << QRect(1264, 398, 80, 33) << false;
    QTest::newRow("edGraphTimeStart") << "edGraphTimeStart" << QRect(146, 758, 80, 33) << false;
    QTest::newRow("edGraphTimeEnd") << "edGraphTimeEnd" << QRect(406, 758, 80, 33) << false;
    QTest::newRow("btCalc") << "btCalc" << QRect(1264, 472, 102, 31) << false;
    QTest::newRow("btDraw") << "btDraw" << QRect(996, 758, 94, 33) << false;
    QTest::newRow("btClear") << "btClear" << QRect(872, 758, 94, 33) << false;
    QTest::newRow("StaticText1") << "StaticText1" << QRect(10, 15, 366, 29) << false;
    // Labels size themselves to their captions: only their place is fixed.
    QTest::newRow("Label4 mass caption") << "Label4" << QRect(1100, 64, 0, 0) << true;
    QTest::newRow("Label14 mass unit") << "Label14" << QRect(1351, 64, 0, 0) << true;
    QTest::newRow("Label13 time constant unit") << "Label13" << QRect(1351, 240, 0, 0) << true;
    QTest::newRow("Label1 heading") << "Label1" << QRect(1100, 310, 0, 0) << true;
    QTest::newRow("Label16 graph start caption") << "Label16" << QRect(10, 762, 0, 0) << true;
    QTest::newRow("Label21 graph end unit") << "Label21" << QRect(492, 762, 0, 0) << true;
}

void TestSpringsLayout::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, design);
    QFETCH(bool, sizesItself);

    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    // geometry() and pos() are relative to the parent, so the design coordinates only mean
    // anything if the control sits directly on the central widget.
    QCOMPARE(widget->parentWidget(), m_window->centralWidget());
    // A caption's size depends on the font in use, so only its corner is compared: Label4 at
    // (1100, 64) is expected at (880, 51) at 96 dpi.
    if (sizesItself)
        QCOMPARE(widget->pos(), scaled(design).topLeft());
    else
        QCOMPARE(widget->geometry(), scaled(design));
}

// The inputs and results start out empty; only the graph's time range is filled in beforehand,
// from 0 to 10.
void TestSpringsLayout::startTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("edBlocMass") << "edBlocMass"
                                << "";
    QTest::newRow("edSpringConstant") << "edSpringConstant"
                                      << "";
    QTest::newRow("edSpringStretch0") << "edSpringStretch0"
                                      << "";
    QTest::newRow("edCalcTime") << "edCalcTime"
                                << "";
    QTest::newRow("edPeriod") << "edPeriod"
                              << "";
    QTest::newRow("edTimeConstant") << "edTimeConstant"
                                    << "";
    QTest::newRow("edSpringStretch") << "edSpringStretch"
                                     << "";
    QTest::newRow("edGraphTimeStart") << "edGraphTimeStart"
                                      << "0";
    QTest::newRow("edGraphTimeEnd") << "edGraphTimeEnd"
                                    << "10";
    QTest::newRow("btCalc") << "btCalc"
                            << "Calculate";
    QTest::newRow("btDraw") << "btDraw"
                            << "Draw";
    QTest::newRow("btClear") << "btClear"
                             << "Clear";
    QTest::newRow("StaticText1") << "StaticText1"
                                 << "Damped motion of a vertical spring.";
    QTest::newRow("Label1") << "Label1"
                            << "Spring stretch calculation:";
    QTest::newRow("Label4") << "Label4"
                            << "Mass of the bloc";
    QTest::newRow("Label8") << "Label8"
                            << "Initial spring stretch";
    QTest::newRow("Label12") << "Label12"
                             << "Time";
    QTest::newRow("Label15") << "Label15"
                             << "N/m";
    QTest::newRow("Label19") << "Label19"
                             << "Graph end time";
    QTest::newRow("Label2") << "Label2"
                            << "Period";
    QTest::newRow("Label23") << "Label23"
                             << "s";
}

void TestSpringsLayout::startTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    // Edits, buttons and labels share no base class with a text() method, so the text is read by
    // its property name, which serves them all in one test.
    QObject *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->property("text").toString(), text);
}

void TestSpringsLayout::fonts()
{
    // Direct children only, so that widgets nested inside a control are not counted as controls of
    // the form.
    const QList<QWidget *> controls = m_window->centralWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Adding or removing a control on the form means changing this number; it also keeps the loop
    // below from passing over an empty list.
    QCOMPARE(controls.size(), 33);
    for (const QWidget *widget : controls) {
        const QByteArray name = widget->objectName().toUtf8();
        const QFont font = widget->font();
        if (widget == m_window->StaticText1) {
            // pixelSize() is -1 for a font set in points, so this also holds the window to pixel
            // sizes. The heading's 20 becomes 16 at 96 dpi and 24 at 144 dpi; the 18 of the others
            // becomes 14 and 22.
            QVERIFY2(font.pixelSize() == scaled(20), name);
            QVERIFY2(font.bold(), name);
            QVERIFY2(!font.underline(), name);
        } else if (widget->objectName() == u"Label1") {
            QVERIFY2(font.pixelSize() == scaled(18), name);
            QVERIFY2(font.underline(), name);
            QVERIFY2(!font.bold(), name);
        } else {
            QVERIFY2(font.pixelSize() == scaled(18), name);
            QVERIFY2(!font.bold() && !font.underline(), name);
        }
    }
}

void TestSpringsLayout::edits()
{
    // The background that marks a result. The inputs must have some other colour, whichever the
    // palette gives them, so the two kinds can be told apart.
    const QColor cream(255, 251, 240);
    const QList<QLineEdit *> results = {m_window->edPeriod, m_window->edTimeConstant, m_window->edSpringStretch};
    const QList<QLineEdit *> inputs = {m_window->edBlocMass, m_window->edSpringConstant, m_window->edSpringStretch0,
                                       m_window->edCalcTime, m_window->edGraphTimeStart, m_window->edGraphTimeEnd};
    for (const QLineEdit *edit : results) {
        const QByteArray name = edit->objectName().toUtf8();
        QVERIFY2(edit->isReadOnly(), name);
        QVERIFY2(edit->palette().color(QPalette::Base) == cream, name);
        // Tested as a single flag because the alignment also carries a vertical part, which is
        // left open here.
        QVERIFY2(edit->alignment() & Qt::AlignRight, name);
    }
    for (const QLineEdit *edit : inputs) {
        const QByteArray name = edit->objectName().toUtf8();
        QVERIFY2(!edit->isReadOnly(), name);
        QVERIFY2(edit->palette().color(QPalette::Base) != cream, name);
        QVERIFY2(edit->alignment() & Qt::AlignRight, name);
    }
}

void TestSpringsLayout::menu()
{
    QMenuBar *bar = m_window->mMenu;
    QCOMPARE(bar->objectName(), QStringLiteral("mMenu"));
    // Compared as whole lists of pointers, so order counts, and an additional menu, entry or
    // separator fails the test.
    QCOMPARE(bar->actions(), (QList<QAction *>{m_window->mFile->menuAction(), m_window->mHelp->menuAction()}));

    QCOMPARE(m_window->mFile->objectName(), QStringLiteral("mFile"));
    QCOMPARE(m_window->mFile->title(), QStringLiteral("File"));
    QCOMPARE(m_window->mFile->actions(), QList<QAction *>{m_window->mFileExit});
    QCOMPARE(m_window->mFileExit->objectName(), QStringLiteral("mFileExit"));
    QCOMPARE(m_window->mFileExit->text(), QStringLiteral("Exit"));

    QCOMPARE(m_window->mHelp->objectName(), QStringLiteral("mHelp"));
    QCOMPARE(m_window->mHelp->title(), QStringLiteral("Help"));
    QCOMPARE(m_window->mHelp->actions(), (QList<QAction *>{m_window->mHelpHelp, m_window->mHelpAbout}));
    QCOMPARE(m_window->mHelpHelp->objectName(), QStringLiteral("mHelpHelp"));
    QCOMPARE(m_window->mHelpHelp->text(), QStringLiteral("Help"));
    QCOMPARE(m_window->mHelpAbout->objectName(), QStringLiteral("mHelpAbout"));
    QCOMPARE(m_window->mHelpAbout->text(), QStringLiteral("About"));
}

void TestSpringsLayout::noShortcutsAcceleratorsOrDefaults()
{
    // The graph's context menu and the keys that open it have the window's only shortcuts.
    const QHash<QString, QList<QKeySequence>> graphShortcuts = {
        {QStringLiteral("mGraphCopy"), {QKeySequence(QStringLiteral("Ctrl+Shift+C"))}},
        {QStringLiteral("mGraphCopyData"), {QKeySequence(QStringLiteral("Ctrl+Shift+D"))}},
        {QStringLiteral("mGraphKeyboard"), {QKeySequence(Qt::Key_Menu), QKeySequence(QStringLiteral("Shift+F10"))}},
    };
    // The search goes through all levels below the window, so the title actions of the menus and
    // the actions of the graph are included.
    for (const QAction *action : m_window->findChildren<QAction *>()) {
        // Carries the text as well, so that a failing action without an object name can still be
        // identified.
        const QByteArray name = action->objectName().toUtf8() + " " + action->text().toUtf8();
        // value() gives an empty list for a name not in the table, which makes "no shortcut" the
        // rule for all other actions. The lists are compared in order, so mGraphKeyboard needs the
        // Menu key first.
        QVERIFY2(action->shortcuts() == graphShortcuts.value(action->objectName()), name);
        // In Qt's texts an ampersand marks the letter after it as the accelerator.
        QVERIFY2(!action->text().contains(u'&'), name);
    }
    for (const QMenu *menu : m_window->findChildren<QMenu *>())
        QVERIFY2(!menu->title().contains(u'&'), menu->objectName().toUtf8());
    for (const QPushButton *button : m_window->findChildren<QPushButton *>()) {
        const QByteArray name = button->objectName().toUtf8();
        QVERIFY2(!button->isDefault(), name);
        QVERIFY2(button->shortcut().isEmpty(), name);
        QVERIFY2(!button->text().contains(u'&'), name);
    }
    for (const QLabel *label : m_window->findChildren<QLabel *>()) {
        const QByteArray name = label->objectName().toUtf8();
        QVERIFY2(!label->text().contains(u'&'), name);
        // A buddy is the widget that receives the focus when the label's accelerator is pressed.
        QVERIFY2(!label->buddy(), name);
    }
}

void TestSpringsLayout::resizingMovesNothing()
{
    // The list is kept and not searched for again, so that index i means the same control in
    // before and in the loop below.
    const QList<QWidget *> controls = m_window->centralWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<QRect> before;
    for (const QWidget *widget : controls)
        before.append(widget->geometry());

    // One size larger and one smaller than the design's 1397 by 798. The smaller one cuts off
    // controls, so it also shows that no minimum size holds the window open.
    for (const QSize size : {QSize(scaled(1800), scaled(1000)), QSize(scaled(700), scaled(400))}) {
        m_window->resize(size);
        // Not QTRY_COMPARE, which trips -Wconversion in Qt 6.8's expansion.
        (void)QTest::qWaitFor([&] { return m_window->size() == size; });
        // The result of the wait is dropped, so this is what reports a size that was never
        // reached.
        QCOMPARE(m_window->size(), size);
        for (qsizetype i = 0; i < controls.size(); ++i)
            QVERIFY2(controls[i]->geometry() == before[i], controls[i]->objectName().toUtf8());
    }
}

// The expected name joins the caption beside the edit with its unit in brackets, so "Period" and
// "s" become "Period (s)".
void TestSpringsLayout::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("edBlocMass") << "edBlocMass"
                                << "Mass of the bloc (kg)";
    QTest::newRow("edSpringConstant") << "edSpringConstant"
                                      << "Spring constant (N/m)";
    QTest::newRow("edSpringStretch0") << "edSpringStretch0"
                                      << "Initial spring stretch (m)";
    QTest::newRow("edCalcTime beside Label22") << "edCalcTime"
                                               << "Time (s)";
    QTest::newRow("edPeriod beside Label23") << "edPeriod"
                                             << "Period (s)";
    QTest::newRow("edTimeConstant beside Label13") << "edTimeConstant"
                                                   << "Time constant (s)";
    QTest::newRow("edGraphTimeEnd") << "edGraphTimeEnd"
                                    << "Graph end time (s)";
}

void TestSpringsLayout::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);

    auto *edit = m_window->findChild<QLineEdit *>(name);
    QVERIFY(edit);
    // What a screen reader is told, not only the property behind it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
}

void TestSpringsLayout::boxLinesStayWhole_data()
{
    // How the box is brought up: the inputs typed first (mass, spring
    // constant, initial stretch, time, graph start, graph end; a null entry
    // is left as it is), then the commands given in turn.
    QTest::addColumn<QStringList>("inputs");
    // Carried out in order: about, calculate and draw each set off the program's own command,
    // while larger only changes the initial stretch to 0.2. The timer deals with a single box, so
    // no more than one command in a row may open one.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("caption");

    QTest::newRow("About") << QStringList{} << QStringList{"about"} << QStringLiteral("About \"Quivella\"");
    // The graph would run from 5 to 1. The time is an empty string, not a null one, so that edit
    // is actively emptied.
    QTest::newRow("Invalid parameters: graph end before start")
        << QStringList{"1", "1", "0.1", "", "5", "1"} << QStringList{"draw"} << QStringLiteral("Invalid parameters");
    // Its caption is the program's file name: this test's, built under three names.
    QTest::newRow("default error box") << QStringList{"abc"} << QStringList{"calculate"}
                                       << QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // The first draw has to go through without a box; the box is expected from the second, after
    // the initial stretch went from 0.1 to 0.2.
    QTest::newRow("Drawing error") << QStringList{"1", "1", "0.1", "", "0", "10"}
                                   << QStringList{"draw", "larger", "draw"} << QStringLiteral("Drawing error");
}

void TestSpringsLayout::boxLinesStayWhole()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, commands);
    QFETCH(QString, caption);

    // Same order as the inputs column, which is matched by index. A row may give fewer than six
    // inputs, leaving the remaining edits alone, but never more.
    QLineEdit *const edits[] = {m_window->edBlocMass, m_window->edSpringConstant, m_window->edSpringStretch0,
                                m_window->edCalcTime, m_window->edGraphTimeStart, m_window->edGraphTimeEnd};
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].isNull())
            edits[i]->setText(inputs[i]);
    }

    // The box is modal: it is measured while it is up, from a timer armed
    // before the command opens it, and then closed with OK.
    LabelLines lines;
    // Copied out of the box while it exists, because the checks run only after it has been closed.
    // Still empty afterwards, it means that no box came up.
    QString boxText;
    QString boxCaption;
    QTimer timer;
    // Runs inside the box's own event loop, while the command below is still waiting to return.
    // The locals captured by reference are therefore alive whenever it is called.
    connect(&timer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Nothing to measure yet: the timer keeps running and looks again 5 ms later.
        if (!box || !box->isVisible())
            return;
        // Stopped before the waits below, which process events and would otherwise let the timer
        // enter this handler a second time.
        timer.stop();
        // Let the box settle into its final size first.
        if (QTest::qWaitForWindowExposed(box))
            QTest::qWait(20);
        boxText = box->text();
        boxCaption = box->windowTitle();
        // A message box can hold other labels, such as the one for its icon, so the right one is
        // found by its text.
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == boxText)
                lines = laidOutLines(*label);
        }
        // Ends the modal loop so that the waiting command returns; without it the test would hang
        // in the loop over the commands.
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(5);
    // A command that opens a box comes back only after the timer has closed it, so the next one
    // starts with no box in the way.
    for (const QString &command : commands) {
        if (command == u"about")
            m_window->mHelpAbout->trigger();
        else if (command == u"calculate")
            m_window->btCalc->click();
        else if (command == u"draw")
            m_window->btDraw->click();
        else if (command == u"larger")
            m_window->edSpringStretch0->setText(QStringLiteral("0.2"));
        else
            QFAIL(qPrintable(QStringLiteral("no such command: ") + command));
    }

    QVERIFY2(!boxText.isEmpty(), "no box was shown");
    QCOMPARE(boxCaption, caption);
    QVERIFY2(lines.found, "the box has no label showing its text");
    const QByteArray measures = QStringLiteral("%1 lines at %2 px, the widest %3 px")
                                    .arg(lines.count)
                                    .arg(lines.width)
                                    .arg(lines.widest)
                                    .toUtf8();
    // Each paragraph must take exactly one line: a text with two line breaks has to come out as
    // three lines, and a fourth means that one was wrapped.
    QVERIFY2(lines.count == boxText.count(u'\n') + 1, measures);
    // Needed besides the count, since a label that does not wrap, or a single long word, would be
    // cut off without adding a line.
    QVERIFY2(lines.widest <= lines.width, measures);
    // The label's height is a whole number, so a part of a pixel is forgiven: lines of 57.6 px may
    // stand in a label 57 px high, but not in one of 56.
    QVERIFY2(lines.room >= std::floor(lines.height),
             QByteArray::number(lines.height) + " px of lines in a label " + QByteArray::number(lines.room) + " high");
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code, required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestSpringsLayout)
#include "tst_springslayout.moc"
