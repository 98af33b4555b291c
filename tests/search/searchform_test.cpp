// The search window as a user meets it: the command that shows it, the lines a search lists and
// their order, results that stay until the text is edited, and opening a line: the password
// first, then the item, with the caret on the match.
#include "appfixture.h"
#include "contacts/ui/contactsform.h"
#include "core/stoprequest.h"
#include "dialogfocus.h"
#include "notes/ui/notesform.h"
#include "search/ui/searchform.h"
#include "tree/ui/images.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

// Drives the search window with real key and mouse events against a small database of known rows.
// SetUp writes the rows through a connection of its own, closes it and then opens the main form on
// the file; each test searches through search(), finds a line with lineOf() and opens it with
// open(), then reads the tree, the focus, the card and the recorded prompts. Results and list
// lines correspond by index, which the helpers depend on. The stop request lives outside the
// fixture, so it is cleared before and after each test.
class SearchFormTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A request left over from elsewhere would end the searches of this test early.
        clearStopRequest();
        path = createActiveDatabase(QStringLiteral("Search.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        // The rows go in before the form exists, so it meets them as the contents of an ordinary
        // file when it opens.
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // Note 1001 holds "ann" twice, inside "Joanna", which covers matches within a word and the
        // single line per field. Note 1002 has no match for "ann".
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?), (1002, 4, ?), (1003, 5, ?)"),
                  {QByteArray("Dear Joanna, and Joanna again"), QByteArray("milk"), QByteArray("an ann secret")});
        // Ann Lee matches "ann" in the first name and in the home e-mail address, which makes two
        // lines.
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, LastName, PersonalEmail) "
                                 "values (501, 3, 'Ann', 'Lee', 'ann@example.org')"));
        // Bo Roe matches in four fields and in neither of his names. The address matches in its
        // third line, so the caret has to be placed across line breaks.
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, LastName, BusinessPhone, Nickname, "
                                 "PersonalAddress, Memo) values (502, 7, 'Bo', 'Roe', '030 ANN 77', 'Annie', ?, ?)"),
                  {QStringLiteral("Street 1\r\nWest\r\nAnnaberg"), QByteArray("annual visit")});
        c.execute(QStringLiteral("insert into Links (ID, OwnerID, Link, Memo) values (701, 6, 'http://joanna.example', '')"));
        // LinkID names the row in the table that holds the item's contents, and those rows name
        // the item back in OwnerID. Item 5 has a password; item 6, with OwnerID -1, lies in the
        // recycle bin.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, Comment, [Password], LinkID) "
                                 "values (1, 0, 1, 0, 0, 'Diary', '', '', 1001), (2, 0, 32768, 0, 1, 'Annals', '', '', 0), "
                                 "(3, 0, 2, 0, 2, 'Ann Lee', '', '', 501), (4, 0, 1, 0, 3, 'Shopping', 'for ANN', '', 1002), "
                                 "(5, 0, 1, 0, 4, 'Secret', '', 'pw', 1003), (6, -1, 4, 0, 0, 'Old link', '', '', 701), "
                                 "(7, 0, 2, 0, 5, 'Bo Roe', '', '', 502)"));
        // Closed before the form opens the same file, so the two connections do not overlap.
        c.close();
        showForm();
        QApplication::setActiveWindow(form.get());
        // Focus and key events depend on an active window. A fatal failure here makes the test
        // framework skip the test's body, while TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The test that asks the program to stop leaves the request set, and this keeps it from
        // reaching the next test.
        clearStopRequest();
        AppTest::TearDown();
    }

    // These four look their object up on each call, so the fixture holds no pointer that could go
    // stale.
    QAction *findAction() const { return form->toolAction(QStringLiteral("FindAction")); }
    TSearchForm *window() const { return form->tool<TSearchForm>(QStringLiteral("FindAction")); }
    TContactsForm *card() const { return form->findChild<TContactsForm *>(QStringLiteral("ContactsForm")); }
    TNotesForm *notePage() const { return form->findChild<TNotesForm *>(QStringLiteral("NotesForm")); }

    // Shows the window and searches for text as a user does: typed, then Find.
    void search(const QString &text)
    {
        findAction()->trigger();
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on with
        // its next line.
        ASSERT_TRUE(window()->isVisible());
        // keyClicks types into whatever the box already holds, so the text of an earlier search
        // has to go first.
        window()->TextToFindEdit->clear();
        QTest::keyClicks(window()->TextToFindEdit, text);
        // The search runs inside the click, so callers can read the lines as soon as this returns.
        window()->FindButton->click();
    }
    QStringList lines() const
    {
        QStringList titles;
        for (int i = 0; i < window()->ListView->topLevelItemCount(); ++i)
            titles << window()->ListView->topLevelItem(i)->text(0);
        return titles;
    }
    // The line of the result in that column of that source, for that owner.
    int lineOf(search::Source source, const QString &column, const QString &owner) const
    {
        // The index into the results serves as the line number in the list, which holds as long as
        // both have the same order and length.
        const QList<search::Result> &results = window()->results();
        for (int i = 0; i < results.size(); ++i) {
            // The table of sources is indexed by the enum's number, and a result's column is a
            // position in that entry's column list. The database column's name is what gets
            // compared.
            const search::SourceEntry &entry = search::sources().at(int(source));
            if (results[i].source == source && entry.columns.value(results[i].column).column == column
                && results[i].ownerTitle == owner)
                return i;
        }
        // open() refuses this value, so a result that was not found fails there and not on a wrong
        // line.
        return -1;
    }
    // Double-clicks the line, as the user opens it.
    void open(int line)
    {
        QTreeWidget *list = window()->ListView;
        ASSERT_GE(line, 0);
        ASSERT_LT(line, list->topLevelItemCount());
        QTreeWidgetItem *item = list->topLevelItem(line);
        // Mouse events need a point inside the viewport, so a line further down is brought into
        // view before its rectangle is taken.
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        // The single click makes this the pressed line. Qt's item views treat a double click on a
        // line that was not pressed before as a plain press, which would open nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    QString current() const
    {
        const TreeNode *n = form->workspace().state().tree().current();
        // Without a current node there is no title to read; the marker keeps the comparison going
        // and shows up in the failure text.
        return n ? n->record->Title : QStringLiteral("<none>");
    }
    // The form remembers its focus widget even while another window is active, which
    // QApplication::focusWidget() would not report.
    QString focused() const { return controlName(form->focusWidget()); }
    // What the focused control has selected.
    QString selectedInFocus() const
    {
        // The three kinds of text box share no base class with a selection, so each is tried in
        // turn. A null widget passes through the casts and ends at the marker below.
        QWidget *w = form->focusWidget();
        if (auto *line = qobject_cast<QLineEdit *>(w))
            return line->selectedText();
        if (auto *lines = qobject_cast<QPlainTextEdit *>(w))
            return lines->textCursor().selectedText();
        if (auto *rich = qobject_cast<QTextEdit *>(w))
            return rich->textCursor().selectedText();
        return QStringLiteral("<no text box>");
    }

    // Kept for the tests that open the file again or compare its bytes.
    QString path;
};

