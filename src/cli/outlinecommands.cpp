/*
 * Imports an outline file as a tree of notes, with one command class serving both formats. A run
 * goes from checks that change nothing to the lasting step: the size limit, the file's bytes, the
 * reader's test for the format's mark, the parent check on a read-only database, and only then the
 * opening for writing. importNodes does the actual import, between storing the tree's state and
 * loading the tree again.
 */
#include "cli/outlinecommands.h"

#include "cli/headless.h"
#include "cli/notecommands.h"
#include "core/settings.h"
#include "core/userfile.h"
#include "notes/outlineimport.h"

#include <QFileInfo>

namespace kp::cli {
namespace {

using notes::outline::Format;

// The format decides how the file is read, while name and kind only supply the command's name and
// the wording of its messages; the three must be registered to match.
class ImportOutlineCommand : public Command {
public:
    ImportOutlineCommand(Format format, QString name, QString kind)
        : m_format(format), m_name(std::move(name)), m_kind(std::move(kind))
    {
    }
    QString name() const override { return m_name; }
    QString summary() const override
    {
        return QStringLiteral("Adds the nodes of a %1 file as notes, keeping their outline.").arg(m_kind);
    }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("parent"),
                     QStringLiteral("The folder the top nodes go under (default 0, the root)."),
                     QStringLiteral("ID"), QStringLiteral("0")});
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The %1 file to read.").arg(m_kind));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString file = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        const int parent = itemId(args.value(QStringLiteral("parent")));
        {
            // The limit from the settings has to be in force before userfile::read below; nothing
            // else of the settings is used.
            Settings settings;
            settings.read(settingsFile(io.err));
            settings.applyFileSizeLimit();
        }
        // Read and checked before the database is touched: a file of another kind adds nothing.
        QByteArray bytes;
        try {
            bytes = userfile::read(file);
        } catch (const Error &e) {
            io.error() << e.message() << Qt::endl;
            return Failure;
        }
        // The bytes are moved into the reader, so the variable must not be used after this line.
        // The reader also gets the absolute path of the folder the file lies in.
        notes::outline::Reader reader(std::move(bytes), m_format, QFileInfo(file).absolutePath());
        if (!reader.hasMark()) {
            io.error() << "\"" << userfile::displayName(file) << "\" is not a " << m_kind << " file: Bad format!"
                       << Qt::endl;
            return Failure;
        }
        // Opens and closes the database by itself, so it has to stand before the Headless below.
        if (!parentIsFolder(db, parent, io))
            return Failure;
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadWrite))
            return Failure;
        // A bulk write: a damaged file is refused rather than written into.
        h.session.checkBeforeBulkWrite();
        // As the window does: the tree's positions are stored first, and it is loaded again
        // afterwards, so closing stores the positions of the items as they now are.
        h.workspace.saveTreeState();
        const notes::outline::ImportResult result = notes::outline::importNodes(h.dm, reader, parent);
        // Runs before the result is looked at, so the tree is also loaded afresh when importNodes
        // reports an error.
        h.workspace.loadTree();
        // The count goes out before the error test: an import that stopped with an error still
        // prints the number of items it reports, then the error, and ends with Failure.
        io.out << result.items << " items imported" << Qt::endl;
        if (!result.ok()) {
            io.error() << result.error << Qt::endl;
            return Failure;
        }
        return Success;
    }

private:
    Format m_format;
    QString m_name;
    QString m_kind;
};

} // namespace

// A further format needs only its own Format value and one more entry here.
void addOutlineCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<ImportOutlineCommand>(Format::TreePad, QStringLiteral("import-treepad"),
                                                          QStringLiteral("TreePad")));
    list.push_back(std::make_unique<ImportOutlineCommand>(Format::KeyNote, QStringLiteral("import-keynote"),
                                                          QStringLiteral("KeyNote")));
}

} // namespace kp::cli
