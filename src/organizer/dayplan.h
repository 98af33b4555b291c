#pragma once
// What the organizer's day view shows for one day, widget-free: every occurrence of every plan
// that overlaps the day, in start order, with overlapping ones placed side by side in columns.
// The day view and `korvelpad-cli agenda` both use it.
#include "organizer/plans.h"

#include <QDate>
#include <QVector>

namespace kp::organizer {

// The view's grid: 48 rows of 30 minutes, 08:00 to 20:00 working time.
inline constexpr int RowsPerDay = 48;
inline constexpr int MinutesPerRow = 30;
inline constexpr int WorkStartRow = 16; // 08:00
inline constexpr int WorkEndRow = 40;   // 20:00

// Saturday and Sunday are days off.
bool isDayOff(const QDate &day);
// Rows from..to (inclusive) of a day are working time (false for any row of a day off).
bool isWorkingRow(const QDate &day, int row);

struct DayItem {
    qint64 planId = 0;
    QString key;
    qint64 occurrence = 0; // 0 the first
    qint64 start = 0;      // this occurrence, linear milliseconds (recurrence.h)
    qint64 end = 0;
    double planStart = 0; // the row's StartTime and EndTime (OLE dates)
    double planEnd = 0;
    QString text; // '\n'-separated, no final line end
    QString recurrency;
    int reminderIndex = 0;
    // Side by side: the item's column and the number of columns of its group of overlapping
    // items.
    int column = 0;
    int columns = 1;

    bool hasReminder() const { return reminderIndex != 0; }
    // The appointment as the view would write it back unchanged.
    Appointment appointment() const;
};

// The occurrences on `day` of every plan, in order of beginning (then end, then plan ID),
// laid out in columns. The range columns MinTime/MaxTime are not used; a rule text other than
// the five recognised ones gives the first occurrence only.
QVector<DayItem> dayItems(const QVector<PlanRow> &plans, const QDate &day);
// Sets column and columns: items whose times overlap share a group; each takes the first
// column free at its beginning.
void layOutColumns(QVector<DayItem> &items);

// Moving or resizing an occurrence moves or resizes the whole series: the plan's first
// occurrence gets the same shift of its beginning and the new length.
Appointment movedAppointment(const DayItem &item, qint64 newStart, qint64 newEnd);

} // namespace kp::organizer
