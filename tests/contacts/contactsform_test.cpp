// The contact card on a real database with the tree's workspace: loading a contact, the
// "Display as" box renaming the item, the coded boxes, the birthday, the buttons, the pending
// edits, the photo and its viewer, driven as a user would with scripted prompts.
#include "appfixture.h"
#include "contacts/desktop.h"
#include "contacts/photo.h"
#include "contacts/ui/contactsform.h"
#include "contacts/ui/photoform.h"
#include "core/clock.h"
#include "core/inifile.h"
#include "core/oledate.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "notes/notebody.h"
#include "notes/ui/noteeditorpanel.h"
#include "storage/datamodule.h"
#include "testsupport.h"
#include "tree/passwords.h"
#include "tree/treetext.h"
#include "tree/ui/columnlimit.h"
#include "tree/workspace.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using namespace kp;
using namespace kp::test;

namespace {

constexpr int ContactMode = 2;

QByteArray encoded(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct CaptionObserver {
    void listen(TreeEvents &events)
    {
        QObject::connect(&events, &TreeEvents::captionChanged, [this](const QString &caption) { captions << caption; });
    }
    QStringList captions;
};

// The card docked for the contacts page of a workspace over a real file: contact "Ann Lee"
// (item 1, row 501), contact "Bob" (item 2, row 502) and a note (item 3).
class ContactCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Contacts.mdb"));
        TDM().CreateDatabase(path);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, LastName, MiddleName, PersonalPhone, "
                                 "PersonalEmail, BusinessWeb, PersonalAddress, Saluation, Personal01Type, "
                                 "Business04Type, BirthdayFlag, Birthday, PhotoType) "
                                 "values (501, 1, 'Ann', 'Lee', '', '555 0100', 'ann@example.org', "
                                 "'https://lee.example.org', 'Line one\r\nLine two', 2, 6, -1, 1, 29000, 0)"));
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, PhotoType) values (502, 2, 'Bob', 0)"));
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (601, 3, ?)"), {QByteArray("note")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 2, 0, 0, 'Ann Lee', '', 501), (2, 0, 2, 0, 1, 'Bob', '', 502), "
                                 "(3, 0, 1, 0, 2, 'Plan', '', 601)"));
        c.close();
        ini = std::make_unique<IniFile>(home.filePath(QStringLiteral("KorvelPad.ini")));
        makeCard();
        workspace.setSession(&session);
        observer.listen(workspace.events());
        session.OpenDatabase(path);
        ASSERT_TRUE(session.DatabaseOpen());
        select(QStringLiteral("Ann Lee"));
    }
    void TearDown() override
    {
        session.CloseDatabase();
        workspace.pages().setView(PageKind::Contacts, nullptr);
        card.reset();
    }
    void makeCard()
    {
        workspace.pages().setView(PageKind::Contacts, nullptr);
        card = std::make_unique<TContactsForm>(ini.get());
        card->setDataModule(&dm);
        card->setWorkspace(&workspace);
        card->resize(800, 600);
        workspace.pages().setView(PageKind::Contacts, card.get());
    }
    TreeNode *node(const QString &title)
    {
        TreeNode *found = nullptr;
        workspace.state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == title)
                found = n;
        });
        return found;
    }
    void select(const QString &title)
    {
        TreeNode *n = node(title);
        ASSERT_NE(n, nullptr) << title.toStdString();
        workspace.selectNode(n);
    }
    // A column of a Contacts row as the file holds it.
    QVariant stored(int id, const QString &column)
    {
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT [%1] FROM Contacts WHERE ID = %2").arg(column).arg(id));
        q.open();
        return q.value(0);
    }
    QString storedTitle(int id)
    {
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT Title FROM Items WHERE ID = %1").arg(id));
        q.open();
        return q.value(0).toString();
    }
    void failWrites(bool fail)
    {
        const char *sql = fail ? "CREATE TRIGGER refuse BEFORE UPDATE ON Contacts BEGIN SELECT RAISE(ABORT, 'refused'); END"
                               : "DROP TRIGGER refuse";
        ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    QLineEdit *edit(const char *column) { return qobject_cast<QLineEdit *>(card->field(QLatin1String(column))); }
    void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        QTest::keyClicks(box, text);
    }
    QString writeFile(const char *name, const QByteArray &bytes)
    {
        const QString file = home.filePath(QString::fromUtf8(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }

    TempHome home;
    ActingPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    contacts::RecordingDesktop desktop;
    ScopedInstall<contacts::Desktop> installedDesktop{&desktop};
    QString path;
    std::unique_ptr<IniFile> ini;
    std::unique_ptr<TContactsForm> card;
    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace workspace{dm, texts};
    DatabaseSession session{dm, texts};
    CaptionObserver observer;
};

TEST_F(ContactCard, ShowsTheRowInEveryBoxAndItsTwin)
{
    ASSERT_TRUE(card->isVisible() || !card->isHidden());
    EXPECT_EQ(card->DisplayAsComboBox->currentText(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(edit("FirstName")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(edit("PersonalPhone")->text(), QStringLiteral("555 0100"));
    const QList<QWidget *> phones = card->fields(QStringLiteral("PersonalPhone"));
    ASSERT_EQ(phones.size(), 2); // the "General" summary and the "Home" tab
    EXPECT_EQ(qobject_cast<QLineEdit *>(phones.first())->text(), QStringLiteral("555 0100"));
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(card->field(QStringLiteral("PersonalAddress")))->toPlainText(),
              QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(card->SalutationComboBox->currentText(), QStringLiteral("Mrs."));
    EXPECT_EQ(card->PersonalTypeBoxes[0]->currentText(), QStringLiteral("Pager"));
    EXPECT_EQ(card->PersonalTypeBoxes[1]->currentText(), QString()); // an empty column is 0
    EXPECT_EQ(card->BusinessTypeBoxes[3]->currentText(), QString()); // -1: typed text, not kept
    EXPECT_TRUE(card->BirthdayDBCheckBox->isChecked());
    EXPECT_TRUE(card->BirthdayDateTimePicker->isEnabled());
    EXPECT_EQ(card->BirthdayDateTimePicker->date(), oledate::toDateTime(29000).date());

    // Typing into one box of a twin shows in the other; loading and looking changed nothing.
    type(qobject_cast<QLineEdit *>(phones.first()), QStringLiteral("1"));
    EXPECT_EQ(edit("PersonalPhone")->text(), QStringLiteral("555 01001"));
    EXPECT_FALSE(dm.ContactsTable.isEditing());
    EXPECT_EQ(stored(501, QStringLiteral("PersonalAddress")).toString(), QStringLiteral("Line one\r\nLine two"));
    select(QStringLiteral("Bob"));
    EXPECT_EQ(stored(501, QStringLiteral("PersonalPhone")).toString(), QStringLiteral("555 01001"));
    // An untouched multi-line box keeps the row's own line breaks.
    EXPECT_EQ(stored(501, QStringLiteral("PersonalAddress")).toString(), QStringLiteral("Line one\r\nLine two"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ContactCard, DisplayAsOffersTheNameChoicesAndRenamesOnEveryKeystroke)
{
    edit("MiddleName")->setText(QStringLiteral("May"));
    card->DisplayAsComboBoxDropDown();
    QStringList shown;
    for (int i = 0; i < card->DisplayAsComboBox->count(); ++i)
        shown << card->DisplayAsComboBox->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Ann Lee", "Lee Ann", "Ann Lee", "Ann May Lee", "Lee Ann May", "Ann", "Lee"}));
    EXPECT_EQ(card->DisplayAsComboBox->currentText(), QStringLiteral("Ann Lee"));

    // Choosing an entry renames the item: the tree, the Items row and the caption follow.
    observer.captions.clear();
    card->DisplayAsComboBox->setCurrentIndex(3);
    emit card->DisplayAsComboBox->textActivated(card->DisplayAsComboBox->currentText());
    EXPECT_EQ(node(QStringLiteral("Ann May Lee"))->record->Title, QStringLiteral("Ann May Lee"));
    EXPECT_EQ(storedTitle(1), QStringLiteral("Ann May Lee"));
    ASSERT_FALSE(observer.captions.isEmpty());
    EXPECT_TRUE(observer.captions.last().startsWith(QStringLiteral("Ann May Lee - ")));

    // Typing: each keystroke is a rename; clearing leaves an empty title.
    QLineEdit *box = card->DisplayAsComboBox->lineEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("Dr"));
    EXPECT_EQ(storedTitle(1), QStringLiteral("Dr"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(storedTitle(1), QStringLiteral("D"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(storedTitle(1), QString());
    EXPECT_EQ(workspace.state().tree().current()->record->Title, QString());

    // A rename in the tree shows in the box.
    workspace.rename(workspace.state().tree().current(), QStringLiteral("Ann"));
    EXPECT_EQ(card->DisplayAsComboBox->currentText(), QStringLiteral("Ann"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ContactCard, AFailedRenameIsReportedOnceAndChangesNothing)
{
    ASSERT_EQ(sqlite3_exec(dm.Connection.handle(),
                           "CREATE TRIGGER refuse BEFORE UPDATE ON Items BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    QLineEdit *box = card->DisplayAsComboBox->lineEdit();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(storedTitle(1), QStringLiteral("Ann Lee"));
    EXPECT_EQ(node(QStringLiteral("Ann Lee"))->record->Title, QStringLiteral("Ann Lee"));
    EXPECT_FALSE(dm.ItemsTable.isEditing());
    ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST_F(ContactCard, CodedBoxesStoreTheirPositionsAtOnce)
{
    // Typed text stores -1; the box is empty when the contact is shown again.
    QLineEdit *salutation = card->SalutationComboBox->lineEdit();
    salutation->setFocus();
    salutation->selectAll();
    QTest::keyClicks(salutation, QStringLiteral("Dr."));
    EXPECT_EQ(stored(501, QStringLiteral("Saluation")).toInt(), -1);
    EXPECT_FALSE(dm.ContactsTable.isEditing());

    // Choosing "Pager" stores 6, and it reads "Pager" after reselecting.
    QComboBox *type = card->BusinessTypeBoxes[1];
    type->setCurrentIndex(6);
    emit type->activated(6);
    EXPECT_EQ(stored(501, QStringLiteral("Business02Type")).toInt(), 6);
    // Typing an entry's exact text is that entry.
    QLineEdit *typed = card->BusinessTypeBoxes[2]->lineEdit();
    typed->setFocus();
    QTest::keyClicks(typed, QStringLiteral("ICQ"));
    EXPECT_EQ(stored(501, QStringLiteral("Business03Type")).toInt(), 12);

    select(QStringLiteral("Bob"));
    select(QStringLiteral("Ann Lee"));
    EXPECT_EQ(card->SalutationComboBox->currentText(), QString());
    EXPECT_EQ(card->BusinessTypeBoxes[1]->currentText(), QStringLiteral("Pager"));
    EXPECT_EQ(card->BusinessTypeBoxes[2]->currentText(), QStringLiteral("ICQ"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ContactCard, ANewContactHasNoBirthdayAndTodaysDate)
{
    const QDateTime created(QDate(2026, 3, 14), QTime(9, 30));
    FixedClock clock(created);
    ScopedInstall<Clock> installedClock(&clock);
    select(QStringLiteral("Bob"));
    TreeNode *added = workspace.addItem(PageKind::Contacts);
    ASSERT_NE(added, nullptr);
    workspace.selectNode(added);
    EXPECT_FALSE(card->BirthdayDBCheckBox->isChecked());
    EXPECT_FALSE(card->BirthdayDateTimePicker->isEnabled());
    EXPECT_EQ(card->BirthdayDateTimePicker->date(), created.date());

    // Checking the box enables the picker and keeps the stored moment until the date is set.
    card->BirthdayDBCheckBox->click();
    EXPECT_TRUE(card->BirthdayDateTimePicker->isEnabled());
    workspace.storePage();
    const int id = int(added->record->LinkID);
    EXPECT_TRUE(stored(id, QStringLiteral("BirthdayFlag")).toBool());
    EXPECT_DOUBLE_EQ(stored(id, QStringLiteral("Birthday")).toDouble(), oledate::fromDateTime(created));

    card->BirthdayDateTimePicker->setDate(QDate(1990, 5, 17));
    EXPECT_DOUBLE_EQ(stored(id, QStringLiteral("Birthday")).toDouble(),
                     oledate::fromDateTime(QDate(1990, 5, 17).startOfDay()));
    EXPECT_FALSE(dm.ContactsTable.isEditing());
}

TEST_F(ContactCard, ButtonsOpenTheFieldsTextAsTyped)
{
    const struct {
        const char *column;
        const char *typed;
        const char *opened;
    } cases[] = {
        {"PersonalPhone", " 555 0100 ", "tel: 555 0100 "},
        {"PersonalMobile", "+49 170 1", "tel:+49 170 1"},
        {"PersonalEmail", " ann lee@example.org", "mailto: ann lee@example.org"},
        {"PersonalWeb", "https://ann.example.org/a b", "https://ann.example.org/a b"},
        {"BusinessPhone", "(030) 12-34", "tel:(030) 12-34"},
        {"BusinessMobile", "0171", "tel:0171"},
        {"BusinessEmail", "lee+work@example.org?subject=Hi", "mailto:lee+work@example.org?subject=Hi"},
        {"BusinessWeb", "http://example.org/100%", "http://example.org/100%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        desktop.opened.clear();
        // Typed into the "General" summary box and not stored yet: the button uses it.
        auto *box = qobject_cast<QLineEdit *>(card->fields(QLatin1String(c.column)).first());
        box->clear();
        type(box, QString::fromUtf8(c.typed));
        card->contactAction(QLatin1String(c.column))->trigger();
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(QUrl::fromPercentEncoding(desktop.opened.first().toEncoded()), QString::fromUtf8(c.opened));
    }
    // An empty field opens nothing; a failed open says nothing.
    desktop.opened.clear();
    edit("BusinessEmail")->clear();
    card->contactAction(QStringLiteral("BusinessEmail"))->trigger();
    EXPECT_TRUE(desktop.opened.isEmpty());
    desktop.succeeds = false;
    card->contactAction(QStringLiteral("PersonalPhone"))->trigger();
    EXPECT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The quick commands of the "Contact" menu: the box's text as it is now, stored or not, and
// unlike the buttons an empty box is asked for too.
TEST_F(ContactCard, QuickCommandsOpenWhatTheBoxShowsNowEvenEmpty)
{
    const struct {
        const char *column;
        const char *action;
        const char *typed;
        const char *opened;
    } cases[] = {
        {"PersonalPhone", "QuickPersonalPhoneAction", " 555 0199 ", "tel: 555 0199 "},
        {"PersonalMobile", "QuickPersonalMobileAction", "+49 170 1", "tel:+49 170 1"},
        {"PersonalEmail", "QuickPersonalEmailAction", "ann.new@example.org", "mailto:ann.new@example.org"},
        {"PersonalWeb", "QuickPersonalWebAction", "ann.example.org/a", "http://ann.example.org/a"},
        {"BusinessPhone", "QuickBusinessPhoneAction", "(030) 12-34", "tel:(030) 12-34"},
        {"BusinessMobile", "QuickBusinessMobileAction", "0171", "tel:0171"},
        {"BusinessEmail", "QuickBusinessEmailAction", "lee+work@example.org?subject=Hi", "mailto:lee+work@example.org?subject=Hi"},
        {"BusinessWeb", "QuickBusinessWebAction", "https://lee.example.org/new", "https://lee.example.org/new"},
    };
    const QList<QMenu *> menus = card->makeMenus(card.get());
    ASSERT_EQ(menus.size(), 1);
    QStringList inMenu;
    for (const QAction *a : menus.first()->actions())
        if (!a->isSeparator())
            inMenu << a->objectName();
    QStringList expected;
    for (const auto &c : cases)
        expected << QLatin1String(c.action);
    EXPECT_EQ(inMenu, expected);

    const QString storedWeb = stored(501, QStringLiteral("BusinessWeb")).toString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        QAction *quick = card->findChild<QAction *>(QLatin1String(c.action));
        ASSERT_NE(quick, nullptr);
        EXPECT_EQ(quick, card->quickAction(QLatin1String(c.column)));
        ASSERT_TRUE(quick->isEnabled());
        // Typed on the "Home" or "Work" tab, the General tab's twin not in focus, nothing stored.
        QLineEdit *box = edit(c.column);
        box->clear();
        type(box, QString::fromUtf8(c.typed));
        desktop.opened.clear();
        quick->trigger();
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(QUrl::fromPercentEncoding(desktop.opened.first().toEncoded()), QString::fromUtf8(c.opened));
        // The same request as the field's button.
        card->contactAction(QLatin1String(c.column))->trigger();
        ASSERT_EQ(desktop.opened.size(), 2);
        EXPECT_EQ(desktop.opened[1], desktop.opened[0]);

        box->clear();
        desktop.opened.clear();
        quick->trigger();
        ASSERT_EQ(desktop.opened.size(), 1) << "an empty box is asked for too";
        const QString column = QLatin1String(c.column);
        EXPECT_EQ(desktop.opened.first().toString(), column.endsWith(QLatin1String("Email")) ? QStringLiteral("mailto:")
                                                     : column.endsWith(QLatin1String("Web"))  ? QString()
                                                                                               : QStringLiteral("tel:"));
    }
    EXPECT_EQ(stored(501, QStringLiteral("BusinessWeb")).toString(), storedWeb) << "nothing was stored by asking";

    // Away from the card the commands are off and ask for nothing.
    select(QStringLiteral("Plan"));
    desktop.opened.clear();
    for (const auto &c : cases) {
        QAction *quick = card->quickAction(QLatin1String(c.column));
        EXPECT_FALSE(quick->isEnabled()) << c.column;
        card->QuickActionExecute(QLatin1String(c.column));
    }
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
    qDeleteAll(menus);
}

TEST_F(ContactCard, TheActiveTabIsRememberedExceptTheNoteTab)
{
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 0}, {0, 0}};
    for (const auto &[shown, next] : cases) {
        card->PageControl->setCurrentIndex(shown);
        card->FormDestroy();
        makeCard();
        EXPECT_EQ(card->PageControl->currentIndex(), next) << shown;
    }
    EXPECT_EQ(ini->readString(QStringLiteral("ContactsForm"), QStringLiteral("ActivePage")), QStringLiteral("General"));
    ini->writeString(QStringLiteral("ContactsForm"), QStringLiteral("ActivePage"), QStringLiteral("View"));
    makeCard();
    EXPECT_EQ(card->PageControl->currentIndex(), 1);
}

// The context menu as it would show: captions, "|" for a separator, submenus by title.
QStringList shownMenu(const QMenu *menu)
{
    QStringList items;
    for (const QAction *a : menu->actions()) {
        if (!a->isVisible())
            continue;
        items << (a->isSeparator() ? QStringLiteral("|") : a->text());
    }
    return items;
}

// The card's note editor has the note page's context menu without the table commands, and
// offers "Object Properties..." for a picture or a line but not for a table.
TEST_F(ContactCard, TheNoteTabsContextMenuHasNoTableCommands)
{
    TNoteEditorPanel *editor = card->NoteEditor;
    QTextCursor c(editor->DBRichViewEdit->document());
    c.insertText(QStringLiteral("text "));
    c.insertTable(2, 2);
    editor->DBRichViewEdit->setTextCursor(c);
    ASSERT_NE(editor->currentTable(), nullptr);
    editor->PopupMenuPopup();
    const QStringList card = {QStringLiteral("Cu&t"), QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("|"),
                              QStringLiteral("&Font..."), QStringLiteral("&Paragraph..."),
                              QStringLiteral("&Bullets and Numbering..."), QStringLiteral("|"),
                              QStringLiteral("Hypertext &Link")};
    EXPECT_EQ(shownMenu(editor->PopupMenu), card);

    QTextCursor picture(editor->DBRichViewEdit->document());
    QTextImageFormat image;
    image.setName(QStringLiteral("data:image/png;base64,"));
    picture.insertImage(image);
    picture.movePosition(QTextCursor::Start);
    editor->DBRichViewEdit->setTextCursor(picture);
    editor->PopupMenuPopup();
    QStringList withObject = card;
    withObject.insert(8, QStringLiteral("Object &Properties..."));
    withObject.insert(9, QStringLiteral("|"));
    EXPECT_EQ(shownMenu(editor->PopupMenu), withObject);

    // The note page keeps its table submenu and the table's properties.
    TNoteEditorPanel page;
    QTextCursor inPage(page.DBRichViewEdit->document());
    inPage.insertTable(2, 2);
    page.DBRichViewEdit->setTextCursor(inPage);
    page.PopupMenuPopup();
    EXPECT_TRUE(shownMenu(page.PopupMenu).contains(QStringLiteral("Table")));
    EXPECT_TRUE(shownMenu(page.PopupMenu).contains(QStringLiteral("Object &Properties...")));
}

// The card's note (its "Note" tab and the small editor of "General" show one document) wraps
// anywhere once a long unbroken line is pasted into either editor; ordinary text keeps word wrap.
TEST_F(ContactCard, ALongLinePastedIntoTheNoteIsWrappedAnywhere)
{
    const struct {
        const char *contact;
        TNoteEditor *editor;
    } cases[] = {{"Ann Lee", card->NoteEditor->DBRichViewEdit}, {"Bob", card->GeneralDBRichViewEdit}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contact);
        select(QString::fromLatin1(c.contact));
        ASSERT_EQ(c.editor->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        c.editor->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QStringLiteral("some ordinary words ").repeated(2000));
        c.editor->paste();
        EXPECT_EQ(c.editor->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        QApplication::clipboard()->setText(QString(100000, QLatin1Char('x')));
        c.editor->paste();
        EXPECT_TRUE(c.editor->toPlainText().endsWith(QLatin1String("xxx")));
        EXPECT_EQ(card->NoteEditor->DBRichViewEdit->wordWrapMode(), QTextOption::WrapAnywhere);
        EXPECT_EQ(card->GeneralDBRichViewEdit->wordWrapMode(), QTextOption::WrapAnywhere);
    }
}

TEST_F(ContactCard, ColumnsShareEachTabsWidth)
{
    card->showPage();
    for (int width : {700, 901}) {
        card->resize(width, 600);
        QCoreApplication::processEvents();
        for (int tab = 0; tab < 3; ++tab) {
            card->PageControl->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const int tabWidth = card->PageControl->widget(tab)->width();
            const QRect left = card->columnRect(tab, false);
            const QRect right = card->columnRect(tab, true);
            EXPECT_EQ(left.width(), (tabWidth - 18) / 2 - 8) << width << " " << tab;
            EXPECT_EQ(right.width(), left.width());
            EXPECT_EQ(right.left(), left.width() + 26);
        }
    }
}

TEST_F(ContactCard, PendingEditsAreStoredOnLeavingAndOnDeactivation)
{
    type(edit("FirstName"), QStringLiteral("e"));
    type(edit("Spouse"), QStringLiteral("Tom"));
    EXPECT_EQ(stored(501, QStringLiteral("FirstName")).toString(), QStringLiteral("Ann"));
    select(QStringLiteral("Plan")); // another kind of page
    EXPECT_EQ(stored(501, QStringLiteral("FirstName")).toString(), QStringLiteral("Anne"));
    EXPECT_EQ(stored(501, QStringLiteral("Spouse")).toString(), QStringLiteral("Tom"));

    select(QStringLiteral("Ann Lee"));
    // Typing back what the box first showed is an edit too, once the row holds another value.
    type(edit("Nickname"), QStringLiteral("A"));
    card->FormDeactivate();
    EXPECT_EQ(stored(501, QStringLiteral("Nickname")).toString(), QStringLiteral("A"));
    QTest::keyClick(edit("Nickname"), Qt::Key_Backspace);
    card->FormDeactivate();
    EXPECT_EQ(stored(501, QStringLiteral("Nickname")).toString(), QString());

    auto *memo = qobject_cast<QPlainTextEdit *>(card->field(QStringLiteral("PersonalMemo")));
    memo->setPlainText(QString::fromUtf8("Grüße\nzwei"));
    card->GeneralDBRichViewEdit->setFocus();
    QTest::keyClicks(card->GeneralDBRichViewEdit, QStringLiteral("Met at the fair"));
    card->FormDeactivate();
    EXPECT_FALSE(dm.ContactsTable.isEditing());
    EXPECT_EQ(stored(501, QStringLiteral("PersonalMemo")).toByteArray(), QString::fromUtf8("Grüße\nzwei").toUtf8());
    // Memo is stored as a note's body, and the "Note" tab edits the same document.
    const QByteArray body = stored(501, QStringLiteral("Memo")).toByteArray();
    EXPECT_EQ(body, notebody::store(*card->NoteEditor->DBRichViewEdit->document()));
    QTextDocument back;
    notebody::load(body, back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Met at the fair"));
    EXPECT_EQ(card->NoteEditor->DBRichViewEdit->toPlainText(), QStringLiteral("Met at the fair"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ContactCard, AFailedWriteIsReportedOnceAndLosesNothing)
{
    type(edit("LastName"), QStringLiteral("s"));
    QTest::keyClicks(card->GeneralDBRichViewEdit, QStringLiteral("memo"));
    failWrites(true);
    // A write at once takes the pending edits along and fails as one.
    card->BusinessTypeBoxes[0]->setCurrentIndex(3);
    emit card->BusinessTypeBoxes[0]->activated(3);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.first().icon, MessageIcon::Error);
    EXPECT_FALSE(dm.ContactsTable.isEditing());
    EXPECT_EQ(card->BusinessTypeBoxes[0]->currentText(), QString()); // shows what is stored
    card->FormDeactivate();
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(stored(501, QStringLiteral("LastName")).toString(), QStringLiteral("Lee"));
    EXPECT_EQ(edit("LastName")->text(), QStringLiteral("Lees"));

    failWrites(false);
    card->FormDeactivate();
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(stored(501, QStringLiteral("LastName")).toString(), QStringLiteral("Lees"));
    QTextDocument back;
    notebody::load(stored(501, QStringLiteral("Memo")).toByteArray(), back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("memo"));
    EXPECT_EQ(stored(501, QStringLiteral("Business01Type")).toInt(), 0); // the failed choice was not stored
}

TEST_F(ContactCard, PhotosAreAddedRefusedAndDeleted)
{
    const QByteArray jpeg = encoded({100, 200}, "JPEG");
    prompts.chooseFile(writeFile("PHOTO.JPG", jpeg));
    card->AddPhotoAction->trigger();
    EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 2);
    EXPECT_EQ(stored(501, QStringLiteral("Photo")).toByteArray(), jpeg);
    EXPECT_EQ(card->photo().size(), QSize(100, 200));
    EXPECT_EQ(card->PhotoImage->geometry(), QRect(28, 2, 82, 165));
    ASSERT_FALSE(prompts.fileDialogs.isEmpty());
    EXPECT_TRUE(prompts.fileDialogs.last().value(2).contains(QStringLiteral("*.jpeg")));

    // Neither BMP nor JPEG, or bytes that are not what the name says: refused, nothing stored.
    for (const auto &[name, bytes] : {std::pair{"me.png", encoded({8, 8}, "PNG")},
                                      std::pair{"me.jpg", encoded({8, 8}, "PNG")},
                                      std::pair{"me.bmp", QByteArray("not a picture")}}) {
        SCOPED_TRACE(name);
        prompts.messages.clear();
        prompts.chooseFile(writeFile(name, bytes));
        card->AddPhotoAction->trigger();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages.first().text.contains(QLatin1String(name)));
        EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 2);
        EXPECT_EQ(stored(501, QStringLiteral("Photo")).toByteArray(), jpeg);
    }
    // A missing file is reported.
    prompts.messages.clear();
    prompts.chooseFile(home.filePath(QStringLiteral("gone.bmp")));
    card->AddPhotoAction->trigger();
    EXPECT_EQ(prompts.messages.size(), 1);

    prompts.messages.clear();
    const QByteArray bmp = encoded({268, 166}, "BMP");
    prompts.chooseFile(writeFile("wide.bmp", bmp));
    card->AddPhotoAction->trigger();
    EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 1);
    EXPECT_EQ(card->PhotoImage->geometry(), QRect(2, 43, 134, 83));

    card->DeletePhotoAction->trigger();
    EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 0);
    EXPECT_TRUE(stored(501, QStringLiteral("Photo")).isNull());
    EXPECT_TRUE(card->photo().isNull());
    EXPECT_FALSE(card->PhotoImage->isVisibleTo(card->PhotoPanel));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ContactCard, AFailedPhotoWriteStoresNothing)
{
    failWrites(true);
    prompts.chooseFile(writeFile("me.jpg", encoded({10, 10}, "JPEG")));
    card->AddPhotoAction->trigger();
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 0);
    EXPECT_TRUE(card->photo().isNull());
    failWrites(false);
}

TEST_F(ContactCard, DoubleClickAddsOrViewsAndTheViewerDeletesOnlyWithOK)
{
    // Empty: the file dialog.
    card->PhotoImageDblClick();
    EXPECT_EQ(prompts.fileDialogs.size(), 1);
    EXPECT_TRUE(prompts.dialogs.isEmpty());

    const QByteArray jpeg = encoded({40, 30}, "JPEG");
    prompts.chooseFile(writeFile("a.jpg", jpeg));
    card->AddPhotoAction->trigger();
    ASSERT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 2);

    // Filled: the viewer. "Clear photo" and the close box keep the photo.
    int shown = 0;
    prompts.onDialog = [&](const QString &name) {
        EXPECT_EQ(name, QStringLiteral("PhotoForm"));
        ++shown;
        EXPECT_EQ(card->PhotoForm->picture().size(), QSize(40, 30));
        EXPECT_EQ(card->PhotoForm->panelSize().height(), 33);
        card->PhotoForm->ClearPhotoActionExecute();
        return false;
    };
    card->PhotoImageDblClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 2);
    EXPECT_EQ(card->photo().size(), QSize(40, 30));

    // "Open photo" stores the new picture at once; "Clear photo" then "OK" deletes it.
    const QByteArray bmp = encoded({20, 10}, "BMP");
    prompts.onDialog = [&](const QString &) {
        prompts.chooseFile(writeFile("b.bmp", bmp));
        card->PhotoForm->OpenPhotoActionExecute();
        EXPECT_EQ(stored(501, QStringLiteral("Photo")).toByteArray(), bmp);
        EXPECT_EQ(card->PhotoForm->picture().size(), QSize(20, 10));
        card->PhotoForm->ClearPhotoActionExecute();
        card->PhotoForm->OKButtonClick();
        return true;
    };
    card->ViewPhotoAction->trigger();
    EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 0);
    EXPECT_TRUE(card->photo().isNull());

    // With a picture, OK keeps it.
    prompts.chooseFile(writeFile("c.jpg", jpeg));
    card->AddPhotoAction->trigger();
    prompts.onDialog = [&](const QString &) {
        card->PhotoForm->OKButtonClick();
        return true;
    };
    card->ViewPhotoAction->trigger();
    EXPECT_EQ(stored(501, QStringLiteral("PhotoType")).toInt(), 2);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST(PhotoViewer, SizedByThePictureAndTheScreen)
{
    TPhotoForm viewer;
    const QSize screen(1280, 1024);
    viewer.FormShow(QImage(QSize(640, 480), QImage::Format_RGB32), screen);
    EXPECT_EQ(viewer.panelSize(), QSize(643, 483));
    EXPECT_EQ(viewer.width(), 643);
    viewer.FormShow(QImage(QSize(1000, 2048), QImage::Format_RGB32), screen);
    EXPECT_EQ(viewer.panelSize(), QSize(503, 1027));
    // A picture narrower than the window can be: the panel is widened by 10.
    viewer.FormShow(QImage(QSize(20, 20), QImage::Format_RGB32), screen);
    EXPECT_GT(viewer.width(), 28);
    EXPECT_EQ(viewer.panelSize(), QSize(33, 23));
    viewer.FormShow(QImage(), screen);
    EXPECT_TRUE(viewer.picture().isNull());
}

// The viewer's commands answer to Alt and their underlined letter, in English and in a
// language that gives them other letters.
TEST(PhotoViewer, MnemonicsRunTheCommands)
{
    TPhotoForm viewer;
    int opened = 0;
    viewer.openPhoto = [&opened] {
        ++opened;
        return std::optional<QImage>();
    };
    viewer.FormShow(QImage(QSize(40, 30), QImage::Format_RGB32), QSize(1280, 1024));
    viewer.show();
    viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    ASSERT_FALSE(viewer.picture().isNull());
    QTest::keyClick(&viewer, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(opened, 1);
    QTest::keyClick(&viewer, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(viewer.picture().isNull());
    viewer.OpenPhotoAction->setText(QString::fromUtf8("Foto ö&ffnen"));
    QTest::keyClick(&viewer, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(opened, 1);
    QTest::keyClick(&viewer, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(opened, 2);
}

TEST_F(ContactCard, AStoredPhotoThatDoesNotDecodeIsReportedOnceAndThePageOpens)
{
    select(QStringLiteral("Bob"));
    dm.Connection.execute(QStringLiteral("update Contacts set PhotoType = 2, Photo = ? where ID = 501"),
                          {QByteArray("\xff\xd8\xff not really a picture")});
    prompts.messages.clear();
    select(QStringLiteral("Ann Lee"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.first().icon, MessageIcon::Error);
    EXPECT_TRUE(card->photo().isNull());
    EXPECT_FALSE(card->isHidden());
    EXPECT_EQ(edit("FirstName")->text(), QStringLiteral("Ann"));
}

TEST_F(ContactCard, TheReportActionsAskForTheReport)
{
    int previews = 0, prints = 0;
    QObject::connect(card.get(), &TContactsForm::previewReportRequested, [&] { ++previews; });
    QObject::connect(card.get(), &TContactsForm::printReportRequested, [&] { ++prints; });
    type(edit("Nickname"), QStringLiteral("Annie"));
    card->PreviewReportAction->trigger();
    card->PrintReportAction->trigger();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(prints, 1);
    // The toolbar holds the three commands in their order.
    QStringList names;
    for (QAction *a : card->TBXToolbar->actions())
        names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(names, (QStringList{"ViewPhotoAction", "|", "PreviewReportAction", "PrintReportAction"}));
}


// The Contacts and Items rows as the file holds them, read through a connection of its own.
QStringList storedRows(const QString &path)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    QStringList rows;
    for (const char *sql : {"SELECT * FROM Contacts ORDER BY ID", "SELECT * FROM Items ORDER BY ID"}) {
        engine::Query q(c);
        q.setSql(QLatin1String(sql));
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i)
                values << QString::fromLatin1(q.value(i).toByteArray().toHex());
            rows << values.join(u',');
        }
    }
    return rows;
}

// A locked contact selected with the prompt cancelled: the card is hidden and none of its
// commands, boxes or lists, nor the "Note" tab's editor, stores anything into any row.
TEST_F(ContactCard, NoCommandChangesALockedContact)
{
    dm.Connection.execute(QStringLiteral("update Items set [Password] = ? where ID = 2"),
                          {passwords::makeVerifier(QStringLiteral("pw"))});
    const QString picture = writeFile("photo.bmp", encoded({20, 20}, "BMP"));
    ASSERT_TRUE(card->AddPhotoAction->isEnabled());
    select(QStringLiteral("Bob")); // no password typed
    ASSERT_TRUE(card->isHidden());
    const QStringList before = storedRows(path);

    prompts.onDialog = [](const QString &name) { return !name.startsWith(QLatin1String("Print")); };
    QList<QAction *> actions = card->findChildren<QAction *>();
    ASSERT_GT(actions.size(), 60); // the card's own and the note editor's
    for (QAction *a : actions) {
        SCOPED_TRACE(a->objectName().toStdString());
        // A command of the card's (the closed photo viewer's own run only inside it), not a
        // separator or a toolbar's own.
        if (!a->menu() && !a->objectName().isEmpty() && a->parent() != card->PhotoForm) {
            EXPECT_FALSE(a->isEnabled());
        }
        prompts.chooseFile(picture);
        a->trigger();
        workspace.storePage();
        EXPECT_EQ(storedRows(path), before);
    }
    prompts.onDialog = nullptr;
    // The handlers themselves, as a list or a box would call them.
    card->SalutationComboBox->setCurrentIndex(1);
    card->SalutationComboBoxChange();
    card->PersonalTypeBoxes[0]->setCurrentIndex(2);
    card->TypeComboBoxChange(card->PersonalTypeBoxes[0]);
    card->BirthdayDateTimePickerChange();
    card->DisplayAsComboBoxChange(QStringLiteral("Renamed"));
    prompts.chooseFile(picture);
    card->PhotoImageDblClick();
    QTest::keyClicks(edit("FirstName"), QStringLiteral("typed"));
    QTest::keyClicks(card->NoteEditor->DBRichViewEdit, QStringLiteral("typed"));
    card->FormDeactivate();
    workspace.storePage();
    EXPECT_EQ(storedRows(path), before);
    EXPECT_TRUE(desktop.opened.isEmpty());

    select(QStringLiteral("Ann Lee"));
    EXPECT_TRUE(card->AddPhotoAction->isEnabled());
    EXPECT_FALSE(edit("FirstName")->isReadOnly());
}

// Every box bound to a text column stops at the column's width as the file declares it, the
// multi-line ones too, so typing or pasting more never makes a row the file refuses.
TEST_F(ContactCard, EveryBoundBoxStopsAtItsColumnsWidth)
{
    const QStringList columns = card->boundColumns();
    ASSERT_GT(columns.size(), 40);
    int limited = 0;
    for (const QString &column : columns) {
        SCOPED_TRACE(column.toStdString());
        const int width = dm.ContactsTable.textWidth(column);
        if (width <= 0)
            continue; // not text: a check box, a long text
        ++limited;
        const QString tooLong = QString(width + 7, QLatin1Char('x'));
        for (QWidget *box : card->fields(column)) {
            EXPECT_EQ(columnLimit(box), width);
            box->setFocus();
            if (auto *line = qobject_cast<QLineEdit *>(box)) {
                line->selectAll();
                QTest::keyClicks(line, tooLong);
                EXPECT_EQ(line->text().size(), width);
            } else {
                auto *lines = qobject_cast<QPlainTextEdit *>(box);
                ASSERT_NE(lines, nullptr);
                lines->selectAll();
                QTest::keyClicks(lines, QStringLiteral("ab"));
                QTest::keyClick(lines, Qt::Key_Return);
                QApplication::clipboard()->setText(tooLong);
                lines->paste();
                EXPECT_EQ(lines->toPlainText().size(), width);
            }
        }
        card->FormDeactivate();
        EXPECT_EQ(stored(501, column).toString().size(), width);
    }
    EXPECT_GE(limited, 30);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A stored value longer than its column (a file changed elsewhere) is never cut without a
// word: the user is told, and either cuts it or keeps the row, of which nothing is then stored.
TEST_F(ContactCard, AnOverLongStoredValueIsCutOnlyWhenTheUserSaysSo)
{
    const QString city(100, QLatin1Char('c')), company = QStringLiteral("Line\r\n") + QString(300, QLatin1Char('k'));
    // A file of the older layout has no width checks of its own.
    ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr), SQLITE_OK);
    dm.Connection.execute(QStringLiteral("update Contacts set PersonalCity = ?, Company = ? where ID = 502"), {city, company});
    ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), "PRAGMA ignore_check_constraints = OFF", nullptr, nullptr, nullptr), SQLITE_OK);
    const int cityWidth = dm.ContactsTable.textWidth(QStringLiteral("PersonalCity"));
    const int companyWidth = dm.ContactsTable.textWidth(QStringLiteral("Company"));
    ASSERT_LT(cityWidth, 100);
    ASSERT_LT(companyWidth, 300);

    // No: the whole value shows, the card is read-only, and nothing of the row is stored.
    const QStringList before = storedRows(path);
    prompts.answer(No);
    select(QStringLiteral("Bob"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("PersonalCity")));
    EXPECT_TRUE(prompts.messages.first().text.contains(QStringLiteral("Company")));
    EXPECT_EQ(edit("PersonalCity")->text(), city);
    EXPECT_FALSE(card->isEditable());
    EXPECT_TRUE(edit("FirstName")->isReadOnly());
    QTest::keyClicks(edit("FirstName"), QStringLiteral("typed"));
    edit("LastName")->setText(QStringLiteral("set"));
    card->SalutationComboBox->setCurrentIndex(1);
    card->SalutationComboBoxChange();
    card->FormDeactivate();
    select(QStringLiteral("Ann Lee"));
    EXPECT_EQ(storedRows(path), before);

    // Yes: the values are cut to their columns and stored with the next store of the card.
    prompts.answer(Yes);
    select(QStringLiteral("Bob"));
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_TRUE(card->isEditable());
    type(edit("Nickname"), QStringLiteral("B"));
    select(QStringLiteral("Ann Lee"));
    EXPECT_EQ(stored(502, QStringLiteral("PersonalCity")).toString(), city.left(cityWidth));
    EXPECT_EQ(stored(502, QStringLiteral("Company")).toString().size(), companyWidth);
    EXPECT_EQ(stored(502, QStringLiteral("Nickname")).toString(), QStringLiteral("B"));
    select(QStringLiteral("Bob"));
    EXPECT_EQ(prompts.messages.size(), 2); // it fits now: nothing to say
}

// The title "Display as" gives is stored in one transaction with the name boxes it comes from:
// a kill after it finds both or neither, and a failed write stores neither.
TEST_F(ContactCard, TheTitleIsStoredWithTheNamesItComesFrom)
{
    type(edit("FirstName"), QStringLiteral("e"));
    type(edit("LastName"), QStringLiteral("s"));
    QLineEdit *box = card->DisplayAsComboBox->lineEdit();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("L"));
    EXPECT_EQ(storedTitle(1), QStringLiteral("L"));
    EXPECT_EQ(stored(501, QStringLiteral("FirstName")).toString(), QStringLiteral("Anne"));
    EXPECT_EQ(stored(501, QStringLiteral("LastName")).toString(), QStringLiteral("Lees"));

    // A failed title write stores no name either, and the names stay pending.
    type(edit("MiddleName"), QStringLiteral("May"));
    ASSERT_EQ(sqlite3_exec(dm.Connection.handle(),
                           "CREATE TRIGGER refuse BEFORE UPDATE ON Items BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(storedTitle(1), QStringLiteral("L"));
    EXPECT_EQ(stored(501, QStringLiteral("MiddleName")).toString(), QString());
    EXPECT_FALSE(dm.ContactsTable.isEditing());
    ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    select(QStringLiteral("Bob"));
    EXPECT_EQ(stored(501, QStringLiteral("MiddleName")).toString(), QStringLiteral("May"));
}

} // namespace
