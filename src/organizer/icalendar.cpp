#include "organizer/icalendar.h"

#include "core/inifile.h"
#include "organizer/reminders.h"

#include <libical/ical.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <optional>

namespace kp::organizer {
namespace {

// libical keeps its error state in globals: no damaged file may abort the program (errors
// made fatal) or leave an error behind for the next reading.
class IcalErrorScope {
public:
    IcalErrorScope() : m_fatal(icalerror_get_errors_are_fatal())
    {
        icalerror_set_errors_are_fatal(0);
        icalerror_clear_errno();
    }
    ~IcalErrorScope()
    {
        icalerror_clear_errno();
        icalerror_set_errors_are_fatal(m_fatal);
    }
    IcalErrorScope(const IcalErrorScope &) = delete;
    IcalErrorScope &operator=(const IcalErrorScope &) = delete;

private:
    int m_fatal;
};

// What we own of libical: a component tree (children go with it) and an iterator.
struct FreeComponent {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;
struct FreeIterator {
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};
using Iterator = std::unique_ptr<icalrecur_iterator, FreeIterator>;

constexpr qint64 SecondsPerDay = 86400;
constexpr qint64 UnixEpochMs = 25569 * MsPerDay; // 1 January 1970, days after 30 December 1899

QString textOf(const char *s) { return s ? decodeText(QByteArray(s)) : QString(); }

// Local wall-clock time (linear ms) of an instant in seconds since 1970.
qint64 localMsOfInstant(qint64 secs)
{
    return msFromDateTime(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime());
}

// A time as libical read it, with the zone its TZID names (none: floating, or a date).
struct Moment {
    icaltimetype time{};
    bool valid = false;
    // Seconds since 1970 of the instant; for a floating time or a date, of its wall clock read
    // as UTC (so moments of one event compare among themselves).
    qint64 instant = 0;
    qint64 julianDay = 0; // the day of the wall clock in its own zone
    qint64 local = 0;     // local wall-clock time, linear ms
};

Moment momentOf(icaltimetype t)
{
    Moment m;
    m.time = t;
    if (icaltime_is_null_time(t))
        return m;
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid() || t.year < 1 || t.year > 9999)
        return m;
    if (t.is_date) {
        t.hour = t.minute = t.second = 0;
        t.zone = nullptr;
        m.time = t;
    } else if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60) {
        return m;
    }
    m.julianDay = date.toJulianDay();
    const qint64 wall = msFromDate(date) + ((qint64(t.hour) * 60 + t.minute) * 60 + std::min(t.second, 59)) * 1000;
    if (t.is_date || !t.zone) {
        m.instant = (wall - UnixEpochMs) / 1000;
        m.local = wall;
    } else {
        m.instant = qint64(icaltime_as_timet_with_zone(t, t.zone));
        m.local = localMsOfInstant(m.instant);
    }
    m.valid = true;
    return m;
}

// The zones a file's TZIDs name: its own VTIMEZONEs first, then libical's built-in ones by
// their id and by their location ("Europe/Berlin"). Looked up once per name.
class Zones {
public:
    explicit Zones(icalcomponent *calendar) : m_calendar(calendar) {}

    icaltimezone *find(const char *tzid)
    {
        const QByteArray key(tzid);
        const auto found = m_found.constFind(key);
        if (found != m_found.cend())
            return found.value();
        icaltimezone *zone = nullptr;
        if (m_calendar)
            zone = icalcomponent_get_timezone(m_calendar, tzid);
        if (!zone)
            zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(tzid);
        icalerror_clear_errno();
        m_found.insert(key, zone);
        if (!zone)
            unknown.append(textOf(tzid));
        return zone;
    }

    // The time of a date-time property with its zone (a TZID it names, UTC when it ends in Z).
    Moment moment(icalproperty *prop, icaltimetype t)
    {
        if (!t.is_date && !icaltime_is_utc(t)) {
            t.zone = nullptr;
            if (icalparameter *p = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER))
                if (const char *tzid = icalparameter_get_tzid(p); tzid && *tzid)
                    t.zone = find(tzid);
        }
        return momentOf(t);
    }