TEST_F(SearchFormTest, TheCommandIsOfferedInTheToolsMenuOnlyWhileADatabaseIsOpen)
{
    QAction *find = findAction();
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(find->text(), QStringLiteral("Search"));
    EXPECT_EQ(find->toolTip(), QStringLiteral("Find"));
    EXPECT_EQ(find->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_TRUE(form->ToolsMenu->actions().contains(find));
    EXPECT_FALSE(find->icon().isNull());
    EXPECT_TRUE(form->findChild<QToolBar *>(QStringLiteral("TreeToolBar"))->actions().contains(find));
    EXPECT_TRUE(find->isEnabled());

    // Fills the list first, so that closing the database has lines to remove.
    search(QStringLiteral("ann"));
    ASSERT_FALSE(window()->results().isEmpty());
    form->session().CloseDatabase();
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(window()->isVisible());
    // Lines of a closed file would open rows of the next one.
    EXPECT_EQ(window()->ListView->topLevelItemCount(), 0);
    // Triggering a disabled action does nothing in Qt, so the window must stay hidden.
    find->trigger();
    EXPECT_FALSE(window()->isVisible());

    form->session().OpenDatabase(path);
    EXPECT_TRUE(find->isEnabled());
    // The same action object works again after closing and reopening; nothing has to be looked up
    // anew.
    find->trigger();
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(SearchFormTest, OneLinePerMatchingFieldInSourceRowAndColumnOrderWithTheOwnersTitleAndIcon)
{
    search(QStringLiteral("ann"));
    // Titles and comments, note bodies (one line however often), contact fields (a contact
    // matching in two fields gives two lines), bookmarks (one in the bin among them).
    EXPECT_EQ(lines(), QStringList({"Annals", "Ann Lee", "Shopping", "Diary", "Secret", "Ann Lee", "Ann Lee", "Bo Roe",
                                    "Bo Roe", "Bo Roe", "Bo Roe", "Old link"}));
    // lineOf() and open() rely on this match between results and lines.
    ASSERT_EQ(window()->results().size(), window()->ListView->topLevelItemCount());
    // One line of each kind: the folder "Annals", the contact "Ann Lee", the note of "Diary" and
    // the bookmark "Old link".
    const struct {
        int line;
        int image;
    } icons[] = {{0, image::Folder}, {1, image::Contact}, {3, image::Note}, {11, image::Bookmark}};
    for (const auto &i : icons) {
        // Icons cannot be compared with each other, so both are drawn at the same size and
        // compared pixel by pixel.
        const QImage shown = window()->ListView->topLevelItem(i.line)->icon(0).pixmap(16, 16).toImage();
        EXPECT_EQ(shown, images::icon(i.image).pixmap(16, 16).toImage()) << "line " << i.line;
    }
    // The next search replaces them.
    window()->TextToFindEdit->setText(QStringLiteral("milk"));
    window()->FindButton->click();
    EXPECT_EQ(lines(), QStringList({"Shopping"}));
    // An empty text searches nothing and leaves the list alone.
    window()->TextToFindEdit->clear();
    // clear() is a change by the program and does not empty the list as typing does, so the old
    // line is still there when Find meets the empty text.
    window()->FindButton->click();
    EXPECT_EQ(lines(), QStringList({"Shopping"}));
}

TEST_F(SearchFormTest, EditingTheTextEmptiesTheListAtOnceAndClosingKeepsIt)
{
    search(QStringLiteral("ann"));
    // A copy to hold against the list once the window has been closed and opened again.
    const QStringList found = lines();
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(window()->ProgressBar->value(), window()->ProgressBar->maximum());

    // Closing hides the window and keeps the object, so text and lines are still there at the next
    // call.
    window()->CloseButton->click();
    EXPECT_FALSE(window()->isVisible());
    findAction()->trigger();
    EXPECT_EQ(lines(), found);
    EXPECT_EQ(window()->TextToFindEdit->text(), QStringLiteral("ann"));

    // A real key press, since it is the user's edit that empties the list. What remains, "an",
    // would still match, yet the lines go at once and are not narrowed down.
    QTest::keyClick(window()->TextToFindEdit, Qt::Key_Backspace);
    EXPECT_EQ(lines(), QStringList());
    EXPECT_TRUE(window()->results().isEmpty());
    EXPECT_EQ(window()->ProgressBar->value(), 0);
}

// Enter in the text box finds, Enter on a line opens it, Esc closes.
TEST_F(SearchFormTest, TheKeysFindOpenAndClose)
{
    // The keys below go to the application's focus widget, which exists only while a window is
    // active, so each opening waits for that. If the wait runs out it returns false and the ASSERT
    // ends the test.
    const auto opened = [this] {
        findAction()->trigger();
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == window(); });
    };
    ASSERT_TRUE(opened());
    // The window opens with the caret in the text box, so the user can type straight away.
    ASSERT_EQ(controlName(QApplication::focusWidget()), QStringLiteral("TextToFindEdit"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("milk"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(lines(), QStringList({"Shopping"}));
    // Sent to whatever holds the focus after the search, so closing must work from there too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(lines(), QStringList({"Shopping"}));

    ASSERT_TRUE(opened());
    // The list takes the focus once it holds lines.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Three Tabs lead from the text box to the list; a control added to the tab order changes this
    // count.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window()->ListView);
    // Sets the current line explicitly, as reaching the list by Tab is not relied on to choose
    // one.
    window()->ListView->setCurrentItem(window()->ListView->topLevelItem(0));
    QTest::keyClick(window()->ListView, Qt::Key_Return);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(current(), QStringLiteral("Shopping"));
    EXPECT_EQ(lines(), QStringList({"Shopping"})) << "opening searched again";
}

TEST_F(SearchFormTest, TheBarAdvancesToTheEndAndAStopRequestEndsTheSearchEarly)
{
    findAction()->trigger();
    // Watches from before the search, so that no step of the bar is missed.
    QSignalSpy advanced(window()->ProgressBar, &QProgressBar::valueChanged);
    window()->TextToFindEdit->setText(QStringLiteral("ann"));
    window()->FindButton->click();
    // With a single step the bar would jump straight to the end and the check for a steady rise
    // below would prove nothing.
    EXPECT_GT(window()->ProgressBar->maximum(), 1);
    EXPECT_EQ(window()->ProgressBar->value(), window()->ProgressBar->maximum());
    // Without this, an empty record would pass the loop below unnoticed.
    ASSERT_FALSE(advanced.isEmpty());
    for (int i = 1; i < advanced.size(); ++i)
        EXPECT_GE(advanced[i][0].toInt(), advanced[i - 1][0].toInt());

    // Enough to look at to be stopped on the way: the program was asked to end.
    dm.Connection.execute(QStringLiteral("BEGIN"));
    // The rows are added through the program's own connection, inside one transaction, and all of
    // them match "annex", so a full search would list 600 lines.
    for (int i = 0; i < 600; ++i)
        dm.Connection.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID) "
                                             "values (2, 32768, 0, ?, ?, 0)"),
                              {i, QStringLiteral("Annex %1").arg(i)});
    dm.Connection.execute(QStringLiteral("COMMIT"));
    window()->TextToFindEdit->setText(QStringLiteral("annex"));
    // Set before the click, because the search runs inside it and leaves no later moment to ask.
    requestStop();
    window()->FindButton->click();
    // Both limits are strict but neither asks for zero: lines found before the stop was noticed
    // may stay.
    EXPECT_LT(window()->ProgressBar->value(), window()->ProgressBar->maximum());
    EXPECT_LT(window()->ListView->topLevelItemCount(), 600);
}

