// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's modal boxes. The window's boxes and the graph's share this
// one, so it sits below both.

#include <QMessageBox>

#include <functional>

class QLabel;
class QTextEdit;

/**
 * A message box that shows each line of its text as one line, at every
 * density, and shows the text as it is, never as markup. A text too wide or
 * too tall for the screen is shown in a read-only view that breaks lines
 * anywhere and scrolls, so that the box with its frame and its buttons stays
 * on the screen.
 */
class MessageBox final : public QMessageBox
{
public:
    MessageBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons, QWidget *parent);

    bool event(QEvent *event) override;

private:
    void fitToScreen();
    bool fitsInLabel(QLabel &label, QSize room);
    void showInView(QLabel &label, QSize room);
    QMargins expectedFrame() const;
    void placeOverWindow();

#if QT_CONFIG(textedit)
    QTextEdit *m_view = nullptr; // made only for a text that the label cannot show whole
#endif
};

/**
 * Shows @p box modally and calls @p closed with the button that closed it. On
 * the desktop it waits until then; in a browser, which has no nested event
 * loop, it returns at once and the box stays modal until closed.
 */
void ShowModal(MessageBox *box, std::function<void(QMessageBox::StandardButton)> closed = {});

/** Shows a modal box with @p caption, @p text, @p icon and one OK button (see ShowModal). */
void ShowMessage(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text);

/** Ends the program at once with @p status: nothing more runs, no further box. */
[[noreturn]] void EndProgram(int status);