    // Whether a zone's wall clock differs from ours by the same amount every day of the year
    // from `day`: only then does one of our rules (which keep the local time of day) repeat an
    // event of that zone exactly.
    bool keepsLocalClock(const icaltimezone *zone, const QDate &day)
    {
        if (!zone)
            return true; // floating: the local clock itself
        const auto found = m_sameClock.constFind(zone);
        if (found != m_sameClock.cend())
            return found.value();
        bool same = true;
        std::optional<int> difference;
        const qint64 first = (msFromDate(day) - UnixEpochMs) / 1000 + SecondsPerDay / 2;
        for (int i = 0; same && i <= 366; ++i) {
            const qint64 secs = first + i * SecondsPerDay;
            icaltimetype utc = icaltime_from_timet_with_zone(time_t(secs), 0, icaltimezone_get_utc_timezone());
            const int theirs = icaltimezone_get_utc_offset_of_utc_time(const_cast<icaltimezone *>(zone), &utc, nullptr);
            const int now = theirs - QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime().offsetFromUtc();
            same = !difference || *difference == now;
            difference = now;
        }
        m_sameClock.insert(zone, same);
        return same;
    }

    QStringList unknown;

private:
    icalcomponent *m_calendar;
    QHash<QByteArray, icaltimezone *> m_found;
    QHash<const icaltimezone *, bool> m_sameClock;
};

bool byEmpty(const short *values) { return values[0] == ICAL_RECURRENCE_ARRAY_MAX; }

bool byPartsEmpty(const icalrecurrencetype &r)
{
    for (const short *by : {r.by_second, r.by_minute, r.by_hour, r.by_day, r.by_month_day, r.by_year_day,
                            r.by_week_no, r.by_month, r.by_set_pos})
        if (!byEmpty(by))
            return false;
    return true;
}

// The time one file's repeating events may take to expand, in milliseconds.
constexpr qint64 ExpansionBudgetMs = 3000;

// Our rule for an RRULE that means exactly its occurrences, judged on the rule alone: the
// frequency with interval 1, no end, no BY parts; a monthly rule only from a day every month
// has, a yearly one not from 29 February (the RFC skips what does not exist, we take the
// month's last day).
std::optional<Recurrence> exactRule(const icalrecurrencetype &r, const QDate &first)
{
    if (r.interval != 1 || r.count != 0 || !icaltime_is_null_time(r.until))
        return std::nullopt;
    if (r.rscale && qstricmp(r.rscale, "GREGORIAN") != 0)
        return std::nullopt;
    if (!byPartsEmpty(r))
        return std::nullopt;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: return Recurrence::Daily;
    case ICAL_WEEKLY_RECURRENCE: return Recurrence::Weekly;
    case ICAL_MONTHLY_RECURRENCE:
        return first.day() <= 28 ? std::optional(Recurrence::Monthly) : std::nullopt;
    case ICAL_YEARLY_RECURRENCE:
        return first.month() == 2 && first.day() == 29 ? std::nullopt : std::optional(Recurrence::Yearly);
    default: return std::nullopt;
    }
}

// The property that carries our rule where the RRULE alone would mean other days.
constexpr char OwnRuleProperty[] = "X-KORVELPAD-RULE";

std::optional<Recurrence> ownRule(icalcomponent *event)
{
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(p);
        if (name && qstricmp(name, OwnRuleProperty) == 0) {
            const std::optional<Recurrence> rule = recurrenceFromRule(textOf(icalproperty_get_x(p)));
            return rule == Recurrence::None ? std::nullopt : rule;
        }
    }
    return std::nullopt;
}

