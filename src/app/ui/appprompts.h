#pragma once
// The program's prompts: the real dialogs, with the main window's own password window.
#include "core/ui/promptsui.h"

namespace kp {

class TMainForm;

class AppPrompts : public PromptsUi {
public:
    void setMainForm(TMainForm *form) { m_form = form; }
    QString password() override;

private:
    TMainForm *m_form = nullptr;
};

} // namespace kp
