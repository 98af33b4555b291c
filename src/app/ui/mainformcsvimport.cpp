// The main window's contacts import: a separated-value file is chosen, its columns paired with
// contact fields in the pairing dialog, and the contacts added at the selected node. The work
// is contacts/csvimport.h's; here it is offered, run with the wait cursor, and its failure shown.
#include "app/ui/mainform.h"

#include "contacts/csvimport.h"
#include "contacts/ui/csvimportform.h"
#include "core/prompts.h"
#include "core/ui/guard.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>

namespace kp {

void TMainForm::buildCsvImportActions()
{
    const QString hint = QStringLiteral("Import Contacts from Comma Separated File");
    ImportContactsAction->setToolTip(hint);
    ImportContactsAction->setStatusTip(hint);
    // Without an open database it does nothing (importContactsFromCsv).
    ImportContactsAction->setEnabled(true);
    m_importContactsForm = new TImportOutlookContactsForm(this);
    connectGuarded(ImportContactsAction, &QAction::triggered, this, [this] { importContactsFromCsv(); });
}

void TMainForm::importContactsFromCsv()
{
    if (!m_session || !m_session->DatabaseOpen())
        return;
    const QString path = Prompts::current().openFileName(ImportContactsAction->toolTip(), QString(),
                                                         QStringLiteral("CSV-File (*.csv);;Any File (*)"));
    if (path.isEmpty())
        return;
    contacts::csv::File file;
    try {
        file = contacts::csv::readFile(path);
    } catch (const Error &e) {
        Prompts::current().message(m_texts.error(), e.message(), MessageIcon::Error, Ok);
        return;
    }
    TImportOutlookContactsForm *form = m_importContactsForm;
    form->FormShow(file);
    if (!Prompts::current().runDialog(form->objectName(), [form] { return form->exec() == QDialog::Accepted; }))
        return;
    // What the page shows is stored before the contacts join the tree.
    m_workspace->storePage();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    contacts::csv::Options options;
    options.at = m_workspace->state().tree().current();
    options.locale = QLocale();
    const contacts::csv::Result result = contacts::csv::importContacts(*m_workspace, file, form->pairs(), options);
    if (!result.ok())
        Prompts::current().message(m_texts.error(), result.error, MessageIcon::Error, Ok);
}

} // namespace kp
