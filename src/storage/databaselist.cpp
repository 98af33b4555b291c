/*
 * Reads the known databases from the settings and writes them back, and makes the names and sizes
 * under which they are listed. load() takes the count, then the numbered entries, then the active
 * index, and save() writes the same keys. The index is not checked against the list on loading, so
 * activePath() does that at each call.
 */
#include "storage/databaselist.h"

#include "core/inifile.h"
#include "core/paths.h"
#include "core/stoprequest.h"

#include <QFileInfo>
#include <QLocale>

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
        // An entry missing from the settings takes the sample name: a count of 3 with only
        // Database0 stored gives two sample entries after it.
        list.paths.append(ini.readString(section, QStringLiteral("Database") + QString::number(i),
                                         QString::fromUtf16(sampleDatabaseName)));
    }
    // The clamp keeps the cast to int in range. An index beyond the list passes, and activePath()
    // then gives an empty path.
    list.activeIndex = int(std::clamp<qint64>(ini.readInteger(section, QStringLiteral("ActiveDatabase"), 0),
                                              -1, 1000000));
    return list;
}

void DatabaseList::save(IniFile &ini) const
{
    const QString section = QStringLiteral("Databases");
    for (qsizetype i = 0; i < paths.size(); ++i)
        ini.writeString(section, QStringLiteral("Database") + QString::number(i), paths.at(i));
    // The count last: a list cut short by a failed write still names only entries written.
    ini.writeInteger(section, QStringLiteral("DatabaseCount"), paths.size());
    ini.writeInteger(section, QStringLiteral("ActiveDatabase"), activeIndex);
}

QString DatabaseList::listedName(const QString &chosen)
{
    const QFileInfo file(chosen);
    // absolutePath() ends without a slash, so one is added to match the form of userFolder().
    QString name = file.absolutePath() + QLatin1Char('/') == paths::userFolder() ? file.fileName() : chosen;
    // Only the file name is searched for a dot, so "C:/my.files/data" still becomes
    // "C:/my.files/data.mdb".
    if (!file.fileName().contains(QLatin1Char('.')))
        name += QStringLiteral(".mdb");
    return name;
}

QString DatabaseList::sizeText(const QString &listedPath, const QLocale &locale)
{
    const QFileInfo file(paths::completeDatabasePath(listedPath));
    return sizeText(file.isFile() && file.isReadable() ? file.size() : -1, locale);
}

QString DatabaseList::sizeText(qint64 bytes, const QLocale &locale)
{
    constexpr qint64 megabyte = 1048576;
    if (bytes >= megabyte) {
        QLocale plain = locale; // fixed notation: no thousands separators
        // 1610612736 bytes give "1536.0 Mb", without a separator after the 1.
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(double(bytes) / megabyte, 'f', 1) + QStringLiteral(" Mb");
    }
    // Whole division rounds down, so 2047 bytes give "1 Kb".
    return QString::number(std::max<qint64>(bytes, 0) / 1024) + QStringLiteral(" Kb");
}

} // namespace kp
