#include "storage/migration.h"

#include "storage/datamodule.h"
#include "storage/filecheck.h"

namespace kp::schema {

void refuseNewerFile(engine::Connection &connection)
{
    const int version = connection.userVersion();
    if (version > currentVersion)
        throw NewerFileError(QLatin1Char('"') + connection.dataSource() + QLatin1Char('"'),
                             QStringLiteral("it was made by a newer version of Korvel Pad (layout %1; "
                                            "this version knows layouts up to %2)")
                                 .arg(version)
                                 .arg(currentVersion));
}

int layoutVersion(const engine::Connection &connection)
{
    const int version = connection.userVersion();
    if (version == 0 && connection.tableNames().contains(QLatin1String("Plans")))
        return 1;
    return version;
}

void convertOlderLayout(TDM &dm, const UpgradeHook &upgradeOlderLayout)
{
    if (upgradeOlderLayout)
        upgradeOlderLayout(dm);
    // Compared exactly, as opening finds a file of the older layout.
    if (!dm.Connection.tableNames().contains(QLatin1String("Plans")))
        throw engine::EngineError(QStringLiteral("Files of the older layout (without appointments) "
                                                 "cannot be converted by this version"));
}

std::vector<MigrationStep> migrationSteps(UpgradeHook upgradeOlderLayout)
{
    std::vector<MigrationStep> steps;
    for (int version = 0; version < currentVersion; ++version)
        steps.push_back({version, [step = layoutSteps[version], upgradeOlderLayout](TDM &dm) {
                             step(dm, upgradeOlderLayout);
                         }});
    return steps;
}

bool migrate(TDM &dm, const std::vector<MigrationStep> &steps)
{
    engine::Connection &connection = dm.Connection;
    const int target = int(steps.size());
    const int from = layoutVersion(connection);
    if (from > target)
        throw NewerFileError(QLatin1Char('"') + connection.dataSource() + QLatin1Char('"'),
                             QStringLiteral("it was made by a newer version of Korvel Pad"));
    if (from == target && connection.userVersion() == target)
        return false;
    // Converting a file is a bulk write: a damaged file is refused, not written into.
    engine::requireSound(connection);
    engine::Transaction transaction(connection);
    for (int version = from; version < target; ++version) {
        const MigrationStep &step = steps[std::size_t(version)];
        Q_ASSERT(step.from == version);
        step.run(dm);
    }
    connection.setUserVersion(target);
    transaction.commit();
    return true;
}

} // namespace kp::schema
