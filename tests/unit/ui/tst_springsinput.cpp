// SPDX-License-Identifier: GPL-3.0-or-later
// Entering the parameters: the Tab cycle through the form, the results that
// vanish as soon as an input they depend on changes, keys held with Alt that
// are no text, Enter on the buttons, F10 for the menu bar, and the separators
// taken from the regional settings.

#include "CommandCase.h"
#include "RegionalSettings.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QStyle>

#include <tuple>

class TestSpringsInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void tabCycle();
    void mouseOnlyControls();
    void inputMethodText_data();
    void inputMethodText();
    void changeEmptiesResults_data();
    void changeEmptiesResults();
    void altKeysAreNoText_data();
    void altKeysAreNoText();
    void altGrCharactersArrive_data();
    void altGrCharactersArrive();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void heldEnterPressesOnce();
    void f10SelectsTheMenuBar_data();
    void f10SelectsTheMenuBar();
    void numberFormatOf_data();
    void numberFormatOf();

private:
    bool calculated();

    TfSprings *m_window = nullptr;
};

// What Calculate shows for a mass of 1 kg, 1 N/m, 0.1 m at 1 s.
const QStringList Results1 = {QStringLiteral("6.283"), QStringLiteral("63.195"), QStringLiteral("0.083")};

const QStringList ValidInputs = {"1", "1", "0.1", "1", "0", "10"};

QStringList inputTexts(const TfSprings &window)
{
    QStringList texts;
    for (const QLineEdit *edit : inputEdits(window))
        texts.append(edit->text());
    return texts;
}

/** Fills the six inputs with valid values and runs Calculate; whether it showed its results. */
bool TestSpringsInput::calculated()
{
    const QList<QLineEdit *> edits = inputEdits(*m_window);
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(ValidInputs[i]);
    return clickCommand(*m_window, Command::Calculate).isEmpty() && resultTexts(*m_window) == Results1;
}

void TestSpringsInput::init()
{
    m_window = new TfSprings;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestSpringsInput::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestSpringsInput::tabCycle()
{
    const QList<QWidget *> cycle = {m_window->edSpringConstant, m_window->edSpringStretch0, m_window->edCalcTime,
                                    m_window->btCalc,           m_window->edGraphTimeStart, m_window->edGraphTimeEnd,
                                    m_window->btDraw,           m_window->edBlocMass};
    m_window->edBlocMass->setFocus();
    // Waits as QTRY_COMPARE would; Qt 6.8's QTRY_ macros trip -Wconversion
    // in their own expansion.
    (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == m_window->edBlocMass; });
    QCOMPARE(QApplication::focusWidget(), m_window->edBlocMass);
    // Twice round, so the way back to the start is walked again.
    for (int round = 0; round < 2; ++round) {
        for (QWidget *expected : cycle) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == expected,
                     qPrintable(QStringLiteral("expected %1, focus in %2")
                                    .arg(expected->objectName(), QApplication::focusWidget()
                                                                     ? QApplication::focusWidget()->objectName()
                                                                     : QStringLiteral("nothing"))));
        }
    }
}

void TestSpringsInput::mouseOnlyControls()
{
    const QList<QWidget *> mouseOnly = {m_window->btClear, m_window->edPeriod, m_window->edTimeConstant,
                                        m_window->edSpringStretch};
    for (QWidget *widget : mouseOnly) {
        QVERIFY2(widget->focusPolicy() == Qt::ClickFocus, widget->objectName().toUtf8());
        QTest::mouseClick(widget, Qt::LeftButton);
        QVERIFY2(QApplication::focusWidget() == widget, widget->objectName().toUtf8());
    }
    // Typing into a result changes nothing; Tab from it goes on into the form.
    m_window->edPeriod->setText(QStringLiteral("6.283"));
    QTest::mouseClick(m_window->edPeriod, Qt::LeftButton);
    QTest::keyClicks(m_window->edPeriod, QStringLiteral("9"));
    QCOMPARE(m_window->edPeriod->text(), QStringLiteral("6.283"));
}

