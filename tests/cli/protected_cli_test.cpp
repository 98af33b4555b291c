// korvelpad-cli and protected items: export-note wants the password of a protected note (and of
// the protected folders it lies in) and writes nothing without it; tree --ids names every ID.
#include "notes/notebody.h"
#include "storage/datamodule.h"
#include "testsupport.h"
#include "tree/passwords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kp;
using namespace kp::test;

namespace {

// Checks how korvelpad-cli treats items with passwords, against a small database whose rows are
// written straight into the tables so that their IDs are known. Every test gets a new one from
// SetUp, with a protected note, a protected folder with a note inside, an open note and a note
// with a plain stored password. The first test runs export-note over a table of ways to give the
// password, by file, by environment or not at all. The second compares tree with and without
// --ids.
class ProtectedCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = home.filePath(QStringLiteral("Safe.mdb"));
        TDM().CreateDatabase(db);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(db));
        c.open();
        const QString verifier = passwords::makeVerifier(QStringLiteral("s3cret"));
        // An item with a body gets its note row first, under the ID 1000 + id, and then points to
        // it through LinkID: item 1 has note 1001. The note's OwnerID points back to the item.
        // With no body no note is written and the link stays 0, as for the folder.
        const auto item = [&](int id, int owner, int mode, int flags, const char *title, const QString &pw,
                              const char *body) {
            int link = 0;
            if (body) {
                link = 1000 + id;
                c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (?, ?, ?)"),
                          {link, id, QByteArray(body)});
            }
            c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], "
                                     "LinkID) values (?, ?, ?, 0, ?, ?, ?, ?)"),
                      {id, owner, mode, flags, QString::fromUtf8(title), pw, link});
        };
        item(1, 0, 1, 0, "Secret", verifier, "Secret body");
        item(2, 0, 0x8001, 1, "Vault", verifier, nullptr);
        // It has no password of its own. What guards it is its owner, folder 2, which shares its
        // verifier with item 1, so right.txt opens both.
        item(3, 2, 1, 0, "Inside", QString(), "Inside body");
        item(4, 0, 1, 2, "Open", QString(), "Open body");
        // This password is stored as it is and not as a verifier, for the two cases with an older
        // plain password.
        item(5, 0, 1, 3, "Plain", QStringLiteral("plainpw"), "Plain body");
        c.close();
    }
    // The variable belongs to the test process and is inherited by the programs it starts, so a
    // value left behind would reach later tests.
    void TearDown() override { qunsetenv("KORVELPAD_ITEM_PASSWORD"); }
    QString file(const char *name) const { return home.filePath(QString::fromUtf8(name)); }
    void write(const char *name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    TempHome home;
    QString db;
};