// A search reads: the file stays as it was, and the note on the right stays on its row with what
// the user typed, its caret and its undo.
TEST_F(SearchFormTest, ASearchWritesNothingAndLeavesTheShownNoteAlone)
{
    selectItem(QStringLiteral("Diary"));
    TNotesForm *page = notePage();
    ASSERT_TRUE(page->isVisible());
    // In write-ahead mode a change lands in the -wal file first, so comparing the main file alone
    // could miss a write.
    const auto fileBytes = [this] { return readFile(path) + readFile(path + QStringLiteral("-wal")); };
    // Read after the note is shown, so that just the search lies between the two readings.
    const QByteArray before = fileBytes();
    search(QStringLiteral("ann"));
    ASSERT_FALSE(lines().isEmpty());
    EXPECT_EQ(fileBytes(), before);
    // The search must not move the tables the form is bound to: the note's row and its item are
    // still current.
    EXPECT_EQ(dm.NotesTable.integer(QStringLiteral("ID")), 1001);
    EXPECT_EQ(dm.ItemsTable.integer(QStringLiteral("ID")), 1);

    // The second half repeats the check with text typed but not yet saved, which a reload of the
    // row would lose.
    page->DBRichViewEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" typed"));
    const int caret = page->DBRichViewEdit->textCursor().position();
    // The window is still open, so the text is set directly; search() would trigger the command
    // again.
    window()->TextToFindEdit->setText(QStringLiteral("joanna"));
    window()->FindButton->click();
    // "joanna" is in the Diary's note and in the bookmark's address, and a link counts by its text
    // like any other field.
    EXPECT_EQ(lines(), QStringList({"Diary", "Old link"}));
    EXPECT_TRUE(page->DBRichViewEdit->toPlainText().endsWith(QStringLiteral("again typed")));
    EXPECT_EQ(page->DBRichViewEdit->textCursor().position(), caret);
    // Setting the text anew would leave the same words but clear the undo history.
    EXPECT_TRUE(page->DBRichViewEdit->document()->isUndoAvailable());
    EXPECT_EQ(dm.NotesTable.integer(QStringLiteral("ID")), 1001);
}

