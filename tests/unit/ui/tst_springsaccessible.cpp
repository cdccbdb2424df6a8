// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader meets it, read only through Qt's
// accessibility interfaces, which the platforms' bridges (AT-SPI, UI
// Automation) pass on: each control's role, name, description and value,
// the results after Calculate, the boxes' texts and buttons, and the
// graph's description as curves are drawn and cleared. Run under a locale
// with a point and one with a comma (QUIVELLA_TEST_DECIMAL names the
// decimal symbol the locale must give); the texts below are written with a
// point between digits, which becomes that symbol.

#include "CommandCase.h"
#include "Springs.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

#ifndef QUIVELLA_TEST_DECIMAL
#error "QUIVELLA_TEST_DECIMAL must give the decimal symbol of the test's locale"
#endif

namespace {

constexpr char Decimal = QUIVELLA_TEST_DECIMAL;

/** @p text with each point between two digits written as the locale's decimal symbol. */
QString localised(QString text)
{
    static const QRegularExpression point(QStringLiteral("(\\d)\\.(\\d)"));
    return text.replace(point, QStringLiteral("\\1") + QLatin1Char(Decimal) + QStringLiteral("\\2"));
}

QAccessibleInterface *accessibleOf(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible && accessible->isValid() ? accessible : nullptr;
}

/** What a reader's Text interface gives of a whole control. */
QString wholeText(QAccessibleInterface *accessible)
{
    QAccessibleTextInterface *text = accessible->textInterface();
    return text ? text->text(0, text->characterCount()) : QString();
}

/** Every accessible below @p root, depth first, @p root itself first. */
QList<QAccessibleInterface *> subtree(QAccessibleInterface *root)
{
    QList<QAccessibleInterface *> all{root};
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *child = root->child(i))
            all += subtree(child);
    }
    return all;
}

/** Presses @p accessible as a reader does, through its press action. */
bool press(QAccessibleInterface *accessible)
{
    QAccessibleActionInterface *actions = accessible->actionInterface();
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// What a reader finds in one modal box.
struct ReadBox
{
    QString name;          // the box's own accessible name: its caption
    QStringList texts;     // every name, description, value and text below it
    QStringList buttons;   // the names of its buttons
    bool answered = false; // its OK button could be pressed through its action
};

// Modal boxes block while they are open. The reader, armed before the
// command, reads each one through accessibility and closes it by pressing
// its OK button as a reader's user would.
class BoxReader : public QObject
{
public:
    BoxReader()
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxReader::poll);
        m_timer.start(5);
    }

    QList<ReadBox> take() { return std::exchange(m_boxes, {}); }

private:
    void poll()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || box == m_last || !box->isVisible())
            return;
        QAccessibleInterface *accessible = accessibleOf(box);
        if (!accessible)
            return;
        m_last = box;
        ReadBox read;
        read.name = accessible->text(QAccessible::Name);
        QAccessibleInterface *ok = nullptr;
        for (QAccessibleInterface *node : subtree(accessible)) {
            for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                read.texts.append(node->text(kind));
            read.texts.append(wholeText(node));
            if (node->role() == QAccessible::PushButton) {
                read.buttons.append(node->text(QAccessible::Name));
                if (node->text(QAccessible::Name) == QLatin1String("OK"))
                    ok = node;
            }
        }
        read.answered = ok && press(ok);
        if (!read.answered)
            box->close(); // the test goes on; the record says what failed
        m_boxes.append(read);
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    QList<ReadBox> m_boxes;
};

} // namespace

class TestSpringsAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void edits_data();
    void edits();
    void controls_data();
    void controls();
    void menus();
    void resultsAfterCalculate_data();
    void resultsAfterCalculate();
    void boxes_data();
    void boxes();
    void graphDescription_data();
    void graphDescription();

private:
    QAccessibleInterface *accessibleChild(const QString &objectName);
    void enter(const QStringList &inputs);

    std::unique_ptr<BoxReader> m_reader;
    std::unique_ptr<TfSprings> m_window;
};

