// Reading files the user chose: only regular files, within the size limit, read errors
// reported; and file names kept as their bytes.
#include "core/userfile.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kp;
using namespace kp::test;

namespace {

// Takes the path as raw bytes and calls open() directly, so it can create names that no QString
// conversion would yield. It returns void because the ASSERT macros leave by a plain return; that
// ends only this helper, and the calling test runs on with the failure recorded.
void writeAll(const QByteArray &nativePath, const QByteArray &bytes)
{
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << nativePath.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// googletest builds a new fixture object for each test, so each one starts with an empty folder of
// its own.
class UserFile : public ::testing::Test {
protected:
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(UserFile, ReadsARegularFileWithinTheLimit)
{
    writeAll(QFile::encodeName(path("a.txt")), "0123456789");
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9.
    EXPECT_EQ(userfile::read(path("a.txt"), 10), QByteArray("0123456789"));
    const QString refused = errorOf([&] { userfile::read(path("a.txt"), 9); });
    EXPECT_TRUE(refused.contains(QStringLiteral("larger than"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(path("a.txt"))) << refused.toStdString();
    EXPECT_EQ(userfile::read(path("a.txt")), QByteArray("0123456789")); // the default limit
}

TEST_F(UserFile, TheLimitIsASettingWithADefault)
{
    EXPECT_EQ(userfile::sizeLimit(), userfile::DefaultSizeLimit);
    writeAll(QFile::encodeName(path("b.txt")), QByteArray(2000, 'x'));
    // The limit is shared by the whole process, so it has to be set back before the test ends. The
    // check in between is an EXPECT, which lets the reset run even when it fails.
    userfile::setSizeLimit(1000);
    EXPECT_FALSE(errorOf([&] { userfile::read(path("b.txt")); }).isEmpty());
    // Zero means the default limit, not that nothing may be read.
    userfile::setSizeLimit(0);
    EXPECT_EQ(userfile::sizeLimit(), userfile::DefaultSizeLimit);
    EXPECT_EQ(userfile::read(path("b.txt")).size(), 2000);
}

// What is not a regular file is refused at once: a FIFO with no writer would block a reader,
// /dev/zero never ends, and /proc/self/mem cannot be read from its start.
TEST_F(UserFile, RefusesWhatIsNotARegularFileAndReportsReadErrors)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    const struct {
        QString path;
        const char *says;
    } cases[] = {
        {path("fifo"), "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {dir.path(), "is a folder"},
        {QStringLiteral("/proc/self/mem"), "Cannot read file"},
        {path("missing.txt"), "Cannot open file"},
        {QString(), "Cannot open file"},
    };
    // The messages show how far each path gets. The FIFO, /dev/zero and the folder are refused for
    // their kind, /proc/self/mem passes that check and fails at the read, and the missing and the
    // empty path fail at the open.
    for (const auto &c : cases) {
        const QString message = errorOf([&] { userfile::read(c.path); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.path.toStdString() << ": " << message.toStdString();
    }
}

TEST_F(UserFile, NamesThatAreNotUtf8KeepTheirBytes)
{
    // After a plain and a valid UTF-8 name come bytes that UTF-8 never uses, a lead byte without
    // its continuation, an encoded surrogate and an overlong form. A decoder that put a
    // replacement character in their place would lose the bytes.
    const QByteArray names[] = {"plain.txt", "Z\xc3\xbcrich.txt", "bad\xff\xfe.txt", "half\xc3.txt",
                                "\xed\xa0\x80surrogate.txt", "over\xc0\xaf.txt"};
    for (const QByteArray &name : names) {
        const QString decoded = userfile::decodeName(name);
        EXPECT_EQ(userfile::encodeName(decoded), name) << name.constData();
        // The path is joined as bytes, so the name on disk is exactly the one in the table;
        // reading it back then tests decodeName() on a whole path.
        const QByteArray native = QFile::encodeName(dir.path()) + '/' + name;
        writeAll(native, "content of " + name);
        EXPECT_EQ(userfile::read(userfile::decodeName(native)), "content of " + name) << name.constData();
        ::unlink(native.constData()); // QTemporaryDir cannot remove what its names do not reach
    }
    // Valid UTF-8 must decode to its ordinary characters, not to the form that carries stray
    // bytes.
    EXPECT_EQ(userfile::decodeName("Z\xc3\xbcrich"), QStringLiteral("Z\u00fcrich"));

    // Messages name the bytes.
    const QString missing = userfile::decodeName(QFile::encodeName(dir.path()) + "/gone\xff.txt");
    const QString message = errorOf([&] { userfile::read(missing); });
    EXPECT_TRUE(message.contains(QStringLiteral("gone\\xFF.txt"))) << message.toStdString();
}

TEST(UserFileNames, DisplayAndTitleTextShowNoControlCharacters)
{
    // displayName() spells each control character and stray byte as an escape, so nothing is lost
    // from view. titleText() turns the line break and the tab into spaces and leaves no trace of
    // the trailing \x01 and \xff.
    const QString name = userfile::decodeName("a\nb\tc\x01\xff");
    EXPECT_EQ(userfile::displayName(name), QStringLiteral("a\\nb\\tc\\x01\\xFF"));
    EXPECT_EQ(userfile::titleText(name), QStringLiteral("a b c"));
    // Only the ends are trimmed: the leading line break and the trailing U+2028 go, the two spaces
    // inside stay.
    EXPECT_EQ(userfile::titleText(QStringLiteral("\r\nPlan  2026\u2028")), QStringLiteral("Plan  2026"));
}

} // namespace
