// SPDX-License-Identifier: GPL-3.0-or-later
// Save graph… and Save data… through Qt's own save dialog, driven as a user
// would: the files hold what Copy graph and Copy data put on the clipboard,
// the dialog starts where it should, Cancel and a refused question write
// nothing, and a folder that cannot be written gives one box and no file.
// Built once for each of three regional settings (QUIVELLA_TEST_DECIMAL and
// QUIVELLA_TEST_SEPARATOR the decimal symbol the locale gives and the code of
// the separator a spreadsheet there splits cells at). Every test runs in a home
// folder of its own; QUIVELLA_TEST_READONLY_FOLDER, where set, names a
// folder that cannot be written (see save_readonly.sh).

#include "BoxWatcher.h"
#include "CsvReader.h"
#include "CurveInputs.h"
#include "GraphExport.h"
#include "ImageWidget.h"
#include "Springs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

#ifndef QUIVELLA_TEST_DECIMAL
#error "QUIVELLA_TEST_DECIMAL must give the decimal symbol of the test's locale"
#endif
#ifndef QUIVELLA_TEST_SEPARATOR
#error "QUIVELLA_TEST_SEPARATOR must give the CSV separator of the test's locale"
#endif

namespace {

constexpr char Decimal = QUIVELLA_TEST_DECIMAL;
// Given as a character's code: CMake would split a list at a semicolon.
constexpr char Separator = static_cast<char>(QUIVELLA_TEST_SEPARATOR);

enum class Command { SaveGraph, SaveData };

// A blue curve and a red one over a shorter interval.
const CurveInputs First = {1.0, 4.0, 0.1, 0.0, 10.0};
const CurveInputs Second = {0.5, 2.0, -0.05, 0.5, 7.25};

QString typed(double value) { return TypedNumber(value, Decimal); }

struct DialogRecord
{
    QString title;
    QString folder;    // where it started
    QString suggested; // the name in its name field
    QStringList filters;
    bool modalToWindow = false;
};

// Answers Qt's save dialog as a user does: types a name and presses Save,
// or presses Cancel; answers each box on top of it with one button. A
// dialog that stays open after its question was answered is cancelled.
class SaveDriver final : public QObject
{
public:
    SaveDriver(QWidget &window, QString name, QMessageBox::StandardButton answer = QMessageBox::Ok)
        : m_window(window),
          m_name(std::move(name)),
          m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, &SaveDriver::poll);
        m_timer.start(5);
    }

    QList<DialogRecord> dialogs;
    QList<BoxRecord> boxes;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (dialog == m_dialog) {
                if (!m_cancelled && boxes.size() > 0) {
                    m_cancelled = true;
                    QTimer::singleShot(0, dialog, &QDialog::reject);
                }
                return;
            }
            m_dialog = dialog;
            const auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            dialogs.append({dialog->windowTitle(), dialog->directory().absolutePath(),
                            nameField ? nameField->text() : QString(), dialog->nameFilters(),
                            dialog->isModal() && dialog->parentWidget() == &m_window});
            // Returns to the loop first: the dialog's question would block here.
            if (m_name.isEmpty() || !nameField) {
                QTimer::singleShot(0, dialog, &QDialog::reject);
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(m_name);
            QTimer::singleShot(0, dialog, &QDialog::accept);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box == m_box)
                return;
            m_box = box;
            BoxRecord record;
            record.title = box->windowTitle();
            record.text = box->text();
            record.icon = box->icon();
            record.buttons = box->standardButtons();
            boxes.append(record);
            QAbstractButton *button = box->button(m_answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                QTimer::singleShot(0, button, &QAbstractButton::click);
            else
                QTimer::singleShot(0, box, &QDialog::reject);
        }
    }

    QWidget &m_window;
    QString m_name;
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
    QPointer<QFileDialog> m_dialog;
    QPointer<QMessageBox> m_box;
    bool m_cancelled = false;
};

// The clipboard's text as Copy data leaves it, split into rows and cells.
QList<QStringList> clipboardTable()
{
    QString text = QGuiApplication::clipboard()->text();
    if (!text.endsWith(u'\n'))
        return {};
    text.chop(1);
    QList<QStringList> rows;
    for (const QString &line : text.split(u'\n'))
        rows.append(line.split(u'\t'));
    return rows;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below @p folder, as paths relative to it.
QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

} // namespace