void TestSpringsAccessible::init()
{
    m_reader = std::make_unique<BoxReader>();
    m_window = std::make_unique<TfSprings>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestSpringsAccessible::cleanup()
{
    m_window.reset();
    const QList<ReadBox> unexpected = m_reader->take();
    m_reader.reset();
    QCOMPARE(unexpected.size(), 0);
}

QAccessibleInterface *TestSpringsAccessible::accessibleChild(const QString &objectName)
{
    auto *widget = m_window->findChild<QWidget *>(objectName);
    return widget ? accessibleOf(widget) : nullptr;
}

// Mass, spring constant, initial stretch, calculation time, graph start and
// end time; a null entry leaves its edit as it is.
void TestSpringsAccessible::enter(const QStringList &inputs)
{
    const QList<QLineEdit *> edits = {m_window->edBlocMass, m_window->edSpringConstant, m_window->edSpringStretch0,
                                      m_window->edCalcTime, m_window->edGraphTimeStart, m_window->edGraphTimeEnd};
    for (qsizetype i = 0; i < inputs.size() && i < edits.size(); ++i) {
        if (!inputs[i].isNull())
            edits[i]->setText(localised(inputs[i]));
    }
}

void TestSpringsAccessible::edits_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("name");        // caption and unit, as the window shows them
    QTest::addColumn<QString>("description"); // the heading the edit stands under
    QTest::addColumn<QString>("value");       // at start
    QTest::addColumn<bool>("readOnly");

    const QString calculation = QStringLiteral("Spring stretch calculation");
    QTest::newRow("mass") << "edBlocMass"
                          << "Mass of the bloc (kg)" << QString() << QString() << false;
    QTest::newRow("spring constant") << "edSpringConstant"
                                     << "Spring constant (N/m)" << QString() << QString() << false;
    QTest::newRow("initial stretch") << "edSpringStretch0"
                                     << "Initial spring stretch (m)" << QString() << QString() << false;
    QTest::newRow("period, unit beside it") << "edPeriod"
                                            << "Period (s)" << QString() << QString() << true;
    QTest::newRow("time constant, unit rows above it") << "edTimeConstant"
                                                       << "Time constant (s)" << QString() << QString() << true;
    QTest::newRow("calculation time, under the heading") << "edCalcTime"
                                                         << "Time (s)" << calculation << QString() << false;
    QTest::newRow("stretch result, under the heading") << "edSpringStretch"
                                                       << "Spring stretch (m)" << calculation << QString() << true;
    QTest::newRow("graph start time") << "edGraphTimeStart"
                                      << "Graph start time (s)" << QString() << "0" << false;
    QTest::newRow("graph end time") << "edGraphTimeEnd"
                                    << "Graph end time (s)" << QString() << "10" << false;
}

void TestSpringsAccessible::edits()
{
    QFETCH(QString, objectName);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, value);
    QFETCH(bool, readOnly);

    QAccessibleInterface *edit = accessibleChild(objectName);
    QVERIFY(edit);
    QCOMPARE(edit->role(), QAccessible::EditableText);
    QCOMPARE(edit->text(QAccessible::Name), name);
    QCOMPARE(edit->text(QAccessible::Description), description);
    QCOMPARE(edit->text(QAccessible::Value), value);
    QCOMPARE(wholeText(edit), value);
    QCOMPARE(edit->state().readOnly, readOnly);
    QVERIFY(edit->state().focusable);
}

void TestSpringsAccessible::controls_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("window") << "fSprings" << QAccessible::Window << "Physics of springs";
    QTest::newRow("title") << "StaticText1" << QAccessible::StaticText << "Damped motion of a vertical spring.";
    QTest::newRow("Calculate") << "btCalc" << QAccessible::PushButton << "Calculate";
    QTest::newRow("Draw") << "btDraw" << QAccessible::PushButton << "Draw";
    QTest::newRow("Clear, reached by the mouse") << "btClear" << QAccessible::PushButton << "Clear";
    QTest::newRow("graph, a picture") << "imDraw" << QAccessible::Graphic << "Graph";
}

