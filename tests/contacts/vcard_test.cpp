// vCard files: the reader's quirks, the mapping onto a contact's columns rule by rule, the
// writer's folding and escaping, and cards written by us read back to the same columns.
#include "contacts/contactfixture.h"

#include "contacts/vcard.h"

#include <QBuffer>
#include <QImage>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::contacts::vcard;
using kp::test::pictureBytes;

namespace {

// The body must close each of its own lines with CRLF: the END line is appended directly, so an
// unfinished last line would run into it. VERSION comes ahead of everything the caller passes.
QByteArray card(const QByteArray &version, const QByteArray &body)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "END:VCARD\r\n";
}

// Reads a file that has to hold exactly one card and maps that card. A fatal ASSERT cannot be used
// in a function that returns a value, so a wrong count is recorded as a failure and an empty
// Contact goes back; the caller's checks then run on and fail as well.
Contact only(const QByteArray &file)
{
    const Parsed parsed = parse(file);
    if (parsed.cards.size() != 1) {
        ADD_FAILURE() << "cards: " << parsed.cards.size();
        return {};
    }
    return toContact(parsed.cards.front());
}

// Turns a column map into one line of text, so that a failed comparison prints both sides
// readably. QVariantMap iterates in key order, so equal maps give equal text whatever the order of
// insertion. Byte arrays appear by size only and other values as plain text, so a check of picture
// bytes or of a value's type has to compare the variants directly.
QString describe(const QVariantMap &columns)
{
    QStringList lines;
    for (auto it = columns.begin(); it != columns.end(); ++it)
        lines << it.key() + QLatin1Char('=')
                + (it.value().typeId() == QMetaType::QByteArray ? QStringLiteral("<%1 bytes>").arg(it.value().toByteArray().size())
                                                               : it.value().toString());
    return lines.join(QLatin1String("; "));
}

using Columns = std::vector<std::pair<const char *, QVariant>>;

// The order of the pairs does not matter, since the map sorts by name. If a case named a column
// twice, the later value would win.
QVariantMap columnMap(const Columns &columns)
{
    QVariantMap map;
    for (const auto &[name, value] : columns)
        map.insert(QString::fromLatin1(name), value);
    return map;
}

// One card and all that must come out of it. Because the whole column set is compared, a column
// that is filled unexpectedly fails the case just as a missing one does.
struct MappingCase {
    const char *name;
    QByteArray file;
    Columns columns; // exactly the columns the card fills
    // How many properties found no column. It is checked along with the columns, so a value cannot
    // be dropped unnoticed.
    int unplaced;
    // Kept outside the columns: FN ends up here and fills no column of its own.
    QString title;
};

