// Inputs the fuzz harnesses found crashing or slow, and the hostile shapes they started from
// (tests/fixtures/fuzz/<reader>/): each reader takes every one of them without failing.
#include "core/inifile.h"
#include "core/settings.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/rtf/rtf.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kp;

namespace {

// Sorted by name, so the order is the same on every run. A missing folder gives an empty list,
// which is why each test first asserts that there are inputs; otherwise its loop would pass
// without reading anything.
QStringList inputs(const char *reader)
{
    QDir dir(test::fixture(QStringLiteral("fuzz/") + QString::fromLatin1(reader)));
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// An unreadable file looks like an empty one here; the RTF test asserts that it got some bytes.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FuzzFindings, RtfReaderTakesEachAndWritesItBack)
{
    const QStringList files = inputs("rtf");
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        const QByteArray input = bytesOf(file);
        ASSERT_FALSE(input.isEmpty()) << file.toStdString();
        QTextDocument doc;
        rtf::read(input, doc);
        QTextDocument again;
        // The second reading takes the writer's own output. Only the plain text is compared, so
        // formatting that changes on the way does not fail the test.
        rtf::read(rtf::write(doc), again);
        EXPECT_EQ(again.toPlainText(), doc.toPlainText()) << file.toStdString();
    }
}

TEST(FuzzFindings, HtmlImportTakesEachAndLoadsNoOtherFile)
{
    const QStringList files = inputs("html");
    ASSERT_FALSE(files.isEmpty());
    // This folder holds nothing, so no picture can rightly come from it, and image data in the
    // stored body would have been read from elsewhere.
    QTemporaryDir empty;
    for (const QString &file : files) {
        notefiles::NoteDocument doc;
        notefiles::readHtml(bytesOf(file), empty.path(), doc);
        const QByteArray body = notebody::store(doc);
        EXPECT_FALSE(body.contains("data:image")) << file.toStdString() << ": a picture was read from a file";
        notefiles::NoteDocument loaded;
        // The stored body is loaded into a fresh document, so text that store() or load() drops
        // shows as a difference.
        notebody::load(body, loaded);
        EXPECT_EQ(loaded.toPlainText(), doc.toPlainText()) << file.toStdString();
    }
}

TEST(FuzzFindings, SettingsReaderTakesEach)
{
    const QStringList files = inputs("settings");
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        // IniFile opens the path itself, so these inputs do not go through bytesOf().
        const IniFile ini(file);
        EXPECT_TRUE(ini.loadError().isEmpty()) << file.toStdString();
        Settings settings;
        settings.read(ini);
        // The absence of a load error is not enough: a reader that skipped every line would report
        // none either. At least one key has to be found in each input, while the values read into
        // the settings are not checked.
        int keys = 0;
        for (const QString &section : ini.sections())
            keys += int(ini.keys(section).size());
        EXPECT_GT(keys, 0) << file.toStdString();
    }
}

} // namespace
