/*
 * Turns vCard text into contacts and contacts back into vCard text. Reading has two stages:
 * parse() joins folded lines, tracks the nesting of cards and gives a list of decoded but still
 * backslash-escaped properties, and Mapper then places those in named columns and counts what
 * finds no column. Writing goes the other way: write() walks the same rules table, then the free
 * fields, and Writer folds the result into lines. The rules and freeKinds tables are shared by
 * both directions, so a change to a row alters what is read as well as what is written. Values
 * whose exact column or code a plain vCard would lose carry X-KORVELPAD names, which the mapper
 * uses to put them back.
 */
#include "contacts/vcard.h"

#include "contacts/contactcard.h"
#include "core/inifile.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QStringDecoder>

#include <array>

namespace kp::contacts::vcard {

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// The blank that marks a continuation belongs to the folding, not to the value, so parse() drops
// that one byte and keeps the rest. The test for an empty line comes first because line[0] needs
// at least one byte.
bool isFoldedContinuation(QByteArrayView line) { return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t'); }

// The position of the first byte c outside double quotes, or -1.
qsizetype unquotedIndex(QByteArrayView text, char c, qsizetype from = 0)
{
    // The scan takes from to be outside quotes, which holds for its callers: they start at 0 or
    // just after an unquoted separator. A quote that is not closed hides the rest of the text, and
    // the result is -1.
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == c && !quoted)
            return i;
    }
    return -1;
}

QString latin(QByteArrayView bytes) { return QString::fromLatin1(bytes.data(), bytes.size()); }

// Works on bytes and gives bytes. The charset is applied afterwards by decodeCharset, because one
// character may be spread over several escapes, as in =C3=A9.
QByteArray decodeQuotedPrintable(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // Both digits must exist and be hexadecimal. "=41" gives 4 * 16 + 1 = 65, the letter A,
        // and i moves past the two digits.
        if (i + 2 < in.size() + 0 && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out += char(hex(in[i + 1]) * 16 + hex(in[i + 2]));
            i += 2;
        } else if (i + 1 < in.size() && in[i + 1] == '\n') {
            ++i; // a soft line break kept by the line joining
        } else {
            out += c; // not an escape: kept as written
        }
    }
    return out;
}

// Tries the charset the property names and falls back to decodeText when the name is empty, is
// UTF-8, is unknown to Qt, or does not fit the bytes.
QString decodeCharset(const QByteArray &bytes, const QString &charset)
{
    const QString name = charset.trimmed().toLower();
    if (name == QLatin1String("iso-8859-1") || name == QLatin1String("latin1")
        || name == QLatin1String("windows-1252") || name == QLatin1String("cp1252")) {
        // Windows-1252 is Latin-1 with printable characters in 0x80-0x9F; decodeText gives it
        // for anything that is not valid UTF-8, and plain ASCII reads the same either way.
        bool ascii = true;
        for (const char c : bytes)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (!ascii) {
            // Without the marker, bytes such as C3 A9 would pass as valid UTF-8 and read as one
            // character, although the card says they are two. The marker itself reads as a single
            // character, so mid(1) takes away exactly that.
            QByteArray marked("\xFF"); // never valid UTF-8: decodeText takes Windows-1252
            return decodeText(marked + bytes).mid(1);
        }
    }
    if (!name.isEmpty() && name != QLatin1String("utf-8") && name != QLatin1String("utf8")) {
        // A decoder that reports an error has its text thrown away, so a wrong charset name does
        // not leave replacement characters in the contact when decodeText can do better.
        QStringDecoder decoder(name.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            if (!decoder.hasError())
                return text;
        }
    }
    return decodeText(bytes);
}

