// SPDX-License-Identifier: GPL-3.0-or-later
#include "ErrorBox.h"

#include "MessageBox.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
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
    MessageBox box(QMessageBox::Critical, applicationTitle(), DefaultErrorText(message),
                   QMessageBox::Ok | QMessageBox::Abort, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    if (box.exec() == QMessageBox::Abort) {
        // Ends the program on the spot: nothing more runs, no further box.
        std::fflush(nullptr);
        std::_Exit(EXIT_SUCCESS);
    }
}
