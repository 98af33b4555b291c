#pragma once
// The known databases and the active one, as kept in the settings file's [Databases] section.
#include <QString>
#include <QStringList>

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
};

inline constexpr char16_t sampleDatabaseName[] = u"sample.mdb";

} // namespace kp
