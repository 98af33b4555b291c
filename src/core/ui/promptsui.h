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
    // A plain prompt; the program installs one that uses its own password window.
    QString password() override;
    QString openFileName(const QString &caption, const QString &fileName,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &fileName,
                         const QString &filter) override;
};

} // namespace kp
