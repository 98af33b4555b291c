/*
 * Runs the calendar window as a loop around the Plans table: a handler writes one plan row, then
 * refreshView reads the table again, rebuilds the day's items and selects the same occurrence.
 * Selecting an item fills the reminder and recurrence controls from it; with nothing selected they
 * are reset and disabled. UpdatingReminderControls keeps that filling from being taken for a
 * user's choice and written back. Items are replaced on each refresh, so handlers copy plan id and
 * occurrence before they write. An edit in place must be finished while the table is still open.
 */
#include "organizer/ui/alarmsform.h"

#include "core/builtinlists.h"
#include "core/clock.h"
#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "organizer/alarms.h"
#include "organizer/calendarexchange.h"
#include "organizer/ui/dayview.h"
#include "storage/datamodule.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QSignalBlocker>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kp {

using namespace organizer;

namespace {

// The reminder list in Russian, item for item; the shown text becomes the first item.
const char16_t *const RussianReminders[ReminderChoiceCount] = {
    u"Не напоминать", u"0 минут",  u"5 минут",  u"10 минут", u"15 минут", u"30 минут",
    u"1 час",         u"2 часа",   u"3 часа",   u"4 часа",   u"5 часов",  u"6 часов",
    u"7 часов",       u"8 часов",  u"9 часов",  u"10 часов", u"11 часов", u"12 часов",
    u"18 часов",      u"1 день",   u"2 дня",    u"3 дня",    u"4 дня",    u"1 неделя",
    u"2 недели",
};

// Row n of the day view begins n * RowMs after midnight and ends where row n + 1 begins.
constexpr qint64 RowMs = qint64(MinutesPerRow) * MsPerMinute;

} // namespace

bool TMonthCalendar::event(QEvent *event)
{
    // The base class goes first, so the cells are already laid out for the new locale when the
    // highlight is moved.
    const bool handled = QCalendarWidget::event(event);
    if (event->type() == QEvent::LocaleChange) {
        // A new first day of the week moves every day to another cell, but Qt leaves the
        // highlight on the cell: it is put on the selected day again.
        const QSignalBlocker blocker(this);
        // Selecting the day that is already selected would change nothing, so the selection steps
        // to a neighbour and back. The neighbour is the next day, except on the calendar's last
        // permitted day, where only the day before can be selected. The blocker keeps both steps
        // from reaching the selectionChanged handler, which would reload the plans.
        const QDate day = selectedDate();
        setSelectedDate(day == maximumDate() ? day.addDays(-1) : day.addDays(1));
        setSelectedDate(day);
    }
    return handled;
}

