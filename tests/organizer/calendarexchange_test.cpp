// Calendar files in and out of the Plans table: a round trip that compares every column, a
// reader of another program, and the calendar window's import that a failing write leaves
// without a trace.
#include "appfixture.h"
#include "organizerfixture.h"

#include "app/language.h"
#include "app/ui/mainform.h"
#include "core/inifile.h"
#include "organizer/alarms.h"
#include "organizer/calendarexchange.h"
#include "organizer/ui/alarmsform.h"
#include "organizer/ui/dayview.h"
#include "visibletexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimeZone>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

// The first fixture calls exportCalendar() and importCalendar() directly: plans go from one
// database through an .ics file into another, and rows, counts and error texts are compared. The
// second works through the calendar window: it answers the file dialogs beforehand, clicks the
// buttons, then compares the message, the stored rows, the day view and the alarm list. Both start
// from known content made in SetUp(), on which the expected counts rest. The day of import is
// fixed, so no result depends on the day the tests run.
const QDate ImportDay(2026, 6, 15);

// A plan made as the organizer makes one: a new row, the appointment, the reminder choice.
qint64 makePlan(engine::Table &plans, const char *start, const char *end, const QString &text,
                Recurrence rule = Recurrence::None, int reminder = 0)
{
    // The row must exist before the two writers below can fill it: both find it by this id.
    const qint64 id = insertPlan(plans, ole(start), ole(end), QString());
    writeAppointment(plans, id, Appointment{ole(start), ole(end), text, ruleText(rule)});
    // Index 0 means no reminder and is skipped. It is not a lead of zero: a reminder at the start
    // itself is index 1.
    if (reminder)
        writeReminder(plans, id, reminder);
    return id;
}

// A file that cannot be opened reads as empty. The callers therefore assert first that the export
// succeeded.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opened without text mode, so line ends reach the file unchanged. A failed ASSERT leaves this
// helper alone, not the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Holds six plans chosen for their edge cases, in an order that the expected lists below repeat,
// and a second database for the way back in.
class CalendarExchange : public PlansDatabase {
protected:
    void SetUp() override
    {
        PlansDatabase::SetUp();
        makePlan(dm.PlansTable, "2026-03-10 10:00", "2026-03-10 10:30", QStringLiteral("Single"));
        // Two lines of text travel as SUMMARY and DESCRIPTION and must be joined again. Reminder
        // index 4 is 15 minutes, 900 seconds in the file.
        makePlan(dm.PlansTable, "2026-01-31 08:15", "2026-01-31 09:00", QStringLiteral("Rent\nto the landlord"),
                 Recurrence::Monthly, 4);
        // Midnight to midnight makes a whole-day event, and 29 February exists in leap years
        // alone. Index 19 is one day before.
        makePlan(dm.PlansTable, "2024-02-29 00:00", "2024-03-01 00:00", QStringLiteral("Leap day"), Recurrence::Yearly, 19);
        // No text at all, an end on the next day, and index 1: a reminder with a lead of zero,
        // which must not turn into no reminder.
        makePlan(dm.PlansTable, "2026-07-01 23:30", "2026-07-02 01:00", QString(), Recurrence::Daily, 1);
        // The characters iCalendar escapes, one outside ASCII, and a line break at the very end
        // that must not be trimmed. Index 24 is two weeks.
        makePlan(dm.PlansTable, "2026-11-01 09:30", "2026-11-01 10:30", QString::fromUtf8("Wöchentlich; \\ \"quoted\", too\n"),
                 Recurrence::Weekly, 24);
        // The empty first line must survive too, though it leaves nothing to put into the summary.
        makePlan(dm.PlansTable, "2026-03-10 00:00", "2026-03-13 00:00", QStringLiteral("\nthree whole days"));
    }
    // A second database, connected on other.
    void openOther()
    {
        otherPath = home.filePath(QStringLiteral("other.mdb"));
        // A temporary module makes the file and is gone at the end of the statement, before the
        // member connects to it.
        TDM().CreateDatabase(otherPath);
        other.Connection.setConnectionString(connectionStringFor(otherPath));
        other.Connection.open();
        other.PlansTable.open();
    }
    QString file(const char *name) const { return home.filePath(QLatin1String(name)); }