// Each mapping rule and each quirk of the format, as small cards.
TEST(VcardMapping, CardsFillTheirColumns)
{
    // Expected text is decoded as UTF-8, while the card bytes are passed raw. That lets a card
    // hold a single byte such as \xfc and still be compared with the proper letter.
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    // The overflow rule in numbers: of ten work EMAIL lines, w1 takes BusinessEmail, w2 to w5 the
    // four Business free fields, w6 to w9 the four Personal ones, and w10 is counted as unplaced.
    // Each free field also gets a Type column saying what it holds: 4 for mail, 1 for a phone, 2
    // for a mobile, 3 for a fax, 6 for a pager. Order within a card matters, as untyped values
    // take the home column first and the work column second.
    const MappingCase cases[] = {
        {"N and FN; the title is FN",
         card("3.0", "FN:Dr. Ann Lee\r\nN:Lee;Ann;May;Dr.;Jr.\r\n"),
         {{"LastName", s("Lee")}, {"FirstName", s("Ann")}, {"MiddleName", s("May")}, {"NamePrefix", s("Dr.")}, {"NameSuffix", s("Jr.")}},
         0, s("Dr. Ann Lee")},
        {"without FN the title is first-last",
         card("2.1", "N:Lee;Ann;May;;\r\n"),
         {{"LastName", s("Lee")}, {"FirstName", s("Ann")}, {"MiddleName", s("May")}}, 0, s("Ann Lee")},
        {"without FN and first name the title is the last name",
         card("2.1", "N:Lee;;;;\r\n"), {{"LastName", s("Lee")}}, 0, s("Lee")},
        {"without any name the title is the company",
         card("4.0", "ORG:Example Ltd.;Sales\r\nTITLE:Clerk\r\n"),
         {{"Company", s("Example Ltd.")}, {"Department", s("Sales")}, {"Position", s("Clerk")}}, 0, s("Example Ltd.")},
        {"NICKNAME, BDAY (ISO and basic), ANNIVERSARY",
         card("4.0", "FN:A\r\nNICKNAME:Annie\r\nBDAY:19900517\r\nANNIVERSARY:2015-06-20T10:00:00Z\r\n"),
         {{"Nickname", s("Annie")}, {"Birthday", QDate(1990, 5, 17)}, {"Anniversary", QDate(2015, 6, 20)}}, 0, s("A")},
        {"a birthday without a year has no place",
         card("4.0", "FN:A\r\nBDAY:--0517\r\n"), {}, 1, s("A")},
        {"GENDER and X-GENDER", card("4.0", "FN:A\r\nGENDER:F;she\r\n"), {{"Gender", 2}}, 0, s("A")},
        {"X-GENDER of 3.0", card("3.0", "FN:A\r\nX-GENDER:Male\r\n"), {{"Gender", 1}}, 0, s("A")},
        {"TEL by type: home, work, cell, fax",
         card("3.0", "FN:A\r\nTEL;TYPE=HOME,VOICE:1\r\nTEL;TYPE=WORK:2\r\nTEL;TYPE=CELL:3\r\nTEL;TYPE=work;TYPE=cell:4\r\n"
                     "TEL;TYPE=FAX,WORK:5\r\n"),
         {{"PersonalPhone", s("1")}, {"BusinessPhone", s("2")}, {"PersonalMobile", s("3")}, {"BusinessMobile", s("4")},
          {"BusinessFax", s("5")}},
         0, s("A")},
        {"TEL without type: the first two of a kind, the rest into the free fields",
         card("2.1", "FN:A\r\nTEL:1\r\nTEL:2\r\nTEL:3\r\nTEL;CELL:4\r\nTEL;CELL:5\r\nTEL;CELL:6\r\nTEL;PAGER:7\r\nTEL;HOME;FAX:8\r\n"),
         {{"PersonalPhone", s("1")}, {"BusinessPhone", s("2")}, {"Personal01", s("3")}, {"Personal01Type", 1},
          {"PersonalMobile", s("4")}, {"BusinessMobile", s("5")}, {"Personal02", s("6")}, {"Personal02Type", 2},
          {"Personal03", s("7")}, {"Personal03Type", 6}, {"Personal04", s("8")}, {"Personal04Type", 3}},
         0, s("A")},
        {"typed values past the free fields of their side go to the other side, then nowhere",
         card("3.0", "FN:A\r\nEMAIL;TYPE=WORK:w1\r\nEMAIL;TYPE=WORK:w2\r\nEMAIL;TYPE=WORK:w3\r\nEMAIL;TYPE=WORK:w4\r\n"
                     "EMAIL;TYPE=WORK:w5\r\nEMAIL;TYPE=WORK:w6\r\nEMAIL;TYPE=WORK:w7\r\nEMAIL;TYPE=WORK:w8\r\n"
                     "EMAIL;TYPE=WORK:w9\r\nEMAIL;TYPE=WORK:w10\r\n"),
         {{"BusinessEmail", s("w1")}, {"Business01", s("w2")}, {"Business02", s("w3")}, {"Business03", s("w4")},
          {"Business04", s("w5")}, {"Personal01", s("w6")}, {"Personal02", s("w7")}, {"Personal03", s("w8")},
          {"Personal04", s("w9")}, {"Business01Type", 4}, {"Business02Type", 4}, {"Business03Type", 4},
          {"Business04Type", 4}, {"Personal01Type", 4}, {"Personal02Type", 4}, {"Personal03Type", 4}, {"Personal04Type", 4}},
         1, s("A")},
        {"EMAIL, URL and the messengers",
         card("3.0", "FN:A\r\nitem1.EMAIL;TYPE=INTERNET:a@x\r\nEMAIL;TYPE=INTERNET:b@x\r\nURL;TYPE=WORK:http://w\r\n"
                     "URL:http://h\r\nX-ICQ:123\r\nX-AIM:aim1\r\nX-MSN:msn1\r\n"),
         {{"PersonalEmail", s("a@x")}, {"BusinessEmail", s("b@x")}, {"BusinessWeb", s("http://w")},
          {"PersonalWeb", s("http://h")}, {"PersonalICQ", s("123")}, {"Personal01", s("aim1")}, {"Personal01Type", 13},
          {"Personal02", s("msn1")}, {"Personal02Type", 14}},
         0, s("A")},
        {"ADR home and work; box and extended address join the street",
         card("3.0", "FN:A\r\nADR;TYPE=HOME:;;Elm St 1;Springfield;IL;62701;USA\r\nADR;TYPE=WORK:PO Box 5;Suite 2;Main St 9;Shelbyville;;62565;\r\n"
                     "ADR;TYPE=HOME:;;Third;;;;\r\n"),
         {{"PersonalAddress", s("Elm St 1")}, {"PersonalCity", s("Springfield")}, {"PersonalState", s("IL")},
          {"PersonalZIP", s("62701")}, {"PersonalCountry", s("USA")}, {"BusinessAddress", s("PO Box 5\nSuite 2\nMain St 9")},
          {"BusinessCity", s("Shelbyville")}, {"BusinessZIP", s("62565")}},
         1, s("A")},
        {"ADR without type: home first, then work",
         card("4.0", "FN:A\r\nADR:;;One;;;;\r\nADR:;;Two;;;;\r\n"),
         {{"PersonalAddress", s("One")}, {"BusinessAddress", s("Two")}}, 0, s("A")},
        {"escapes \\, \\; \\n \\\\ in text and structured values",
         card("3.0", "FN:A\\, B\r\nN:Lee\\;Smith;Ann;;;\r\nNOTE:one\\ntwo\\, three\\\\four\\N\r\nORG:X\\;Y;Z\r\n"),
         {{"LastName", s("Lee;Smith")}, {"FirstName", s("Ann")}, {"Memo", s("one\ntwo, three\\four\n")},
          {"Company", s("X;Y")}, {"Department", s("Z")}},
         0, s("A, B")},
        {"folded lines (space and tab), LF alone, any letter case",
         "begin:vcard\nversion:3.0\nfn:Ann\n  Lee\nnote:a long\n\t note\nend:vcard\n",
         {{"Memo", s("a long note")}}, 0, s("Ann Lee")},
        {"quoted-printable with CHARSET of 2.1, soft line breaks",
         card("2.1", "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
                     "NOTE;QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BC=C3=9Fe=0A=\r\naus K=C3=B6ln\r\n"
                     "TITLE;CHARSET=WINDOWS-1252:\x80 5\r\n"),
         {{"LastName", s("Müller")}, {"FirstName", s("Jürgen")}, {"Memo", s("Grüße\naus Köln")}, {"Position", s("€ 5")}},
         0, s("Jürgen Müller")},
        {"text that is not UTF-8 without CHARSET reads as Windows-1252",
         card("2.1", "N:M\xfcller;\r\n"), {{"LastName", s("Müller")}}, 0, s("Müller")},
        {"our own columns come back from our properties",
         card("3.0", "FN:A\r\nX-KORVELPAD-FAMILY:two\\nlines\r\nX-KORVELPAD-SPOUSE:Bo\r\nX-KORVELPAD-CHILDREN:Cy\r\n"
                     "X-KORVELPAD-PERSONALMEMO:p\r\nX-KORVELPAD-BUSINESSMEMO:b\r\nX-KORVELPAD-SALUTATION:2\r\n"
                     "X-KORVELPAD-SUFFIX:3\r\nX-KORVELPAD-CONTACTTYPE:1\r\n"),
         {{"Family", s("two\nlines")}, {"Spouse", s("Bo")}, {"Children", s("Cy")}, {"PersonalMemo", s("p")},
          {"BusinessMemo", s("b")}, {"Saluation", 2}, {"Suffix", 3}, {"ContactType", 1}},
         0, s("A")},
        {"KIND:org marks a company",
         card("4.0", "FN:Acme\r\nKIND:org\r\n"), {{"ContactType", 1}}, 0, s("Acme")},
        {"what has no column is counted, the file's own lines are not",
         card("3.0", "FN:A\r\nUID:1\r\nPRODID:x\r\nREV:2020\r\nROLE:boss\r\nX-FOO:bar\r\nCATEGORIES:a,b\r\nLABEL:street\r\n"), {}, 3,
         s("A")},
        {"a nested card (2.1 AGENT) is passed over",
         card("2.1", "FN:A\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Inner\r\nTEL:9\r\nEND:VCARD\r\nTEL:1\r\n"),
         {{"PersonalPhone", s("1")}}, 1, s("A")},
    };
    for (const MappingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Contact contact = only(c.file);
        // Both sides go through describe(), so a mismatch shows the complete column lists instead
        // of two unprintable maps.
        EXPECT_EQ(describe(contact.columns), describe(columnMap(c.columns)));
        EXPECT_EQ(contact.unplaced, c.unplaced) << contact.unplacedNames.join(u',').toStdString();
        EXPECT_EQ(contact.title, c.title);
    }
}

