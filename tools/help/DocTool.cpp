// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the help document: the HTML source with its {{placeholders}}
// filled in by the spring model, pictures drawn by the program's own code,
// laid out as a PDF. Run by the build on the offscreen platform:
//
//   quivella-doctool [--pictures <folder>] [--set name=value]... [--date <seconds>] <source.html> <output.pdf>
//
// The same sources give the same bytes: the document is dated by
// SOURCE_DATE_EPOCH where the environment has it, else by --date (the build
// gives the last commit's date), in seconds since 1970 UTC.

#include "Graph.h"
#include "HelpDocument.h"
#include "Pictures.h"

#include <QApplication>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QMessageBox>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The example the document works through.
const SpringCase WorkedExample = {1.0, 1.0, 0.1, 1.0, {}, {}, {}};
constexpr double ExampleGraphStart = 0.0;
constexpr double ExampleGraphEnd = 10.0;

// The curves of the series figure: the example spring, a stiffer one with
// the same block (the largest stretch barely changes, so it fits the
// scale), and the example spring again with half the initial stretch.
const QList<SpringCase> SeriesCurves = {
    {1.0, 1.0, 0.1, 0.0, {}, {}, {}},
    {1.0, 4.0, 0.1, 0.0, {}, {}, {}},
    {1.0, 1.0, 0.05, 0.0, {}, {}, {}},
};
// Where the figure of the graph's context menu has it opened: on the first
// swing of the worked example's curve.
constexpr QPoint ContextMenuAt(230, 150);

constexpr double SeriesGraphStart = 0.0;
constexpr double SeriesGraphEnd = 30.0;

QString colourName(QRgb colour)
{
    const auto found = std::find(CurveColours.cbegin(), CurveColours.cend(), colour);
    if (found == CurveColours.cend())
        return QColor(colour).name();
    return QString::fromLatin1(CurveColourNames.at(static_cast<std::size_t>(found - CurveColours.cbegin())));
}

QString number(double value) { return QString::number(value, 'g', 15); }

// One table row per curve: its colour swatch, its parameters and results.
QString curveRows(const QList<DrawnCurve> &curves)
{
    QString rows;
    for (const DrawnCurve &curve : curves) {
        rows += QStringLiteral("<tr><td><span style=\"background-color:%1; color:%1;\">&#9608;&#9608;</span> %2</td>"
                               "<td align=\"right\">%3</td><td align=\"right\">%4</td><td align=\"right\">%5</td>"
                               "<td align=\"right\">%6</td><td align=\"right\">%7</td></tr>\n")
                    .arg(QColor(curve.colour).name(), colourName(curve.colour), number(curve.spring.mass),
                         number(curve.spring.springConstant), number(curve.spring.stretch0), curve.spring.period,
                         curve.spring.timeConstant);
    }
    return rows;
}

bool savePicture(const QImage &picture, const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return true;
    return QDir(folder).mkpath(QStringLiteral(".")) && picture.save(QDir(folder).filePath(name), "PNG");
}

int fail(const QString &message)
{
    std::fprintf(stderr, "quivella-doctool: %s\n", qPrintable(message));
    return 1;
}

