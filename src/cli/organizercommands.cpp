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
    QString usage() const override { return QStringLiteral("[YYYY-MM-DD] [--db PATH]"); }
    int run(const QStringList &argsIn, Output &io) override
    {
        QStringList args = argsIn;
        QString db;
        if (!takeOption(args, QStringLiteral("--db"), db, io))
            return 2;
        QDate day = Clock::current().now().date();
        if (args.size() == 1)
            day = QDate::fromString(args.first(), QStringLiteral("yyyy-MM-dd"));
        if (args.size() > 1 || !day.isValid()) {
            io.err << "usage: korvelpad-cli agenda " << usage() << Qt::endl;
            return 2;
        }
        QVector<PlanRow> plans;
        if (!readPlans(db, plans, io))
            return 1;
        for (const DayItem &item : dayItems(plans, day)) {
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
    QString usage() const override { return QStringLiteral("--at \"YYYY-MM-DD HH:MM\" [--db PATH]"); }
    int run(const QStringList &argsIn, Output &io) override
    {
        QStringList args = argsIn;
        QString db, at;
        if (!takeOption(args, QStringLiteral("--db"), db, io) || !takeOption(args, QStringLiteral("--at"), at, io))
            return 2;
        const QDateTime now = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!args.isEmpty() || !now.isValid()) {
            io.err << "usage: korvelpad-cli due " << usage() << Qt::endl;
            return 2;
        }
        QVector<PlanRow> plans;
        if (!readPlans(db, plans, io))
            return 1;
        // The list as opening the database builds it, then one regular tick at that moment.
        AlarmList list;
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
