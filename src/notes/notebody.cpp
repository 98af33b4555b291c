#include "notes/notebody.h"

#include "core/inifile.h"
#include "core/stoprequest.h"
#include "notes/htmlinput.h"
#include "notes/quickhtml.h"
#include "notes/rtf/rtf.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <vector>

namespace kp::notebody {

namespace {

QByteArrayView content(const QByteArray &body)
{
    QByteArrayView view(body);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    qsizetype i = 0;
    while (i < view.size() && (view[i] == ' ' || view[i] == '\t' || view[i] == '\r' || view[i] == '\n'))
        ++i;
    return view.sliced(i);
}

bool isDataUrl(const QString &name)
{
    return name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Decodes a data: URL picture once and hands it to the document, so layout need not.
// Any other address is registered as no picture: left to itself, QTextDocument would read the
// local file it names (a device, or anything the user can read) when laying the note out.
void registerImage(QTextDocument &doc, const QString &name, QSet<QString> &done)
{
    if (done.contains(name))
        return;
    done.insert(name);
    const QUrl url(name);
    if (!isDataUrl(name)) {
        doc.addResource(QTextDocument::ImageResource, url, QImage());
        return;
    }
    // Not looked up first: the look-up itself would decode the picture, outside the budget.
    QByteArray payload;
    if (!decodeDataUrl(name, payload))
        return;
    const QImage image = decodePicture(doc, payload);
    if (!image.isNull())
        doc.addResource(QTextDocument::ImageResource, url, image);
}

// Stops early once the program is asked to end: decoding many pictures takes long.
void registerImages(QTextDocument &doc)
{
    QSet<QString> done;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            if (stopRequested())
                return;
            registerImage(doc, f.toImageFormat().name(), done);
        }
    }
    const QTextFrameFormat root = doc.rootFrame()->frameFormat();
    if (root.hasProperty(QTextFormat::BackgroundImageUrl))
        registerImage(doc, root.stringProperty(QTextFormat::BackgroundImageUrl), done);
}

void collectTables(QTextFrame *frame, std::vector<QTextTable *> &tables)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            tables.push_back(table);
        collectTables(child, tables);
    }
}

// Where each <table> of Qt's HTML ends, in the order the tables open (the document's order).
std::vector<qsizetype> tableEnds(const QString &html)
{
    std::vector<qsizetype> ends;
    std::vector<size_t> open;
    const QLatin1String start("<table"), end("</table>");
    qsizetype at = 0;
    while (true) {
        const qsizetype s = html.indexOf(start, at);
        const qsizetype e = html.indexOf(end, at);
        if (s >= 0 && (e < 0 || s < e)) {
            open.push_back(ends.size());
            ends.push_back(-1);
            at = s + start.size();
        } else if (e >= 0) {
            if (!open.empty()) {
                ends[open.back()] = e + end.size();
                open.pop_back();
            }
            at = e + end.size();
        } else {
            break;
        }
    }
    return ends;
}

// Qt's export writes the page's background picture as the body's background attribute, but
// its import does not read it back; take it from the body tag ourselves.
void restoreBackgroundPicture(QTextDocument &doc, const QString &html)
{
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    if (root.hasProperty(QTextFormat::BackgroundImageUrl))
        return;
    const qsizetype body = html.indexOf(QLatin1String("<body"));
    if (body < 0)
        return;
    const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), body);
    const QLatin1String attribute(" background=\"");
    const qsizetype at = html.indexOf(attribute, body);
    if (at < 0 || (tagEnd >= 0 && at > tagEnd))
        return;
    const qsizetype valueStart = at + attribute.size();
    const qsizetype valueEnd = html.indexOf(QLatin1Char('"'), valueStart);
    if (valueEnd < 0)
        return;
    root.setProperty(QTextFormat::BackgroundImageUrl, html.mid(valueStart, valueEnd - valueStart));
    doc.rootFrame()->setFrameFormat(root);
}