Q_DECLARE_METATYPE(Command)

class TestGraphSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void savedFileIsTheCopy_data();
    void savedFileIsTheCopy();
    void dialogStartsInItsFolder_data();
    void dialogStartsInItsFolder();
    void nextDialogStartsInLastFolder();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void replacesOnlyAfterQuestion_data();
    void replacesOnlyAfterQuestion();
    void failureLeavesNoFile_data();
    void failureLeavesNoFile();
    void saveDataOnlyWithCurves();
    void menuOrder();

private:
    void draw(const CurveInputs &inputs);
    void trigger(Command command) const;
    QString home() const { return m_home->path(); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TfSprings> m_window;
    std::unique_ptr<BoxWatcher> m_watcher; // for boxes outside the save dialog, of which there must be none
};

void TestGraphSave::init()
{
    QCOMPARE(QLocale::system().decimalPoint(), QString(QChar::fromLatin1(Decimal)));
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The standard folders are looked up in the home each time they are asked for.
    qputenv("HOME", QFile::encodeName(home()));
    m_window = std::make_unique<TfSprings>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestGraphSave::cleanup()
{
    m_window.reset();
    if (m_watcher)
        QCOMPARE(m_watcher->take().size(), 0);
    m_watcher.reset();
    m_home.reset();
}

void TestGraphSave::draw(const CurveInputs &inputs)
{
    TypeCurveInputs(*m_window, inputs, Decimal);
    const std::size_t before = m_window->DrawnCurves.size();
    QTest::mouseClick(m_window->btDraw, Qt::LeftButton);
    QCOMPARE(m_window->DrawnCurves.size(), before + 1);
}

void TestGraphSave::trigger(Command command) const
{
    (command == Command::SaveGraph ? m_window->mGraphSaveGraph : m_window->mGraphSaveData)->trigger();
}

void TestGraphSave::savedFileIsTheCopy_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("curves");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QString>("typedName"); // relative to the folder the dialog starts in
    QTest::addColumn<QString>("savedName");

    QTest::newRow("graph, empty axes") << Command::SaveGraph << 0 << false << "axes.png"
                                       << "axes.png";
    QTest::newRow("graph, two curves, suffix added") << Command::SaveGraph << 2 << false << "two curves"
                                                     << "two curves.png";
    QTest::newRow("graph, two curves, then Clear") << Command::SaveGraph << 2 << true << "cleared.png"
                                                   << "cleared.png";
    QTest::newRow("graph, the suggested name") << Command::SaveGraph << 1 << false << "Quivella graph.png"
                                               << "Quivella graph.png";
    QTest::newRow("data, one curve") << Command::SaveData << 1 << false << "one.csv"
                                     << "one.csv";
    QTest::newRow("data, two curves, suffix added") << Command::SaveData << 2 << false << "two"
                                                    << "two.csv";
    QTest::newRow("data, a name with another suffix kept") << Command::SaveData << 1 << false << "table.txt"
                                                           << "table.txt";
}

void TestGraphSave::savedFileIsTheCopy()
{
    QFETCH(Command, command);
    QFETCH(int, curves);
    QFETCH(bool, clear);
    QFETCH(QString, typedName);
    QFETCH(QString, savedName);

    const QList<CurveInputs> series = {First, Second};
    for (int i = 0; i < curves; ++i)
        draw(series[i]);
    if (clear)
        QTest::mouseClick(m_window->btClear, Qt::LeftButton);

    QGuiApplication::clipboard()->clear();
    if (command == Command::SaveGraph)
        m_window->mGraphCopy->trigger();
    else
        m_window->mGraphCopyData->trigger();

    SaveDriver driver(*m_window, typedName);
    trigger(command);
    QCOMPARE(driver.dialogs.size(), 1);
    QCOMPARE(driver.boxes.size(), 0);
    // Neither folder exists in the fresh home.
    QCOMPARE(driver.dialogs[0].folder, QDir(home()).absolutePath());
    QCOMPARE(entriesBelow(home()), QStringList{savedName});
    const QByteArray saved = readAll(QDir(home()).filePath(savedName));

    if (command == Command::SaveGraph) {
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        QCOMPARE(saved, copied->data(QString::fromLatin1(PngClipboardFormat)));
        QCOMPARE(QImage::fromData(saved, "PNG").convertToFormat(m_window->imDraw->picture().format()),
                 m_window->imDraw->picture());
        return;
    }
    QString problem;
    const std::optional<QList<QStringList>> rows = ReadCsv(saved, Separator, problem);
    QVERIFY2(rows, qPrintable(problem));
    const QList<QStringList> copied = clipboardTable();
    QVERIFY(!copied.isEmpty());
    QCOMPARE(*rows, copied);
    // No label holds a character that needs quotes; a number needs them for a decimal comma.
    QCOMPARE(saved.contains('"'), Decimal == ',');
    // The numbers carry the window's decimal symbol.
    QVERIFY(copied.last()[0].contains(QChar::fromLatin1(Decimal)));
}

