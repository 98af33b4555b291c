// The organizer inside the program: the main window builds it, keeps the alarm list in step
// with the database, announces reminders from its timer and writes watermarks when closing.
#include "appfixture.h"
#include "organizerfixture.h"

#include "app/ui/mainform.h"
#include "core/paths.h"
#include "organizer/ui/alarmsform.h"
#include "organizer/ui/announcer.h"
#include "organizer/ui/dayview.h"
#include "organizer/ui/showalarmsform.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

// Runs the real main window against a database file in the user folder, with the time fixed at
// Tuesday 09:00. A test calls settings() and add() first and start() after them, so that the
// window finds both the options and the rows when it opens. From then on ticksAt() moves the time,
// and rows() reads back what reached the file.
class OrganizerInProgram : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QFile::copy(QStringLiteral(KP_BIN_DIR "/../share/korvelpad/ding.wav"), dataDir + QStringLiteral("/ding.wav"));
        database = home.userFolder() + QStringLiteral("sample.mdb");
        TDM().CreateDatabase(database);
    }
    // The options land inside the [Options] section, so each one must end with a line break;
    // without it the [Databases] header would join the last option's line.
    void settings(const QByteArray &options = {})
    {
        writeSettings("[Options]\nShowTipsOnStartup=0\n" + options
                      + "[Databases]\nDatabaseCount=1\nDatabase0=sample.mdb\nActiveDatabase=0\n");
    }
    // Writes through a connection of its own and closes it before returning. The id in r is not
    // used: the table gives the row its ID, which is returned, and that is why the tests pass 0 to
    // plan().
    qint64 add(const PlanRow &r)
    {
        TDM other;
        other.Connection.setConnectionString(connectionStringFor(database));
        other.Connection.open();
        other.PlansTable.open();
        const qint64 id = writePlanRow(other.PlansTable, r);
        other.Connection.close();
        return id;
    }
    // Reads over a separate connection, so the result shows what is stored in the file and not
    // what the window holds in memory.
    QVector<PlanRow> rows()
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(database));
        c.open();
        return readAllPlans(c);
    }
    // An interval of 60000 is the sign that the first tick is over. A failed assertion here leaves
    // only this helper; the test body goes on.
    void start()
    {
        showForm();
        // The first tick comes as soon as the event loop runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->timer()->interval() == 60000; }, 5000));
    }
    int notices() const { return int(form->announcer()->windows().size()); }
    // A few ticks at that moment (the timer's own handler runs before this counter), without
    // waiting a minute for each.
    void ticksAt(const char *moment)
    {
        // The clock moves before the timer speeds up, so that no quick tick can see the old
        // moment.
        clock.set(at(moment));
        form->timer()->setInterval(1);
        int seen = 0;
        const QMetaObject::Connection counting = QObject::connect(form->timer(), &QTimer::timeout, [&] { ++seen; });
        // Three ticks rather than one, so that a reminder wrongly announced again on a later tick
        // would show up too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen >= 3; }, 5000)) << moment;
        // The counter holds a reference to the local variable seen, so it has to be disconnected
        // before this function returns.
        QObject::disconnect(counting);
    }

    QString database;
    // Declared before onClock, which takes its address: members are built in this order and
    // destroyed in reverse.
    FixedClock clock{at("2008-03-04 09:00")}; // Tuesday
    ScopedInstall<Clock> onClock{&clock};
};