// An RRULE that is our rule but for the days some months lack.
bool sameFrequency(Recurrence rule, const icalrecurrencetype &r)
{
    const std::optional<Recurrence> plain = exactRule(r, QDate(2001, 1, 1));
    return plain == rule;
}

// The plan's text: SUMMARY, and DESCRIPTION on the lines after it. Without a SUMMARY the
// description alone; what we write (SUMMARY always) reads back to the very text.
QString planText(icalcomponent *event)
{
    icalproperty *summary = icalcomponent_get_first_property(event, ICAL_SUMMARY_PROPERTY);
    icalproperty *description = icalcomponent_get_first_property(event, ICAL_DESCRIPTION_PROPERTY);
    const QString s = summary ? textOf(icalproperty_get_summary(summary)) : QString();
    if (!description)
        return s;
    const QString d = textOf(icalproperty_get_description(description));
    return summary ? s + QLatin1Char('\n') + d : d;
}

struct Counts {
    int unknownAlarms = 0; // VALARMs beyond the first or without a usable trigger
    int locations = 0;
    int parseErrors = 0;
    int noStart = 0;
    int tooFrequent = 0;
    int slow = 0;
    int badRules = 0;
    int truncated = 0;
    int todos = 0, journals = 0, others = 0;
};

// The reminder choice of an event: the earliest of its alarms, at the nearest lead time.
int reminderOf(icalcomponent *event, Zones &zones, const Moment &start, qint64 lengthMs, Counts &counts)
{
    std::optional<qint64> best; // lead in seconds before the start
    int alarms = 0;
    for (icalcomponent *alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
        ++alarms;
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        std::optional<qint64> lead;
        if (!icaltime_is_null_time(t.time)) {
            const Moment at = zones.moment(trigger, t.time);
            if (at.valid)
                lead = (start.local - at.local) / 1000;
        } else if (!icaldurationtype_is_bad_duration(t.duration)) {
            qint64 offset = icaldurationtype_as_int(t.duration);
            if (icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
                related && icalparameter_get_related(related) == ICAL_RELATED_END)
                offset += lengthMs / 1000;
            lead = -offset;
        }
        if (lead && (!best || *lead > *best))
            best = lead;
    }
    icalerror_clear_errno();
    if (!best) {
        counts.unknownAlarms += alarms;
        return 0;
    }
    counts.unknownAlarms += alarms - 1;
    return nearestReminder(*best);
}

int parseErrorsIn(icalcomponent *c)
{
    return icalcomponent_count_properties(c, ICAL_XLICERROR_PROPERTY);
}

struct Event {
    icalcomponent *component = nullptr;
    Moment start;
    qint64 length = 0; // ms
    QString text;
    int reminder = 0;
    bool ok = false;
};

class Reader {
public:
    Reader(const QDate &importDay, CalendarRead &out) : m_importDay(importDay), m_out(out)
    {
        m_windowStart = msFromDate(importDay);
        m_windowEnd = msFromDate(importDay.addMonths(12));
        m_clock.start();
    }