void TestGraphSave::dialogStartsInItsFolder_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("folders"); // made in the home before
    QTest::addColumn<QString>("startsIn");    // relative to the home
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("title");

    const QString graph = QStringLiteral("Quivella graph.png");
    const QString data = QStringLiteral("Quivella data.csv");
    const QStringList png = {QStringLiteral("PNG image (*.png)")};
    const QStringList csv = {QStringLiteral("CSV table (*.csv)")};
    const QStringList both = {QStringLiteral("Documents"), QStringLiteral("Pictures")};
    QTest::newRow("graph: Pictures") << Command::SaveGraph << both << "Pictures" << graph << png << "Save graph";
    QTest::newRow("data: Documents") << Command::SaveData << both << "Documents" << data << csv << "Save data";
    QTest::newRow("graph: no Pictures, home")
        << Command::SaveGraph << QStringList{"Documents"} << "." << graph << png << "Save graph";
    QTest::newRow("data: no Documents, home")
        << Command::SaveData << QStringList{"Pictures"} << "." << data << csv << "Save data";
}

void TestGraphSave::dialogStartsInItsFolder()
{
    QFETCH(Command, command);
    QFETCH(QStringList, folders);
    QFETCH(QString, startsIn);
    QFETCH(QString, suggested);
    QFETCH(QStringList, filters);
    QFETCH(QString, title);

    for (const QString &folder : folders)
        QVERIFY(QDir(home()).mkdir(folder));
    draw(First);
    const QStringList before = entriesBelow(home());
    SaveDriver driver(*m_window, QString());
    trigger(command);
    QCOMPARE(driver.dialogs.size(), 1);
    const DialogRecord &dialog = driver.dialogs[0];
    QCOMPARE(dialog.folder, QDir(QDir(home()).filePath(startsIn)).absolutePath());
    QCOMPARE(dialog.suggested, suggested);
    QCOMPARE(dialog.filters, filters);
    QCOMPARE(dialog.title, title);
    QVERIFY(dialog.modalToWindow);
    QCOMPARE(entriesBelow(home()), before);
}

void TestGraphSave::nextDialogStartsInLastFolder()
{
    for (const char *folder : {"Documents", "Pictures", "elsewhere", "other"})
        QVERIFY(QDir(home()).mkdir(QString::fromLatin1(folder)));
    draw(First);
    const QString elsewhere = QDir(home()).filePath(QStringLiteral("elsewhere"));
    const QString other = QDir(home()).filePath(QStringLiteral("other"));

    // Saved in a folder of the user's choice: both commands start there next.
    {
        SaveDriver first(*m_window, QDir(elsewhere).filePath(QStringLiteral("numbers.csv")));
        trigger(Command::SaveData);
        QCOMPARE(first.dialogs.size(), 1);
    }
    QVERIFY(QFileInfo::exists(QDir(elsewhere).filePath(QStringLiteral("numbers.csv"))));
    for (const Command command : {Command::SaveGraph, Command::SaveData}) {
        SaveDriver cancelled(*m_window, QString());
        trigger(command);
        QCOMPARE(cancelled.dialogs.size(), 1);
        QCOMPARE(cancelled.dialogs[0].folder, QDir(elsewhere).absolutePath());
        // The suggested name stays the command's own.
        QCOMPARE(cancelled.dialogs[0].suggested, command == Command::SaveGraph ? QStringLiteral("Quivella graph.png")
                                                                               : QStringLiteral("Quivella data.csv"));
    }
    // The next save moves it on.
    {
        SaveDriver second(*m_window, QDir(other).filePath(QStringLiteral("picture.png")));
        trigger(Command::SaveGraph);
        QCOMPARE(second.dialogs.size(), 1);
    }
    QVERIFY(QFileInfo::exists(QDir(other).filePath(QStringLiteral("picture.png"))));
    SaveDriver third(*m_window, QString());
    trigger(Command::SaveData);
    QCOMPARE(third.dialogs.size(), 1);
    QCOMPARE(third.dialogs[0].folder, QDir(other).absolutePath());
}

