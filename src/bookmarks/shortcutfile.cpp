/*
 * Reads the address out of a shortcut file's bytes, produces such bytes, and turns titles into
 * file names. Reading decodes the bytes to text first and then scans the lines for the wanted key,
 * using views into that text so that only the final value is copied. The functions keep no state
 * between calls.
 */
#include "bookmarks/shortcutfile.h"

#include "core/inifile.h"

#include <QStringView>

namespace kp::bookmarks {
namespace {

QString decoded(const QByteArray &bytes)
{
    // Some programs save shortcuts as UTF-16 with its byte order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = uchar(bytes[0]) == 0xFF;
        QString text;
        text.reserve((bytes.size() - 2) / 2);
        // A single byte left at the end is dropped. The bytes FF FE 41 00 are little endian, so a
        // is 0x41 and b is 0, which gives "A".
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const uchar a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
            text += QChar(char16_t(little ? (b << 8 | a) : (a << 8 | b)));
        }
        return text;
    }
    return decodeText(bytes); // takes a UTF-8 byte order mark off
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QStringView trimmedBlanks(QStringView s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && isBlank(s[from]))
        ++from;
    while (to > from && isBlank(s[to - 1]))
        --to;
    return s.sliced(from, to - from);
}

} // namespace

QString readShortcut(const QByteArray &bytes)
{
    const QString text = decoded(bytes);
    const QStringView all(text);
    bool inSection = false;
    qsizetype at = 0;
    // One pass over the lines, each looked at once: linear in the file's length.
    while (at < all.size()) {
        qsizetype end = at;
        while (end < all.size() && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = trimmedBlanks(all.sliced(at, end - at));
        at = end + 1;
        // CR LF is one line end, so both characters are stepped over.
        if (end + 1 < all.size() && all[end] == QLatin1Char('\r') && all[end + 1] == QLatin1Char('\n'))
            ++at;
        if (line.isEmpty() || line.front() == QLatin1Char(';'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // A header without its closing bracket takes the rest of the line as the name.
            const QStringView name = close < 0 ? line.sliced(1) : line.sliced(1, close - 1);
            inSection = trimmedBlanks(name).compare(QLatin1String("InternetShortcut"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || trimmedBlanks(line.first(equals)).compare(QLatin1String("URL"), Qt::CaseInsensitive) != 0)
            continue;
        QStringView value = trimmedBlanks(line.sliced(equals + 1));
        // The size test keeps a value of one lone quote from being cut at both ends.
        if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
            value = value.sliced(1, value.size() - 2);
        return value.toString();
    }
    return {};
}

QByteArray shortcutBytes(const QString &address)
{
    return QByteArrayLiteral("[InternetShortcut]\nURL=") + address.toUtf8();
}

QString safeFileName(const QString &title, const QString &suffix)
{
    // For ".url" this leaves 255 - 4 = 251 bytes for the title's part.
    const int room = MaxFileNameBytes - int(suffix.toUtf8().size());
    QString name;
    name.reserve(title.size());
    int bytes = 0;
    for (qsizetype i = 0; i < title.size(); ++i) {
        QString unit(title[i]);
        // A surrogate pair is handled as one unit, so the cut below cannot split it.
        const bool pair = title[i].isHighSurrogate() && i + 1 < title.size() && title[i + 1].isLowSurrogate();
        if (pair)
            unit += title[++i];
        const QChar c = unit[0];
        // A lone surrogate has no UTF-8 form of its own.
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F || (c.isSurrogate() && !pair))
            unit = QStringLiteral("_");
        const int size = int(unit.toUtf8().size());
        // With 250 of 251 bytes used, a two-byte "é" no longer fits, and the name ends there even
        // if a shorter character follows.
        if (bytes + size > room)
            break;
        bytes += size;
        name += unit;
    }
    // An empty name becomes "_", "." becomes "_" and ".." becomes "__".
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QString(qMax<qsizetype>(1, name.size()), QLatin1Char('_'));
    return name;
}

} // namespace kp::bookmarks
