// korvelpad-cli's note commands: import-note and export-note on a real database file.
#include "core/paths.h"
#include "notes/notebody.h"
#include "storage/datamodule.h"
#include "tree/itemrecord.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <tuple>

using namespace kp;
using namespace kp::test;

namespace {

using Result = CliResult;

Result cli(const QStringList &args) { return runCli(args); }

// A file that cannot be opened gives an empty array, the same as an empty file, so the startsWith
// and contains checks on it fail instead of crashing.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so each one starts with its own home folder and
// new database. The test process creates the files, a command works on them, and item() then reads
// back what that command stored.
class NotesCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("Notes.mdb"));
        TDM().CreateDatabase(db);
    }
    QString file(const char *name) { return home.filePath(QString::fromUtf8(name)); }
    // ASSERT_TRUE returns from the function it stands in, so this has to be void. A failed open
    // ends write() only; the calling test goes on with the failure recorded. An existing file of
    // that name is truncated.
    void write(const char *name, const QByteArray &bytes)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes may still be buffered here. The QFile's destructor closes and flushes it on
        // return, so a command started afterwards finds the whole file.
        f.write(bytes);
    }
    // Title, owner and body text of an item, from the file.
    QStringList item(int id)
    {
        // A connection of its own for each call, so the values come from the database file and not
        // from anything the test process holds open.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        engine::Query q(c);
        // The inner join needs both rows: an item whose LinkID leads to no Notes row gives no
        // result, just like an ID that does not exist.
        q.setSql(QStringLiteral("SELECT i.Title, i.OwnerID, i.Mode, n.Memo, n.OwnerID FROM Items i JOIN Notes n ON n.ID = i.LinkID WHERE i.ID = %1").arg(id));
        q.open();
        // The empty list is the "not there" answer. Callers check for five entries before using
        // at(), which must not be given an index past the end.
        if (q.eof())
            return {};
        QTextDocument doc;
        // Memo holds the formatted body. Loading it into a document and taking the plain text lets
        // tests compare words without depending on how the formatting is stored.
        notebody::load(q.value(3).toByteArray(), doc);
        // The order is title, item's owner, mode, body text, note's owner. The first import below
        // gives "Trip plan", "0", "1", "Pack boots" and the item's own ID.
        return {q.text(0), QString::number(q.integer(1)), QString::number(q.integer(2)), doc.toPlainText(),
                QString::number(q.integer(4))};
    }
    // A folder under the root; its ID.
    int addFolder()
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        // The Mode column holds the constant plus one, so mode::Folder alone would store a
        // different kind of item. OwnerID 0 puts the folder at the root, and LinkID 0 gives it no
        // note.
        c.execute(QStringLiteral("insert into Items (Title, Mode, State, Flags, OwnerID, LinkID) values ('Folder', %1, 0, 100, 0, 0)")
                      .arg(mode::Folder + 1));
        engine::Query q(c);
        // The insert names no ID, so the engine assigns one. Taking the highest finds the new row
        // because nothing else adds items between the two statements.
        q.setSql(QStringLiteral("select max(ID) from Items"));
        q.open();
        return int(q.integer(0));
    }
    TempHome home;
    QString db;
};

