// The note page: loading and storing the note's row, its commands, note files and the boxes,
// driven as a user would with scripted prompts; results checked in the editor and the file.
#include "appfixture.h"
#include "app/ui/mainform.h"
#include "app/ui/termination.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "core/stoprequest.h"
#include "notedocs.h"
#include "notes/dictionary.h"
#include "notes/linewrap.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/tablecommands.h"
#include "notes/ui/notedialogs.h"
#include "notes/ui/notesform.h"
#include "storage/datamodule.h"
#include "testsupport.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/passwords.h"
#include "tree/ui/itemtreeview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

using namespace kp;
using namespace kp::test;

namespace {

// A file that can't be opened gives the marker "<missing>" instead of empty bytes, so a startsWith
// or equality check on it fails with a readable value.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The function returns void because ASSERT_TRUE needs that. A failed open ends this helper but not
// the calling test, which goes on with the failure recorded. The bytes are flushed when f goes out
// of scope, so the page can read the file as soon as the call returns.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The page alone on a note row of a real database file.
class NotePage : public ::testing::Test {
protected:
    // The order matters. The row is inserted before the table is opened, the table is put on that
    // row, and then the page is given the table and told to load. record.LinkID repeats the row's
    // ID 1001. Tests therefore start with the note loaded, the page shown and no edit pending.
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Notes.mdb"));
        TDM().CreateDatabase(path);
        dm.Connection.setConnectionString(connectionStringFor(path));
        dm.Connection.open();
        // The memo goes in as RTF, while the page stores notes in its native format. A memo that
        // still starts with "{\rtf1" therefore shows that nothing has been written back yet.
        dm.Connection.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (?, ?, ?)"),
                              {1001, 1, QByteArray("{\\rtf1\\ansi First line\\par}")});
        dm.NotesTable.open();
        ASSERT_TRUE(dm.NotesTable.locate(1001));
        page = std::make_unique<TNotesForm>();
        page->setTable(&dm.NotesTable);
        // The page's beep is replaced by a counter, so tests can check that it sounded without
        // making a noise.
        page->beep = [this] { ++beeps; };
        record.ID = 1;
        record.LinkID = 1001;
        record.Mode = mode::Note;
        record.Title = QStringLiteral("Plan");
        page->loadFromRow(record);
        page->showPage();
    }
    // The page goes first because it holds a pointer to dm.NotesTable. The table is then closed
    // before the connection it reads through.
    void TearDown() override
    {
        page.reset();
        dm.NotesTable.close();
        dm.Connection.close();
    }

    QTextEdit &editor() { return *page->DBRichViewEdit; }
    QTextDocument &doc() { return *page->DBRichViewEdit->document(); }
    // Triggers the command through its QAction, the way a menu or toolbar would. An unknown name
    // fails the assertion and leaves only this helper, so the failure is recorded under that name
    // and the test continues.
    void run(const char *name)
    {
        QAction *a = page->action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // The Memo column as the file holds it.
    QByteArray storedMemo()
    {
        // The query reads by SQL, past the edit buffer of dm.NotesTable. Text that was typed or
        // flushed but not yet posted does not show up here, and several tests rely on that
        // difference.
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT Memo FROM Notes WHERE ID = 1001"));
        q.open();
        return q.value(0).toByteArray();
    }
    QString file(const char *name) { return home.filePath(QString::fromUtf8(name)); }

    // The declaration order is needed. installedPrompts takes the address of prompts, so it comes
    // after it. Members are destroyed in reverse, so the page goes before dm, and the temporary
    // folder with the database file goes last.
    TempHome home;
    ActingPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    QString path;
    TDM dm;
    TItemRecord record;
    std::unique_ptr<TNotesForm> page;
    int beeps = 0;
};

// Follows one edit through its stages: typing puts the table into editing, flushToRow hands the
// document to the row, and post writes the row to the file.
TEST_F(NotePage, LoadsTheRowAndKeepsTypingPendingUntilFlushed)
{
    // The closing \par ends the one paragraph and does not add an empty second one, so no line
    // break follows the text.
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("First line"));
    // The suggested name is the item's title with ".rtf" added, and it has no folder until a file
    // has been saved or opened.
    EXPECT_EQ(page->NoteFileName, QStringLiteral("Plan.rtf"));
    EXPECT_FALSE(dm.NotesTable.isEditing());

    QTest::keyClicks(&editor(), QStringLiteral("New "));
    EXPECT_TRUE(dm.NotesTable.isEditing()); // the workspace sees a pending edit
    EXPECT_TRUE(storedMemo().startsWith("{\\rtf1"));

    // Flushing fills only the table's pending edit. The post after it is what makes storedMemo
    // return the new content, now in the native format instead of RTF.
    page->flushToRow();
    dm.NotesTable.post();
    EXPECT_EQ(notebody::detect(storedMemo()), notebody::Format::Native);
    QTextDocument back;
    notebody::load(storedMemo(), back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("New First line"));

    // Nothing changed since: flushing again leaves the row alone.
    page->flushToRow();
    // The post ended the edit. A flush that stored without checking for changes would start a new
    // one here and make an untouched note look edited.
    EXPECT_FALSE(dm.NotesTable.isEditing());
}

TEST_F(NotePage, UndoAndRedoStartDisabledForEveryLoadedNote)
{
    QAction *undo = page->action(QStringLiteral("rvActionUndo"));
    QAction *redo = page->action(QStringLiteral("rvActionRedo"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    QTest::keyClicks(&editor(), QStringLiteral("ab"));
    EXPECT_TRUE(undo->isEnabled());
    run("rvActionUndo");
    EXPECT_TRUE(redo->isEnabled());
    // Loading has to empty the undo history, even for the same note. Otherwise an undo after
    // changing notes could bring one note's content into another note's row.
    page->loadFromRow(record); // the same note again, as when coming back to it
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
}

// Compares a textual description of the document before and after a full round trip through the
// row, so a format lost in storing or loading shows up as a difference.
TEST_F(NotePage, EverythingTheEditorHoldsSurvivesStoringAndLoading)
{
    buildRichDocument(doc());
    const QString before = describe(doc());
    page->flushToRow();
    dm.NotesTable.post();
    // The editor is emptied first, so the comparison can't pass merely because the old content was
    // still there.
    doc().clear();
    page->loadFromRow(record);
    EXPECT_EQ(describe(doc()), before);
}

// Neither the typing nor the explicit flush may start an edit while the page is detached.
TEST_F(NotePage, WhileDetachedTheEditorLeavesTheTableAlone)
{
    page->setAttached(false);
    QTest::keyClicks(&editor(), QStringLiteral("x"));
    page->flushToRow();
    EXPECT_FALSE(dm.NotesTable.isEditing());
    page->setAttached(true);
}

TEST_F(NotePage, SaveOffersTheTitleAndFollowsTheChosenType)
{
    // Queues the answer for the next file dialog. One answer serves one dialog, which is why the
    // last SaveAction in this test, with nothing queued, counts as cancelled.
    prompts.chooseFile(file("Plan.rtf"));
    run("SaveAction");
    ASSERT_FALSE(prompts.fileDialogs.isEmpty());
    // Entry 1 of a recorded file dialog is the file name it offered, here the note's title with
    // ".rtf".
    EXPECT_EQ(prompts.fileDialogs.last().value(1), QStringLiteral("Plan.rtf"));
    EXPECT_TRUE(fileBytes(file("Plan.rtf")).startsWith("{\\rtf1"));
    EXPECT_EQ(page->NoteFileName, file("Plan.rtf"));

    // The chosen type wins over the typed extension: type 2 turns Plan.rtf into Plan.txt and
    // writes the bare text. NoteFileName takes the name actually written, not the one passed in.
    page->saveAs(file("Plan.rtf"), 2);
    EXPECT_EQ(fileBytes(file("Plan.txt")), QByteArray("First line"));
    EXPECT_EQ(page->NoteFileName, file("Plan.txt"));

    // For type 3 a typed ".htm" is kept as it is, while a name without an extension, as in the
    // next call, gets ".html".
    page->saveAs(file("Plan.htm"), 3);
    EXPECT_TRUE(fileBytes(file("Plan.htm")).contains("First line"));
    page->saveAs(file("Plan"), 3);
    EXPECT_TRUE(QFile::exists(file("Plan.html")));

    // Type 4 leaves the choice to the extension. ".doc" is not one the page writes, so no file
    // appears.
    page->saveAs(file("Plan.doc"), 4);
    EXPECT_FALSE(QFile::exists(file("Plan.doc")));

    prompts.fileDialogs.clear();
    run("SaveAction"); // no answer: cancelled, nothing written
    // Cancelling leaves NoteFileName as the call before it left it, at Plan.doc.
    EXPECT_EQ(page->NoteFileName, file("Plan.doc"));
}

TEST_F(NotePage, OpeningReplacesTheNoteAndStoresItAtOnce)
{
    // The extension is in capitals. The text expected below is the RTF source itself, not the word
    // "Source", so this file is taken as plain text.
    writeBytes(file("Plan.RTF"), "{\\rtf1 Source}");
    prompts.chooseFile(file("Plan.RTF"));
    run("OpenAction");
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("{\\rtf1 Source}"));
    EXPECT_EQ(page->NoteFileName, file("Plan.RTF"));
    // Opening a file posts the row by itself. Nothing is left pending, and storedMemo already
    // holds the new content without a flush or post from the test.
    EXPECT_FALSE(dm.NotesTable.isEditing());
    QTextDocument stored;
    // The memo must bring the source back as text. Had it been stored as bare bytes starting with
    // "{\rtf1", the load would read it as RTF, as it does with the memo from SetUp, and only
    // "Source" would be left.
    notebody::load(storedMemo(), stored);
    EXPECT_EQ(stored.toPlainText(), QStringLiteral("{\\rtf1 Source}"));

    // Loading the row again (another item and back) does not bring the old content back.
    page->loadFromRow(record);
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("{\\rtf1 Source}"));
}

