/*
 * Shows the contacts with a due birthday one after the other in a modal window, where the names
 * and the memo can be changed. checkBirthdays collects the list and then, for each contact it
 * finds, runs loadContact, the dialog and storeContact in that order. loadContact remembers the ID
 * and the names it showed; isChanged compares the boxes with those names, and storeContact finds
 * the row again by that ID. One form serves the whole list, so loadContact must also clear what
 * the contact before left behind.
 */
#include "contacts/ui/birthdayform.h"

#include "contacts/birthdays.h"
#include "contacts/photo.h"
#include "contacts/ui/photopanel.h"
#include "core/errors.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "notes/linewrap.h"
#include "notes/notebody.h"
#include "notes/ui/notesform.h"
#include "storage/table.h"
#include "storage/transaction.h"

#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace kp {
namespace {

const QString FirstName = QStringLiteral("FirstName");
const QString LastName = QStringLiteral("LastName");
const QString Memo = QStringLiteral("Memo");

constexpr QSize ClientSize{436, 223};

// The parent owns the widget, and the geometry is in the parent's coordinates.
template <typename W>
W *make(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
}

} // namespace

TBirthdayForm::TBirthdayForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BirthdayForm"));
    setWindowTitle(QStringLiteral("Happy Birthday!"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(ClientSize);

    PhotoPanel = contacts::makePhotoPanel(this, PhotoImage);
    PhotoPanel->setGeometry(QRect(QPoint(8, 8), contacts::photoPanelSize));
    PhotoPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PhotoPanel->setLineWidth(2);
    PhotoImage->setGeometry(QRect()); // placed when a picture is loaded
    // Lies on the same panel as the picture, 6 pixels in from each side; loadContact shows one of
    // the two or neither.
    PhotoErrorLabel = make<QLabel>(PhotoPanel, "PhotoErrorLabel", QRect(QPoint(6, 6), contacts::photoPanelSize - QSize(12, 12)));
    PhotoErrorLabel->setWordWrap(true);
    PhotoErrorLabel->setAlignment(Qt::AlignCenter);
    PhotoErrorLabel->hide();

    auto *general = make<QWidget>(this, "GeneralPanel", QRect(154, 8, 274, 44));
    FirstNameLabel = make<QLabel>(general, "FirstNameLabel", QRect(0, 0, 133, 16));
    FirstNameLabel->setText(QStringLiteral("First Name"));
    FirstNameDBEdit = make<QLineEdit>(general, "FirstNameDBEdit", QRect(0, 18, 133, 24));
    FirstNameDBEdit->setMaxLength(255);
    FirstNameLabel->setBuddy(FirstNameDBEdit);
    LastNameLabel = make<QLabel>(general, "LastNameLabel", QRect(141, 0, 133, 16));
    LastNameLabel->setText(QStringLiteral("Last Name"));
    LastNameDBEdit = make<QLineEdit>(general, "LastNameDBEdit", QRect(141, 18, 133, 24));
    LastNameDBEdit->setMaxLength(255);
    LastNameLabel->setBuddy(LastNameDBEdit);

    GeneralDBRichViewEdit = new TNoteEditor(this);
    GeneralDBRichViewEdit->setObjectName(QStringLiteral("GeneralDBRichViewEdit"));
    GeneralDBRichViewEdit->setGeometry(154, 58, 274, 122);

    // Shows the birthday; the card is where it is changed, so nothing typed here is lost.
    BirthdayDateTimePicker = make<QDateEdit>(this, "BirthdayDateTimePicker", QRect(8, 188, 138, 27));
    BirthdayDateTimePicker->setCalendarPopup(true);
    BirthdayDateTimePicker->setReadOnly(true);
    BirthdayDateTimePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));

    OKButton = make<QPushButton>(this, "OKButton", QRect(353, 188, 75, 27));
    OKButton->setText(QStringLiteral("OK"));
    OKButton->setDefault(true);
    // Closes the window and stores nothing; checkBirthdays calls storeContact once the dialog has
    // ended.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The window is a greeting: it opens on OK, so Enter closes it and a stray key changes no
    // name; Tab then goes round the boxes in reading order. The date only shows, so Tab passes it
    // by (in it, Tab would walk its day, month and year first).
    setTabOrder(OKButton, FirstNameDBEdit);
    setTabOrder(FirstNameDBEdit, LastNameDBEdit);
    setTabOrder(LastNameDBEdit, GeneralDBRichViewEdit);
    // Without this, Tab would type a tab character into the memo and the round would stop here.
    GeneralDBRichViewEdit->setTabChangesFocus(true);
    BirthdayDateTimePicker->setFocusPolicy(Qt::ClickFocus);

    // Centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The table must already stand on the contact to show.
