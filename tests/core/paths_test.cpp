// Where the program finds its data folder: beside its bin folder in the build tree, in an
// installed prefix and in a prefix moved elsewhere; $KORVELPAD_DATA_DIR overrides.
#include "core/paths.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

bool hasData(const QString &folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/Tips.txt"))
        && QFileInfo::exists(folder + QStringLiteral("/Languages/German.lng"));
}

TEST(DataFolder, IsFoundInTheBuildTreeAnInstalledPrefixAndAMovedPrefix)
{
    // The build tree: the data the build copied next to the programs.
    EXPECT_TRUE(hasData(paths::dataFolderFor(binary(QString())))) << paths::dataFolderFor(binary(QString())).toStdString();

    // An installed prefix, laid out as `cmake --install` lays it out.
    QTemporaryDir root;
    const QString prefix = root.filePath(QStringLiteral("usr"));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/share/korvelpad/Languages")));
    for (const char *name : {"/share/korvelpad/Tips.txt", "/share/korvelpad/Languages/German.lng"}) {
        QFile f(prefix + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(paths::dataFolderFor(prefix + QStringLiteral("/bin")), prefix + QStringLiteral("/share/korvelpad"));
    EXPECT_TRUE(hasData(paths::dataFolderFor(prefix + QStringLiteral("/bin"))));

    // The same tree moved as a whole: nothing refers back to where it was installed.
    const QString moved = root.filePath(QStringLiteral("elsewhere/opt"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QDir().rename(prefix, moved));
    EXPECT_TRUE(hasData(paths::dataFolderFor(moved + QStringLiteral("/bin"))));
    EXPECT_FALSE(hasData(paths::dataFolderFor(prefix + QStringLiteral("/bin"))));
}

TEST(DataFolder, TheEnvironmentOverridesTheProgramsOwn)
{
    const QByteArray old = qgetenv("KORVELPAD_DATA_DIR");
    qputenv("KORVELPAD_DATA_DIR", "/somewhere/data");
    EXPECT_EQ(paths::dataFolder(), QStringLiteral("/somewhere/data"));
    EXPECT_EQ(paths::languagesFolder(), QStringLiteral("/somewhere/data/Languages"));
    qunsetenv("KORVELPAD_DATA_DIR");
    EXPECT_EQ(paths::dataFolder(), paths::dataFolderFor(QCoreApplication::applicationDirPath()));
    if (!old.isEmpty())
        qputenv("KORVELPAD_DATA_DIR", old);
}

} // namespace
