#pragma once
// A private home and data folder for tests of the main window and its dialogs, with prompts
// that record what they were asked. Shared by the suites that drive the whole program.
#include "app/ui/languageapplier.h"
#include "app/ui/mainform.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "storage/datamodule.h"
#include "storage/query.h"
#include "testsupport.h"
#include "tree/ui/itemtreemodel.h"
#include "tree/ui/itemtreeview.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

namespace kp::test {

// Scripted prompts that can also act inside a dialog before it "closes" (choose a font, ...).
class ActingPrompts : public ScriptedPrompts {
public:
    std::function<bool(const QString &objectName)> onDialog;
    bool runDialog(const QString &objectName, const std::function<bool()> &show) override
    {
        if (onDialog) {
            dialogs.append(objectName);
            return onDialog(objectName);
        }
        return ScriptedPrompts::runDialog(objectName, show);
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataDir = home.filePath(QStringLiteral("share"));
        QDir().mkpath(dataDir + QStringLiteral("/Languages"));
        qputenv("KORVELPAD_DATA_DIR", dataDir.toUtf8());
        QDir().mkpath(home.userFolder());
    }
    void TearDown() override
    {
        form.reset();
        qunsetenv("KORVELPAD_DATA_DIR");
        // A language applied by the test stays with the process otherwise.
        QLocale::setDefault(QLocale::system());
        languageui::setEditorLanguage(QStringLiteral("English (US)"));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void writeSettings(const QByteArray &text) { writeFile(paths::settingsFile(), text); }
    QByteArray settingsBytes() const { return readFile(paths::settingsFile()); }
    IniFile settingsNow() const { return IniFile(paths::settingsFile()); }
    void writeLanguage(const QString &name, const QByteArray &text)
    {
        writeFile(dataDir + QStringLiteral("/Languages/") + name + QStringLiteral(".lng"), text);
    }
    // A new database in the per-user folder, made the only and active one of the settings,
    // with the tip of the day off and the given settings lines before; returns its path.
    QString createActiveDatabase(const QString &fileName, const QByteArray &settings = {})
    {
        const QString path = home.userFolder() + fileName;
        TDM().CreateDatabase(path);
        writeSettings(settings + "[Options]\nShowTipsOnStartup=0\n[Databases]\nDatabaseCount=1\nDatabase0="
                      + fileName.toUtf8() + "\nActiveDatabase=0\n");
        return path;
    }
    // The first row a query finds, as another process reads the file: through a connection of
    // its own, so only what was committed counts.
    static QVariantList storedRow(const QString &path, const QString &sql)
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open(engine::Access::ReadOnly);
        engine::Query q(c);
        q.setSql(sql);
        q.open();
        QVariantList values;
        if (!q.eof())
            for (int i = 0; i < q.columnCount(); ++i)
                values << q.value(i);
        return values;
    }
    static QVariant storedValue(const QString &path, const QString &sql)
    {
        const QVariantList row = storedRow(path, sql);
        return row.isEmpty() ? QVariant() : row.front();
    }

    // SQLite's own statements on the program's connection, beside the program's writes.
    void sqlOnProgram(const QByteArray &statement)
    {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(dm.Connection.handle(), statement.constData(), nullptr, nullptr, &error), SQLITE_OK)
            << statement.constData() << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    // How a write is made to fail: at its row, as a full disk does with a rollback journal
    // ("disk full"), or at its COMMIT, as a full disk does in WAL mode (a row breaking a
    // deferred foreign key, checked only then: "FOREIGN KEY constraint failed").
    enum class FailAt { Row, Commit };
    void failUpdatesOf(const QString &table, FailAt at)
    {
        if (at == FailAt::Row) {
            sqlOnProgram(QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                             .arg(table)
                             .toUtf8());
            return;
        }
        sqlOnProgram("PRAGMA foreign_keys = ON");
        sqlOnProgram("CREATE TABLE GuardParent (ID INTEGER PRIMARY KEY)");
        sqlOnProgram("CREATE TABLE Guard (X INTEGER REFERENCES GuardParent(ID) DEFERRABLE INITIALLY DEFERRED)");
        sqlOnProgram(QStringLiteral("CREATE TRIGGER fail AFTER UPDATE ON %1 BEGIN INSERT INTO Guard VALUES (1); END")
                         .arg(table)
                         .toUtf8());
    }
    static QString failureText(FailAt at)
    {
        return at == FailAt::Row ? QStringLiteral("disk full") : QStringLiteral("FOREIGN KEY");
    }
    void stopFailing(FailAt at)
    {
        sqlOnProgram("DROP TRIGGER fail");
        if (at == FailAt::Commit) {
            sqlOnProgram("DROP TABLE Guard");
            sqlOnProgram("DROP TABLE GuardParent");
        }
    }

    void makeForm()
    {
        form = std::make_unique<TMainForm>();
        form->setDataModule(dm);
    }
    // The main window shown, as at start-up, with the active database of the settings open.
    void showForm()
    {
        makeForm();
        form->show();
        ASSERT_TRUE(form->session().DatabaseOpen());
    }

    // Selects the item of that title in the main window's tree, as a click on it does.
    void selectItem(const QString &title)
    {
        TreeNode *found = nullptr;
        form->workspace().state().tree().forEach([&](TreeNode *n) {
            if (!found && n->record->Title == title)
                found = n;
        });
        ASSERT_NE(found, nullptr) << title.toStdString();
        auto *model = static_cast<ItemTreeModel *>(form->treeView()->model());
        form->treeView()->selectionModel()->setCurrentIndex(model->indexOf(found), QItemSelectionModel::ClearAndSelect);
    }

    TempHome home;
    ActingPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    QString dataDir;
    TDM dm;
    std::unique_ptr<TMainForm> form;
};

} // namespace kp::test