// Builds the controls, gives them their starting state and only then connects the signals, so that
// filling the list and checking a button here runs no handler. No plan is read yet: that happens
// at the first showing or after databaseOpened.
TAlarmsForm::TAlarmsForm(TDM &dm, QWidget *parent) : QWidget(parent, Qt::Window), m_dm(dm)
{
    setObjectName(QStringLiteral("AlarmsForm"));
    setWindowTitle(QStringLiteral("Calendar"));
    resize(553, 491);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("CalendarPanel"));
    left->setFixedWidth(216);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    MonthCalendar = new TMonthCalendar(left);
    MonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
    MonthCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    MonthCalendar->setMinimumHeight(165);
    leftLayout->addWidget(MonthCalendar);

    NotifyGroupBox = new QGroupBox(QStringLiteral(" Reminder "), left);
    NotifyGroupBox->setObjectName(QStringLiteral("NotifyGroupBox"));
    auto *notifyLayout = new QVBoxLayout(NotifyGroupBox);
    TimeBeforeComboBox = new QComboBox(NotifyGroupBox);
    TimeBeforeComboBox->setObjectName(QStringLiteral("TimeBeforeComboBox"));
    TimeBeforeComboBox->addItems(reminderCaptions());
    TimeBeforeComboBox->setMaxVisibleItems(ReminderChoiceCount);
    notifyLayout->addWidget(TimeBeforeComboBox);
    leftLayout->addWidget(NotifyGroupBox);

    RecurrenceRadioGroup = new QGroupBox(QStringLiteral(" Recurrence "), left);
    RecurrenceRadioGroup->setObjectName(QStringLiteral("RecurrenceRadioGroup"));
    auto *recurrenceLayout = new QVBoxLayout(RecurrenceRadioGroup);
    recurrenceLayout->setSpacing(2);
    // Takes the member pointer by reference and fills it in. The buttons share one parent, so Qt
    // makes them exclusive: checking one unchecks the others.
    auto radio = [&](QRadioButton *&b, const char *name, const QString &caption) {
        b = new QRadioButton(caption, RecurrenceRadioGroup);
        b->setObjectName(QString::fromLatin1(name));
        recurrenceLayout->addWidget(b);
    };
    radio(NoRecurrencyRadioButton, "NoRecurrencyRadioButton", QStringLiteral("None"));
    radio(DailyRecurrencyRadioButton, "DailyRecurrencyRadioButton", QStringLiteral("Daily"));
    radio(WeeklyRecurrencyRadioButton, "WeeklyRecurrencyRadioButton", QStringLiteral("Weekly"));
    radio(MonthlyRecurrencyRadioButton, "MonthlyRecurrencyRadioButton", QStringLiteral("Monthly"));
    radio(YearlyRecurrencyRadioButton, "YearlyRecurrencyRadioButton", QStringLiteral("Yearly"));
    NoRecurrencyRadioButton->setChecked(true);
    leftLayout->addWidget(RecurrenceRadioGroup);

    AlarmMemo = new QPlainTextEdit(left);
    AlarmMemo->setObjectName(QStringLiteral("AlarmMemo"));
    AlarmMemo->setReadOnly(true);
    leftLayout->addWidget(AlarmMemo, 1);

    auto *exchange = new QHBoxLayout;
    ImportButton = new QPushButton(QStringLiteral("Import..."), left);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    ExportButton = new QPushButton(QStringLiteral("Export..."), left);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    exchange->addWidget(ImportButton);
    exchange->addWidget(ExportButton);
    leftLayout->addLayout(exchange);

    DBPlanner = new DayView(this);
    DBPlanner->setMinimumWidth(200);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 1);
    layout->setSpacing(4);
    layout->addWidget(left);
    layout->addWidget(DBPlanner, 1);

    // FormCreate: the calendar on today, everything double-buffered (Qt paints buffered).
    MonthCalendar->setSelectedDate(Clock::current().now().date());
    DBPlanner->setDate(MonthCalendar->selectedDate());
    // Without a selected appointment there is nothing for the controls to act on, and the view
    // stays read-only until refreshView finds the Plans table open.
    setControlsEnabled(false);
    DBPlanner->setReadOnly(true);

    // Every control's handler reads or writes the Plans table. The handlers guard their own
    // writes where the window must go on afterwards (showing the day again); these guards end
    // anything else that fails.
    connectGuarded(MonthCalendar, &QCalendarWidget::clicked, this, &TAlarmsForm::MonthCalendarClick);
    connectGuarded(MonthCalendar, &QCalendarWidget::activated, this, &TAlarmsForm::MonthCalendarClick);
    // Also catches a day reached without a click, such as with the arrow keys. When the day view
    // already shows that date there is nothing to load.
    connectGuarded(MonthCalendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (MonthCalendar->selectedDate() != DBPlanner->date())
            MonthCalendarClick();
    });
    connectGuarded(TimeBeforeComboBox, &QComboBox::currentIndexChanged, this, &TAlarmsForm::TimeBeforeComboBoxChange);
    // The buttons use clicked, which setChecked does not emit, so showing a plan's rule stores
    // nothing. The reminder list's currentIndexChanged is emitted for changes made by code too,
    // which is why its handler depends on UpdatingReminderControls.
    connectGuarded(NoRecurrencyRadioButton, &QRadioButton::clicked, this, &TAlarmsForm::NoRecurrencyRadioButtonClick);
    connectGuarded(DailyRecurrencyRadioButton, &QRadioButton::clicked, this, &TAlarmsForm::DailyRecurrencyRadioButtonClick);
    connectGuarded(WeeklyRecurrencyRadioButton, &QRadioButton::clicked, this, &TAlarmsForm::WeeklyRecurrencyRadioButtonClick);
    connectGuarded(MonthlyRecurrencyRadioButton, &QRadioButton::clicked, this, &TAlarmsForm::MonthlyRecurrencyRadioButtonClick);
    connectGuarded(YearlyRecurrencyRadioButton, &QRadioButton::clicked, this, &TAlarmsForm::YearlyRecurrencyRadioButtonClick);
    connectGuarded(ImportButton, &QPushButton::clicked, this, &TAlarmsForm::ImportButtonClick);
    connectGuarded(ExportButton, &QPushButton::clicked, this, &TAlarmsForm::ExportButtonClick);
    connectGuarded(DBPlanner, &DayView::itemInsert, this, &TAlarmsForm::DBPlannerItemInsert);
    connectGuarded(DBPlanner, &DayView::itemSelect, this, &TAlarmsForm::DBPlannerItemSelect);
    connectGuarded(DBPlanner, &DayView::itemExit, this, &TAlarmsForm::DBPlannerItemExit);
    connectGuarded(DBPlanner, &DayView::itemDelete, this, &TAlarmsForm::DBPlannerItemDelete);
    connectGuarded(DBPlanner, &DayView::itemMoved, this, &TAlarmsForm::itemMoved);
    connectGuarded(DBPlanner, &DayView::itemTextEdited, this, &TAlarmsForm::itemTextEdited);

    // The registered functions can outlive this window; the QPointer turns null when it is
    // destroyed and the call then does nothing.
    builtinlists::add(QStringLiteral("Russian"), [form = QPointer<TAlarmsForm>(this)] {
        if (form)
            form->applyRussianReminderList();
    });
    // Back to English: the designed list again.
    builtinlists::add(QStringLiteral("English"), [form = QPointer<TAlarmsForm>(this)] {
        if (form)
            form->setReminderItems(reminderCaptions());
    });
}

