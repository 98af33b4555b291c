#pragma once
// TAlarmsForm, the organizer: a month calendar, the reminder and recurrence choices and the
// selected appointment's text on the left, the day view on the right. Every change is stored
// in its plan row at once; the Plans table's store hook keeps the alarm list in step.
// A window of its own (no parent), so it has its own task-bar entry; the main window owns it.
#include "organizer/dayplan.h"

#include <QCalendarWidget>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kp {

class DayView;
class TDM;

// The month calendar: its highlighted day stays the selected one when the locale changes.
class TMonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    bool event(QEvent *event) override;
};

class TAlarmsForm : public QWidget {
    Q_OBJECT
public:
    explicit TAlarmsForm(TDM &dm, QWidget *parent = nullptr);
    // Drops a pending in-place edit: the data module may be gone already.
    ~TAlarmsForm() override;

    // True only while a handler sets the reminder and recurrence controls; their own change
    // handlers do nothing then.
    bool UpdatingReminderControls = false;

    // Handlers, named as the window's events (public so tests can drive them directly).
    void FormShow();
    void FormDeactivate();
    void MonthCalendarClick();
    void DBPlannerItemInsert(int fromRow, int toRow);
    void DBPlannerItemSelect(int index);
    void DBPlannerItemExit();
    void DBPlannerItemDelete(int index);
    void TimeBeforeComboBoxChange();
    void NoRecurrencyRadioButtonClick();
    void DailyRecurrencyRadioButtonClick();
    void WeeklyRecurrencyRadioButtonClick();
    void MonthlyRecurrencyRadioButtonClick();
    void YearlyRecurrencyRadioButtonClick();
    // The calendar's exchange: an iCalendar file chosen through the prompts, imported as new
    // plans (one transaction, a progress window for large files) or written with every plan;
    // a message sums up what was done.
    void ImportButtonClick();
    void ExportButtonClick();

    // The database under the window changed: shows the open one's plans (after the opening
    // has finished) or, while closing, stores a pending text edit and empties the view.
    void databaseOpened();
    void databaseClosing();
    // Reads the Plans table again and shows the calendar's day; selects again the given
    // occurrence when it is still shown.
    void refreshView(qint64 selectPlan = -1, qint64 selectOccurrence = 0);

    // The built-in Russian reminder list (the language files cannot reach list items).
    void applyRussianReminderList();
    // Puts these items in the reminder list, keeping the chosen position.
    void setReminderItems(const QStringList &items);

    QCalendarWidget *MonthCalendar = nullptr;
    QGroupBox *NotifyGroupBox = nullptr;
    QComboBox *TimeBeforeComboBox = nullptr;
    QGroupBox *RecurrenceRadioGroup = nullptr;
    QRadioButton *NoRecurrencyRadioButton = nullptr, *DailyRecurrencyRadioButton = nullptr,
                 *WeeklyRecurrencyRadioButton = nullptr, *MonthlyRecurrencyRadioButton = nullptr,
                 *YearlyRecurrencyRadioButton = nullptr;
    QPlainTextEdit *AlarmMemo = nullptr;
    QPushButton *ImportButton = nullptr, *ExportButton = nullptr;
    DayView *DBPlanner = nullptr;

signals:
    // A plan row was deleted in the organizer.
    void planDeleted(qint64 planId);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void recurrenceButtonClick(organizer::Recurrence rule);
    void itemMoved(int index, qint64 start, qint64 end);
    void itemTextEdited(int index, const QString &text);
    void resetReminderControls(bool enabled);
    void setControlsEnabled(bool enabled);
    QRadioButton *buttonFor(organizer::Recurrence rule) const;
    bool plansOpen() const;
    const organizer::DayItem *selectedItem() const;

    TDM &m_dm;
    bool m_centred = false;
};

} // namespace kp