TEST(VcardReader, SeveralCardsAnyLineEndsAndNoEndAtTheEnd)
{
    // The file opens with a UTF-8 byte order mark, which must not hide the first BEGIN. A stray
    // text line stands between the cards, and the third card uses bare LF and stops without END,
    // yet still has to be delivered.
    const QByteArray file = "\xEF\xBB\xBF" + card("3.0", "FN:One\r\n") + "\r\nnot a card\r\n" + card("4.0", "FN:Two\r\n")
        + "BEGIN:VCARD\nVERSION:2.1\nFN:Three\n";
    const Parsed parsed = parse(file);
    // Fatal, because the lines below index the cards up to 2 and would read past the end if one
    // were lost.
    ASSERT_EQ(parsed.cards.size(), 3u);
    EXPECT_EQ(toContact(parsed.cards[0]).title, QStringLiteral("One"));
    EXPECT_EQ(parsed.cards[1].version, QStringLiteral("4.0"));
    EXPECT_EQ(toContact(parsed.cards[2]).title, QStringLiteral("Three"));
    // The file as a whole yields a single problem entry, however much else in it is unusual; the
    // message prints the entries when the count differs.
    EXPECT_EQ(parsed.problems.size(), 1) << parsed.problems.join(u'\n').toStdString();
}

