#include "testsupport.h"

#include "core/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace kp::test {

TempHome::TempHome()
    : m_oldData(qgetenv("XDG_DATA_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
}

TempHome::~TempHome()
{
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TempHome::userFolder() const
{
    const QString folder = paths::userFolder();
    QDir().mkpath(folder);
    return folder;
}

QString fixture(const QString &name)
{
    return QStringLiteral(KP_FIXTURES_DIR "/") + name;
}

QString binary(const QString &name) { return QStringLiteral(KP_BIN_DIR "/") + name; }

} // namespace kp::test
