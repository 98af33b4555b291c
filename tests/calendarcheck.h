#pragma once
// What a month calendar shows, read from its grid.
#include <QCalendarWidget>
#include <QItemSelectionModel>
#include <QTableView>

namespace kp::test {

// The day of the month the calendar highlights; -1 when it highlights no single day.
inline int highlightedDay(const QCalendarWidget *calendar)
{
    const auto *grid = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (!grid || grid->selectionModel()->selectedIndexes().size() != 1)
        return -1;
    return grid->selectionModel()->selectedIndexes().first().data().toInt();
}

} // namespace kp::test
