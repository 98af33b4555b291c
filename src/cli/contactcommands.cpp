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

class ReportCommand : public Command {
public:
    QString name() const override { return QStringLiteral("report"); }
    QString usage() const override { return QStringLiteral("ID FILE.pdf [--db PATH]"); }
    bool needsGui() const override { return true; }
    int run(const QStringList &argsIn, Output &io) override
    {
        QStringList args = argsIn;
        QString db;
        if (!takeOption(args, QStringLiteral("--db"), db, io))
            return 2;
        if (args.size() != 2) {
            io.err << "usage: korvelpad-cli report " << usage() << Qt::endl;
            return 2;
        }
        bool ok = false;
        const int id = args.at(0).toInt(&ok);
        if (!ok) {
            io.err << "Not an item ID: " << args.at(0) << Qt::endl;
            return 2;
        }
        const QString file = args.at(1);
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
        const TItemRecord *item = nullptr;
        for (const auto &r : h.workspace.state().items())
            if (r.ID == id)
                item = &r;
        if (!item) {
            io.err << "No item with ID " << id << Qt::endl;
            return 1;
        }
        if (item->Mode != mode::Contact) {
            io.err << "Item " << id << " is not a contact" << Qt::endl;
            return 1;
        }
        // The program asks for the password before it shows such a contact; here nobody can.
        if (item->HasPassword) {
            io.err << "The contact " << id << " is protected by a password; print it from Korvel Pad" << Qt::endl;
            return 1;
        }
        engine::Table &contacts = h.dm.ContactsTable;
        contacts.open();
        if (!contacts.locate(item->LinkID)) {
            io.err << "The contact item " << id << " has no contact row" << Qt::endl;
            return 1;
        }
        const contacts::report::Contact contact = contacts::report::readContact(contacts, item->Title, QLocale());
        if (!contact.photoError.isEmpty())
            io.err << "Warning: the photo is left out: " << contact.photoError << Qt::endl;
        QString error;
        if (!contacts::report::writePdf(file, contact, contacts::report::Texts(), &error)) {
            io.err << error << Qt::endl;
            return 1;
        }
        return 0;
    }
};

class BirthdaysCommand : public Command {
public:
    QString name() const override { return QStringLiteral("birthdays"); }
    QString usage() const override { return QStringLiteral("[--at YYYY-MM-DD] [--db PATH]"); }
    int run(const QStringList &argsIn, Output &io) override
    {
        QStringList args = argsIn;
        QString db, at;
        if (!takeOption(args, QStringLiteral("--db"), db, io) || !takeOption(args, QStringLiteral("--at"), at, io))
            return 2;
        if (!args.isEmpty()) {
            io.err << "usage: korvelpad-cli birthdays " << usage() << Qt::endl;
            return 2;
        }
        QDate today = Clock::current().now().date();
        if (!at.isNull()) {
            today = QDate::fromString(at, Qt::ISODate);
            if (!today.isValid()) {
                io.err << "Not a date (YYYY-MM-DD): " << at << Qt::endl;
                return 2;
            }
        }
        Settings settings;
        settings.read(IniFile(paths::settingsFile()));
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return 1;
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
