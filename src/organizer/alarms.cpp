/*
 * Keeps a list of plans with reminders in step with the plans table and decides which occurrences
 * to announce at a given moment. Rebuilding fills the list; the timer tick then runs a catch-up
 * once and the regular check afterwards, and both raise an entry's AnnouncedThrough. That mark
 * prevents repeats, and storeAnnouncements() writes it into the plan's Subject text behind a
 * watermark, where the next rebuild reads it back. StoredThrough trails AnnouncedThrough until the
 * write has been committed.
 */
#include "organizer/alarms.h"

#include "core/paths.h"
#include "storage/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace kp::organizer {
namespace {

double oleNow(const QDateTime &now) { return oleFromMs(msFromDateTime(now)); }

// Copies just what the plan row defines. The watermark and the announced marks are left alone, so
// planStored() can refresh an existing entry without losing them.
void fillFromRow(AlarmEntry &e, const PlanRow &row)
{
    e.PlanID = row.id;
    e.ReminderIndex = row.color;
    e.Kind = int(shownRecurrence(row.recurrency));
    e.Text = row.notes;
    // Converts seconds to days, so a lead of 900 seconds becomes about 0.0104.
    e.LeadTime = leadTimeSeconds(row.color) / 86400.0;
    e.Start = row.startTime;
    e.End = row.endTime;
    e.RangeEnd = row.maxTime;
    e.RangeStart = row.minTime;
}

// The start is passed in because for a recurring plan it differs from the entry's own Start.
Announcement announcement(int index, const AlarmEntry &e, qint64 start)
{
    return {index, e.PlanID, dateTimeFromMs(start), e.Text};
}

const QString SubjectColumn = QStringLiteral("Subject");
const QString RecordMark = QStringLiteral(";announced=");
// The length of "yyyy-MM-dd-HH-mm-ss". The record mark is expected at exactly this offset, so a
// change to the watermark format must change this number too.
constexpr int WatermarkLength = 19;
const QString RecordDate = QStringLiteral("yyyy-MM-dd");
const QString RecordTime = QStringLiteral("HH-mm-ss-zzz");

// The ID of the table's current row, or -1 when it has none.
qint64 currentId(const engine::Table &plans)
{
    // Being at the beginning and the end at once means the table has no rows.
    if (!plans.isOpen() || (plans.bof() && plans.eof()))
        return -1;
    try {
        return plans.integer(QStringLiteral("ID"));
    } catch (const engine::EngineError &) {
        return -1;
    }
}

} // namespace

QString soundFilePath(const QString &setting)
{
    if (setting.isEmpty())
        return QString();
    QStringList candidates;
    // A setting with a folder is tried as it stands and nowhere else. The user folder is joined by
    // plain concatenation, so it has to end with a separator.
    if (paths::hasDirectoryPart(setting))
        candidates << setting;
    else
        candidates << QDir(paths::dataFolder()).filePath(setting) << paths::userFolder() + setting;
    // The first existing regular file wins; a folder of the same name does not count.
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return QString();
}

QString timeText(const QTime &time)
{
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Removes the seconds together with the colon or dot before them, so "HH:mm:ss" becomes
    // "HH:mm" and "h:mm:ss AP" becomes "h:mm AP".
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    return QLocale().toString(time, format.trimmed());
}

QString formatWatermark(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
}