    QString otherPath;
    // Stays closed until openOther() is called; tests with one database never touch it.
    TDM other;
};

// Ours -> file -> ours: every column the exchange carries comes back the same. (ID and Key are
// the new rows' own; Subject is the alarm monitor's watermark, which stays with its file.)
TEST_F(CalendarExchange, ARoundTripKeepsEveryColumn)
{
    const CalendarExport exported = exportCalendar(dm.Connection, file("plans.ics"));
    ASSERT_TRUE(exported.ok()) << exported.error.toStdString();
    // One for each makePlan() call in SetUp().
    EXPECT_EQ(exported.plans, 6);
    openOther();
    const CalendarImport imported = importCalendar(other.PlansTable, file("plans.ics"), ImportDay);
    ASSERT_TRUE(imported.ok()) << imported.error.toStdString();
    EXPECT_EQ(imported.plans, 6);
    // From a foreign file, a monthly rule starting on the 31st or a yearly one from 29 February
    // would be expanded into single plans. Out of our own export both must come back as one
    // repeating row.
    EXPECT_EQ(imported.expandedEvents, 0);
    EXPECT_TRUE(imported.notices.isEmpty()) << imported.notices.join(QLatin1Char('|')).toStdString();
    // With nothing expanded and no notices the summary is this single line; the window test below
    // shows the longer form.
    EXPECT_EQ(imported.summary(), QStringLiteral("6 plans imported"));

    const QVector<PlanRow> ours = readAllPlans(dm.Connection), back = readAllPlans(other.Connection);
    // Fatal, because the loop indexes back by the size of ours. Rows are paired by position, so a
    // changed order fails as well.
    ASSERT_EQ(back.size(), ours.size());
    for (int i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(ours[i].notes.toStdString());
        EXPECT_EQ(back[i].startTime, ours[i].startTime);
        EXPECT_EQ(back[i].endTime, ours[i].endTime);
        EXPECT_EQ(back[i].notes, ours[i].notes);
        EXPECT_EQ(back[i].color, ours[i].color);
        EXPECT_EQ(back[i].recurrency, ours[i].recurrency);
        EXPECT_EQ(back[i].minTime, ours[i].minTime);
        EXPECT_EQ(back[i].maxTime, ours[i].maxTime);
        EXPECT_TRUE(back[i].subject.isEmpty());
        EXPECT_NE(back[i].key, ours[i].key);
    }
    // The same plans exported again give the same events.
    ASSERT_TRUE(exportCalendar(other.Connection, file("again.ics")).ok());
    // UID belongs to the plan and DTSTAMP to the moment of writing, so both may differ between the
    // exports. Splitting at the line feed leaves the carriage return on each line, so line ends
    // are compared too.
    auto events = [](const QByteArray &text) {
        QByteArrayList lines = text.split('\n');
        lines.removeIf([](const QByteArray &l) { return l.startsWith("UID:") || l.startsWith("DTSTAMP:"); });
        return lines;
    };
    EXPECT_EQ(events(fileBytes(file("again.ics"))), events(fileBytes(file("plans.ics"))));
}

// Only plans with an occurrence in the range are written; a repeating plan whole.
TEST_F(CalendarExchange, ARangeExportsThePlansThatOccurInIt)
{
    // An empty date leaves that side of the range open, and both given days count. From 2 to 8
    // November 2026 the weekly plan, begun on Sunday the 1st, is found through its occurrence on
    // the 8th, the last day.
    const struct {
        QDate from, to;
        int plans;
    } cases[] = {
        {QDate(2026, 3, 10), QDate(2026, 3, 10), 2}, // the single one and the three days
        {QDate(2026, 3, 11), QDate(2026, 3, 12), 1}, // the three days alone
        {QDate(2026, 11, 2), QDate(2026, 11, 8), 2}, // the daily and the weekly one
        {QDate(2030, 1, 1), {}, 4},                  // the four repeating ones
        {{}, QDate(2024, 2, 29), 1},                 // the leap day
        {QDate(2020, 1, 1), QDate(2020, 12, 31), 0},
    };
    // Each pass writes to the same file name, so the count of events also shows that an export
    // replaces the old content instead of adding to it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + c.to.toString(Qt::ISODate).toStdString());
        const CalendarExport exported = exportCalendar(dm.Connection, file("range.ics"), c.from, c.to);
        ASSERT_TRUE(exported.ok()) << exported.error.toStdString();
        EXPECT_EQ(exported.plans, c.plans);
        EXPECT_EQ(fileBytes(file("range.ics")).count("BEGIN:VEVENT"), c.plans);
    }
}

