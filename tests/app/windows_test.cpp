// The windows as a user meets them: where the keyboard focus is when each dialog opens and where
// Tab takes it, that a dialog's toolbar shows all of its commands, and that switching pages leaves
// nothing of the page before drawn on the right side.
#include "appfixture.h"
#include "contacts/contactfixture.h"
#include "contacts/ui/birthdayform.h"
#include "contacts/ui/contactsform.h"
#include "dialogfocus.h"
#include "notes/tablecommands.h"
#include "notes/ui/notesform.h"
#include "organizer/ui/showalarmsform.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"
#include "tree/ui/passwordform.h"
#include "tree/ui/propertiesform.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>

using namespace kp;
using namespace kp::test;

namespace {

// SetUp() fills a database with a note, a folder of 40 children and a contact, and start() shows
// the main window on it. dialogs() and tabOrders() then pair window names with the controls
// expected in them and a function that opens the window; helpers run that function and inspect the
// window while it is open. Both lists read actions from the form and the note page, so start() has
// to come first. Tests that open dialogs install ShowingPrompts in place of the fixture's prompts
// for their own scope.
class WindowsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        const QString path = createActiveDatabase(QStringLiteral("Tree.mdb"), "[General]\nAutosort=0\n");
        // The rows go in through a separate connection, which is closed again before start() shows
        // the window.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?)"), {QByteArray("Alpha")});
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, LastName, PhotoType, Photo) "
                                 "values (501, 3, 'Ann', 'Lee', 1, ?)"),
                  {pictureBytes(QSize(60, 80), "BMP")});
        // Items and their contents point at each other: item 1 has LinkID 1001 and note 1001 has
        // OwnerID 1, and item 3 is tied to contact 501 in the same way. The folder has no content
        // record, so its LinkID is 0. An ID changed here has to change on both sides.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 1, 0, 0, 'Note', '', 1001), (2, 0, 32768, 0, 1, 'Folder', '', 0), "
                                 "(3, 0, 2, 0, 2, 'Ann Lee', '', 501)"));
        // Enough children for the folder's list to fill the right side.
        for (int i = 0; i < 40; ++i)
            c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                     "values (?, 2, 32768, 0, ?, ?, '', 0)"),
                      {100 + i, 10 + i, QStringLiteral("Child %1").arg(i)});
        c.close();
    }
    // Kept apart from SetUp() so that a test can prepare more files first, as the toolbar test
    // does with its language.
    void start()
    {
        showForm();
        form->resize(900, 600);
        page = form->findChild<TNotesForm *>(QStringLiteral("NotesForm"));
        ASSERT_NE(page, nullptr);
    }
    std::function<void()> trigger(QAction *action)
    {
        // The action is chosen when the list is built but triggered only when the window is to
        // open. Whether it is enabled is therefore checked at that moment, with the selection and
        // clipboard the test has set up by then.
        return [action] {
            ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
            action->trigger();
        };
    }
    // Looks the action up in the page at once, so page must already be set by start().
    std::function<void()> noteCommand(const char *name) { return trigger(page->action(QLatin1String(name))); }
    TContactsForm *card() const { return form->findChild<TContactsForm *>(QStringLiteral("ContactsForm")); }
    // A command of the contact card, with the contact shown.
    std::function<void()> cardCommand(QAction *TContactsForm::*action)
    {
        // The action is given as a member pointer and the card is looked up only when this runs,
        // after the contact is selected. The contact stays selected afterwards, which matters to
        // whatever is opened next.
        return [this, action] {
            selectItem(QStringLiteral("Ann Lee"));
            ASSERT_TRUE(card()->isVisible());
            (card()->*action)->trigger();
        };
    }
    // The "Happy Birthday!" window for the contact, as opening the database shows it.
    std::function<void()> birthdayWindow()
    {
        return [this] {
            // 501 is the contact's ID from SetUp(). The table has to stand on that record before
            // loadContact() reads from it, and exec() returns only once the window is closed.
            ASSERT_TRUE(dm.ContactsTable.locate(501));
            form->birthdayForm()->loadContact(dm.ContactsTable);
            form->birthdayForm()->exec();
        };
    }

    std::vector<FirstField> dialogs();
    std::vector<TabOrder> tabOrders();

    // Null until start() has found the note page in the form.
    TNotesForm *page = nullptr;
};

