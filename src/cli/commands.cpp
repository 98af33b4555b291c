/*
 * Holds the table of subcommands and two of the commands themselves: one creates an empty database
 * file, the other prints the item tree. allCommands() builds a fresh list on each call, its two
 * local commands first, then what the add functions append. dispatch() and needsGuiApplication()
 * both look a command up by name in such a list, so a command becomes reachable by being added
 * here.
 */
#include "cli/command.h"
#include "cli/contactcommands.h"
#include "cli/backupcommands.h"
#include "cli/csvcommands.h"
#include "cli/databasecommands.h"
#include "cli/favoritecommands.h"
#include "cli/headless.h"
#include "cli/icscommands.h"
#include "cli/notecommands.h"
#include "cli/organizercommands.h"
#include "cli/outlinecommands.h"
#include "cli/searchcommand.h"
#include "cli/vcardcommands.h"

#include "core/errors.h"
#include "core/paths.h"
#include "storage/datamodule.h"
#include "tree/treetext.h"

#include <QDir>
#include <QFileInfo>

namespace kp::cli {

namespace {

class CreateCommand : public Command {
public:
    QString name() const override { return QStringLiteral("create"); }
    QString summary() const override { return QStringLiteral("Creates a new, empty database."); }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("The new file (a bare name is in the per-user folder)."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        // With both bounds at 1, positional() either returns exactly one argument or throws
        // UsageError, so first() has something to return.
        const QString given = positional(args, 1, 1).first();
        const QString path = paths::completeDatabasePath(given);
        // The text as typed is tested, not the completed path: the per-user folder matters for a
        // bare name alone, so a PATH with a directory in it creates no folder.
        if (!paths::hasDirectoryPart(given))
            QDir().mkpath(paths::userFolder()); // the per-user folder may not exist yet
        // Checked before CreateDatabase() so that a file already there is left as it is and the
        // command ends with status 1.
        if (QFileInfo::exists(path)) {
            io.error() << "File already exists: " << path << Qt::endl;
            return 1;
        }
        TDM dm;
        dm.CreateDatabase(path);
        // The completed path is printed, not the argument, so the caller learns where a bare name
        // ended up.
        io.out << path << Qt::endl;
        return 0;
    }
};

class TreeCommand : public Command {
public:
    QString name() const override { return QStringLiteral("tree"); }
    QString summary() const override { return QStringLiteral("Prints the item tree as the program loads it."); }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("ids"), QStringLiteral("Prints each item's ID after its title.")});
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        // Called for its check alone: a stray argument throws UsageError before any database is
        // opened.
        positional(args, 0, 0);
        const QString db = args.value(QStringLiteral("db"));
        const bool ids = args.isSet(QStringLiteral("ids"));
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
        io.out << treeAsText(h.workspace.state().tree(), h.workspace.state().tree().current(),
                             h.workspace.pages(), ids);
        io.out.flush();
        return 0;
    }

};

} // namespace

// The order here is the order in which programHelp() lists the commands.
std::vector<std::unique_ptr<Command>> allCommands()
{
    std::vector<std::unique_ptr<Command>> list;
    list.push_back(std::make_unique<CreateCommand>());
    list.push_back(std::make_unique<TreeCommand>());
    addOrganizerCommands(list);
    addIcsCommands(list);
    addNoteCommands(list);
    addContactCommands(list);
    addSearchCommand(list);
    addFavoriteCommands(list);
    addVcardCommands(list);
    addBackupCommands(list);
    addCsvCommands(list);
    addOutlineCommands(list);
    addDatabaseCommands(list);
    return list;
}

// The first argument alone decides. "tree --db x" finds TreeCommand and returns its false; an
// empty list, "--help" or an unknown name also gives false, since dispatch() answers those without
// running a command.
bool needsGuiApplication(const QStringList &args)
{
    if (args.isEmpty())
        return false;
    for (const auto &c : allCommands())
        if (c->name() == args.first())
            return c->needsGui();
    return false;
}

} // namespace kp::cli
