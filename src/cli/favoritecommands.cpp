/*
 * Copies bookmarks between the item tree and a folder of internet shortcuts, one command for each
 * direction. Both take the same option and argument, open the database through Headless and hand
 * the workspace and the folder to the bookmarks code. The outcome of either goes through report(),
 * which settles what is printed and the exit status. Import opens the database for writing, export
 * for reading only.
 */
#include "cli/favoritecommands.h"

#include "bookmarks/favorites.h"
#include "cli/headless.h"
#include "core/settings.h"
#include "core/userfile.h"

namespace kp::cli {
namespace {

// What was passed over goes to err as warnings; a failure as the error, with status 1.
int report(const bookmarks::FavoritesResult &result, const QString &done, Output &io)
{
    // Printed before the result is tested, so the skipped entries are told even when the run then
    // fails.
    for (const QString &skipped : result.skipped)
        io.err << QString::fromUtf16(programName) << ": Warning: " << skipped << Qt::endl;
    if (!result.ok()) {
        io.error() << result.error << Qt::endl;
        return Failure;
    }
    // The words in done follow the count: 5 with "bookmarks imported" prints "5 bookmarks
    // imported".
    io.out << result.bookmarks << ' ' << done << Qt::endl;
    return Success;
}

// Shared by both commands, so their option and argument stay the same; what differs is whether DIR
// is read or written.
void describeFolder(QCommandLineParser &p)
{
    p.addOption(dbOption());
    p.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The favorites folder."));
}

class ImportFavoritesCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import-favorites"); }
    QString summary() const override
    {
        return QStringLiteral("Adds the bookmarks of a folder of internet shortcuts (.url) that the tree lacks.");
    }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override { describeFolder(p); }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString folder = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        {
            Settings settings;
            settings.read(settingsFile(io.err));
            // Applied before importFavorites() reads any shortcut, so the limit from the settings
            // holds for those files. The block ends the life of the Settings object, which nothing
            // below needs.
            settings.applyFileSizeLimit();
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadWrite))
            return Failure;
        // A bulk write: a damaged file is refused rather than written into.
        h.session.checkBeforeBulkWrite();
        // Problems with single shortcuts come back in the result's skipped list, while an Error
        // thrown on the way passes through here to dispatch(), which prints it and returns 1.
        return report(bookmarks::importFavorites(h.workspace, folder), QStringLiteral("bookmarks imported"), io);
    }
};

class ExportFavoritesCommand : public Command {
public:
    QString name() const override { return QStringLiteral("export-favorites"); }
    QString summary() const override
    {
        return QStringLiteral("Writes an internet shortcut (.url) for each bookmark a folder lacks.");
    }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override { describeFolder(p); }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString folder = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        Headless h(io.err);
        // The export writes to the folder alone, so read-only access is enough and the database
        // file is not changed.
        if (!h.open(db, engine::Access::ReadOnly))
            return Failure;
        return report(bookmarks::exportFavorites(h.workspace, folder), QStringLiteral("bookmarks exported"), io);
    }
};

} // namespace

// Import is added before export, and the program's help lists them in that order.
void addFavoriteCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<ImportFavoritesCommand>());
    list.push_back(std::make_unique<ExportFavoritesCommand>());
}

} // namespace kp::cli
