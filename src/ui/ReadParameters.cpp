// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadParameters.h"

#include "FloatingPoint.h"
#include "MessageBox.h"
#include "NumberText.h"
#include "Springs.h"

#include <QLineEdit>

namespace {

constexpr auto InvalidParametersCaption = "Invalid parameters";

// An empty edit gives its own value; a blank is not empty and goes to the
// conversion, which rejects it.
double readEdit(const QLineEdit &edit, double emptyValue)
{
    const QString text = edit.text();
    if (text.isEmpty())
        return emptyValue;
    return StrToFloat(text.toStdString(), fSprings->numberFormat());
}

} // namespace

void ReadParameters(double &BlocMass, double &SpringConstant, double &SpringStretch0, double &CalcTime,
                    double &GraphTimeStart, double &GraphTimeEnd, bool CalcMode, QString &ErrorMessage)
{
    // A conversion that throws below leaves this empty and skips every check.
    ErrorMessage.clear();

    // An empty mass or spring constant becomes 0, which the checks below refuse, so missing and
    // non-positive values share a message. An empty initial stretch simply means 0 and is not
    // checked.
    BlocMass = readEdit(*fSprings->edBlocMass, 0.0);
    SpringConstant = readEdit(*fSprings->edSpringConstant, 0.0);
    SpringStretch0 = readEdit(*fSprings->edSpringStretch0, 0.0);
    if (CalcMode) {
        // Zero is a valid time, so an empty edit gives -1 instead: a typed 0 passes the check
        // below, an empty edit fails it.
        CalcTime = readEdit(*fSprings->edCalcTime, -1.0);
    } else {
        // CalcTime keeps the caller's value in this mode, as the graph times do in the other.
        GraphTimeStart = readEdit(*fSprings->edGraphTimeStart, -1.0);
        GraphTimeEnd = readEdit(*fSprings->edGraphTimeEnd, -1.0);
    }

    // Set together with the message by the first failing check; null means that all passed.
    QLineEdit *offending = nullptr;
    if (fp::lessEqual(BlocMass, 0.0)) {
        ErrorMessage = QStringLiteral("Bloc mass missing or invalid");
        offending = fSprings->edBlocMass;
    } else if (fp::lessEqual(SpringConstant, 0.0)) {
        ErrorMessage = QStringLiteral("Spring constant missing or invalid");
        offending = fSprings->edSpringConstant;
    } else if (CalcMode) {
        // Nested rather than joined to the condition above, so that calculation mode never goes on
        // to the graph times, which it has not read.
        if (fp::less(CalcTime, 0.0)) {
            ErrorMessage = QStringLiteral("Calculation time missing or invalid");
            offending = fSprings->edCalcTime;
        }
    } else if (fp::less(GraphTimeStart, 0.0)) {
        ErrorMessage = QStringLiteral("Graph start time missing or invalid");
        offending = fSprings->edGraphTimeStart;
    } else if (fp::less(GraphTimeEnd, 0.0)) {
        ErrorMessage = QStringLiteral("Graph end time missing or invalid");
        offending = fSprings->edGraphTimeEnd;
    } else if (fp::lessEqual(GraphTimeEnd, GraphTimeStart)) {
        // Equal times are refused too: start 5 with end 5 stops here.
        ErrorMessage = QStringLiteral("The graph end time must be greater than the graph start time");
        offending = fSprings->edGraphTimeStart;
    }

    if (!offending)
        return;
    // The focus moves first, so the offending edit has it once the box is closed.
    offending->setFocus();
    // The exclamation mark is only for the box; the caller's message stays without it.
    ShowMessage(fSprings, QMessageBox::Critical, QString::fromUtf8(InvalidParametersCaption), ErrorMessage + u'!');
}
