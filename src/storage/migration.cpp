#include "storage/migration.h"

#include "storage/datamodule.h"
#include "storage/filecheck.h"
#include "storage/statement.h"
#include "storage/upgrade.h"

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

void addSearchIndex(TDM &dm, const UpgradeHook &)
{
    createSearchIndexTables(dm.Connection);
}

void createSearchIndexTables(engine::Connection &connection)
{
    // Plain SQL, not the Jet dialect: these tables are ours and never reached through it.
    // Generation 0 in MSysSearchState says the index was never built.
    static const char *const statements[] = {
        // Whatever a file holds under these names (a file stamped by hand) makes way for an
        // index never built, which opening then builds.
        "DROP TABLE IF EXISTS MSysSearchTrigrams",
        "DROP TABLE IF EXISTS MSysSearchText",
        "DROP TABLE IF EXISTS MSysSearchState",
        "CREATE TABLE MSysSearchText (ID INTEGER PRIMARY KEY, Source INTEGER NOT NULL, "
        "Row INTEGER NOT NULL, Col INTEGER NOT NULL, Text TEXT NOT NULL)",
        "CREATE UNIQUE INDEX MSysSearchTextKey ON MSysSearchText (Source, Row, Col)",
        // Trigrams find text inside words; without positions (detail=none) the index stays
        // small, and the candidates it gives are compared in full anyway.
        "CREATE VIRTUAL TABLE MSysSearchTrigrams USING fts5(Text, content='MSysSearchText', "
        "content_rowid='ID', tokenize='trigram', detail=none, columnsize=0)",
        // Source -1 holds the generation of the index; the others their row counts.
        "CREATE TABLE MSysSearchState (Source INTEGER PRIMARY KEY, Value INTEGER NOT NULL)",
        "INSERT INTO MSysSearchState (Source, Value) VALUES (-1, 0)",
        // The row counts compared at every opening come from these small indexes instead of
        // a walk over every page of the tables (the notes' bodies fill most of the file).
        "CREATE INDEX IF NOT EXISTS MSysSearchRows_Items ON Items (OwnerID)",
        "CREATE INDEX IF NOT EXISTS MSysSearchRows_Notes ON Notes (OwnerID)",
        "CREATE INDEX IF NOT EXISTS MSysSearchRows_Contacts ON Contacts (OwnerID)",
        "CREATE INDEX IF NOT EXISTS MSysSearchRows_Links ON Links (OwnerID)",
    };
    for (const char *statement : statements)
        engine::Statement::run(connection.handle(), QString::fromLatin1(statement),
                               QStringLiteral("Cannot make the search index"));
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
    // The older layout's conversion is the way of no return for the original program: a copy
    // of the file as it was stays beside it. Made before anything is written; when it cannot be
    // made, nothing is converted.
    if (from == 0)
        makeSafetyCopy(connection);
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