TEST_F(OrganizerInProgram, TheFirstTickAnnouncesWhatStartedWhileTheProgramWasNotRunning)
{
    settings();
    const QString monday = QStringLiteral("2008-03-03-20-00-00");
    // Reminder 4 is fifteen minutes before the start, here 07:45 on Tuesday. That is later than
    // the watermark of Monday 20:00, so it is still owed at 09:00. The next plan's reminder,
    // Monday 18:45, lies before the watermark and stays quiet; the third plan has reminder 0,
    // which means none.
    add(plan(0, "2008-03-04 08:00", "2008-03-04 08:30", 4, QString(), QStringLiteral("Standup\r\nroom 4\r\n"), monday));
    add(plan(0, "2008-03-03 19:00", "2008-03-03 19:30", 4, QString(), QStringLiteral("Monday\r\n"), monday));
    add(plan(0, "2008-03-04 08:30", "2008-03-04 08:45", 0, QString(), QStringLiteral("No remind\r\n"), monday));
    start();
    ASSERT_EQ(notices(), 1);
    TShowAlarmsForm *notice = form->announcer()->windows().first();
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Appointment"));
    EXPECT_EQ(notice->Memo->toPlainText(), QStringLiteral("Standup\nroom 4"));
    // The label carries the plan's start, not the reminder time (07:45) or the current time
    // (09:00).
    EXPECT_EQ(notice->TimeLabel->text(), timeText(QTime(8, 0)));
    EXPECT_EQ(notice->DateLabel->text(), QLocale().toString(QDate(2008, 3, 4), QLocale::ShortFormat));
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(notice->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->size(), QSize(412, 223));
    EXPECT_EQ(form->announcer()->soundRequests(), 1);

    // Closing the notice changes nothing; the next tick announces nothing again.
    QTest::mouseClick(notice->OKButton, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices() == 0; }, 2000));
    ticksAt("2008-03-04 09:01");
    EXPECT_EQ(notices(), 0);
}

TEST_F(OrganizerInProgram, TwoPlansInOneMinuteOpenTwoNoticesAndPlayTwice)
{
    settings();
    add(plan(0, "2008-03-04 09:10", "2008-03-04 09:30", 4, QString(), QStringLiteral("One\r\n")));
    add(plan(0, "2008-03-04 09:05", "2008-03-04 09:30", 3, QString(), QStringLiteral("Two\r\n")));
    start();
    ASSERT_EQ(notices(), 2);
    // The notices follow the order in which the rows were added, not the start times: One starts
    // at 09:10 and Two at 09:05.
    EXPECT_EQ(form->announcer()->windows()[0]->Memo->toPlainText(), QStringLiteral("One"));
    EXPECT_EQ(form->announcer()->windows()[1]->Memo->toPlainText(), QStringLiteral("Two"));
    EXPECT_EQ(form->announcer()->soundRequests(), 2);
    // Only an upper limit, so the test also passes where a requested sound can't be started.
    EXPECT_LE(form->announcer()->soundsStarted(), 2);
}

TEST_F(OrganizerInProgram, PlaySoundOnAlarmOffAnnouncesSilently)
{
    settings("PlaySoundOnAlarm=0\n");
    add(plan(0, "2008-03-04 09:10", "2008-03-04 09:30", 4));
    start();
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(form->announcer()->soundRequests(), 0);
    EXPECT_EQ(form->announcer()->soundsStarted(), 0);
}

TEST_F(OrganizerInProgram, TheCalendarCommandShowsTheOrganizerOnItsOwn)
{
    settings();
    add(plan(0, "2008-03-04 10:00", "2008-03-04 11:00", 0, QString(), QStringLiteral("Visible\r\n")));
    start();
    ASSERT_TRUE(form->toolAction(QStringLiteral("CalendarAction"))->isEnabled());
    TAlarmsForm *organizer = form->alarmsForm();
    EXPECT_FALSE(organizer->isVisible());
    form->toolAction(QStringLiteral("CalendarAction"))->trigger();
    EXPECT_TRUE(organizer->isVisible());
    EXPECT_EQ(organizer->parentWidget(), nullptr);
    EXPECT_EQ(organizer->MonthCalendar->selectedDate(), QDate(2008, 3, 4));
    ASSERT_EQ(organizer->DBPlanner->items().size(), 1);
    EXPECT_EQ(organizer->DBPlanner->items()[0].text, QStringLiteral("Visible"));

    // A plan made in the organizer joins the alarm list through the store hook.
    const int before = form->alarmList().size();
    organizer->DBPlannerItemInsert(26, 27);
    EXPECT_EQ(form->alarmList().size(), before + 1);
    organizer->DBPlanner->cancelEditing();
    // The combo box acts on the selected item, so the new plan is looked up by its ID and selected
    // first.
    organizer->DBPlanner->selectItem(organizer->DBPlanner->indexOf(form->alarmList().at(before).PlanID, 0));
    organizer->TimeBeforeComboBox->setCurrentIndex(4);
    EXPECT_EQ(form->alarmList().at(before).ReminderIndex, 4);
    // Deleting it forgets it.
    organizer->DBPlannerItemDelete(organizer->DBPlanner->selectedIndex());
    EXPECT_EQ(form->alarmList().size(), before);
}

