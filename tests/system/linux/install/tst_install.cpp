// SPDX-License-Identifier: GPL-3.0-or-later
// What `make install` lays out, installed into a temporary DESTDIR: the
// program, the help document with the texts the program really shows, the
// icon in every size, a desktop entry that starts the program beside its
// help document, and AppStream metainfo that agrees with both.

#include "ErrorBox.h"
#include "Errors.h"
#include "Graph.h"
#include "InvalidParametersBox.h"
#include "NumberText.h"
#include "SpringModel.h"
#include "Springs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <string>

namespace {

// Installs the built program once into a temporary folder and then examines the files found there.
// Paths are first formed as they would be on the user's system, from the prefix and the folders
// the build passes in as macros, and installed() then puts the temporary folder in front. The
// checks read the files directly or hand them to outside tools through run(). The help document is
// turned into text once, and that text is searched for what the model, the window and the error
// classes produce at run time. Everything depends on initTestCase() having installed the files
// first.
const QString Prefix = QStringLiteral(QUIVELLA_PREFIX);
const QString AppId = QStringLiteral(QUIVELLA_APP_ID);

// Gives the path on the user's system, without DESTDIR: for the prefix /usr, "share" becomes
// "/usr/share". Pass the result to installed() before opening the file.
QString prefixPath(const QString &relative) { return Prefix + u'/' + relative; }

// The data folder is given relative to the prefix, so it is joined to it here.
QString datadirPath(const QString &relative) { return prefixPath(QStringLiteral(QUIVELLA_DATADIR) + u'/' + relative); }

// The outcome of one finished tool. An exit code of -1 means that it did not start, ran out of
// time or crashed, so a check for 0 covers these cases too.
struct ToolRun
{
    int exitCode = -1;
    // Standard output and standard error together, or QProcess's own error text if the tool did
    // not start or finish.
    QString output;
};

// Runs a tool and blocks until it ends. An empty environment means that the tool inherits the one
// of the test.
ToolRun run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A process environment replaces the inherited one completely, so it is set only when the
    // caller supplies one.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Allows two minutes for the tool to finish. After a timeout the QProcess destructor kills it
    // on return.
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return {-1, process.errorString()};
    const QString output = QString::fromLocal8Bit(process.readAll());
    // The exit code means something only after a normal exit, so a crash is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
}

// Key=value lines of the [Desktop Entry] group.
QHash<QString, QString> readDesktopEntry(const QString &fileName)
{
    // Stays empty if the file cannot be opened; the caller's comparisons then fail on empty
    // values.
    QHash<QString, QString> entry;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Any group header switches the flag, so keys of a later group, such as a desktop action
        // with its own Name, do not overwrite those of the main group.
        if (line.startsWith(u'['))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        // Splits at the first equals sign, so a value may contain more of them: "Exec=a --b=c"
        // gives "a --b=c". The test for > 0 drops lines without an equals sign (-1) and lines with
        // no key before it (0).
        const qsizetype equals = line.indexOf(u'=');
        if (inGroup && equals > 0)
            entry.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entry;
}

// Stands in for the window as the receiver of the results and keeps the texts in the order in
// which the calculation delivers them. The help rows pick them by position: period, time constant,
// stretch.
class ResultTexts final : public ResultDisplay
{
public:
    QStringList texts;
    void showPeriod(const std::string &text) override { texts.append(QString::fromStdString(text)); }
    void showTimeConstant(const std::string &text) override { texts.append(QString::fromStdString(text)); }
    void showSpringStretch(const std::string &text) override { texts.append(QString::fromStdString(text)); }
};

// Letters as a reader sees them, with line breaks and ligatures undone.
QString plainText(const QString &text) { return text.normalized(QString::NormalizationForm_KC).simplified(); }

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before any other slot and runs none of the tests if it fails, so the
    // others can take the installed files for granted.
    void initTestCase();

    void installedFiles_data();
    void installedFiles();
    void iconInEverySize_data();
    void iconInEverySize();
    void iconFoldersAreTheThemes();
    void desktopEntryStartsTheProgramBesideItsHelp();
    void metainfoAgreesWithDesktopEntryAndProgram();
    void validatorsAccept_data();
    void validatorsAccept();
    void namesNoAddressThatDoesNotExist_data();
    void namesNoAddressThatDoesNotExist();
    void helpDocumentTellsWhatTheProgramShows_data();
    void helpDocumentTellsWhatTheProgramShows();
    void helpDocumentNamesNoFolderOfTheBuild();

