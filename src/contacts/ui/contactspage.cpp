#include "contacts/ui/contactspage.h"

#include "contacts/contactpage.h"
#include "contacts/ui/contactsform.h"
#include "contacts/ui/reportform.h"
#include "core/ui/guard.h"

namespace kp::contacts::ui {

PageType pageType()
{
    PageType page = contacts::pageType();
    page.makeView = [](const PageContext &c) -> PageView * {
        auto *card = new TContactsForm(c.settings, c.parent);
        // The report's texts, kept for a language file to reach (the preview reads them).
        (new TContactsReportForm(card))->hide();
        // The card's report commands run the report on the Contacts table the card stands on.
        connectGuarded(card, &TContactsForm::previewReportRequested, card, [card] {
            if (TDM *dm = card->dataModule())
                previewContactReport(card->window(), *dm, card->DisplayAsComboBox->currentText());
        });
        connectGuarded(card, &TContactsForm::printReportRequested, card, [card] {
            if (TDM *dm = card->dataModule())
                printContactReport(card->window(), *dm, card->DisplayAsComboBox->currentText());
        });
        return card;
    };
    return page;
}

} // namespace kp::contacts::ui
