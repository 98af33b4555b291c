/*
 * Reads contacts from a database opened read-only and either writes one of them to a PDF or prints
 * the names whose birthday reminder is due. Both commands check their arguments first, then open
 * the database through Headless, then read its contacts table. Wrong arguments throw UsageError,
 * which dispatch() turns into status 2, while a failure in the work is written to standard error
 * and returns 1.
 */
#include "cli/contactcommands.h"

#include "cli/headless.h"
#include "contacts/birthdays.h"
#include "contacts/report.h"
#include "core/clock.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/settings.h"
#include "storage/datamodule.h"

#include <QLocale>

namespace kp::cli {
namespace {

// Unlike BirthdaysCommand, this one leaves needsGui() to the base class, which matters when
// needsGuiApplication() asks for it by name.
class ReportCommand : public Command {
public:
    QString name() const override { return QStringLiteral("report"); }
    QString summary() const override { return QStringLiteral("Writes a contact's one-page report as a PDF."); }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addPositionalArgument(QStringLiteral("ID"), QStringLiteral("The contact item's ID."));
        p.addPositionalArgument(QStringLiteral("FILE.pdf"), QStringLiteral("The PDF file to write."));
    }
    int run(const QCommandLineParser &parsed, Output &io) override
    {
        const QStringList args = positional(parsed, 2, 2);
        const QString db = parsed.value(QStringLiteral("db"));
        // Converted before the database is opened, so text that is not a number ends the run
        // without touching the file.
        const int id = itemId(args.at(0));
        const QString file = args.at(1);
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
        // Points into the workspace's own item list, so it may be used only as long as that list
        // is not reloaded or changed.
        const TItemRecord *item = nullptr;
        for (const auto &r : h.workspace.state().items())
            if (r.ID == id)
                item = &r;
        if (!item) {
            io.error() << "No item with ID " << id << Qt::endl;
            return 1;
        }
        // This has to come before LinkID is used: LinkID is looked up in the contacts table below,
        // which makes sense for a contact item alone.
        if (item->Mode != mode::Contact) {
            io.error() << "Item " << id << " is not a contact" << Qt::endl;
            return 1;
        }
        // The program asks for the password before it shows such a contact; here nobody can.
        if (item->HasPassword) {
            io.error() << "The contact " << id << " is protected by a password; print it from Korvel Pad" << Qt::endl;
            return 1;
        }
        engine::Table &contacts = h.dm.ContactsTable;
        contacts.open();
        // The lookup goes by LinkID, not by the item's ID. A successful locate() also leaves the
        // table on the row that readContact() then reads; the title comes from the tree item
        // instead.
        if (!contacts.locate(item->LinkID)) {
            io.error() << "The contact item " << id << " has no contact row" << Qt::endl;
            return 1;
        }
        const contacts::report::Contact contact = contacts::report::readContact(contacts, item->Title, QLocale());
        // A photo that cannot be read is a warning only: the report is still written and the
        // status stays 0.
        if (!contact.photoError.isEmpty())
            io.error() << "Warning: the photo is left out: " << contact.photoError << Qt::endl;
        QString error;
        if (!contacts::report::writePdf(file, contact, contacts::report::Texts(), &error)) {
            io.error() << error << Qt::endl;
            return 1;
        }
        return 0;
    }
};

class BirthdaysCommand : public Command {
public:
    QString name() const override { return QStringLiteral("birthdays"); }
    QString summary() const override { return QStringLiteral("Prints the contacts whose birthday reminder is due."); }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("at"), QStringLiteral("The day taken as today."), QStringLiteral("YYYY-MM-DD")});
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        positional(args, 0, 0);
        const QString db = args.value(QStringLiteral("db"));
        // Today comes from the program's clock unless --at replaces it, which lets the list for
        // another day be printed.
        QDate today = Clock::current().now().date();
        if (args.isSet(QStringLiteral("at"))) {
            const QString at = args.value(QStringLiteral("at"));
            today = QDate::fromString(at, Qt::ISODate);
            // A day that does not exist, such as 2023-02-30, gives an invalid QDate and ends here
            // as wrong usage.
            if (!today.isValid())
                throw UsageError(QStringLiteral("Not a date (YYYY-MM-DD): ") + at);
        }
        // Headless::open() reads the settings for itself and does not hand them out, so they are
        // read here for remindBirthday. An unreadable settings file is still reported once, as
        // settingsFile() remembers having told it.
        Settings settings;
        settings.read(settingsFile(io.err));
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
        // One name goes on each line. When no reminder is due nothing is printed and the status is
        // still 0.
        for (const auto &due : contacts::dueBirthdays(h.dm.ContactsTable, today, settings.remindBirthday))
            io.out << contacts::birthdayName(due.firstName, due.lastName) << '\n';
        io.out.flush();
        return 0;
    }
};

} // namespace

void addContactCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<ReportCommand>());
    list.push_back(std::make_unique<BirthdaysCommand>());
}

} // namespace kp::cli
