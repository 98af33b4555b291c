/*
 * Checks what the properties dialog reads from an item and writes back: title, comment, password
 * and attached file. Most cases drive ItemProperties directly: load fetches the row,
 * passwordEdited marks the password boxes as touched, and accept writes title, comment and, if
 * needed, the password, while the attachment commands write at once. The results are then compared
 * in two places that must agree, the row in the database and the record in the tree. The last part
 * works the real windows with simulated keys and clicks. Scripted prompts answer the file dialogs
 * and collect the messages, so no case waits for a user.
 */
#include "treefixture.h"

#include "core/oledate.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "tree/passwords.h"
#include "tree/properties.h"
#include "tree/ui/passwordform.h"
#include "tree/ui/propertiesform.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace kp;
using namespace kp::test;

namespace {
constexpr int Folder = mode::Folder;
constexpr int Note = mode::Note;

const QString warningText =
    QStringLiteral("The passwords you typed do not match. Type the new password.");

// Every byte value, runs of zeros and a CR LF pair: what a text-mode copy would spoil.
QByteArray binaryContent()
{
    // 3 * 256 bytes, 1000 zeros and 8 closing bytes make 1776. The last append takes a C string
    // and would stop at a zero byte, so the zeros are added separately with a count.
    QByteArray bytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    bytes.append(QByteArray(1000, '\0'));
    bytes.append("\r\n\x1a tail");
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // WriteOnly empties an existing file first. A short write counts as a failure as well as a
    // failed open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A text that no case expects, so that an unreadable file isn't taken for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A database with a few items, opened as the main window would open it, and scripted prompts.
class PropertiesTest : public ::testing::Test {
protected:

    // Rows: 1 a plain note, 2 a note with an older plain password, 3 a folder, and 4 a note
    // whose password is already a verifier. Every row gets LinkID 100 + ID.
    void open(const QString &verifierFor4 = {})
    {
        // Row 4 has no password unless the caller passes a verifier.
        f.addRows({{1, 0, Note, 0, 0, "Plan"},
                   {2, 0, Note, 0, 1, "Diary", "Old Plain"},
                   {3, 0, Folder, 0, 2, "Box"},
                   {4, 0, Note, 0, 3, "Vault", verifierFor4}});
        // Done before the tree is read. With a LinkID of 101 for ID 1, a mix-up of the two fields
        // shows in the unlocked list.
        sql(QStringLiteral("update Items set LinkID = ID + 100"));
        f.open();
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_TRUE(f.session.DatabaseOpen());
    }

    // Uses a connection of its own and closes it again, so it works before the session opens as
    // well as beside an open one. The tree's records in memory aren't touched by it, so a test
    // that needs them changed closes and reopens the database.
    void sql(const QString &statement, const QVariantList &values = {})
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(f.path));
        c.open();
        c.execute(statement, values);
        c.close();
    }

    // Gives a reference into the tree's own list, so a test sees what a command did to the record.
    // The tests look it up anew after a reopening instead of keeping it. For an unknown ID the
    // test fails, and the root record merely gives the reference something to refer to.
    TItemRecord &record(int id)
    {
        for (TItemRecord &r : f.workspace.state().items())
            if (r.ID == id)
                return r;
        ADD_FAILURE() << "no record " << id;
        return f.workspace.state().rootRecord();
    }

