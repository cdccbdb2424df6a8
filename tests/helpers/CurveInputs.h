// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a user types for one curve, and typing it into the window's edits,
// for the widget tests that draw curves through the Draw button.

#include "Springs.h"

#include <QLineEdit>
#include <QLocale>
#include <QString>

/** The five numbers of one curve, as the user enters them. */
struct CurveInputs
{
    double mass;
    double springConstant;
    double stretch0;
    double start;
    double end;
};

/** @p value as a user types it: shortest form, with @p decimal as the decimal symbol. */
inline QString TypedNumber(double value, char decimal)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest).replace(u'.', QChar::fromLatin1(decimal));
}

/** Types @p inputs into the edits of @p window that Draw reads, with @p decimal as the decimal symbol. */
inline void TypeCurveInputs(TfSprings &window, const CurveInputs &inputs, char decimal)
{
    window.edBlocMass->setText(TypedNumber(inputs.mass, decimal));
    window.edSpringConstant->setText(TypedNumber(inputs.springConstant, decimal));
    window.edSpringStretch0->setText(TypedNumber(inputs.stretch0, decimal));
    window.edGraphTimeStart->setText(TypedNumber(inputs.start, decimal));
    window.edGraphTimeEnd->setText(TypedNumber(inputs.end, decimal));
}