    void calendar(icalcomponent *calendar, icalcomponent *onlyEvent)
    {
        Zones zones(calendar);
        QVector<icalcomponent *> masters;
        QHash<QString, QVector<icalcomponent *>> overrides;
        auto take = [&](icalcomponent *c) {
            ++m_out.events;
            m_counts.parseErrors += parseErrorsIn(c);
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                overrides[textOf(icalcomponent_get_uid(c))].append(c);
            else
                masters.append(c);
        };
        if (onlyEvent) {
            take(onlyEvent);
        } else {
            for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
                 c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
                switch (icalcomponent_isa(c)) {
                case ICAL_VEVENT_COMPONENT: take(c); break;
                case ICAL_VTIMEZONE_COMPONENT: break;
                case ICAL_VTODO_COMPONENT: ++m_counts.todos; break;
                case ICAL_VJOURNAL_COMPONENT: ++m_counts.journals; break;
                default: ++m_counts.others; break;
                }
            }
        }
        QHash<QString, QVector<bool>> used;
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            used[it.key()] = QVector<bool>(it.value().size(), false);
        for (icalcomponent *master : masters) {
            const QString uid = textOf(icalcomponent_get_uid(master));
            const auto own = overrides.constFind(uid);
            const QVector<icalcomponent *> none;
            readMaster(zones, master, own == overrides.cend() ? none : own.value(),
                       own == overrides.cend() ? nullptr : &used[uid]);
        }
        // Overrides of no event here, or of no occurrence made: each is an appointment of its own.
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            for (int i = 0; i < it.value().size(); ++i)
                if (!used[it.key()][i]) {
                    const Event e = event(zones, it.value()[i]);
                    if (e.ok)
                        add(e, e.start.local, Recurrence::None);
                }
        for (const QString &name : zones.unknown)
            m_unknownZones.append(name);
    }

    void finish()
    {
        auto note = [&](int n, const char *one, const char *many) {
            if (n > 0)
                m_out.notices.append(n == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(n));
        };
        note(m_counts.noStart, "1 event without a valid start skipped", "%1 events without a valid start skipped");
        note(m_counts.todos, "1 to-do skipped", "%1 to-dos skipped");
        note(m_counts.journals, "1 journal entry skipped", "%1 journal entries skipped");
        note(m_counts.others, "1 other entry skipped", "%1 other entries skipped");
        note(m_counts.unknownAlarms, "1 reminder without a place", "%1 reminders without a place");
        note(m_counts.locations, "1 location without a place", "%1 locations without a place");
        note(m_counts.parseErrors, "1 line could not be read", "%1 lines could not be read");
        note(m_counts.badRules, "1 repeating event kept its first occurrence only (rule not understood)",
             "%1 repeating events kept their first occurrence only (rule not understood)");
        note(m_counts.tooFrequent, "1 event repeating by the minute or by a pattern of hours kept its first occurrence only",
             "%1 events repeating by the minute or by a pattern of hours kept their first occurrence only");
        note(m_counts.slow, "1 repeating event kept its first occurrence only (expanding took too long)",
             "%1 repeating events kept their first occurrence only (expanding took too long)");
        if (m_counts.truncated > 0)
            m_out.notices.append(QStringLiteral("Repetitions beyond %1 appointments were not imported")
                                     .arg(MaxExpandedOccurrences));
        m_unknownZones.removeDuplicates();
        for (const QString &zone : m_unknownZones)
            m_out.notices.append(QStringLiteral("Unknown time zone \"%1\": its times were taken as local times").arg(zone));
    }

