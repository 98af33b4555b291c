#pragma once
// The organizer as the program holds it: the alarm list of every plan, the monitor that looks
// through it at each tick of the main window's timer, the notices it shows, and the calendar
// window. It follows the session: a file opened rebuilds the list and fills the calendar; before
// a file closes the calendar stores a text being edited, then the reminder watermarks are
// written (nothing of it in a read-only session).
#include "organizer/alarms.h"
#include "storage/hooks.h"
#include "storage/session.h"

#include <QObject>

#include <memory>

class QDateTime;

namespace kp {

class AlarmAnnouncer;
class TAlarmsForm;
class TDM;

class Organizer : public QObject, public SessionStages {
    Q_OBJECT
public:
    Organizer(TDM &dm, DatabaseSession &session, QObject *parent = nullptr);
    ~Organizer() override;

    // The calendar window: a window of its own (no parent), so it has its own task-bar entry.
    TAlarmsForm *calendar() const { return m_calendar.get(); }
    organizer::AlarmList &alarmList() { return m_alarmList; }
    AlarmAnnouncer *announcer() const { return m_announcer; }

    // One tick of the timer: announces what is due, in list order. True for the first tick,
    // after which the caller ticks once a minute.
    bool tick(const QDateTime &now, bool databaseOpen, bool catchUp, bool playSound, const QString &soundFile);

    // SessionStages
    void opened(TDM &dm, bool writable) override;
    void closing(TDM &dm, bool writable) override;

private:
    TDM &m_dm;
    organizer::AlarmList m_alarmList;
    organizer::AlarmMonitor m_monitor;
    std::unique_ptr<TAlarmsForm> m_calendar;
    AlarmAnnouncer *m_announcer = nullptr;
    Hooks<engine::Table &>::Id m_planHook = 0;
    SessionSubscription m_subscription;
};

} // namespace kp
