// A kind of page registered by this test alone (Mode 8, its own table, its own window) runs
// through the whole program: its add command in the menus, showing its items, typing stored
// after a pause, leaving it, the recycle bin and deleting. Nothing outside this file knows it.
#include "appfixture.h"

#include "storage/datamodule.h"
#include "tree/pages.h"
#include "tree/pageview.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace kp;
using namespace kp::test;

namespace {

constexpr auto Clips = PageKind(8);
constexpr int ClipImage = 203;

// The clip page: one box bound to the Body column of the clip's row.
class ClipPage : public QWidget, public PageView {
public:
    ClipPage(engine::Table *&table, QWidget *parent) : QWidget(parent), m_table(table)
    {
        setObjectName(QStringLiteral("ClipsForm"));
        box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("BodyEdit"));
        (new QVBoxLayout(this))->addWidget(box);
        hide();
    }
    QWidget *widget() override { return this; }
    QList<QMenu *> makeMenus(QWidget *window) override
    {
        auto *menu = new QMenu(QStringLiteral("&Clip"), window);
        menu->setObjectName(QStringLiteral("ClipMenu"));
        return {menu};
    }
    void attach(TDM &, TreeWorkspace &) override
    {
        ++attached;
        m_hook = m_table->afterPost.add([this](engine::Table &t) {
            // What was posted counts as stored once committed.
            t.connection().whenCommitted([this, text = t.text(QStringLiteral("Body"))] { shown = text; });
        });
    }
    void detach() override
    {
        ++detached;
        if (detachLog)
            ++*detachLog;
        m_table->afterPost.remove(m_hook);
    }
    void setTableInUse(bool inUse) override { tableInUse = inUse; }
    void loadFromRow(const TItemRecord &) override
    {
        shown = m_table->text(QStringLiteral("Body"));
        box->setText(shown);
    }
    void showPage() override { show(); }
    void hidePage() override { hide(); }
    bool hasPendingEdits() const override { return box->text() != shown; }
    void flushToRow() override
    {
        if (!hasPendingEdits() || m_table->text(QStringLiteral("Body")) == box->text())
            return;
        if (!m_table->isEditing())
            m_table->edit();
        m_table->setText(QStringLiteral("Body"), box->text());
    }

    QLineEdit *box = nullptr;
    QString shown;
    int attached = 0, detached = 0;
    int *detachLog = nullptr;
    bool tableInUse = true;

private:
    engine::Table *&m_table;
    Hooks<engine::Table &>::Id m_hook = 0;
};

class PluggedPage : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        path = createActiveDatabase(QStringLiteral("Clips.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("create table Clips (ID counter, OwnerID integer, Body text(40))"));
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (20, 1, ?)"), {QByteArray("note")});
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, LinkID) "
                                 "values (1, 0, 1, 2, 0, 'Note', 20)"));
        c.close();

        clips = std::make_unique<engine::Table>(dm.Connection, QStringLiteral("Clips"));
        clipTable = clips.get();
        PageRegistry::standard().add(
            {.kind = Clips,
             .name = QStringLiteral("clip"),
             .table = [this](TDM &) -> engine::Table & { return *clips; },
             .imageIndex = ClipImage,
             .addAction = QStringLiteral("AddClipAction"),
             .addCaption = QStringLiteral("Add Clip"),
             .viewAction = QStringLiteral("ClipboardAction"),
             .viewCaption = QStringLiteral("Clipboard"),
             .formName = QStringLiteral("ClipsForm"),
             .makeView = [this](const PageContext &context) -> PageView * {
                 page = new ClipPage(clipTable, context.parent);
                 page->detachLog = &detaches;
                 return page;
             }});
    }
    void TearDown() override
    {
        AppTest::TearDown();
        PageRegistry::standard().remove(Clips);
        clips.reset();
    }

    // A clip row's Body and an item's Mode and owner, as another process reads the file.
    QVariantList row(const QString &sql) const { return storedRow(path, sql); }
    TreeNode *current() const { return form->workspace().state().tree().current(); }

    QString path;
    std::unique_ptr<engine::Table> clips;
    engine::Table *clipTable = nullptr;
    ClipPage *page = nullptr;
    int detaches = 0;
};