void TestSpringsAccessible::controls()
{
    QFETCH(QString, objectName);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    QAccessibleInterface *control =
        objectName == m_window->objectName() ? accessibleOf(m_window.get()) : accessibleChild(objectName);
    QVERIFY(control);
    QCOMPARE(control->role(), role);
    QCOMPARE(control->text(QAccessible::Name), name);
    if (role == QAccessible::PushButton) {
        QVERIFY(control->actionInterface());
        QVERIFY(control->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
}

// The menu bar as a reader walks it: each menu a named item holding its
// popup, whose items are named in turn.
void TestSpringsAccessible::menus()
{
    QAccessibleInterface *bar = accessibleOf(m_window->mMenu);
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::MenuBar);
    QStringList walked;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface *menu = bar->child(i);
        QVERIFY(menu);
        QCOMPARE(menu->role(), QAccessible::MenuItem);
        walked.append(menu->text(QAccessible::Name));
        for (int j = 0; j < menu->childCount(); ++j) {
            QAccessibleInterface *popup = menu->child(j);
            QVERIFY(popup);
            for (int k = 0; k < popup->childCount(); ++k) {
                QAccessibleInterface *item = popup->child(k);
                QVERIFY(item);
                QCOMPARE(item->role(), QAccessible::MenuItem);
                walked.append(menu->text(QAccessible::Name) + u'/' + item->text(QAccessible::Name));
            }
        }
    }
    QCOMPARE(walked, QStringList({"File", "File/Exit", "Help", "Help/Help", "Help/About"}));
}

void TestSpringsAccessible::resultsAfterCalculate_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QStringList>("results"); // period, time constant, stretch

    QTest::newRow("m 1, k 1, x0 0.1, t 1")
        << QStringList{"1", "1", "0.1", "1"} << QStringList{"6.283", "63.195", "0.083"};
    QTest::newRow("trailing zero dropped")
        << QStringList{"0.25", "100", "0.1", "0.1"} << QStringList{"0.314", "3.16", "0.088"};
    QTest::newRow("negative stretch") << QStringList{"1", "10", "0.2", "5"} << QStringList{"1.987", "19.984", "-0.016"};
    QTest::newRow("stretch in exponent form")
        << QStringList{"1", "1", "1", "3.141592653589793"} << QStringList{"6.283", "63.195", "1.17E-16"};
}

void TestSpringsAccessible::resultsAfterCalculate()
{
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, results);

    enter(inputs);
    QAccessibleInterface *calculate = accessibleChild(QStringLiteral("btCalc"));
    QVERIFY(calculate);
    QVERIFY(press(calculate));
    // A reader's press clicks the button a moment later, as a mouse would.
    QVERIFY(QTest::qWaitFor([this] { return !m_window->edPeriod->text().isEmpty(); }));

    const QStringList names = {QStringLiteral("edPeriod"), QStringLiteral("edTimeConstant"),
                               QStringLiteral("edSpringStretch")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QAccessibleInterface *result = accessibleChild(names[i]);
        QVERIFY(result);
        QCOMPARE(result->text(QAccessible::Value), localised(results[i]));
        QCOMPARE(wholeText(result), localised(results[i]));
    }
    // What was typed reads back as typed.
    QAccessibleInterface *mass = accessibleChild(QStringLiteral("edBlocMass"));
    QCOMPARE(wholeText(mass), localised(inputs[0]));
}

void TestSpringsAccessible::boxes_data()
{
    QTest::addColumn<QStringList>("drawn"); // inputs of a curve drawn first, if any
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("button"); // pressed after entering them
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("Invalid parameters, no mass") << QStringList() << QStringList{"", "1", "0.1", "1"} << "btCalc"
                                                 << "Invalid parameters"
                                                 << "Bloc mass missing or invalid!" << QStringList{"OK"};
    QTest::newRow("Invalid parameters, graph end before start")
        << QStringList() << QStringList{"1", "1", "0.1", QString(), "5", "2"} << "btDraw"
        << "Invalid parameters"
        << "The graph end time must be greater than the graph start time!" << QStringList{"OK"};
    QTest::newRow("error box, a mass that is no number")
        << QStringList() << QStringList{"abc", "1", "0.1", "1"} << "btCalc" << applicationCaption()
        << defaultErrorText("\"abc\" is an invalid float") << QStringList{"OK", "Abort"};
    QTest::newRow("error box, a time constant too large to round")
        << QStringList() << QStringList{"1e29", "1", "0.1", "1"} << "btCalc" << applicationCaption()
        << defaultErrorText("Invalid floating point operation") << QStringList{"OK", "Abort"};
    QTest::newRow("Drawing error, a curve too large for the scale")
        << QStringList{"1", "1", "0.1", QString(), "0", "10"} << QStringList{QString(), QString(), "0.5"} << "btDraw"
        << "Drawing error"
        << "Curve will not fit on drawing area!" << QStringList{"OK"};
}

