// The TreePad and KeyNote imports of the main window: the file chooser, the progress window, the
// tree loaded again with the first top item selected, "Bad format!" changing nothing, and a
// damaged file keeping the nodes before it.
#include "appfixture.h"
#include "visibletexts.h"
#include "app/language.h"
#include "app/ui/importform.h"
#include "core/inifile.h"
#include "tree/treetext.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Each test calls start() itself before anything else, because path, importForm and shown are only
// filled there. The helpers then drive the real menu actions and read the outcome back from the
// window's tree and from the database.
class OutlineImportWindow : public AppTest {
protected:
    void start()
    {
        path = createActiveDatabase(QStringLiteral("Outline.mdb"));
        showForm();
        importForm = form->findChild<TImportForm *>(QStringLiteral("ImportForm"));
        ASSERT_NE(importForm, nullptr);
        // What the progress window showed while the import ran.
        QObject::connect(importForm->ImportProgressBar, &QProgressBar::valueChanged, importForm, [this](int value) {
            // One entry per change of the bar, made of the label's text, the value and " hidden"
            // if the window is not on screen at that moment, such as "Import of TreePad file...
            // 100". The label is read when the signal arrives, so its text has to be set before
            // the bar moves.
            shown << QStringLiteral("%1 %2%3").arg(importForm->ImportLabel->text()).arg(value).arg(
                importForm->isVisible() ? QString() : QStringLiteral(" hidden"));
        });
    }
    QString tree() const
    {
        // Passing the current node as well lets the text mark it with " *", which is how the tests
        // check the selection.
        return treeAsText(form->workspace().state().tree(), form->workspace().state().tree().current());
    }
    QString importFile(QAction *action, const char *name, const QByteArray &bytes)
    {
        const QString file = home.filePath(QString::fromLatin1(name));
        writeFile(file, bytes);
        // The answer has to be waiting before the trigger, since the chooser is asked for a file
        // while the action runs. The tests look at the results straight after, so the import must
        // be finished when trigger() returns.
        prompts.chooseFile(file);
        action->trigger();
        return file;
    }
    // Counts in the database at path, so that a node which reached only the window's tree would
    // not be counted.
    int storedItems() { return storedValue(path, QStringLiteral("SELECT count(*) FROM Items")).toInt(); }

    QString path;
    TImportForm *importForm = nullptr;
    QStringList shown;
};

// Depths 0, 1, 2, 1, 0 for A to E: the tree goes down two levels, D steps back to become a sibling
// of B, and E returns to the top.
const QByteArray depths01210 = "<Treepad version 4.3>\r\n"
                               "<node>\r\nA\r\n0\r\n<end node> 5P9i0s8y19Z\r\n<node>\r\nB\r\n1\r\n<end node> 5P9i0s8y19Z\r\n"
                               "<node>\r\nC\r\n2\r\n<end node> 5P9i0s8y19Z\r\n<node>\r\nD\r\n1\r\n<end node> 5P9i0s8y19Z\r\n"
                               "<node>\r\nE\r\n0\r\n<end node> 5P9i0s8y19Z\r\n";

TEST_F(OutlineImportWindow, TreePadNodesJoinTheTreeAndTheFirstTopItemIsSelected)
{
    start();
    const int before = storedItems();
    QSignalSpy reloaded(&form->workspace().events(), &TreeEvents::treeAboutToChange);
    importFile(form->ImportTreePadAction, "outline.hjt", depths01210);

    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.value(0).text.toStdString();
    ASSERT_EQ(prompts.fileDialogs.size(), 1);
    EXPECT_EQ(prompts.fileDialogs[0].value(2), QStringLiteral("TreePad files (*.hjt)"));
    EXPECT_EQ(storedItems(), before + 5);
    EXPECT_GE(reloaded.count(), 1) << "the tree is loaded again";
    // Two more spaces mean one level deeper. Searching for the block, not comparing the whole
    // text, leaves room for items that were there before.
    EXPECT_TRUE(tree().contains(QStringLiteral("  A [note] *\n    B [note]\n      C [note]\n    D [note]\n  E [note]\n")))
        << tree().toStdString();
    EXPECT_EQ(form->workspace().pageKind(), PageKind::Notes);
    // The progress window said which import ran, went to the end, and is gone again.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Import of TreePad file... 100"));
    // Joining all entries makes a single hidden one enough to fail.
    EXPECT_FALSE(shown.join(QLatin1Char(',')).contains(QStringLiteral("hidden")));
    EXPECT_FALSE(importForm->isVisible());
    EXPECT_FALSE(importForm->CancelButton->isEnabled());
}

