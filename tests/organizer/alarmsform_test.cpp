// The organizer window's handlers and its day view, on a real database, with the scripted
// prompts seam recording every message.
#include "organizerfixture.h"
#include "calendarcheck.h"

#include "core/builtinlists.h"
#include "organizer/alarms.h"
#include "organizer/ui/alarmsform.h"
#include "organizer/ui/dayview.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace kp;
using namespace kp::organizer;
using namespace kp::test;

namespace {

// Fixture joining the database, the alarm list and the window. Tests add rows or call the form's
// handlers, then check three places: the stored row, what the day view and controls show, and the
// alarm list, which follows posted plans through the hook set in SetUp.
class AlarmsFormTest : public PlansDatabase {
protected:
    void SetUp() override
    {
        PlansDatabase::SetUp();
        // Stands in for the reminder side of the program: a plan posted through the data module is
        // read back from the table and handed to the alarm list, so tests can see what a store
        // passes on.
        dm.planPosted.add([this](engine::Table &t) { alarms.planStored(readPlanRow(t)); });
        form = std::make_unique<TAlarmsForm>(dm);
        form->resize(553, 491);
        showDay("2008-03-05"); // a Wednesday
    }
    // The form was built on dm, so it has to go before the base class takes the database down.
    // Left to the member's destructor it would outlive that teardown.
    void TearDown() override
    {
        form.reset();
        PlansDatabase::TearDown();
    }
    // The handler is called by hand because setting the date from code is not a mouse click. It
    // also matters when the date is unchanged: tests add a row and show the same day again to get
    // it into the view.
    void showDay(const char *date)
    {
        form->MonthCalendar->setSelectedDate(day(date));
        form->MonthCalendarClick();
    }
    DayView *view() const { return form->DBPlanner; }
    // The index counts within the day now shown, so call showDay after adding the row. It goes
    // stale once the view reloads.
    int indexOfPlan(qint64 id) const { return view()->indexOf(id, 0); }
    // Checks a sample of the controls. It is not the negation of controlsDisabled, which samples
    // the daily button instead of the yearly one: with the controls half enabled, both return
    // false.
    bool controlsEnabled() const
    {
        return form->TimeBeforeComboBox->isEnabled() && form->NoRecurrencyRadioButton->isEnabled()
            && form->YearlyRecurrencyRadioButton->isEnabled() && form->AlarmMemo->isEnabled();
    }
    bool controlsDisabled() const
    {
        return !form->TimeBeforeComboBox->isEnabled() && !form->NoRecurrencyRadioButton->isEnabled()
            && !form->DailyRecurrencyRadioButton->isEnabled() && !form->AlarmMemo->isEnabled();
    }

    AlarmList alarms;
    std::unique_ptr<TAlarmsForm> form;
};

// Whatever the week's first day (a locale changed, the system's or the calendar's own), the
// calendar highlights the day the day view shows.
TEST_F(AlarmsFormTest, TheHighlightedDayIsTheDayShown)
{
    form->show();
    // A midweek day, the first and the last of a month, and a leap day, so the highlight is tried
    // at the edges of the month grid as well as inside it.
    for (const char *date : {"2008-03-05", "2008-03-01", "2008-03-31", "2008-02-29"}) {
        showDay(date);
        // These locales start the week on different days: Sunday for en_US, Monday for de_DE,
        // Saturday for ar_EG. Ending on en_US again also covers the change back.
        for (const char *locale : {"en_US", "de_DE", "ar_EG", "C", "en_US"}) {
            SCOPED_TRACE(std::string(date) + " " + locale);
            form->MonthCalendar->setLocale(QLocale(QString::fromLatin1(locale)));
            EXPECT_EQ(form->MonthCalendar->firstDayOfWeek(), QLocale(QString::fromLatin1(locale)).firstDayOfWeek());
            EXPECT_EQ(form->MonthCalendar->selectedDate(), day(date));
            EXPECT_EQ(view()->date(), day(date));
            EXPECT_EQ(highlightedDay(form->MonthCalendar), day(date).day());
        }
    }
}

TEST_F(AlarmsFormTest, TheWindowStartsWithItsControlsAsDesigned)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Calendar"));
    EXPECT_EQ(form->objectName(), QStringLiteral("AlarmsForm"));
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->parentWidget(), nullptr) << "its own task-bar entry";
    // Index 0 means no reminder and 1 to 24 are lead times. The index itself is what gets stored
    // in a plan's color, so the number and order of the entries matter to saved data.
    EXPECT_EQ(form->TimeBeforeComboBox->count(), 25);
    EXPECT_EQ(form->TimeBeforeComboBox->currentText(), QStringLiteral("No remind"));
    EXPECT_TRUE(form->NoRecurrencyRadioButton->isChecked());
    EXPECT_TRUE(form->AlarmMemo->isReadOnly());
    EXPECT_TRUE(controlsDisabled());
    EXPECT_EQ(view()->objectName(), QStringLiteral("DBPlanner"));

    // Without an installed clock a new form opens on the system's date; with one it opens on the
    // clock's date. The clock is declared before its installer, so it is uninstalled before it is
    // destroyed.
    TAlarmsForm fresh(dm);
    EXPECT_EQ(fresh.MonthCalendar->selectedDate(), QDate::currentDate());
    FixedClock clock(at("2008-07-14 10:00"));
    const ScopedInstall<Clock> installedClock(&clock);
    TAlarmsForm onClock(dm);
    EXPECT_EQ(onClock.MonthCalendar->selectedDate(), day("2008-07-14"));
}