private:
    Event event(Zones &zones, icalcomponent *c)
    {
        Event e;
        e.component = c;
        icalproperty *dtstart = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!dtstart) {
            ++m_counts.noStart;
            return e;
        }
        e.start = zones.moment(dtstart, icalproperty_get_dtstart(dtstart));
        if (!e.start.valid) {
            ++m_counts.noStart;
            return e;
        }
        if (icalproperty *dtend = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
            const Moment end = zones.moment(dtend, icalproperty_get_dtend(dtend));
            if (end.valid)
                e.length = e.start.time.is_date ? msFromDate(QDate::fromJulianDay(end.julianDay)) - e.start.local
                                                : end.local - e.start.local;
        } else if (icalproperty *duration = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
            const icaldurationtype d = icalproperty_get_duration(duration);
            if (!icaldurationtype_is_bad_duration(d))
                e.length = qint64(icaldurationtype_as_int(d)) * 1000;
        } else if (e.start.time.is_date) {
            e.length = MsPerDay; // an all-day event without an end lasts its day
        }
        if (e.start.time.is_date && e.length <= 0)
            e.length = MsPerDay;
        e.length = std::max<qint64>(0, e.length);
        e.text = planText(c);
        e.reminder = reminderOf(c, zones, e.start, e.length, m_counts);
        if (icalcomponent_get_first_property(c, ICAL_LOCATION_PROPERTY))
            ++m_counts.locations;
        icalerror_clear_errno();
        e.ok = true;
        return e;
    }

    void add(const Event &e, qint64 start, Recurrence rule)
    {
        ExchangePlan p;
        p.start = start;
        p.end = start + e.length;
        p.text = e.text;
        p.recurrence = rule;
        p.reminderIndex = e.reminder;
        m_out.plans.append(p);
    }

    // The occurrences an EXDATE or RECURRENCE-ID names, by hash so that many of them stay
    // linear: a date names every occurrence of its day; a floating time is read in the event's
    // zone; a time names an all-day occurrence of its day.
    class Names {
    public:
        Names(const icaltimezone *eventZone) : m_zone(eventZone) {}
        void add(const Moment &given, int value)
        {
            if (!given.valid)
                return;
            if (given.time.is_date) {
                m_days.insert(given.julianDay, value);
                return;
            }
            qint64 instant = given.instant;
            if (!given.time.zone && m_zone) {
                icaltimetype t = given.time;
                t.zone = m_zone;
                instant = momentOf(t).instant;
            }
            m_instants.insert(instant, value);
            m_daysOfTimes.insert(given.julianDay, value);
        }
        // The value of what names the occurrence; -1 for none.
        int find(const Moment &occurrence) const
        {
            if (occurrence.time.is_date)
                return m_days.value(occurrence.julianDay, m_daysOfTimes.value(occurrence.julianDay, -1));
            return m_instants.value(occurrence.instant, m_days.value(occurrence.julianDay, -1));
        }

    private:
        const icaltimezone *m_zone;
        QHash<qint64, int> m_days, m_instants, m_daysOfTimes;
    };

    void readMaster(Zones &zones, icalcomponent *master, const QVector<icalcomponent *> &overrides, QVector<bool> *used)
    {
        const Event e = event(zones, master);
        if (!e.ok)
            return;
        QVector<icalproperty *> rules, rdates, exdates;
        for (icalproperty *p = icalcomponent_get_first_property(master, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(master, ICAL_ANY_PROPERTY)) {
            switch (icalproperty_isa(p)) {
            case ICAL_RRULE_PROPERTY: rules.append(p); break;
            case ICAL_RDATE_PROPERTY: rdates.append(p); break;
            case ICAL_EXDATE_PROPERTY: exdates.append(p); break;
            default: break;
            }
        }
        if (rules.isEmpty() && rdates.isEmpty() && overrides.isEmpty()) {
            add(e, e.start.local, Recurrence::None);
            return;
        }
        if (rules.size() == 1 && rdates.isEmpty() && exdates.isEmpty() && overrides.isEmpty()) {
            const icalrecurrencetype r = icalproperty_get_rrule(rules.first());
            // Ours repeats the local date: a monthly or yearly event moved to another local day
            // by its zone would drift.
            const QDate own = QDate::fromJulianDay(e.start.julianDay), local = dateOfMs(e.start.local);
            std::optional<Recurrence> rule = exactRule(r, own);
            // Ours from a day some months lack (the 31st, 29 February) takes the month's last
            // day where the RFC skips it; our own files say so, beside the nearest RRULE.
            if (const std::optional<Recurrence> mark = ownRule(e.component); !rule && mark && sameFrequency(*mark, r))
                rule = mark;
            const bool sameDay = own == local || rule == Recurrence::Daily || rule == Recurrence::Weekly;
            if (rule && sameDay && (e.start.time.is_date || zones.keepsLocalClock(e.start.time.zone, m_importDay))) {
                add(e, e.start.local, *rule);
                return;
            }
        }
        expand(zones, e, rules, rdates, exdates, overrides, used);
    }

    void expand(Zones &zones, const Event &e, const QVector<icalproperty *> &rules, const QVector<icalproperty *> &rdates,
                const QVector<icalproperty *> &exdates, const QVector<icalcomponent *> &overrides, QVector<bool> *used)
    {
        const icaltimezone *zone = e.start.time.zone;
        QVector<Moment> found{e.start}; // DTSTART is always the first occurrence
        bool limited = false;
        for (icalproperty *p : rules) {
            const icalrecurrencetype r = icalproperty_get_rrule(p);
            // libical looks for the next match hour by hour (or finer) up to the year 2582: a
            // pattern that never matches would hold the program for minutes.
            const bool fine = r.freq == ICAL_SECONDLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE
                || (r.freq == ICAL_HOURLY_RECURRENCE && !byPartsEmpty(r));
            if (fine) {
                ++m_counts.tooFrequent;
                continue;
            }
            // A daily pattern that never matches costs half a second to find so: a file of many
            // is cut short rather than holding the window.
            if (m_clock.elapsed() > ExpansionBudgetMs) {
                ++m_counts.slow;
                continue;
            }
            const bool ends = r.count != 0 || !icaltime_is_null_time(r.until);
            Iterator it(icalrecur_iterator_new(r, e.start.time));
            if (!it) {
                ++m_counts.badRules;
                icalerror_clear_errno();
                continue;
            }
            // An endless rule starts at the import's day (COUNT would forbid this; it has none).
            if (!ends && e.start.local < m_windowStart) {
                const QDate from = QDate::fromJulianDay(e.start.julianDay
                                                        + (m_windowStart - e.start.local) / MsPerDay - 1);
                icaltimetype t = e.start.time;
                t.year = from.year();
                t.month = from.month();
                t.day = from.day();
                icalrecur_iterator_set_start(it.get(), t);
            }
            for (;;) {
                icaltimetype t = icalrecur_iterator_next(it.get());
                if (icaltime_is_null_time(t))
                    break;
                t.zone = zone;
                t.is_date = e.start.time.is_date;
                const Moment m = momentOf(t);
                if (!m.valid)
                    break;
                if (!ends && m.local >= m_windowEnd)
                    break;
                if (!ends && m.local < m_windowStart)
                    continue;
                if (m_budget <= 0) {
                    limited = true;
                    break;
                }
                if (m_clock.elapsed() > ExpansionBudgetMs) {
                    ++m_counts.slow;
                    break;
                }
                --m_budget;
                found.append(m);
            }
            icalerror_clear_errno();
        }
        for (icalproperty *p : rdates) {
            const icaldatetimeperiodtype d = icalproperty_get_rdate(p);
            const icaltimetype t = icaltime_is_null_time(d.time) ? d.period.start : d.time;
            Moment m = zones.moment(p, t);
            if (!m.valid)
                continue;
            if (m_budget <= 0) {
                limited = true;
                break;
            }
            --m_budget;
            found.append(m);
        }
        if (limited)
            ++m_counts.truncated;
        Names excluded(zone), overridden(zone);
        for (icalproperty *p : exdates)
            excluded.add(zones.moment(p, icalproperty_get_exdate(p)), 0);
        for (int i = overrides.size() - 1; i >= 0; --i) { // the first of equal ones wins
            icalproperty *p = icalcomponent_get_first_property(overrides[i], ICAL_RECURRENCEID_PROPERTY);
            overridden.add(zones.moment(p, icalproperty_get_recurrenceid(p)), i);
        }
        std::sort(found.begin(), found.end(), [](const Moment &a, const Moment &b) { return a.instant < b.instant; });
        found.erase(std::unique(found.begin(), found.end(),
                                [](const Moment &a, const Moment &b) { return a.instant == b.instant; }),
                    found.end());
        int made = 0;
        for (const Moment &m : found) {
            if (excluded.find(m) >= 0)
                continue;
            if (const int replaced = overridden.find(m); replaced >= 0 && !(*used)[replaced]) {
                (*used)[replaced] = true;
                const Event o = event(zones, overrides[replaced]);
                if (o.ok) {
                    add(o, o.start.local, Recurrence::None);
                    ++made;
                }
                continue;
            }
            add(e, m.local, Recurrence::None);
            ++made;
        }
        ++m_out.expandedEvents;
        m_out.expandedPlans += made;
    }

    QDate m_importDay;
    CalendarRead &m_out;
    qint64 m_windowStart = 0, m_windowEnd = 0;
    int m_budget = MaxExpandedOccurrences;
    QElapsedTimer m_clock;
    Counts m_counts;
    QStringList m_unknownZones;
};