TEST_F(NotePage, OpeningAFileIsOneUndoStepAndRedoOpensItAgain)
{
    // Typing first gives the undo history an older step, so the test can show that opening the
    // file is a separate step and doesn't swallow the typing.
    editor().moveCursor(QTextCursor::Start);
    QTest::keyClicks(&editor(), QStringLiteral("Typed "));
    writeBytes(file("Other.rtf"), "{\\rtf1 From the file\\par Second\\par}");
    prompts.chooseFile(file("Other.rtf"));
    run("OpenAction");
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("From the file\nSecond"));
    EXPECT_FALSE(dm.NotesTable.isEditing()) << "stored at once";
    ASSERT_TRUE(page->action(QStringLiteral("rvActionUndo"))->isEnabled());

    run("rvActionUndo");
    // One undo takes back the whole file, both paragraphs at once, and brings back the text with
    // the typing still in it.
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("Typed First line"));
    run("rvActionRedo");
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("From the file\nSecond"));
    // After the redo two steps are left to undo: the opened file, then "Typed ". Taking back both
    // leaves the text that was loaded from the row.
    run("rvActionUndo");
    run("rvActionUndo"); // the typing before it is a step of its own
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("First line"));

    // What the undo brought back is a pending edit like any other.
    EXPECT_TRUE(dm.NotesTable.isEditing());
    page->flushToRow();
    dm.NotesTable.post();
    QTextDocument stored;
    notebody::load(storedMemo(), stored);
    EXPECT_EQ(stored.toPlainText(), QStringLiteral("First line"));
}

TEST_F(NotePage, AnOpenedFileLooksAsItDoesReadDirectly)
{
    // Tables, lists, pictures, links and paragraph formats come through the one undo step,
    // the first paragraph's too.
    writeBytes(file("centred.rtf"), "{\\rtf1\\qc\\li720 Centred\\par\\pard Next\\par}");
    // The first name is the file written just above; the others come from the fixture folder. In
    // centred.rtf only the first paragraph is centred and indented, because \pard resets the
    // second, so a lost first-paragraph format would show.
    for (const char *name : {"centred.rtf", "wordprocessor_document.rtf", "table_merged.rtf", "lists_listtable.rtf",
                             "picture_png.rtf", "paragraph_formatting.rtf", "background_colour.rtf"}) {
        SCOPED_TRACE(name);
        // A file in the temporary folder is taken before a fixture of the same name. This path
        // hides the fixture member path, which names the database file.
        const QString path = QFile::exists(file(name)) ? file(name) : fixture(QStringLiteral("rtf/") + QLatin1String(name));
        QTextDocument direct;
        // Both documents start from the same default font, so a difference between them comes from
        // the way the file was read.
        direct.setDefaultFont(doc().defaultFont());
        notefiles::readFile(path, direct);
        prompts.chooseFile(path);
        run("OpenAction");
        EXPECT_EQ(test::describe(doc()), test::describe(direct));
        EXPECT_EQ(doc().rootFrame()->frameFormat().background(), direct.rootFrame()->frameFormat().background());
    }
}

