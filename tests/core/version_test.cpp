/*
 * Checks the rule that turns a dotted file version into a version text and a build text, first
 * with full versions, then with parts missing. Both tables use one row type: the input and the two
 * expected texts. The last test takes the version from the project's CMakeLists.txt, runs it
 * through the same rule and compares the result with what the program reports about itself.
 */
#include "core/version.h"

#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The version the project's CMakeLists.txt declares; empty when it cannot be read.
QString projectVersion()
{
    // The macro has to be a string literal, since it is joined to the rest of the path at compile
    // time.
    QFile file(QStringLiteral(KP_FIXTURES_DIR "/../../CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // \s also matches line breaks, so the project() call may span lines. Without a match
    // captured(1) is empty, just as when the file cannot be opened.
    static const QRegularExpression project(QStringLiteral(R"(project\(\s*KorvelPad\s+VERSION\s+([0-9.]+))"));
    return project.match(QString::fromUtf8(file.readAll())).captured(1);
}

struct VersionCase {
    const char *fileVersion;
    const char *version;
    const char *build;
};

TEST(VersionTexts, FileVersionGivesVersionAndBuild)
{
    // The release number is appended to the minor number without a dot and without its zeros,
    // wherever they stand: 205 becomes 25, so 2.1.205 gives 2.125. Different inputs can therefore
    // share a version text, as 2.1.10 and 2.1.100 do with 2.11.
    const VersionCase cases[] = {
        {"2.1.0.57", "2.1", "57"},
        {"2.1.5.57", "2.15", "57"},
        {"2.1.10.3", "2.11", "3"},     // the release loses its zeros ...
        {"2.1.100.0", "2.11", "0"},
        {"2.1.205.1234", "2.125", "1234"},
        {"2.10.0.7", "2.10", "7"},     // ... the minor number keeps them
        {"3.0.0.1", "3.0", "1"},
        {"10.20.30.40", "10.203", "40"},
        {"2.1.0.57.9", "2.1", "57.9"}, // the build is everything after the third dot
        {" 2.1.0.57 ", "2.1", "57"},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.fileVersion);
        const kp::VersionTexts texts = kp::VersionTexts::fromFileVersion(QString::fromLatin1(c.fileVersion));
        EXPECT_EQ(texts.version, QLatin1String(c.version));
        EXPECT_EQ(texts.build, QLatin1String(c.build));
    }
}

TEST(VersionTexts, MissingPartsGiveEmptyTexts)
{
    // A missing part is no error. In 2.1..57 the empty release adds nothing, yet its dots still
    // count, so 57 is the build.
    const VersionCase cases[] = {
        {"2.1.0", "2.1", ""},
        {"2.1.0.", "2.1", ""},
        {"2.1", "2.1", ""},
        {"2.1..57", "2.1", "57"},
        {"2", "2", ""},
        {"", "", ""},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.fileVersion);
        const kp::VersionTexts texts = kp::VersionTexts::fromFileVersion(QString::fromLatin1(c.fileVersion));
        EXPECT_EQ(texts.version, QLatin1String(c.version));
        EXPECT_EQ(texts.build, QLatin1String(c.build));
        // The rule fills in only the version and the build; the name and the notice come with
        // program().
        EXPECT_TRUE(texts.productName.isEmpty());
        EXPECT_TRUE(texts.legalNotice.isEmpty());
    }
}

TEST(VersionTexts, ProgramUsesTheBuildsVersionAndTheMakersTexts)
{
    const kp::VersionTexts program = kp::VersionTexts::program();
    // Stops here if the version could not be read, so the comparisons below never run against an
    // empty text.
    ASSERT_FALSE(projectVersion().isEmpty());
    EXPECT_EQ(kp::programFileVersion(), projectVersion());
    const kp::VersionTexts expected = kp::VersionTexts::fromFileVersion(projectVersion());
    EXPECT_FALSE(program.version.isEmpty());
    EXPECT_FALSE(program.build.isEmpty());
    EXPECT_EQ(program.version, expected.version);
    EXPECT_EQ(program.build, expected.build);
    EXPECT_EQ(program.productName, QStringLiteral("Korvel Pad"));
    EXPECT_EQ(program.legalNotice, QString::fromUtf8("Copyright \xC2\xA9 2026 Larkfield Software"));
}

} // namespace
