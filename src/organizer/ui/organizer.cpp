/*
 * Keeps the alarm list in step with stored and deleted plans and, on each tick, hands the
 * monitor's announcements to the announcer. It also follows the database session: opening rebuilds
 * the list from the plans table, and closing a writable database writes the watermarks back.
 */
#include "organizer/ui/organizer.h"

#include "core/clock.h"
#include "core/ui/guard.h"
#include "organizer/ui/alarmsform.h"
#include "organizer/ui/announcer.h"
#include "storage/datamodule.h"

#include <QDateTime>

namespace kp {

Organizer::Organizer(TDM &dm, DatabaseSession &session, QObject *parent)
    : QObject(parent), m_dm(dm), m_calendar(std::make_unique<TAlarmsForm>(dm)),
      m_announcer(new AlarmAnnouncer(this))
{
    // Every stored plan row refreshes its entry of the alarm list.
    m_planHook = dm.planPosted.add([this](engine::Table &plans) { m_alarmList.planStored(organizer::readPlanRow(plans)); });
    connectGuarded(m_calendar.get(), &TAlarmsForm::planDeleted, this,
                   [this](qint64 id) { m_alarmList.planDeleted(id); });
    m_subscription = session.subscribe(*this);
}

Organizer::~Organizer()
{
    // The hook captures this object but is held by the data module, so it has to be removed before
    // the alarm list is destroyed.
    m_dm.planPosted.remove(m_planHook);
    m_subscription.reset();
}

bool Organizer::tick(const QDateTime &now, bool databaseOpen, bool catchUp, bool playSound, const QString &soundFile)
{
    const organizer::AlarmMonitor::Tick t = m_monitor.tick(m_alarmList, databaseOpen, now, catchUp);
    // Set before the loop, because announce reads the sound settings for each announcement.
    m_announcer->setSound(playSound, soundFile);
    for (const organizer::Announcement &a : t.announce)
        m_announcer->announce(a);
    return t.first;
}

void Organizer::opened(TDM &dm, bool)
{
    m_alarmList.rebuild(dm.PlansTable, Clock::current().now());
    m_calendar->databaseOpened();
}

void Organizer::closing(TDM &dm, bool writable)
{
    if (!writable)
        return;
    m_calendar->databaseClosing(); // stores a text being edited first
    m_alarmList.writeWatermarks(dm.PlansTable, Clock::current().now());
}

} // namespace kp
