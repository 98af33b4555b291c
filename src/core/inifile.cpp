#include "core/inifile.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace kp {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five unassigned bytes keep their
// control-character code points, as Windows itself decodes them. Our own table, because Qt
// builds without ICU have no such codec.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(cp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

// Names are matched without regard to case: their folded form is the key of the indexes.
QString folded(const QString &name) { return name.toCaseFolded(); }

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// One line's text, and whether it had to be guessed (not valid UTF-8).
QString decodeLine(QByteArrayView bytes, bool &guessed)
{
    guessed = false;
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    guessed = true;
    return decodeWindows1252(bytes);
}

QString plainHeader(const QString &name) { return QLatin1Char('[') + name + QLatin1Char(']'); }
QString plainLine(const QString &key, const QString &value) { return key + QLatin1Char('=') + value; }

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Strict decimal: optional sign and digits only; anything else (or overflow) is no number.
bool parseInteger(const QString &text, qint64 &value)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

// No NUL byte and under 1 % of other control characters: a picture, an archive or a file in
// UTF-16 is no settings file, and reading it as one would give defaults without a word.
bool looksLikeText(QByteArrayView bytes)
{
    qsizetype controls = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return false;
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != '\v' && u != 0x1A && u != 0x1B)
            ++controls;
    }
    return controls == 0 || controls * 100 < bytes.size();
}

// QString::trimmed's white space, for the ASCII lines read on their bytes.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

QByteArrayView trimmedAscii(QByteArrayView bytes)
{
    qsizetype from = 0, to = bytes.size();
    while (from < to && isAsciiSpace(bytes[from]))
        ++from;
    while (to > from && isAsciiSpace(bytes[to - 1]))
        --to;
    return bytes.sliced(from, to - from);
}

char asciiFolded(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A hash of a case-folded name, the same whether the name is read from a line's ASCII bytes
// or from a string: both give the folded text's UTF-16 units.
class FoldedHash {
public:
    FoldedHash() : m_h(0xcbf29ce484222325ULL ^ quint64(QHashSeed::globalSeed())) {}
    void add(char16_t unit) { m_h = (m_h ^ unit) * 0x100000001b3ULL; }
    quint32 result() const
    {
        quint64 h = m_h; // spread every unit into the low bits, which pick the slot
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return quint32(h);
    }

private:
    quint64 m_h;
};

quint32 hashFolded(const QString &folded)
{
    FoldedHash h;
    for (const QChar c : folded)
        h.add(c.unicode());
    return h.result();
}

quint32 hashAscii(QByteArrayView name)
{
    FoldedHash h;
    for (const char c : name)
        h.add(char16_t(asciiFolded(c)));
    return h.result();
}

bool sameAscii(QByteArrayView name, const QString &folded)
{
    if (name.size() != folded.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (char16_t(asciiFolded(name[i])) != folded[i].unicode())
            return false;
    return true;
}

// What a line of a section is, read from its decoded text.
struct LineParts {
    bool header = false;
    bool key = false;
    QString name; // the section's name or the key
    QString value;
};

LineParts partsOf(const QString &raw, bool inSection)
{
    LineParts parts;
    const QString trimmed = raw.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        if (close > 0) {
            parts.header = true;
            parts.name = trimmed.mid(1, close - 1).trimmed();
            return parts;
        }
    }
    // A line with an equals sign is a key unless it is a comment or its key is empty.
    const qsizetype eq = raw.indexOf(QLatin1Char('='));
    if (inSection && eq >= 0 && !trimmed.startsWith(QLatin1Char(';'))) {
        parts.name = raw.left(eq).trimmed();
        parts.key = !parts.name.isEmpty();
        if (parts.key)
            parts.value = raw.mid(eq + 1).trimmed();
    }
    return parts;
}

// The same for an ASCII line, on its bytes.
bool asciiHeader(QByteArrayView line, QByteArrayView *name = nullptr)
{
    const QByteArrayView trimmed = trimmedAscii(line);
    if (!trimmed.startsWith('['))
        return false;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return false;
    if (name)
        *name = trimmedAscii(trimmed.sliced(1, close - 1));
    return true;
}

bool asciiKey(QByteArrayView line, QByteArrayView *key = nullptr, QByteArrayView *value = nullptr)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || trimmedAscii(line).startsWith(';'))
        return false;
    const QByteArrayView name = trimmedAscii(line.first(eq));
    if (key)
        *key = name;
    if (value)
        *value = trimmedAscii(line.sliced(eq + 1));
    return !name.isEmpty();
}