TEST_F(AlarmsFormTest, InsertingMakesAPlanOfTheSelectedRowsAndEditsItsText)
{
    form->show();
    // Both rows are included, and a row is half an hour: the start is 20 * 30 = 600 minutes, or
    // 10:00, and the end is the end of row 21, 22 * 30 = 660 minutes, or 11:00.
    form->DBPlannerItemInsert(20, 21); // 10:00 to 11:00
    ASSERT_EQ(rowCount(), 1);
    const PlanRow r = organizer::readAllPlans(dm.Connection).first();
    EXPECT_EQ(r.startTime, ole("2008-03-05 10:00"));
    EXPECT_EQ(r.endTime, ole("2008-03-05 11:00"));
    EXPECT_EQ(r.color, 0);
    EXPECT_EQ(r.subject, QString());
    EXPECT_EQ(r.notes, QStringLiteral("\r\n")) << "one empty line";
    EXPECT_EQ(r.recurrency, QString());
    // For a plan that does not recur, the range is just its own start and end.
    EXPECT_EQ(r.minTime, r.startTime);
    EXPECT_EQ(r.maxTime, r.endTime);
    EXPECT_EQ(r.key.size(), 38);
    // The flag must be down again after the insert, since the control handlers ignore changes
    // while it is set.
    EXPECT_FALSE(form->UpdatingReminderControls);
    EXPECT_TRUE(controlsEnabled());
    EXPECT_TRUE(form->NoRecurrencyRadioButton->isChecked());
    EXPECT_EQ(form->TimeBeforeComboBox->currentIndex(), 0);
    ASSERT_EQ(alarms.size(), 1) << "the store hook ran";

    // The caret is in the new appointment's text.
    ASSERT_TRUE(view()->isEditing());
    QTest::keyClicks(view()->editor(), QStringLiteral("Dentist"));
    QTest::keyClick(view()->editor(), Qt::Key_Return);
    QTest::keyClicks(view()->editor(), QStringLiteral("bring the card"));
    // Ending the edit is what stores the text. The row and the alarm get CRLF after each line, the
    // last included, while the memo shows plain line feeds without the closing one.
    view()->finishEditing();
    EXPECT_EQ(row(r.id).notes, QStringLiteral("Dentist\r\nbring the card\r\n"));
    EXPECT_EQ(form->AlarmMemo->toPlainText(), QStringLiteral("Dentist\nbring the card"));
    EXPECT_EQ(alarms.at(0).Text, QStringLiteral("Dentist\r\nbring the card\r\n"));

    // Inserting always makes a new appointment, also over an existing one.
    form->DBPlannerItemInsert(20, 20);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(view()->items().size(), 2);
    EXPECT_EQ(view()->items()[0].columns, 2);
}

