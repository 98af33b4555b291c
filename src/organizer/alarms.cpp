#include "organizer/alarms.h"

#include "core/paths.h"
#include "storage/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace kp::organizer {
namespace {

struct Choice {
    const char *caption;
    int seconds;
};
// The reminder list: captions as designed (a language file may replace them in the window)
// and lead times, which never change.
constexpr Choice Choices[ReminderChoiceCount] = {
    {"No remind", 0},    {"0 minutes", 0},     {"5 minutes", 300},   {"10 minutes", 600},
    {"15 minutes", 900}, {"30 minutes", 1800}, {"1 hour", 3600},     {"2 hours", 7200},
    {"3 hours", 10800},  {"4 hours", 14400},   {"5 hours", 18000},   {"6 hours", 21600},
    {"7 hours", 25200},  {"8 hours", 28800},   {"9 hours", 32400},   {"10 hours", 36000},
    {"11 hours", 39600}, {"12 hours", 43200},  {"18 hours", 64800},  {"1 day", 86400},
    {"2 days", 172800},  {"3 days", 259200},   {"4 days", 345600},   {"1 week", 604800},
    {"2 weeks", 1209600},
};

double oleNow(const QDateTime &now) { return oleFromMs(msFromDateTime(now)); }

void fillFromRow(AlarmEntry &e, const PlanRow &row)
{
    e.PlanID = row.id;
    e.ReminderIndex = row.color;
    e.Announced = false;
    e.AnnouncedDay = 0;
    e.Text = row.notes;
    e.LeadTime = leadTimeSeconds(row.color) / 86400.0;
    e.Start = row.startTime;
    e.End = row.endTime;
    e.RangeEnd = row.maxTime;
    e.RangeStart = row.minTime;
}

// Whether today is a day on which a recurring plan is due (the decided day part of the test):
// every day, the weekday, the day of the month, or the month and day of the first start; and
// never before the first start itself.
bool dueDay(int kind, const QDate &first, const QDate &today)
{
    if (today < first)
        return false;
    switch (kind) {
    case int(Recurrence::Daily): return true;
    case int(Recurrence::Weekly): return first.dayOfWeek() == today.dayOfWeek();
    case int(Recurrence::Monthly): return first.day() == today.day();
    case int(Recurrence::Yearly): return first.month() == today.month() && first.day() == today.day();
    default: return false;
    }
}

Announcement announcement(int index, const AlarmEntry &e, qint64 start)
{
    return {index, e.PlanID, dateTimeFromMs(start), e.Text};
}

} // namespace

int leadTimeSeconds(int reminderIndex)
{
    if (reminderIndex < 0 || reminderIndex >= ReminderChoiceCount)
        return 0;
    return Choices[reminderIndex].seconds;
}

QStringList reminderCaptions()
{
    QStringList captions;
    for (const Choice &c : Choices)
        captions.append(QString::fromLatin1(c.caption));
    return captions;
}

QString soundFilePath(const QString &setting)
{
    if (setting.isEmpty())
        return QString();
    QStringList candidates;
    if (paths::hasDirectoryPart(setting))
        candidates << setting;
    else
        candidates << QDir(paths::dataFolder()).filePath(setting) << paths::userFolder() + setting;
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return QString();
}

QString timeText(const QTime &time)
{
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
    return QLocale().toString(time, format.trimmed());
}

QString formatWatermark(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
}

