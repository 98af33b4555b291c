#pragma once
// TBirthdayForm, the "Happy Birthday!" window shown for a contact whose birthday is due, and the
// check run on every opening of a database that shows it once per due contact.
#include <QDate>
#include <QDialog>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class TNoteEditor;
namespace engine { class Table; }

class TBirthdayForm : public QDialog {
    Q_OBJECT
public:
    explicit TBirthdayForm(QWidget *parent = nullptr);

    // FormShow: the contact the table stands on; its names, note, birthday and photo. A photo
    // that cannot be shown leaves the picture empty, with the reason in its place.
    void loadContact(const engine::Table &contacts);
    // Stores what was typed into the names and the note on the row the window was loaded from:
    // one edit in one transaction, nothing when nothing changed. A failure escapes, and the file
    // keeps what it had.
    void storeContact(engine::Table &contacts);
    // True when the names or the note differ from what was loaded.
    bool isChanged() const;

    QFrame *PhotoPanel = nullptr;
    QLabel *PhotoImage = nullptr;
    QLabel *PhotoErrorLabel = nullptr;
    QLabel *FirstNameLabel = nullptr;
    QLineEdit *FirstNameDBEdit = nullptr;
    QLabel *LastNameLabel = nullptr;
    QLineEdit *LastNameDBEdit = nullptr;
    TNoteEditor *GeneralDBRichViewEdit = nullptr;
    QDateEdit *BirthdayDateTimePicker = nullptr;
    QPushButton *OKButton = nullptr;

private:
    qint64 m_id = 0;
    QString m_firstName;
    QString m_lastName;
};

// The birthday check of an opening: for each contact of the table whose reminder is on and
// whose birthday is due (in table order), the window shown modally for it through the Prompts
// seam (dialog name "BirthdayForm"); what was typed is stored when it closes. Neither a photo that
// cannot be shown nor a failed read or write stops the check or the opening: a failure is
// reported once and the check goes on. Leaves the table unfiltered on its first row.
void checkBirthdays(engine::Table &contacts, QDate today, int remindDays, TBirthdayForm &form);

} // namespace kp