TEST_F(NotePage, SavingNamesTheFileWrittenOrSaysWhyNothingWas)
{
    // A folder already has this name, so writing a file there fails although the name and the type
    // are fine.
    QDir(home.path()).mkdir(QStringLiteral("Taken.rtf")); // a folder where the file would go
    struct Case {
        // The name as the user types it, relative to the temporary folder. A case may include a
        // subfolder that doesn't exist.
        const char *typed;
        int type;
        const char *written; // empty: nothing may be written
        MessageIcon icon;    // None: no message
        const char *saying;
    };
    // The first two cases write a file: "meeting.html" saved as RTF becomes "meeting.rtf", and
    // "Plan" saved as a web page becomes "Plan.html". In the next two AnyType finds no usable
    // extension and warns. In the last two the name is good but the disk refuses, which is an
    // error. The successes come first, so the failures also check that the label of the earlier
    // save disappears.
    const Case cases[] = {
        {"meeting.html", notefiles::RtfType, "meeting.rtf", MessageIcon::None, ""},
        {"Plan", notefiles::WebType, "Plan.html", MessageIcon::None, ""},
        {"Plan.doc", notefiles::AnyType, "", MessageIcon::Warning, "\".doc\""},
        {"Plan", notefiles::AnyType, "", MessageIcon::Warning, "no extension"},
        {"no such folder/Plan.rtf", notefiles::RtfType, "", MessageIcon::Error, "Cannot save file!"},
        {"Taken.rtf", notefiles::RtfType, "", MessageIcon::Error, "Cannot save file!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        prompts.messages.clear();
        // Only files are listed, so the folder Taken.rtf doesn't count. The comparison below is by
        // name, which is enough to notice a new file.
        const QStringList before = QDir(home.path()).entryList(QDir::Files);
        page->saveAs(file(c.typed), c.type);
        const QStringList now = QDir(home.path()).entryList(QDir::Files);
        if (c.icon == MessageIcon::None) {
            EXPECT_TRUE(prompts.messages.isEmpty());
            EXPECT_TRUE(QFile::exists(file(c.written)));
            EXPECT_TRUE(page->SavedFileLabel->isVisibleTo(page.get()));
            EXPECT_EQ(page->SavedFileLabel->text(), QDir::toNativeSeparators(file(c.written)));
        } else {
            EXPECT_EQ(now, before) << "nothing written";
            // This is an ASSERT because the next lines read messages[0], which must exist.
            ASSERT_EQ(prompts.messages.size(), 1);
            EXPECT_EQ(prompts.messages[0].icon, c.icon);
            EXPECT_TRUE(prompts.messages[0].text.contains(QLatin1String(c.saying))) << prompts.messages[0].text.toStdString();
            // The message gives the full path as typed, in the platform's own separators, so the
            // user can see which name was refused.
            EXPECT_TRUE(prompts.messages[0].text.contains(QDir::toNativeSeparators(file(c.typed))));
            EXPECT_FALSE(page->SavedFileLabel->isVisibleTo(page.get())) << "no file named as written";
        }
    }
    // The typed ".html" was replaced by ".rtf". Nothing may have been written under the typed name
    // as well.
    EXPECT_FALSE(QFile::exists(file("meeting.html")));
}

TEST_F(NotePage, TabMovesBetweenTableCellsAndAddsARowAfterTheLast)
{
    editor().moveCursor(QTextCursor::End);
    // Makes one row of two columns, so the second cell is also the table's last and the next Tab
    // has to add a row.
    QTextTable *table = tables::insertTable(editor().textCursor(), 1, 2, 1);
    editor().setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    QTest::keyClicks(&editor(), QStringLiteral("a"));
    QTest::keyClick(&editor(), Qt::Key_Tab);
    QTest::keyClicks(&editor(), QStringLiteral("b"));
    QTest::keyClick(&editor(), Qt::Key_Tab); // the last cell: a new row
    QTest::keyClicks(&editor(), QStringLiteral("c"));
    EXPECT_EQ(table->rows(), 2);
    // The grid prints cells separated by spaces, one row per line, with "_" for an empty cell. "c"
    // is in the first cell of the added row, so Tab both added the row and moved the caret into
    // it.
    EXPECT_EQ(test::grid(*table), QStringLiteral("a b\nc _"));
    // Back from the second row's first cell to the first row's last one. The caret lands at the
    // start of that cell, so typing "B" in front of the existing "b" gives "Bb".
    QTest::keyClick(&editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(&editor(), QStringLiteral("B"));
    EXPECT_EQ(test::grid(*table), QStringLiteral("a Bb\nc _"));

    // Outside a table Tab types a tab, as before.
    editor().moveCursor(QTextCursor::Start);
    QTest::keyClick(&editor(), Qt::Key_Tab);
    EXPECT_TRUE(doc().begin().text().startsWith(QLatin1Char('\t')));
}

TEST_F(NotePage, AnUnreadableFileIsReportedAndChangesNothing)
{
    // The file was never created, so reading it fails after the dialog has been answered. The
    // text, the file name and the stored row must all stay as they were.
    prompts.chooseFile(file("gone.rtf"));
    run("OpenAction");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.first().icon, MessageIcon::Error);
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("First line"));
    EXPECT_EQ(page->NoteFileName, QStringLiteral("Plan.rtf"));
    EXPECT_TRUE(storedMemo().startsWith("{\\rtf1"));
}

TEST_F(NotePage, FontBoxTakesAnyCaseAndBeepsAtUnknownNames)
{
    // The list is cut down to two known names, so the result doesn't depend on the fonts installed
    // on the machine.
    page->cmbFont->clear();
    page->cmbFont->addItems({QStringLiteral("Arial"), QStringLiteral("Verdana")});
    editor().selectAll();
    // Sets the box's text without choosing an entry, as typing would. The font applied must be
    // spelled as in the list, "Arial", not as typed.
    page->cmbFont->setEditText(QStringLiteral("arial"));
    page->cmbFontClick();
    EXPECT_EQ(beeps, 0);
    QTextCursor c(&doc());
    // At position 1, charFormat gives the format of the character before the cursor, the note's
    // first one. The cursor reads the live document, so the second check through it sees the state
    // after the unknown name.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));

    page->cmbFont->setEditText(QStringLiteral("No Such Font"));
    page->cmbFontClick();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
}

TEST_F(NotePage, SizeBoxAppliesWholeNumbersAndReportsTheRest)
{
    editor().selectAll();
    page->cmbFontSize->setEditText(QStringLiteral("12pt"));
    page->cmbFontSize->setFocus();
    page->cmbFontSizeClick();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.first().text, QStringLiteral("'12pt' is not a valid integer value"));
    // The rejected size must leave the document untouched, although the whole text was selected
    // when the box was used.
    EXPECT_FALSE(doc().isModified());

    page->cmbFontSize->setEditText(QStringLiteral("18"));
    page->cmbFontSizeClick();
    QTextCursor c(&doc());
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().fontPointSize(), 18);
}

TEST_F(NotePage, MovingIntoAnotherStyleRefillsTheBoxesAndChangesNothing)
{
    // The text becomes two runs: "First line" without a font of its own, and " big" in Courier New
    // 20. The modified flag is then cleared, so anything it shows later comes from moving the
    // caret.
    doc().setPlainText(QStringLiteral("First line"));
    QTextCursor c(&doc());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Courier New")});
    f.setFontPointSize(20);
    c.insertText(QStringLiteral(" big"), f);
    doc().setModified(false);
    const QString before = describe(doc());

    QTextCursor at(&doc());
    at.movePosition(QTextCursor::End);
    editor().setTextCursor(at);
    // Filling a box from the caret's format must not count as the user choosing that entry. If it
    // did, merely moving the caret would reformat text, which the unmodified document and the
    // equal description below rule out.
    EXPECT_EQ(page->cmbFont->currentText(), QStringLiteral("Courier New"));
    EXPECT_EQ(page->cmbFontSize->currentText(), QStringLiteral("20"));
    at.movePosition(QTextCursor::Start);
    // Position 1 lies inside the first run. Its text names no font, and the boxes show Verdana and
    // 10 for it.
    at.movePosition(QTextCursor::NextCharacter);
    editor().setTextCursor(at);
    EXPECT_EQ(page->cmbFont->currentText(), QStringLiteral("Verdana"));
    EXPECT_EQ(page->cmbFontSize->currentText(), QStringLiteral("10"));
    EXPECT_FALSE(doc().isModified());
    EXPECT_EQ(describe(doc()), before);
    EXPECT_FALSE(page->UpdatingStyleBoxes);
}

TEST_F(NotePage, StatusBarShowsLineAndColumn)
{
    QTextCursor c(&doc());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\nab"));
    editor().setTextCursor(c);
    EXPECT_EQ(page->LinePanel->text(), QStringLiteral("2"));
    EXPECT_EQ(page->ColumnPanel->text(), QStringLiteral("3"));
}

TEST_F(NotePage, IncreaseIndentStopsAt200)
{
    // Twenty runs go past the cap, and the margin must end at exactly 200. The later twenty
    // decreases check the other end, where it stops at 0 and doesn't go negative. The size of one
    // step is left open.
    for (int i = 0; i < 20; ++i)
        run("rvActionIndentInc");
    EXPECT_EQ(editor().textCursor().blockFormat().leftMargin(), 200);
    run("rvActionIndentDec");
    EXPECT_LT(editor().textCursor().blockFormat().leftMargin(), 200);
    for (int i = 0; i < 20; ++i)
        run("rvActionIndentDec");
    EXPECT_EQ(editor().textCursor().blockFormat().leftMargin(), 0);
}

