// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Errors.h"

#include <QString>

#include <exception>

/**
 * Shows the box for an error that no command handled: the message, then
 * the choice to go on (OK, the default, also Escape) or to end the program
 * at once (Abort, exit code 0). Its caption is the application's title, the
 * executable's file name without its folder and its last extension.
 */
void ShowDefaultErrorBox(const QString &message);

/** The text of that box for an error @p message. */
QString DefaultErrorText(const QString &message);

/**
 * Runs one command. An error it raises ends the command and is shown in the
 * default error box; it never travels on into Qt's event dispatch.
 */
template<typename Command>
void RunCommand(Command &&command)
{
    try {
        command();
    } catch (const Exception &error) {
        ShowDefaultErrorBox(QString::fromStdString(error.message()));
    } catch (const std::exception &error) {
        ShowDefaultErrorBox(QString::fromUtf8(error.what()));
    }
}