TEST_F(AlarmsFormTest, TheReminderChoiceIsStoredAtOnceAndShowsTheImage)
{
    const qint64 id = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 11:00", 0, QString(), QStringLiteral("Call\r\n"),
                                  QStringLiteral("2008-03-04-20-00-00")));
    showDay("2008-03-05");
    const PlanRow before = row(id);
    view()->selectItem(indexOfPlan(id));
    EXPECT_TRUE(controlsEnabled());
    EXPECT_EQ(form->AlarmMemo->toPlainText(), QStringLiteral("Call"));

    // Changing the index fires the handler, which writes the row with no separate save step. Only
    // the color may change; the times and the subject are compared with the copy read before.
    form->TimeBeforeComboBox->setCurrentIndex(4); // "15 minutes"
    PlanRow after = row(id);
    EXPECT_EQ(after.color, 4);
    EXPECT_EQ(after.minTime, before.minTime);
    EXPECT_EQ(after.maxTime, before.maxTime);
    EXPECT_EQ(after.subject, before.subject);
    // The store reloads the view, which could drop the selection. The later choices in this test
    // act on the selected plan, and its index is used to look into items(), so a lost selection
    // has to stop the test here.
    ASSERT_GE(view()->selectedIndex(), 0) << "selected again after the refresh";
    EXPECT_TRUE(view()->items()[view()->selectedIndex()].hasReminder());

    form->TimeBeforeComboBox->setCurrentIndex(18); // "18 hours"
    EXPECT_EQ(row(id).color, 18);
    // 18 hours * 3600 = 64800 seconds, tying the list index to the lead time computed from the
    // stored color.
    EXPECT_EQ(leadTimeSeconds(row(id).color), 64800);
    form->TimeBeforeComboBox->setCurrentIndex(24);
    EXPECT_EQ(row(id).color, 24);
    form->TimeBeforeComboBox->setCurrentIndex(0);
    EXPECT_EQ(row(id).color, 0);
    EXPECT_FALSE(view()->items()[view()->selectedIndex()].hasReminder());
}

TEST_F(AlarmsFormTest, ARecurrenceButtonStoresTheRuleAndTheRange)
{
    const qint64 id = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 10:30"));
    showDay("2008-03-05");
    view()->selectItem(indexOfPlan(id));
    form->DailyRecurrencyRadioButton->click();
    PlanRow r = row(id);
    EXPECT_EQ(r.recurrency, QStringLiteral("RRULE:FREQ=DAILY"));
    EXPECT_EQ(r.minTime, ole("2008-03-05 10:00"));
    // The range of a recurring plan ends a hundred years after its own end: 2008-03-05 10:30
    // becomes 2108-03-05 10:30. The start of the range stays at the first occurrence.
    EXPECT_EQ(r.maxTime, ole("2108-03-05 10:30"));
    EXPECT_TRUE(form->DailyRecurrencyRadioButton->isChecked());
    EXPECT_EQ(alarms.at(0).Kind, 2);

    showDay("2008-03-09");
    ASSERT_EQ(view()->items().size(), 1) << "a daily plan shows every day";
    view()->selectItem(0);
    EXPECT_TRUE(form->DailyRecurrencyRadioButton->isChecked());
    // The rule is changed from the occurrence on the 9th, but the plan still starts on the 5th. A
    // monthly repeat therefore falls on the 5th, and the reload takes the plan off the day being
    // shown, and the selection with it.
    form->MonthlyRecurrencyRadioButton->click();
    EXPECT_EQ(row(id).recurrency, QStringLiteral("RRULE:FREQ=MONTHLY"));
    EXPECT_TRUE(view()->items().isEmpty()) << "the 9th is no longer a day of it";
    EXPECT_TRUE(controlsDisabled());

    showDay("2008-03-05");
    view()->selectItem(0);
    // Dropping the rule must also pull the range back from 2108 to the plan's own end, or the row
    // would keep claiming a span it no longer has.
    form->NoRecurrencyRadioButton->click();
    r = row(id);
    EXPECT_EQ(r.recurrency, QString());
    EXPECT_EQ(r.maxTime, ole("2008-03-05 10:30"));
}