TEST_F(ProtectedCli, ExportNoteAsksForThePasswordAndWritesNothingWithoutIt)
{
    write("right.txt", "s3cret\n");
    // Only the first line counts as the password, and without its carriage return; the case using
    // this file expects success.
    write("crlf.txt", "s3cret\r\nsecond line\n");
    write("wrong.txt", "guess\n");
    // An empty file counts as giving no password, so the message is the one for a missing password
    // and not "Access denied".
    write("empty.txt", "");
    // A case sets either err or body. The loop takes a non-null err as the sign that the export
    // must fail and leave no file.
    struct Case {
        const char *name;
        int id;
        QStringList options;
        const char *environment; // KORVELPAD_ITEM_PASSWORD, or none
        int status;
        const char *err;  // part of the message on failure
        const char *body; // the exported text on success
    };
    const QString right = file("right.txt"), wrong = file("wrong.txt");
    const QString passwordFile = QStringLiteral("--password-file");
    // The order of the sources shows where both are given: a wrong file with the right environment
    // value is still refused. PLAINPW against plainpw shows that letter case matters for plain
    // passwords too.
    const Case cases[] = {
        {"no password", 1, {}, nullptr, 1, "is protected by a password", nullptr},
        {"an empty password file", 1, {passwordFile, file("empty.txt")}, nullptr, 1, "is protected by a password", nullptr},
        {"a wrong password file", 1, {passwordFile, wrong}, nullptr, 1, "Access denied", nullptr},
        {"a wrong environment value", 1, {}, "guess", 1, "Access denied", nullptr},
        {"a missing password file", 1, {passwordFile, file("none.txt")}, nullptr, 1, "Cannot read the password file", nullptr},
        {"the file wins over the environment", 1, {passwordFile, wrong}, "s3cret", 1, "Access denied", nullptr},
        {"the right password file", 1, {passwordFile, right}, nullptr, 0, nullptr, "Secret body"},
        {"a password file written on Windows", 1, {passwordFile, file("crlf.txt")}, nullptr, 0, nullptr, "Secret body"},
        {"the right environment value", 1, {}, "s3cret", 0, nullptr, "Secret body"},
        {"inside a protected folder", 3, {}, nullptr, 1, "lies in the protected folder 2", nullptr},
        {"inside it with its password", 3, {passwordFile, right}, nullptr, 0, nullptr, "Inside body"},
        {"an older plain password", 5, {}, "plainpw", 0, nullptr, "Plain body"},
        {"an older plain password, wrong", 5, {}, "PLAINPW", 1, "Access denied", nullptr},
        {"a note without a password", 4, {}, nullptr, 0, nullptr, "Open body"},
    };
    QDir().mkpath(home.filePath(QStringLiteral("out"))); // beside the file only what was there
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case, out/1.txt, out/2.txt and so on, so the check that no file was
        // written cannot meet the output of an earlier case.
        const QString out = home.filePath(QStringLiteral("out/%1.txt").arg(++n));
        // Set or cleared every time: without the clearing, a case that means to give no value
        // would inherit the one before it.
        if (c.environment)
            qputenv("KORVELPAD_ITEM_PASSWORD", c.environment);
        else
            qunsetenv("KORVELPAD_ITEM_PASSWORD");
        const FileState before = fileState(db);
        const CliResult r = runCli(QStringList{QStringLiteral("export-note"), QString::number(c.id), out,
                                               QStringLiteral("--db"), db} + c.options);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_EQ(fileState(db), before);
        if (c.err) {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
            EXPECT_FALSE(r.err.contains(QStringLiteral("s3cret"))); // never echoed
        } else {
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Trimmed, so line ends that the text writer may add do not matter.
            EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QString::fromUtf8(c.body));
        }
    }
}

TEST_F(ProtectedCli, TreeWithIdsNamesEachItemAfterItsTitle)
{
    const CliResult plain = runCli({QStringLiteral("tree"), QStringLiteral("--db"), db});
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    EXPECT_FALSE(plain.out.contains(QStringLiteral("(ID ")));

    const CliResult r = runCli({QStringLiteral("tree"), QStringLiteral("--ids"), QStringLiteral("--db"), db});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The # marks an item with a password of its own. Whole lines are compared, so Open and Inside
    // are also shown to lack it, although Inside lies in a protected folder.
    EXPECT_TRUE(lines.contains(QStringLiteral("  Secret (ID 1) [note] #"))) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("  Vault (ID 2) [folder] #"))) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("  Open (ID 4) [note]"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Safe (ID 0) [root]"))) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Recycle Bin (ID -1) [bin]"))) << r.out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("    Inside (ID 3) [note]"))) << r.out.toStdString();
    // The same tree otherwise, line for line.
    QString stripped = r.out;
    // The space before the bracket goes too, and the minus sign is allowed for the bin: "Recycle
    // Bin (ID -1) [bin]" becomes "Recycle Bin [bin]".
    stripped.remove(QRegularExpression(QStringLiteral(" \\(ID -?\\d+\\)")));
    EXPECT_EQ(stripped, plain.out);
}

} // namespace