// The system's zone as libical knows it; null for UTC or a zone it does not know.
icaltimezone *systemZone(QByteArray &tzid)
{
    tzid = QTimeZone::systemTimeZoneId();
    if (tzid.isEmpty())
        return nullptr;
    icaltimezone *zone = icaltimezone_get_builtin_timezone(tzid.constData());
    icalerror_clear_errno();
    return zone == icaltimezone_get_utc_timezone() ? nullptr : zone;
}

icaltimetype wallClock(qint64 ms, bool dateOnly)
{
    const QDateTime dt = dateTimeFromMs(ms);
    icaltimetype t = icaltime_null_time();
    t.year = dt.date().year();
    t.month = dt.date().month();
    t.day = dt.date().day();
    t.is_date = dateOnly ? 1 : 0;
    if (!dateOnly) {
        t.hour = dt.time().hour();
        t.minute = dt.time().minute();
        t.second = dt.time().second();
    }
    return t;
}

// A time property of ours: a date, a wall-clock time in the system's zone with its TZID, or a
// UTC time.
icalproperty *timeProperty(icalproperty *(*make)(icaltimetype), qint64 ms, bool dateOnly, icaltimezone *zone,
                           const QByteArray &tzid)
{
    if (dateOnly)
        return make(wallClock(ms, true));
    if (zone) {
        icaltimetype t = wallClock(ms, false);
        t.zone = zone;
        icalproperty *p = make(t);
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.constData()));
        return p;
    }
    const QDateTime utc = QDateTime(dateOfMs(ms), QTime::fromMSecsSinceStartOfDay(timeOfDayMs(ms))).toUTC();
    return make(icaltime_from_timet_with_zone(time_t(utc.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone()));
}

