/*
 * Turns an outline file held whole in memory into nodes, one per call of next(). The constructor
 * settles the encoding once, hasMark() rewinds and consumes the first line, and next() then hands
 * over to the parser for the format. Both parsers pull lines through needLine(), which throws at
 * the end of the file, and share the position, the current line and values carried between nodes,
 * so nodes can only be read forward and in order. Bodies leave as RTF, with characters outside
 * ASCII escaped, or as the stored note form for HTML articles.
 */
#include "notes/outlinereader.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"


#include <algorithm>
#include <limits>
#include <utility>

namespace kp::notes::outline {
namespace {

constexpr char Cr = '\r';
constexpr char Lf = '\n';

bool isBlank(char c) { return c == Cr || c == Lf || c == ' ' || c == '\t'; }

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF; a sequence cut off
// at the end is invalid), checked in place: decoding the file to learn this would hold a copy
// twice its size.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        // lowest is the smallest code point that needs this many bytes. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong; C0 and C1 could only start overlong forms, so
        // the two-byte range begins at C2.
        uint lowest = 0, code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, lowest = 0x80, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, lowest = 0x800, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, lowest = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The distance to the end counts the lead byte too, so it must exceed extra: a three-byte
        // sequence needs a distance of at least 3.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

bool startsWithRtf(QByteArrayView body)
{
    return body.startsWith("{\\rtf");
}

} // namespace

QByteArray rtfFromUtf8(QByteArrayView utf8)
{
    // Plain ASCII is returned without decoding. Otherwise the split falls before the first byte of
    // a multi-byte character, so the rest decodes on its own.
    qsizetype ascii = 0;
    while (ascii < utf8.size() && uchar(utf8[ascii]) < 0x80)
        ++ascii;
    if (ascii == utf8.size())
        return utf8.toByteArray();
    QByteArray out = utf8.first(ascii).toByteArray();
    out.reserve(utf8.size() + utf8.size() / 4);
    const QString rest = QString::fromUtf8(utf8.sliced(ascii));
    for (const QChar c : rest) {
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else {
            // \uN takes a signed 16-bit number; \uc1 in the header makes "?" the one fallback.
            out += "\\u";
            out += QByteArray::number(qint16(c.unicode()));
            out += '?';
        }
    }
    return out;
}

// Unlike rtfFromUtf8(), whose input is already RTF, this takes literal text, so backslashes and
// braces must be escaped or they would be read as markup.
void appendRtfText(QByteArray &out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word; without it, letters that follow would become part
            // of its name.
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u";
            out += QByteArray::number(qint16(u));
            out += '?';
        }
    }
}

QString withoutAccelerators(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == QLatin1Char('&') && i + 1 < name.size()) {
            ++i; // the character after the mark is kept unexamined
        }
        out += name[i];
    }
    return out;
}

Reader::Reader(QByteArray bytes, Format format, QString folder)
    : m_bytes(std::move(bytes)), m_format(format), m_folder(std::move(folder))
{
    // Reads the member, because the parameter has been moved from by now.
    m_utf8 = isValidUtf8(m_bytes);
}

bool Reader::readLine()
{
    const qsizetype size = m_bytes.size();
    if (m_pos >= size)
        return false;
    qsizetype end = m_pos;
    const char *data = m_bytes.constData();
    while (end < size && data[end] != Cr && data[end] != Lf)
        ++end;
    m_line = QByteArrayView(data + m_pos, end - m_pos);
    m_pos = end;
    if (m_pos < size && data[m_pos] == Cr)
        ++m_pos;
    // Takes a lone LF or the second half of CR LF, so CR LF counts as one line end, while LF CR
    // counts as two.
    if (m_pos < size && data[m_pos] == Lf && (m_pos == end || data[m_pos - 1] == Cr))
        ++m_pos;
    ++m_lineNumber;
    return true;
}

void Reader::needLine(const char *what)
{
    // A failed read leaves the counter alone, so the message names the last line that was there.
    if (!readLine())
        throw Error(QStringLiteral("The file ends %1 (after line %2).")
                        .arg(QLatin1String(what))
                        .arg(m_lineNumber));
}

bool Reader::nodesDone() const
{
    // The size is signed: for an empty file the limit is -1 and the position 0 already passes it.
    if (m_pos >= m_bytes.size() - 1)
        return true;
    // Line ends and blanks after the last node are no node of their own.
    for (qsizetype i = m_pos; i < m_bytes.size(); ++i)
        if (!isBlank(m_bytes[i]))
            return false;
    return true;
}

int Reader::depthOf(QByteArrayView value) const
{
    // Parsing as 64-bit first lets 2147483648 be reported instead of wrapping to a negative depth.
    // An empty value fails to parse and throws as well.
    const QByteArrayView trimmed = value.trimmed();
    bool ok = false;
    const qlonglong depth = trimmed.toLongLong(&ok, 10);
    if (!ok || depth < std::numeric_limits<int>::min() || depth > std::numeric_limits<int>::max())
        throw Error(QStringLiteral("The depth \"%1\" on line %2 is not a whole number.")
                        .arg(text(value.first(std::min<qsizetype>(value.size(), 40))))
                        .arg(m_lineNumber));
    return int(depth);
}

