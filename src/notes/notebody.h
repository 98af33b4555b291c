#pragma once
// A note's body as the Memo column keeps it. We store Qt rich-text HTML with every picture
// inlined as a data: URL, so one body is self-contained; loading also takes RTF (what the
// imports write) and plain text, told apart by their first bytes.
#include <QByteArray>
#include <QString>

class QImage;
class QTextDocument;

namespace kp::notebody {

enum class Format { Native, Rtf, PlainText };

// Native: starts with "<!DOCTYPE HTML" (what QTextDocument::toHtml writes); Rtf: starts with
// "{\rtf"; anything else is plain text. A UTF-8 byte order mark and leading white space are
// passed over first.
Format detect(const QByteArray &body);

// Replaces the document's content with the body. Plain text is UTF-8 when valid, otherwise
// Windows-1252. Pictures of a native body are registered as document resources, so the
// document shows them at once. Never throws on bad input. Gives up once the program is asked
// to end (core/stoprequest.h), looked at between the steps of loading and inside the long
// ones: false then, and the document is left empty.
bool load(const QByteArray &body, QTextDocument &doc);

// The same, with the native format read by Qt's HTML import alone rather than the quicker
// paths for plain paragraphs and for pages of many pictures; tests compare the two.
void loadThroughQtImport(const QByteArray &body, QTextDocument &doc);

// The document in our own format. Pictures the document holds under other names (resources
// added by name) are inlined as PNG data: URLs. A document without any formatting is stored
// as its text (UTF-8), unless that text would read as another format.
QByteArray store(const QTextDocument &doc);

// What store() gives for a document holding this plain text, without building the document
// where the text can be stored as it is: a document spends a balanced-tree insertion on
// every line, which dominates reading a file of millions of lines.
QByteArray storeText(const QString &text);

// The name under which a picture's encoded bytes (PNG, JPEG, ...) are kept in a document:
// a data: URL, so storing keeps the very bytes. mimeType like "image/png".
QString imageName(const QByteArray &encoded, const QByteArray &mimeType);

// The bytes a data: URL holds (base64 or percent-encoded) and its media type, lower case;
// false for any other name.
bool decodeDataUrl(const QString &name, QByteArray &bytes, QString *mediaType = nullptr);

// The picture a document holds under a name as a resource (an image, a pixmap or encoded
// bytes); null when it holds none.
QImage resourcePicture(const QTextDocument &doc, const QString &name);

// The pictures of one note decode to at most this many pixels in all (256 MB at four bytes a
// pixel): a few hostile pictures of a few hundred kilobytes could otherwise take gigabytes. A
// picture past the budget shows as a placeholder saying so; its bytes stay in the note.
inline constexpr qint64 PicturePixelBudget = 64LL * 1024 * 1024;

// Starts the document's picture budget afresh (a new note in it).
void resetPictureBudget(QTextDocument &doc);

// The picture the bytes encode (format as QImageReader names it; null: guessed), decoded
// within what is left of doc's budget, or the placeholder when it would not fit; null when the
// bytes are no picture. placeholder, when given, says which of the two it is.
QImage decodePicture(QTextDocument &doc, const QByteArray &bytes, const char *format = nullptr,
                     bool *placeholder = nullptr);

// The text in UTF-8 in a buffer of its own size: toUtf8 keeps room for three bytes a
// character, which a stored body would hold for as long as it lives.
QByteArray utf8(QStringView text);

// An image encoded as PNG; empty when it cannot be.
QByteArray pngBytes(const QImage &image);

} // namespace kp::notebody