// Disconnecting comes before cancelEditing, so that no signal sent while the view is being taken
// down reaches a handler that would use m_dm.
TAlarmsForm::~TAlarmsForm()
{
    DBPlanner->disconnect(this);
    DBPlanner->cancelEditing();
}

bool TAlarmsForm::plansOpen() const { return m_dm.Connection.isOpen() && m_dm.PlansTable.isOpen(); }

// The pointer leads into the view's own item list and is good only until the next setItems, thus
// until refreshView. Null when nothing is selected.
const DayItem *TAlarmsForm::selectedItem() const
{
    const int i = DBPlanner->selectedIndex();
    return i >= 0 && i < DBPlanner->items().size() ? &DBPlanner->items()[i] : nullptr;
}

// None leaves the switch and gets the last return, as would a value outside the enumeration.
QRadioButton *TAlarmsForm::buttonFor(Recurrence rule) const
{
    switch (rule) {
    case Recurrence::Daily: return DailyRecurrencyRadioButton;
    case Recurrence::Weekly: return WeeklyRecurrencyRadioButton;
    case Recurrence::Monthly: return MonthlyRecurrencyRadioButton;
    case Recurrence::Yearly: return YearlyRecurrencyRadioButton;
    case Recurrence::None: break;
    }
    return NoRecurrencyRadioButton;
}

