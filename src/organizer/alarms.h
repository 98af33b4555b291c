#pragma once
// The alarm monitor's logic: the reminder lead times, the alarm list with its rebuild, store
// hook and watermark save, and what one timer tick announces. Widget-free; the caller passes
// "now" (from kp::Clock) so every case can be run at any chosen moment.
#include "organizer/plans.h"
#include "organizer/reminders.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <limits>

namespace kp::engine {
class Table;
}

namespace kp::organizer {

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

// Which occurrences of a plan have been announced is kept in Subject too, right after the
// watermark (readers of the watermark look at its 19 characters only):
// "2008-03-04-20-00-00;announced=2008-03-05-15-00-00-000", the beginning of the latest
// occurrence announced, to the millisecond. Every occurrence beginning no later than that
// counts as announced, whatever the plan's times or rule became since: a dismissed reminder
// stays dismissed across restarts and edits, while any later occurrence is still announced.
// One moment per plan, so the record never grows.
inline constexpr qint64 NothingAnnounced = std::numeric_limits<qint64>::min();
QString subjectText(const QDateTime &watermark, qint64 announcedThrough);
// NothingAnnounced when the Subject carries no such record.
qint64 parseAnnouncedThrough(const QString &subject);

struct AlarmEntry {
    qint64 PlanID = 0;
    int ReminderIndex = 0;
    double LeadTime = 0; // days
    double Start = 0;    // OLE dates
    double End = 0;
    // 0 none, 2 daily, 3 weekly, 4 monthly, 5 yearly: the rule as the calendar reads it (any
    // other text is 0, the first occurrence alone, as the day view shows it).
    int Kind = 0;
    double RangeStart = 0;
    double RangeEnd = 0;
    QString Text; // Notes as stored
    double Watermark = 0;

    // The beginning of the latest occurrence announced (linear milliseconds), and what the
    // plan row holds of it; they differ until the record is written.
    qint64 AnnouncedThrough = NothingAnnounced;
    qint64 StoredThrough = NothingAnnounced;

    qint64 startMs() const { return msFromOle(Start); }
    qint64 endMs() const { return msFromOle(End); }
    qint64 leadMs() const { return qint64(leadTimeSeconds(ReminderIndex)) * 1000; }
    Recurrence rule() const { return Recurrence(Kind); }
    // Whether the occurrence beginning at `start` has been announced.
    bool announced(qint64 start) const { return start <= AnnouncedThrough; }
};

// What to show for one announcement: the entry and the occurrence that fell due.
struct Announcement {
    int index = 0; // position in the alarm list
    qint64 planId = 0;
    QDateTime start; // the occurrence's beginning (the plan's Start unless it recurs)
    QString text;    // the plan's text as stored
};

// The occurrences of a plan whose reminder may ring on `day`: those the calendar shows on that
// day (occurrencesOnDay) that also begin on it.
QVector<Occurrence> remindedOccurrences(const AlarmEntry &entry, const QDate &day);

class AlarmList {
public:
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const AlarmEntry &at(int i) const { return m_entries.at(i); }
    AlarmEntry &operator[](int i) { return m_entries[i]; }
    const QVector<AlarmEntry> &entries() const { return m_entries; }
    void clear()
    {
        m_entries.clear();
        m_plans = nullptr;
    }

    // Empties the list and fills it from the Plans table, in table order. The table is left
    // open, unfiltered, on its first row. The list then keeps its announcements in that table
    // (Subject), writing them as they are made.
    void rebuild(engine::Table &plans, const QDateTime &now);
    // The same from rows already read; nothing is ever written (korvelpad-cli's `due`).
    void rebuild(const QVector<PlanRow> &rows, const QDateTime &now);
    // The store hook: refreshes the row's entry or appends one. What was announced stays
    // announced (the row's record and the list's, whichever goes further).
    void planStored(const PlanRow &row);
    // A plan deleted in the organizer is forgotten at once, so it is never announced.
    void planDeleted(qint64 planId);
    // Writes the watermark `now`, with the record of what was announced, into Subject of
    // every plan that has a reminder and still exists; the store hook runs for each row.
    void writeWatermarks(engine::Table &plans, const QDateTime &now);

    // The first tick's catch-up: plans without recurrence, with a reminder, whose Start lies
    // between their watermark and now (both included) and that were not announced before.
    QVector<Announcement> announceMissed(const QDateTime &now);
    // One regular tick: for every entry with a reminder, in list order, each occurrence the
    // calendar shows beginning today, not announced before, whose reminder time has come
    // (from its beginning less the lead time, but not before midnight, up to its beginning).
    QVector<Announcement> announceDue(const QDateTime &now);

    // Writes the records of announcements not stored yet (as one write); false when that
    // failed, they are then tried again on the next tick and when the database is closed.
    // Nothing to do for a list built from rows or while the table is being edited.
    bool storeAnnouncements(const QDateTime &now);

private:
    QVector<AlarmEntry> m_entries;
    engine::Table *m_plans = nullptr;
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
