#include "tree/workspace.h"

namespace kp {

TreeWorkspace::TreeWorkspace(TDM &dm, const InterfaceTexts &texts)
    : m_dm(dm), m_state(dm, texts, m_switcher), m_commands(dm, texts, m_state, m_switcher),
      m_autosave(dm, m_switcher, texts)
{
    // Not while the tree loads or a selection is being handled: those store the page themselves.
    m_autosave.busy = [this] { return m_commands.starting || m_commands.inChange || m_state.loading(); };
}

TreeObserver &TreeObserver::none()
{
    static TreeObserver silent;
    return silent;
}

} // namespace kp