// The dialogs of the program, each with the control focused when it opens (its first field).
std::vector<FirstField> WindowsTest::dialogs()
{
    // Puts a 2 by 2 table at the end of the note and the caret in its first cell, so that the
    // split command has a cell to work on. The table properties entry comes right after it and
    // makes no table itself: it runs with the caret left here.
    auto inTable = [this] {
        page->DBRichViewEdit->moveCursor(QTextCursor::End);
        QTextTable *table = tables::insertTable(page->DBRichViewEdit->textCursor(), 2, 2, 1);
        page->DBRichViewEdit->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    };
    // The order counts. The note commands need the note the test has selected, so they stand
    // before the first cardCommand(), which moves the selection to the contact. PropertiesForm is
    // listed twice because its two commands open it at different fields.
    return {
        {"AboutForm", "OKButton", trigger(form->toolAction(QStringLiteral("AboutAction")))},
        {"OptionsForm", "StartupWithWindowsCheckBox", trigger(form->toolAction(QStringLiteral("OptionsAction")))},
        {"TipForm", "OKButton", trigger(form->toolAction(QStringLiteral("TipOfTheDayAction")))},
        {"SearchForm", "TextToFindEdit", trigger(form->toolAction(QStringLiteral("FindAction")))},
        {"DatabaseManagerForm", "ListView", trigger(form->DatabaseManagerAction)},
        {"PropertiesForm", "TitleEdit", trigger(form->PropertiesAction)},
        {"PropertiesForm", "PasswordEdit", trigger(form->SetPasswordAction)},
        {"PasswordForm", "PasswordEdit", [this] { form->passwordForm()->ask(); }},
        {"HyperlinkDialog", "LinkText", noteCommand("rvActionInsertHyperlink")},
        {"FindDialog", "FindText", noteCommand("rvActionFind")},
        {"ReplaceDialog", "FindText", noteCommand("rvActionReplace")},
        {"InsertTableDialog", "Columns", noteCommand("rvActionInsertTable")},
        {"ParagraphDialog", "Alignment", noteCommand("rvActionParagraph")},
        {"ListDialog", "ListStyle", noteCommand("rvActionParaList")},
        {"SymbolDialog", "Symbols", noteCommand("rvActionInsertSymbol")},
        {"PasteSpecialDialog", "PasteAs", noteCommand("rvActionPasteSpecial")},
        {"BackgroundDialog", "BackgroundColor", noteCommand("rvActionBackground")},
        {"SplitCellsDialog", "Columns", [this, inTable] { inTable(); noteCommand("rvActionTableSplitCells")(); }},
        {"TablePropertiesDialog", "Border", noteCommand("rvActionTableProperties")},
        {"PhotoForm", "OKButton", cardCommand(&TContactsForm::ViewPhotoAction)},
        {"BirthdayForm", "OKButton", birthdayWindow()},
        {"ReportPreviewDialog", "ReportPreviewWidget", cardCommand(&TContactsForm::PreviewReportAction)},
        {"ShowAlarmsForm", "OKButton", [] {
             auto *notice = new TShowAlarmsForm; // closes and deletes itself
             notice->setAppointment(QDateTime(QDate(2026, 3, 1), QTime(9, 0)), QStringLiteral("Dentist"));
             notice->show();
         }},
    };
}

TEST_F(WindowsTest, EveryDialogOpensWithTheFocusInItsFirstField)
{
    start();
    selectItem(QStringLiteral("Note"));
    ASSERT_TRUE(page->isVisible());
    // Gives the paste special command something to paste; trigger() fails the test if an action is
    // disabled.
    QApplication::clipboard()->setText(QStringLiteral("clipped"));
    ShowingPrompts showing;
    // Puts the showing prompts in place until the end of the scope. The object is declared before
    // its installer, so it is destroyed after it and stays valid for as long as it is installed.
    const ScopedInstall<Prompts> real(&showing);
    expectFirstFieldsFocused(dialogs(), form.get());
}

