#pragma once
// Note files: which reader and writer a file name selects, how the save and open dialogs
// rename by file type, and the reading and writing themselves. Extensions are compared
// exactly, letter case included (".RTF" is not ".rtf").
#include <QString>
#include <QStringList>
#include <QTextDocument>

namespace kp::notefiles {

// The dialogs' file types, in filter order (1-based positions).
enum FileType { RtfType = 1, TextType = 2, WebType = 3, AnyType = 4 };

// Qt name filters of the open and save dialogs, in FileType order.
QStringList nameFilters();
// The 1-based position of a name filter (AnyType when it is not one of ours).
int typeOfFilter(const QString &nameFilter);

// From the last "." of the file name (not of a folder) on, as written; empty without a dot.
QString extensionOf(const QString &path);
// Replaces the file name's extension, or appends ext when the name has none.
QString replaceExtension(const QString &path, const QString &ext);

enum class Format { Rtf, Text, Html, None };

// Opening: ".rtf" RTF, ".htm"/".html" HTML, anything else plain text.
Format openFormat(const QString &path);
// Saving: ".rtf", ".txt", ".htm"/".html"; anything else writes nothing.
Format saveFormat(const QString &path);
// The name a save writes under, by the type chosen in the dialog.
QString saveName(const QString &path, int type);
// The dialog's name box after switching to type: its extension replaced by ".rtf", ".txt",
// ".html" or "." (any file). An empty box becomes the bare extension.
QString typeSwitchName(const QString &box, int type);

// Replaces doc's content with the file's, read as openFormat says. Throws kp::Error (naming
// the file) when it cannot be read (see userfile::read) or is no note of its format (see
// refusal); doc is then untouched.
void readFile(const QString &path, QTextDocument &doc);

// The file as a note's stored body (notebody::store of what readFile reads), for imports that
// show nothing: a text file is stored without building a document. Throws as readFile does.
QByteArray readBody(const QString &path);

// Why bytes are no note file of the format, as the end of a sentence naming the file ("is not
// a text file"); empty when they are one. RTF starts with "{\rtf"; text and HTML have no NUL
// byte and under 1 % of other control characters.
QString refusal(const QByteArray &bytes, Format format);

// The most heap reading a note file may take, the document, Qt's import and the stored body
// together (see docs/performance.md): a file whose estimate passes it is refused unread.
inline constexpr qint64 MemoryCeiling = 1024LL * 1024 * 1024;
// About the most heap reading the bytes as the format takes, from their size and what they
// hold (lines, paragraphs, cells, elements, pictures), counted without building anything.
qint64 memoryEstimate(const QByteArray &bytes, Format format);

// An HTML page, as readFile reads one. Pictures come from data: URLs and from regular files
// inside folder (relative addresses without "..", links not leading out, each within the size
// limit); every other picture stays a broken one with its address.
void readHtml(const QByteArray &bytes, const QString &folder, QTextDocument &doc);

// Writes doc as saveFormat says, replacing an existing file. HTML pages get the full path as
// their title, and their pictures are written beside them as files named after the path.
// Returns false when nothing was written (no writer for the extension, or a failed write);
// error, when given, then says why the write failed (left empty for a name no writer takes).
bool writeFile(const QTextDocument &doc, const QString &path, QString *error = nullptr);

// A document that decodes data: URL pictures itself, as QImage, and loads nothing else:
// QTextDocument's own loading goes through QPixmap, which aborts a program without a GUI
// application (korvelpad-cli), and reads any local file a picture's address names.
class NoteDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Link targets read from HTML are kept encoded as notes keep them (see rtf::encodeLinkTarget).
void encodeLinkTargets(QTextDocument &doc);

} // namespace kp::notefiles
