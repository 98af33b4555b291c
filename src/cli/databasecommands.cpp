#include "cli/databasecommands.h"

#include "cli/headless.h"
#include "storage/compaction.h"

namespace kp::cli {
namespace {

class CompactCommand : public Command {
public:
    QString name() const override { return QStringLiteral("compact"); }
    QString summary() const override
    {
        return QStringLiteral("Compacts the database: rewrites it without the room deleted rows left.");
    }
    void describe(QCommandLineParser &p) const override { p.addOption(dbOption()); }
    int run(const QCommandLineParser &args, Output &io) override
    {
        positional(args, 0, 0);
        Headless h(io.err);
        // Opened as the program opens it (an older layout brought up to date first), then put
        // away with its lock kept, so no other program opens it until the compacted file is in
        // place.
        if (!h.open(args.value(QStringLiteral("db")), engine::Access::ReadWrite))
            return Failure;
        if (h.session.isReadOnly()) {
            io.error() << "Cannot compact \"" << h.session.openFilePath() << "\": it can only be read" << Qt::endl;
            return Failure;
        }
        const QString path = h.session.openFilePath();
        h.session.CloseDatabaseKeepingLock();
        try {
            const CompactionSizes sizes = compactDatabaseFile(path);
            io.out << "Database was compressed: " << path << " (" << sizes.before << " bytes before, "
                   << sizes.after << " after)" << Qt::endl;
        } catch (const Error &e) {
            io.error() << "Cannot compact \"" << path << "\": " << e.message() << Qt::endl;
            return Failure;
        }
        return Success;
    }
};

} // namespace

void addDatabaseCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<CompactCommand>());
}

} // namespace kp::cli
