#pragma once
// The alarm monitor's logic: the reminder lead times, the alarm list with its rebuild, store
// hook and watermark save, and what one timer tick announces. Widget-free; the caller passes
// "now" (from kp::Clock) so every case can be run at any chosen moment.
#include "organizer/plans.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace kp::engine {
class Table;
}

namespace kp::organizer {

// The 25 reminder choices: index 0 "No remind", 1..24 a lead time.
inline constexpr int ReminderChoiceCount = 25;
// The lead time of a reminder choice in seconds; 0 for index 0 and for an index out of range.
int leadTimeSeconds(int reminderIndex);
// The English captions, in order ("No remind", "0 minutes", ... "2 weeks").
QStringList reminderCaptions();

// The file the SoundFile setting names: a name without a folder is looked for in the program's
// data folder, then in the per-user folder. Empty when no such file exists.
QString soundFilePath(const QString &setting);

// A time of day as notices show it: the user's short time format, never with seconds (the C
// locale's short format has them).
QString timeText(const QTime &time);

// The reminder watermark kept in Subject: "yyyy-mm-dd-hh-nn-ss".
QString formatWatermark(const QDateTime &moment);
// Reads a watermark by fixed positions; an invalid QDateTime when any part is not a number or
// the parts make no valid date and time.
QDateTime parseWatermark(const QString &subject);

struct AlarmEntry {
    qint64 PlanID = 0;
    int ReminderIndex = 0;
    bool Announced = false;
    double LeadTime = 0; // days
    double Start = 0;    // OLE dates
    double End = 0;
    int Kind = 0; // 0 none, 2 daily, 3 weekly, 4 monthly, 5 yearly
    double RangeStart = 0;
    double RangeEnd = 0;
    QString Text; // Notes as stored
    double Watermark = 0;

    // Ours: for a recurring plan, the day (Julian day number) of the occurrence last
    // announced, so that each occurrence is announced once. 0 when none.
    qint64 AnnouncedDay = 0;

    qint64 startMs() const { return msFromOle(Start); }
    qint64 leadMs() const { return qint64(leadTimeSeconds(ReminderIndex)) * 1000; }
};

// What to show for one announcement: the entry and the occurrence that fell due.
struct Announcement {
    int index = 0; // position in the alarm list
    qint64 planId = 0;
    QDateTime start; // the occurrence's beginning (the plan's Start unless it recurs)
    QString text;    // the plan's text as stored
};

class AlarmList {
public:
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const AlarmEntry &at(int i) const { return m_entries.at(i); }
    AlarmEntry &operator[](int i) { return m_entries[i]; }
    const QVector<AlarmEntry> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

    // Empties the list and fills it from the Plans table, in table order. The table is left
    // open, unfiltered, on its first row.
    void rebuild(engine::Table &plans, const QDateTime &now);
    // The same from rows already read.
    void rebuild(const QVector<PlanRow> &rows, const QDateTime &now);
    // The store hook: refreshes the row's entry or appends one.
    void planStored(const PlanRow &row);
    // A plan deleted in the organizer is forgotten at once, so it is never announced.
    void planDeleted(qint64 planId);
    // Writes the watermark `now` into Subject of every plan that has a reminder and still
    // exists; the store hook runs for each row written.
    void writeWatermarks(engine::Table &plans, const QDateTime &now);

    // The first tick's catch-up: plans without recurrence, with a reminder, whose Start lies
    // between their watermark and now (both included). Marks them announced.
    QVector<Announcement> announceMissed(const QDateTime &now);
    // One regular tick: every entry with a reminder, not yet announced, that is due now, in
    // list order. Marks them announced.
    QVector<Announcement> announceDue(const QDateTime &now);

private:
    QVector<AlarmEntry> m_entries;
};

// The timer's steps after its guards: counts the tick; on the first, asks for the one-minute
// interval and runs the catch-up; then, while a database is open, the regular check. The
// command-line tool's `due` is announceDue() alone, on a freshly built list.
class AlarmMonitor {
public:
    struct Tick {
        bool first = false; // the caller sets the one-minute interval
        QVector<Announcement> announce;
    };
    // catchUp: ShowActualAlarmsOnStartup; without it the first tick only checks as usual.
    Tick tick(AlarmList &list, bool databaseOpen, const QDateTime &now, bool catchUp = true);
    int ticks() const { return m_ticks; }

private:
    int m_ticks = 0;
};

} // namespace kp::organizer
