/*
 * Moves contacts between the database and a vCard file. Both commands settle their arguments, open
 * the database with just the access they need and hand the workspace to the contacts code. The
 * VcardResult that comes back goes through report(), which turns it into messages and the exit
 * status.
 */
#include "cli/vcardcommands.h"

#include "cli/headless.h"
#include "contacts/vcardexchange.h"
#include "core/settings.h"

namespace kp::cli {
namespace {

// What was passed over goes to err as warnings; a failure as the error, with status 1.
int report(const contacts::VcardResult &result, const QString &summary, Output &io)
{
    // Warnings come first and are printed whether or not the run succeeded; on their own they
    // leave the status at Success.
    for (const QString &problem : result.problems)
        io.err << QString::fromUtf16(programName) << ": Warning: " << problem << Qt::endl;
    // The caller has already built the summary by now, even for a failed run; it is printed only
    // on success, so standard output stays empty after a failure.
    if (!result.ok()) {
        io.error() << result.error << Qt::endl;
        return Failure;
    }
    io.out << summary << Qt::endl;
    return Success;
}

// Unlike the note and outline imports, this one opens the database for writing before the file is
// read, and leaves both the file and the parent to importVcard.
class ImportVcardCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import-vcard"); }
    QString summary() const override { return QStringLiteral("Adds a contact for each card of a vCard file (2.1, 3.0, 4.0)."); }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("parent"), QStringLiteral("The item the contacts go under (default: the top of the tree)."),
                     QStringLiteral("ID")});
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The vCard file (.vcf)."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString file = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        // Without --parent the value is 0, the top of the tree; itemId() is applied only to a
        // value the user gave.
        const int parent = args.isSet(QStringLiteral("parent")) ? itemId(args.value(QStringLiteral("parent"))) : 0;
        {
            // Puts the settings' file size limit in force before importVcard gets the file.
            Settings settings;
            settings.read(settingsFile(io.err));
            settings.applyFileSizeLimit();
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadWrite))
            return Failure;
        // A bulk write: a damaged file is refused rather than written into.
        h.session.checkBeforeBulkWrite();
        const contacts::VcardResult result = contacts::importVcard(h.workspace, file, parent);
        return report(result, contacts::importSummary(result), io);
    }
};

// Opens the database read-only, since the vCard file is the only thing to be written.
class ExportVcardCommand : public Command {
public:
    QString name() const override { return QStringLiteral("export-vcard"); }
    QString summary() const override { return QStringLiteral("Writes contacts into a vCard file (3.0, or 4.0 on request)."); }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("id"), QStringLiteral("The contact item to write (default: every contact)."),
                     QStringLiteral("ID")});
        p.addOption({QStringLiteral("version"), QStringLiteral("The vCard version: 3.0 (default) or 4.0."),
                     QStringLiteral("3.0|4.0")});
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The vCard file (.vcf) to write."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString file = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        // Stays empty unless --id is given, and empty stands for every contact, so no number has
        // to be set aside for that meaning.
        std::optional<int> id;
        if (args.isSet(QStringLiteral("id")))
            id = itemId(args.value(QStringLiteral("id")));
        contacts::vcard::Version version = contacts::vcard::Version::V30;
        if (args.isSet(QStringLiteral("version"))) {
            const QString v = args.value(QStringLiteral("version"));
            // The text must match exactly: "4.0" switches the version, "3.0" keeps the value set
            // above, and a short form such as "4" is a usage error.
            if (v == QLatin1String("4.0"))
                version = contacts::vcard::Version::V40;
            else if (v != QLatin1String("3.0"))
                throw UsageError(QStringLiteral("Not a vCard version we write (3.0 or 4.0): ") + v);
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return Failure;
        const contacts::VcardResult result = contacts::exportVcard(h.workspace, file, id, version);
        return report(result, contacts::exportSummary(result), io);
    }
};

} // namespace

void addVcardCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<ImportVcardCommand>());
    list.push_back(std::make_unique<ExportVcardCommand>());
}

} // namespace kp::cli
