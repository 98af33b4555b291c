/*
 * Checks the layout of a newly created database: its table names, each table's columns with type,
 * order and text width, and the absence of rows. The fixture makes a new file for each test and
 * leaves it open on the shared TDM, which the tests then read or write through. Column lists are
 * compared as text, so a changed type, width or position shows up in the failure output. The last
 * test installs a fixed clock, appends and posts rows through the module's own tables, and checks
 * which columns were filled without being set and which planPosted callbacks ran.
 */
#include "core/clock.h"
#include "core/oledate.h"
#include "core/scopedinstall.h"
#include "storage/datamodule.h"
#include "storage/schema.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;
using engine::ColumnType;

namespace {

// Gives one line of text such as "ID counter, Memo longbinary, OwnerID integer". The width is
// added for text columns alone, as in "Title text(255)", so a width on another type is not
// compared.
QString describe(const QVector<engine::ColumnInfo> &columns)
{
    QStringList parts;
    for (const auto &c : columns)
        parts << c.name + QLatin1Char(' ') + engine::columnTypeName(c.type)
                + (c.type == ColumnType::Text ? QStringLiteral("(%1)").arg(c.width) : QString());
    return parts.join(QStringLiteral(", "));
}

class SchemaTest : public ::testing::Test {
protected:
    // The file is created first and then opened by connection string, so a test starts with an
    // open connection and tables that are still closed.
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("fresh.mdb"));
        dm.CreateDatabase(path);
        dm.Connection.setConnectionString(connectionStringFor(path));
        dm.Connection.open();
    }
    // Members are destroyed in reverse order, so dm goes before home and the connection does not
    // outlive the folder object its file belongs to.
    TempHome home;
    QString path;
    TDM dm;
};

TEST_F(SchemaTest, AFreshFileHasTheSixTablesWithTheirColumnsInOrderAndNoRows)
{
    EXPECT_EQ(dm.Connection.tableNames(),
              QStringList({"Items", "Notes", "Contacts", "Alarms", "Links", "Plans"}));
    // The column order is part of the expectation: a column added to the schema has to be added
    // here at the same position.
    const std::pair<const char *, const char *> expected[] = {
        {"Items", "ID counter, Password text(32), Title text(255), CreationDate datetime, "
                  "ModificationDate datetime, Comment longbinary, Mode integer, State integer, "
                  "Flags integer, FileName text(255), File longbinary, OwnerID integer, LinkID integer"},
        {"Notes", "ID counter, Memo longbinary, OwnerID integer"},
        {"Contacts",
         "ID counter, FirstName text(255), MiddleName text(255), LastName text(255), "
         "Nickname text(255), Gender integer, Birthday date, Family text(255), Saluation integer, "
         "Suffix integer, PhotoType integer, Photo longbinary, Memo longbinary, "
         "PersonalAddress text(255), PersonalPhone text(255), PersonalMobile text(255), "
         "PersonalWeb text(255), PersonalEmail text(255), PersonalICQ text(255), "
         "PersonalMemo longbinary, Company text(255), Department text(255), Position text(255), "
         "BusinessAddress text(255), BusinessPhone text(255), BusinessMobile text(255), "
         "BusinessWeb text(255), BusinessEmail text(255), BusinessFax text(255), "
         "BusinessMemo longbinary, Personal01 text(255), Personal02 text(255), "
         "Personal01Type integer, Personal02Type integer, Business01 text(255), "
         "Business02 text(255), Business01Type integer, Business02Type integer, "
         "NamePrefix text(32), NameSuffix text(32), BirthdayFlag yesno, PersonalCity text(64), "
         "PersonalState text(64), PersonalZIP text(32), PersonalCountry text(64), "
         "BusinessCity text(64), BusinessState text(64), BusinessZIP text(32), "
         "BusinessCountry text(64), Personal03 text(255), Personal04 text(255), "
         "Personal03Type integer, Personal04Type integer, Business03 text(255), "
         "Business04 text(255), Business03Type integer, Business04Type integer, "
         "ContactType integer, Spouse text(128), Children text(128), Anniversary date, "
         "OwnerID integer"},
        {"Alarms", "ID counter, On yesno, StartDate date, FinishDate date, StartTime time, "
                   "FinishTime time, Interval integer, Before integer, Days integer, "
                   "ActionType integer, ActionTarget text(255), Memo longbinary, OwnerID integer"},
        {"Links", "ID counter, Link text(255), Memo longbinary, OwnerID integer"},
        {"Plans", "ID counter, OwnerID integer, Key text(40), StartTime date, EndTime date, "
                  "Notes longbinary, Subject text(255), Color integer, Image longbinary, "
                  "Caption yesno, Recurrency text(255), Resource longbinary, MinTime date, "
                  "MaxTime date"},
    };
    for (const auto &[table, columns] : expected) {
        EXPECT_EQ(describe(dm.Connection.columns(QString::fromLatin1(table))).toStdString(),
                  std::string(columns));
        // t lasts for one pass, so one table is finished with before the next is opened on the
        // same connection.
        engine::Table t(dm.Connection, QString::fromLatin1(table));
        t.open();
        EXPECT_EQ(t.recordCount(), 0) << table;
    }
}