TEST_F(NotePage, FormattingCommandsChangeTheSelection)
{
    // Everything is selected once, and the commands then run one after another on the same
    // selection, so they must build on each other without dropping what an earlier one set.
    editor().selectAll();
    for (const char *name : {"rvActionFontBold", "rvActionFontItalic", "rvActionFontUnderline", "rvActionFontStrikeout",
                             "rvActionAlignCenter", "rvActionBullets", "rvActionLineSpacing150"})
        run(name);
    QTextCursor c(&doc());
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(c.charFormat().fontItalic());
    EXPECT_TRUE(c.charFormat().fontUnderline());
    EXPECT_TRUE(c.charFormat().fontStrikeOut());
    EXPECT_TRUE(c.blockFormat().alignment() & Qt::AlignHCenter);
    ASSERT_NE(c.currentList(), nullptr);
    EXPECT_EQ(c.currentList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(c.blockFormat().lineHeight(), 150);
    // The bullet command is a toggle: on text already in a bulleted list it takes the list away.
    run("rvActionBullets"); // again: the list ends
    EXPECT_EQ(QTextCursor(&doc()).currentList(), nullptr);

    // A size of 0 means that the text has none of its own. The command then counts from 10, so the
    // expected result is 11; with a size set, it is that size plus one.
    const qreal size = QTextCursor(doc().begin()).charFormat().fontPointSize();
    editor().selectAll();
    run("rvActionFontGrowOnePoint");
    c = QTextCursor(&doc());
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().fontPointSize(), (size > 0 ? size : 10) + 1);
}

TEST_F(NotePage, TablesGrowShrinkMergeAndSplit)
{
    // With no onDialog set, the scripted prompts accept a dialog as it opens, so the table gets
    // the sizes the dialog offers.
    run("rvActionInsertTable"); // accepted with its defaults: 2 x 2
    QTextTable *t = page->currentTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 2);
    run("rvActionTableInsertRowsBelow");
    run("rvActionTableInsertColRight");
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);
    // Selects the whole row the caret is in, here the first. Merging its three cells makes cell
    // (0, 0) span three columns, and the table still has 3 columns.
    run("rvActionTableSelectRows");
    run("rvActionTableMergeCells");
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 3);
    run("rvActionTableSplitCells"); // offered as its three single cells
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 1);
    EXPECT_EQ(t->columns(), 3);
    // Leaves the caret in one unmerged cell with nothing selected, so this split divides a single
    // cell instead of undoing a merge.
    editor().setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    prompts.onDialog = [this](const QString &name) {
        // Dialogs are children of the page and are found by the object name handed to the
        // callback, so a test can fill them in while they are open.
        auto *d = page->findChild<NoteDialog *>(name);
        EXPECT_EQ(d->intValue(QStringLiteral("Columns")), 2); // a single cell: two columns offered
        // With 2 rows and the 2 columns offered, cell (0, 0) becomes 2 by 2. The 3 by 3 table
        // gains one row and one column, which gives 4 by 4.
        d->setValue(QStringLiteral("Rows"), 2);
        return true;
    };
    run("rvActionTableSplitCells");
    // The callback expects a "Columns" value of 2 and would fail for another dialog, so it is
    // removed before further commands run.
    prompts.onDialog = nullptr;
    EXPECT_EQ(t->rows(), 4);
    EXPECT_EQ(t->columns(), 4);
    // The old neighbour of the split cell has moved to column 2. It isn't split itself, so it has
    // to cover both new rows; position (1, 2) is the lower half of that cell.
    EXPECT_EQ(t->cellAt(1, 2).rowSpan(), 2); // a neighbour grown over the new row
    editor().setTextCursor(t->cellAt(0, 0).firstCursorPosition());
    run("rvActionTableCellVAlignMiddle");
    EXPECT_EQ(t->cellAt(0, 0).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    run("rvActionTableDeleteCols");
    EXPECT_EQ(t->columns(), 3);

    editor().setTextCursor(t->cellAt(1, 1).firstCursorPosition());
    // Opening the context menu is what updates its entries, so it is called again after the table
    // is deleted. The properties entry then disappears together with its separator.
    page->PopupMenuPopup();
    EXPECT_TRUE(page->action(QStringLiteral("rvActionItemProperties"))->isVisible());
    run("rvActionTableDeleteTable");
    // From here on t points to a deleted table, so only currentTable may be asked.
    EXPECT_EQ(page->currentTable(), nullptr);
    page->PopupMenuPopup();
    EXPECT_FALSE(page->action(QStringLiteral("rvActionItemProperties"))->isVisible());
    EXPECT_FALSE(page->PopupPropertiesSeparator->isVisible());
}

TEST_F(NotePage, ANewParagraphAfterALinkIsNoLink)
{
    QTextCursor end(&doc());
    end.movePosition(QTextCursor::End);
    // The link carries an underline and a colour as ordinary character formatting. Ending the link
    // must therefore clear these two as well as the anchor, or the new paragraph would still look
    // like a link.
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/"));
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 128, 0));
    end.insertText(QStringLiteral(" site"), link);
    editor().setTextCursor(end);
    QTest::keyClicks(&editor(), QStringLiteral("s")); // typing on at the link's end extends it
    EXPECT_TRUE(editor().textCursor().charFormat().isAnchor());
    QTest::keyClick(&editor(), Qt::Key_Return);
    QTest::keyClicks(&editor(), QStringLiteral("plain"));
    const QTextCharFormat typed = editor().textCursor().charFormat();
    EXPECT_FALSE(typed.isAnchor());
    EXPECT_FALSE(typed.fontUnderline());
    // Tests that no colour is set at all, not that it is black, so the new text follows the
    // editor's normal text colour.
    EXPECT_FALSE(typed.hasProperty(QTextFormat::ForegroundBrush));
}

TEST_F(NotePage, HorizontalLineTakesTheChosenWidth)
{
    editor().moveCursor(QTextCursor::End);
    run("rvActionInsertHLine");
    // After the command the caret may be in the paragraph below the line. The loop walks back
    // block by block until it finds the one with the ruler. If there is none it stops at the first
    // block, and the assertion after it fails.
    QTextCursor onLine = editor().textCursor();
    while (!onLine.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && onLine.block().previous().isValid())
        onLine.setPosition(onLine.block().previous().position());
    ASSERT_TRUE(onLine.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    editor().setTextCursor(onLine);
    page->PopupMenuPopup();
    EXPECT_TRUE(page->action(QStringLiteral("rvActionItemProperties"))->isVisible());

    prompts.onDialog = [this](const QString &name) {
        EXPECT_EQ(name, QStringLiteral("LinePropertiesDialog"));
        auto *d = page->findChild<NoteDialog *>(name);
        // The dialog must show the line's present width. A new line takes the full width, so it
        // says 100 before the test sets 40.
        EXPECT_EQ(d->intValue(QStringLiteral("LineWidthPercent")), 100);
        d->setValue(QStringLiteral("LineWidthPercent"), 40);
        return true;
    };
    run("rvActionItemProperties");
    EXPECT_EQ(editor().textCursor().blockFormat().lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth),
              QTextLength(QTextLength::PercentageLength, 40));

    // Typing on after the line does not draw more lines.
    editor().moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor(), QStringLiteral("abc"));
    QTest::keyClick(&editor(), Qt::Key_Return);
    QTest::keyClicks(&editor(), QStringLiteral("def"));
    // A ruler is a property of a block, and Qt copies the block format into the next block when
    // Return is pressed. Counting the rulers after typing two paragraphs shows that the property
    // was not carried along.
    int lines = 0;
    QStringList texts;
    for (QTextBlock b = doc().begin(); b.isValid(); b = b.next()) {
        const bool line = b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        lines += line ? 1 : 0;
        texts << (line ? QStringLiteral("--") + b.text() : b.text());
    }
    EXPECT_EQ(lines, 1);
    // The line has an empty block of its own, shown here as "--". Text typed after it goes into a
    // new block, not into the line's block.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("First line"), QStringLiteral("--"), QStringLiteral("abc"), QStringLiteral("def")}));

    // After a link, the paragraph under the line does not go on with the link.
    QTextCursor end(&doc());
    end.movePosition(QTextCursor::End);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/"));
    link.setFontUnderline(true);
    end.insertText(QStringLiteral(" site"), link);
    editor().setTextCursor(end);
    run("rvActionInsertHLine");
    QTest::keyClicks(&editor(), QStringLiteral("plain"));
    const QTextCharFormat typed = editor().textCursor().charFormat();
    EXPECT_FALSE(typed.isAnchor());
    EXPECT_FALSE(typed.fontUnderline());

    // In the middle of a paragraph, the line goes between its two halves.
    QTextCursor middle(&doc());
    // Position 5 is between "First" and " line". The text splits there: "First" stays above the
    // ruler, and the caret ends up in the block below that starts with the space.
    middle.setPosition(5);
    editor().setTextCursor(middle);
    run("rvActionInsertHLine");
    EXPECT_EQ(editor().textCursor().block().text(), QStringLiteral(" line"));
    EXPECT_TRUE(editor().textCursor().block().previous().blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    EXPECT_EQ(editor().textCursor().block().previous().previous().text(), QStringLiteral("First"));

    // Stored and loaded, the lines keep their widths.
    QTextDocument back;
    // Goes through the stored form into a second document, so the widths read there can't come
    // from the editor.
    notebody::load(notebody::store(doc()), back);
    QList<QTextLength> widths;
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next())
        if (b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            widths << b.blockFormat().lengthProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    // The widths are in document order, not in the order of insertion: the line put into the first
    // paragraph last (100), then the one set to 40, then the one after the link (100).
    EXPECT_EQ(widths, (QList<QTextLength>{QTextLength(QTextLength::PercentageLength, 100),
                                          QTextLength(QTextLength::PercentageLength, 40),
                                          QTextLength(QTextLength::PercentageLength, 100)}));
}

