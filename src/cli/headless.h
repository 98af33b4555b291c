#pragma once
// The database, tree and session as the main window holds them, without any window: the
// command-line tool opens and loads with exactly the code the program uses.
#include "core/inifile.h"
#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "search/index.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "tree/workspace.h"

#include <QTextStream>

namespace kp::cli {

// Messages go to standard error; questions are answered "no"/"cancel".
class StreamPrompts : public Prompts {
public:
    explicit StreamPrompts(QTextStream &err) : m_err(err) {}
    MessageButton message(const QString &caption, const QString &text, MessageIcon icon,
                          unsigned buttons) override;
    bool runDialog(const QString &, const std::function<bool()> &) override { return false; }
    QString password() override { return {}; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    bool messageShown = false;

private:
    QTextStream &m_err;
};

// The settings file. One that cannot be read gives the defaults, and the run says so on err
// once, however many times the file is read; nothing here ever writes it.
IniFile settingsFile(QTextStream &err);

class Headless {
public:
    explicit Headless(QTextStream &err);
    ~Headless();

    // The database the settings file names as active, or path when given. The automatic
    // sorting follows the settings file as in the program. Returns false (the failure already
    // written to err) when it could not be opened. A command that only reads opens ReadOnly:
    // then nothing is written to the file, neither on opening nor on closing.
    bool open(const QString &path, engine::Access access);

    TDM dm;
    InterfaceTexts texts;
    TreeWorkspace workspace{dm, texts};
    DatabaseSession session{dm, texts};
    // Before anything that writes when a file opens: every write keeps the search index.
    search::index::IndexKeeper searchIndex{session};
    StreamPrompts prompts;

private:
    QTextStream &m_err;
    Prompts *m_previousPrompts = nullptr;
};

} // namespace kp::cli
