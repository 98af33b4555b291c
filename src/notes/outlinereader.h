#pragma once
// Reading the outline files of two other note-taking programs, TreePad (.hjt) and KeyNote
// (.knt), node by node: each node's name, its depth in the outline and its body as the Memo
// column keeps it. Widget- and database-free; outlineimport.h writes the nodes.
//
// Both are line files. A line ends at CR LF, LF or CR; the last one may have no end. A file
// whose bytes are valid UTF-8 (a byte-order mark allowed) is read as UTF-8, any other as
// Windows-1252. Bodies that are RTF keep their characters as RTF escapes.
#include <QByteArray>
#include <QString>

namespace kp::notes::outline {

enum class Format { TreePad, KeyNote };

// Fixed bodies: a plain-text body starts with the header and ends with the brace; the empty
// bodies of a TreePad node of a type without text and of a KeyNote section without text.
inline constexpr char PlainTextHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}}\\viewkind4\\uc1\\pard\\f0\\fs20 ";
inline constexpr char PlainTextLineEnd[] = "\\par ";
inline constexpr char EmptyTreePadBody[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\par}";
inline constexpr char EmptyKeyNoteBody[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}}\\viewkind4\\uc1\\pard\\f0\\fs20}";
inline constexpr char TreePadEndMarker[] = "<end node> 5P9i0s8y19Z";

struct Node {
    QString name;
    int depth = 0;     // as the file says: may be negative or deeper than any table
    QByteArray body;   // as stored: RTF, or our own format for an HTML article
};

class Reader {
public:
    // bytes is the whole file. folder is where pictures of HTML articles may be read from
    // (the file's folder); empty reads none.
    Reader(QByteArray bytes, Format format, QString folder = {});

    // Reads the first line: whether it carries the format's mark ("TreePad" in any letter
    // case; "GFKNT"). Call once, before next().
    bool hasMark();

    // The next node. False once the nodes are done: fewer than two bytes left, only line ends
    // and blanks left, or (KeyNote) the end mark "%%". Throws kp::Error when the file is
    // damaged: a depth that is no whole number, or the file ending inside a node or while
    // the next node is sought. A KeyNote file ending with "%%" before a section's text gives
    // no node for that section.
    bool next(Node &node);

    Format format() const { return m_format; }
    bool isUtf8() const { return m_utf8; }
    // Where the reader stands in the file and the file's size, in bytes.
    qint64 position() const { return m_pos; }
    qint64 size() const { return m_bytes.size(); }
    // The 1-based number of the line read last.
    int lineNumber() const { return m_lineNumber; }

private:
    bool readLine();
    void needLine(const char *what);
    bool nodesDone() const;
    int depthOf(QByteArrayView text) const;
    QString text(QByteArrayView bytes) const;
    bool nextTreePad(Node &node);
    bool nextKeyNote(Node &node);

    QByteArray m_bytes;
    Format m_format;
    QString m_folder;
    bool m_utf8 = false;
    qsizetype m_pos = 0;
    QByteArrayView m_line; // the current line, a view into m_bytes
    int m_lineNumber = 0;
    // Carried from node to node: the TreePad type, the KeyNote name and depth.
    QByteArray m_type;
    QString m_name;
    int m_depth = 0;
};

// RTF text whose non-ASCII characters (UTF-8) are written as \uN? escapes: RTF itself is
// 7-bit, and our reader takes raw bytes as the document's code page.
QByteArray rtfFromUtf8(QByteArrayView utf8);
// One line of plain text as RTF text: "\", "{", "}" as control symbols, a tab as \tab,
// non-ASCII characters as \uN? escapes.
void appendRtfText(QByteArray &out, QStringView text);
// A KeyNote name without its accelerator marks: "&" is removed and the character after it
// kept as it is ("A && B" gives "A & B"); a final "&" stays.
QString withoutAccelerators(const QString &name);

} // namespace kp::notes::outline