TEST_F(OrganizerInProgram, ADismissedReminderStaysDismissedAfterRestartsAndEdits)
{
    settings();
    // Tuesday 4 March 2008, 09:00: a monthly plan at 09:10, fifteen minutes before.
    const qint64 id = add(plan(0, "2008-03-04 09:10", "2008-03-04 09:30", 4, QStringLiteral("RRULE:FREQ=MONTHLY"),
                               QStringLiteral("Standup\r\n")));
    start();
    ASSERT_EQ(notices(), 1);
    QTest::mouseClick(form->announcer()->windows().first()->OKButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices() == 0; }, 2000));
    ticksAt("2008-03-04 09:01");
    EXPECT_EQ(notices(), 0);

    // The database closed and opened again, as the database manager does.
    form->session().CloseDatabase();
    form->session().OpenDatabase(database);
    ASSERT_TRUE(form->session().DatabaseOpen());
    ticksAt("2008-03-04 09:02");
    EXPECT_EQ(notices(), 0);

    // The recurrence changed in the organizer, monthly to weekly.
    form->toolAction(QStringLiteral("CalendarAction"))->trigger();
    TAlarmsForm *organizer = form->alarmsForm();
    organizer->refreshView();
    const int index = organizer->DBPlanner->indexOf(id, 0);
    ASSERT_GE(index, 0);
    organizer->DBPlanner->selectItem(index);
    ASSERT_TRUE(organizer->WeeklyRecurrencyRadioButton->isEnabled());
    organizer->WeeklyRecurrencyRadioButton->click();
    // Read from the file, which proves that the edit was stored and not merely shown.
    ASSERT_EQ(rows().first().recurrency, QStringLiteral("RRULE:FREQ=WEEKLY"));
    ticksAt("2008-03-04 09:03");
    EXPECT_EQ(notices(), 0);

    // The program ended and started again.
    form->close();
    // The old window is destroyed before start() builds another, so nothing kept in its memory can
    // hide a lost dismissal.
    form.reset();
    clock.set(at("2008-03-04 09:05"));
    start();
    ticksAt("2008-03-04 09:06");
    EXPECT_EQ(notices(), 0);

    // A week later the new rule's next occurrence is announced, once.
    ticksAt("2008-03-11 09:00");
    ASSERT_EQ(notices(), 1);
    EXPECT_EQ(form->announcer()->windows().first()->DateLabel->text(),
              QLocale().toString(QDate(2008, 3, 11), QLocale::ShortFormat));
    ticksAt("2008-03-11 09:01");
    // The notice was not closed, so the count stays at one; a second announcement would make it
    // two.
    EXPECT_EQ(notices(), 1);
}

TEST_F(OrganizerInProgram, ClosingWritesWatermarksOfPlansWithAReminder)
{
    settings();
    const qint64 reminded = add(plan(0, "2008-03-05 10:00", "2008-03-05 11:00", 4));
    const qint64 silent = add(plan(0, "2008-03-05 12:00", "2008-03-05 13:00", 0));
    start();
    // The odd seconds show that the watermark is taken from the clock at closing, to the second.
    clock.set(at("2008-03-04 18:45:30"));
    form->close();
    // close() ends the session but leaves the form object alive, so its state can still be
    // examined here and below.
    EXPECT_FALSE(form->session().DatabaseOpen());
    for (const PlanRow &r : rows()) {
        if (r.id == reminded) {
            EXPECT_EQ(r.subject, QStringLiteral("2008-03-04-18-45-30"));
        } else {
            EXPECT_EQ(r.id, silent);
            EXPECT_EQ(r.subject, QString());
        }
    }
    EXPECT_TRUE(form->alarmsForm()->DBPlanner->items().isEmpty());
    EXPECT_TRUE(form->alarmsForm()->DBPlanner->isReadOnly());
}

} // namespace
