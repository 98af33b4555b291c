#include "contacts/csvreader.h"

#include "core/inifile.h"

#include <QStringDecoder>

namespace kp::contacts::csv {
namespace {

constexpr QChar Quote = u'"';

bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }

} // namespace

QString decode(const QByteArray &bytes)
{
    // Some address books write "Unicode" exports: UTF-16 with its byte-order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(QByteArrayView(bytes).sliced(2));
    }
    return decodeText(bytes);
}

Header readHeader(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && isLineEnd(text[pos]))
        ++pos;
    Header header;
    header.quoted = pos < text.size() && text[pos] == Quote;
    // Separators inside quoted names are part of the names, not counted.
    int commas = 0, tabs = 0, semicolons = 0;
    bool inQuotes = false;
    for (qsizetype i = pos; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == Quote)
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (isLineEnd(c))
            break;
        else if (c == u',')
            ++commas;
        else if (c == u'\t')
            ++tabs;
        else if (c == u';')
            ++semicolons;
    }
    QChar separator = u',';
    int chosen = commas;
    if (tabs > commas) {
        separator = u'\t';
        chosen = tabs;
    }
    if (semicolons > chosen)
        separator = u';';
    header.separator = separator;
    Records records(text, separator);
    records.next(header.names);
    return header;
}

Records::Records(const QString &text, QChar separator) : m_text(text), m_separator(separator) {}

bool Records::atLineEnd() const { return isLineEnd(m_text[m_pos]); }

void Records::skipLineEnd()
{
    if (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
        ++m_pos;
    ++m_pos;
    ++m_line;
}

bool Records::next(QStringList &fields)
{
    fields.clear();
    const qsizetype size = m_text.size();
    while (m_pos < size && atLineEnd())
        skipLineEnd();
    if (m_pos >= size)
        return false;
    m_recordLine = m_line;
    QString field;
    while (true) {
        field.clear();
        if (m_text[m_pos] == Quote) {
            ++m_pos;
            while (m_pos < size) {
                qsizetype run = m_pos;
                while (run < size && m_text[run] != Quote && !isLineEnd(m_text[run]))
                    ++run;
                field += QStringView(m_text).sliced(m_pos, run - m_pos);
                m_pos = run;
                if (m_pos == size)
                    break;
                if (isLineEnd(m_text[m_pos])) {
                    field += QLatin1String("\r\n");
                    skipLineEnd();
                    continue;
                }
                // A quote: doubled it stands for one; before a separator, a line end or the
                // end it closes the field.
                if (m_pos + 1 == size) {
                    ++m_pos;
                    break;
                }
                const QChar after = m_text[m_pos + 1];
                if (after == Quote) {
                    field += Quote;
                    m_pos += 2;
                } else if (after == m_separator || isLineEnd(after)) {
                    ++m_pos;
                    break;
                } else {
                    // A stray quote ends the quoted part and stays as text; the rest of the
                    // field is plain, so one slip cannot swallow the rest of the file.
                    qsizetype end = m_pos + 1;
                    while (end < size && m_text[end] != m_separator && !isLineEnd(m_text[end]))
                        ++end;
                    field += QStringView(m_text).sliced(m_pos, end - m_pos);
                    m_pos = end;
                    break;
                }
            }
        } else {
            qsizetype end = m_pos;
            while (end < size && m_text[end] != m_separator && !isLineEnd(m_text[end]))
                ++end;
            field = m_text.sliced(m_pos, end - m_pos);
            m_pos = end;
        }
        if (fields.size() < MaxFields)
            fields << field;
        if (m_pos >= size)
            return true;
        if (m_text[m_pos] == m_separator) {
            ++m_pos;
            if (m_pos == size) {
                // A separator at the very end still ends a field: an empty last one.
                if (fields.size() < MaxFields)
                    fields << QString();
                return true;
            }
            continue;
        }
        skipLineEnd();
        return true;
    }
}

} // namespace kp::contacts::csv
