// The organizer over 10 000 plans, a quarter of them recurring (daily, weekly, monthly and
// yearly alike), most with a reminder: rebuilding the alarm list from the file, one regular
// timer tick and the start-up tick, and filling the day view for one day (reading the table
// and laying out the day; then the whole window's refresh as the user sees it).
#include "benchmain.h"
#include "core/oledate.h"
#include "organizer/alarms.h"
#include "organizer/calendarexchange.h"
#include "organizer/dayplan.h"
#include "organizer/ui/alarmsform.h"
#include "organizer/ui/dayview.h"

#include <QCalendarWidget>
#include "storage/datamodule.h"

#include <QApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kp;
using namespace kp::organizer;

namespace {

const QDateTime Now(QDate(2008, 3, 5), QTime(9, 0));

// A database with `count` plans spread over two years around Now; every fourth recurs.
QString databaseFor(int count)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plans-%1.mdb").arg(count));
    if (QFile::exists(path))
        return path;
    TDM dm;
    dm.CreateDatabase(path);
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    c.execute(QStringLiteral("BEGIN"));
    QRandomGenerator rng(count);
    const QString rules[] = {ruleText(Recurrence::Daily), ruleText(Recurrence::Weekly),
                             ruleText(Recurrence::Monthly), ruleText(Recurrence::Yearly)};
    for (int i = 0; i < count; ++i) {
        const QDateTime start(Now.date().addDays(rng.bounded(-365, 365)), QTime(rng.bounded(6, 21), 30 * rng.bounded(2)));
        const QDateTime end = start.addSecs(60 * 30 * rng.bounded(1, 5));
        const QString rule = i % 4 == 0 ? rules[(i / 4) % 4] : QString();
        const PlanRange range = planRange(oledate::fromDateTime(start), oledate::fromDateTime(end),
                                          recurrenceFromRule(rule).value_or(Recurrence::None));
        c.execute(QStringLiteral("insert into Plans ([Key], [StartTime], [EndTime], [Notes], [Subject], [Color], "
                                 "[Caption], [Recurrency], [MinTime], [MaxTime]) values (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                  {newPlanKey(), oledate::fromDateTime(start), oledate::fromDateTime(end),
                   notesFromText(QStringLiteral("Appointment %1\nwith a second line of text").arg(i)).toUtf8(),
                   QStringLiteral("2008-03-04-20-00-00"), rng.bounded(ReminderChoiceCount), rule,
                   range.minTime, range.maxTime});
    }
    c.execute(QStringLiteral("COMMIT"));
    c.close();
    return path;
}

struct OpenPlans {
    explicit OpenPlans(int count)
    {
        dm.Connection.setConnectionString(connectionStringFor(databaseFor(count)));
        dm.Connection.open();
        dm.PlansTable.open();
    }
    TDM dm;
};

void BM_RebuildAlarmList(benchmark::State &state)
{
    OpenPlans db(int(state.range(0)));
    AlarmList list;
    for (auto _ : state) {
        list.rebuild(db.dm.PlansTable, Now);
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RebuildAlarmList)->Arg(kp::bench::size(10000))->Unit(benchmark::kMillisecond);

// One regular tick: every entry is visited; those due are announced (and stay announced, so
// later iterations find fewer: the visit is what is measured).
void BM_TimerTick(benchmark::State &state)
{
    OpenPlans db(int(state.range(0)));
    AlarmList list;
    list.rebuild(db.dm.PlansTable, Now);
    qint64 announced = 0;
    for (auto _ : state)
        announced += list.announceDue(Now).size();
    state.counters["announced"] = double(announced);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimerTick)->Arg(kp::bench::size(10000))->Unit(benchmark::kMicrosecond);

// The first tick on a fresh list: the catch-up since the watermark, then the regular check.
void BM_FirstTick(benchmark::State &state)
{
    OpenPlans db(int(state.range(0)));
    AlarmList built;
    built.rebuild(db.dm.PlansTable, Now);
    for (auto _ : state) {
        state.PauseTiming();
        AlarmList list = built;
        AlarmMonitor monitor;
        state.ResumeTiming();
        benchmark::DoNotOptimize(monitor.tick(list, true, Now).announce.size());
    }
}
BENCHMARK(BM_FirstTick)->Arg(kp::bench::size(10000))->Unit(benchmark::kMicrosecond);

// Filling the day: the whole table read (as the view does on every refresh) and laid out.
void BM_FillDay(benchmark::State &state)
{
    OpenPlans db(int(state.range(0)));
    int day = 0;
    for (auto _ : state) {
        const QVector<DayItem> items = dayItems(readAllPlans(db.dm.Connection), Now.date().addDays(day++ % 60));
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_FillDay)->Arg(kp::bench::size(10000))->Unit(benchmark::kMillisecond);

// The day's layout alone, from rows already in memory.
void BM_LayOutDay(benchmark::State &state)
{
    OpenPlans db(int(state.range(0)));
    const QVector<PlanRow> rows = readAllPlans(db.dm.Connection);
    int day = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(dayItems(rows, Now.date().addDays(day++ % 60)).size());
}
BENCHMARK(BM_LayOutDay)->Arg(kp::bench::size(10000))->Unit(benchmark::kMillisecond);

// The organizer window's refresh: reading, laying out and handing the items to the view.
void BM_OrganizerRefresh(benchmark::State &state)
{
    OpenPlans db(int(state.range(0)));
    TAlarmsForm form(db.dm);
    form.MonthCalendar->setSelectedDate(Now.date());
    form.MonthCalendarClick();
    for (auto _ : state) {
        form.refreshView();
        benchmark::DoNotOptimize(form.DBPlanner->items().size());
    }
    state.counters["items"] = double(form.DBPlanner->items().size());
}
BENCHMARK(BM_OrganizerRefresh)->Arg(kp::bench::size(10000))->Unit(benchmark::kMillisecond);

// 10 000 plans written to an iCalendar file (every plan, VTIMEZONE and alarms included).
void BM_ExportIcs(benchmark::State &state)
{
    OpenPlans db(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plans.ics"));
    for (auto _ : state) {
        const CalendarExport result = exportCalendar(db.dm.Connection, path);
        if (!result.ok())
            state.SkipWithError(result.error.toStdString().c_str());
    }
    state.counters["fileKB"] = double(QFileInfo(path).size()) / 1024;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportIcs)->Arg(kp::bench::size(10000))->Unit(benchmark::kMillisecond);

// That file imported into an empty database: read, mapped and every row written in one
// transaction.
void BM_ImportIcs(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString ics = dir.filePath(QStringLiteral("plans.ics"));
    {
        OpenPlans db(count);
        exportCalendar(db.dm.Connection, ics);
    }
    int round = 0, plans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("into-%1.mdb").arg(round++));
        TDM dm;
        dm.CreateDatabase(path);
        dm.Connection.setConnectionString(connectionStringFor(path));
        dm.Connection.open();
        dm.PlansTable.open();
        state.ResumeTiming();
        const CalendarImport result = importCalendar(dm.PlansTable, ics, Now.date());
        if (!result.ok())
            state.SkipWithError(result.error.toStdString().c_str());
        plans = result.plans;
        state.PauseTiming();
        dm.Connection.close();
        state.ResumeTiming();
    }
    state.counters["plans"] = plans;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportIcs)->Arg(kp::bench::size(10000))->Iterations(kp::bench::iterations(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QApplication>(argc, argv);
}
