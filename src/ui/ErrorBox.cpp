// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBox.h"

#include "MessageBox.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdlib>

namespace {

// The program never sets a title of its own.
QString applicationTitle()
{
    // Qt's application name keeps the extension on some platforms and drops
    // every one on others; the title drops the last one only, everywhere.
    QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        program = QCoreApplication::arguments().value(0);
    return QFileInfo(program).completeBaseName();
}

} // namespace

QString DefaultErrorText(const QString &message)
{
    QString text = message;
    if (!text.endsWith(u'.'))
        text += u'.';
    return text + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.");
}

void ShowDefaultErrorBox(const QString &message)
{
    auto *box = new MessageBox(QMessageBox::Critical, applicationTitle(), DefaultErrorText(message),
                               QMessageBox::Ok | QMessageBox::Abort, QApplication::activeWindow());
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    ShowModal(box, [](QMessageBox::StandardButton pressed) {
        if (pressed == QMessageBox::Abort)
            EndProgram(EXIT_SUCCESS);
    });
}