// Follows one note through both commands: the ID printed by import-note is looked up in the file
// and then handed to export-note. The second half imports again below a folder.
TEST_F(NotesCli, ImportAddsANoteTitledAfterTheFileAndExportWritesItBack)
{
    write("Trip plan.rtf", "{\\rtf1\\ansi Pack {\\b boots}\\par}");
    const Result added = cli({QStringLiteral("import-note"), file("Trip plan.rtf"), QStringLiteral("--db"), db});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    // toInt() gives 0 for anything that is not a plain number, so the check for a positive ID also
    // catches extra words on standard output.
    const int id = added.out.trimmed().toInt();
    ASSERT_GT(id, 0) << added.out.toStdString();
    // Owner "0" is the root, used when no --parent is given. The last value shows that the Notes
    // row points back to the item that links to it.
    EXPECT_EQ(item(id), (QStringList{QStringLiteral("Trip plan"), QStringLiteral("0"), QStringLiteral("1"),
                                     QStringLiteral("Pack boots"), QString::number(id)}));

    // The extension of the target picks the format, so one stored note must come out as RTF, plain
    // text and HTML.
    for (const char *name : {"out.rtf", "out.txt", "out.html"}) {
        const Result r = cli({QStringLiteral("export-note"), QString::number(id), file(name), QStringLiteral("--db"), db});
        ASSERT_EQ(r.status, 0) << name << r.err.toStdString();
    }
    EXPECT_TRUE(bytesOf(file("out.rtf")).startsWith("{\\rtf1"));
    // An exact comparison: the closing \par of the source must not leave a line break at the end
    // of the text.
    EXPECT_EQ(bytesOf(file("out.txt")), QByteArray("Pack boots"));
    // Bold may be written as a tag or as a font-weight style, and either form shows that the
    // formatting survived storage and export.
    EXPECT_TRUE(bytesOf(file("out.html")).contains("<b>boots</b>") || bytesOf(file("out.html")).contains("font-weight:700;\">boots"));

    // Into a folder, as a plain-text file; ".RTF" reads as text, as Open reads it.
    const int folder = addFolder();
    // These bytes would be markup under a lower-case ".rtf". Here they must be stored literally,
    // braces included, while the title still loses its extension.
    write("Raw.RTF", "{\\rtf1 x}");
    const Result child = cli({QStringLiteral("import-note"), file("Raw.RTF"), QStringLiteral("--parent"),
                              QString::number(folder), QStringLiteral("--db"), db});
    ASSERT_EQ(child.status, 0) << child.err.toStdString();
    const QStringList c = item(child.out.trimmed().toInt());
    // Stops the test before at() is used on a short list, which is what item() returns when the
    // import stored nothing.
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(c.at(0), QStringLiteral("Raw"));
    EXPECT_EQ(c.at(1), QString::number(folder));
    EXPECT_EQ(c.at(3), QStringLiteral("{\\rtf1 x}"));
}

TEST_F(NotesCli, ErrorsGoToStandardErrorAndAddNothing)
{
    write("a.txt", "text");
    // The commands run while the array is being filled, in the order written, so all five have
    // finished before the first check. They cover a missing source, an unknown parent, an unknown
    // item, the extension ".doc" and missing arguments.
    const Result cases[] = {
        cli({QStringLiteral("import-note"), file("missing.txt"), QStringLiteral("--db"), db}),
        cli({QStringLiteral("import-note"), file("a.txt"), QStringLiteral("--parent"), QStringLiteral("77"), QStringLiteral("--db"), db}),
        cli({QStringLiteral("export-note"), QStringLiteral("77"), file("x.rtf"), QStringLiteral("--db"), db}),
        cli({QStringLiteral("export-note"), QStringLiteral("1"), file("x.doc"), QStringLiteral("--db"), db}),
        cli({QStringLiteral("export-note"), QStringLiteral("1")}),
    };
    for (const Result &r : cases) {
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.err.isEmpty());
        // Standard output is reserved for results, so a script reading an ID from it gets nothing
        // after a failure.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // An empty list means that no item with a note has ID 1, so an import that failed only after
    // storing its note there would show up.
    EXPECT_TRUE(item(1).isEmpty());
    // The lookup of item 77 has to fail before the target is created, or an empty x.rtf would be
    // left behind.
    EXPECT_FALSE(QFile::exists(file("x.rtf")));
}

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    // A QImage made from a size has uninitialised pixels, so it is filled to give the same picture
    // on each run.
    image.fill(Qt::red);
    return notebody::pngBytes(image);
}