TEST_F(CalendarExchange, BadFilesImportNothing)
{
    writeBytes(file("note.ics"), "just a note\n");
    writeBytes(file("empty.ics"), "");
    // A folder with a calendar's name: the path exists but cannot be read as a file.
    QDir().mkpath(file("folder.ics"));
    // The first two can be read but hold no calendar; the other two cannot be read, and there the
    // message must name the file.
    const struct {
        const char *name;
        const char *error;
    } cases[] = {{"note.ics", "no iCalendar data"}, {"empty.ics", "no iCalendar data"}, {"missing.ics", "missing.ics"},
                 {"folder.ics", "folder.ics"}};
    // The six plans of SetUp() are in the table, so the count would show rows removed as well as
    // rows added.
    const int before = rowCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarImport imported = importCalendar(dm.PlansTable, file(c.name), ImportDay);
        EXPECT_FALSE(imported.ok());
        EXPECT_TRUE(imported.error.contains(QLatin1String(c.error))) << imported.error.toStdString();
        EXPECT_EQ(imported.plans, 0);
        EXPECT_EQ(rowCount(), before);
    }
}

// Another program's reader (Python's icalendar) sees in our file what we meant.
TEST_F(CalendarExchange, PythonsReaderReadsOurExport)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // execute() gives a nonzero result when the module is missing and a negative one when the
    // interpreter cannot be started, so both cases skip the test.
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import icalendar")}) != 0)
        GTEST_SKIP() << "Python's icalendar module is not installed";
    ASSERT_TRUE(exportCalendar(dm.Connection, file("plans.ics")).ok());
    // Prints one line per event: start, end, rule, lead in seconds and text. Whole days print as a
    // bare date, other times in local time. A trigger before the start is negative, so it is
    // negated: -PT15M gives 900. repr() keeps a text with line breaks on one line.
    const QString script = QStringLiteral(
        "import sys, icalendar, datetime\n"
        "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
        "for e in cal.walk('VEVENT'):\n"
        "    s, n = e.decoded('DTSTART'), e.decoded('DTEND')\n"
        "    def local(t):\n"
        "        return t.isoformat() if not isinstance(t, datetime.datetime) else t.astimezone().strftime('%Y-%m-%dT%H:%M')\n"
        "    rule = e.get('RRULE')\n"
        "    alarms = [a.decoded('TRIGGER') for a in e.walk('VALARM')]\n"
        "    text = str(e.get('SUMMARY', ''))\n"
        "    if 'DESCRIPTION' in e: text = (text + '\\n' if 'SUMMARY' in e else '') + str(e['DESCRIPTION'])\n"
        "    print(local(s), local(n), rule.to_ical().decode() if rule else '-',\n"
        "          int(-alarms[0].total_seconds()) if alarms else '-', repr(text), sep='|')\n");
    QProcess p;
    // With -c the first argument after the script is sys.argv[1], the path the script opens.
    p.start(python, {QStringLiteral("-c"), script, file("plans.ics")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // In the order of SetUp(), a dash standing for no rule or no alarm. Two weeks are 14 * 86400 =
    // 1209600 seconds.
    const QStringList wanted{
        QStringLiteral("2026-03-10T10:00|2026-03-10T10:30|-|-|'Single'"),
        QStringLiteral("2026-01-31T08:15|2026-01-31T09:00|FREQ=MONTHLY|900|'Rent\\nto the landlord'"),
        QStringLiteral("2024-02-29|2024-03-01|FREQ=YEARLY|86400|'Leap day'"),
        QStringLiteral("2026-07-01T23:30|2026-07-02T01:00|FREQ=DAILY|0|''"),
        QString::fromUtf8("2026-11-01T09:30|2026-11-01T10:30|FREQ=WEEKLY|1209600|'Wöchentlich; \\\\ \"quoted\", too\\n'"),
        QStringLiteral("2026-03-10|2026-03-13|-|-|'\\nthree whole days'"),
    };
    EXPECT_EQ(lines, wanted) << fileBytes(file("plans.ics")).toStdString();
}

// The calendar window: its buttons import and export through the file choosers, sum up what
// was done, and a write that fails leaves the file, the view and the alarm list as they were.
class CalendarWindowExchange : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        database = createActiveDatabase(QStringLiteral("cal.mdb"));
        showForm();
        calendar = form->alarmsForm();
        // A fatal failure in SetUp() keeps the test body from running, so no test meets a null
        // calendar.
        ASSERT_NE(calendar, nullptr);
        calendar->show();
        // Puts the view on the day of the file's events, so that imported plans can show up in it.
        calendar->MonthCalendar->setSelectedDate(QDate(2026, 3, 10));
        calendar->MonthCalendarClick();
        icsPath = home.filePath(QStringLiteral("in.ics"));
        QFile f(icsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The dentist becomes one plan with a reminder an hour before. The course has a COUNT, so
        // it is expanded into plans on 10 and 11 March. The to-do is skipped. That makes three
        // rows.
        f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
                "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260310T090000\r\nDTEND:20260310T100000\r\nSUMMARY:Dentist\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20260310T120000\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:Course\r\nEND:VEVENT\r\n"
                "BEGIN:VTODO\r\nUID:c\r\nSUMMARY:Shop\r\nEND:VTODO\r\n"
                "END:VCALENDAR\r\n");
    }
    // Each imported plan is one new row: the second one fails (a full disk), or the COMMIT
    // does (a deferred constraint), as failUpdatesOf does for changed rows.
    void failInserts(FailAt at)
    {
        // The table starts empty, so the first row goes in and the second aborts. A row left
        // behind would show that the import was not undone as a whole.
        if (at == FailAt::Row) {
            sqlOnProgram("CREATE TRIGGER fail BEFORE INSERT ON Plans WHEN (SELECT count(*) FROM Plans) >= 1 "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
            return;
        }
        // SQLite leaves foreign keys unchecked unless a connection asks for it, so this must run
        // on the program's own connection.
        sqlOnProgram("PRAGMA foreign_keys = ON");
        sqlOnProgram("CREATE TABLE GuardParent (ID INTEGER PRIMARY KEY)");
        sqlOnProgram("CREATE TABLE Guard (X INTEGER REFERENCES GuardParent(ID) DEFERRABLE INITIALLY DEFERRED)");
        // Each new plan adds a reference to a parent that does not exist. Being deferred, it lets
        // every insert through and is checked at COMMIT, which then fails.
        sqlOnProgram("CREATE TRIGGER fail AFTER INSERT ON Plans BEGIN INSERT INTO Guard VALUES (1); END");
    }
    // Counts in the database file by its path, not through the program's open table.
    int storedPlans() const { return storedValue(database, QStringLiteral("SELECT count(*) FROM Plans")).toInt(); }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const DayItem &item : calendar->DBPlanner->items())
            texts << item.text;
        return texts;
    }

    QString database, icsPath;
    TAlarmsForm *calendar = nullptr;
};