void TestGraphSave::cancelWritesNothing_data()
{
    QTest::addColumn<Command>("command");

    QTest::newRow("Save graph") << Command::SaveGraph;
    QTest::newRow("Save data") << Command::SaveData;
}

void TestGraphSave::cancelWritesNothing()
{
    QFETCH(Command, command);

    QVERIFY(QDir(home()).mkdir(QStringLiteral("Documents")));
    QVERIFY(QDir(home()).mkdir(QStringLiteral("Pictures")));
    draw(First);
    const QStringList before = entriesBelow(home());
    SaveDriver driver(*m_window, QString());
    trigger(command);
    QCOMPARE(driver.dialogs.size(), 1);
    QCOMPARE(driver.boxes.size(), 0);
    QCOMPARE(entriesBelow(home()), before);
}

void TestGraphSave::replacesOnlyAfterQuestion_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("replace"); // the answer to the question

    QTest::newRow("graph, Yes") << Command::SaveGraph << "old.png"
                                << "old.png" << true;
    QTest::newRow("graph, No") << Command::SaveGraph << "old.png"
                               << "old.png" << false;
    QTest::newRow("data, Yes") << Command::SaveData << "old.csv"
                               << "old.csv" << true;
    QTest::newRow("data, No") << Command::SaveData << "old.csv"
                              << "old.csv" << false;
    // The name as typed names no file; the one with the suffix added does.
    QTest::newRow("graph, suffix added, Yes") << Command::SaveGraph << "old"
                                              << "old.png" << true;
    QTest::newRow("graph, suffix added, No") << Command::SaveGraph << "old"
                                             << "old.png" << false;
    QTest::newRow("data, suffix added, No") << Command::SaveData << "old"
                                            << "old.csv" << false;
}

void TestGraphSave::replacesOnlyAfterQuestion()
{
    QFETCH(Command, command);
    QFETCH(QString, typedName);
    QFETCH(QString, existing);
    QFETCH(bool, replace);

    draw(First);
    const QString path = QDir(home()).filePath(existing);
    const QByteArray old("what was there before");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    SaveDriver driver(*m_window, typedName, replace ? QMessageBox::Yes : QMessageBox::No);
    trigger(command);
    QCOMPARE(driver.dialogs.size(), 1);
    QCOMPARE(driver.boxes.size(), 1);
    QVERIFY2(driver.boxes[0].text.contains(existing), qPrintable(driver.boxes[0].text));
    QCOMPARE(driver.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(entriesBelow(home()), QStringList{existing});
    const QByteArray now = readAll(path);
    if (!replace) {
        QCOMPARE(now, old);
        return;
    }
    if (command == Command::SaveGraph)
        QCOMPARE(QImage::fromData(now, "PNG").convertToFormat(m_window->imDraw->picture().format()),
                 m_window->imDraw->picture());
    else
        QVERIFY(now.startsWith("\xEF\xBB\xBF"));
}

void TestGraphSave::failureLeavesNoFile_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("folder"); // absolute, or relative to the home
    QTest::addColumn<bool>("vanishes");  // removed while the dialog is open

    QTest::newRow("graph, vanished folder") << Command::SaveGraph << "gone" << true;
    QTest::newRow("data, vanished folder") << Command::SaveData << "gone" << true;
    const QString readOnly = qEnvironmentVariable("QUIVELLA_TEST_READONLY_FOLDER");
    if (!readOnly.isEmpty()) {
        QTest::newRow("graph, read-only folder") << Command::SaveGraph << readOnly << false;
        QTest::newRow("data, read-only folder") << Command::SaveData << readOnly << false;
    }
}

