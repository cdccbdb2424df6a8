// SPDX-License-Identifier: GPL-3.0-or-later
// The menu: About shows its box, Help hands the desktop the document of the
// working folder and shows nothing itself, Exit and closing the window end
// the program with exit code 0; F10 and Alt show the menu title they
// select. Also the window icon's images.

#include "BoxWatcher.h"
#include "MainIcon.h"
#include "QuivellaProduct.h"
#include "Springs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>

#ifndef QUIVELLA_CLOSE_HELPER
#error "QUIVELLA_CLOSE_HELPER must name the helper that closes the window"
#endif

namespace {

const QString HelpDocument = QStringLiteral("Quivella.pdf");

// The sizes the window icon comes in, spelled out here rather than taken
// from the build, so that a size dropped or added there fails this test.
constexpr int IconSizes[] = {16, 20, 24, 32, 40, 48, 128, 256};

// Stands in for the desktop: writes down every file the program asks it to open.
class DesktopStandIn : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> requests;

public Q_SLOTS:
    void openUrl(const QUrl &url) { requests.append(url); }
};

QList<QWidget *> visibleTopLevels()
{
    QList<QWidget *> visible;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            visible.append(widget);
    }
    return visible;
}

// The share of a rectangle's pixels in one colour.
double shareOf(const QImage &image, const QRect &rect, const QColor &colour)
{
    int matching = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            matching += image.pixelColor(x, y).rgb() == colour.rgb();
    }
    return static_cast<double>(matching) / (rect.width() * rect.height());
}

enum class SelectKey { F10, Alt };

// How a style shows the selected title: in the highlight colour, or marked
// in another way of its own.
enum class SelectedLook { Highlighted, Marked };

// What a keyboard sends: the Alt key reports the Alt modifier while it is
// down and not on its release.
void pressAndRelease(QWindow *window, SelectKey key)
{
    if (key == SelectKey::F10) {
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_F10, QString(), Qt::NoModifier);
    } else {
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Alt, QString(), Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_Alt, QString(), Qt::NoModifier);
    }
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0;
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aboutShowsTheProgramAndItsVersion();
    void helpAsksTheDesktopForTheDocumentOfTheWorkingFolder_data();
    void helpAsksTheDesktopForTheDocumentOfTheWorkingFolder();
    void exitAndClosingEndTheProgram_data();
    void exitAndClosingEndTheProgram();
    void keyboardSelectionHighlightsTheTitle_data();
    void keyboardSelectionHighlightsTheTitle();
    void windowIconHasEverySize();

private:
    std::unique_ptr<TfSprings> m_window;
    QString m_startFolder;
};

void TestMenu::init()
{
    m_startFolder = QDir::currentPath();
    m_window = std::make_unique<TfSprings>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMenu::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_startFolder);
}

void TestMenu::aboutShowsTheProgramAndItsVersion()
{
    BoxWatcher watcher(QMessageBox::Ok);
    m_window->mHelpAbout->trigger();

    QCOMPARE(watcher.boxes().size(), 1);
    const BoxRecord &box = watcher.boxes().front();
    QCOMPARE(box.title, QStringLiteral("About \"Quivella\""));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    const QStringList lines = box.text.split(u'\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("Physics of springs:"));
    QCOMPARE(lines.at(1),
             QStringLiteral("Damped motion of a vertical spring (Simple calculation of the spring stretch vs. time)."));
    QCOMPARE(lines.at(2), QString());
    const QString version = QStringLiteral("Version " QUIVELLA_VERSION ",");
    QVERIFY2(lines.at(3).startsWith(version), qPrintable(lines.at(3)));
    // An authorship and release note follows the version.
    QVERIFY2(lines.at(3).size() > version.size() + 1, qPrintable(lines.at(3)));
    QVERIFY(!lines.at(3).endsWith(u'\r'));
}

void TestMenu::helpAsksTheDesktopForTheDocumentOfTheWorkingFolder_data()
{
    QTest::addColumn<bool>("documentInWorkingFolder");
    QTest::addColumn<bool>("documentBesideProgram");

    QTest::newRow("document in the working folder") << true << false;
    QTest::newRow("no document anywhere") << false << false;
    // The program's own folder does not count: the name stays bare.
    QTest::newRow("document only beside the program") << false << true;
}

void TestMenu::helpAsksTheDesktopForTheDocumentOfTheWorkingFolder()
{
    QFETCH(bool, documentInWorkingFolder);
    QFETCH(bool, documentBesideProgram);

    QTemporaryDir workingFolder;
    QVERIFY(workingFolder.isValid());
    QVERIFY(QDir::setCurrent(workingFolder.path()));
    if (documentInWorkingFolder)
        QVERIFY(touch(workingFolder.filePath(HelpDocument)));
    if (documentBesideProgram) {
        // The program's folder is where this test runs from; keep it clean afterwards.
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(HelpDocument);
        QVERIFY(!QFile::exists(beside));
        QVERIFY(touch(beside));
    }
    const auto removeBeside = qScopeGuard([documentBesideProgram] {
        if (documentBesideProgram)
            QFile::remove(QDir(QCoreApplication::applicationDirPath()).filePath(HelpDocument));
    });

    DesktopStandIn desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "openUrl");
    const auto removeHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    const QList<QWidget *> windowsBefore = visibleTopLevels();
    BoxWatcher watcher;

    const QUrl expected = QUrl::fromLocalFile(workingFolder.filePath(HelpDocument));
    m_window->mHelpHelp->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(desktop.requests, QList<QUrl>{expected});

    // A second Help asks the desktop again.
    m_window->mHelpHelp->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(desktop.requests, (QList<QUrl>{expected, expected}));

    // Whether the desktop found a document is its own affair: nothing from the program.
    QTest::qWait(50);
    QVERIFY(watcher.boxes().isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(visibleTopLevels(), windowsBefore);
    QVERIFY(m_window->isEnabled());
}

void TestMenu::exitAndClosingEndTheProgram_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("File > Exit at start") << QStringLiteral("exit");
    QTest::newRow("File > Exit after a drawing") << QStringLiteral("exit-after-draw");
    QTest::newRow("closing by the frame at start") << QStringLiteral("frame");
    QTest::newRow("closing by the frame after a drawing") << QStringLiteral("frame-after-draw");
}