void TBirthdayForm::loadContact(const engine::Table &contacts)
{
    m_id = contacts.integer(QStringLiteral("ID"));
    m_firstName = contacts.text(FirstName);
    m_lastName = contacts.text(LastName);
    FirstNameDBEdit->setText(m_firstName);
    LastNameDBEdit->setText(m_lastName);
    OKButton->setFocus(); // also where a box was left for the contact before
    QTextDocument *doc = GeneralDBRichViewEdit->document();
    // Turning undo off also empties its history, so Undo cannot bring back the memo of the contact
    // before.
    doc->setUndoRedoEnabled(false);
    // Loaded wrapping anywhere, then wrapped as the text allows (notes/linewrap.h).
    GeneralDBRichViewEdit->setWordWrapMode(QTextOption::WrapAnywhere);
    notebody::load(contacts.blob(Memo), *doc);
    GeneralDBRichViewEdit->setWordWrapMode(linewrap::wrapModeFor(*doc));
    doc->setUndoRedoEnabled(true);
    // Comes after the loading, which can mark the document as modified, so that isChanged sees the
    // user's edits alone.
    doc->setModified(false);

    // 1. The birthday.
    const QDate birthday = contacts::birthdayDate(contacts.dateTime(QStringLiteral("Birthday")));
    // Today's date stands in for an invalid one. It is for show: storeContact does not write the
    // date.
    BirthdayDateTimePicker->setDate(birthday.isValid() ? birthday : QDate::currentDate());

    // 2-4. The photo, fitted into the panel's inner size and centred; none when it cannot be shown.
    PhotoImage->clear();
    PhotoImage->hide();
    PhotoErrorLabel->clear();
    PhotoErrorLabel->hide();
    const int type = static_cast<int>(contacts.integer(QStringLiteral("PhotoType")));
    if (type == static_cast<int>(contacts::PhotoFormat::None))
        return;
    const contacts::DecodedPhoto photo = contacts::decodePhoto(contacts.blob(QStringLiteral("Photo")), type);
    if (photo.image.isNull()) {
        PhotoErrorLabel->setText(photo.error);
        PhotoErrorLabel->show();
        return;
    }
    // 138 by 170 less 4 each way is 134 by 166. A photo of 67 by 83 is enlarged to exactly that
    // and placed at 2, 2.
    const QSize inner = PhotoPanel->size() - QSize(4, 4);
    PhotoImage->setGeometry(contacts::centredIn(PhotoPanel->size(), contacts::fitPhoto(photo.image.size(), inner)));
    PhotoImage->setPixmap(QPixmap::fromImage(photo.image));
    PhotoImage->show();
}

bool TBirthdayForm::isChanged() const
{
    // Names are compared by value, so a name typed back to its old text counts as unchanged; the
    // memo goes by the document's modified flag.
    return FirstNameDBEdit->text() != m_firstName || LastNameDBEdit->text() != m_lastName
        || GeneralDBRichViewEdit->document()->isModified();
}

void TBirthdayForm::storeContact(engine::Table &contacts)
{
    if (!isChanged())
        return;
    // The table may have moved while the window was open, and the edit below writes to the current
    // row, so the contact is looked up again.
    if (!contacts.locate(m_id))
        throw Error(QStringLiteral("The contact %1 is no longer there; the changes are not stored.").arg(m_id));
    // Declared before the edit, so that when something throws the edit is destroyed first and the
    // transaction around it after.
    engine::Transaction transaction(contacts.connection());
    engine::RowEdit edit(contacts);
    edit.set(FirstName, FirstNameDBEdit->text());
    edit.set(LastName, LastNameDBEdit->text());
    // Written just when it was touched, so a change of name leaves the stored memo bytes as they
    // are.
    if (GeneralDBRichViewEdit->document()->isModified())
        edit.set(Memo, notebody::store(*GeneralDBRichViewEdit->document()));
    edit.post();
    transaction.commit();
    // What counts as stored moves on after the commit; if an earlier step throws, isChanged still
    // reports the changes.
    m_firstName = FirstNameDBEdit->text();
    m_lastName = LastNameDBEdit->text();
    GeneralDBRichViewEdit->document()->setModified(false);
}

void checkBirthdays(engine::Table &contacts, QDate today, int remindDays, TBirthdayForm &form)
{
    const QWidget *parent = &form;
    QVector<contacts::DueBirthday> due;
    // The whole list is collected before the first window opens, because the loop below moves the
    // table and may change its rows. Without a list there is nothing to show, and the check ends
    // here.
    if (!guarded(parent, [&] { due = contacts::dueBirthdays(contacts, today, remindDays); }))
        return;
    for (const contacts::DueBirthday &contact : due) {
        // Guarded one contact at a time, so an error with one, such as a row gone before storing,
        // does not keep the others from being shown.
        guarded(parent, [&] {
            // A contact that can no longer be found is passed over without a message.
            if (!contacts.locate(contact.id))
                return;
            form.loadContact(contacts);
            // The dialog's answer is not used: changes are stored however the window was closed,
            // with OK or without.
            Prompts::current().runDialog(form.objectName(), [&form] { return form.exec() == QDialog::Accepted; });
            form.storeContact(contacts);
        });
    }
    guarded(parent, [&] {
        // Puts the table on its first row instead of the last contact shown. Whether it is open is
        // asked again, since other code can run while a dialog is up.
        if (contacts.isOpen())
            contacts.first();
    });
}

} // namespace kp
