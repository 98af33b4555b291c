#pragma once
// The known databases and the active one, as kept in the settings file's [Databases] section.
#include <QString>
#include <QStringList>

class QLocale;

namespace kp {

class IniFile;

struct DatabaseList {
    QStringList paths;     // full paths, or bare names of files in the per-user folder
    int activeIndex = 0;

    // The active entry's path; empty when the index names no entry.
    QString activePath() const;

    // DatabaseCount entries "Database0".."DatabaseN-1" and ActiveDatabase; with no settings,
    // the single entry "sample.mdb". Linear in the number of entries; stops early, with the
    // list cut short, once the program is asked to end (core/stoprequest.h).
    static DatabaseList load(const IniFile &ini);
    // Writes the entries, then DatabaseCount and ActiveDatabase (keys of higher indexes left
    // from a longer list stay and are ignored). Throws kp::Error when the file cannot be written.
    void save(IniFile &ini) const;

    // How a file chosen in the database manager is listed: a file in the per-user folder by its
    // bare name, the others by their full path; a name without an extension gains ".mdb".
    static QString listedName(const QString &chosen);
    // The manager's "Size" column for a listed entry (a bare name is the per-user folder's):
    // "3.3 Mb" from 1 MB on (one decimal, the locale's separator), "1023 Kb" below, "0 Kb" for
    // a file that cannot be read.
    static QString sizeText(const QString &listedPath, const QLocale &locale);
    static QString sizeText(qint64 bytes, const QLocale &locale); // negative: unreadable
};

inline constexpr char16_t sampleDatabaseName[] = u"sample.mdb";

} // namespace kp
