#include "app/ui/appprompts.h"

#include "app/ui/mainform.h"
#include "tree/ui/passwordform.h"

namespace kp {

QString AppPrompts::password()
{
    if (!m_form || !m_form->passwordForm())
        return PromptsUi::password();
    // The item asked for is the one being selected.
    const TreeNode *node = m_form->workspace().state().tree().current();
    return m_form->passwordForm()->ask(node ? node->record->Title : QString());
}

} // namespace kp