// A data: address: its bytes (base64 or percent-encoded); false for anything else.
bool decodeDataAddress(QByteArrayView value, QByteArray &bytes)
{
    // The length is tested first because first(5) requires five bytes. On a false result bytes is
    // left untouched.
    if (value.size() < 5 || QByteArrayView(value.first(5)).compare("data:", Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype comma = value.indexOf(',');
    if (comma < 0)
        return false;
    // The comma lies at 5 or later, since the first five bytes have just matched "data:". For
    // "data:image/png;base64,AAAA" meta is "image/png;base64" and payload is "AAAA".
    const QByteArrayView meta = value.sliced(5, comma - 5);
    const QByteArrayView payload = value.sliced(comma + 1);
    if (meta.size() >= 7 && meta.last(7).compare(";base64", Qt::CaseInsensitive) == 0)
        bytes = QByteArray::fromBase64(payload.toByteArray().trimmed());
    else
        bytes = QByteArray::fromPercentEncoding(payload.toByteArray());
    return true;
}

// Version 2.1 cards may write a bare encoding without "ENCODING=". parseHeader uses this test to
// tell such a word from a bare type like HOME.
bool isEncodingName(const QString &upper)
{
    return upper == QLatin1String("QUOTED-PRINTABLE") || upper == QLatin1String("BASE64") || upper == QLatin1String("B")
        || upper == QLatin1String("8BIT") || upper == QLatin1String("7BIT");
}

// What stands before the colon of a line. Property and parameter names are in capitals, parameter
// values keep their case, and the two flags are drawn from ENCODING so that parse() knows how the
// value continues and decodes.
struct Header {
    QString name;
    std::vector<std::pair<QString, QString>> params;
    bool quotedPrintable = false;
    bool base64 = false;
};

// Splits at semicolons outside quotes: the first part is the property name, the others are
// parameters. From item1.TEL;CELL;TYPE="home,work" come the name TEL and two TYPE parameters, CELL
// and home,work. Names are put in capitals here, and later code relies on that by comparing them
// exactly.
Header parseHeader(QByteArrayView head)
{
    Header h;
    qsizetype start = 0;
    bool first = true;
    // The bound is <= so that an empty head still gives one round, which sets the name. After the
    // last part start becomes size + 1 and the loop ends.
    while (start <= head.size()) {
        qsizetype end = unquotedIndex(head, ';', start);
        if (end < 0)
            end = head.size();
        const QByteArrayView part = head.sliced(start, end - start).trimmed();
        if (first) {
            // A group prefix such as "item1." is dropped, so the property is recognised by its own
            // name; the grouping itself is not kept.
            const qsizetype dot = part.lastIndexOf('.');
            h.name = latin(dot >= 0 ? part.sliced(dot + 1) : part).toUpper();
            first = false;
        } else if (!part.isEmpty()) {
            const qsizetype eq = part.indexOf('=');
            QString name, value;
            if (eq < 0) {
                value = latin(part);
                name = isEncodingName(value.toUpper()) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE");
            } else {
                name = latin(part.first(eq)).trimmed().toUpper();
                QByteArrayView v = part.sliced(eq + 1).trimmed();
                if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                    v = v.sliced(1, v.size() - 2);
                value = QString::fromUtf8(v);
            }
            if (name == QLatin1String("ENCODING")) {
                const QString e = value.toUpper();
                h.quotedPrintable = e == QLatin1String("QUOTED-PRINTABLE");
                h.base64 = e == QLatin1String("BASE64") || e == QLatin1String("B");
            }
            h.params.emplace_back(name, value);
        }
        start = end + 1;
    }
    return h;
}

} // namespace

// Gives the first parameter of that name, or an empty string when there is none. The name must be
// passed in capitals, as parseHeader stores it.
QString Property::param(QLatin1StringView name) const
{
    for (const auto &[n, v] : params)
        if (n == name)
            return v;
    return {};
}

// Types may come as one list, TYPE=home,work, or as repeated TYPE parameters, so every TYPE
// parameter is split at commas. Case does not matter.
bool Property::hasType(QStringView type) const
{
    for (const auto &[n, v] : params) {
        if (n != QLatin1String("TYPE"))
            continue;
        for (const QStringView t : QStringView(v).split(u','))
            if (t.trimmed().compare(type, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// First cuts the bytes into physical lines, then builds logical lines from them and feeds these to
// a small state machine on depth: 0 is outside a card, 1 inside one, more inside a nested one. Bad
// lines add a problem text and reading goes on. The line views point into the caller's bytes, so
// those must stay alive during the call.
Parsed parse(QByteArrayView bytes)
{
    Parsed result;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // The physical lines, without their CR LF or LF.
    std::vector<QByteArrayView> lines;
    // A last line without LF is taken too: end becomes the size and next stops the loop. A lone CR
    // does not end a line.
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        start = next;
    }

    int depth = 0;
    Card card;
    int lineNumber = 0;
    for (size_t i = 0; i < lines.size();) {
        // Taken before continuation lines are consumed, so that a problem names the physical line
        // where the property starts, counted from 1.
        lineNumber = int(i) + 1;
        // Lines are joined as bytes and decoded later. A fold that cuts a multi-byte character in
        // two is therefore healed before any charset is applied.
        QByteArray logical = lines[i].toByteArray();
        ++i;
        while (i < lines.size() && isFoldedContinuation(lines[i])) {
            logical += lines[i].sliced(1);
            ++i;
        }
        if (logical.trimmed().isEmpty())
            continue;
        const qsizetype colon = unquotedIndex(logical, ':');
        if (colon < 0) {
            if (depth > 0)
                result.problems << QStringLiteral("Line %1: no property (no colon); passed over").arg(lineNumber);
            continue;
        }
        // The colon was searched outside quotes, so a parameter such as X="a:b" stays whole in the
        // header and does not cut the value short.
        Header h = parseHeader(QByteArrayView(logical).first(colon));
        QByteArray raw = logical.mid(colon + 1);
        // Quoted-printable of 2.1: a value ending in "=" goes on with the next line as it stands.
        if (h.quotedPrintable)
            while (raw.endsWith('=') && i < lines.size()) {
                // The line break is put back so that decodeQuotedPrintable sees "=" and LF
                // together and drops both. "caf=" followed by "=C3=A9" becomes "caf", a soft break
                // and the two bytes of one accented letter.
                raw += '\n';
                raw += lines[i];
                ++i;
            }
        // Base64 of 2.1 may go on in lines that are not indented, up to an empty line.
        if (h.base64)
            while (i < lines.size() && !lines[i].isEmpty() && !lines[i].contains(':')) {
                // A colon is no base64 character, so a line that has one is taken as the next
                // property. This also stops the run at END:VCARD when the empty line is left out.
                raw += lines[i];
                ++i;
            }

        if (h.name == QLatin1String("BEGIN") && latin(raw).trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            // Only an outermost BEGIN starts a new card. The problem is reported for the first
            // nested level and not for deeper ones, while depth counts them all so that each END
            // is matched to its BEGIN.
            if (depth == 0)
                card = Card();
            else if (depth == 1)
                result.problems << QStringLiteral("Line %1: a card inside a card; passed over").arg(lineNumber);
            ++depth;
            continue;
        }
        if (h.name == QLatin1String("END") && latin(raw).trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            if (depth == 1) {
                result.cards.push_back(std::move(card));
                card = Card();
            }
            // A stray END outside a card leaves depth at 0; a negative depth would make the next
            // BEGIN miss its start.
            depth = std::max(0, depth - 1);
            continue;
        }
        // Drops properties outside any card and those of a nested card, which would otherwise mix
        // with the properties of the outer one.
        if (depth != 1)
            continue;
        if (h.name == QLatin1String("VERSION")) {
            card.version = latin(raw).trimmed();
            continue;
        }
        Property p;
        p.name = h.name;
        p.params = std::move(h.params);
        if (h.base64) {
            QByteArray data = QByteArray::fromBase64(raw.trimmed().replace(' ', QByteArray()).replace('\t', QByteArray()));
            // The limit is measured on the decoded picture, not on the base64 text, which is about
            // a third longer.
            if (data.size() > MaxPhotoBytes)
                p.tooLarge = true;
            else
                p.data = std::move(data);
            p.binary = true;
        } else if (QByteArray data; p.name == QLatin1String("PHOTO") && decodeDataAddress(raw, data)) {
            // A PHOTO given as a data: address is held to the photo limit and not to the one for
            // text. A PHOTO that is a web address falls through to the text branch, keeps binary
            // false, and is later counted as unplaced by simple().
            if (data.size() > MaxPhotoBytes)
                p.tooLarge = true;
            else
                p.data = std::move(data);
            p.binary = true;
        } else {
            if (h.quotedPrintable)
                raw = decodeQuotedPrintable(raw);
            // Measured after quoted-printable is undone and before the charset is applied, so it
            // counts the real bytes of the text.
            if (raw.size() > MaxValueBytes)
                p.tooLarge = true;
            else
                p.value = decodeCharset(raw, p.param(QLatin1String("CHARSET")));
        }
        if (p.tooLarge)
            result.problems << QStringLiteral("Line %1: the value of %2 is too large; left out").arg(lineNumber).arg(p.name);
        // A property that is too large is still added, without its content. Mapper::run sees the
        // flag and counts it as unplaced, so the loss shows up with the contact as well as in
        // problems.
        card.properties.push_back(std::move(p));
    }
    if (depth > 0) {
        result.problems << QStringLiteral("The last card has no END:VCARD; it is taken as it stands");
        result.cards.push_back(std::move(card));
    }
    return result;
}

// Undoes escape() and takes a little more, such as "\N" and "\:". A single backslash at the very
// end is kept. Structured values must go through components() instead, because after unescaping an
// escaped semicolon looks like a separator.
QString unescape(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value[++i];
        if (n == u'n' || n == u'N')
            out += u'\n';
        else if (n == u',' || n == u';' || n == u'\\' || n == u':')
            out += n;
        else {
            out += c; // not an escape: both characters stay
            out += n;
        }
    }
    return out;
}

// A line break inside a value would end the vCard line, so CR LF, a lone CR and a lone LF each
// become the two characters \n. CR LF counts as one break.
QString escape(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u',' || c == u';')
            out += u'\\', out += c;
        else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QLatin1String("\\n");
        } else if (c == u'\n')
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

// Splits first and unescapes each part afterwards. "Smith\;Co;Sales" gives "Smith;Co" and "Sales";
// the other order would give three parts. There is at least one part, since an empty value gives
// one empty string.
QStringList components(QStringView value)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            // Steps over the escaped character, so a semicolon after a backslash is not seen as a
            // separator.
            ++i;
            continue;
        }
        if (value[i] == u';') {
            parts << unescape(value.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts << unescape(value.sliced(start));
    return parts;
}

// ---------------------------------------------------------------------------------------------
// The mapping

namespace {

// write() puts the number of the place in its key for lines already written, so the values must
// stay distinct.
enum class Place { Any, Home, Work };
// Note is written like Text but read differently: a second note is added to the first on a new
// line, where a second text is counted as unplaced.
enum class Value { Text, Date, Code, Gender, Note, Photo };

// One column and where it comes from: a property (the first name given is written, the others
// are read too), the place its TYPE says, the component of a structured value (-1 the whole
// value) and how the value reads.
struct Rule {
    const char *column;
    std::array<const char *, 2> properties;
    Place place;
    int component;
    Value value;
    const char *kind = nullptr; // the TEL type that picks this column ("cell", "fax"); voice when null
};

// Row order matters. Mapper::run takes the first row that names a property, address() pairs the
// ADR rows of a place with its five values by position, and write() pads forward, so components
// must rise within a property and place. For N and ORG they must also start at 0 without gaps,
// because simple() uses their number as the index of the first component without a column.
const Rule rules[] = {
    {"LastName", {"N"}, Place::Any, 0, Value::Text},
    {"FirstName", {"N"}, Place::Any, 1, Value::Text},
    {"MiddleName", {"N"}, Place::Any, 2, Value::Text},
    {"NamePrefix", {"N"}, Place::Any, 3, Value::Text},
    {"NameSuffix", {"N"}, Place::Any, 4, Value::Text},
    {"Nickname", {"NICKNAME"}, Place::Any, -1, Value::Text},
    {"Birthday", {"BDAY"}, Place::Any, -1, Value::Date},
    {"Anniversary", {"ANNIVERSARY", "X-ANNIVERSARY"}, Place::Any, -1, Value::Date},
    {"Gender", {"GENDER", "X-GENDER"}, Place::Any, -1, Value::Gender},
    {"PersonalPhone", {"TEL"}, Place::Home, -1, Value::Text},
    {"PersonalMobile", {"TEL"}, Place::Home, -1, Value::Text, "cell"},
    {"BusinessPhone", {"TEL"}, Place::Work, -1, Value::Text},
    {"BusinessMobile", {"TEL"}, Place::Work, -1, Value::Text, "cell"},
    {"BusinessFax", {"TEL"}, Place::Work, -1, Value::Text, "fax"},
    {"PersonalEmail", {"EMAIL"}, Place::Home, -1, Value::Text},
    {"BusinessEmail", {"EMAIL"}, Place::Work, -1, Value::Text},
    {"PersonalWeb", {"URL"}, Place::Home, -1, Value::Text},
    {"BusinessWeb", {"URL"}, Place::Work, -1, Value::Text},
    {"PersonalICQ", {"X-ICQ"}, Place::Home, -1, Value::Text},
    {"PersonalAddress", {"ADR"}, Place::Home, 2, Value::Text},
    {"PersonalCity", {"ADR"}, Place::Home, 3, Value::Text},
    {"PersonalState", {"ADR"}, Place::Home, 4, Value::Text},
    {"PersonalZIP", {"ADR"}, Place::Home, 5, Value::Text},
    {"PersonalCountry", {"ADR"}, Place::Home, 6, Value::Text},
    {"BusinessAddress", {"ADR"}, Place::Work, 2, Value::Text},
    {"BusinessCity", {"ADR"}, Place::Work, 3, Value::Text},
    {"BusinessState", {"ADR"}, Place::Work, 4, Value::Text},
    {"BusinessZIP", {"ADR"}, Place::Work, 5, Value::Text},
    {"BusinessCountry", {"ADR"}, Place::Work, 6, Value::Text},
    {"Company", {"ORG"}, Place::Any, 0, Value::Text},
    {"Department", {"ORG"}, Place::Any, 1, Value::Text},
    {"Position", {"TITLE"}, Place::Any, -1, Value::Text},
    {"Memo", {"NOTE"}, Place::Any, -1, Value::Note},
    {"Photo", {"PHOTO"}, Place::Any, -1, Value::Photo},
    // Ours, without a standard property.
    {"Family", {"X-KORVELPAD-FAMILY"}, Place::Any, -1, Value::Text},
    {"Spouse", {"X-KORVELPAD-SPOUSE", "X-SPOUSE"}, Place::Any, -1, Value::Text},
    {"Children", {"X-KORVELPAD-CHILDREN", "X-CHILDREN"}, Place::Any, -1, Value::Text},
    {"PersonalMemo", {"X-KORVELPAD-PERSONALMEMO"}, Place::Any, -1, Value::Note},
    {"BusinessMemo", {"X-KORVELPAD-BUSINESSMEMO"}, Place::Any, -1, Value::Note},
    {"Saluation", {"X-KORVELPAD-SALUTATION"}, Place::Any, -1, Value::Code},
    {"Suffix", {"X-KORVELPAD-SUFFIX"}, Place::Any, -1, Value::Code},
    {"ContactType", {"X-KORVELPAD-CONTACTTYPE"}, Place::Any, -1, Value::Code},
};

// The free fields, four a side, and what each code of the field-type list is exchanged as.
const char *const freeFields[2][4] = {{"Personal01", "Personal02", "Personal03", "Personal04"},
                                      {"Business01", "Business02", "Business03", "Business04"}};
// Parameter names are stored in capitals and compared exactly, so these constants must be in
// capitals too. The first names the column a free field came from, the second its type code.
const char FieldParam[] = "X-KORVELPAD-FIELD";
const char FieldTypeParam[] = "X-KORVELPAD-FIELDTYPE";
// The same text as FieldParam, used here as a property name: for a free field that has no value,
// or whose code has no entry in freeKinds.
const char FieldProperty[] = "X-KORVELPAD-FIELD";

struct FreeKind {
    int code;
    const char *property;
    const char *type; // the TEL type, if any
};
// Writing looks a row up by code. Reading a TEL walks the rows in order and takes the first type
// that fits, so a number marked both cell and fax counts as cell. Codes 1, 7, 10 and 11 share
// "voice" and cannot be told apart by type; the field-type parameter carries the exact code.
const FreeKind freeKinds[] = {
    {1, "TEL", "voice"},  {2, "TEL", "cell"},  {3, "TEL", "fax"},   {4, "EMAIL", nullptr}, {5, "URL", nullptr},
    {6, "TEL", "pager"},  {7, "TEL", "voice"}, {8, "TEL", "car"},   {9, "TEL", "isdn"},    {10, "TEL", "voice"},
    {11, "TEL", "voice"}, {12, "X-ICQ", nullptr}, {13, "X-AIM", nullptr}, {14, "X-MSN", nullptr},
};

const FreeKind *freeKind(int code)
{
    for (const FreeKind &k : freeKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

QString col(const char *name) { return QString::fromLatin1(name); }

// A code of 0 counts as empty. Because of this a free field whose type is 0 can still be filled,
// and write() leaves out code columns that hold 0.
bool isEmptyValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isEmpty();
    case QMetaType::QByteArray: return v.toByteArray().isEmpty();
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong() == 0;
    default: return false;
    }
}

// Cuts off a time and accepts the long and the short form: "1990-05-17T00:00:00Z" and "19900517"
// give the same day. Anything else gives an invalid date, which simple() counts as unplaced.
QDate readDate(const QString &value)
{
    QString v = value.trimmed();
    if (const qsizetype t = v.indexOf(u'T'); t >= 0)
        v.truncate(t);
    if (v.startsWith(QLatin1String("--")))
        return {}; // a day without a year has no place in a date column
    for (const char *format : {"yyyy-MM-dd", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(v, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

// 1 male, 2 female, 3 other, 4 none; 0 unknown (no code).
int genderCode(const QString &value)
{
    // GENDER in version 4.0 may carry free text after a semicolon, so only the first component is
    // compared. The words are accepted beside the letters because write() uses words for version
    // 3.0.
    const QString v = components(value).value(0).trimmed().toUpper();
    if (v == QLatin1String("M") || v == QLatin1String("MALE"))
        return 1;
    if (v == QLatin1String("F") || v == QLatin1String("FEMALE"))
        return 2;
    if (v == QLatin1String("O") || v == QLatin1String("OTHER"))
        return 3;
    if (v == QLatin1String("N") || v == QLatin1String("NONE"))
        return 4;
    if (v == QLatin1String("U") || v.isEmpty())
        return 0;
    // Kept apart from 0: an unknown value is counted as unplaced by simple(), while "U" or an
    // empty value says nothing and is passed over in silence.
    return -1;
}

const char *genderLetter(int code)
{
    switch (code) {
    case 1: return "M";
    case 2: return "F";
    case 3: return "O";
    case 4: return "N";
    default: return nullptr;
    }
}

// Work is asked first, so a property typed both work and home counts as work. Any means that the
// type names neither, and callers then try home before work.
Place placeOf(const Property &p)
{
    if (p.hasType(u"work"))
        return Place::Work;
    if (p.hasType(u"home"))
        return Place::Home;
    return Place::Any;
}

// The photo as we store it: JPEG and bitmap bytes kept, any other picture converted to JPEG.
bool photoColumns(const QByteArray &bytes, QVariantMap &columns)
{
    // The start bytes decide here, and the picture is stored as it came. PhotoType 2 stands for
    // JPEG and 1 for a bitmap; write() reads the same codes.
    if (bytes.startsWith("\xFF\xD8\xFF")) {
        columns.insert(QStringLiteral("Photo"), bytes);
        columns.insert(QStringLiteral("PhotoType"), 2);
        return true;
    }
    if (bytes.startsWith("BM")) {
        // "BM" is just two letters, so the bitmap is decoded to confirm it. If that fails, the
        // general attempt below still gets its chance.
        const QImage bitmap = QImage::fromData(bytes, "BMP");
        if (!bitmap.isNull()) {
            columns.insert(QStringLiteral("Photo"), bytes);
            columns.insert(QStringLiteral("PhotoType"), 1);
            return true;
        }
    }
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The format without transparency is chosen because JPEG has no alpha channel. The columns are
    // set after the save has succeeded, so a failure leaves no half-stored photo.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 90))
        return false;
    columns.insert(QStringLiteral("Photo"), jpeg);
    columns.insert(QStringLiteral("PhotoType"), 2);
    return true;
}

// Builds one Contact from one Card. The members collect state during run(), and the result is
// moved out at the end, so a Mapper serves for a single card. A value without a column is counted
// through unplaced() so that the caller can tell what was not taken over.
class Mapper {
public:
    Contact run(const Card &card);

private:
    void unplaced(const QString &name, int count = 1)
    {
        // The count grows with each value, while the name is listed once however often it occurs.
        m_c.unplaced += count;
        if (!m_c.unplacedNames.contains(name))
            m_c.unplacedNames << name;
    }
    bool isFree(const QString &column) const { return isEmptyValue(m_c.columns.value(column)); }
    // An empty text holds nothing: the writer leaves it out, so it is not kept either.
    void set(const QString &column, const QVariant &value)
    {
        const int type = value.typeId();
        if ((type == QMetaType::QString || type == QMetaType::QByteArray) && isEmptyValue(value))
            return;
        m_c.columns.insert(column, value);
    }
    bool putFree(const Property &p, const QString &value, int code, Place place);
    void contactValue(const Property &p, const QString &value, const QString &kind, int freeCode);
    void address(const Property &p);
    void simple(const Property &p, const Rule &rule);

    Contact m_c;
    // The first FN that is not blank. It is held back until all properties are read, because
    // without it the title is built from the name columns.
    QString m_fn;
};

// Stores a value and its type code in one of the eight free fields and returns false when none is
// open. A field is open when both its text and its type are empty, so a field that holds just a
// type is not overwritten.
bool Mapper::putFree(const Property &p, const QString &value, int code, Place place)
{
    // A free field of ours names its column; it goes back there while that is empty.
    const QString named = p.param(QLatin1String(FieldParam));
    bool codeOk = false;
    // The written code wins over the one derived from the property. A field of code 7 is written
    // as a voice TEL, which alone would read back as code 1.
    const int namedCode = p.param(QLatin1String(FieldTypeParam)).toInt(&codeOk);
    for (const auto &side : freeFields)
        for (const char *field : side)
            if (named == QLatin1String(field) && isFree(named) && isFree(named + QStringLiteral("Type"))) {
                set(named, value);
                set(named + QStringLiteral("Type"), codeOk ? namedCode : code);
                return true;
            }
    // The side that fits the place is tried first, then the other: work gives {1, 0}, Business
    // before Personal, and home or no place gives {0, 1}.
    const int sides[2] = {place == Place::Work ? 1 : 0, place == Place::Work ? 0 : 1};
    for (const int side : sides)
        for (const char *field : freeFields[side])
            if (isFree(col(field)) && isFree(col(field) + QStringLiteral("Type"))) {
                set(col(field), value);
                set(col(field) + QStringLiteral("Type"), code);
                return true;
            }
    return false;
}

// TEL, EMAIL, URL and the messengers: the column of its place (home, then work when the type
// names neither), the first two of a kind; the rest into the free fields with their type.
void Mapper::contactValue(const Property &p, const QString &value, const QString &kind, int freeCode)
{
    // A number or address left empty holds nothing to keep (and would not be written back).
    if (value.isEmpty())
        return;
    const Place place = placeOf(p);
    // A value that carries the field parameter came out of a free field and skips the fixed
    // columns. Otherwise a number saved in Personal02 would come back as PersonalPhone whenever
    // that column is empty. For plain cards, three voice numbers without a place fill
    // PersonalPhone, BusinessPhone and then Personal01 with type 1.
    if (p.param(QLatin1String(FieldParam)).isEmpty())
        for (const Place wanted : {Place::Home, Place::Work}) {
            if (place != Place::Any && place != wanted)
                continue;
            for (const Rule &r : rules) {
                if (p.name != QLatin1String(r.properties[0]) || r.place != wanted)
                    continue;
                // A row without a kind matches the empty kind, so a fax number does not land in a
                // voice column. A home fax has no row and goes on to the free fields with code 3.
                if (QString::fromLatin1(r.kind ? r.kind : "") != kind)
                    continue;
                if (isFree(col(r.column))) {
                    set(col(r.column), value);
                    return;
                }
            }
        }
    if (!putFree(p, value, freeCode, place))
        unplaced(p.name);
}

void Mapper::address(const Property &p)
{
    // The first three components (post office box, extended address, street) share one column, one
    // per line. "Box 9;;1 Main St;Town" gives "Box 9" and "1 Main St" on two lines, with Town as
    // the city.
    const QStringList parts = components(p.value);
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        if (!parts.value(i).isEmpty())
            lines << parts.value(i);
    const QString values[5] = {lines.join(u'\n'), parts.value(3), parts.value(4), parts.value(5), parts.value(6)};
    const Place place = placeOf(p);
    for (const Place wanted : {Place::Home, Place::Work}) {
        if (place != Place::Any && place != wanted)
            continue;
        std::vector<const Rule *> columns;
        bool empty = true;
        for (const Rule &r : rules)
            if (qstrcmp(r.properties[0], "ADR") == 0 && r.place == wanted) {
                columns.push_back(&r);
                empty = empty && isFree(col(r.column));
            }
        // A place is used when all its address columns are empty. Filling single gaps would mix
        // parts of two addresses into one.
        if (!empty)
            continue;
        // Pairs columns and values by position, so the five ADR rows of a place must stand in the
        // table in the order of the values above.
        for (size_t i = 0; i < columns.size(); ++i)
            if (!values[i].isEmpty())
                set(col(columns[i]->column), values[i]);
        if (parts.size() > 7)
            unplaced(p.name);
        return;
    }
    unplaced(p.name);
}

// Handles what needs no choice of place. For a structured property the rule passed in is just its
// first row, and the loop fills the columns of all its rows at once.
void Mapper::simple(const Property &p, const Rule &rule)
{
    const QString column = col(rule.column);
    if (rule.component >= 0) {
        const QStringList parts = components(p.value);
        int placed = 0;
        for (const Rule &r : rules)
            if (qstrcmp(r.properties[0], rule.properties[0]) == 0 && r.component >= 0 && r.component < parts.size()) {
                ++placed;
                if (!parts[r.component].isEmpty())
                    set(col(r.column), parts[r.component]);
            }
        bool rest = false;
        // For "Acme;Sales;Team 4" two components have columns and the third does not, so Company
        // and Department are stored and ORG is also counted as unplaced. Trailing empty components
        // do not count.
        for (qsizetype i = placed; i < parts.size(); ++i)
            rest = rest || !parts[i].isEmpty();
        if (rest)
            unplaced(p.name);
        return;
    }
    if (!isFree(column)) {
        // Further notes are added below the first. For the other kinds the first value stays and
        // later ones are counted as unplaced.
        if (rule.value == Value::Note) {
            set(column, m_c.columns.value(column).toString() + QLatin1Char('\n') + unescape(p.value));
            return;
        }
        unplaced(p.name);
        return;
    }
    switch (rule.value) {
    case Value::Text:
    case Value::Note: set(column, unescape(p.value)); break;
    case Value::Date: {
        const QDate d = readDate(p.value);
        if (d.isValid())
            set(column, d);
        else
            unplaced(p.name);
        break;
    }
    case Value::Code: {
        bool ok = false;
        const int code = p.value.trimmed().toInt(&ok);
        if (ok)
            set(column, code);
        else
            unplaced(p.name);
        break;
    }
    case Value::Gender: {
        const int code = genderCode(p.value);
        if (code > 0)
            set(column, code);
        else if (code < 0)
            unplaced(p.name);
        break;
    }
    case Value::Photo:
        // A photo given as a link has binary false and no bytes to store, so it is counted like a
        // picture that cannot be read.
        if (!p.binary || !photoColumns(p.data, m_c.columns))
            unplaced(p.name);
        break;
    }
}

Contact Mapper::run(const Card &card)
{
    for (const Property &p : card.properties) {
        const QString &name = p.name;
        // Comes before any look at the name, because such a property has neither value nor data,
        // and an empty value would be dropped without being counted.
        if (p.tooLarge) {
            unplaced(name);
            continue;
        }
        if (name == QLatin1String("FN")) {
            if (m_fn.isEmpty())
                m_fn = unescape(p.value).trimmed();
            continue;
        }
        if (name == QLatin1String("PRODID") || name == QLatin1String("REV") || name == QLatin1String("UID")
            || name == QLatin1String("LABEL") || name == QLatin1String("CLIENTPIDMAP"))
            continue; // about the file, or said again by ADR
        if (name == QLatin1String("TEL")) {
            // Version 4.0 may give a phone as a "tel:" address. The prefix goes, so "tel:+1555" is
            // stored as "+1555".
            QString value = unescape(p.value).trimmed();
            if (value.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                value = value.mid(4);
            QString kind;
            int code = 1;
            // The voice codes are left out of the search, since voice is the default: kind stays
            // empty and the code stays 1.
            for (const FreeKind &k : freeKinds)
                if (k.type && k.code != 1 && k.code != 7 && k.code != 10 && k.code != 11
                    && p.hasType(QString::fromLatin1(k.type))) {
                    kind = QString::fromLatin1(k.type);
                    code = k.code;
                    break;
                }
            // These types have no column of their own in the rules table, so the free fields are
            // the one place for them.
            if (kind == QLatin1String("pager") || kind == QLatin1String("car") || kind == QLatin1String("isdn")) {
                if (!value.isEmpty() && !putFree(p, value, code, placeOf(p)))
                    unplaced(name);
                continue;
            }
            contactValue(p, value, kind, code);
            continue;
        }
        if (name == QLatin1String("EMAIL") || name == QLatin1String("URL") || name == QLatin1String("X-ICQ")) {
            const int code = name == QLatin1String("EMAIL") ? 4 : name == QLatin1String("URL") ? 5 : 12;
            contactValue(p, unescape(p.value).trimmed(), QString(), code);
            continue;
        }
        if (name == QLatin1String("X-AIM") || name == QLatin1String("X-MSN") || name == QLatin1String(FieldProperty)) {
            const int code = name == QLatin1String("X-AIM") ? 13 : name == QLatin1String("X-MSN") ? 14 : 0;
            if (!putFree(p, unescape(p.value).trimmed(), code, placeOf(p)))
                unplaced(name);
            continue;
        }
        if (name == QLatin1String("ADR")) {
            address(p);
            continue;
        }
        if (name == QLatin1String("KIND")) {
            const QString kind = p.value.trimmed().toLower();
            if (kind == QLatin1String("org") || kind == QLatin1String("organization")) {
                // The exact code from X-KORVELPAD-CONTACTTYPE is kept if it was read earlier; KIND
                // can say no more than that the card is an organization.
                if (isFree(QStringLiteral("ContactType")))
                    set(QStringLiteral("ContactType"), 1);
            } else if (kind != QLatin1String("individual")) {
                unplaced(name);
            }
            continue;
        }
        const Rule *rule = nullptr;
        for (const Rule &r : rules)
            for (const char *prop : r.properties)
                if (prop && name == QLatin1String(prop) && !rule)
                    rule = &r;
        if (rule)
            simple(p, *rule);
        else
            unplaced(name);
    }

    const auto text = [this](const char *column) { return m_c.columns.value(col(column)).toString(); };
    if (!m_fn.isEmpty()) {
        m_c.title = m_fn;
    } else {
        const QStringList choices =
            displayAsChoices(QString(), text("FirstName"), text("MiddleName"), text("LastName"));
        // First-last when both are there, else the one name there is.
        if (choices.size() > 2 && !text("FirstName").isEmpty() && !text("LastName").isEmpty())
            m_c.title = choices.at(2);
        else if (choices.size() > 1)
            m_c.title = choices.at(1);
        else
            m_c.title = text("Company");
    }
    // The move is spelled out because m_c is a member, which a plain return would copy, photo
    // included.
    return std::move(m_c);
}

// ---------------------------------------------------------------------------------------------
// Writing

class Writer {
public:
    explicit Writer(Version version) : m_version(version) {}

    void line(const QString &name, const QString &params, const QString &value)
    {
        QByteArray bytes = name.toUtf8();
        if (!params.isEmpty())
            bytes += ';' + params.toUtf8();
        bytes += ':';
        bytes += value.toUtf8();
        fold(bytes);
    }
    QByteArray take() { return std::move(m_out); }

private:
    // At most 75 octets a line, never inside a UTF-8 sequence; continuation lines start with a
    // space, which counts.
    void fold(const QByteArray &bytes)
    {
        qsizetype start = 0;
        bool first = true;
        while (true) {
            // The leading space of a continuation counts, so 74 bytes are left for content. A line
            // of 160 bytes is cut into 75, 74 and 11, which makes output lines of 75, 75 and 12.
            const qsizetype room = first ? 75 : 74;
            if (bytes.size() - start <= room) {
                if (!first)
                    m_out += ' ';
                m_out += QByteArrayView(bytes).sliced(start);
                m_out += "\r\n";
                return;
            }
            qsizetype end = start + room;
            // bytes[end] is the first byte of the next line. While it is a UTF-8 continuation byte
            // (binary 10xxxxxx) the cut moves back, so the whole character goes to the next line.
            // The index is in range because more than room bytes are left.
            while (end > start && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
                --end;
            if (!first)
                m_out += ' ';
            m_out += QByteArrayView(bytes).sliced(start, end - start);
            m_out += "\r\n";
            start = end;
            first = false;
        }
    }

    Version m_version;
    QByteArray m_out;
};

// Version 3.0 gets the types in capitals, 4.0 as given. Reading ignores the case of types, so both
// come back the same. No types gives an empty string, and line() then writes no semicolon.
QString typeParam(Version version, const QStringList &types)
{
    if (types.isEmpty())
        return {};
    return QStringLiteral("TYPE=") + (version == Version::V30 ? types.join(u',').toUpper() : types.join(u','));
}

} // namespace

Contact toContact(const Card &card) { return Mapper().run(card); }

// Adds to the columns of the rules table those that the mapper sets without a row there: PhotoType
// and the free fields with their types.
QStringList mappedColumns()
{
    QStringList names;
    for (const Rule &r : rules)
        names << col(r.column);
    names << QStringLiteral("PhotoType");
    for (const auto &side : freeFields)
        for (const char *field : side)
            names << col(field) << col(field) + QStringLiteral("Type");
    return names;
}

// Writes the fixed head, then the rules in table order, then the free fields. Only the first
// property name of a row is used, apart from the cases where version 3.0 needs another. Columns
// that are empty or hold 0 are left out.
QByteArray write(const Contact &contact, Version version)
{
    const QVariantMap &c = contact.columns;
    const auto text = [&c](const char *column) { return c.value(col(column)).toString(); };
    const auto has = [&c](const char *column) { return !isEmptyValue(c.value(col(column))); };
    Writer w(version);
    w.line(QStringLiteral("BEGIN"), {}, QStringLiteral("VCARD"));
    w.line(QStringLiteral("VERSION"), {}, version == Version::V30 ? QStringLiteral("3.0") : QStringLiteral("4.0"));
    w.line(QStringLiteral("PRODID"), {}, QStringLiteral("-//Korvel Pad//EN"));

    QString fn = contact.title;
    if (fn.isEmpty()) {
        const QStringList choices = displayAsChoices(QString(), text("FirstName"), text("MiddleName"), text("LastName"));
        fn = choices.size() > 1 ? choices.at(choices.size() > 2 ? 2 : 1) : text("Company");
    }
    // Written even when no name was found, since the format requires an FN in every card.
    w.line(QStringLiteral("FN"), {}, escape(fn));

    // Structured and single values, in the table's order; one line per property and place.
    QString done;
    for (const Rule &rule : rules) {
        const QString property = col(rule.properties[0]);
        const QString column = col(rule.column);
        if (rule.component >= 0) {
            // The first row of a property and place writes the whole line and the key makes its
            // other rows skip it. Home addresses have the key ADR1 and work addresses ADR2; the
            // bars keep a key from matching inside a longer one.
            const QString key = property + QString::number(int(rule.place));
            if (done.contains(QLatin1Char('|') + key + QLatin1Char('|')))
                continue;
            done += QLatin1Char('|') + key + QLatin1Char('|');
            QStringList parts;
            bool any = false;
            for (const Rule &r : rules)
                if (col(r.properties[0]) == property && r.place == rule.place) {
                    // Fills the components that have no column. ADR starts at component 2, so two
                    // empty parts come first and the line reads ";;street;city;state;zip;country".
                    while (parts.size() < r.component)
                        parts << QString();
                    parts << escape(text(r.column));
                    any = any || has(r.column);
                }
            // N is written even when all its parts are empty, as "N:;;;;", because version 3.0
            // requires it. Other structured lines need at least one filled column.
            if (!any && property != QLatin1String("N"))
                continue;
            const QString params = rule.place == Place::Home ? typeParam(version, {QStringLiteral("home")})
                : rule.place == Place::Work                  ? typeParam(version, {QStringLiteral("work")})
                                                             : QString();
            w.line(property, params, parts.join(u';'));
            continue;
        }
        if (!has(rule.column))
            continue;
        const QVariant value = c.value(column);
        QString name = property;
        QStringList types;
        if (rule.place == Place::Home)
            types << QStringLiteral("home");
        else if (rule.place == Place::Work)
            types << QStringLiteral("work");
        if (property == QLatin1String("TEL"))
            types << QString::fromLatin1(rule.kind ? rule.kind : "voice");
        if (property == QLatin1String("EMAIL") && version == Version::V30)
            types << QStringLiteral("internet");
        switch (rule.value) {
        case Value::Text:
        case Value::Note: w.line(name, typeParam(version, types), escape(value.toString())); break;
        case Value::Date: {
            const QDate d = value.toDate();
            if (!d.isValid())
                break;
            // ANNIVERSARY is a standard property from version 4.0 on, so 3.0 gets the X- form. The
            // second name in the table row makes it readable again.
            if (property == QLatin1String("ANNIVERSARY") && version == Version::V30)
                name = QStringLiteral("X-ANNIVERSARY");
            w.line(name, {}, d.toString(version == Version::V30 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyyMMdd")));
            break;
        }
        case Value::Code: w.line(name, {}, QString::number(value.toLongLong())); break;
        case Value::Gender: {
            const char *letter = genderLetter(value.toInt());
            if (!letter)
                break;
            // Version 3.0 has no GENDER, so an X- property with a word stands in for it.
            // genderCode reads the word and the letter alike.
            if (version == Version::V30)
                w.line(QStringLiteral("X-GENDER"), {},
                       value.toInt() == 1   ? QStringLiteral("Male")
                       : value.toInt() == 2 ? QStringLiteral("Female")
                       : value.toInt() == 3 ? QStringLiteral("Other")
                                            : QStringLiteral("None"));
            else
                w.line(QStringLiteral("GENDER"), {}, QString::fromLatin1(letter));
            break;
        }
        case Value::Photo: {
            const QByteArray bytes = value.toByteArray();
            const bool bitmap = c.value(QStringLiteral("PhotoType")).toInt() == 1;
            const QString base64 = QString::fromLatin1(bytes.toBase64());
            // Neither form goes through escape(): the semicolon and comma of the data: address are
            // part of its syntax, and parse() takes the raw value for base64 and data: photos.
            if (version == Version::V30)
                w.line(name, bitmap ? QStringLiteral("ENCODING=b;TYPE=BMP") : QStringLiteral("ENCODING=b;TYPE=JPEG"), base64);
            else
                w.line(name, {},
                       (bitmap ? QStringLiteral("data:image/bmp;base64,") : QStringLiteral("data:image/jpeg;base64,")) + base64);
            break;
        }
        }
    }
    // KIND exists from version 4.0 on. It must follow the X-KORVELPAD-CONTACTTYPE line from the
    // loop above: read in that order, the exact code fills the column and KIND leaves it alone.
    // The other way round the column would already hold 1, and the exact code would be counted as
    // unplaced.
    if (version == Version::V40 && c.value(QStringLiteral("ContactType")).toInt() != 0)
        w.line(QStringLiteral("KIND"), {}, QStringLiteral("org"));

    // The free fields: a phone, an address or a messenger by their type, named as ours.
    for (int side = 0; side < 2; ++side)
        for (const char *field : freeFields[side]) {
            const QString value = text(field);
            const int code = c.value(col(field) + QStringLiteral("Type")).toInt();
            // A field with a type but no text is still written, so that the chosen type survives
            // the exchange.
            if (value.isEmpty() && code == 0)
                continue;
            // Without a value the neutral property is used, because the mapper drops an empty
            // EMAIL or URL before it looks at the field parameters.
            const FreeKind *kind = value.isEmpty() ? nullptr : freeKind(code);
            QStringList types{side == 0 ? QStringLiteral("home") : QStringLiteral("work")};
            if (kind && kind->type)
                types << QString::fromLatin1(kind->type);
            // The types always hold the side, so the text before the first semicolon is not empty.
            // The field name is added after typeParam because that puts 3.0 types in capitals and
            // the mapper compares the column name exactly. A result for 3.0 is
            // "TYPE=HOME,CELL;X-KORVELPAD-FIELD=Personal02;X-KORVELPAD-FIELDTYPE=2".
            const QString params = typeParam(version, types) + QStringLiteral(";%1=%2;%3=%4")
                                                                   .arg(QLatin1String(FieldParam), col(field),
                                                                        QLatin1String(FieldTypeParam))
                                                                   .arg(code);
            w.line(kind ? col(kind->property) : col(FieldProperty), params, escape(value));
        }
    w.line(QStringLiteral("END"), {}, QStringLiteral("VCARD"));
    return w.take();
}

} // namespace kp::contacts::vcard
