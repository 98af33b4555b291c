#pragma once
// vCard files (versions 2.1, 3.0 and 4.0) and their mapping onto a row of `Contacts`, free of
// the database: the reader, the writer and the one table saying which property fills which
// column. Reading never throws and never trusts the file: every value and photo has a size
// limit, and what cannot be read is passed over and counted.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace kp::contacts::vcard {

// A text value longer than this (after decoding) is left out; so is a photo larger than
// MaxPhotoBytes. Both are counted as fields without a place.
inline constexpr qsizetype MaxValueBytes = 1024 * 1024;
inline constexpr qsizetype MaxPhotoBytes = 16 * 1024 * 1024;

struct Property {
    QString name; // upper case, without its group ("item1.")
    // Parameters in file order, names upper case. A 2.1 parameter without a name ("HOME",
    // "QUOTED-PRINTABLE") is given the name it stands for (TYPE or ENCODING).
    std::vector<std::pair<QString, QString>> params;
    QString value;   // the text, quoted-printable and character set decoded; escapes kept
    QByteArray data; // the bytes of a base64 value or a data: address
    bool binary = false;
    bool tooLarge = false; // its value was over the limit and is left out

    // The first value of the named parameter (empty when absent).
    QString param(QLatin1StringView name) const;
    // Whether a TYPE parameter (lists split at commas, any letter case) holds type.
    bool hasType(QStringView type) const;
};

struct Card {
    QString version; // "2.1", "3.0", "4.0" or what the file says
    std::vector<Property> properties;
};

struct Parsed {
    std::vector<Card> cards;
    QStringList problems; // what was passed over, one line each
};

// Every card of the file, in order: lines unfolded, CR LF or LF, BEGIN:VCARD in any letter
// case, nested cards (2.1 AGENT) passed over, a card without END kept.
Parsed parse(QByteArrayView bytes);

// Escaping of text values: \n \, \; \\ (and \N); a lone backslash stays.
QString unescape(QStringView value);
QString escape(QStringView text);
// The components of a structured value (N, ADR, ORG), split at unescaped semicolons.
QStringList components(QStringView value);

enum class Version { V30, V40 };

// A contact as its columns: names as in the `Contacts` table, texts as QString, codes as
// int, dates as QDate, `Photo` as QByteArray. Absent columns are empty.
struct Contact {
    QString title;
    QVariantMap columns;
    int unplaced = 0;       // properties (or parts of them) that have no column
    QStringList unplacedNames; // their property names, for a message
};

// The mapping in: the card's properties onto columns. The title is the card's FN; without one
// it follows the "Display as" rule (first-last, else the one name there is), else the company.
Contact toContact(const Card &card);

// The mapping out: one card for a contact, every non-empty column, the photo included; lines
// folded at 75 octets, CR LF, UTF-8.
QByteArray write(const Contact &contact, Version version = Version::V30);

// The property names our own columns without a standard property are exchanged under.
inline constexpr char PrivatePrefix[] = "X-KORVELPAD-";

// Every column the mapping reads or writes (the photo type included).
QStringList mappedColumns();

} // namespace kp::contacts::vcard
