#include "tree/workspace.h"

namespace kp {

TreeWorkspace::TreeWorkspace(TDM &dm, const InterfaceTexts &texts)
    : m_dm(dm), m_state(dm, texts, m_switcher), m_commands(dm, texts, m_state, m_switcher)
{
}

TreeObserver &TreeObserver::none()
{
    static TreeObserver silent;
    return silent;
}

} // namespace kp
