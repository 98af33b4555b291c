#pragma once
// Our own INI file: sections and keys matched without regard to case; unknown sections, keys,
// comments and their order are kept; every write reaches the disk at once through a temporary
// file and a rename, so a crash never leaves a half-written file.
// Each line is decoded on its own: UTF-8 when it is valid, otherwise Windows-1252; such a line
// is written back byte for byte as it was until its value is changed. Reading is linear in the
// file's size, and a look-up does not depend on the number of keys.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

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
    struct Line {
        QString key;   // empty for comments and blank lines
        QString value;
        QString raw;   // the original text, kept while the line is unchanged (unless "key=value")
        // The original bytes of a line that was not valid UTF-8, written back as they were
        // while the line is unchanged: its decoded text is only a guess.
        QByteArray bytes;
    };
    struct Section {
        QString name;
        QString header; // original header line ("" for the lines before any section, or "[name]")
        QByteArray headerBytes; // as Line::bytes, for the header line
        QVector<Line> lines;
        QHash<QString, qsizetype> keyIndex; // case-folded key -> its first line; only for many lines
    };

    void parse(const QByteArray &bytes);
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    const Line *findLine(const QString &section, const QString &key) const;
    static constexpr qsizetype kIndexedLines = 16;
    static qsizetype keyLine(const Section &section, const QString &key); // -1: none
    static void reindex(Section &section);
    void save() const;

    QString m_path;
    QString m_loadError;
    QVector<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // case-folded name -> its first section
};

// Text files we read: UTF-8 when valid, otherwise Windows-1252 (never mangled silently).
QString decodeText(const QByteArray &bytes);

} // namespace kp
