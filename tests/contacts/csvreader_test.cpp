// Cutting a separated-value file into records and fields, finding its header and separator, and
// decoding its bytes.
#include "contacts/csvreader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kp::contacts::csv;

namespace {

// next() fills the same list again for each record and returns false at the end, so each record is
// copied out before the next call.
std::vector<QStringList> recordsOf(const QString &text, QChar separator)
{
    Records records(text, separator);
    std::vector<QStringList> out;
    QStringList fields;
    while (records.next(fields))
        out.push_back(fields);
    return out;
}

// Writes records as [a|b][c|d] with CR and LF as visible escapes, so that a failed comparison
// prints on one line and shows which kind of line break differs.
QString show(const std::vector<QStringList> &records)
{
    QString s;
    for (const QStringList &r : records)
        s += QLatin1Char('[') + r.join(QLatin1Char('|')) + QStringLiteral("]");
    return s.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

struct CutCase {
    const char *what;
    const char *text;
    char separator;
    std::vector<QStringList> records;
};

TEST(CsvRecords, CutIntoRecordsAndFields)
{
    // A quote closes its field only before a separator, a line end or the end of the text.
    // Otherwise it stays as text and the field goes on as a plain one: "ab"c,d gives ab"c and d,
    // without the opening quote. A line break inside quotes always comes out as CR LF, whether it
    // was a bare LF or already CR LF. A separator at the end of a line adds an empty field,
    // whereas an empty line adds no record.
    const CutCase cases[] = {
        {"plain comma lines", "a,b,c\nd,e,f\n", ',', {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"last line without an end", "a,b\nc,d", ',', {{"a", "b"}, {"c", "d"}}},
        {"last field a single character", "ab,c", ',', {{"ab", "c"}}},
        {"CR LF and CR alone end lines", "a;b\r\nc;d\re;f", ';', {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"tab separated, commas inside", "a,1\tb\n", '\t', {{"a,1", "b"}}},
        {"doubled quotes give one", "\"say \"\"hi\"\"\",x\n", ',', {{"say \"hi\"", "x"}}},
        {"a line break inside quotes gives CR LF", "\"12 Main St\nApt 4\",x\r\ny,z\n", ',',
         {{"12 Main St\r\nApt 4", "x"}, {"y", "z"}}},
        {"a CR LF inside quotes gives CR LF once", "\"a\r\nb\"\n", ',', {{"a\r\nb"}}},
        {"separator inside quotes is text", "\"Lee, Ann\",x\n", ',', {{"Lee, Ann", "x"}}},
        {"quoted last field ends its record at a bare LF", "a,\"b\"\nc,\"d\"", ',', {{"a", "b"}, {"c", "d"}}},
        {"quoted fields on a line of plain ones", "a,\"b,c\",d\n", ',', {{"a", "b,c", "d"}}},
        {"a quote inside a plain field is text", "5\" disk,x\n", ',', {{"5\" disk", "x"}}},
        {"a quote before other text stays", "\"ab\"c,d\n", ',', {{"ab\"c", "d"}}},
        {"a stray quote cannot swallow the lines after it", "\"ab\" c,d\ne,f\n", ',', {{"ab\" c", "d"}, {"e", "f"}}},
        {"empty fields, a separator at the end", ",a,,\n,\n", ',', {{"", "a", "", ""}, {"", ""}}},
        {"empty lines are no records", "\n\na\n\r\n\nb\n\n", ',', {{"a"}, {"b"}}},
        {"an unclosed quote runs to the end", "a,\"b\nc", ',', {{"a", "b\r\nc"}}},
        {"quoted empty field", "\"\",\"\"\n", ',', {{"", ""}}},
    };
    for (const CutCase &c : cases) {
        std::vector<QStringList> expected;
        for (const QStringList &r : c.records)
            expected.push_back(r);
        EXPECT_EQ(show(recordsOf(QString::fromUtf8(c.text), QLatin1Char(c.separator))), show(expected)) << c.what;
    }
}

TEST(CsvRecords, LineCountsPhysicalLines)
{
    Records records(QStringLiteral("h\n\"a\nb\"\n\nc\n"), u',');
    QStringList fields;
    std::vector<int> lines;
    while (records.next(fields))
        lines.push_back(records.line());
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 5}));
}

TEST(CsvRecords, FieldsPastTheBoundAreDropped)
{
    QString line;
    for (int i = 0; i < MaxFields + 50; ++i)
        line += QString::number(i) + QLatin1Char(',');
    // The fields past the bound must still be read up to the line end. If reading stopped at the
    // bound, the next record would begin with the rest of this line instead of "next".
    Records records(line + QStringLiteral("\nnext"), u',');
    QStringList fields;
    ASSERT_TRUE(records.next(fields));
    ASSERT_EQ(fields.size(), MaxFields);
    EXPECT_EQ(fields.last(), QString::number(MaxFields - 1));
    ASSERT_TRUE(records.next(fields));
    EXPECT_EQ(fields, QStringList{QStringLiteral("next")});
}

struct HeaderCase {
    const char *what;
    const char *text;
    char separator;
    bool quoted;
    QStringList names;
};

TEST(CsvHeader, SeparatorQuotedModeAndNames)
{
    // The separator found most often outside quotes wins: two semicolons beat one comma in the
    // "Ort" case. With one of each, the comma and the tab both come before the semicolon, and a
    // header without any separator falls back to the comma. In the "a;b;c" case one quoted name is
    // enough to set the quoted flag.
    const HeaderCase cases[] = {
        {"quoted names with commas", "\"First Name\",\"Last Name\",\"E-mail Address\"\r\nx", ',', true,
         {"First Name", "Last Name", "E-mail Address"}},
        {"two tabs and a semicolon choose the tab", "a\tb\tc;d\n", '\t', false, {"a", "b", "c;d"}},
        {"a comma and a semicolon choose the comma", "a,b;c\n", ',', false, {"a", "b;c"}},
        {"semicolons outnumber commas", "Name;Straße, privat;Ort\n", ';', false, {"Name", "Straße, privat", "Ort"}},
        {"a tab and a semicolon choose the tab", "a\tb;c\n", '\t', false, {"a", "b;c"}},
        {"separators inside quotes are not counted", "\"a;b;c\",d,e\n", ',', true, {"a;b;c", "d", "e"}},
        {"a last name of one character", "First Name,X", ',', false, {"First Name", "X"}},
        {"empty names count", "a,,b\n", ',', false, {"a", "", "b"}},
        {"no separator at all", "Name\n", ',', false, {"Name"}},
        {"empty file", "", ',', false, {}},
    };
    for (const HeaderCase &c : cases) {
        const Header h = readHeader(QString::fromUtf8(c.text));
        EXPECT_EQ(h.separator, QLatin1Char(c.separator)) << c.what;
        EXPECT_EQ(h.quoted, c.quoted) << c.what;
        EXPECT_EQ(h.names, c.names) << c.what;
    }
}

TEST(CsvDecode, ByteOrderMarksAndWindows1252)
{
    EXPECT_EQ(decode("\xEF\xBB\xBFName\n"), QStringLiteral("Name\n"));
    EXPECT_EQ(decode("M\xC3\xBCller"), QStringLiteral("Müller"));
    // A lone \xFC is not valid UTF-8, so the whole text is read as Windows-1252, where \x80 is the
    // euro sign.
    EXPECT_EQ(decode("M\xFCller \x80"), QStringLiteral("Müller €")) << "not UTF-8: Windows-1252";
    // The length is given because UTF-16 text holds zero bytes, at which a QByteArray built from
    // the bare literal would end. The mark FF FE means low byte first and FE FF high byte first,
    // and neither mark appears in the result.
    EXPECT_EQ(decode(QByteArray("\xFF\xFEN\0\xFC\0", 6)), QStringLiteral("Nü"));
    EXPECT_EQ(decode(QByteArray("\xFE\xFF\0N\0\xFC", 6)), QStringLiteral("Nü"));
}

} // namespace
