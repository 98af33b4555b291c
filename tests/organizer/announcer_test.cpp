// Announcing: a notice window each time, the sound only when asked for and never waited on,
// and a desktop notification sent on the session bus without waiting for any answer.
#include "organizerfixture.h"

#include "organizer/ui/announcer.h"
#include "organizer/ui/showalarmsform.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

Announcement announcement(const char *start, const QString &text)
{
    Announcement a;
    a.start = at(start);
    a.text = text;
    return a;
}

// A stand-in notification service on a private session bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        received.append(app + QLatin1Char('|') + summary + QLatin1Char('|') + body);
        return uint(received.size());
    }

public:
    QStringList received;
};

// Starts a session bus of its own for the test and points the environment at it.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        m_process.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            return;
        address = QString::fromUtf8(m_process.readLine()).trimmed();
        m_previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~PrivateBus()
    {
        if (address.isEmpty())
            return;
        if (m_previous.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous);
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString address;

private:
    QProcess m_process;
    QByteArray m_previous;
};

TEST(Announcer, EachAnnouncementOpensItsOwnNoticeAndAsksForTheSound)
{
    TempHome home;
    qputenv("KORVELPAD_DATA_DIR", home.filePath(QStringLiteral("nothing here")).toUtf8());
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        AlarmAnnouncer announcer;
        // A language reaches the hidden notice made at start-up; later notices take its texts.
        EXPECT_FALSE(announcer.noticeTemplate()->isVisible());
        EXPECT_EQ(announcer.noticeTemplate()->objectName(), QStringLiteral("ShowAlarmsForm"));
        announcer.noticeTemplate()->setWindowTitle(QStringLiteral("Termin"));
        announcer.noticeTemplate()->OKButton->setText(QStringLiteral("Gut"));
        announcer.setSound(true, QStringLiteral("ding.wav")); // missing: plays nothing
        announcer.announce(announcement("2008-03-05 15:00", QStringLiteral("One\r\n")));
        announcer.announce(announcement("2008-03-05 15:00", QStringLiteral("Two\r\nlines\r\n")));
        ASSERT_EQ(announcer.windows().size(), 2);
        // Nothing waits for the notices: both are open when announcing returns.
        EXPECT_TRUE(announcer.windows()[0]->isVisible());
        EXPECT_TRUE(announcer.windows()[1]->isVisible());
        EXPECT_EQ(announcer.windows()[1]->Memo->toPlainText(), QStringLiteral("Two\nlines"));
        EXPECT_EQ(announcer.windows()[1]->windowTitle(), QStringLiteral("Termin"));
        EXPECT_EQ(announcer.windows()[1]->OKButton->text(), QStringLiteral("Gut"));
        EXPECT_EQ(announcer.soundRequests(), 2);
        EXPECT_EQ(announcer.soundsStarted(), 0) << "no file, no sound";
        EXPECT_EQ(announcer.notificationsSent(), 0) << "no session bus, no notification";

        announcer.setSound(false, QStringLiteral("ding.wav"));
        announcer.announce(announcement("2008-03-05 15:00", QStringLiteral("Three\r\n")));
        EXPECT_EQ(announcer.soundRequests(), 2);
        announcer.windows().first()->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return announcer.windows().size() == 2; }, 2000));
    }
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    qunsetenv("KORVELPAD_DATA_DIR");
}

TEST(Announcer, TheDesktopNotificationIsSentWithoutWaiting)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon on this machine";
    AlarmAnnouncer announcer;
    announcer.setSound(false, QString());

    // No notification service on the bus: sent, nothing shows.
    announcer.announce(announcement("2008-03-05 15:00", QStringLiteral("Nobody listens\r\n")));
    EXPECT_EQ(announcer.notificationsSent(), 1);
    EXPECT_EQ(announcer.windows().size(), 1);

    // With a service, it gets the summary and the text.
    FakeNotifications service;
    QDBusConnection connection = QDBusConnection::sessionBus();
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    announcer.announce(announcement("2008-03-05 15:00", QStringLiteral("Dentist\r\nbring the card\r\n")));
    // The service lives in this thread: a call that waited for its answer would have had it
    // delivered before announcing returned.
    EXPECT_TRUE(service.received.isEmpty()) << "announcing waited for the answer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.received.isEmpty(); }, 5000));
    EXPECT_EQ(service.received.first(),
              QStringLiteral("Korvel Pad|Appointment ") + timeText(QTime(15, 0))
                  + QStringLiteral("|Dentist\nbring the card"));
    connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

} // namespace

#include "announcer_test.moc"
