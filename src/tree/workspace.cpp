#include "tree/workspace.h"

#include "storage/datamodule.h"

namespace kp {

TreeWorkspace::TreeWorkspace(TDM &dm, const InterfaceTexts &texts)
    : m_dm(dm), m_state(dm, texts, m_switcher), m_commands(dm, texts, m_state, m_switcher),
      m_autosave(dm, m_switcher, texts)
{
    // Not while the tree loads or a selection is being handled: those store the page themselves.
    m_autosave.busy = [this] { return m_commands.starting || m_commands.inChange || m_state.loading(); };
    m_switcher.setEvents(&m_events);
    m_state.setEvents(&m_events);
    m_commands.setEvents(&m_events);
}

void TreeWorkspace::setSession(DatabaseSession *session)
{
    m_subscription.reset();
    m_switcher.setSession(session);
    m_autosave.setSession(session);
    m_state.setSession(session);
    m_commands.setSession(session);
    if (session)
        m_subscription = session->subscribe(*this);
}

void TreeWorkspace::opened(TDM &dm, bool)
{
    // Detail tables of kinds the data module does not open itself (a page added later).
    for (const PageType &page : pages().pages())
        if (engine::Table *t = page.table ? &page.table(dm) : nullptr; t && !t->isOpen())
            t->open();
    m_state.forgetUnlocked();
    m_state.load();
}

void TreeWorkspace::closing(TDM &, bool writable)
{
    // The page's pending edits and the tree's state; nothing is written read-only.
    if (writable)
        m_state.save();
}

void TreeWorkspace::closed()
{
    m_state.clear();
    m_state.forgetUnlocked();
}

TreeEvents &TreeEvents::none()
{
    // Kept to the end of the process: a state or commands may outlive any one object.
    static TreeEvents *const silent = new TreeEvents;
    return *silent;
}

} // namespace kp
