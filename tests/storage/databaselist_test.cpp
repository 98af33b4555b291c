// The database list of the settings: long lists load whole, and a request to end cuts them short.
#include "core/inifile.h"
#include "core/stoprequest.h"
#include "storage/databaselist.h"
#include "testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kp;

namespace {

class DatabaseListTest : public ::testing::Test {
protected:
    QString settingsWith(int count, int active)
    {
        QByteArray text = "[Databases]\nDatabaseCount=" + QByteArray::number(count) + "\nActiveDatabase="
            + QByteArray::number(active) + "\n";
        for (int i = 0; i < count; ++i)
            text += "Database" + QByteArray::number(i) + "=/data/base" + QByteArray::number(i) + ".mdb\n";
        const QString path = home.filePath(QStringLiteral("KorvelPad.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    void TearDown() override { clearStopRequest(); }

    test::TempHome home;
};

TEST_F(DatabaseListTest, AHundredThousandEntriesLoadInOrder)
{
    const IniFile ini(settingsWith(100000, 99999));
    const DatabaseList list = DatabaseList::load(ini);
    ASSERT_EQ(list.paths.size(), 100000);
    EXPECT_EQ(list.paths.first(), QStringLiteral("/data/base0.mdb"));
    EXPECT_EQ(list.paths.at(54321), QStringLiteral("/data/base54321.mdb"));
    EXPECT_EQ(list.activePath(), QStringLiteral("/data/base99999.mdb"));
}

TEST_F(DatabaseListTest, ARequestToEndCutsTheLoadingShort)
{
    const IniFile ini(settingsWith(5000, 0));
    requestStop();
    EXPECT_LT(DatabaseList::load(ini).paths.size(), 5000);
    clearStopRequest();
    EXPECT_EQ(DatabaseList::load(ini).paths.size(), 5000);
}

TEST_F(DatabaseListTest, MissingSettingsGiveTheExampleAndMissingEntriesItsName)
{
    const DatabaseList none = DatabaseList::load(IniFile(home.filePath(QStringLiteral("none.ini"))));
    EXPECT_EQ(none.paths, QStringList{QStringLiteral("sample.mdb")});
    EXPECT_EQ(none.activePath(), QStringLiteral("sample.mdb"));

    const QString path = home.filePath(QStringLiteral("short.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Databases]\nDatabaseCount=3\nDatabase1=/x.mdb\nActiveDatabase=7\n");
    f.close();
    const DatabaseList list = DatabaseList::load(IniFile(path));
    EXPECT_EQ(list.paths, QStringList({QStringLiteral("sample.mdb"), QStringLiteral("/x.mdb"), QStringLiteral("sample.mdb")}));
    EXPECT_TRUE(list.activePath().isEmpty());
}

} // namespace