    // What the file holds, read past the table object.
    QVariant stored(int id, const QString &column)
    {
        // The column name is pasted into the statement, so callers put brackets around names such
        // as [File] themselves; the ID is bound. A missing row gives a text of its own and can't
        // pass for a null or empty column.
        engine::Query q(f.dm.Connection);
        q.setSql(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Items WHERE ID=?"));
        q.open({id});
        return q.eof() ? QVariant(QStringLiteral("<no row>")) : q.value(0);
    }
    QString storedPassword(int id) { return stored(id, QStringLiteral("[Password]")).toString(); }
    QByteArray storedFile(int id) { return stored(id, QStringLiteral("[File]")).toByteArray(); }

    // Each call makes a new object that has loaded nothing yet and knows of no edited password.
    ItemProperties item(int id) { return ItemProperties(f.workspace, record(id), f.texts); }

    TreeFixture f;
    ScriptedPrompts prompts;

private:
    // Declared after prompts, so it is set up later and destroyed earlier than the object it
    // points to.
    ScopedInstall<Prompts> m_installedPrompts{&prompts};
};

// ------------------------------------------------------------------------------------------
// What the dialog shows

TEST_F(PropertiesTest, ShowsTitleCommentAndAPlaceholderThatIsNeverTheStoredPassword)
{
    open(passwords::makeVerifier(QStringLiteral("vault pw")));
    sql(QStringLiteral("update Items set Comment = ? where ID = 2"),
        {QByteArray("first line\r\nsecond line")});
    // The comment was written past the session, so the database is opened afresh before the dialog
    // data is read.
    f.session.CloseDatabase();
    f.open();

    // Row 2 holds a plain password and row 4 a verifier. Both must look the same in the box, so
    // the display gives away neither the text nor how it is stored.
    for (int id : {2, 4}) {
        ItemProperties p = item(id);
        const auto view = p.load();
        ASSERT_TRUE(view) << id;
        EXPECT_EQ(view->password, ItemProperties::placeholder()) << id;
        EXPECT_NE(view->password, storedPassword(id)) << id;
        // Loading fills the box with the placeholder, and that must not count as an edit.
        EXPECT_FALSE(p.passwordChanged());
    }
    const auto diary = item(2).load();
    EXPECT_EQ(diary->title, QStringLiteral("Diary"));
    EXPECT_EQ(diary->comment, QStringLiteral("first line\r\nsecond line"));
    const auto plan = item(1).load();
    EXPECT_TRUE(plan->password.isEmpty());
    EXPECT_TRUE(plan->comment.isEmpty());
}

TEST_F(PropertiesTest, CreationDateLabelUsesTheShortDateAndTheTimeWithSeconds)
{
    // The default locale is shared by the whole process. It is set for the one call that formats
    // the date and put back at once, so later cases don't depend on it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const double when = oledate::fromDateTime(QDateTime(QDate(2024, 3, 14), QTime(9, 26, 53)));
    const QString text = ItemProperties::creationDateText(when, f.texts);
    QLocale::setDefault(previous);
    // Qt's locale data may put a narrow no-break space before AM.
    EXPECT_EQ(QString(text).replace(QChar(0x202F), QLatin1Char(' ')),
              QStringLiteral("Date of creation: 3/14/24 9:26:53 AM"));

    f.texts.setText(QStringLiteral("DateOfCreationString"), QStringLiteral("Erstellt am"));
    // Without a date the caption and its colon remain, with nothing after them.
    EXPECT_EQ(ItemProperties::creationDateText(QVariant(), f.texts), QStringLiteral("Erstellt am: "));
}

TEST_F(PropertiesTest, TheFixedNodesAndVanishedRowsShowNothing)
{
    open();
    // Root and bin have no properties: load gives nothing and stays silent. A row that has
    // vanished gives nothing either, but is reported, hence exactly one message at the end.
    EXPECT_FALSE(ItemProperties(f.workspace, f.workspace.state().rootRecord(), f.texts).load());
    EXPECT_FALSE(ItemProperties(f.workspace, f.workspace.state().binRecord(), f.texts).load());
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A copy with an ID that no row has, as if the row had been deleted while its node was still
    // shown. Changing the copy leaves the tree's own record alone.
    TItemRecord gone = record(1);
    gone.ID = 999;
    EXPECT_FALSE(ItemProperties(f.workspace, gone, f.texts).load());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Bad record!"));
}

// ------------------------------------------------------------------------------------------
// OK: title, comment and password

TEST_F(PropertiesTest, OkWritesTitleAndCommentAndTheTreeShowsTheNewTitle)
{
    open();
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    // Letters outside ASCII and a line break, which have to survive both the encoding and the
    // reopening below.
    const QString comment = QStringLiteral("Zürich, 3 €\nzweite Zeile");
    // Empty password boxes without a call to passwordEdited, as the dialog has them for an item
    // without a password.
    EXPECT_TRUE(p.accept(QStringLiteral("Plan B"), comment, QString(), QString()));
    EXPECT_EQ(record(1).Title, QStringLiteral("Plan B"));
    EXPECT_EQ(stored(1, QStringLiteral("Title")).toString(), QStringLiteral("Plan B"));
    EXPECT_FALSE(f.dm.ItemsTable.isEditing());

    f.session.CloseDatabase();
    f.open();
    const auto view = item(1).load();
    EXPECT_EQ(view->title, QStringLiteral("Plan B"));
    EXPECT_EQ(view->comment, comment);
}

TEST_F(PropertiesTest, AnUntouchedCommentOfAnOlderFileKeepsItsBytes)
{
    open();
    // Six bytes, with é as E9 and the euro sign as 80. Written back as UTF-8, é alone would become
    // the two bytes C3 A9, so the comparison of bytes at the end would fail.
    const QByteArray ansi("Caf\xe9 \x80", 6); // Windows-1252
    sql(QStringLiteral("update Items set Comment = ? where ID = 1"), {ansi});
    ItemProperties p = item(1);
    const auto view = p.load();
    EXPECT_EQ(view->comment, QStringLiteral("Café €"));
    EXPECT_TRUE(p.accept(QStringLiteral("Plan"), view->comment, QString(), QString()));
    EXPECT_EQ(stored(1, QStringLiteral("Comment")).toByteArray(), ansi);
}

// OK with the boxes as shown never touches the password, with or without one, edited or not
// (the placeholder typed over with itself counts as untouched).
struct UntouchedCase {
    const char *name;
    int id;
    // Whether passwordEdited is called before OK although the boxes still hold what load put
    // there.
    bool edited;
};

// Takes the database and prompts from the fixture and the case from the second base, so
// parameterised tests share the helpers above.
class OkWithoutNewPassword : public PropertiesTest,
                             public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(OkWithoutNewPassword, LeavesThePasswordAsStored)
{
    open(passwords::makeVerifier(QStringLiteral("vault pw")));
    const UntouchedCase &c = GetParam();
    const QString before = storedPassword(c.id);
    const bool hadPassword = record(c.id).HasPassword;
    ItemProperties p = item(c.id);
    const auto view = p.load();
    ASSERT_TRUE(view);
    // The mark says just that someone typed; accept still has to compare the text with the
    // placeholder, or with empty when there was no password. Otherwise the placeholder itself
    // would be stored as the new password.
    if (c.edited)
        p.passwordEdited();
    EXPECT_TRUE(p.accept(view->title, view->comment, view->password, view->password));
    EXPECT_EQ(storedPassword(c.id), before);
    EXPECT_EQ(record(c.id).HasPassword, hadPassword);
    // An untouched password unlocks nothing: OK must not become a way to open an item without
    // typing its password.
    EXPECT_TRUE(f.workspace.state().unlocked().empty());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Properties, OkWithoutNewPassword,
                         ::testing::Values(UntouchedCase{"NoPassword", 1, false},
                                           UntouchedCase{"PlainPassword", 2, false},
                                           UntouchedCase{"Verifier", 4, false},
                                           UntouchedCase{"NoPasswordEditedBackToEmpty", 1, true},
                                           UntouchedCase{"PlainPlaceholderKept", 2, true},
                                           UntouchedCase{"VerifierPlaceholderKept", 4, true}),
                         [](const auto &c) { return std::string(c.param.name); });

TEST_F(PropertiesTest, MatchingNewPasswordIsStoredAsAVerifierAndUnlocksAtOnce)
{
    open();
    // An unlocked entry carries the kind of page it was made on. With Notes current, the item is
    // open there and stays locked for Contacts, as checked below.
    f.workspace.switchPage(PageKind::None, PageKind::Notes); // as with a note shown
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    p.passwordEdited();
    EXPECT_TRUE(p.accept(QStringLiteral("Plan"), QString(), QStringLiteral("n3w Pass"),
                         QStringLiteral("n3w Pass")));

    const QString v = storedPassword(1);
    EXPECT_TRUE(passwords::isVerifier(v)) << v.toStdString();
    EXPECT_TRUE(passwords::matches(QStringLiteral("n3w Pass"), v));
    // The typed text must not be readable in the column, not even in part.
    EXPECT_FALSE(v.contains(QLatin1String("n3w")));
    EXPECT_TRUE(record(1).HasPassword);
    // Stops here if the list isn't exactly one long, since the next lines index its first entry.
    ASSERT_EQ(f.workspace.state().unlocked().size(), 1u);
    EXPECT_EQ(f.workspace.state().unlocked()[0].PageKind, PageKind::Notes);
    EXPECT_EQ(f.workspace.state().unlocked()[0].ID, 1);
    EXPECT_EQ(f.workspace.state().unlocked()[0].LinkID, 101);
    EXPECT_TRUE(f.workspace.isUnlocked(record(1), PageKind::Notes));
    EXPECT_FALSE(f.workspace.isUnlocked(record(1), PageKind::Contacts));
    EXPECT_TRUE(prompts.messages.isEmpty());

    // The tree of the next opening marks it protected; the unlocked list starts empty again.
    f.session.CloseDatabase();
    f.open();
    // HasPassword now comes from the stored column, not from the value that accept set on the old
    // record.
    EXPECT_TRUE(record(1).HasPassword);
    EXPECT_TRUE(f.workspace.state().unlocked().empty());
}

TEST_F(PropertiesTest, ClearingBothBoxesRemovesThePassword)
{
    open(passwords::makeVerifier(QStringLiteral("vault pw")));
    // Both stored forms, the plain text of row 2 and the verifier of row 4, are removed in the
    // same way.
    for (int id : {2, 4}) {
        ItemProperties p = item(id);
        ASSERT_TRUE(p.load());
        p.passwordEdited();
        // Two empty boxes agree, so there is no mismatch. The column ends up empty and holds no
        // verifier of an empty text; makeVerifier gives none for it.
        EXPECT_TRUE(p.accept(QStringLiteral("t"), QString(), QString(), QString()));
        EXPECT_TRUE(storedPassword(id).isEmpty()) << id;
        EXPECT_FALSE(record(id).HasPassword) << id;
    }
    EXPECT_TRUE(f.workspace.state().unlocked().empty());
}

// One pair of box contents that differ, and the row they are entered for: row 1 has no password,
// row 2 a plain one.
struct MismatchCase {
    const char *name;
    int id;
    QString password;
    QString confirm;
};

class MismatchedBoxes : public PropertiesTest,
                        public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(MismatchedBoxes, WarnKeepThePasswordAndStillSaveTheTitle)
{
    open();
    const MismatchCase &c = GetParam();
    const QString before = storedPassword(c.id);
    ItemProperties p = item(c.id);
    ASSERT_TRUE(p.load());
    p.passwordEdited();
    // False tells the dialog to stay open, though title and comment have been written by then.
    // Only the password waits for the boxes to agree, so a caller can't read false as "nothing
    // saved".
    EXPECT_FALSE(p.accept(QStringLiteral("Renamed"), QString(), c.password, c.confirm));

    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.messages[0].text, warningText);
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(storedPassword(c.id), before);
    EXPECT_EQ(stored(c.id, QStringLiteral("Title")).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(record(c.id).Title, QStringLiteral("Renamed"));
    EXPECT_TRUE(f.workspace.state().unlocked().empty());
}

// The boxes are compared exactly, so letter case counts. A box that still holds the placeholder is
// no match for the other one, be it empty or holding the item's real current password, as "Old
// Plain" is for row 2.
INSTANTIATE_TEST_SUITE_P(
    Properties, MismatchedBoxes,
    ::testing::Values(
        MismatchCase{"TwoTexts", 1, QStringLiteral("abc"), QStringLiteral("abd")},
        MismatchCase{"LetterCase", 1, QStringLiteral("abc"), QStringLiteral("ABC")},
        MismatchCase{"ConfirmLeftEmpty", 1, QStringLiteral("abc"), QString()},
        MismatchCase{"OneBoxClearedOtherPlaceholder", 2, QString(), ItemProperties::placeholder()},
        MismatchCase{"NewTextAgainstPlaceholder", 2, QStringLiteral("Old Plain"),
                     ItemProperties::placeholder()}),
    [](const auto &c) { return std::string(c.param.name); });

TEST_F(PropertiesTest, AfterAMismatchTheCorrectedBoxesAreAccepted)
{
    open();
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    // One call serves both attempts: the refused accept must keep the edited mark, or the
    // corrected boxes would be taken for untouched and "b" would not be stored.
    p.passwordEdited();
    EXPECT_FALSE(p.accept(QStringLiteral("Plan"), QString(), QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(p.accept(QStringLiteral("Plan"), QString(), QStringLiteral("b"), QStringLiteral("b")));
    EXPECT_TRUE(passwords::matches(QStringLiteral("b"), storedPassword(1)));
}

TEST_F(PropertiesTest, AnOlderPlainPasswordOpensTheItemAndIsReplacedAtTheNextSet)
{
    open();
    // Opening the database and reading the row must not convert the old password by themselves;
    // that waits until a password is set.
    EXPECT_EQ(storedPassword(2), QStringLiteral("Old Plain"));
    EXPECT_TRUE(passwords::matches(QStringLiteral("Old Plain"), storedPassword(2)));
    EXPECT_FALSE(passwords::matches(QStringLiteral("old plain"), storedPassword(2)));

    // Setting it to the same text still takes it out of the clear.
    ItemProperties p = item(2);
    ASSERT_TRUE(p.load());
    p.passwordEdited();
    EXPECT_TRUE(p.accept(QStringLiteral("Diary"), QString(), QStringLiteral("Old Plain"),
                         QStringLiteral("Old Plain")));
    EXPECT_TRUE(passwords::isVerifier(storedPassword(2)));
    EXPECT_TRUE(passwords::matches(QStringLiteral("Old Plain"), storedPassword(2)));

    // A new text replaces it as well.
    ItemProperties q = item(2);
    // Loaded again by a new object, which now finds a verifier in the row where the first one
    // found plain text.
    ASSERT_TRUE(q.load());
    q.passwordEdited();
    EXPECT_TRUE(q.accept(QStringLiteral("Diary"), QString(), QStringLiteral("fresh"),
                         QStringLiteral("fresh")));
    EXPECT_TRUE(passwords::matches(QStringLiteral("fresh"), storedPassword(2)));
    EXPECT_FALSE(passwords::matches(QStringLiteral("Old Plain"), storedPassword(2)));
}

TEST_F(PropertiesTest, TypingTheCurrentPasswordAgainKeepsTheStoredVerifier)
{
    const QString v = passwords::makeVerifier(QStringLiteral("vault pw"));
    open(v);
    ItemProperties p = item(4);
    ASSERT_TRUE(p.load());
    p.passwordEdited();
    EXPECT_TRUE(p.accept(QStringLiteral("Vault"), QString(), QStringLiteral("vault pw"),
                         QStringLiteral("vault pw")));
    // A new verifier would have a fresh salt and so a different text. Equality therefore shows
    // that the old one was recognised as matching and left alone, unlike the plain password above,
    // which is replaced even by the same text.
    EXPECT_EQ(storedPassword(4), v);
    EXPECT_TRUE(f.workspace.state().unlocked().empty());
}

TEST(PlaceholderText, IsNeverAPasswordAndRemainsOfItAreDropped)
{
    const QString ph = ItemProperties::placeholder();
    EXPECT_FALSE(ph.isEmpty());
    // The complete placeholder passes through unchanged, so that accept can still recognise an
    // untouched box by it.
    EXPECT_EQ(ItemProperties::typedText(ph), ph);
    // Otherwise its characters are dropped wherever they stand: behind it, or with three of them
    // left in the middle of "new", just the typed letters remain.
    EXPECT_EQ(ItemProperties::typedText(ph + QStringLiteral("new")), QStringLiteral("new"));
    EXPECT_EQ(ItemProperties::typedText(QStringLiteral("ne") + ph.left(3) + QStringLiteral("w")),
              QStringLiteral("new"));
    // What is left after one Backspace counts as nothing typed and not as a shorter password.
    EXPECT_EQ(ItemProperties::typedText(ph.left(ph.size() - 1)), QString()); // one Backspace
    EXPECT_EQ(ItemProperties::typedText(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(PropertiesTest, AFailedTitleWriteIsReportedAndLeavesNothingPending)
{
    open();
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    p.passwordEdited();
    // A title of 300 characters makes the write fail. The two password boxes agree, so they would
    // have been accepted on their own; the checks below show that the password isn't stored
    // either.
    EXPECT_FALSE(p.accept(QString(300, QLatin1Char('x')), QString(), QStringLiteral("pw"),
                          QStringLiteral("pw")));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    // The failed edit has to be cancelled. Left open, it could be posted by the next move to
    // another row.
    EXPECT_FALSE(f.dm.ItemsTable.isEditing());
    EXPECT_EQ(stored(1, QStringLiteral("Title")).toString(), QStringLiteral("Plan"));
    // The record may take the new title just after the write succeeded, or the tree would show a
    // name the database doesn't have.
    EXPECT_EQ(record(1).Title, QStringLiteral("Plan"));
    EXPECT_TRUE(storedPassword(1).isEmpty());
}

// ------------------------------------------------------------------------------------------
// Attachments

TEST_F(PropertiesTest, AttachmentRoundTripKeepsABinaryFileByteForByte)
{
    open();
    // A folder below the home, so that the stored name "plan.txt" can be told from the full path.
    QDir(f.home.path()).mkdir(QStringLiteral("docs"));
    const QString source = f.home.filePath(QStringLiteral("docs/plan.txt"));
    const QByteArray bytes = binaryContent();
    ASSERT_TRUE(writeFile(source, bytes));

    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    // Sets the answer for the next file dialog; several calls queue up in order. With none
    // waiting, the dialog acts as cancelled.
    prompts.chooseFile(source);
    EXPECT_TRUE(p.addAttachment());
    EXPECT_EQ(p.fileName(), QStringLiteral("plan.txt"));
    EXPECT_EQ(stored(1, QStringLiteral("FileName")).toString(), QStringLiteral("plan.txt"));
    // Adding writes the row at once and doesn't wait for accept, which isn't called here.
    EXPECT_EQ(storedFile(1), bytes);
    EXPECT_FALSE(f.dm.ItemsTable.isEditing());

    // Saved over an existing file, without a question.
    const QString target = f.home.filePath(QStringLiteral("copy.bin"));
    // Old content that must be gone completely afterwards; the comparison covers the whole file.
    ASSERT_TRUE(writeFile(target, QByteArray("older and longer content than nothing")));
    prompts.chooseFile(target);
    EXPECT_TRUE(p.saveAttachment());
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_TRUE(prompts.messages.isEmpty());

    // One entry for each dialog: index 1 is the file name offered and index 2 the filter.
    ASSERT_EQ(prompts.fileDialogs.size(), 2);
    EXPECT_EQ(prompts.fileDialogs[0][1], QString()); // no attachment yet: no file name offered
    EXPECT_EQ(prompts.fileDialogs[0][2], ItemProperties::fileFilter);
    EXPECT_EQ(prompts.fileDialogs[1][1], QStringLiteral("plan.txt"));
    EXPECT_EQ(prompts.fileDialogs[1][2], ItemProperties::fileFilter);
}

TEST_F(PropertiesTest, ANewAttachmentReplacesTheOldOne)
{
    open();
    const QString a = f.home.filePath(QStringLiteral("a.dat"));
    const QString b = f.home.filePath(QStringLiteral("b"));
    // First 5000 bytes, then 2: the shorter file must leave no tail of the longer one in the
    // column.
    ASSERT_TRUE(writeFile(a, QByteArray(5000, 'a')));
    ASSERT_TRUE(writeFile(b, QByteArray("bb")));
    ItemProperties p = item(3); // folders carry attachments too
    ASSERT_TRUE(p.load());
    prompts.chooseFile(a);
    prompts.chooseFile(b);
    ASSERT_TRUE(p.addAttachment());
    ASSERT_TRUE(p.addAttachment());
    // The second dialog offers the name of the attachment that is about to be replaced.
    EXPECT_EQ(prompts.fileDialogs[1][1], QStringLiteral("a.dat"));
    EXPECT_EQ(stored(3, QStringLiteral("FileName")).toString(), QStringLiteral("b"));
    EXPECT_EQ(storedFile(3), QByteArray("bb"));
    EXPECT_EQ(record(3).FileName, QStringLiteral("b"));
}

TEST_F(PropertiesTest, DeletingClearsNameAndBytesAndIsHarmlessWithoutAttachment)
{
    open();
    const QString a = f.home.filePath(QStringLiteral("a.dat"));
    ASSERT_TRUE(writeFile(a, QByteArray("data")));
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    prompts.chooseFile(a);
    ASSERT_TRUE(p.addAttachment());

    EXPECT_TRUE(p.deleteAttachment());
    EXPECT_TRUE(stored(1, QStringLiteral("FileName")).toString().isEmpty());
    // Null and not merely empty, so the row is back in the state it had before a file was
    // attached.
    EXPECT_TRUE(stored(1, QStringLiteral("[File]")).isNull());
    EXPECT_TRUE(p.fileName().isEmpty());
    // The second call finds nothing to delete and still reports success, without a message.
    EXPECT_TRUE(p.deleteAttachment());
    EXPECT_TRUE(prompts.messages.isEmpty());

    // Saving with no attachment writes an empty file.
    const QString target = f.home.filePath(QStringLiteral("empty.out"));
    // Old bytes in the target, so an untouched file can't pass for an empty one.
    ASSERT_TRUE(writeFile(target, QByteArray("old")));
    prompts.chooseFile(target);
    EXPECT_TRUE(p.saveAttachment());
    EXPECT_EQ(readFile(target), QByteArray());
}

TEST_F(PropertiesTest, CancelledFileDialogsChangeNothing)
{
    open();
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    // No answer was queued, so both dialogs are cancelled. Cancelling gives false like an error
    // does, and the missing message is what sets them apart.
    EXPECT_FALSE(p.addAttachment());
    EXPECT_FALSE(p.saveAttachment());
    EXPECT_EQ(prompts.fileDialogs.size(), 2);
    EXPECT_TRUE(stored(1, QStringLiteral("[File]")).isNull());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A file that cannot be read or written: the error box, and neither the row nor the target
// file changes.
struct FileFailure {
    const char *name;
    bool adding;
    const char *path; // under the private home
};

class AttachmentFileFailure : public PropertiesTest,
                              public ::testing::WithParamInterface<FileFailure> {};

TEST_P(AttachmentFileFailure, ReportsTheErrorAndChangesNothing)
{
    open();
    const FileFailure &c = GetParam();
    // The folder is made here, before the listing below, so it is part of the state that must not
    // change.
    QDir(f.home.path()).mkdir(QStringLiteral("folder"));
    const QString kept = f.home.filePath(QStringLiteral("kept.bin"));
    ASSERT_TRUE(writeFile(kept, QByteArray("kept bytes")));
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    // Attaches a good file first. A failed add then has something it could wrongly overwrite, and
    // a failed save has bytes to write.
    prompts.chooseFile(kept);
    ASSERT_TRUE(p.addAttachment());
    // Names of all files and folders in the home. Compared at the end, they reveal a partial or
    // temporary file left behind by a failed save.
    const QStringList before = QDir(f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    prompts.chooseFile(f.home.filePath(QString::fromUtf8(c.path)));
    EXPECT_FALSE(c.adding ? p.addAttachment() : p.saveAttachment());

    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    // The message has to name the file: for "nowhere/out.bin" the part looked for is "out.bin".
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(c.path).split(QLatin1Char('/')).last()))
        << prompts.messages[0].text.toStdString();
    EXPECT_FALSE(f.dm.ItemsTable.isEditing());
    EXPECT_EQ(stored(1, QStringLiteral("FileName")).toString(), QStringLiteral("kept.bin"));
    EXPECT_EQ(storedFile(1), QByteArray("kept bytes"));
    EXPECT_EQ(p.fileName(), QStringLiteral("kept.bin"));
    EXPECT_EQ(QDir(f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// Reading fails for a path that doesn't exist and for a folder; writing fails below a missing
// folder and onto an existing one.
INSTANTIATE_TEST_SUITE_P(
    Properties, AttachmentFileFailure,
    ::testing::Values(FileFailure{"AddingAMissingFile", true, "missing.txt"},
                      FileFailure{"AddingAFolder", true, "folder"},
                      FileFailure{"SavingIntoAMissingFolder", false, "nowhere/out.bin"},
                      FileFailure{"SavingOverAFolder", false, "folder"}),
    [](const auto &c) { return std::string(c.param.name); });

// A write the disk refuses (a trigger stands in for it): the error box once, and nothing of
// the command reaches the file, the item's record or the unlocked list, neither now nor with
// a later navigation or the closing of the database.
struct WriteFailure {
    const char *name;
    const char *when; // the trigger's condition on row 1's update
    // Runs one command and hands back its result. The properties object is already loaded and has
    // kept.bin attached; file is the path of that attachment.
    std::function<bool(ItemProperties &, ScriptedPrompts &, const QString &file)> run;
};

class PropertiesWriteFailure : public PropertiesTest,
                               public ::testing::WithParamInterface<WriteFailure> {
protected:
    QStringList row1()
    {
        // The five columns a command could change, as text. Null and empty both come out as an
        // empty text.
        QStringList out;
        for (const char *c : {"Title", "Comment", "[Password]", "FileName", "[File]"})
            out << stored(1, QString::fromLatin1(c)).toString();
        return out;
    }
    QString record1()
    {
        // The same for what is held in memory. After the attachment is added this reads "Plan
        // kept.bin 0 0": title, file name, no password and an empty unlocked list.
        const TItemRecord &r = record(1);
        return QStringLiteral("%1 %2 %3 %4").arg(r.Title, r.FileName).arg(r.HasPassword).arg(f.workspace.state().unlocked().size());
    }
};

TEST_P(PropertiesWriteFailure, ChangesNothingAndLeavesNothingPending)
{
    const WriteFailure &c = GetParam();
    open();
    const QString file = f.home.filePath(QStringLiteral("kept.bin"));
    ASSERT_TRUE(writeFile(file, QByteArray("kept bytes")));
    ItemProperties p = item(1);
    ASSERT_TRUE(p.load());
    // Attached before the trigger exists, so this write goes through and the delete command has
    // something to remove.
    prompts.chooseFile(file);
    ASSERT_TRUE(p.addAttachment());
    const QStringList before = row1();
    const QString recordBefore = record1();

    // The condition is added to the test for row 1, so "1" refuses each update of that row. In
    // SQLite raise(abort) undoes the failing statement but not earlier ones of the same
    // transaction; a command that writes in several steps has to take those back itself.
    f.dm.Connection.execute(QStringLiteral("create trigger fail before update on Items when old.ID = 1 and ")
                            + QString::fromLatin1(c.when)
                            + QStringLiteral(" begin select raise(abort, 'disk full'); end"));
    EXPECT_FALSE(c.run(p, prompts, file));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.messages[0].text.endsWith(QStringLiteral("disk full")));
    EXPECT_FALSE(f.dm.ItemsTable.isEditing());
    EXPECT_EQ(row1(), before);
    EXPECT_EQ(record1(), recordBefore);

    // With the trigger gone, a write that was still pending would now succeed. Moving to other
    // rows, closing and reopening give it every chance to do so, and the row must still equal the
    // first snapshot.
    f.dm.Connection.execute(QStringLiteral("drop trigger fail"));
    f.dm.ItemsTable.first();
    f.dm.ItemsTable.locate(2);
    f.session.CloseDatabase();
    f.open();
    EXPECT_EQ(row1(), before);
}

// The password condition uses "is not" because the old value can be null. With <> the comparison
// would itself be null, the trigger would not fire, and the write would pass.
INSTANTIATE_TEST_SUITE_P(
    Properties, PropertiesWriteFailure,
    ::testing::Values(
        WriteFailure{"OkWithANewPassword", "1",
                     [](ItemProperties &p, ScriptedPrompts &, const QString &) {
                         p.passwordEdited();
                         return p.accept(QStringLiteral("Renamed"), QStringLiteral("a comment"),
                                         QStringLiteral("pw"), QStringLiteral("pw"));
                     }},
        // The title would go through; the password with it must not be half of one write.
        WriteFailure{"OkWhenOnlyThePasswordIsRefused", "new.Password is not old.Password",
                     [](ItemProperties &p, ScriptedPrompts &, const QString &) {
                         p.passwordEdited();
                         return p.accept(QStringLiteral("Renamed"), QStringLiteral("a comment"),
                                         QStringLiteral("pw"), QStringLiteral("pw"));
                     }},
        WriteFailure{"AddingAnAttachment", "1",
                     [](ItemProperties &p, ScriptedPrompts &prompts, const QString &file) {
                         // Written beside kept.bin, so the command reads a good file and fails
                         // just at the database.
                         const QString other = file + QStringLiteral(".new");
                         writeFile(other, QByteArray("new bytes"));
                         prompts.chooseFile(other);
                         return p.addAttachment();
                     }},
        WriteFailure{"DeletingTheAttachment", "1",
                     [](ItemProperties &p, ScriptedPrompts &, const QString &) { return p.deleteAttachment(); }}),
    [](const auto &c) { return std::string(c.param.name); });

// ------------------------------------------------------------------------------------------
// The windows

class PropertiesFormTest : public PropertiesTest {
protected:
    // Searches by object name and type at any depth, so renaming a control breaks the cases here.
    // A missing one is reported by name; several cases call this for that check alone and ignore
    // the result.
    template <class T> T *child(const char *name)
    {
        T *w = form.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Clicks the real button, so the connection from button to accept is tested too.
    void clickOk() { QTest::mouseClick(child<QPushButton>("OKButton"), Qt::LeftButton); }

    // Built with the texts alone; the workspace and the item come later with FormShow, so one
    // window serves many items.
    TPropertiesForm form{f.texts};
};

TEST_F(PropertiesFormTest, HasTheNamedControlsAndMasksThePasswords)
{
    EXPECT_EQ(form.objectName(), QStringLiteral("PropertiesForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Properties"));
    for (const char *name : {"TitleEdit", "PasswordEdit", "ConfirmEdit", "FileNameDBEdit"})
        child<QLineEdit>(name);
    EXPECT_EQ(child<QLineEdit>("PasswordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("ConfirmEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QLineEdit>("FileNameDBEdit")->isReadOnly());
    child<QPlainTextEdit>("CommentDBMemo");
    child<QWidget>("CreationDateLabel");
    child<QWidget>("SecurityTabSheet");
    // Actions are no widgets, but they are children of the form and are found by name in the same
    // way.
    for (const char *name : {"AddAttachmentAction", "DeleteAttachmentAction", "SaveAttachmentAction"})
        child<QAction>(name);
    EXPECT_TRUE(child<QPushButton>("OKButton")->isDefault());
}

TEST_F(PropertiesFormTest, OkWithoutTypingKeepsThePasswordAndSavesTheTitle)
{
    open();
    const QString before = storedPassword(2);
    // Fills the controls without making the window visible; setting text and clicking work on it
    // all the same.
    ASSERT_TRUE(form.FormShow(f.workspace, record(2).Node, false));
    auto *box = child<QLineEdit>("PasswordEdit");
    EXPECT_EQ(box->text(), ItemProperties::placeholder());
    EXPECT_NE(box->text(), before);
    child<QLineEdit>("TitleEdit")->setText(QStringLiteral("Journal"));
    clickOk();
    // The box was filled with the placeholder but not typed in, so OK leaves the password alone
    // while the title goes through.
    EXPECT_EQ(storedPassword(2), before);
    EXPECT_EQ(stored(2, QStringLiteral("Title")).toString(), QStringLiteral("Journal"));
    EXPECT_TRUE(box->text().isEmpty()); // nothing lingers in the hidden window
}

TEST_F(PropertiesFormTest, TypingANewPasswordInBothBoxesSetsIt)
{
    open();
    ASSERT_TRUE(form.FormShow(f.workspace, record(2).Node, true));
    auto *password = child<QLineEdit>("PasswordEdit");
    auto *confirm = child<QLineEdit>("ConfirmEdit");
    // Typed at the end of the placeholder: the box then holds just what was typed.
    QTest::keyClicks(password, QStringLiteral("Neu"));
    EXPECT_EQ(password->text(), QStringLiteral("Neu"));
    QTest::keyClicks(confirm, QStringLiteral("Neu"));
    clickOk();
    EXPECT_TRUE(passwords::matches(QStringLiteral("Neu"), storedPassword(2)));
    EXPECT_TRUE(record(2).HasPassword);
    // The unlock is for the page current at OK, whichever that is, so the check asks the workspace
    // for it.
    EXPECT_TRUE(f.workspace.isUnlocked(record(2), f.workspace.pageKind()));
}

TEST_F(PropertiesFormTest, MismatchKeepsTheDialogOpen)
{
    open();
    ASSERT_TRUE(form.FormShow(f.workspace, record(1).Node, true));
    // Shown for real here: a window that was never visible would not prove that the mismatch kept
    // it open.
    form.show();
    QTest::keyClicks(child<QLineEdit>("PasswordEdit"), QStringLiteral("one"));
    QTest::keyClicks(child<QLineEdit>("ConfirmEdit"), QStringLiteral("two"));
    clickOk();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, warningText);
    EXPECT_TRUE(storedPassword(1).isEmpty());
    form.reject();
}

TEST_F(PropertiesFormTest, SetPasswordOpensThePasswordTabAndTheNextOpeningKeepsIt)
{
    open();
    auto *tabs = child<QTabWidget>("PageControl");
    QWidget *security = child<QWidget>("SecurityTabSheet");
    // Starts on another tab, so the jump to the password tab can be seen.
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(form.FormShow(f.workspace, record(1).Node, true));
    EXPECT_EQ(tabs->currentWidget(), security);
    form.reject();
    // With false the tab stays as the user left it: first the password tab from the opening
    // before, then index 2. Just true forces a change.
    ASSERT_TRUE(form.FormShow(f.workspace, record(1).Node, false));
    EXPECT_EQ(tabs->currentWidget(), security);
    tabs->setCurrentIndex(2);
    form.reject();
    ASSERT_TRUE(form.FormShow(f.workspace, record(1).Node, false));
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST_F(PropertiesFormTest, ShowForRunsThroughThePromptsAndRefusesTheFixedNodes)
{
    open();
    // Root, bin and a null node are turned down before a dialog is run, which is why the list of
    // dialogs is still empty afterwards.
    EXPECT_FALSE(form.showFor(f.workspace, f.workspace.state().rootNode(), false));
    EXPECT_FALSE(form.showFor(f.workspace, f.workspace.state().binNode(), false));
    EXPECT_FALSE(form.showFor(f.workspace, nullptr, false));
    EXPECT_TRUE(prompts.dialogs.isEmpty());
    // The prompts stand in for running the window and answer as if it had been cancelled. showFor
    // passes that on as false, and the dialog is recorded under its object name.
    prompts.answerDialog(false);
    EXPECT_FALSE(form.showFor(f.workspace, record(1).Node, false));
    EXPECT_EQ(prompts.dialogs, QStringList({"PropertiesForm"}));
}

TEST_F(PropertiesFormTest, AttachmentActionsFillTheFileBox)
{
    open();
    const QString a = f.home.filePath(QStringLiteral("photo.jpg"));
    // The length is given explicitly for bytes that are not text; the check of the stored file
    // uses the same three.
    ASSERT_TRUE(writeFile(a, QByteArray("\xff\xd8\xff", 3)));
    ASSERT_TRUE(form.FormShow(f.workspace, record(1).Node, false));
    auto *box = child<QLineEdit>("FileNameDBEdit");
    prompts.chooseFile(a);
    child<QAction>("AddAttachmentAction")->trigger();
    EXPECT_EQ(box->text(), QStringLiteral("photo.jpg"));
    // Already in the row although OK was not clicked. Cancelling the dialog afterwards would not
    // take an attachment back.
    EXPECT_EQ(storedFile(1), QByteArray("\xff\xd8\xff", 3));
    child<QAction>("DeleteAttachmentAction")->trigger();
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(stored(1, QStringLiteral("[File]")).isNull());
}

TEST(PasswordForm, EmptiesItsBoxAndHandsBackWhatWasTypedWhicheverButtonClosedIt)
{
    TPasswordForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("PasswordForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Enter password"));
    auto *box = form.findChild<QLineEdit *>(QStringLiteral("PasswordEdit"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);

    // One way to close the window and the result it must give. The functions hold references to
    // box and form, which outlive the loop.
    struct Way {
        const char *name;
        std::function<void()> close;
        int result;
    };
    const Way ways[] = {
        {"Enter", [&] { QTest::keyClick(box, Qt::Key_Return); }, QDialog::Accepted},
        {"OKButton",
         [&] { QTest::mouseClick(form.findChild<QPushButton *>("OKButton"), Qt::LeftButton); },
         QDialog::Accepted},
        {"Esc", [&] { QTest::keyClick(box, Qt::Key_Escape); }, QDialog::Rejected},
        {"CancelButton",
         [&] { QTest::mouseClick(form.findChild<QPushButton *>("CancelButton"), Qt::LeftButton); },
         QDialog::Rejected},
    };
    for (const Way &way : ways) {
        // Text from an earlier use, which FormShow has to clear before the box is seen again.
        box->setText(QStringLiteral("left over"));
        form.FormShow();
        EXPECT_TRUE(box->text().isEmpty()) << way.name;
        form.show();
        QTest::keyClicks(box, QStringLiteral("typed"));
        way.close();
        EXPECT_FALSE(form.isVisible()) << way.name;
        EXPECT_EQ(form.result(), way.result) << way.name;
        // The text stays after Esc and Cancel too, so a caller has to look at the result before
        // using it.
        EXPECT_EQ(box->text(), QStringLiteral("typed")) << way.name;
    }
}

// The prompt names the item it asks for (a long title cut in its middle, whole in the tip),
// and is wide enough for its caption, also a translated one.
TEST(PasswordForm, NamesTheItemAndFitsItsCaption)
{
    TPasswordForm form;
    auto *item = form.findChild<QLabel *>(QStringLiteral("ItemLabel"));
    ASSERT_NE(item, nullptr);
    // 209 characters, far too wide for the window. The beginning and the end are distinct words,
    // so a cut in the middle leaves both recognisable.
    const QString longTitle = QStringLiteral("Bank ") + QString(200, QLatin1Char('x')) + QStringLiteral(" end");
    const struct {
        QString title, caption;
    } cases[] = {{QStringLiteral("Ann"), QStringLiteral("Enter password")},
                 {longTitle, QStringLiteral("Enter password")},
                 {QStringLiteral("Ann"), QStringLiteral("Geben Sie das Kennwort für dieses Element ein")},
                 {QString(), QStringLiteral("Enter password")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.left(10).toStdString() + " / " + c.caption.toStdString());
        // Set before FormShow, so that the width is checked for the caption of this case and not
        // for the previous one.
        form.setWindowTitle(c.caption);
        form.FormShow(c.title);
        // The form itself isn't shown here, so plain isVisible would be false for each case.
        // isVisibleTo asks whether the label would appear along with the form; without a title it
        // must stay hidden.
        EXPECT_EQ(item->isVisibleTo(&form), !c.title.isEmpty());
        EXPECT_EQ(item->toolTip(), c.title);
        // For the long title these are "Ban" and "end". For the empty one both parts are empty,
        // which any text satisfies.
        EXPECT_TRUE(item->text().startsWith(c.title.left(3)));
        EXPECT_TRUE(item->text().endsWith(c.title.right(3)));
        // Measured in the label's own font: the shortened text must fit into the window, not widen
        // it.
        EXPECT_LE(item->fontMetrics().horizontalAdvance(item->text()), form.width());
        // The caption's width in the application font plus 100 pixels, so the longer translated
        // caption demands a wider window than the English one.
        EXPECT_GE(form.width(), QFontMetrics(QGuiApplication::font()).horizontalAdvance(c.caption) + 100);
    }
}

} // namespace