TEST(VcardReader, ParametersWithAndWithoutNames)
{
    // The first TEL has a quoted list that must split into two types, the second has bare words
    // that count as types without TYPE=, and X-A has a colon and a semicolon inside quotes that
    // must end neither the parameter nor the name part. The type checks use a different letter
    // case from the card, since types compare without regard to case.
    const Parsed parsed =
        parse(card("4.0", "TEL;VALUE=uri;PREF=1;TYPE=\"voice,home\":tel:+1-555\r\nTEL;HOME;cell:2\r\nX-A;LABEL=\"a:b;c\":v\r\n"));
    ASSERT_EQ(parsed.cards.size(), 1u);
    const auto &p = parsed.cards[0].properties;
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(p[0].hasType(u"HOME"));
    EXPECT_TRUE(p[0].hasType(u"voice"));
    EXPECT_EQ(p[0].param(QLatin1String("PREF")), QStringLiteral("1"));
    // The reader keeps the value as written, with its tel: prefix. Only toContact() removes the
    // prefix, as the last check of this test shows.
    EXPECT_EQ(p[0].value, QStringLiteral("tel:+1-555"));
    EXPECT_TRUE(p[1].hasType(u"home"));
    EXPECT_TRUE(p[1].hasType(u"CELL"));
    EXPECT_EQ(p[2].param(QLatin1String("LABEL")), QStringLiteral("a:b;c"));
    EXPECT_EQ(p[2].value, QStringLiteral("v"));
    EXPECT_EQ(toContact(parsed.cards[0]).columns.value(QStringLiteral("PersonalPhone")).toString(), QStringLiteral("+1-555"));
}