// What is no note, and a parent that is no folder, are refused before anything is written.
TEST_F(NotesCli, ImportRefusesWhatIsNotANoteAndParentsThatAreNoFolders)
{
    write("note.txt", "a note");
    const Result added = cli({QStringLiteral("import-note"), file("note.txt"), QStringLiteral("--db"), db});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    // Kept as text because it goes back in as a --parent value: an item that exists but is a note,
    // unlike 999, which names no item.
    const QString note = added.out.trimmed();
    // The same picture goes under three extensions. The content has to be refused each time, and
    // the extension only decides whether the message speaks of a text file or an RTF document.
    write("picture.png", pngBytes());
    write("picture.rtf", pngBytes());
    write("picture.txt", pngBytes());
    write("words.rtf", "not rtf at all");
    write("ok.txt", "fine");
    // A directory with an importable extension, so the name alone cannot be what gets it refused.
    QDir().mkpath(file("folder.txt"));
    // Each row gives only the arguments that differ, with a part of the message expected on
    // standard error. /dev/zero never ends, so it must be refused by its kind before reading.
    // /proc/self/mem counts as a regular file, but reading it from the start fails, which reaches
    // the read error instead.
    const struct {
        QStringList args;
        const char *says;
    } cases[] = {
        {{file("picture.png")}, "is not a text file"},
        {{file("picture.rtf")}, "is not an RTF document"},
        {{file("picture.txt")}, "is not a text file"},
        {{file("words.rtf")}, "is not an RTF document"},
        {{file("folder.txt")}, "is a folder"},
        {{QStringLiteral("/dev/zero")}, "not a regular file"},
        {{QStringLiteral("/proc/self/mem")}, "Cannot read file"},
        {{file("ok.txt"), QStringLiteral("--parent"), note}, "is not a folder"},
        {{file("ok.txt"), QStringLiteral("--parent"), QStringLiteral("-1")}, "-1"},
        {{file("ok.txt"), QStringLiteral("--parent"), QStringLiteral("999")}, "No item with ID 999"},
    };
    // Taken after the successful import above, since that one changes the database.
    const FileState before = fileState(db);
    for (const auto &c : cases) {
        const Result r = cli(QStringList{QStringLiteral("import-note")} + c.args + QStringList{QStringLiteral("--db"), db});
        EXPECT_EQ(r.status, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // Compared inside the loop, so a change is reported with the arguments that caused it.
        EXPECT_EQ(fileState(db), before) << c.args.join(' ').toStdString();
    }
}

// A file name's bytes find the file even when they are not UTF-8, messages show them, and
// no line break or control character of the name reaches the title.
TEST_F(NotesCli, FileNamesAreTakenAsBytes)
{
    const QByteArray folder = QFile::encodeName(home.path());
    // Takes the name with its odd bytes written as octal escapes and returns exit code, standard
    // output and standard error. Pure ASCII passes through QString unharmed; the shell's printf
    // makes the real bytes.
    const auto runWithNativeName = [&](const QByteArray &name) {
        // Through the shell, so the argument reaches the program as these very bytes.
        QProcess p;
        p.setProgram(QStringLiteral("/bin/sh"));
        // After -c and the script, the arguments become $0, $1 and $2: program, escaped name,
        // database. The name serves as printf's format, so it must hold no percent sign. exec
        // replaces the shell, so the exit code is the program's own.
        p.setArguments({QStringLiteral("-c"), QStringLiteral("exec \"$0\" import-note \"$(printf \"$1\")\" --db \"$2\""),
                        binary(QStringLiteral("korvelpad-cli")), QString::fromLatin1(name), db});
        p.start();
        p.waitForFinished(60000);
        return std::tuple{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    // 0xFF and 0xFE occur nowhere in valid UTF-8, so this name cannot be decoded as such.
    const QByteArray raw = folder + "/Plan\xff\xfe.txt";
    {
        QFile f(QFile::decodeName(folder) + QStringLiteral("/tmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("by bytes");
    }
    // The file is first written under a plain name and then renamed with the system call, which
    // takes the raw bytes without any conversion through QString.
    ASSERT_EQ(::rename(QFile::encodeName(home.path() + QStringLiteral("/tmp")).constData(), raw.constData()), 0);
    // The doubled backslashes leave \377\376 for printf, and octal 377 and 376 are the bytes 0xFF
    // and 0xFE in the name on disk.
    const auto [status, out, err] = runWithNativeName(folder + "/Plan\\377\\376.txt");
    ASSERT_EQ(status, 0) << err.toStdString();
    QStringList got = item(out.trimmed().toInt());
    ASSERT_EQ(got.size(), 5);
    // The title loses the extension and also the two bytes that stand for no character.
    EXPECT_EQ(got.at(0), QStringLiteral("Plan"));
    EXPECT_EQ(got.at(3), QStringLiteral("by bytes"));

    ::unlink(raw.constData()); // the temporary folder's clean-up cannot name it

    const auto [missing, out2, err2] = runWithNativeName(folder + "/Gone\\377.txt");
    EXPECT_EQ(missing, 1);
    // The byte that cannot be shown as text appears as an escape, so the message still tells which
    // file was meant.
    EXPECT_TRUE(err2.contains(QStringLiteral("Gone\\xFF.txt"))) << err2.toStdString();

    // The space after \x01 ends the hex escape. Without it the "c" of "control" would be read as a
    // further hex digit.
    write("Line\nbreak\tand\x01 control.txt", "text");
    const Result r = cli({QStringLiteral("import-note"), file("Line\nbreak\tand\x01 control.txt"), QStringLiteral("--db"), db});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    got = item(r.out.trimmed().toInt());
    ASSERT_EQ(got.size(), 5);
    // Line break, tab and \x01 each become one space. The last is followed by a real space, which
    // is why two stand before "control".
    EXPECT_EQ(got.at(0), QStringLiteral("Line break and  control"));
}

} // namespace

// Markup that asks for a fixed-pitch font builds a document that looks fonts up: the commands
// run where they can, so the page imports and exports back instead of crashing.
TEST_F(NotesCli, FixedPitchMarkupImportsAndExports)
{
    // Preformatted text keeps its two spaces; inline code collapses them, as any HTML.
    const struct {
        // Used for the source name, the export names and the failure messages.
        const char *name;
        // Only the body; the loop adds the html and body tags around it.
        const char *html;
        // Must occur in the stored text and in each export. "one  two" does not contain "one two",
        // nor the reverse, so a wrong number of spaces fails in both kinds of row.
        const char *text;
    } cases[] = {
        {"pre", "<pre>one  two</pre>", "one  two"},
        {"code", "<p>a <code>one  two</code></p>", "one two"},
        {"tt", "<p><tt>one  two</tt></p>", "one two"},
        {"kbd", "<p><kbd>one  two</kbd></p>", "one two"},
        {"samp", "<p><samp>one  two</samp></p>", "one two"},
        {"whitespace", "<p style=\"white-space:pre\">one  two</p>", "one  two"},
    };
    for (const auto &c : cases) {
        const QByteArray name = QByteArray(c.name) + ".html";
        write(name.constData(), QByteArray("<html><body>") + c.html + "</body></html>");
        const Result added = cli({QStringLiteral("import-note"), file(name.constData()), QStringLiteral("--db"), db});
        ASSERT_EQ(added.status, 0) << c.name << ": " << added.err.toStdString();
        const int id = added.out.trimmed().toInt();
        const QStringList stored = item(id);
        ASSERT_EQ(stored.size(), 5) << c.name;
        EXPECT_TRUE(stored.at(3).contains(QString::fromUtf8(c.text))) << c.name << ": " << stored.at(3).toStdString();
        for (const char *ext : {".rtf", ".html", ".txt"}) {
            // For "pre" this gives pre-out.rtf, pre-out.html and pre-out.txt. Without "-out" the
            // HTML export would land on the imported pre.html.
            const QString out = file((QByteArray(c.name) + "-out" + ext).constData());
            const Result r = cli({QStringLiteral("export-note"), QString::number(id), out, QStringLiteral("--db"), db});
            EXPECT_EQ(r.status, 0) << c.name << ext << ": " << r.err.toStdString();
            EXPECT_TRUE(bytesOf(out).contains(c.text)) << c.name << ext;
        }
    }
}

// An export is never written over a database, whatever its name, nor are the pictures an HTML
// page writes beside itself; a refusal leaves every file as it was.
TEST_F(NotesCli, ExportsAreNeverWrittenOverADatabase)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The picture travels inside the page as a data URI, so the import needs no second file, while
    // the HTML export has a picture to write beside the page.
    write("pictured.html", "<html><body><p>with <img src=\"data:image/png;base64,"
                               + notebody::pngBytes(image).toBase64() + "\"></p></body></html>");
    const Result added = cli({QStringLiteral("import-note"), file("pictured.html"), QStringLiteral("--db"), db});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const QString id = added.out.trimmed();
    // Databases under the names an export takes, and one where the page's first picture goes.
    for (const char *name : {"Disguised.rtf", "Disguised.txt", "Disguised.html", "page.html1.png"})
        TDM().CreateDatabase(file(name));
    // On Unix this is a symbolic link to the open database itself, so the check has to look at
    // what the link leads to.
    ASSERT_TRUE(QFile::link(db, file("link.rtf")));
    // page.html does not exist yet. It is refused because its first picture would go to
    // page.html1.png, which is a database.
    const QStringList targets = {file("Disguised.rtf"), file("Disguised.txt"), file("Disguised.html"),
                                 file("link.rtf"), file("page.html")};
    const FileState before = fileState(db);
    for (const QString &target : targets) {
        const Result r = cli({QStringLiteral("export-note"), id, target, QStringLiteral("--db"), db});
        EXPECT_EQ(r.status, 1) << target.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("is a database file; nothing was written")))
            << target.toStdString() << ": " << r.err.toStdString();
    }
    EXPECT_EQ(fileState(db), before);
    // The picture's target has to be checked before the page is written, or half an export would
    // remain.
    EXPECT_FALSE(QFile::exists(file("page.html")));
    // Elsewhere the page and its picture are written.
    const Result r = cli({QStringLiteral("export-note"), id, file("fine.html"), QStringLiteral("--db"), db});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The picture's name is the page's full name plus a number and ".png", the same pattern that
    // made page.html clash above.
    EXPECT_TRUE(bytesOf(file("fine.html")).contains("fine.html1.png"));
    // A QImage loaded from a missing or undecodable file is null, so this checks both that the
    // picture exists and that it can be read.
    EXPECT_FALSE(QImage(file("fine.html1.png")).isNull());
}

// A settings file that is no text gives the defaults: a command says so once, however often it
// reads the file, and leaves the file as it is.
TEST_F(NotesCli, ASettingsFileThatIsNoTextIsReportedOnceAndKept)
{
    // 37 and 255 share no factor, so the values run through 1 to 255 before repeating: i = 0 gives
    // 1, i = 1 gives 38, i = 7 gives 1 + 259 % 255 = 5. No zero byte occurs, so the file must be
    // recognised as no text without one.
    QByteArray binary;
    for (int i = 0; i < 2000; ++i)
        binary += char(1 + (i * 37) % 255);
    // QFile does not create missing folders, so the settings folder has to exist before the file
    // is opened.
    QDir().mkpath(paths::userFolder());
    {
        QFile ini(paths::settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(binary);
    }
    write("n.txt", "text");
    const Result r = cli({QStringLiteral("import-note"), file("n.txt"), QStringLiteral("--db"), db});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Exactly one: none would hide that the settings were ignored, and more would mean a message
    // for each reading.
    EXPECT_EQ(r.err.count(QStringLiteral("not a text file")), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("The default settings are used"))) << r.err.toStdString();
    EXPECT_EQ(bytesOf(paths::settingsFile()), binary);
}

// Ordinary notes in and out print nothing but their results: no warning of Qt's reaches
// standard error. A page may name font sizes of nothing, which Qt's reader warns about.
TEST_F(NotesCli, ImportAndExportAreQuiet)
{
    const struct {
        // Its extension chooses the reader, and the export names are built from it.
        const char *name;
        QByteArray bytes;
        // A stretch without formatting changes, tabs or accents, so it appears unbroken in RTF and
        // HTML as well as in plain text. In the last row it looks like a style but is body text,
        // which must survive whatever is done to zero sizes.
        const char *text;
    } cases[] = {
        {"plain.txt", "Pack boots\ttwice\r\nand a caf\xc3\xa9 stop\n", "Pack boots"},
        {"styled.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Pack boots {\\b now}\\par}", "Pack boots"},
        {"page.html", "<html><body><h1>Trip</h1><p style=\"font-size:12pt\">Pack boots <b>now</b></p>"
                      "<table border=1><tr><td>one</td></tr></table></body></html>", "Pack boots"},
        {"nothing.html", "<html><head><style>p { font-size: 0px } .x { font-size: -2pt }</style></head><body>"
                         "<p>Pack <span class=\"x\">boots</span></p><div style=\"FONT-SIZE:0PX\">a</div>"
                         "<div style=\"font: bold 0pt Arial\">b</div><div style='font-size:-0.5pt'>c</div>"
                         "<p>font-size:0px stays</p></body></html>", "font-size:0px stays"},
    };
    for (const auto &c : cases) {
        write(c.name, c.bytes);
        const Result added = cli({QStringLiteral("import-note"), file(c.name), QStringLiteral("--db"), db});
        ASSERT_EQ(added.status, 0) << c.name << ": " << added.err.toStdString();
        // Compared with an empty string instead of using isEmpty(), so a failure prints the
        // unwanted message.
        EXPECT_EQ(added.err, QString()) << c.name;
        const QStringList stored = item(added.out.trimmed().toInt());
        ASSERT_EQ(stored.size(), 5) << c.name;
        EXPECT_TRUE(stored.at(3).contains(QString::fromUtf8(c.text))) << c.name << ": " << stored.at(3).toStdString();
        for (const char *ext : {".txt", ".html", ".rtf"}) {
            // The extension is added to the whole name, giving plain.txt.html or page.html.html,
            // so no export overwrites the file that was imported.
            const QString out = file(c.name) + QLatin1String(ext);
            const Result r = cli({QStringLiteral("export-note"), added.out.trimmed(), out, QStringLiteral("--db"), db});
            EXPECT_EQ(r.status, 0) << c.name << ext;
            EXPECT_EQ(r.err, QString()) << c.name << ext;
            EXPECT_TRUE(bytesOf(out).contains(c.text)) << c.name << ext;
        }
    }
}