private:
    // Simply joins the two, so the path must begin with a slash, as those from prefixPath() and
    // datadirPath() do when the prefix is absolute.
    QString installed(const QString &path) const { return m_destdir.path() + path; }
    // The installed help document's text, as plainText() gives it; empty where it cannot be read.
    QString documentText();

    // Deletes the folder and the installed files when the test object is destroyed.
    QTemporaryDir m_destdir;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_destdir.isValid());
    // Starts from the full system environment, because the install step gets only what is passed
    // here and would otherwise lose PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), m_destdir.path());
    // Installs from the existing build folder; this command compiles nothing, so the program must
    // have been built before.
    const ToolRun install = run(QStringLiteral(QUIVELLA_CMAKE),
                                {QStringLiteral("--install"), QStringLiteral(QUIVELLA_BUILD_DIR)}, environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    // Nothing may land outside DESTDIR + prefix.
    const QStringList top = QDir(m_destdir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    // Section 1 is the first folder of the prefix, since section 0 is the empty text before the
    // leading slash: /usr/local gives "usr".
    QCOMPARE(top, QStringList{Prefix.section(u'/', 1, 1)});
}

void TestInstall::installedFiles_data()
{
    // The bytes the file must begin with, which show its type without reading it all.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("start");

    // The literal is split after \x7f because E is a hex digit and would otherwise become part of
    // the escape.
    QTest::newRow("program") << prefixPath(QStringLiteral(QUIVELLA_BINDIR) + QStringLiteral("/quivella"))
                             << QByteArray("\x7f"
                                           "ELF");
    QTest::newRow("help document") << prefixPath(QStringLiteral(QUIVELLA_HELP_DIR) + QStringLiteral("/Quivella.pdf"))
                                   << QByteArray("%PDF-");
    QTest::newRow("desktop entry") << datadirPath(QStringLiteral("applications/") + AppId + QStringLiteral(".desktop"))
                                   << QByteArray("[Desktop Entry]");
    QTest::newRow("metainfo") << datadirPath(QStringLiteral("metainfo/") + AppId + QStringLiteral(".metainfo.xml"))
                              << QByteArray("<?xml");
}

void TestInstall::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, start);

    QFile file(installed(path));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // A file shorter than the expected start yields fewer bytes and fails here too.
    QCOMPARE(file.read(start.size()), start);
    // Only the program's row starts with this byte. Its file must be executable for other users,
    // not just for its owner.
    if (start.startsWith("\x7f")) {
        QVERIFY(file.permissions() & QFileDevice::ExeOther);
    }
}

// The drawn sizes that the hicolor theme has folders for (its index.theme
// on Debian 12 and 13): a theme ignores a folder it does not list.
void TestInstall::iconInEverySize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestInstall::iconInEverySize()
{
    QFETCH(int, size);

    // One arg() call fills both places, so 48 gives "48x48".
    const QString path = datadirPath(QStringLiteral("icons/hicolor/%1x%1/apps/quivella.png").arg(size));
    const QImage icon(installed(path));
    // The image is null both when the file is missing and when it cannot be decoded.
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    QVERIFY(icon.hasAlphaChannel());
    // The corner must be fully transparent and a point in the middle near the lower edge fully
    // opaque, so neither an empty picture nor a filled square passes. For size 16 that point is
    // (8, 13), for 256 it is (128, 223).
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size - 1 - size / 8)), 255);
}