// Wherever Tab takes the keyboard focus, in every window, the control there looks different
// from how it looks without the focus: the user always sees where typing goes.
TEST_F(WindowsTest, EveryTabStopOfEveryWindowShowsTheFocus)
{
    start();
    selectItem(QStringLiteral("Note"));
    ASSERT_TRUE(page->isVisible());
    QApplication::clipboard()->setText(QStringLiteral("clipped"));
    ShowingPrompts showing;
    const ScopedInstall<Prompts> real(&showing);
    std::vector<FirstField> windows = dialogs();
    // The first field is left empty because the loop below uses only the window's name and its
    // opener.
    windows.push_back({"AlarmsForm", "", trigger(form->toolAction(QStringLiteral("CalendarAction")))});
    for (const FirstField &w : windows) {
        QStringList hidden;
        // The list of hidden stops would also be empty if no window had opened, so the returned
        // name is compared as well: it shows that the right window was looked at.
        const QString seen = whileOpen(w.open, form.get(), [&](QWidget *window) { hidden = stopsWithoutVisibleFocus(window); });
        EXPECT_EQ(seen, QLatin1String(w.dialog));
        EXPECT_EQ(hidden, QStringList()) << w.dialog;
    }
    // The main window itself, from the tree, with a note and with a folder shown.
    for (const char *item : {"Note", "Folder"}) {
        selectItem(QLatin1String(item));
        form->activateWindow();
        // A widget gets the keyboard focus only in an active window, so the walk through the stops
        // waits for the form to be active again after the dialogs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->treeView()->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(stopsWithoutVisibleFocus(form.get()), QStringList()) << item;
    }
}

TEST_F(WindowsTest, TheFocusStartsAgainInTheFirstFieldAtEveryOpening)
{
    start();
    selectItem(QStringLiteral("Note"));
    ShowingPrompts showing;
    const ScopedInstall<Prompts> real(&showing);
    // Left in the comment box, then opened again: the title box has the focus again.
    whileOpen(trigger(form->PropertiesAction), form.get(), [](QWidget *dialog) {
        dialog->findChild<QWidget *>(QStringLiteral("CommentDBMemo"))->setFocus();
    });
    // The result names both the window and the focused control, so opening the wrong dialog fails
    // here too.
    EXPECT_EQ(focusWhenOpened(trigger(form->PropertiesAction), form.get()), QStringLiteral("PropertiesForm/TitleEdit"));
    // Typing replaces what the box holds.
    whileOpen(trigger(page->action(QStringLiteral("rvActionFind"))), form.get(), [](QWidget *dialog) {
        // The keys go to whatever has the focus, not to the box by name. The exact comparison
        // below fails if they land elsewhere or if older text stays beside them.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("needle"));
        EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("FindText"))->text(), QStringLiteral("needle"));
    });
}

