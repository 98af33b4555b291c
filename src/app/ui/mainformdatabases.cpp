// The main window's database manager command: the open database is put away while the list is
// edited, then the entry chosen (or, after Cancel, the same database) is opened.
#include "app/ui/mainform.h"

#include "app/ui/databasemanagerform.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "storage/session.h"
#include "tree/workspace.h"

#include <QAction>

namespace kp {

void TMainForm::buildDatabaseActions()
{
    DatabaseManagerAction->setEnabled(true);
    connectGuarded(DatabaseManagerAction, &QAction::triggered, this, &TMainForm::runDatabaseManager);
}

void TMainForm::runDatabaseManager()
{
    if (!m_session || !m_workspace || m_starting || m_exitRequested)
        return;
    // 1., 2. No page while the files change; what the page holds is stored on closing.
    m_workspace->switchPage(m_workspace->pageKind(), PageKind::None);
    m_session->CloseDatabase();
    // 3.
    TDatabaseManagerForm &form = *m_databaseManagerForm;
    form.FormShow();
    const bool accepted = Prompts::current().runDialog(form.objectName(), [&form] {
        return form.exec() == QDialog::Accepted;
    });
    // Accepted without being shown (scripted), OK's writing has not run yet; when it fails, the
    // database of before opens again.
    const bool chosen = accepted && (form.committed() || form.OKButtonClick());
    if (m_exitRequested)
        return; // the program ends: nothing opens again
    if (chosen)
        m_session->ActiveDatabasePath = form.chosenPath();
    // 4., 5.
    if (!m_session->ActiveDatabasePath.isEmpty())
        m_session->OpenDatabase(m_session->ActiveDatabasePath);
    if (!m_session->DatabaseOpen()) {
        m_workspace->pageSwitcher().reset();
        return;
    }
    if (TreeNode *current = m_workspace->state().tree().current())
        showNodePage(current);
}

} // namespace kp