TEST_F(CalendarWindowExchange, ImportAndExportThroughTheButtons)
{
    EXPECT_TRUE(calendar->ImportButton->isEnabled());
    // The answer has to be ready before the click, since the dialog is asked for and answered
    // inside it.
    prompts.chooseFile(icsPath);
    calendar->ImportButton->click();
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    EXPECT_EQ(prompts.fileDialogs.front().value(0), QStringLiteral("Import"));
    EXPECT_EQ(prompts.fileDialogs.front().value(2), QStringLiteral("iCalendar files (*.ics)"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.front().text,
              QStringLiteral("3 plans imported\n1 repeating events expanded into 2 plans\n1 to-do skipped"));
    EXPECT_EQ(storedPlans(), 3);
    // The second day of the course, 11 March, is stored but not on the day shown.
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Dentist"), QStringLiteral("Course")}));
    EXPECT_EQ(form->alarmList().size(), 3);
    // Index 6 is one hour, the dentist's -PT1H.
    bool reminded = false;
    for (const AlarmEntry &e : form->alarmList().entries())
        reminded = reminded || e.ReminderIndex == 6;
    EXPECT_TRUE(reminded) << "the alarm list follows the imported rows";

    const QString out = home.filePath(QStringLiteral("out.ics"));
    prompts.chooseFile(out);
    prompts.messages.clear();
    // Taken just before the click, so the byte comparison covers the export alone.
    const QByteArray before = readFile(database);
    calendar->ExportButton->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.front().text, QStringLiteral("3 plans exported"));
    EXPECT_EQ(readFile(out).count("BEGIN:VEVENT"), 3);
    EXPECT_EQ(readFile(database), before) << "exporting only reads";
}

