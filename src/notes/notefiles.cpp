#include "notes/notefiles.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "core/outputfile.h"
#include "core/userfile.h"
#include "notes/htmlinput.h"
#include "notes/notebody.h"
#include "notes/rtf/rtf.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <initializer_list>
#include <memory>
#include <vector>

namespace kp::notefiles {

QStringList nameFilters()
{
    return {QStringLiteral("Document in RTF format (*.rtf)"), QStringLiteral("Plain text (*.txt)"),
            QStringLiteral("Web page (*.htm *.html)"), QStringLiteral("Any file (*)")};
}

int typeOfFilter(const QString &nameFilter)
{
    const int at = nameFilters().indexOf(nameFilter);
    return at < 0 ? AnyType : at + 1;
}

namespace {
// Where the file name starts: after the last folder separator.
qsizetype nameStart(const QString &path)
{
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}
qsizetype dotAt(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart(path) ? dot : -1;
}
} // namespace

QString extensionOf(const QString &path)
{
    const qsizetype dot = dotAt(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString replaceExtension(const QString &path, const QString &ext)
{
    const qsizetype dot = dotAt(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

namespace {
bool isHtml(const QString &ext) { return ext == QLatin1String(".htm") || ext == QLatin1String(".html"); }
} // namespace

Format openFormat(const QString &path)
{
    const QString ext = extensionOf(path);
    if (ext == QLatin1String(".rtf"))
        return Format::Rtf;
    return isHtml(ext) ? Format::Html : Format::Text;
}

Format saveFormat(const QString &path)
{
    const QString ext = extensionOf(path);
    if (ext == QLatin1String(".rtf"))
        return Format::Rtf;
    if (ext == QLatin1String(".txt"))
        return Format::Text;
    return isHtml(ext) ? Format::Html : Format::None;
}

QString saveName(const QString &path, int type)
{
    const QString ext = extensionOf(path);
    switch (type) {
    case RtfType: return ext == QLatin1String(".rtf") ? path : replaceExtension(path, QStringLiteral(".rtf"));
    case TextType: return ext == QLatin1String(".txt") ? path : replaceExtension(path, QStringLiteral(".txt"));
    case WebType: return isHtml(ext) ? path : replaceExtension(path, QStringLiteral(".html"));
    default: return path;
    }
}

QString typeSwitchName(const QString &box, int type)
{
    static const char *const exts[] = {".rtf", ".txt", ".html", "."};
    if (type < RtfType || type > AnyType)
        return box;
    return replaceExtension(box.left(260), QLatin1String(exts[type - 1]));
}

void encodeLinkTargets(QTextDocument &doc)
{
    QTextCursor cursor(&doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat format = f.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const QString encoded = rtf::encodeLinkTarget(format.anchorHref());
            if (encoded == format.anchorHref())
                continue;
            format.setAnchorHref(encoded);
            cursor.setPosition(f.position());
            cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

namespace {

// The file a picture's address names, when the page may read it: a relative path with no ".."
// inside the page's folder, reaching no further through links; empty otherwise.
QString pictureFile(const QString &address, const QString &folder)
{
    const QUrl url(address);
    if (!url.scheme().isEmpty() || !url.host().isEmpty() || address.startsWith(QLatin1Char('/')))
        return {};
    const QString path = url.path();
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return {};
    for (const QStringView part : QStringView(path).split(QLatin1Char('/')))
        if (part == u"..")
            return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(folder + QLatin1Char('/') + path).canonicalFilePath();
    if (root.isEmpty() || target.isEmpty() || !target.startsWith(root + QLatin1Char('/')))
        return {};
    return target;
}

// A document that reads pictures from files beside the page (never through QPixmap).
class PictureDocument : public NoteDocument {
public:
    explicit PictureDocument(QString folder) : m_folder(std::move(folder)) {}
    void inlinePictures()
    {
        QTextCursor cursor(this);
        for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                if (!f.charFormat().isImageFormat())
                    continue;
                QTextImageFormat image = f.charFormat().toImageFormat();
                if (image.name().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                    continue;
                const QByteArray bytes = fileBytes(image.name());
                if (bytes.isEmpty())
                    continue; // a broken picture; its address stays
                image.setName(notebody::imageName(bytes, QMimeDatabase().mimeTypeForData(bytes).name().toLatin1()));
                cursor.setPosition(f.position());
                cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(image);
            }
        }
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource)
            return {};
        if (name.scheme() == QLatin1String("data"))
            return NoteDocument::loadResource(type, name);
        const QImage image = notebody::decodePicture(*this, fileBytes(name.toString()));
        return image.isNull() ? QVariant() : QVariant(image);
    }

private:
    QByteArray fileBytes(const QString &name)
    {
        if (auto it = m_read.constFind(name); it != m_read.cend())
            return *it;
        QByteArray bytes;
        if (const QString file = pictureFile(name, m_folder); !file.isEmpty()) {
            try {
                bytes = userfile::read(file);
            } catch (const Error &) {
                // unreadable, too large or no regular file: left as a broken picture
            }
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            if (!QImageReader(&buffer).canRead())
                bytes.clear(); // only pictures are taken in
        }
        m_read.insert(name, bytes);
        return bytes;
    }
    QString m_folder;
    QHash<QString, QByteArray> m_read;
};

} // namespace

QVariant NoteDocument::loadResource(int type, const QUrl &name)
{
    // Only data: URLs: QTextDocument's own loading would read any local file the address names.
    if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String("data"))
        return {};
    QByteArray payload;
    if (!notebody::decodeDataUrl(name.toString(), payload))
        return {};
    const QImage image = notebody::decodePicture(*this, payload);
    return image.isNull() ? QVariant() : QVariant(image);
}

QString refusal(const QByteArray &bytes, Format format)
{
    if (format == Format::Rtf) {
        QByteArrayView view(bytes);
        if (view.startsWith("\xEF\xBB\xBF"))
            view = view.sliced(3);
        while (!view.isEmpty() && (view.front() == ' ' || view.front() == '\t' || view.front() == '\r' || view.front() == '\n'))
            view = view.sliced(1);
        return view.startsWith("{\\rtf") ? QString() : QStringLiteral("is not an RTF document");
    }
    // Text has no NUL bytes and few control characters (a form feed or an end-of-file mark
    // may stand in old files); pictures, archives and programs have many.
    qsizetype controls = 0;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u == 0)
            return QStringLiteral("is not a text file");
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v' && u != 0x1A && u != 0x1B)
            ++controls;
    }
    if (controls > 0 && controls * 100 >= bytes.size())
        return QStringLiteral("is not a text file");
    return {};
}

namespace {

// The costs behind memoryEstimate, from the readers' benchmark (peak heap, Release build) with
// room to spare: per byte of the file, and per thing Qt builds a node, block or cell for.
constexpr qint64 kTextPerByte = 16;
constexpr qint64 kRtfPerByte = 24;
constexpr qint64 kHtmlPerByte = 40;
constexpr qint64 kPerLine = 512;         // a text line or an RTF paragraph, cell or row
constexpr qint64 kPerElement = 2560;     // an HTML element Qt's import holds as a node
constexpr qint64 kPerLikeParagraph = 1024; // a plain paragraph of a run Qt never sees
constexpr qint64 kPerTableRow = 8192;    // the grid cells of a row (up to 64)
// Decoded pictures stay within their budget of four bytes a pixel.
constexpr qint64 kPictures = 4 * notebody::PicturePixelBudget;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

qint64 rtfEstimate(const QByteArray &bytes)
{
    qint64 breaks = 0;
    bool pictures = false;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\\' || !isAsciiLetter(bytes[i + 1]))
            continue;
        qsizetype end = i + 1;
        while (end < bytes.size() && isAsciiLetter(bytes[end]))
            ++end;
        const QByteArrayView word(bytes.constData() + i + 1, end - i - 1);
        if (word == "par" || word == "cell" || word == "row" || word == "sect" || word == "page" || word == "line")
            ++breaks;
        else if (word == "pict")
            pictures = true;
        i = end - 1;
    }
    return kRtfPerByte * bytes.size() + kPerLine * breaks + (pictures ? kPictures : 0);
}

qint64 htmlEstimate(const QByteArray &bytes)
{
    qint64 elements = 0, rows = 0;
    bool pictures = false;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '<' || !isAsciiLetter(bytes[i + 1]))
            continue;
        ++elements;
        qsizetype end = i + 1;
        while (end < bytes.size() && isAsciiLetter(bytes[end]))
            ++end;
        const QByteArray name = QByteArray(bytes.constData() + i + 1, end - i - 1).toLower();
        rows += name == "tr";
        pictures = pictures || name == "img";
    }
    qint64 alike = 0;
    if (elements > 0) {
        htmlinput::LikeParagraphs taken;
        htmlinput::takeLikeParagraphs(decodeText(bytes), taken);
        for (const auto &run : taken.runs)
            alike += qint64(run.taken.size());
    }
    return kHtmlPerByte * bytes.size() + kPerElement * (elements - alike) + kPerLikeParagraph * alike
        + kPerTableRow * rows + (pictures ? kPictures : 0);
}

} // namespace

