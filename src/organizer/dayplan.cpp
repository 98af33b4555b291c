/*
 * Builds the items of one day from the plan rows, and turns a moved or resized item back into
 * times for its plan. dayItems finds each plan's occurrences on the day, sorts them and hands them
 * to layOutColumns, which relies on that order. Each item also carries the row's own OLE dates,
 * from which movedAppointment works out the new times of the series.
 */
#include "organizer/dayplan.h"

#include <algorithm>

namespace kp::organizer {

bool isDayOff(const QDate &day)
{
    const int weekday = day.dayOfWeek();
    return weekday == Qt::Saturday || weekday == Qt::Sunday;
}

bool isWorkingRow(const QDate &day, int row)
{
    return !isDayOff(day) && row >= WorkStartRow && row < WorkEndRow;
}

Appointment DayItem::appointment() const
{
    // The series' own times: this occurrence's start and end would shift the whole plan to the day
    // shown.
    return {planStart, planEnd, text, recurrency};
}

QVector<DayItem> dayItems(const QVector<PlanRow> &plans, const QDate &day)
{
    QVector<DayItem> items;
    for (const PlanRow &plan : plans) {
        const Recurrence rule = shownRecurrence(plan.recurrency);
        const qint64 first = msFromOle(plan.startTime);
        const QVector<Occurrence> found = occurrencesOnDay(first, msFromOle(plan.endTime), rule, day);
        if (found.isEmpty())
            continue;
        DayItem item;
        item.planId = plan.id;
        item.key = plan.key;
        item.planStart = plan.startTime;
        item.planEnd = plan.endTime;
        item.text = textFromNotes(plan.notes);
        item.recurrency = plan.recurrency;
        item.reminderIndex = plan.color;
        for (const Occurrence &o : found) {
            item.occurrence = o.index;
            item.start = o.start;
            item.end = o.end;
            items.append(item);
        }
    }
    std::sort(items.begin(), items.end(), [](const DayItem &a, const DayItem &b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.end != b.end)
            return a.end > b.end; // the longer first, so it takes the left column
        if (a.planId != b.planId)
            return a.planId < b.planId;
        return a.occurrence < b.occurrence;
    });
    layOutColumns(items);
    return items;
}

void layOutColumns(QVector<DayItem> &items)
{
    // Items must be in start order. A zero-length item still occupies its instant.
    auto endOf = [](const DayItem &i) { return std::max(i.end, i.start + 1); };
    int groupBegin = 0;
    qint64 groupEnd = 0;
    QVector<qint64> columnEnds; // per column, the end of its last item
    auto closeGroup = [&](int groupEndIndex) {
        for (int k = groupBegin; k < groupEndIndex; ++k)
            items[k].columns = int(columnEnds.size());
    };
    for (int i = 0; i < items.size(); ++i) {
        DayItem &item = items[i];
        // Touching is not overlapping: an item beginning exactly at groupEnd opens a new group.
        if (i > groupBegin && item.start >= groupEnd) {
            closeGroup(i);
            groupBegin = i;
            columnEnds.clear();
        }
        if (i == groupBegin)
            groupEnd = endOf(item);
        int column = 0;
        // With items at 9:00-11:00, 9:30-10:00 and 10:00-10:30, the third finds column 0 busy
        // until 11:00 and reuses column 1, free at 10:00; all three get columns = 2.
        while (column < columnEnds.size() && columnEnds[column] > item.start)
            ++column;
        if (column == columnEnds.size())
            columnEnds.append(0);
        columnEnds[column] = endOf(item);
        item.column = column;
        groupEnd = std::max(groupEnd, endOf(item));
    }
    closeGroup(int(items.size()));
}

Appointment movedAppointment(const DayItem &item, qint64 newStart, qint64 newEnd)
{
    Appointment a = item.appointment();
    // Only the difference is applied: dragging the occurrence of the 8th from 9:00 to 10:00 moves
    // a plan begun on the 1st at 9:00 to the 1st at 10:00.
    const qint64 planStart = msFromOle(item.planStart) + (newStart - item.start);
    a.startTime = oleFromMs(planStart);
    // An end before the beginning gives a length of zero.
    a.endTime = oleFromMs(planStart + std::max<qint64>(0, newEnd - newStart));
    return a;
}

} // namespace kp::organizer
