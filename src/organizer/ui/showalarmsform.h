#pragma once
// TShowAlarmsForm, the notice window of one announcement: a clock, the appointment's time and
// date, its text and "OK". Not modal and always on top; each announcement opens its own, which
// deletes itself when closed.
#include <QDateTime>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kp {

class TShowAlarmsForm : public QWidget {
    Q_OBJECT
public:
    explicit TShowAlarmsForm(QWidget *parent = nullptr);

    // The appointment's beginning and its text (as stored, CR LF line ends allowed).
    void setAppointment(const QDateTime &start, const QString &text);

    QLabel *TimeLabel = nullptr;
    QLabel *DateLabel = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QPushButton *OKButton = nullptr;
};

} // namespace kp