// Every folder the icons go into is one of the hicolor theme's, as the
// machine's own theme lists them.
void TestInstall::iconFoldersAreTheThemes()
{
    QFile theme(QStringLiteral("/usr/share/icons/hicolor/index.theme"));
    QVERIFY2(theme.open(QIODevice::ReadOnly | QIODevice::Text),
             "no /usr/share/icons/hicolor/index.theme (scripts/install-deps.sh installs hicolor-icon-theme)");
    QStringList listed;
    while (!theme.atEnd()) {
        const QString line = QString::fromUtf8(theme.readLine()).trimmed();
        // The folders stand in one comma-separated line. Empty parts are dropped, so a comma at
        // the end adds no nameless folder.
        if (line.startsWith(QStringLiteral("Directories=")))
            listed = line.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    }
    // Confirms that the list was really read, using a folder known to be in it, before anything is
    // judged by it.
    QVERIFY(listed.contains(QStringLiteral("48x48/apps")));

    const QDir hicolor(installed(datadirPath(QStringLiteral("icons/hicolor"))));
    const QStringList sizes = hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Without this check, and the one on the contexts below, a missing icon folder would leave the
    // loops with nothing to do and the test would pass.
    QVERIFY(!sizes.isEmpty());
    for (const QString &size : sizes) {
        const QStringList contexts = QDir(hicolor.filePath(size)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(!contexts.isEmpty(), qPrintable(size));
        for (const QString &context : contexts) {
            // Rebuilt in the form the theme uses, such as "48x48/apps".
            const QString folder = size + u'/' + context;
            QVERIFY2(listed.contains(folder), qPrintable(folder + QStringLiteral(" is not a folder of hicolor's")));
        }
    }
}

void TestInstall::desktopEntryStartsTheProgramBesideItsHelp()
{
    const QHash<QString, QString> entry =
        readDesktopEntry(installed(datadirPath(QStringLiteral("applications/") + AppId + QStringLiteral(".desktop"))));
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Quivella"));
    QVERIFY(!entry.value(QStringLiteral("Comment")).isEmpty());
    // A bare name, so the desktop has to find the program through PATH. The last check of this
    // test confirms that the name exists in the installed program folder.
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("quivella"));
    QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("quivella"));
    QCOMPARE(entry.value(QStringLiteral("Categories")), QStringLiteral("Education;Science;Physics;"));
    // The class Qt's X11 platform gives the window of a program named
    // quivella, by which the desktop finds the entry of a running window
    // (the package tests compare it with the running window's WM_CLASS).
    QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), QStringLiteral("quivella"));

    // Help opens the document by its bare name in the working folder, which
    // the entry sets to where the document is installed.
    const QString path = entry.value(QStringLiteral("Path"));
    // The entry must hold the path on the user's system. DESTDIR is added only in the next check,
    // to find the document in the temporary folder.
    QCOMPARE(path, prefixPath(QStringLiteral(QUIVELLA_HELP_DIR)));
    QVERIFY(QFileInfo::exists(installed(path + QStringLiteral("/Quivella.pdf"))));
    QVERIFY(
        QFileInfo(installed(prefixPath(QStringLiteral(QUIVELLA_BINDIR) + u'/' + entry.value("Exec")))).isExecutable());
}

void TestInstall::metainfoAgreesWithDesktopEntryAndProgram()
{
    QFile file(installed(datadirPath(QStringLiteral("metainfo/") + AppId + QStringLiteral(".metainfo.xml"))));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QHash<QString, QString> found;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Only start tags matter. readElementText() below reads on to the matching end tag, and
        // the loop continues from there.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QStringLiteral("release")) {
            found.insert(name, xml.attributes().value(QStringLiteral("version")).toString());
        } else if (name == QStringLiteral("launchable")) {
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            // The type becomes part of the key, so a launchable of type "desktop-id" is stored as
            // "launchabledesktop-id", the key looked up below.
            found.insert(name + type, xml.readElementText());
        } else if (name == QStringLiteral("id") || name == QStringLiteral("binary")) {
            found.insert(name, xml.readElementText());
        }
    }
    // atEnd() is also true after a parse error, so malformed XML ends the loop early and has to be
    // caught here.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(found.value(QStringLiteral("id")), AppId);
    QCOMPARE(found.value(QStringLiteral("launchabledesktop-id")), AppId + QStringLiteral(".desktop"));
    QCOMPARE(found.value(QStringLiteral("binary")), QStringLiteral("quivella"));
    // The version comes from the build, so raising it there without a matching release entry in
    // the metainfo fails this test.
    QCOMPARE(found.value(QStringLiteral("release")), QStringLiteral(QUIVELLA_VERSION));
}