const char *freqText(Recurrence r)
{
    switch (r) {
    case Recurrence::Daily: return "FREQ=DAILY";
    case Recurrence::Weekly: return "FREQ=WEEKLY";
    case Recurrence::Monthly: return "FREQ=MONTHLY";
    case Recurrence::Yearly: return "FREQ=YEARLY";
    case Recurrence::None: break;
    }
    return nullptr;
}

} // namespace

CalendarRead readCalendar(const QByteArray &text, const QDate &importDay)
{
    const IcalErrorScope errors;
    CalendarRead out;
    Component root(icalparser_parse_string(text.constData()));
    icalerror_clear_errno();
    const auto notCalendar = [&] {
        out.error = QStringLiteral("The file holds no iCalendar data (BEGIN:VCALENDAR)");
        return out;
    };
    if (!root)
        return notCalendar();
    Reader reader(importDay, out);
    switch (icalcomponent_isa(root.get())) {
    case ICAL_VCALENDAR_COMPONENT: reader.calendar(root.get(), nullptr); break;
    case ICAL_VEVENT_COMPONENT: reader.calendar(nullptr, root.get()); break;
    case ICAL_XROOT_COMPONENT: {
        int calendars = 0;
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            reader.calendar(c, nullptr);
            ++calendars;
        }
        if (calendars == 0)
            return notCalendar();
        break;
    }
    default: return notCalendar();
    }
    reader.finish();
    return out;
}