// A browser types every character through the input method, whatever has
// the focus: a result takes none of it, an input takes it as typed.
void TestSpringsInput::inputMethodText_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("preedit"); // composed first, then committed
    QTest::addColumn<bool>("takesText");

    QTest::newRow("period committed") << "edPeriod" << false << false;
    QTest::newRow("time constant committed") << "edTimeConstant" << false << false;
    QTest::newRow("stretch committed") << "edSpringStretch" << false << false;
    QTest::newRow("period composed, then committed") << "edPeriod" << true << false;
    QTest::newRow("mass committed") << "edBlocMass" << false << true;
    QTest::newRow("graph end committed") << "edGraphTimeEnd" << false << true;
}

void TestSpringsInput::inputMethodText()
{
    QFETCH(QString, edit);
    QFETCH(bool, preedit);
    QFETCH(bool, takesText);

    QVERIFY(calculated());
    auto *target = m_window->findChild<QLineEdit *>(edit);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), target);
    const QString before = target->text();
    QVERIFY(!before.isEmpty());

    if (preedit) {
        QInputMethodEvent composed(QStringLiteral("777"), {});
        QApplication::sendEvent(target, &composed);
    }
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("777"));
    QApplication::sendEvent(target, &typed);
    if (takesText) {
        QVERIFY2(target->text().contains(QStringLiteral("777")), qPrintable(target->text()));
    } else {
        QCOMPARE(target->text(), before);
        QCOMPARE(target->displayText(), before);
        QCOMPARE(resultTexts(*m_window), Results1);
    }
}

void TestSpringsInput::changeEmptiesResults_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("keys"); // typed at the end of the text; empty: one Backspace
    QTest::addColumn<bool>("emptied");

    QTest::newRow("mass typed") << "edBlocMass"
                                << "5" << true;
    QTest::newRow("spring constant typed") << "edSpringConstant"
                                           << "x" << true;
    QTest::newRow("initial stretch typed") << "edSpringStretch0"
                                           << "0" << true;
    QTest::newRow("time typed") << "edCalcTime"
                                << "." << true;
    QTest::newRow("time backspace") << "edCalcTime"
                                    << "" << true;
    QTest::newRow("graph start typed") << "edGraphTimeStart"
                                       << "5" << false;
    QTest::newRow("graph end backspace") << "edGraphTimeEnd"
                                         << "" << false;
}

void TestSpringsInput::changeEmptiesResults()
{
    QFETCH(QString, edit);
    QFETCH(QString, keys);
    QFETCH(bool, emptied);

    QVERIFY(calculated());
    const QStringList results = Results1;

    auto *target = m_window->findChild<QLineEdit *>(edit);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QTest::keyClick(target, Qt::Key_End);
    const QString before = target->text();
    if (keys.isEmpty())
        QTest::keyClick(target, Qt::Key_Backspace);
    else
        QTest::keyClicks(target, keys);
    QCOMPARE_NE(target->text(), before);

    const QStringList expected = emptied ? QStringList{QString(), QString(), QString()} : results;
    QCOMPARE(resultTexts(*m_window), expected);
}

void TestSpringsInput::altKeysAreNoText_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("text"); // what the key would type without Alt
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    // F and H are the initials of the two menus, which have no accelerator.
    struct Key
    {
        Qt::Key key;
        const char *text;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {Qt::Key_F, "f", Qt::AltModifier},
        {Qt::Key_H, "h", Qt::AltModifier},
        {Qt::Key_E, "E", Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_5, "5", Qt::AltModifier},
    };
    for (const char *edit :
         {"edBlocMass", "edSpringConstant", "edSpringStretch0", "edCalcTime", "edGraphTimeStart", "edGraphTimeEnd"}) {
        for (const Key &key : keys) {
            const QString name = QKeySequence(QKeyCombination(key.modifiers, key.key)).toString() +
                                 QStringLiteral(" in ") + QString::fromUtf8(edit);
            QTest::newRow(name.toUtf8()) << QString::fromUtf8(edit) << key.key << QString::fromUtf8(key.text)
                                         << key.modifiers;
        }
    }
}