TEST_F(CalendarWindowExchange, AFailedImportLeavesFileViewAndAlarmsAsTheyWere)
{
    for (const FailAt at : {FailAt::Row, FailAt::Commit}) {
        SCOPED_TRACE(at == FailAt::Row ? "row" : "commit");
        failInserts(at);
        // View and alarm list are noted before each attempt, to be compared once it has failed.
        const QStringList shown = shownTexts();
        const int alarms = form->alarmList().size();
        prompts.messages.clear();
        prompts.chooseFile(icsPath);

        calendar->ImportButton->click();

        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages.front().icon, MessageIcon::Error);
        EXPECT_TRUE(prompts.messages.front().text.contains(failureText(at))) << prompts.messages.front().text.toStdString();
        EXPECT_EQ(storedPlans(), 0);
        EXPECT_EQ(shownTexts(), shown);
        // The alarm list hears of a plan as its row is stored, so rows that are rolled back must
        // be gone from it again.
        EXPECT_EQ(form->alarmList().size(), alarms);
        EXPECT_FALSE(dm.PlansTable.isEditing());
        // Must come before the next pass and the last import, which would otherwise still meet
        // this trigger.
        stopFailing(at);
    }
    prompts.chooseFile(icsPath);
    calendar->ImportButton->click();
    EXPECT_EQ(storedPlans(), 3) << "the same import goes through once writing works";
}

TEST_F(CalendarWindowExchange, TheButtonsSitUnderTheLeftPanelInTabOrder)
{
    // At the window's first size both show in full, under the text box.
    calendar->resize(553, 491);
    // Lets the layout settle, as positions and widths are read next.
    QApplication::processEvents();
    for (QPushButton *b : {calendar->ImportButton, calendar->ExportButton}) {
        EXPECT_TRUE(b->isVisible());
        EXPECT_GE(b->width(), b->sizeHint().width());
        // Both positions are mapped into the window, since widgets with different parents have no
        // common origin.
        EXPECT_GT(b->mapTo(calendar, QPoint()).y(), calendar->AlarmMemo->mapTo(calendar, QPoint()).y());
    }
    EXPECT_EQ(calendar->ImportButton->nextInFocusChain(), calendar->ExportButton);
    // The shipped languages translate them.
    const QStringList needed = visibleTexts({QStringLiteral("AlarmsForm")});
    // Makes sure the loop below really covers the two buttons; an entry absent from the list would
    // go unchecked.
    EXPECT_TRUE(needed.contains(QStringLiteral("AlarmsForm/ImportButton")));
    EXPECT_TRUE(needed.contains(QStringLiteral("AlarmsForm/ExportButton")));
    const QString shipped = QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/");
    for (const char *name : {"German", "Russian"}) {
        SCOPED_TRACE(name);
        const IniFile file(shipped + QString::fromLatin1(name) + QStringLiteral(".lng"));
        for (const QString &entry : needed)
            EXPECT_FALSE(language::value(file, entry.section(QLatin1Char('/'), 0, 0), entry.section(QLatin1Char('/'), 1)).isEmpty())
                << entry.toStdString();
        // Message texts live under Strings rather than under the form, so they are named one by
        // one.
        for (const char *key : {"CalendarFilesString", "ImportingString", "PlansImportedString", "PlansExpandedString",
                                "PlansExportedString"})
            EXPECT_FALSE(file.readString(QStringLiteral("Strings"), QLatin1String(key)).isEmpty()) << key;
    }
}

} // namespace