// Qt's HTML import gets two things wrong that its export wrote right: it adds an empty
// paragraph after a table whose next paragraph has text, and it gives a coloured cell's
// paragraphs the cell's colour as their own. Both are put back as stored.
void repairImport(QTextDocument &doc, const QString &html)
{
    std::vector<QTextTable *> tables;
    collectTables(doc.rootFrame(), tables);
    if (tables.empty())
        return;
    const std::vector<qsizetype> ends = tableEnds(html);
    for (size_t i = 0; i < tables.size(); ++i) {
        QTextTable *table = tables[i];
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c || cell.format().background().style() == Qt::NoBrush)
                    continue;
                const QBrush cellBrush = cell.format().background();
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    QTextBlock b = it.currentBlock();
                    if (!b.isValid() || b.blockFormat().background() != cellBrush)
                        continue;
                    QTextCursor cursor(b);
                    QTextBlockFormat f = b.blockFormat();
                    f.clearBackground();
                    cursor.setBlockFormat(f);
                }
            }

        if (i >= ends.size() || ends[i] < 0)
            continue;
        const QString after = QStringView(html).mid(ends[i], 200).trimmed().toString();
        if (after.startsWith(QLatin1String("<p style=\"-qt-paragraph-type:empty")))
            continue; // the empty paragraph was stored
        const QTextBlock gap = doc.findBlock(table->lastPosition() + 1);
        const QTextBlock next = gap.next();
        if (gap.length() != 1 || !next.isValid() || next.position() != gap.position() + 1)
            continue;
        if (QTextFrame *parent = table->parentFrame(); next.position() > parent->lastPosition())
            continue;
        // Merge the gap into what follows, keeping the follower's paragraph and list formats.
        QTextCursor cursor(gap);
        cursor.setBlockFormat(next.blockFormat());
        cursor.setBlockCharFormat(next.charFormat());
        cursor.deleteChar();
    }
}

QString escapeAttribute(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

Format detect(const QByteArray &body)
{
    const QByteArrayView view = content(body);
    if (view.startsWith("{\\rtf"))
        return Format::Rtf;
    if (view.startsWith("<!DOCTYPE HTML"))
        return Format::Native;
    return Format::PlainText;
}

namespace {

// The body read into the emptied document; false when given up on a request to end. Qt's own
// steps (its HTML import, plain text) cannot be interrupted: the request is looked at around
// them.
bool build(const QByteArray &body, QTextDocument &doc, bool quickly)
{
    switch (detect(body)) {
    case Format::Rtf:
        rtf::read(body, doc);
        break;
    case Format::Native: {
        const QByteArrayView view = content(body);
        const QString original = QString::fromUtf8(view.data(), view.size());
        std::vector<QString> pictures;
        QString html = quickly ? htmlinput::takePictures(original, pictures) : original;
        quickhtml::Prepared prepared;
        if (stopRequested())
            return false;
        if (!quickly || !quickhtml::prepare(html, prepared) || !quickhtml::load(prepared, doc)) {
            if (stopRequested())
                return false;
            doc.setHtml(html);
        }
        if (stopRequested())
            return false;
        if (!pictures.empty() && !htmlinput::placePictures(doc, pictures)) {
            html = original;
            doc.setHtml(html);
        }
        repairImport(doc, html);
        restoreBackgroundPicture(doc, html);
        registerImages(doc);
        break;
    }
    case Format::PlainText: {
        QString text = kp::decodeText(body);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        doc.setPlainText(text);
        break;
    }
    }
    return !stopRequested();
}

bool loadBody(const QByteArray &body, QTextDocument &doc, bool quickly)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    // Also drops the previous note's pictures, which setHtml and setPlainText would keep.
    doc.clear();
    resetPictureBudget(doc);
    const bool built = !stopRequested() && build(body, doc, quickly);
    if (!built) {
        doc.clear();
        resetPictureBudget(doc);
    }
    doc.setUndoRedoEnabled(undo);
    return built;
}

} // namespace

bool load(const QByteArray &body, QTextDocument &doc)
{
    return loadBody(body, doc, true);
}

void loadThroughQtImport(const QByteArray &body, QTextDocument &doc)
{
    loadBody(body, doc, false);
}

namespace {

// The body of a text that plain text loading brings back as it is: paragraph separators
// become line feeds, and with `fromFile` also a carriage return alone or before a line feed
// (as QTextDocument::setPlainText splits them).
bool textAsBody(QString text, bool fromFile, QByteArray &body)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QChar::ParagraphSeparator) {
            c = QLatin1Char('\n');
        } else if (c == QLatin1Char('\r') && fromFile) {
            c = QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\r') || c == QChar::Nbsp || c == QChar::LineSeparator || c == QChar::ObjectReplacementCharacter
                   || c == QChar::ByteOrderMark || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1) {
            return false; // what plain text would not bring back as it is
        }
        text[out++] = c;
    }
    text.truncate(out);
    body = utf8(text);
    return detect(body) == Format::PlainText;
}