// The document's date: SOURCE_DATE_EPOCH, else the given seconds, else now.
bool documentDate(const QString &given, QDateTime &date, QString &error)
{
    const QString fromEnvironment = qEnvironmentVariable("SOURCE_DATE_EPOCH");
    const QString &seconds = fromEnvironment.isEmpty() ? given : fromEnvironment;
    if (seconds.isEmpty()) {
        date = QDateTime::currentDateTimeUtc();
        return true;
    }
    bool ok = false;
    const qint64 value = seconds.toLongLong(&ok);
    if (!ok || value < 0) {
        error = QStringLiteral("not a date in seconds since 1970: %1").arg(seconds);
        return false;
    }
    date = QDateTime::fromSecsSinceEpoch(value, QTimeZone::utc());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the run may reach the document: hashes that Qt walks while
    // writing it (its fonts, for one) get a fixed seed instead of a random
    // one, and the clock that Qt reads is in UTC, which the date put in
    // afterwards assumes.
    QHashSeed::setDeterministicGlobalSeed();
    qputenv("TZ", "UTC");
    QApplication application(argc, argv);

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("source"), QStringLiteral("HTML source of the document"));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PDF file to write"));
    const QCommandLineOption picturesOption(QStringLiteral("pictures"),
                                            QStringLiteral("Also save the pictures as PNG files into <folder>."),
                                            QStringLiteral("folder"));
    const QCommandLineOption setOption(QStringLiteral("set"), QStringLiteral("Give the placeholder <name> a value."),
                                       QStringLiteral("name=value"));
    const QCommandLineOption dateOption(QStringLiteral("date"),
                                        QStringLiteral("Date the document <seconds> after 1970 UTC, unless "
                                                       "SOURCE_DATE_EPOCH says otherwise."),
                                        QStringLiteral("seconds"));
    parser.addOption(picturesOption);
    parser.addOption(setOption);
    parser.addOption(dateOption);
    parser.addHelpOption();
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2)
        parser.showHelp(2);
    QDateTime created;
    QString dateError;
    if (!documentDate(parser.value(dateOption), created, dateError))
        return fail(dateError);

    QFile source(arguments.at(0));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1: %2").arg(source.fileName(), source.errorString()));
    const QString html = QString::fromUtf8(source.readAll());

    QHash<QString, QString> values;
    for (const QString &assignment : parser.values(setOption)) {
        const qsizetype equals = assignment.indexOf(u'=');
        if (equals <= 0)
            return fail(QStringLiteral("--set wants name=value, not %1").arg(assignment));
        values.insert(assignment.left(equals), assignment.mid(equals + 1));
    }

    // The tool runs unattended. A box that the program's code opens (a
    // refused parameter, a curve that does not fit) would wait for a user
    // who is not there: close it and fail the run instead.
    QStringList boxes;
    QTimer boxCatcher;
    QObject::connect(&boxCatcher, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes.append(box->text());
            box->close();
        }
    });
    boxCatcher.start(50);

    const SpringCase example = Calculated(WorkedExample);
    values.insert(QStringLiteral("examplePeriod"), example.period);
    values.insert(QStringLiteral("exampleTimeConstant"), example.timeConstant);
    values.insert(QStringLiteral("exampleStretch"), example.stretch);

    // Numbers the lesson ideas quote: periods for three masses, and the
    // stretch at half a period, a quarter period and one period later.
    values.insert(QStringLiteral("periodMass1"), Calculated({1.0, 1.0, 0.1, 0.0, {}, {}, {}}).period);
    values.insert(QStringLiteral("periodMass4"), Calculated({4.0, 1.0, 0.1, 0.0, {}, {}, {}}).period);
    values.insert(QStringLiteral("periodMass9"), Calculated({9.0, 1.0, 0.1, 0.0, {}, {}, {}}).period);
    values.insert(QStringLiteral("halfPeriodStretch"), Calculated({1.0, 1.0, 0.1, 3.1416, {}, {}, {}}).stretch);
    values.insert(QStringLiteral("quarterPeriodStretch"), Calculated({1.0, 1.0, 1.0, 1.5708, {}, {}, {}}).stretch);
    values.insert(QStringLiteral("nextQuarterPeriodStretch"), Calculated({1.0, 1.0, 1.0, 7.854, {}, {}, {}}).stretch);

    QList<DrawnCurve> drawn;
    QHash<QString, QImage> pictures;
    pictures.insert(QStringLiteral("graph-empty.png"), EmptyGraphPicture());
    pictures.insert(QStringLiteral("graph-curves.png"),
                    CurvesGraphPicture(SeriesCurves, SeriesGraphStart, SeriesGraphEnd, drawn));
    values.insert(QStringLiteral("seriesRows"), curveRows(drawn));
    values.insert(QStringLiteral("seriesStart"), number(SeriesGraphStart));
    values.insert(QStringLiteral("seriesEnd"), number(SeriesGraphEnd));

    QList<SetText> windowTexts;
    pictures.insert(QStringLiteral("window.png"),
                    WindowPicture(WorkedExample, ExampleGraphStart, ExampleGraphEnd, windowTexts));
    const QImage contextMenu =
        ContextMenuPicture(WorkedExample, ExampleGraphStart, ExampleGraphEnd, ContextMenuAt, windowTexts);
    pictures.insert(QStringLiteral("context-menu.png"), contextMenu);
    // At the size it has on the screen, at the density the document is laid out at.
    values.insert(QStringLiteral("contextMenuWidth"), QString::number(contextMenu.width()));
    if (!boxes.isEmpty())
        return fail(QStringLiteral("the program refused an example: %1").arg(boxes.join(QStringLiteral("; "))));
    // The picture of the window shows the program's own faces.
    const QStringList windowFaces = FaceProblems(windowTexts);
    if (!windowFaces.isEmpty()) {
        return fail(QStringLiteral("the picture of the window would differ with the fonts of the machine that "
                                   "makes it (scripts/install-deps.sh installs every face it uses): %1")
                        .arg(windowFaces.join(QStringLiteral("; "))));
    }
    values.insert(QStringLiteral("exampleGraphStart"), number(ExampleGraphStart));
    values.insert(QStringLiteral("exampleGraphEnd"), number(ExampleGraphEnd));

    QStringList unknown;
    const QString filled = FillPlaceholders(html, values, unknown);
    if (!unknown.isEmpty())
        return fail(QStringLiteral("%1: no value for %2").arg(source.fileName(), unknown.join(QStringLiteral(", "))));

    const QString pictureFolder = parser.value(picturesOption);
    for (auto picture = pictures.cbegin(); picture != pictures.cend(); ++picture) {
        if (!savePicture(picture.value(), pictureFolder, picture.key()))
            return fail(QStringLiteral("cannot save %1 into %2").arg(picture.key(), pictureFolder));
    }

    const QString &output = arguments.at(1);
    if (!QDir().mkpath(QFileInfo(output).absolutePath()))
        return fail(QStringLiteral("cannot create the folder of %1").arg(output));
    QString error;
    if (!WriteHelpPdf(filled, pictures, QStringLiteral("Quivella help"), created, output, error))
        return fail(error);
    return 0;
}
