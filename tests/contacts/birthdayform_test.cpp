// The birthday check as opening a database runs it in the program: one "Happy Birthday!" window
// per due contact, in table order, what is typed there stored, and nothing that goes wrong with a
// contact stopping the check or the opening.
#include "appfixture.h"
#include "contactfixture.h"
#include "contacts/photo.h"
#include "contacts/ui/birthdayform.h"
#include "app/language.h"
#include "app/ui/languageapplier.h"
#include "core/clock.h"
#include "notes/notebody.h"
#include "notes/ui/notesform.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

using namespace kp;
using namespace kp::test;

namespace {

// The tests add contacts first and then show the main form, since the check runs as the database
// opens. The clock stands at 31 December 2026 and RemindBirthday is 2, so birthdays from 31
// December to 2 January are due.
class BirthdayCheck : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Friends.mdb"), "[Options]\nRemindBirthday=2\n");
        // Runs for each dialog the program shows and answers true, but records only the birthday
        // window. Values are copied out at that moment, so each entry in shown keeps what its own
        // window displayed.
        prompts.onDialog = [this](const QString &name) {
            if (name == QLatin1String("BirthdayForm")) {
                TBirthdayForm *w = form->birthdayForm();
                Shown s;
                s.firstName = w->FirstNameDBEdit->text();
                s.lastName = w->LastNameDBEdit->text();
                s.note = w->GeneralDBRichViewEdit->toPlainText();
                s.date = w->BirthdayDateTimePicker->date();
                // A hidden image or error label is recorded as an empty value, so the tests can
                // compare with QRect() and isEmpty() and need not ask the widgets later.
                s.picture = w->PhotoImage->isHidden() ? QRect() : w->PhotoImage->geometry();
                s.photoError = w->PhotoErrorLabel->isHidden() ? QString() : w->PhotoErrorLabel->text();
                shown.append(s);
                // Called after the snapshot, so what a test types here never appears in the entry
                // for the same window. Calling an empty std::function would throw, hence the
                // check.
                if (whileShown)
                    whileShown(*w);
            }
            return true;
        };
    }
    // Adds a row straight to the database file and returns its ID for stored(). The four named
    // columns are inserted last and replace any of the same name in more.
    qint64 contact(const char *first, const char *last, bool flag, QDate birthday, const QVariantMap &more = {})
    {
        QVariantMap columns = more;
        columns.insert(QStringLiteral("FirstName"), QString::fromUtf8(first));
        columns.insert(QStringLiteral("LastName"), QString::fromUtf8(last));
        columns.insert(QStringLiteral("BirthdayFlag"), flag ? 1 : 0);
        columns.insert(QStringLiteral("Birthday"), oleDay(birthday));
        return addContactRow(path, columns, QString::fromUtf8(first));
    }
    // Reads through a connection of its own, so the result is what reached the file and not what
    // the form or its table still holds.
    QString stored(qint64 id, const char *column)
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        engine::Query q(c);
        q.setSql(QStringLiteral("select [%1] from Contacts where ID = %2").arg(QLatin1String(column)).arg(id));
        q.open();
        const QVariant v = q.value(0);
        // Memo holds a formatted note body, so it is loaded into a document and compared as plain
        // text.
        if (QLatin1String(column) == QLatin1String("Memo")) {
            QTextDocument doc;
            notebody::load(v.toByteArray(), doc);
            return doc.toPlainText();
        }
        return v.toString();
    }

    struct Shown {
        QString firstName, lastName, note;
        QDate date;
        QRect picture;
        QString photoError;
    };
    QString path;
    QList<Shown> shown;
    std::function<void(TBirthdayForm &)> whileShown;
    // Must be declared before installedClock, which takes its address: members are built in this
    // order and destroyed in reverse, so the clock outlives its installation.
    FixedClock clock{QDateTime(QDate(2026, 12, 31), QTime(9, 0))};
    ScopedInstall<Clock> installedClock{&clock};
};