void TestInstall::validatorsAccept_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");

    QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList()
                                   << datadirPath(QStringLiteral("applications/") + AppId + QStringLiteral(".desktop"));
    // --strict fails on anything but pedantic notes, on AppStream 0.16
    // (Debian 12) and 1.0 (Debian 13) alike. The project names no homepage
    // until it has one: AppStream 1.0 would warn that a program has none,
    // which is then all it may say.
    QStringList appstream{QStringLiteral("validate"), QStringLiteral("--strict"), QStringLiteral("--no-net")};
    const QString appstreamcli = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    // Without the tool there is no version to ask for. The row is added all the same, and
    // validatorsAccept() then skips it.
    if (QStringLiteral(QUIVELLA_HOMEPAGE_URL).isEmpty() && !appstreamcli.isEmpty()) {
        const ToolRun version = run(appstreamcli, {QStringLiteral("--version")});
        if (!version.output.contains(QStringLiteral("version: 0.")))
            appstream << QStringLiteral("--override=url-homepage-missing=pedantic");
    }
    QTest::newRow("metainfo") << QStringLiteral("appstreamcli") << appstream
                              << datadirPath(QStringLiteral("metainfo/") + AppId + QStringLiteral(".metainfo.xml"));
}

void TestInstall::validatorsAccept()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);

    const QString program = QStandardPaths::findExecutable(tool);
    // A missing validator skips the row instead of failing it, since it says nothing about the
    // installed file.
    if (program.isEmpty())
        QSKIP(qPrintable(tool + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)")));
    // The file goes last, after the options. QFETCH made a local copy of the list, so appending to
    // it leaves the table unchanged.
    const ToolRun check = run(program, arguments << installed(file));
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
}

// What the desktop, a software centre or the package shows a user sends
// them to no address of a domain reserved for examples, which no one can
// reach.
void TestInstall::namesNoAddressThatDoesNotExist_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("desktop entry") << datadirPath(QStringLiteral("applications/") + AppId + QStringLiteral(".desktop"));
    QTest::newRow("metainfo") << datadirPath(QStringLiteral("metainfo/") + AppId + QStringLiteral(".metainfo.xml"));
    QTest::newRow("copyright") << datadirPath(QStringLiteral("doc/quivella/copyright"));
}

void TestInstall::namesNoAddressThatDoesNotExist()
{
    QFETCH(QString, file);

    QFile installedFile(installed(file));
    QVERIFY2(installedFile.open(QIODevice::ReadOnly), qPrintable(file));
    const QString text = QString::fromUtf8(installedFile.readAll());
    // RFC 2606's names, and RFC 6761's, for examples and for nothing.
    static const QRegularExpression address(QStringLiteral("\\b[a-z][a-z0-9+.-]*://([^/\\s<>\"']+)"));
    // The name must begin the host or follow a dot, so docs.test is reserved while a host ending
    // in "latest" is not.
    static const QRegularExpression reserved(
        QStringLiteral("(^|\\.)(example\\.(com|net|org)|example|invalid|test|localhost)$"));
    for (const QRegularExpressionMatch &match : address.globalMatch(text)) {
        // Drops any user name before an at sign and any port after a colon, then lowers the case,
        // so Docs.Test:8080 is compared as docs.test.
        const QString host = match.captured(1).section(u'@', -1).section(u':', 0, 0).toLower();
        QVERIFY2(!reserved.match(host).hasMatch(), qPrintable(match.captured(0)));
    }
}