void TestGraphSave::failureLeavesNoFile()
{
    QFETCH(Command, command);
    QFETCH(QString, folder);
    QFETCH(bool, vanishes);

    const QString target = QDir(home()).filePath(folder);
    if (vanishes) {
        QVERIFY(QDir(home()).mkdir(folder));
    } else {
        // A folder that can be written would show nothing here.
        QFile probe(QDir(target).filePath(QStringLiteral(".probe")));
        QVERIFY2(!probe.open(QIODevice::WriteOnly), qPrintable(target + QStringLiteral(" can be written")));
    }
    draw(First);
    const QStringList before = entriesBelow(target);
    const QString path = QDir(target).filePath(QStringLiteral("lost"));
    SaveDriver driver(*m_window, path);
    // The folder goes once the dialog has been given the name.
    if (vanishes)
        QTimer::singleShot(0, [target] { QDir(target).removeRecursively(); });
    trigger(command);
    QCOMPARE(driver.dialogs.size(), 1);
    QCOMPARE(driver.boxes.size(), 1);
    const BoxRecord &box = driver.boxes[0];
    const QString saved = path + (command == Command::SaveGraph ? QStringLiteral(".png") : QStringLiteral(".csv"));
    QCOMPARE(box.title, command == Command::SaveGraph ? QStringLiteral("Save graph") : QStringLiteral("Save data"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::Ok);
    // The file by name, then the system's reason below an empty line.
    const QStringList parts = box.text.split(QStringLiteral("\n\n"));
    QCOMPARE(parts.size(), 2);
    QVERIFY2(parts[0].contains(QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(saved))),
             qPrintable(box.text));
    QVERIFY2(!parts[1].trimmed().isEmpty(), qPrintable(box.text));
    if (vanishes)
        QVERIFY(!QFileInfo::exists(target));
    else
        QCOMPARE(entriesBelow(target), before);
    // Nothing written anywhere else either: the read-only folder lies outside the home.
    QCOMPARE(entriesBelow(home()), QStringList());
    QVERIFY(!QFileInfo::exists(saved));
}

void TestGraphSave::saveDataOnlyWithCurves()
{
    QAction *saveData = m_window->mGraphSaveData;
    QVERIFY(!saveData->isEnabled());
    QVERIFY(m_window->mGraphSaveGraph->isEnabled());
    m_watcher = std::make_unique<BoxWatcher>();
    // A curve whose first point faults (a scale of 0) counts for neither command.
    m_window->edBlocMass->setText(typed(1.0));
    m_window->edSpringConstant->setText(typed(1.0));
    m_window->edSpringStretch0->setText(typed(0.0));
    QTest::mouseClick(m_window->btDraw, Qt::LeftButton);
    QCOMPARE(m_watcher->take().size(), 1);
    QVERIFY(!m_window->mGraphCopyData->isEnabled());
    QVERIFY(!saveData->isEnabled());

    QTest::mouseClick(m_window->btClear, Qt::LeftButton);
    draw(First);
    QVERIFY(m_window->mGraphCopyData->isEnabled());
    QVERIFY(saveData->isEnabled());
    QTest::mouseClick(m_window->btClear, Qt::LeftButton);
    QVERIFY(!m_window->mGraphCopyData->isEnabled());
    QVERIFY(!saveData->isEnabled());
    // Disabled, it opens no dialog.
    SaveDriver driver(*m_window, QString());
    saveData->trigger();
    QCOMPARE(driver.dialogs.size(), 0);
}

void TestGraphSave::menuOrder()
{
    draw(First);
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {},
                      m_window->imDraw->mapTo(m_window.get(), QPoint(300, 200)));
    QMenu *menu = m_window->mGraph;
    QVERIFY(menu);
    QCOMPARE(QApplication::activePopupWidget(), menu);
    QStringList names;
    for (const QAction *item : menu->actions())
        names.append(item->isSeparator() ? QStringLiteral("|") : item->objectName());
    menu->close();
    QCOMPARE(names, (QStringList{"mGraphCopy", "mGraphCopyData", "|", "mGraphSaveGraph", "mGraphSaveData", "|",
                                 "mGraphClear"}));
    QCOMPARE(m_window->mGraphSaveGraph->text(), QStringLiteral("Save graph\u2026"));
    QCOMPARE(m_window->mGraphSaveData->text(), QStringLiteral("Save data\u2026"));
    QVERIFY(m_window->mGraphSaveGraph->shortcuts().isEmpty());
    QVERIFY(m_window->mGraphSaveData->shortcuts().isEmpty());
}

int main(int argc, char *argv[])
{
    // Qt's own dialog keeps its history in Qt's settings: they go to a
    // folder of the test's own, not to the user's.
    const QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestGraphSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_graphsave.moc"