void TAlarmsForm::setControlsEnabled(bool enabled)
{
    TimeBeforeComboBox->setEnabled(enabled);
    for (QRadioButton *b : {NoRecurrencyRadioButton, DailyRecurrencyRadioButton, WeeklyRecurrencyRadioButton,
                            MonthlyRecurrencyRadioButton, YearlyRecurrencyRadioButton})
        b->setEnabled(enabled);
    AlarmMemo->setEnabled(enabled);
}

// Puts the controls back to "No remind" and no recurrence without storing that: unguarded, setting
// index 0 would make TimeBeforeComboBoxChange write it to the selected plan. The flag gets its
// earlier value back instead of false, because DBPlannerItemInsert calls this with the flag
// already set and needs it to stay so.
void TAlarmsForm::resetReminderControls(bool enabled)
{
    const bool was = UpdatingReminderControls;
    UpdatingReminderControls = true;
    TimeBeforeComboBox->setCurrentIndex(0);
    NoRecurrencyRadioButton->setChecked(true);
    AlarmMemo->clear();
    setControlsEnabled(enabled);
    UpdatingReminderControls = was;
}

void TAlarmsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later showings keep the place the user gave the window. The screen's centre minus half the
    // window's size gives the top left corner: at 553 by 491 on a free area of 1920 by 1040 that
    // is (959, 519) - (276, 245) = (683, 274).
    if (!m_centred) { // centred on the screen at its first showing
        m_centred = true;
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    FormShow();
}

// ActivationChange arrives on gaining and on losing the focus; only the loss stores pending
// changes.
void TAlarmsForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void TAlarmsForm::FormShow() { MonthCalendarClick(); }

// Stores whatever is still pending. The edit in place is finished first, since its text is written
// through itemTextEdited; a row still in edit state after that is posted. Closing the database,
// importing and exporting call this as well, so that they start from stored rows.
void TAlarmsForm::FormDeactivate()
{
    guarded(this, [&] {
        DBPlanner->finishEditing();
        if (m_dm.PlansTable.isOpen() && m_dm.PlansTable.isEditing())
            m_dm.PlansTable.post();
    });
}

// The view's date must be set before refreshView, which picks the plans for that date.
void TAlarmsForm::MonthCalendarClick()
{
    DBPlanner->setDate(MonthCalendar->selectedDate());
    refreshView();
}

// Brings the window in line with the stored rows, also after a failed write, when the controls
// return to what the table holds. With selectPlan at -1 nothing is selected. An occurrence may be
// gone after a change: once a series loses its rule only occurrence 0 is left, so looking for
// occurrence 3 finds nothing and the controls are reset.
void TAlarmsForm::refreshView(qint64 selectPlan, qint64 selectOccurrence)
{
    guarded(this, [&] {
        DBPlanner->setReadOnly(!plansOpen());
        // Importing adds rows and needs a writable connection; exporting only reads, so an open
        // table is enough.
        ImportButton->setEnabled(plansOpen() && !m_dm.Connection.isReadOnly());
        ExportButton->setEnabled(plansOpen());
        QVector<DayItem> items;
        if (plansOpen())
            items = dayItems(readAllPlans(m_dm.Connection), DBPlanner->date());
        // The new items go in before the search, because indexOf has to give a position in the new
        // list.
        DBPlanner->setItems(items);
        const int index = selectPlan >= 0 ? DBPlanner->indexOf(selectPlan, selectOccurrence) : -1;
        if (index >= 0)
            DBPlanner->selectItem(index); // runs DBPlannerItemSelect
        else
            DBPlannerItemExit();
    });
}

// The zero timer waits for the event loop. As this window is the timer's context, the call is
// dropped if the window is destroyed first.
void TAlarmsForm::databaseOpened()
{
    // OpenDatabase opens the tables after the alarm list is built: show them once it is done.
    QTimer::singleShot(0, this, [this] { refreshView(); });
}

