// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pictures.h"

#include "Graph.h"
#include "ImageWidget.h"
#include "Springs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <string>

namespace {

// Runs the program's own model, drawing routines and window to produce the images and result texts
// that the help document shows. Two paths lead to a picture: a bare graph widget that gets its
// curves straight from the calculation and drawing calls, or a whole window that is filled in and
// clicked like a user would, then grabbed. The window paths also collect each text with its font,
// in the form that FaceProblems() takes. Each function builds its own widgets, so no state passes
// from one picture to the next.
constexpr int GraphWidth = 1080;
constexpr int GraphHeight = 680;

// Keeps a reference, so the SpringCase must outlive this object; each result text goes straight
// into it.
class ResultTexts final : public ResultDisplay
{
public:
    explicit ResultTexts(SpringCase &spring)
        : m_spring(spring)
    {
    }

    void showPeriod(const std::string &text) override { m_spring.period = QString::fromStdString(text); }
    void showTimeConstant(const std::string &text) override { m_spring.timeConstant = QString::fromStdString(text); }
    void showSpringStretch(const std::string &text) override { m_spring.stretch = QString::fromStdString(text); }

private:
    SpringCase &m_spring;
};

void prepareGraph(ImageWidget &graph)
{
    // The size comes first because the picture is made at the size the widget has then.
    graph.resize(GraphWidth, GraphHeight);
    NewGraphPicture(graph);
}

QString numberText(double value, QChar decimalSeparator)
{
    // QString::number writes a point in any locale, so 0.25 becomes "0,25" for a window that reads
    // decimal commas.
    return QString::number(value, 'g', 15).replace(u'.', decimalSeparator);
}

// The window after Calculate and Draw with the spring's parameters, shown.
void showCalculated(TfSprings &window, const SpringCase &spring, double start, double end)
{
    const QChar separator = QChar::fromLatin1(window.numberFormat().decimalSeparator);
    window.edBlocMass->setText(numberText(spring.mass, separator));
    window.edSpringConstant->setText(numberText(spring.springConstant, separator));
    window.edSpringStretch0->setText(numberText(spring.stretch0, separator));
    window.edCalcTime->setText(numberText(spring.time, separator));
    window.edGraphTimeStart->setText(numberText(start, separator));
    window.edGraphTimeEnd->setText(numberText(end, separator));
    // Calculate comes after the edits are filled: a change to the mass, constant, stretch or time
    // empties the results.
    window.btCalcClick();
    window.btDrawClick();
    window.show();
    QApplication::processEvents();
}

} // namespace

SpringCase Calculated(SpringCase spring)
{
    TArray times;
    TArray stretches;
    ResultTexts texts(spring);
    // The argument is a copy, and the texts land in it while the caller's case stays as it was.
    SpringCalculation(spring.mass, spring.springConstant, spring.stretch0, spring.time, 0.0, 0.0, true, times,
                      stretches, texts, '.');
    return spring;
}

QImage EmptyGraphPicture()
{
    ImageWidget graph;
    prepareGraph(graph);
    return graph.picture();
}

QImage CurvesGraphPicture(const QList<SpringCase> &curves, double start, double end, QList<DrawnCurve> &drawn)
{
    ImageWidget graph;
    prepareGraph(graph);
    // Both values live across the loop, as they do in the window between clicks on Draw; -1 means
    // no curve yet.
    std::int32_t curveIndex = -1;
    double stretchMax = 0.0;
    for (const SpringCase &spring : curves) {
        SpringCase shown = spring;
        ResultTexts texts(shown);
        TArray times;
        TArray stretches;
        SpringCalculation(spring.mass, spring.springConstant, spring.stretch0, 0.0, start, end, false, times, stretches,
                          texts, '.');
        DrawCurve(graph, start, end, curveIndex, stretchMax, times, stretches);
        drawn.append({shown, CurveColours.at(static_cast<std::size_t>(curveIndex))});
    }
    return graph.picture();
}

QImage WindowPicture(const SpringCase &spring, double start, double end, QList<SetText> &texts)
{
    TfSprings window;
    showCalculated(window, spring, start, end);
    // No blinking text cursor in the picture.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    for (const QLabel *label : window.findChildren<QLabel *>())
        texts.append({label->font(), label->text()});
    for (const QLineEdit *edit : window.findChildren<QLineEdit *>())
        texts.append({edit->font(), edit->text()});
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        texts.append({button->font(), button->text()});
    // A menu's title is drawn by the menu bar, so it is paired with the bar's font, not the
    // menu's.
    for (const QMenuBar *menuBar : window.findChildren<QMenuBar *>()) {
        for (const QMenu *menu : menuBar->findChildren<QMenu *>())
            texts.append({menuBar->font(), menu->title()});
    }
    return window.grab().toImage();
}

QImage ContextMenuPicture(const SpringCase &spring, double start, double end, QPoint at, QList<SetText> &texts)
{
    TfSprings window;
    showCalculated(window, spring, start, end);
    window.imDrawContextPopup(at);
    QApplication::processEvents();
    for (const QAction *action : window.mGraph->actions())
        texts.append({window.mGraph->font(), action->text()});
    // The menu is a window of its own; it is drawn over the graph where it opened.
    QImage picture = window.imDraw->grab().toImage();
    const QImage menu = window.mGraph->grab().toImage();
    window.mGraph->close();
    QPainter painter(&picture);
    // The menu's position is in screen coordinates and is turned back into the graph's before
    // drawing.
    painter.drawImage(window.imDraw->mapFromGlobal(window.mGraph->pos()), menu);
    painter.end();
    // The menu, the curve around it and the stretch axis, not the whole graph.
    const QRect around(QPoint(40, at.y() - 100), QSize(at.x() - 40 + menu.width() + 60, menu.height() + 170));
    // With the click at (300, 250) and a 120 by 80 menu, the cut starts at (40, 150) and measures
    // 440 by 250. The intersection trims it at the picture's edges, beyond which copy() would add
    // blank pixels.
    return picture.copy(around.intersected(picture.rect()));
}