TEST_F(NotePage, DialogCommandsApplyWhatTheUserChose)
{
    // One callback serves both dialogs and tells them apart by name. A dialog with another name
    // would be accepted as it opened.
    prompts.onDialog = [this](const QString &name) {
        auto *d = page->findChild<NoteDialog *>(name);
        if (name == QLatin1String("HyperlinkDialog")) {
            d->setValue(QStringLiteral("LinkText"), QStringLiteral("site"));
            d->setValue(QStringLiteral("LinkTarget"), QStringLiteral("https://example.org/"));
        } else if (name == QLatin1String("ReplaceDialog")) {
            d->setValue(QStringLiteral("FindText"), QStringLiteral("line"));
            d->setValue(QStringLiteral("ReplaceText"), QStringLiteral("row"));
        }
        return true;
    };
    QTextCursor c(&doc());
    c.movePosition(QTextCursor::End);
    editor().setTextCursor(c);
    run("rvActionInsertHyperlink");
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("First linesite"));
    // The cursor c stood at the insertion point and moved along with the new text to its end. One
    // step back leaves it inside "site", where charFormat reports the link.
    c.movePosition(QTextCursor::PreviousCharacter);
    EXPECT_EQ(c.charFormat().anchorHref(), QStringLiteral("https://example.org/"));

    run("rvActionReplace");
    // The search also finds "line" inside the longer word "linesite", so the link's text "site"
    // stays right behind the replacement.
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("First rowsite"));
    EXPECT_TRUE(prompts.dialogs.contains(QStringLiteral("ReplaceDialog")));
}

TEST_F(NotePage, DateAndTimeGoInAtTheCaret)
{
    // The clock stands at a fixed moment, so the inserted date is known. It is installed for the
    // inner block only, and the clock that was there before returns at its end.
    FixedClock clock(QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)));
    {
        const ScopedInstall<Clock> installedClock(&clock);
        QTextCursor c(&doc());
        editor().setTextCursor(c);
        run("InsertDateAction");
    }
    // The expected text is built in the machine's own language rather than written out, so the
    // test passes whatever the system's date style is.
    const QString date = QLocale(QLocale::system().name()).toString(QDate(2024, 3, 9), QLocale::ShortFormat);
    EXPECT_EQ(doc().toPlainText(), date + QStringLiteral("First line"));
}

// Stands in for a dictionary program: it records the word it was asked for and returns the answer
// the test has set. An empty answer means that the user closed the dictionary without choosing a
// word.
class FakeDictionary : public Dictionary {
public:
    std::optional<QString> answer;
    QString asked;
    std::optional<QString> lookUp(const QString &word) override
    {
        asked = word;
        return answer;
    }
};

TEST_F(NotePage, DictionaryIsSilentWithoutOneAndReplacesTheWordWithOne)
{
    doc().setPlainText(QStringLiteral("my house here"));
    doc().setModified(false);
    QTextCursor c(&doc());
    // Position 5 is inside "house", which runs from 3 to 8, and nothing is selected. The command
    // has to find the word around the caret by itself.
    c.setPosition(5);
    editor().setTextCursor(c);
    // Makes sure that no dictionary is installed, whatever ran before. The command must then do
    // nothing at all, without a message or a dialog.
    Dictionary::install(nullptr);
    run("WordWebAction");
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.dialogs.isEmpty());
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("my house here"));
    EXPECT_FALSE(doc().isModified());

    auto fake = std::make_unique<FakeDictionary>();
    // install takes ownership of the fake, so a plain pointer is kept to set answers later. It is
    // valid only until another dictionary, or none, is installed.
    FakeDictionary *dictionary = fake.get();
    Dictionary::install(std::move(fake));
    run("WordWebAction"); // closed without a choice: unchanged, the word selected
    EXPECT_EQ(dictionary->asked, QStringLiteral("house"));
    // The word stays selected after the first call. The second call therefore works on that
    // selection and replaces exactly it.
    EXPECT_EQ(editor().textCursor().selectedText(), QStringLiteral("house"));
    dictionary->answer = QStringLiteral("home");
    run("WordWebAction");
    EXPECT_EQ(doc().toPlainText(), QStringLiteral("my home here"));
    // The installed dictionary is shared by the whole program, so the fake is removed before
    // another test can find it.
    Dictionary::install(nullptr);
}

// The dictionary is a desktop program found on the path; it is shown the word and hands none
// back, so the note keeps its word.
TEST(DictionaryProgram, TheFirstKnownOneOnThePathIsShownTheWord)
{
    QTemporaryDir bin;
    // Puts an executable script under the given name into the folder and returns its path.
    // EXPECT_TRUE is used because ASSERT_TRUE can't stand in a function that returns a value.
    const auto add = [&](const char *name) {
        const QString path = bin.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return path;
    };
    // A folder without a known program and an empty search path both give no dictionary, not one
    // that fails later.
    EXPECT_EQ(ProgramDictionary::find({bin.path()}), nullptr);
    EXPECT_EQ(ProgramDictionary::find({}), nullptr);
    const QString gnome = add("gnome-dictionary");
    auto found = ProgramDictionary::find({bin.path()});
    ASSERT_NE(found, nullptr);
    // The leading dashes of "--help" are dropped, so the word isn't taken for an option. An empty
    // word starts the program with no argument at all.
    const struct {
        const char *word;
        QStringList command;
    } gnomeCases[] = {
        {"house", {gnome, QStringLiteral("--look-up=house")}},
        {"--help", {gnome, QStringLiteral("--look-up=help")}},
        {"", {gnome}},
    };
    for (const auto &c : gnomeCases)
        EXPECT_EQ(found->command(QString::fromUtf8(c.word)), c.command) << c.word;
    // Both programs are now in the folder, and the new find returns goldendict, so it is preferred
    // over gnome-dictionary.
    const QString golden = add("goldendict");
    found = ProgramDictionary::find({bin.path()});
    ASSERT_NE(found, nullptr);
    // Qt puts the paragraph separator character into selected text that spans paragraphs. It is
    // turned into a space, so the program gets one argument on one line.
    EXPECT_EQ(found->command(QStringLiteral("two") + QChar(QChar::ParagraphSeparator) + QStringLiteral("lines")),
              (QStringList{golden, QStringLiteral("two lines")}));
    // goldendict takes the word as a bare argument, so a leading dash must go here as well or the
    // word would look like an option.
    EXPECT_EQ(found->command(QStringLiteral("-x")), (QStringList{golden, QStringLiteral("x")}));
}

