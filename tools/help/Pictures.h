// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the help document shows of the program, made by the program's own
// code: graphs drawn by the graph routines, the window as it looks after a
// calculation, and results computed by the spring model.

#include "Faces.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRgb>
#include <QString>

/** One set of parameters, with the texts the model shows for it. */
struct SpringCase
{
    double mass = 0.0;           // kg
    double springConstant = 0.0; // N/m
    double stretch0 = 0.0;       // m
    double time = 0.0;           // s, the calculation time
    QString period;              // s
    QString timeConstant;        // s
    QString stretch;             // m, at the calculation time
};

/** Fills in the three result texts of @p spring as Calculate shows them, with "." as decimal separator. */
SpringCase Calculated(SpringCase spring);

/** The graph at its stored size, as the window shows it at start and after Clear. */
QImage EmptyGraphPicture();

/** A curve drawn onto a graph: its parameters and the colour it got. */
struct DrawnCurve
{
    SpringCase spring;
    QRgb colour = 0;
};

/**
 * The graph after drawing @p curves one after another over [@p start,
 * @p end]; @p drawn receives each curve with the colour it got.
 */
QImage CurvesGraphPicture(const QList<SpringCase> &curves, double start, double end, QList<DrawnCurve> &drawn);

/**
 * The main window after Calculate and Draw with @p spring over [@p start,
 * @p end]; @p texts receives the texts it shows, each in its font.
 */
QImage WindowPicture(const SpringCase &spring, double start, double end, QList<SetText> &texts);

/**
 * Part of the graph after Draw with @p spring over [@p start, @p end], with
 * the graph's context menu open where a right-click at @p at (in the
 * graph's coordinates) opens it; @p texts receives the menu's texts, each
 * in its font.
 */
QImage ContextMenuPicture(const SpringCase &spring, double start, double end, QPoint at, QList<SetText> &texts);
