// Internet shortcut files as other programs write them, and the bytes we write.
#include "bookmarks/shortcutfile.h"

#include <gtest/gtest.h>

namespace kp::bookmarks {
namespace {

// As a program writing UTF-16 saves it: little-endian, with the byte order mark first.
QByteArray utf16le(const QString &text)
{
    // The mark U+FEFF with its low byte first. Neither byte is zero, so the literal reaches the
    // array whole.
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        // Low byte before high: 'h', U+0068, becomes 68 00. A QChar is one UTF-16 unit, so
        // surrogate pairs need no special care.
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// One file's bytes and the address expected from them; an empty address means that none is to be
// found. The first field only names the case when it fails.
struct ReadCase {
    const char *what;
    QByteArray bytes;
    QString address;
};

TEST(ShortcutFile, ReadsTheAddressOfEveryShape)
{
    const QString site = QStringLiteral("https://example.org/a?b=c&d=e");
    // The rows fix the reading rules: the first URL key inside the InternetShortcut section wins,
    // so BASEURL and a URL under DEFAULT do not count. Bytes that are not valid UTF-8 are read as
    // Windows-1252: E9 before a dot cannot be UTF-8 and gives é, while C3 A9 is valid and gives
    // the same single letter. The binary row passes its length, 5, because its first byte is zero
    // and would otherwise end the array at once.
    const ReadCase cases[] = {
        {"ours", "[InternetShortcut]\nURL=https://example.org/a?b=c&d=e", site},
        {"CR LF and a final line end", "[InternetShortcut]\r\nURL=https://example.org/a?b=c&d=e\r\n", site},
        {"the usual saved favourite",
         "[DEFAULT]\r\nBASEURL=https://example.org/\r\n[{000214A0-0000-0000-C000-000000000046}]\r\n"
         "Prop3=19,11\r\n[InternetShortcut]\r\nIDList=\r\nIconFile=https://example.org/favicon.ico\r\n"
         "IconIndex=1\r\nHotKey=0\r\nModified=20F06BA06D07BD014D\r\nURL=https://example.org/a?b=c&d=e\r\n",
         site},
        {"URL before the other keys", "[InternetShortcut]\r\nURL=https://example.org/a?b=c&d=e\r\nIconIndex=0\r\n", site},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=https://example.org/a?b=c&d=e\r\n", site},
        {"UTF-16 with its byte order mark",
         utf16le(QStringLiteral("[InternetShortcut]\r\nURL=http://x\r\n")),
         QStringLiteral("http://x")},
        {"names in other letter cases", "[internetshortcut]\nurl=https://example.org/a?b=c&d=e\n", site},
        {"blanks around names and value", "[ InternetShortcut ]\n  URL =  https://example.org/a?b=c&d=e \t\n", site},
        {"a quoted value", "[InternetShortcut]\nURL=\"https://example.org/a?b=c&d=e\"\n", site},
        {"an old Mac's CR alone", "[InternetShortcut]\rURL=https://example.org/a?b=c&d=e\r", site},
        {"the first of two", "[InternetShortcut]\nURL=https://example.org/a?b=c&d=e\nURL=https://other/\n", site},
        {"an equals sign in the value", "[InternetShortcut]\nURL=https://x/?a==b\n", QStringLiteral("https://x/?a==b")},
        {"a URL key of another section only", "[DEFAULT]\nURL=https://wrong/\n[InternetShortcut]\nIconIndex=0\n", {}},
        {"a comment line", "[InternetShortcut]\n;URL=https://wrong/\nURL=https://example.org/a?b=c&d=e\n", site},
        {"Windows-1252 text", "[InternetShortcut]\nURL=file:///C:/Caf\xE9.htm\n", QStringLiteral("file:///C:/Caf\u00e9.htm")},
        {"UTF-8 text", "[InternetShortcut]\nURL=file:///Caf\xC3\xA9.htm\n", QStringLiteral("file:///Caf\u00e9.htm")},
        {"no key", "[InternetShortcut]\nIconIndex=0\n", {}},
        {"no section", "URL=https://example.org/\n", {}},
        {"empty", "", {}},
        {"binary", QByteArray("\0\x01\x02[\xFF", 5), {}},
        {"an unclosed header", "[InternetShortcut\nURL=https://example.org/a?b=c&d=e\n", site},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(readShortcut(c.bytes), c.address) << c.what;
}

// The bytes are UTF-8 without a byte order mark, and no line end follows the address, even an
// empty one.
TEST(ShortcutFile, WritesExactlyTheHeaderALineFeedAndTheAddress)
{
    const struct {
        QString address;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("https://example.org/"), "[InternetShortcut]\nURL=https://example.org/"},
        {QString(), "[InternetShortcut]\nURL="},
        {QStringLiteral("file:///Caf\u00e9 \u043c\u0438\u0440.htm"),
         "[InternetShortcut]\nURL=file:///Caf\xC3\xA9 \xD0\xBC\xD0\xB8\xD1\x80.htm"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(shortcutBytes(c.address), c.bytes);
        // The round trip has no mark to go by, so the reader must recognise the UTF-8 by itself.
        EXPECT_EQ(readShortcut(shortcutBytes(c.address)), c.address);
    }
}

TEST(ShortcutFile, SafeNamesStayInsideTheFolder)
{
    // Longer than the 255 bytes a name may take, so it has to be cut.
    const QString longTitle(300, QLatin1Char('a'));
    const QString longCyrillic(200, QChar(0x043C)); // two bytes each in UTF-8
    // The suffix is not part of the returned name, but its bytes are kept free: 255 less 4 for
    // ".url" leaves 251. Cuts fall between characters: 125 two-byte letters make 250 bytes, and 62
    // four-byte emoji make 248. The emoji strings are built by replacing a placeholder, since
    // QString can repeat only a single unit and an emoji takes two. A name that is just "." or
    // ".." has its dots replaced, while "...hidden" keeps them.
    const struct {
        QString title;
        QString suffix;
        QString name;
    } cases[] = {
        {QStringLiteral("Qt documentation"), {}, QStringLiteral("Qt documentation")},
        {QStringLiteral("What? <Why> \"now\": a|b*c\\d"), {}, QStringLiteral("What? <Why> \"now\": a|b*c\\d")},
        {QStringLiteral("../../etc/passwd"), {}, QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("/"), {}, QStringLiteral("_")},
        {QStringLiteral("."), {}, QStringLiteral("_")},
        {QStringLiteral(".."), {}, QStringLiteral("__")},
        {QStringLiteral(".."), QStringLiteral(".url"), QStringLiteral("__")},
        {QStringLiteral("...hidden"), {}, QStringLiteral("...hidden")},
        {QString(), {}, QStringLiteral("_")},
        {QString::fromUtf16(u"a\0b", 3), {}, QStringLiteral("a_b")},
        {QStringLiteral("two\nlines\ttab"), {}, QStringLiteral("two_lines_tab")},
        {QString(QChar(0xD800)) + QStringLiteral("x"), {}, QStringLiteral("_x")},
        {longTitle, {}, QString(255, QLatin1Char('a'))},
        {longTitle, QStringLiteral(".url"), QString(251, QLatin1Char('a'))},
        {longCyrillic, QStringLiteral(".url"), QString(125, QChar(0x043C))},
        {QString(130, QChar(0xD83D)).replace(QString(QChar(0xD83D)), QStringLiteral("\U0001F600")),
         QStringLiteral(".url"), QString(62, QChar(0)).replace(QString(QChar(0)), QStringLiteral("\U0001F600"))},
    };
    for (const auto &c : cases) {
        const QString name = safeFileName(c.title, c.suffix);
        EXPECT_EQ(name, c.name) << c.title.toStdString();
        // The limit counts UTF-8 bytes, not characters, and covers the name together with its
        // suffix.
        EXPECT_LE((name + c.suffix).toUtf8().size(), MaxFileNameBytes);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
    }
}

} // namespace
} // namespace kp::bookmarks
