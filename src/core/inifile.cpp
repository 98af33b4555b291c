#include "core/inifile.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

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

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    m_sections.append(Section{}); // the lines before the first header

    const QFileInfo info(path);
    if (!info.exists())
        return;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("Cannot read the file \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path),
                               info.isDir() ? QStringLiteral("it is a folder")
                                            : file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_loadError = QStringLiteral("Cannot read the file \"%1\": %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
        return;
    }
    if (!looksLikeText(bytes)) {
        m_loadError = QStringLiteral("The file \"%1\" is damaged: it is not a text file.")
                          .arg(QDir::toNativeSeparators(path));
        return;
    }
    parse(bytes);
}

void IniFile::parse(const QByteArray &bytes)
{
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // Room for every section at once: growing the list by doubling would leave up to as much
    // again unused in a file of a million sections.
    qsizetype headers = rest.startsWith('[') ? 1 : 0;
    for (qsizetype at = rest.indexOf("\n["); at >= 0; at = rest.indexOf("\n[", at + 2))
        ++headers;
    m_sections.reserve(m_sections.size() + headers);
    while (!rest.isEmpty()) { // the final line break ends the last line, it adds none
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView lineBytes = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (lineBytes.endsWith('\r'))
            lineBytes.chop(1);
        bool guessed = false;
        const QString raw = decodeLine(lineBytes, guessed);
        const QString trimmed = raw.trimmed();

        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            if (close > 0) {
                Section section{trimmed.mid(1, close - 1).trimmed(), raw, {}, {}, {}};
                if (guessed)
                    section.headerBytes = lineBytes.toByteArray();
                else if (raw.size() == section.name.size() + 2 && raw == plainHeader(section.name))
                    section.header.clear(); // the usual spelling is made again when written
                const QString name = folded(section.name);
                if (!m_sectionIndex.contains(name)) // the first one wins
                    m_sectionIndex.insert(name, m_sections.size());
                m_sections.append(std::move(section));
                continue;
            }
        }

        Line line;
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        // Lines before the first header belong to no section: they are only carried along.
        const bool inSection = m_sections.size() > 1;
        if (inSection && eq >= 0 && !trimmed.startsWith(QLatin1Char(';'))) {
            line.key = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
        }
        // For key lines the original text is kept too, so lines nobody changes are written
        // back exactly as they were; it is cleared when the value changes.
        // A blank line keeps no text, nor does "key=value" spelled as it would be written.
        if (!trimmed.isEmpty() && (line.key.isEmpty() || raw.size() != line.key.size() + line.value.size() + 1
                                   || raw != plainLine(line.key, line.value)))
            line.raw = raw;
        if (guessed)
            line.bytes = lineBytes.toByteArray();
        m_sections.last().lines.append(std::move(line));
    }
    for (Section &section : m_sections)
        reindex(section);
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    // The first section of that name wins, as on Windows; index 0 holds headerless lines.
    const auto it = m_sectionIndex.constFind(folded(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    return const_cast<IniFile *>(this)->findSection(name);
}

const IniFile::Line *IniFile::findLine(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const qsizetype at = keyLine(*s, key);
    return at < 0 ? nullptr : &s->lines[at];
}

qsizetype IniFile::keyLine(const Section &section, const QString &key)
{
    if (!section.keyIndex.isEmpty()) {
        const auto it = section.keyIndex.constFind(folded(key));
        return it == section.keyIndex.constEnd() ? -1 : it.value();
    }
    if (section.lines.size() > kIndexedLines)
        return -1; // indexed, and no key at all
    for (qsizetype i = 0; i < section.lines.size(); ++i) // the first one wins
        if (!section.lines[i].key.isEmpty() && section.lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void IniFile::reindex(Section &section)
{
    section.keyIndex.clear();
    // A few lines are searched one by one: an index for each of a million small sections
    // would take many times the file's size.
    if (section.lines.size() <= kIndexedLines)
        return;
    for (qsizetype i = section.lines.size() - 1; i >= 0; --i) // the first one wins
        if (!section.lines[i].key.isEmpty())
            section.keyIndex.insert(folded(section.lines[i].key), i);
}

bool IniFile::containsSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Line *line = findLine(section, key);
    return line ? line->value : def;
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

    const QVector<Section> before = m_sections;
    const QHash<QString, qsizetype> sectionsBefore = m_sectionIndex;
    Section *s = findSection(section);
    if (!s) {
        m_sectionIndex.insert(folded(section.trimmed()), m_sections.size());
        m_sections.append(Section{section.trimmed(), {}, {}, {}, {}});
        s = &m_sections.last();
    }
    if (const qsizetype found = keyLine(*s, key); found >= 0) {
        Line &line = s->lines[found];
        // The same value leaves the line as it was, bytes and spacing included: a line decoded
        // by guessing is never rewritten unless its value really changes.
        if (line.value != value) {
            line.value = value;
            line.raw.clear();
            line.bytes.clear();
        }
    } else {
        // After the section's last non-blank line, so a blank line before the next header stays.
        // Only blank lines follow there, so no key's index moves.
        qsizetype at = s->lines.size();
        while (at > 0 && s->lines[at - 1].key.isEmpty() && s->lines[at - 1].raw.trimmed().isEmpty())
            --at;
        s->lines.insert(at, Line{key.trimmed(), value, {}, {}});
        reindex(*s);
    }
    try {
        save();
    } catch (...) {
        m_sections = before; // memory keeps matching the file
        m_sectionIndex = sectionsBefore;
        throw;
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
    Section *s = findSection(section);
    if (!s)
        return;
    if (keyLine(*s, key) < 0)
        return; // nothing changed, so nothing is written
    const QVector<Line> before = s->lines;
    const QString name = folded(key);
    s->lines.removeIf([&](const Line &line) { return !line.key.isEmpty() && folded(line.key) == name; });
    reindex(*s);
    try {
        save();
    } catch (...) {
        s->lines = before;
        reindex(*s);
        throw;
    }
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (qsizetype i = 1; i < m_sections.size(); ++i) {
        if (m_sectionIndex.value(folded(m_sections[i].name)) == i) // the first of a name
            names.append(m_sections[i].name);
    }
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section)) {
        for (qsizetype i = 0; i < s->lines.size(); ++i) {
            const Line &line = s->lines[i];
            if (!line.key.isEmpty() && keyLine(*s, line.key) == i) // the first of a name
                names.append(line.key);
        }
    }
    return names;
}

QByteArray IniFile::serialize() const
{
    QByteArray bytes;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section &s = m_sections[i];
        if (i > 0)
            bytes += (!s.headerBytes.isEmpty() ? s.headerBytes
                      : s.header.isEmpty()     ? plainHeader(s.name).toUtf8()
                                               : s.header.toUtf8())
                + '\n';
        for (const Line &line : s.lines) {
            if (!line.bytes.isEmpty())
                bytes += line.bytes; // unchanged, and not UTF-8: as it was
            else if (line.key.isEmpty() || !line.raw.isEmpty())
                bytes += line.raw.toUtf8();
            else
                bytes += plainLine(line.key, line.value).toUtf8();
            bytes += '\n';
        }
    }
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