// The pending text has to be stored before the items are dropped. The view is emptied directly and
// not through refreshView, which would read the plans again while the table is still open.
void TAlarmsForm::databaseClosing()
{
    FormDeactivate();
    DBPlanner->setItems({});
    DBPlanner->setReadOnly(true);
    DBPlannerItemExit();
}

// Creates a plan over the marked rows and opens it for typing. The row is inserted first because
// the later steps need its id. The flag stays set from the reset to the start of the edit, and is
// cleared after the guarded block, so a failed step does not leave the controls' handlers switched
// off.
void TAlarmsForm::DBPlannerItemInsert(int fromRow, int toRow)
{
    if (!plansOpen())
        return;
    guarded(this, [&] {
        const qint64 day = msFromDate(DBPlanner->date());
        // The rows may be marked upwards or downwards and both ends belong to the appointment.
        // Rows 20 to 18 give a start of 18 * RowMs and an end of 21 * RowMs, three rows; a single
        // row gives one row's length.
        const double start = oleFromMs(day + std::min(fromRow, toRow) * RowMs);
        const double end = oleFromMs(day + (std::max(fromRow, toRow) + 1) * RowMs);
        // 1.-2. A new plan row over the selected rows.
        const qint64 id = insertPlan(m_dm.PlansTable, start, end, QString());
        // 3.
        UpdatingReminderControls = true;
        resetReminderControls(true);
        // 4. One empty line of text, the empty rule and the range; then edit in place.
        writeAppointment(m_dm.PlansTable, id, Appointment{start, end, QString(), QString()});
        // A new plan has no rule, so occurrence 0 is the only one to select. The refresh has
        // rebuilt the items, which is why the position is looked up by id for the edit.
        refreshView(id, 0);
        UpdatingReminderControls = true;
        DBPlanner->editItem(DBPlanner->indexOf(id, 0));
    });
    // 5.
    UpdatingReminderControls = false;
}

// Copies the item into the controls with the flag set, so nothing is written back. A reminder
// index outside the list leaves the shown choice as it was.
void TAlarmsForm::DBPlannerItemSelect(int index)
{
    if (index < 0 || index >= DBPlanner->items().size())
        return;
    const DayItem &item = DBPlanner->items()[index];
    const bool was = UpdatingReminderControls;
    UpdatingReminderControls = true;
    // An empty text shows as one empty line, which is what the view's text already is.
    if (item.reminderIndex >= 0 && item.reminderIndex < ReminderChoiceCount)
        TimeBeforeComboBox->setCurrentIndex(item.reminderIndex);
    // The exact reading is used here and not shownRecurrence, which would present an unknown text
    // as None.
    if (const std::optional<Recurrence> rule = recurrenceFromRule(item.recurrency))
        buttonFor(*rule)->setChecked(true); // an unknown rule leaves the buttons as they were
    AlarmMemo->setPlainText(item.text);
    setControlsEnabled(true);
    UpdatingReminderControls = was;
}

void TAlarmsForm::DBPlannerItemExit() { resetReminderControls(false); }

void TAlarmsForm::DBPlannerItemDelete(int index)
{
    if (!plansOpen() || index < 0 || index >= DBPlanner->items().size())
        return;
    // The id is copied now, because the items are replaced further down.
    const qint64 id = DBPlanner->items()[index].planId;
    guarded(this, [&] {
        // The edit is dropped before the row goes, so its text is not written to a deleted plan.
        // planDeleted follows only a deletion that went through, while the refresh after the guard
        // runs either way.
        DBPlanner->cancelEditing();
        deletePlan(m_dm.PlansTable, id);
        emit planDeleted(id);
    });
    refreshView();
}

// The position in the list is itself the stored value: choosing "10 minutes" stores 3, which
// leadTimeSeconds reads as 600 seconds. This is why a translated list must keep the order.
void TAlarmsForm::TimeBeforeComboBoxChange()
{
    const DayItem *item = selectedItem();
    if (UpdatingReminderControls || !item || !plansOpen())
        return;
    // Copied before the refresh, which leaves item pointing into a replaced list.
    const qint64 id = item->planId, occurrence = item->occurrence;
    const int choice = TimeBeforeComboBox->currentIndex();
    guarded(this, [&] { writeReminder(m_dm.PlansTable, id, choice); });
    refreshView(id, occurrence);
}