TEST_F(OutlineImportWindow, KeyNoteSectionsAreImportedWithTheirOwnLabel)
{
    start();
    // The section name becomes the top item without its "&", and the node with LV=1 goes one level
    // below it.
    importFile(form->ImportKeyNoteAction, "journal.knt",
               "#!GFKNT 2.0\r\n%+\r\nNN=&Diary\r\n%-\r\nLV=1\r\nND=Monday\r\n%:\r\n{\\rtf1 rain}\r\n%%\r\n");
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.value(0).text.toStdString();
    EXPECT_EQ(prompts.fileDialogs.value(0).value(2), QStringLiteral("KeyNote files (*.knt)"));
    EXPECT_TRUE(tree().contains(QStringLiteral("  Diary [note] *\n    Monday [note]\n"))) << tree().toStdString();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("Import of KeyNote file... "))) << shown.last().toStdString();
}

TEST_F(OutlineImportWindow, AFileOfAnotherKindOrNoFileChangesNothing)
{
    start();
    const QString treeBefore = tree();
    const int before = storedItems();
    QSignalSpy reloaded(&form->workspace().events(), &TreeEvents::treeAboutToChange);
    // Cancelled.
    form->ImportKeyNoteAction->trigger();
    EXPECT_TRUE(prompts.messages.isEmpty());
    // A TreePad file offered to the KeyNote import.
    importFile(form->ImportKeyNoteAction, "outline.hjt", depths01210);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Bad format!"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(storedItems(), before);
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_EQ(tree(), treeBefore);
    // The list has been filling since start(), so this covers both the cancelled chooser and the
    // refused file.
    EXPECT_TRUE(shown.isEmpty()) << "the progress window never showed";
}

TEST_F(OutlineImportWindow, ADamagedFileKeepsTheNodesBeforeAndSaysWhy)
{
    start();
    importFile(form->ImportTreePadAction, "damaged.hjt",
               "<Treepad version 4.3>\r\n<node>\r\nKept\r\n0\r\n<end node> 5P9i0s8y19Z\r\n<node>\r\nLost\r\n");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("The file ends inside a node, before its depth (after line 7)."));
    EXPECT_TRUE(tree().contains(QStringLiteral("  Kept [note] *\n"))) << tree().toStdString();
    EXPECT_FALSE(tree().contains(QStringLiteral("Lost")));
    EXPECT_FALSE(importForm->isVisible());
}

TEST_F(OutlineImportWindow, TheProgressWindowSpeaksTheShippedLanguages)
{
    start();
    const QStringList needed = visibleTexts({QStringLiteral("ImportForm")});
    // Without these two checks an empty list would let the loop below pass without testing
    // anything.
    ASSERT_TRUE(needed.contains(QStringLiteral("ImportForm/ImportLabel")));
    ASSERT_TRUE(needed.contains(QStringLiteral("ImportForm/CancelButton")));
    const QString shipped = QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/");
    for (const char *name : {"German", "Russian"}) {
        SCOPED_TRACE(name);
        const IniFile file(shipped + QString::fromLatin1(name) + QStringLiteral(".lng"));
        // An entry is split at its first slash: "ImportForm/CancelButton" is looked up as key
        // CancelButton in section ImportForm.
        for (const QString &entry : needed)
            EXPECT_FALSE(language::value(file, entry.section(QLatin1Char('/'), 0, 0), entry.section(QLatin1Char('/'), 1))
                             .isEmpty())
                << entry.toStdString();
    }
}

} // namespace
