// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_WASM
#include <emscripten.h>
#endif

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
        // The default button takes the focus, so that Enter presses it; Qt's
        // browser platform would give it to the last button (Abort).
        if (QPushButton *button = defaultButton())
            button->setFocus(Qt::ActiveWindowFocusReason);
        [[fallthrough]];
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

void ShowModal(MessageBox *box, std::function<void(QMessageBox::StandardButton)> closed)
{
#ifdef Q_OS_WASM
    // exec() would need the whole program built for stack switching
    // (Asyncify), larger and slower to start; open() is modal as well.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, closed] {
        if (closed)
            closed(box->standardButton(box->clickedButton()));
    });
    box->open();
#else
    const std::unique_ptr<MessageBox> owned(box);
    box->exec();
    if (closed)
        closed(box->standardButton(box->clickedButton()));
#endif
}

void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    auto *box = new MessageBox(icon, caption, text, QMessageBox::Ok, parent);
    box->setDefaultButton(QMessageBox::Ok);
    ShowModal(box);
}

void EndProgram(int status)
{
    std::fflush(nullptr);
#ifdef Q_OS_WASM
    // The page's loader hears of the end and says that the program ended.
    emscripten_force_exit(status);
#endif
    std::_Exit(status);
}