TEST_F(SchemaTest, CreatingOverAnExistingFileFailsAndKeepsIt)
{
    // SetUp has already made a file at this path. The attempt uses a temporary TDM, so dm keeps
    // its connection and can still count the six tables afterwards.
    EXPECT_THROW(TDM().CreateDatabase(path), engine::EngineError);
    EXPECT_EQ(dm.Connection.tableNames().size(), 6);
}

TEST_F(SchemaTest, InsertHooksFillTheirColumns)
{
    const QDateTime at(QDate(2026, 12, 15), QTime(9, 30));
    FixedClock clock(at);
    // clock is declared before onClock and so outlives the installation that points to it.
    const ScopedInstall<Clock> onClock(&clock);
    // An OLE date counts days from 30 December 1899 with the time as a fraction: 15 December 2026,
    // 9:30, is 46371 plus 9.5/24, about 46371.396. The comparisons below are exact, so the stored
    // value has to come from the same moment.
    const double ole = oledate::fromDateTime(at);

    dm.ItemsTable.open();
    dm.ItemsTable.append();
    // Both dates are read between append and post, which shows that they are filled as the row is
    // begun and not when it is stored.
    EXPECT_EQ(dm.ItemsTable.dateTime(QStringLiteral("CreationDate")), ole);
    EXPECT_EQ(dm.ItemsTable.dateTime(QStringLiteral("ModificationDate")), ole);
    dm.ItemsTable.post();

    dm.ContactsTable.open();
    dm.ContactsTable.append();
    dm.ContactsTable.post();
    EXPECT_FALSE(dm.ContactsTable.boolean(QStringLiteral("BirthdayFlag")));
    // Checked beside the value, because a stored false and a missing value are different things in
    // the file.
    EXPECT_FALSE(dm.ContactsTable.isNull(QStringLiteral("BirthdayFlag")));
    EXPECT_EQ(dm.ContactsTable.dateTime(QStringLiteral("Birthday")), ole);

    // The alarm list and, say, an open editor both follow the stored plans, in that order.
    int posted = 0;
    // The callbacks below hold references to locals, while dm outlives the test body; no plan may
    // be posted after this test returns.
    QStringList followers;
    dm.planPosted.add([&](engine::Table &) { ++posted; });
    const auto alarmList = dm.planPosted.add([&](engine::Table &t) { followers << QStringLiteral("alarms %1").arg(t.integer(QStringLiteral("Color"))); });
    dm.planPosted.add([&](engine::Table &) { followers << QStringLiteral("editor"); });
    dm.PlansTable.open();
    dm.PlansTable.append();
    dm.PlansTable.setInteger(QStringLiteral("Color"), 5);
    dm.PlansTable.post();
    // One append and one post give one call. The callback is handed the table while the posted row
    // is current, which is how "alarms 5" gets its number.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(followers, QStringList({"alarms 5", "editor"}));
    // The value returned by add is the key for removing that one callback; the other two stay and
    // keep their order.
    EXPECT_TRUE(dm.planPosted.remove(alarmList));
    EXPECT_FALSE(dm.PlansTable.isNull(QStringLiteral("Caption")));
    EXPECT_FALSE(dm.PlansTable.boolean(QStringLiteral("Caption")));
    dm.PlansTable.append();
    dm.PlansTable.post();
    // Color was not set for this row, and it reads as 0 instead of keeping the 5 of the row
    // before.
    EXPECT_EQ(dm.PlansTable.integer(QStringLiteral("Color")), 0);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(followers, QStringList({"alarms 5", "editor", "editor"}));
}

} // namespace