// The windows whose Tab order is checked, each with the controls Tab visits.
std::vector<TabOrder> WindowsTest::tabOrders()
{
    auto stops = [](std::initializer_list<const char *> names) {
        QStringList list;
        for (const char *n : names)
            list << QLatin1String(n);
        return list;
    };
    // Each list starts at the control focused on opening and runs in the order of Tab. In
    // OptionsForm that is the first check box, then the rest of the page and the buttons, with the
    // page tabs, PageControl, last before the round starts again.
    return {
            {"AboutForm", stops({"OKButton"}), trigger(form->toolAction(QStringLiteral("AboutAction")))},
            {"OptionsForm",
             stops({"StartupWithWindowsCheckBox", "RunMinimizedCheckBox", "ShowTipsOnStartupCheckBox", "XMinimizeCheckBox",
                    "MinimizeToTrayCheckBox", "RemindBirthdayEdit", "FavoritesFolderEdit", "FavoritesFolderButton",
                    "OKButton", "CancelButton", "PageControl"}),
             trigger(form->toolAction(QStringLiteral("OptionsAction")))},
            {"TipForm", stops({"OKButton", "WebBrowser", "ShowTipsOnStartupCheckBox", "NextTipButton"}),
             trigger(form->toolAction(QStringLiteral("TipOfTheDayAction")))},
            // The list of results is passed by while it is empty.
            {"SearchForm", stops({"TextToFindEdit", "FindButton", "CloseButton"}),
             trigger(form->toolAction(QStringLiteral("FindAction")))},
            {"DatabaseManagerForm", stops({"ListView", "OKButton", "CancelButton"}), trigger(form->DatabaseManagerAction)},
            // The comment box is several lines, yet Tab leaves it.
            {"PropertiesForm", stops({"TitleEdit", "CommentDBMemo", "OKButton", "PageControl"}),
             [this] {
                 // The test that uses this list selects nothing itself, so this entry picks the
                 // note. The SetPasswordAction entry after it runs with the same selection.
                 selectItem(QStringLiteral("Note"));
                 trigger(form->PropertiesAction)();
             }},
            {"PropertiesForm", stops({"PasswordEdit", "ConfirmEdit", "OKButton", "PageControl"}),
             trigger(form->SetPasswordAction)},
            {"PasswordForm", stops({"PasswordEdit", "OKButton", "CancelButton"}), [this] { form->passwordForm()->ask(); }},
            {"ShowAlarmsForm", stops({"OKButton", "Memo"}),
             [] {
                 auto *notice = new TShowAlarmsForm; // closes and deletes itself
                 notice->setAppointment(QDateTime(QDate(2026, 3, 1), QTime(9, 0)), QStringLiteral("Dentist"));
                 notice->show();
             }},
            {"PhotoForm", stops({"OKButton", "OpenPhotoButton", "ClearPhotoButton"}),
             cardCommand(&TContactsForm::ViewPhotoAction)},
            // The date only shows the birthday: Tab passes it by.
            {"BirthdayForm", stops({"OKButton", "FirstNameDBEdit", "LastNameDBEdit", "GeneralDBRichViewEdit"}),
             birthdayWindow()},
    };
}

TEST_F(WindowsTest, TabGoesRoundEveryWindowsControlsAndShiftTabBack)
{
    start();
    ShowingPrompts showing;
    const ScopedInstall<Prompts> real(&showing);
    // One list serves both directions, so a control added to a window needs one new entry, at its
    // place in the Tab order.
    expectTabOrders(tabOrders(), form.get());
}