// The separators are not checked and text after character 19 is ignored, so a Subject with an
// announcement record parses the same way. In "2008-03-04-20-00-00" the hour is read from
// characters 12 and 13, giving 20.
QDateTime parseWatermark(const QString &subject)
{
    // Characters 1-4, 6-7, 9-10, 12-13, 15-16, 18-19 (counted from 1), each a decimal number.
    auto number = [&](int from, int length, bool &ok) {
        const QString part = subject.mid(from - 1, length);
        // mid() returns less than asked for when the text is too short, which the size check
        // catches. Digits are tested one by one because toInt() would also accept a sign.
        ok = ok && part.size() == length;
        for (QChar c : part)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        return ok ? part.toInt() : 0;
    };
    bool ok = true;
    const int year = number(1, 4, ok), month = number(6, 2, ok), day = number(9, 2, ok);
    const int hour = number(12, 2, ok), minute = number(15, 2, ok), second = number(18, 2, ok);
    if (!ok)
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Numbers alone are not enough: "2008-02-30" passes the digit test but is no date.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString subjectText(const QDateTime &watermark, qint64 announcedThrough)
{
    QString text = formatWatermark(watermark);
    // Without an announcement the text is the bare watermark, which parseAnnouncedThrough() turns
    // back into NothingAnnounced.
    if (announcedThrough != NothingAnnounced) {
        // Date and time apart: a moment in a daylight-saving gap still has its wall-clock text.
        text += RecordMark + dateOfMs(announcedThrough).toString(RecordDate) + QLatin1Char('-')
            + QTime::fromMSecsSinceStartOfDay(timeOfDayMs(announcedThrough)).toString(RecordTime);
    }
    return text;
}

qint64 parseAnnouncedThrough(const QString &subject)
{
    // A Subject that is empty or ends with the watermark yields a shorter piece here and so does
    // not match.
    if (subject.mid(WatermarkLength, RecordMark.size()) != RecordMark)
        return NothingAnnounced;
    const QString record = subject.mid(WatermarkLength + RecordMark.size());
    // "yyyy-MM-dd-HH-mm-ss-zzz": 10 characters of date, a hyphen, 12 of time, nothing after.
    if (record.size() != 23 || record.at(10) != QLatin1Char('-'))
        return NothingAnnounced;
    const QDate date = QDate::fromString(record.left(10), RecordDate);
    const QTime time = QTime::fromString(record.mid(11), RecordTime);
    if (!date.isValid() || !time.isValid())
        return NothingAnnounced;
    return msFromDate(date) + time.msecsSinceStartOfDay();
}

// A plan from 22:00 on Monday to 02:00 on Tuesday is kept when asked for Monday and dropped when
// asked for Tuesday.
QVector<Occurrence> remindedOccurrences(const AlarmEntry &entry, const QDate &day)
{
    QVector<Occurrence> found = occurrencesOnDay(entry.startMs(), entry.endMs(), entry.rule(), day);
    const qint64 dayStart = msFromDate(day);
    // One that began the day before and still runs is reminded on its own day.
    found.removeIf([dayStart](const Occurrence &o) { return o.start < dayStart; });
    return found;
}

void AlarmList::rebuild(engine::Table &plans, const QDateTime &now)
{
    clear();
    plans.setFiltered(false);
    plans.open();
    plans.first();
    // One pass over the rows in table order; the table object's own row is not walked.
    rebuild(readAllPlans(plans.connection()), now);
    // Must come last, because both clear() and the overload called above reset the pointer. The
    // table has to outlive its use by this list.
    m_plans = &plans;
}

void AlarmList::rebuild(const QVector<PlanRow> &rows, const QDateTime &now)
{
    m_entries.clear();
    // With no table remembered, storeAnnouncements() has nowhere to write and returns at once.
    m_plans = nullptr;
    m_entries.reserve(rows.size());
    const double nowOle = oleNow(now);
    for (const PlanRow &row : rows) {
        AlarmEntry e;
        fillFromRow(e, row);
        // Both marks start equal, so nothing counts as waiting to be written.
        e.StoredThrough = e.AnnouncedThrough = parseAnnouncedThrough(row.subject);
        // The fallback is now, which keeps announceMissed() from reporting old plans that carry no
        // readable watermark.
        e.Watermark = nowOle;
        if (e.ReminderIndex != 0 && !row.subject.isEmpty()) {
            const QDateTime mark = parseWatermark(row.subject);
            if (mark.isValid())
                e.Watermark = oleFromMs(msFromDateTime(mark));
        }
        m_entries.append(e);
    }
}

// Updates in place and returns at the first match, so positions in the list stay valid while the
// writing loops below trigger this hook.
void AlarmList::planStored(const PlanRow &row)
{
    const qint64 stored = parseAnnouncedThrough(row.subject);
    for (AlarmEntry &e : m_entries) {
        if (e.PlanID != row.id)
            continue;
        fillFromRow(e, row);
        // The watermark stays; an announcement not written yet (a failed write) is kept.
        e.StoredThrough = stored;
        e.AnnouncedThrough = std::max(e.AnnouncedThrough, stored);
        return;
    }
    AlarmEntry e;
    fillFromRow(e, row);
    e.StoredThrough = e.AnnouncedThrough = stored;
    // Zero is the OLE epoch at the end of 1899, so the watermark does not hold a newly added plan
    // back in announceMissed().
    e.Watermark = 0;
    m_entries.append(e);
}

// Later entries move up, so an index in an earlier Announcement may now point to another plan; its
// planId still identifies the right one.
void AlarmList::planDeleted(qint64 planId)
{
    m_entries.removeIf([planId](const AlarmEntry &e) { return e.PlanID == planId; });
}

void AlarmList::writeWatermarks(engine::Table &plans, const QDateTime &now)
{
    // One transaction covers all rows and is committed after the loop. Unlike
    // storeAnnouncements(), this leaves the table on the last row it located.
    engine::Transaction transaction(plans.connection());
    // By position: the store hook refreshes entries in place while we go.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].ReminderIndex == 0)
            continue;
        const QString text = subjectText(now, m_entries[i].AnnouncedThrough);
        if (!plans.locate(m_entries[i].PlanID))
            continue; // the plan was deleted since the list was built
        engine::RowEdit edit(plans);
        edit.set(SubjectColumn, text);
        edit.post();
    }
    transaction.commit();
}