// The largest file whose places fit the records.
constexpr qint64 kLargestFile = std::numeric_limits<quint32>::max();

} // namespace

QString decodeText(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless, so a sequence cut off at the end counts as an error instead of waiting for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(view);
}

QString windows1252Text(QByteArrayView bytes) { return decodeWindows1252(bytes); }

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const auto tooLarge = [&] {
        m_loadError = QStringLiteral("The file \"%1\" is too large to be a settings file.")
                          .arg(QDir::toNativeSeparators(path));
    };
    if (info.isFile() && info.size() > kLargestFile) {
        tooLarge();
        return;
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("Cannot read the file \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path),
                               info.isDir() ? QStringLiteral("it is a folder")
                                            : file.errorString());
        return;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_loadError = QStringLiteral("Cannot read the file \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
        return;
    }
    if (bytes.size() > kLargestFile) { // it grew while it was read
        tooLarge();
        return;
    }
    if (!looksLikeText(bytes)) {
        m_loadError = QStringLiteral("The file \"%1\" is damaged: it is not a text file.")
                          .arg(QDir::toNativeSeparators(path));
        return;
    }
    m_text = std::move(bytes);
    parse();
}

void IniFile::parse()
{
    const char *data = m_text.constData();
    const qsizetype size = m_text.size();
    m_begin = m_text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const auto lineAt = [&](qsizetype at) {
        const void *nl = std::memchr(data + at, '\n', size_t(size - at));
        return nl ? static_cast<const char *>(nl) - data : size;
    };

    // Room for every record at once, counted roughly first: growing the lists by doubling
    // would leave up to as much again unused.
    qsizetype headers = 0, keys = 0;
    for (qsizetype at = m_begin; at < size;) {
        const qsizetype end = lineAt(at);
        qsizetype first = at;
        while (first < end && isAsciiSpace(data[first]))
            ++first;
        if (first < end && data[first] == '[')
            ++headers;
        else if (first < end && data[first] != ';' && std::memchr(data + first, '=', size_t(end - first)))
            ++keys;
        at = end + 1;
    }
    m_records.reserve(size_t(headers + keys));
    m_sections.reserve(size_t(headers));
    m_sectionIndex.reserve(headers);

    for (qsizetype at = m_begin; at < size;) { // the final line break ends the last line, it adds none
        const qsizetype end = lineAt(at);
        QByteArrayView line(data + at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        const bool inSection = !m_sections.empty(); // lines before the first header are only carried along
        const bool ascii = isAscii(line);
        bool header = false, key = false;
        if (ascii) {
            header = asciiHeader(line);
            key = !header && inSection && asciiKey(line);
        } else {
            bool guessed = false;
            const LineParts parts = partsOf(decodeLine(line, guessed), inSection);
            header = parts.header;
            key = parts.key;
        }
        if (header || key) {
            const Record record{quint32(at), header, false, false, ascii, 0};
            m_records.push_back(record);
            if (header)
                m_sections.push_back(quint32(m_records.size() - 1));
        }
        at = end + 1;
    }

    // Each name goes to a random place in a table larger than the processor's caches: its
    // slot is fetched a few names ahead, so that the waits for memory overlap.
    constexpr size_t ahead = 8;
    const size_t count = m_sections.size();
    std::array<quint32, ahead> hashes{};
    const auto fetch = [&](size_t section) {
        hashes[section % ahead] = nameHash(m_records[m_sections[section]]);
        m_sectionIndex.prefetch(hashes[section % ahead]);
    };
    for (size_t section = 0; section < std::min(ahead, count); ++section)
        fetch(section);
    for (size_t section = 0; section < count; ++section) {
        const quint32 hash = hashes[section % ahead];
        if (section + ahead < count)
            fetch(section + ahead);
        const Record &record = m_records[m_sections[section]];
        const auto same = [&](quint32 other) { return sameName(m_records[m_sections[other]], record); };
        if (m_sectionIndex.find(hash, same) < 0) // the first one wins
            m_sectionIndex.insert(hash, quint32(section));
    }
    for (qsizetype s = 0; s < qsizetype(m_sections.size()); ++s)
        reindex(s);
}

void IniFile::NameTable::reserve(qsizetype count)
{
    size_t size = 8;
    while (size < size_t(count) * 2) // at most half full, so probes stay short
        size *= 2;
    if (size <= m_slots.size())
        return;
    std::vector<Slot> grown(size);
    for (const Slot &slot : m_slots) {
        if (slot.number == 0)
            continue;
        size_t i = slot.hash & (size - 1);
        while (grown[i].number != 0)
            i = (i + 1) & (size - 1);
        grown[i] = slot;
    }
    m_slots = std::move(grown);
}

template <typename Same>
qsizetype IniFile::NameTable::find(quint32 hash, Same same) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.number == 0)
            return -1;
        if (slot.hash == hash && same(slot.number - 1))
            return qsizetype(i);
    }
}

