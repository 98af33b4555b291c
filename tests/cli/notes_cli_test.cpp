// korvelpad-cli's note commands: import-note and export-note on a real database file.
#include "core/paths.h"
#include "notes/notebody.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

using Result = CliResult;

Result cli(const QStringList &args) { return runCli(args); }

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class NotesCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("Notes.mdb"));
        TDM().CreateDatabase(db);
    }
    QString file(const char *name) { return home.filePath(QString::fromUtf8(name)); }
    void write(const char *name, const QByteArray &bytes)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Title, owner and body text of an item, from the file.
    QStringList item(int id)
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        engine::Query q(c);
        q.setSql(QStringLiteral("SELECT i.Title, i.OwnerID, i.Mode, n.Memo, n.OwnerID FROM Items i JOIN Notes n ON n.ID = i.LinkID WHERE i.ID = %1").arg(id));
        q.open();
        if (q.eof())
            return {};
        QTextDocument doc;
        notebody::load(q.value(3).toByteArray(), doc);
        return {q.text(0), QString::number(q.integer(1)), QString::number(q.integer(2)), doc.toPlainText(),
                QString::number(q.integer(4))};
    }
    TempHome home;
    QString db;
};

TEST_F(NotesCli, ImportAddsANoteTitledAfterTheFileAndExportWritesItBack)
{
    write("Trip plan.rtf", "{\\rtf1\\ansi Pack {\\b boots}\\par}");
    const Result added = cli({QStringLiteral("import-note"), file("Trip plan.rtf"), QStringLiteral("--db"), db});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const int id = added.out.trimmed().toInt();
    ASSERT_GT(id, 0) << added.out.toStdString();
    EXPECT_EQ(item(id), (QStringList{QStringLiteral("Trip plan"), QStringLiteral("0"), QStringLiteral("1"),
                                     QStringLiteral("Pack boots"), QString::number(id)}));

    for (const char *name : {"out.rtf", "out.txt", "out.html"}) {
        const Result r = cli({QStringLiteral("export-note"), QString::number(id), file(name), QStringLiteral("--db"), db});
        ASSERT_EQ(r.status, 0) << name << r.err.toStdString();
    }
    EXPECT_TRUE(bytesOf(file("out.rtf")).startsWith("{\\rtf1"));
    EXPECT_EQ(bytesOf(file("out.txt")), QByteArray("Pack boots"));
    EXPECT_TRUE(bytesOf(file("out.html")).contains("<b>boots</b>") || bytesOf(file("out.html")).contains("font-weight:700;\">boots"));

    // Under the new note, as a plain-text file; ".RTF" reads as text, as Open reads it.
    write("Raw.RTF", "{\\rtf1 x}");
    const Result child = cli({QStringLiteral("import-note"), file("Raw.RTF"), QStringLiteral("--parent"),
                              QString::number(id), QStringLiteral("--db"), db});
    ASSERT_EQ(child.status, 0) << child.err.toStdString();
    const QStringList c = item(child.out.trimmed().toInt());
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(c.at(0), QStringLiteral("Raw"));
    EXPECT_EQ(c.at(1), QString::number(id));
    EXPECT_EQ(c.at(3), QStringLiteral("{\\rtf1 x}"));
}

TEST_F(NotesCli, ErrorsGoToStandardErrorAndAddNothing)
{
    write("a.txt", "text");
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
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_TRUE(item(1).isEmpty());
    EXPECT_FALSE(QFile::exists(file("x.rtf")));
}

} // namespace
