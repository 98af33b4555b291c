// The database list of the settings: long lists load whole, and a request to end cuts them short.
#include "core/inifile.h"
#include "core/paths.h"
#include "core/stoprequest.h"
#include "storage/databaselist.h"
#include "testsupport.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

using namespace kp;

namespace {

class DatabaseListTest : public ::testing::Test {
protected:
    // Writes a settings file and returns its path. With count 2 and active 1 it holds
    // DatabaseCount=2, ActiveDatabase=1, Database0=/data/base0.mdb and Database1=/data/base1.mdb.
    QString settingsWith(int count, int active)
    {
        QByteArray text = "[Databases]\nDatabaseCount=" + QByteArray::number(count) + "\nActiveDatabase="
            + QByteArray::number(active) + "\n";
        for (int i = 0; i < count; ++i)
            text += "Database" + QByteArray::number(i) + "=/data/base" + QByteArray::number(i) + ".mdb\n";
        const QString path = home.filePath(QStringLiteral("KorvelPad.ini"));
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The stop request is shared by the whole process; left set, it would cut short the lists that
    // later tests load.
    void TearDown() override { clearStopRequest(); }

    test::TempHome home;
};

TEST_F(DatabaseListTest, AHundredThousandEntriesLoadInOrder)
{
    const IniFile ini(settingsWith(100000, 99999));
    const DatabaseList list = DatabaseList::load(ini);
    ASSERT_EQ(list.paths.size(), 100000);
    EXPECT_EQ(list.paths.first(), QStringLiteral("/data/base0.mdb"));
    // An entry from the middle shows numeric order. Sorted as text, Database10 would come before
    // Database2.
    EXPECT_EQ(list.paths.at(54321), QStringLiteral("/data/base54321.mdb"));
    EXPECT_EQ(list.activePath(), QStringLiteral("/data/base99999.mdb"));
}

TEST_F(DatabaseListTest, ARequestToEndCutsTheLoadingShort)
{
    const IniFile ini(settingsWith(5000, 0));
    requestStop();
    // Only fewer than 5000 is required; how many entries load before the request is noticed is
    // left open.
    EXPECT_LT(DatabaseList::load(ini).paths.size(), 5000);
    clearStopRequest();
    // The same settings object loads in full once the request is cleared, so the cut does not
    // stick to it.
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
    // Entries 0 and 2 are missing below a count of 3, so both take the example's name. The active
    // index 7 lies outside 0 to 2 and gives an empty path, not a neighbouring entry.
    f.write("[Databases]\nDatabaseCount=3\nDatabase1=/x.mdb\nActiveDatabase=7\n");
    // Closing flushes QFile's buffer; without it the settings could be read before the text is on
    // disk.
    f.close();
    const DatabaseList list = DatabaseList::load(IniFile(path));
    EXPECT_EQ(list.paths, QStringList({QStringLiteral("sample.mdb"), QStringLiteral("/x.mdb"), QStringLiteral("sample.mdb")}));
    EXPECT_TRUE(list.activePath().isEmpty());
}

} // namespace

TEST(DatabaseListNames, AChosenFileIsListedByItsBareNameOnlyInThePerUserFolder)
{
    test::TempHome home; // the per-user folder lies inside it
    const QString user = paths::userFolder();
    // Two rules combine here: a name without an extension gets .mdb, and the folder is dropped
    // only for files directly in the per-user folder. A file in a subfolder of it keeps its full
    // path.
    const struct {
        QString chosen;
        QString listed;
    } cases[] = {
        {user + QStringLiteral("diary"), QStringLiteral("diary.mdb")},
        {user + QStringLiteral("home.mdb"), QStringLiteral("home.mdb")},
        {user + QStringLiteral("notes.db"), QStringLiteral("notes.db")},
        {QStringLiteral("/backup/work.mdb"), QStringLiteral("/backup/work.mdb")},
        {QStringLiteral("/backup/work"), QStringLiteral("/backup/work.mdb")},
        {QStringLiteral("/back.up/work"), QStringLiteral("/back.up/work.mdb")}, // a dot in a folder is no extension
        {user + QStringLiteral("sub/inner.mdb"), user + QStringLiteral("sub/inner.mdb")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseList::listedName(c.chosen), c.listed) << c.chosen.toStdString();
}

TEST(DatabaseListNames, SizesShowInKilobytesAndFromOneMegabyteInMegabytes)
{
    const QLocale english(QLocale::English), german(QLocale::German);
    const struct {
        qint64 bytes;
        const QLocale &locale;
        const char *shown;
    } cases[] = {
        {-1, english, "0 Kb"},           {0, english, "0 Kb"},
        {1023, english, "0 Kb"},         {98304, english, "96 Kb"},
        {1048575, english, "1023 Kb"},   {1048576, english, "1.0 Mb"},
        {3500000, english, "3.3 Mb"},    {3500000, german, "3,3 Mb"},
        {5000000000LL, english, "4768.4 Mb"}, // fixed notation: no thousands separator
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseList::sizeText(c.bytes, c.locale), QLatin1String(c.shown)) << c.bytes;
}

TEST(DatabaseListNames, SavingWritesEveryEntryCountAndActiveAndLoadsBackTheSame)
{
    test::TempHome home;
    const QString path = home.filePath(QStringLiteral("KorvelPad.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Databases]\nDatabaseCount=4\nDatabase0=a.mdb\nDatabase1=b.mdb\nDatabase2=c.mdb\nDatabase3=d.mdb\n");
    }
    IniFile ini(path);
    DatabaseList list{{QStringLiteral("x.mdb"), QStringLiteral("/data/y.mdb")}, 1};
    list.save(ini);
    // Read from disk by a new object, so the test sees what save wrote and not what ini holds in
    // memory.
    const IniFile reread(path);
    const DatabaseList loaded = DatabaseList::load(reread);
    EXPECT_EQ(loaded.paths, list.paths);
    EXPECT_EQ(loaded.activePath(), QStringLiteral("/data/y.mdb"));
    // Keys of a longer list stay, ignored.
    EXPECT_EQ(reread.readString(QStringLiteral("Databases"), QStringLiteral("Database3")), QStringLiteral("d.mdb"));

    // A stored count of 0 loads as an empty list, unlike missing settings, which give the example
    // database.
    DatabaseList{{}, 0}.save(ini);
    EXPECT_TRUE(DatabaseList::load(IniFile(path)).paths.isEmpty());
}
