#pragma once
// A workspace over a private copy of a generated database, opened as the program opens it, so
// a benchmark may change the file; the copy goes when it closes.
#include "core/interfacetexts.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "tree/workspace.h"

#include <QFile>

#include <chrono>
#include <functional>

namespace kp::bench {

struct Opened {
    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace ws{dm, texts};
    DatabaseSession session{dm, texts};
    QString path;

    Opened(const QString &source, bool autosort)
    {
        path = source + QStringLiteral(".work.mdb");
        QFile::remove(path);
        QFile::copy(source, path);
        ws.setSession(&session);
        ws.state().setAutosort(autosort);
        session.OpenDatabase(path);
    }
    ~Opened()
    {
        session.CloseDatabase();
        QFile::remove(path);
    }
    // The first node with this title among the root's children.
    TreeNode *topLevelItem(const QString &title)
    {
        for (const auto &c : ws.state().rootNode()->children)
            if (c->record->Title == title)
                return c.get();
        return nullptr;
    }
};

inline double seconds(const std::function<void()> &f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace kp::bench
