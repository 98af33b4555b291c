#pragma once
// Our own INI file: sections and keys matched without regard to case; unknown sections, keys,
// comments and their order are kept; every write reaches the disk at once through a temporary
// file and a rename, so a crash never leaves a half-written file.
// Each line is decoded on its own: UTF-8 when it is valid, otherwise Windows-1252; such a line
// is written back byte for byte as it was until its value is changed. Reading is linear in the
// file's size and holds a few times its size; a look-up does not depend on the number of keys.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <unordered_map>
#include <vector>

namespace kp {

class IniFile {
public:
    // Reads the file (a missing file is an empty one). A file that cannot be read leaves the
    // object empty with loadError() set, and that file is never written: values set then are
    // kept in this object only.
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    // Empty when the file was read (or did not exist); otherwise why it could not be read.
    QString loadError() const { return m_loadError; }
    // Whether writes reach the file (false: the file could not be read and stays as it was).
    bool savesChanges() const { return m_loadError.isEmpty(); }

    bool contains(const QString &section, const QString &key) const;
    bool containsSection(const QString &section) const;

    // Missing keys give the default. Whole numbers are decimal; a text that is no number gives
    // the default. Truth: any non-zero number is true.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    qint64 readInteger(const QString &section, const QString &key, qint64 def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;

    // Each write saves the whole file at once (atomically), unless savesChanges() is false.
    // Throws kp::Error when the file cannot be written; the folder is created when missing.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, qint64 value);
    void writeBool(const QString &section, const QString &key, bool value); // "1" / "0"
    void removeKey(const QString &section, const QString &key);

    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // The text as it would be written.
    QByteArray serialize() const;

private:
    // A section header or a key line, in the order they are written. Lines that are neither
    // (comments, blank lines, lines before the first header) have no record: they are copied
    // from the file's bytes between the records. A record is a place in those bytes, so a
    // file costs little more than its own size; a line is decoded only when it is asked for.
    struct Record {
        quint32 at; // where the line starts in m_text; for an added line, where it goes
        quint32 header : 1;
        quint32 added : 1; // not in the file: written where `at` is, taking none of its bytes
        quint32 removed : 1;
        quint32 ascii : 1; // the original line is ASCII: names are compared on its bytes
        quint32 edit : 28; // 1 + index in m_edits for an added or changed line; 0: as read
    };
    // The text of an added or changed line ("[key]" for a header, "key=value" otherwise).
    struct Edit {
        QString key;
        QString value;
    };
    // Open addressing over the hashes of case-folded names; each slot holds a number (+1, 0 for
    // none): a section's, or a key's record counted from its header. A lookup compares names
    // only where the hashes agree.
    class NameTable {
    public:
        void reserve(qsizetype count);
        // The slot of the first entry of that hash for which same(number) holds, or -1.
        template <typename Same>
        qsizetype find(quint32 hash, Same same) const;
        quint32 number(qsizetype slot) const { return m_slots[size_t(slot)].number - 1; }
        void assign(qsizetype slot, quint32 number) { m_slots[size_t(slot)].number = number + 1; }
        void insert(quint32 hash, quint32 number);
        void prefetch(quint32 hash) const
        {
            if (!m_slots.empty())
                __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
        }

    private:
        struct Slot {
            quint32 hash = 0;
            quint32 number = 0;
        };
        std::vector<Slot> m_slots;
        qsizetype m_count = 0;
    };

    void parse();
    // Line contents and names, decoded as asked.
    QByteArrayView lineBytes(const Record &record) const; // without its line break
    qsizetype lineEnd(const Record &record) const;        // after its line break
    QString nameOf(const Record &record) const;           // the section's name or the key
    QString valueOf(const Record &record) const;
    QByteArrayView asciiName(const Record &record) const;
    quint32 nameHash(const Record &record) const;
    bool sameName(const Record &record, const QString &folded) const;
    bool sameName(const Record &a, const Record &b) const;

    qsizetype findSection(const QString &name) const; // -1: none
    qsizetype sectionEnd(qsizetype section) const;    // the record after its last one
    qsizetype keyRecord(qsizetype section, const QString &key) const; // -1: none
    void reindex(qsizetype section);
    qsizetype newLinePlace(qsizetype section, quint32 &at) const;
    bool isBlank(qsizetype from, qsizetype to) const;
    void appendLines(QByteArray &out, qsizetype from, qsizetype to) const;
    quint32 addEdit(Edit edit);
    void save() const;

    static constexpr qsizetype kIndexedKeys = 16;

    QString m_path;
    QString m_loadError;
    QByteArray m_text; // the file as read, byte-order mark included
    qsizetype m_begin = 0; // after the byte-order mark
    std::vector<Record> m_records;
    std::vector<quint32> m_sections; // each section's header record, in the file's order
    std::vector<Edit> m_edits;
    NameTable m_sectionIndex; // case-folded name -> its first section
    // Sections of many keys: case-folded key -> its first record, counted from the header.
    std::unordered_map<qsizetype, NameTable> m_keyIndex;
};

// Text files we read: UTF-8 when valid, otherwise Windows-1252 (never mangled silently).
QString decodeText(const QByteArray &bytes);
// Bytes read as Windows-1252, whatever they hold: for a file that as a whole is no UTF-8.
QString windows1252Text(QByteArrayView bytes);

} // namespace kp
