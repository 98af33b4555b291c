#pragma once
// The real dialogs behind the Prompts seam.
#include "core/prompts.h"

class QWidget;

namespace kp {

class PromptsUi : public Prompts {
public:
    MessageButton message(const QString &caption, const QString &text, MessageIcon icon,
                          unsigned buttons) override;
    bool runDialog(const QString &objectName, const std::function<bool()> &show) override;
};

} // namespace kp