void TestSpringsInput::altKeysAreNoText()
{
    QFETCH(QString, edit);
    QFETCH(Qt::Key, key);
    QFETCH(QString, text);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QVERIFY(calculated());
    auto *target = m_window->findChild<QLineEdit *>(edit);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QTest::keyClick(target, Qt::Key_End);

    // Through the window, as the platform delivers it: Alt goes down first,
    // the key comes with the text it would have typed, then both go up.
    QTest::sendKeyEvent(QTest::Click, m_window->windowHandle(), key, text, modifiers);

    QCOMPARE(inputTexts(*m_window), ValidInputs);
    QCOMPARE(resultTexts(*m_window), Results1);
    // Nothing else took the key: no menu is open and the edit keeps the focus.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(m_window->mMenu->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), target);
}

void TestSpringsInput::altGrCharactersArrive_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    // The third level of a German layout, as each platform reports it. A
    // character outside ASCII comes as the key of its own code.
    const auto euro = Qt::Key(0x20AC);
    QTest::newRow("Windows: AltGr+Q as Ctrl+Alt") << Qt::Key_At << "@" << (Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("Windows with AltGr told apart: AltGr+E")
        << euro << QStringLiteral("\u20AC") << Qt::KeyboardModifiers(Qt::GroupSwitchModifier);
    QTest::newRow("X11: AltGr+E, third level without Alt")
        << euro << QStringLiteral("\u20AC") << Qt::KeyboardModifiers();
}

void TestSpringsInput::altGrCharactersArrive()
{
    QFETCH(Qt::Key, key);
    QFETCH(QString, text);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QVERIFY(calculated());
    QTest::mouseClick(m_window->edCalcTime, Qt::LeftButton);
    QTest::keyClick(m_window->edCalcTime, Qt::Key_End);
    QTest::sendKeyEvent(QTest::Click, m_window->windowHandle(), key, text, modifiers);

    QCOMPARE(m_window->edCalcTime->text(), QStringLiteral("1") + text);
    // A character typed is a change like any other.
    QCOMPARE(resultTexts(*m_window), (QStringList{QString(), QString(), QString()}));
}

void TestSpringsInput::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expected"); // the command that ran, or "none"

    for (const auto &[key, modifiers, keyName] :
         {std::tuple{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier), "Enter"},
          std::tuple{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier), "keypad Enter"}}) {
        const QString on = QString::fromUtf8(keyName) + QStringLiteral(" on ");
        QTest::newRow(qPrintable(on + "btCalc")) << "btCalc" << key << modifiers << "calculated";
        QTest::newRow(qPrintable(on + "btDraw")) << "btDraw" << key << modifiers << "drawn";
        QTest::newRow(qPrintable(on + "btClear")) << "btClear" << key << modifiers << "cleared";
        // No button is the form's default, so Enter in an edit presses none.
        QTest::newRow(qPrintable(on + "edCalcTime")) << "edCalcTime" << key << modifiers << "none";
        QTest::newRow(qPrintable(on + "edGraphTimeEnd")) << "edGraphTimeEnd" << key << modifiers << "none";
    }
    QTest::newRow("Ctrl+Enter on btCalc")
        << "btCalc" << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << "none";
}

void TestSpringsInput::enterPressesTheFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expected);

    const QList<QLineEdit *> edits = inputEdits(*m_window);
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(ValidInputs[i]);
    // One curve on the graph, so that Clear has something to clear, and no results.
    m_window->btDraw->click();
    QCOMPARE(m_window->CurveIndex, 0);
    m_window->edPeriod->clear();
    m_window->edTimeConstant->clear();

    auto *target = m_window->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == target; }));

    QTest::sendKeyEvent(QTest::Click, m_window->windowHandle(), key, QString(), modifiers);

    const bool calculated = resultTexts(*m_window) == Results1;
    QCOMPARE(calculated, expected == u"calculated");
    const bool drawn = m_window->CurveIndex == 1;
    QCOMPARE(drawn, expected == u"drawn");
    const bool cleared = m_window->CurveIndex == -1;
    QCOMPARE(cleared, expected == u"cleared");
    QCOMPARE(QApplication::focusWidget(), target);
}