TEST_F(WindowsTest, TheBirthdayWindowOpensOnOKForEveryContact)
{
    start();
    ShowingPrompts showing;
    const ScopedInstall<Prompts> real(&showing);
    // Left in the last name for one contact, the window opens on OK for the next; Enter closes it
    // and has changed nothing.
    whileOpen(birthdayWindow(), form.get(), [](QWidget *w) { w->findChild<QWidget *>(QStringLiteral("LastNameDBEdit"))->setFocus(); });
    // Neither Rejected (0) nor Accepted (1), so a callback that did not run cannot pass for a
    // closed dialog.
    int result = -1;
    whileOpen(birthdayWindow(), form.get(), [&](QWidget *w) {
        EXPECT_EQ(controlName(QApplication::focusWidget()), QStringLiteral("OKButton"));
        // A letter typed on the OK button must not reach a contact field; isChanged() below would
        // tell.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The key click is handled before it returns, so the dialog has its result by now. It is
        // read here, inside the callback, while the window is at hand.
        result = static_cast<QDialog *>(w)->result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(form->birthdayForm()->isChanged());
}

TEST_F(WindowsTest, TheAttachmentToolbarShowsEveryCommandAtTheDialogsSize)
{
    // Captions much longer than usual make the three buttons need more room, which is when a
    // toolbar would start to hide some. The file is written before start(), and applyLanguage()
    // picks it by name later.
    writeLanguage(QStringLiteral("Long"), "[PropertiesForm]\n"
                                          "AddAttachmentAction=Eine Datei als Anhang zu diesem Element hinzufügen\n"
                                          "DeleteAttachmentAction=Den Anhang dieses Elements wieder löschen\n"
                                          "SaveAttachmentAction=Den Anhang dieses Elements als Datei speichern\n");
    start();
    selectItem(QStringLiteral("Note"));
    ShowingPrompts showing;
    const ScopedInstall<Prompts> real(&showing);
    // Turns to the page with the attachment toolbar before the dialog is opened. The callback
    // asserts that the bar is visible, so it fails if the pages are reordered or opening goes back
    // to another page.
    form->propertiesForm()->findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(2);
    for (const char *language : {"English", "Long"}) {
        SCOPED_TRACE(language);
        form->applyLanguage(QString::fromLatin1(language));
        // A failed ASSERT inside the callback leaves only the callback. The count shows that the
        // loop really got through the three commands.
        int checked = 0;
        const QString opened = whileOpen(trigger(form->PropertiesAction), form.get(), [&](QWidget *dialog) {
            auto *bar = dialog->findChild<QToolBar *>(QStringLiteral("AttachmentToolBar"));
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(bar->isVisible());
            for (QAction *a : bar->actions()) {
                if (a->isSeparator())
                    continue;
                QWidget *button = bar->widgetForAction(a);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isVisible()) << a->objectName().toStdString();
                // The button's corner is mapped into the dialog's coordinates and its whole
                // rectangle must lie inside, since a button can count as visible and still be cut
                // off at the edge.
                EXPECT_TRUE(dialog->rect().contains(QRect(button->mapTo(dialog, QPoint(0, 0)), button->size())))
                    << a->objectName().toStdString();
                ++checked;
            }
            // This is the object name Qt itself gives the button that opens a toolbar's hidden
            // commands. Having no such button is as good as having it hidden, so null is accepted.
            auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            EXPECT_TRUE(!more || !more->isVisible()) << "no overflow menu";
        });
        EXPECT_EQ(opened, QStringLiteral("PropertiesForm"));
        EXPECT_EQ(checked, 3);
    }
}

TEST_F(WindowsTest, AFolderThenANoteLeavesNoRowOfTheListOnThePage)
{
    start();
    QListWidget *list = form->listView();
    // A colour nothing else on the page has, so any pixel of the list shows.
    QPalette loud = list->palette();
    // Rows may be painted with either the base or the alternate colour, so both are set; otherwise
    // part of a left-over list could go unnoticed.
    loud.setColor(QPalette::Base, QColor(255, 0, 255));
    loud.setColor(QPalette::AlternateBase, QColor(255, 0, 255));
    list->setPalette(loud);
    selectItem(QStringLiteral("Folder"));
    ASSERT_TRUE(list->isVisible());
    // The folder has 40 children; with only a few rows the list could leave much of the right side
    // empty and prove little.
    ASSERT_GT(list->count(), 30);
    selectItem(QStringLiteral("Note"));
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(list->isVisible()) << "the list was hidden before the page was shown";

    // The picture is taken of the whole form and not of the page alone, so a sibling widget drawn
    // over the page would be in it too.
    const QImage shot = form->grab().toImage();
    // The page's area in the form's coordinates, which are those of the picture. QRect's bottom()
    // and right() are the last row and column inside, hence the <= in both loops.
    const QRect pageArea(page->mapTo(form.get(), QPoint(0, 0)), page->size());
    // Each comparison adds 1 when the pixel has the list's colour and 0 when it has not.
    int listPixels = 0;
    for (int y = pageArea.top(); y <= pageArea.bottom(); ++y)
        for (int x = pageArea.left(); x <= pageArea.right(); ++x)
            listPixels += shot.pixelColor(x, y) == QColor(255, 0, 255);
    EXPECT_EQ(listPixels, 0) << "of the list's colour over the note page";

    selectItem(QStringLiteral("Folder")); // and back: the list again, the page gone
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(page->isVisible());
}

} // namespace
