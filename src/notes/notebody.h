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
// document shows them at once. Never throws on bad input.
void load(const QByteArray &body, QTextDocument &doc);

// The same, with the native format read by Qt's HTML import alone rather than the quicker
// path for plain paragraphs; tests compare the two.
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

// An image encoded as PNG; empty when it cannot be.
QByteArray pngBytes(const QImage &image);

} // namespace kp::notebody