TEST_F(NotePage, BackgroundIsStoredAtOnce)
{
    prompts.onDialog = [this](const QString &name) {
        page->findChild<NoteDialog *>(name)->setValue(QStringLiteral("BackgroundColor"), QStringLiteral("#ffeecc"));
        return true;
    };
    run("rvActionBackground");
    // No flush or post is made by the test. The command has stored the note itself, so nothing is
    // pending and the memo read back already has the colour.
    EXPECT_FALSE(dm.NotesTable.isEditing());
    QTextDocument stored;
    notebody::load(storedMemo(), stored);
    EXPECT_EQ(stored.rootFrame()->frameFormat().background().color(), QColor(0xff, 0xee, 0xcc));
}

TEST_F(NotePage, AFailedWriteIsShownOnceUnderTheErrorCaptionAndChangesNothingStored)
{
    // Stands in for a full or locked disk.
    dm.Connection.execute(QStringLiteral("create trigger full_disk before update on Notes "
                                         "begin select raise(abort, 'The disk is full'); end"));
    // The trigger set up above makes SQLite abort any update of a Notes row. Inserts and reads
    // still work, so the memo can be read before and after the failed command.
    const QByteArray before = storedMemo();
    prompts.onDialog = [this](const QString &name) {
        page->findChild<NoteDialog *>(name)->setValue(QStringLiteral("BackgroundColor"), QStringLiteral("#ffeecc"));
        return true;
    };
    run("rvActionBackground");
    // Exactly one message: the failure must not be reported again by a second layer on its way up.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("The disk is full"))) << prompts.messages[0].text.toStdString();
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(storedMemo(), before);
    // The command stays enabled after the failure, so the user can try again.
    EXPECT_TRUE(page->action(QStringLiteral("rvActionBackground"))->isEnabled());
}

TEST_F(NotePage, TheBackgroundPictureIsChosenWithTheFileDialogAndStoredInTheNote)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x40, 0x80));
    ASSERT_TRUE(image.save(file("paper.png")));
    // The answer is queued before the dialog opens. The button pressed inside the dialog opens the
    // file dialog, which takes this answer.
    prompts.chooseFile(file("paper.png"));
    prompts.onDialog = [this](const QString &name) {
        auto *dialog = page->findChild<NoteDialog *>(name);
        dialog->findChild<QPushButton *>(QStringLiteral("BackgroundPictureButton"))->click();
        return true;
    };
    run("rvActionBackground");
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    QTextDocument stored;
    notebody::load(storedMemo(), stored);
    const QString name = stored.rootFrame()->frameFormat().property(QTextFormat::BackgroundImageUrl).toString();
    // The picture is held as a data URL, so it travels inside the note. A path to paper.png would
    // break once that file was moved or deleted.
    EXPECT_TRUE(name.startsWith(QStringLiteral("data:image/png"))) << name.left(40).toStdString();
    // Having the URL in the frame format is not enough to draw the picture. Loading must also
    // register the image under that name as a resource of the document.
    EXPECT_FALSE(stored.resource(QTextDocument::ImageResource, QUrl(name)).isNull())
        << "the picture is shown again after loading";
}

TEST_F(NotePage, PrintsToPdf)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file("note.pdf"));
    page->printTo(printer);
    EXPECT_TRUE(fileBytes(file("note.pdf")).startsWith("%PDF"));
    // The printer was created here without margins being set, so the 20 mm on all four sides come
    // from printTo.
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(20, 20, 20, 20));
}

TEST_F(NotePage, ShortcutsWorkOnlyWhileTheToolbarsAreCurrent)
{
    QAction *bold = page->action(QStringLiteral("rvActionFontBold"));
    EXPECT_EQ(bold->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
    // The key sequence itself is taken off the action and later put back, so the page has to
    // remember it in between.
    page->setShortcutsActive(false);
    EXPECT_TRUE(bold->shortcut().isEmpty());
    page->setShortcutsActive(true);
    EXPECT_EQ(bold->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
}

// The page inside the main window: selecting, typing, leaving and coming back, restarting.
class NotePageInWindow : public AppTest {
protected:
    // The rows are written through a separate connection that is closed before a window opens the
    // database. The LinkID values 1001 and 1002 tie items A and B to their notes.
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Tree.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?)"), {QByteArray("{\\rtf1 Alpha\\par}")});
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1002, 2, ?)"), {QByteArray("Beta")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 1, 0, 0, 'A', '', 1001), (2, 0, 1, 0, 1, 'B', '', 1002)"));
        c.close();
    }
    // Tests call this themselves instead of SetUp, so they can add rows first or start the window
    // a second time. The page belongs to the form, so its pointer has to be fetched again for each
    // new window.
    void start()
    {
        showForm();
        page = form->findChild<TNotesForm *>(QStringLiteral("NotesForm"));
        ASSERT_NE(page, nullptr);
    }

    QString path;
    TNotesForm *page = nullptr;
};

TEST_F(NotePageInWindow, TypedTextSurvivesLeavingTheNoteAndRestarting)
{
    start();
    selectItem(QStringLiteral("A"));
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(page->DBRichViewEdit->toPlainText(), QStringLiteral("Alpha"));
    EXPECT_EQ(page->NoteFileName, QStringLiteral("A.rtf"));
    EXPECT_TRUE(form->findChild<QMenu *>(QStringLiteral("TableMenu"))->menuAction()->isVisible());
    EXPECT_FALSE(form->findChild<QMenu *>(QStringLiteral("EditMenu"))->actions().isEmpty());

    page->DBRichViewEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" typed"));
    EXPECT_TRUE(dm.NotesTable.isEditing());
    // Leaving the note is what stores the typing; the test makes no flush or post. Coming back
    // must show the text from the row with the typing in it.
    selectItem(QStringLiteral("B"));
    EXPECT_EQ(page->DBRichViewEdit->toPlainText(), QStringLiteral("Beta"));
    EXPECT_EQ(page->NoteFileName, QStringLiteral("B.rtf"));
    selectItem(QStringLiteral("A"));
    EXPECT_EQ(page->DBRichViewEdit->toPlainText(), QStringLiteral("Alpha typed"));

    page->DBRichViewEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(page->DBRichViewEdit, QStringLiteral(" again"));
    form->close(); // closing stores the pending edit
    // This destroys the page along with the form. The member page is stale until start() looks it
    // up again.
    form.reset();
    start();
    // B is selected first, so that selecting A is a real change of item and loads the note from
    // the file.
    selectItem(QStringLiteral("B"));
    selectItem(QStringLiteral("A"));
    EXPECT_EQ(page->DBRichViewEdit->toPlainText(), QStringLiteral("Alpha typed again"));
}

TEST_F(NotePageInWindow, RenamingTheNoteRenamesTheSuggestedFile)
{
    start();
    selectItem(QStringLiteral("A"));
    TreeNode *a = form->workspace().state().tree().current();
    ASSERT_NE(a, nullptr);
    // The rename goes through the workspace and not through the page, which must hear of it and
    // change its suggested name without loading the note again.
    ASSERT_TRUE(form->workspace().rename(a, QStringLiteral("Plan")));
    EXPECT_EQ(page->NoteFileName, QStringLiteral("Plan.rtf"));
}


// Every Notes row as the file holds it, read through a connection of its own.
QMap<qint64, QByteArray> storedNotes(const QString &path)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    engine::Query q(c);
    q.setSql(QStringLiteral("SELECT ID, Memo FROM Notes ORDER BY ID"));
    q.open();
    // Keyed by ID, so two snapshots are equal only when the same notes exist and their memos match
    // byte for byte.
    QMap<qint64, QByteArray> rows;
    for (; !q.eof(); q.next())
        rows.insert(q.integer(0), q.value(1).toByteArray());
    return rows;
}

