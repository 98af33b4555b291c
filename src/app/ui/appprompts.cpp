#include "app/ui/appprompts.h"

#include "app/ui/mainform.h"
#include "tree/ui/passwordform.h"

namespace kp {

QString AppPrompts::password()
{
    return m_form && m_form->passwordForm() ? m_form->passwordForm()->ask() : PromptsUi::password();
}

} // namespace kp