bool AlarmList::storeAnnouncements(const QDateTime &now)
{
    // Positions are collected rather than references; the entries with a mark beyond what the row
    // holds are the ones to write.
    QVector<int> pending;
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].AnnouncedThrough > m_entries[i].StoredThrough)
            pending.append(i);
    if (pending.isEmpty() || !m_plans)
        return true;
    engine::Table &plans = *m_plans;
    // A row being edited (the organizer's) is not disturbed; the records wait for the next tick.
    if (!plans.isOpen() || plans.isEditing() || plans.connection().isReadOnly())
        return false;
    // The table is shared, so its current row is remembered and restored on success and on failure
    // alike.
    const qint64 previous = currentId(plans);
    // Errors are swallowed here because failing to return to the old row must not change the
    // outcome of the write.
    auto goBack = [&] {
        try {
            if (previous >= 0)
                plans.locate(previous);
        } catch (const std::exception &) {
        }
    };
    // The store hook can raise StoredThrough before the commit. If the transaction then fails,
    // these values put the entries back to pending.
    QVector<qint64> before;
    for (int i : std::as_const(pending))
        before.append(m_entries[i].StoredThrough);
    try {
        engine::Transaction transaction(plans.connection());
        for (int i : std::as_const(pending)) {
            // The store hook refreshes the entry while we write, so take what to write first.
            const qint64 id = m_entries[i].PlanID;
            // Writing a record also renews the watermark in the row to now, while the entry's own
            // Watermark keeps its value.
            const QString text = subjectText(now, m_entries[i].AnnouncedThrough);
            if (!plans.locate(id))
                continue; // deleted since; nothing to keep
            engine::RowEdit edit(plans);
            edit.set(SubjectColumn, text);
            edit.post();
        }
        transaction.commit();
        // Done after the commit, and also for plans skipped as deleted, which would otherwise stay
        // pending on later ticks.
        for (int i : std::as_const(pending))
            m_entries[i].StoredThrough = std::max(m_entries[i].StoredThrough, m_entries[i].AnnouncedThrough);
    } catch (const std::exception &) {
        // Whatever failed, this tick's notices still show. The records stay in memory, so the
        // same occurrences are not announced again this session; they are written on a later
        // tick or with the watermarks when the database closes.
        for (int k = 0; k < pending.size(); ++k)
            m_entries[pending[k]].StoredThrough = before[k];
        goBack();
        return false;
    }
    goBack();
    return true;
}

QVector<Announcement> AlarmList::announceMissed(const QDateTime &now)
{
    QVector<Announcement> found;
    const qint64 nowMs = msFromDateTime(now);
    for (int i = 0; i < m_entries.size(); ++i) {
        AlarmEntry &e = m_entries[i];
        // Kind 0 means no recurrence; recurring plans are left to announceDue().
        if (e.ReminderIndex == 0 || e.Kind != 0)
            continue;
        const qint64 start = e.startMs();
        // With a watermark of 20:00 yesterday and a start at 15:00 today, a first tick at 16:00
        // reports the plan. At 14:00 it would not, since the start is still ahead.
        if (msFromOle(e.Watermark) <= start && start <= nowMs && !e.announced(start)) {
            e.AnnouncedThrough = start;
            found.append(announcement(i, e, start));
        }
    }
    // The result is ignored on purpose of the flow: the notices are returned either way, and
    // unwritten marks remain pending.
    storeAnnouncements(now);
    return found;
}

QVector<Announcement> AlarmList::announceDue(const QDateTime &now)
{
    QVector<Announcement> found;
    const qint64 nowMs = msFromDateTime(now);
    const QDate today = dateOfMs(nowMs);
    for (int i = 0; i < m_entries.size(); ++i) {
        AlarmEntry &e = m_entries[i];
        if (e.ReminderIndex == 0)
            continue;
        // Only today's occurrences are looked at. One starting at 00:05 with a lead of 15 minutes
        // is therefore not announced at 23:55 but from midnight on.
        for (const Occurrence &o : remindedOccurrences(e, today)) {
            if (e.announced(o.start))
                continue;
            // For a start at 15:00 and a lead of 15 minutes the window runs from 14:45 to 15:00,
            // both included; a tick at 15:01 is too late.
            if (o.start - e.leadMs() <= nowMs && nowMs <= o.start) {
                // Raising the mark also covers earlier occurrences of this plan, because
                // announced() compares with "no later than".
                e.AnnouncedThrough = o.start;
                found.append(announcement(i, e, o.start));
            }
        }
    }
    storeAnnouncements(now);
    return found;
}

AlarmMonitor::Tick AlarmMonitor::tick(AlarmList &list, bool databaseOpen, const QDateTime &now,
                                      bool catchUp)
{
    Tick t;
    // Counted even while no database is open, so the catch-up is tied to the very first call and
    // is not made up for later.
    ++m_ticks;
    if (m_ticks == 1) {
        t.first = true;
        if (!databaseOpen)
            return t;
        if (catchUp)
            t.announce = list.announceMissed(now);
    }
    if (!databaseOpen)
        return t;
    // Appended after any missed plans. These are not listed twice, because announceMissed() has
    // already raised their marks.
    t.announce += list.announceDue(now);
    return t;
}

} // namespace kp::organizer