TEST_F(BirthdayCheck, EachDueContactGetsItsWindowInTableOrderAndAPhotoThatFailsStopsNothing)
{
    // One day ahead across the turn of the year. The picture is taller than the panel's shape, so
    // the height limits it. At 82 by 165 in the 138 by 170 panel, 56 pixels remain across and 5
    // down, which puts it at 28 and, halved without the fraction, at 2.
    contact("Ann", "Lee", true, QDate(1990, 1, 1),
            {{QStringLiteral("PhotoType"), 2}, {QStringLiteral("Photo"), pictureBytes(QSize(100, 200), "JPEG")}});
    contact("Bob", "Off", false, QDate(1985, 12, 31)); // the reminder is off
    contact("Cid", "Far", true, QDate(1985, 1, 3));    // three days ahead
    // Due today, with bytes that are no bitmap: the window must still open and carry the error
    // itself.
    contact("Dee", "Broken", true, QDate(1970, 12, 31),
            {{QStringLiteral("PhotoType"), 1}, {QStringLiteral("Photo"), QByteArray("BM not a bitmap")}});
    // Type 7 is not one the program can show. The error text has to name the number.
    contact("Eve", "Odd", true, QDate(1970, 1, 2), {{QStringLiteral("PhotoType"), 7}, {QStringLiteral("Photo"), QByteArray("x")}});
    contact("Fay", "Plain", true, QDate(1999, 12, 31));

    showForm();
    // Ann, Dee, Eve and Fay. Bob's flag is off, and Cid's birthday is one day past the two
    // allowed.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].firstName, QStringLiteral("Ann"));
    EXPECT_EQ(shown[0].lastName, QStringLiteral("Lee"));
    EXPECT_EQ(shown[0].date, QDate(1990, 1, 1));
    // Fitted into the panel's inner 134 by 166 and centred in the 138 by 170 panel: 82 by 165.
    EXPECT_EQ(shown[0].picture, QRect(28, 2, 82, 165));
    EXPECT_TRUE(shown[0].photoError.isEmpty());
    EXPECT_EQ(shown[1].firstName, QStringLiteral("Dee"));
    EXPECT_FALSE(shown[1].photoError.isEmpty());
    EXPECT_EQ(shown[1].picture, QRect());
    EXPECT_EQ(shown[2].firstName, QStringLiteral("Eve"));
    EXPECT_TRUE(shown[2].photoError.contains(QLatin1String("7")));
    EXPECT_EQ(shown[3].firstName, QStringLiteral("Fay"));
    EXPECT_EQ(shown[3].picture, QRect()); // no photo: an empty picture area
    EXPECT_TRUE(shown[3].photoError.isEmpty());
    // Photo errors belong in the window's label and not in a message box. The text after << is
    // evaluated only on failure, so first() is not called on an empty list.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.first().text.toStdString();
    EXPECT_EQ(prompts.dialogs.count(QStringLiteral("BirthdayForm")), 4);
    EXPECT_EQ(form->session().DatabaseOpen(), true);

    // Every opening checks again; one opened read-only never does.
    shown.clear();
    // shown is cleared once for both openings: the read-only one must add nothing, so the four
    // counted at the end come from the writable one.
    form->session().OpenDatabase(path, engine::Access::ReadOnly);
    ASSERT_TRUE(form->session().DatabaseOpen());
    EXPECT_TRUE(shown.isEmpty());
    form->session().OpenDatabase(path);
    EXPECT_EQ(shown.size(), 4);
}

TEST_F(BirthdayCheck, WhatIsTypedInTheWindowIsStoredToTheContact)
{
    const qint64 ann = contact("Ann", "Lee", true, QDate(1990, 1, 1));
    // Two days ahead, the last day still due, so a second window follows Ann's and can reveal text
    // carried over.
    const qint64 bob = contact("Bob", "Day", true, QDate(1990, 1, 2));
    // Edits only in Ann's window, told by the first name it shows, and leaves Bob's as it was.
    whileShown = [](TBirthdayForm &w) {
        if (w.FirstNameDBEdit->text() == QLatin1String("Ann")) {
            w.FirstNameDBEdit->setText(QStringLiteral("Annie"));
            w.GeneralDBRichViewEdit->textCursor().insertText(QStringLiteral("Send a card"));
        }
    };
    showForm();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(stored(ann, "FirstName"), QStringLiteral("Annie"));
    EXPECT_EQ(stored(ann, "LastName"), QStringLiteral("Lee"));
    EXPECT_EQ(stored(ann, "Memo"), QStringLiteral("Send a card"));
    // The next row must not receive the edit made in the window before it.
    EXPECT_EQ(stored(bob, "FirstName"), QStringLiteral("Bob"));
    // Bob's window showed Bob's own note, not what was typed for Ann.
    EXPECT_TRUE(shown[1].note.isEmpty());
    // The check must not leave the table in edit mode once the last window has closed.
    EXPECT_FALSE(dm.ContactsTable.isEditing());
}