// No page shown, or a locked note whose password was not given: no command of the note editor
// changes anything, whether from its menus, its toolbars, a shortcut, typing, paste or drop,
// and every one of them is disabled. The notes stay byte for byte as they were.
TEST_F(NotePageInWindow, NoCommandChangesALockedNoteOrAHiddenPage)
{
    {
        // The connection lives in a block of its own, so it is gone before the window starts. It
        // adds C, a note whose Password column holds a verifier for "pw", and a folder without a
        // note.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1003, 3, ?)"), {QByteArray("{\\rtf1 Locked\\par}")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (3, 0, 1, 0, 2, 'C', ?, 1003), (4, 0, 32768, 0, 3, 'Folder', '', 0)"),
                  {passwords::makeVerifier(QStringLiteral("pw"))});
    }
    writeBytes(home.filePath(QStringLiteral("other.rtf")), "{\\rtf1 From a file\\par}");
    start();
    // Taken after the window has started, so anything the start itself does to the database isn't
    // blamed on a command.
    const QMap<qint64, QByteArray> before = storedNotes(path);
    ASSERT_EQ(before.size(), 3);

    struct Case {
        const char *what;
        const char *leaveTo;  // selected after the open note A
        const char *password; // typed at the prompt (empty: cancelled)
    };
    const Case cases[] = {
        {"locked, prompt cancelled", "C", ""},
        {"locked, wrong password", "C", "wrong"},
        {"a folder: no page", "Folder", ""},
    };
    const QList<QAction *> actions = page->findChildren<QAction *>();
    // Guards the loop below: with an empty or short list of actions, the test would pass without
    // having tried the commands.
    ASSERT_GT(actions.size(), 60);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an open, editable note with its commands enabled. What is checked
        // is therefore that leaving it switches them off, not that they were never on.
        selectItem(QStringLiteral("A"));
        ASSERT_TRUE(page->isVisible());
        ASSERT_TRUE(page->action(QStringLiteral("InsertTimeAction"))->isEnabled());
        // With no password queued the prompt counts as cancelled. The folder case has none either,
        // since it has no password to ask for.
        if (*c.password)
            prompts.typePassword(QString::fromLatin1(c.password));
        selectItem(QString::fromLatin1(c.leaveTo));
        ASSERT_FALSE(page->isVisible());

        // Every dialog "accepted", every file dialog answered: a command that ran would change
        // the note.
        prompts.onDialog = [](const QString &name) { return !name.startsWith(QLatin1String("Print")); };
        for (QAction *a : actions) {
            SCOPED_TRACE(a->objectName().toStdString());
            if (!a->menu() && !a->objectName().isEmpty()) { // a command, not a separator or a toolbar's own
                EXPECT_FALSE(a->isEnabled());
            }
            // Queued anew for every action, because a command that opens a file dialog would use
            // the answer up.
            prompts.chooseFile(home.filePath(QStringLiteral("other.rtf")));
            a->trigger();
            // Stores whatever may be pending, so that a change made only in the editor or the
            // table would reach the file and show in the comparison.
            form->workspace().storePage();
            EXPECT_EQ(storedNotes(path), before);
        }
        prompts.onDialog = nullptr;
        // The main window's menus are checked on their own, through the entries the user sees
        // there. Separators and submenus are left out, as they are not commands.
        for (const char *menu : {"EditMenu", "FontMenu", "ParagraphMenu", "FormatMenu", "InsertMenu", "TableMenu"})
            for (QAction *a : form->findChild<QMenu *>(QLatin1String(menu))->actions())
                if (!a->isSeparator() && !a->menu()) {
                    EXPECT_FALSE(a->isEnabled()) << menu << " " << a->text().toStdString();
                }

        // Keys, typing, paste and drop reach the editor without a command.
        QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClicks(page->DBRichViewEdit, QStringLiteral("typed"));
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        // Calls the editor's own paste directly, so the disabled Paste command can't be what keeps
        // the text out.
        page->DBRichViewEdit->paste();
        QMimeData dropped;
        dropped.setText(QStringLiteral("dropped"));
        QWidget *viewport = page->DBRichViewEdit->viewport();
        // Qt sends a drop only after a drag has entered, so both events are sent. They go to the
        // viewport, which is the part of a text edit that receives them.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        EXPECT_FALSE(page->DBRichViewEdit->document()->isModified());
        form->workspace().storePage();
        EXPECT_EQ(storedNotes(path), before);
    }
    // Shown again, the page takes commands as before.
    selectItem(QStringLiteral("B"));
    EXPECT_TRUE(page->action(QStringLiteral("InsertTimeAction"))->isEnabled());
    EXPECT_FALSE(page->DBRichViewEdit->isReadOnly());
}

} // namespace