TEST(VcardPhoto, JpegKeptBitmapKeptOtherPicturesConverted)
{
    const QByteArray jpeg = pictureBytes(QSize(20, 30), "JPEG");
    const QByteArray bmp = pictureBytes(QSize(8, 6), "BMP");
    const QByteArray png = pictureBytes(QSize(12, 9), "PNG");
    // The cases fix the PhotoType codes: 1 for a bitmap, 2 for JPEG. In the 2.1 case the break at
    // offset 40 is inserted before the one at 20, so the second insertion does not shift the first
    // and the base64 text falls into pieces of 20, 20 and the rest. A blank line follows it.
    struct Case {
        const char *name;
        QByteArray file;
        int type;
        QByteArray bytes; // empty: converted, check the size
        // Looked at only when bytes is empty; the other cases leave it unset.
        QSize size;
    } cases[] = {
        {"3.0 base64 JPEG", card("3.0", "PHOTO;ENCODING=b;TYPE=JPEG:" + jpeg.toBase64() + "\r\n"), 2, jpeg, {}},
        {"2.1 base64 over lines that are not indented",
         card("2.1", "PHOTO;ENCODING=BASE64;TYPE=JPEG:" + jpeg.toBase64().insert(40, "\r\n").insert(20, "\r\n") + "\r\n\r\n"),
         2, jpeg, {}},
        {"4.0 data: address, bitmap", card("4.0", "PHOTO:data:image/bmp;base64," + bmp.toBase64() + "\r\n"), 1, bmp, {}},
        {"PNG converted to JPEG", card("3.0", "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\n"), 2, {}, QSize(12, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Contact contact = only(c.file);
        // These cards hold nothing but the photo, so a count of 0 means the picture itself was
        // accepted.
        EXPECT_EQ(contact.unplaced, 0);
        EXPECT_EQ(contact.columns.value(QStringLiteral("PhotoType")).toInt(), c.type);
        const QByteArray stored = contact.columns.value(QStringLiteral("Photo")).toByteArray();
        // JPEG and bitmap data must come back byte for byte. A converted picture depends on the
        // encoder, so there only its decodability as JPEG and its dimensions are checked.
        if (!c.bytes.isEmpty())
            EXPECT_EQ(stored, c.bytes);
        else
            EXPECT_EQ(QImage::fromData(stored, "JPEG").size(), c.size);
    }
    // Not a picture, an address elsewhere and one too large: counted, nothing stored.
    const QByteArray huge = QByteArray(MaxPhotoBytes + 3, 'x').toBase64();
    // The limit applies to the picture, so huge is built 3 bytes over MaxPhotoBytes before
    // encoding; its base64 text is about a third longer still. The first two bodies are spelled
    // out as QByteArray because a braced list in a range-for needs one common element type.
    for (const QByteArray &body : {QByteArray("PHOTO;ENCODING=b:bm90IGEgcGljdHVyZQ==\r\n"),
                                   QByteArray("PHOTO;VALUE=uri:http://example.org/a.jpg\r\n"),
                                   "PHOTO;ENCODING=b;TYPE=JPEG:" + huge + "\r\n"}) {
        const Contact contact = only(card("3.0", body));
        EXPECT_EQ(contact.unplaced, 1);
        EXPECT_FALSE(contact.columns.contains(QStringLiteral("Photo")));
    }
}

TEST(VcardReader, ValuesOverTheLimitAreLeftOutAndCounted)
{
    // One byte past the limit, the smallest value that must be refused. FN and TEL stand on either
    // side of the note to show that only the note is lost and that reading goes on after it.
    const QByteArray longNote(MaxValueBytes + 1, 'a');
    const Parsed parsed = parse(card("3.0", "FN:A\r\nNOTE:" + longNote + "\r\nTEL:1\r\n"));
    ASSERT_EQ(parsed.cards.size(), 1u);
    const Contact c = toContact(parsed.cards[0]);
    // toContact() is given just the card, so the card itself has to carry the trace of the value
    // left out. The same loss also appears once in the reader's problem list, checked below.
    EXPECT_EQ(c.unplaced, 1);
    EXPECT_FALSE(c.columns.contains(QStringLiteral("Memo")));
    EXPECT_EQ(c.columns.value(QStringLiteral("PersonalPhone")).toString(), QStringLiteral("1"));
    EXPECT_EQ(parsed.problems.size(), 1);
}

// Every column the mapping knows, filled.
Contact everything()
{
    // Builds the contact for the round trip from mappedColumns(), so a newly mapped column is
    // covered without a change here unless it needs a special value. The tests below are
    // independent ifs rather than an else chain: a later one replaces what an earlier one set.
    Contact c;
    c.title = QStringLiteral("Lee, Ann (Köln)");
    // Holds every character the format escapes: line break, semicolon, comma and backslash. The
    // backslash comes last because, left unescaped in a structured value such as an address, it
    // would swallow the separator that follows.
    const QString lines = QStringLiteral("first line\nsecond; with, marks\\");
    int n = 0;
    for (const QString &column : mappedColumns()) {
        // The column's name and a running number make each text different, so two swapped columns
        // are noticed. The last two letters take two and three octets in UTF-8.
        QVariant v = QStringLiteral("%1 %2 ü€").arg(column).arg(++n);
        // The expression runs from -1 to 14: n = 15 gives 14, n = 16 gives -1, n = 17 gives 0.
        // ContactType also ends in "Type" and is set here first, so its own test has to stay
        // further down.
        if (column.endsWith(QLatin1String("Type")) && column != QLatin1String("PhotoType"))
            v = n % 16 - 1; // every code of the field-type list, -1 (typed) included
        // The spelling is the column's real key, the same as in the mapping cases; a corrected
        // spelling would no longer match. The negative value checks that the sign survives.
        if (column == QLatin1String("Saluation"))
            v = -1;
        if (column == QLatin1String("Suffix"))
            v = 7;
        if (column == QLatin1String("ContactType"))
            v = 1;
        if (column == QLatin1String("Gender"))
            v = 2;
        // A complete date, since a birthday without a year has no column to return to.
        if (column == QLatin1String("Birthday"))
            v = QDate(1970, 1, 31);
        if (column == QLatin1String("Anniversary"))
            v = QDate(2001, 9, 1);
        // Must agree with the photo data below, which is JPEG. Data in another format would be
        // converted on reading and could not come back unchanged.
        if (column == QLatin1String("PhotoType"))
            v = 2;
        if (column == QLatin1String("Photo"))
            v = pictureBytes(QSize(40, 50), "JPEG");
        if (column.endsWith(QLatin1String("Memo")) || column.endsWith(QLatin1String("Address"))
            || column == QLatin1String("Family"))
            v = lines;
        c.columns.insert(column, v);
    }
    return c;
}

TEST(VcardRoundTrip, EveryColumnComesBackInBothVersions)
{
    const Contact ours = everything();
    for (const Version version : {Version::V30, Version::V40}) {
        SCOPED_TRACE(version == Version::V30 ? "3.0" : "4.0");
        const QByteArray file = write(ours, version);
        const Parsed parsed = parse(file);
        ASSERT_EQ(parsed.cards.size(), 1u);
        // What we write must be read without a single complaint, not merely yield the right
        // columns.
        EXPECT_TRUE(parsed.problems.isEmpty()) << parsed.problems.join(u'\n').toStdString();
        const Contact back = toContact(parsed.cards[0]);
        EXPECT_EQ(back.title, ours.title);
        EXPECT_EQ(back.unplaced, 0) << back.unplacedNames.join(u',').toStdString();
        // Compares the variants themselves rather than their describe() text, so a number has to
        // return as a number, a date as a date and the photo byte for byte. A column that got lost
        // yields an invalid variant and fails here under its own name.
        for (const QString &column : mappedColumns())
            EXPECT_EQ(back.columns.value(column), ours.columns.value(column)) << column.toStdString();
    }
}

TEST(VcardWriter, LinesAreFoldedAt75OctetsNeverInsideACharacter)
{
    Contact c;
    // That is 300 octets, enough for several folds. After "FN:" 24 signs fill the line to exactly
    // 75; a continuation line starts with a space, so 24 signs reach 73 and a 25th would make 76.
    // A fold by plain octet count would therefore cut a sign in two.
    c.title = QString(100, QChar(0x20AC)); // three octets each
    // The 60 single-octet letters bring the line near the limit, so the fold falls among the
    // two-octet ones. The line break in the value has to be escaped, or it would end the property.
    c.columns.insert(QStringLiteral("Memo"), QString(60, u'a') + QString(30, QChar(0x00FC)) + QStringLiteral("\nend"));
    for (const Version version : {Version::V30, Version::V40}) {
        const QByteArray file = write(c, version);
        EXPECT_TRUE(file.endsWith("END:VCARD\r\n"));
        // Dropping the final LF keeps split() from returning an empty last piece, which would fail
        // the CR check. Every piece still has its CR.
        const QList<QByteArray> lines = file.chopped(1).split('\n');
        for (const QByteArray &line : lines) {
            ASSERT_TRUE(line.endsWith('\r')) << line.constData();
            // The limit does not include the line end, so the CR is taken off.
            EXPECT_LE(line.size() - 1, 75) << line.constData();
            // Each physical line is whole UTF-8.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The assignment to a QString is needed: decode() returns a proxy that does its work
            // on conversion, and hasError() would otherwise have nothing to report. The decoder is
            // made anew for each line so that no state or error carries over.
            const QString text = utf8.decode(line);
            EXPECT_FALSE(utf8.hasError()) << line.constData();
        }
        // Reading the file back shows that unfolding removes exactly what folding added.
        const Contact back = only(file);
        EXPECT_EQ(back.title, c.title);
        EXPECT_EQ(back.columns.value(QStringLiteral("Memo")), c.columns.value(QStringLiteral("Memo")));
    }
}

TEST(VcardWriter, ThreeIsTheDefaultAndFourOnRequest)
{
    Contact c;
    c.title = QStringLiteral("Ann Lee");
    c.columns.insert(QStringLiteral("FirstName"), QStringLiteral("Ann"));
    c.columns.insert(QStringLiteral("LastName"), QStringLiteral("Lee"));
    c.columns.insert(QStringLiteral("Birthday"), QDate(1990, 5, 17));
    c.columns.insert(QStringLiteral("PersonalPhone"), QStringLiteral("+1 555"));
    // Compared byte for byte, so the order of the lines is fixed too: it is the writer's own, not
    // the map's, where Birthday would come first. N keeps its empty parts, giving five fields for
    // last, first, middle, prefix and suffix. Columns without a value produce no line.
    EXPECT_EQ(write(c), QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Korvel Pad//EN\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                                   "BDAY:1990-05-17\r\nTEL;TYPE=HOME,VOICE:+1 555\r\nEND:VCARD\r\n"));
    // Version 4.0 differs in two places beyond the version line: the date is written without
    // dashes and the type names are in lower case.
    EXPECT_EQ(write(c, Version::V40), QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nPRODID:-//Korvel Pad//EN\r\nFN:Ann Lee\r\n"
                                                 "N:Lee;Ann;;;\r\nBDAY:19900517\r\nTEL;TYPE=home,voice:+1 555\r\nEND:VCARD\r\n"));
}

} // namespace

namespace {

// Cards the fuzzer found that did not come back as they were once written by us.
TEST(VcardRoundTrip, OddCardsWrittenByUsReadBackTheSame)
{
    // Neither card has a proper END line. In the second the length is given because the data
    // contains zero bytes, at which a plain literal would be cut off; 304 is its exact byte count
    // and must change with the text. The literal is split before "FN", "b" and "END" because those
    // letters are hex digits and would otherwise be drawn into the preceding \x0a.
    const QByteArray cards[] = {
        // No VERSION line, and a phone with no number whose types are partly unknown.
        "BEGIN:VCARD\r\nVzRSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;May;Dr.;Jr.\r\nTEL;TYPE=HOME,VOIBECEBE:",
        QByteArray("BEGIN:VCARD\x0d\x0aVERSION:3.0\x0d\x0a" "FN:Ann Lee\x0d\x0aN:Lee;\x0d\x0aN;CHARSET=ISOS8858-1;ENCODAnn;May;Dr.;Jr.\x0d\x0aTEL;TYPE=HOME,VOIC*:+1 555\x0d\x0aTEL;TYPE=CELL:2\x0d\x0aTEL;TYPE=PAGER:3\x0d\x0ale\x0d\x0aX-KORVELPAD-SALUtME;FAX:1\x0d\x0aNOTE;QUOTHOTO;ENCODING=BASE64;TYPE=GIF:R0ED-PRINTABLE:a=0D=0A=\x0d\x0a" "b\x0d\x01\x00\x00\x00\x0aPHOTO;ENCODING=BASE64;TYPE=GIF:R0laim\x0d\x0a" "END:VCAR\x02\x0d\x0a", 304),
    };
    for (const QByteArray &file : cards) {
        // What the first reading makes of the damaged card is the reference; no particular columns
        // are demanded. The test asks only that this result stays the same after writing and
        // reading it again.
        const Contact contact = only(file);
        for (const Version version : {Version::V30, Version::V40}) {
            SCOPED_TRACE(version == Version::V30 ? "3.0" : "4.0");
            const Contact back = only(write(contact, version));
            EXPECT_EQ(back.title, contact.title);
            // Photos are compared here by size, as describe() shows no bytes. On failure the
            // written card is printed, since the input alone does not show what the writer
            // produced.
            EXPECT_EQ(describe(back.columns), describe(contact.columns)) << write(contact, version).toStdString();
        }
    }
}

} // namespace