void TestInstall::helpDocumentTellsWhatTheProgramShows_data()
{
    QTest::addColumn<QString>("text");

    // The worked example, with the results the model gives.
    ResultTexts results;
    TArray times;
    TArray stretches;
    // Only the texts sent to results are used; the two arrays are there because the call requires
    // them.
    SpringCalculation(1.0, 1.0, 0.1, 1.0, 0.0, 0.0, true, times, stretches, results, '.');
    // Protects the three at() calls below, which need an index within the list. A failure here
    // leaves the function before they run.
    QCOMPARE(results.texts.size(), 3);
    // The unit is added here, so the document must show number and unit together, separated by a
    // blank.
    QTest::newRow("example period") << results.texts.at(0) + QStringLiteral(" s");
    QTest::newRow("example time constant") << results.texts.at(1) + QStringLiteral(" s");
    QTest::newRow("example stretch") << results.texts.at(2) + QStringLiteral(" m");

    // Every caption and button of the window.
    TfSprings window;
    QStringList captions;
    for (const QLabel *label : window.findChildren<QLabel *>())
        captions.append(label->text());
    for (const QPushButton *button : window.findChildren<QPushButton *>())
        captions.append(button->text());
    // Labels and buttons may share a text, and one row for each distinct text is enough.
    captions.removeDuplicates();
    for (const QString &caption : captions)
        QTest::addRow("caption %s", qPrintable(caption)) << caption;

    // Every box and message.
    for (const QString &message : QStringList{InvalidParameters} + InvalidParametersMessages)
        QTest::addRow("message %s", qPrintable(message)) << message;
    QTest::newRow("drawing error caption") << QString::fromUtf8(DrawingErrorCaption);
    QTest::newRow("drawing error text") << QString::fromUtf8(DrawingErrorText);

    QString conversion;
    // Provokes a real conversion error so that its message comes from the program itself.
    try {
        StrToFloat("abc", NumberFormat{'.', ','});
    } catch (const EConvertError &error) {
        conversion = QString::fromUtf8(error.what());
    }
    // Still empty if nothing was thrown, and the rows below would then be built from an empty
    // message.
    QVERIFY(!conversion.isEmpty());
    const QStringList errorBoxes = {
        DefaultErrorText(conversion),
        DefaultErrorText(QString::fromUtf8(EInvalidOp().what())),
        DefaultErrorText(QString::fromUtf8(EZeroDivide().what())),
        DefaultErrorText(QString::fromUtf8(EOverflow().what())),
    };
    // Each line of a box is looked up by itself, so the document may set the lines apart. Lines
    // that several boxes share are kept once.
    QStringList errorLines;
    for (const QString &box : errorBoxes)
        errorLines += box.split(u'\n', Qt::SkipEmptyParts);
    errorLines.removeDuplicates();
    for (const QString &line : errorLines)
        QTest::addRow("error box %s", qPrintable(line)) << line;
    // From here on the texts are spelled out, so a change of these names in the program has to be
    // repeated here.
    QTest::newRow("error box caption") << QStringLiteral("quivella");
    QTest::newRow("about box") << QStringLiteral("About \"Quivella\"");
    for (const QString &command :
         {QStringLiteral("File > Exit"), QStringLiteral("Help > Help"), QStringLiteral("Help > About")})
        QTest::addRow("menu %s", qPrintable(command)) << command;
}

QString TestInstall::documentText()
{
    // Kept between calls, so the conversion runs once and not for each row. A failure leaves it
    // empty, and the next call tries again.
    static QString document;
    if (document.isEmpty()) {
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Unlike a missing validator, a missing converter makes the tests fail, because their
        // callers require a text that is not empty.
        if (pdftotext.isEmpty()) {
            qWarning("pdftotext is not installed (scripts/install-deps.sh installs it)");
            return {};
        }
        // Text in drawing order keeps each table cell in one piece.
        const ToolRun extract =
            run(pdftotext, {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                            installed(prefixPath(QStringLiteral(QUIVELLA_HELP_DIR) + QStringLiteral("/Quivella.pdf"))),
                            QStringLiteral("-")});
        if (extract.exitCode != 0) {
            qWarning("pdftotext failed: %s", qPrintable(extract.output));
            return {};
        }
        document = plainText(extract.output);
    }
    return document;
}

void TestInstall::helpDocumentTellsWhatTheProgramShows()
{
    QFETCH(QString, text);

    const QString document = documentText();
    QVERIFY(!document.isEmpty());
    // Both sides go through plainText(), so a caption still matches where the document breaks it
    // across lines or sets the letters f and i as one ligature.
    QVERIFY2(document.contains(plainText(text)), qPrintable(text));
}

// One document serves every build and download: it names where the Debian
// package, which installs under /usr, puts it, and no folder of the build
// it came from, whatever that build's prefix.
void TestInstall::helpDocumentNamesNoFolderOfTheBuild()
{
    const QString document = documentText();
    QVERIFY(!document.isEmpty());
    // The expected path starts with /usr even when this build uses another prefix.
    QVERIFY(document.contains(QStringLiteral("/usr/") + QStringLiteral(QUIVELLA_HELP_DIR) +
                              QStringLiteral("/Quivella.pdf")));
    for (const QString &folder : {QStringLiteral(QUIVELLA_BUILD_DIR), QStringLiteral(QUIVELLA_SOURCE_DIR)})
        QVERIFY2(!document.contains(folder), qPrintable(folder));
    // Under /usr the document rightly contains the prefix, as required above, so the check makes
    // sense only for other prefixes. The added slash keeps a longer folder name that merely begins
    // like the prefix from matching.
    if (Prefix != QStringLiteral("/usr"))
        QVERIFY2(!document.contains(Prefix + u'/'), qPrintable(Prefix));
}

// Creates a QApplication, which the window built for the help rows needs.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
