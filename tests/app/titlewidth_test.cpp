// Titles fit their column: the rename editor and the bound edit boxes stop at the width the file
// declares, and a text that comes another way is refused in plain words, the tree and the file
// keeping the stored title.
#include "appfixture.h"
#include "app/ui/mainform.h"
#include "storage/datamodule.h"
#include "testsupport.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"
#include "tree/ui/propertiesform.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Starts each test with a database holding one note titled "Plan", opened in the main window and
// selected in the tree.
class TitleWidth : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Diary.mdb"), "[General]\nAutosort=0\n");
        // The rows are written over a connection of their own, closed before the form opens the
        // same file.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID) values (1001, 1)"));
        // LinkID 1001 leads to the note row inserted above, whose OwnerID 1 leads back to this
        // item.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, LinkID) "
                                 "values (1, 0, 1, 0, 0, 'Plan', 1001)"));
        c.close();
        showForm();
        model = static_cast<ItemTreeModel *>(form->treeView()->model());
        // If the walk below finds no item 1, node stays at the current one and the ID check after
        // it stops the test.
        node = form->workspace().state().tree().current();
        form->workspace().state().tree().forEach([&](TreeNode *n) {
            if (n->record->ID == 1)
                node = n;
        });
        ASSERT_EQ(node->record->ID, 1);
        // The item must be the current one, because the tests also expect the window's title to
        // begin with its title.
        form->treeView()->selectionModel()->setCurrentIndex(model->indexOf(node), QItemSelectionModel::ClearAndSelect);
    }
    // Asks the database file through a query, so a title changed only in the tree or in the
    // table's buffer is not mistaken for a stored one.
    QString storedTitle()
    {
        engine::Query q(dm.Connection);
        q.setSql(QStringLiteral("SELECT Title FROM Items WHERE ID = 1"));
        q.open();
        return q.text(0);
    }

    QString path;
    ItemTreeModel *model = nullptr;
    TreeNode *node = nullptr;
};

TEST_F(TitleWidth, TheWidthsComeFromTheFile)
{
    EXPECT_EQ(dm.ItemsTable.textWidth(QStringLiteral("Title")), 255);
    EXPECT_EQ(dm.ItemsTable.textWidth(QStringLiteral("password")), 32);
    EXPECT_EQ(dm.ContactsTable.textWidth(QStringLiteral("PersonalZIP")), 32);
    // 0 stands for "no text width" and is the answer both for a column that is not text and for an
    // unknown one.
    EXPECT_EQ(dm.ItemsTable.textWidth(QStringLiteral("Mode")), 0);
    EXPECT_EQ(dm.ItemsTable.textWidth(QStringLiteral("NoSuchColumn")), 0);
}

TEST_F(TitleWidth, OverLongTitlesAreRefusedInPlainWordsAndNothingChanges)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    struct Case {
        const char *name;
        QString text;
        bool stored;
    };
    // The width counts characters and not UTF-16 units: 255 emoji take 510 units and are stored,
    // while 256 of them are refused.
    const Case cases[] = {
        {"exactly the width", QString(255, QLatin1Char('a')), true},
        {"one more", QString(256, QLatin1Char('b')), false},
        {"far more", QString(5000, QLatin1Char('c')), false},
        {"wide characters up to the width", emoji.repeated(255), true},
        {"wide characters past it", emoji.repeated(256), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused text must leave the title of the last accepted case, so the second case still
        // expects the 255 letters "a".
        const QString before = storedTitle();
        // Cleared for each case, so that the count of one below means one message for this
        // refusal.
        prompts.messages.clear();
        const QModelIndex index = model->indexOf(node);
        EXPECT_EQ(model->setData(index, c.text, Qt::EditRole), c.stored);
        const QString expected = c.stored ? c.text : before;
        EXPECT_EQ(storedTitle(), expected);
        EXPECT_EQ(node->record->Title, expected);
        EXPECT_EQ(model->data(model->indexOf(node), Qt::DisplayRole).toString(), expected);
        EXPECT_EQ(form->windowTitle().startsWith(expected), true);
        if (c.stored) {
            EXPECT_TRUE(prompts.messages.isEmpty());
        } else {
            ASSERT_EQ(prompts.messages.size(), 1);
            const QString text = prompts.messages.first().text;
            EXPECT_TRUE(text.contains(QStringLiteral("at most 255 characters"))) << text.toStdString();
            // The message is for the user and must not name the table and column.
            EXPECT_FALSE(text.contains(QStringLiteral("Items.Title"))) << text.toStdString();
        }
        // A refusal must also take the table out of edit mode, or the half-made change would
        // linger into the next operation.
        EXPECT_FALSE(dm.ItemsTable.isEditing());
    }
}

TEST_F(TitleWidth, TheEditorsStopAtTheColumnsWidth)
{
    // The tree's rename editor: a paste longer than the column is cut at it, and stored whole.
    form->treeView()->setFocus();
    form->treeView()->edit(model->indexOf(node));
    // The open rename editor is a child of the view's viewport, which is how it is found here.
    auto *box = form->treeView()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxLength(), 255);
    box->selectAll();
    // The insertion replaces the selected old title, and the box's limit cuts the 300 letters to
    // 255.
    box->insert(QString(300, QLatin1Char('y')));
    EXPECT_EQ(box->text().size(), 255);
    QTest::keyClick(box, Qt::Key_Return);
    // The delegate commits through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedTitle() == QString(255, QLatin1Char('y')); }))
        << storedTitle().toStdString();
    EXPECT_EQ(node->record->Title, QString(255, QLatin1Char('y')));
    EXPECT_TRUE(prompts.messages.isEmpty());

    // The properties dialog's title box, bound to the same column.
    ASSERT_TRUE(form->propertiesForm()->FormShow(form->workspace(), node, false));
    auto *title = form->propertiesForm()->findChild<QLineEdit *>(QStringLiteral("TitleEdit"));
    ASSERT_NE(title, nullptr);
    // The box gets its limit when bound to the column, so it is read only after FormShow has
    // succeeded.
    EXPECT_EQ(title->maxLength(), 255);
}

} // namespace