void TestSpringsInput::heldEnterPressesOnce()
{
    const QList<QLineEdit *> edits = inputEdits(*m_window);
    for (qsizetype i = 0; i < edits.size(); ++i)
        edits[i]->setText(ValidInputs[i]);
    m_window->btDraw->setFocus();
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(m_window->btDraw, &first);
    QCOMPARE(m_window->CurveIndex, 0);
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(m_window->btDraw, &repeated);
    }
    QCOMPARE(m_window->CurveIndex, 0);
}

void TestSpringsInput::f10SelectsTheMenuBar_data()
{
    // Windows' own style and Fusion, the one Qt gives a Linux desktop.
    QTest::addColumn<QString>("style");
    QTest::newRow("Windows") << QStringLiteral("Windows");
    QTest::newRow("Fusion") << QStringLiteral("Fusion");
}

void TestSpringsInput::f10SelectsTheMenuBar()
{
    QFETCH(QString, style);
    const QString before = QApplication::style()->name();
    QApplication::setStyle(style);
    QCOMPARE(QApplication::style()->name().toLower(), style.toLower());
    const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });

    QTest::mouseClick(m_window->edBlocMass, Qt::LeftButton);
    QTest::keyClicks(m_window->edBlocMass, QStringLiteral("1"));
    QTest::sendKeyEvent(QTest::Click, m_window->windowHandle(), Qt::Key_F10, QString(), Qt::NoModifier);
    QCOMPARE(m_window->edBlocMass->text(), QStringLiteral("1"));
    // The first menu's title is highlighted and the menu bar has the keys;
    // no menu opens yet.
    QCOMPARE(m_window->mMenu->activeAction(), m_window->mFile->menuAction());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(QApplication::focusWidget(), m_window->mMenu);

    // F10 again leaves the menu bar, back to the edit.
    QTest::sendKeyEvent(QTest::Click, m_window->windowHandle(), Qt::Key_F10, QString(), Qt::NoModifier);
    QCOMPARE(m_window->mMenu->activeAction(), nullptr);
    QCOMPARE(QApplication::focusWidget(), m_window->edBlocMass);

    // Selected, the menu bar opens its menu on Down.
    QTest::sendKeyEvent(QTest::Click, m_window->windowHandle(), Qt::Key_F10, QString(), Qt::NoModifier);
    QTest::keyClick(m_window->mMenu, Qt::Key_Down);
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == m_window->mFile; }));
    m_window->mFile->close();
}

void TestSpringsInput::numberFormatOf_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("groupSymbol"); // as the locale gives it
    QTest::addColumn<char>("decimalSeparator");
    QTest::addColumn<char>("thousandSeparator");

    QTest::newRow("C") << QLocale::c() << "," << '.' << ',';
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US")) << "," << '.' << ',';
    QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE")) << "." << ',' << '.';
    QTest::newRow("fr_FR narrow no-break space as blank")
        << QLocale(QStringLiteral("fr_FR")) << QStringLiteral("\u202F") << ',' << ' ';
    QTest::newRow("de_CH right quotation mark falls back")
        << QLocale(QStringLiteral("de_CH")) << QStringLiteral("\u2019") << '.' << ',';
}

void TestSpringsInput::numberFormatOf()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, groupSymbol);
    QFETCH(char, decimalSeparator);
    QFETCH(char, thousandSeparator);

    QCOMPARE(locale.groupSeparator(), groupSymbol);
    const NumberFormat format = NumberFormatOf(locale);
    QCOMPARE(format.decimalSeparator, decimalSeparator);
    QCOMPARE(format.thousandSeparator, thousandSeparator);
}

QTEST_MAIN(TestSpringsInput)
#include "tst_springsinput.moc"