TEST_F(BirthdayCheck, AFailedWriteIsReportedOnceKeepsTheFileAndTheOpeningGoesOn)
{
    const qint64 ann = contact("Ann", "Lee", true, QDate(1990, 1, 1));
    contact("Bob", "Day", true, QDate(1990, 1, 2));
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // Added after the contacts, and it stops updates only, so the rows stay readable and due
        // while a changed contact cannot be written back.
        c.execute(QStringLiteral("create trigger fail before update on Contacts begin select raise(abort, 'disk full'); end"));
        c.close();
    }
    whileShown = [](TBirthdayForm &w) {
        if (w.FirstNameDBEdit->text() == QLatin1String("Ann"))
            w.LastNameDBEdit->setText(QStringLiteral("Leigh"));
    };
    showForm();
    EXPECT_EQ(shown.size(), 2);
    // Only Ann's window changes anything, so one message is expected. Bob's window still appears
    // after it.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].text.contains(QLatin1String("disk full"))) << prompts.messages[0].text.toStdString();
    // The file keeps the old name, and the failed edit is not left pending in the table.
    EXPECT_EQ(stored(ann, "LastName"), QStringLiteral("Lee"));
    EXPECT_TRUE(form->session().DatabaseOpen());
    EXPECT_FALSE(dm.ContactsTable.isEditing());
}

TEST_F(BirthdayCheck, ADatabaseWithoutDueContactsShowsNothing)
{
    // 1 June is day 152 and today is day 365, so the birthday is 152 days ahead, far beyond 2.
    contact("Ann", "Lee", true, QDate(1990, 6, 1));
    showForm();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(BirthdayCheck, TheWindowAsDesigned)
{
    makeForm();
    // The window exists as soon as the main form is made, so its design can be checked without a
    // due contact.
    TBirthdayForm *w = form->birthdayForm();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Happy Birthday!"));
    EXPECT_EQ(w->size(), QSize(436, 223));
    EXPECT_EQ(w->PhotoPanel->size(), QSize(138, 170));
    EXPECT_TRUE(w->GeneralDBRichViewEdit->isEnabled() && !w->GeneralDBRichViewEdit->isReadOnly());
    EXPECT_EQ(w->OKButton->text(), QStringLiteral("OK"));
}

TEST_F(BirthdayCheck, TheShippedLanguagesCoverTheBirthdayWindowAndTheReport)
{
    makeForm();
    const QString shipped = QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/");
    // Without this count the test would pass if no window matched the two names. Each language
    // gives 4 keys and 32 keys, so two languages give 72.
    int checked = 0;
    for (QWidget *window : languageui::windows()) {
        const QString section = window->objectName();
        if (section != QLatin1String("BirthdayForm") && section != QLatin1String("ContactsReportForm"))
            continue;
        // A window's caption is stored under the section's own name, so the section is also the
        // first key.
        QStringList keys{section};
        // Line edits are left out because their text is a contact's data and not a caption.
        // Components without text have nothing to translate.
        for (QObject *c : languageui::components(window))
            if (!qobject_cast<QLineEdit *>(c) && !languageui::currentText(c).isEmpty())
                keys << c->objectName();
        for (const char *name : {"German", "Russian"}) {
            const IniFile file(shipped + QString::fromLatin1(name) + QStringLiteral(".lng"));
            ASSERT_TRUE(file.loadError().isEmpty());
            for (const QString &key : keys) {
                EXPECT_FALSE(language::value(file, section, key).isEmpty()) << name << " " << section.toStdString()
                                                                            << "/" << key.toStdString();
                ++checked;
            }
        }
    }
    // Each language: the window's caption, two labels and the button; the report's caption, three
    // headings and 28 labels.
    EXPECT_EQ(checked, 2 * ((1 + 2 + 1) + (1 + 3 + 28)));

    // A small language file made for the test, so the texts expected below do not depend on the
    // shipped translation. It is applied to a window that already exists, which must change in
    // place.
    writeLanguage(QStringLiteral("German"), "[BirthdayForm]\nBirthdayForm=Alles Gute!\nFirstNameLabel=Vorname\n");
    form->applyLanguage(QStringLiteral("German"));
    EXPECT_EQ(form->birthdayForm()->windowTitle(), QStringLiteral("Alles Gute!"));
    EXPECT_EQ(form->birthdayForm()->FirstNameLabel->text(), QStringLiteral("Vorname"));
}

} // namespace