// Opening a line: the window closes, the owner is selected and shown, and the caret goes where
// the match is; a field without a box of its own leaves the card as it was.
TEST_F(SearchFormTest, OpeningALinePutsTheCaretOnTheMatch)
{
    using search::Source;
    // The control names are those controlName() gives, and the selected text keeps the letter case
    // of the field and not of the search, as with "ANN" in the phone number.
    struct Case {
        const char *name;
        Source source;
        const char *column;
        const char *owner;
        const char *focus;    // the control with the focus afterwards
        const char *selected; // what it selects ("" for no text box)
        const char *tab;      // the card's tab afterwards ("" when no card shows)
    };
    // The last case has to stay last: the check after the loop expects the bookmark from the bin
    // to be current.
    const Case cases[] = {
        {"a folder's title", Source::Items, "Title", "Annals", "TreeView", "", ""},
        {"an item's comment", Source::Items, "Comment", "Shopping", "TreeView", "", ""},
        {"a note's body", Source::Notes, "Memo", "Diary", "DBRichViewEdit", "ann", ""},
        {"a contact's work phone", Source::Contacts, "BusinessPhone", "Bo Roe", "BusinessPhoneDBEdit", "ANN", "BusinessTabSheet"},
        {"a contact's home e-mail", Source::Contacts, "PersonalEmail", "Ann Lee", "PersonalEmailDBEdit", "ann", "PersonalTabSheet"},
        {"a contact's first name", Source::Contacts, "FirstName", "Ann Lee", "FirstNameDBEdit", "Ann", "GeneralTabSheet"},
        {"a third line of an address", Source::Contacts, "PersonalAddress", "Bo Roe", "PersonalAddressDBMemo", "Ann",
         "PersonalTabSheet"},
        {"a contact's nickname", Source::Contacts, "Nickname", "Bo Roe", "TreeView", "", "CommentTabSheet"},
        {"a contact's note", Source::Contacts, "Memo", "Bo Roe", "TreeView", "", "CommentTabSheet"},
        {"a bookmark in the recycle bin", Source::Links, "Link", "Old link", "LinkDBEdit", "ann", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Where the user was: the tree, with the card last left on its "Note" tab.
        selectItem(QStringLiteral("Ann Lee"));
        // Leaves the card on a tab that most cases have to move away from, while for the nickname
        // and the note staying on it is the expected result.
        card()->PageControl->setCurrentWidget(card()->CommentTabSheet);
        // Moves off the contact, so that opening one of its lines has to select it again.
        selectItem(QStringLiteral("Diary"));
        // With the focus in the tree, a case that expects "TreeView" shows that opening the line
        // did not take it elsewhere.
        form->treeView()->setFocus();
        search(QStringLiteral("ann"));
        // The line is looked up afresh, as each round fills the list again.
        open(lineOf(c.source, QLatin1String(c.column), QLatin1String(c.owner)));
        EXPECT_FALSE(window()->isVisible());
        EXPECT_EQ(current(), QLatin1String(c.owner));
        EXPECT_EQ(focused(), QLatin1String(c.focus));
        // An empty string means that no text box has the focus, so there is no selection to
        // compare.
        if (*c.selected) {
            EXPECT_EQ(selectedInFocus(), QLatin1String(c.selected));
        }
        if (*c.tab) {
            EXPECT_TRUE(card()->isVisible());
            EXPECT_EQ(card()->PageControl->currentWidget()->objectName(), QLatin1String(c.tab));
        }
    }
    // Checked once for all cases: none of these items has a password, so opening them must ask and
    // say nothing.
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.passwordPrompts, 0);
    // Opening an item from the bin selects it where it lies and does not restore it.
    EXPECT_TRUE(form->workspace().isInBin(form->workspace().state().tree().current()));
}