QString Reader::text(QByteArrayView bytes) const
{
    // The file as a whole decides, not each line.
    return m_utf8 ? QString::fromUtf8(bytes) : windows1252Text(bytes);
}

bool Reader::hasMark()
{
    m_pos = 0;
    m_lineNumber = 0;
    if (!readLine())
        return false;
    // The mark may stand anywhere in the line, so a byte-order mark in front does not hide it.
    if (m_format == Format::TreePad)
        return m_line.toByteArray().toLower().contains("treepad");
    return m_line.contains("GFKNT");
}

bool Reader::next(Node &node)
{
    return m_format == Format::TreePad ? nextTreePad(node) : nextKeyNote(node);
}

bool Reader::nextTreePad(Node &node)
{
    if (nodesDone())
        return false;
    while (true) {
        needLine("before the next node");
        if (m_line == "<node>")
            break;
        // Skips the two letters and the one character after them: "dt=RTF" gives "RTF". A line
        // with nothing more clears the type, which then falls back to "Text" below.
        if (m_line.startsWith("dt"))
            m_type = m_line.size() > 3 ? m_line.sliced(3).toByteArray() : QByteArray();
    }
    needLine("inside a node, before its name");
    node.name = text(m_line);
    needLine("inside a node, before its depth");
    node.depth = depthOf(m_line);
    if (m_type.isEmpty())
        m_type = "Text";
    const char *inside = "inside a node, before its end mark";
    if (m_type == "Text") {
        QByteArray body = PlainTextHeader;
        while (true) {
            needLine(inside);
            if (m_line == TreePadEndMarker)
                break;
            // Each line gets its own paragraph end, blank lines included: "a" and "b" become
            // "a\par b\par " before the closing brace.
            appendRtfText(body, text(m_line));
            body += PlainTextLineEnd;
        }
        body += '}';
        node.body = std::move(body);
    } else if (m_type == "RTF") {
        QByteArray body;
        while (true) {
            needLine(inside);
            if (m_line == TreePadEndMarker)
                break;
            body.append(m_line);
            body += "\r\n";
        }
        // Only RTF from a UTF-8 file needs escapes; Windows-1252 bytes are passed on as they are.
        node.body = m_utf8 && startsWithRtf(body) ? rtfFromUtf8(body) : std::move(body);
    } else if (m_type == "HTML") {
        // An HTML article keeps its content: our HTML reader makes a note of it.
        QString html;
        // Line feeds go between lines only, so "a" and "b" give "a\nb" with none at the end.
        for (bool first = true;; first = false) {
            needLine(inside);
            if (m_line == TreePadEndMarker)
                break;
            if (!first)
                html += QLatin1Char('\n');
            html += text(m_line);
        }
        notefiles::NoteDocument doc;
        notefiles::readHtml(html.toUtf8(), m_folder, doc);
        node.body = notebody::store(doc);
    } else {
        // The body of any other type is read and dropped, which leaves the reader just past the
        // end mark for the next call. The node keeps its name and depth. Types compare by exact
        // case, so "html" lands here.
        do
            needLine(inside);
        while (m_line != TreePadEndMarker);
        node.body = EmptyTreePadBody;
    }
    return true;
}

bool Reader::nextKeyNote(Node &node)
{
    // The previous call may have stopped on "%%"; as it stays the current line, further calls keep
    // returning false.
    if (m_line == "%%" || nodesDone())
        return false;
    while (true) {
        needLine("before the next section");
        if (m_line == "%:" || m_line == "%-" || m_line == "%%")
            break;
        if (m_line.startsWith("NN")) {
            m_name = m_line.size() > 3 ? text(m_line.sliced(3)) : QString();
            // A new name starts again at depth 0, so a level counts only when its line comes after
            // this one. An "ND" line replaces the name but leaves the depth.
            m_depth = 0;
        } else if (m_line.startsWith("ND")) {
            m_name = m_line.size() > 3 ? text(m_line.sliced(3)) : QString();
        } else if (m_line.startsWith("LV")) {
            m_depth = depthOf(m_line.size() > 3 ? m_line.sliced(3) : QByteArrayView());
        }
    }
    // The end mark before any text: that section makes no item.
    if (m_line == "%%")
        return false;
    // Name and depth are not cleared afterwards: a section that gives neither takes those of the
    // section before.
    node.name = withoutAccelerators(m_name);
    node.depth = m_depth;
    if (m_line == "%-") {
        node.body = EmptyKeyNoteBody;
        return true;
    }
    QByteArray body;
    while (true) {
        needLine("inside a section's text");
        if (m_line == "%+" || m_line == "%-" || m_line == "%" || m_line == "%%")
            break; // stays the current line: "%%" ends the file
        body.append(m_line);
        body += "\r\n";
    }
    node.body = m_utf8 && startsWithRtf(body) ? rtfFromUtf8(body) : std::move(body);
    return true;
}

} // namespace kp::notes::outline
