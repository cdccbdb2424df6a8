// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#if QT_CONFIG(textedit)
#include <QTextEdit>
#endif
#include <QTextOption>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_WASM
#include <emscripten.h>
#endif

namespace {

#if QT_CONFIG(textedit)
int roundedUp(qreal pixels) { return static_cast<int>(std::ceil(pixels)); }

// A view of the text as the box's label shows it: plain text in the label's
// font and colours on the box's background, lines broken at any character
// where they are wider than the view.
QTextEdit *makeTextView(const QString &text, const QLabel &label)
{
    auto *view = new QTextEdit;
    view->setObjectName(QStringLiteral("textView"));
    view->setReadOnly(true);
    view->setAcceptRichText(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setFont(label.font());
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = view->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setBrush(group, QPalette::Base, colours.brush(group, QPalette::Window));
        colours.setBrush(group, QPalette::Text, colours.brush(group, QPalette::WindowText));
    }
    view->setPalette(colours);
    // The text starts where the label's would, at the view's edge.
    view->document()->setDocumentMargin(0);
    view->setPlainText(text);
    return view;
}
#endif

} // namespace

MessageBox::MessageBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons, QWidget *parent)
    : QMessageBox(icon, caption, text, buttons, parent)
{
    // What the user typed is quoted in some texts; "<b>" must stay "<b>".
    setTextFormat(Qt::PlainText);
}

// A message box wraps lines longer than a width of its own each time it lays
// itself out: when shown, when its contents ask for a new layout and when its
// font or style changes; each time the box is fitted to the screen again.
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
            fitToScreen();
        break;
    default:
        break;
    }
    return handled;
}

void MessageBox::fitToScreen()
{
    QLabel *textLabel = nullptr;
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->text() == text())
            textLabel = label;
    }
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen *shownOn = over ? over->screen() : screen();
    if (!textLabel || !shownOn)
        return;
    const QSize room = shownOn->availableGeometry().size().shrunkBy(expectedFrame());
    // Once in the view, the text stays there.
#if QT_CONFIG(textedit)
    const bool inView = m_view && !m_view->isHidden();
#else
    const bool inView = false;
#endif
    if (inView) {
        showInView(*textLabel, room);
    } else if (!fitsInLabel(*textLabel, room)) {
        showInView(*textLabel, room);
    } else {
        return;
    }
    placeOverWindow();
    // Showing the view asked for one more layout, which would size the box
    // for the label again; this one is already done.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
}

// Each line of the text on one line of the label, if the box then fits the
// screen; the box is sized for it.
bool MessageBox::fitsInLabel(QLabel &label, QSize room)
{
    // Lines short enough that the box did not wrap them: the box's own size.
    if (!label.wordWrap())
        return width() <= room.width() && height() <= room.height();
    label.setWordWrap(false);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    if (needed.width() > room.width() || needed.height() > room.height())
        return false;
    setFixedSize(std::min(std::max(width(), needed.width()), room.width()), needed.height());
    placeOverWindow();
    // The label's change asked for one more layout, which would wrap the
    // lines again; this one is already done.
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    return true;
}

// The text in a view in the label's place, as wide as its widest line and as
// tall as its lines where the screen has room, else broken and scrolled.
void MessageBox::showInView(QLabel &label, QSize room)
{
#if !QT_CONFIG(textedit)
    // A Qt built without text views keeps a text too large for the screen
    // in the label.
    Q_UNUSED(label);
    Q_UNUSED(room);
#else
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid)
        return;
    if (!m_view)
        m_view = makeTextView(text(), label);
    if (grid->indexOf(m_view) < 0) {
        int row = 0;
        int column = 0;
        int rows = 1;
        int columns = 1;
        grid->getItemPosition(grid->indexOf(&label), &row, &column, &rows, &columns);
        grid->addWidget(m_view, row, column, rows, columns);
    }
    label.hide();
    m_view->show();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    // What the box needs besides the view: icon, buttons, margins.
    m_view->setFixedSize(room);
    grid->activate();
    const QSize besides = grid->totalMinimumSize() - room;
    const QSize most = (room - besides).expandedTo(QSize(1, 1));

    // The lines laid out as the view lays them out, at a trial width.
    QTextDocument lines;
    lines.setDefaultFont(m_view->document()->defaultFont());
    lines.setDefaultTextOption(m_view->document()->defaultTextOption());
    lines.setDocumentMargin(m_view->document()->documentMargin());
    lines.setPlainText(m_view->toPlainText());
    lines.setTextWidth(-1);
    // One pixel more for the text cursor, which the view keeps room for.
    const int unbroken = roundedUp(lines.idealWidth()) + 1;
    int width = std::min(unbroken, most.width());
    lines.setTextWidth(width);
    int height = roundedUp(lines.size().height());
    const bool scrolls = height > most.height();
    if (scrolls) {
        const int bar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view->verticalScrollBar());
        width = std::min(unbroken + bar, most.width());
        height = most.height();
    }
    m_view->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_view->setFixedSize(width, height);
    grid->activate();

    // As wide as the caption asks, as the box is for a short text.
    const QFontMetrics caption(QApplication::font("QMdiSubWindowTitleBar"));
    const QSize needed = grid->totalMinimumSize().expandedTo(QSize(caption.horizontalAdvance(windowTitle()) + 50, 0));
    setFixedSize(needed.boundedTo(room));
#endif
}

// The window manager frames a box only once it is shown; until then the
// frame of the window beneath it is the best guess. Where the platform says
// the frame lies inside the box (Windows under Wine: 2 pixels at the sides
// and the bottom), the box itself is what must stay on the screen.
QMargins MessageBox::expectedFrame() const
{
    QMargins frame;
    if (const QWindow *own = windowHandle(); own && !own->frameMargins().isNull())
        frame = own->frameMargins();
    else if (const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr; over && over->windowHandle())
        frame = over->windowHandle()->frameMargins();
    return {std::max(frame.left(), 0), std::max(frame.top(), 0), std::max(frame.right(), 0),
            std::max(frame.bottom(), 0)};
}

// Resized, the box is centred over the window again, as it was placed at its
// first size, and kept on the screen with its frame.
void MessageBox::placeOverWindow()
{
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect frame = geometry() + expectedFrame();
    if (over)
        frame.moveCenter(over->geometry().center());
    if (const QScreen *shownOn = over ? over->screen() : screen()) {
        const QRect area = shownOn->availableGeometry();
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