TEST_F(SearchFormTest, AProtectedItemOpensOnlyWithItsPassword)
{
    selectItem(QStringLiteral("Diary"));
    search(QStringLiteral("secret"));
    // "secret" also matches the item's title, so the line is picked by source and column to get
    // the note's body.
    const int line = lineOf(search::Source::Notes, QStringLiteral("Memo"), QStringLiteral("Secret"));
    ASSERT_GE(line, 0);

    // Wrong: said so, nothing opens, the window stays with its lines.
    prompts.typePassword(QStringLiteral("guess"));
    open(line);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Access denied"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(current(), QStringLiteral("Diary"));
    EXPECT_EQ(dm.ItemsTable.integer(QStringLiteral("ID")), 1); // where the Diary's commands expect it

    // Nothing typed: refused without a word.
    open(line);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(current(), QStringLiteral("Diary"));
    // The count rises although no message appeared: the user was asked and the empty answer was
    // refused.
    EXPECT_EQ(prompts.passwordPrompts, 2);

    prompts.typePassword(QStringLiteral("pw"));
    open(line);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(current(), QStringLiteral("Secret"));
    EXPECT_EQ(notePage()->DBRichViewEdit->toPlainText(), QStringLiteral("an ann secret"));
    // The caret still reaches the match after the password prompt has come in between.
    EXPECT_EQ(selectedInFocus(), QStringLiteral("secret"));
    EXPECT_EQ(prompts.passwordPrompts, 3);

    // Unlocked: neither the tree nor the search asks again.
    selectItem(QStringLiteral("Diary"));
    selectItem(QStringLiteral("Secret"));
    search(QStringLiteral("secret"));
    open(line);
    EXPECT_EQ(current(), QStringLiteral("Secret"));
    EXPECT_EQ(prompts.passwordPrompts, 3);
    EXPECT_EQ(prompts.messages.size(), 1);
}

TEST_F(SearchFormTest, EveryControlShowsAtTheFirstStartsWindowSize)
{
    // The main form is made small first, and the search window must then fit within the same
    // measures.
    form->resize(600, 450);
    findAction()->trigger();
    TSearchForm *w = window();
    EXPECT_LE(w->width(), 600);
    EXPECT_LE(w->height(), 450);
    const QList<QWidget *> controls = {w->TextToFindLabel, w->TextToFindEdit, w->FindButton,
                                       w->CloseButton,     w->ProgressBar,    w->ListView};
    for (QWidget *control : controls) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        // The corner is converted to the window's coordinates, so a control nested in a panel is
        // measured correctly, and its whole rectangle must lie inside.
        EXPECT_TRUE(w->rect().contains(QRect(control->mapTo(w, QPoint(0, 0)), control->size())))
            << control->objectName().toStdString();
    }
    // The one column leaves room beside it.
    EXPECT_EQ(w->ListView->columnWidth(0), w->ListView->width() - 20);
}

} // namespace
