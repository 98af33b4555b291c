// New items take their place among the siblings the file holds when they are written, not the
// ones a writer saw earlier: two connections adding to one folder never share a position.
#include "storage/datamodule.h"
#include "testsupport.h"
#include "tree/itemrecord.h"
#include "tree/itemwriter.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace kp;
using namespace kp::test;

namespace {

class ItemWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Diary.mdb"));
        TDM().CreateDatabase(path);
        for (TDM *dm : {&first, &second}) {
            dm->Connection.setConnectionString(connectionStringFor(path));
            dm->Connection.open();
            dm->ItemsTable.open();
            dm->NotesTable.open();
        }
    }
    static NewItem note(const QString &title, int flags)
    {
        return {0, mode::Note, title, flags, 0, nullptr, {}};
    }
    int flagsOf(int id)
    {
        engine::Query q(first.Connection);
        q.setSql(QStringLiteral("SELECT Flags FROM Items WHERE ID = ?"));
        q.open({id});
        return int(q.integer(0));
    }

    TempHome home;
    QString path;
    TDM first;
    TDM second;
};

TEST_F(ItemWriterTest, APositionIsTakenAfterTheSiblingsStoredMeanwhile)
{
    // Both writers saw an empty root and ask for position 0.
    const int a = writeNewItem(first, note(QStringLiteral("A"), 0));
    const int b = writeNewItem(second, note(QStringLiteral("B"), 0));
    EXPECT_EQ(flagsOf(a), 0);
    EXPECT_EQ(flagsOf(b), 1);
    EXPECT_EQ(second.ItemsTable.integer(QStringLiteral("Flags")), 1) << "the table stands on the new row";
    // A later position asked for is kept; other folders do not count.
    const int c = writeNewItem(first, note(QStringLiteral("C"), 5));
    EXPECT_EQ(flagsOf(c), 5);
    const int inner = writeNewItem(second, {a, mode::Note, QStringLiteral("Inner"), 0, 0, nullptr, {}});
    EXPECT_EQ(flagsOf(inner), 0);
    EXPECT_EQ(nextSiblingPosition(first, 0), 6);
    EXPECT_EQ(nextSiblingPosition(first, a), 1);
    EXPECT_EQ(nextSiblingPosition(first, 999), 0);
}

TEST_F(ItemWriterTest, TwoConnectionsRacingGiveEveryItemItsOwnPosition)
{
    // Each thread writes through its own connection, as two processes would.
    std::atomic<int> failures{0};
    const auto writer = [&](TDM &dm, const QString &prefix) {
        for (int i = 0; i < 25; ++i) {
            try {
                writeNewItem(dm, {0, mode::Note, prefix + QString::number(i), 0, 0, &dm.NotesTable, {}});
            } catch (const Error &) {
                ++failures;
            }
        }
    };
    QThread *one = QThread::create([&] { writer(first, QStringLiteral("one ")); });
    QThread *two = QThread::create([&] { writer(second, QStringLiteral("two ")); });
    one->start();
    two->start();
    one->wait();
    two->wait();
    delete one;
    delete two;
    EXPECT_EQ(failures.load(), 0);

    engine::Query q(first.Connection);
    q.setSql(QStringLiteral("SELECT Flags FROM Items WHERE OwnerID = 0"));
    std::multiset<qint64> positions;
    for (q.open(); !q.eof(); q.next())
        positions.insert(q.integer(0));
    EXPECT_EQ(positions.size(), 50u);
    EXPECT_EQ(std::set<qint64>(positions.begin(), positions.end()).size(), 50u) << "a position was shared";
}

} // namespace