// Shared by the five buttons. The whole appointment is written although only the rule differs,
// because the plan's range depends on it: without a rule it stops at the end time, with one it
// reaches up to about 100 years on.
void TAlarmsForm::recurrenceButtonClick(Recurrence rule)
{
    const DayItem *item = selectedItem();
    if (UpdatingReminderControls || !item || !plansOpen())
        return;
    const qint64 id = item->planId, occurrence = item->occurrence;
    Appointment a = item->appointment();
    a.recurrency = ruleText(rule);
    guarded(this, [&] { writeAppointment(m_dm.PlansTable, id, a); });
    refreshView(id, occurrence);
}

void TAlarmsForm::NoRecurrencyRadioButtonClick() { recurrenceButtonClick(Recurrence::None); }
void TAlarmsForm::DailyRecurrencyRadioButtonClick() { recurrenceButtonClick(Recurrence::Daily); }
void TAlarmsForm::WeeklyRecurrencyRadioButtonClick() { recurrenceButtonClick(Recurrence::Weekly); }
void TAlarmsForm::MonthlyRecurrencyRadioButtonClick() { recurrenceButtonClick(Recurrence::Monthly); }
void TAlarmsForm::YearlyRecurrencyRadioButtonClick() { recurrenceButtonClick(Recurrence::Yearly); }

// The view reports the new times of the occurrence that was dragged; movedAppointment works out
// from them what the plan row has to hold. It needs the item as it was before the move, so it runs
// before the refresh.
void TAlarmsForm::itemMoved(int index, qint64 start, qint64 end)
{
    if (index < 0 || index >= DBPlanner->items().size() || !plansOpen())
        return;
    const DayItem &item = DBPlanner->items()[index];
    const qint64 id = item.planId, occurrence = item.occurrence;
    const Appointment a = movedAppointment(item, start, end);
    guarded(this, [&] { writeAppointment(m_dm.PlansTable, id, a); });
    refreshView(id, occurrence);
}

void TAlarmsForm::itemTextEdited(int index, const QString &text)
{
    if (index < 0 || index >= DBPlanner->items().size() || !plansOpen())
        return;
    // A copy, not a reference: the view's items are changed below while the plan's id is still
    // needed.
    const DayItem item = DBPlanner->items()[index];
    Appointment a = item.appointment();
    a.text = text;
    guarded(this, [&] { writeAppointment(m_dm.PlansTable, item.planId, a); });
    // The view is updated in place without a refresh, so the positions stay the same and index can
    // still be compared with the selection. Going by plan id reaches each shown occurrence of the
    // plan, as they share one text.
    DBPlanner->setPlanText(item.planId, text);
    if (DBPlanner->selectedIndex() == index)
        AlarmMemo->setPlainText(text);
}

namespace {

// A chooser's caption: the button's text without its dots.
QString captionOf(const QPushButton *button)
{
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    // Takes off three single dots as well as one ellipsis character, and leaves dots inside the
    // text alone: "&Import..." becomes "Import".
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x2026)))
        text.chop(1);
    return text;
}

// Below this many plans an import is over before a progress window could say anything.
constexpr int ProgressFrom = 500;

} // namespace

