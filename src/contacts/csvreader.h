#pragma once
// Reading a separated-value file of contacts, as address books and mail programs export them:
// a header line naming the columns, then one record per contact. Fields may be quoted on any
// line ("" is a quote inside one, and a line break inside one belongs to the value; a quote
// before other text closes the quoted part and stays as text); the
// separator is a comma, a semicolon or a tab. Widget-free and without the database, so the
// fuzz harness drives it alone.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kp::contacts::csv {

// Fields of a line past this many are read over and dropped: nothing can be paired with them.
inline constexpr int MaxFields = 200;

// The file's bytes as text: UTF-16 when it starts with that byte-order mark, else UTF-8 when
// valid (a byte-order mark dropped), otherwise Windows-1252.
QString decode(const QByteArray &bytes);

struct Header {
    QStringList names;       // the first line's fields, at most MaxFields
    QChar separator = u',';  // the most frequent of comma, tab, semicolon on that line
    bool quoted = false;     // the line begins with a double quote
};

// The first record of text: its separator (counted outside quotes; ties go to the comma, then
// the tab) and its fields cut by it.
Header readHeader(const QString &text);

// Cuts text into records, one at a time, in linear time. A line end is LF, CR LF or CR alone;
// inside quotes it belongs to the value, as CR LF. A line with nothing on it is no record.
// The last line needs no line end.
class Records {
public:
    Records(const QString &text, QChar separator);
    // The next record's fields (at most MaxFields); false at the end of the text.
    bool next(QStringList &fields);
    // The line on which the record last read begins, from 1.
    int line() const { return m_recordLine; }

private:
    bool atLineEnd() const;
    void skipLineEnd();

    QString m_text; // shared, not copied: the records outlive any temporary given
    qsizetype m_pos = 0;
    QChar m_separator;
    int m_line = 1;
    int m_recordLine = 0;
};

} // namespace kp::contacts::csv