void IniFile::NameTable::insert(quint32 hash, quint32 number)
{
    reserve(m_count + 1);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].number != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, number + 1};
    ++m_count;
}

QByteArrayView IniFile::lineBytes(const Record &record) const
{
    if (record.added)
        return {};
    const qsizetype end = lineEnd(record);
    QByteArrayView line(m_text.constData() + record.at, end - record.at);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

qsizetype IniFile::lineEnd(const Record &record) const
{
    if (record.added)
        return record.at;
    const qsizetype end = QByteArrayView(m_text).indexOf('\n', record.at);
    return end < 0 ? m_text.size() : end + 1;
}

QByteArrayView IniFile::asciiName(const Record &record) const
{
    // Only for records read from an ASCII line: the name is found without reading the value.
    const char *line = m_text.constData() + record.at;
    if (record.header) {
        const char *close = static_cast<const char *>(std::memchr(line, ']', size_t(m_text.size() - record.at)));
        QByteArrayView name;
        asciiHeader(QByteArrayView(line, close + 1), &name);
        return name;
    }
    const char *eq = static_cast<const char *>(std::memchr(line, '=', size_t(m_text.size() - record.at)));
    return trimmedAscii(QByteArrayView(line, eq));
}

QString IniFile::nameOf(const Record &record) const
{
    if (record.edit)
        return m_edits[record.edit - 1].key;
    if (record.ascii)
        return QString::fromLatin1(asciiName(record));
    bool guessed = false;
    return partsOf(decodeLine(lineBytes(record), guessed), true).name;
}

QString IniFile::valueOf(const Record &record) const
{
    if (record.edit)
        return m_edits[record.edit - 1].value;
    if (record.ascii) {
        QByteArrayView value;
        asciiKey(lineBytes(record), nullptr, &value);
        return QString::fromLatin1(value);
    }
    bool guessed = false;
    return partsOf(decodeLine(lineBytes(record), guessed), true).value;
}

quint32 IniFile::nameHash(const Record &record) const
{
    if (record.ascii && !record.edit)
        return hashAscii(asciiName(record));
    return hashFolded(folded(nameOf(record)));
}

bool IniFile::sameName(const Record &record, const QString &foldedName) const
{
    if (record.ascii && !record.edit)
        return sameAscii(asciiName(record), foldedName);
    return folded(nameOf(record)) == foldedName;
}

bool IniFile::sameName(const Record &a, const Record &b) const
{
    if (a.ascii && !a.edit && b.ascii && !b.edit)
        return asciiName(a).compare(asciiName(b), Qt::CaseInsensitive) == 0;
    return sameName(a, folded(nameOf(b)));
}

qsizetype IniFile::findSection(const QString &name) const
{
    // The first section of that name wins, as on Windows.
    const QString key = folded(name);
    const qsizetype slot = m_sectionIndex.find(
        hashFolded(key), [&](quint32 section) { return sameName(m_records[m_sections[section]], key); });
    return slot < 0 ? -1 : qsizetype(m_sectionIndex.number(slot));
}

qsizetype IniFile::sectionEnd(qsizetype section) const
{
    return size_t(section + 1) < m_sections.size() ? qsizetype(m_sections[size_t(section + 1)])
                                                   : qsizetype(m_records.size());
}

qsizetype IniFile::keyRecord(qsizetype section, const QString &key) const
{
    const QString name = folded(key);
    const qsizetype header = m_sections[size_t(section)];
    if (const auto table = m_keyIndex.find(section); table != m_keyIndex.end()) {
        const qsizetype slot = table->second.find(hashFolded(name), [&](quint32 offset) {
            return sameName(m_records[size_t(header + offset)], name);
        });
        return slot < 0 ? -1 : header + qsizetype(table->second.number(slot));
    }
    for (qsizetype r = header + 1; r < sectionEnd(section); ++r) // the first one wins
        if (!m_records[size_t(r)].removed && sameName(m_records[size_t(r)], name))
            return r;
    return -1;
}

void IniFile::reindex(qsizetype section)
{
    m_keyIndex.erase(section);
    // A few keys are searched one by one: an index for each of a million small sections
    // would take many times the file's size.
    const qsizetype header = m_sections[size_t(section)];
    const qsizetype end = sectionEnd(section);
    const auto live = std::count_if(m_records.begin() + header + 1, m_records.begin() + end,
                                    [](const Record &r) { return !r.removed; });
    if (live <= kIndexedKeys)
        return;
    NameTable table;
    table.reserve(live);
    for (qsizetype r = header + 1; r < end; ++r) {
        const Record &record = m_records[size_t(r)];
        if (record.removed)
            continue;
        const quint32 hash = nameHash(record);
        const auto same = [&](quint32 offset) { return sameName(m_records[size_t(header + offset)], record); };
        if (table.find(hash, same) < 0) // the first one wins
            table.insert(hash, quint32(r - header));
    }
    m_keyIndex.emplace(section, std::move(table));
}

bool IniFile::isBlank(qsizetype from, qsizetype to) const
{
    const QByteArrayView line(m_text.constData() + from, to - from);
    if (isAscii(line))
        return trimmedAscii(line).isEmpty();
    bool guessed = false;
    return decodeLine(line, guessed).trimmed().isEmpty();
}

qsizetype IniFile::newLinePlace(qsizetype section, quint32 &at) const
{
    // After the section's last non-blank line, so a blank line before the next header stays.
    // The end of the last line that is not blank among the file's lines in [from, to), or -1.
    const auto lastFilled = [this](qsizetype from, qsizetype to) -> qsizetype {
        const char *data = m_text.constData();
        for (qsizetype end = to; end > from;) {
            const qsizetype content = data[end - 1] == '\n' ? end - 1 : end;
            qsizetype start = content;
            while (start > from && data[start - 1] != '\n')
                --start;
            if (!isBlank(start, content))
                return end;
            end = start;
        }
        return -1;
    };
    const qsizetype header = m_sections[size_t(section)];
    const qsizetype end = sectionEnd(section);
    qsizetype limit = size_t(end) < m_records.size() ? qsizetype(m_records[size_t(end)].at) : m_text.size();
    for (qsizetype r = end - 1; r > header; --r) {
        const Record &record = m_records[size_t(r)];
        const qsizetype after = lineEnd(record);
        if (const qsizetype filled = lastFilled(after, limit); filled >= 0) {
            at = quint32(filled);
            return r + 1;
        }
        if (!record.removed) {
            at = quint32(after);
            return r + 1;
        }
        limit = record.at; // a removed line is not written: look before it
    }
    const qsizetype after = lineEnd(m_records[size_t(header)]);
    const qsizetype filled = lastFilled(after, limit);
    at = quint32(filled >= 0 ? filled : after);
    return header + 1;
}

quint32 IniFile::addEdit(Edit edit)
{
    constexpr size_t most = (size_t(1) << 28) - 1;
    if (m_edits.size() >= most)
        throw Error(QStringLiteral("Too many changes to the file \"%1\" at once.")
                        .arg(QDir::toNativeSeparators(m_path)));
    m_edits.push_back(std::move(edit));
    return quint32(m_edits.size());
}

bool IniFile::containsSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(section);
    return s >= 0 && keyRecord(s, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype s = findSection(section);
    const qsizetype r = s < 0 ? -1 : keyRecord(s, key);
    return r < 0 ? def : valueOf(m_records[size_t(r)]);
}

qint64 IniFile::readInteger(const QString &section, const QString &key, qint64 def) const
{
    qint64 value = def;
    if (!parseInteger(readString(section, key), value))
        return def;
    return value;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Names or values that would break the line structure cannot be stored faithfully.
    if (section.trimmed().isEmpty() || section.contains(QLatin1Char(']')) || hasLineBreak(section))
        throw Error(QStringLiteral("\"%1\" cannot be used as a section name.").arg(section));
    if (key.trimmed().isEmpty() || key.contains(QLatin1Char('=')) || hasLineBreak(key)
        || key.trimmed().startsWith(QLatin1Char(';')) || key.trimmed().startsWith(QLatin1Char('[')))
        throw Error(QStringLiteral("\"%1\" cannot be used as a key name.").arg(key));
    if (hasLineBreak(value))
        throw Error(QStringLiteral("The value of \"%1\" cannot contain a line break.").arg(key));

    // What is needed to undo the change when the file cannot be written.
    const size_t editsBefore = m_edits.size();
    qsizetype s = findSection(section);
    const bool newSection = s < 0;
    qsizetype changed = -1, inserted = -1;
    quint32 editBefore = 0;
    QString valueBefore;
    try {
        if (newSection) {
            const quint32 edit = addEdit(Edit{section.trimmed(), {}});
            m_records.push_back(Record{quint32(m_text.size()), true, true, false, false, edit});
            s = qsizetype(m_sections.size());
            m_sections.push_back(quint32(m_records.size() - 1));
        }
        if (const qsizetype found = keyRecord(s, key); found >= 0) {
            Record &record = m_records[size_t(found)];
            // The same value leaves the line as it was, bytes and spacing included: a line
            // decoded by guessing is never rewritten unless its value really changes.
            if (valueOf(record) != value) {
                changed = found;
                editBefore = record.edit;
                if (record.edit) {
                    valueBefore = m_edits[record.edit - 1].value;
                    m_edits[record.edit - 1].value = value;
                } else {
                    record.edit = addEdit(Edit{nameOf(record), value});
                }
            }
        } else {
            quint32 at = 0;
            const qsizetype place = newLinePlace(s, at);
            const quint32 edit = addEdit(Edit{key.trimmed(), value});
            m_records.insert(m_records.begin() + place, Record{at, false, true, false, false, edit});
            inserted = place;
            for (size_t later = size_t(s) + 1; later < m_sections.size(); ++later)
                ++m_sections[later];
            reindex(s);
        }
        save();
    } catch (...) {
        // Memory keeps matching the file.
        if (changed >= 0) {
            Record &record = m_records[size_t(changed)];
            if (editBefore)
                m_edits[editBefore - 1].value = valueBefore;
            record.edit = editBefore;
        }
        if (inserted >= 0) {
            m_records.erase(m_records.begin() + inserted);
            for (size_t later = size_t(s) + 1; later < m_sections.size(); ++later)
                --m_sections[later];
        }
        if (newSection && s >= 0) {
            m_keyIndex.erase(s);
            m_sections.pop_back();
            m_records.pop_back();
        } else if (inserted >= 0) {
            reindex(s);
        }
        m_edits.resize(editsBefore);
        throw;
    }
    if (newSection) { // a name spelled with spaces around it takes over the index
        const QString name = folded(section.trimmed());
        const quint32 hash = hashFolded(name);
        const qsizetype slot = m_sectionIndex.find(
            hash, [&](quint32 other) { return sameName(m_records[m_sections[other]], name); });
        if (slot >= 0)
            m_sectionIndex.assign(slot, quint32(s));
        else
            m_sectionIndex.insert(hash, quint32(s));
    }
}

void IniFile::writeInteger(const QString &section, const QString &key, qint64 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    const qsizetype s = findSection(section);
    if (s < 0 || keyRecord(s, key) < 0)
        return; // nothing changed, so nothing is written
    const QString name = folded(key);
    std::vector<qsizetype> removed;
    for (qsizetype r = m_sections[size_t(s)] + 1; r < sectionEnd(s); ++r) {
        Record &record = m_records[size_t(r)];
        if (!record.removed && sameName(record, name)) {
            record.removed = true;
            removed.push_back(r);
        }
    }
    reindex(s);
    try {
        save();
    } catch (...) {
        for (const qsizetype r : removed)
            m_records[size_t(r)].removed = false;
        reindex(s);
        throw;
    }
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (qsizetype s = 0; s < qsizetype(m_sections.size()); ++s) {
        const QString name = nameOf(m_records[m_sections[size_t(s)]]);
        if (findSection(name) == s) // the first of a name
            names.append(name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    const qsizetype s = findSection(section);
    if (s < 0)
        return names;
    for (qsizetype r = m_sections[size_t(s)] + 1; r < sectionEnd(s); ++r) {
        const Record &record = m_records[size_t(r)];
        if (record.removed)
            continue;
        const QString name = nameOf(record);
        if (keyRecord(s, name) == r) // the first of a name
            names.append(name);
    }
    return names;
}

void IniFile::appendLines(QByteArray &out, qsizetype from, qsizetype to) const
{
    // Every line ends in a bare line feed, the last one too.
    const char *data = m_text.constData();
    while (from < to) {
        const void *nl = std::memchr(data + from, '\n', size_t(to - from));
        const qsizetype end = nl ? static_cast<const char *>(nl) - data : to;
        qsizetype content = end;
        if (content > from && data[content - 1] == '\r')
            --content;
        out.append(data + from, content - from);
        out += '\n';
        from = end + 1;
    }
}

QByteArray IniFile::serialize() const
{
    QByteArray bytes;
    bytes.reserve(m_text.size() - m_begin + 64);
    qsizetype done = m_begin;
    for (const Record &record : m_records) {
        if (record.at > done) {
            appendLines(bytes, done, record.at);
            done = record.at;
        }
        if (!record.removed) {
            if (record.edit) {
                const Edit &edit = m_edits[record.edit - 1];
                bytes += (record.header ? plainHeader(edit.key) : plainLine(edit.key, edit.value)).toUtf8();
            } else {
                bytes += lineBytes(record); // as it was, whatever its encoding
            }
            bytes += '\n';
        }
        done = std::max(done, lineEnd(record));
    }
    appendLines(bytes, done, m_text.size());
    return bytes;
}

void IniFile::save() const
{
    // A file we could not read may hold what the user needs: the defaults never replace it.
    if (!savesChanges())
        return;
    const QString native = QDir::toNativeSeparators(m_path);
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(QStringLiteral("Cannot write the file \"%1\": its folder cannot be created.")
                        .arg(native));

    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write the file \"%1\": %2").arg(native, file.errorString()));
    const QByteArray bytes = serialize();
    // Flush ourselves: QSaveFile::commit() (Qt 6.4) renames even when flushing its buffer failed,
    // which would replace the old file with a truncated one.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Cannot write the file \"%1\": %2").arg(native, reason));
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write the file \"%1\": %2").arg(native, file.errorString()));
}

} // namespace kp
