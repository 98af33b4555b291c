/*
 * Opens a database for a command and stands in for the user wherever the program would ask
 * something. While a Headless lives, its StreamPrompts is the installed prompt handler, so
 * messages from the storage code reach standard error. Its constructor installs the handler and
 * open() then loads the database; the destructor undoes both in reverse.
 */
#include "cli/headless.h"

#include "cli/command.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/settings.h"
#include "storage/databaselist.h"

namespace kp::cli {

MessageButton StreamPrompts::message(const QString &caption, const QString &text, MessageIcon,
                                     unsigned buttons)
{
    m_err << QString::fromUtf16(programName) << ": " << caption << ": " << text << Qt::endl;
    messageShown = true;
    // Ok wins when it is offered, then No, then Cancel, so a question that offers No but not Ok is
    // declined.
    return (buttons & Ok) ? Ok : (buttons & No) ? No : Cancel;
}

IniFile settingsFile(QTextStream &err)
{
    static bool told = false;
    IniFile ini(paths::settingsFile());
    if (const QString warning = settingsLoadWarning(ini); !warning.isEmpty() && !told) {
        told = true;
        err << QString::fromUtf16(programName) << ": Warning: "
            << ini.loadError() << " The default settings are used." << Qt::endl;
    }
    return ini;
}

Headless::Headless(QTextStream &err) : prompts(err), m_err(err)
{
    workspace.setSession(&session);
    try {
        // current() throws when no handler is installed; nullptr then records that there was none
        // to put back.
        m_previousPrompts = &Prompts::current();
    } catch (const Error &) {
        m_previousPrompts = nullptr;
    }
    Prompts::install(&prompts);
}

Headless::~Headless()
{
    // Closed while this object's handler is still installed, so that messages from closing reach
    // standard error too.
    session.CloseDatabase();
    Prompts::install(m_previousPrompts);
}

bool Headless::open(const QString &path, engine::Access access)
{
    const IniFile ini = settingsFile(m_err);
    Settings settings;
    settings.read(ini);
    // Set before OpenDatabase() so that the tree is loaded with the sorting already decided.
    workspace.state().setAutosort(settings.autosort);
    // A name given here is read as korvelpad reads its own; the list's entry as listed.
    session.ActiveDatabasePath = path.isEmpty() ? DatabaseList::load(ini).activePath()
                                                : paths::commandLineDatabase(path);
    if (session.ActiveDatabasePath.isEmpty()) {
        prompts.message(texts.error(), QStringLiteral("No database is active"), MessageIcon::Error, Ok);
        return false;
    }
    session.OpenDatabase(session.ActiveDatabasePath, access);
    // Success is judged by the session's state after the call, not by a result of OpenDatabase().
    return session.DatabaseOpen();
}

} // namespace kp::cli
