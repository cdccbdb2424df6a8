// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpDocument.h"

#include "Faces.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>

namespace {

constexpr int Resolution = 300;
const QMarginsF PageMargins(20.0, 18.0, 20.0, 20.0); // mm
constexpr double FooterGap = 6.0;                    // mm between the text and the page number

QFont documentFont(double pointSize)
{
    // A face the project installs everywhere, so the pages come out the same on every build machine.
    // Laid out unhinted, the text takes the widths its faces were drawn with, not those that the
    // machine's font settings (fontconfig's hinting) would give it on a screen.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(pointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Qt dates the document by the clock when it begins writing, with no way
// to give it another date. The dates are put in afterwards, in place and at
// the same length, so that the offsets of the cross-reference table stay
// right. The program's time zone is UTC, where Qt writes D:YYYYMMDDHHmmSSZ
// in the document information and, since Qt 6.8, also a modification date
// and ISO dates with +00:00 in the XMP metadata.
bool putDate(QByteArray &pdf, const QByteArray &key, const QByteArray &date, bool required)
{
    int found = 0;
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        const qsizetype from = at + key.size();
        const QByteArray written = pdf.mid(from, date.size());
        bool sameForm = written.size() == date.size();
        for (qsizetype i = 0; sameForm && i < date.size(); ++i) {
            const bool digit = date[i] >= '0' && date[i] <= '9';
            sameForm = digit ? (written[i] >= '0' && written[i] <= '9') : written[i] == date[i];
        }
        if (!sameForm)
            return false;
        pdf.replace(from, date.size(), date);
        ++found;
    }
    return required ? found == 1 : found <= 1;
}

bool setCreationDate(QByteArray &pdf, const QDateTime &created)
{
    const QDateTime utc = created.toUTC();
    const QByteArray pdfDate = utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
    const QByteArray xmpDate = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "+00:00\"";
    return putDate(pdf, "/CreationDate (D:", pdfDate, true) && putDate(pdf, "/ModDate (D:", pdfDate, false) &&
           putDate(pdf, "xmp:CreateDate=\"", xmpDate, false) && putDate(pdf, "xmp:ModifyDate=\"", xmpDate, false) &&
           putDate(pdf, "xmp:MetadataDate=\"", xmpDate, false);
}

} // namespace

QString FillPlaceholders(const QString &text, const QHash<QString, QString> &values, QStringList &unknown)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([A-Za-z0-9_]+)\\}\\}"));
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text)) {
        result += text.mid(done, match.capturedStart() - done);
        const QString name = match.captured(1);
        const auto value = values.constFind(name);
        if (value == values.cend()) {
            unknown.append(name);
            result += match.captured();
        } else {
            result += *value;
        }
        done = match.capturedEnd();
    }
    return result + text.mid(done);
}

bool WriteHelpPdf(const QString &html, const QHash<QString, QImage> &pictures, const QString &title,
                  const QDateTime &created, const QString &fileName, QString &error)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("quivella-doctool"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Newer Qt gives every document a random identifier; one made from the
    // title and the date keeps two builds of the same sources identical.
    writer.setDocumentId(QUuid::createUuidV5(QUuid(), title + u' ' + created.toUTC().toString(Qt::ISODate)));
#endif
    writer.setResolution(Resolution);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, PageMargins, QPageLayout::Millimeter));
    const QRect body = writer.pageLayout().paintRectPixels(Resolution);

    QTextDocument document;
    document.setDefaultFont(documentFont(10.0));
    document.setDocumentMargin(0.0);
    for (auto picture = pictures.cbegin(); picture != pictures.cend(); ++picture)
        document.addResource(QTextDocument::ImageResource, QUrl(picture.key()), picture.value());
    document.setHtml(html);
    // Lay the text out for the PDF's density, one page body at a time.
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(body.size());

    const int pages = document.pageCount();
    const QFont footerFont = documentFont(9.0);
    QStringList footers;
    for (int page = 0; page < pages; ++page)
        footers.append(QStringLiteral("%1 \u00b7 %2 / %3").arg(title).arg(page + 1).arg(pages));

    // Every piece of text in the face it asks for, or no document at all.
    QList<SetText> texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isImageFormat())
                texts.append({format.font().resolve(document.defaultFont()), fragment.fragment().text()});
        }
    }
    for (const QString &footer : footers)
        texts.append({footerFont, footer});
    const QStringList faceProblems = FaceProblems(texts, &writer);
    if (!faceProblems.isEmpty()) {
        error = QStringLiteral("%1 would differ with the fonts of the machine that makes it (scripts/install-deps.sh "
                               "installs every face it uses): %2")
                    .arg(fileName, faceProblems.join(QStringLiteral("; ")));
        return false;
    }

    QPainter painter;
    if (!painter.begin(&writer)) {
        error = QStringLiteral("cannot paint on %1").arg(fileName);
        return false;
    }
    // The pictures are line drawings: compressed as photographs, their thin lines would blur.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const double footerTop = body.height() + FooterGap * Resolution / 25.4;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        const QRectF view(0.0, double(page) * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0.0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        // A line that starts or ends right on the page's edge would be drawn
        // on both pages, hidden on one but still found by a text search.
        context.clip = view.adjusted(0.0, 1.0, 0.0, -1.0);
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(footerFont);
        painter.setPen(QColor(0x4f, 0x5b, 0x66));
        painter.drawText(QRectF(0.0, footerTop, body.width(), body.height()), Qt::AlignHCenter | Qt::AlignTop,
                         footers.at(page));
    }
    painter.end();

    QByteArray bytes = pdf.data();
    if (!setCreationDate(bytes, created)) {
        error =
            QStringLiteral("cannot date %1: no single creation date, or a date in an unknown form, in what Qt wrote")
                .arg(fileName);
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}