TEST_F(AlarmsFormTest, SelectingSetsTheControlsWithoutStoringAnything)
{
    const qint64 weekly = addRow(plan(0, "2008-03-05 09:00", "2008-03-05 10:00", 6, QStringLiteral("RRULE:FREQ=WEEKLY"),
                                      QStringLiteral("Team\r\n")));
    const qint64 odd = addRow(plan(0, "2008-03-05 12:00", "2008-03-05 13:00", 2,
                                   QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=WE"), QStringLiteral("Odd\r\n")));
    showDay("2008-03-05");
    // Filling the controls from the plan changes their values, which would fire the same handlers
    // a user's choice does. The stored rows are compared further down to show that nothing was
    // written back.
    view()->selectItem(indexOfPlan(weekly));
    EXPECT_EQ(form->TimeBeforeComboBox->currentIndex(), 6);
    EXPECT_TRUE(form->WeeklyRecurrencyRadioButton->isChecked());
    EXPECT_EQ(form->AlarmMemo->toPlainText(), QStringLiteral("Team"));

    // A rule with more than the frequency leaves the buttons as they were (the handler alone:
    // moving the view's selection would first leave the weekly plan, resetting them).
    form->DBPlannerItemSelect(indexOfPlan(odd));
    EXPECT_EQ(form->TimeBeforeComboBox->currentIndex(), 2);
    EXPECT_TRUE(form->WeeklyRecurrencyRadioButton->isChecked());
    EXPECT_EQ(row(odd).color, 2);
    EXPECT_EQ(row(odd).recurrency, QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=WE"));
    EXPECT_EQ(row(weekly).color, 6);
    EXPECT_FALSE(form->UpdatingReminderControls);

    // Leaving the appointment resets and disables the controls.
    view()->selectItem(-1);
    EXPECT_TRUE(controlsDisabled());
    EXPECT_EQ(form->TimeBeforeComboBox->currentIndex(), 0);
    EXPECT_TRUE(form->NoRecurrencyRadioButton->isChecked());
    EXPECT_TRUE(form->AlarmMemo->toPlainText().isEmpty());
}

TEST_F(AlarmsFormTest, WithNothingSelectedTheHandlersDoNothing)
{
    const qint64 id = addRow(plan(0, "2008-03-05 09:00", "2008-03-05 10:00"));
    showDay("2008-03-05");
    // The handlers are reached both through the signal of a changed index and by direct calls.
    // With no plan selected, neither way may touch the row, although it is on the day shown.
    form->TimeBeforeComboBox->setCurrentIndex(5);
    form->DailyRecurrencyRadioButtonClick();
    form->TimeBeforeComboBoxChange();
    EXPECT_EQ(row(id).color, 0);
    EXPECT_EQ(row(id).recurrency, QString());

    // While the controls are being set, their handlers keep quiet too.
    view()->selectItem(0);
    form->UpdatingReminderControls = true;
    form->TimeBeforeComboBox->setCurrentIndex(3);
    form->YearlyRecurrencyRadioButtonClick();
    form->UpdatingReminderControls = false;
    EXPECT_EQ(row(id).color, 0);
    EXPECT_EQ(row(id).recurrency, QString());
}

TEST_F(AlarmsFormTest, DeletingRemovesTheRowAndDisablesTheControls)
{
    const qint64 id = addRow(plan(0, "2008-03-05 09:00", "2008-03-05 10:00", 4));
    addRow(plan(0, "2008-03-05 11:00", "2008-03-05 12:00"));
    showDay("2008-03-05");
    qint64 deleted = -1;
    // The lambda holds a reference to a local variable, while the form lives on until TearDown, so
    // nothing may delete a plan after the test body ends.
    QObject::connect(form.get(), &TAlarmsForm::planDeleted, [&](qint64 planId) { deleted = planId; });
    view()->selectItem(indexOfPlan(id));
    form->DBPlannerItemDelete(indexOfPlan(id));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(deleted, id);
    EXPECT_EQ(view()->items().size(), 1);
    EXPECT_TRUE(controlsDisabled());
}

TEST_F(AlarmsFormTest, LeavingTheWindowStoresAPendingEdit)
{
    const qint64 id = addRow(plan(0, "2008-03-05 09:00", "2008-03-05 10:00"));
    showDay("2008-03-05");
    // The table must stand on the row before edit() opens it. The new color is then left unposted,
    // and FormDeactivate has to post it.
    ASSERT_TRUE(dm.PlansTable.locate(id));
    dm.PlansTable.edit();
    dm.PlansTable.setInteger(QStringLiteral("Color"), 7);
    form->FormDeactivate();
    EXPECT_FALSE(dm.PlansTable.isEditing());
    EXPECT_EQ(row(id).color, 7);

    // A text being edited in place is stored too.
    view()->editItem(0);
    view()->editor()->setPlainText(QStringLiteral("Changed"));
    form->FormDeactivate();
    EXPECT_EQ(row(id).notes, QStringLiteral("Changed\r\n"));
}

TEST_F(AlarmsFormTest, AnErrorInAHandlerIsShownThroughThePrompts)
{
    addRow(plan(0, "2008-03-05 09:00", "2008-03-05 10:00"));
    showDay("2008-03-05");
    view()->selectItem(0);
    // The table disappears behind the window's back (a file changed elsewhere).
    dm.Connection.execute(QStringLiteral("drop table Plans"));
    form->DailyRecurrencyRadioButton->click();
    // One failed click gives exactly one message, not a second one for the reload. The text is
    // only checked for not being empty, since its wording comes from the database error.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(prompts.messages[0].text.isEmpty());
    EXPECT_TRUE(view()->items().isEmpty());
    EXPECT_TRUE(controlsDisabled());
}

TEST_F(AlarmsFormTest, WithoutAnOpenDatabaseNothingCanBeInserted)
{
    // The form is told first, while the connection is still open, and the connection closes after
    // that. Afterwards an insert or a calendar click is ignored quietly: no message, and the view
    // stays empty and read-only.
    form->databaseClosing();
    dm.Connection.close();
    form->DBPlannerItemInsert(10, 11);
    form->MonthCalendarClick();
    EXPECT_TRUE(view()->items().isEmpty());
    EXPECT_TRUE(view()->isReadOnly());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(AlarmsFormTest, TheDayShowsEveryPlanWithAnOccurrenceOnIt)
{
    // Days missing from a month move back to its last day. Rent starts on 31 January, falls on 29
    // February, and goes on from there to 29 March. Leap falls on 28 February in 2009, a year
    // without the 29th.
    addRow(plan(0, "2008-01-31 08:00", "2008-01-31 08:30", 0, QStringLiteral("RRULE:FREQ=MONTHLY"), QStringLiteral("Rent\r\n")));
    addRow(plan(0, "2008-02-29 12:00", "2008-02-29 13:00", 0, QStringLiteral("RRULE:FREQ=YEARLY"), QStringLiteral("Leap\r\n")));
    addRow(plan(0, "2008-02-29 15:00", "2008-02-29 16:00", 0, QString(), QStringLiteral("Once\r\n")));
    showDay("2008-02-29");
    ASSERT_EQ(view()->items().size(), 3);
    showDay("2008-03-29");
    ASSERT_EQ(view()->items().size(), 1);
    EXPECT_EQ(view()->items()[0].text, QStringLiteral("Rent"));
    showDay("2009-02-28");
    ASSERT_EQ(view()->items().size(), 2);
    // Items are in order of start time, so Rent at 08:00 has index 0 and Leap at 12:00 index 1.
    EXPECT_EQ(view()->items()[1].text, QStringLiteral("Leap"));
}

TEST_F(AlarmsFormTest, TheRussianListReplacesTheItemsAndKeepsTheChoice)
{
    const qint64 id = addRow(plan(0, "2008-03-05 09:00", "2008-03-05 10:00", 4));
    showDay("2008-03-05");
    view()->selectItem(0);
    // Refilling a combo box can move its current index and fire the change handler. With a plan
    // selected, that would overwrite its color, so the index and the row are both checked.
    builtinlists::applyFor(QStringLiteral("Russian"));
    EXPECT_EQ(form->TimeBeforeComboBox->count(), 25);
    EXPECT_EQ(form->TimeBeforeComboBox->itemText(0), QString::fromUtf16(u"Не напоминать"));
    EXPECT_EQ(form->TimeBeforeComboBox->currentIndex(), 4);
    EXPECT_EQ(row(id).color, 4) << "refilling the list stores nothing";
}

// --- the day view's own gestures ---------------------------------------------------------

class DayViewGestures : public AlarmsFormTest {
protected:
    void SetUp() override
    {
        AlarmsFormTest::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        showDay("2008-03-05");
    }
    // The middle of a row in viewport coordinates. An appointment covering that row would take the
    // click, so tests that want the empty grid pick a free row.
    QPoint rowPoint(int row) const
    {
        const QRect r = view()->rowRect(row);
        return QPoint(r.left() + r.width() / 2, r.center().y());
    }
};

TEST_F(DayViewGestures, TheViewOpensAtEightWithHalfHourRows)
{
    EXPECT_EQ(view()->topRow(), WorkStartRow);
    EXPECT_EQ(view()->rowAt(view()->rowRect(20).center().y()), 20);
}

TEST_F(DayViewGestures, DoubleClickOnAnEmptySlotMakesAnAppointmentAndPlacesTheCaret)
{
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(22)); // 11:00
    ASSERT_EQ(rowCount(), 1);
    const PlanRow r = organizer::readAllPlans(dm.Connection).first();
    EXPECT_EQ(r.startTime, ole("2008-03-05 11:00"));
    EXPECT_EQ(r.endTime, ole("2008-03-05 11:30"));
    EXPECT_EQ(r.color, 0);
    EXPECT_EQ(r.recurrency, QString());
    EXPECT_TRUE(view()->isEditing());
    EXPECT_TRUE(view()->editor()->isVisible());
}

TEST_F(DayViewGestures, TheInsertKeyCoversTheSelectedRowsAndDeleteRemoves)
{
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(18));
    // Shift extends the selection from the first row clicked. Rows 18 to 20 are three half hours,
    // so the plan runs from 18 * 30 = 540 minutes, 09:00, to 21 * 30 = 630 minutes, 10:30.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(20));
    EXPECT_EQ(view()->selectionFrom(), 18);
    EXPECT_EQ(view()->selectionTo(), 20);
    QTest::keyClick(view(), Qt::Key_Insert);
    ASSERT_EQ(rowCount(), 1);
    const PlanRow r = organizer::readAllPlans(dm.Connection).first();
    EXPECT_EQ(r.startTime, ole("2008-03-05 09:00"));
    EXPECT_EQ(r.endTime, ole("2008-03-05 10:30"));

    // Inserting opens the text editor, where Delete would act on the text. The editor has to close
    // first, with the plan still selected, for the key to remove the appointment.
    QTest::keyClick(view()->editor(), Qt::Key_Escape); // leaves the text, keeps the selection
    EXPECT_FALSE(view()->isEditing());
    ASSERT_EQ(view()->selectedIndex(), 0);
    QTest::keyClick(view(), Qt::Key_Delete);
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(view()->items().isEmpty());
}

TEST_F(DayViewGestures, AClickEditsTheTextInPlace)
{
    const qint64 id = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 11:00", 0, QString(), QStringLiteral("Old\r\n")));
    showDay("2008-03-05");
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->itemRect(0).center());
    ASSERT_TRUE(view()->isEditing());
    EXPECT_EQ(view()->editor()->toPlainText(), QStringLiteral("Old"));
    QTest::keyClicks(view()->editor(), QStringLiteral(" and new"));
    // Clicking the grid elsewhere ends the editing and stores the text.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowPoint(30));
    EXPECT_FALSE(view()->isEditing());
    EXPECT_EQ(row(id).notes, QStringLiteral("Old and new\r\n"));
    EXPECT_TRUE(controlsDisabled());
}

TEST_F(DayViewGestures, DraggingMovesAndResizesByHalfHours)
{
    const qint64 id = addRow(plan(0, "2008-03-05 10:00", "2008-03-05 11:00"));
    showDay("2008-03-05");
    const int h = view()->rowHeight();
    QPoint from = view()->itemRect(0).center();
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, from);
    // The move comes in two steps, like a hand's drag. Two row heights are one hour, so 10:00 to
    // 11:00 becomes 11:00 to 12:00 with its length kept.
    QTest::mouseMove(view()->viewport(), from + QPoint(0, h));
    QTest::mouseMove(view()->viewport(), from + QPoint(0, 2 * h));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, from + QPoint(0, 2 * h));
    EXPECT_EQ(oledate::toDateTime(row(id).startTime), at("2008-03-05 11:00"));
    EXPECT_EQ(oledate::toDateTime(row(id).endTime), at("2008-03-05 12:00"));
    ASSERT_EQ(view()->selectedIndex(), 0) << "still selected after the move";
    EXPECT_FALSE(view()->isEditing()) << "a drag does not open the text";

    // The bottom edge, one hour further down.
    const QRect r = view()->itemRect(0);
    // The rectangle is read anew because the item has moved. A press just inside its bottom edge
    // resizes, where one at the centre moves.
    from = QPoint(r.center().x(), r.bottom() - 1);
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view()->viewport(), from + QPoint(0, h));
    // The top of row 26 is 26 * 30 = 780 minutes, 13:00, which becomes the new end. The start
    // stays at 11:00, and the stored range has to follow the new end.
    QTest::mouseMove(view()->viewport(), QPoint(from.x(), view()->rowRect(26).top()));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, QPoint(from.x(), view()->rowRect(26).top()));
    EXPECT_EQ(row(id).startTime, ole("2008-03-05 11:00"));
    EXPECT_EQ(row(id).endTime, ole("2008-03-05 13:00"));
    EXPECT_EQ(row(id).maxTime, ole("2008-03-05 13:00"));
}

} // namespace
