// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's one window. TfSprings holds every control, the parameters
// the user entered, the sampled curve and the graph's state; its handlers
// run the commands:
//  - Calculate reads the parameters (ReadParameters) and runs the spring
//    model (SpringCalculation), which shows period, time constant and the
//    stretch at the chosen time;
//  - Draw reads the parameters in graph mode, runs the model over the graph
//    interval and plots the samples (DrawCurve) over the curves already there;
//  - Clear redraws the empty axes (DrawAxes) and starts a new series;
//  - the graph's context menu (GraphExport) copies the picture, or the
//    numbers of the curves drawn since Clear (CurveTable), to the clipboard,
//    saves them as a PNG or a CSV file, and offers Clear to the keyboard; in
//    a browser it also copies the comparison as a link (ComparisonLink),
//    the page's address with the curves and the field texts in its fragment;
//  - a comparison link (the page opened at such an address, or its fragment
//    changed) is drawn again curve by curve, by the path of Draw;
//  - the menu ends the program, opens the help document, shows About;
//  - screen readers read each edit by its caption and unit, and the graph
//    by a description of its curves (GraphDescription), kept current by
//    Draw and Clear.
// The plain routines reach the window through the global fSprings.

#include "ComparisonLink.h"
#include "CurveTable.h"
#include "NumberText.h"
#include "SpringModel.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ImageWidget;
class QAction;
class QLabel;
class QLineEdit;
class QMargins;
class QMenu;
class QMenuBar;
class QPushButton;

class TfSprings : public QMainWindow
{
    Q_OBJECT

public:
    /** Builds the window from its stored layout and scales it to the screen's density. */
    explicit TfSprings(QWidget *parent = nullptr);
    ~TfSprings() override;

    // Controls, made by the stored layout and found by their names.
    QMenuBar *mMenu = nullptr;
    QMenu *mFile = nullptr;
    QAction *mFileExit = nullptr;
    QMenu *mHelp = nullptr;
    QAction *mHelpHelp = nullptr;
    QAction *mHelpAbout = nullptr;
    QLabel *StaticText1 = nullptr;
    ImageWidget *imDraw = nullptr;
    QLineEdit *edSpringStretch0 = nullptr;
    QLineEdit *edBlocMass = nullptr;
    QLineEdit *edSpringConstant = nullptr;
    QLineEdit *edSpringStretch = nullptr;
    QLineEdit *edTimeConstant = nullptr;
    QLineEdit *edPeriod = nullptr;
    QLineEdit *edCalcTime = nullptr;
    QLineEdit *edGraphTimeStart = nullptr;
    QLineEdit *edGraphTimeEnd = nullptr;
    QPushButton *btCalc = nullptr;
    QPushButton *btDraw = nullptr;
    QPushButton *btClear = nullptr;
    QMenu *mGraph = nullptr; // the graph's context menu, made when first opened
    QAction *mGraphCopy = nullptr;
    QAction *mGraphCopyData = nullptr;
    QAction *mGraphSaveGraph = nullptr;
    QAction *mGraphSaveData = nullptr; // enabled exactly when mGraphCopyData is
    QAction *mGraphClear = nullptr;    // does what btClear does
    QAction *mGraphCopyLink = nullptr; // in a browser only

    // State of the running program.
    std::int32_t CurveIndex = 0; // colour of the last curve drawn; -1: none since start or Clear
    double BlocMass = 0.0;       // kg
    double SpringConstant = 0.0; // N/m
    double SpringStretch0 = 0.0; // m
    double CalcTime = 0.0;       // s
    double GraphTimeStart = 0.0; // s
    double GraphTimeEnd = 0.0;   // s
    double StretchMax = 0.0;     // m: largest absolute stretch of the first curve of the series
    TArray TimeValues;           // s
    TArray StretchValues;        // m

    // Every curve drawn since start or the last Clear, for Copy data.
    std::vector<CurveRecord> DrawnCurves;

    /** The separators of the user's regional settings, as the number texts use them. */
    const NumberFormat &numberFormat() const { return m_numberFormat; }

    /**
     * The link that hands on the comparison on screen: @p pageAddress without
     * its fragment, then the curves drawn since Clear and the texts of the six
     * input edits as its fragment.
     */
    QString comparisonLink(const QString &pageAddress) const;

    /**
     * Draws the comparison a link's @p fragment holds: a new series (as
     * Clear), then each curve by the path of Draw with its numbers typed into
     * the edits, each after any box the one before showed is closed; then the
     * field texts as the link gives them. An empty fragment does nothing; one
     * that holds no comparison shows a box that says why, and nothing changes.
     */
    void openComparison(const QString &fragment);

public Q_SLOTS:
    void FormCreate();
    void mFileExitClick();
    void mHelpHelpClick();
    void mHelpAboutClick();
    void btCalcClick();
    void btDrawClick();
    void btClearClick();
    void edBlocMassChange();
    void edSpringConstantChange();
    void edSpringStretch0Change();
    void edCalcTimeChange();
    /** Opens the graph's context menu at @p pos, in the graph's coordinates. */
    void imDrawContextPopup(const QPoint &pos);
    void mGraphCopyClick();
    void mGraphCopyDataClick();
    void mGraphCopyLinkClick();
    void mGraphSaveGraphClick();
    void mGraphSaveDataClick();

protected:
    bool event(QEvent *event) override;

private:
    void bindControls();
    void connectHandlers();
    void emptyResults();
    /** Gives the graph the description a screen reader reads: the curves drawn since start or Clear. */
    void describeGraph();
    /** Reads the parameters of the mode and, when they pass, runs the model on them. */
    bool readAndCalculate(bool CalcMode);
    void fitGraphToImage();
    /** In a browser: pads the window to whole device pixels and tells the page its size. */
    void fitToDevicePixels();
    /** In a browser, after a zoom: the layout again, on the new device pixels, with the graph drawn anew. */
    void followDevicePixelRatio();
    /** Makes the graph's picture anew at the image's size and draws the curves of the series again. */
    void redrawGraph();
    /** Fits the shown window to its screen again with the frame the window manager drew around it. */
    void fitFramed(const QMargins &frame);
    void makeGraphBitmap();
    void readRegionalSettings();
    void selectMenuBar();
    /** The next steps of the comparison being opened, up to the first box that is to be closed first. */
    void goOnWithComparison();

    NumberFormat m_numberFormat;
    double m_density = 0.0; // the density the window is laid out at
    QPoint m_framePos;      // where the frame's top-left corner was meant to be before fitting
    double m_ratio = 1.0;   // the device pixel ratio the window was last laid out for
    QString m_saveFolder;   // the folder of the last file saved in this run, where the next dialog starts

    // The comparison being opened from a link, and how far it is drawn.
    struct LinkDrawing
    {
        Comparison comparison;
        bool cleared = false;
        std::size_t next = 0; // the next curve to draw
    };
    std::optional<LinkDrawing> m_link;
    QPointer<QWidget> m_linkWaitingFor;      // the box the comparison waits on
    std::optional<std::size_t> m_linkColour; // the colour the next Draw gives its curve
};

/** The program's main window, set as soon as its construction starts. */
extern TfSprings *fSprings;
