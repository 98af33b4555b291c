#include "storage/databaselist.h"

#include "core/inifile.h"
#include "core/stoprequest.h"

#include <algorithm>

namespace kp {

QString DatabaseList::activePath() const
{
    return activeIndex >= 0 && activeIndex < paths.size() ? paths.at(activeIndex) : QString();
}

DatabaseList DatabaseList::load(const IniFile &ini)
{
    const QString section = QStringLiteral("Databases");
    DatabaseList list;
    // A damaged count must not make us allocate or loop without end.
    const qint64 count = std::clamp<qint64>(ini.readInteger(section, QStringLiteral("DatabaseCount"), 1), 0, 100000);
    list.paths.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        // Asked to end meanwhile: the caller opens nothing from a list cut short.
        if (i % 1024 == 0 && stopRequested())
            break;
        list.paths.append(ini.readString(section, QStringLiteral("Database") + QString::number(i),
                                         QString::fromUtf16(sampleDatabaseName)));
    }
    list.activeIndex = int(std::clamp<qint64>(ini.readInteger(section, QStringLiteral("ActiveDatabase"), 0),
                                              -1, 1000000));
    return list;
}

} // namespace kp