// Text with no formatting at all (an imported text file, say) is kept as the text itself:
// Qt's HTML spends some 150 bytes on every empty paragraph, so a file of a million empty
// lines would be stored, and held while storing, as hundreds of megabytes.
bool storesAsText(const QTextDocument &doc, QByteArray &body)
{
    const QTextFrameFormat root = doc.rootFrame()->frameFormat();
    if (!doc.rootFrame()->childFrames().isEmpty() || root.hasProperty(QTextFormat::BackgroundBrush)
        || root.hasProperty(QTextFormat::BackgroundImageUrl))
        return false;
    const QTextBlockFormat plainBlock;
    const QTextCharFormat plainChar;
    // When the document has no format beyond the plain ones, no block can have another:
    // asking every block for its formats costs a tree look-up each.
    bool onlyPlain = true;
    for (const QTextFormat &f : doc.allFormats()) {
        if (f.isFrameFormat())
            continue; // the root frame's, checked above
        if (f != plainBlock && f != plainChar) {
            onlyPlain = false;
            break;
        }
    }
    for (QTextBlock b = doc.begin(); !onlyPlain && b.isValid(); b = b.next()) {
        if (b.blockFormat() != plainBlock || b.charFormat() != plainChar || b.textList())
            return false;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat() != plainChar)
                return false;
    }
    return textAsBody(doc.toRawText(), false, body);
}

} // namespace

QByteArray storeText(const QString &text)
{
    if (QByteArray body; textAsBody(text, true, body))
        return body;
    QTextDocument doc;
    doc.setPlainText(text);
    return store(doc);
}

QByteArray store(const QTextDocument &doc)
{
    if (QByteArray text; storesAsText(doc, text))
        return text;
    QString html = doc.toHtml();

    // Pictures named otherwise than by a data: URL: inline their image.
    QSet<QString> seen;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            if (isDataUrl(name) || seen.contains(name))
                continue;
            seen.insert(name);
            const QByteArray png = pngBytes(resourcePicture(doc, name));
            if (png.isEmpty())
                continue; // nothing to inline; the reference stays as it was
            html.replace(QLatin1String("src=\"") + escapeAttribute(name) + QLatin1Char('"'),
                         QLatin1String("src=\"") + imageName(png, "image/png") + QLatin1Char('"'));
        }
    }
    return utf8(html);
}

QByteArray utf8(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    bytes.squeeze();
    return bytes;
}

QString imageName(const QByteArray &encoded, const QByteArray &mimeType)
{
    return QLatin1String("data:") + QLatin1String(mimeType) + QLatin1String(";base64,")
        + QLatin1String(encoded.toBase64());
}

bool decodeDataUrl(const QString &name, QByteArray &bytes, QString *mediaType)
{
    if (!isDataUrl(name))
        return false;
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    const QString header = name.mid(5, comma - 5).toLower();
    bytes = header.endsWith(QLatin1String(";base64")) ? QByteArray::fromBase64(QStringView(name).mid(comma + 1).toLatin1())
                                                      : QByteArray::fromPercentEncoding(QStringView(name).mid(comma + 1).toUtf8());
    if (mediaType)
        *mediaType = header.section(QLatin1Char(';'), 0, 0);
    return true;
}

QImage resourcePicture(const QTextDocument &doc, const QString &name)
{
    const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.typeId() == QMetaType::QImage)
        return resource.value<QImage>();
    if (resource.typeId() == QMetaType::QPixmap)
        return resource.value<QPixmap>().toImage();
    QImage image;
    if (resource.typeId() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    return image;
}

namespace {

const char *const pictureBudgetProperty = "kpPicturePixels";

QImage overBudgetPlaceholder(QSize size)
{
    QImage image(360, 48, QImage::Format_RGB32);
    image.fill(QColor(0xEE, 0xEE, 0xEE));
    if (qGuiApp) { // text needs fonts, which need a GUI application
        QPainter painter(&image);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
        painter.drawText(image.rect().adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Picture of %1 x %2 not shown: the note's pictures would take more "
                                        "than %3 MB")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(PicturePixelBudget * 4 / (1024 * 1024)));
    }
    return image;
}

} // namespace

void resetPictureBudget(QTextDocument &doc) { doc.setProperty(pictureBudgetProperty, qint64(0)); }

QImage decodePicture(QTextDocument &doc, const QByteArray &bytes, const char *format, bool *placeholder)
{
    if (placeholder)
        *placeholder = false;
    const auto overBudget = [placeholder](QSize size) {
        if (placeholder)
            *placeholder = true;
        return overBudgetPlaceholder(size);
    };
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    const qint64 used = doc.property(pictureBudgetProperty).toLongLong();
    // A reader that cannot tell the size before decoding is held to the budget afterwards.
    if (size.isValid() && qint64(size.width()) * size.height() > PicturePixelBudget - used)
        return overBudget(size);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (pixels > PicturePixelBudget - used)
        return overBudget(image.size());
    doc.setProperty(pictureBudgetProperty, used + pixels);
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray png;
    if (image.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}

} // namespace kp::notebody
