#pragma once
// Shows what the alarm monitor announces: a notice window per announcement, the alarm sound
// and, where the session has a notification service, a desktop notification. Nothing here
// waits: the window is not modal, the sound plays on its own (only when an audio output
// exists, since a sound without a device never finishes), and the notification is sent
// without waiting for an answer.
#include "organizer/alarms.h"

#include <QObject>
#include <QPointer>

namespace kp {

class TShowAlarmsForm;

class AlarmAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit AlarmAnnouncer(QObject *parent = nullptr);
    // Closes the notice windows still open.
    ~AlarmAnnouncer() override;

    // The notice window made at start-up and kept hidden: a language applied to it gives each
    // later notice its caption and button text.
    TShowAlarmsForm *noticeTemplate() const { return m_template; }

    // PlaySoundOnAlarm and the SoundFile setting (a bare name is looked for in the program's
    // data folder, then in the per-user folder).
    void setSound(bool play, const QString &soundFile);

    void announce(const organizer::Announcement &announcement);

    // Notice windows still open, oldest first.
    QList<TShowAlarmsForm *> windows() const;
    // Sounds asked for (PlaySoundOnAlarm on), and those that actually started playing.
    int soundRequests() const { return m_soundRequests; }
    int soundsStarted() const { return m_soundsStarted; }
    int notificationsSent() const { return m_notificationsSent; }

private:
    bool playSound();
    bool notifyDesktop(const organizer::Announcement &announcement);

    TShowAlarmsForm *m_template = nullptr;
    bool m_playSound = true;
    QString m_soundFile;
    QList<QPointer<TShowAlarmsForm>> m_windows;
    int m_soundRequests = 0;
    int m_soundsStarted = 0;
    int m_notificationsSent = 0;
};

} // namespace kp