namespace {

// A note with a long unbroken line shows wrapped anywhere (word wrap would take time by the
// square of the line); the next note with ordinary text wraps at words again, and what is
// stored is the text as it was.
TEST_F(NotePage, ALongUnbrokenLineIsWrappedAnywhereAndKeptAsItIs)
{
    const QString line(200000, QLatin1Char('x'));
    dm.Connection.execute(QStringLiteral("update Notes set Memo = ? where ID = 1001"), {line.toUtf8()});
    // The row was changed by SQL behind the table's back. It has to be read again and found again
    // before the page can load the new memo.
    dm.NotesTable.refresh();
    ASSERT_TRUE(dm.NotesTable.locate(1001));
    page->loadFromRow(record);
    EXPECT_EQ(editor().wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(doc().toPlainText(), line);
    // The height shows that the text really was broken into many lines: 200000 letters on a single
    // line would be only one line high.
    EXPECT_GT(doc().size().height(), 100.0) << "wrapped into many lines";
    QTest::keyClick(&editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&editor(), QStringLiteral("y"));
    page->flushToRow();
    dm.NotesTable.post();
    QTextDocument back;
    notebody::load(storedMemo(), back);
    // Wrapping anywhere is a matter of display only. No break may have been put into the text, so
    // the stored note is the same line plus the typed letter.
    EXPECT_EQ(back.toPlainText(), line + QLatin1Char('y'));

    dm.Connection.execute(QStringLiteral("update Notes set Memo = ? where ID = 1001"),
                          {QByteArray("{\\rtf1\\ansi Plain words\\par}")});
    dm.NotesTable.refresh();
    ASSERT_TRUE(dm.NotesTable.locate(1001));
    page->loadFromRow(record);
    // The wrap mode belongs to the editor, not to the note, so loading ordinary text has to set it
    // back or the next note would be broken inside its words.
    EXPECT_EQ(editor().wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

} // namespace

namespace {

// A long unbroken line that arrives after loading switches the editor to wrapping anywhere
// before it is laid out, however it comes; text that keeps places to break keeps word wrap.
TEST_F(NotePage, ALongLineArrivingAfterLoadingIsWrappedAnywhere)
{
    // The longest run of characters without a break that still gets word wrap. A note of exactly
    // this length loads with word wrap, and one more letter switches the mode.
    const qsizetype limit = linewrap::LongestUnbrokenRun;
    const QString longLine(100000, QLatin1Char('x'));
    const QString prose = QStringLiteral("some ordinary words ").repeated(5000);
    writeBytes(file("long.txt"), longLine.toUtf8());
    // Returns the action instead of doing it, so the table below can hold it and run it after the
    // case's note is loaded. The text is captured by value because the argument is gone by then.
    const auto paste = [this](const QString &text) {
        return [this, text] {
            QApplication::clipboard()->setText(text);
            editor().paste();
        };
    };
    // Puts the caret at the given position before typing, whatever the position was after loading.
    const auto type = [this](int at, const QString &keys) {
        return [this, at, keys] {
            QTextCursor c(&doc());
            c.setPosition(at);
            editor().setTextCursor(c);
            QTest::keyClicks(&editor(), keys);
        };
    };
    // 3000 letters must stay within the limit, while two halves joined make 6000 and must pass it.
    // If the limit is moved out of that range, this case and the one that replaces spaces need new
    // lengths.
    const QByteArray half(3000, 'x');
    struct Case {
        const char *name;
        QByteArray note; // loaded first
        std::function<void()> change;
        QTextOption::WrapMode mode;
    };
    // The cases come in pairs around the limit: a letter typed onto or into a run of exactly the
    // limit switches the mode, while one added to limit - 2 gives limit - 1 and doesn't. Prose of
    // about the same length as the long line keeps word wrap, so the unbroken run decides and not
    // the total length.
    const Case cases[] = {
        {"a long line pasted", "Plain words", paste(longLine), QTextOption::WrapAnywhere},
        {"prose pasted", "Plain words", paste(prose), QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"a long line dropped", "Plain words",
         [this, &longLine] {
             QMimeData dropped;
             dropped.setText(longLine);
             QWidget *viewport = editor().viewport();
             QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(viewport, &enter);
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(viewport, &drop);
         },
         QTextOption::WrapAnywhere},
        {"typed onto a line just short enough", QByteArray(limit, 'x'), type(int(limit), QStringLiteral("x")),
         QTextOption::WrapAnywhere},
        {"typed into the middle of it", QByteArray(limit, 'x'), type(int(limit / 2), QStringLiteral("x")),
         QTextOption::WrapAnywhere},
        {"typed onto a shorter line", QByteArray(limit - 2, 'x'), type(int(limit - 2), QStringLiteral("x")),
         QTextOption::WrapAtWordBoundaryOrAnywhere},
        {"the space between two halves deleted", half + ' ' + half,
         [this] {
             QTextCursor c(&doc());
             // Position 3000 is just before the space. Delete removes it and joins the halves into
             // one run of 6000 letters, although nothing was inserted.
             c.setPosition(3000);
             editor().setTextCursor(c);
             QTest::keyClick(&editor(), Qt::Key_Delete);
         },
         QTextOption::WrapAnywhere},
        {"the spaces replaced", QStringLiteral("ab ").repeated(3000).toUtf8(),
         [this] {
             // Replacing "b " with "b" turns "ab ab ab " into "ababab". Each replacement removes
             // just one space, and only together do they make a run of 6000 letters.
             prompts.onDialog = [this](const QString &name) {
                 auto *d = page->findChild<NoteDialog *>(name);
                 d->setValue(QStringLiteral("FindText"), QStringLiteral("b "));
                 d->setValue(QStringLiteral("ReplaceText"), QStringLiteral("b"));
                 return true;
             };
             run("rvActionReplace");
             prompts.onDialog = nullptr;
         },
         QTextOption::WrapAnywhere},
        {"a file of a long line inserted", "Plain words",
         [this] {
             prompts.chooseFile(file("long.txt"));
             run("rvActionInsertFile");
         },
         QTextOption::WrapAnywhere},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (dm.NotesTable.isEditing())
            dm.NotesTable.cancel(); // the previous case's change
        dm.Connection.execute(QStringLiteral("update Notes set Memo = ? where ID = 1001"), {c.note});
        dm.NotesTable.refresh();
        ASSERT_TRUE(dm.NotesTable.locate(1001));
        page->loadFromRow(record);
        // Confirms the starting mode, so a case can't pass because the one before it had left the
        // editor wrapping anywhere.
        ASSERT_EQ(editor().wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        editor().moveCursor(QTextCursor::End);
        const QString before = doc().toPlainText();
        c.change();
        // Without this, the cases that expect word wrap would also pass if the paste or the typing
        // had done nothing.
        EXPECT_NE(doc().toPlainText(), before) << "the change was made";
        EXPECT_EQ(editor().wordWrapMode(), c.mode);
    }
}

// Asked to end while a note loads, the page gives the load up: it shows nothing of the note and
// writes nothing back, whatever is done in it until the program has ended.
TEST_F(NotePage, ALoadGivenUpOnARequestToEndShowsNothingAndWritesNothing)
{
    QTextDocument rich;
    rich.setHtml(QStringLiteral("<p><b>Bold</b> words</p>").repeated(2000));
    // One body for each stored form: RTF, the native format and plain text. They are large, so
    // that there is a real load to give up.
    const struct {
        const char *name;
        QByteArray body;
    } notes[] = {
        {"RTF", "{\\rtf1\\ansi " + QByteArray("words \\b bold\\b0\\par\n").repeated(20000) + "}"},
        {"our own format", notebody::store(rich)},
        {"plain text", QByteArray("words\n").repeated(20000)},
    };
    for (const auto &n : notes) {
        SCOPED_TRACE(n.name);
        dm.Connection.execute(QStringLiteral("update Notes set Memo = ? where ID = 1001"), {n.body});
        dm.NotesTable.refresh();
        ASSERT_TRUE(dm.NotesTable.locate(1001));
        // The same body is first loaded without a stop request. This shows that the note isn't
        // empty, so the emptiness after the second load comes from giving up.
        page->loadFromRow(record);
        ASSERT_FALSE(doc().isEmpty());
        requestStop();
        page->loadFromRow(record);
        EXPECT_TRUE(doc().isEmpty()) << "nothing of the note shows";
        // The editor is now empty, although the row still holds a whole note. If this typing were
        // stored, it would replace the note, so neither an edit nor a flush may reach the row.
        QTest::keyClicks(&editor(), QStringLiteral("typed"));
        page->flushToRow();
        EXPECT_FALSE(dm.NotesTable.isEditing());
        EXPECT_EQ(storedMemo(), n.body);
        // The request is a flag for the whole program. Left set, it would make the next body's
        // first load give up too, and loads in later tests.
        clearStopRequest();
    }
}

// A signal while the window loads a large note: the load gives up at once, and the program ends
// from its event loop as at Exit, with every note as the file held it.
TEST_F(NotePageInWindow, ASignalWhileANoteLoadsEndsTheProgramWithNothingWritten)
{
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1003, 3, ?)"),
                  {"{\\rtf1\\ansi " + QByteArray("a long note\\par\n").repeated(50000) + "}"});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (3, 0, 1, 0, 2, 'Large', '', 1003)"));
    }
    start();
    selectItem(QStringLiteral("A"));
    const QMap<qint64, QByteArray> before = storedNotes(path);
    // Clears a request that may be left from before, so that only the signal raised below can stop
    // the load.
    clearStopRequest();
    TerminationHandler handler([this] { stopProgram(form.get()); });
    // A marker no note contains. If it is still there at the end, the timer's code never finished,
    // which an empty string couldn't tell from a load given up.
    QString shown = QStringLiteral("<never loaded>");
    // A zero timer fires once the event loop is running, so the signal arrives as it would in use.
    // It is raised before the item is selected, so the request already stands when the load starts
    // and the result doesn't depend on timing.
    QTimer::singleShot(0, form.get(), [&] {
        std::raise(SIGTERM);
        selectItem(QStringLiteral("Large"));
        shown = page->DBRichViewEdit->toPlainText();
    });
    // If the signal fails to end the loop, this ends it after two minutes with exit code 1, so the
    // test fails instead of hanging. The signal's own way out gives 0.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(120000);
    EXPECT_EQ(runUntilExit(*form), 0) << "the signal ended the loop";
    EXPECT_EQ(shown, QString()) << "the load gave up";
    // The session must have been closed as well, which is the ordinary end of the program and not
    // just a loop broken off.
    EXPECT_FALSE(form->session().DatabaseOpen());
    EXPECT_EQ(storedNotes(path), before);
    clearStopRequest();
}

} // namespace