void TestSpringsAccessible::boxes()
{
    QFETCH(QStringList, drawn);
    QFETCH(QStringList, inputs);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);

    if (!drawn.isEmpty()) {
        enter(drawn);
        m_window->btDraw->click();
        QCOMPARE(m_window->DrawnCurves.size(), std::size_t{1});
    }
    enter(inputs);
    m_window->findChild<QPushButton *>(button)->click();
    const QList<ReadBox> read = m_reader->take();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].name, caption);
    QVERIFY2(read[0].texts.contains(text), qPrintable(read[0].texts.join(u'|')));
    QCOMPARE(read[0].buttons, buttons);
    QVERIFY(read[0].answered);
}

void TestSpringsAccessible::graphDescription_data()
{
    // Each step: "draw" with mass, spring constant, initial stretch, graph
    // start and end time, or "clear".
    QTest::addColumn<QList<QStringList>>("steps");
    QTest::addColumn<int>("boxes"); // shown on the way: refused or faulting curves
    QTest::addColumn<QString>("description");

    const QStringList first = {"draw", "1", "1", "0.1", "0", "10"};
    const QString firstText =
        QStringLiteral("blue, mass 1 kg, spring constant 1 N/m, initial stretch 0.1 m, start time 0 s, end time 10 s");
    const QStringList second = {"draw", "0.5", "2.25", "0.05", "1.5", "7.5"};
    const QString secondText = QStringLiteral(
        "red, mass 0.5 kg, spring constant 2.25 N/m, initial stretch 0.05 m, start time 1.5 s, end time 7.5 s");
    const QStringList clear = {"clear"};

    QTest::newRow("at start") << QList<QStringList>{} << 0 << "No curves drawn.";
    QTest::newRow("one curve") << QList<QStringList>{first} << 0 << "1 curve drawn: " + firstText + ".";
    QTest::newRow("two curves, in the order drawn")
        << QList<QStringList>{first, second} << 0 << "2 curves drawn: " + firstText + "; " + secondText + ".";
    QTest::newRow("cleared") << QList<QStringList>{first, second, clear} << 0 << "No curves drawn.";
    QTest::newRow("after Clear the series starts blue again")
        << QList<QStringList>{first, clear, second} << 0
        << "1 curve drawn: blue, mass 0.5 kg, spring constant 2.25 N/m, initial stretch 0.05 m, start time 1.5 s, "
           "end time 7.5 s.";
    QTest::newRow("a refused curve is not listed")
        << QList<QStringList>{first, {"draw", "1", "1", "0.5", "0", "10"}} << 1 << "1 curve drawn: " + firstText + ".";
    QTest::newRow("a curve that faults is not listed")
        << QList<QStringList>{{"draw", "1", "1", "0", "0", "10"}} << 1 << "No curves drawn.";
    QTest::newRow("third colour, numbers in their shortest form")
        << QList<QStringList>{first, first, {"draw", "0.001", "1e3", "-0.1", "0", "0.25"}} << 0
        << "3 curves drawn: " + firstText + "; " + QString(firstText).replace("blue", "red") +
               "; lime, mass 0.001 kg, spring constant 1000 N/m, initial stretch -0.1 m, start time 0 s, end time "
               "0.25 s.";
}

void TestSpringsAccessible::graphDescription()
{
    QFETCH(QList<QStringList>, steps);
    QFETCH(int, boxes);
    QFETCH(QString, description);

    for (const QStringList &step : steps) {
        if (step.front() == QLatin1String("clear")) {
            m_window->btClear->click();
            continue;
        }
        enter({step[1], step[2], step[3], QString(), step[4], step[5]});
        m_window->btDraw->click();
    }
    QCOMPARE(m_reader->take().size(), boxes);

    QAccessibleInterface *graph = accessibleChild(QStringLiteral("imDraw"));
    QVERIFY(graph);
    QCOMPARE(graph->text(QAccessible::Description), localised(description));
}

QTEST_MAIN(TestSpringsAccessible)
#include "tst_springsaccessible.moc"
