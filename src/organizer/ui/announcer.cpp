#include "organizer/ui/announcer.h"

#include "organizer/ui/showalarmsform.h"

#include <QAudioDevice>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLocale>
#include <QMediaDevices>
#include <QPushButton>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace kp {
namespace {
// A sound still "playing" after this long is given up (a device that stopped answering).
constexpr int SoundGiveUpMs = 5 * 60 * 1000;
} // namespace

AlarmAnnouncer::AlarmAnnouncer(QObject *parent) : QObject(parent), m_template(new TShowAlarmsForm)
{
    m_template->setAttribute(Qt::WA_DeleteOnClose, false);
}

AlarmAnnouncer::~AlarmAnnouncer()
{
    for (const QPointer<TShowAlarmsForm> &w : std::as_const(m_windows))
        delete w.data();
    delete m_template;
}

void AlarmAnnouncer::setSound(bool play, const QString &soundFile)
{
    m_playSound = play;
    m_soundFile = soundFile;
}

QList<TShowAlarmsForm *> AlarmAnnouncer::windows() const
{
    QList<TShowAlarmsForm *> open;
    for (const QPointer<TShowAlarmsForm> &w : m_windows)
        if (w)
            open.append(w.data());
    return open;
}

void AlarmAnnouncer::announce(const organizer::Announcement &announcement)
{
    m_windows.removeAll(QPointer<TShowAlarmsForm>());
    auto *window = new TShowAlarmsForm; // a window of its own; deletes itself when closed
    window->setWindowTitle(m_template->windowTitle());
    window->OKButton->setText(m_template->OKButton->text());
    window->setAppointment(announcement.start, announcement.text);
    m_windows.append(window);
    window->show();
    window->raise();
    window->activateWindow();
    if (m_playSound) {
        ++m_soundRequests;
        if (playSound())
            ++m_soundsStarted;
    }
    if (notifyDesktop(announcement))
        ++m_notificationsSent;
}

bool AlarmAnnouncer::playSound()
{
    const QString path = organizer::soundFilePath(m_soundFile);
    if (path.isEmpty() || QMediaDevices::audioOutputs().isEmpty())
        return false;
    // One effect per announcement, so two announcements play twice; each goes when done.
    auto *effect = new QSoundEffect(this);
    connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading)
            effect->deleteLater();
    });
    connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    QTimer::singleShot(SoundGiveUpMs, effect, &QObject::deleteLater);
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
    return true;
}

bool AlarmAnnouncer::notifyDesktop(const organizer::Announcement &a)
{
    // Without a session bus there is nothing to ask (and no bus is ever started for us).
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QString summary = QStringLiteral("Appointment ") + organizer::timeText(a.start.time());
    call << QStringLiteral("Korvel Pad") << uint(0) << QStringLiteral("appointment-soon") << summary
         << organizer::textFromNotes(a.text) << QStringList() << QVariantMap() << int(-1);
    // Sent without waiting for the answer; with no notification service the error that comes
    // back is dropped.
    return bus.send(call);
}

} // namespace kp
