// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window for the window benchmarks: its start-up to the first
// frame, and its peak memory after ten curves.

#include "FirstFrame.h"

#include "Springs.h"

#include <QLineEdit>

int main(int argc, char *argv[])
{
    // As the program's own main does: the window scales itself.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    return WindowProgramMain(
        argc, argv, [] { return new TfSprings; },
        [](QWidget &widget) {
            auto &window = static_cast<TfSprings &>(widget);
            window.edBlocMass->setText(QStringLiteral("1"));
            window.edSpringConstant->setText(QStringLiteral("1"));
            window.edSpringStretch0->setText(QStringLiteral("0.1"));
            for (int i = 0; i < 10; ++i)
                window.btDrawClick();
            // Ten curves of one series: round the six colours and on to the fourth.
            return window.CurveIndex == 3;
        });
}
