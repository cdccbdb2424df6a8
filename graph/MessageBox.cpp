// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QScreen>

#include <algorithm>

MessageBox::MessageBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons, QWidget *parent)
    : QMessageBox(icon, caption, text, buttons, parent)
{
    // What the user typed is quoted in some texts; "<b>" must stay "<b>".
    setTextFormat(Qt::PlainText);
}

// A message box wraps lines longer than a width of its own each time it lays
// itself out: when shown, when its contents ask for a new layout and when its
// font or style changes; each time the lines are joined up again.
bool MessageBox::event(QEvent *event)
{
    const bool handled = QMessageBox::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        if (isVisible())
            keepLinesWhole();
        break;
    default:
        break;
    }
    return handled;
}

void MessageBox::keepLinesWhole()
{
    QLabel *textLabel = nullptr;
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->text() == text())
            textLabel = label;
    }
    if (!textLabel || !textLabel->wordWrap())
        return;
    textLabel->setWordWrap(false);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    const QScreen *shownOn = screen();
    if (shownOn && needed.width() > shownOn->availableGeometry().width()) {
        // A line wider than the screen could not be read whole anyway; such a
        // text (hundreds of characters typed into one edit) is wrapped.
        textLabel->setWordWrap(true);
        return;
    }
    setFixedSize(std::max(width(), needed.width()), needed.height());
    placeOverWindow();
    // The label's change asked for one more layout, which would wrap the
    // lines again; this one is already done.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
}

// Grown, the box is centred over the window again, as it was placed at its
// first size, and kept on the screen.
void MessageBox::placeOverWindow()
{
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    if (!over)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(over->geometry().center());
    if (const QScreen *screen = over->screen()) {
        const QRect area = screen->availableGeometry();
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    move(frame.topLeft());
}

void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    MessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}
