// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes with texts far too long, too tall or too wide for the screen, as
// pasting into an edit makes them: each box lies with its frame in the free
// area of its window's screen, shows every line of its text whole (broken
// where it is wider than the screen, scrolled where the screen is too short)
// and keeps its buttons on the screen and its keys. Run on offscreen screens
// of two sizes, each at three densities, and with the window on the
// smaller of two screens.

#include "CommandCase.h"
#include "ErrorBox.h"

#include "MessageBox.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

enum class Box { Calculate, DefaultError, Message };
enum class Key { Return, Escape, ReturnInText };

QString lines(int count)
{
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers.append(QStringLiteral("%1.25").arg(i));
    return numbers.join(u'\n');
}

struct Text
{
    const char *name;
    QString text;
    bool typed; // into the mass edit, which takes no more than 32767 characters
};

// What users pasted into the mass edit, and a text longer than it takes.
const Text Pasted[] = {
    {"long", QString(100000, u'7'), false},
    {"tall", lines(200), true},
    {"wide 300 nines", QString(300, u'9'), true},
    {"wide 256 characters", QStringLiteral("0.") + QString(254, u'5'), true},
    {"wide abc words", QStringLiteral("abc ").repeated(2000), true},
};

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect framed(const QWidget &window)
{
    const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    return QRect(window.pos(), window.size().grownBy(frame));
}

QRect globalRect(const QWidget &widget) { return {widget.mapToGlobal(QPoint(0, 0)), widget.size()}; }

// What one box showed and how it was closed.
struct Seen
{
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton closedBy = QMessageBox::NoButton;
    QWidget *parent = nullptr;
    QStringList faults; // each check that failed while the box was up
    bool closed = false;
};

void fault(Seen &seen, bool ok, const QString &what)
{
    if (!ok)
        seen.faults.append(what);
}

// A label shows each line of the text on one line of its own, all of them
// inside the label.
void checkLabel(Seen &seen, const QLabel &label)
{
    const int width = label.contentsRect().width();
    qreal height = 0;
    for (const QString &paragraph : label.text().split(u'\n')) {
        QTextLayout layout(paragraph, label.font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        fault(seen, std::ceil(line.naturalTextWidth()) <= width,
              QStringLiteral("a line %1 px wide in a label %2 px wide").arg(line.naturalTextWidth()).arg(width));
        height += line.height();
    }
    fault(seen, std::floor(height) <= label.contentsRect().height(),
          QStringLiteral("%1 px of lines in a label %2 px high").arg(height).arg(label.contentsRect().height()));
}

// A view shows the text with no line cut at its right edge, and scrolls
// from its first line to its last.
void checkView(Seen &seen, QTextEdit &view)
{
    fault(seen, view.isReadOnly(), QStringLiteral("the text can be edited"));
    QTextDocument *document = view.document();
    fault(seen, view.horizontalScrollBar()->maximum() == 0, QStringLiteral("the text scrolls sideways"));
    const int width = view.viewport()->width();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Laid out at once, not when scrolled to.
        view.document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (line.x() + line.naturalTextWidth() > width + 0.5) {
                fault(seen, false,
                      QStringLiteral("line %1 of \"%2…\" ends at %3 px in a view %4 px wide")
                          .arg(i)
                          .arg(block.text().left(10))
                          .arg(line.x() + line.naturalTextWidth())
                          .arg(width));
                return;
            }
        }
    }
    QScrollBar *bar = view.verticalScrollBar();
    const auto shows = [&](QTextCursor::MoveOperation where) {
        QTextCursor cursor(document);
        cursor.movePosition(where);
        return view.viewport()->rect().contains(view.cursorRect(cursor));
    };
    bar->setValue(bar->minimum());
    fault(seen, shows(QTextCursor::Start), QStringLiteral("the first line is not shown at the top"));
    const bool last = QTest::qWaitFor([&] {
        bar->setValue(bar->maximum());
        return shows(QTextCursor::End);
    });
    fault(seen, last, QStringLiteral("the last line cannot be scrolled to"));
    bar->setValue(bar->minimum());
}

