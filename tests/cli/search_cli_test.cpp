// korvelpad-cli search: one line per matching field in the window's order, read-only whether
// the file's index is current or not, and the CLI's own writes keep the index in step.
#include "search/index.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

class SearchCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("Find.mdb"));
        ASSERT_EQ(runCli({QStringLiteral("create"), path}).status, 0);
        QFile text(home.filePath(QStringLiteral("Minutes.txt")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Anne and Joanna agreed.\nANN again.\n");
        text.close();
        const CliResult imported = runCli({QStringLiteral("import-note"), text.fileName(), QStringLiteral("--db"), path});
        ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    }
    CliResult search(const QString &text) { return runCli({QStringLiteral("search"), text, QStringLiteral("--db"), path}); }
    bool indexCurrent()
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open(engine::Access::ReadOnly);
        return search::index::isCurrent(c);
    }

    TempHome home;
    QString path;
};

TEST_F(SearchCli, PrintsOneLinePerFieldInOrderAndLeavesTheFileAsItWas)
{
    EXPECT_TRUE(indexCurrent()) << "import-note kept the index";
    // Rows added behind the program's back: the index is out of step, and the search reads
    // the tables instead, writing nothing.
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Contacts (ID, FirstName, PersonalEmail, BirthdayFlag, OwnerID) "
                                 "values (5, 'Hannah', 'hannah@example.com', 0, 50)"));
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, Title, LinkID) values (50, 0, 2, 'Card\tof Hannah', 5)"));
        c.execute(QStringLiteral("insert into Links (ID, Link, OwnerID) values (3, 'http://ann.example', 51)"));
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, Title, LinkID) values (51, -1, 4, 'In the bin', 3)"));
    }
    EXPECT_FALSE(indexCurrent());
    const FileState before = fileState(path);
    const CliResult r = search(QStringLiteral("ann"));
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Card of Hannah\tItems\tTitle\t9\n"
                                    "Minutes\tNotes\tMemo\t0\n"
                                    "Card of Hannah\tContacts\tFirstName\t1\n"
                                    "Card of Hannah\tContacts\tPersonalEmail\t1\n"
                                    "In the bin\tLinks\tLink\t7\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const CliResult none = search(QStringLiteral("nowhere"));
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.out.isEmpty() && none.err.isEmpty()) << none.out.toStdString() << none.err.toStdString();
    EXPECT_EQ(fileState(path), before) << "a search writes nothing";

    // A writing command brings the index up to date; the search then reads it, alike.
    QFile more(home.filePath(QStringLiteral("More.txt")));
    ASSERT_TRUE(more.open(QIODevice::WriteOnly));
    more.write("nothing\n");
    more.close();
    ASSERT_EQ(runCli({QStringLiteral("import-note"), more.fileName(), QStringLiteral("--db"), path}).status, 0);
    EXPECT_TRUE(indexCurrent());
    const FileState indexed = fileState(path);
    EXPECT_EQ(search(QStringLiteral("ann")).out, r.out);
    EXPECT_EQ(fileState(path), indexed);
}

} // namespace