qint64 memoryEstimate(const QByteArray &bytes, Format format)
{
    switch (format) {
    case Format::Rtf: return rtfEstimate(bytes);
    case Format::Html: return htmlEstimate(bytes);
    default: {
        // The decoded text and the document's blocks.
        const qint64 lines = bytes.count('\n') + bytes.count('\r') + 1;
        return kTextPerByte * bytes.size() + kPerLine * lines;
    }
    }
}

namespace {

// Qt's HTML import matches style rules against every ancestor of every element, so deep
// nesting costs time by the square of its depth. Start tags of these elements beyond this
// depth are dropped with their end tags; their content joins the element at the limit.
constexpr int kMaxHtmlNesting = 128;
// Tables and lists cost more per level (each is a frame or a list object too) and real
// pages nest them a few levels: beyond this depth a table's or list's own tags are dropped,
// its cells and items joining the cell or item that holds it.
constexpr int kMaxHtmlBlockNesting = 32;
// Columns of one table, as the RTF reader keeps them.
constexpr int kMaxHtmlTableColumns = 64;

bool isNamed(QStringView name, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *n : names)
        if (name.compare(QStringView(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isNestable(QStringView name)
{
    return isNamed(name, {u"div", u"span", u"blockquote", u"center", u"font", u"b", u"i", u"u", u"s", u"em", u"strong",
                          u"small", u"big", u"sub", u"sup", u"code", u"tt", u"strike", u"del", u"ins", u"q", u"cite",
                          u"section", u"article", u"main", u"header", u"footer", u"nav", u"aside", u"figure"});
}

// What stands in for a dropped start tag of a table's or list's part, so words stay apart.
enum class Part { None, Container, Line, Word };

Part tablePart(QStringView name)
{
    if (isNamed(name, {u"table"}))
        return Part::Container;
    if (isNamed(name, {u"tr", u"caption"}))
        return Part::Line;
    if (isNamed(name, {u"td", u"th"}))
        return Part::Word;
    if (isNamed(name, {u"thead", u"tbody", u"tfoot", u"col", u"colgroup"}))
        return Part::Line;
    return Part::None;
}

Part listPart(QStringView name)
{
    if (isNamed(name, {u"ul", u"ol", u"dl", u"menu", u"dir"}))
        return Part::Container;
    if (isNamed(name, {u"li", u"dt", u"dd"}))
        return Part::Line;
    return Part::None;
}

// Open lists and whether each one's tags are being dropped.
struct ListNesting
{
    std::vector<bool> dropped;

    bool drop(Part part, bool closing)
    {
        if (part == Part::Container) {
            if (!closing) {
                dropped.push_back(dropped.size() >= size_t(kMaxHtmlBlockNesting));
                return dropped.back();
            }
            if (dropped.empty())
                return false;
            const bool was = dropped.back();
            dropped.pop_back();
            return was;
        }
        return !dropped.empty() && dropped.back();
    }
};

// The column span a cell's start tag asks for: its colspan value's digits (offset and length
// in tag) and the number, 1 when it has none.
struct ColumnSpan
{
    qsizetype at = -1, length = 0;
    qint64 span = 1;
};

ColumnSpan columnSpan(QStringView tag)
{
    static const QRegularExpression attribute(QStringLiteral("\\bcolspan\\s*=\\s*[\"']?\\s*(\\d+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = attribute.match(tag.toString());
    if (!m.hasMatch())
        return {};
    ColumnSpan c{m.capturedStart(1), m.capturedLength(1), 0};
    const QStringView digits = m.capturedView(1);
    c.span = digits.size() > 9 ? kMaxHtmlTableColumns + 1 : qMax<qint64>(1, digits.toLongLong());
    return c;
}

// Open tables: whether each one's tags are being dropped (nested too deep), and its current
// row's columns. Qt keeps a table as a full grid, so one row of many cells (or one wide
// colspan) in a long table would make every row that wide: a row's cells past the limit are
// dropped, their content joining its last cell a line each, and spans are cut to fit.
struct TableNesting
{
    struct Open {
        bool dropped = false;
        int columns = 0;
        qint64 row = 0;
        // The last row each column is taken in by a cell spanning rows from above: Qt puts a
        // row's cells past those, so they count against the row's columns too.
        std::vector<qint64> takenUntil = std::vector<qint64>(kMaxHtmlTableColumns, -1);
    };
    std::vector<Open> open;

    // Whether the tag is dropped; a cell's start tag may instead be rewritten to a narrower span.
    bool drop(Part part, QStringView name, QStringView tag, bool closing, QString &rewritten)
    {
        if (part == Part::Container) {
            if (!closing) {
                open.push_back({open.size() >= size_t(kMaxHtmlBlockNesting)});
                return open.back().dropped;
            }
            if (open.empty())
                return false;
            const bool was = open.back().dropped;
            open.pop_back();
            return was;
        }
        if (open.empty()) {
            if (closing)
                return false;
            open.push_back({}); // rows and cells outside a table: Qt's parser makes one
        }
        Open &t = open.back();
        if (t.dropped)
            return true;
        if (part == Part::Word) {
            if (closing) // a full row's last cell stays open for the cells past it
                return t.columns >= kMaxHtmlTableColumns;
            while (t.columns < kMaxHtmlTableColumns && t.takenUntil[size_t(t.columns)] >= t.row)
                ++t.columns;
            if (t.columns >= kMaxHtmlTableColumns)
                return true;
            const ColumnSpan span = columnSpan(tag);
            const qint64 room = kMaxHtmlTableColumns - t.columns;
            bool ok = false;
            const int rows = htmlinput::attribute(tag, u"rowspan").toInt(&ok); // as Qt reads it
            const auto take = [&t, ok, rows](qint64 columns) {
                if (ok && rows > 1)
                    for (qint64 c = t.columns; c < t.columns + columns; ++c)
                        t.takenUntil[size_t(c)] = t.row + rows - 1;
            };
            if (span.span > room) {
                rewritten = tag.first(span.at).toString();
                rewritten += QString::number(room);
                rewritten += tag.sliced(span.at + span.length);
                take(room);
                t.columns = kMaxHtmlTableColumns;
                return true;
            }
            take(span.span);
            t.columns += int(span.span);
        } else if (!closing && name.compare(u"tr", Qt::CaseInsensitive) == 0) {
            t.columns = 0;
            ++t.row;
        }
        return false;
    }
};

QString limitNesting(const QString &html)
{
    const qsizetype n = html.size();
    QString out;
    qsizetype copied = 0;
    int depth = 0;
    TableNesting tables;
    ListNesting lists;
    htmlinput::scanTags(html, [&](const htmlinput::Tag &t) {
        if (t.cutOff) {
            // A tag cut off by the end of the file holds no text, and Qt would still take its
            // attributes.
            if (out.isEmpty())
                out.reserve(n);
            out += QStringView(html).sliced(copied, t.start - copied);
            copied = n;
            return false;
        }
        const QStringView name = t.name;
        const bool closing = t.closing;
        const bool selfClosing = html[t.end - 2] == QLatin1Char('/');
        bool drop = false;
        QString standIn;
        if (isNestable(name) && !selfClosing) {
            if (!closing) {
                drop = ++depth > kMaxHtmlNesting;
            } else {
                drop = depth > kMaxHtmlNesting;
                depth = qMax(0, depth - 1);
            }
        } else if (const Part inTable = tablePart(name); inTable != Part::None) {
            const bool deep = !tables.open.empty() && tables.open.back().dropped;
            drop = tables.drop(inTable, name, QStringView(html).sliced(t.start, t.end - t.start), closing, standIn);
            if (drop && standIn.isEmpty() && !closing)
                standIn = inTable == Part::Word && deep ? QStringLiteral(" ") : QStringLiteral("<br>");
        } else if (const Part inList = listPart(name); inList != Part::None) {
            drop = lists.drop(inList, closing);
            if (!closing)
                standIn = QStringLiteral("<br>");
        }
        if (drop) {
            if (out.isEmpty())
                out.reserve(n);
            out += QStringView(html).sliced(copied, t.start - copied);
            out += standIn;
            copied = t.end;
        }
        return true;
    });
    if (copied == 0)
        return html;
    if (copied < n)
        out += QStringView(html).sliced(copied);
    return out;
}

// Qt's CSS reader warns on standard error about a font size of zero or less in pixels or points,
// then leaves the size as it was. Such sizes are taken out of style attributes and style
// elements first, with the same result and no warning; the text keeps every character.
QString dropEmptyFontSizes(const QString &html)
{
    static const QRegularExpression size(QStringLiteral(R"((?<![\w.])[-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?(?:px|pt)(?![\w-]))"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    const auto clean = [&](qsizetype from, qsizetype to) {
        auto it = size.globalMatch(QStringView(html).sliced(from, to - from));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            bool number = false;
            const double value = m.capturedView().chopped(2).toDouble(&number);
            if (!number || value > 0)
                continue;
            out += QStringView(html).sliced(copied, from + m.capturedStart() - copied);
            copied = from + m.capturedEnd();
        }
    };
    qsizetype sheet = -1; // where the open style element's content starts
    htmlinput::scanTags(html, [&](const htmlinput::Tag &t) {
        const bool isStyle = t.name.compare(u"style", Qt::CaseInsensitive) == 0;
        if (t.closing) {
            if (isStyle && sheet >= 0)
                clean(sheet, t.start);
            sheet = -1;
            return true;
        }
        const QStringView tag = QStringView(html).sliced(t.start, t.end - t.start);
        qsizetype at = 0, length = 0;
        if (!htmlinput::attribute(tag, u"style", &at, &length).isNull())
            clean(t.start + at, t.start + at + length);
        if (isStyle && !t.cutOff)
            sheet = t.end;
        return true;
    });
    if (sheet >= 0)
        clean(sheet, html.size()); // a style element left open runs to the end
    if (copied == 0)
        return html;
    out += QStringView(html).sliced(copied);
    return out;
}

} // namespace

void readHtml(const QByteArray &bytes, const QString &folder, QTextDocument &doc)
{
    // Pictures are read here as images and kept inside the note as data: URLs, so the page
    // needs neither its folder later nor a GUI application to load them.
    QByteArray exported;
    {
        QString pageHtml;
        {
            // Gone before the note is built from it: the two documents are never held at once,
            // nor the page (whose export gave each of its blocks a layout) and its export's bytes.
            PictureDocument page(folder);
            QFont font = doc.defaultFont();
            font.setFamily(QStringLiteral("Times New Roman"));
            page.setDefaultFont(font);
            {
                const QString html
                    = dropEmptyFontSizes(
                        limitNesting(htmlinput::inlineClassRules(htmlinput::capRowSpans(decodeText(bytes)))));
                std::vector<QString> pictures;
                const QString withoutPictures = htmlinput::takePictures(html, pictures);
                htmlinput::LikeParagraphs alike;
                page.setHtml(htmlinput::takeLikeParagraphs(withoutPictures, alike));
                if ((!alike.runs.empty() && !htmlinput::putLikeParagraphs(page, withoutPictures, alike))
                    || (!pictures.empty() && !htmlinput::placePictures(page, pictures)))
                    page.setHtml(html);
            }
            page.inlinePictures();
            pageHtml = page.toHtml();
        }
        exported = notebody::utf8(pageHtml);
    }
    notebody::load(exported, doc);
    encodeLinkTargets(doc);
}

namespace {

QByteArray readNoteBytes(const QString &path, Format format)
{
    QByteArray bytes = userfile::read(path);
    if (const QString why = refusal(bytes, format); !why.isEmpty())
        throw Error(QStringLiteral("\"%1\" %2").arg(userfile::displayName(path), why));
    if (const qint64 estimate = memoryEstimate(bytes, format); estimate > MemoryCeiling)
        throw Error(QStringLiteral("\"%1\" is too large to open as a note: reading it would take about %2 MB of "
                                   "memory, more than the %3 MB a note may take.")
                        .arg(userfile::displayName(path))
                        .arg((estimate + 1024 * 1024 - 1) / (1024 * 1024))
                        .arg(MemoryCeiling / (1024 * 1024)));
    return bytes;
}

} // namespace

QByteArray readBody(const QString &path)
{
    if (openFormat(path) == Format::Text)
        return notebody::storeText(decodeText(readNoteBytes(path, Format::Text)));
    NoteDocument doc;
    readFile(path, doc);
    return notebody::store(doc);
}

void readFile(const QString &path, QTextDocument &doc)
{
    const Format format = openFormat(path);
    const QByteArray bytes = readNoteBytes(path, format);
    switch (format) {
    case Format::Rtf:
        rtf::read(bytes, doc);
        break;
    case Format::Html:
        readHtml(bytes, QFileInfo(path).absolutePath(), doc);
        break;
    default:
        doc.setPlainText(decodeText(bytes));
        break;
    }
}

namespace {

// Pictures become files named after the page's path and a number; the page names them relative.
// Each file goes through the same checks as the page; false (error set) when one cannot be written.
bool htmlWithPictureFiles(const QTextDocument &doc, const QString &path, QString &html, QString *error)
{
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->setMetaInformation(QTextDocument::DocumentTitle, QFileInfo(path).absoluteFilePath());
    QHash<QString, QString> written; // picture name -> file name
    int number = 0;
    QTextCursor cursor(copy.get());
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = f.charFormat().toImageFormat();
            const QString name = image.name();
            if (!written.contains(name)) {
                const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(name));
                QImage picture = res.value<QImage>();
                if (picture.isNull())
                    picture = res.value<QPixmap>().toImage();
                if (picture.isNull())
                    continue;
                const QString file = path + QString::number(++number) + QStringLiteral(".png");
                // An existing picture file is replaced.
                if (!outputfile::write(file, notebody::pngBytes(picture), error))
                    return false;
                written.insert(name, QFileInfo(file).fileName());
                if (image.width() <= 0)
                    image.setWidth(picture.width());
                if (image.height() <= 0)
                    image.setHeight(picture.height());
            }
            image.setName(written.value(name));
            cursor.setPosition(f.position());
            cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
    html = copy->toHtml();
    return true;
}

} // namespace

bool writeFile(const QTextDocument &doc, const QString &path, QString *error)
{
    switch (saveFormat(path)) {
    case Format::Rtf: return outputfile::write(path, rtf::write(doc), error);
    case Format::Text: return outputfile::write(path, doc.toPlainText().toUtf8(), error);
    case Format::Html: {
        // The page itself is checked before any picture is written beside it.
        QString html;
        if (!outputfile::allowed(path, error))
            return false;
        return htmlWithPictureFiles(doc, path, html, error) && outputfile::write(path, html.toUtf8(), error);
    }
    default: return false;
    }
}

} // namespace kp::notefiles