void inspect(Seen &seen, QMessageBox &box, Key key)
{
    seen.title = box.windowTitle();
    seen.text = box.text();
    seen.buttons = box.standardButtons();
    seen.defaultButton = box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
    seen.parent = box.parentWidget();

    const QScreen *screen = box.parentWidget() ? box.parentWidget()->window()->screen() : box.screen();
    const QRect area = screen->availableGeometry();
    // The frame around the box, and the box itself where a platform says
    // its frame lies partly inside it.
    for (const QRect &outline : {framed(box), box.geometry()}) {
        fault(seen, area.contains(outline),
              QStringLiteral("the box %1 is not inside the screen's free area %2")
                  .arg(describe(outline), describe(area)));
    }

    // Exactly one widget shows the text, whole.
    QList<QWidget *> showing;
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == seen.text) {
            showing.append(label);
            checkLabel(seen, *label);
        }
    }
    for (QTextEdit *view : box.findChildren<QTextEdit *>()) {
        if (view->isVisible() && view->toPlainText() == seen.text) {
            showing.append(view);
            checkView(seen, *view);
        }
    }
    fault(seen, showing.size() == 1, QStringLiteral("%1 widgets show the whole text").arg(showing.size()));

    for (const QAbstractButton *button : box.buttons()) {
        const QRect inBox(button->mapTo(&box, QPoint(0, 0)), button->size());
        fault(seen, button->isVisible() && box.rect().contains(inBox),
              QStringLiteral("%1 at %2 outside the box").arg(button->text(), describe(inBox)));
        fault(seen, area.contains(globalRect(*button)),
              QStringLiteral("%1 at %2 off the screen").arg(button->text(), describe(globalRect(*button))));
        for (const QWidget *text : showing) {
            fault(seen, !globalRect(*text).intersects(globalRect(*button)),
                  QStringLiteral("%1 covers the text").arg(button->text()));
        }
    }

    QWidget *target = box.focusWidget();
    if (key == Key::ReturnInText) {
        QTextEdit *view = box.findChild<QTextEdit *>();
        fault(seen, view && view->isVisible(), QStringLiteral("no text view to put the focus in"));
        if (view) {
            view->setFocus(Qt::TabFocusReason);
            target = view;
        }
    }
    if (!target)
        target = &box;
    QObject::connect(&box, &QMessageBox::buttonClicked, &box,
                     [&seen, &box](QAbstractButton *button) { seen.closedBy = box.standardButton(button); });
    QTest::keyClick(target, key == Key::Escape ? Qt::Key_Escape : Qt::Key_Return);
    seen.closed = !box.isVisible();
    if (!seen.closed)
        box.reject();
}

} // namespace

Q_DECLARE_METATYPE(Box)
Q_DECLARE_METATYPE(Key)

class TestBoxFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    TfSprings *m_window = nullptr;
};

void TestBoxFit::init()
{
    m_window = new TfSprings;
    // With two screens, the window is on the second, smaller one, whose
    // free area the boxes must fit, not the first one's.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() > 1)
        m_window->move(screens.last()->availableGeometry().topLeft());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(m_window->screen(), screens.last());
}

void TestBoxFit::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestBoxFit::fitsTheScreen_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<Box>("box");
    QTest::addColumn<Key>("key");

    for (const Text &text : Pasted) {
        // The error box as Calculate shows it for the typed text, or for
        // an error whose message quotes the text.
        const Box error = text.typed ? Box::Calculate : Box::DefaultError;
        const QByteArray name = QByteArray(text.name) + (text.typed ? ", Calculate's error box" : ", error box");
        QTest::newRow(name + ", Return") << text.text << error << Key::Return;
        QTest::newRow(name + ", Escape") << text.text << error << Key::Escape;
        QTest::newRow(name + ", Return in the text") << text.text << error << Key::ReturnInText;
        QTest::newRow(QByteArray(text.name) + ", message box, Return") << text.text << Box::Message << Key::Return;
        QTest::newRow(QByteArray(text.name) + ", message box, Escape") << text.text << Box::Message << Key::Escape;
    }
}

void TestBoxFit::fitsTheScreen()
{
    QFETCH(QString, pasted);
    QFETCH(Box, box);
    QFETCH(Key, key);

    Seen seen;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible() || !QTest::qWaitForWindowExposed(shown))
            return;
        timer.stop();
        inspect(seen, *shown, key);
    });
    timer.start(5);

    QString expected;
    if (box != Box::Message) {
        const QString message = u'"' + pasted + QStringLiteral("\" is an invalid float");
        if (box == Box::Calculate) {
            m_window->edBlocMass->setText(pasted);
            QCOMPARE(m_window->edBlocMass->text(), pasted);
            m_window->btCalc->click();
        } else {
            ShowDefaultErrorBox(message);
        }
        expected = defaultErrorText(message);
        QCOMPARE(seen.title, applicationCaption());
        QCOMPARE(seen.buttons, QMessageBox::Ok | QMessageBox::Abort);
    } else {
        expected = pasted;
        ShowMessage(m_window, QMessageBox::Critical, QStringLiteral("Invalid parameters"), pasted);
        QCOMPARE(seen.title, QStringLiteral("Invalid parameters"));
        QCOMPARE(seen.buttons, QMessageBox::Ok);
    }
    QCOMPARE(seen.parent, m_window);
    QCOMPARE(seen.text, expected);
    QVERIFY2(seen.faults.isEmpty(), qPrintable(seen.faults.join(QStringLiteral("; "))));
    QCOMPARE(seen.defaultButton, QMessageBox::Ok);
    QVERIFY2(seen.closed, "the key did not close the box");
    QCOMPARE(seen.closedBy, QMessageBox::Ok);
}

QTEST_MAIN(TestBoxFit)
#include "tst_boxfit.moc"
