/*
 * Moves plans between the Plans table and iCalendar files, turning a caught Error into text in the
 * result. An import parses the whole file before it opens a transaction, then inserts row by row
 * and commits once at the end. An export reads the rows, converts those in range to ExchangePlan,
 * and writes the file only after the last row was read.
 */
#include "organizer/calendarexchange.h"

#include "core/errors.h"
#include "core/outputfile.h"
#include "core/userfile.h"
#include "organizer/plans.h"
#include "storage/engine.h"

#include <algorithm>

namespace kp::organizer {

QString CalendarImport::summary() const
{
    QStringList lines{plans == 1 ? QStringLiteral("1 plan imported") : QStringLiteral("%1 plans imported").arg(plans)};
    // The first line's count already includes the expanded plans: three single events and one
    // expanded into 12 give "15 plans imported", then "1 repeating event expanded into 12 plans".
    if (expandedEvents > 0)
        lines << QStringLiteral("%1 repeating %2 expanded into %3 %4")
                     .arg(expandedEvents)
                     .arg(expandedEvents == 1 ? QStringLiteral("event") : QStringLiteral("events"))
                     .arg(expandedPlans)
                     .arg(expandedPlans == 1 ? QStringLiteral("plan") : QStringLiteral("plans"));
    lines << notices;
    return lines.join(QLatin1Char('\n'));
}

CalendarImport importCalendar(engine::Table &plans, const QString &path, const QDate &importDay,
                              const ImportProgress &progress)
{
    CalendarImport result;
    CalendarRead read;
    try {
        read = readCalendar(userfile::read(path, std::min(userfile::sizeLimit(), CalendarSizeLimit)), importDay);
    } catch (const Error &e) {
        result.error = e.message();
        return result;
    }
    if (!read.ok()) {
        result.error = QStringLiteral("%1: %2").arg(userfile::displayName(path), read.error);
        return result;
    }
    const int total = int(read.plans.size());
    try {
        engine::Transaction transaction(plans.connection());
        for (const ExchangePlan &p : read.plans) {
            const double start = oleFromMs(p.start), end = oleFromMs(p.end);
            // IDs are collected before the commit, and the catch below resets plans but leaves
            // posted filled, so the caller can still forget them.
            result.posted.append(
                insertAppointment(plans, Appointment{start, end, p.text, ruleText(p.recurrence)}, p.reminderIndex));
            ++result.plans;
            // Counts run from 1 to total; false on the last row still discards everything, as the
            // commit comes after the loop.
            if (progress && !progress(result.plans, total))
                throw Error(QStringLiteral("The import was cancelled. Nothing was imported."));
        }
        transaction.commit();
    } catch (const Error &e) {
        result.error = e.message();
        result.plans = 0;
        return result;
    }
    result.expandedEvents = read.expandedEvents;
    result.expandedPlans = read.expandedPlans;
    result.notices = read.notices;
    return result;
}

CalendarExport exportCalendar(engine::Connection &connection, const QString &path, const QDate &from, const QDate &to)
{
    CalendarExport result;
    QVector<ExchangePlan> chosen;
    int unknownRules = 0;
    try {
        const qint64 first = msFromDate(from.isValid() ? from : QDate(1, 1, 1));
        // Midnight after `to`, so that the last day counts in full: 10 March gives 11 March 00:00.
        const qint64 last = msFromDate(to.isValid() ? to.addDays(1) : QDate(9999, 12, 31));
        for (const PlanRow &row : readAllPlans(connection)) {
            const Recurrence rule = shownRecurrence(row.recurrency);
            const qint64 start = msFromOle(row.startTime), end = msFromOle(row.endTime);
            // The dates only choose plans: a series with one occurrence in range is exported
            // whole, with its first start and its rule. With neither date valid the test is
            // skipped.
            if ((from.isValid() || to.isValid()) && occurrencesOverlapping(start, end, rule, first, last).isEmpty())
                continue;
            if (!recurrenceFromRule(row.recurrency))
                ++unknownRules;
            chosen.append(ExchangePlan{start, end, textFromNotes(row.notes), rule, row.color, row.key});
        }
    } catch (const Error &e) {
        result.error = e.message();
        return result;
    }
    QString error;
    if (!outputfile::write(path, writeCalendar(chosen), &error)) {
        result.error = error;
        return result;
    }
    result.plans = int(chosen.size());
    if (unknownRules > 0)
        result.notices << QStringLiteral("%1 plans with a repetition rule of another program were written without it")
                              .arg(unknownRules);
    return result;
}

} // namespace kp::organizer
