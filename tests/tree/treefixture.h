#pragma once
// A database file in a private home, rows written straight into it, and the workspace and
// session the main window would use over it.
#include "core/interfacetexts.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "testsupport.h"
#include "tree/treetext.h"
#include "tree/workspace.h"

#include <QVariant>

namespace kp::test {

struct Row {
    int id;
    int owner;
    int mode;
    int state;
    int flags;
    QString title;
    QString password = {};
};

class TreeFixture {
public:
    explicit TreeFixture(const QString &fileName = QStringLiteral("Diary.mdb"))
    {
        path = home.filePath(fileName);
        TDM maker;
        maker.CreateDatabase(path);
        workspace.setSession(&session);
    }
    ~TreeFixture() { session.CloseDatabase(); }

    // Writes rows into the closed file through a connection of its own.
    void addRows(const std::vector<Row> &rows)
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        for (const Row &r : rows)
            c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, "
                                     "[Password], LinkID) values (?, ?, ?, ?, ?, ?, ?, 0)"),
                      {r.id, r.owner, r.mode, r.state, r.flags, r.title, r.password});
        c.close();
    }

    void open() { session.OpenDatabase(path); }
    QString text() const { return treeAsText(workspace.state().tree(), workspace.state().tree().current()); }

    TempHome home;
    QString path;
    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace workspace{dm, texts};
    DatabaseSession session{dm, texts};
};

} // namespace kp::test
