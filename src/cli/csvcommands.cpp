/*
 * Imports contacts from a separated text file into a folder of the item tree. The run goes from
 * cheap checks to lasting changes: the options are parsed, the file is read, its columns are
 * paired with contact fields, and only then is the database opened for writing and the target
 * folder looked up. The pairing needs the header names, so it cannot come before the reading. A
 * failure up to that point leaves the database untouched.
 */
#include "cli/csvcommands.h"

#include "cli/headless.h"
#include "contacts/csvimport.h"
#include "core/settings.h"

#include <QLocale>

namespace kp::cli {
namespace {

// The separator named on the command line: the character itself, or "tab".
QChar separatorOf(const QString &text)
{
    // A null QChar stands for "not given", in which case the separator is to be found from the
    // header, as the option's help says.
    if (text.isEmpty())
        return {};
    // Tab may be given as the word, as a backslash followed by t, which is what a shell passes on
    // for a quoted "\t", or as the tab character itself.
    if (text == QLatin1String("tab") || text == QLatin1String("\\t") || text == QLatin1String("\t"))
        return u'\t';
    if (text == QLatin1String(",") || text == QLatin1String(";"))
        return text.front();
    throw UsageError(QStringLiteral("The separator is one of \",\", \";\" or \"tab\", not \"%1\"").arg(text));
}

// Returns the first node with this ID, or nullptr when there is none. The callback has no way to
// end the walk, so the test of found keeps a later match from replacing the first.
TreeNode *findNode(TreeWorkspace &workspace, int id)
{
    TreeNode *found = nullptr;
    workspace.state().tree().forEach([&](TreeNode *n) {
        if (!found && n->record->ID == id)
            found = n;
    });
    return found;
}

class ImportCsvCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import-csv"); }
    QString summary() const override
    {
        return QStringLiteral("Adds a contact for each line of a comma, semicolon or tab separated file.");
    }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("map"),
                     QStringLiteral("The columns' contact fields: \"auto\" (columns named as the fields) or "
                                    "\"Column=Field;Column=Field\" (default auto)."),
                     QStringLiteral("PAIRS"), QStringLiteral("auto")});
        p.addOption({QStringLiteral("separator"),
                     QStringLiteral("The separator: \",\", \";\" or \"tab\" (default: the header's most frequent)."),
                     QStringLiteral("C")});
        p.addOption({QStringLiteral("parent"), QStringLiteral("The folder to add the contacts under (default 0, the root)."),
                     QStringLiteral("ID"), QStringLiteral("0")});
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to read."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString path = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        const QChar separator = separatorOf(args.value(QStringLiteral("separator")));
        const int parent = itemId(args.value(QStringLiteral("parent")));
        {
            // The size limit from the settings is applied before readFile() below, so that it is
            // in force when the file is read. The Settings object itself is not needed after that.
            Settings settings;
            settings.read(settingsFile(io.err));
            settings.applyFileSizeLimit();
        }
        // Read and paired before the database is touched: a file that cannot be read adds nothing.
        contacts::csv::File file;
        // A file that cannot be read is a failure of the work, status 1, with no usage line.
        try {
            file = contacts::csv::readFile(path, separator);
        } catch (const Error &e) {
            io.error() << e.message() << Qt::endl;
            return Failure;
        }
        std::vector<contacts::csv::Pair> pairs;
        // The map comes from the command line, so an error in it is thrown on as UsageError:
        // dispatch() then shows the usage line and returns 2, where the read error above returns
        // 1.
        try {
            pairs = contacts::csv::parseMap(args.value(QStringLiteral("map")), file.header.names);
        } catch (const Error &e) {
            throw UsageError(e.message());
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadWrite))
            return Failure;
        TreeNode *at = findNode(h.workspace, parent);
        // A node without a parent is the root and is accepted without the folder test; any other
        // node must be a folder. The message is chosen by whether the node was found, and both
        // texts take the same ID.
        if (!at || (at->parent && !at->record->isFolder())) {
            io.error() << (at ? QStringLiteral("Item %1 is not a folder; contacts go into the root (0) or a folder")
                              : QStringLiteral("No item with ID %1"))
                                  .arg(parent)
                       << Qt::endl;
            return Failure;
        }
        // A bulk write: a damaged file is refused rather than written into.
        h.session.checkBeforeBulkWrite();
        contacts::csv::Options options;
        options.at = at;
        options.selectImported = false;
        options.locale = QLocale();
        const contacts::csv::Result result = contacts::csv::importContacts(h.workspace, file, pairs, options);
        // If the import stops after 12 contacts, the message ends with "12 items imported before
        // the stop." and the status is 1. Running the command again on the same file starts from
        // its first record, not from the thirteenth.
        if (!result.ok()) {
            // The contacts stored before the stop stay: say how many.
            io.error() << result.error << " " << result.imported << " items imported before the stop." << Qt::endl;
            return Failure;
        }
        io.out << result.imported << " items imported" << Qt::endl;
        return Success;
    }
};

} // namespace

void addCsvCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<ImportCsvCommand>());
}

} // namespace kp::cli
