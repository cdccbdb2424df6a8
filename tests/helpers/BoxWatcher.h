// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Modal boxes block in exec(), so a test cannot look at them after the click
// that opened them. A BoxWatcher, armed before the click, polls for the active
// modal box, writes down what it shows and closes it the way the user would.

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <utility>

struct BoxRecord
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0; // all buttons, so one that is no standard button shows too
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    QString focusBehind; // objectName of the focus widget of the window under the box
};

class BoxWatcher : public QObject
{
public:
    /** How a box is closed: by one of its buttons, or by the Escape key. */
    enum class Close { Button, EscapeKey };

    explicit BoxWatcher(QMessageBox::StandardButton press = QMessageBox::Ok, Close how = Close::Button)
        : m_press(press),
          m_how(how)
    {
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::poll);
        m_timer.start(5);
    }

    /** Every box seen so far, in order. */
    const QList<BoxRecord> &boxes() const { return m_boxes; }

    /** The boxes seen since the last call, in order. */
    QList<BoxRecord> take() { return std::exchange(m_boxes, {}); }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_lastBox)
            return;
        // A box may be caught before it has finished showing; its buttons are
        // laid out and its default chosen only once it is visible.
        if (!box->isVisible())
            return;
        m_lastBox = box;

        BoxRecord record;
        record.title = box->windowTitle();
        record.text = box->text();
        record.icon = box->icon();
        record.buttons = box->standardButtons();
        record.buttonCount = box->buttons().size();
        record.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        record.escapeButton = box->escapeButton() ? box->standardButton(box->escapeButton()) : QMessageBox::NoButton;
        if (const QWidget *behind = box->parentWidget(); behind && behind->window()->focusWidget())
            record.focusBehind = behind->window()->focusWidget()->objectName();
        m_boxes.append(record);

        if (m_how == Close::EscapeKey) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (QAbstractButton *button = box->button(m_press)) {
            button->click();
        } else {
            // Not a button the box has: close it anyway so the test goes on,
            // and the record tells what it offered.
            box->reject();
        }
    }

    QTimer m_timer;
    QMessageBox::StandardButton m_press;
    Close m_how;
    QPointer<QMessageBox> m_lastBox;
    QList<BoxRecord> m_boxes;
};
Q_DECLARE_METATYPE(BoxWatcher::Close)
