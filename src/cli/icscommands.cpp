/*
 * Moves plans between the database and iCalendar files. Import reads a file into the plans table,
 * while export writes the plans to a file, optionally limited to a range of days. Both check their
 * arguments before opening the database through Headless, and print notices as warnings on
 * standard error, so standard output carries just the result line. A result that is not ok prints
 * its error and returns Failure.
 */
#include "cli/icscommands.h"

#include "cli/headless.h"
#include "core/clock.h"
#include "core/settings.h"
#include "organizer/calendarexchange.h"
#include "storage/datamodule.h"

namespace kp::cli {
namespace {

using namespace organizer;

// Notices do not change the exit status; each becomes a warning line of its own, and an empty list
// prints nothing.
void warn(const QStringList &notices, Output &io)
{
    for (const QString &notice : notices)
        io.err << QString::fromUtf16(programName) << ": Warning: " << notice << Qt::endl;
}

// Tells an option left out from a wrong one: without the option the result is a null date, meaning
// no limit on that side, while a given text that is no real day, such as 2023-02-30, throws
// UsageError.
QDate dayOption(const QCommandLineParser &args, const QString &name)
{
    if (!args.isSet(name))
        return {};
    const QString text = args.value(name);
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw UsageError(QStringLiteral("Not a day (YYYY-MM-DD): ") + text);
    return day;
}

class ImportIcsCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import-ics"); }
    QString summary() const override { return QStringLiteral("Adds the events of an iCalendar file as plans."); }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The iCalendar file (.ics)."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString file = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        {
            Settings settings;
            settings.read(settingsFile(io.err));
            // The limit has to be set before importCalendar() reads the file, so this block stands
            // ahead of the import.
            settings.applyFileSizeLimit();
        }
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadWrite))
            return Failure;
        // Runs before the first plan is added, so that a problem found in the database file stops
        // the import while nothing has been written.
        h.session.checkBeforeBulkWrite();
        // The current day comes from the program's clock, not from the system directly, so a clock
        // installed in its place governs the import as well.
        const CalendarImport result = importCalendar(h.dm.PlansTable, file, Clock::current().now().date());
        if (!result.ok()) {
            io.error() << result.error << Qt::endl;
            return Failure;
        }
        warn(result.notices, io);
        // The notices have already gone to standard error as warnings, so the summary is taken
        // from a copy with none and standard output does not carry them again.
        CalendarImport counts = result;
        counts.notices.clear();
        io.out << counts.summary() << Qt::endl;
        return Success;
    }
};

class ExportIcsCommand : public Command {
public:
    QString name() const override { return QStringLiteral("export-ics"); }
    QString summary() const override { return QStringLiteral("Writes the plans to an iCalendar file."); }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("from"), QStringLiteral("Only plans with an occurrence on this day or later."),
                     QStringLiteral("YYYY-MM-DD")});
        p.addOption({QStringLiteral("to"), QStringLiteral("Only plans with an occurrence on this day or earlier."),
                     QStringLiteral("YYYY-MM-DD")});
        p.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The iCalendar file to write (.ics)."));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QString file = positional(args, 1, 1).first();
        const QString db = args.value(QStringLiteral("db"));
        const QDate from = dayOption(args, QStringLiteral("from")), to = dayOption(args, QStringLiteral("to"));
        // Compared only when both days are given. The same day for both is a valid range of one
        // day; --from 2024-05-02 with --to 2024-05-01 is refused before the database is opened.
        if (from.isValid() && to.isValid() && to < from)
            throw UsageError(QStringLiteral("--to is before --from"));
        Headless h(io.err);
        if (!h.open(db, engine::Access::ReadOnly))
            return Failure;
        // A null from or to is passed on as it is and leaves that side of the range open; with
        // neither option given, the plans are not limited by day.
        const CalendarExport result = exportCalendar(h.dm.Connection, file, from, to);
        if (!result.ok()) {
            io.error() << result.error << Qt::endl;
            return Failure;
        }
        warn(result.notices, io);
        // A count of 1 has its own text; 0 and 3 give "0 plans exported" and "3 plans exported".
        // No plans in the range is thus a success.
        io.out << (result.plans == 1 ? QStringLiteral("1 plan exported") : QStringLiteral("%1 plans exported").arg(result.plans))
               << Qt::endl;
        return Success;
    }
};

} // namespace

// Import comes before export in the program's help, following the order of these two lines.
void addIcsCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<ImportIcsCommand>());
    list.push_back(std::make_unique<ExportIcsCommand>());
}

} // namespace kp::cli
