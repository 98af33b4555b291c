/*
 * Keeps the list of tool windows, unique by action name and searched linearly, and runs the modal
 * ones through the prompts.
 */
#include "tree/ui/toolwindows.h"

#include "core/prompts.h"

#include <QDialog>

#include <algorithm>

namespace kp {

ToolRegistry &ToolRegistry::standard()
{
    static ToolRegistry registry;
    return registry;
}

void ToolRegistry::add(ToolWindowType tool)
{
    const auto it = std::find_if(m_tools.begin(), m_tools.end(),
                                 [&](const ToolWindowType &t) { return t.action == tool.action; });
    // Replacing in place keeps the tool's position, and with it the menu order; a new action goes
    // to the end.
    if (it != m_tools.end())
        *it = std::move(tool);
    else
        m_tools.push_back(std::move(tool));
}

void ToolRegistry::remove(const QString &action)
{
    std::erase_if(m_tools, [&](const ToolWindowType &t) { return t.action == action; });
}

// The pointer leads into the vector, so a later add or remove can invalidate it.
const ToolWindowType *ToolRegistry::find(const QString &action) const
{
    const auto it = std::find_if(m_tools.begin(), m_tools.end(),
                                 [&](const ToolWindowType &t) { return t.action == action; });
    return it == m_tools.end() ? nullptr : &*it;
}

void runModalTool(QWidget *window)
{
    // A null window or one that is no QDialog is ignored.
    auto *dialog = qobject_cast<QDialog *>(window);
    if (!dialog)
        return;
    Prompts::current().runDialog(dialog->objectName(), [dialog] { return dialog->exec() == QDialog::Accepted; });
}

} // namespace kp