TEST_F(PluggedPage, AKindOfItsOwnRunsThroughAddShowTypeLeaveBinAndDelete)
{
    showForm();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->attached, 1);
    QAction *add = form->addItemAction(Clips);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->objectName(), QStringLiteral("AddClipAction"));
    EXPECT_TRUE(form->TreeMenu->actions().contains(add));
    QMenu *clipMenu = form->findChild<QMenu *>(QStringLiteral("ClipMenu"));
    ASSERT_NE(clipMenu, nullptr);
    EXPECT_FALSE(clipMenu->menuAction()->isVisible());

    // Add: a clip item with its detail row, its page shown with its menu.
    selectItem(QStringLiteral("Note"));
    add->trigger();
    TreeNode *clip = current();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->record->Mode, 8);
    EXPECT_EQ(clip->imageIndex, ClipImage);
    const int itemId = clip->record->ID;
    const QVariantList item = row(QStringLiteral("SELECT Mode, LinkID FROM Items WHERE ID = %1").arg(itemId));
    ASSERT_EQ(item.size(), 2);
    EXPECT_EQ(item[0].toInt(), 8);
    const int clipId = item[1].toInt();
    EXPECT_EQ(row(QStringLiteral("SELECT OwnerID FROM Clips WHERE ID = %1").arg(clipId)), QVariantList{itemId});
    form->treeView()->closePersistentEditor(form->treeView()->currentIndex()); // the title's editor
    EXPECT_EQ(form->workspace().pageKind(), Clips);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(clipMenu->menuAction()->isVisible());
    EXPECT_EQ(add->shortcut(), QKeySequence(Qt::Key_Insert));
    // At the first start's window size the page has room for its box, inside the window.
    EXPECT_EQ(form->size(), QSize(600, 450));
    const int readable = 15 * page->box->fontMetrics().averageCharWidth();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->box->width() >= readable; })) << page->box->width();
    EXPECT_TRUE(form->rect().contains(QRect(page->box->mapTo(form.get(), QPoint()), page->box->size())));

    // Typing is stored after the pause, without leaving the page.
    form->workspace().autosave().setPause(100);
    QTest::keyClicks(page->box, QStringLiteral("pasted text"));
    EXPECT_TRUE(form->workspace().autosave().pending());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return row(QStringLiteral("SELECT Body FROM Clips WHERE ID = %1").arg(clipId))
               == QVariantList{QStringLiteral("pasted text")};
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->workspace().autosave().pending(); }));
    EXPECT_TRUE(page->isVisible());

    // Leaving it stores what was typed since and hides it and its menu.
    QTest::keyClicks(page->box, QStringLiteral("!"));
    form->workspace().autosave().setPause(0);
    selectItem(QStringLiteral("Note"));
    EXPECT_EQ(row(QStringLiteral("SELECT Body FROM Clips WHERE ID = %1").arg(clipId)),
              QVariantList{QStringLiteral("pasted text!")});
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(clipMenu->menuAction()->isVisible());
    EXPECT_EQ(form->workspace().pageKind(), PageKind::Notes);

    // Shown again from the file.
    selectItem(QStringLiteral("New"));
    EXPECT_EQ(page->box->text(), QStringLiteral("pasted text!"));

    // Delete: into the recycle bin, then out of the file with its detail row.
    form->treeView()->setFocus();
    form->DeleteAction->trigger();
    EXPECT_EQ(row(QStringLiteral("SELECT OwnerID FROM Items WHERE ID = %1").arg(itemId)), QVariantList{RecycleBinID});
    selectItem(QStringLiteral("New"));
    prompts.answer(Yes);
    form->DeleteAction->trigger();
    EXPECT_TRUE(row(QStringLiteral("SELECT ID FROM Items WHERE ID = %1").arg(itemId)).isEmpty());
    EXPECT_TRUE(row(QStringLiteral("SELECT ID FROM Clips WHERE ID = %1").arg(clipId)).isEmpty());
    EXPECT_TRUE(page->tableInUse) << "the page may use its table again once the rows are gone";

    // At the end the page lets go of the data module before the window goes.
    EXPECT_EQ(detaches, 0);
    form.reset();
    EXPECT_EQ(detaches, 1);
}

} // namespace
