// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graph's way out of the window: its context menu, with Copy graph
// (the picture) and Copy data (the numbers of the curves drawn since the
// last Clear), the same commands on shortcuts that work anywhere in the
// window, the keyboard's menu key and Shift+F10 and, on a touch screen, a long
// press on the graph to open the menu.
// The copies go to the clipboard. Save graph… and Save data… write the same
// picture as a PNG file and the same table as a CSV file, where the user
// chooses in the system's save dialog (in a browser: as a download); the
// program writes no file otherwise. The menu also offers Clear, which the
// window's tab order leaves out, so that the keyboard reaches it too.

#include <QStandardPaths>
#include <QtGlobal>

#include <functional>

class QAction;
class QByteArray;
class QImage;
class QMenu;
class QPoint;
class QString;
class QWidget;

/**
 * The clipboard format of the PNG that Copy graph offers besides the image
 * itself: Windows programs look for it under the registered format "PNG",
 * others under its MIME type. Qt registers a Windows format of each name it
 * is given.
 */
#ifdef Q_OS_WIN
inline constexpr const char *PngClipboardFormat = "PNG";
#else
inline constexpr const char *PngClipboardFormat = "image/png";
#endif

/** Caption of the context menu's items, as the menu shows them. */
inline constexpr const char *CopyGraphText = "Copy graph";
inline constexpr const char *CopyDataText = "Copy data";
inline constexpr const char *CopyLinkText = "Copy link";
inline constexpr const char *ClearGraphText = "Clear";
inline constexpr const char *SaveGraphText = "Save graph\u2026";
inline constexpr const char *SaveDataText = "Save data\u2026";

/** What a box says, above the browser's reason, when the browser refuses Copy graph. */
inline constexpr const char *CopyRefusedText = "The browser did not let the graph be copied to the clipboard.";

/** The commands of the graph's context menu, owned by the window. */
struct GraphCommands
{
    QAction *copy = nullptr;      // mGraphCopy
    QAction *copyData = nullptr;  // mGraphCopyData
    QAction *saveGraph = nullptr; // mGraphSaveGraph
    QAction *saveData = nullptr;  // mGraphSaveData, enabled exactly when copyData is
    QAction *clear = nullptr;     // mGraphClear
    QAction *copyLink = nullptr;  // mGraphCopyLink, in a browser only: a page has an address to pass on
};

/** What one of the Save commands writes, and where its dialog starts. */
struct SaveTarget
{
    const char *caption;                     // the command's name without its dots: the dialog's and a box's caption
    const char *suggestedName;               // the name the dialog offers
    const char *filter;                      // the dialog's one filter
    const char *suffix;                      // added to a name typed without one
    const char *mimeType;                    // of a browser's download
    QStandardPaths::StandardLocation folder; // where the first dialog of the run starts
};

inline constexpr SaveTarget GraphFile = {"Save graph", "Quivella graph.png", "PNG image (*.png)",
                                         "png",        "image/png",          QStandardPaths::PicturesLocation};
inline constexpr SaveTarget DataFile = {"Save data", "Quivella data.csv", "CSV table (*.csv)",
                                        "csv",       "text/csv",          QStandardPaths::DocumentsLocation};

/**
 * What a box says when a file could not be saved, above the system's
 * reason; %1: the file's path.
 */
inline constexpr const char *SaveFailedText = "Quivella could not save the file \u201c%1\u201d.";

/**
 * What the box asks before a file that the suffix added to the typed name
 * makes is replaced, as the dialog asks of the name it was given; %1: the
 * file's name.
 */
inline constexpr const char *ReplaceQuestionText = "%1 already exists.\nDo you want to replace it?";

/**
 * Gives @p window the commands of the graph's context menu, mGraphCopy
 * (Ctrl+Shift+C), mGraphCopyData (Ctrl+Shift+D, disabled until a curve
 * is drawn), mGraphSaveGraph and mGraphSaveData (no shortcuts; the latter
 * follows mGraphCopyData's state) and mGraphClear (no shortcut, as the
 * Clear button has none), in a browser also mGraphCopyLink (no shortcut),
 * for the window to bind to its handlers, and the ways to open
 * the menu: a right-click or a long press on @p graph, the menu key and
 * Shift+F10. Each
 * calls @p openMenu with the point of @p graph where the menu opens.
 */
GraphCommands AddGraphCommands(QWidget &window, QWidget &graph, const std::function<void(const QPoint &)> &openMenu);

/**
 * Opens the graph's context menu mGraph, held in @p menu, at @p globalPos
 * unless it is open; makes it, a child of @p window with @p commands, the
 * first time.
 */
void ShowGraphMenu(QMenu *&menu, QWidget &window, const GraphCommands &commands, const QPoint &globalPos);

/**
 * Puts @p picture on the clipboard as an image: PNG, and the platform's own
 * bitmap format; in a browser, as one PNG. A browser may refuse it (a
 * permission, a page in a frame not allowed to write to the clipboard): then
 * @p refused is called, later, with the browser's reason.
 */
void CopyPictureToClipboard(const QImage &picture, std::function<void(const QString &)> refused = {});

/** Puts @p text on the clipboard as plain text. */
void CopyTextToClipboard(const QString &text);

/** @p picture as a PNG file's bytes, as Copy graph and Save graph give it. */
QByteArray PngBytes(const QImage &picture);

/**
 * The folder the first dialog of the run for @p location starts in: that
 * standard folder, or the home folder where it does not exist.
 */
QString StartFolder(QStandardPaths::StandardLocation location);

/**
 * Saves @p bytes as @p target says. On the desktop asks for the file in the
 * system's save dialog, modal to @p window, starting in @p lastFolder (or,
 * while that is empty, in StartFolder), with the suggested name; adds the
 * suffix to a name typed without one; writes the file whole or not at all,
 * and shows a box with the system's reason when that fails. A file saved
 * sets @p lastFolder to its folder; Cancel writes nothing. In a browser
 * offers @p bytes as a download under the suggested name.
 */
void SaveToFile(QWidget &window, const SaveTarget &target, const QByteArray &bytes, QString &lastFolder);