void TestMenu::exitAndClosingEndTheProgram()
{
    QFETCH(QString, how);

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(QUIVELLA_CLOSE_HELPER), {how});
    QVERIFY2(helper.waitForStarted(), qPrintable(helper.errorString()));
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished();
        QFAIL("the window did not close");
    }
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    // No question asked, and the program ended because its event loop returned.
    QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("event loop returned"));
    QCOMPARE(helper.exitCode(), 0);
}

void TestMenu::keyboardSelectionHighlightsTheTitle_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<SelectKey>("key");
    QTest::addColumn<SelectedLook>("look");
    // Fusion: what Qt picks on Linux and in the browser. Windows' own
    // styles, windowsvista where Qt has it and the classic one it falls back
    // to without the desktop's visual styles (under Wine), mark the title in
    // their own way.
    for (const QString &style : {QStringLiteral("Fusion"), QStringLiteral("Windows"), QStringLiteral("windowsvista")}) {
        const SelectedLook look = style == QStringLiteral("Fusion") ? SelectedLook::Highlighted : SelectedLook::Marked;
        QTest::addRow("%s, F10", qPrintable(style)) << style << SelectKey::F10 << look;
        QTest::addRow("%s, Alt alone", qPrintable(style)) << style << SelectKey::Alt << look;
    }
}

void TestMenu::keyboardSelectionHighlightsTheTitle()
{
    QFETCH(QString, style);
    QFETCH(SelectKey, key);
    QFETCH(SelectedLook, look);
    if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
        QSKIP("Qt has no such style on this platform");
    // The window takes the style it is made under.
    m_window.reset();
    const QString before = QApplication::style()->name();
    QApplication::setStyle(style);
    const auto restore = qScopeGuard([&] { QApplication::setStyle(before); });
    m_window = std::make_unique<TfSprings>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    QMenuBar *bar = m_window->mMenu;
    QTest::mouseClick(m_window->edBlocMass, Qt::LeftButton);
    const QImage unselected = bar->grab().toImage();
    const qreal ratio = unselected.devicePixelRatio();
    const auto pixels = [ratio](const QRect &rect) {
        return QRect((QRectF(rect).topLeft() * ratio).toPoint(), (QSizeF(rect.size()) * ratio).toSize());
    };
    const QRect file = pixels(bar->actionGeometry(m_window->mFile->menuAction()));
    const QRect help = pixels(bar->actionGeometry(m_window->mHelp->menuAction()));
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    QCOMPARE(shareOf(unselected, file, highlight), 0.0);

    pressAndRelease(m_window->windowHandle(), key);
    QCOMPARE(bar->activeAction(), m_window->mFile->menuAction());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    const QImage selected = bar->grab().toImage();
    if (look == SelectedLook::Highlighted) {
        // The title's area takes the highlight, the text aside.
        const double share = shareOf(selected, file, highlight);
        QVERIFY2(share > 0.5, qPrintable(QStringLiteral("%1 of File's title in the highlight colour").arg(share)));
    } else {
        QVERIFY2(selected.copy(file) != unselected.copy(file), "File's title looks as when it is not selected");
    }
    // Help stays as it was.
    QCOMPARE(selected.copy(help), unselected.copy(help));

    // The same key leaves the menu bar, which looks as before.
    pressAndRelease(m_window->windowHandle(), key);
    QCOMPARE(bar->activeAction(), nullptr);
    QCOMPARE(bar->grab().toImage(), unselected);
}

void TestMenu::windowIconHasEverySize()
{
    const QIcon icon = MainIcon();
    QList<QSize> expected;
    for (const int size : IconSizes)
        expected.append(QSize(size, size));
    QList<QSize> available = icon.availableSizes();
    std::sort(available.begin(), available.end(), [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    QCOMPARE(available, expected);

    for (const int size : IconSizes) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // A block hanging from a spring: open corners, the block solid at the bottom middle.
        QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
        QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size - 1 - size / 8)), 255);
    }
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