QDateTime parseWatermark(const QString &subject)
{
    // Characters 1-4, 6-7, 9-10, 12-13, 15-16, 18-19 (counted from 1), each a decimal number.
    auto number = [&](int from, int length, bool &ok) {
        const QString part = subject.mid(from - 1, length);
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
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

void AlarmList::rebuild(engine::Table &plans, const QDateTime &now)
{
    m_entries.clear();
    plans.setFiltered(false);
    plans.open();
    plans.first();
    // One pass over the rows in table order; the table object's own row is not walked.
    rebuild(readAllPlans(plans.connection()), now);
}

void AlarmList::rebuild(const QVector<PlanRow> &rows, const QDateTime &now)
{
    m_entries.clear();
    m_entries.reserve(rows.size());
    const double nowOle = oleNow(now);
    for (const PlanRow &row : rows) {
        AlarmEntry e;
        fillFromRow(e, row);
        e.Kind = int(recurrenceFromRule(row.recurrency).value_or(Recurrence::None));
        e.Watermark = nowOle;
        if (e.ReminderIndex != 0 && !row.subject.isEmpty()) {
            const QDateTime mark = parseWatermark(row.subject);
            if (mark.isValid())
                e.Watermark = oleFromMs(msFromDateTime(mark));
        }
        m_entries.append(e);
    }
}

void AlarmList::planStored(const PlanRow &row)
{
    const std::optional<Recurrence> rule = recurrenceFromRule(row.recurrency);
    for (AlarmEntry &e : m_entries) {
        if (e.PlanID != row.id)
            continue;
        fillFromRow(e, row);
        if (rule) // an unrecognised rule leaves the kind as it was
            e.Kind = int(*rule);
        return; // the watermark stays
    }
    AlarmEntry e;
    fillFromRow(e, row);
    e.Kind = int(rule.value_or(Recurrence::None));
    e.Watermark = 0;
    m_entries.append(e);
}

void AlarmList::planDeleted(qint64 planId)
{
    m_entries.removeIf([planId](const AlarmEntry &e) { return e.PlanID == planId; });
}

void AlarmList::writeWatermarks(engine::Table &plans, const QDateTime &now)
{
    const QString mark = formatWatermark(now);
    // By position: the store hook refreshes entries in place while we go.
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].ReminderIndex == 0)
            continue;
        if (!plans.locate(m_entries[i].PlanID))
            continue; // the plan was deleted since the list was built
        plans.edit();
        plans.setText(QStringLiteral("Subject"), mark);
        plans.post();
    }
}

QVector<Announcement> AlarmList::announceMissed(const QDateTime &now)
{
    QVector<Announcement> found;
    const qint64 nowMs = msFromDateTime(now);
    for (int i = 0; i < m_entries.size(); ++i) {
        AlarmEntry &e = m_entries[i];
        if (e.ReminderIndex == 0 || e.Kind != 0)
            continue;
        const qint64 start = e.startMs();
        if (msFromOle(e.Watermark) <= start && start <= nowMs) {
            e.Announced = true;
            found.append(announcement(i, e, start));
        }
    }
    return found;
}

QVector<Announcement> AlarmList::announceDue(const QDateTime &now)
{
    QVector<Announcement> found;
    const qint64 nowMs = msFromDateTime(now);
    const QDate today = dateOfMs(nowMs);
    const qint64 todayMs = msFromDate(today);
    for (int i = 0; i < m_entries.size(); ++i) {
        AlarmEntry &e = m_entries[i];
        if (e.ReminderIndex == 0)
            continue;
        const qint64 start = e.startMs();
        if (e.Kind == 0) {
            if (e.Announced || dateOfMs(start) != today)
                continue;
            if (start - e.leadMs() <= nowMs && nowMs <= start) {
                e.Announced = true;
                found.append(announcement(i, e, start));
            }
            continue;
        }
        // A recurring plan: today's occurrence, announced once, from its start less the lead
        // time (within the day) up to its start.
        if (e.Announced && e.AnnouncedDay == today.toJulianDay())
            continue;
        if (!dueDay(e.Kind, dateOfMs(start), today))
            continue;
        const qint64 occurrence = todayMs + timeOfDayMs(start);
        if (occurrence - e.leadMs() <= nowMs && nowMs <= occurrence) {
            e.Announced = true;
            e.AnnouncedDay = today.toJulianDay();
            found.append(announcement(i, e, occurrence));
        }
    }
    return found;
}

AlarmMonitor::Tick AlarmMonitor::tick(AlarmList &list, bool databaseOpen, const QDateTime &now,
                                      bool catchUp)
{
    Tick t;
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
    t.announce += list.announceDue(now);
    return t;
}

} // namespace kp::organizer
