#include "notes/notefiles.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "notes/notebody.h"
#include "notes/rtf/rtf.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <memory>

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
                const QByteArray bytes = fileBytes(image.name());
                if (bytes.isEmpty() || image.name().startsWith(QLatin1String("data:")))
                    continue;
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
        QImage image;
        image.loadFromData(fileBytes(name.toString()));
        return image.isNull() ? QVariant() : QVariant(image);
    }

private:
    QByteArray fileBytes(const QString &name) const
    {
        const QUrl url(name);
        const QString local = url.isLocalFile() ? url.toLocalFile() : name;
        if (url.scheme().size() > 1 && !url.isLocalFile())
            return {};
        QFile file(QFileInfo(local).isAbsolute() ? local : m_folder + local);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString m_folder;
};

} // namespace

QVariant NoteDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource || name.scheme() != QLatin1String("data"))
        return QTextDocument::loadResource(type, name);
    const QString text = name.toString();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const bool base64 = QStringView(text).mid(5, comma - 5).endsWith(QLatin1String(";base64"));
    const QByteArray payload = base64 ? QByteArray::fromBase64(QStringView(text).mid(comma + 1).toLatin1())
                                      : QByteArray::fromPercentEncoding(QStringView(text).mid(comma + 1).toUtf8());
    QImage image;
    image.loadFromData(payload);
    return image.isNull() ? QVariant() : QVariant(image);
}

void readFile(const QString &path, QTextDocument &doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    switch (openFormat(path)) {
    case Format::Rtf:
        rtf::read(bytes, doc);
        break;
    case Format::Html: {
        // Pictures are read here as images and kept inside the note as data: URLs, so the page
        // needs neither its folder later nor a GUI application to load them.
        PictureDocument page(QFileInfo(path).absolutePath() + QLatin1Char('/'));
        QFont font = doc.defaultFont();
        font.setFamily(QStringLiteral("Times New Roman"));
        page.setDefaultFont(font);
        page.setHtml(decodeText(bytes));
        page.inlinePictures();
        notebody::load(page.toHtml().toUtf8(), doc);
        encodeLinkTargets(doc);
        break;
    }
    default:
        doc.setPlainText(decodeText(bytes));
        break;
    }
}

namespace {

// Pictures become files named after the page's path and a number; the page names them relative.
QString htmlWithPictureFiles(const QTextDocument &doc, const QString &path)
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
                picture.save(file, "PNG"); // an existing picture file is overwritten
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
    return copy->toHtml();
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace

bool writeFile(const QTextDocument &doc, const QString &path, QString *error)
{
    switch (saveFormat(path)) {
    case Format::Rtf: return writeBytes(path, rtf::write(doc), error);
    case Format::Text: return writeBytes(path, doc.toPlainText().toUtf8(), error);
    case Format::Html: return writeBytes(path, htmlWithPictureFiles(doc, path).toUtf8(), error);
    default: return false;
    }
}

} // namespace kp::notefiles
