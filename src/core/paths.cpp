#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kp::paths {

QString userFolder()
{
    // GenericDataLocation is $XDG_DATA_HOME (~/.local/share by default).
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QString::fromUtf16(makerName) + QLatin1Char('/')
                               + QString::fromUtf16(productName))
        + QLatin1Char('/');
}

QString settingsFile() { return userFolder() + QString::fromUtf16(settingsFileName); }

QString dataFolder()
{
    // Packagers and tests may point the program at another data folder.
    const QString overridden = qEnvironmentVariable("KORVELPAD_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return dataFolderFor(QCoreApplication::applicationDirPath());
}

QString dataFolderFor(const QString &programFolder)
{
    // The build puts bin/ and share/korvelpad/ side by side as an install does, so one rule
    // serves the build tree, an installed prefix and a prefix moved elsewhere.
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/korvelpad"));
}

QString languagesFolder() { return dataFolder() + QStringLiteral("/Languages"); }

bool hasDirectoryPart(const QString &path)
{
#ifdef Q_OS_WIN
    return path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':'));
#else
    return path.contains(QLatin1Char('/'));
#endif
}

QString completeDatabasePath(const QString &path)
{
    return hasDirectoryPart(path) ? path : userFolder() + path;
}

QString commandLineDatabase(const QString &given)
{
    if (given.isEmpty())
        return given;
    const QFileInfo here(given);
    if (hasDirectoryPart(given) || here.exists() || here.isSymLink())
        return here.absoluteFilePath();
    return given;
}

} // namespace kp::paths