void TAlarmsForm::ImportButtonClick()
{
    if (!plansOpen())
        return;
    const InterfaceTexts &texts = InterfaceTexts::current();
    const QString path = Prompts::current().openFileName(captionOf(ImportButton), QString(),
                                                         texts.text(QStringLiteral("CalendarFilesString")));
    if (path.isEmpty())
        return;
    FormDeactivate(); // an edit in place is stored first, on its own
    // Created inside the callback, since the number of plans is known only once the file has been
    // read.
    std::unique_ptr<QProgressDialog> progress;
    const CalendarImport result = importCalendar(
        m_dm.PlansTable, path, Clock::current().now().date(), [&](int done, int total) {
            // Returning true lets the import go on; false, after a cancel, stops it.
            if (total < ProgressFrom)
                return true;
            if (!progress) {
                progress = std::make_unique<QProgressDialog>(texts.text(QStringLiteral("ImportingString")), QString(),
                                                             0, total, this);
                progress->setWindowModality(Qt::WindowModal);
                progress->setMinimumDuration(500);
            }
            // setValue on a modal progress window also processes events, which is slow to do for
            // each plan but is what lets a cancel arrive. With 1234 plans it runs at 100, 200 and
            // so on to 1200, then at 1234.
            if (done % 100 == 0 || done == total)
                progress->setValue(done);
            return !progress->wasCanceled();
        });
    // Destroys the progress window, so it is gone before a message opens.
    progress.reset();
    // Rows posted before the failure had already reached the alarm list through the table's store
    // hook, and the rollback does not undo that.
    if (!result.ok()) {
        for (qint64 id : result.posted) // rolled back: the alarm list forgets them
            emit planDeleted(id);
        refreshView();
        Prompts::current().message(texts.error(), result.error, MessageIcon::Error, Ok);
        return;
    }
    // Refreshed before the message, so the imported plans are visible behind it.
    refreshView();
    QStringList lines{texts.text(QStringLiteral("PlansImportedString")).arg(result.plans)};
    // Added only when some events had to be stored as several plans: the number of such events,
    // then of the plans made from them.
    if (result.expandedEvents > 0)
        lines << texts.text(QStringLiteral("PlansExpandedString")).arg(result.expandedEvents).arg(result.expandedPlans);
    lines << result.notices;
    Prompts::current().message(texts.information(), lines.join(QLatin1Char('\n')), MessageIcon::Information, Ok);
}

void TAlarmsForm::ExportButtonClick()
{
    if (!plansOpen())
        return;
    const InterfaceTexts &texts = InterfaceTexts::current();
    const QString path = Prompts::current().saveFileName(captionOf(ExportButton), QStringLiteral("Calendar.ics"),
                                                         texts.text(QStringLiteral("CalendarFilesString")));
    if (path.isEmpty())
        return;
    // The export reads the stored rows, so text still being typed has to be saved first to get
    // into the file.
    FormDeactivate();
    const CalendarExport result = exportCalendar(m_dm.Connection, path);
    if (!result.ok()) {
        Prompts::current().message(texts.error(), result.error, MessageIcon::Error, Ok);
        return;
    }
    QStringList lines{texts.text(QStringLiteral("PlansExportedString")).arg(result.plans)};
    lines << result.notices;
    Prompts::current().message(texts.information(), lines.join(QLatin1Char('\n')), MessageIcon::Information, Ok);
}

void TAlarmsForm::applyRussianReminderList()
{
    QStringList items;
    for (const char16_t *text : RussianReminders)
        items << QString::fromUtf16(text);
    setReminderItems(items);
}

// Replaces the captions while the chosen position stays: with "10 minutes" chosen, position 3 is
// chosen again in the new list. Clearing moves the index to -1 and adding items moves it to 0;
// without the flag those changes would be stored as the selected plan's reminder.
void TAlarmsForm::setReminderItems(const QStringList &items)
{
    const bool was = UpdatingReminderControls;
    UpdatingReminderControls = true;
    // An index of -1, no choice, becomes 0.
    const int current = std::max(0, TimeBeforeComboBox->currentIndex());
    TimeBeforeComboBox->clear();
    TimeBeforeComboBox->addItems(items);
    TimeBeforeComboBox->setCurrentIndex(current);
    UpdatingReminderControls = was;
}

} // namespace kp