QByteArray writeCalendar(const QVector<ExchangePlan> &plans)
{
    const IcalErrorScope errors;
    Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Larkfield Software//Korvel Pad//EN"));
    QByteArray tzid;
    icaltimezone *zone = systemZone(tzid);
    if (zone) {
        if (icalcomponent *own = icaltimezone_get_component(zone)) {
            icalcomponent *vtimezone = icalcomponent_new_clone(own);
            // Named as the system names it, so other programs know the zone without our VTIMEZONE.
            if (icalproperty *id = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
                icalproperty_set_tzid(id, tzid.constData());
            if (!plans.isEmpty()) {
                const qint64 earliest = std::min_element(plans.cbegin(), plans.cend(), [](const auto &a, const auto &b) {
                                            return a.start < b.start;
                                        })->start;
                const qint64 secs = (earliest - UnixEpochMs) / 1000 - 366 * SecondsPerDay;
                icaltimezone_truncate_vtimezone(
                    vtimezone, icaltime_from_timet_with_zone(time_t(secs), 0, icaltimezone_get_utc_timezone()),
                    icaltime_null_time(), 0);
            }
            icalcomponent_add_component(calendar.get(), vtimezone);
        } else {
            zone = nullptr;
        }
    }
    const icaltimetype stamp = icaltime_from_timet_with_zone(time_t(QDateTime::currentSecsSinceEpoch()), 0,
                                                             icaltimezone_get_utc_timezone());
    for (const ExchangePlan &p : plans) {
        icalcomponent *event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_component(calendar.get(), event); // owned by the calendar from here
        const QString uid = p.uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : p.uid;
        icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
        // Whole days (midnight to a later midnight) travel as an all-day event.
        const bool allDay = timeOfDayMs(p.start) == 0 && timeOfDayMs(p.end) == 0 && p.end > p.start;
        icalcomponent_add_property(event, timeProperty(icalproperty_new_dtstart, p.start, allDay, zone, tzid));
        icalcomponent_add_property(event, timeProperty(icalproperty_new_dtend, std::max(p.end, p.start), allDay, zone, tzid));
        // The first line as SUMMARY, the rest as DESCRIPTION. libical reads no empty value, so
        // a text with an empty first line or nothing after its line end goes whole into the
        // DESCRIPTION, which alone reads back as the text.
        const qsizetype lineEnd = p.text.indexOf(QLatin1Char('\n'));
        const QString summary = lineEnd < 0 ? p.text : p.text.left(lineEnd);
        const QString rest = lineEnd < 0 ? QString() : p.text.mid(lineEnd + 1);
        const bool whole = lineEnd >= 0 && (summary.isEmpty() || rest.isEmpty());
        if (!summary.isEmpty() && !whole)
            icalcomponent_add_property(event, icalproperty_new_summary(summary.toUtf8().constData()));
        if (whole || !rest.isEmpty())
            icalcomponent_add_property(event, icalproperty_new_description((whole ? p.text : rest).toUtf8().constData()));
        if (const char *freq = freqText(p.recurrence)) {
            icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(freq)));
            const QDate first = dateOfMs(p.start);
            if (first.day() > 28) {
                icalproperty *own = icalproperty_new_x(ruleText(p.recurrence).toLatin1().constData());
                icalproperty_set_x_name(own, OwnRuleProperty);
                icalcomponent_add_property(event, own);
            }
        }
        if (p.reminderIndex > 0 && p.reminderIndex < ReminderChoiceCount) {
            icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            icaltriggertype trigger{};
            trigger.time = icaltime_null_time();
            trigger.duration = icaldurationtype_from_int(-leadTimeSeconds(p.reminderIndex));
            icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
            const QString said = summary.isEmpty() ? QStringLiteral("Reminder") : summary;
            icalcomponent_add_property(alarm, icalproperty_new_description(said.toUtf8().constData()));
            icalcomponent_add_component(event, alarm);
        }
    }
    char *text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray bytes(text ? text : "");
    icalmemory_free_buffer(text);
    return bytes;
}

} // namespace kp::organizer
