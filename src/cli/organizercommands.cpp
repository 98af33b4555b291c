/*
 * Prints what the organizer holds for a day or would announce at a moment, one line per hit,
 * without needing a GUI application. Both commands settle their time argument first, then fetch
 * the plans through readPlans, and leave the choice to the organizer code: dayItems picks a day's
 * occurrences, AlarmList the reminders of a tick. The database is closed again when readPlans
 * returns, so the choosing works on the vector of rows alone.
 */
#include "cli/organizercommands.h"

#include "cli/headless.h"
#include "core/clock.h"
#include "organizer/alarms.h"
#include "organizer/dayplan.h"
#include "storage/datamodule.h"

namespace kp::cli {
namespace {

using namespace organizer;

// Reads every plan of the database (the active one of the settings file when db is empty),
// opened read-only as the program opens it: nothing is written, and a file the program would
// refuse is refused here too. False, with the failure on err, when it cannot be read.
bool readPlans(const QString &db, QVector<PlanRow> &plans, Output &io)
{
    Headless h(io.err);
    if (!h.open(db, engine::Access::ReadOnly))
        return false;
    plans = readAllPlans(h.dm.Connection);
    return true;
}

QString hhmm(const QDateTime &moment) { return moment.toString(QStringLiteral("HH:mm")); }

class AgendaCommand : public Command {
public:
    QString name() const override { return QStringLiteral("agenda"); }
    QString summary() const override { return QStringLiteral("Prints the appointments of a day."); }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addPositionalArgument(QStringLiteral("DAY"), QStringLiteral("The day as YYYY-MM-DD (default today)."),
                                QStringLiteral("[YYYY-MM-DD]"));
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        const QStringList given = positional(args, 0, 1);
        const QString db = args.value(QStringLiteral("db"));
        QDate day = Clock::current().now().date();
        if (given.size() == 1)
            day = QDate::fromString(given.first(), QStringLiteral("yyyy-MM-dd"));
        // Text of another form and days that do not exist, such as 2023-02-30, both come out
        // invalid. The clock's date is taken as valid, so given.first() is reached only when an
        // argument is there.
        if (!day.isValid())
            throw UsageError(QStringLiteral("Not a day (YYYY-MM-DD): ") + given.first());
        QVector<PlanRow> plans;
        if (!readPlans(db, plans, io))
            return 1;
        for (const DayItem &item : dayItems(plans, day)) {
            // Only the first line of the text is shown, which keeps one appointment to one output
            // line: "Dentist\nbring the card" prints "Dentist".
            const QString text = item.text.section(QLatin1Char('\n'), 0, 0);
            io.out << hhmm(dateTimeFromMs(item.start)) << '-' << hhmm(dateTimeFromMs(item.end)) << ' '
                   << text << '\n';
        }
        io.out.flush();
        return 0;
    }
};

class DueCommand : public Command {
public:
    QString name() const override { return QStringLiteral("due"); }
    QString summary() const override { return QStringLiteral("Prints what a reminder tick at a moment would announce."); }
    bool needsGui() const override { return false; }
    void describe(QCommandLineParser &p) const override
    {
        p.addOption(dbOption());
        p.addOption({QStringLiteral("at"), QStringLiteral("The moment of the tick (required)."),
                     QStringLiteral("YYYY-MM-DD HH:MM")});
    }
    int run(const QCommandLineParser &args, Output &io) override
    {
        // Called for its check alone: this command takes no positional arguments, so the result is
        // not kept.
        positional(args, 0, 0);
        const QString db = args.value(QStringLiteral("db"));
        const QString at = args.value(QStringLiteral("at"));
        // Has its own message, since a missing --at would otherwise fail below as an empty moment.
        if (!args.isSet(QStringLiteral("at")))
            throw UsageError(QStringLiteral("--at is required"));
        // Read as local time; the form has no seconds, so the tick falls on the full minute.
        const QDateTime now = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!now.isValid())
            throw UsageError(QStringLiteral("Not a moment (YYYY-MM-DD HH:MM): ") + at);
        QVector<PlanRow> plans;
        if (!readPlans(db, plans, io))
            return 1;
        // The list as opening the database builds it, then one regular tick at that moment.
        AlarmList list;
        // The list must be built before it is asked, and both steps get the same moment. It lives
        // for this run only, so no earlier run's announcements are remembered in it.
        list.rebuild(plans, now);
        for (const Announcement &a : list.announceDue(now))
            io.out << hhmm(a.start) << ' ' << firstLine(a.text) << '\n';
        io.out.flush();
        return 0;
    }
};

} // namespace

void addOrganizerCommands(std::vector<std::unique_ptr<Command>> &list)
{
    list.push_back(std::make_unique<AgendaCommand>());
    list.push_back(std::make_unique<DueCommand>());
}

} // namespace kp::cli
